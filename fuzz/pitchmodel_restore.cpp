// A saved track-model state as XML from outside: checked and parsed, turned into a value
// tree and restored into the track model, as a saved state is.

#include "base/BoundedXml.h"
#include "fuzz/FuzzSupport.h"
#include "model/PitchModel.h"
#include "model/core/Identifiers.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();

    constexpr size_t largestState = 1 << 20;
    juce::String error;
    const auto xml = lyrax::BoundedXml::parse (data, size, largestState, error);

    if (xml == nullptr)
        return 0;

    const auto saved = juce::ValueTree::fromXml (*xml);

    if (! saved.isValid())
        return 0;

    PitchModel model;
    const juce::StringArray reset { "Kick", "Snare" };
    model.SetState (saved, false, (size & 1) != 0 ? &reset : nullptr);

    // What the views read of each restored track.
    for (int i = 0; i < saved.getNumChildren(); ++i)
    {
        model.GetIndexOfGroup (model.getGroupPropertyString (i, IDs::GroupName));
        model.GetColorForGroup (i);
        model.GetNoteStart (i);
        model.GetDrumClassThresholds (i);
        model.GetAudioPlayVolume (i);
        model.IsDrumAnalysis (i);
    }

    return 0;
}
