/*
 * Exercises a list that owns its notes in start order (events) and keeps plain pointers to the
 * same notes in end order (endSorted), next to a stored longest duration. Tests either add through
 * Insert, which has to keep all three current, or fill events directly and then call Sort or
 * refreshEndSecs to derive the rest. Small lists are compared with orders worked out by hand,
 * while lists that went through removals and moves are checked with expectInvariants, which relies
 * on the list's own comparators.
 */
#include "model/core/NoteEventList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
std::unique_ptr<NoteEvent> makeNote (float start, float end, int note)
{
    // Nothing checks that end lies after start or that the times are numbers, so the tests can
    // also build backwards and NaN notes.
    auto event = std::make_unique<NoteEvent>();
    event->startSecs = start;
    event->endSecs = end;
    event->note = note;
    return event;
}

// Both orders hold exactly the same notes and are sorted, and the longest duration covers every note.
void expectInvariants (const NoteEventList& list)
{
    // ASSERT leaves only this helper, not the calling test; it stops here so that unequal sizes
    // are reported once.
    ASSERT_EQ (list.events.size(), list.endSorted.size());
    // Asks whether the later note sorts before its predecessor, so neighbours that compare equal
    // pass. Starting at 1 lets empty and one-note lists through.
    for (size_t i = 1; i < list.events.size(); ++i)
        EXPECT_FALSE (NoteEventList::_compareSorted (list.events[i], list.events[i - 1])) << "start order broken at " << i;
    for (size_t i = 1; i < list.endSorted.size(); ++i)
        EXPECT_FALSE (NoteEventList::compareEndSort (list.endSorted[i], list.endSorted[i - 1])) << "end order broken at " << i;
    for (const auto& note : list.events)
    {
        // The owned notes have distinct addresses, so finding each one in an equally long
        // endSorted also rules out duplicates and leftover pointers there.
        EXPECT_NE (std::find (list.endSorted.begin(), list.endSorted.end(), note.get()), list.endSorted.end());
        // This is a bound and not an equality: it also holds when the stored duration is longer
        // than every note still in the list.
        EXPECT_GE (list.longestDurationSecs, note->endSecs - note->startSecs);
    }
}
} // namespace

TEST (NoteEvent, DefaultHasZeroFieldsAndUnitAmplitude)
{
    const NoteEvent note;
    EXPECT_EQ (note.startFrame, 0);
    EXPECT_EQ (note.endFrame, 0);
    EXPECT_EQ (note.note, 0);
    EXPECT_EQ (note.velocity, 0.0f);
    EXPECT_TRUE (note.pitchOffsets.empty());
    EXPECT_FALSE (note.reservedFlag1 || note.reservedFlag2 || note.reservedFlag3);
    EXPECT_EQ (note.amplitude, 1.0f);
}

TEST (NoteEventList, SortsByStartThenNoteThenEndDescending)
{
    NoteEventList list;
    // The raw pointers identify the notes after sorting, because reordering moves the unique_ptrs
    // and leaves the notes where they are.
    auto* shortC = list.events.emplace_back (makeNote (1.0f, 1.5f, 60)).get();
    auto* longC = list.events.emplace_back (makeNote (1.0f, 2.0f, 60)).get();
    auto* lowerNote = list.events.emplace_back (makeNote (1.0f, 1.2f, 59)).get();
    auto* earliest = list.events.emplace_back (makeNote (0.5f, 3.0f, 70)).get();
    // The notes went straight into events, so endSorted and longestDurationSecs depend on this
    // call.
    list.Sort();

    ASSERT_EQ (list.events.size(), 4u);
    EXPECT_EQ (list.events[0].get(), earliest);
    EXPECT_EQ (list.events[1].get(), lowerNote);
    EXPECT_EQ (list.events[2].get(), longC); // same start and note: the longer first
    EXPECT_EQ (list.events[3].get(), shortC);

    // End order: ends ascending.
    EXPECT_EQ (list.endSorted[0], lowerNote);
    // The ends run 1.2, 1.5, 2.0, 3.0, so the note that starts first comes last here.
    EXPECT_EQ (list.endSorted[1], shortC);
    EXPECT_EQ (list.endSorted[2], longC);
    EXPECT_EQ (list.endSorted[3], earliest);
    // The longest is the earliest note, 3.0 - 0.5 = 2.5; the others last 0.2, 0.5 and 1.0.
    EXPECT_FLOAT_EQ (list.longestDurationSecs, 2.5f);
}

TEST (NoteEventList, IdenticalNotesAreBothKeptInAddressOrder)
{
    NoteEventList list;
    list.Insert (makeNote (1.0f, 2.0f, 40));
    list.Insert (makeNote (1.0f, 2.0f, 40));
    ASSERT_EQ (list.size(), 2u);
    // Which of the two comes first depends on the allocator, so the slots are compared with each
    // other and not with the insertion order.
    EXPECT_LT (list.events[0].get(), list.events[1].get());
    EXPECT_LT (list.endSorted[0], list.endSorted[1]);
}

TEST (NoteEventList, UnorderedKeyPassesToTheNextKey)
{
    // Every < comparison with NaN is false in both directions, so a comparator sees such a key as
    // a tie and has to go on to the next one.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto a = makeNote (nan, 1.0f, 50);
    auto b = makeNote (0.5f, 1.0f, 51);
    EXPECT_TRUE (NoteEventList::_compareSorted (a, b)); // start unordered, note decides
    EXPECT_FALSE (NoteEventList::_compareSorted (b, a));

    auto c = makeNote (0.0f, nan, 50);
    auto d = makeNote (0.0f, 2.0f, 52);
    // The starts are equal, so note 50 against 52 is what remains to decide once the ends cannot
    // be ordered.
    EXPECT_TRUE (NoteEventList::compareEndSort (c.get(), d.get()));
}

TEST (NoteEventList, InsertReturnsIndexAndOnlyRaisesTheLongestDuration)
{
    NoteEventList list;
    EXPECT_EQ (list.Insert (makeNote (2.0f, 3.0f, 36)), 0);
    EXPECT_FLOAT_EQ (list.longestDurationSecs, 1.0f);
    EXPECT_NE (list.lastChangeMs.load(), 0u);

    // Starts before the 2.0 note, so it takes index 0 and pushes that one to 1; the 5.0 note then
    // lands at 2.
    EXPECT_EQ (list.Insert (makeNote (1.0f, 1.25f, 36)), 0);
    EXPECT_EQ (list.Insert (makeNote (5.0f, 5.5f, 36)), 2);
    EXPECT_EQ (list.Insert (makeNote (2.0f, 2.5f, 36)), 2); // after the longer note with the same start
    // The later notes last 0.25, 0.5 and 0.5 seconds, so the 1.0 from the first insertion stands.
    EXPECT_FLOAT_EQ (list.longestDurationSecs, 1.0f);
    expectInvariants (list);
}

TEST (NoteEventList, LongestDurationIsNeverNegative)
{
    NoteEventList empty;
    empty.Sort();
    EXPECT_EQ (empty.longestDurationSecs, 0.0f);

    NoteEventList backwards;
    backwards.events.push_back (makeNote (2.0f, 1.0f, 36));
    backwards.events.push_back (makeNote (3.0f, 2.5f, 38));
    // The durations are -1.0 and -0.5; the expected 0 shows that the maximum starts from zero and
    // not from the first note.
    backwards.refreshEndSecs();
    EXPECT_EQ (backwards.longestDurationSecs, 0.0f);
}

TEST (NoteEventList, SortRebuildsAnEndOrderLeftStaleByErase)
{
    NoteEventList list;
    for (int i = 0; i < 5; ++i)
        list.Insert (makeNote (static_cast<float> (i), static_cast<float> (i) + 1.0f, 36 + i));

    {
        // The list itself is the lockable object. The inner scope releases it before Sort is
        // called.
        std::lock_guard<NoteEventList> guard (list);
        list.erase (list.events.begin() + 1);
        // Indices shift after the first erase: 0, 2, 3, 4 remain, so begin() + 2 is the note
        // starting at 3 and the notes 0, 2 and 4 survive.
        list.erase (list.events.begin() + 2);
    }
    // endSorted still lists the two erased notes, so only its size is read until Sort has rebuilt
    // it.
    EXPECT_EQ (list.endSorted.size(), 5u);

    list.Sort();
    EXPECT_EQ (list.endSorted.size(), 3u);
    expectInvariants (list);
}

TEST (NoteEventList, RemoveAndReturnByPointerAndByIndex)
{
    NoteEventList list;
    list.Insert (makeNote (0.0f, 1.0f, 36));
    list.Insert (makeNote (1.0f, 2.0f, 38));
    list.Insert (makeNote (2.0f, 3.0f, 42));
    auto* middle = list.events[1].get();

    auto removed = list.RemoveAndReturn (middle);
    ASSERT_EQ (removed.get(), middle);
    EXPECT_EQ (list.size(), 2u);
    expectInvariants (list);

    // A note that is not in the list changes nothing.
    list.lastChangeMs = 7;
    // The note is still alive in removed, so this is a valid address that the list no longer
    // holds. The 7 is a marker that a failed removal must leave alone.
    EXPECT_EQ (list.RemoveAndReturn (removed.get()), nullptr);
    EXPECT_EQ (list.lastChangeMs.load(), 7u);
    EXPECT_EQ (list.size(), 2u);

    // The literal 0 selects the index overload, because an exact int match wins over converting 0
    // to a null pointer.
    auto first = list.RemoveAndReturn (0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->note, 36);
    EXPECT_NE (list.lastChangeMs.load(), 7u);
    EXPECT_EQ (list.size(), 1u);
    expectInvariants (list);
}

TEST (NoteEventList, RandomEditsKeepBothOrdersConsistent)
{
    // The fixed seed repeats the same edits on one toolchain. The distributions are
    // implementation-defined, so another standard library may produce a different sequence.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> time (0.0f, 10.0f);
    std::uniform_int_distribution<int> note (35, 40);
    std::uniform_real_distribution<float> length (0.0f, 1.0f);

    NoteEventList list;
    for (int step = 0; step < 2000; ++step)
    {
        const auto action = random() % 5;
        // Two of five actions insert and two remove, so the list stays fairly short. An empty list
        // inserts whatever the action, which also keeps the modulo by size() below from dividing
        // by zero.
        if (action < 2 || list.empty())
        {
            // Rounds to quarter seconds, for example 3.4 * 4 = 13.6, rounded to 14, gives 3.5.
            // Quarters are exact in float, so equal starts really compare equal and reach the
            // later sort keys.
            const auto start = std::round (time (random) * 4.0f) / 4.0f; // many equal starts
            list.Insert (makeNote (start, start + std::round (length (random) * 4.0f) / 4.0f, note (random)));
        }
        else if (action == 2)
        {
            const auto index = static_cast<int> (random() % list.size());
            // Picks the victim by end order, which is valid for any index below size() only while
            // both orders have the same length.
            auto* target = list.endSorted[static_cast<size_t> (index)];
            // The returned unique_ptr is a temporary, so the note is destroyed with this statement
            // and target must not be used afterwards.
            ASSERT_EQ (list.RemoveAndReturn (target).get(), target);
        }
        else if (action == 3)
        {
            EXPECT_NE (list.RemoveAndReturn (static_cast<int> (random() % list.size())), nullptr);
        }
        else
        {
            // A note given new times lands where removing and inserting it would put it.
            const auto index = static_cast<int> (random() % list.size());
            auto* target = list.events[static_cast<size_t> (index)].get();
            const auto start = std::round (time (random) * 4.0f) / 4.0f;
            const auto placed = list.Reposition (index, start, start + 0.25f, note (random));
            ASSERT_GE (placed, 0);
            EXPECT_EQ (list.events[static_cast<size_t> (placed)].get(), target);
            // The address is the last sort key, so no two notes compare equal and the lower bound
            // of a correctly placed note is its own index.
            const auto lowerBound = std::lower_bound (list.events.begin(), list.events.end(), list.events[static_cast<size_t> (placed)],
                                                      NoteEventList::_compareSorted);
            EXPECT_EQ (lowerBound - list.events.begin(), placed);
        }
    }
    // Runs once after all steps, so a failure here does not tell which edit broke the order.
    expectInvariants (list);
}
