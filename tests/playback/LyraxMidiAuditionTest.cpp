/*
 * Plays notes through a keyboard state and checks which sampler sounds and which part of the
 * buffer is written. The fixture prepares the audition once at 48 kHz; a test then presses keys on
 * the keyboard and pulls audio blocks, and the notes take effect in the block that follows.
 * Results are read in two ways, from the number of active voices in each sampler and from the
 * samples of the block.
 */
#include "playback/LyraxMidiAudition.h"
#include "tests/playback/SamplerTestSupport.h"

#include <gtest/gtest.h>

using namespace lyrax::test;

namespace
{
int activeVoices (MvSynth& sampler)
{
    // Counts voices that are still in use, so a note fading out after its key is released would
    // count too.
    auto& synth = sampler.getSynthesiser();
    int active = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        active += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
    return active;
}

class LyraxMidiAuditionTest : public ::testing::Test
{
protected:
    LyraxMidiAuditionTest() { audition.prepareToPlay (512, 48000.0); }

    juce::AudioBuffer<float> nextBlock (int numSamples = 512)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        block.clear();
        // The channel info made from a buffer alone spans all of it, so the whole block is
        // rendered.
        audition.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        return block;
    }

    SamplerEnvironment environment;
    juce::MidiKeyboardState keyboard;
    // Takes the keyboard and the formats declared above it, so it has to come after them and is
    // destroyed before them.
    LyraxMidiAudition audition { keyboard, environment.formats };
};
} // namespace

TEST_F (LyraxMidiAuditionTest, ChannelTenPlaysOnTheDrumSamplerAndEveryOtherChannelOnThePiano)
{
    ASSERT_EQ (audition.getDrumSampler().getPresetName(), "derod");
    ASSERT_EQ (audition.getPianoSampler().getPresetName(), "piano");

    struct Case
    {
        int channel;
        int note;
        int drumVoices;
        int pianoVoices;
    };
    // Note 38 is played on channels 10 and 1, so the channel and not the note picks the sampler.
    for (const auto& c : { Case { 10, 38, 1, 0 }, Case { 1, 38, 0, 1 }, Case { 16, 60, 0, 1 } })
    {
        SCOPED_TRACE ("channel " + std::to_string (c.channel));
        // No prepareToPlay follows, so the samplers have to be able to play on after the release.
        audition.releaseResources(); // every note ends at once
        ASSERT_EQ (activeVoices (audition.getDrumSampler()) + activeVoices (audition.getPianoSampler()), 0);

        keyboard.noteOn (c.channel, c.note, 1.0f);
        const auto block = nextBlock();
        EXPECT_EQ (activeVoices (audition.getDrumSampler()), c.drumVoices);
        EXPECT_EQ (activeVoices (audition.getPianoSampler()), c.pianoVoices);
        EXPECT_GT (block.getMagnitude (0, 0, 512), 0.0f) << "sounds in the next block";
        keyboard.noteOff (c.channel, c.note, 1.0f);
    }
}

TEST_F (LyraxMidiAuditionTest, TheAuditionClearsAndFillsOnlyItsRegion)
{
    juce::AudioBuffer<float> block (2, 512);
    // A non-zero marker shows both whether the region was cleared and whether the samples outside
    // it were left alone.
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (block.getWritePointer (channel), 0.25f, 512);

    // The region covers samples 100 to 399, so 99 and 400 are its nearest neighbours.
    audition.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 100, 300));
    EXPECT_EQ (block.getMagnitude (0, 100, 300), 0.0f) << "nothing sounds: the region is cleared";
    EXPECT_EQ (block.getSample (1, 99), 0.25f);
    EXPECT_EQ (block.getSample (1, 400), 0.25f);

    keyboard.noteOn (10, 36, 1.0f);
    audition.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 100, 300));
    // Two samples are added up, so a waveform that happens to begin with a zero still passes.
    EXPECT_GT (std::abs (block.getSample (0, 100)) + std::abs (block.getSample (0, 101)), 0.0f) << "the hit starts at the region's start";
    EXPECT_EQ (block.getSample (0, 99), 0.25f);
    EXPECT_EQ (block.getSample (0, 400), 0.25f);
}
