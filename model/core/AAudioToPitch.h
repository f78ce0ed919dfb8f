#pragma once

#include "model/core/Block2d.h"
#include "model/core/NoteEventList.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

/** The base of an analysis's display geometry, and home of the analysis result record.

    OutputResults is the result of one analysis of one clip, shared by std::shared_ptr
    between the results cache, the analysis tasks, the saved state and the note editor.
*/
class AAudioToPitch
{
public:
    struct OutputResults
    {
        /** Named activation matrices; the drum analysis stores "onset" and "velocity". */
        std::map<std::string, std::shared_ptr<Block2d<float>>> activations;
        std::shared_ptr<NoteEventList> notes;        ///< the visible notes
        std::shared_ptr<NoteEventList> hiddenNotes;  ///< outside the clip's window or below the threshold
        float noteThreshold = 0.1f;                  ///< sensitivity (drums) or amplitude threshold
        bool reservedResultFlag = false;
        bool isDrumResult = false;
        int32_t reservedCount = 1;
        std::optional<std::array<float, 9>> classThresholdsUsed;
        double clipLengthSecs = 0.0;                 ///< length of the analysed audio
        double timelineStartSecs = 0.0;              ///< the clip on the host timeline
        double timelineEndSecs = 0.0;
        double audioStartSecs = 0.0;                 ///< the clip's window inside the analysed audio
        double audioEndSecs = 0.0;
        float extraValue = 0.0f;
        int32_t extraIndex = 0;
        uint32_t clipColour = 0xffffffffu;           ///< ARGB
    };

    virtual ~AAudioToPitch() = default;

    /** Re-splits the notes of a result between `notes` and `hiddenNotes` for its current
        window: a note is visible when it overlaps the window (touching an edge is not
        overlapping). Notes hidden for their amplitude stay hidden. Message thread. */
    static void FilterEventsInSubSection (OutputResults* results);
};
