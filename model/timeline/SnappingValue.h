#pragma once

#include <cstdint>

namespace zelk
{
/** A note length in quarter notes, as the editor's snap choices pass it. */
using NoteValue = double;
} // namespace zelk

/** The snap grids that the note editor, the ruler and the markers ask the song timeline
    for. The comment gives each value's grid length in quarter notes. */
enum SnappingValue : int32_t
{
    snapNone = 0,                 ///< no grid
    snapHalfAlt = 1,              ///< resolved to snapHalf
    snapFlagged = 2,              ///< a flagged snap choice: no grid
    snapHalf = 3,                 ///< 2
    snapQuarter = 4,              ///< 1
    snapIfCloseToBar = 5,         ///< delegates to SongDataModel::SnapIfCloseToBar
    snapUseSongSetting = 6,       ///< the song's current snap value
    snapQuarterAlt = 7,           ///< resolved to snapQuarter
    snapEighth = 8,               ///< 1/2
    snapSixteenth = 9,            ///< 1/4
    snapThirtySecond = 10,        ///< 1/8
    snapSixtyFourth = 11,         ///< 1/16
    snapHundredTwentyEighth = 12, ///< 1/32
    snapHalfTriplet = 13,         ///< 4/3
    snapQuarterTriplet = 14,      ///< 2/3
    snapEighthTriplet = 15,       ///< 1/3
    snapSixteenthTriplet = 16,    ///< 1/6
    snapThirtySecondTriplet = 17, ///< 1/12
    snapSixtyFourthTriplet = 18   ///< 1/24
};
