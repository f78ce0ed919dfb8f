#pragma once

// What the tests of the note editor's mouse and keys share: a note editor with one clip
// in view, positions named by time and row, and the notes and selection as text.

#include "tests/noteeditor/NoteEditorTestSupport.h"
#include "tests/support/PeerInput.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace lyrax::test
{
/** The buttons and keys of the gesture tables, as short names. */
namespace gestureKeys
{
    using Mods = juce::ModifierKeys;
    constexpr int left = Mods::leftButtonModifier;
    constexpr int shift = Mods::shiftModifier;
    constexpr int ctrl = Mods::ctrlModifier;
    constexpr int alt = Mods::altModifier;
} // namespace gestureKeys

/** The note editor fixture with one clip of the track "drums" edited: compact drum lanes
    for drum results, else 22 pitch rows (18 px high) around the notes. 80 px a second. */
class NoteGestureFixture : public NoteEditorFixture
{
protected:
    /** Shows a clip of these notes; the previous clip's layer goes. */
    NoteLayer& edit (const std::vector<FixtureNote>& notes, bool drums);

    /** Selects the notes at these indices of the list (list order), nothing else. */
    static void select (NoteLayer& layer, const std::vector<int>& indices);

    /** The editor pixel of a time and a note's row (its lane in the compact layout),
        moved by `dx` and `dy` pixels. */
    juce::Point<float> at (double seconds, int note, float dx = 0.0f, float dy = 0.0f) const;

    /** A mouse event for the editor, for the calls the window system never makes. */
    juce::MouseEvent syntheticEvent (juce::Point<float> position, juce::ModifierKeys mods) const;
};

/** "start-end/note ..." in list order, times to a thousandth without trailing zeros. */
std::string describeNotes (const NoteEventList& notes);
std::string describeNotes (const NoteLayer& layer);
/** The fixture notes as describeNotes gives them once stored. */
std::string describeNotes (std::vector<FixtureNote> notes);
/** "start/note ..." in selection order. */
std::string describeSelection (const NoteLayer& layer);
/** A time or value to a thousandth, without trailing zeros. */
std::string shortNumber (double value);
} // namespace lyrax::test
