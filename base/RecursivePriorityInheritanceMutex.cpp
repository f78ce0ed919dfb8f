#include "base/RecursivePriorityInheritanceMutex.h"

#include <juce_core/juce_core.h>

namespace lyrax
{
RecursivePriorityInheritanceMutex::RecursivePriorityInheritanceMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);

    // Without the protocol the mutex still works, only without the priority boost.
    if (pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT) != 0)
        juce::Logger::writeToLog ("A mutex could not use priority inheritance; it works without it.");

    const auto result = pthread_mutex_init (&mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
    jassert (result == 0); // only fails when the system is out of resources
    juce::ignoreUnused (result);
}

RecursivePriorityInheritanceMutex::~RecursivePriorityInheritanceMutex()
{
    pthread_mutex_destroy (&mutex);
}

void RecursivePriorityInheritanceMutex::lock() noexcept
{
    const auto result = pthread_mutex_lock (&mutex);
    jassert (result == 0); // a failure here means the mutex was destroyed or corrupted
    juce::ignoreUnused (result);
}

bool RecursivePriorityInheritanceMutex::try_lock() noexcept
{
    return pthread_mutex_trylock (&mutex) == 0;
}

void RecursivePriorityInheritanceMutex::unlock() noexcept
{
    pthread_mutex_unlock (&mutex);
}
} // namespace lyrax
