#pragma once

#include "base/OrderedListenerList.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace lyrax
{
/** Watches one folder for changes of the files directly inside it (Linux inotify) and
    reports them to its listeners on the message thread.

    Events are coalesced per file: the first event of a file opens a window of
    coalesceEvents() milliseconds, and at its end the listeners hear one fileChanged for
    that file with the kind of the last event seen, followed by one folderChanged for the
    whole batch. A file moved onto a watched name reports fileRenamedNewName; writing
    through a temporary file and renaming it over the target (as juce::PropertiesFile and
    juce::TemporaryFile do) therefore reaches the target's listeners.

    Owned by its user and used on the message thread; it may be destroyed on another
    thread, in which case no listener is called after the destructor has begun. A
    listener must not destroy the watcher from inside a callback.
*/
class FileSystemWatcher
{
public:
    enum FileSystemEvent
    {
        fileCreated,
        fileDeleted,
        fileUpdated,
        fileRenamedOldName,
        fileRenamedNewName
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Something inside `folder` changed; called after the fileChanged calls of a batch. */
        virtual void folderChanged (const juce::File& folder) { juce::ignoreUnused (folder); }

        /** `file` (a child of the watched folder) was created, deleted, written or renamed. */
        virtual void fileChanged (const juce::File& file, FileSystemEvent event) { juce::ignoreUnused (file, event); }
    };

    FileSystemWatcher();
    ~FileSystemWatcher();

    /** Starts watching `folder`, which must exist, in place of any folder watched before.
        Fails with a one-sentence reason when the system refuses the watch. */
    juce::Result watchFolder (const juce::File& folder);

    /** Stops watching; events not yet delivered are dropped. */
    void stopWatching();

    /** The folder being watched, or an empty file. */
    juce::File getWatchedFolder() const;

    /** The per-file coalescing window in milliseconds (0: deliver each read at once). */
    void coalesceEvents (int milliseconds);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    class Worker;
    struct Delivery;

    void deliver (const juce::File& folder, const std::vector<std::pair<juce::String, FileSystemEvent>>& events);

    std::shared_ptr<Delivery> delivery;
    std::unique_ptr<Worker> worker;
    int coalesceMilliseconds = 0;
    OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (FileSystemWatcher)
};
} // namespace lyrax
