/*
 * Ties the thread's running time to the object's lifetime.
 */
#include "views/waveform/Worker.h"

namespace lyrax::waveform
{
Worker::Worker()
    : juce::TimeSliceThread ("Lyrax waveform peaks")
{
    startThread (juce::Thread::Priority::low);
}

Worker::~Worker()
{
    // With a finite timeout, JUCE would force-kill a slice that overran.
    stopThread (-1);
}
} // namespace lyrax::waveform
