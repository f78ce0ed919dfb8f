// Plug-in instances bound in any roles: their renderers and editor views, what the host
// assigns to them, and blocks rendered on threads of their own.

#include "platform/arakit/AudioProcessorEditorExtension.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"

#include <gtest/gtest.h>

using namespace arakit;
using namespace arakit::test;
using arakit::host::RenderRequest;
using arakit::host::SimulatedHost;

namespace
{
class PlugInInstance : public ::testing::Test
{
protected:
    // Builds one sequence with one region on it and connects the controller to the fixture's
    // transcript.
    PlugInInstance()
    {
        controller().transcript = &transcript;
        host.edit ([&] {
            sequence = host.addRegionSequence ({ juce::String ("Drums") });
            auto* source = host.addAudioSource ({ juce::String ("Kit"), "source-1" }, rampSamples (1, 100));
            region = host.addPlaybackRegion (host.addAudioModification (source, {}), { 0.0, 0.001, 0.0, 0.001, sequence, juce::String ("Hit") });
        });
        // Drops whatever the set-up recorded, so a test can compare the whole transcript with just
        // its own calls.
        transcript.clear();
    }

    RecordingController& controller() { return host.getDocumentController<RecordingController>(); }

    // Fills in only the sample position and the playing flag, the two values these render tests
    // supply.
    static juce::AudioPlayHead::PositionInfo positionAt (juce::int64 sample)
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setTimeInSamples (sample);
        position.setIsPlaying (true);
        return position;
    }

    Factory factory = makeFactory<RecordingController>();
    // Declared before the host, so it is destroyed after it: the controller holds a pointer to it
    // and may still write while the host shuts down.
    Transcript transcript;
    SimulatedHost host { factory };
    RegionSequence* sequence = nullptr;
    PlaybackRegion* region = nullptr;
};
} // namespace

TEST_F (PlugInInstance, BindsInAnyCombinationOfRoles)
{
    // Each bit of the mask is one role, which covers all eight combinations: mask 5, for example,
    // is playback renderer plus editor view. Mask 0 binds without any role and still has to count
    // as bound.
    for (int mask = 0; mask < 8; ++mask)
    {
        SCOPED_TRACE (mask);
        const InstanceRoles roles { (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0 };
        {
            // The processor lives in an inner block, so the check after the block sees the
            // document once the instance is gone.
            TestProcessor processor;
            EXPECT_FALSE (processor.isBoundToARA());
            host.bind (processor, roles);

            EXPECT_TRUE (processor.isBoundToARA());
            EXPECT_EQ (processor.bindCount, 1);
            EXPECT_EQ (processor.getPlaybackRenderer() != nullptr, roles.playbackRenderer);
            EXPECT_EQ (processor.getEditorRenderer() != nullptr, roles.editorRenderer);
            EXPECT_EQ (processor.getEditorView() != nullptr, roles.editorView);
            // The expected counts are absolute, so an object left behind by an earlier round would
            // show up here as well.
            EXPECT_EQ (controller().getPlaybackRenderers().size(), roles.playbackRenderer ? 1u : 0u);
            EXPECT_EQ (controller().getEditorRenderers().size(), roles.editorRenderer ? 1u : 0u);
            EXPECT_EQ (controller().getEditorViews().size(), roles.editorView ? 1u : 0u);
            if (auto* view = processor.getEditorView())
            {
                EXPECT_EQ (&view->getDocumentController(), &controller());
            }
        }
        EXPECT_TRUE (controller().getPlaybackRenderers().empty() && controller().getEditorRenderers().empty()
                     && controller().getEditorViews().empty())
            << "an instance's role objects leave the document with it";
    }
}

TEST_F (PlugInInstance, TheHostAssignsRegionsAndSequencesWithTheRenderersHooks)
{
    TestProcessor processor;
    // Both renderer roles are needed, since the calls below address each of them.
    host.bind (processor, { true, true, false });
    host.addToPlaybackRenderer (processor, region);
    host.addToEditorRenderer (processor, region);
    host.addToEditorRenderer (processor, sequence);
    host.removeFromEditorRenderer (processor, sequence);
    host.removeFromEditorRenderer (processor, region);
    host.removeFromPlaybackRenderer (processor, region);

    // Hooks come in pairs, will before did, in the order of the host's calls. Regions and
    // sequences have separate hooks, so adding the sequence Drums does not report its region Hit a
    // second time.
    const Transcript expected {
        "playback renderer: willAddPlaybackRegion Hit",
        "playback renderer: didAddPlaybackRegion Hit",
        "editor renderer: willAddPlaybackRegion Hit",
        "editor renderer: didAddPlaybackRegion Hit",
        "editor renderer: willAddRegionSequence Drums",
        "editor renderer: didAddRegionSequence Drums",
        "editor renderer: willRemoveRegionSequence Drums",
        "editor renderer: didRemoveRegionSequence Drums",
        "editor renderer: willRemovePlaybackRegion Hit",
        "editor renderer: didRemovePlaybackRegion Hit",
        "playback renderer: willRemovePlaybackRegion Hit",
        "playback renderer: didRemovePlaybackRegion Hit",
    };
    EXPECT_EQ (transcript, expected);
    EXPECT_TRUE (processor.playback()->getPlaybackRegions().empty());
}

TEST_F (PlugInInstance, PreparesAndReleasesThePlaybackRendererBeforeTheEditorRenderer)
{
    TestProcessor processor;
    host.bind (processor, { true, true, false });
    host.prepareToPlay (processor, 48000.0, 256);
    host.releaseResources (processor);

    // Comparing the whole vector also shows that each renderer was prepared exactly once.
    EXPECT_EQ (processor.playback()->log.prepareCalls, (std::vector<std::string> { "playback 48000 256 2 single" }));
    EXPECT_EQ (processor.editor()->log.prepareCalls, (std::vector<std::string> { "editor 48000 256 2" }));
    EXPECT_EQ (processor.playback()->log.releaseCount, 1);
    EXPECT_EQ (processor.editor()->log.releaseCount, 1);
}

TEST_F (PlugInInstance, RendersRealtimeAndOfflineBlocksOnTheirOwnThreadWithTheGivenPositions)
{
    TestProcessor processor;
    host.bind (processor, { true, true, false });
    host.prepareToPlay (processor, 48000.0, 4);

    // One entry per block: three positions of 4 samples give 12 samples of output. The middle
    // block carries no position at all.
    RenderRequest realtime { juce::AudioProcessor::Realtime::yes, 4, 2, { positionAt (100), std::nullopt, positionAt (8) } };
    const auto output = host.render (processor, realtime);

    // The playback renderer writes position + index, the editor renderer adds 1000.
    ASSERT_EQ (output.getNumSamples(), 12);
    // Block one starts at 100: 100 + 1000 = 1100. The block without a position starts from -1,
    // hence 999 to 1002, which sets it apart from a block at position 0. The last one starts at 8
    // and gives 1008.
    const float expected[] = { 1100, 1101, 1102, 1103, 999, 1000, 1001, 1002, 1008, 1009, 1010, 1011 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (output.getSample (1, i), expected[i]) << i;

    // A reference to the renderer's own log, so the checks after the next render see its updated
    // flags.
    auto& log = processor.playback()->log;
    EXPECT_EQ (log.blocks.load(), 3);
    // The log's members are read with load() because they are written on the rendering thread.
    EXPECT_FALSE (log.renderedOnMessageThread.load());
    EXPECT_TRUE (log.sawRealtime.load());
    EXPECT_FALSE (log.sawOffline.load());

    // The same prepared processor now renders offline; this is the fourth block in the log.
    host.render (processor, { juce::AudioProcessor::Realtime::no, 4, 2, { positionAt (0) } });
    EXPECT_TRUE (log.sawOffline.load());
    EXPECT_TRUE (processor.lastBlockSucceeded.load());

    // Only the editor renderer is told to fail, so the playback renderer's count shows whether it
    // was still called.
    processor.editor()->log.failBlocks = true;
    host.render (processor, { juce::AudioProcessor::Realtime::yes, 4, 2, { positionAt (0) } });
    EXPECT_FALSE (processor.lastBlockSucceeded.load()) << "one renderer failing fails the block";
    // Three realtime blocks, one offline block and the failed one make 5.
    EXPECT_EQ (processor.playback()->log.blocks.load(), 5) << "the other renderer still renders";
}

TEST_F (PlugInInstance, TheMessageThreadMayEditWhileBlocksRender)
{
    TestProcessor processor;
    host.bind (processor, { true, false, false });
    host.prepareToPlay (processor, 48000.0, 64);

    RenderRequest request { juce::AudioProcessor::Realtime::yes, 64, 2, {} };
    // Positions follow on from each other, 64 samples apart, so 200 blocks cover samples 0 to
    // 12799.
    for (int i = 0; i < 200; ++i)
        request.positions.push_back (positionAt (i * 64));
    // Rendering is started without waiting for it, so the edit below can fall in the middle of it.
    auto job = host.startRendering (processor, request);
    host.edit ([&] { host.updateRegionSequenceProperties (sequence, { juce::String ("Perc") }); });
    // Waiting comes after the edit; output and log are read only once it returns. The result is
    // held by reference, so the job has to stay alive until the last check.
    const auto& output = job->waitForOutput();

    // With no editor renderer bound there is no offset of 1000: the first sample of the last block
    // is its position, 199 * 64 = 12736, which a float holds exactly.
    EXPECT_EQ (output.getSample (0, 199 * 64), static_cast<float> (199 * 64));
    EXPECT_EQ (processor.playback()->log.blocks.load(), 200);
}

TEST_F (PlugInInstance, TheEditorViewPassesOnTheHostsSelectionAndForgetsDestroyedObjects)
{
    TestProcessor processor;
    host.bind (processor, { false, false, true });
    auto* view = processor.getEditorView();

    // Counts selections and keeps a copy of the last hidden list. Those are plain pointers that
    // nobody clears here, so they are compared only while the sequence still exists.
    struct SelectionListener : public EditorView::Listener
    {
        int selections = 0;
        std::vector<RegionSequence*> hidden;
        void onNewSelection (const ViewSelection&) override { ++selections; }
        void onHideRegionSequences (const std::vector<RegionSequence*>& sequences) override { hidden = sequences; }
    } listener;
    view->addListener (&listener);

    host.selectInEditorView (processor, { { region }, { sequence }, TimeRange { 1.0, 2.0 } });
    host.hideInEditorView (processor, { sequence });
    // Still 1 after the hide call, so hiding sequences is not reported as a new selection.
    EXPECT_EQ (listener.selections, 1);
    EXPECT_EQ (listener.hidden, std::vector<RegionSequence*> { sequence });
    // The range comes back as a pointer that can be null, so it is asserted before the next line
    // follows it.
    ASSERT_NE (view->getViewSelection().getTimeRange(), nullptr);
    EXPECT_DOUBLE_EQ (view->getViewSelection().getTimeRange()->duration, 2.0);

    // Only the sequence is named, yet the region on it has to leave the selection too. Neither
    // fixture pointer may be followed after this.
    host.edit ([&] { host.removeRegionSequence (sequence); });
    EXPECT_TRUE (view->getViewSelection().getPlaybackRegions().empty());
    EXPECT_TRUE (view->getViewSelection().getRegionSequences().empty());
    EXPECT_TRUE (view->getHiddenRegionSequences().empty());
    // The listener is a local declared after the processor, so it is destroyed first; it has to be
    // off the view's list by then.
    view->removeListener (&listener);
}

TEST_F (PlugInInstance, AnOpenEditorMarksItsEditorViewOpen)
{
    TestProcessor withView;
    TestProcessor withoutView;
    host.bind (withView, { true, false, true });
    host.bind (withoutView, { true, false, false });

    {
        // The view counts as open for the lifetime of this extension object, so the block ends it
        // before the last check.
        const AudioProcessorEditorExtension editor (&withView);
        EXPECT_TRUE (editor.isARAEditorView());
        EXPECT_EQ (editor.getARAEditorView(), withView.getEditorView());
        EXPECT_TRUE (withView.getEditorView()->isEditorOpen());

        // This processor is bound as well, but without the editor view role, and that role alone
        // decides the answer.
        const AudioProcessorEditorExtension other (&withoutView);
        EXPECT_FALSE (other.isARAEditorView());
    }
    EXPECT_FALSE (withView.getEditorView()->isEditorOpen());
}

TEST_F (PlugInInstance, HeadAndTailTimesAreZeroUnlessThePlugInSaysOtherwise)
{
    // Starting from -1 makes sure the zeros were really written by the call.
    double head = -1.0, tail = -1.0;
    controller().getPlaybackRegionHeadAndTailTime (region, head, tail);
    EXPECT_EQ (head, 0.0);
    EXPECT_EQ (tail, 0.0);
}
