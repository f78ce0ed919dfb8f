#pragma once

#include "model/AnalysisKey.h"
#include "model/AnalysisResults.h"

#include <mutex>
#include <unordered_map>

/** Every clip's note results and spectrogram, keyed by AnalysisKey.

    Results arrive from analysis completion and are read by views, renderers, the saved
    state and the document owners, so `mutex` guards every look-up, store and walk of
    `entries`. Hold it only for the map operation itself: copy the shared pointers out
    and release it before doing anything with a result, and never call listeners or the
    document owner while holding it. Owned by the PitchModel for its whole life.
*/
class AnalysisResultsDataCache
{
public:
    AnalysisResultsDataCache();

    /** Stores note results under `key` (making the entry when there is none) and clears
        the entry's spectrogram. Takes the mutex. */
    void setPitchNoteResults (const AnalysisKey& key, std::shared_ptr<AAudioToPitch::OutputResults> results);

    std::unordered_map<AnalysisKey, AnalysisResults, AnalysisKeyHasher> entries;
    std::mutex mutex;
};
