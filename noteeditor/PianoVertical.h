#pragma once

#include "model/PitchModel.h"
#include "model/core/MusicU.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class NoteEditorHeaderHost;

/** The keyboard and drum-lane column beside the note editor's rows.

    Each of its rows lines up with a row of the note editor: 88 rows from note 108 down
    to 21, or the nine drum rows when the editor shows compact drum rows. It names the
    rows (note names, or short drum names for drums), highlights the hovered drum row,
    marks the pointer's height in the editor, plays a clicked row through the document's
    keyboard state (channel 10 for drums, 1 otherwise), selects a row's notes on
    Shift+click and hands Ctrl+Shift wheel zoom on to the editor.

    A member of the note editor header. Message thread only.
*/
class PianoVertical : public juce::Component,
                      public juce::SettableTooltipClient,
                      public PitchModel::Listener
{
public:
    /** Registers with the model; `noteEditor` (not owned, may be null) must outlive the column. */
    PianoVertical (juce::MidiKeyboardState& keyboardState, PitchModel& pitchModel, NoteEditorHeaderHost* noteEditor);
    ~PianoVertical() override;

    /** The short name of a General MIDI percussion note (35 to 81, "Kick", "Cl HH"...);
        empty for other notes. */
    static juce::String getCompactDrumName (int note);

    /** Whether the note is one of the nine drum classes' General MIDI notes. */
    static bool isDrumClassNote (int note);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible) override;
    void onAlgorithmChanged (const juce::String track, const juce::String algorithmName) override;
    void onProfileChanged (const juce::String track, const InstrumentProfile* profile) override;

    static constexpr int noNote = -99;

    /** y of the pointer marker, in the column's pixels; written by the note editor. */
    int markerY = 0;

    /** Moves the marker to the note editor's mouse y, repainting the strip at the right
        edge around the old and the new place. */
    void setEditorMouseY (int y);

    /** Whether note names use sharps or flats; written by the workspace. */
    MusicU::BasicKeyType keyType = MusicU::Sharps;

    /** The note started by the last click and its channel; noNote when none sounds. */
    int getSoundingNote() const noexcept { return soundingNote; }
    int getSoundingChannel() const noexcept { return soundingChannel; }

private:
    void stopSoundingNote();

    /** The MIDI note of the row at y, or noNote above the first row or below the range. */
    int noteAtY (float y) const;

    juce::MidiKeyboardState& keyboardState;
    PitchModel& pitchModel;
    NoteEditorHeaderHost* noteEditor;
    int soundingNote = noNote;
    int soundingChannel = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoVertical)
};
