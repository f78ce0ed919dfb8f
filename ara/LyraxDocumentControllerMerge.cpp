// The merge of a restored archive at the end of the host's editing cycle: archived
// tracks are matched to the document's region sequences, archived clips to its playback
// regions, the PitchModel receives the merged track tree and the matched results.

#include "ara/LyraxDocumentController.h"

#include "ara/LyraxAraPersistIO.h"
#include "ara/LyraxAraRegionSequence.h"
#include "ara/RestoredClipAssignment.h"
#include "ara/TrackName.h"
#include "model/AnalysisKey.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"

#include <algorithm>
#include <optional>
#include <set>

namespace
{
// Settles what the restores of one editing cycle collected, namely clips, a map of modification
// IDs and a track tree, on the live document. applyRestoredState takes these members over and sets
// the order: region entries are renamed to current IDs, tracks are matched to sequences, clips are
// paired with regions, the merged tree goes to the PitchModel, and results are stored last. The
// matching fills lookups that the clip assignment then reads. Tracks and clips are matched by
// identity, position and name, and conflicting evidence leaves an archived track unmatched.
const juce::Identifier araTrackName ("araTrackName");
const juce::Identifier araTrackIdentity ("araTrackIdentity");
const juce::Identifier araTrackOrder ("araTrackOrder");
const juce::Identifier araTrackRegions ("araTrackRegions");

// Gives an empty string for a null sequence as well as for one of another class, so an empty
// result means that no identity is known.
juce::String identityOf (const arakit::RegionSequence* sequence)
{
    const auto* own = dynamic_cast<const LyraxAraRegionSequence*> (sequence);
    return own != nullptr ? own->getTrackIdentity() : juce::String();
}

/** Whether an archived identity has the form the program gives a track: 32 lower-case
    hexadecimal digits. Only such an identity is adopted; another could, for one, put
    "|" into the unique track names made from it. */
bool isTrackIdentity (const juce::String& identity)
{
    return identity.length() == 32 && identity.containsOnly ("0123456789abcdef");
}

/** `text` with `oldPrefix` replaced by `newPrefix` when it begins with `oldPrefix` + "~". */
std::optional<juce::String> reprefixed (const juce::String& text, const juce::String& oldPrefix, const juce::String& newPrefix)
{
    // The "~" belongs to the test, so that one ID is not taken for the beginning of a longer one:
    // with the old prefix "m1", "m12~0" gives nullopt.
    if (! text.startsWith (oldPrefix + "~"))
        return std::nullopt;
    // The cut falls before the separator, which is therefore kept: "m1~0" with the new prefix "m7"
    // becomes "m7~0".
    return newPrefix + text.substring (oldPrefix.length());
}

/** The key under which an archived or current track is found by name. */
juce::String nameKeyOf (const juce::ValueTree& track)
{
    // Tracks whose sanitized name is empty share the key "no name". The maps are filled with
    // emplace, so the first of them is the one found.
    const auto name = PitchModel::SanatizeRegionSeqName (track.getProperty (IDs::GroupName).toString());
    return name.isNotEmpty() ? name : juce::String ("no name");
}

// Orders strings so that "Vox" and "vox" are one key. Maps and sets with this order keep the
// spelling that was inserted first.
struct IgnoringCase
{
    bool operator() (const juce::String& a, const juce::String& b) const { return a.compareIgnoreCase (b) < 0; }
};

using TracksByKey = std::map<juce::String, juce::ValueTree, IgnoringCase>;

/** Rewrites the region entries of the archived tracks to the current modification IDs
    that the restores of the cycle collected. */
void renameArchivedRegions (juce::ValueTree& trackTree, const std::map<juce::String, juce::String>& modificationIds)
{
    // A ValueTree copied by value still refers to the same node, so the changes below reach the
    // caller's tree.
    for (auto track : trackTree)
    {
        if (! track.hasType ("PitchGroup"))
            continue;
        for (auto entry : track.getChildWithName (araTrackRegions))
        {
            const auto id = entry.getProperty ("id").toString();
            // An entry without the property yields its modification from the ID, as the part
            // before the last "~": a legacy ID "m1~3" gives "m1".
            const auto modification = entry.hasProperty ("modification")
                                          ? entry.getProperty ("modification").toString()
                                          : UIDManager::LegacyId (id).upToLastOccurrenceOf ("~", false, false);
            const auto current = modificationIds.find (modification);
            if (current == modificationIds.end())
                continue;

            if (const auto newId = reprefixed (id, modification, current->second))
                entry.setProperty ("id", *newId, nullptr);
            // A missing cachedId reads as an empty string, which cannot begin with the prefix, so
            // no property is created for it.
            if (const auto newCachedId = reprefixed (entry.getProperty ("cachedId").toString(), modification, current->second))
                entry.setProperty ("cachedId", *newCachedId, nullptr);
            // From here on the entry names a current modification. The renaming is meant for one
            // pass, because a second would look this ID up as if it were an archived one.
            entry.setProperty ("modification", current->second, nullptr);
        }
    }
}
} // namespace

//==============================================================================
// Lookups

arakit::RegionSequence* LyraxDocumentController::FindRegionSequenceForIdentity (const juce::String& identity) const
{
    // Sequences of another class report an empty identity too, so an empty search would match the
    // first of them.
    if (identity.isEmpty())
        return nullptr;

    if (const auto* document = getDocument())
        for (auto* sequence : document->getRegionSequences())
            if (identityOf (sequence) == identity)
                return sequence;

    // Reached when no sequence in the document carries the identity itself, for instance because
    // matchArchivedTracks matched the track but its identity did not have the form needed for
    // adoption.
    const auto restored = restoredTrackIdentities.find (identity);
    return restored != restoredTrackIdentities.end() ? restored->second : nullptr;
}

// Resolves an archived clip ID in one of two ways. An ID that is no archive selector goes straight
// to the uidManager. A selector gives a position within a group of regions and the group's size
// when archived, and is weighed against the track name. The result is null when the evidence does
// not single out one region.
arakit::PlaybackRegion* LyraxDocumentController::FindPlaybackRegionForArchiveID (const std::string& archiveId,
                                                                                 const juce::String& trackName,
                                                                                 bool nameIsAmbiguous) const
{
    const juce::String id (archiveId);
    int index = 0, count = 0;
    bool unnamed = false;
    if (! UIDManager::ArchiveSelector (id, index, count, &unnamed))
        return uidManager.GetPlaybackRegionForId (id, trackName, true);

    const auto regions = GetOrderedRegionsForLegacyId (id);
    // The position counts only while the group has its archived size. Index 1 of 3 selects the
    // second region if there are still three; with two left it could mean another clip, so nothing
    // is selected.
    const bool countFits = static_cast<size_t> (count) == regions.size();
    auto* selected = countFits ? regions[static_cast<size_t> (index)] : nullptr;

    if (nameIsAmbiguous || unnamed)
    {
        // Without a usable name the position decides alone. If it does not fit, an ambiguous name
        // ends the search, while an unnamed track still gets the attempt below.
        if (countFits)
            return selected;
        if (! unnamed)
            return nullptr;

        // The one region of the group on an unnamed track, if there is exactly one.
        arakit::PlaybackRegion* onUnnamed = nullptr;
        for (auto* region : regions)
        {
            if (! lyrax::ara::IsUnnamed (region->getRegionSequence()))
                continue;
            if (onUnnamed != nullptr)
                return nullptr;
            onUnnamed = region;
        }
        return onUnnamed;
    }

    std::vector<arakit::PlaybackRegion*> candidates;
    for (auto* region : regions)
        if (lyrax::ara::DisplayName (region->getRegionSequence()) == trackName)
            candidates.push_back (region);
    // Case is ignored only when no track has the exact name, so a clip of "Vox" is not drawn to
    // "vox" while "Vox" has a region in the group.
    if (candidates.empty())
        for (auto* region : regions)
            if (lyrax::ara::DisplayName (region->getRegionSequence()).equalsIgnoreCase (trackName))
                candidates.push_back (region);

    if (candidates.size() == 1)
        return candidates.front();
    // Several regions of the group lie on tracks of this name; the position may choose between
    // them but not overrule the name.
    if (candidates.size() > 1 && selected != nullptr
        && std::find (candidates.begin(), candidates.end(), selected) != candidates.end())
        return selected;
    // A group of one region gets here only when its track's name did not match, as after a
    // renaming. The sole region is then accepted all the same.
    return regions.size() == 1 ? regions.front() : nullptr;
}

//==============================================================================
// The merge

void LyraxDocumentController::applyRestoredState()
{
    // The collected state is taken out before any return, so that nothing is applied again in a
    // later cycle. A moved-from container has no specified content, hence the explicit clear.
    auto clips = std::move (restoredClips);
    restoredClips.clear();
    auto modificationIds = std::move (restoredModificationIds);
    restoredModificationIds.clear();
    auto trackTree = restoredTrackTree;
    restoredTrackTree = {};

    auto* document = getDocument();
    if ((clips.empty() && ! trackTree.isValid()) || document == nullptr)
        return;

    RestoredClipAssignment::SequenceLookup sequences;
    RestoredClipAssignment::CachedReferenceLookup cachedReferences;
    std::map<arakit::RegionSequence*, juce::ValueTree> trackAssignment;

    // With clips but no track tree there are no tracks to match. The sequences are then offered by
    // their present identities, and the references remembered from earlier restores serve as
    // cached references.
    if (! trackTree.isValid())
    {
        for (auto* sequence : document->getRegionSequences())
            sequences.emplace (LyraxAraPersistIO::trackIdentityPrefix + identityOf (sequence), sequence);
        for (const auto& [region, reference] : cachedRegionReferences)
            RestoredClipAssignment::claim (cachedReferences, { reference.archiveId.toStdString(), reference.trackIdentity },
                                           region);
    }
    else
    {
        // Identities of an earlier archive must not lead into this one; matchArchivedTracks fills
        // the map anew. The renaming comes first because the matching looks regions up by the IDs
        // in the entries.
        restoredTrackIdentities.clear();
        renameArchivedRegions (trackTree, modificationIds);
        matchArchivedTracks (trackTree, sequences, cachedReferences, trackAssignment);
    }

    const auto pairs = RestoredClipAssignment::assign (*this, clips, sequences, cachedReferences);
    RestoredClipAssignment::makeKeysUnique (*this, pairs);

    if (trackTree.isValid())
        applyMergedTrackTree (trackTree, std::move (trackAssignment), pairs);

    // A sequence that still has no track gets a new one.
    for (auto* sequence : document->getRegionSequences())
        didAddRegionSequenceToDocument (nullptr, sequence);

    // Results are addressed by track name and clip ID, so they are stored after the merged tree is
    // set and sequences without a track have been handled.
    storeRestoredResults (pairs);

    pitchModel.getListeners().call ([] (PitchModel::Listener& listener) { listener.onTrackClipsChanged(); });
}

// Tries, in this order, the track's identity, its archived regions and, for a track without
// regions, its place among the host's tracks. A match is entered in all the lookups passed in; a
// track with no match or a conflicting one is left out of them.
void LyraxDocumentController::matchArchivedTracks (const juce::ValueTree& trackTree,
                                                   RestoredClipAssignment::SequenceLookup& sequences,
                                                   RestoredClipAssignment::CachedReferenceLookup& cachedReferences,
                                                   std::map<arakit::RegionSequence*, juce::ValueTree>& trackAssignment)
{
    const auto& documentSequences = getDocument()->getRegionSequences();

    // How many archived tracks carry each host name (a track without one counts as
    // carrying an empty name), exactly and ignoring case.
    std::map<juce::String, int> namesExactly;
    // Archived tracks "Vox" and "vox" count once each exactly but twice here, so they are
    // ambiguous only where case is ignored.
    std::map<juce::String, int, IgnoringCase> namesIgnoringCase;
    for (const auto& track : trackTree)
    {
        const auto name = track.getProperty (araTrackName).toString();
        ++namesExactly[name];
        ++namesIgnoringCase[name];
    }

    for (const auto& track : trackTree)
    {
        // Tracks without the host's name are passed over here, though they were counted above.
        // applyMergedTrackTree can still choose them by their group name.
        if (! track.hasType ("PitchGroup") || ! track.hasProperty (araTrackName))
            continue;

        const auto name = track.getProperty (araTrackName).toString();
        const bool ambiguousIgnoringCase = namesIgnoringCase[name] > 1;
        const bool ambiguousExactly = namesExactly[name] > 1;

        const auto entries = track.getChildWithName (araTrackRegions);
        const auto identity = track.getProperty (araTrackIdentity).toString();
        const auto regionOf = [&] (const juce::ValueTree& entry) {
            return RestoredClipAssignment::regionForEntry (*this, entry, name, ambiguousIgnoringCase, ambiguousExactly);
        };

        // By identity, when one of the track's archived regions still lies on the sequence.
        arakit::RegionSequence* match = nullptr;
        if (auto* byIdentity = FindRegionSequenceForIdentity (identity))
        {
            // Without region entries the identity is enough. Otherwise one region found through
            // one entry must lie on the sequence, or the track is matched by its regions instead.
            bool confirmed = entries.getNumChildren() == 0;
            for (const auto& entry : entries)
                for (const auto* region : uidManager.GetRegionsForLegacyId (entry.getProperty ("id").toString()))
                    confirmed = confirmed || region->getRegionSequence() == byIdentity;
            if (confirmed)
                match = byIdentity;
        }

        bool conflict = false;
        if (match == nullptr && entries.getNumChildren() > 0)
        {
            // By its regions: they must all lead to one sequence.
            for (const auto& entry : entries)
            {
                // Entries that lead to no region are ignored. Entries leading to A, nowhere and A
                // match A, while A and B are a conflict, which stays set whatever follows.
                const auto* region = regionOf (entry);
                auto* sequence = region != nullptr ? region->getRegionSequence() : nullptr;
                if (sequence == nullptr)
                    continue;
                if (match != nullptr && match != sequence)
                    conflict = true;
                match = sequence;
            }
        }
        else if (match == nullptr)
        {
            // A track without regions, by its place among the host's tracks (and its name,
            // unless that is shared).
            const auto order = track.getProperty (araTrackOrder).toString().getIntValue();
            for (auto* sequence : documentSequences)
            {
                if (sequence->getOrderIndex() != order
                    || (! ambiguousIgnoringCase && ! lyrax::ara::DisplayName (sequence).equalsIgnoreCase (name)))
                    continue;
                // Two sequences that both pass the test make the place ambiguous, and the track
                // remains unmatched.
                conflict = conflict || match != nullptr;
                match = sequence;
            }
        }

        if (match == nullptr || conflict)
            continue;

        // The first archived track matched to a sequence keeps it, since emplace does not
        // overwrite.
        trackAssignment.emplace (match, track);
        sequences.emplace (track.getProperty (IDs::GroupName).toString(), match);

        if (identity.isNotEmpty())
        {
            // An identity must stay unique within the document, because
            // FindRegionSequenceForIdentity returns the first sequence that has it. If it is not
            // adopted, it is still registered below for the lookups.
            const bool heldElsewhere = std::any_of (documentSequences.begin(), documentSequences.end(), [&] (auto* sequence) {
                return sequence != match && identityOf (sequence) == identity;
            });
            if (! heldElsewhere && isTrackIdentity (identity))
                if (auto* own = dynamic_cast<LyraxAraRegionSequence*> (match))
                    own->setTrackIdentity (identity);
            sequences.emplace (LyraxAraPersistIO::trackIdentityPrefix + identity, match);
            restoredTrackIdentities.emplace (identity, match);
        }

        for (const auto& entry : entries)
        {
            const auto cachedId = entry.getProperty ("cachedId").toString();
            const auto cachedTrack = entry.getProperty ("cachedTrack").toString();
            if (cachedId.isEmpty() || cachedTrack.isEmpty())
                continue;
            auto* region = regionOf (entry);
            // A region that has since moved to another sequence does not take over the reference
            // recorded for this track.
            if (region == nullptr || region->getRegionSequence() != match)
                continue;
            RestoredClipAssignment::claim (cachedReferences, { cachedId.toStdString(), cachedTrack }, region);
            RememberCachedRegionReference (region, cachedId, cachedTrack);
        }
    }
}

// Builds the new tree in the order of the document's sequences, with one track for each track
// name. A sequence takes its matched track first, then the one its clips came from, then an
// archived track of the same name without host annotations, and last its current track. Tracks
// that no sequence chooses are dropped.
void LyraxDocumentController::applyMergedTrackTree (
    const juce::ValueTree& trackTree, std::map<arakit::RegionSequence*, juce::ValueTree> trackAssignment,
    const std::vector<std::pair<RestoredClip, arakit::PlaybackRegion*>>& clipAssignment)
{
    // Copying the tree and removing its children keeps the type and properties of the archived
    // root.
    auto merged = trackTree.createCopy();
    merged.removeAllChildren (nullptr);

    // Holds names and prefixed identities together, so that a clip's trackIdentity can be looked
    // up in either form. Names are entered first and win if a key occurs twice.
    TracksByKey archivedTracks;
    for (const auto& track : trackTree)
        archivedTracks.emplace (nameKeyOf (track), track);
    for (const auto& track : trackTree)
        if (const auto identity = track.getProperty (araTrackIdentity).toString(); identity.isNotEmpty())
            archivedTracks.emplace (LyraxAraPersistIO::trackIdentityPrefix + identity, track);

    TracksByKey currentTracks;
    for (const auto& track : pitchModel.getState())
        currentTracks.emplace (nameKeyOf (track), track);

    // Sequences without a matched track take the track their clips were archived on.
    for (const auto& [clip, region] : clipAssignment)
        if (const auto archived = archivedTracks.find (clip.trackIdentity); archived != archivedTracks.end())
            if (auto* sequence = region->getRegionSequence())
                trackAssignment.emplace (sequence, archived->second);

    juce::StringArray restoredTrackNames;
    std::set<juce::String, IgnoringCase> added;
    for (auto* sequence : getDocument()->getRegionSequences())
    {
        const auto key = lyrax::ara::TrackName (sequence);
        // When several sequences share a track name, the first in document order supplies the
        // track for all of them.
        if (added.count (key) > 0)
            continue;

        const auto displayName = lyrax::ara::DisplayName (sequence);
        juce::ValueTree chosen;
        if (const auto assigned = trackAssignment.find (sequence); assigned != trackAssignment.end())
            chosen = assigned->second;
        else if (const auto byName = archivedTracks.find (displayName);
                 byName != archivedTracks.end() && ! byName->second.hasProperty (araTrackName))
            chosen = byName->second; // a track of an archive without the host's annotations

        // The list names only tracks taken from the archive; a current track that is carried over
        // is not in it.
        if (chosen.isValid())
            restoredTrackNames.add (key);
        else if (const auto current = currentTracks.find (key); current != currentTracks.end())
            chosen = current->second;

        if (! chosen.isValid())
            continue;

        // A node can have only one parent and the chosen one still belongs to its own tree. One
        // archived track may also serve several sequences, each needing its own name.
        auto track = chosen.createCopy();
        track.setProperty (IDs::GroupName, key, nullptr);
        track.setProperty (IDs::StemDisplayName, displayName, nullptr);
        // Runs backwards so that a removal does not shift the children still to be visited. The
        // region entries served the matching and do not go into the model.
        for (int i = track.getNumChildren(); --i >= 0;)
            if (track.getChild (i).hasType (araTrackRegions))
                track.removeChild (i, nullptr);
        merged.appendChild (track, nullptr);
        added.insert (key);
    }

    pitchModel.SetState (merged, true, &restoredTrackNames);
}

void LyraxDocumentController::storeRestoredResults (const std::vector<std::pair<RestoredClip, arakit::PlaybackRegion*>>& pairs)
{
    // Results given to several regions are stored once and copied for the others, so
    // that each region has its own notes and clip window.
    std::map<const AAudioToPitch::OutputResults*, std::pair<juce::String, juce::String>> stored;

    for (const auto& [clip, region] : pairs)
    {
        const auto* sequence = region->getRegionSequence();
        if (sequence == nullptr || clip.results == nullptr)
            continue;

        const auto track = lyrax::ara::TrackName (sequence);
        const auto clipId = uidManager.GetId (region);

        auto results = clip.results;
        // If regions A and B share one result, A takes the object itself and B a copy, fetched
        // back under its own track and clip ID. Writing B's window into the shared object would
        // change A's.
        if (const auto earlier = stored.find (results.get()); earlier != stored.end())
        {
            pitchModel.CopyClipResultsToTrack (earlier->second.first, track, earlier->second.second, clipId);
            results = pitchModel.GetPitchNoteResultsForClip (track + "|" + clipId);
            if (results == nullptr)
                continue;
        }
        else
        {
            stored.emplace (results.get(), std::make_pair (track, clipId));
        }

        // The two windows have separate durations. A region at 10 s lasting 4 s, which plays its
        // modification from 2 s for 4 s, gets 10 to 14 and 2 to 6.
        results->timelineStartSecs = region->getStartInPlaybackTime();
        results->timelineEndSecs = results->timelineStartSecs + region->getDurationInPlaybackTime();
        results->audioStartSecs = region->getStartInAudioModificationTime();
        results->audioEndSecs = results->audioStartSecs + region->getDurationInAudioModificationTime();

        pitchModel.SetPitchNoteResultsForClip ({ clipId.toStdString(), track.toStdString(), 1, AnalysisKey::kNoteResults },
                                               results, PitchModel::NoteResultsOrigin::Restored);
        // The archived IDs are handed over here, not the current track and clipId used for
        // storing.
        RememberCachedRegionReference (region, clip.clipId, clip.trackIdentity);
    }
}
