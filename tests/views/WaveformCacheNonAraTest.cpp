#include "views/waveform/WaveformCacheNonAra.h"

#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

using lyrax::waveform::Source;

namespace
{
constexpr double kRate = 48000.0;
constexpr int workerTimeoutMs = 30000; // the worker runs at low priority on a busy machine

class WaveformCacheNonAraTest : public ::testing::Test
{
protected:
    /** Writes a stereo 16-bit WAV of `frames` frames of a quiet ramp. */
    juce::File writeWav (const juce::String& name, int frames) const
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), kRate, 2, 16, {}, 0));
        juce::AudioBuffer<float> samples (2, frames);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < frames; ++i)
                samples.setSample (channel, i, 0.25f * (float) (i % 100) / 100.0f);
        writer->writeFromAudioSampleBuffer (samples, 0, frames);
        return file;
    }

    /** Waits until the worker has read the whole file of that length. */
    static bool waitForScan (const Source& source, long long length)
    {
        return lyrax::test::pumpUntil ([&] {
            const auto status = source.getStatus();
            return status.length == length && status.scanPosition >= length && status.rescanEnd == 0;
        },
                                       workerTimeoutMs);
    }

    lyrax::test::ScopedTemporaryFolder folder;
    WaveformCacheNonAra cache;
};

TEST_F (WaveformCacheNonAraTest, MakesItsWorkerForTheFirstSourceAndSharesOneSourcePerFile)
{
    EXPECT_FALSE (cache.hasWorker());

    const auto a = writeWav ("a.wav", 1000);
    const auto first = cache.acquire (a);
    EXPECT_TRUE (cache.hasWorker());
    EXPECT_EQ (cache.acquire (a), first);
    EXPECT_NE (cache.acquire (writeWav ("b.wav", 1000)), first);
    EXPECT_EQ (cache.getNumEntries(), 2u);
}

// A source already read keeps what it read while its file stays the same, and is read
// afresh when the file was written again with another size.
TEST_F (WaveformCacheNonAraTest, AFileWrittenAgainIsReadAgain)
{
    const auto file = writeWav ("take.wav", 4800);
    const auto source = cache.acquire (file);
    source->updateActivity (1, true); // a view draws it
    ASSERT_TRUE (waitForScan (*source, 4800));

    const auto revision = source->getStatus().revision;
    cache.acquire (file);
    EXPECT_EQ (source->getStatus().length, 4800);
    EXPECT_EQ (source->getStatus().revision, revision);

    writeWav ("take.wav", 9600);
    EXPECT_EQ (cache.acquire (file), source);
    EXPECT_TRUE (waitForScan (*source, 9600));
    source->updateActivity (-1, {});
}

TEST_F (WaveformCacheNonAraTest, AMissingFileGivesASourceThatFailsToOpenIt)
{
    const auto source = cache.acquire (folder.getChildFile ("gone.wav"));
    source->updateActivity (1, true);
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return source->getStatus().readerFailed; }, workerTimeoutMs));
    EXPECT_EQ (source->getStatus().numChannels, 0);
    source->updateActivity (-1, {});
}

// Twenty sources nobody holds stay; the least recently used go first; sources held by a
// view are never dropped.
TEST_F (WaveformCacheNonAraTest, KeepsTwentyUnusedSourcesAndDropsTheLeastRecentlyUsed)
{
    std::vector<juce::File> files;
    for (int i = 0; i < 21; ++i)
        files.push_back (folder.getChildFile ("clip" + juce::String (i) + ".wav"));

    {
        std::vector<std::shared_ptr<Source>> held;
        for (const auto& file : files)
            held.push_back (cache.acquire (file));
        EXPECT_EQ (cache.getNumEntries(), 21u);

        cache.acquire (files[0]); // used again: now clip1 is the least recently used
        held.clear();
        EXPECT_EQ (cache.getNumEntries(), 21u); // nothing trims until asked
        cache.releaseUnused();
    }
    EXPECT_EQ (cache.getNumEntries(), 20u);
    EXPECT_TRUE (cache.contains (files[0]));
    EXPECT_FALSE (cache.contains (files[1]));

    // Held sources beyond the limit stay.
    std::vector<std::shared_ptr<Source>> held;
    for (int i = 0; i < 30; ++i)
        held.push_back (cache.acquire (folder.getChildFile ("held" + juce::String (i) + ".wav")));
    EXPECT_EQ (cache.getNumEntries(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE (cache.contains (folder.getChildFile ("held" + juce::String (i) + ".wav")));
}
} // namespace
