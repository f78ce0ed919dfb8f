/*
 * Answers layout questions from fixed constants and builds a note decoder from the same constants,
 * so that a change to the hop or the sample rate reaches both. Nothing is stored between calls, so
 * they may come in any order.
 */
#include "model/LyraxDerodDisplayGeometry.h"

#include "analysis/OVF_Decoder.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
constexpr int kPaddingSamples = 768;
constexpr double kSampleRate = 16000.0;
constexpr int kSemitones = 88;
constexpr int kHopSamples = 384;
constexpr double kLowestFrequency = 27.5; // A0, MIDI note 21
// Names the same pitch as kLowestFrequency, so the two must change together.
constexpr int kLowestNote = 21;
// 21 + 88 - 1 = 108: the note range has to cover exactly kSemitones rows.
constexpr int kHighestNote = 108;

// The decoder's onset threshold, frame threshold and shortest note for this geometry.
constexpr float kOnsetSensitivity = 0.1f;
constexpr float kFrameThreshold = 0.3f;
constexpr float kReservedValue = -2.0f;
constexpr int kMinNoteFrames = 2;
constexpr int kGapFrames = 1;
constexpr float kTimeOffsetSecs = 0.012f; // added to every decoded note time
} // namespace

int LyraxDerodDisplayGeometry::GetNumSamplesAtStartToPad() const { return kPaddingSamples; }
double LyraxDerodDisplayGeometry::GetAudioSampleRate() const { return kSampleRate; }
int LyraxDerodDisplayGeometry::GetNumFrequencyBins (int binsPerSemitone) const { return kSemitones * binsPerSemitone; }
int LyraxDerodDisplayGeometry::GetNumSemitones() const { return kSemitones; }
int LyraxDerodDisplayGeometry::GetHopSamples() const { return kHopSamples; }
double LyraxDerodDisplayGeometry::GetBaseFreq() const { return kLowestFrequency; }
// 384 / 16000 = 0.024 seconds; the rate being a double keeps this from being an integer division.
double LyraxDerodDisplayGeometry::GetFrameDurationSecs() const { return kHopSamples / kSampleRate; }
bool LyraxDerodDisplayGeometry::AreSpectrogramsTransposed() const { return false; }

// Bins rise by equal ratios, 12 * binsPerSemitone to the octave. With 3 bins per semitone, bin 36
// lies one octave up, at 55 Hz, and bin 0 is the base frequency itself. binsPerSemitone must not
// be 0.
double LyraxDerodDisplayGeometry::GetFrequencyForBin (int binsPerSemitone, int bin) const
{
    const auto ratio = std::pow (2.0, 1.0 / (12.0 * binsPerSemitone));
    return kLowestFrequency * std::pow (ratio, bin);
}

std::shared_ptr<APitchActivationsToNotes> LyraxDerodDisplayGeometry::CreateActivationsToNotesAlgo() const
{
    const APitchActivationsToNotes::Config config { kLowestNote, kHighestNote, false, false,
                                                    kOnsetSensitivity, kFrameThreshold, kReservedValue, kMinNoteFrames };
    return std::make_shared<OVF_Decoder> (kHopSamples, static_cast<float> (kSampleRate), config,
                                          kGapFrames, kTimeOffsetSecs, kLowestNote);
}

bool LyraxDerodDisplayGeometry::Run (float* audio, int numSamples, double sampleRate, float sensitivity,
                                     InstrumentProfile* profile, const std::wstring& path, OutputResults& results)
{
    juce::ignoreUnused (audio, numSamples, sampleRate, sensitivity, profile, path, results);
    return false;
}
