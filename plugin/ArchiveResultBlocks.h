#pragma once

#include "plugin/ResultBlockIO.h"

namespace lyrax
{
/** The result blocks of the non-ARA saved state, written and read as the document archive
    writes and reads them. */
class ArchiveResultBlocks final : public ResultBlockIO
{
public:
    bool write (juce::OutputStream& stream, const AAudioToPitch::OutputResults* results) override;
    std::shared_ptr<AAudioToPitch::OutputResults> read (juce::InputStream& stream, int formatVersion) override;
    int minimumSize (int formatVersion) const override;
};
} // namespace lyrax
