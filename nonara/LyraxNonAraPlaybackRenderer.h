#pragma once

#include "base/LambdaTimer.h"
#include "model/PitchModel.h"
#include "model/timeline/RawTransportPosition.h"
#include "model/timeline/TransportSnapshot.h"
#include "model/timeline/TransportSnapshotBuilder.h"
#include "nonara/CaptureAudioProcessor.h"
#include "playback/LyraxMidiRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class SynthFactory;

/** What a capture's stop returns. */
struct CaptureResult
{
    /** The captured WAV file's full path; empty when nothing was captured or the file
        cannot be read back. */
    juce::String filePath;
    /** Host time of the capture's first block, seconds; below 0 when the host never
        played while the capture was armed. */
    double startSeconds = 0.0;
    /** The frames in the file divided by the truncated sample rate, seconds. */
    double lengthSeconds = 0.0;
};

/** The audio side of a plug-in instance that runs without ARA.

    While the host plays it either captures (the input goes into the capture processor's
    WAV file unchanged, and the host's transport is recorded as TransportSnapshots
    whenever tempo, metre, bar or bar start change) or plays the edited track (its audio
    switch, volume and pan applied to the input, its notes through the MIDI renderer's
    player). In every block it adds the audition of the keyboard's notes.

    Owned by the processor. prepareToPlay and releaseResources run on the host's
    preparation thread, renderBlock on the audio thread (never allocating, never waiting
    for a lock), everything else on the message thread.

    The audio thread uses the snapshot queue, the builder and the capture start only while
    the capture processor captures; the message thread resets them only while it does
    not, and a stop waits until the audio thread has left them.
*/
class alignas (64) LyraxNonAraPlaybackRenderer : public PitchModel::Listener
{
public:
    static constexpr int kSnapshotQueueSize = 200;
    static constexpr int kDrainIntervalMilliseconds = 10000;

    /** `audition` (may be null) plays the document's keyboard notes; it is prepared with
        the block size and rate. Registers with the model, which must outlive the
        renderer. */
    LyraxNonAraPlaybackRenderer (PitchModel& model, SynthFactory* synthFactory, std::unique_ptr<juce::AudioSource> audition);
    ~LyraxNonAraPlaybackRenderer() override;

    /** Sizes the capture ring (unless a capture runs), the player, the audition and its
        buffer. Outside a capture it also forgets the queued snapshots. */
    void prepareToPlay (double sampleRate, int blockSize, int numChannels);

    /** Completes the capture processor when no capture is active, releases the player and
        ends the audition's notes. */
    void releaseResources();

    /** Audio thread, once per block. `isPlaying` and `timeInSeconds` are the play head's
        view of the block, `position` the host's position when it gave one. */
    void renderBlock (juce::AudioBuffer<float>& buffer,
                      bool isPlaying,
                      double timeInSeconds,
                      const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    /** Arms a capture into `file`: the transport recording starts afresh and the capture
        processor opens the file. While a capture runs this changes nothing at all, so a
        second arming can neither move the clip nor lose snapshots. Returns whether a
        capture is active afterwards. */
    bool StartCapture (const juce::File& file);

    /** Ends the capture: the file is completed, the last snapshots are collected. Returns
        an empty path and zeros when no capture was active; an empty path (with a log
        line) when the file is gone or unreadable. */
    CaptureResult StopCapture();

    /** Moves the snapshots queued by the audio thread to getSnapshots(). */
    void drainSnapshotsToVector();

    bool isCaptureActive() const noexcept { return m_captureActive; }

    /** The snapshots of the last capture, in the order they were queued; kept until the
        next capture is armed. */
    const std::vector<TransportSnapshot>& getSnapshots() const noexcept { return m_snapshots; }

    const juce::String& getEditedTrackName() const noexcept { return m_editedTrack; }

    /** Plays `track` from now on and re-reads its switches, volumes and pans. */
    void setEditedTrackName (const juce::String& track);

    /** Re-reads the edited track's switches, volumes and pans from the model. */
    void refreshAudioData();

    LyraxMidiRenderer& getMidiRenderer() noexcept { return m_midiRenderer; }
    CaptureAudioProcessor& getCaptureProcessor() noexcept { return *m_captureProcessor; }

    /** The host's position as the snapshot builder takes it. */
    static RawTransportPosition makeRawPosition (const juce::AudioPlayHead::PositionInfo& position);

    /** Whether `snapshot` differs enough from the last queued one to be queued. */
    static bool isWorthQueueing (const TransportSnapshot& snapshot, const std::optional<TransportSnapshot>& lastQueued);

    //==============================================================================
    void onGroupAdded (juce::String track, const juce::String displayName, juce::Colour colour, bool showSpectrogram,
                       bool showNotes, bool showMidi, juce::String algorithmName, juce::String profileName, bool playAudio,
                       bool playMidi, float midiVolume, float midiPan, float audioVolume, float audioPan) override;
    void onClipAdded (const juce::String track, const juce::String clip, double timelineStart, double timelineEnd) override;
    void onClipRemoved (const juce::String track, const juce::String clip) override;

private:
    void resetTransportRecording (double captureStartSeconds);
    void captureBlock (const juce::AudioBuffer<float>& buffer,
                       double timeInSeconds,
                       const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;
    void queueSnapshot (const TransportSnapshot& snapshot) noexcept;
    void playEditedTrack (juce::AudioBuffer<float>& buffer, double timeInSeconds) noexcept;
    void addAudition (juce::AudioBuffer<float>& buffer) noexcept;
    void waitForCaptureStepsToEnd() const noexcept;

    juce::String m_editedTrack;
    PitchModel& m_pitchModel;
    LyraxMidiRenderer m_midiRenderer;
    std::unique_ptr<juce::AudioSource> m_audition;
    juce::AudioBuffer<float> m_auditionBuffer;
    std::unique_ptr<CaptureAudioProcessor> m_captureProcessor;
    std::atomic<double> m_captureStartSeconds { 0.0 };
    double m_sampleRate = 0.0;
    bool m_captureActive = false;
    std::atomic<int> m_captureStepsInProgress { 0 };

    juce::AbstractFifo m_snapshotFifo { kSnapshotQueueSize };
    std::array<TransportSnapshot, kSnapshotQueueSize> m_snapshotSlots {};
    std::vector<TransportSnapshot> m_snapshots;
    LambdaTimer m_timerDrainCapturedEvents;
    std::optional<TransportSnapshot> m_lastQueued;
    TransportSnapshotBuilder m_builder;

    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread reads the capture start");

    JUCE_DECLARE_NON_COPYABLE (LyraxNonAraPlaybackRenderer)
};
