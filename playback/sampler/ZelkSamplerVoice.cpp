#include "playback/sampler/ZelkSamplerVoice.h"

#include "playback/sampler/ZelkSamplerSound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int wheelCentre = 8192;
constexpr double wheelStepsPerSemitone = 4096.0; // the wheel bends ±2 semitones

/** Read positions computed ahead at a time (the run's arrays take about 2 kB of stack). */
constexpr int runLength = 64;

/** The exponent of the lowest set bit of a finite, non-zero value: the value is an integer
    multiple of 2 to that power. */
int lowestBitExponent (double value) noexcept
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    const auto biased = static_cast<int> ((bits >> 52) & 0x7ff);
    const auto fraction = bits & ((std::uint64_t { 1 } << 52) - 1);
    const auto digits = biased == 0 ? fraction : fraction | (std::uint64_t { 1 } << 52);
    return std::max (biased, 1) - 1075 + __builtin_ctzll (digits);
}

/** Whether start + k * step, for every k from 0 to count, equals the position reached by
    adding the step to start k times one by one. It does when every one of those sums is
    exact: start and step are integer multiples of a power of two 2^g (g being the lower of
    their lowest set bits), so every sum is too, and a multiple of 2^g below 2^(53 + g) has
    an exact double. The products k * step, below the last sum (start is not negative),
    are then exact as well. */
bool stepSumsAreExact (double start, double step, int count) noexcept
{
    if (! (start >= 0.0 && step > 0.0 && std::isfinite (start) && std::isfinite (step)))
        return false;

    auto grid = lowestBitExponent (step);
    if (start > 0.0)
        grid = std::min (grid, lowestBitExponent (start));
    return start + static_cast<double> (count) * step < std::ldexp (1.0, 53 + grid);
}

/** What one render call of a voice reads and writes. */
struct VoiceBlock
{
    const float* inLeft;
    const float* inRight; // inLeft for mono data
    float* outLeft;
    float* outRight; // null for a one-channel output
    double length;   // the sample's length: the read position may not pass it
    double step;     // source samples per output sample
    float leftGain;
    float rightGain;
    int numSamples;
};

/** Renders a block of a voice from the read position on, and moves the position on.
    Returns whether the read position passed the sample's end (the voice then stops). */
__attribute__ ((always_inline)) inline bool renderRuns (const VoiceBlock& block, SamplerEnvelope& envelope,
                                                        double& sourcePosition) noexcept
{
    const auto* inLeft = block.inLeft;
    const auto* inRight = block.inRight;
    const auto step = block.step;
    const auto length = block.length;

    // The read positions of a run are computed ahead of the interpolation, so that the
    // interpolation carries no dependency from one sample to the next and vectorises (the
    // two neighbours are fetched in a loop of their own, as plain SIMD has no gather). Every
    // position is the one the step added sample by sample gives: directly as
    // start + k * step where that sum is exact, otherwise by adding the step one by one.
    const auto start = sourcePosition;
    const auto direct = stepSumsAreExact (start, step, block.numSamples);
    double positions[runLength + 1];
    int indices[runLength];
    float alphas[runLength];
    float below[runLength];
    float above[runLength];
    float belowRight[runLength];
    float aboveRight[runLength];
    bool ended = false;

    // A sustaining note (every drum hit, and piano notes until released) has a constant
    // level: its loops run without stepping the envelope.
    const auto steady = envelope.isSteady() && block.outRight != nullptr;
    const auto leftLevel = block.leftGain * envelope.getSustainLevel();
    const auto rightLevel = block.rightGain * envelope.getSustainLevel();

    for (int done = 0; done < block.numSamples && ! ended; done += runLength)
    {
        const auto count = std::min (runLength, block.numSamples - done);
        if (direct)
        {
            for (int k = 0; k <= count; ++k)
                positions[k] = start + static_cast<double> (done + k) * step;
        }
        else
        {
            positions[0] = sourcePosition;
            for (int k = 0; k < count; ++k)
                positions[k + 1] = positions[k] + step;
        }

        // The sample after which the read position passes the length is the last one.
        // Direct positions rise, so only a run whose last one is past the length holds it.
        auto rendered = count;
        if (! direct || positions[count] > length)
        {
            for (int k = 1; k <= count; ++k)
            {
                if (positions[k] > length)
                {
                    rendered = k;
                    ended = true;
                    break;
                }
            }
        }

        // Linear interpolation between the two neighbours of each read position; the data
        // holds 4 samples past the length, so index + 1 is always inside it.
        for (int i = 0; i < rendered; ++i)
        {
            const auto index = static_cast<int> (positions[i]);
            indices[i] = index;
            alphas[i] = static_cast<float> (positions[i] - index);
        }
        for (int i = 0; i < rendered; ++i)
        {
            below[i] = inLeft[indices[i]];
            above[i] = inLeft[indices[i] + 1];
        }
        if (inRight != inLeft)
        {
            for (int i = 0; i < rendered; ++i)
            {
                belowRight[i] = inRight[indices[i]];
                aboveRight[i] = inRight[indices[i] + 1];
            }
        }

        auto* left = block.outLeft + done;
        auto* right = block.outRight != nullptr ? block.outRight + done : nullptr;
        if (steady && inRight == inLeft) // mono data: one interpolation feeds both sides
        {
            for (int i = 0; i < rendered; ++i)
            {
                const auto value = below[i] * (1.0f - alphas[i]) + above[i] * alphas[i];
                left[i] += value * leftLevel;
                right[i] += value * rightLevel;
            }
        }
        else if (steady)
        {
            for (int i = 0; i < rendered; ++i)
            {
                const auto inverse = 1.0f - alphas[i];
                left[i] += (below[i] * inverse + above[i] * alphas[i]) * leftLevel;
                right[i] += (belowRight[i] * inverse + aboveRight[i] * alphas[i]) * rightLevel;
            }
        }
        else
        {
            const auto* lowerRight = inRight != inLeft ? belowRight : below;
            const auto* upperRight = inRight != inLeft ? aboveRight : above;
            for (int i = 0; i < rendered; ++i)
            {
                const auto inverse = 1.0f - alphas[i];
                const auto leftValue = below[i] * inverse + above[i] * alphas[i];
                const auto rightValue = lowerRight[i] * inverse + upperRight[i] * alphas[i];
                const auto level = envelope.getNextSample();

                if (right != nullptr)
                {
                    left[i] += leftValue * block.leftGain * level;
                    right[i] += rightValue * block.rightGain * level;
                }
                else
                {
                    left[i] += (leftValue * block.leftGain + rightValue * block.rightGain) * level * 0.5f;
                }
            }
        }

        sourcePosition = positions[rendered];
    }
    return ended;
}

// Where the processor has them, the render loops also run on 256-bit vectors; the
// arithmetic is the same (no fused multiply-adds), so both give the same output to the bit.
// The choice is made at run time, so the same program runs on any x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LYRAX_VOICE_WIDE_VECTORS 1
#else
#define LYRAX_VOICE_WIDE_VECTORS 0
#endif

bool renderRunsBaseline (const VoiceBlock& block, SamplerEnvelope& envelope, double& sourcePosition) noexcept
{
    return renderRuns (block, envelope, sourcePosition);
}

#if LYRAX_VOICE_WIDE_VECTORS
__attribute__ ((target ("avx2"))) bool renderRunsWide (const VoiceBlock& block, SamplerEnvelope& envelope,
                                                       double& sourcePosition) noexcept
{
    return renderRuns (block, envelope, sourcePosition);
}

bool detectWideVectors() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

const bool hasWideVectors = detectWideVectors();
#endif
} // namespace

bool ZelkSamplerVoice::canPlaySound (juce::SynthesiserSound* candidate)
{
    return dynamic_cast<ZelkSamplerSound*> (candidate) != nullptr;
}

void ZelkSamplerVoice::updatePitchRatio() noexcept
{
    if (sound == nullptr || getSampleRate() <= 0.0)
        return;

    const auto semitones = playingNote - sound->getRootNote() + (pitchWheel - wheelCentre) / wheelStepsPerSemitone;
    pitchRatio = static_cast<float> (static_cast<float> (std::pow (2.0, semitones / 12.0)) * sound->getSourceSampleRate()
                                     / getSampleRate());
}

void ZelkSamplerVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* newSound, int wheel)
{
    auto* samplerSound = dynamic_cast<ZelkSamplerSound*> (newSound);
    if (samplerSound == nullptr)
        return;

    sound = samplerSound;
    playingNote = midiNoteNumber;
    pitchWheel = wheel;
    updatePitchRatio();

    sourcePosition = 0.0;
    leftGain = rightGain = velocity * velocity;

    envelope.setSampleRate (sound->getSourceSampleRate());
    envelope.setParameters (sound->getEnvelopeParameters());
    envelope.noteOn();
}

void ZelkSamplerVoice::stopNow() noexcept
{
    clearCurrentNote();
    envelope.reset();
}

void ZelkSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        stopNow();
        return;
    }

    if (oneShot)
        return; // the hit plays to the end of its sample

    // The voice stays assigned until its sample ends, silent once the release is over.
    envelope.noteOff();
}

void ZelkSamplerVoice::pitchWheelMoved (int newPitchWheelValue)
{
    pitchWheel = newPitchWheelValue;
    updatePitchRatio();
}

void ZelkSamplerVoice::controllerMoved (int, int)
{
}

void ZelkSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (sound == nullptr || getCurrentlyPlayingSound() == nullptr)
        return;

    const auto* data = sound->getAudioData();
    if (data == nullptr)
        return;

    VoiceBlock block;
    block.inLeft = data->getReadPointer (0);
    block.inRight = data->getNumChannels() > 1 ? data->getReadPointer (1) : block.inLeft;
    block.outLeft = outputBuffer.getWritePointer (0, startSample);
    block.outRight = outputBuffer.getNumChannels() > 1 ? outputBuffer.getWritePointer (1, startSample) : nullptr;
    block.length = static_cast<double> (sound->getLength());
    block.step = static_cast<double> (pitchRatio);
    block.leftGain = leftGain;
    block.rightGain = rightGain;
    block.numSamples = numSamples;

#if LYRAX_VOICE_WIDE_VECTORS
    const auto ended = hasWideVectors ? renderRunsWide (block, envelope, sourcePosition)
                                      : renderRunsBaseline (block, envelope, sourcePosition);
#else
    const auto ended = renderRunsBaseline (block, envelope, sourcePosition);
#endif
    if (ended)
        stopNow();
}
