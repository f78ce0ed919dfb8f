#pragma once

#include "model/core/AAudioToPitch.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace lyrax
{
/** Writes and reads one analysis result block of a saved state, in the layout of the
    document archive. Used on the host's or the message thread; no state of its own.
*/
class ResultBlockIO
{
public:
    virtual ~ResultBlockIO() = default;

    /** Writes the block; false at the first failed write, and for null results. */
    virtual bool write (juce::OutputStream& stream, const AAudioToPitch::OutputResults* results) = 0;

    /** Reads a block written for the saved state's format version (older versions have
        older layouts); null, with a log line, when the block is damaged. */
    virtual std::shared_ptr<AAudioToPitch::OutputResults> read (juce::InputStream& stream, int formatVersion) = 0;

    /** The fewest bytes a block of that format version can take. */
    virtual int minimumSize (int formatVersion) const = 0;
};
} // namespace lyrax
