// The editor view over the real note editor: the vertical range it saves while the
// note editor shows its compact drum lanes, and the view's undo command reaching the
// note editor's undo.

#include "tests/editor/EditorTestSupport.h"

#include "model/AnalysisKey.h"
#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteLayer.h"
#include "tests/model/support/DrumResultsFixture.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    // Puts a real NoteEditor inside the fixture's view in place of the recording double, so that
    // commands the view forwards and ranges it saves come from the real thing.
    class EditorViewNoteEditorTest : public ::testing::Test
    {
    protected:
        EditorViewNoteEditorTest()
        {
            auto& view = *fixture.view;
            // The note editor works on the view's own view model, command manager and undo
            // manager, so both sides act on the same undo history.
            noteEditor = std::make_unique<NoteEditor> (fixture.playHead, fixture.document.pitchModel, view.m_viewModel,
                                                       *fixture.document.songModel, fixture.settings,
                                                       view.m_commandManager, view.m_undoManager,
                                                       fixture.document.keyboardState, true);
            view.realNoteEditor = noteEditor.get();
            view.addAndMakeVisible (*noteEditor);
            // Sits directly under the toolbar strip: from y 56 to 356 in a view 400 high.
            noteEditor->setBounds (0, toolbarHeight, 1200, 300);
            noteEditor->addListener (&view);
            view.m_viewModel.setTotalRange ({ 0.0, 10.0 });
            view.m_viewModel.setVisibleRange ({ 0.0, 10.0 });
        }

        ~EditorViewNoteEditorTest() override
        {
            // This body runs while both objects still exist and undoes the links made in the
            // constructor. Afterwards the view falls back to its recording note editor and holds
            // no pointer to the real one, which is destroyed next.
            noteEditor->removeListener (fixture.view.get());
            fixture.view->realNoteEditor = nullptr;
            fixture.view->removeChildComponent (noteEditor.get());
        }

        // Declared first so that it is destroyed last: the note editor refers to the view's
        // managers and the fixture's document until its own end.
        EditorFixture fixture;
        std::unique_ptr<NoteEditor> noteEditor;
    };

    TEST_F (EditorViewNoteEditorTest, TheSavedVerticalRangeIsTheOneKeptAsideWhileTheLanesShow)
    {
        // SaveUiToState writes nothing while no track is being edited.
        fixture.editNewTrack ("Drums");
        auto results = makeDrumResults (kThreeHits);
        fixture.document.pitchModel.SetPitchNoteResultsForClip ({ "take", "Drums", 1, AnalysisKey::kNoteResults }, results,
                                                                PitchModel::NoteResultsOrigin::Analysed);
        noteEditor->ShowLayer ("Drums|take:midi");
        noteEditor->EditTrack ("Drums");
        // With the compact lanes off, the view would save the range of its view model, and the
        // check below would prove nothing about the one kept aside.
        ASSERT_TRUE (noteEditor->IsCompactDrumRows());

        // While the lanes show, 180 to 520 is only remembered as the full range to return to.
        // Saving has to pick this pair, giving "180|520", and not the range of the lanes on
        // screen.
        noteEditor->RestoreFullMidiVerticalRange ({ 180.0, 520.0 });
        fixture.view->SaveUiToState();

        EXPECT_EQ (fixture.uiState.getProperty ("visNote").toString(), "180|520");
    }

    TEST_F (EditorViewNoteEditorTest, TheViewsUndoCommandUndoesThroughTheNoteEditor)
    {
        fixture.editNewTrack ("Drums");
        struct Flag : juce::UndoableAction
        {
            explicit Flag (bool& f)
                : flag (f)
            {}
            // Assigns and returns in one step, so the undo manager sees success and keeps the
            // action.
            bool perform() override { return flag = true; }
            bool undo() override
            {
                flag = false;
                return true;
            }
            bool& flag;
        };
        bool flag = false;
        // The undo manager takes ownership of the action and performs it at once, which is why the
        // flag is already true on the next line.
        fixture.view->m_undoManager.perform (new Flag (flag));
        ASSERT_TRUE (flag);

        // The note editor does not claim the undo id at this point, yet the command invoked on the
        // view must still roll the action back.
        EXPECT_FALSE (noteEditor->HandlesCommand (juce::StandardApplicationCommandIDs::undo));
        // Passing false runs the command before the call returns, so its effect can be checked
        // straight away.
        EXPECT_TRUE (fixture.view->m_commandManager.invokeDirectly (juce::StandardApplicationCommandIDs::undo, false));
        EXPECT_FALSE (flag);
    }
    TEST_F (EditorViewNoteEditorTest, TheViewRunsTheNoteCommandsAndUndoThroughTheEditingLayer)
    {
        namespace Std = juce::StandardApplicationCommandIDs;
        fixture.editNewTrack ("Drums");
        fixture.document.pitchModel.SetPitchNoteResultsForClip ({ "take", "Drums", 1, AnalysisKey::kNoteResults },
                                                                makeDrumResults (kThreeHits),
                                                                PitchModel::NoteResultsOrigin::Analysed);
        noteEditor->EditTrack ("Drums");
        noteEditor->ShowLayer ("Drums|take:midi");
        auto* layer = noteEditor->getEditingLayer();
        ASSERT_NE (layer, nullptr);
        auto& commands = fixture.view->m_commandManager;
        // Asks the view afresh on each call, so the answer follows the selection as the test
        // changes it.
        const auto isActive = [&] (juce::CommandID id)
        {
            juce::ApplicationCommandInfo info (id);
            fixture.view->getCommandInfo (id, info);
            return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        };

        // The editing layer answers the standard ids: nothing selected, nothing to delete.
        EXPECT_TRUE (noteEditor->HandlesCommand (Std::del));
        EXPECT_FALSE (isActive (Std::del));
        EXPECT_TRUE (commands.invokeDirectly (Std::selectAll, false));
        EXPECT_EQ (layer->GetSelection().size(), 3u);
        EXPECT_TRUE (isActive (Std::del));

        EXPECT_TRUE (commands.invokeDirectly (Std::del, false));
        EXPECT_TRUE (layer->GetNoteEvents()->empty());
        // Deleting the hits also marks the track's notes as edited; the undo below must clear that
        // mark again, not just restore the three notes.
        EXPECT_TRUE (fixture.document.pitchModel.GetNotesEdited (fixture.document.pitchModel.GetIndexOfGroup ("Drums")));

        juce::ApplicationCommandInfo undo (Std::undo);
        fixture.view->getCommandInfo (Std::undo, undo);
        // The menu name carries the name of the step that would be undone, here the deletion just
        // made.
        EXPECT_EQ (undo.shortName, "Undo Delete Notes");

        // The view's undo reaches the note editor, which puts the hits back selected.
        EXPECT_TRUE (commands.invokeDirectly (Std::undo, false));
        EXPECT_EQ (layer->GetNoteEvents()->size(), 3u);
        EXPECT_EQ (layer->GetSelection().size(), 3u);
        EXPECT_FALSE (fixture.document.pitchModel.GetNotesEdited (fixture.document.pitchModel.GetIndexOfGroup ("Drums")));
        EXPECT_TRUE (commands.invokeDirectly (Std::redo, false));
        EXPECT_TRUE (layer->GetNoteEvents()->empty());
    }
} // namespace
} // namespace lyrax::test
