/*
 * Plays sixteen MIDI clips, four on each of four tracks, on one thread while another makes 400
 * random edits to the model, the renderers and their samplers. The audio thread touches only the
 * renderers and a few atomics; the list of clips belongs to the editing thread, which updates it
 * with each clip added, removed or renamed. After the audio thread has been joined, that list is
 * compared with the tracks the players hold. The test also requires that some sound was heard,
 * since silent rendering would prove little.
 */
#include "playback/LyraxMidiRenderer.h"
#include "tests/playback/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

using namespace lyrax::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int numTracks = 4;
constexpr int clipsPerTrack = 4; // 16 MIDI tracks in all

/** Two bars of sixteenth hi-hats with kick, snare and a crash, looped over the clip. */
std::shared_ptr<AAudioToPitch::OutputResults> makePattern (bool drum, double seconds)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = drum;
    results->notes = std::make_shared<NoteEventList>();
    // Left empty, but present rather than null.
    results->hiddenNotes = std::make_shared<NoteEventList>();
    const auto add = [&results] (double start, int note, float velocity) {
        auto event = std::make_unique<NoteEvent>();
        event->startSecs = static_cast<float> (start);
        // Each note lasts 0.1 s, less than the 0.125 s step, so notes of the same pitch never
        // overlap within the pattern.
        event->endSecs = static_cast<float> (start + 0.1);
        event->note = note;
        event->velocity = velocity;
        results->notes->Insert (std::move (event));
    };
    // For 8 s this runs steps 0 to 63 and adds 64 hats, 8 kicks, 8 snares and 2 crashes, 82 notes
    // in all. 0.125 is exact in binary, so step 64 falls on 8.0 and is left out.
    for (int step = 0; step * 0.125 < seconds; ++step)
    {
        const auto time = step * 0.125;
        add (time, 42, step % 2 == 0 ? 0.8f : 0.5f);
        if (step % 8 == 0)
            add (time, 36, 1.0f);
        if (step % 8 == 4)
            add (time, 38, 0.9f);
        if (step % 32 == 0)
            add (time, 49, 0.7f);
    }
    results->noteThreshold = 0.5f;
    results->classThresholdsUsed = DrumTranscription::kDefaultClassThresholds;
    results->clipLengthSecs = seconds;
    results->timelineEndSecs = seconds;
    results->audioEndSecs = seconds;
    return results;
}

juce::String trackName (int track)
{
    return "t" + juce::String (track);
}
} // namespace

TEST (PlaybackConcurrency, AnAudioThreadRendersSixteenTracksWhileTheMessageThreadEditsThem)
{
    SamplerEnvironment environment;
    PitchModel model;
    std::vector<std::unique_ptr<LyraxMidiRenderer>> renderers;
    for (int t = 0; t < numTracks; ++t)
    {
        model.AddGroup (trackName (t), trackName (t), false, false, true, juce::Colours::red);
        const auto name = trackName (t);
        // Each renderer accepts only its own track. The name is captured by value because the
        // callback outlives this pass of the loop.
        renderers.push_back (std::make_unique<LyraxMidiRenderer> (model, &environment.factory,
                                                                  [name] (const juce::String& track) { return track == name; }));
        renderers.back()->getPlayer()->prepareToPlay (blockSize, sampleRate);
        model.SetPlayMidi (t, true);
    }

    std::vector<std::pair<int, juce::String>> clips; // (track, clip)
    int nextClip = 0;
    const auto addClip = [&] (int track) {
        // Numbers are never used twice, also not by the renames below, so a name always identifies
        // one clip in the list.
        const auto clip = "c" + juce::String (nextClip++);
        // The notes are stored before the clip is added, so the clip has something to play from
        // the start.
        model.SetPitchNoteResultsForClip ({ clip.toStdString(), trackName (track).toStdString(), 1, AnalysisKey::kNoteResults },
                                          makePattern (true, 8.0), PitchModel::NoteResultsOrigin::Restored);
        model.AddClip (trackName (track), clip, 0.0, 8.0, 0.0, 8.0);
        clips.emplace_back (track, clip);
    };
    for (int t = 0; t < numTracks; ++t)
        for (int c = 0; c < clipsPerTrack; ++c)
            addClip (t);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> heardSomething { false };
    // Walks the vector of renderers without a lock, which works because the vector itself does not
    // change until this thread has been joined.
    std::thread audio ([&] {
        juce::AudioBuffer<float> mix (2, blockSize);
        juce::AudioBuffer<float> trackAudio (2, blockSize);
        // Counts samples. The 4 s loop is 192000 samples, exactly 1500 blocks of 128, so the
        // position comes back to 0 without a partial block.
        int64_t position = 0;
        while (! stop.load())
        {
            mix.clear();
            for (auto& renderer : renderers)
            {
                // Cleared for each renderer because the player is skipped while MIDI is off, and
                // the previous track's audio would otherwise be mixed in again.
                trackAudio.clear();
                const juce::AudioSourceChannelInfo info (trackAudio);
                if (renderer->isMidiPlayOn())
                {
                    // The player is told the block's time in seconds before it renders; position
                    // 96000, for example, is 2.0 s.
                    renderer->getPlayer()->SetRenderTime (static_cast<double> (position) / sampleRate);
                    renderer->getPlayer()->getNextAudioBlock (info);
                }
                renderer->applyAudio (info, true);
                for (int c = 0; c < 2; ++c)
                    mix.addFrom (c, 0, trackAudio, c, 0, blockSize);
            }
            if (mix.getMagnitude (0, blockSize) > 0.0f)
                heardSomething = true;
            // Play 4 s, then loop back: a host jump.
            position = (position + blockSize) % static_cast<int64_t> (4.0 * sampleRate);
            ++blocks;
        }
    });

    std::mt19937 random (34);
    // Returns 0 to count - 1. The count must not be 0, which holds for the clip list because each
    // removal follows an addition.
    const auto pick = [&random] (int count) { return static_cast<int> (random() % static_cast<unsigned> (count)); };
    for (int step = 0; step < 400; ++step)
    {
        // Copies the pair on purpose: the cases below grow, erase from and overwrite the vector,
        // which would leave a reference dangling or changed.
        const auto [track, clip] = clips[static_cast<size_t> (pick (static_cast<int> (clips.size())))];
        auto& renderer = *renderers[static_cast<size_t> (track)];
        // The players know a clip by track and clip name joined with a bar, such as "t2|c9".
        const auto layer = trackName (track) + "|" + clip;
        switch (pick (7))
        {
            case 0: // a clip comes and another goes
                // Adding before removing on the same track keeps the total at 16 and each track at
                // four clips.
                addClip (track);
                model.RemoveClip (trackName (track), clip);
                clips.erase (std::find (clips.begin(), clips.end(), std::make_pair (track, clip)));
                break;
            case 1: // a clip is renamed
            {
                const auto renamed = "r" + juce::String (nextClip++);
                model.RenameClip (trackName (track).toStdString(), clip.toStdString(), renamed.toStdString());
                // The model and the renderer are told separately, the renderer by the joined name.
                // The list entry is then overwritten in place, so that the final comparison
                // expects the new name.
                renderer.renameMidiClip (layer, trackName (track) + "|" + renamed);
                *std::find (clips.begin(), clips.end(), std::make_pair (track, clip)) = { track, renamed };
                break;
            }
            case 2: // notes are edited in place
                if (auto results = model.GetPitchNoteResultsForClip (layer))
                {
                    auto note = std::make_unique<NoteEvent>();
                    // Starts lie between 0 and 3.999 s, inside the part that the audio thread
                    // loops over, so edited notes do get played.
                    note->startSecs = static_cast<float> (pick (4000)) / 1000.0f;
                    note->endSecs = note->startSecs + 0.05f;
                    note->note = 38;
                    note->velocity = 0.7f;
                    results->notes->Insert (std::move (note));
                    // Removes a random note for the one just added, so that repeated edits do not
                    // make the list grow.
                    if (results->notes->size() > 10)
                        results->notes->RemoveAndReturn (pick (static_cast<int> (results->notes->size())));
                }
                break;
            case 3: // the analysis delivers again, sometimes of the other kind
                // Two times in three the results are drums again, otherwise the same notes come
                // marked as not drums. The key is unchanged, so they replace the clip's earlier
                // results.
                model.SetPitchNoteResultsForClip ({ clip.toStdString(), trackName (track).toStdString(), 1, AnalysisKey::kNoteResults },
                                                  makePattern (pick (3) != 0, 8.0), PitchModel::NoteResultsOrigin::Restored);
                break;
            case 4: // a sampler reloads its preset
                // The track may be absent and its sampler may be of another type, so both are
                // checked before the preset is changed.
                if (auto midiTrack = renderer.getPlayer()->GetTrack (layer))
                    if (auto* sampler = dynamic_cast<MvSynth*> (midiTrack->sampler.get()))
                    {
                        const juce::String preset = pick (2) == 0 ? "derod" : "piano";
                        sampler->UseSamplerPreset (preset, environment.factory.GetSampleTable (preset));
                    }
                break;
            case 5: // the mix moves
                // Volume ranges from 0 to 1.98, and both pans from -1 to 0.99.
                model.SetMidiVolume (track, static_cast<float> (pick (100)) / 50.0f);
                model.SetMidiPan (track, static_cast<float> (pick (200) - 100) / 100.0f);
                model.SetAudioPlayPan (track, static_cast<float> (pick (200) - 100) / 100.0f);
                break;
            case 6: // a clip stops and starts
                // A stopped clip stays in the player's list, so this case leaves the expected
                // names as they are.
                renderer.getPlayer()->SetTrackPlaying (layer, pick (2) == 0);
                break;
        }
        if (step % 50 == 0)
            std::this_thread::yield();
    }

    // Let the audio thread play the final state for a while before it stops.
    const auto target = blocks.load() + 50;
    // Fifty more blocks are about 0.13 s of audio. Waiting on the counter rather than on a clock
    // guarantees that they were rendered.
    while (blocks.load() < target)
        std::this_thread::yield();
    stop = true;
    // The players' tracks are read below without a lock, so the audio thread has to be finished
    // first.
    audio.join();

    EXPECT_TRUE (heardSomething.load());
    for (int t = 0; t < numTracks; ++t)
    {
        std::set<juce::String> expected;
        for (const auto& [track, clip] : clips)
            if (track == t)
                expected.insert (trackName (t) + "|" + clip);
        std::set<juce::String> actual;
        for (const auto& [name, midiTrack] : renderers[static_cast<size_t> (t)]->getPlayer()->getTracks())
            actual.insert (name);
        // Comparing whole sets finds both a track left behind by a removed or renamed clip and a
        // clip that never reached the player.
        EXPECT_EQ (actual, expected) << trackName (t);
    }
    renderers.clear();
}
