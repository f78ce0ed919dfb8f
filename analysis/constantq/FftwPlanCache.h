#pragma once

#include <fftw3.h>

namespace lyrax
{
/** The single-precision FFTW plans of the whole process.

    FFTW's planner is not thread-safe, but executing one plan on different arrays from
    several threads at once is. So every plan is made here, under one process-wide
    lock, once per kind and size, and kept until the process ends; analyses on any
    thread execute them with FFTW's new-array functions on their own buffers, which
    must come from AlignedBuffer. Nothing else in the program may call the planner.
*/
class FftwPlanCache
{
public:
    /** Real input of `size` samples to size / 2 + 1 complex bins, out of place. */
    static fftwf_plan getRealForward (int size);

    /** Complex inverse (unnormalised) transform of `size` bins, out of place. */
    static fftwf_plan getComplexInverse (int size);
};
} // namespace lyrax
