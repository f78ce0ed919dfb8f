/*
 * Runs the action through a juce::UndoManager on a one-track model and reads the track's edited
 * flag back after perform, undo and redo.
 */
#include "noteeditor/NotesEditedAction.h"

#include "model/PitchModel.h"

#include <gtest/gtest.h>

TEST (NotesEditedAction, UndoAndRedoOfTheEditClearAndSetTheMark)
{
    PitchModel model;
    model.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::orange);
    juce::UndoManager undo;

    undo.beginNewTransaction();
    undo.perform (new NotesEditedAction (model, "Drums"));
    EXPECT_TRUE (model.GetNotesEdited (0));

    EXPECT_TRUE (undo.undo());
    EXPECT_FALSE (model.GetNotesEdited (0));
    EXPECT_TRUE (undo.redo());
    EXPECT_TRUE (model.GetNotesEdited (0));
}

TEST (NotesEditedAction, SucceedsWithoutEffectOnceTheTrackIsGone)
{
    PitchModel model;
    model.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::orange);
    juce::UndoManager undo;
    undo.perform (new NotesEditedAction (model, "Drums"));

    // The track now goes by another name: the action finds no "Drums".
    model.setGroupPropertyString (0, "GroupName", "Kit");
    EXPECT_TRUE (undo.undo());
    EXPECT_TRUE (model.GetNotesEdited (0));
    // An undo that fails makes juce::UndoManager clear its history, so this redo has something to
    // run only because the undo above counted as a success.
    EXPECT_TRUE (undo.redo());
    EXPECT_TRUE (model.GetNotesEdited (0));
}
