#pragma once

#include <cstdint>

namespace lyrax
{
/** The coefficient store of one constant-Q analysis.

    All coefficients of a long signal would take many times the signal's own size, so
    the store keeps the analysed signal instead (a view, not a copy) and the analyser
    computes coefficients from it block by block while it renders, keeping only a few
    blocks at a time. The samples must stay valid while the store is used. Filled by
    ConstantQAnalyser::analyse; read by ConstantQAnalyser::render.
*/
class ConstantQCoefficients
{
public:
    const float* getSamples() const noexcept { return samples; }
    int64_t getNumSamples() const noexcept { return numSamples; }

private:
    friend class ConstantQAnalyser;

    const float* samples = nullptr;
    int64_t numSamples = 0;
};
} // namespace lyrax
