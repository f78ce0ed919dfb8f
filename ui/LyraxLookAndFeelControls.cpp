// LyraxLookAndFeel: combo boxes, linear and rotary sliders with their value boxes, and
// tab buttons.

#include "ui/LyraxLookAndFeel.h"

#include "ui/LyraxColourIds.h"
#include "ui/LyraxToolbarStyle.h"

#include <cmath>

namespace
{
namespace ids = LyraxColourIds;

// About 7% opacity (18 of 255) for hover, and about 14% (36 of 255) for pressed. Both constants
// are uint8 so that the conditional in drawComboBox stays a uint8 and picks the withAlpha overload
// that takes 0 to 255, not the one that takes 0 to 1.
constexpr juce::uint8 toolbarComboHoverAlpha = 0x12;
constexpr juce::uint8 toolbarComboPressedAlpha = 0x24;

// The value box of the sensitivity knob: always 22 px high, 18 px below the knob area.
constexpr int readoutMaxWidth = 64;
constexpr int readoutHeight = 22;
constexpr int readoutGap = 18;

// An upper limit only: getTabButtonBestWidth goes below it as soon as the bar has to be shared by
// more tabs.
constexpr int maxTabWidth = 200;
constexpr int tabWidthOutsideABar = 120;

// Reads a flag from the slider's own property set. A slider that never set it yields a void value,
// which converts to false, so ordinary sliders need no setup. Text box creation, layout and knob
// painting all ask here, so the flag has to be set before the slider makes its text box.
bool isSensitivityReadout (const juce::Component& slider)
{
    return (bool) slider.getProperties()["sensitivityReadout"];
}

// Insets by half a pixel because a stroke is centred on its path: for a width of 100 the edges lie
// at 0.5 and 99.5, and a 1 px line then covers whole pixels from 0 to 100 without blur. An empty
// component gives an empty rectangle, not a negative one.
juce::Rectangle<float> outlineBounds (int width, int height)
{
    return { 0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1) };
}

// The point at `angle` (clockwise from twelve o'clock) and `radius` from `centre`.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // The y axis points down, hence the minus: angle 0 gives the point straight above the centre,
    // and a quarter turn gives the one to its right.
    return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
}
} // namespace

juce::Font LyraxLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (box.findParentComponentOfClass<juce::Toolbar>() != nullptr)
        return robotoFont (14.0f);
    return juce::LookAndFeel_V4::getComboBoxFont (box);
}

// Toolbar boxes and other boxes differ only in how the body is filled; the final outline and the
// chevron are common to both. The button rectangle that JUCE passes is ignored, as the chevron is
// placed from the width alone.
void LyraxLookAndFeel::drawComboBox (juce::Graphics& g,
                                     int width,
                                     int height,
                                     bool isButtonDown,
                                     int,
                                     int,
                                     int,
                                     int,
                                     juce::ComboBox& box)
{
    const auto enabled = box.isEnabled();
    // The search goes through all ancestors, not just the direct parent. A box inside a property
    // row gets square corners; others get a 5 px radius.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 5.0f;
    const auto outline = outlineBounds (width, height);
    // Passing true counts child components as part of the box. The text label is a child, so
    // without it the hover look would vanish as the pointer crosses the text.
    const auto hovered = box.isMouseOver (true);

    if (box.findParentComponentOfClass<juce::Toolbar>() != nullptr)
    {
        const auto background = box.findColour (ids::backgroundColourId);
        // Both ends share the same x, so the gradient runs straight down, from the top edge of the
        // outline to its bottom edge.
        g.setGradientFill (juce::ColourGradient (background.darker (0.08f),
                                                 0.5f,
                                                 0.5f,
                                                 background.brighter (0.04f),
                                                 0.5f,
                                                 outline.getHeight() + 0.5f,
                                                 false));
        g.fillRoundedRectangle (outline, cornerSize);

        if (isButtonDown || hovered)
        {
            // Laid over the gradient as a thin veil of accent colour. Pressed wins when the
            // pointer is also over the box.
            g.setColour (box.findColour (ids::accentColourId).withAlpha (isButtonDown ? toolbarComboPressedAlpha : toolbarComboHoverAlpha));
            g.fillRoundedRectangle (outline, cornerSize);
        }

        g.setColour (box.findColour (ids::outlineColourId));
        g.drawRoundedRectangle (outline, cornerSize, 1.0f);
    }
    else
    {
        const auto background = box.findColour (juce::ComboBox::backgroundColourId);
        g.setColour (enabled ? accentTint (box, background, hovered, isButtonDown) : disabledBlend (background));
        // Fills the full bounds, not the inset outline, so the body reaches the outer edge of the
        // 1 px line drawn over it.
        g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), cornerSize);
    }

    // Only the box itself counts here, not a child that holds the focus, and a disabled box keeps
    // its normal outline.
    const auto focused = enabled && juce::Component::getCurrentlyFocusedComponent() == &box;
    g.setColour (focused ? box.findColour (ids::focusColourId) : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (outline, cornerSize, 1.0f);

    // Multiplies the alpha, so a translucent arrow colour stays proportionally translucent in both
    // states.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (enabled ? 0.9f : 0.3f));
    // A 22 px wide area that stops 4 px short of the right edge: for a width of 120 it runs from
    // 94 to 116.
    LyraxToolbarStyle::drawChevron (g, juce::Rectangle<int> (width - 26, 0, 22, height).toFloat());
}

// The base class builds the label and only its colours change here. They are copied at creation,
// so a later change to the slider's colours reaches the label only when the box is made again.
juce::Label* LyraxLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    if (isSensitivityReadout (slider))
    {
        box->setColour (juce::Label::textColourId, slider.findColour (ids::accentColourId));
        box->setColour (juce::Label::textWhenEditingColourId, slider.findColour (ids::textColourId));
        box->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    }
    return box;
}

// For a readout the box is centred at the bottom and the knob gets what is left above it, whatever
// text box position the slider itself asks for. A slider of 100 by 120 gets a box at x 18, y 98,
// 64 wide and 22 high, and a knob area 80 high, which leaves the 18 px gap.
juce::Slider::SliderLayout LyraxLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    if (! isSensitivityReadout (slider))
        return juce::LookAndFeel_V2::getSliderLayout (slider);

    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    const auto boxWidth = juce::jmin (w, readoutMaxWidth);
    // The clamped height serves only to work out positions; the box itself keeps its full height
    // below.
    const auto boxHeight = juce::jmin (h, readoutHeight);

    // A box taller than the slider overlaps its top and bottom equally.
    juce::Slider::SliderLayout layout;
    // For a height of 12 the clamped height is 12 and y is 12 - 12 - 5 = -5, so the box runs from
    // -5 to 17, five pixels past each edge.
    layout.textBoxBounds = { (w - boxWidth) / 2, h - boxHeight - (readoutHeight - boxHeight) / 2, boxWidth, readoutHeight };
    // At a height of 40 or less nothing remains for the knob. The area then has zero height, and
    // drawRotarySlider draws nothing for it.
    layout.sliderBounds = { 0, 0, w, juce::jmax (0, h - boxHeight - readoutGap) };
    return layout;
}

// The three positions arrive as pixel coordinates along the slider's axis, not as values. Bar
// styles finish early; the others are painted from back to front: full track, value part, thumb,
// then the pointers for minimum and maximum.
void LyraxLookAndFeel::drawLinearSlider (juce::Graphics& g,
                                         int x,
                                         int y,
                                         int width,
                                         int height,
                                         float sliderPos,
                                         float minSliderPos,
                                         float maxSliderPos,
                                         juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    const auto horizontal = slider.isHorizontal();
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;
    const auto track = slider.findColour (juce::Slider::trackColourId);

    if (slider.isBar())
    {
        g.setColour (track);
        // A horizontal bar fills from its left edge to the value. A vertical one fills from the
        // value down to the bottom edge, since y grows downwards while values grow upwards.
        if (horizontal)
            g.fillRect (juce::Rectangle<float> (fx, fy + 0.5f, sliderPos - fx, fh - 1.0f));
        else
            g.fillRect (juce::Rectangle<float> (fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos));
        return;
    }

    const auto alpha = slider.isEnabled() ? 1.0f : 0.5f;
    const auto isTwoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    const auto isThreeValue = style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;

    // A quarter of the space across the track, up to 6 px: a slider 20 px high gets a 5 px track,
    // one 40 px high gets 6 px.
    const auto trackWidth = juce::jmin (6.0f, 0.25f * (horizontal ? fh : fw));
    // The start is the low end of the range, which is the bottom for a vertical slider. The
    // single-value fill below relies on this, as it runs from the start to the thumb.
    const juce::Point<float> start = horizontal ? juce::Point<float> (fx, fy + 0.5f * fh) : juce::Point<float> (fx + 0.5f * fw, fy + fh);
    const juce::Point<float> end = horizontal ? juce::Point<float> (fx + fw, start.y) : juce::Point<float> (start.x, fy);
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.startNewSubPath (start);
    background.lineTo (end);
    g.setColour (track.darker (0.9f));
    g.strokePath (background, stroke);

    // Several-value styles place their points on the half width or height of the
    // slider itself; a single value sits on the track's centre line.
    const auto along = [horizontal] (float position, float across) { return horizontal ? juce::Point<float> (position, across) : juce::Point<float> (across, position); };
    const auto multiAcross = horizontal ? fh * 0.5f : fw * 0.5f;

    juce::Point<float> from, to, thumb;
    if (isTwoValue || isThreeValue)
    {
        from = along (minSliderPos, multiAcross);
        thumb = along (sliderPos, multiAcross);
        // With the minimum at 20, the value at 50 and the maximum at 90, a three-value slider
        // fills from 20 to 50 and a two-value slider from 20 to 90.
        to = isThreeValue ? thumb : along (maxSliderPos, multiAcross);
    }
    else
    {
        from = start;
        to = thumb = along (sliderPos, horizontal ? start.y : start.x);
    }

    juce::Path value;
    value.startNewSubPath (from);
    value.lineTo (to);
    // Disabling fades the value part, the thumb and the pointers, while the track behind them
    // keeps its full strength.
    g.setColour (track.withMultipliedAlpha (alpha));
    g.strokePath (value, stroke);

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId).withMultipliedAlpha (alpha);
    // A two-value slider has no current value to mark, so its pointers stand alone.
    if (! isTwoValue)
    {
        // The number returned as a radius is used as the full width of the dot: a result of 12
        // gives a dot 12 px across.
        const auto diameter = (float) getSliderThumbRadius (slider);
        g.setColour (thumbColour);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (thumb));
    }

    if (isTwoValue || isThreeValue)
    {
        // The track is already at most a quarter of the space across, so this equals the track
        // width. Both pointers are therefore shifted back by half their size, which centres them
        // on their positions: a 5 px track gives 10 px pointers shifted by 5.
        const auto pointerSize = juce::jmin (trackWidth, 0.4f * (horizontal ? fh : fw));
        const auto size = 2.0f * trackWidth;
        if (horizontal)
        {
            // The minimum's pointer sits above the track and the maximum's below it, so they stay
            // apart when the two values meet. The limits keep them from leaving the slider when it
            // is thin. Vertical sliders use left and right in the same way.
            drawPointer (g, minSliderPos - pointerSize, juce::jmax (0.0f, fy + 0.5f * fh - size), size, thumbColour, 2);
            drawPointer (g, maxSliderPos - trackWidth, juce::jmin (fy + fh - size, fy + 0.5f * fh), size, thumbColour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, fx + 0.5f * fw - size), minSliderPos - trackWidth, size, thumbColour, 1);
            drawPointer (g, juce::jmin (fx + fw - size, fx + 0.5f * fw), maxSliderPos - pointerSize, size, thumbColour, 3);
        }
    }
}

// Painted from back to front, because the knob, its rims and the pointer line overlap: ticks,
// background arc, value arc, knob, rims, pointer and focus ring. The radius worked out first sets
// the scale for all of them.
void LyraxLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                         int x,
                                         int y,
                                         int width,
                                         int height,
                                         float sliderPosProportional,
                                         float rotaryStartAngle,
                                         float rotaryEndAngle,
                                         juce::Slider& slider)
{
    const juce::Rectangle<float> area ((float) x + 6.0f,
                                       (float) y + 6.0f,
                                       (float) juce::jmax (0, width - 12),
                                       (float) juce::jmax (0, height - 12));
    const auto size = juce::jmin (area.getWidth(), area.getHeight());
    // A slider of 12 px or less in either direction has no room left inside the 6 px margins, so
    // nothing is drawn.
    if (size * 0.5f <= 0.0f)
        return;

    const auto centre = area.getCentre();
    const auto lineWidth = juce::jlimit (1.5f, 3.5f, 0.04f * size);
    // Leaves room for the ticks outside the arc. For a size of 100 the line is 3.5 wide and the
    // radius 42.5, so the ticks end at 42.5 + 3.5 + 3.5 = 49.5, just inside the half size of 50.
    // Enlarging the tick offsets below needs a larger allowance here.
    const auto radius = juce::jmax (0.0f, 0.5f * size - lineWidth - 4.0f);
    const auto enabled = slider.isEnabled();
    const auto alpha = enabled ? 1.0f : 0.4f;
    const auto text = slider.findColour (ids::textColourId);

    // Scale ticks at the ends and quarters of the range.
    g.setColour (text.withMultipliedAlpha (0.55f * alpha));
    for (int k = 0; k <= 4; ++k)
    {
        // With a start of 1.2 pi and an end of 2.8 pi the middle tick falls on 2 pi, straight up.
        const auto angle = rotaryStartAngle + (float) k * (rotaryEndAngle - rotaryStartAngle) / 4.0f;
        g.drawLine ({ pointOnCircle (centre, radius + lineWidth + 1.0f, angle), pointOnCircle (centre, radius + lineWidth + 3.5f, angle) },
                    1.0f);
    }

    const juce::PathStrokeType arcStroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId).withMultipliedAlpha (alpha));
    g.strokePath (backgroundArc, arcStroke);

    // The clamp keeps the arc and the pointer line within the scale even if the proportion strays
    // outside 0 to 1.
    const auto valueAngle = rotaryStartAngle + (rotaryEndAngle - rotaryStartAngle) * juce::jlimit (0.0f, 1.0f, sliderPosProportional);
    // A value arc of no length still shows, as the dot that its round ends make.
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withMultipliedAlpha (alpha));
    // An exact comparison works here, since a proportion of 0 adds exactly zero to the start
    // angle.
    if (valueAngle != rotaryStartAngle)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, valueAngle, true);
        g.strokePath (valueArc, arcStroke);
    }
    else
    {
        g.fillEllipse (juce::Rectangle<float> (lineWidth, lineWidth).withCentre (pointOnCircle (centre, radius, rotaryStartAngle)));
    }

    // The knob's edge lies at 0.82 of the arc radius. With a radius of 42.5 that is 34.85, clear
    // of the arc's inner edge at 40.75.
    const auto diameter = 1.64f * radius;
    const auto knob = juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    auto knobColour = slider.findColour (ids::fieldColourId).darker (0.18f);
    // Dragging counts as well, so the knob stays bright when the pointer leaves it during a drag.
    if (enabled && slider.isMouseOverOrDragging())
        knobColour = knobColour.brighter (0.08f);
    g.setGradientFill (juce::ColourGradient::vertical (knobColour.brighter (0.06f), knob.getY(), knobColour, knob.getBottom()));
    g.fillEllipse (knob);

    // A ring of background colour just outside the rim sets the knob off from its surroundings.
    g.setColour (slider.findColour (ids::backgroundColourId));
    g.drawEllipse (knob.expanded (1.0f), 1.0f);
    g.setColour (slider.findColour (ids::outlineColourId));
    g.drawEllipse (knob, 1.0f);

    g.setColour (text.withMultipliedAlpha (alpha));
    // Uses the same angle as the end of the value arc, so the two always agree. Both ends are
    // fractions of the radius below 0.82, which keeps the line on the knob at any size.
    g.drawLine ({ pointOnCircle (centre, 0.3936f * radius, valueAngle), pointOnCircle (centre, 0.697f * radius, valueAngle) }, 2.0f);

    // Children count too, so the ring also shows while the value is being typed into the text box.
    // Sensitivity readouts never get the ring.
    if (! isSensitivityReadout (slider) && enabled && slider.hasKeyboardFocus (true))
    {
        g.setColour (slider.findColour (ids::focusColourId));
        g.drawEllipse (knob.expanded (2.0f), 1.0f);
    }
}

// Paints the header fill first, then the front tab's line, then the text. The fill covers the
// active area, whereas the line spans the whole width of the tab at its bottom edge.
void LyraxLookAndFeel::drawTabButton (juce::TabBarButton& tab, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto enabled = tab.isEnabled();
    const auto front = tab.isFrontTab();
    const auto activeArea = tab.getActiveArea();

    // Looked up in the look-and-feel, while the header colour comes from the tab, so a colour set
    // on a single tab can change its fill but not its text.
    const auto accent = findColour (ids::accentColourId);
    auto textColour = accent;
    // The front tab keeps the full accent colour. Others are dimmed to 0.8, rise to 1.0 under the
    // pointer and drop to 0.3 when disabled.
    if (! front)
        textColour = accent.withMultipliedAlpha (! enabled ? 0.3f : ((isMouseOver || isMouseDown) ? 1.0f : 0.8f));

    const auto header = tab.findColour (ids::headerColourId);
    g.setColour (enabled ? accentTint (tab, header, isMouseOver, isMouseDown) : disabledBlend (header));
    g.fillRect (activeArea);

    const auto w = tab.getWidth();
    const auto h = tab.getHeight();
    if (front && w > 0)
    {
        g.setColour (findColour (ids::focusColourId));
        g.fillRect (0, h - 1, w, 1);
        // The line is 3 px thick on tabs at least 25 px high and 1 px on lower ones: at a height
        // of 30 it covers rows 27 to 29.
        if (h >= 25)
        {
            g.fillRect (0, h - 2, w, 1);
            g.fillRect (0, h - 3, w, 1);
        }
    }

    juce::Font font (16.0f);
    // A tall tab scales its text with its height, so 40 px gives a 20 px font. A low one keeps the
    // fixed 16 px. Keyboard focus is shown by an underline in tall tabs only.
    if (activeArea.getHeight() > 24)
    {
        font = juce::Font (0.5f * (float) activeArea.getHeight(), juce::Font::plain);
        font.setUnderline (juce::Component::getCurrentlyFocusedComponent() == &tab);
    }
    else
    {
        font = font.withTypefaceStyle ("Regular");
    }

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (tab.getButtonText().trim(), font, textColour);

    juce::TextLayout layout;
    layout.createLayout (text, (float) activeArea.getWidth());
    layout.draw (g, tab.getTextArea().toFloat());
}

// Shares the bar evenly up to the limit: 800 px with five tabs gives 160 each, with two tabs 200
// and not 400. The division drops the remainder, so 1000 px with seven tabs gives 142 and leaves 6
// px over. The depth that JUCE passes is not used.
int LyraxLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& tab, int)
{
    // An empty bar counts as having one tab, which avoids a division by zero.
    if (auto* bar = tab.findParentComponentOfClass<juce::TabbedButtonBar>())
        return juce::jmin (maxTabWidth, bar->getWidth() / juce::jmax (1, bar->getNumTabs()));
    return tabWidthOutsideABar;
}
