#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Checks a finished WAV file against what its header claims and mends the header when
    the disk took less than the writer believed it wrote (a buffer flush that failed on
    a full disk): the data chunk and the RIFF (or RF64) sizes are cut to the whole frames
    present and the file is truncated after them, so that every reader sees exactly the
    frames that are really there. Any thread; the file must not be open for writing.
*/
class WavHeaderRepair
{
public:
    struct Result
    {
        bool readable = false;     ///< a RIFF or RF64 WAVE file with a format and a data chunk
        bool mended = false;       ///< the header claimed more than the file held
        int64_t framesPresent = 0; ///< whole frames in the data chunk (after any mend)
    };

    /** Reads the header of `file` and mends it when needed. Not readable for anything
        that is not a regular file with a WAVE header. */
    static Result checkAndMend (const juce::File& file);
};
