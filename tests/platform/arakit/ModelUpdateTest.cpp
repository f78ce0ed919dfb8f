// What the plug-in tells the host: content changes and analysis progress wait for the
// host's next model update, are combined per object, and never name destroyed objects.

#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace arakit;
using namespace arakit::test;
using arakit::host::ModelUpdateNotice;
using arakit::host::SimulatedHost;

namespace
{
// Sends content changes and analysis progress from the controller and looks at what the host has
// received after runModelUpdate. The path has two stages: the controller and its listeners hear a
// content change at once and write it to the transcript, while the host's notice list stays
// unchanged until the next update. The constructor builds one source with one modification and two
// regions, then clears the transcript. The notice list grows with further updates until a test
// clears it.
class ModelUpdates : public ::testing::Test
{
protected:
    ModelUpdates()
    {
        controller().transcript = &transcript;
        host.edit ([&] {
            sequence = host.addRegionSequence ({ juce::String ("Drums") });
            source = host.addAudioSource ({ juce::String ("Kit"), "source-1" }, rampSamples (1, 100));
            modification = host.addAudioModification (source, { juce::String ("Kit mod"), "modification-1" });
            first = host.addPlaybackRegion (modification, { 0.0, 0.001, 0.0, 0.001, sequence, juce::String ("First") });
            second = host.addPlaybackRegion (modification, { 0.0, 0.001, 1.0, 0.001, sequence, juce::String ("Second") });
        });
        transcript.clear();
    }

    RecordingController& controller() { return host.getDocumentController<RecordingController>(); }
    const std::vector<ModelUpdateNotice>& notices() { return host.getModelUpdates().getNotices(); }

    Factory factory = makeFactory<RecordingController>();
    Transcript transcript;
    SimulatedHost host { factory };
    RegionSequence* sequence = nullptr;
    AudioSource* source = nullptr;
    AudioModification* modification = nullptr;
    PlaybackRegion* first = nullptr;
    PlaybackRegion* second = nullptr;
};
} // namespace

TEST_F (ModelUpdates, ContentChangesReachListenersAtOnceAndTheHostAtItsNextUpdate)
{
    RecordingListener listener;
    listener.transcript = &transcript;
    listener.prefix = "listener: ";
    // Added to the first region only, so changes of the second region and of the modification have
    // no listener line.
    first->addListener (&listener);

    controller().notifyPlaybackRegionContentChanged (first, ContentUpdateScopes (0x1d));
    controller().notifyAudioModificationContentChanged (modification, ContentUpdateScopes::everythingIsAffected());
    controller().notifyPlaybackRegionContentChanged (second, ContentUpdateScopes (0x1f));
    controller().notifyPlaybackRegionContentChanged (first, ContentUpdateScopes (0x1e)); // combines with the first change

    EXPECT_TRUE (notices().empty()) << "nothing reaches the host before its model update";
    // Listeners hear both changes of the first region separately; combining affects only what is
    // kept for the host. Scopes that affect everything print as 0x0, since a set flag marks
    // something that did not change.
    const Transcript expected {
        "didUpdatePlaybackRegionContent First 0x1d",
        "listener: didUpdatePlaybackRegionContent First 0x1d",
        "didUpdateAudioModificationContent Kit mod 0x0",
        "didUpdatePlaybackRegionContent Second 0x1f",
        "didUpdatePlaybackRegionContent First 0x1e",
        "listener: didUpdatePlaybackRegionContent First 0x1e",
    };
    EXPECT_EQ (transcript, expected);

    host.runModelUpdate();
    // Four calls make three notices. The first region keeps the place of its earliest change,
    // ahead of the modification, although it changed again last.
    ASSERT_EQ (notices().size(), 3u);
    EXPECT_EQ (notices()[0].kind, ModelUpdateNotice::Kind::playbackRegionContent);
    EXPECT_EQ (notices()[0].object, first->getHostRef());
    // A flag stays set only if both changes left that part alone: 0x1d & 0x1e = 0x1c.
    EXPECT_EQ (notices()[0].scopes.getFlags(), 0x1cu) << "notes and samples changed";
    EXPECT_EQ (notices()[1].kind, ModelUpdateNotice::Kind::audioModificationContent);
    EXPECT_EQ (notices()[1].scopes, ContentUpdateScopes::everythingIsAffected());
    EXPECT_EQ (notices()[2].object, second->getHostRef());
    EXPECT_EQ (transcript.at (transcript.size() - 1), "willNotifyModelUpdates");

    // Clears the host's list but not the controller's queue, so a change that was still queued
    // would show up again after the next update.
    host.getModelUpdates().clear();
    host.runModelUpdate();
    EXPECT_TRUE (notices().empty()) << "each change is sent once";
    // The listener is local and the region outlives it, so it has to be removed here.
    first->removeListener (&listener);
}

TEST_F (ModelUpdates, TheControllerHearsWillNotifyBeforeTheQueueIsSent)
{
    struct Watcher : public DocumentListener
    {
        SimulatedHost* host;
        // Starts at a value the test cannot produce, so a callback that never comes is not
        // mistaken for one that saw an empty list.
        size_t noticesSeen = 99;
        void willNotifyModelUpdates (Document*) override { noticesSeen = host->getModelUpdates().getNotices().size(); }
    } watcher;
    watcher.host = &host;
    host.getDocument().addListener (&watcher);

    controller().notifyPlaybackRegionContentChanged (first, ContentUpdateScopes (0x1d));
    host.runModelUpdate();
    EXPECT_EQ (watcher.noticesSeen, 0u);
    EXPECT_EQ (notices().size(), 1u);
    host.getDocument().removeListener (&watcher);
}

TEST_F (ModelUpdates, OnlyTheLatestProgressOfEachSourceIsSentFromAnyThread)
{
    // The calls come from a second thread. Joining it before the update makes sure that all three
    // have been queued.
    std::thread analysis ([&] {
        controller().notifyAudioSourceAnalysisProgressStarted (source);
        controller().notifyAudioSourceAnalysisProgressUpdated (source, 0.25f);
        controller().notifyAudioSourceAnalysisProgressUpdated (source, 1.5f);
    });
    analysis.join();
    host.runModelUpdate();

    ASSERT_EQ (notices().size(), 1u);
    EXPECT_EQ (notices()[0].kind, ModelUpdateNotice::Kind::analysisProgress);
    EXPECT_EQ (notices()[0].object, source->getHostRef());
    // Started and 0.25 were overwritten before the host asked; only the last call is left, with
    // 1.5 limited to 1.
    EXPECT_EQ (notices()[0].progressState, AnalysisProgressState::updated);
    EXPECT_FLOAT_EQ (notices()[0].progressValue, 1.0f) << "progress is clamped to 0 .. 1";

    // The earlier progress has already been sent, so this becomes a notice of its own. The list
    // was not cleared, which puts it at index 1.
    controller().notifyAudioSourceAnalysisProgressCompleted (source);
    host.runModelUpdate();
    ASSERT_EQ (notices().size(), 2u);
    EXPECT_EQ (notices()[1].progressState, AnalysisProgressState::completed);
}

TEST_F (ModelUpdates, ChangesOfObjectsDestroyedBeforeTheUpdateAreDropped)
{
    controller().notifyPlaybackRegionContentChanged (first, ContentUpdateScopes (0x1d));
    controller().notifyPlaybackRegionContentChanged (second, ContentUpdateScopes (0x1d));
    controller().notifyAudioSourceAnalysisProgressStarted (source);
    // The first region goes away while its change is still waiting, which leaves the second
    // region's change and the source's progress.
    host.edit ([&] { host.removePlaybackRegion (first); });

    host.runModelUpdate();
    ASSERT_EQ (notices().size(), 2u) << "the host never hears of the destroyed region";
    // Progress goes out ahead of content changes although it was queued last, so the region's
    // notice is at index 1.
    EXPECT_EQ (notices()[1].object, second->getHostRef());

    host.getModelUpdates().clear();
    controller().notifyAudioSourceAnalysisProgressStarted (source);
    // The same holds for waiting progress: it disappears along with its source.
    host.edit ([&] { host.removeAudioSource (source); });
    host.runModelUpdate();
    EXPECT_TRUE (notices().empty());
    EXPECT_TRUE (host.getContractChecker().getViolations().empty());
}

TEST (ModelUpdatesWithoutHostService, AreDroppedWhenTheHostOffersNoModelUpdates)
{
    const auto factory = makeFactory<RecordingController>();
    // The middle flag makes the host offer no model update service; the other two stay on. The
    // factory is declared first because the host uses it until it is destroyed.
    SimulatedHost host (factory, { true, false, true });
    PlaybackRegion* region = nullptr;
    host.edit ([&] {
        auto* source = host.addAudioSource ({ juce::String ("Kit"), "source-1" }, rampSamples (1, 10));
        region = host.addPlaybackRegion (host.addAudioModification (source, {}), {});
    });

    // With nobody to send it to, the change must neither fail here nor turn up in the host's list
    // later.
    host.getDocumentController().notifyPlaybackRegionContentChanged (region, ContentUpdateScopes (0x1d));
    host.runModelUpdate();
    EXPECT_TRUE (host.getModelUpdates().getNotices().empty());
}

TEST_F (ModelUpdates, ANotificationAboutADestroyedObjectIsRefusedAsAProgrammerError)
{
    // Collects log lines, because JUCE reports a failed assertion through the current logger.
    struct CapturingLogger : public juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    } capture;

    // After this, first still holds the old address. The test only passes it on and must not read
    // the object through it.
    host.edit ([&] { host.removePlaybackRegion (first); });
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&capture);
    controller().notifyPlaybackRegionContentChanged (first, ContentUpdateScopes (0x1d));
    // Restored right after the call: JUCE does not own the logger it is given, and this one ends
    // with the test.
    juce::Logger::setCurrentLogger (previous);

    EXPECT_TRUE (capture.lines.joinIntoString ("\n").contains ("JUCE Assertion failure"));
    host.runModelUpdate();
    EXPECT_TRUE (notices().empty());
    // The call is refused before the controller's own callback, so not even the transcript
    // mentions the region.
    EXPECT_EQ (std::count (transcript.begin(), transcript.end(), "didUpdatePlaybackRegionContent First 0x1d"), 0);
}
