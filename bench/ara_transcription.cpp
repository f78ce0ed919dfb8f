// The transcription road of the ARA document controller, driven by the simulated host:
//
//   - three minutes of stereo 48 kHz audio, from the track request to notes the host can
//     read, against the algorithm's LoadModel and ComputeMidi run straight over the same
//     samples: wall time and added peak memory of each, each measured in a fresh child
//     process of this program (target: the road adds under 3 % to both);
//   - cancelling a running ten-minute inference: the message thread's wait, median and
//     worst of 20 (target under 100 ms);
//   - harvesting a whole-track task over 100 regions of one ten-minute source: message
//     thread CPU time, and how many matrix objects the 100 stored clips hold (target under
//     50 ms, matrices stored once).
//
// The first two need the embedded drum model. The program runs with a temporary HOME.

#include "analysis/DrumTranscription.h"
#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/host/SimulatedHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Differences of steady_clock are immune to adjustments of the system clock during a run. The
// floating-point duration keeps the fraction of a millisecond that a cast to whole milliseconds
// would drop.
double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Counts CPU time of the calling thread alone: time spent blocked and work done on other threads
// are left out. Both readings of a difference must therefore be taken on the same thread.
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500000000 ns give 2000 + 500 = 2500 ms.
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

/** The resident set now and its high-water mark, in KiB. */
long residentKiB()
{
    long pages = 0, resident = 0;
    // statm counts in pages and has the resident set as its second field. If the file can't be
    // opened or yields fewer than two numbers, the function returns 0.
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    // With pages of 4096 bytes the factor is 4, so 1000 resident pages are 4000 KiB.
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

// On Linux ru_maxrss is in KiB, the unit of residentKiB(), so the two can be subtracted. The mark
// covers the whole life of the process and never falls, which is why the two roads can't be
// measured one after the other in one process.
long peakResidentKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/** A drum-like recording: a kick every half second, a snare on the off-beats and noise
    bursts for hi-hats, the same on every channel. */
juce::AudioBuffer<float> groove (double seconds, double sampleRate, int channels)
{
    const auto length = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    // The fixed seed gives both child processes identical noise, so their times and note counts
    // refer to the same audio.
    juce::Random random (42);
    const auto beat = static_cast<int> (sampleRate / 2.0);

    // At 48 kHz a beat is 24000 samples and hits start every 12000, a quarter of a second apart.
    // Even steps are 55 Hz kicks, odd steps are noise bursts.
    for (int start = 0; start < length; start += beat / 2)
    {
        const bool kick = (start / (beat / 2)) % 2 == 0;
        const auto decay = kick ? 0.08 : 0.04;
        // A burst of 0.3 s (14400 samples at 48 kHz) is longer than the 12000 between hits, so the
        // next hit overwrites its tail; by then a kick's envelope is down to exp(-3.125), about
        // 0.04. The clamp to the remaining length keeps the last hits from writing past the end of
        // the buffer.
        const auto burst = std::min (static_cast<int> (sampleRate * 0.3), length - start);
        for (int i = 0; i < burst; ++i)
        {
            const auto t = i / sampleRate;
            const auto envelope = std::exp (-t / decay);
            const auto tone = kick ? std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) : random.nextFloat() * 2.0f - 1.0f;
            const auto value = static_cast<float> (0.8 * envelope * tone);
            for (int channel = 0; channel < channels; ++channel)
                buffer.setSample (channel, start + i, value);
        }
    }
    return buffer;
}

/** Analysis callbacks over a buffer in memory, for the straight run. */
class BufferCallbacks : public LyraxAnalysisCallbacks
{
public:
    explicit BufferCallbacks (const juce::AudioBuffer<float>& samples)
        : buffer (samples)
    {}

    void notifyAnalysisProgressStarted() override {}
    void notifyAnalysisProgressUpdated (float) override {}
    void notifyAnalysisProgressCompleted() override {}
    // Copies straight from the buffer without checking the range: start and count must lie inside
    // it, and the caller must pass at least as many channel pointers as the buffer has channels,
    // each to 32-bit floats. runStraight() asks for exactly the buffer's length and its two
    // channels.
    bool readAudioSamples (juce::int64 start, juce::int64 count, void* const* channels) override
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            std::copy (buffer.getReadPointer (channel, static_cast<int> (start)),
                       buffer.getReadPointer (channel, static_cast<int> (start)) + count, static_cast<float*> (channels[channel]));
        return true;
    }
    bool shouldCancel() const override { return false; }

private:
    // Held by reference, so the buffer has to outlive this object and any ComputeMidi call that
    // uses it.
    const juce::AudioBuffer<float>& buffer;
};

// A simulated host with the plug-in's controller behind it, plus helpers that fill in the ARA
// properties. The helpers change the document, so the benchmarks call them inside host.edit().
struct Document
{
    Document()
        : host (createARAFactory())
    {}

    LyraxDocumentController& controller() { return host.getDocumentController<LyraxDocumentController>(); }

    // The same ID serves the source and its modification. Sample access is switched on here
    // because a plug-in may read a source's samples only while the host grants access.
    arakit::AudioModification* addAudio (const juce::String& id, juce::AudioBuffer<float> samples, double sampleRate)
    {
        arakit::AudioSourceProperties properties;
        properties.persistentID = id;
        properties.sampleRate = sampleRate;
        auto* source = host.addAudioSource (properties, std::move (samples));
        host.setSampleAccess (source, true);
        arakit::AudioModificationProperties modification;
        modification.persistentID = id;
        return host.addAudioModification (source, modification);
    }

    // Equal durations in playback and modification time mean the region is not time-stretched.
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

    arakit::host::SimulatedHost host;
};

// Shared by runStraight() and runRoad(), so both work on the same 8640000 samples per channel.
constexpr double roadSeconds = 180.0;
constexpr double roadRate = 48000.0;

/** Child process: LoadModel and ComputeMidi straight over the samples. */
void runStraight()
{
    const auto samples = groove (roadSeconds, roadRate, 2);
    // Taken after the audio exists, so the samples themselves are not counted as added memory. The
    // clock starts here too and covers creating the algorithm as well as loading and inference.
    const auto baseline = residentKiB();
    const auto start = Clock::now();

    auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", {}, PitchModel::GetDefaultSensitivity (juce::String ("derod")),
                                                              DrumTranscription::kDefaultClassThresholds);
    BufferCallbacks callbacks (samples);
    // A missing algorithm or a failed load leaves results null. The line printed below then
    // reports 0 notes instead of dereferencing it.
    const bool loaded = algorithm != nullptr && algorithm->LoadModel ("derod");
    const auto results = loaded ? algorithm->ComputeMidi (&callbacks, 0, samples.getNumSamples(), roadRate, 2, nullptr, true)
                                : nullptr;

    // Three fields separated by spaces: milliseconds, added KiB, notes. runChild() splits them by
    // position, so this line, the one in runRoad() and the parser have to change together.
    std::printf ("%.1f %ld %zu\n", millisecondsSince (start), peakResidentKiB() - baseline,
                 results != nullptr && results->notes != nullptr ? results->notes->size() : size_t { 0 });
}

/** Child process: the same samples as a host source, from the track request to notes the
    host reads. */
void runRoad()
{
    Document document;
    arakit::PlaybackRegion* region = nullptr;
    // Building the document and the audio happens before the baseline and the clock, so only the
    // request and what follows it are measured.
    document.host.edit ([&] {
        auto* track = document.addTrack ("Drums");
        region = document.addRegion (document.addAudio ("groove", groove (roadSeconds, roadRate, 2), roadRate), track, 0.0,
                                     roadSeconds);
    });

    const auto baseline = residentKiB();
    const auto start = Clock::now();
    document.controller().AnalyzeRegionSequence ("Drums");

    std::optional<arakit::host::SimulatedHost::NoteContent> content;
    // Each pass waits for the front task on its future, lets the host run a model update so that
    // the finished result can reach the document, and reads the notes again. The clock stops only
    // when the host sees them graded as detected, so delivery is measured along with inference.
    while (! content.has_value() || content->grade != arakit::ContentGrade::detected)
    {
        // With no task running or queued nothing more can arrive. Leaving the loop then prints
        // whatever was read last, or 0 notes, instead of waiting for ever.
        if (document.controller().runningAudioToMidiTasks.empty() && document.controller().queuedAudioToMidiTasks.empty())
            break;
        document.controller().runningAudioToMidiTasks.front()->future.wait();
        document.host.runModelUpdate();
        content = document.host.readNoteContent (region);
    }

    std::printf ("%.1f %ld %zu\n", millisecondsSince (start), peakResidentKiB() - baseline,
                 content.has_value() ? content->notes.size() : size_t { 0 });
}

// The zero defaults are also what a failed child yields.
struct ChildFigures
{
    double milliseconds = 0.0;
    double addedKiB = 0.0;
    long notes = 0;
};

// Starts this same executable with the mode as its argument, which main() dispatches on. Returns
// zeros if the child can't be started or prints fewer than three fields.
ChildFigures runChild (const char* mode)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    if (! child.start (juce::StringArray { self, mode }))
        return {};
    // Reading runs until the child closes its output, so this is where the parent waits for the
    // measurement. The 60 s limit below applies only to the exit that follows.
    const auto output = juce::StringArray::fromTokens (child.readAllProcessOutput().trim(), " ", "");
    child.waitForProcessToFinish (60000);
    if (output.size() < 3)
        return {};
    return { output[0].getDoubleValue(), output[1].getDoubleValue(), output[2].getLargeIntValue() };
}

//==============================================================================
/** Forwards to the drum algorithm, and tells when its model run has begun (the second
    progress report after the audio was read). */
class WatchedAlgorithm : public LyraxProcessingAlgorithm, private LyraxAnalysisCallbacks
{
public:
    WatchedAlgorithm (std::unique_ptr<LyraxProcessingAlgorithm> algorithm, std::atomic<bool>& running)
        : inner (std::move (algorithm)),
          inferenceRunning (running)
    {}

    const std::string& getName() const override { return inner->getName(); }
    const std::string& getIdentifier() const override { return inner->getIdentifier(); }
    bool LoadModel (std::string name) override { return inner->LoadModel (std::move (name)); }
    void CancelProcessing() override { inner->CancelProcessing(); }
    // Passes itself as the callbacks in place of the task's, so progress reports, sample reads and
    // cancel queries go through this object and on to the task. task has to be set before the
    // inner call, because the forwarding methods dereference it.
    std::shared_ptr<AAudioToPitch::OutputResults> ComputeMidi (LyraxAnalysisCallbacks* callbacks, juce::int64 start,
                                                               juce::int64 count, double rate, unsigned int channels,
                                                               const InstrumentProfile* profile, bool flag) override
    {
        task = callbacks;
        return inner->ComputeMidi (this, start, count, rate, channels, profile, flag);
    }

private:
    void notifyAnalysisProgressStarted() override { task->notifyAnalysisProgressStarted(); }
    void notifyAnalysisProgressUpdated (float fraction) override
    {
        // The comparison holds once per object, since updates is never reset. Every run of the
        // cancelling loop therefore needs algorithmMaker to build a new wrapper, or the loop would
        // wait for ever on the flag.
        if (++updates == 2)
            inferenceRunning = true;
        task->notifyAnalysisProgressUpdated (fraction);
    }
    void notifyAnalysisProgressCompleted() override { task->notifyAnalysisProgressCompleted(); }
    bool readAudioSamples (juce::int64 start, juce::int64 count, void* const* buffers) override
    {
        return task->readAudioSamples (start, count, buffers);
    }
    bool shouldCancel() const override { return task->shouldCancel(); }

    std::unique_ptr<LyraxProcessingAlgorithm> inner;
    // Atomic because the task sets it while the benchmark's thread polls it.
    std::atomic<bool>& inferenceRunning;
    LyraxAnalysisCallbacks* task = nullptr;
    int updates = 0;
};

void cancellingAnInference()
{
    Document document;
    arakit::AudioModification* audio = nullptr;
    document.host.edit ([&] {
        auto* track = document.addTrack ("Drums");
        audio = document.addAudio ("long", groove (600.0, roadRate, 2), roadRate);
        document.addRegion (audio, track, 0.0, 600.0);
    });

    std::atomic<bool> inferenceRunning { false };
    // Wraps the real algorithm, so that a cancel can be timed against an inference known to be
    // under way and not against the reading of the audio.
    document.controller().algorithmMaker = [&] (const std::string& name, const juce::File& file, float sensitivity,
                                                std::array<float, 9> thresholds) -> std::unique_ptr<LyraxProcessingAlgorithm> {
        return std::make_unique<WatchedAlgorithm> (LyraxProcessingAlgorithmFactory::Create (name, file, sensitivity, thresholds),
                                                   inferenceRunning);
    };

    std::vector<double> waits;
    // A fixed seed repeats the same series of delays in every execution of the benchmark.
    juce::Random random (7);
    for (int run = 0; run < 20; ++run)
    {
        // Cleared before the request: a flag left over from the previous run would end the wait
        // below at once, and the cancel could come before the model runs.
        inferenceRunning = false;
        document.controller().AnalyzeRegionSequence ("Drums");
        while (! inferenceRunning)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Waits a further 50 to 449 ms, so the 20 cancels land at different points of the
        // inference.
        std::this_thread::sleep_for (std::chrono::milliseconds (50 + random.nextInt (400)));

        const auto start = Clock::now();
        // The clock stops when this call returns, so the figure is how long the calling thread is
        // held up.
        document.controller().cancelRunningAudioToMidiTasksWithAudioSource (&audio->getAudioSource(), nullptr);
        waits.push_back (millisecondsSince (start));
    }

    std::sort (waits.begin(), waits.end());
    // With 20 sorted waits the median is index 10, the upper of the two middle values.
    std::printf ("cancelling a ten-minute inference: median %.1f ms, worst %.1f ms (target under 100 ms)\n",
                 waits[waits.size() / 2], waits.back());
}

//==============================================================================
/** Returns the same ten minutes of drum results for every range at once: shared
    matrices, its own notes. */
class InstantAlgorithm : public LyraxProcessingAlgorithm
{
public:
    explicit InstantAlgorithm (std::shared_ptr<AAudioToPitch::OutputResults> resultsToCopy)
        : model (std::move (resultsToCopy))
    {}

    const std::string& getName() const override { return name; }
    const std::string& getIdentifier() const override { return name; }
    bool LoadModel (std::string) override { return true; }
    void CancelProcessing() override {}
    std::shared_ptr<AAudioToPitch::OutputResults> ComputeMidi (LyraxAnalysisCallbacks*, juce::int64, juce::int64, double,
                                                               unsigned int, const InstrumentProfile*, bool) override
    {
        // The copy shares the activation matrices, which are held by shared pointers. The note
        // list is replaced and each note cloned, so changes to one result's notes leave the model
        // and other results as they were.
        auto results = std::make_shared<AAudioToPitch::OutputResults> (*model);
        results->notes = std::make_shared<NoteEventList>();
        for (const auto& note : model->notes->events)
            results->notes->events.push_back (std::make_unique<NoteEvent> (*note));
        return results;
    }

private:
    std::shared_ptr<AAudioToPitch::OutputResults> model;
    const std::string name { "derod" };
};

void harvestingAWholeTrack()
{
    // Integer arithmetic: 26460000 / 512 gives 51679 frames, the fraction dropped.
    constexpr int frames = 600 * 44100 / 512;
    // Declared before the document, because algorithmMaker below captures it by reference and has
    // to find it alive for as long as the document exists.
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = true;
    results->activations["onset"] = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, frames);
    results->activations["velocity"] = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, frames);
    results->notes = std::make_shared<NoteEventList>();
    for (int i = 0; i < 2400; ++i) // four hits a second
    {
        // The 2400 notes lie 0.25 s apart, the last from 599.75 to 599.85 s, and cycle through
        // pitches 36, 38 and 40.
        auto note = std::make_unique<NoteEvent>();
        note->note = 36 + (i % 3) * 2;
        note->startSecs = static_cast<float> (i) * 0.25f;
        note->endSecs = note->startSecs + 0.1f;
        note->velocity = 0.8f;
        results->notes->events.push_back (std::move (note));
    }
    results->noteThreshold = PitchModel::GetDefaultSensitivity (juce::String ("derod"));
    results->classThresholdsUsed = DrumTranscription::kDefaultClassThresholds;
    results->clipLengthSecs = 600.0;

    Document document;
    document.host.edit ([&] {
        auto* track = document.addTrack ("Drums");
        // A sample rate of 1000 Hz makes ten minutes only 600000 samples. InstantAlgorithm ignores
        // the audio, so its quality has no bearing on the results.
        auto* audio = document.addAudio ("long", juce::AudioBuffer<float> (1, 600 * 1000), 1000.0);
        // The regions stand end to end on the track: the last starts at 594 s and ends at 600 s.
        for (int i = 0; i < 100; ++i)
            document.addRegion (audio, track, 6.0 * i, 6.0);
    });
    auto& controller = document.controller();
    controller.algorithmMaker = [&] (const std::string&, const juce::File&, float, std::array<float, 9>) {
        return std::make_unique<InstantAlgorithm> (results);
    };

    controller.AnalyzeRegionSequence ("Drums");
    // Waiting for the result first keeps the task's own work out of the interval. What is timed
    // next is the harvest on this thread.
    controller.runningAudioToMidiTasks.front()->future.wait();

    // The CPU reading encloses the wall reading. Wall time well above CPU time would mean the
    // harvest was blocked or preempted, not busy.
    const auto cpuStart = threadCpuMs();
    const auto start = Clock::now();
    controller.processAnyCompletedAudioToMidiTasks();
    const auto wall = millisecondsSince (start);
    const auto cpu = threadCpuMs() - cpuStart;

    // Collects addresses, so clips that share a matrix add one entry between them: 100 clips
    // sharing one give a size of 1, while a copy per clip would give 100.
    std::set<const void*> matrices;
    int clips = 0;
    for (const auto& name : controller.getClipNamesForTrack ("Drums"))
        if (const auto stored = controller.pitchModel.GetPitchNoteResultsForClip (name))
        {
            ++clips;
            matrices.insert (stored->activations.at ("onset").get());
        }

    std::printf ("harvesting a whole-track task over 100 regions of one source: CPU %.1f ms, wall %.1f ms "
                 "(target under 50 ms); %d clips stored, %zu onset matrix objects\n",
                 cpu, wall, clips, matrices.size());
}
} // namespace

// Without an argument this is the parent, which starts the children and then runs the other two
// benchmarks itself. With a mode it is a child that makes one measurement and prints one line.
int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    // createTempFile() only picks an unused path, hence the explicit createDirectory(). HOME is
    // set before JUCE starts, so home lookups from then on lead into this directory, and the inner
    // scope shuts JUCE down before it is deleted.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        if (mode == "--straight")
            runStraight();
        else if (mode == "--road")
            runRoad();
        else
        {
            // Alternating runs, medians: the machine's load changes between them.
            std::vector<ChildFigures> straightRuns, roadRuns;
            for (int run = 0; run < 3; ++run)
            {
                straightRuns.push_back (runChild ("--straight"));
                roadRuns.push_back (runChild ("--road"));
            }
            // Takes the runs by value, so sorting leaves the caller's order alone. Each figure
            // gets its own median, index 1 of 3, so time and memory may come from different runs.
            const auto median = [] (std::vector<ChildFigures> runs, double ChildFigures::*field) {
                std::sort (runs.begin(), runs.end(), [field] (const auto& x, const auto& y) { return x.*field < y.*field; });
                return runs[runs.size() / 2].*field;
            };
            const auto straightMs = median (straightRuns, &ChildFigures::milliseconds);
            const auto roadMs = median (roadRuns, &ChildFigures::milliseconds);
            const auto straightKiB = median (straightRuns, &ChildFigures::addedKiB);
            const auto roadKiB = median (roadRuns, &ChildFigures::addedKiB);
            // The percentages are the road's excess over the straight run: 1030 ms against 1000 ms
            // prints +3.0 %. Note counts come from the first run of each kind, not from a median.
            std::printf ("three minutes of stereo 48 kHz, medians of 3: LoadModel and ComputeMidi %.0f ms, +%.0f MiB, %ld notes; "
                         "request to readable notes %.0f ms (%+.1f %%), +%.0f MiB (%+.1f %%), %ld notes (target under 3 %% each)\n",
                         straightMs, straightKiB / 1024.0, straightRuns.front().notes, roadMs, 100.0 * (roadMs / straightMs - 1.0),
                         roadKiB / 1024.0, 100.0 * (roadKiB / straightKiB - 1.0), roadRuns.front().notes);
            cancellingAnInference();
            harvestingAWholeTrack();
        }
    }

    home.deleteRecursively();
    return 0;
}
