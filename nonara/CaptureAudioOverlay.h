#pragma once

#include "model/PlayHeadState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark panel laid over the capture workspace's main column while there is nothing
    to show or a capture is armed.

    Disarmed it tells the user how to capture; armed it waits for the host to play
    ("Ready to Capture Audio") and, once the host was seen playing, says that the capture
    runs ("** Audio Capture In Progress **") over an endless progress bar. "Playback
    seen" is set when the host plays at arming or starts playing while the overlay is
    shown, and cleared only by SetCaptureArmed: the host stopping changes neither text
    nor bar.

    Made by the workspace, which shows, hides and places it; neither visible nor a child
    of anything until shown. Listens to the play-head state, which must outlive it.
    Message thread only.
*/
class CaptureAudioOverlay : public juce::Component,
                            public PlayHeadState::Listener
{
public:
    explicit CaptureAudioOverlay (PlayHeadState& playHeadState);
    ~CaptureAudioOverlay() override;

    /** Shows the overlay on top of `workspace`: visible, a child of it, in front (without
        taking the focus); then the workspace lays out its children again, placing it. */
    void showIn (juce::Component& workspace);

    /** Hides the overlay and takes it out of its parent. */
    void hide();

    /** Arms or disarms; playback counts as seen when the host plays now. */
    void SetCaptureArmed (bool armed);

    bool isArmed() const noexcept { return m_armed; }
    bool isPlaybackSeen() const noexcept { return m_playbackSeen; }
    const juce::ProgressBar& getProgressBar() const noexcept { return *m_progressBar; }

    void onIsPlayingChanged (bool playing) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* disarmedTitle = "To Capture Audio and convert to Midi:";
    static constexpr const char* disarmedSteps = "1. Position DAW's playhead to start of audio\n"
                                                 "2. Press 'Capture Audio' button\n"
                                                 "3. Start DAW Playback\n"
                                                 "4. Press 'Capture Audio' at end of audio";
    static constexpr const char* readyTitle = "Ready to Capture Audio";
    static constexpr const char* readyHint = "\n\nStart DAW Playback to begin. ";
    static constexpr const char* runningTitle = "** Audio Capture In Progress **";
    static constexpr const char* runningHint = "\n\nPress 'Stop Capture' when finished.";

    static constexpr juce::uint8 backgroundAlpha = 0xb2;

    /** Where the disarmed title's box goes in an overlay of that size. */
    static juce::Rectangle<int> disarmedTitleArea (int width, int height) noexcept;

    /** The two armed texts as they are drawn: title then hint, each with its own font and
        colour. */
    static juce::AttributedString armedText (bool playbackSeen);

    /** The progress bar's place in an overlay of that width. */
    static juce::Rectangle<int> progressBarArea (int width) noexcept;

private:
    static juce::Point<int> disarmedCentre (int width, int height) noexcept;
    void showProgressBar();

    PlayHeadState& m_playHeadState;
    bool m_armed = false;
    bool m_playbackSeen = false;
    double m_progress = -1.0; // below 0: the bar shows its endless animation
    std::unique_ptr<juce::ProgressBar> m_progressBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureAudioOverlay)
};
