// Constant-Q spectrogram: CPU time of one minute of mono 48 kHz audio at 108 bands per
// octave and a step of 512, rendered to the 792-row image on one thread, and the peak
// memory of a ten-minute clip.

#include "analysis/SpectrogramGaborator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// A drum-like test signal: a kick, a snare and hi-hats on a 120 bpm grid, over a
// low sustained chord, with a little noise.
std::vector<float> makeDrumSignal (double seconds)
{
    const auto count = static_cast<size_t> (seconds * sampleRate);
    std::vector<float> signal (count);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // A beat is 24,000 samples, half a second. The two phases below restart at zero on each beat
    // and each half beat, and are in seconds, so the envelopes restart with them.
    const double beat = 0.5 * sampleRate;
    for (size_t i = 0; i < count; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        const double inBeat = std::fmod (static_cast<double> (i), beat) / sampleRate;
        const double inEighth = std::fmod (static_cast<double> (i), beat / 2) / sampleRate;
        // True in every second beat, counting from zero: samples 24,000 to 47,999 are the first
        // stretch with a snare.
        const bool backBeat = static_cast<int64_t> (static_cast<double> (i) / beat) % 2 == 1;

        float x = 0.05f * static_cast<float> (std::sin (2 * M_PI * 110 * t) + std::sin (2 * M_PI * 164.8 * t));
        // The kick: the factor in the sine starts at 150 Hz and sinks towards 50 Hz, while the
        // level falls to about 37 % after 50 ms.
        x += 0.6f * static_cast<float> (std::exp (-inBeat * 20) * std::sin (2 * M_PI * (50 + 100 * std::exp (-inBeat * 40)) * inBeat));
        if (backBeat)
            x += 0.3f * static_cast<float> (std::exp (-inBeat * 30)) * noise (random);
        // The hi-hat, every 12,000 samples, fades ten times as fast as the kick, to about 37 %
        // after 5 ms.
        x += 0.1f * static_cast<float> (std::exp (-inEighth * 200)) * noise (random);
        x += 0.001f * noise (random);
        signal[i] = x;
    }
    return signal;
}

// Counts the calling thread alone; work handed to another thread would not show up.
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1e-9;
}

// Reads a field of Linux's process status. The key must include its colon, since the number is
// parsed from right behind it: stol skips the blanks and stops at the unit, so "VmRSS:   1234 kB"
// gives 1234. Returns -1 if no line begins with the key.
long statusKilobytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::string (key).size()));
    return -1;
}

// Takes the layer from the caller, so that constructing it is not part of the time.
double processOnce (const std::vector<float>& signal, SpectrogramGaborator& layer)
{
    const double start = threadCpuSeconds();
    layer.ProcessAudio (signal.data(), static_cast<int> (signal.size()), sampleRate, 108, 512, 440.0, 0.0f, juce::Colours::orange);
    return threadCpuSeconds() - start;
}
} // namespace

int main()
{
    {
        // Has to come first: VmHWM is the highest value since the process started and does not
        // fall again, so earlier work could hide this clip's peak. The block releases the signal,
        // 28.8 million floats or 115.2 MB, before the short runs.
        const auto tenMinutes = makeDrumSignal (600.0);
        // Read once the signal exists, so that subtracting it from the peak leaves the analysis
        // and the image.
        const long before = statusKilobytes ("VmRSS:");
        SpectrogramGaborator layer ("bench|ten minutes:spec", juce::Colours::orange);
        const double cpu = processOnce (tenMinutes, layer);
        const long peak = statusKilobytes ("VmHWM:");
        const auto image = layer.GetImage();
        std::printf ("ten minutes: %d x %d image (%.1f MB), %.3f s CPU\n", image->getWidth(), image->getHeight(),
                     image->getWidth() * (double) image->getHeight() * 4 / 1e6, cpu);
        std::printf ("ten minutes: peak RSS %.1f MB (signal %.1f MB and start-up held before: %.1f MB; analysis and image on top: %.1f MB)\n",
                     peak / 1024.0, tenMinutes.size() * 4 / 1e6, before / 1024.0, (peak - before) / 1024.0);
    }

    const auto minute = makeDrumSignal (60.0);
    SpectrogramGaborator first ("bench|first:spec", juce::Colours::orange);
    std::printf ("one minute, first run (plans made): %.1f ms CPU\n", 1000 * processOnce (minute, first));

    std::vector<double> runs;
    for (int i = 0; i < 7; ++i)
    {
        // A new layer for each run, so none reuses another's image. With seven runs the median is
        // the fourth fastest.
        SpectrogramGaborator layer ("bench|minute:spec", juce::Colours::orange);
        runs.push_back (processOnce (minute, layer));
    }
    std::sort (runs.begin(), runs.end());
    std::printf ("one minute, 108 bands per octave, step 512, 792 rows: median %.1f ms CPU, best %.1f ms (goal 100, stretch 50)\n",
                 1000 * runs[runs.size() / 2], 1000 * runs.front());
    return 0;
}
