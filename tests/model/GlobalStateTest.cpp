/*
 * Follows a GlobalState from construction to destruction, alone and beside a second one, and
 * checks what it owns against what the states share. Its log, open editors and registered dialogs
 * belong to one state, while the sample cache, the default look and feel and juce::Logger are
 * process-wide. States are therefore held in unique_ptrs and reset in a chosen order, and the
 * shared objects are inspected after each step. Dialog results arrive through the message loop, so
 * those tests pump messages before reading them.
 */
#include "model/GlobalState.h"
#include "playback/sampler/AudioSampleCache.h"
#include "playback/sampler/MvSynth.h"

#include "tests/support/MessagePump.h"
#include "tests/support/StubAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Gives FakeEditor a processor to be built on; the tests need no audio from it.
class FakeProcessor : public lyrax::test::StubAudioProcessor
{
public:
    bool hasEditor() const override { return true; }
};

class FakeEditor : public juce::AudioProcessorEditor
{
public:
    explicit FakeEditor (FakeProcessor& owner)
        : juce::AudioProcessorEditor (owner)
    {
        setSize (200, 120);
    }
};

// A dialog window that records the result it was dismissed with (-1 while open).
class RecordingDialog : public juce::Component
{
public:
    RecordingDialog()
    {
        setBounds (100, 100, 200, 80);
        addToDesktop (0);
        setVisible (true);
    }

    // Leaves the modal state if the test did not, so that no deleted dialog stays modal into the
    // next test. The result is not recorded then, because the SafePointer is null when the
    // callback runs.
    ~RecordingDialog() override
    {
        if (isCurrentlyModal (false))
            exitModalState (0);
    }

    // The callback comes later from the message loop, by which time a dialog deleted while
    // it was shown is gone.
    void show()
    {
        // The last argument keeps JUCE from deleting the dialog on dismissal, as it lives on the
        // test's stack. The callback holds a SafePointer for the same reason: it can run after
        // that stack frame is gone.
        enterModalState (false,
                         juce::ModalCallbackFunction::create ([dialog = SafePointer<RecordingDialog> (this)] (int value) {
                             if (dialog != nullptr)
                                 dialog->result = value;
                         }),
                         false);
    }

    int result = -1;
};

class GlobalStateTest : public ::testing::Test
{
protected:
    void SetUp() override { LyraxLogFile::logFolder().deleteRecursively(); }

    void TearDown() override
    {
        // Delivers modal callbacks still queued from the test body, whose local dialogs are
        // already destroyed, so that they do not run during a later test.
        lyrax::test::pumpMessages (20);
        LyraxLogFile::logFolder().deleteRecursively();
    }
};
} // namespace

TEST_F (GlobalStateTest, AStateStartsWithItsLogTheBasicFormatsAndNoSongModel)
{
    GlobalState state;

    const auto log = state.logger.getFile();
    ASSERT_TRUE (log.existsAsFile());
    EXPECT_TRUE (log.loadFileAsString().contains ("\r\nHost DAW: "));

    for (const auto* extension : { ".wav", ".aiff", ".flac" })
        EXPECT_NE (state.formatManager.findFormatForFileExtension (extension), nullptr) << extension;

    EXPECT_EQ (state.songModel, nullptr);
    EXPECT_TRUE (state.openEditors.empty());
    EXPECT_EQ (state.activeEditorRegistry.getActiveEditor(), nullptr);
    // The default look and feel is global to JUCE, so building a state changes it for the whole
    // process.
    EXPECT_NE (dynamic_cast<LyraxLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (GlobalStateTest, DestroyingAStateDropsTheSamplesThatNoSamplerHolds)
{
    // Earlier tests may have left unused samples in the global cache. Dropping them now keeps them
    // from vanishing during second.reset(), which would upset the difference from before.
    g_SampleCache.pruneUnused();
    const auto before = g_SampleCache.size();

    auto first = std::make_unique<GlobalState>();
    auto second = std::make_unique<GlobalState>();
    // Each factory must use its own state's format manager, or it would be left pointing into
    // another document.
    ASSERT_EQ (second->synthFactory.GetAudioFormatManager(), &second->formatManager);

    // A drum sampler of the first document lives on; a piano sampler of the second is gone.
    MvSynth drums (nullptr, first->formatManager);
    // drums is declared after first and so destroyed before it, which keeps the format manager it
    // was given alive for as long as it exists.
    drums.UseSamplerPreset ("derod", first->synthFactory.GetSampleTable ("derod"));
    {
        MvSynth piano (nullptr, second->formatManager);
        piano.UseSamplerPreset ("piano", second->synthFactory.GetSampleTable ("piano"));
    }
    // The piano sampler is already gone, yet its 4 samples stay cached beside the 9 drum samples:
    // the end of a sampler alone drops nothing.
    EXPECT_EQ (g_SampleCache.size(), before + 9 + 4);

    // Destroying either state prunes the shared cache, but the 9 samples still held by drums must
    // survive, although they came from the other state.
    second.reset();
    EXPECT_EQ (g_SampleCache.size(), before + 9);
    EXPECT_EQ (drums.getSynthesiser().getNumSounds(), 9);
}

TEST_F (GlobalStateTest, EachOfTwoStatesLogsUntilItIsDestroyed)
{
    auto first = std::make_unique<GlobalState>();
    auto second = std::make_unique<GlobalState>();
    // The paths are copied while the states live, since the files are read after their loggers are
    // gone.
    const auto firstLog = first->logger.getFile();
    const auto secondLog = second->logger.getFile();
    ASSERT_NE (firstLog, secondLog);

    // Goes through the global logger, so both files must receive it, not just that of the newest
    // state.
    juce::Logger::writeToLog ("while both live");
    first.reset();
    juce::Logger::writeToLog ("after the first is gone");

    EXPECT_TRUE (secondLog.existsAsFile());
    const auto firstText = firstLog.loadFileAsString();
    // The line breaks on both sides show that the message stands on a line of its own.
    EXPECT_TRUE (firstText.contains ("\r\nwhile both live\r\n"));
    EXPECT_FALSE (firstText.contains ("after the first is gone"));
    EXPECT_TRUE (secondLog.loadFileAsString().contains ("\r\nafter the first is gone\r\n"));

    second.reset();
    juce::Logger::writeToLog ("after both are gone");
    EXPECT_FALSE (secondLog.loadFileAsString().contains ("after both are gone"));
    EXPECT_FALSE (firstLog.loadFileAsString().contains ("after both are gone"));
}

TEST_F (GlobalStateTest, TheLastOpenedEditorIsActiveAndClosingItActivatesTheFirstRemaining)
{
    GlobalState state;
    GlobalState otherDocument;
    FakeProcessor processor;
    FakeEditor first (processor);
    FakeEditor second (processor);

    state.EditorOpened (&first);
    state.EditorOpened (&second);
    // The order matters here: openEditors keeps the order of opening, and its first entry is the
    // one activated when the active editor closes.
    EXPECT_EQ (state.openEditors, (std::vector<juce::AudioProcessorEditor*> { &first, &second }));
    EXPECT_EQ (state.activeEditorRegistry.getActiveEditor(), &second);
    // The registry belongs to one state, so an editor opened in one document does not become
    // active in another.
    EXPECT_EQ (otherDocument.activeEditorRegistry.getActiveEditor(), nullptr);

    state.EditorClosed (&second);
    EXPECT_EQ (state.openEditors, std::vector<juce::AudioProcessorEditor*> { &first });
    EXPECT_EQ (state.activeEditorRegistry.getActiveEditor(), &first);

    state.EditorClosed (&first);
    EXPECT_TRUE (state.openEditors.empty());
    EXPECT_EQ (state.activeEditorRegistry.getActiveEditor(), nullptr);
}

TEST_F (GlobalStateTest, DestroyingAStateDismissesOnlyTheDialogsItsEditorsShowed)
{
    auto state = std::make_unique<GlobalState>();
    GlobalState otherInstance;

    // Declared after otherInstance, so the dialogs are destroyed first and each leaves its modal
    // state in its own destructor.
    RecordingDialog ownBottom, othersDialog, unregistered, ownTop, ownClosedEarlier;
    ownClosedEarlier.show();
    state->modalDialogShown (ownClosedEarlier);
    // Dismissed with 7 before the state goes, so the later dismissal with 0 must not replace that
    // result.
    ownClosedEarlier.exitModalState (7);

    ownBottom.show();
    state->modalDialogShown (ownBottom);
    othersDialog.show();
    otherInstance.modalDialogShown (othersDialog);
    // Modal but never registered, and shown between two of the state's own dialogs. Dismissing
    // whatever is on top of the modal stack would close it by mistake; the state has to go by its
    // registrations.
    unregistered.show();
    ownTop.show();
    state->modalDialogShown (ownTop);

    {
        // A dialog deleted while it was still shown is forgotten without harm.
        RecordingDialog deleted;
        deleted.show();
        state->modalDialogShown (deleted);
    }

    state.reset();
    // exitModalState only queues the callbacks, so every result is still -1 until the loop has
    // run.
    lyrax::test::pumpMessages (50);

    EXPECT_EQ (ownBottom.result, 0);
    EXPECT_EQ (ownTop.result, 0);
    EXPECT_EQ (ownClosedEarlier.result, 7);
    EXPECT_TRUE (othersDialog.isCurrentlyModal (false));
    EXPECT_TRUE (unregistered.isCurrentlyModal (false));
    EXPECT_EQ (othersDialog.result, -1);
}

TEST_F (GlobalStateTest, AStateDestroyedOffTheMessageThreadDismissesItsDialogsThere)
{
    // Holds the look and feel, so that it is not uninstalled from the other thread.
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;

    auto state = std::make_unique<GlobalState>();
    RecordingDialog dialog;
    dialog.show();
    state->modalDialogShown (dialog);

    // The message thread is blocked in join while the state is destroyed, so the dialog cannot
    // have been dismissed yet. It must still be modal afterwards, and the dismissal must follow
    // once messages are pumped.
    std::thread ([&state] { state.reset(); }).join();
    EXPECT_TRUE (dialog.isCurrentlyModal (false));

    EXPECT_TRUE (lyrax::test::pumpUntil ([&dialog] { return dialog.result == 0; }));
}

TEST_F (GlobalStateTest, TheLookAndFeelStaysInstalledUntilTheLastStateGoes)
{
    auto first = std::make_unique<GlobalState>();
    auto* installed = &juce::LookAndFeel::getDefaultLookAndFeel();
    ASSERT_NE (dynamic_cast<LyraxLookAndFeel*> (installed), nullptr);

    auto second = std::make_unique<GlobalState>();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed);
    // Both states refer to one shared object rather than each holding an equal copy.
    EXPECT_EQ (&second->sharedLookAndFeel->lookAndFeel, installed);

    // The first state did the installing, but its end must not uninstall what the second still
    // uses.
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed);

    second.reset();
    // Asks JUCE again instead of using the saved pointer, whose object need not outlive the last
    // state.
    EXPECT_EQ (dynamic_cast<LyraxLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
