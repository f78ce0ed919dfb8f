#pragma once

#include "views/waveform/Peak.h"

#include <cstdint>

namespace lyrax::waveform
{
/** A Peak packed into 32 bits: the minimum in bits 0 to 15 and the maximum in bits 16 to
    31, each a signed 16-bit value in units of 1/32767. Packing rounds outward and
    unpacking widens by one float step, so the range shown is never narrower than the
    audio's. The empty stored peak (minimum 32767, maximum -32767) is 0x80017FFF. Plain
    value type. */
struct StoredPeak
{
    static constexpr std::uint32_t emptyValue = 0x80017fffu;
    static constexpr int fullScale = 32767;

    std::uint32_t value = emptyValue;

    static constexpr StoredPeak empty() noexcept { return {}; }

    static constexpr StoredPeak fromParts (int storedMinimum, int storedMaximum) noexcept
    {
        return { static_cast<std::uint32_t> (static_cast<std::uint16_t> (storedMinimum))
                 | (static_cast<std::uint32_t> (static_cast<std::uint16_t> (storedMaximum)) << 16) };
    }

    constexpr int storedMinimum() const noexcept { return static_cast<std::int16_t> (value & 0xffffu); }
    constexpr int storedMaximum() const noexcept { return static_cast<std::int16_t> (value >> 16); }

    /** The smaller minimum and the larger maximum of the two. */
    static constexpr StoredPeak mergePair (StoredPeak a, StoredPeak b) noexcept
    {
        const auto low = a.storedMinimum() < b.storedMinimum() ? a.storedMinimum() : b.storedMinimum();
        const auto high = a.storedMaximum() > b.storedMaximum() ? a.storedMaximum() : b.storedMaximum();
        return fromParts (low, high);
    }

    /** Rounds the minimum down and the maximum up to the 16-bit grid, saturating at full
        scale; an empty peak gives the empty stored peak. */
    static StoredPeak pack (const Peak& peak) noexcept;

    /** The peak this stands for, one float step wider than the grid values except at 0
        and full scale; the empty Peak when the stored minimum exceeds the maximum. */
    Peak unpack() const noexcept;

    constexpr bool operator== (StoredPeak other) const noexcept { return value == other.value; }
    constexpr bool operator!= (StoredPeak other) const noexcept { return value != other.value; }
};
} // namespace lyrax::waveform
