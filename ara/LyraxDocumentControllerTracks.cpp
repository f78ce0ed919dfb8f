// Region sequences as PitchModel tracks: adding, removing, renaming and recolouring.

#include "ara/LyraxDocumentController.h"

#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"

void LyraxDocumentController::didAddRegionSequenceToDocument (arakit::Document*, arakit::RegionSequence* sequence)
{
    if (sequence == nullptr)
        return;

    const auto name = lyrax::ara::TrackName (sequence);
    const auto& hostColour = sequence->getColour();
    const auto colour = hostColour.has_value() ? colourFromHost (*hostColour) : defaultTrackColour();

    if (name.isNotEmpty())
        pitchModel.AddGroup (name, lyrax::ara::DisplayName (sequence), false, false, true, colour);
}

void LyraxDocumentController::willRemoveRegionSequenceFromDocument (arakit::Document*, arakit::RegionSequence* sequence)
{
    if (sequence == nullptr)
        return;

    // The map is keyed by address, so an entry left behind could be applied to a later sequence
    // made at the same place.
    pendingTrackRenames.erase (sequence);

    // No task may keep the sequence it names.
    cancelAudioToMidiTasksOfSequence (sequence);

    // A track that is gone cannot stay selected for audition (nor pass the selection on to
    // a new sequence made at the same address).
    auto* selected = sequence;
    // The exchange clears the selection only if it is this sequence. On a mismatch it writes the
    // current selection into its first argument, which is why a local copy is passed.
    auditionRegionSequence.compare_exchange_strong (selected, nullptr);

    // The merge's record of which sequence an archived track identity matched forgets it.
    for (auto entry = restoredTrackIdentities.begin(); entry != restoredTrackIdentities.end();)
        entry = entry->second == sequence ? restoredTrackIdentities.erase (entry) : std::next (entry);

    // Sequences with the same name share one track. This one may still be listed, so it is skipped
    // by address, and the track goes when no other sequence uses the name.
    const auto name = lyrax::ara::TrackName (sequence);
    for (const auto* other : getRegionSequencesByName (name))
        if (other != sequence)
            return; // the track stays for the other sequence

    if (pitchModel.GetIndexOfGroup (name) < 0)
        return;

    // The stored name may differ from the one that led to it. It keys the thresholds and is what
    // listeners are told, and it must be read before the child is removed, while the index still
    // means this track.
    const auto storedName = pitchModel.getGroupPropertyString (pitchModel.GetIndexOfGroup (name), IDs::GroupName);
    const auto index = pitchModel.GetIndexOfGroup (storedName);
    if (index < 0)
        return;

    pitchModel.getState().removeChild (index, nullptr);
    pitchModel.removeDrumClassThresholds (storedName);
    pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onGroupRemoved (storedName); });
}

void LyraxDocumentController::willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                                                  const arakit::RegionSequenceProperties& newProperties)
{
    if (sequence == nullptr)
        return;

    // The sequence still has its old colour here, so the new one is taken from newProperties. A
    // clip's own colour wins: if the track turns blue, a clip set to red is reported as red again
    // and a clip without a colour as blue.
    if (newProperties.includesColour && newProperties.colour != sequence->getColour())
    {
        for (auto* region : sequence->getPlaybackRegions())
        {
            const auto& regionColour = region->getColour();
            const auto colour = regionColour.has_value()           ? colourFromHost (*regionColour)
                                : newProperties.colour.has_value() ? colourFromHost (*newProperties.colour)
                                                                   : defaultTrackColour();
            onPlaybackRegionColorChanged (region, colour);
        }
    }

    if (newProperties.includesName)
    {
        // The old name has to be caught before the host's change is applied;
        // didUpdateRegionSequenceProperties needs it to find the track.
        const auto oldName = lyrax::ara::TrackName (sequence);
        const auto newName = lyrax::ara::TrackNameFromHost (sequence, newProperties.name.has_value() ? newProperties.name->toRawUTF8()
                                                                                                     : nullptr);
        if (oldName != newName)
            pendingTrackRenames[sequence] = oldName;
    }
}

void LyraxDocumentController::didUpdateRegionSequenceProperties (arakit::RegionSequence* sequence)
{
    const auto pending = pendingTrackRenames.find (sequence);
    if (pending == pendingTrackRenames.end())
        return;

    const auto oldName = pending->second;
    pendingTrackRenames.erase (pending);

    const auto newName = lyrax::ara::TrackName (sequence);
    const auto index = pitchModel.GetIndexOfGroup (oldName);
    if (oldName == newName)
        return;

    const auto tellTrackClipsChanged = [this] { pitchModel.getListeners().call ([] (PitchModel::Listener& listener) { listener.onTrackClipsChanged(); }); };

    if (index < 0)
    {
        tellTrackClipsChanged();
        return;
    }

    const auto candidate = PitchModel::SanatizeRegionSeqName (newName);
    const auto candidateIndex = pitchModel.GetIndexOfGroup (candidate);
    // Either the new name is free or it already leads to this same track. If "Drums" becomes
    // "Bass" while another track is "Bass", this part is skipped, so results and thresholds stay
    // under the old name.
    if (candidateIndex == index || candidateIndex < 0)
    {
        const auto storedName = pitchModel.getGroupPropertyString (index, IDs::GroupName);
        const auto fromName = oldName.isNotEmpty() ? oldName : storedName;

        // Results move before the listeners hear of the rename, so a listener that looks them up
        // by the new name finds them.
        if (fromName != candidate)
            rekeyTrackResults (fromName, candidate);

        if (storedName != candidate)
        {
            pitchModel.renameDrumClassThresholds (storedName, candidate);
            pitchModel.setGroupPropertyString (index, IDs::GroupName, candidate);
            pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onGroupRenamed (storedName, candidate); });
        }
    }

    // Also when another track has the name already: then only the display name changes.
    pitchModel.setGroupPropertyString (index, IDs::StemDisplayName, lyrax::ara::DisplayName (sequence));
    tellTrackClipsChanged();
}

void LyraxDocumentController::rekeyTrackResults (const juce::String& fromTrack, const juce::String& toTrack)
{
    const auto from = fromTrack.toStdString();
    const auto to = toTrack.toStdString();
    auto& cache = pitchModel.getResultsCache();

    std::vector<AnalysisKey> keys;
    {
        // One lock spans the search and the moves, so another thread taking it cannot see a result
        // that has left its old key and not reached the new one.
        const std::lock_guard<std::mutex> lock (cache.mutex);
        for (const auto& entry : cache.entries)
            if (entry.first.trackName == from)
                keys.push_back (entry.first);

        // The keys are collected first because erasing and inserting while walking the map could
        // break the iteration or visit renamed entries again.
        for (const auto& key : keys)
        {
            auto renamed = key;
            renamed.trackName = to;
            const auto found = cache.entries.find (key);
            auto results = std::move (found->second);
            cache.entries.erase (found);
            // A result already held under the new key is replaced.
            cache.entries[renamed] = std::move (results);
        }
    }
}
