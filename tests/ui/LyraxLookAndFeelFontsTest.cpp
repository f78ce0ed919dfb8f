// Which font each widget is drawn in.

#include "tests/ui/LookAndFeelTesting.h"
#include "ui/LyraxToolbarStyle.h"

namespace
{
using lyrax::test::LookAndFeelTest;

// A toolbar item that holds any component, so that it sits inside a juce::Toolbar.
class HoldingItem : public juce::ToolbarItemComponent
{
public:
    // The held component becomes a child but is not owned, so it stays a local of the test. The
    // items are in turn added to the toolbar as plain children rather than through an item
    // factory, so the toolbar does not own them either.
    explicit HoldingItem (juce::Component& held)
        : juce::ToolbarItemComponent (2, "item", false)
    {
        addAndMakeVisible (held);
    }

    bool getToolbarItemSizes (int, bool, int& preferred, int& minSize, int& maxSize) override
    {
        // Equal preferred, minimum and maximum sizes describe an item of fixed length, and
        // returning true tells a toolbar that the sizes are usable.
        preferred = minSize = maxSize = 100;
        return true;
    }
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
};

struct ExpectedFont
{
    juce::String typeface; // the family of the typeface the font resolves to
    juce::String style;
    float height;
};

void expectFont (const juce::Font& font, const ExpectedFont& expected, const std::string& what)
{
    SCOPED_TRACE (what);
    // The comparison uses the typeface that the font resolves to, not the name it was asked for. A
    // font requested under one family name and served by another is therefore checked by what is
    // really drawn.
    auto typeface = font.getTypefacePtr();
    // A failed ASSERT leaves this function only, so the caller's loop still goes on to the
    // remaining cases. It also guards the dereferences below.
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), expected.typeface);
    EXPECT_EQ (typeface->getStyle(), expected.style);
    EXPECT_FLOAT_EQ (font.getHeight(), expected.height);
}

const ExpectedFont roboto (float height)
{
    return { "Roboto", "Medium", height };
}

const ExpectedFont liberation (float height)
{
    return { "Liberation Sans", "Regular", height };
}

using LyraxLookAndFeelFonts = LookAndFeelTest;

TEST_F (LyraxLookAndFeelFonts, EachWidgetGetsTheTypefaceAndHeightOfItsPlace)
{
    auto& lf = lookAndFeel();

    juce::Label plainLabel;
    // A font made from a height alone names no family, so it resolves to the default typeface.
    // That is why the expected result is Roboto Medium, with the label's own 17 px kept.
    plainLabel.setFont (juce::Font (17.0f));
    juce::Label toolbarLabel;
    juce::ComboBox toolbarCombo;
    juce::Component toolbarComboParts;
    // The combo box sits one level deeper than the label does: its parent is a plain component
    // inside the toolbar item. This checks that being in a toolbar is recognised through several
    // parents, not just the direct one.
    toolbarComboParts.addAndMakeVisible (toolbarCombo);
    juce::Toolbar toolbar;
    HoldingItem labelItem (toolbarLabel);
    HoldingItem comboItem (toolbarComboParts);
    toolbar.addAndMakeVisible (labelItem);
    toolbar.addAndMakeVisible (comboItem);
    // The combo box's own text label is its child.
    auto* comboText = dynamic_cast<juce::Label*> (toolbarCombo.getChildComponent (0));
    // The table below dereferences this pointer. The label is inside a toolbar too, yet its
    // expected font is the combo box's 14 px Roboto and not the 13 px Liberation Sans of other
    // toolbar labels, so the combo box has to take precedence.
    ASSERT_NE (comboText, nullptr);

    juce::ComboBox plainCombo;
    plainCombo.setSize (100, 24);

    juce::TextButton compact, secondary, plain;
    compact.getProperties().set ("compactAutoFit", true);
    secondary.getProperties().set ("secondaryAction", true);

    // The fonts are fetched while the table is built, so properties and parents must be set before
    // this point. The number passed to getTextButtonFont is the button height. Text does not grow
    // in step with it: from 20 to 40 px the plain button goes from 12 to 16 and the secondary one
    // from 12 to 15.
    const std::vector<std::tuple<std::string, juce::Font, ExpectedFont>> cases {
        { "label outside a toolbar keeps its own font", lf.getLabelFont (plainLabel), roboto (17.0f) },
        { "label in a toolbar", lf.getLabelFont (toolbarLabel), liberation (13.0f) },
        { "text of a toolbar combo box", lf.getLabelFont (*comboText), roboto (14.0f) },
        { "toolbar combo box", lf.getComboBoxFont (toolbarCombo), roboto (14.0f) },
        { "combo box elsewhere", lf.getComboBoxFont (plainCombo), roboto (16.0f) },
        { "compact button", lf.getTextButtonFont (compact, 30), liberation (10.0f) },
        { "secondary button", lf.getTextButtonFont (secondary, 20), liberation (12.0f) },
        { "tall secondary button", lf.getTextButtonFont (secondary, 40), liberation (15.0f) },
        { "plain button", lf.getTextButtonFont (plain, 20), roboto (12.0f) },
        { "tall plain button", lf.getTextButtonFont (plain, 40), roboto (16.0f) },
        { "alert title", lf.getAlertWindowTitleFont(), { "Roboto", "Medium", 20.0f } },
        { "alert message", lf.getAlertWindowMessageFont(), roboto (18.0f) },
        { "alert other text", lf.getAlertWindowFont(), roboto (18.0f) },
        { "toolbar item text", LyraxToolbarStyle::textFont(), liberation (14.0f) },
    };
    for (const auto& [what, font, expected] : cases)
        expectFont (font, expected, what);

    // Boldness and letter spacing are not part of ExpectedFont, so they are checked apart. The
    // title font has to report itself as bold although its typeface style is "Medium".
    EXPECT_TRUE (lf.getAlertWindowTitleFont().isBold());
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (plain, 20).getExtraKerningFactor(), 0.01f);
}

// The width of the ink that `text` leaves when drawn in `font`.
int inkWidth (const juce::String& text, const juce::Font& font)
{
    // The text starts at x = 10 on a baseline at y = 40, so ink wider than about 590 px would be
    // cut off and measured too short. White on black lets any pixel that is not black count as
    // ink.
    const auto image = lyrax::test::drawInto (600, 60, juce::Colours::black,
                                              [&] (juce::Graphics& g) {
                                                  g.setColour (juce::Colours::white);
                                                  g.setFont (font);
                                                  g.drawSingleLineText (text, 10, 40);
                                              });
    return lyrax::test::inkBounds (image, juce::Colours::black).getWidth();
}

TEST_F (LyraxLookAndFeelFonts, ALabelInArialPaintsInkInLiberationSans)
{
    const juce::String text ("The quick brown fox jumps");
    juce::Label label ("label", text);
    label.setFont (juce::Font ("Arial", "Regular", 20.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setSize (600, 40);

    const auto ink = lyrax::test::inkBounds (lyrax::test::paintOver (label), juce::Colours::black);

    EXPECT_GT (ink.getWidth(), 100);
    // Only widths are compared, so the label's padding and justification do not matter. The next
    // check requires the Roboto width to differ by more than 6 px, well beyond the tolerance of 1
    // here, so a label that fell back to Roboto could not pass both.
    EXPECT_NEAR (ink.getWidth(), inkWidth (text, juce::Font ("Arial", "Regular", 20.0f)), 1);
    EXPECT_GT (std::abs (ink.getWidth() - inkWidth (text, lookAndFeel().robotoFont (20.0f))), 6)
        << "the two typefaces must be told apart";
}

TEST_F (LyraxLookAndFeelFonts, TooltipsAreLaidOutInArial13)
{
    const juce::String tip ("A tip of a few words");
    const auto bounds = lookAndFeel().getTooltipBounds (tip, { 10, 10 }, { 0, 0, 1000, 1000 });

    juce::AttributedString expected;
    expected.append (tip, juce::Font ("Arial", "Regular", 13.0f));
    juce::TextLayout layout;
    // This repeats the layout the tooltip is expected to use, with balanced lines no wider than
    // 400 px. The sums below are truncated, not rounded: a layout 120.6 px wide gives a tip of 144
    // px.
    layout.createLayoutWithBalancedLineLengths (expected, 400.0f);
    EXPECT_EQ (bounds.getWidth(), (int) (layout.getWidth() + 24.0f));
    EXPECT_EQ (bounds.getHeight(), (int) (layout.getHeight() + 16.0f));
}

TEST_F (LyraxLookAndFeelFonts, TabsAndGroupTitlesUseTheDefaultTypefaceAtTheirHeights)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("WWWW", juce::Colours::grey, 0);
    auto* tab = bar.getTabButton (0);
    ASSERT_NE (tab, nullptr);

    // Resizes the shared tab, draws it and measures its caption. Each call changes the tab's size,
    // so anything that depends on its active area has to be read before the next call.
    const auto tabInk = [&] (int height) {
        tab->setSize (150, height);
        const auto image = lyrax::test::drawInto (150, height, juce::Colours::black,
                                                  [&] (juce::Graphics& g) { lookAndFeel().drawTabButton (*tab, g, false, false); });
        // The tab's own body colour, taken near the corner and away from the caption, acts as the
        // background, so only the text counts as ink. The bottom 4 rows are cropped off, because a
        // line drawn there would be measured instead of the caption.
        const auto body = image.getPixelAt (2, 2);
        return lyrax::test::inkBounds (image.getClippedImage ({ 0, 0, 150, height - 4 }), body).getWidth();
    };
    const auto defaultInk = [] (float height) { return inkWidth ("WWWW", juce::Font (height)); };

    // A tall tab's font follows the height of its active area.
    tab->setSize (150, 40);
    const auto tallArea = tab->getActiveArea().getHeight();
    // Above 24 px the font is half the active area's height, so an area of 36 would give 18 px.
    // The tab of height 24 is expected to use 16 px, not 12, and this assertion makes sure that
    // the two checks below test different cases.
    ASSERT_GT (tallArea, 24);
    EXPECT_NEAR (tabInk (40), defaultInk (0.5f * (float) tallArea), 2);
    EXPECT_NEAR (tabInk (24), defaultInk (16.0f), 2);

    // A left-aligned title sits in the outline's gap, which starts at 3 + 5 + 4 px.
    juce::GroupComponent group ("group", "WWWW");
    group.setColour (juce::Label::textColourId, juce::Colours::white);
    group.setSize (200, 100);
    // The gap is the text width rounded up plus 8. The crop leaves out 2 px at either end so that
    // the outline is not taken for text: a 50 px title has a gap from 12 to 70, and the crop runs
    // from 14 to 68.
    const auto gapWidth = (int) std::ceil (juce::Font (15.0f).getStringWidthFloat ("WWWW")) + 8;
    const auto gap = lyrax::test::paintOver (group).getClippedImage ({ 14, 0, gapWidth - 4, 16 });
    EXPECT_NEAR (lyrax::test::inkBounds (gap, juce::Colours::black).getWidth(), defaultInk (15.0f), 2);
}
} // namespace
