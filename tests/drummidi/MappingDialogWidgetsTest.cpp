// The flat widgets of the drum mapping dialogs: labels, buttons and their states.

#include "drummidi/MappingDialogButton.h"
#include "drummidi/MappingDialogLabel.h"
#include "model/LyraxDrumThemes.h"
#include "tests/support/Screenshot.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
namespace
{
    // Renders a component without a window. The software image keeps its pixels in memory, where
    // getPixelAt can read them, and passing false lets the component's own alpha take effect.
    // Width and height must be above zero, as an image cannot be empty.
    juce::Image paintOver (juce::Component& component, juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, false);
        return image;
    }

    // Compares channel by channel to absorb rounding from blending: with the default tolerance 100
    // matches 102 but not 103. Alpha is not compared.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    class MappingDialogWidgetsTest : public ::testing::Test
    {
    protected:
        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
        const juce::Colour black { juce::Colours::black };
    };
} // namespace

TEST_F (MappingDialogWidgetsTest, ButtonBodiesByState)
{
    // This button serves only to look up the theme's colours, so the expected bodies follow the
    // current theme instead of fixed values.
    MappingDialogButton button ("Save");
    button.setSize (100, 30);
    const auto background = button.findColour (juce::ResizableWindow::backgroundColourId);
    const auto accent = button.findColour (juce::TextButton::buttonOnColourId);
    const auto plainBody = background.contrasting (0.08f);

    struct Case
    {
        const char* name;
        bool primary, over, down, enabled;
        juce::Colour body;
    };
    // The steps stack: a pressed button is also hovered, so its body is brightened first and then
    // darkened. A disabled primary is the accent at 45 percent over the black background, so a
    // channel of 200 ends near 90.
    const Case cases[] = {
        { "rest", false, false, false, true, plainBody },
        { "hover", false, true, false, true, plainBody.brighter (0.08f) },
        { "pressed", false, true, true, true, plainBody.brighter (0.08f).darker (0.1f) },
        { "primary", true, false, false, true, accent },
        { "primary hover", true, true, false, true, accent.brighter (0.08f) },
        { "primary disabled", true, false, false, false, black.interpolatedWith (accent, 0.45f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MappingDialogButton b ("Save");
        b.setSize (100, 30);
        if (c.primary)
            primaryButton (b);
        b.setEnabled (c.enabled);
        // The state is forced because no mouse is involved. down is tested before over since the
        // pressed case sets both.
        b.setState (c.down ? juce::Button::buttonDown : c.over ? juce::Button::buttonOver
                                                               : juce::Button::buttonNormal);
        const auto image = paintOver (b, black);
        EXPECT_TRUE (near (image.getPixelAt (8, 15), c.body)) << image.getPixelAt (8, 15).toDisplayString (true) << " vs "
                                                              << c.body.toDisplayString (true);
    }
}

TEST_F (MappingDialogWidgetsTest, ATextStyleButtonShowsItsBodyOnlyWhenHovered)
{
    MappingDialogButton button ("Revert");
    // The name set here is separate from the caption, which keeps the constructor's text.
    button.setName ("Text");
    button.setSize (65, 28);
    EXPECT_EQ (button.getButtonText(), "Revert");
    // Exact equality: at rest not even a faint body may cover the background.
    EXPECT_EQ (paintOver (button, black).getPixelAt (3, 14), black);
    button.setState (juce::Button::buttonOver);
    const auto hovered = paintOver (button, black);
    EXPECT_TRUE (near (hovered.getPixelAt (3, 14), button.findColour (juce::ResizableWindow::backgroundColourId).contrasting (0.08f).brighter (0.08f)));
    // The outermost column may take some of the body's colour, hence the wide tolerance; an
    // outline more than 40 from black in one channel would fail.
    EXPECT_TRUE (near (hovered.getPixelAt (0, 14), black, 40)) << "no outline";
}

TEST_F (MappingDialogWidgetsTest, PrimaryCaptionsAreBlackFromAPerceivedBrightnessOfAHalf)
{
    struct Case
    {
        juce::Colour body;
        juce::Colour caption;
    };
    // 0.691 G² alone: G = sqrt(0.25 / 0.691) = 0.6015 -> 153.4 of 255.
    const Case cases[] = {
        { juce::Colour (0xff000000), juce::Colours::white },
        { juce::Colour (0xffffffff), juce::Colours::black },
        { juce::Colour (0xff009a00), juce::Colours::black },
        { juce::Colour (0xff009900), juce::Colours::white },
        { juce::Colour (0xff0000ff), juce::Colours::white },
        { juce::Colour (0xffffd000), juce::Colours::black },
    };
    // The two greens bracket the limit: 154 gives 0.691 * 0.365 = 0.252, at least 0.25 and so
    // black, while 153 gives 0.691 * 0.36 = 0.249 and so white.
    for (const auto& c : cases)
        EXPECT_EQ (MappingDialogButton::primaryCaptionColour (c.body), c.caption) << c.body.toDisplayString (true);
}

TEST_F (MappingDialogWidgetsTest, ALightAccentGetsABlackCaption)
{
    // The look and feel is shared, so this theme reaches every other holder of it until another is
    // applied.
    lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::amberRed);
    MappingDialogButton button ("Save Changes");
    primaryButton (button);
    button.setSize (146, 34);
    lyrax::test::saveScreenshot (button, "light_accent_primary");
    EXPECT_EQ (MappingDialogButton::primaryCaptionColour (button.findColour (juce::TextButton::buttonOnColourId)), juce::Colours::black);
    // The check above is an EXPECT, so this line runs even when it fails and the amber theme does
    // not linger.
    lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
}

TEST_F (MappingDialogWidgetsTest, TinyButtonsPaintWithoutFailing)
{
    // There is nothing to compare here: the test passes when layout and painting get through sizes
    // too small for a caption.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (9, 3), juce::Point<int> (1, 30) })
    {
        MappingDialogButton button ("Save");
        primaryButton (button);
        button.setSize (size.x, size.y);
        // The 0 by 0 button only goes through setSize, because paintOver cannot create an empty
        // image.
        if (size.x > 0 && size.y > 0)
            paintOver (button, black);
    }
}

TEST_F (MappingDialogWidgetsTest, LabelsDrawOnlyTheirTextAndHalfAlphaWhenDisabled)
{
    MappingDialogLabel text;
    label (text, "Snare", 14.0f);
    text.setSize (120, 30);
    // Both start as true so that a false result must have come from the label.
    bool clicks = true, childClicks = true;
    text.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    EXPECT_EQ (text.getFont().getHeight(), 14.0f);

    juce::Component parent;
    parent.setSize (120, 30);
    parent.addAndMakeVisible (text);
    const auto enabled = paintOver (text, black);
    // A component counts as enabled only while its parents are, so this covers a label inside a
    // disabled dialog without touching the label's own flag.
    parent.setEnabled (false);
    const auto disabled = paintOver (text, black);

    // The brightest pixel lies where a glyph covers most. Over black its brightness scales with
    // the text's alpha, so 200 when enabled should become about 100; the margin of 20 allows for
    // antialiasing.
    int brightestEnabled = 0, brightestDisabled = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
        {
            brightestEnabled = juce::jmax (brightestEnabled, (int) (enabled.getPixelAt (x, y).getBrightness() * 255.0f));
            brightestDisabled = juce::jmax (brightestDisabled, (int) (disabled.getPixelAt (x, y).getBrightness() * 255.0f));
        }
    EXPECT_EQ (enabled.getPixelAt (1, 1), black) << "no background";
    EXPECT_GT (brightestEnabled, 0);
    EXPECT_NEAR (brightestDisabled, brightestEnabled / 2, 20);

    // 300 characters in a width of 120 pixels: the text cannot fit, and painting it must still get
    // through.
    label (text, juce::String::repeatedString ("Long drum name ", 20), 14.0f);
    paintOver (text, black);
}
} // namespace DrumMidi
