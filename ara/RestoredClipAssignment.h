#pragma once

#include "ara/LyraxDocumentController.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

/** Decides which playback region of the document receives the results of each clip
    restored from an archive, and keeps the clip keys of the chosen regions unique per
    track.

    The evidence is taken from the most specific to the least: a region's cached
    reference to the clip's archive ID and track identity, the region sequence of the
    clip's track identity, then, among the regions that share the clip's legacy ID, the
    unnamed-track flag, the recorded positions and the track names (exactly before
    ignoring case). One clip may receive several regions; each further region becomes an
    extra pair that shares the clip's results.

    Used by the document controller's merge of a restored archive (and, for single
    archive IDs, by its region lookups), on the message thread while the processing lock
    is held for writing. Keeps nothing between calls.
*/
class RestoredClipAssignment
{
public:
    using RestoredClip = LyraxDocumentController::RestoredClip;

    /** One restored clip and the region that receives its results. */
    using Pair = std::pair<RestoredClip, arakit::PlaybackRegion*>;

    /** Track keys ("ara-track:" + identity, or an archived GroupName) -> region sequence. */
    using SequenceLookup = std::map<juce::String, arakit::RegionSequence*>;

    /** (archive ID, track identity string) -> the one region that claims it; null once a
        second region claimed the same pair. */
    using CachedReferenceLookup = std::map<std::pair<std::string, juce::String>, arakit::PlaybackRegion*>;

    /** Records that `region` claims the pair: the first region keeps it, a second one
        makes it name no region from then on. */
    static void claim (CachedReferenceLookup& lookup, const std::pair<std::string, juce::String>& key,
                       arakit::PlaybackRegion* region);

    /** The pairs (clip, region) for the restored clips: every distinct clip that got a
        region, in the order the clips first occur, then one pair per further region a
        clip received. Clips with the same archive ID and track identity count as one,
        carrying the results of the last. */
    static std::vector<Pair> assign (const LyraxDocumentController& controller, const std::vector<RestoredClip>& clips,
                                     const SequenceLookup& sequences, const CachedReferenceLookup& cachedReferences);

    /** Gives every region of `pairs` whose key (track name, "|", clip ID) an earlier
        region of the list already has a new clip ID of its legacy ID with an "r:"
        selector, copying the model's results of the old ID and telling the PitchModel's
        listeners. */
    static void makeKeysUnique (LyraxDocumentController& controller, const std::vector<Pair>& pairs);

    /** The region of an archived track's region entry (a tree with the archive ID in
        "id"), given the archived track's name and whether that name is shared by another
        archived track ignoring case, or exactly. */
    static arakit::PlaybackRegion* regionForEntry (const LyraxDocumentController& controller, const juce::ValueTree& entry,
                                                   const juce::String& trackName, bool ambiguousIgnoringCase,
                                                   bool ambiguousExactly);
};
