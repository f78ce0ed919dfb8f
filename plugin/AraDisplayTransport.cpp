/*
 * Carries the host's play position from rendering to the display. A Source is a record guarded by
 * a sequence count: its writer publishes through atomics without a lock, and readSnapshot asks the
 * live sources who owns the edited track and reads the one to show. The transport keeps weak
 * references, so whoever registers a source must hold it. The transport's mutex is taken before a
 * source's, never the other way round.
 */
#include "plugin/AraDisplayTransport.h"

#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/PlaybackRegion.h"

#include <algorithm>

namespace lyrax
{
AraDisplayTransport::AraDisplayTransport()
    : readerCount (std::make_shared<std::atomic<int>> (0))
{
}

// The address serves purely as an identity. A null sequence gives key 0, for which findAnswer has
// no answer.
std::uint64_t AraDisplayTransport::trackKeyOf (const arakit::RegionSequence* sequence) noexcept
{
    return static_cast<std::uint64_t> (reinterpret_cast<std::uintptr_t> (sequence));
}

AraDisplayTransport::OwnsTrack AraDisplayTransport::ownsTrackOf (const arakit::EditorRenderer& renderer)
{
    // The renderer is captured by reference, so it must live until the source holding this
    // function is detached or gone.
    return [&renderer] (std::uint64_t trackKey) -> std::optional<bool> {
        const auto& sequences = renderer.getRegionSequences();
        const auto& regions = renderer.getPlaybackRegions();
        // Nothing assigned means unknown, not no: readSnapshot may then fall back on a lone
        // instance.
        if (sequences.empty() && regions.empty())
            return std::nullopt;

        const auto isKey = [trackKey] (const arakit::RegionSequence* sequence) { return trackKeyOf (sequence) == trackKey; };
        return std::any_of (sequences.begin(), sequences.end(), isKey)
               || std::any_of (regions.begin(), regions.end(),
                               [&isKey] (const arakit::PlaybackRegion* region) { return isKey (region->getRegionSequence()); });
    };
}

// Copies of one token count as a single reader, since the deleter runs once, when the last copy
// goes.
std::shared_ptr<void> AraDisplayTransport::addReader()
{
    auto counter = readerCount;
    counter->fetch_add (1);

    // The token points at the counter (so it is never null) and its deleter holds the
    // counter, which outlives the transport if it must.
    return std::shared_ptr<void> (counter.get(), [counter] (void*) { counter->fetch_sub (1); });
}

std::shared_ptr<AraDisplayTransport::Source> AraDisplayTransport::registerWriter (OwnsTrack ownsTrack)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (closed)
        return nullptr;

    sources.erase (std::remove_if (sources.begin(), sources.end(),
                                   [] (const std::weak_ptr<Source>& entry) { return entry.expired(); }),
                   sources.end());

    auto source = std::make_shared<Source> (std::move (ownsTrack), readerCount);
    sources.push_back (source);
    return source;
}

// Sources still held elsewhere live on, but later reads no longer reach them and registerWriter
// returns null.
void AraDisplayTransport::close()
{
    const std::lock_guard<std::mutex> lock (mutex);
    closed = true;
    sources.clear();
}

std::optional<DisplayTransportSnapshot> AraDisplayTransport::readSnapshot (std::uint64_t trackKey, double nowMs)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (closed)
        return std::nullopt;

    std::optional<DisplayTransportSnapshot> matched;
    std::shared_ptr<Source> firstCounted;
    bool firstAnswerDefinite = false;
    int numCounted = 0;

    for (const auto& entry : sources)
    {
        const auto source = entry.lock();
        if (source == nullptr || source->isDetached())
            continue;

        const auto answer = source->findAnswer (trackKey, nowMs);

        // Attached sources count whatever they answer, because the fallback below needs to know
        // that there is just one.
        if (++numCounted == 1)
        {
            firstCounted = source;
            firstAnswerDefinite = answer.has_value();
        }

        // An unknown answer fails this test as well as a no, as an empty optional is unequal to
        // true.
        if (answer != true)
            continue;

        const auto snapshot = source->readForDisplay (nowMs);
        // A claimant without a position is passed over, so it cannot clash with one that has a
        // position.
        if (! snapshot.has_value())
            continue;

        if (matched.has_value())
            return std::nullopt; // two instances claim the track: neither can be trusted

        matched = snapshot;
    }

    if (matched.has_value())
        return matched;

    // A single instance that renders nothing in particular (or any single one while no
    // track is edited) is the only transport there is.
    if (numCounted == 1 && ! firstAnswerDefinite)
        return firstCounted->readForDisplay (nowMs);

    // Reached, for example, by two sources that both answer unknown, or by a single one that
    // answers no.
    return std::nullopt;
}

//==============================================================================
AraDisplayTransport::Source::Source (OwnsTrack ownsTrackToUse, std::shared_ptr<std::atomic<int>> sharedReaderCount)
    : ownsTrack (std::move (ownsTrackToUse)),
      readerCount (std::move (sharedReaderCount))
{
}

void AraDisplayTransport::Source::writeBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                              bool isNonRealtime) noexcept
{
    // The reader count only saves work and orders no other data, so a relaxed load is enough.
    // Without a counter the source writes regardless.
    if ((readerCount != nullptr && readerCount->load (std::memory_order_relaxed) <= 0) || isDetached())
        return;

    const auto timeSeconds = position.hasValue() ? position->getTimeInSeconds() : juce::nullopt;
    // An offline render is published as having no position, so the display does not follow it.
    if (! timeSeconds.hasValue() || isNonRealtime)
    {
        write (false, 0.0, false, false, false, 0.0, 0.0);
        return;
    }

    // timeSeconds has a value only when position has one, so position can be dereferenced from
    // here on.
    const auto loopPoints = position->getLoopPoints();
    write (true, *timeSeconds, position->getIsPlaying(), position->getIsLooping(), loopPoints.hasValue(),
           loopPoints.hasValue() ? loopPoints->ppqStart : 0.0,
           loopPoints.hasValue() ? loopPoints->ppqEnd : 0.0);
}

void AraDisplayTransport::Source::writeEmpty() noexcept
{
    if (! isDetached())
        write (false, 0.0, false, false, false, 0.0, 0.0);
}

void AraDisplayTransport::Source::write (bool withPosition, double timeSeconds, bool isPlaying, bool isLooping,
                                         bool hasLoopPoints, double loopStart, double loopEnd) noexcept
{
    // An odd count marks a write in progress: 6 becomes 7, then 8 once the fields are stored. Load
    // and store are separate steps, so only one thread may write at a time.
    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed);

    // Orders the odd count before every field store below: a reader that sees any of
    // them also sees the count move.
    std::atomic_thread_fence (std::memory_order_release);

    if (! withPosition)
        invalidations.store (invalidations.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    hasPosition.store (withPosition, std::memory_order_relaxed);
    seconds.store (timeSeconds, std::memory_order_relaxed);
    playing.store (isPlaying, std::memory_order_relaxed);
    looping.store (isLooping, std::memory_order_relaxed);
    loopValid.store (hasLoopPoints, std::memory_order_relaxed);
    loopStartQuarters.store (loopStart, std::memory_order_relaxed);
    loopEndQuarters.store (loopEnd, std::memory_order_relaxed);

    // The release store makes the fields visible to a reader that acquires this even count.
    sequence.store (start + 2, std::memory_order_release);
}

void AraDisplayTransport::Source::detach()
{
    // The flag comes first because writers take no lock and look only at it. findAnswer calls
    // ownsTrack under the mutex, so once detach returns no call is running and none can start, and
    // what the function refers to may be destroyed.
    detached.exchange (true, std::memory_order_acq_rel);

    const std::lock_guard<std::mutex> lock (mutex);
    ownsTrack = nullptr;
    answerCache = {};
    lastSnapshot.reset();
}

std::optional<bool> AraDisplayTransport::Source::findAnswer (std::uint64_t key, double nowMs)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (key == 0 || ! ownsTrack)
        return std::nullopt;

    const auto withKey = std::find_if (answerCache.begin(), answerCache.end(),
                                       [key] (const CachedAnswer& entry) { return entry.key == key; });

    // Unknown answers are cached like definite ones, so a changed assignment can take up to
    // answerLifetimeMs to show.
    if (withKey != answerCache.end() && nowMs - withKey->timeMs < answerLifetimeMs)
        return withKey->answer;

    // The entry of the key, or else the oldest one (the first of equally old ones).
    const auto slot = withKey != answerCache.end()
                          ? withKey
                          : std::min_element (answerCache.begin(), answerCache.end(),
                                              [] (const CachedAnswer& a, const CachedAnswer& b) { return a.timeMs < b.timeMs; });

    const auto answer = ownsTrack (key);
    *slot = { key, answer, nowMs };
    return answer;
}

std::optional<DisplayTransportSnapshot> AraDisplayTransport::Source::readForDisplay (double nowMs)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (isDetached())
        return std::nullopt;

    // Has to run before the silence test, as it renews lastChangeMs when the count has moved. A
    // count that stands still longer than silenceMs means blocks have stopped arriving: the
    // position stays, shown as not playing.
    auto snapshot = readCoherent (nowMs);
    if (snapshot.has_value() && nowMs - lastChangeMs > silenceMs)
        snapshot->playing = false;

    return snapshot;
}

std::optional<DisplayTransportSnapshot> AraDisplayTransport::Source::readCoherent (double nowMs) const
{
    // The number of tries is bounded so that a writer halted in the middle of a write cannot hold
    // the reader here.
    for (int attempt = 0; attempt < readTries; ++attempt)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;

        DisplayTransportSnapshot read;
        const auto readHasPosition = hasPosition.load (std::memory_order_relaxed);
        read.seconds = seconds.load (std::memory_order_relaxed);
        read.playing = playing.load (std::memory_order_relaxed);
        read.looping = looping.load (std::memory_order_relaxed);
        read.loopValid = loopValid.load (std::memory_order_relaxed);
        read.loopStartQuarters = loopStartQuarters.load (std::memory_order_relaxed);
        read.loopEndQuarters = loopEndQuarters.load (std::memory_order_relaxed);
        const auto readInvalidations = invalidations.load (std::memory_order_relaxed);

        // Pairs with the writer's release fence: if any field above came from a newer
        // write, the count read next has moved on.
        std::atomic_thread_fence (std::memory_order_acquire);
        // A moved count means the fields may mix two writes, so they are thrown away and read
        // again.
        if (sequence.load (std::memory_order_relaxed) != before)
            continue;

        if (before != lastSeenSequence)
        {
            lastSeenSequence = before;
            lastChangeMs = nowMs;
        }

        std::optional<DisplayTransportSnapshot> snapshot;
        if (readHasPosition)
            snapshot = read;

        // Kept for a later call whose tries all fail, together with the invalidation count that
        // tells whether it still holds.
        lastSnapshot = snapshot;
        lastSnapshotInvalidations = readInvalidations;
        return snapshot;
    }

    // The writer kept the counter busy on every try: it is active now.
    lastChangeMs = nowMs;

    // The kept snapshot serves as long as no write has withdrawn the position since: 3
    // invalidations then and 3 now returns it, 4 now returns nothing.
    if (invalidations.load (std::memory_order_relaxed) == lastSnapshotInvalidations)
        return lastSnapshot;

    return std::nullopt;
}
} // namespace lyrax
