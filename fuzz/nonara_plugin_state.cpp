// The plug-in's saved state without ARA, as a host hands it back: the song section, the
// edited track, its clips with their result blocks and the track's settings, restored into
// a fresh document state.

#include "fuzz/FuzzSupport.h"
#include "plugin/ArchiveResultBlocks.h"
#include "plugin/NonAraPersistIO.h"
#include "plugin/NonAraStateAdapter.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();
    lyrax::ArchiveResultBlocks blocks;
    lyrax::NonAraStateAdapter state;
    juce::MemoryInputStream input (data, size, false);
    lyrax::NonAraPersistIO::RestoreFromStream (state, input, nullptr, blocks);
    return 0;
}
