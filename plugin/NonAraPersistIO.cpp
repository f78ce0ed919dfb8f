/*
 * Saves and restores the song timeline and one edited track as a flat run of binary fields. The
 * fields carry no tags or lengths, so each write function and its read function must keep the same
 * order and widths, and a new field needs a version check on the reading side. Writing chains its
 * calls with && and stops at the first failure. Reading lets failures gather in one
 * StateBlobReader and tests it before values reach the model. The song section is applied as soon
 * as it is read, while clips wait until all of them and the track settings are in.
 */
#include "plugin/NonAraPersistIO.h"

#include "model/core/Identifiers.h"
#include "model/timeline/SongModelNonAra.h"
#include "model/timeline/TransportSnapshotBuilder.h"
#include "plugin/StateBlobReader.h"

#include <cmath>

namespace lyrax
{
namespace
{
using KeySignature = SongDataModel::KeySignature;

// The fewest bytes come from two empty names: 8 for the time, 1 for each string's terminator and 4
// for the type make 14, the value of keySignatureMinimumSize. A change of fields here must change
// that constant too.
bool writeKeySignature (juce::OutputStream& out, const KeySignature& key)
{
    return out.writeDouble (key.time) && out.writeString (juce::String (key.keyName))
           && out.writeString (juce::String (key.modeName)) && out.writeInt ((int) key.keyType);
}

KeySignature readKeySignature (StateBlobReader& in)
{
    KeySignature key;
    key.time = in.readDouble();
    key.keyName = in.readString().toStdString();
    key.modeName = in.readString().toStdString();
    key.keyType = static_cast<MusicU::BasicKeyType> (in.readInt());
    return key;
}

// The fields up to the denominator take 8 + 8 + 8 + 4 + 8 + 4 + 4 = 44 bytes, and the samples and
// two bit sets add 8 + 4 + 4, which gives the 60 of snapshotSize. The count checks on reading rest
// on these sums.
bool writeSnapshot (juce::OutputStream& out, const TransportSnapshot& s)
{
    return out.writeDouble (s.timeSeconds) && out.writeDouble (s.ppqPosition) && out.writeDouble (s.ppqBarStart)
           && out.writeInt (s.barNumber) && out.writeDouble (s.bpm) && out.writeInt (s.timeSigNumerator)
           && out.writeInt (s.timeSigDenominator) && out.writeInt64 (s.timeSamples)
           && out.writeInt ((int) s.validFlags) && out.writeInt ((int) s.hostFlags);
}

TransportSnapshot readSnapshot (StateBlobReader& in, int sectionVersion)
{
    TransportSnapshot s; // 120 BPM and 4/4 until read
    s.timeSeconds = in.readDouble();
    s.ppqPosition = in.readDouble();
    s.ppqBarStart = in.readDouble();
    s.barNumber = in.readInt();
    s.bpm = in.readDouble();
    s.timeSigNumerator = in.readInt();
    s.timeSigDenominator = in.readInt();
    // A version 1 entry ends after the denominator. Reading on would take the first bytes of the
    // next entry and shift everything after it.
    if (sectionVersion >= 2)
    {
        s.timeSamples = in.readInt64();
        s.validFlags = (juce::uint32) in.readInt();
        s.hostFlags = (juce::uint32) in.readInt();
    }
    else
    {
        // These bits last only in an entry for which rebuildVersion1Snapshots gets nothing from
        // the builder; a rebuilt entry replaces them.
        s.validFlags = NonAraPersistIO::version1SnapshotBits;
        s.hostFlags = NonAraPersistIO::version1SnapshotBits;
    }
    return s;
}

/** Section version 1 kept less of each block: the snapshots are built again from what
    they kept, one builder carrying its state from entry to entry. */
void rebuildVersion1Snapshots (std::vector<TransportSnapshot>& snapshots)
{
    // The reset below reads front(), which is undefined on an empty vector.
    if (snapshots.empty())
        return;

    // The builder lives outside the loop because each result may depend on the entries before it,
    // so the snapshots must be passed in their saved order.
    TransportSnapshotBuilder builder;
    builder.reset (0.0, snapshots.front().timeSeconds);
    for (auto& entry : snapshots)
    {
        RawTransportPosition raw;
        raw.timeSeconds = entry.timeSeconds;
        raw.ppqPosition = entry.ppqPosition;
        raw.ppqLastBarStart = entry.ppqBarStart;
        raw.bpm = entry.bpm;
        raw.timeSigNumerator = entry.timeSigNumerator;
        raw.timeSigDenominator = entry.timeSigDenominator;
        // The saved bar number is not passed to the builder, so a rebuilt entry takes the
        // builder's. When build returns nothing, the entry stays as it was read.
        if (auto rebuilt = builder.build (raw, 0))
            entry = *rebuilt;
    }
}

/** Reads the song-timeline section; applies it only when it was read whole. */
void readSongSection (StateBlobReader& in, int sectionVersion, SongModelNonAra& song)
{
    const auto ticksPerQuarterNote = in.readInt();
    const auto defaultKey = readKeySignature (in);

    std::vector<KeySignature> keys;
    const auto keyCount = in.readInt();
    // The check comes before the loop so that a damaged count cannot make the vector grow far
    // beyond what the data could fill. Returning here leaves the song as it was.
    if (! in.canHold (keyCount, NonAraPersistIO::keySignatureMinimumSize))
        return;
    for (int i = 0; i < keyCount && ! in.hasFailed(); ++i)
        keys.push_back (readKeySignature (in));

    std::vector<TransportSnapshot> snapshots;
    const auto snapshotCount = in.readInt();
    // Ten version 1 entries take 440 bytes; measured with the version 2 size they would seem to
    // need 600, and a good section could be refused.
    const auto entrySize = sectionVersion >= 2 ? NonAraPersistIO::snapshotSize : NonAraPersistIO::snapshotSizeVersion1;
    if (! in.canHold (snapshotCount, entrySize))
        return;
    for (int i = 0; i < snapshotCount && ! in.hasFailed(); ++i)
        snapshots.push_back (readSnapshot (in, sectionVersion));

    // Nothing has touched the song up to here, so a section cut short in its last entry changes as
    // little as one cut short in its first.
    if (in.hasFailed())
        return;

    if (sectionVersion == 1)
        rebuildVersion1Snapshots (snapshots);
    song.RestoreState (std::move (snapshots), std::move (keys), defaultKey, ticksPerQuarterNote);
}

// A clip that has been read but not yet applied. It is held back so that a failure in a later clip
// or in the settings leaves no part of the clip list in the model.
struct RestoredClip
{
    juce::String clip;
    std::shared_ptr<AAudioToPitch::OutputResults> results;
    bool hasContent = false;
};

// Tells analysed results from the empty block that WriteToStream saves for a clip without
// analysis. One hidden note is enough to count as content; null lists and empty lists count the
// same.
bool hasContent (const AAudioToPitch::OutputResults& results)
{
    const auto notEmpty = [] (const std::shared_ptr<NoteEventList>& list) { return list != nullptr && ! list->empty(); };
    return ! results.activations.empty() || notEmpty (results.notes) || notEmpty (results.hiddenNotes);
}

/** The edited track's settings as the saved state keeps them. */
struct TrackSettings
{
    bool showSpectrogram = false, showNotes = false, showMidi = false;
    juce::String profile, algorithm;
    float noteStart = 0.0f;
    bool showPitchBends = false, playAudio = false, playMidi = false;
    float midiVolume = 0.0f, midiPan = 0.0f, audioVolume = 0.0f, audioPan = 0.0f;
};

// The order is that of writeTrackSettings. Nothing is checked here: the caller must test the
// reader before it uses the result, since a failed read leaves values that were never saved.
TrackSettings readTrackSettings (StateBlobReader& in)
{
    TrackSettings s;
    s.showSpectrogram = in.readBool();
    s.showNotes = in.readBool();
    s.showMidi = in.readBool();
    s.profile = in.readString();
    s.algorithm = in.readString();
    s.noteStart = in.readFloat();
    s.showPitchBends = in.readBool();
    s.playAudio = in.readBool();
    s.playMidi = in.readBool();
    s.midiVolume = in.readFloat();
    s.midiPan = in.readFloat();
    s.audioVolume = in.readFloat();
    s.audioPan = in.readFloat();
    return s;
}

// Each number is judged on its own: with a midiVolume of NaN and a midiPan of 0.25, the pan is set
// and the volume stays.
void applyTrackSettings (PitchModel& model, int index, const TrackSettings& s)
{
    using Layer = PitchModel::LayerType;
    model.SetLayerVisibility (index, Layer::Spectrogram, s.showSpectrogram);
    model.SetLayerVisibility (index, Layer::Notes, s.showNotes);
    model.SetLayerVisibility (index, Layer::Midi, s.showMidi);
    model.SetProfileName (index, s.profile.toStdString());
    model.SetAlgoName (index, s.algorithm.toStdString(), false);
    // A value that is not finite is no setting: the track keeps what it has.
    if (std::isfinite (s.noteStart))
        model.SetAlgoNoteStart (index, s.noteStart, true);
    model.SetShowPitchBends (index, s.showPitchBends);
    model.SetPlayAudio (index, s.playAudio);
    model.SetPlayMidi (index, s.playMidi);
    if (std::isfinite (s.midiVolume))
        model.SetMidiVolume (index, s.midiVolume);
    if (std::isfinite (s.midiPan))
        model.SetMidiPan (index, s.midiPan);
    if (std::isfinite (s.audioVolume))
        model.SetAudioPlayVolume (index, s.audioVolume);
    if (std::isfinite (s.audioPan))
        model.SetAudioPlayPan (index, s.audioPan);
}

bool writeTrackSettings (juce::OutputStream& out, PitchModel& model, int index)
{
    // The values come straight from the track's child in the model's state tree. A property the
    // track lacks is saved as false or 0, so restoring sets that value explicitly.
    const auto group = model.getState().getChild (index);
    const auto flag = [&group] (const juce::Identifier& id) { return (bool) group.getProperty (id, false); };
    const auto number = [&group] (const juce::Identifier& id) { return (float) (double) group.getProperty (id, 0.0); };

    return out.writeBool (flag (IDs::ShowSpectrogram)) && out.writeBool (flag (IDs::ShowNotes))
           && out.writeBool (flag (IDs::ShowMidi)) && out.writeString (model.getGroupPropertyString (index, IDs::Profile))
           && out.writeString (model.getGroupPropertyString (index, IDs::PitchAlgoName))
           && out.writeFloat (number (IDs::NoteStart)) && out.writeBool (flag (IDs::ShowPitchbends))
           && out.writeBool (flag (IDs::PlayAudio)) && out.writeBool (flag (IDs::PlayMidi))
           && out.writeFloat (number (IDs::MidiVol)) && out.writeFloat (number (IDs::MidiPan))
           && out.writeFloat (number (IDs::AudioPlayVol)) && out.writeFloat (number (IDs::AudioPlayPan));
}
} // namespace

// "take1.wav" passes, while "a/b.wav" and ".." do not. The absolute path test also refuses names
// without a separator, such as "~x" outside Windows or "C:x" on Windows.
bool NonAraPersistIO::isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\")
           && ! juce::File::isAbsolutePath (name);
}

void NonAraPersistIO::WriteToStream (juce::OutputStream& out,
                                     NonAraPluginState& state,
                                     const juce::String& editedTrack,
                                     ResultBlockIO& resultBlocks)
{
    auto& song = state.getSongModel();
    if (! (out.writeInt (formatVersion) && out.writeString (songSectionName) && out.writeInt (songSectionVersion)
           && out.writeInt (song.GetTicksPerQuarterNote()) && writeKeySignature (out, song.GetDefaultKeySignature())))
        return;

    // The count goes before its entries because the reader has no end mark to look for; it must
    // equal the number of entries the loop writes.
    if (! out.writeInt ((int) song.GetKeySignatures().size()))
        return;
    for (const auto& key : song.GetKeySignatures())
        if (! writeKeySignature (out, key))
            return;

    if (! out.writeInt ((int) song.GetSnapshots().size()))
        return;
    for (const auto& snapshot : song.GetSnapshots())
        if (! writeSnapshot (out, snapshot))
            return;

    // The empty name is still written. RestoreFromStream reads it as the sign that no track
    // follows and stops there.
    if (! out.writeString (editedTrack) || editedTrack.isEmpty())
        return;

    auto& model = state.getPitchModel();
    const auto layerNames = state.GetClipNamesForTrack (editedTrack);
    if (! out.writeInt ((int) layerNames.size()))
        return;

    for (const auto& layerName : layerNames)
    {
        if (! out.writeString (layerName))
            return;

        auto results = model.GetPitchNoteResultsForClip (layerName);
        if (results == nullptr)
        {
            // Not analysed yet: an empty block that keeps the clip's place on the timeline.
            results = std::make_shared<AAudioToPitch::OutputResults>();
            // A layer name such as "Vox|take1.wav" splits into track and clip. The second part is
            // the file name that GetAudioClipData looks up, so a name without it leaves the
            // block's times at their defaults.
            const auto parts = PitchModel::GetLayerNameParts (layerName);
            if (parts.size() >= 2)
                if (const auto times = state.GetAudioClipData (editedTrack, parts[1]))
                {
                    // The clip entry has no time fields of its own, so the result block is the
                    // only place that carries them.
                    results->timelineStartSecs = times->start;
                    results->timelineEndSecs = times->end;
                }
        }

        if (! resultBlocks.write (out, results.get()))
        {
            juce::Logger::writeToLog ("ERROR Writing ARA to persist data!");
            return;
        }
    }

    // The settings come last, where the reader expects them after the final clip block.
    const auto index = model.GetIndexOfGroup (editedTrack);
    if (index >= 0)
        writeTrackSettings (out, model, index);
}

void NonAraPersistIO::RestoreFromStream (NonAraPluginState& state,
                                         juce::InputStream& stream,
                                         NonAraPluginRenderer* renderer,
                                         ResultBlockIO& resultBlocks)
{
    // This reader and resultBlocks.read take turns on the same stream, so each must leave it
    // exactly behind the data it has used.
    StateBlobReader in (stream);
    auto& model = state.getPitchModel();

    // The steps run in a lambda called on the spot, so that each early return leaves only the
    // restore and the renderer refresh at the end still runs.
    [&]
    {
        const auto version = in.readInt();
        if (version == 0 || in.hasFailed() || in.readString() != songSectionName)
            return;

        const auto sectionVersion = in.readInt();
        if (sectionVersion == 1 || sectionVersion == songSectionVersion)
            readSongSection (in, sectionVersion, state.getSongModel());

        // A track name becomes part of layer names, where "|" separates the clip.
        const auto track = in.readString().removeCharacters ("|");
        if (in.hasFailed() || track.isEmpty())
            return;

        if (renderer != nullptr)
            renderer->setEditedTrackName (track);
        // This comes before the lookup of the track's group further down. A track that already
        // exists is kept, and the restored clips join it.
        state.AddNewTrack (track);
        // The track may have been there before the restore, so thresholds kept under its name are
        // removed. Listeners are told afterwards, when the model no longer holds them.
        model.removeDrumClassThresholds (track);
        model.getListeners().call ([&track] (PitchModel::Listener& l) { l.onDrumRefinementsReset (track); });

        const auto clipCount = in.readInt();
        // The 1 is the terminator of an empty layer name. If the smallest block took 20 bytes,
        // five clips would need at least 105 bytes left.
        const auto smallestClip = 1 + resultBlocks.minimumSize (version);
        if (in.hasFailed() || clipCount < 0 || ! in.canHold (clipCount, smallestClip))
            return;

        std::vector<RestoredClip> clips;
        for (int i = 0; i < clipCount; ++i)
        {
            const auto layerName = in.readString();
            const auto parts = PitchModel::GetLayerNameParts (layerName);
            // A layer name without "|" gives an empty clip name, which isPlainFileName refuses
            // below. The track part is ignored: clips go to the track restored above.
            const auto clip = parts.size() >= 2 ? parts[1] : juce::String();
            if (in.hasFailed())
                return;

            // The block is read before the clip name is judged, because a skipped clip must still
            // move the stream on to the next entry.
            auto results = resultBlocks.read (stream, version);
            if (results == nullptr)
                return; // every clip read so far is dropped

            if (! isPlainFileName (clip))
            {
                juce::Logger::writeToLog ("Skipped a saved clip whose name is not a plain file name: \"" + clip + "\".");
                continue;
            }
            // Worked out before the move: inside the braces it would come after results had been
            // emptied, and would dereference null.
            const auto content = hasContent (*results);
            clips.push_back ({ clip, std::move (results), content });
        }

        if (version >= firstVersionWithTrackSettings)
        {
            const auto index = model.GetIndexOfGroup (track);
            // Without a group the settings stay unread, which shifts nothing because no field
            // follows them.
            if (index >= 0)
            {
                const auto settings = readTrackSettings (in);
                // Settings cut short also drop the clips, which are applied only below.
                if (in.hasFailed())
                    return;
                applyTrackSettings (model, index, settings);
            }
        }

        for (auto& restored : clips)
        {
            const auto start = restored.results->timelineStartSecs;
            // A block from 2.0 to 5.5 seconds gives a length of 3.5, since AddClipToTrack takes a
            // length and not an end.
            const auto length = restored.results->timelineEndSecs - start;
            // An empty block stands for a clip without analysis. Storing it would give the model
            // results the clip never had, so such a clip only gets its place on the timeline.
            if (restored.hasContent)
                state.SetPitchNoteResultsForClip (track, restored.clip, restored.results, PitchModel::NoteResultsOrigin::Restored);
            state.AddClipToTrack (track, restored.clip, start, length);
        }
    }();

    // Needed after an early return too, since the edited track's name may already have changed.
    if (renderer != nullptr)
        renderer->refreshAudioData();
}
} // namespace lyrax
