#pragma once

#include "model/PitchModel.h"
#include "noteeditor/MidiDragSourceControl.h"
#include "noteeditor/NoteEditorHeaderInterface.h"
#include "noteeditor/PianoVertical.h"
#include "noteeditor/RotaryKnob.h"
#include "noteeditor/TrackHeader.h"
#include "platform/ScopedMessageBox.h"
#include "ui/InfoButton.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class NoteEditorHeaderHost;

/** The strip on the left of the note editor: the export controls (caption, viewer help,
    the MIDI drag source and "Save MIDI"), "Mapping..." and "Compact drums" for drum
    tracks, the sensitivity knob of the edited track, and the keyboard and drum-lane
    column at its right edge.

    The editor views switch it to a track with EditTrack; the note editor asks it to
    refresh with RepaintPiano. It follows the edited track's algorithm, sensitivity,
    profile, MIDI layer and name through the model. Turning the knob of a drum track
    whose notes were edited by hand asks first, since a new sensitivity re-decodes them.

    The file chooser of "Save MIDI" and the drag are started through replaceable
    launchers. Message thread only.
*/
class NoteEditorHeader : public TrackHeader,
                         public PitchModel::Listener,
                         public NoteEditorHeaderInterface
{
public:
    /** What "Save MIDI" asks the file chooser for. */
    struct ChooserRequest
    {
        juce::String title;
        juce::File startFile;
        juce::String patterns;
        bool useNativeDialog = true;
        int flags = 0; ///< juce::FileBrowserComponent flags
    };

    /** Shows a file chooser asynchronously and calls back with the chosen file, an empty
        one when the user cancelled. */
    using ChooserLauncher = std::function<void (const ChooserRequest&, std::function<void (const juce::File&)>)>;

    /** `noteEditor` (not owned, may be null) and the model must outlive the header;
        `keyboardState` is the document's on-screen keyboard, played by the column. */
    NoteEditorHeader (NoteEditorHeaderHost* noteEditor, PitchModel& pitchModel, juce::MidiKeyboardState& keyboardState);
    ~NoteEditorHeader() override;

    /** Switches the header to a track (also after it got a new name). */
    void EditTrack (juce::String trackName);

    /** Refreshes the drum-only buttons, lays the header out again and repaints it and the column. */
    void RepaintPiano() override;

    /** Moves the column's mouse marker to the note editor's mouse y. */
    void SetEditorMouseY (int y) override;

    /** The note editor's filler and handler of the context menu (onPopulateMenu and
        onMenuItemChosen). */
    void SetContextMenuCallbacks (std::function<void (juce::PopupMenu&)> filler,
                                  std::function<void (int)> handler) override;

    /** The knob's range, double-click value and tooltip for an algorithm. */
    void updateSensitivityForAlgorithm (const juce::String& algorithmName);

    /** The "Save MIDI" action: asks for a file, remembers its folder and exports there. */
    void saveMidi();

    /** The drag action: writes "Lyrax_export.mid" into the header's own temporary folder
        and returns its path; empty when nothing was written. */
    juce::String writeDragFile();

    /** How the "Save MIDI" chooser is shown: unless replaced, a juce::FileChooser that the
        header keeps until the next request, launched asynchronously. */
    ChooserLauncher launchChooser;

    /** The viewer help of the info button. */
    juce::AttributedString getViewerHelp() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void onGroupRenamed (juce::String oldName, juce::String newName) override;
    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible) override;
    void onAlgorithmChanged (const juce::String track, const juce::String algorithmName) override;
    void onPitchAlgoParamChanged (juce::String track, PitchModel::LayerType layer, PitchModel::AlgoParamId param, float value,
                                  juce::String text) override;
    void onProfileChanged (const juce::String track, const InstrumentProfile* profile) override;

    // The children, for the editor views and the tests.
    juce::Label& getExportLabel() noexcept { return exportLabel; }
    InfoButton& getInfoButton() noexcept { return infoButton; }
    MidiDragSourceControl& getDragSource() noexcept { return dragSource; }
    juce::TextButton& getSaveMidiButton() noexcept { return saveMidiButton; }
    juce::TextButton& getMappingButton() noexcept { return mappingButton; }
    juce::TextButton& getCompactDrumsButton() noexcept { return compactDerodButton; }
    RotaryKnob& getSensitivityKnob() noexcept { return *sensitivityKnob; }
    juce::Label& getSensitivityLabel() noexcept { return sensitivityLabel; }
    PianoVertical& getPiano() noexcept { return piano; }
    juce::DialogWindow* getMappingWindow() const noexcept { return mappingWindow.get(); }
    const lyrax::ScopedMessageBox& getReplacementWarning() const noexcept { return replacementWarning; }
    const lyrax::ScopedMessageBox& getFailureMessage() const noexcept { return failureMessage; }
    int getSeparatorY() const noexcept { return separatorY; }
    const juce::String& getEditedTrack() const noexcept { return editedTrack; }

    /** The file the drag action writes, in the header's own temporary folder. */
    static constexpr const char* dragFileName = "Lyrax_export.mid";

private:
    void sensitivityChanged();
    void applySensitivity (const juce::String& trackName, float value);
    void showFailure (const juce::String& title, const juce::String& message);
    juce::File dragFolderOrMake();

    PitchModel& pitchModel;
    NoteEditorHeaderHost* noteEditor;
    std::unique_ptr<juce::FileChooser> midiFileChooser;
    juce::Label exportLabel;
    int separatorY = -1;
    InfoButton infoButton;
    MidiDragSourceControl dragSource;
    juce::TextButton saveMidiButton;
    juce::TextButton mappingButton;
    std::unique_ptr<juce::DialogWindow> mappingWindow;
    juce::TextButton compactDerodButton;
    lyrax::ScopedMessageBox replacementWarning;
    std::unique_ptr<RotaryKnob> sensitivityKnob;
    juce::Label sensitivityLabel;
    PianoVertical piano;
    juce::String editedTrack;

    // The private folder of the drag file (made once, mode 0700), and the failure
    // message of the last save or drag.
    juce::File dragFolder;
    lyrax::ScopedMessageBox failureMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteEditorHeader)
};
