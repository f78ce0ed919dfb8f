/*
 * Tests the decoder that turns onset, note and velocity matrices, with one row per pitch and one
 * column per frame, into note events. The fixture shares its matrices with the decoder, so a test
 * draws values into them and decodes without handing them over again. Most tests use tables of
 * cases that place an onset, let the row sound for some frames and compare the resulting spans.
 * They pin down where a note starts and ends, which onsets are absorbed, how velocity and
 * amplitude are taken, and what happens with missing or mismatched matrices. Parameters changed
 * through GetParams take effect at the next decoding.
 */
#include "analysis/OVF_Decoder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
constexpr int kRows = 88;
// Lies between the default frame threshold of 0.3 and the 0.7 one test raises it to, so the same
// row can count as sounding or as quiet.
constexpr float kSounding = 0.6f;
constexpr float kQuiet = 0.1f;

// The decoder as the display geometry makes it (frames of 384 samples at 16000 Hz, onset
// threshold 0.1, frame threshold 0.3, notes of at least 2 frames, gaps of 1 frame, rows
// from MIDI 21), over 88 rows of silence; tests draw onsets and note rows and decode.
class OVF_DecoderTest : public testing::Test
{
protected:
    static constexpr int kFrames = 40;

    void SetUp() override { useFrames (kFrames); }

    // Replaces all three matrices, which also wipes whatever an earlier case drew, and gives them
    // to the decoder. Velocity is a constant 0.5, so only tests that care about it need to draw
    // it.
    void useFrames (int frames)
    {
        onset = std::make_shared<Block2d<float>> (kRows, frames);
        note = std::make_shared<Block2d<float>> (kRows, frames);
        velocity = std::make_shared<Block2d<float>> (kRows, frames);
        std::fill (velocity->values.begin(), velocity->values.end(), 0.5f);
        // The decoder keeps these same matrix objects, so values drawn later are seen by the next
        // decoding. Replacing a matrix instead of changing its values needs another
        // SetActivations.
        decoder.SetActivations (activations());
    }

    std::map<std::string, std::shared_ptr<Block2d<float>>> activations() const
    {
        return { { "onset", onset }, { "note", note }, { "velocity", velocity } };
    }

    // Note activation `value` on frames [from, to) of the row.
    void sound (int row, int from, int to, float value = kSounding)
    {
        // `to` itself stays quiet, which is why a note drawn up to 20 is expected to end at frame
        // 20.
        for (int frame = from; frame < to; ++frame)
            note->at (row, frame) = value;
    }

    // The decoded notes as (MIDI note, start frame, end frame), in list order.
    std::vector<std::tuple<int, int, int>> decodeSpans() const
    {
        const auto notes = decoder.ConvertToNoteEvents();
        std::vector<std::tuple<int, int, int>> spans;
        for (const auto& event : notes->events)
            spans.emplace_back (event->note, event->startFrame, event->endFrame);
        return spans;
    }

    std::shared_ptr<Block2d<float>> onset;
    std::shared_ptr<Block2d<float>> note;
    std::shared_ptr<Block2d<float>> velocity;
    OVF_Decoder decoder { 384, 16000.0f, { 21, 108, false, false, 0.1f, 0.3f, -2.0f, 2 }, 1, 0.012f, 21 };
};

using Spans = std::vector<std::tuple<int, int, int>>;
} // namespace

//==============================================================================
TEST_F (OVF_DecoderTest, NoteLastsWhileItsRowSoundsAndCarriesTimesVelocityAndOnset)
{
    // The onset value returns as the amplitude and row 30 becomes MIDI note 30 + 21 = 51.
    onset->at (30, 10) = 0.8f;
    sound (30, 10, 20);
    // Three different velocities around the onset at frame 10 show that the neighbours count as
    // well: their mean is 0.5, not the 0.4 of the onset frame.
    velocity->at (30, 9) = 0.2f;
    velocity->at (30, 10) = 0.4f;
    velocity->at (30, 11) = 0.9f;

    const auto notes = decoder.ConvertToNoteEvents();
    ASSERT_EQ (notes->size(), 1u);
    const auto& event = *notes->events[0];
    EXPECT_EQ (event.note, 51);
    EXPECT_EQ (event.startFrame, 10);
    EXPECT_EQ (event.endFrame, 20);
    // A frame lasts 384 / 16000 = 0.024 s and the offset adds 0.012 s, so frame 10 is at 0.24 +
    // 0.012 and frame 20 at 0.48 + 0.012.
    EXPECT_FLOAT_EQ (event.startSecs, 0.252f);
    EXPECT_FLOAT_EQ (event.endSecs, 0.492f);
    EXPECT_EQ (event.velocity, (0.2f + 0.4f + 0.9f) * 0.33333334f);
    EXPECT_EQ (event.amplitude, 0.8f);
    EXPECT_TRUE (event.pitchOffsets.empty());
    EXPECT_EQ (notes->endSorted.size(), 1u);
}

TEST_F (OVF_DecoderTest, OnsetMustExceedTheSensitivity)
{
    sound (30, 10, 20);

    struct Case
    {
        float onsetValue;
        float sensitivity;
        size_t notes;
    };
    // The comparison is strict: an onset of 0.1 against a sensitivity of 0.1 gives nothing, while
    // 0.1001 gives a note.
    const Case cases[] = { { 0.1f, 0.1f, 0 }, { 0.1001f, 0.1f, 1 }, { 0.4f, 0.5f, 0 }, { 0.6f, 0.5f, 1 } };

    for (const auto& c : cases)
    {
        onset->at (30, 10) = c.onsetValue;
        // Written through the reference that GetParams returns; this is the way to change a
        // parameter after construction.
        decoder.GetParams().sensitivity = c.sensitivity;
        EXPECT_EQ (decodeSpans().size(), c.notes) << c.onsetValue << " against " << c.sensitivity;
    }
}

TEST_F (OVF_DecoderTest, NoteEndsAfterMoreQuietFramesThanTheGapAllows)
{
    struct Case
    {
        const char* name;
        int row;
        std::vector<std::pair<int, int>> sounding;
        Spans expected;
    };
    // The onset is at frame 10 in each case and the gap is 1. In the second case frames 15 and 16
    // are quiet, so the note ends at 15, the first quiet frame, not where the scan gave up. Row 16
    // finds its sound at frame 13 after three quiet frames, whereas row 17 gives up before
    // reaching it. A row sounding to the end of 40 frames ends at 39, the last valid index.
    const Case cases[] = {
        { "one quiet frame is bridged", 30, { { 10, 15 }, { 16, 20 } }, { { 51, 10, 20 } } },
        { "two quiet frames end the note", 30, { { 10, 15 }, { 17, 20 } }, { { 51, 10, 15 } } },
        { "a silent row gives no note", 30, {}, {} },
        { "a silent low row gives no note", 5, {}, {} },
        // Low rows scan their first frames even when they are quiet; higher rows stop at once.
        { "row 5 scans four frames", 5, { { 12, 20 } }, { { 26, 10, 20 } } },
        { "row 16 scans four frames", 16, { { 13, 20 } }, { { 37, 10, 20 } } },
        { "row 17 stops after three", 17, { { 13, 20 } }, {} },
        { "row 24 scans three frames", 24, { { 12, 20 } }, { { 45, 10, 20 } } },
        { "row 25 stops at the gap", 25, { { 12, 20 } }, {} },
        { "sounding to the end of the matrix", 30, { { 10, kFrames } }, { { 51, 10, kFrames - 1 } } },
    };

    for (const auto& c : cases)
    {
        // Fresh matrices for each case, since the cases draw on different rows and frames and
        // would otherwise add up.
        useFrames (kFrames);
        onset->at (c.row, 10) = 0.8f;
        for (const auto& [from, to] : c.sounding)
            sound (c.row, from, to);
        EXPECT_EQ (decodeSpans(), c.expected) << c.name;
    }
}

TEST_F (OVF_DecoderTest, NoteStopsBeforeTheNextOnsetOfItsRow)
{
    // Equal onsets: the second is not below 0.9 times the first (0.45), so it is not absorbed and
    // can start a note of its own.
    onset->at (30, 10) = 0.5f;
    onset->at (30, 20) = 0.5f;

    struct Case
    {
        const char* name;
        int soundingTo;
        Spans expected;
    };
    // In the second case the row is quiet from frame 19, so the first note ends at 18 rather than
    // 19, and the onset at 20 finds no sounding frame and gives no note.
    const Case cases[] = {
        // Still sounding at the next onset, which is not clearly weaker: the first note
        // ends one frame before it.
        { "sounding through", 30, { { 51, 10, 19 }, { 51, 20, 30 } } },
        // Quiet frames just before the next onset are left out as well, one frame short.
        { "one quiet frame before", 19, { { 51, 10, 18 } } },
    };

    for (const auto& c : cases)
    {
        // Clears only the note matrix; the two onsets stay for each case.
        note->values.assign (note->values.size(), 0.0f);
        sound (30, 10, c.soundingTo);
        EXPECT_EQ (decodeSpans(), c.expected) << c.name;
    }
}

TEST_F (OVF_DecoderTest, ClearlyWeakerOnsetsOfASoundingNoteAreAbsorbed)
{
    // The row sounds without a break, so only the onset values decide where notes begin.
    sound (30, 10, 30);

    struct Case
    {
        const char* name;
        std::vector<float> onsets;
        Spans expected;
    };
    // The onsets stand on consecutive frames from 10. An onset that is not absorbed ends the note
    // before it one frame earlier, which leaves a note begun on the preceding frame with no
    // length. In the last case this drops the notes of frames 10 and 11, because 0.4 is not below
    // 0.9 · 0.4 = 0.36 and 0.9 is stronger still; only the note from frame 12 remains.
    const Case cases[] = {
        { "0.4 and 0.3 are below 0.9 of 0.5", { 0.5f, 0.4f, 0.3f }, { { 51, 10, 30 } } },
        // 0.46 is not that much weaker: the first note ends before it with no length left.
        { "0.46 is not", { 0.5f, 0.46f }, { { 51, 11, 30 } } },
        { "a stronger onset starts anew", { 0.4f, 0.4f, 0.9f }, { { 51, 12, 30 } } },
    };

    for (const auto& c : cases)
    {
        // Removes the onsets of the case before, which may have had more of them.
        onset->values.assign (onset->values.size(), 0.0f);
        for (size_t i = 0; i < c.onsets.size(); ++i)
            onset->at (30, 10 + static_cast<int> (i)) = c.onsets[i];
        EXPECT_EQ (decodeSpans(), c.expected) << c.name;
    }

    // The absorbing note keeps its own onset as amplitude.
    onset->values.assign (onset->values.size(), 0.0f);
    onset->at (30, 10) = 0.5f;
    onset->at (30, 11) = 0.4f;
    const auto notes = decoder.ConvertToNoteEvents();
    ASSERT_EQ (notes->size(), 1u);
    EXPECT_EQ (notes->events[0]->amplitude, 0.5f);
}

TEST_F (OVF_DecoderTest, MinimumNoteFramesIsReadThroughTheParams)
{
    onset->at (30, 10) = 0.8f;
    sound (30, 10, 11); // one sounding frame

    struct Case
    {
        int minNoteFrames;
        Spans expected;
    };
    // A shorter note is stretched to the minimum: with 5 it runs from 10 to 15 although only frame
    // 10 sounds. With 1 or 0 it keeps its single frame and falls under the two-frame limit.
    const Case cases[] = {
        { 2, { { 51, 10, 12 } } },
        { 5, { { 51, 10, 15 } } },
        { 1, {} }, // notes shorter than two frames are always dropped
        { 0, {} },
    };

    for (const auto& c : cases)
    {
        decoder.GetParams().minNoteFrames = c.minNoteFrames;
        EXPECT_EQ (decodeSpans(), c.expected) << c.minNoteFrames;
    }

    // Back to a minimum that gave a note above, so the empty result comes from the threshold
    // alone. It also shows that a note without any sounding frame is not stretched into one.
    decoder.GetParams().minNoteFrames = 2;
    decoder.GetParams().frameThreshold = 0.7f; // the row no longer counts as sounding
    EXPECT_TRUE (decodeSpans().empty());
}

TEST_F (OVF_DecoderTest, VelocityIsTheMeanOfThreeFramesAroundTheOnset)
{
    // A rising ramp gives each group of three frames its own mean, for example 0.02 for frames 0
    // to 2 and 0.21 for frames 19 to 21, so a window shifted by one frame would be noticed.
    for (int frame = 0; frame < kFrames; ++frame)
        velocity->at (40, frame) = 0.01f * static_cast<float> (frame + 1);

    // Equal onsets, so none is absorbed and the one sounding row gives three notes. They start at
    // the first frame, in the middle and at the last frame that still has a neighbour on its
    // right.
    onset->at (40, 0) = 0.8f;
    onset->at (40, 20) = 0.8f;
    onset->at (40, kFrames - 2) = 0.8f;
    sound (40, 0, kFrames);

    const auto notes = decoder.ConvertToNoteEvents();
    ASSERT_EQ (notes->size(), 3u);
    // Adds in frame order and multiplies by the rounded third instead of dividing, because the
    // results are compared exactly and another order or operation could round differently.
    const auto mean = [this] (int first) {
        return (velocity->at (40, first) + velocity->at (40, first + 1) + velocity->at (40, first + 2)) * 0.33333334f;
    };
    EXPECT_EQ (notes->events[0]->velocity, mean (0)); // starting at 0: frames 0 to 2
    EXPECT_EQ (notes->events[1]->velocity, mean (19));
    EXPECT_EQ (notes->events[2]->velocity, mean (kFrames - 3));
}

TEST_F (OVF_DecoderTest, LongNotesAtTheStartGetAFixedAmplitude)
{
    struct Case
    {
        int row;
        int start;
        int end;
        float amplitude;
    };
    // Both conditions have to hold. The notes starting at 0 and 2 last 4 and 6 frames and get 0.7;
    // the one at 3 lasts only 3 frames, and the one at 4 lasts 6 but starts too late, so both keep
    // their onset value of 0.8. The cases are listed by start frame, because the decoded notes
    // come back in that order and are matched by index.
    const Case cases[] = {
        { 30, 0, 4, 0.7f },
        { 40, 2, 8, 0.7f },
        { 50, 3, 6, 0.8f },  // three frames only
        { 60, 4, 10, 0.8f }, // starts too late
    };

    for (const auto& c : cases)
    {
        onset->at (c.row, c.start) = 0.8f;
        sound (c.row, c.start, c.end);
    }

    const auto notes = decoder.ConvertToNoteEvents();
    ASSERT_EQ (notes->size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (notes->events[i]->startFrame, cases[i].start);
        EXPECT_EQ (notes->events[i]->endFrame, cases[i].end);
        EXPECT_EQ (notes->events[i]->amplitude, cases[i].amplitude) << i;
    }
}

TEST_F (OVF_DecoderTest, NotesOfAllRowsComeBackInStartOrder)
{
    // Drawn out of order and including the first and last rows, 0 and 87, which become MIDI notes
    // 21 and 108. Rows 10 and 40 both start at frame 5; the lower row is expected first.
    const std::pair<int, int> starts[] = { { 70, 15 }, { 10, 5 }, { 40, 5 }, { 0, 25 }, { 87, 6 } };
    for (const auto& [row, start] : starts)
    {
        onset->at (row, start) = 0.8f;
        sound (row, start, start + 8);
    }

    EXPECT_EQ (decodeSpans(), (Spans { { 31, 5, 13 }, { 61, 5, 13 }, { 108, 6, 14 }, { 91, 15, 23 }, { 21, 25, 33 } }));
}

//==============================================================================
TEST_F (OVF_DecoderTest, FewerThanFiveFramesGiveNoNotes)
{
    // Zero frames, the largest count that is refused and the smallest that is decoded.
    for (const int frames : { 0, 4, 5 })
    {
        useFrames (frames);
        std::fill (note->values.begin(), note->values.end(), 1.0f);
        // An empty matrix has no frame 0 to write to, hence the check on `frames`.
        for (int row = 0; row < kRows && frames > 0; ++row)
            onset->at (row, 0) = 1.0f;
        EXPECT_EQ (decoder.GetNumFrames(), frames);
        EXPECT_EQ (decodeSpans().empty(), frames < 5) << frames;
    }
}

TEST_F (OVF_DecoderTest, MissingOrMismatchedMatricesGiveAnEmptyList)
{
    onset->at (30, 10) = 0.8f;
    sound (30, 10, 20);
    // Makes sure the drawing gives a note with proper matrices, so that the empty lists below can
    // only come from the replaced ones.
    ASSERT_EQ (decodeSpans().size(), 1u);

    // A copy, so the fixture's own matrix stays whole for the other cases. It still reports 88
    // rows of 40 frames but holds 100 values instead of 3520, so checking the dimensions alone
    // would not catch it.
    auto shortNote = std::make_shared<Block2d<float>> (*note);
    shortNote->values.resize (100);

    struct Case
    {
        const char* name;
        std::shared_ptr<Block2d<float>> onsetMatrix, noteMatrix, velocityMatrix;
    };
    const Case cases[] = {
        { "no onset", nullptr, note, velocity },
        { "no note", onset, nullptr, velocity },
        { "no velocity", onset, note, nullptr },
        { "fewer note frames", onset, std::make_shared<Block2d<float>> (kRows, kFrames - 1), velocity },
        { "more velocity frames", onset, note, std::make_shared<Block2d<float>> (kRows, kFrames + 1) },
        { "fewer velocity rows", onset, note, std::make_shared<Block2d<float>> (kRows - 1, kFrames) },
        { "note values short of size", onset, shortNote, velocity },
    };

    for (const auto& c : cases)
    {
        // Assigned directly to the members, which puts each combination in place without going
        // through SetActivations. The decoder must still return a list, since the result is
        // dereferenced.
        decoder.onsetMatrix = c.onsetMatrix;
        decoder.noteMatrix = c.noteMatrix;
        decoder.velocityMatrix = c.velocityMatrix;
        EXPECT_TRUE (decoder.ConvertToNoteEvents()->empty()) << c.name;
    }
}

TEST_F (OVF_DecoderTest, SetActivationsTakesTheThreeMatricesAndReleasesMissingOnes)
{
    EXPECT_EQ (decoder.onsetMatrix, onset);
    EXPECT_EQ (decoder.noteMatrix, note);
    EXPECT_EQ (decoder.velocityMatrix, velocity);
    EXPECT_EQ (decoder.GetNumFrames(), kFrames);

    // Keys are matched with their case, so "Note" does not count as "note", and the unknown
    // "frame" is ignored. A missing key clears the matrix from the previous call rather than
    // leaving it in place.
    decoder.SetActivations ({ { "onset", onset }, { "Note", note }, { "frame", note } });
    EXPECT_EQ (decoder.onsetMatrix, onset);
    EXPECT_EQ (decoder.noteMatrix, nullptr);
    EXPECT_EQ (decoder.velocityMatrix, nullptr);

    decoder.SetActivations ({});
    EXPECT_EQ (decoder.onsetMatrix, nullptr);
    // Without an onset matrix the frame count is zero, not the last known one.
    EXPECT_EQ (decoder.GetNumFrames(), 0);
    EXPECT_TRUE (decoder.ConvertToNoteEvents()->empty());
}

TEST (OVF_Decoder, KeepsItsConstructionValuesAndIgnoresSetParams)
{
    const APitchActivationsToNotes::Config config { 21, 108, false, false, 0.1f, 0.3f, -2.0f, 2 };
    OVF_Decoder decoder (384, 16000.0f, config, 1, 0.012f, 21);

    EXPECT_EQ (decoder.hopSize, 384);
    EXPECT_EQ (decoder.activationSampleRate, 16000.0f);
    EXPECT_EQ (decoder.gapFrames, 1);
    EXPECT_EQ (decoder.timeOffsetSeconds, 0.012f);
    EXPECT_EQ (decoder.noteOffset, 21);
    EXPECT_EQ (decoder.GetNumFrames(), 0);

    // Each value differs from the construction value, so any that got through would show below.
    decoder.SetParams ({ 0, 127, true, true, 0.9f, 0.9f, 0.0f, 9 });
    const auto& params = decoder.GetParams();
    EXPECT_EQ (params.lowestNote, 21);
    EXPECT_EQ (params.highestNote, 108);
    EXPECT_FALSE (params.reservedSwitch1 || params.showPitchBendsDefault);
    EXPECT_EQ (params.sensitivity, 0.1f);
    EXPECT_EQ (params.frameThreshold, 0.3f);
    EXPECT_EQ (params.reservedValue, -2.0f);
    EXPECT_EQ (params.minNoteFrames, 2);
}

TEST (OVF_Decoder, HopRateOffsetAndNoteOffsetShapeTheNotes)
{
    // Only four rows, with other rates and offsets than the fixture's: row 2 becomes note 2 + 36 =
    // 38. The velocity matrix is left as created, since it has to be present for anything to be
    // decoded.
    auto onset = std::make_shared<Block2d<float>> (4, 20);
    auto note = std::make_shared<Block2d<float>> (4, 20);
    auto velocity = std::make_shared<Block2d<float>> (4, 20);
    onset->at (2, 5) = 0.9f;
    for (int frame = 5; frame < 9; ++frame)
        note->at (2, frame) = 0.8f;

    OVF_Decoder decoder (512, 44100.0f, { 36, 51, false, false, 0.5f, 0.5f, 0.0f, 2 }, 0, 0.0f, 36);
    decoder.SetActivations ({ { "onset", onset }, { "note", note }, { "velocity", velocity } });

    const auto notes = decoder.ConvertToNoteEvents();
    ASSERT_EQ (notes->size(), 1u);
    EXPECT_EQ (notes->events[0]->note, 38);
    EXPECT_EQ (notes->events[0]->startFrame, 5);
    EXPECT_EQ (notes->events[0]->endFrame, 9); // no gap allowed: the first quiet frame ends it
    // 5 · 512 = 2560 samples and 9 · 512 = 4608. Written as a product with the reciprocal rate
    // because the comparison is exact and a division could round differently.
    EXPECT_EQ (notes->events[0]->startSecs, 2560.0f * (1.0f / 44100.0f));
    EXPECT_EQ (notes->events[0]->endSecs, 4608.0f * (1.0f / 44100.0f));
}
