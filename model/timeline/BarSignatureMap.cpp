/*
 * Orders bar signatures by quarter position with a stable sort, so ties keep their input order.
 */
#include "model/timeline/BarSignatureMap.h"

#include <algorithm>

namespace zelk
{
void BarSignatureMap::sortByTime (std::vector<TimePoint>& points)
{
    std::stable_sort (points.begin(), points.end(), [] (const TimePoint& a, const TimePoint& b) { return a.position < b.position; });
}
} // namespace zelk
