#pragma once

#include "model/core/AAudioToPitch.h"

/** The display geometry of this system's analysis results: a piano-range layout of 88
    semitones from A0 (27.5 Hz) at hops of 384 samples of 16 kHz audio, and the maker of
    the decoder for pitched activation matrices (the matrix named "note").

    The PitchModel holds one for the note editor. It has no state; message thread only.
*/
class LyraxDerodDisplayGeometry : public AAudioToPitch
{
public:
    int GetNumSamplesAtStartToPad() const override;
    double GetAudioSampleRate() const override;
    int GetNumFrequencyBins (int binsPerSemitone) const override;
    int GetNumSemitones() const override;
    int GetHopSamples() const override;
    double GetBaseFreq() const override;
    double GetFrequencyForBin (int binsPerSemitone, int bin) const override;
    double GetFrameDurationSecs() const override;
    bool AreSpectrogramsTransposed() const override;

    /** A new OVF_Decoder for this geometry's frames, rows MIDI 21 to 108. */
    std::shared_ptr<APitchActivationsToNotes> CreateActivationsToNotesAlgo() const override;

    /** This geometry only describes results; it analyses nothing and returns false
        without touching `results`. */
    bool Run (float* audio, int numSamples, double sampleRate, float sensitivity, InstrumentProfile* profile,
              const std::wstring& path, OutputResults& results) override;
};
