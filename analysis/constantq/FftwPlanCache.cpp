#include "analysis/constantq/FftwPlanCache.h"

#include "analysis/constantq/AlignedBuffer.h"

#include <complex>
#include <map>
#include <mutex>
#include <utility>

namespace lyrax
{
namespace
{
    // Estimated plans are made at once and give the same results on every run; measured
    // plans would stall the first analysis for a long time and gain little at these sizes.
    constexpr unsigned planFlags = FFTW_ESTIMATE;

    enum class PlanKind
    {
        realForward,
        complexInverse
    };

    fftwf_plan makePlan (PlanKind kind, int size)
    {
        if (kind == PlanKind::realForward)
        {
            AlignedBuffer<float> input (static_cast<size_t> (size));
            AlignedBuffer<std::complex<float>> output (static_cast<size_t> (size / 2 + 1));
            return fftwf_plan_dft_r2c_1d (size, input.get(), reinterpret_cast<fftwf_complex*> (output.get()), planFlags);
        }

        AlignedBuffer<std::complex<float>> input (static_cast<size_t> (size));
        AlignedBuffer<std::complex<float>> output (static_cast<size_t> (size));
        return fftwf_plan_dft_1d (size, reinterpret_cast<fftwf_complex*> (input.get()),
                                  reinterpret_cast<fftwf_complex*> (output.get()), FFTW_BACKWARD, planFlags);
    }

    fftwf_plan getPlan (PlanKind kind, int size)
    {
        static std::mutex plannerLock;
        static std::map<std::pair<PlanKind, int>, fftwf_plan> plans;

        const std::lock_guard<std::mutex> lock (plannerLock);
        auto& plan = plans[{ kind, size }];
        if (plan == nullptr)
            plan = makePlan (kind, size);
        return plan;
    }
} // namespace

fftwf_plan FftwPlanCache::getRealForward (int size)
{
    return getPlan (PlanKind::realForward, size);
}

fftwf_plan FftwPlanCache::getComplexInverse (int size)
{
    return getPlan (PlanKind::complexInverse, size);
}
} // namespace lyrax
