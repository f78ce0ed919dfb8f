// Text buttons, toggle buttons and the toolbar as the look and feel draws them.

#include "tests/support/PeerInput.h"
#include "tests/ui/LookAndFeelTesting.h"

namespace
{
namespace ids = LyraxColourIds;
using lyrax::test::coloursNear;
using lyrax::test::LookAndFeelTest;
using lyrax::test::PeerInput;

const juce::Colour windowBackground (0xff102030);

// A window of buttons over a known background, away from the screen's centre.
class ButtonWindow : public juce::Component
{
public:
    ButtonWindow()
    {
        // Names and properties choose the style: the tests expect a button named "Text" to have no
        // body at rest, and "OnDlg" to take the focus colour on its edge.
        text.setName ("Text");
        dialog.setName ("OnDlg");
        compact.getProperties().set ("compactAutoFit", true);
        toggling.setClickingTogglesState (true);
        textToggling.setName ("Text");
        textToggling.setClickingTogglesState (true);

        // Buttons start at 10, 120, 230, 340, 450 and 560, so the last ends at 660, inside the
        // width of 680. They share one y, so Tab goes through them from left to right, the order
        // the focus test relies on.
        int x = 10;
        for (auto* b : { &plain, &toggling, &text, &textToggling, &dialog, &compact })
        {
            b->setWantsKeyboardFocus (true);
            b->setBounds (x, 10, 100, 30);
            addAndMakeVisible (b);
            x += 110;
        }
        setBounds (40, 420, 680, 60);
        // Gives the component a native window, which keyboard focus needs; style 0 asks for no
        // title bar or border.
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (windowBackground); }

    juce::TextButton plain { "OK" }, toggling { "On" }, text { "Go" }, textToggling { "Go" }, dialog { "OK" }, compact { "+" };
};

// The body's colour in row y of a button of height h, from its fill colour.
juce::Colour bodyAt (juce::Colour fill, bool pressed, int y, int h)
{
    // A pressed body is darker at the top instead of brighter; the bottom colour is the same in
    // both states.
    const auto top = pressed ? fill.darker (0.04f) : fill.brighter (0.1f);
    // Row 0 gives the top colour and row h - 1 the bottom one, so h must be above 1. Row 15 of 30
    // lies 15 / 29, about 0.52, of the way down.
    return top.interpolatedWith (fill.darker (0.025f), (float) y / (float) (h - 1));
}

class LyraxLookAndFeelButtonsXDisplay : public LookAndFeelTest
{
protected:
    // The pixel left of the caption, half-way down.
    static juce::Colour bodyPixel (juce::Button& b)
    {
        // The snapshot is taken of the whole window, so a button without a body shows the
        // background behind it. The bounds are valid there because the buttons are direct children
        // of the window.
        const auto image = b.getTopLevelComponent()->createComponentSnapshot (b.getBoundsInParent());
        return image.getPixelAt (4, b.getHeight() / 2);
    }

    // Built after the look and feel held by the base class and destroyed before the base lets go
    // of it, so the buttons do not outlive what draws them.
    ButtonWindow window;
};

TEST_F (LyraxLookAndFeelButtonsXDisplay, BodiesFollowHoverPressToggleAndDisableAsTheMouseDrivesThem)
{
    const auto header = tableColour (ids::headerColourId);
    const auto accent = tableColour (ids::accentColourId);
    const auto h = 30;
    const auto mid = h / 2;
    // A tint of alpha 0.1 moves each channel a tenth of the way to the accent: 40 under an accent
    // of 240 becomes 60.
    const auto hovered = header.overlaidWith (accent.withAlpha (0.1f));
    const auto pressed = header.overlaidWith (accent.withAlpha (0.18f));
    // Disabled bodies lose their hue. The header moves 45 % towards the panel colour, and its
    // brightness, held between 0.2 and 0.7, becomes a grey: 0.1 gives 0.2 and 0.5 stays 0.5.
    const auto disabled = juce::Colour::greyLevel (
        juce::jlimit (0.2f, 0.7f, header.interpolatedWith (tableColour (ids::panelColourId), 0.45f).getBrightness()));
    const auto disabledToggled = juce::Colour::greyLevel (juce::jlimit (0.2f, 0.7f, accent.getBrightness()));

    enum class Action
    {
        none,
        hover,
        press,
        click,
        disable,
        clickThenDisable
    };
    struct Case
    {
        const char* what;
        juce::TextButton* button;
        Action action;
        juce::Colour expected;
    };
    // Several rows share a button, so the loop has to undo each action before the next row. The
    // text-style toggle expects the hover tint and not the accent, since the pointer is still over
    // it after the click.
    const std::vector<Case> cases {
        { "plain at rest", &window.plain, Action::none, bodyAt (header, false, mid, h) },
        { "plain hovered", &window.plain, Action::hover, bodyAt (hovered, false, mid, h) },
        { "plain pressed", &window.plain, Action::press, bodyAt (pressed, true, mid, h) },
        { "plain disabled", &window.plain, Action::disable, bodyAt (disabled, false, mid, h) },
        { "toggled by a click, still hovered", &window.toggling, Action::click, bodyAt (accent, false, mid, h) },
        { "toggled and disabled", &window.toggling, Action::clickThenDisable, bodyAt (disabledToggled, false, mid, h) },
        { "text style at rest shows the window", &window.text, Action::none, windowBackground },
        { "text style hovered", &window.text, Action::hover, bodyAt (hovered, false, mid, h) },
        { "text style pressed", &window.text, Action::press, bodyAt (pressed, true, mid, h) },
        { "text style toggled keeps no body", &window.textToggling, Action::click, bodyAt (hovered, false, mid, h) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& b = *c.button;
        {
            PeerInput input (b);
            const auto centre = b.getLocalBounds().getCentre().toFloat();
            switch (c.action)
            {
                case Action::none:
                    break;
                case Action::hover:
                    input.moveTo (centre);
                    break;
                case Action::press:
                    input.press (centre);
                    break;
                case Action::click:
                    input.click (centre);
                    break;
                case Action::disable:
                    b.setEnabled (false);
                    break;
                case Action::clickThenDisable:
                    input.click (centre);
                    // The expected grey has no hover tint, so the pointer moves away before the
                    // button is disabled.
                    input.leaveWindow();
                    b.setEnabled (false);
                    break;
            }
            EXPECT_TRUE (coloursNear (bodyPixel (b), c.expected, 3));
            // The colour above is read while the mouse button is down; releasing it here keeps the
            // press out of the following cases.
            if (c.action == Action::press)
                input.release (centre);
        }
        // Needed between cases: a disabled button would ignore the next click, and one left on
        // would be switched off by it.
        b.setEnabled (true);
        b.setToggleState (false, juce::dontSendNotification);
    }
}

// Focus is seen as the colour of the pixel at the left edge, half-way down. The checks use a
// tolerance of 8 where the focus colour must be absent and 2 where it must be present, so a near
// miss counts as a failure either way.
TEST_F (LyraxLookAndFeelButtonsXDisplay, FocusAwareButtonsShowTheFocusOutlineOnlyWhileFocusedByTab)
{
    const auto focus = tableColour (ids::focusColourId);
    const auto edge = [] (juce::Button& b) {
        return b.getTopLevelComponent()->createComponentSnapshot (b.getBoundsInParent()).getPixelAt (0, b.getHeight() / 2);
    };

    ASSERT_TRUE (PeerInput::giveKeyboardFocus (window.textToggling));
    EXPECT_FALSE (coloursNear (edge (window.dialog), focus, 8));

    PeerInput input (window.textToggling);
    input.pressKey (juce::KeyPress (juce::KeyPress::tabKey)); // on to the "OnDlg" button
    ASSERT_TRUE (window.dialog.hasKeyboardFocus (false));
    EXPECT_TRUE (coloursNear (edge (window.dialog), focus, 2));

    // A plain button keeps its faint outline with focus; a "HasFocus" one shows focus.
    input.pressKey (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (window.compact.hasKeyboardFocus (false));
    EXPECT_FALSE (coloursNear (edge (window.compact), focus, 8));
    // The snapshot paints the button afresh, so the changed properties show without a repaint call
    // or a focus change.
    window.compact.getProperties().set ("HasFocus", true);
    window.compact.getProperties().remove ("compactAutoFit");
    EXPECT_TRUE (coloursNear (edge (window.compact), focus, 2));
}

using LyraxLookAndFeelButtons = LookAndFeelTest;

// Draws `b` with the look and feel into an image over the window background.
juce::Image drawButton (LyraxLookAndFeel& lf, juce::TextButton& b, bool hovered = false, bool pressed = false)
{
    return lyrax::test::drawInto (b.getWidth(), b.getHeight(), windowBackground,
                                  [&] (juce::Graphics& g) {
                                      // The colour argument is red, while the tests expect bodies
                                      // made from the theme's header colour, so a body that used
                                      // the argument would not match.
                                      lf.drawButtonBackground (g, b, juce::Colours::red, hovered, pressed);
                                      lf.drawButtonText (g, b, hovered, pressed);
                                  });
}

TEST_F (LyraxLookAndFeelButtons, CornersAreRoundExceptInPropertyRowsAndSmallWhenCompact)
{
    juce::TextButton plain ("x"), compact ("x"), inRow ("x");
    compact.getProperties().set ("compactAutoFit", true);
    juce::TextPropertyComponent row (juce::Value(), "row", 10, false);
    row.addAndMakeVisible (inRow);
    for (auto* b : { &plain, &compact, &inRow })
        b->setSize (60, 30);

    // The corner pixel lies outside a corner of radius 5, not outside one of radius 2 or 0.
    EXPECT_EQ (drawButton (lookAndFeel(), plain).getPixelAt (0, 0), windowBackground);
    // A radius of 5 has its centre near (5, 5), 5.7 away from the pixel's nearest point (1, 1), so
    // nothing covers it. A radius of 2 has it near (2, 2), 1.4 away, so the pixel takes some ink.
    EXPECT_NE (drawButton (lookAndFeel(), compact).getPixelAt (0, 0), windowBackground);
    EXPECT_NE (drawButton (lookAndFeel(), inRow).getPixelAt (0, 0), windowBackground);
}

TEST_F (LyraxLookAndFeelButtons, OutlinesTakeTheOutlineOrAccentColourWithTheirAlpha)
{
    const auto accent = tableColour (ids::accentColourId);
    juce::TextButton plain ("x"), compact ("x");
    compact.getProperties().set ("compactAutoFit", true);
    plain.setSize (60, 30);
    compact.setSize (60, 30);

    // The left edge pixel: half covered by the body, then fully by the 1-px outline.
    const auto edge = [&] (juce::Colour outline) {
        const auto body = bodyAt (tableColour (ids::headerColourId), false, 15, 30);
        return windowBackground.interpolatedWith (body, 0.5f).overlaidWith (outline);
    };
    // 0x73 is 115 / 255, an alpha of about 0.45; the accent outline below uses 0xb2, about 0.7.
    EXPECT_TRUE (coloursNear (drawButton (lookAndFeel(), plain).getPixelAt (0, 15),
                              edge (tableColour (ids::outlineColourId).withAlpha ((juce::uint8) 0x73)), 4));
    EXPECT_TRUE (coloursNear (drawButton (lookAndFeel(), compact).getPixelAt (0, 15), edge (accent.withAlpha ((juce::uint8) 0xb2)), 4));

    compact.setEnabled (false);
    const auto disabledBody = juce::Colour::greyLevel (juce::jlimit (
        0.2f, 0.7f, tableColour (ids::headerColourId).interpolatedWith (tableColour (ids::panelColourId), 0.45f).getBrightness()));
    // Disabled, the body turns grey while the outline stays accent-coloured and fades from an
    // alpha of about 0.7 to 0x4c, about 0.3.
    const auto disabledEdge = windowBackground.interpolatedWith (bodyAt (disabledBody, false, 15, 30), 0.5f)
                                  .overlaidWith (accent.withAlpha ((juce::uint8) 0x4c));
    EXPECT_TRUE (coloursNear (drawButton (lookAndFeel(), compact).getPixelAt (0, 15), disabledEdge, 4));
}

TEST_F (LyraxLookAndFeelButtons, CaptionsAreCapitalsUnlessTheNameSaysNoUpAndFadeWhenDisabled)
{
    // Draws the caption alone over black, so the ink bounds are those of the letters and a fully
    // covered pixel has the text colour.
    const auto captionInk = [&] (juce::TextButton& b) {
        b.setSize (120, 30);
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        lookAndFeel().drawButtonText (g, b, false, false);
        return image;
    };

    // Letters without ascenders: in lower case they stand lower than in capitals.
    juce::TextButton upper ("ace"), keepsCase ("ace");
    // The "noUp" inside the name keeps the caption as written, even in the middle of other text.
    keepsCase.setName ("export-noUp-");
    juce::TextButton reference ("ACE");
    EXPECT_EQ (lyrax::test::inkBounds (captionInk (upper), juce::Colours::black),
               lyrax::test::inkBounds (captionInk (reference), juce::Colours::black));
    EXPECT_LT (lyrax::test::inkBounds (captionInk (keepsCase), juce::Colours::black).getHeight(),
               lyrax::test::inkBounds (captionInk (upper), juce::Colours::black).getHeight());

    // Text colours: off colour; on-accent when toggled; accent for a toggled text style.
    const auto brightest = [&] (juce::TextButton& b) {
        const auto image = captionInk (b);
        // Antialiased edges are mixed with black, so the brightest pixel is one the stroke covers
        // fully. With no ink this stays black.
        juce::Colour best = juce::Colours::black;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };
    juce::TextButton toggledText ("W");
    toggledText.setName ("Text");
    toggledText.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursNear (brightest (toggledText), tableColour (ids::accentColourId), 3));

    juce::TextButton off ("W");
    EXPECT_TRUE (coloursNear (brightest (off), tableColour (juce::TextButton::textColourOffId), 3));
    off.setEnabled (false);
    // Over black, an alpha of 0.45 scales the channels: 200 becomes 90.
    EXPECT_TRUE (coloursNear (brightest (off),
                              juce::Colours::black.overlaidWith (tableColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.45f)),
                              3));
}

TEST_F (LyraxLookAndFeelButtons, CheckBoxesInPropertyRowsUseA25PixelBoxAndAccentText)
{
    juce::BooleanPropertyComponent row (juce::Value(), "row", "on");
    juce::ToggleButton inRow ("on"), alone ("on");
    row.addAndMakeVisible (inRow);
    for (auto* t : { &inRow, &alone })
        t->setSize (300, 60);

    const auto draw = [&] (juce::ToggleButton& t) {
        return lyrax::test::drawInto (300, 60, windowBackground, [&] (juce::Graphics& g) { lookAndFeel().drawToggleButton (g, t, false, false); });
    };
    // Cropping to the box area keeps the caption's ink out of the bounds; the crop starts at (0,
    // 0), so the coordinates do not shift.
    const auto boxInk = [&] (juce::ToggleButton& t, int boxAreaWidth) { return lyrax::test::inkBounds (draw (t).getClippedImage ({ 0, 0, boxAreaWidth, 60 }), windowBackground); };

    // A box area min(300, 100, v) wide; in it the square of side v - 8 at (c + 4), and the
    // outline half a pixel beyond.
    EXPECT_EQ (boxInk (inRow, 25), juce::Rectangle<int> (3, 20, 19, 19)); // v = 25: c = (0, 17)
    // The square of side 52 starts at 4, so its outline runs from 3.5 to 56.5 and touches pixels 3
    // to 56, which are 54.
    EXPECT_EQ (boxInk (alone, 60), juce::Rectangle<int> (3, 3, 54, 54));  // v = 60: c = (0, 0)

    // The caption of a property-row toggle is accent-coloured; elsewhere the label colour.
    // The caption starts 5 px after the box area.
    const auto captionColour = [&] (juce::ToggleButton& t, int textX) {
        // The search starts at the caption, x = 25 + 5 = 30 or 60 + 5 = 65, so the box and its
        // outline cannot win.
        const auto image = draw (t);
        juce::Colour best = windowBackground;
        for (int y = 0; y < 60; ++y)
            for (int x = textX; x < 300; ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };
    EXPECT_TRUE (coloursNear (captionColour (inRow, 30), tableColour (ids::accentColourId), 3));
    EXPECT_TRUE (coloursNear (captionColour (alone, 65), tableColour (juce::Label::textColourId), 3));
}

TEST_F (LyraxLookAndFeelButtons, TicksAndRadioDotsShowTheToggleInTheAccentOrGreyedAccent)
{
    const auto accent = tableColour (ids::accentColourId);
    juce::ToggleButton check, radio;
    radio.setRadioGroupId (1);
    for (auto* t : { &check, &radio })
    {
        t->setSize (40, 40);
        t->setToggleState (true, juce::dontSendNotification);
    }

    const auto centre = [&] (juce::ToggleButton& t) {
        return lyrax::test::drawInto (40, 40, windowBackground, [&] (juce::Graphics& g) { lookAndFeel().drawToggleButton (g, t, false, false); })
            .getPixelAt (20, 20);
    };
    EXPECT_TRUE (coloursNear (centre (radio), accent, 2));

    radio.setEnabled (false);
    // 0xcc is an alpha of 0.8. An accent channel of 200 under a grey of 128 becomes about 142, and
    // at half opacity over a window channel of 16 about 79.
    const auto greyed = accent.overlaidWith (juce::Colours::grey.withAlpha ((juce::uint8) 0xcc));
    EXPECT_TRUE (coloursNear (centre (radio), windowBackground.interpolatedWith (greyed, 0.5f), 3)) << "at half opacity";

    // The tick passes through the middle of its 28 x 28 square.
    const auto tickImage = lyrax::test::drawInto (40, 40, windowBackground,
                                                  [&] (juce::Graphics& g) { lookAndFeel().drawToggleButton (g, check, false, false); });
    // Counts near-exact accent pixels, since the tick's soft edges are blends. The loop starts at
    // 6, so the box outline, which lies near 4, is left out.
    int accentPixels = 0;
    for (int y = 6; y < 34; ++y)
        for (int x = 6; x < 34; ++x)
            accentPixels += coloursNear (tickImage.getPixelAt (x, y), accent, 2) ? 1 : 0;
    EXPECT_GT (accentPixels, 40);
}
} // namespace

namespace
{
// A toolbar item of an id that draws nothing of its own.
class PlainItem : public juce::ToolbarItemComponent
{
public:
    explicit PlainItem (int id)
        : juce::ToolbarItemComponent (id, "Item", true)
    {
    }

    bool getToolbarItemSizes (int, bool, int& preferred, int& minSize, int& maxSize) override
    {
        preferred = minSize = maxSize = 60;
        return true;
    }
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
};

class ItemFactory : public juce::ToolbarItemFactory
{
public:
    // 5 appears twice, so the separator test can tell the first item of that id from a later one.
    void getAllToolbarItemIds (juce::Array<int>& ids) override { ids.addArray ({ 1, 5, 7, 5 }); }
    void getDefaultItemSet (juce::Array<int>& ids) override { getAllToolbarItemIds (ids); }
    juce::ToolbarItemComponent* createItem (int itemId) override { return new PlainItem (itemId); }
};

TEST_F (LyraxLookAndFeelButtons, ToolbarsSeparateTheirSelectorsOnlyWhenTallerThan24Pixels)
{
    ItemFactory factory;
    juce::Toolbar toolbar;
    toolbar.addDefaultItems (factory);
    // Sizing the toolbar first lays out its items, whose positions the separators follow. Only the
    // background is painted, so a column that differs from the window colour in the middle row is
    // a separator.
    const auto separatorColumns = [&] (int height) {
        toolbar.setSize (400, height);
        const auto image = lyrax::test::drawInto (400, height, windowBackground,
                                                  [&] (juce::Graphics& g) { lookAndFeel().paintToolbarBackground (g, 400, height, toolbar); });
        juce::Array<int> columns;
        for (int x = 0; x < 400; ++x)
            if (image.getPixelAt (x, height / 2) != windowBackground)
                columns.add (x);
        return columns;
    };

    // One separator before the first item 5 and one before item 7, none before the second 5.
    const auto columns = separatorColumns (48);
    ASSERT_EQ (columns.size(), 2);
    // The index is a place in the toolbar, not an id: 1 is the first 5 and 2 is the 7. These
    // places belong to the 48-pixel layout, so they are read before the toolbar is resized to 24.
    EXPECT_EQ (columns[0], toolbar.getItemComponent (1)->getX() + 1);
    EXPECT_EQ (columns[1], toolbar.getItemComponent (2)->getX() + 1);
    EXPECT_TRUE (separatorColumns (24).isEmpty());
}

TEST_F (LyraxLookAndFeelButtons, ToolbarItemsLightUpWhenHoveredOrToggledExceptTheLogo)
{
    PlainItem logo (1), item (5);
    const auto background = [&] (juce::ToolbarItemComponent& i, bool over) {
        return lyrax::test::drawInto (60, 48, windowBackground,
                                      [&] (juce::Graphics& g) { lookAndFeel().paintToolbarButtonBackground (g, 60, 48, over, false, i); })
            .getPixelAt (30, 24);
    };
    const auto button = tableColour (ids::toolbarButtonColourId);
    const auto accent = tableColour (ids::accentColourId);

    EXPECT_EQ (background (logo, true), windowBackground);
    EXPECT_EQ (background (item, false), windowBackground);
    // With a button channel of 40 and an accent of 240, hovering gives 58 and toggling 84.
    EXPECT_TRUE (coloursNear (background (item, true), button.interpolatedWith (accent, 0.09f), 1));
    item.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursNear (background (item, false), button.interpolatedWith (accent, 0.22f), 1));
    logo.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (background (logo, false), windowBackground);
}

TEST_F (LyraxLookAndFeelButtons, TheOverflowButtonIsNamedMoreToolsAndShowsThreeDots)
{
    juce::Toolbar toolbar;
    std::unique_ptr<juce::Button> overflow (lookAndFeel().createToolbarMissingItemsButton (toolbar));
    EXPECT_EQ (overflow->getName(), "More tools");
    EXPECT_EQ (overflow->getTooltip(), "More tools");

    // The centre is (15, 20), so the dots start at x = 9, 14 and 19 and the last ends before 21:
    // 12 pixels wide, from y = 19.
    overflow->setSize (30, 40);
    overflow->setColour (ids::textColourId, juce::Colours::white);
    const auto image = lyrax::test::paintOver (*overflow);
    // Dots at (cx - 6, cy - 1), (cx - 1, cy - 1) and (cx + 4, cy - 1), each 2 x 2.
    EXPECT_EQ (lyrax::test::inkBounds (image, juce::Colours::black), juce::Rectangle<int> (9, 19, 12, 2));
}
} // namespace
