// The bar ruler: layout, drawing, and every gesture through the window's peer with the
// simulated host recording what the ruler asks of its transport.

#include "views/BarTrack.h"
#include "views/EditorOverlayComponent.h"

#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/views/TimelineTestSupport.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lyrax::test::at;
using lyrax::test::PeerInput;
using lyrax::test::TimelineModels;
using Requests = std::vector<std::string>;

constexpr int rulerWidth = 1024;
constexpr int rulerHeight = 35;
// At height 35 the band is the half-open range 0 to 17 and the loop strip ends at y 21, so 5 lies
// well inside the band and 30 is clear of both. Changing rulerHeight means checking these two
// values again.
constexpr float band = 5.0f;   // a y inside the selection band
constexpr float lower = 30.0f; // a y below it

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// A ruler of 1024 x 35 over a 1024 x 100 row, the overlay over both, in a window.
class RulerWindow : public lyrax::test::TestWindow
{
public:
    // The overlay is added after the ruler and so lies on top of it. Both start at (0, 0), so a
    // position in one is the same position in the other. The height of 135 is the ruler's 35 plus
    // the row's 100.
    RulerWindow (TimelineModels& m, bool selectionBand)
        : TestWindow (rulerWidth, 135),
          ruler (m.playHead, m.viewModel, m.song, selectionBand),
          overlay (m.playHead, m.viewModel, m.song, ruler)
    {
        addAndMakeVisible (ruler);
        addAndMakeVisible (overlay);
        ruler.setBounds (0, 0, rulerWidth, rulerHeight);
        overlay.setBounds (0, 0, rulerWidth, 135);
    }

    // The overlay's constructor takes a reference to the ruler, so the ruler has to be declared
    // first. It is then also destroyed last.
    BarTrack ruler;
    EditorOverlayComponent overlay;
};

// Sixteen seconds across the ruler: one pixel is 1/64 s, exact in float and double.
class BarTrackTest : public ::testing::Test
{
protected:
    // Snapping starts off so that requested times follow directly from the pixels; a test that
    // wants a grid switches it on itself.
    BarTrackTest()
    {
        m.show (0.0, 16.0);
        m.song.SetSnapToNoteValue (std::nullopt, false, "Off");
    }

    // A grid of one quarter note is 0.5 s at 120 BPM, which is 32 pixels in this view.
    void snapToQuarters() { m.song.SetSnapToNoteValue (1.0, false, "1/4"); }

    // The models live in the base fixture, so they are built before a derived fixture's window and
    // outlive the components that refer to them.
    TimelineModels m;
};

//==============================================================================
TEST_F (BarTrackTest, LaysOutItsBandsAndMarkersFromItsHeight)
{
    struct Case
    {
        int height;
        int splitY;
        juce::Range<int> band;
        juce::Rectangle<int> loopStrip;
        juce::Rectangle<int> playheadMarker;
    };
    // In these rows the band ends one pixel above the split, and the marker's top is two pixels
    // below it: a split of 18 gives 17 and 20, a split of 3 gives 2 and 5. When the split falls to
    // 0, the band becomes the empty range at -1, which contains no y at all, so no press can land
    // in it.
    const Case cases[] = {
        { 35, 18, { 0, 17 }, { 0, 2, rulerWidth, 19 }, { -1, 20, 17, 18 } },
        { 10, 3, { 0, 2 }, { 0, 2, rulerWidth, 2 }, { -1, 5, 8, 8 } },
        { 4, 0, { -1, -1 }, { 0, 0, rulerWidth, 0 }, { -1, 2, 6, 5 } },
        { 0, 0, { -1, -1 }, { 0, 0, rulerWidth, 0 }, { -1, 2, 2, 1 } },
    };

    for (const auto& c : cases)
    {
        BarTrack ruler (m.playHead, m.viewModel, m.song, true);
        // Setting the size lays the children out synchronously, so the ruler needs neither a
        // window nor a message loop here. The bounds compared below leave out any transform that
        // shifts a marker sideways.
        ruler.setSize (rulerWidth, c.height);
        EXPECT_EQ (ruler.getSplitY(), c.splitY) << c.height;
        EXPECT_EQ (ruler.getSelectionBand(), c.band) << c.height;
        EXPECT_EQ (ruler.getLoopPointsMarker().getBounds(), c.loopStrip) << c.height;
        EXPECT_EQ (ruler.getPlayheadMarker().getBounds(), c.playheadMarker) << c.height;
    }
}

TEST_F (BarTrackTest, DrawsABarLineForEveryBarAndATickForEveryBeat)
{
    BarTrack ruler (m.playHead, m.viewModel, m.song, true);
    ruler.setSize (rulerWidth, rulerHeight);
    const auto grid = ruler.findColour (LyraxColourIds::gridLineColourId);

    // 4/4 at 120 BPM: bars every 2 s (128 px), beats every 0.5 s.
    const auto record = lyrax::test::paintRecorded (ruler);
    // Both ends of the view count: lines at 0, 2, 4 and so on to 16 s make nine, the last centred
    // on the right edge at x 1024.
    const auto bars = record.fillsIn (grid);
    ASSERT_EQ (bars.size(), 9u); // 0 to 16 s
    // The second bar starts at 2 s, x 128, and a line one pixel wide is centred on its time, hence
    // 127.5. It runs from y 20 to the bottom at 35.
    EXPECT_EQ (bars[1].area, juce::Rectangle<float> (127.5f, 20.0f, 1.0f, 15.0f));
    const auto beats = record.fillsIn (grid.brighter (0.4f));
    // A beat that falls on a bar line gets no tick of its own, which leaves three in each of the
    // eight bars. The first is at 0.5 s, x 32.
    ASSERT_EQ (beats.size(), 24u);
    EXPECT_EQ (beats[0].area, juce::Rectangle<float> (31.5f, 28.0f, 1.0f, 7.0f));

    // A disabled ruler draws the same nine bar lines with the grid colour at about half alpha. The
    // recorder is asked for that exact colour, so a change of the alpha shows up as a count of 0.
    ruler.setEnabled (false);
    const auto disabled = lyrax::test::paintRecorded (ruler);
    EXPECT_EQ (disabled.fillsIn (grid.withAlpha (128.0f / 255.0f)).size(), 9u);
}

TEST_F (BarTrackTest, CrowdedBarsKeepTheirLinesOnTheSameBarsWhileTheViewPans)
{
    BarTrack ruler (m.playHead, m.viewModel, m.song, true);
    ruler.setSize (rulerWidth, rulerHeight);
    const auto grid = ruler.findColour (LyraxColourIds::gridLineColourId);

    // Bars of 2 s, 0.75 pixels apart: a line for every second bar, no beat ticks.
    const auto length = 2.0 * rulerWidth / 0.75;
    // The starts are a bar that has a line, a bar that is skipped, and the middle of a bar. If the
    // skipping were counted from the left edge of the view, the start at 2 s would put lines at 2,
    // 6, 10 s and the remainder below would be 2.
    for (const auto start : { 0.0, 2.0, 5.0 })
    {
        m.show (start, length, 4000.0);
        const auto record = lyrax::test::paintRecorded (ruler);
        const auto lines = record.fillsIn (grid);
        ASSERT_GT (lines.size(), 600u) << start;
        for (const auto& line : { lines.front(), lines.back() })
        {
            // This turns the line's centre back into song time. One pixel is about 2.67 s here, so
            // rounding in the float x grows with it, which the tolerance has to cover.
            const auto seconds = (static_cast<double> (line.area.getCentreX()) * length / rulerWidth) + start;
            EXPECT_NEAR (std::fmod (seconds, 4.0), 0.0, 1.0e-3) << start; // bars 1, 3, 5...
        }
        EXPECT_TRUE (record.fillsIn (grid.brighter (0.4f)).empty()) << start;
    }
}

TEST_F (BarTrackTest, ThousandsOfBarsInViewAndAnEmptyAxisPaintWithoutTrouble)
{
    BarTrack ruler (m.playHead, m.viewModel, m.song, true);
    ruler.setSize (rulerWidth, rulerHeight);

    // A bar of seven eighths is 3.5 quarters of 0.3 s, so 1.05 s or 0.149 pixels. Lines every
    // fourth bar would be 0.6 pixels apart, every eighth 1.19; bars 0, 8, 16 up to 6856 make 858
    // lines.
    m.song.setMetre (200.0, 7, 8); // two hours: 6857 bars, 0.15 pixels apart
    m.show (0.0, 7200.0, 7200.0);
    const auto many = lyrax::test::paintRecorded (ruler);
    const auto lines = many.fillsIn (ruler.findColour (LyraxColourIds::gridLineColourId));
    EXPECT_EQ (lines.size(), 858u); // every eighth bar
    EXPECT_NEAR (lines[1].area.getX() - lines[0].area.getX(), 8 * 1.05 * rulerWidth / 7200.0, 1.0e-3);
    EXPECT_TRUE (many.fillsIn (ruler.findColour (LyraxColourIds::gridLineColourId).brighter (0.4f)).empty());

    // With an empty range there is no scale from seconds to pixels. The ruler is painted once
    // without any width and once only 3 pixels high; nothing is compared, the paints just have to
    // return.
    m.viewModel.visibleRange = {}; // a total range of 0 as a fresh editor has it
    ruler.setSize (0, rulerHeight);
    lyrax::test::paintRecorded (ruler);
    ruler.setSize (rulerWidth, 3);
    lyrax::test::paintRecorded (ruler);
}

//==============================================================================
class BarTrackXDisplay : public BarTrackTest
{
protected:
    // The base fixture has already set the view and the snapping when this window is built from
    // its models.
    RulerWindow window { m, true };
    BarTrack& ruler = window.ruler;
};

TEST_F (BarTrackXDisplay, AClickMovesThePlayHeadSnappedUnlessShiftIsHeldOrTheHostPlays)
{
    snapToQuarters();
    struct Case
    {
        const char* name;
        bool playing;
        juce::ModifierKeys mods;
        Requests expected;
    };
    // x 216 is 6.75 quarters, so snapping goes to the nearest grid line, 7 quarters or 3.5 s, and
    // not down to 3.0. The other two cases keep the exact time under the mouse.
    const Case cases[] = {
        { "stopped", false, left, { "position 3.5" } },
        { "stopped, Shift", false, shiftLeft, { "position 3.375" } },
        { "playing", true, left, { "position 3.375" } },
    };

    for (const auto& c : cases)
    {
        m.playHead.isPlaying = c.playing;
        // A click on the time already shown asks for nothing, so the display goes back to 0, a
        // time that none of the cases expects.
        m.setDisplayTime (0.0);
        PeerInput (ruler).click (at (216, lower), c.mods); // 3.375 s
        EXPECT_EQ (m.takeRequests(), c.expected) << c.name;
        EXPECT_EQ (m.viewModel.userInteractionCount, 0) << c.name;
    }

    // Where the play head is shown already, nothing is asked.
    m.playHead.isPlaying = false;
    // The comparison is made with the snapped time: the click is at 3.375 s, but the grid takes it
    // to the 3.5 s on display.
    m.setDisplayTime (3.5);
    PeerInput (ruler).click (at (216, lower));
    EXPECT_TRUE (m.takeRequests().empty());
}

TEST_F (BarTrackXDisplay, DraggingScrubsThePlayHeadAndAClickThroughTheOverlayReachesTheRuler)
{
    // The gesture asks for 1, 2 and 0 s, so a display time of 3 s makes sure that none of them is
    // dropped as already shown.
    m.setDisplayTime (3.0);
    PeerInput input (window.overlay); // positions in the overlay, which lies over the ruler
    input.press (at (64, lower));
    EXPECT_EQ (m.viewModel.userInteractionCount, 1);
    input.dragTo (at (128, lower));
    input.dragTo (at (-40, lower)); // left of the ruler: never before 0
    // Releasing where the last drag ended adds no fourth request, and it takes back the
    // interaction that the press counted.
    input.release (at (-40, lower));

    EXPECT_EQ (m.takeRequests(), (Requests { "position 1", "position 2", "position 0" }));
    EXPECT_EQ (m.viewModel.userInteractionCount, 0);
}

TEST_F (BarTrackXDisplay, ShiftCtrlOrLeftAndMiddleDragsPanTheView)
{
    const juce::ModifierKeys shiftCtrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier
                                        | juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys leftAndMiddle (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::middleButtonModifier);

    for (const auto& mods : { shiftCtrl, leftAndMiddle })
    {
        // The view is 10 to 26 s of a 30 s song, so there is room to pan both ways: 10 s to the
        // left and 4 s to the right.
        m.show (10.0, 16.0, 30.0);
        PeerInput input (ruler);
        input.press (at (500, lower), mods);
        input.dragTo (at (564, lower)); // one second to the right: the view shows earlier times
        EXPECT_EQ (m.viewModel.visibleRange, juce::Range<double> (9.0, 25.0));
        EXPECT_EQ (m.viewModel.userInteractionCount, 1);
        // Twenty seconds to the right would put the start at -10 s. The view stops at the limit
        // and keeps its length of 16 s, as it does at the song's end, where its start can be at
        // most 30 - 16 = 14 s.
        input.dragTo (at (500 + 64 * 20, lower)); // never before 0
        EXPECT_EQ (m.viewModel.visibleRange, juce::Range<double> (0.0, 16.0));
        input.dragTo (at (500 - 64 * 10, lower)); // never past the song's end
        EXPECT_EQ (m.viewModel.visibleRange, juce::Range<double> (14.0, 30.0));
        input.release (at (500 - 64 * 10, lower));

        EXPECT_TRUE (m.takeRequests().empty());
        EXPECT_EQ (m.viewModel.userInteractionCount, 0);
        EXPECT_EQ (ruler.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    }
}

TEST_F (BarTrackXDisplay, ASelectionBecomesTheLoopOnlyWhenWideAndLongEnough)
{
    struct Case
    {
        const char* name;
        double visibleLength;
        int pixels;
        Requests expected;
    };
    // A selection has to pass two limits, one in pixels and one in seconds. 30 pixels are 30 / 64
    // = 0.46875 s and pass both; in a view of 0.1 s, 31 pixels are wide enough but last only 31 x
    // 0.1 / 1024 = 0.003 s.
    const Case cases[] = {
        { "29 px", 16.0, 29, {} },
        { "30 px", 16.0, 30, { "cycle on", "cycle 2+0.46875", "cycle on" } },
        { "31 px", 16.0, 31, { "cycle on", "cycle 2+0.484375", "cycle on" } },
        { "31 px but 0.003 s", 0.1, 31, {} },
    };

    for (const auto& c : cases)
    {
        // No loop as the case starts: the host reports its loop off.
        m.show (0.0, c.visibleLength);
        // The case before may have left a loop and a visible strip, which would spoil the
        // visibility check at the end. The reset may itself make requests, so these are taken and
        // dropped before the gesture.
        m.playHead.SetLoopingRange ({});
        m.playHead.isLooping = false;
        m.playHead.listeners.call ([] (PlayHeadState::Listener& l) { l.onLoopEnableChanged (false); });
        m.takeRequests();

        PeerInput input (ruler);
        input.press (at (128, band));
        input.dragTo (at (128 + c.pixels, band));
        // The selection shows during the drag even when it is too short to become a loop; the
        // limits are applied on release.
        EXPECT_FALSE (m.viewModel.selectedRange.isEmpty()) << c.name;
        EXPECT_EQ (m.viewModel.userInteractionCount, 1) << c.name;
        input.release (at (128 + c.pixels, band));

        EXPECT_EQ (m.takeRequests(), c.expected) << c.name;
        EXPECT_TRUE (m.viewModel.selectedRange.isEmpty()) << c.name;
        EXPECT_EQ (m.viewModel.userInteractionCount, 0) << c.name;
        EXPECT_EQ (ruler.getLoopPointsMarker().isVisible(), ! c.expected.empty()) << c.name;
    }
}

TEST_F (BarTrackXDisplay, DraggingLeftOfThePressMovesTheSelectionStart)
{
    PeerInput input (ruler);
    input.press (at (512, band)); // 8 s
    input.dragTo (at (448, band));
    EXPECT_EQ (m.viewModel.selectedRange, juce::Range<float> (7.0f, 8.0f));
    // Crossing back over the press extends the end but does not return the start to 8 s. The
    // selection therefore covers everything swept, 7 to 9 s, and the loop asked for is 7+2.
    input.dragTo (at (576, band)); // back across the press: the end follows
    EXPECT_EQ (m.viewModel.selectedRange, juce::Range<float> (7.0f, 9.0f));
    input.release (at (576, band));
    EXPECT_EQ (m.takeRequests(), (Requests { "cycle on", "cycle 7+2", "cycle on" }));
}

TEST_F (BarTrackXDisplay, EscapeCancelsASelection)
{
    PeerInput input (ruler);
    input.press (at (128, band));
    input.dragTo (at (256, band));
    // The window system grants keyboard focus in its own time, so the test pumps messages until
    // the ruler has it; a key sent earlier might not reach the ruler.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return ruler.hasKeyboardFocus (false); }));
    EXPECT_EQ (m.viewModel.selectedRange, juce::Range<float> (2.0f, 4.0f));

    EXPECT_FALSE (input.pressKey (juce::KeyPress (juce::KeyPress::escapeKey))); // never reported as used
    EXPECT_TRUE (m.viewModel.selectedRange.isEmpty());
    // The button is still down after Escape. Further moves must not bring the selection back, and
    // the release must not turn it into a loop.
    input.dragTo (at (320, band));
    EXPECT_TRUE (m.viewModel.selectedRange.isEmpty());
    input.release (at (320, band));

    EXPECT_TRUE (m.takeRequests().empty());
    EXPECT_EQ (m.viewModel.userInteractionCount, 0);
}

TEST_F (BarTrackXDisplay, RightAndCtrlPressesNeitherMoveNorCount)
{
    PeerInput input (ruler);
    input.press (at (200, lower), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (m.viewModel.userInteractionCount, 0);
    input.dragTo (at (300, lower));
    input.release (at (300, lower));
    EXPECT_TRUE (m.takeRequests().empty());
    EXPECT_EQ (m.viewModel.userInteractionCount, 0);

    // A Ctrl click. (Not a Ctrl drag: the window system, which knows of no key held,
    // reports the pointer's moves without Ctrl.)
    input.click (at (200, lower), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (m.takeRequests().empty());
    EXPECT_EQ (m.viewModel.userInteractionCount, 0);
}

TEST_F (BarTrackXDisplay, WheelEventsGoToTheWheelTargetWhileItIsEnabled)
{
    struct WheelCounter : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override { turned += wheel.deltaY; }
        float turned = 0.0f;
    } target;
    // addChildComponent leaves the target hidden, so forwarding depends on its being enabled and
    // not on its being visible.
    window.addChildComponent (target);
    ruler.setWheelTarget (&target);

    PeerInput input (ruler);
    input.wheel (at (300, lower), 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (target.turned, 0.5f);

    target.setEnabled (false);
    input.wheel (at (300, lower), 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (target.turned, 0.5f);
    // The target is a local that is destroyed before the fixture's ruler, so the ruler has to let
    // go of it first.
    ruler.setWheelTarget (nullptr);
}

TEST (BarTrackWithoutBandXDisplay, APressInTheUpperBandMovesThePlayHead)
{
    TimelineModels m;
    m.show (0.0, 16.0);
    m.song.SetSnapToNoteValue (std::nullopt, false, "Off");
    RulerWindow window (m, false);

    // The ruler is built without a selection band, so the y that selects in the tests above scrubs
    // here: x 128 and 192 ask for 2 and 3 s.
    PeerInput input (window.ruler);
    input.moveTo (at (128, band));
    EXPECT_EQ (window.ruler.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    input.press (at (128, band));
    input.dragTo (at (192, band));
    input.release (at (192, band));

    EXPECT_EQ (m.takeRequests(), (Requests { "position 2", "position 3" }));
    EXPECT_TRUE (m.viewModel.selectedRange.isEmpty());
}

//==============================================================================
// Counts the ruler's paints.
class CountingBarTrack : public BarTrack
{
public:
    using BarTrack::BarTrack;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        BarTrack::paint (g);
    }
    int paints = 0;
};

TEST (BarTrackMusicalContextXDisplay, RepaintsOnTimingChangesOfTheSelectedContextOnly)
{
    TimelineModels m;
    m.show (0.0, 16.0);
    auto* context = m.ara.addContext (lyrax::test::araContent ({ { 0.0, 0.0 }, { 0.5, 1.0 } }));
    ASSERT_NE (context, nullptr);

    lyrax::test::TestWindow window (rulerWidth, rulerHeight);
    CountingBarTrack ruler (m.playHead, m.viewModel, m.song, true);
    window.addAndMakeVisible (ruler);
    ruler.setBounds (0, 0, rulerWidth, rulerHeight);
    // The window's first paint arrives through the message loop; without waiting for it, it could
    // be counted as an answer to a change.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return ruler.paints > 0; }));

    // Runs a change and returns how many paints it caused. A paint during a quiet spell starts the
    // count of three again, and the limit of 100 rounds keeps a ruler that never stops painting
    // from hanging the test. Repaints are asynchronous, so messages are pumped once more before
    // counting.
    auto paintsAfter = [&] (const std::function<void()>& change) {
        // Paints still on their way (the window's own, under load) settle first: three
        // quiet spells in a row.
        for (int settle = 0, quiet = 0; settle < 100 && quiet < 3; ++settle)
        {
            ruler.paints = 0;
            lyrax::test::pumpMessages (40);
            quiet = ruler.paints == 0 ? quiet + 1 : 0;
        }
        ruler.paints = 0;
        change();
        lyrax::test::pumpMessages (60);
        return ruler.paints;
    };

    const auto unchangedTiming = arakit::ContentUpdateScopes (arakit::ContentUpdateScopes::timingIsNotAffected);
    // This equals the content the context was created with, so whether the ruler repaints is
    // decided by the scopes sent along and not by a difference in the data.
    const auto content = lyrax::test::araContent ({ { 0.0, 0.0 }, { 0.5, 1.0 } });

    EXPECT_EQ (paintsAfter ([&] { m.ara.host.updateMusicalContextContent (context, content, arakit::ContentUpdateScopes()); }), 0)
        << "a context the ruler does not follow";
    EXPECT_GT (paintsAfter ([&] { ruler.SelectMusicalContext (context); }), 0);
    EXPECT_EQ (paintsAfter ([&] { ruler.SelectMusicalContext (context); }), 0) << "the same context again";
    EXPECT_EQ (paintsAfter ([&] { m.ara.host.updateMusicalContextContent (context, content, unchangedTiming); }), 0);
    EXPECT_GT (paintsAfter ([&] { m.ara.host.updateMusicalContextContent (context, content, arakit::ContentUpdateScopes()); }), 0);

    // The host may destroy the context the ruler follows.
    m.ara.host.edit ([&] { m.ara.host.removeMusicalContext (context); });
    // The removal happened outside the counted change, so any repaint it caused has settled.
    // Selecting nothing then changes nothing, which shows that the ruler dropped its context when
    // the host removed it.
    EXPECT_EQ (paintsAfter ([&] { ruler.SelectMusicalContext (nullptr); }), 0) << "forgotten already";
}
} // namespace
