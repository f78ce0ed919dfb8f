// The ARA document archive of a large drum session: 16 tracks with one analysed clip of
// five minutes each (onset and velocity matrices of 9 x 25,840 frames, 2,000 visible and
// 500 hidden notes), on one core, on the message thread, through the simulated host.
//
//   - store: the whole document written into an archive (target under 150 ms);
//   - restore: the archive read into the staged state of a reopened document (target
//     under 150 ms), then the merge at the end of the host's editing cycle;
//   - the host's read and write calls of each;
//   - the memory the restore holds at its peak against the restored results plus one
//     result block (the target: no more than that).
//
// Each time is the median of several runs, with the slowest run, as wall time and as the
// CPU time of the message thread, with the part of the wall time spent inside the
// simulated host's read and write calls (its copying and the growing of its archive).

#include "analysis/DrumTranscription.h"
#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "bench/support/AllocationCounter.h"
#include "platform/arakit/host/SimulatedHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int kTracks = 16;
constexpr int kRuns = 7;
constexpr double kClipSeconds = 300.0;
constexpr int kFrames = static_cast<int> (kClipSeconds * 44100.0 / 512.0);
constexpr int kVisibleNotes = 2000;
constexpr int kHiddenNotes = 500;

using Clock = std::chrono::steady_clock;
using arakit::host::SimulatedHost;

struct Cost
{
    double wallMs = 0.0;
    double cpuMs = 0.0;
    double hostMs = 0.0; // of the wall time, spent in the simulated host's read or write calls
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

Cost costOf (const std::function<void()>& work)
{
    const auto start = Clock::now();
    const auto cpuStart = threadCpuMs();
    work();
    return { std::chrono::duration<double, std::milli> (Clock::now() - start).count(), threadCpuMs() - cpuStart };
}

std::shared_ptr<NoteEventList> notes (int count, int seed)
{
    juce::Random random (seed);
    auto list = std::make_shared<NoteEventList>();
    list->reserve (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = static_cast<float> (kClipSeconds * i / count);
        note->endSecs = note->startSecs + 0.1f;
        note->note = 35 + random.nextInt (47);
        note->velocity = random.nextFloat();
        note->amplitude = random.nextFloat();
        list->events.push_back (std::move (note));
    }
    return list;
}

std::shared_ptr<AAudioToPitch::OutputResults> drumResults (int seed)
{
    juce::Random random (seed);
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    for (const auto* name : { "onset", "velocity" })
    {
        auto matrix = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, kFrames);
        for (auto& value : matrix->values)
            value = random.nextFloat();
        results->activations[name] = matrix;
    }
    results->notes = notes (kVisibleNotes, seed);
    results->hiddenNotes = notes (kHiddenNotes, seed + 1000);
    results->isDrumResult = true;
    results->clipLengthSecs = kClipSeconds;
    results->timelineEndSecs = kClipSeconds;
    results->audioEndSecs = kClipSeconds;
    return results;
}

/** Bytes the results hold: matrix values and notes. */
juce::int64 bytesOf (const AAudioToPitch::OutputResults& results)
{
    juce::int64 bytes = 0;
    for (const auto& [name, matrix] : results.activations)
        bytes += static_cast<juce::int64> (matrix->values.size() * sizeof (float));
    for (const auto* list : { results.notes.get(), results.hiddenNotes.get() })
        bytes += static_cast<juce::int64> (list->events.size() * (sizeof (NoteEvent) + sizeof (void*)));
    return bytes;
}

/** The session's objects: one track, audio source and five-minute region per drum track. */
std::vector<arakit::PlaybackRegion*> makeSession (SimulatedHost& host)
{
    std::vector<arakit::PlaybackRegion*> regions;
    for (int i = 0; i < kTracks; ++i)
    {
        arakit::RegionSequenceProperties track;
        track.name = "Drums " + juce::String (i + 1);
        track.orderIndex = i;
        auto* sequence = host.addRegionSequence (track);

        const auto id = "take-" + juce::String (i + 1);
        arakit::AudioSourceProperties source;
        source.persistentID = id;
        source.sampleRate = 1000.0;
        auto* audioSource = host.addAudioSource (source, juce::AudioBuffer<float> (1, 1));
        arakit::AudioModificationProperties modification;
        modification.persistentID = id;
        auto* audio = host.addAudioModification (audioSource, modification);

        arakit::PlaybackRegionProperties region;
        region.startInPlaybackTime = 10.0 * i;
        region.durationInPlaybackTime = kClipSeconds;
        region.durationInModificationTime = kClipSeconds;
        region.regionSequence = sequence;
        regions.push_back (host.addPlaybackRegion (audio, region));
    }
    return regions;
}

void printCost (const char* what, std::vector<Cost> costs)
{
    std::sort (costs.begin(), costs.end(), [] (const Cost& a, const Cost& b) { return a.cpuMs < b.cpuMs; });
    const auto& median = costs[costs.size() / 2];
    const auto slowestCpu = costs.back().cpuMs;
    double slowestWall = 0.0;
    for (const auto& cost : costs)
        slowestWall = std::max (slowestWall, cost.wallMs);
    std::printf ("%-34s CPU %7.1f ms (slowest %7.1f), wall %7.1f ms (slowest %7.1f), of it in the host %7.1f ms\n", what,
                 median.cpuMs, slowestCpu, median.wallMs, slowestWall, median.hostMs);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);

    SimulatedHost original (createARAFactory());
    std::vector<arakit::PlaybackRegion*> regions;
    original.edit ([&] { regions = makeSession (original); });

    auto& controller = original.getDocumentController<LyraxDocumentController>();
    juce::int64 resultBytes = 0;
    for (size_t i = 0; i < regions.size(); ++i)
    {
        const juce::String layer (controller.GetPlaybackRegionCombinedNamed (regions[i]));
        auto results = drumResults (static_cast<int> (i));
        resultBytes += bytesOf (*results);
        controller.pitchModel.SetPitchNoteResultsForClip ({ layer.fromFirstOccurrenceOf ("|", false, false).toStdString(),
                                                            layer.upToFirstOccurrenceOf ("|", false, false).toStdString(), 1,
                                                            AnalysisKey::kNoteResults },
                                                          results, PitchModel::NoteResultsOrigin::Restored);
    }

    std::vector<Cost> stores;
    SimulatedHost::StoreResult stored;
    for (int run = 0; run < kRuns; ++run)
    {
        original.getArchives().clearCallCounts();
        stores.push_back (costOf ([&] { stored = original.storeArchive(); }));
        stores.back().hostMs = original.getArchives().getCallCounts().hostSeconds * 1000.0;
        if (! stored.succeeded)
        {
            std::printf ("the store failed\n");
            return 1;
        }
    }
    const auto storeCalls = original.getArchives().getCallCounts();

    std::vector<Cost> restores, merges;
    arakit::host::HostArchives::CallCounts restoreCalls;
    lyrax::bench::AllocationCounter::Counts restoreMemory;
    size_t restoredClips = 0;
    for (int run = 0; run < kRuns; ++run)
    {
        SimulatedHost reopened (createARAFactory());
        reopened.beginEditing();
        makeSession (reopened);
        reopened.getArchives().clearCallCounts();
        {
            lyrax::bench::AllocationCounter::Scope counting;
            restores.push_back (costOf ([&] { reopened.restoreArchive (stored.archive); }));
            restoreMemory = lyrax::bench::AllocationCounter::counts();
        }
        restoreCalls = reopened.getArchives().getCallCounts();
        restores.back().hostMs = restoreCalls.hostSeconds * 1000.0;
        restoredClips = reopened.getDocumentController<LyraxDocumentController>().restoredClips.size();
        merges.push_back (costOf ([&] { reopened.endEditing(); }));
    }

    const auto blockBytes = stored.archive.data.getSize() / static_cast<size_t> (kTracks);
    std::printf ("%d tracks, one %g s clip each (%d frames, %d + %d notes); archive %.1f MB, %zu clips restored\n",
                 kTracks, kClipSeconds, kFrames, kVisibleNotes, kHiddenNotes,
                 static_cast<double> (stored.archive.data.getSize()) / 1.0e6, restoredClips);
    printCost ("store (target 150 ms)", stores);
    printCost ("restore, reading (target 150 ms)", restores);
    printCost ("restore, merge", merges);
    std::printf ("host calls: store %lld writes, restore %lld reads\n", static_cast<long long> (storeCalls.writes),
                 static_cast<long long> (restoreCalls.reads));
    // The simulated host copies the archive when it opens it for reading; that copy is the
    // host's, not the restore's.
    const auto hostCopy = static_cast<juce::int64> (stored.archive.data.getSize());
    std::printf ("restore memory: peak %.1f MB held, of it %.1f MB the host's copy of the archive: the restore's own "
                 "%.1f MB against results %.1f MB + one block %.1f MB = %.1f MB\n",
                 static_cast<double> (restoreMemory.peakLiveBytes) / 1.0e6, static_cast<double> (hostCopy) / 1.0e6,
                 static_cast<double> (restoreMemory.peakLiveBytes - hostCopy) / 1.0e6, static_cast<double> (resultBytes) / 1.0e6,
                 static_cast<double> (blockBytes) / 1.0e6,
                 static_cast<double> (resultBytes + static_cast<juce::int64> (blockBytes)) / 1.0e6);
    return 0;
}
