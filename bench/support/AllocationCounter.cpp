// The global allocation functions of the benchmark programs, counting on an armed thread,
// and the wrappers of malloc, calloc, realloc, free and pthread_mutex_lock (linked with
// --wrap for each), which see the calls of every object linked into the program (JUCE's
// memory blocks allocate with malloc).

#include "bench/support/AllocationCounter.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// The linker's --wrap option resolves these names to the original functions. They need C linkage,
// as the linker matches the plain, unmangled names.
extern "C"
{
    void* __real_malloc (std::size_t size);
    void* __real_calloc (std::size_t count, std::size_t size);
    void* __real_realloc (void* pointer, std::size_t size);
    void __real_free (void* pointer);
    int __real_pthread_mutex_lock (pthread_mutex_t* mutex);
}

namespace
{
// Kept per thread, so that other threads' calls do not enter the figures and counting needs no
// lock or atomic of its own.
thread_local bool armed = false;
thread_local lyrax::bench::AllocationCounter::Counts threadCounts;

// Counts the usable size of the block, which can be larger than what was asked for. noteRelease()
// uses the same measure, so a block allocated and freed while armed cancels out exactly.
void noteAllocation (void* pointer) noexcept
{
    if (! armed || pointer == nullptr)
        return;
    ++threadCounts.allocations;
    threadCounts.liveBytes += (std::int64_t) malloc_usable_size (pointer);
    threadCounts.peakLiveBytes = std::max (threadCounts.peakLiveBytes, threadCounts.liveBytes);
}

// Must be called before the block is freed, as its size is read from the block itself. Blocks that
// were allocated before arming are subtracted too, so liveBytes is the net change since arming and
// can be negative.
void noteRelease (void* pointer) noexcept
{
    if (armed && pointer != nullptr)
    {
        ++threadCounts.frees;
        threadCounts.liveBytes -= (std::int64_t) malloc_usable_size (pointer);
    }
}

// Calls the original malloc directly, so that the wrapper does not count the block a second time.
// Size 0 becomes 1 because operator new has to return a non-null pointer even then.
void* allocate (std::size_t size)
{
    void* pointer = __real_malloc (size == 0 ? 1 : size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    noteAllocation (pointer);
    return pointer;
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    void* pointer = nullptr;
    // posix_memalign accepts no alignment smaller than a pointer's size, so a request for 4 is
    // raised to 8 on a 64-bit system.
    const auto align = std::max (sizeof (void*), static_cast<std::size_t> (alignment));
    if (posix_memalign (&pointer, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    noteAllocation (pointer);
    return pointer;
}

void release (void* pointer) noexcept
{
    noteRelease (pointer);
    __real_free (pointer);
}
} // namespace

namespace lyrax::bench
{
// Clears the calling thread's counts before switching on, so each armed stretch starts at zero.
// disarm() leaves them in place, to be read afterwards.
void AllocationCounter::arm() noexcept
{
    threadCounts = {};
    armed = true;
}

void AllocationCounter::disarm() noexcept
{
    armed = false;
}

AllocationCounter::Counts AllocationCounter::counts() noexcept
{
    return threadCounts;
}
} // namespace lyrax::bench

extern "C"
{
    // Counts each call, whether or not the thread has to wait for the mutex.
    int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (armed)
            ++threadCounts.lockCalls;
        return __real_pthread_mutex_lock (mutex);
    }

    void* __wrap_malloc (std::size_t size)
    {
        auto* pointer = __real_malloc (size);
        noteAllocation (pointer);
        return pointer;
    }

    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        auto* pointer = __real_calloc (count, size);
        noteAllocation (pointer);
        return pointer;
    }

    // The old block is noted first, because realloc may free it and its size could no longer be
    // read. A resize thus counts as one free and one allocation; a null pointer counts as an
    // allocation only.
    void* __wrap_realloc (void* pointer, std::size_t size)
    {
        noteRelease (pointer);
        auto* moved = __real_realloc (pointer, size);
        noteAllocation (moved);
        return moved;
    }

    void __wrap_free (void* pointer)
    {
        release (pointer);
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

// This form must report failure as null, and an exception leaving a noexcept function would end
// the program, so bad_alloc is caught here.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

// Every form of delete can share release(), since memory from malloc and from posix_memalign is
// freed alike. The size and alignment arguments are not needed.
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
