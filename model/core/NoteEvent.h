#pragma once

#include <cstdint>
#include <vector>

/** One note or drum hit, as the decoders make it and the note editor edits it.

    Times are seconds from the start of the analysed audio; frames are analysis frames
    of that audio. A drum hit lasts one frame and has no pitch offsets.
*/
struct NoteEvent
{
    int32_t startFrame = 0;           ///< first analysis frame (a drum hit's onset frame)
    int32_t endFrame = 0;             ///< frame after the last frame of the note
    int32_t note = 0;                 ///< MIDI note number
    float velocity = 0.0f;            ///< 0 .. 1
    std::vector<int8_t> pitchOffsets; ///< one signed offset per frame, drawn as a pitch line
    float startSecs = 0.0f;
    float endSecs = 0.0f;
    bool reservedFlag1 = false; ///< kept and copied, never read
    bool reservedFlag2 = false;
    bool reservedFlag3 = false;
    float amplitude = 1.0f; ///< onset strength or amplitude; 1 when none is known

    float getDurationSecs() const noexcept { return endSecs - startSecs; }
};
