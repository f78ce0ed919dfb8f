/*
 * Checks how the view model limits, scrolls and zooms the visible part of a song, and which
 * changes it announces. The fixture ties one ViewModel to a PlayHeadState, which supplies the play
 * time and the host loop, and to a listener that records notifications. Tests usually set the
 * total range before the visible range, because both the limits and the zoom depend on the song
 * length. Steps within a test build on the view left by the step before, so their order matters.
 */
#include "model/ViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Range = juce::Range<double>;

// Stores the visible ranges themselves but only counts the other notifications, which is enough to
// show that a repeated value was not announced twice.
class CountingListener : public ViewModel::Listener
{
public:
    void onVisibleRangeChanged (const Range& range) override { visible.push_back (range); }
    void onTotalRangeChanged (const Range&) override { ++totals; }
    void onSelectedRangeChanged (const juce::Range<float>&) override { ++selections; }
    void onHostSelectedRangeChanged (const juce::Range<float>&) override { ++hostSelections; }
    void onVerticalTotalRangeChanged (double) override { ++verticalTotals; }
    void onVerticalVisibleRangeChanged (const Range&) override { ++verticalRanges; }

    std::vector<Range> visible;
    int totals = 0, selections = 0, hostSelections = 0, verticalTotals = 0, verticalRanges = 0;
};

class ViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override { model.listeners.add (&listener); }

    // The play-head time the view model reads when zooming around the play head.
    void showPlayHeadAt (double seconds)
    {
        // The lambda copies the seconds, since it is stored and can run after this function has
        // returned. Setting needsRefresh keeps a display time cached for an earlier position from
        // being used again.
        playHead.hostPlayPosition = [seconds] { return std::optional<double> (seconds); };
        playHead.displayTimeCache->needsRefresh = true;
    }

    // Declared before the model, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the play head outlives the model.
    PlayHeadState playHead;
    ViewModel model { playHead };
    CountingListener listener;
};

// Compares both ends with a small tolerance, because the ranges come from floating-point sums and
// products.
void expectRange (const Range& actual, double start, double end)
{
    EXPECT_NEAR (actual.getStart(), start, 1e-9);
    EXPECT_NEAR (actual.getEnd(), end, 1e-9);
}

TEST_F (ViewModelTest, KeepsTheVisibleRangeLongEnoughAndInsideTheSong)
{
    struct Case
    {
        const char* name;
        double totalEnd;
        Range requested;
        Range expected;
    };

    // A range before the start is shifted and keeps its length of 5, while one past the end loses
    // its tail. The minimum of 0.01 s does not hold for a request that lies wholly after the end:
    // it collapses to length 0.
    const Case cases[] = {
        { "too short: 0.01 s from the same start", 100.0, { 5.0, 5.005 }, { 5.0, 5.01 } },
        { "before the start: moved to 0", 100.0, { -2.0, 3.0 }, { 0.0, 5.0 } },
        { "past the end: cut", 10.0, { 8.0, 12.0 }, { 8.0, 10.0 } },
        { "past a short song: kept", 2.0, { 1.0, 4.0 }, { 1.0, 4.0 } },
        { "after the end: empty at the end", 10.0, { 12.0, 15.0 }, { 10.0, 10.0 } },
        { "inside: unchanged", 10.0, { 2.0, 6.0 }, { 2.0, 6.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model.setTotalRange ({ 0.0, c.totalEnd });
        // Written directly, not through the setter, so that no case starts from the view its
        // predecessor left.
        model.visibleRange = {};
        model.setVisibleRange (c.requested);
        expectRange (model.visibleRange, c.expected.getStart(), c.expected.getEnd());
        EXPECT_NEAR (model.visibleLength, c.expected.getLength(), 1e-9);
    }
}

// The zoom is the visible length divided by the song length: 5 / 10 = 0.5, then 5 / 20 = 0.25. An
// equal range must not notify again, but the call still has to refresh the zoom because the song
// length has changed meanwhile.
TEST_F (ViewModelTest, TheSameVisibleRangeNotifiesOnceButRecomputesTheZoom)
{
    model.setTotalRange ({ 0.0, 10.0 });
    model.setVisibleRange ({ 0.0, 5.0 });
    EXPECT_DOUBLE_EQ (model.zoomFactor, 0.5);

    model.setTotalRange ({ 0.0, 20.0 });
    model.setVisibleRange ({ 0.0, 5.0 });
    EXPECT_EQ (listener.visible.size(), 1u);
    EXPECT_DOUBLE_EQ (model.zoomFactor, 0.25);

    // 0.02 / 20 gives 0.001, which is below zoomMin.
    model.setVisibleRange ({ 0.0, 0.02 });
    EXPECT_DOUBLE_EQ (model.zoomFactor, model.zoomMin); // clamped
}

TEST_F (ViewModelTest, AnEmptySongGivesTheLargestZoom)
{
    model.zoomFactor = 0.5;
    model.setVisibleRange ({ 0.0, 4.0 });
    EXPECT_EQ (model.zoomFactor, 1.0);
}

TEST_F (ViewModelTest, ChangesNotifyOnlyWhenTheValueChanges)
{
    model.setTotalRange ({ 0.0, 10.0 });
    model.setTotalRange ({ 0.0, 10.0 });
    model.setSelectedRange ({ 1.0f, 2.0f });
    model.setSelectedRange ({ 1.0f, 2.0f });
    model.setHostSelectedRange ({ 3.0f, 4.0f });
    model.setHostSelectedRange ({ 3.0f, 4.0f });
    model.SetVerticalTotalRange (88.0);
    model.SetVerticalTotalRange (88.0);
    model.SetVerticalVisibleRange ({ 10.0, 40.0 });
    model.SetVerticalVisibleRange ({ 10.0, 40.0 });

    EXPECT_EQ (listener.totals, 1);
    EXPECT_EQ (listener.selections, 1);
    EXPECT_EQ (listener.hostSelections, 1);
    EXPECT_EQ (listener.verticalTotals, 1);
    EXPECT_EQ (listener.verticalRanges, 1);
    EXPECT_EQ (model.hostSelectedRange, juce::Range<float> (3.0f, 4.0f));
    EXPECT_EQ (model.verticalTotal, 88.0);
    EXPECT_TRUE (listener.visible.empty()); // a new total range leaves the view alone
}

// Relies on the default autoScrollMode. A page turn keeps the length and puts the time 10 % into
// the view: 9.5 - 0.1 * 10 = 8.5. For 99.5 that would give 98.5 to 108.5, so the page is moved
// back to end at 100.
TEST_F (ViewModelTest, PageModeTurnsThePageWhenThePlayHeadPassesNinetyPercent)
{
    model.setTotalRange ({ 0.0, 100.0 });
    model.setVisibleRange ({ 0.0, 10.0 });

    model.updateVisibleRangeToShowTime (8.5, false);
    expectRange (model.visibleRange, 0.0, 10.0);

    model.updateVisibleRangeToShowTime (9.5, false);
    expectRange (model.visibleRange, 8.5, 18.5); // the play head now at 10 %

    model.updateVisibleRangeToShowTime (2.0, false); // jumped back before the view
    expectRange (model.visibleRange, 1.0, 11.0);

    model.updateVisibleRangeToShowTime (99.5, false); // near the end: the page ends there
    expectRange (model.visibleRange, 90.0, 100.0);
}

// At 9.5 the page would normally turn. It holds only if looping is on and the loop lies completely
// inside the view; the second and third steps each break one of these conditions.
TEST_F (ViewModelTest, PageModeStaysStillWhileTheHostLoopIsOnAndInView)
{
    model.setTotalRange ({ 0.0, 100.0 });
    model.setVisibleRange ({ 0.0, 10.0 });
    playHead.loopRange = juce::Range<float> (2.0f, 8.0f);

    playHead.isLooping = true;
    model.updateVisibleRangeToShowTime (9.5, false);
    expectRange (model.visibleRange, 0.0, 10.0);

    playHead.loopRange = juce::Range<float> (2.0f, 12.0f); // no longer fully in view
    model.updateVisibleRangeToShowTime (9.5, false);
    expectRange (model.visibleRange, 8.5, 18.5);

    // The previous step turned the page, so the view is put back before the loop flag is tested
    // alone.
    model.setVisibleRange ({ 0.0, 10.0 });
    playHead.loopRange = juce::Range<float> (2.0f, 8.0f);
    playHead.isLooping = false;
    model.updateVisibleRangeToShowTime (9.5, false);
    expectRange (model.visibleRange, 8.5, 18.5);
}

// The view starts half its length before the play head: 8 - 5 = 3. For 3 that would be -2, and for
// 17 it would be 12 to 22, so both are shifted back inside the song at full length.
TEST_F (ViewModelTest, ContinuousModeCentresThePlayHeadUntilTheSongEnds)
{
    model.autoScrollMode = 2;
    model.setTotalRange ({ 0.0, 20.0 });
    model.setVisibleRange ({ 0.0, 10.0 });

    model.updateVisibleRangeToShowTime (3.0, false);
    expectRange (model.visibleRange, 0.0, 10.0); // cannot start before 0

    model.updateVisibleRangeToShowTime (8.0, false);
    expectRange (model.visibleRange, 3.0, 13.0);

    model.updateVisibleRangeToShowTime (17.0, false);
    expectRange (model.visibleRange, 10.0, 20.0); // the view stops at the end
    model.updateVisibleRangeToShowTime (19.0, false);
    expectRange (model.visibleRange, 10.0, 20.0); // and the play head moves on
}

TEST_F (ViewModelTest, OtherScrollModesNeverMoveTheView)
{
    model.autoScrollMode = 0;
    model.setTotalRange ({ 0.0, 100.0 });
    model.setVisibleRange ({ 0.0, 10.0 });
    // 50 s is far outside the view, where the page and continuous modes would both move it.
    model.updateVisibleRangeToShowTime (50.0, false);
    expectRange (model.visibleRange, 0.0, 10.0);
}

// The reference keeps its relative position in the view. With the play head at 14 in 10 to 30 the
// fraction is 4 / 20 = 0.2; zoom 0.1 of 100 s gives a length of 10, so the view becomes 12 to 22.
TEST_F (ViewModelTest, ZoomingKeepsTheReferencePointInPlace)
{
    struct Case
    {
        ViewModel::ZoomRefPoint reference;
        double fixedPoint;
    };

    const Case cases[] = {
        { ViewModel::zoomAtPlayHead, 14.0 },
        { ViewModel::zoomAtVisibleStart, 10.0 },
        { ViewModel::zoomAtVisibleCentre, 20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.reference));
        model.setTotalRange ({ 0.0, 100.0 });
        model.setVisibleRange ({ 10.0, 30.0 });
        model.zoomRefPoint = c.reference;
        showPlayHeadAt (14.0);

        // Has to be taken before setZoom, which replaces the visible range.
        const auto before = (c.fixedPoint - model.visibleRange.getStart()) / model.visibleRange.getLength();
        model.setZoom (0.1);

        EXPECT_DOUBLE_EQ (model.zoomFactor, 0.1);
        EXPECT_NEAR (model.visibleRange.getLength(), 10.0, 1e-9);
        const auto after = (c.fixedPoint - model.visibleRange.getStart()) / model.visibleRange.getLength();
        EXPECT_NEAR (after, before, 1e-9);
    }
}

TEST_F (ViewModelTest, ZoomIsClampedAndNeedsASong)
{
    model.setVisibleRange ({ 0.0, 4.0 });
    model.setZoom (0.5); // no song yet
    expectRange (model.visibleRange, 0.0, 4.0);

    model.setTotalRange ({ 0.0, 1000.0 });
    model.setVisibleRange ({ 0.0, 100.0 });
    model.zoomRefPoint = ViewModel::zoomAtVisibleStart;
    // 0.0001 of 1000 s would show 0.1 s; the clamp to zoomMin leaves 3 s instead.
    model.setZoom (0.0001);
    EXPECT_EQ (model.zoomFactor, model.zoomMin);
    expectRange (model.visibleRange, 0.0, 3.0);

    model.setZoom (5.0);
    EXPECT_EQ (model.zoomFactor, 1.0);
    expectRange (model.visibleRange, 0.0, 1000.0);
}

// An empty view has no relative position to keep, as the fraction would divide by zero. The new
// length, 0.2 * 10 = 2, is therefore centred on the reference: 4 gives 3 to 5.
TEST_F (ViewModelTest, ZoomingAnEmptyViewCentresTheNewLengthOnTheReference)
{
    model.setTotalRange ({ 0.0, 10.0 });
    model.setVisibleRange ({ 12.0, 15.0 }); // after the end: empty at 10
    ASSERT_TRUE (model.visibleRange.isEmpty());

    model.zoomRefPoint = ViewModel::zoomAtPlayHead;
    showPlayHeadAt (4.0);
    model.setZoom (0.2);
    expectRange (model.visibleRange, 3.0, 5.0);

    model.setVisibleRange ({ 12.0, 15.0 });
    model.zoomRefPoint = ViewModel::zoomAtVisibleCentre; // the empty range's point, 10
    model.setZoom (0.2);
    // Centring on 10 would give 9 to 11, which is shifted back by 1 to end with the song.
    expectRange (model.visibleRange, 8.0, 10.0); // kept inside the song
    EXPECT_TRUE (std::isfinite (model.visibleRange.getStart()));
}
} // namespace
