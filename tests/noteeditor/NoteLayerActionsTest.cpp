// The undoable note actions: what undo and redo do to the list and the selection, the
// drum hit that keeps its length, the added note's amplitude, the sizes, and two editor
// windows (two undo managers) on one note list.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "noteeditor/NoteLayerActions.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    // Drives the undoable note actions against a real editor and checks the shared note list, the
    // selection and the undo manager afterwards. A test loads notes through edit(), which returns
    // the layer under test, and then performs actions directly or through the layer's own methods.
    // Steps are taken back and repeated with PerformUndoRedo, where true undoes and false redoes.
    // Results are compared as "start/note" strings, so a wrong order fails as well as a missing
    // note. The later tests put a second editor with its own undo manager on the same list, so one
    // window's history meets changes made by the other.
    class NoteLayerActionsTest : public NoteEditorFixture
    {
    protected:
        // Stores under the same "drums" and "c" keys whatever the drums flag says; the flag only
        // affects the note results. The layer is looked up after EditTrack, and the result is
        // dereferenced without a check.
        NoteLayer& edit (const std::vector<FixtureNote>& notes, bool drums)
        {
            store ("drums", "c", makeNoteResults (notes, drums));
            editor->EditTrack ("drums");
            return *noteLayer ("drums|c");
        }

        static NoteEvent* find (NoteLayer& layer, float start, int note)
        {
            // Compares the start time exactly, so callers must pass the same float literal the
            // note was made with. The pointer returned belongs to the list and is null when
            // nothing matches.
            for (auto& e : layer.GetNoteEvents()->events)
                if (e->startSecs == start && e->note == note)
                    return e.get();
            return nullptr;
        }

        /** "start/note" of every note of the list, in its order. */
        static std::vector<std::string> describeList (const NoteLayer& layer)
        {
            std::vector<std::string> out;
            // Times are rounded to two decimals, so a note at 1.0 s with pitch 60 reads "1.00/60",
            // and notes less than 0.01 s apart can read the same.
            for (auto& e : layer.GetNoteEvents()->events)
                out.push_back (juce::String (e->startSecs, 2).toStdString() + "/" + std::to_string (e->note));
            return out;
        }

        static std::vector<std::string> describeSelection (const NoteLayer& layer)
        {
            std::vector<std::string> out;
            // Follows the raw pointers held by the selection, so it may only be called while each
            // selected note still exists.
            for (auto* e : layer.GetSelection().get())
                out.push_back (juce::String (e->startSecs, 2).toStdString() + "/" + std::to_string (e->note));
            return out;
        }

        static bool selectionIsSorted (const NoteLayer& layer)
        {
            const auto& s = layer.GetSelection().get();
            // Uses the selection's own comparator, so this tests the order the selection itself
            // relies on. An empty selection passes too, which is why callers also check its size
            // or content.
            return std::is_sorted (s.begin(), s.end(), NoteLayer::Selection::_compareSortedVals);
        }

        static NoteEvent copyOf (float start, float end, int note, float velocity = 0.5f)
        {
            NoteEvent e;
            e.startSecs = start;
            e.endSecs = end;
            e.note = note;
            e.velocity = velocity;
            return e;
        }
    };

    using Lines = std::vector<std::string>;

    TEST_F (NoteLayerActionsTest, TheSizesCountTowardsTheUndoManagersLimits)
    {
        auto& layer = edit ({ { 1.0f, 1.5f, 60 }, { 2.0f, 2.5f, 62 } }, false);
        auto list = layer.GetNoteEvents();
        auto* note = list->events[0].get();

        struct Case
        {
            const char* action;
            std::unique_ptr<juce::UndoableAction> made;
            int units;
        };
        // The actions are only built and measured, not performed, so the list stays as loaded. The
        // bulk move is the one whose expected size is written per note: three states give 56 + 3 *
        // 24 = 128 units.
        Case cases[] = {
            { "velocity", std::make_unique<NoteLayer::ChangeNoteEventParam> (list, note, 1, 0.2f), 60 },
            { "move", std::make_unique<NoteLayer::MoveNoteEventAction> (layer, list, note, 1.0f, 1.2f, 61), 76 },
            { "bulk move of 3",
              std::make_unique<NoteLayer::MoveNoteEventsAction> (
                  layer, list,
                  std::vector<NoteLayer::MoveNoteEventsAction::State> { { note, 1, 2, 60 }, { note, 1, 2, 60 }, { note, 1, 2, 60 } }),
              56 + 3 * 24 },
            { "add", std::make_unique<NoteLayer::AddNoteEventAction> (layer, list, *note), 68 },
            { "remove", std::make_unique<NoteLayer::RemoveNoteEventAction> (layer, list, note, 0, false), 68 },
        };
        for (auto& c : cases)
            EXPECT_EQ (c.made->getSizeInUnits(), c.units) << c.action;
    }

    TEST_F (NoteLayerActionsTest, AnAddedNoteLeavesAndRejoinsTheSelectionOnlyThroughUndoAndRedo)
    {
        auto& layer = edit ({ { 1.0f, 1.5f, 60 } }, false);
        auto added = copyOf (3.0f, 3.5f, 64);
        // A value other than 1 shows that inserting sets the amplitude itself: 0.3 goes in and 1.0
        // is expected in the list, also after a redo.
        added.amplitude = 0.3f;

        undoManager.beginNewTransaction();
        const auto index = layer.insertNoteEventUndoable (added);
        // The note at 3.0 s sorts behind the one at 1.0 s, hence index 1.
        ASSERT_EQ (index, 1);
        auto* note = layer.GetNoteEvents()->events[1].get();
        EXPECT_EQ (note->amplitude, 1.0f);
        EXPECT_TRUE (layer.GetSelection().empty()); // the first perform leaves the selection to its maker
        layer.AddToSelection (note, true);

        editor->PerformUndoRedo (true);
        EXPECT_EQ (describeList (layer), (Lines { "1.00/60" }));
        EXPECT_TRUE (layer.GetSelection().empty());

        editor->PerformUndoRedo (false);
        EXPECT_EQ (describeList (layer), (Lines { "1.00/60", "3.00/64" }));
        EXPECT_EQ (describeSelection (layer), (Lines { "3.00/64" }));
        // Read from the list again rather than through the earlier pointer, so the check does not
        // depend on redo bringing back the same object.
        EXPECT_EQ (layer.GetNoteEvents()->events[1]->amplitude, 1.0f);

        // An undo that does not come through the editor or the layer leaves the selection
        // alone; the note that went is dropped from it before anyone follows it.
        undoManager.undo();
        // Only the size is read here; describeSelection would follow the pointer to a note that
        // has left the list.
        EXPECT_EQ (layer.GetSelection().size(), 1u);
        layer.dropVanishedNotes();
        EXPECT_TRUE (layer.GetSelection().empty());
    }

    TEST_F (NoteLayerActionsTest, UndoingADeletionRestoresTheNoteAndItsSelection)
    {
        auto& layer = edit ({ { 1.0f, 1.5f, 60 }, { 2.0f, 2.5f, 62 }, { 3.0f, 3.5f, 64 } }, false);
        layer.AddToSelection (find (layer, 1.0f, 60), true);
        // With true as the second argument the first note stays selected, so both are deleted
        // below.
        layer.AddToSelection (find (layer, 3.0f, 64), true);

        // Everything performed until the next beginNewTransaction is one step, so a single undo
        // must bring both notes back.
        undoManager.beginNewTransaction();
        layer.deleteSelectionUndoable();
        EXPECT_EQ (describeList (layer), (Lines { "2.00/62" }));
        EXPECT_TRUE (layer.GetSelection().empty());
        EXPECT_EQ (undoManager.getUndoDescription(), "Delete Notes");

        editor->PerformUndoRedo (true);
        EXPECT_EQ (describeList (layer), (Lines { "1.00/60", "2.00/62", "3.00/64" }));
        EXPECT_EQ (describeSelection (layer), (Lines { "1.00/60", "3.00/64" }));

        editor->PerformUndoRedo (false);
        EXPECT_EQ (describeList (layer), (Lines { "2.00/62" }));
        EXPECT_TRUE (layer.GetSelection().empty());
    }

    TEST_F (NoteLayerActionsTest, MovesKeepTheSelectionSortedThroughUndoAndRedo)
    {
        // One note moved past two others, as single actions and as one bulk action.
        for (const auto bulk : { false, true })
        {
            SCOPED_TRACE (bulk ? "bulk" : "single");
            // Loaded afresh in each pass, because the first pass ends with the note moved to 4.0
            // s. The layer and note pointers are fetched again for the same reason.
            auto& layer = edit ({ { 1.0f, 1.5f, 60 }, { 2.0f, 2.5f, 62 }, { 3.0f, 3.5f, 64 } }, false);
            layer.selectAll();
            auto list = layer.GetNoteEvents();
            auto* first = find (layer, 1.0f, 60);

            undoManager.beginNewTransaction();
            if (bulk)
            {
                // The maker leaves the old values in the note and sorts the list.
                undoManager.perform (new NoteLayer::MoveNoteEventsAction (
                    layer, list, { { first, 4.0f, 4.5f, 65 }, { find (layer, 2.0f, 62), 2.0f, 2.5f, 61 } }));
            }
            else
            {
                undoManager.perform (new NoteLayer::MoveNoteEventAction (layer, list, first, 4.0f, 4.5f, 65));
            }
            // The move edits the note in place, leaving it first in the selection although it now
            // starts last, at 4.0 s. Undo and redo below get no such call and must restore the
            // order themselves.
            layer.m_selection.Resort(); // as a gesture does after recording
            editor->PerformUndoRedo (true);
            EXPECT_EQ (describeList (layer).front(), "1.00/60");
            EXPECT_TRUE (selectionIsSorted (layer));

            editor->PerformUndoRedo (false);
            EXPECT_EQ (describeList (layer).back(), "4.00/65");
            EXPECT_EQ (describeSelection (layer).back(), "4.00/65");
            EXPECT_TRUE (selectionIsSorted (layer));
            EXPECT_EQ (layer.GetSelection().size(), 3u);
        }
    }

    TEST_F (NoteLayerActionsTest, ADrumHitKeepsItsLengthWhateverEndTheMoveAsksFor)
    {
        auto& layer = edit ({ { 1.0f, 1.01f, 36 } }, true);
        auto* hit = find (layer, 1.0f, 36);

        undoManager.beginNewTransaction();
        // Asks for an end of 5.0 s, but the hit is 0.01 s long, so it should end near 2.01 s.
        undoManager.perform (new NoteLayer::MoveNoteEventAction (layer, layer.GetNoteEvents(), hit, 2.0f, 5.0f, 38));
        EXPECT_FLOAT_EQ (hit->startSecs, 2.0f);
        // A tolerance is needed because subtracting two floats near 2 does not give exactly 0.01.
        EXPECT_NEAR (hit->endSecs - hit->startSecs, 0.01f, 1.0e-5f);
        EXPECT_EQ (hit->note, 38);

        editor->PerformUndoRedo (true);
        EXPECT_FLOAT_EQ (hit->startSecs, 1.0f);
        EXPECT_FLOAT_EQ (hit->endSecs, 1.01f);
        EXPECT_EQ (hit->note, 36);
    }

    TEST_F (NoteLayerActionsTest, AddingANoteNamesTheStepSelectsTheNoteAndMarksTheTrack)
    {
        auto& layer = edit ({}, false);
        // The middle of the row of note 72; 80 pixels a second.
        const auto y = editor->unitToY ((108 - 72) * NoteEditor::pitchRowUnits + 4.5);
        undoManager.beginNewTransaction();
        layer.InsertNoteAtTime ({ 160.0f, y }, false);
        ASSERT_EQ (layer.GetNoteEvents()->size(), 1u);
        const auto& note = *layer.GetNoteEvents()->events[0];
        EXPECT_EQ (note.note, 72);
        EXPECT_NEAR (note.startSecs, 2.0f, 1.0e-4f);
        EXPECT_FLOAT_EQ (note.velocity, 0.75f);
        EXPECT_FLOAT_EQ (note.amplitude, 1.0f);
        EXPECT_EQ (layer.m_clickedNote, layer.GetNoteEvents()->events[0].get());
        EXPECT_EQ (layer.GetSelection().size(), 1u);
        EXPECT_EQ (undoManager.getUndoDescription(), "Add Note");
        EXPECT_TRUE (pitchModel.GetNotesEdited (0)); // the first edit marks the track

        editor->PerformUndoRedo (true);
        // The edited mark belongs to the same undo step as the note, so undoing the step clears
        // both.
        EXPECT_FALSE (pitchModel.GetNotesEdited (0));
        EXPECT_TRUE (layer.GetNoteEvents()->empty());
    }

    TEST_F (NoteLayerActionsTest, ChangesWithinOneMillisecondMoveTheListsStamp)
    {
        auto& layer = edit ({ { 1.0f, 1.5f, 60 } }, false);
        auto list = layer.GetNoteEvents();
        std::vector<uint32_t> stamps;
        // Inserts run far faster than the clock ticks, so a stamp copied straight from a
        // millisecond clock would repeat.
        for (int i = 0; i < 50; ++i)
        {
            list->Insert (std::make_unique<NoteEvent> (copyOf (2.0f + 0.1f * static_cast<float> (i), 2.05f, 60)));
            stamps.push_back (list->lastChangeMs.load());
        }
        for (size_t i = 1; i < stamps.size(); ++i)
            EXPECT_GT (static_cast<int32_t> (stamps[i] - stamps[i - 1]), 0) << i;
    }

    //==============================================================================
    // Two editor windows on one document: two undo managers, one note list.

    class TwoEditorsTest : public NoteLayerActionsTest
    {
    protected:
        void SetUp() override
        {
            store ("drums", "c", makeNoteResults ({ { 1.0f, 1.5f, 60 }, { 2.0f, 2.5f, 62 }, { 3.0f, 3.5f, 64 } }, false));
            editor->EditTrack ("drums");
            // Shares the models with the first editor but gets its own undo manager, so each
            // window can only undo its own steps.
            second = std::make_unique<NoteEditor> (models.playHead, pitchModel, models.viewModel, models.song, *settings,
                                                   commandManager, secondUndo, keyboardState, true);
            second->setBounds (0, 0, width, height);
            second->EditTrack ("drums");
            a = noteLayer ("drums|c");
            b = dynamic_cast<NoteLayer*> (second->findLayer ("drums|c:midi").get());
            ASSERT_NE (b, nullptr);
            // The tests below depend on both layers holding the very same list object, not equal
            // copies. A failed assertion here keeps the test body from running.
            ASSERT_EQ (a->GetNoteEvents(), b->GetNoteEvents());
        }

        void TearDown() override
        {
            // Destroys the second editor while the models and the undo manager it was built with
            // still exist.
            second.reset();
        }

        juce::UndoManager secondUndo;
        std::unique_ptr<NoteEditor> second;
        NoteLayer* a = nullptr;
        NoteLayer* b = nullptr;
    };

    TEST_F (TwoEditorsTest, ARedoneDeletionRemovesItsOwnNoteAfterTheListChangedElsewhere)
    {
        b->AddToSelection (find (*b, 2.0f, 62), true);
        secondUndo.beginNewTransaction();
        b->deleteSelectionUndoable();
        // Puts the note back at index 1 and leaves the deletion ready to be redone.
        second->PerformUndoRedo (true);

        // The other window adds two notes in front: the deleted note's index moved.
        undoManager.beginNewTransaction();
        a->insertNoteEventUndoable (copyOf (0.2f, 0.3f, 50));
        a->insertNoteEventUndoable (copyOf (0.4f, 0.5f, 51));

        // The note at 2.0 s now sits at index 3. A redo that trusted the old index 1 would remove
        // "0.40/51" instead.
        second->PerformUndoRedo (false);
        EXPECT_EQ (describeList (*a), (Lines { "0.20/50", "0.40/51", "1.00/60", "3.00/64" }));
    }

    TEST_F (TwoEditorsTest, ActionsSkipNotesRemovedElsewhereEvenOnceTheyAreDestroyed)
    {
        auto* middle = find (*a, 2.0f, 62);
        auto* last = find (*a, 3.0f, 64);

        // This window moves one note and changes the velocity of another.
        undoManager.beginNewTransaction();
        undoManager.perform (new NoteLayer::MoveNoteEventAction (*a, a->GetNoteEvents(), middle, 2.2f, 2.7f, 63));
        last->velocity = 0.9f; // the maker writes the old value back and stores the new one
        undoManager.perform (new NoteLayer::ChangeNoteEventParam (a->GetNoteEvents(), last, 1, 0.1f));
        ASSERT_FLOAT_EQ (last->velocity, 0.1f);
        a->selectAll();

        // The other window deletes both, and its history goes (the notes are destroyed).
        b->selectAll();
        secondUndo.beginNewTransaction();
        b->deleteSelectionUndoable();
        // From here on the pointers middle and last dangle, and so do those in the first window's
        // selection; the test does not follow them again.
        secondUndo.clearUndoHistory();
        EXPECT_TRUE (a->GetNoteEvents()->empty());

        // Undo and redo here find nothing to act on and change nothing.
        editor->PerformUndoRedo (true);
        editor->PerformUndoRedo (false);
        editor->PerformUndoRedo (true);
        EXPECT_TRUE (a->GetNoteEvents()->empty());

        // The selection lost the vanished notes before anything painted them.
        a->dropVanishedNotes();
        EXPECT_TRUE (a->GetSelection().empty());
    }

    TEST_F (TwoEditorsTest, ADeletionElsewhereLeavesTheSelectionWhenTheEditorPaints)
    {
        a->selectAll();
        b->AddToSelection (find (*b, 1.0f, 60), true);
        secondUndo.beginNewTransaction();
        b->deleteSelectionUndoable();

        paintEditor();
        // Deleting through the second layer does not touch the first layer's selection, which
        // keeps the vanished note until the paint drops it. Describing the selection before
        // painting would follow that pointer.
        EXPECT_EQ (describeSelection (*a), (Lines { "2.00/62", "3.00/64" }));
    }
} // namespace
} // namespace lyrax::test
