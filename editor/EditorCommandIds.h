#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The command ids of the editor window.

    0x1002 to 0x1009 are the framework's standard editing ids; 0x2000xx are the editor's
    general commands, 0x3000xx its timeline commands, 0x302000 is Analyze and 0x3022xx
    are the note editor's commands. The editor view answers every id and passes the note
    editor's on to it.
*/
namespace EditorCommandIds
{
enum : juce::CommandID
{
    // General.
    about = 0x200001,
    settings = 0x200003,
    documentation = 0x200007,
    website = 0x200009,
    followDawSelection = 0x20000a,

    // Timeline.
    toggleLoop = 0x300050,
    zoomIn = 0x300071,
    zoomOut = 0x300072,
    scrollLeft = 0x300074,
    scrollRight = 0x300075,

    analyze = 0x302000,

    // The note editor's.
    quantizeNotes = 0x302200,
    quantizeStarts = 0x302201,
    quantizeDurations = 0x302202,
    joinNotes = 0x302205,
    splitNote = 0x302206,
    makeMonophonic = 0x302207,
    velocityTool = 0x302208,
    removeOverlap = 0x302211,
    addNote = 0x302212,
    smartTool = 0x302213,
    splitTool = 0x302214,
    deleteTool = 0x302215,
    legato = 0x302216,
    fixedLength = 0x302217,
    chordifyNotes = 0x302224,
    autoFitMidiNotes = 0x302225,
    compactDrums = 0x302226
};
} // namespace EditorCommandIds
