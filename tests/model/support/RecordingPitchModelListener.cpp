/*
 * Turns each model notification into one line of text. Every callback passes its own name and its
 * arguments to record, which formats each argument with the describe overload for its type,
 * appends the line to transcript and then calls afterRecording if it is set. Tests compare these
 * lines literally, so argument order and number formatting are part of what they check.
 */
#include "tests/model/support/RecordingPitchModelListener.h"

#include <sstream>

namespace lyrax::test
{
namespace
{
    // A new describe overload belongs above record: overloads for built-in types are looked up
    // where the template is defined, so a later one would not be found.
    void describe (std::ostream& out, const juce::String& text) { out << text; }
    void describe (std::ostream& out, const std::string& text) { out << text; }
    // A string literal passed to record as an argument would land here, since pointer to bool is a
    // standard conversion and beats building a string; it would print as true.
    void describe (std::ostream& out, bool value) { out << (value ? "true" : "false"); }
    // Default stream formatting keeps six significant digits: 1.0 prints as 1, 0.25 as 0.25 and
    // 1234567 as 1.23457e+06.
    void describe (std::ostream& out, float value) { out << value; }
    void describe (std::ostream& out, double value) { out << value; }
    // Alpha is included, so opaque orange reads FFFFA500.
    void describe (std::ostream& out, juce::Colour colour) { out << colour.toDisplayString (true); }
    // The enumerations print as bare numbers, so reordering their values changes the expected
    // lines.
    void describe (std::ostream& out, PitchModel::LayerType layer) { out << static_cast<int> (layer); }
    void describe (std::ostream& out, PitchModel::AlgoParamId param) { out << static_cast<int> (param); }
    void describe (std::ostream& out, PitchModel::OtherParamId param) { out << static_cast<int> (param); }

    void describe (std::ostream& out, const InstrumentProfile* profile)
    {
        out << (profile != nullptr ? profile->profileName : std::string ("null"));
    }

    void describe (std::ostream& out, const std::shared_ptr<SpectrogramGaborator>& spectrogram)
    {
        // The text only tells whether there was a spectrogram; which one it was can be seen in
        // spectrograms.
        out << (spectrogram != nullptr ? "spectrogram" : "null");
    }
} // namespace

// The template is defined in this source file, so only the callbacks here can use it. A call with
// a track "drums" and 0.5f gives "onMidiVolumeChanged(drums, 0.5)", and one without arguments
// gives "onTrackClipsChanged()".
template <typename... Args>
void RecordingPitchModelListener::record (const char* operation, const Args&... args)
{
    std::ostringstream line;
    line << operation << "(";
    // The fold below runs from left to right, so the flag suppresses the comma before the first
    // argument only.
    auto first = true;
    ((line << (first ? "" : ", "), describe (line, args), first = false), ...);
    line << ")";

    // Stored before the callback runs, so a callback that reads transcript finds the line last. It
    // receives a reference into the vector, which is valid only until another line is added or the
    // records are cleared.
    transcript.push_back (line.str());
    if (afterRecording)
        afterRecording (transcript.back());
}

std::vector<std::string> RecordingPitchModelListener::linesOf (const std::string& operation) const
{
    // rfind with position 0 tests just the beginning of the line. The added bracket demands the
    // full name, so "onClip" finds nothing instead of every clip notification. The result holds
    // copies and does not follow later recordings.
    std::vector<std::string> lines;
    for (const auto& line : transcript)
        if (line.rfind (operation + "(", 0) == 0)
            lines.push_back (line);
    return lines;
}

void RecordingPitchModelListener::onActiveGroupChanged (juce::String track)
{
    record ("onActiveGroupChanged", track);
}

void RecordingPitchModelListener::onGroupAdded (juce::String track, const juce::String displayName, juce::Colour colour,
                                                bool showSpectrogram, bool showNotes, bool showMidi,
                                                juce::String algorithmName, juce::String profileName, bool playAudio,
                                                bool playMidi, float midiVolume, float midiPan, float audioVolume,
                                                float audioPan)
{
    // Fourteen values in signature order. Audio comes before MIDI for the play switches but after
    // it for volume and pan, so take care when writing an expected line.
    record ("onGroupAdded", track, displayName, colour, showSpectrogram, showNotes, showMidi, algorithmName, profileName,
            playAudio, playMidi, midiVolume, midiPan, audioVolume, audioPan);
}

void RecordingPitchModelListener::onGroupRemoved (juce::String track) { record ("onGroupRemoved", track); }
void RecordingPitchModelListener::onGroupRenamed (juce::String oldName, juce::String newName)
{
    record ("onGroupRenamed", oldName, newName);
}
void RecordingPitchModelListener::onTrackClipsChanged() { record ("onTrackClipsChanged"); }

void RecordingPitchModelListener::onClipIdentityChanged (const std::string track, const std::string oldClip,
                                                         const std::string newClip)
{
    // These names arrive as std::string and not juce::String; both have a describe overload, so
    // the text looks the same.
    record ("onClipIdentityChanged", track, oldClip, newClip);
}

void RecordingPitchModelListener::onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible)
{
    record ("onLayerVisibilityChanged", track, layer, visible);
}

void RecordingPitchModelListener::onClipAdded (const juce::String track, const juce::String clip, double timelineStart,
                                               double timelineEnd)
{
    record ("onClipAdded", track, clip, timelineStart, timelineEnd);
}

void RecordingPitchModelListener::onClipRemoved (const juce::String track, const juce::String clip)
{
    record ("onClipRemoved", track, clip);
}

void RecordingPitchModelListener::onClipColorChanged (const juce::String track, const juce::String clip, juce::Colour colour)
{
    record ("onClipColorChanged", track, clip, colour);
}

void RecordingPitchModelListener::onClipStartTimeChanged (const juce::String track, const juce::String clip,
                                                          double previousStart, double start, double end)
{
    // The previous start comes before the new start and end, so a move from 1 to 3 with end 5
    // finishes in "1, 3, 5)".
    record ("onClipStartTimeChanged", track, clip, previousStart, start, end);
}

void RecordingPitchModelListener::onClipSubsectionStartTimeChanged (const juce::String track, const juce::String clip,
                                                                    double previousStart, double start, double end)
{
    // Has the same arguments as onClipStartTimeChanged, so only the name tells the two apart.
    record ("onClipSubsectionStartTimeChanged", track, clip, previousStart, start, end);
}

void RecordingPitchModelListener::onClipRenamed (const std::string track, const std::string oldClip,
                                                 const std::string newClip)
{
    record ("onClipRenamed", track, oldClip, newClip);
}

void RecordingPitchModelListener::onPitchResultsGenerated (juce::String layerName, bool showMidi, bool showNotes)
{
    // MIDI comes before notes here, the reverse of onGroupAdded.
    record ("onPitchResultsGenerated", layerName, showMidi, showNotes);
}

void RecordingPitchModelListener::onPitchNotesReanalyzed (const juce::String layerName)
{
    record ("onPitchNotesReanalyzed", layerName);
}

void RecordingPitchModelListener::onSpectrogramResults (juce::String layerName,
                                                        std::shared_ptr<SpectrogramGaborator> spectrogram, bool shown)
{
    // Kept before recording, so afterRecording already sees it. Null is kept too, which lets entry
    // n belong to the nth onSpectrogramResults line as long as both vectors are cleared together.
    spectrograms.push_back (spectrogram);
    record ("onSpectrogramResults", layerName, spectrogram, shown);
}

void RecordingPitchModelListener::onAlgorithmChanged (const juce::String track, const juce::String algorithmName)
{
    record ("onAlgorithmChanged", track, algorithmName);
}

void RecordingPitchModelListener::onDrumRefinementsChanged (const juce::String track)
{
    record ("onDrumRefinementsChanged", track);
}

void RecordingPitchModelListener::onDrumRefinementsReset (const juce::String track)
{
    record ("onDrumRefinementsReset", track);
}

void RecordingPitchModelListener::onDrumRefinementNotesRegenerated (const juce::String track, const juce::String layerName)
{
    record ("onDrumRefinementNotesRegenerated", track, layerName);
}

void RecordingPitchModelListener::onNotesEdited (juce::String track, bool edited)
{
    record ("onNotesEdited", track, edited);
}

void RecordingPitchModelListener::onNotesRegnerated (const juce::String track, const juce::String layerName)
{
    // The text repeats the method's spelling, and linesOf needs exactly the same.
    record ("onNotesRegnerated", track, layerName);
}

void RecordingPitchModelListener::onPitchAlgoParamChanged (juce::String track, PitchModel::LayerType layer,
                                                           PitchModel::AlgoParamId param, float value, juce::String text)
{
    // Layer and parameter both print as plain integers, so only their position tells them apart.
    record ("onPitchAlgoParamChanged", track, layer, param, value, text);
}

void RecordingPitchModelListener::onOtherParamChanged (PitchModel::OtherParamId param, float value, juce::String text)
{
    record ("onOtherParamChanged", param, value, text);
}

void RecordingPitchModelListener::onProfileChanged (const juce::String track, const InstrumentProfile* profile)
{
    // The profile's name is read now, so the line keeps it even if the profile changes or goes
    // away later.
    record ("onProfileChanged", track, profile);
}

void RecordingPitchModelListener::onLabelSetChanged() { record ("onLabelSetChanged"); }
// The switches print as true or false, and the volumes and pans below as plain numbers in the
// model's own units.
void RecordingPitchModelListener::onAudioPlayStateChanged (juce::String track, bool on) { record ("onAudioPlayStateChanged", track, on); }
void RecordingPitchModelListener::onMidiPlayStateChanged (juce::String track, bool on) { record ("onMidiPlayStateChanged", track, on); }
void RecordingPitchModelListener::onMidiVolumeChanged (juce::String track, float volume) { record ("onMidiVolumeChanged", track, volume); }
void RecordingPitchModelListener::onMidiPanChanged (juce::String track, float pan) { record ("onMidiPanChanged", track, pan); }
void RecordingPitchModelListener::onAudioVolumeChanged (juce::String track, float volume) { record ("onAudioVolumeChanged", track, volume); }
void RecordingPitchModelListener::onAudioPanChanged (juce::String track, float pan) { record ("onAudioPanChanged", track, pan); }

void RecordingPitchModelListener::onJobAdded (const juce::String jobKind, const juce::String track)
{
    // The job kind comes before the track here.
    record ("onJobAdded", jobKind, track);
}

void RecordingPitchModelListener::onJobRemoved (const juce::String jobKind, const juce::String track)
{
    // Uses the same order as onJobAdded, so the text after the name matches for the two ends of
    // one job.
    record ("onJobRemoved", jobKind, track);
}
} // namespace lyrax::test
