#include "analysis/SincResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace lyrax
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** Rows are precomputed for every phase up to this many coefficients (4 MiB). */
    constexpr std::uint64_t largestRowTable = 1u << 20;

    /** Kernel samples per input sample when rows are interpolated. */
    constexpr int fineSteps = 1024;

    /** The modified Bessel function of the first kind, order 0, by its power series. */
    double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 200; ++k)
        {
            term *= (x * 0.5) / k;
            const auto square = term * term;
            sum += square;
            if (square < sum * 1e-17)
                break;
        }
        return sum;
    }

    /** Eight independent partial sums, so that the compiler vectorises the loop without
    reordering a single sum; the length is a multiple of 8. Each partial sum takes the same
    multiplications and additions whatever the vector width, so every build gives the same
    output to the bit. */
    inline float dotProduct (const float* row, const float* samples, int length) noexcept
    {
        float partial[8] = {};
        for (int j = 0; j < length; j += 8)
            for (int k = 0; k < 8; ++k)
                partial[k] += row[j + k] * samples[j + k];

        // The same sums as ((p0 + p4) + (p1 + p5)) + ((p2 + p6) + (p3 + p7)), written so that
        // the four pairs take one vector addition.
        typedef float Float4 __attribute__ ((vector_size (16)));
        Float4 low, high;
        std::memcpy (&low, partial, sizeof (low));
        std::memcpy (&high, partial + 4, sizeof (high));
        const auto pairs = low + high;
        return (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
    }
} // namespace

SincResampler::SincResampler (int numChannels, std::uint32_t inputRate, std::uint32_t outputRate)
{
    inputRate = std::max (inputRate, 1u);
    outputRate = std::max (outputRate, 1u);
    const auto divisor = std::gcd (inputRate, outputRate);
    num = inputRate / divisor;
    den = outputRate / divisor;
    integerAdvance = num / den;
    fractionAdvance = num % den;

    if (num > den)
    {
        // Downsampling: the band narrows to the output's and the filter grows with it,
        // to the next multiple of 8 taps.
        cutoff = downsamplingCutoff * den / num;
        const auto grown = static_cast<std::uint64_t> (upsamplingLength) * num / den;
        length = static_cast<int> (((grown - 1) & ~std::uint64_t { 7 }) + 8);
    }

    if (static_cast<std::uint64_t> (den) * static_cast<std::uint64_t> (length) <= largestRowTable)
    {
        rows.resize (static_cast<size_t> (den) * static_cast<size_t> (length));
        for (std::uint32_t phase = 0; phase < den; ++phase)
            for (int tap = 0; tap < length; ++tap)
                rows[phase * static_cast<size_t> (length) + static_cast<size_t> (tap)] =
                    static_cast<float> (kernel ((tap - length / 2 + 1) - static_cast<double> (phase) / den));
    }
    else
    {
        // Offsets from −L/2 to L/2, one entry more for the interpolation's right neighbour.
        fine.resize (static_cast<size_t> (length) * fineSteps + 2);
        for (size_t i = 0; i < fine.size(); ++i)
            fine[i] = static_cast<float> (kernel (static_cast<double> (i) / fineSteps - length / 2));
        rowTemp.resize (static_cast<size_t> (length));
    }

    channels.resize (static_cast<size_t> (std::max (numChannels, 1)));
    for (auto& channel : channels)
        channel.work.assign (static_cast<size_t> (length - 1 + chunkSize), 0.0f);
}

double SincResampler::kernel (double offset) const noexcept
{
    const auto half = length / 2.0;
    if (std::abs (offset) > half)
        return 0.0;

    const auto x = offset * cutoff;
    const auto sinc = std::abs (offset) < 1e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
    const auto t = offset / half;
    const auto window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - t * t))) / besselI0 (kaiserBeta);
    return cutoff * sinc * window;
}

const float* SincResampler::interpolateRow (std::uint32_t phase, float* scratch) const noexcept
{
    // Tap j sits at offset (j − L/2 + 1) − phase/den, i.e. (j + 1) + (−phase/den) from −L/2.
    const auto shift = (1.0 - static_cast<double> (phase) / den) * fineSteps;
    const auto base = static_cast<int> (std::floor (shift));
    const auto fraction = static_cast<float> (shift - base);

    for (int tap = 0; tap < length; ++tap)
    {
        const auto index = static_cast<size_t> (tap * fineSteps + base);
        scratch[tap] = fine[index] + (fine[index + 1] - fine[index]) * fraction;
    }

    return scratch;
}

void SincResampler::skipZeros() noexcept
{
    for (auto& channel : channels)
        channel.position = length / 2;
}

void SincResampler::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel.position = 0;
        channel.phase = 0;
        std::fill (channel.work.begin(), channel.work.end(), 0.0f);
    }
}

// Where the processor has them, the tap loop runs on 256-bit vectors (one register holds the
// eight partial sums); elsewhere on two 128-bit ones. Multiply-adds are not fused, so both
// round alike. The choice is made at run time, so the same program runs on any x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LYRAX_RESAMPLER_WIDE_VECTORS 1
#else
#define LYRAX_RESAMPLER_WIDE_VECTORS 0
#endif

namespace
{
#if LYRAX_RESAMPLER_WIDE_VECTORS
    bool detectWideVectors() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }

    const bool hasWideVectors = detectWideVectors();
#endif
} // namespace

__attribute__ ((always_inline)) inline void SincResampler::processChunks (int channelIndex, const float* input, std::uint32_t& inputLength,
                                                                          float* output, std::uint32_t& outputLength) noexcept
{
    auto& channel = channels[static_cast<size_t> (channelIndex)];
    auto* work = channel.work.data();
    const auto history = static_cast<size_t> (length - 1);
    auto* scratch = rowTemp.data();

    std::uint32_t consumedTotal = 0, producedTotal = 0;

    while (consumedTotal < inputLength && producedTotal < outputLength)
    {
        const auto chunk = static_cast<std::int64_t> (std::min<std::uint32_t> (inputLength - consumedTotal, chunkSize));
        std::copy_n (input + consumedTotal, chunk, work + history);

        auto position = std::max<std::int64_t> (channel.position, 0);
        auto phase = channel.phase;
        const auto room = outputLength - producedTotal;
        std::uint32_t produced = 0;

        while (position < chunk && produced < room)
        {
            const auto* row = rowFor (phase, scratch);
            // Upsampling always has the 64-tap filter: with the length known, the tap loop
            // unrolls completely.
            output[producedTotal + produced++] = length == upsamplingLength ? dotProduct (row, work + position, upsamplingLength)
                                                                             : dotProduct (row, work + position, length);
            position += integerAdvance;
            phase += fractionAdvance;
            if (phase >= den)
            {
                phase -= den;
                ++position;
            }
        }

        const auto consumed = std::min (position, chunk);
        channel.position = position - consumed;
        channel.phase = phase;
        std::memmove (work, work + consumed, history * sizeof (float));

        consumedTotal += static_cast<std::uint32_t> (consumed);
        producedTotal += produced;
    }

    inputLength = consumedTotal;
    outputLength = producedTotal;
}

void SincResampler::processBaseline (int channelIndex, const float* input, std::uint32_t& inputLength, float* output,
                                     std::uint32_t& outputLength) noexcept
{
    processChunks (channelIndex, input, inputLength, output, outputLength);
}

#if LYRAX_RESAMPLER_WIDE_VECTORS
__attribute__ ((target ("avx2")))
#endif
void SincResampler::processWide (int channelIndex, const float* input, std::uint32_t& inputLength, float* output,
                                 std::uint32_t& outputLength) noexcept
{
    processChunks (channelIndex, input, inputLength, output, outputLength);
}

void SincResampler::process (int channelIndex, const float* input, std::uint32_t& inputLength, float* output,
                             std::uint32_t& outputLength) noexcept
{
#if LYRAX_RESAMPLER_WIDE_VECTORS
    if (hasWideVectors)
    {
        processWide (channelIndex, input, inputLength, output, outputLength);
        return;
    }
#endif
    processBaseline (channelIndex, input, inputLength, output, outputLength);
}
} // namespace lyrax
