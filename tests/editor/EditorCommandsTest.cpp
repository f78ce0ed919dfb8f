/*
 * Tests how the editor view lists, describes and carries out its commands. An EditorFixture
 * supplies the view; infoFor reads a command's name, keys and flags, and invokeDirectly runs it
 * through the command manager. Results are read from the visible range, from the calls noted by
 * the note editor, or from the view's own events. Zooming and scrolling need an edited track, so
 * those tests call editNewTrack first. The last test sends real key presses to a focused window
 * instead.
 */
#include "tests/editor/EditorTestSupport.h"
#include "tests/model/timeline/AraTimelineFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"

#include <gtest/gtest.h>

using namespace lyrax::test;
namespace Cmd = EditorCommandIds;
namespace Std = juce::StandardApplicationCommandIDs;

namespace
{
class EditorCommandsTest : public ::testing::Test
{
protected:
    // Declared before view, which is a reference into it.
    EditorFixture editor { true, true, false };
    TestEditorView& view = *editor.view;
};

// Joins a command's default keys with a comma and a space. The Settings text "ctrl + ,, ctrl +
// shift + S" is therefore two keys: Ctrl with the comma key, and Ctrl+Shift+S.
juce::String keysOf (const juce::ApplicationCommandInfo& info)
{
    juce::StringArray keys;
    for (const auto& key : info.defaultKeypresses)
        keys.add (key.getTextDescription());
    return keys.joinIntoString (", ");
}
} // namespace

TEST_F (EditorCommandsTest, ListsItsThirtyFiveCommandsInOrder)
{
    juce::Array<juce::CommandID> ids;
    view.getAllCommands (ids);

    // Written as numbers, so a command constant that changes its value fails here as well as one
    // that changes its place. Those from 0x1002 to 0x1009 are the framework's standard ids, such
    // as 0x1008 for undo.
    const juce::Array<juce::CommandID> expected {
        0x302000, 0x200001, 0x200003, 0x200007, 0x200009, 0x300050, 0x20000a, 0x300074, 0x300075,
        0x300071, 0x300072, 0x302212, 0x302208, 0x302211, 0x302200, 0x302201, 0x302202, 0x302205,
        0x302224, 0x302206, 0x302207, 0x302216, 0x302217, 0x302213, 0x302214, 0x302215, 0x302225,
        0x302226, 0x1008, 0x1009, 0x1003, 0x1004, 0x1005, 0x1002, 0x1006
    };
    EXPECT_EQ (ids, expected);
}

TEST_F (EditorCommandsTest, InfosWithoutAndWithAnEditedTrack)
{
    // One expected command, with its state before and after a track is edited. "Undo " and "Redo "
    // end in a space because the transaction's name follows it, and here there is none. They stay
    // disabled even with a track, as there is nothing to undo or redo.
    struct Row
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        const char* keys;
        bool enabledWithoutTrack;
        bool enabledWithTrack;
    };

    // Keys are described as the framework describes Ctrl on Linux.
    const Row rows[] = {
        { Std::del, "Delete", "", "Editing", "", false, false },
        { Std::cut, "Cut", "", "Editing", "ctrl + X", false, false },
        { Std::copy, "Copy", "", "Editing", "ctrl + C", false, false },
        { Std::paste, "Paste", "", "Editing", "ctrl + V", false, false },
        { Std::selectAll, "Select All", "", "Editing", "ctrl + A", false, false },
        { Std::undo, "Undo ", "Undo", "Editing", "ctrl + Z", false, false },
        { Std::redo, "Redo ", "Redo", "Editing", "ctrl + shift + Z", false, false },
        { Cmd::about, "About Lyrax Dizud", "", "General", "", true, true },
        { Cmd::settings, "Settings...", "Show the settings dialog", "General", "ctrl + ,, ctrl + shift + S", true, true },
        { Cmd::documentation, "Documentation", "", "General", "", true, true },
        { Cmd::website, "Goto website", "", "General", "", true, true },
        { Cmd::followDawSelection, "Selection", "Make the current editing track follow selection in DAW", "General", "", true, true },
        { Cmd::toggleLoop, "Toggle Loop", "Toggle looping audio over the selected time", "Looping", "L", true, true },
        { Cmd::zoomIn, "Zoom in", "Zoom in on the song", "View", "cursor up", false, true },
        { Cmd::zoomOut, "Zoom out", "Zoom out on the song", "View", "cursor down", false, true },
        { Cmd::scrollLeft, "Scroll left", "Scroll song to the left", "View", "cursor left", false, true },
        { Cmd::scrollRight, "Scroll right", "scroll song to the right", "View", "cursor right", false, true },
        { Cmd::analyze, "Analyze", "Re-analyze audio to determine midi notes", "Analyzers", "", false, true },
    };

    // The round without a track has to come first, since the fixture keeps the track once
    // editNewTrack has been called.
    for (auto withTrack : { false, true })
    {
        if (withTrack)
            editor.editNewTrack ("Drums");

        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String::toHexString (row.id) + (withTrack ? " with a track" : " without a track"));
            const auto info = editor.infoFor (row.id);
            EXPECT_EQ (info.shortName, row.name);
            EXPECT_EQ (info.description, row.description);
            EXPECT_EQ (info.categoryName, row.category);
            EXPECT_EQ (keysOf (info), row.keys);
            // The framework stores a disabled bit, so a command is enabled when that bit is 0.
            EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0,
                       withTrack ? row.enabledWithTrack : row.enabledWithoutTrack);
        }
    }
}

TEST_F (EditorCommandsTest, UndoAndRedoNameTheirTransactionAndNeedARealTrack)
{
    // An action without effect. It has to return true, because the undo manager does not keep an
    // action whose perform fails.
    struct SetNothing : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };

    // The name goes in before the action, which then becomes part of that transaction. The undo
    // manager owns and deletes the action.
    view.m_undoManager.beginNewTransaction ("Move Notes");
    view.m_undoManager.perform (new SetNothing());

    // Not empty, yet no real track. Undo stays disabled although there is an action to undo, while
    // zooming is satisfied with any nonempty text.
    view.m_editingTrack = TestEditorView::noneTrackName;
    EXPECT_EQ (editor.infoFor (Std::undo).shortName, "Undo Move Notes");
    EXPECT_NE (editor.infoFor (Std::undo).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_EQ (editor.infoFor (Cmd::zoomIn).flags & juce::ApplicationCommandInfo::isDisabled, 0); // only tests for empty

    view.m_editingTrack = "Drums";
    EXPECT_EQ (editor.infoFor (Std::undo).flags & juce::ApplicationCommandInfo::isDisabled, 0);

    // The one transaction moves to the redo side, so redo takes over its name and becomes enabled
    // while undo has nothing left.
    view.m_undoManager.undo();
    EXPECT_EQ (editor.infoFor (Std::redo).shortName, "Redo Move Notes");
    EXPECT_EQ (editor.infoFor (Std::redo).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_NE (editor.infoFor (Std::undo).flags & juce::ApplicationCommandInfo::isDisabled, 0);
}

TEST_F (EditorCommandsTest, TheNoteEditorAnswersItsOwnCommandsAndTheEditingIdsWhileItHasAnEditingLayer)
{
    editor.editNewTrack ("Drums");

    // Without an editing layer the note editor still answers for its own tools, but undo is
    // described by the view.
    EXPECT_EQ (editor.infoFor (Cmd::smartTool).shortName, "note editor 0x302213");
    EXPECT_EQ (editor.infoFor (Std::undo).shortName, "Undo ");

    // From here the seven editing ids go to the note editor as well, which shows in its own text
    // replacing names such as "Cut".
    view.noteEditor.hasEditingLayer = true;
    for (auto id : { Std::undo, Std::redo, Std::cut, Std::copy, Std::paste, Std::del, Std::selectAll })
        EXPECT_EQ (editor.infoFor (id).shortName, "note editor 0x" + juce::String::toHexString (id));

    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Std::undo, false));
    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Cmd::quantizeStarts, false));
    EXPECT_EQ (view.noteEditor.calls, (std::vector<std::string> { "perform 0x1008", "perform 0x302201" }));

    // Now the view handles undo and redo itself by calling the note editor's undo and redo, so the
    // record reads "undo" and not "perform 0x1008".
    view.noteEditor.hasEditingLayer = false;
    view.noteEditor.calls.clear();
    juce::ApplicationCommandTarget::InvocationInfo undo (Std::undo);
    EXPECT_TRUE (view.perform (undo));
    juce::ApplicationCommandTarget::InvocationInfo redo (Std::redo);
    EXPECT_TRUE (view.perform (redo));
    EXPECT_EQ (view.noteEditor.calls, (std::vector<std::string> { "undo", "redo" }));

    // Listed as a command, but not carried out by the view itself: false comes back, just as for
    // the unknown id below.
    juce::ApplicationCommandTarget::InvocationInfo selectAll (Std::selectAll);
    EXPECT_FALSE (view.perform (selectAll));
    juce::ApplicationCommandTarget::InvocationInfo unknown (0x300099);
    EXPECT_FALSE (view.perform (unknown));
}

TEST_F (EditorCommandsTest, SelectionIsTickedWhileFollowingAndTogglesIt)
{
    EXPECT_NE (editor.infoFor (Cmd::followDawSelection).flags & juce::ApplicationCommandInfo::isTicked, 0);

    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Cmd::followDawSelection, false));
    EXPECT_EQ (view.events, (std::vector<std::string> { "FollowDaw off now" }));
    EXPECT_EQ (editor.infoFor (Cmd::followDawSelection).flags & juce::ApplicationCommandInfo::isTicked, 0);

    // A view without following (the non-ARA one) keeps the flag set.
    view.useBaseFollowDaw = true;
    // The toggle above switched following off, so the flag is set again by hand before checking
    // that the base version leaves it alone.
    view.m_followDawSelection = true;
    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Cmd::followDawSelection, false));
    EXPECT_TRUE (view.m_followDawSelection);
}

TEST_F (EditorCommandsTest, DocumentationAndWebsiteOpenTheirPagesAndAFailedLaunchIsLogged)
{
    // Has to exist before the commands run, since it records the pages they ask for.
    RecordingBrowser browser;
    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Cmd::documentation, false));
    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Cmd::website, false));
    EXPECT_EQ (browser.opened, (std::vector<juce::String> { lyrax::g_urlUsersGuide, lyrax::g_urlHomepage }));

    struct Capture : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    } capture;
    // The framework keeps a plain pointer to the current logger and does not own it, so the local
    // capture must be swapped out again before it goes.
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&capture);
    browser.succeed = false;
    view.m_commandManager.invokeDirectly (Cmd::website, false);
    // Put back ahead of the assertions: a failing ASSERT leaves the test at once and would leave
    // the logger pointing at a destroyed object.
    juce::Logger::setCurrentLogger (previous);

    ASSERT_EQ (capture.lines.size(), 1);
    EXPECT_TRUE (capture.lines[0].contains (lyrax::g_urlHomepage));
}

TEST_F (EditorCommandsTest, SettingsOpensOnlyWhileNothingIsModal)
{
    int opened = 0;
    view.showSettingsDialog = [&opened] { ++opened; };

    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Cmd::settings, false));
    EXPECT_EQ (opened, 1);

    juce::Component modal;
    modal.enterModalState (false);
    // The command still counts as handled while something is modal; it just opens no second
    // dialog, so the counter stays at 1.
    EXPECT_TRUE (view.m_commandManager.invokeDirectly (Cmd::settings, false));
    EXPECT_EQ (opened, 1);
    modal.exitModalState (0);
    // Waits until nothing is modal, so that this state does not reach the tests that follow.
    pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
}

//==============================================================================
namespace
{
// One command applied to a given song and visible range, in seconds. The text in what becomes part
// of the test's name, so it has to be unique and free of spaces.
struct ZoomCase
{
    const char* what;
    juce::CommandID command;
    juce::Range<double> total;
    juce::Range<double> visible;
    ViewModel::ZoomRefPoint reference;
    juce::Range<double> expected;
    // The visible length divided by the total length: 24 of 120 gives 0.2. The scrolling cases put
    // 0 here, which leaves the zoom unchecked.
    double expectedZoom;
};

// Takes the editor from the plain fixture and adds the parameter, so the commands run in the same
// setting as in the other tests.
class EditorZoomTest : public EditorCommandsTest,
                       public ::testing::WithParamInterface<ZoomCase>
{
};
} // namespace

TEST_P (EditorZoomTest, ZoomsAndScrollsTheVisibleRange)
{
    const auto& c = GetParam();
    // Without an edited track these commands are disabled, and the range would not move.
    editor.editNewTrack ("Drums");
    view.m_viewModel.setTotalRange (c.total);
    view.m_viewModel.setVisibleRange (c.visible);
    view.m_viewModel.zoomRefPoint = c.reference;

    EXPECT_TRUE (view.m_commandManager.invokeDirectly (c.command, false));

    EXPECT_NEAR (view.m_viewModel.visibleRange.getStart(), c.expected.getStart(), 1e-9);
    EXPECT_NEAR (view.m_viewModel.visibleRange.getEnd(), c.expected.getEnd(), 1e-9);
    if (c.expectedZoom > 0.0)
    {
        EXPECT_NEAR (view.m_viewModel.zoomFactor, c.expectedZoom, 1e-9);
    }
}

// Zooming takes the 30 s span to 24 or 36 s. About the centre, 45, that gives 33 to 57 or 27 to
// 63; about the start, 30 stays put. A span of 0.3 s does not shrink further, and one of 120 s
// cannot outgrow the song. Scrolling moves by 3 % of the span: 20 s gives 0.6. For 10 s it would
// be 0.3, but just 0.2 is left before zero, so the range stops there and keeps its length.
INSTANTIATE_TEST_SUITE_P (
    Examples,
    EditorZoomTest,
    ::testing::Values (
        ZoomCase { "InAboutTheCentre", Cmd::zoomIn, { 0, 120 }, { 30, 60 }, ViewModel::zoomAtVisibleCentre, { 33, 57 }, 0.2 },
        ZoomCase { "OutAboutTheCentre", Cmd::zoomOut, { 0, 120 }, { 30, 60 }, ViewModel::zoomAtVisibleCentre, { 27, 63 }, 0.3 },
        ZoomCase { "InAboutTheStart", Cmd::zoomIn, { 0, 120 }, { 30, 60 }, ViewModel::zoomAtVisibleStart, { 30, 54 }, 0.2 },
        ZoomCase { "InAtTheMinimumKeepsTheSpan", Cmd::zoomIn, { 0, 100 }, { 10, 10.3 }, ViewModel::zoomAtVisibleStart, { 10, 10.3 }, 0.003 },
        ZoomCase { "OutOfTheWholeSongStaysWhole", Cmd::zoomOut, { 0, 120 }, { 0, 120 }, ViewModel::zoomAtVisibleCentre, { 0, 120 }, 1.0 },
        ZoomCase { "RightAtTheEndStays", Cmd::scrollRight, { 0, 120 }, { 100, 120 }, ViewModel::zoomAtVisibleCentre, { 100, 120 }, 0 },
        ZoomCase { "LeftStopsAtZero", Cmd::scrollLeft, { 0, 120 }, { 0.2, 10.2 }, ViewModel::zoomAtVisibleCentre, { 0, 10 }, 0 },
        ZoomCase { "RightMovesByThreePercent", Cmd::scrollRight, { 0, 120 }, { 10, 30 }, ViewModel::zoomAtVisibleCentre, { 10.6, 30.6 }, 0 }),
    [] (const ::testing::TestParamInfo<ZoomCase>& param) { return std::string (param.param.what); });

TEST_F (EditorCommandsTest, ScrollingIntoTheSameRangeTellsNoListener)
{
    struct Counter : ViewModel::Listener
    {
        void onVisibleRangeChanged (const juce::Range<double>&) override { ++changes; }
        int changes = 0;
    } counter;

    editor.editNewTrack ("Drums");
    view.m_viewModel.setTotalRange ({ 0, 120 });
    // The range already touches the end of the song, so scrolling right arrives at the same range
    // again.
    view.m_viewModel.setVisibleRange ({ 100, 120 });
    // Added after the ranges are set, so those calls are not counted, and removed before the local
    // counter goes out of scope.
    view.m_viewModel.listeners.add (&counter);
    view.m_commandManager.invokeDirectly (Cmd::scrollRight, false);
    view.m_viewModel.listeners.remove (&counter);
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (EditorCommandsTest, ZoomingAnEmptyVisibleRangeCentresTheNewSpanInsideTheSong)
{
    editor.editNewTrack ("Drums");
    view.m_viewModel.setTotalRange ({ 0, 100 });
    // No visible range is set in this test, so the play head is the only place to zoom about. At
    // 99 s, a span of 0.3 s centred on it runs from 98.85 to 99.15.
    view.m_viewModel.zoomRefPoint = ViewModel::zoomAtPlayHead;
    editor.playHead.timeInSeconds = 99.0;

    view.m_commandManager.invokeDirectly (Cmd::zoomOut, false);

    // From nothing shown the zoom is the minimum, 0.3 s, centred on the play head and
    // kept inside the song.
    const auto visible = view.m_viewModel.visibleRange;
    // Finding a relative position within an empty span would divide by zero, and the resulting NaN
    // would show up here.
    EXPECT_FALSE (std::isnan (visible.getStart()));
    EXPECT_NEAR (visible.getLength(), 0.3, 1e-9);
    EXPECT_LE (visible.getEnd(), 100.0 + 1e-9);
    EXPECT_GE (visible.getStart(), 0.0);

    // Without a song there is nothing to zoom.
    view.m_viewModel.setTotalRange ({ 0, 0 });
    // Read after the song is emptied, because that call may itself alter the visible range; the
    // zoom alone is under test.
    const auto before = view.m_viewModel.visibleRange;
    view.m_commandManager.invokeDirectly (Cmd::zoomIn, false);
    EXPECT_EQ (view.m_viewModel.visibleRange, before);
}

//==============================================================================
// Keys pressed in the window reach the commands through the command manager's key
// mappings, as the editor shell wires them.
namespace
{
// Adds a host document and keyboard focus to the editor. The host is declared first, so it is
// built before the editor and destroyed after it.
class EditorKeysXDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.playHead.setAraDocument (&ara.host.getDocument());
        editor.editNewTrack ("Drums");
        editor.view->m_viewModel.setTotalRange ({ 0, 120 });
        editor.view->m_viewModel.setVisibleRange ({ 30, 60 });
        // Key presses go to the focused component. If the focus cannot be had, this fatal failure
        // in SetUp keeps the test body from running.
        ASSERT_TRUE (PeerInput::giveKeyboardFocus (*editor.view));
    }

    // Detaches the play head from the host's document while both still exist.
    void TearDown() override { editor.playHead.setAraDocument (nullptr); }

    AraTimelineHost ara;
    EditorFixture editor;
};
} // namespace

TEST_F (EditorKeysXDisplay, KeysRunTheirCommands)
{
    PeerInput input (*editor.view);
    auto& view = *editor.view;

    // Cursor up zooms in: 30 to 60 becomes 33 to 57, a span of 24 s. Cursor right then scrolls by
    // 3 % of that, 0.72, which gives the 33.72 below.
    EXPECT_TRUE (input.pressKey (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (view.m_viewModel.visibleRange.getStart(), 33.0, 1e-9);
    EXPECT_TRUE (input.pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_NEAR (view.m_viewModel.visibleRange.getStart(), 33.72, 1e-9);

    // L asks the host's transport to loop; the loop button follows.
    EXPECT_TRUE (input.pressKey (juce::KeyPress ('l')));
    const auto requests = ara.host.getPlaybackRequests().getRequests();
    // Exactly one request, so L neither repeats itself nor sends anything else; the assertion also
    // guards requests[0].
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].kind, arakit::host::PlaybackRequest::Kind::enableCycle);
    EXPECT_TRUE (requests[0].enable);
    auto* loop = view.m_toolbar.findItemById (LyraxToolbarFactory::loopItem);
    ASSERT_NE (loop, nullptr);
    EXPECT_TRUE (loop->getToggleState());

    // Ctrl+Z reaches the note editor's undo; with an editing layer its own command.
    struct SetNothing : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
    // A disabled command does not run from its key, so undo first needs an action it could take
    // back.
    view.m_undoManager.beginNewTransaction ("Move Notes");
    view.m_undoManager.perform (new SetNothing());
    view.m_commandManager.commandStatusChanged();
    EXPECT_TRUE (input.pressKey (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    // Changes who answers the same keys. The first Ctrl+Z was recorded as "undo"; Ctrl+Shift+Z and
    // the second Ctrl+Z now arrive as the note editor's own commands, 0x1009 and 0x1008.
    view.noteEditor.hasEditingLayer = true;
    EXPECT_TRUE (input.pressKey (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (input.pressKey (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (view.noteEditor.calls, (std::vector<std::string> { "undo", "perform 0x1009", "perform 0x1008" }));
}
