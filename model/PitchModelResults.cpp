// Clip results: storing and fetching note results and spectrograms, re-decoding a clip's
// notes with its track's settings, the clip window, and copies of results.

#include "model/PitchModel.h"

#include "analysis/DrumDecoder.h"
#include "model/core/Identifiers.h"

namespace
{
// The matrices a drum result must carry to be decoded again.
const std::string kOnsetMatrix = "onset";
const std::string kVelocityMatrix = "velocity";

// A matrix that is missing, null or empty counts as absent.
bool hasValues (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations, const std::string& name)
{
    const auto found = activations.find (name);
    return found != activations.end() && found->second != nullptr && ! found->second->values.empty();
}

// The layer name puts the track first, whereas the braced keys in this file list the clip first;
// swapping the two would miss the cache entry.
juce::String layerNameOf (const AnalysisKey& key)
{
    return juce::String (key.trackName + "|" + key.clipName);
}

/** Moves the notes at or above `threshold` into the visible list and those below it out,
    in the direction the threshold moved. Returns whether the visible count changed. */
bool resplitByAmplitude (AAudioToPitch::OutputResults& results, float threshold)
{
    // Results may arrive without a hidden list; creating one here makes both references below
    // valid.
    if (results.hiddenNotes == nullptr)
        results.hiddenNotes = std::make_shared<NoteEventList>();

    auto& visible = *results.notes;
    auto& hidden = *results.hiddenNotes;
    // The visible list stays locked through the whole split, which is why the NoLock variants are
    // called below.
    const std::lock_guard<NoteEventList> guard (visible);
    const auto visibleBefore = visible.size();

    // A higher threshold can only hide notes and a lower one only reveal them. Going from 0.4 to
    // 0.6 moves a note of amplitude 0.5 to the hidden list; going back to 0.4 returns it.
    if (threshold > results.noteThreshold)
    {
        for (auto it = visible.events.begin(); it != visible.events.end();)
        {
            if ((*it)->amplitude < threshold)
            {
                hidden.events.push_back (std::move (*it));
                // The move leaves an empty slot, which is erased at once; the returned iterator
                // continues the loop without skipping a note.
                it = visible.erase (it);
            }
            else
            {
                ++it;
            }
        }
        // Removal keeps the remaining notes in order, so no sort is needed, unlike the other
        // branch, which appends at the end.
        visible.refreshEndSecsNoLock();
    }
    else
    {
        for (auto it = hidden.events.begin(); it != hidden.events.end();)
        {
            if ((*it)->amplitude >= threshold)
            {
                visible.events.push_back (std::move (*it));
                it = hidden.erase (it);
            }
            else
            {
                ++it;
            }
        }
        visible.SortNoLock();
    }

    // The next call compares against this value to choose its direction. As notes move only one
    // way per call, an equal count means that none moved.
    results.noteThreshold = threshold;
    return visible.size() != visibleBefore;
}
} // namespace

//==============================================================================
AnalysisResults PitchModel::findResults (const AnalysisKey& key)
{
    // The lock covers only the lookup. The entry is returned by value, so its shared pointers stay
    // valid after the cache entry is replaced.
    const std::lock_guard<std::mutex> lock (resultsCache.mutex);
    const auto found = resultsCache.entries.find (key);
    return found != resultsCache.entries.end() ? found->second : AnalysisResults {};
}

// Any kind suffix is dropped, so "drums|loop" and "drums|loop:midi" reach the same entry. A name
// without "|" gives null.
std::shared_ptr<AAudioToPitch::OutputResults> PitchModel::GetPitchNoteResultsForClip (juce::String layerName)
{
    const auto parts = GetLayerNameParts (layerName);
    if (parts.size() < 2)
        return {};

    return findResults ({ parts[1].toStdString(), parts[0].toStdString(), 1, AnalysisKey::kNoteResults }).noteResults;
}

std::shared_ptr<SpectrogramGaborator> PitchModel::GetSpectrogramResultsForClip (juce::String track, juce::String clip)
{
    return findResults ({ clip.toStdString(), track.toStdString(), 1, AnalysisKey::kSpectrogram }).spectrogram;
}

// Only drum results can be current, and both the sensitivity and the class thresholds must equal
// the track's settings exactly. An unknown track makes the answer false.
bool PitchModel::areResultsCurrent (const AAudioToPitch::OutputResults* results, int index) const
{
    if (results == nullptr || ! results->isDrumResult || results->notes == nullptr || ! isValidIndex (index))
        return false;

    // Results that recorded no class thresholds are compared as if decoded with the defaults.
    const auto thresholdsUsed = results->classThresholdsUsed.value_or (DrumTranscription::kDefaultClassThresholds);
    return GetNoteStart (index) == results->noteThreshold && GetDrumClassThresholds (index) == thresholdsUsed;
}

// The results are stored first because the re-decoding and filtering steps fetch them from the
// cache again by layer name. Listeners are called last, when the notes are final.
void PitchModel::SetPitchNoteResultsForClip (const AnalysisKey& key, std::shared_ptr<AAudioToPitch::OutputResults> results,
                                             NoteResultsOrigin origin)
{
    JUCE_ASSERT_MESSAGE_THREAD

    resultsCache.setPitchNoteResults (key, results);

    const auto layer = layerNameOf (key);
    // The lookup uses only the text before the first "|", so a whole layer name finds its track.
    const auto index = GetIndexOfGroup (layer);
    const auto current = areResultsCurrent (results.get(), index);

    // Restored results that carry their notes keep them as saved, even when the track's
    // settings have moved on since: they may hold the user's edits.
    const auto hasNotes = results != nullptr && results->notes != nullptr;
    if ((origin == NoteResultsOrigin::Analysed && ! current)
        || (origin == NoteResultsOrigin::Restored && ! current && ! hasNotes))
        thresholdNoteEvents (layer.toStdString());

    // This must follow the re-decoding, which replaces the note list with an unfiltered one.
    FilterNoteEventsInSubsection (layer.toStdString());

    const auto showMidi = IsShowingMidi (index);
    const auto showNotes = IsShowingNotes (index);

    // A fresh analysis holds no user edits, so the flag is cleared; restored results leave it as
    // it was.
    if (origin == NoteResultsOrigin::Analysed)
        SetNotesEdited (GetIndexOfGroup (juce::String (key.trackName)), false);

    if (key.announceFlag != 0)
        listeners.call ([&] (Listener& l) { l.onPitchResultsGenerated (layer, showMidi, showNotes); });
}

void PitchModel::SetSpectrogramResultsForClip (const AnalysisKey& key, std::shared_ptr<SpectrogramGaborator> spectrogram)
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        const std::lock_guard<std::mutex> lock (resultsCache.mutex);
        resultsCache.entries[key] = { nullptr, spectrogram };
    }

    // The cache mutex is released by now. It is not recursive, so a listener fetching results
    // while it was held would deadlock.
    if (key.announceFlag == 0)
        return;

    const auto layer = layerNameOf (key);
    const auto index = GetIndexOfGroup (layer);
    // The spectrogram of a hidden layer is stored without a notification and can be fetched later.
    if (index >= 0 && IsShowingSpectrogram (index) && spectrogram != nullptr)
        listeners.call ([&] (Listener& l) { l.onSpectrogramResults (layer, spectrogram, true); });
}

void PitchModel::SetSpectrogramResultsForClip (juce::String layerName, std::shared_ptr<SpectrogramGaborator> spectrogram)
{
    const auto parts = GetLayerNameParts (layerName);
    if (parts.size() >= 2)
        SetSpectrogramResultsForClip ({ parts[1].toStdString(), parts[0].toStdString(), 1, AnalysisKey::kSpectrogram },
                                      std::move (spectrogram));
}

//==============================================================================
bool PitchModel::thresholdNoteEvents (std::string layerName)
{
    const auto results = GetPitchNoteResultsForClip (juce::String (layerName));
    const auto index = GetIndexOfGroup (juce::String (layerName));
    if (results == nullptr || index < 0)
        return false;

    const auto sensitivity = GetNoteStart (index);

    if (results->isDrumResult)
    {
        // Decoding needs both matrices; without them the existing notes are kept untouched.
        if (! hasValues (results->activations, kOnsetMatrix) || ! hasValues (results->activations, kVelocityMatrix))
            return false;

        const auto thresholds = GetDrumClassThresholds (index);
        DrumDecoder decoder (sensitivity, thresholds, results->clipLengthSecs);
        decoder.SetActivations (results->activations);

        // The results are shared; swapping whole lists leaves holders of the old lists
        // with a consistent list until they fetch the results again.
        results->notes = decoder.ConvertToNoteEvents();
        // Drum notes below the threshold are not kept aside, because a lower sensitivity value
        // decodes them again from the matrices.
        results->hiddenNotes = std::make_shared<NoteEventList>();
        results->noteThreshold = sensitivity;
        // Recording the settings used lets areResultsCurrent recognise these notes as up to date.
        results->classThresholdsUsed = thresholds;
        results->reservedResultFlag = false;
        return true;
    }

    // An unordered comparison (a NaN) counts as no change.
    const auto thresholdMoved = sensitivity < results->noteThreshold || sensitivity > results->noteThreshold;
    if (results->notes == nullptr || ! thresholdMoved)
        return false;

    return resplitByAmplitude (*results, sensitivity);
}

void PitchModel::FilterNoteEventsInSubsection (std::string layerName)
{
    const auto results = GetPitchNoteResultsForClip (juce::String (layerName));
    if (results != nullptr && results->notes != nullptr && GetIndexOfGroup (juce::String (layerName)) >= 0)
        AAudioToPitch::FilterEventsInSubSection (results.get());
}

//==============================================================================
std::shared_ptr<NoteEventList> PitchModel::cloneNoteEventList (const std::shared_ptr<NoteEventList>& list)
{
    if (list == nullptr)
        return {};

    auto clone = std::make_shared<NoteEventList>();
    clone->reserve (list->events.size());
    for (const auto& note : list->events)
        if (note != nullptr)
            clone->Insert (std::make_unique<NoteEvent> (*note));

    return clone;
}

std::shared_ptr<AAudioToPitch::OutputResults> PitchModel::copyResults (const AAudioToPitch::OutputResults& source)
{
    // The copy shares the activation matrices, which nobody changes, but owns its notes,
    // which the note editor edits per clip.
    auto copy = std::make_shared<AAudioToPitch::OutputResults> (source);
    // The copied struct still points at the source's lists until both are replaced here.
    copy->notes = cloneNoteEventList (source.notes);
    copy->hiddenNotes = cloneNoteEventList (source.hiddenNotes);
    return copy;
}
