// Which transcription requests become tasks, which tasks cover or replace others, and when
// the next one starts: one document of two tracks per case, scripted algorithms that wait
// until released, and what the model's listeners and the host heard.

#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "tests/ara/support/TranscriptionFixture.h"
#include "tests/support/MessagePump.h"

#include <functional>
#include <map>

namespace lyrax::test
{
namespace
{
    // Declared ahead because the two types need each other: a case's steps take the fixture by
    // reference, and the fixture takes the case as its test parameter.
    class TranscriptionSchedulingTest;

    // One row of the table below. TEST_P runs the steps and then compares the three expectations
    // in the order tasks, jobs, notices. Checks on states in between belong inside the steps.
    struct SchedulingCase
    {
        const char* name;
        std::function<void (TranscriptionSchedulingTest&)> steps;
        std::string tasks;                ///< the task lists afterwards (see describeTasks)
        std::vector<std::string> jobs;    ///< the onJob notifications, in order
        std::vector<std::string> notices; ///< what the host hears at the next model update
    };

    /** "Drums" plays A at 0 s (r1), B at 2 s (r2) and A again at 4 s (r3); "Bass" plays B at
    0 s (r4). Each source is a second of silence with one impulse. */
    class TranscriptionSchedulingTest : public TranscriptionFixture, public ::testing::WithParamInterface<SchedulingCase>
    {
    public:
        // The cases' steps drive the document.
        using TranscriptionFixture::closeEditor;
        using TranscriptionFixture::controller;
        using TranscriptionFixture::host;
        using TranscriptionFixture::jobs;
        using TranscriptionFixture::model;
        using TranscriptionFixture::script;

        // Builds the document in one editing cycle and then opens the editor, without which
        // requests are ignored, as the last case shows. The impulses lie at 0.1 s in A (4410 /
        // 44100) and 0.2 s in B.
        TranscriptionSchedulingTest()
        {
            // Set before a request can start an algorithm. A started task then stays in the
            // running list until it is released or cancelled, so the task lists can be compared
            // without a race.
            script.computing = AlgorithmScript::Computing::waitsForRelease;
            host->edit ([&] {
                drums = addTrack ("Drums");
                bass = addTrack ("Bass");
                a = addAudio ("A", impulses (1, 44100, { 4410 }));
                b = addAudio ("B", impulses (1, 44100, { 8820 }));
                r1 = addRegion (a, drums, 0.0);
                r2 = addRegion (b, drums, 2.0);
                r3 = addRegion (a, drums, 4.0);
                r4 = addRegion (b, bass, 0.0);
            });
            openEditor();
        }

        void requestTrack (const juce::String& track) { controller().onAnalyzeTrackCallback (track); }
        // Takes both the track name and the clip ID from the region, so they agree and the region
        // must still exist. The case with an ID of another track calls the controller directly
        // instead.
        void requestClip (arakit::PlaybackRegion* region)
        {
            controller().onAnalyzeClip (lyrax::ara::TrackName (region->getRegionSequence()), controller().GetPlaybackRegionUniqueID (region));
        }

        /** "running [..] queued [..]": each task as its track name, and "|" and its clip ID
        for a clip task, then "/" and its algorithm when that is not "derod". */
        std::string describeTasks()
        {
            const auto list = [] (const std::vector<std::unique_ptr<AudioToMidiTask>>& tasks, LyraxDocumentController& c) {
                std::string text;
                for (const auto& task : tasks)
                {
                    if (! text.empty())
                        text += ", ";
                    text += lyrax::ara::TrackName (task->regionSequence).toStdString();
                    // A null region marks a task for the whole track, which is then shown as the
                    // bare track name: "Drums" as opposed to "Drums|A~0.00".
                    if (task->playbackRegion != nullptr)
                        text += "|" + c.GetPlaybackRegionUniqueID (task->playbackRegion).toStdString();
                    if (task->algorithmName != "derod")
                        text += "/" + task->algorithmName;
                }
                return text;
            };
            return "running [" + list (controller().runningAudioToMidiTasks, controller()) + "] queued ["
                   + list (controller().queuedAudioToMidiTasks, controller()) + "]";
        }

        /** The notices with object names instead of host references. */
        std::vector<std::string> namedNotices()
        {
            std::map<arakit::HostRef, std::string> names {
                { a->getHostRef(), "mA" }, { b->getHostRef(), "mB" }, { a->getAudioSource().getHostRef(), "A" }, { b->getAudioSource().getHostRef(), "B" }
            };
            // A case may have removed a region.
            const std::pair<arakit::PlaybackRegion*, const char*> regions[] { { r1, "r1" }, { r2, "r2" }, { r3, "r3" }, { r4, "r4" } };
            // Null entries are skipped, so a case that removes a region must also clear its
            // pointer; otherwise a dead region would be dereferenced here.
            for (const auto& [region, name] : regions)
                if (region != nullptr)
                    names[region->getHostRef()] = name;
            std::vector<std::string> lines;
            for (const auto& notice : modelUpdate())
            {
                auto line = describe (notice);
                const auto number = std::to_string (notice.object);
                // Replaces the first match, which works because the object comes before the flags
                // in the text, as in "region r1 0x1d". A notice about an object outside the map
                // makes at() throw, so it fails the test instead of passing unnoticed.
                line.replace (line.find (number), number.size(), names.at (notice.object));
                lines.push_back (line);
            }
            return lines;
        }

        // Lets the waiting algorithm run to its end and has its results taken over. One release is
        // enough for a task that reads several sources, since a ScriptedAlgorithm waits in one
        // call at most.
        void finishAndHarvest()
        {
            // A release before the algorithm waits would not count for it.
            EXPECT_TRUE (script.waitUntilWaiting (1));
            script.release();
            finishRunningTask();
        }

        arakit::RegionSequence* drums = nullptr;
        arakit::RegionSequence* bass = nullptr;
        arakit::AudioModification* a = nullptr;
        arakit::AudioModification* b = nullptr;
        // Filled inside the constructor's editing cycle. r1 and r3 share the modification of A, r2
        // and r4 that of B, which is what the coverage cases rest on.
        arakit::PlaybackRegion* r1 = nullptr;
        arakit::PlaybackRegion* r2 = nullptr;
        arakit::PlaybackRegion* r3 = nullptr;
        arakit::PlaybackRegion* r4 = nullptr;
    };

    // A job names its track but not its clip, so whole-track and clip tasks of "Drums" give the
    // same text. Both strings must stand before the table, whose initialiser copies them.
    const std::string drumsAdded = "onJobAdded(AudioToMidi, Drums)";
    const std::string drumsRemoved = "onJobRemoved(AudioToMidi, Drums)";

    const SchedulingCase schedulingCases[] = {
        { "AWholeTrackRequestAbsorbsTheQueuedClipTasksOfItsTrack",
          [] (TranscriptionSchedulingTest& t) {
              // The open editing cycle keeps the tasks from starting, so both clip tasks are still
              // queued when the track request arrives. The single onJobAdded shows that the
              // absorbed tasks were not announced.
              t.host->beginEditing();
              t.requestClip (t.r1);
              t.requestClip (t.r2);
              t.requestTrack ("Drums");
              EXPECT_EQ (t.describeTasks(), "running [] queued [Drums]");
              t.host->endEditing();
          },
          "running [Drums] queued []",
          { drumsAdded },
          { "progress A started" } },

        { "AClipRequestIsCoveredByARunningWholeTrackTask",
          [] (TranscriptionSchedulingTest& t) {
              // Outside an editing cycle the track task starts at once. It already reads B for r2,
              // so the clip request leaves nothing in the queue.
              t.requestTrack ("Drums");
              t.requestClip (t.r2);
          },
          "running [Drums] queued []",
          { drumsAdded },
          { "progress A started" } },

        { "AClipRequestIsCoveredByATaskThatReadsItsAudio",
          [] (TranscriptionSchedulingTest& t) {
              // r3 plays the same audio as r1 on the same track, so the running task for r1 covers
              // it. Repeating the request for r1 adds nothing either.
              t.requestClip (t.r1);
              t.requestClip (t.r3);
              t.requestClip (t.r1);
          },
          "running [Drums|A~0.00] queued []",
          { drumsAdded },
          { "progress A started" } },

        { "AQueuedClipTaskCoversARequestForAnotherClipOfItsAudio",
          [] (TranscriptionSchedulingTest& t) {
              // The same coverage as in the case before, but by a task that is still queued: r3
              // joins the one for r1, while r2 needs B and gets a task of its own.
              t.host->beginEditing();
              t.requestClip (t.r1);
              t.requestClip (t.r3);
              t.requestClip (t.r2);
              t.host->endEditing();
          },
          "running [Drums|A~0.00] queued [Drums|B~2.00]",
          { drumsAdded },
          { "progress A started" } },

        { "ARequestAfterAnAlgorithmChangeDropsTheTasksQueuedUnderTheOldOne",
          [] (TranscriptionSchedulingTest& t) {
              // The queued "Drums" task would cover r2 if the algorithm were still the same. After
              // the change it is dropped and r2 is queued with "Other", behind the task of "Bass",
              // whose settings did not change.
              t.host->beginEditing();
              t.requestTrack ("Drums");
              t.requestClip (t.r4);
              t.model().setGroupPropertyString (t.model().GetIndexOfGroup ("Drums"), IDs::PitchAlgoName, "Other");
              t.requestClip (t.r2);
              EXPECT_EQ (t.describeTasks(), "running [] queued [Bass|B~0.00, Drums|B~2.00/Other]");
              t.host->endEditing();
          },
          "running [Bass|B~0.00] queued [Drums|B~2.00/Other]",
          { "onJobAdded(AudioToMidi, Bass)" },
          { "progress B started" } },

        { "ARequestMadeWhileTheHostEditsStartsAfterTheCycle",
          [] (TranscriptionSchedulingTest& t) {
              // A request is accepted during the cycle but merely queued. The job list is still
              // empty at that point, so onJobAdded belongs to the start of a task and not to its
              // request.
              t.host->beginEditing();
              t.requestTrack ("Drums");
              EXPECT_EQ (t.describeTasks(), "running [] queued [Drums]");
              EXPECT_TRUE (t.jobs().empty());
              t.host->endEditing();
          },
          "running [Drums] queued []",
          { drumsAdded },
          { "progress A started" } },

        { "TheFirstReadyTaskStartsAndTheOthersKeepTheirPlaces",
          [] (TranscriptionSchedulingTest& t) {
              // Without access to A's samples the task for r1 is not ready, so r4 overtakes it. r2
              // could read B but finds a task running, and lines up behind r1.
              t.host->setSampleAccess (&t.a->getAudioSource(), false);
              t.requestClip (t.r1);
              t.requestClip (t.r4);
              t.requestClip (t.r2);
          },
          "running [Bass|B~0.00] queued [Drums|A~0.00, Drums|B~2.00]",
          { "onJobAdded(AudioToMidi, Bass)" },
          { "progress B started" } },

        { "OneTaskRunsAtATime",
          [] (TranscriptionSchedulingTest& t) {
              // The running task reads B for "Drums", yet r4, which plays B on "Bass", still gets
              // its own task: coverage does not cross tracks. The queue keeps the order of the
              // requests.
              t.requestClip (t.r2);
              t.requestClip (t.r1);
              t.requestClip (t.r4);
          },
          "running [Drums|B~2.00] queued [Drums|A~0.00, Bass|B~0.00]",
          { drumsAdded },
          { "progress B started" } },

        { "AHarvestStartsTheNextReadyTaskAndTellsTheHostOfTheNotes",
          [] (TranscriptionSchedulingTest& t) {
              // The Drums job is removed before the Bass job is added. The host hears A's
              // completion without its start, and r3 is reported along with r1 because it plays
              // the same audio on the same track.
              t.requestClip (t.r1);
              t.requestClip (t.r4);
              t.finishAndHarvest();
          },
          "running [Bass|B~0.00] queued []",
          { drumsAdded, drumsRemoved, "onJobAdded(AudioToMidi, Bass)" },
          { "progress A completed", "progress B started", "modification mA 0x0", "region r1 0x1d", "region r3 0x1d" } },

        { "AWholeTrackTaskStoresEveryClipOfEachSourceItRead",
          [] (TranscriptionSchedulingTest& t) {
              // The one task reads A and B and yields notes for r1, r2 and r3. r4 plays B too but
              // lies on "Bass", so no notice for it is expected.
              t.requestTrack ("Drums");
              t.finishAndHarvest();
          },
          "running [] queued []",
          { drumsAdded, drumsRemoved },
          { "progress A completed", "progress B completed", "modification mA 0x0", "region r1 0x1d", "region r3 0x1d",
            "modification mB 0x0", "region r2 0x1d" } },

        { "RemovingARegionCancelsTheTasksThatReadItsAudio",
          [] (TranscriptionSchedulingTest& t) {
              // Both tasks read B, the first for r2 and the second through r4. Removing r2 ends
              // the running one and drops the queued one, which had not been announced and so
              // leaves no Bass notification.
              t.host->beginEditing();
              t.requestClip (t.r2);
              t.requestTrack ("Bass");
              t.host->endEditing();
              // Makes sure that the removal meets an algorithm which has reported its start and is
              // in the middle of its work. Once cancelled it still reports completion, hence the
              // "completed" notice without any content change.
              EXPECT_TRUE (t.script.waitUntilWaiting (1));
              t.host->edit ([&] { t.host->removePlaybackRegion (t.r2); });
              t.r2 = nullptr;
          },
          "running [] queued []",
          { drumsAdded, drumsRemoved },
          { "progress B completed" } },

        { "AClipRequestForAnIdOfAnotherTrackFindsNoRegion",
          [] (TranscriptionSchedulingTest& t) {
              // r1 lies on "Drums", so its ID paired with "Bass" matches no region and the request
              // ends without a task, job or notice.
              t.controller().onAnalyzeClip ("Bass", t.controller().GetPlaybackRegionUniqueID (t.r1));
          },
          "running [] queued []",
          {},
          {} },

        { "WithoutAnEditorNoTranscriptionIsRequested",
          [] (TranscriptionSchedulingTest& t) {
              // Undoes the openEditor of the constructor; the document itself stays complete, so
              // the missing editor is what stops both requests.
              t.closeEditor();
              t.requestTrack ("Drums");
              t.requestClip (t.r4);
          },
          "running [] queued []",
          {},
          {} },
    };

    // The notices are read last because reading them runs a model update, and the start of a
    // running task has to be reported by then.
    TEST_P (TranscriptionSchedulingTest, Case)
    {
        const auto& scheduling = GetParam();
        scheduling.steps (*this);

        EXPECT_EQ (describeTasks(), scheduling.tasks);
        EXPECT_EQ (jobs(), scheduling.jobs);

        // A running task has reported its start once it waits for release.
        if (! controller().runningAudioToMidiTasks.empty())
        {
            EXPECT_TRUE (script.waitUntilWaiting (1));
        }
        EXPECT_EQ (namedNotices(), scheduling.notices);
    }

    // The case name becomes part of the test name, so it must be unique and made of letters,
    // digits and underscores, as GoogleTest requires.
    INSTANTIATE_TEST_SUITE_P (Requests, TranscriptionSchedulingTest, ::testing::ValuesIn (schedulingCases),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace lyrax::test

namespace lyrax::test
{
namespace
{
    // Derives directly from TranscriptionFixture, so the test builds its own document and does not
    // get the four regions or the waiting algorithm of the scheduling cases.
    class TranscriptionTaskMakingTest : public TranscriptionFixture
    {
    };

    // Follows one clip request through to the algorithm: first what it was made with, then what
    // its single ComputeMidi call received.
    TEST_F (TranscriptionTaskMakingTest, ATaskIsMadeWithItsTracksSettings)
    {
        arakit::PlaybackRegion* region = nullptr;
        // Two channels, 1000 samples and 48000 Hz differ from the sources above, so the values
        // checked below must come from this source.
        host->edit ([&] { region = addRegion (addAudio ("A", impulses (2, 1000, { 10 }), 48000.0), addTrack ("Drums"), 0.0); });
        openEditor();
        const auto index = model().GetIndexOfGroup ("Drums");
        // Written straight into the state tree as a double with more digits than a float holds.
        // The exact comparison below shows that it is narrowed to float and not rounded more
        // coarsely on the way.
        model().getState().getChild (index).setProperty (IDs::NoteStart, 0.123456789, nullptr);

        controller().onAnalyzeClip ("Drums", controller().GetPlaybackRegionUniqueID (region));
        finishRunningTask();

        const auto made = script.made();
        // Fatal, unlike the checks after it, because they index the first element.
        ASSERT_EQ (made.size(), 1u);
        EXPECT_EQ (made[0].name, "derod");
        EXPECT_EQ (made[0].sensitivity, 0.123456789f);
        EXPECT_EQ (made[0].thresholds, model().GetDrumClassThresholds (index));

        const auto calls = script.calls();
        ASSERT_EQ (calls.size(), 1u);
        // The call spans the source from its first sample to its last, at the source's own rate
        // and channel count.
        EXPECT_EQ (calls[0].startSample, 0);
        EXPECT_EQ (calls[0].sampleCount, 1000);
        EXPECT_EQ (calls[0].sampleRate, 48000.0);
        EXPECT_EQ (calls[0].channelCount, 2u);
        EXPECT_FALSE (calls[0].hadProfile); // "derod" takes no instrument profile
        EXPECT_TRUE (calls[0].flag);
    }
} // namespace
} // namespace lyrax::test
