// A transcription on its own thread while the host takes the audio away: slow host reads,
// access withdrawn mid-read, given back, the region, the source or the document removed.
// The host's contract checker fails any test in which a read runs without access.

#include "tests/ara/support/TranscriptionFixture.h"

#include <chrono>

namespace lyrax::test
{
namespace
{
    const std::vector<int> hitPositions { 4410, 30000, 61000, 80000 };

    /** "Drums" plays A, twenty seconds of stereo with four hits, at 0 s; each read of A
    takes at least 2 ms, so that reads are in flight for a while when the test acts. */
    class TranscriptionAccessTest : public TranscriptionFixture
    {
    protected:
        TranscriptionAccessTest()
        {
            host->edit ([&] {
                drums = addTrack ("Drums");
                a = addAudio ("A", impulses (2, 882000, hitPositions));
                region = addRegion (a, drums, 0.0, 20.0);
            });

            waitForPlaybackCaches();
            host->setReadFaults (&source(), { 2, -1, false });
            openEditor();
        }

        arakit::AudioSource& source() { return a->getAudioSource(); }

        bool taskEnds (std::chrono::milliseconds within)
        {
            return runningTask().future.wait_for (within) == std::future_status::ready;
        }

        /** The note starts the harvest stored for the clip, in samples. */
        std::vector<int> storedHits()
        {
            std::vector<int> hits;
            if (const auto results = model().GetPitchNoteResultsForClip ("Drums|A~0.00"); results != nullptr && results->notes != nullptr)
                for (const auto& note : results->notes->events)
                    hits.push_back (juce::roundToInt (note->startSecs * 44100.0));
            return hits;
        }

        arakit::RegionSequence* drums = nullptr;
        arakit::AudioModification* a = nullptr;
        arakit::PlaybackRegion* region = nullptr;
    };

    TEST_F (TranscriptionAccessTest, AWithdrawalMidReadPausesTheTaskUntilAccessReturns)
    {
        controller().onAnalyzeTrackCallback ("Drums");
        ASSERT_TRUE (host->withdrawSampleAccessDuringRead (&source()));

        // The read in flight returned before access went, the readers are gone and the
        // task waits with its source.
        auto& ours = sourceOf (a);
        EXPECT_EQ (ours.analysisReader, nullptr);
        EXPECT_EQ (ours.playbackReader, nullptr);
        EXPECT_FALSE (taskEnds (std::chrono::milliseconds (20)));
        EXPECT_EQ (script.readFailures.load(), 0);

        host->setSampleAccess (&source(), true);
        EXPECT_NE (ours.analysisReader, nullptr);
        finishRunningTask();

        EXPECT_EQ (storedHits(), hitPositions);
    }

    TEST_F (TranscriptionAccessTest, AccessGivenBackInsideAnEditingCycleResumesTheTaskAtItsEnd)
    {
        controller().onAnalyzeTrackCallback ("Drums");
        ASSERT_TRUE (host->withdrawSampleAccessDuringRead (&source()));

        host->beginEditing();
        host->setSampleAccess (&source(), true);
        EXPECT_FALSE (taskEnds (std::chrono::milliseconds (20)));
        host->endEditing();

        finishRunningTask();
        EXPECT_EQ (storedHits(), hitPositions);
    }

    TEST_F (TranscriptionAccessTest, RemovingTheRegionOfAWaitingTaskCancelsIt)
    {
        controller().onAnalyzeTrackCallback ("Drums");
        ASSERT_TRUE (host->withdrawSampleAccessDuringRead (&source()));

        host->edit ([&] { host->removePlaybackRegion (region); });

        EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
        EXPECT_EQ (script.cancelCalls.load(), 1);
        EXPECT_EQ (script.readFailures.load(), 1); // the waiting read gave up
        EXPECT_EQ (jobs(), (std::vector<std::string> { "onJobAdded(AudioToMidi, Drums)", "onJobRemoved(AudioToMidi, Drums)" }));
    }

    TEST_F (TranscriptionAccessTest, UndoDeactivationAndRemovalOfTheSourceCancelItsTasks)
    {
        for (const bool removeSource : { false, true })
        {
            SCOPED_TRACE (removeSource ? "removed" : "deactivated");
            const auto cancelsBefore = script.cancelCalls.load();
            controller().onAnalyzeTrackCallback ("Drums");
            ASSERT_TRUE (host->getAudioAccess().waitForReadInFlight (source().getHostRef(), 2000)); // reading, not waiting

            if (removeSource)
            {
                host->edit ([&] { host->removeAudioSource (&source()); });
            }
            else
            {
                host->edit ([&] { host->deactivateAudioSourceForUndo (&source(), true); });
                EXPECT_EQ (sourceOf (a).analysisReader, nullptr);
            }

            EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
            EXPECT_TRUE (controller().queuedAudioToMidiTasks.empty());
            EXPECT_EQ (script.cancelCalls.load(), cancelsBefore + 1);

            if (! removeSource)
            {
                // Back from the undo history: readable again, a new request runs.
                host->edit ([&] { host->deactivateAudioSourceForUndo (&source(), false); });
                EXPECT_NE (sourceOf (a).analysisReader, nullptr);
            }
        }
    }

    TEST_F (TranscriptionAccessTest, ClosingTheDocumentWaitsForTheRunningTask)
    {
        script.computing = AlgorithmScript::Computing::waitsForRelease;
        controller().onAnalyzeTrackCallback ("Drums");
        ASSERT_TRUE (script.waitUntilWaiting (1));
        const auto logFile = controller().logger.getFile();

        closeEditor();
        host.reset();

        EXPECT_EQ (script.cancelCalls.load(), 1);
        EXPECT_EQ (script.waiting, 0);
        const auto lines = juce::StringArray::fromLines (logFile.loadFileAsString());
        EXPECT_TRUE (lines.contains ("Ara DocController closing"));
    }
} // namespace
} // namespace lyrax::test
