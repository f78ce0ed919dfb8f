#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** The key of one entry of the analysis results cache: one clip's note results or its
    spectrogram.

    Keys compare exactly: names byte for byte (letter case counts), then the two numbers.
    A key whose announceFlag is 0 stores without telling the model's listeners.
*/
struct AnalysisKey
{
    static constexpr int32_t kNoteResults = 0;
    static constexpr int32_t kSpectrogram = 1;

    std::string clipName;        ///< the part of a layer name after the first "|"
    std::string trackName;       ///< the part of a layer name before the first "|"
    int32_t announceFlag = 1;    ///< 1 in every key the system makes; 0 stores silently
    int32_t kind = kNoteResults; ///< kNoteResults or kSpectrogram

    bool operator== (const AnalysisKey& other) const;
    bool operator!= (const AnalysisKey& other) const { return ! operator== (other); }
};

/** The hash of an AnalysisKey for the results cache's hash map. */
struct AnalysisKeyHasher
{
    size_t operator() (const AnalysisKey& key) const;
};
