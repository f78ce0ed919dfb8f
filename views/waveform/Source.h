#pragma once

#include "base/RecursivePriorityInheritanceMutex.h"
#include "views/waveform/Clock.h"
#include "views/waveform/MemoryBudget.h"
#include "views/waveform/PeakPyramid.h"
#include "views/waveform/Worker.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lyrax::waveform
{
class Renderer;

/** The waveform data of one audio source: its overview (one PeakPyramid per channel)
    and, for views zoomed in closely, detail blocks of 32768 samples computed on demand
    at the resolution a view asks for.

    A cache creates it (through std::make_shared) with the cache's Worker and gives it
    either a reader or a file to open; the worker then reads the audio in slices of at
    most 32768 frames and fills the overview from the start, and the detail blocks that
    views request. Memory is bounded by the two process-wide MemoryBudgets: a source
    that cannot get the overview memory it wants takes a coarser resolution, refined
    when memory is freed elsewhere, and a source that no view draws may lose its
    overview to another source that needs room.

    Views attach through View (which makes the source active) and DetailView (a detail
    request), and copy what they draw while holding the source's mutex. New data is
    announced to change listeners (asynchronous, coalesced, message thread).

    Threads: the message thread for everything but useTimeSlice, which the worker runs.
    Every field from `evictWhenUnused` on is guarded by the source's recursive,
    priority-inheriting mutex. Lock order: a ViewOwner's mutex, then the idle registry's
    lock, then a source's mutex; never the registry's lock while holding a source's mutex.
*/
class Source : public juce::ChangeBroadcaster,
               private juce::TimeSliceClient
{
public:
    using Mutex = RecursivePriorityInheritanceMutex;
    using Lock = std::lock_guard<Mutex>;

    /** (first sample, samples per peak) of a detail block. */
    using BlockKey = std::pair<long long, int>;

    /** One Peak per screen column for each channel, computed while drawing. */
    using Columns = std::vector<std::vector<Peak>>;

    static constexpr size_t overviewLimitPerSource = 0x40000; // 256 KiB
    static constexpr long long baseSamplesPerPeak = 256;
    static constexpr int blockFrames = 32768; // detail block size and largest slice
    static constexpr int maximumDetailSamplesPerPeak = 32768;
    static constexpr size_t detailLimitPerRequest = 0x200000; // 2 MiB
    static constexpr int firstBackoffMs = 200;
    static constexpr int longestBackoffMs = 2000;
    static constexpr int idlePollMs = 1000;
    static constexpr juce::uint32 notificationSpacingMs = 40;
    static constexpr double contentHoldMs = 200.0;
    static constexpr double contentHoldLimitMs = 1000.0;

    /** Retry state after a failed read: delayMs 0 means no failure; retryAt is on the
        high-resolution millisecond counter. */
    struct Backoff
    {
        int delayMs = 0;
        double retryAt = 0.0;
    };

    /** The computed detail of one 32768-sample block: the raw audio (samples per peak 0)
        or the stored peaks at one resolution, channel 0's peaks first, then channel 1's... */
    struct DetailBlock
    {
        std::shared_ptr<juce::AudioBuffer<float>> samples;
        std::vector<StoredPeak> peaks;
        int frames = 0;
    };

    /** One view's wish for detail over [start, end) (start a multiple of 32768) at
        samplesPerPeak 0 (raw samples) or a power of two from 2 to 32768. `active` says
        whether its memory was granted. The view owns it; the source lists it weakly, so
        it dies with its view. Guarded by the source's mutex. */
    struct DetailRequest
    {
        long long start = 0;
        long long end = 0;
        int samplesPerPeak = 0;
        bool active = false;
    };

    /** What views hold of a source: they reach it only through this mutex, and the
        source's destructor clears `source` under it. */
    struct ViewOwner
    {
        Mutex mutex;
        Source* source = nullptr;
    };

    /** A view's attachment to a source; while attached, the source counts it as active.
        Message thread. */
    class View
    {
    public:
        View() = default;
        ~View() { reset(); }
        View (const View&) = delete;
        View& operator= (const View&) = delete;

        /** Detaches from the source (if it still exists), lowering its activity. */
        void reset();

        std::weak_ptr<ViewOwner> owner;
    };

    /** A view's detail request on a source. Message thread. */
    class DetailView
    {
    public:
        DetailView() = default;
        ~DetailView() { reset(); }
        DetailView (const DetailView&) = delete;
        DetailView& operator= (const DetailView&) = delete;

        /** Lets go of the request and has the source give back the memory no other
            request needs. */
        void reset();

        /** Lets go of the request without pruning (the caller prunes). */
        void detach();

        std::shared_ptr<DetailRequest> request;
        std::weak_ptr<ViewOwner> owner;
        std::uint64_t requestGeneration = 0;
    };

    /** What a source holds now, read under its mutex (for views and diagnostics). */
    struct Status
    {
        double sampleRate = 0.0;
        int numChannels = 0;
        long long length = 0;
        long long samplesPerPeak = baseSamplesPerPeak;
        bool overviewActive = false;
        bool overviewWanted = true;
        bool evictWhenUnused = true;
        bool readerFailed = false;
        bool hasReader = false;
        bool refining = false; // a coarser overview is kept while a finer one is scanned
        int activity = 0;
        std::uint64_t revision = 0;
        long long scannedHighWater = 0;
        long long scanPosition = 0;
        long long scanEnd = 0;
        long long rescanEnd = 0;
        double holdUntil = 0.0;
        Backoff overviewBackoff;
        Backoff detailBackoff;
        size_t overviewBytes = 0;
        size_t detailBytes = 0;
        std::vector<BlockKey> detailBlocks;
        std::vector<std::pair<BlockKey, Backoff>> failedBlocks;
    };

    explicit Source (std::shared_ptr<Worker> worker, const Clock& clock = Clock::system());
    ~Source() override;

    Source (const Source&) = delete;
    Source& operator= (const Source&) = delete;

    /** Resets the source to a format: frees every peak and detail block, forgets every
        request and, when the overview is active, sizes the overview within the budget.
        Does not notify. */
    void initialise (double sampleRate, int numChannels, long long lengthInSamples);

    /** Takes the source off the worker (waiting for a slice in progress), destroys the
        reader, forgets a pending file and prunes the detail. */
    void suspend();

    /** Gives the suspended source the reader to scan, clears its failures and puts it
        back on the worker when its overview is active. */
    void attachReader (std::unique_ptr<juce::AudioFormatReader> reader);

    /** Gives the suspended source a file to open on the worker thread (as attachReader). */
    void attachFile (const juce::File& file);

    /** After the audio changed: holds the scan for 200 ms after the latest change (at
        most 1000 ms after the first of a burst), discards work in flight and the detail
        blocks, and schedules a rescan of what was already scanned. */
    void holdForContentChange();

    /** Registers or updates a view's detail request over [start, end) (start a multiple
        of 32768) at samplesPerPeak (0 for raw samples) and charges its blocks to the
        detail budget, at most 2 MiB for one request. A request made before the source
        was re-initialised is replaced. Returns whether the view may draw from detail;
        `granted` is set when memory was granted now (the worker should then be moved to
        the front of the queue). When refused, the request stays listed as inactive and
        the source says when detail memory frees up. Takes the mutex. */
    bool requestDetail (DetailView& view, long long start, long long end, int samplesPerPeak, bool& granted);

    /** Has the worker call this source next. */
    void moveToFrontOfQueue();

    /** Counts views attaching (+1) or detaching (-1), optionally records whether the
        owner wants an overview at all, and switches the overview on or off to match. */
    void updateActivity (int delta, std::optional<bool> wanted);

    /** Whether the overview may be dropped while no view is attached (true by default). */
    void setEvictWhenUnused (bool evict);

    /** Enters the source into, or removes it from, the registry of idle sources. */
    void setIdle (bool idle);

    /** Drops the overviews of the sources idle longest (never `except`) until `bytes`
        more would fit the overview budget. Never call it holding a source's mutex. */
    static void makeRoom (size_t bytes, const Source* except);

    /** The worker's slice: opens a pending file, refines the overview after memory was
        freed, then reads and stores one block of overview or detail. Returns the
        milliseconds until the next call. Public so that tests may drive it. */
    int useTimeSlice() override;

    Status getStatus() const;

    /** Whether opening its file failed before any format was known. Takes the mutex. */
    bool failedToOpen() const;

    /** Whether the source has a reader or a file to open. Message thread. */
    bool hasReader() const;

    /** Minimum and maximum of one channel's overview over [start, end), with the coarse
        overview filling in beyond the scan while a finer one is built. Takes the mutex. */
    Peak queryOverview (int channel, long long start, long long end) const;

    /** The mutex views hold while they read what they draw. */
    Mutex& getMutex() const noexcept { return mutex; }

    /** The overview cost of a source of that shape at samplesPerPeak. */
    static size_t overviewCost (long long length, int numChannels, long long samplesPerPeak) noexcept;

    /** The finest resolution whose overview fits the per-source limit (not asking the budget). */
    static long long chooseSamplesPerPeak (long long length, int numChannels) noexcept;

    /** The next resolution to try after s: twice as coarse, or the whole length in one
        peak once doubling would pass half of it (which costs nothing). */
    static long long nextSamplesPerPeak (long long length, long long s) noexcept;

private:
    friend class Renderer;

    struct IdleRegistry
    {
        juce::CriticalSection lock;
        std::map<Source*, std::uint64_t> stamps;
        std::uint64_t counter = 0;
    };

    static IdleRegistry& idleSources();

    // The caller holds the mutex for all of these.
    void pruneDetail();
    bool detailRequested (BlockKey key) const;
    void resetFailures();
    Peak queryOverviewLocked (int channel, long long start, long long end) const;
    bool refineOverview();
    static void stepBackoff (Backoff& backoff, double now);

    std::shared_ptr<Worker> worker;
    const Clock& clock;
    // The worker uses the reader and the pending file without the mutex while the source
    // is registered with it; they change under the mutex, and otherwise only while the
    // source is suspended.
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::File pendingFile;
    std::shared_ptr<juce::AudioBuffer<float>> readBuffer; // the worker's, reused between slices
    mutable Mutex mutex;
    bool evictWhenUnused = true;
    bool overviewActive = false;
    bool overviewWanted = true;
    int activity = 0;
    double sampleRate = 0.0;
    long long length = 0;
    long long scannedHighWater = 0;
    int numChannels = 0;
    std::uint64_t revision = 0;
    bool readerFailed = false;
    long long samplesPerPeak = baseSamplesPerPeak;
    MemoryBudget::Reservation overviewReservation { MemoryBudget::overview() };
    std::vector<PeakPyramid> pyramids;
    std::vector<PeakPyramid> previousPyramids;
    size_t previousBytes = 0;
    std::uint64_t lastOverviewBudgetChange = 0;
    MemoryBudget::Reservation detailReservation { MemoryBudget::detail() };
    std::map<BlockKey, DetailBlock> detailBlocks;
    std::map<BlockKey, size_t> accountedBlocks;
    std::vector<std::weak_ptr<DetailRequest>> requests;
    std::shared_ptr<ViewOwner> viewOwner;
    std::uint64_t requestGeneration = 0;
    std::uint64_t nextRequest = 0;
    long long scanPosition = 0;
    long long scanEnd = 0;
    long long rescanEnd = 0;
    std::uint64_t overviewGeneration = 0;
    double holdUntil = 0.0;
    double holdDeadline = 0.0;
    Backoff overviewBackoff;
    Backoff detailBackoff;
    std::map<BlockKey, Backoff> failedBlocks;
    bool lastWasDetail = false;
    juce::uint32 lastNotifyMs = 0;
    std::uint64_t lastDetailBudgetChange = 0;
};
} // namespace lyrax::waveform
