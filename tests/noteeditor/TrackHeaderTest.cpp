/*
 * Checks a TrackHeader in two settings: layout and painting on a bare header without a window, and
 * the context menu on a header shown on the desktop. In the menu tests a right click makes the
 * header call onPopulateMenu, and the answer comes back later through onMenuItemChosen, once
 * messages are pumped. HeaderWindow records both calls, so a menu test clicks, pumps and then
 * reads the counters.
 */
#include "noteeditor/TrackHeader.h"

#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;
using lyrax::test::pumpUntil;

const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// A window holding an owner component and a 146 x 35 "Bars" header of it.
class HeaderWindow : public juce::Component
{
public:
    explicit HeaderWindow (bool withOwner = true)
        : header (std::make_unique<TrackHeader> ("Bars", withOwner ? &owner : nullptr, false))
    {
        PeerInput::parkPointer();
        addAndMakeVisible (owner);
        addAndMakeVisible (*header);
        header->onPopulateMenu = [this] (juce::PopupMenu& menu) {
            ++populated;
            menu.addItem (21, "First");
            menu.addItem (22, "Second");
        };
        header->onMenuItemChosen = [this] (int result) { chosen.push_back (result); };
        // The header must exist before this call, which runs resized() and gives the owner and the
        // header their places.
        setBounds (100, 100, 400, 100);
        addToDesktop (0);
        setVisible (true);

        // An open menu closes as soon as no window of the program has the keyboard focus.
        owner.setWantsKeyboardFocus (true);
        EXPECT_TRUE (PeerInput::giveKeyboardFocus (owner));
    }

    // Members are destroyed only after this body, so pumping here lets a dismissed menu deliver
    // its answer while the header and the recorded lists still exist.
    ~HeaderWindow() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        lyrax::test::pumpMessages (20);
    }

    void resized() override
    {
        owner.setBounds (146, 0, 254, 35);
        // One test destroys the header while the window lives on, so a later resize has to cope
        // with null.
        if (header != nullptr)
            header->setBounds (0, 0, 146, 35);
    }

    // Asking also closes: dismissAllActiveMenus returns true if it found a menu open. Ask once per
    // click, as a second call may no longer find the menu.
    static bool menuIsOpen() { return juce::PopupMenu::dismissAllActiveMenus(); }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    juce::Component owner;
    std::unique_ptr<TrackHeader> header;
    int populated = 0;
    std::vector<int> chosen;
};

// The menu window opened last, if any.
juce::Component* openMenuWindow (const juce::Component& besides)
{
    auto& desktop = juce::Desktop::getInstance();
    // The desktop lists its components from back to front, so the search from the end meets the
    // topmost window first.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &besides && c->isShowing())
            return c;
    return nullptr;
}

TEST (TrackHeaderLayout, TheTitleTakesTheHeaderLessAMarginAndTheChevronStaysHidden)
{
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    struct Case
    {
        int width;
        juce::Rectangle<int> title;
    };
    // The margin is 5 pixels but not more than the header's width. At 146 the title gets 146 - 5 =
    // 141; at 3 the margin takes all 3 and the title's width is 0 instead of negative.
    for (const auto& c : { Case { 146, { 5, 0, 141, 35 } }, Case { 3, { 3, 0, 0, 35 } }, Case { 0, { 0, 0, 0, 35 } } })
    {
        TrackHeader header ("Bars", nullptr, false);
        header.setSize (c.width, 35);
        EXPECT_EQ (header.getTitleLabel().getBounds(), c.title) << c.width;
        EXPECT_EQ (header.getTitleLabel().getText(), "Bars");
        EXPECT_EQ (header.getTitleLabel().getName(), "Bars");
        // Without the button option the button object still exists and can be asked for, but it is
        // no child of the header and so cannot show.
        EXPECT_EQ (header.getContextMenuButton().getParentComponent(), nullptr);
    }

    TrackHeader withButton ("Notes", nullptr, true);
    withButton.setSize (146, 80);
    EXPECT_TRUE (withButton.getContextMenuButton().isVisible());
    // The button's right edge is at 128 + 16 = 144, two pixels short of the header's width.
    EXPECT_EQ (withButton.getContextMenuButton().getBounds(), juce::Rectangle<int> (128, 1, 16, 12));
    EXPECT_EQ (withButton.getContextMenuButton().getName(), "Text");
    EXPECT_EQ (withButton.getContextMenuButton().getTooltip(), "Display the context menu");
    EXPECT_FALSE (withButton.getContextMenuButton().getWantsKeyboardFocus());
}

// Compares channel by channel, alpha included, and allows for rounding in gradients and blends.
// The 8-bit channels are promoted to int before the subtraction, so a negative difference does not
// wrap around.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

TEST (TrackHeaderLayout, PaintsARaisedBackgroundWithItsBottomAndRightEdges)
{
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    TrackHeader header ("", nullptr, false);
    header.setSize (146, 35);
    juce::Image image (juce::Image::ARGB, 146, 35, true);
    {
        // The inner block ends the Graphics before any pixel is read, so all drawing has reached
        // the image by then.
        juce::Graphics g (image);
        header.paintEntireComponent (g, false);
    }

    const auto top = header.findColour (LyraxColourIds::headerColourId);
    const auto edge = header.findColour (LyraxColourIds::outlineColourId).withAlpha (static_cast<juce::uint8> (0xa6));
    EXPECT_TRUE (near (image.getPixelAt (2, 0), top));
    EXPECT_TRUE (near (image.getPixelAt (2, 33), top.darker (0.3f), 3)); // the gradient's far end
    // The edge is translucent over the gradient, so the expected colour is built from the
    // neighbouring pixel, where the gradient is nearly the same.
    EXPECT_TRUE (near (image.getPixelAt (2, 34), image.getPixelAt (2, 33).overlaidWith (edge), 3));
    EXPECT_TRUE (near (image.getPixelAt (145, 10), image.getPixelAt (144, 10).overlaidWith (edge)));
}

TEST (TrackHeaderXDisplay, ARightClickOpensTheMenuOnlyWhenHeaderOwnerAndFillerAllowIt)
{
    struct Case
    {
        const char* name;
        bool withOwner;
        bool withFiller;
        bool headerEnabled;
        bool ownerEnabled;
        juce::ModifierKeys button;
        bool opens;
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // The rows after the first each change one condition of the first, so a failure points at that
    // condition.
    const Case cases[] = {
        { "right click", true, true, true, true, rightButton, true },
        { "left click", true, true, true, true, left, false },
        { "no owner", false, true, true, true, rightButton, false },
        { "no filler", true, false, true, true, rightButton, false },
        { "header disabled", true, true, false, true, rightButton, false },
        { "owner disabled", true, true, true, false, rightButton, false },
    };

    for (const auto& c : cases)
    {
        // A new window for each case starts the counter at zero and leaves no menu from the case
        // before.
        HeaderWindow window (c.withOwner);
        if (! c.withFiller)
            window.header->onPopulateMenu = nullptr;
        window.header->setEnabled (c.headerEnabled);
        window.owner.setEnabled (c.ownerEnabled);

        PeerInput (*window.header).click ({ 100.0f, 17.0f }, c.button);
        lyrax::test::pumpMessages (30);

        EXPECT_EQ (window.populated, c.opens ? 1 : 0) << c.name;
        // Without a filler the counter stays at zero whatever happens, so in that case this is the
        // check that counts.
        EXPECT_EQ (HeaderWindow::menuIsOpen(), c.opens) << c.name;
    }
}

TEST (TrackHeaderXDisplay, AClickOnTheTitleOpensTheMenuAndDismissingItReportsZero)
{
    HeaderWindow window;
    // The title label is a child that covers most of the header, so the click has to get through
    // to the header from there.
    PeerInput (*window.header).click ({ 20.0f, 17.0f }, rightButton); // on the title's text
    ASSERT_EQ (window.populated, 1);

    juce::PopupMenu::dismissAllActiveMenus();
    // The menu's result arrives as a message, not during the dismissal, and 0 is juce's result for
    // a menu closed without a choice.
    ASSERT_TRUE (pumpUntil ([&] { return ! window.chosen.empty(); }));
    EXPECT_EQ (window.chosen, std::vector<int> { 0 });
}

TEST (TrackHeaderXDisplay, AnItemChosenFromTheMenuReachesTheCallback)
{
    HeaderWindow window;
    PeerInput (*window.header).click ({ 100.0f, 17.0f }, rightButton);
    // The menu window has to be on the desktop before it is dereferenced below as the target of
    // the keys.
    ASSERT_TRUE (pumpUntil ([&] { return openMenuWindow (window) != nullptr; }));

    // Keys go to the menu, which is modal. The menu opens under the pointer, which may
    // highlight the first item or none; from either, Up highlights the last item (the
    // second), and Return chooses it.
    PeerInput keys (*openMenuWindow (window));
    keys.pressKey (juce::KeyPress (juce::KeyPress::upKey));
    keys.pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (pumpUntil ([&] { return ! window.chosen.empty(); }));
    EXPECT_EQ (window.chosen, std::vector<int> { 22 });
}

TEST (TrackHeaderXDisplay, AHeaderDestroyedWhileItsMenuIsOpenHearsNothing)
{
    HeaderWindow window;
    // Shared with the callback, so that the count can still be read, and its owners counted, after
    // the header is gone.
    auto answered = std::make_shared<int> (0);
    window.header->onMenuItemChosen = [answered] (int) { ++*answered; };
    PeerInput (*window.header).click ({ 100.0f, 17.0f }, rightButton);
    ASSERT_EQ (window.populated, 1);

    window.header.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    lyrax::test::pumpMessages (50);

    EXPECT_EQ (*answered, 0);
    EXPECT_EQ (answered.use_count(), 1); // the callback went with the header
}
} // namespace
