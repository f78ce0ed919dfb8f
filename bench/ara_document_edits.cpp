// The document controller following a host's edits of a large arrangement: 200 tracks,
// on one core, on the message thread, driven by the simulated host.
//
//   - 5,000 regions added in one editing cycle (target under 200 ms);
//   - 1,000 analysed regions (note results and a spectrogram each) moved in one editing
//     cycle (target under 50 ms);
//   - a track with 1,000 analysed regions renamed (target under 5 ms).
//
// Each figure is the median of several runs on fresh documents, with the slowest run, as
// wall time and as the CPU time of the message thread (the better figure on a busy machine).
// The program runs with a temporary HOME, so the documents' logs and settings go there.

#include "analysis/SpectrogramGaborator.h"
#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "platform/arakit/host/SimulatedHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
// Regions are dealt over the tracks by index modulo this count, so 5,000 regions put 25 on each
// track.
constexpr int kTracks = 200;
// An odd count gives a true median: index 7 / 2 = 3 is the fourth of seven sorted values.
constexpr int kRuns = 7;

using Clock = std::chrono::steady_clock;

struct Cost
{
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

// Counts only the CPU time of the calling thread, so work handed to other threads does not show.
// Seconds and nanoseconds are joined in milliseconds: 2 s and 500,000,000 ns give 2500.
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

// Runs the work once on the calling thread. The braced list is evaluated from left to right, so
// the wall clock is read before the CPU clock.
Cost costOf (const std::function<void()>& work)
{
    const auto start = Clock::now();
    const auto cpuStart = threadCpuMs();
    work();
    return { std::chrono::duration<double, std::milli> (Clock::now() - start).count(), threadCpuMs() - cpuStart };
}

// A new document for one run, so no run inherits regions or cached results from an earlier one.
// The vectors hold plain pointers obtained from the host, which is declared first and so outlives
// them.
struct Arrangement
{
    Arrangement()
        : host (createARAFactory())
    {
        host.edit ([&] {
            for (int i = 0; i < kTracks; ++i)
            {
                arakit::RegionSequenceProperties properties;
                properties.name = "Track " + juce::String (i);
                properties.orderIndex = i;
                tracks.push_back (host.addRegionSequence (properties));
            }
        });
    }

    /** Audio modifications of ten minutes at 1 kHz, one sample each (the controller
        never reads them). */
    void addAudio (int count)
    {
        host.edit ([&] {
            for (int i = 0; i < count; ++i)
            {
                // The source and its modification share one ID, and the index keeps the IDs
                // distinct within a call. A second call on the same arrangement would repeat them
                // from "audio-0".
                const auto id = "audio-" + juce::String (i);
                arakit::AudioSourceProperties source;
                source.persistentID = id;
                source.sampleRate = 1000.0;
                auto* audioSource = host.addAudioSource (source, juce::AudioBuffer<float> (1, 1));

                arakit::AudioModificationProperties modification;
                modification.persistentID = id;
                audio.push_back (host.addAudioModification (audioSource, modification));
            }
        });
    }

    // Must be called inside a host edit, as the callers do. The two durations are equal, so the
    // region plays its two seconds of audio without stretching.
    arakit::PlaybackRegion* addRegion (arakit::AudioModification* modification, arakit::RegionSequence* track, double start)
    {
        arakit::PlaybackRegionProperties properties;
        properties.startInPlaybackTime = start;
        properties.durationInPlaybackTime = 2.0;
        properties.durationInModificationTime = 2.0;
        properties.regionSequence = track;
        return host.addPlaybackRegion (modification, properties);
    }

    /** Note results and a spectrogram in the cache for the region's clip. */
    void analyse (arakit::PlaybackRegion* region)
    {
        // The combined name supplies both parts of the cache key: the text before the first bar is
        // the track and the rest is the clip.
        auto& controller = host.getDocumentController<LyraxDocumentController>();
        const auto layer = juce::String (controller.GetPlaybackRegionCombinedNamed (region));
        const auto track = layer.upToFirstOccurrenceOf ("|", false, false).toStdString();
        const auto clip = layer.fromFirstOccurrenceOf ("|", false, false).toStdString();

        // The note lists exist but stay empty, so the timings reflect the handling of cache
        // entries and not the number of notes.
        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        results->notes = std::make_shared<NoteEventList>();
        results->hiddenNotes = std::make_shared<NoteEventList>();
        results->timelineStartSecs = region->getStartInPlaybackTime();
        results->timelineEndSecs = region->getEndInPlaybackTime();

        auto& cache = controller.pitchModel.getResultsCache();
        // The lock is held to the end of the method, so both entries go in under one hold of the
        // cache mutex. The two keys differ only in their last field.
        const std::lock_guard<std::mutex> lock (cache.mutex);
        cache.entries[{ clip, track, 1, AnalysisKey::kNoteResults }].noteResults = results;
        cache.entries[{ clip, track, 1, AnalysisKey::kSpectrogram }].spectrogram =
            std::make_shared<SpectrogramGaborator> (juce::String (layer) + ":spec", juce::Colours::orange);
    }

    arakit::host::SimulatedHost host;
    std::vector<arakit::RegionSequence*> tracks;
    std::vector<arakit::AudioModification*> audio;
};

// Building the document and its audio stays outside the timer; the measured work is the whole
// edit, from opening the cycle to closing it.
Cost addingRegions()
{
    Arrangement arrangement;
    arrangement.addAudio (1000);

    return costOf ([&] {
        arrangement.host.edit ([&] {
            // Region 1234 uses audio 234 on track 34 and starts at 10 * (1234 / 200) = 60 s, by
            // integer division. Two-second regions at ten-second steps never overlap on a track.
            for (int i = 0; i < 5000; ++i)
                arrangement.addRegion (arrangement.audio[(size_t) i % 1000], arrangement.tracks[(size_t) i % kTracks], 10.0 * (i / kTracks));
        });
    });
}

Cost movingAnalysedRegions()
{
    Arrangement arrangement;
    arrangement.addAudio (1000);

    std::vector<arakit::PlaybackRegion*> regions;
    arrangement.host.edit ([&] {
        for (int i = 0; i < 1000; ++i)
            regions.push_back (arrangement.addRegion (arrangement.audio[(size_t) i], arrangement.tracks[(size_t) i % kTracks], 10.0 * (i / kTracks)));
    });
    // Runs after the edit has closed and before the timer starts, so filling the cache is not part
    // of the figure.
    for (auto* region : regions)
        arrangement.analyse (region);

    return costOf ([&] {
        arrangement.host.edit ([&] {
            for (auto* region : regions)
            {
                // The update takes a full set of properties, so the durations and the track are
                // copied from the region and only the start changes. A region at 10 s moves to
                // 11.25 s and ends at 13.25 s, still clear of the next one at 20 s.
                arakit::PlaybackRegionProperties properties;
                properties.startInPlaybackTime = region->getStartInPlaybackTime() + 1.25;
                properties.durationInPlaybackTime = region->getDurationInPlaybackTime();
                properties.durationInModificationTime = region->getDurationInAudioModificationTime();
                properties.regionSequence = region->getRegionSequence();
                arrangement.host.updatePlaybackRegionProperties (region, properties);
            }
        });
    });
}

Cost renamingATrack()
{
    Arrangement arrangement;
    arrangement.addAudio (1000);

    auto* track = arrangement.tracks.front();
    std::vector<arakit::PlaybackRegion*> regions;
    // All regions go on the one track, end to end: region i starts at 2 * i seconds, where the one
    // before it ends.
    arrangement.host.edit ([&] {
        for (int i = 0; i < 1000; ++i)
            regions.push_back (arrangement.addRegion (arrangement.audio[(size_t) i], track, 2.0 * i));
    });
    for (auto* region : regions)
        arrangement.analyse (region);

    arakit::RegionSequenceProperties properties;
    properties.name = juce::String ("Renamed drums");
    return costOf ([&] { arrangement.host.edit ([&] { arrangement.host.updateRegionSequenceProperties (track, properties); }); });
}

// Calls the benchmark kRuns times and sorts wall and CPU times separately, so the two medians can
// come from different runs.
void report (const char* what, double targetMs, const std::function<Cost()>& run)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRuns; ++i)
    {
        const auto cost = run();
        wall.push_back (cost.wallMs);
        cpu.push_back (cost.cpuMs);
    }
    std::sort (wall.begin(), wall.end());
    std::sort (cpu.begin(), cpu.end());
    std::printf ("%-50s wall %7.2f ms (slowest %7.2f)   CPU %7.2f ms (slowest %7.2f)   target %g ms\n", what,
                 wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2], cpu.back(), targetMs);
}
} // namespace

int main()
{
    // createTempFile only picks an unused name, so the directory has to be created before it can
    // serve as HOME.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        // The inner scope shuts JUCE down before the directory is deleted.
        juce::ScopedJuceInitialiser_GUI juce;
        report ("5,000 regions added in one editing cycle", 200.0, addingRegions);
        report ("1,000 analysed regions moved in one editing cycle", 50.0, movingAnalysedRegions);
        report ("a track with 1,000 analysed regions renamed", 5.0, renamingATrack);
    }

    home.deleteRecursively();
    return 0;
}
