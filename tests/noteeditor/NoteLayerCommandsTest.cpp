// The note commands on the editing layer: which are enabled in which editing state, what
// each does to a small clip with the undo step it names (and undo restoring the clip,
// redo giving the result again), the clipboard, and seeded random sequences of commands
// and actions on 2,000 notes with the list's invariants after every step.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "editor/EditorCommandIds.h"
#include "noteeditor/NoteLayerActions.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace lyrax::test
{
namespace
{
    namespace Cmd = EditorCommandIds;
    namespace Std = juce::StandardApplicationCommandIDs;
    using Lines = std::vector<std::string>;

    /** Everything of a note that an edit may change, for comparing whole clips. */
    struct NoteValues
    {
        // Values are copied, not pointed to, so a snapshot still holds after a command has deleted
        // the notes it was taken from or changed them in place.
        float start, end;
        int note;
        float velocity, amplitude;
        int32_t startFrame, endFrame;
        std::vector<int8_t> pitchOffsets;

        // The floats are compared exactly: undo has to put back the stored values themselves, and
        // a result that is off by a rounding error counts as different.
        bool operator== (const NoteValues& o) const
        {
            return start == o.start && end == o.end && note == o.note && velocity == o.velocity
                   && amplitude == o.amplitude && startFrame == o.startFrame && endFrame == o.endFrame
                   && pitchOffsets == o.pitchOffsets;
        }
    };

    // The snapshot follows the list's order, so comparing two of them also catches a note that
    // came back in another place. A note that was recreated with equal values counts as the same
    // one.
    std::vector<NoteValues> valuesOf (const NoteEventList& list)
    {
        std::vector<NoteValues> out;
        for (const auto& e : list.events)
            out.push_back ({ e->startSecs, e->endSecs, e->note, e->velocity, e->amplitude, e->startFrame, e->endFrame,
                             e->pitchOffsets });
        return out;
    }

    // Times are rounded to three decimals, which hides small differences: 1.24995 prints as 1.250.
    // Where such a difference matters, the undo name and valuesOf have to show it.
    std::string describe (const NoteEvent& e)
    {
        return (juce::String (e.startSecs, 3) + "-" + juce::String (e.endSecs, 3) + "/" + juce::String (e.note))
            .toStdString();
    }

    // The lines keep the list's order, so expected lines are written by start time and not in the
    // order a case gives its notes.
    Lines describeList (const NoteLayer& layer)
    {
        Lines out;
        for (const auto& e : layer.GetNoteEvents()->events)
            out.push_back (describe (*e));
        return out;
    }

    Lines describeSelection (const NoteLayer& layer)
    {
        Lines out;
        for (const auto* e : layer.GetSelection().get())
            out.push_back (describe (*e));
        return out;
    }

    class NoteLayerCommandsTest : public NoteEditorFixture
    {
    public:
        NoteLayerCommandsTest()
        {
            models.song.SetSnapping (snapSixteenth, nullptr); // a grid of 0.125 s; divisions of 0.25 s
            // JUCE's undo manager drops its oldest transactions once its limits are passed. The
            // random test undoes all the way to the first clip, so no step may be lost, however
            // many notes the actions hold.
            undoManager.setMaxNumberOfStoredUnits (std::numeric_limits<int>::max(), 100000);
        }

        /** A new track holding one clip with the notes, made the edited track. */
        NoteLayer& editNew (const std::vector<FixtureNote>& notes, bool drums)
        {
            // The counter gives each call a track of its own, so the clip id "c" can be used again
            // without meeting the clip of an earlier case.
            const auto track = "t" + juce::String (++tracks);
            addTrack (track, false, false, true);
            store (track, "c", makeNoteResults (notes, drums));
            editor->EditTrack (track);
            auto* layer = noteLayer (track + "|c");
            // Commands are sent to the editor, which picks the layer. Unless that is the layer
            // returned here, a test would select notes in one clip and edit another.
            EXPECT_EQ (editor->getEditingLayer(), layer);
            return *layer;
        }

        // Leaves exactly the given notes selected. The indexes count in the list's order at the
        // time of the call, so they go stale when an edit adds, removes or reorders notes.
        void select (NoteLayer& layer, const std::vector<size_t>& indexes)
        {
            layer.ClearSelection();
            for (auto i : indexes)
                layer.AddToSelection (layer.GetNoteEvents()->events[i].get(), true);
        }

        // Calls perform directly, without the check for a disabled command that JUCE makes in
        // invoke. That lets the tests run a command in a state where the menu would refuse it,
        // such as join on drums, and see what it does then.
        bool run (juce::CommandID id)
        {
            return editor->perform (juce::ApplicationCommandTarget::InvocationInfo (id));
        }

        juce::ApplicationCommandInfo infoFor (juce::CommandID id)
        {
            juce::ApplicationCommandInfo info (id);
            editor->getCommandInfo (id, info);
            return info;
        }

        /** Where the press of a command that acts at the pointer was: the row of `note` at `time`. */
        juce::Point<float> pointAt (double time, int note)
        {
            // Rows count down from note 108 at the top, so note 60 lies 48 rows below it. The
            // added half row puts the point at the row's centre, clear of rounding at the row's
            // edges.
            return { editor->timeToX (time),
                     editor->unitToY ((108 - note) * NoteEditor::pitchRowUnits + NoteEditor::pitchRowUnits / 2) };
        }

        int tracks = 0;
    };

    TEST_F (NoteLayerCommandsTest, CommandsByEditingState)
    {
        // The states, in the order of the columns: no editing layer (a track analysed as
        // drums, so the compact lanes are offered); a pitched layer with
        // none, one and two notes selected, and with two while a drag has started; a drum
        // layer with two. '+' enabled, '-' disabled, ' ' not the note editor's.
        struct Row
        {
            juce::CommandID id;
            // One character per call of record(), so the text must have as many as there are
            // states, in the same order. "---+--" for join means that it needs two notes, a
            // pitched layer and no drag under way.
            const char* states;
        };
        // No command is run before the states are recorded, so nothing has been copied or edited;
        // paste, undo and redo are therefore expected disabled wherever the editor handles them.
        // Split wants exactly one note, while add needs no selection at all.
        const Row rows[] = {
            { Cmd::quantizeNotes, "--++--" },    { Cmd::quantizeStarts, "--++-+" }, { Cmd::quantizeDurations, "--++--" },
            { Cmd::joinNotes, "---+--" },        { Cmd::splitNote, "--+---" },      { Cmd::makeMonophonic, "--++--" },
            { Cmd::removeOverlap, "--++--" },    { Cmd::addNote, "-+++-+" },        { Cmd::legato, "--++--" },
            { Cmd::fixedLength, "--++--" },      { Cmd::chordifyNotes, "---+--" },  { Std::del, " -++++" },
            { Std::cut, " -++++" },              { Std::copy, " -++++" },           { Std::paste, " -----" },
            { Std::selectAll, " +++++" },        { Std::undo, " -----" },           { Std::redo, " -----" },
            { Cmd::velocityTool, "-+++++" },     { Cmd::smartTool, "-+++++" },      { Cmd::splitTool, "-+++++" },
            { Cmd::deleteTool, "-+++++" },       { Cmd::autoFitMidiNotes, "-+++++" }, { Cmd::compactDrums, "+----+" },
        };

        std::vector<std::string> seen (std::size (rows));
        // Appends the current state's character to every row. The calls below must stay in the
        // order of the columns, since nothing but their order ties a character to its state.
        const auto record = [&]
        {
            juce::Array<juce::CommandID> listed;
            editor->getAllCommands (listed);
            for (size_t r = 0; r < std::size (rows); ++r)
            {
                const auto id = rows[r].id;
                // The two ways of asking which commands the editor owns have to agree in every
                // state, also when the answer is no.
                EXPECT_EQ (editor->HandlesCommand (id), listed.contains (id));
                if (! editor->HandlesCommand (id))
                {
                    seen[r] += ' ';
                    continue;
                }
                const auto info = infoFor (id);
                seen[r] += (info.flags & juce::ApplicationCommandInfo::isDisabled) != 0 ? '-' : '+';
            }
        };

        addTrack ("empty", false, false, true);
        editor->EditTrack ("empty");
        record();

        auto& pitched = editNew ({ { 1.0f, 1.5f, 60 }, { 2.0f, 2.5f, 62 }, { 3.0f, 3.5f, 64 } }, false);
        record();
        select (pitched, { 0 });
        record();
        select (pitched, { 0, 1 });
        record();
        // The flag is set by hand in place of a real mouse drag. It is cleared again after
        // recording so that the layer is not left in the middle of a drag when the next track is
        // opened.
        pitched.m_dragStarted = true;
        record();
        pitched.m_dragStarted = false;

        auto& drums = editNew ({ { 1.0f, 1.01f, 36 }, { 2.0f, 2.01f, 38 } }, true);
        select (drums, { 0, 1 });
        record();

        // Compared only after all states are recorded, so a failure shows the command's whole row
        // and not just the first wrong state.
        for (size_t r = 0; r < std::size (rows); ++r)
            EXPECT_EQ (seen[r], rows[r].states) << "command 0x" << juce::String::toHexString (rows[r].id);

        // 0x1007 is never the note editor's.
        EXPECT_FALSE (editor->HandlesCommand (0x1007));
    }

    TEST_F (NoteLayerCommandsTest, NamesWithoutAndWithAnEditingLayerAndTheUndoName)
    {
        addTrack ("empty", false, false, true);
        editor->EditTrack ("empty");
        EXPECT_EQ (infoFor (Cmd::quantizeNotes).shortName, "Quantize Notes");
        EXPECT_EQ (infoFor (Cmd::quantizeNotes).defaultKeypresses[0],
                   juce::KeyPress ('q', juce::ModifierKeys::altModifier, 0));
        EXPECT_EQ (infoFor (Cmd::joinNotes).defaultKeypresses[0], juce::KeyPress ('j'));
        EXPECT_TRUE (run (Cmd::quantizeNotes)); // nothing to run it on: done
        // Undo is not among the editor's commands without an editing layer, as the first column of
        // the table above shows, yet performing it still reports success.
        EXPECT_TRUE (run (Std::undo));

        auto& layer = editNew ({ { 1.0f, 1.5f, 60 } }, false);
        EXPECT_EQ (infoFor (Cmd::quantizeNotes).shortName, "Quantize Starts & Durations");
        EXPECT_EQ (infoFor (Cmd::quantizeNotes).description,
                   "Quantize selected notes start and durations using the current quantization settings");
        EXPECT_EQ (infoFor (Cmd::quantizeNotes).defaultKeypresses.size(), 1);
        // The name is "Undo " followed by the description of the step. With no step the
        // description is empty and the trailing space remains.
        EXPECT_EQ (infoFor (Std::undo).shortName, "Undo ");
        EXPECT_EQ (infoFor (Std::undo).description, "Undo");
        EXPECT_EQ (infoFor (Std::del).defaultKeypresses[0], juce::KeyPress (juce::KeyPress::deleteKey));
        EXPECT_EQ (infoFor (Std::redo).defaultKeypresses[0],
                   juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));

        select (layer, { 0 });
        // Delete names its step by the number of notes, here one, and the undo command's name
        // takes that text over. After the undo the same text moves to the redo command.
        run (Std::del);
        EXPECT_EQ (infoFor (Std::undo).shortName, "Undo Delete Note");
        run (Std::undo);
        EXPECT_EQ (infoFor (Std::redo).shortName, "Redo Delete Note");
    }

    TEST_F (NoteLayerCommandsTest, EachCommandOnASmallClipUndoesAndRedoesExactly)
    {
        struct Case
        {
            const char* what;
            bool drums;
            std::vector<FixtureNote> notes;
            std::vector<size_t> selected;
            juce::CommandID id;
            // What perform returns, which is not whether the clip changed: a split too near the
            // end returns true and leaves no undo step, while quantizing durations on drums
            // returns false.
            bool result;
            // Given in list order. In the overlap case the note of row 64 stands between the two
            // of row 60, and only the first of row 60 is cut, from 2.0 to 1.5 where the second one
            // starts.
            Lines after;
            // Checked apart from the list because commands differ here: join and quantize keep
            // their results selected, a split leaves nothing selected, and an added note becomes
            // the selection.
            Lines selectionAfter;
            const char* undoName; // empty: no undo step
            // Runs after the selection is made and before the snapshot. The commands that act at
            // the pointer get their press position here; the other cases leave it out.
            std::function<void (NoteLayerCommandsTest&, NoteLayer&)> before = {};
        };

        // The time is captured by value because the returned function outlives this call. The row
        // is always that of note 60, which is why the case with a note on 61 misses it.
        const auto splitAt = [] (double time)
        {
            return [time] (NoteLayerCommandsTest& t, NoteLayer& layer) { layer.m_downPosition = t.pointAt (time, 60); };
        };

        // Numbers follow from the grid of 0.125 and the division of 0.25. The hit at 1.24 goes to
        // 1.25 and keeps its 0.01 length; an end at 1.04 goes to 1.0, and the zero length left
        // becomes 0.25. A press at 2.01 adds a note from 2.0 to 2.25. In the legato case the note
        // at 1.0 passes over the one at 1.02, only 20 ms later, and reaches 1.5, while the note at
        // 1.5 keeps its end of 1.6 although the next starts at 1.55: legato does not shorten it.
        const Case cases[] = {
            { "quantize durations on drums does nothing", true, { { 1.02f, 1.03f, 36 } }, { 0 }, Cmd::quantizeDurations,
              false, { "1.020-1.030/36" }, { "1.020-1.030/36" }, "" },
            { "quantize starts puts hits on the grid, keeping their length", true, { { 1.02f, 1.03f, 36 }, { 1.24f, 1.25f, 38 } },
              { 0, 1 }, Cmd::quantizeStarts, true, { "1.000-1.010/36", "1.250-1.260/38" },
              { "1.000-1.010/36", "1.250-1.260/38" }, "Quantize Notes" },
            { "a quantized duration of zero becomes one division", false, { { 1.0f, 1.04f, 60 } }, { 0 },
              Cmd::quantizeNotes, true, { "1.000-1.250/60" }, { "1.000-1.250/60" }, "Quantize Note" },
            { "join leaves one note per pitch", false,
              { { 1.0f, 1.2f, 60 }, { 1.5f, 1.7f, 60 }, { 2.0f, 2.1f, 60 }, { 1.1f, 1.3f, 62 }, { 1.4f, 2.5f, 62 } },
              { 0, 1, 2, 3, 4 }, Cmd::joinNotes, true, { "1.000-2.100/60", "1.100-2.500/62" },
              { "1.000-2.100/60", "1.100-2.500/62" }, "Join Notes" },
            { "split in the middle", false, { { 1.0f, 2.0f, 60 } }, { 0 }, Cmd::splitNote, true,
              { "1.000-1.500/60", "1.500-2.000/60" }, {}, "Split Note", splitAt (1.5) },
            { "split too near the end does nothing", false, { { 1.0f, 2.0f, 60 } }, { 0 }, Cmd::splitNote, true,
              { "1.000-2.000/60" }, { "1.000-2.000/60" }, "", splitAt (1.99) },
            { "split on another row does nothing", false, { { 1.0f, 2.0f, 61 } }, { 0 }, Cmd::splitNote, true,
              { "1.000-2.000/61" }, { "1.000-2.000/61" }, "", splitAt (1.5) },
            { "monophonic keeps the highest note of a chord", false,
              { { 1.0f, 2.0f, 60 }, { 1.0f, 2.0f, 64 }, { 1.0f, 2.0f, 67 } }, { 0, 1, 2 }, Cmd::makeMonophonic, true,
              { "1.000-2.000/67" }, { "1.000-2.000/67" }, "Remove Note Overlap (make monophonic)" },
            { "overlap goes on each row only", false, { { 1.0f, 2.0f, 60 }, { 1.5f, 2.5f, 60 }, { 1.2f, 1.8f, 64 } },
              { 0, 1, 2 }, Cmd::removeOverlap, true, { "1.000-1.500/60", "1.200-1.800/64", "1.500-2.500/60" },
              { "1.000-1.500/60", "1.200-1.800/64", "1.500-2.500/60" }, "Remove Note Overlap (per row)" },
            { "legato looks past notes starting within 30 ms", false,
              { { 1.0f, 1.1f, 60 }, { 1.02f, 1.05f, 64 }, { 1.5f, 1.6f, 62 }, { 1.55f, 1.9f, 65 } }, { 0, 1, 2, 3 },
              Cmd::legato, true, { "1.000-1.500/60", "1.020-1.500/64", "1.500-1.600/62", "1.550-1.900/65" },
              { "1.000-1.500/60", "1.020-1.500/64", "1.500-1.600/62", "1.550-1.900/65" }, "Legato Notes" },
            { "fixed length leaves a note that has it", false, { { 1.0f, 1.24995f, 60 } }, { 0 }, Cmd::fixedLength, true,
              { "1.000-1.250/60" }, { "1.000-1.250/60" }, "" },
            { "fixed length", false, { { 1.0f, 1.24995f, 60 }, { 2.0f, 2.5f, 62 } }, { 0, 1 }, Cmd::fixedLength, true,
              { "1.000-1.250/60", "2.000-2.250/62" }, { "1.000-1.250/60", "2.000-2.250/62" }, "Fixed Note Length" },
            { "chordify with nothing to change", false, { { 1.0f, 2.0f, 60 }, { 1.0f, 2.0f, 64 } }, { 0, 1 },
              Cmd::chordifyNotes, true, { "1.000-2.000/60", "1.000-2.000/64" }, { "1.000-2.000/60", "1.000-2.000/64" }, "" },
            { "chordify", false, { { 1.0f, 2.0f, 60 }, { 1.2f, 2.5f, 64 } }, { 0, 1 }, Cmd::chordifyNotes, true,
              { "1.000-2.500/60", "1.000-2.500/64" }, { "1.000-2.500/60", "1.000-2.500/64" }, "Chordify Notes" },
            { "delete two", false, { { 1.0f, 2.0f, 60 }, { 1.2f, 2.5f, 64 }, { 3.0f, 3.5f, 65 } }, { 0, 2 }, Std::del,
              true, { "1.200-2.500/64" }, {}, "Delete Notes" },
            { "cut one", false, { { 1.0f, 2.0f, 60 }, { 1.2f, 2.5f, 64 } }, { 1 }, Std::cut, true, { "1.000-2.000/60" },
              {}, "Delete Note" },
            { "drums refuse join", true, { { 1.0f, 1.01f, 36 }, { 1.0f, 1.01f, 36 } }, { 0, 1 }, Cmd::joinNotes, false,
              { "1.000-1.010/36", "1.000-1.010/36" }, { "1.000-1.010/36", "1.000-1.010/36" }, "" },
            { "add a note at the press", false, {}, {}, Cmd::addNote, true, { "2.000-2.250/60" }, { "2.000-2.250/60" },
              "Add Note", [] (NoteLayerCommandsTest& t, NoteLayer& layer) { layer.m_downPosition = t.pointAt (2.01, 60); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Opening the new clip also has to empty the undo history. The case before ends with
            // its step redone, and a case that expects no step would otherwise still find that
            // one.
            auto& layer = editNew (c.notes, c.drums);
            select (layer, c.selected);
            if (c.before)
                c.before (*this, layer);
            // Taken before the command runs, since the command edits the layer's notes and the
            // start values could not be read afterwards.
            const auto original = valuesOf (*layer.GetNoteEvents());

            EXPECT_EQ (run (c.id), c.result);
            EXPECT_EQ (describeList (layer), c.after);
            EXPECT_EQ (describeSelection (layer), c.selectionAfter);
            // A command that changes nothing must not leave an empty step behind, or the user's
            // next undo would appear to do nothing.
            EXPECT_EQ (undoManager.canUndo(), juce::String (c.undoName).isNotEmpty());
            EXPECT_EQ (undoManager.getUndoDescription(), c.undoName);
            const auto result = valuesOf (*layer.GetNoteEvents());

            // True undoes and false redoes. In a case without a step both calls find nothing to
            // do, so the clip has to equal both snapshots.
            editor->PerformUndoRedo (true);
            EXPECT_TRUE (valuesOf (*layer.GetNoteEvents()) == original);
            editor->PerformUndoRedo (false);
            EXPECT_TRUE (valuesOf (*layer.GetNoteEvents()) == result);
        }
    }

    TEST_F (NoteLayerCommandsTest, PasteStartsAtThePlayHeadAndEndsItsStep)
    {
        auto& layer = editNew ({ { 1.0f, 1.5f, 60 }, { 1.25f, 1.5f, 64 }, { 4.0f, 4.5f, 62 } }, false);

        // An empty clipboard: the selection goes, nothing is added.
        select (layer, { 2 });
        EXPECT_TRUE (run (Std::paste));
        EXPECT_TRUE (layer.GetSelection().empty());
        EXPECT_EQ (layer.GetNoteEvents()->size(), 3u);
        EXPECT_FALSE (undoManager.canUndo());

        // Once with one note and once with two, for the singular and the plural step names. The
        // undos at the end of each round bring back the three notes, so the indexes mean the same
        // notes again.
        for (const auto count : { 1, 2 })
        {
            select (layer, count == 1 ? std::vector<size_t> { 0 } : std::vector<size_t> { 0, 1 });
            EXPECT_TRUE (run (Std::copy));
            // The earliest copied note lands on the play head and the rest keep their distance
            // from it. With a head at 6.0 the shift is 5.0, so the note from 1.25 to 1.5 becomes
            // 6.25 to 6.5.
            models.setDisplayTime (6.0);
            EXPECT_TRUE (run (Std::paste));
            EXPECT_EQ (undoManager.getUndoDescription(), count == 1 ? "Paste Note" : "Paste Notes");
            EXPECT_EQ (describeSelection (layer),
                       (count == 1 ? Lines { "6.000-6.500/60" } : Lines { "6.000-6.500/60", "6.250-6.500/64" }));

            // The next edit is a step of its own.
            run (Std::del);
            EXPECT_EQ (undoManager.getUndoDescription(), count == 1 ? "Delete Note" : "Delete Notes");
            // Pasting leaves the new notes selected, so the delete took just those. Undoing it
            // must bring back the paste's name; had both shared one transaction, a single undo
            // would have removed the paste as well.
            run (Std::undo);
            EXPECT_EQ (undoManager.getUndoDescription(), count == 1 ? "Paste Note" : "Paste Notes");
            run (Std::undo);
            EXPECT_EQ (layer.GetNoteEvents()->size(), 3u);
        }
    }

    //==============================================================================
    /** Checks what every edit must leave behind; returns the first broken rule. */
    std::string brokenInvariant (const NoteLayer& layer)
    {
        // Looks only at the current state and changes nothing, so it can be called after any step.
        // An empty string means that every rule holds.
        const auto& list = *layer.GetNoteEvents();
        if (! std::is_sorted (list.events.begin(), list.events.end(), NoteEventList::_compareSorted))
            return "the list is out of order";
        // The second order is kept apart from the main one, so an edit that updates just one of
        // them shows here, by size or by order. Equal neighbours are allowed in both.
        if (list.endSorted.size() != list.events.size()
            || ! std::is_sorted (list.endSorted.begin(), list.endSorted.end(), NoteEventList::compareEndSort))
            return "the end order is stale";

        std::vector<const NoteEvent*> present;
        for (const auto& e : list.events)
        {
            if (e->note < 0 || e->note > 127)
                return "a note outside 0 .. 127";
            present.push_back (e.get());
        }
        // Both sets of pointers are sorted by address, which removes the difference in order and
        // leaves a plain comparison of which notes they hold. The search for selected notes
        // further down needs this order too.
        std::sort (present.begin(), present.end());
        auto ends = std::vector<const NoteEvent*> (list.endSorted.begin(), list.endSorted.end());
        std::sort (ends.begin(), ends.end());
        if (ends != present)
            return "the two orders hold different notes";

        const auto& selection = layer.GetSelection().get();
        if (! std::is_sorted (selection.begin(), selection.end(), NoteLayer::Selection::_compareSortedVals))
            return "the selection is out of order";
        // A copy sorted by address puts equal pointers side by side, where adjacent_find sees
        // them. The selection itself has to stay in its own order.
        auto selected = std::vector<const NoteEvent*> (selection.begin(), selection.end());
        std::sort (selected.begin(), selected.end());
        if (std::adjacent_find (selected.begin(), selected.end()) != selected.end())
            return "a note is selected twice";
        // Finds a pointer left in the selection after its note was removed from the list. The
        // lookup compares addresses and does not read the note.
        for (auto* note : selected)
            if (! std::binary_search (present.begin(), present.end(), note))
                return "a selected note is not in the list";
        return {};
    }

    TEST_F (NoteLayerCommandsTest, RandomEditsUndoBackToTheClipAndRedoToTheirEnd)
    {
        for (const auto seed : { 1u, 2u, 3u })
        {
            SCOPED_TRACE ("seed " + std::to_string (seed));
            // The engine gives the same numbers everywhere, but the standard leaves the
            // distributions to the library, so a seed repeats its sequence only with the same
            // standard library.
            std::mt19937 random (seed);
            const auto uniform = [&random] (double a, double b) { return std::uniform_real_distribution<double> (a, b) (random); };
            // Returns 0 to n - 1. With n at zero the subtraction would wrap around to a huge
            // bound, so callers must make sure there is something to pick from.
            const auto pick = [&random] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };

            // 2,000 notes over the ten seconds of the clip, on 24 rows, some overlapping.
            std::vector<FixtureNote> notes;
            for (int i = 0; i < 2000; ++i)
            {
                // Starts stay below 9.5 and lengths below 0.4, so each note ends before 9.9 and
                // inside the clip.
                const auto start = static_cast<float> (uniform (0.0, 9.5));
                notes.push_back ({ start, start + static_cast<float> (uniform (0.01, 0.4)), 48 + static_cast<int> (pick (24)),
                                   static_cast<float> (uniform (0.1, 1.0)) });
            }
            auto& layer = editNew (notes, false);
            // The actions below are given this list and the closing comparisons read it, so it is
            // kept for the whole sequence.
            auto list = layer.GetNoteEvents();
            const auto original = valuesOf (*list);

            const juce::CommandID commands[] = { Cmd::quantizeNotes, Cmd::quantizeStarts, Cmd::quantizeDurations,
                                                 Cmd::joinNotes,     Cmd::splitNote,      Cmd::makeMonophonic,
                                                 Cmd::removeOverlap, Cmd::addNote,        Cmd::legato,
                                                 Cmd::fixedLength,   Cmd::chordifyNotes,  Std::del,
                                                 Std::cut,           Std::copy,           Std::paste,
                                                 Std::selectAll,     Std::undo,           Std::redo };

            for (int step = 0; step < 150; ++step)
            {
                // A new selection now and then: a few notes, a span of them, or none.
                const auto choice = pick (10);
                if (choice < 3 && ! list->empty())
                {
                    // A choice of 0 takes one to three notes, 1 and 2 take up to sixty, cut off at
                    // the end of the list. In the other cases, apart from the clearing one, the
                    // selection left by the last step stays in use.
                    layer.ClearSelection();
                    const auto first = pick (list->size());
                    const auto count = choice == 0 ? 1 + pick (3) : 1 + pick (60);
                    for (size_t i = first; i < std::min (list->size(), first + count); ++i)
                        layer.AddToSelection (list->events[i].get(), true);
                }
                else if (choice == 3)
                {
                    layer.ClearSelection();
                }

                const auto kind = pick (6);
                if (kind == 0 && ! layer.GetSelection().empty())
                {
                    // A drag's record: the notes moved by one shift, recorded in bulk or one by one.
                    const auto dt = static_cast<float> (uniform (-0.3, 0.3));
                    const auto dp = static_cast<int> (pick (5)) - 2;
                    // Everything performed up to the next transaction becomes one undo step, so
                    // moving the notes one by one must undo like the bulk move does.
                    undoManager.beginNewTransaction ("Move Notes");
                    // All targets are worked out before the first action runs, so each is based on
                    // the position the note had before the move.
                    std::vector<NoteLayer::MoveNoteEventsAction::State> states;
                    // The start is held at zero while the length is kept: a note from 0.1 to 0.3
                    // shifted by -0.3 becomes 0.0 to 0.2.
                    for (auto* note : layer.GetSelection().get())
                        states.push_back ({ note, std::max (0.0f, note->startSecs + dt), std::max (0.0f, note->startSecs + dt) + note->getDurationSecs(),
                                            juce::jlimit (21, 108, note->note + dp) });
                    // From 32 notes up the bulk action is used; below that a coin toss decides, so
                    // small moves go through both ways of recording. The undo manager takes
                    // ownership of each action.
                    if (states.size() >= 32 || pick (2) == 0)
                        undoManager.perform (new NoteLayer::MoveNoteEventsAction (layer, list, states));
                    else
                        for (const auto& s : states)
                            undoManager.perform (new NoteLayer::MoveNoteEventAction (layer, list, s.note, s.start, s.end, s.noteNumber));
                    // The selection is ordered by values that the move has just changed, so it
                    // must be sorted again before the invariants are checked.
                    layer.m_selection.Resort();
                }
                else if (kind == 1 && ! layer.GetSelection().empty())
                {
                    undoManager.beginNewTransaction ("Adjust Note Volume");
                    for (auto* note : layer.GetSelection().get())
                        undoManager.perform (new NoteLayer::ChangeNoteEventParam (list, note, 1, static_cast<float> (uniform (0.0, 1.0))));
                }
                else
                {
                    // The press point and the play head are drawn for every command, though only
                    // some use them: add and split act at the press, paste at the play head.
                    layer.m_downPosition = pointAt (uniform (0.0, 10.0), 48 + static_cast<int> (pick (24)));
                    models.setDisplayTime (uniform (0.0, 9.0));
                    // The command may be disabled in the present state, for example a join with
                    // one note selected. It still has to leave the invariants whole.
                    run (commands[pick (std::size (commands))]);
                }

                const auto broken = brokenInvariant (layer);
                ASSERT_TRUE (broken.empty()) << broken << " after step " << step;
            }

            const auto end = valuesOf (*list);
            // Each step back is checked, not just the last, because a broken order halfway could
            // be repaired by a later undo and go unseen.
            while (undoManager.canUndo())
            {
                editor->PerformUndoRedo (true);
                ASSERT_TRUE (brokenInvariant (layer).empty());
            }
            EXPECT_TRUE (valuesOf (*list) == original);

            while (undoManager.canRedo())
            {
                editor->PerformUndoRedo (false);
                ASSERT_TRUE (brokenInvariant (layer).empty());
            }
            EXPECT_TRUE (valuesOf (*list) == end);
        }
    }
} // namespace
} // namespace lyrax::test
