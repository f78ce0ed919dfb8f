// The editor view over the real note editor: the vertical range it saves while the
// note editor shows its compact drum lanes, and the view's undo command reaching the
// note editor's undo.

#include "tests/editor/EditorTestSupport.h"

#include "model/AnalysisKey.h"
#include "noteeditor/NoteEditor.h"
#include "tests/model/support/DrumResultsFixture.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    class EditorViewNoteEditorTest : public ::testing::Test
    {
    protected:
        EditorViewNoteEditorTest()
        {
            auto& view = *fixture.view;
            noteEditor = std::make_unique<NoteEditor> (fixture.playHead, fixture.document.pitchModel, view.m_viewModel,
                                                       *fixture.document.songModel, fixture.settings,
                                                       view.m_commandManager, view.m_undoManager,
                                                       fixture.document.keyboardState, true);
            view.realNoteEditor = noteEditor.get();
            view.addAndMakeVisible (*noteEditor);
            noteEditor->setBounds (0, toolbarHeight, 1200, 300);
            noteEditor->addListener (&view);
            view.m_viewModel.setTotalRange ({ 0.0, 10.0 });
            view.m_viewModel.setVisibleRange ({ 0.0, 10.0 });
        }

        ~EditorViewNoteEditorTest() override
        {
            noteEditor->removeListener (fixture.view.get());
            fixture.view->realNoteEditor = nullptr;
            fixture.view->removeChildComponent (noteEditor.get());
        }

        EditorFixture fixture;
        std::unique_ptr<NoteEditor> noteEditor;
    };

    TEST_F (EditorViewNoteEditorTest, TheSavedVerticalRangeIsTheOneKeptAsideWhileTheLanesShow)
    {
        fixture.editNewTrack ("Drums");
        auto results = makeDrumResults (kThreeHits);
        fixture.document.pitchModel.SetPitchNoteResultsForClip ({ "take", "Drums", 1, AnalysisKey::kNoteResults }, results,
                                                                PitchModel::NoteResultsOrigin::Analysed);
        noteEditor->ShowLayer ("Drums|take:midi");
        noteEditor->EditTrack ("Drums");
        ASSERT_TRUE (noteEditor->IsCompactDrumRows());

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
            bool perform() override { return flag = true; }
            bool undo() override
            {
                flag = false;
                return true;
            }
            bool& flag;
        };
        bool flag = false;
        fixture.view->m_undoManager.perform (new Flag (flag));
        ASSERT_TRUE (flag);

        EXPECT_FALSE (noteEditor->HandlesCommand (juce::StandardApplicationCommandIDs::undo));
        EXPECT_TRUE (fixture.view->m_commandManager.invokeDirectly (juce::StandardApplicationCommandIDs::undo, false));
        EXPECT_FALSE (flag);
    }
} // namespace
} // namespace lyrax::test
