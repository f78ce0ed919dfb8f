#pragma once

#include "playback/sampler/MvSynth.h"
#include "playback/sampler/SampleDefinition.h"
#include "playback/sampler/SynthFactory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace lyrax::test
{
/** What a document state gives the samplers: a format manager with the framework's
    basic formats and a factory over it. Empties the process-wide sample cache of what
    no sampler holds any more when it goes, as a document state does. */
struct SamplerEnvironment
{
    SamplerEnvironment();
    ~SamplerEnvironment();

    /** A sampler loaded with a preset and prepared at the rate. */
    std::unique_ptr<MvSynth> makeSampler (const juce::String& preset, double sampleRate = 44100.0, int blockSize = 512);

    juce::AudioFormatManager formats;
    SynthFactory factory { &formats };
};

/** The audio of a sample, decoded on its own, with the 4 zero samples after its end. */
juce::AudioBuffer<float> decodeSample (const SampleDefinition& definition);

/** Renders `numSamples` of a sampler after striking a note at sample 0 (and, when
    `releaseAt` is not negative, releasing it there), in blocks of `blockSize`. */
juce::AudioBuffer<float> renderNote (MvSynth& sampler, int note, juce::uint8 velocity, int numSamples, int releaseAt = -1,
                                     int channels = 2, int blockSize = 512);

/** The sampler's sound that answers a note: the sample's name, or empty. */
juce::String soundForNote (MvSynth& sampler, int note);
} // namespace lyrax::test
