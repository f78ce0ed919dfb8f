/*
 * These tests compare the playback renderer's output with the source samples it was given, mostly
 * bit for bit. The fixture puts one source, one modification and one track into a document; each
 * test assigns regions, waits for the sample cache to load, prepares the renderer and then renders
 * from an audio thread of its own. Playback positions are handed over block by block, as a host
 * would do it. Covered are the mapping from region to source, the fade when the document is
 * locked, offline failure, unusable times and resampling.
 */
#include "playback/LyraxAraPlaybackRenderer.h"
#include "playback/LyraxAraAudioSource.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/model/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace lyrax::test;

namespace
{
constexpr double rate = 48000.0;
// 131072 samples, about 2.73 seconds at 48 kHz, which leaves room for the two-second regions
// below.
constexpr int length = 2 * 65536;

// The second channel runs at twice the frequency of the first, so swapped or duplicated channels
// show up in a comparison.
juce::AudioBuffer<float> tones (int channels = 2)
{
    juce::AudioBuffer<float> samples (channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            samples.setSample (channel, i, 0.5f * std::sin (0.003f * static_cast<float> (i) * static_cast<float> (channel + 1)));
    return samples;
}

juce::AudioPlayHead::PositionInfo playingAt (juce::int64 sample)
{
    juce::AudioPlayHead::PositionInfo position;
    position.setIsPlaying (true);
    position.setTimeInSamples (sample);
    return position;
}

/** A document with one stereo source at 48 kHz and a renderer of the controller, made as
    the controller's factory would. */
class PlaybackRendererTest : public AraDocumentFixture
{
protected:
    PlaybackRendererTest()
    {
        host->edit ([this] {
            arakit::AudioSourceProperties properties;
            properties.persistentID = "source";
            properties.sampleRate = rate;
            source = static_cast<LyraxAraAudioSource*> (host->addAudioSource (properties, samples));
            host->setSampleAccess (source, true);
            arakit::AudioModificationProperties modificationProperties;
            modificationProperties.persistentID = "source";
            modification = host->addAudioModification (source, modificationProperties);
            track = addTrack ("Drums");
        });
        renderer = std::make_unique<LyraxAraPlaybackRenderer> (controller(), model(), &controller().synthFactory);
    }

    // Regions are taken off the renderer, and the renderer destroyed, before the base fixture
    // closes the document they refer to. The loop walks a copy of the list because each removal
    // changes the renderer's own.
    ~PlaybackRendererTest() override
    {
        for (auto* region : std::vector<arakit::PlaybackRegion*> (renderer->getPlaybackRegions()))
            renderer->removePlaybackRegion (region);
        renderer.reset();
    }

    /** A region in seconds, assigned to the renderer, with the cache loaded. */
    arakit::PlaybackRegion* assign (double start, double duration, double audioStart, double audioDuration)
    {
        arakit::PlaybackRegion* region = nullptr;
        host->edit ([&] {
            arakit::PlaybackRegionProperties properties;
            properties.startInPlaybackTime = start;
            properties.durationInPlaybackTime = duration;
            properties.startInModificationTime = audioStart;
            properties.durationInModificationTime = audioDuration;
            properties.regionSequence = track;
            region = host->addPlaybackRegion (modification, properties);
        });
        renderer->addPlaybackRegion (region);
        // A real-time block cannot wait for samples to load, so a test that rendered before this
        // point could hear silence in place of the source.
        waitForCache();
        return region;
    }

    // Polls until the loader has completed the serial last requested, which also covers a reload
    // requested after an earlier one had finished. It watches the fixture's own source and no
    // other.
    void waitForCache()
    {
        while (source->cacheLoader.getCompletedSerial() != source->cacheLoader.getRequestedSerial())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /** Renders [start, start + total) in blocks of the given size, on a thread of its own. */
    juce::AudioBuffer<float> render (juce::int64 start, int total, int blockSize, juce::AudioProcessor::Realtime realtime,
                                     bool* allOk = nullptr)
    {
        juce::AudioBuffer<float> out (2, total);
        bool ok = true;
        std::thread audio ([&] {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int done = 0; done < total; done += blockSize)
            {
                // The last block may be shorter: 50000 samples in blocks of 512 end with one of
                // 336.
                const auto n = std::min (blockSize, total - done);
                // The block is resized without being cleared, so it arrives with old contents.
                // Silence in the result is therefore written by the renderer and not left over
                // from here.
                block.setSize (2, n, false, false, true);
                // The call stands before the && so that a failed block does not stop later blocks
                // from being rendered; the flag stays false once any block has failed.
                ok = renderer->processBlock (block, realtime, playingAt (start + done)) && ok;
                for (int channel = 0; channel < 2; ++channel)
                    out.copyFrom (channel, done, block, channel, 0, n);
            }
        });
        audio.join();
        if (allOk != nullptr)
            *allOk = ok;
        return out;
    }

    // Initialised with the member, so the tones exist before the constructor's body hands them to
    // the host.
    juce::AudioBuffer<float> samples = tones();
    LyraxAraAudioSource* source = nullptr;
    arakit::AudioModification* modification = nullptr;
    arakit::RegionSequence* track = nullptr;
    std::unique_ptr<LyraxAraPlaybackRenderer> renderer;
};
} // namespace

TEST_F (PlaybackRendererTest, EqualRatesPlayTheSourceBitForBitWhateverTheBlockSize)
{
    assign (0.5, 1.0, 0.25, 1.0); // playback 24000..72000 plays source 12000..60000
    renderer->prepareToPlay (rate, 512, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    ASSERT_EQ (renderer->getRenderRegions().size(), 1u);
    // The offset is added to a playback position to get the source position: 12000 - 24000 =
    // -12000, so playback sample 24000 reads source sample 12000.
    EXPECT_EQ (renderer->getRenderRegions().front().sourceOffset, -12000);

    for (const int blockSize : { 1, 100, 512 })
    {
        bool ok = false;
        // The range 23000 to 73000 takes in 1000 samples of silence on either side of the region,
        // so both edges are checked to the sample.
        const auto out = render (23000, 50000, blockSize, juce::AudioProcessor::Realtime::yes, &ok);
        EXPECT_TRUE (ok);
        for (int i = 0; i < 50000; ++i)
        {
            const auto t = 23000 + i;
            const auto expected = t >= 24000 && t < 72000 ? samples.getSample (1, t - 12000) : 0.0f;
            ASSERT_EQ (out.getSample (1, i), expected) << "block size " << blockSize << " at " << t;
        }
    }
}

TEST_F (PlaybackRendererTest, ARegionStopsWhereItsAudioEnds)
{
    assign (0.0, 2.0, 0.0, 1.0); // plays one second of audio in a two-second region
    renderer->prepareToPlay (rate, 512, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    ASSERT_EQ (renderer->getRenderRegions().size(), 1u);
    // The region would last until 96000, but its audio runs out after 48000 samples and the render
    // region is cut there.
    EXPECT_EQ (renderer->getRenderRegions().front().end, 48000);

    // The block straddles the end: index 255 is playback sample 47999, the last with audio, and
    // index 256 is sample 48000, the first without.
    const auto out = render (47744, 512, 512, juce::AudioProcessor::Realtime::yes);
    EXPECT_EQ (out.getSample (0, 255), samples.getSample (0, 47999));
    EXPECT_EQ (out.getMagnitude (0, 256, 256), 0.0f);
}

TEST_F (PlaybackRendererTest, ALockHeldByTheHostFadesOutAndRenderingResumesFromTheHeldValue)
{
    assign (0.0, 2.0, 0.0, 2.0);
    renderer->prepareToPlay (rate, 256, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    const auto fade = lyrax::ara::PlaybackSampleCache::fadeLengthFor (rate);

    const auto before = render (10000, 256, 256, juce::AudioProcessor::Realtime::yes);
    // The last sample played before the lock, source sample 10255, is about -0.30. Being well away
    // from zero, it makes the fade below measurable.
    const auto held = before.getSample (0, 255);

    host->beginEditing();
    // Two blocks are rendered under the lock, so the fade state has to carry over from one call to
    // the next.
    const auto faded = render (10256, 512, 256, juce::AudioProcessor::Realtime::yes);
    host->endEditing();

    // The fade has already moved one step at its first sample: the held value is scaled by 1 -
    // 1/fade, not by 1.
    EXPECT_NEAR (faded.getSample (0, 0), held * (1.0f - 1.0f / static_cast<float> (fade)), 1e-6f);
    EXPECT_EQ (faded.getMagnitude (0, fade, 512 - fade), 0.0f) << "silent once faded";

    // Position 10768 is 10256 + 512, so playback continues without a jump and the blend comes from
    // the lock alone.
    const auto resumed = render (10768, 256, 256, juce::AudioProcessor::Realtime::yes);
    EXPECT_EQ (resumed.getSample (0, 0), 0.0f) << "the blend starts at the faded value";
    // Exact equality means the blend has to be complete by the end of this 256-sample block.
    EXPECT_EQ (resumed.getSample (0, 255), samples.getSample (0, 10768 + 255)) << "and ends at the signal";
}

TEST_F (PlaybackRendererTest, AnOfflineBlockWhoseSamplesCannotBeMadeResidentIsSilentAndLoggedOnce)
{
    ScopedLogCapture log;
    assign (0.0, 2.0, 0.0, 2.0);
    renderer->prepareToPlay (rate, 512, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::yes);

    // Access is withdrawn first, so that the samples made stale by the bump on the next line
    // cannot be loaded again.
    host->setSampleAccess (source, false); // the cache stays, but a generation bump makes it stale
    source->playbackCache.bumpGeneration();

    bool ok = true;
    // Four blocks of 512 fail here, yet the count below expects a single log line for them.
    const auto out = render (1000, 2048, 512, juce::AudioProcessor::Realtime::no, &ok);
    EXPECT_FALSE (ok);
    EXPECT_EQ (out.getMagnitude (0, 2048), 0.0f);
    int lines = 0;
    for (const auto& line : log.lines())
        lines += line.startsWith ("ARA offline rendering failed: source samples could not be prepared.") ? 1 : 0;
    EXPECT_EQ (lines, 1);

    host->setSampleAccess (source, true);
    // Restored access leads to a new load; the offline render that follows must succeed again with
    // the same renderer and without another prepare.
    waitForCache();
    const auto good = render (1000, 1024, 512, juce::AudioProcessor::Realtime::no, &ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (good.getSample (0, 10), samples.getSample (0, 1010));
}

TEST_F (PlaybackRendererTest, HostTimesOutOfRangeRenderNothingAndReportIt)
{
    assign (0.0, 1.0, 0.0, 1.0);
    // A start of 1e300 seconds at 48 kHz is far beyond what a 64-bit sample position can hold.
    auto* broken = assign (1e300, 1.0, 0.0, 1.0);
    renderer->prepareToPlay (rate, 512, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);

    bool ok = true;
    const auto out = render (100, 512, 512, juce::AudioProcessor::Realtime::yes, &ok);
    // One region that cannot be placed makes the block report failure, although the other region
    // is still rendered into it.
    EXPECT_FALSE (ok);
    EXPECT_EQ (out.getSample (0, 0), samples.getSample (0, 100)) << "the good region still plays";
    juce::ignoreUnused (broken);
}

TEST_F (PlaybackRendererTest, ResampledPlaybackEqualsOneUninterruptedStreamWhateverTheBlocksAndJumps)
{
    const double sourceRate = 44100.0, ratio = sourceRate / rate;
    LyraxAraAudioSource* slower = nullptr;
    arakit::PlaybackRegion* region = nullptr;
    host->edit ([&] {
        arakit::AudioSourceProperties properties;
        properties.persistentID = "slower";
        properties.sampleRate = sourceRate;
        slower = static_cast<LyraxAraAudioSource*> (host->addAudioSource (properties, samples));
        host->setSampleAccess (slower, true);
        arakit::AudioModificationProperties modificationProperties;
        modificationProperties.persistentID = "slower";
        arakit::PlaybackRegionProperties regionProperties;
        // Equal durations in playback and modification time mean no stretching, so the difference
        // between the two sample rates is the sole reason for resampling.
        regionProperties.durationInPlaybackTime = regionProperties.durationInModificationTime = length / sourceRate;
        regionProperties.regionSequence = track;
        region = host->addPlaybackRegion (host->addAudioModification (slower, modificationProperties), regionProperties);
    });
    renderer->addPlaybackRegion (region);
    renderer->prepareToPlay (rate, 512, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    // The fixture's wait watches the first source, so this one needs its own loop.
    while (slower->cacheLoader.getCompletedSerial() != slower->cacheLoader.getRequestedSerial())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // The reference: one stream from the source's start, its first output at the first input.
    const int outputLength = static_cast<int> ((length - 200) / ratio);
    juce::AudioBuffer<float> reference (2, outputLength);
    {
        juce::MemoryAudioSource memory (samples, false, false);
        SpeexResamplingSource stream (&memory, false, 2, sourceRate, rate);
        for (int start = 0; start < outputLength; start += 256)
            stream.getNextAudioBlock (juce::AudioSourceChannelInfo (&reference, start, std::min (256, outputLength - start)));
    }

    // The fixed seed repeats the same block sizes and jumps in each run, so a mismatch can be
    // reproduced.
    std::mt19937 random (11);
    juce::int64 position = 0;
    int mismatches = 0, compared = 0;
    for (int run = 0; run < 12; ++run)
    {
        // Sizes range from 1 to 512 and so never exceed the size the renderer was prepared for.
        const auto blockSize = 1 + static_cast<int> (random() % 512);
        const auto total = 4 * blockSize;
        bool ok = false;
        const auto out = render (position, total, blockSize, juce::AudioProcessor::Realtime::yes, &ok);
        EXPECT_TRUE (ok);
        // After a jump two more runs follow on directly, which can carry the position past the end
        // of the reference; the second condition stops the comparison there.
        for (int i = 0; i < total && position + i < outputLength; ++i, ++compared)
            for (int channel = 0; channel < 2; ++channel)
                mismatches += out.getSample (channel, i) != reference.getSample (channel, static_cast<int> (position + i)) ? 1 : 0;
        // Each third run ends with a jump, backwards or forwards, and the others continue where
        // they stopped. The bound leaves room for one run of the largest size, 4 * 512 samples,
        // after the jump.
        position = run % 3 == 2 ? static_cast<juce::int64> (random() % static_cast<unsigned> (outputLength - 4 * 512)) // a jump
                                : position + total;
    }
    EXPECT_EQ (mismatches, 0) << "of " << compared << " samples";
}
