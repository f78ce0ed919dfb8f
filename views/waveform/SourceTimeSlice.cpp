// The worker's side of Source: one slice opens a pending file, refines the overview,
// picks one block of work, reads it without the mutex and stores what is still wanted.

#include "views/waveform/Source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lyrax::waveform
{
namespace
{
    // Four floats handled as one value (the compiler's vector extension); two of them
    // take eight floats a step.
    using Lanes = float __attribute__ ((vector_size (4 * sizeof (float))));
    constexpr int floatsPerStep = 8;
    constexpr int fileBufferBytes = 65536;

    /** Minimum and maximum of count floats, eight at a time. NaNs are ignored: no
        comparison with them holds. */
    Peak findPeak (const float* data, int count) noexcept
    {
        const auto emptyLow = Peak::empty().minimum;
        const auto emptyHigh = Peak::empty().maximum;
        Lanes low[2] = { { emptyLow, emptyLow, emptyLow, emptyLow }, { emptyLow, emptyLow, emptyLow, emptyLow } };
        Lanes high[2] = { { emptyHigh, emptyHigh, emptyHigh, emptyHigh }, { emptyHigh, emptyHigh, emptyHigh, emptyHigh } };

        int i = 0;
        for (; i + floatsPerStep <= count; i += floatsPerStep)
        {
            for (int half = 0; half < 2; ++half)
            {
                Lanes v;
                std::memcpy (&v, data + i + 4 * half, sizeof (v));
                low[half] = v < low[half] ? v : low[half];
                high[half] = v > high[half] ? v : high[half];
            }
        }

        Peak peak;
        for (int half = 0; half < 2; ++half)
            for (int lane = 0; lane < 4; ++lane)
                peak.merge ({ low[half][lane], high[half][lane] });
        for (; i < count; ++i)
            peak.merge ({ data[i], data[i] });
        return peak;
    }

    /** Milliseconds until a retry time, rounded up and kept within 0 ... 2000. */
    int waitUntil (double retryAt, double now) noexcept
    {
        const auto wait = std::ceil (retryAt - now);
        return static_cast<int> (std::clamp (wait, 0.0, static_cast<double> (Source::longestBackoffMs)));
    }

    /** The detail resolutions 2, 4, ... 32768 samples per peak. */
    template <typename Function>
    void forEachDetailResolution (Function&& function)
    {
        for (int s = 2; s <= Source::maximumDetailSamplesPerPeak; s *= 2)
            function (s);
    }
} // namespace

void Source::stepBackoff (Backoff& backoff, double now)
{
    backoff.delayMs = backoff.delayMs == 0 ? firstBackoffMs : std::min (2 * backoff.delayMs, longestBackoffMs);
    backoff.retryAt = now + backoff.delayMs;
}

bool Source::refineOverview()
{
    const auto heldBefore = overviewReservation.getBytes();
    for (auto s = baseSamplesPerPeak; s < samplesPerPeak; s = nextSamplesPerPeak (length, s))
    {
        const auto cost = overviewCost (length, numChannels, s);
        if (cost > overviewLimitPerSource || ! overviewReservation.resize (heldBefore + cost))
            continue;

        // The coarse pyramids stay, and keep their charge, until the fine scan reaches the end.
        previousPyramids = std::move (pyramids);
        previousBytes = heldBefore;
        pyramids = std::vector<PeakPyramid> (static_cast<size_t> (numChannels));
        for (auto& pyramid : pyramids)
            pyramid.configure (length, s);
        samplesPerPeak = s;
        ++revision;
        ++overviewGeneration;
        scanPosition = 0;
        scanEnd = length;
        lastOverviewBudgetChange = MemoryBudget::overview().getChanges();
        return true;
    }
    return false;
}

int Source::useTimeSlice()
{
    // A file to open.
    if (pendingFile != juce::File())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> opened;
        if (auto stream = pendingFile.createInputStream())
            // Readers fetch a few kilobytes at a time; the buffer saves a system call for each.
            opened.reset (formats.createReaderFor (std::make_unique<juce::BufferedInputStream> (stream.release(), fileBufferBytes, true)));
        const auto file = pendingFile;

        bool active = false;
        {
            // Under the mutex, as the message thread asks whether a reader exists.
            const Lock lock (mutex);
            pendingFile = juce::File();
            reader = std::move (opened);
            if (reader == nullptr)
            {
                readerFailed = true;
                ++revision;
            }
            active = overviewActive;
        }

        if (reader == nullptr)
        {
            juce::Logger::writeToLog ("No audio format could open " + file.getFullPathName() + " to draw its waveform.");
        }
        else
        {
            const auto fileChannels = static_cast<int> (reader->numChannels);
            if (active)
                if (const auto cost = overviewCost (reader->lengthInSamples, fileChannels, chooseSamplesPerPeak (reader->lengthInSamples, fileChannels)))
                    makeRoom (cost, this);
            initialise (reader->sampleRate, fileChannels, reader->lengthInSamples);
        }
        sendChangeMessage();
    }

    std::unique_lock<Mutex> lock (mutex);

    // Memory was given back somewhere: try a finer overview once the scan is complete.
    bool notify = false;
    const auto overviewChanges = MemoryBudget::overview().getChanges();
    if (overviewActive && reader != nullptr && length > 0 && numChannels > 0
        && scanPosition >= scanEnd && rescanEnd == 0 && previousPyramids.empty()
        && overviewChanges != lastOverviewBudgetChange)
    {
        lastOverviewBudgetChange = overviewChanges;
        if (samplesPerPeak > baseSamplesPerPeak)
            notify = refineOverview();
    }

    // Detail memory was freed or granted: views whose requests were refused may ask again.
    const auto detailChanges = MemoryBudget::detail().getChanges();
    if (detailChanges != lastDetailBudgetChange)
    {
        lastDetailBudgetChange = detailChanges;
        for (const auto& weak : requests)
            if (const auto request = weak.lock())
                if (! request->active && request->start < request->end)
                    notify = true;
    }

    if (notify)
    {
        lock.unlock();
        sendChangeMessage();
        lock.lock();
    }

    // Pick the work.
    pruneDetail();
    if (! overviewActive || reader == nullptr || sampleRate <= 0.0 || numChannels <= 0)
        return idlePollMs;

    const auto now = clock.getMillisecondCounterHiRes();
    if (holdUntil > now)
        return static_cast<int> (std::ceil (holdUntil - now));
    holdUntil = 0.0;

    if (scanPosition >= scanEnd && rescanEnd > 0)
    {
        scanPosition = 0;
        scanEnd = rescanEnd;
        rescanEnd = 0;
        for (auto& pyramid : pyramids)
            pyramid.rewind();
    }

    const auto overviewWait = waitUntil (overviewBackoff.retryAt, now);
    const bool scanComplete = scanPosition >= scanEnd;
    int result = (overviewWait == 0 || scanComplete) ? idlePollMs : std::min (overviewWait, idlePollMs);
    const bool overviewDue = ! scanComplete && overviewWait == 0;

    bool pickedOverview = false;
    std::optional<BlockKey> pickedBlock;

    if (lastWasDetail && overviewDue)
    {
        pickedOverview = true;
    }
    else
    {
        // One pass over the requests, starting where the last pick left off, so that
        // two views zoomed into different places are served in turn.
        const auto count = requests.size();
        std::optional<std::pair<BlockKey, size_t>> fallback;
        for (size_t k = 0; k < count && ! pickedBlock.has_value(); ++k)
        {
            const auto index = static_cast<size_t> ((nextRequest + k) % count);
            const auto request = requests[index].lock();
            if (request == nullptr || ! request->active || request->start >= request->end)
                continue;

            const auto requestEnd = std::min (request->end, length);
            for (auto b = request->start; b < requestEnd; b += blockFrames)
            {
                const BlockKey key { b, request->samplesPerPeak };
                if (detailBlocks.count (key) != 0)
                    continue;

                const auto globalWait = waitUntil (detailBackoff.retryAt, now);
                const auto failed = failedBlocks.find (key);
                if (failed == failedBlocks.end())
                {
                    if (globalWait == 0)
                    {
                        pickedBlock = key;
                        nextRequest = (index + 1) % count;
                        break;
                    }
                    result = std::min (result, globalWait);
                }
                else
                {
                    // A block that failed before waits for its own retry time too, and
                    // goes only when no block that never failed is ready.
                    const auto wait = std::max (globalWait, waitUntil (failed->second.retryAt, now));
                    if (wait == 0)
                    {
                        if (! fallback.has_value())
                            fallback = std::make_pair (key, index);
                    }
                    else
                    {
                        result = std::min (result, wait);
                    }
                }
            }
        }

        if (! pickedBlock.has_value())
        {
            if (fallback.has_value())
            {
                pickedBlock = fallback->first;
                nextRequest = (fallback->second + 1) % count;
            }
            else if (overviewDue)
            {
                pickedOverview = true;
            }
            else
            {
                return result;
            }
        }
    }

    lastWasDetail = ! pickedOverview;
    const auto position = pickedOverview ? scanPosition : pickedBlock->first;
    const auto frames = static_cast<int> (std::min (static_cast<long long> (blockFrames), length - position));
    const auto channels = numChannels;
    const auto generation = overviewGeneration;

    std::vector<int> resolutions;
    forEachDetailResolution ([&] (int s) {
        if (detailRequested ({ position, s }))
            resolutions.push_back (s);
    });

    lock.unlock();

    // Read and compute without the mutex, so that views never wait for the audio.
    // The buffer of the last slice is reused unless a raw detail block kept it.
    if (readBuffer == nullptr || readBuffer.use_count() > 1)
        readBuffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    else
        readBuffer->setSize (channels, frames, false, false, true);
    const auto buffer = readBuffer;
    const bool readOk = reader->read (buffer->getArrayOfWritePointers(), channels, position, frames);

    std::vector<std::vector<Peak>> blockPeaks;
    std::vector<std::vector<StoredPeak>> detailPeaks;
    if (readOk)
    {
        if (pickedOverview)
        {
            blockPeaks.resize (static_cast<size_t> (channels));
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* data = buffer->getReadPointer (ch);
                for (int start = 0; start < frames; start += static_cast<int> (PeakPyramid::blockSize))
                    blockPeaks[static_cast<size_t> (ch)].push_back (findPeak (data + start, std::min (static_cast<int> (PeakPyramid::blockSize), frames - start)));
            }
        }

        for (const auto s : resolutions)
        {
            auto& peaks = detailPeaks.emplace_back();
            peaks.reserve (static_cast<size_t> (channels * ((frames + s - 1) / s)));
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* data = buffer->getReadPointer (ch);
                for (int start = 0; start < frames; start += s)
                    peaks.push_back (StoredPeak::pack (findPeak (data + start, std::min (s, frames - start))));
            }
        }
    }

    // Store what is still wanted.
    lock.lock();
    if (overviewGeneration != generation)
        return 1; // the content or the format changed meanwhile

    pruneDetail();
    const bool still = pickedBlock.has_value() && detailRequested (*pickedBlock);
    const bool relevant = pickedOverview || still;

    if (! readOk)
    {
        bool firstFailure = false;
        if (relevant)
        {
            const auto failedAt = clock.getMillisecondCounterHiRes();
            auto& backoff = pickedBlock.has_value() ? detailBackoff : overviewBackoff;
            firstFailure = backoff.delayMs == 0;
            stepBackoff (backoff, failedAt);
            if (pickedBlock.has_value())
                stepBackoff (failedBlocks[*pickedBlock], failedAt);
        }
        lock.unlock();

        // Reported once per run of failures, not for every retry.
        if (firstFailure)
            juce::Logger::writeToLog ("Reading samples " + juce::String (position) + " to " + juce::String (position + frames)
                                      + " for a waveform failed; retrying after a pause.");
        return 1;
    }

    bool stored = false;
    if (pickedBlock.has_value())
    {
        failedBlocks.erase (*pickedBlock);
        if (still)
            detailBackoff = {};
    }
    else
    {
        overviewBackoff = {};
        for (size_t ch = 0; ch < pyramids.size() && ch < blockPeaks.size(); ++ch)
            for (const auto& peak : blockPeaks[ch])
                pyramids[ch].addBlockPeak (peak);
        scanPosition += frames;
        scannedHighWater = std::max (scannedHighWater, scanPosition);
        stored = true;

        if (scanPosition >= length && ! previousPyramids.empty())
        {
            previousPyramids.clear();
            overviewReservation.resize (overviewReservation.getBytes() - previousBytes);
            previousBytes = 0;
        }
    }

    if (detailRequested ({ position, 0 }))
    {
        detailBlocks[{ position, 0 }] = { buffer, {}, frames };
        failedBlocks.erase ({ position, 0 });
        stored = true;
    }
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        const BlockKey key { position, resolutions[i] };
        if (! detailRequested (key))
            continue;
        detailBlocks[key] = { nullptr, std::move (detailPeaks[i]), frames };
        failedBlocks.erase (key);
        stored = true;
    }
    if (stored)
        ++revision;

    // Detail and the end of a scan are announced at once, scan progress at most every 40 ms.
    bool announce = false;
    if (relevant || stored)
    {
        const auto t = clock.getMillisecondCounter();
        if (pickedBlock.has_value() || scanPosition >= scanEnd || t - lastNotifyMs >= notificationSpacingMs)
        {
            announce = true;
            lastNotifyMs = t;
        }
    }
    lock.unlock();

    if (announce)
        sendChangeMessage();
    return 1;
}
} // namespace lyrax::waveform
