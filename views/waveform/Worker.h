#pragma once

#include <juce_core/juce_core.h>

namespace lyrax::waveform
{
/** The background thread that reads audio and computes the peaks of a cache's sources,
    one slice of at most 32768 frames at a time: a juce::TimeSliceThread named "Lyrax
    waveform peaks", started at low priority when constructed.

    A cache holds it by std::shared_ptr and shares it with every source it creates;
    destroying the last reference stops the thread, waiting for the slice in progress
    however long it takes.
*/
class Worker : public juce::TimeSliceThread
{
public:
    Worker();
    ~Worker() override;

    Worker (const Worker&) = delete;
    Worker& operator= (const Worker&) = delete;
};
} // namespace lyrax::waveform
