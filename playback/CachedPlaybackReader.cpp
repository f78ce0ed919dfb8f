/*
 * Serves JUCE's AudioFormatReader reads from a playback sample cache in place of an input stream.
 * A read copies out of the snapshot in a read scope, which is either held across many reads by
 * holdScope or acquired and released around a single one. Both ways go through readThrough, which
 * gives silence and false when the snapshot does not fit this reader. While a scope is held,
 * allReadsComplete gathers the results of its reads.
 */
#include "playback/CachedPlaybackReader.h"

#include <algorithm>

namespace lyrax::ara
{
CachedPlaybackReader::CachedPlaybackReader (PlaybackSampleCache& cacheToRead,
                                            double rate,
                                            int channels,
                                            juce::int64 length)
    : juce::AudioFormatReader (nullptr, "ARA resident playback"),
      cache (&cacheToRead)
{
    sampleRate = rate;
    // Clamped before the cast, as -1 would otherwise wrap to a huge unsigned count.
    numChannels = static_cast<unsigned int> (std::max (channels, 0));
    lengthInSamples = length;
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

CachedPlaybackReader::~CachedPlaybackReader()
{
    // A scope still held goes back to the cache here, so the cache must outlive this reader.
    releaseHeldScope();
}

void CachedPlaybackReader::holdScope (int* retries) noexcept
{
    // Holding again first returns the earlier scope, which would otherwise be overwritten and
    // never released.
    releaseHeldScope();
    heldScope = cache->acquireReadScope (retries);
    holdsScope = true;
    allReadsComplete = true;
}

void CachedPlaybackReader::releaseHeldScope() noexcept
{
    if (! holdsScope)
        return;

    cache->releaseReadScope (heldScope);
    holdsScope = false;
}

bool CachedPlaybackReader::readThrough (const PlaybackSampleCache::ReadScope& scope,
                                        float* const* dest,
                                        int numDestChannels,
                                        int destStart,
                                        juce::int64 sourceStart,
                                        int numSamples,
                                        int firstSourceChannel) const noexcept
{
    const auto& snapshot = *scope.snapshot;
    bool usable = snapshot.sampleRate == sampleRate && snapshot.numChannels == static_cast<int> (numChannels);

    if (usable && requireResidentPages)
    {
        // Clipped to the source: positions outside it read as zeros in any mode. The sum
        // cannot overflow, as the length limits both ends.
        const auto start = std::max (sourceStart, juce::int64 { 0 });
        // With a length of 1000, a read of 200 from 900 checks 900 to 1000, and a read of 100 from
        // -50 checks 0 to 50.
        const auto end = sourceStart > lengthInSamples - numSamples ? lengthInSamples : sourceStart + numSamples;
        usable = snapshot.lengthInSamples == lengthInSamples && scope.hasCurrentPages (start, end);
    }

    if (! usable)
    {
        // The destination is overwritten so that no stale samples remain; null channels are
        // skipped and a negative count writes nothing.
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (dest[channel] != nullptr)
                std::fill_n (dest[channel] + destStart, std::max (numSamples, 0), 0.0f);

        return false;
    }

    return scope.copy (dest, numDestChannels, destStart, sourceStart, numSamples, firstSourceChannel);
}

bool CachedPlaybackReader::readSamples (int* const* destChannels,
                                        int numDestChannels,
                                        int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile,
                                        int numSamples)
{
    // The reader declares float data, so the destinations hold floats.
    const auto* dest = reinterpret_cast<float* const*> (destChannels);

    if (holdsScope)
    {
        const bool complete = readThrough (heldScope, dest, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
        // One incomplete read keeps this false until the next holdScope.
        allReadsComplete = allReadsComplete && complete;
        return complete;
    }

    auto scope = cache->acquireReadScope();
    const bool complete = readThrough (scope, dest, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    // Released only after the copy, which reads through the scope's snapshot.
    cache->releaseReadScope (scope);
    return complete;
}
} // namespace lyrax::ara
