// The ARA playback renderer as a host drives it: sixteen tracks, each a region of stereo
// host audio with a drum clip played through its sampler. Real time: 128-frame blocks at
// 48 kHz, paced as an audio device would, with the cost of processBlock as a share of the
// block's duration and what the audio thread allocates, frees and locks; once with the
// audio at 44.1 kHz (resampled) and once at 48 kHz. Offline: three minutes of the same
// tracks in 1024-frame blocks, once the audio is resident, as a multiple of real time, with
// a checksum of the rendered samples.
// Run it on one core (taskset) for the one-core figures; "bench_ara_playback offline" runs
// only the offline case.

#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "ara/TrackName.h"
#include "bench/support/AllocationCounter.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/AudioProcessorExtension.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "playback/LyraxAraAudioSource.h"
#include "playback/LyraxAraPlaybackRenderer.h"
#include "tests/support/StubAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int numTracks = 16;
constexpr double playbackRate = 48000.0;
// Sets the length of the source, the regions, the groove and the offline render alike, so a change
// here alters the checksum too.
constexpr double clipSeconds = 180.0;

double millisSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The simulated host binds to an object that is both a processor and an ARA extension; the two
// bases supply everything, so the body stays empty.
class BoundInstance : public lyrax::test::StubAudioProcessor,
                      public arakit::AudioProcessorExtension
{
};

/** 120 BPM: sixteenth hi-hats, kick on 1 and 3, snare on 2 and 4, over the whole clip. */
std::shared_ptr<NoteEventList> groove()
{
    // Builds a new list on each call, so no two tracks share note objects.
    auto list = std::make_shared<NoteEventList>();
    const auto add = [&list] (double start, int note, float velocity) {
        auto event = std::make_unique<NoteEvent>();
        event->startSecs = static_cast<float> (start);
        event->endSecs = static_cast<float> (start + 0.05);
        event->note = note;
        event->velocity = velocity;
        list->Insert (std::move (event));
    };
    // The step is a sixteenth: a beat at 120 BPM lasts 0.5 s and a quarter of it 0.125 s. 180 s
    // hold 1440 steps, the last one at 179.875 s.
    for (int step = 0; step * 0.125 < clipSeconds; ++step)
    {
        const auto time = step * 0.125;
        // Steps 0, 4, 8 and so on fall on the beat and get the louder hi-hat. Eight steps make two
        // beats, so kicks land at 0 s, 1 s, 2 s and snares at 0.5 s, 1.5 s, 2.5 s.
        add (time, 42, step % 4 == 0 ? 0.8f : 0.5f);
        if (step % 8 == 0)
            add (time, 36, 1.0f);
        if (step % 8 == 4)
            add (time, 38, 0.9f);
    }
    return list;
}

/** FNV-1a over the bits of every sample: a change that should leave the output as it was
    must leave this as it was. */
std::uint64_t hashSamples (std::uint64_t hash, const juce::AudioBuffer<float>& buffer)
{
    // Takes the first channel whole, then the next, and continues from the hash passed in. The
    // result therefore depends on the block size as well as on the samples.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* data = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Copying the bits avoids reading a float through an integer pointer. It also tells
            // 0.0 from -0.0, which a comparison of values would not.
            std::uint32_t bits;
            std::memcpy (&bits, data + i, sizeof (bits));
            // Mixes in a whole 32-bit sample at a time where standard FNV-1a takes bytes, so the
            // value will not match other FNV-1a tools. The unsigned product wraps at 64 bits by
            // design.
            hash = (hash ^ bits) * 1099511628211u;
        }
    }
    return hash;
}

juce::AudioBuffer<float> hostAudio (double rate)
{
    // The extra sample makes the source slightly longer than the regions that play it: 7,938,001
    // samples at 44.1 kHz.
    const auto length = static_cast<int> (clipSeconds * rate) + 1;
    juce::AudioBuffer<float> samples (2, length);
    // The fixed seed gives the same noise on each run, which the checksum relies on.
    juce::Random random (3);
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* data = samples.getWritePointer (channel);
        // The index wraps at 62832 because 0.01 * 62832 = 628.32 is very nearly 100 full turns of
        // the sine. The argument stays small enough for float precision and the wave joins up
        // almost without a step.
        for (int i = 0; i < length; ++i)
            data[i] = 0.3f * std::sin (0.01f * static_cast<float> (i % 62832) * static_cast<float> (channel + 1))
                      + 0.05f * (random.nextFloat() - 0.5f);
    }
    return samples;
}

/** A document of sixteen tracks, each with one region over the whole source and a drum
    clip whose MIDI plays, assigned to the playback renderer of a bound instance. */
struct Session
{
    // Leaves the session ready to render: the document is built, notes are stored for each track,
    // the regions are assigned, the renderer is prepared and the audio is loaded. Neither caller
    // has to wait or warm anything up before the first block.
    Session (double sourceRate, int blockSize)
    {
        // Binding comes first because the renderer is then fetched from the bound instance.
        host.bind (instance, { true, false, false });
        renderer = instance.getPlaybackRenderer<LyraxAraPlaybackRenderer>();

        auto& controller = host.getDocumentController<LyraxDocumentController>();
        std::vector<arakit::PlaybackRegion*> made;
        host.edit ([&] {
            arakit::AudioSourceProperties sourceProperties;
            sourceProperties.persistentID = "kit";
            sourceProperties.sampleRate = sourceRate;
            // The cast is unchecked and relies on the document controller creating its sources as
            // LyraxAraAudioSource. The pointer is kept to watch the cache loader below.
            source = static_cast<LyraxAraAudioSource*> (host.addAudioSource (sourceProperties, hostAudio (sourceRate)));
            host.setSampleAccess (source, true);
            arakit::AudioModificationProperties modificationProperties;
            modificationProperties.persistentID = "kit";
            // All sixteen regions play this one modification, so the host's audio is held once and
            // not once per track.
            auto* modification = host.addAudioModification (source, modificationProperties);

            for (int t = 0; t < numTracks; ++t)
            {
                arakit::RegionSequenceProperties trackProperties;
                trackProperties.name = "Track " + juce::String (t);
                trackProperties.orderIndex = t;
                arakit::PlaybackRegionProperties properties;
                properties.durationInPlaybackTime = clipSeconds;
                properties.durationInModificationTime = clipSeconds;
                properties.regionSequence = host.addRegionSequence (trackProperties);
                made.push_back (host.addPlaybackRegion (modification, properties));
            }
        });

        auto& model = controller.pitchModel;
        for (auto* region : made)
        {
            const auto track = lyrax::ara::TrackName (region->getRegionSequence());
            const auto index = model.GetIndexOfGroup (track);
            // Both kinds of playback are switched on, so a block costs the region's audio and the
            // sampler together.
            model.SetPlayMidi (index, true);
            model.SetPlayAudio (index, true);

            auto results = std::make_shared<AAudioToPitch::OutputResults>();
            results->isDrumResult = true;
            results->notes = groove();
            results->hiddenNotes = std::make_shared<NoteEventList>();
            results->noteThreshold = 0.5f;
            results->classThresholdsUsed = DrumTranscription::kDefaultClassThresholds;
            results->clipLengthSecs = results->timelineEndSecs = results->audioEndSecs = clipSeconds;
            // The key pairs the region's unique ID with the track's name, so sixteen regions over
            // the same audio get separate results.
            model.SetPitchNoteResultsForClip ({ controller.GetPlaybackRegionUniqueID (region).toStdString(), track.toStdString(), 1,
                                                AnalysisKey::kNoteResults },
                                              results, PitchModel::NoteResultsOrigin::Restored);
            host.addToPlaybackRenderer (instance, region);
        }
        regions = made;

        renderer->prepareToPlay (playbackRate, blockSize, 2, juce::AudioProcessor::singlePrecision,
                                 arakit::Renderer::AlwaysNonRealtime::no);
        // Polls until the loader has completed the latest load requested. Without the wait, the
        // first blocks would race the loader and both the timings and the checksum could vary.
        while (source->cacheLoader.getCompletedSerial() != source->cacheLoader.getRequestedSerial())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // The regions are taken off the renderer while the instance and the host still exist; the
    // members are destroyed only after this body.
    ~Session()
    {
        for (auto* region : regions)
            host.removeFromPlaybackRenderer (instance, region);
    }

    // Counts the player tracks that exist in renderers with MIDI switched on. The report prints
    // the number so that a run without its drum clips is noticed and not taken for a fast one.
    int clipsWithNotes() const
    {
        int clips = 0;
        for (const auto& [sequence, midi] : renderer->getMidiRenderers())
            for (const auto& [name, track] : midi->getPlayer()->getTracks())
                clips += midi->isMidiPlayOn() && track != nullptr ? 1 : 0;
        return clips;
    }

    // Declared before the instance bound to it, so the host is destroyed after the instance.
    arakit::host::SimulatedHost host { createARAFactory() };
    BoundInstance instance;
    LyraxAraPlaybackRenderer* renderer = nullptr;
    LyraxAraAudioSource* source = nullptr;
    std::vector<arakit::PlaybackRegion*> regions;
};

void realTime (const char* what, double sourceRate)
{
    constexpr int blockSize = 128;
    constexpr double measuredSeconds = 20.0;
    // 1000 * 128 / 48000 gives about 2.667 ms, the time in which a block must be finished.
    const double blockMillis = 1000.0 * blockSize / playbackRate;

    Session session (sourceRate, blockSize);
    // The audio thread writes these locals and this thread reads them only after the join, so they
    // need no lock.
    std::vector<double> costs;
    lyrax::bench::AllocationCounter::Counts counts;
    bool priority = false;
    bool allOk = true;

    std::thread audio ([&] {
        sched_param parameters {};
        parameters.sched_priority = sched_get_priority_max (SCHED_FIFO) - 1;
        // Real-time scheduling usually needs a privilege. A refusal does not stop the run; it is
        // remembered and printed with the results.
        priority = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        // One second of warm-up, 48000 / 128 = 375 blocks, is rendered but not recorded. The
        // measured part is 20 * 48000 / 128 = 7500 blocks.
        const auto warmUp = static_cast<int> (playbackRate / blockSize);
        const auto total = static_cast<int> (measuredSeconds * playbackRate / blockSize);
        // Room for every cost is set aside before the counter is armed; otherwise push_back would
        // add its own allocations to the renderer's.
        costs.reserve (static_cast<size_t> (total));

        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (blockMillis));
        auto deadline = Clock::now();
        for (int block = 0; block < warmUp + total; ++block)
        {
            // Deadlines advance by a fixed period from the start and not from the end of the last
            // block, so late wake-ups do not add up. After an overrun, sleep_until returns at once
            // and the next block starts straight away.
            deadline += period;
            if (block == warmUp)
                lyrax::bench::AllocationCounter::arm();
            position.setTimeInSamples (static_cast<juce::int64> (block) * blockSize);

            const auto start = Clock::now();
            const auto ok = session.renderer->processBlock (buffer, juce::AudioProcessor::Realtime::yes, position);
            const auto cost = millisSince (start);
            if (block >= warmUp)
            {
                costs.push_back (cost);
                allOk = allOk && ok;
            }
            std::this_thread::sleep_until (deadline);
        }
        // Counting stops before the results are read and before the thread winds down, so neither
        // is charged to the renderer.
        lyrax::bench::AllocationCounter::disarm();
        counts = lyrax::bench::AllocationCounter::counts();
    });
    audio.join();

    // Sorting turns percentiles into indices: of 7500 blocks, the median is at 3750, the 99th
    // percentile at 7425 and the worst at 7499.
    std::sort (costs.begin(), costs.end());
    double sum = 0.0;
    for (const auto cost : costs)
        sum += cost;
    const auto percent = [blockMillis] (double millis) { return 100.0 * millis / blockMillis; };
    std::printf ("%s%s: %d tracks, %d clips with MIDI, every block rendered: %s\n", what,
                 priority ? "" : " [not at real-time priority]", numTracks, session.clipsWithNotes(), allOk ? "yes" : "no");
    std::printf ("  processBlock, %% of the %.3f ms block: median %.2f, 99th percentile %.2f, mean %.2f, worst %.2f\n", blockMillis,
                 percent (costs[costs.size() / 2]), percent (costs[costs.size() * 99 / 100]),
                 percent (sum / static_cast<double> (costs.size())), percent (costs.back()));
    std::printf ("  on the audio thread over %zu blocks: %lld allocations, %lld frees, %lld mutex locks\n", costs.size(),
                 static_cast<long long> (counts.allocations), static_cast<long long> (counts.frees),
                 static_cast<long long> (counts.lockCalls));
}

void offline (double sourceRate)
{
    constexpr int blockSize = 1024;
    Session session (sourceRate, blockSize);
    // 180 s at 48 kHz are 8,640,000 frames. That is 8437.5 blocks of 1024, so the loop renders
    // 8438 and the last one runs 512 frames past the end.
    const auto total = static_cast<juce::int64> (clipSeconds * playbackRate);

    bool allOk = true;
    double millis = 0.0;
    std::uint64_t checksum = 14695981039346656037u;
    std::thread render ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        // The timed span includes hashing each block, so the real-time multiple slightly
        // understates the renderer alone.
        const auto start = Clock::now();
        for (juce::int64 done = 0; done < total; done += blockSize)
        {
            position.setTimeInSamples (done);
            // processBlock stands on the left of the && so that it still runs after an earlier
            // block has failed. Swapping the operands would skip the remaining blocks.
            allOk = session.renderer->processBlock (buffer, juce::AudioProcessor::Realtime::no, position) && allOk;
            checksum = hashSamples (checksum, buffer);
        }
        millis = millisSince (start);
    });
    render.join();

    std::printf ("Offline, %.0f kHz audio at 48 kHz, %d-frame blocks: %.0f s of %d tracks in %.2f s, %.1fx real time; every block "
                 "rendered: %s\n",
                 sourceRate / 1000.0, blockSize, clipSeconds, numTracks, millis / 1000.0, clipSeconds * 1000.0 / millis,
                 allOk ? "yes" : "no");
    std::printf ("  checksum of the rendered samples: %016llx\n", static_cast<unsigned long long> (checksum));
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // the document lives on a message thread

    // With no argument, or any other than "offline", the two real-time cases run first and the
    // offline case follows.
    if (! (argc > 1 && std::strcmp (argv[1], "offline") == 0))
    {
        realTime ("Real time, 44.1 kHz audio resampled to 48 kHz", 44100.0);
        realTime ("Real time, 48 kHz audio at 48 kHz", 48000.0);
    }
    offline (44100.0);
    return 0;
}
