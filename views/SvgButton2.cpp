/*
 * Turns SVG bytes into a drawable, fits it into the button through the drawable's transform and
 * draws it over the look and feel's background. Loading an icon and resizing the button both go
 * through resized(), the one place where the fit is computed. paintButton() only draws with the
 * transform stored there.
 */
#include "views/SvgButton2.h"

namespace
{
constexpr int iconInset = 3; // pixels between the button's edge and its icon
constexpr float pressedOpacity = 0.6f;
constexpr float hoveredOpacity = 0.8f;
} // namespace

void SvgButton2::setSvgFromMemory (const void* data, size_t size)
{
    if (data == nullptr)
        return;

    juce::MemoryInputStream stream (data, size, false);
    const auto xml = juce::parseXML (stream.readEntireStreamAsString());
    if (xml == nullptr)
        return;

    m_icon = juce::Drawable::createFromSVG (*xml);
    // A new drawable has no fit yet, and the button's size may not change again to trigger one.
    resized();
}

void SvgButton2::resized()
{
    // At least 7 pixels are needed each way: two insets of 3 and one for the icon.
    if (m_icon == nullptr || getWidth() < 2 * iconInset + 1 || getHeight() < 2 * iconInset + 1)
        return;

    const auto area = juce::Rectangle<float> (static_cast<float> (iconInset),
                                              static_cast<float> (iconInset),
                                              static_cast<float> (getWidth() - 2 * iconInset),
                                              static_cast<float> (getHeight() - 2 * iconInset));
    const auto icon = m_icon->getDrawableBounds();
    // Written as negations so that NaN sizes are caught along with zero ones, before the divisions
    // below.
    if (! (icon.getWidth() > 0.0f) || ! (icon.getHeight() > 0.0f))
    {
        m_icon->setTransform ({});
        return;
    }

    // Fitted and centred, keeping the icon's proportions.
    const auto scale = juce::jmin (area.getWidth() / icon.getWidth(), area.getHeight() / icon.getHeight());
    // Subtracting the scaled origin cancels an icon that does not start at 0. A 48 × 24 icon at
    // the origin in a 30 × 30 button gets scale 0.5, dx 3 and dy 9.
    const auto dx = (area.getWidth() - icon.getWidth() * scale) / 2.0f + area.getX() - icon.getX() * scale;
    const auto dy = (area.getHeight() - icon.getHeight() * scale) / 2.0f + area.getY() - icon.getY() * scale;
    m_icon->setTransform (juce::AffineTransform::scale (scale).translated (dx, dy));
}

void SvgButton2::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonOnColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (m_icon == nullptr)
        return;

    // Pressed is tested first because a button under the mouse is usually hovered as well.
    const auto opacity = shouldDrawButtonAsDown ? pressedOpacity : (shouldDrawButtonAsHighlighted ? hoveredOpacity : 1.0f);
    m_icon->draw (g, opacity);
}
