/*
 * Builds the table of ready-made mappings and hands out one constant vector of it. Every entry
 * passes through the same helper, which marks it as built in and gives it revision 1, so the table
 * itself holds only ids, names, notes and descriptions. The vector is filled by the first call and
 * shared by all later ones. The order of the entries counts, because the first is the fallback.
 */
#include "drummidi/BuiltInMappings.h"

namespace DrumMidi
{
namespace
{
    // Notes are given in the order of kClassKeys: the first entry's 36, 38, 42 are kick, snare and
    // closed hi-hat. sourcePresetId is not set and stays empty.
    Mapping makeBuiltIn (std::string id, std::string name, std::array<int, kNumDrumClasses> notes, std::string description)
    {
        Mapping mapping;
        mapping.id = std::move (id);
        mapping.name = std::move (name);
        mapping.notes = notes;
        // The dialog's save() refuses a mapping with this flag, so a built-in can only be saved as
        // a new preset.
        mapping.builtIn = true;
        mapping.revision = 1;
        mapping.description = std::move (description);
        return mapping;
    }

    std::vector<Mapping> makeBuiltIns()
    {
        // A note list of fewer than nine numbers would still compile and leave the rest at 0,
        // itself a valid MIDI note, so count them when adding an entry. The split literal in the
        // Abbey Road name keeps the escape \x93 from taking in the digits 80.
        return {
            makeBuiltIn ("builtin.general-midi", "General MIDI",
                         { 36, 38, 42, 46, 43, 47, 50, 49, 51 },
                         "Original nine-class GM mapping."),
            makeBuiltIn ("builtin.bfd3", "BFD3",
                         { 24, 26, 30, 34, 31, 35, 38, 72, 60 },
                         "BFD3: closed/open hi-hat tip, Floor/Mid/High Tom hits, Crash 1 hit and Ride 1 bow."),
            makeBuiltIn ("builtin.superior-drummer-3", "Superior Drummer 3",
                         { 36, 38, 42, 46, 43, 47, 48, 49, 51 },
                         "Toontrack standard mapping: Floor Tom 1, Rack Toms 2/1, Cymbal 2 crash and ride bow tip. "
                         "Library-specific or e-drum remaps may differ."),
            makeBuiltIn ("builtin.addictive-drums-2", "Addictive Drums 2",
                         { 36, 38, 49, 57, 65, 69, 71, 77, 60 },
                         "AD2 Standard keymap, sticks: closed hi-hat 1 tip, open D, Tom 4/2/1 open hits, Cymbal 1 hit "
                         "and Ride 1 tip. Not the GM input preset."),
            makeBuiltIn ("builtin.ezdrummer-3", "EZdrummer 3",
                         { 36, 38, 42, 46, 43, 47, 48, 49, 51 },
                         "EZdrummer 3 standard mapping: closed tip/open edge 2 hi-hat, Floor Tom 1, Rack Toms 2/1, "
                         "Crash 2 and ride bow tip. Custom input maps may differ."),
            // The name holds an en dash (U+2013), not a hyphen.
            makeBuiltIn ("builtin.abbey-road-50s-80s", "Abbey Road 50s\xe2\x80\x93"
                                                       "80s",
                         { 36, 38, 42, 78, 41, 45, 47, 55, 51 },
                         "Native Instruments Abbey Road Drum VSTi 50s, 60s, 70s and 80s; closed hi-hat, primary crash "
                         "and ride bow."),
            makeBuiltIn ("builtin.ssd55", "SSD5.5",
                         { 36, 38, 42, 71, 41, 47, 48, 55, 51 },
                         "Qualified acoustic kits; electronic templates without all nine classes are excluded."),
            makeBuiltIn ("builtin.modo-drum", "MODO DRUM",
                         { 36, 38, 42, 46, 43, 47, 50, 49, 51 },
                         {}),
        };
    }
} // namespace

const std::vector<Mapping>& BuiltInMappings()
{
    // Initialising a local static is thread-safe in C++: callers that arrive during the first call
    // wait until the vector is complete.
    static const std::vector<Mapping> builtIns = makeBuiltIns();
    return builtIns;
}
} // namespace DrumMidi
