#pragma once

#include <juce_core/juce_core.h>

/** Access for the renderers to the document's processing lock, which the document
    controller holds for writing while the host edits the document or changes an audio
    source's sample access.

    The renderers call getProcessingLock on the audio thread; it never waits.
*/
class ProcessingLockInterface
{
public:
    /** A read hold on a processing lock, tried once when made and left when destroyed
        if it was obtained. Lives on the stack of the thread that made it. */
    class ScopedTryReadLock
    {
    public:
        explicit ScopedTryReadLock (const juce::ReadWriteLock& lockToTry) noexcept
            : lock (&lockToTry),
              locked (lockToTry.tryEnterRead())
        {
        }

        ~ScopedTryReadLock()
        {
            if (locked)
                lock->exitRead();
        }

        ScopedTryReadLock (const ScopedTryReadLock&) = delete;
        ScopedTryReadLock& operator= (const ScopedTryReadLock&) = delete;

        /** Whether the read lock was obtained; when not, the document is being changed. */
        bool isLocked() const noexcept { return locked; }

        const juce::ReadWriteLock* getLock() const noexcept { return lock; }

    private:
        const juce::ReadWriteLock* lock;
        bool locked;
    };

    virtual ~ProcessingLockInterface() = default;

    virtual ScopedTryReadLock getProcessingLock() = 0;
};
