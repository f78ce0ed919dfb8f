// The rows and companions of the settings page: section titles, the colour row with its
// swatch and pop-up, the folder-path row, the "View..." row and the info button.

#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"
#include "tests/ui/LookAndFeelTesting.h"
#include "ui/ColourPropertyComponent.h"
#include "ui/FilePathPropertyComponent.h"
#include "ui/InfoButton.h"
#include "ui/LyraxLabelPropertyComponent.h"
#include "ui/PopupColorPicker.h"
#include "ui/ViewCaptureFolderComponent.h"

#include "model/LyraxDrumThemes.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

constexpr int allSections = 27;

// Call-outs are top-level windows, so they are found among the desktop's components and not below
// the row that opened them. The pointers are good until messages run, since a dismissed box is
// deleted later.
juce::Array<juce::CallOutBox*> openCallOuts()
{
    juce::Array<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            boxes.add (box);
    return boxes;
}

void closeCallOuts()
{
    // The loop goes over a copied list, so boxes leaving the desktop cannot disturb it. dismiss()
    // finishes through the message loop, hence the wait.
    for (auto* box : openCallOuts())
        box->dismiss();
    pumpUntil ([] { return openCallOuts().isEmpty(); }, 2000);
}

// A window holding one settings row.
class RowWindow : public juce::Component
{
public:
    // Refers to the row without owning it, so the row must live as long as the window is laid out.
    // Setting the bounds calls resized() and gives the row its size.
    explicit RowWindow (juce::PropertyComponent& rowToShow)
        : row (rowToShow)
    {
        addAndMakeVisible (row);
        setBounds (100, 100, 360, 40);
        addToDesktop (0);
        setVisible (true);
    }

    // From a window of 360 by 40 this leaves the row 350 by 26.
    void resized() override { row.setBounds (getLocalBounds().reduced (5, 7)); }

    juce::PropertyComponent& row;
};

class SettingsWidgetsTest : public lyrax::test::LookAndFeelTest
{
protected:
    // Keeps a call-out left open by one test from being counted in the next, since openCallOuts()
    // looks at the whole desktop.
    void TearDown() override { closeCallOuts(); }
};

class ColourRowXDisplay : public SettingsWidgetsTest
{
protected:
    void SetUp() override { PeerInput::parkPointer(); }

    // Converts from the swatch to the window, because the input is sent in window coordinates.
    juce::Point<float> swatchCentre()
    {
        return window.getLocalArea (&row.getSwatch(), row.getSwatch().getLocalBounds()).getCentre().toFloat();
    }

    // The order counts: the row is bound to this value and the window refers to the row, so they
    // are destroyed in reverse.
    juce::Value colour { juce::var (juce::String()) };
    ColourPropertyComponent row { "Waveform Color", colour, juce::Colours::white, std::make_unique<ColorPicker> (allSections) };
    RowWindow window { row };
};
} // namespace

TEST_F (ColourRowXDisplay, AClickOpensOnePopUpAndADoubleClickStillOne)
{
    PeerInput input (window);
    input.click (swatchCentre());
    input.click (swatchCentre());
    // Three clicks in a row cover a double click and one more. None of them may add a second box.
    input.click (swatchCentre());
    ASSERT_TRUE (pumpUntil ([this] { return row.getSwatch().getCallOutBox() != nullptr; }));
    // The wait above ends with the first box. This gives a surplus one time to appear before the
    // boxes are counted.
    pumpMessages (100);
    EXPECT_EQ (openCallOuts().size(), 1);

    auto* box = row.getSwatch().getCallOutBox();
    auto* popup = dynamic_cast<PopupColorPicker*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getWidth(), 300);
    EXPECT_EQ (popup->getHeight(), 400);
    // Compares addresses: the pop-up shows the swatch's own picker and not a copy, which is why
    // the picker can be used again when the pop-up reopens.
    EXPECT_EQ (&row.getSwatch().getPicker(), popup->getChildComponent (0));
    EXPECT_EQ (row.getSwatch().getPicker().getName(), "Colour");

    lyrax::test::saveScreenshot (*box, "colour_popup");

    box->dismiss();
    // The pop-up stays active until the dismissal has gone through the message loop; after that
    // the pointer to the box must be null again.
    ASSERT_TRUE (pumpUntil ([this] { return ! row.getSwatch().isPopupActive(); }));
    EXPECT_EQ (row.getSwatch().getCallOutBox(), nullptr);

    // Reopens with the same picker, showing the current colour.
    colour = "FF123456";
    input.click (swatchCentre());
    ASSERT_TRUE (pumpUntil ([this] { return row.getSwatch().getCallOutBox() != nullptr; }));
    EXPECT_EQ (row.getSwatch().getPicker().getCurrentColour(), juce::Colour (0xff123456));
}

TEST_F (ColourRowXDisplay, ARightClickOrADisabledRowOpensNothing)
{
    PeerInput input (window);
    input.click (swatchCentre(), juce::ModifierKeys::rightButtonModifier);
    // A pop-up opens through the message loop, so its absence means something only after messages
    // have had time to run.
    pumpMessages (150);
    EXPECT_FALSE (row.getSwatch().isPopupActive());
    EXPECT_TRUE (openCallOuts().isEmpty());

    row.setEnabled (false);
    const auto image = lyrax::test::paintOver (row.getSwatch());
    // A disabled swatch is painted dark grey in place of its colour.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::darkgrey);
    input.click (swatchCentre());
    pumpMessages (150);
    EXPECT_FALSE (row.getSwatch().isPopupActive());
    EXPECT_TRUE (openCallOuts().isEmpty());
}

TEST_F (ColourRowXDisplay, APickedColourIsStoredAsEightUpperCaseHexDigits)
{
    EXPECT_EQ (row.getSwatch().getColour(), juce::Colours::white) << "an empty text shows the default";

    PeerInput input (window);
    input.click (swatchCentre());
    ASSERT_TRUE (pumpUntil ([this] { return row.getSwatch().getCallOutBox() != nullptr; }));

    // The alpha value is part of the stored text and comes first: 0x80a1b2c3 becomes "80A1B2C3".
    row.getSwatch().getPicker().setCurrentColour (juce::Colour (0x80a1b2c3));
    // The picker reports its change through the message loop, so the bound value follows a little
    // later.
    ASSERT_TRUE (pumpUntil ([this] { return colour.toString() == "80A1B2C3"; }));
    EXPECT_EQ (row.getSwatch().getColour(), juce::Colour (0x80a1b2c3));

    // A change of the value from elsewhere moves the open picker.
    colour = "FF00FF00";
    ASSERT_TRUE (pumpUntil ([this] { return row.getSwatch().getPicker().getCurrentColour() == juce::Colour (0xff00ff00); }));
}

TEST_F (SettingsWidgetsTest, TheSwatchShowsTheColourAndItsText)
{
    struct Case
    {
        const char* text;
        juce::Colour shown;
    };
    // In "zz" there is no hex digit, so fromString() yields 0, which is fully transparent. The
    // expected value comes from the same call and is not written out.
    const Case cases[] = {
        { "", juce::Colours::white },
        { "ff204080", juce::Colour (0xff204080) },
        { "zz", juce::Colour::fromString ("zz") }, // read as far as it goes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::Value value { juce::var (juce::String (c.text)) };
        ColorEditorComponent swatch (value, juce::Colours::white, std::make_unique<ColorPicker> (allSections));
        swatch.setSize (120, 20);
        EXPECT_EQ (swatch.getColour(), c.shown);
        const auto image = lyrax::test::paintOver (swatch);
        // The colour is laid over a light grey ground. The opaque cases hide it completely, while
        // the transparent one from "zz" leaves 0xffdddddd.
        EXPECT_TRUE (lyrax::test::coloursNear (image.getPixelAt (1, 1), juce::Colour (0xffdddddd).overlaidWith (c.shown)));
    }
}

// The row is held by a pointer so that it can be deleted while its pop-up is open and the window
// lives on.
TEST_F (SettingsWidgetsTest, ASwatchDestroyedWithItsPopUpOpenClosesIt)
{
    juce::Value value { juce::var ("ff336699") };
    auto row = std::make_unique<ColourPropertyComponent> ("Waveform Color", value, juce::Colours::white,
                                                          std::make_unique<ColorPicker> (allSections));
    RowWindow window (*row);
    // Calls the handler directly with a made-up event: one click, no modifiers, no drag. No real
    // pointer input is needed.
    row->getSwatch().mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0,
                                                  &row->getSwatch(), &row->getSwatch(), juce::Time(), {}, juce::Time(), 1,
                                                  false));
    ASSERT_TRUE (pumpUntil ([&row] { return row->getSwatch().getCallOutBox() != nullptr; }));

    // Taken out of the window before it is deleted. The window must not be resized from here on,
    // because its resized() would use the deleted row.
    window.removeChildComponent (row.get());
    row.reset();
    // The box must close without being dismissed by the test, and does so through the message
    // loop.
    EXPECT_TRUE (pumpUntil ([] { return openCallOuts().isEmpty(); }));
}

//==============================================================================
TEST_F (SettingsWidgetsTest, SectionTitlesUseTheirOwnLookAndFeelAndFollowTheAccent)
{
    auto& shared = lookAndFeel();
    LyraxLabelPropertyComponent title (shared, "Appearance", 25, true, juce::Font (16.0f, juce::Font::bold),
                                       juce::Justification::centredLeft);
    RowWindow window (title); // a theme change reaches the windows on the desktop

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &shared) << "the row's own look and feel is never the default";
    // The title has a look and feel of its own, so the colour checks below show that it copies the
    // shared colours, before and after a theme change.
    EXPECT_NE (&title.getLookAndFeel(), &shared);
    EXPECT_EQ (title.getName(), "Appearance");
    EXPECT_EQ (title.getPreferredHeight(), 25);
    EXPECT_EQ (title.getTitleLabel().getText(), "Appearance");
    EXPECT_EQ (title.getTitleLabel().findColour (juce::Label::textColourId), shared.findColour (LyraxColourIds::accentColourId));
    EXPECT_EQ (title.findColour (juce::PropertyComponent::backgroundColourId), shared.findColour (LyraxColourIds::panelColourId));

    shared.applyTheme (LyraxDrumThemes::amberRed);
    // Read straight after applyTheme(), with no messages pumped, so the title has to be updated
    // during that call.
    EXPECT_EQ (title.getTitleLabel().findColour (juce::Label::textColourId), juce::Colour (LyraxDrumThemes::amberRed.accent));
    EXPECT_EQ (title.findColour (juce::PropertyComponent::labelTextColourId), juce::Colour (LyraxDrumThemes::amberRed.accent));
    // Put back by hand, since this fixture's TearDown deals with call-outs and not with the theme.
    shared.applyTheme (LyraxDrumThemes::violetHotPink);
}

//==============================================================================
namespace
{
// Fixture for the folder row without a window. The row is bound to the path value, so a test can
// act on the row and read the value, or change the value and ask the row.
class PathRowTest : public SettingsWidgetsTest
{
protected:
    juce::Value path { juce::var ("/start") };
    FilePathPropertyComponent row { path, "Capture Audio Path", true };
    lyrax::test::ScopedTemporaryFolder folder;
};
} // namespace

TEST_F (PathRowTest, LayoutAndParts)
{
    row.setSize (300, 25);
    // Of 300 pixels the button takes the last 20 and a gap takes 5, which leaves 275 for the text.
    EXPECT_EQ (row.getBrowseButton().getBounds(), juce::Rectangle<int> (280, 0, 20, 25));
    EXPECT_EQ (row.getTextProperty().getBounds(), juce::Rectangle<int> (0, 0, 275, 25));
    EXPECT_EQ (row.getBrowseButton().getButtonText(), "...");
    EXPECT_EQ (row.getBrowseButton().getName(), "Text");
    EXPECT_EQ (row.getTextProperty().getName(), "Capture Audio Path");
    EXPECT_EQ (row.getTextProperty().getText(), "/start");

    row.setSize (3, 25);
    // Narrower than the button: it shrinks to the 3 pixels there are, and the text gets a width of
    // 0 and not a negative one.
    EXPECT_EQ (row.getBrowseButton().getBounds(), juce::Rectangle<int> (0, 0, 3, 25));
    EXPECT_EQ (row.getTextProperty().getWidth(), 0);
}

TEST_F (PathRowTest, DropsSetTheFolderOfTheFirstItem)
{
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory().wasOk());
    const auto plain = sub.getChildFile ("take.wav");
    ASSERT_TRUE (plain.replaceWithText ("x"));

    struct Case
    {
        juce::StringArray dropped;
        juce::String expected;
    };
    // A folder stands for itself and a file for the folder it is in. Of several items the first
    // counts. An item that does not exist is treated like a file, so its parent is taken even
    // though that is missing too. An empty drop gives an empty path.
    const Case cases[] = {
        { { sub.getFullPathName() }, sub.getFullPathName() },
        { { plain.getFullPathName() }, sub.getFullPathName() },
        { { folder.get().getFullPathName(), plain.getFullPathName() }, folder.get().getFullPathName() },
        { { sub.getChildFile ("missing/x.wav").getFullPathName() }, sub.getChildFile ("missing").getFullPathName() },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dropped.joinIntoString (" | "));
        // Starts each case from the same path, so a drop that changed nothing would be noticed.
        path = "/start";
        EXPECT_TRUE (row.isInterestedInFileDrag (c.dropped));
        row.fileDragEnter (c.dropped, 3, 3);
        EXPECT_TRUE (row.isHighlightedForDrop());
        row.filesDropped (c.dropped, 3, 3);
        // The drop has to clear the highlight itself, as no drag exit is sent in this sequence.
        EXPECT_FALSE (row.isHighlightedForDrop());
        EXPECT_EQ (path.toString(), c.expected) << "the bound value changes at once";
    }

    row.fileDragEnter ({ plain.getFullPathName() }, 1, 1);
    row.fileDragExit ({ plain.getFullPathName() });
    EXPECT_FALSE (row.isHighlightedForDrop());
}

TEST_F (PathRowTest, TheChooserAnswerReplacesThePathOnlyWithAFolder)
{
    const auto chosen = folder.getChildFile ("chosen");
    ASSERT_TRUE (chosen.createDirectory().wasOk());
    const auto plain = folder.getChildFile ("plain.txt");
    ASSERT_TRUE (plain.replaceWithText ("x"));

    // The three answers to ignore are an empty File, which a JUCE chooser gives when it is
    // cancelled, a path that does not exist, and a file that is not a folder.
    for (const auto& ignored : { juce::File(), folder.getChildFile ("gone"), plain })
    {
        // Hands over the answer directly, so the test opens no file dialog.
        row.chooserAnswered (ignored);
        EXPECT_EQ (path.toString(), "/start") << ignored.getFullPathName();
    }
    row.chooserAnswered (chosen);
    EXPECT_EQ (path.toString(), chosen.getFullPathName());
    EXPECT_FALSE (row.isChooserOpen());
}

TEST_F (PathRowTest, TheChooserStartsAtTheShownFolder)
{
    EXPECT_EQ (row.chooserStartLocation(), juce::File ("/start"));
    path = "relative/part";
    // A path without a leading slash is read from the root, and an empty one gives an empty File.
    EXPECT_EQ (row.chooserStartLocation(), juce::File ("/relative/part"));
    path = "";
    EXPECT_EQ (row.chooserStartLocation(), juce::File());
}

//==============================================================================
TEST_F (SettingsWidgetsTest, ViewRevealsTheCaptureFolderOnlyWhenItExists)
{
    lyrax::test::ScopedTemporaryFolder folder;
    AppSettings settings (folder.getChildFile ("settings.xml"));
    ViewCaptureFolderComponent row ("Cache folder", settings);
    juce::Array<juce::File> revealed;
    // Replaces the action that shows the folder, so the test records the request and opens nothing
    // on the desktop.
    row.revealFolder = [&revealed] (const juce::File& f) { revealed.add (f); };
    EXPECT_EQ (row.getButtonText(), "View...");

    const auto captures = folder.getChildFile ("captures");
    // Set after the row was made, so the row must look up the folder at the click and not when it
    // is constructed.
    settings.SetCaptureFolder (captures.getFullPathName());
    row.buttonClicked();
    EXPECT_TRUE (revealed.isEmpty()) << "a missing folder is not revealed";

    ASSERT_TRUE (captures.createDirectory().wasOk());
    row.buttonClicked();
    ASSERT_EQ (revealed.size(), 1);
    // The size is checked fatally before this, so the element is there to be read.
    EXPECT_EQ (revealed[0], captures);
}

//==============================================================================
namespace
{
// A rich text in two colours.
juce::AttributedString richText()
{
    juce::AttributedString text;
    text.append ("Sensitivity ", juce::Font (15.0f, juce::Font::bold), juce::Colours::orange);
    text.append ("sets how many soft hits become notes.", juce::Font (15.0f), juce::Colours::white);
    return text;
}
} // namespace

TEST_F (SettingsWidgetsTest, InfoCallOutsGrowWithTheirText)
{
    const InfoButton::InfoWindow shortText ("Short help.");
    // The phrase has 33 characters, so twelve of them make 396, far more than fits on one line.
    const InfoButton::InfoWindow longText (juce::String::repeatedString ("A help text that goes on and on. ", 12));
    const InfoButton::InfoWindow lines ("First line.\nSecond line.\n\nFourth line.");
    const InfoButton::InfoWindow rich (richText());

    EXPECT_LT (shortText.getWidth(), 200);
    EXPECT_GT (shortText.getHeight(), 16);
    EXPECT_LT (shortText.getHeight(), 40) << "one line";

    EXPECT_GT (longText.getWidth(), 300);
    EXPECT_LE (longText.getWidth(), 400 + 20);
    // The tests take 16 of the height as margin. If one line gives a height of 30, the limit is 3
    // * 30 - 32 = 58, which is three lines of 14 and one margin of 16.
    EXPECT_GT (longText.getHeight(), 3 * shortText.getHeight() - 32) << "wrapped onto several lines";

    // There are four lines, counting the empty one, so the height must exceed three line heights
    // without the margin.
    EXPECT_GT (lines.getHeight(), 3 * (shortText.getHeight() - 16)) << "line breaks start new lines";
    EXPECT_LT (lines.getWidth(), 200);

    juce::TextLayout layout;
    // Repeats the layout with the same limit of 400. Sizes are rounded up before 10 is added, so a
    // text 312.4 wide would need a window of 323.
    layout.createLayout (richText(), 400.0f);
    EXPECT_EQ (rich.getWidth(), (int) std::ceil (layout.getWidth()) + 10);
    EXPECT_EQ (rich.getHeight(), (int) std::ceil (layout.getHeight()) + 10);
}

TEST_F (SettingsWidgetsTest, AnInfoButtonOpensANewCallOutPerClickAndPrefersRichText)
{
    InfoButton button ("Plain help.");
    button.setBounds (150, 150, 16, 16);
    button.addToDesktop (0);
    button.setVisible (true);

    button.popupInfo();
    // Unlike the swatch, the button does not hold back a second call-out while the first is open.
    button.popupInfo();
    ASSERT_TRUE (pumpUntil ([] { return openCallOuts().size() == 2; }));
    // The boxes of the first part must be gone, because the next wait looks for a count of exactly
    // one.
    closeCallOuts();

    // Assigns the function itself, which supplies the text when asked. The plain text given to the
    // constructor is still there, so the width below shows which of the two was used.
    button.infoContent = richText;
    button.popupInfo();
    ASSERT_TRUE (pumpUntil ([] { return openCallOuts().size() == 1; }));
    auto* box = openCallOuts()[0];
    auto* window = box->getChildComponent (0);
    juce::TextLayout layout;
    layout.createLayout (richText(), 400.0f);
    EXPECT_EQ (window->getWidth(), (int) std::ceil (layout.getWidth()) + 10);
    lyrax::test::saveScreenshot (*box, "info_callout_rich");
}

TEST_F (SettingsWidgetsTest, InfoButtonStates)
{
    InfoButton button ("Help.");
    button.setSize (16, 16);
    const auto accent = lookAndFeel().findColour (LyraxColourIds::accentColourId);

    const auto atRest = lyrax::test::paintOver (button);
    EXPECT_EQ (atRest.getPixelAt (4, 8), juce::Colours::black) << "no fill at rest";

    // Sets the hover state directly, so the result does not depend on where the pointer is.
    button.setState (juce::Button::buttonOver);
    const auto hovered = lyrax::test::paintOver (button);
    // Under the pointer the fill is a darkened accent, compared with a small tolerance for
    // rounding in the blending.
    EXPECT_TRUE (lyrax::test::coloursNear (hovered.getPixelAt (4, 8), accent.darker (0.6f), 3));

    auto plain = InfoButton::InfoWindow ("A help text\nover two lines.");
    lyrax::test::saveScreenshot (plain, "info_window_plain");
}
