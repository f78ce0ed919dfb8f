// The pop-up track mixer: its volume travel, layout, the values it reads and writes, and
// opening it from the header's button through the window's peer.

#include "views/AudioTrackHeader.h"
#include "views/PitchTrackMixControls.h"

#include "model/core/Identifiers.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/views/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;

// The expected points fit value = 2 * (4^p - 1) / 3 for a proportion p: at 0.5 that is 2 * (2 - 1)
// / 3 = 0.6667, and value 1.0 needs 4^p = 2.5, so p = 0.661. Both directions are checked, since a
// range with custom conversions can have one changed without the other.
TEST (VolumeFader, TheTravelIsLogarithmicWithUnityAtTwoThirds)
{
    const auto& range = VolumeFader::mixerVolumeRange();
    // Zero interval means no snapping, so a drag can reach values between the two decimals shown.
    EXPECT_EQ (range.start, 0.0);
    EXPECT_EQ (range.end, 2.0);
    EXPECT_EQ (range.interval, 0.0);

    struct Case
    {
        double proportion;
        double value;
    };
    for (const auto& c : { Case { 0.0, 0.0 }, Case { 0.25, 0.2761 }, Case { 0.5, 0.6667 }, Case { 0.75, 1.219 }, Case { 1.0, 2.0 } })
    {
        EXPECT_NEAR (range.convertFrom0to1 (c.proportion), c.value, 5e-4) << c.proportion;
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.proportion, 5e-4) << c.value;
    }
    EXPECT_NEAR (range.convertTo0to1 (1.0), 0.661, 5e-4);
    EXPECT_EQ (&range, &VolumeFader::mixerVolumeRange()); // one range for every fader
}

TEST (VolumeFader, ShowsTwoDecimalsAndReadsTheLeadingNumber)
{
    // Declared before the fader so that it is destroyed after it; the same order holds in the
    // other tests that use it.
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    VolumeFader fader;
    EXPECT_EQ (fader.getTextFromValue (1.0), "1.00");
    EXPECT_EQ (fader.getTextFromValue (0.6667), "0.67");

    struct Case
    {
        const char* text;
        double value;
    };
    // Parsing stops after the leading number, so a unit is ignored, and text with no number in
    // front, or no text, reads as 0 instead of keeping the old value.
    for (const auto& c : { Case { "1.5", 1.5 }, Case { "0.25 dB", 0.25 }, Case { "loud", 0.0 }, Case { "", 0.0 } })
        EXPECT_EQ (fader.getValueFromText (c.text), c.value) << c.text;

    // Typed text goes through the text box: a word sets the fader to 0.
    fader.setValue (1.0);
    fader.setValue (fader.getValueFromText ("loud"));
    EXPECT_EQ (fader.getValue(), 0.0);

    // Positions along the travel depend on the laid-out size, so the fader needs bounds before the
    // comparisons below. Y grows downwards, so a smaller position is higher up.
    fader.setSize (57, 107);
    EXPECT_LT (fader.getPositionOfValue (2.0), fader.getPositionOfValue (1.0)); // 2 at the top
    EXPECT_LT (fader.getPositionOfValue (1.0), fader.getPositionOfValue (0.0));
}

TEST (PanSlider, DrawsAValueBarFromTheCentreOnlyWhenPanned)
{
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    PanSlider pan;
    pan.setSize (57, 30);
    const auto centred = lyrax::test::paintRecorded (pan).image;

    // Not exactly zero, yet far below a pixel of travel: the whole of row 15 must match the
    // centred picture, so the bar's condition has to tolerate rounding residue.
    pan.setValue (1e-10);
    const auto almost = lyrax::test::paintRecorded (pan).image;
    for (int x = 0; x < 57; ++x)
        ASSERT_EQ (almost.getPixelAt (x, 15), centred.getPixelAt (x, 15)) << x;

    pan.setValue (-1.0);
    const auto left = lyrax::test::paintRecorded (pan).image;
    // Groove 2..55, centre mark at 28.5; the bar runs from the left end to the mark,
    // brightest at the left end, where the thumb covers it up to x 13.
    const auto nearLeftEnd = left.getPixelAt (15, 13);
    // Both samples lie inside the bar, which ends at 28.5, and clear of the thumb, so their
    // brightness shows the fade towards the centre.
    const auto nearCentre = left.getPixelAt (25, 13);
    EXPECT_GT (nearLeftEnd.getBrightness(), nearCentre.getBrightness());
    EXPECT_EQ (left.getPixelAt (40, 13), centred.getPixelAt (40, 13)); // nothing right of the mark
}

//==============================================================================
class MixControlsTest : public ::testing::Test
{
protected:
    // Four different values, so a control wired to the wrong property shows up at once. All are
    // exact in binary, so they survive the trip from float to double unchanged.
    MixControlsTest()
    {
        model.AddGroup ("Drums", "Drums", false, false, false, juce::Colours::orange);
        model.SetAudioPlayVolume (0, 0.5f);
        model.SetAudioPlayPan (0, -0.25f);
        model.SetMidiVolume (0, 1.5f);
        model.SetMidiPan (0, 0.75f);
    }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    PitchModel model;
};

// At the ideal size the strips start at x 10 and 83, each 57 wide, leaving 10 pixels at the right
// edge (83 + 57 = 140) and 5 at the bottom (68 + 107 = 175).
TEST_F (MixControlsTest, LaysOutTwoStripsOfPanAndVolume)
{
    PitchTrackMixControls controls (model, "Drums");
    int w = 0, h = 0;
    controls.getIdealSize (w, h);
    EXPECT_EQ (w, 150);
    EXPECT_EQ (h, 180);

    struct Case
    {
        int width, height;
        std::array<juce::Rectangle<int>, 4> bounds; // audio pan, audio volume, MIDI pan, MIDI volume
    };
    // The small sizes prove that nothing gets a negative size. In a height of 40, 5 pixels off the
    // top and bottom leave 30, less than the 31 that stand above the pans, so every control
    // collapses to nothing at y 35.
    const Case cases[] = {
        { 150, 180, { { { 10, 36, 57, 30 }, { 10, 68, 57, 107 }, { 83, 36, 57, 30 }, { 83, 68, 57, 107 } } } },
        { 10, 40, { { { 10, 35, 0, 0 }, { 10, 35, 0, 0 }, { 10, 35, 0, 0 }, { 10, 35, 0, 0 } } } },
        { 0, 0, { { { 10, 5, 0, 0 }, { 10, 5, 0, 0 }, { 10, 5, 0, 0 }, { 10, 5, 0, 0 } } } },
    };
    for (const auto& c : cases)
    {
        controls.setSize (c.width, c.height);
        const std::array<juce::Rectangle<int>, 4> actual { controls.getAudioPan().getBounds(), controls.getAudioVolume().getBounds(),
                                                           controls.getMidiPan().getBounds(), controls.getMidiVolume().getBounds() };
        EXPECT_EQ (actual, c.bounds) << c.width << " x " << c.height;
    }
}

TEST_F (MixControlsTest, ReadsTheTracksValuesOnceAndWritesEveryChange)
{
    // The group is called "Drums": the lookup by name ignores case.
    PitchTrackMixControls controls (model, "drums");
    EXPECT_DOUBLE_EQ (controls.getAudioVolume().getValue(), 0.5);
    EXPECT_DOUBLE_EQ (controls.getAudioPan().getValue(), -0.25);
    EXPECT_DOUBLE_EQ (controls.getMidiVolume().getValue(), 1.5);
    EXPECT_DOUBLE_EQ (controls.getMidiPan().getValue(), 0.75);

    model.SetAudioPlayVolume (0, 2.0f); // another view changes the track: the pop-up keeps its values
    EXPECT_DOUBLE_EQ (controls.getAudioVolume().getValue(), 0.5);

    // Synchronous notification runs the change handlers before setValue returns, so the model can
    // be read straight afterwards without pumping messages. The new audio volume also replaces the
    // 2.0 written behind the pop-up's back.
    controls.getAudioVolume().setValue (0.25, juce::sendNotificationSync);
    controls.getAudioPan().setValue (0.5, juce::sendNotificationSync);
    controls.getMidiVolume().setValue (1.0, juce::sendNotificationSync);
    controls.getMidiPan().setValue (-1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (model.GetAudioPlayVolume (0), 0.25f);
    EXPECT_FLOAT_EQ (model.GetAudioPlayPan (0), 0.5f);
    EXPECT_FLOAT_EQ (model.GetMidiPlayVolume (0), 1.0f);
    EXPECT_FLOAT_EQ (model.GetMidiPlayPan (0), -1.0f);
}

// The controls find their track by name at each write, not by an index kept from construction.
// While the name is missing a write is dropped, so it cannot land on whichever track now holds the
// old index.
TEST_F (MixControlsTest, ATrackRenamedOrRemovedWhileTheMixerIsOpenGetsNoWrite)
{
    model.AddGroup ("Bass", "Bass", false, false, false, juce::Colours::blue);
    PitchTrackMixControls controls (model, "Drums");

    model.setGroupPropertyString (0, IDs::GroupName, "Kit");
    controls.getAudioVolume().setValue (0.1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (model.GetAudioPlayVolume (0), 0.5f);
    // 1.0 is the volume "Bass" got when added; index 1 is checked too, so a write that strayed to
    // the other track would be seen.
    EXPECT_FLOAT_EQ (model.GetAudioPlayVolume (1), 1.0f);

    model.setGroupPropertyString (0, IDs::GroupName, "Drums");
    controls.getAudioVolume().setValue (0.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (model.GetAudioPlayVolume (0), 0.2f); // found again under its name

    model.getState().removeChild (0, nullptr); // "Bass" now stands at index 0
    controls.getMidiPan().setValue (-0.5, juce::sendNotificationSync);
    controls.getAudioVolume().setValue (0.3, juce::sendNotificationSync);
    // The values "Bass" started with. An index remembered from "Drums" would have put -0.5 and 0.3
    // here.
    EXPECT_FLOAT_EQ (model.GetMidiPlayPan (0), 0.0f);
    EXPECT_FLOAT_EQ (model.GetAudioPlayVolume (0), 1.0f);
}

//==============================================================================
class MixControlsXDisplay : public MixControlsTest
{
protected:
    // Runs before the base fixture's members go, so an open pop-up is dismissed, and its pending
    // messages handled, while the model and the look and feel still exist.
    ~MixControlsXDisplay() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        lyrax::test::pumpMessages (20);
    }

    // The pop-up's window, when one is open.
    static juce::Component* openMenuWindow (const juce::Component& besides)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != &besides && c->isShowing())
                return c;
        return nullptr;
    }

    static juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }
};

TEST_F (MixControlsXDisplay, DoubleClicksReturnFadersToUnityAndPansToTheCentre)
{
    lyrax::test::TestWindow window (150, 180);
    PitchTrackMixControls controls (model, "Drums");
    window.addAndMakeVisible (controls);
    controls.setBounds (0, 0, 150, 180);

    // One PeerInput sends both clicks to the same spot, so they count as a double click. Positions
    // are relative to the component.
    auto doubleClick = [] (juce::Component& c, juce::Point<float> where) {
        PeerInput input (c);
        input.click (where);
        input.click (where);
    };

    // The MIDI values start at 1.5 and 0.75, so both resets have to change something. Exact
    // equality matters: a value merely derived from the click position would hardly be exactly
    // 1.0.
    doubleClick (controls.getMidiVolume(), { 28.0f, 40.0f });
    EXPECT_EQ (controls.getMidiVolume().getValue(), 1.0);
    EXPECT_EQ (model.GetMidiPlayVolume (0), 1.0f);
    EXPECT_EQ (controls.getMidiVolume().getTextFromValue (controls.getMidiVolume().getValue()), "1.00");

    doubleClick (controls.getMidiPan(), { 50.0f, 15.0f });
    EXPECT_EQ (controls.getMidiPan().getValue(), 0.0);
    EXPECT_EQ (model.GetMidiPlayPan (0), 0.0f);
}

TEST_F (MixControlsXDisplay, TheHeadersMixButtonOpensTheMixerAboveItAndClicksInsideKeepItOpen)
{
    lyrax::test::TestWindow window (146, 80, 200, 600);
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    window.addAndMakeVisible (header);
    header.setBounds (0, 0, 146, 80);

    auto& button = header.getMixButton();
    PeerInput (button).click (centreOf (button));
    // The menu may appear only after further messages, so the test waits for it. ASSERT stops here
    // if it never comes, since the pointer is dereferenced below.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return openMenuWindow (window) != nullptr; }));
    auto* menu = openMenuWindow (window);
    // The pop-up may overlap the button's top edge by one pixel at most.
    EXPECT_LE (menu->getScreenBounds().getBottom(), button.getScreenBounds().getY() + 1);
    EXPECT_GE (menu->getWidth(), PitchTrackMixControls::idealWidth);

    PeerInput inside (*menu);
    inside.click (centreOf (*menu));
    inside.click ({ 20.0f, 12.0f }); // the strip's title
    lyrax::test::pumpMessages (50);
    // The same pointer, not just some window: closing and reopening the mixer would fail here.
    EXPECT_EQ (openMenuWindow (window), menu);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (MixControlsXDisplay, NoMixerOpensForATrackTheModelDoesNotHave)
{
    lyrax::test::TestWindow window (146, 80, 200, 600);
    AudioTrackHeader header (model, "Ghost", juce::Colours::lightblue);
    window.addAndMakeVisible (header);
    header.setBounds (0, 0, 146, 80);

    PeerInput (header.getMixButton()).click (centreOf (header.getMixButton()));
    // There is no event to wait for when nothing opens, so a fixed spell of pumping gives a
    // wrongly opened menu the chance to appear. The dismissal then returns false because no menu
    // was active.
    lyrax::test::pumpMessages (50);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}
} // namespace
