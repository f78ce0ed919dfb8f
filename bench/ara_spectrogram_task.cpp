// The spectrogram tasks of the ARA document controller, driven by the simulated host:
//
//   - one minute of stereo audio through the task's stages (read and mix, normalise,
//     resample, analyse and render), each timed on its own, and whole tasks, all by the
//     CPU time of their thread: at 44.1 kHz (target under 0.3 s) and at 48 kHz (target
//     under 0.1 s, nothing to resample);
//   - five tasks at once over ten-minute clips: the growth of the resident set over the
//     host's audio (target under 1.5 GB);
//   - cancelling a task in the middle of a ten-minute clip: the message thread's wait;
//   - harvesting five finished tasks of 20 clips each: message thread time (target under
//     2 ms) and whether every stored copy shares its image.
//
// The program runs with a temporary HOME.

#include "analysis/LyraxAlgoHelpers.h"
#include "analysis/SimpleSpeexResampler.h"
#include "analysis/SpectrogramGaborator.h"
#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "platform/arakit/host/SimulatedHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Both readings of an interval must come from the same thread, since the clock belongs to the
// caller.
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

// The second number in statm is the resident set in pages: with 4 KiB pages, 25,000 of them give
// 100,000 KiB. If the file cannot be opened or parsed the result is 0.
long residentKiB()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

/** Noise bursts over a quiet tone, the same on every channel. */
juce::AudioBuffer<float> music (double seconds, double sampleRate, int channels)
{
    const auto length = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, length);
    // The fixed seed repeats the same signal for the same arguments, so runs can be compared.
    juce::Random random (3);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        // Each quarter second opens with 50 ms of noise. The noise reaches 0.5 and the tone 0.2,
        // so samples stay within about 0.7.
        const auto burst = std::fmod (t, 0.25) < 0.05 ? random.nextFloat() - 0.5f : 0.0f;
        const auto value = static_cast<float> (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)) + burst;
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, i, value);
    }
    return buffer;
}

// Stands in for the host side of an analysis: it serves samples from memory, ignores progress and
// never asks to cancel. It keeps only a reference, so the buffer must outlive it.
class BufferCallbacks : public LyraxAnalysisCallbacks
{
public:
    explicit BufferCallbacks (const juce::AudioBuffer<float>& samples)
        : buffer (samples)
    {}

    void notifyAnalysisProgressStarted() override {}
    void notifyAnalysisProgressUpdated (float) override {}
    void notifyAnalysisProgressCompleted() override {}
    bool readAudioSamples (juce::int64 start, juce::int64 count, void* const* channels) override
    {
        // There is no bounds check: start and count must lie inside the buffer, and the caller
        // must supply a destination for each of the buffer's channels.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            std::copy (buffer.getReadPointer (channel, static_cast<int> (start)),
                       buffer.getReadPointer (channel, static_cast<int> (start)) + count, static_cast<float*> (channels[channel]));
        return true;
    }
    bool shouldCancel() const override { return false; }

private:
    const juce::AudioBuffer<float>& buffer;
};

// A host with its document, plus the CPU times gathered from task bodies. The methods that add
// audio, regions and tracks are meant to be called inside a host edit.
struct Document
{
    Document()
        : host (createARAFactory())
    {}

    LyraxDocumentController& controller() { return host.getDocumentController<LyraxDocumentController>(); }

    arakit::AudioModification* addAudio (const juce::String& id, juce::AudioBuffer<float> samples, double sampleRate)
    {
        arakit::AudioSourceProperties properties;
        properties.name = id;
        properties.persistentID = id;
        properties.sampleRate = sampleRate;
        // The samples are taken by value and moved on, so a long temporary buffer is not copied on
        // its way into this call.
        auto* source = host.addAudioSource (properties, std::move (samples));
        host.setSampleAccess (source, true);
        arakit::AudioModificationProperties modification;
        modification.persistentID = id;
        return host.addAudioModification (source, modification);
    }

    arakit::PlaybackRegion* addRegion (arakit::AudioModification* modification, arakit::RegionSequence* track, double start,
                                       double duration)
    {
        arakit::PlaybackRegionProperties properties;
        properties.startInPlaybackTime = start;
        properties.durationInPlaybackTime = duration;
        properties.durationInModificationTime = duration;
        properties.regionSequence = track;
        return host.addPlaybackRegion (modification, properties);
    }

    arakit::RegionSequence* addTrack (const juce::String& name)
    {
        arakit::RegionSequenceProperties properties;
        properties.name = name;
        return host.addRegionSequence (properties);
    }

    /** Measures the CPU time of every task body. */
    void timeTaskBodies()
    {
        // Replaces the controller's launcher, so it must be called before the first request.
        // std::launch::async gives each body its own thread, and the thread's CPU clock then
        // measures that body alone.
        controller().taskLauncher = [this] (std::function<void()> body) {
            return std::async (std::launch::async, [this, body = std::move (body)] {
                const auto start = threadCpuMs();
                body();
                // The lock is taken after the body has run, so concurrent tasks are not held up by
                // each other and only the push is serialised.
                const std::lock_guard<std::mutex> lock (timesMutex);
                bodyCpuMs.push_back (threadCpuMs() - start);
            });
        };
    }

    // Only waits for the futures; the finished tasks stay in the controller's list for
    // processAnyCompletedSpectrogramTasks to collect.
    void waitForRunningTasks()
    {
        for (auto& task : controller().runningSpectrogramTasks)
            task->future.wait();
    }

    arakit::host::SimulatedHost host;
    std::mutex timesMutex;
    std::vector<double> bodyCpuMs;
};

// Repeats the task's steps by hand on this thread to time them one by one, then runs the real task
// through the controller for comparison.
void stagesOfOneMinute (double sampleRate)
{
    const auto samples = music (60.0, sampleRate, 2);
    BufferCallbacks callbacks (samples);

    auto start = threadCpuMs();
    std::vector<float> mono;
    LyraxAlgoHelpers::getAndConvertAudioToMono (&callbacks, 0, samples.getNumSamples(), sampleRate, 2, mono);
    const auto readMs = threadCpuMs() - start;

    start = threadCpuMs();
    float peak = 0.0f;
    // NaN and infinite samples are left out of the peak, since a single one would spoil the gain
    // for the whole clip.
    for (const auto sample : mono)
        if (std::isfinite (sample))
            peak = std::max (peak, std::abs (sample));
    // Scales the loudest sample to 0.952380952: a peak of 0.7 needs a gain of about 1.36. The peak
    // must not be zero, which the steady tone from music() ensures.
    const auto gain = static_cast<float> (0.952380952 / static_cast<double> (peak));
    for (auto& sample : mono)
        sample *= gain;
    const auto normaliseMs = threadCpuMs() - start;

    start = threadCpuMs();
    // The analysis below is told the audio is at 48 kHz, so other rates are converted first. At 48
    // kHz the step is skipped and its time is close to zero.
    if (sampleRate != 48000.0)
    {
        SimpleSpeexResampler resampler (sampleRate, 48000.0);
        std::vector<float> resampled;
        resampler.process (mono.data(), mono.size(), resampled);
        mono = std::move (resampled);
    }
    const auto resampleMs = threadCpuMs() - start;

    start = threadCpuMs();
    SpectrogramGaborator spectrogram ("bench", juce::Colours::orange);
    spectrogram.ProcessAudio (mono.data(), static_cast<int> (mono.size()), 48000.0, 108, 512, 440.0, 0.0f, juce::Colours::orange);
    const auto analyseMs = threadCpuMs() - start;

    // Whole tasks, through the host, five in a row.
    Document document;
    document.timeTaskBodies();
    document.host.edit ([&] {
        auto* track = document.addTrack ("Drums");
        document.addRegion (document.addAudio ("minute", music (60.0, sampleRate, 2), sampleRate), track, 0.0, 60.0);
    });
    // The next request is made only after the last task has finished and been collected, so the
    // five runs never compete for the CPU.
    for (int run = 0; run < 5; ++run)
    {
        document.controller().onRequestSpectrogramTrack ("Drums");
        document.waitForRunningTasks();
        document.controller().processAnyCompletedSpectrogramTasks();
    }
    // Safe to read without the mutex: waiting on the futures guarantees that each body has already
    // stored its time.
    std::sort (document.bodyCpuMs.begin(), document.bodyCpuMs.end());

    std::printf ("one minute of stereo at %.1f kHz, CPU: read and mix %.1f ms, normalise %.1f ms, resample %.1f ms, analyse and "
                 "render %.1f ms; whole task CPU median %.1f ms, slowest %.1f ms (target under %d ms)\n",
                 sampleRate / 1000.0, readMs, normaliseMs, resampleMs, analyseMs,
                 document.bodyCpuMs[document.bodyCpuMs.size() / 2], document.bodyCpuMs.back(), sampleRate == 48000.0 ? 100 : 300);
}

void fiveTasksOverTenMinutes()
{
    Document document;
    document.host.edit ([&] {
        // The five tracks share one clip, so the host holds ten minutes of stereo once: 600 *
        // 44100 * 2 samples of 4 bytes, about 202 MiB.
        auto* audio = document.addAudio ("ten", music (600.0, 44100.0, 2), 44100.0);
        for (int i = 0; i < 5; ++i)
            document.addRegion (audio, document.addTrack ("Track " + juce::String (i)), 0.0, 600.0);
    });

    // Read after the host's audio is in memory, so the growth reported belongs to the tasks.
    const auto baseline = residentKiB();
    std::atomic<bool> done { false };
    long peak = baseline;
    // Samples memory every 5 ms while the tasks run; a spike shorter than that can be missed. Only
    // this thread touches the peak until it is joined.
    std::thread sampler ([&] {
        while (! done)
        {
            peak = std::max (peak, residentKiB());
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    const auto start = Clock::now();
    for (int i = 0; i < 5; ++i)
        document.controller().onRequestSpectrogramTrack ("Track " + juce::String (i));
    // Taken straight after the requests, so the report shows how many tasks the controller really
    // let run at once.
    const auto running = document.controller().runningSpectrogramTasks.size();
    document.waitForRunningTasks();
    const auto wallMs = millisecondsSince (start);
    // The flag ends the sampling loop, and the join must come before the peak is read below.
    done = true;
    sampler.join();

    std::printf ("five tasks at once over ten-minute stereo 44.1 kHz clips (%zu ran together, %.1f s): resident set grew by "
                 "%.0f MiB at most (target under 1536 MiB)\n",
                 running, wallMs / 1000.0, static_cast<double> (peak - baseline) / 1024.0);
}

void cancellingMidClip()
{
    Document document;
    arakit::AudioSource* source = nullptr;
    document.host.edit ([&] {
        auto* audio = document.addAudio ("ten", music (600.0, 44100.0, 2), 44100.0);
        // Cancelling works by audio source, so the pointer is kept from the edit for use after it.
        source = &audio->getAudioSource();
        document.addRegion (audio, document.addTrack ("Drums"), 0.0, 600.0);
    });

    std::vector<double> waits;
    juce::Random random (11);
    for (int run = 0; run < 10; ++run)
    {
        document.controller().onRequestSpectrogramTrack ("Drums");
        // Waits between 100 and 3099 ms so that the cancel lands in different stages of the task.
        // The seed is fixed, so the delays are the same in each run of the program.
        std::this_thread::sleep_for (std::chrono::milliseconds (100 + random.nextInt (3000)));
        const auto start = Clock::now();
        // Timed on the calling thread, so the figure is how long the message thread is held up.
        document.controller().cancelSpectrogramTasksWithAudioSource (source);
        waits.push_back (millisecondsSince (start));
    }
    std::sort (waits.begin(), waits.end());
    std::printf ("cancelling a task in a ten-minute clip: median %.1f ms, worst %.1f ms\n", waits[waits.size() / 2], waits.back());
}

void harvestingFiveTasks()
{
    Document document;
    document.host.edit ([&] {
        for (int t = 0; t < 5; ++t)
        {
            auto* track = document.addTrack ("Track " + juce::String (t));
            for (int c = 0; c < 20; ++c)
            {
                // The ID joins track and clip numbers, as in "audio-2-7", so the hundred sources
                // stay distinct and each clip needs its own spectrogram.
                const auto id = "audio-" + juce::String (t) + "-" + juce::String (c);
                document.addRegion (document.addAudio (id, music (1.0, 48000.0, 1), 48000.0), track, 2.0 * c, 1.0);
            }
        }
    });
    for (int t = 0; t < 5; ++t)
        document.controller().onRequestSpectrogramTrack ("Track " + juce::String (t));
    // All the tasks must be finished before the timer starts; otherwise some would be left out of
    // the harvest and its time would look too short.
    document.waitForRunningTasks();

    const auto cpuStart = threadCpuMs();
    const auto start = Clock::now();
    document.controller().processAnyCompletedSpectrogramTasks();
    const auto wallMs = millisecondsSince (start);
    const auto cpuMs = threadCpuMs() - cpuStart;

    int copies = 0, shared = 0;
    auto& model = document.controller().pitchModel;
    for (int t = 0; t < 5; ++t)
        for (const auto& layer : document.controller().getClipNamesForTrack ("Track " + juce::String (t)))
        {
            const auto clip = layer.fromFirstOccurrenceOf ("|", false, false);
            const auto copy = model.GetSpectrogramResultsForClip ("Track " + juce::String (t), clip);
            // The part of the clip name before the tilde is the key of the source's own entry,
            // which is stored without a track.
            const auto id = clip.upToFirstOccurrenceOf ("~", false, false).toStdString();
            std::shared_ptr<SpectrogramGaborator> ofSource;
            {
                // The lock covers the lookup and the pointer copy only. The shared pointer keeps
                // the spectrogram alive after the lock is released.
                const std::lock_guard<std::mutex> lock (model.getResultsCache().mutex);
                const auto found = model.getResultsCache().entries.find ({ id, {}, 0, AnalysisKey::kSpectrogram });
                if (found != model.getResultsCache().entries.end())
                    ofSource = found->second.spectrogram;
            }
            ++copies;
            // A missing copy or source entry still counts as a copy but not as shared, so a failed
            // harvest shows as a shortfall in the printed ratio.
            if (copy != nullptr && ofSource != nullptr && copy->GetImage() == ofSource->GetImage())
                ++shared;
        }

    std::printf ("harvesting five tasks of 20 clips: CPU %.2f ms, wall %.2f ms (target under 2 ms); %d of %d clip copies share "
                 "their source's image\n",
                 cpuMs, wallMs, shared, copies);
}
} // namespace

int main()
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    // Set before JUCE and the documents start, so that later lookups of HOME find the temporary
    // directory; the final 1 replaces an existing value.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        stagesOfOneMinute (44100.0);
        stagesOfOneMinute (48000.0);
        fiveTasksOverTenMinutes();
        cancellingMidClip();
        harvestingFiveTasks();
    }

    // Comes after the inner scope, when the documents are gone and JUCE has shut down, so nothing
    // is still writing there.
    home.deleteRecursively();
    return 0;
}
