// Clips: adding, removing, renaming and colouring them, copying their results between
// clips and tracks, and asking the document owner for missing results.

#include "model/PitchModel.h"

#include "analysis/SpectrogramGaborator.h"
#include "model/core/Identifiers.h"

namespace
{
/** The part of a clip name before its first "~": clips with the same base show the same
    audio and can share analysis results. */
juce::String audioBaseOf (const juce::String& clip)
{
    // A name without "~" is returned whole, so it is its own base: "take~1", "take~2" and plain
    // "take" all give "take".
    return clip.upToFirstOccurrenceOf ("~", false, false);
}

/** Gives results the clip's place on the timeline and its window in the analysed audio. */
void placeClip (AAudioToPitch::OutputResults& results, double timelineStart, double timelineEnd, double audioStart,
                double audioEnd)
{
    // Only the four times are stored here. The notes keep their old window until the caller runs
    // FilterEventsInSubSection, so the times must be set first.
    results.timelineStartSecs = timelineStart;
    results.timelineEndSecs = timelineEnd;
    results.audioStartSecs = audioStart;
    results.audioEndSecs = audioEnd;
}
} // namespace

void PitchModel::AddClip (juce::String track, juce::String clip, double timelineStart, double timelineEnd,
                          double audioStart, double audioEnd)
{
    // An unknown track gives index -1, for which the layer switches read as false: no spectrogram
    // is fetched or requested, but onClipAdded still goes out.
    JUCE_ASSERT_MESSAGE_THREAD

    const auto index = GetIndexOfGroup (track);
    const auto layer = track + "|" + clip;

    if (const auto results = GetPitchNoteResultsForClip (layer))
    {
        // The cached object itself is changed, so whoever shares this pointer sees the new times
        // too. The window is applied before the announcement, so listeners never read notes cut
        // for the old one.
        placeClip (*results, timelineStart, timelineEnd, audioStart, audioEnd);
        AAudioToPitch::FilterEventsInSubSection (results.get());

        const auto showMidi = IsShowingMidi (index);
        const auto showNotes = IsShowingNotes (index);
        listeners.call ([&] (Listener& l) { l.onPitchResultsGenerated (layer, showMidi, showNotes); });
    }
    else if (docControllerCallbacks != nullptr)
    {
        // A layer without a clip part yields fewer than two parts; it then has no source to share
        // and goes to the owner.
        const auto parts = GetLayerNameParts (layer);
        const auto source = parts.size() >= 2 ? findResultsOfSameAudio (parts[0].toStdString(), parts[1]) : nullptr;

        if (source != nullptr)
        {
            // Times and window belong to one clip, so the results are copied before they are
            // placed; placing the shared object would move the source clip as well.
            auto clone = copyResults (*source);
            placeClip (*clone, timelineStart, timelineEnd, audioStart, audioEnd);
            AAudioToPitch::FilterEventsInSubSection (clone.get());
            // Flag 1 makes the setter announce the notes, so this branch needs no listener call of
            // its own. The Analysed origin has them decoded again with the track's current
            // settings and clears NotesEdited.
            SetPitchNoteResultsForClip ({ clip.toStdString(), track.toStdString(), 1, AnalysisKey::kNoteResults },
                                        clone, NoteResultsOrigin::Analysed);
        }
        else
        {
            docControllerCallbacks->onAnalyzeClip (track, clip);
        }
    }

    if (IsShowingSpectrogram (index))
    {
        if (const auto spectrogram = GetSpectrogramResultsForClip (track, clip))
        {
            spectrogram->SetStartEndTime (timelineStart, timelineEnd);
            listeners.call ([&] (Listener& l) { l.onSpectrogramResults (layer, spectrogram, true); });
        }
        else if (docControllerCallbacks != nullptr)
        {
            docControllerCallbacks->onRequestSpectrogramForClip (track, clip);
        }
    }

    listeners.call ([&] (Listener& l) { l.onClipAdded (track, clip, timelineStart, timelineEnd); });
}

std::shared_ptr<AAudioToPitch::OutputResults> PitchModel::findResultsOfSameAudio (const std::string& track,
                                                                                  const juce::String& clip)
{
    // The track is compared exactly, the clip only by its base. The returned pointer shares
    // ownership, so the results stay alive after the lock is released.
    const auto base = audioBaseOf (clip);

    // The first matching entry decides, even when it holds no results (a clip of this
    // audio whose results were dropped for re-analysis).
    const std::lock_guard<std::mutex> lock (resultsCache.mutex);
    for (const auto& [key, value] : resultsCache.entries)
        if (key.kind == AnalysisKey::kNoteResults && key.announceFlag == 1 && key.trackName == track
            && audioBaseOf (juce::String (key.clipName)) == base)
            return value.noteResults;

    return {};
}

void PitchModel::RemoveClip (juce::String track, juce::String clip)
{
    // Because the cache is left alone, adding a clip of the same track and name again takes the
    // cached branch of AddClip instead of asking for an analysis.
    listeners.call ([&] (Listener& l) { l.onClipRemoved (track, clip); });
}

void PitchModel::RenameClip (const std::string& track, const std::string& oldClip, const std::string& newClip)
{
    if (oldClip == newClip)
        return;

    // The loop below inserts and erases entries, so it walks a copy of the list rather than the
    // container it changes. The copied values share the result objects; no notes are duplicated.
    std::vector<std::pair<AnalysisKey, AnalysisResults>> snapshot;
    {
        const std::lock_guard<std::mutex> lock (resultsCache.mutex);
        snapshot.assign (resultsCache.entries.begin(), resultsCache.entries.end());
    }

    {
        const std::lock_guard<std::mutex> lock (resultsCache.mutex);
        for (const auto& [key, value] : snapshot)
        {
            if (key.trackName != track || key.clipName != oldClip)
                continue;

            // Kind and announce flag carry over, so note results and spectrogram both move. An
            // entry already stored under the new name is overwritten.
            auto renamed = key;
            renamed.clipName = newClip;
            resultsCache.entries[renamed] = value;
            resultsCache.entries.erase (key);
        }
    }

    // Sent after the lock is released, since a listener that reads the cache would otherwise block
    // on the mutex this thread holds. It is sent even when no cached entry matched.
    listeners.call ([&] (Listener& l) { l.onClipRenamed (track, oldClip, newClip); });
}

void PitchModel::SetClipColor (const juce::String& track, const juce::String& clip, juce::Colour colour)
{
    const auto layer = track + "|" + clip;
    const auto results = GetPitchNoteResultsForClip (layer);
    if (results == nullptr || results->clipColour == colour.getARGB())
        return;

    results->clipColour = colour.getARGB();

    // A spectrogram image carries the clip colour it was rendered with.
    if (GetSpectrogramResultsForClip (track, clip) != nullptr && docControllerCallbacks != nullptr)
    {
        // A visible spectrogram is requested again and the old one stays cached meanwhile. A
        // hidden one is just dropped, which lets RequestSpectrogramForTrackIfNotAvailable find it
        // missing later.
        const auto index = GetIndexOfGroup (track);
        if (index >= 0 && IsShowingSpectrogram (index))
            docControllerCallbacks->onRequestSpectrogramForClip (track, clip);
        else
            SetSpectrogramResultsForClip (layer, nullptr);
    }

    listeners.call ([&] (Listener& l) { l.onClipColorChanged (track, clip, colour); });
}

void PitchModel::CopyClipResultsToTrack (const juce::String& fromTrack, const juce::String& toTrack,
                                         const juce::String& clip, const juce::String& newClip)
{
    const auto tracksDiffer = fromTrack != toTrack;
    // An empty new name means "keep the clip's name", so copying to the same track with an empty
    // or equal name ends here instead of replacing an entry with its own copy.
    const auto clipsDiffer = newClip.isNotEmpty() && newClip != clip;
    const auto fromIndex = GetIndexOfGroup (fromTrack);
    const auto toIndex = GetIndexOfGroup (toTrack);
    if (! (tracksDiffer || clipsDiffer) || fromIndex < 0 || toIndex < 0)
        return;

    const auto target = newClip.isNotEmpty() ? newClip : clip;

    if (const auto results = GetPitchNoteResultsForClip (fromTrack + "|" + clip))
    {
        // Writing to the cache directly bypasses SetPitchNoteResultsForClip, so the notes are not
        // decoded again with the target track's settings and hand edits survive the copy.
        resultsCache.setPitchNoteResults ({ target.toStdString(), toTrack.toStdString(), 1, AnalysisKey::kNoteResults },
                                          copyResults (*results));
        // The flag covers a whole track, so it is merged: an unedited source must not clear the
        // mark of a target that already holds edited notes.
        setGroupPropertyBool (toIndex, IDs::NotesEdited, GetNotesEdited (fromIndex) || GetNotesEdited (toIndex));
    }

    if (const auto spectrogram = GetSpectrogramResultsForClip (fromTrack, clip))
    {
        // The name is part of the spectrogram object, so a copy is renamed; renaming the shared
        // one would relabel the source clip's. Unlike the notes, this copy may be announced, as
        // its key has flag 1.
        auto copy = std::make_shared<SpectrogramGaborator> (*spectrogram);
        copy->SetName (toTrack + "|" + target + ":spec");
        SetSpectrogramResultsForClip ({ target.toStdString(), toTrack.toStdString(), 1, AnalysisKey::kSpectrogram },
                                      std::move (copy));
    }
}

//==============================================================================
void PitchModel::RequestPitchNoteResultsIfNotAvailable (juce::String track)
{
    if (track.isEmpty() || docControllerCallbacks == nullptr)
        return;

    // The clips come from the owner, not the cache, because a clip that was never analysed need
    // not have a cache entry.
    for (const auto& layer : docControllerCallbacks->onGetClipNamesForTrack (track))
    {
        if (GetPitchNoteResultsForClip (layer) != nullptr)
            continue;

        const auto parts = GetLayerNameParts (layer);
        if (parts.size() >= 2)
            docControllerCallbacks->onAnalyzeClip (parts[0], parts[1]);
    }
}

void PitchModel::RequestSpectrogramForTrackIfNotAvailable (juce::String track)
{
    if (track.isEmpty() || docControllerCallbacks == nullptr)
        return;

    for (const auto& layer : docControllerCallbacks->onGetClipNamesForTrack (track))
    {
        const auto parts = GetLayerNameParts (layer);
        // Layer names without a clip part are skipped, and clips that have a spectrogram are not
        // requested again.
        if (parts.size() >= 2 && GetSpectrogramResultsForClip (parts[0], parts[1]) == nullptr)
            docControllerCallbacks->onRequestSpectrogramForClip (parts[0], parts[1]);
    }
}

void PitchModel::ReAnalyzePitches (juce::String track)
{
    {
        // Entries stay in place with an empty pointer, and spectrograms are untouched. Only the
        // cache's reference is given up, so results held elsewhere live on. The inner block ends
        // the lock before the owner is called, which may need the cache itself.
        const std::lock_guard<std::mutex> lock (resultsCache.mutex);
        for (auto& [key, value] : resultsCache.entries)
            if (key.kind == AnalysisKey::kNoteResults && juce::String (key.trackName).equalsIgnoreCase (track))
                value.noteResults.reset();
    }

    if (docControllerCallbacks != nullptr)
        docControllerCallbacks->onAnalyzeTrackCallback (track);
}
