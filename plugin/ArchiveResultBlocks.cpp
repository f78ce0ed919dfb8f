/*
 * Adds no bytes, checks or state of its own: each call goes straight to PersistIO, so a change to
 * the block format there also changes what saved plug-in states contain.
 */
#include "plugin/ArchiveResultBlocks.h"

#include "ara/PersistIO.h"

namespace lyrax
{
bool ArchiveResultBlocks::write (juce::OutputStream& stream, const AAudioToPitch::OutputResults* results)
{
    return PersistIO::writeAudioToPitchData (stream, results, false);
}

std::shared_ptr<AAudioToPitch::OutputResults> ArchiveResultBlocks::read (juce::InputStream& stream, int formatVersion)
{
    return PersistIO::readAudioToPitchResults (stream, formatVersion);
}

int ArchiveResultBlocks::minimumSize (int formatVersion) const
{
    return PersistIO::smallestBlockSize (formatVersion);
}
} // namespace lyrax
