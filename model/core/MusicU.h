#pragma once

#include <string>

/** Note names, key accidentals and General MIDI percussion names. Pure functions,
    callable from any thread. */
namespace MusicU
{
/** The accidentals of note names: 0 names black keys with sharps, anything else with flats. */
enum BasicKeyType : int
{
    Sharps = 0,
    Flats = 1
};

/** "C4" for 60 with sharps, "Db4" for 61 with flats; empty outside 0 .. 127. */
std::string MidiNoteToName (int note, BasicKeyType keyType);

/** Flats for the flat major and minor keys ("F", "Bb", ... "Abm"), matched exactly; sharps otherwise. */
BasicKeyType KeyTypeFromKeyName (const std::string& keyName);

/** The General MIDI Level 1 percussion name of notes 35 .. 81; empty otherwise. */
std::string GmPercussionName (int note);
} // namespace MusicU
