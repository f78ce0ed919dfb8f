/*
 * Exercises an overlay that covers a workspace component, with instructions while disarmed and
 * coloured status texts while armed, plus a progress bar once playback is seen. Host playback
 * reaches it in two ways: a flag in the play head, which arming reads, and a callback that reports
 * changes. A hidden overlay ignores the callback and leaves its bar alone, so the order of
 * showing, arming and playing matters. The last tests render the overlay into images.
 */
#include "nonara/CaptureAudioOverlay.h"

#include "model/LyraxDrumThemes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

namespace
{
/** Colours equal but for the rounding of a blend. */
bool nearlyEqual (juce::Colour a, juce::Colour b)
{
    // Allows a difference of 2 in each of red, green and blue, so 77 matches 79 but not 80. Alpha
    // is not compared.
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

class CaptureAudioOverlayTest : public ::testing::Test
{
public: // the steps of a table reach the fixture through a reference
    CaptureAudioOverlayTest()
    {
        workspace.setSize (600, 400);
        overlay.setBounds (workspace.getLocalBounds());
    }

    // The look and feel is one shared object, so a theme applied by one test could stay on for a
    // later one. The default of these tests is put back here.
    ~CaptureAudioOverlayTest() override { lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink); }

    void hostPlays (bool playing)
    {
        // The flag is set before the callback so that both tell the overlay the same thing, and a
        // later arming finds the current state.
        playHead.isPlaying = playing;
        overlay.onIsPlayingChanged (playing);
    }

    bool barShown() const { return overlay.getProgressBar().getParentComponent() == &overlay; }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    PlayHeadState playHead;
    juce::Component workspace;
    CaptureAudioOverlay overlay { playHead };
};

TEST_F (CaptureAudioOverlayTest, StartsHiddenDisarmedAndOutsideTheWorkspace)
{
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), nullptr);
    EXPECT_FALSE (overlay.isArmed());
    EXPECT_FALSE (overlay.isPlaybackSeen());
    EXPECT_FALSE (barShown());
}

TEST_F (CaptureAudioOverlayTest, ShowingPutsItInFrontOfTheWorkspaceAndHidingTakesItOut)
{
    juce::Component other;
    workspace.addAndMakeVisible (other);
    overlay.showIn (workspace);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (workspace.getIndexOfChildComponent (&overlay), workspace.getNumChildComponents() - 1);

    overlay.hide();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), nullptr);
}

// The states the overlay goes through as it is armed, the host plays and stops, and it
// is disarmed: what counts as seen, and whether the bar shows.
TEST_F (CaptureAudioOverlayTest, FollowsArmingAndTheHostsPlayback)
{
    struct Step
    {
        const char* what;
        std::function<void (CaptureAudioOverlayTest&)> act;
        bool armed, seen, bar;
    };
    // The steps build on each other, so their order matters. Playback once seen stays seen while
    // armed, even after the host stops; arming and disarming take the playing state of that moment
    // instead. So disarming while stopped clears it, and disarming while the host plays leaves it
    // true but still removes the bar, which needs both armed and seen.
    const std::vector<Step> steps {
        { "arming while the host is stopped", [] (auto& t) { t.overlay.SetCaptureArmed (true); }, true, false, false },
        { "stopped again", [] (auto& t) { t.hostPlays (false); }, true, false, false },
        { "the host starts", [] (auto& t) { t.hostPlays (true); }, true, true, true },
        { "the host stops", [] (auto& t) { t.hostPlays (false); }, true, true, true },
        { "disarming while stopped", [] (auto& t) { t.overlay.SetCaptureArmed (false); }, false, false, false },
        { "playing while disarmed", [] (auto& t) { t.hostPlays (true); }, false, true, false },
        { "arming while the host plays", [] (auto& t) { t.overlay.SetCaptureArmed (true); }, true, true, true },
        { "disarming while it plays", [] (auto& t) { t.overlay.SetCaptureArmed (false); }, false, true, false },
    };

    // Without this the callbacks in the table would change nothing, as a hidden overlay does not
    // follow playback.
    overlay.showIn (workspace);
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act (*this);
        EXPECT_EQ (overlay.isArmed(), step.armed);
        EXPECT_EQ (overlay.isPlaybackSeen(), step.seen);
        EXPECT_EQ (barShown(), step.bar);
    }
}

TEST_F (CaptureAudioOverlayTest, WhileHiddenPlaybackChangesNothingAndArmingTakesThePlayingStateOfThatMoment)
{
    hostPlays (true);
    EXPECT_FALSE (overlay.isPlaybackSeen());

    overlay.SetCaptureArmed (true);
    EXPECT_TRUE (overlay.isPlaybackSeen());
    EXPECT_FALSE (barShown()); // a hidden overlay keeps the bar as it was

    overlay.showIn (workspace);
    hostPlays (true);
    EXPECT_TRUE (barShown());

    overlay.hide();
    overlay.SetCaptureArmed (false);
    EXPECT_TRUE (barShown()); // still hidden: the bar stays until it is shown again
}

TEST_F (CaptureAudioOverlayTest, TheBarStaysCentredFiftyPixelsFromTheTopWhenResized)
{
    overlay.showIn (workspace);
    // Only the flag is set, without the callback: arming reads it and brings up the bar.
    playHead.isPlaying = true;
    overlay.SetCaptureArmed (true);
    EXPECT_EQ (overlay.getProgressBar().getBounds(), juce::Rectangle<int> (200, 50, 200, 20));

    // The left edge is width / 2 - 100 in whole pixels and is not clamped: 301 gives 50, 150 gives
    // -25 and 0 gives -100, while the top stays at 50.
    for (const int width : { 800, 301, 150, 0 })
    {
        SCOPED_TRACE (width);
        overlay.setSize (width, 300);
        EXPECT_EQ (overlay.getProgressBar().getBounds(), juce::Rectangle<int> (width / 2 - 100, 50, 200, 20));
    }
}

TEST_F (CaptureAudioOverlayTest, TheInstructionsTitleKeepsItsBoxInsideSmallOverlays)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> title;
    };
    // The expected boxes follow x = max (0, width / 2 - 185) and y = max (0, height / 2 - 75). For
    // 600 x 400 that is 300 - 185 = 115 and 200 - 75 = 125; 371 x 151 lands on 0, 0 by
    // whole-number division, and smaller sizes are held at 0. The box itself stays 370 by 40.
    for (const auto& c : { Case { 300, 100, { 0, 0, 370, 40 } }, Case { 600, 400, { 115, 125, 370, 40 } },
                           Case { 371, 151, { 0, 0, 370, 40 } }, Case { 1000, 100, { 315, 0, 370, 40 } } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (CaptureAudioOverlay::disarmedTitleArea (c.width, c.height), c.title);
    }
}

TEST_F (CaptureAudioOverlayTest, ArmedTextsHaveTheirOwnBoldFontsAndColours)
{
    struct Run
    {
        juce::String text;
        float height;
        juce::Colour colour;
    };
    struct Case
    {
        bool seen;
        std::vector<Run> runs;
    };
    const std::vector<Case> cases {
        { false,
          { { "Ready to Capture Audio", 28.0f, juce::Colours::red },
            { "\n\nStart DAW Playback to begin. ", 24.0f, juce::Colours::lawngreen } } },
        { true,
          { { "** Audio Capture In Progress **", 28.0f, juce::Colours::red },
            { "\n\nPress 'Stop Capture' when finished.", 24.0f, juce::Colours::lawngreen } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seen ? "playback seen" : "waiting");
        const auto text = CaptureAudioOverlay::armedText (c.seen);
        // Stops here on a wrong count, since the loop uses the attribute index to read the
        // expected runs.
        ASSERT_EQ (text.getNumAttributes(), (int) c.runs.size());
        EXPECT_EQ (text.getJustification(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (text.getWordWrap(), juce::AttributedString::byWord);
        for (int i = 0; i < text.getNumAttributes(); ++i)
        {
            const auto& attribute = text.getAttribute (i);
            EXPECT_EQ (text.getText().substring (attribute.range.getStart(), attribute.range.getEnd()), c.runs[(size_t) i].text);
            EXPECT_FLOAT_EQ (attribute.font.getHeight(), c.runs[(size_t) i].height);
            EXPECT_TRUE (attribute.font.isBold());
            EXPECT_EQ (attribute.colour, c.runs[(size_t) i].colour);
        }
    }
}

// The painted panel: black at 0xb2 over what lies below, the instructions in the theme's
// icon colour.
TEST_F (CaptureAudioOverlayTest, PaintsADarkPanelWithTheInstructionsInTheIconColour)
{
    overlay.showIn (workspace);
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    {
        juce::Graphics g (image);
        // A white ground makes the panel's alpha measurable: black at 178 of 255 leaves 255 - 178
        // = 77 in each channel.
        g.fillAll (juce::Colours::white);
        overlay.paintEntireComponent (g, false);
    }

    // A pixel near the lower left corner, clear of the title box, so it holds the bare panel
    // colour.
    const auto panel = image.getPixelAt (5, 395);
    EXPECT_TRUE (nearlyEqual (panel, juce::Colours::white.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0xb2))))
        << panel.toDisplayString (true);

    const auto icon = overlay.findColour (LyraxColourIds::iconColourId);
    bool iconColourFound = false;
    // Searches the title box of a 600 x 400 overlay. Glyph edges are smoothed into the panel, so
    // one fully covered pixel is enough; the icon colour is laid over the panel first in case it
    // is translucent.
    for (int y = 125; y < 165 && ! iconColourFound; ++y)
        for (int x = 115; x < 485 && ! iconColourFound; ++x)
            iconColourFound = nearlyEqual (image.getPixelAt (x, y), panel.overlaidWith (icon));
    EXPECT_TRUE (iconColourFound);
}

TEST_F (CaptureAudioOverlayTest, Screenshots)
{
    workspace.setSize (700, 360);
    overlay.setBounds (workspace.getLocalBounds());
    overlay.showIn (workspace);

    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        lookAndFeel->lookAndFeel.applyTheme (*theme);
        // The round before leaves the host playing, and arming would then show the in-progress
        // text at once. Clearing the flag first gives the ready picture.
        playHead.isPlaying = false;
        overlay.SetCaptureArmed (false);
        lyrax::test::saveScreenshotIn ("nonara", overlay, juce::String ("overlay-instructions-") + theme->id);
        overlay.SetCaptureArmed (true);
        lyrax::test::saveScreenshotIn ("nonara", overlay, juce::String ("overlay-ready-") + theme->id);
        hostPlays (true);
        lyrax::test::pumpMessages (100); // the bar's animation takes its first steps
        lyrax::test::saveScreenshotIn ("nonara", overlay, juce::String ("overlay-in-progress-") + theme->id);
    }
}
} // namespace
