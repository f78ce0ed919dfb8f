/*
 * Confines a toolbar button's images and text to an icon box instead of the whole content area.
 * resized() computes the box, fitImages() scales the images into it, and paintButton() moves the
 * drawing origin there. Recolouring replaces one known colour by another, so baseColour must match
 * what the images are painted in at that moment.
 */
#include "editor/ButtonToolbarItemComponent.h"

#include "editor/ToolbarColours.h"
#include "ui/LyraxColourIds.h"
#include "ui/LyraxLookAndFeel.h"
#include "ui/LyraxToolbarStyle.h"

namespace
{
// The framework's toolbar button needs a normal image; a button without one gets an
// empty drawable that shows nothing.
std::unique_ptr<juce::Drawable> orPlaceholder (std::unique_ptr<juce::Drawable>&& image)
{
    if (image != nullptr)
        return std::move (image);
    return std::make_unique<juce::DrawableComposite>();
}

constexpr float textAlpha = 0.85f;        // plain text buttons
constexpr float disabledTextAlpha = 0.4f; // any text button while disabled
constexpr float textHeight = 18.0f;
constexpr int chevronWidth = 16;
} // namespace

// The raw pointers are taken while the parameters still own the images. The delegated constructor
// takes rvalue references, so nothing is moved until the base is built, whatever the order in
// which the arguments are evaluated.
ButtonToolbarItemComponent::ButtonToolbarItemComponent (int id,
                                                        const juce::String& itemText,
                                                        std::unique_ptr<juce::Drawable> normal,
                                                        std::unique_ptr<juce::Drawable> toggledOn,
                                                        int iconSize)
    : ButtonToolbarItemComponent (id, itemText, normal.get(), toggledOn.get(), std::move (normal), std::move (toggledOn), iconSize)
{
}

// Without a normal image the base holds the placeholder while normalImage stays null, so
// recolouring and fitting skip it.
ButtonToolbarItemComponent::ButtonToolbarItemComponent (int id,
                                                        const juce::String& itemText,
                                                        juce::Drawable* normalRaw,
                                                        juce::Drawable* toggledOnRaw,
                                                        std::unique_ptr<juce::Drawable>&& normal,
                                                        std::unique_ptr<juce::Drawable>&& toggledOn,
                                                        int iconSize)
    : juce::ToolbarButton (id, itemText, orPlaceholder (std::move (normal)), std::move (toggledOn)),
      normalImage (normalRaw),
      toggledOnImage (toggledOnRaw),
      iconWidth (iconSize),
      iconHeight (iconSize)
{
}

ButtonToolbarItemComponent::~ButtonToolbarItemComponent() = default;

void ButtonToolbarItemComponent::setIconSize (int width, int height)
{
    iconWidth = width;
    iconHeight = height;
    // Called directly because the item's bounds may stay the same while the icon box has to
    // change.
    resized();
}

void ButtonToolbarItemComponent::setAccentRestyling (juce::Colour currentColour, bool dimNormalImage)
{
    baseColour = currentColour;
    dimFactor = dimNormalImage ? 1.0f : 0.0f;
    restyleOnLookAndFeelChange = true;
}

void ButtonToolbarItemComponent::parentHierarchyChanged()
{
    juce::ToolbarButton::parentHierarchyChanged();
    // The look and feel is inherited from the parent, so a new parent can bring another accent
    // colour.
    lookAndFeelChanged();
}

void ButtonToolbarItemComponent::lookAndFeelChanged()
{
    juce::ToolbarButton::lookAndFeelChanged();

    if (! restyleOnLookAndFeelChange)
        return;

    const auto newColour = findColour (LyraxColourIds::accentColourId);

    if (normalImage != nullptr)
    {
        // The dimmed form of the old colour is searched for, because that is what the image
        // contains; replaceColour() changes exact matches only.
        if (dimFactor != 0.0f)
            normalImage->replaceColour (ToolbarColours::dimmedIconColour (baseColour), ToolbarColours::dimmedIconColour (newColour));
        else
            normalImage->replaceColour (baseColour, newColour);
    }

    if (toggledOnImage != nullptr)
        toggledOnImage->replaceColour (baseColour, newColour);

    // The next theme change has to look for the colour the images carry now; with the old value
    // kept it would match nothing.
    baseColour = newColour;
    repaint();
}

void ButtonToolbarItemComponent::resized()
{
    juce::ToolbarButton::resized();

    const auto content = getContentArea();
    const auto width = juce::jmin (content.getWidth(), iconWidth);
    const auto height = juce::jmin (content.getHeight(), iconHeight);
    // A 24 by 24 icon in a content area 30 wide and 20 high gets a box of 24 by 20, offset by 3
    // and 0.
    iconBox = { content.getX() + (content.getWidth() - width) / 2,
                content.getY() + (content.getHeight() - height) / 2,
                width,
                height };
    fitImages();
}

void ButtonToolbarItemComponent::fitImages()
{
    if (iconBox.isEmpty())
        return;

    for (auto* image : { normalImage, toggledOnImage })
    {
        if (image == nullptr)
            continue;

        // No scale can fit an empty drawing, so it gets the identity transform.
        if (image->getDrawableBounds().isEmpty())
            image->setTransform ({});
        else
            image->setTransformToFit (iconBox.toFloat(), juce::RectanglePlacement::centred);
    }
}

bool ButtonToolbarItemComponent::getToolbarItemSizes (int, bool, int& preferredSize, int& minSize, int& maxSize)
{
    preferredSize = minSize = maxSize = iconWidth;
    return true;
}

void ButtonToolbarItemComponent::paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    // As the framework's item, but the button area is the icon box, not the content area.
    getLookAndFeel().paintToolbarButtonBackground (g, getWidth(), getHeight(), isMouseOver, isMouseDown, *this);

    if (iconBox.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (iconBox);
    // From here on paintButtonArea() draws in coordinates that start at the box's corner; the
    // saved state restores origin and clip on return.
    g.setOrigin (iconBox.getPosition());
    paintButtonArea (g, iconBox.getWidth(), iconBox.getHeight(), isMouseOver, isMouseDown);
}

void ButtonToolbarItemComponent::paintButtonArea (juce::Graphics& g, int width, int height, bool, bool)
{
    if (labelText.isEmpty())
        return;

    auto colour = findColour (isMenu ? LyraxColourIds::iconColourId : LyraxColourIds::accentColourId);
    auto alphaScale = isMenu ? 1.0f : textAlpha;
    if (! isEnabled())
        alphaScale *= disabledTextAlpha;
    // With an opaque colour, plain text gets alpha 217 (255 * 0.85), or 87 while disabled; menu
    // text gets 255, or 102 while disabled.
    colour = colour.withAlpha (static_cast<juce::uint8> (juce::jmin (255, juce::roundToInt (colour.getAlpha() * alphaScale))));
    g.setColour (colour);

    auto textWidth = width;

    if (isMenu)
    {
        g.setFont (LyraxToolbarStyle::textFont());
        const auto chevron = juce::jmin (width, chevronWidth);
        LyraxToolbarStyle::drawChevron (g, juce::Rectangle<float> (static_cast<float> (width - chevron), 0.0f,
                                                                   static_cast<float> (chevron), static_cast<float> (height)));
        // The chevron takes the right edge and the text is centred in the rest: a width of 60
        // leaves 44.
        textWidth -= chevron;
    }
    else
    {
        g.setFont (LyraxLookAndFeel::arialFont (textHeight));
    }

    g.drawText (labelText, 0, 0, textWidth, height, juce::Justification::centred, isMenu);
}

void ButtonToolbarItemComponent::buttonStateChanged()
{
    juce::ToolbarButton::buttonStateChanged();
    // The framework's handler may switch to the other image and fits it to the content area, so
    // the icon box fit has to be applied again after it.
    fitImages();
}

void ButtonToolbarItemComponent::enablementChanged()
{
    juce::ToolbarButton::enablementChanged();
    fitImages();
}
