// Playback regions as PitchModel clips: adding, removing, moving, trimming and colouring
// them, the names under which other parts address a region, and its archive identity.

#include "ara/LyraxDocumentController.h"

#include "playback/LyraxAraAudioSource.h"

#include "analysis/SpectrogramGaborator.h"
#include "ara/TrackName.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"

#include <algorithm>
#include <cmath>

namespace
{
// A region whose results record another end than this far from its own keeps its clip.
constexpr double sameEndTolerance = 1e-5;

// Perceived brightness (0 to 255) below which a clip colour is too dark to draw on.
constexpr int darkestClipBrightness = 40;

// Weighs green most and blue least, then drops the fraction before comparing: pure blue gives
// 0.114 * 255 = 29.07, so 29, and counts as too dark, while pure red gives 76 and passes.
bool isTooDark (juce::Colour colour)
{
    const double brightness = 0.299 * colour.getRed() + 0.587 * colour.getGreen() + 0.114 * colour.getBlue();
    return static_cast<int> (brightness) < darkestClipBrightness;
}

// Gives the item's position, or the list's size if it is missing, so that a missing item sorts
// behind those that are present.
int indexIn (const std::vector<arakit::RegionSequence*>& list, const arakit::RegionSequence* item)
{
    const auto found = std::find (list.begin(), list.end(), item);
    return found != list.end() ? static_cast<int> (found - list.begin()) : static_cast<int> (list.size());
}

// The same rule for regions: one missing from a list of four gets index 4, after the valid
// positions 0 to 3.
int indexIn (const std::vector<arakit::PlaybackRegion*>& list, const arakit::PlaybackRegion* item)
{
    const auto found = std::find (list.begin(), list.end(), item);
    return found != list.end() ? static_cast<int> (found - list.begin()) : static_cast<int> (list.size());
}
} // namespace

// Makes sure the region has an ID and its track has a group, in that order, and only then adds the
// clip under both names.
void LyraxDocumentController::didAddPlaybackRegionToRegionSequence (arakit::RegionSequence* sequence,
                                                                    arakit::PlaybackRegion* region)
{
    if (sequence == nullptr || region == nullptr)
        return;

    const auto trackName = lyrax::ara::TrackName (sequence);

    auto clipId = uidManager.GetId (region);
    // A region that already has an ID keeps it. Only one without is given an ID built from its
    // playback start, and since that has no selector yet, it is stored both as the full and as the
    // plain ID.
    if (clipId.isEmpty())
    {
        clipId = UIDManager::CreateUniqueIdForPlaybackRegion (region, region->getStartInPlaybackTime());
        uidManager.SetId (region, clipId, clipId);
    }

    // The clip is added by track name, so a track the model does not know is registered first.
    if (pitchModel.GetIndexOfGroup (trackName) == -1)
        didAddRegionSequenceToDocument (nullptr, sequence);

    // The first pair of times is the place on the timeline, the second the part of the audio that
    // is played; both are passed as start and end, not as start and duration.
    pitchModel.AddClip (trackName, clipId, region->getStartInPlaybackTime(), region->getEndInPlaybackTime(),
                        region->getStartInAudioModificationTime(), region->getEndInAudioModificationTime());
}

// Works from the outside in: first the tasks that read the audio, then the clip, and last the ID,
// which is still needed to find the clip.
void LyraxDocumentController::willRemovePlaybackRegionFromRegionSequence (arakit::RegionSequence* sequence,
                                                                          arakit::PlaybackRegion* region)
{
    if (region == nullptr)
        return;

    // Nothing may read the region's audio for a clip that is going; the whole track's
    // task that reads it goes too.
    const auto& source = region->getAudioModification().getAudioSource();
    // Running and queued tasks are held apart, so both calls are needed; without the second, a
    // waiting task for this source could still start later.
    cancelRunningAudioToMidiTasksWithAudioSource (&source, nullptr);
    removeQueuedAudioToMidiTasksWithAudioSource (&source, nullptr);

    cancelSpectrogramTasksWithAudioSource (&source);

    const auto trackName = lyrax::ara::TrackName (sequence);
    const auto clipId = uidManager.GetId (region);
    const auto results = pitchModel.GetPitchNoteResultsForClip (trackName + "|" + clipId);

    // Results that record another end belong to a region that replaced this one.
    if (results == nullptr || std::abs (results->timelineEndSecs - region->getEndInPlaybackTime()) < sameEndTolerance)
        pitchModel.RemoveClip (trackName, clipId);

    // Has to come last: the lookup of the clip above goes through this ID. It is dropped even when
    // the clip itself stays for a replacement region.
    uidManager.RemovePlaybackRegion (region);
}

// The region still holds its old values here, so each change is found by comparing them with the
// new properties. Colour comes first, then the move, then the trim; the trim asks for the clip's
// ID again because the move may have changed it.
void LyraxDocumentController::willUpdatePlaybackRegionProperties (arakit::PlaybackRegion* region,
                                                                  const arakit::PlaybackRegionProperties& newProperties)
{
    if (region == nullptr)
        return;

    // Whatever changed, the source's playback cache is staged again after the cycle (an
    // unchanged layout costs nothing).
    static_cast<LyraxAraAudioSource&> (region->getAudioModification().getAudioSource()).playbackCacheStale = true;

    // The host may send properties without a colour, so the flag is tested before the value. A
    // colour that was taken away falls back to the track's, then to the default.
    if (newProperties.includesColour && newProperties.colour != region->getColour())
    {
        juce::Colour colour;
        if (newProperties.colour.has_value())
            colour = colourFromHost (*newProperties.colour);
        else if (auto* sequence = region->getRegionSequence(); sequence != nullptr && sequence->getColour().has_value())
            colour = colourFromHost (*sequence->getColour());
        else
            colour = defaultTrackColour();

        onPlaybackRegionColorChanged (region, colour);
    }

    // Without a track there is no name under which to find the clip. The cache flag and the colour
    // do not depend on this and are already dealt with.
    auto* sequence = region->getRegionSequence();
    if (sequence == nullptr)
        return;

    const auto trackName = lyrax::ara::TrackName (sequence);
    // A new length on the timeline counts as a move even if the start stays: a region at 4 s that
    // grows from 2 s to 3 s has its end moved from 6 s to 7 s.
    const bool moved = newProperties.startInPlaybackTime != region->getStartInPlaybackTime()
                       || newProperties.durationInPlaybackTime != region->getDurationInPlaybackTime();
    const bool trimmed = newProperties.startInModificationTime != region->getStartInAudioModificationTime()
                         || newProperties.durationInModificationTime != region->getDurationInAudioModificationTime();

    // The results are found under the old ID, updated in place and only then stored under the new
    // one, so the lookups have to stay ahead of the renaming.
    if (moved)
    {
        const auto oldId = uidManager.GetId (region);
        const auto newStart = newProperties.startInPlaybackTime;
        const auto newEnd = newStart + newProperties.durationInPlaybackTime;
        const auto results = pitchModel.GetPitchNoteResultsForClip (trackName + "|" + oldId);
        const auto spectrogram = pitchModel.GetSpectrogramResultsForClip (trackName, oldId);

        if (results != nullptr)
        {
            results->timelineStartSecs = newStart;
            results->timelineEndSecs = newEnd;
        }
        if (spectrogram != nullptr)
            spectrogram->SetStartEndTime (newStart, newEnd);

        // Listeners hear of the new times while the clip still has its old ID, which is the one
        // they are given; the new name is announced separately below.
        if (results != nullptr || spectrogram != nullptr)
        {
            const auto oldStart = region->getStartInPlaybackTime();
            pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onClipStartTimeChanged (trackName, oldId, oldStart, newStart, newEnd); });
        }

        // The new plain ID keeps whatever selector the archive gave the old one.
        const auto base = UIDManager::CreateUniqueIdForPlaybackRegion (region, newStart);
        // Cuts the plain part off the old ID and puts the rest behind the new base. If the old ID
        // has 20 characters and its plain part 12, the last 8 are carried over; without a selector
        // nothing is, and the new ID equals the base.
        const auto newId = base + oldId.substring (UIDManager::LegacyId (oldId).length());
        uidManager.SetId (region, newId, base);

        // If the ID comes out the same, the cached entries are already under the right key and
        // listeners have nothing to rename.
        if (newId != oldId)
        {
            const auto track = trackName.toStdString();
            const auto oldClip = oldId.toStdString();
            const auto newClip = newId.toStdString();
            // The cache is changed before the listeners are called, so one that looks up the new
            // name at once finds the results there.
            rekeyClipResults (track, oldClip, newClip);
            pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onClipRenamed (track, oldClip, newClip); });
        }
    }

    // Runs after the move, so the ID read here is the current one when a single update both moves
    // and trims the region.
    if (trimmed)
    {
        const auto clipId = uidManager.GetId (region);
        const auto newStart = newProperties.startInModificationTime;
        const auto newEnd = newStart + newProperties.durationInModificationTime;
        const auto results = pitchModel.GetPitchNoteResultsForClip (trackName + "|" + clipId);
        const auto spectrogram = pitchModel.GetSpectrogramResultsForClip (trackName, clipId);

        if (results != nullptr)
        {
            results->audioStartSecs = newStart;
            results->audioEndSecs = newEnd;
            // The filter is handed nothing but the results, so the new audio limits must be
            // written into them first.
            AAudioToPitch::FilterEventsInSubSection (results.get());
        }
        if (spectrogram != nullptr)
            spectrogram->SetSubsectionStartEndTime (newStart, newEnd);

        // Unlike a move, a trim is announced even if the clip has neither notes nor a spectrogram.
        const auto oldStart = region->getStartInAudioModificationTime();
        pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onClipSubsectionStartTimeChanged (trackName, clipId, oldStart, newStart, newEnd); });
    }
}

// Moves a clip's cached results from its old ID to its new one within the same track. Keys that
// are not there are skipped, and an entry already stored under the new key is replaced.
void LyraxDocumentController::rekeyClipResults (const std::string& track, const std::string& oldClip, const std::string& newClip)
{
    auto& cache = pitchModel.getResultsCache();
    // Held for the whole renaming, so that no other holder of this mutex sees an entry after its
    // removal and before it is stored again. It is released on return, before the caller tells the
    // listeners.
    const std::lock_guard<std::mutex> lock (cache.mutex);

    // A clip has at most these four keys: note results and spectrogram, each stored with
    // or without announcing. Looking them up keeps a move independent of the cache's size.
    for (const auto announceFlag : { 1, 0 })
    {
        for (const auto kind : { AnalysisKey::kNoteResults, AnalysisKey::kSpectrogram })
        {
            const auto found = cache.entries.find ({ oldClip, track, announceFlag, kind });
            if (found == cache.entries.end())
                continue;

            // The value is taken out before the erase, which destroys the entry and makes the
            // iterator invalid.
            auto results = std::move (found->second);
            cache.entries.erase (found);
            cache.entries[{ newClip, track, announceFlag, kind }] = std::move (results);
        }
    }
}

// Replaces a colour that is too dark, then hands the change to the message thread, where the model
// is updated after this call has returned.
void LyraxDocumentController::onPlaybackRegionColorChanged (arakit::PlaybackRegion* region, juce::Colour colour)
{
    if (region == nullptr || region->getRegionSequence() == nullptr)
        return;

    if (isTooDark (colour))
        colour = defaultTrackColour();

    const auto trackName = lyrax::ara::TrackName (region->getRegionSequence());
    const auto clipId = uidManager.GetId (region);

    // Without a message manager there is no message loop to take the call, so the colour change is
    // dropped.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // The names and the colour are captured by value and the region pointer is left out, since the
    // region may be gone when the call runs. The weak reference covers the same case for the
    // controller.
    juce::MessageManager::callAsync (
        [controller = juce::WeakReference<LyraxDocumentController> (this), trackName, clipId, colour] {
            if (controller != nullptr)
                controller->pitchModel.SetClipColor (trackName, clipId, colour);
        });
}

// Joins track and clip as "track|clip", the form in which the model's note results are looked up.
// An empty string means the region is null or has no track, and getResultsForPlaybackRegion relies
// on that.
std::string LyraxDocumentController::GetPlaybackRegionCombinedNamed (const arakit::PlaybackRegion* region) const
{
    if (region == nullptr || region->getRegionSequence() == nullptr)
        return {};
    return (lyrax::ara::TrackName (region->getRegionSequence()) + "|" + uidManager.GetId (region)).toStdString();
}

juce::String LyraxDocumentController::GetPlaybackRegionUniqueID (const arakit::PlaybackRegion* region) const
{
    return uidManager.GetId (region);
}

// Sorts the regions that share a plain ID by the document's own order, not by when they were
// registered, because the archive ID records a region's place in this list.
UIDManager::RegionList LyraxDocumentController::GetOrderedRegionsForLegacyId (const juce::String& id) const
{
    auto regions = uidManager.GetRegionsForLegacyId (id);
    const auto* document = getDocument();

    const auto before = [document] (const arakit::PlaybackRegion* a, const arakit::PlaybackRegion* b) {
        const auto* first = a->getRegionSequence();
        const auto* second = b->getRegionSequence();
        // Two regions without a sequence compare as equal, which the sort needs for a consistent
        // order; being stable, it leaves them as they were.
        if (first == nullptr || second == nullptr)
            return first != nullptr && second == nullptr; // regions without a sequence last

        // Within one track the position in its region list decides. Across tracks the order index
        // does, and if two tracks share an index, their position in the document.
        if (first == second)
            return indexIn (first->getPlaybackRegions(), a) < indexIn (first->getPlaybackRegions(), b);
        if (first->getOrderIndex() != second->getOrderIndex())
            return first->getOrderIndex() < second->getOrderIndex();
        // Without a document the two count as equal and keep the order they came in.
        return document != nullptr
               && indexIn (document->getRegionSequences(), first) < indexIn (document->getRegionSequences(), second);
    };

    std::stable_sort (regions.begin(), regions.end(), before);
    return regions;
}

// Builds the ID to be written to an archive: the plain one where that is enough to find the region
// again, otherwise the plain one with a selector.
juce::String LyraxDocumentController::GetPlaybackRegionArchiveID (const arakit::PlaybackRegion* region) const
{
    const auto id = uidManager.GetId (region);
    const auto legacyId = UIDManager::LegacyId (id);
    const bool unnamed = region != nullptr && lyrax::ara::IsUnnamed (region->getRegionSequence());
    // Looks up by the plain part, so a selector left over from an earlier archive plays no role in
    // the list; it is worked out afresh from the present order.
    const auto ordered = GetOrderedRegionsForLegacyId (legacyId);

    // The plain ID does only if it has no selector, the track has a name and no other region
    // shares it.
    if (legacyId == id && ! unnamed && ordered.size() == 1)
        return id;

    // A region that is not registered under this ID, or a null one, has no position to record and
    // gets the ID as it is.
    const auto position = std::find (ordered.begin(), ordered.end(), region);
    if (position == ordered.end())
        return id;

    // The position counts from 0 and is followed by the number of regions: the second of three
    // gets "1:3" after the marker, and "u:1:3" if its track is unnamed.
    return legacyId + UIDManager::selectorMarker + (unnamed ? "u:" : "") + juce::String (position - ordered.begin()) + ":"
           + juce::String (ordered.size());
}
