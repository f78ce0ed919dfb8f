#include "playback/sampler/ZelkSamplerVoice.h"

#include "playback/sampler/ZelkSamplerSound.h"

#include <cmath>

namespace
{
constexpr int wheelCentre = 8192;
constexpr double wheelStepsPerSemitone = 4096.0; // the wheel bends ±2 semitones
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

    const auto* inLeft = data->getReadPointer (0);
    const auto* inRight = data->getNumChannels() > 1 ? data->getReadPointer (1) : inLeft;
    auto* outLeft = outputBuffer.getWritePointer (0, startSample);
    auto* outRight = outputBuffer.getNumChannels() > 1 ? outputBuffer.getWritePointer (1, startSample) : nullptr;
    const auto length = static_cast<double> (sound->getLength());

    // The read position and its step live in registers through the loops (the output
    // stores could otherwise alias the step); the position is written back at the end.
    auto position = sourcePosition;
    const auto step = static_cast<double> (pitchRatio);
    bool ended = false;

    // A sustaining note (every drum hit, and piano notes until released) has a constant
    // level: the loop runs without stepping the envelope.
    if (envelope.isSteady() && outRight != nullptr)
    {
        const auto leftLevel = leftGain * envelope.getSustainLevel();
        const auto rightLevel = rightGain * envelope.getSustainLevel();
        if (inRight == inLeft) // mono data: one interpolation feeds both sides
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto index = static_cast<int> (position);
                const auto alpha = static_cast<float> (position - index);
                const auto value = inLeft[index] * (1.0f - alpha) + inLeft[index + 1] * alpha;
                outLeft[i] += value * leftLevel;
                outRight[i] += value * rightLevel;

                position += step;
                if (position > length)
                {
                    ended = true;
                    break;
                }
            }
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto index = static_cast<int> (position);
                const auto alpha = static_cast<float> (position - index);
                const auto inverse = 1.0f - alpha;
                outLeft[i] += (inLeft[index] * inverse + inLeft[index + 1] * alpha) * leftLevel;
                outRight[i] += (inRight[index] * inverse + inRight[index + 1] * alpha) * rightLevel;

                position += step;
                if (position > length)
                {
                    ended = true;
                    break;
                }
            }
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Linear interpolation between the two neighbours of the read position; the data
            // holds 4 samples past the length, so index + 1 is always inside it.
            const auto index = static_cast<int> (position);
            const auto alpha = static_cast<float> (position - index);
            const auto inverse = 1.0f - alpha;
            const auto left = inLeft[index] * inverse + inLeft[index + 1] * alpha;
            const auto right = inRight[index] * inverse + inRight[index + 1] * alpha;
            const auto level = envelope.getNextSample();

            if (outRight != nullptr)
            {
                outLeft[i] += left * leftGain * level;
                outRight[i] += right * rightGain * level;
            }
            else
            {
                outLeft[i] += (left * leftGain + right * rightGain) * level * 0.5f;
            }

            position += step;
            if (position > length)
            {
                ended = true;
                break;
            }
        }
    }

    sourcePosition = position;
    if (ended)
        stopNow();
}
