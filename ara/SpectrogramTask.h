#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"
#include "analysis/SpectrogramGaborator.h"
#include "ara/TaskLauncher.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

namespace arakit
{
class AudioSource;
class HostAudioReader;
class PlaybackRegion;
class RegionSequence;
} // namespace arakit

/** One spectrogram job of the ARA document controller: the constant-Q spectrogram images
    of one clip (a playback region) or of every clip of a track, for the note editor.

    For each of its regions it reads the whole audio source from the host, mixes it to
    mono, normalises its peak, resamples it to 48 kHz and renders a SpectrogramGaborator
    in the clip's colour, on a thread of its own; it leaves one spectrogram per region
    (empty for a clip it was cancelled in or could not analyse) for the controller's
    harvest. It is LyraxAnalysisCallbacks only so that the shared reading function reads
    through it: its reads go straight to the region's host reader and fail once the task
    is cancelled, so a cancellation waits for at most one read and one running analysis.

    The controller makes it, gives it its readers (start()), cancels and destroys it on the
    message thread. start() takes what the body needs of the host's objects (sample
    counts, rates, channel counts, names, colours) as they are then, so the body touches
    no host object but its own readers. `results` belongs to the task's thread until its
    body has ended, then to the message thread.
*/
class SpectrogramTask : public LyraxAnalysisCallbacks
{
public:
    static constexpr int kBandsPerOctave = 108;
    static constexpr int kTimeStep = 512;
    static constexpr int kAnalysisSampleRate = 48000;

    /** @param sequence  the track; not owned
        @param region    the clip, or null for every clip of the track; not owned
        @param trackKey  the track's name, the first part of each image's layer name
        @param colour    for a clip whose region and track have no host colour */
    SpectrogramTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region, juce::String trackKey,
                     juce::Colour colour);

    /** Waits for the body when it was started, then destroys the readers at the host. */
    ~SpectrogramTask() override;

    /** Makes one host reader per region and takes the clips' audio properties and
        colours; then starts the body through the launcher. When the launcher throws, the
        readers are destroyed again and the exception passes on. */
    void startAnalysis (const lyrax::ara::TaskLauncher& launcher);

    /** Sets the cancel flag and waits for the body; releases the results. */
    void cancelSynchronously();

    bool wasStarted() const noexcept { return future.valid(); }

    /** Whether the body was started and has ended; never waits. */
    bool hasFinished() const;

    bool isCancelled() const noexcept { return cancelRequested.load(); }

    /** Whether one of the regions plays the source. */
    bool usesAudioSource (const arakit::AudioSource* source) const;

    /** The clip colour of a region: its host colour, else its track's, else `fallback`. */
    static juce::Colour clipColour (const arakit::PlaybackRegion& region, juce::Colour fallback);

    //==============================================================================
    // LyraxAnalysisCallbacks, on the task's thread

    void notifyAnalysisProgressStarted() override {}
    void notifyAnalysisProgressUpdated (float) override {}
    void notifyAnalysisProgressCompleted() override {}

    /** Reads through the current clip's reader at once; false once the task is cancelled
        or when the host fails. */
    bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) override;

    bool shouldCancel() const override { return cancelRequested.load(); }

    //==============================================================================
    arakit::RegionSequence* regionSequence;
    arakit::PlaybackRegion* playbackRegion;
    juce::String trackKey;
    juce::Colour colour;
    const int bandsPerOctave = kBandsPerOctave;
    const int timeStep = kTimeStep;
    const int analysisSampleRate = kAnalysisSampleRate;

    /** The clips to analyse, in order. */
    std::vector<arakit::PlaybackRegion*> regions;

    /** One reader per region, made by startAnalysis. */
    std::vector<std::unique_ptr<arakit::HostAudioReader>> readers;

    /** One entry per analysed clip, in order; empty for a clip that was cancelled or
        could not be analysed. */
    std::vector<std::shared_ptr<SpectrogramGaborator>> results;
    std::future<void> future;
    std::atomic<bool> cancelRequested { false };

private:
    /** What the body needs of one region, taken on the message thread at the start. */
    struct Clip
    {
        juce::int64 sampleCount = 0;
        double sampleRate = 0.0;
        int channelCount = 0;
        juce::String sourceName;
        juce::Colour colour;
    };

    void run();
    std::shared_ptr<SpectrogramGaborator> analyse (const Clip& clip);

    std::vector<Clip> clips;
    arakit::HostAudioReader* currentReader = nullptr; // the task's thread only

    JUCE_DECLARE_NON_COPYABLE (SpectrogramTask)
};
