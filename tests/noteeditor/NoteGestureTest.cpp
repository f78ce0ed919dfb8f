// Editing notes with the mouse and keys through the window's peer: one table of gestures
// per layer kind and tool (the notes, the selection and the undo step they leave, and
// that undo and redo go back and forth between the two states), the large moves under
// the lock, and the gesture that outlives its list.

#include "tests/noteeditor/NoteGestureSupport.h"

#include "editor/EditorCommandIds.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"

namespace lyrax::test
{
namespace
{
    using namespace gestureKeys;

    /** A pointer position as a time (seconds) and a row (MIDI note), or off the rows. */
    struct At
    {
        double seconds;
        int note;
        float dx = 0.0f; ///< pixels added to the time's x
        float dy = 0.0f; ///< pixels added to the row's centre
    };

    struct GestureCase
    {
        const char* name;
        bool drums;                          ///< compact drum lanes, else pitched rows
        int tool;                            ///< 0 smart, 1 split, 2 delete
        std::vector<FixtureNote> notes;      ///< the clip
        std::vector<int> selected;           ///< indices (list order) selected before
        int mods;                            ///< keys held at the press
        At press;
        std::vector<At> drags;               ///< positions the mouse is dragged through
        std::optional<At> release;           ///< where it is released (the last drag or the press when empty)
        const char* notesAfter;              ///< the list afterwards, as describeNotes gives it
        const char* selectionAfter;          ///< the selection afterwards
        const char* undoName;                ///< the undo step's name; empty when none
        SnappingValue snapping = snapNone;
    };

    class NoteGestureXDisplay : public NoteGestureFixture
    {
    protected:
        using NoteGestureFixture::at;
        juce::Point<float> at (const At& a) const { return at (a.seconds, a.note, a.dx, a.dy); }
    };

    TEST_F (NoteGestureXDisplay, GesturesLeaveTheirNotesSelectionAndOneUndoStep)
    {
        // Pitched rows are 18 px high here (22 rows visible), drum lanes 44.4 px; 80 px a
        // second. The song's grid division is a quarter of a second whatever the snapping.
        const std::vector<FixtureNote> three { { 1.0f, 2.0f, 60 }, { 3.0f, 4.0f, 62 }, { 5.0f, 6.0f, 64 } };
        const std::vector<FixtureNote> kit { { 1.0f, 1.05f, 36 }, { 2.0f, 2.05f, 38 }, { 3.0f, 3.05f, 49 } };
        const GestureCase cases[] = {
            { "click on a selected note among several selects only it", false, 0, three, { 0, 1, 2 }, left,
              { 3.5, 62 }, {}, {}, "1-2/60 3-4/62 5-6/64", "3/62", "" },
            { "shift-click on a selected note deselects it", false, 0, three, { 0, 1 }, left | shift, { 3.5, 62 }, {},
              {}, "1-2/60 3-4/62 5-6/64", "1/60", "" },
            { "a drag of 2 px is a click", false, 0, three, {}, left, { 3.5, 62 }, { { 3.5, 62, 2.0f } }, {},
              "1-2/60 3-4/62 5-6/64", "3/62", "" },
            { "a body drag moves time and pitch", false, 0, three, {}, left, { 3.5, 62 }, { { 4.0, 64 }, { 4.5, 65 } },
              {}, "1-2/60 4-5/65 5-6/64", "4/65", "Move Note" },
            { "a move of two notes names them", false, 0, three, { 0 }, left | shift, { 3.5, 62 },
              { { 3.75, 61 } }, {}, "1.25-2.25/59 3.25-4.25/61 5-6/64", "1.25/59 3.25/61", "Move Notes" },
            { "with Ctrl a move changes only the pitch", false, 0, three, {}, left | ctrl, { 3.5, 62 },
              { { 4.5, 63 } }, {}, "1-2/60 3-4/63 5-6/64", "3/63", "Move Note" },
            { "a move stops at the top row", false, 0, { { 1.0f, 2.0f, 106 }, { 3.0f, 4.0f, 100 } }, { 0 },
              left | shift, { 3.5, 100 }, { { 3.5, 104 } }, {}, "1-2/108 3-4/102", "1/108 3/102", "Move Notes" },
            { "off the rows the last valid shift holds", false, 0, three, {}, left, { 3.5, 62 },
              { { 3.5, 63 }, { 3.5, 63, 0.0f, -2000.0f } }, {}, "1-2/60 3-4/63 5-6/64", "3/63", "Move Note" },
            { "shortening from the start stops 0.05 s before the end", false, 0, three, {}, left, { 3.0, 62, 2.0f },
              { { 5.0, 62 } }, {}, "1-2/60 3.95-4/62 5-6/64", "3.95/62", "Adjust Note Start" },
            { "shortening from the end stops one grid division after the start", false, 0, three, {}, left,
              { 4.0, 62, -2.0f }, { { 2.0, 62 } }, {}, "1-2/60 3-3.25/62 5-6/64", "3/62", "Adjust Note End",
              snapSixteenth },
            { "with Shift the end stops 0.05 s after the start", false, 0, three, {}, left | shift, { 4.0, 62, -2.0f },
              { { 2.0, 62 } }, {}, "1-2/60 3-3.05/62 5-6/64", "3/62", "Adjust Note End", snapSixteenth },
            { "Alt-click adds a grid division at the snapped time", false, 0, three, {}, left | alt, { 2.53, 67 }, {},
              {}, "1-2/60 2.5-2.75/67 3-4/62 5-6/64", "2.5/67", "Add Note", snapSixteenth },
            { "dragging an added note lengthens it on the grid", false, 0, three, {}, left | alt, { 2.53, 67 },
              { { 2.9, 67 } }, {}, "1-2/60 2.5-2.875/67 3-4/62 5-6/64", "2.5/67", "Add Note", snapSixteenth },
            { "a band selects the notes it meets", false, 0, three, {}, left, { 1.5, 66 }, { { 3.2, 59 } }, {},
              "1-2/60 3-4/62 5-6/64", "1/60 3/62", "" },
            { "a band with Shift adds to the selection", false, 0, three, { 2 }, left | shift, { 1.5, 66 },
              { { 3.2, 59 } }, {}, "1-2/60 3-4/62 5-6/64", "1/60 3/62 5/64", "" },
            { "a drum hit moves to the lane above", true, 0, kit, {}, left, { 2.0, 38, 6.0f }, { { 2.5, 43, 6.0f } },
              {}, "1-1.05/36 2.5-2.55/43 3-3.05/49", "2.5/43", "Move Note" },
            { "kick and crash together cannot change lanes", true, 0, kit, { 0 }, left | shift, { 3.0, 49, 6.0f },
              { { 3.5, 46, 6.0f } }, {}, "1.5-1.55/36 2-2.05/38 3.5-3.55/49", "1.5/36 3.5/49", "Move Notes" },
            { "Alt-click on a drum lane adds a hit that can be dragged", true, 0, kit, {}, left | alt, { 4.0, 42 },
              { { 4.5, 46 } }, {}, "1-1.05/36 2-2.05/38 3-3.05/49 4.5-4.55/46", "4.5/46", "Add Note" },
            { "the delete tool deletes the clicked hit", true, 2, kit, {}, left, { 2.0, 38, 6.0f }, {}, {},
              "1-1.05/36 3-3.05/49", "", "Delete Note" },
            { "the delete tool on empty space does nothing", true, 2, kit, { 0 }, left, { 5.0, 38 }, {}, {},
              "1-1.05/36 2-2.05/38 3-3.05/49", "1/36", "" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            auto& layer = edit (c.notes, c.drums);
            models.song.SetSnapping (c.snapping, nullptr);
            layer.SetToolId (c.tool);
            select (layer, c.selected);
            const auto before = describeNotes (layer);

            PeerInput input (*editor);
            input.press (at (c.press), Mods (c.mods));
            for (const auto& d : c.drags)
                input.dragTo (at (d));
            input.release (at (c.release.value_or (c.drags.empty() ? c.press : c.drags.back())));

            EXPECT_EQ (describeNotes (layer), c.notesAfter);
            EXPECT_EQ (describeSelection (layer), c.selectionAfter);
            EXPECT_EQ (undoManager.getUndoDescription(), c.undoName);
            EXPECT_EQ (models.viewModel.userInteractionCount, 0);
            EXPECT_EQ (editor->getAuditionNote(), NoteEditor::noNote);

            if (juce::String (c.undoName).isNotEmpty())
            {
                editor->PerformUndoRedo (true);
                EXPECT_EQ (describeNotes (layer), before);
                editor->PerformUndoRedo (false);
                EXPECT_EQ (describeNotes (layer), c.notesAfter);
            }
            undoManager.clearUndoHistory();
        }
    }

    TEST_F (NoteGestureXDisplay, TheVelocityToolDragsVelocitiesAndTheSplitToolSplits)
    {
        const std::vector<FixtureNote> three { { 1.0f, 2.0f, 60 }, { 3.0f, 4.0f, 62 }, { 5.0f, 6.0f, 64 } };
        auto& layer = edit (three, false);
        const auto velocityOf = [&layer] (size_t index) { return layer.GetNoteEvents()->events[index]->velocity; };
        const auto run = [this] (juce::CommandID id) { return editor->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); };
        ASSERT_TRUE (run (EditorCommandIds::velocityTool));
        ASSERT_TRUE (editor->isVelocityToolMode());
        PeerInput input (*editor);

        // Up 36 px of the 180 that span the whole range: a fifth more, for both selected
        // notes (within the pixel the press position is rounded to).
        select (layer, { 0, 1 });
        input.press (at ({ 3.5, 62 }), Mods (left | shift));
        input.dragTo (at ({ 3.5, 62, 0.0f, -36.0f }));
        saveScreenshot (*editor, "velocity-drag");
        input.release (at ({ 3.5, 62, 0.0f, -36.0f }));
        constexpr auto onePixel = 1.0f / 180.0f;
        EXPECT_NEAR (velocityOf (0), 0.95f, onePixel);
        EXPECT_NEAR (velocityOf (1), 0.95f, onePixel);
        EXPECT_FLOAT_EQ (velocityOf (2), 0.75f);
        EXPECT_EQ (describeNotes (layer), describeNotes (three));
        EXPECT_EQ (undoManager.getUndoDescription(), "Adjust Note Volumes");
        editor->PerformUndoRedo (true);
        EXPECT_FLOAT_EQ (velocityOf (0), 0.75f);
        EXPECT_FLOAT_EQ (velocityOf (1), 0.75f);

        // With Ctrl the velocity tool moves instead, and only in pitch.
        select (layer, { 1 });
        input.press (at ({ 3.5, 62 }), Mods (left | ctrl));
        input.dragTo (at ({ 3.8, 63 }));
        input.release (at ({ 3.8, 63 }));
        EXPECT_EQ (describeNotes (layer), "1-2/60 3-4/63 5-6/64");
        EXPECT_FLOAT_EQ (velocityOf (1), 0.75f);
        EXPECT_EQ (undoManager.getUndoDescription(), "Move Note");
        editor->PerformUndoRedo (true);

        // The smart tool ends the velocity mode; the split tool splits the pressed note of
        // a pitched layer in one step.
        ASSERT_TRUE (run (EditorCommandIds::smartTool));
        ASSERT_FALSE (editor->isVelocityToolMode());
        ASSERT_TRUE (run (EditorCommandIds::splitTool));
        input.click (at ({ 3.5, 62 }), Mods (left));
        EXPECT_EQ (layer.GetNoteEvents()->size(), 4u);
        EXPECT_EQ (undoManager.getUndoDescription(), "Split Note");
        editor->PerformUndoRedo (true);
        EXPECT_EQ (describeNotes (layer), describeNotes (three));
    }

    TEST_F (NoteGestureXDisplay, AVelocityDragOnAHitShowsItsVelocityBesideIt)
    {
        auto& layer = edit ({ { 1.0f, 1.05f, 36 }, { 2.0f, 2.05f, 38 } }, true);
        ASSERT_TRUE (editor->perform (juce::ApplicationCommandTarget::InvocationInfo (EditorCommandIds::velocityTool)));
        PeerInput input (*editor);

        // White text right of the kick's marker, where nothing else is drawn.
        const auto hit = at (1.0, 36, 2.0f);
        const auto whitePixelsBesideTheHit = [this, hit]
        {
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            auto count = 0;
            for (auto x = juce::roundToInt (hit.x) + 16; x < juce::roundToInt (hit.x) + 60; ++x)
                for (auto y = juce::roundToInt (hit.y) - 10; y < juce::roundToInt (hit.y) + 10; ++y)
                    if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200)
                        ++count;
            return count;
        };

        EXPECT_EQ (whitePixelsBesideTheHit(), 0);
        input.press (hit, Mods (left));
        input.dragTo (hit.translated (0.0f, -40.0f));
        EXPECT_GT (whitePixelsBesideTheHit(), 5);
        saveScreenshot (*editor, "velocity-label");
        input.release (hit.translated (0.0f, -40.0f));
        EXPECT_EQ (whitePixelsBesideTheHit(), 0);
        EXPECT_GT (layer.GetNoteEvents()->events[0]->velocity, 0.75f);
        EXPECT_EQ (undoManager.getUndoDescription(), "Adjust Note Volume");
    }

    TEST_F (NoteGestureXDisplay, ThirtyOneAndFortyNotesMoveAlikeAndUndoInOneStep)
    {
        for (const auto count : { 31, 40 })
        {
            SCOPED_TRACE (count);
            std::vector<FixtureNote> notes;
            for (int i = 0; i < count; ++i)
                notes.push_back ({ 0.1f + 0.2f * static_cast<float> (i), 0.2f + 0.2f * static_cast<float> (i), 60 + i % 5 });
            auto& layer = edit (notes, false);
            models.song.SetSnapping (snapNone, nullptr);
            std::vector<int> all (static_cast<size_t> (count));
            std::iota (all.begin(), all.end(), 0);
            select (layer, all);
            const auto before = describeNotes (layer);

            PeerInput input (*editor);
            input.press (at ({ 0.15, 60 }), Mods (left));
            input.dragTo (at ({ 0.4, 61 }));
            input.dragTo (at ({ 0.65, 62 }));
            input.release (at ({ 0.65, 62 }));

            // Every note half a second later and two rows up, in one undo step.
            std::vector<FixtureNote> moved;
            for (const auto& n : notes)
                moved.push_back ({ n.start + 0.5f, n.end + 0.5f, n.note + 2 });
            EXPECT_EQ (describeNotes (layer), describeNotes (moved));
            EXPECT_EQ (undoManager.getUndoDescription(), "Move Notes");
            EXPECT_EQ (layer.GetSelection().size(), static_cast<size_t> (count));

            editor->PerformUndoRedo (true);
            EXPECT_EQ (describeNotes (layer), before);
            EXPECT_FALSE (undoManager.canUndo());
            undoManager.clearUndoHistory();
        }
    }

    TEST_F (NoteGestureXDisplay, InputInAnyOrderLeavesNoGestureBehind)
    {
        const std::vector<FixtureNote> three { { 1.0f, 2.0f, 60 }, { 3.0f, 4.0f, 62 }, { 5.0f, 6.0f, 64 } };
        auto& layer = edit (three, false);
        const auto before = describeNotes (layer);
        PeerInput input (*editor);
        ASSERT_TRUE (PeerInput::giveKeyboardFocus (*editor));

        // Escape mid-drag puts the notes back; the next movement applies the drag again,
        // and the release records it.
        input.press (at ({ 3.5, 62 }), Mods (left));
        input.dragTo (at ({ 4.5, 63 }));
        input.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // used by nobody while the drag runs
        EXPECT_EQ (describeNotes (layer), before);
        input.dragTo (at ({ 4.0, 63 }));
        input.release (at ({ 4.0, 63 }));
        EXPECT_EQ (describeNotes (layer), "1-2/60 3.5-4.5/63 5-6/64");
        EXPECT_EQ (undoManager.getUndoDescription(), "Move Note");
        editor->PerformUndoRedo (true);

        // Keys other than Escape do nothing while a drag runs; a wheel turn mid-drag
        // scrolls and the drag goes on.
        input.press (at ({ 3.5, 62 }), Mods (left));
        input.dragTo (at ({ 4.0, 62 }));
        EXPECT_FALSE (input.pressKey (juce::KeyPress (juce::KeyPress::deleteKey)));
        EXPECT_EQ (layer.GetNoteEvents()->size(), 3u);
        input.release (at ({ 4.0, 62 }));
        EXPECT_EQ (describeNotes (layer), "1-2/60 3.5-4.5/62 5-6/64");
        editor->PerformUndoRedo (true);
        EXPECT_EQ (describeNotes (layer), before);

        // An undo mid-drag (a key of the host's menu) first puts the dragged note back,
        // then undoes the last step; the drag goes no further.
        input.press (at ({ 1.5, 60 }), Mods (left));
        input.dragTo (at ({ 2.5, 60 }));
        EXPECT_EQ (describeNotes (layer), "2-3/60 3-4/62 5-6/64");
        editor->PerformUndoRedo (false); // redo the move of 3.5 .. 4.5
        EXPECT_EQ (describeNotes (layer), "1-2/60 3.5-4.5/62 5-6/64");
        editor->PerformUndoRedo (true);
        EXPECT_EQ (describeNotes (layer), before);
        input.dragTo (at ({ 3.0, 60 }));
        input.release (at ({ 3.0, 60 }));
        EXPECT_EQ (describeNotes (layer), before);
        EXPECT_EQ (undoManager.getRedoDescription(), "Move Note");

        // A release without its press and a drag without a press change nothing.
        editor->mouseUp (syntheticEvent (at ({ 3.5, 62 }), Mods (left)));
        editor->mouseDrag (syntheticEvent (at ({ 4.5, 64 }), Mods (left)));
        EXPECT_EQ (describeNotes (layer), before);
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);

        // An Alt press off the rows (only a synthetic event can be there) adds nothing.
        editor->mouseDown (syntheticEvent (at ({ 2.5, 67, 0.0f, -2000.0f }), Mods (left | alt)));
        editor->mouseUp (syntheticEvent (at ({ 2.5, 67, 0.0f, -2000.0f }), Mods (left | alt)));
        EXPECT_EQ (describeNotes (layer), before);
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);

        // Escape with nothing going on is not used; Ctrl+D and Delete delete the selection.
        EXPECT_FALSE (input.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
        select (layer, { 0 });
        EXPECT_TRUE (input.pressKey (juce::KeyPress ('d', Mods::ctrlModifier, 0)));
        EXPECT_EQ (describeNotes (layer), "3-4/62 5-6/64");
        EXPECT_EQ (undoManager.getUndoDescription(), "Delete Note");
        select (layer, { 0, 1 });
        EXPECT_TRUE (input.pressKey (juce::KeyPress (juce::KeyPress::backspaceKey)));
        EXPECT_EQ (describeNotes (layer), "");
        EXPECT_EQ (undoManager.getUndoDescription(), "Delete Notes");
    }

    TEST_F (NoteGestureXDisplay, CtrlShiftArrowsAddTheNeighboursOfTheSelection)
    {
        auto& layer = edit ({ { 1.0f, 1.05f, 36 }, { 2.0f, 2.05f, 37 }, { 3.0f, 3.05f, 38 }, { 4.0f, 4.05f, 42 } }, true);
        PeerInput input (*editor);
        ASSERT_TRUE (PeerInput::giveKeyboardFocus (*editor));
        select (layer, { 0 });
        const juce::KeyPress right (juce::KeyPress::rightKey, Mods::ctrlModifier | Mods::shiftModifier, 0);
        const juce::KeyPress leftKey (juce::KeyPress::leftKey, Mods::ctrlModifier | Mods::shiftModifier, 0);

        // Note 37 has no lane in the compact layout and is skipped.
        EXPECT_TRUE (input.pressKey (right));
        EXPECT_EQ (describeSelection (layer), "1/36 3/38");
        EXPECT_TRUE (input.pressKey (right));
        EXPECT_EQ (describeSelection (layer), "1/36 3/38 4/42");
        // Past the end the first visible note is taken (selected already).
        EXPECT_TRUE (input.pressKey (right));
        EXPECT_EQ (describeSelection (layer), "1/36 3/38 4/42");

        select (layer, { 2 });
        EXPECT_TRUE (input.pressKey (leftKey));
        EXPECT_EQ (describeSelection (layer), "1/36 3/38");
        EXPECT_TRUE (input.pressKey (leftKey)); // the first note: nothing before it
        EXPECT_EQ (describeSelection (layer), "1/36 3/38");

        layer.ClearSelection();
        EXPECT_TRUE (input.pressKey (right)); // used, also with nothing selected
        EXPECT_EQ (describeSelection (layer), "");
    }

    TEST_F (NoteGestureXDisplay, AClickOnEmptySpaceAsksTheHostForThePlayPositionSnappedUnlessShift)
    {
        edit ({ { 1.0f, 2.0f, 60 } }, false);
        models.song.SetSnapping (snapQuarter, nullptr); // half a second at 120 bpm
        models.takeRequests();
        PeerInput input (*editor);

        input.click (at ({ 3.3, 50 }), Mods (left));
        input.click (at ({ 3.3, 50 }), Mods (left | shift));
        models.setDisplayTime (3.5);
        input.click (at ({ 3.4, 50 }), Mods (left)); // snaps to where the play head is: no request

        const auto requests = models.takeRequests();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (requests[0], "position 3.5");
        EXPECT_EQ (juce::String (requests[1]).upToFirstOccurrenceOf (" ", false, false), "position");
        EXPECT_NEAR (juce::String (requests[1]).fromFirstOccurrenceOf (" ", false, false).getDoubleValue(), 3.3, 0.02);
    }

    TEST_F (NoteGestureXDisplay, AListReplacedOrChangedMidGestureEndsIt)
    {
        const std::vector<FixtureNote> three { { 1.0f, 2.0f, 60 }, { 3.0f, 4.0f, 62 }, { 5.0f, 6.0f, 64 } };
        auto& layer = edit (three, false);
        const auto oldList = layer.GetNoteEvents();
        PeerInput input (*editor);

        // New results arrive mid-drag: the old list gets its notes back, nothing is
        // recorded, and the release does nothing to the new list.
        input.press (at ({ 3.5, 62 }), Mods (left));
        input.dragTo (at ({ 4.5, 64 }));
        layer.SetNoteEvents (makeNoteResults ({ { 7.0f, 8.0f, 66 } }, false)->notes);
        EXPECT_EQ (describeNotes (three), describeNotes (*oldList));
        input.dragTo (at ({ 7.5, 66 }));
        input.release (at ({ 7.5, 66 }));
        EXPECT_EQ (describeNotes (layer), "7-8/66");
        EXPECT_FALSE (layer.isPressActive());
        EXPECT_FALSE (undoManager.canUndo());

        // Another window changes the list mid-drag: the gesture ends, the moved note goes
        // back, and no step is recorded.
        auto list = layer.GetNoteEvents();
        input.press (at ({ 7.5, 66 }), Mods (left));
        input.dragTo (at ({ 8.5, 67 }));
        auto extra = std::make_unique<NoteEvent>();
        extra->startSecs = 9.0f;
        extra->endSecs = 9.5f;
        extra->note = 60;
        list->Insert (std::move (extra));
        list->lastChangeMs += 1; // also when the change falls into the drag's millisecond
        input.dragTo (at ({ 8.0, 67 }));
        input.release (at ({ 8.0, 67 }));
        EXPECT_EQ (describeNotes (layer), "7-8/66 9-9.5/60");
        EXPECT_FALSE (undoManager.canUndo());

        // A track switch mid-drag: the layer goes, its notes go back first, and the
        // press's audition note and interaction end with it.
        input.press (at ({ 7.5, 66 }), Mods (left));
        input.dragTo (at ({ 8.5, 67 }));
        EXPECT_EQ (editor->getAuditionNote(), 67);
        EXPECT_EQ (models.viewModel.userInteractionCount, 1);
        editor->EditTrack ("");
        EXPECT_EQ (describeNotes (*list), "7-8/66 9-9.5/60");
        EXPECT_EQ (editor->getAuditionNote(), NoteEditor::noNote);
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);
        input.release (at ({ 8.5, 67 }));
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);
    }

    TEST_F (NoteGestureXDisplay, APressPicksTheEditingLayerOnlyAmongTheShownLayers)
    {
        // The editor was shown before it had layers: let its delayed rebuild pass, which
        // would show the hidden layer again.
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->isLayerRebuildTimerRunning(); }));
        editor->EditTrack ("");
        store ("drums", "a", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false, 5.0, 0.0));
        store ("drums", "b", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false, 5.0, 5.0));
        editor->EditTrack ("drums");
        auto* first = noteLayer ("drums|a");
        auto* second = noteLayer ("drums|b");
        ASSERT_TRUE (first != nullptr && second != nullptr);
        editor->setEditingLayer (editor->findLayer ("drums|a:midi"));
        editor->HideLayer ("drums|b:midi");
        PeerInput input (*editor);

        // Over the hidden clip the press leaves the editing layer as it was: nothing of
        // the hidden notes is selected or moved.
        input.press (at (6.5, 60), Mods (left));
        input.dragTo (at (7.5, 62));
        input.release (at (7.5, 62));
        EXPECT_EQ (editor->getEditingLayer(), first);
        EXPECT_EQ (describeNotes (*second), "1-2/60");
        EXPECT_EQ (describeSelection (*second), "");

        editor->ShowLayer ("drums|b:midi");
        input.click (at (6.5, 60), Mods (left));
        EXPECT_EQ (editor->getEditingLayer(), second);
        EXPECT_EQ (describeSelection (*second), "1/60");
    }

    TEST_F (NoteGestureXDisplay, AReleaseAfterTheEditorWasDisabledStillEndsThePress)
    {
        auto& layer = edit ({ { 1.0f, 2.0f, 60 }, { 3.0f, 4.0f, 62 } }, false);
        const auto before = describeNotes (layer);
        PeerInput input (*editor);
        input.press (at ({ 3.5, 62 }), Mods (left));
        input.dragTo (at ({ 4.5, 64 }));
        EXPECT_EQ (editor->getAuditionNote(), 64);
        editor->setEnabled (false);
        input.release (at ({ 4.5, 64 }));
        EXPECT_EQ (editor->getAuditionNote(), NoteEditor::noNote);
        EXPECT_FALSE (keyboardState.isNoteOnForChannels (0xffff, 64));
        EXPECT_EQ (models.viewModel.userInteractionCount, 0);
        EXPECT_EQ (describeNotes (layer), before);
        EXPECT_FALSE (layer.isPressActive());
        editor->setEnabled (true);
    }
} // namespace
} // namespace lyrax::test
