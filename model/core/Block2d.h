#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** A dense row-major matrix: element (r, c) sits at r * numCols + c.

    Activation matrices travel in this form: one row per class (or frequency bin),
    one column per analysis frame. Shared by std::shared_ptr once filled.
*/
template <typename T>
struct Block2d
{
    Block2d() = default;

    Block2d (int32_t rows, int32_t cols)
        : numRows (rows),
          numCols (cols),
          values (static_cast<size_t> (rows > 0 ? rows : 0) * static_cast<size_t> (cols > 0 ? cols : 0), T {})
    {
    }

    T& at (int32_t row, int32_t col) noexcept { return values[index (row, col)]; }
    const T& at (int32_t row, int32_t col) const noexcept { return values[index (row, col)]; }

    T* getRow (int32_t row) noexcept { return values.data() + index (row, 0); }
    const T* getRow (int32_t row) const noexcept { return values.data() + index (row, 0); }

    int32_t numRows = 0;
    int32_t numCols = 0;
    std::vector<T> values;

private:
    size_t index (int32_t row, int32_t col) const noexcept
    {
        return static_cast<size_t> (row) * static_cast<size_t> (numCols) + static_cast<size_t> (col);
    }
};
