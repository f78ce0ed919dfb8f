/*
 * Checks the non-ARA editor view together with its real surroundings. A test first puts its input
 * into the stored UI state, the app settings or the capture folder, then calls openView() and
 * reads back what reached the toolbar, workspace, note editor, renderer and shared state. That
 * order matters wherever a restore is tested, since the stored values have to be there when the
 * view opens. Some reactions arrive through the message loop, so those tests pump messages before
 * they look. The last tests cover a capture that is cut short by closing the editor and one that
 * cannot start.
 */
#include "nonara/LyraxNonAraEditorView.h"

#include "editor/LyraxToolbarFactory.h"
#include "editor/SnapToComboToolbarItem.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/nonara/support/NonAraViewTestSupport.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

class NonAraEditorViewTest : public ::testing::Test,
                             public lyrax::test::NonAraViewFixture
{
protected:
    // Needs an open view whose toolbar holds the capture item, because the result of the search is
    // dereferenced at once.
    juce::ToolbarItemComponent& captureButton() { return *view->m_toolbar.findItemById (LyraxToolbarFactory::captureItem); }
};

TEST_F (NonAraEditorViewTest, AFreshEditorEditsATrackNamedByANewIdentifier)
{
    openView();
    // A copy rather than a reference, since it is compared with the name that the second opening
    // makes.
    const auto first = view->m_editingTrack;
    // Thirty-two lower-case hex digits are the form of a juce::Uuid written without dashes.
    EXPECT_EQ (first.length(), 32);
    EXPECT_TRUE (first.containsOnly ("0123456789abcdef"));
    EXPECT_GE (state->pitchModel.GetIndexOfGroup (first), 0);
    EXPECT_EQ (renderer->getEditedTrackName(), first);
    EXPECT_EQ (noteEditor().editedTracks, juce::StringArray (first));
    EXPECT_EQ (header().editedTracks, juce::StringArray (first));
    EXPECT_EQ (workspace().getLanes().size(), 1u);

    // An empty tree carries no track name over from the first opening, so the view has to make
    // another identifier.
    uiState = juce::ValueTree ("pluginState");
    openView();
    EXPECT_EQ (view->m_editingTrack.length(), 32);
    EXPECT_NE (view->m_editingTrack, first);
}

TEST_F (NonAraEditorViewTest, RestoresTheEditedTrackAndTheVisibleRanges)
{
    struct Case
    {
        const char* what;
        // A void var means that the property is not written at all, which is a different case from
        // storing unusable text.
        juce::var track, visTime, visNote;
        juce::String editedTrack;
        juce::Range<double> time, notes;
    };
    // Ranges are stored as "start|end". A time of 5|6.5 spans 1.5 seconds and is kept, while 5|5.8
    // spans 0.8 and gives the default of 0 to 10. The empty note range 40|40 falls back to 0 to
    // 783, but 1|2 is short and still valid. Separators are dropped from a track name, so Dr|ums|
    // is edited as Drums; the same character joins track and clip in the state's clip names.
    const std::vector<Case> cases {
        { "a stored track and ranges", "Drums", "5|6.5", "20|60", "Drums", { 5.0, 6.5 }, { 20.0, 60.0 } },
        { "a visible time of one second or less", "Drums", "5|5.8", "20|60", "Drums", { 0.0, 10.0 }, { 20.0, 60.0 } },
        { "nothing stored but the track", "Drums", {}, {}, "Drums", { 0.0, 10.0 }, { 0.0, 783.0 } },
        { "an empty note range", "Drums", "0|30", "40|40", "Drums", { 0.0, 30.0 }, { 0.0, 783.0 } },
        { "a track name with separators", "Dr|ums|", "0|30", "1|2", "Drums", { 0.0, 30.0 }, { 1.0, 2.0 } },
        { "garbage", "Kit", "abc", "x|y|z", "Kit", { 0.0, 10.0 }, { 0.0, 783.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting from a new tree keeps one case's properties out of the next. Otherwise "nothing
        // stored but the track" would still find the ranges of the case before it.
        uiState = juce::ValueTree ("pluginState");
        if (! c.track.isVoid())
            uiState.setProperty ("editingTrack", c.track, nullptr);
        if (! c.visTime.isVoid())
            uiState.setProperty ("visTime", c.visTime, nullptr);
        if (! c.visNote.isVoid())
            uiState.setProperty ("visNote", c.visNote, nullptr);

        openView();
        EXPECT_EQ (view->m_editingTrack, c.editedTrack);
        EXPECT_EQ (view->m_viewModel.visibleRange, c.time);
        EXPECT_EQ (noteEditor().verticalVisible, c.notes);
    }
}

TEST_F (NonAraEditorViewTest, RestoresOnlyAFourPartSnapChoice)
{
    // The first part comes back as the choice's id and the second as its label. The three-part
    // value further down must be ignored as a whole.
    state->appSettings.properties->setValue ("SnapSettings", "5|1/16|0.25|0");
    openView();
    auto& selector = view->m_toolbar.factory.snapSelector->selector;
    // The combo box gets its text through the message loop, so the selection is waited for before
    // the choice is read.
    ASSERT_TRUE (pumpUntil ([&] { return selector.comboBox.getText() == "1/16"; }));
    EXPECT_EQ (view->m_snapChoice.id, 5);
    EXPECT_EQ (view->m_snapChoice.label, "1/16");

    closeView();
    state->appSettings.properties->setValue ("SnapSettings", "7|1/32|0.125");
    openView();
    // Time for a wrong restore to show itself. Without the pumping the two checks below could pass
    // merely because nothing had been delivered yet.
    pumpMessages (50);
    EXPECT_NE (view->m_toolbar.factory.snapSelector->selector.comboBox.getText(), "1/32");
    EXPECT_NE (view->m_snapChoice.label, "1/32");
}

// Clips the state records for the track are shown when the editor opens; a name the state
// holds no data for is passed over.
TEST_F (NonAraEditorViewTest, ReopeningShowsTheTracksClipsAndSkipsNamesWithoutData)
{
    uiState.setProperty ("editingTrack", "Drums", nullptr);
    writeCapture ("a.wav", 1.0);
    writeCapture ("b.wav", 1.0);
    // The track comes before its clips, because adding a clip to an unknown track lists the name
    // without creating the track.
    state->AddNewTrack ("Drums");
    state->AddClipToTrack ("Drums", "a.wav", 2.0, 1.0);
    state->AddClipToTrack ("Drums", "b.wav", 5.0, 1.0);
    state->RemoveClip ("Drums", "b.wav"); // the track model still lists it; the state has no data

    openView();
    const auto& lane = *workspace().getLanes().begin()->second;
    ASSERT_EQ (lane.getClips().size(), 1u);
    EXPECT_EQ (lane.getClips()[0]->clipName, "a.wav");
    EXPECT_EQ (lane.getClips()[0]->start, 2.0);
    // The last argument of AddClipToTrack is a length, so the end is 2.0 + 1.0.
    EXPECT_EQ (lane.getClips()[0]->end, 3.0);
}

TEST_F (NonAraEditorViewTest, EditingTheEditedTrackAgainOnlyReportsTheNoteEditorsState)
{
    uiState.setProperty ("editingTrack", "Drums", nullptr);
    writeCapture ("a.wav", 1.0);
    openView();
    state->AddClipToTrack ("Drums", "a.wav", 0.0, 1.0);
    ASSERT_EQ (workspace().getLanes().begin()->second->getClips().size(), 1u);

    // The note editor now has something to report. A second EditTrack for the same name must pass
    // that on, seen as the lanes being enabled, without adding the clip twice or putting a second
    // "Drums" into editedTracks.
    noteEditor().shownLayers = true;
    view->EditTrack ("Drums");
    EXPECT_EQ (workspace().getLanes().begin()->second->getClips().size(), 1u);
    EXPECT_EQ (noteEditor().editedTracks, juce::StringArray ("Drums"));
    EXPECT_TRUE (workspace().getLaneContainer().isEnabled());
}

TEST_F (NonAraEditorViewTest, TheHostHearsOfChangesOnlyWhileSomethingIsLeftToUndo)
{
    // An action without effect that reports success both ways; juce::UndoManager keeps an action
    // in its history only if perform() returns true.
    struct Edit : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };

    openView();
    auto& undo = view->m_undoManager;
    undo.beginNewTransaction();
    // The undo manager takes ownership of the action.
    undo.perform (new Edit());
    ASSERT_TRUE (pumpUntil ([&] { return processor.signals == 1; }));

    // Undoing is a change as well, but it leaves nothing to undo, so the count must still be 1
    // after the messages have been delivered. The redo below puts the action back and brings the
    // second signal.
    undo.undo();
    pumpMessages (50);
    EXPECT_EQ (processor.signals, 1);

    undo.redo();
    ASSERT_TRUE (pumpUntil ([&] { return processor.signals == 2; }));
}

TEST_F (NonAraEditorViewTest, TheToolbarTakesTheTopFiftySixPixelsOrAllOfAShortWindow)
{
    // The strip is the smaller of 56 and the height: at 600 the workspace gets the remaining 544
    // pixels, at 40 the toolbar takes everything and the workspace is 0 high.
    for (const auto& [height, strip] : std::vector<std::pair<int, int>> { { 600, 56 }, { 56, 56 }, { 40, 40 }, { 0, 0 } })
    {
        SCOPED_TRACE (height);
        openView();
        window->clearContentComponent(); // the window keeps a minimum size of its own
        view->setSize (800, height);
        EXPECT_EQ (view->m_toolbar.getBounds(), juce::Rectangle<int> (0, 0, 800, strip));
        EXPECT_EQ (workspace().getBounds(), juce::Rectangle<int> (0, strip, 800, height - strip));
    }
}

TEST_F (NonAraEditorViewTest, TheNoteEditorsReportsReachTheWorkspaceAndTheToolbar)
{
    openView();
    auto& overlay = workspace().getCaptureOverlay();
    EXPECT_TRUE (overlay.isVisible()); // nothing to show yet
    EXPECT_FALSE (workspace().getLaneContainer().isEnabled());

    noteEditor().announce (true, true);
    EXPECT_TRUE (workspace().getLaneContainer().isEnabled());
    EXPECT_TRUE (overlay.isVisible()); // only a stop hides it

    // The lanes follow the reports in both directions; having been enabled once does not keep them
    // so.
    noteEditor().announce (false, false);
    EXPECT_FALSE (workspace().getLaneContainer().isEnabled());
}

TEST_F (NonAraEditorViewTest, ClipAndNoteColoursFollowTheSettings)
{
    uiState.setProperty ("editingTrack", "Drums", nullptr);
    writeCapture ("a.wav", 1.0);
    openView();
    state->AddClipToTrack ("Drums", "a.wav", 0.0, 1.0);

    // Colours are stored as hex text with alpha first. The clip is already in its lane here, so
    // the new colour has to reach existing clips and not just later ones.
    state->appSettings.properties->setValue ("WaveformColor", "ff102030");
    state->appSettings.properties->setValue ("MidiNoteColor", "ff405060");
    view->appSettingsChanged();

    const auto& lane = *workspace().getLanes().begin()->second;
    EXPECT_EQ (lane.getLaneColour(), juce::Colour (0xff102030));
    EXPECT_EQ (lane.getClips()[0]->colour, juce::Colour (0xff102030));
}

// Closing the editor while a capture runs stops it first: the take becomes a clip.
TEST_F (NonAraEditorViewTest, ClosingWhileArmedKeepsTheTake)
{
    uiState.setProperty ("editingTrack", "Drums", nullptr);
    openView();
    view->OnCapture (true);
    ASSERT_TRUE (renderer->isCaptureActive());

    juce::AudioBuffer<float> block (2, 480);
    block.clear();
    // Each block holds 480 frames and moves the host on by 0.01 s, which fits 48 kHz. A hundred of
    // them make 48000 frames, so the take runs from 3.0 to 4.0.
    for (int i = 0; i < 100; ++i)
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        position.setTimeInSeconds (3.0 + i * 0.01);
        renderer->renderBlock (block, true, 3.0 + i * 0.01, position);
    }

    closeView();
    EXPECT_FALSE (renderer->isCaptureActive());
    const auto names = state->GetClipNamesForTrack ("Drums");
    ASSERT_EQ (names.size(), 1u);
    // Listed names have the form "track|file", while the lookup wants the file part alone, without
    // the separator.
    const auto clip = state->GetAudioClipData ("Drums", names[0].fromFirstOccurrenceOf ("|", false, false));
    ASSERT_NE (clip, nullptr);
    EXPECT_DOUBLE_EQ (clip->start, 3.0);
    EXPECT_DOUBLE_EQ (clip->end, 4.0);
}

// Adds nothing to the fixture. The separate suite name lets a test filter pick out or leave out
// the tests that open a real warning window.
class NonAraEditorViewXDisplay : public NonAraEditorViewTest
{
};

// A capture that cannot start puts the toolbar's switch back to "Capture Audio".
TEST_F (NonAraEditorViewXDisplay, TheCaptureSwitchComesBackWhenNoCaptureCanStart)
{
    // A plain file stands where the parent folder should be, so "Captures" cannot be created below
    // it, whatever rights the user running the test has.
    const auto blocker = temporary.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    state->appSettings.SetCaptureFolder (blocker.getChildFile ("Captures").getFullPathName());
    openView();

    lyrax::test::ScopedLogCapture log;
    // No notification is sent, so the switch is on without its handler having run; the next line
    // makes the one call to OnCapture.
    captureButton().setToggleState (true, juce::dontSendNotification); // as a click leaves it
    view->OnCapture (true);
    EXPECT_FALSE (captureButton().getToggleState());
    EXPECT_FALSE (renderer->isCaptureActive());
    EXPECT_FALSE (workspace().getCaptureOverlay().isArmed());
    EXPECT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (view->getCaptureCommand().getWarningBox().isOpen());
}
} // namespace
