/*
 * Keeps the state of one audio source's waveform: the overview peaks and detail blocks it holds,
 * the memory charged for them, and how far the audio has been scanned. initialise lays this state
 * out for a format, attachReader or attachFile puts a source with an active overview on the
 * worker, and suspend takes it off again. Views act on it through updateActivity, which switches
 * the overview on or off, and requestDetail, which charges blocks that pruneDetail later gives
 * back. Sources without views enter a shared registry, from which makeRoom picks the overviews to
 * drop. Calls that wait for the worker or take the registry's lock are made after the source's own
 * mutex is released.
 */
#include "views/waveform/Source.h"

#include <algorithm>
#include <cmath>

namespace lyrax::waveform
{
// The clock is kept by reference and must outlive the source.
Source::Source (std::shared_ptr<Worker> workerToUse, const Clock& clockToUse)
    : worker (std::move (workerToUse)),
      clock (clockToUse),
      viewOwner (std::make_shared<ViewOwner>())
{
    jassert (worker != nullptr); // every source belongs to a cache's worker
    viewOwner->source = this;
}

Source::~Source()
{
    // The registry's lock makes this wait for a makeRoom that has already picked this source;
    // afterwards none can pick it.
    setIdle (false);
    {
        // A view may still hold the ViewOwner after this, but under its mutex it then finds a null
        // source and does nothing.
        const Lock lock (viewOwner->mutex);
        viewOwner->source = nullptr;
    }
    // Must come before the members are destroyed, as a slice in progress still uses them.
    suspend();
}

long long Source::nextSamplesPerPeak (long long lengthInSamples, long long s) noexcept
{
    // For 1,000,000 samples the steps from 256 double up to 524288, and the next is 1,000,000,
    // since 500,000 is less than 524288. Halving the length instead of doubling s keeps the
    // comparison from overflowing.
    return lengthInSamples / 2 < s ? lengthInSamples : 2 * s;
}

size_t Source::overviewCost (long long lengthInSamples, int channels, long long s) noexcept
{
    return static_cast<size_t> (std::max (channels, 0)) * PeakPyramid::estimateBytes (lengthInSamples, s);
}

long long Source::chooseSamplesPerPeak (long long lengthInSamples, int channels) noexcept
{
    // This is an estimate for updateActivity, which makes room for it; initialise may still settle
    // on a coarser resolution if the budget refuses.
    auto s = baseSamplesPerPeak;
    while (overviewCost (lengthInSamples, channels, s) > overviewLimitPerSource)
        s = nextSamplesPerPeak (lengthInSamples, s);
    return s;
}

void Source::initialise (double newSampleRate, int newNumChannels, long long newLength)
{
    // updateActivity and makeRoom call this with the mutex already held, which works only because
    // it is recursive.
    const Lock lock (mutex);

    sampleRate = newSampleRate;
    length = std::max (newLength, 0LL);
    numChannels = std::max (newNumChannels, 0);
    scannedHighWater = 0;
    ++revision;
    readerFailed = false;
    samplesPerPeak = baseSamplesPerPeak;

    pyramids.clear();
    previousPyramids.clear();
    previousBytes = 0;
    // The old overview's bytes go back first, so that they don't count against the search below.
    overviewReservation.clear();

    if (overviewActive)
    {
        // The finest resolution within the per-source limit that the budget grants; the
        // whole length in one peak costs nothing, so the search always ends.
        for (auto s = baseSamplesPerPeak;; s = nextSamplesPerPeak (length, s))
        {
            const auto cost = overviewCost (length, numChannels, s);
            // The limit is tested first, so the budget is asked only for a cost within it; a
            // refusal moves on to the next coarser resolution.
            if (cost <= overviewLimitPerSource && overviewReservation.resize (cost))
            {
                samplesPerPeak = s;
                break;
            }
        }

        pyramids.resize (static_cast<size_t> (numChannels));
        for (auto& pyramid : pyramids)
            pyramid.configure (length, samplesPerPeak);
    }

    detailBlocks.clear();
    accountedBlocks.clear();
    detailReservation.clear();
    requests.clear();
    // Views may still own requests that are no longer listed; the new generation tells
    // requestDetail to register a fresh one for them.
    ++requestGeneration;
    nextRequest = 0;

    scanPosition = 0;
    scanEnd = length;
    // Zero means that no rescan is due after the scan.
    rescanEnd = 0;
    holdUntil = 0.0;
    holdDeadline = 0.0;
    ++overviewGeneration;
    overviewBackoff = {};
    detailBackoff = {};
    failedBlocks.clear();
    lastWasDetail = false;
}

void Source::suspend()
{
    // Called before taking the mutex: waiting here while holding it would deadlock with a slice
    // that needs it.
    worker->removeTimeSliceClient (this); // waits for a slice in progress

    std::unique_ptr<juce::AudioFormatReader> oldReader;
    {
        const Lock lock (mutex);
        oldReader = std::move (reader);
        pendingFile = juce::File();
        pruneDetail();
    }
    // Destroyed without the mutex: a host reader's destruction calls the host.
    oldReader.reset();
}

// Clears the retry delays earned by the previous reader, so that the next one doesn't have to wait
// them out. The caller holds the mutex.
void Source::resetFailures()
{
    readerFailed = false;
    overviewBackoff = {};
    detailBackoff = {};
    failedBlocks.clear();
}

void Source::attachReader (std::unique_ptr<juce::AudioFormatReader> newReader)
{
    bool active = false;
    {
        const Lock lock (mutex);
        // The source must be suspended, because the worker uses the reader without the mutex.
        reader = std::move (newReader);
        resetFailures();
        active = overviewActive;
    }
    // An inactive source stays off the worker; updateActivity adds it when the overview is
    // switched on.
    if (active)
        worker->addTimeSliceClient (this, 0);
}

bool Source::failedToOpen() const
{
    const Lock lock (mutex);
    // Zero channels stand for a format that was never known, so a source whose reader fails later
    // is not reported here.
    return readerFailed && numChannels == 0;
}

void Source::attachFile (const juce::File& file)
{
    bool active = false;
    {
        const Lock lock (mutex);
        pendingFile = file;
        resetFailures();
        active = overviewActive;
    }
    if (active)
        worker->addTimeSliceClient (this, 0);
}

void Source::holdForContentChange()
{
    bool hadDetail = false;
    {
        const Lock lock (mutex);
        const auto now = clock.getMillisecondCounterHiRes();

        // A burst of changes pushes the rescan back 200 ms each, but never beyond one
        // second after the first change.
        const bool scanRunning = scanPosition < scanEnd || rescanEnd != 0;
        if (scanRunning)
        {
            // A scan running without a hold carries on; only a pending hold is extended. If a
            // burst starts at 5000 ms, the hold ends at 5200; a change at 5150 moves that to 5350,
            // and one at 5900, with the hold still pending, to 6000 rather than 6100.
            if (holdUntil != 0.0)
                holdUntil = std::min (now + contentHoldMs, holdDeadline);
        }
        else
        {
            if (holdUntil == 0.0)
                holdDeadline = now + contentHoldLimitMs;
            holdUntil = std::min (now + contentHoldMs, holdDeadline);
        }

        // What was scanned is scanned again once the scan reaches the end; the rest is
        // read fresh anyway. Whole peaks are rescanned so that none mixes old and new.
        scanEnd = length;
        auto rescan = scanPosition;
        // With 256 samples per peak and the scan at 33000, the remainder is 232, so 24 is added
        // and the rescan ends at 33024, or at the length if that comes first. A scan still at 0
        // leaves nothing to rescan.
        if (rescan % samplesPerPeak != 0)
            rescan += samplesPerPeak - rescan % samplesPerPeak;
        rescanEnd = std::min (rescan, length);

        ++overviewGeneration;
        hadDetail = ! detailBlocks.empty();
        // The requests and their charges stay, so the blocks can be computed again without asking
        // the budget anew.
        detailBlocks.clear();
        pruneDetail();
        if (hadDetail)
            ++revision;
    }

    if (hadDetail)
        sendChangeMessage();
}

bool Source::requestDetail (DetailView& view, long long start, long long end, int resolution, bool& granted)
{
    granted = false;
    const Lock lock (mutex);

    // Requests made before the last initialise were forgotten with it.
    if (view.request == nullptr || view.requestGeneration != requestGeneration)
    {
        view.request = std::make_shared<DetailRequest>();
        view.owner = viewOwner;
        view.requestGeneration = requestGeneration;
        requests.push_back (view.request);
    }

    auto& request = *view.request;
    // An unchanged, granted request returns with granted still false, as nothing new was charged.
    // A refused one fails this test and is tried again on each call.
    if (request.start == start && request.end == end && request.samplesPerPeak == resolution && request.active)
        return true;

    // Set as active before pruning, so that blocks shared by the old and new ranges survive, and
    // the memory of the others is free before more is asked for.
    request = { start, end, resolution, true };
    pruneDetail(); // blocks of the old range go

    std::vector<std::pair<long long, size_t>> costs;
    size_t total = 0;
    size_t added = 0;
    for (auto b = start; b < end; b += blockFrames)
    {
        const auto frames = std::min (static_cast<long long> (blockFrames), length - b);
        // Rounds up for a partial last peak. With 100,000 samples, the block at 98304 has 1696
        // frames, which at 256 samples per peak give 7 values, or 56 bytes in stereo; raw, they
        // cost 13568 bytes. A block starting past the end costs nothing.
        const auto values = resolution >= 2 ? (frames + resolution - 1) / resolution : frames;
        const auto cost = static_cast<size_t> (std::max (values, 0LL)) * static_cast<size_t> (numChannels) * sizeof (float);
        costs.emplace_back (b, cost);
        total += cost;
        // Blocks already charged for another view's request are not charged twice.
        if (accountedBlocks.count ({ b, resolution }) == 0)
            added += cost;
    }

    // The limit counts shared blocks too. A full raw stereo block costs 262144 bytes, so eight fit
    // exactly and a ninth is refused. The accounts are written only after this test, so a refusal
    // charges nothing.
    if (total > detailLimitPerRequest || ! detailReservation.resize (detailReservation.getBytes() + added))
    {
        request.active = false;
        return false;
    }

    for (const auto& [b, cost] : costs)
        accountedBlocks[{ b, resolution }] = cost;
    granted = true;
    return true;
}

void Source::moveToFrontOfQueue()
{
    worker->moveToFrontOfQueue (this);
}

// Works in two passes, because makeRoom takes the registry's lock and so can't run under this
// source's mutex. The first pass only estimates the memory needed if the overview is about to be
// switched on; the second decides from the state it then finds.
void Source::updateActivity (int delta, std::optional<bool> wanted)
{
    size_t cost = 0;
    {
        const Lock lock (mutex);
        if (! overviewActive)
        {
            const bool wish = wanted.value_or (overviewWanted);
            if (wish && ! (evictWhenUnused && activity + delta <= 0) && length > 0)
                cost = overviewCost (length, numChannels, chooseSamplesPerPeak (length, numChannels));
        }
    }
    if (cost != 0)
        makeRoom (cost, this);

    bool changed = false;
    bool active = false;
    bool idle = false;
    {
        const Lock lock (mutex);
        const auto newActivity = activity + delta;
        activity = std::max (0, newActivity);
        if (wanted.has_value())
            overviewWanted = *wanted;

        // A source without views keeps what it has: it becomes idle and may be evicted.
        bool target = true;
        // An unwanted overview goes off, an evictable one without views stays as it is, and in the
        // other cases it is switched on.
        if (! overviewWanted)
            target = false;
        else if (evictWhenUnused && newActivity <= 0)
            target = overviewActive;

        if (target != overviewActive)
        {
            // Set before initialise, which reads it to decide whether to build an overview or only
            // free the old one.
            overviewActive = target;
            changed = true;
            initialise (sampleRate, numChannels, length);
        }
        active = overviewActive;
        idle = evictWhenUnused && overviewActive && activity == 0;
    }
    setIdle (idle);

    if (changed)
    {
        sendChangeMessage();
        // Outside the mutex, since removal may wait for a slice that needs it.
        if (active)
            worker->addTimeSliceClient (this, 0);
        else
            worker->removeTimeSliceClient (this);
    }
}

void Source::setEvictWhenUnused (bool evict)
{
    bool idle = false;
    {
        const Lock lock (mutex);
        evictWhenUnused = evict;
        // Only a source with an overview to lose counts as idle. The overview itself is not
        // switched here.
        idle = evictWhenUnused && overviewActive && activity == 0;
    }
    setIdle (idle);
}

Source::IdleRegistry& Source::idleSources()
{
    // One registry serves all sources, just as they share one overview budget.
    static IdleRegistry registry;
    return registry;
}

void Source::setIdle (bool idle)
{
    auto& registry = idleSources();
    const juce::ScopedLock lock (registry.lock);
    if (! idle)
        registry.stamps.erase (this);
    else if (registry.stamps.find (this) == registry.stamps.end())
        registry.stamps.emplace (this, ++registry.counter); // an existing entry keeps its older stamp
}

void Source::makeRoom (size_t bytes, const Source* except)
{
    auto& registry = idleSources();
    auto& budget = MemoryBudget::overview();
    const juce::ScopedLock registryLock (registry.lock);

    // Each round removes an entry or breaks, so the loop ends even when too little is freed; the
    // caller then has to make do with a coarser overview.
    while (budget.getUsed() + bytes > budget.getCapacity() && ! registry.stamps.empty())
    {
        auto oldest = registry.stamps.end();
        // The smallest stamp has been idle longest: with stamps 4, 7 and 9, where 4 belongs to
        // except, 7 is chosen.
        for (auto it = registry.stamps.begin(); it != registry.stamps.end(); ++it)
            if (it->first != except && (oldest == registry.stamps.end() || it->second < oldest->second))
                oldest = it;
        if (oldest == registry.stamps.end())
            break;

        // The registry lock keeps the chosen source alive: its destructor leaves the
        // registry first.
        auto* chosen = oldest->first;
        registry.stamps.erase (oldest);

        bool evicted = false;
        {
            const Lock lock (chosen->mutex);
            // Checked again because sources update the registry only after releasing their mutex,
            // so an entry can lag behind.
            if (chosen->evictWhenUnused && chosen->activity == 0 && chosen->overviewActive)
            {
                chosen->overviewActive = false;
                chosen->initialise (chosen->sampleRate, chosen->numChannels, chosen->length);
                evicted = true;
            }
        }
        if (evicted)
            chosen->sendChangeMessage();
    }
}

bool Source::detailRequested (BlockKey key) const
{
    for (const auto& weak : requests)
        if (const auto request = weak.lock())
            if (request->active && request->samplesPerPeak == key.second && request->start <= key.first && key.first < request->end)
                return true;
    return false;
}

// Drops whatever no active request covers, then recounts the charge from what remains. The caller
// holds the mutex.
void Source::pruneDetail()
{
    requests.erase (std::remove_if (requests.begin(), requests.end(), [] (const auto& weak) { return weak.expired(); }),
                    requests.end());

    for (auto it = detailBlocks.begin(); it != detailBlocks.end();)
        it = detailRequested (it->first) ? std::next (it) : detailBlocks.erase (it);

    // Counted from the accounts rather than from detailBlocks, since a granted block is charged
    // before it is computed.
    size_t charged = 0;
    for (auto it = accountedBlocks.begin(); it != accountedBlocks.end();)
    {
        if (detailRequested (it->first))
        {
            charged += it->second;
            ++it;
        }
        else
        {
            it = accountedBlocks.erase (it);
        }
    }
    detailReservation.resize (charged); // a growth the budget refuses leaves the reservation as it was

    // Failures of blocks still requested are kept, so their retry delay is not cut short.
    for (auto it = failedBlocks.begin(); it != failedBlocks.end();)
        it = detailRequested (it->first) ? std::next (it) : failedBlocks.erase (it);
    if (failedBlocks.empty())
        detailBackoff = {};
}

Peak Source::queryOverviewLocked (int channel, long long start, long long end) const
{
    Peak peak;
    const auto index = static_cast<size_t> (channel);
    // Without an active overview there are no pyramids, so the query gives an empty default Peak.
    if (channel < 0 || index >= pyramids.size())
        return peak;

    peak = pyramids[index].query (start, end);

    // While a finer overview is scanned, the coarse one shows the part not yet reached.
    if (index < previousPyramids.size() && scanPosition < end)
        peak.merge (previousPyramids[index].query (std::max (start, scanPosition), end));
    return peak;
}

Peak Source::queryOverview (int channel, long long start, long long end) const
{
    const Lock lock (mutex);
    return queryOverviewLocked (channel, start, end);
}

bool Source::hasReader() const
{
    const Lock lock (mutex);
    // A file still waiting to be opened counts here, whereas Status::hasReader needs an actual
    // reader.
    return reader != nullptr || pendingFile != juce::File();
}

Source::Status Source::getStatus() const
{
    const Lock lock (mutex);
    Status status;
    status.sampleRate = sampleRate;
    status.numChannels = numChannels;
    status.length = length;
    status.samplesPerPeak = samplesPerPeak;
    status.overviewActive = overviewActive;
    status.overviewWanted = overviewWanted;
    status.evictWhenUnused = evictWhenUnused;
    status.readerFailed = readerFailed;
    status.hasReader = reader != nullptr;
    status.refining = ! previousPyramids.empty();
    status.activity = activity;
    status.revision = revision;
    status.scannedHighWater = scannedHighWater;
    status.scanPosition = scanPosition;
    status.scanEnd = scanEnd;
    status.rescanEnd = rescanEnd;
    status.holdUntil = holdUntil;
    status.overviewBackoff = overviewBackoff;
    status.detailBackoff = detailBackoff;
    status.overviewBytes = overviewReservation.getBytes();
    status.detailBytes = detailReservation.getBytes();
    for (const auto& entry : detailBlocks)
        status.detailBlocks.push_back (entry.first);
    for (const auto& entry : failedBlocks)
        status.failedBlocks.push_back (entry);
    return status;
}

void Source::View::reset()
{
    if (const auto o = owner.lock())
    {
        // Held throughout the call, so the source's destructor, which needs this mutex, can't
        // finish meanwhile.
        const Lock lock (o->mutex);
        if (o->source != nullptr)
            o->source->updateActivity (-1, std::nullopt);
    }
    // Makes a second reset do nothing, so the destructor can't lower the activity twice.
    owner.reset();
}

void Source::DetailView::reset()
{
    // Taken before detach clears it. The request must be gone before pruning, or its blocks would
    // still count as requested.
    const auto o = owner.lock();
    detach();
    if (o == nullptr)
        return;

    // The request has gone; the source gives back the memory no other request needs.
    const Lock lock (o->mutex);
    if (auto* source = o->source)
    {
        const Lock sourceLock (source->mutex);
        source->pruneDetail();
    }
}

void Source::DetailView::detach()
{
    // The source lists the request weakly, so this alone ends it; its charge stays until the next
    // pruneDetail.
    request.reset();
    owner.reset();
    requestGeneration = 0;
}
} // namespace lyrax::waveform
