#pragma once

#include "views/waveform/Source.h"
#include "views/waveform/Worker.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>

/** The waveforms of captured audio files: one lyrax::waveform::Source per file, keyed by
    the file's full path, all sharing one worker thread made when the first source is.

    A file whose modification time or size changed since its source was set up is read
    again from the start. Sources that no view holds any more stay cached, at most 20 of
    them; beyond that the least recently used go first. Sources in use are never dropped,
    so the cache may hold more than 20 entries.

    A member of the document's state; the capture workspace's clip views take their
    sources here. Message thread only.
*/
class WaveformCacheNonAra
{
public:
    /** How many sources no view holds are kept. */
    static constexpr size_t maximumUnusedEntries = 20;

    WaveformCacheNonAra();
    ~WaveformCacheNonAra();

    /** The source of `file`, made when the file has none and set up again when the file
        changed since; marked as the most recently used. Trims the cache afterwards. */
    std::shared_ptr<lyrax::waveform::Source> acquire (const juce::File& file);

    /** Drops the least recently used sources that nobody else holds while more than
        maximumUnusedEntries entries remain. */
    void releaseUnused();

    /** How many files have an entry. */
    size_t getNumEntries() const noexcept { return m_entries.size(); }

    /** Whether `file` has an entry. */
    bool contains (const juce::File& file) const;

    /** Whether the worker thread was made yet. */
    bool hasWorker() const noexcept { return m_worker != nullptr; }

private:
    struct Entry
    {
        std::shared_ptr<lyrax::waveform::Source> source;
        std::int64_t modificationTime = 0; // milliseconds; 0 when it could not be read
        std::int64_t size = 0;             // bytes; 0 when it could not be read
        std::uint64_t lastUse = 0;
        bool setUp = false;
    };

    std::shared_ptr<lyrax::waveform::Worker> m_worker;
    std::map<juce::String, Entry> m_entries;
    std::uint64_t m_useCounter = 0;

    JUCE_DECLARE_NON_COPYABLE (WaveformCacheNonAra)
};
