#include "analysis/constantq/FftwPlanCache.h"

#include "analysis/constantq/AlignedBuffer.h"

#include <complex>

namespace lyrax
{
namespace
{
    // Estimated plans are made at once and give the same results on every run; measured
    // plans would stall the first analysis for a long time and gain little at these sizes.
    constexpr unsigned planFlags = FFTW_ESTIMATE;

    // Every call of FFTW's planner in this code, making or destroying a plan, takes it.
    // A mutex is trivially destructible here, so it outlives every cache.
    std::mutex& plannerLock()
    {
        static std::mutex lock;
        return lock;
    }
} // namespace

std::shared_ptr<FftwPlanCache> FftwPlanCache::acquire()
{
    static std::once_flag threadSafePlanner;
    std::call_once (threadSafePlanner, [] { fftwf_make_planner_thread_safe(); });

    // Held weakly: the users own the cache. Leaked on purpose so that a user that lives
    // past static destruction can still let its cache go.
    static auto* current = new std::weak_ptr<FftwPlanCache>();
    static std::mutex currentLock;

    const std::lock_guard<std::mutex> lock (currentLock);
    auto cache = current->lock();

    if (cache == nullptr)
    {
        cache.reset (new FftwPlanCache());
        *current = cache;
    }

    return cache;
}

FftwPlanCache::~FftwPlanCache()
{
    const std::lock_guard<std::mutex> lock (plannerLock());

    for (auto& entry : plans)
        if (entry.second != nullptr)
            fftwf_destroy_plan (entry.second);
}

fftwf_plan FftwPlanCache::getRealForward (int size)
{
    return getPlan (PlanKind::realForward, size);
}

fftwf_plan FftwPlanCache::getComplexInverse (int size)
{
    return getPlan (PlanKind::complexInverse, size);
}

fftwf_plan FftwPlanCache::getPlan (PlanKind kind, int size)
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    auto& plan = plans[{ kind, size }];

    if (plan != nullptr)
        return plan;

    if (kind == PlanKind::realForward)
    {
        AlignedBuffer<float> input (static_cast<size_t> (size));
        AlignedBuffer<std::complex<float>> output (static_cast<size_t> (size / 2 + 1));
        plan = fftwf_plan_dft_r2c_1d (size, input.get(), reinterpret_cast<fftwf_complex*> (output.get()), planFlags);
    }
    else
    {
        AlignedBuffer<std::complex<float>> input (static_cast<size_t> (size));
        AlignedBuffer<std::complex<float>> output (static_cast<size_t> (size));
        plan = fftwf_plan_dft_1d (size, reinterpret_cast<fftwf_complex*> (input.get()),
                                  reinterpret_cast<fftwf_complex*> (output.get()), FFTW_BACKWARD, planFlags);
    }

    return plan;
}
} // namespace lyrax
