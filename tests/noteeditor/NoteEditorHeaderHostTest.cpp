// What the note editor answers the header and its column: selecting a row's notes and
// the mouse-down that makes its view the active one.

#include "tests/noteeditor/NoteEditorTestSupport.h"

namespace lyrax::test
{
namespace
{
    class NoteEditorAsHeaderHost : public NoteEditorFixture
    {
    protected:
        NoteEditorAsHeaderHost()
        {
            store ("drums", "c", makeNoteResults ({ { 1.0f, 1.1f, 36 }, { 2.0f, 2.1f, 38 }, { 3.0f, 3.1f, 36 }, { 4.0f, 4.1f, 42 } }, true));
            editor->EditTrack ("drums");
        }

        std::vector<int> selectedNotes() const
        {
            std::vector<int> notes;
            for (const auto* note : editor->getEditingLayer()->GetSelection().get())
                notes.push_back (note->note);
            std::sort (notes.begin(), notes.end());
            return notes;
        }
    };
} // namespace

TEST_F (NoteEditorAsHeaderHost, SelectingARowAddsItsNotesOfTheEditingLayerToTheSelection)
{
    ASSERT_NE (editor->getEditingLayer(), nullptr);
    NoteEditorHeaderHost& host = *editor;

    struct Step
    {
        int note;
        bool newlySelected;
        std::vector<int> selection;
    };
    const Step steps[] = {
        { 36, true, { 36, 36 } },
        { 36, false, { 36, 36 } },    // already selected: nothing new
        { 49, false, { 36, 36 } },    // a row without notes
        { 42, true, { 36, 36, 42 } }, // added, the earlier ones kept
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ (host.SelectNotesOfRow (step.note), step.newlySelected) << step.note;
        EXPECT_EQ (selectedNotes(), step.selection) << step.note;
    }

    editor->setEditingLayer (nullptr);
    EXPECT_FALSE (host.SelectNotesOfRow (38)) << "no layer being edited";
}

TEST_F (NoteEditorAsHeaderHost, AMouseDownTellsTheListenersTheEditedTrackWhenThereAreAny)
{
    listener.transcript.clear();
    NoteEditorHeaderHost& host = *editor;
    host.NotifyEditorMouseDown();
    EXPECT_EQ (listener.transcript, std::vector<std::string> { "mouse down drums" });

    editor->removeListener (&listener);
    host.NotifyEditorMouseDown();
    editor->addListener (&listener);
    EXPECT_EQ (listener.transcript.size(), 1u);
}
} // namespace lyrax::test
