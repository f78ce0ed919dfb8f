#pragma once

#include "playback/sampler/SamplerEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class ZelkSamplerSound;

/** One voice of the sampler: plays a ZelkSamplerSound transposed to the note, with
    linear interpolation, a velocity² gain and the sound's envelope.

    Audio thread, under the synthesiser's lock, except the one-shot flag, which the
    message thread sets while the voice may be rendering. A one-shot voice ignores a
    note-off that allows a tail, so a drum hit plays to the end of its sample.
*/
class ZelkSamplerVoice : public juce::SynthesiserVoice
{
public:
    ~ZelkSamplerVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void setOneShot (bool shouldPlayToTheEnd) noexcept { oneShot = shouldPlayToTheEnd; }
    bool isOneShot() const noexcept { return oneShot; }

    /** Source samples advanced per output sample, pitch wheel included. */
    float getPitchRatio() const noexcept { return pitchRatio; }

private:
    void updatePitchRatio() noexcept;
    void stopNow() noexcept;

    double sourcePosition = 0.0;
    float leftGain = 0.0f;
    float rightGain = 0.0f;
    SamplerEnvelope envelope;
    ZelkSamplerSound* sound = nullptr;
    int playingNote = 0;
    float pitchRatio = 1.0f;
    int pitchWheel = 8192; ///< 0 .. 16383, centre 8192
    std::atomic<bool> oneShot { false };

    static_assert (std::atomic<bool>::is_always_lock_free, "the message thread sets it while the voice renders");
};
