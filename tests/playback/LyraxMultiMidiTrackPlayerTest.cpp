/*
 * Plays tracks through a multi-track MIDI player one block at a time and checks the messages left
 * in a track's MIDI buffer, the voices still sounding and the mixed samples. The fixture builds a
 * track from a list of notes, starts it, then sets the render time and asks for the next block, in
 * that order. The player's render position and a track's own position are checked separately,
 * because they part after a small jump or while the playing list is busy. Some tests build their
 * own players, and the last one runs a block on a second thread to see where a removed track is
 * freed.
 */
#include "playback/LyraxMultiMidiTrackPlayer.h"
#include "playback/sampler/SampleTables.h"
#include "tests/playback/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

using namespace lyrax::test;

namespace
{
struct NoteSpec
{
    // Times are in seconds. Many tests use sums of powers of two, such as 0.4375, which a float
    // holds exactly, so the expected sample numbers do not depend on rounding of the input.
    float start;
    float end;
    int note;
    float velocity;
};

// Hands the values over as written, without checking or sorting them, so a test can also pass
// times and velocities that are not numbers. The list takes ownership of the notes through Insert.
std::shared_ptr<NoteEventList> makeNotes (std::initializer_list<NoteSpec> notes)
{
    auto list = std::make_shared<NoteEventList>();
    for (const auto& spec : notes)
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = spec.start;
        note->endSecs = spec.end;
        note->note = spec.note;
        note->velocity = spec.velocity;
        list->Insert (std::move (note));
    }
    return list;
}

/** "on 38 v127 @50": the messages of the track's last block. */
std::vector<std::string> messagesOf (const MidiTrack& track)
{
    std::vector<std::string> lines;
    for (const auto metadata : track.midi)
    {
        const auto message = metadata.getMessage();
        // Stays empty for a message of another kind, which then appears as " @" and its position.
        // An unexpected message therefore still shows up as a difference from the expected lines.
        std::string line;
        // The two flags make a note-on with velocity 0 count as a note-on. With JUCE's default
        // arguments it would be taken for a note-off, and "on 42 v0" could not be told from "off
        // 42 v0".
        if (message.isController())
            line = "cc " + std::to_string (message.getControllerNumber());
        else if (message.isNoteOff (false))
            line = "off " + std::to_string (message.getNoteNumber()) + " v" + std::to_string (message.getVelocity());
        else if (message.isNoteOn (true))
            line = "on " + std::to_string (message.getNoteNumber()) + " v" + std::to_string (message.getVelocity());
        EXPECT_EQ (message.getChannel(), 1);
        lines.push_back (line + " @" + std::to_string (metadata.samplePosition));
    }
    return lines;
}

// A released voice that is still fading counts as active too. A result of 0 straight after a call,
// with no block rendered in between, therefore means that the voices were cut and not merely
// released.
int activeVoices (MidiTrack& track)
{
    auto& synth = track.sampler->getSynthesiser();
    int active = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        active += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
    return active;
}

/** A player whose playing list the test can hold, as the message thread does while it
    starts or stops a track. */
class PlayerWithBusyList : public LyraxMultiMidiTrackPlayer
{
public:
    using LyraxMultiMidiTrackPlayer::LyraxMultiMidiTrackPlayer;
    // Sets the flag by hand, on the thread that also renders, so the next calls find the list
    // taken without a second thread. While it is set, a block advances the render position but
    // leaves the tracks where they are. Pair it with releaseList before expecting a track to play
    // again.
    void holdList() { busy = 1; }
    void releaseList() { busy = 0; }
};

/** A player at 1000 Hz in blocks of 100 samples, so that sample numbers read as
    milliseconds. */
class PlayerTest : public ::testing::Test
{
protected:
    static constexpr double rate = 1000.0;
    static constexpr int blockSize = 100;

    // The sampler and the notes are in place before the player learns of the track, and starting
    // comes last, because that is when the track takes its position from the current render time.
    // The caller shares ownership, so it can still read the track's messages and position after a
    // block.
    std::shared_ptr<MidiTrack> addTrack (const juce::String& name, std::shared_ptr<NoteEventList> notes,
                                         const juce::String& preset = "piano", bool start = true)
    {
        auto track = std::make_shared<MidiTrack>();
        track->sampler = environment.makeSampler (preset, rate, blockSize);
        track->ReplaceNotes (std::move (notes), 0.0);
        player.AddClip (name, track);
        if (start)
            player.SetTrackPlaying (name, true);
        return track;
    }

    /** One block as the owner plays it: the render time, then the audio. */
    void renderBlock (double seconds)
    {
        player.SetRenderTime (seconds);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
    }

    /** Blocks from time 0 up to (not including) `block`, then that block. */
    void renderBlocksUpTo (int block)
    {
        // The last block is included, so the render position ends at (block + 1) * 100: after
        // renderBlocksUpTo (3) it is 400. If the player stood elsewhere before, the first block at
        // time 0 is a jump back for the tracks already playing.
        for (int b = 0; b <= block; ++b)
            renderBlock (b * blockSize / rate);
    }

    // Must stay above the player: the player is built with a pointer to this factory, and members
    // are constructed in the order of declaration and destroyed in reverse.
    SamplerEnvironment environment;
    PlayerWithBusyList player { &environment.factory };
    // Not cleared between blocks, since the tests that render into it look at messages, voices and
    // positions, not at its samples.
    juce::AudioBuffer<float> output { 2, blockSize };

    // Gives the player its sample rate before a test adds a track. Without a rate, a start time
    // cannot be turned into a sample position, as the test of tracks started too early shows.
    void SetUp() override { player.prepareToPlay (blockSize, rate); }
};
} // namespace

TEST_F (PlayerTest, StrikesNotesAtTheirSamplesWithNoteOffsFirst)
{
    // A note ending exactly at a block's end sample is played in that block at its last
    // sample, and released before the next note of its pitch is struck there.
    auto track = addTrack ("drums|a", makeNotes ({ { 0.25f, 0.5f, 38, 1.0f },
                                                   { 0.5f, 0.625f, 38, 0.5f },
                                                   { 0.75f, 0.8125f, 42, 0.003f } }));
    // The row number is the block number. Seconds are multiplied by 1000 and the fraction is
    // dropped: 0.25 s is sample 250, offset 50 of block 2, and 0.8125 s is 812.5, offset 12 of
    // block 8. Sample 500 is the end of block 4, so both messages there are pulled back to offset
    // 99 and block 5 stays empty.
    const std::vector<std::vector<std::string>> expected = {
        {},
        {},
        { "on 38 v127 @50" },
        {},
        { "off 38 v127 @99", "on 38 v64 @99" },
        {},
        { "off 38 v64 @25" },
        { "on 42 v0 @50" }, // velocity 0.003 rounds to 0
        { "off 42 v0 @12" },
    };
    for (int block = 0; block < static_cast<int> (expected.size()); ++block)
    {
        renderBlock (block * blockSize / rate);
        EXPECT_EQ (messagesOf (*track), expected[static_cast<size_t> (block)]) << "block " << block;
    }
}

TEST_F (PlayerTest, VelocitiesRoundHalfToEven)
{
    struct Case
    {
        float velocity;
        int expected;
    };
    // The velocity is scaled by 127 and kept within 0 .. 127: 0.5 gives 63.5 and ends at 64, 0.003
    // gives 0.381 and ends at 0, while 1.5 and -0.2 land on the limits.
    const Case cases[] = { { 1.0f, 127 }, { 0.5f, 64 }, { 0.003f, 0 }, { 1.5f, 127 }, { -0.2f, 0 }, { 0.0f, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        const auto name = "drums|" + juce::String (c.velocity);
        auto track = addTrack (name, makeNotes ({ { 0.0f, 0.05f, 38, c.velocity } }));
        renderBlock (0.0);
        const auto expected = std::to_string (c.expected);
        // Start and end fall into the same block, as 0.05 s is sample 50. The note-off repeats the
        // velocity of its note-on, and a velocity of 0 does not keep the note from being sent.
        EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "on 38 v" + expected + " @0", "off 38 v" + expected + " @50" }));
        player.RemoveClip (name);
        renderBlock (1.0); // a jump back to 0 for the next case
    }
}

TEST_F (PlayerTest, HostJumpsOfMoreThanTwentySamplesResynchronise)
{
    struct Case
    {
        int jump;
        bool resynchronised;
    };
    // The limit lies between 20 and 21 samples in both directions. Up to 20, the difference is
    // taken for jitter in the host's clock and the track plays on.
    const Case cases[] = { { 20, false }, { 21, true }, { -20, false }, { -21, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.jump);
        auto track = addTrack ("keys|long", makeNotes ({ { 0.05f, 3.0f, 60, 1.0f } }));
        // From the second case on, the player still stands near 400 when the track is added, so
        // the track starts there. The block at time 0 is then a jump of far more than 20 samples
        // and takes the track back to 0, ahead of its note at sample 50.
        renderBlocksUpTo (3); // the note sounds; the render position is 400
        ASSERT_EQ (player.getRenderPosition(), 400);
        ASSERT_GT (activeVoices (*track), 0);

        player.SetRenderTime ((400 + c.jump) / rate);
        // The render position below takes the new time in every case, but the track follows only a
        // real jump. For a jump of 20 the two differ afterwards: 420 for the player, 400 for the
        // track.
        EXPECT_EQ (track->samplePosition.load(), c.resynchronised ? 400 + c.jump : 400);
        // A resynchronised track drops its sounding voices at once, within SetRenderTime. After a
        // small jump the note, which lasts until sample 3000, must still be heard.
        EXPECT_EQ (activeVoices (*track) == 0, c.resynchronised);
        EXPECT_EQ (player.getRenderPosition(), 400 + c.jump);
        player.RemoveClip ("keys|long");
    }
}

TEST_F (PlayerTest, StartingInsideANoteWaitsForTheNextOne)
{
    renderBlocksUpTo (2); // render position 300
    // Position 300 lies inside the first note (250 to 500) and ahead of the second (375 to 437).
    auto track = addTrack ("drums|a", makeNotes ({ { 0.25f, 0.5f, 38, 1.0f }, { 0.375f, 0.4375f, 40, 1.0f } }));
    renderBlock (0.3);
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "on 40 v127 @75" }));
    renderBlock (0.4);
    // Note 38 was never struck, yet its end at sample 500 still sends a note-off, pulled back to
    // offset 99. JUCE's synthesiser does nothing for a note-off when no voice plays that key.
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "off 40 v127 @37", "off 38 v127 @99" }));
}

TEST_F (PlayerTest, StoppingEndsTheNotesAndStartingResumesAtTheRenderTime)
{
    auto track = addTrack ("keys|a", makeNotes ({ { 0.05f, 3.0f, 60, 1.0f }, { 0.625f, 0.75f, 62, 1.0f } }));
    renderBlocksUpTo (1);
    ASSERT_GT (activeVoices (*track), 0);

    // Stopping has to silence the voices itself: the blocks that follow no longer play this track,
    // so a held note would otherwise have nothing to end it.
    player.SetTrackPlaying ("keys|a", false);
    EXPECT_EQ (activeVoices (*track), 0);
    EXPECT_FALSE (player.IsTrackPlaying ("keys|a"));
    EXPECT_EQ (track->playState.load(), NoteEventTrackPlayer::stopped);

    // The render position runs on to 600 while the track is stopped.
    for (int block = 2; block < 6; ++block)
        renderBlock (block * blockSize / rate);
    player.SetTrackPlaying ("keys|a", true);
    EXPECT_EQ (track->samplePosition.load(), 600);
    renderBlock (0.6);
    // Note 60 spans sample 600 but began before it, so it is not struck again. The first message
    // is note 62 at sample 625.
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "on 62 v127 @25" }));

    // Names that the player does not know are accepted: the query answers false, and the removal
    // leaves the one existing track alone.
    EXPECT_FALSE (player.IsTrackPlaying ("keys|unknown"));
    player.RemoveClip ("keys|unknown");
    EXPECT_EQ (player.getTracks().size(), 1u);
}

TEST_F (PlayerTest, AnEditedListIsSearchedAgainWithoutReplayingEarlierNotes)
{
    auto track = addTrack ("drums|a", makeNotes ({ { 0.4375f, 0.5625f, 38, 1.0f } }));
    renderBlocksUpTo (2); // position 300

    // The list's change time is the millisecond counter: let it move first.
    juce::Thread::sleep (3);
    // Two of the new notes start behind position 300, at samples 125 and 250, and one ahead of it,
    // at 375. Only the last may sound, although all three come before the note that the track was
    // waiting for.
    for (const float start : { 0.125f, 0.25f, 0.375f })
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = start;
        // Adds 15.625 samples: the note from 375 ends at 390.625, which becomes offset 90.
        note->endSecs = start + 0.015625f;
        note->note = 42;
        note->velocity = 1.0f;
        track->noteList->Insert (std::move (note));
    }

    renderBlock (0.3);
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "on 42 v127 @75", "off 42 v127 @90" }));
    renderBlock (0.4);
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "on 38 v127 @37" }));
}

TEST_F (PlayerTest, ATranspositionChangeResetsTheSamplerAndShiftsTheNotes)
{
    auto track = addTrack ("keys|a", makeNotes ({ { 0.0f, 0.05f, 60, 1.0f }, { 0.125f, 0.15f, 126, 1.0f }, { 0.25f, 0.375f, 62, 1.0f } }));
    // Set after the track has started, so the next block is the one that notices the change.
    track->transposition = 2;
    renderBlock (0.0);
    // The controllers are all notes off (123), all sound off (120) and reset all controllers
    // (121). They must precede the first note of the block, which they would otherwise cut. The
    // later blocks hold none, because the transposition stays the same.
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "cc 123 @0", "cc 120 @0", "cc 121 @0",
                                                                "on 62 v127 @0", "off 62 v127 @50" }));
    renderBlock (0.1); // 126 + 2 lies outside 0 .. 127: skipped
    // The note-off is skipped along with the note-on, although the note's end at sample 150 also
    // lies in this block.
    EXPECT_EQ (messagesOf (*track), std::vector<std::string> {});
    renderBlock (0.2);
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "on 64 v127 @50" }));
}

TEST_F (PlayerTest, NotesWithTimesOrVelocitiesThatAreNotNumbersAreSkipped)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    // One bad field is enough to drop a whole note, as with note 37, which has a proper start but
    // an infinite end. The valid note comes last and must still be found behind the three bad
    // ones.
    auto track = addTrack ("drums|a", makeNotes ({ { nan, 0.02f, 36, 1.0f }, { 0.01f, infinity, 37, 1.0f }, { 0.03f, 0.04f, 39, nan }, { 0.046875f, 0.0625f, 38, 1.0f } }));
    renderBlock (0.0);
    EXPECT_EQ (messagesOf (*track), (std::vector<std::string> { "on 38 v127 @46", "off 38 v127 @62" }));
}

TEST_F (PlayerTest, PositionsFarAlongTheTimelineSaturate)
{
    auto track = addTrack ("drums|a", makeNotes ({ { 0.05f, 0.06f, 38, 1.0f } }));
    // Far above the int32_t limit of 2147483647, so the position has to be limited before it is
    // converted to an integer.
    renderBlock (1.0e9); // 10^12 samples
    EXPECT_EQ (player.getRenderPosition(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ (track->samplePosition.load(), std::numeric_limits<int32_t>::max());
    // Called without a new render time, so the player itself adds the block's 100 samples. At the
    // largest int32_t that sum would overflow, and the position has to stay where it is.
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
    EXPECT_EQ (player.getRenderPosition(), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE (messagesOf (*track).empty());
}

TEST_F (PlayerTest, AJumpWhileTheListIsBusyHappensAtTheNextBlock)
{
    auto track = addTrack ("keys|a", makeNotes ({ { 0.05f, 3.0f, 60, 1.0f }, { 1.0f, 1.0625f, 64, 1.0f } }));
    renderBlocksUpTo (2);
    ASSERT_GT (activeVoices (*track), 0);

    player.holdList();
    // The render position goes to 1000 at once, but the track is left at 300 and the jump stays
    // pending.
    player.SetRenderTime (1.0);
    EXPECT_EQ (track->samplePosition.load(), 300);                    // not walked without the flag
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (output)); // the list is busy: nothing plays
    EXPECT_EQ (player.getRenderPosition(), 1100);
    EXPECT_EQ (track->samplePosition.load(), 300);
    player.releaseList();

    player.SetRenderTime (1.1); // continuous with the held block: no new jump
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
    // The pending jump is carried out here: the track goes to 1100 and then plays 100 samples.
    // Were it forgotten, the track would continue from 300, reach 400 and keep note 60 sounding.
    EXPECT_EQ (track->samplePosition.load(), 1200);
    EXPECT_EQ (messagesOf (*track), std::vector<std::string> {}); // the note at 1.0 lies behind
    EXPECT_EQ (activeVoices (*track), 0);
}

TEST_F (PlayerTest, MixesTheSamplersFirstChannelWithVolumeAndPan)
{
    const auto& kick = SampleTables::DrumSampleDefs[0];
    const auto data = decodeSample (kick);

    struct Case
    {
        int channels;
        float pan;
        float expectedLeft;
        float expectedRight;
    };
    const Case cases[] = {
        { 1, 1.0f, 0.5f, 0.0f }, // mono: the volume, whatever the pan
        { 1, -1.0f, 0.5f, 0.0f },
        { 2, -1.0f, 0.5f, 0.0f }, // hard left: cos 0 = 1, sin 0 = 0
        { 2, 1.0f, 0.0f, 0.5f },  // cos π/2 falls below 0.0001
        { 2, 0.0f, 0.5f * MidiTrack::centreGain, 0.5f * MidiTrack::centreGain },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.channels) + " channels, pan " + std::to_string (c.pan));
        // A separate player at 44100 Hz, the rate of the drum samples. With the root note and full
        // velocity the sampler then returns the decoded sample unchanged, so the gains of the mix
        // are the only difference left to compare. A new player per case also leaves no ringing
        // voice behind.
        LyraxMultiMidiTrackPlayer fullRate (&environment.factory);
        fullRate.prepareToPlay (512, 44100.0);
        auto track = std::make_shared<MidiTrack>();
        track->sampler = environment.makeSampler ("derod", 44100.0, 512);
        // The note ends at about sample 441, inside the 512 compared below. That does not shorten
        // the sound, because the drum preset ignores note-offs.
        track->ReplaceNotes (makeNotes ({ { 0.0f, 0.01f, 36, 1.0f } }), 0.0);
        track->volume = 0.5f;
        track->setPan (c.pan);
        fullRate.AddClip ("drums|a", track);
        fullRate.SetTrackPlaying ("drums|a", true);

        juce::AudioBuffer<float> mix (c.channels, 512);
        mix.clear();
        fullRate.SetRenderTime (0.0);
        fullRate.getNextAudioBlock (juce::AudioSourceChannelInfo (mix));
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_FLOAT_EQ (mix.getSample (0, i), data.getSample (0, i) * c.expectedLeft) << i;
            if (c.channels > 1)
            {
                // For hard right the left side must be exactly 0. ASSERT_FLOAT_EQ allows 4 units
                // in the last place, so the tiny remainder of a computed cos π/2 would already
                // fail.
                ASSERT_FLOAT_EQ (mix.getSample (1, i), data.getSample (0, i) * c.expectedRight) << i;
            }
        }
    }
}

TEST_F (PlayerTest, BlocksLongerThanThePreparedSizeRenderInPieces)
{
    // The host sends 1000 frames to a player prepared for 64: the result is the same as
    // from a player prepared for the whole block, and nothing is written past the
    // scratch buffers (the sanitizer build checks that).
    const auto render = [this] (int preparedBlockSize) {
        LyraxMultiMidiTrackPlayer other (&environment.factory);
        other.prepareToPlay (preparedBlockSize, 44100.0);
        auto track = std::make_shared<MidiTrack>();
        track->sampler = environment.makeSampler ("derod", 44100.0, preparedBlockSize);
        // With pieces of 64 frames, the first note (sample 88) starts at offset 24 of the second
        // piece and the other (sample 661) at offset 21 of the eleventh, so note offsets have to
        // be counted from the piece and not from the host's block.
        track->ReplaceNotes (makeNotes ({ { 0.002f, 0.02f, 36, 1.0f }, { 0.015f, 0.03f, 38, 0.7f } }), 0.0);
        other.AddClip ("drums|a", track);
        other.SetTrackPlaying ("drums|a", true);

        juce::AudioBuffer<float> mix (2, 1000);
        mix.clear();
        other.SetRenderTime (0.0);
        other.getNextAudioBlock (juce::AudioSourceChannelInfo (mix));
        // The scratch buffer keeps its prepared size and is not enlarged to fit the 1000 frames.
        // For 64 this means 15 full pieces and one of 40.
        EXPECT_EQ (track->scratch.getNumSamples(), preparedBlockSize);
        return mix;
    };

    const auto pieces = render (64);
    const auto whole = render (1024);
    // Two silent mixes would also be equal, so the comparison counts only if something was played.
    ASSERT_GT (whole.getMagnitude (0, 1000), 0.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (pieces.getSample (channel, i), whole.getSample (channel, i)) << channel << ", " << i;
}

TEST (MultiMidiTrackPlayer, TracksStartedBeforeTheRateIsKnownStartAtZeroAndStaySilent)
{
    SamplerEnvironment environment;
    LyraxMultiMidiTrackPlayer player (&environment.factory);
    auto track = std::make_shared<MidiTrack>();
    track->sampler = environment.makeSampler ("derod");
    track->ReplaceNotes (makeNotes ({ { 0.0f, 0.01f, 36, 1.0f } }), 0.0);

    // No rate is known yet, so 5 seconds cannot be converted and the track below starts at 0.
    player.SetRenderTime (5.0);
    player.AddClip ("drums|a", track);
    player.SetTrackPlaying ("drums|a", true);
    EXPECT_EQ (track->samplePosition.load(), 0);

    juce::AudioBuffer<float> mix (2, 256);
    mix.clear();
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (mix));
    EXPECT_EQ (mix.getMagnitude (0, 256), 0.0f);

    // The track was started before this call and is not started again. It must begin to sound once
    // the rate is known.
    player.prepareToPlay (256, 44100.0);
    player.SetRenderTime (0.0);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (mix));
    EXPECT_GT (mix.getMagnitude (0, 256), 0.0f);
}

namespace
{
/** A voice that parks the rendering thread inside a block until the test lets it go. */
class GateVoice : public juce::SynthesiserVoice
{
public:
    // Refuses every sound, so no note is ever given to this voice. That does not matter here,
    // because JUCE's synthesiser calls renderNextBlock on idle voices too.
    bool canPlaySound (juce::SynthesiserSound*) override { return false; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override {}
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override
    {
        std::unique_lock<std::mutex> guard (mutex);
        entered = true;
        changed.notify_all();
        // Waiting releases the mutex, so the test thread can read entered and set open. The
        // condition is checked before sleeping and after each wake-up, so an early letGo is not
        // lost. Since open stays true, later calls pass straight through.
        changed.wait (guard, [this] { return open; });
    }
    using juce::SynthesiserVoice::renderNextBlock;

    void waitUntilEntered()
    {
        std::unique_lock<std::mutex> guard (mutex);
        changed.wait (guard, [this] { return entered; });
    }

    void letGo()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        open = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are read and written with the mutex held.
    bool entered = false;
    bool open = false;
};

/** A silent sampler that notes the thread that destroys it. */
class RecordingSampler : public SynthBase
{
public:
    // Keeps a reference, so the thread id must outlive the sampler.
    explicit RecordingSampler (std::thread::id& destroyedOn)
        : destroyedOnThread (destroyedOn)
    {
    }
    ~RecordingSampler() override { destroyedOnThread = std::this_thread::get_id(); }

private:
    std::thread::id& destroyedOnThread;
};

/** A sampler whose rendering waits at a gate. */
class GatedSampler : public SynthBase
{
public:
    // The synthesiser owns the voice and gate merely points to it, so the pointer is valid as long
    // as this sampler lives.
    GatedSampler() { gate = dynamic_cast<GateVoice*> (synth.addVoice (new GateVoice())); }
    GateVoice* gate = nullptr;
};
} // namespace

TEST (MultiMidiTrackPlayer, ATrackRemovedDuringABlockIsFreedAfterwardsOnTheMessageThread)
{
    SamplerEnvironment environment;
    LyraxMultiMidiTrackPlayer player (&environment.factory);
    player.prepareToPlay (128, 48000.0);

    // The block renders the gated track first, and holds the second one meanwhile.
    auto gated = std::make_shared<MidiTrack>();
    auto gateSampler = std::make_unique<GatedSampler>();
    // Fetched before the sampler moves into the track, where it would only be reachable through
    // the base class.
    auto* gate = gateSampler->gate;
    gated->sampler = std::move (gateSampler);
    player.AddClip ("drums|gate", gated);
    player.SetTrackPlaying ("drums|gate", true);

    // Starts as the id of no thread, so the final comparison can only hold if the destructor ran
    // on this thread.
    std::thread::id destroyedOn;
    auto track = std::make_shared<MidiTrack>();
    track->sampler = std::make_unique<RecordingSampler> (destroyedOn);
    player.AddClip ("drums|a", track);
    player.SetTrackPlaying ("drums|a", true);
    std::weak_ptr<MidiTrack> watch = track;
    // From here the player holds the only lasting reference, and the weak pointer shows when the
    // track is gone without keeping it alive.
    track.reset();

    std::thread audio ([&player] {
        juce::AudioBuffer<float> mix (2, 128);
        mix.clear();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (mix));
    });
    // Without this wait the track could be removed before the block has taken its copy, and the
    // test would check nothing.
    gate->waitUntilEntered();

    // Must return while the block is still running. If it waited for the block, the test would
    // hang, since the gate opens only afterwards.
    player.RemoveClip ("drums|a"); // the block still holds it
    EXPECT_FALSE (watch.expired());

    gate->letGo();
    audio.join();
    EXPECT_FALSE (watch.expired()) << "the audio thread let go of its copy without freeing it";

    player.AddClip ("drums|b", std::make_shared<MidiTrack>()); // the next operation frees it
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (destroyedOn, std::this_thread::get_id());
}
