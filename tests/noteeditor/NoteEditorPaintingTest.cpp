// The note editor's painting, sampled in solid areas: key rows with and without
// shading, drum lanes, the hovered lane, notes of the editing layer, dimmed and selected
// notes, clip boundaries once per clip, and a hit that starts just before the view.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "analysis/SpectrogramGaborator.h"
#include "model/core/Identifiers.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace lyrax::test
{
namespace
{
    const juce::Colour whiteKeys { 0xff25282b };
    const juce::Colour blackKeys { 0xff212326 };

    class NoteEditorPaintingTest : public NoteEditorFixture
    {
    protected:
        /** Rows of 36 pixels: 396 units of height shown 4 pixels a unit from unit 396 (the
        row of note 64) down. */
        void showElevenRows()
        {
            editor->setBounds (0, 0, width, 396);
            editor->SetVisibleArea ({ 0, 396, 100, 99 });
        }

        juce::Colour velocityColour (float velocity) const
        {
            return editor->findColour (LyraxColourIds::velocityLowColourId)
                .interpolatedWith (editor->findColour (LyraxColourIds::velocityHighColourId), velocity);
        }
    };

    TEST_F (NoteEditorPaintingTest, PitchedRowsAreShadedAsKeysOrBlack)
    {
        showElevenRows(); // rows of notes 64 (E) down to 54 (F#)
        struct Case
        {
            int note;
            juce::Colour shaded;
        };
        const Case cases[] = { { 64, whiteKeys }, { 63, blackKeys }, { 62, whiteKeys }, { 61, blackKeys }, { 60, whiteKeys }, { 59, whiteKeys }, { 58, blackKeys }, { 54, blackKeys } };

        auto image = paintEditor();
        for (const auto& c : cases)
            EXPECT_EQ (pixel (image, 400, (64 - c.note) * 36 + 18), c.shaded) << c.note;

        pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onOtherParamChanged (static_cast<PitchModel::OtherParamId> (2), 0.0f, {}); });
        image = paintEditor();
        for (const auto& c : cases)
            EXPECT_EQ (pixel (image, 400, (64 - c.note) * 36 + 18), juce::Colours::black) << c.note;
    }

    TEST_F (NoteEditorPaintingTest, DrumLanesAlternateAndTheHoveredLaneIsTinted)
    {
        store ("drums", "c", makeNoteResults ({}, true));
        editor->EditTrack ("drums");
        ASSERT_TRUE (editor->IsCompactDrumRows());
        const auto laneHeight = 400.0f / 9.0f;
        auto centreOf = [laneHeight] (int lane) { return static_cast<int> ((lane + 0.5f) * laneHeight); };

        auto image = paintEditor();
        for (int lane = 0; lane < 9; ++lane)
            EXPECT_EQ (pixel (image, 400, centreOf (lane)), lane % 2 == 0 ? whiteKeys : blackKeys) << lane;

        editor->SetHoveredDrumRow (centreOf (3));
        EXPECT_EQ (editor->getHoveredDrumRow(), 3);
        EXPECT_EQ (header.pianoRepaints > 0, true);
        image = paintEditor();
        const auto tint = editor->findColour (LyraxColourIds::accentColourId).withAlpha (static_cast<juce::uint8> (0x12));
        const auto expected = blackKeys.overlaidWith (tint);
        const auto hovered = pixel (image, 400, centreOf (3));
        EXPECT_NEAR (hovered.getRed(), expected.getRed(), 1);
        EXPECT_NEAR (hovered.getGreen(), expected.getGreen(), 1);
        EXPECT_NEAR (hovered.getBlue(), expected.getBlue(), 1);
        EXPECT_EQ (pixel (image, 400, centreOf (4)), whiteKeys);

        // Out of the component the hover goes.
        editor->SetHoveredDrumRow (-1);
        EXPECT_EQ (editor->getHoveredDrumRow(), -1);
        editor->SetHoveredDrumRow (400);
        EXPECT_EQ (editor->getHoveredDrumRow(), -1);
    }

    TEST_F (NoteEditorPaintingTest, EditedNotesShowTheirVelocityOtherClipsAreDimmedAndTheSelectionIsBordered)
    {
        store ("drums", "a", makeNoteResults ({ { 1.0f, 3.0f, 60, 0.25f }, { 4.0f, 6.0f, 62, 1.0f } }, false, 10.0));
        store ("drums", "b", makeNoteResults ({ { 1.0f, 3.0f, 59, 0.5f } }, false, 10.0));
        editor->EditTrack ("drums");
        showElevenRows();
        auto* edited = noteLayer ("drums|a");
        ASSERT_EQ (editor->getEditingLayer(), edited);

        // Note 60: x 80 to 240, y 144 to 180; note 62: x 320 to 480, y 72 to 108; note 59 of
        // the other clip: y 180 to 216.
        auto image = paintEditor();
        EXPECT_EQ (pixel (image, 160, 162), velocityColour (0.25f));
        EXPECT_EQ (pixel (image, 400, 90), velocityColour (1.0f));
        EXPECT_EQ (pixel (image, 160, 198), juce::Colours::lightgrey);
        EXPECT_EQ (pixel (image, 160, 142), blackKeys); // the row of 61, above note 60
        edited->AddToSelection (edited->GetNoteEvents()->events.front().get(), true);
        image = paintEditor();
        EXPECT_EQ (pixel (image, 160, 162), velocityColour (0.25f));
        EXPECT_EQ (pixel (image, 160, 142), blackKeys);
        EXPECT_EQ (pixel (image, 160, 143), edited->getSelectedColour());
        EXPECT_EQ (pixel (image, 160, 144), edited->getSelectedColour());
    }

    TEST_F (NoteEditorPaintingTest, ANoteLayerThatIsNotEditedShowsOutlinesWhenNotFilled)
    {
        store ("drums", "a", makeNoteResults ({ { 1.0f, 3.0f, 60 } }, false, 10.0));
        store ("drums", "b", makeNoteResults ({ { 1.0f, 3.0f, 59 } }, false, 10.0));
        editor->EditTrack ("drums");
        showElevenRows();
        auto* other = noteLayer ("drums|b");
        other->m_drawFilled = false;

        const auto image = paintEditor();
        // Note 59, y 180 to 216: a 2-pixel outline around the note grown by one pixel, in the
        // highlight colour; the inside shows the row.
        EXPECT_EQ (pixel (image, 160, 198), whiteKeys);
        EXPECT_EQ (pixel (image, 160, 216), other->getHighlightColour());
    }

    TEST_F (NoteEditorPaintingTest, ClipBoundariesAreDrawnOncePerClip)
    {
        auto results = makeNoteResults ({}, false, 4.0, 2.0); // a clip from 2 s to 6 s: x 160 to 480
        store ("drums", "c", results);
        pitchModel.setGroupPropertyBool (0, IDs::ShowMidi, false);
        editor->EditTrack ("drums");
        editor->SetVisibleArea ({ 0, 0, 100, 792 });
        pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onOtherParamChanged (static_cast<PitchModel::OtherParamId> (2), 0.0f, {}); });

        auto column = [this] (const juce::Image& image) {
            int lit = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                lit += pixel (image, 161, y).getBrightness() > 0.05f ? 1 : 0;
            return lit;
        };

        // Only the note layer: its dashed boundary at x 161 is lit in dashes.
        editor->ShowLayer ("drums|c:midi");
        const auto once = paintEditor();
        const auto litOnce = column (once);
        EXPECT_GT (litOnce, 100);
        EXPECT_LT (litOnce, 300);

        // A second layer of the same clip, shown before it, draws no second boundary.
        auto spectrogram = std::make_shared<SpectrogramGaborator> ("drums|c:spec", juce::Colours::orange);
        spectrogram->SetStartEndTime (2.0, 6.0);
        editor->HideLayer ("drums|c:midi");
        editor->addSpectrogramLayer ("drums|c", spectrogram, true);
        editor->ShowLayer ("drums|c:midi");
        const auto twice = paintEditor();
        for (int y = 0; y < 400; ++y)
            ASSERT_EQ (pixel (once, 161, y), pixel (twice, 161, y)) << y;
    }

    TEST_F (NoteEditorPaintingTest, AHitStartingJustBeforeTheViewIsStillDrawn)
    {
        store ("drums", "c", makeNoteResults ({ { 1.9f, 1.91f, 36, 1.0f }, { 1.6f, 1.61f, 38, 1.0f } }, true));
        editor->EditTrack ("drums");
        models.viewModel.setVisibleRange ({ 2.0, 7.0 }); // 160 pixels a second: markers of 22 px reach 0.1375 s

        const auto laneHeight = 400.0f / 9.0f;
        const auto kickCentre = static_cast<int> (8.5f * laneHeight);
        const auto snareCentre = static_cast<int> (7.5f * laneHeight);
        const auto image = paintEditor();
        // The kick's marker starts 16 pixels left of the view and reaches 6 pixels into it.
        EXPECT_EQ (pixel (image, 1, kickCentre), velocityColour (1.0f));
        // The snare, 0.4 s early, is out of reach.
        EXPECT_EQ (pixel (image, 1, snareCentre), blackKeys);
    }

    TEST_F (NoteEditorPaintingTest, AnActivationImageLiesOnTheTimeAxisAlsoWhenZoomedIn)
    {
        // 200 frames of 24 ms; frames 100 to 149 active in every row. The image starts
        // 24 ms early (a frame's length less 48 ms) and ends with the clip at 4.8 s.
        auto results = makeNoteResults ({}, false, 4.8);
        auto matrix = std::make_shared<Block2d<float>> (88, 200);
        for (int row = 0; row < 88; ++row)
            for (int frame = 100; frame < 150; ++frame)
                matrix->at (row, frame) = 1.0f;
        results->activations["note"] = matrix;
        pitchModel.setGroupPropertyBool (0, IDs::ShowNotes, true);
        store ("drums", "c", results);
        editor->EditTrack ("drums");
        ASSERT_NE (editor->findLayer ("drums|c:pitch"), nullptr);
        pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onOtherParamChanged (static_cast<PitchModel::OtherParamId> (2), 0.0f, {}); });

        auto timeOfFrame = [] (double frame) { return -0.024 + frame * (4.8 + 0.024) / 200.0; };
        auto litAt = [this] (double seconds) {
            const auto image = paintEditor();
            return pixel (image, juce::roundToInt (editor->timeToX (seconds)), 200) != juce::Colours::black;
        };

        EXPECT_TRUE (litAt (timeOfFrame (125)));
        EXPECT_FALSE (litAt (timeOfFrame (60)));
        EXPECT_FALSE (litAt (timeOfFrame (180)));

        // Zoomed in around the lit frames, only their columns reach the renderer.
        models.viewModel.setVisibleRange ({ timeOfFrame (95), timeOfFrame (155) });
        EXPECT_TRUE (litAt (timeOfFrame (125)));
        EXPECT_FALSE (litAt (timeOfFrame (97)));
        EXPECT_FALSE (litAt (timeOfFrame (153)));
    }

    TEST_F (NoteEditorPaintingTest, BrokenResultsAreSkippedAndNothingIsDividedByZero)
    {
        const auto nan = std::numeric_limits<float>::quiet_NaN();
        const auto inf = std::numeric_limits<float>::infinity();
        pitchModel.setGroupPropertyBool (0, IDs::ShowNotes, true);
        pitchModel.setGroupPropertyBool (0, IDs::ShowSpectrogram, true);

        // Times that are not numbers, an end before the start, notes outside 0 .. 127.
        store ("drums", "notes",
               makeNoteResults ({ { nan, 1.0f, 60 }, { 1.0f, inf, 61 }, { 3.0f, 2.0f, 62 }, { 4.0f, 5.0f, 200 }, { 4.0f, 5.0f, -3 }, { 5.0f, 6.0f, 60, nan }, { 6.0f, 7.0f, 60 } },
                                false));
        // No note list at all.
        auto noList = makeNoteResults ({}, false);
        noList->notes = nullptr;
        store ("drums", "nolist", noList);
        // A "note" matrix that holds fewer values than its size promises.
        auto shortMatrix = makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false);
        shortMatrix->activations["note"] = std::make_shared<Block2d<float>> (88, 50);
        shortMatrix->activations["note"]->values.resize (10);
        store ("drums", "short", shortMatrix);
        // A spectrogram that was never computed: no image.
        pitchModel.SetSpectrogramResultsForClip ("drums|notes",
                                                 std::make_shared<SpectrogramGaborator> ("drums|notes:spec", juce::Colours::red));

        editor->EditTrack ("drums");
        EXPECT_EQ (editor->findLayer ("drums|short:pitch"), nullptr);
        EXPECT_NE (editor->findLayer ("drums|short:midi"), nullptr);
        showElevenRows();

        // The valid note (60 from 6 s to 7 s: x 480 to 560, y 144 to 180) is drawn.
        auto image = paintEditor();
        EXPECT_EQ (pixel (image, 520, 162), velocityColour (0.75f));

        // A note editor of no size, over an empty song.
        editor->setBounds (0, 0, 0, 0);
        models.viewModel.setTotalRange ({ 0.0, 0.0 });
        editor->SetVisibleArea ({ 0, 0, 0, 0 });
        juce::Image empty (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (empty);
        editor->paintEntireComponent (g, false);
        EXPECT_EQ (noteLayer ("drums|notes")->hitDetectPoint ({ 0.0f, 0.0f }), nullptr);
        EXPECT_EQ (editor->getHeightOfNoteRow(), 0.0f);
        EXPECT_EQ (editor->GetDisplayRowAtY (100.0f), 0);
    }

    TEST_F (NoteEditorPaintingTest, PitchContoursFollowThePitchOffsetsWhenPitchBendsShow)
    {
        auto results = makeNoteResults ({ { 1.0f, 3.0f, 60 } }, false); // frames 100 to 300, x 80 to 240
        auto& note = *results->notes->events.front();
        note.pitchOffsets.assign (200, 0);
        std::fill (note.pitchOffsets.begin() + 100, note.pitchOffsets.end(), static_cast<int8_t> (1));
        store ("drums", "c", results);
        editor->EditTrack ("drums");
        showElevenRows();

        // Without the switch, the note is one colour.
        auto image = paintEditor();
        EXPECT_EQ (pixel (image, 120, 160), velocityColour (0.75f));

        // With it, a 5-pixel line runs 4 units below the row's top (y 160) while the offset
        // is 0, in dark grey over the light base colour.
        noteLayer ("drums|c")->ModifyParameter (7, 1.0f, "", true);
        image = paintEditor();
        EXPECT_EQ (pixel (image, 120, 160), juce::Colours::darkgrey);
        EXPECT_EQ (pixel (image, 120, 152), velocityColour (0.75f));
    }
    /** A spectrogram of one second of a tone, placed over the whole song. */
    std::shared_ptr<SpectrogramGaborator> toneSpectrogram (const juce::String& name, double hz, juce::Colour colour)
    {
        constexpr double rate = 48000.0;
        std::vector<float> tone (static_cast<size_t> (rate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
        auto spectrogram = std::make_shared<SpectrogramGaborator> (name, colour);
        spectrogram->ProcessAudio (tone.data(), static_cast<int> (tone.size()), rate, 108, 512, 440.0, 0.0f, colour);
        spectrogram->SetStartEndTime (0.0, 10.0);
        spectrogram->SetSubsectionStartEndTime (0.0, 10.0);
        return spectrogram;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // The editor keeps the picture under the notes (background, hovered lane, images)
    // between paints. After each change the picture must show what an editor that keeps
    // nothing shows: hiding the editor lets go of its pictures, so the paint after showing
    // it again is drawn afresh.
    TEST_F (NoteEditorPaintingTest, TheKeptPictureUnderTheNotesFollowsEveryChangeItShows)
    {
        pitchModel.setGroupPropertyBool (0, IDs::ShowSpectrogram, true);
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 }, { 3.0f, 3.01f, 38 }, { 6.0f, 6.01f, 42 } }, true));
        pitchModel.SetSpectrogramResultsForClip ("drums|c", toneSpectrogram ("drums|c:spec", 440.0, juce::Colours::orange));
        editor->EditTrack ("drums");
        ASSERT_NE (editor->findLayer ("drums|c:spec"), nullptr);
        editor->SetHoveredDrumRow (100);

        struct Change
        {
            const char* what;
            std::function<void()> make;
        };
        const Change changes[] = {
            { "results arrive",
              [this] {
                  pitchModel.SetSpectrogramResultsForClip ("drums|c",
                                                           toneSpectrogram ("drums|c:spec", 1760.0, juce::Colours::orange));
              } },
            { "the theme's accent colour under the hovered lane",
              [this] { editor->setColour (LyraxColourIds::accentColourId, juce::Colours::red); } },
            { "the hovered lane", [this] { editor->SetHoveredDrumRow (300); } },
            { "zoomed in", [this] { models.viewModel.setVisibleRange ({ 2.0, 6.0 }); } },
            { "scrolled", [this] { models.viewModel.setVisibleRange ({ 2.5, 6.5 }); } },
            { "pitch rows", [this] { editor->SetCompactDrumRows (false); } },
            { "rows zoomed", [this] { editor->SetVisibleArea ({ 0, 300, 100, 200 }); } },
            { "key shading off",
              [this] {
                  pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onOtherParamChanged (static_cast<PitchModel::OtherParamId> (2), 0.0f, {}); });
              } },
            { "resized", [this] { editor->setBounds (0, 0, 600, 300); } },
            { "the spectrogram hidden", [this] { editor->HideLayer ("drums|c:spec"); } },
        };

        for (const auto& change : changes)
        {
            const auto before = paintEditor();
            change.make();
            const auto kept = paintEditor();
            editor->setVisible (false);
            editor->setVisible (true);
            const auto fresh = paintEditor();
            EXPECT_FALSE (samePixels (before, fresh)) << change.what << " shows no change";
            EXPECT_TRUE (samePixels (kept, fresh)) << change.what;
        }
    }

    // At pixel scale 2 the kept picture is drawn at twice the size and placed under the
    // notes pixel for pixel.
    TEST_F (NoteEditorPaintingTest, AtPixelScaleTwoTheLanesAndHitsLieWhereTheyDoAtScaleOne)
    {
        store ("drums", "c", makeNoteResults ({ { 2.0f, 2.01f, 36 } }, true));
        editor->EditTrack ("drums");
        const auto one = paintEditor();
        const auto two = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
        ASSERT_EQ (two.getWidth(), 2 * width);

        const auto laneHeight = 400.0f / 9.0f;
        for (int lane = 0; lane < 9; ++lane)
        {
            const auto y = static_cast<int> ((lane + 0.5f) * laneHeight);
            EXPECT_EQ (pixel (two, 2 * 600, 2 * y), pixel (one, 600, y)) << lane;
        }

        // The hit's marker: find its filled middle at scale 1 and look there at scale 2.
        const auto x = juce::roundToInt (editor->timeToX (2.0)) + 4;
        const auto lane = LyraxMidiRows::laneOfNote (36);
        ASSERT_GE (lane, 0);
        const auto y = static_cast<int> ((lane + 0.5f) * laneHeight);
        ASSERT_NE (pixel (one, x, y), lane % 2 == 0 ? whiteKeys : blackKeys);
        EXPECT_EQ (pixel (two, 2 * x, 2 * y), pixel (one, x, y));
    }
} // namespace
} // namespace lyrax::test
