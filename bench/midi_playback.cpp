// MIDI playback of 16 tracks on one audio thread: 48 kHz, blocks of 128 frames, each
// track one clip of a busy drum pattern (sixteenth hi-hats, kick, snare, tom fills and
// crashes) played through its own drum sampler, with the track's audio switch, volume
// and pan applied, block after block at the pace of real playback on a thread at
// real-time priority (when the system allows it). Targets: the player and samplers within 5 % of a block's time on one
// core (stretch 2.5 %); all 24 voices sounding on each of the 16 samplers within 25 %;
// no allocation and no free on the audio thread. Loading the drum preset the first time
// within 20 ms, a second sampler's load within 0.2 ms.

#include "bench/support/AllocationCounter.h"
#include "model/PitchModel.h"
#include "playback/sampler/AudioSampleCache.h"
#include "playback/LyraxMidiRenderer.h"
#include "playback/sampler/MvSynth.h"
#include "playback/sampler/SynthFactory.h"

#include <juce_events/juce_events.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int numTracks = 16;
constexpr double clipSeconds = 32.0;
constexpr double measuredSeconds = 30.0;
constexpr double blockMillis = 1000.0 * blockSize / sampleRate;

using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** 120 BPM: sixteenth hi-hats (open on the last of each bar), kick on 1 and 3, snare on
    2 and 4, a sixteenth tom fill in the last beat of every fourth bar, a crash on the
    first beat after it. */
std::shared_ptr<NoteEventList> busyPattern()
{
    auto list = std::make_shared<NoteEventList>();
    const auto add = [&list] (double start, int note, float velocity) {
        auto event = std::make_unique<NoteEvent>();
        event->startSecs = static_cast<float> (start);
        event->endSecs = static_cast<float> (start + 0.05);
        event->note = note;
        event->velocity = velocity;
        list->Insert (std::move (event));
    };
    constexpr double sixteenth = 0.125;
    for (int step = 0; step * sixteenth < clipSeconds; ++step)
    {
        const auto time = step * sixteenth;
        const auto inBar = step % 16;
        const auto fillBar = (step / 16) % 4 == 3;
        if (fillBar && inBar >= 12)
        {
            add (time, inBar < 14 ? 50 : inBar < 15 ? 47
                                                    : 43,
                 0.9f);
            continue;
        }
        add (time, inBar == 15 ? 46 : 42, inBar % 4 == 0 ? 0.8f : 0.5f);
        if (inBar == 0 || inBar == 8)
            add (time, 36, 1.0f);
        if (inBar == 4 || inBar == 12)
            add (time, 38, 0.9f);
        if (inBar == 0 && (step / 16) % 4 == 0)
            add (time, 49, 0.8f);
    }
    return list;
}

/** Cymbals every 10 ms: each sampler's 24 voices stay busy and new hits steal them. */
std::shared_ptr<NoteEventList> allVoicesPattern()
{
    auto list = std::make_shared<NoteEventList>();
    const int cymbals[] = { 49, 51, 46 };
    for (int i = 0; i * 0.01 < clipSeconds; ++i)
    {
        auto event = std::make_unique<NoteEvent>();
        event->startSecs = static_cast<float> (i * 0.01);
        event->endSecs = event->startSecs + 0.005f;
        event->note = cymbals[i % 3];
        event->velocity = 0.7f;
        list->Insert (std::move (event));
    }
    return list;
}

struct Figures
{
    double medianPercent = 0.0;
    double p999Percent = 0.0;
    double meanPercent = 0.0;
    double worstPercent = 0.0;
    int activeVoices = 0;
    bool realTime = false;
    lyrax::bench::AllocationCounter::Counts counts;
};

/** Builds 16 tracks with one clip each and plays them on a thread of their own. */
Figures play (SynthFactory& factory, std::shared_ptr<NoteEventList> (*pattern)())
{
    PitchModel model;
    std::vector<std::unique_ptr<LyraxMidiRenderer>> renderers;
    for (int t = 0; t < numTracks; ++t)
    {
        const auto name = "track" + juce::String (t);
        model.AddGroup (name, name, false, false, true, juce::Colours::grey);
        model.SetPlayMidi (t, true);
        model.SetMidiPan (t, (t - 7.5f) / 8.0f);
        model.SetAudioPlayPan (t, (7.5f - t) / 8.0f);
        model.SetAudioPlayVolume (t, 0.8f);

        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        results->isDrumResult = true;
        results->notes = pattern();
        results->hiddenNotes = std::make_shared<NoteEventList>();
        results->noteThreshold = 0.5f;
        results->classThresholdsUsed = DrumTranscription::kDefaultClassThresholds;
        results->clipLengthSecs = results->timelineEndSecs = results->audioEndSecs = clipSeconds;
        model.SetPitchNoteResultsForClip ({ "clip", name.toStdString(), 1, AnalysisKey::kNoteResults }, results,
                                          PitchModel::NoteResultsOrigin::Restored);

        renderers.push_back (std::make_unique<LyraxMidiRenderer> (model, &factory,
                                                                  [name] (const juce::String& track) { return track == name; }));
        renderers.back()->getPlayer()->prepareToPlay (blockSize, sampleRate);
        renderers.back()->addMidiClip (name + "|clip");
    }

    Figures figures;
    std::thread audio ([&] {
        // An audio thread runs at real-time priority where the system allows it.
        sched_param priority {};
        priority.sched_priority = sched_get_priority_max (SCHED_FIFO) - 1;
        figures.realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;

        juce::AudioBuffer<float> mix (2, blockSize);
        juce::AudioBuffer<float> track (2, blockSize);
        const auto total = static_cast<int> (measuredSeconds * sampleRate / blockSize);
        const auto warmUp = static_cast<int> (sampleRate / blockSize); // the first second
        std::vector<double> costs;
        costs.reserve (static_cast<size_t> (total));

        // Blocks come at the pace of real playback, as from an audio device.
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (blockMillis));
        auto deadline = Clock::now();
        for (int block = 0; block < total + warmUp; ++block)
        {
            deadline += period;
            if (block == warmUp)
                lyrax::bench::AllocationCounter::arm();

            const auto start = Clock::now();
            mix.clear();
            const auto seconds = block * blockSize / sampleRate;
            for (auto& renderer : renderers)
            {
                track.clear();
                const juce::AudioSourceChannelInfo info (track);
                renderer->getPlayer()->SetRenderTime (seconds);
                renderer->getPlayer()->getNextAudioBlock (info);
                renderer->applyAudio (info, true);
                mix.addFrom (0, 0, track, 0, 0, blockSize);
                mix.addFrom (1, 0, track, 1, 0, blockSize);
            }
            const auto cost = millisSince (start);
            if (block >= warmUp)
                costs.push_back (cost);
            std::this_thread::sleep_until (deadline);
        }
        lyrax::bench::AllocationCounter::disarm();
        figures.counts = lyrax::bench::AllocationCounter::counts();

        std::sort (costs.begin(), costs.end());
        double sum = 0.0;
        for (const auto cost : costs)
            sum += cost;
        const auto percent = [] (double millis) { return 100.0 * millis / blockMillis; };
        figures.medianPercent = percent (costs[costs.size() / 2]);
        figures.p999Percent = percent (costs[std::min (costs.size() - 1, costs.size() * 999 / 1000)]);
        figures.meanPercent = percent (sum / static_cast<double> (costs.size()));
        figures.worstPercent = percent (costs.back());
    });
    audio.join();

    for (auto& renderer : renderers)
    {
        auto& synth = renderer->getPlayer()->GetTrack (renderer->getPlayer()->getTracks().begin()->first)->sampler->getSynthesiser();
        for (int v = 0; v < synth.getNumVoices(); ++v)
            figures.activeVoices += synth.getVoice (v)->isVoiceActive() ? 1 : 0;
    }
    renderers.clear();
    return figures;
}

void report (const char* what, const Figures& figures)
{
    std::printf ("%s%s\n", what, figures.realTime ? "" : " [not at real-time priority]");
    std::printf ("  block cost, %% of the %.3f ms block: median %.2f, 99.9th percentile %.2f, mean %.2f, worst %.2f\n",
                 blockMillis, figures.medianPercent, figures.p999Percent, figures.meanPercent, figures.worstPercent);
    std::printf ("  voices sounding at the end: %d of %d\n", figures.activeVoices, numTracks * MvSynth::numVoices);
    std::printf ("  on the audio thread: %lld allocations, %lld frees, %lld mutex locks (the samplers' own)\n",
                 static_cast<long long> (figures.counts.allocations), static_cast<long long> (figures.counts.frees),
                 static_cast<long long> (figures.counts.lockCalls));
}

template <typename Function>
double medianMillis (int runs, Function&& function)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = Clock::now();
        function();
        times.push_back (millisSince (start));
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce; // the model lives on a message thread
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    SynthFactory factory (&formats);
    const auto& drums = factory.GetSampleTable ("derod");

    std::printf ("MIDI playback: %d tracks, %.0f Hz, %d-frame blocks, %.0f s measured after 1 s\n", numTracks,
                 sampleRate, blockSize, measuredSeconds);

    // The first load decodes the nine samples; every later one finds them in the cache.
    std::vector<std::unique_ptr<MvSynth>> samplers;
    const auto firstLoad = medianMillis (5, [&] {
        samplers.clear();
        g_SampleCache.pruneUnused();
        samplers.push_back (std::make_unique<MvSynth> (nullptr, formats));
        samplers.back()->UseSamplerPreset ("derod", drums);
    });
    const auto secondLoad = medianMillis (21, [&] {
        samplers.push_back (std::make_unique<MvSynth> (nullptr, formats));
        samplers.back()->UseSamplerPreset ("derod", drums);
    });
    std::printf ("drum preset: first load %.2f ms (target 20), a second sampler's load %.3f ms (target 0.2), "
                 "median of runs, each with a new sampler\n",
                 firstLoad, secondLoad);

    report ("busy drum pattern (target: median within 5 %, stretch 2.5 %; no allocation or free)",
            play (factory, busyPattern));
    report ("every voice sounding, cymbals every 10 ms (target: within 25 %)", play (factory, allVoicesPattern));

    samplers.clear();
    g_SampleCache.pruneUnused();
    return 0;
}
