/*
 * Both directions look up the group index afresh by name and report success whatever they find,
 * because juce::UndoManager clears its history when an undo returns false.
 */
#include "noteeditor/NotesEditedAction.h"

#include "model/PitchModel.h"

NotesEditedAction::NotesEditedAction (PitchModel& model, juce::String track)
    : pitchModel (model),
      trackName (std::move (track))
{
}

bool NotesEditedAction::perform()
{
    mark (true);
    return true;
}

bool NotesEditedAction::undo()
{
    mark (false);
    return true;
}

void NotesEditedAction::mark (bool edited)
{
    if (const auto index = pitchModel.GetIndexOfGroup (trackName); index >= 0)
        pitchModel.SetNotesEdited (index, edited);
}
