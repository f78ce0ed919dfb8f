// The colour picker: its sections, colour, change messages, layout, cached colour-space
// image and mouse handling.

#include "ui/ColorPicker.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/ui/LookAndFeelTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lyrax::test::PeerInput;
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

// The sum is 1 + 2 + 8 + 16, so the bit of value 4 is not set.
constexpr int allSections = ColorPicker::showAlphaChannel | ColorPicker::showColourAtTop | ColorPicker::showSliders
                            | ColorPicker::showColourspace; // 27

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// A section that was never created counts as hidden, like one that exists but is invisible.
// isVisible looks at the component's own flag, so it also works for pickers that are not on the
// desktop.
bool shows (const juce::Component* component)
{
    return component != nullptr && component->isVisible();
}

// A mouse event at `position` in `component`, for handlers that a window cannot reach
// (a view too small to be hit).
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    // Mouse-down position and time equal the current ones, and the last argument marks the mouse
    // as dragged. A handler thus sees a left-button drag that has not moved from where it began.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, position, now, 1, true);
}

class ColorPickerTest : public lyrax::test::LookAndFeelTest
{
};
} // namespace

TEST_F (ColorPickerTest, FlagsShowExactlyTheirSections)
{
    struct Case
    {
        int flags;
        bool preview, rgbSliders, alphaSlider, colourSpace;
    };
    // Flag 1 alone shows nothing: the alpha slider also needs the slider section, as 9 = 8 + 1
    // shows. 26 is the full set without alpha.
    const Case cases[] = {
        { 0, false, false, false, false },
        { 1, false, false, false, false },
        { 2, true, false, false, false },
        { 8, false, true, false, false },
        { 9, false, true, true, false },
        { 16, false, false, false, true },
        { 26, true, true, false, true },
        { allSections, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags);
        ColorPicker picker (c.flags, 4, 7);
        picker.setSize (300, 400);
        // The flags come back as given, even where a flag has no visible effect, as with 1 alone.
        EXPECT_EQ (picker.getShownSections(), c.flags);
        EXPECT_EQ (shows (picker.getPreview()), c.preview);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (shows (picker.getSlider (i)), c.rgbSliders);
        EXPECT_EQ (shows (picker.getSlider (3)), c.alphaSlider);
        EXPECT_EQ (shows (picker.getColourSpace()), c.colourSpace);
        EXPECT_EQ (shows (picker.getHueStrip()), c.colourSpace);
    }
}

TEST_F (ColorPickerTest, HiddenSectionsAreKeptAndTheSameFlagsTwiceCreateNothing)
{
    ColorPicker picker (allSections, 4, 7);
    picker.setSize (300, 400);
    // These pointers are kept to compare identity later, after the sections have been hidden and
    // shown again.
    auto* preview = picker.getPreview();
    auto* space = picker.getColourSpace();
    auto* red = picker.getSlider (0);
    const auto children = picker.getNumChildComponents();

    picker.ShowComponents (allSections);
    EXPECT_EQ (picker.getNumChildComponents(), children);
    EXPECT_TRUE (shows (preview) && shows (space) && shows (red));

    // Alpha without the sliders leaves nothing visible, so this one call hides all the sections.
    picker.ShowComponents (ColorPicker::showAlphaChannel);
    EXPECT_FALSE (shows (preview) || shows (space) || shows (red));
    picker.ShowComponents (allSections);
    // Equal pointers together with an unchanged child count show that the hidden components were
    // reused, not built a second time.
    EXPECT_EQ (picker.getPreview(), preview);
    EXPECT_EQ (picker.getColourSpace(), space);
    EXPECT_EQ (picker.getSlider (0), red);
    EXPECT_EQ (picker.getNumChildComponents(), children);
    EXPECT_TRUE (shows (preview) && shows (space) && shows (red));
}

TEST_F (ColorPickerTest, AlphaIsKeptOnlyWhileTheAlphaSliderIsShown)
{
    const juce::Colour translucent (0x50123456);

    ColorPicker withAlpha (allSections, 4, 7);
    withAlpha.setCurrentColour (translucent);
    EXPECT_EQ (withAlpha.getCurrentColour(), translucent);
    // With alpha the label has eight digits, alpha first; without it, in the second half of this
    // test, it has six.
    EXPECT_EQ (withAlpha.getPreview()->getLabel().getText(), "50123456");
    EXPECT_EQ (withAlpha.getSlider (3)->getValue(), 0x50);

    ColorPicker opaque (allSections & ~ColorPicker::showAlphaChannel, 4, 7);
    opaque.setCurrentColour (translucent);
    // The given alpha of 0x50 is replaced by full opacity and the other channels stay: 0x50123456
    // becomes 0xff123456.
    EXPECT_EQ (opaque.getCurrentColour(), juce::Colour (0xff123456));
    EXPECT_EQ (opaque.getPreview()->getLabel().getText(), "123456");
}

TEST_F (ColorPickerTest, ChangeMessagesFollowChangesOnlyAndArriveLater)
{
    ColorPicker picker (allSections, 4, 7);
    picker.setSize (300, 400);
    ChangeCounter counter;
    picker.addChangeListener (&counter);

    picker.setCurrentColour (juce::Colour (0xff204080));
    EXPECT_EQ (counter.changes, 0) << "the message is asynchronous";
    // A ChangeBroadcaster delivers through the message loop, so nothing can arrive until it runs.
    pumpMessages (50);
    EXPECT_EQ (counter.changes, 1);

    picker.setCurrentColour (juce::Colour (0xff204080));
    picker.ShowComponents (allSections);
    // The colour is already opaque, so hiding the alpha slider leaves its value as it is and there
    // is no change to report.
    picker.ShowComponents (ColorPicker::showSliders);
    pumpMessages (50);
    EXPECT_EQ (counter.changes, 1) << "the same colour and a change of sections send nothing";

    // Slider 1 is green: 0x40 becomes 0x90, and 0xff204080 turns into 0xff209080. A juce::Slider
    // notifies asynchronously by default, so the colour is read after the pump.
    picker.getSlider (1)->setValue (0x90);
    pumpMessages (50);
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (picker.getCurrentColour(), juce::Colour (0xff209080));

    // The counter is declared after the picker and so destroyed before it; it must be taken off
    // the picker's list while both exist.
    picker.removeChangeListener (&counter);
}

TEST_F (ColorPickerTest, SlidersShowAndReadTwoHexDigits)
{
    ColourComponentSlider slider ("red");
    EXPECT_EQ (slider.getTextFromValue (0), "00");
    EXPECT_EQ (slider.getTextFromValue (10), "0A");
    EXPECT_EQ (slider.getTextFromValue (255), "FF");
    // Lower case is read as well, though the slider writes upper case: 12 * 16 + 8 = 200.
    EXPECT_EQ (slider.getValueFromText ("c8"), 200.0);
    EXPECT_EQ (slider.getRange(), juce::Range<double> (0.0, 255.0));
    EXPECT_EQ (slider.getInterval(), 1.0);
}

TEST_F (ColorPickerTest, LayoutOfAllSectionsAt300By400)
{
    ColorPicker picker (allSections, 4, 7);
    picker.setSize (300, 400);

    // Slider space min(22*4+4, 120) = 92; top space min(38, 80) = 38; hue width min(50, 45).
    EXPECT_EQ (picker.getPreview()->getBounds(), juce::Rectangle<int> (4, 4, 292, 30));
    // Spelled out as sums: the hue strip takes 45 of the width, and the slider and top spaces 92
    // and 38 of the height, with gaps of 4. The result is 247 by 266, so the view ends at x = 251,
    // 4 pixels before the strip at 255.
    EXPECT_EQ (picker.getColourSpace()->getBounds(), juce::Rectangle<int> (4, 38, 300 - 45 - 4 - 4, 400 - 38 - 92 - 4));
    EXPECT_EQ (picker.getHueStrip()->getBounds(), juce::Rectangle<int> (255, 38, 41, 266));
    // The rows are 92 / 4 = 23 apart and start at 400 - 92 - 4 = 304. A slider is 2 pixels lower
    // than its row, which leaves the gap to the next.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (picker.getSlider (i)->getBounds(), juce::Rectangle<int> (60, 304 + 23 * i, 216, 21)) << i;

    picker.ShowComponents (ColorPicker::showSliders);
    // Three rows need 22 * 3 + 4 = 70, and 70 / 3 gives 23 in whole pixels, so the height stays
    // 21. With no section above, the first row moves up to the edge gap of 4.
    EXPECT_EQ (picker.getSlider (0)->getBounds(), juce::Rectangle<int> (60, 4, 216, 21)) << "rows of min(70, 120) / 3";
}

TEST_F (ColorPickerTest, TheColourSpaceImageIsRebuiltOnlyForANewHueOrSize)
{
    ColorPicker picker (allSections, 4, 7);
    picker.setSize (300, 400);
    auto& space = *picker.getColourSpace();
    const auto paint = [&picker] { lyrax::test::paintOver (picker); };

    // Colours whose hue survives the trip through 8-bit channels exactly: 0, then 1/3.
    picker.setCurrentColour (juce::Colour (0xff804040));
    paint();
    // Later counts are compared with this one, so it does not matter how many builds the first
    // size and colour took.
    const auto builds = space.getImageBuildCount();

    picker.setCurrentColour (juce::Colour (0xffff1010));
    paint();
    EXPECT_EQ (space.getImageBuildCount(), builds) << "saturation and brightness reuse the image";

    picker.setCurrentColour (juce::Colour (0xff40ff40));
    paint();
    EXPECT_EQ (space.getImageBuildCount(), builds + 1);

    picker.setSize (280, 380);
    paint();
    EXPECT_EQ (space.getImageBuildCount(), builds + 2);
}

TEST_F (ColorPickerTest, TheColourSpaceShowsTheHueAtHalfResolution)
{
    ColorPicker picker (ColorPicker::showColourspace, 4, 7);
    picker.setSize (300, 300);
    picker.setCurrentColour (juce::Colour::fromHSV (0.0f, 1.0f, 1.0f, 1.0f));
    const auto image = lyrax::test::paintOver (picker);
    // The colours are painted 7 pixels inside the component on each side, so the sample points are
    // measured from this smaller area.
    const auto space = picker.getColourSpace()->getBounds().reduced (7);

    // Top right: the full hue; bottom: black; top left: white.
    EXPECT_TRUE (lyrax::test::coloursNear (image.getPixelAt (space.getRight() - 3, space.getY() + 2), juce::Colours::red, 12));
    EXPECT_TRUE (lyrax::test::coloursNear (image.getPixelAt (space.getCentreX(), space.getBottom() - 2), juce::Colours::black, 12));
    EXPECT_TRUE (lyrax::test::coloursNear (image.getPixelAt (space.getX() + 1, space.getY() + 1), juce::Colours::white, 12));
}

TEST_F (ColorPickerTest, ATinyPickerIgnoresDragsInsteadOfMakingNaN)
{
    ColorPicker picker (allSections, 4, 7);
    // Margins of 7 on both sides need 14 pixels, more than the whole picker has. Turning a
    // position into a fraction of the remaining width or height would then divide by zero or by a
    // negative number.
    picker.setSize (10, 10);
    picker.setCurrentColour (juce::Colour (0xff336699));
    lyrax::test::paintOver (picker);

    auto& space = *picker.getColourSpace();
    auto& hue = *picker.getHueStrip();
    space.mouseDrag (mouseEventAt (space, { 3.0f, 3.0f }));
    hue.mouseDrag (mouseEventAt (hue, { 3.0f, 3.0f }));

    EXPECT_EQ (picker.getCurrentColour(), juce::Colour (0xff336699));
    float h = 0, s = 0, v = 0;
    picker.getCurrentColour().getHSB (h, s, v);
    EXPECT_FALSE (std::isnan (h) || std::isnan (s) || std::isnan (v));
}

//==============================================================================
namespace
{
class PickerWindow : public juce::Component
{
public:
    PickerWindow()
    {
        addAndMakeVisible (picker);
        setBounds (80, 80, 300, 400);
        addToDesktop (0);
        setVisible (true);
        // There is no resized override, so the picker gets its size here. It fills the window from
        // (0, 0), which lets the tests use the bounds of the picker's parts as window positions.
        picker.setBounds (getLocalBounds());
    }

    ColorPicker picker { allSections, 4, 7 };
};

class ColorPickerDragXDisplay : public lyrax::test::LookAndFeelTest
{
protected:
    void SetUp() override { PeerInput::parkPointer(); }
};
} // namespace

TEST_F (ColorPickerDragXDisplay, ColourSpaceDragsClampAtTheEdgesAndKeepAlpha)
{
    PickerWindow window;
    window.picker.setCurrentColour (juce::Colour::fromHSV (0.55f, 0.5f, 0.5f, 0.5f));
    const auto space = window.picker.getColourSpace()->getBounds().toFloat();
    PeerInput input (window);

    input.press (space.getCentre());
    // 40 pixels beyond the top left corner, so both values must be held at their limits:
    // saturation 0 on the left, brightness 1 at the top.
    input.dragTo ({ space.getX() - 40.0f, space.getY() - 40.0f });
    auto colour = window.picker.getCurrentColour();
    EXPECT_EQ (colour.getSaturation(), 0.0f);
    EXPECT_EQ (colour.getBrightness(), 1.0f);
    // Compared with an alpha that went through the same rounding to 8 bits; 0.5 itself has no
    // exact 8-bit value.
    EXPECT_EQ (colour.getAlpha(), juce::Colour::fromHSV (0, 0, 0, 0.5f).getAlpha());

    // Into the margin at the right bottom: full saturation, no brightness.
    input.dragTo ({ space.getRight() - 2.0f, space.getBottom() - 2.0f });
    colour = window.picker.getCurrentColour();
    EXPECT_EQ (colour.getBrightness(), 0.0f);
    input.dragTo ({ space.getRight() - 2.0f, space.getY() + 2.0f });
    colour = window.picker.getCurrentColour();
    // The colour was white and then black on the way here, and neither carries a hue. Finding 0.55
    // again means that the picker keeps the hue apart from its current colour.
    EXPECT_NEAR (colour.getHue(), 0.55f, 0.01f) << "the dragged hue stays";
    EXPECT_EQ (colour.getSaturation(), 1.0f);
    EXPECT_EQ (colour.getBrightness(), 1.0f);
    input.release ({ space.getRight() - 2.0f, space.getY() + 2.0f });

    const auto marker = window.picker.getColourSpace()->getMarker().getBounds();
    // In the view's own coordinates: full saturation puts the centre at the right end of the
    // painted area, full brightness at its top. A view 247 wide gives 7 + 247 - 14 = 240 for x.
    EXPECT_EQ (marker.getCentre(), juce::Point<int> (7 + (int) space.getWidth() - 14, 7));
}

TEST_F (ColorPickerDragXDisplay, HueDragsClampAtTheEnds)
{
    PickerWindow window;
    window.picker.setCurrentColour (juce::Colour (0xff40c040));
    const auto strip = window.picker.getHueStrip()->getBounds().toFloat();
    PeerInput input (window);

    input.press (strip.getCentre());
    input.dragTo ({ strip.getCentreX(), strip.getY() - 60.0f });
    EXPECT_NEAR (window.picker.getCurrentColour().getHue(), 0.0f, 0.01f);
    input.dragTo ({ strip.getCentreX(), strip.getBottom() + 60.0f });
    // Hue 1 and hue 0 are the same red, and a hue read back from 8-bit channels may come out at
    // either end.
    EXPECT_TRUE (window.picker.getCurrentColour().getHue() > 0.99f || window.picker.getCurrentColour().getHue() < 0.01f)
        << "hue 1 is red again";
    // The marker stays at the bottom even though the colour itself may read as hue 0, whose place
    // is the top. For a strip 266 high the centre is at 7 + 266 - 14 = 259.
    EXPECT_EQ (window.picker.getHueStrip()->getMarker().getBounds().getCentreY(), 7 + (int) strip.getHeight() - 14);
    input.release ({ strip.getCentreX(), strip.getBottom() + 60.0f });

    lyrax::test::saveScreenshot (window, "picker_after_drags");
}

TEST_F (ColorPickerDragXDisplay, HexTypedIntoASliderBoxSetsTheChannel)
{
    PickerWindow window;
    auto& picker = window.picker;
    picker.setCurrentColour (juce::Colour (0xff808080));

    auto* green = picker.getSlider (1);
    // juce::Slider gives no direct access to its value box, so it is looked up among the children,
    // where it is a Label.
    juce::Label* box = nullptr;
    for (auto* child : green->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "80");

    // Opening the editor selects the whole text, so the two typed digits replace "80" instead of
    // being added to it.
    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    ASSERT_TRUE (PeerInput::giveKeyboardFocus (*box->getCurrentTextEditor()));
    PeerInput input (window);
    input.pressKey (juce::KeyPress ('0', 0, '0'));
    input.pressKey (juce::KeyPress ('a', 0, 'a'));
    input.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([box] { return box->getCurrentTextEditor() == nullptr; })) << "Return is handled later";

    // The typed 0a went to the green channel alone, and the box then shows it in the slider's own
    // form, in upper case.
    EXPECT_EQ (picker.getCurrentColour(), juce::Colour (0xff800a80));
    EXPECT_EQ (box->getText(), "0A");
    EXPECT_EQ (picker.getPreview()->getLabel().getText(), "FF800A80");
}
