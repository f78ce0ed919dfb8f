// Screenshots of the ARA editor under build/screenshots/ara/: a 1400 x 800 editor with six
// clips, one of them selected, in two colour themes; the empty row; a clip whose audio
// cannot be read yet; the open track selector with duplicate names.

#include "editor/TrackSelectorToolbarItem.h"
#include "model/GlobalState.h"
#include "model/LyraxDrumThemes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"
#include "tests/views/ara/AraEditorTestSupport.h"
#include "ui/DefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lyrax::test
{
namespace
{
    // Adds audible test material and a wait for finished scans to the shared ARA fixture. TearDown
    // runs before the fixture's destructor closes the editors.
    class AraEditorScreenshotsXDisplay : public ::testing::Test,
                                         public AraEditorFixture
    {
    protected:
        void TearDown() override
        {
            // The message loop runs after this so that the menus can go away while their editor
            // still exists.
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (20);
            // The look and feel is shared, so a theme applied by one test would otherwise carry
            // over to others that use the same object.
            lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
        }

        /** A drum-like source: decaying bursts every half second, at 1 kHz, stereo. */
        arakit::AudioModification* addDrumAudio (const juce::String& id, double seconds)
        {
            // At 1 kHz one sample is one millisecond: 4.5 seconds make 4500 samples.
            juce::AudioBuffer<float> samples (2, static_cast<int> (seconds * 1000.0));
            for (int i = 0; i < samples.getNumSamples(); ++i)
            {
                // The time restarts every 500 samples, so each burst decays from 1 to about
                // 0.0001. Samples 0 to 499 peak near 0.9, samples 500 to 999 near 0.5, and so on
                // in turn.
                const auto t = (i % 500) / 1000.0;
                const auto value = static_cast<float> (std::exp (-t * 18.0) * std::sin (i * 0.9) * (i % 1000 < 500 ? 0.9 : 0.5));
                samples.setSample (0, i, value);
                samples.setSample (1, i, value * 0.7f);
            }

            arakit::AudioSourceProperties properties;
            properties.name = id + ".wav";
            properties.persistentID = id;
            properties.sampleRate = 1000.0;
            auto* source = host->addAudioSource (properties, samples);
            // addAudio makes no such call, which is why the picture of a clip without audio access
            // uses that helper instead.
            host->setSampleAccess (source, true);
            return host->addAudioModification (source, { std::nullopt, id });
        }

        // Blocks until the scan of each region that has a view and a source is complete.
        // ASSERT_TRUE needs a void function and, on a timeout, leaves only this helper, not the
        // test that called it.
        void waitForWaveforms (TestAraEditor& editor)
        {
            for (const auto& entry : editor.view().getWorkspace().getRegionSequenceViews())
                for (auto* region : entry.first.sequence->getPlaybackRegions())
                {
                    auto* view = entry.second->getPlaybackRegionView (region);
                    if (view == nullptr || view->getSource() == nullptr)
                        continue;
                    ASSERT_TRUE (pumpUntil ([view] {
                        const auto status = view->getSource()->getStatus();
                        // The length check matters: a status with length 0 and nothing scanned
                        // would otherwise count as complete.
                        return status.length > 0 && status.scannedHighWater >= status.length;
                    },
                                            10000));
                }
            // Gives the views time to repaint with the last scanned samples.
            pumpMessages (50);
        }

        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    };
} // namespace

TEST_F (AraEditorScreenshotsXDisplay, AnEditorWithSixClipsOneSelectedInTwoThemes)
{
    arakit::RegionSequence* drums = nullptr;
    host->edit ([&] {
        addTrack ("Bass", 0, arakit::Colour { 0.2f, 0.4f, 0.8f });
        drums = addTrack ("Drums", 1, arakit::Colour { 0.85f, 0.45f, 0.1f });
        const struct
        {
            double start, length;
            const char* name;
            std::optional<arakit::Colour> colour;
        } clips[] = { { 0.0, 3.5, "Intro", std::nullopt },
                      { 4.0, 4.0, "Verse kit", std::nullopt },
                      { 8.5, 2.0, "Fill", arakit::Colour { 1.0f, 0.9f, 0.2f } },
                      { 11.0, 5.0, "Chorus", std::nullopt },
                      { 16.5, 3.0, "", arakit::Colour { 0.3f, 0.7f, 0.4f } },
                      { 20.0, 6.0, "Outro with a long name that does not fit", std::nullopt } };
        int i = 0;
        for (const auto& clip : clips)
        {
            // The audio is one second longer than the clip, which starts 0.5 seconds into it. For
            // "Verse kit" that is 5 seconds of audio, with the clip covering 0.5 to 4.5.
            auto* audio = addDrumAudio ("take" + juce::String (++i), clip.length + 1.0);
            // An empty name in the table becomes nullopt, so the region has no name of its own.
            addRegion (audio, drums, clip.start, clip.length,
                       clip.name[0] != 0 ? std::optional<juce::String> (clip.name) : std::nullopt, clip.colour, 0.5);
        }
    });
    auto& editor = openEditor (1400, 800);
    editor.view().EditTrack ("Drums");
    // The suffix ":midi" makes this a note layer. addLayer informs no listener, so the view is
    // told of the results by the call that follows.
    editor.noteEditor().addLayer ("Drums|clip:midi");
    editor.view().OnEditorHasResults (true, true);
    arakit::ViewSelection selection;
    // Index 2 is "Fill", both in the order of adding and in time.
    selection.playbackRegions = { drums->getPlaybackRegions()[2] };
    host->selectInEditorView (*editors.back().processor, selection);
    // The last clip ends at 20 + 6 = 26, so all six fit in the range.
    editor.view().m_viewModel.setVisibleRange ({ 0.0, 27.0 });
    waitForWaveforms (editor);

    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        lookAndFeel->lookAndFeel.applyTheme (*theme);
        // The theme changes the shared object only; this makes the component tree take up the new
        // colours.
        editor.sendLookAndFeelChange();
        saveScreenshotIn ("ara", editor, "editor-six-clips-" + juce::String (theme->id));
    }
}

TEST_F (AraEditorScreenshotsXDisplay, TheEmptyRowAndAClipWithoutAudioAccess)
{
    arakit::RegionSequence* drums = nullptr;
    host->edit ([&] {
        drums = addTrack ("Drums", 0, arakit::Colour { 0.1f, 0.2f, 0.45f });
        // This clip spans 1 to 7 and fills most of the visible range of 0 to 10; the other one
        // starts at 20, outside the picture.
        addRegion (addAudio ("locked", 10.0, juce::String ("locked.wav")), drums, 1.0, 6.0);
        addRegion (addAudio ("open", 30.0), drums, 20.0, 1.0);
    });
    auto& editor = openEditor (1000, 500);
    editor.view().EditTrack ({});
    saveScreenshotIn ("ara", editor, "empty-row");

    editor.view().EditTrack ("Drums");
    editor.view().m_viewModel.setVisibleRange ({ 0.0, 10.0 });
    // A fixed wait, because waitForWaveforms would wait for a scan that cannot finish without
    // access to the samples.
    pumpMessages (30);
    saveScreenshotIn ("ara", editor, "audio-access-disabled");
}

TEST_F (AraEditorScreenshotsXDisplay, TheOpenTrackSelectorWithDuplicateNames)
{
    host->edit ([&] {
        // Two tracks share a name exactly, a third differs from them only in case, and the last
        // has no name.
        addTrack ("Derod", 0);
        addTrack ("Other", 1);
        addTrack ("Derod", 2);
        addTrack ("derod", 3);
        addTrack (std::nullopt, 4);
    });
    auto& editor = openEditor (1000, 400);
    auto& box = editor.view().m_toolbar.factory.trackSelector->comboBox;
    ASSERT_TRUE (PeerInput::giveKeyboardFocus (box));
    box.showPopup();

    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpUntil ([&] {
        // The menu opens in a desktop window of its own, so it is taken to be a showing window
        // with some width that is not the editor. If several match, the one with the lowest index
        // wins.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* window = juce::Desktop::getInstance().getComponent (i); window != &editor && window->isShowing()
                                                                              && window->getWidth() > 0)
                menu = window;
        return menu != nullptr;
    }));
    pumpMessages (50);

    // The editor with its open menu, as one picture.
    const auto editorArea = editor.getScreenBounds();
    // The menu may reach past the editor, so both are drawn relative to the corner of their union.
    // With the editor at x = 100 and the menu at x = 80, the editor is drawn at 20 and the menu at
    // 0.
    const auto area = editorArea.getUnion (menu->getScreenBounds());
    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.drawImageAt (editor.createComponentSnapshot (editor.getLocalBounds()), editorArea.getX() - area.getX(),
                       editorArea.getY() - area.getY());
        g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds()), menu->getScreenX() - area.getX(),
                       menu->getScreenY() - area.getY());
    }
    // saveScreenshotIn is given a component, so the picture is wrapped in one of exactly its size
    // and is not scaled.
    juce::ImageComponent holder;
    holder.setImage (picture);
    holder.setSize (picture.getWidth(), picture.getHeight());
    saveScreenshotIn ("ara", holder, "track-selector-duplicates");
}
} // namespace lyrax::test
