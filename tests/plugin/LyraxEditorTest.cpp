/*
 * Opens, resizes and closes plugin editors on processors without ARA and on processors bound to a
 * simulated ARA host. The fixture swaps the two global view makers for ones that build test views
 * and note the mode, while the log counts the states and renderers made without ARA. Tests then
 * compare what the editor registered with its document state and its processor before and after
 * closing. A processor has to be bound before its editor is opened, because the editor picks its
 * mode at that point.
 */
#include "plugin/LyraxEditor.h"

#include "model/core/Identifiers.h"
#include "model/timeline/SongModelNonAra.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "plugin/LyraxPluginProcessor.h"
#include "plugin/PluginStateXml.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"
#include "tests/plugin/ProcessorTestDoubles.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

using namespace lyrax::test;
using arakit::InstanceRoles;
using arakit::host::SimulatedHost;

namespace
{
/** The per-instance state of a processor without ARA, as the non-ARA engine's state will
    be: a document state that the processor owns as its non-ARA state. */
class NonAraDocument final : public GlobalState,
                             public lyrax::NonAraPluginState
{
public:
    explicit NonAraDocument (NonAraLog& logToUse)
        : log (logToUse)
    {
        ++log.statesMade;
        // songModel comes from the base class. Filling it here with this type is what makes the
        // static_cast in getSongModel() valid.
        songModel = std::make_unique<SongModelNonAra>();
    }

    PitchModel& getPitchModel() override { return pitchModel; }
    SongModelNonAra& getSongModel() override { return static_cast<SongModelNonAra&> (*songModel); }
    // This override and the ones after it are inert: they give empty answers and drop what they
    // receive, as the shell tests need a state but no song.
    std::vector<juce::String> GetClipNamesForTrack (const juce::String&) override { return {}; }
    std::optional<ClipTimes> GetAudioClipData (const juce::String&, const juce::String&) override { return std::nullopt; }
    void AddNewTrack (const juce::String&) override {}
    void AddClipToTrack (const juce::String&, const juce::String&, double, double) override {}
    void SetPitchNoteResultsForClip (const juce::String&, const juce::String&, std::shared_ptr<AAudioToPitch::OutputResults>,
                                     PitchModel::NoteResultsOrigin) override {}
    std::unique_ptr<lyrax::NonAraPluginRenderer> createRenderer() override
    {
        ++log.renderersMade;
        return std::make_unique<FakeNonAraRenderer> (log);
    }

private:
    // Not owned: the log has to outlive the state. The fixture's log does, since the processors
    // are locals of the test body.
    NonAraLog& log;
};

// Gives the processor a maker for its state, to be called when it needs one, so statesMade tells
// when and how often that happened. The log is captured by reference.
lyrax::NonAraSupport nonAraDocuments (NonAraLog& log)
{
    return { [&log] { return std::make_unique<NonAraDocument> (log); }, std::make_shared<FakeResultBlocks>() };
}

/** Installs views of the test's own for both modes and records which mode was built. */
class ViewMakers
{
public:
    ViewMakers()
    {
        // The makers are reached through references to global functions, and these replacements
        // capture this object. It must stay where it is and put the old ones back before it goes.
        LyraxEditor::araViewMaker() = [this] (const LyraxEditor::ViewArguments& a) { return make ("ara", a); };
        LyraxEditor::nonAraViewMaker() = [this] (const LyraxEditor::ViewArguments& a) { return make ("non-ara", a); };
    }

    ~ViewMakers()
    {
        LyraxEditor::araViewMaker() = previousAraMaker;
        LyraxEditor::nonAraViewMaker() = previousNonAraMaker;
    }

    std::vector<std::string> built;
    // Runs parallel to the list of modes, with one entry for each view built.
    std::vector<bool> loopButtons;

private:
    // Default initialisers run before the constructor body, so these hold the makers from before
    // the replacement. Assigning them inside the body after the swap would save the test's own
    // makers.
    const LyraxEditor::ViewMaker previousAraMaker = LyraxEditor::araViewMaker();
    const LyraxEditor::ViewMaker previousNonAraMaker = LyraxEditor::nonAraViewMaker();

    std::unique_ptr<LyraxEditorViewBase> make (const char* mode, const LyraxEditor::ViewArguments& a)
    {
        built.push_back (mode);
        loopButtons.push_back (a.showLoopButton);
        return std::make_unique<TestEditorView> (a.uiTree, a.globalState, a.playHeadState, a.appSettings, a.isAra,
                                                 a.showLoopButton, &a.processor);
    }
};

class EditorShellTest : public ::testing::Test
{
protected:
    // createEditor() hands over a raw pointer that the caller must delete, so it is wrapped at
    // once.
    std::unique_ptr<LyraxEditor> openEditor (LyraxPluginProcessor& processor)
    {
        return std::unique_ptr<LyraxEditor> (dynamic_cast<LyraxEditor*> (processor.createEditor()));
    }

    // The editor must have a view: a null one would be dereferenced. A view of another type throws
    // std::bad_cast.
    static TestEditorView& viewOf (LyraxEditor& editor) { return dynamic_cast<TestEditorView&> (*editor.view); }

    ViewMakers makers;
    NonAraLog log;
};

class BoundEditorShellTest : public EditorShellTest
{
protected:
    RecordingDocumentController& controller() { return host.getDocumentController<RecordingDocumentController>(); }

    // Must stay above the host, which is built from it; members are initialised in the order of
    // their declaration.
    arakit::Factory factory = arakit::test::makeFactory<RecordingDocumentController>();
    SimulatedHost host { factory };
};
} // namespace

TEST_F (EditorShellTest, WithoutARATheFirstEditorMakesTheInstancesStateAndItsView)
{
    LyraxPluginProcessor processor (nonAraDocuments (log));
    EXPECT_TRUE (processor.hasEditor());

    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (log.statesMade, 1);
    EXPECT_EQ (log.renderersMade, 1);
    EXPECT_EQ (makers.built, std::vector<std::string> { "non-ara" });
    EXPECT_EQ (makers.loopButtons, std::vector<bool> { false });
    EXPECT_EQ (processor.pluginEditor, editor.get());

    // The document state has two unrelated bases, and this cast reaches its GlobalState side, the
    // one that keeps the list of open editors.
    auto* state = dynamic_cast<GlobalState*> (processor.nonAraState.get());
    ASSERT_NE (state, nullptr);
    // The editor must work on the processor's own state and not on a second one.
    EXPECT_EQ (editor->nonAraState, state);
    EXPECT_EQ (state->openEditors, std::vector<juce::AudioProcessorEditor*> { editor.get() });
    EXPECT_EQ (state->activeEditorRegistry.getActiveEditor(), editor.get());

    // The view is wired as the shell wires it.
    auto& view = viewOf (*editor);
    EXPECT_EQ (view.getParentComponent(), editor.get());
    EXPECT_EQ (view.m_commandManager.getFirstCommandTarget (EditorCommandIds::about), &view);
    EXPECT_TRUE (processor.playHeadState.listeners.contains (&view));
    EXPECT_TRUE (view.m_toolbar.isVisible());
    EXPECT_EQ (view.getBounds(), editor->getLocalBounds());

    // Closing takes the editor out of the state's list and clears the processor's pointer, either
    // of which would otherwise dangle. The state itself belongs to the processor and stays.
    editor.reset();
    EXPECT_TRUE (state->openEditors.empty());
    EXPECT_EQ (processor.pluginEditor, nullptr);
    EXPECT_EQ (log.statesMade, 1); // a second editor keeps the state

    editor = openEditor (processor);
    EXPECT_EQ (log.statesMade, 1);
}

// Of the three roles the last one alone decides. With it the document controller serves as the
// state and no other is made; with just a renderer role the processor makes its own state, as it
// would without ARA.
TEST_F (BoundEditorShellTest, TheModeFollowsTheEditorViewRole)
{
    struct Case
    {
        InstanceRoles roles;
        const char* mode;
        int statesMade;
    };
    const Case cases[] = {
        { { false, false, true }, "ara", 0 },
        { { true, true, true }, "ara", 0 },
        { { true, false, false }, "non-ara", 1 },
        { { false, true, false }, "non-ara", 1 },
    };

    for (const auto& c : cases)
    {
        // Counts start at zero for this row. The processor that wrote to the log in the previous
        // row is already gone.
        log = {};
        makers.built.clear();
        LyraxPluginProcessor processor (nonAraDocuments (log));
        host.bind (processor, c.roles);
        auto editor = openEditor (processor);
        SCOPED_TRACE (c.mode);

        EXPECT_EQ (makers.built, std::vector<std::string> { c.mode });
        EXPECT_EQ (log.statesMade, c.statesMade);
        const auto ara = std::string (c.mode) == "ara";
        EXPECT_EQ (editor->isARAEditorView(), ara);
        if (ara)
        {
            // The view works directly on the document controller, so instances bound to the same
            // document share one state.
            EXPECT_EQ (&viewOf (*editor).m_globalState, static_cast<GlobalState*> (&controller()));
            EXPECT_EQ (controller().openEditors, std::vector<juce::AudioProcessorEditor*> { editor.get() });
        }
        editor.reset();
        // Holds for both modes: an ARA editor has signed off by now, and a non-ARA one was never
        // in the controller's list.
        EXPECT_TRUE (controller().openEditors.empty());
    }
}

// An open editor keeps a token that counts it as a reader of the display transport. The test
// covers a second window on the same processor first, and then what closing resets.
TEST_F (BoundEditorShellTest, ClosingTheEditorStopsFollowingTheDisplayTransport)
{
    LyraxPluginProcessor processor (nonAraDocuments (log));
    host.bind (processor, { false, false, true });
    ASSERT_NE (processor.displayTransport, nullptr);

    auto editor = openEditor (processor);
    ASSERT_NE (processor.displayReaderToken, nullptr);
    // Every token points at the transport's count of readers.
    auto& readers = *static_cast<std::atomic<int>*> (processor.displayReaderToken.get());
    EXPECT_EQ (readers.load(), 1);
    auto second = openEditor (processor); // a second window's token replaces the first
    EXPECT_EQ (readers.load(), 1);
    // The processor has a single token, so closing the second window drops it to 0 even though the
    // first window is still open.
    second.reset();
    EXPECT_EQ (readers.load(), 0);
    EXPECT_EQ (processor.displayReaderToken, nullptr);

    // Puts back by hand what the second window's closing cleared, and gives the key and the cache
    // flag values that differ from the reset ones. Without this the checks below could pass
    // although closing did nothing.
    processor.pluginEditor = editor.get();
    processor.displayKey = 42;
    processor.playHeadState.displayTimeCache->needsRefresh = false;
    processor.displayReaderToken = processor.displayTransport->addReader();
    editor.reset();

    // A new window must not pick up the old key or a cached time, so closing zeroes the key and
    // asks for a refresh.
    EXPECT_EQ (processor.displayKey, 0u);
    EXPECT_TRUE (processor.playHeadState.displayTimeCache->needsRefresh.load());
    EXPECT_EQ (processor.displayReaderToken, nullptr);
    EXPECT_EQ (readers.load(), 0);
    EXPECT_EQ (processor.pluginEditor, nullptr);
}

// The two processors share one document, so both editors register with the same controller. The
// latest to open becomes active, and when it closes the remaining one takes over.
TEST_F (BoundEditorShellTest, TwoEditorsOnOneDocumentTakeTurnsAsTheActiveOne)
{
    LyraxPluginProcessor firstProcessor (nonAraDocuments (log));
    LyraxPluginProcessor secondProcessor (nonAraDocuments (log));
    host.bind (firstProcessor, { false, false, true });
    host.bind (secondProcessor, { false, false, true });

    // Declared after the processors, so the editors are destroyed first.
    auto first = openEditor (firstProcessor);
    auto second = openEditor (secondProcessor);
    EXPECT_EQ (controller().openEditors, (std::vector<juce::AudioProcessorEditor*> { first.get(), second.get() }));
    EXPECT_EQ (controller().activeEditorRegistry.getActiveEditor(), second.get());

    second.reset();
    EXPECT_EQ (controller().activeEditorRegistry.getActiveEditor(), first.get());
}

//==============================================================================
TEST_F (EditorShellTest, OpensAtTheStoredSizeOnlyWhenItIsSound)
{
    struct Case
    {
        const char* what;
        juce::var width, height;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        { "missing", {}, {}, 1024, 600 },
        { "stored", 900, 700, 900, 700 },
        { "small, as stored", 200, 100, 200, 100 },
        { "at the limits", 4000, 3000, 4000, 3000 },
        { "as text", "800", "500", 800, 500 },
        { "not a number", "wide", "tall", 1024, 600 },
        { "zero", 0, 0, 1024, 600 },
        { "negative", -5, -1, 1024, 600 },
        { "too large", 4001, 3001, 1024, 600 },
        { "huge", juce::int64 (1) << 40, 1e300, 1024, 600 },
        { "a fraction", 800.5, 600, 1024, 600 },
        { "a flag", true, false, 1024, 600 },
    };

    for (const auto& c : cases)
    {
        LyraxPluginProcessor processor (nonAraDocuments (log));
        // A ValueTree is a handle on shared data, so setting properties on this copy changes the
        // processor's own state.
        auto ui = processor.uiState.getChildWithName (Ids::ui);
        // A void value stands for a property that is absent, so it is not set at all.
        if (! c.width.isVoid())
            ui.setProperty ("editorWidth", c.width, nullptr);
        if (! c.height.isVoid())
            ui.setProperty ("editorHeight", c.height, nullptr);

        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getWidth(), c.expectedWidth) << c.what;
        EXPECT_EQ (editor->getHeight(), c.expectedHeight) << c.what;
    }
}

// These lower limits bind the resizing done by the user or the host, unlike the size restored on
// opening, which may be smaller.
TEST_F (EditorShellTest, LaterResizingKeepsToTheLimits)
{
    LyraxPluginProcessor processor (nonAraDocuments (log));
    auto editor = openEditor (processor);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 300);
    EXPECT_EQ (constrainer->getMinimumHeight(), 233);
    EXPECT_EQ (constrainer->getMaximumWidth(), 4000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 3000);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->resizableCorner, nullptr); // hosts on this platform resize the window themselves
}

TEST_F (EditorShellTest, TheSizeAndViewStateTravelWithTheProcessorsState)
{
    juce::MemoryBlock saved;
    {
        LyraxPluginProcessor processor (nonAraDocuments (log));
        auto editor = openEditor (processor);
        editor->setSize (900, 700);
        viewOf (*editor).m_editingTrack = "Drums";
        // Taken while the editor is still open, so its size and the view's track must find their
        // way into the state without waiting for the window to close.
        processor.getStateInformation (saved);
    }

    LyraxPluginProcessor restored (nonAraDocuments (log));
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // Looked at before an editor exists, so the values can only have come from the saved bytes.
    auto ui = restored.uiState.getChildWithName (Ids::ui);
    EXPECT_EQ (static_cast<int> (ui["editorWidth"]), 900);
    EXPECT_EQ (ui["editingTrack"].toString(), "Drums");

    auto editor = openEditor (restored);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 700);
}

TEST_F (EditorShellTest, AStateWithoutTheUiChildStillGivesTheEditorATree)
{
    LyraxPluginProcessor processor (nonAraDocuments (log));
    // Looking up a missing child gives an invalid tree, and properties set on that would be lost.
    // The editor therefore has to attach a new child, or the width of 640 could not be found after
    // it closes.
    processor.uiState.removeAllChildren (nullptr);

    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 1024);
    editor->setSize (640, 480);
    editor.reset();
    EXPECT_EQ (static_cast<int> (processor.uiState.getChildWithName (Ids::ui)["editorWidth"]), 640);
}

//==============================================================================
TEST_F (EditorShellTest, UndoKeysReachTheViewLaterAndOnlyWhileItLives)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool used;
        const char* call;
    };
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    // Redo is on Ctrl+Shift+Z. Ctrl+Y is left unused, so it stays free for others to handle.
    const Case cases[] = {
        { "Ctrl+Z", juce::KeyPress ('z', ctrl, 0), true, "undo" },
        { "Ctrl+Shift+Z", juce::KeyPress ('Z', ctrl | shift, 0), true, "redo" },
        { "plain Z", juce::KeyPress ('z'), false, nullptr },
        { "Ctrl+Y", juce::KeyPress ('y', ctrl, 0), false, nullptr },
    };

    LyraxPluginProcessor processor (nonAraDocuments (log));
    auto editor = openEditor (processor);
    auto& view = viewOf (*editor);
    view.m_editingTrack = "Drums";

    struct SetNothing : juce::UndoableAction
    {
        // Has to report success, as the undo manager does not keep an action whose perform()
        // returns false.
        bool perform() override { return true; }
        bool undo() override { return true; }
    };

    for (const auto& c : cases)
    {
        view.noteEditor.calls.clear();
        view.m_undoManager.clearUndoHistory(); // one step to undo and one to redo
        view.m_undoManager.beginNewTransaction ("First");
        view.m_undoManager.perform (new SetNothing());
        view.m_undoManager.beginNewTransaction ("Second");
        view.m_undoManager.perform (new SetNothing());
        // Two transactions were performed and one is undone here, so the first can be undone and
        // the second redone. The manager owns the actions passed to it.
        view.m_undoManager.undo();

        EXPECT_EQ (editor->keyPressed (c.key), c.used) << c.what;
        EXPECT_TRUE (view.noteEditor.calls.empty()) << c.what; // not yet: the command is posted
        pumpMessages (30);
        if (c.call != nullptr)
            EXPECT_EQ (view.noteEditor.calls, std::vector<std::string> { c.call }) << c.what;
        else
            EXPECT_TRUE (view.noteEditor.calls.empty()) << c.what;
    }

    // An undo posted just before the window closes finds no view.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    editor.reset();
    pumpMessages (30);

    // An empty maker gives an editor without a view, which has nothing to send the command to and
    // so leaves the key unclaimed. The fixture puts the earlier maker back.
    LyraxEditor::nonAraViewMaker() = nullptr;
    auto withoutView = openEditor (processor);
    EXPECT_EQ (withoutView->view, nullptr);
    EXPECT_FALSE (withoutView->keyPressed (juce::KeyPress ('z', ctrl, 0)));
}

TEST_F (EditorShellTest, RefusesFileDrops)
{
    LyraxPluginProcessor processor (nonAraDocuments (log));
    auto editor = openEditor (processor);
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "/tmp/drums.wav" }));
}

TEST_F (EditorShellTest, WithoutAViewTheShellPaintsItsBackgroundAndTheNonAraLine)
{
    // Without a maker there is no child view covering the shell, so its own painting becomes
    // visible.
    LyraxEditor::nonAraViewMaker() = nullptr;
    LyraxPluginProcessor processor (nonAraDocuments (log));
    auto editor = openEditor (processor);
    ASSERT_EQ (editor->view, nullptr);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    saveScreenshot (image, "non-ara-shell");
    const auto background = editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // These two points lie near opposite corners of the default area of 1024 by 600.
    EXPECT_EQ (image.getPixelAt (10, 10), background);
    EXPECT_EQ (image.getPixelAt (1000, 590), background);

    // Text in the middle row, white at its brightest, nothing above or below it.
    auto brightest = 0.0f;
    for (int x = 0; x < image.getWidth(); ++x)
        brightest = juce::jmax (brightest, image.getPixelAt (x, 300).getBrightness());
    EXPECT_GT (brightest, 0.9f);
    for (int x = 0; x < image.getWidth(); x += 7)
        EXPECT_EQ (image.getPixelAt (x, 250), background);
}

// Samples the same middle row that carries the text in the non-ARA case; here it must be plain
// background.
TEST_F (BoundEditorShellTest, AnAraEditorWithoutAViewPaintsOnlyItsBackground)
{
    LyraxEditor::araViewMaker() = nullptr;
    LyraxPluginProcessor processor (nonAraDocuments (log));
    host.bind (processor, { false, false, true });
    auto editor = openEditor (processor);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    const auto background = editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    for (int x = 0; x < image.getWidth(); x += 7)
        EXPECT_EQ (image.getPixelAt (x, 300), background);
}

TEST_F (EditorShellTest, WithTheTraceOnEditorsAreCountedOpenAndClosed)
{
    // Set before the processor is made and kept until it is destroyed, then removed so that later
    // tests run without a trace.
    setenv (lyrax::AraTransportDiagnostics::environmentVariable, "1", 1);
    {
        LyraxPluginProcessor processor (nonAraDocuments (log));
        // The temporary editor is closed as soon as it has opened, so two passes give two opens
        // and two closes.
        for (int i = 0; i < 2; ++i)
            openEditor (processor).reset();
    }
    unsetenv (lyrax::AraTransportDiagnostics::environmentVariable);

    const auto files = lyrax::AraTransportDiagnostics::diagnosticsFolder().findChildFiles (juce::File::findFiles, false, "*.jsonl");
    ASSERT_FALSE (files.isEmpty());
    // The folder is not emptied here and may hold traces of other tests, so the file changed last
    // is taken as the one just written.
    auto newest = files[0];
    for (const auto& file : files)
        if (file.getLastModificationTime() > newest.getLastModificationTime())
            newest = file;

    // Trimmed first, because the final line break could otherwise leave an empty last line in
    // place of the "destroyed" event.
    const auto lines = juce::StringArray::fromLines (newest.loadFileAsString().trim());
    const auto last = juce::JSON::parse (lines[lines.size() - 1]);
    EXPECT_EQ (last["event"].toString(), "destroyed");
    EXPECT_EQ (static_cast<int> (last["editorOpens"]), 2);
    EXPECT_EQ (static_cast<int> (last["editorCloses"]), 2);
    EXPECT_FALSE (static_cast<bool> (last["editorOpen"]));
}
