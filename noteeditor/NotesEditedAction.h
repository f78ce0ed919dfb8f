#pragma once

#include <juce_data_structures/juce_data_structures.h>

class PitchModel;

/** The undoable mark that a track's notes were edited by hand: performing it sets the
    track's "NotesEdited", undoing it clears it again. It holds the track by name, so it
    does nothing (and still succeeds) once the track is gone.

    The note editor performs one at the first edit of a track, inside the transaction of
    that edit. Message thread only.
*/
class NotesEditedAction : public juce::UndoableAction
{
public:
    /** `pitchModel` must outlive the undo manager's history. */
    NotesEditedAction (PitchModel& pitchModel, juce::String trackName);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 24; }

private:
    void mark (bool edited);

    PitchModel& pitchModel;
    const juce::String trackName;
};
