/*
 * Turns MIDI note numbers into note or percussion names and picks sharps or flats for a key name,
 * by lookup in constant tables. The accidental type found for a key is what the note naming takes
 * to choose its table. Numbers outside a table's range give an empty string.
 */
#include "model/core/MusicU.h"

#include <array>
#include <set>

namespace MusicU
{
namespace
{
    constexpr std::array<const char*, 12> sharpNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    constexpr std::array<const char*, 12> flatNames { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    // The note at index 0 of the table below, whose 47 entries therefore end at note 81.
    constexpr int firstPercussionNote = 35;
    constexpr std::array<const char*, 47> percussionNames {
        "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap",
        "Electric Snare", "Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat",
        "Low Tom", "Open Hi-Hat", "Low-Mid Tom", "Hi-Mid Tom", "Crash Cymbal 1",
        "High Tom", "Ride Cymbal 1", "Chinese Cymbal", "Ride Bell", "Tambourine",
        "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap", "Ride Cymbal 2",
        "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga",
        "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa",
        "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro",
        "Claves", "Hi Wood Block", "Low Wood Block", "Mute Cuica", "Open Cuica",
        "Mute Triangle", "Open Triangle"
    };
} // namespace

std::string MidiNoteToName (int note, BasicKeyType keyType)
{
    if (note < 0 || note > 127)
        return {};

    const auto& names = keyType == Sharps ? sharpNames : flatNames;
    // The remainder picks the name and the quotient the octave: 61 gives index 1 and 61 / 12 - 1 =
    // 4, so "C#4" or "Db4"; note 0 gives "C-1".
    return std::string (names[static_cast<size_t> (note % 12)]) + std::to_string (note / 12 - 1);
}

BasicKeyType KeyTypeFromKeyName (const std::string& keyName)
{
    // Built once, on the first call. Any name not listed, also one in another case, counts as a
    // sharp key.
    static const std::set<std::string> flatKeys { "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb",
                                                  "Dm", "Gm", "Cm", "Fm", "Bbm", "Ebm", "Abm" };
    return flatKeys.count (keyName) != 0 ? Flats : Sharps;
}

std::string GmPercussionName (int note)
{
    const auto index = note - firstPercussionNote;
    if (index < 0 || index >= static_cast<int> (percussionNames.size()))
        return {};
    return percussionNames[static_cast<size_t> (index)];
}
} // namespace MusicU
