// The waveform engine on a 10-minute stereo source at 48 kHz (28,800,000 frames).
//
// Targets: building the overview costs at most 40 ms of CPU from an in-memory float
// reader (stretch 20 ms) and at most 120 ms from a 16-bit WAV file in the page cache;
// drawing a 1920 x 160 view of the whole clip at most 1 ms for columns and paths and
// 3 ms with the fill into a software image; a repaint with an unchanged key at most
// 1 ms; a 2-second zoomed view from detail blocks at most 1 ms once they exist, the
// blocks costing at most 2 ms. With 200 such sources attached the overviews never
// take more than 32 MiB: later sources get coarser overviews, refined once others go.
//
// The source is the example drum recording repeated for ten minutes in stereo; the
// renderer also draws a harder picture, noise bursts whose whole-clip envelope jumps from
// column to column. Slices run on this thread through useTimeSlice; the wall time
// through the real worker (which pauses about 1 ms after each slice) is reported too.

#include "views/waveform/Renderer.h"
#include "views/waveform/Source.h"
#include "views/waveform/Worker.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

using namespace lyrax::waveform;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr long long tenMinutes = 28800000;
constexpr int runs = 5;

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1000.0 + static_cast<double> (t.tv_nsec) / 1.0e6;
}

double wallMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** Copies from a buffer in memory, as a host serving samples from RAM would. */
class MemoryFloatReader : public juce::AudioFormatReader
{
public:
    explicit MemoryFloatReader (const juce::AudioBuffer<float>& samplesToRead)
        : juce::AudioFormatReader (nullptr, "Bench memory"),
          samples (samplesToRead)
    {
        sampleRate = ::sampleRate;
        numChannels = static_cast<unsigned int> (samples.getNumChannels());
        lengthInSamples = samples.getNumSamples();
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                std::copy_n (samples.getReadPointer (ch, static_cast<int> (start)), count, reinterpret_cast<float*> (dest[ch]) + offset);
        return true;
    }

private:
    const juce::AudioBuffer<float>& samples;
};

/** Makes its samples as they are read (a cheap sawtooth), for many long sources. */
class GeneratedReader : public juce::AudioFormatReader
{
public:
    GeneratedReader (int channels, long long length)
        : juce::AudioFormatReader (nullptr, "Bench generated")
    {
        sampleRate = ::sampleRate;
        numChannels = static_cast<unsigned int> (channels);
        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        for (int ch = 0; ch < numDest; ++ch)
        {
            auto* out = reinterpret_cast<float*> (dest[ch]) + offset;
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float> ((start + i) & 1023) * (1.0f / 1024.0f) - 0.5f;
        }
        return true;
    }
};

/** Ten minutes of the example drum recording, repeated, in stereo (the right channel a
    little later and quieter). */
juce::AudioBuffer<float> makeDrumRecording()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (LYRAX_EXAMPLE_RECORDING)));
    if (reader == nullptr)
    {
        std::printf ("Cannot read %s\n", LYRAX_EXAMPLE_RECORDING);
        std::exit (1);
    }
    juce::AudioBuffer<float> groove (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&groove, 0, groove.getNumSamples(), 0, true, false);

    juce::AudioBuffer<float> samples (2, static_cast<int> (tenMinutes));
    const auto* source = groove.getReadPointer (0);
    const auto grooveLength = groove.getNumSamples();
    for (long long i = 0; i < tenMinutes; ++i)
    {
        samples.setSample (0, static_cast<int> (i), source[i % grooveLength]);
        samples.setSample (1, static_cast<int> (i), 0.8f * source[(i + grooveLength - 240) % grooveLength]);
    }
    return samples;
}

/** A harder picture for the renderer: loud noise bursts every half second decaying
    into quiet, so that neighbouring columns of the whole-clip view differ widely. */
juce::AudioBuffer<float> makeNoiseBursts()
{
    juce::AudioBuffer<float> samples (2, static_cast<int> (tenMinutes));
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = samples.getWritePointer (ch);
        float envelope = 0.0f;
        for (long long i = 0; i < tenMinutes; ++i)
        {
            if (i % 24000 == 0)
                envelope = 0.9f;
            envelope *= 0.9999f;
            data[i] = envelope * (random.nextFloat() * 2.0f - 1.0f);
        }
    }
    return samples;
}

std::shared_ptr<Worker> stoppedWorker()
{
    auto worker = std::make_shared<Worker>();
    worker->stopThread (-1);
    return worker;
}

/** Runs slices until there is no work; returns the CPU milliseconds they took. */
double scan (Source& source)
{
    const auto start = threadCpuMs();
    while (source.useTimeSlice() == 1)
    {
    }
    return threadCpuMs() - start;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

void report (const char* what, double value, double target)
{
    std::printf ("  %-60s %8.2f ms   (target %.0f ms)%s\n", what, value, target, value > target ? "  OVER" : "");
}

void benchOverviewFromMemory (const juce::AudioBuffer<float>& music)
{
    std::vector<double> cpu;
    for (int run = 0; run < runs; ++run)
    {
        Source source (stoppedWorker());
        source.initialise (sampleRate, 2, tenMinutes);
        source.attachReader (std::make_unique<MemoryFloatReader> (music));
        source.updateActivity (+1, std::nullopt);
        cpu.push_back (scan (source));
    }
    report ("overview from an in-memory float reader, CPU (median)", median (cpu), 40.0);
}

void benchOverviewFromWav (const juce::AudioBuffer<float>& music)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lyrax-bench-waveform.wav");
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (music, 0, music.getNumSamples());
    }
    {
        juce::MemoryBlock warm; // into the page cache
        file.loadFileAsData (warm);
    }

    std::vector<double> cpu;
    for (int run = 0; run < runs; ++run)
    {
        Source source (stoppedWorker());
        source.updateActivity (+1, std::nullopt);
        source.attachFile (file);
        cpu.push_back (scan (source));
    }
    report ("overview from a 16-bit WAV file in the page cache, CPU", median (cpu), 120.0);
    file.deleteFile();
}

void benchOverviewThroughWorker (const juce::AudioBuffer<float>& music)
{
    auto worker = std::make_shared<Worker>();
    Source source (worker);
    source.initialise (sampleRate, 2, tenMinutes);
    const auto start = wallMs();
    source.attachReader (std::make_unique<MemoryFloatReader> (music));
    source.updateActivity (+1, std::nullopt);
    while (source.getStatus().scannedHighWater < tenMinutes)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    std::printf ("  %-58s %8.2f ms   (%lld slices)\n", "overview through the real worker, wall time", wallMs() - start, (tenMinutes + 32767) / 32768);
}

void benchRendering (const juce::AudioBuffer<float>& music, const char* label)
{
    std::printf ("  Drawing %s:\n", label);
    Source source (stoppedWorker());
    source.initialise (sampleRate, 2, tenMinutes);
    source.attachReader (std::make_unique<MemoryFloatReader> (music));

    juce::Component row;
    row.setBounds (0, 0, 1920, 160);
    Renderer renderer (&row);
    juce::Image image (juce::Image::ARGB, 1920, 160, true);
    const juce::Rectangle<float> area (0.0f, 0.0f, 1920.0f, 160.0f);

    const auto draw = [&] (double startTime, double endTime) {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        const auto begin = threadCpuMs();
        renderer.draw (g, source, area, area, startTime, endTime);
        return threadCpuMs() - begin;
    };

    draw (0.0, 600.0); // attaches
    scan (source);
    std::printf ("    (overview at %lld samples per peak)\n", source.getStatus().samplesPerPeak);

    std::vector<double> full, repaint;
    for (int run = 0; run < 20; ++run)
    {
        // A window shifted by a tiny amount changes the key: columns and paths again.
        full.push_back (draw (0.0, 600.0 + run * 1.0e-9));
        repaint.push_back (draw (0.0, 600.0 + run * 1.0e-9));
    }
    report ("  whole clip 1920 x 160: columns, paths and fill", median (full), 3.0);
    report ("  whole clip: repaint with an unchanged key (the fill)", median (repaint), 1.0);
    report ("  whole clip: columns and paths (the difference)", median (full) - median (repaint), 1.0);

    std::vector<double> zoomed, blocks;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = 100.0 + run * 30.0;
        draw (start, start + 2.0); // asks for detail, draws the overview
        blocks.push_back (scan (source));
        zoomed.push_back (draw (start, start + 2.0));
    }
    report ("  2-second zoomed view from detail blocks, draw", median (zoomed), 1.0);
    report ("  2-second zoomed view: computing its detail blocks, CPU", median (blocks), 2.0);
}

void benchManySources()
{
    auto worker = stoppedWorker();
    auto& budget = MemoryBudget::overview();
    size_t highest = 0;
    std::vector<std::shared_ptr<Source>> sources;

    for (int i = 0; i < 200; ++i)
    {
        auto source = std::make_shared<Source> (worker);
        source->initialise (sampleRate, 2, tenMinutes);
        source->attachReader (std::make_unique<GeneratedReader> (2, tenMinutes));
        source->updateActivity (+1, std::nullopt);
        highest = std::max (highest, budget.getUsed());
        sources.push_back (std::move (source));
    }

    const auto histogram = [&] {
        std::map<long long, int> counts;
        for (const auto& source : sources)
            ++counts[source->getStatus().samplesPerPeak];
        juce::String text;
        for (const auto& [s, n] : counts)
            text << n << " at " << s << ", ";
        return text.dropLastCharacters (2);
    };
    std::printf ("  200 sources attached: overviews take %.2f MiB; samples per peak: %s\n",
                 static_cast<double> (budget.getUsed()) / 1048576.0, histogram().toRawUTF8());

    const auto scanAll = [&] {
        for (bool busy = true; busy;)
        {
            busy = false;
            for (auto& source : sources)
            {
                busy = source->useTimeSlice() == 1 || busy;
                highest = std::max (highest, budget.getUsed());
            }
        }
    };
    const auto start = wallMs();
    scanAll();
    std::printf ("  all 200 scanned in %.0f ms\n", wallMs() - start);

    sources.erase (sources.begin(), sources.begin() + 100); // half of them go
    scanAll();                                              // the rest refine where the freed memory allows
    std::printf ("  100 released, the rest refined: overviews take %.2f MiB; samples per peak: %s\n",
                 static_cast<double> (budget.getUsed()) / 1048576.0, histogram().toRawUTF8());
    std::printf ("  highest overview memory at any time: %.2f MiB (limit 32 MiB)%s\n",
                 static_cast<double> (highest) / 1048576.0, highest > budget.getCapacity() ? "  OVER" : "");
}
} // namespace

// With an argument (overview, wav, worker, render, many) runs only that part.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String only = argc > 1 ? argv[1] : "";
    const auto wanted = [&] (const char* part) { return only.isEmpty() || only == part; };
    std::printf ("Waveform engine, a 10-minute stereo source at 48 kHz\n");
    const auto music = makeDrumRecording();

    if (wanted ("overview"))
        benchOverviewFromMemory (music);
    if (wanted ("wav"))
        benchOverviewFromWav (music);
    if (wanted ("worker"))
        benchOverviewThroughWorker (music);
    if (wanted ("render"))
    {
        benchRendering (music, "the drum recording");
        benchRendering (makeNoiseBursts(), "noise bursts (a harder picture)");
    }
    if (wanted ("many"))
        benchManySources();
    return 0;
}
