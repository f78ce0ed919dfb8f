/*
 * Draws a title strip with an optional chevron button and opens a context menu from it. A
 * popup-menu click on the strip, or a click on the button, leads to showPopupMenu(), which has
 * onPopulateMenu fill a new menu and returns without waiting for a choice. The answer arrives
 * later in popupItemChosen(), which hands it to onMenuItemChosen.
 */
#include "noteeditor/TrackHeader.h"

#include "ui/LyraxColourIds.h"

namespace
{
constexpr int titleMargin = 5; // pixels left of the title
constexpr int menuButtonWidth = 16;
constexpr int menuButtonHeight = 12;

// A downward chevron in a unit square, filled with `colour`.
std::unique_ptr<juce::Drawable> makeChevron (juce::Colour colour)
{
    // Two strokes, each 0.1 thick, run down from (0.1, 0.3) and (0.9, 0.3) and meet at (0.5, 0.8).
    juce::Path chevron;
    chevron.addLineSegment ({ 0.1f, 0.3f, 0.5f, 0.8f }, 0.1f);
    chevron.addLineSegment ({ 0.9f, 0.3f, 0.5f, 0.8f }, 0.1f);

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (chevron);
    drawable->setFill (colour);
    return drawable;
}
} // namespace

TrackHeader::TrackHeader (const juce::String& title, juce::Component* owner, bool showMenuButton)
    : m_titleLabel (title, title),
      m_owner (owner),
      m_contextMenuButton ("Text", juce::DrawableButton::ImageOnButtonBackground)
{
    m_titleLabel.setFont (juce::Font (16.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    m_titleLabel.setJustificationType (juce::Justification::centredLeft);
    m_titleLabel.setEditable (false, false);
    m_titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (m_titleLabel);

    // "Text" buttons are drawn without body or outline except while hovered or pressed.
    m_contextMenuButton.setTooltip (juce::translate ("Display the context menu"));
    m_contextMenuButton.setWantsKeyboardFocus (false);
    const auto chevron = makeChevron (m_contextMenuButton.findColour (juce::TextButton::textColourOffId).darker (0.4f));
    // The button keeps its own copy of the image, so the chevron may be freed when the constructor
    // ends.
    m_contextMenuButton.setImages (chevron.get());
    m_contextMenuButton.setSize (menuButtonWidth, menuButtonHeight);
    if (showMenuButton)
    {
        m_contextMenuButton.onClick = [this] { showPopupMenu(); };
        addAndMakeVisible (m_contextMenuButton);
    }
}

TrackHeader::~TrackHeader() = default;

void TrackHeader::resized()
{
    // The margin shrinks with a very narrow header so that the label's width cannot go negative:
    // at width 3 the margin is 3 and the label gets 0.
    const auto margin = juce::jmin (titleMargin, getWidth());
    m_titleLabel.setBounds (margin, 0, getWidth() - margin, getHeight());

    if (m_contextMenuButton.isVisible())
        m_contextMenuButton.setBounds (getWidth() - menuButtonWidth - 2, 1, menuButtonWidth, menuButtonHeight);
}

void TrackHeader::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto header = findColour (LyraxColourIds::headerColourId);

    g.setGradientFill (juce::ColourGradient::vertical (header, 0.0f, header.darker (0.3f), static_cast<float> (height)));
    g.fillAll();

    // The cast selects the 0..255 overload of withAlpha rather than the 0..1 one; 0xa6 is 166,
    // about 65 percent opaque.
    g.setColour (findColour (LyraxColourIds::outlineColourId).withAlpha (static_cast<juce::uint8> (0xa6)));
    if (width > 0)
        g.fillRect (0, height - 1, width, 1);
    if (height > 0)
        g.fillRect (width - 1, 0, 1, height);
}

void TrackHeader::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! event.mods.isPopupMenu())
        return;

    if (m_owner == nullptr || ! m_owner->isEnabled())
        return;

    showPopupMenu();
}

void TrackHeader::showPopupMenu()
{
    if (! onPopulateMenu)
        return;

    juce::PopupMenu menu;
    // The menu is not a child of the header, so it has to be given the header's look and feel
    // explicitly.
    menu.setLookAndFeel (&getLookAndFeel());
    onPopulateMenu (menu);

    // The menu may outlive the header: its answer goes only to a header that still exists.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [header = juce::Component::SafePointer<TrackHeader> (this)] (int result) { popupItemChosen (result, header.getComponent()); });
}

void TrackHeader::popupItemChosen (int result, TrackHeader* header)
{
    if (header != nullptr && header->onMenuItemChosen)
        header->onMenuItemChosen (result);
}
