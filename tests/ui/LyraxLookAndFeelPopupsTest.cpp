// Menus, scrollbars, progress bars, call-out boxes and alert windows as the look and
// feel draws them.

#include "tests/support/MessagePump.h"
#include "tests/ui/LookAndFeelTesting.h"

namespace
{
namespace ids = LyraxColourIds;
using lyrax::test::coloursNear;
using lyrax::test::drawInto;
using lyrax::test::inkBounds;
using lyrax::test::LookAndFeelTest;

// An opaque colour for the canvas under the drawing. Where a pixel still has it afterwards,
// nothing was painted there.
const juce::Colour background (0xff102030);

using LyraxLookAndFeelPopups = LookAndFeelTest;

TEST_F (LyraxLookAndFeelPopups, PopupMenusAreOnePlainFillWithoutOutline)
{
    const auto image = drawInto (120, 80, background, [&] (juce::Graphics& g) { lookAndFeel().drawPopupMenuBackground (g, 120, 80); });
    const auto fill = tableColour (juce::PopupMenu::backgroundColourId);
    // Two opposite corners and the middle of the left edge must equal the centre. A rounded corner
    // would let the canvas show at the first two points, and an outline would change all three
    // edge points.
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (119, 79), juce::Point<int> (60, 40), juce::Point<int> (0, 40) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), fill);
}

TEST_F (LyraxLookAndFeelPopups, MenuBarItemsAreAsWideAsTheirTextPlusTheBarHeightAndLightUpWhenOpen)
{
    juce::MenuBarComponent bar;
    bar.setSize (400, 24);
    const auto font = lookAndFeel().getMenuBarFont (bar, 0, "File");
    // Besides the text and the bar height of 24 there is a fixed 6 px. The text width is rounded
    // up first: 25.3 px of text gives 26 + 24 + 6 = 56.
    EXPECT_EQ (lookAndFeel().getMenuBarItemWidth (bar, 0, "File"), (int) std::ceil (font.getStringWidthFloat ("File")) + 24 + 6);

    const auto panel = tableColour (ids::panelColourId).brighter (0.03f);
    EXPECT_EQ (drawInto (400, 24, background, [&] (juce::Graphics& g) { lookAndFeel().drawMenuBarBackground (g, 400, 24, false, bar); })
                   .getPixelAt (200, 12),
               panel);

    // The three flags are pointer over the item, menu open and pointer over the bar. Only the
    // middle one changes between this call and the next, so the highlight must come from the open
    // menu. Pixel (1, 1) lies clear of the text.
    const auto open = drawInto (60, 24, background, [&] (juce::Graphics& g) { lookAndFeel().drawMenuBarItem (g, 60, 24, 0, "File", false, true, true, bar); });
    const auto on = tableColour (juce::TextButton::buttonOnColourId);
    EXPECT_EQ (open.getPixelAt (1, 1), on);
    const auto closed = drawInto (60, 24, background, [&] (juce::Graphics& g) { lookAndFeel().drawMenuBarItem (g, 60, 24, 0, "File", false, false, true, bar); });
    // A closed item paints no body of its own, so whatever the menu bar has drawn before stays
    // visible behind its text.
    EXPECT_EQ (closed.getPixelAt (1, 1), background);
}

TEST_F (LyraxLookAndFeelPopups, ScrollbarThumbsArePillsInsetFromTheBarAndTinyOnesAreNotDrawn)
{
    juce::ScrollBar bar (false);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);
    EXPECT_EQ (lookAndFeel().getDefaultScrollbarWidth(), 8);

    // Draws a horizontal bar, 100 x 8, with a thumb of the given length starting at 20. The colour
    // and the enabled state come from `bar` at the time of the call, so the changes made to it
    // further down affect the later calls.
    const auto thumb = [&] (int size, bool over, bool down) {
        return drawInto (100, 8, juce::Colours::black,
                         [&] (juce::Graphics& g) { lookAndFeel().drawScrollbar (g, bar, 0, 0, 100, 8, false, 20, size, over, down); });
    };

    // A 10 x 8 thumb: (22, 1, 6, 6), corner size 3.
    const auto ink = inkBounds (thumb (10, false, false), juce::Colours::black);
    // The thumb is inset by 2 px at each end and by 1 px across: 20 + 2 = 22 and 10 - 4 = 6 along
    // the bar, 0 + 1 = 1 and 8 - 2 = 6 across it. With a corner size of 3, half of 6, this thumb
    // is a circle.
    EXPECT_EQ (ink, juce::Rectangle<int> (22, 1, 6, 6));
    EXPECT_EQ (thumb (10, false, false).getPixelAt (24, 3), juce::Colours::white);
    EXPECT_NE (thumb (10, false, false).getPixelAt (22, 1), juce::Colours::white) << "round ends";
    // A thumb of 4 px has nothing left after the 2 px insets at both ends, so no ink may appear.
    EXPECT_TRUE (inkBounds (thumb (4, false, false), juce::Colours::black).isEmpty());

    // White cannot get any brighter, so a darker colour is needed to see the highlights. With both
    // flags set, the pressed brightness of 0.18 replaces the hover brightness of 0.1.
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::darkgrey);
    EXPECT_EQ (thumb (40, true, false).getPixelAt (40, 4), juce::Colours::darkgrey.brighter (0.1f));
    EXPECT_EQ (thumb (40, true, true).getPixelAt (40, 4), juce::Colours::darkgrey.brighter (0.18f));
    bar.setEnabled (false);
    // The disabled thumb is drawn at 0.4 of its opacity, so the expected colour is blended over
    // the black canvas first. The tolerance of 1 allows for rounding in that blend.
    EXPECT_TRUE (coloursNear (thumb (40, false, false).getPixelAt (40, 4), juce::Colours::black.overlaidWith (juce::Colours::darkgrey.withMultipliedAlpha (0.4f)), 1));
}

TEST_F (LyraxLookAndFeelPopups, AHalfDoneBarFillsExactlyTheLeftHalfWithSquareCorners)
{
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::darkgrey);
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::white);
    const auto image = drawInto (200, 20, juce::Colours::black,
                                 [&] (juce::Graphics& g) { lookAndFeel().drawProgressBar (g, bar, 200, 20, 0.5, {}); });

    // Half of 200 is 100, so columns 0 to 99 are filled and column 100 is the first of the
    // background. The filled corner at (0, 0) is square, while the unfilled one at (199, 0) lets
    // the black canvas show.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (99, 19), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (100, 10), juce::Colours::darkgrey);
    EXPECT_EQ (image.getPixelAt (199, 0), juce::Colours::black) << "the background's corner is round";
}

TEST_F (LyraxLookAndFeelPopups, AnIndeterminateBarShowsStripesThatMoveWithTheClock)
{
    double progress = -1.0;
    juce::ProgressBar bar (progress);
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::black);
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::white);
    // Each call draws the bar anew with the same arguments, so a difference between two frames can
    // come only from the clock.
    const auto frame = [&] { return drawInto (200, 20, juce::Colours::black, [&] (juce::Graphics& g) { lookAndFeel().drawProgressBar (g, bar, 200, 20, -1.0, {}); }); };

    // Stripes: light and dark along the middle row, lighter at most 0.85.
    const auto first = frame();
    int light = 0, dark = 0;
    // The outer 20 columns on both sides are left out so that the bar's ends do not count. All
    // colours here are shades of grey, so the green channel alone gives the brightness.
    for (int x = 20; x < 180; ++x)
    {
        const auto level = first.getPixelAt (x, 10).getGreen();
        light += level > 200 ? 1 : 0;
        dark += level < 20 ? 1 : 0;
        // 0.85 of 255 is 216.75, so a full stripe comes out at about 217, and the limit of 218
        // leaves one step for rounding.
        EXPECT_LE (level, 218);
    }
    EXPECT_GT (light, 40);
    EXPECT_GT (dark, 40);

    // One pixel per 15 ms: within a second some frame differs from the first.
    bool moved = false;
    // Up to 50 waits of 20 ms add up to at least a second. Several frames are tried because the
    // stripes repeat, and a single later frame could show the same phase as the first. Both loops
    // stop at the first differing pixel.
    for (int i = 0; i < 50 && ! moved; ++i)
    {
        juce::Thread::sleep (20);
        const auto next = frame();
        for (int x = 0; x < 200 && ! moved; ++x)
            moved = next.getPixelAt (x, 10) != first.getPixelAt (x, 10);
    }
    EXPECT_TRUE (moved);
}

TEST_F (LyraxLookAndFeelPopups, TheCallOutShadowIsRenderedOnceIntoTheBoxsImage)
{
    juce::Component parent, content;
    parent.setSize (600, 600);
    content.setSize (100, 60);
    juce::CallOutBox box (content, { 200, 200, 10, 10 }, &parent);
    juce::Path shape;
    // The shape keeps 20 px free on every side of the box, which leaves room for the shadow inside
    // the box's bounds.
    shape.addRoundedRectangle (box.getLocalBounds().reduced (20).toFloat(), 5.0f);

    juce::Image cache;
    const auto image = drawInto (box.getWidth(), box.getHeight(), juce::Colours::white,
                                 [&] (juce::Graphics& g) { lookAndFeel().drawCallOutBoxBackground (box, g, shape, cache); });
    // The caller owns the cache. It starts as a null image, the first drawing fills it at the size
    // of the whole box, and later drawings are expected to reuse it.
    ASSERT_TRUE (cache.isValid());
    EXPECT_EQ (cache.getBounds(), box.getLocalBounds());
    // The address of the pixel data identifies the image that was rendered. If the second call put
    // a new image into the cache, the address would change. That call draws on a 10 x 10 canvas
    // because its visible result is not looked at.
    const auto* pixels = cache.getPixelData();
    drawInto (10, 10, juce::Colours::white, [&] (juce::Graphics& g) { lookAndFeel().drawCallOutBoxBackground (box, g, shape, cache); });
    EXPECT_EQ (cache.getPixelData(), pixels) << "not rendered again";

    const auto centre = shape.getBounds().getCentre().toInt();
    // The call-out colour is compared at full opacity, so the body has to cover both the shadow
    // and the white canvas beneath it completely.
    EXPECT_EQ (image.getPixelAt (centre.x, centre.y), tableColour (ids::callOutColourId).withAlpha (1.0f));
    // White has a brightness of 1, so a value under 0.95 at 3 px below the shape's lower edge
    // shows that the shadow has darkened the canvas there.
    const auto belowShape = shape.getBounds().getBottom() + 3;
    EXPECT_LT (image.getPixelAt (centre.x, (int) belowShape).getBrightness(), 0.95f) << "the shadow falls below";
}

TEST_F (LyraxLookAndFeelPopups, AlertWindowsAreClampedAboutTheirCentreWithButtonsMovedRightAndFocusAware)
{
    using Icon = juce::MessageBoxIconType;
    // The qualified call bypasses the override and returns the framework's own alert, which gives
    // the size and centre to compare with. The text is short on purpose: the assertions below
    // require this alert to be smaller than 400 x 200, or the minimum size would not come into
    // play.
    std::unique_ptr<juce::AlertWindow> framework (
        lookAndFeel().juce::LookAndFeel_V2::createAlertWindow ("Title", "Short.", "OK", {}, {}, Icon::NoIcon, 1, nullptr));
    std::unique_ptr<juce::AlertWindow> alert (lookAndFeel().createAlertWindow ("Title", "Short.", "OK", {}, {}, Icon::NoIcon, 1, nullptr));

    ASSERT_LT (framework->getWidth(), 400);
    ASSERT_LT (framework->getHeight(), 200);
    EXPECT_EQ (alert->getWidth(), 400);
    EXPECT_EQ (alert->getHeight(), 200);
    // Growing the window must not shift it. Halving whole-number widths can move a centre by one
    // pixel, hence the tolerance.
    EXPECT_NEAR (alert->getBounds().getCentreX(), framework->getBounds().getCentreX(), 1);
    EXPECT_NEAR (alert->getBounds().getCentreY(), framework->getBounds().getCentreY(), 1);
    EXPECT_TRUE (alert->isAlwaysOnTop());

    int buttons = 0;
    for (auto* child : alert->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            ++buttons;
            EXPECT_TRUE ((bool) button->getProperties()["HasFocus"]);
            // In a window 400 px wide the centre is at 200, so the only button must be centred at
            // about 220.
            EXPECT_NEAR (button->getBounds().getCentreX(), alert->getWidth() / 2 + 20, 1) << "centred by the layout, then moved";
        }
    }
    // Without this count, the checks in the loop would pass unnoticed if the alert had no buttons
    // at all.
    EXPECT_EQ (buttons, 1);
}

TEST_F (LyraxLookAndFeelPopups, AlertBoxesDrawTheirIconInTheAccentAndTheTextBesideIt)
{
    using Icon = juce::MessageBoxIconType;
    const auto accent = tableColour (ids::accentColourId);
    // Builds an alert with the given icon, paints it and lets it go; the image returned does not
    // depend on the window. The text is set to white so that textStart can recognise it.
    const auto render = [&] (Icon icon) {
        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel().createAlertWindow ("Title", "A message.", "OK", {}, {}, icon, 1, nullptr));
        alert->setColour (juce::AlertWindow::textColourId, juce::Colours::white);
        return lyrax::test::paintOver (*alert);
    };
    // The left-most white pixel below the top border: the text's start.
    const auto textStart = [] (const juce::Image& image) {
        // The scan goes column by column, so the first hit is also the left-most one. Leaving out
        // the lowest 50 rows keeps the buttons' captions out of it. The result is -1 if no white
        // is found, which fails the lower bounds below.
        for (int x = 5; x < image.getWidth(); ++x)
            for (int y = 20; y < image.getHeight() - 50; ++y)
                if (const auto c = image.getPixelAt (x, y); juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) > 200)
                    return x;
        return -1;
    };

    const auto warning = render (Icon::WarningIcon);
    int accentPixels = 0;
    // Only pixels of exactly the accent colour count, so the blended edges of the icon do not. The
    // square searched has 6400 pixels, and more than 300 of them have to match.
    for (int y = 10; y < 90; ++y)
        for (int x = 10; x < 90; ++x)
            accentPixels += warning.getPixelAt (x, y) == accent ? 1 : 0;
    EXPECT_GT (accentPixels, 300);
    // The start may vary by a few pixels because a glyph's ink does not begin exactly at its
    // origin. Either way the text begins well to the right of the icon square, which ends at 90.
    EXPECT_GE (textStart (warning), 111);
    EXPECT_LE (textStart (warning), 115);

    // Without an icon the text is laid out centred in an area that starts at 21.
    EXPECT_GE (textStart (render (Icon::NoIcon)), 21);

    // The information alert shows the question mark.
    const auto iconArea = juce::Rectangle<int> (10, 10, 80, 80);
    const auto question = render (Icon::QuestionIcon).getClippedImage (iconArea);
    const auto information = render (Icon::InfoIcon).getClippedImage (iconArea);
    // Sampling every third pixel gives 27 x 27 = 729 points. ASSERT stops at the first mismatch,
    // so a wrong icon does not report hundreds of failures.
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 80; x += 3)
            ASSERT_EQ (question.getPixelAt (x, y), information.getPixelAt (x, y));
}
} // namespace
