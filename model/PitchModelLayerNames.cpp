// Layer names: "track|clip" optionally followed by ":" and a layer kind, and the track
// names they are made of, which never contain "|".

#include "model/PitchModel.h"

#include <algorithm>

namespace
{
// Matching is exact and case-sensitive, so a colon followed by other text stays in the clip name.
const juce::StringArray kLayerKinds { "spec", "pitch", "midi", "onset" };
} // namespace

// Returns one to three parts: "drums|loop:midi" gives "drums", "loop", "midi", while
// "drums|take:2" gives "drums", "take:2".
juce::StringArray PitchModel::GetLayerNameParts (const juce::String& name)
{
    const auto bar = name.indexOfChar ('|');
    if (bar < 0)
        return { name };

    juce::StringArray parts { name.substring (0, bar) };
    const auto rest = name.substring (bar + 1);

    const auto colon = rest.lastIndexOfChar (':');
    // Without a colon this takes the whole rest, since colon + 1 is 0; the colon test below keeps
    // a clip called "midi" from being read as a kind.
    const auto kind = rest.substring (colon + 1);
    if (colon >= 0 && kLayerKinds.contains (kind))
    {
        parts.add (rest.substring (0, colon));
        parts.add (kind);
    }
    else
    {
        parts.add (rest);
    }

    return parts;
}

void PitchModel::GetPartsOfCombinedName (const juce::String& name, juce::String& track, juce::String& clip)
{
    track = {};
    clip = {};

    const auto bar = name.indexOfChar ('|');
    // Both sides need text, otherwise both outputs stay empty. A kind suffix remains in the clip.
    if (bar > 0 && bar < name.length() - 1)
    {
        track = name.substring (0, bar);
        clip = name.substring (bar + 1);
    }
}

std::string PitchModel::SanatizeRegionSeqName (const std::string& name)
{
    auto result = name;
    result.erase (std::remove (result.begin(), result.end(), '|'), result.end());
    return result;
}

juce::String PitchModel::SanatizeRegionSeqName (const juce::String& name)
{
    return name.removeCharacters ("|");
}
