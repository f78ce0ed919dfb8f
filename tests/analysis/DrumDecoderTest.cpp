/*
 * Tests how DrumDecoder turns an onset and a velocity matrix into notes: thresholds, peak picking,
 * minimum gaps, hi-hat arbitration, the ghost snare filter, the clip end and the order of the
 * list. The fixture shares its matrices with the decoder, so hit() changes what the next decode
 * reads without another SetActivations. useFrames replaces both matrices and clears earlier hits.
 * The tests without the fixture call single steps directly, with their own input.
 */
#include "analysis/DrumDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace
{
using DrumTranscription::kClasses;
using DrumTranscription::kDefaultClassThresholds;
using DrumTranscription::kNumClasses;

// These are row numbers, valid both for the matrices and for kClasses.
constexpr int kKick = 0;
constexpr int kSnare = 1;
constexpr int kClosedHat = 2;
constexpr int kOpenHat = 3;
constexpr int kLowTom = 4;

constexpr float kDefaultVelocity = 0.5f;

double frameTime (int frame, int classIndex)
{
    // Frame 100 starts at 100 * 512 / 44100 = 1.161 s before the class's offset is added. Offsets
    // can be negative, so the result is held at 0. The sum stays in double, because the clip
    // length test depends on the exact value.
    return std::max (frame * 512.0 / 44100.0 + kClasses[static_cast<size_t> (classIndex)].latencyOffset, 0.0);
}

// A decoder at sensitivity 0.5 with the default thresholds over every class x 200 frames of
// silence; tests place hits into the matrices and decode.
class DrumDecoderTest : public testing::Test
{
protected:
    static constexpr int kFrames = 200;

    void SetUp() override { useFrames (kFrames); }

    void useFrames (int frames)
    {
        onset = std::make_shared<Block2d<float>> (kNumClasses, frames);
        velocity = std::make_shared<Block2d<float>> (kNumClasses, frames);
        // A velocity of 0.5 is 64 of 127, loud enough that the ghost snare filter leaves hits
        // alone unless a test sets a lower one.
        std::fill (velocity->values.begin(), velocity->values.end(), kDefaultVelocity);
        // The decoder still holds the previous matrices and has to be given the new ones.
        decoder.SetActivations (activations());
    }

    std::map<std::string, std::shared_ptr<Block2d<float>>> activations() const
    {
        return { { "onset", onset }, { "velocity", velocity } };
    }

    void hit (int classIndex, int frame, float strength, float loudness = kDefaultVelocity)
    {
        // Only this one frame changes; its neighbours stay silent, so a single hit forms a peak of
        // its own.
        onset->at (classIndex, frame) = strength;
        velocity->at (classIndex, frame) = loudness;
    }

    // The decoded notes as (MIDI note, start frame), in list order.
    std::vector<std::pair<int, int>> decodeHits() const
    {
        const auto notes = decoder.ConvertToNoteEvents();
        std::vector<std::pair<int, int>> hits;
        for (const auto& note : notes->events)
            hits.emplace_back (note->note, note->startFrame);
        return hits;
    }

    std::vector<int> decodedFrames (int classIndex) const
    {
        std::vector<int> frames;
        // Classes are told apart by MIDI note alone, as the notes do not carry a class index.
        for (const auto& [note, frame] : decodeHits())
            if (note == kClasses[static_cast<size_t> (classIndex)].midiNote)
                frames.push_back (frame);
        return frames;
    }

    std::shared_ptr<Block2d<float>> onset;
    std::shared_ptr<Block2d<float>> velocity;
    // The clip length of 0 switches the cut at the clip's end off.
    DrumDecoder decoder { 0.5f, kDefaultClassThresholds, 0.0 };
};
} // namespace

//==============================================================================
TEST (DrumTranscription, DefaultThresholdsAreTheSinglePrecisionTableColumn)
{
    for (size_t i = 0; i < kClasses.size(); ++i)
        EXPECT_EQ (kDefaultClassThresholds[i], (i == 5 || i == 6) ? 0.93f : 0.9f) << kClasses[i].className;
}

TEST (DrumTranscription, EvidenceThresholdsAreExactDecimalsUnlessTheUserChangedTheClass)
{
    const auto defaults = DrumTranscription::getEvidenceThresholds (kDefaultClassThresholds);
    // The comparison is made in double: 0.9f widened is about 0.89999998 and would fail here.
    for (size_t i = 0; i < defaults.size(); ++i)
        EXPECT_EQ (defaults[i], (i == 5 || i == 6) ? 0.93 : 0.9) << i; // not the nearest float

    auto custom = kDefaultClassThresholds;
    custom[kOpenHat] = 0.8f;
    custom[5] = 0.9f; // the mid tom's default is 0.93, so 0.9 is a change there
    const auto evidence = DrumTranscription::getEvidenceThresholds (custom);
    // A changed class keeps the user's float, widened as it is, rather than a rounded decimal.
    EXPECT_EQ (evidence[kOpenHat], static_cast<double> (0.8f));
    EXPECT_EQ (evidence[5], static_cast<double> (0.9f));
    EXPECT_EQ (evidence[kClosedHat], 0.9);
    EXPECT_EQ (evidence[6], 0.93);
}

TEST (DrumDecoder, DetectionThresholdFollowsTheSensitivity)
{
    struct Case
    {
        float classThreshold;
        float sensitivity;
        float expected;
    };
    // The middle rows fit a product of odds. A threshold of 0.9 has odds of 9 and a sensitivity of
    // 0.25 has odds of 1/3; 9 / 3 = 3 gives 0.75. Likewise 0.5 at 0.75 gives 1 * 3 = 3, again
    // 0.75. At 0.5 the factor is 1.
    const Case cases[] = {
        { 0.9f, 0.5f, 0.9f }, // 0.5 leaves the class threshold as it is
        { 0.93f, 0.5f, 0.93f },
        { 0.9f, 0.25f, 0.75f },
        { 0.5f, 0.75f, 0.75f },
        { 0.9f, 0.0f, 0.06f },  // never below 0.06
        { 0.9f, -0.3f, 0.06f }, // a negative sensitivity counts as 0
        { 0.001f, 0.5f, 0.06f },
        { 0.9f, 1.0f, 1.0f },
        { 0.9f, 1.7f, 1.0f }, // above 1 counts as 1
    };

    for (const auto& c : cases)
        EXPECT_NEAR (DrumDecoder::getDetectionThreshold (c.classThreshold, c.sensitivity), c.expected, 1e-6f)
            << "class threshold " << c.classThreshold << ", sensitivity " << c.sensitivity;

    // These two must hold without tolerance: at 1.0 a result a little above 1 would reject even an
    // onset of exactly 1.
    EXPECT_EQ (DrumDecoder::getDetectionThreshold (0.9f, 0.5f), 0.9f);
    EXPECT_EQ (DrumDecoder::getDetectionThreshold (0.9f, 1.0f), 1.0f);
}

TEST_F (DrumDecoderTest, SensitivityDecidesWhichPeaksBecomeHits)
{
    hit (kKick, 10, 1.0f);
    hit (kKick, 20, 0.999f);
    hit (kKick, 30, 0.91f);
    hit (kKick, 40, 0.76f);
    hit (kKick, 50, 0.74f);
    hit (kKick, 60, 0.07f);

    struct Case
    {
        float sensitivity;
        std::vector<int> frames;
    };
    // With a class threshold of 0.9, a sensitivity of 0.25 puts the limit at 0.75, between the
    // hits of 0.76 and 0.74. At 0 the limit is 0.06, so 0.07 still counts.
    const Case cases[] = {
        { 1.0f, { 10 } }, // only onsets of exactly 1
        { 0.5f, { 10, 20, 30 } },
        { 0.25f, { 10, 20, 30, 40 } },
        { 0.0f, { 10, 20, 30, 40, 50, 60 } },
    };

    for (const auto& c : cases)
    {
        // GetParams gives access to the decoder's own settings, which are read at each decode, so
        // one decoder serves all cases.
        decoder.GetParams().sensitivity = c.sensitivity;
        EXPECT_EQ (decodedFrames (kKick), c.frames) << "sensitivity " << c.sensitivity;
    }
}

//==============================================================================
TEST (DrumDecoder, PeakCandidatesPickOneFramePerPlateau)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> values;
        int radius;
        std::vector<int> expected;
    };
    // A plateau yields its first frame plus half its length in whole numbers: three frames from 10
    // give 10 + 1 = 11, two give 11 and four give 12. The threshold itself counts as reached. A
    // larger value within the radius on either side rules a frame out, and at the matrix ends the
    // window is simply shorter.
    const Case cases[] = {
        { "single peak", { { 9, 0.5f }, { 10, 0.95f }, { 11, 0.5f } }, 1, { 10 } },
        { "plateau of three", { { 10, 0.95f }, { 11, 0.95f }, { 12, 0.95f } }, 1, { 11 } },
        { "plateau of two: the later", { { 10, 0.95f }, { 11, 0.95f } }, 1, { 11 } },
        { "plateau of four", { { 10, 0.95f }, { 11, 0.95f }, { 12, 0.95f }, { 13, 0.95f } }, 2, { 12 } },
        { "plateau of two, radius 2", { { 10, 0.95f }, { 11, 0.95f } }, 2, { 11 } },
        { "below the threshold", { { 10, 0.89f } }, 1, {} },
        { "exactly the threshold", { { 10, 0.9f } }, 1, { 10 } },
        { "two apart, radius 1", { { 10, 0.95f }, { 12, 0.97f } }, 1, { 10, 12 } },
        { "two apart, radius 2", { { 10, 0.95f }, { 12, 0.97f } }, 2, { 12 } },
        { "a rising slope is no peak", { { 10, 0.91f }, { 11, 0.92f }, { 12, 0.93f } }, 1, { 12 } },
        { "first and last frame", { { 0, 0.95f }, { 19, 0.95f } }, 2, { 0, 19 } },
    };

    const DrumDecoder decoder (0.5f, kDefaultClassThresholds, 0.0);
    for (const auto& c : cases)
    {
        // With 20 frames, the hit at frame 19 in the last case lies on the final column.
        Block2d<float> onset (kNumClasses, 20);
        for (const auto& [frame, value] : c.values)
            onset.at (kSnare, frame) = value;
        EXPECT_EQ (decoder.getPeakCandidates (onset, kSnare, 0.9f, c.radius), c.expected) << c.name;
    }

    // No frames at all must give no candidates rather than a read outside the matrix.
    EXPECT_TRUE (decoder.getPeakCandidates (Block2d<float> (kNumClasses, 0), kSnare, 0.9f, 1).empty());
}

TEST_F (DrumDecoderTest, PlateauBecomesOneHit)
{
    hit (kSnare, 10, 0.95f);
    hit (kSnare, 11, 0.95f);
    hit (kSnare, 12, 0.95f);
    EXPECT_EQ (decodedFrames (kSnare), std::vector<int> ({ 11 }));
}

TEST_F (DrumDecoderTest, EachClassKeepsItsMinimumGapWithTheStrongerHitWinning)
{
    for (int classIndex = 0; classIndex < kNumClasses; ++classIndex)
    {
        // Hits exactly the gap apart both stay; one frame less and the weaker goes. For a gap of
        // 5, frames 20 and 24 leave 24, while 100 and 105 both remain. A gap of 0 means that the
        // class has no such limit.
        const int gap = kClasses[static_cast<size_t> (classIndex)].minGapFrames;
        // Beyond the peak radius, so that both are peaks; one short of the gap when there is one.
        const int closeDistance = gap > 0 ? gap - 1 : 3;
        const int farDistance = gap > 0 ? gap : 30;

        // Without new matrices the hits of earlier classes would remain, and those of one hi-hat
        // could block the other's.
        useFrames (kFrames);
        // The later hit is the stronger one in this pair and the earlier one in the next, so order
        // in time cannot pass for strength.
        hit (classIndex, 20, 0.95f);
        hit (classIndex, 20 + closeDistance, 0.97f);
        hit (classIndex, 100, 0.97f);
        hit (classIndex, 100 + farDistance, 0.95f);

        const auto expected = gap > 0 ? std::vector<int> { 20 + closeDistance, 100, 100 + farDistance }
                                      : std::vector<int> { 20, 20 + closeDistance, 100, 100 + farDistance };
        EXPECT_EQ (decodedFrames (classIndex), expected) << kClasses[static_cast<size_t> (classIndex)].className;
    }
}

TEST_F (DrumDecoderTest, GapIsMeasuredFromKeptHitsOnlyAndTiesKeepTheEarlierFrame)
{
    // The strongest hit at 10 masks 13; 16 lies 6 frames from the kept hit and stays.
    hit (kSnare, 10, 0.99f);
    // Were gaps also measured from dropped hits, this one would take 16 with it, only 3 frames on.
    hit (kSnare, 13, 0.97f);
    hit (kSnare, 16, 0.95f);
    // Equal strengths: the earlier frame wins.
    hit (kSnare, 50, 0.95f);
    hit (kSnare, 53, 0.95f);
    EXPECT_EQ (decodedFrames (kSnare), std::vector<int> ({ 10, 16, 50 }));
}

//==============================================================================
TEST_F (DrumDecoderTest, NotesCarryClassFrameTimeVelocityAndStrength)
{
    hit (kKick, 0, 0.97f, 0.8f);
    hit (kSnare, 0, 0.96f, 0.6f); // its negative latency would put it before 0
    hit (kOpenHat, 120, 0.93f, 0.4f);

    const auto notes = decoder.ConvertToNoteEvents();
    ASSERT_EQ (notes->size(), 3u);

    struct Expected
    {
        int classIndex;
        int frame;
        double time;
        float velocity;
        float strength;
    };
    // The list is sorted by time, not by class: the snare is held at 0.0, while the kick at the
    // same frame starts slightly later through its own positive offset.
    const Expected expected[] = {
        { kSnare, 0, 0.0, 0.6f, 0.96f },
        { kKick, 0, 1.567604875241102e-05, 0.8f, 0.97f },
        { kOpenHat, 120, frameTime (120, kOpenHat), 0.4f, 0.93f },
    };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& note = *notes->events[i];
        const auto& e = expected[i];
        EXPECT_EQ (note.note, kClasses[static_cast<size_t> (e.classIndex)].midiNote) << i;
        EXPECT_EQ (note.startFrame, e.frame) << i;
        EXPECT_EQ (note.endFrame, e.frame + 1) << i;
        EXPECT_EQ (note.startSecs, static_cast<float> (e.time)) << i;
        // The end is the start, already narrowed to float, plus the minimum note length of 0.01f.
        // Adding in double and narrowing afterwards could differ in the last bit.
        EXPECT_EQ (note.endSecs, static_cast<float> (e.time) + 0.01f) << i;
        EXPECT_EQ (note.velocity, e.velocity) << i;
        EXPECT_EQ (note.amplitude, e.strength) << i;
        EXPECT_TRUE (note.pitchOffsets.empty());
        EXPECT_FALSE (note.reservedFlag1 || note.reservedFlag2 || note.reservedFlag3);
    }

    // The list carries a second ordering by end, which must hold the same number of notes.
    EXPECT_EQ (notes->endSorted.size(), notes->size());
    EXPECT_NEAR (notes->longestDurationSecs, 0.01f, 1e-6f);
}

TEST_F (DrumDecoderTest, ShortestNoteLengthIsOneMillisecond)
{
    hit (kKick, 30, 0.97f);
    // A minimum length of 0 would give notes without duration, so the decoder uses 0.001 s
    // instead.
    decoder.minNoteLength = 0.0f;
    const auto notes = decoder.ConvertToNoteEvents();
    ASSERT_EQ (notes->size(), 1u);
    EXPECT_EQ (notes->events[0]->endSecs, notes->events[0]->startSecs + 0.001f);
}

TEST_F (DrumDecoderTest, EveryCallMakesAFreshSortedList)
{
    // Each class starts one frame after the one before, so many notes lie close together and
    // sorting has work to do. Closed and open hats fall one frame apart at 0.958 and 0.962, so
    // arbitration removes the closed ones.
    for (int classIndex = 0; classIndex < kNumClasses; ++classIndex)
        for (int frame = 5 + classIndex; frame < kFrames; frame += 23)
            hit (classIndex, frame, 0.95f + 0.004f * static_cast<float> (classIndex));

    const auto first = decoder.ConvertToNoteEvents();
    const auto second = decoder.ConvertToNoteEvents();
    // Compares the two pointers: a list handed out earlier must not be reused by a later call.
    ASSERT_NE (first, second);
    ASSERT_EQ (first->size(), second->size());
    ASSERT_GT (first->size(), 40u);

    for (size_t i = 0; i < first->size(); ++i)
    {
        EXPECT_EQ (first->events[i]->startSecs, second->events[i]->startSecs);
        EXPECT_EQ (first->events[i]->note, second->events[i]->note);
        if (i > 0)
        {
            // Asks only that no note sorts before its predecessor, so notes that compare equal are
            // allowed.
            EXPECT_FALSE (NoteEventList::_compareSorted (first->events[i], first->events[i - 1])) << i;
        }
    }
}

//==============================================================================
TEST (DrumDecoder, HiHatArbitrationKeepsTheHatWithTheLargerMargin)
{
    const auto defaults = DrumTranscription::getEvidenceThresholds (kDefaultClassThresholds);
    // Lowering just the open hat's evidence lets a weaker open hat win: 0.92 lies 0.12 above 0.8,
    // whereas the closed hat's 0.95 lies only 0.05 above 0.9.
    auto openHatAt08 = kDefaultClassThresholds;
    openHatAt08[kOpenHat] = 0.8f;
    const auto lowerOpenEvidence = DrumTranscription::getEvidenceThresholds (openHatAt08);

    using Hat = std::pair<int, int>; // class, frame
    struct Case
    {
        const char* name;
        std::vector<DecodedEvent> events;
        std::array<double, kNumClasses> evidence;
        std::vector<Hat> expected; // in result order
    };

    const auto event = [] (int classIndex, int frame, float strength) {
        return DecodedEvent { classIndex, frame, frameTime (frame, classIndex), strength };
    };

    // Hats of different type compete when at most one frame apart. They are taken by falling
    // margin, then by earlier frame, then closed before open, and the result keeps that order;
    // this is why frame 11 precedes frame 10 in the "same type" case. Only a hat that was kept can
    // block another.
    const Case cases[] = {
        { "one frame apart, closed stronger", { event (kClosedHat, 10, 0.95f), event (kOpenHat, 11, 0.92f) }, defaults, { { kClosedHat, 10 } } },
        { "one frame apart, open stronger", { event (kClosedHat, 10, 0.93f), event (kOpenHat, 11, 0.97f) }, defaults, { { kOpenHat, 11 } } },
        { "same frame", { event (kOpenHat, 10, 0.92f), event (kClosedHat, 10, 0.95f) }, defaults, { { kClosedHat, 10 } } },
        { "two frames apart", { event (kClosedHat, 10, 0.95f), event (kOpenHat, 12, 0.92f) }, defaults, { { kClosedHat, 10 }, { kOpenHat, 12 } } },
        { "same type never blocks", { event (kClosedHat, 10, 0.95f), event (kClosedHat, 11, 0.99f) }, defaults, { { kClosedHat, 11 }, { kClosedHat, 10 } } },
        { "margin is measured against the class's evidence",
          { event (kClosedHat, 10, 0.95f), event (kOpenHat, 11, 0.92f) },
          lowerOpenEvidence,
          { { kOpenHat, 11 } } },
        { "a blocked hat blocks nothing", { event (kClosedHat, 10, 0.99f), event (kOpenHat, 11, 0.95f), event (kClosedHat, 12, 0.93f) }, defaults, { { kClosedHat, 10 }, { kClosedHat, 12 } } },
        { "equal margins: earlier frame first", { event (kClosedHat, 11, 0.95f), event (kOpenHat, 10, 0.95f) }, defaults, { { kOpenHat, 10 } } },
        { "equal margins, same frame: closed first", { event (kOpenHat, 10, 0.95f), event (kClosedHat, 10, 0.95f) }, defaults, { { kClosedHat, 10 } } },
    };

    for (const auto& c : cases)
    {
        // The arbitration changes the list in place, so it works on a copy of the constant case.
        auto events = c.events;
        applyHiHatArbitration (events, c.evidence);
        std::vector<Hat> result;
        for (const auto& e : events)
            result.emplace_back (e.classIndex, e.frameIndex);
        EXPECT_EQ (result, c.expected) << c.name;
    }
}

TEST (DrumDecoder, HiHatArbitrationPutsOtherClassesFirstInTheirOrder)
{
    // All times are 0.0, so the order cannot come from them. Snare and kick keep their input order
    // although the frames fall from 40 to 3; the hats follow by margin, 0.99 before 0.91. Sorting
    // by time is left to a later step.
    std::vector<DecodedEvent> events {
        { kClosedHat, 5, 0.0, 0.91f },
        { kSnare, 40, 0.0, 0.95f },
        { kOpenHat, 30, 0.0, 0.99f },
        { kKick, 3, 0.0, 0.95f },
    };
    applyHiHatArbitration (events, DrumTranscription::getEvidenceThresholds (kDefaultClassThresholds));

    std::vector<std::pair<int, int>> order;
    for (const auto& e : events)
        order.emplace_back (e.classIndex, e.frameIndex);
    EXPECT_EQ (order, (std::vector<std::pair<int, int>> { { kSnare, 40 }, { kKick, 3 }, { kOpenHat, 30 }, { kClosedHat, 5 } }));
}

TEST_F (DrumDecoderTest, HiHatArbitrationRunsOnlyWhenSwitchedOn)
{
    hit (kClosedHat, 60, 0.95f);
    hit (kOpenHat, 61, 0.92f);

    struct Case
    {
        int setting;
        std::vector<int> closed;
        std::vector<int> open;
    };
    // Only the value 1 switches the arbitration on; 2 behaves like 0.
    const Case cases[] = { { 1, { 60 }, {} }, { 0, { 60 }, { 61 } }, { 2, { 60 }, { 61 } } };

    for (const auto& c : cases)
    {
        decoder.hiHatArbitration = c.setting;
        EXPECT_EQ (decodedFrames (kClosedHat), c.closed) << c.setting;
        EXPECT_EQ (decodedFrames (kOpenHat), c.open) << c.setting;
    }
}

//==============================================================================
TEST_F (DrumDecoderTest, GhostSnareFilterDropsQuietUncertainSnares)
{
    struct Case
    {
        const char* name;
        int classIndex;
        float strength;
        float loudness;
        bool filterOn;
        bool kept;
    };
    // A snare is dropped only when it is both quiet, at most 21 of 127, and uncertain, with an
    // onset of no more than 0.95. 0.165 * 127 = 20.96 rounds to 21 and goes; 0.17 * 127 = 21.59
    // rounds to 22 and stays. The strength of 0.94 clears the detection threshold of 0.9, so only
    // the filter can remove these hits.
    const Case cases[] = {
        { "quiet and uncertain", kSnare, 0.94f, 0.16f, true, false }, // 0.16 rounds to 20 of 127
        { "quiet, 21 of 127", kSnare, 0.94f, 0.165f, true, false },
        { "22 of 127", kSnare, 0.94f, 0.17f, true, true },
        { "quiet but certain", kSnare, std::nextafter (0.95f, 1.0f), 0.16f, true, true },
        // The nearest float to 0.95 lies just below the decimal 0.95 the onset is compared with.
        { "onset 0.95 as a float", kSnare, 0.95f, 0.16f, true, false },
        { "other classes are never filtered", kKick, 0.94f, 0.16f, true, true },
        { "filter switched off", kSnare, 0.94f, 0.16f, false, true },
    };

    for (const auto& c : cases)
    {
        // Clears the previous case's hit, which has the same frame and would be counted again.
        useFrames (kFrames);
        decoder.ghostNoteFilter = c.filterOn;
        hit (c.classIndex, 40, c.strength, c.loudness);
        EXPECT_EQ (decodedFrames (c.classIndex).size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST_F (DrumDecoderTest, HitsAtOrAfterTheClipLengthAreDropped)
{
    hit (kKick, 50, 0.95f);
    hit (kKick, 150, 0.95f);
    // Must equal the decoder's own time to the last bit, because the cases below place the clip
    // end exactly on the hit and one double step after it.
    const auto lastHitSecs = frameTime (150, kKick);

    struct Case
    {
        double clipLength;
        size_t hits;
    };
    const Case cases[] = {
        { lastHitSecs, 1 }, // a hit exactly at the end is dropped
        { std::nextafter (lastHitSecs, 10.0), 2 },
        { frameTime (50, kKick), 0 },
        { 0.0, 2 }, // no length: nothing dropped for its time
        { -1.0, 2 },
    };

    for (const auto& c : cases)
    {
        decoder.clipLengthSeconds = c.clipLength;
        EXPECT_EQ (decodeHits().size(), c.hits) << "clip length " << c.clipLength;
    }
}

//==============================================================================
TEST_F (DrumDecoderTest, OneInvalidClassThresholdEmptiesTheWholeResult)
{
    hit (kKick, 10, 0.97f);
    hit (kSnare, 30, 0.97f);

    struct Case
    {
        int classIndex;
        float threshold;
        bool decodes;
    };
    // Class 8 has no hits here, yet its invalid threshold empties the result for kick and snare
    // too. The low tom at 0.001 adds no notes, because detection never goes below 0.06 and its row
    // is silent.
    const Case cases[] = {
        { kKick, 0.0009f, false },
        { 8, 0.9995f, false },
        { kSnare, std::numeric_limits<float>::quiet_NaN(), false },
        { kLowTom, 0.001f, true },
        { kLowTom, 0.999f, true },
    };

    for (const auto& c : cases)
    {
        // Restores all thresholds first, or an invalid one from an earlier case would empty the
        // later ones.
        decoder.classThresholds = kDefaultClassThresholds;
        decoder.classThresholds[static_cast<size_t> (c.classIndex)] = c.threshold;
        EXPECT_EQ (decodeHits().size(), c.decodes ? 2u : 0u) << "class " << c.classIndex << " at " << c.threshold;
    }
}

TEST_F (DrumDecoderTest, MatricesThatDoNotFitGiveAnEmptyResult)
{
    hit (kKick, 10, 0.97f);
    ASSERT_EQ (decodeHits().size(), 1u);

    // Sets the members directly, bypassing SetActivations, so that the check made at decoding is
    // what is tested.
    const auto decodeWith = [this] (std::shared_ptr<Block2d<float>> onsetMatrix, std::shared_ptr<Block2d<float>> velocityMatrix) {
        decoder.onsetMatrix = std::move (onsetMatrix);
        decoder.velocityMatrix = std::move (velocityMatrix);
        return decoder.ConvertToNoteEvents()->size();
    };

    EXPECT_EQ (decodeWith (onset, nullptr), 0u);
    EXPECT_EQ (decodeWith (nullptr, velocity), 0u);
    // One frame more than the onset matrix: the sizes must be equal, not merely large enough.
    EXPECT_EQ (decodeWith (onset, std::make_shared<Block2d<float>> (kNumClasses, kFrames + 1)), 0u);
    // These two matrices agree with each other but have 10 rows instead of one for each class.
    EXPECT_EQ (decodeWith (std::make_shared<Block2d<float>> (10, kFrames), std::make_shared<Block2d<float>> (10, kFrames)), 0u);

    // A restored matrix whose values fall short of its size is not read.
    auto shortVelocity = std::make_shared<Block2d<float>> (*velocity);
    // The copy still states its full size but holds only 10 values, so trusting numRows and
    // numCols would read past the end.
    shortVelocity->values.resize (10);
    EXPECT_EQ (decodeWith (onset, shortVelocity), 0u);

    // The original matrices decode again, so a refused input leaves nothing behind in the decoder.
    EXPECT_EQ (decodeWith (onset, velocity), 1u);
}

TEST_F (DrumDecoderTest, ZeroFramesGiveAnEmptyList)
{
    useFrames (0);
    EXPECT_EQ (decoder.GetNumFrames(), 0);
    EXPECT_TRUE (decoder.ConvertToNoteEvents()->empty());
}

TEST_F (DrumDecoderTest, SetActivationsTakesBothMatricesAndReleasesMissingOnes)
{
    EXPECT_EQ (decoder.GetNumFrames(), kFrames);
    EXPECT_EQ (decoder.onsetMatrix, onset);
    EXPECT_EQ (decoder.velocityMatrix, velocity);

    // "Velocity" does not match and "note" is ignored. The velocity matrix becomes null instead of
    // keeping the earlier one, so old and new activations are never mixed.
    decoder.SetActivations ({ { "onset", onset }, { "Velocity", velocity }, { "note", velocity } });
    EXPECT_EQ (decoder.onsetMatrix, onset);
    EXPECT_EQ (decoder.velocityMatrix, nullptr); // keys are case-sensitive

    decoder.SetActivations ({});
    EXPECT_EQ (decoder.onsetMatrix, nullptr);
    EXPECT_EQ (decoder.GetNumFrames(), 0);
    EXPECT_TRUE (decoder.ConvertToNoteEvents()->empty());
}

TEST (DrumDecoder, BuildsWithTheSharedSettingsAndTakesOnlyTheSensitivityFromParams)
{
    auto thresholds = kDefaultClassThresholds;
    thresholds[kSnare] = 0.7f;
    DrumDecoder decoder (0.3f, thresholds, 12.5);

    EXPECT_EQ (decoder.hopSize, 512);
    EXPECT_EQ (decoder.activationSampleRate, 44100.0f);
    EXPECT_EQ (decoder.classThresholds, thresholds);
    EXPECT_TRUE (decoder.ghostNoteFilter);
    EXPECT_EQ (decoder.minNoteLength, 0.01f);
    EXPECT_EQ (decoder.clipLengthSeconds, 12.5);
    EXPECT_EQ (decoder.hiHatArbitration, 1);
    EXPECT_EQ (decoder.onsetMatrix, nullptr);
    EXPECT_EQ (decoder.velocityMatrix, nullptr);

    // A reference into the decoder, not a copy: the checks after SetParams read the updated values
    // through it.
    const auto& config = decoder.GetParams();
    EXPECT_EQ (config.lowestNote, 21);
    EXPECT_EQ (config.highestNote, 108);
    EXPECT_FALSE (config.reservedSwitch1 || config.showPitchBendsDefault);
    EXPECT_EQ (config.sensitivity, 0.3f);
    EXPECT_EQ (config.frameThreshold, 0.3f);
    EXPECT_EQ (config.reservedValue, -2.0f);
    EXPECT_EQ (config.minNoteFrames, 5);

    // Every field differs from its current value, so a field taken over by mistake would show.
    // Only the fifth, 0.8, may arrive.
    decoder.SetParams ({ 1, 2, true, true, 0.8f, 0.9f, 3.0f, 7 });
    EXPECT_EQ (config.sensitivity, 0.8f);
    EXPECT_EQ (config.lowestNote, 21);
    EXPECT_EQ (config.highestNote, 108);
    EXPECT_FALSE (config.reservedSwitch1 || config.showPitchBendsDefault);
    EXPECT_EQ (config.frameThreshold, 0.3f);
    EXPECT_EQ (config.reservedValue, -2.0f);
    EXPECT_EQ (config.minNoteFrames, 5);
}
