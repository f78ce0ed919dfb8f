// Combo boxes, sliders and tabs as the look and feel draws them.

#include "tests/support/PeerInput.h"
#include "tests/ui/LookAndFeelTesting.h"
#include "ui/LyraxToolbarStyle.h"

namespace
{
namespace ids = LyraxColourIds;
using lyrax::test::coloursNear;
using lyrax::test::drawInto;
using lyrax::test::inkBounds;
using lyrax::test::LookAndFeelTest;
using lyrax::test::PeerInput;

const juce::Colour background (0xff102030);

// A toolbar with one item that holds a combo box.
class ComboItem : public juce::ToolbarItemComponent
{
public:
    ComboItem()
        : juce::ToolbarItemComponent (5, "combo", false)
    {
        addAndMakeVisible (combo);
        combo.addItem ("One", 1);
    }

    bool getToolbarItemSizes (int, bool, int& preferred, int& minSize, int& maxSize) override
    {
        preferred = minSize = maxSize = 140;
        return true;
    }
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& area) override { combo.setBounds (area.reduced (4, 8)); }

    juce::ComboBox combo;
};

class ComboWindow : public juce::Component
{
public:
    ComboWindow()
    {
        // The item is added by hand and held as a member rather than made by a factory, so the
        // tests can reach its combo box. Its toolbar parent is what sets that box apart from the
        // plain one.
        toolbar.addAndMakeVisible (item);
        toolbar.setBounds (0, 0, 300, 48);
        item.setBounds (10, 0, 140, 48);
        addAndMakeVisible (toolbar);
        plain.addItem ("One", 1);
        plain.setBounds (10, 60, 140, 28);
        addAndMakeVisible (plain);
        setBounds (40, 520, 300, 100);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    juce::Toolbar toolbar;
    ComboItem item;
    juce::ComboBox plain;
};

// Colour at (x, y) in the component's own coordinates, as painted together with the window behind
// it. getLocalArea maps the bounds through the parents in between, so a box nested in an item in a
// toolbar works too.
juce::Colour pixelOf (juce::Component& c, int x, int y)
{
    auto* top = c.getTopLevelComponent();
    return top->createComponentSnapshot (top->getLocalArea (&c, c.getLocalBounds())).getPixelAt (x, y);
}

using LyraxLookAndFeelCombosXDisplay = LookAndFeelTest;

TEST_F (LyraxLookAndFeelCombosXDisplay, ComboBodiesTakeTheAccentWhenTheMouseIsOverThem)
{
    ComboWindow window;
    auto& toolbarCombo = window.item.combo;
    toolbarCombo.setBounds (4, 8, 132, 32); // the toolbar may have laid it out otherwise
    const auto accent = tableColour (ids::accentColourId);
    const auto toolbarBackground = tableColour (ids::backgroundColourId);

    // Toolbar variant: darker at the top than at the bottom; a 7 % accent wash on hover.
    const auto top = pixelOf (toolbarCombo, 40, 2);
    const auto bottom = pixelOf (toolbarCombo, 40, toolbarCombo.getHeight() - 3);
    EXPECT_LT (top.getBrightness(), bottom.getBrightness());
    const auto middleRow = toolbarCombo.getHeight() / 2;
    const auto restingMiddle = pixelOf (toolbarCombo, 40, middleRow);
    // The gradient is taken at the row that is read: 16 of 32 lies 16 / 31, about 0.52, of the way
    // down.
    EXPECT_TRUE (coloursNear (restingMiddle,
                              toolbarBackground.darker (0.08f).interpolatedWith (toolbarBackground.brighter (0.04f),
                                                                                 ((float) middleRow) / (float) (toolbarCombo.getHeight() - 1)),
                              3));

    PeerInput toolbarInput (toolbarCombo);
    toolbarInput.moveTo ({ 40.0f, (float) middleRow });
    // Compared with the measured resting colour, not a computed one, so the tolerance covers the
    // tint alone. 0x12 is 18 / 255, about 0.07.
    EXPECT_TRUE (coloursNear (pixelOf (toolbarCombo, 40, middleRow), restingMiddle.overlaidWith (accent.withAlpha ((juce::uint8) 0x12)), 3));
    toolbarInput.leaveWindow();

    // Elsewhere: the box colour with the accent tint while hovered.
    const auto box = tableColour (juce::ComboBox::backgroundColourId);
    // No item is selected, so no text lies at x = 40; this body is flat, so the row needs no
    // gradient.
    EXPECT_TRUE (coloursNear (pixelOf (window.plain, 40, 14), box, 2));
    PeerInput plainInput (window.plain);
    plainInput.moveTo ({ 40.0f, 14.0f });
    EXPECT_TRUE (coloursNear (pixelOf (window.plain, 40, 14), box.overlaidWith (accent.withAlpha (0.1f)), 2));
    plainInput.leaveWindow();

    window.plain.setEnabled (false);
    // Unlike a disabled button, a disabled box keeps its hue, merely moving 45 % towards the panel
    // colour.
    EXPECT_TRUE (coloursNear (pixelOf (window.plain, 40, 14), box.interpolatedWith (tableColour (ids::panelColourId), 0.45f), 2));
}

TEST_F (LyraxLookAndFeelCombosXDisplay, AFocusedComboAndAFocusedKnobShowTheFocusColour)
{
    ComboWindow window;
    const auto focus = tableColour (ids::focusColourId);
    window.plain.setWantsKeyboardFocus (true);
    ASSERT_TRUE (PeerInput::giveKeyboardFocus (window.plain));
    EXPECT_TRUE (coloursNear (pixelOf (window.plain, 0, 14), focus, 2));

    // Knobs: a ring 2 px outside the knob, unless it is the sensitivity readout.
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), readout (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    readout.getProperties().set ("sensitivityReadout", true);
    for (auto* s : { &knob, &readout })
    {
        // The slider overlaps the toolbar but is added later, so it paints in front of it.
        s->setBounds (160, 0, 100, 100);
        // Red is set on the slider itself, so the ring can be told from the other parts by its
        // colour.
        s->setColour (ids::focusColourId, juce::Colours::red);
        window.addAndMakeVisible (s);
        s->setWantsKeyboardFocus (true);
        ASSERT_TRUE (PeerInput::giveKeyboardFocus (*s));

        // The ring's top lies at 50 - 29.93 - 2, above the knob and inside the arc.
        bool red = false;
        // Rows 16 to 19 lie between the arc, which ends at 50 - 36.5 + 1.75 = 15.25, and the knob,
        // which starts at 20.07, so red found here comes from the ring.
        for (int y = 16; y <= 19; ++y)
            if (const auto c = pixelOf (*s, 50, y); c.getRed() > 120 && c.getGreen() < 80)
                red = true;
        EXPECT_EQ (red, s == &knob);
        window.removeChildComponent (s);
    }
}

using LyraxLookAndFeelControls = LookAndFeelTest;

TEST_F (LyraxLookAndFeelControls, ComboCornersAreSquareInSettingsRowsAndDisabledArrowsFade)
{
    juce::ComboBox plain;
    plain.setSize (120, 28);
    juce::ChoicePropertyComponent row (juce::Value(), "row", { "a" }, { 1 });
    juce::ComboBox inRow;
    row.addAndMakeVisible (inRow);
    inRow.setSize (120, 28);

    const auto draw = [&] (juce::ComboBox& box, juce::Colour back) { return drawInto (120, 28, back, [&] (juce::Graphics& g) { lookAndFeel().drawComboBox (g, 120, 28, false, 0, 0, 0, 0, box); }); };
    EXPECT_EQ (draw (plain, background).getPixelAt (0, 0), background);
    EXPECT_NE (draw (inRow, background).getPixelAt (0, 0), background);

    // Only the arrow is visible: the same shape at 0.3 instead of 0.9 of its alpha.
    const auto brightestArrow = [&] (juce::ComboBox& box) {
        // With body and outline transparent, the ink left over black is the arrow. Its colour is
        // white, so one channel is enough to measure it.
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        const auto image = draw (box, juce::Colours::black);
        int best = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 120; ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getGreen());
        return best;
    };
    const auto enabled = brightestArrow (plain);
    EXPECT_GT (enabled, 150);

    // Disabled, the arrow lies over the faded body: white at a third of the alpha over it.
    plain.setEnabled (false);
    // Relies on the transparent colours that brightestArrow set before. A disabled box mixes its
    // colour with the panel's, so the body is no longer fully transparent; x = 5 is taken as clear
    // of the arrow.
    const auto body = draw (plain, juce::Colours::black).getPixelAt (5, 14).getGreen();
    // 0.3 is a third of 0.9, so the measured peak is scaled by that. An enabled peak of 204 gives
    // 0.267, and over a body of 20 the result is 68 + 14.7, about 83.
    const auto alpha = (float) enabled / 255.0f / 3.0f;
    EXPECT_NEAR (brightestArrow (plain), 255.0f * alpha + (float) body * (1.0f - alpha), 4.0f);
}

TEST_F (LyraxLookAndFeelControls, TheChevronIsEightPixelsWideAndFourHighAtTheCentre)
{
    const auto image = drawInto (40, 40, juce::Colours::black,
                                 [] (juce::Graphics& g) {
                                     g.setColour (juce::Colours::white);
                                     LyraxToolbarStyle::drawChevron (g, { 0.0f, 0.0f, 40.0f, 40.0f });
                                 });
    // The path spans (16, 18) to (24, 22); the 1.5-px stroke adds under a pixel each way.
    const auto ink = inkBounds (image, juce::Colours::black);
    // The centre must match exactly, but the width may be 9 to 11 and the height 5 to 7, as
    // antialiasing decides which outer pixels take ink.
    EXPECT_EQ (ink.getCentre(), juce::Point<int> (20, 20));
    EXPECT_NEAR (ink.getWidth(), 10, 1);
    EXPECT_NEAR (ink.getHeight(), 6, 1);
}

// Draws `slider` as a 100 x 100 rotary at the start of its range with only the colours
// of `visibleIds` left opaque.
juce::Rectangle<int> rotaryInk (LyraxLookAndFeel& lf, std::initializer_list<int> visibleIds, float position = 0.0f)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (100, 100);
    // Hides the parts first and then shows those asked for; the other order would wipe out the
    // requested colours.
    for (auto id : { (int) ids::textColourId, (int) juce::Slider::rotarySliderOutlineColourId, (int) juce::Slider::rotarySliderFillColourId,
                     (int) ids::fieldColourId, (int) ids::backgroundColourId, (int) ids::outlineColourId })
        slider.setColour (id, juce::Colours::transparentBlack);
    for (auto id : visibleIds)
        slider.setColour (id, juce::Colours::white);

    const auto params = slider.getRotaryParameters();
    const auto image = drawInto (100, 100, juce::Colours::black,
                                 [&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 100, 100, position, params.startAngleRadians, params.endAngleRadians, slider); });
    return inkBounds (image, juce::Colours::black);
}

TEST_F (LyraxLookAndFeelControls, ARotaryOf100PixelsHasTheKnobArcAndTicksOfItsSize)
{
    // size 88, line width 3.5, arc radius 36.5, knob diameter 59.86, ticks from 41 to 43.5.
    const auto knob = rotaryInk (lookAndFeel(), { ids::fieldColourId });
    // The radius is 29.93, so the knob covers 20.07 to 79.93 and touches pixels 20 to 79.
    EXPECT_EQ (knob, juce::Rectangle<int> (20, 20, 60, 60));

    const auto ticks = rotaryInk (lookAndFeel(), { ids::textColourId }, 0.5f);
    // The edges come out at 6.5 here and 11.75 for the arc below, so the first inked rows are 6
    // and 11.
    EXPECT_EQ (ticks.getY(), 6); // the middle tick at the top reaches 50 - 43.5

    const auto arc = rotaryInk (lookAndFeel(), { juce::Slider::rotarySliderOutlineColourId });
    EXPECT_EQ (arc.getY(), 11); // 50 - 36.5 - 3.5 / 2

    // At position 0 the value arc is a dot with round ends at the start angle.
    const auto dot = rotaryInk (lookAndFeel(), { juce::Slider::rotarySliderFillColourId });
    EXPECT_FALSE (dot.isEmpty());
    // A dot as wide as the 3.5-pixel line touches at most 5 columns, wherever it falls.
    EXPECT_LE (dot.getWidth(), 5);
}

TEST_F (LyraxLookAndFeelControls, TheSensitivityReadoutGetsA22PixelAccentBox18PixelsBelowItsKnob)
{
    juce::Slider readout (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    readout.getProperties().set ("sensitivityReadout", true);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> box, knob;
    };
    // In the first case the box is 64 wide, centred at (120 - 64) / 2 = 28, and ends at the
    // bottom, 78 + 22 = 100; the knob gets 78 - 18 = 60. The second is too small for that: the
    // knob's height stops at 0, and the box narrows to 40 but keeps its 22 rows around the middle,
    // y = 5.
    for (const auto& c : { Case { 120, 100, { 28, 78, 64, 22 }, { 0, 0, 120, 60 } },
                           Case { 40, 10, { 0, -6, 40, 22 }, { 0, 0, 40, 0 } } })
    {
        readout.setSize (c.w, c.h);
        const auto layout = lookAndFeel().getSliderLayout (readout);
        EXPECT_EQ (layout.textBoxBounds, c.box);
        EXPECT_EQ (layout.sliderBounds, c.knob);
    }

    std::unique_ptr<juce::Label> box (lookAndFeel().createSliderTextBox (readout));
    EXPECT_EQ (box->findColour (juce::Label::textColourId), tableColour (ids::accentColourId));
    EXPECT_EQ (box->findColour (juce::Label::textWhenEditingColourId), tableColour (ids::textColourId));
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);

    juce::Slider plain (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    plain.setSize (120, 100);
    // The qualified name calls the stock JUCE layout past the override, so an ordinary slider has
    // to match it.
    EXPECT_EQ (lookAndFeel().getSliderLayout (plain).textBoxBounds, lookAndFeel().juce::LookAndFeel_V2::getSliderLayout (plain).textBoxBounds);
}

TEST_F (LyraxLookAndFeelControls, LinearTracksDarkenTheTrackColourAndFadeWhenDisabled)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 40);
    const auto track = tableColour (juce::Slider::trackColourId);
    // The value lies at 100 of 200 pixels, so x = 40 is on the filled part and x = 160 on the
    // rest.
    const auto draw = [&] {
        return drawInto (200, 40, background,
                         [&] (juce::Graphics& g) { lookAndFeel().drawLinearSlider (g, 0, 0, 200, 40, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider); });
    };

    EXPECT_TRUE (coloursNear (draw().getPixelAt (160, 20), track.darker (0.9f), 2)); // past the value
    EXPECT_TRUE (coloursNear (draw().getPixelAt (40, 20), track, 2));                // the value track

    slider.setEnabled (false);
    // The value track is drawn at half alpha over the darkened one. A channel of 200 darkens to
    // 200 / 1.9, about 105, so the mix is about 153.
    EXPECT_TRUE (coloursNear (draw().getPixelAt (40, 20), track.darker (0.9f).overlaidWith (track.withMultipliedAlpha (0.5f)), 3));
}

TEST_F (LyraxLookAndFeelControls, TabsShareTheirBarUpTo200PixelsAndTheFrontTabIsUnderlined)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setSize (500, 30);
    bar.addTab ("One", juce::Colours::grey, 0);
    bar.addTab ("Two", juce::Colours::grey, 1);
    // 500 / 2 = 250 is cut to 200; with three tabs 500 / 3 rounds down to 166.
    EXPECT_EQ (lookAndFeel().getTabButtonBestWidth (*bar.getTabButton (0), 30), 200);
    bar.addTab ("Three", juce::Colours::grey, 2);
    EXPECT_EQ (lookAndFeel().getTabButtonBestWidth (*bar.getTabButton (0), 30), 166);

    juce::TabbedButtonBar other (juce::TabbedButtonBar::TabsAtTop);
    // A tab button needs a bar to be constructed, but its parent here is a plain component, which
    // gives the fallback width of 120.
    juce::TabBarButton orphan ("Orphan", other);
    juce::Component holder;
    holder.addChildComponent (orphan);
    EXPECT_EQ (lookAndFeel().getTabButtonBestWidth (orphan, 30), 120);

    bar.setCurrentTabIndex (0);
    auto& front = *bar.getTabButton (0);
    const auto focus = tableColour (ids::focusColourId);
    // Counts rows of the focus colour upwards from the bottom in the middle column and stops at
    // the first other colour, so the tab's text above does not count.
    const auto underlineRows = [&] (int height) {
        front.setSize (100, height);
        const auto image = drawInto (100, height, background, [&] (juce::Graphics& g) { lookAndFeel().drawTabButton (front, g, false, false); });
        int rows = 0;
        for (int y = height - 1; y >= 0 && coloursNear (image.getPixelAt (50, y), focus, 1); --y)
            ++rows;
        return rows;
    };
    EXPECT_EQ (underlineRows (30), 3);
    EXPECT_EQ (underlineRows (24), 1);
}
} // namespace
