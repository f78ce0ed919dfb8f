/*
 * Converts between vertical units, pixels and note rows for tests, and logs requests in vectors
 * the test can read afterwards. Each conversion uses the current values of the public fields, with
 * yToUnit the inverse of unitToY. A pixel becomes a row through yToUnit and the units of one row,
 * so both row layouts share one path.
 */
#include "tests/noteeditor/FakeNoteEditor.h"

#include <array>
#include <cmath>

namespace lyrax::test
{
namespace
{
    constexpr std::array<int, 9> compactDrumNotes { 49, 51, 46, 42, 50, 47, 43, 38, 36 };
}

FakeNoteEditor::FakeNoteEditor (AppSettings& settingsToUse)
    : settings (settingsToUse)
{
}

juce::Result FakeNoteEditor::SaveMidiInTrack (juce::File file)
{
    savedFiles.push_back (file);
    return save != nullptr ? save (file) : juce::Result::fail ("nothing to save");
}

void FakeNoteEditor::SetCompactDrumRows (bool on)
{
    compactRequests.push_back (on);
    compactSetting = on;
}

float FakeNoteEditor::getHeightOfNoteRow()
{
    if (visibleSpan <= 0.0)
        return 0.0f;
    return static_cast<float> (rowUnits() * noteArea.getHeight() / visibleSpan);
}

int FakeNoteEditor::GetMidiNoteForDisplayRow (int row) const
{
    if (IsCompactDrumRows())
        return row >= 0 && row < 9 ? compactDrumNotes[static_cast<size_t> (row)] : -99;
    return row >= 0 && row < 88 ? 108 - row : -99;
}

int FakeNoteEditor::GetDisplayRowAtY (float y) const
{
    // With the default area and span, y 100 is unit 100: row 11 at 9 units a row, row 1 at 88.
    const auto row = static_cast<int> (std::floor (yToUnit (y) / rowUnits()));
    return juce::jlimit (0, IsCompactDrumRows() ? 8 : 87, row);
}

float FakeNoteEditor::unitToY (double unit) const
{
    if (visibleSpan <= 0.0)
        return 0.0f;
    return static_cast<float> (noteArea.getY() + noteArea.getHeight() * (unit - visibleStart) / visibleSpan);
}

double FakeNoteEditor::yToUnit (float y) const
{
    if (noteArea.getHeight() <= 0)
        return 0.0;
    return (y - noteArea.getY()) * visibleSpan / noteArea.getHeight() + visibleStart;
}

void FakeNoteEditor::SetHoveredDrumRow (int y)
{
    // The range check comes first because GetDisplayRowAtY clamps and would turn a y outside the
    // component into an edge row.
    const auto row = y >= 0 && y < getHeight() && drum ? GetDisplayRowAtY (static_cast<float> (y)) : -1;
    if (row == hoveredRow)
        return;

    hoveredRow = row;
    if (onHoveredRowChanged != nullptr)
        onHoveredRowChanged();
}

bool FakeNoteEditor::SelectNotesOfRow (int midiNote)
{
    selectedRows.push_back (midiNote);
    return true;
}

void FakeNoteEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails&)
{
    wheels.push_back (event.mods);
}
} // namespace lyrax::test
