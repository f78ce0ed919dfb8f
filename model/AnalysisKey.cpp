/*
 * Equality and hash use the same four fields, so equal keys hash alike, as std::unordered_map
 * requires; a field added to one must suit the other.
 */
#include "model/AnalysisKey.h"

#include <functional>

bool AnalysisKey::operator== (const AnalysisKey& other) const
{
    return clipName == other.clipName
           && announceFlag == other.announceFlag
           && trackName == other.trackName
           && kind == other.kind;
}

size_t AnalysisKeyHasher::operator() (const AnalysisKey& key) const
{
    // Unsigned 64-bit arithmetic, so every step wraps modulo 2^64.
    constexpr uint64_t goldenRatio64 = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t goldenRatio32 = 0x9E3779B1ull;
    constexpr uint64_t clipMultiplier = 0x4E67C6A7ull;

    const uint64_t clipHash = std::hash<std::string> {}(key.clipName);
    const uint64_t trackHash = std::hash<std::string> {}(key.trackName);
    // Widening through int64_t extends the sign, so -1 becomes 64 one bits.
    const auto announce = static_cast<uint64_t> (static_cast<int64_t> (key.announceFlag));
    const auto kind = static_cast<uint64_t> (static_cast<int64_t> (key.kind));

    // Only the clip name is multiplied, so swapping the two names generally changes the hash.
    return static_cast<size_t> (((goldenRatio64 + kind) ^ trackHash) ^ (goldenRatio32 * ((clipHash * clipMultiplier) ^ announce)));
}
