/*
 * Checks the colour table LyraxLookAndFeel fills from a drum theme, the change notices it sends to
 * open windows, and its default typeface. The expected values sit in two lists, one of fixed
 * colours and one of ids that take the theme's accent; the first test walks both for each theme,
 * and sampledIds joins them so that two whole tables can be compared. Two tests install a look and
 * feel as JUCE's process-wide default and watch a window on the desktop. These must set the
 * default back to null before the object goes out of scope, or later tests would start with it
 * installed.
 */
#include "ui/LyraxLookAndFeel.h"

#include "model/LyraxDrumThemes.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
namespace ids = LyraxColourIds;

// Gives eight hex digits with alpha first, such as "ffbac1f0". The lower case matters because the
// expected strings are written that way and are compared as text.
juce::String argb (juce::Colour colour)
{
    return colour.toDisplayString (true).toLowerCase();
}

// Entries that every theme gives the same value.
const std::vector<std::pair<int, juce::uint32>> fixedEntries {
    { ids::backgroundColourId, 0xff191b1d },
    { ids::panelColourId, 0xff232629 },
    { ids::headerColourId, 0xff292d30 },
    { ids::textColourId, 0xffe7e9e8 },
    { ids::onAccentColourId, 0xff191b1d },
    { ids::fieldColourId, 0xff303438 },
    { ids::fieldTextColourId, 0xffe7e9e8 },
    { ids::secondaryTextColourId, 0xffa2aaa9 },
    { ids::toolbarButtonColourId, 0xff232629 },
    { ids::iconColourId, 0xffd5dad8 },
    { ids::listColourId, 0xff292d30 },
    { ids::listTextColourId, 0xffe7e9e8 },
    { ids::callOutColourId, 0xff303438 },
    { ids::callOutTextColourId, 0xffe7e9e8 },
    { ids::onSelectionColourId, 0xff191b1d },
    { ids::loopMarkerBackgroundColourId, 0xff191b1d },
    { ids::barTrackColourId, 0xff232629 },
    { ids::barTrackTextColourId, 0xffa2aaa9 },
    { ids::outlineColourId, 0xff42484c },
    { ids::gridLineColourId, 0xff879296 },
    { ids::loopOutsideColourId, 0x66484848 },
    { juce::ResizableWindow::backgroundColourId, 0xff191b1d },
    { juce::Label::textColourId, 0xffe7e9e8 },
    { juce::ToggleButton::textColourId, 0xffe7e9e8 },
    { juce::ToggleButton::tickDisabledColourId, 0xff808080 },
    { juce::TextEditor::outlineColourId, 0x00000000 },
    { juce::TextEditor::highlightedTextColourId, 0xff191b1d },
    { juce::ComboBox::textColourId, 0xffd5dad8 },
    { juce::Slider::backgroundColourId, 0xff191b1d },
    { juce::ScrollBar::backgroundColourId, 0xff191b1d },
    { juce::TooltipWindow::backgroundColourId, 0xffffffff },
    { juce::TooltipWindow::textColourId, 0xff24282a },
    { juce::TreeView::linesColourId, 0xff191b1d },
    { juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xff303438 },
    { juce::FileBrowserComponent::currentPathBoxTextColourId, 0xffe7e9e8 },
    { juce::SidePanel::backgroundColour, 0xff292d30 },
    { juce::SidePanel::dismissButtonNormalColour, 0xffc0c2c1 },
    { juce::SidePanel::dismissButtonOverColour, 0xff909191 },
    { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0xffd097f7 },
    { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xffbd73ef },
};

// Entries that take the theme's accent as it is.
const std::vector<int> accentEntries {
    ids::accentColourId,
    ids::focusColourId,
    ids::selectionColourId,
    ids::playheadColourId,
    ids::loopMarkerColourId,
    ids::toolbarAccentColourId,
    ids::timeSelectionColourId,
    ids::loopPointsColourId,
    juce::HyperlinkButton::textColourId,
    juce::CaretComponent::caretColourId,
    juce::TextButton::buttonOnColourId,
    juce::ToggleButton::tickColourId,
    juce::ComboBox::buttonColourId,
    juce::Slider::rotarySliderFillColourId,
    juce::TreeView::dragAndDropIndicatorColourId,
    juce::ProgressBar::foregroundColourId,
    juce::FileBrowserComponent::currentPathBoxArrowColourId,
    juce::GroupComponent::outlineColourId,
};

// Every id above and a few derived ones, to compare two tables.
std::vector<int> sampledIds()
{
    std::vector<int> result = accentEntries;
    for (const auto& entry : fixedEntries)
        result.push_back (entry.first);
    // JUCE declares its colour ids as a separate enum in each class, so the casts give the braced
    // list one element type.
    for (int id : { (int) ids::velocityLowColourId, (int) ids::velocityHighColourId, (int) juce::Slider::thumbColourId,
                    (int) juce::Slider::trackColourId, (int) juce::ScrollBar::thumbColourId,
                    (int) juce::PopupMenu::highlightedBackgroundColourId, (int) juce::TreeView::selectedItemBackgroundColourId,
                    (int) juce::LassoComponent<juce::Component*>::lassoFillColourId })
        result.push_back (id);
    return result;
}

// A window on the desktop that counts the look-and-feel changes it is sent.
struct CountingWindow : juce::Component
{
    CountingWindow()
    {
        setSize (100, 100);
        addToDesktop (0);
        // Drops whatever notices the setup itself caused, so a test counts from zero once the
        // window is open.
        changes = 0;
    }

    void lookAndFeelChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (LyraxLookAndFeel, FillsTheColourTableFromEachTheme)
{
    // One object serves all themes, so a value left over from the theme before shows up as a
    // mismatch in the next round.
    LyraxLookAndFeel lookAndFeel;

    for (const auto* theme : LyraxDrumThemes::all)
    {
        // Adds the theme's id to failure messages, which would otherwise look the same in each
        // round of the loop.
        SCOPED_TRACE (theme->id);
        lookAndFeel.applyTheme (*theme);

        for (const auto& [id, value] : fixedEntries)
            EXPECT_EQ (argb (lookAndFeel.findColour (id)), argb (juce::Colour (value))) << "id 0x" << std::hex << id;

        for (const int id : accentEntries)
            EXPECT_EQ (lookAndFeel.findColour (id), juce::Colour (theme->accent)) << "id 0x" << std::hex << id;

        EXPECT_EQ (lookAndFeel.findColour (ids::velocityLowColourId), juce::Colour (theme->velocityLow));
        EXPECT_EQ (lookAndFeel.findColour (ids::velocityHighColourId), juce::Colour (theme->velocityHigh));
        // The mask compares red, green and blue only, since this entry keeps the accent but not
        // its alpha: violet gives bfadb5ed for the accent adb5ed.
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB() & 0x00ffffffu,
                   theme->accent & 0x00ffffffu);
    }
}

TEST (LyraxLookAndFeel, DerivesColoursFromTheAccentInSinglePrecision)
{
    LyraxLookAndFeel lookAndFeel; // starts with violet to hot pink

    // The values can be retraced from the accent adb5ed. The bf rows carry it at alpha 191 of 255,
    // about 0.75, and the 4c rows at alpha 76, about 0.3. The track colour matches each channel
    // divided by 1.5 and truncated: 173 gives 115 (73), 181 gives 120 (78), 237 gives 158 (9e).
    const std::vector<std::pair<int, const char*>> violet {
        { juce::Slider::thumbColourId, "ffbac1f0" },
        { juce::Slider::trackColourId, "ff73789e" },
        { juce::ScrollBar::trackColourId, "ff73789e" },
        { juce::ScrollBar::thumbColourId, "ff6d718d" },
        { juce::PopupMenu::highlightedBackgroundColourId, "bfadb5ed" },
        { juce::TextEditor::highlightColourId, "bfadb5ed" },
        { juce::TreeView::selectedItemBackgroundColourId, "4cadb5ed" },
        { juce::LassoComponent<juce::Component*>::lassoFillColourId, "4cadb5ed" },
    };
    for (const auto& [id, expected] : violet)
        EXPECT_EQ (argb (lookAndFeel.findColour (id)), expected) << "id 0x" << std::hex << id;

    // The scroll bar thumb matches the slider thumb divided by 1.7 and truncated: 236 gives 138
    // (8a) and 149 gives 87 (57). Blue is the sensitive channel, as 85 / 1.7 is exactly 50; a
    // result a hair below that truncates to the expected 49 (31), while rounding would give 32.
    lookAndFeel.applyTheme (LyraxDrumThemes::amberRed);
    EXPECT_EQ (argb (lookAndFeel.findColour (juce::Slider::thumbColourId)), "ffec9555");
    EXPECT_EQ (argb (lookAndFeel.findColour (juce::ScrollBar::thumbColourId)), "ff8a5731") << "blue 85 truncates to 49";
}

TEST (LyraxLookAndFeel, AfterAnyNumberOfChangesTheTableHoldsTheLastThemeOnly)
{
    LyraxLookAndFeel travelled;
    for (const auto* theme : LyraxDrumThemes::all)
        travelled.applyTheme (*theme);
    // Both objects end on a theme named here, so the comparison doesn't depend on the order of the
    // list. A colour derived from the previous table instead of from the theme would drift on the
    // long way round and differ from the direct one.
    travelled.applyTheme (LyraxDrumThemes::blueCyan);

    LyraxLookAndFeel direct;
    direct.applyTheme (LyraxDrumThemes::blueCyan);

    for (const int id : sampledIds())
        EXPECT_EQ (travelled.findColour (id), direct.findColour (id)) << "id 0x" << std::hex << id;
}

TEST (LyraxLookAndFeel, ApplyingTheCurrentThemeChangesNothingAndANewOneRepaintsEveryWindow)
{
    LyraxLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        CountingWindow window;

        const auto marker = juce::Colours::red;
        // Red stands in for a value no theme sets, so it survives only if the table isn't filled
        // again. The object starts on violetHotPink, which makes the next call a repeat of the
        // current theme.
        lookAndFeel.setColour (ids::panelColourId, marker);
        lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
        EXPECT_EQ (window.changes, 0) << "no re-install, no change sent";
        EXPECT_EQ (lookAndFeel.findColour (ids::panelColourId), marker) << "no refill";

        lookAndFeel.applyTheme (LyraxDrumThemes::bronzeGold);
        // A lower bound, because the number of notices per change isn't part of what is promised.
        EXPECT_GE (window.changes, 1);
        EXPECT_EQ (argb (lookAndFeel.findColour (ids::panelColourId)), "ff232629");
        // The window has no look and feel of its own, so its lookup ends at the default one and
        // sees the new accent.
        EXPECT_EQ (window.findColour (ids::accentColourId), juce::Colour (LyraxDrumThemes::bronzeGold.accent));
    }
    // The window is already gone here, and the checks above are all EXPECT, so a failed one can't
    // skip this reset.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (LyraxLookAndFeel, ALookAndFeelThatIsNotTheDefaultRefillsOnlyItsOwnTable)
{
    LyraxLookAndFeel installed;
    LyraxLookAndFeel other;
    juce::LookAndFeel::setDefaultLookAndFeel (&installed);
    {
        CountingWindow window;

        other.applyTheme (LyraxDrumThemes::amberRed);
        EXPECT_EQ (window.changes, 0);
        EXPECT_EQ (other.findColour (ids::accentColourId), juce::Colour (LyraxDrumThemes::amberRed.accent));
        // Applying a theme must not make the object the default as a side effect.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &installed);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (LyraxLookAndFeel, MakesTheEmbeddedRobotoMediumTheDefaultTypeface)
{
    LyraxLookAndFeel lookAndFeel;
    // The font names no typeface, so the answer is the one the look and feel uses by default.
    const auto typeface = lookAndFeel.getTypefaceForFont (juce::Font (14.0f));

    // ASSERT ends the test on null, as the next lines dereference the pointer.
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Roboto");
    EXPECT_EQ (typeface->getStyle(), "Medium");
}
