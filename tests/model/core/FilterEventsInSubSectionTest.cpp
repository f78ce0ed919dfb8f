/*
 * Checks how notes are split between the visible list and the hidden list when a clip shows only
 * part of its analysed audio. Each test fills an OutputResults, runs the filter on it in place and
 * compares both lists. The visible list also keeps endSorted, which must follow every move of a
 * note.
 */
#include "model/core/AAudioToPitch.h"

#include <gtest/gtest.h>

namespace
{
// The caller gets ownership and passes it on to a list. The default amplitude lies above the
// threshold of makeResults, so only tests about weak notes need to set it.
std::unique_ptr<NoteEvent> makeNote (float start, float end, float amplitude = 1.0f)
{
    auto note = std::make_unique<NoteEvent>();
    note->startSecs = start;
    note->endSecs = end;
    note->amplitude = amplitude;
    return note;
}

// Identifies notes by start time in list order, so a comparison checks the order as well as the
// content.
std::vector<float> starts (const NoteEventList& list)
{
    std::vector<float> result;
    for (const auto& note : list.events)
        result.push_back (note->startSecs);
    return result;
}

// The window of the analysed audio is [2, 5]; it lies on the timeline at [12, 15].
AAudioToPitch::OutputResults makeResults()
{
    AAudioToPitch::OutputResults results;
    results.notes = std::make_shared<NoteEventList>();
    // The timeline is offset by 10 s from the audio on purpose: a filter that compared note times
    // with 12 to 15 would hide all the notes expected to be visible.
    results.timelineStartSecs = 12.0;
    results.timelineEndSecs = 15.0;
    results.audioStartSecs = 2.0;
    results.audioEndSecs = 5.0;
    results.noteThreshold = 0.5f;
    return results;
}
} // namespace

// A note is visible if it ends after 2 and starts before 5. Touching an edge is not enough.
TEST (FilterEventsInSubSection, KeepsNotesThatOverlapTheWindowOnly)
{
    auto results = makeResults();
    results.notes->Insert (makeNote (1.0f, 2.0f));  // ends exactly at the window start: hidden
    results.notes->Insert (makeNote (1.5f, 2.25f)); // overlaps the start: visible
    results.notes->Insert (makeNote (3.0f, 3.5f));  // inside: visible
    results.notes->Insert (makeNote (4.75f, 6.0f)); // overlaps the end: visible
    results.notes->Insert (makeNote (5.0f, 5.5f));  // starts exactly at the window end: hidden

    AAudioToPitch::FilterEventsInSubSection (&results);

    EXPECT_EQ (starts (*results.notes), (std::vector<float> { 1.5f, 3.0f, 4.75f }));
    ASSERT_NE (results.hiddenNotes, nullptr);
    EXPECT_EQ (starts (*results.hiddenNotes), (std::vector<float> { 1.0f, 5.0f }));
    EXPECT_EQ (results.notes->endSorted.size(), 3u);
}

TEST (FilterEventsInSubSection, BringsBackHiddenNotesAboveTheThresholdOnly)
{
    auto results = makeResults();
    results.hiddenNotes = std::make_shared<NoteEventList>();
    results.hiddenNotes->events.push_back (makeNote (3.0f, 3.1f, 0.4f)); // too weak: stays hidden
    results.hiddenNotes->events.push_back (makeNote (2.5f, 2.6f, 0.5f)); // at the threshold: visible
    results.hiddenNotes->events.push_back (makeNote (8.0f, 8.1f, 0.9f)); // outside: stays hidden
    results.notes->Insert (makeNote (4.0f, 4.1f));

    AAudioToPitch::FilterEventsInSubSection (&results);

    // The returned note at 2.5 comes before the one at 4.0, so the visible list stays ordered by
    // start.
    EXPECT_EQ (starts (*results.notes), (std::vector<float> { 2.5f, 4.0f }));
    EXPECT_EQ (starts (*results.hiddenNotes), (std::vector<float> { 3.0f, 8.0f }));
    EXPECT_EQ (results.notes->endSorted.size(), 2u);
    EXPECT_EQ (results.notes->spinLock.load(), 0);
}

TEST (FilterEventsInSubSection, MovingTheWindowSwapsNotesInEqualNumbers)
{
    auto results = makeResults();
    results.notes->Insert (makeNote (2.5f, 2.6f));
    results.notes->Insert (makeNote (7.0f, 7.1f));
    AAudioToPitch::FilterEventsInSubSection (&results);
    ASSERT_EQ (starts (*results.notes), (std::vector<float> { 2.5f }));

    // Only the start is changed and audioEndSecs stays at 5. The end of 9 follows from the
    // timeline length: 6 + (15 - 12).
    results.audioStartSecs = 6.0; // the clip now shows [6, 9] of the audio
    AAudioToPitch::FilterEventsInSubSection (&results);
    EXPECT_EQ (starts (*results.notes), (std::vector<float> { 7.0f }));
    ASSERT_EQ (results.notes->endSorted.size(), 1u);
    // One note left and one came in, so the size alone would not reveal a stale entry. The pointer
    // comparison shows that endSorted refers to the note now owned by events.
    EXPECT_EQ (results.notes->endSorted[0], results.notes->events[0].get());
}

TEST (FilterEventsInSubSection, WithoutNotesDoesNothing)
{
    AAudioToPitch::OutputResults results;
    AAudioToPitch::FilterEventsInSubSection (&results);
    EXPECT_EQ (results.hiddenNotes, nullptr);
    // Has no expectation of its own: the test passes if a null argument is simply accepted.
    AAudioToPitch::FilterEventsInSubSection (nullptr);
}

// Guards the values a result has before anything fills it; makeResults replaces the threshold of
// 0.1 with its own.
TEST (OutputResults, DefaultsMatchAFreshAnalysis)
{
    const AAudioToPitch::OutputResults results;
    EXPECT_FLOAT_EQ (results.noteThreshold, 0.1f);
    EXPECT_EQ (results.reservedCount, 1);
    EXPECT_FALSE (results.isDrumResult);
    EXPECT_FALSE (results.classThresholdsUsed.has_value());
    EXPECT_EQ (results.clipColour, 0xffffffffu);
}
