#include "analysis/constantq/FftwPlanCache.h"
#include "analysis/constantq/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <complex>
#include <thread>
#include <vector>

using namespace lyrax;

// Analyses on several threads ask for plans at once; each size is planned once and the
// same plan serves every thread.
TEST (FftwPlanCache, MakesEachPlanOnceForAllThreads)
{
    const std::vector<int> sizes { 64, 512, 4096, 32768 };
    std::vector<std::vector<fftwf_plan>> seen (6);
    std::vector<std::thread> threads;
    for (auto& plans : seen)
        threads.emplace_back ([&plans, &sizes] {
            for (int size : sizes)
            {
                plans.push_back (FftwPlanCache::getRealForward (size));
                plans.push_back (FftwPlanCache::getComplexInverse (size));
            }
        });
    for (auto& thread : threads)
        thread.join();

    for (const auto& plans : seen)
        EXPECT_EQ (plans, seen.front());
    for (const auto plan : seen.front())
        EXPECT_NE (plan, nullptr);
}

TEST (FftwPlanCache, PlansRunOnOtherBuffers)
{
    const int size = 256;
    AlignedBuffer<std::complex<float>> bins (size), samples (size);
    for (int i = 0; i < size; ++i)
        bins[static_cast<size_t> (i)] = i == 3 ? std::complex<float> (1.0f, 0.0f) : std::complex<float> {};

    fftwf_execute_dft (FftwPlanCache::getComplexInverse (size), reinterpret_cast<fftwf_complex*> (bins.get()),
                       reinterpret_cast<fftwf_complex*> (samples.get()));
    // One bin comes back as an unnormalised complex exponential of three cycles.
    for (int i = 0; i < size; i += 17)
        EXPECT_NEAR (std::arg (samples[static_cast<size_t> (i)] * std::conj (samples[0])),
                     std::remainder (2.0 * M_PI * 3.0 * i / size, 2.0 * M_PI), 1e-4);
    EXPECT_NEAR (std::abs (samples[100]), 1.0f, 1e-5f);
}
