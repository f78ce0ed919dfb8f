/*
 * Lets the user pick a colour with a saturation and brightness square, a hue strip and channel
 * sliders, beside an optional preview. The picker holds the colour together with its hue,
 * saturation and brightness. Input from the square and strip arrives through setSV() and setHue(),
 * and input from the sliders through takeColour(). Both routes end in update(), which brings the
 * child components into line and tells the listeners. Checks for an unchanged colour stop the
 * updates from circling between picker and sliders.
 */
#include "ui/ColorPicker.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace
{
// Rounds to the nearest integer, halves to even (the layout's rounding).
int roundHalfEven (double value)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int> (std::nearbyint (value));
}

// Fixed colours of the markers and the preview's checkerboard.
const juce::Colour markerOuter (0xff1a1a1a);
const juce::Colour markerInner (0xffe6e6e6);
const juce::Colour checkerDark (0xffdddddd);
const juce::Colour checkerLight (0xffffffff);
constexpr float checkerCell = 10.0f;
constexpr juce::uint8 hueMarkerAlpha = 0xbf;
} // namespace

//==============================================================================
class ColorPicker::ColorSpaceView::ColourSpaceMarker : public juce::Component
{
public:
    // Clicks pass through the marker to the view beneath; otherwise a drag started on the marker
    // would not reach the view.
    ColourSpaceMarker() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (markerOuter);
        g.drawEllipse (getLocalBounds().reduced (1).toFloat(), 1.0f);
        g.setColour (markerInner);
        g.drawEllipse (getLocalBounds().reduced (2).toFloat(), 1.0f);
    }
};

class ColorPicker::HuePickerComp::HueSelectorMarker : public juce::Component
{
public:
    HueSelectorMarker() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());

        juce::Path arrows;
        // Two triangles point inwards from the left and right edges, each reaching three tenths of
        // the width, so the middle of the strip stays visible.
        arrows.addTriangle (1.0f, 1.0f, w * 0.3f, h * 0.5f, 1.0f, h - 1.0f);
        arrows.addTriangle (w - 1.0f, 1.0f, w * 0.7f, h * 0.5f, w - 1.0f, h - 1.0f);

        g.setColour (juce::Colours::white.withAlpha (hueMarkerAlpha));
        g.fillPath (arrows);
        g.setColour (juce::Colours::black.withAlpha (hueMarkerAlpha));
        g.strokePath (arrows, juce::PathStrokeType (1.2f));
    }
};

//==============================================================================
ColorPicker::ColorPreviewComp::ColorPreviewComp (ColorPicker& ownerToUse)
    : owner (ownerToUse),
      labelFont (14.0f, juce::Font::bold)
{
    label.setFont (labelFont);
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false);
    addAndMakeVisible (label);
}

// Caches the colour, its text and the text's width, so that paint() and resized() have nothing to
// work out again.
void ColorPicker::ColorPreviewComp::setShownColour (juce::Colour colourToShow)
{
    if (colourToShow == shownColour)
        return;

    shownColour = colourToShow;
    // The contrast is taken against the colour laid over white, since a nearly transparent dark
    // colour looks light on the checkerboard.
    const auto textColour = juce::Colours::white.overlaidWith (shownColour).contrasting();
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::Label::textWhenEditingColourId, textColour);

    const bool withAlpha = (owner.getShownSections() & showAlphaChannel) != 0;
    label.setText (shownColour.toDisplayString (withAlpha), juce::dontSendNotification);
    labelWidth = static_cast<int> (std::ceil (labelFont.getStringWidthFloat (label.getText())));

    // Called by hand: the label's width follows the new text although the preview's own size has
    // not changed.
    resized();
    repaint();
}

void ColorPicker::ColorPreviewComp::paint (juce::Graphics& g)
{
    g.fillCheckerBoard (getLocalBounds().toFloat(),
                        checkerCell,
                        checkerCell,
                        checkerDark.overlaidWith (shownColour),
                        checkerLight.overlaidWith (shownColour));
}

void ColorPicker::ColorPreviewComp::resized()
{
    // Leaves 5 pixels around the text on each side.
    label.centreWithSize (labelWidth + 10, static_cast<int> (labelFont.getHeight()) + 10);
}

//==============================================================================
ColorPicker::ColorSpaceView::ColorSpaceView (ColorPicker& ownerToUse,
                                             float& hueToUse,
                                             float& saturationToUse,
                                             float& brightnessToUse,
                                             int innerMargin)
    : owner (ownerToUse),
      hue (hueToUse),
      saturation (saturationToUse),
      brightness (brightnessToUse),
      margin (innerMargin),
      marker (std::make_unique<ColourSpaceMarker>())
{
    addAndMakeVisible (*marker);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

ColorPicker::ColorSpaceView::~ColorSpaceView() = default;

juce::Component& ColorPicker::ColorSpaceView::getMarker()
{
    return *marker;
}

// The cached image depends on the hue and the view's size. A change of saturation or brightness
// just moves the marker and keeps the image.
void ColorPicker::ColorSpaceView::hueMayHaveChanged()
{
    if (hue == imageHue)
        return;

    imageHue = hue;
    colourImage = {};
    repaint();
}

void ColorPicker::ColorSpaceView::paint (juce::Graphics& g)
{
    // Built on the first paint after the cache was dropped, at half the view's size: a view of 200
    // by 100 needs 5,000 colours instead of 20,000. A view under 2 pixels wide or high gets no
    // image and draws nothing.
    if (! colourImage.isValid())
    {
        const int imageWidth = getWidth() / 2;
        const int imageHeight = getHeight() / 2;
        if (imageWidth <= 0 || imageHeight <= 0)
            return;

        // The image is not cleared because the loops below write every pixel.
        colourImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, false);
        ++imageBuildCount;

        // The pixel access must end before the image is drawn, as JUCE may hand the written data
        // over when this object is destroyed. The enclosing block sees to that.
        const juce::Image::BitmapData pixels (colourImage, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < imageHeight; ++y)
        {
            // Brightness falls from 1 in the top row: with 50 rows, the last one gets 1 - 49/50 =
            // 0.02.
            const auto value = 1.0f - static_cast<float> (y) / static_cast<float> (imageHeight);
            for (int x = 0; x < imageWidth; ++x)
            {
                const auto sat = static_cast<float> (x) / static_cast<float> (imageWidth);
                pixels.setPixelColour (x, y, juce::Colour (hue, sat, value, 1.0f));
            }
        }
    }

    g.setOpacity (1.0f);
    // The margin stays free of the image, so the marker has room when it sits on an edge of the
    // square.
    g.drawImage (colourImage, getLocalBounds().reduced (margin).toFloat(), juce::RectanglePlacement::stretchToFit);
}

void ColorPicker::ColorSpaceView::resized()
{
    // The image was made for the old size; the next paint makes a new one.
    colourImage = {};
    updateMarker();
}

// Places the marker's centre over the current colour; mouseDrag() does the reverse calculation, so
// both must use the same margin and span.
void ColorPicker::ColorSpaceView::updateMarker()
{
    // A margin of 5 gives the minimum of 14 pixels, a margin of 9 gives 18.
    const auto markerSize = juce::jmax (14, margin * 2);
    // With a width of 210 and a margin of 5, saturation 0.5 lands at 5 + 100 = 105. The lower
    // limit of 0 stops a view narrower than its margins from giving a negative span.
    const auto x = margin + static_cast<int> (saturation * static_cast<float> (juce::jmax (0, getWidth() - margin * 2)));
    const auto y = margin
                   + static_cast<int> ((1.0f - brightness) * static_cast<float> (juce::jmax (0, getHeight() - margin * 2)));
    marker->setBounds (juce::Rectangle<int> (markerSize, markerSize).withCentre ({ x, y }));
}

void ColorPicker::ColorSpaceView::mouseDown (const juce::MouseEvent& e)
{
    // A plain click picks a colour just as a drag does.
    mouseDrag (e);
}

void ColorPicker::ColorSpaceView::mouseDrag (const juce::MouseEvent& e)
{
    // A view no larger than its margins has no square to pick from.
    const auto spanX = getWidth() - margin * 2;
    const auto spanY = getHeight() - margin * 2;
    if (spanX <= 0 || spanY <= 0)
        return;

    // With a margin of 5 and a span of 200, x = 55 gives 0.25. The y axis is turned round, so the
    // top edge means full brightness.
    const auto sat = static_cast<float> (e.x - margin) / static_cast<float> (spanX);
    const auto value = 1.0f - static_cast<float> (e.y - margin) / static_cast<float> (spanY);
    // A drag may leave the view, so both results are limited to 0...1 and the marker stops at the
    // edge. setSV() then moves the marker by way of update().
    owner.setSV (juce::jlimit (0.0f, 1.0f, sat), juce::jlimit (0.0f, 1.0f, value));
}

//==============================================================================
ColorPicker::HuePickerComp::HuePickerComp (ColorPicker& ownerToUse, float& hueToUse, int innerMargin)
    : owner (ownerToUse),
      hue (hueToUse),
      margin (innerMargin),
      marker (std::make_unique<HueSelectorMarker>())
{
    addAndMakeVisible (*marker);
}

ColorPicker::HuePickerComp::~HuePickerComp() = default;

juce::Component& ColorPicker::HuePickerComp::getMarker()
{
    return *marker;
}

void ColorPicker::HuePickerComp::paint (juce::Graphics& g)
{
    // Both end points have x = 0, which makes the gradient run straight down. Each stop's hue
    // equals its position, so hue 0 is at the top.
    juce::ColourGradient gradient;
    gradient.isRadial = false;
    gradient.point1 = { 0.0f, static_cast<float> (margin) };
    gradient.point2 = { 0.0f, static_cast<float> (getHeight()) };

    // Stops every 0.02 in single precision: 51 of them, the last just under 1.
    for (float stop = 0.0f; stop < 1.0f; stop += 0.02f)
        gradient.addColour (stop, juce::Colour (stop, 1.0f, 1.0f, 1.0f));

    g.setGradientFill (gradient);
    g.fillRect (getLocalBounds().reduced (margin));
}

void ColorPicker::HuePickerComp::resized()
{
    updateMarker();
}

void ColorPicker::HuePickerComp::updateMarker()
{
    // With a height of 100 and a margin of 5, hue 0.5 gives a centre of 5 + 45 = 50 and a marker
    // from 45 to 55. At hue 0 or 1 the marker just fits into the strip's height.
    const auto markerHeight = margin * 2;
    const auto centreY = margin + static_cast<int> (hue * static_cast<float> (juce::jmax (0, getHeight() - margin * 2)));
    marker->setBounds (0, centreY - markerHeight / 2, getWidth(), markerHeight);
}

void ColorPicker::HuePickerComp::mouseDown (const juce::MouseEvent& e)
{
    mouseDrag (e);
}

void ColorPicker::HuePickerComp::mouseDrag (const juce::MouseEvent& e)
{
    // A strip no larger than its margins has no hue range to pick from.
    const auto spanY = getHeight() - margin * 2;
    if (spanY <= 0 || getWidth() - margin * 2 <= 0)
        return;

    // The inverse of updateMarker(): y = 50 with a margin of 5 and a span of 90 gives 0.5.
    // Positions beyond the ends are limited to 0 or 1.
    owner.setHue (juce::jlimit (0.0f, 1.0f, static_cast<float> (e.y - margin) / static_cast<float> (spanY)));
}

//==============================================================================
ColorPicker::ColorPicker (int sections, int edgeGapToUse, int innerMarginToUse)
    : edgeGap (edgeGapToUse),
      innerMargin (innerMarginToUse)
{
    // Comes after the initialisers because it hands innerMargin to the views it creates and lays
    // them out with edgeGap.
    ShowComponents (sections);
}

ColorPicker::~ColorPicker() = default;

// With the alpha section off, the result is opaque even if the stored colour still has another
// alpha.
juce::Colour ColorPicker::getCurrentColour() const
{
    if ((shownSections & showAlphaChannel) != 0)
        return colour;
    return colour.withAlpha (static_cast<juce::uint8> (0xff));
}

// Creates child components when their section is first asked for. Turning a section off later
// hides them but keeps them, so that update() can go on feeding them and a later call can show
// them again.
void ColorPicker::ShowComponents (int sections)
{
    colour.getHSB (hue, saturation, brightness);

    // Exclusive or leaves the bits that differ: 0101 against 0110 gives 0011, so sections that
    // stay as they were are passed over.
    const int changed = shownSections ^ sections;

    if ((changed & showColourAtTop) != 0)
    {
        if ((sections & showColourAtTop) != 0 && previewComponent == nullptr)
        {
            previewComponent = std::make_unique<ColorPreviewComp> (*this);
            // Added invisible; the setVisible() below decides for new and existing components
            // alike.
            addChildComponent (*previewComponent);
        }
        if (previewComponent != nullptr)
            previewComponent->setVisible ((sections & showColourAtTop) != 0);
    }

    if ((changed & showSliders) != 0)
    {
        // All four sliders are made together, so the first one stands for the whole set in the
        // null checks, here and in update().
        if ((sections & showSliders) != 0 && sliders[0] == nullptr)
        {
            const char* names[] = { "red", "green", "blue", "alpha" };
            for (size_t i = 0; i < sliders.size(); ++i)
            {
                // The translated name is also the text that paint() draws beside the slider.
                sliders[i] = std::make_unique<ColourComponentSlider> (TRANS (names[i]));
                sliders[i]->onValueChange = [this] { changeColourFromSliders(); };
                addChildComponent (*sliders[i]);
            }
        }
        if (sliders[0] != nullptr)
        {
            const bool showRgb = (sections & showSliders) != 0;
            // The first three sliders depend on the slider flag alone; the fourth needs a second
            // flag and is handled below.
            for (size_t i = 0; i < 3; ++i)
                sliders[i]->setVisible (showRgb);
        }
    }

    // The alpha slider also follows the alpha flag, whichever of the two changed.
    if (sliders[3] != nullptr)
        sliders[3]->setVisible ((sections & showSliders) != 0 && (sections & showAlphaChannel) != 0);

    if ((changed & showColourspace) != 0)
    {
        if ((sections & showColourspace) != 0 && colourSpace == nullptr)
        {
            // The square and the strip are created as a pair, so testing colourSpace is enough for
            // both. They take the picker's own hue, saturation and brightness, which update() has
            // them look at again.
            colourSpace = std::make_unique<ColorSpaceView> (*this, hue, saturation, brightness, innerMargin);
            hueSelector = std::make_unique<HuePickerComp> (*this, hue, innerMargin);
            addChildComponent (*colourSpace);
            addChildComponent (*hueSelector);
        }
        if (colourSpace != nullptr)
        {
            colourSpace->setVisible ((sections & showColourspace) != 0);
            hueSelector->setVisible ((sections & showColourspace) != 0);
        }
    }

    // Stored before the two calls below, which read the flags for the preview's text, the number
    // of rows and the space of each section.
    shownSections = sections;
    update (juce::dontSendNotification);
    // The picker's size is unchanged, so JUCE would not call this by itself.
    resized();
}

void ColorPicker::setCurrentColour (juce::Colour newColour)
{
    takeColour (newColour);
}

// The route for colours given as a whole, from outside or from the sliders. Hue, saturation and
// brightness are derived from the colour here, unlike in setHSV().
void ColorPicker::takeColour (juce::Colour newColour)
{
    // Compared as it would be stored, so that an alpha the picker drops changes nothing.
    const auto stored = (shownSections & showAlphaChannel) != 0 ? newColour
                                                                : newColour.withAlpha (static_cast<juce::uint8> (0xff));
    // Also ends the round trip from update(): sliders that were just set report the same colour
    // back, and nothing more happens.
    if (stored == colour)
        return;

    colour = stored;
    colour.getHSB (hue, saturation, brightness);
    update (juce::sendNotification);
}

void ColorPicker::setHue (float newHue)
{
    if (newHue == hue)
        return;
    setHSV (newHue, saturation, brightness);
}

void ColorPicker::setSV (float newSaturation, float newBrightness)
{
    if (newSaturation == saturation && newBrightness == brightness)
        return;
    setHSV (hue, newSaturation, newBrightness);
}

// The route for the square and the strip. The three numbers are kept as given instead of being
// read back from the colour: at brightness 0 every hue gives black, and reading it back would lose
// the hue chosen before.
void ColorPicker::setHSV (float newHue, float newSaturation, float newBrightness)
{
    hue = newHue;
    saturation = newSaturation;
    brightness = newBrightness;
    // These controls do not cover alpha, so the old one is carried over.
    colour = juce::Colour (hue, saturation, brightness, colour.getFloatAlpha());
    update (juce::sendNotification);
}

void ColorPicker::changeColourFromSliders()
{
    const auto channel = [this] (size_t i) { return static_cast<juce::uint8> (static_cast<int> (sliders[i]->getValue())); };
    // The indices follow the order in which the sliders were created: red, green, blue, alpha.
    takeColour (juce::Colour (channel (0), channel (1), channel (2), channel (3)));
}

// Brings all existing children into line with the stored colour, hidden ones included. The colour
// fields must be set before the call.
void ColorPicker::update (juce::NotificationType notification)
{
    if (sliders[0] != nullptr)
    {
        // With sendNotification a slider reports its change later, through the message queue. By
        // then all four hold the new colour, so changeColourFromSliders() does not see a mixture
        // of old and new channels.
        sliders[0]->setValue (static_cast<int> (colour.getRed()), notification);
        sliders[1]->setValue (static_cast<int> (colour.getGreen()), notification);
        sliders[2]->setValue (static_cast<int> (colour.getBlue()), notification);
        sliders[3]->setValue (static_cast<int> (colour.getAlpha()), notification);
    }

    if (colourSpace != nullptr)
    {
        // The image is checked for a new hue first; the markers are then moved in any case, since
        // saturation or brightness may have changed alone.
        colourSpace->hueMayHaveChanged();
        colourSpace->updateMarker();
        hueSelector->updateMarker();
    }

    if (previewComponent != nullptr)
        previewComponent->setShownColour (getCurrentColour());

    // sendChangeMessage() is asynchronous, so several changes in quick succession may reach a
    // listener as one call.
    if (notification != juce::dontSendNotification)
        sendChangeMessage();
}

// Counts by the alpha flag alone, whether or not the sliders are shown. The result is 3 or 4, so
// resized() can divide by it.
int ColorPicker::numberOfShownSliders() const
{
    return (shownSections & showAlphaChannel) != 0 ? 4 : 3;
}

void ColorPicker::paint (juce::Graphics& g)
{
    // The colour ids are those of JUCE's ColourSelector, so a look-and-feel that sets them styles
    // this picker too.
    g.fillAll (findColour (juce::ColourSelector::backgroundColourId));

    if ((shownSections & showSliders) == 0)
        return;

    g.setColour (findColour (juce::ColourSelector::labelTextColourId));
    g.setFont (11.0f);

    // The names are painted here, right-aligned and ending 8 pixels before the slider, so their
    // place depends on the bounds set in resized().
    for (const auto& slider : sliders)
        if (slider != nullptr && slider->isVisible())
            g.drawText (slider->getName() + ":",
                        0,
                        slider->getY(),
                        slider->getX() - 8,
                        slider->getHeight(),
                        juce::Justification::centredRight,
                        false);
}

// Shares out the height from both ends: preview on top, sliders at the bottom, square and strip in
// what is left. Fixed sizes are capped by a share of the picker's size so that a small picker
// still has room for each section.
void ColorPicker::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int n = numberOfShownSliders();

    // With edgeGap 4, four sliders and a height of 400, this is min(92, 120) = 92; at a height of
    // 200 the cap takes over and gives 60.
    const int sliderSpace = (shownSections & showSliders) != 0 ? juce::jmin (22 * n + edgeGap, roundHalfEven (height * 0.3))
                                                               : 0;
    // The same example gives min(38, 80) = 38, which leaves a preview 30 pixels high between its
    // gaps.
    const int topSpace = (shownSections & showColourAtTop) != 0 ? juce::jmin (30 + edgeGap * 2, roundHalfEven (height * 0.2))
                                                                : edgeGap;

    if (previewComponent != nullptr)
        previewComponent->setBounds (edgeGap, edgeGap, width - edgeGap * 2, topSpace - edgeGap * 2);

    int y = topSpace;

    // The flag implies that both views exist, because ShowComponents() creates them before it
    // stores the flag. The same holds for the sliders below.
    if ((shownSections & showColourspace) != 0)
    {
        const int hueWidth = juce::jmin (50, roundHalfEven (width * 0.15));
        // At 300 by 400 with edgeGap 4, the strip's share is 45, so the square gets 300 - 45 - 4 -
        // 4 = 247 pixels and ends at 251. The strip starts at 255 after a gap of 4 and is 41 wide.
        // Both are 400 - 38 - 92 - 4 = 266 high.
        colourSpace->setBounds (edgeGap, y, width - hueWidth - edgeGap - 4, height - topSpace - sliderSpace - edgeGap);
        hueSelector->setBounds (colourSpace->getRight() + 4, y, width - edgeGap - (colourSpace->getRight() + 4),
                                colourSpace->getHeight());
        // Moves on to the slider rows, at 304 in this example. Without the square, they start
        // directly below the top space.
        y = height - sliderSpace - edgeGap;
    }

    if ((shownSections & showSliders) != 0)
    {
        // 92 pixels for four rows give 23 each, of which the slider takes 21. The minimum of 4
        // keeps a slider at least 2 pixels high in a very low picker.
        const int rowHeight = juce::jmax (4, sliderSpace / n);
        for (int i = 0; i < n; ++i)
        {
            // At a width of 300 the slider runs from 60 to 276; the fifth of the width on its left
            // is where paint() draws the name.
            sliders[(size_t) i]->setBounds (roundHalfEven (width * 0.2), y, roundHalfEven (width * 0.72), rowHeight - 2);
            y += rowHeight;
        }
    }
}
