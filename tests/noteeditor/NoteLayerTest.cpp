// The note layer: hit detection at the drum marker's and the pitched note's edges, the
// selection's order and the hidden drum notes, the colours made from the base colour
// and the decoder parameters.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "analysis/DrumDecoder.h"
#include "model/core/Identifiers.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    class NoteLayerTest : public NoteEditorFixture
    {
    protected:
        /** Edits one clip of the drum track with the given notes. */
        NoteLayer& edit (const std::vector<FixtureNote>& notes, bool drums)
        {
            // The clip goes on the drum track even when the notes are pitched; the flag passed
            // with the results decides which kind of layer the test gets.
            store ("drums", "c", makeNoteResults (notes, drums));
            editor->EditTrack ("drums");
            return *noteLayer ("drums|c");
        }

        /** The note of the layer's list that starts at `start` with `note`. */
        static NoteEvent* find (NoteLayer& layer, float start, int note)
        {
            // The start is compared exactly, which works because tests pass the same literal that
            // made the note. Null means that no note matches; of several matches the first in list
            // order is returned.
            for (auto& e : layer.GetNoteEvents()->events)
                if (e->startSecs == start && e->note == note)
                    return e.get();
            return nullptr;
        }

        // Turns a missing note into "none", so that hits and misses can stand in one table and a
        // failure prints readable text.
        static juce::String describe (const NoteEvent* note)
        {
            return note == nullptr ? "none" : juce::String (note->startSecs) + "/" + juce::String (note->note);
        }
    };

    TEST_F (NoteLayerTest, ADrumHitOccupiesATriangleRightOfItsStart)
    {
        // 80 pixels a second; lanes of 44.4 pixels, so markers of half size 22 (the cap).
        auto& layer = edit ({ { 2.0f, 2.01f, 36 }, { 2.1f, 2.11f, 36 }, { 6.0f, 6.01f, 37 } }, true);
        // The pixel positions below hold only for the compact lanes and this marker size, so the
        // test stops here if either differs.
        ASSERT_TRUE (layer.isCompactLayout());
        ASSERT_FLOAT_EQ (layer.getRowLayout().markerHalfSize, 22.0f);
        // The kick lane spans 704 to 792 units. The middle is taken in pixels, so the cases can be
        // given as distances from it.
        const auto kickCentre = (editor->unitToY (704.0) + editor->unitToY (792.0)) / 2.0f;

        struct Case
        {
            float x, y;
            const char* expected;
        };
        // At 80 pixels a second the hits start at x 160 and 168, and the second marker reaches to
        // 190: 189.5 is inside, 191 is not. The first one reaches to 182, where the second covers
        // it as well. Upwards, 21.5 is still within the half size of 22 and 23 is beyond it.
        const Case cases[] = {
            { 160.0f, kickCentre, "2/36" },   // at the start
            { 159.0f, kickCentre, "none" },   // before it
            { 182.0f, kickCentre, "2.1/36" }, // both in reach: the later start wins
            { 189.5f, kickCentre, "2.1/36" }, // almost 22 pixels right of the second
            { 191.0f, kickCentre, "none" },   // past both markers
            { 170.0f, kickCentre - 21.5f, "2.1/36" },
            { 170.0f, kickCentre - 23.0f, "none" }, // the snare lane above
            { 480.0f, kickCentre, "none" },         // note 37 has no lane
            { 170.0f, 900.0f, "none" },             // below the axis
        };
        for (const auto& c : cases)
            EXPECT_EQ (describe (layer.hitDetectPoint ({ c.x, c.y })), c.expected) << c.x << ", " << c.y;

        // A selected hit wins over a later one.
        layer.AddToSelection (find (layer, 2.0f, 36), true);
        EXPECT_EQ (describe (layer.hitDetectPoint ({ 182.0f, kickCentre })), "2/36");
    }

    TEST_F (NoteLayerTest, APitchedNoteOccupiesItsRowFromStartToEnd)
    {
        auto& layer = edit ({ { 1.0f, 2.0f, 60 }, { 1.5f, 3.0f, 60 }, { 1.0f, 2.0f, 62 } }, false);
        // Note 60 begins four rows below the top (4 x 40.9 = 163.6), so the top row is note 64.
        // That puts y 100 on note 62 and y 150 on the empty row 61.
        editor->SetVisibleArea ({ 0, 396, 100, 88 }); // rows of 40.9 pixels; note 60 from y 163.6 to 204.5
        constexpr float y = 180.0f;

        struct Case
        {
            float x, y;
            const char* expected;
        };
        // At 80 pixels a second, x 130 is 1.625 s, inside both notes of row 60. The longer one
        // ends at 3.0 s, which is x 240: 239 still hits and 240 does not.
        const Case cases[] = {
            { 80.0f, y, "1/60" }, // the start belongs to the note
            { 79.0f, y, "none" },
            { 130.0f, y, "1.5/60" }, // two overlap: the later start wins
            { 159.0f, y, "1.5/60" },
            { 239.0f, y, "1.5/60" },
            { 240.0f, y, "none" },      // the end does not
            { 100.0f, 150.0f, "none" }, // row of 61
            { 100.0f, 100.0f, "1/62" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (describe (layer.hitDetectPoint ({ c.x, c.y })), c.expected) << c.x << ", " << c.y;

        layer.AddToSelection (find (layer, 1.0f, 60), true);
        // The same point gave the later note in the table above; being selected now puts the
        // earlier one first.
        EXPECT_EQ (describe (layer.hitDetectPoint ({ 130.0f, y })), "1/60");
    }

    TEST_F (NoteLayerTest, TheSelectionIsSortedAndHoldsEachNoteOnce)
    {
        auto& layer = edit ({ { 1.0f, 2.0f, 60 }, { 1.0f, 3.0f, 60 }, { 1.0f, 2.0f, 59 }, { 0.5f, 4.0f, 70 } }, false);
        for (auto& note : layer.GetNoteEvents()->events)
            layer.AddToSelection (note.get(), true);
        // This note is already selected by the loop, so adding it again must change nothing.
        layer.AddToSelection (find (layer, 1.0f, 59), true);

        std::vector<std::string> order;
        for (const auto* note : layer.GetSelection().get())
            order.push_back ((juce::String (note->startSecs) + "/" + juce::String (note->note) + "/"
                              + juce::String (note->endSecs))
                                 .toStdString());
        // Ordered by start, then by pitch. For equal start and pitch the longer note comes first,
        // so the one ending at 3 stands before the one ending at 2.
        EXPECT_EQ (order, (std::vector<std::string> { "0.5/70/4", "1/59/2", "1/60/3", "1/60/2" }));

        layer.RemoveFromSelection (find (layer, 1.0f, 59), true);
        EXPECT_EQ (layer.GetSelection().size(), 3u);
        // Replaces the whole selection, here three notes, with the one given.
        layer.EnsureSingleNoteSelection (find (layer, 0.5f, 70));
        EXPECT_EQ (layer.GetSelection().get(), (std::vector<NoteEvent*> { find (layer, 0.5f, 70) }));
    }

    TEST_F (NoteLayerTest, NotesWithoutALaneAreNeitherSelectableNorKeptSelectedInTheLanes)
    {
        auto& layer = edit ({ { 1.0f, 1.01f, 36 }, { 2.0f, 2.01f, 37 } }, true);
        ASSERT_TRUE (layer.isCompactLayout());
        // Note 37 has no lane in the compact layout, so the request is dropped without a sign to
        // the caller.
        layer.AddToSelection (find (layer, 2.0f, 37), true);
        EXPECT_TRUE (layer.GetSelection().empty());

        editor->SetCompactDrumRows (false);
        layer.selectAll();
        EXPECT_EQ (layer.GetSelection().size(), 2u);

        // Going back to the lanes has to drop the note that is now hidden, or a later command
        // would edit something the user cannot see. The kick stays selected.
        editor->SetCompactDrumRows (true);
        EXPECT_EQ (layer.GetSelection().get(), (std::vector<NoteEvent*> { find (layer, 1.0f, 36) }));
    }

    TEST_F (NoteLayerTest, TheBaseColourGivesTheSelectionAndHighlightColours)
    {
        auto& layer = edit ({}, true);
        struct Case
        {
            juce::Colour base;
            juce::Colour stored;
            juce::Colour selected;
            juce::Colour highlight;
        };
        // Equal channels give a yellow highlight and the same light grey for the selection,
        // whether the base is black or white; a slight tint, as in 809080, is enough for red. A
        // channel at ff is stored as e7, while 80 and 90 are kept.
        const Case cases[] = {
            { juce::Colour (0xffffffff), juce::Colour (0xffe7e7e7), juce::Colour (0xffcccccc), juce::Colours::yellow },
            { juce::Colour (0xff000000), juce::Colour (0xff000000), juce::Colour (0xffcccccc), juce::Colours::yellow },
            { juce::Colour (0xff808080), juce::Colour (0xff808080), juce::Colour (0xffcccccc), juce::Colours::yellow },
            { juce::Colour (0xff809080), juce::Colour (0xff809080), juce::Colour (0xffc8cfc8), juce::Colours::red },
            { juce::Colour (0xffff0000), juce::Colour (0xffe70000), juce::Colour (0xffff9999), juce::Colours::red },
            { juce::Colour (0x00204080), juce::Colour (0x00204080), juce::Colour (0x00000000), juce::Colours::red },
        };

        // Allows each colour channel to be off by one, for rounding in the colour arithmetic, but
        // alpha must match exactly.
        auto near = [] (juce::Colour a, juce::Colour b) {
            return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
                   && std::abs (a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
        };
        for (const auto& c : cases)
        {
            layer.SetBaseColor (c.base);
            EXPECT_EQ (layer.GetBaseColor(), c.stored) << c.base.toString();
            // With no alpha the colour cannot be seen, so only its alpha is compared and the other
            // channels are left open.
            if (c.selected.getAlpha() == 0)
                EXPECT_EQ (layer.getSelectedColour().getAlpha(), 0) << c.base.toString();
            else
                EXPECT_TRUE (near (layer.getSelectedColour(), c.selected))
                    << c.base.toString() << " gave " << layer.getSelectedColour().toString();
            EXPECT_EQ (layer.getHighlightColour(), c.highlight) << c.base.toString();
        }
    }

    TEST_F (NoteLayerTest, ParameterKindsChangeOneDecoderFieldEach)
    {
        auto& layer = edit ({}, true);
        // A reference to the layer's own parameters, so the readers in the table see each change
        // as it is made.
        auto& config = layer.GetActivationToNotesAlgo()->GetParams();
        struct Case
        {
            int kind;
            float value;
            bool changed;
            std::function<double()> field;
            double expected;
        };
        // The cases build on each other and must run in this order. Setting 0.7 a second time
        // reports no change; 50 ms is 4.3 frames and 52 ms is 4.5, both stored as 4, so the second
        // again changes nothing. Kinds 4 and 6 leave the sensitivity at 0.7.
        const Case cases[] = {
            { 1, 0.7f, true, [&] { return config.sensitivity; }, 0.7f },
            { 1, 0.7f, false, [&] { return config.sensitivity; }, 0.7f },
            { 2, 0.4f, true, [&] { return config.frameThreshold; }, 0.4f },
            { 3, 50.0f, true, [&] { return config.minNoteFrames; }, 4.0 }, // 50 ms at 86.1 frames a second
            { 3, 52.0f, false, [&] { return config.minNoteFrames; }, 4.0 },
            { 5, -1.0f, true, [&] { return config.reservedValue; }, -1.0 },
            { 7, 1.0f, true, [&] { return config.showPitchBendsDefault ? 1.0 : 0.0; }, 1.0 },
            { 4, 9.0f, false, [&] { return config.sensitivity; }, 0.7f },
            { 6, 9.0f, false, [&] { return config.sensitivity; }, 0.7f },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ (layer.ModifyParameter (c.kind, c.value, "", true), c.changed) << c.kind << " " << c.value;
            EXPECT_DOUBLE_EQ (c.field(), c.expected) << c.kind << " " << c.value;
        }
    }

    TEST_F (NoteLayerTest, ANewListClearsTheSelectionAndTheUndoHistoryAndSetsTheSnapTolerance)
    {
        auto& layer = edit ({ { 1.0f, 1.01f, 36 } }, true);
        layer.selectAll();
        struct Nothing : juce::UndoableAction
        {
            // JUCE records an action only if perform returns true. With false the history would be
            // empty from the start and the check below would prove nothing.
            bool perform() override { return true; }
            bool undo() override { return true; }
        };
        undoManager.perform (new Nothing());

        // A null list is valid input here and leaves the layer without notes.
        layer.SetNoteEvents (nullptr);

        EXPECT_TRUE (layer.GetSelection().empty());
        EXPECT_FALSE (undoManager.canUndo());
        EXPECT_DOUBLE_EQ (layer.m_snapTolerance, 0.25 * models.song.GetSnappingDivisionLength (10.0, snapSixteenth));
        // The point lies where the removed hit was: x 80 is its start at 1.0 s, and y 380 is in
        // the kick lane.
        EXPECT_EQ (layer.hitDetectPoint ({ 80.0f, 380.0f }), nullptr);
    }
} // namespace
} // namespace lyrax::test
