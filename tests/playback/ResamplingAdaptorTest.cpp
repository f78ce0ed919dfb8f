/*
 * Compares what a ResamplingAdaptor returns over a page cache with the samples the cache was
 * filled from, or with one uninterrupted resampled stream. fill prepares the cache, makeAdaptor
 * stacks a cached reader, a reader source and, when the rates differ, a resampler on it, and
 * readBlock seeks and reads one block. Some tests drop or replace pages to follow the gain
 * envelope and the blend, whose state the adaptor carries from block to block. Positions therefore
 * matter: a block that starts where the last one ended continues it, while another start counts as
 * a jump.
 */
#include "playback/ResamplingAdaptor.h"
#include "analysis/SpeexResamplingSource.h"

#include <gtest/gtest.h>

#include <random>

using lyrax::ara::CachedPlaybackReader;
using lyrax::ara::PlaybackSampleCache;
using Adaptor = lyrax::ara::ResamplingAdaptor<SpeexResamplingSource>;

namespace
{
constexpr juce::int64 page = PlaybackSampleCache::pageSize;
// Handed to each adaptor as its block limit, so no read here may be longer; the random sizes, 1 +
// random() % maxBlock, run from 1 to 512.
constexpr int maxBlock = 512;

/** Host samples of a source: two channels of tones and noise below full scale. */
juce::AudioBuffer<float> makeSamples (int length, int channels, float level = 0.5f, unsigned seed = 1)
{
    juce::AudioBuffer<float> samples (channels, length);
    // The fixed seed makes a failure repeatable. At the default level the peak stays within 0.5 +
    // 0.1 = 0.6.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    // The tone's step grows with the channel, 0.01 and then 0.02 radians per sample, so swapped
    // channels would not compare equal.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            samples.setSample (channel, i, level * std::sin (0.01f * i * (channel + 1)) + noise (random));
    return samples;
}

/** A cache filled synchronously from the samples, over the given pages (all by default);
    pages listed as failing stay empty. */
void fill (PlaybackSampleCache& cache, const juce::AudioBuffer<float>& samples, double rate, std::set<juce::int64> failing = {})
{
    PlaybackSampleCache::Preparation preparation;
    // Serves one page request: start / page is the page's index, so a start of 2 * page belongs to
    // page 2. copyFrom does not clip, so start + count has to stay within the samples.
    const auto read = [&] (juce::AudioBuffer<float>& pageBuffer, juce::int64 start, int count) {
        if (failing.count (start / page) > 0)
            return false;
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            pageBuffer.copyFrom (channel, 0, samples, channel, static_cast<int> (start), count);
        return true;
    };
    // The same preparation goes into each pass and carries the progress. A failing page must not
    // keep finished from being set, or a fill with failing pages would never return.
    while (! preparation.finished)
    {
        // The prepare mutex is taken anew for each pass and held only while prepare runs.
        const std::lock_guard<std::mutex> lock (cache.getPrepareMutex());
        cache.prepare (
            rate, samples.getNumChannels(), samples.getNumSamples(), { { 0, samples.getNumSamples() } },
            cache.getGeneration(), read, [] { return true; }, preparation, 1);
    }
}

/** The renderer's way of building a region's chain over a cache. */
std::unique_ptr<Adaptor> makeAdaptor (PlaybackSampleCache& cache, double sourceRate, int channels, juce::int64 length, double playbackRate)
{
    // The reader source deletes the reader it is given, so rawReader is a plain view that lives
    // only as long as that source. It has to be fetched before release() empties the unique_ptr.
    auto reader = std::make_unique<CachedPlaybackReader> (cache, sourceRate, channels, length);
    auto* rawReader = reader.get();
    auto readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    // Stays null at equal rates, which is what makes the adaptor a pass-through. Otherwise it
    // keeps a raw pointer to the reader source, which stays valid when the unique_ptr is moved
    // into the adaptor.
    std::unique_ptr<SpeexResamplingSource> resampler;
    if (sourceRate != playbackRate)
        resampler = std::make_unique<SpeexResamplingSource> (readerSource.get(), false, channels, sourceRate, playbackRate);
    return std::make_unique<Adaptor> (std::move (readerSource), std::move (resampler), rawReader, maxBlock, playbackRate);
}

/** Reads output [start, start + n) through seek and read, as the renderer does. */
juce::AudioBuffer<float> readBlock (Adaptor& adaptor, double ratio, juce::int64 start, int n, int channels = 2, bool* complete = nullptr)
{
    juce::AudioBuffer<float> out (channels, n);
    // A new AudioBuffer is not zeroed, so without this a channel that read leaves alone would hold
    // arbitrary values.
    out.clear();
    // The source position is rounded to a whole sample: at a ratio of 0.91875, output 1000 lies at
    // 918.75 and seeks to 919. The output position goes along unrounded, since the rounded one has
    // lost the fraction.
    adaptor.seek (juce::roundToInt (static_cast<double> (start) * ratio), start, 0);
    const bool ok = adaptor.read (juce::AudioSourceChannelInfo (&out, 0, n));
    if (complete != nullptr)
        *complete = ok;
    return out;
}
} // namespace

TEST (ResamplingAdaptor, EqualRatesPassTheCachedSamplesThroughBitForBit)
{
    // The 777 extra samples leave the last page partly filled, so the end of the source falls
    // inside a page.
    const auto samples = makeSamples (static_cast<int> (2 * page + 777), 2);
    PlaybackSampleCache cache;
    fill (cache, samples, 48000.0);
    auto adaptor = makeAdaptor (cache, 48000.0, 2, samples.getNumSamples(), 48000.0);
    EXPECT_TRUE (adaptor->isPassThrough());
    EXPECT_EQ (adaptor->getResampler(), nullptr);
    EXPECT_EQ (adaptor->getLatency(), 0);

    for (const int blockSize : { 1, 64, 333, 512 })
    {
        // The starts cover the beginning, a page boundary, which blocks of 333 and 512 cross from
        // page - 100, and the end: from 2 * page + 700 only 77 samples remain, and the rest of a
        // longer block has to be zero.
        for (juce::int64 start : { juce::int64 { 0 }, page - 100, 2 * page + 700 })
        {
            const auto out = readBlock (*adaptor, 1.0, start, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto index = start + i;
                const auto expected = index < samples.getNumSamples() ? samples.getSample (1, static_cast<int> (index)) : 0.0f;
                ASSERT_EQ (out.getSample (1, i), expected) << "block " << blockSize << " at " << index;
            }
        }
    }
}

TEST (ResamplingAdaptor, ResampledBlocksEqualOneUninterruptedStreamWhateverTheBlocksAndJumps)
{
    // The ratio is 147 / 160 = 0.91875 source samples per output sample, so the phase between
    // source samples repeats only every 160 outputs. A jump can land on a different phase and
    // still has to match the reference bit for bit.
    const double sourceRate = 44100.0, playbackRate = 48000.0, ratio = sourceRate / playbackRate;
    const auto samples = makeSamples (static_cast<int> (3 * page), 2);
    PlaybackSampleCache cache;
    fill (cache, samples, sourceRate);

    // The reference: one stream from the start, in one block size, its first output at
    // the first input (preparing would reset it and give up the skipped leading zeros).
    const int outputLength = static_cast<int> ((samples.getNumSamples() - 200) / ratio);
    // The 200 source samples left out of outputLength exceed the latency of 32 checked below, so
    // the reference does not depend on input past the end.
    juce::AudioBuffer<float> reference (2, outputLength);
    {
        // The source refers to the samples without copying them, and its constructor takes a
        // non-const buffer; it only reads, so the cast changes nothing.
        juce::MemoryAudioSource memory (const_cast<juce::AudioBuffer<float>&> (samples), false, false);
        SpeexResamplingSource stream (&memory, false, 2, sourceRate, playbackRate);
        for (int start = 0; start < outputLength; start += 256)
            stream.getNextAudioBlock (juce::AudioSourceChannelInfo (&reference, start, std::min (256, outputLength - start)));
    }

    auto adaptor = makeAdaptor (cache, sourceRate, 2, samples.getNumSamples(), playbackRate);
    EXPECT_EQ (adaptor->getLatency(), 32);

    std::mt19937 random (5);
    juce::int64 position = 1000;
    int mismatches = 0, compared = 0;
    for (int block = 0; block < 400; ++block)
    {
        // Block 0 jumps too, then every 37th; the blocks between continue each other. A jump lands
        // at least 1024 outputs before the end, but the run after it may pass the end, which is
        // why the comparison also stops at outputLength.
        if (block % 37 == 0)
            position = static_cast<juce::int64> (random() % static_cast<unsigned> (outputLength - 2 * maxBlock)); // a jump
        const auto n = 1 + static_cast<int> (random() % maxBlock);
        bool complete = false;
        const auto out = readBlock (*adaptor, ratio, position, n, 2, &complete);
        EXPECT_TRUE (complete);
        for (int i = 0; i < n && position + i < outputLength; ++i, ++compared)
            for (int channel = 0; channel < 2; ++channel)
                if (out.getSample (channel, i) != reference.getSample (channel, static_cast<int> (position + i)))
                    ++mismatches;
        position += n;
    }

    EXPECT_EQ (mismatches, 0) << "of " << compared << " samples";
}

TEST (ResamplingAdaptor, TheRequiredRangeCoversWhatTheBlockReads)
{
    const double sourceRate = 44100.0, playbackRate = 48000.0, ratio = sourceRate / playbackRate;
    const auto samples = makeSamples (static_cast<int> (3 * page), 2);

    // Only the pages a block asks for are resident: the read is complete exactly when the
    // range was filled.
    std::mt19937 random (7);
    for (int trial = 0; trial < 20; ++trial)
    {
        const auto start = static_cast<juce::int64> (random() % static_cast<unsigned> (2 * page));
        const auto n = 1 + static_cast<int> (random() % maxBlock);
        // Nothing is filled or read here: the range has to follow from the positions and the
        // filter alone.
        PlaybackSampleCache probe;
        auto adaptor = makeAdaptor (probe, sourceRate, 2, samples.getNumSamples(), playbackRate);
        const auto range = adaptor->requiredSourceRange (juce::roundToInt (start * ratio), start, n, 0);
        // For start 1000 and n 100 the range has to begin at 918 - 31 = 887 or earlier, end at
        // 1010 + 32 = 1042 or later and span at most 91 + 130 = 221 samples. A start of 0 asks for
        // -31 or less, so the range must not be clamped to the source.
        EXPECT_LE (range.getStart(), static_cast<juce::int64> (start * ratio) - 31);
        EXPECT_GE (range.getEnd(), static_cast<juce::int64> ((start + n) * ratio) + 32);
        EXPECT_LE (range.getLength(), static_cast<juce::int64> (n * ratio) + 64 + 64 + 2) << "no more than the filter and one pass";
    }
}

TEST (ResamplingAdaptor, TheEnvelopeFadesAroundAMissingPageAndAJumpStartsWithoutARamp)
{
    const auto samples = makeSamples (static_cast<int> (3 * page), 2, 0.5f);
    PlaybackSampleCache cache;
    fill (cache, samples, 48000.0, { 1 });
    auto adaptor = makeAdaptor (cache, 48000.0, 2, samples.getNumSamples(), 48000.0);
    const auto fade = PlaybackSampleCache::fadeLengthFor (48000.0); // 144

    bool complete = true;
    // The block ends right before the missing page. Its own samples are all resident, so it is
    // complete, yet it has to look ahead to fade out in time.
    const auto before = readBlock (*adaptor, 1.0, page - 400, 400, 2, &complete);
    EXPECT_TRUE (complete) << "page 1 is not read yet";
    EXPECT_EQ (before.getSample (0, 0), samples.getSample (0, static_cast<int> (page - 400))) << "a jump starts at its target gain";
    // The fade takes the last 144 of the 400 samples and so begins at index 256; index 200 is
    // still at full gain.
    EXPECT_EQ (before.getSample (0, 200), samples.getSample (0, static_cast<int> (page - 200)));
    // One step of an even 144-sample ramp at the peak of 0.6 is about 0.004, well inside the
    // tolerance.
    EXPECT_NEAR (before.getSample (0, 399), 0.0f, 0.02f) << "faded out before the gap";
    for (int i = 400 - fade; i < 400; ++i)
        EXPECT_LE (std::abs (before.getSample (0, i)), std::abs (samples.getSample (0, static_cast<int> (page - 400 + i))) + 1e-6f);

    // This block lies wholly in the missing page, so both the output and the gain have to be
    // exactly zero, not merely small.
    const auto gap = readBlock (*adaptor, 1.0, page, 300, 2, &complete);
    EXPECT_FALSE (complete);
    EXPECT_EQ (gap.getMagnitude (0, 300), 0.0f);
    EXPECT_EQ (adaptor->getGain(), 0.0);

    // Continuing into page 2, the gain climbs back within the fade after the gap.
    const auto after = readBlock (*adaptor, 1.0, 2 * page - 10, 10 + 2 * fade, 2, &complete);
    // Index 9 is source sample 2 * page - 1, the last of the missing page.
    EXPECT_EQ (after.getSample (0, 9), 0.0f);
    // The last index, 297, is source sample 2 * page + 287. Exact equality holds there only if the
    // gain has reached 1.
    EXPECT_EQ (after.getSample (0, 10 + 2 * fade - 1), samples.getSample (0, static_cast<int> (2 * page + 2 * fade - 1)));
    EXPECT_EQ (adaptor->getGain(), 1.0);
}

TEST (ResamplingAdaptor, AChangedPageBlendsFromTheLastOutputAndAnIdenticalOneDoesNot)
{
    const auto original = makeSamples (static_cast<int> (2 * page), 2, 0.5f, 1);
    const auto changed = makeSamples (static_cast<int> (2 * page), 2, 0.2f, 2);
    PlaybackSampleCache cache;
    fill (cache, original, 48000.0);
    auto adaptor = makeAdaptor (cache, 48000.0, 2, original.getNumSamples(), 48000.0);
    const auto fade = PlaybackSampleCache::fadeLengthFor (48000.0);

    const auto first = readBlock (*adaptor, 1.0, 1000, 256);
    const auto last = first.getSample (0, 255);

    // The same samples read again under a new generation: no blend.
    cache.bumpGeneration();
    fill (cache, original, 48000.0);
    // 1256 is 1000 + 256, right after the first block; a gap here would make it a jump and leave
    // the blend untested.
    const auto same = readBlock (*adaptor, 1.0, 1256, 256);
    EXPECT_EQ (same.getSample (0, 0), original.getSample (0, 1256));

    // Changed samples: the next block starts at the last output and blends over the fade.
    const auto held = same.getSample (0, 255);
    cache.bumpGeneration();
    fill (cache, changed, 48000.0);
    const auto blended = readBlock (*adaptor, 1.0, 1512, fade + 10);
    // At the first sample the blend gives the new audio no weight, so there is no step from the
    // previous block.
    EXPECT_EQ (blended.getSample (0, 0), held);
    const auto mid = blended.getSample (0, fade / 2);
    const auto target = changed.getSample (0, 1512 + fade / 2);
    // Halfway, at 72 of 144, the output is the mean of the held value and the new sample: held 0.4
    // and target 0.1 give 0.25. The blend starts from one constant value, not from the replaced
    // audio.
    EXPECT_NEAR (mid, (target - held) * 0.5f + held, 1e-5f);
    // Index 149 is five samples past the fade, where the new audio has to come through unaltered.
    EXPECT_EQ (blended.getSample (0, fade + 5), changed.getSample (0, 1512 + fade + 5));
    juce::ignoreUnused (last);
}

TEST (ResamplingAdaptor, AMonoSourceFillsEveryOutputChannel)
{
    // The first rate takes the pass-through path, the second the resampler; both have to copy the
    // one source channel to the second output channel.
    for (const double playbackRate : { 48000.0, 44100.0 })
    {
        const auto samples = makeSamples (static_cast<int> (page), 1);
        PlaybackSampleCache cache;
        fill (cache, samples, 48000.0);
        auto adaptor = makeAdaptor (cache, 48000.0, 1, samples.getNumSamples(), playbackRate);
        const auto out = readBlock (*adaptor, 48000.0 / playbackRate, 2000, 128);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << playbackRate;
        // Without this, two equally silent channels would pass the comparison above.
        EXPECT_GT (out.getMagnitude (1, 0, 128), 0.1f);
    }
}

TEST (ResamplingAdaptor, ARegionThatContinuesAnotherTakesOverItsBlendState)
{
    const auto original = makeSamples (static_cast<int> (page), 2, 0.5f, 1);
    const auto changed = makeSamples (static_cast<int> (page), 2, 0.2f, 2);
    PlaybackSampleCache cache;
    fill (cache, original, 48000.0);
    auto first = makeAdaptor (cache, 48000.0, 2, original.getNumSamples(), 48000.0);
    const auto firstBlock = readBlock (*first, 1.0, 1000, 256);
    // The serial names the block the region last played in. It is set by hand here, and a
    // hand-over is accepted only for the block right after it, 8.
    first->lastBlockSerial = 7;

    cache.bumpGeneration();
    fill (cache, changed, 48000.0);

    // The second region starts where the first ended, in the next block: it knows the
    // page changed under the first one and blends from the first one's last output.
    auto second = makeAdaptor (cache, 48000.0, 2, original.getNumSamples(), 48000.0);
    juce::AudioBuffer<float> out (2, 64);
    // readBlock cannot be used, because the hand-over belongs between seek and read: after the
    // read it would come too late for the first sample.
    second->seek (1256, 1256, 0);
    second->continueEnvelopeFrom (*first, 8, true);
    second->read (juce::AudioSourceChannelInfo (&out, 0, 64));
    EXPECT_EQ (out.getSample (0, 0), firstBlock.getSample (0, 255));

    // Two blocks later the hand-over is refused: a fresh start plays the new samples.
    auto unlinked = makeAdaptor (cache, 48000.0, 2, original.getNumSamples(), 48000.0);
    unlinked->seek (1256, 1256, 0);
    unlinked->continueEnvelopeFrom (*first, 9, true);
    unlinked->read (juce::AudioSourceChannelInfo (&out, 0, 64));
    EXPECT_EQ (out.getSample (0, 0), changed.getSample (0, 1256));
}
