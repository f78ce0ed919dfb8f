#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** An audio file opened for analysis, with its cost bounded by the audio it really holds.

    A file's header may promise far more than the file holds: billions of frames in a
    few kilobytes, a sample rate of 1 Hz, tens of thousands of channels. So the sample
    rate and the channel count must lie within the analysis's limits
    (LyraxAlgoHelpers::checkAudioFormat), and the length is bounded by the data: for
    the uncompressed formats (WAV, AIFF) by the size of the file, for the others by
    decoding the file once up to where its decoder runs out of input.

    Used on one thread at a time.
*/
class AudioFileInput
{
public:
    /** Makes a fresh stream over the file's bytes, positioned at the start. */
    using StreamMaker = std::function<std::unique_ptr<juce::InputStream>()>;

    /** Opens the bytes that `makeStream` gives with one of the manager's formats (it may
        be called twice). Null when no format reads them, they hold no audio, or their
        format is beyond the analysis's limits; `error` then says why, as the end of a
        sentence such as "cannot read x.wav: " + error. */
    static std::unique_ptr<AudioFileInput> open (juce::AudioFormatManager& formats, const StreamMaker& makeStream,
                                                 juce::String& error);

    /** The same for a file. */
    static std::unique_ptr<AudioFileInput> open (juce::AudioFormatManager& formats, const juce::File& file,
                                                 juce::String& error);

    juce::AudioFormatReader& getReader() const noexcept { return *reader; }
    double getSampleRate() const noexcept { return reader->sampleRate; }
    unsigned int getNumChannels() const noexcept { return reader->numChannels; }

    /** The frames the file holds: never more than its header declares. */
    juce::int64 getLengthInSamples() const noexcept { return length; }

    /** Reads `numSamples` frames from `startSample` into one buffer per channel. False
        when the range does not lie within the length. */
    bool read (juce::int64 startSample, int numSamples, float* const* channels) const;

private:
    AudioFileInput (std::unique_ptr<juce::AudioFormatReader> readerToUse, juce::int64 heldLength);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 length;
};
