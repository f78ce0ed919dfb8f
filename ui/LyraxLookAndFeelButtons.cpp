// LyraxLookAndFeel: text buttons, toggle buttons and the toolbar.

#include "ui/LyraxLookAndFeel.h"

#include "ui/LyraxColourIds.h"

namespace
{
namespace ids = LyraxColourIds;

// Alphas here are out of 255: 0x73 is about 45 %, so the resting outline of buttons and the
// toolbar separators stay fainter than an accent or focus outline.
constexpr juce::uint8 restingOutlineAlpha = 0x73;
constexpr juce::uint8 compactOutlineAlpha = 0xb2;
constexpr juce::uint8 compactDisabledOutlineAlpha = 0x4c;
constexpr juce::uint8 disabledTickGreyAlpha = 0xcc;
constexpr juce::uint8 toggledToolbarOutlineAlpha = 0xbf;

// The toolbar's logo item, and the items that a separator precedes.
constexpr int logoItemId = 1;
// These must equal the ids that the toolbar's items carry, since paintToolbarBackground finds its
// separator places by comparing them with getItemId.
constexpr int algorithmSelectorItemId = 5;
constexpr int snapSelectorItemId = 7;

// The whole name is compared, so a button named "Text" cannot also carry "OnDlg" or "-noUp-" in
// its name; focus awareness then has to come from the "HasFocus" property.
bool isTextStyle (const juce::Component& button)
{
    return button.getName() == "Text";
}

// A property that was never set reads as a void var, which converts to false, so buttons without
// the property need no special case. The same holds for the two property checks below.
bool isFocusAware (const juce::Component& button)
{
    return button.getName() == "OnDlg" || (bool) button.getProperties()["HasFocus"];
}

bool isCompact (const juce::Component& button)
{
    return (bool) button.getProperties()["compactAutoFit"];
}

bool isSecondary (const juce::Component& button)
{
    return (bool) button.getProperties()["secondaryAction"];
}

// A 1 px stroke is centred on its path, so the half-pixel inset makes it cover whole pixels: at
// width 100 the path runs from 0.5 to 99.5 and the stroke from 0 to 100. The clamp keeps a
// zero-sized button from giving a negative size.
juce::Rectangle<float> outlineBounds (int width, int height)
{
    return { 0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1) };
}

// The button that a toolbar shows for the items that do not fit: three dots.
class OverflowButton : public juce::Button
{
public:
    OverflowButton()
        : juce::Button ("More tools")
    {
        setTooltip ("More tools");
    }

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override
    {
        const auto centre = getLocalBounds().toFloat().getCentre();

        if (isMouseOver || isButtonDown)
        {
            // The cast selects the 0 to 255 overload of withAlpha rather than the float one: 0x2e
            // is about 18 % while pressed, 0x17 about 9 % while hovered.
            g.setColour (findColour (ids::accentColourId).withAlpha ((juce::uint8) (isButtonDown ? 0x2e : 0x17)));
            g.fillRoundedRectangle (centre.x - 11.0f, centre.y - 14.0f, 22.0f, 28.0f, 5.0f);
        }

        g.setColour (findColour (ids::textColourId)
                         .withAlpha ((juce::uint8) (isEnabled() ? 0xd9 : 0x66)));
        // The offsets are left edges of 2 px dots, which therefore span -6 to -4, -1 to 1 and 4 to
        // 6, symmetrical about the centre.
        for (const auto dx : { -6.0f, -1.0f, 4.0f })
            g.fillEllipse (centre.x + dx, centre.y - 1.0f, 2.0f, 2.0f);
    }
};
} // namespace

juce::Font LyraxLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The compact style is tested first, so it wins when a button has both properties.
    // drawButtonText takes its font from here too, so a change affects the drawn text as well as
    // any measuring done with this font.
    if (isCompact (button))
        return arialFont (10.0f);
    // The height follows the button up to the cap: 20 px gives 12, 30 px would give 18 and is held
    // at 15. The lower limit keeps the font height above zero for a button of no height.
    if (isSecondary (button))
        return arialFont (juce::jlimit (0.1f, 15.0f, 0.6f * (float) buttonHeight));

    auto font = juce::Font (buttonTypeface).withHeight (juce::jmin (16.0f, 0.6f * (float) buttonHeight));
    font.setExtraKerningFactor (0.01f);
    return font;
}

// Fill and outline are settled in stages, each able to override the one before: tint, toggled
// accent, focus outline, disabled grey, and last the compact outline. The order of these steps
// therefore decides which state shows when several apply.
void LyraxLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                             juce::Button& button,
                                             const juce::Colour&,
                                             bool isHovered,
                                             bool isPressed)
{
    const auto enabled = button.isEnabled();
    const auto textStyle = isTextStyle (button);
    const auto compact = isCompact (button);

    const auto insidePropertyRow = button.findParentComponentOfClass<juce::PropertyComponent>() != nullptr;
    const auto cornerRadius = insidePropertyRow ? 0.0f : (compact ? 2.0f : 5.0f);
    const auto bounds = outlineBounds (button.getWidth(), button.getHeight());

    const auto header = button.findColour (ids::headerColourId);
    auto fill = enabled ? accentTint (button, header, isHovered, isPressed) : disabledBlend (header);
    // The accent replaces the hover tint, so a toggled button shows a press only through the
    // gradient below. Text-style buttons show the toggled state in their text colour instead.
    if (button.getToggleState() && ! textStyle)
        fill = button.findColour (ids::accentColourId);

    auto outline = juce::Colours::transparentBlack;
    if (isFocusAware (button) && enabled && juce::Component::getCurrentlyFocusedComponent() == &button)
        outline = button.findColour (ids::focusColourId);

    if (! enabled)
    {
        // Only the brightness survives, as a grey held between 0.2 and 0.7, so a disabled toggled
        // button loses its accent: a fill of brightness 0.9 becomes grey 0.7.
        fill = juce::Colour::greyLevel (juce::jlimit (0.2f, 0.7f, fill.getBrightness()));
        outline = juce::Colours::transparentBlack;
    }
    else if (outline.isTransparent() && ! textStyle)
    {
        outline = button.findColour (ids::outlineColourId).withAlpha (restingOutlineAlpha);
    }

    // Being last, this replaces a focus outline and also the transparent outline of the disabled
    // state, so a compact button keeps an accent edge of about 70 % enabled and 30 % disabled.
    if (compact)
        outline = button.findColour (ids::accentColourId).withAlpha (enabled ? compactOutlineAlpha : compactDisabledOutlineAlpha);

    const juce::ColourGradient gradient (isPressed ? fill.darker (0.04f) : fill.brighter (0.1f),
                                         bounds.getX(),
                                         bounds.getY(),
                                         fill.darker (0.025f),
                                         bounds.getX(),
                                         bounds.getBottom(),
                                         false);
    // A text-style button at rest has no body; hovering or pressing gives it one.
    const auto fillBody = isHovered || isPressed || ! textStyle;

    const auto connectedLeft = button.isConnectedOnLeft();
    const auto connectedRight = button.isConnectedOnRight();
    if (connectedLeft || connectedRight)
    {
        // Corners are rounded only on sides without a connected neighbour, so a row of joined
        // buttons reads as one shape. With a connection on the left, both left corners are square
        // and both right ones stay round.
        juce::Path shape;
        shape.addRoundedRectangle (bounds.getX(),
                                   bounds.getY(),
                                   bounds.getWidth(),
                                   bounds.getHeight(),
                                   cornerRadius,
                                   cornerRadius,
                                   ! connectedLeft,
                                   ! connectedRight,
                                   ! connectedLeft,
                                   ! connectedRight);
        if (fillBody)
        {
            g.setGradientFill (gradient);
            g.fillPath (shape);
        }
        g.setColour (outline);
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        return;
    }

    if (fillBody)
    {
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (bounds, cornerRadius);
    }
    // For an unconnected text-style button the outline is stroked only if the component's own
    // focus outline flag is set; the focus colour chosen above is not enough by itself.
    if (! textStyle || button.hasFocusOutline())
    {
        g.setColour (outline);
        g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);
    }
}

void LyraxLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    g.setFont (getTextButtonFont (button, h));

    // A toggled button normally has an accent body, so its text takes the colour meant to sit on
    // the accent; a text-style button has no such body and uses the accent itself.
    auto colour = button.getToggleState()
                      ? button.findColour (isTextStyle (button) ? ids::accentColourId : ids::onAccentColourId)
                      : button.findColour (juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.45f);
    g.setColour (colour);

    // The indents shrink with small buttons to leave room for text: a 20 px width gives 2 px a
    // side, and 30 px or more gives the full 3.
    const auto indentX = juce::jmin (3, w / 10);
    const auto indentY = juce::jmin (3, h / 6);
    const auto text = button.getName().contains ("-noUp-") ? button.getButtonText() : button.getButtonText().toUpperCase();

    g.drawFittedText (text,
                      indentX,
                      indentY,
                      juce::jmax (0, w - 2 * indentX),
                      juce::jmax (0, h - 2 * indentY),
                      juce::Justification::centred,
                      3,
                      0.0f);
}

void LyraxLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHovered, bool isPressed)
{
    const auto enabled = button.isEnabled();
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // A disabled toggle is drawn at half opacity throughout: setting a colour would
    // replace an opacity set on the context, so the drawing goes through a layer.
    struct HalfOpacityLayer
    {
        // The pointer is null for an enabled button, which makes both ends of the layer do
        // nothing. Ending it in the destructor keeps begin and end paired on every way out,
        // including the early return for a toggle without text.
        HalfOpacityLayer (juce::Graphics& graphics, bool active)
            : g (active ? &graphics : nullptr)
        {
            if (g != nullptr)
                g->beginTransparencyLayer (0.5f);
        }
        ~HalfOpacityLayer()
        {
            if (g != nullptr)
                g->endTransparencyLayer();
        }
        juce::Graphics* g;
    } layer (g, ! enabled);

    auto* parent = button.getParentComponent();
    const auto inPropertyRow = dynamic_cast<juce::BooleanPropertyComponent*> (parent) != nullptr
                               || dynamic_cast<juce::MultiChoicePropertyComponent*> (parent) != nullptr;
    constexpr int propertyRowBoxSize = 25;
    const auto boxSize = inPropertyRow ? propertyRowBoxSize : h;

    const auto hasText = button.getButtonText().isNotEmpty();
    // With text, the box gets at most a third of the width. At w = 60 and h = 24 that is 20, so
    // the corner lies at -2, yet the 4 px margin still puts the frame at x = 2. Without text the
    // box is centred in the whole width.
    const auto boxWidth = hasText ? juce::jmin (w, w / 3, boxSize) : w;
    const juce::Point<int> corner ((boxWidth - boxSize) / 2, (h - boxSize) / 2);
    const auto cx = (float) corner.x;
    const auto cy = (float) corner.y;

    const auto header = button.findColour (ids::headerColourId);
    const auto body = enabled ? accentTint (button, header, isHovered, isPressed) : disabledBlend (header);
    const auto frame = button.findColour (juce::ToggleButton::tickDisabledColourId);
    const auto isRadio = button.getRadioGroupId() != 0;

    if (isRadio)
    {
        // The circle keeps a 6 px margin on each side, so a 24 px box gives a 12 px circle; boxes
        // of 12 px or less give size zero, not a negative one.
        const auto s = boxSize >= 13 ? (float) (boxSize - 12) : 0.0f;
        g.setColour (body);
        g.fillEllipse (cx + 6.0f, cy + 6.0f, s, s);
        g.setColour (frame);
        g.drawEllipse (cx + 6.0f, cy + 6.0f, s, s, 1.0f);
    }
    else
    {
        const auto s = (float) juce::jmax (0, boxSize - 8);
        g.setColour (body);
        g.fillRoundedRectangle (cx + 4.0f, cy + 4.0f, s, s, 4.0f);
        g.setColour (frame);
        g.drawRoundedRectangle (cx + 4.0f, cy + 4.0f, s, s, 4.0f, 1.0f);
    }

    if (button.getToggleState())
    {
        const auto accent = button.findColour (ids::accentColourId);
        // The grey overlay is 80 % opaque, leaving about a fifth of the accent in a disabled mark,
        // before the layer halves its opacity.
        g.setColour (enabled ? accent : accent.overlaidWith (juce::Colours::grey.withAlpha (disabledTickGreyAlpha)));

        if (isRadio)
        {
            // The dot sits 2 px inside the circle all round: for a 24 px box it is 8 px wide at
            // offset 8, within a 12 px circle at offset 6.
            const auto s2 = boxSize >= 17 ? (float) (boxSize - 16) : 0.0f;
            g.fillEllipse (cx + 8.0f, cy + 8.0f, s2, s2);
        }
        else
        {
            const auto s = boxSize >= 13 ? (float) (boxSize - 12) : 0.0f;
            const juce::Rectangle<float> tickArea (cx + 6.0f, cy + 6.0f, s, s);
            // A box of 12 px or less leaves no area to scale the tick into. Otherwise the tick is
            // stretched to fill the square, without keeping its proportions.
            if (! tickArea.isEmpty())
            {
                const auto tick = getTickShape (0.75f);
                g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, false));
            }
        }
    }

    if (! hasText)
        return;

    g.setFont (juce::jmin (15.0f, 0.75f * (float) h));
    // For a disabled toggle outside a property row this halving adds to that of the layer, so the
    // text ends at about a quarter of its normal opacity.
    g.setColour (inPropertyRow ? findColour (ids::accentColourId)
                               : button.findColour (juce::Label::textColourId).withMultipliedAlpha (enabled ? 1.0f : 0.5f));

    const auto textWidth = w - boxWidth;
    // Limiting the gap to the space left keeps the text width from going negative when the toggle
    // is very narrow.
    const auto gap = juce::jmin (5, textWidth);
    g.drawFittedText (button.getButtonText(), boxWidth + gap, 0, textWidth - gap, h, juce::Justification::centredLeft, 2);
}

void LyraxLookAndFeel::paintToolbarBackground (juce::Graphics& g, int, int height, juce::Toolbar& toolbar)
{
    // No fill: the component behind the toolbar shows through.
    constexpr int separatorMinHeight = 24;
    if (height <= separatorMinHeight)
        return;

    g.setColour (findColour (ids::outlineColourId).withAlpha (restingOutlineAlpha));

    bool drewBeforeAlgorithm = false;
    bool drewBeforeSnap = false;
    for (int i = 0; i < toolbar.getNumItems(); ++i)
    {
        const auto itemId = toolbar.getItemId (i);
        // For any other item id this refers to the snap flag, which is harmless because the id
        // check on the next line skips the item before the flag is written. Each flag limits its
        // id to one separator, even if the item occurs twice.
        auto& drewIt = itemId == algorithmSelectorItemId ? drewBeforeAlgorithm : drewBeforeSnap;
        if ((itemId != algorithmSelectorItemId && itemId != snapSelectorItemId) || drewIt)
            continue;
        if (auto* item = toolbar.getItemComponent (i))
        {
            g.fillRect (item->getX() + 1, 12, 1, height - 24);
            drewIt = true;
        }
    }
}

void LyraxLookAndFeel::paintToolbarButtonBackground (juce::Graphics& g,
                                                     int width,
                                                     int height,
                                                     bool isMouseOver,
                                                     bool isMouseDown,
                                                     juce::ToolbarItemComponent& item)
{
    const auto toggled = item.getToggleState();
    // The logo item never gets a background, and the others get none at rest.
    if (item.getItemId() == logoItemId || ! (isMouseOver || isMouseDown || toggled))
        return;

    const juce::Rectangle<float> area (0.5f, 12.0f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 24));

    const auto enabled = item.isEnabled();
    // Disabled outranks toggled, and toggled outranks pressed and hovered, so a toggled button
    // looks the same under the mouse. The amount is the share of accent mixed into the button
    // colour, 22 % when toggled.
    const auto amount = ! enabled ? 0.05f : (toggled ? 0.22f : (isMouseDown ? 0.16f : 0.09f));
    const auto accent = item.findColour (ids::accentColourId);
    g.setColour (item.findColour (ids::toolbarButtonColourId).interpolatedWith (accent, amount));
    g.fillRoundedRectangle (area, 4.0f);

    if (toggled && enabled)
    {
        g.setColour (accent.withAlpha (toggledToolbarOutlineAlpha));
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
    }
}

void LyraxLookAndFeel::paintToolbarButtonLabel (juce::Graphics& g,
                                                int x,
                                                int y,
                                                int width,
                                                int height,
                                                const juce::String& text,
                                                juce::ToolbarItemComponent& item)
{
    g.setColour (item.findColour (ids::secondaryTextColourId).withMultipliedAlpha (item.isEnabled() ? 0.6f : 0.4f));

    const auto fontHeight = juce::jmin (14.0f, 0.85f * (float) height);
    g.setFont (fontHeight);

    const auto wholeFontHeight = (int) fontHeight;
    // The line count is how many whole font heights fit: a 30 px label has a 14 px font and gets
    // two lines. The test guards the division, since a height of 1 gives a font of 0.85, which
    // truncates to zero.
    const auto maxLines = wholeFontHeight > 0 ? juce::jmax (1, height / wholeFontHeight) : 1;
    g.drawFittedText (text, x, y, width, height, juce::Justification::centred, maxLines);
}

juce::Button* LyraxLookAndFeel::createToolbarMissingItemsButton (juce::Toolbar&)
{
    // Ownership passes to the toolbar, which deletes the button, so each call must return a new
    // one.
    return new OverflowButton();
}
