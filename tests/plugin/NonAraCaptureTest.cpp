/*
 * Runs the processor with the real non-ARA state and renderer from makeNonAraSupport. Preparing
 * creates both; audio then goes block by block through processBlock, where a running capture also
 * writes it to a file. That file is added to a track as a clip, and background tasks work out its
 * notes and spectrogram while the test pumps messages. The other tests check that blocks pass
 * unchanged without a capture, and that a saved state brings back tracks, clips and notes in a new
 * processor.
 */
#include "plugin/LyraxPluginProcessor.h"
#include "plugin/NonAraRendererAdapter.h"
#include "plugin/NonAraStateAdapter.h"

#include "analysis/SpectrogramGaborator.h"
#include "model/core/NoteEventList.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"
#include "tests/support/WavReading.h"

#include <gtest/gtest.h>

namespace
{
// Derives each position from one time in seconds, so the fields agree. At 2.0 seconds it reports
// sample 88200 and, with 120 beats a minute, quarter note 4.0.
class PlayingPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((juce::int64) std::llround (seconds * 44100.0));
        info.setPpqPosition (seconds * 2.0);
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        return info;
    }

    // Does not advance by itself; the test must add each block's length.
    double seconds = 0.0;
    bool playing = true;
};
} // namespace

// The whole road without ARA: the example drum recording played through the processor
// while a capture runs comes out unchanged and lands in a WAV file equal to it; the file
// becomes a clip, which the real model transcribes and whose spectrogram is computed.
TEST (NonAraCapture, ARecordingCapturedThroughTheProcessorIsStoredTranscribedAndDrawn)
{
    double exampleRate = 0.0;
    const auto example = lyrax::test::readWavFile (lyrax::test::testDataFolder().getParentDirectory().getParentDirectory().getChildFile (
                                      "resources/examples/drum-groove.wav"),
                                  exampleRate);
    ASSERT_GT (example.getNumSamples(), 0);
    // The play head converts seconds to samples with a fixed 44100, so a recording at another rate
    // would get wrong sample positions.
    ASSERT_EQ (exampleRate, 44100.0);

    // Declared before the processor, so the folder outlives it and any file its renderer still
    // holds.
    lyrax::test::ScopedTemporaryFolder folder;
    LyraxPluginProcessor processor (lyrax::makeNonAraSupport());
    constexpr int blockSize = 256;
    // Creates the state and the renderer that the casts below rely on; before this call both
    // pointers are empty.
    processor.prepareToPlay (exampleRate, blockSize);

    auto* state = dynamic_cast<lyrax::NonAraStateAdapter*> (processor.nonAraState.get());
    auto* renderer = dynamic_cast<lyrax::NonAraRendererAdapter*> (processor.nonAraRenderer.get());
    ASSERT_NE (state, nullptr);
    ASSERT_NE (renderer, nullptr);
    auto& globalState = state->getState();
    globalState.appSettings.SetCaptureFolder (folder.get().getFullPathName());

    const auto file = folder.getChildFile ("Lyrax_take.wav");
    // Started before the first block, so the take begins at that block's time, 2.0 seconds, and
    // contains the whole recording.
    ASSERT_TRUE (renderer->getRenderer().StartCapture (file));

    PlayingPlayHead playHead;
    playHead.seconds = 2.0;
    processor.setPlayHead (&playHead);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < example.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples would give three blocks of 256 and one of
        // 232.
        const auto length = std::min (blockSize, example.getNumSamples() - start);
        // Neither keeps nor clears the old content, as all of it is overwritten next. The last
        // argument reuses the memory when the block shrinks.
        block.setSize (2, length, false, false, true);
        // For a mono recording min (1, 0) gives 0, so its one channel feeds both sides.
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, example, std::min (channel, example.getNumChannels() - 1), start, length);
        processor.processBlock (block, midi);
        // One sample from the middle stands for the block. The index stays valid even for a block
        // of one sample, where length / 2 is 0.
        ASSERT_EQ (block.getSample (0, length / 2), example.getSample (0, start + length / 2)) << "passed unchanged";
        // Moved on after processing, so each block sees the time of its own first sample. A full
        // block adds 256 / 44100, about 5.8 milliseconds.
        playHead.seconds += length / exampleRate;
    }
    processor.setPlayHead (nullptr);

    const auto result = renderer->getRenderer().StopCapture();
    EXPECT_EQ (result.filePath, file.getFullPathName());
    EXPECT_EQ (result.startSeconds, 2.0);
    EXPECT_NEAR (result.lengthSeconds, example.getNumSamples() / exampleRate, 1e-9);

    double capturedRate = 0.0;
    // Read after StopCapture, when the file is complete.
    const auto captured = lyrax::test::readWavFile (file, capturedRate);
    ASSERT_EQ (captured.getNumSamples(), example.getNumSamples());
    // Allows a difference of 1 / 32767, about one step of a 16-bit sample, for rounding in the
    // file.
    for (int i = 0; i < captured.getNumSamples(); ++i)
        ASSERT_NEAR (captured.getSample (0, i), example.getSample (0, i), 1.0 / 32767) << i;

    globalState.AddNewTrack ("Drums");
    globalState.AddClipToTrack ("Drums", file.getFileName(), result.startSeconds, result.lengthSeconds);
    // The spectrogram has to be requested; the transcription follows without a call of its own.
    globalState.onRequestSpectrogramForClip ("Drums", file.getFileName());

    // Both kinds of task must have finished before results are read. After 60 seconds the wait
    // gives up and the test stops.
    ASSERT_TRUE (lyrax::test::pumpUntil (
        [&] {
            return globalState.getNumRunningAudioToMidiTasks() + globalState.getNumRunningSpectrogramTasks() == 0;
        },
        60000));

    // Note results are looked up by track and file name joined with a bar, while the spectrogram
    // lookup below takes them separately.
    const auto results = globalState.pitchModel.GetPitchNoteResultsForClip ("Drums|" + file.getFileName());
    ASSERT_NE (results, nullptr);
    ASSERT_NE (results->notes, nullptr);
    // A lower bound, because the model may miss some hits and an exact count would tie the test to
    // its accuracy.
    EXPECT_GE (results->notes->size(), 20u); // the recording holds 28 hits
    EXPECT_EQ (results->timelineStartSecs, 2.0);

    const auto spectrogram = globalState.pitchModel.GetSpectrogramResultsForClip ("Drums", file.getFileName());
    ASSERT_NE (spectrogram, nullptr);
    EXPECT_TRUE (spectrogram->HasImage());
    EXPECT_EQ (spectrogram->GetStartTime(), 2.0);
}

TEST (NonAraCapture, StoppedBlocksPassTheInputUnchanged)
{
    LyraxPluginProcessor processor (lyrax::makeNonAraSupport());
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> block (2, 64);
    // A rising ramp with opposite signs per channel makes a shift, a gain change or a swap of the
    // channels visible.
    for (int i = 0; i < 64; ++i)
    {
        block.setSample (0, i, 0.01f * (float) i);
        block.setSample (1, i, -0.01f * (float) i);
    }
    // The copy has its own samples, so processing the block in place cannot alter the reference.
    juce::AudioBuffer<float> input (block);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (block.getSample (channel, i), input.getSample (channel, i));
}

TEST (NonAraCapture, TheSavedStateKeepsTheEditedTracksClipsAndTheirNotes)
{
    // Outlives the inner scope, where the first processor is destroyed, so the blob is all that
    // the second one gets.
    juce::MemoryBlock blob;
    {
        LyraxPluginProcessor processor (lyrax::makeNonAraSupport());
        processor.prepareToPlay (48000.0, 256);
        auto& state = *processor.nonAraState;
        state.AddNewTrack ("Drums");
        processor.nonAraRenderer->setEditedTrackName ("Drums"); // the saved track
        state.AddClipToTrack ("Drums", "Lyrax_take.wav", 3.0, 2.5);

        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        results->isDrumResult = true;
        results->timelineStartSecs = 3.0;
        // The clip's start plus its length, 3.0 + 2.5, which is the end expected after restoring.
        results->timelineEndSecs = 5.5;
        results->clipLengthSecs = results->audioEndSecs = 2.5;
        results->notes = std::make_shared<NoteEventList>();
        results->hiddenNotes = std::make_shared<NoteEventList>();
        for (const auto note : { 36, 38, 42 })
        {
            auto event = std::make_unique<NoteEvent>();
            event->note = note;
            // Spreads the hits inside the 2.5 second clip: note 36 starts at 0.25, 38 at 0.75 and
            // 42 at 1.75.
            event->startSecs = 0.25f * (float) (note - 35);
            event->endSecs = event->startSecs + 0.05f;
            event->velocity = 0.75f;
            results->notes->Insert (std::move (event));
        }
        state.SetPitchNoteResultsForClip ("Drums", "Lyrax_take.wav", results, PitchModel::NoteResultsOrigin::Analysed);
        processor.getStateInformation (blob);
    }

    LyraxPluginProcessor restored (lyrax::makeNonAraSupport());
    // Prepared before the blob is loaded, so that a non-ARA state exists to receive it.
    restored.prepareToPlay (48000.0, 256);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    auto& state = *restored.nonAraState;
    ASSERT_EQ (state.GetClipNamesForTrack ("Drums"), std::vector<juce::String> { "Drums|Lyrax_take.wav" });
    const auto times = state.GetAudioClipData ("Drums", "Lyrax_take.wav");
    ASSERT_TRUE (times.has_value());
    EXPECT_EQ (times->start, 3.0);
    EXPECT_EQ (times->end, 5.5);

    const auto results = state.getPitchModel().GetPitchNoteResultsForClip ("Drums|Lyrax_take.wav");
    ASSERT_NE (results, nullptr);
    ASSERT_NE (results->notes, nullptr);
    ASSERT_EQ (results->notes->size(), 3u);
    std::vector<int> notes;
    for (const auto& event : results->notes->events)
        notes.push_back (event->note);
    // The order matters as well as the values; the notes were inserted by rising start time.
    EXPECT_EQ (notes, (std::vector<int> { 36, 38, 42 }));
}
