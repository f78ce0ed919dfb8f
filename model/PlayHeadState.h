#pragma once

#include "model/DisplayTransportSnapshot.h"
#include "base/OrderedListenerList.h"
#include "platform/arakit/MusicalContextListener.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace arakit
{
class Document;
class HostPlaybackController;
} // namespace arakit

/** Where the editor learns the host's transport: the play-head time to draw, whether
    the host plays, and its loop (cycle) state and range.

    One per processor. The audio thread feeds it once per block (update); the views read
    it on the message thread and listen to it. Changes of the playing and loop state
    reach the listeners as asynchronous messages on the message thread, never as calls
    from the audio thread.

    The time shown comes, in this order of preference, from the host's own play-position
    query, from the display transport snapshot of the instance rendering the edited
    track, or from the time of this instance's last block. The processor installs the
    three hooks that supply the first two and record each computation.

    In ARA mode the ARA editor view gives it the document, whose host receives the
    requests to move the play head and change the loop, and a musical context, whose
    tempo map turns the host's loop points into seconds; it forgets the context when the
    host destroys it. Without ARA neither is set: no request reaches a host.
*/
class PlayHeadState : private arakit::MusicalContextListener
{
public:
    /** Called on the message thread; every operation has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onIsPlayingChanged (bool isPlaying) { juce::ignoreUnused (isPlaying); }
        virtual void onLoopEnableChanged (bool isLooping) { juce::ignoreUnused (isLooping); }

        /** The loop range in seconds. */
        virtual void onLoopRangeChanged (const juce::Range<float>& range) { juce::ignoreUnused (range); }
    };

    /** The display time computed at most once per turn of the message loop, and the
        snapshot announcements made from it. Shared with the posted refresh messages.
        Message thread, except needsRefresh. */
    struct DisplayTimeCache
    {
        double seconds = 0.0;
        bool snapshotPlaying = false;                                // the playing flag of the snapshot last used
        bool fromSnapshot = false;                                   // whether the last computation used a snapshot
        std::optional<lyrax::DisplayTransportSnapshot> lastSnapshot; // last announced
        std::uint64_t sequence = 0;                                  // number of snapshot announcements made
        std::atomic<bool> needsRefresh { true };                     // while false, queries return seconds
    };

    /** Shared with every posted notification: the state clears `owner` under the mutex
        when it goes, so that late messages do nothing. */
    struct AsyncNotifications
    {
        std::recursive_mutex mutex;
        PlayHeadState* owner = nullptr;
    };

    PlayHeadState();
    ~PlayHeadState() override;

    /** The ARA document whose host receives the requests, or null. Set by the ARA editor
        view when it is built and cleared by it when it closes (the host destroys bound
        instances before their document). Message thread. */
    void setAraDocument (arakit::Document* document) noexcept { araDocument = document; }
    arakit::Document* getAraDocument() const noexcept { return araDocument; }

    /** The musical context whose tempo map converts loop points, or null; forgotten when
        the host destroys it. Message thread. */
    void setMusicalContext (arakit::MusicalContext* context);
    arakit::MusicalContext* getMusicalContext() const noexcept { return musicalContext; }

    /** Audio thread, once per block: the host position (none when the host has no play
        head, and from prepareToPlay and releaseResources). `withLoop` is true when the
        processor is bound to ARA; only then does the loop state follow the host. The
        double argument is not used. */
    void update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, double, bool withLoop);

    /** The play-head time to draw, in seconds. Any thread; off the message thread it is
        the time of the last block. */
    double GetDisplayPlayheadTime() const;

    /** Whether the display shows the host playing. Any thread. */
    bool IsDisplayPlaying() const;

    /** Message thread: asks the host to move its play head to `seconds`, unless it is
        shown there already. */
    void JumpPlayheadToTime (double seconds);

    /** Message thread: asks the host to switch its loop on or off (when it is not so
        already) and tells the listeners. The host's next block sets isLooping. */
    void SetIsLooping (bool shouldLoop);

    /** Message thread: stores a new loop range (seconds) and asks the host to loop it. */
    void SetLoopingRange (const juce::Range<float>& seconds);

    /** Message thread: converts host loop points (quarter notes) to the loop range in
        seconds through the musical context's tempo map and tells the listeners. */
    void applyLoopPoints (double startQuarters, double endQuarters);

    // Shared with the audio thread; views read isLooping and loopRange.
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> isLooping { false };
    std::atomic<double> loopStartQuarters { 0.0 };
    std::atomic<double> loopEndQuarters { 0.0 };
    std::atomic<juce::Range<float>> loopRange { juce::Range<float>() }; // seconds, one 64-bit value

    lyrax::OrderedListenerList<Listener> listeners; // message thread

    std::atomic<double> timeInSeconds { 0.0 }; // host time of the last block, 0 when none

    // The values last announced to the listeners. Message thread.
    bool displayIsPlaying = false;
    bool displayLoopEnabled = false;

    // Installed by the processor when it is built and emptied first when it goes.
    std::function<std::optional<double>()> hostPlayPosition;
    std::function<std::optional<lyrax::DisplayTransportSnapshot>()> displaySnapshot;
    std::function<void (double seconds, bool fromHostPosition, bool fromSnapshot)> displayQueryStats;

    const std::shared_ptr<DisplayTimeCache> displayTimeCache;
    const std::shared_ptr<AsyncNotifications> notifications;

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<juce::Range<float>>::is_always_lock_free);

private:
    // Kept private so that the context can be forgotten when the host destroys it.
    arakit::Document* araDocument = nullptr;
    arakit::MusicalContext* musicalContext = nullptr;

    void willDestroyMusicalContext (arakit::MusicalContext* context) override;

    /** The host's playback controller of the ARA document, or null. */
    arakit::HostPlaybackController* getHostPlaybackController() const;

    /** Posts `handler` to the message thread; it runs under the notifications' mutex and
        only while the state still exists. Dropped when there is no message manager or it
        is quitting. */
    template <typename Handler>
    void postNotification (Handler&& handler) const;

    static void onPlayingMessage (AsyncNotifications& shared, bool playing);
    static void onLoopEnabledMessage (AsyncNotifications& shared, bool looping);
    static void onLoopPointsMessage (AsyncNotifications& shared, double startQuarters, double endQuarters);
    static void onSnapshotMessage (AsyncNotifications& shared, const lyrax::DisplayTransportSnapshot& snapshot,
                                   std::uint64_t sequence);
    static void onSnapshotGoneMessage (AsyncNotifications& shared, std::uint64_t sequence);

    void announceSnapshotChange (const std::optional<lyrax::DisplayTransportSnapshot>& snapshot) const;
    void notifyLoopEnabled (bool looping);

    JUCE_DECLARE_NON_COPYABLE (PlayHeadState)
};
