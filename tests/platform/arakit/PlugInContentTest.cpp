// The host reading the notes a plug-in offers for a playback region.

#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"

#include <gtest/gtest.h>

#include <map>

using namespace arakit;
using namespace arakit::test;
using arakit::host::SimulatedHost;

namespace
{
// Owns its records, so the pointers it hands out stay valid for as long as the reader lives; the
// vector is not changed after construction.
class NoteReader : public ContentReader
{
public:
    explicit NoteReader (std::vector<ContentNote> recordsToHandOut)
        : records (std::move (recordsToHandOut))
    {}

    int getEventCount() const override { return static_cast<int> (records.size()); }

    const void* getDataForEvent (int index) const override
    {
        // An index outside 0 to count - 1, negative ones included, yields the address of the
        // shared invalid note, so the result is never null.
        return juce::isPositiveAndBelow (index, getEventCount()) ? &records[static_cast<size_t> (index)] : &invalidContentNote;
    }

private:
    std::vector<ContentNote> records;
};

/** Offers the notes a test gives it per region, and remembers the range it was asked for. */
class NoteOfferingController : public DocumentController
{
public:
    using DocumentController::DocumentController;

    // An entry marks the region as having notes, even if its vector is empty. Availability, grade
    // and reader all depend on this map.
    std::map<const PlaybackRegion*, std::vector<ContentNote>> notes;
    std::optional<TimeRange> lastRange;
    bool makeNoReader = false;

protected:
    bool doIsPlaybackRegionContentAvailable (const PlaybackRegion* region, ContentType type) override
    {
        return type == ContentType::notes && notes.count (region) > 0;
    }

    ContentGrade doGetPlaybackRegionContentGrade (const PlaybackRegion* region, ContentType) override
    {
        return notes.count (region) > 0 ? ContentGrade::detected : ContentGrade::initial;
    }

    std::unique_ptr<ContentReader> doCreatePlaybackRegionContentReader (PlaybackRegion* region, ContentType, const TimeRange* range) override
    {
        // The range belongs to the caller, so its value is copied. A null range clears what an
        // earlier call left, and the range is recorded even when no reader is made.
        lastRange = range != nullptr ? std::optional<TimeRange> (*range) : std::nullopt;
        if (makeNoReader)
            return nullptr;
        // at() throws for a region without an entry, so this relies on the host asking for
        // availability first. The reader gets its own copy of the notes.
        return std::make_unique<NoteReader> (notes.at (region));
    }
};

class PlugInNotes : public ::testing::Test
{
protected:
    PlugInNotes()
    {
        // Members are initialised before this body runs, so the host already exists and the region
        // pointers can be set here.
        host.edit ([&] {
            auto* source = host.addAudioSource ({ juce::String ("Kit"), "source-1" }, rampSamples (1, 10));
            auto* modification = host.addAudioModification (source, {});
            withNotes = host.addPlaybackRegion (modification, { 0.0, 1.0, 0.0, 1.0, nullptr, juce::String ("Notes") });
            withoutNotes = host.addPlaybackRegion (modification, { 0.0, 1.0, 1.0, 1.0, nullptr, juce::String ("Silent") });
        });
        // The frequencies agree with the pitch numbers: 440 Hz is note 69, and 33 semitones lower,
        // 440 * 2^(-33/12) = 65.406 Hz, is note 36.
        controller().notes[withNotes] = { { 440.0f, 69, 0.5f, 0.25, 0.0, 0.125, 0.125 }, { 65.406f, 36, 1.0f, 0.5, 0.0, 0.25, 0.25 } };
    }

    NoteOfferingController& controller() { return host.getDocumentController<NoteOfferingController>(); }

    // Declared before the host, which is built from it and is therefore also destroyed before it.
    Factory factory = makeFactory<NoteOfferingController>();
    SimulatedHost host { factory };
    PlaybackRegion* withNotes = nullptr;
    PlaybackRegion* withoutNotes = nullptr;
};
} // namespace

TEST_F (PlugInNotes, TheHostReadsAvailabilityGradeAndEveryRecord)
{
    const auto content = host.readNoteContent (withNotes);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (content->grade, ContentGrade::detected);
    ASSERT_EQ (content->notes.size(), 2u);
    EXPECT_EQ (content->notes[0].pitchNumber, 69);
    // The braces make a temporary double, so the macro binds its reference to that copy and not to
    // the record's field.
    EXPECT_EQ (double { content->notes[1].startPosition }, 0.5);
    // No range was passed, so the controller was given a null one.
    EXPECT_FALSE (controller().lastRange.has_value());

    EXPECT_FALSE (host.readNoteContent (withoutNotes).has_value());
}

TEST_F (PlugInNotes, TheRangeTheHostAsksForReachesThePlugIn)
{
    host.readNoteContent (withNotes, TimeRange { 0.5, 0.25 });
    ASSERT_TRUE (controller().lastRange.has_value());
    // 0.5 and 0.25 are exact in binary, so plain equality is enough.
    EXPECT_EQ (controller().lastRange->start, 0.5);
    EXPECT_EQ (controller().lastRange->duration, 0.25);
}

TEST_F (PlugInNotes, OfferingNotesWithoutAReaderBreaksTheHostsRules)
{
    host.getContractChecker().expectViolations();
    // The region keeps its entry in the notes map, so it is still reported as available and the
    // host gets as far as asking for a reader.
    controller().makeNoReader = true;
    EXPECT_FALSE (host.readNoteContent (withNotes).has_value());
    // Asserted, because the next line reads the first violation.
    ASSERT_EQ (host.getContractChecker().getViolations().size(), 1u);
    EXPECT_TRUE (host.getContractChecker().getViolations()[0].contains ("made no reader"));
}
