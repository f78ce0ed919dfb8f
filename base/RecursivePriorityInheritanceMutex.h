#pragma once

#include <pthread.h>

namespace lyrax
{
/** A recursive mutex with the priority-inheritance protocol: a low-priority thread that
    holds it runs at the priority of the highest thread waiting for it, so a background
    worker that holds it briefly never keeps the message thread waiting behind other
    work. The same thread may lock it again while holding it.

    Meets the standard Lockable requirements (use std::lock_guard / std::unique_lock).
    Neither copied nor moved.
*/
class RecursivePriorityInheritanceMutex
{
public:
    RecursivePriorityInheritanceMutex();
    ~RecursivePriorityInheritanceMutex();

    RecursivePriorityInheritanceMutex (const RecursivePriorityInheritanceMutex&) = delete;
    RecursivePriorityInheritanceMutex& operator= (const RecursivePriorityInheritanceMutex&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

private:
    pthread_mutex_t mutex;
};
} // namespace lyrax
