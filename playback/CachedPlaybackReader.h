#pragma once

#include "playback/PlaybackSampleCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace lyrax::ara
{
/** The audio format reader that playback puts in front of an audio source's
    PlaybackSampleCache: format "ARA resident playback", 32-bit float samples, the
    source's rate, channel count and length, no input stream. It never reads the host.

    readSamples pins a snapshot for each call, or reads through the scope that the
    resampling adaptor holds for one block (holdScope / releaseHeldScope). Missing pages
    read as zeros and make the read return false. In strict mode (setRequireResidentPages,
    set per block for offline rendering) a read whose pages are not all present and of the
    cache's current generation produces only zeros and fails.

    Used by one rendering thread at a time; never locks or allocates while reading.
    Destroy it before its cache.
*/
class CachedPlaybackReader : public juce::AudioFormatReader
{
public:
    CachedPlaybackReader (PlaybackSampleCache& cache, double sampleRate, int numChannels, juce::int64 lengthInSamples);
    ~CachedPlaybackReader() override;

    /** The destination pointers are float pointers: the reader declares float data. */
    bool readSamples (int* const* destChannels,
                      int numDestChannels,
                      int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile,
                      int numSamples) override;

    /** Pins a scope for the reads of one block (giving back one still held) and starts
        a fresh record of whether those reads found all their pages. */
    void holdScope (int* retries = nullptr) noexcept;

    /** Gives the held scope back; nothing when none is held. */
    void releaseHeldScope() noexcept;

    bool holdsHeldScope() const noexcept { return holdsScope; }
    const PlaybackSampleCache::ReadScope& getHeldScope() const noexcept { return heldScope; }

    /** Whether every read through the held scope since holdScope found all its pages;
        reading it starts the record afresh. */
    bool takeAllReadsComplete() noexcept { return std::exchange (allReadsComplete, true); }

    /** Adds the outcome of a read made through the held scope elsewhere to the record. */
    void noteHeldRead (bool complete) noexcept { allReadsComplete = allReadsComplete && complete; }

    void setRequireResidentPages (bool shouldRequire) noexcept { requireResidentPages = shouldRequire; }
    bool requiresResidentPages() const noexcept { return requireResidentPages; }

    PlaybackSampleCache& getCache() const noexcept { return *cache; }

    /** Reads through a pinned scope with this reader's rules: zeros and false when the
        snapshot's rate or channel count differ from the reader's, or, in strict mode,
        when its length differs or a page is missing or stale. Destination channel i
        receives source channel firstSourceChannel + i. */
    bool readThrough (const PlaybackSampleCache::ReadScope& scope,
                      float* const* dest,
                      int numDestChannels,
                      int destStart,
                      juce::int64 sourceStart,
                      int numSamples,
                      int firstSourceChannel = 0) const noexcept;

private:
    PlaybackSampleCache* cache;
    PlaybackSampleCache::ReadScope heldScope;
    bool holdsScope = false;
    bool allReadsComplete = true;
    bool requireResidentPages = false;

    JUCE_DECLARE_NON_COPYABLE (CachedPlaybackReader)
};
} // namespace lyrax::ara
