// The settings window and its general page: rows, saving, the theme preview and the
// capture folder with the question about moving captured files.

#include "model/LyraxDrumThemes.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"
#include "tests/ui/LookAndFeelTesting.h"
#include "ui/DialogPanelWithOkClose.h"
#include "ui/FilePathPropertyComponent.h"
#include "ui/GeneralSettingsComponent.h"
#include "ui/LyraxSettingsDialog.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

// Compares the exact text of the direct children and returns the first match, or nullptr. The
// move-question test relies on that nullptr to check that Yes and No are there, and answer() stops
// on it before clicking.
juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// The title and message of an alert, as its accessible label holds them.
juce::String alertText (juce::AlertWindow& alert)
{
    // Takes the first Label among the children. Without one the result is an empty string, so a
    // contains() check for a real piece of text fails and does not crash.
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return {};
}

// The editor view that opens the window: the document's settings and the holder of the
// window and the capture-folder message.
class EditorViewStandIn : public juce::Component, public LyraxSettingsDialog::Host
{
public:
    // Keeps a reference, so the settings must outlive the view.
    explicit EditorViewStandIn (AppSettings& settingsToUse)
        : settings (settingsToUse)
    {
        // The view sits on the desktop so that it has a screen position: its centre is 40 + 450 =
        // 490 across and 40 + 400 = 440 down, and WindowPanelAndButtons expects the settings
        // window to be centred there.
        setBounds (40, 40, 900, 800);
        addToDesktop (0);
        setVisible (true);
    }

    AppSettings& getAppSettings() override { return settings; }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (LyraxColourIds::accentColourId)); }

    AppSettings& settings;
};

// Records what the DrumTheme property holds at the moment of the first notification. That lets a
// test tell whether the keys were set before the listeners were called, which a check after the
// event could not show.
struct CountingListener : AppSettings::Listener
{
    explicit CountingListener (AppSettings& s)
        : settings (s)
    {}
    void appSettingsChanged() override
    {
        // The post-increment makes this true for the first call alone; later calls are counted but
        // leave the recorded theme as it was.
        if (calls++ == 0)
            themeInFileAtFirstCall = settings.properties->getValue ("DrumTheme");
    }
    AppSettings& settings;
    int calls = 0;
    juce::String themeInFileAtFirstCall;
};

// Fixture for the whole window. A test calls open(), works through the accessors below, and ends
// the window with waitUntilClosed(). The settings live in a temporary folder, so a test starts
// without a settings file and sees the defaults.
class SettingsDialogTest : public lyrax::test::LookAndFeelTest
{
protected:
    void TearDown() override
    {
        // The view goes first, while the settings it refers to still exist. The pump then runs
        // what its closing left in the message queue, and the default theme is applied last so
        // that nothing in that queue can change it again.
        view.reset();
        pumpMessages (20);
        lookAndFeel().applyTheme (LyraxDrumThemes::violetHotPink);
    }

    // Names the file without creating it; ClosingWithoutOkSavesNothing depends on it not being
    // there until something is saved.
    juce::File settingsFile() const { return folder.getChildFile ("settings.xml"); }

    // Returns void because the ASSERT macros leave the function with a plain return. A failure
    // here ends the helper, not the calling test.
    void open (bool isAra)
    {
        LyraxSettingsDialog::showSettings (view.get(), isAra, lookAndFeel());
        ASSERT_NE (view->getSettingsWindow(), nullptr);
    }

    // The four accessors walk down from window to panel to tabs to the page in tab 0, each through
    // the one before. They dereference without a check, so call them after open() and not once the
    // window has closed; a reference kept from one window is no use for the next.
    juce::DialogWindow& window() { return *view->getSettingsWindow(); }
    DialogPanelWithOkClose& panel() { return *dynamic_cast<DialogPanelWithOkClose*> (window().getContentComponent()); }
    juce::TabbedComponent& tabs() { return *dynamic_cast<juce::TabbedComponent*> (panel().getContentComponent()); }
    GeneralSettingsComponent& page() { return *dynamic_cast<GeneralSettingsComponent*> (tabs().getTabContentComponent (0)); }

    // Closing is finished by the message loop, so this pumps until the host no longer reports a
    // window. Callers must assert the result, since running out of time is reported as false.
    bool waitUntilClosed()
    {
        return pumpUntil ([this] { return view->getSettingsWindow() == nullptr; }, 3000);
    }

    // Lists the names in display order, section titles included. The comparison with the expected
    // list is therefore sensitive to order as well as content.
    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (auto* row : page().getPropertyGroup().propertyComponents)
            names.add (row->getName());
        return names;
    }

    // Index 1 holds in both modes, since both lists begin with "Appearance" and "Theme". A row put
    // in before the theme breaks this helper. The box is looked up by type because it is a child
    // of the row.
    juce::ComboBox& themeBox()
    {
        juce::ComboBox* found = nullptr;
        for (auto* child : page().getPropertyGroup().propertyComponents[1]->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                found = box;
        jassert (found != nullptr); // the Theme row is a choice row
        return *found;
    }

    // Chooses a theme in the Theme row as the user does and lets the preview run.
    void chooseTheme (const AppColorTheme& theme)
    {
        // The box works with display names while the check uses ids. setText notifies
        // asynchronously by default, so the preview arrives with a later message and has to be
        // waited for.
        themeBox().setText (theme.name);
        ASSERT_TRUE (pumpUntil ([this, &theme] { return juce::String (lookAndFeel().getCurrentTheme().id) == theme.id; }));
    }

    // Opens a fresh PropertiesFile so that the answer comes from the disk and not from the values
    // the fixture's AppSettings holds in memory. The marker text keeps a key that was not written
    // apart from one written as an empty string.
    juce::String storedKey (const char* key)
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile file (settingsFile(), options);
        return file.containsKey (key) ? file.getValue (key) : juce::String ("<missing>");
    }

    // The order of these members matters: the settings take their path from the folder and the
    // view refers to the settings. Destruction runs the other way round.
    lyrax::test::ScopedTemporaryFolder folder;
    AppSettings settings { settingsFile() };
    std::unique_ptr<EditorViewStandIn> view = std::make_unique<EditorViewStandIn> (settings);
};
} // namespace

TEST_F (SettingsDialogTest, RowsAndInfoButtonsInEachMode)
{
    struct Case
    {
        // The rows are the full list in order; withInfo is the part of it, in the same order, that
        // has an info button.
        bool isAra;
        juce::StringArray rows;
        juce::StringArray withInfo;
    };
    // ARA mode leaves out the colour and captured-audio sections. Other tests use indexes from
    // these lists: 3 is the wheel row in ARA mode, while 5 is the path row and 6 the "Cache
    // folder" row in non-ARA mode. Adding or moving a row means changing those indexes too.
    const Case cases[] = {
        { true,
          { "Appearance", "Theme", "Mouse", "Mouse Wheel Action", "Reverse mouse wheel" },
          { "Theme", "Mouse Wheel Action", "Reverse mouse wheel" } },
        { false,
          { "Appearance", "Theme", "Colors", "Waveform Color", "Captured Audio", "Capture Audio Path", "Cache folder", "Mouse",
            "Mouse Wheel Action", "Reverse mouse wheel" },
          { "Theme", "Capture Audio Path", "Cache folder", "Mouse Wheel Action", "Reverse mouse wheel" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.isAra ? "ARA" : "non-ARA");
        open (c.isAra);
        EXPECT_EQ (rowNames(), c.rows);

        auto& group = page().getPropertyGroup();
        juce::StringArray withInfo;
        for (auto* row : group.propertyComponents)
            if (auto* info = group.getInfoButtonFor (*row))
            {
                // The button repeats its row's tooltip and is level with the row's middle. With a
                // width of 16 and its centre at x = 16 it covers x = 8 to 24.
                withInfo.add (row->getName());
                EXPECT_EQ (info->getInfo(), row->getTooltip());
                EXPECT_EQ (info->getBounds().getCentre(), juce::Point<int> (16, row->getBounds().getCentreY()));
                EXPECT_EQ (info->getWidth(), 16);
            }
        EXPECT_EQ (withInfo, c.withInfo);

        if (! c.isAra)
        {
            EXPECT_EQ (group.propertyComponents[6]->getTooltip(),
                       "View the the Captured audio folder.\n\nAudio captured by Lyrax Dizud are saved to this folder.");
        }

        // The window of this mode must be gone before the next case opens its own, because the
        // accessors follow whichever window the host holds.
        window().closeButtonPressed();
        ASSERT_TRUE (waitUntilClosed());
    }
}

TEST_F (SettingsDialogTest, TheThemeRowListsEveryThemeInOrderAndTheWheelRowShowsScrollByDefault)
{
    open (true);
    auto& box = themeBox();
    // The counts are compared first and fatally, so the loop below cannot run past the end of the
    // theme table.
    ASSERT_EQ (box.getNumItems(), (int) std::size (LyraxDrumThemes::all));
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ (box.getItemText (i), LyraxDrumThemes::all[(size_t) i]->name);
    // Nothing has been stored yet, so the box shows the default theme.
    EXPECT_EQ (box.getText(), LyraxDrumThemes::violetHotPink.name);

    // Row 3 is "Mouse Wheel Action" in the ARA list. Its untouched value is the one that
    // OkInAraModeWritesOnlyTheWheelAndTheTheme finds stored as "1".
    auto* wheelRow = page().getPropertyGroup().propertyComponents[3];
    juce::ComboBox* wheel = nullptr;
    for (auto* child : wheelRow->getChildren())
        if (auto* b = dynamic_cast<juce::ComboBox*> (child))
            wheel = b;
    ASSERT_NE (wheel, nullptr);
    EXPECT_EQ (wheel->getText(), "Scroll");
}

TEST_F (SettingsDialogTest, WindowPanelAndButtons)
{
    open (false);
    EXPECT_EQ (window().getName(), "Settings");
    EXPECT_FALSE (window().isUsingNativeTitleBar());
    EXPECT_EQ (window().getWidth(), 500);
    EXPECT_EQ (window().getHeight(), 600);
    EXPECT_TRUE (window().isCurrentlyModal());
    // For the view's bounds this is the point 490, 440, which puts a window of 500 by 600 at 240,
    // 140.
    EXPECT_EQ (window().getBounds().getCentre(), view->getScreenBounds().getCentre());

    // The limits allow a width of 300 to 800 and a height of 300 to 1000, so the opening size of
    // 500 by 600 lies inside both ranges.
    auto* constrainer = window().getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 300);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    EXPECT_EQ (constrainer->getMaximumWidth(), 800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);

    EXPECT_EQ (tabs().getNumTabs(), 1);
    EXPECT_EQ (tabs().getTabNames()[0], "General");
    for (auto* button : { &panel().getOkButton(), &panel().getCancelButton() })
    {
        EXPECT_EQ (button->getName(), "OnDlg");
        EXPECT_TRUE (button->isVisible());
        // Guards against a button strip that is laid out below the visible part of the panel.
        EXPECT_LE (button->getBottom(), panel().getHeight());
    }
    EXPECT_EQ (panel().getOkButton().getButtonText(), "Ok");
    EXPECT_EQ (panel().getCancelButton().getButtonText(), "Cancel");
    // The tabs leave 50 pixels for the button strip. The panel built below adds the same 50 to its
    // content: 600 + 50 = 650.
    EXPECT_EQ (tabs().getHeight(), panel().getHeight() - 50);

    // The panel on its own sizes itself to its content and the button strip.
    auto* content = new juce::Component();
    content->setSize (500, 600);
    DialogPanelWithOkClose panel500 (content, 0, juce::Colours::black, true, false);
    EXPECT_EQ (panel500.getWidth(), 500);
    EXPECT_EQ (panel500.getHeight(), 650);
    EXPECT_FALSE (panel500.getCancelButton().isVisible());
}

TEST_F (SettingsDialogTest, OkInAraModeWritesOnlyTheWheelAndTheTheme)
{
    CountingListener listener (settings);
    // The listener is a local while the settings belong to the fixture and live longer, so it has
    // to be removed before the test body ends.
    settings.listeners.add (&listener);
    open (true);
    chooseTheme (LyraxDrumThemes::amberRed);
    // The look and feel already shows the new theme here, but the file must not know of it until
    // Ok.
    EXPECT_EQ (storedKey ("DrumTheme"), "<missing>") << "a preview writes nothing";

    panel().getOkButton().triggerClick();
    ASSERT_TRUE (waitUntilClosed());

    // Neither wheel row was touched, so these are the defaults, written out by Ok all the same.
    EXPECT_EQ (storedKey ("MouseWheelAction"), "1");
    EXPECT_EQ (storedKey ("ReverseMouseWheel"), "0");
    EXPECT_EQ (storedKey ("DrumTheme"), LyraxDrumThemes::amberRed.id);
    // The rows for the waveform colour and the capture folder do not exist in ARA mode, and Ok
    // must leave their keys alone instead of writing defaults for them.
    for (const auto* key : { "MidiNoteColor", "WaveformColor", "CaptureFolder" })
        EXPECT_EQ (storedKey (key), "<missing>") << key;

    EXPECT_GE (listener.calls, 1);
    // If the page notified before storing the theme, the first call would have recorded something
    // other than amberRed's id.
    EXPECT_EQ (listener.themeInFileAtFirstCall, LyraxDrumThemes::amberRed.id) << "listeners hear of it after the keys";
    EXPECT_EQ (juce::String (lookAndFeel().getCurrentTheme().id), LyraxDrumThemes::amberRed.id) << "Ok keeps the theme";
    settings.listeners.remove (&listener);
}

TEST_F (SettingsDialogTest, OkInNonAraModeAlsoWritesTheColoursAsRead)
{
    open (false);
    // The values behind the rows are set directly, which skips the widgets and tests what Ok does
    // with them.
    page().wheelActionValue = 0;
    page().reverseWheelValue = true;
    page().waveformColourValue = "FF102030";
    panel().getOkButton().triggerClick();
    ASSERT_TRUE (waitUntilClosed());

    // No row edits this colour, yet non-ARA mode writes it back as it was read, in lower case. The
    // waveform colour likewise keeps the spelling it was given, so neither text is reformatted on
    // the way.
    EXPECT_EQ (storedKey ("MidiNoteColor"), "ff99a3b6");
    EXPECT_EQ (storedKey ("WaveformColor"), "FF102030");
    EXPECT_EQ (storedKey ("MouseWheelAction"), "0");
    EXPECT_EQ (storedKey ("ReverseMouseWheel"), "1");
    EXPECT_EQ (storedKey ("DrumTheme"), "violet-hot-pink");
    EXPECT_EQ (storedKey ("CaptureFolder"), "<missing>") << "an unchanged folder is not written";
    // GetClipColor returns the text stored under WaveformColor.
    EXPECT_EQ (settings.GetClipColor(), "FF102030");
}

TEST_F (SettingsDialogTest, AnUnknownThemeIdIsPreviewedAndStoredAsTheDefault)
{
    open (true);
    // Moves away from the default first; otherwise the fall back to it could not be seen.
    chooseTheme (LyraxDrumThemes::amberRed);
    // The value behind the row holds an id, not the display name that the box takes.
    page().themeValue = "no-such-theme";
    ASSERT_TRUE (pumpUntil ([this] { return juce::String (lookAndFeel().getCurrentTheme().id) == "violet-hot-pink"; }));
    // Saves without closing the window. What reaches the file is the id of the theme that was
    // found, not the unknown text.
    page().SaveSettings();
    EXPECT_EQ (storedKey ("DrumTheme"), "violet-hot-pink");
}

TEST_F (SettingsDialogTest, ClosingWithoutOkSavesNothing)
{
    open (false);
    page().wheelActionValue = 0;
    window().closeButtonPressed();
    ASSERT_TRUE (waitUntilClosed());
    // The check covers the whole file, not just the wheel key: opening the window, changing a
    // value and closing it must not create the file at all.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsDialogTest, ClosingTheEditorViewClosesTheWindowAndPutsTheStoredThemeBack)
{
    open (false);
    chooseTheme (LyraxDrumThemes::amberRed);
    view.reset();
    // Checked straight after the reset, with no messages pumped between, so the theme has to be
    // put back while the view is being destroyed. Nothing was stored, hence the default is the
    // theme to return to.
    EXPECT_EQ (juce::String (lookAndFeel().getCurrentTheme().id), "violet-hot-pink");
    // Runs messages that were posted before the view went, so that one which still reaches for it
    // shows up in this test.
    pumpMessages (50);
}

//==============================================================================
namespace
{
// Another window of the program: paints the accent of the current theme.
class OtherWindow : public juce::Component
{
public:
    OtherWindow()
    {
        setBounds (700, 60, 120, 80);
        addToDesktop (0);
        setVisible (true);
    }
    // A flat fill means that one pixel is enough to read the theme the window was painted with.
    void paint (juce::Graphics& g) override { g.fillAll (findColour (LyraxColourIds::accentColourId)); }
    // JUCE calls this when a look-and-feel change is passed down to the component. Counting it
    // shows that the window was told of the change, which its colours alone would not, as
    // paintOver paints it afresh.
    void lookAndFeelChanged() override { ++changes; }
    int changes = 0;
};

class SettingsDialogXDisplay : public SettingsDialogTest
{
protected:
    void SetUp() override { PeerInput::parkPointer(); }
};
} // namespace

// Runs five ways of ending the dialog through the same preview. The three that reject it must
// bring back the old theme in the look and feel, the settings and the other window; the two that
// accept it must keep the new one in all three.
TEST_F (SettingsDialogXDisplay, APreviewRecoloursOtherWindowsAndOnlyOkKeepsIt)
{
    enum class Way
    {
        cancelClick,
        escape,
        closeButton,
        okClick,
        returnKey
    };
    struct Case
    {
        Way way;
        const char* name;
        bool keeps;
    };
    const Case cases[] = {
        { Way::cancelClick, "cancel", false },
        { Way::escape, "escape", false },
        { Way::closeButton, "close", false },
        { Way::okClick, "ok", true },
        { Way::returnKey, "return", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sets the starting theme both live and in the settings. The "ok" case leaves amberRed in
        // both, so without this the "return" case would begin with the theme it is about to
        // choose.
        lookAndFeel().applyTheme (LyraxDrumThemes::violetHotPink);
        settings.StoreAndSave ("DrumTheme", "violet-hot-pink");

        OtherWindow other;
        open (true);
        // Painted before the preview, so the comparison below shows a real change of colour.
        const auto before = lyrax::test::paintOver (other);
        chooseTheme (LyraxDrumThemes::amberRed);

        EXPECT_GT (other.changes, 0) << "the other window was told";
        const auto after = lyrax::test::paintOver (other);
        EXPECT_EQ (after.getPixelAt (10, 10), juce::Colour (LyraxDrumThemes::amberRed.accent));
        EXPECT_NE (after.getPixelAt (10, 10), before.getPixelAt (10, 10));
        // One pair of pictures is enough; the preview looks the same in the other four cases.
        if (c.way == Way::cancelClick)
        {
            lyrax::test::saveScreenshot (before, "other_window_before_preview");
            lyrax::test::saveScreenshot (after, "other_window_previewed");
        }

        // Made anew for each case, because each case has its own window.
        PeerInput input (window());
        switch (c.way)
        {
            case Way::cancelClick:
                // The button is nested inside the panel, so its area is converted to the window's
                // coordinates before the centre is taken.
                input.click (window().getLocalArea (&panel().getCancelButton(), panel().getCancelButton().getLocalBounds()).getCentre().toFloat());
                break;
            case Way::okClick:
                input.click (
                    window().getLocalArea (&panel().getOkButton(), panel().getOkButton().getLocalBounds()).getCentre().toFloat());
                break;
            case Way::escape:
                // A key press goes to the component with the focus and then up through its
                // parents, so the focus decides who sees the key first.
                ASSERT_TRUE (PeerInput::giveKeyboardFocus (panel()));
                input.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case Way::returnKey:
                // Not in the theme box, which opens its menu on Return.
                ASSERT_TRUE (PeerInput::giveKeyboardFocus (panel()));
                input.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case Way::closeButton:
                window().closeButtonPressed();
                break;
        }
        ASSERT_TRUE (waitUntilClosed());

        const auto* expected = c.keeps ? &LyraxDrumThemes::amberRed : &LyraxDrumThemes::violetHotPink;
        EXPECT_EQ (juce::String (lookAndFeel().getCurrentTheme().id), expected->id);
        // The settings are checked apart from the look and feel, since a preview changes the
        // second without the first.
        EXPECT_EQ (juce::String (settings.GetDrumTheme().id), juce::String (expected->id));
        EXPECT_EQ (lyrax::test::paintOver (other).getPixelAt (10, 10), juce::Colour (expected->accent));
    }
}

TEST_F (SettingsDialogXDisplay, ReturnInThePathFieldStaysInTheField)
{
    open (false);
    // Index 5 is the path row of the non-ARA list.
    auto* pathRow = dynamic_cast<FilePathPropertyComponent*> (page().getPropertyGroup().propertyComponents[5]);
    ASSERT_NE (pathRow, nullptr);
    juce::Label* label = nullptr;
    for (auto* child : pathRow->getTextProperty().getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // A Label has a text editor just while it is being edited, so it must be opened before
    // getCurrentTextEditor() can return one.
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (PeerInput::giveKeyboardFocus (*editor));

    editor->setText ({}, false);
    // Text put in at the caret passes the field's length limit: of 1100 characters the first 1024
    // stay.
    editor->insertTextAtCaret (juce::String::repeatedString ("a", 1100));
    EXPECT_EQ (editor->getText().length(), 1024);

    PeerInput input (window());
    input.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // A window closed by the key would go with a later message. Checking at once would pass even
    // if Return had reached the panel, where it acts as Ok.
    pumpMessages (100);
    EXPECT_NE (view->getSettingsWindow(), nullptr) << "the text field used the key";
    window().closeButtonPressed();
    ASSERT_TRUE (waitUntilClosed());
}

// Makes four pictures, two themes by two modes, named like settings_ara_violet-hot-pink.
TEST_F (SettingsDialogXDisplay, ScreenshotsInBothModesAndTwoThemes)
{
    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
        for (const bool isAra : { true, false })
        {
            // The theme is applied and stored, so that closing the window goes back to this same
            // theme.
            lookAndFeel().applyTheme (*theme);
            settings.StoreAndSave ("DrumTheme", juce::String (theme->id));
            open (isAra);
            pumpMessages (30);
            lyrax::test::saveScreenshot (window(), juce::String ("settings_") + (isAra ? "ara_" : "nonara_") + theme->id);
            window().closeButtonPressed();
            ASSERT_TRUE (waitUntilClosed());
        }
}

//==============================================================================
namespace
{
// The general page on its own, in non-ARA mode, with real folders.
class CaptureFolderTest : public lyrax::test::LookAndFeelTest
{
protected:
    // Prepares the three kinds of content the move treats differently: a.wav, which a test can
    // make clash, b.wav, which is free to move, and a file inside a sub-folder. Each text names
    // its origin, so a test can tell which copy it finds later.
    void SetUp() override
    {
        ASSERT_TRUE (oldFolder.createDirectory().wasOk());
        // Makes this the current folder before a page reads the settings; a path is judged as
        // changed or unchanged against it.
        settings.SetCaptureFolder (oldFolder.getFullPathName());
        ASSERT_TRUE (oldFolder.getChildFile ("a.wav").replaceWithText ("old a"));
        ASSERT_TRUE (oldFolder.getChildFile ("b.wav").replaceWithText ("old b"));
        ASSERT_TRUE (oldFolder.getChildFile ("sub").createDirectory().wasOk());
        ASSERT_TRUE (oldFolder.getChildFile ("sub/c.wav").replaceWithText ("old c"));
    }

    void TearDown() override
    {
        // The question is closed before the page and the settings go, so no answer can arrive
        // during the clean-up.
        message.close();
        page.reset();
    }

    // Types `text` as the capture path and presses Ok on the page.
    void saveWithPath (const juce::String& text)
    {
        page = std::make_unique<GeneralSettingsComponent> (settings, true, lookAndFeel(), message);
        // Set before SaveSettings(), which compares it with the stored folder. The message belongs
        // to the fixture, so a question opened here stays open after the page is deleted.
        page->captureFolderValue = text;
        page->SaveSettings();
        page.reset(); // the window goes before the user answers
    }

    // Needs an open message. triggerClick() works through the message loop, so this returns after
    // the box has closed and the caller can look at the files.
    void answer (const juce::String& button)
    {
        ASSERT_TRUE (message.isOpen());
        auto* b = findButton (*message.getAlertWindow(), button);
        ASSERT_NE (b, nullptr);
        b->triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return ! message.isOpen(); }));
    }

    // Reads the value held in memory, unlike storedKey() in the other fixture, which reads the
    // file.
    juce::String stored() { return settings.properties->getValue ("CaptureFolder"); }

    lyrax::test::ScopedTemporaryFolder folder;
    const juce::File oldFolder = folder.getChildFile ("Captures");
    AppSettings settings { folder.getChildFile ("settings.xml") };
    // Declared before the page, which is given a reference to it, and so destroyed after it.
    lyrax::ScopedMessageBox message;
    std::unique_ptr<GeneralSettingsComponent> page;
};
} // namespace

TEST_F (CaptureFolderTest, UnchangedAsksNothing)
{
    // Saving the path that is already set counts as no change: no question and no new value.
    saveWithPath (oldFolder.getFullPathName());
    EXPECT_FALSE (message.isOpen());
    EXPECT_EQ (stored(), oldFolder.getFullPathName());
}

TEST_F (CaptureFolderTest, AnExistingOrCreatableFolderIsStoredAndTheQuestionAsked)
{
    const auto existing = folder.getChildFile ("Existing");
    ASSERT_TRUE (existing.createDirectory().wasOk());
    // The second target lacks two levels, "New" and "Deeper", and both have to be created.
    for (const auto& target : { existing, folder.getChildFile ("New/Deeper") })
    {
        SCOPED_TRACE (target.getFullPathName());
        saveWithPath (target.getFullPathName());
        // The folder is created and stored before the question is answered. The answer decides
        // about the old files, not about the new path.
        EXPECT_TRUE (target.isDirectory());
        EXPECT_EQ (stored(), target.getFullPathName());
        ASSERT_TRUE (message.isOpen());
        EXPECT_EQ (message.getAlertWindow()->getName(), "Move Captured Audio Files");
        EXPECT_NE (findButton (*message.getAlertWindow(), "Yes"), nullptr);
        EXPECT_NE (findButton (*message.getAlertWindow(), "No"), nullptr);
        answer ("No");
        EXPECT_TRUE (oldFolder.getChildFile ("a.wav").existsAsFile()) << "No moves nothing";
        // Puts the old folder back so that the second target is a change again and brings up the
        // question.
        settings.SetCaptureFolder (oldFolder.getFullPathName());
    }
}

TEST_F (CaptureFolderTest, AFolderDifferingOnlyInCaseIsAnotherFolder)
{
    // Differs from "Captures" in one letter's case. The test needs a case-sensitive file system,
    // where the two names are two directories.
    const auto lower = folder.getChildFile ("captures");
    saveWithPath (lower.getFullPathName());
    EXPECT_TRUE (lower.isDirectory());
    EXPECT_EQ (stored(), lower.getFullPathName());
    ASSERT_TRUE (message.isOpen());
    answer ("Yes");
    EXPECT_TRUE (lower.getChildFile ("a.wav").existsAsFile());
    EXPECT_FALSE (oldFolder.getChildFile ("a.wav").exists());
}

TEST_F (CaptureFolderTest, PathsThatCannotServeKeepTheFolderAndWarn)
{
    // A plain file cannot have children, so creating a folder below it must fail.
    const auto blocker = folder.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    struct Case
    {
        juce::String text;
        juce::String messagePart;
    };
    // The first two are refused for not being full paths. The third is a full path whose folder
    // cannot be made, so its warning has to name that path.
    const Case cases[] = {
        { "relative/captures", "full path" },
        { "", "full path" },
        { blocker.getChildFile ("sub").getFullPathName(), blocker.getChildFile ("sub").getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        lyrax::test::ScopedLogCapture log;
        saveWithPath (c.text);
        EXPECT_EQ (stored(), oldFolder.getFullPathName());
        ASSERT_TRUE (message.isOpen());
        auto* alert = message.getAlertWindow();
        EXPECT_EQ (alert->getName(), "Capture Folder Not Changed");
        // One button, because there is nothing to decide; the old folder has already been kept.
        EXPECT_EQ (alert->getNumButtons(), 1);
        EXPECT_TRUE (alertText (*alert).contains (c.messagePart)) << alertText (*alert);
        if (c.text.isEmpty())
            lyrax::test::saveScreenshot (*alert, "capture_folder_warning");
        // Closes the warning so that the next case cannot mistake it for its own.
        answer ("OK");
    }
    // A relative path would be resolved against the working directory, so that is where a folder
    // made by mistake would appear.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists()) << "nothing created";
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST_F (CaptureFolderTest, YesMovesThePlainFilesAndKeepsClashesAndSubFolders)
{
    const auto newFolder = folder.getChildFile ("Moved");
    ASSERT_TRUE (newFolder.createDirectory().wasOk());
    ASSERT_TRUE (newFolder.getChildFile ("a.wav").replaceWithText ("new a"));

    saveWithPath (newFolder.getFullPathName());
    ASSERT_TRUE (message.isOpen());
    lyrax::test::saveScreenshot (*message.getAlertWindow(), "move_question");

    // Capturing starts after the save, so the log holds what the move itself reports.
    lyrax::test::ScopedLogCapture log;
    answer ("Yes");

    EXPECT_EQ (newFolder.getChildFile ("b.wav").loadFileAsString(), "old b");
    EXPECT_FALSE (oldFolder.getChildFile ("b.wav").exists());
    EXPECT_EQ (newFolder.getChildFile ("a.wav").loadFileAsString(), "new a") << "a clash keeps both";
    EXPECT_EQ (oldFolder.getChildFile ("a.wav").loadFileAsString(), "old a");
    // One line for the whole move, in which one file clashed. The file that moved and the
    // sub-folder left behind add none.
    EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (oldFolder.getChildFile ("sub/c.wav").existsAsFile()) << "sub-folders stay";
    EXPECT_FALSE (newFolder.getChildFile ("sub").exists());
    EXPECT_TRUE (oldFolder.isDirectory());
    EXPECT_EQ (stored(), newFolder.getFullPathName());
}

TEST_F (CaptureFolderTest, AFolderGoneBeforeYesIsMadeAgainOrTheOldOneStoredAgain)
{
    const auto newFolder = folder.getChildFile ("Moved");

    saveWithPath (newFolder.getFullPathName());
    // Saving has already created the folder; it is removed while the question is still open.
    ASSERT_TRUE (newFolder.deleteRecursively());
    answer ("Yes");
    EXPECT_TRUE (newFolder.getChildFile ("b.wav").existsAsFile()) << "a missing folder is made again";
    EXPECT_EQ (stored(), newFolder.getFullPathName());

    // The first round has moved b.wav away, so a new file is needed to show that the second round
    // moves nothing.
    ASSERT_TRUE (oldFolder.getChildFile ("d.wav").replaceWithText ("old d"));
    // Makes the old folder current again, which gives the second round a folder to fall back to.
    settings.SetCaptureFolder (oldFolder.getFullPathName());
    const auto other = folder.getChildFile ("Other");
    saveWithPath (other.getFullPathName());
    ASSERT_TRUE (other.deleteRecursively());
    // A plain file now has the folder's name, so the folder cannot be made again as it was in the
    // first round.
    ASSERT_TRUE (other.replaceWithText ("now a file"));
    answer ("Yes");
    EXPECT_TRUE (oldFolder.getChildFile ("d.wav").existsAsFile());
    EXPECT_EQ (stored(), oldFolder.getFullPathName()) << "the old folder is stored again";
}

// The nested scopes fix the order of destruction: first the editor with its question, then the
// document's settings. The files are looked at after both have gone.
TEST_F (CaptureFolderTest, ClosingTheHolderDuringTheQuestionMovesNothing)
{
    const auto newFolder = folder.getChildFile ("Moved");
    {
        AppSettings documentSettings (folder.getChildFile ("document.xml"));
        documentSettings.SetCaptureFolder (oldFolder.getFullPathName());
        {
            EditorViewStandIn editor (documentSettings);
            LyraxSettingsDialog::showSettings (&editor, false, lookAndFeel());
            auto* general = dynamic_cast<GeneralSettingsComponent*> (
                dynamic_cast<juce::TabbedComponent*> (
                    dynamic_cast<DialogPanelWithOkClose*> (editor.getSettingsWindow()->getContentComponent())->getContentComponent())
                    ->getTabContentComponent (0));
            general->captureFolderValue = newFolder.getFullPathName();
            dynamic_cast<DialogPanelWithOkClose*> (editor.getSettingsWindow()->getContentComponent())->getOkButton().triggerClick();
            // Waits until the question is open and the settings window has closed, which leaves
            // the editor as the sole holder of the question.
            ASSERT_TRUE (pumpUntil ([&editor] { return editor.getCaptureFolderMessage().isOpen(); }));
            ASSERT_TRUE (pumpUntil ([&editor] { return editor.getSettingsWindow() == nullptr; }));
        } // the editor closes with the question open
        // Pumped twice: here with the settings still alive and below without them. A late answer
        // would start its move, or reach for a deleted object, in one of the two.
        pumpMessages (50);
    } // then the document
    pumpMessages (50);
    EXPECT_TRUE (oldFolder.getChildFile ("b.wav").existsAsFile());
    // Saving may already have made this folder, so the test counts its files and does not ask
    // whether it exists.
    EXPECT_EQ (newFolder.getNumberOfChildFiles (juce::File::findFiles), 0);
}
