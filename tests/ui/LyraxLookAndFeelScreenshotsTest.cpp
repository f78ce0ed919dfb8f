// Screenshots of every widget and window in three themes, under
// build/screenshots/LyraxLookAndFeelScreenshotsXDisplay/, and the checks that go with
// them: a theme change recolours the widgets, the busy gauge moves.

#include "model/LyraxDrumThemes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/ui/LookAndFeelTesting.h"
#include "tests/ui/WidgetGallery.h"
#include "ui/ProgressGaugeGuiAttachment.h"

namespace
{
namespace ids = LyraxColourIds;
using lyrax::test::PeerInput;
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;
using lyrax::test::saveScreenshot;

// Violet, amber and blue-red (whose accent is light).
const std::vector<const AppColorTheme*> themes { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed,
                                                 &LyraxDrumThemes::blueRedBasic };

// The tests apply the themes in turn to the look and feel and would leave the last one in place,
// so TearDown puts the violet theme back for whatever runs next. The pointer is parked before each
// test so that no widget is pictured in its hover state by chance.
class LyraxLookAndFeelScreenshotsXDisplay : public lyrax::test::LookAndFeelTest
{
protected:
    void SetUp() override { PeerInput::parkPointer(); }
    void TearDown() override { lookAndFeel().applyTheme (LyraxDrumThemes::violetHotPink); }

    // Puts the theme's id at the end of the name, so the shots of one subject in several themes do
    // not overwrite each other.
    static juce::String nameFor (const AppColorTheme* theme, const juce::String& what) { return what + "-" + theme->id; }
};

// A plain window on the desktop for widgets that need one.
class TestWindow : public juce::DocumentWindow
{
public:
    // The base class is told not to go on the desktop yet, so that the title bar, content and
    // position are settled before the window appears. The content is not owned and has to be
    // declared before the window in each test. It also needs its size beforehand, because the
    // window fits itself to it.
    TestWindow (const juce::String& name, juce::Component* content, int x, int y)
        : juce::DocumentWindow (name, juce::Colours::black, juce::DocumentWindow::allButtons, false)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (26);
        setResizable (true, false);
        setContentNonOwned (content, true);
        setTopLeftPosition (x, y);
        addToDesktop();
        setVisible (true);
    }

    // The framework's own version asserts, because a window is expected to decide for itself what
    // closing means. Here a press on the button does nothing.
    void closeButtonPressed() override {}
};

TEST_F (LyraxLookAndFeelScreenshotsXDisplay, TheGalleryInEachThemeAndAThemeChangeRecoloursIt)
{
    WidgetGallery gallery;
    gallery.setSize (WidgetGallery::width, WidgetGallery::height);
    TestWindow window ("Gallery", &gallery, 0, 0);
    pumpMessages (100); // progress bars take up their values on their own timers

    std::vector<juce::Image> shots;
    for (auto* theme : themes)
    {
        lookAndFeel().applyTheme (*theme);
        // The snapshot paints the gallery at once, so no messages need to be pumped after the
        // theme change. It is taken of the gallery and not of the window, so pixel positions are
        // gallery coordinates without a title bar.
        auto shot = gallery.createComponentSnapshot (gallery.getLocalBounds());
        saveScreenshot (shot, nameFor (theme, "gallery"));

        // The toggled plain button's body is the theme's accent, give or take its gradient.
        const auto body = gallery.getLocalArea (&gallery.toggledButton(), gallery.toggledButton().getLocalBounds());
        const auto accent = juce::Colour (theme->accent);
        // The point is 4 px in from the left edge, clear of the border and the caption, and
        // halfway down, where a vertical gradient is near its middle. The tolerance of 12 takes up
        // what is left of the gradient.
        EXPECT_TRUE (lyrax::test::coloursNear (shot.getPixelAt (body.getX() + 4, body.getCentreY()), accent, 12)) << theme->id;
        shots.push_back (shot);
    }

    int changed = 0;
    // The shots are in the order of `themes`, so this compares violet with amber. Only every
    // second pixel in both directions is read, so 2000 differing samples stand for an area of
    // roughly 8000 pixels.
    for (int y = 0; y < WidgetGallery::height; y += 2)
        for (int x = 0; x < WidgetGallery::width; x += 2)
            changed += shots[0].getPixelAt (x, y) != shots[1].getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 2000) << "the accent-coloured parts change with the theme";
}

TEST_F (LyraxLookAndFeelScreenshotsXDisplay, AlertsWithEachIconAndWithout)
{
    using Icon = juce::MessageBoxIconType;
    for (auto* theme : themes)
    {
        lookAndFeel().applyTheme (*theme);
        for (const auto& [icon, name] : { std::pair { Icon::QuestionIcon, "question" }, std::pair { Icon::WarningIcon, "warning" },
                                          std::pair { Icon::InfoIcon, "information" }, std::pair { Icon::NoIcon, "none" } })
        {
            // A new alert is made for every icon after the theme has been applied, so colours
            // chosen at creation come from the right theme. The count of 2 goes with the two
            // captions, and the third caption is left empty.
            std::unique_ptr<juce::AlertWindow> alert (lookAndFeel().createAlertWindow (
                "Replace the edited notes?", "The drum notes of this track were edited by hand. New notes will replace them.",
                "Replace", "Keep", {}, icon, 2, nullptr));
            saveScreenshot (*alert, nameFor (theme, juce::String ("alert-") + name));
        }
    }
}

// Supplies just the names for the bar. The menus can stay empty because none is opened from it;
// the popup in the test is built separately.
class MenuModel : public juce::MenuBarModel
{
public:
    juce::StringArray getMenuBarNames() override { return { "File", "Edit", "View" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

TEST_F (LyraxLookAndFeelScreenshotsXDisplay, MenusCallOutsAndTooltips)
{
    // The bar keeps a pointer to the model and lets go of it when destroyed, so the model has to
    // be declared first.
    MenuModel model;
    juce::Component holder;
    holder.setSize (420, 260);
    juce::MenuBarComponent bar (&model);
    bar.setBounds (0, 0, 420, 24);
    holder.addAndMakeVisible (bar);
    TestWindow window ("Menus", &holder, 40, 40);

    for (auto* theme : themes)
    {
        lookAndFeel().applyTheme (*theme);
        saveScreenshot (bar, nameFor (theme, "menu-bar"));

        juce::PopupMenu menu;
        menu.addSectionHeader ("Export");
        menu.addItem (1, "Save MIDI...");
        menu.addItem (2, "Compact drum rows", true, true);
        menu.addItem (3, "Unavailable", false);
        menu.addSeparator();
        juce::PopupMenu sub;
        sub.addItem (4, "General MIDI");
        menu.addSubMenu ("Mapping", sub);
        auto& desktop = juce::Desktop::getInstance();
        // The popup's window is created by the framework, and no pointer to it is returned. The
        // desktop's components are recorded before it opens, and afterwards the menu is the
        // showing component that is not in this list.
        juce::Array<juce::Component*> before;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.add (desktop.getComponent (i));
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 }));
        const auto newWindow = [&]() -> juce::Component* {
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); ! before.contains (c) && c->isShowing())
                    return c;
            return nullptr;
        };
        // showMenuAsync returns before the menu is there, so the window can be found only after
        // messages have been handled.
        ASSERT_TRUE (pumpUntil ([&] { return newWindow() != nullptr; }));
        saveScreenshot (*newWindow(), nameFor (theme, "menu"));
        juce::PopupMenu::dismissAllActiveMenus();
        // Closing takes messages too. If the loop went on at once, the old menu could still be on
        // the desktop and be recorded in the next theme's `before` list.
        ASSERT_TRUE (pumpUntil ([&] { return newWindow() == nullptr; }));

        juce::Label help ({}, "A call-out with a help text");
        help.setSize (220, 40);
        {
            // The inner scope removes the call-out before the tooltip is shown, and `help` is
            // declared outside it because the box only refers to its content. The box is a child
            // of `holder`, so it appears in the holder's screenshot.
            juce::CallOutBox callOut (help, { 200, 200, 10, 10 }, &holder);
            saveScreenshot (holder, nameFor (theme, "call-out"));
        }

        // Without a parent the tooltip gets a desktop window of its own. displayTip shows it
        // directly, so no pointer has to rest on a component first.
        juce::TooltipWindow tooltip (nullptr, 0);
        tooltip.displayTip ({ 300, 300 }, "Change the snapping grid used when editing notes");
        ASSERT_TRUE (pumpUntil ([&] { return tooltip.isShowing() && tooltip.getWidth() > 0; }));
        saveScreenshot (tooltip, nameFor (theme, "tooltip"));
        tooltip.hideTip();
    }
}

TEST_F (LyraxLookAndFeelScreenshotsXDisplay, ActiveAndInactiveTitleBars)
{
    juce::Component firstContent, secondContent;
    firstContent.setSize (360, 80);
    secondContent.setSize (360, 80);
    TestWindow first ("Active window", &firstContent, 40, 300);
    TestWindow second ("Inactive window", &secondContent, 440, 300);
    // A component accepts keyboard focus only if it asks for it, so this comes before the focus is
    // given. The second window is created later and might be the active one, which is why the
    // first is given the focus explicitly.
    firstContent.setWantsKeyboardFocus (true);
    ASSERT_TRUE (PeerInput::giveKeyboardFocus (firstContent));
    pumpUntil ([&] { return first.isActiveWindow(); });

    for (auto* theme : themes)
    {
        lookAndFeel().applyTheme (*theme);
        saveScreenshot (first, nameFor (theme, "title-bar-active"));
        saveScreenshot (second, nameFor (theme, "title-bar-inactive"));
    }
}

TEST_F (LyraxLookAndFeelScreenshotsXDisplay, AFileBrowserOnATemporaryFolder)
{
    // createTempFile only makes up an unused name and creates nothing, so the path can be turned
    // into a folder on the next line.
    const auto folder = juce::File::createTempFile ("browser");
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("Grooves").createDirectory();
    // The contents do not matter, since the browser shows only the name, size and date. The 4000
    // characters give this row a size worth displaying.
    folder.getChildFile ("drum-groove.wav").replaceWithText (juce::String::repeatedString ("x", 4000));
    folder.getChildFile ("mapping.json").replaceWithText ("{}");

    {
        // The inner scope closes the window and destroys the browser before the folder is deleted
        // at the end. The filter is declared ahead of the browser, which keeps a pointer to it.
        juce::WildcardFileFilter filter ("*", "*", "All");
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder.getChildFile ("export.mid"), &filter, nullptr);
        browser.setSize (640, 360);
        TestWindow window ("Files", &browser, 40, 420);

        // The list fills in from a background thread.
        const auto rows = [&] {
            for (auto* child : browser.getChildren())
                if (auto* list = dynamic_cast<juce::FileListComponent*> (child))
                    return list->directoryContentsList.getNumFiles();
            return 0;
        };
        // Three entries were created above, one folder and two files. "export.mid" is only the
        // suggested name for saving: it does not exist and is not counted.
        ASSERT_TRUE (pumpUntil ([&] { return rows() >= 3; }));

        for (auto* theme : themes)
        {
            lookAndFeel().applyTheme (*theme);
            saveScreenshot (window, nameFor (theme, "file-browser"));
        }
    }
    folder.deleteRecursively();
}

TEST_F (LyraxLookAndFeelScreenshotsXDisplay, TwoFramesOfABusyGauge30MillisecondsApartDiffer)
{
    for (auto* theme : themes)
    {
        lookAndFeel().applyTheme (*theme);
        ProgressGaugeGuiAttachment gauge ("Extracting Drums", nullptr);
        // The flag is set before updateProgressBar runs, so that the gauge can take it up before
        // the first frame is drawn.
        gauge.indeterminate = true;
        gauge.updateProgressBar();

        // The scale of 2 gives an image twice as wide and high as the gauge, so even a small shift
        // of the stripes changes pixels.
        const auto first = gauge.createComponentSnapshot (gauge.getLocalBounds(), true, 2.0f);
        juce::Image second;
        // Reads `second` by reference, so it always judges the latest frame. It must not be called
        // before the first pass of the loop has taken one, since `second` starts as a null image.
        const auto differs = [&] {
            for (int y = 0; y < first.getHeight(); ++y)
                for (int x = 0; x < first.getWidth(); ++x)
                    if (first.getPixelAt (x, y) != second.getPixelAt (x, y))
                        return true;
            return false;
        };
        // 30 ms moves the stripes by two pixels; a frame that lands on the same phase
        // (once every 0.57 s) is taken again.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            pumpMessages (30);
            second = gauge.createComponentSnapshot (gauge.getLocalBounds(), true, 2.0f);
            if (differs())
                break;
        }
        // Checked again after the loop, because the loop ends in the same way whether a differing
        // frame was found or the five attempts ran out. `second` still holds the last frame taken,
        // so the saved pair is the one judged here.
        EXPECT_TRUE (differs());
        saveScreenshot (first, nameFor (theme, "gauge-frame-1"));
        saveScreenshot (second, nameFor (theme, "gauge-frame-2"));
    }
}
} // namespace
