// What the transcription road does when its algorithm, its thread or the host's reads
// fail: one log sentence where something went wrong, the host's progress closed, the
// results that were made kept, and nothing left blocking later requests.

#include "ara/TrackName.h"
#include "tests/ara/support/TranscriptionFixture.h"

#include <algorithm>
#include <functional>
#include <system_error>

namespace lyrax::test
{
namespace
{
    // One row of the failure table: how to break the road, then what must be left afterwards. The
    // test applies both set-ups, makes the same track request for each row, and compares the log,
    // the stored clips and the progress notices.
    struct FailureCase
    {
        const char* name;
        // Either set-up may be null when a row does not need it; the test checks before calling,
        // since calling an empty std::function throws std::bad_function_call.
        std::function<void (AlgorithmScript&)> scriptSetUp;
        std::function<void (arakit::host::SimulatedHost&, arakit::AudioSource& a)> hostSetUp;
        bool queued;                       ///< whether the track request made a task
        const char* logLine;               ///< a sentence the log holds, or null for none of "failed"
        std::vector<std::string> stored;   ///< the clips that received notes
        std::vector<std::string> progress; ///< the host's progress notices after the harvest
    };

    /** "Drums" plays A (an impulse at 0.1 s) at 0 s and B (an impulse at 0.2 s) at 2 s. */
    class TranscriptionFailureTest : public TranscriptionFixture, public ::testing::WithParamInterface<FailureCase>
    {
    protected:
        // The playback caches are awaited before a row sets its read faults, so the faults meet
        // the reads of the transcription and not those of the caches.
        TranscriptionFailureTest()
        {
            host->edit ([&] {
                drums = addTrack ("Drums");
                a = addAudio ("A", impulses (1, 44100, { 4410 }));
                b = addAudio ("B", impulses (1, 44100, { 8820 }));
                addRegion (a, drums, 0.0);
                addRegion (b, drums, 2.0);
            });
            waitForPlaybackCaches();
            openEditor();
        }

        std::vector<std::string> storedClips()
        {
            // The names come in the order the controller lists the track's clips, and the rows
            // compare whole vectors, so that order counts. A clip with results but without a note
            // list is left out.
            std::vector<std::string> clips;
            for (const auto& name : controller().getClipNamesForTrack ("Drums"))
                if (const auto results = model().GetPitchNoteResultsForClip (name); results != nullptr && results->notes != nullptr)
                    clips.push_back (name.toStdString());
            return clips;
        }

        std::vector<std::string> progressNotices()
        {
            // Asking for the notices runs a model update, so this is called once per test, after
            // the task is finished.
            std::vector<std::string> lines;
            for (const auto& notice : modelUpdate())
                if (notice.kind == arakit::host::ModelUpdateNotice::Kind::analysisProgress)
                {
                    auto line = describe (notice);
                    const auto number = std::to_string (notice.object);
                    // Host references are numbers that a table cannot know beforehand, so a line
                    // such as "progress 7 completed" becomes "progress A completed". The
                    // description has to contain the number: if find returned npos, replace would
                    // throw std::out_of_range. An object other than A is written as B.
                    line.replace (line.find (number), number.size(),
                                  notice.object == a->getAudioSource().getHostRef() ? "A" : "B");
                    lines.push_back (line);
                }
            return lines;
        }

        arakit::RegionSequence* drums = nullptr;
        arakit::AudioModification* a = nullptr;
        arakit::AudioModification* b = nullptr;
    };

    const FailureCase failureCases[] = {
        { "NoAlgorithmIsNotQueued",
          [] (AlgorithmScript& script) { script.making = AlgorithmScript::Making::none; },
          nullptr,
          false,
          "No analysis algorithm could be made for track 'Drums'; its transcription was not queued.",
          {},
          {} },

        { "AMakerThatThrowsIsNoAlgorithm",
          [] (AlgorithmScript& script) { script.making = AlgorithmScript::Making::exception; },
          nullptr,
          false,
          "No analysis algorithm could be made for track 'Drums' (the options could not be made); its transcription was "
          "not queued.",
          {},
          {} },

        { "AModelThatDoesNotLoadGivesNothing",
          [] (AlgorithmScript& script) { script.loading = AlgorithmScript::Loading::refuses; },
          nullptr,
          true,
          nullptr,
          {},
          {} },

        { "AModelThatThrowsWhileLoadingIsLogged",
          [] (AlgorithmScript& script) { script.loading = AlgorithmScript::Loading::throws; },
          nullptr,
          true,
          "Loading the analysis model failed: the model file is damaged",
          {},
          {} },

        { "ALengthErrorKeepsTheResultsMadeBefore",
          [] (AlgorithmScript& script) {
              // Calls are counted from zero: call 0 analyses A and succeeds, call 1 analyses B and
              // throws. That is why the row expects A's clip to be stored and B's progress to be
              // closed all the same.
              script.computing = AlgorithmScript::Computing::throwsLengthError;
              script.computingFromCall = 1;
          },
          nullptr,
          true,
          "Audio-to-MIDI analysis failed: the padded signal is too long",
          { "Drums|A~0.00" },
          { "progress A completed", "progress B completed" } },

        { "RunningOutOfMemoryIsLoggedAndClosesTheProgress",
          [] (AlgorithmScript& script) { script.computing = AlgorithmScript::Computing::throwsBadAlloc; },
          nullptr,
          true,
          "Audio-to-MIDI analysis failed: std::bad_alloc",
          {},
          { "progress A completed" } },

        { "AFailingHostReadLosesOnlyItsSource",
          nullptr,
          [] (arakit::host::SimulatedHost& host, arakit::AudioSource& source) {
              // The fault is tied to A's source. B is read normally by the same task, so its notes
              // are stored, and the log must not speak of a failure.
              host.setReadFaults (&source, { 0, 0, false });
          },
          true,
          nullptr,
          { "Drums|B~2.00" },
          { "progress A completed", "progress B completed" } },
    };

    TEST_P (TranscriptionFailureTest, Case)
    {
        const auto& failure = GetParam();
        if (failure.scriptSetUp)
            failure.scriptSetUp (script);
        // Faults have to be in place before the request below, because the task may start reading
        // at once on its own thread.
        if (failure.hostSetUp)
            failure.hostSetUp (*host, a->getAudioSource());

        controller().onAnalyzeTrackCallback ("Drums");
        // A task stays in the running list until it is harvested on this thread, so the check
        // holds even if the task's thread has already ended.
        EXPECT_EQ (controller().runningAudioToMidiTasks.size(), failure.queued ? 1u : 0u);
        EXPECT_TRUE (controller().queuedAudioToMidiTasks.empty());
        EXPECT_EQ (controller().onIsAnalysisInProgress ("Drums"), failure.queued);

        // Where no algorithm could be made there is no task to wait for, and the checks below
        // apply directly.
        if (failure.queued)
            finishRunningTask();

        // The task is gone either way, and nothing holds back the next request.
        EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
        EXPECT_FALSE (controller().onIsAnalysisInProgress ("Drums"));
        EXPECT_EQ (storedClips(), failure.stored);
        EXPECT_EQ (progressNotices(), failure.progress);

        // The log is read last, so it also holds whatever the harvest and the model update wrote.
        const auto log = logText();
        if (failure.logLine != nullptr)
        {
            const auto lines = juce::StringArray::fromLines (log);
            // Exactly one line may hold the sentence: zero means the failure went unreported, two
            // that it was reported twice. Using contains leaves room for other text around the
            // sentence in its line.
            EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [&] (const juce::String& line) { return line.contains (failure.logLine); }), 1)
                << log;
        }
        else
        {
            // The whole log is searched without regard to case, so a sentence beginning with
            // "Failed" is caught too.
            EXPECT_FALSE (log.containsIgnoreCase ("failed")) << log;
        }
    }

    // GoogleTest builds the test names from these strings, so each row's name must be unique and
    // made of letters and digits, without spaces or punctuation.
    INSTANTIATE_TEST_SUITE_P (Failures, TranscriptionFailureTest, ::testing::ValuesIn (failureCases),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    class TaskLaunchFailureTest : public TranscriptionFixture
    {
    };

    TEST_F (TaskLaunchFailureTest, ATaskWhoseThreadCannotStartWaitsForTheNextStart)
    {
        int launches = 0;
        // The first launch throws the error std::thread raises when the system has no thread to
        // give; later launches go through to the real launcher. The count runs 0 for A's failed
        // try, 1 for A's second try and 2 for B.
        controller().taskLauncher = [&launches] (std::function<void()> body) {
            if (launches++ == 0)
                throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
            return lyrax::ara::launchAsynchronously (std::move (body));
        };

        arakit::PlaybackRegion* first = nullptr;
        arakit::PlaybackRegion* second = nullptr;
        host->edit ([&] {
            auto* track = addTrack ("Drums");
            first = addRegion (addAudio ("A", impulses (1, 44100, { 4410 })), track, 0.0);
            second = addRegion (addAudio ("B", impulses (1, 44100, { 8820 })), track, 2.0);
        });
        openEditor();

        controller().onAnalyzeClip ("Drums", controller().GetPlaybackRegionUniqueID (first));
        // The failed launch must put the task back in the queue instead of dropping it or leaving
        // it listed as running.
        ASSERT_EQ (controller().queuedAudioToMidiTasks.size(), 1u);
        EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
        // The sentence is matched up to its colon, since the text of a system error differs
        // between platforms.
        EXPECT_TRUE (logText().contains ("The transcription of track 'Drums' could not be started and waits for the next try: "))
            << logText();

        // The next request starts the task that kept its place first.
        controller().onAnalyzeClip ("Drums", controller().GetPlaybackRegionUniqueID (second));
        // Two tasks are now known but one runs: A, which was asked for first. B has to wait its
        // turn.
        ASSERT_EQ (controller().runningAudioToMidiTasks.size(), 1u);
        EXPECT_EQ (runningTask().playbackRegion, first);
        finishRunningTask();
        // Finishing A's task is enough to start B's; no further request is made.
        ASSERT_EQ (controller().runningAudioToMidiTasks.size(), 1u);
        EXPECT_EQ (runningTask().playbackRegion, second);
        finishRunningTask();

        EXPECT_NE (model().GetPitchNoteResultsForClip ("Drums|A~0.00"), nullptr);
        EXPECT_NE (model().GetPitchNoteResultsForClip ("Drums|B~2.00"), nullptr);
    }
} // namespace
} // namespace lyrax::test
