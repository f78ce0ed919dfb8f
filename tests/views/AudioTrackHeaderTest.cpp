// The audio track header: layout, its icons, and its five switches clicked through the
// window's peer against a real PitchModel.

#include "views/AudioTrackHeader.h"

#include "model/core/Identifiers.h"
#include "tests/support/PeerInput.h"
#include "tests/views/TimelineTestSupport.h"
#include "ui/AssetHelpers.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;

// Records the PitchModel's play-state and layer notifications.
class SwitchRecorder : public PitchModel::Listener
{
public:
    void onAudioPlayStateChanged (juce::String track, bool on) override { add ("audio", track, on); }
    void onMidiPlayStateChanged (juce::String track, bool on) override { add ("midi", track, on); }
    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool on) override
    {
        // The layer is recorded as its enum number, so expected strings depend on the enum's
        // order: the tests below expect 0 for the spectrogram and 2 for the MIDI notes.
        add ("layer " + juce::String (static_cast<int> (layer)), track, on);
    }

    // In order of arrival, so comparing the whole vector checks the order and number of
    // notifications too.
    std::vector<std::string> events;

private:
    void add (const juce::String& what, const juce::String& track, bool on)
    {
        // Gives for example "audio Drums off" or "layer 2 Drums on".
        events.push_back ((what + " " + track + (on ? " on" : " off")).toStdString());
    }
};

class AudioTrackHeaderTest : public ::testing::Test
{
protected:
    AudioTrackHeaderTest()
    {
        // This is the track at index 0 that the tests address. The recorder is registered
        // afterwards, so nothing announced while adding the track ends up in its events.
        model.AddGroup ("Drums", "Drums", false, false, false, juce::Colours::orange);
        model.addListener (&recorder);
    }

    // Members are destroyed in reverse order, the recorder before the model, so the model must let
    // go of its pointer here first.
    ~AudioTrackHeaderTest() override { model.removeListener (&recorder); }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    PitchModel model;
    SwitchRecorder recorder;
};

TEST_F (AudioTrackHeaderTest, LaysOutTheNameAndTheSwitchesInThreeRows)
{
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    struct Case
    {
        int width, height;
        std::array<juce::Rectangle<int>, 6> bounds; // label, audio, MIDI, mixer, "Spec", "Midi"
    };
    // At 146 wide, margins of 8 leave 130. The second row shares that among three buttons with
    // gaps of 6: 39 + 6 + 39 + 6 + 40. The third uses a gap of 8: 61 + 8 + 61. Rows are 20 high
    // and start at 2, 27 and 52. A width of 15 is less than both margins, so widths become 0
    // rather than negative. A height of 30 ends the usable area at 28, which leaves the second row
    // 1 pixel and the third none.
    const Case cases[] = {
        { 146, 80, { { { 8, 2, 130, 20 }, { 8, 27, 39, 20 }, { 53, 27, 39, 20 }, { 98, 27, 40, 20 }, { 8, 52, 61, 20 }, { 77, 52, 61, 20 } } } },
        { 15, 80, { { { 8, 2, 0, 20 }, { 8, 27, 0, 20 }, { 8, 27, 0, 20 }, { 8, 27, 0, 20 }, { 8, 52, 0, 20 }, { 8, 52, 0, 20 } } } },
        { 146, 30, { { { 8, 2, 130, 20 }, { 8, 27, 39, 1 }, { 53, 27, 39, 1 }, { 98, 27, 40, 1 }, { 8, 28, 61, 0 }, { 77, 28, 61, 0 } } } },
    };

    for (const auto& c : cases)
    {
        // One header goes through all the sizes, so the layout must follow from the current size
        // alone, with nothing left over from the one before.
        header.setSize (c.width, c.height);
        // The order must match the one given for bounds in Case.
        const std::array<juce::Rectangle<int>, 6> actual { header.getNameLabel().getBounds(), header.getAudioSwitch().getBounds(),
                                                           header.getMidiSwitch().getBounds(), header.getMixButton().getBounds(),
                                                           header.getSpectrogramSwitch().getBounds(),
                                                           header.getMidiLayerSwitch().getBounds() };
        EXPECT_EQ (actual, c.bounds) << c.width << " x " << c.height;
    }
}

TEST_F (AudioTrackHeaderTest, NamesTooltipsAndColoursOfTheSwitches)
{
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    struct Case
    {
        juce::Button& button;
        const char* name;
        const char* tooltip;
        bool toggles;
    };
    // The MIDI switch and the mix button share the name "mixer", so it is the tooltip that tells
    // them apart. The mix button is the one that does not keep a toggle state.
    const Case cases[] = {
        { header.getAudioSwitch(), "audio", "Toggle playing/muting audio playback", true },
        { header.getMidiSwitch(), "mixer", "Toggle playing/muting midi playback", true },
        { header.getMixButton(), "mixer", "Display Audio & Midi mix controls", false },
        { header.getSpectrogramSwitch(), "Spec", "Show the spectrogram", true },
        { header.getMidiLayerSwitch(), "Midi", "Show midi notes", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button.getName(), c.name);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip) << c.name;
        EXPECT_EQ (c.button.getClickingTogglesState(), c.toggles) << c.name;
    }
    EXPECT_EQ (header.getSpectrogramSwitch().getButtonText(), "Spec");
    EXPECT_EQ (header.getMidiLayerSwitch().getButtonText(), "Midi");
    EXPECT_EQ (header.getAudioSwitch().findColour (LyraxColourIds::accentColourId), juce::Colour (0xff0c6e1e));
    EXPECT_EQ (header.getMidiSwitch().findColour (LyraxColourIds::accentColourId), juce::Colour (0xff0c6e1e));
    // The label reads "Track" although the header was built for "Drums".
    EXPECT_EQ (header.getNameLabel().getText(), "Track");
    EXPECT_EQ (header.getNameLabel().getTooltip(), "Track");
}

TEST_F (AudioTrackHeaderTest, IconsAreRecolouredOnceInTheIconColour)
{
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    const auto iconColour = header.findColour (LyraxColourIds::iconColourId);

    // The casts give the braced list one element type, which the range-based for needs in order to
    // deduce it.
    for (auto* button : { static_cast<SvgButton2*> (&header.getAudioSwitch()), static_cast<SvgButton2*> (&header.getMidiSwitch()),
                          static_cast<SvgButton2*> (&header.getMixButton()) })
    {
        // An assertion rather than an expectation, because the icon is dereferenced next.
        ASSERT_NE (button->getIcon(), nullptr);
        int paths = 0;
        // Visits the nested drawables as well. Only paths are checked for their fill; other kinds
        // of drawable are passed over.
        AssetHelpers::forEachDrawable (*button->getIcon(),
                                       [&] (juce::Drawable& d) {
                                           if (auto* path = dynamic_cast<juce::DrawablePath*> (&d))
                                           {
                                               ++paths;
                                               EXPECT_EQ (path->getFill().colour, iconColour);
                                           }
                                       });
        // Without a minimum count, an icon with no paths would pass the colour check unexamined.
        EXPECT_GE (paths, 2) << button->getTooltip();
    }
}

TEST_F (AudioTrackHeaderTest, SwitchesMirrorTheModelWithoutRunningTheirHandlers)
{
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    EXPECT_TRUE (header.getAudioSwitch().getToggleState()); // a new track plays its audio
    EXPECT_FALSE (header.getMidiSwitch().getToggleState());

    // Each of the four properties is set to the opposite of what the switch should show afterwards
    // from a new track, so a switch left out of the refresh would be noticed for at least the two
    // play states.
    model.setGroupPropertyBool (0, IDs::PlayAudio, false); // written without notifications
    model.setGroupPropertyBool (0, IDs::PlayMidi, true);
    model.setGroupPropertyBool (0, IDs::ShowSpectrogram, true);
    model.setGroupPropertyBool (0, IDs::ShowMidi, true);
    // Nothing was announced, so this call is what brings the switches up to date. If it set them
    // with click or state notifications that reached the handlers, their writes would appear in
    // the recorder.
    header.refreshFromPitchModel();

    EXPECT_FALSE (header.getAudioSwitch().getToggleState());
    EXPECT_TRUE (header.getMidiSwitch().getToggleState());
    EXPECT_TRUE (header.getSpectrogramSwitch().getToggleState());
    EXPECT_TRUE (header.getMidiLayerSwitch().getToggleState());
    EXPECT_TRUE (recorder.events.empty()); // no handler wrote the model back
}

TEST_F (AudioTrackHeaderTest, LetterCaseCountsForPlayStatesButNotForTrackAndLayerNews)
{
    AudioTrackHeader header (model, "drums", juce::Colours::lightblue); // the model's track is "Drums"
    // Being on already shows that the lookup by name ignores case: a header whose track is not
    // found shows its switches off.
    ASSERT_TRUE (header.getAudioSwitch().getToggleState());

    // The play-state news names "Drums", which is not exactly "drums", so this header skips it and
    // its switch stays on while the model is off.
    model.SetPlayAudio (0, false); // announced as "Drums"
    EXPECT_TRUE (header.getAudioSwitch().getToggleState());

    // Layer news is matched without regard to case and leads to a full refresh, so the audio
    // switch now also picks up the change it had skipped.
    model.SetLayerVisibility (0, PitchModel::LayerType::Spectrogram, true); // refreshes all four
    EXPECT_FALSE (header.getAudioSwitch().getToggleState());
    EXPECT_TRUE (header.getSpectrogramSwitch().getToggleState());

    // Written silently, so the switch is still off until the track news below, in capitals, makes
    // the header refresh.
    model.setGroupPropertyBool (0, IDs::PlayAudio, true);
    header.onGroupAdded ("DRUMS", "", {}, false, false, false, {}, {}, true, false, 1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE (header.getAudioSwitch().getToggleState());

    // Built while audio is on, so it starts on. Both headers then hear the same announcement, and
    // only the one with the exact name follows it.
    AudioTrackHeader exact (model, "Drums", juce::Colours::lightblue);
    model.SetPlayAudio (0, false);
    EXPECT_FALSE (exact.getAudioSwitch().getToggleState());
    EXPECT_TRUE (header.getAudioSwitch().getToggleState()); // play states: exact names only
}

TEST_F (AudioTrackHeaderTest, TheTrackNameLosesItsBars)
{
    AudioTrackHeader header (model, "Dr|ums|", juce::Colours::lightblue);
    EXPECT_EQ (header.getSequenceName(), "Drums");
    // The switch being on shows that the model was searched with the cleaned name, not with the
    // text passed in.
    EXPECT_TRUE (header.getAudioSwitch().getToggleState());
}

//==============================================================================
class AudioTrackHeaderXDisplay : public AudioTrackHeaderTest
{
protected:
    // The header fills the window, so the two share coordinates. It is a local of the test and so
    // is destroyed before the window, a member of the fixture.
    void show (AudioTrackHeader& header)
    {
        window.addAndMakeVisible (header);
        header.setBounds (0, 0, 146, 80);
    }

    // getBounds is relative to the parent, so this is a point in the header's coordinates as long
    // as c is its direct child. The audio switch at (8, 27), 39 x 20, gives (27, 37).
    static juce::Point<float> centreOf (juce::Component& c) { return c.getBounds().getCentre().toFloat(); }

    lyrax::test::TestWindow window { 146, 80 };
};

TEST_F (AudioTrackHeaderXDisplay, ClickingASwitchWritesTheModelAndTheModelSetsTheSwitch)
{
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    show (header);
    struct Case
    {
        juce::Button& button;
        std::vector<std::string> events;
    };
    // The order of the rows matters, since each click starts from the state the earlier ones left.
    // Switching MIDI playback on also shows the note layer, announced first, so the last row's
    // click finds that layer on and turns it off.
    const Case cases[] = {
        { header.getAudioSwitch(), { "audio Drums off" } },
        { header.getMidiSwitch(), { "layer 2 Drums on", "midi Drums on" } },
        { header.getSpectrogramSwitch(), { "layer 0 Drums on" } },
        { header.getMidiLayerSwitch(), { "layer 2 Drums off" } },
    };

    for (const auto& c : cases)
    {
        // Cleared per row, so each comparison sees the notifications of one click.
        recorder.events.clear();
        PeerInput (header).click (centreOf (c.button));
        EXPECT_EQ (recorder.events, c.events) << c.button.getName();
    }
    EXPECT_FALSE (model.IsPlayAudioEnabled (0));
    // Hiding the notes in the last row leaves MIDI playback on, so the link between the two works
    // in one direction.
    EXPECT_TRUE (model.IsPlayMidiEnabled (0));
    EXPECT_TRUE (model.IsShowingSpectrogram (0));
    EXPECT_FALSE (model.IsShowingMidi (0));
    EXPECT_FALSE (header.getMidiLayerSwitch().getToggleState());
}

TEST_F (AudioTrackHeaderXDisplay, ATrackMissingFromTheModelIgnoresClicksAndShowsEverythingOff)
{
    AudioTrackHeader header (model, "Ghost", juce::Colours::lightblue);
    show (header);
    EXPECT_FALSE (header.getAudioSwitch().getToggleState());
    EXPECT_FALSE (header.getSpectrogramSwitch().getToggleState());

    // JUCE flips a toggling button on the click itself. The model has no "Ghost" to change, so
    // nothing is announced and the button is left showing a state that no track has.
    PeerInput (header).click (centreOf (header.getAudioSwitch()));
    PeerInput (header).click (centreOf (header.getSpectrogramSwitch()));
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_TRUE (header.getAudioSwitch().getToggleState()); // until the next refresh

    header.refreshFromPitchModel();
    EXPECT_FALSE (header.getAudioSwitch().getToggleState());
    EXPECT_FALSE (header.getSpectrogramSwitch().getToggleState());
}

TEST_F (AudioTrackHeaderXDisplay, LayerSwitchesUseTheStoredNameAndPlaySwitchesTheCurrentOne)
{
    // A header whose track name source has moved on from the name it was built with.
    class RenamedHeader : public AudioTrackHeader
    {
    public:
        using AudioTrackHeader::AudioTrackHeader;
        // A virtual call made during the base constructor does not reach this override, so the
        // header is still built as "Drums". Calls after construction get "Bass".
        juce::String getTrackName() override { return "Bass"; }
    };

    model.AddGroup ("Bass", "Bass", false, false, false, juce::Colours::blue);
    RenamedHeader header (model, "Drums", juce::Colours::lightblue);
    show (header);
    // Drops anything recorded during set-up, so that the comparison covers the two clicks alone.
    recorder.events.clear();

    PeerInput (header).click (centreOf (header.getAudioSwitch()));
    PeerInput (header).click (centreOf (header.getSpectrogramSwitch()));
    // Both tracks start with audio on and the spectrogram hidden, so the first click gives "off"
    // and the second "on". The track in each event shows which name the handler used.
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "audio Bass off", "layer 0 Drums on" }));
}

TEST_F (AudioTrackHeaderXDisplay, IconButtonsDimTheirIconWhileHoveredAndPressed)
{
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    show (header);
    auto& button = header.getAudioSwitch();
    // One input object serves the whole sequence, because the press has to follow from the hover.
    PeerInput input (header);

    // At rest the icon is drawn without a transparency layer. Hovering adds one at 0.8, and
    // pressing replaces that with one at 0.6 instead of stacking a second.
    EXPECT_TRUE (lyrax::test::paintRecorded (button).layerOpacities.empty());
    input.moveTo (centreOf (button));
    EXPECT_EQ (lyrax::test::paintRecorded (button).layerOpacities, std::vector<float> { 0.8f });
    input.press (centreOf (button));
    EXPECT_EQ (lyrax::test::paintRecorded (button).layerOpacities, std::vector<float> { 0.6f });
    // Ends the press, so the header is not destroyed with the mouse button still held on it.
    input.release (centreOf (button));
}

//==============================================================================
TEST (SvgButton2, IconDataThatDoesNotParseKeepsTheIconItHas)
{
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    SvgButton2 button ("icon");
    button.setSize (39, 20);
    // Taken before any icon data is given, as the reference for the pixel comparison below.
    const auto background = lyrax::test::paintRecorded (button).image;

    const juce::String notXml ("This is not XML.");
    button.setSvgFromMemory (notXml.toRawUTF8(), notXml.getNumBytesAsUTF8());
    EXPECT_EQ (button.getIcon(), nullptr);
    // A null pointer must be tolerated even with a size that is not zero.
    button.setSvgFromMemory (nullptr, 10);
    EXPECT_EQ (button.getIcon(), nullptr);

    // Without an icon only the background is drawn.
    const auto painted = lyrax::test::paintRecorded (button).image;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 39; ++x)
            ASSERT_EQ (painted.getPixelAt (x, y), background.getPixelAt (x, y));

    const juce::String square (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0 H10 V10 H0 Z"/></svg>)");
    button.setSvgFromMemory (square.toRawUTF8(), square.getNumBytesAsUTF8());
    auto* icon = button.getIcon();
    ASSERT_NE (icon, nullptr);
    // Text that is not XML leaves the loaded icon untouched: the pointer is the same, so it was
    // not even rebuilt.
    button.setSvgFromMemory (notXml.toRawUTF8(), notXml.getNumBytesAsUTF8());
    EXPECT_EQ (button.getIcon(), icon);

    // Well-formed XML that is not an SVG takes a different path from unreadable text: the old icon
    // is dropped and none replaces it, so the earlier icon pointer must not be used after this.
    const juce::String notSvg ("<html/>");
    button.setSvgFromMemory (notSvg.toRawUTF8(), notSvg.getNumBytesAsUTF8());
    EXPECT_EQ (button.getIcon(), nullptr);
}

TEST (SvgButton2, TheIconIsFittedAndCentredInsideA3PixelMargin)
{
    SvgButton2 button ("icon");
    const juce::String wide (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 10"><path d="M0 0 H40 V10 H0 Z"/></svg>)");
    // The icon is loaded before the button has a size, so the setSize that follows has to do the
    // fitting.
    button.setSvgFromMemory (wide.toRawUTF8(), wide.getNumBytesAsUTF8());
    button.setSize (39, 20);

    // The drawable's bounds are in its own coordinates; its transform maps them into the button.
    // Margins of 3 leave 33 x 14, so a 40 x 10 icon is scaled by the smaller of 33 / 40 and 14 /
    // 10, which is 0.825. It becomes 33 x 8.25, centred on y = 10.
    const auto placed = button.getIcon()->getDrawableBounds().transformedBy (button.getIcon()->getTransform());
    EXPECT_NEAR (placed.getX(), 3.0f, 1e-4f);
    EXPECT_NEAR (placed.getWidth(), 33.0f, 1e-4f);
    EXPECT_NEAR (placed.getCentreY(), 10.0f, 1e-4f);

    const auto before = button.getIcon()->getTransform();
    // A width of 6 is used up by the two margins, leaving no area to fit the icon into.
    button.setSize (6, 20); // too small: the icon keeps its place
    EXPECT_EQ (button.getIcon()->getTransform(), before);
}
} // namespace
