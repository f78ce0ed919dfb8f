// The note editor's axes: the visible area and its rounding, rows and lanes, the
// vertical fit and the compact drum lanes with the saved pitch range.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "model/AppSettings.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    using Area = juce::Rectangle<double>;

    /** Counts the ViewModel's vertical notifications. */
    struct VerticalRecorder : ViewModel::Listener
    {
        void onVerticalVisibleRangeChanged (const juce::Range<double>&) override { ++count; }
        int count = 0;
    };

    class NoteEditorAxesTest : public NoteEditorFixture
    {
    };

    TEST_F (NoteEditorAxesTest, TheVisibleAreaIsCutToTheContentAndRounded)
    {
        struct Case
        {
            Area requested;
            Area expected;
        };
        const Case cases[] = {
            { { 0, 100, 100, 0 }, { 0, 0, 100, 792 } },         // height 0 shows the whole axis
            { { 0, 0, 150, 900 }, { 0, 0, 100, 792 } },         // too large: cut to the content
            { { 50, 700, 80, 200 }, { 20, 592, 80, 200 } },     // sticks out right and below: moved back
            { { -5, -10, 10, 90 }, { 0, 0, 10, 90 } },          // before the start: moved to 0
            { { 10.5, 20.5, 30.5, 40.5 }, { 11, 21, 31, 41 } }, // halves round away from zero
            { { 10.4, 20.4, 30.4, 40.4 }, { 10, 20, 30, 40 } },
        };

        for (const auto& c : cases)
        {
            editor->SetVisibleArea (c.requested);
            EXPECT_EQ (editor->getVisibleArea(), c.expected) << c.requested.toString();
            EXPECT_EQ (models.viewModel.verticalVisibleRange,
                       (juce::Range<double> { c.expected.getY(), c.expected.getBottom() }));
            EXPECT_DOUBLE_EQ (editor->getZoomFactorY(), c.expected.getHeight() / 792.0);
        }
    }

    TEST_F (NoteEditorAxesTest, ARequestThatRoundsToTheSameAreaChangesNothing)
    {
        editor->SetVisibleArea ({ 0, 100, 100, 200 });
        VerticalRecorder recorder;
        models.viewModel.listeners.add (&recorder);
        const auto repaintsBefore = header.pianoRepaints;

        editor->SetVisibleArea ({ 0.3, 100.4, 99.6, 199.7 });

        EXPECT_EQ (editor->getVisibleArea(), (Area { 0, 100, 100, 200 }));
        EXPECT_EQ (recorder.count, 0);
        EXPECT_EQ (header.pianoRepaints, repaintsBefore);
        models.viewModel.listeners.remove (&recorder);
    }

    TEST_F (NoteEditorAxesTest, EveryUnitBelongsToTheNoteOfItsNineUnitRow)
    {
        const auto& notes = editor->getBinMidiNotes();
        ASSERT_EQ (notes.size(), 792u);
        for (int u = 0; u < 792; ++u)
            ASSERT_EQ (notes[static_cast<size_t> (u)], 108 - u / 9) << "unit " << u;
    }

    TEST_F (NoteEditorAxesTest, RowsMapToNotesAndYToRowsInBothLayouts)
    {
        // Pitched: a pitched editing layer.
        store ("drums", "clip", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));
        editor->EditTrack ("drums");
        editor->SetVisibleArea ({ 0, 0, 100, 792 });
        ASSERT_FALSE (editor->IsCompactDrumRows());
        EXPECT_EQ (editor->GetMidiNoteForDisplayRow (0), 108);
        EXPECT_EQ (editor->GetMidiNoteForDisplayRow (87), 21);
        EXPECT_EQ (editor->GetMidiNoteForDisplayRow (88), -99);
        EXPECT_EQ (editor->GetMidiNoteForDisplayRow (-1), -99);
        EXPECT_EQ (editor->GetDisplayRowAtY (5000.0f), 87);
        EXPECT_EQ (editor->GetDisplayRowAtY (-50.0f), 0);
        EXPECT_FLOAT_EQ (editor->getHeightOfNoteRow(), 9.0f * height / 792.0f);
    }

    TEST_F (NoteEditorAxesTest, CompactLanesShowTheNineDrumNotes)
    {
        store ("drums", "clip", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        editor->EditTrack ("drums");
        ASSERT_TRUE (editor->IsCompactDrumRows());
        const int expected[] = { 49, 51, 46, 42, 50, 47, 43, 38, 36 };
        for (int row = 0; row < 9; ++row)
            EXPECT_EQ (editor->GetMidiNoteForDisplayRow (row), expected[row]);
        EXPECT_EQ (editor->GetMidiNoteForDisplayRow (9), -99);
        EXPECT_EQ (editor->GetDisplayRowAtY (5000.0f), 8);
        EXPECT_FLOAT_EQ (editor->getHeightOfNoteRow(), 88.0f * height / 792.0f);
    }

    TEST_F (NoteEditorAxesTest, AutoFitLeavesARowAboveAndBelowTheNotes)
    {
        struct Case
        {
            std::vector<FixtureNote> notes;
            Area expected;
        };
        const Case cases[] = {
            { { { 1.0f, 2.0f, 36 }, { 2.0f, 3.0f, 51 } }, { 0, 504, 100, 162 } },
            { { { 1.0f, 2.0f, 60 } }, { 0, 397, 100, 79 } }, // widened to 79.2 units, centred
            { { { 1.0f, 2.0f, 21 }, { 2.0f, 3.0f, 108 } }, { 0, 0, 100, 792 } },
            { { { 1.0f, 2.0f, 10 } }, { 0, 713, 100, 79 } }, // below the keyboard: the lowest rows
        };

        for (const auto& c : cases)
        {
            editor->EditTrack ("");
            store ("drums", "clip", makeNoteResults (c.notes, false));
            editor->EditTrack ("drums");
            editor->SetVisibleArea ({ 0, 0, 100, 792 });
            models.viewModel.setVisibleRange ({ 2.0, 4.0 });

            editor->autoFitMidiNotes();

            EXPECT_EQ (editor->getVisibleArea().withX (0).withWidth (100), c.expected);
            EXPECT_EQ (models.viewModel.visibleRange, (juce::Range<double> { 2.0, 4.0 }));
            models.viewModel.setVisibleRange ({ 0.0, 10.0 });
        }
    }

    TEST_F (NoteEditorAxesTest, AnEmptyPitchedClipIsFittedToTheLowestRows)
    {
        store ("drums", "clip", makeNoteResults ({}, false));
        editor->EditTrack ("drums");
        EXPECT_EQ (models.viewModel.verticalVisibleRange, (juce::Range<double> { 711, 792 }));
    }

    TEST_F (NoteEditorAxesTest, CompactLanesKeepThePitchRangeAsideAndTheSettingIsSaved)
    {
        addTrack ("keys", false, false, true);
        store ("keys", "clip", makeNoteResults ({ { 1.0f, 2.0f, 60 }, { 2.0f, 3.0f, 72 } }, false));
        store ("drums", "clip", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));

        // A pitched track with compact lanes off and a range of its own.
        editor->SetCompactDrumRows (false);
        editor->EditTrack ("keys");
        models.viewModel.SetVerticalVisibleRange ({ 300, 500 });

        struct Step
        {
            const char* what;
            std::function<void()> action;
            bool layoutActive;
            juce::Range<double> vertical;
            juce::Range<double> saved;
            bool settingOn;
        };
        const Step steps[] = {
            { "on over a pitched layer", [&] { editor->SetCompactDrumRows (true); }, false, { 300, 500 }, { 0, 0 }, true },
            { "the drum track", [&] { editor->EditTrack ("drums"); }, true, { 0, 792 }, { 0, 0 }, true },
            { "a restored range", [&] { editor->RestoreFullMidiVerticalRange ({ 100, 400 }); }, true, { 0, 792 }, { 100, 400 }, true },
            { "the clip turns pitched",
              [&] { store ("drums", "clip", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false)); },
              false,
              { 100, 400 },
              { 100, 400 },
              true },
            { "the clip turns drums again",
              [&] { store ("drums", "clip", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true)); },
              true,
              { 0, 792 },
              { 100, 400 },
              true },
            { "off in a drum context fits the hit", [&] { editor->SetCompactDrumRows (false); }, false, { 613, 692 }, { 100, 400 }, false },
        };

        for (const auto& step : steps)
        {
            step.action();
            EXPECT_EQ (editor->isDrumLayoutActive(), step.layoutActive) << step.what;
            EXPECT_EQ (models.viewModel.verticalVisibleRange, step.vertical) << step.what;
            EXPECT_EQ (editor->GetSavedPitchRange(), step.saved) << step.what;

            const auto file = AppSettings::readSettingsFile (settingsFile);
            EXPECT_EQ (file->getBoolValue ("CompactDrumRows", ! step.settingOn), step.settingOn) << step.what;
        }
    }

    TEST_F (NoteEditorAxesTest, LeavingTheLanesWithNothingSavedFitsTheNotes)
    {
        addTrack ("keys", false, false, true);
        store ("keys", "clip", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));
        store ("drums", "clip", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        editor->EditTrack ("drums");
        ASSERT_TRUE (editor->isDrumLayoutActive());

        // Another track forgets the saved range. Its new pitched editing layer leaves the
        // lanes, which fits the notes (one row of margin, widened to 79 units), and then the
        // first fit of a new layer gives four rows of margin.
        std::vector<juce::Range<double>> ranges;
        struct Recorder : ViewModel::Listener
        {
            explicit Recorder (std::vector<juce::Range<double>>& r)
                : seen (r)
            {}
            void onVerticalVisibleRangeChanged (const juce::Range<double>& range) override { seen.push_back (range); }
            std::vector<juce::Range<double>>& seen;
        } recorder { ranges };
        models.viewModel.listeners.add (&recorder);

        editor->EditTrack ("keys");

        models.viewModel.listeners.remove (&recorder);
        EXPECT_FALSE (editor->isDrumLayoutActive());
        EXPECT_EQ (ranges, (std::vector<juce::Range<double>> { { 397, 476 }, { 396, 477 } }));
    }

    TEST_F (NoteEditorAxesTest, ANewEditorReadsTheCompactSetting)
    {
        settings->StoreAndSave ("CompactDrumRows", false);
        NoteEditor second (models.playHead, pitchModel, models.viewModel, models.song, *settings, commandManager,
                           undoManager, keyboardState, true);
        EXPECT_FALSE (second.getCompactDrumRowsSetting());
        EXPECT_TRUE (editor->getCompactDrumRowsSetting());
    }

    TEST_F (NoteEditorAxesTest, TheTimeAxisFollowsTheViewModel)
    {
        models.viewModel.setVisibleRange ({ 2.5, 5.0 });
        EXPECT_EQ (editor->getVisibleArea().getX(), 25.0);
        EXPECT_EQ (editor->getVisibleArea().getWidth(), 25.0);
        EXPECT_DOUBLE_EQ (editor->getZoomFactorX(), 0.25);
        EXPECT_FLOAT_EQ (editor->timeToX (2.5), 0.0f);
        EXPECT_FLOAT_EQ (editor->timeToX (5.0), static_cast<float> (width));

        // An empty song: the width becomes 0, nothing is divided by zero.
        models.viewModel.setTotalRange ({ 0.0, 0.0 });
        models.viewModel.setVisibleRange ({ 0.0, 1.0 });
        EXPECT_EQ (editor->getVisibleArea().getWidth(), 0.0);
    }
    TEST_F (NoteEditorAxesTest, ZoomByFactorScalesTimeAboutTheReferenceAndClampsBothFactors)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));
        editor->EditTrack ("drums");
        editor->SetVisibleArea ({ 0, 0, 100, 792 });
        models.viewModel.setVisibleRange ({ 2.0, 6.0 });

        struct Case
        {
            ViewModel::ZoomRefPoint reference;
            double zx, zy;
            juce::Range<double> time;
            juce::Range<double> vertical;
        };
        const Case cases[] = {
            // About the visible centre (4 s): a fifth of the song.
            { ViewModel::zoomAtVisibleCentre, 0.2, 1.0, { 3.0, 5.0 }, { 0, 792 } },
            // About the visible start, with a factor below the smallest: the model's minimum.
            { ViewModel::zoomAtVisibleStart, 0.0001, 1.0, { 3.0, 3.03 }, { 0, 792 } },
            // Vertical: half the axis about the top unit (the mouse has not moved: y 0); the
            // time range stays, though its width is less than one hundredth of the song.
            { ViewModel::zoomAtVisibleStart, 0.003, 0.5, { 3.0, 3.03 }, { 0, 396 } },
            // Below the smallest vertical factor: a tenth.
            { ViewModel::zoomAtVisibleStart, 0.003, 0.01, { 3.0, 3.03 }, { 0, 79 } },
        };
        for (const auto& c : cases)
        {
            models.viewModel.zoomRefPoint = c.reference;
            editor->setZoomFactor (c.zx, c.zy);
            EXPECT_NEAR (models.viewModel.visibleRange.getStart(), c.time.getStart(), 1e-9) << c.zx << " " << c.zy;
            EXPECT_NEAR (models.viewModel.visibleRange.getEnd(), c.time.getEnd(), 1e-9) << c.zx << " " << c.zy;
            EXPECT_EQ (models.viewModel.verticalVisibleRange, c.vertical) << c.zx << " " << c.zy;
        }

        // The vertical slider's callback passes the editor's horizontal factor: a view of a
        // few hundredths of a second keeps its time range.
        EXPECT_NEAR (editor->getZoomFactorX(), 0.003, 1e-12);

        // Without a shown layer the vertical factor stays 1; an empty song zooms nothing.
        editor->HideLayer ("drums|c:midi");
        editor->setZoomFactor (0.003, 0.5);
        EXPECT_EQ (models.viewModel.verticalVisibleRange, (juce::Range<double> { 0, 792 }));
        models.viewModel.setTotalRange ({ 0.0, 0.0 });
        const auto before = models.viewModel.visibleRange;
        editor->setZoomFactor (1.0, 1.0);
        EXPECT_EQ (models.viewModel.visibleRange, before);
    }
} // namespace
} // namespace lyrax::test
