// Reading a musical context's tempo, bars and keys through the host's content access.

#include "platform/arakit/BarSignaturesConverter.h"
#include "platform/arakit/HostContentReader.h"
#include "platform/arakit/TempoConverter.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"

#include <gtest/gtest.h>

using namespace arakit;
using namespace arakit::test;
using arakit::host::HostKeySignature;
using arakit::host::MusicalContextContent;
using arakit::host::SimulatedHost;

namespace
{
// The positions are picked so that the converter results expected further down can be worked out
// by hand.
MusicalContextContent songContent()
{
    MusicalContextContent content;
    // Each entry pairs a time in seconds with a position in quarters. The first 4 s hold 8
    // quarters, 2 per second; the next 6 s hold 9 quarters, 1.5 per second.
    content.tempoEntries = std::vector<ContentTempoEntry> { { 0.0, 0.0 }, { 4.0, 8.0 }, { 10.0, 17.0 } };
    content.barSignatures = std::vector<ContentBarSignature> { { 4, 4, 0.0 }, { 3, 4, 8.0 } };

    HostKeySignature aMinor;
    aMinor.root = 3;
    // Semitones above the root that belong to a natural minor scale; the array index is the
    // semitone itself.
    for (int semitone : { 0, 2, 3, 5, 7, 8, 10 })
        aMinor.intervals[static_cast<size_t> (semitone)] = true;
    aMinor.name = "A minor";
    aMinor.quarterPosition = 8.0;
    content.keySignatures = std::vector<HostKeySignature> { aMinor };
    content.grade = ContentGrade::adjusted;
    return content;
}
} // namespace

TEST (MusicalContextContent, ReadersDeliverTheHostsEventsOfTheirKind)
{
    const auto factory = makeFactory<DocumentController>();
    SimulatedHost host (factory);
    MusicalContext* context = nullptr;
    MusicalContext* empty = nullptr;
    host.edit ([&] {
        context = host.addMusicalContext ({ juce::String ("Song") }, songContent());
        empty = host.addMusicalContext ({ juce::String ("Empty") });
    });

    ASSERT_TRUE (HostContentReader<ContentTempoEntry>::isAvailable (*context));
    EXPECT_EQ (HostContentReader<ContentBarSignature>::getGrade (*context), ContentGrade::adjusted);
    // A context added without content reports the kind as unavailable and falls back to the
    // initial grade.
    EXPECT_FALSE (HostContentReader<ContentTempoEntry>::isAvailable (*empty));
    EXPECT_EQ (HostContentReader<ContentTempoEntry>::getGrade (*empty), ContentGrade::initial);

    {
        // These readers live in a block of their own, so they are closed before the content is
        // updated below.
        const HostContentReader<ContentTempoEntry> tempo (*context);
        ASSERT_EQ (tempo.getEventCount(), 3);
        EXPECT_DOUBLE_EQ (tempo.getDataForEvent (2).quarterPosition, 17.0);
        // 6 s lies 2 s after the entry at 4 s, where the rate is 1.5 quarters per second: 8 + 2 *
        // 1.5 = 11.
        EXPECT_DOUBLE_EQ (TempoConverter (tempo).getQuarterForTime (6.0), 11.0);

        const HostContentReader<ContentBarSignature> bars (*context);
        // Bars count from 0. Bars 0 and 1 are 4/4 and fill quarters 0 to 8, bar 2 is 3/4 and fills
        // 8 to 11, so quarter 11 is already the start of bar 3.
        EXPECT_EQ (BarSignaturesConverter (bars).getBarIndexForQuarter (11.0), 3);

        const HostContentReader<ContentKeySignature> keys (*context);
        ASSERT_EQ (keys.getEventCount(), 1);
        const auto& key = keys.getDataForEvent (0);
        EXPECT_EQ (key.root, 3);
        EXPECT_STREQ (key.name, "A minor");
        EXPECT_DOUBLE_EQ (key.position, 8.0);
        // The comparison is by value, so a used interval has to read as exactly 1, not merely as
        // non-zero.
        const std::uint8_t expectedIntervals[12] = { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0 };
        EXPECT_TRUE (std::equal (std::begin (expectedIntervals), std::end (expectedIntervals), std::begin (key.intervals)));
    }

    // New content reaches readers opened after the update.
    auto changed = songContent();
    // Two entries instead of three, so the event count alone tells the new content from the old.
    changed.tempoEntries = std::vector<ContentTempoEntry> { { 0.0, 0.0 }, { 1.0, 3.0 } };
    host.updateMusicalContextContent (context, changed, ContentUpdateScopes (0x1b));
    const HostContentReader<ContentTempoEntry> tempo (*context);
    EXPECT_EQ (tempo.getAllEvents().size(), 2u);
}

TEST (MusicalContextContent, NothingIsAvailableFromAHostWithoutContentAccess)
{
    const auto factory = makeFactory<DocumentController>();
    SimulatedHost host (factory, { false, true, true });
    MusicalContext* context = nullptr;
    host.edit ([&] { context = host.addMusicalContext ({}, songContent()); });

    // The context was added with the full song, so these answers come from how the host was set up
    // and not from a lack of data.
    EXPECT_FALSE (HostContentReader<ContentTempoEntry>::isAvailable (*context));
    EXPECT_EQ (HostContentReader<ContentKeySignature>::getGrade (*context), ContentGrade::initial);
}
