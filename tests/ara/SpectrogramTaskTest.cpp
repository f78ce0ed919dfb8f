// The spectrogram task's images (length at the analysis rate, order, names, silence,
// cancellation) and their harvest into the PitchModel, once per audio source and once
// per clip with shared images.

#include "ara/TrackName.h"
#include "tests/ara/support/TranscriptionFixture.h"

#include <chrono>

namespace lyrax::test
{
namespace
{
    // Each test builds its own task and keeps it, so nothing enters the controller's running list
    // and nothing is harvested: the test waits on the future and reads results directly.
    class SpectrogramTaskTest : public TranscriptionFixture
    {
    protected:
        SpectrogramTaskTest()
        {
            host->edit ([&] { drums = addTrack ("Drums"); });
        }

        /** A task over the regions, started with the controller's launcher. */
        std::unique_ptr<SpectrogramTask> startTask (std::vector<arakit::PlaybackRegion*> regions)
        {
            auto task = std::make_unique<SpectrogramTask> (drums, nullptr, "Drums", juce::Colours::orange);
            // The regions are set before the start, so the analysis has the complete list and the
            // test thread does not touch the vector while the task runs.
            task->regions = std::move (regions);
            task->startAnalysis (controller().taskLauncher);
            return task;
        }

        /** The image columns the task's spectrogram has: one per 512 analysed samples. */
        static int columnsOf (const std::shared_ptr<SpectrogramGaborator>& spectrogram)
        {
            // A missing spectrogram or image gives -1, which no image width can equal, so a
            // comparison fails with a readable value instead of dereferencing null.
            return spectrogram != nullptr && spectrogram->HasImage() ? spectrogram->GetImage()->getWidth() : -1;
        }

        arakit::RegionSequence* drums = nullptr;
    };

    // Mixes a stereo 44.1 kHz source with a mono 48 kHz one, and plays the first twice, so that a
    // result in the wrong slot shows up as a wrong width or name.
    TEST_F (SpectrogramTaskTest, ClipsAreAnalysedAt48kHzInTheTracksOrder)
    {
        // 2822 samples at 44.1 kHz are 3071.56 at 48 kHz, rounded to 3072: six columns of
        // 512, where truncating would give five.
        arakit::PlaybackRegion* first = nullptr;
        arakit::PlaybackRegion* second = nullptr;
        arakit::PlaybackRegion* third = nullptr;
        host->edit ([&] {
            auto* at44 = addAudio ("At44", impulses (2, 2822, { 1000 }), 44100.0);
            // One sample short of six columns: 3071 / 512 is 5.998, and only whole columns count,
            // so five are expected. The 44.1 kHz audio ends up a single sample longer and gets its
            // sixth.
            auto* at48 = addAudio ("At48", impulses (1, 3071, { 1000 }), 48000.0);
            first = addRegion (at44, drums, 0.0, 0.05);
            second = addRegion (at48, drums, 1.0, 0.05);
            third = addRegion (at44, drums, 2.0, 0.05);
        });

        auto task = startTask ({ first, second, third });
        task->future.wait();

        ASSERT_EQ (task->results.size(), 3u);
        EXPECT_EQ (columnsOf (task->results[0]), 6);
        EXPECT_EQ (columnsOf (task->results[1]), 5); // 3071 samples, not resampled
        EXPECT_EQ (columnsOf (task->results[2]), 6);
        // The task names an image after the track and the source, without a start time. The copies
        // made for clips at the harvest carry one, as in "Drums|A~4.00:spec".
        EXPECT_EQ (task->results[0]->GetName(), "Drums|At44:spec");
        EXPECT_EQ (task->results[1]->GetName(), "Drums|At48:spec");
        EXPECT_NE (task->results[0], task->results[2]); // the same audio, analysed for each clip
    }

    // The source is built by hand rather than with addAudio, because its name has to stay unset.
    // The image name then uses "no name" in the source's place.
    TEST_F (SpectrogramTaskTest, AnUnnamedSourceAndASilentClipGiveAFiniteBlankImage)
    {
        arakit::PlaybackRegion* silent = nullptr;
        host->edit ([&] {
            arakit::AudioSourceProperties properties;
            properties.persistentID = "unnamed";
            properties.sampleRate = 48000.0;
            juce::AudioBuffer<float> zeros (1, 48000);
            zeros.clear();
            auto* source = host->addAudioSource (properties, std::move (zeros));
            // Without sample access the audio could not be read, and the test would not reach the
            // silent image it is about.
            host->setSampleAccess (source, true);
            arakit::AudioModificationProperties modification;
            modification.persistentID = "unnamed";
            silent = addRegion (host->addAudioModification (source, modification), drums, 0.0);
        });

        auto task = startTask ({ silent });
        task->future.wait();

        ASSERT_EQ (task->results.size(), 1u);
        const auto& spectrogram = task->results[0];
        ASSERT_NE (spectrogram, nullptr);
        EXPECT_EQ (spectrogram->GetName(), "Drums|no name:spec");
        ASSERT_TRUE (spectrogram->HasImage());

        const juce::Image::BitmapData pixels (*spectrogram->GetImage(), juce::Image::BitmapData::readOnly);
        // Every pixel is compared with the top left one, so the test requires a uniform image
        // without fixing which colour a blank one has.
        const auto blank = pixels.getPixelColour (0, 0);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                ASSERT_EQ (pixels.getPixelColour (x, y), blank) << x << ", " << y;
    }

    // The order of steps matters: hold the reads, start, wait until a read is in flight, cancel,
    // release. Releasing before the cancellation could let the first clip finish and produce an
    // image.
    TEST_F (SpectrogramTaskTest, CancellingDuringAClipLeavesItEmptyAndStops)
    {
        arakit::PlaybackRegion* first = nullptr;
        arakit::PlaybackRegion* second = nullptr;
        host->edit ([&] {
            auto* audio = addAudio ("Long", impulses (1, 441000, { 1000 }));
            first = addRegion (audio, drums, 0.0);
            second = addRegion (audio, drums, 2.0);
        });
        auto& source = first->getAudioModification().getAudioSource();
        // Both clips play this source, so one hold stops the reads of either.
        host->holdReads (&source, true);

        auto task = startTask ({ first, second });
        ASSERT_TRUE (host->getAudioAccess().waitForReadInFlight (source.getHostRef(), 2000));
        task->cancelRequested = true;
        // The hold has to end before the wait below, since a task stuck in a held read would never
        // complete its future.
        host->holdReads (&source, false);
        task->future.wait();

        // No clip gets a spectrogram: the first ends at the cancellation (or was never
        // begun, when the held read was the playback cache's, which reads the same
        // source), and the second is never begun.
        EXPECT_LE (task->results.size(), 1u);
        for (const auto& result : task->results)
            EXPECT_EQ (result, nullptr);
    }

    // The clip is created while its source still has a valid rate, and only then is the rate set
    // to 0, which leaves no usable ratio for converting to the analysis rate.
    TEST_F (SpectrogramTaskTest, ASourceThatCannotBeAnalysedIsSkippedWithALogLine)
    {
        arakit::PlaybackRegion* region = nullptr;
        host->edit ([&] { region = addRegion (addAudio ("Odd", impulses (1, 100, {}), 48000.0), drums, 0.0); });

        // The host changes the rate under the clip while no task runs.
        arakit::AudioSourceProperties properties;
        // The record repeats the name, ID and sample count of the existing source, so that the
        // rate is what differs.
        properties.name = "Odd";
        properties.persistentID = "Odd";
        properties.sampleCount = 100;
        properties.sampleRate = 0.0;
        host->edit ([&] { host->updateAudioSourceProperties (&region->getAudioModification().getAudioSource(), properties); });

        auto task = startTask ({ region });
        task->future.wait();
        // The skipped clip still takes its slot: results holds one null pointer and is not empty.
        EXPECT_EQ (task->results, (std::vector<std::shared_ptr<SpectrogramGaborator>> { nullptr }));
        EXPECT_TRUE (logText().contains ("The spectrogram of 'Odd' was skipped: its sample rate 0 is not a positive number."))
            << logText();
    }

    //==============================================================================
    class SpectrogramHarvestTest : public TranscriptionFixture
    {
    protected:
        /** "Drums" plays A at 0 s and again at 4 s from 0.25 s into the audio, and B at 2 s;
        "Bass" plays A at 0 s. */
        SpectrogramHarvestTest()
        {
            host->edit ([&] {
                drums = addTrack ("Drums");
                auto* bass = addTrack ("Bass");
                auto* a = addAudio ("A", impulses (1, 44100, { 4410 }));
                auto* b = addAudio ("B", impulses (1, 44100, { 8820 }));
                addRegion (a, drums, 0.0);
                // Starts at 4 s, lasts 0.5 s and begins 0.25 s into the audio, so it plays the
                // samples from 0.25 s to 0.75 s.
                addRegion (a, drums, 4.0, 0.5, 0.25);
                addRegion (b, drums, 2.0);
                addRegion (a, bass, 0.0);
            });
        }

        /** The spectrogram kept for the audio source: no track, the persistent ID as clip
        name, stored without announcement. */
        std::shared_ptr<SpectrogramGaborator> sourceSpectrogram (const std::string& persistentId)
        {
            auto& cache = model().getResultsCache();
            // The lock covers both the lookup and the copying of the shared pointer. The caller's
            // copy keeps the spectrogram alive after the lock is released.
            const std::lock_guard<std::mutex> lock (cache.mutex);
            const auto found = cache.entries.find ({ persistentId, {}, 0, AnalysisKey::kSpectrogram });
            return found != cache.entries.end() ? found->second.spectrogram : nullptr;
        }

        void harvestAll()
        {
            // All futures are waited for first, because the harvest takes only completed tasks and
            // removes them from the list this loop walks.
            for (auto& task : controller().runningSpectrogramTasks)
                task->future.wait();
            controller().processAnyCompletedSpectrogramTasks();
        }

        arakit::RegionSequence* drums = nullptr;
    };

    TEST_F (SpectrogramHarvestTest, EachImageIsStoredForItsSourceAndForEveryClipOfTheTrackThatPlaysIt)
    {
        // No openEditor() call comes before this: a track request is accepted without an editor,
        // unlike a request for a single clip.
        controller().onRequestSpectrogramTrack ("Drums");
        harvestAll();
        EXPECT_TRUE (controller().runningSpectrogramTasks.empty());

        const auto ofA = sourceSpectrogram ("A");
        const auto ofB = sourceSpectrogram ("B");
        ASSERT_NE (ofA, nullptr);
        ASSERT_NE (ofB, nullptr);

        struct Expected
        {
            const char* clip;
            std::shared_ptr<SpectrogramGaborator> source;
            double start, end, subsectionStart, subsectionEnd;
        };
        // The first pair of times is the clip's place in the song, the second the part of the
        // audio it plays. For "A~4.00" these are 4.0 to 4.0 + 0.5 and 0.25 to 0.25 + 0.5.
        const Expected table[] = {
            { "A~0.00", ofA, 0.0, 1.0, 0.0, 1.0 },
            { "A~4.00", ofA, 4.0, 4.5, 0.25, 0.75 },
            { "B~2.00", ofB, 2.0, 3.0, 0.0, 1.0 },
        };
        for (const auto& expected : table)
        {
            SCOPED_TRACE (expected.clip);
            const auto copy = model().GetSpectrogramResultsForClip ("Drums", expected.clip);
            ASSERT_NE (copy, nullptr);
            // Each clip needs an object of its own, since two clips of one source differ in name
            // and times. Only the image can be common to them.
            EXPECT_NE (copy, expected.source);
            EXPECT_EQ (copy->GetName(), juce::String ("Drums|") + expected.clip + ":spec");
            EXPECT_DOUBLE_EQ (copy->GetStartTime(), expected.start);
            EXPECT_DOUBLE_EQ (copy->GetEndTime(), expected.end);
            EXPECT_DOUBLE_EQ (copy->GetSubsectionStartTime(), expected.subsectionStart);
            EXPECT_DOUBLE_EQ (copy->GetSubsectionEndTime(), expected.subsectionEnd);
            EXPECT_EQ (copy->GetImage(), expected.source->GetImage()); // shared, not copied
        }

        // Another track's clip of A gets nothing from the drums' task.
        EXPECT_EQ (model().GetSpectrogramResultsForClip ("Bass", "A~0.00"), nullptr);
    }

    // One callback is enough to collect a transcription and a spectrogram task, because both have
    // finished by then. The timer stops once neither kind has a running task.
    TEST_F (SpectrogramHarvestTest, TheTimerHarvestsBothKindsAndStopsWhenNothingIsLeft)
    {
        openEditor();
        controller().onAnalyzeTrackCallback ("Bass");
        controller().onRequestSpectrogramTrack ("Drums");
        auto& timer = controller().m_checkForProcessCompletesTimer;
        EXPECT_TRUE (timer.isTimerRunning());

        controller().runningAudioToMidiTasks.front()->future.wait();
        for (auto& task : controller().runningSpectrogramTasks)
            task->future.wait();
        // Called directly, so the result does not depend on when the message loop would fire the
        // timer.
        timer.timerCallback();

        EXPECT_NE (model().GetPitchNoteResultsForClip ("Bass|A~0.00"), nullptr);
        EXPECT_NE (model().GetSpectrogramResultsForClip ("Drums", "B~2.00"), nullptr);
        EXPECT_FALSE (timer.isTimerRunning());
    }
} // namespace
} // namespace lyrax::test
