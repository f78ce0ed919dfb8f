#pragma once

#include <juce_core/juce_core.h>

namespace lyrax::waveform
{
/** The two millisecond counters the waveform code reads: the high-resolution one for
    holds and retry times, the plain one for spacing change notifications. The system
    clock reads juce::Time; tests substitute a clock they set. Any thread. */
class Clock
{
public:
    virtual ~Clock() = default;

    virtual double getMillisecondCounterHiRes() const { return juce::Time::getMillisecondCounterHiRes(); }
    virtual juce::uint32 getMillisecondCounter() const { return juce::Time::getMillisecondCounter(); }

    /** The clock of juce::Time, shared by everyone. */
    static const Clock& system()
    {
        static const Clock clock;
        return clock;
    }
};
} // namespace lyrax::waveform
