/*
 * These tests drive an editor renderer that is bound through a fake host and check what it adds to
 * a block of audio. A click picks the selected track on the controller, the shared keyboard state
 * carries the notes, and the render helper then plays one block and hands back both the samples
 * and the success flag. Sound is expected only while the selected track belongs to the renderer,
 * either directly or through one of its regions. Filling the block with a known level beforehand
 * separates "added nothing" from "cleared the buffer".
 */
#include "playback/LyraxAraEditorRenderer.h"
#include "platform/arakit/AudioProcessorExtension.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/support/StubAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace lyrax::test;

namespace
{
class BoundInstance : public StubAudioProcessor,
                      public arakit::AudioProcessorExtension
{
};

// Counts by asking each voice, so a note still in its release counts as active too.
int activeVoices (MvSynth& sampler)
{
    auto& synth = sampler.getSynthesiser();
    int active = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        active += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
    return active;
}

/** An editor renderer of the controller given the track "Kit" directly and the track
    "Bass" through a region; "Keys" is not its own. Prepared for 512-sample blocks. */
class LyraxAraEditorRendererTest : public AraDocumentFixture
{
protected:
    LyraxAraEditorRendererTest()
    {
        host->bind (instance, { false, true, false });
        renderer = instance.getEditorRenderer<LyraxAraEditorRenderer>();

        host->edit ([this] {
            kit = addTrack ("Kit");
            bass = addTrack ("Bass");
            addTrack ("Keys");
            bassRegion = addRegion (addAudio ("m1"), bass, 1.0);
        });
        host->addToEditorRenderer (instance, kit);
        host->addToEditorRenderer (instance, bassRegion);
        renderer->prepareToPlay (48000.0, 512, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    }

    // Hands back what the constructor assigned while the instance and the document still exist,
    // since members and then the base fixture are destroyed after this body.
    ~LyraxAraEditorRendererTest() override
    {
        host->removeFromEditorRenderer (instance, kit);
        host->removeFromEditorRenderer (instance, bassRegion);
    }

    /** One block, on an audio thread of its own, into a buffer that holds `level` everywhere. */
    juce::AudioBuffer<float> render (bool& ok, int numSamples = 512, float level = 0.0f)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), level, numSamples);
        // The join makes it safe to read the flag and the block afterwards without further
        // synchronisation.
        std::thread audio ([&] { ok = renderer->processBlock (block, juce::AudioProcessor::Realtime::yes, {}); });
        audio.join();
        return block;
    }

    BoundInstance instance;
    LyraxAraEditorRenderer* renderer = nullptr;
    arakit::RegionSequence* kit = nullptr;
    arakit::RegionSequence* bass = nullptr;
    arakit::PlaybackRegion* bassRegion = nullptr;
};
} // namespace

TEST_F (LyraxAraEditorRendererTest, TheAuditionSoundsWhileATrackOfTheRendererIsSelected)
{
    ASSERT_NE (renderer, nullptr) << "the controller makes the editor renderer of a bound instance";

    for (const auto* track : { "Kit", "Bass" })
    {
        SCOPED_TRACE (track);
        controller().OnClickInEditorWithTrack (track);
        // The note must follow the click, because a change of selection turns off the notes held
        // on the keyboard.
        controller().keyboardState.noteOn (10, 38, 1.0f);
        bool ok = false;
        const auto block = render (ok);
        EXPECT_TRUE (ok);
        EXPECT_GT (block.getMagnitude (0, 512), 0.0f);
        controller().keyboardState.noteOff (10, 38, 1.0f);
    }
}

TEST_F (LyraxAraEditorRendererTest, SelectingAnotherTrackEndsTheRingingNotesOnceAndAddsNothing)
{
    controller().OnClickInEditorWithTrack ("Kit");
    controller().keyboardState.noteOn (1, 60, 1.0f);
    bool ok = false;
    render (ok);
    ASSERT_EQ (activeVoices (renderer->getAudition().getPianoSampler()), 1);

    controller().OnClickInEditorWithTrack ("Keys");
    // With 0.5 in the buffer, a leftover voice would shift the level and a clear would bring it to
    // zero.
    const auto block = render (ok, 512, 0.5f);
    EXPECT_TRUE (ok);
    EXPECT_EQ (activeVoices (renderer->getAudition().getPianoSampler()), 0);
    EXPECT_EQ (block.findMinMax (0, 0, 512), juce::Range<float> (0.5f, 0.5f)) << "the host's buffer is untouched";
}

TEST_F (LyraxAraEditorRendererTest, WhileTheHostEditsTheBlockIsUntouchedAndReportedRendered)
{
    controller().OnClickInEditorWithTrack ("Kit");
    controller().keyboardState.noteOn (10, 36, 1.0f);

    // The open cycle holds the processing lock for writing, so the audio thread cannot read the
    // document during this block.
    host->beginEditing();
    bool ok = false;
    const auto block = render (ok, 512, 0.5f);
    host->endEditing();

    EXPECT_TRUE (ok);
    EXPECT_EQ (block.findMinMax (1, 0, 512), juce::Range<float> (0.5f, 0.5f));
}

TEST_F (LyraxAraEditorRendererTest, BlocksItCannotRenderAreRefusedWhileItsTrackIsSelected)
{
    controller().OnClickInEditorWithTrack ("Kit");
    bool ok = true;

    render (ok, 1024);
    EXPECT_FALSE (ok) << "larger than prepared";

    renderer->releaseResources();
    render (ok);
    EXPECT_FALSE (ok) << "released";

    // The renderer is still released here, so success shows that the selection is judged before
    // the prepared state.
    controller().OnClickInEditorWithTrack ("Keys");
    render (ok);
    EXPECT_TRUE (ok) << "another track's selection is not this renderer's business";
}
