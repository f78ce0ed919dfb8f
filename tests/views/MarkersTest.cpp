// The play-head marker and the loop handles on the ruler: placement, and dragging them
// through the window's peer with the simulated host recording the requests.

#include "views/BarTrack.h"

#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/views/TimelineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using lyrax::test::at;
using lyrax::test::PeerInput;
using lyrax::test::TimelineModels;
using Requests = std::vector<std::string>;

constexpr int rulerWidth = 1024;
constexpr int rulerHeight = 35;
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();

// The markers are moved sideways by a transform, which can hold half pixels where a component's
// bounds are whole numbers. Their bounds alone would not show where they are drawn.
float translationOf (const juce::Component& c)
{
    return c.getTransform().getTranslationX();
}

// Sixteen seconds across a 1024-pixel ruler: a pixel is 1/64 s.
class MarkersTest : public ::testing::Test
{
protected:
    MarkersTest()
    {
        m.show (0.0, 16.0);
        m.song.SetSnapToNoteValue (std::nullopt, false, "Off");
        ruler.setBounds (0, 0, rulerWidth, rulerHeight);
    }

    // The marker belongs to the ruler; the reference is a shorthand and needs the ruler to be
    // built before it.
    TimelineModels m;
    BarTrack ruler { m.playHead, m.viewModel, m.song, true };
    PlayheadMarker& marker = ruler.getPlayheadMarker();
};

TEST_F (MarkersTest, ThePlayheadMarkerPointsAtThePlayHeadOrHidesWhenItCannot)
{
    // The marker is 17 pixels wide: it is shifted by x + 2 − 8.5.
    struct Case
    {
        const char* name;
        double seconds;
        juce::Range<double> visible;
        int width;
        bool shown;
        float translation;
    };
    // At 2 s, x is 128 and the shift 128 - 6.5 = 121.5. Without a visible length or a width, x
    // counts as 0 and the marker stays visible, unlike the overlay's line, which hides. 1e30 s is
    // held at x 1e7; a time that does not fit a float hides the marker.
    const Case cases[] = {
        { "inside", 2.0, { 0.0, 16.0 }, rulerWidth, true, 121.5f },
        { "before the view", -1.0, { 0.0, 16.0 }, rulerWidth, true, -70.5f },
        { "no visible length", 2.0, { 0.0, 0.0 }, rulerWidth, true, -6.5f },
        { "no width", 2.0, { 0.0, 16.0 }, 0, true, -6.5f },
        { "huge", 1.0e30, { 0.0, 16.0 }, rulerWidth, true, 1.0e7f - 6.5f },
        { "beyond a float", 1.0e300, { 0.0, 16.0 }, rulerWidth, false, 0.0f },
        { "infinite", inf, { 0.0, 16.0 }, rulerWidth, false, 0.0f },
        { "not a number", nan, { 0.0, 16.0 }, rulerWidth, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        m.viewModel.visibleRange = c.visible;
        ruler.setSize (c.width, rulerHeight);
        ruler.placePlayheadMarker (c.seconds);
        EXPECT_EQ (marker.isVisible(), c.shown) << c.name;
        if (c.shown)
        {
            EXPECT_FLOAT_EQ (translationOf (marker), c.translation) << c.name;
        }
    }

    // It shows again at the next time that can be placed.
    m.viewModel.visibleRange = { 0.0, 16.0 };
    ruler.setSize (rulerWidth, rulerHeight);
    ruler.placePlayheadMarker (4.0);
    EXPECT_TRUE (marker.isVisible());
    EXPECT_FLOAT_EQ (translationOf (marker), 249.5f);
}

TEST_F (MarkersTest, MarkersFollowTheVisibleRange)
{
    m.setDisplayTime (4.0);
    // Changing the view is enough to move the marker, without a call to place it: (4 - 2) x 64 =
    // 128.
    m.show (2.0, 16.0);
    EXPECT_FLOAT_EQ (translationOf (marker), 128.0f - 6.5f);

    m.playHead.SetLoopingRange ({ 4.0f, 6.0f });
    ruler.onLoopEnableChanged (true);
    auto& loop = ruler.getLoopPointsMarker();
    // A handle is 13 pixels wide and centred on the middle of the pixel at its time, hence + 0.5
    // and - 6.5. The bar between the handles has whole-pixel bounds from 128 to 256.
    EXPECT_FLOAT_EQ (translationOf (loop.getBeginMarker()), 128.0f + 0.5f - 6.5f);
    EXPECT_FLOAT_EQ (translationOf (loop.getEndMarker()), 256.0f + 0.5f - 6.5f);
    EXPECT_EQ (loop.getCentreMarker().getBounds(), juce::Rectangle<int> (128, 0, 128, 19));

    m.show (0.0, 16.0);
    EXPECT_FLOAT_EQ (translationOf (loop.getBeginMarker()), 256.0f + 0.5f - 6.5f);
    EXPECT_EQ (loop.getCentreMarker().getBounds(), juce::Rectangle<int> (256, 0, 128, 19));
}

TEST_F (MarkersTest, LoopHandlesAreShieldsAndTheirOutlineIsTheirHitArea)
{
    m.playHead.SetLoopingRange ({ 4.0f, 6.0f });
    ruler.onLoopEnableChanged (true);
    auto& begin = ruler.getLoopPointsMarker().getBeginMarker();

    ASSERT_EQ (begin.getBounds().getWidth(), LoopPointsMarker::handleWidth);
    ASSERT_EQ (begin.getHeight(), 19);
    // Positions are local to the handle. Its point is at the middle of the bottom edge, x 6 of 13;
    // the upper corner belongs to the shield, while the lower corners do not.
    EXPECT_TRUE (begin.hitTest (6, 18)); // the point
    EXPECT_TRUE (begin.hitTest (1, 1));
    EXPECT_FALSE (begin.hitTest (1, 17)); // beside the point
    EXPECT_FALSE (begin.hitTest (12, 17));
}

//==============================================================================
class MarkersXDisplay : public MarkersTest
{
protected:
    MarkersXDisplay()
    {
        window.addAndMakeVisible (ruler);
        m.setDisplayTime (2.0);
        ruler.placePlayheadMarker (2.0);
    }

    // Puts the loop in place as the host would report it: the range and flag first, then the
    // notification that makes the ruler show its handles. Requests made by this setup are dropped
    // so that a test sees those of its gesture.
    void loopOn (juce::Range<float> range)
    {
        m.playHead.SetLoopingRange (range);
        m.playHead.isLooping = true;
        ruler.onLoopEnableChanged (true);
        m.takeRequests();
    }

    lyrax::test::TestWindow window { rulerWidth, rulerHeight };
};

TEST_F (MarkersXDisplay, DraggingThePlayheadMarkerMovesThePlayHeadFromItsPoint)
{
    PeerInput input (ruler);
    // With the play head at 2 s the marker covers x 120.5 to 137.5, and y 25 is below the loop
    // strip, so the press cannot take hold of a handle.
    input.press (at (129, 25)); // on the marker
    EXPECT_EQ (m.viewModel.userInteractionCount, 1);
    input.dragTo (at (201, 25));
    // The point is half the marker's width right of the mouse: (201 + 8.5) / 64 s.
    EXPECT_EQ (m.takeRequests(), (Requests { "position 3.2734375" }));

    input.dragTo (at (-100, 25));
    input.release (at (-100, 25));
    EXPECT_EQ (m.takeRequests(), (Requests { "position 0" })); // never before 0
    EXPECT_EQ (m.viewModel.userInteractionCount, 0);
}

TEST_F (MarkersXDisplay, HandlesPushedAcrossStopAtTheOtherHandle)
{
    struct Case
    {
        const char* name;
        int pressX;
        int dragX;
        juce::Range<float> loop;
    };
    // A handle goes to the time under the mouse. 400 is 6.25 s, past the end at 4 s, so the begin
    // stops there and the loop has no length; the handles never swap. The begin also stops at 0,
    // whereas 300 / 64 = 4.6875 s is free for the end.
    const Case cases[] = {
        { "begin to the right", 128, 400, { 4.0f, 4.0f } },
        { "end to the left", 256, 40, { 2.0f, 2.0f } },
        { "begin left of 0", 128, -200, { 0.0f, 4.0f } },
        { "end further right", 256, 300, { 2.0f, 4.6875f } },
    };

    for (const auto& c : cases)
    {
        loopOn ({ 2.0f, 4.0f });
        PeerInput input (ruler);
        input.press (at (c.pressX, 8));
        EXPECT_EQ (m.viewModel.userInteractionCount, 1) << c.name;
        input.dragTo (at (c.dragX, 8));
        input.release (at (c.dragX, 8));
        EXPECT_EQ (m.playHead.loopRange.load(), c.loop) << c.name;
        EXPECT_EQ (m.viewModel.userInteractionCount, 0) << c.name;
    }
}

TEST_F (MarkersXDisplay, HandlesSnapUnlessShiftIsHeldButTheBarMovesTheLoopAsItIs)
{
    m.song.SetSnapToNoteValue (1.0, false, "1/4"); // half a second at 120 BPM

    loopOn ({ 2.0f, 4.0f });
    PeerInput input (ruler);
    input.press (at (128, 8));
    // 2.34375 s is 4.69 quarters, so the begin snaps to the fifth, 2.5 s. The same drag with Shift
    // below keeps the exact time.
    input.dragTo (at (150, 8)); // 2.34 s
    input.release (at (150, 8));
    EXPECT_EQ (m.playHead.loopRange.load(), juce::Range<float> (2.5f, 4.0f));

    loopOn ({ 2.0f, 4.0f });
    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    input.press (at (128, 8), shiftLeft);
    input.dragTo (at (150, 8));
    input.release (at (150, 8));
    EXPECT_EQ (m.playHead.loopRange.load(), juce::Range<float> (2.34375f, 4.0f));

    // The bar: 2.25 s to the left, before 0 and off the grid.
    loopOn ({ 2.0f, 4.0f });
    // x 192 is the middle of the loop, between the handles. Moving 144 pixels left takes 2.25 s
    // off both ends, so the length of 2 s is kept; the limit at 0 that holds for the begin handle
    // does not apply.
    input.press (at (192, 8));
    input.dragTo (at (48, 8));
    input.release (at (48, 8));
    EXPECT_EQ (m.playHead.loopRange.load(), juce::Range<float> (-0.25f, 1.75f));
    EXPECT_EQ (m.takeRequests().back(), "cycle -0.25+2");
}

TEST_F (MarkersXDisplay, DoubleClickingAHandleSwitchesLoopingOff)
{
    loopOn ({ 2.0f, 4.0f });
    PeerInput input (ruler);
    input.click (at (128, 8));
    input.click (at (128, 8));

    // The first of the two clicks asks for nothing, and switching off leaves the stored range as
    // it was, so the same loop can be switched on again.
    EXPECT_EQ (m.takeRequests(), (Requests { "cycle off" }));
    EXPECT_FALSE (ruler.getLoopPointsMarker().isVisible()); // the strip hides at once
    EXPECT_EQ (m.viewModel.userInteractionCount, 0);
    EXPECT_EQ (m.playHead.loopRange.load(), juce::Range<float> (2.0f, 4.0f));
}

TEST_F (MarkersXDisplay, AClickBesideAHandlesOutlineReachesTheRuler)
{
    loopOn ({ 4.0f, 6.0f });
    // The begin handle spans x 250 to 263; its lower corners are outside its shield.
    PeerInput (ruler).click (at (251, 20));
    // y 20 is below the selection band, so the ruler takes the click as a move of the play head to
    // 251 / 64 s.
    EXPECT_EQ (m.takeRequests(), (Requests { "position 3.921875" }));
    EXPECT_EQ (m.playHead.loopRange.load(), juce::Range<float> (4.0f, 6.0f));

    // Away from the handles the strip lets clicks through too.
    PeerInput (ruler).click (at (500, 19));
    // x 500 is right of the loop, which ends at x 384, and y 19 is still inside the strip's
    // bounds, so the strip must have let the click pass.
    EXPECT_EQ (m.takeRequests(), (Requests { "position 7.8125" }));
}
} // namespace
