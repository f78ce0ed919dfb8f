// Capture without ARA.
//
// 1. Sixteen plug-in instances capture stereo 48 kHz at once, blocks of 128 frames at the
//    pace of real playback on one audio thread (real-time priority where the system
//    allows it): each instance's per-block steps (ring write, snapshot build and
//    queueing) with the host giving its whole position at 120 BPM in 4/4. Targets: all 16
//    within 3 % of a block's time on one core (stretch 1.5 %), no allocation on the audio
//    thread. The sixteen writer threads write real files meanwhile.
// 2. One hour of stereo 48 kHz pushed at 20 times real time into a real file: no frame
//    may be dropped; the writer thread's processor time, scaled to real time, under 2 %
//    of one core.
//
// Usage: bench_nonara_capture [seconds of the long capture, default 3600]
#include "bench/support/AllocationCounter.h"
#include "model/PitchModel.h"
#include "nonara/CaptureAudioProcessor.h"
#include "nonara/LyraxNonAraPlaybackRenderer.h"
#include "playback/sampler/SynthFactory.h"

#include <juce_events/juce_events.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
// Both runs share this rate and block size. The first plays blocks through sixteen renderers on a
// paced audio thread and keeps the time of each measured block; the second pushes the same kind of
// block into a single CaptureAudioProcessor in bursts and derives the writer's processor time.
// Results are only printed beside their targets, so a missed target does not change the exit code.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int numInstances = 16;
constexpr double measuredSeconds = 30.0;
// 1000 * 128 / 48000 = 2.667 ms. It is both the pace of the audio thread and the 100 % that its
// costs are measured against.
constexpr double blockMillis = 1000.0 * blockSize / sampleRate;

using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Adds user and system time, the microsecond parts scaled to seconds. RUSAGE_SELF covers all
// threads of the process and RUSAGE_THREAD just the calling one, so the second must be asked for
// on the thread in question.
double cpuSeconds (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1e-6;
}

// Every field is derived from the frame, so they can't disagree. Frame 144000 is 3 s and quarter
// note 6: the last bar started at 4 and the bar count is 1. A bar lasts 2 s.
juce::AudioPlayHead::PositionInfo positionAt (int64_t frame)
{
    const auto seconds = (double) frame / sampleRate;
    const auto ppq = seconds * 2.0; // 120 BPM
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSeconds (seconds);
    info.setTimeInSamples (frame);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setBpm (120.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setBarCount ((int64_t) std::floor (ppq / 4.0));
    info.setIsPlaying (true);
    return info;
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);
}

void sixteenInstances (const juce::File& folder)
{
    juce::AudioFormatManager formats;
    SynthFactory factory (&formats);
    // The models are declared before the renderers, which are built on references to them, so they
    // are destroyed after them. Each sits behind a pointer, so growth of the vector doesn't move
    // it.
    std::vector<std::unique_ptr<PitchModel>> models;
    std::vector<std::unique_ptr<LyraxNonAraPlaybackRenderer>> renderers;
    for (int i = 0; i < numInstances; ++i)
    {
        models.push_back (std::make_unique<PitchModel>());
        renderers.push_back (std::make_unique<LyraxNonAraPlaybackRenderer> (*models.back(), &factory, nullptr));
        renderers.back()->prepareToPlay (sampleRate, blockSize, 2);
        renderers.back()->StartCapture (folder.getChildFile ("instance" + juce::String (i) + ".wav"));
    }

    // Written on the audio thread and read here only after join(), so no lock is needed.
    bool realTime = false;
    std::vector<double> costs;
    lyrax::bench::AllocationCounter::Counts counts;

    std::thread audio ([&] {
        sched_param priority {};
        priority.sched_priority = sched_get_priority_max (SCHED_FIFO) - 1;
        // Without the right to real-time priority the call returns an error; the run then goes on
        // at normal priority and the report says so.
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;

        std::vector<juce::AudioBuffer<float>> blocks (numInstances, juce::AudioBuffer<float> (2, blockSize));
        juce::Random random (42);
        for (auto& block : blocks)
            fillNoise (block, random);

        // 30 s make 11,250 measured blocks, after 375 blocks (1 s) of warm-up.
        const auto total = (int) (measuredSeconds * sampleRate / blockSize);
        const auto warmUp = (int) (sampleRate / blockSize);
        // Room for all measured costs, so that push_back doesn't allocate while the counter is
        // armed.
        costs.reserve ((size_t) total);

        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (blockMillis));
        auto deadline = Clock::now();
        for (int block = 0; block < total + warmUp; ++block)
        {
            // The deadline advances from the previous one, not from the present time. After a late
            // block sleep_until returns at once, and the loop catches up instead of drifting.
            deadline += period;
            // Arming waits for the end of the warm-up, which leaves allocations of the first
            // second out of the count.
            if (block == warmUp)
                lyrax::bench::AllocationCounter::arm();

            const juce::Optional<juce::AudioPlayHead::PositionInfo> position (positionAt ((int64_t) block * blockSize));
            const auto seconds = (double) block * blockSize / sampleRate;
            // The position is built before the clock starts. One reading spans all sixteen calls,
            // so the cost is that of the whole set, not of one instance.
            const auto start = Clock::now();
            for (int i = 0; i < numInstances; ++i)
                renderers[(size_t) i]->renderBlock (blocks[(size_t) i], true, seconds, position);
            const auto cost = millisSince (start);

            if (block >= warmUp)
                costs.push_back (cost);
            std::this_thread::sleep_until (deadline);
        }
        lyrax::bench::AllocationCounter::disarm();
        counts = lyrax::bench::AllocationCounter::counts();
    });
    audio.join();

    int64_t dropped = 0;
    size_t snapshots = 0;
    for (auto& renderer : renderers)
    {
        dropped += renderer->getCaptureProcessor().getDroppedFrames();
        renderer->StopCapture();
        snapshots += renderer->getSnapshots().size();
    }

    std::sort (costs.begin(), costs.end());
    // A cost of 0.08 ms is 3 % of the 2.667 ms block, just the target.
    const auto percent = [] (double millis) { return 100.0 * millis / blockMillis; };
    double sum = 0.0;
    for (const auto cost : costs)
        sum += cost;

    std::printf ("16 instances capturing stereo 48 kHz, 128-frame blocks, %.0f s%s\n", measuredSeconds,
                 realTime ? "" : " [not at real-time priority]");
    // The percentiles are plain picks from the sorted costs, without interpolation: of 11,250,
    // index 5625 is the median and index 11238 the 99.9th percentile.
    std::printf ("  audio-thread steps of all 16, %% of the %.3f ms block: median %.3f, 99.9th percentile %.3f, mean %.3f, "
                 "worst %.3f (target 3, stretch 1.5)\n",
                 blockMillis, percent (costs[costs.size() / 2]),
                 percent (costs[std::min (costs.size() - 1, costs.size() * 999 / 1000)]),
                 percent (sum / (double) costs.size()), percent (costs.back()));
    std::printf ("  on the audio thread: %lld allocations, %lld frees, %lld mutex locks\n",
                 (long long) counts.allocations, (long long) counts.frees, (long long) counts.lockCalls);
    // Warm-up and measurement last 31 s, or 15.5 bars of 2 s. The last one begins too, so 16 bars
    // times 16 instances gives 256.
    std::printf ("  frames dropped: %lld; snapshots recorded: %zu (one per bar and instance expected: %d)\n",
                 (long long) dropped, snapshots, numInstances * (int) std::ceil ((measuredSeconds + 1.0) / 2.0));
}

void longCapture (const juce::File& folder, double seconds)
{
    CaptureAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 2);
    const auto file = folder.getChildFile ("long.wav");
    if (! processor.startCapture (file))
    {
        std::printf ("the long capture could not start\n");
        return;
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (7);
    fillNoise (block, random);

    // 20 times real time, in bursts every 10 ms.
    constexpr double speed = 20.0;
    constexpr int burstMillis = 10;
    // 20 * 48000 * 0.01 s = 9600 frames, which is 75 blocks a burst. An hour is 1,350,000 blocks,
    // or 18,000 bursts in about 180 s.
    const auto blocksPerBurst = (int) std::lround (speed * sampleRate * burstMillis / 1000.0 / blockSize);
    const auto totalBlocks = (int64_t) (seconds * sampleRate / blockSize);

    const auto cpuBefore = cpuSeconds (RUSAGE_SELF);
    const auto pusherBefore = cpuSeconds (RUSAGE_THREAD);
    const auto start = Clock::now();
    auto deadline = start;
    int64_t pushed = 0;
    while (pushed < totalBlocks)
    {
        deadline += std::chrono::milliseconds (burstMillis);
        // The second condition ends the last burst exactly at totalBlocks when the total is no
        // multiple of the burst.
        for (int i = 0; i < blocksPerBurst && pushed < totalBlocks; ++i, ++pushed)
            processor.processBlock (block);
        std::this_thread::sleep_until (deadline);
    }
    // Stopping comes before the closing time readings, so work done until it returns counts in
    // both wall time and processor time.
    const auto outcome = processor.stopCapture();
    const auto wall = millisSince (start) / 1000.0;
    // The process's time less this pushing thread's leaves that of the other threads, taken as the
    // writer's. The first run has returned by then and lies before the baselines.
    const auto writerCpu = (cpuSeconds (RUSAGE_SELF) - cpuBefore) - (cpuSeconds (RUSAGE_THREAD) - pusherBefore);

    std::printf ("%.0f s of stereo 48 kHz pushed at 20x real time (%.1f s wall) into %s\n", seconds, wall,
                 file.getFullPathName().toRawUTF8());
    std::printf ("  frames captured %lld, in the file %lld, dropped %lld (target 0)\n", (long long) outcome.capturedFrames,
                 (long long) outcome.framesInFile, (long long) processor.getDroppedFrames());
    // Divided by the seconds of audio, not by the shorter wall time: 36 s of processor time for an
    // hour of audio is 1 %.
    std::printf ("  writer thread: %.2f s of processor time, %.3f %% of one core at real time (target under 2)\n",
                 writerCpu, 100.0 * writerCpu / seconds);
    file.deleteFile();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // the track models live on a message thread
    // atof gives 0 for text that is no number, which the lower bound turns into one second, so the
    // later division by the length never meets zero.
    const auto longSeconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 3600.0;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("nonara_capture", "");
    folder.createDirectory();

    sixteenInstances (folder);
    longCapture (folder, longSeconds);

    folder.deleteRecursively();
    return 0;
}
