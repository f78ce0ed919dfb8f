// Reading an audio source's samples through the host, from memory and from files, with
// the host's injected read faults.

#include "platform/arakit/HostAudioReader.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

using namespace arakit;
using namespace arakit::test;
using arakit::host::SimulatedHost;

namespace
{
// Adds sources to a simulated host, from a buffer or a WAV file, switches on sample access and
// reads them back through a HostAudioReader. The helper read turns a failed read into an empty
// result, so tests check emptiness as well as values. The factory is declared before the host that
// uses it and therefore outlives it.
class HostAudio : public ::testing::Test
{
protected:
    // Takes over the buffer, adds the source inside an edit cycle and enables access after it, so
    // the caller gets a source that is ready for reading.
    AudioSource* addSource (juce::AudioBuffer<float> samples)
    {
        AudioSource* source = nullptr;
        host.edit ([&] { source = host.addAudioSource ({ juce::String ("Kit"), "source-1", 0, 48000.0 }, std::move (samples)); });
        host.setSampleAccess (source, true);
        return source;
    }

    /** Reads count samples of every channel from position; empty when the read failed. */
    static std::vector<std::vector<float>> read (const HostAudioReader& reader, juce::int64 position, int count)
    {
        const auto channels = reader.getAudioSource().getChannelCount();
        std::vector<std::vector<float>> data (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (count)));
        // The reader gets one untyped pointer per channel. The outer vector is not resized after
        // this, which keeps the pointers valid, and the buffers hold floats, so the reader must
        // deliver 32-bit samples.
        std::vector<void*> pointers;
        for (auto& channel : data)
            pointers.push_back (channel.data());
        if (! reader.readAudioSamples (position, count, pointers.data()))
            return {};
        return data;
    }

    Factory factory = makeFactory<DocumentController>();
    SimulatedHost host { factory };
};
} // namespace

TEST_F (HostAudio, ReadsEveryChannelOfTheSourceAtAPosition)
{
    auto* source = addSource (rampSamples (2, 1000));
    // The record said 0 samples; the count of 1000 comes from the buffer.
    EXPECT_EQ (source->getSampleCount(), 1000);
    EXPECT_EQ (source->getChannelCount(), 2);
    EXPECT_DOUBLE_EQ (source->getDuration(), 1000.0 / 48000.0);

    const HostAudioReader reader (*source);
    ASSERT_TRUE (reader.isValid());
    // Reads the last ten samples, 990 to 999. In the ramp a value is channel * 1000 + index, so
    // the second channel starts at 1990.
    const auto data = read (reader, 990, 10);
    ASSERT_EQ (data.size(), 2u);
    EXPECT_EQ (data[0].front(), 990.0f);
    EXPECT_EQ (data[0].back(), 999.0f);
    EXPECT_EQ (data[1].front(), 1990.0f);

    // New samples from a content update reach the next read.
    host.updateAudioSourceContent (source, ContentUpdateScopes::everythingIsAffected(), rampSamples (2, 20));
    EXPECT_EQ (read (reader, 10, 1)[1][0], 1010.0f);
}

TEST_F (HostAudio, BacksASourceWithAnAudioFile)
{
    const lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("hit.wav");
    {
        juce::AudioBuffer<float> samples (1, 441);
        for (int i = 0; i < samples.getNumSamples(); ++i)
            samples.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);
        juce::WavAudioFormat wav;
        // A writer that was created owns the stream. It is destroyed at the end of this block,
        // which completes the file before the host opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    AudioSource* source = nullptr;
    // The persistent ID is the one passed in, while the name is taken from the file name.
    host.edit ([&] { source = host.addAudioSourceFromFile (file, "file-1"); });
    ASSERT_NE (source, nullptr);
    host.setSampleAccess (source, true);
    EXPECT_EQ (source->getSampleCount(), 441);
    EXPECT_DOUBLE_EQ (source->getSampleRate(), 44100.0);
    EXPECT_EQ (source->getPersistentID(), "file-1");
    ASSERT_TRUE (source->getName().has_value());
    EXPECT_EQ (*source->getName(), "hit.wav");

    const HostAudioReader reader (*source);
    const auto data = read (reader, 0, 2);
    ASSERT_EQ (data.size(), 1u);
    // 16-bit samples come in steps of 1 / 32768, about 0.00003, so the values are compared with a
    // tolerance.
    EXPECT_NEAR (data[0][0], 0.5f, 1.0e-4f);
    EXPECT_NEAR (data[0][1], -0.5f, 1.0e-4f);

    // A file that cannot be opened yields null rather than an empty source.
    host.edit ([&] { EXPECT_EQ (host.addAudioSourceFromFile (folder.getChildFile ("missing.wav"), "x"), nullptr); });
}

TEST_F (HostAudio, FailsReadsFromTheInjectedReadOn)
{
    auto* source = addSource (rampSamples (1, 100));
    // The 1 is the index of the first read to fail: read 0 succeeds, reads 1 and 2 do not.
    host.setReadFaults (source, { 0, 1 });
    const HostAudioReader reader (*source);

    EXPECT_FALSE (read (reader, 0, 10).empty());
    EXPECT_TRUE (read (reader, 10, 10).empty());
    EXPECT_TRUE (read (reader, 20, 10).empty());
    // Failed reads are counted too, hence 3.
    EXPECT_EQ (host.getAudioAccess().getReadCount (source->getHostRef()), 3);
    EXPECT_TRUE (host.getContractChecker().getViolations().empty()) << "a failing host read is no fault of the plug-in";
}

TEST_F (HostAudio, OffersOnly32BitSamples)
{
    auto* source = addSource (rampSamples (1, 100));
    auto& access = host.getAudioAccess();
    // The second argument asks for 64-bit samples, and the host answers with a null reference.
    EXPECT_EQ (access.createAudioReaderForSource (source->getHostRef(), true), 0u);
}
