#pragma once

#include <juce_core/juce_core.h>

namespace DrumMidi
{
/** Enters an inter-process lock for its lifetime, waiting at most a given time.
    juce::InterProcessLock::ScopedLockType waits without limit. */
class ScopedInterProcessLock
{
public:
    ScopedInterProcessLock (juce::InterProcessLock& lockToEnter, int timeoutMilliseconds)
        : lock (lockToEnter),
          entered (lockToEnter.enter (timeoutMilliseconds))
    {
    }

    ~ScopedInterProcessLock()
    {
        if (entered)
            lock.exit();
    }

    bool isLocked() const noexcept { return entered; }

private:
    juce::InterProcessLock& lock;
    const bool entered;

    JUCE_DECLARE_NON_COPYABLE (ScopedInterProcessLock)
};
} // namespace DrumMidi
