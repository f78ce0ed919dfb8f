// The host changes an audio source while its analyses run or wait: new properties or
// content queue them again, a withdrawal of sample access cancels its spectrograms until
// access returns, deactivation for undo and destruction cancel everything. Real task
// threads and slow host reads; the host's contract checker fails any read without access.

#include "ara/TrackName.h"
#include "tests/ara/support/TranscriptionFixture.h"

#include <algorithm>

namespace lyrax::test
{
namespace
{
    /** "Drums" plays A (ten seconds, slow reads) at 0 s and again at 20 s, and B at 12 s. */
    class AudioSourceEventsTest : public TranscriptionFixture
    {
    protected:
        AudioSourceEventsTest()
        {
            // Both regions of A come from one audio modification and so share one audio source.
            // That is why an event on this source concerns two regions, at 0 s and at 20 s, while
            // B in between has a source of its own.
            host->edit ([&] {
                drums = addTrack ("Drums");
                a = addAudio ("A", impulses (1, 441000, { 4410 }));
                b = addAudio ("B", impulses (1, 44100, { 8820 }));
                first = addRegion (a, drums, 0.0, 10.0);
                addRegion (b, drums, 12.0);
                again = addRegion (a, drums, 20.0, 10.0);
            });
            host->setReadFaults (&source(), { 2, -1, false });
            openEditor();
        }

        arakit::AudioSource& source() { return a->getAudioSource(); }

        // Waits until a host read of A has begun, so that the event under test strikes a task at
        // work and not one that has yet to start.
        bool aReadOfAIsInFlight() { return host->getAudioAccess().waitForReadInFlight (source().getHostRef(), 5000); }

        // Lists the running tasks first and then the queued ones, each as its state and its
        // region's ID, such as "running A~0.00". A task without a playback region is listed as
        // "track".
        std::vector<std::string> spectrogramTasks()
        {
            std::vector<std::string> names;
            const auto describe = [&] (const char* state, const SpectrogramTask& task) {
                names.push_back (std::string (state) + " "
                                 + (task.playbackRegion != nullptr ? controller().GetPlaybackRegionUniqueID (task.playbackRegion)
                                                                   : juce::String ("track"))
                                       .toStdString());
            };
            for (const auto& task : controller().runningSpectrogramTasks)
                describe ("running", *task);
            for (const auto& task : controller().queuedSpectrogramTasks)
                describe ("queued", *task);
            return names;
        }

        // Plain pointers to document objects, filled in by the edit in the constructor. Once a
        // test removes the source of A, source() must not be called any more.
        arakit::RegionSequence* drums = nullptr;
        arakit::AudioModification* a = nullptr;
        arakit::AudioModification* b = nullptr;
        arakit::PlaybackRegion* first = nullptr;
        arakit::PlaybackRegion* again = nullptr;
    };

    TEST_F (AudioSourceEventsTest, AWithdrawalCancelsTheSourcesSpectrogramsUntilAccessReturns)
    {
        controller().onRequestSpectrogramTrack ("Drums");
        ASSERT_TRUE (aReadOfAIsInFlight());

        // The withdrawal comes while a read is in flight. The tasks must be gone by the time this
        // call returns, as the next line looks at once.
        host->setSampleAccess (&source(), false);
        EXPECT_TRUE (spectrogramTasks().empty());
        // The source is remembered here, which is how the return of access knows what to request
        // again.
        EXPECT_EQ (controller().sourcesWithCancelledSpectrograms.count (&source()), 1u);
        EXPECT_EQ (jobs(), (std::vector<std::string> { "onJobAdded(Spectrogram, Drums)", "onJobRemoved(Spectrogram, Drums)" }));

        // One request per region of A: the first runs and covers the second.
        host->setReadFaults (&source(), {});
        // The faults are cleared first, so that the repeated spectrogram no longer meets the slow
        // reads.
        host->setSampleAccess (&source(), true);
        // The request was for the whole track, but what comes back is a task for a region of A.
        // B's region is not listed, as its source never lost access.
        EXPECT_EQ (spectrogramTasks(), (std::vector<std::string> { "running A~0.00" }));
        EXPECT_TRUE (controller().sourcesWithCancelledSpectrograms.empty());

        // The future only tells that the task has finished. The results are looked up in the model
        // after the completed tasks have been processed, which the test does itself here.
        controller().runningSpectrogramTasks.front()->future.wait();
        controller().processAnyCompletedSpectrogramTasks();
        // The single task has to leave results under both region IDs, although it ran for the
        // region at 0 s only.
        EXPECT_NE (model().GetSpectrogramResultsForClip ("Drums", "A~0.00"), nullptr);
        EXPECT_NE (model().GetSpectrogramResultsForClip ("Drums", "A~20.00"), nullptr);
    }

    TEST_F (AudioSourceEventsTest, ANotesOnlyContentUpdateQueuesTheTranscriptionAgain)
    {
        // Holds the algorithm in the middle of its work until it is released, so the update below
        // is certain to meet a running transcription.
        script.computing = AlgorithmScript::Computing::waitsForRelease;
        controller().onAnalyzeClip ("Drums", "A~0.00");
        ASSERT_TRUE (script.waitUntilWaiting (1));

        // The samples stay the same, but the notes count as changed, and that alone has to restart
        // the transcription.
        host->updateAudioSourceContent (&source(), arakit::ContentUpdateScopes (arakit::ContentUpdateScopes::samplesAreNotAffected));

        EXPECT_TRUE (logText().contains ("Host updated audio source content (samples: no, notes: yes) - invalidating analysis"))
            << logText();
        // The first pair is the cancelled task, the third entry its replacement.
        EXPECT_EQ (jobs(), (std::vector<std::string> { "onJobAdded(AudioToMidi, Drums)", "onJobRemoved(AudioToMidi, Drums)",
                                                       "onJobAdded(AudioToMidi, Drums)" }));
        EXPECT_EQ (runningTask().playbackRegion, first);

        // A change of nothing that is analysed is not logged and changes nothing.
        host->updateAudioSourceContent (&source(), arakit::ContentUpdateScopes (0x03u));
        // Still the three entries from before: the running task was neither removed nor replaced.
        EXPECT_EQ (jobs().size(), 3u);
    }

    TEST_F (AudioSourceEventsTest, NewSamplesDuringAnEditingCycleRestartTheTranscriptionAfterIt)
    {
        script.computing = AlgorithmScript::Computing::waitsForRelease;
        script.computingFromCall = 0;
        controller().onAnalyzeClip ("Drums", "A~0.00");
        ASSERT_TRUE (script.waitUntilWaiting (1));

        // While the editing cycle is open, the old task is cancelled at once, but its replacement
        // may only wait in the queue. It starts when endEditing() closes the cycle.
        host->beginEditing();
        // The single impulse at sample 4410 gives way to two, at 22050 and 44100, so the notes
        // found later show which samples were read.
        host->updateAudioSourceContent (&source(), arakit::ContentUpdateScopes::everythingIsAffected(),
                                        impulses (1, 441000, { 22050, 44100 }));
        // There is no second onJobAdded yet, although the replacement is already queued.
        EXPECT_EQ (jobs(), (std::vector<std::string> { "onJobAdded(AudioToMidi, Drums)", "onJobRemoved(AudioToMidi, Drums)" }));
        EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
        EXPECT_EQ (controller().queuedAudioToMidiTasks.size(), 1u);
        host->endEditing();

        ASSERT_EQ (controller().runningAudioToMidiTasks.size(), 1u);
        // This is the second run arriving at the hold; the first was cancelled. Only after that
        // does release() let it finish.
        ASSERT_TRUE (script.waitUntilWaiting (1));
        script.release();
        finishRunningTask();

        const auto calls = script.calls();
        // The script also recorded the cancelled run as calls[0], so the restart is calls[1]. It
        // has to cover the source from its first sample to its full length again.
        ASSERT_EQ (calls.size(), 2u);
        EXPECT_EQ (calls[1].startSample, 0);
        EXPECT_EQ (calls[1].sampleCount, 441000);
        const auto results = model().GetPitchNoteResultsForClip ("Drums|A~0.00");
        ASSERT_NE (results, nullptr);
        ASSERT_EQ (results->notes->size(), 2u);
        // Sample 22050 at 44100 Hz is 0.5 s. The old samples would have given one note at 0.1 s
        // instead of two.
        EXPECT_NEAR (results->notes->events[0]->startSecs, 0.5f, 1.0e-4f);
    }

    TEST_F (AudioSourceEventsTest, OnlyARateLengthOrChannelChangeQueuesTheAnalysesAgain)
    {
        script.computing = AlgorithmScript::Computing::waitsForRelease;
        controller().onAnalyzeClip ("Drums", "A~0.00");
        controller().onRequestSpectrogramForClip ("Drums", "A~0.00");
        ASSERT_TRUE (script.waitUntilWaiting (1));

        arakit::AudioSourceProperties properties;
        properties.name = "A renamed";
        properties.persistentID = "A";
        // Length, rate and channel count are copied from the source, so this first update differs
        // in the name only.
        properties.sampleCount = source().getSampleCount();
        properties.sampleRate = source().getSampleRate();
        properties.channelCount = source().getChannelCount();
        host->edit ([&] { host->updateAudioSourceProperties (&source(), properties); });
        EXPECT_EQ (jobs().size(), 2u); // both tasks run on

        // The other properties are kept from the update before, which leaves the rate as the only
        // difference.
        properties.sampleRate = 48000.0;
        host->edit ([&] { host->updateAudioSourceProperties (&source(), properties); });
        // Both running jobs are removed before either of the new ones is added.
        EXPECT_EQ (jobs(), (std::vector<std::string> { "onJobAdded(AudioToMidi, Drums)", "onJobAdded(Spectrogram, Drums)",
                                                       "onJobRemoved(AudioToMidi, Drums)", "onJobRemoved(Spectrogram, Drums)",
                                                       "onJobAdded(AudioToMidi, Drums)", "onJobAdded(Spectrogram, Drums)" }));
        ASSERT_TRUE (script.waitUntilWaiting (1));
        // The last call has to carry the new rate, which shows that the restarted task did not
        // reuse the properties of the cancelled one.
        EXPECT_EQ (script.calls().back().sampleRate, 48000.0);
    }

    TEST_F (AudioSourceEventsTest, UndoDeactivationAndDestructionLeaveNoTaskOrReaderBehind)
    {
        // Destruction has to come last: it takes the source away, and a further round would need
        // it. The deactivation round restores the source at its end.
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE (destroy ? "destroyed" : "deactivated");
            script.computing = AlgorithmScript::Computing::waitsForRelease;
            // The transcription and the spectrogram are requested together, so that one event has
            // to clear away both kinds of task.
            controller().onAnalyzeTrackCallback ("Drums");
            controller().onRequestSpectrogramTrack ("Drums");
            ASSERT_TRUE (aReadOfAIsInFlight());

            if (destroy)
            {
                host->edit ([&] { host->removeAudioSource (&source()); });
            }
            else
            {
                host->setSampleAccess (&source(), false); // remembered, then forgotten by the undo
                host->edit ([&] { host->deactivateAudioSourceForUndo (&source(), true); });
                // The reader is checked in this branch only, as after destruction there is no
                // source left to ask.
                EXPECT_EQ (sourceOf (a).analysisReader, nullptr);
                EXPECT_TRUE (controller().sourcesWithCancelledSpectrograms.empty());
            }

            EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
            EXPECT_TRUE (controller().queuedAudioToMidiTasks.empty());
            EXPECT_TRUE (spectrogramTasks().empty());

            if (! destroy)
            {
                // Access returns while the source is still deactivated, which must not start
                // anything.
                host->setSampleAccess (&source(), true);
                EXPECT_TRUE (spectrogramTasks().empty()); // the undo forgot the cancelled spectrograms
                // Reactivation creates the reader again, so the next round begins with a source
                // that can be analysed.
                host->edit ([&] { host->deactivateAudioSourceForUndo (&source(), false); });
                EXPECT_NE (sourceOf (a).analysisReader, nullptr);
            }
        }
    }
} // namespace
} // namespace lyrax::test
