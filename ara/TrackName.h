#pragma once

#include <juce_core/juce_core.h>

namespace arakit
{
class RegionSequence;
}

/** The names the program gives a host track (an ARA region sequence).

    The display name is the host name with every "|" removed, or a placeholder ("no
    name", "no name 2", ...) when that leaves nothing. The track name is the display
    name, made unique among the document's tracks (ignoring case) by appending
    " [ARA <track identity>]" and, when that is taken too, a number. The track name is the
    key under which the PitchModel, the renderers, the tasks and the archive know a track.

    Every function accepts a null sequence. Those that compute names cache them on a
    LyraxAraRegionSequence; a sequence of another class gets the uncached name. Message
    thread only.
*/
namespace lyrax::ara
{
/** The track name; caches it with its display name when it changed. */
juce::String TrackName (const arakit::RegionSequence* sequence);

/** The display name. */
juce::String DisplayName (const arakit::RegionSequence* sequence);

/** The placeholder for an unnamed sequence, assigned on first use and kept. */
juce::String UnnamedTrackName (const arakit::RegionSequence* sequence);

/** Whether the host name leaves nothing once every "|" is removed; false for null. */
bool IsUnnamed (const arakit::RegionSequence* sequence);

/** The track name the sequence would have with this host name (null for none). Reads
    the cache but does not change it. */
juce::String TrackNameFromHost (const arakit::RegionSequence* sequence, const char* hostName);
} // namespace lyrax::ara
