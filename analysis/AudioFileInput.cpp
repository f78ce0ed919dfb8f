#include "analysis/AudioFileInput.h"

#include "analysis/LyraxAlgoHelpers.h"

#include <algorithm>
#include <vector>

namespace
{
// Frames decoded per step while looking for the real end of a compressed file.
constexpr int probeChunkFrames = 16384;

// The most frames a compressed file is taken to hold per byte. Music compresses to a
// frame or two per byte; only long stretches of digital silence pack more (FLAC's densest
// frames reach about 4096), and silence holds no drum hit. A reader that never reaches
// the end of its input (a damaged header it reads nothing for) stops here.
constexpr juce::int64 mostFramesPerByte = 1024;

/** Passes a stream through and notes when its reader has run out of input: a read that
    gives nothing, or the question whether the stream is exhausted answered yes (the
    question a decoder asks before it reads on). */
class EndWatchingStream : public juce::InputStream
{
public:
    explicit EndWatchingStream (std::unique_ptr<juce::InputStream> sourceToUse)
        : source (std::move (sourceToUse))
    {
    }

    bool hasReachedEnd() const noexcept { return reachedEnd; }
    void forgetEnd() noexcept { reachedEnd = false; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    bool isExhausted() override
    {
        const bool exhausted = source->isExhausted();
        reachedEnd = reachedEnd || exhausted;
        return exhausted;
    }

    int read (void* destination, int maxBytes) override
    {
        const auto got = source->read (destination, maxBytes);
        reachedEnd = reachedEnd || (maxBytes > 0 && got <= 0);
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    bool reachedEnd = false;
};

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == juce::WavAudioFormat().getFormatName()
           || reader.getFormatName() == juce::AiffAudioFormat().getFormatName();
}

// Decodes the stream once and returns where its audio really ends, at most `declared`:
// the end lies in the step during which the decoder ran out of input, after the last
// frame of that step that is not silent (a decoder fills what it could not decode with
// zeros).
juce::int64 decodedLength (juce::AudioFormatManager& formats, const AudioFileInput::StreamMaker& makeStream,
                           juce::int64 declared)
{
    auto stream = makeStream();

    if (stream == nullptr)
        return 0;

    auto* watcher = new EndWatchingStream (std::move (stream));
    const std::unique_ptr<juce::AudioFormatReader> probe (formats.createReaderFor (std::unique_ptr<juce::InputStream> (watcher)));

    if (probe == nullptr || probe->numChannels == 0)
        return 0;

    std::vector<std::vector<float>> buffers (probe->numChannels, std::vector<float> (probeChunkFrames));
    std::vector<float*> pointers;

    for (auto& buffer : buffers)
        pointers.push_back (buffer.data());

    watcher->forgetEnd(); // reading the header may have asked

    for (juce::int64 position = 0; position < declared; position += probeChunkFrames)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (probeChunkFrames, declared - position));

        if (! probe->read (pointers.data(), static_cast<int> (pointers.size()), position, count))
            return position;

        if (watcher->hasReachedEnd())
        {
            int held = 0;

            for (const auto& buffer : buffers)
                for (int i = count; --i >= held;)
                    if (buffer[(size_t) i] != 0.0f)
                    {
                        held = i + 1;
                        break;
                    }

            return position + held;
        }
    }

    return declared;
}
} // namespace

AudioFileInput::AudioFileInput (std::unique_ptr<juce::AudioFormatReader> readerToUse, juce::int64 heldLength)
    : reader (std::move (readerToUse)),
      length (heldLength)
{
}

std::unique_ptr<AudioFileInput> AudioFileInput::open (juce::AudioFormatManager& formats, const juce::File& file,
                                                      juce::String& error)
{
    return open (
        formats, [file] { return std::unique_ptr<juce::InputStream> (file.createInputStream()); }, error);
}

std::unique_ptr<AudioFileInput> AudioFileInput::open (juce::AudioFormatManager& formats, const StreamMaker& makeStream,
                                                      juce::String& error)
{
    auto stream = makeStream();

    if (stream == nullptr)
    {
        error = "it cannot be opened.";
        return {};
    }

    const auto streamBytes = stream->getTotalLength();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        error = "not a WAV, AIFF or FLAC file, or damaged.";
        return {};
    }

    if (reader->lengthInSamples <= 0 || reader->numChannels == 0)
    {
        error = "it holds no audio.";
        return {};
    }

    if (const auto checked = LyraxAlgoHelpers::checkAudioFormat (reader->sampleRate, reader->numChannels); checked.failed())
    {
        error = checked.getErrorMessage();
        return {};
    }

    auto length = reader->lengthInSamples;

    if (isUncompressed (*reader) && streamBytes >= 0)
    {
        const auto bytesPerFrame = static_cast<juce::int64> (reader->numChannels) * std::max (1u, reader->bitsPerSample / 8);
        length = std::min (length, streamBytes / bytesPerFrame);
    }
    else
    {
        if (streamBytes >= 0)
            length = std::min (length, streamBytes * mostFramesPerByte);

        length = decodedLength (formats, makeStream, length);
    }

    if (length <= 0)
    {
        error = "it holds no audio.";
        return {};
    }

    return std::unique_ptr<AudioFileInput> (new AudioFileInput (std::move (reader), length));
}

bool AudioFileInput::read (juce::int64 startSample, int numSamples, float* const* channels) const
{
    if (startSample < 0 || numSamples < 0 || startSample > length - numSamples)
        return false;

    return reader->read (channels, static_cast<int> (reader->numChannels), startSample, numSamples);
}
