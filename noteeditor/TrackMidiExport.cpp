#include "noteeditor/TrackMidiExport.h"

#include "analysis/DrumTranscription.h"
#include "drummidi/ExportMappingSnapshot.h"
#include "drummidi/SelectionSettings.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/timeline/SongDataModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
constexpr int drumChannel = 10;
constexpr int pitchedChannel = 1;

/** The drum class of each MIDI note (its position in a mapping's notes), -1 for a note
    no class has. Built from the one class table. */
constexpr std::array<int, 128> classOfNote = [] {
    std::array<int, 128> classes {};
    for (auto& c : classes)
        c = -1;
    for (size_t i = 0; i < DrumTranscription::kClasses.size(); ++i)
        classes[static_cast<size_t> (DrumTranscription::kClasses[i].midiNote)] = static_cast<int> (i);
    return classes;
}();

// The classes' notes are 36, 38, 42, 43, 46, 47, 49, 50 and 51: bits over (note - 36).
static_assert ([] {
    unsigned mask = 0;
    for (int note = 36; note <= 51; ++note)
        if (classOfNote[static_cast<size_t> (note)] >= 0)
            mask |= 1u << (note - 36);
    return mask == 0xECC5u;
}());

/** The velocity byte of a note-on: the note's 0..1 velocity scaled to 1..127. Zero
    would make the note-on a note-off to every reader, so the softest hit is 1; a velocity
    that is not a number is the softest too. */
juce::uint8 noteOnVelocity (float velocity)
{
    if (! std::isfinite (velocity))
        return 1;

    // nearbyint rounds halves to even in the default rounding mode: 0.5 gives 64.
    const auto scaled = std::nearbyint (velocity * 127.0f);
    return static_cast<juce::uint8> (juce::jlimit (1.0f, 127.0f, scaled));
}

/** The layer names of the track's clips, in the document owner's order; none without
    an owner. */
std::vector<juce::String> clipLayerNames (PitchModel& model, const juce::String& trackName)
{
    if (auto* owner = model.getDocControllerCallbacks())
        return owner->onGetClipNamesForTrack (trackName);
    return {};
}

/** Why the writer could not put the file in place, as far as the file system tells. */
juce::String describeWriteFailure (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return "its folder does not exist and could not be made";
    if (file.isDirectory())
        return "a folder of that name is in the way";
    if (! folder.hasWriteAccess())
        return "the folder is not writable";
    return "it could not be written (the log has the details)";
}

struct TimedMessage
{
    double time;
    juce::MidiMessage message;
};
} // namespace

TrackMidiExport::TrackMidiExport (Sources sourcesToUse)
    : sources (std::move (sourcesToUse))
{
}

std::optional<juce::Range<double>> TrackMidiExport::findRange() const
{
    auto start = std::numeric_limits<double>::max();
    auto end = std::numeric_limits<double>::lowest();

    if (sources.playHead.isLooping.load())
    {
        const auto loop = sources.playHead.loopRange.load();
        start = loop.getStart();
        end = loop.getEnd();
    }
    else
    {
        for (const auto& name : clipLayerNames (sources.pitchModel, sources.trackName))
        {
            const auto results = sources.pitchModel.GetPitchNoteResultsForClip (name);
            if (results == nullptr || ! std::isfinite (results->timelineStartSecs) || ! std::isfinite (results->timelineEndSecs))
                continue;

            start = std::min (start, results->timelineStartSecs);
            end = std::max (end, results->timelineEndSecs);
        }
    }

    if (! (end > start) || ! std::isfinite (start) || ! std::isfinite (end))
        return std::nullopt;

    return juce::Range<double> (start, end);
}

juce::String TrackMidiExport::midiTrackName() const
{
    return sources.araMode ? sources.trackName : juce::String (nonAraTrackName);
}

TrackMidiExport::NoteTrack TrackMidiExport::buildNoteTrack (juce::Range<double> range, const DrumMidi::Mapping& mapping) const
{
    NoteTrack track;
    std::vector<TimedMessage> events;

    if (const auto name = midiTrackName(); name.isNotEmpty())
        events.push_back ({ range.getStart(), juce::MidiMessage::textMetaEvent (3, name) });

    for (const auto& layerName : clipLayerNames (sources.pitchModel, sources.trackName))
    {
        const auto results = sources.pitchModel.GetPitchNoteResultsForClip (layerName);
        if (results == nullptr || results->notes == nullptr)
            continue;

        const auto shift = results->timelineStartSecs - results->audioStartSecs;
        const auto channel = results->isDrumResult ? drumChannel : pitchedChannel;

        for (const auto& note : results->notes->events)
        {
            const auto start = static_cast<double> (note->startSecs) + shift;
            auto end = static_cast<double> (note->endSecs) + shift;
            if (! std::isfinite (start) || ! std::isfinite (end))
                continue;

            end = std::max (end, start); // a note that ends before it starts ends where it starts

            if (! (start < range.getEnd() && end >= range.getStart()))
                continue;

            auto number = note->note;
            if (results->isDrumResult)
            {
                const auto drumClass = number >= 0 && number < 128 ? classOfNote[static_cast<size_t> (number)] : -1;
                if (drumClass >= 0)
                    number = mapping.notes[static_cast<size_t> (drumClass)];
                else
                    ++track.unsupportedNotes;
            }

            const auto dataByte = number & 0x7f;
            events.push_back ({ std::max (start, range.getStart()),
                                juce::MidiMessage::noteOn (channel, dataByte, noteOnVelocity (note->velocity)) });
            events.push_back ({ std::min (end, range.getEnd()), juce::MidiMessage::noteOff (channel, dataByte) });
        }
    }

    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });

    // In time order each event lands at the end of the sequence.
    for (const auto& event : events)
        track.sequence.addEvent (event.message, event.time);

    track.sequence.updateMatchedPairs();
    return track;
}

juce::Result TrackMidiExport::write (const juce::File& file) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (file.getFileName().isEmpty())
        return juce::Result::fail ("No file was given to export the track to.");

    const auto range = findRange();
    if (! range)
    {
        juce::Logger::writeToLog ("Track MIDI export: the track \"" + sources.trackName
                                  + "\" has nothing to export; " + file.getFullPathName() + " was left as it was.");
        return juce::Result::fail ("The track \"" + sources.trackName + "\" has no notes to export, so \""
                                   + file.getFullPathName() + "\" was not written.");
    }

    const auto mapping = DrumMidi::GetExportMappingSnapshot (sources.store, DrumMidi::SettingsFor<AppSettings> (sources.settings));
    auto track = buildNoteTrack (*range, mapping);

    if (track.unsupportedNotes != 0)
        juce::Logger::writeToLog ("Drum MIDI export preserved unsupported source notes: " + juce::String (track.unsupportedNotes));

    // A folder that cannot be made shows up as the writer's failure below.
    if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
        folder.createDirectory();

    const SongDataModel::MidiExportOptions options;
    if (! sources.song.WriteMidiWithMeta (file, track.sequence, range->getStart(), range->getEnd(), options))
        return juce::Result::fail ("The MIDI file \"" + file.getFullPathName() + "\" could not be saved: "
                                   + describeWriteFailure (file) + ".");

    return juce::Result::ok();
}
