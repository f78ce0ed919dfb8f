/*
 * Builds samplers from presets, decodes their samples independently and renders single notes, so
 * that a test can compare a sampler's output with the audio behind it. The environment owns the
 * format manager and the factory that makeSampler draws on. renderNote then drives the synthesiser
 * directly, block by block, with MIDI made on the spot.
 */
#include "tests/playback/SamplerTestSupport.h"

#include "playback/sampler/AudioSampleCache.h"
#include "playback/sampler/ZelkSamplerSound.h"

namespace lyrax::test
{
SamplerEnvironment::SamplerEnvironment()
{
    formats.registerBasicFormats();
}

SamplerEnvironment::~SamplerEnvironment()
{
    // The samplers have to go before the environment, since what they still hold is not pruned
    // here.
    g_SampleCache.pruneUnused();
}

std::unique_ptr<MvSynth> SamplerEnvironment::makeSampler (const juce::String& preset, double sampleRate, int blockSize)
{
    auto sampler = std::make_unique<MvSynth> (nullptr, formats);
    sampler->UseSamplerPreset (preset, factory.GetSampleTable (preset));
    sampler->prepareToPlay (blockSize, sampleRate);
    return sampler;
}

juce::AudioBuffer<float> decodeSample (const SampleDefinition& definition)
{
    juce::WavAudioFormat wav;
    // The stream reads the definition's memory without copying it, and the reader owns the stream;
    // both are gone on return, while the audio is a copy.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (definition.data, static_cast<size_t> (definition.size), false), true));
    if (reader == nullptr)
        return {};
    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), length + 4);
    // Only `length` samples are read, so clearing is what makes the last 4 zero.
    audio.clear();
    reader->read (&audio, 0, length, 0, true, true);
    return audio;
}

juce::AudioBuffer<float> renderNote (MvSynth& sampler, int note, juce::uint8 velocity, int numSamples, int releaseAt,
                                     int channels, int blockSize)
{
    juce::AudioBuffer<float> output (channels, numSamples);
    output.clear();
    auto& synth = sampler.getSynthesiser();
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
        // With blocks of 512, a release at 1000 falls into the block from 512 to 1023. The default
        // of -1 lies in no block, so the note is held.
        if (releaseAt >= start && releaseAt < start + length)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), releaseAt); // times count from the buffer's start
        synth.renderNextBlock (output, midi, start, length);
    }
    return output;
}

juce::String soundForNote (MvSynth& sampler, int note)
{
    auto& synth = sampler.getSynthesiser();
    // The first matching sound in the synthesiser's order wins.
    for (int i = 0; i < synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<ZelkSamplerSound*> (synth.getSound (i).get()); sound != nullptr && sound->appliesToNote (note))
            return sound->getName();
    return {};
}
} // namespace lyrax::test
