/*
 * Drives a renderer that turns a track's clips and note results into MIDI tracks of a player, and
 * compares the player's state after each change. Changes reach it through the model, whose
 * listener it is, or through direct calls of the same notification methods. Tracks are keyed
 * "track|clip", and a separate map holds whether each is drum or pitched; the two have to stay in
 * step. Most tests condense this state to text lines, while others render blocks to check timing
 * and gain.
 */
#include "playback/LyraxMidiRenderer.h"
#include "model/core/Identifiers.h"
#include "tests/playback/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lyrax::test;

namespace
{
// Builds finished results with one 50 ms note at full velocity per hit. Hit times are seconds
// within the audio, and the two start values place that audio on the timeline.
std::shared_ptr<AAudioToPitch::OutputResults> makeResults (bool drum, std::initializer_list<std::pair<float, int>> hits,
                                                           double timelineStart = 0.0, double audioStart = 0.0)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = drum;
    results->notes = std::make_shared<NoteEventList>();
    // An empty list and not a null one, so code may walk the hidden notes without a check.
    results->hiddenNotes = std::make_shared<NoteEventList>();
    for (const auto& [start, note] : hits)
    {
        auto event = std::make_unique<NoteEvent>();
        event->startSecs = start;
        event->endSecs = start + 0.05f;
        event->note = note;
        event->velocity = 1.0f;
        results->notes->Insert (std::move (event));
    }
    results->noteThreshold = 0.5f;
    results->classThresholdsUsed = DrumTranscription::kDefaultClassThresholds;
    results->clipLengthSecs = 60.0;
    results->timelineStartSecs = timelineStart;
    results->timelineEndSecs = timelineStart + 60.0;
    results->audioStartSecs = audioStart;
    results->audioEndSecs = 60.0;
    return results;
}

std::string formatNumber (float value)
{
    std::ostringstream out;
    // Stream output drops trailing zeros, giving "1" or "-0.25", where std::to_string would give
    // "1.000000".
    out << value;
    return out.str();
}

/** One line per MIDI track: name, playing, sampler preset, notes, volume and pan. */
std::vector<std::string> describe (LyraxMidiRenderer& renderer)
{
    std::vector<std::string> lines;
    auto& player = *renderer.getPlayer();
    // Lines come in the player's own track order, which the expected lists rely on.
    for (const auto& [name, track] : player.getTracks())
    {
        // Gives null for a missing sampler as well as for one of another type, and both read as
        // "no sampler".
        const auto* sampler = dynamic_cast<const MvSynth*> (track->sampler.get());
        std::string line = name.toStdString() + (player.IsTrackPlaying (name) ? " playing " : " stopped ");
        line += sampler != nullptr ? sampler->getPresetName().toStdString() : "no sampler";
        line += track->noteList != nullptr ? " notes=" + std::to_string (track->noteList->size()) : " no notes";
        line += " vol=" + formatNumber (track->volume.load()) + " pan=" + formatNumber (track->pan);
        // A track without an entry in the kinds map prints "kind?", so each comparison also checks
        // that the map and the player agree.
        const auto kind = renderer.getClipKinds().find (name);
        line += kind == renderer.getClipKinds().end() ? " kind?" : (kind->second ? " drum" : " pitched");
        lines.push_back (line);
    }
    return lines;
}

class RendererTest : public ::testing::Test
{
protected:
    RendererTest()
    {
        // The order matters: the tests address groups by index, drums as 0 and bass as 1.
        model.AddGroup ("drums", "Drums", false, false, true, juce::Colours::red);
        model.AddGroup ("bass", "Bass", false, false, true, juce::Colours::blue);
    }

    void storeResults (const juce::String& track, const juce::String& clip, std::shared_ptr<AAudioToPitch::OutputResults> results)
    {
        // The key takes the clip before the track, the reverse of this helper's parameters.
        model.SetPitchNoteResultsForClip ({ clip.toStdString(), track.toStdString(), 1, AnalysisKey::kNoteResults }, results,
                                          PitchModel::NoteResultsOrigin::Restored);
    }

    void renderBlocks (int count)
    {
        // The audio is thrown away; the point is to move the player's time on by 512 samples per
        // block.
        auto& player = *renderer->getPlayer();
        juce::AudioBuffer<float> mix (2, 512);
        for (int i = 0; i < count; ++i)
        {
            mix.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (mix));
        }
    }

    SamplerEnvironment environment;
    PitchModel model;
    // The predicate accepts the exact name "drums" and nothing else. In these tests a "drums" clip
    // begins with the drum preset, while one named "drums2" gets the piano.
    std::unique_ptr<LyraxMidiRenderer> renderer = std::make_unique<LyraxMidiRenderer> (
        model, &environment.factory, [] (const juce::String& track) { return track == "drums"; });

    void SetUp() override { renderer->getPlayer()->prepareToPlay (512, 44100.0); }
    // Ends the renderer before the model and environment it was given. Resetting twice does no
    // harm, so a test may do it earlier.
    void TearDown() override { renderer.reset(); }
};
} // namespace

TEST_F (RendererTest, FollowsTheClipsAndResultsOfItsOwnTrack)
{
    using Lines = std::vector<std::string>;

    // A clip gets its track at once, already playing, even though it has no notes yet.
    model.AddClip ("drums", "a~0.00", 0.0, 10.0, 0.0, 10.0);
    EXPECT_EQ (describe (*renderer), (Lines { "drums|a~0.00 playing derod no notes vol=1 pan=0 drum" }));

    model.AddClip ("bass", "b~0.00", 0.0, 10.0, 0.0, 10.0);  // another track's clip
    model.AddClip ("Drums", "c~0.00", 0.0, 10.0, 0.0, 10.0); // names are compared exactly
    EXPECT_EQ (describe (*renderer).size(), 1u);

    storeResults ("drums", "a~0.00", makeResults (true, { { 0.5f, 36 }, { 1.0f, 38 }, { 1.5f, 42 } }));
    storeResults ("bass", "b~0.00", makeResults (false, { { 0.5f, 40 } }));
    EXPECT_EQ (describe (*renderer), (Lines { "drums|a~0.00 playing derod notes=3 vol=1 pan=0 drum" }));

    // Must neither add a second track nor lose the three notes already there.
    model.AddClip ("drums", "a~0.00", 0.0, 10.0, 0.0, 10.0); // the same clip again
    model.SetMidiVolume (0, 0.5f);
    model.SetMidiPan (0, -0.25f);
    EXPECT_EQ (describe (*renderer), (Lines { "drums|a~0.00 playing derod notes=3 vol=0.5 pan=-0.25 drum" }));

    // A new clip takes the track's MIDI volume and pan at once.
    model.AddClip ("drums", "d~2.00", 2.0, 4.0, 0.0, 2.0);
    EXPECT_EQ (describe (*renderer), (Lines { "drums|a~0.00 playing derod notes=3 vol=0.5 pan=-0.25 drum",
                                              "drums|d~2.00 playing derod no notes vol=0.5 pan=-0.25 drum" }));

    // Removing the other track's clip of the same model must leave the remaining line as it was.
    model.RemoveClip ("drums", "a~0.00");
    model.RemoveClip ("bass", "b~0.00");
    EXPECT_EQ (describe (*renderer), (Lines { "drums|d~2.00 playing derod no notes vol=0.5 pan=-0.25 drum" }));
}

TEST_F (RendererTest, NotesPlayAtTheirClipsPlaceOnTheTimeline)
{
    // The clip starts at 2 s on the timeline and plays its audio from 0.5 s: a hit at
    // 0.75 s of the audio sounds at 2.25 s.
    storeResults ("drums", "a", makeResults (true, { { 0.75f, 36 } }, 2.0, 0.5));
    renderer->addMidiClip ("drums|a");
    auto track = renderer->getPlayer()->GetTrack ("drums|a");
    ASSERT_NE (track, nullptr);
    // The offset is timeline start minus audio start, 2.0 - 0.5 = 1.5, and is added to each note's
    // time.
    EXPECT_DOUBLE_EQ (track->clipOffsetSecs, 1.5);

    auto& player = *renderer->getPlayer();
    juce::AudioBuffer<float> mix (2, 512);
    // (0.75 + 1.5) * 44100 = 99225, which is sample 409 of block 193, since 193 * 512 = 98816.
    const auto hitSample = static_cast<int> ((0.75f + 1.5) * 44100.0);
    int firstSound = -1;
    // Stops at the first sound, or about two blocks after the expected hit. If nothing sounds,
    // firstSound stays -1 and the comparison fails.
    for (int block = 0; block * 512 < hitSample + 1024 && firstSound < 0; ++block)
    {
        mix.clear();
        // Each block is given its time explicitly, so the notes are placed by the timeline and not
        // by how many blocks were pulled.
        player.SetRenderTime (block * 512 / 44100.0);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (mix));
        for (int i = 0; i < 512 && firstSound < 0; ++i)
            if (mix.getSample (0, i) != 0.0f)
                firstSound = block * 512 + i;
    }
    EXPECT_EQ (firstSound, hitSample);
}

TEST_F (RendererTest, ResultsThatChangeKindRebuildTheTrackKeepingItsMixAndTime)
{
    storeResults ("drums", "a", makeResults (true, { { 0.5f, 36 } }));
    storeResults ("drums", "b", makeResults (true, { { 0.5f, 36 } }));
    renderer->addMidiClip ("drums|a");
    renderer->addMidiClip ("drums|b");
    renderer->onMidiVolumeChanged ("drums", 0.75f);
    renderer->onMidiPanChanged ("drums", 0.5f);
    // One track is stopped, so the rebuild has to carry over the playing state of each track
    // separately.
    renderer->getPlayer()->SetTrackPlaying ("drums|b", false);
    renderBlocks (10);

    // Holding the old track keeps it alive, so its address cannot be reused and the inequality
    // below really means a new object.
    const auto before = renderer->getPlayer()->GetTrack ("drums|a");
    const auto time = before->GetCurrentTimeInSecs();
    // The drum flag goes from true to false, which calls for another sampler and therefore a new
    // track.
    storeResults ("drums", "a", makeResults (false, { { 0.5f, 60 }, { 0.6f, 62 } }));
    storeResults ("drums", "b", makeResults (false, { { 0.5f, 60 } }));

    EXPECT_EQ (describe (*renderer), (std::vector<std::string> { "drums|a playing piano notes=2 vol=0.75 pan=0.5 pitched",
                                                                 "drums|b stopped piano notes=1 vol=0.75 pan=0.5 pitched" }));
    const auto after = renderer->getPlayer()->GetTrack ("drums|a");
    EXPECT_NE (after, before);
    // The new track has to continue where the old one was; one and a half samples are allowed for
    // rounding.
    EXPECT_NEAR (after->GetCurrentTimeInSecs(), time, 1.5 / 44100.0);
    // Ten blocks are 5120 / 44100 = 0.116 s, so the comparison above was not between two zeros.
    EXPECT_GT (time, 0.1);
    // The gains are compared too, since keeping the volume and pan fields alone would not show
    // that they were applied to the new track.
    EXPECT_FLOAT_EQ (after->leftGain.load(), before->leftGain.load());
    EXPECT_FLOAT_EQ (after->rightGain.load(), before->rightGain.load());

    // Results of the same kind only replace the notes: the track and its sampler stay.
    const auto* sampler = after->sampler.get();
    storeResults ("drums", "a", makeResults (false, { { 0.5f, 60 } }));
    EXPECT_EQ (renderer->getPlayer()->GetTrack ("drums|a"), after);
    EXPECT_EQ (after->sampler.get(), sampler);
    // Down from two notes to one, seen through the same track object.
    EXPECT_EQ (after->noteList->size(), 1u);
}

TEST_F (RendererTest, RemovingItsTrackRemovesOnlyThatTracksClips)
{
    renderer->addMidiClip ("drums|a");
    renderer->addMidiClip ("drums|b");
    // Its name begins with "drums" too, so matching clips by that prefix without the separator
    // would remove it as well.
    renderer->addMidiClip ("drums2|x"); // an owner may add any clip itself

    // The notification is sent straight to the listeners, so the groups themselves stay in the
    // model.
    model.getListeners().call ([] (PitchModel::Listener& l) { l.onGroupRemoved ("bass"); });
    EXPECT_EQ (describe (*renderer).size(), 3u);

    model.getListeners().call ([] (PitchModel::Listener& l) { l.onGroupRemoved ("drums"); });
    EXPECT_EQ (describe (*renderer), (std::vector<std::string> { "drums2|x playing piano no notes vol=1 pan=0 pitched" }));
    // The entries in the kinds map have to go together with their tracks.
    EXPECT_EQ (renderer->getClipKinds().size(), 1u);
}

TEST_F (RendererTest, RenamingMovesTheTrackAndItsKind)
{
    renderer->addMidiClip ("drums|a");
    const auto track = renderer->getPlayer()->GetTrack ("drums|a");

    // Renaming to the same name must not drop the track, and renaming an unknown clip must not
    // create one under the new name.
    renderer->renameMidiClip ("drums|a", "drums|a");
    renderer->renameMidiClip ("drums|zz", "drums|b");
    EXPECT_EQ (describe (*renderer), (std::vector<std::string> { "drums|a playing derod no notes vol=1 pan=0 drum" }));

    renderer->renameMidiClip ("drums|a", "drums|b");
    EXPECT_EQ (describe (*renderer), (std::vector<std::string> { "drums|b playing derod no notes vol=1 pan=0 drum" }));
    // The same object under a new key, so a rename does not rebuild the track.
    EXPECT_EQ (renderer->getPlayer()->GetTrack ("drums|b"), track);
}

TEST_F (RendererTest, SwitchesAndMixFollowTheModel)
{
    EXPECT_FALSE (renderer->isMidiPlayOn());
    EXPECT_FALSE (renderer->isAudioPlayOn());

    model.SetPlayMidi (0, true);
    // Sent as false, so that obeying it would undo the switch set just before.
    model.SetPlayMidi (1, false); // the bass track: ignored
    EXPECT_TRUE (renderer->isMidiPlayOn());

    model.setGroupPropertyBool (0, IDs::PlayAudio, true);
    model.setGroupPropertyFloat (0, IDs::AudioPlayVol, 0.25f);
    model.setGroupPropertyFloat (0, IDs::AudioPlayPan, 3.0f);
    // The MIDI switch was on, so the refresh has to bring it back to off along with the audio
    // values.
    model.setGroupPropertyBool (0, IDs::PlayMidi, false);
    renderer->refreshAudioData ("drums");
    EXPECT_TRUE (renderer->isAudioPlayOn());
    EXPECT_FLOAT_EQ (renderer->getAudioVolume(), 0.25f);
    EXPECT_FLOAT_EQ (renderer->getAudioPan(), 1.0f); // limited
    EXPECT_FALSE (renderer->isMidiPlayOn());

    renderer->refreshAudioData ("nobody"); // unknown: nothing changes
    EXPECT_FLOAT_EQ (renderer->getAudioVolume(), 0.25f);

    // The MIDI pan is kept as given; both gains of a pan of 3 fall below 0.0001.
    renderer->addMidiClip ("drums|a");
    renderer->onMidiPanChanged ("drums", 3.0f);
    const auto track = renderer->getPlayer()->GetTrack ("drums|a");
    // Unlike the audio pan, which is limited to 1, the MIDI pan keeps the value 3, while both
    // gains come out as exactly 0.
    EXPECT_EQ (track->pan, 3.0f);
    EXPECT_EQ (track->leftGain.load(), 0.0f);
    EXPECT_EQ (track->rightGain.load(), 0.0f);
}

TEST_F (RendererTest, AppliesTheAudioSwitchVolumeAndPan)
{
    struct Case
    {
        const char* what;
        bool enabled;
        bool playAudio;
        float volume;
        float pan;
        int channels;
        float left; // from input left 0.4, right 0.2
        float right;
    };
    // Panning mixes the far channel in. Hard right leaves the mean, (0.4 + 0.2) / 2 = 0.3, on the
    // right and nothing on the left. Halfway, the left is 0.4 * 0.5 = 0.2 and the right lies
    // midway between 0.2 and 0.3, at 0.25. Volume scales both channels alike.
    const Case cases[] = {
        { "unity, centred: untouched", true, true, 1.0f, 0.0f, 2, 0.4f, 0.2f },
        { "a pan of -0.0 is the centre", true, true, 1.0f, -0.0f, 2, 0.4f, 0.2f },
        { "switched off: cleared", true, false, 1.0f, 0.0f, 2, 0.0f, 0.0f },
        { "not enabled: cleared", false, true, 1.0f, 0.0f, 2, 0.0f, 0.0f },
        { "volume 0: cleared", true, true, 0.0f, 0.0f, 2, 0.0f, 0.0f },
        { "volume", true, true, 0.5f, 0.0f, 2, 0.2f, 0.1f },
        { "hard right", true, true, 1.0f, 1.0f, 2, 0.0f, 0.3f },
        { "hard left", true, true, 1.0f, -1.0f, 2, 0.3f, 0.0f },
        { "half right", true, true, 1.0f, 0.5f, 2, 0.2f, 0.25f },
        { "mono: scaled, never panned", true, true, 0.5f, 1.0f, 1, 0.2f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All three values are set for each case, so nothing carries over from the one before.
        renderer->onAudioPlayStateChanged ("drums", c.playAudio);
        renderer->onAudioVolumeChanged ("drums", c.volume);
        renderer->onAudioPanChanged ("drums", c.pan);

        juce::AudioBuffer<float> buffer (c.channels, 64);
        for (int i = 0; i < 64; ++i)
        {
            // The channels differ, so a swapped or wrongly mixed channel shows up in the result.
            buffer.setSample (0, i, 0.4f);
            if (c.channels > 1)
                buffer.setSample (1, i, 0.2f);
        }
        // Only the region [16, 48) is processed.
        renderer->applyAudio (juce::AudioSourceChannelInfo (&buffer, 16, 32), c.enabled);

        // Samples 15 and 48 are the direct neighbours of the region and have to keep the input
        // value, even in the cases that clear it.
        EXPECT_EQ (buffer.getSample (0, 15), 0.4f);
        EXPECT_EQ (buffer.getSample (0, 48), 0.4f);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 20), c.left);
        if (c.channels > 1)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (1, 20), c.right);
        }
    }
}

TEST_F (RendererTest, NotificationsAboutOtherTracksChangeNothing)
{
    renderer->addMidiClip ("drums|a");
    // Audio is switched on first, so the "bass" call that switches it off would be noticed if it
    // got through.
    renderer->onAudioPlayStateChanged ("drums", true);
    const auto before = describe (*renderer);

    renderer->onMidiVolumeChanged ("bass", 0.1f);
    renderer->onMidiPanChanged ("bass", 1.0f);
    renderer->onAudioVolumeChanged ("bass", 0.1f);
    renderer->onAudioPanChanged ("bass", 1.0f);
    renderer->onAudioPlayStateChanged ("bass", false);
    renderer->onMidiPlayStateChanged ("bass", true);
    // The clip name matches one of ours, and the next call even passes our full key; the track
    // name alone has to rule both out.
    renderer->onClipRemoved ("bass", "a");
    renderer->onNotesRegnerated ("bass", "drums|a");

    EXPECT_EQ (describe (*renderer), before);
    EXPECT_TRUE (renderer->isAudioPlayOn());
    EXPECT_FALSE (renderer->isMidiPlayOn());
    EXPECT_EQ (renderer->getAudioPan(), 0.0f);
}

TEST_F (RendererTest, DestructionLeavesTheModelsListenersAndFreesEveryTrack)
{
    renderer->addMidiClip ("drums|a");
    // A weak pointer watches the track without keeping it alive, so it expires only when the last
    // owner lets go.
    std::weak_ptr<MidiTrack> track = renderer->getPlayer()->GetTrack ("drums|a");
    const auto listenersBefore = model.getListeners().size();

    renderer.reset();
    // Exactly one fewer, so the renderer was registered once and took itself off the list.
    EXPECT_EQ (model.getListeners().size(), listenersBefore - 1);
    EXPECT_TRUE (track.expired());
    // The model notifies its listeners here, which would reach a destroyed object if the renderer
    // were still on the list.
    model.AddClip ("drums", "b", 0.0, 1.0, 0.0, 1.0); // nobody hears it any more
}
