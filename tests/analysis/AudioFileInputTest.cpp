/*
 * Checks that AudioFileInput takes a file's length from what its bytes can hold and not from what
 * its header claims. One test opens damaged files from disk; others write a sine into memory,
 * overwrite the frame count in the header and open the bytes again. They compare
 * getLengthInSamples(), the limited length, with the reader's own lengthInSamples, which still
 * shows the claim.
 */
#include "analysis/AudioFileInput.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
struct Formats : juce::AudioFormatManager
{
    Formats() { registerBasicFormats(); }
};

// A file of `frames` frames of a sine (no sample is 0) at 44100 Hz, in `format`.
juce::MemoryBlock sineFile (juce::AudioFormat& format, int frames, int channels = 1)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (0.1 * i + 0.3));

    juce::MemoryBlock data;
    {
        // The writer takes over the stream. Both must be destroyed before the block is used, since
        // only then is the header completed and the block trimmed to its final size; hence the
        // inner scope.
        auto* stream = new juce::MemoryOutputStream (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, (unsigned int) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return data;
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return data;
}

std::unique_ptr<AudioFileInput> openBytes (const juce::MemoryBlock& data, juce::String& error)
{
    Formats formats;
    // The callback makes a new stream over the same bytes on each call. The streams do not copy
    // the block, so it has to outlive whatever reads through them.
    return AudioFileInput::open (
        formats, [&data] { return std::make_unique<juce::MemoryInputStream> (data, false); }, error);
}
} // namespace

// Found with hand-made damaged files: each must open within its limits or be refused.
TEST (AudioFileInput, BoundsWhatDamagedHeadersPromiseByWhatTheFilesHold)
{
    struct Case
    {
        const char* file;
        const char* error; // null: opens
    };

    for (const auto& c : { Case { "audio_read/declared_2p28m1_frames_16bit.wav", nullptr },
                           Case { "audio_read/declared_2p28m1_frames_8bit_48k.wav", nullptr },
                           Case { "audio_read/aiff_frames_2p28m1.aiff", nullptr },
                           Case { "audio_read/flac_total_samples_2p28m1.flac", nullptr },
                           // Found by fuzzing: a reader that never reaches the end of its input.
                           Case { "audio_read/aiff-nested-forms-read-for-ever.aiff", nullptr },
                           Case { "audio_read/aiff-nested-forms-decoded-for-long.aiff", nullptr },
                           Case { "audio_read/rate_1.wav", "its sample rate of 1 Hz is outside the 8000 to 384000 Hz that the analysis reads." },
                           Case { "audio_read/flac_rate_1.flac", "its sample rate of 1 Hz is outside the 8000 to 384000 Hz that the analysis reads." },
                           Case { "audio_read/aiff_32513ch_4Mframes_hang.aiff", "it has 32513 channels; the analysis reads 1 to 64." },
                           // The channel count 0xffff reads as a signed 16-bit -1.
                           Case { "audio_read/aiff_65535ch_bad_alloc.aiff", "it has 4294967295 channels; the analysis reads 1 to 64." },
                           Case { "audio_read/aiff_32513ch_slow_read.aiff", "it has 32513 channels; the analysis reads 1 to 64." },
                           Case { "audio_read/aiff_channels_0xffff_readMixedToMono_96GB_alloc.aiff", "its sample rate of 5148 Hz is outside the 8000 to 384000 Hz that the analysis reads." } })
    {
        SCOPED_TRACE (c.file);
        const auto file = lyrax::test::testDataFile (juce::String ("damaged/") + c.file);
        // A missing test file must stop the test here, or it would pass for a refused one further
        // down.
        ASSERT_TRUE (file.existsAsFile());

        Formats formats;
        juce::String error;
        const auto input = AudioFileInput::open (formats, file, error);

        if (c.error != nullptr)
        {
            EXPECT_EQ (input, nullptr);
            EXPECT_EQ (error, juce::String (c.error));
            continue;
        }

        // A file listed without a message may still be refused, provided that a reason is given.
        if (input == nullptr)
        {
            EXPECT_FALSE (error.isEmpty());
            continue;
        }

        // Strictly less: these headers claim more frames than the file can supply, so an equal
        // length would mean that the claim was believed.
        EXPECT_LT (input->getLengthInSamples(), input->getReader().lengthInSamples);
        // Never more than 1024 frames a byte, whatever the reader does.
        EXPECT_LE (input->getLengthInSamples(), file.getSize() * 1024);
    }
}

TEST (AudioFileInput, AnUncompressedFileIsBoundedByItsSize)
{
    const int frames = 5000;
    juce::WavAudioFormat wav;
    auto data = sineFile (wav, frames);

    juce::String error;
    auto input = openBytes (data, error);
    ASSERT_NE (input, nullptr) << error;
    EXPECT_EQ (input->getLengthInSamples(), frames) << "an honest header is believed";

    // The data chunk claims 2^28 - 1 frames; the header's bytes (JUCE writes a few more
    // chunks than the usual 44 bytes) count as 2-byte frames at most.
    const juce::uint32 claimed = ((1u << 28) - 1) * 2;
    const auto* bytes = static_cast<const char*> (data.getData());
    const char tag[] = "data";
    // The search covers the four letters without the terminating zero. It yields the block's size
    // when nothing matches, which the next line catches; the chunk's size field follows directly
    // after the tag.
    const auto dataChunk = std::search (bytes, bytes + data.getSize(), tag, tag + 4) - bytes;
    ASSERT_LT (dataChunk, (std::ptrdiff_t) data.getSize());
    data.copyFrom (&claimed, (int) dataChunk + 4, 4);

    input = openBytes (data, error);
    ASSERT_NE (input, nullptr) << error;
    // The claimed 536870910 bytes at 2 bytes per mono 16-bit frame make 268435455 frames.
    EXPECT_EQ (input->getReader().lengthInSamples, (1 << 28) - 1);
    EXPECT_GE (input->getLengthInSamples(), frames);
    // The sine takes 2 * 5000 = 10000 bytes; each 2 bytes beyond them may pass for one more frame.
    // With 44 extra bytes the limit would be 5000 + 22 = 5022.
    EXPECT_LE (input->getLengthInSamples(), frames + (int) (data.getSize() - 2 * frames) / 2);
}

TEST (AudioFileInput, ACompressedFileEndsWhereItsDecoderRunsOutOfInput)
{
    juce::FlacAudioFormat flac;

    for (const int frames : { 3000, 4096, 20000 })
    {
        SCOPED_TRACE (frames);
        auto data = sineFile (flac, frames, 2);

        // The stream information block starts at byte 8; its 36-bit sample count ends it
        // from the low half of byte 13 to byte 17.
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        ASSERT_EQ (juce::String (juce::CharPointer_ASCII ((const char*) bytes), 4), "fLaC");
        // Only the low half of this byte belongs to the count, so the high half is kept. The 36
        // bits become 0x00fffffff, which is 2^28 - 1.
        bytes[8 + 13] = (juce::uint8) (bytes[8 + 13] & 0xf0);
        bytes[8 + 14] = 0x0f;
        bytes[8 + 15] = bytes[8 + 16] = bytes[8 + 17] = 0xff;

        juce::String error;
        const auto input = openBytes (data, error);
        ASSERT_NE (input, nullptr) << error;
        EXPECT_EQ (input->getReader().lengthInSamples, (1 << 28) - 1);
        // Exact, unlike the range allowed for the uncompressed file: the end is where decoding
        // stops giving frames.
        EXPECT_EQ (input->getLengthInSamples(), frames);

        // What lies within the length reads as written.
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        float* channels[] = { left.data(), right.data() };
        ASSERT_TRUE (input->read (0, frames, channels));
        // The last frame is the one a length cut too late would spoil. The tolerance leaves room
        // for 16-bit rounding, whose step is about 0.00003.
        EXPECT_NEAR (left.back(), 0.5f * (float) std::sin (0.1 * (frames - 1) + 0.3), 1e-4f);
        // Starting at 1, the same number of frames ends one past the length, and the whole read is
        // refused.
        EXPECT_FALSE (input->read (1, frames, channels)) << "beyond the length";
    }
}

TEST (AudioFileInput, RefusesWhatNoFormatReads)
{
    juce::String error;
    // The text is exactly 16 characters, so the terminating zero is left out.
    EXPECT_EQ (openBytes (juce::MemoryBlock ("not audio at all", 16), error), nullptr);
    EXPECT_EQ (error, "not a WAV, AIFF or FLAC file, or damaged.");
}
