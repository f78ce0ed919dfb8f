/*
 * Runs the plug-in's real processor, non-ARA state and editor window together and checks that a
 * capture started in the editor ends up as a clip in the processor's state. The fixture swaps the
 * global note editor maker for a double, prepares the processor, and points captures at a
 * temporary folder and transcription at a fake algorithm. The tests then open an editor through
 * the processor, and one feeds it blocks under a moving play head. The note editor maker is
 * global, so the fixture puts the earlier one back at the end.
 */
#include "plugin/LyraxEditor.h"

#include "nonara/LyraxNonAraEditorView.h"
#include "plugin/LyraxPluginProcessor.h"
#include "plugin/NonAraRendererAdapter.h"
#include "plugin/NonAraStateAdapter.h"
#include "tests/nonara/support/FakeAlgorithm.h"
#include "tests/nonara/support/NonAraViewTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace
{
// Derives every time value from seconds, so a test moves the song by changing that one field. At
// 3.0 it reports 144000 samples and quarter-note position 6.0.
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((juce::int64) std::llround (seconds * 48000.0));
        // 120 BPM is two quarter notes a second, so this factor and the tempo below must change
        // together.
        info.setPpqPosition (seconds * 2.0);
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }

    double seconds = 0.0;
};

/** A processor without ARA whose capture folder is a temporary one and whose
    transcriptions are fakes; the note editor is the tests' double. */
class NonAraEditorInShellTest : public ::testing::Test
{
protected:
    NonAraEditorInShellTest()
    {
        NonAraNoteEditor::defaultMaker() = lyrax::test::makeNoteEditorDoubles;
        // Must come before the first use of state(), because preparing is what makes the non-ARA
        // state and renderer that the helpers dereference.
        processor.prepareToPlay (48000.0, 480);
        state().appSettings.SetCaptureFolder (folder.get().getFullPathName());
        state().setAlgorithmMaker ([this] (const std::string&, float, std::array<float, 9>) {
            return std::make_unique<lyrax::test::FakeAlgorithm> (algorithm);
        });
    }

    ~NonAraEditorInShellTest() override { NonAraNoteEditor::defaultMaker() = previousMaker; }

    // The cast is to a reference, so a processor holding another kind of state throws
    // std::bad_cast here instead of handing back a null.
    NonAraGlobalState& state() { return dynamic_cast<lyrax::NonAraStateAdapter&> (*processor.nonAraState).getState(); }
    LyraxNonAraPlaybackRenderer& renderer()
    {
        return dynamic_cast<lyrax::NonAraRendererAdapter&> (*processor.nonAraRenderer).getRenderer();
    }

    std::unique_ptr<LyraxEditor> openEditor()
    {
        return std::unique_ptr<LyraxEditor> (dynamic_cast<LyraxEditor*> (processor.createEditor()));
    }

    // Member initialisers run before the constructor body, so this holds the maker from before the
    // swap.
    const NonAraNoteEditor::Maker previousMaker = NonAraNoteEditor::defaultMaker();
    lyrax::test::ScopedTemporaryFolder folder;
    std::shared_ptr<lyrax::test::FakeAlgorithmControl> algorithm = std::make_shared<lyrax::test::FakeAlgorithmControl>();
    // Declared last and so destroyed first, while the temporary folder and the algorithm control
    // still exist.
    LyraxPluginProcessor processor { lyrax::makeNonAraSupport() };
};

// The shell builds the capture editor over the processor's own state and renderer: arming
// it captures what the host plays, and closing the window while armed keeps the take.
TEST_F (NonAraEditorInShellTest, TheCaptureEditorArmsTheProcessorsCaptureAndClosingKeepsTheTake)
{
    auto editor = openEditor();
    auto* view = dynamic_cast<LyraxNonAraEditorView*> (editor->view.get());
    ASSERT_NE (view, nullptr);
    const auto track = view->m_editingTrack;
    EXPECT_EQ (renderer().getEditedTrackName(), track);

    view->OnCapture (true);
    ASSERT_TRUE (renderer().isCaptureActive());

    HostPlayHead playHead;
    playHead.seconds = 3.0;
    processor.setPlayHead (&playHead);
    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;
    // Fifty blocks of 480 samples are 24000 samples, or 0.5 s at 48 kHz, which takes the song from
    // 3.0 to 3.5 s.
    for (int i = 0; i < 50; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
        playHead.seconds += 0.01;
    }
    // The play head is local to this test while the processor lives on in the fixture, so the
    // pointer is taken back.
    processor.setPlayHead (nullptr);

    editor.reset();
    EXPECT_FALSE (renderer().isCaptureActive());
    const auto names = state().GetClipNamesForTrack (track);
    ASSERT_EQ (names.size(), 1u);
    // Listed names have the form "track|clip", but the lookup wants the clip part alone.
    const auto clip = state().GetAudioClipData (track, names[0].fromFirstOccurrenceOf ("|", false, false));
    ASSERT_NE (clip, nullptr);
    EXPECT_DOUBLE_EQ (clip->start, 3.0);
    // The play head adds 0.01 fifty times, and 0.01 has no exact binary form, so the end is
    // compared with a tolerance.
    EXPECT_NEAR (clip->end, 3.5, 1e-9);
}

TEST_F (NonAraEditorInShellTest, WithoutANoteEditorTheShellBuildsNoView)
{
    NonAraNoteEditor::defaultMaker() = nullptr;
    auto editor = openEditor();
    EXPECT_EQ (editor->view, nullptr);
}
} // namespace
