// Screenshots of the timeline's parts in three colour themes, written to
// build/screenshots/timeline/: track headers in every switch state, hovered and pressed;
// the ruler with the overlay at two zooms with loop, selection and play head; 3/4 with
// triplets; the open mixer.

#include "noteeditor/TrackHeader.h"
#include "views/AudioTrackHeader.h"
#include "views/BarTrack.h"
#include "views/EditorOverlayComponent.h"

#include "model/LyraxDrumThemes.h"
#include "model/core/Identifiers.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/views/TimelineTestSupport.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;
using lyrax::test::saveScreenshotIn;

const std::vector<const AppColorTheme*> themes { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed,
                                                 &LyraxDrumThemes::blueRedBasic };

juce::String themeName (const AppColorTheme& theme)
{
    return theme.id;
}

// The look and feel is one shared object, so a theme applied by a test would stay in force for its
// other users; TearDown puts violetHotPink back.
class TimelineScreenshotsXDisplay : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the mixer test before its own clean-up, so open menus are
        // dismissed here too. Pumping messages afterwards lets the dismissal take effect before
        // the theme changes.
        juce::PopupMenu::dismissAllActiveMenus();
        lyrax::test::pumpMessages (20);
        lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
    }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
};

// A column of four track headers in different switch states under a "Bars" header.
class HeaderColumn : public lyrax::test::TestWindow
{
public:
    // The window is 584 by 115: four headers of 146 side by side, and a strip of 35 above their
    // height of 80.
    explicit HeaderColumn (PitchModel& model)
        : TestWindow (4 * 146, 35 + 80)
    {
        addAndMakeVisible (bars);
        bars.setBounds (0, 0, getWidth(), 35);
        const char* names[] = { "Off", "Audio", "Midi", "All" };
        for (int i = 0; i < 4; ++i)
        {
            // The names match the groups the test adds to the model before it builds the column,
            // in the same order, so `headers[3]` is "All".
            headers.push_back (std::make_unique<AudioTrackHeader> (model, names[i], juce::Colours::lightblue));
            addAndMakeVisible (*headers.back());
            headers.back()->setBounds (i * 146, 35, 146, 80);
        }
    }

    TrackHeader bars { "Bars", this, false };
    std::vector<std::unique_ptr<AudioTrackHeader>> headers;
};

TEST_F (TimelineScreenshotsXDisplay, TrackHeadersInEverySwitchStateHoveredAndPressed)
{
    for (const auto* theme : themes)
    {
        lookAndFeel->lookAndFeel.applyTheme (*theme);
        // A new model for each theme starts without groups, so the four names are not added a
        // second time.
        PitchModel model;
        struct State
        {
            const char* name;
            bool audio, midi, spectrogram, midiLayer;
        };
        for (const auto& s : { State { "Off", false, false, false, false }, State { "Audio", true, false, true, false },
                               State { "Midi", false, true, false, true }, State { "All", true, true, true, true } })
        {
            model.AddGroup (s.name, s.name, false, false, false, juce::Colours::orange);
            // The property setters take an index, so the group just added is looked up by its
            // name.
            const auto index = model.GetIndexOfGroup (s.name);
            model.setGroupPropertyBool (index, IDs::PlayAudio, s.audio);
            model.setGroupPropertyBool (index, IDs::PlayMidi, s.midi);
            model.setGroupPropertyBool (index, IDs::ShowSpectrogram, s.spectrogram);
            model.setGroupPropertyBool (index, IDs::ShowMidi, s.midiLayer);
        }

        HeaderColumn column (model);
        saveScreenshotIn ("timeline", column, "headers-" + themeName (*theme));

        auto& header = *column.headers[3];
        PeerInput input (header);
        input.moveTo (header.getMixButton().getBounds().getCentre().toFloat());
        saveScreenshotIn ("timeline", header, "header-mixer-hovered-" + themeName (*theme), 2.0f);
        input.press (header.getAudioSwitch().getBounds().getCentre().toFloat());
        saveScreenshotIn ("timeline", header, "header-audio-pressed-" + themeName (*theme), 2.0f);
        // The button is let go outside the header, so the press does not end over the audio
        // switch.
        input.release ({ -20.0f, -20.0f });
        input.leaveWindow();
    }
}

// The ruler over three rows' worth of overlay, with a loop, a selection and the play head.
class TimelineWindow : public lyrax::test::TestWindow
{
public:
    explicit TimelineWindow (lyrax::test::TimelineModels& m)
        : TestWindow (1024, 235),
          ruler (m.playHead, m.viewModel, m.song, true),
          overlay (m.playHead, m.viewModel, m.song, ruler)
    {
        addAndMakeVisible (ruler);
        // Added after the ruler, the overlay lies in front of it. It covers the full 235 pixels,
        // the ruler's 35 included.
        addAndMakeVisible (overlay);
        ruler.setBounds (0, 0, 1024, 35);
        overlay.setBounds (0, 0, 1024, 235);
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (LyraxColourIds::panelColourId)); }

    // Members are built in the order of their declaration, and the overlay's constructor takes the
    // ruler, so the ruler has to stay above it.
    BarTrack ruler;
    EditorOverlayComponent overlay;
};

TEST_F (TimelineScreenshotsXDisplay, RulerAndOverlayAtTwoZoomsAndIn3_4WithTriplets)
{
    for (const auto* theme : themes)
    {
        lookAndFeel->lookAndFeel.applyTheme (*theme);
        lyrax::test::TimelineModels m;
        m.song.SetSnapToNoteValue (0.25, false, "1/16");
        m.setDisplayTime (5.3);
        // The loop from 4 to 8 seconds encloses the display time of 5.3, and the selection set
        // below starts after it, so the three do not cover each other in the pictures.
        m.playHead.SetLoopingRange ({ 4.0f, 8.0f });
        m.playHead.isLooping = true;

        TimelineWindow window (m);
        // Looping was switched on before this window existed, so the ruler is told of it directly.
        window.ruler.onLoopEnableChanged (true);
        m.viewModel.setSelectedRange ({ 9.0f, 11.5f });

        // At 120 bpm in 4/4 a bar lasts 2 seconds: "near" shows seconds 1 to 17, which is 8 bars,
        // and "far" shows 1 to 61, which is 30.
        for (const auto& zoom : { std::make_pair ("near", 16.0), std::make_pair ("far", 60.0) })
        {
            m.show (1.0, zoom.second);
            // Both markers are placed again after each change of the visible range, because the
            // same time then belongs at another x position.
            window.ruler.placePlayheadMarker (5.3);
            window.overlay.placePlayheadMarker (5.3);
            saveScreenshotIn ("timeline", window, juce::String ("ruler-") + zoom.first + "-" + themeName (*theme));
        }

        // A bar now lasts 3 * 240 / (4 * 100) = 1.8 seconds, so the 12 seconds shown below hold
        // six whole bars and part of a seventh.
        m.song.setMetre (100.0, 3, 4);
        // The snap value counts quarter notes: an eighth triplet is a third of one, as the 0.25
        // above is a sixteenth.
        m.song.SetSnapToNoteValue (1.0 / 3.0, false, "1/8T");
        m.show (0.0, 12.0);
        window.ruler.placePlayheadMarker (5.3);
        window.overlay.placePlayheadMarker (5.3);
        saveScreenshotIn ("timeline", window, "ruler-3-4-triplets-" + themeName (*theme));
    }
}

TEST_F (TimelineScreenshotsXDisplay, TheOpenMixer)
{
    for (const auto* theme : themes)
    {
        lookAndFeel->lookAndFeel.applyTheme (*theme);
        PitchModel model;
        model.AddGroup ("Drums", "Drums", false, false, false, juce::Colours::orange);
        // Index 0 is the "Drums" group, the first one added to this new model.
        model.SetAudioPlayVolume (0, 1.0f);
        model.SetAudioPlayPan (0, -0.6f);
        model.SetMidiVolume (0, 0.4f);
        model.SetMidiPan (0, 0.3f);

        lyrax::test::TestWindow window (146, 80, 200, 600);
        AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
        window.addAndMakeVisible (header);
        header.setBounds (0, 0, 146, 80);

        PeerInput (header).click (header.getMixButton().getBounds().getCentre().toFloat());
        juce::Component* menu = nullptr;
        // The menu opens as a desktop component of its own, so the search takes a showing one that
        // is not the test's window. It runs inside the pump because the menu may need messages to
        // appear.
        ASSERT_TRUE (lyrax::test::pumpUntil (
            [&] {
                auto& desktop = juce::Desktop::getInstance();
                for (int i = desktop.getNumComponents(); --i >= 0;)
                    if (auto* c = desktop.getComponent (i); c != &window && c->isShowing())
                        menu = c;
                return menu != nullptr;
            }));
        lyrax::test::pumpMessages (50); // the menu fades in
        saveScreenshotIn ("timeline", *menu, "mixer-" + themeName (*theme), 2.0f);
        // The menu has to go before this turn's header and model are destroyed, and before the
        // next theme's search, which could otherwise pick up the old menu.
        juce::PopupMenu::dismissAllActiveMenus();
        lyrax::test::pumpMessages (20);
    }
}
} // namespace
