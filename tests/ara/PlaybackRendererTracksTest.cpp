/*
 * Checks how a playback renderer keeps a MIDI renderer for each track that has assigned regions,
 * and a clip in that renderer's player for each of those regions. Assigning and unassigning
 * regions, renaming a track, model notifications and the end of an editing cycle change this
 * state, and the tests read it back through the renderer's maps. Clips are keyed by track name and
 * region ID together, so a rename has to move them while the IDs stay. Tests that look at render
 * entries or adaptors call prepareToPlay() first and releaseResources() last.
 */
#include "playback/LyraxAraPlaybackRenderer.h"
#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/AudioProcessorExtension.h"
#include "platform/arakit/ModelProperties.h"
#include "platform/arakit/RegionSequence.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/support/StubAudioProcessor.h"

#include <gtest/gtest.h>

using namespace lyrax::test;

namespace
{
/** An instance the host binds as playback renderer. */
class BoundInstance : public StubAudioProcessor,
                      public arakit::AudioProcessorExtension
{
};

/** A document whose controller made the playback renderer of a bound instance; the
    tracks "Kit" (two regions) and "Bass" (one) are assigned to it. */
class PlaybackRendererTracksTest : public AraDocumentFixture
{
protected:
    PlaybackRendererTracksTest()
    {
        host->bind (instance, { true, false, false });
        renderer = instance.getPlaybackRenderer<LyraxAraPlaybackRenderer>();

        host->edit ([this] {
            auto* audio = addAudio ("m1");
            kit = addTrack ("Kit");
            bass = addTrack ("Bass");
            kitFirst = addRegion (audio, kit, 1.0);
            kitSecond = addRegion (audio, kit, 3.0);
            bassOnly = addRegion (audio, bass, 5.0);
        });
        for (auto* region : { kitFirst, kitSecond, bassOnly })
            host->addToPlaybackRenderer (instance, region);
    }

    ~PlaybackRendererTracksTest() override
    {
        // A constructor cannot stop a test with ASSERT, so the renderer may be null here. The list
        // is copied because each removal changes the renderer's own, and the regions are taken off
        // while instance and host both still exist.
        if (renderer != nullptr)
            for (auto* region : std::vector<arakit::PlaybackRegion*> (renderer->getPlaybackRegions()))
                host->removeFromPlaybackRenderer (instance, region);
    }

    juce::String id (const arakit::PlaybackRegion* region) { return controller().GetPlaybackRegionUniqueID (region); }
    // Builds the name under which a player keeps a clip, such as "Kit|" followed by the region's
    // ID. It reads the track's current name, so the result changes after a rename or a move.
    juce::String layer (const arakit::PlaybackRegion* region)
    {
        return lyrax::ara::TrackName (region->getRegionSequence()) + "|" + id (region);
    }

    // Borrows the renderer from the map, or gives null for a track that has none. The pointer must
    // not be kept across a change that drops the track.
    LyraxMidiRenderer* rendererOf (arakit::RegionSequence* sequence)
    {
        const auto found = renderer->getMidiRenderers().find (sequence);
        return found != renderer->getMidiRenderers().end() ? found->second.get() : nullptr;
    }

    /** The layer names of the clips the track's player holds. */
    juce::StringArray clipsOf (arakit::RegionSequence* sequence)
    {
        // Stays empty both for a track without a renderer and for one without clips, so tests that
        // care ask rendererOf() as well. StringArray compares in order, so expected lists follow
        // the player's order.
        juce::StringArray names;
        if (auto* midi = rendererOf (sequence))
            for (const auto& [name, track] : midi->getPlayer()->getTracks())
                names.add (name);
        return names;
    }

    BoundInstance instance;
    LyraxAraPlaybackRenderer* renderer = nullptr;
    arakit::RegionSequence* kit = nullptr;
    arakit::RegionSequence* bass = nullptr;
    arakit::PlaybackRegion* kitFirst = nullptr;
    arakit::PlaybackRegion* kitSecond = nullptr;
    arakit::PlaybackRegion* bassOnly = nullptr;
};
} // namespace

TEST_F (PlaybackRendererTracksTest, EachTrackOfTheAssignedRegionsGetsARendererHoldingItsClips)
{
    ASSERT_NE (renderer, nullptr) << "the controller makes the renderer of a bound instance";
    EXPECT_EQ (renderer->getMidiRenderers().size(), 2u);
    EXPECT_EQ (renderer->getOwnedRegionSequences().at (kit), "Kit");
    EXPECT_EQ (renderer->getOwnedRegionSequences().at (bass), "Bass");
    EXPECT_EQ (clipsOf (kit), juce::StringArray (layer (kitFirst), layer (kitSecond)));
    EXPECT_EQ (clipsOf (bass), juce::StringArray (layer (bassOnly)));

    EXPECT_TRUE (renderer->isThisOneOfOurs ("Kit", id (kitSecond)));
    EXPECT_FALSE (renderer->isThisOneOfOurs ("kit", id (kitSecond))) << "names match exactly";
    // Name and ID must belong together: "Bass" is an owned track and the ID is that of an assigned
    // clip, yet the pair is refused because the clip lies on "Kit".
    EXPECT_FALSE (renderer->isThisOneOfOurs ("Bass", id (kitSecond)));
}

TEST_F (PlaybackRendererTracksTest, RemovingOneRegionDropsItsClipAndRemovingTheLastDropsTheTrack)
{
    const auto firstLayer = layer (kitFirst);
    host->removeFromPlaybackRenderer (instance, kitFirst);
    ASSERT_NE (rendererOf (kit), nullptr);
    EXPECT_EQ (clipsOf (kit), juce::StringArray (layer (kitSecond)));
    EXPECT_EQ (rendererOf (kit)->getClipKinds().count (firstLayer), 0u);

    host->removeFromPlaybackRenderer (instance, kitSecond);
    EXPECT_EQ (rendererOf (kit), nullptr);
    EXPECT_EQ (renderer->getOwnedRegionSequences().count (kit), 0u);
    EXPECT_NE (rendererOf (bass), nullptr);
}

TEST_F (PlaybackRendererTracksTest, ARenamedTrackMovesItsClipsToTheNewNameAndReloadsItsSettings)
{
    const auto ids = juce::StringArray (id (kitFirst), id (kitSecond));
    renameTrack (kit, "Drums");

    ASSERT_EQ (lyrax::ara::TrackName (kit), "Drums");
    EXPECT_EQ (renderer->getOwnedRegionSequences().at (kit), "Drums");
    // A rename records the clip IDs before the name changes and uses them up afterwards, so none
    // may be left over.
    EXPECT_TRUE (renderer->getPendingRegionIds().empty());
    EXPECT_EQ (clipsOf (kit), juce::StringArray ("Drums|" + id (kitFirst), "Drums|" + id (kitSecond)));
    EXPECT_EQ (juce::StringArray (id (kitFirst), id (kitSecond)), ids) << "the clip IDs survive the rename";

    // The renderer answers for the track under its new name.
    const auto index = model().GetIndexOfGroup ("Drums");
    ASSERT_GE (index, 0);
    // Writing the property to the model does not reach the renderer by itself, so isMidiPlayOn()
    // turning true further down proves that the settings were reloaded.
    model().setGroupPropertyBool (index, IDs::PlayMidi, true);
    model().getListeners().call ([] (PitchModel::Listener& l) {
        l.onGroupAdded ("drums", {}, {}, false, false, false, {}, {}, false, false, 1.0f, 0.0f, 1.0f, 0.0f);
    });
    EXPECT_FALSE (rendererOf (kit)->isMidiPlayOn()) << "a name that matches only ignoring case reloads nothing";
    model().getListeners().call ([] (PitchModel::Listener& l) {
        l.onGroupAdded ("Drums", {}, {}, false, false, false, {}, {}, false, false, 1.0f, 0.0f, 1.0f, 0.0f);
    });
    EXPECT_TRUE (rendererOf (kit)->isMidiPlayOn());
}

TEST_F (PlaybackRendererTracksTest, OnlyARealRenameOfATrackRecordsItsClipIds)
{
    auto properties = propertiesOf (kit);
    properties.colour = arakit::Colour { 0.5f, 0.5f, 0.5f };
    // The renderer is called directly, so the track keeps its name and nothing follows that would
    // use up the records before they are checked.
    renderer->willUpdateRegionSequenceProperties (kit, properties);
    EXPECT_TRUE (renderer->getPendingRegionIds().empty());

    properties.name = "Drums";
    renderer->willUpdateRegionSequenceProperties (kit, properties);
    EXPECT_EQ (renderer->getPendingRegionIds().size(), 2u);
    EXPECT_EQ (renderer->getPendingRegionIds().at (kitSecond), id (kitSecond));

    host->removeFromPlaybackRenderer (instance, kitSecond);
    EXPECT_EQ (renderer->getPendingRegionIds().count (kitSecond), 0u) << "a removed region's record goes with it";
}

TEST_F (PlaybackRendererTracksTest, ClipNotificationsFollowTheClipsOfAssignedRegionsOnly)
{
    const auto first = id (kitFirst).toStdString();
    const auto second = id (kitSecond).toStdString();
    auto& player = *rendererOf (kit)->getPlayer();

    struct Case
    {
        const char* what;
        std::function<void()> notify;
        juce::StringArray before; // layer names given to the player first, second clip's taken away
        juce::StringArray after;
    };
    // Both regions stay assigned in every case, so in the identity changes on "Kit" the old ID
    // decides. Going from first to second, first still belongs to a region and its clip must stay,
    // so one clip becomes two. Going from "gone", no region needs the old clip, so it takes the
    // new name and the count stays at two. The last two cases fail on the new ID or on the track
    // and leave "old" in place.
    const Case cases[] = {
        { "identity change while another region keeps the old ID adds the new clip",
          [&] { renderer->onClipIdentityChanged ("Kit", first, second); },
          { "Kit|" + id (kitFirst) },
          { "Kit|" + id (kitFirst), "Kit|" + id (kitSecond) } },
        { "identity change from an ID no region keeps renames the clip",
          [&] { renderer->onClipIdentityChanged ("Kit", "gone", second); },
          { "Kit|" + id (kitFirst), "Kit|gone" },
          { "Kit|" + id (kitFirst), "Kit|" + id (kitSecond) } },
        { "rename to a clip of an assigned region",
          [&] { renderer->onClipRenamed ("Kit", "old", second); },
          { "Kit|" + id (kitFirst), "Kit|old" },
          { "Kit|" + id (kitFirst), "Kit|" + id (kitSecond) } },
        { "rename to a clip no region has changes nothing",
          [&] { renderer->onClipRenamed ("Kit", "old", "elsewhere"); },
          { "Kit|" + id (kitFirst), "Kit|old" },
          { "Kit|" + id (kitFirst), "Kit|old" } },
        { "identity change on another track changes nothing",
          [&] { renderer->onClipIdentityChanged ("Bass", "old", second); },
          { "Kit|" + id (kitFirst), "Kit|old" },
          { "Kit|" + id (kitFirst), "Kit|old" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Walks over a copy, because RemoveClip() changes the map it would be iterating. Starting
        // from an empty player keeps one case from passing on clips of the one before.
        for (const auto& [name, track] : std::map<juce::String, std::shared_ptr<MidiTrack>> (player.getTracks()))
            player.RemoveClip (name);
        for (const auto& name : c.before)
            rendererOf (kit)->addMidiClip (name);

        c.notify();
        EXPECT_EQ (clipsOf (kit), c.after);
    }
}

TEST_F (PlaybackRendererTracksTest, ADestroyedTrackLeavesNoRenderEntryOnItsRendererAndARebuildRestoresTheOthers)
{
    renderer->prepareToPlay (48000.0, 256, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    ASSERT_EQ (renderer->getRenderRegions().size(), 3u);

    // The track's region moves to "Kit" and the emptied track is destroyed in the same
    // editing cycle, before the cycle's end syncs the tracks: the renderer still owns it.
    host->edit ([&] {
        auto properties = propertiesOf (bassOnly);
        properties.regionSequence = kit;
        host->updatePlaybackRegionProperties (bassOnly, properties);
        host->removeRegionSequence (bass);
        // The entries point to track renderers, so none may still name one that is gone. The list
        // is emptied as a whole, even though two of the three regions were on "Kit" all along.
        EXPECT_TRUE (renderer->getRenderRegions().empty());
        EXPECT_EQ (rendererOf (bass), nullptr);
        EXPECT_EQ (renderer->getOwnedRegionSequences().count (bass), 0u);

        // This runs inside the cycle, so it is this call and not the sync at the cycle's end that
        // restores the three entries, now all on "Kit".
        renderer->rebuildRenderRegions (true);
        EXPECT_EQ (renderer->getRenderRegions().size(), 3u);
        for (const auto& entry : renderer->getRenderRegions())
            EXPECT_EQ (entry.midiRenderer, rendererOf (entry.regionSequence));
    });
    renderer->releaseResources();
}

TEST_F (PlaybackRendererTracksTest, TheEndOfAnEditingCycleSyncsTracksAndPreparesChangedSources)
{
    renderer->prepareToPlay (48000.0, 256, 2, juce::AudioProcessor::singlePrecision, arakit::Renderer::AlwaysNonRealtime::no);
    // The pointer serves to compare identity and is not followed, since the adaptor may have been
    // replaced by then.
    const auto* before = renderer->getAdaptors().at (kitFirst).get();
    ASSERT_TRUE (renderer->hasCurrentAdaptor (kitFirst));

    // Moved to another track inside a cycle: the new track gets a renderer, the old keeps the rest.
    arakit::RegionSequence* percussion = nullptr;
    host->edit ([&] {
        percussion = addTrack ("Percussion");
        auto properties = propertiesOf (kitFirst);
        properties.regionSequence = percussion;
        host->updatePlaybackRegionProperties (kitFirst, properties);
    });
    EXPECT_NE (rendererOf (percussion), nullptr);
    EXPECT_EQ (clipsOf (percussion), juce::StringArray (layer (kitFirst)));
    EXPECT_EQ (renderer->getAdaptors().at (kitFirst).get(), before) << "an unchanged source keeps its adaptor";
    for (const auto& entry : renderer->getRenderRegions())
        EXPECT_EQ (entry.regionSequence, entry.region->getRegionSequence());

    // The source's content changes length: its regions get new adaptors.
    auto& source = kitFirst->getAudioModification().getAudioSource();
    // ARA allows the sample count to change only while sample access is off.
    host->setSampleAccess (&source, false);
    host->edit ([&] {
        // The struct starts from defaults, so ID, rate and channel count are copied over to keep
        // them unchanged while the length doubles.
        auto properties = arakit::AudioSourceProperties {};
        properties.persistentID = source.getPersistentID();
        properties.sampleRate = source.getSampleRate();
        properties.channelCount = source.getChannelCount();
        properties.sampleCount = source.getSampleCount() * 2;
        host->updateAudioSourceProperties (&source, properties);
    });
    EXPECT_TRUE (renderer->hasCurrentAdaptor (kitFirst));
    EXPECT_NE (renderer->getAdaptors().at (kitFirst).get(), before);
    renderer->releaseResources();
}
