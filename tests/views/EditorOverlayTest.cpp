// The overlay over the ruler and the rows: the thinning grid counted from a recording
// graphics context, the selection, the loop and the play-head line.

#include "views/EditorOverlayComponent.h"

#include "tests/support/PeerInput.h"
#include "tests/views/TimelineTestSupport.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using lyrax::test::TimelineModels;

constexpr int width = 1024;
constexpr int height = 300;

class EditorOverlayTest : public ::testing::Test
{
protected:
    // The ruler covers the top 35 pixels of the overlay from the same left edge, so x means the
    // same time in both and the grid begins at y 35.
    EditorOverlayTest()
    {
        ruler.setBounds (0, 0, width, 35);
        overlay.setBounds (0, 0, width, height);
        m.show (0.0, 16.0);
    }

    /** Shows bars `barPixels` wide from time 0. */
    void showBarsOf (double barPixels)
    {
        // Solves the view length for the bar width: a bar of 2 s drawn 208 pixels wide needs 2 x
        // 1024 / 208 = 9.85 s in view.
        m.show (0.0, m.song.barSeconds() * width / barPixels);
    }

    struct Lines
    {
        int bar = 0;
        int beat = 0;
        int subdivision = 0;
    };

    /** The grid lines whose centre lies strictly between two x positions. */
    Lines linesBetween (double fromX, double toX)
    {
        // The overlay takes its grid colours afresh when it paints, so it has to be painted before
        // the drawer's colours are compared with the recorded fills.
        const auto record = lyrax::test::paintRecorded (overlay);
        const auto& drawer = overlay.getGridDrawer();
        Lines lines;
        for (const auto& fill : record.fills)
        {
            const auto centre = fill.area.getCentreX();
            // The bounds are exclusive, so a range from one bar line to the next counts just what
            // lies inside the bar. Width 1 and top 35 keep the shading and the loop's lines out of
            // the count.
            if (centre <= fromX || centre >= toX || fill.area.getWidth() != 1.0f || fill.area.getY() != 35.0f)
                continue;
            if (fill.colour == drawer.getBarColour())
                ++lines.bar;
            else if (fill.colour == drawer.getBeatColour())
                ++lines.beat;
            else if (fill.colour == drawer.getSubdivisionColour())
                ++lines.subdivision;
        }
        return lines;
    }

    // The overlay refers to the ruler and both refer to the models, so these three have to stay in
    // this order.
    TimelineModels m;
    BarTrack ruler { m.playHead, m.viewModel, m.song, true };
    EditorOverlayComponent overlay { m.playHead, m.viewModel, m.song, ruler };
};

TEST_F (EditorOverlayTest, GridColoursAreTheRulersGridColourAtThreeStrengths)
{
    const auto grid = ruler.findColour (LyraxColourIds::gridLineColourId);
    // The alphas below are absolute and match the strengths only for an opaque grid colour: 242 is
    // 0.95 x 255, rounded.
    ASSERT_EQ (grid.getAlpha(), 255);
    EXPECT_EQ (overlay.getGridDrawer().getBarColour(), grid.withAlpha (static_cast<juce::uint8> (242)));
    EXPECT_EQ (overlay.getGridDrawer().getBeatColour(), grid.withAlpha (static_cast<juce::uint8> (153)));
    EXPECT_EQ (overlay.getGridDrawer().getSubdivisionColour(), grid.withAlpha (static_cast<juce::uint8> (82)));

    // Taken again at every paint.
    ruler.setColour (LyraxColourIds::gridLineColourId, juce::Colour (0x80ffffff));
    // Setting the colour on the ruler alone does not reach the drawer; this paint does. 121.6 is
    // rounded to 122, which is 0x7a.
    lyrax::test::paintRecorded (overlay);
    EXPECT_EQ (overlay.getGridDrawer().getBarColour(), juce::Colour (0x7affffff)); // 128 x 0.95 = 121.6
}

TEST_F (EditorOverlayTest, SixteenthsThinOutAsTheViewZoomsOutIn4_4)
{
    m.song.SetSnapToNoteValue (0.25, false, "1/16");
    struct Case
    {
        double sixteenthPixels;
        int beat;
        int subdivision;
    };
    // Cells are merged in steps of two until they are wide enough. 13 pixels stay, giving 15 lines
    // inside the bar, 3 of them beats. 11 become 22, so 7 lines. 5 need a factor of 4 and leave
    // the beats. 2 need a factor of 8, which leaves the middle of the bar, and at 1 a whole bar of
    // 16 pixels is one cell.
    for (const auto& c : { Case { 13.0, 3, 12 }, Case { 11.0, 3, 4 }, Case { 5.0, 3, 0 }, Case { 2.0, 1, 0 }, Case { 1.0, 0, 0 } })
    {
        const auto bar = 16.0 * c.sixteenthPixels;
        showBarsOf (bar);
        const auto lines = linesBetween (0.0, bar);
        EXPECT_EQ (lines.bar, 0) << c.sixteenthPixels;
        EXPECT_EQ (lines.beat, c.beat) << c.sixteenthPixels;
        EXPECT_EQ (lines.subdivision, c.subdivision) << c.sixteenthPixels;
        EXPECT_EQ (linesBetween (-1.0, 1.0).bar, 1) << "the bar line at 0";
    }
}

TEST_F (EditorOverlayTest, In3_4TheThinningStopsAtThreeCellsABar)
{
    m.song.setMetre (120.0, 3, 4);
    m.song.SetSnapToNoteValue (0.25, false, "1/16");
    struct Case
    {
        double barPixels;
        int beat;
        int subdivision;
    };
    // 12 sixteenths a bar, then 6, then 3; past that the factor doubles once more and no
    // line is left inside a bar.
    for (const auto& c : { Case { 150.0, 2, 9 }, Case { 100.0, 2, 3 }, Case { 50.0, 2, 0 }, Case { 20.0, 0, 0 }, Case { 3.0, 0, 0 } })
    {
        // At 150 pixels a sixteenth is 12.5 wide and all 11 inner lines stay, 2 beats and 9
        // subdivisions. At 100 it is 8.3, so pairs of 16.7 leave 5 lines. At 50 a factor of 4
        // leaves the two beats.
        showBarsOf (c.barPixels);
        const auto lines = linesBetween (0.0, c.barPixels);
        EXPECT_EQ (lines.beat, c.beat) << c.barPixels;
        EXPECT_EQ (lines.subdivision, c.subdivision) << c.barPixels;
    }
}

TEST_F (EditorOverlayTest, TripletsAndNoSnappingDivideTheBarByTheirOwnCells)
{
    m.song.setMetre (120.0, 3, 4);
    m.song.SetSnapToNoteValue (1.0 / 3.0, false, "1/8T"); // nine cells a bar, every third a beat
    // The cells are 33 pixels wide, far too wide to be thinned, so all eight inner lines are
    // drawn.
    showBarsOf (300.0);
    auto lines = linesBetween (0.0, 300.0);
    EXPECT_EQ (lines.beat, 2);
    EXPECT_EQ (lines.subdivision, 6);

    m.song.setMetre (120.0, 4, 4);
    m.song.SetSnapToNoteValue (std::nullopt, false, "Off"); // one cell a bar: bar lines only
    showBarsOf (300.0);
    lines = linesBetween (0.0, 300.0);
    EXPECT_EQ (lines.beat + lines.subdivision, 0);
    EXPECT_EQ (linesBetween (-1.0, 1.0).bar, 1);
}

TEST_F (EditorOverlayTest, TheSelectionIsShadedBetweenItsRoundedEnds)
{
    const auto shade = overlay.findColour (LyraxColourIds::timeSelectionColourId).withAlpha (static_cast<juce::uint8> (0x80));
    struct Case
    {
        const char* name;
        juce::Range<float> range;
        std::vector<juce::Rectangle<float>> fills;
    };
    // The ends are rounded to the nearest pixel, not cut off: 2.01 s is x 128.64 and becomes 129,
    // 2.992 s is 191.49 and becomes 191, which leaves a width of 62. The shade keeps 2 pixels
    // clear at the top and bottom of the 300.
    const Case cases[] = {
        { "a range", { 2.0f, 3.0f }, { { 128.0f, 2.0f, 64.0f, 296.0f } } },
        { "rounded ends", { 2.01f, 2.992f }, { { 129.0f, 2.0f, 62.0f, 296.0f } } },
        { "zero length", { 2.0f, 2.0f }, {} },
    };
    for (const auto& c : cases)
    {
        m.viewModel.setSelectedRange (c.range);
        std::vector<juce::Rectangle<float>> fills;
        for (const auto& fill : lyrax::test::paintRecorded (overlay).fillsIn (shade))
            fills.push_back (fill.area);
        EXPECT_EQ (fills, c.fills) << c.name;
    }
}

TEST_F (EditorOverlayTest, TheLoopIsShadedOutsideAndMarkedOnlyWhileLooping)
{
    const auto outside = overlay.findColour (LyraxColourIds::loopOutsideColourId);
    const auto boundary = overlay.findColour (LyraxColourIds::loopPointsColourId);
    // Starting the view at 1 s shows that the start is subtracted: the loop's ends are at (3 - 1)
    // x 64 = 128 and (5 - 1) x 64 = 256.
    m.show (1.0, 16.0);
    m.playHead.SetLoopingRange ({ 3.0f, 5.0f });

    // The range is set but looping is still off, so neither shade nor boundary may appear.
    auto record = lyrax::test::paintRecorded (overlay);
    EXPECT_TRUE (record.fillsIn (outside).empty());
    EXPECT_TRUE (record.fillsIn (boundary).empty());

    m.playHead.isLooping = true;
    record = lyrax::test::paintRecorded (overlay);
    std::vector<juce::Rectangle<float>> shades, lines;
    for (const auto& fill : record.fillsIn (outside))
        shades.push_back (fill.area);
    for (const auto& fill : record.fillsIn (boundary))
        lines.push_back (fill.area);

    // The right shade starts at 257, after the one-pixel line at 256, and runs to 1024. The shades
    // begin at y 34, one pixel above the ruler's bottom edge, while the lines reach up to y 18,
    // the ruler's split.
    EXPECT_EQ (shades, (std::vector<juce::Rectangle<float>> { { 0.0f, 34.0f, 128.0f, 266.0f }, { 257.0f, 34.0f, 767.0f, 266.0f } }));
    EXPECT_EQ (lines, (std::vector<juce::Rectangle<float>> { { 128.0f, 18.0f, 1.0f, 282.0f }, { 256.0f, 18.0f, 1.0f, 282.0f } }));

    // A loop the host reports as not finite is not drawn.
    m.playHead.loopRange = juce::Range<float> (3.0f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE (lyrax::test::paintRecorded (overlay).fillsIn (boundary).empty());
}

TEST_F (EditorOverlayTest, ThePlayheadLineStandsAtThePlayHeadOrHides)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double seconds;
        juce::Range<double> visible;
        int overlayWidth;
        std::optional<juce::Rectangle<int>> bounds;
    };
    // The component is 4 pixels wide and starts one pixel left of the time, so 128 gives 127. Here
    // the x is truncated: 128.64 still gives 127. A huge but finite time is held at x 10000000,
    // which fits an int, while a time or a view without a usable x hides the line.
    const Case cases[] = {
        { "inside", 2.0, { 0.0, 16.0 }, width, juce::Rectangle<int> (127, 0, 4, height) },
        { "truncated", 2.01, { 0.0, 16.0 }, width, juce::Rectangle<int> (127, 0, 4, height) },
        { "before the view", -1.0, { 0.0, 16.0 }, width, juce::Rectangle<int> (-65, 0, 4, height) },
        { "huge", 1.0e300, { 0.0, 16.0 }, width, juce::Rectangle<int> (9999999, 0, 4, height) },
        { "no visible length", 2.0, { 0.0, 0.0 }, width, std::nullopt },
        { "no width", 2.0, { 0.0, 16.0 }, 0, std::nullopt },
        { "infinite", inf, { 0.0, 16.0 }, width, std::nullopt },
        { "not a number", nan, { 0.0, 16.0 }, width, std::nullopt },
    };

    for (const auto& c : cases)
    {
        m.viewModel.visibleRange = c.visible;
        overlay.setSize (c.overlayWidth, height);
        // The marker is placed from the range and width in force at this call, so both are set
        // first.
        overlay.placePlayheadMarker (c.seconds);
        const auto& marker = overlay.getPlayheadMarker();
        EXPECT_EQ (marker.isVisible(), c.bounds.has_value()) << c.name;
        if (c.bounds.has_value())
        {
            EXPECT_EQ (marker.getBounds(), *c.bounds) << c.name;
        }
    }
}

TEST_F (EditorOverlayTest, TheLineIsDrawnBelowTheRulersTop)
{
    overlay.placePlayheadMarker (2.0);
    auto& marker = overlay.getPlayheadMarker();
    const auto record = lyrax::test::paintRecorded (marker);
    const auto line = overlay.findColour (LyraxColourIds::playheadColourId).withAlpha (static_cast<juce::uint8> (0xcc));
    ASSERT_EQ (record.fillsIn (line).size(), 1u);
    // The one-pixel inset makes up for the component's offset: 127 + 1 puts the line at x 128 to
    // 130 in the overlay. It starts at y 34, so the ruler's own marker is not crossed.
    EXPECT_EQ (record.fillsIn (line)[0].area, juce::Rectangle<float> (1.0f, 34.0f, 2.0f, 266.0f));
}

TEST_F (EditorOverlayTest, NeitherTheOverlayNorItsLineTakeClicks)
{
    // Both start as true, so a false below must have come from the overlay. With both off, JUCE's
    // hit test passes over the overlay and its children and clicks reach the ruler underneath.
    bool interceptsSelf = true, interceptsChildren = true;
    overlay.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf);
    EXPECT_FALSE (interceptsChildren);
}

TEST_F (EditorOverlayTest, ThousandsOfBarsAndDegenerateSizesPaintWithoutTrouble)
{
    m.song.setMetre (200.0, 7, 8);
    m.song.SetSnapToNoteValue (0.25, false, "1/16");
    m.show (0.0, 7200.0, 7200.0);
    EXPECT_EQ (linesBetween (-1.0, width + 1.0).bar, 858); // bars 0.15 pixels apart: every eighth

    // Next come a view without length, an overlay of a single pixel and a ruler without width. The
    // overlay refers to the ruler, so the ruler's size is part of what its paint has to cope with.
    m.viewModel.visibleRange = {};
    lyrax::test::paintRecorded (overlay);
    overlay.setSize (1, 1);
    lyrax::test::paintRecorded (overlay);
    ruler.setSize (0, 35);
    lyrax::test::paintRecorded (overlay);
}
} // namespace
