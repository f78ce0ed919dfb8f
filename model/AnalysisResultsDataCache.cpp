/*
 * Stores note results and drops the old spectrogram under one lock, so a reader holding the mutex
 * sees both changes or neither.
 */
#include "model/AnalysisResultsDataCache.h"

#include <utility>

AnalysisResultsDataCache::AnalysisResultsDataCache()
{
    entries.max_load_factor (1.0f);
}

void AnalysisResultsDataCache::setPitchNoteResults (const AnalysisKey& key, std::shared_ptr<AAudioToPitch::OutputResults> results)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto& entry = entries[key];
    entry.noteResults = std::move (results);
    entry.spectrogram.reset();
}
