#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lyrax
{
/** Band-limited resampling by windowed-sinc interpolation, stepped by the reduced ratio of
    two integer rates: the system's one resampler, behind SpeexResamplingSource and
    SimpleSpeexResampler.

    Its set-up matches the speexdsp resampler at quality 4: the ratio num/den is the input
    rate over the output rate reduced by their greatest common divisor; the filter has L
    taps, 64 when upsampling and 64 × num / den (integer division) rounded up to a
    multiple of 8 when downsampling; its cut-off is 0.94 of the output band when
    upsampling and 0.921 × den / num when downsampling; its window is a Kaiser window
    (beta 8). Its input latency is L / 2 and skipZeros starts every channel there, so that
    the first output lines up with the first input.

    Each output sample is the dot product of L consecutive input samples with the filter
    row of the current phase; then the integer input position advances by num / den and
    the phase (a fraction over den) by num % den, carrying into the position. Rows are
    precomputed for every phase when den × L is at most 2^20 coefficients; otherwise each
    row is interpolated from a finely sampled kernel.

    State, per channel: the integer input position, the phase and L − 1 samples of filter
    memory (the input just before the next call's first sample). The playback adaptor
    reads and writes them through getInputPosition/setInputPosition, getPhase/setPhase
    and getHistory. A process call reads the history followed by the given input:
    positions count from the start of the history.

    Not thread-safe: one thread uses an instance at a time. process never allocates.
*/
class SincResampler
{
public:
    static constexpr int upsamplingLength = 64;
    static constexpr double upsamplingCutoff = 0.94;
    static constexpr double downsamplingCutoff = 0.921;
    static constexpr double kaiserBeta = 8.0;

    /** numChannels ≥ 1; both rates ≥ 1 Hz. */
    SincResampler (int numChannels, std::uint32_t inputRate, std::uint32_t outputRate);

    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }
    std::uint32_t getRatioNum() const noexcept { return num; }
    std::uint32_t getRatioDen() const noexcept { return den; }
    int getFilterLength() const noexcept { return length; }

    /** Input samples an output sample lags behind: L / 2. */
    int getInputLatency() const noexcept { return length / 2; }

    /** Starts every channel at the input latency, skipping the filter's leading zeros. */
    void skipZeros() noexcept;

    /** Clears every channel's position, phase and filter memory. */
    void reset() noexcept;

    /** Resamples channel's input: produces output while the input position is below
        inputLength and room remains, then consumes min(position, inputLength) samples.
        On return inputLength holds the samples consumed and outputLength those written. */
    void process (int channel, const float* input, std::uint32_t& inputLength, float* output, std::uint32_t& outputLength) noexcept;

    std::int64_t getInputPosition (int channel) const noexcept { return channels[static_cast<std::size_t> (channel)].position; }
    void setInputPosition (int channel, std::int64_t position) noexcept { channels[static_cast<std::size_t> (channel)].position = position; }

    /** The fractional phase, as a numerator over den. */
    std::uint32_t getPhase (int channel) const noexcept { return channels[static_cast<std::size_t> (channel)].phase; }
    void setPhase (int channel, std::uint32_t phase) noexcept { channels[static_cast<std::size_t> (channel)].phase = phase % den; }

    /** The channel's L − 1 samples of filter memory, oldest first. */
    float* getHistory (int channel) noexcept { return channels[static_cast<std::size_t> (channel)].work.data(); }

private:
    /** Input taken into the work buffer at a time, as the system library does: when the
        output fills up, a downsampling step that jumped past the end of a chunk leaves
        the rest of the input unconsumed, so the chunk size shows in the counts. */
    static constexpr int chunkSize = 160;

    struct Channel
    {
        std::vector<float> work; // L − 1 history samples, then up to chunkSize input samples
        std::int64_t position = 0;
        std::uint32_t phase = 0;
    };

    /** process's work. It is compiled twice: in processBaseline for the x86-64 baseline
        (128-bit vectors) and in processWide for processors with 256-bit vectors; process
        picks one by what the processor has. Both give the same output to the bit. */
    inline void processChunks (int channel, const float* input, std::uint32_t& inputLength, float* output, std::uint32_t& outputLength) noexcept;
    void processBaseline (int channel, const float* input, std::uint32_t& inputLength, float* output, std::uint32_t& outputLength) noexcept;
    void processWide (int channel, const float* input, std::uint32_t& inputLength, float* output, std::uint32_t& outputLength) noexcept;

    /** The filter row of a phase: precomputed, or interpolated into scratch. */
    const float* rowFor (std::uint32_t phase, float* scratch) const noexcept
    {
        return rows.empty() ? interpolateRow (phase, scratch) : rows.data() + static_cast<std::size_t> (phase) * static_cast<std::size_t> (length);
    }

    const float* interpolateRow (std::uint32_t phase, float* scratch) const noexcept;
    double kernel (double offset) const noexcept;

    std::uint32_t num = 1, den = 1;
    int length = upsamplingLength;
    double cutoff = upsamplingCutoff;
    std::uint32_t integerAdvance = 1, fractionAdvance = 0;
    std::vector<float> rows;    // den rows of L taps, when precomputed
    std::vector<float> fine;    // the kernel every 1/fineSteps of a sample, otherwise
    std::vector<float> rowTemp; // one interpolated row
    std::vector<Channel> channels;
};
} // namespace lyrax
