// The harvest of finished transcriptions into the PitchModel (one copy per clip that plays
// the analysed audio, with its position and colour) and the notes the host reads back.

#include "ara/LyraxAraNoteContentReader.h"
#include "model/core/Identifiers.h"
#include "tests/ara/support/TranscriptionFixture.h"
#include "ui/LyraxColourIds.h"

#include <algorithm>

namespace lyrax::test
{
namespace
{
    // Colour parts run from 0 to 1, while the results hold packed ARGB: this red is expected as
    // 0xffff0000 and the green as 0xff00ff00. Black is there to be refused as a clip colour.
    constexpr arakit::Colour red { 1.0f, 0.0f, 0.0f };
    constexpr arakit::Colour green { 0.0f, 1.0f, 0.0f };
    constexpr arakit::Colour black { 0.0f, 0.0f, 0.0f };

    /** "Drums" (green) plays A (impulses at 0.1 s and 0.5 s) at 0 s (red), A again at 4 s
    from 0.25 s into the audio for 0.5 s (no colour of its own), and B (an impulse at
    0.2 s) at 2 s (black). */
    class TranscriptionHarvestTest : public TranscriptionFixture
    {
    protected:
        TranscriptionHarvestTest()
        {
            host->edit ([&] {
                drums = addTrack ("Drums", green);
                a = addAudio ("A", impulses (2, 44100, { 4410, 22050 }));
                b = addAudio ("B", impulses (2, 44100, { 8820 }));
                first = addRegion (a, drums, 0.0, 1.0, 0.0, red);
                // The numbers are the start on the timeline, the length and the start in the
                // audio: this clip lies at 4.0 to 4.5 s and plays the audio from 0.25 to 0.75 s.
                // Without a colour argument it falls back on the track's green.
                second = addRegion (a, drums, 4.0, 0.5, 0.25);
                third = addRegion (b, drums, 2.0, 1.0, 0.0, black);
            });
            openEditor();
        }

        void transcribeTrack()
        {
            // The request only starts the task; finishing it waits for the thread and harvests, so
            // the results are in the model when this returns.
            controller().onAnalyzeTrackCallback ("Drums");
            finishRunningTask();
        }

        std::shared_ptr<AAudioToPitch::OutputResults> resultsOf (const char* clip)
        {
            // The model's key is the track name, a bar and the clip name, and the clip name holds
            // the start with two decimals, as in "Drums|A~4.00".
            return model().GetPitchNoteResultsForClip (juce::String ("Drums|") + clip);
        }

        static std::vector<float> startsOf (const AAudioToPitch::OutputResults& results)
        {
            // The note list must not be null; callers check that first.
            std::vector<float> starts;
            for (const auto& note : results.notes->events)
                starts.push_back (note->startSecs);
            return starts;
        }

        std::vector<std::string> reanalysed() const
        {
            std::vector<std::string> lines;
            // rfind with position 0 can match at the very start of the line only, which makes it a
            // test for the prefix. The lines keep the order in which the calls were recorded.
            for (const auto& line : recorder.transcript)
                if (line.rfind ("onPitchNotesReanalyzed", 0) == 0)
                    lines.push_back (line);
            return lines;
        }

        arakit::RegionSequence* drums = nullptr;
        arakit::AudioModification* a = nullptr;
        arakit::AudioModification* b = nullptr;
        arakit::PlaybackRegion* first = nullptr;
        arakit::PlaybackRegion* second = nullptr;
        arakit::PlaybackRegion* third = nullptr;
    };

    TEST_F (TranscriptionHarvestTest, EveryClipOfTheAnalysedAudioGetsItsOwnPositionedAndColouredCopy)
    {
        transcribeTrack();

        const auto accent = static_cast<juce::uint32> (LyraxColourIds::accentColourId);
        // The fallback colour is looked up in the controller's look and feel instead of being
        // written as a number, so a new accent colour does not break the test.
        const auto defaultColour = controller().sharedLookAndFeel->lookAndFeel.findColour (static_cast<int> (accent)).getARGB();

        // The note starts are seconds in the audio, not on the timeline: the note at 0.5 s of the
        // clip at 4 s keeps 0.5, although it sounds at 4.0 + (0.5 - 0.25) = 4.25 s.
        struct Expected
        {
            const char* clip;
            double timelineStart, timelineEnd, audioStart, audioEnd;
            juce::uint32 colour;
            std::vector<float> starts;
        };
        const Expected table[] = {
            { "A~0.00", 0.0, 1.0, 0.0, 1.0, 0xffff0000u, { 0.1f, 0.5f } },
            { "A~4.00", 4.0, 4.5, 0.25, 0.75, 0xff00ff00u, { 0.5f } }, // the track's colour; 0.1 s is outside
            { "B~2.00", 2.0, 3.0, 0.0, 1.0, defaultColour, { 0.2f } }, // black is too dark
        };

        for (const auto& expected : table)
        {
            SCOPED_TRACE (expected.clip);
            const auto results = resultsOf (expected.clip);
            ASSERT_NE (results, nullptr);
            EXPECT_DOUBLE_EQ (results->timelineStartSecs, expected.timelineStart);
            EXPECT_DOUBLE_EQ (results->timelineEndSecs, expected.timelineEnd);
            EXPECT_DOUBLE_EQ (results->audioStartSecs, expected.audioStart);
            EXPECT_DOUBLE_EQ (results->audioEndSecs, expected.audioEnd);
            EXPECT_EQ (results->clipColour, expected.colour);
            ASSERT_NE (results->notes, nullptr);
            const auto starts = startsOf (*results);
            // The sizes must agree before the loop, which uses one index for both lists.
            ASSERT_EQ (starts.size(), expected.starts.size());
            for (size_t i = 0; i < starts.size(); ++i)
                EXPECT_NEAR (starts[i], expected.starts[i], 1.0e-4f);
            EXPECT_TRUE (results->isDrumResult);
            // The length is that of the analysed audio, 44100 samples at 44100 Hz, so it is 1.0
            // even for the clip that plays just half a second.
            EXPECT_DOUBLE_EQ (results->clipLengthSecs, 1.0);
        }

        // The two clips of A share the matrices of A's one analysis but not its notes.
        const auto onA = resultsOf ("A~0.00");
        const auto alsoOnA = resultsOf ("A~4.00");
        // Equality here means that one analysis served both clips.
        EXPECT_EQ (onA->activations.at ("onset"), alsoOnA->activations.at ("onset"));
        EXPECT_EQ (onA->activations.at ("velocity"), alsoOnA->activations.at ("velocity"));
        // These are shared pointers, so the check compares the list objects: two lists with equal
        // notes still pass as different, as they must for each clip to be changed on its own.
        EXPECT_NE (onA->notes, alsoOnA->notes);
        EXPECT_NE (onA->activations.at ("onset"), resultsOf ("B~2.00")->activations.at ("onset"));

        // A is analysed once for its two clips.
        EXPECT_EQ (script.calls().size(), 2u);
        // The order goes by audio and not by timeline: both clips of A come before B, although B
        // at 2 s lies between them.
        EXPECT_EQ (reanalysed(), (std::vector<std::string> { "onPitchNotesReanalyzed(Drums|A~0.00)",
                                                             "onPitchNotesReanalyzed(Drums|A~4.00)",
                                                             "onPitchNotesReanalyzed(Drums|B~2.00)" }));
    }

    TEST_F (TranscriptionHarvestTest, AClipTaskStoresEveryClipOfItsAudioWithoutCallingItReanalysed)
    {
        // The request names one clip, but the audio behind it is analysed, so the other clip of A
        // is filled as well. B plays other audio and stays empty, and the reanalysed call is kept
        // for requests for a whole track.
        controller().onAnalyzeClip ("Drums", "A~4.00");
        finishRunningTask();

        EXPECT_NE (resultsOf ("A~0.00"), nullptr);
        EXPECT_NE (resultsOf ("A~4.00"), nullptr);
        EXPECT_EQ (resultsOf ("B~2.00"), nullptr);
        EXPECT_TRUE (reanalysed().empty());
    }

    TEST_F (TranscriptionHarvestTest, NotesOfOtherResultsMoveEarlierAndStopAtZero)
    {
        // Drum results keep their note times; with this switch off the script returns the other
        // kind, whose notes the harvest moves 0.048 s earlier.
        script.drumResults = false;
        host->edit ([&] { host->removePlaybackRegion (third); });
        host->edit ([&] {
            // The impulses lie at 1764 / 44100 = 0.04 s, which is less than the shift, and at 0.5
            // s, which is well past it. The assignment also replaces the pointer to the region
            // just removed.
            third = addRegion (addAudio ("C", impulses (1, 44100, { 1764, 22050 })), drums, 6.0);
        });

        controller().onAnalyzeClip ("Drums", "C~6.00");
        finishRunningTask();

        const auto results = resultsOf ("C~6.00");
        ASSERT_NE (results, nullptr);
        EXPECT_FALSE (results->isDrumResult);
        ASSERT_EQ (results->notes->size(), 2u);
        EXPECT_EQ (results->notes->events[0]->startSecs, 0.0f); // 0.04 - 0.048
        // The end is moved by the same amount but stays above zero, so the note shrinks from 0.01
        // s to 0.002 s instead of vanishing.
        EXPECT_NEAR (results->notes->events[0]->endSecs, 0.05f - 0.048f, 1.0e-5f);
        // A note far enough from zero is moved without being cut: 0.5 - 0.048 = 0.452 s.
        EXPECT_NEAR (results->notes->events[1]->startSecs, 0.5f - 0.048f, 1.0e-5f);
        ASSERT_EQ (results->activations.count ("note"), 1u);
    }

    TEST_F (TranscriptionHarvestTest, ResultsOfAReplacedAlgorithmAreDiscarded)
    {
        // The algorithm is held inside its computation, so the change below is certain to fall
        // while the task runs. Without that the task might be done first.
        script.computing = AlgorithmScript::Computing::waitsForRelease;
        controller().onAnalyzeTrackCallback ("Drums");
        ASSERT_TRUE (script.waitUntilWaiting (1));

        // The task was made for 'derod'. The harvest compares that with the track's present
        // algorithm, so the new name must be set before the release.
        model().setGroupPropertyString (model().GetIndexOfGroup ("Drums"), IDs::PitchAlgoName, "Other");
        script.release();
        finishRunningTask();

        EXPECT_EQ (resultsOf ("A~0.00"), nullptr);
        EXPECT_TRUE (logText().contains ("Discarding stale audio-to-MIDI results for track 'Drums' from algorithm 'derod'"))
            << logText();
        // Discarded results must still clear the task away, or it would hold back later requests.
        EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
    }

    TEST_F (TranscriptionHarvestTest, TheTimerHarvestsAndStopsWhenNoTaskIsLeft)
    {
        // The timer object is called directly, so the test does not depend on a message loop or on
        // the 200 ms passing.
        auto& timer = controller().m_checkForProcessCompletesTimer;
        EXPECT_FALSE (timer.isTimerRunning());

        controller().onAnalyzeTrackCallback ("Drums");
        EXPECT_TRUE (timer.isTimerRunning());
        EXPECT_EQ (timer.getTimerInterval(), 200);

        // The computation must have ended before the one callback below, which would otherwise
        // find nothing to collect and leave the timer running.
        runningTask().future.wait();
        timer.timerCallback();
        EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
        EXPECT_NE (resultsOf ("A~0.00"), nullptr);
        EXPECT_FALSE (timer.isTimerRunning());
    }

    TEST_F (TranscriptionHarvestTest, ATaskThatFinishesWhileTheHostEditsWaitsForTheCycleToEnd)
    {
        controller().onAnalyzeTrackCallback ("Drums");
        // Only the thread is awaited here. Using finishRunningTask would harvest at once and leave
        // nothing to hold back.
        runningTask().future.wait();

        host->beginEditing();
        // Within an editing cycle this call must change nothing, so the finished task is still
        // listed afterwards.
        controller().processAnyCompletedAudioToMidiTasks();
        EXPECT_EQ (controller().runningAudioToMidiTasks.size(), 1u);
        host->endEditing();

        // The host's model update collects it.
        const auto notices = modelUpdate();
        EXPECT_TRUE (controller().runningAudioToMidiTasks.empty());
        EXPECT_NE (resultsOf ("B~2.00"), nullptr);
        // Other notices may come in the same update, so one matching notice for B's region is
        // enough.
        EXPECT_TRUE (std::any_of (notices.begin(), notices.end(), [&] (const auto& notice) {
            return describe (notice) == "region " + std::to_string (third->getHostRef()) + " 0x1d";
        }));
    }

    TEST_F (TranscriptionHarvestTest, TheHostReadsTheNotesOfAFinishedTaskBeforeTheTimerRuns)
    {
        controller().onAnalyzeClip ("Drums", "A~0.00");
        // After this wait neither a harvest, a model update nor a timer callback is run by the
        // test; the host's read has to collect the finished task itself before it answers.
        runningTask().future.wait();

        const auto content = host->readNoteContent (first);
        ASSERT_TRUE (content.has_value());
        EXPECT_EQ (content->grade, arakit::ContentGrade::detected);
        ASSERT_EQ (content->notes.size(), 2u);
        EXPECT_EQ (content->notes[0].pitchNumber, 36);
        // The impulse at sample 4410 gives 4410 / 44100 = 0.1 s; the small tolerance absorbs the
        // step from float to double.
        EXPECT_NEAR (content->notes[0].startPosition, 0.1, 1.0e-4);
        EXPECT_NEAR (content->notes[0].noteDuration, 0.01, 1.0e-6);
        EXPECT_FLOAT_EQ (content->notes[0].volume, 0.9f);
    }

    TEST_F (TranscriptionHarvestTest, NotesTheUserChangedAreAnnouncedForTheirClip)
    {
        // A layer name is a track and a clip joined by a bar. The two names that follow, one with
        // a clip that does not exist and one with no clip part, must be passed over without a
        // notice.
        juce::String layerName ("Drums|A~4.00");
        controller().OnNotesChanged (layerName);
        juce::String unknown ("Drums|Z~1.00");
        controller().OnNotesChanged (unknown);
        juce::String noClip ("Drums");
        controller().OnNotesChanged (noClip);

        std::vector<std::string> lines;
        for (const auto& notice : modelUpdate())
            lines.push_back (describe (notice));
        // The exact list shows that the change is announced for A's modification and for the clip
        // at 4 s, while the other region playing A is not mentioned.
        EXPECT_EQ (lines, (std::vector<std::string> { "modification " + std::to_string (a->getHostRef()) + " 0x1d",
                                                      "region " + std::to_string (second->getHostRef()) + " 0x1d" }));
    }

    //==============================================================================
    class NoteContentTest : public TranscriptionFixture
    {
    protected:
        NoteContentTest()
        {
            // No transcription runs in these tests. The region is 10 s long and its notes are put
            // straight into the model, so each test knows them exactly.
            host->edit ([&] { region = addRegion (addAudio ("A"), addTrack ("Drums"), 0.0, 10.0); });
        }

        /** Stores drum results for the region with the given notes (start, end, note). */
        void storeNotes (const std::vector<std::tuple<float, float, int>>& notes)
        {
            auto results = std::make_shared<AAudioToPitch::OutputResults>();
            results->isDrumResult = true;
            // Both ends match the region's 10 s, and the starts keep their defaults.
            results->audioEndSecs = 10.0;
            results->timelineEndSecs = 10.0;
            results->notes = std::make_shared<NoteEventList>();
            for (const auto& [start, end, number] : notes)
            {
                auto note = std::make_unique<NoteEvent>();
                note->startSecs = start;
                note->endSecs = end;
                note->note = number;
                note->velocity = 0.5f;
                // The list owns its notes through unique pointers, so each one is moved in.
                results->notes->events.push_back (std::move (note));
            }
            // Clip and track name in the key make up the name "Drums|A~0.00", under which the
            // results are found again.
            model().SetPitchNoteResultsForClip ({ "A~0.00", "Drums", 1, AnalysisKey::kNoteResults }, results,
                                                PitchModel::NoteResultsOrigin::Analysed);
        }

        arakit::PlaybackRegion* region = nullptr;
    };

    TEST_F (NoteContentTest, ARangeTakesOnlyTheNotesThatOverlapIt)
    {
        storeNotes ({ { 1.0f, 1.5f, 36 }, { 2.0f, 2.25f, 38 }, { 3.0f, 3.5f, 42 } });

        // A range is a start and a length, not a start and an end. A note belongs to it if it ends
        // after the range's start and begins before the range's end; touching is not enough. From
        // 1.49 for 0.52 s the range ends at 2.01, so it catches the last of note 36 and the first
        // of note 38.
        struct RangeCase
        {
            std::optional<arakit::TimeRange> range;
            std::vector<int> pitches;
        };
        const RangeCase cases[] = {
            { std::nullopt, { 36, 38, 42 } },
            { arakit::TimeRange { 1.5, 0.5 }, {} }, // from a note's end to the next one's start
            { arakit::TimeRange { 1.49, 0.52 }, { 36, 38 } },
            { arakit::TimeRange { 0.0, 1.0 }, {} }, // ends at a note's start
            { arakit::TimeRange { 2.1, 10.0 }, { 38, 42 } },
            { arakit::TimeRange { 2.1, 0.0 }, { 38 } }, // an empty range inside a note
        };

        for (const auto& rangeCase : cases)
        {
            const auto content = host->readNoteContent (region, rangeCase.range);
            ASSERT_TRUE (content.has_value());
            std::vector<int> pitches;
            for (const auto& note : content->notes)
                pitches.push_back (note.pitchNumber);
            // The message names the case by its range's start; -1 stands for the case without a
            // range.
            EXPECT_EQ (pitches, rangeCase.pitches) << (rangeCase.range ? rangeCase.range->start : -1.0);
        }
    }

    TEST_F (NoteContentTest, EachNoteBecomesOneRecord)
    {
        // These times are exact in binary, and so is their difference, 0.375 - 0.25 = 0.125, which
        // allows the comparisons below to go without a tolerance.
        storeNotes ({ { 0.25f, 0.375f, 69 } });
        // The shared pointer returned by the call ends with this statement, but the model goes on
        // holding the note list.
        const LyraxAraNoteContentReader reader (*model().GetPitchNoteResultsForClip ("Drums|A~0.00")->notes, std::nullopt);

        ASSERT_EQ (reader.getEventCount(), 1);
        // The records are packed to 4 bytes, so their doubles may lie misaligned: they are
        // compared as copies, never bound to a reference.
        const auto& note = *static_cast<const arakit::ContentNote*> (reader.getDataForEvent (0));
        // Note 69 is the 440 Hz reference, and the frequency doubles every 12 notes.
        EXPECT_EQ (note.frequency, 440.0f);
        EXPECT_EQ (note.pitchNumber, 69);
        EXPECT_EQ (note.volume, 0.5f);
        EXPECT_EQ (double { note.startPosition }, 0.25);
        EXPECT_EQ (double { note.attackDuration }, 0.0);
        EXPECT_EQ (double { note.noteDuration }, 0.125);
        EXPECT_EQ (double { note.signalDuration }, 0.125);

        // 36 lies 33 semitones below 69, so 440 * 2^(-33/12) gives about 65.406 Hz; 81 lies one
        // octave above and gives exactly 880.
        EXPECT_NEAR (LyraxAraNoteContentReader::frequencyOf (36), 65.406f, 0.001f);
        EXPECT_EQ (LyraxAraNoteContentReader::frequencyOf (81), 880.0f);

        // With one event the valid index is 0, so these are the values just below and just above
        // it and the largest int. Each must yield a readable record with an impossible pitch
        // number, not a null pointer.
        for (const int outside : { -1, 1, std::numeric_limits<int>::max() })
        {
            const auto& invalid = *static_cast<const arakit::ContentNote*> (reader.getDataForEvent (outside));
            EXPECT_EQ (invalid.frequency, 0.0f);
            EXPECT_EQ (invalid.pitchNumber, std::numeric_limits<juce::int32>::min());
            EXPECT_EQ (double { invalid.startPosition }, 0.0);
        }
    }

    TEST_F (NoteContentTest, AvailabilityAndGradeFollowTheRegionsNotes)
    {
        auto& c = controller();
        // Without stored results the three queries must agree: not available, the initial grade
        // and no reader.
        EXPECT_FALSE (c.isPlaybackRegionContentAvailable (region, arakit::ContentType::notes));
        EXPECT_EQ (c.getPlaybackRegionContentGrade (region, arakit::ContentType::notes), arakit::ContentGrade::initial);
        EXPECT_EQ (c.createPlaybackRegionContentReader (region, arakit::ContentType::notes, nullptr), nullptr);

        // An empty note list is content too.
        storeNotes ({});
        EXPECT_TRUE (c.isPlaybackRegionContentAvailable (region, arakit::ContentType::notes));
        EXPECT_EQ (c.getPlaybackRegionContentGrade (region, arakit::ContentType::notes), arakit::ContentGrade::detected);
        // An empty list gives a reader with zero events, where missing results gave a null
        // pointer; the host can thus tell "no notes found" from "not analysed".
        const auto reader = c.createPlaybackRegionContentReader (region, arakit::ContentType::notes, nullptr);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getEventCount(), 0);

        // Only notes are offered, but the grade does not look at the type.
        const auto other = static_cast<arakit::ContentType> (20);
        EXPECT_FALSE (c.isPlaybackRegionContentAvailable (region, other));
        EXPECT_EQ (c.createPlaybackRegionContentReader (region, other, nullptr), nullptr);
        EXPECT_EQ (c.getPlaybackRegionContentGrade (region, other), arakit::ContentGrade::detected);

        // The audio sources offer nothing.
        auto& source = region->getAudioModification().getAudioSource();
        // The region's notes are stored by now, yet its source still answers as if it had none:
        // content is offered for the region alone.
        EXPECT_FALSE (c.isAudioSourceContentAvailable (&source, arakit::ContentType::notes));
        EXPECT_EQ (c.getAudioSourceContentGrade (&source, arakit::ContentType::notes), arakit::ContentGrade::initial);
        EXPECT_TRUE (c.isAudioSourceContentAnalysisIncomplete (&source, arakit::ContentType::notes));
    }
} // namespace
} // namespace lyrax::test
