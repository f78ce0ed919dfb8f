#pragma once

#include "model/DisplayTransportSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace arakit
{
class EditorRenderer;
class RegionSequence;
} // namespace arakit

namespace lyrax
{
/** The host transports of the plug-in instances of one ARA document, for the editors
    of instances that receive no trustworthy transport of their own.

    Every instance that renders regions for the editor registers a Source and its audio
    thread publishes the host transport of each block into it without locks. The editor
    of an instance that only shows the view reads the Source of the instance rendering
    the edited track (identified by a track key) with readSnapshot.

    One per document, made by the document controller and shared with the processors
    that read it. Registration, closing and reading run on the message thread (or the
    host's thread that binds a processor); the lock order is the transport's mutex, then
    one Source's mutex. Writers never take either.
*/
class AraDisplayTransport
{
public:
    class Source;

    /** Whether the renderer behind a Source renders the track with the given key: true
        or false, or no answer when the renderer renders nothing at all. */
    using OwnsTrack = std::function<std::optional<bool> (std::uint64_t trackKey)>;

    /** How long an answer of OwnsTrack is reused, in milliseconds. */
    static constexpr double answerLifetimeMs = 250.0;

    /** A Source whose published transport has not changed for longer than this, in
        milliseconds, has stopped receiving blocks: it is read as not playing. */
    static constexpr double silenceMs = 500.0;

    AraDisplayTransport();

    /** The track key of a region sequence (its identity in the program); 0 for none.
        The editor sets it for the track it edits, and ownsTrackOf compares with it. */
    static std::uint64_t trackKeyOf (const arakit::RegionSequence* sequence) noexcept;

    /** OwnsTrack for an editor renderer: true when the key is one of the renderer's
        region sequences or the sequence of one of its playback regions, false when it
        renders other tracks only, no answer when it renders nothing. The renderer must
        outlive the answers asked of it (the Source is detached before it goes). Message
        thread. */
    static OwnsTrack ownsTrackOf (const arakit::EditorRenderer& renderer);

    /** Registers a reader. The count of readers goes up now and down when the last copy
        of the returned token is released; the token keeps the count alive by itself.
        While no reader exists, writers skip their per-block writes. */
    std::shared_ptr<void> addReader();

    /** Registers a writer that answers with `ownsTrack` and returns its Source, or null
        when the transport is closed. The transport keeps the Source weakly, so it goes
        when the caller releases it; expired entries are pruned here. */
    std::shared_ptr<Source> registerWriter (OwnsTrack ownsTrack);

    /** Closes the transport for good: every Source is forgotten and every later read or
        registration gets nothing. Called when the document goes. */
    void close();

    /** The transport to display for the track with key `trackKey` (0: no track), read at
        `nowMs` (the high-resolution millisecond counter).

        The one Source that owns the track gives its last coherent snapshot, marked not
        playing when it has been silent for more than silenceMs. With no owner, a single
        Source that renders nothing (or any single Source when the key is 0) is used.
        Two owners, or none to use, give nothing.
    */
    std::optional<DisplayTransportSnapshot> readSnapshot (std::uint64_t trackKey, double nowMs);

private:
    std::mutex mutex;
    std::vector<std::weak_ptr<Source>> sources; // registration order
    std::shared_ptr<std::atomic<int>> readerCount;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE (AraDisplayTransport)
};

/** The host transport of one editor-renderer instance, published under a sequence
    counter.

    The audio thread writes it once per block (writeBlock), prepareToPlay and
    releaseResources write it empty (writeEmpty); no lock, no allocation, no wait. Each
    write makes the counter odd, stores the fields and makes it even again, so a reader
    that sees the same even count before and after its reads holds one coherent write.
    The processor that registered it owns it and detaches it when it goes.
*/
class AraDisplayTransport::Source
{
public:
    Source (OwnsTrack ownsTrackToUse, std::shared_ptr<std::atomic<int>> sharedReaderCount);

    /** Audio thread, once per block. Nothing while no reader exists or once detached.
        A position with a time in seconds, rendered in real time, is published; anything
        else (no position, no time, offline rendering) publishes an empty transport. */
    void writeBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool isNonRealtime) noexcept;

    /** Publishes an empty transport unless detached, whatever the number of readers.
        Called by prepareToPlay and releaseResources. */
    void writeEmpty() noexcept;

    bool isDetached() const noexcept { return detached.load (std::memory_order_acquire); }

    /** The writing processor goes: writes stop, OwnsTrack and every cached answer and
        snapshot are forgotten. Message or host thread. */
    void detach();

private:
    friend class AraDisplayTransport;
    friend struct AraDisplayTransportTestAccess;

    struct CachedAnswer
    {
        std::uint64_t key = 0;
        std::optional<bool> answer;
        double timeMs = std::numeric_limits<double>::lowest();
    };

    static constexpr int numCachedAnswers = 4;
    static constexpr int readTries = 3;

    void write (bool withPosition, double timeSeconds, bool isPlaying, bool isLooping, bool hasLoopPoints,
                double loopStart, double loopEnd) noexcept;

    /** OwnsTrack's answer for `key`, reused for answerLifetimeMs. Takes the mutex. */
    std::optional<bool> findAnswer (std::uint64_t key, double nowMs);

    /** readCoherent under the mutex, marked not playing after silenceMs; nothing once
        detached. */
    std::optional<DisplayTransportSnapshot> readForDisplay (double nowMs);

    /** The last coherent write (three tries), or, while a writer keeps the counter
        busy, the previous coherent one unless an empty write came since. The caller
        holds the mutex. */
    std::optional<DisplayTransportSnapshot> readCoherent (double nowMs) const;

    // Written by the audio thread. Every field is atomic so that a torn read is
    // detected by the counter instead of being undefined.
    std::atomic<std::uint64_t> sequence { 0 }; // odd while a write is in progress
    std::atomic<std::uint64_t> invalidations { 0 };
    std::atomic<double> seconds { 0.0 };
    std::atomic<double> loopStartQuarters { 0.0 };
    std::atomic<double> loopEndQuarters { 0.0 };
    std::atomic<bool> playing { false };
    std::atomic<bool> looping { false };
    std::atomic<bool> loopValid { false };
    std::atomic<bool> hasPosition { false };

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);

    // The reader side.
    std::atomic<bool> detached { false };
    mutable std::mutex mutex; // guards everything below
    OwnsTrack ownsTrack;
    std::shared_ptr<std::atomic<int>> readerCount; // may be null: then always written
    std::array<CachedAnswer, numCachedAnswers> answerCache;
    mutable std::optional<DisplayTransportSnapshot> lastSnapshot;
    mutable std::uint64_t lastSnapshotInvalidations = 0;
    mutable std::uint64_t lastSeenSequence = std::numeric_limits<std::uint64_t>::max();
    mutable double lastChangeMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (Source)
};
} // namespace lyrax
