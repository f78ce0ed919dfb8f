/*
 * Checks how archived analysis results and track settings find their way back into an ARA document
 * whose tracks, names and regions may have changed since the archive was stored. A test either
 * runs a real store and restore through the simulated host, or places hand-built clips and a track
 * tree in the controller's staging fields. In both cases the merge belongs to an editing cycle, so
 * its outcome is read only after that cycle has ended. The checks look at the results of the
 * regions, the track names and MIDI volumes, the identity lookups and the listener calls noted by
 * the fixture's recorder.
 */
#include "ara/LyraxAraRegionSequence.h"
#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/model/support/DrumResultsFixture.h"

#include <gtest/gtest.h>

#include <functional>

using arakit::host::Archive;
using arakit::host::SimulatedHost;
using lyrax::test::kThreeHits;
using lyrax::test::makeDrumResults;

namespace
{
juce::String identityOf (const arakit::RegionSequence* sequence)
{
    // The cast is to a reference, so a sequence of another type throws std::bad_cast instead of
    // passing as an empty identity. The pointer itself must not be null.
    return dynamic_cast<const LyraxAraRegionSequence&> (*sequence).getTrackIdentity();
}

/** Both note lists of a result as (start, note) pairs, visible first. */
std::vector<std::pair<float, int>> notesOf (const AAudioToPitch::OutputResults& results)
{
    std::vector<std::pair<float, int>> notes;
    // Either list may be missing, and a missing one simply adds no notes.
    for (const auto* list : { results.notes.get(), results.hiddenNotes.get() })
        if (list != nullptr)
            for (const auto& note : list->events)
                notes.emplace_back (note->startSecs, note->note);
    // Sorting by start and then by note number makes the comparison independent of the order of
    // events and of which of the two lists holds a note.
    std::sort (notes.begin(), notes.end());
    return notes;
}

// Both values are 32 lowercase hexadecimal digits, the form in which the adoption test expects an
// archived identity to be taken over; it expects the same digits in upper case to be refused.
const std::string kickIdentity = "0123456789abcdef0123456789abcdef";
const std::string snareIdentity = "fedcba9876543210fedcba9876543210";
} // namespace

// Adds two ways to start a merge, reopen for a complete restore and merge for staged data, and the
// builders for clips and archived tracks. The builders are static because they need no document.
class RestoredStateMerge : public lyrax::test::AraDocumentFixture
{
protected:
    /** Stores three drum hits as the region's results. */
    std::shared_ptr<AAudioToPitch::OutputResults> analyse (const arakit::PlaybackRegion* region)
    {
        // The combined name is cut at its first "|", so one of the form Kick|mod-A~1.00 gives Kick
        // as the first argument and mod-A~1.00 as the second. Storing under the region's own names
        // is what lets resultsOf find the results again.
        const juce::String layer (controller().GetPlaybackRegionCombinedNamed (region));
        return storeResults (layer.upToFirstOccurrenceOf ("|", false, false), layer.fromFirstOccurrenceOf ("|", false, false));
    }

    std::shared_ptr<AAudioToPitch::OutputResults> resultsOf (const arakit::PlaybackRegion* region)
    {
        return controller().getResultsForPlaybackRegion (region);
    }

    /** Opens a new document as a host does when it loads a project: the objects are made
        and the archive restored in one editing cycle. */
    void reopen (const Archive& archive, const std::function<void()>& makeDocument,
                 std::optional<SimulatedHost::RestoreRequest> request = std::nullopt)
    {
        // The recorder leaves the old model before the host is exchanged and joins the new one
        // before editing begins, so it also hears what the restore itself sets off.
        model().removeListener (&recorder);
        previous = std::move (host);
        host = std::make_unique<SimulatedHost> (createARAFactory());
        model().addListener (&recorder);

        host->beginEditing();
        // The objects must exist before the archive is restored, because the restored state is
        // matched to the tracks and regions the document has.
        makeDocument();
        if (request.has_value())
            EXPECT_TRUE (host->restoreArchive (archive, *request));
        else
            EXPECT_TRUE (host->restoreArchive (archive));
        host->endEditing();
    }

    /** Stages clips and a track tree as a restore would, and ends an editing cycle. */
    void merge (std::vector<LyraxDocumentController::RestoredClip> clips, juce::ValueTree trackTree = {})
    {
        host->edit ([&] {
            // The staged clips keep their shared result pointers, so a test can later check
            // whether a region received the very object it staged.
            controller().restoredClips = std::move (clips);
            // The default is an invalid ValueTree, which stands for an archive that brings clips
            // but no track settings.
            controller().restoredTrackTree = trackTree;
        });
    }

    /** Gives the sequence the identity the merge would find it by. */
    static void setIdentity (arakit::RegionSequence* sequence, const juce::String& identity)
    {
        dynamic_cast<LyraxAraRegionSequence&> (*sequence).setTrackIdentity (identity);
    }

    // Without an explicit identity the track name serves as one, so clip ("mod-A~1.00", "Kick")
    // carries Kick in both places.
    static LyraxDocumentController::RestoredClip clip (const std::string& id, const juce::String& track,
                                                       const juce::String& identity = {})
    {
        return { id, track, makeDrumResults (kThreeHits), identity.isEmpty() ? track : identity };
    }

    /** An archived track of a track tree with the host's annotations. */
    static juce::ValueTree archivedTrack (const juce::String& groupName, const juce::String& hostName,
                                          const juce::String& identity, int order, std::vector<juce::String> regionIds = {})
    {
        // Settings and host annotations lie side by side on the track node, while the regions get
        // a child of their own with one entry per ID. That child is present even when no IDs are
        // given. The null undo manager keeps these changes out of any undo history.
        juce::ValueTree track ("PitchGroup");
        track.setProperty (IDs::GroupName, groupName, nullptr);
        track.setProperty (IDs::StemDisplayName, groupName, nullptr);
        // This volume is the mark the merge tests look for: a track that reads 0.25 afterwards
        // took the archived settings, and one that reads 1 did not.
        track.setProperty (IDs::MidiVol, 0.25f, nullptr);
        track.setProperty ("araTrackName", hostName, nullptr);
        track.setProperty ("araTrackIdentity", identity, nullptr);
        track.setProperty ("araTrackOrder", order, nullptr);
        juce::ValueTree regions ("araTrackRegions");
        for (const auto& id : regionIds)
        {
            juce::ValueTree entry ("region");
            entry.setProperty ("id", id, nullptr);
            regions.appendChild (entry, nullptr);
        }
        track.appendChild (regions, nullptr);
        return track;
    }

    static juce::ValueTree treeOf (std::initializer_list<juce::ValueTree> tracks)
    {
        // Copies of a ValueTree refer to the same node, and a node can have only one parent. Each
        // track passed in must therefore be newly made and not already part of another tree.
        juce::ValueTree tree ("PitchViewer");
        for (const auto& track : tracks)
            tree.appendChild (track, nullptr);
        return tree;
    }

    // The lookup goes by the name the model uses now, so after a rename it needs the new name and
    // not the archived one.
    float midiVolumeOf (const juce::String& track) { return model().GetMidiPlayVolume (model().GetIndexOfGroup (track)); }

    // Keeps the replaced host alive while the next document is built and checked. A further reopen
    // overwrites it and destroys the older host, so pointers into a document must not be used
    // beyond that.
    std::unique_ptr<SimulatedHost> previous;
};

//==============================================================================
// Round trips

TEST_F (RestoredStateMerge, RoundTripsBringBackEveryResultAndTrackSettingAfterTheHostsChanges)
{
    arakit::RegionSequence *kick = nullptr, *snare = nullptr;
    std::vector<arakit::PlaybackRegion*> regions;
    host->edit ([&] {
        auto* audio = addAudio ("mod-A");
        kick = addTrack ("Kick", std::nullopt, 0);
        snare = addTrack ("Snare", std::nullopt, 1);
        // Regions 0 and 2 lie on Kick and region 1 on Snare. The numbers are start, duration and
        // offset into the audio, so the Snare region covers 3.0 to 5.0 on the timeline but starts
        // at 1.0 in the audio. The offset keeps a mix-up of timeline and audio times from going
        // unnoticed.
        regions = { addRegion (audio, kick, 1.0), addRegion (audio, snare, 3.0, 2.0, 1.0), addRegion (audio, kick, 5.0) };
    });
    std::vector<std::vector<std::pair<float, int>>> expected;
    for (auto* region : regions)
        expected.push_back (notesOf (*analyse (region)));
    model().SetMidiVolume (model().GetIndexOfGroup ("Kick"), 0.25f);
    // Copied as a string now, because kick belongs to this first document, which is gone by the
    // time the later cases run.
    const auto kickIdentityThen = identityOf (kick);
    const auto archive = host->storeArchive();
    ASSERT_TRUE (archive.succeeded);

    struct Case
    {
        const char* what;
        juce::String modification;                            // the audio modification's ID today
        std::vector<juce::String> tracks;                     // host names today, in order
        std::vector<int> trackOfRegion;                       // per archived region, its track today
        std::optional<SimulatedHost::RestoreRequest> request; // the host's filter
        juce::String kickTrackToday;                          // where Kick's settings go
        bool kickMatched = true;                              // false: its regions lead to two tracks, so only its clips bring its settings
    };
    // In the last case { 1, 0, 1 } puts both former Kick regions on track 1, so Kick 2 takes
    // Kick's settings although the order and the names changed. In the moved case { 0, 1, 1 }
    // spreads them over Kick and Snare. No single track then answers to Kick's old identity, yet
    // the volume still reaches Kick.
    const std::vector<Case> cases {
        { "the same document", "mod-A", { "Kick", "Snare" }, { 0, 1, 0 }, std::nullopt, "Kick" },
        { "a renamed track", "mod-A", { "Bass Drum", "Snare" }, { 0, 1, 0 }, std::nullopt, "Bass Drum" },
        { "new IDs", "mod-X", { "Kick", "Snare" }, { 0, 1, 0 }, SimulatedHost::RestoreRequest { true, { { "mod-A", "mod-X" } } }, "Kick" },
        { "a region moved to another track", "mod-A", { "Kick", "Snare" }, { 0, 1, 1 }, std::nullopt, "Kick", false },
        { "renamed tracks in another order", "mod-A", { "Toms", "Kick 2" }, { 1, 0, 1 }, std::nullopt, "Kick 2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<arakit::PlaybackRegion*> today;
        std::vector<arakit::RegionSequence*> tracks;
        // Every case restores the same archive into a new document, so no case sees the changes of
        // the one before.
        reopen (
            archive.archive, [&] {
                auto* audio = addAudio (c.modification);
                for (size_t i = 0; i < c.tracks.size(); ++i)
                    tracks.push_back (addTrack (c.tracks[i], std::nullopt, static_cast<int> (i)));
                // The regions are made in the archived order with the archived times, so today[i]
                // is the counterpart of expected[i] even when its track differs.
                today = { addRegion (audio, tracks[static_cast<size_t> (c.trackOfRegion[0])], 1.0),
                          addRegion (audio, tracks[static_cast<size_t> (c.trackOfRegion[1])], 3.0, 2.0, 1.0),
                          addRegion (audio, tracks[static_cast<size_t> (c.trackOfRegion[2])], 5.0) };
            },
            c.request);

        for (size_t i = 0; i < today.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto results = resultsOf (today[i]);
            ASSERT_NE (results, nullptr);
            EXPECT_EQ (notesOf (*results), expected[i]);
            // The bounds must be those of the region as it is today, which is why they are
            // compared with the region and not with stored numbers.
            EXPECT_EQ (results->timelineStartSecs, today[i]->getStartInPlaybackTime());
            EXPECT_EQ (results->audioEndSecs,
                       today[i]->getStartInAudioModificationTime() + today[i]->getDurationInAudioModificationTime());
        }
        EXPECT_EQ (midiVolumeOf (c.kickTrackToday), 0.25f);
        // The host decides names and order, and an archived track that was matched must not appear
        // a second time under its old name.
        EXPECT_EQ (trackNames(), juce::StringArray (c.tracks[0], c.tracks[1]));
        // For Kick 2 the name differs from tracks[0], so index 1 is expected. For the moved region
        // the old identity must lead nowhere, because choosing either track would be a guess.
        EXPECT_EQ (controller().FindRegionSequenceForIdentity (kickIdentityThen),
                   c.kickMatched ? tracks[c.kickTrackToday == c.tracks[0] ? 0 : 1] : nullptr);
    }
}

TEST_F (RestoredStateMerge, PartialArchivesRestoredTogetherBringBackEveryModification)
{
    arakit::AudioModification *modA = nullptr, *modB = nullptr;
    arakit::PlaybackRegion *first = nullptr, *second = nullptr;
    host->edit ([&] {
        modA = addAudio ("mod-A");
        modB = addAudio ("mod-B");
        auto* kick = addTrack ("Kick");
        first = addRegion (modA, kick, 1.0);
        second = addRegion (modB, kick, 2.0);
    });
    const auto firstNotes = notesOf (*analyse (first));
    const auto secondNotes = notesOf (*analyse (second));
    ASSERT_TRUE (host->storeArchive().succeeded); // the complete store the partial ones build on
    // The first partial archive holds the document data and mod-A, the second only mod-B without
    // document data, so neither is enough to bring back both results.
    const auto withDocument = host->storeArchive (SimulatedHost::StoreRequest { true, { modA } });
    const auto withoutDocument = host->storeArchive (SimulatedHost::StoreRequest { false, { modB } });
    ASSERT_TRUE (withDocument.succeeded && withoutDocument.succeeded);

    // The exchange is written out here because reopen restores one archive per cycle, and this
    // test needs two restores before the cycle ends.
    model().removeListener (&recorder);
    previous = std::move (host);
    host = std::make_unique<SimulatedHost> (createARAFactory());
    host->beginEditing();
    auto* kick = addTrack ("Kick");
    auto* firstToday = addRegion (addAudio ("mod-A"), kick, 1.0);
    auto* secondToday = addRegion (addAudio ("mod-B"), kick, 2.0);
    EXPECT_TRUE (host->restoreArchive (withDocument.archive));
    // The second restore must add to what the first one staged. If it replaced it, the results of
    // mod-A would be lost when editing ends.
    EXPECT_TRUE (host->restoreArchive (withoutDocument.archive, SimulatedHost::RestoreRequest { false, { { "mod-B", "mod-B" } } }));
    host->endEditing();

    ASSERT_NE (resultsOf (firstToday), nullptr);
    ASSERT_NE (resultsOf (secondToday), nullptr);
    EXPECT_EQ (notesOf (*resultsOf (firstToday)), firstNotes);
    EXPECT_EQ (notesOf (*resultsOf (secondToday)), secondNotes);
    // One reference for each of the two regions must remain, so the second archive may not drop
    // the one that came with the first.
    EXPECT_EQ (controller().cachedRegionReferences.size(), 2u);
}

//==============================================================================
// The merge

TEST_F (RestoredStateMerge, AnEditingCycleWithNothingStagedChangesNothing)
{
    host->edit ([&] { addRegion (addAudio ("mod-A"), addTrack ("Kick"), 1.0); });
    const auto stateBefore = model().getState().toXmlString();
    // Building the document already produced listener calls, which must not count against the
    // empty cycle below.
    recorder.transcript.clear();

    host->edit ([] {});
    EXPECT_TRUE (recorder.transcript.empty());
    // Comparing the whole state also catches a change that was made without telling the listeners.
    EXPECT_EQ (model().getState().toXmlString(), stateBefore);
}

TEST_F (RestoredStateMerge, WithoutATrackTreeOnlyClipsAreMatchedAndTheTracksStay)
{
    arakit::RegionSequence* kick = nullptr;
    arakit::PlaybackRegion *byIdentity = nullptr, *byReference = nullptr;
    host->edit ([&] {
        auto* audio = addAudio ("mod-A");
        kick = addTrack ("Kick");
        auto* snare = addTrack ("Snare");
        byIdentity = addRegion (audio, kick, 1.0);
        byReference = addRegion (audio, snare, 2.0);
    });
    model().SetMidiVolume (model().GetIndexOfGroup ("Kick"), 0.5f);
    // Ties the region to an archive ID and to an identity that no live track holds, so that this
    // reference is the only link to the second clip.
    controller().RememberCachedRegionReference (byReference, "mod-A~2.00", "ara-track:gone");
    recorder.transcript.clear();

    // Both clips name a track that does not exist, so the name cannot help. The first is found
    // through the live identity of Kick, the second through the remembered reference.
    merge ({ clip ("mod-A~1.00", "Elsewhere", "ara-track:" + identityOf (kick)),
             clip ("mod-A~2.00", "Elsewhere", "ara-track:gone") });

    EXPECT_NE (resultsOf (byIdentity), nullptr);
    EXPECT_NE (resultsOf (byReference), nullptr);
    // The unknown name Elsewhere must not create a track, and without a track tree the volume set
    // above has to survive.
    EXPECT_EQ (trackNames(), juce::StringArray ("Kick", "Snare"));
    EXPECT_EQ (midiVolumeOf ("Kick"), 0.5f);
    // Two clips arriving on two tracks are announced by one call for the whole merge, not by one
    // call per clip.
    EXPECT_EQ (recorder.linesOf ("onTrackClipsChanged").size(), 1u);
    EXPECT_TRUE (recorder.linesOf ("onGroupAdded").empty());
}

TEST_F (RestoredStateMerge, MatchesArchivedTracksByIdentityRegionsOrderOrName)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, int>> hostTracks; // host name and order index
        // The tree is made by a function because some cases must first give a live sequence its
        // identity, and sequences exist only once the document has been built.
        std::function<juce::ValueTree (const std::vector<arakit::RegionSequence*>&)> tree;
        std::vector<float> volumes; // per host track, after the merge (1 = not restored)
    };

    const std::vector<Case> cases {
        { "a renamed host track, found by its identity",
          { { "Kick Renamed", 0 } },
          [] (const auto& tracks) {
              setIdentity (tracks[0], kickIdentity);
              return treeOf ({ archivedTrack ("Kick", "Kick", kickIdentity, 0) });
          },
          { 0.25f } },
        { "an identity whose sequence holds none of the archived regions: the regions decide",
          { { "Kick", 0 }, { "Snare", 1 } },
          [] (const auto& tracks) {
              // The identity points to Kick, but the archived region mod-A~2.00 lies on Snare. The
              // region wins, so Snare gets 0.25 and Kick stays at 1.
              setIdentity (tracks[0], kickIdentity);
              return treeOf ({ archivedTrack ("Snare", "Snare", kickIdentity, 1, { "mod-A~2.00" }) });
          },
          { 1.0f, 0.25f } },
        { "names equal but for case, without regions: the order alone",
          { { "derod", 0 }, { "Derod", 1 } },
          [] (const auto&) {
              // The archived tracks are listed in reverse, so matching them by their place in the
              // tree would be wrong; the stored orders 1 and 0 lead to the right sequences.
              return treeOf ({ archivedTrack ("Derod", "Derod", {}, 1), archivedTrack ("derod", "derod", {}, 0) });
          },
          { 0.25f, 0.25f } },
        { "order and name fitting two sequences: neither",
          { { "Kick", 0 }, { "kick", 0 } },
          [] (const auto&) { return treeOf ({ archivedTrack ("Kick", "Kick", {}, 0) }); },
          { 1.0f, 1.0f } },
        { "an archive without host annotations: by name",
          { { "Kick", 3 } },
          [] (const auto&) {
              auto track = archivedTrack ("kick", "", {}, 0);
              // With the host name gone, the archived order 0 and the host's order 3 do not agree
              // either, which leaves the group name, compared without regard to case.
              track.removeProperty ("araTrackName", nullptr);
              return treeOf ({ track });
          },
          { 0.25f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model().removeListener (&recorder);
        host = std::make_unique<SimulatedHost> (createARAFactory());
        model().addListener (&recorder);

        std::vector<arakit::RegionSequence*> tracks;
        host->edit ([&] {
            auto* audio = addAudio ("mod-A");
            for (const auto& [name, order] : c.hostTracks)
                tracks.push_back (addTrack (name, std::nullopt, order));
            addRegion (audio, tracks.front(), 1.0);
            // The regions get the IDs mod-A~1.00 and mod-A~2.00, which the trees refer to. With a
            // single host track, front and back are the same and both regions land on it.
            addRegion (audio, tracks.back(), 2.0);
        });
        merge ({}, c.tree (tracks));

        // An archived track that finds no sequence must be dropped, not added as an extra group.
        ASSERT_EQ (model().getState().getNumChildren(), static_cast<int> (tracks.size()));
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto key = lyrax::ara::TrackName (tracks[i]);
            EXPECT_EQ (midiVolumeOf (key), c.volumes[i]);
            // Key and display name always come from the host.
            EXPECT_EQ (model().getGroupPropertyString (model().GetIndexOfGroup (key), IDs::StemDisplayName),
                       lyrax::ara::DisplayName (tracks[i]));
        }
    }
}

TEST_F (RestoredStateMerge, AdoptsAnArchivedIdentityOnlyInTheProgramsFormAndWhenNoOtherTrackHoldsIt)
{
    arakit::RegionSequence *kick = nullptr, *other = nullptr;
    host->edit ([&] {
        auto* audio = addAudio ("mod-A");
        kick = addTrack ("Kick", std::nullopt, 0);
        other = addTrack ("Other", std::nullopt, 1);
        addRegion (audio, kick, 1.0);
    });
    // The identity the track started with is both the value to return to before each case and the
    // one expected when the archived identity is refused.
    const auto kickOwn = identityOf (kick);

    struct Case
    {
        juce::String archived;
        bool adopted;
    };
    const Case cases[] = {
        { "0123456789abcdef0123456789abcdef", true },
        { "0123456789ABCDEF0123456789ABCDEF", false },
        { "kick|1", false },
        { juce::String (identityOf (other)), false }, // the other track holds it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.archived);
        // A case that adopts an identity changes the track, so without this reset the next case
        // would start from the adopted value.
        setIdentity (kick, kickOwn);
        // The region mod-A~1.00 lies on Kick in each case, so the track is always matched and only
        // the adoption of the identity varies.
        merge ({}, treeOf ({ archivedTrack ("Kick", "Kick", c.archived, 0, { "mod-A~1.00" }) }));
        EXPECT_EQ (identityOf (kick), c.adopted ? c.archived : kickOwn);
        // The merge records the archived identity even when the track does not adopt it, so
        // lookups by the old value still succeed. Comparing the whole map also shows that the
        // entry of the previous case is gone.
        EXPECT_EQ (controller().restoredTrackIdentities, (std::map<juce::String, arakit::RegionSequence*> { { c.archived, kick } }));
        // The live holder of an identity answers before the record of the merge.
        EXPECT_EQ (controller().FindRegionSequenceForIdentity (c.archived), c.archived == identityOf (other) ? other : kick);
    }

    host->edit ([&] {
        host->removePlaybackRegion (kick->getPlaybackRegions().front());
        host->removeRegionSequence (kick);
    });
    // The map holds plain pointers to sequences, so an entry that outlived its sequence would make
    // a later identity lookup return a dangling pointer.
    EXPECT_TRUE (controller().restoredTrackIdentities.empty());
}

TEST_F (RestoredStateMerge, OneClipGivenToTwoRegionsGivesEachItsOwnCopy)
{
    arakit::PlaybackRegion *first = nullptr, *second = nullptr;
    host->edit ([&] {
        auto* audio = addAudio ("mod-A");
        // Track names "|" and "" both count as unnamed, and both regions start at 1.0, so the one
        // unnamed clip fits each of them equally well.
        first = addRegion (audio, addTrack ("|"), 1.0, 1.0, 0.0);
        second = addRegion (audio, addTrack (""), 1.0, 2.0, 0.5);
    });

    merge ({ clip ("mod-A~1.00", "no name") });

    const auto one = resultsOf (first);
    const auto two = resultsOf (second);
    ASSERT_NE (one, nullptr);
    ASSERT_NE (two, nullptr);
    EXPECT_NE (one, two);
    EXPECT_NE (one->notes, two->notes);
    // Each copy takes the bounds of its own region: 1.0 plus a duration of 1.0 ends at 2.0, and
    // 1.0 plus 2.0 ends at 3.0.
    EXPECT_EQ (one->timelineEndSecs, 2.0);
    EXPECT_EQ (two->timelineEndSecs, 3.0);
    EXPECT_EQ (two->audioStartSecs, 0.5);
    EXPECT_EQ (notesOf (*one), notesOf (*two));

    one->notes->events.clear(); // editing one leaves the other
    EXPECT_FALSE (notesOf (*two).empty());
}

//==============================================================================
// The clip assignment

TEST_F (RestoredStateMerge, AssignsClipsByReferenceIdentityNamePositionAndWhatIsLeft)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> trackOfRegion; // host track names of the regions of mod-A~1.00
        std::vector<LyraxDocumentController::RestoredClip> clips;
        std::vector<int> clipOfRegion; // per region, the clip whose results it got (-1: none)
    };
    // In the first case the names Kick and Snare outrank the positions 0 and 1, so the clips cross
    // over; in the second no name fits and the positions decide. The number 4294967297 is 2^32 + 1
    // and would become 1 if cut to 32 bits, pointing at the second region. Since it must not be
    // read as a selector, the ID fits no region and the clip stays unassigned, even though a track
    // is called Kick.
    const std::vector<Case> cases {
        { "selectors, tracks in another order: by name", { "Snare", "Kick" }, { clip ("mod-A~1.00~lyrax-clip:0:2", "Kick"), clip ("mod-A~1.00~lyrax-clip:1:2", "Snare") }, { 1, 0 } },
        { "selectors, tracks renamed: by position", { "Toms", "Ride" }, { clip ("mod-A~1.00~lyrax-clip:0:2", "Kick"), clip ("mod-A~1.00~lyrax-clip:1:2", "Snare") }, { 0, 1 } },
        { "one clip, one region left: whatever the names", { "Toms" }, { clip ("mod-A~1.00", "Kick") }, { 0 } },
        { "same archive ID and identity: one clip with the last results", { "Kick" }, { clip ("mod-A~1.00", "Kick"), clip ("mod-A~1.00", "Kick") }, { 1 } },
        { "a selector whose digits overflow is no selector", { "Kick", "Snare" }, { clip ("mod-A~1.00~lyrax-clip:4294967297:2", "Kick") }, { -1, -1 } },
        { "unnamed tracks share the unnamed clip", { "", "|", "Kick" }, { clip ("mod-A~1.00", "no name") }, { 0, 0, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model().removeListener (&recorder);
        host = std::make_unique<SimulatedHost> (createARAFactory());
        model().addListener (&recorder);

        std::vector<arakit::PlaybackRegion*> regions;
        host->edit ([&] {
            auto* audio = addAudio ("mod-A");
            // All regions start at 1.0 in the same audio, so they compete for the same clips; the
            // loop index is the track order that the positions refer to.
            for (size_t i = 0; i < c.trackOfRegion.size(); ++i)
                regions.push_back (addRegion (audio, addTrack (c.trackOfRegion[i], std::nullopt, static_cast<int> (i)), 1.0));
        });
        merge (c.clips);

        for (size_t i = 0; i < regions.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto results = resultsOf (regions[i]);
            if (c.clipOfRegion[i] < 0)
            {
                EXPECT_EQ (results, nullptr);
                continue;
            }
            ASSERT_NE (results, nullptr);
            // The first region of a clip keeps its results object; later ones get copies.
            const auto& given = c.clips[static_cast<size_t> (c.clipOfRegion[i])].results;
            EXPECT_TRUE (results == given || notesOf (*results) == notesOf (*given));
        }
    }
}

TEST_F (RestoredStateMerge, ACachedReferenceTakesItsRegionBeforeAnyOtherRule)
{
    arakit::PlaybackRegion *onKick = nullptr, *onSnare = nullptr;
    host->edit ([&] {
        auto* audio = addAudio ("mod-A");
        onKick = addRegion (audio, addTrack ("Kick"), 1.0);
        onSnare = addRegion (audio, addTrack ("Snare"), 1.0);
    });
    // The reference contradicts the name on purpose: the clip belongs to Kick by name, but its ID
    // was last known on the Snare region.
    controller().RememberCachedRegionReference (onSnare, "mod-A~1.00~lyrax-clip:0:2", "Kick");

    const auto kickClip = clip ("mod-A~1.00~lyrax-clip:0:2", "Kick");
    merge ({ kickClip });
    // Equal pointers show that the region holds the staged object itself and not a copy.
    EXPECT_EQ (resultsOf (onSnare), kickClip.results);
    // Once the reference has claimed the clip, the matching name may not hand it out a second
    // time.
    EXPECT_EQ (resultsOf (onKick), nullptr);
}

TEST_F (RestoredStateMerge, RegionsOfOneTrackWithEqualClipIdsGetNewOnes)
{
    arakit::RegionSequence* kick = nullptr;
    arakit::PlaybackRegion *first = nullptr, *second = nullptr;
    host->edit ([&] {
        auto* audio = addAudio ("mod-A");
        kick = addTrack ("Kick");
        first = addRegion (audio, kick, 1.0);
        // Same track, same audio and same start give both regions the ID mod-A~1.00, under which
        // the model could keep only one set of results.
        second = addRegion (audio, kick, 1.0);
    });
    const auto earlier = analyse (first); // results the model held under the shared ID
    recorder.transcript.clear();

    merge ({ clip ("mod-A~1.00~lyrax-clip:0:2", "Kick"), clip ("mod-A~1.00~lyrax-clip:1:2", "Kick") });

    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (first), "mod-A~1.00");
    // The first region keeps the plain ID and only the later one is changed, so results already
    // filed under the plain ID stay reachable.
    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (second), "mod-A~1.00~lyrax-clip:r:1");
    // Listeners hear of the one ID that changed, with track, old ID and new ID, so that they can
    // move what they keep under it.
    EXPECT_EQ (recorder.linesOf ("onClipIdentityChanged"),
               std::vector<std::string> { "onClipIdentityChanged(Kick, mod-A~1.00, mod-A~1.00~lyrax-clip:r:1)" });
    ASSERT_NE (resultsOf (first), nullptr);
    ASSERT_NE (resultsOf (second), nullptr);
    EXPECT_NE (resultsOf (first), resultsOf (second));
}

TEST_F (RestoredStateMerge, FindsTheRegionOfAnArchiveIdWhenTheGroupChanged)
{
    std::vector<arakit::PlaybackRegion*> regions;
    arakit::AudioModification* audio = nullptr;
    host->edit ([&] {
        audio = addAudio ("mod-A");
        // Three regions share the ID mod-A~1.00, at positions 0, 1 and 2 in track order, and only
        // the first lies on an unnamed track.
        regions = { addRegion (audio, addTrack ("", std::nullopt, 0), 1.0),
                    addRegion (audio, addTrack ("Kick", std::nullopt, 1), 1.0),
                    addRegion (audio, addTrack ("Snare", std::nullopt, 2), 1.0) };
    });

    struct Case
    {
        std::string archiveId;
        juce::String track;
        bool ambiguous;
        arakit::PlaybackRegion* expected;
    };
    // An archived count of 2 does not fit today's three regions, so the position in such an ID is
    // not used and the track name has to decide. With a count of 3, u:2:3 leads straight to
    // position 2, although that track is called Snare. The last case shows that a fitting count
    // does not help a clip whose track name, Toms, is not in the document.
    const Case cases[] = {
        { "mod-A~1.00~lyrax-clip:u:0:2", "no name", false, regions[0] }, // the one region on an unnamed track
        { "mod-A~1.00~lyrax-clip:u:2:3", "no name", false, regions[2] }, // the count fits: the position
        { "mod-A~1.00~lyrax-clip:1:2", "Kick", true, nullptr },          // ambiguous and no fit
        { "mod-A~1.00~lyrax-clip:1:2", "kick", false, regions[1] },      // by name, ignoring case
        { "mod-A~1.00~lyrax-clip:0:3", "Toms", false, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.archiveId + " " + c.track.toStdString());
        EXPECT_EQ (controller().FindPlaybackRegionForArchiveID (c.archiveId, c.track, c.ambiguous), c.expected);
    }

    // A second unnamed track makes the first lookup above ambiguous: two regions now fit "no
    // name", and the count of 2 does not match four regions, so nothing may be returned.
    host->edit ([&] { addRegion (audio, addTrack ("|", std::nullopt, 3), 1.0); });
    EXPECT_EQ (controller().FindPlaybackRegionForArchiveID ("mod-A~1.00~lyrax-clip:u:0:2", "no name", false), nullptr);
}
