#pragma once

#include <array>
#include <string>

namespace DrumMidi
{
/** The number of drum classes the analysis finds, and so of notes in a mapping. */
inline constexpr int kNumDrumClasses = 9;

/** The General MIDI drum notes in class order (kick, snare, closed hi-hat, open hi-hat,
    low tom, mid tom, high tom, crash, ride): the notes of a new mapping record. */
inline constexpr std::array<int, kNumDrumClasses> kCanonicalNotes { 36, 38, 42, 46, 43, 47, 50, 49, 51 };

/** The key of each drum class in class order: the names of the notes in a preset file and
    the suffixes of the mapping dialog's note inputs. */
inline constexpr std::array<const char*, kNumDrumClasses> kClassKeys { "kick", "snare", "closed_hi_hat",
                                                                       "open_hi_hat", "low_tom", "mid_tom",
                                                                       "high_tom", "crash", "ride" };

/** Which MIDI note each drum class becomes when hits are written as MIDI.

    A plain value, copied freely: the store, the mapping dialog and the export each keep
    their own copies. Strings are UTF-8.
*/
struct Mapping
{
    /** "builtin." plus a key for the built-ins, "user." plus at least one character for
        user presets. Compared exactly. */
    std::string id;

    /** Display name; unique among presets ignoring case. */
    std::string name;

    /** MIDI note per drum class, in class order; 0..127 in a valid record. */
    std::array<int, kNumDrumClasses> notes = kCanonicalNotes;

    /** True for the built-in mappings only; never stored in a preset file. */
    bool builtIn = false;

    /** Edit counter of a user preset, at least 1; every built-in has 1. */
    int revision = 1;

    /** The id of the mapping this preset was derived from; empty when none. */
    std::string sourcePresetId;

    /** Free text shown to the user; empty when none. */
    std::string description;
};
} // namespace DrumMidi
