#pragma once

#include "platform/arakit/AudioSource.h"
#include "platform/arakit/HostAudioReader.h"
#include "playback/PlaybackCacheLoader.h"
#include "playback/PlaybackSampleCache.h"

#include <memory>

/** The plug-in's ARA audio source: the host's recording with the readers through which
    the plug-in reads its samples.

    `analysisReader` serves the audio-to-MIDI task that transcribes the source, and
    `playbackReader` fills the playback sample cache. Both read 32-bit float samples and
    exist only while the host allows sample access and the source is active for the undo
    history: the document controller makes them with ensureAudioToMidiReader and destroys
    them with destroyReaders before access is withdrawn, before the source is deactivated
    and before it is destroyed.

    It also keeps the resident copy of the samples that playback reads (`playbackCache`),
    filled by the process's preparation workers through `cacheLoader` from
    `playbackReader`: stagePlaybackCache turns the source's playback regions into a fill
    request, which runs once the controller starts the loader (after an editing cycle).
    The controller marks the cache stale when regions or samples change, stops the loader
    before it destroys the readers, and empties the cache when the source is deactivated
    for undo.

    Made by the document controller's doCreateAudioSource. Message thread, except that a
    running audio-to-MIDI task reads through `analysisReader` between the controller's
    checks (the controller pauses or cancels the task before it destroys the reader), the
    preparation workers read through `playbackReader` while the loader runs, and the
    offline renderer calls waitForPlaybackSamples.
*/
class LyraxAraAudioSource : public arakit::AudioSource
{
public:
    LyraxAraAudioSource (arakit::Document& document, arakit::HostRef reference);
    ~LyraxAraAudioSource() override;

    /** Makes whichever of the two readers is missing, when the host allows sample access
        and the source is not deactivated for undo; otherwise makes nothing. */
    void ensureAudioToMidiReader();

    /** Destroys `analysisReader`, then `playbackReader` (the host is told of each). */
    void destroyReaders();

    /** Whether an audio-to-MIDI task may read the source now: sample access enabled, the
        source active and its analysis reader made. */
    bool isReadyForTranscription() const noexcept;

    /** Installs a fill request for the ranges the source's playback regions use, when the
        cache is stale or the last request failed, and there is a playback reader with
        sample access on an active source. Does not start it. */
    void stagePlaybackCache();

    /** Offline render thread: waits in 1 ms steps, holding no lock, until the range is
        resident at the source's current rate, channel count and length, or the loader has
        nothing left in flight; returns whether it is resident. */
    bool waitForPlaybackSamples (juce::Range<long long> range);

    /** The source's samples or properties changed: every cached page is stale and the
        next staging builds a new request. */
    void invalidatePlaybackSamples();

    /** Sets the cache stale and stops the loader; returns when no worker reads for it. */
    void stopPlaybackCache();

    std::unique_ptr<arakit::HostAudioReader> analysisReader;
    std::unique_ptr<arakit::HostAudioReader> playbackReader;
    lyrax::ara::PlaybackSampleCache playbackCache;
    lyrax::ara::PlaybackCacheLoader cacheLoader { playbackCache };
    bool playbackCacheStale = true;

    JUCE_DECLARE_NON_COPYABLE (LyraxAraAudioSource)
};
