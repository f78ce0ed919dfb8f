/*
 * Turns inotify events of one folder into per-file notifications on the message thread.
 * watchFolder() opens the descriptors and hands them to a Worker, whose thread polls, merges
 * events by file name and posts the batches that are due. Each batch reaches deliver() through a
 * shared Delivery, whose lock and watcher pointer decide whether the watcher may still be called.
 * stopWatching() clears that pointer first and then joins the thread, so a batch posted in between
 * finds no watcher.
 */
#include "platform/FileSystemWatcher.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace lyrax
{
namespace
{
    using Clock = std::chrono::steady_clock;
    using Batch = std::vector<std::pair<juce::String, FileSystemWatcher::FileSystemEvent>>;

    // Reads errno, so it has to run before another system call can overwrite it.
    juce::String lastErrorText()
    {
        return juce::String (std::strerror (errno));
    }

    // The events we ask for. Closing a file after writing is left out: a write already
    // reports a modification, and a file created empty then reads as created.
    constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

    // Maps a mask to one kind, the first match winning. When it returns false, `event` has not
    // been written and must not be read.
    bool eventFromMask (uint32_t mask, FileSystemWatcher::FileSystemEvent& event)
    {
        if ((mask & IN_CREATE) != 0)
            event = FileSystemWatcher::fileCreated;
        else if ((mask & IN_DELETE) != 0)
            event = FileSystemWatcher::fileDeleted;
        else if ((mask & IN_MOVED_FROM) != 0)
            event = FileSystemWatcher::fileRenamedOldName;
        else if ((mask & IN_MOVED_TO) != 0)
            event = FileSystemWatcher::fileRenamedNewName;
        else if ((mask & (IN_MODIFY | IN_ATTRIB)) != 0)
            event = FileSystemWatcher::fileUpdated;
        else
            return false;

        return true;
    }
} // namespace

// Carries batches from the worker thread to the message thread. The watcher clears
// `watcher` under the lock when it stops, so batches still in the message queue do nothing.
struct FileSystemWatcher::Delivery
{
    // Held during a whole delivery, so clearing `watcher` from another thread waits until the
    // running callbacks have returned.
    std::mutex lock;
    FileSystemWatcher* watcher = nullptr;
};

// One inotify watch and the thread that reads it, coalesces per file and posts batches.
class FileSystemWatcher::Worker
{
public:
    Worker (int inotifyToUse, int wakeToUse, juce::File folderToWatch, std::shared_ptr<Delivery> deliveryToUse, int coalesce)
        : inotifyFd (inotifyToUse),
          wakeFd (wakeToUse),
          folder (std::move (folderToWatch)),
          delivery (std::move (deliveryToUse)),
          coalesceMilliseconds (coalesce),
          thread ([this] { run(); })
    {
    }

    ~Worker()
    {
        // The flag is set before the wake-up write, so the thread sees it as soon as poll()
        // returns. Without the write, a poll() with nothing pending could sleep forever and join()
        // would hang.
        stopRequested = true;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
        // The descriptors are closed only after the join, because the thread may use them until
        // then.
        thread.join();
        ::close (inotifyFd);
        ::close (wakeFd);
    }

    void setCoalesce (int milliseconds) { coalesceMilliseconds = milliseconds; }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    struct Pending
    {
        juce::String name;
        FileSystemEvent event;
        Clock::time_point due;
    };

    void run()
    {
        while (! stopRequested)
        {
            // The wake descriptor is never read: it is written once, when the loop is about to
            // end.
            pollfd fds[2] = { { inotifyFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
            const int ready = ::poll (fds, 2, millisecondsToNextDue());

            if (stopRequested)
                break;

            if (ready < 0 && errno != EINTR)
            {
                juce::Logger::writeToLog ("Stopped watching the folder " + folder.getFullPathName() + ": " + lastErrorText() + ".");
                break;
            }

            if (ready > 0 && (fds[0].revents & POLLIN) != 0)
                readEvents();

            // Runs after a timeout and after an interrupted poll() too, since a window can end
            // without any new event.
            postDueEvents();
        }
    }

    int millisecondsToNextDue() const
    {
        // With nothing pending, poll() waits without a time limit.
        if (pending.empty())
            return -1;

        auto earliest = pending.front().due;
        for (const auto& p : pending)
            earliest = std::min (earliest, p.due);

        // The cast drops fractions, so 1 is added to avoid waking just before the window ends: 4.6
        // ms left becomes 4, then 5. Overdue entries give 0, and a wait cut to 60000 simply goes
        // round the loop again.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (earliest - Clock::now()).count();
        return static_cast<int> (juce::jlimit<long long> (0, 60000, wait + 1));
    }

    void readEvents()
    {
        alignas (inotify_event) char buffer[4096];

        // The descriptor is non-blocking, so reading goes on until the queue is empty and read()
        // returns -1.
        for (;;)
        {
            const auto length = ::read (inotifyFd, buffer, sizeof (buffer));
            if (length <= 0)
                return;

            for (ssize_t offset = 0; offset + static_cast<ssize_t> (sizeof (inotify_event)) <= length;)
            {
                const auto* e = reinterpret_cast<const inotify_event*> (buffer + offset);
                // Records vary in size: `len` counts the name and its padding bytes. The offset
                // moves on before the record is examined, so skipped ones are stepped over as
                // well.
                offset += static_cast<ssize_t> (sizeof (inotify_event) + e->len);

                FileSystemEvent event;
                // Events about the folder itself carry no name and are dropped here.
                if (e->len > 0 && eventFromMask (e->mask, event))
                    note (juce::String::fromUTF8 (e->name), event);
            }
        }
    }

    // Merges an event into the file's pending entry, or opens a new one. An existing entry keeps
    // its due time, so steady writing cannot postpone the report: with a 100 ms window, events at
    // 0 and 80 ms are reported together at about 100 ms.
    void note (const juce::String& name, FileSystemEvent event)
    {
        for (auto& p : pending)
        {
            if (p.name == name)
            {
                // Writes that follow a creation or a move-in belong to it.
                const bool keepsArrival = event == fileUpdated && (p.event == fileCreated || p.event == fileRenamedNewName);
                if (! keepsArrival)
                    p.event = event;
                return;
            }
        }

        pending.push_back ({ name, event, Clock::now() + std::chrono::milliseconds (coalesceMilliseconds.load()) });
    }

    void postDueEvents()
    {
        const auto now = Clock::now();
        Batch batch;

        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->due <= now)
            {
                batch.emplace_back (it->name, it->event);
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }

        if (batch.empty())
            return;

        // The lambda owns copies of the folder and the shared Delivery, so it can run after the
        // Worker is gone.
        juce::MessageManager::callAsync ([target = delivery, dir = folder, events = std::move (batch)] {
            const std::lock_guard<std::mutex> lock (target->lock);
            if (target->watcher != nullptr)
                target->watcher->deliver (dir, events);
        });
    }

    const int inotifyFd;
    const int wakeFd;
    const juce::File folder;
    const std::shared_ptr<Delivery> delivery;
    // Atomic because the message thread may change it while the worker reads it; entries already
    // pending keep their due time.
    std::atomic<int> coalesceMilliseconds;
    std::atomic<bool> stopRequested { false };
    std::vector<Pending> pending; // worker thread only
    // Must stay the last member: members are initialised in declaration order, and the thread uses
    // the others as soon as it starts.
    std::thread thread;
};

FileSystemWatcher::FileSystemWatcher() = default;

FileSystemWatcher::~FileSystemWatcher()
{
    stopWatching();
}

juce::Result FileSystemWatcher::watchFolder (const juce::File& folder)
{
    // The old watch ends first, so a failure below leaves no folder watched.
    stopWatching();

    const int inotifyFd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0)
        return juce::Result::fail ("Cannot watch the folder " + folder.getFullPathName() + ": " + lastErrorText() + ".");

    if (::inotify_add_watch (inotifyFd, folder.getFullPathName().toRawUTF8(), watchMask) < 0)
    {
        // The reason is saved before close(), which may change errno.
        const auto reason = lastErrorText();
        ::close (inotifyFd);
        return juce::Result::fail ("Cannot watch the folder " + folder.getFullPathName() + ": " + reason + ".");
    }

    const int wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0)
    {
        const auto reason = lastErrorText();
        ::close (inotifyFd);
        return juce::Result::fail ("Cannot watch the folder " + folder.getFullPathName() + ": " + reason + ".");
    }

    delivery = std::make_shared<Delivery>();
    delivery->watcher = this;
    // From here the Worker owns both descriptors and closes them. Closing the inotify one also
    // removes the watch, so its id is not kept.
    worker = std::make_unique<Worker> (inotifyFd, wakeFd, folder, delivery, coalesceMilliseconds);
    return juce::Result::ok();
}

void FileSystemWatcher::stopWatching()
{
    if (delivery != nullptr)
    {
        const std::lock_guard<std::mutex> lock (delivery->lock);
        delivery->watcher = nullptr;
    }

    // The lock is already released here; joining the thread does not need it.
    worker.reset();
    delivery.reset();
}

juce::File FileSystemWatcher::getWatchedFolder() const
{
    return worker != nullptr ? worker->getFolder() : juce::File();
}

void FileSystemWatcher::coalesceEvents (int milliseconds)
{
    // Negative values count as 0. The value is kept here as well, so that later watches start with
    // it.
    coalesceMilliseconds = juce::jmax (0, milliseconds);
    if (worker != nullptr)
        worker->setCoalesce (coalesceMilliseconds);
}

void FileSystemWatcher::addListener (Listener* listener)
{
    listeners.add (listener);
}

void FileSystemWatcher::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

// Runs with the Delivery's lock held, so listeners should return quickly.
void FileSystemWatcher::deliver (const juce::File& folder, const Batch& events)
{
    for (const auto& [name, event] : events)
    {
        const auto file = folder.getChildFile (name);
        listeners.call ([&file, kind = event] (Listener& l) { l.fileChanged (file, kind); });
    }

    listeners.call ([&folder] (Listener& l) { l.folderChanged (folder); });
}
} // namespace lyrax
