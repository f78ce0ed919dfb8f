#pragma once

#include <cstddef>
#include <cstdint>

namespace lyrax::bench
{
/** Counts what the armed thread allocates and which locks it takes, for the benchmark
    programs: they replace the global operator new and delete (AllocationCounter.cpp) and
    wrap malloc, calloc, realloc, free and pthread_mutex_lock at link time.

    Arm it on the measured thread around the measured work; other threads are not
    counted. The counts are the thread's own, read on the same thread.
*/
struct AllocationCounter
{
    struct Counts
    {
        std::int64_t allocations = 0; // operator new, malloc, calloc and realloc calls
        std::int64_t frees = 0;       // operator delete, free and realloc calls that release memory
        std::int64_t lockCalls = 0;   // pthread_mutex_lock calls, each a possible wait
        std::int64_t liveBytes = 0;   // allocated minus freed on this thread since arming
        std::int64_t peakLiveBytes = 0;
    };

    /** Starts counting on this thread from zero. */
    static void arm() noexcept;

    /** Stops counting; the counts stay readable. */
    static void disarm() noexcept;

    static Counts counts() noexcept;

    /** Arms for its lifetime. */
    struct Scope
    {
        Scope() noexcept { arm(); }
        ~Scope() { disarm(); }
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };
};
} // namespace lyrax::bench
