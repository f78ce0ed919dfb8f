/*
 * Puts a known clip into the editor, turns times and notes into pointer positions, and turns the
 * resulting notes and selection back into short text that tests compare. A test calls edit first,
 * because at reads the editor's current layout and zoom. The text forms share shortNumber, so
 * float noise does not reach a comparison.
 */
#include "tests/noteeditor/NoteGestureSupport.h"

#include <cmath>

namespace lyrax::test
{
NoteLayer& NoteGestureFixture::edit (const std::vector<FixtureNote>& notes, bool drums)
{
    // The track is closed before its clip is replaced and opened again afterwards, so a layer
    // reference from an earlier call must not be kept.
    editor->EditTrack ("");
    owner.clipNames["drums"].clear();
    store ("drums", "c", makeNoteResults (notes, drums));
    editor->EditTrack ("drums");
    auto& layer = *noteLayer ("drums|c");

    if (! drums)
    {
        constexpr int shownRows = 22;
        auto highest = 21;
        for (const auto& n : notes)
            highest = std::max (highest, n.note);
        // Leaves four rows above the highest note where there is room: for 64 the top row is 40,
        // which is note 68; for 106 it stops at row 0, note 108.
        const auto topRow = 108 - std::min (108, highest + 4);
        const auto top = juce::jlimit (0.0, NoteEditor::totalHeightUnits - shownRows * NoteEditor::pitchRowUnits,
                                       topRow * NoteEditor::pitchRowUnits);
        models.viewModel.SetVerticalVisibleRange ({ top, top + shownRows * NoteEditor::pitchRowUnits });
    }
    return layer;
}

// Indices are not range-checked; an empty list just clears the selection.
void NoteGestureFixture::select (NoteLayer& layer, const std::vector<int>& indices)
{
    layer.ClearSelection();
    for (const auto index : indices)
        layer.AddToSelection (layer.GetNoteEvents()->events[static_cast<size_t> (index)].get(), true);
}

juce::Point<float> NoteGestureFixture::at (double seconds, int note, float dx, float dy) const
{
    double centre;
    if (editor->IsCompactDrumRows())
        centre = NoteEditor::drumLaneUnits * (LyraxMidiRows::laneOfNote (note) + 0.5);
    else
        centre = (108 - note + 0.5) * NoteEditor::pitchRowUnits;
    return { editor->timeToX (seconds) + dx, editor->unitToY (centre) + dy };
}

juce::MouseEvent NoteGestureFixture::syntheticEvent (juce::Point<float> position, juce::ModifierKeys mods) const
{
    const auto now = juce::Time::getCurrentTime();
    // Press and current position are the same, so the event carries no drag distance.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, editor.get(), editor.get(), now, position, now, 1,
                             false);
}

std::string shortNumber (double value)
{
    auto text = juce::String (std::round (value * 1000.0) / 1000.0, 3);
    // Only text with a point is trimmed, zeros first: "2.000" becomes "2." and then "2".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.0004 rounds to negative zero.
    if (text == "-0")
        text = "0";
    return text.toStdString();
}

std::string describeNotes (const NoteEventList& notes)
{
    std::string text;
    for (const auto& n : notes.events)
        text += (text.empty() ? "" : " ") + shortNumber (n->startSecs) + "-" + shortNumber (n->endSecs) + "/"
                + std::to_string (n->note);
    return text;
}

std::string describeNotes (const NoteLayer& layer)
{
    // "none" tells a missing list from an empty one, which gives "".
    return layer.GetNoteEvents() != nullptr ? describeNotes (*layer.GetNoteEvents()) : std::string ("none");
}

std::string describeNotes (std::vector<FixtureNote> notes)
{
    return describeNotes (*makeNoteResults (notes, false)->notes);
}

std::string describeSelection (const NoteLayer& layer)
{
    std::string text;
    for (const auto* n : layer.GetSelection().get())
        text += (text.empty() ? "" : " ") + shortNumber (n->startSecs) + "/" + std::to_string (n->note);
    return text;
}
} // namespace lyrax::test
