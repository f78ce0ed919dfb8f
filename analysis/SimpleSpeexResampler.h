#pragma once

#include "analysis/SincResampler.h"

#include <cstddef>
#include <memory>
#include <vector>

/** Converts one whole mono signal from one sample rate to another in a single call of
    the system's resampler core (lyrax::SincResampler, set up as speexdsp's quality 4;
    the rates truncated to integers).

    The output lags the input by the resampler's input latency (half its filter length):
    no leading zeros are skipped. Used on one analysis thread at a time.
*/
class SimpleSpeexResampler
{
public:
    static constexpr int kQuality = 4;

    /** `inputRate` and `outputRate` in Hz; their integer parts set up the resampler. */
    SimpleSpeexResampler (double inputRate, double outputRate);

    SimpleSpeexResampler (const SimpleSpeexResampler&) = delete;
    SimpleSpeexResampler& operator= (const SimpleSpeexResampler&) = delete;

    /** The length of the output for `inputLength` samples: inputLength × outputRate /
        inputRate, with the rates as given (not truncated), rounded to the nearest integer
        (halves to even). Throws std::length_error when that is no addressable count. */
    size_t getOutputLength (size_t inputLength) const;

    /** Resizes `output` to getOutputLength (inputLength) samples and fills it with one
        resampler call over the whole input; whatever that call does not write stays 0.
        A caller that reserved room in `output` beforehand avoids a reallocation. */
    void process (const float* input, size_t inputLength, std::vector<float>& output);

    /** Resamples the next `inputLength` samples of a signal given piece by piece, writing
        at most `outputRoom` samples to `output`; returns the number written. The pieces of
        a signal, fed in order into room for getOutputLength of its whole length, yield the
        samples that `process` yields for the whole, so a caller can resample audio while
        it reads it instead of holding it twice. */
    size_t processNext (const float* input, size_t inputLength, float* output, size_t outputRoom);

private:
    double inputRate, outputRate;
    std::unique_ptr<lyrax::SincResampler> state;
};
