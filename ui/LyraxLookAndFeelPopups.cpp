// LyraxLookAndFeel: menus, scrollbars, progress bars, call-out boxes and alert windows.

#include "ui/LyraxLookAndFeel.h"

#include "ui/AssetHelpers.h"
#include "ui/LyraxColourIds.h"

#include "LyraxBinaryData.h"

#include <cmath>

namespace
{
namespace ids = LyraxColourIds;

// drawScrollbar takes 1 px off each side, so a bar of this width shows a thumb 6 px wide with ends
// of radius 3.
constexpr int scrollbarWidth = 8;
constexpr int alertButtonHeight = 30;
// About 70% opacity (178 of 255); the uint8 type selects the withAlpha overload that takes 0 to
// 255.
constexpr juce::uint8 callOutShadowAlpha = 0xb2;
constexpr float stripeOpacity = 0.85f;
constexpr juce::uint32 stripeStepMs = 15; // the stripes move one pixel per step

// The alert window's size limits and how far its buttons move right.
constexpr int alertMinWidth = 400;
constexpr int alertMaxWidth = 800;
constexpr int alertMinHeight = 200;
constexpr int alertButtonShift = 20;

// The icon square of an alert box, and where its text starts with and without one.
const juce::Rectangle<float> alertIconArea (10.0f, 10.0f, 80.0f, 80.0f);
// The icon ends at 10 + 80 = 90, so the text follows 21 px after it, the same distance it keeps
// from the window's edge when there is no icon.
constexpr int alertTextXWithIcon = 111;
constexpr int alertTextXWithoutIcon = 21;

// The SVG text of an alert's icon; the information alert shows a question mark too.
std::pair<const char*, int> alertIconData (juce::MessageBoxIconType type)
{
    // There is no default case, so a compiler can warn when the enum gains a value. Anything
    // unmatched falls through to the null pair, which drawAlertBox takes to mean no icon.
    switch (type)
    {
        case juce::MessageBoxIconType::QuestionIcon:
            return { LyraxBinaryData::alert_question_svg, LyraxBinaryData::alert_question_svgSize };
        case juce::MessageBoxIconType::WarningIcon:
            return { LyraxBinaryData::alert_warning_svg, LyraxBinaryData::alert_warning_svgSize };
        case juce::MessageBoxIconType::InfoIcon:
            return { LyraxBinaryData::alert_information_svg, LyraxBinaryData::alert_information_svgSize };
        case juce::MessageBoxIconType::NoIcon:
            break;
    }
    return { nullptr, 0 };
}
} // namespace

void LyraxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void LyraxLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (findColour (ids::panelColourId).brighter (0.03f));
    g.fillRect (0, 0, width, height);
}

// Measures with the font that drawMenuBarItem draws with; the two must stay the same or the text
// stops fitting its item. The width is rounded up, and the padding grows with the bar: text of
// 40.3 px in a bar 24 px high gives 41 + 24 + 6 = 71.
int LyraxLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText)
{
    const auto font = getMenuBarFont (menuBar, itemIndex, itemText);
    return (int) std::ceil (font.getStringWidthFloat (itemText)) + menuBar.getHeight() + 6;
}

void LyraxLookAndFeel::drawMenuBarItem (juce::Graphics& g,
                                        int width,
                                        int height,
                                        int itemIndex,
                                        const juce::String& itemText,
                                        bool isMouseOverItem,
                                        bool isMenuOpen,
                                        bool,
                                        juce::MenuBarComponent& menuBar)
{
    juce::Colour textColour;
    // Tested before the pointer and open states, so a disabled bar never shows a highlight.
    if (! menuBar.isEnabled())
    {
        textColour = menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f);
    }
    else if (isMouseOverItem || isMenuOpen)
    {
        const auto fill = menuBar.findColour (juce::TextButton::buttonOnColourId);
        g.setColour (fill);
        g.fillRect (0, 0, width, height);
        // Derived from the highlight itself, so the text stays readable whatever colour the theme
        // gives it.
        textColour = fill.contrasting();
    }
    else
    {
        textColour = menuBar.findColour (juce::TextButton::textColourOffId);
    }

    g.setColour (textColour);
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    // Limited to one line; text that is too wide is squeezed and then shortened, not wrapped.
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

int LyraxLookAndFeel::getDefaultScrollbarWidth()
{
    return scrollbarWidth;
}

// The thumb's start and size are measured along the bar, so they become y and height for a
// vertical bar and x and width for a horizontal one. A start of 50 and a size of 40 paint the
// pixels from 52 to 88.
void LyraxLookAndFeel::drawScrollbar (juce::Graphics& g,
                                      juce::ScrollBar& bar,
                                      int x,
                                      int y,
                                      int width,
                                      int height,
                                      bool isScrollbarVertical,
                                      int thumbStartPosition,
                                      int thumbSize,
                                      bool isMouseOver,
                                      bool isMouseDown)
{
    // The thumb as a pill, inset 1 px across the bar and 2 px along it; no track.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x + 1, thumbStartPosition + 2, width - 2, thumbSize - 4)
                                           : juce::Rectangle<int> (thumbStartPosition + 2, y + 1, thumbSize - 4, height - 2);
    // The insets leave nothing of a thumb 4 px long or less, which also covers a size of zero.
    if (thumb.getWidth() <= 0 || thumb.getHeight() <= 0)
        return;

    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    // Pressed comes first, because the pointer is normally over the thumb during a press as well.
    if (isMouseDown)
        colour = colour.brighter (0.18f);
    else if (isMouseOver)
        colour = colour.brighter (0.1f);

    g.setColour (colour.withMultipliedAlpha (bar.isEnabled() ? 1.0f : 0.4f));
    // Half the shorter side makes the ends full semicircles in either orientation.
    g.fillRoundedRectangle (thumb.toFloat(), 0.5f * (float) juce::jmin (thumb.getWidth(), thumb.getHeight()));
}

void LyraxLookAndFeel::drawProgressBar (juce::Graphics& g,
                                        juce::ProgressBar& bar,
                                        int width,
                                        int height,
                                        double progress,
                                        const juce::String& textToShow)
{
    drawLinearProgressBar (g, bar, width, height, progress, textToShow);
}

// Paints the rounded background, then either a plain fill up to the progress or moving stripes,
// and the text last so that it stays on top of both.
void LyraxLookAndFeel::drawLinearProgressBar (juce::Graphics& g,
                                              juce::ProgressBar& bar,
                                              int width,
                                              int height,
                                              double progress,
                                              const juce::String& textToShow)
{
    // More than a shortcut: a height of zero would make the stripe width zero, and with it the
    // modulo and the loop step below.
    if (width <= 0 || height <= 0)
        return;

    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    const auto cornerSize = 0.5f * (float) height;

    g.setColour (background);
    g.fillRoundedRectangle (bounds, cornerSize);

    // JUCE signals work of unknown length with a progress outside 0 to 1. NaN fails both
    // comparisons and ends up with the stripes too.
    if (progress >= 0.0 && progress <= 1.0)
    {
        g.setColour (foreground);
        // A progress of 0.25 on a bar 200 px wide fills 50 px.
        g.fillRect (bounds.withWidth ((float) (width * progress)));
    }
    else
    {
        // Stripes leaning right, moving with the global clock so that all busy bars
        // move in step; they take their shape from a rounded bar in the foreground.
        const auto stripeWidth = 2 * height;
        // For a height of 10 the pattern repeats every 20 px, so the phase runs from 0 to 19 and
        // starts over after 20 * 15 = 300 ms. It wraps after exactly one repeat, so no jump is
        // seen. Dividing before the modulo sets the speed, and the arithmetic stays unsigned like
        // the counter.
        const auto phase = (int) ((juce::Time::getMillisecondCounter() / stripeStepMs) % (juce::uint32) stripeWidth);
        const auto half = (float) (stripeWidth / 2);

        juce::Path stripes;
        // Starting at minus the phase moves the pattern left as time passes. The loop runs one
        // repeat past the right edge because each stripe's foot lies further left than its top, so
        // a stripe that begins beyond the edge can still reach into the bar.
        for (auto x = -phase; x < width + stripeWidth; x += stripeWidth)
        {
            const auto fx = (float) x;
            // A stripe is half a repeat wide and its foot is shifted left by the same amount,
            // which equals the height, so it leans at 45 degrees and is followed by a gap of its
            // own width.
            stripes.addQuadrilateral (fx, 0.0f, fx + half, 0.0f, fx, (float) height, fx - half, (float) height);
        }

        // Cleared on creation, so the corners outside the rounded bar stay transparent and cut the
        // stripes off there.
        juce::Image shape (juce::Image::ARGB, width, height, true);
        {
            // The inner scope ends this context, and with it any pending drawing, before the image
            // is used as a fill.
            juce::Graphics shapeGraphics (shape);
            shapeGraphics.setColour (foreground);
            shapeGraphics.fillRoundedRectangle (bounds, cornerSize);
        }

        // The image is as large as the bar and anchored at its origin, so its rounded shape falls
        // exactly on the background and the tiling never shows.
        g.setTiledImageFill (shape, 0, 0, stripeOpacity);
        g.fillPath (stripes);
    }

    if (textToShow.isNotEmpty())
    {
        // The text may lie partly on the filled part and partly on the background, so its colour
        // has to stand out from both.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont (0.6f * (float) height);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

// Stacks the shadow, the body and the border in that order. The shadow is the costly part, so it
// is reused from one paint to the next, while the body and border are drawn each time.
void LyraxLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box,
                                                 juce::Graphics& g,
                                                 const juce::Path& path,
                                                 juce::Image& cachedImage)
{
    // The shadow is rendered once per box into the image that the box keeps for it.
    if (cachedImage.isNull() && box.getWidth() > 0 && box.getHeight() > 0)
    {
        // Sized to the whole box and cleared, so only the shadow ends up in it. The path of the
        // first paint is baked in; a different path needs the image emptied before a new shadow is
        // made.
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        // The shadow has a radius of 8 px and lies 2 px below the shape.
        juce::DropShadow (juce::Colours::black.withAlpha (callOutShadowAlpha), 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    if (cachedImage.isValid())
    {
        // An image is drawn with the opacity of the current colour, so an opaque one is set first;
        // the shadow's own strength is already in the image.
        g.setColour (juce::Colours::black);
        g.drawImageAt (cachedImage, 0, 0);
    }

    // Forced opaque, since the shadow was drawn under the whole shape and would show through a
    // translucent body.
    g.setColour (findColour (ids::callOutColourId).withAlpha (1.0f));
    g.fillPath (path);
    g.setColour (findColour (ids::accentColourId).withAlpha (1.0f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

// drawAlertBox reads this as well to keep the text clear of the buttons, so a new height also
// moves the lower limit of the text.
int LyraxLookAndFeel::getAlertWindowButtonHeight()
{
    return alertButtonHeight;
}

juce::Font LyraxLookAndFeel::getAlertWindowTitleFont()
{
    return { 20.0f, juce::Font::bold };
}

juce::Font LyraxLookAndFeel::getAlertWindowMessageFont()
{
    return { 18.0f, juce::Font::plain };
}

juce::Font LyraxLookAndFeel::getAlertWindowFont()
{
    return { 18.0f, juce::Font::plain };
}

// The base class builds the window and its buttons, and the result is then adjusted in a fixed
// order: new size, new layout, shifted buttons. Shifting them earlier would be undone by the
// layout. The caller receives a raw pointer and takes over the window.
juce::AlertWindow* LyraxLookAndFeel::createAlertWindow (const juce::String& title,
                                                        const juce::String& message,
                                                        const juce::String& button1,
                                                        const juce::String& button2,
                                                        const juce::String& button3,
                                                        juce::MessageBoxIconType iconType,
                                                        int numButtons,
                                                        juce::Component* associatedComponent)
{
    auto* alert = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    alert->setAlwaysOnTop (true);

    // Sized about its centre.
    const auto old = alert->getBounds();
    const auto width = juce::jlimit (alertMinWidth, alertMaxWidth, old.getWidth());
    // Only a lower limit here, unlike the width, so a long message can still make the window
    // taller.
    const auto height = juce::jmax (alertMinHeight, old.getHeight());
    // A window at x 100 and 300 wide becomes 400 wide at 100 + (300 - 400) / 2 = 50, so its centre
    // stays at 250. A window that is too wide shrinks towards its centre in the same way.
    alert->setBounds (old.getX() + (old.getWidth() - width) / 2, old.getY() + (old.getHeight() - height) / 2, width, height);

    // Setting the message lays the contents out again for the new size.
    alert->setMessage ({});
    alert->setMessage (message);

    for (auto* child : alert->getChildren())
    {
        // Text editors, combo boxes and other children fail this cast and stay where the layout
        // put them.
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setTopLeftPosition (button->getX() + alertButtonShift, button->getY());
            button->getProperties().set ("HasFocus", true);
        }
    }
    return alert;
}

// Ignores the text area that JUCE passes and works out its own from the window's size, the icon
// and the button height. The background comes first, then the border, the icon and the text.
void LyraxLookAndFeel::drawAlertBox (juce::Graphics& g,
                                     juce::AlertWindow& alert,
                                     const juce::Rectangle<int>&,
                                     juce::TextLayout& textLayout)
{
    const auto w = alert.getWidth();
    const auto h = alert.getHeight();
    const auto innerWidth = (float) juce::jmax (0, w - 2);
    const auto innerHeight = (float) juce::jmax (0, h - 2);

    juce::Path shape;
    shape.addRoundedRectangle (juce::Rectangle<int> (0, 0, juce::jmax (0, w), juce::jmax (0, h)).toFloat(), 3.0f);

    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    // The gradient leans slightly, as its lower end lies at 55% of the inner width and its upper
    // end at 50%.
    g.setGradientFill (juce::ColourGradient (background.brighter (0.1f),
                                             0.5f * innerWidth,
                                             0.0f,
                                             background.darker (0.05f),
                                             0.55f * innerWidth,
                                             innerHeight,
                                             false));
    g.fillPath (shape);
    g.setColour (alert.findColour (ids::accentColourId));
    // The stroke is centred on the window's edge, so its outer half is clipped and 1 px of it
    // shows along the sides.
    g.strokePath (shape, juce::PathStrokeType (2.0f));

    auto textX = alertTextXWithoutIcon;
    if (const auto [data, size] = alertIconData (alert.getAlertType()); data != nullptr)
    {
        // Parsed afresh on every paint and recoloured, so its stored colours never show.
        if (auto icon = juce::Drawable::createFromImageData (data, (size_t) size))
        {
            AssetHelpers::ApplyToggleStyle (*icon, alert.findColour (ids::accentColourId), 1.0f, 1.0f, 1.0f);
            const auto iconBounds = icon->getDrawableBounds();
            // Empty bounds cannot be scaled to a target size, so such an icon is drawn
            // untransformed. Otherwise the icon is stretched to fill the 80 px square, even if its
            // own shape is not square.
            const auto transform = iconBounds.isEmpty()
                                       ? juce::AffineTransform()
                                       : juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                             .getTransformToFit (iconBounds, alertIconArea);
            icon->draw (g, 1.0f, transform);
        }
        // Depends on the alert having icon data, not on the parse succeeding, so the text keeps
        // its place even when no icon could be drawn.
        textX = alertTextXWithIcon;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // A window of 400 by 200 with an icon leaves 398 - 111 - 20 = 267 px across and 198 - 30 - 20
    // = 148 px down for the text, starting at y 20. Neither size goes below zero in a very small
    // window.
    textLayout.draw (g,
                     { (float) textX,
                       20.0f,
                       juce::jmax (0.0f, innerWidth - (float) textX - 20.0f),
                       juce::jmax (0.0f, innerHeight - (float) getAlertWindowButtonHeight() - 20.0f) });
}
