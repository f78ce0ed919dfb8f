/*
 * Checks a sampler by rendering single notes and comparing the output with the decoded samples,
 * with an interpolated copy of them or with a second render. Tests get samplers from the shared
 * environment and render through renderNote or directly through the synthesiser. One sampler often
 * serves several renders, so AllNotesOff stands between them to keep an earlier note out of the
 * next result. Further tests cover the choice of presets and tables, the global cache of decoded
 * samples, the loading of bad, empty and overlong files, the format of the shipped samples and the
 * choice of a voice when all are in use.
 */
#include "playback/sampler/MvSynth.h"
#include "playback/sampler/AudioSampleCache.h"
#include "playback/sampler/SampleTables.h"
#include "playback/sampler/ZelkSamplerSound.h"
#include "playback/sampler/ZelkSamplerVoice.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/playback/SamplerTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace lyrax::test;

namespace
{
constexpr double rate = 44100.0;

// Returns a reference into the static table, so it stays valid after the call. An unknown name
// throws, which GoogleTest reports as a failure of the running test.
const SampleDefinition& drumDefinition (const char* name)
{
    for (const auto& definition : SampleTables::DrumSampleDefs)
        if (juce::String (definition.name) == name)
            return definition;
    throw std::logic_error ("no such drum sample");
}

const SampleDefinition& pianoDefinition (const char* name)
{
    for (const auto& definition : SampleTables::PianoSampleDefs_QRN_FSharp_BinRes)
        if (juce::String (definition.name) == name)
            return definition;
    throw std::logic_error ("no such piano sample");
}

// Returns the last frame in which at least one channel is not exactly 0, or -1 if there is none.
int lastNonZeroSample (const juce::AudioBuffer<float>& audio)
{
    for (int i = audio.getNumSamples(); --i >= 0;)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (audio.getSample (c, i) != 0.0f)
                return i;
    return -1;
}

// True if everything from frame `from` onwards is exactly 0. With the default of 0 the whole
// buffer has to be silent, as only -1 lies below it.
bool isSilent (const juce::AudioBuffer<float>& audio, int from = 0)
{
    return lastNonZeroSample (audio) < from;
}

/** The sample as a voice reads it at a constant pitch ratio: linear interpolation
    between neighbours, until the read position passes the sample's length. */
std::vector<float> resample (const juce::AudioBuffer<float>& data, int channel, int length, float ratio, int numSamples)
{
    std::vector<float> out (static_cast<size_t> (numSamples), 0.0f);
    double position = 0.0;
    // The position may equal the length, and the interpolation then reads up to index length + 1.
    // The callers pass a length 4 below the size of the buffer, so these reads stay inside it. The
    // steps are summed in double precision, as a product i * ratio would round differently.
    for (int i = 0; i < numSamples && position <= length; ++i, position += ratio)
    {
        const auto index = static_cast<int> (position);
        const auto alpha = position - index;
        // At position 2.5, for example, alpha is 0.5 and the result is the mean of samples 2 and
        // 3.
        out[static_cast<size_t> (i)] = static_cast<float> (data.getSample (channel, index) * (1.0 - alpha)
                                                           + data.getSample (channel, index + 1) * alpha);
    }
    return out;
}

class MvSynthTest : public ::testing::Test
{
protected:
    SamplerEnvironment environment;
};
} // namespace

TEST_F (MvSynthTest, RootNotePlaysTheSampleExactlyAndThenStops)
{
    const auto kick = decodeSample (drumDefinition ("kick"));
    // The decoded buffer holds 4 samples more than the sound's length, which give the
    // interpolation neighbours to read at the end.
    const auto length = kick.getNumSamples() - 4;
    auto sampler = environment.makeSampler ("derod");

    // Note 36 is the kick's root and velocity 127 gives a gain of 1, so the sample is neither
    // shifted nor scaled and can be compared for equality. The 1000 extra frames show that nothing
    // follows its end.
    const auto output = renderNote (*sampler, 36, 127, length + 1000);

    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (output.getSample (0, i), kick.getSample (0, i)) << "sample " << i;
        ASSERT_EQ (output.getSample (1, i), kick.getSample (0, i)) << "a mono sample sounds on both sides";
    }
    EXPECT_TRUE (isSilent (output, length));
}

TEST_F (MvSynthTest, TransposedPianoNotesReadTheirSampleAtTheInterval)
{
    struct Case
    {
        int note;
        const char* sample;
        int root;
    };
    // A note below its sample's root is read more slowly and one above it faster: 60 on root 66
    // gives a ratio of 2^(-6/12), about 0.707, and 121 on root 78 gives 2^(43/12), about 11.99.
    const Case cases[] = {
        { 60, "F#4", 66 },  // 6 semitones down
        { 21, "F#2", 42 },  // the lowest key, 21 semitones down
        { 121, "F#5", 78 }, // above the highest sample: shifted upwards
        { 67, "F#5", 78 },
        { 54, "F#3", 54 },
    };
    auto sampler = environment.makeSampler ("piano");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (soundForNote (*sampler, c.note), c.sample);

        const auto data = decodeSample (pianoDefinition (c.sample));
        // Rounded to float like the voice's own pitch ratio. The steps add up, so even a
        // difference in the last digits can exceed the tolerance after some thousand samples.
        const auto ratio = static_cast<float> (std::pow (2.0, (c.note - c.root) / 12.0));
        // Even at the highest ratio this reads about 72000 samples, or 1.6 s, so no piano sample
        // ends within the comparison.
        constexpr int numSamples = 6000;
        const auto output = renderNote (*sampler, c.note, 127, numSamples);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto expected = resample (data, channel, data.getNumSamples() - 4, ratio, numSamples);
            for (int i = 0; i < numSamples; ++i)
                ASSERT_NEAR (output.getSample (channel, i), expected[static_cast<size_t> (i)], 1.0e-6f) << "channel " << channel << ", sample " << i;
        }
        // Ends the held note, which would otherwise be mixed into the next case.
        sampler->AllNotesOff();
    }
}

TEST_F (MvSynthTest, ANoteSoundsTheSameToTheBitWhateverTheBlockSizes)
{
    // The read position runs on across blocks, so cutting the render into other pieces
    // must not change a single bit: neither at the ends of the voice's internal runs nor
    // where a sample ends or a release begins (3000 is a multiple of every block size
    // below, so the note-off falls at a block start in every render).
    struct Case
    {
        const char* preset;
        int note;
        double rate;
        int channels;
        int releaseAt;
        int numSamples;
    };
    // A releaseAt of -1 means that no note-off is sent. The rates of 48000 and 96000 Hz make the
    // read position fractional even for a drum at its root note, so the interpolation is tested
    // there too.
    const Case cases[] = {
        { "derod", 36, 48000.0, 2, -1, 40000 },  // mono sample played to its end
        { "derod", 42, 96000.0, 2, 3000, 80000 }, // one-shot: the note-off is ignored
        { "piano", 60, 44100.0, 2, 3000, 8000 },  // stereo sample, transposed, released
        { "piano", 121, 48000.0, 1, 3000, 8000 }, // both sides mixed into one channel
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " " + juce::String (c.note));
        auto sampler = environment.makeSampler (c.preset, c.rate);
        // The reference uses one block as long as the whole render.
        const auto whole = renderNote (*sampler, c.note, 100, c.numSamples, c.releaseAt, c.channels, c.numSamples);
        ASSERT_FALSE (isSilent (whole));
        // Picks out the two drum cases. Their last sounding frame must lie at least 1000 frames
        // before the end, otherwise the comparison would not cover the place where the sample
        // stops.
        if (c.numSamples > 10000)
        {
            ASSERT_LT (lastNonZeroSample (whole), c.numSamples - 1000) << "the render reaches the sample's end";
        }

        for (const int blockSize : { 1, 50, 75, 300, 1000 })
        {
            sampler->AllNotesOff();
            const auto pieces = renderNote (*sampler, c.note, 100, c.numSamples, c.releaseAt, c.channels, blockSize);
            // Compares bytes and not values, so even 0.0 and -0.0 would count as different.
            for (int channel = 0; channel < c.channels; ++channel)
                ASSERT_EQ (std::memcmp (pieces.getReadPointer (channel), whole.getReadPointer (channel),
                                        sizeof (float) * static_cast<size_t> (c.numSamples)),
                           0)
                    << "blocks of " << blockSize << ", channel " << channel;
        }
        sampler->AllNotesOff();
    }
}

TEST_F (MvSynthTest, NotesWithoutASampleAreSilent)
{
    struct Case
    {
        const char* preset;
        int note;
    };
    // Both kinds of gap are covered: 37 lies between two drum keys and 35 below the first, while
    // the piano covers the keys 21 to 121 and leaves out those on either side.
    const Case cases[] = { { "derod", 37 }, { "derod", 35 }, { "piano", 20 }, { "piano", 122 }, { "piano", 127 } };
    for (const auto& c : cases)
    {
        auto sampler = environment.makeSampler (c.preset);
        EXPECT_TRUE (soundForNote (*sampler, c.note).isEmpty()) << c.preset << " " << c.note;
        EXPECT_TRUE (isSilent (renderNote (*sampler, c.note, 127, 2000))) << c.preset << " " << c.note;
    }
}

TEST_F (MvSynthTest, DrumHitsIgnoreNoteOffButNotAllNotesOff)
{
    auto sampler = environment.makeSampler ("derod");
    const auto whole = renderNote (*sampler, 38, 100, 20000);
    sampler->AllNotesOff();

    // The same hit again with a note-off at frame 1000. It has to match the first render over its
    // whole length.
    const auto released = renderNote (*sampler, 38, 100, 20000, 1000);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (released.getSample (0, i), whole.getSample (0, i)) << "the hit rings on at " << i;
    sampler->AllNotesOff();

    // Stops rendering while the hit is still sounding, so the voice is in use when AllNotesOff is
    // called.
    auto cut = renderNote (*sampler, 38, 100, 1000);
    sampler->AllNotesOff();
    juce::AudioBuffer<float> rest (2, 1000);
    // Needed because the synthesiser adds to the buffer it is given.
    rest.clear();
    sampler->getSynthesiser().renderNextBlock (rest, {}, 0, 1000);
    EXPECT_FALSE (isSilent (cut));
    EXPECT_TRUE (isSilent (rest));
}

TEST_F (MvSynthTest, PianoNoteOffReleasesOverEightyMilliseconds)
{
    auto sampler = environment.makeSampler ("piano");
    // Note 66 is the root of its sample, and the same note rendered without a note-off gives the
    // level that the release is measured against.
    const auto held = renderNote (*sampler, 66, 127, 20000);
    sampler->AllNotesOff();
    const auto released = renderNote (*sampler, 66, 127, 20000, 5000);

    // Linear from the full level to 0 over 0.08 s of the sample's rate (3528 samples).
    for (const int after : { 0, 882, 1764, 2646 })
    {
        const auto i = 5000 + after;
        // The first frame after the note-off is already one step down, hence the + 1: for 882 the
        // level is 1 - 883 / 3528, about 0.75.
        const auto expectedLevel = 1.0f - static_cast<float> (after + 1) / 3528.0f;
        EXPECT_NEAR (released.getSample (0, i), held.getSample (0, i) * expectedLevel, 1.0e-4f) << after;
    }
    // The release ends at exactly 0, so from frame 8528 on no remainder may be left.
    EXPECT_TRUE (isSilent (released, 5000 + 3528));
}

TEST_F (MvSynthTest, VoiceGainIsVelocitySquaredAndTheWheelBendsTwoSemitones)
{
    auto sampler = environment.makeSampler ("derod");
    auto& synth = sampler->getSynthesiser();
    const auto kick = decodeSample (drumDefinition ("kick"));

    // The velocity is passed as a float, so 0.5 squared is exactly 0.25. Multiplying by a power of
    // two loses no bits here, which is why the samples can be compared for equality.
    synth.noteOn (1, 36, 0.5f);
    juce::AudioBuffer<float> output (2, 2000);
    output.clear();
    synth.renderNextBlock (output, {}, 0, 2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (output.getSample (0, i), kick.getSample (0, i) * 0.25f) << i;

    // Finds the first voice in use, or a null pointer if there is none. The cast on the last
    // return gives both returns the same type, which the lambda's deduced return type requires.
    const auto playingVoice = [&synth] {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
                return dynamic_cast<ZelkSamplerVoice*> (synth.getVoice (i));
        return static_cast<ZelkSamplerVoice*> (nullptr);
    };
    auto* voice = playingVoice();
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->getPitchRatio(), 1.0f);

    struct Case
    {
        int wheel;
        double semitones;
    };
    // The wheel rests at 8192, and 4096 steps make one semitone: 12288 is one up and 0 is two
    // down. The top value 16383 is only 8191 steps away from the middle, so it falls just short of
    // two semitones.
    const Case cases[] = { { 16383, 8191.0 / 4096.0 }, { 0, -2.0 }, { 8192, 0.0 }, { 12288, 1.0 } };
    for (const auto& c : cases)
    {
        // The note is still sounding, and its voice must follow the wheel at once, without a block
        // being rendered.
        synth.handlePitchWheel (1, c.wheel);
        EXPECT_FLOAT_EQ (voice->getPitchRatio(), static_cast<float> (std::pow (2.0, c.semitones / 12.0))) << c.wheel;
    }

    // A note struck with the wheel already moved starts bent.
    sampler->AllNotesOff();
    juce::MidiBuffer midi;
    // The loop left the wheel at 12288, one semitone up. The ratio expected below can therefore
    // come only from this event, which precedes the note by one sample.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (127)), 1);
    synth.renderNextBlock (output, midi, 0, 64);
    EXPECT_FLOAT_EQ (playingVoice()->getPitchRatio(), static_cast<float> (std::pow (2.0, -2.0 / 12.0)));
}

TEST_F (MvSynthTest, PresetNamesSetOneShotAndReplaceSounds)
{
    // The upper-case name also shows that the case of a preset name does not matter.
    auto sampler = environment.makeSampler ("DEROD");
    auto& synth = sampler->getSynthesiser();
    // The flag sits on the voices and not on the sounds, so all 24 have to agree.
    const auto voicesOneShot = [&synth] (bool expected) {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (dynamic_cast<ZelkSamplerVoice*> (synth.getVoice (i))->isOneShot() != expected)
                return false;
        return true;
    };

    EXPECT_EQ (synth.getNumVoices(), 24);
    EXPECT_EQ (synth.getNumSounds(), 9);
    EXPECT_TRUE (voicesOneShot (true));

    // Replaces the 9 drum sounds by the 4 piano sounds and does not add to them. The voices stay,
    // so their flag has to be turned off again.
    sampler->UseSamplerPreset ("piano", environment.factory.GetSampleTable ("piano"));
    EXPECT_EQ (synth.getNumSounds(), 4);
    EXPECT_EQ (soundForNote (*sampler, 60), "F#4");
    EXPECT_TRUE (voicesOneShot (false));

    // The same preset again keeps the sounds but refreshes every voice's flag.
    const auto* firstSound = synth.getSound (0).get();
    // Sets one voice's flag wrong on purpose. Loading the preset that is already in place must put
    // it right, although the unchanged address of the first sound shows that the sounds were not
    // built anew.
    dynamic_cast<ZelkSamplerVoice*> (synth.getVoice (3))->setOneShot (true);
    sampler->UseSamplerPreset ("piano", environment.factory.GetSampleTable ("piano"));
    EXPECT_EQ (synth.getSound (0).get(), firstSound);
    EXPECT_TRUE (voicesOneShot (false));
}

TEST_F (MvSynthTest, TheFactoryChoosesTablesByName)
{
    const auto* drums = &SampleTables::DrumSampleDefs;
    const auto* piano = &SampleTables::PianoSampleDefs_QRN_FSharp_BinRes;
    // Tables are compared by address, so the factory has to return the shared table itself and not
    // a copy.
    for (const auto* name : { "derod", "Derod", "DEROD" })
        EXPECT_EQ (&environment.factory.GetSampleTable (name), drums) << name;
    // The whole name must match apart from its case: "derod " with a space at the end already gets
    // the piano table, as do names that the factory does not know.
    for (const auto* name : { "", "piano", "Vocals", "guitar dist", "derod " })
        EXPECT_EQ (&environment.factory.GetSampleTable (name), piano) << name;
    EXPECT_EQ (environment.factory.GetAudioFormatManager(), &environment.formats);
}

TEST_F (MvSynthTest, TwoSamplersShareOneDecodedCopyOfEachSample)
{
    // The cache is global and outlives a single test, so sounds that earlier tests left unused are
    // removed before the size is taken as a starting point.
    g_SampleCache.pruneUnused();
    const auto before = g_SampleCache.size();

    auto first = environment.makeSampler ("derod");
    auto second = environment.makeSampler ("derod");
    // Two samplers with 9 sounds each add 9 entries and not 18, and the loop below checks that
    // both hold the same objects.
    EXPECT_EQ (g_SampleCache.size(), before + 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (first->getSynthesiser().getSound (i).get(), second->getSynthesiser().getSound (i).get());

    const auto& kick = SampleTables::DrumSampleDefs[0];
    // A built-in sample is identified by the address of its data, so entries that point to the
    // same data share one decoded copy.
    EXPECT_EQ (AudioSampleCache::keyFor (kick),
               "bin_" + juce::String (static_cast<juce::uint64> (reinterpret_cast<uintptr_t> (kick.data))));

    // Only sounds that no sampler holds are pruned.
    first.reset();
    EXPECT_EQ (g_SampleCache.pruneUnused(), 0);
    second.reset();
    EXPECT_EQ (g_SampleCache.pruneUnused(), 9);
    EXPECT_EQ (g_SampleCache.size(), before);
}

TEST_F (MvSynthTest, UnreadableSamplesAreLoggedAndLeftOutWhileTheOthersLoad)
{
    ScopedTemporaryFolder folder;
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();
    const auto corrupt = folder.getChildFile ("corrupt.wav");
    ASSERT_TRUE (corrupt.replaceWithText ("RIFF, but nothing after it"));
    // The table below stores plain character pointers into these strings, so the strings must live
    // as long as it is used.
    const auto corruptPath = corrupt.getFullPathName();

    // A valid file without samples loads as a sound that plays nothing.
    const auto empty = folder.getChildFile ("empty.wav");
    {
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. It has to be destroyed at the end of this
        // block, since that completes the file's header before the sampler opens the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (empty.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
    }
    const auto emptyPath = empty.getFullPathName();

    static const char garbage[] = "not audio in any format";
    // With a size above 0 the pointer refers to sample data in memory, and with 0 to the path of a
    // file. The entries use different notes, so the test can see for each key whether its sound
    // was loaded.
    const std::vector<SampleDefinition> table {
        { "garbage", garbage, static_cast<int32_t> (sizeof (garbage)), 60, 60, 60, 0.0f, 0.0f },
        SampleTables::DrumSampleDefs[0],
        { "missing", missing.toRawUTF8(), 0, 61, 61, 61, 0.0f, 0.0f },
        { "corrupt", corruptPath.toRawUTF8(), 0, 62, 62, 62, 0.0f, 0.0f },
        { "empty", emptyPath.toRawUTF8(), 0, 63, 63, 63, 0.0f, 0.0f },
    };

    // Must exist before the preset is loaded, because that is when the errors are logged.
    ScopedLogCapture log;
    MvSynth sampler (nullptr, environment.formats);
    sampler.UseSamplerPreset ("derod", table);
    sampler.prepareToPlay (512, rate);

    juce::StringArray expected;
    expected.add ("ERROR: Failed to load audio sample: bin_resource");
    expected.add ("ERROR: Failed to load audio sample: " + missing);
    expected.add ("ERROR: Failed to load audio sample: " + corruptPath);
    // Exactly three lines in the order of the table: data in memory is reported under a fixed
    // name, files under their path, and the empty file causes no error.
    EXPECT_EQ (log.lines(), expected);
    EXPECT_EQ (soundForNote (sampler, 36), "kick");
    // The key has a sound, unlike the keys of the failed samples, but rendering it below gives
    // silence.
    EXPECT_EQ (soundForNote (sampler, 63), "empty");
    EXPECT_FALSE (isSilent (renderNote (sampler, 36, 127, 1000)));
    sampler.AllNotesOff();
    EXPECT_TRUE (isSilent (renderNote (sampler, 63, 127, 1000)));
}

TEST_F (MvSynthTest, SamplesLongerThanTenSecondsAreCut)
{
    ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("long.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 8000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // At 8000 Hz the limit of 10 s is 80000 samples, so 8000 samples are cut off.
        juce::AudioBuffer<float> audio (1, 88000); // 11 s
        // A constant level makes each sample taken from the file recognisable, and 0.25 survives
        // the 16-bit format exactly.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.25f);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    const auto path = file.getFullPathName();
    const std::vector<SampleDefinition> table { { "long", path.toRawUTF8(), 0, 60, 60, 60, 0.0f, 0.0f } };

    MvSynth sampler (nullptr, environment.formats);
    sampler.UseSamplerPreset ("derod", table);
    auto* sound = dynamic_cast<ZelkSamplerSound*> (sampler.getSynthesiser().getSound (0).get());
    ASSERT_NE (sound, nullptr);
    EXPECT_EQ (sound->getLength(), 80000);
    ASSERT_NE (sound->getAudioData(), nullptr);
    // The length of 80000 plus the 4 samples that the interpolation may read past the end.
    EXPECT_EQ (sound->getAudioData()->getNumSamples(), 80004);
    EXPECT_EQ (sound->getAudioData()->getSample (0, 80003), 0.25f); // read on past the cut, not zeros
}

TEST (ShippedSamples, DecodeWithTheirFormatLengthAndRateUnclipped)
{
    struct Family
    {
        const std::vector<SampleDefinition>* table;
        unsigned int channels;
        unsigned int bits;
        double shortest;
        double longest;
    };
    // The lengths are in seconds and bound the shortest and the longest sample of a family.
    const Family families[] = {
        { &SampleTables::DrumSampleDefs, 1, 32, 0.8, 2.0 },
        { &SampleTables::PianoSampleDefs_QRN_FSharp_BinRes, 2, 16, 4.4, 7.9 },
    };
    for (const auto& family : families)
    {
        for (const auto& definition : *family.table)
        {
            SCOPED_TRACE (definition.name);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::MemoryInputStream (definition.data, static_cast<size_t> (definition.size), false), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->numChannels, family.channels);
            EXPECT_EQ (reader->bitsPerSample, family.bits);
            // Together with the bit depth this fixes the drums as 32-bit integers, since a WAV
            // file can also hold 32-bit floats.
            EXPECT_FALSE (reader->usesFloatingPointData);
            EXPECT_EQ (reader->sampleRate, 44100.0);
            const auto seconds = static_cast<double> (reader->lengthInSamples) / reader->sampleRate;
            EXPECT_GE (seconds, family.shortest);
            EXPECT_LE (seconds, family.longest);

            const auto audio = decodeSample (definition);
            const auto peak = audio.getMagnitude (0, audio.getNumSamples());
            // A peak of 1 would point to clipping, and one near 0 to a sample that decoded to
            // silence.
            EXPECT_LT (peak, 1.0f);
            EXPECT_GT (peak, 0.05f);
        }
    }
}

TEST_F (MvSynthTest, AFullSamplerStealsTheOldestReleasedVoiceElseTheOldestInsideTheHeldRange)
{
    auto sampler = environment.makeSampler ("piano");
    auto& synth = sampler->getSynthesiser();
    const auto playing = [&synth] (int note) {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive() && synth.getVoice (i)->getCurrentlyPlayingNote() == note)
                return true;
        return false;
    };

    // The notes 40 to 63 are exactly as many as the sampler has voices, so from here on each new
    // note has to take one from another.
    for (int note = 40; note < 64; ++note) // every voice holds a key
        synth.noteOn (1, note, 1.0f);

    // The lowest (40) and highest (63) held notes are kept: the oldest other one goes.
    synth.noteOn (1, 70, 1.0f);
    // Note 40 is older than 41 but is the lowest one held, so 41 is the one to go.
    EXPECT_TRUE (playing (40));
    EXPECT_FALSE (playing (41));
    EXPECT_TRUE (playing (63));
    EXPECT_TRUE (playing (70));

    // A released note that still rings goes before any held one.
    synth.noteOff (1, 55, 0.0f, true);
    ASSERT_TRUE (playing (55));
    synth.noteOn (1, 71, 1.0f);
    EXPECT_FALSE (playing (55));
    // Note 42 is now the oldest held note between the lowest and the highest. It would have been
    // next, had no released voice been available.
    EXPECT_TRUE (playing (42));
    EXPECT_TRUE (playing (71));
}
