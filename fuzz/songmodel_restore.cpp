// The non-ARA song timeline restored from saved values, then asked what the views ask and
// written as a MIDI file: the bytes are split into snapshots, key signatures, a MIDI
// resolution and the notes and range of an export.

#include "fuzz/FuzzSupport.h"
#include "model/timeline/SongModelNonAra.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
double anyDouble (FuzzedDataProvider& input)
{
    // Half the time a value a host could give, otherwise any bit pattern at all.
    return input.ConsumeBool() ? input.ConsumeFloatingPointInRange (-1000.0, 1000.0) : input.ConsumeFloatingPoint<double>();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();
    FuzzedDataProvider input (data, size);

    std::vector<TransportSnapshot> snapshots (input.ConsumeIntegralInRange<size_t> (0, 40));
    for (auto& s : snapshots)
    {
        s.timeSeconds = anyDouble (input);
        s.ppqPosition = anyDouble (input);
        s.ppqBarStart = anyDouble (input);
        s.bpm = anyDouble (input);
        s.timeSigNumerator = input.ConsumeIntegral<int32_t>();
        s.timeSigDenominator = input.ConsumeIntegral<int32_t>();
        s.barNumber = input.ConsumeIntegral<int32_t>();
        s.validFlags = s.hostFlags = input.ConsumeIntegral<uint32_t>();
    }

    std::vector<SongDataModel::KeySignature> keys (input.ConsumeIntegralInRange<size_t> (0, 4));
    for (auto& k : keys)
    {
        k.time = anyDouble (input);
        k.keyName = input.ConsumeRandomLengthString (8);
        k.modeName = input.ConsumeRandomLengthString (16);
    }

    SongModelNonAra song;
    song.RestoreState (std::move (snapshots), std::move (keys), SongDataModel::DefaultKeySignature(),
                       input.ConsumeIntegral<int32_t>());

    const auto start = anyDouble (input);
    const auto end = anyDouble (input);
    std::vector<SongDataModel::BarInfo> beats;
    song.GetBeatsInRange (start, end, input.ConsumeBool(), input.ConsumeBool(), beats);
    song.GetBeginEndBarTimes (start, end);
    song.GetSnappingDivisionLength (start, static_cast<SnappingValue> (input.ConsumeIntegralInRange<int> (0, 18)));
    song.GetKeySignatureAtTime (start);
    song.quarterNotesToSeconds (song.secondsToQuarterNotes (end));

    juce::MidiMessageSequence notes;
    for (auto count = input.ConsumeIntegralInRange<int> (0, 8); --count >= 0;)
    {
        const auto time = anyDouble (input);
        notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), time);
        notes.addEvent (juce::MidiMessage::noteOff (10, 36), time + 0.01);
    }
    notes.sort();

    static const auto file = lyrax::fuzz::scratchFile ("export.mid");
    song.WriteMidiWithMeta (file, notes, start, end, {});
    return 0;
}
