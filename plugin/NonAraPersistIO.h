#pragma once

#include "plugin/NonAraPluginState.h"
#include "plugin/ResultBlockIO.h"

#include <juce_core/juce_core.h>

namespace lyrax
{
/** The saved state of a plug-in instance without ARA, after the UI tree: the format
    version, the song timeline, and the edited track with its clips, their analysis
    results and its settings.

    The reader accepts format versions 1 to 7 and song-timeline section versions 1 and 2.
    Every count is checked against the bytes left and every read against the end of the
    data; a bad count, a read past the end, text that is not UTF-8 or a result block that
    cannot be read end the restore at that point, keeping what was applied before. Clip
    names that are not plain file names are skipped, and "|" is removed from the track
    name, since both become names of files and layers.

    Host's or message thread: it reads and changes the track model and song timeline.
*/
struct NonAraPersistIO
{
    static constexpr int formatVersion = 7;
    static constexpr int songSectionVersion = 2;
    static constexpr const char* songSectionName = "SongModel";

    /** The fewest bytes of one entry, for the count checks. */
    static constexpr int snapshotSize = 60;       // section version 2
    static constexpr int snapshotSizeVersion1 = 44; // without samples and the two bit sets
    static constexpr int keySignatureMinimumSize = 14;

    /** The first format version that saves the edited track's settings. */
    static constexpr int firstVersionWithTrackSettings = 3;

    /** The validity and host bits a section-version-1 snapshot is read with. */
    static constexpr juce::uint32 version1SnapshotBits = 0x7d;

    /** Writes everything after the UI tree for the track `editedTrack` (empty: the song
        timeline only). Stops at the first failed write, logging when a result block
        failed. */
    static void WriteToStream (juce::OutputStream& stream,
                               NonAraPluginState& state,
                               const juce::String& editedTrack,
                               ResultBlockIO& resultBlocks);

    /** Restores what WriteToStream wrote, adding to what the state holds; then, in every
        case, lets the renderer (when given) follow the restored track. */
    static void RestoreFromStream (NonAraPluginState& state,
                                   juce::InputStream& stream,
                                   NonAraPluginRenderer* renderer,
                                   ResultBlockIO& resultBlocks);

    /** Whether a clip name from a saved state is a plain file name: not empty, no path
        separator, not "." or "..". */
    static bool isPlainFileName (const juce::String& name);
};
} // namespace lyrax
