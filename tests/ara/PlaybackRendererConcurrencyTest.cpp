/*
 * Stresses one playback renderer from two threads: an audio thread calls processBlock() without
 * pause while the test's own thread edits the document and sends model notifications. Setup
 * assigns sixteen regions, one on each track, prepares the renderer and waits for the source's
 * load to finish before the audio thread starts. Each round then adds, renames, notifies and
 * removes, so the renderer's track and region tables change under running blocks. Once the audio
 * thread has been joined, the checks confirm that the tables hold just the sixteen lasting tracks.
 */
#include "playback/LyraxAraPlaybackRenderer.h"
#include "ara/TrackName.h"
#include "platform/arakit/AudioProcessorExtension.h"
#include "platform/arakit/ModelProperties.h"
#include "playback/LyraxAraAudioSource.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/support/StubAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lyrax::test;

namespace
{
class BoundInstance : public StubAudioProcessor,
                      public arakit::AudioProcessorExtension
{
};

juce::AudioBuffer<float> noise (int length)
{
    juce::Random random (7);
    juce::AudioBuffer<float> samples (2, length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            samples.setSample (channel, i, random.nextFloat() - 0.5f);
    return samples;
}

class PlaybackRendererConcurrencyTest : public AraDocumentFixture
{
};
} // namespace

/** Sixteen tracks render in real time on a thread of their own while the message thread
    renames tracks, adds and removes clips and tracks in the host's editing cycles, and the
    PitchModel tells the renderer of clip and track changes outside them. Run under the
    thread sanitizer, this shows that no block reads what the notifications change. */
TEST_F (PlaybackRendererConcurrencyTest, SixteenTracksRenderWhileTracksAndClipsChangeAroundThem)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;

    BoundInstance instance;
    host->bind (instance, { true, false, false });
    auto* renderer = instance.getPlaybackRenderer<LyraxAraPlaybackRenderer>();
    ASSERT_NE (renderer, nullptr);

    LyraxAraAudioSource* source = nullptr;
    arakit::AudioModification* modification = nullptr;
    std::vector<arakit::RegionSequence*> tracks;
    std::vector<arakit::PlaybackRegion*> regions;

    // The lambda reads modification through a reference, so it may be called only after the setup
    // edit has set it.
    const auto addRegionOn = [&] (arakit::RegionSequence* sequence, double start) {
        arakit::PlaybackRegionProperties properties;
        properties.startInPlaybackTime = start;
        properties.durationInPlaybackTime = 1.0;
        properties.durationInModificationTime = 1.0;
        properties.regionSequence = sequence;
        auto* region = host->addPlaybackRegion (modification, properties);
        host->addToPlaybackRenderer (instance, region);
        return region;
    };

    host->edit ([&] {
        arakit::AudioSourceProperties properties;
        properties.persistentID = "kit";
        // The source's rate differs from the renderer's 48 kHz. Its 88200 samples last two
        // seconds, which covers the one second that each region plays.
        properties.sampleRate = 44100.0;
        source = static_cast<LyraxAraAudioSource*> (host->addAudioSource (properties, noise (88200)));
        host->setSampleAccess (source, true);
        arakit::AudioModificationProperties modificationProperties;
        modificationProperties.persistentID = "kit";
        modification = host->addAudioModification (source, modificationProperties);
        for (int i = 0; i < 16; ++i)
        {
            tracks.push_back (addTrack ("Track " + juce::String (i)));
            regions.push_back (addRegionOn (tracks.back(), 0.0));
        }
    });
    renderer->prepareToPlay (rate, blockSize, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    while (source->cacheLoader.getCompletedSerial() != source->cacheLoader.getRequestedSerial())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Both are atomic because two threads touch them; plain variables would make the thread
    // sanitizer report the test itself.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        juce::int64 time = 0;
        while (! stop.load())
        {
            position.setTimeInSamples (time);
            renderer->processBlock (buffer, juce::AudioProcessor::Realtime::yes, position);
            // Wrapping at 44100 keeps playback inside the sixteen lasting regions, which end at
            // 48000: the latest possible block start is 44099, and that block ends at 44227. An
            // extra region begins at 24000, so playback runs through its time as well.
            time = (time + blockSize) % 44100;
            ++blocks;
        }
    });

    const auto tellModel = [this] (auto&& notification) { model().getListeners().call (notification); };

    for (int round = 0; round < 12; ++round)
    {
        // In the host's cycles: a new track with a clip, a rename, and the new track removed.
        arakit::RegionSequence* extra = nullptr;
        arakit::PlaybackRegion* extraRegion = nullptr;
        host->edit ([&] {
            extra = addTrack ("Extra " + juce::String (round));
            extraRegion = addRegionOn (extra, 0.5);
        });
        renameTrack (tracks[static_cast<size_t> (round) % tracks.size()], "Renamed " + juce::String (round));

        // Outside any cycle: the model's clip and track notifications.
        const auto trackName = lyrax::ara::TrackName (extra).toStdString();
        const auto clipId = controller().GetPlaybackRegionUniqueID (extraRegion).toStdString();
        tellModel ([] (PitchModel::Listener& l) { l.onTrackClipsChanged(); });
        // The clip ID belongs to an assigned region, so the renderer has a reason to act on these
        // calls; it ignores a rename to an ID that no region has.
        tellModel ([&] (PitchModel::Listener& l) { l.onClipRenamed (trackName, "earlier", clipId); });
        tellModel ([&] (PitchModel::Listener& l) { l.onClipIdentityChanged (trackName, "former", clipId); });
        tellModel ([&] (PitchModel::Listener& l) {
            l.onGroupAdded (trackName, {}, {}, false, false, false, {}, {}, true, true, 1.0f, 0.0f, 1.0f, 0.0f);
        });

        // The region goes before the track that holds it. The test does not take it off the
        // renderer first, so the removal has to clear the renderer's entries too.
        host->edit ([&] {
            host->removePlaybackRegion (extraRegion);
            host->removeRegionSequence (extra);
        });
        tellModel ([] (PitchModel::Listener& l) { l.onTrackClipsChanged(); });
    }

    // Joining first leaves this thread alone with the renderer, so the tables can be read without
    // a race.
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (renderer->getMidiRenderers().size(), 16u);
    EXPECT_EQ (renderer->getRenderRegions().size(), 16u);
    for (const auto& entry : renderer->getRenderRegions())
        EXPECT_EQ (entry.midiRenderer, renderer->getMidiRenderers().at (entry.regionSequence).get());

    // The instance is a local and dies before the fixture's host, so its regions are taken off
    // while both exist.
    for (auto* region : regions)
        host->removeFromPlaybackRenderer (instance, region);
}
