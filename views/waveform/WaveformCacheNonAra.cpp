/*
 * Hands out one shared waveform per audio file and restarts it when the file on disk has changed,
 * then trims idle entries by a use counter and the sources' reference counts.
 */
#include "views/waveform/WaveformCacheNonAra.h"

using lyrax::waveform::Source;
using lyrax::waveform::Worker;

WaveformCacheNonAra::WaveformCacheNonAra() = default;

WaveformCacheNonAra::~WaveformCacheNonAra()
{
    // Sources go before the worker they run on.
    m_entries.clear();
}

std::shared_ptr<Source> WaveformCacheNonAra::acquire (const juce::File& file)
{
    auto& entry = m_entries[file.getFullPathName()];

    const auto modificationTime = file.getLastModificationTime().toMilliseconds();
    const auto size = file.getSize();

    if (entry.source == nullptr)
    {
        if (m_worker == nullptr)
            m_worker = std::make_shared<Worker>();
        entry.source = std::make_shared<Source> (m_worker);
    }

    // An unreadable file has time and size 0, the same as a blank entry, so setUp is what makes
    // the first attachFile happen.
    if (! entry.setUp || entry.modificationTime != modificationTime || entry.size != size)
    {
        // The file is new or was written again: forget what was read and read it afresh.
        auto& source = *entry.source;
        source.suspend();
        source.initialise (0.0, 0, 0);
        source.sendChangeMessage();
        source.attachFile (file);

        entry.modificationTime = modificationTime;
        entry.size = size;
        entry.setUp = true;
    }

    entry.lastUse = ++m_useCounter;
    // This copy raises the use count to 2, which keeps releaseUnused from dropping the entry just
    // acquired.
    auto shared = entry.source;
    releaseUnused();
    return shared;
}

void WaveformCacheNonAra::releaseUnused()
{
    // Entries in use count too: with 15 held and 10 idle, 5 idle ones go.
    while (m_entries.size() > maximumUnusedEntries)
    {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        {
            const auto& source = it->second.source;
            if (source == nullptr || source.use_count() > 1)
                continue;
            if (oldest == m_entries.end() || it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }

        // Every remaining source is held elsewhere; without this return the loop would never end.
        if (oldest == m_entries.end())
            return;

        m_entries.erase (oldest);
    }
}

bool WaveformCacheNonAra::contains (const juce::File& file) const
{
    return m_entries.count (file.getFullPathName()) != 0;
}
