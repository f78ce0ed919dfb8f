#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace lyrax
{
/** A fixed-size array on a 64-byte boundary, for FFTW.

    Plans are executed on arrays other than those they were made with, which FFTW
    allows only at the same alignment; every FFT buffer of the program comes from here,
    so that alignment is always the same. Contents start uninitialised.
*/
template <typename T>
class AlignedBuffer
{
public:
    static constexpr size_t alignment = 64;

    AlignedBuffer() = default;

    explicit AlignedBuffer (size_t count)
    {
        const size_t bytes = (count * sizeof (T) + alignment - 1) / alignment * alignment;
        data.reset (static_cast<T*> (std::aligned_alloc (alignment, bytes == 0 ? alignment : bytes)));
        if (data == nullptr)
            throw std::bad_alloc();
    }

    T* get() const noexcept { return data.get(); }
    T& operator[] (size_t i) noexcept { return data.get()[i]; }

private:
    struct Free
    {
        void operator() (T* p) const noexcept { std::free (p); }
    };

    std::unique_ptr<T, Free> data;
};
} // namespace lyrax
