#pragma once

#include "playback/sampler/SamplerEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** One decoded sample of the sampler and the keys it answers.

    Made once per sample by the process-wide sample cache and shared, immutable, by every
    sampler that loads it. `data` holds up to two channels of `length` + 4 samples: the
    extra samples (zeros past the file's end) let interpolation read one sample ahead.
*/
class ZelkSamplerSound : public juce::SynthesiserSound
{
public:
    /** Samples longer than this are cut. */
    static constexpr double maxSeconds = 10.0;
    /** Samples read past the played length. */
    static constexpr int guardSamples = 4;

    /** Reads the sound from the reader. A reader without a rate or samples gives a sound
        without data, attack 0 and release 0.1 s.
        @param notes     the MIDI notes it plays
        @param rootNote  the note at which the sample sounds at its own pitch
        @param attack, release  seconds, used when audio was read */
    ZelkSamplerSound (const juce::String& name, juce::AudioFormatReader& reader, const juce::BigInteger& notes,
                      int rootNote, float attack, float release);

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;

    const juce::String& getName() const noexcept { return name; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    int getRootNote() const noexcept { return rootNote; }
    int getLength() const noexcept { return length; }
    const SamplerEnvelope::Parameters& getEnvelopeParameters() const noexcept { return envelope; }

    /** The decoded audio, or null for a sound that could not be read. */
    const juce::AudioBuffer<float>* getAudioData() const noexcept { return data.get(); }

private:
    juce::String name;
    double sourceSampleRate = 0.0;
    juce::BigInteger midiNotes;
    int length = 0;
    int rootNote = 0;
    SamplerEnvelope::Parameters envelope { 0.0f, 0.0f, 1.0f, 0.1f };
    std::shared_ptr<juce::AudioBuffer<float>> data;
};
