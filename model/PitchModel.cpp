// The PitchModel as a whole: construction, listeners, generic track-property access, the
// analysis-setting queries and the note clipboard. Tracks, clips, settings and restore
// live in the other PitchModel*.cpp files.

#include "model/PitchModel.h"

#include "model/core/Identifiers.h"

namespace
{
// The instrument profiles every model registers, in registration order.
const InstrumentProfile kGeneralProfile { "general", { 21, 127, false, false, 0.6f, 0.3f, -2.0f, 5 }, 0 };
// Differs from the general profile only in its name and in 0.65 instead of 0.6.
const InstrumentProfile kGrandPianoProfile { "ac piano", { 21, 127, false, false, 0.65f, 0.3f, -2.0f, 5 }, 0 };
const InstrumentProfile kGuitarDistProfile { "guitar dist", { 21, 127, false, false, 0.3f, 0.3f, -2.0f, 5 }, 0 };
} // namespace

PitchModel::PitchModel()
    : state (IDs::PitchViewer),
      defaultAlgoName (kDrumAlgorithmName),
      displayGeometry (std::make_shared<LyraxDerodDisplayGeometry>())
{
    instrumentProfiles.Add ("general", kGeneralProfile);
    // The key is not the profile's own name here: a lookup has to ask for "grand piano", while
    // profileName reads "ac piano".
    instrumentProfiles.Add ("grand piano", kGrandPianoProfile);
    instrumentProfiles.Add ("guitar dist", kGuitarDistProfile);
}

PitchModel::~PitchModel() = default;

void PitchModel::addListener (Listener* listener)
{
    listeners.add (listener);
}

void PitchModel::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
bool PitchModel::isValidIndex (int index) const
{
    return index >= 0 && index < state.getNumChildren();
}

// An index outside the list gives an invalid tree, whose properties read as void. The getters
// below rely on this: for such an index they return 0, false or an empty text.
juce::ValueTree PitchModel::getGroup (int index) const
{
    return isValidIndex (index) ? state.getChild (index) : juce::ValueTree();
}

float PitchModel::getGroupPropertyFloat (int index, juce::Identifier property) const
{
    return static_cast<float> (static_cast<double> (getGroup (index).getProperty (property)));
}

bool PitchModel::getGroupPropertyBool (int index, juce::Identifier property) const
{
    return static_cast<bool> (getGroup (index).getProperty (property));
}

juce::String PitchModel::getGroupPropertyString (int index, juce::Identifier property) const
{
    return getGroup (index).getProperty (property).toString();
}

// The value is stored as a double; widening a float and narrowing it again in the getter gives
// back the same number. An index outside the list is ignored. The null undo manager means that the
// change is not recorded for undo, here and in the two setters below.
void PitchModel::setGroupPropertyFloat (int index, juce::Identifier property, float value)
{
    if (isValidIndex (index))
        state.getChild (index).setProperty (property, static_cast<double> (value), nullptr);
}

void PitchModel::setGroupPropertyBool (int index, juce::Identifier property, bool value)
{
    if (isValidIndex (index))
        state.getChild (index).setProperty (property, value, nullptr);
}

void PitchModel::setGroupPropertyString (int index, juce::Identifier property, juce::String value)
{
    if (isValidIndex (index))
        state.getChild (index).setProperty (property, value, nullptr);
}

//==============================================================================
float PitchModel::GetDefaultSensitivity (const juce::String& name)
{
    // Works from the name alone and does not read the registered profiles, so a change to a preset
    // above does not reach these numbers. Capitals are ignored, and any other name, the empty one
    // included, gets 0.6.
    if (name.equalsIgnoreCase (kDrumAlgorithmName))
        return 0.5f;
    if (name.equalsIgnoreCase ("guitar dist"))
        return 0.3f;
    return 0.6f;
}

float PitchModel::GetDefaultSensitivity (const std::string& name)
{
    // The conversion selects the other overload; passing the std::string on as it is would call
    // this one again without end.
    return GetDefaultSensitivity (juce::String (name));
}

bool PitchModel::IsDrumAnalysis (int index) const
{
    return isValidIndex (index) && getGroupPropertyString (index, IDs::PitchAlgoName).equalsIgnoreCase (kDrumAlgorithmName);
}

float PitchModel::GetNoteStart (int index) const
{
    return getGroupPropertyFloat (index, IDs::NoteStart);
}

std::array<float, DrumTranscription::kNumClasses> PitchModel::GetDrumClassThresholds (int index) const
{
    if (! isValidIndex (index))
        return DrumTranscription::kDefaultClassThresholds;

    // Thresholds are stored by track name and not by index, so they stay with a track when its
    // position changes. Tracks with equal names share one set, and a renamed track keeps its set
    // only if renameDrumClassThresholds is called as well.
    const auto found = drumClassThresholds.find (getGroupPropertyString (index, IDs::GroupName));
    return found != drumClassThresholds.end() ? found->second : DrumTranscription::kDefaultClassThresholds;
}

void PitchModel::setDrumClassThresholds (const juce::String& trackName,
                                         const std::array<float, DrumTranscription::kNumClasses>& thresholds)
{
    drumClassThresholds[trackName] = thresholds;
}

void PitchModel::removeDrumClassThresholds (const juce::String& trackName)
{
    drumClassThresholds.erase (trackName);
}

void PitchModel::renameDrumClassThresholds (const juce::String& oldName, const juce::String& newName)
{
    const auto found = drumClassThresholds.find (oldName);
    // With nothing stored under the old name the track was using the defaults, and no entry is
    // made for the new name.
    if (found == drumClassThresholds.end() || oldName == newName)
        return;

    // Copied before the erase, which destroys the entry that `found` refers to. A set already
    // stored under the new name is overwritten.
    const auto thresholds = found->second;
    drumClassThresholds.erase (found);
    drumClassThresholds[newName] = thresholds;
}

InstrumentProfile* PitchModel::GetInstrumentProfile (std::string name)
{
    // Null for an unregistered name: no fallback is chosen here, so callers must test the result.
    return instrumentProfiles.Get (std::move (name));
}

void PitchModel::notifyAlgoParamChange (juce::String trackName, LayerType layer, AlgoParamId param, float value,
                                        juce::String text)
{
    // The listeners run before this call returns, so the lambda may hold the arguments by
    // reference.
    listeners.call ([&] (Listener& l) { l.onPitchAlgoParamChanged (trackName, layer, param, value, text); });
}

//==============================================================================
const std::vector<NoteEvent>& PitchModel::GetNoteEventClipboard() const
{
    // Refers to the live list, so the next copy or clear changes what the caller sees.
    return noteClipboard;
}

void PitchModel::ClearClipboard()
{
    noteClipboard.clear();
}

void PitchModel::CopyToClipboard (const std::vector<NoteEvent*>& notes)
{
    // Clearing comes first, so a list that is empty or holds only nulls leaves the clipboard
    // empty. The pointers must not refer to the clipboard's own notes, which are destroyed here.
    ClearClipboard();
    // An upper bound, as null entries are skipped. The notes are copied by value, so later edits
    // to the originals do not reach the clipboard.
    noteClipboard.reserve (notes.size());
    for (const auto* note : notes)
        if (note != nullptr)
            noteClipboard.push_back (*note);
}
