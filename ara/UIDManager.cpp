/*
 * Builds clip IDs from a modification ID and a start time, takes archive selectors off them again,
 * and keeps the two-way lookup between regions and IDs. Four maps hold that lookup: two go from
 * region to ID, two from ID to a list of regions, and SetId and RemovePlaybackRegion change them
 * together so that they agree. The selector functions are static and work on text alone; LegacyId
 * decides what a valid selector is, and ArchiveSelector and GetRegionsForLegacyId build on it.
 */
#include "ara/UIDManager.h"

#include "ara/TrackName.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/PlaybackRegion.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
// Must equal the length of selectorMarker, since the text after the marker is cut out with it.
constexpr int markerLength = 12;

std::vector<juce::String> splitAtColons (const juce::String& text)
{
    std::vector<juce::String> pieces;
    int start = 0;
    for (int colon = text.indexOfChar (':'); colon >= 0; colon = text.indexOfChar (start, ':'))
    {
        pieces.push_back (text.substring (start, colon));
        start = colon + 1;
    }
    // The rest is added even when empty, so there is at least one piece and pieces[0] exists. "3:"
    // gives "3" and "", and the empty piece later fails as digits.
    pieces.push_back (text.substring (start));
    return pieces;
}

/** Reads a non-empty run of the digits 0 to 9 whose value is at most `limit`. */
bool readDigits (const juce::String& text, std::uint64_t limit, std::uint64_t& value)
{
    if (text.isEmpty())
        return false;

    value = 0;
    for (auto character : text)
    {
        if (character < '0' || character > '9')
            return false;

        const auto digit = static_cast<std::uint64_t> (character - '0');
        // Tests before multiplying, so value cannot pass the limit or wrap. With the limit
        // 2147483647 and value 214748364, a 7 is accepted because (limit - 7) / 10 is 214748364,
        // but an 8 is refused because the quotient drops to 214748363.
        if (value > (limit - digit) / 10)
            return false; // too many digits for the number they stand for
        value = value * 10 + digit;
    }
    return true;
}

bool isIndexDigits (const juce::String& text)
{
    std::uint64_t value = 0;
    return readDigits (text, static_cast<std::uint64_t> (std::numeric_limits<int>::max()), value);
}

bool isNumberDigits (const juce::String& text)
{
    std::uint64_t value = 0;
    return readDigits (text, static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max()), value);
}

bool isValidSelector (const std::vector<juce::String>& pieces)
{
    if (pieces.size() == 3)
        return pieces[0] == "u" && isIndexDigits (pieces[1]) && isIndexDigits (pieces[2]);

    if (pieces.size() == 2)
        return pieces[0] == "r" ? isNumberDigits (pieces[1]) : isIndexDigits (pieces[0]) && isIndexDigits (pieces[1]);

    return false;
}

juce::String formatStart (double seconds)
{
    // The first call only measures. For 12.5 it returns 5, so the buffer gets 6 characters with
    // the terminator, and the resize below trims it to "12.50". A negative length, which reports
    // an error, gives an empty text.
    const auto length = std::snprintf (nullptr, 0, "%.2f", seconds);
    std::string text (static_cast<size_t> (juce::jmax (0, length)) + 1, '\0');
    std::snprintf (text.data(), text.size(), "%.2f", seconds);
    text.resize (static_cast<size_t> (juce::jmax (0, length)));
    return juce::String (text);
}
} // namespace

juce::String UIDManager::CreateUniqueIdForPlaybackRegion (const arakit::PlaybackRegion* region, double startSeconds)
{
    // Stays empty for a null region, so a start of 12.5 then gives "~12.50".
    juce::String modificationId;
    if (region != nullptr)
        modificationId = region->getAudioModification().getPersistentID();

    return modificationId + "~" + formatStart (startSeconds);
}

void UIDManager::SetId (arakit::PlaybackRegion* region, const juce::String& id, const juce::String& legacyId)
{
    // Without this, a region given a new ID would stay in the lists of its old one. It also means
    // that recording a region again moves it to the end of its list.
    RemovePlaybackRegion (region);
    regionToId[region] = id;
    regionToLegacyId[region] = legacyId;
    idToRegions[id.toStdString()].push_back (region);
    legacyIdToRegions[legacyId.toStdString()].push_back (region);
}

void UIDManager::removeFromList (std::unordered_map<std::string, RegionList>& lists, const std::string& key,
                                 const arakit::PlaybackRegion* region)
{
    const auto found = lists.find (key);
    if (found == lists.end())
        return;

    auto& regions = found->second;
    // std::remove keeps the order of the other regions, which lookups rely on when they return the
    // first match.
    regions.erase (std::remove (regions.begin(), regions.end(), region), regions.end());
    if (regions.empty())
        lists.erase (found);
}

void UIDManager::RemovePlaybackRegion (const arakit::PlaybackRegion* region)
{
    const auto id = regionToId.find (region);
    if (id == regionToId.end())
        return;

    const auto legacyId = regionToLegacyId.find (region);
    // The lists are cleaned before the region's own entries are erased, because the keys are read
    // from those entries.
    removeFromList (idToRegions, id->second.toStdString(), region);
    if (legacyId != regionToLegacyId.end())
    {
        removeFromList (legacyIdToRegions, legacyId->second.toStdString(), region);
        regionToLegacyId.erase (legacyId);
    }
    regionToId.erase (id);
}

juce::String UIDManager::GetId (const arakit::PlaybackRegion* region) const
{
    const auto found = regionToId.find (region);
    return found != regionToId.end() ? found->second : juce::String();
}

juce::String UIDManager::GetLegacyId (const arakit::PlaybackRegion* region) const
{
    const auto found = regionToLegacyId.find (region);
    return found != regionToLegacyId.end() ? found->second : juce::String();
}

juce::String UIDManager::LegacyId (const juce::String& id)
{
    if (id.length() < markerLength)
        return id;

    // Searches from the end and removes one selector at most. "m1~12.50~lyrax-clip:0:2" gives
    // "m1~12.50", while "m1~12.50~lyrax-clip:0" has a single piece after the marker and comes back
    // whole.
    const auto marker = id.lastIndexOf (selectorMarker);
    if (marker < 0 || ! isValidSelector (splitAtColons (id.substring (marker + markerLength))))
        return id;

    return id.substring (0, marker);
}

bool UIDManager::ArchiveSelector (const juce::String& id, int& index, int& count, bool* unnamed)
{
    const auto legacyId = LegacyId (id);
    // Removing a valid selector shortens the ID by at least the marker, so an equal result means
    // there was none.
    if (legacyId == id)
        return false;

    const auto pieces = splitAtColons (id.substring (legacyId.length() + markerLength));
    if (pieces[0] == "r")
        return false;

    const bool isUnnamed = pieces[0] == "u";
    if (unnamed != nullptr)
        *unnamed = isUnnamed;

    // The selector is valid, so both pieces are digits that fit an int.
    index = pieces[isUnnamed ? 1 : 0].getIntValue();
    count = pieces[isUnnamed ? 2 : 1].getIntValue();
    // "u:1:3" gives index 1 of 3 and true; "3:3" also fills both values but returns false.
    return 0 <= index && index < count;
}

UIDManager::RegionList UIDManager::GetRegionsForLegacyId (const juce::String& id) const
{
    // The selector is stripped before the lookup, so an archive ID finds the regions recorded
    // under its bare form. The list is returned as a copy, which stays valid when regions are
    // recorded or removed.
    const auto found = legacyIdToRegions.find (LegacyId (id).toStdString());
    return found != legacyIdToRegions.end() ? found->second : RegionList();
}

UIDManager::RegionList UIDManager::GetRegionsForId (const juce::String& id) const
{
    const auto found = idToRegions.find (id.toStdString());
    return found != idToRegions.end() ? found->second : RegionList();
}

arakit::PlaybackRegion* UIDManager::GetPlaybackRegionForId (const juce::String& id, const juce::String& trackName,
                                                            bool allowSingle) const
{
    const auto found = idToRegions.find (id.toStdString());
    if (found == idToRegions.end())
        return nullptr;

    arakit::PlaybackRegion* candidate = nullptr;
    for (auto* region : found->second)
    {
        const auto* sequence = region->getRegionSequence();
        if (sequence == nullptr)
            continue;

        const auto name = lyrax::ara::TrackName (sequence);
        if (name == trackName)
            return region;
        // Only the first match that ignores case is remembered, and the loop goes on because a
        // later region may match exactly.
        if (candidate == nullptr && name.equalsIgnoreCase (trackName))
            candidate = region;
    }

    // The size counts regions without a sequence too, so such a region can be returned here
    // although the loop skipped it.
    if (allowSingle && candidate == nullptr && found->second.size() == 1)
        return found->second.front();

    return candidate;
}
