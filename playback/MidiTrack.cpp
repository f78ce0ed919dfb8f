/*
 * Sizes a track's buffers and turns its pan into two gains; the MIDI buffers are reserved on
 * construction, the scratch audio only in configure.
 */
#include "playback/MidiTrack.h"

#include <cmath>

MidiTrack::MidiTrack()
{
    midi.ensureSize (midiBytes);
    chunkMidi.ensureSize (midiBytes);
}

MidiTrack::~MidiTrack() = default;

void MidiTrack::configure (int newBlockSize, double newSampleRate)
{
    blockSize = newBlockSize;
    sampleRate = newSampleRate;
    cursorSampleRate = newSampleRate;
    if (sampler != nullptr)
        sampler->prepareToPlay (blockSize, sampleRate);
    scratch.setSize (2, blockSize);
    scratch.clear();
}

void MidiTrack::setPan (float newPan)
{
    constexpr float quarterPi = juce::MathConstants<float>::pi / 4.0f;
    constexpr float floor = 0.0001f;

    pan = newPan;
    // Pan −1 gives θ = 0 (left 1, right 0), 0 gives π/4 and +1 gives π/2.
    const float theta = newPan * quarterPi + quarterPi;
    const float left = std::cos (theta);
    const float right = std::sin (theta);
    // At +1 the float cosine is a tiny non-zero value; the floor makes it exact silence.
    leftGain = left < floor ? 0.0f : left;
    rightGain = right < floor ? 0.0f : right;
}
