#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lyrax::waveform
{
/** A process-wide allowance of bytes that waveform data may take. Holders take and give
    back bytes through Reservations; growth is refused when it would exceed the
    capacity. Lock-free and safe from any thread: growth is a compare-and-swap on the
    used bytes, shrinking an atomic subtraction, and every successful change counts up
    `changes`, which holders compare to notice that memory was freed or granted.

    Two budgets exist: overview() for the overviews of all sources (32 MiB) and
    detail() for all detail blocks (16 MiB).
*/
class MemoryBudget
{
public:
    /** Bytes taken from one budget by one holder; given back when destroyed or cleared.
        Not thread-safe itself: its owner guards it. */
    class Reservation
    {
    public:
        explicit Reservation (MemoryBudget& budgetToUse) noexcept
            : budget (&budgetToUse)
        {}
        ~Reservation() { clear(); }

        Reservation (const Reservation&) = delete;
        Reservation& operator= (const Reservation&) = delete;

        /** Takes or gives back bytes so that this holds newBytes. Returns false, changing
            nothing, when the budget cannot grant the growth. */
        bool resize (size_t newBytes) noexcept;

        /** Gives everything back. */
        void clear() noexcept { resize (0); }

        size_t getBytes() const noexcept { return bytes; }

    private:
        MemoryBudget* budget;
        size_t bytes = 0;
    };

    explicit MemoryBudget (size_t capacityInBytes) noexcept
        : capacity (capacityInBytes)
    {}

    MemoryBudget (const MemoryBudget&) = delete;
    MemoryBudget& operator= (const MemoryBudget&) = delete;

    /** The budget of every source's overview: 32 MiB. */
    static MemoryBudget& overview();

    /** The budget of every source's detail blocks: 16 MiB. */
    static MemoryBudget& detail();

    size_t getCapacity() const noexcept { return capacity; }
    size_t getUsed() const noexcept { return used.load(); }
    std::uint64_t getChanges() const noexcept { return changes.load(); }

private:
    const size_t capacity;
    std::atomic<size_t> used { 0 };
    std::atomic<std::uint64_t> changes { 0 };
};
} // namespace lyrax::waveform
