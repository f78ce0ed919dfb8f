/*
 * Pins down the numbers that tie spectrogram frames and bins to time and pitch, and the settings
 * of the OVF_Decoder built from them. The decoder is created through the geometry and cast to its
 * concrete type to read its fields, which must agree with the geometry's hop size, sample rate and
 * note range. Run is expected to refuse and leave its output untouched.
 */
#include "model/LyraxDerodDisplayGeometry.h"

#include "analysis/OVF_Decoder.h"

#include <gtest/gtest.h>

TEST (LyraxDerodDisplayGeometry, DescribesEightyEightSemitonesFromA0AtHopsOf384At16kHz)
{
    const LyraxDerodDisplayGeometry geometry;

    // Two hops of 384 samples.
    EXPECT_EQ (geometry.GetNumSamplesAtStartToPad(), 768);
    EXPECT_DOUBLE_EQ (geometry.GetAudioSampleRate(), 16000.0);
    EXPECT_EQ (geometry.GetNumSemitones(), 88);
    EXPECT_EQ (geometry.GetNumFrequencyBins (1), 88);
    EXPECT_EQ (geometry.GetNumFrequencyBins (3), 264);
    EXPECT_EQ (geometry.GetHopSamples(), 384);
    EXPECT_DOUBLE_EQ (geometry.GetBaseFreq(), 27.5);
    // Bin 12 at one bin per semitone is an octave up: 27.5 * 2 = 55 Hz. With three bins per
    // semitone the octave takes 36 bins, and bin 48 below is four octaves up, 27.5 * 16 = 440 Hz.
    EXPECT_NEAR (geometry.GetFrequencyForBin (1, 12), 55.0, 1e-9);
    EXPECT_NEAR (geometry.GetFrequencyForBin (3, 36), 55.0, 1e-9);
    EXPECT_NEAR (geometry.GetFrequencyForBin (1, 48), 440.0, 1e-9);
    // 384 / 16000 = 0.024 seconds.
    EXPECT_DOUBLE_EQ (geometry.GetFrameDurationSecs(), 0.024);
    EXPECT_FALSE (geometry.AreSpectrogramsTransposed());
}

TEST (LyraxDerodDisplayGeometry, MakesANewPitchedDecoderForEveryCall)
{
    const LyraxDerodDisplayGeometry geometry;
    const auto first = geometry.CreateActivationsToNotesAlgo();
    const auto second = geometry.CreateActivationsToNotesAlgo();
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first, second);

    const auto* decoder = dynamic_cast<const OVF_Decoder*> (first.get());
    ASSERT_NE (decoder, nullptr);
    EXPECT_EQ (decoder->hopSize, 384);
    EXPECT_FLOAT_EQ (decoder->activationSampleRate, 16000.0f);
    EXPECT_EQ (decoder->decoderConfig.lowestNote, 21);
    // 88 semitones counted from MIDI note 21 end at 21 + 88 - 1 = 108.
    EXPECT_EQ (decoder->decoderConfig.highestNote, 108);
    EXPECT_FALSE (decoder->decoderConfig.reservedSwitch1);
    EXPECT_FALSE (decoder->decoderConfig.showPitchBendsDefault);
    EXPECT_FLOAT_EQ (decoder->decoderConfig.sensitivity, 0.1f);
    EXPECT_FLOAT_EQ (decoder->decoderConfig.frameThreshold, 0.3f);
    EXPECT_FLOAT_EQ (decoder->decoderConfig.reservedValue, -2.0f);
    EXPECT_EQ (decoder->decoderConfig.minNoteFrames, 2);
    EXPECT_EQ (decoder->gapFrames, 1);
    // Half of one 0.024 second frame.
    EXPECT_FLOAT_EQ (decoder->timeOffsetSeconds, 0.012f);
    EXPECT_EQ (decoder->noteOffset, 21);
}

TEST (LyraxDerodDisplayGeometry, RunAnalysesNothingAndLeavesTheResultsAlone)
{
    LyraxDerodDisplayGeometry geometry;
    std::vector<float> audio (1600, 0.5f);
    AAudioToPitch::OutputResults results;
    // A marker value, so that a Run which reset or filled the results would be noticed.
    results.noteThreshold = 0.42f;

    EXPECT_FALSE (geometry.Run (audio.data(), static_cast<int> (audio.size()), 16000.0, 0.5f, nullptr, L"x.wav", results));
    EXPECT_FLOAT_EQ (results.noteThreshold, 0.42f);
    EXPECT_EQ (results.notes, nullptr);
    EXPECT_TRUE (results.activations.empty());
}
