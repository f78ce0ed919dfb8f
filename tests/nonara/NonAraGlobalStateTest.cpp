/*
 * Tests the global state behind the non-ARA plug-in: its list of clips per track, the
 * transcription and spectrogram tasks it queues and runs, and the warnings it shows when a capture
 * file is missing. Adding a clip to a known track asks for its transcription at once, so a test
 * writes the file first, adds the clip and then pumps messages until the tasks have ended. A fake
 * algorithm stands in for the real ones; its shared control can hold a transcription in the middle
 * of its work, which makes the running and queued states observable. Results are read from the
 * pitch model, and a recording listener keeps the model's announcements in order.
 */
#include "nonara/NonAraGlobalState.h"

#include "analysis/SpectrogramGaborator.h"
#include "model/core/Identifiers.h"
#include "model/core/NoteEventList.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/model/support/RecordingPitchModelListener.h"
#include "tests/nonara/support/FakeAlgorithm.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

using lyrax::test::FakeAlgorithmControl;

namespace
{
constexpr const char* kTrack = "Dizud";

/** A state whose capture folder is a temporary one and whose analyses use a fake
    algorithm. Tests that show the missing-file warning live in the XDisplay suite. */
class NonAraStateFixture : public ::testing::Test
{
protected:
    NonAraStateFixture()
    {
        state->appSettings.SetCaptureFolder (folder.get().getFullPathName());
        // Each analysis gets a fake of its own, but they share one control, so a single hold() or
        // release() reaches them together.
        state->setAlgorithmMaker ([this] (const std::string&, float, std::array<float, 9>) {
            return std::make_unique<lyrax::test::FakeAlgorithm> (control);
        });
        state->pitchModel.addListener (&recorder);
    }

    // Lets a held analysis go on before the state is destroyed, and detaches the recorder so that
    // the teardown is not recorded. The pointer is null in the test that destroys the state
    // itself.
    ~NonAraStateFixture() override
    {
        control->release();
        if (state != nullptr)
            state->pitchModel.removeListener (&recorder);
    }

    /** Adds the track and makes the fake's drum results match its current settings, so
        that the track model keeps their notes as they are. */
    void addTrack (const juce::String& track = kTrack)
    {
        state->AddNewTrack (track);
        const auto index = state->pitchModel.GetIndexOfGroup (track);
        const auto sensitivity = state->pitchModel.getGroupPropertyFloat (index, IDs::NoteStart);
        const auto thresholds = state->pitchModel.GetDrumClassThresholds (index);
        // The settings are copied when the track is added. A test that changes them later, or
        // wants other results, has to set compute again after addTrack().
        control->compute = [sensitivity, thresholds] (juce::int64 numSamples, double rate) {
            // Samples divided by rate is the length in seconds that the fake results are made for.
            auto results = lyrax::test::makeFakeDrumResults ((double) numSamples / rate);
            results->noteThreshold = sensitivity;
            results->classThresholdsUsed = thresholds;
            return results;
        };
    }

    /** Writes a 16-bit WAV file of a constant level into the capture folder. */
    juce::File writeCapture (const juce::String& name, double seconds = 0.5, double rate = 48000.0, float level = 0.5f)
    {
        const auto file = folder.getChildFile (name);
        // juce::FileOutputStream appends to a file that is already there, so an older one has to
        // go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the WAV header when it is destroyed, so the
        // file is ready to be read once this function has returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), level, buffer.getNumSamples());
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    /** Captures a file and adds it as a clip, which asks for its analysis. */
    void addCapturedClip (const juce::String& name, double start = 0.0)
    {
        // The file has to exist before the clip is added, as adding asks for the analysis straight
        // away and a missing file would open the warning. The clip length of 0.5 matches the
        // default length written here.
        writeCapture (name);
        state->AddClipToTrack (kTrack, name, start, 0.5);
    }

    // Adds up running and queued tasks of both kinds, so a moment in which one task has ended and
    // the next still waits does not pass for idle. Returns false when the time runs out, hence the
    // ASSERT_TRUE around the calls.
    bool pumpUntilIdle()
    {
        return lyrax::test::pumpUntil ([this] {
            return state->getNumRunningAudioToMidiTasks() + state->getNumQueuedAudioToMidiTasks()
                       + state->getNumRunningSpectrogramTasks() + state->getNumQueuedSpectrogramTasks()
                   == 0;
        },
                                       20000);
    }

    // Useful only after control->hold(). It shows that a transcription has really reached its
    // compute step, which a count of running tasks alone would not prove.
    bool waitForComputeToWait (int calls = 1)
    {
        return lyrax::test::pumpUntil ([&] { return control->waitingCalls() == calls; });
    }

    // Null if the clip has no results, and also if its results carry no note list.
    std::shared_ptr<NoteEventList> storedNotes (const juce::String& clip)
    {
        const auto results = state->pitchModel.GetPitchNoteResultsForClip (juce::String (kTrack) + "|" + clip);
        return results != nullptr ? results->notes : nullptr;
    }

    int countLines (const std::vector<std::string>& lines, const std::string& prefix) const
    {
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        return (int) std::count_if (lines.begin(), lines.end(), [&] (const auto& l) { return l.rfind (prefix, 0) == 0; });
    }

    // The state is declared last and therefore destroyed first, while the folder, the control and
    // the recorder it uses still exist. It is held by pointer so that a test can destroy or
    // replace it.
    lyrax::test::ScopedTemporaryFolder folder;
    std::shared_ptr<FakeAlgorithmControl> control = std::make_shared<FakeAlgorithmControl>();
    lyrax::test::RecordingPitchModelListener recorder;
    std::unique_ptr<NonAraGlobalState> state = std::make_unique<NonAraGlobalState>();
};

using NonAraGlobalStateTest = NonAraStateFixture;

//==============================================================================
TEST_F (NonAraGlobalStateTest, AClipNameIsRecordedOnceAndListedInTheOrderAdded)
{
    addTrack();
    addCapturedClip ("a.wav", 1.0);
    addCapturedClip ("b.wav", 2.0);
    // The name is already known, so this call changes nothing: the clip keeps its times of 1.0 to
    // 1.5 and is announced once.
    state->AddClipToTrack (kTrack, "a.wav", 5.0, 1.0);

    EXPECT_EQ (state->GetClipNamesForTrack (kTrack), (std::vector<juce::String> { "Dizud|a.wav", "Dizud|b.wav" }));
    EXPECT_EQ (recorder.linesOf ("onClipAdded").size(), 2u);
    const auto a = state->GetAudioClipData (kTrack, "a.wav");
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->start, 1.0);
    EXPECT_EQ (a->end, 1.5);
    // Clip names are compared with case, even where the file system would treat the two as one
    // file.
    EXPECT_EQ (state->GetAudioClipData (kTrack, "A.wav"), nullptr);
    EXPECT_EQ (state->GetAudioClipData ("Other", "a.wav"), nullptr);
}

TEST_F (NonAraGlobalStateTest, AClipOfATrackNeverAddedIsListedButMakesNoTrack)
{
    state->AddClipToTrack ("Loose", "x.wav", 0.0, 1.0);
    EXPECT_EQ (state->GetClipNamesForTrack ("Loose"), (std::vector<juce::String> { "Loose|x.wav" }));
    // A negative index is how the model says that it has no such group. The state's own list and
    // the model's tracks are kept apart.
    EXPECT_LT (state->pitchModel.GetIndexOfGroup ("Loose"), 0);
}

TEST_F (NonAraGlobalStateTest, RemovingTheTrackForgetsItsClips)
{
    addTrack();
    addCapturedClip ("a.wav");
    // Waits for the transcription so that no late result arrives for a track that is being
    // forgotten.
    ASSERT_TRUE (pumpUntilIdle());

    // The removal is announced here rather than carried out through the model, so the announcement
    // alone must make the state drop the clips. Adding the track again must not bring the old
    // names back.
    state->pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onGroupRemoved (kTrack); });
    EXPECT_TRUE (state->GetClipNamesForTrack (kTrack).empty());

    addTrack();
    EXPECT_TRUE (state->GetClipNamesForTrack (kTrack).empty());
}

TEST_F (NonAraGlobalStateTest, RemovingAClipFromTheModelForgetsIt)
{
    addTrack();
    addCapturedClip ("a.wav");
    addCapturedClip ("b.wav");
    // Here the change starts in the model and the state has to follow it, dropping the one clip
    // and keeping the other.
    state->pitchModel.RemoveClip (kTrack, "a.wav");
    EXPECT_EQ (state->GetClipNamesForTrack (kTrack), (std::vector<juce::String> { "Dizud|b.wav" }));
}

TEST_F (NonAraGlobalStateTest, OnlyPlainFileNamesInsideTheCaptureFolderBecomeCaptureFiles)
{
    // These names would lead out of the folder, into a subfolder or to no file of their own. The
    // backslash is refused on systems where it is an ordinary character too. An empty juce::File
    // is the answer for each.
    for (const auto* name : { "../x.wav", "/tmp/x.wav", "a/b.wav", "a\\b.wav", ".", "..", "" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (state->getCaptureFile (name), juce::File());
    }
    EXPECT_EQ (state->getCaptureFile ("Lyrax_5_Mar_2025_4-04-09pm.wav"),
               folder.getChildFile ("Lyrax_5_Mar_2025_4-04-09pm.wav"));
}

//==============================================================================
TEST_F (NonAraGlobalStateTest, ACapturedClipIsTranscribedAndItsResultsPlacedOnTheTimeline)
{
    addTrack();
    addCapturedClip ("a.wav", 3.0);
    ASSERT_TRUE (pumpUntilIdle());

    const auto results = state->pitchModel.GetPitchNoteResultsForClip ("Dizud|a.wav");
    ASSERT_NE (results, nullptr);
    // The clip lies at 3.0 with a length of 0.5, so it covers 3.0 to 3.5 on the timeline, while
    // its audio is read from 0.0 to 0.5 of the file.
    EXPECT_EQ (results->timelineStartSecs, 3.0);
    EXPECT_EQ (results->timelineEndSecs, 3.5);
    EXPECT_EQ (results->audioStartSecs, 0.0);
    EXPECT_EQ (results->audioEndSecs, 0.5);
    EXPECT_DOUBLE_EQ (results->clipLengthSecs, 0.5);
    EXPECT_EQ (results->extraIndex, 3);
    EXPECT_EQ (results->clipColour, (uint32_t) state->appSettings.GetMidiNoteColor().getHexValue32());
    // Note times stay relative to the clip; the 3.0 s of the clip's position are not added to
    // them.
    EXPECT_EQ (lyrax::test::noteStarts (results->notes), (std::vector<float> { 0.1f, 0.3f }));
    EXPECT_EQ (recorder.linesOf ("onJobAdded"), (std::vector<std::string> { "onJobAdded(AudioToMidi, Dizud)" }));
    EXPECT_EQ (recorder.linesOf ("onJobRemoved"), (std::vector<std::string> { "onJobRemoved(AudioToMidi, Dizud)" }));
    // A first analysis is not a reanalysis, so this announcement has to be absent. The next test
    // shows when it is made.
    EXPECT_TRUE (recorder.linesOf ("onPitchNotesReanalyzed").empty());
}

TEST_F (NonAraGlobalStateTest, AWholeTrackAnalysisStoresEveryClipAndAnnouncesEachReanalysis)
{
    addTrack();
    // Held so that the first transcription is still at work while the other two clips are added.
    control->hold();
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        addCapturedClip (name);
    control->release();
    ASSERT_TRUE (pumpUntilIdle());
    // Forgets the announcements of the first round, so that the counts below belong to the
    // whole-track request alone.
    recorder.transcript.clear();

    state->onAnalyzeTrackCallback (kTrack);
    ASSERT_TRUE (pumpUntilIdle());

    // The request is a single task, hence one removal, but it stores and announces its results
    // clip by clip, hence three of the others.
    EXPECT_EQ (recorder.linesOf ("onPitchNotesReanalyzed").size(), 3u);
    EXPECT_EQ (recorder.linesOf ("onJobRemoved").size(), 1u);
    EXPECT_EQ (recorder.linesOf ("onPitchResultsGenerated").size(), 3u);
    // The last announcement of the task is its removal.
    EXPECT_EQ (recorder.transcript.back(), "onJobRemoved(AudioToMidi, Dizud)");
}

TEST_F (NonAraGlobalStateTest, RequestsWhileATranscriptionRunsAreQueuedOnceAndCoveredByAWholeTrackRequest)
{
    addTrack();
    control->hold();
    addCapturedClip ("a.wav");
    ASSERT_TRUE (waitForComputeToWait());
    writeCapture ("b.wav");
    state->AddClipToTrack (kTrack, "b.wav", 1.0, 0.5);
    // Adding the clip has already queued its transcription, so this second request finds it there
    // and the queue stays at one.
    state->onAnalyzeClip (kTrack, "b.wav");
    EXPECT_EQ (state->getNumRunningAudioToMidiTasks(), 1);
    EXPECT_EQ (state->getNumQueuedAudioToMidiTasks(), 1);
    // The name "derod" is the algorithm a new track uses, as the log line in the next test
    // confirms.
    EXPECT_FALSE (state->getQueuedAudioToMidiTask (kTrack, "b.wav", "derod")->isWholeTrack());

    // The whole track includes b.wav, so the new task takes the place of the queued one instead of
    // lining up behind it, and the count is still one.
    state->onAnalyzeTrackCallback (kTrack);
    ASSERT_EQ (state->getNumQueuedAudioToMidiTasks(), 1);
    EXPECT_TRUE (state->getQueuedAudioToMidiTask (kTrack, "", "derod")->isWholeTrack());
    EXPECT_TRUE (state->onIsAnalysisInProgress (kTrack));
    EXPECT_FALSE (state->onIsAnalysisInProgress ("Other"));

    control->release();
    ASSERT_TRUE (pumpUntilIdle());
    // The clip was transcribed although the task queued for it alone never ran.
    EXPECT_NE (storedNotes ("b.wav"), nullptr);
}

TEST_F (NonAraGlobalStateTest, AnAlgorithmChangeDropsQueuedTasksAndARunningOneIsDiscardedAsStale)
{
    lyrax::test::ScopedLogCapture log;
    addTrack();
    control->hold();
    addCapturedClip ("a.wav");
    // From here a.wav is being computed with the old algorithm, and b.wav will be queued with it.
    ASSERT_TRUE (waitForComputeToWait());
    addCapturedClip ("b.wav");
    ASSERT_EQ (state->getNumQueuedAudioToMidiTasks(), 1);

    const auto index = state->pitchModel.GetIndexOfGroup (kTrack);
    state->pitchModel.setGroupPropertyString (index, IDs::PitchAlgoName, "other");
    // Asking again after the change must replace the old task for b.wav rather than join it. Two
    // entries here would mean that the clip is analysed once with each algorithm.
    state->onAnalyzeClip (kTrack, "b.wav");
    ASSERT_EQ (state->getNumQueuedAudioToMidiTasks(), 1);
    EXPECT_EQ (state->getQueuedAudioToMidiTask (kTrack, "b.wav", "")->getAlgorithmName(), "other");

    control->release();
    ASSERT_TRUE (pumpUntilIdle());
    // A running task is not stopped by the change. It finishes, and its results are thrown away
    // because the track no longer uses the algorithm they came from.
    EXPECT_TRUE (log.contains ("Discarding stale audio-to-MIDI results for track 'Dizud' from algorithm 'derod'"));
    // Nothing has asked for a.wav again since the change, so it is left without notes.
    EXPECT_EQ (storedNotes ("a.wav"), nullptr);
}

TEST_F (NonAraGlobalStateTest, AWholeTrackRequestForATrackWithoutClipsDoesNothing)
{
    addTrack();
    state->onAnalyzeTrackCallback (kTrack);
    state->onRequestSpectrogramTrack (kTrack);
    EXPECT_EQ (state->getNumQueuedAudioToMidiTasks() + state->getNumRunningAudioToMidiTasks(), 0);
    EXPECT_EQ (state->getNumQueuedSpectrogramTasks() + state->getNumRunningSpectrogramTasks(), 0);
    // A track without clips is no missing file, so the user must not be bothered with the warning.
    EXPECT_FALSE (state->getWarningBox().isOpen());
}

TEST_F (NonAraGlobalStateTest, RequestsForAnUnknownTrackAreIgnored)
{
    state->onAnalyzeClip ("Nobody", "a.wav");
    state->onRequestSpectrogramForClip ("Nobody", "a.wav");
    EXPECT_EQ (state->getNumRunningAudioToMidiTasks() + state->getNumRunningSpectrogramTasks(), 0);
}

TEST_F (NonAraGlobalStateTest, PitchedNotesMoveEarlierAndStopAtZero)
{
    addTrack();
    const auto sensitivity = state->pitchModel.getGroupPropertyFloat (0, IDs::NoteStart);
    // Replaces the drum results that addTrack() has set up, so it has to come after it. The
    // sensitivity is still matched, as the model would otherwise not keep the notes unchanged.
    control->compute = [sensitivity] (juce::int64, double) {
        auto results = lyrax::test::makeFakePitchedResults ({ 0.03f, 0.4f });
        results->noteThreshold = sensitivity;
        return results;
    };
    addCapturedClip ("a.wav");
    ASSERT_TRUE (pumpUntilIdle());

    const auto notes = storedNotes ("a.wav");
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->size(), 2u);
    // Pitched notes move earlier by 0.048 s. The first would start at 0.03 - 0.048 = -0.018 and is
    // stopped at 0, while its end moves the full way to 0.082, so the note gets shorter. The
    // second has room and starts at 0.352.
    EXPECT_FLOAT_EQ (notes->events[0]->startSecs, 0.0f);
    EXPECT_FLOAT_EQ (notes->events[0]->endSecs, 0.13f - 0.048f);
    EXPECT_FLOAT_EQ (notes->events[1]->startSecs, 0.4f - 0.048f);
}

TEST_F (NonAraGlobalStateTest, IncompleteResultsAreLoggedFileByFile)
{
    struct Case
    {
        const char* what;
        std::function<std::shared_ptr<AAudioToPitch::OutputResults>()> make;
        // False makes the fake fail to load its model; the log line is then the same as for a
        // missing result.
        bool loads;
        const char* line;
    };
    const std::vector<Case> cases {
        { "no result", [] { return nullptr; }, true,
          "Audio to MIDI analysis completed but results are empty for track: Dizud, audio file: a.wav" },
        { "no model", [] { return nullptr; }, false,
          "Audio to MIDI analysis completed but results are empty for track: Dizud, audio file: a.wav" },
        { "no activations",
          [] {
              // These results still carry notes, so it is the missing activations alone that make
              // them count as empty.
              auto r = lyrax::test::makeFakeDrumResults (0.5);
              r->activations.clear();
              return r;
          },
          true, "Audio to MIDI analysis completed but results are empty for track: Dizud, audio file: a.wav" },
        { "no velocity",
          [] {
              auto r = lyrax::test::makeFakeDrumResults (0.5);
              r->activations.erase ("velocity");
              return r;
          },
          true, "Drum analysis did not return onset and velocity activations for: a.wav" },
        { "no note matrix",
          [] {
              auto r = lyrax::test::makeFakePitchedResults ({ 0.2f });
              // The matrix is kept but filed under another name. The new map is complete, with its
              // copy of the matrix, before it replaces the old one.
              r->activations = { { "other", r->activations["note"] } };
              return r;
          },
          true, "Pitch analysis did not return note activations for: a.wav" },
        { "no notes",
          [] {
              auto r = lyrax::test::makeFakePitchedResults ({});
              return r;
          },
          true, "Audio to MIDI analysis completed but no note events were generated for track: Dizud, audio file: a.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One log per case, because several cases expect the same line and an earlier one could
        // otherwise satisfy a later check.
        lyrax::test::ScopedLogCapture log;
        // A new state is needed each time, since a.wav would already be known to the old one and
        // adding it again would start nothing. The recorder has to leave the old model before that
        // model is destroyed.
        state->pitchModel.removeListener (&recorder);
        state = std::make_unique<NonAraGlobalState>();
        state->appSettings.SetCaptureFolder (folder.get().getFullPathName());
        state->setAlgorithmMaker ([this] (const std::string&, float, std::array<float, 9>) {
            return std::make_unique<lyrax::test::FakeAlgorithm> (control);
        });
        state->pitchModel.addListener (&recorder);
        state->AddNewTrack (kTrack);
        control->loads = c.loads;
        // The reference to the case holds because pumpUntilIdle() sees the analysis finished
        // within the same pass of the loop.
        control->compute = [&c] (juce::int64, double) { return c.make(); };

        addCapturedClip ("a.wav");
        ASSERT_TRUE (pumpUntilIdle());
        EXPECT_TRUE (log.contains (c.line)) << log.lines().joinIntoString ("\n");
    }
}

TEST_F (NonAraGlobalStateTest, ANullAlgorithmGivesEmptyResults)
{
    lyrax::test::ScopedLogCapture log;
    // Must be in place before the clip is added. An algorithm that cannot be made has to end like
    // one without results: one task that finishes, and a log line.
    state->setAlgorithmMaker ([] (const std::string&, float, std::array<float, 9>) { return nullptr; });
    addTrack();
    addCapturedClip ("a.wav");
    ASSERT_TRUE (pumpUntilIdle());
    EXPECT_TRUE (log.contains ("Audio to MIDI analysis completed but results are empty for track: Dizud, audio file: a.wav"));
}

//==============================================================================
TEST_F (NonAraGlobalStateTest, SixSpectrogramsRunFiveAtATimeAndAllAreStoredOnTheirClips)
{
    addTrack();
    control->hold(); // the transcriptions wait; only spectrograms finish
    for (int i = 0; i < 6; ++i)
        addCapturedClip ("s" + juce::String (i) + ".wav", i);
    for (int i = 0; i < 6; ++i)
        state->onRequestSpectrogramForClip (kTrack, "s" + juce::String (i) + ".wav");

    // Five may run at once, so the sixth request waits in the queue until one of them has ended.
    EXPECT_EQ (state->getNumRunningSpectrogramTasks(), 5);
    EXPECT_EQ (state->getNumQueuedSpectrogramTasks(), 1);
    EXPECT_TRUE (state->onIsAnalysisInProgress (kTrack)); // the transcriptions

    // pumpUntilIdle() would not do here, since the held transcriptions keep their counts above
    // zero. Only the spectrogram counts are watched, with a longer time limit.
    ASSERT_TRUE (lyrax::test::pumpUntil ([this] {
        return state->getNumRunningSpectrogramTasks() + state->getNumQueuedSpectrogramTasks() == 0;
    },
                                         60000));

    EXPECT_EQ (countLines (recorder.transcript, "onJobAdded(Spectrogram"), 6);
    EXPECT_EQ (countLines (recorder.transcript, "onJobRemoved(Spectrogram"), 6);
    for (int i = 0; i < 6; ++i)
    {
        const auto spectrogram = state->pitchModel.GetSpectrogramResultsForClip (kTrack, "s" + juce::String (i) + ".wav");
        ASSERT_NE (spectrogram, nullptr) << i;
        // The name is made of track, clip and a suffix, so spectrograms of clips with the same
        // file name on two tracks differ.
        EXPECT_EQ (spectrogram->GetName(), "Dizud|s" + juce::String (i) + ".wav:spec");
        EXPECT_EQ (spectrogram->GetStartTime(), (double) i);
        // Start and end are timeline positions that move with the clip, 5.0 to 5.5 for the last
        // one, while the subsection end is counted within the file and stays at 0.5.
        EXPECT_EQ (spectrogram->GetEndTime(), i + 0.5);
        EXPECT_EQ (spectrogram->GetSubsectionEndTime(), 0.5);
    }
}

TEST_F (NonAraGlobalStateTest, ASpectrogramOfA44100HzFileIsComputedOnTheSignalAt48000Hz)
{
    addTrack();
    // One second at 44100 Hz is 44100 samples, which become 48000 once converted. The width of the
    // image shows which of the two was analysed.
    writeCapture ("slow.wav", 1.0, 44100.0, 0.25f);
    state->AddClipToTrack (kTrack, "slow.wav", 0.0, 1.0);
    state->onRequestSpectrogramForClip (kTrack, "slow.wav");
    ASSERT_TRUE (pumpUntilIdle());

    const auto spectrogram = state->pitchModel.GetSpectrogramResultsForClip (kTrack, "slow.wav");
    ASSERT_NE (spectrogram, nullptr);
    ASSERT_TRUE (spectrogram->HasImage());

    // The same analysis of 48000 samples and of 44100 samples: the image is as wide as the former.
    const auto widthFor = [] (int samples) {
        std::vector<float> signal ((size_t) samples, 0.25f);
        SpectrogramGaborator reference ("reference", juce::Colours::white);
        reference.ProcessAudio (signal.data(), samples, 48000.0, 108, 512, 440.0, 0.0f, juce::Colours::white);
        return reference.GetImage()->getWidth();
    };
    // Guards the check that follows: if both lengths gave the same width, the comparison would
    // prove nothing.
    ASSERT_NE (widthFor (48000), widthFor (44100));
    EXPECT_EQ (spectrogram->GetImage()->getWidth(), widthFor (48000));
}

TEST_F (NonAraGlobalStateTest, ASpectrogramRequestWhileOneRunsForTheClipIsIgnored)
{
    addTrack();
    control->hold();
    addCapturedClip ("a.wav");
    state->onRequestSpectrogramForClip (kTrack, "a.wav");
    // The sum of running and queued tasks must stay at one, which shows that the repeat was
    // dropped and not merely put off.
    state->onRequestSpectrogramForClip (kTrack, "a.wav");
    EXPECT_EQ (state->getNumRunningSpectrogramTasks() + state->getNumQueuedSpectrogramTasks(), 1);
    EXPECT_FALSE (state->onIsAnalysisInProgress ("Nobody"));
}

TEST_F (NonAraGlobalStateTest, OnlySpectrogramsRunningIsNoAnalysisInProgress)
{
    addTrack();
    addCapturedClip ("a.wav");
    // The transcription that came with the clip has to be over, since it would count as an
    // analysis in progress.
    ASSERT_TRUE (pumpUntilIdle());
    state->onRequestSpectrogramForClip (kTrack, "a.wav");
    EXPECT_EQ (state->getNumRunningSpectrogramTasks(), 1);
    EXPECT_FALSE (state->onIsAnalysisInProgress (kTrack));
}

TEST (SpectrogramTaskNonAra, PeakNormalisationLeavesSilenceAlone)
{
    struct Case
    {
        std::vector<float> in;
        std::vector<float> out;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The signal is divided by 1.05 times its largest absolute value, so the peak ends at 1 /
    // 1.05, about 0.952. With a peak of 0.5, -0.25 becomes -0.476 and 0.1 becomes 0.190; the third
    // case shows that a negative peak counts as well. Silence has a peak of 0 and is left as it
    // is, as dividing by it would fill the signal with NaN.
    for (const auto& c : { Case { { 0.0f, 0.0f }, { 0.0f, 0.0f } },
                           Case { { 0.5f, -0.25f }, { 0.95238096f, -0.47619048f } },
                           Case { { 0.1f, -0.5f }, { 0.19047619f, -0.95238096f } } })
    {
        auto signal = c.in;
        SpectrogramTask_NonAra::normalisePeak (signal);
        ASSERT_EQ (signal.size(), c.out.size());
        for (size_t i = 0; i < signal.size(); ++i)
            EXPECT_FLOAT_EQ (signal[i], c.out[i]);
    }

    // A NaN among the samples leaves the signal unscaled: the 0.5 stays 0.5 instead of becoming
    // 0.952.
    std::vector<float> notFinite { nan, 0.5f };
    SpectrogramTask_NonAra::normalisePeak (notFinite);
    EXPECT_EQ (notFinite[1], 0.5f);
}

//==============================================================================
TEST_F (NonAraGlobalStateTest, DestroyingTheStateCancelsARunningAnalysisAndAnnouncesItBeforeClosing)
{
    lyrax::test::ScopedLogCapture log;
    addTrack();
    control->hold();
    addCapturedClip ("a.wav");
    ASSERT_TRUE (waitForComputeToWait());
    // Queued behind the held a.wav, so that the state is destroyed with one task running and
    // another still waiting.
    addCapturedClip ("b.wav");
    state->onRequestSpectrogramForClip (kTrack, "a.wav");

    // Sends what the listener hears to the same log the state writes to, so that the order of
    // announcements and closing line can be compared by index.
    recorder.afterRecording = [] (const std::string& line) { juce::Logger::writeToLog ("heard " + juce::String (line)); };
    // The control is still held, so the state has to cancel the waiting analysis itself for this
    // call to return.
    state.reset();

    const auto lines = log.lines();
    const auto closing = lines.indexOf ("NonAra Controller closing");
    ASSERT_GE (closing, 0);
    const auto removed = lines.indexOf ("heard onJobRemoved(AudioToMidi, Dizud)");
    ASSERT_GE (removed, 0);
    EXPECT_LT (removed, closing);
    EXPECT_TRUE (lines.contains ("heard onJobRemoved(Spectrogram, Dizud)"));
    EXPECT_EQ (control->computeCalls(), 1); // the queued clip never started
}

//==============================================================================
/** Warnings about missing capture files: real alert windows. */
using NonAraGlobalStateWarningsXDisplay = NonAraStateFixture;

TEST_F (NonAraGlobalStateWarningsXDisplay, AMissingCaptureFileShowsTheWarningAndStartsNothing)
{
    addTrack();
    // No file was written under this name, and adding the clip asks for its transcription, which
    // is what runs into the missing file.
    state->AddClipToTrack (kTrack, "gone.wav", 0.0, 1.0);

    ASSERT_TRUE (state->getWarningBox().isOpen());
    auto* window = state->getWarningBox().getAlertWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Capture Audio file not found");
    EXPECT_EQ (window->getNumButtons(), 1);
    EXPECT_TRUE (recorder.linesOf ("onJobAdded").empty());
}

TEST_F (NonAraGlobalStateWarningsXDisplay, ClipNamesThatAreNoPlainFileNamesCountAsMissing)
{
    addTrack();
    // This file does exist, so the full path at the end of the test leads to real audio and must
    // still be turned down for not being a plain name.
    writeCapture ("x.wav");
    for (const auto* name : { "../x.wav", "a/b.wav", "..", "." })
    {
        SCOPED_TRACE (name);
        state->onAnalyzeClip (kTrack, name);
        EXPECT_TRUE (state->getWarningBox().isOpen());
        state->onRequestSpectrogramForClip (kTrack, name);
        EXPECT_TRUE (state->getWarningBox().isOpen());
    }
    state->onAnalyzeClip (kTrack, folder.getChildFile ("x.wav").getFullPathName());
    EXPECT_TRUE (state->getWarningBox().isOpen());
    // No job may have been announced for any of these requests, whether transcription or
    // spectrogram.
    EXPECT_TRUE (recorder.linesOf ("onJobAdded").empty());
}

TEST_F (NonAraGlobalStateWarningsXDisplay, AnUnreadableCaptureFileIsDroppedWithOneLineAndLaterTasksRun)
{
    lyrax::test::ScopedLogCapture log;
    addTrack();
    // Keeps first.wav at work, so that the bad and the good clip both have to wait and the good
    // one lines up behind the bad.
    control->hold();
    addCapturedClip ("first.wav");
    ASSERT_TRUE (waitForComputeToWait());

    // The file is there, so looking for it succeeds; it is reading it as audio that fails.
    folder.getChildFile ("bad.wav").replaceWithText ("not audio");
    state->AddClipToTrack (kTrack, "bad.wav", 1.0, 0.5);
    addCapturedClip ("good.wav", 2.0);
    state->onRequestSpectrogramForClip (kTrack, "bad.wav");
    EXPECT_TRUE (state->getWarningBox().isOpen());

    control->release();
    ASSERT_TRUE (pumpUntilIdle());
    // The failed task must hand over to the next one; if it stayed in place, good.wav would never
    // get its notes.
    EXPECT_NE (storedNotes ("good.wav"), nullptr);
    EXPECT_EQ (storedNotes ("bad.wav"), nullptr);

    // Counts log lines that name the file, so a failure reported twice would show up just as one
    // that is not reported.
    int lines = 0;
    for (const auto& line : log.lines())
        lines += line.contains ("bad.wav") ? 1 : 0;
    EXPECT_EQ (lines, 2); // one for the transcription, one for the spectrogram
}
} // namespace
