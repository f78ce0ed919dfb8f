#include "playback/LyraxAraAudioSource.h"

#include "platform/arakit/AudioModification.h"
#include "platform/arakit/PlaybackRegion.h"

#include <cmath>
#include <optional>
#include <thread>

LyraxAraAudioSource::LyraxAraAudioSource (arakit::Document& document, arakit::HostRef reference)
    : arakit::AudioSource (document, reference)
{
}

LyraxAraAudioSource::~LyraxAraAudioSource()
{
    // The loader stops first (its destructor), so no worker reads through playbackReader
    // or fills the cache once they go.
    cacheLoader.stop();
}

void LyraxAraAudioSource::ensureAudioToMidiReader()
{
    if (! isSampleAccessEnabled() || isDeactivatedForUndoHistory())
        return;

    if (analysisReader == nullptr)
        analysisReader = std::make_unique<arakit::HostAudioReader> (*this);

    if (playbackReader == nullptr)
        playbackReader = std::make_unique<arakit::HostAudioReader> (*this);
}

void LyraxAraAudioSource::destroyReaders()
{
    analysisReader.reset();
    playbackReader.reset();
}

bool LyraxAraAudioSource::isReadyForTranscription() const noexcept
{
    return isSampleAccessEnabled() && ! isDeactivatedForUndoHistory() && analysisReader != nullptr;
}

namespace
{
/** The sample nearest to a time, or nothing for a time that is not finite or whose sample
    does not fit 64 bits. */
std::optional<juce::int64> sampleAt (double seconds, double sampleRate)
{
    const auto position = std::floor (seconds * sampleRate + 0.5);
    constexpr auto limit = 9.2e18; // below 2^63, so the conversion is defined
    if (! (std::isfinite (position) && std::abs (position) < limit))
        return std::nullopt;
    return static_cast<juce::int64> (position);
}
} // namespace

void LyraxAraAudioSource::stagePlaybackCache()
{
    if (playbackReader == nullptr || ! isSampleAccessEnabled() || isDeactivatedForUndoHistory())
        return;

    if (! playbackCacheStale && ! cacheLoader.isIdleAfterFailure())
        return;

    const auto rate = getSampleRate();
    lyrax::ara::PlaybackCacheLoader::Request request;
    request.sampleRate = rate;
    request.numChannels = getChannelCount();
    request.lengthInSamples = getSampleCount();
    request.generation = playbackCache.getGeneration();

    for (auto* modification : getAudioModifications())
    {
        if (modification->isDeactivatedForUndoHistory())
            continue;

        for (auto* region : modification->getPlaybackRegions())
        {
            const auto startTime = region->getStartInAudioModificationTime();
            const auto start = sampleAt (startTime, rate);
            const auto end = sampleAt (startTime + region->getDurationInAudioModificationTime(), rate);

            // A time the host gave as no number, or too far out, plays nothing.
            if (! start.has_value())
                request.sampleRanges.push_back ({ 0, 0 });
            else
                request.sampleRanges.push_back ({ *start, std::max (end.value_or (*start), *start) });
        }
    }

    // The workers read with this vector of channel pointers; the reader outlives every
    // read, as the loader is stopped before the readers are destroyed.
    request.read = [reader = playbackReader.get(), pointers = std::vector<void*> (static_cast<size_t> (std::max (getChannelCount(), 0)))] (
                       juce::AudioBuffer<float>& page, juce::int64 start, int count) mutable {
        auto* const* channels = page.getArrayOfWritePointers(); // also marks the page as not clear
        for (size_t channel = 0; channel < pointers.size(); ++channel)
            pointers[channel] = static_cast<int> (channel) < page.getNumChannels() ? channels[channel] : nullptr;
        return reader->readAudioSamples (start, count, pointers.data());
    };

    cacheLoader.install (std::move (request));
    playbackCacheStale = false;
}

bool LyraxAraAudioSource::waitForPlaybackSamples (juce::Range<long long> range)
{
    for (;;)
    {
        const auto rate = getSampleRate();
        const auto channels = getChannelCount();
        const auto length = getSampleCount();

        if (playbackCache.isReady (rate, channels, length, range))
            return true;

        if (cacheLoader.getCompletedSerial() >= cacheLoader.getRequestedSerial())
            return playbackCache.isReady (rate, channels, length, range);

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void LyraxAraAudioSource::invalidatePlaybackSamples()
{
    playbackCacheStale = true;
    playbackCache.bumpGeneration();
}

void LyraxAraAudioSource::stopPlaybackCache()
{
    playbackCacheStale = true;
    cacheLoader.stop();
}
