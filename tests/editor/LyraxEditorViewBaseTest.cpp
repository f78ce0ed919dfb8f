/*
 * Exercises the editor view base through the test view and its doubles: what it writes to the UI
 * state, when it signals the host, how snap, theme, loop and track choices pass between toolbar,
 * settings and models, and how its question, About and Settings windows open and close.
 * EditorViewBaseTest keeps the view off the desktop and calls it directly. The XDisplay tests show
 * it in a window, send key presses to the dialogs, and pump the message loop until an answer or a
 * closing has taken effect.
 */
#include "tests/editor/EditorTestSupport.h"
#include "tests/model/support/RecordingDocController.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"

#include "editor/AboutWindow.h"
#include "editor/SnapToComboToolbarItem.h"
#include "editor/TrackSelectorToolbarItem.h"
#include "model/LyraxDrumThemes.h"
#include "model/core/Identifiers.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxColourIds.h"
#include "ui/LyraxLookAndFeel.h"

#include <gtest/gtest.h>

using namespace lyrax::test;

namespace
{
class EditorViewBaseTest : public ::testing::Test
{
protected:
    // ARA view with a loop button and no desktop window. The reference below is bound from this
    // member, so the order of the two matters.
    EditorFixture editor { true, true, false };
    TestEditorView& view = *editor.view;
};
} // namespace

TEST_F (EditorViewBaseTest, SavesNothingWithoutAnEditedTrack)
{
    // Gives the view something worth saving, so that an empty state can only come from the missing
    // track.
    editor.playHead.isLooping = true;
    view.SaveUiToState();
    EXPECT_EQ (editor.uiState.getNumProperties(), 0);
}

TEST_F (EditorViewBaseTest, SavesTheCommonUiKeysAsTextNumbers)
{
    view.m_editingTrack = "Drums";
    editor.playHead.isLooping = true;
    // Both ends are exact in binary, so the saved text is exactly "1.5|3.25".
    editor.playHead.loopRange = juce::Range<float> (1.5f, 3.25f);
    view.m_viewModel.setTotalRange ({ 0.0, 300.0 });
    view.m_viewModel.setVisibleRange ({ 123.456789, 200.0 });
    view.m_viewModel.SetVerticalVisibleRange ({ 100.0, 400.0 });

    view.SaveUiToState();

    EXPECT_EQ (editor.uiState["editingTrack"].toString(), "Drums");
    // Unlike the ranges, the loop flag is stored as a real bool, so its type is checked as well as
    // its value.
    EXPECT_TRUE (editor.uiState["isLoop"].isBool());
    EXPECT_TRUE (static_cast<bool> (editor.uiState["isLoop"]));
    EXPECT_EQ (editor.uiState["loopRange"].toString(), "1.5|3.25");
    // Numbers are written with six significant digits and no trailing zeros: 123.456789 becomes
    // "123.457" and 200.0 becomes "200".
    EXPECT_EQ (editor.uiState["visTime"].toString(), "123.457|200");
    EXPECT_EQ (editor.uiState["visNote"].toString(), "100|400");

    // With the compact drum rows showing, the full-keyboard range kept aside is saved.
    view.noteEditor.compactDrumRows = true;
    // Differs from the 100 to 400 still set in the view model, so the saved text shows which of
    // the two ranges was used.
    view.noteEditor.savedPitchRange = { 12.5, 783.0 };
    view.SaveUiToState();
    EXPECT_EQ (editor.uiState["visNote"].toString(), "12.5|783");
}

TEST_F (EditorViewBaseTest, RenamingFollowsOnlyTheEditedTrackByExactName)
{
    struct Case
    {
        const char* edited;
        const char* oldName;
        const char* expected;
    };
    // The edited track itself is renamed, another track's rename is ignored, and "drums" fails to
    // match "Drums" because the comparison is case-sensitive.
    for (const auto& c : { Case { "Drums", "Drums", "Kit" }, Case { "Drums", "Bass", "Drums" }, Case { "Drums", "drums", "Drums" } })
    {
        view.m_editingTrack = c.edited;
        view.RenameTrack (c.oldName, "Kit");
        EXPECT_EQ (view.m_editingTrack, c.expected) << c.oldName;
    }
}

TEST_F (EditorViewBaseTest, TellsTheHostOfChangesItMustSave)
{
    auto& model = editor.document.pitchModel;
    model.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::orange);

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "notes edited", [&] { model.SetNotesEdited (0, true); } },
        { "audio on", [&] { model.SetPlayAudio (0, ! model.getGroupPropertyBool (0, IDs::PlayAudio)); } },
        { "MIDI on", [&] { model.SetPlayMidi (0, ! model.getGroupPropertyBool (0, IDs::PlayMidi)); } },
        { "audio volume", [&] { model.SetAudioPlayVolume (0, 0.5f); } },
        { "audio pan", [&] { model.SetAudioPlayPan (0, 0.5f); } },
        { "MIDI volume", [&] { model.SetMidiVolume (0, 0.5f); } },
        { "MIDI pan", [&] { model.SetMidiPan (0, -0.5f); } },
        { "layer shown", [&] { model.SetLayerVisibility (0, PitchModel::LayerType::Spectrogram, true); } },
        { "notes regenerated", [&] { model.getListeners().call ([] (PitchModel::Listener& l) { l.onNotesRegnerated ("Drums", "Drums|clip"); }); } },
    };

    for (const auto& [what, change] : changes)
    {
        // Cleared before each change, so that a signal left from the previous one cannot satisfy
        // the check.
        editor.processor.signals = 0;
        change();
        // At least one, not exactly one: a single edit may signal more than once.
        EXPECT_GE (editor.processor.signals, 1) << what;
    }

    editor.processor.signals = 0;
    // A reported algorithm change is the counterexample: it reaches the same listeners but must
    // not mark the host state dirty.
    model.getListeners().call ([] (PitchModel::Listener& l) { l.onAlgorithmChanged ("Drums", "derod"); });
    EXPECT_EQ (editor.processor.signals, 0);
}

TEST_F (EditorViewBaseTest, SnapChoicesSetTheSongsSnappingAndTheStoredText)
{
    struct Case
    {
        SnapGridSelector::Choice choice;
        SnappingValue snapping;
        const char* stored;
    };

    // The stored text is id, label, length and flag joined by bars. A missing length is written as
    // 1, and 4/3 is cut to "1.33333". A length that matches no grid, such as 0.3, falls back to
    // the song setting, while the flagged row gives snapFlagged in spite of its length of 0.5.
    const Case cases[] = {
        { { 3, "1/4", 1.0, false }, snapQuarter, "3|1/4|1|0" },
        { { 1, "None", std::nullopt, false }, snapNone, "1|None|1|0" },
        { { 8, "1/2T", 4.0 / 3.0, false }, snapHalfTriplet, "8|1/2T|1.33333|0" },
        { { 10, "1/8T", 0.333333333, false }, snapEighthTriplet, "10|1/8T|0.333333|0" },
        { { 20, "odd", 0.3, false }, snapUseSongSetting, "20|odd|0.3|0" },
        { { 21, "flagged", 0.5, true }, snapFlagged, "21|flagged|0.5|1" },
    };

    for (const auto& c : cases)
    {
        // Calls the handler that the view installed on the toolbar, so one choice must reach the
        // song model, the settings and the view's own copy.
        view.m_toolbar.onSnapChoiceSelected (c.choice);
        EXPECT_EQ (editor.document.songModel->GetSnapping(), c.snapping) << c.stored;
        EXPECT_EQ (editor.document.songModel->GetSnapLabel(), c.choice.label);
        EXPECT_EQ (editor.settings.GetSnappingSettings(), c.stored);
        EXPECT_EQ (view.m_snapChoice.id, c.choice.id);
    }
}

TEST_F (EditorViewBaseTest, TheFirstSnapReportIsTheRestoredChoiceOnce)
{
    std::vector<juce::String> reports;
    auto* snap = view.m_toolbar.factory.snapSelector;
    ASSERT_NE (snap, nullptr);

    // The "1/8" chosen at construction is still pending; a restore in the same turn of
    // the message loop replaces it.
    const auto previous = view.m_toolbar.onSnapChoiceSelected;
    // Wraps the view's handler to log each report and still passes it on; without that call the
    // song model would not get the snapping checked at the end.
    view.m_toolbar.onSnapChoiceSelected = [&] (const SnapGridSelector::Choice& choice) {
        reports.push_back (choice.label);
        previous (choice);
    };
    EXPECT_TRUE (snap->selector.restoreFromSettingsText ("6|1/32|0.125|0"));
    // The report is delivered from the message loop, so nothing is logged until it has run. A
    // single "1/32" shows that the pending "1/8" was dropped and not reported first.
    pumpMessages (50);

    EXPECT_EQ (reports, (std::vector<juce::String> { "1/32" }));
    EXPECT_EQ (editor.document.songModel->GetSnapping(), snapThirtySecond);
}

TEST_F (EditorViewBaseTest, AThemeChangeRebuildsTheColoursOnlyWhenTheThemeDiffersButAlwaysRefreshes)
{
    // A look-and-feel refresh travels from a component to its children, so this child counts the
    // refreshes of the view.
    struct LookAndFeelCounter : juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    } child;
    view.addChildComponent (child);
    auto& lookAndFeel = editor.document.sharedLookAndFeel->lookAndFeel;

    const auto& other = LyraxDrumThemes::amberRed;
    // The accent must differ beforehand, or the later match would not show that the theme was
    // applied.
    ASSERT_NE (lookAndFeel.findColour (LyraxColourIds::accentColourId), juce::Colour (other.accent));
    editor.settings.StoreAndSave (AppSettings::Keys::drumTheme, other.id);
    view.appSettingsChanged();
    EXPECT_EQ (lookAndFeel.findColour (LyraxColourIds::accentColourId), juce::Colour (other.accent));

    // The same theme again: no new colour table, but the view's look and feel is still
    // refreshed.
    lookAndFeel.setColour (LyraxColourIds::accentColourId, juce::Colours::green);
    const auto before = child.changes;
    view.appSettingsChanged();
    EXPECT_EQ (lookAndFeel.findColour (LyraxColourIds::accentColourId), juce::Colours::green);
    EXPECT_GT (child.changes, before);

    // The look and feel is a shared one, so the green marker and the amber theme are replaced
    // before the test ends. The child is a local and leaves the view before it is destroyed.
    lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
    view.removeChildComponent (&child);
}

TEST_F (EditorViewBaseTest, ThePlayHeadsLoopStateShowsOnTheLoopButton)
{
    auto* loop = view.m_toolbar.findItemById (LyraxToolbarFactory::loopItem);
    ASSERT_NE (loop, nullptr);
    view.onLoopEnableChanged (true);
    EXPECT_TRUE (loop->getToggleState());
    view.onLoopEnableChanged (false);
    EXPECT_FALSE (loop->getToggleState());
}

TEST_F (EditorViewBaseTest, TheNoneEntryIsKnownByItsPlaceNotItsText)
{
    auto* tracks = view.m_toolbar.factory.trackSelector;
    ASSERT_NE (tracks, nullptr);
    // Ids count from 1 in list order: "Drums" is 1, the host's "<None>" is 2, and the selector's
    // own none entry follows as 3.
    tracks->SetTrackList ({ "Drums", "<None>" }); // a host track may be named "<None>"

    // Synchronous notification records each event before the next selection. Id 2 passes on the
    // track's literal name, while id 3 passes an empty one.
    tracks->comboBox.setSelectedId (2, juce::sendNotificationSync);
    tracks->comboBox.setSelectedId (3, juce::sendNotificationSync);
    tracks->comboBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (view.events, (std::vector<std::string> { "EditTrack '<None>'", "EditTrack ''", "EditTrack 'Drums'" }));

    tracks->SetEditingTrack ({});
    EXPECT_EQ (tracks->comboBox.getSelectedId(), 3);
    tracks->SetEditingTrack ("<None>");
    EXPECT_EQ (tracks->comboBox.getSelectedId(), 2);
    // A name that is not in the list leaves the selection where it was.
    tracks->SetEditingTrack ("Nothing");
    EXPECT_EQ (tracks->comboBox.getSelectedId(), 2);
}

//==============================================================================
namespace
{
// Starts each test with one track, "Dizud" at index 0, whose notes count as edited; that mark is
// what makes the view ask before replacing them. The controller double logs the analysis requests
// that get through.
class NoteReplacementXDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.document.pitchModel.setDocControllerCallbacks (&owner);
        editor.editNewTrack ("Dizud");
        editor.document.pitchModel.SetNotesEdited (0, true);
    }

    // Detaches the controller double so that the model holds no pointer to it once the members are
    // destroyed.
    void TearDown() override { editor.document.pitchModel.setDocControllerCallbacks (nullptr); }

    // Presses a key in the open question and pumps messages until the view no longer has one open.
    // Gives false at once when there is no question to answer.
    bool answer (const juce::KeyPress& key)
    {
        auto* window = editor.view->m_openQuestion.getAlertWindow();
        if (window == nullptr)
            return false;
        PeerInput input (*window);
        input.pressKey (key);
        return pumpUntil ([this] { return ! editor.view->m_openQuestion.isOpen(); });
    }

    RecordingDocController owner;
    EditorFixture editor;
};
} // namespace

TEST_F (NoteReplacementXDisplay, AnalyzeAsksFirstForAnEditedTrack)
{
    auto& view = *editor.view;

    view.analyzeSelectedTrack();
    ASSERT_TRUE (view.m_openQuestion.isOpen());
    auto* window = view.m_openQuestion.getAlertWindow();
    // The question is the window's name, and its line break, indentation and trailing space are
    // part of the expected text.
    EXPECT_EQ (window->getName(), "Are you sure you want to generate new Notes for:\n    'Dizud' ? ");
    saveScreenshot (*window, "note-replacement-question");

    // Escape declines: nothing is requested and the notes keep their edited mark, so the next call
    // has to ask again.
    ASSERT_TRUE (answer (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (owner.requests.empty());
    EXPECT_TRUE (editor.document.pitchModel.getGroupPropertyBool (0, IDs::NotesEdited));

    view.analyzeSelectedTrack();
    ASSERT_TRUE (answer (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (owner.requests, (std::vector<std::string> { "onAnalyzeTrackCallback(Dizud)" }));
}

TEST_F (NoteReplacementXDisplay, AnUneditedTrackIsAnalysedAtOnce)
{
    editor.document.pitchModel.SetNotesEdited (0, false);
    editor.view->analyzeSelectedTrack();
    EXPECT_FALSE (editor.view->m_openQuestion.isOpen());
    EXPECT_EQ (owner.requests, (std::vector<std::string> { "onAnalyzeTrackCallback(Dizud)" }));
}

TEST_F (NoteReplacementXDisplay, TheNonAraQuestionNamesThisTrack)
{
    // A second, non-ARA fixture beside the inherited one. Its track has the same name, so the
    // question's wording can differ only through the mode.
    EditorFixture nonAra { false, false, true };
    nonAra.editNewTrack ("Dizud");
    nonAra.document.pitchModel.SetNotesEdited (0, true);
    nonAra.view->analyzeSelectedTrack();
    ASSERT_TRUE (nonAra.view->m_openQuestion.isOpen());
    EXPECT_EQ (nonAra.view->m_openQuestion.getAlertWindow()->getName(),
               "Are you sure you want to generate new Notes for this track?");
}

TEST_F (NoteReplacementXDisplay, AnAlgorithmChangeAppliesToTheTrackAskedAboutOnly)
{
    auto& view = *editor.view;
    auto& model = editor.document.pitchModel;

    view.changeAlgo ("derod");
    EXPECT_FALSE (view.m_openQuestion.isOpen()); // the track has that algorithm already

    // Differs from the current "derod" only in case, yet counts as a change and raises the
    // question.
    view.changeAlgo ("Derod");
    ASSERT_TRUE (view.m_openQuestion.isOpen());

    // The track is renamed and another takes its place before the answer.
    model.getState().getChild (0).setProperty (IDs::GroupName, "Renamed", nullptr);
    model.AddGroup ("Other", "Other", false, false, true, juce::Colours::blue);
    // The newcomer is edited as well, so a view that applied the answer to whichever track it
    // found would have something to change.
    model.SetNotesEdited (1, true);
    ASSERT_TRUE (answer (juce::KeyPress (juce::KeyPress::returnKey)));
    // The return key accepted, but the track asked about can no longer be found by name, so
    // neither the settings nor the controller may see the change.
    EXPECT_FALSE (editor.settings.properties->containsKey (AppSettings::Keys::algoName));
    EXPECT_TRUE (owner.requests.empty());

    // Answered for a track that is still there, the change is made and remembered.
    model.getState().getChild (0).setProperty (IDs::GroupName, "Dizud", nullptr);
    view.changeAlgo ("Derod");
    ASSERT_TRUE (answer (juce::KeyPress (juce::KeyPress::returnKey)));
    // The settings keep the name as it was passed in, while the model's default is the lower-case
    // "derod".
    EXPECT_EQ (editor.settings.properties->getValue (AppSettings::Keys::algoName), "Derod");
    EXPECT_EQ (model.GetDefaultAlgoName(), "derod");
}

TEST_F (NoteReplacementXDisplay, DestroyingTheViewClosesTheQuestion)
{
    editor.view->analyzeSelectedTrack();
    auto* window = editor.view->m_openQuestion.getAlertWindow();
    ASSERT_NE (window, nullptr);
    // Becomes null when the window is deleted, which lets the test watch it without owning it.
    juce::Component::SafePointer<juce::Component> question (window);

    // The view is destroyed here ahead of the fixture, so the window has to release it first, in
    // the same order as the fixture's destructor.
    editor.window->clearContentComponent();
    editor.view.reset();
    pumpUntil ([&question] { return question == nullptr; });
    EXPECT_EQ (question, nullptr);
    // Closing the question this way must not count as a yes.
    EXPECT_TRUE (owner.requests.empty());
}

//==============================================================================
namespace
{
class AboutWindowXDisplay : public ::testing::Test
{
protected:
    // Null when no dialog is open, so the tests use it both to reach the dialog and to wait for it
    // to close.
    juce::DialogWindow* aboutDialog() { return dynamic_cast<juce::DialogWindow*> (editor.view->m_aboutDialog.getComponent()); }

    EditorFixture editor;
};
} // namespace

TEST_F (AboutWindowXDisplay, OpensOnceAndAgainAfterClosing)
{
    auto& view = *editor.view;
    ASSERT_TRUE (view.m_commandManager.invokeDirectly (EditorCommandIds::about, false));
    auto* first = aboutDialog();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "About");
    EXPECT_EQ (first->getContentComponent()->getWidth(), 450);
    EXPECT_EQ (first->getContentComponent()->getHeight(), 360);
    pumpMessages (50);
    saveScreenshot (*first, "about");

    view.showAboutWindow();
    // A second request keeps the dialog already open; the modal count of 1 rules out another one
    // stacked on it.
    EXPECT_EQ (aboutDialog(), first);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // Escape closes it; the next About opens a new one.
    PeerInput::giveKeyboardFocus (*first);
    PeerInput (*first).pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([this] { return aboutDialog() == nullptr; }));

    view.showAboutWindow();
    EXPECT_NE (aboutDialog(), nullptr);
    // Closes the second dialog and waits for it to go, so that no modal window is left for the
    // next test.
    aboutDialog()->exitModalState (0);
    pumpUntil ([this] { return aboutDialog() == nullptr; });
}

TEST_F (AboutWindowXDisplay, AViewDestroyedWhileItIsOpenClosesIt)
{
    editor.view->showAboutWindow();
    juce::Component::SafePointer<juce::Component> dialog (aboutDialog());
    ASSERT_NE (dialog, nullptr);

    editor.window->clearContentComponent();
    editor.view.reset();
    ASSERT_TRUE (pumpUntil ([&dialog] { return dialog == nullptr; }));
    // A modal component left behind would go on blocking input to other windows.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (AboutWindow, LaysOutTheLogoAndTheVersionLine)
{
    // Holds the shared look and feel for the whole test, so it exists before the About content is
    // built and until after it is gone.
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    AboutWindow about;
    about.setSize (450, 360);
    EXPECT_EQ (about.logo.getBounds(), juce::Rectangle<int> (0, 0, 450, 226));
    // The line starts 10 below the logo, 226 + 10 = 236, and is 24 high.
    EXPECT_EQ (about.versionLine.getBounds(), juce::Rectangle<int> (0, 236, 450, 24));
    EXPECT_EQ (about.logo.getImage().getWidth(), 455);
    EXPECT_EQ (about.logo.getImage().getHeight(), 226);

    // With a height of 200 the logo is cut from 226 to 200 and uses up all the room, leaving the
    // version line none.
    about.setSize (450, 200);
    EXPECT_EQ (about.logo.getBounds().getHeight(), 200);
    EXPECT_EQ (about.versionLine.getHeight(), 0);

    EXPECT_TRUE (about.versionLine.getText().startsWith ("Version Lyrax Dizud  1.0.00    Build date: "));
    // Only the month and year are compared, with the month in its short form; what stands between
    // the label and these is left unchecked.
    const auto date = juce::Time::getCompilationDate();
    EXPECT_TRUE (about.versionLine.getText().endsWith (" " + date.getMonthName (true) + " " + juce::String (date.getYear())));
}

//==============================================================================
TEST (SettingsCommandXDisplay, OpensTheSettingsWindowOnceAndClosesItWithTheView)
{
    EditorFixture editor;
    auto& view = *editor.view;

    ASSERT_TRUE (view.m_commandManager.invokeDirectly (EditorCommandIds::settings, false));
    // Tracks the window without owning it and turns null once it is deleted, as the last check
    // needs.
    juce::Component::SafePointer<juce::DialogWindow> window (view.getSettingsWindow());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Settings");

    // While it is modal a second Settings opens nothing more.
    view.m_commandManager.invokeDirectly (EditorCommandIds::settings, false);
    EXPECT_EQ (view.getSettingsWindow(), window.getComponent());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // Destroying the view must take the Settings window with it. The deletion may come later from
    // the message loop, hence the wait.
    editor.window->clearContentComponent();
    editor.view.reset();
    EXPECT_TRUE (pumpUntil ([&window] { return window == nullptr; }));
}
