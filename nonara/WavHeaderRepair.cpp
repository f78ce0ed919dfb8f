/*
 * Walks the chunks of a WAV file to find its frame size and sample data, then compares the data
 * size claimed with the bytes on disk. When bytes are lacking, the size fields are rewritten in
 * place and the file is cut after the last whole frame.
 */
#include "nonara/WavHeaderRepair.h"

#include <filesystem>
#include <system_error>

namespace
{
constexpr int64_t kChunkHeaderBytes = 8;

bool hasId (const char* bytes, const char* id)
{
    // Chunk ids are four bytes without a terminator, so string comparison would read too far.
    return std::memcmp (bytes, id, 4) == 0;
}

struct Layout
{
    bool rf64 = false;
    int64_t ds64Offset = -1; // start of the ds64 chunk's data
    int64_t dataOffset = -1; // start of the samples
    int64_t dataSize = 0;    // bytes the header claims
    int blockAlign = 0;
};

bool readLayout (juce::FileInputStream& in, int64_t fileSize, Layout& layout)
{
    char riff[12];
    if (in.read (riff, 12) != 12 || ! hasId (riff + 8, "WAVE"))
        return false;

    layout.rf64 = hasId (riff, "RF64");
    if (! layout.rf64 && ! hasId (riff, "RIFF"))
        return false;

    int64_t ds64DataSize = -1;
    int64_t position = 12;

    while (position + kChunkHeaderBytes <= fileSize)
    {
        in.setPosition (position);
        char id[4];
        if (in.read (id, 4) != 4)
            return false;
        // Read as unsigned so that sizes from 2 GB up stay positive.
        const auto size = (int64_t) (uint32_t) in.readInt();
        const auto body = position + kChunkHeaderBytes;

        if (hasId (id, "ds64"))
        {
            layout.ds64Offset = body;
            in.skipNextBytes (8); // RIFF size
            ds64DataSize = in.readInt64();
        }
        else if (hasId (id, "fmt "))
        {
            // The block align field follows 12 bytes of format tag, channels, sample rate and byte
            // rate.
            in.setPosition (body + 12);
            layout.blockAlign = (int) (uint16_t) in.readShort();
        }
        else if (hasId (id, "data"))
        {
            layout.dataOffset = body;
            layout.dataSize = (layout.rf64 && ds64DataSize >= 0) ? ds64DataSize : size;
            // The walk ends here, so the format chunk must come before the data; otherwise
            // blockAlign is still 0 and the file is refused.
            return layout.blockAlign > 0;
        }

        // Chunks are padded to even length: a size of 5 moves on by 6.
        position = body + size + (size & 1);
    }

    return false;
}

bool writeSizes (const juce::File& file, const Layout& layout, int64_t dataSize)
{
    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return false;

    // Counts everything after the first 8 bytes: samples at offset 44 and 1000 bytes of data give
    // 1036.
    const auto riffSize = layout.dataOffset - kChunkHeaderBytes + dataSize;

    if (layout.rf64)
    {
        if (layout.ds64Offset < 0)
            return false;
        out.setPosition (layout.ds64Offset);
        out.writeInt64 (riffSize);
        out.writeInt64 (dataSize);
    }
    else
    {
        out.setPosition (4);
        out.writeInt ((int) (uint32_t) riffSize);
        out.setPosition (layout.dataOffset - 4);
        out.writeInt ((int) (uint32_t) dataSize);
    }

    // truncate cuts at the current position, so the stream must stand at the new end of the data.
    out.setPosition (layout.dataOffset + dataSize);
    const bool truncated = out.truncate().wasOk();
    out.flush();
    return truncated && out.getStatus().wasOk();
}
} // namespace

WavHeaderRepair::Result WavHeaderRepair::checkAndMend (const juce::File& file)
{
    Result result;

    std::error_code error;
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return result;

    const auto fileSize = file.getSize();
    Layout layout;
    {
        // The inner scope closes the reader before writeSizes opens the same file.
        juce::FileInputStream in (file);
        if (in.failedToOpen() || ! readLayout (in, fileSize, layout))
            return result;
    }

    const auto present = std::max<int64_t> (0, fileSize - layout.dataOffset);
    result.readable = true;

    if (present >= layout.dataSize)
    {
        result.framesPresent = layout.dataSize / layout.blockAlign;
        return result;
    }

    // With 6-byte frames, 1000 bytes present make 166 frames; the file keeps 996 bytes of samples.
    const auto wholeFrames = present / layout.blockAlign;
    if (! writeSizes (file, layout, wholeFrames * layout.blockAlign))
    {
        result.readable = false;
        return result;
    }

    result.mended = true;
    result.framesPresent = wholeFrames;
    return result;
}
