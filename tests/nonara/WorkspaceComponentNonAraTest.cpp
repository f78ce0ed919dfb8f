/*
 * Opens the capture view on one track and checks its workspace from outside: layout, song length,
 * clip hits, missing audio, cached waveforms, the play head, and mouse, wheel and menu input.
 * Clips are added to and removed from the plug-in state, and the tests then look at the lane and
 * the view model, pumping messages where the change arrives later. Play-head tests set a time and
 * call the timer step by hand, so no real clock is involved. Input tests send events through the
 * window and find the popup menu among the desktop's windows. A stub note editor announces whether
 * it is enabled and counts the gestures passed to it.
 */
#include "nonara/WorkspaceComponentNonAra.h"

#include "model/LyraxDrumThemes.h"
#include "tests/nonara/support/NonAraViewTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;
using Rect = juce::Rectangle<int>;

// The view state, the clip calls and the expected clip names ("Drums|b.wav") have to agree on this
// name.
constexpr const char* kTrack = "Drums";
constexpr int workerTimeoutMs = 30000; // the waveform worker runs at low priority on a busy machine

/** The editor of the track "Drums", with the note editor showing layers so that the
    workspace works. */
class WorkspaceTest : public ::testing::Test,
                      public lyrax::test::NonAraViewFixture
{
protected:
    // The order matters: the track is set before the view opens on it, and the layers are
    // announced before the stop, because only a stop with layers shown removes the instructions.
    WorkspaceTest()
    {
        uiState.setProperty ("editingTrack", kTrack, nullptr);
        openView (1000, 600);
        noteEditor().announce (true, true);
        view->OnCapture (false); // a stop with layers shown takes the instructions away
    }

    // Takes the first lane without checking that there is one, so it is usable only while the view
    // is open on a track that has a lane. After openView or closeView, earlier references are
    // stale.
    TrackView& lane() { return *workspace().getLanes().begin()->second; }

    /** Records a captured clip of the track, which the workspace then shows. */
    void addClip (const juce::String& name, double start, double length, bool writeFile = true)
    {
        // The file is written before the clip is added, so the audio is there when the lane looks
        // for it. With writeFile false the clip is recorded without any audio.
        if (writeFile)
            writeCapture (name, length);
        state->AddClipToTrack (kTrack, name, start, length);
    }

    /** The lane's x of a time, in the lane's coordinates. */
    float xOf (double seconds)
    {
        // A linear map from the visible range to the lane's width. With 0 to 8 s visible over 800
        // pixels, 1.5 s lands at x = 150. The visible range must not be empty, since its length is
        // the divisor.
        const auto visible = view->m_viewModel.visibleRange;
        return (float) ((seconds - visible.getStart()) * lane().getWidth() / visible.getLength());
    }

    /** Sets the play-head time the next timer step reads. */
    void playHeadAt (double seconds)
    {
        playHead.timeInSeconds = seconds;
        // Without this mark the cached display time could be used again and the new time would go
        // unnoticed.
        playHead.displayTimeCache->needsRefresh = true;
    }
};

// The Part's example and a few sizes down to nothing: every part keeps its place and no
// size goes below zero.
TEST_F (WorkspaceTest, LaysOutItsPartsAndNeverGoesNegative)
{
    struct Case
    {
        // The expected bounds are in each part's parent coordinates, in the order in which the
        // test checks them.
        int width, height;
        Rect bars, ruler, header, lanes, noteHeader, noteEditor, horizontal, vertical, overlay;
    };
    // At 600 x 400 the left column takes 146 and the scrollbar 12, leaving 600 - 146 - 12 = 442;
    // below the 35 and 80 high rows and above the 12 high scrollbar, 273 remain. At 150 x 100 the
    // column is cut to 150 - 12 = 138 and the lanes to 88 - 35 = 53, with nothing left for the
    // note editor. At 10 x 5 even the scrollbars' 12 does not fit, so they shrink to 10 and 5 and
    // all else is empty.
    const std::vector<Case> cases {
        { 600, 400, { 0, 0, 146, 35 }, { 146, 0, 442, 35 }, { 0, 35, 146, 80 }, { 146, 35, 442, 80 }, { 0, 115, 146, 273 }, { 146, 115, 442, 273 }, { 146, 388, 442, 12 }, { 588, 115, 12, 273 }, { 146, 0, 442, 388 } },
        { 150, 100, { 0, 0, 138, 35 }, { 138, 0, 0, 35 }, { 0, 35, 138, 53 }, { 138, 35, 0, 53 }, { 0, 88, 138, 0 }, { 138, 88, 0, 0 }, { 146, 88, 0, 12 }, { 138, 88, 12, 0 }, { 138, 0, 0, 88 } },
        { 10, 5, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 10, 0, 0, 5 }, { 0, 0, 10, 0 }, { 0, 0, 0, 0 } },
    };

    auto& w = workspace();
    // The fixture's stop took the overlay away, so it is shown again to be laid out with the rest;
    // it must cover the same area as the timeline overlay.
    w.getCaptureOverlay().showIn (w);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // A changed size lays the children out before setSize returns, so the bounds can be read
        // without pumping.
        w.setSize (c.width, c.height);
        EXPECT_EQ (w.getBarsHeader().getBounds(), c.bars);
        EXPECT_EQ (w.getRuler().getBounds(), c.ruler);
        EXPECT_EQ (w.getTrackHeaders().begin()->second->getBounds(), c.header);
        EXPECT_EQ (w.getLaneContainer().getBounds(), c.lanes);
        EXPECT_EQ (w.getNoteEditorHeader().getBounds(), c.noteHeader);
        EXPECT_EQ (w.getNoteEditor().getBounds(), c.noteEditor);
        EXPECT_EQ (w.getHorizontalScrollbar().getBounds(), c.horizontal);
        EXPECT_EQ (w.getVerticalScrollbar().getBounds(), c.vertical);
        EXPECT_EQ (w.getTimelineOverlay().getBounds(), c.overlay);
        EXPECT_EQ (w.getCaptureOverlay().getBounds(), c.overlay);
    }
}

// The end is the latest clip end plus one second, worked out again after each addition and
// removal.
TEST_F (WorkspaceTest, TheSongRunsOneSecondPastTheLastClip)
{
    // The clip ends at 2 + 3 = 5 s, so the song runs to 6 s.
    addClip ("a.wav", 2.0, 3.0);
    ASSERT_TRUE (pumpUntil ([&] { return view->m_viewModel.totalRange == juce::Range<double> (0.0, 6.0); }));

    // This clip ends at 1.5 s and must not shorten the song. Nothing is expected to change, so a
    // short pump gives a wrong update time to show itself.
    addClip ("b.wav", 0.5, 1.0);
    pumpMessages (20);
    EXPECT_EQ (view->m_viewModel.totalRange, juce::Range<double> (0.0, 6.0));

    // With the longer clip gone, b's end at 1.5 s counts and gives 2.5 s. With no clip left, one
    // second remains, so the range never becomes empty.
    state->pitchModel.RemoveClip (kTrack, "a.wav");
    ASSERT_TRUE (pumpUntil ([&] { return view->m_viewModel.totalRange == juce::Range<double> (0.0, 2.5); }));
    state->pitchModel.RemoveClip (kTrack, "b.wav");
    ASSERT_TRUE (pumpUntil ([&] { return view->m_viewModel.totalRange == juce::Range<double> (0.0, 1.0); }));
    EXPECT_TRUE (lane().getClips().empty());
}

TEST_F (WorkspaceTest, TheLastAddedClipWinsAHitInAnOverlap)
{
    // The clips cover 1 to 4 s and 2 to 5 s, so they share 2 to 4 s.
    addClip ("a.wav", 1.0, 3.0);
    addClip ("b.wav", 2.0, 3.0);
    struct Case
    {
        double time;
        int hit;
    };
    // The result is an index into the lane's clips, or -1 for none. A start belongs to its clip
    // and an end does not: 1.0 hits clip 0, while 5.0 hits nothing. At 2.0 and 3.5 both clips
    // match and the later index wins.
    for (const auto& c : { Case { 0.5, -1 }, Case { 1.0, 0 }, Case { 1.9, 0 }, Case { 2.0, 1 }, Case { 3.5, 1 },
                           Case { 4.99, 1 }, Case { 5.0, -1 } })
    {
        SCOPED_TRACE (c.time);
        EXPECT_EQ (lane().findClipAt (c.time), c.hit);
    }
}

// Clip names are file names inside the capture folder: a missing file and a name that is
// not a plain file name both show as missing audio, and the latter is never read.
TEST_F (WorkspaceTest, MissingAudioAndNamesOutsideTheCaptureFolderShowAsNotFound)
{
    // A real, readable copy stands outside the folder, so its clip can only count as missing
    // because of its name.
    const auto outside = temporary.getChildFile ("outside.wav");
    writeCapture ("present.wav", 1.0).copyFileTo (outside);
    addClip ("present.wav", 0.0, 1.0);
    addClip ("gone.wav", 1.0, 1.0, false);
    addClip ("../outside.wav", 2.0, 1.0, false);
    ASSERT_TRUE (captureFolder.getChildFile ("empty.wav").create()); // what a refused writer leaves
    addClip ("empty.wav", 3.0, 1.0, false);

    // The indices below follow the order of adding: 0 present, 1 gone, 2 outside, 3 empty.
    const auto& clips = lane().getClips();
    ASSERT_EQ (clips.size(), 4u);
    // The absent and the empty file are found out by the worker, so the test waits for both with
    // the long timeout.
    EXPECT_TRUE (pumpUntil ([&] { return clips[1]->isAudioMissing() && clips[3]->isAudioMissing(); }, workerTimeoutMs));
    EXPECT_TRUE (clips[2]->isAudioMissing());
    // No source and no cache entry together show that the outside file was never asked for.
    EXPECT_EQ (clips[2]->source, nullptr);
    EXPECT_FALSE (state->waveformCacheNonAra.contains (outside));
    // Gives the good clip time to be marked as missing by mistake before it is checked.
    pumpMessages (100);
    EXPECT_FALSE (clips[0]->isAudioMissing());
}

// The limit of twenty applies to waveforms that no clip uses any more, not to those still on a
// lane.
TEST_F (WorkspaceTest, TwentyOneDeletedClipsLeaveTwentyCachedWaveforms)
{
    for (int i = 0; i < 21; ++i)
        addClip ("clip" + juce::String (i) + ".wav", i, 0.5);
    // All 21 clips are in use, so all 21 entries stay although that is above twenty.
    ASSERT_EQ (state->waveformCacheNonAra.getNumEntries(), 21u);

    for (int i = 0; i < 21; ++i)
        state->pitchModel.RemoveClip (kTrack, "clip" + juce::String (i) + ".wav");
    // The last removal makes 21 unused entries, one too many, and the one released first, clip0,
    // is dropped.
    EXPECT_EQ (state->waveformCacheNonAra.getNumEntries(), 20u);
    EXPECT_FALSE (state->waveformCacheNonAra.contains (captureFolder.getChildFile ("clip0.wav")));
}

// The play-head step: nothing while the time stands still or the note editor is disabled;
// otherwise the line and the marker move, and the view follows only while no press is held.
TEST_F (WorkspaceTest, ThePlayHeadStepMovesTheLineAndFollowsOnlyWithoutAPressHeld)
{
    auto& w = workspace();
    auto& vm = view->m_viewModel;
    auto& line = w.getTimelineOverlay().getPlayheadMarker();
    // Without clips the song is one second long, so the total is widened before a ten-second
    // window is asked for.
    vm.setTotalRange ({ 0.0, 100.0 });
    vm.setVisibleRange ({ 0.0, 10.0 });

    playHeadAt (5.0);
    w.timerCallback();
    EXPECT_TRUE (line.isVisible());
    // The line's component starts one pixel left of the time. For an overlay 800 wide, 5 s of 10 s
    // gives 400 - 1 = 399.
    EXPECT_EQ (line.getX(), (int) (5.0 * w.getTimelineOverlay().getWidth() / 10.0) - 1);

    // A held press: the line moves, the view does not.
    vm.beginUserInteraction();
    // 30 s lies outside the visible 0 to 10 s, so a view that followed would have to move.
    playHeadAt (30.0);
    w.timerCallback();
    EXPECT_EQ (vm.visibleRange, juce::Range<double> (0.0, 10.0));
    vm.endUserInteraction();

    // Time unchanged: nothing, even with the press released.
    w.timerCallback();
    EXPECT_EQ (vm.visibleRange, juce::Range<double> (0.0, 10.0));

    // The step at 30 s has already used up that time, so a new one is needed before the view can
    // follow. Only the fact that 31 s becomes visible is checked, not where in the view it lands.
    playHeadAt (31.0);
    w.timerCallback();
    EXPECT_TRUE (vm.visibleRange.contains (31.0));

    // Disabled note editor: nothing.
    noteEditor().announce (false, false);
    // 80 s is inside the total but well away from the view, so any following would show against
    // this saved range.
    const auto before = vm.visibleRange;
    playHeadAt (80.0);
    w.timerCallback();
    EXPECT_EQ (vm.visibleRange, before);
}

TEST_F (WorkspaceTest, NoPlayHeadLineWhileTheVisibleLengthIsNotPositive)
{
    auto& w = workspace();
    // Written straight to the field to get an empty range. The play head stands exactly on it, and
    // a position computed from it would divide by zero.
    view->m_viewModel.visibleRange = { 5.0, 5.0 };
    playHeadAt (5.0);
    w.timerCallback();
    EXPECT_FALSE (w.getTimelineOverlay().getPlayheadMarker().isVisible());
}

// Uses the lane container alone, without a view, so nothing else can add white pixels to the
// picture.
TEST_F (WorkspaceTest, TheHintShowsOnlyWhileNoLaneExists)
{
    WaveformsViewNonAra lanes;
    lanes.setSize (600, 80);
    // The hint is recognised by its colour: one exactly white pixel is enough, and the search ends
    // there.
    const auto whiteIn = [] (const juce::Image& image) {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == juce::Colours::white)
                    return true;
        return false;
    };
    EXPECT_TRUE (whiteIn (lanes.createComponentSnapshot (lanes.getLocalBounds())));

    // An empty component paints nothing itself, so white can only come from the hint. Being
    // declared after the container, it is destroyed first and leaves its parent cleanly.
    juce::Component laneStandIn;
    lanes.addAndMakeVisible (laneStandIn);
    EXPECT_FALSE (whiteIn (lanes.createComponentSnapshot (lanes.getLocalBounds())));
}

// The channels do not count equally: a green of only 0xa0 is bright enough for black text, while
// full blue is dark and takes white. For greys the change lies between 0x60 and 0x80.
TEST_F (WorkspaceTest, TextOnClipsIsBlackOverBrightColoursAndWhiteOverDarkOnes)
{
    for (const auto& [colour, text] : std::vector<std::pair<juce::Colour, juce::Colour>> {
             { juce::Colours::white, juce::Colours::black },
             { juce::Colours::yellow, juce::Colours::black },
             { juce::Colour (0xff00a000), juce::Colours::black },
             { juce::Colours::blue, juce::Colours::white },
             { juce::Colours::black, juce::Colours::white },
             { juce::Colour (0xff808080), juce::Colours::black },
             { juce::Colour (0xff606060), juce::Colours::white } })
    {
        SCOPED_TRACE (colour.toDisplayString (false));
        EXPECT_EQ (TrackView::textColourFor (colour), text);
    }
}

//==============================================================================
class WorkspaceXDisplay : public WorkspaceTest
{
protected:
    /** The menu window opened last, if any. */
    juce::Component* openMenuWindow()
    {
        // Searches from the last desktop component down and skips the fixture's own window. It
        // gives null until a menu is showing, so tests poll it while pumping messages.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != window.get() && c->isShowing())
                return c;
        return nullptr;
    }

    /** Chooses the menu's last item ("Delete Clip(s)") with the keys. */
    void chooseDelete()
    {
        // Needs an open menu, since the pointer is used unchecked. With no item highlighted yet,
        // the up key goes to the last one and return chooses it.
        PeerInput keys (*openMenuWindow());
        keys.pressKey (juce::KeyPress (juce::KeyPress::upKey));
        keys.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    }

    static constexpr auto rightButton = juce::ModifierKeys::rightButtonModifier;
};

// The clips cover 1 to 2 s and 3 to 4 s, so 1.5 and 3.5 hit their middles and 2.5 falls in the
// gap.
TEST_F (WorkspaceXDisplay, ClicksSelectShiftAddsAndEmptySpaceClears)
{
    addClip ("a.wav", 1.0, 1.0);
    addClip ("b.wav", 3.0, 1.0);
    const auto& clips = lane().getClips();
    PeerInput mouse (lane());

    mouse.click ({ xOf (1.5), 40.0f });
    EXPECT_TRUE (clips[0]->selected);
    EXPECT_FALSE (clips[1]->selected);

    mouse.click ({ xOf (3.5), 40.0f });
    EXPECT_FALSE (clips[0]->selected);
    EXPECT_TRUE (clips[1]->selected);

    // Shift is passed together with the left button, because the argument holds the complete state
    // of the click. The clip selected before stays selected.
    mouse.click ({ xOf (1.5), 40.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (clips[0]->selected);
    EXPECT_TRUE (clips[1]->selected);

    mouse.click ({ xOf (2.5), 40.0f });
    EXPECT_FALSE (clips[0]->selected);
    EXPECT_FALSE (clips[1]->selected);
    // Every press must have ended its interaction; one left open would keep the view from
    // following the play head.
    EXPECT_EQ (view->m_viewModel.userInteractionCount, 0);
}

// A right click selects the clip and opens the menu, whose first item is a disabled
// title; "Delete Clip(s)" removes every selected clip of the lane.
TEST_F (WorkspaceXDisplay, DeleteRemovesEverySelectedClipOfTheLane)
{
    addClip ("a.wav", 1.0, 1.0);
    addClip ("b.wav", 3.0, 1.0);
    addClip ("c.wav", 5.0, 1.0);
    PeerInput mouse (lane());
    mouse.click ({ xOf (1.5), 40.0f });
    // The right click lands on a clip not yet selected and adds it to the selection, leaving a.wav
    // selected, so both are deleted and b.wav stays.
    mouse.click ({ xOf (5.5), 40.0f }, rightButton);
    ASSERT_TRUE (pumpUntil ([&] { return openMenuWindow() != nullptr; }));
    EXPECT_TRUE (lane().getClips()[2]->selected);

    pumpMessages (50); // the menu fades in
    lyrax::test::saveScreenshotIn ("nonara", *openMenuWindow(), "clip-menu", 2.0f);
    chooseDelete();

    // The menu answers through the message loop, so the removal is waited for rather than checked
    // at once.
    ASSERT_TRUE (pumpUntil ([&] { return lane().getClips().size() == 1; }));
    EXPECT_EQ (lane().getClips()[0]->clipName, "b.wav");
    EXPECT_EQ (state->GetClipNamesForTrack (kTrack), std::vector<juce::String> { "Drums|b.wav" });
}

// The chosen item must not reach into a lane that no longer exists, and the clip must survive in
// the state, which outlives the view.
TEST_F (WorkspaceXDisplay, AMenuAnsweredAfterTheEditorClosedDoesNothing)
{
    addClip ("a.wav", 1.0, 1.0);
    PeerInput (lane()).click ({ xOf (1.5), 40.0f }, rightButton);
    ASSERT_TRUE (pumpUntil ([&] { return openMenuWindow() != nullptr; }));
    // The safe pointer turns null if the menu is deleted along with the view, so the test can tell
    // whether there is still a menu to answer.
    juce::Component::SafePointer<juce::Component> menu (openMenuWindow());

    closeView();
    if (menu != nullptr && menu->isShowing()) // the menu may close with its owner
    {
        PeerInput keys (*menu);
        keys.pressKey (juce::KeyPress (juce::KeyPress::upKey));
        keys.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    }
    // Lets a late answer from the menu be delivered before the clips are counted.
    pumpMessages (100);
    EXPECT_EQ (state->GetClipNamesForTrack (kTrack).size(), 1u);
}

// The lanes do not handle these gestures themselves but pass them on, and only while the note
// editor is enabled.
TEST_F (WorkspaceXDisplay, WheelAndPinchOverTheLanesGoToTheEnabledNoteEditor)
{
    addClip ("a.wav", 1.0, 1.0);
    auto& lanes = workspace().getLaneContainer();
    const auto centre = lanes.getLocalBounds().getCentre().toFloat();

    PeerInput (lanes).wheel (centre, 0.0f, 0.5f);
    EXPECT_EQ (noteEditor().wheels, 1);
    // The pinch is handed to the component directly as a made-up event, while the wheel travels
    // through the window.
    lanes.mouseMagnify (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &lanes, &lanes, juce::Time::getCurrentTime(), centre,
                                          juce::Time::getCurrentTime(), 1, false),
                        1.5f);
    EXPECT_EQ (noteEditor().magnifies, 1);

    // Once the note editor is disabled, the same wheel turn must leave its count at 1.
    noteEditor().announce (false, false);
    PeerInput (lanes).wheel (centre, 0.0f, 0.5f);
    EXPECT_EQ (noteEditor().wheels, 1);
}

// The lane with a selected clip, an unselected one and one whose audio is missing; the
// whole editor with the instructions and while armed.
TEST_F (WorkspaceXDisplay, Screenshots)
{
    addClip ("a.wav", 0.5, 2.0);
    addClip ("b.wav", 3.0, 1.5);
    addClip ("gone.wav", 5.0, 2.0, false);
    // Eight seconds show all three clips, the last of which ends at 7 s. The range is set before
    // the click because xOf depends on it.
    view->m_viewModel.setVisibleRange ({ 0.0, 8.0 });
    PeerInput (lane()).click ({ xOf (1.0), 40.0f });
    ASSERT_TRUE (pumpUntil ([&] { return lane().getClips()[2]->isAudioMissing(); }, workerTimeoutMs));
    pumpMessages (300); // the waveforms are read

    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        state->sharedLookAndFeel->lookAndFeel.applyTheme (*theme);
        lyrax::test::saveScreenshotIn ("nonara", workspace().getLaneContainer(), juce::String ("lane-") + theme->id);
    }

    // A fresh state with a track that has no clips, opened without the constructor's announcement
    // and stop, keeps the instructions on screen.
    uiState = juce::ValueTree ("pluginState");
    uiState.setProperty ("editingTrack", "Empty", nullptr);
    openView (1000, 600);
    for (const auto* theme : { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed })
    {
        state->sharedLookAndFeel->lookAndFeel.applyTheme (*theme);
        lyrax::test::saveScreenshotIn ("nonara", *view, juce::String ("editor-instructions-") + theme->id);
        view->OnCapture (true);
        lyrax::test::saveScreenshotIn ("nonara", *view, juce::String ("editor-ready-") + theme->id);
        // The overlay is told of playing by hand, with the play head already set to match, so both
        // agree when the picture is taken.
        playHead.isPlaying = true;
        workspace().getCaptureOverlay().onIsPlayingChanged (true);
        pumpMessages (100);
        lyrax::test::saveScreenshotIn ("nonara", *view, juce::String ("editor-in-progress-") + theme->id);
        // Playing ends before capture is stopped, so the second theme starts from the same state
        // as the first.
        playHead.isPlaying = false;
        view->OnCapture (false);
    }
    // The look and feel is shared, so the loop's last theme is not left behind in it.
    state->sharedLookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
}
} // namespace
