/*
 * Keeps one MIDI track with its own sampler for each clip in a player, keyed by layer name, and
 * applies a track's audio switch, volume and pan to audio buffers. Model notifications come in
 * through the listener operations, mostly filtered by the track predicate, and change either the
 * player's clips or the atomic settings that applyAudio reads. The kind recorded for a clip, drum
 * or pitched, decides whether new results replace its notes in place or rebuild its track with
 * another sampler.
 */
#include "playback/LyraxMidiRenderer.h"

#include "model/core/Identifiers.h"
#include "playback/sampler/MvSynth.h"
#include "playback/sampler/SynthFactory.h"

#include <algorithm>
#include <vector>

namespace
{
// Indexes into panMatrix, output channel first: leftFromRight is the share of the right input that
// goes to the left output.
enum Matrix
{
    leftFromLeft,
    leftFromRight,
    rightFromLeft,
    rightFromRight
};
} // namespace

LyraxMidiRenderer::LyraxMidiRenderer (PitchModel& pitchModel, SynthFactory* synthFactory, TrackPredicate predicate)
    : model (pitchModel),
      isOwnTrack (std::move (predicate)),
      player (std::make_unique<LyraxMultiMidiTrackPlayer> (synthFactory))
{
    model.addListener (this); // adding twice keeps one entry
}

LyraxMidiRenderer::~LyraxMidiRenderer()
{
    // Unregistering comes first, so that a model notification can't reach a player that is being
    // torn down.
    model.removeListener (this);
    if (player != nullptr)
    {
        player->StopAll();
        player.reset();
    }
    clipKinds.clear();
}

juce::String LyraxMidiRenderer::layerNameOf (const juce::String& track, const juce::String& clip)
{
    return track + "|" + clip;
}

//==============================================================================
void LyraxMidiRenderer::setAudioPan (float pan)
{
    // Clamping keeps all four gains between 0 and 1.
    const auto p = std::clamp (pan, -1.0f, 1.0f);
    audioPan = p;

    // A pan to one side fades the far channel out linearly and folds half of it into
    // the near one; the centre is the identity.
    if (p > 0.0f)
    {
        // With p = 0.5 the left keeps 0.5 of itself, and the right becomes 0.25 of the left plus
        // 0.75 of itself. At p = 1 the left is silent and the right is the average of both.
        panMatrix[leftFromLeft] = 1.0f - p;
        panMatrix[leftFromRight] = 0.0f;
        panMatrix[rightFromLeft] = p / 2.0f;
        panMatrix[rightFromRight] = 1.0f - p / 2.0f;
    }
    else
    {
        // The mirror case, which also takes p = 0 and then gives gains of 1 and 0. With p = -0.5
        // the left becomes 0.75 of itself plus 0.25 of the right, and the right keeps 0.5.
        panMatrix[leftFromLeft] = 1.0f + p / 2.0f;
        panMatrix[leftFromRight] = -p / 2.0f;
        panMatrix[rightFromLeft] = 0.0f;
        panMatrix[rightFromRight] = 1.0f + p;
    }
}

void LyraxMidiRenderer::refreshAudioData (const juce::String& trackName)
{
    // A track the model doesn't know leaves every setting as it was.
    const auto index = model.GetIndexOfGroup (trackName);
    if (index < 0)
        return;

    // The audio settings and the MIDI switch are stored without asking the predicate, unlike the
    // MIDI volume and pan below.
    audioPlay = model.getGroupPropertyBool (index, IDs::PlayAudio);
    audioVolume = model.getGroupPropertyFloat (index, IDs::AudioPlayVol);
    setAudioPan (model.getGroupPropertyFloat (index, IDs::AudioPlayPan));
    midiPlay = model.getGroupPropertyBool (index, IDs::PlayMidi);

    // Through the listener operations, so the predicate decides as for a notification.
    onMidiVolumeChanged (trackName, model.getGroupPropertyFloat (index, IDs::MidiVol));
    onMidiPanChanged (trackName, model.getGroupPropertyFloat (index, IDs::MidiPan));
}

void LyraxMidiRenderer::applyAudio (const juce::AudioSourceChannelInfo& info, bool enabled)
{
    auto& buffer = *info.buffer;
    // Loaded once, so the zero test and the scaling use the same value even if the volume changes
    // during the block.
    const auto volume = audioVolume.load (std::memory_order_relaxed);
    if (! enabled || ! audioPlay.load (std::memory_order_relaxed) || volume == 0.0f)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // Volume reaches at most the first two channels, the ones the pan can mix; a mono buffer is
    // scaled but not panned.
    const auto channels = std::min (2, buffer.getNumChannels());
    if (volume != 1.0f)
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, info.startSample), volume, info.numSamples);

    // -0.0 compares equal to 0: no pan.
    if (buffer.getNumChannels() < 2 || audioPan.load (std::memory_order_relaxed) == 0.0f)
        return;

    const auto ll = panMatrix[leftFromLeft].load (std::memory_order_relaxed);
    const auto lr = panMatrix[leftFromRight].load (std::memory_order_relaxed);
    const auto rl = panMatrix[rightFromLeft].load (std::memory_order_relaxed);
    const auto rr = panMatrix[rightFromRight].load (std::memory_order_relaxed);
    auto* left = buffer.getWritePointer (0, info.startSample);
    auto* right = buffer.getWritePointer (1, info.startSample);
    for (int i = 0; i < info.numSamples; ++i)
    {
        // Both inputs are read before either is written, since the right output needs the unmixed
        // left sample.
        const auto l = left[i];
        const auto r = right[i];
        left[i] = ll * l + lr * r;
        right[i] = rl * l + rr * r;
    }
}

//==============================================================================
void LyraxMidiRenderer::installResults (MidiTrack& track, const AAudioToPitch::OutputResults& results)
{
    // The position is saved here and put back after the notes are replaced, so a clip goes on from
    // where it was. Sounding notes are ended first because their note-offs may not be in the new
    // list. The sampler is still null when addMidiClip calls this for a new track.
    const auto time = track.GetCurrentTimeInSecs();
    if (track.sampler != nullptr)
        track.sampler->AllNotesOff();
    // The shift from audio time to timeline time: a timeline start of 10 s with an audio start of
    // 2 s gives 8 s.
    track.ReplaceNotes (results.notes, results.timelineStartSecs - results.audioStartSecs);
    track.SetCurrentTimeInSecs (time);
}

void LyraxMidiRenderer::configureSynthForClip (const juce::String& layerName, MidiTrack& track, bool drum)
{
    // The sampler is replaced under the audio thread's feet otherwise.
    jassert (! player->IsTrackPlaying (layerName) || player->GetTrack (layerName).get() != &track);

    const juce::String preset = drum ? "derod" : "piano";
    auto* factory = player->GetSynthFactory();
    // Without a factory or its format manager the track keeps the sampler it has, none if it is
    // new, but its transposition and kind are still set below.
    if (factory != nullptr && factory->GetAudioFormatManager() != nullptr)
    {
        auto sampler = std::make_unique<MvSynth> (nullptr, *factory->GetAudioFormatManager());
        sampler->UseSamplerPreset (preset, factory->GetSampleTable (preset));
        track.sampler = std::move (sampler);
        track.sampler->prepareToPlay (track.blockSize, track.sampleRate);
    }

    // Drum note numbers pick instruments rather than pitches, so transposing them would change
    // which drum sounds.
    track.transposition = drum ? 0 : track.transpositionSetting;
    // updateMidiClipFromResults compares this with new results to see whether the sampler still
    // fits.
    clipKinds[layerName] = drum;
}

void LyraxMidiRenderer::addMidiClip (const juce::String& layerName)
{
    if (player->GetTrack (layerName) != nullptr)
        return;

    auto track = std::make_shared<MidiTrack>();
    // Results may not exist yet; the clip is then added without notes and gets them from a later
    // results notification.
    const auto results = model.GetPitchNoteResultsForClip (layerName);
    if (results != nullptr)
        installResults (*track, *results);

    juce::String trackName, clipName;
    PitchModel::GetPartsOfCombinedName (layerName, trackName, clipName);
    // Results know their own kind; before there are any, the model's analysis setting for the
    // track decides.
    const auto drum = results != nullptr ? results->isDrumResult : model.IsDrumAnalysis (model.GetIndexOfGroup (trackName));

    // Done before AddClip, so the player never holds this track without its sampler set up.
    configureSynthForClip (layerName, *track, drum);
    player->AddClip (layerName, track);
    player->SetTrackPlaying (layerName, true);
    // Comes last because the MIDI volume and pan reach only clips already in the player, this one
    // included.
    refreshAudioData (trackName);
}

void LyraxMidiRenderer::renameMidiClip (const juce::String& oldLayerName, const juce::String& newLayerName)
{
    if (oldLayerName == newLayerName || player->GetTrack (oldLayerName) == nullptr)
        return;

    player->RenameClip (oldLayerName, newLayerName);
    // Erased even when the old name has no kind recorded, or the renamed clip would take over a
    // stale one.
    clipKinds.erase (newLayerName);
    if (const auto kind = clipKinds.find (oldLayerName); kind != clipKinds.end())
    {
        clipKinds[newLayerName] = kind->second;
        clipKinds.erase (oldLayerName);
    }
}

void LyraxMidiRenderer::updateMidiTrackWithNotes (const juce::String& trackName, const juce::String& clipName)
{
    if (isOwnTrack (trackName))
        updateMidiClipFromResults (layerNameOf (trackName, clipName));
}

void LyraxMidiRenderer::updateMidiClipFromResults (const juce::String& layerName)
{
    // This shared pointer keeps the old track alive after RemoveClip below, so its volume, pan and
    // rate can still be copied.
    const auto track = player->GetTrack (layerName);
    const auto results = model.GetPitchNoteResultsForClip (layerName);
    if (track == nullptr || results == nullptr)
        return;

    // A clip with no recorded kind counts as changed and is rebuilt.
    if (const auto kind = clipKinds.find (layerName); kind != clipKinds.end() && kind->second == results->isDrumResult)
    {
        installResults (*track, *results);
        return;
    }

    // The clip changed between drum and pitched: a new track with the other sampler that
    // carries on where the old one was.
    const auto wasPlaying = player->IsTrackPlaying (layerName);
    const auto time = track->GetCurrentTimeInSecs();
    player->RemoveClip (layerName);

    auto rebuilt = std::make_shared<MidiTrack>();
    rebuilt->volume = track->volume.load();
    rebuilt->setPan (track->pan);
    rebuilt->cursorSampleRate = track->cursorSampleRate;
    configureSynthForClip (layerName, *rebuilt, results->isDrumResult);
    installResults (*rebuilt, *results);
    // Needed after installResults, which puts back the new track's own position and not the one
    // saved from the old track.
    rebuilt->SetCurrentTimeInSecs (time);
    player->AddClip (layerName, rebuilt);
    if (wasPlaying)
        player->SetTrackPlaying (layerName, true);
}

//==============================================================================
void LyraxMidiRenderer::onGroupRemoved (juce::String track)
{
    if (! isOwnTrack (track))
        return;

    // The separator belongs to the prefix: "Bass|" matches "Bass|a" but not "Bass 2|a".
    const auto prefix = track + "|";
    // Names are gathered first so that no clip is removed while the player's tracks are being
    // walked.
    std::vector<juce::String> names;
    for (const auto& [name, midiTrack] : player->getTracks())
        if (name.startsWith (prefix))
            names.push_back (name);
    for (const auto& name : names)
        player->RemoveClip (name);

    for (auto it = clipKinds.begin(); it != clipKinds.end();)
        it = it->first.startsWith (prefix) ? clipKinds.erase (it) : std::next (it);
}

// The two times are unused; a clip's place comes from the shift that installResults works out.
void LyraxMidiRenderer::onClipAdded (const juce::String track, const juce::String clip, double, double)
{
    if (isOwnTrack (track))
        addMidiClip (layerNameOf (track, clip));
}

void LyraxMidiRenderer::onClipRemoved (const juce::String track, const juce::String clip)
{
    if (! isOwnTrack (track))
        return;
    const auto layerName = layerNameOf (track, clip);
    player->RemoveClip (layerName);
    clipKinds.erase (layerName);
}

void LyraxMidiRenderer::onPitchResultsGenerated (juce::String layerName, bool, bool)
{
    // No predicate here: a clip of another track is not in the player.
    updateMidiClipFromResults (layerName);
}

void LyraxMidiRenderer::onNotesRegnerated (const juce::String track, const juce::String layerName)
{
    // The name passed in is already the full layer name, whereas updateMidiTrackWithNotes has to
    // build it from track and clip.
    if (isOwnTrack (track))
        updateMidiClipFromResults (layerName);
}

void LyraxMidiRenderer::onAudioPlayStateChanged (juce::String track, bool on)
{
    if (isOwnTrack (track))
        audioPlay = on;
}

void LyraxMidiRenderer::onMidiPlayStateChanged (juce::String track, bool on)
{
    if (isOwnTrack (track) && midiPlay.load() != on)
        midiPlay = on;
}

void LyraxMidiRenderer::onMidiVolumeChanged (juce::String track, float volume)
{
    if (! isOwnTrack (track))
        return;
    // Sets every clip in the player whatever its name, so the predicate above is the only filter.
    for (const auto& [name, midiTrack] : player->getTracks())
        if (midiTrack != nullptr)
            midiTrack->volume = volume;
}

void LyraxMidiRenderer::onMidiPanChanged (juce::String track, float pan)
{
    if (! isOwnTrack (track))
        return;
    for (const auto& [name, midiTrack] : player->getTracks())
        if (midiTrack != nullptr)
            midiTrack->setPan (pan);
}

void LyraxMidiRenderer::onAudioVolumeChanged (juce::String track, float volume)
{
    if (isOwnTrack (track))
        audioVolume = volume;
}

void LyraxMidiRenderer::onAudioPanChanged (juce::String track, float pan)
{
    // Goes through setAudioPan because the gains have to be worked out again; storing the pan
    // alone would leave the old mix.
    if (isOwnTrack (track))
        setAudioPan (pan);
}
