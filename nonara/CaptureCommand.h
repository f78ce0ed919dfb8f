#pragma once

#include "model/ViewModel.h"
#include "model/timeline/SongModelNonAra.h"
#include "nonara/CaptureAudioOverlay.h"
#include "platform/ScopedMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class LyraxNonAraPlaybackRenderer;
class NonAraGlobalState;

/** The capture switch of the editor without ARA: arming opens a new WAV file in the
    capture folder for the renderer's capture processor, stopping completes it and makes
    it a clip of the edited track, with the host's recorded tempo and metre merged into
    the song model.

    The file is named "Lyrax_" and the local date and time of arming as
    juce::Time::toString gives it in the 12-hour clock with seconds, every ":" made "-"
    and then every blank "_", then ".wav"; a taken name gets "(2)", "(3)"... before the
    extension. The clip is known by that file name.

    Arming while a capture runs only shows and arms the overlay again: the running capture
    keeps its file and its start. When no capture can start (no file could be written in
    the capture folder) the overlay does not stay armed, one line is logged and a warning
    is shown; Arm returns false so that the caller can switch its button back.

    Owned by the non-ARA editor view, which outlives nothing it is given here. Message
    thread only.
*/
class CaptureCommand
{
public:
    /** @param renderer   the processor's renderer; may be null, and then no capture starts
        @param workspace  the component the overlay is shown on */
    CaptureCommand (NonAraGlobalState& state,
                    LyraxNonAraPlaybackRenderer* renderer,
                    ViewModel& viewModel,
                    SongModelNonAra& songModel,
                    CaptureAudioOverlay& overlay,
                    juce::Component& workspace);
    ~CaptureCommand();

    /** Shows and arms the overlay and, unless a capture runs already, starts one into a new
        file. Returns whether a capture runs afterwards. */
    bool Arm();

    /** Stops the capture and adds what it took as a clip of `editedTrack`; with nothing
        captured the overlay's instructions come back while the note editor shows no
        layer. */
    void Stop (const juce::String& editedTrack);

    /** Whether the renderer captures. */
    bool isCaptureActive() const;

    /** Whether the note editor shows any layer; the view sets it. Without it, none. */
    std::function<bool()> noteEditorShowsAnyLayer;

    /** The wall clock read at arming; tests replace it. */
    std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };

    /** The warning shown when a capture could not start, while it is open. */
    const lyrax::ScopedMessageBox& getWarningBox() const noexcept { return m_warning; }

    /** The file name a capture armed at `armedAt` takes in an empty folder, without the
        extension. */
    static juce::String captureFileStem (juce::Time armedAt);

    /** The file a capture armed at `armedAt` writes into `folder`: the first name that is
        not taken. Creates nothing. */
    static juce::File chooseCaptureFile (const juce::File& folder, juce::Time armedAt);

    static constexpr const char* warningTitle = "Capture Audio";

private:
    void refuseCapture (const juce::File& folder);
    void showInstructionsWhenNothingIsShown();

    NonAraGlobalState& m_state;
    LyraxNonAraPlaybackRenderer* m_renderer;
    ViewModel& m_viewModel;
    SongModelNonAra& m_songModel;
    CaptureAudioOverlay& m_overlay;
    juce::Component& m_workspace;
    lyrax::ScopedMessageBox m_warning;

    JUCE_DECLARE_NON_COPYABLE (CaptureCommand)
};
