/*
 * Decodes one sample into memory on construction, then answers which notes it plays.
 */
#include "playback/sampler/ZelkSamplerSound.h"

#include <algorithm>

ZelkSamplerSound::ZelkSamplerSound (const juce::String& soundName, juce::AudioFormatReader& reader,
                                    const juce::BigInteger& notes, int root, float attack, float release)
    : name (soundName),
      sourceSampleRate (reader.sampleRate),
      midiNotes (notes),
      rootNote (root)
{
    const auto channels = std::min (2, static_cast<int> (reader.numChannels));
    if (sourceSampleRate <= 0.0 || reader.lengthInSamples <= 0 || channels <= 0)
        return;

    // The minimum is taken in 64 bits before narrowing, so a very long file cannot overflow the
    // int. At 44100 Hz the cut falls at 441000 samples.
    length = static_cast<int> (std::min (static_cast<juce::int64> (sourceSampleRate * maxSeconds), reader.lengthInSamples));
    data = std::make_shared<juce::AudioBuffer<float>> (channels, length + guardSamples);
    reader.read (data.get(), 0, length + guardSamples, 0, true, channels > 1);

    envelope.attack = attack;
    envelope.release = release;
}

bool ZelkSamplerSound::appliesToNote (int midiNoteNumber)
{
    // With no notes set the highest bit is -1, so the range test refuses every note.
    return midiNoteNumber >= 0 && midiNoteNumber <= midiNotes.getHighestBit() && midiNotes[midiNoteNumber];
}

bool ZelkSamplerSound::appliesToChannel (int)
{
    return true;
}
