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
    const auto cache = FftwPlanCache::acquire();
    const std::vector<int> sizes { 64, 512, 4096, 32768 };
    std::vector<std::vector<fftwf_plan>> seen (6);
    std::vector<std::thread> threads;
    for (auto& plans : seen)
        threads.emplace_back ([&plans, &sizes] {
            const auto own = FftwPlanCache::acquire();
            for (int size : sizes)
            {
                plans.push_back (own->getRealForward (size));
                plans.push_back (own->getComplexInverse (size));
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

    fftwf_execute_dft (FftwPlanCache::acquire()->getComplexInverse (size), reinterpret_cast<fftwf_complex*> (bins.get()),
                       reinterpret_cast<fftwf_complex*> (samples.get()));
    // One bin comes back as an unnormalised complex exponential of three cycles.
    for (int i = 0; i < size; i += 17)
        EXPECT_NEAR (std::arg (samples[static_cast<size_t> (i)] * std::conj (samples[0])),
                     std::remainder (2.0 * M_PI * 3.0 * i / size, 2.0 * M_PI), 1e-4);
    EXPECT_NEAR (std::abs (samples[100]), 1.0f, 1e-5f);
}

// The plans go with the last user of the cache (the leak checker of the sanitizer build
// sees any plan left behind); the next user gets a fresh cache whose plans work.
TEST (FftwPlanCache, LivesWhileAUserHoldsItAndGoesWithTheLast)
{
    auto first = FftwPlanCache::acquire();
    auto second = FftwPlanCache::acquire();
    EXPECT_EQ (first, second);
    ASSERT_NE (first->getRealForward (1024), nullptr);

    const std::weak_ptr<FftwPlanCache> watched = first;
    first.reset();
    EXPECT_FALSE (watched.expired());
    second.reset();
    EXPECT_TRUE (watched.expired());

    // Users come and go on several threads while others plan and execute.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t] {
            for (int round = 0; round < 20; ++round)
            {
                const auto cache = FftwPlanCache::acquire();
                const int size = 64 << ((t + round) % 4);
                AlignedBuffer<float> input (static_cast<size_t> (size));
                AlignedBuffer<std::complex<float>> output (static_cast<size_t> (size / 2 + 1));
                for (int i = 0; i < size; ++i)
                    input[static_cast<size_t> (i)] = 1.0f;
                fftwf_execute_dft_r2c (cache->getRealForward (size), input.get(), reinterpret_cast<fftwf_complex*> (output.get()));
                EXPECT_NEAR (output[0].real(), static_cast<float> (size), 1e-3f);
            }
        });
    for (auto& thread : threads)
        thread.join();
}
