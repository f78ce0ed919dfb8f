/*
 * Tests the reading of multichannel audio through host callbacks and its reduction to one channel.
 * A fake host holds constant channels with single altered samples and records each read, so the
 * tests check both the mixed values and the way the range was split into reads.
 */
#include "analysis/LyraxAlgoHelpers.h"
#include "tests/analysis/FakeAnalysisCallbacks.h"

#include <gtest/gtest.h>

using lyrax::test::FakeAnalysisCallbacks;

TEST (LyraxAlgoHelpers, SumsTheChannelsInChunksOf8192Frames)
{
    FakeAnalysisCallbacks callbacks ({ std::vector<float> (20000, 0.5f), std::vector<float> (20000, 0.3f) });
    // Cancels the other channel's 0.3 exactly, so the last frame shows that the short final chunk
    // is summed too.
    callbacks.channels[0][19999] = -0.3f;

    // The wrong size and the nines show that the output is resized and its old content replaced.
    std::vector<float> mono (5, 9.0f);
    LyraxAlgoHelpers::getAndConvertAudioToMono (&callbacks, 0, 20000, 44100.0, 2, mono);

    ASSERT_EQ (mono.size(), 20000u);
    EXPECT_FLOAT_EQ (mono[0], 0.8f);
    EXPECT_FLOAT_EQ (mono[12345], 0.8f);
    EXPECT_EQ (mono[19999], 0.0f);

    // 20000 frames split into 8192, 8192 and a remainder of 3616.
    ASSERT_EQ (callbacks.reads.size(), 3u);
    EXPECT_EQ (callbacks.reads[0].start, 0);
    EXPECT_EQ (callbacks.reads[0].count, 8192);
    EXPECT_EQ (callbacks.reads[1].start, 8192);
    EXPECT_EQ (callbacks.reads[2].count, 20000 - 2 * 8192);
}

TEST (LyraxAlgoHelpers, AFailedReadLeavesSilenceFromWhereItStopped)
{
    FakeAnalysisCallbacks callbacks ({ std::vector<float> (20000, 0.25f) });
    // Counted from zero: the first read fills frames 0 to 8191, the second fails and no third is
    // tried.
    callbacks.failingRead = 1;

    std::vector<float> mono (20000, 9.0f);
    LyraxAlgoHelpers::getAndConvertAudioToMono (&callbacks, 0, 20000, 44100.0, 1, mono);

    EXPECT_EQ (mono[8191], 0.25f);
    EXPECT_EQ (mono[8192], 0.0f);
    EXPECT_EQ (mono[19999], 0.0f);
    EXPECT_EQ (callbacks.reads.size(), 2u);
}

TEST (LyraxAlgoHelpers, ReadsWithoutBuffersWhenThereAreNoChannels)
{
    FakeAnalysisCallbacks callbacks ({});
    std::vector<float> mono (100, 9.0f);
    LyraxAlgoHelpers::getAndConvertAudioToMono (&callbacks, 0, 100, 44100.0, 0, mono);

    EXPECT_EQ (mono, std::vector<float> (100, 0.0f));
    EXPECT_EQ (callbacks.reads.size(), 1u);
}

TEST (LyraxAlgoHelpers, MixesWithAGainFromTheRangesStart)
{
    FakeAnalysisCallbacks callbacks ({ std::vector<float> (3000, 0.5f), std::vector<float> (3000, -0.5f),
                                       std::vector<float> (3000, 0.3f) });
    // Frame 2500 is output sample 500, because the range starts at 2000.
    callbacks.channels[1][2500] = 0.5f;

    std::vector<float> mono (1000);
    const auto read = LyraxAlgoHelpers::readMixedToMono (callbacks, 2000, 1000, 3, 1.0f / 3.0f, mono.data());

    EXPECT_EQ (read, 1000);
    EXPECT_EQ (callbacks.reads.front().start, 2000);
    EXPECT_FLOAT_EQ (mono[0], 0.1f);
    EXPECT_FLOAT_EQ (mono[500], (0.5f + 0.5f + 0.3f) * (1.0f / 3.0f));
}
