// Transcribing three minutes of stereo 48 kHz drums with ComputeMidi.
//
// Part one times each stage on this thread alone, with the same building blocks that
// ComputeMidi runs in the same order: read and mix, resample, gate and loudness,
// inference (ONNX Runtime limited to one intra-op thread), decode. Part two runs
// ComputeMidi itself as the plug-in does, with ONNX Runtime's default threading, and
// reports its wall time and the CPU time of the whole process. Part three runs the
// command-line tool on files of one and of ten minutes in a child process and reports
// its peak resident memory, wall time and CPU time, with ONNX Runtime's default threads
// and pinned to one core.
//
// Targets: at most 1.0 s of single-thread CPU per minute of audio (stretch 0.5 s), and
// no stage but inference above a few percent of the whole; a ten-minute file within 250 MB
// of peak resident memory and one minute within 120 MB.
//
//   build/bench/bench_drum_transcription [model.onnx]
//
// Without an argument it uses the model embedded in the build.

#include "analysis/DrumDecoder.h"
#include "analysis/DrumModel.h"
#include "analysis/DrumProcessingAlgorithm.h"
#include "analysis/DrumSignalConditioning.h"
#include "analysis/LyraxAlgoHelpers.h"
#include "analysis/ONNX_Support.h"
#include "analysis/SimpleSpeexResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>

namespace
{
constexpr double kSourceRate = 48000.0;
constexpr double kSeconds = 180.0;
constexpr int kRuns = 3;

const auto kNumFrames = static_cast<size_t> (kSourceRate * kSeconds);

double clockSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

struct Timing
{
    double wall = std::numeric_limits<double>::max();
    double cpu = std::numeric_limits<double>::max();
};

// The best of kRuns runs of `stage`, in wall time and in CPU time of `clock`.
template <typename Stage>
Timing measure (clockid_t clock, Stage&& stage)
{
    Timing best;
    for (int run = 0; run < kRuns; ++run)
    {
        const auto wall0 = clockSeconds (CLOCK_MONOTONIC);
        const auto cpu0 = clockSeconds (clock);
        stage();
        best.cpu = std::min (best.cpu, clockSeconds (clock) - cpu0);
        best.wall = std::min (best.wall, clockSeconds (CLOCK_MONOTONIC) - wall0);
    }
    return best;
}

// A groove at 120 BPM: kick on the beats, snare on two and four, hi-hat on the eighths,
// with a little room noise; slightly different on the two channels.
std::vector<std::vector<float>> makeDrums (size_t numFrames = kNumFrames)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> (numFrames, 0.0f));
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const auto eighth = static_cast<size_t> (kSourceRate * 0.25);

    for (size_t hit = 0; hit * eighth < numFrames; ++hit)
    {
        const auto start = hit * eighth;
        const bool beat = hit % 2 == 0;
        const bool backbeat = hit % 4 == 2;

        for (size_t i = 0; i < 12000 && start + i < numFrames; ++i)
        {
            const auto t = static_cast<float> (i) / static_cast<float> (kSourceRate);
            float sample = 0.15f * noise (random) * std::exp (-t * 120.0f); // hi-hat
            if (beat)
                sample += 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 55.0f * t) * std::exp (-t * 18.0f); // kick
            if (backbeat)
                sample += 0.5f * noise (random) * std::exp (-t * 25.0f); // snare
            channels[0][start + i] += sample;
            channels[1][start + i] += 0.9f * sample;
        }
    }

    for (auto& channel : channels)
        for (auto& sample : channel)
            sample += 0.001f * noise (random);

    return channels;
}

class MemoryCallbacks : public LyraxAnalysisCallbacks
{
public:
    explicit MemoryCallbacks (const std::vector<std::vector<float>>& audio)
        : channels (audio)
    {}

    void notifyAnalysisProgressStarted() override {}
    void notifyAnalysisProgressUpdated (float) override {}
    void notifyAnalysisProgressCompleted() override {}
    bool shouldCancel() const override { return false; }

    bool readAudioSamples (juce::int64 start, juce::int64 count, void* const* buffers) override
    {
        for (size_t channel = 0; channel < channels.size(); ++channel)
            std::copy_n (channels[channel].begin() + start, count, static_cast<float*> (buffers[channel]));
        return true;
    }

private:
    const std::vector<std::vector<float>>& channels;
};

// Writes `minutes` of the groove as a stereo 24-bit WAV file, half a minute repeated.
bool writeGrooveFile (const juce::File& file, int minutes)
{
    const auto halfMinute = makeDrums (static_cast<size_t> (kSourceRate * 30.0));
    const float* const channels[] = { halfMinute[0].data(), halfMinute[1].data() };

    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream == nullptr ? nullptr
                          : juce::WavAudioFormat().createWriterFor (stream.get(), kSourceRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    for (int part = 0; part < 2 * minutes; ++part)
        if (! writer->writeFromFloatArrays (channels, 2, static_cast<int> (halfMinute[0].size())))
            return false;
    return true;
}

struct ChildFigures
{
    bool ok = false;
    double wall = 0.0, cpu = 0.0;
    long peakKilobytes = 0;
};

// Runs the command-line tool on `input` in a child process, pinned to one core or not.
ChildFigures runTool (const juce::File& input, const juce::File& output, bool oneCore)
{
    ChildFigures figures;
    std::fflush (stdout);
    const auto wall0 = clockSeconds (CLOCK_MONOTONIC);
    const auto pid = fork();

    if (pid == 0)
    {
        if (oneCore)
        {
            cpu_set_t allowed;
            CPU_ZERO (&allowed);
            if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
                for (size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                    if (CPU_ISSET (cpu, &allowed))
                    {
                        CPU_ZERO (&allowed);
                        CPU_SET (cpu, &allowed);
                        sched_setaffinity (0, sizeof (allowed), &allowed);
                        break;
                    }
        }

        if (! freopen ("/dev/null", "w", stdout) || ! freopen ("/dev/null", "w", stderr))
            _exit (126);
        const auto in = input.getFullPathName().toStdString();
        const auto out = output.getFullPathName().toStdString();
        execl (LYRAX_TRANSCRIBE_TOOL, LYRAX_TRANSCRIBE_TOOL, in.c_str(), out.c_str(), static_cast<char*> (nullptr));
        _exit (127);
    }

    if (pid < 0)
        return figures;

    int status = 0;
    rusage usage {};
    if (wait4 (pid, &status, 0, &usage) != pid)
        return figures;

    figures.wall = clockSeconds (CLOCK_MONOTONIC) - wall0;
    figures.cpu = static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                  + 1e-6 * static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    figures.peakKilobytes = usage.ru_maxrss;
    figures.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return figures;
}

// Part three: the tool's peak memory and times for one and ten minutes. It runs first: a
// child's peak counts what the process held when it forked.
bool reportLongFiles()
{
    const juce::TemporaryFile folder;
    if (! folder.getFile().createDirectory())
        return false;

    std::printf ("The command-line tool on stereo 48 kHz files, in a child process:\n");
    for (const int minutes : { 1, 10 })
    {
        const auto input = folder.getFile().getChildFile (juce::String (minutes) + "min.wav");
        const auto output = folder.getFile().getChildFile (juce::String (minutes) + "min.mid");
        if (! writeGrooveFile (input, minutes))
            return false;

        for (const bool oneCore : { false, true })
        {
            const auto figures = runTool (input, output, oneCore);
            if (! figures.ok)
            {
                std::printf ("  %2d min: the tool failed\n", minutes);
                return false;
            }
            std::printf ("  %2d min, %-13s peak %6.1f MB, wall %6.2f s, CPU %6.2f s = %.3f s per minute\n", minutes,
                         oneCore ? "one core:" : "all cores:", static_cast<double> (figures.peakKilobytes) / 1024.0,
                         figures.wall, figures.cpu, figures.cpu / minutes);
        }
    }

    folder.getFile().deleteRecursively();
    std::printf ("\n");
    return true;
}

void printStage (const char* name, const Timing& timing, double total)
{
    std::printf ("  %-18s %8.1f ms  %5.1f %%\n", name, timing.cpu * 1000.0, 100.0 * timing.cpu / total);
}
} // namespace

int main (int argc, char** argv)
{
    if (! reportLongFiles())
        return 1;

    DrumModelResource model = DrumModelResource::embedded();
    juce::MemoryBlock fileBytes;

    if (argc > 1)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        if (! file.loadFileAsData (fileBytes))
        {
            std::printf ("Cannot read %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        model = { fileBytes.getData(), fileBytes.getSize(), "" };
        std::printf ("Model: %s (%zu bytes)\n", file.getFullPathName().toRawUTF8(), fileBytes.getSize());
    }
    else
    {
        std::printf ("Model: embedded (%zu bytes, SHA-256 %s)\n", model.size, model.expectedDigest.c_str());
    }

    const auto audio = makeDrums();
    const auto minutes = kSeconds / 60.0;
    std::printf ("Audio: %.0f s, 2 channels at %.0f Hz; best of %d runs\n\n", kSeconds, kSourceRate, kRuns);

    //==============================================================================
    // Part one: the stages on this thread alone.
    MemoryCallbacks callbacks (audio);
    std::vector<float> mono, resampled;
    DrumModel::Activations activations;
    std::shared_ptr<NoteEventList> notes;

    DrumModel drumModel;
    drumModel.sessionOptions.SetIntraOpNumThreads (1);
    drumModel.ortSession = std::make_shared<Ort::Session> (ONNXSupport::GetOrtEnv(), model.data, model.size,
                                                           drumModel.sessionOptions);
    if (! drumModel.validateModelContract())
        return 1;

    const auto read = measure (CLOCK_THREAD_CPUTIME_ID, [&] {
        mono.resize (kNumFrames);
        LyraxAlgoHelpers::readMixedToMono (callbacks, 0, static_cast<juce::int64> (kNumFrames), 2, 0.5f, mono.data());
    });

    SimpleSpeexResampler resampler (kSourceRate, DrumModel::kSampleRate);
    const auto resample = measure (CLOCK_THREAD_CPUTIME_ID, [&] {
        resampled.clear();
        resampled.reserve (resampler.getOutputLength (mono.size()) + DrumModel::kHopSize);
        resampler.process (mono.data(), mono.size(), resampled);
    });
    const auto clipLengthSecs = static_cast<double> (resampled.size()) / DrumModel::kSampleRate;

    std::vector<float> signal;
    const auto condition = measure (CLOCK_THREAD_CPUTIME_ID, [&] {
        signal = resampled;
        DrumSignalConditioning::applyGate (signal.data(), signal.size());
        DrumSignalConditioning::normaliseLoudness (signal.data(), signal.size());
    });
    signal.resize ((signal.size() + DrumModel::kHopSize - 1) / DrumModel::kHopSize * DrumModel::kHopSize, 0.0f);

    const auto inference = measure (CLOCK_THREAD_CPUTIME_ID, [&] { drumModel.runInference (signal, activations); });

    const auto decode = measure (CLOCK_THREAD_CPUTIME_ID, [&] {
        DrumDecoder decoder (0.5f, DrumTranscription::kDefaultClassThresholds, clipLengthSecs);
        decoder.SetActivations (activations);
        notes = decoder.ConvertToNoteEvents();
    });

    const auto total = read.cpu + resample.cpu + condition.cpu + inference.cpu + decode.cpu;
    std::printf ("Stages on one thread (CPU time):\n");
    printStage ("read and mix", read, total);
    printStage ("resample", resample, total);
    printStage ("gate and loudness", condition, total);
    printStage ("inference", inference, total);
    printStage ("decode", decode, total);
    std::printf ("  %-18s %8.1f ms  = %.3f s per minute of audio (%zu notes)\n\n", "sum", total * 1000.0,
                 total / minutes, notes != nullptr ? notes->size() : size_t (0));

    //==============================================================================
    // Part two: ComputeMidi as the plug-in runs it.
    DrumProcessingAlgorithm algorithm ({}, 0.5f, DrumTranscription::kDefaultClassThresholds, model);
    if (! algorithm.LoadModel ("derod"))
        return 1;

    std::shared_ptr<AAudioToPitch::OutputResults> results;
    const auto whole = measure (CLOCK_PROCESS_CPUTIME_ID, [&] {
        results = algorithm.ComputeMidi (&callbacks, 0, static_cast<juce::int64> (kNumFrames), kSourceRate, 2, nullptr, false);
    });

    std::printf ("ComputeMidi with ONNX Runtime's default threading:\n");
    std::printf ("  wall %.1f ms, process CPU %.1f ms = %.3f s per minute of audio (%zu notes)\n",
                 whole.wall * 1000.0, whole.cpu * 1000.0, whole.cpu / minutes,
                 results != nullptr && results->notes != nullptr ? results->notes->size() : size_t (0));
    return 0;
}
