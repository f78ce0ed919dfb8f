#pragma once

#include <cstdint>
#include <vector>

namespace zelk
{
/** The bar signatures of a song as the ARA timeline keeps them. */
class BarSignatureMap
{
public:
    /** A signature in force from a quarter-note position on. */
    struct TimePoint
    {
        double position = 0.0; ///< quarter notes
        int32_t numerator = 4;
        int32_t denominator = 4;
    };

    /** Sorts by position, keeping the order of points at one position. */
    static void sortByTime (std::vector<TimePoint>& points);
};
} // namespace zelk
