/*
 * Computes one spectrogram per region in a task started through a launcher. Before the launch, the
 * properties of each region's audio source are copied and a reader is made for it, and the
 * returned future is kept. The task goes through the clips in order; the mono conversion calls
 * back into this object for its samples, which come from the reader of the clip in hand. Results
 * are appended without a lock, so they may be read only once the future is ready.
 */
#include "ara/SpectrogramTask.h"

#include "analysis/LyraxAlgoHelpers.h"
#include "analysis/SimpleSpeexResampler.h"
#include "ara/LyraxDocumentController.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/HostAudioReader.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The peak of every clip is brought to 1/1.05 of full scale.
constexpr double normalisedPeak = 0.952380952;
constexpr double referenceFrequency = 440.0;
constexpr float pitchShift = 0.0f;

const arakit::AudioSource& sourceOf (const arakit::PlaybackRegion& region)
{
    return region.getAudioModification().getAudioSource();
}

/** Scales the samples so that the largest finite magnitude becomes the normalised peak;
    silence, and a buffer with no finite sample, stay as they are. */
void normalisePeak (std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const auto sample : samples)
        if (std::isfinite (sample))
            peak = std::max (peak, std::abs (sample));

    if (peak == 0.0f)
        return;

    // With a peak of 0.5 the gain is about 1.905, so 0.5 becomes 0.952 and -0.25 becomes -0.476.
    const auto gain = static_cast<float> (normalisedPeak / static_cast<double> (peak));
    for (auto& sample : samples)
        sample *= gain;
}

// Rethrowing is how the type behind the pointer is reached, so the pointer must not be null.
juce::String describe (const std::exception_ptr& failure)
{
    try
    {
        std::rethrow_exception (failure);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "an exception of unknown type";
    }
}
} // namespace

SpectrogramTask::SpectrogramTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region, juce::String key,
                                  juce::Colour fallbackColour)
    : regionSequence (sequence),
      playbackRegion (region),
      trackKey (std::move (key)),
      colour (fallbackColour)
{
}

SpectrogramTask::~SpectrogramTask()
{
    // The flag goes up first so that the task stops at its next check. The wait must come before
    // the clean-up, because the task uses the readers, the results and this object. A future that
    // was never set must not be waited on.
    cancelRequested = true;
    if (future.valid())
        future.wait();
    results.clear();
    readers.clear();
}

juce::Colour SpectrogramTask::clipColour (const arakit::PlaybackRegion& region, juce::Colour fallback)
{
    if (region.getColour().has_value())
        return LyraxDocumentController::colourFromHost (*region.getColour());
    if (const auto* sequence = region.getRegionSequence(); sequence != nullptr && sequence->getColour().has_value())
        return LyraxDocumentController::colourFromHost (*sequence->getColour());
    return fallback;
}

void SpectrogramTask::startAnalysis (const lyrax::ara::TaskLauncher& launcher)
{
    // No earlier run may still be going, since these lists are emptied without a lock. Readers and
    // clips are filled in step with the regions: index i means the same region in all three.
    readers.clear();
    clips.clear();
    for (auto* region : regions)
    {
        const auto& source = sourceOf (*region);
        readers.push_back (std::make_unique<arakit::HostAudioReader> (source));

        Clip clip;
        clip.sampleCount = source.getSampleCount();
        clip.sampleRate = source.getSampleRate();
        clip.channelCount = source.getChannelCount();
        clip.sourceName = source.getName().value_or (juce::String());
        clip.colour = clipColour (*region, colour);
        clips.push_back (clip);
    }

    // Prepared before the launch, because the task may append as soon as the launcher has it.
    results.clear();
    results.reserve (regions.size());

    try
    {
        future = launcher ([this] { run(); });
    }
    catch (...)
    {
        readers.clear();
        clips.clear();
        throw;
    }
}

void SpectrogramTask::cancelSynchronously()
{
    // The flag is not lowered again afterwards, so a later run would handle no clip.
    cancelRequested = true;
    if (future.valid())
        future.wait();
    results.clear();
}

bool SpectrogramTask::hasFinished() const
{
    // False before a launch. The zero timeout polls without blocking; a launcher must not return a
    // deferred future, which would never report ready.
    return future.valid() && future.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

bool SpectrogramTask::usesAudioSource (const arakit::AudioSource* source) const
{
    return std::any_of (regions.begin(), regions.end(),
                        [source] (const arakit::PlaybackRegion* region) { return &sourceOf (*region) == source; });
}

bool SpectrogramTask::readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers)
{
    if (cancelRequested.load() || currentReader == nullptr)
        return false;
    return currentReader->readAudioSamples (startSample, numSamples, channelBuffers);
}

//==============================================================================
void SpectrogramTask::run()
{
    for (size_t i = 0; i < readers.size() && ! cancelRequested.load(); ++i)
    {
        currentReader = readers[i].get();

        std::shared_ptr<SpectrogramGaborator> result;
        // Caught per clip, so one failure costs one spectrogram and the remaining clips still run.
        try
        {
            result = analyse (clips[i]);
        }
        catch (...)
        {
            juce::Logger::writeToLog ("The spectrogram of '" + clips[i].sourceName + "' could not be computed: "
                                      + describe (std::current_exception()));
        }

        currentReader = nullptr;
        // A failed clip still adds an entry, which keeps the results aligned with the regions: if
        // the second of three fails, the middle entry is null. After a cancel the list can be
        // shorter.
        results.push_back (cancelRequested.load() ? nullptr : std::move (result));
    }
}

std::shared_ptr<SpectrogramGaborator> SpectrogramTask::analyse (const Clip& clip)
{
    const auto sourceName = clip.sourceName.isNotEmpty() ? clip.sourceName : juce::String ("no name");

    // Checked before anything is allocated: the analysis counts its samples in an int.
    if (! std::isfinite (clip.sampleRate) || ! (clip.sampleRate > 0.0))
    {
        juce::Logger::writeToLog ("The spectrogram of '" + sourceName + "' was skipped: its sample rate "
                                  + juce::String (clip.sampleRate) + " is not a positive number.");
        return {};
    }

    const auto sampleCount = std::max<juce::int64> (clip.sampleCount, 0);
    // Worked out in double, so a large count cannot overflow an integer. At twice the analysis
    // rate, 1000001 samples give 500000.5, which is rounded to 500001.
    const auto analysedCount = clip.sampleRate == analysisSampleRate
                                   ? static_cast<double> (sampleCount)
                                   : std::round (static_cast<double> (sampleCount) * analysisSampleRate / clip.sampleRate);
    if (analysedCount > static_cast<double> (std::numeric_limits<int>::max()))
    {
        juce::Logger::writeToLog ("The spectrogram of '" + sourceName + "' was skipped: its " + juce::String (sampleCount)
                                  + " samples are too many to analyse.");
        return {};
    }

    std::vector<float> mono;
    LyraxAlgoHelpers::getAndConvertAudioToMono (this, 0, sampleCount, clip.sampleRate,
                                                static_cast<unsigned int> (std::max (clip.channelCount, 0)), mono);

    if (! mono.empty())
        normalisePeak (mono);

    if (clip.sampleRate != analysisSampleRate)
    {
        SimpleSpeexResampler resampler (clip.sampleRate, analysisSampleRate);
        std::vector<float> resampled;
        resampler.process (mono.data(), mono.size(), resampled);
        mono = std::move (resampled); // the source-rate buffer goes here
    }

    // A cancelled read can leave the samples incomplete, so they are dropped before the transform.
    if (cancelRequested.load())
        return {};

    notifyAnalysisProgressUpdated (0.3f);
    notifyAnalysisProgressUpdated (0.4f);

    if (cancelRequested.load())
        return {};

    // Two clips of the same source on one track get the same name, the track key followed by, for
    // instance, |Bass:spec.
    auto spectrogram = std::make_shared<SpectrogramGaborator> (trackKey + "|" + sourceName + ":spec", clip.colour);
    // The cast of the length to int relies on the count check made above.
    spectrogram->ProcessAudio (mono.data(), static_cast<int> (mono.size()), analysisSampleRate, bandsPerOctave, timeStep,
                               referenceFrequency, pitchShift, clip.colour);
    notifyAnalysisProgressUpdated (0.9f);
    return spectrogram;
}
