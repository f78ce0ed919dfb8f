// Which spectrogram requests become tasks, how many run at once, and when the queued ones
// start: one document per case whose host holds every read, so that started tasks keep
// running until the case lets them go.

#include "ara/TrackName.h"
#include "tests/ara/support/TranscriptionFixture.h"

#include <functional>

namespace lyrax::test
{
namespace
{
    class SpectrogramSchedulingTest;

    struct QueueCase
    {
        const char* name;
        std::function<void (SpectrogramSchedulingTest&)> steps;
        std::string tasks;             ///< the task lists afterwards (see describeTasks)
        std::vector<std::string> jobs; ///< the onJob notifications, in order
    };

    /** "Drums" plays six sources S0 to S5, one clip each at 0, 2, 4 ... s; "Bass" plays S0
    at 0 s. Every read of every source waits in the host until the case releases it. */
    class SpectrogramSchedulingTest : public TranscriptionFixture, public ::testing::WithParamInterface<QueueCase>
    {
    public:
        using TranscriptionFixture::closeEditor;
        using TranscriptionFixture::controller;
        using TranscriptionFixture::host;

        SpectrogramSchedulingTest()
        {
            host->edit ([&] {
                drums = addTrack ("Drums");
                bass = addTrack ("Bass");
                for (int i = 0; i < 6; ++i)
                {
                    auto* modification = addAudio ("S" + juce::String (i), impulses (1, 4410, { 100 }));
                    modifications.push_back (modification);
                    sources.push_back (&modification->getAudioSource());
                    clips.push_back (addRegion (modification, drums, 2.0 * i, 0.1));
                }
                bassClip = addRegion (modifications[0], bass, 0.0, 0.1);
            });
            for (auto* source : sources)
                host->holdReads (source, true);
            openEditor();
        }

        ~SpectrogramSchedulingTest() override
        {
            for (auto* source : sources)
                host->holdReads (source, false);
        }

        void requestTrack (const juce::String& track) { controller().onRequestSpectrogramTrack (track); }
        void requestClip (int index) { requestClip (clips[static_cast<size_t> (index)]); }
        void requestClip (arakit::PlaybackRegion* region)
        {
            controller().onRequestSpectrogramForClip (lyrax::ara::TrackName (region->getRegionSequence()),
                                                      controller().GetPlaybackRegionUniqueID (region));
        }

        /** Lets the task of clip `index`'s source finish, then harvests. */
        void finishAndHarvest (int index)
        {
            host->holdReads (sources[static_cast<size_t> (index)], false);
            for (auto& task : controller().runningSpectrogramTasks)
                if (task->usesAudioSource (sources[static_cast<size_t> (index)]))
                    task->future.wait();
            controller().processAnyCompletedSpectrogramTasks();
        }

        /** "running [..] queued [..]": each task as its track name, and "|" and the clip
        number for a clip task. */
        std::string describeTasks()
        {
            const auto list = [this] (const std::vector<std::unique_ptr<SpectrogramTask>>& tasks) {
                std::string text;
                for (const auto& task : tasks)
                {
                    if (! text.empty())
                        text += ", ";
                    text += lyrax::ara::TrackName (task->regionSequence).toStdString();
                    if (task->playbackRegion == bassClip)
                        text += "|S0";
                    for (size_t i = 0; i < clips.size(); ++i)
                        if (task->playbackRegion == clips[i])
                            text += "|S" + std::to_string (i);
                }
                return text;
            };
            return "running [" + list (controller().runningSpectrogramTasks) + "] queued ["
                   + list (controller().queuedSpectrogramTasks) + "]";
        }

        arakit::RegionSequence* drums = nullptr;
        arakit::RegionSequence* bass = nullptr;
        std::vector<arakit::AudioModification*> modifications;
        std::vector<arakit::AudioSource*> sources;
        std::vector<arakit::PlaybackRegion*> clips;
        arakit::PlaybackRegion* bassClip = nullptr;
    };

    const std::string added = "onJobAdded(Spectrogram, Drums)";
    const std::string removed = "onJobRemoved(Spectrogram, Drums)";

    const QueueCase queueCases[] = {
        { "TheSixthTaskWaitsUntilAHarvestRemovesOneOfFive",
          [] (SpectrogramSchedulingTest& t) {
              for (int i = 0; i < 6; ++i)
                  t.requestClip (i);
              EXPECT_EQ (t.describeTasks(), "running [Drums|S0, Drums|S1, Drums|S2, Drums|S3, Drums|S4] queued [Drums|S5]");
              t.finishAndHarvest (2);
          },
          "running [Drums|S0, Drums|S1, Drums|S3, Drums|S4, Drums|S5] queued []",
          { added, added, added, added, added, removed, added } },

        { "AHeadWithoutSampleAccessHoldsBackTheQueue",
          [] (SpectrogramSchedulingTest& t) {
              // Withdrawing access waits for every read of the source, the playback cache's
              // included: S1's reads are let go until the access is back.
              t.host->holdReads (t.sources[1], false);
              t.host->setSampleAccess (t.sources[1], false);
              t.requestClip (1);
              t.requestClip (2);
              EXPECT_EQ (t.describeTasks(), "running [] queued [Drums|S1, Drums|S2]");
              t.host->holdReads (t.sources[1], true);
              t.host->setSampleAccess (t.sources[1], true);
          },
          "running [Drums|S1] queued [Drums|S2]",
          { added } },

        { "RequestsMadeWhileTheHostEditsDrainOneAtATime",
          [] (SpectrogramSchedulingTest& t) {
              t.host->beginEditing();
              t.requestClip (0);
              t.requestClip (1);
              t.requestClip (2);
              t.host->endEditing();
              EXPECT_EQ (t.describeTasks(), "running [Drums|S0] queued [Drums|S1, Drums|S2]");
              t.finishAndHarvest (0);
          },
          "running [Drums|S1] queued [Drums|S2]",
          { added, removed, added } },

        { "TwoTrackRequestsWhileTheHostEditsAreBothQueued",
          [] (SpectrogramSchedulingTest& t) {
              t.host->beginEditing();
              t.requestTrack ("Drums");
              t.requestTrack ("Drums");
              t.requestClip (3); // its source is in the queued tasks
              t.host->endEditing();
          },
          "running [Drums] queued [Drums]",
          { added } },

        { "ARunningTrackTaskCoversEveryRequestOfItsTrack",
          [] (SpectrogramSchedulingTest& t) {
              t.requestTrack ("Drums");
              t.requestTrack ("Drums");
              t.requestClip (4);
          },
          "running [Drums] queued []",
          { added } },

        { "ARunningClipTaskCoversRequestsForItsClip",
          [] (SpectrogramSchedulingTest& t) {
              t.requestClip (0);
              t.requestClip (0);
              t.requestClip (t.bassClip); // another track: not covered
              t.requestTrack ("Drums");   // any running task of the track covers the whole track
          },
          "running [Drums|S0, Bass|S0] queued []",
          { added, "onJobAdded(Spectrogram, Bass)" } },

        { "WithoutAnEditorOnlyTrackRequestsAreQueued",
          [] (SpectrogramSchedulingTest& t) {
              t.closeEditor();
              t.requestClip (0);
              t.requestTrack ("Bass");
          },
          "running [Bass] queued []",
          { "onJobAdded(Spectrogram, Bass)" } },

        { "RequestsForUnknownTracksAndClipsAreDropped",
          [] (SpectrogramSchedulingTest& t) {
              t.requestTrack ("Keys");
              t.controller().onRequestSpectrogramForClip ("Bass", t.controller().GetPlaybackRegionUniqueID (t.clips[1]));
          },
          "running [] queued []",
          {} },
    };

    TEST_P (SpectrogramSchedulingTest, Case)
    {
        const auto& queueCase = GetParam();
        queueCase.steps (*this);

        EXPECT_EQ (describeTasks(), queueCase.tasks);
        EXPECT_EQ (jobs(), queueCase.jobs);
        EXPECT_FALSE (controller().onIsAnalysisInProgress ("Drums")); // spectrograms do not count
    }

    INSTANTIATE_TEST_SUITE_P (Requests, SpectrogramSchedulingTest, ::testing::ValuesIn (queueCases),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace lyrax::test
