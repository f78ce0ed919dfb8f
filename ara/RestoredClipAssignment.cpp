/*
 * Hands the regions of a document to the clips restored from an archive, then repairs clip IDs
 * that collide. Repeated clips are merged first and the rest grouped into buckets by legacy ID,
 * each with its ordered regions. Cached references and region sequences are tried for all clips
 * before any bucket is worked through, so that weaker evidence does not take a region first. One
 * set of used regions is shared by all steps, which keeps a region from going out twice. The
 * resulting pairs are the input of the ID repair.
 */
#include "ara/RestoredClipAssignment.h"

#include "ara/TrackName.h"
#include "platform/arakit/PlaybackRegion.h"

#include <algorithm>
#include <optional>
#include <set>

namespace
{
using Region = arakit::PlaybackRegion;

/** The track name every clip of an unnamed track was archived under. */
const juce::String unnamedTrack ("no name");

const arakit::RegionSequence* sequenceOf (const Region* region)
{
    return region->getRegionSequence();
}

/** The display name of the region's track; a region without one reads "no name". */
juce::String displayNameOf (const Region* region)
{
    return lyrax::ara::DisplayName (sequenceOf (region));
}

bool isOnUnnamedTrack (const Region* region)
{
    return lyrax::ara::IsUnnamed (sequenceOf (region));
}

struct Selector
{
    bool valid = false;
    int index = 0;
    int count = 0;
    bool unnamed = false; // as the selector reader leaves it, also for an invalid selector
};

Selector selectorOf (const std::string& archiveId)
{
    Selector selector;
    selector.valid = UIDManager::ArchiveSelector (juce::String (archiveId), selector.index, selector.count, &selector.unnamed);
    return selector;
}

/** One distinct restored clip while regions are handed out. */
struct Clip
{
    RestoredClipAssignment::RestoredClip record;
    Selector selector;
    Region* region = nullptr;
};

/** The clips and regions of one legacy ID. */
struct Bucket
{
    std::vector<size_t> clips;
    // In the controller's order for the legacy ID. A selector's index points into this list, so it
    // must not be sorted or filtered.
    UIDManager::RegionList regions;
    std::map<juce::String, int> clipsPerTrackName;

    // A recorded position is evidence only while the bucket has as many regions as were recorded.
    // Index 1 of 3 is used when there are three regions; with four it may mean another region and
    // is ignored.
    bool fits (const Selector& selector) const
    {
        return selector.valid && static_cast<size_t> (selector.count) == regions.size();
    }

    Region* selected (const Selector& selector) const { return regions[static_cast<size_t> (selector.index)]; }
};

// Every used region sits in exactly one place, as the region of one clip or in one entry of
// extras. Hand out regions only through give or offer to keep that true.
class Assignment
{
public:
    Assignment (const LyraxDocumentController& documentController, const std::vector<RestoredClipAssignment::RestoredClip>& restored)
        : controller (documentController)
    {
        std::map<std::pair<std::string, juce::String>, size_t> listed;
        for (const auto& record : restored)
        {
            // Stores the position the clip is about to get in the list. For a repeated key the old
            // position comes back and nothing is added, so the list keeps the order of first
            // occurrence.
            const auto [entry, isNew] = listed.try_emplace ({ record.clipId, record.trackIdentity }, clips.size());
            if (! isNew)
            {
                clips[entry->second].record.results = record.results; // the last results win, the rest stays
                continue;
            }
            clips.push_back ({ record, selectorOf (record.clipId), nullptr });
        }

        for (size_t i = 0; i < clips.size(); ++i)
        {
            const auto legacyId = UIDManager::LegacyId (juce::String (clips[i].record.clipId));
            auto [bucket, made] = buckets.try_emplace (legacyId.toStdString());
            if (made)
                bucket->second.regions = controller.GetOrderedRegionsForLegacyId (legacyId);
            bucket->second.clips.push_back (i);
            // Counted after the merge, so a clip listed twice in the archive does not make its
            // track name look shared.
            ++bucket->second.clipsPerTrackName[clips[i].record.trackName];
        }
    }

    std::vector<RestoredClipAssignment::Pair> run (const RestoredClipAssignment::SequenceLookup& sequences,
                                                   const RestoredClipAssignment::CachedReferenceLookup& cachedReferences)
    {
        for (size_t i = 0; i < clips.size(); ++i)
            preassign (i, sequences, cachedReferences);

        for (auto& entry : buckets)
            assignBucket (entry.second);

        std::vector<RestoredClipAssignment::Pair> pairs;
        for (const auto& clip : clips)
            if (clip.region != nullptr)
                pairs.emplace_back (clip.record, clip.region);
        for (const auto& [index, region] : extras)
            pairs.emplace_back (clips[index].record, region);
        return pairs;
    }

private:
    bool isFree (Region* region) const { return used.count (region) == 0; }

    // Null and used regions are ignored. The clip must not have a region yet: overwriting one
    // would leave the old region marked as used but in no pair.
    void give (size_t clip, Region* region)
    {
        if (region == nullptr || ! isFree (region))
            return;
        used.insert (region);
        clips[clip].region = region;
    }

    /** The clip takes the first free candidate; every further free one is an extra pair. */
    void offer (size_t clip, const std::vector<Region*>& candidates)
    {
        for (auto* region : candidates)
        {
            if (! isFree (region))
                continue;
            used.insert (region);
            if (clips[clip].region == nullptr)
                clips[clip].region = region;
            else
                extras.emplace_back (clip, region);
        }
    }

    void preassign (size_t i, const RestoredClipAssignment::SequenceLookup& sequences,
                    const RestoredClipAssignment::CachedReferenceLookup& cachedReferences)
    {
        const auto& record = clips[i].record;
        // A null entry means several regions claimed the pair; give ignores it, and the sequence
        // lookup below gets its turn.
        if (const auto cached = cachedReferences.find ({ record.clipId, record.trackIdentity });
            cached != cachedReferences.end())
            give (i, cached->second);

        if (clips[i].region != nullptr || sequences.empty())
            return;

        const auto sequence = sequences.find (record.trackIdentity);
        if (sequence == sequences.end())
            return;

        // The track decides only when it holds exactly one region of the legacy ID; with two, the
        // choice is left to the bucket steps.
        Region* onSequence = nullptr;
        int found = 0;
        for (auto* region : controller.uidManager.GetRegionsForLegacyId (juce::String (record.clipId)))
            if (region->getRegionSequence() == sequence->second)
            {
                onSequence = region;
                ++found;
            }
        if (found == 1)
            give (i, onSequence);
    }

    void assignBucket (const Bucket& bucket)
    {
        const bool anySelector = std::any_of (bucket.clips.begin(), bucket.clips.end(),
                                              [&] (size_t i) { return clips[i].selector.valid; });

        // Clips archived on unnamed tracks share out the regions now on unnamed tracks.
        if (! anySelector)
        {
            for (const auto i : bucket.clips)
            {
                if (clips[i].record.trackName != unnamedTrack)
                    continue;
                std::vector<Region*> candidates;
                for (auto* region : bucket.regions)
                    if (sequenceOf (region) == nullptr || isOnUnnamedTrack (region)
                        || lyrax::ara::TrackName (sequenceOf (region)) == unnamedTrack)
                        candidates.push_back (region);
                // All free candidates go to this clip at once, so a second clip from an unnamed
                // track in the same bucket finds none free.
                offer (i, candidates);
            }
        }

        // Clips archived on tracks of the same name: their recorded positions tell them
        // apart, when the track still has that name.
        for (const auto i : bucket.clips)
        {
            const auto& clip = clips[i];
            // Two clips from Bass and two regions on Bass cannot be told apart by name, but
            // positions 0 of 2 and 1 of 2 can do it. The name is always found in the map, since
            // the constructor counted it for every clip of the bucket.
            if (clip.region != nullptr || clip.selector.unnamed || ! bucket.fits (clip.selector)
                || bucket.clipsPerTrackName.at (clip.record.trackName) < 2)
                continue;
            auto* selected = bucket.selected (clip.selector);
            if (displayNameOf (selected).equalsIgnoreCase (clip.record.trackName))
                give (i, selected);
        }

        matchNames (bucket);

        // Here a position counts without a name check, which also covers tracks renamed since the
        // archive was written and clips flagged as unnamed.
        for (const auto i : bucket.clips)
            if (clips[i].region == nullptr && bucket.fits (clips[i].selector))
                give (i, bucket.selected (clips[i].selector));

        // The regions just taken may have left a name with a single free region, so the names are
        // tried again.
        matchNames (bucket);

        assignLastPair (bucket);
    }

    void matchNames (const Bucket& bucket)
    {
        for (const bool exactly : { true, false })
        {
            // Repeats because a region given away can make another clip's choice unique. Take two
            // free regions on Vox, a clip Vox without a selector and a clip vox whose position
            // fits. Ignoring case, the first clip sees two candidates and waits, the second takes
            // its recorded region, and the next round gives the first clip the one left.
            for (;;)
            {
                const bool withoutSelectors = matchNamesOnce (bucket, exactly, false);
                const bool withSelectors = matchNamesOnce (bucket, exactly, true);
                if (! withoutSelectors && ! withSelectors)
                    break;
            }
        }
    }

    /** One pass over the bucket's clips without a region that have (or have not) a
        selector; true when a clip got a region. */
    bool matchNamesOnce (const Bucket& bucket, bool exactly, bool withSelector)
    {
        bool gave = false;
        for (const auto i : bucket.clips)
        {
            const auto& clip = clips[i];
            if (clip.region != nullptr || clip.selector.valid != withSelector || clip.selector.unnamed)
                continue;

            std::vector<Region*> candidates;
            for (auto* region : bucket.regions)
            {
                if (! isFree (region) || isOnUnnamedTrack (region))
                    continue;
                const auto name = displayNameOf (region);
                if (exactly ? name == clip.record.trackName : name.equalsIgnoreCase (clip.record.trackName))
                    candidates.push_back (region);
            }

            // Candidates are free by construction, so give cannot refuse them. Returning true
            // without giving a region would keep the loop in matchNames from ending.
            if (candidates.size() == 1)
            {
                give (i, candidates.front());
                gave = true;
            }
            else if (withSelector && bucket.fits (clip.selector))
            {
                auto* selected = bucket.selected (clip.selector);
                if (std::find (candidates.begin(), candidates.end(), selected) != candidates.end())
                {
                    give (i, selected);
                    gave = true;
                }
            }
        }
        return gave;
    }

    /** One clip and possibly one region left: they belong together. */
    void assignLastPair (const Bucket& bucket)
    {
        std::optional<size_t> left;
        for (const auto i : bucket.clips)
        {
            if (clips[i].region != nullptr)
                continue;
            if (left.has_value())
                return;
            left = i;
        }
        if (! left.has_value())
            return;

        std::vector<Region*> freeBefore;
        for (auto* region : bucket.regions)
            if (isFree (region))
                freeBefore.push_back (region);

        auto& clip = clips[*left];
        if (! clip.selector.valid)
        {
            // The name passes leave a clip without a selector undecided when several regions carry
            // its exact name. As the only clip left it takes them all: two regions on Bass make
            // one pair and one extra.
            std::vector<Region*> candidates;
            for (auto* region : freeBefore)
                if (! isOnUnnamedTrack (region) && displayNameOf (region) == clip.record.trackName)
                    candidates.push_back (region);
            offer (*left, candidates);
        }

        // With one clip and one free region the name no longer matters. The list is still right
        // here, because a clip without a region means offer gave nothing.
        if (clip.region == nullptr && freeBefore.size() == 1)
            give (*left, freeBefore.front());
    }

    const LyraxDocumentController& controller;
    std::vector<Clip> clips;
    std::map<std::string, Bucket> buckets;
    std::set<Region*> used;
    std::vector<std::pair<size_t, Region*>> extras;
};
} // namespace

void RestoredClipAssignment::claim (CachedReferenceLookup& lookup, const std::pair<std::string, juce::String>& key,
                                    arakit::PlaybackRegion* region)
{
    // The same region may claim twice without effect. A second region turns the entry to null, and
    // null differs from every region, so later claims cannot revive it.
    const auto [entry, inserted] = lookup.try_emplace (key, region);
    if (! inserted && entry->second != region)
        entry->second = nullptr;
}

std::vector<RestoredClipAssignment::Pair> RestoredClipAssignment::assign (const LyraxDocumentController& controller,
                                                                          const std::vector<RestoredClip>& clips,
                                                                          const SequenceLookup& sequences,
                                                                          const CachedReferenceLookup& cachedReferences)
{
    return Assignment (controller, clips).run (sequences, cachedReferences);
}

void RestoredClipAssignment::makeKeysUnique (LyraxDocumentController& controller, const std::vector<Pair>& pairs)
{
    auto& ids = controller.uidManager;
    std::map<juce::String, arakit::PlaybackRegion*> keys;

    for (const auto& pair : pairs)
    {
        auto* region = pair.second;
        const auto track = lyrax::ara::TrackName (region->getRegionSequence());
        const auto [entry, inserted] = keys.try_emplace (track + "|" + ids.GetId (region), region);
        if (inserted || entry->second == region)
            continue;

        const auto oldId = ids.GetId (region);
        const auto legacyId = ids.GetLegacyId (region);
        juce::String newId;
        do
        {
            // The counter advances on every try: if a region holds the ID ending in r:4, r:5 is
            // tried next. As no region holds the chosen ID, it cannot clash with regions later in
            // the list.
            newId = legacyId + UIDManager::selectorMarker + "r:" + juce::String (ids.restoredIdCounter++);
        } while (! ids.GetRegionsForId (newId).empty());

        ids.SetId (region, newId, legacyId);
        if (newId == oldId)
            continue;

        // The earlier region still uses the old ID, so the results are copied, and this happens
        // before the listeners are told of the new ID.
        controller.pitchModel.CopyClipResultsToTrack (track, track, oldId, newId);
        controller.pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) {
            listener.onClipIdentityChanged (track.toStdString(), oldId.toStdString(), newId.toStdString());
        });
    }
}

// With archived tracks Bass and bass, the name is ambiguous only when case is ignored. The lookup
// is first tried as if the name were unique, and its answer counts only if the region's track
// displays exactly that name; otherwise the lookup runs with the ambiguity flag set.
arakit::PlaybackRegion* RestoredClipAssignment::regionForEntry (const LyraxDocumentController& controller,
                                                                const juce::ValueTree& entry, const juce::String& trackName,
                                                                bool ambiguousIgnoringCase, bool ambiguousExactly)
{
    const auto archiveId = entry.getProperty ("id").toString().toStdString();

    // A name shared only when case is ignored still names one track exactly.
    if (ambiguousIgnoringCase && ! ambiguousExactly)
        if (auto* region = controller.FindPlaybackRegionForArchiveID (archiveId, trackName, false))
            if (displayNameOf (region) == trackName)
                return region;

    return controller.FindPlaybackRegionForArchiveID (archiveId, trackName, ambiguousIgnoringCase);
}
