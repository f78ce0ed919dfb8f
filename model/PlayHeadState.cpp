/*
 * Carries the host's transport from the audio thread to the views. `update` writes atomics and
 * posts a message for each change; handlers on the message thread then call the listeners. Display
 * queries take another path: the first one in a message-loop turn picks a time source, caches it
 * and compares any snapshot with what was last announced. While the cached time comes from a
 * snapshot, the handlers for this instance's own changes stay silent, so the listeners hear one
 * source at a time. Requests go the other way, through the document's playback controller.
 */
#include "model/PlayHeadState.h"

#include "platform/arakit/Document.h"
#include "platform/arakit/DocumentController.h"
#include "platform/arakit/HostContentReader.h"
#include "platform/arakit/MusicalContext.h"
#include "platform/arakit/TempoConverter.h"

#include <juce_events/juce_events.h>

namespace
{
// Looks the manager up without creating one, so asking from an audio thread has no side effect.
// With no manager, every thread counts as off the message thread.
bool isOnMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

// Differs from isOnMessageThread in also turning false once quitting has begun, when a posted
// message might not be delivered any more.
bool canPostMessages()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && ! messageManager->hasStopMessageBeenSent();
}

// The context's tempo map; without tempo content from the host, the converter's own
// 120 BPM from time 0. The reader is gone before this returns.
arakit::TempoConverter tempoMapOf (const arakit::MusicalContext& context)
{
    using TempoReader = arakit::HostContentReader<arakit::ContentTempoEntry>;
    if (! TempoReader::isAvailable (context))
        return arakit::TempoConverter ({});

    const TempoReader reader (context);
    return arakit::TempoConverter (reader);
}

// Leaves out the snapshot's seconds. The quarter positions are compared exactly, so even a tiny
// move of a loop point counts as a change.
bool sameLoopAndPlayState (const lyrax::DisplayTransportSnapshot& a, const lyrax::DisplayTransportSnapshot& b)
{
    return a.playing == b.playing && a.looping == b.looping && a.loopValid == b.loopValid
           && a.loopStartQuarters == b.loopStartQuarters && a.loopEndQuarters == b.loopEndQuarters;
}
} // namespace

PlayHeadState::PlayHeadState()
    : displayTimeCache (std::make_shared<DisplayTimeCache>()),
      notifications (std::make_shared<AsyncNotifications>())
{
    // The block holding this back pointer is allocated separately, because messages already queued
    // may outlive the object and need something valid to check.
    notifications->owner = this;
}

PlayHeadState::~PlayHeadState()
{
    {
        // Clearing the owner comes first: a handler running on another thread finishes before the
        // lock is granted, and later ones find null. When a listener destroys this object from
        // inside a handler, the same thread already holds the mutex, which is why it must be
        // recursive.
        const std::lock_guard<std::recursive_mutex> lock (notifications->mutex);
        notifications->owner = nullptr;
    }

    // Unregisters from a context that is still alive, which would otherwise keep a pointer to a
    // destroyed listener.
    setMusicalContext (nullptr);
}

void PlayHeadState::setMusicalContext (arakit::MusicalContext* context)
{
    // Setting the same context again must not register this object a second time.
    if (context == musicalContext)
        return;

    if (musicalContext != nullptr)
        musicalContext->removeListener (this);

    musicalContext = context;

    if (musicalContext != nullptr)
        musicalContext->addListener (this);
}

void PlayHeadState::willDestroyMusicalContext (arakit::MusicalContext* context)
{
    // The context is still alive during this call, so the listener can be removed in the normal
    // way. A context other than the held one is ignored.
    if (context == musicalContext)
        setMusicalContext (nullptr);
}

arakit::HostPlaybackController* PlayHeadState::getHostPlaybackController() const
{
    return araDocument != nullptr ? araDocument->getDocumentController().getHostPlaybackController() : nullptr;
}

// The lambda holds its own reference to the shared block, keeping the mutex alive until the lock
// is released even if the handler destroys the owner. Handlers receive the block rather than the
// owner so that they can look again after calling listeners.
template <typename Handler>
void PlayHeadState::postNotification (Handler&& handler) const
{
    if (! canPostMessages())
        return;

    juce::MessageManager::callAsync ([shared = notifications, handler = std::forward<Handler> (handler)] {
        const std::lock_guard<std::recursive_mutex> lock (shared->mutex);
        if (shared->owner != nullptr)
            handler (*shared);
    });
}

void PlayHeadState::update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, double, bool withLoop)
{
    if (! position.hasValue())
    {
        isLooping = false;
        isPlaying = false;
        return;
    }

    const bool playing = position->getIsPlaying();
    // The exchange stores the new flag and returns the old one in a single step, so a steady state
    // posts nothing, however many blocks pass.
    if (isPlaying.exchange (playing) != playing)
        postNotification ([playing] (AsyncNotifications& shared) { onPlayingMessage (shared, playing); });

    timeInSeconds = position->getTimeInSeconds().orFallback (0.0);

    if (! withLoop)
        return;

    const bool looping = position->getIsLooping();
    if (isLooping.exchange (looping) != looping)
        postNotification ([looping] (AsyncNotifications& shared) { onLoopEnabledMessage (shared, looping); });

    // A host that reports no loop points leaves the previous ones in place.
    if (const auto loop = position->getLoopPoints())
    {
        if (loop->ppqStart != loopStartQuarters.load() || loop->ppqEnd != loopEndQuarters.load())
        {
            // Stored before posting, so that the next block with the same points finds them equal
            // and posts no duplicate. The message carries its own copy and does not depend on
            // later writes.
            loopStartQuarters = loop->ppqStart;
            loopEndQuarters = loop->ppqEnd;
            postNotification ([start = loop->ppqStart, end = loop->ppqEnd] (AsyncNotifications& shared) {
                onLoopPointsMessage (shared, start, end);
            });
        }
    }
}

double PlayHeadState::GetDisplayPlayheadTime() const
{
    // The cache is not synchronised for other threads; they get the atomic written by `update` and
    // never run the hooks.
    if (! isOnMessageThread())
        return timeInSeconds;

    auto& cache = *displayTimeCache;
    // The flag is cleared before the hooks run, so a query made from inside one returns the
    // previous time instead of recursing.
    if (! cache.needsRefresh.exchange (false))
        return cache.seconds;

    std::optional<double> hostTime;
    std::optional<lyrax::DisplayTransportSnapshot> snapshot;

    if (hostPlayPosition)
        hostTime = hostPlayPosition();

    // The snapshot is fetched only when the host gave no time. A host time therefore leaves
    // `fromSnapshot` false, and the playing state then comes from this instance's own blocks.
    if (! hostTime.has_value() && displaySnapshot)
        snapshot = displaySnapshot();

    cache.seconds = hostTime.has_value() ? *hostTime : snapshot.has_value() ? snapshot->seconds
                                                                            : timeInSeconds.load();
    cache.snapshotPlaying = snapshot.has_value() && snapshot->playing;
    cache.fromSnapshot = snapshot.has_value();

    if (displayQueryStats)
        displayQueryStats (cache.seconds, hostTime.has_value(), snapshot.has_value());

    // Every query until this message runs gets the same time: one computation serves
    // all the views that paint in one turn of the message loop.
    if (canPostMessages())
        juce::MessageManager::callAsync ([sharedCache = displayTimeCache] { sharedCache->needsRefresh = true; });

    // This only posts messages, so no listener runs inside a query, which may come from a view
    // that is painting.
    announceSnapshotChange (snapshot);
    return cache.seconds;
}

// Comparing with the last announcement alone is not enough: `update` may since have written this
// instance's own loop state over the snapshot's. If the snapshot loops but `isLooping` has gone
// back to false, the snapshot is announced again to restore it. Loop points are compared with the
// stored ones only when the snapshot marks them valid.
void PlayHeadState::announceSnapshotChange (const std::optional<lyrax::DisplayTransportSnapshot>& snapshot) const
{
    auto& cache = *displayTimeCache;

    if (snapshot.has_value())
    {
        // The time moves on every block; only a change of what the listeners see counts.
        const bool unchanged = cache.lastSnapshot.has_value() && sameLoopAndPlayState (*cache.lastSnapshot, *snapshot)
                               && snapshot->looping == isLooping.load()
                               && (! snapshot->loopValid
                                   || (snapshot->loopStartQuarters == loopStartQuarters.load()
                                       && snapshot->loopEndQuarters == loopEndQuarters.load()));
        if (unchanged)
            return;

        cache.lastSnapshot = snapshot;
        // Each announcement outdates the ones still queued: if 4 and 5 are both pending, the
        // handler for 4 sees a sequence of 5 and returns.
        const auto sequence = ++cache.sequence;
        postNotification ([announced = *snapshot, sequence] (AsyncNotifications& shared) {
            onSnapshotMessage (shared, announced, sequence);
        });
    }
    else if (cache.lastSnapshot.has_value())
    {
        // Resetting makes the loss of the snapshot announced once, not on every query that finds
        // none.
        cache.lastSnapshot.reset();
        const auto sequence = ++cache.sequence;
        postNotification ([sequence] (AsyncNotifications& shared) { onSnapshotGoneMessage (shared, sequence); });
    }
}

bool PlayHeadState::IsDisplayPlaying() const
{
    if (! isOnMessageThread())
        return isPlaying;

    // Called for its effect on the cache: it refreshes the two snapshot fields read below if they
    // are out of date.
    GetDisplayPlayheadTime();
    return displayTimeCache->fromSnapshot ? displayTimeCache->snapshotPlaying : isPlaying.load();
}

//==============================================================================
// Handlers of the posted messages. Each runs on the message thread under the
// notifications' mutex, with the owner known to exist when it starts; a listener may
// destroy the owner, so the owner is looked up again after calling listeners.

void PlayHeadState::onPlayingMessage (AsyncNotifications& shared, bool playing)
{
    auto& owner = *shared.owner;
    if (owner.displayTimeCache->fromSnapshot)
        return; // a display snapshot owns the announcements

    owner.displayIsPlaying = playing;
    owner.listeners.call ([playing] (Listener& l) { l.onIsPlayingChanged (playing); });
}

void PlayHeadState::onLoopEnabledMessage (AsyncNotifications& shared, bool looping)
{
    auto& owner = *shared.owner;
    if (owner.displayTimeCache->fromSnapshot)
        return;

    owner.notifyLoopEnabled (looping);
}

void PlayHeadState::onLoopPointsMessage (AsyncNotifications& shared, double startQuarters, double endQuarters)
{
    auto& owner = *shared.owner;
    if (owner.displayTimeCache->fromSnapshot)
        return;

    owner.applyLoopPoints (startQuarters, endQuarters);
}

void PlayHeadState::onSnapshotMessage (AsyncNotifications& shared, const lyrax::DisplayTransportSnapshot& snapshot,
                                       std::uint64_t sequence)
{
    // Must come before any state is touched, or an old announcement could briefly undo a newer
    // one.
    if (sequence != shared.owner->displayTimeCache->sequence)
        return; // only the newest announcement is applied

    if (snapshot.playing != shared.owner->displayIsPlaying)
    {
        shared.owner->displayIsPlaying = snapshot.playing;
        shared.owner->listeners.call ([&snapshot] (Listener& l) { l.onIsPlayingChanged (snapshot.playing); });
        if (shared.owner == nullptr)
            return;
    }

    auto& owner = *shared.owner;
    // Stored even when the listeners already know the value, because the next snapshot comparison
    // reads this atomic.
    owner.isLooping = snapshot.looping;
    if (snapshot.looping != owner.displayLoopEnabled)
        owner.notifyLoopEnabled (snapshot.looping);

    // `owner` refers to the object itself, so it may be used further only after this check shows
    // that the loop listeners did not destroy it.
    if (shared.owner == nullptr || ! snapshot.loopValid)
        return;

    if (snapshot.loopStartQuarters != owner.loopStartQuarters.load() || snapshot.loopEndQuarters != owner.loopEndQuarters.load())
    {
        owner.loopStartQuarters = snapshot.loopStartQuarters;
        owner.loopEndQuarters = snapshot.loopEndQuarters;
        owner.applyLoopPoints (snapshot.loopStartQuarters, snapshot.loopEndQuarters);
    }
}

void PlayHeadState::onSnapshotGoneMessage (AsyncNotifications& shared, std::uint64_t sequence)
{
    if (sequence != shared.owner->displayTimeCache->sequence)
        return;

    // The display falls back to the host's own values.
    const bool playing = shared.owner->isPlaying;
    if (playing != shared.owner->displayIsPlaying)
    {
        shared.owner->displayIsPlaying = playing;
        shared.owner->listeners.call ([playing] (Listener& l) { l.onIsPlayingChanged (playing); });
    }

    if (shared.owner == nullptr)
        return;

    // Read after the playing listeners have run, so it reflects the state at this moment rather
    // than at the time of posting.
    const bool looping = shared.owner->isLooping;
    if (looping != shared.owner->displayLoopEnabled)
        shared.owner->notifyLoopEnabled (looping);
}

void PlayHeadState::notifyLoopEnabled (bool looping)
{
    displayLoopEnabled = looping;
    listeners.call ([looping] (Listener& l) { l.onLoopEnableChanged (looping); });
}

//==============================================================================
// Requests to the host. They take effect when the host's next blocks report them.

void PlayHeadState::JumpPlayheadToTime (double seconds)
{
    auto* controller = getHostPlaybackController();
    // The controller is tested first, so without a host no display query is made.
    if (controller != nullptr && seconds != GetDisplayPlayheadTime())
        controller->requestSetPlaybackPosition (seconds);
}

// `isLooping` is left alone here. When the host later reports the change, the listeners may be
// told the same value again.
void PlayHeadState::SetIsLooping (bool shouldLoop)
{
    if (isLooping == shouldLoop)
        return;

    if (auto* controller = getHostPlaybackController())
        controller->requestEnableCycle (shouldLoop);

    listeners.call ([shouldLoop] (Listener& l) { l.onLoopEnableChanged (shouldLoop); });
}

void PlayHeadState::SetLoopingRange (const juce::Range<float>& seconds)
{
    if (seconds == loopRange.load())
        return;

    // Stored before looking for a host, so the range is kept without one; in that case the
    // listeners are not called.
    loopRange = seconds;

    auto* controller = getHostPlaybackController();
    if (controller == nullptr)
        return;

    // A range to loop switches the cycle on; an empty one switches it off.
    controller->requestEnableCycle (! seconds.isEmpty());
    controller->requestSetCyclePosition (seconds.getStart(), seconds.getLength());
    listeners.call ([&seconds] (Listener& l) { l.onLoopRangeChanged (seconds); });
}

// With a constant 120 BPM from time 0, loop points at quarters 8 and 16 become 4 s and 8 s.
// Without a context there is no tempo map, and the previous range stays.
void PlayHeadState::applyLoopPoints (double startQuarters, double endQuarters)
{
    if (musicalContext == nullptr)
        return;

    const auto tempoMap = tempoMapOf (*musicalContext);
    const auto start = static_cast<float> (tempoMap.getTimeForQuarter (startQuarters));
    const auto end = static_cast<float> (tempoMap.getTimeForQuarter (endQuarters));
    // An end before the start gives an empty range at the start, not a reversed one.
    const juce::Range<float> range (start, juce::jmax (end, start));

    loopRange = range;
    listeners.call ([&range] (Listener& l) { l.onLoopRangeChanged (range); });
}
