/*
 * Checks which time a position query answers from a faked REAPER host and when the host interface
 * is held or released. The fixture resets the shared fake state, and each test then passes a host
 * to setHost and reads queryPosition. While the project is unknown one interface reference stays
 * held for later look-ups, and finding the project or changing the host gives it back. The
 * reference count therefore shows how far the look-up got.
 */
#include "plugin/ReaperPlaybackPosition.h"
#include "tests/plugin/FakeReaperHost.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::ReaperHostApplication;
using lyrax::ReaperPlaybackPosition;
using namespace lyrax::test;

class ReaperPlaybackPositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state is not a fixture member, so without this reset the play state and call count
        // of an earlier test would carry over.
        reaper = {};
        reaper.expectedProject = &projectObject;
        reaper.playPosition = 12.0;
        reaper.cursorPosition = 3.0;
        fakeReaper.project = &projectObject;
    }

    // Only the address matters: it serves as the project's identity.
    int projectObject = 0;
    FakeReaper fakeReaper;
    FakeHost reaperHost { &fakeReaper };
};

TEST (ReaperHostApplicationId, HoldsTheInterfaceIdBytesInOrder)
{
    const unsigned char expected[16] = { 0x79, 0x65, 0x5E, 0x36, 0x77, 0xEE, 0x42, 0x67,
                                         0xA5, 0x73, 0xFE, 0xF7, 0x49, 0x12, 0xC2, 0x7C };
    EXPECT_EQ (std::memcmp (ReaperHostApplication::iid, expected, sizeof (expected)), 0);
}

TEST_F (ReaperPlaybackPositionTest, ShowsThePlayPositionWhilePlayingOrPausedAndTheCursorOtherwise)
{
    struct Case
    {
        int playState;
        double expected;
    };

    // The value is a set of bits: 5 is 4 + 1, so the play bit selects 12.0, while 4 alone has
    // neither bit 1 nor bit 2 and falls back to 3.0.
    const Case cases[] = {
        { 0, 3.0 },  // stopped: the edit cursor
        { 1, 12.0 }, // playing
        { 2, 12.0 }, // paused
        { 5, 12.0 }, // recording
        { 4, 3.0 },  // no play or pause bit
    };

    ReaperPlaybackPosition position;
    position.setHost (&reaperHost);
    EXPECT_EQ (fakeReaper.references, 0); // the project was found at once

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.playState);
        reaper.playState = c.playState;
        EXPECT_EQ (position.queryPosition (true), c.expected);
    }

    EXPECT_FALSE (reaper.wrongProject);
}

TEST_F (ReaperPlaybackPositionTest, AnswersNothingWhileTheProcessorIsNotBoundToAra)
{
    ReaperPlaybackPosition position;
    position.setHost (&reaperHost);
    reaper.playState = 1;

    EXPECT_FALSE (position.queryPosition (false).has_value());
    // An empty answer alone would not show that the host's functions were left uncalled.
    EXPECT_EQ (reaper.calls, 0);
}

TEST_F (ReaperPlaybackPositionTest, AHostThatIsNotReaperLeavesItEmpty)
{
    FakeHost otherHost { nullptr };
    ReaperPlaybackPosition position;
    position.setHost (&otherHost);
    EXPECT_FALSE (position.queryPosition (true).has_value());

    position.setHost (nullptr);
    EXPECT_FALSE (position.queryPosition (true).has_value());
}

TEST_F (ReaperPlaybackPositionTest, AReaperWithoutOneOfTheFunctionsIsReleasedAndUnused)
{
    for (const char* missing : { "GetPlayPositionEx", "GetCursorPositionEx", "GetPlayStateEx" })
    {
        SCOPED_TRACE (missing);
        // A fresh fake for each pass keeps exactly one function missing at a time.
        FakeReaper incomplete;
        incomplete.project = &projectObject;
        incomplete.functions.erase (missing);
        FakeHost host { &incomplete };

        ReaperPlaybackPosition position;
        position.setHost (&host);
        EXPECT_EQ (incomplete.references, 0);
        // The project is available here, so zero queries means the look-up was not even begun.
        EXPECT_EQ (incomplete.parentQueries, 0);
        EXPECT_FALSE (position.queryPosition (true).has_value());
    }
    EXPECT_EQ (reaper.calls, 0);
}

TEST_F (ReaperPlaybackPositionTest, AProjectUnknownAtFirstIsFoundLaterAndTheInterfaceReleased)
{
    fakeReaper.project = nullptr;
    ReaperPlaybackPosition position;
    position.setHost (&reaperHost);
    EXPECT_EQ (fakeReaper.references, 1); // kept for a later look-up

    EXPECT_FALSE (position.queryPosition (true).has_value());
    // A failed query neither drops the held reference nor adds a second one.
    EXPECT_EQ (fakeReaper.references, 1);

    fakeReaper.project = &projectObject; // as prepareToPlay would find it
    position.resolveProject();
    EXPECT_EQ (fakeReaper.references, 0);

    reaper.playState = 2;
    EXPECT_EQ (position.queryPosition (true), 12.0);
}

TEST_F (ReaperPlaybackPositionTest, TheQueryItselfFindsAProjectThatAppearedLater)
{
    fakeReaper.project = nullptr;
    ReaperPlaybackPosition position;
    position.setHost (&reaperHost);

    fakeReaper.project = &projectObject;
    EXPECT_EQ (position.queryPosition (true), 3.0);
    EXPECT_EQ (fakeReaper.references, 0);
}

TEST_F (ReaperPlaybackPositionTest, ANewHostStartsOverAndDestructionReleasesTheInterface)
{
    fakeReaper.project = nullptr;
    {
        ReaperPlaybackPosition position;
        position.setHost (&reaperHost);
        EXPECT_EQ (fakeReaper.references, 1);

        position.setHost (nullptr);
        EXPECT_EQ (fakeReaper.references, 0);
        // With the project now available, an empty answer can only come from the old host being
        // forgotten.
        fakeReaper.project = &projectObject;
        EXPECT_FALSE (position.queryPosition (true).has_value());

        // Hiding the project again makes setHost keep its reference, which leaves the destructor
        // something to release at the end of the block.
        fakeReaper.project = nullptr;
        position.setHost (&reaperHost);
        EXPECT_EQ (fakeReaper.references, 1);
    }
    EXPECT_EQ (fakeReaper.references, 0);
}
} // namespace
