/*
 * Builds toolbars, their combo items and the help popup, then compares ids, enablement, toggle
 * state, colours, bounds and pixels with fixed expectations. Some tests give a toolbar nothing but
 * a command manager, which shows its resting behaviour; others take it from an EditorFixture,
 * where commands and callbacks lead to a view. Buttons are mostly reached by id through
 * findItemById, which gives null when that kind of toolbar lacks the item. The look and feel is
 * shared between its holders, so a test that switches the theme must put violetHotPink back. The
 * last tests click through a window's peer and therefore need a toolbar that is on the desktop.
 */
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/ui/LookAndFeelTesting.h"

#include "editor/ButtonToolbarItemComponent.h"
#include "editor/CaptureAudioToolbarButton.h"
#include "editor/LyraxNoteEditorHelpPopup.h"
#include "editor/SnapToComboToolbarItem.h"
#include "editor/ToolbarButtonGroup.h"
#include "editor/ToolbarColours.h"
#include "editor/ToolbarIcons.h"
#include "editor/TrackSelectorToolbarItem.h"
#include "model/LyraxDrumThemes.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

using namespace lyrax::test;
using Ids = LyraxToolbarFactory;

namespace
{
// Holds what the toolbars of these tests refer to. Toolbars are locals of the test bodies, so they
// are destroyed before the command manager they were given.
class ToolbarTest : public ::testing::Test
{
protected:
    // Returns the ids in display order, including JUCE's negative ones: -2 is a spacer and -3 a
    // flexible spacer.
    juce::Array<int> itemIdsOf (LyraxToolbarComponent& toolbar)
    {
        juce::Array<int> ids;
        for (int i = 0; i < toolbar.toolbar.getNumItems(); ++i)
            ids.add (toolbar.toolbar.getItemId (i));
        return ids;
    }

    // An absent item counts as not enabled, so a false result alone does not prove that the item
    // exists.
    static bool enabled (LyraxToolbarComponent& toolbar, int id)
    {
        auto* item = toolbar.findItemById (id);
        return item != nullptr && item->isEnabled();
    }

    /** Whether the drawable holds `colour` somewhere (checked on a copy). */
    static bool holdsColour (const juce::Drawable* drawable, juce::Colour colour)
    {
        if (drawable == nullptr)
            return false;
        auto copy = drawable->createCopy();
        // replaceColour reports whether it changed anything, which makes it a search. The match is
        // exact, alpha included, and the half-transparent replacement merely has to differ from an
        // opaque colour.
        return copy->replaceColour (colour, colour.withAlpha (0.5f));
    }

    // Keeps the one shared instance alive for the whole test, so the theme a test applies is the
    // one its toolbar sees.
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeelHolder;
    juce::ApplicationCommandManager commands;
};
} // namespace

TEST_F (ToolbarTest, DefaultItemSetsOfTheThreeKinds)
{
    struct Case
    {
        bool ara, loop;
        juce::Array<int> ids;
    };
    // The first flag swaps the items near the left end: 3 and 4 with ARA, 2 without. Item 8 needs
    // both flags, so the third row lacks it although loop is true. Id 27 occurs twice in each row,
    // and the comparison covers order and repeats.
    const Case cases[] = {
        { true, true, { 1, 3, 4, -2, 6, -2, 8, -2, 7, -3, 27, 25, 27, 26, -3, 9, 10, 11, 24, 13 } },
        { true, false, { 1, 3, 4, -2, 6, -2, 7, -3, 27, 25, 27, 26, -3, 9, 10, 11, 24, 13 } },
        { false, true, { 1, -2, 2, -2, 6, -2, 7, -3, 27, 25, 27, 26, -3, 9, 10, 11, 24, 13 } },
    };

    for (const auto& c : cases)
    {
        LyraxToolbarComponent toolbar (commands, c.ara, c.loop);
        // The two flags are printed on failure to tell the rows apart, for example "10" for ARA
        // without looping.
        EXPECT_EQ (itemIdsOf (toolbar), c.ids) << c.ara << c.loop;

        // The factory's full list equals the default set, so customising could not offer an item
        // that is not already there.
        juce::Array<int> all;
        toolbar.factory.getAllToolbarItemIds (all);
        EXPECT_EQ (all, c.ids);
    }
}

TEST_F (ToolbarTest, GroupsHoldTheToolsAndQuantizeButtonsAtTheirWidths)
{
    LyraxToolbarComponent toolbar (commands, true, true);
    auto* tools = dynamic_cast<ToolbarButtonGroup*> (toolbar.findItemById (Ids::toolGroupItem));
    auto* quantize = dynamic_cast<ToolbarButtonGroup*> (toolbar.findItemById (Ids::quantizeGroupItem));
    ASSERT_NE (tools, nullptr);
    ASSERT_NE (quantize, nullptr);

    juce::Array<int> toolIds;
    for (auto* button : tools->buttons)
        toolIds.add (button->getItemId());
    EXPECT_EQ (toolIds, juce::Array<int> ({ 15, 28, 17 }));
    // The numbers agree with three buttons of 22 and gaps of 10: 3 * 22 + 2 * 10 = 86, and the
    // second button starts at 22 + 10 = 32.
    EXPECT_EQ (tools->getGroupWidth(), 86);
    EXPECT_EQ (quantize->getGroupWidth(), 44);

    tools->setBounds (0, 0, 86, 56);
    EXPECT_EQ (tools->buttons[1]->getBounds(), juce::Rectangle<int> (32, 0, 22, 56));

    // The second argument says that the toolbar is vertical. Returning false tells JUCE that the
    // item does not want to appear there, so the three sizes are not checked.
    int preferred = 0, minimum = 0, maximum = 0;
    EXPECT_FALSE (tools->getToolbarItemSizes (56, true, preferred, minimum, maximum));
    EXPECT_FALSE (toolbar.factory.snapSelector->getToolbarItemSizes (56, true, preferred, minimum, maximum));
}

TEST_F (ToolbarTest, AnIconPairMakesOneButtonAndMissingIconsGiveButtonsWithoutImages)
{
    LyraxToolbarFactory factory;
    factory.commandManager = &commands;
    factory.analyzeDrawables.normal = ToolbarIcons::embedded ("toolbar_analyze_svg");
    // Each slot owns its drawable, so the second one needs a copy and not the same pointer.
    factory.analyzeDrawables.toggledOn = factory.analyzeDrawables.normal->createCopy();

    std::unique_ptr<juce::ToolbarItemComponent> first (factory.createItem (Ids::analyzeItem));
    // Creating the button moves the pair out of the factory. A second button for the same id
    // therefore finds empty slots, which is the case tested next.
    EXPECT_EQ (factory.analyzeDrawables.normal, nullptr);
    EXPECT_EQ (factory.analyzeDrawables.toggledOn, nullptr);
    EXPECT_NE (dynamic_cast<ButtonToolbarItemComponent&> (*first).normalImage, nullptr);

    // Running out of icons must still yield a usable button and not null; null is kept for ids the
    // factory does not know, such as 99 below.
    std::unique_ptr<juce::ToolbarItemComponent> second (factory.createItem (Ids::analyzeItem));
    auto& bare = dynamic_cast<ButtonToolbarItemComponent&> (*second);
    EXPECT_EQ (bare.normalImage, nullptr);
    EXPECT_EQ (bare.toggledOnImage, nullptr);
    // The pixel read below, (9, 28), is the centre of these 18 by 56 bounds.
    bare.setBounds (0, 0, 18, 56);
    auto image = paintOver (bare);
    EXPECT_EQ (image.getPixelAt (9, 28), juce::Colours::black); // no image, no background at rest

    EXPECT_EQ (ToolbarIcons::embedded ("no_such_icon_svg"), nullptr);
    EXPECT_EQ (factory.createItem (14), nullptr);
    EXPECT_EQ (factory.createItem (99), nullptr);
}

TEST_F (ToolbarTest, ToggleToolsAreDimmedAndNeverBoundToACommand)
{
    // Each colour channel falls to about 5/7, rounded down: 213 gives 152, 218 gives 155 and 216
    // gives 154. The alpha of 0x80 stays as it is.
    EXPECT_EQ (ToolbarColours::dimmedIconColour (juce::Colour (0x80d5dad8)), juce::Colour (0x80989b9a));

    LyraxToolbarComponent toolbar (commands, true, true);
    const auto accent = lookAndFeelHolder->lookAndFeel.findColour (LyraxColourIds::accentColourId);

    auto* smart = dynamic_cast<ButtonToolbarItemComponent*> (toolbar.findItemById (Ids::smartToolItem));
    ASSERT_NE (smart, nullptr);
    // A tool that can be ticked shows its state by brightness: dimmed at rest, the full accent
    // when on. The undo button below has no such state to show and uses the full accent at rest.
    EXPECT_TRUE (holdsColour (smart->normalImage, ToolbarColours::dimmedIconColour (accent)));
    EXPECT_TRUE (holdsColour (smart->toggledOnImage, accent));
    EXPECT_EQ (smart->getCommandID(), EditorCommandIds::smartTool);

    auto* undo = dynamic_cast<ButtonToolbarItemComponent*> (toolbar.findItemById (Ids::undoItem));
    ASSERT_NE (undo, nullptr);
    EXPECT_TRUE (holdsColour (undo->normalImage, accent));

    // The icon is loaded twice because each member of the pair owns its own drawable.
    SvgButtonDrawables loopIcons { ToolbarIcons::embedded ("toolbar_loop_svg"), ToolbarIcons::embedded ("toolbar_loop_svg") };
    // With a manager set, the command id of 0 expected below cannot be put down to the lack of
    // one.
    toolbar.factory.commandManager = &commands;
    std::unique_ptr<ButtonToolbarItemComponent> loop (
        toolbar.factory.MakeSvgButton (Ids::loopItem, loopIcons, accent, "Toggle Looping", EditorCommandIds::about, 22, 22, false));
    // A command id was passed in, yet the button must not be bound to it. JUCE wants a button
    // either to flip itself on a click or to follow a command's ticked flag, since both together
    // would compete for the toggle state.
    EXPECT_EQ (loop->getCommandID(), 0);
    EXPECT_TRUE (loop->getClickingTogglesState());

    for (auto id : { Ids::captureItem, Ids::followDawItem })
    {
        // The follow item exists only with ARA and the capture item only without it, so the id
        // decides which kind of toolbar to build.
        LyraxToolbarComponent bar (commands, id == Ids::followDawItem, true);
        auto* item = bar.findItemById (id);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->getCommandID(), 0);
        EXPECT_TRUE (item->getClickingTogglesState());
    }
}

TEST_F (ToolbarTest, IconsFollowTheThemesAccent)
{
    LyraxToolbarComponent toolbar (commands, true, true);
    auto& lookAndFeel = lookAndFeelHolder->lookAndFeel;

    lookAndFeel.applyTheme (LyraxDrumThemes::amberRed);
    // Buttons keep coloured copies of their icons, so applying a theme is not enough; this
    // notification makes them recolour.
    toolbar.sendLookAndFeelChange();
    const auto accent = lookAndFeel.findColour (LyraxColourIds::accentColourId);
    // Restored before the assertions, so that a failing ASSERT cannot leave the shared look and
    // feel in the other theme. The toolbar is not notified again and keeps the amber-red accent
    // that was read above.
    lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);

    for (auto id : { Ids::undoItem, Ids::analyzeItem, Ids::smartToolItem, Ids::websiteItem })
    {
        auto* button = dynamic_cast<ButtonToolbarItemComponent*> (toolbar.findItemById (id));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->baseColour, accent) << id;
        EXPECT_TRUE (holdsColour (button->toggledOnImage, accent)) << id;
    }
}

TEST_F (ToolbarTest, TheEnableTableWithAndWithoutResults)
{
    LyraxToolbarComponent toolbar (commands, true, true);

    // False comes first and true last, so the pass also covers switching on again and leaves the
    // items enabled for the track selection below.
    for (auto hasResults : { false, true })
    {
        toolbar.OnEditorHasResults (hasResults, false);
        for (auto id : { Ids::analyzeItem, Ids::loopItem, Ids::undoItem, Ids::redoItem })
            EXPECT_EQ (enabled (toolbar, id), hasResults) << id;
        for (auto id : { Ids::logoItem, Ids::trackItem, Ids::followDawItem, Ids::snapItem, Ids::noteHelpItem, Ids::websiteItem })
            EXPECT_TRUE (enabled (toolbar, id)) << id;
    }

    // Choosing "<None>" in the track selector disables them again before reporting.
    std::vector<juce::String> chosen;
    toolbar.onTrackSelected = [&] (const juce::String& name) {
        // The list of names proves afterwards that this callback ran exactly once, and so that the
        // check inside it was really made.
        chosen.push_back (name);
        EXPECT_FALSE (enabled (toolbar, Ids::analyzeItem));
    };
    toolbar.factory.trackSelector->SetTrackList ({ "Drums" });
    // With one track in the list, id 2 is the "<None>" entry, and it is reported as an empty name.
    // The synchronous notification makes the callback run before the next line.
    toolbar.factory.trackSelector->comboBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (chosen, std::vector<juce::String> { juce::String() });
    EXPECT_FALSE (enabled (toolbar, Ids::loopItem));
}

TEST_F (ToolbarTest, NoteToolsMirrorTheirCommandsOrAreOffWithoutATarget)
{
    {
        // Without an editor behind the commands, the note tools must be both disabled and
        // unticked.
        LyraxToolbarComponent toolbar (commands, true, true);
        for (auto id : { Ids::smartToolItem, Ids::velocityToolItem, Ids::deleteToolItem, Ids::quantizeStartsItem })
        {
            EXPECT_FALSE (enabled (toolbar, id)) << id;
            EXPECT_FALSE (toolbar.findItemById (id)->getToggleState()) << id;
        }
        EXPECT_EQ (toolbar.findItemById (Ids::actionsItem), nullptr);
        EXPECT_TRUE (enabled (toolbar, Ids::noteHelpItem));
    }

    EditorFixture editor { true, true, false };
    auto& toolbar = editor.view->m_toolbar;
    // Refreshes the note tools from the command target, which the fixture's editor now provides.
    toolbar.updateNoteEditingControlState();
    for (auto id : { Ids::smartToolItem, Ids::velocityToolItem, Ids::deleteToolItem, Ids::quantizeStartsItem })
        EXPECT_TRUE (enabled (toolbar, id)) << id;
    EXPECT_TRUE (toolbar.findItemById (Ids::smartToolItem)->getToggleState());

    // Changing the flag does not touch the button. The command manager has to announce the change,
    // and it does so asynchronously, hence the pumping before the toggle state is read.
    editor.view->noteEditor.smartToolTicked = false;
    editor.view->m_commandManager.commandStatusChanged();
    pumpMessages (20);
    EXPECT_FALSE (toolbar.findItemById (Ids::smartToolItem)->getToggleState());
}

TEST_F (ToolbarTest, SettersLeaveAbsentItemsAlone)
{
    // The setters must tolerate a toolbar without the item they address. The second toolbar makes
    // the same calls with the items present, to show that they do have an effect there.
    LyraxToolbarComponent nonAra (commands, false, false);
    nonAra.SetFollowDawSelection (true);
    nonAra.SetIsLooping (true);
    nonAra.OnEditorHasResults (true, true);
    EXPECT_EQ (nonAra.findItemById (Ids::followDawItem), nullptr);
    EXPECT_EQ (nonAra.findItemById (Ids::loopItem), nullptr);
    EXPECT_TRUE (enabled (nonAra, Ids::captureItem));

    LyraxToolbarComponent ara (commands, true, true);
    ara.SetFollowDawSelection (true);
    ara.SetIsLooping (true);
    EXPECT_TRUE (ara.findItemById (Ids::followDawItem)->getToggleState());
    EXPECT_TRUE (ara.findItemById (Ids::loopItem)->getToggleState());
}

TEST_F (ToolbarTest, ComboItemsLayOutTheirLabelAndBox)
{
    LyraxToolbarComponent toolbar (commands, true, true);
    auto& snap = *toolbar.factory.snapSelector;
    snap.setBounds (0, 0, 140, 56);
    // A box 28 high that starts at 14 ends at 42, which centres it in the height of 56. The margin
    // on either side is 6.
    EXPECT_EQ (snap.selector.getY(), 26 - 12);
    EXPECT_EQ (snap.selector.getHeight(), 28);
    EXPECT_EQ (snap.label.getX(), 6);
    EXPECT_EQ (snap.selector.getRight(), 140 - 6);

    // Two margins of 6 already exceed 11, so the remaining width would be -1; it must be clamped
    // to 0.
    snap.setBounds (0, 0, 11, 56);
    EXPECT_EQ (snap.label.getWidth(), 0);
    EXPECT_EQ (snap.selector.getWidth(), 0);

    auto& tracks = *toolbar.factory.trackSelector;
    tracks.setBounds (0, 0, 300, 56);
    EXPECT_GE (tracks.label.getWidth(), 50);
    EXPECT_EQ (tracks.comboBox.getRight(), 300 - 6);
    tracks.setBounds (0, 0, 11, 56);
    EXPECT_EQ (tracks.label.getWidth(), 0);
    EXPECT_EQ (tracks.comboBox.getWidth(), 0);
}

//==============================================================================
TEST (SnapGridSelector, OffersThirteenEntriesAndReportsTheChosenOne)
{
    SnapGridSelector selector;
    // Fatal on a mismatch, because the checks below index into the list.
    ASSERT_EQ (selector.choices.size(), 13);
    EXPECT_EQ (selector.comboBox.getNumItems(), 13);

    juce::StringArray labels;
    for (const auto& choice : selector.choices)
        labels.add (choice.label);
    EXPECT_EQ (labels.joinIntoString (" "), "None 1/2 1/4 1/8 1/16 1/32 1/64 1/2T 1/4T 1/8T 1/16T 1/32T 1/64T");
    // Ids start at 1, since JUCE keeps 0 for "nothing selected"; the entry at index 7 therefore
    // has id 8. Its value is two thirds of the plain note's: 1/2 counts as 2 quarter notes, so
    // 1/2T is 4/3.
    EXPECT_EQ (selector.choices[7].id, 8);
    EXPECT_NEAR (*selector.choices[7].value, 4.0 / 3.0, 1e-12);

    std::vector<SnapGridSelector::Choice> reports;
    selector.onChoice = [&] (const SnapGridSelector::Choice& choice) { reports.push_back (choice); };
    // The callback is attached after construction and still receives the initial choice, because
    // that report arrives through the message loop.
    pumpMessages (30);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].label, "1/8");

    // Id 0 clears the box. This is reported too, as an empty choice whose value is absent, so
    // receivers must check the value before they use it.
    selector.comboBox.setSelectedId (0, juce::sendNotificationSync);
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (reports[1].id, 0);
    EXPECT_TRUE (reports[1].label.isEmpty());
    EXPECT_FALSE (reports[1].value.has_value());
}

TEST (SnapGridSelector, ReadsOnlyStoredTextsOfFourFields)
{
    struct Case
    {
        const char* text;
        bool valid;
        int id;
        const char* label;
        double value;
        bool flag;
    };
    // The fields are id, label, value and flag. A flag of 2 reads as true, and both three and five
    // fields are refused. The invalid rows leave their other members zero, as these are never
    // compared.
    const Case cases[] = {
        { "5|1/16|0.25|0", true, 5, "1/16", 0.25, false },
        { "1|None|1|0", true, 1, "None", 1.0, false },
        { "8|1/2T|1.33333|2", true, 8, "1/2T", 1.33333, true },
        { "5|1/16|0.25", false },
        { "5|1/16|0.25|0|extra", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        const auto choice = SnapGridSelector::fromSettingsText (c.text);
        // Fatal on a mismatch, since the checks below dereference the result.
        ASSERT_EQ (choice.has_value(), c.valid) << c.text;
        if (! c.valid)
            continue;
        EXPECT_EQ (choice->id, c.id);
        EXPECT_EQ (choice->label, c.label);
        // The tolerance is tight enough to show that the stored number itself is kept: 1.33333 is
        // not replaced by the exact 4/3.
        EXPECT_NEAR (*choice->value, c.value, 1e-9);
        EXPECT_EQ (choice->flag, c.flag);
    }

    SnapGridSelector selector;
    // Gives the box a known selection, so that a refused restore can be seen to leave it alone.
    selector.comboBox.setSelectedId (3, juce::dontSendNotification);
    EXPECT_FALSE (selector.restoreFromSettingsText ("5|1/16|0.25"));
    // Four fields and an existing id are not enough: no entry is labelled "1/5", so the text is
    // refused.
    EXPECT_FALSE (selector.restoreFromSettingsText ("5|1/5|0.2|0"));
    EXPECT_EQ (selector.comboBox.getSelectedId(), 3);
    // The rounded 0.0833333 is accepted for 1/32T, whose value is 0.125 * 2 / 3.
    EXPECT_TRUE (selector.restoreFromSettingsText ("12|1/32T|0.0833333|0"));
    EXPECT_EQ (selector.comboBox.getSelectedId(), 12);
}

//==============================================================================
TEST (NoteEditorHelpPopup, HoldsTheHelpTextRunByRun)
{
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    LyraxNoteEditorHelpPopup popup;
    const auto text = popup.content.createText();

    // The runs, verbatim; neighbouring runs of one style merge into one attribute.
    const char* const runs[] = {
        "Note Editor Help\n",
        "\n",
        "ARA: Time-stretched Audio\n",
        "Before analyzing tempo-matched loops or other time-stretched audio, bounce or render it to a new audio track at the "
        "project tempo, with the stretching applied to the new file. Then analyze the bounced track.\n",
        "\n",
        "Mouse Tools\n",
        "Smart Tool\n",
        "Click",
        " a note to select it.\n",
        "Shift-click",
        " adds or removes a note from the selection.\n",
        "Drag",
        " a note body to move it.\n",
        "Drag",
        " empty space to marquee-select notes.\n",
        "Alt-click",
        " empty space to add a note.\n",
        "Shift",
        " while dragging or adding temporarily disables snap.\n",
        "\n",
        "Velocity Tool\n",
        "Select notes just as with Smart, then ",
        "drag up or down",
        " on a note to adjust the selected notes' velocities. Select Smart to move notes again.\n",
        "\n",
        "Delete Tool\n",
        "Click",
        " a note to delete it. Delete stays active until you switch back to Smart.\n",
        "\n",
        "Vertical Note Header\n",
        "Shift-click",
        " a note/row to select all MIDI notes in that row.\n",
        "\n",
        "Menus and Actions\n",
        "Right-click",
        " notes for editing actions.\n",
        "Qs",
        " quantizes the start time of selected notes.\n",
        "\n",
    };
    // Adjacent string literals join silently, so a forgotten comma would turn two runs into one;
    // the count catches that at compile time.
    static_assert (std::size (runs) == 39);
    juce::String expected;
    for (auto* run : runs)
        expected << run;
    EXPECT_EQ (text.getText(), expected);

    const auto heading = popup.content.findColour (juce::Label::textColourId);
    const auto& title = text.getAttribute (0);
    EXPECT_EQ (title.font.getHeight(), 16.0f);
    EXPECT_TRUE (title.font.isBold());
    EXPECT_EQ (title.colour, heading);

    // "Click" is the eighth run but the seventh attribute, because one pair of the runs before it
    // has merged. A change of style further up in the text shifts this index.
    const auto& gesture = text.getAttribute (6); // "Click"
    EXPECT_EQ (gesture.range, juce::Range<int> (text.getText().indexOf ("Click"), text.getText().indexOf ("Click") + 5));
    const auto accent = popup.content.findColour (LyraxColourIds::accentColourId);
    // Gestures use the accent moved towards white, keeping 20/27 of its distance from 255. A red
    // of 120 is 135 away, 135 * 20 / 27 is 100, and the result is 155.
    EXPECT_EQ (gesture.colour.getRed(), static_cast<juce::uint8> (255 - (255 - accent.getRed()) * 20 / 27));
    EXPECT_TRUE (gesture.font.isBold());

    const auto& body = text.getAttribute (7);
    // The cast selects the overload that takes alpha as 0 to 255; the other one expects a fraction
    // from 0 to 1.
    EXPECT_EQ (body.colour, heading.withAlpha (static_cast<juce::uint8> (0xeb)));
    EXPECT_FALSE (body.font.isBold());
    EXPECT_EQ (body.font.getHeight(), 15.0f);
}

TEST (NoteEditorHelpPopup, LaysOutTheLinkAndTheScrollingText)
{
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    LyraxNoteEditorHelpPopup popup;

    int width = 0, height = 0;
    popup.getIdealSize (width, height);
    EXPECT_EQ (width, 400);
    EXPECT_EQ (height, 440);

    popup.setSize (400, 440);
    // The link is inset by 10 at the sides and 4 at the top. The viewport starts at 4 + 28 + 4 =
    // 36 and takes the remaining 404.
    EXPECT_EQ (popup.docsLink.getBounds(), juce::Rectangle<int> (10, 4, 380, 28));
    EXPECT_EQ (popup.viewport.getBounds(), juce::Rectangle<int> (0, 36, 400, 404));
    EXPECT_GE (popup.content.getHeight(), 400);
    EXPECT_GE (popup.content.getWidth(), 348);
    saveScreenshot (popup, "help-popup");

    // Too low for both parts: the link shrinks to 30 - 2 * 4 = 22, and the viewport's height stops
    // at 0 instead of going negative.
    popup.setSize (200, 30);
    EXPECT_EQ (popup.docsLink.getHeight(), 22);
    EXPECT_EQ (popup.viewport.getHeight(), 0);
    EXPECT_EQ (popup.content.getWidth(), 348); // wider than the viewport, which clips it
    EXPECT_FALSE (popup.viewport.isHorizontalScrollBarShown());

    // Must exist before the click, so that the address the link opens is recorded and can be
    // compared.
    RecordingBrowser browser;
    popup.docsLink.clicked();
    EXPECT_EQ (browser.opened, std::vector<juce::String> { lyrax::g_urlUsersGuide });
}

//==============================================================================
namespace
{
class ToolbarScreenshots : public ::testing::Test
{
protected:
    // Runs even after a failed assertion, so the theme set in the loop does not outlast the test.
    void TearDown() override { lookAndFeelHolder->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink); }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeelHolder;
};
} // namespace

TEST_F (ToolbarScreenshots, BothToolbarsInTwoThemesAndANarrowOne)
{
    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        lookAndFeelHolder->lookAndFeel.applyTheme (*theme);
        for (auto ara : { true, false })
        {
            // The theme is applied before the fixture is built, and each combination gets a new
            // editor, so no state carries over from one picture to the next.
            EditorFixture editor { ara, ara, false };
            editor.editNewTrack ("Drums");
            editor.view->m_toolbar.OnEditorHasResults (true, true);
            editor.view->setSize (1200, toolbarHeight);
            editor.view->sendLookAndFeelChange();
            auto image = paintOver (editor.view->m_toolbar);
            saveScreenshot (image, juce::String (ara ? "ara" : "non-ara") + "-toolbar-" + theme->id);

            // The toolbar's own fill, between the items.
            EXPECT_EQ (image.getPixelAt (1199, 2), lookAndFeelHolder->lookAndFeel.findColour (LyraxColourIds::panelColourId));
        }
    }

    EditorFixture narrow { true, true, false };
    narrow.view->setSize (520, toolbarHeight);
    saveScreenshot (narrow.view->m_toolbar, "narrow-toolbar");
    bool foundMoreTools = false;
    // JUCE's button for the items that do not fit has no item id, so it is looked for among the
    // children by its tooltip. It must also be visible, since a hidden one would not help the
    // user.
    for (auto* child : narrow.view->m_toolbar.toolbar.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible() && button->getTooltip() == "More tools")
            foundMoreTools = true;
    EXPECT_TRUE (foundMoreTools);
}

//==============================================================================
// Real clicks through the window's peer.
namespace
{
class ToolbarClicksXDisplay : public ::testing::Test
{
protected:
    // Returns void because ASSERT_NE requires it. A failed assertion leaves just this helper, and
    // the calling test carries on.
    static void clickItem (LyraxToolbarComponent& toolbar, int id)
    {
        auto* item = toolbar.findItemById (id);
        ASSERT_NE (item, nullptr);
        PeerInput input (toolbar);
        // An item's bounds are relative to its own parent, so its centre is converted to the
        // coordinates of the component that receives the click.
        input.click (toolbar.getLocalPoint (item, item->getLocalBounds().getCentre()).toFloat());
    }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeelHolder;
};
} // namespace

TEST_F (ToolbarClicksXDisplay, BeforeTheCallbacksAClickOnlyFlipsTheButton)
{
    juce::ApplicationCommandManager commands;
    for (auto ara : { true, false })
    {
        LyraxToolbarComponent toolbar (commands, ara, true);
        toolbar.setBounds (30, 30, 1200, toolbarHeight);
        // Gives the toolbar a native window of its own, and with it the peer that the clicks go
        // through.
        toolbar.addToDesktop (0);
        toolbar.setVisible (true);

        // These items start switched off, so a single click must leave them on even with no
        // callback attached.
        for (auto id : ara ? std::vector<int> { Ids::followDawItem, Ids::loopItem } : std::vector<int> { Ids::captureItem })
        {
            clickItem (toolbar, id);
            EXPECT_TRUE (toolbar.findItemById (id)->getToggleState()) << id;
        }
    }
}

TEST_F (ToolbarClicksXDisplay, AfterSetUpClicksReachTheView)
{
    {
        EditorFixture editor;
        auto& toolbar = editor.view->m_toolbar;
        editor.editNewTrack ("Drums");
        // The loop button is disabled until there are results, and a disabled button would ignore
        // the click below.
        toolbar.OnEditorHasResults (true, true);

        clickItem (toolbar, Ids::followDawItem); // on at set-up: the click switches following off
        clickItem (toolbar, Ids::loopItem);
        // Just the follow click is recorded by the view; the loop click shows in the button's own
        // toggle state.
        EXPECT_EQ (editor.view->events, (std::vector<std::string> { "FollowDaw off now" }));
        EXPECT_TRUE (toolbar.findItemById (Ids::loopItem)->getToggleState());
    }
    {
        EditorFixture editor { false, false, true };
        // Two clicks on the same button must arrive as two events, in order and with opposite
        // states.
        clickItem (editor.view->m_toolbar, Ids::captureItem);
        clickItem (editor.view->m_toolbar, Ids::captureItem);
        EXPECT_EQ (editor.view->events, (std::vector<std::string> { "OnCapture on", "OnCapture off" }));
    }
}
