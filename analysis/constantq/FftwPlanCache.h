#pragma once

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace lyrax
{
/** The single-precision FFTW plans of the process.

    FFTW's planner is not thread-safe, but executing one plan on different arrays from
    several threads at once is. So every plan is made here, under one process-wide
    lock, once per kind and size, and kept while the cache lives; analyses on any thread
    execute them with FFTW's new-array functions on their own buffers, which must come
    from AlignedBuffer. Nothing else in the program may call the planner.

    There is one cache at a time, shared by whoever executes its plans: it is made when
    the first user acquires it and destroys its plans when the last user lets it go, so
    an unloaded plug-in leaves no plan behind. FFTW's own planner lock is switched on as
    well, so that other copies of this code in the process (another plug-in format of
    the same product) may make and destroy plans on other threads at the same time.
*/
class FftwPlanCache
{
public:
    /** The cache, made when nobody holds it. Any thread. */
    static std::shared_ptr<FftwPlanCache> acquire();

    /** Destroys every plan. */
    ~FftwPlanCache();

    /** Real input of `size` samples to size / 2 + 1 complex bins, out of place. */
    fftwf_plan getRealForward (int size);

    /** Complex inverse (unnormalised) transform of `size` bins, out of place. */
    fftwf_plan getComplexInverse (int size);

private:
    enum class PlanKind
    {
        realForward,
        complexInverse
    };

    FftwPlanCache() = default;
    fftwf_plan getPlan (PlanKind kind, int size);

    std::map<std::pair<PlanKind, int>, fftwf_plan> plans; // guarded by the planner lock
};
} // namespace lyrax
