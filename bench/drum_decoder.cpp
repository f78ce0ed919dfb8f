// Decoding ten minutes of drum activations (every class x 51,680 frames of 512 samples at
// 44100 Hz) on one core. The target is well under 10 ms per decode.
//
// Two inputs: a drum groove (hits shaped like the model's peaks over a low noise floor,
// at sensitivity 0.5), and a dense worst case (uniform noise at sensitivity 0, so that
// nearly every third frame of every class is a candidate).

#include "analysis/DrumDecoder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr int kFrames = 51680;
constexpr int kRuns = 50;

using Activations = std::map<std::string, std::shared_ptr<Block2d<float>>>;

Activations makeGroove()
{
    auto onset = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, kFrames);
    auto velocity = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, kFrames);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (0.0f, 0.02f);
    std::uniform_real_distribution<float> peak (0.8f, 1.0f);
    std::uniform_real_distribution<float> loudness (0.1f, 1.0f);

    for (auto& value : onset->values)
        value = noise (random);
    for (auto& value : velocity->values)
        value = loudness (random);

    // Frames between hits per class: kick, snare, hats, toms, crash, ride.
    const std::array<int, DrumTranscription::kNumClasses> spacing = { 22, 44, 11, 88, 176, 176, 176, 352, 22 };
    for (int row = 0; row < DrumTranscription::kNumClasses; ++row)
    {
        for (int frame = 1 + row; frame + 1 < kFrames; frame += spacing[static_cast<size_t> (row)])
        {
            const float top = peak (random);
            onset->at (row, frame - 1) = 0.5f * top;
            onset->at (row, frame) = top;
            onset->at (row, frame + 1) = 0.6f * top;
        }
    }

    return { { "onset", onset }, { "velocity", velocity } };
}

Activations makeDenseNoise()
{
    auto onset = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, kFrames);
    auto velocity = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, kFrames);
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    for (auto& value : onset->values)
        value = uniform (random);
    for (auto& value : velocity->values)
        value = uniform (random);
    return { { "onset", onset }, { "velocity", velocity } };
}

void run (const char* name, const Activations& activations, float sensitivity)
{
    std::vector<double> millis;
    size_t notes = 0;

    for (int i = 0; i < kRuns; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        DrumDecoder decoder (sensitivity, DrumTranscription::kDefaultClassThresholds, kFrames * 512.0 / 44100.0);
        decoder.SetActivations (activations);
        notes = decoder.ConvertToNoteEvents()->size();
        millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (millis.begin(), millis.end());
    std::printf ("%-28s %6zu notes   median %.3f ms   min %.3f ms   max %.3f ms   (%d runs, %d x %d frames)\n",
                 name, notes, millis[millis.size() / 2], millis.front(), millis.back(), kRuns, DrumTranscription::kNumClasses, kFrames);
}
} // namespace

int main()
{
    run ("groove, sensitivity 0.5", makeGroove(), 0.5f);
    run ("dense noise, sensitivity 0", makeDenseNoise(), 0.0f);
    return 0;
}
