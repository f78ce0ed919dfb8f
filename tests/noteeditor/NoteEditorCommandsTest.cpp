// The note editor's own commands: the tools, the velocity mode, the compact lanes, undo
// and redo with the layers' refresh, the edited-track mark, and the history that goes
// with the note layers it refers to.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "editor/EditorCommandIds.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    namespace Cmd = EditorCommandIds;
    namespace Std = juce::StandardApplicationCommandIDs;

    // Commands go straight to the editor's perform and getCommandInfo with no command manager
    // between them, so a disabled command is not filtered out beforehand: perform itself has to
    // refuse it.
    class NoteEditorCommandsTest : public NoteEditorFixture
    {
    protected:
        // The answer is perform's own: true when the command was carried out, false when the
        // editor declined it.
        bool run (juce::CommandID id) { return editor->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

        // Asks the editor anew at each call, so the flags show its state at that moment and must
        // be fetched again after a command.
        juce::ApplicationCommandInfo infoFor (juce::CommandID id)
        {
            juce::ApplicationCommandInfo info (id);
            editor->getCommandInfo (id, info);
            return info;
        }

        bool ticked (juce::CommandID id) { return (infoFor (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }

        /** Which of the four tools show ticked: velocity, smart, split, delete. */
        std::string tickedTools()
        {
            // One character for each tool in a fixed order, 'x' for ticked: "..x." means that the
            // split tool alone is ticked. Comparing the whole string also catches two tools ticked
            // at once.
            std::string out;
            for (auto id : { Cmd::velocityTool, Cmd::smartTool, Cmd::splitTool, Cmd::deleteTool })
                out += ticked (id) ? 'x' : '.';
            return out;
        }
    };

    TEST_F (NoteEditorCommandsTest, ToolsAndTheVelocityMode)
    {
        addTrack ("keys", false, false, true);
        store ("keys", "c", makeNoteResults ({ { 1.0f, 1.5f, 60 } }, false));
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        // The drum track is edited first, so the split tool is chosen while a layer that cannot
        // use it is current.
        editor->EditTrack ("drums");
        auto* drums = noteLayer ("drums|c");

        EXPECT_EQ (tickedTools(), ".x..");
        EXPECT_TRUE (run (Cmd::splitTool));
        EXPECT_EQ (tickedTools(), "..x.");
        EXPECT_EQ (drums->GetToolId(), 0); // a drum layer splits nothing: it works with the smart tool

        editor->EditTrack ("keys");
        // The editor keeps the chosen tool across a change of track: the pitched layer receives
        // split (1), although the drum layer before it stayed at 0.
        EXPECT_EQ (noteLayer ("keys|c")->GetToolId(), 1);

        // Run twice on purpose: the command switches the velocity mode on and does not toggle it,
        // so the second run leaves it on.
        EXPECT_TRUE (run (Cmd::velocityTool));
        EXPECT_TRUE (run (Cmd::velocityTool));
        EXPECT_TRUE (editor->isVelocityToolMode());
        EXPECT_EQ (tickedTools(), "x...");
        // The velocity mode belongs to the editor, so the layer falls back from split (1) to the
        // smart tool (0).
        EXPECT_EQ (noteLayer ("keys|c")->GetToolId(), 0);

        // Choosing one of the other tools is what ends the velocity mode.
        EXPECT_TRUE (run (Cmd::smartTool));
        EXPECT_FALSE (editor->isVelocityToolMode());
        EXPECT_EQ (tickedTools(), ".x..");
        EXPECT_TRUE (run (Cmd::deleteTool));
        EXPECT_EQ (tickedTools(), "...x");
        EXPECT_EQ (noteLayer ("keys|c")->GetToolId(), 2);
    }

    TEST_F (NoteEditorCommandsTest, CompactDrumsOnlyInADrumContext)
    {
        addTrack ("keys", false, false, true);
        store ("keys", "c", makeNoteResults ({ { 1.0f, 1.5f, 60 } }, false));
        editor->EditTrack ("keys");
        EXPECT_NE (infoFor (Cmd::compactDrums).flags & juce::ApplicationCommandInfo::isDisabled, 0);
        // The disabled flag and the refusal are checked separately, as this call would reach
        // perform whatever the flag says.
        EXPECT_FALSE (run (Cmd::compactDrums));

        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        editor->EditTrack ("drums");
        // Read from the editor and not assumed, so the test holds whichever way the compact lanes
        // start.
        const auto before = editor->IsCompactDrumRows();
        EXPECT_EQ (ticked (Cmd::compactDrums), before);
        EXPECT_TRUE (run (Cmd::compactDrums));
        EXPECT_EQ (editor->IsCompactDrumRows(), ! before);
    }

    TEST_F (NoteEditorCommandsTest, UndoRefreshesTheLayersOnlyWhenItChangedTheirNotes)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 }, { 2.0f, 2.01f, 38 } }, true));
        editor->EditTrack ("drums");
        auto& layer = *noteLayer ("drums|c");

        // Nothing to undo: the gesture state stays.
        layer.m_bandActive = true;
        // With an empty history nothing changes in the notes, so the layer must not be refreshed:
        // a refresh would drop the band set by hand above.
        editor->PerformUndoRedo (true);
        EXPECT_TRUE (layer.m_bandActive);
        layer.m_bandActive = false;

        layer.AddToSelection (layer.GetNoteEvents()->events[0].get(), true);
        EXPECT_TRUE (run (Std::del));
        // Set by hand to the note that survived the deletion. The undo changes the list, so the
        // refresh has to clear this raw pointer as well.
        layer.m_clickedNote = layer.GetNoteEvents()->events[0].get();
        EXPECT_TRUE (run (Std::undo));
        EXPECT_EQ (layer.GetNoteEvents()->size(), 2u);
        // The undo leaves one note selected out of the two that are in the list again.
        EXPECT_EQ (layer.GetSelection().size(), 1u);
        EXPECT_EQ (layer.m_clickedNote, nullptr);
        // Equal stamps mean the layer has taken in the latest change of its list.
        EXPECT_EQ (layer.m_seenChangeStamp, layer.GetNoteEvents()->lastChangeMs.load());
    }

    TEST_F (NoteEditorCommandsTest, TheFirstEditMarksTheTrackAndItsUndoClearsTheMark)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 }, { 2.0f, 2.01f, 38 } }, true));
        editor->EditTrack ("drums");
        auto& layer = *noteLayer ("drums|c");
        ASSERT_FALSE (pitchModel.GetNotesEdited (0));

        layer.AddToSelection (layer.GetNoteEvents()->events[0].get(), true);
        run (Std::del);
        EXPECT_TRUE (pitchModel.GetNotesEdited (0));
        // The list has shrunk, so index 0 is now the second hit, note 38.
        layer.AddToSelection (layer.GetNoteEvents()->events[0].get(), true);
        run (Std::del); // marked already: nothing joins this step

        // Takes back the second deletion. That step holds no change of the mark, so the track
        // stays marked until the first step is undone too.
        run (Std::undo);
        EXPECT_TRUE (pitchModel.GetNotesEdited (0));
        run (Std::undo);
        EXPECT_FALSE (pitchModel.GetNotesEdited (0));
        // The mark is part of the first step, so redoing that step sets it again.
        run (Std::redo);
        EXPECT_TRUE (pitchModel.GetNotesEdited (0));
    }

    TEST_F (NoteEditorCommandsTest, NoStepOutlivesTheNoteLayersItRefersTo)
    {
        addTrack ("keys", false, false, true);
        store ("keys", "c", makeNoteResults ({ { 1.0f, 1.5f, 60 } }, false));
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        store ("drums", "d", makeNoteResults ({ { 3.0f, 3.01f, 38 } }, true));

        // The assertion inside makes sure there is a step to lose; without it the later checks for
        // an empty history could pass for nothing. A failure there leaves just the lambda, not the
        // test.
        const auto deleteOne = [this] (const juce::String& base)
        {
            auto& layer = *noteLayer (base);
            layer.selectAll();
            layer.deleteSelectionUndoable();
            ASSERT_TRUE (undoManager.canUndo());
        };

        // Another track is edited.
        editor->EditTrack ("drums");
        deleteOne ("drums|c");
        editor->EditTrack ("keys");
        EXPECT_FALSE (undoManager.canUndo());

        // A layer of the edited track goes.
        editor->EditTrack ("drums");
        deleteOne ("drums|d");
        // The layer's id is the clip's base name with ":midi" added, while the fixture's noteLayer
        // takes the base name alone.
        editor->RemoveLayer ("drums|d:midi");
        EXPECT_FALSE (undoManager.canUndo());
    }

    TEST_F (NoteEditorCommandsTest, AMenuAnsweredAfterItsLayerWentDoesNothing)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 }, { 2.0f, 2.01f, 38 } }, true));
        editor->EditTrack ("drums");
        // A menu's answer can arrive after the layer is gone, so the menu holds it weakly and does
        // not keep it alive.
        std::weak_ptr<ViewableLayer> held = editor->findLayer ("drums|c:midi");

        NoteLayer::popupItemChosen (Std::selectAll, held);
        EXPECT_EQ (noteLayer ("drums|c")->GetSelection().size(), 2u);
        NoteLayer::popupItemChosen (Std::del, held);
        EXPECT_TRUE (noteLayer ("drums|c")->GetNoteEvents()->empty());
        EXPECT_EQ (undoManager.getUndoDescription(), "Delete Notes");

        editor->RemoveLayer ("drums|c:midi");
        // The editor held the last owning pointer; were another left, the two calls below would
        // still find a layer and prove nothing.
        EXPECT_TRUE (held.expired());
        NoteLayer::popupItemChosen (Std::selectAll, held);
        NoteLayer::popupItemChosen (Std::del, held);
    }
} // namespace
} // namespace lyrax::test
