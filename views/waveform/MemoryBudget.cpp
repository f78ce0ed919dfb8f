/*
 * Keeps the byte accounts for waveform data: two function-local statics created on first use, and
 * the one resize through which a reservation grows, shrinks and is emptied.
 */
#include "views/waveform/MemoryBudget.h"

namespace lyrax::waveform
{
MemoryBudget& MemoryBudget::overview()
{
    static MemoryBudget budget (0x2000000);
    return budget;
}

MemoryBudget& MemoryBudget::detail()
{
    static MemoryBudget budget (0x1000000);
    return budget;
}

bool MemoryBudget::Reservation::resize (size_t newBytes) noexcept
{
    if (newBytes == bytes)
        return true;

    if (newBytes < bytes)
    {
        budget->used.fetch_sub (bytes - newBytes);
        bytes = newBytes;
        budget->changes.fetch_add (1);
        return true;
    }

    const auto growth = newBytes - bytes;
    auto current = budget->used.load();
    for (;;)
    {
        // Subtracting avoids the wrap that adding a huge growth could cause. A failed exchange
        // below reloads current, so this test runs again on the fresh value.
        if (growth > budget->capacity - current)
            return false;
        if (budget->used.compare_exchange_weak (current, current + growth))
            break;
    }
    bytes = newBytes;
    budget->changes.fetch_add (1);
    return true;
}
} // namespace lyrax::waveform
