/*
 * Keeps the song's snap choice and moves times in seconds onto its grid, which is measured in
 * quarter notes. GetSnappingSetting resolves a requested value, gridOf gives its grid length, and
 * SnapTimeToSnapping converts the time to quarters, rounds it and converts it back through two
 * replaceable functions. SetSnapToNoteValue goes the other way, deriving the snap value from a
 * length before it tells the listeners. Several virtual methods answer with fixed defaults that a
 * subclass can override.
 */
#include "model/timeline/SongDataModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
/** The grid length in quarter notes of a resolved snap value; none for values without a grid. */
std::optional<double> gridOf (SnappingValue v)
{
    // With no default case, a compiler that warns about unhandled enumerators points here when a
    // snap value is added.
    switch (v)
    {
        case snapHalf:
            return 2.0;
        case snapQuarter:
            return 1.0;
        case snapEighth:
            return 0.5;
        case snapSixteenth:
            return 0.25;
        case snapThirtySecond:
            return 0.125;
        case snapSixtyFourth:
            return 0.0625;
        case snapHundredTwentyEighth:
            return 0.03125;
        case snapHalfTriplet:
            return 4.0 / 3.0;
        case snapQuarterTriplet:
            return 2.0 / 3.0;
        case snapEighthTriplet:
            return 1.0 / 3.0;
        case snapSixteenthTriplet:
            return 1.0 / 6.0;
        case snapThirtySecondTriplet:
            return 1.0 / 12.0;
        case snapSixtyFourthTriplet:
            return 1.0 / 24.0;
        case snapNone:
        case snapHalfAlt:
        case snapFlagged:
        case snapIfCloseToBar:
        case snapUseSongSetting:
        case snapQuarterAlt:
            break;
    }
    return std::nullopt;
}

// The inverse of gridOf: a length changed there must change here too, or a choice stored by length
// would snap to a different grid.
struct NoteValueMapping
{
    SnappingValue value;
    double length;
};

/** The snap values of the editor's choice lengths, searched in this order. */
const std::array<NoteValueMapping, 13> mappings { {
    { snapHalf, 2.0 },
    { snapQuarter, 1.0 },
    { snapEighth, 0.5 },
    { snapSixteenth, 0.25 },
    { snapThirtySecond, 0.125 },
    { snapSixtyFourth, 0.0625 },
    { snapHundredTwentyEighth, 0.03125 },
    { snapHalfTriplet, 4.0 / 3.0 },
    { snapQuarterTriplet, 2.0 / 3.0 },
    { snapEighthTriplet, 1.0 / 3.0 },
    { snapSixteenthTriplet, 1.0 / 6.0 },
    { snapThirtySecondTriplet, 1.0 / 12.0 },
    { snapSixtyFourthTriplet, 1.0 / 24.0 },
} };

// Thirds have no exact binary form, so lengths are compared with a tolerance. The closest two
// entries, 1/24 and 1/32, differ by about 0.01, so at most one can match.
constexpr double noteValueTolerance = 1e-9;

SnappingValue snappingForNoteValue (zelk::NoteValue length)
{
    for (const auto& m : mappings)
        if (std::abs (m.length - length) < noteValueTolerance)
            return m.value;

    return snapUseSongSetting; // a length in no table follows the song's setting
}
} // namespace

//==============================================================================
SongDataModel::KeySignature SongDataModel::DefaultKeySignature()
{
    return { 0.0, "C", "C Ionion", MusicU::Sharps };
}

// The lambdas call pure virtual methods, so they must not run before the subclass is constructed.
// They hold `this`, which stays valid because the model can't be copied.
SongDataModel::SongDataModel()
    : keySignatures { DefaultKeySignature() },
      secondsToQuarters ([this] (double seconds) { return secondsToQuarterNotes (seconds); }),
      quartersToSeconds ([this] (double quarters) { return quarterNotesToSeconds (quarters); })
{
}

SongDataModel::~SongDataModel() = default;

//==============================================================================
SnappingValue SongDataModel::GetSnapping() const
{
    return snapping;
}

SnappingValue SongDataModel::GetSnappingSetting (SnappingValue v)
{
    if (v == snapQuarterAlt)
        return snapQuarter;

    if (v == snapUseSongSetting)
        v = snapping;

    // Tested last so that a song setting of snapHalfAlt, fetched just above, becomes snapHalf as
    // well.
    return v == snapHalfAlt ? snapHalf : v;
}

float SongDataModel::SnapTimeToSnapping (double seconds, SnappingValue v, double closeness)
{
    const auto s = GetSnappingSetting (v);

    if (s == snapIfCloseToBar)
        return static_cast<float> (SnapIfCloseToBar (seconds, closeness));

    const auto grid = gridOf (s);

    // Without a grid, or with either conversion unset, the time goes back unchanged apart from the
    // narrowing to float.
    if (! grid.has_value() || ! secondsToQuarters || ! quartersToSeconds)
        return static_cast<float> (seconds);

    const auto g = *grid;
    const auto q = secondsToQuarters (seconds);
    // Counts grid cells from the offset. With a grid of 0.5 and no offset, quarter 1.3 gives 2.6,
    // which mode 0 rounds to 3, so w becomes 1.5.
    auto k = (q - snapSettings.gridOffset) / g;

    switch (snapSettings.roundingMode)
    {
        case 0:
            // A tie goes up, below zero too: -2.5 becomes -2.
            k = std::floor (k + 0.5);
            break;
        case 1:
            k = std::floor (k);
            break;
        case 2:
            k = std::ceil (k);
            break;
        default:
            break;
    }

    auto w = k * g + snapSettings.gridOffset;

    if (snapSettings.swing > 0.0)
    {
        // The period is a divisor below, so zero or less falls back to 0.5.
        const auto period = snapSettings.swingPeriod > 0.0 ? snapSettings.swingPeriod : 0.5;
        const auto amount = std::min (snapSettings.swing, 1.0);
        const auto periodStart = std::floor (w / period) * period;
        const auto offset = w - periodStart;
        const auto half = period / 2.0;

        // The first half of each period is compressed and the second stretched, so
        // every second grid point moves later.
        w = offset < half ? periodStart + offset * (1.0 - amount / 2.0)
                          : periodStart + half + (offset - half) * (1.0 + amount / 2.0);
    }

    // Strength 0 keeps the time and 1 reaches the target; at 0.5, quarter 1.3 with target 1.5 ends
    // at 1.4. The clamp prevents overshooting.
    const auto t = std::clamp (snapSettings.strength, 0.0, 1.0);
    return static_cast<float> (quartersToSeconds (q + (w - q) * t));
}

void SongDataModel::SetSnapping (SnappingValue v, juce::UndoManager*)
{
    snapping = v;
    snapFlag = (v == snapFlagged);
    // Taken from the resolved value: snapQuarterAlt stores 1.0 and snapNone clears the length.
    // snapLabel keeps its earlier text.
    snapNoteValue = gridOf (GetSnappingSetting (v));
}

int SongDataModel::GetSnappingAsNumBarSubdivisions (int beatsPerBar, SnappingValue v)
{
    const auto n = beatsPerBar;

    switch (GetSnappingSetting (v))
    {
        case snapHalf:
            return 2;
        case snapQuarter:
            return n;
        case snapEighth:
            return 2 * n;
        case snapSixteenth:
            return 4 * n;
        case snapThirtySecond:
            return 8 * n;
        case snapSixtyFourth:
            return 16 * n;
        case snapHundredTwentyEighth:
            return 32 * n;
        case snapHalfTriplet:
            return 3;
        case snapQuarterTriplet:
            return 6;
        case snapEighthTriplet:
            return 3 * n;
        case snapSixteenthTriplet:
            return 6 * n;
        case snapThirtySecondTriplet:
            return 12 * n;
        case snapSixtyFourthTriplet:
            return 24 * n;
        case snapNone:
        case snapHalfAlt:
        case snapFlagged:
        case snapIfCloseToBar:
        case snapUseSongSetting:
        case snapQuarterAlt:
            break;
    }
    // A value without a grid counts the whole bar as one cell, which also gives callers that
    // divide by the count a non-zero divisor.
    return 1;
}

float SongDataModel::GetSnappingDivisionLength (double, SnappingValue)
{
    return 0.25f;
}

bool SongDataModel::HasFixedSnapGrid()
{
    // Resolved first, so that snapHalfAlt counts as a grid too.
    return gridOf (GetSnappingSetting (GetSnapping())).has_value();
}

double SongDataModel::SnapIfCloseToBar (double seconds, double)
{
    return seconds;
}

bool SongDataModel::IsShowingGrid() const
{
    return showGrid;
}

void SongDataModel::SetShowGrid (bool shouldShowGrid)
{
    showGrid = shouldShowGrid;
}

float SongDataModel::GetGlobalBpm()
{
    return 120.0f;
}

arakit::MusicalContext* SongDataModel::GetMusicalContext()
{
    return nullptr;
}

//==============================================================================
void SongDataModel::SetSnapToNoteValue (std::optional<zelk::NoteValue> length, bool flag, juce::String label)
{
    snapNoteValue = length;
    snapFlag = flag;
    snapLabel = std::move (label);

    // The flag outranks the length: a flagged choice has no grid, though its length stays readable
    // through GetSnapNoteValue.
    if (flag)
        snapping = snapFlagged;
    else if (! length.has_value())
        snapping = snapNone;
    else
        snapping = snappingForNoteValue (*length);

    // Told last, because listeners run synchronously and may read the fields set above.
    listeners.call ([] (Listener& l) { l.onSnappingChanged(); });
}

void SongDataModel::addListener (Listener* listener)
{
    listeners.add (listener);
}

void SongDataModel::removeListener (Listener* listener)
{
    listeners.remove (listener);
}
