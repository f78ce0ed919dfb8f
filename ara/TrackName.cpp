/*
 * Turns the host's name for a sequence into a display name and a track name that differs from the
 * others in the document. TrackName and TrackNameFromHost both choose a base, the sanitised host
 * name or else a placeholder, and pass it to one shared helper, which reuses the cached name or
 * builds a distinct one. TrackName then stores the result on the sequence. Names are compared with
 * what other sequences have cached so far, so the order in which tracks are first named affects
 * who gets the plain name.
 */
#include "ara/TrackName.h"

#include "ara/LyraxAraRegionSequence.h"
#include "model/PitchModel.h"
#include "platform/arakit/Document.h"

#include <set>

namespace lyrax::ara
{
namespace
{
    constexpr const char* placeholder = "no name";

    // A null sequence gives null too, since dynamic_cast passes null through, so callers need one
    // test for both null and a foreign class.
    const LyraxAraRegionSequence* asLyrax (const arakit::RegionSequence* sequence)
    {
        return dynamic_cast<const LyraxAraRegionSequence*> (sequence);
    }

    juce::String sanitisedHostName (const arakit::RegionSequence* sequence)
    {
        if (sequence == nullptr || ! sequence->getName().has_value())
            return {};
        return PitchModel::SanatizeRegionSeqName (*sequence->getName());
    }

    juce::String trackNameFromBase (const arakit::RegionSequence* sequence, const juce::String& base)
    {
        const auto* own = asLyrax (sequence);
        if (own == nullptr)
            return base;

        // A name once made unique stays while the host name does not change.
        const auto cachedTrackName = own->getTrackName();
        if (cachedTrackName.isNotEmpty() && own->getDisplayName() == base)
            return cachedTrackName;

        const auto& sequences = sequence->getDocument().getRegionSequences();
        // Looks at cached names only, so a track that has not been named yet claims nothing. The
        // sequence itself is left out, or its own old name would count as taken.
        const auto takenByAnother = [&] (const juce::String& name) {
            for (const auto* other : sequences)
                if (other != sequence)
                    if (const auto* otherOwn = asLyrax (other); otherOwn != nullptr && otherOwn->getTrackName().equalsIgnoreCase (name))
                        return true;
            return false;
        };

        if (! takenByAnother (base))
            return base;

        // If another track holds "vox", "Vox" with the identity 7 becomes "Vox [ARA 7]", and "Vox
        // [ARA 7]2" if that is taken as well.
        const auto unique = base + " [ARA " + own->getTrackIdentity() + "]";
        auto candidate = unique;
        for (int number = 2; takenByAnother (candidate); ++number)
            candidate = unique + juce::String (number);
        return candidate;
    }
} // namespace

juce::String UnnamedTrackName (const arakit::RegionSequence* sequence)
{
    const auto* own = asLyrax (sequence);
    if (own == nullptr)
        return placeholder;

    if (const auto assigned = own->getUnnamedTrackName(); assigned.isNotEmpty())
        return assigned;

    // Sequences without a placeholder add an empty string, which no candidate equals. With "no
    // name" and "no name 3" taken, the loop below stops at "no name 2".
    std::set<juce::String> taken;
    for (const auto* other : sequence->getDocument().getRegionSequences())
        if (const auto* otherOwn = asLyrax (other))
            taken.insert (otherOwn->getUnnamedTrackName());

    juce::String candidate = placeholder;
    for (int number = 2; taken.count (candidate) > 0; ++number)
        candidate = juce::String (placeholder) + " " + juce::String (number);

    own->setUnnamedTrackName (candidate);
    return candidate;
}

juce::String DisplayName (const arakit::RegionSequence* sequence)
{
    const auto sanitised = sanitisedHostName (sequence);
    return sanitised.isNotEmpty() ? sanitised : UnnamedTrackName (sequence);
}

bool IsUnnamed (const arakit::RegionSequence* sequence)
{
    return sequence != nullptr && sanitisedHostName (sequence).isEmpty();
}

juce::String TrackNameFromHost (const arakit::RegionSequence* sequence, const char* hostName)
{
    auto base = hostName != nullptr ? PitchModel::SanatizeRegionSeqName (juce::String::fromUTF8 (hostName)) : juce::String();
    if (base.isEmpty())
        base = UnnamedTrackName (sequence);
    return trackNameFromBase (sequence, base);
}

juce::String TrackName (const arakit::RegionSequence* sequence)
{
    if (sequence == nullptr)
        return placeholder;

    auto base = sanitisedHostName (sequence);
    if (base.isEmpty())
        base = UnnamedTrackName (sequence);
    const auto name = trackNameFromBase (sequence, base);

    if (const auto* own = asLyrax (sequence); own != nullptr && name != own->getTrackName())
    {
        // The display name is stored along with the track name because trackNameFromBase compares
        // it with the next base to decide whether the cached name still holds.
        own->setTrackName (name);
        own->setDisplayName (DisplayName (sequence));
    }
    return name;
}
} // namespace lyrax::ara
