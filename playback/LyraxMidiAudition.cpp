/*
 * Splits a block's pending keyboard events between two samplers and mixes both into the requested
 * region of the output. Preparation has to come first, since it loads the presets and reserves the
 * MIDI buffers that each block reuses. A block empties those buffers, collects the events, sorts
 * them by channel and then renders the piano followed by the drums.
 */
#include "playback/LyraxMidiAudition.h"

#include "playback/sampler/SampleTables.h"

namespace
{
constexpr int drumChannel = 10;
}

LyraxMidiAudition::LyraxMidiAudition (juce::MidiKeyboardState& state, juce::AudioFormatManager& formatManager)
    : keyboardState (state),
      piano (&state, formatManager),
      drums (&state, formatManager)
{
}

LyraxMidiAudition::~LyraxMidiAudition() = default;

void LyraxMidiAudition::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    piano.UseSamplerPreset ("piano", SampleTables::PianoSampleDefs_QRN_FSharp_BinRes);
    drums.UseSamplerPreset ("derod", SampleTables::DrumSampleDefs);
    piano.prepareToPlay (samplesPerBlockExpected, sampleRate);
    drums.prepareToPlay (samplesPerBlockExpected, sampleRate);

    for (auto* midi : { &incomingMidi, &pianoMidi, &drumMidi })
        midi->ensureSize (blockMidiBytes);

    allNotesOff();
}

void LyraxMidiAudition::releaseResources()
{
    allNotesOff();
}

void LyraxMidiAudition::allNotesOff()
{
    piano.AllNotesOff();
    drums.AllNotesOff();
}

void LyraxMidiAudition::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    // Both samplers add to what the region holds, so old content left here would sound along with
    // the notes.
    if (! buffer.hasBeenCleared())
        buffer.clear (info.startSample, info.numSamples);
    if (info.numSamples <= 0)
        return;

    incomingMidi.clear();
    pianoMidi.clear();
    drumMidi.clear();

    // The keyboard's events since the last block, spread over the region by the time
    // they were made; the keyboard state holds its own lock while it hands them over.
    keyboardState.processNextMidiBuffer (incomingMidi, info.startSample, info.numSamples, true);

    for (const auto metadata : incomingMidi)
    {
        // The low four bits count channels from zero: 0x99, a note-on for channel 10, gives 9 and
        // goes to the drums. From 0xf0 up they are no channel, so such messages, and an empty
        // event read as 0xff, go to the piano.
        const auto status = metadata.numBytes > 0 ? metadata.data[0] : 0xff;
        const bool drum = status < 0xf0 && (status & 0x0f) == drumChannel - 1;
        (drum ? drumMidi : pianoMidi).addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    }

    piano.getSynthesiser().renderNextBlock (buffer, pianoMidi, info.startSample, info.numSamples);
    drums.getSynthesiser().renderNextBlock (buffer, drumMidi, info.startSample, info.numSamples);
}
