#pragma once

// Header-only, for both the library's tests and the host tests (which build their own JUCE).

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace lyrax::test
{
/** The whole of a WAV file and its sample rate; an empty buffer when it cannot be read. */
inline juce::AudioBuffer<float> readWavFile (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
        return audio;
    sampleRate = reader->sampleRate;
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace lyrax::test
