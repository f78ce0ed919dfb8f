#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace arakit
{
class PlaybackRegion;
}

/** The clip identities of one document's playback regions.

    A clip ID is the persistent ID of the region's audio modification, "~" and the
    region's start on the host timeline with two decimals ("m1~12.50"). It is the clip's
    name in the PitchModel. Regions whose starts read the same share an ID, so the
    archive writes each region under an archive ID that adds a selector after the marker
    "~lyrax-clip:": "<index>:<count>", "u:<index>:<count>" for a track without a usable
    name, or "r:<number>" for a clip that the restore gave a new identity. The ID without
    a valid trailing selector is the legacy ID.

    The manager records, both ways, which regions carry which ID and which legacy ID;
    regions are kept in recording order under each ID. It holds no reference it owns: the
    document controller forgets a region before the host destroys it. Message thread only.
*/
class UIDManager
{
public:
    using RegionList = std::vector<arakit::PlaybackRegion*>;

    /** The marker before an archive selector. */
    static constexpr const char* selectorMarker = "~lyrax-clip:";

    /** The clip ID of the region for a start time in seconds. Records nothing. */
    static juce::String CreateUniqueIdForPlaybackRegion (const arakit::PlaybackRegion* region, double startSeconds);

    /** Records the region under `id` and `legacyId` (stored as given), forgetting what it
        carried before. */
    void SetId (arakit::PlaybackRegion* region, const juce::String& id, const juce::String& legacyId);

    /** Forgets the region; nothing when it carries no ID. */
    void RemovePlaybackRegion (const arakit::PlaybackRegion* region);

    /** The region's clip ID and legacy ID; empty when it has none. */
    juce::String GetId (const arakit::PlaybackRegion* region) const;
    juce::String GetLegacyId (const arakit::PlaybackRegion* region) const;

    /** The ID without a valid trailing selector. A selector is valid when, split at ":",
        it is "u", digits, digits, or digits or "r", then digits; each run of digits must
        fit its number (an int, the "r" number an int64), else the ID is its own legacy ID. */
    static juce::String LegacyId (const juce::String& id);

    /** Reads the index and count of an archive ID's selector. False for an ID without a
        valid selector or with an "r" selector (nothing written then), and when not
        0 <= index < count (the values are written then). */
    static bool ArchiveSelector (const juce::String& id, int& index, int& count, bool* unnamed);

    /** The regions recorded under the legacy ID of `id`, in recording order. */
    RegionList GetRegionsForLegacyId (const juce::String& id) const;

    /** The regions recorded under exactly `id`, in recording order. */
    RegionList GetRegionsForId (const juce::String& id) const;

    /** Among the regions recorded under exactly `id`: the first whose track name equals
        `trackName`, else the first equal ignoring case, else, with `allowSingle`, the
        only region recorded under the ID; else none. Regions without a sequence are
        skipped. */
    arakit::PlaybackRegion* GetPlaybackRegionForId (const juce::String& id, const juce::String& trackName, bool allowSingle) const;

    /** Next number for a re-identified clip; the restore takes it and counts it up. */
    std::int64_t restoredIdCounter = 1;

private:
    static void removeFromList (std::unordered_map<std::string, RegionList>& lists, const std::string& key,
                                const arakit::PlaybackRegion* region);

    std::unordered_map<const arakit::PlaybackRegion*, juce::String> regionToId;
    std::unordered_map<const arakit::PlaybackRegion*, juce::String> regionToLegacyId;
    std::unordered_map<std::string, RegionList> idToRegions;
    std::unordered_map<std::string, RegionList> legacyIdToRegions;

    JUCE_LEAK_DETECTOR (UIDManager)
};
