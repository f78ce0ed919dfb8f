#pragma once

#include "model/ActiveEditorRegistry.h"
#include "model/AppSettings.h"
#include "model/LyraxLogFile.h"
#include "model/PitchModel.h"
#include "model/timeline/SongDataModel.h"
#include "playback/sampler/SynthFactory.h"
#include "ui/DefaultLookAndFeel.h"
#include "views/waveform/WaveformCache.h"
#include "views/waveform/WaveformCacheNonAra.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The on-screen keyboard's note state of one document: which of the 128 notes of each
    of the 16 MIDI channels are held, with its own lock. The editor views and the note
    editor's keyboard switch notes from the message thread; the audition synths of the
    renderers read the events on the audio thread. */
using MidiKeyboardOwnedState = juce::MidiKeyboardState;

/** The state that every view, renderer and task of one document shares.

    There is one per ARA document (the document controller derives from it) and one per
    plug-in instance running without ARA (NonAraGlobalState derives from it); it is never
    used on its own. A derived state builds this base first and then installs its song
    timeline in `songModel`.

    The members are public and built in the order declared. While a state lives its log
    file receives every message written through juce::Logger, and it holds the program's
    look and feel installed as the default.

    Built and destroyed on the thread of the owner's call (the host's document creation
    and destruction, or the processor); editor and dialog bookkeeping runs on the message
    thread.
*/
class GlobalState : public ActiveEditorRegistry::Listener
{
public:
    GlobalState();

    /** Leaves the registry, drops the decoded samples that no sampler of any document
        holds any more, dismisses the modal dialogs this state's editors opened and closes
        the log, then destroys the members in reverse order. */
    ~GlobalState() override;

    /** An editor has built its view: appends it to `openEditors` and makes it the active
        editor of the registry. Message thread. */
    void EditorOpened (juce::AudioProcessorEditor* editor);

    /** An editor is closing, after it saved its view state: removes every occurrence of
        it from `openEditors` and from the registry. Message thread. */
    void EditorClosed (juce::AudioProcessorEditor* editor);

    /** Does nothing: no part of the document follows the active editor through here. */
    void ActiveEditorChanged (juce::AudioProcessorEditor* editor) override;

    /** Opens this state's log file and joins it to the process-wide logger. */
    void intializeLogger();

    /** Takes the log file out of the process-wide logger, prunes the log folder to its ten
        newest files and closes the file. */
    void deleteLogger();

    /** A modal dialog that one of this state's editors has just shown. When the state is
        destroyed while the dialog is still modal, it is dismissed with result 0; modal
        components that other states or other programs opened are left alone. Message
        thread; a dialog deleted meanwhile is simply forgotten. */
    void modalDialogShown (juce::Component& dialog);

    //==============================================================================
    LyraxLogFile logger;
    AppSettings appSettings;
    PitchModel pitchModel;

    /** The song timeline, installed by the derived state right after construction; empty
        until then. */
    std::unique_ptr<SongDataModel> songModel;

    /** JUCE's basic audio formats; used to open captured files and by the samplers. */
    juce::AudioFormatManager formatManager;

    /** The waveforms of the ARA audio sources of the document. */
    WaveformCache waveformCache;

    /** The waveforms of the captured files of the capture mode. */
    WaveformCacheNonAra waveformCacheNonAra;

    /** The samplers' sample tables and format manager, handed to every MIDI renderer and
        audition of the document. */
    SynthFactory synthFactory { &formatManager };

    /** Keeps the program's look and feel installed as the default while the state lives. */
    juce::SharedResourcePointer<DefaultLookAndFeel> sharedLookAndFeel;

    MidiKeyboardOwnedState keyboardState;
    ActiveEditorRegistry activeEditorRegistry;

    /** The editors open on this state, in opening order; not owned. Not empty exactly
        while at least one editor of the document is open. */
    std::vector<juce::AudioProcessorEditor*> openEditors;

private:
    using DialogList = std::vector<juce::Component::SafePointer<juce::Component>>;

    void dismissOwnModalDialogs();

    /** Dismisses, with result 0, those of `dialogs` that are modal, bottom-most first. */
    static void dismissModalDialogs (const DialogList& dialogs);

    DialogList dialogsShown; // message thread

    JUCE_DECLARE_NON_COPYABLE (GlobalState)
};
