/*
 * Draws a column of row labels and turns clicks on it into sounding notes or row selections. The
 * note editor supplies the mapping both ways: painting goes from row to note and y, while a click
 * goes from y to row to note. A plain press stores the started note together with its channel, and
 * release, the next plain press or destruction ends that stored pair. Without an editor the column
 * paints its background and ignores presses.
 */
#include "noteeditor/PianoVertical.h"

#include "analysis/DrumTranscription.h"
#include "noteeditor/NoteEditorHeaderHost.h"
#include "ui/LyraxColourIds.h"

#include <array>

namespace
{
constexpr int drumChannel = 10;
constexpr int pitchedChannel = 1;
constexpr float auditionVelocity = 1.0f;

// The note editor's vertical axis: 88 rows of 9 units, or 9 compact drum rows of 88.
constexpr double axisUnits = 792.0;
// Rows times units must come to axisUnits in both layouts (88 * 9.0 and 9 * 88.0 are both 792),
// since paint() closes the last row with a line at axisUnits.
constexpr int pitchedRows = 88;
constexpr int compactRows = 9;
constexpr double pitchedRowUnits = 9.0;
constexpr double compactRowUnits = 88.0;

// Labels need rows of this height at least.
constexpr float smallestLabelledRow = 7.0f;
constexpr int markerWidth = 10;

const juce::Colour background { 0xffffffff };
const juce::Colour noteNameColour { 0xff555555 };
const juce::Colour drumClassNameColour { 0xff24282a };
const juce::Colour otherDrumNameColour { 0xff6b706e };
const juce::Colour drumRowLineColour { 0xffd2d5d4 };
const juce::Colour pitchedRowLineColour { 0xff808080 };
const juce::Colour markerColour { 0xff555555 };
// Out of 255, so about 15 percent; the integer type selects the 0 to 255 overload of withAlpha()
// instead of the 0.0 to 1.0 one.
constexpr juce::uint8 hoveredRowAlpha = 0x26;

// Notes 35 to 81.
constexpr int firstNamedDrum = 35;
// Indexed by note minus firstNamedDrum, so the order is fixed: an entry inserted or dropped in the
// middle would rename every later note.
constexpr std::array<const char*, 47> compactDrumNames {
    "Ac kick",
    "Kick",
    "Stick",
    "Snare",
    "Clap",
    "E snare",
    "Lo flr",
    "Cl HH",
    "Hi flr",
    "Ped HH",
    "Lo tom",
    "Op HH",
    "Mid tom",
    "Hi-mid",
    "Crash",
    "Hi tom",
    "Ride",
    "China",
    "R bell",
    "Tamb",
    "Splash",
    "Cowbell",
    "Crash 2",
    "V-slap",
    "Ride 2",
    "Hi bng",
    "Lo bng",
    "Mt cng",
    "Op cng",
    "Lo cng",
    "Hi tim",
    "Lo tim",
    "Hi ago",
    "Lo ago",
    "Cabasa",
    "Maracas",
    "S whst",
    "L whst",
    "S guiro",
    "L guiro",
    "Claves",
    "Hi blk",
    "Lo blk",
    "Mt cuica",
    "Op cuica",
    "Mt tri",
    "Op tri",
};

/** In compact drum rows the toms carry their full names. */
juce::String compactRowTomName (int note)
{
    // An empty result sends paint() on to the short names; note 43 is "Low tom" here but "Hi flr"
    // there.
    switch (note)
    {
        case 43:
            return "Low tom";
        case 47:
            return "Mid tom";
        case 50:
            return "High tom";
        default:
            return {};
    }
}

/** The display name of the drum class whose General MIDI note this is; empty for others. */
juce::String drumClassName (int note)
{
    for (const auto& drumClass : DrumTranscription::kClasses)
        if (drumClass.midiNote == note)
            return drumClass.className;
    return {};
}
} // namespace

PianoVertical::PianoVertical (juce::MidiKeyboardState& keyboardStateToUse, PitchModel& model, NoteEditorHeaderHost* editor)
    : keyboardState (keyboardStateToUse),
      pitchModel (model),
      noteEditor (editor)
{
    pitchModel.addListener (this);
}

PianoVertical::~PianoVertical()
{
    // A note still held would sound on until the next click of another column.
    stopSoundingNote();
    pitchModel.removeListener (this);
}

juce::String PianoVertical::getCompactDrumName (int note)
{
    // Note 42 gives index 7, "Cl HH"; 34 gives -1 and 82 gives 47, both outside the table. The
    // sign has to be tested before the cast to size_t, which would turn -1 into a huge index.
    const auto index = note - firstNamedDrum;
    if (index < 0 || index >= static_cast<int> (compactDrumNames.size()))
        return {};
    return compactDrumNames[static_cast<size_t> (index)];
}

bool PianoVertical::isDrumClassNote (int note)
{
    return drumClassName (note).isNotEmpty();
}

//==============================================================================
void PianoVertical::setEditorMouseY (int y)
{
    // Must match the 5 pixels above and below markerY that paint() uses for the triangle, or a
    // moved marker leaves traces behind.
    constexpr int reach = 5; // the marker's half height
    auto strip = [this] (int centre) {
        return juce::Rectangle<int> (getWidth() - markerWidth, centre - reach, markerWidth, 2 * reach)
            .getIntersection (getLocalBounds());
    };
    // The old strip has to be invalidated before markerY is overwritten, as its position is lost
    // afterwards.
    repaint (strip (markerY));
    markerY = y;
    repaint (strip (markerY));
}

void PianoVertical::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    g.fillAll (background);
    if (noteEditor == nullptr)
        return;

    auto rowHeight = noteEditor->getHeightOfNoteRow();
    // The division is by whole numbers: a column 700 pixels high gives 7, just enough for labels,
    // and one below 672 gives 6 or less, which hides them.
    if (rowHeight == 0.0f)
        rowHeight = static_cast<float> (getHeight() / 96);

    const auto drum = noteEditor->IsDrumEditingContext();
    const auto compact = noteEditor->IsCompactDrumRows();
    const auto rows = compact ? compactRows : pitchedRows;
    const auto rowUnits = compact ? compactRowUnits : pitchedRowUnits;
    const auto smallRows = rowHeight <= 14.0f;

    g.setFont (smallRows ? 10.0f : 14.0f);
    g.setColour (noteNameColour);

    // Lower rows lose their labels and the hover highlight, but the row lines and the marker are
    // still drawn.
    if (rowHeight >= smallestLabelledRow)
    {
        const auto hoveredRow = noteEditor->getHoveredDrumRow();
        const auto accent = findColour (LyraxColourIds::accentColourId).withAlpha (hoveredRowAlpha);

        for (int row = 0; row < rows; ++row)
        {
            const auto note = noteEditor->GetMidiNoteForDisplayRow (row);
            const auto y = noteEditor->unitToY (row * rowUnits);

            // Pitched rows finish here, so the highlight and the drum label rules below apply to
            // drums alone.
            if (! drum)
            {
                g.setColour (noteNameColour);
                g.drawText (juce::String (MusicU::MidiNoteToName (note, keyType)), juce::Rectangle<float> (0.0f, y + 1.0f, width, rowHeight),
                            juce::Justification::centred, false);
                continue;
            }

            // Filled before the text so that the label lies on top of the tint.
            if (row == hoveredRow)
            {
                g.setColour (accent);
                g.fillRect (juce::Rectangle<float> (0.0f, y, width, rowHeight));
            }

            // The name is sought in three steps: the full tom name in compact rows, then the short
            // drum name, then the plain note name for notes outside 35 to 81.
            auto label = compact ? compactRowTomName (note) : juce::String();
            if (label.isEmpty())
                label = getCompactDrumName (note);
            if (label.isEmpty())
                label = juce::String (MusicU::MidiNoteToName (note, keyType));

            g.setColour (isDrumClassNote (note) ? drumClassNameColour : otherDrumNameColour);
            g.setFont (juce::Font (smallRows ? 10.0f : 13.0f, juce::Font::plain));
            // The clamps keep the text area from going negative when the column is narrower than
            // its 8 pixels of margin.
            g.drawText (label, juce::Rectangle<float> (4.0f, y, std::max (width - 8.0f, 0.0f), std::max (rowHeight, 0.0f)),
                        juce::Justification::centredLeft, true);
        }
    }

    // Drawn after the labels so that the highlight cannot cover the lines. Each line marks the top
    // of a row, hence the extra one at axisUnits below the last.
    g.setColour (drum ? drumRowLineColour : pitchedRowLineColour);
    for (int row = 0; row < rows; ++row)
        g.fillRect (juce::Rectangle<float> (0.0f, noteEditor->unitToY (row * rowUnits), width, 1.0f));
    g.fillRect (juce::Rectangle<float> (0.0f, noteEditor->unitToY (axisUnits), width, 1.0f));

    juce::Path marker;
    marker.addTriangle (width - markerWidth, static_cast<float> (markerY - 5), width, static_cast<float> (markerY), width - markerWidth,
                        static_cast<float> (markerY + 5));
    g.setColour (markerColour);
    g.fillPath (marker);
}

//==============================================================================
void PianoVertical::mouseMove (const juce::MouseEvent& event)
{
    if (noteEditor == nullptr)
        return;

    // The editor is handed a y in pixels, not a row, and the resulting row is read back from it. A
    // negative row leaves the tip empty, which clears the previous one.
    noteEditor->SetHoveredDrumRow (event.getPosition().y);

    const auto row = noteEditor->getHoveredDrumRow();
    juce::String tip;
    if (row >= 0)
    {
        const auto note = noteEditor->GetMidiNoteForDisplayRow (row);
        if (noteEditor->IsCompactDrumRows())
            tip = drumClassName (note) + " (GM " + juce::String (note) + ")";
        else
            tip = juce::String (MusicU::GmPercussionName (note));
    }
    setTooltip (tip);
}

void PianoVertical::mouseExit (const juce::MouseEvent&)
{
    if (noteEditor != nullptr)
        noteEditor->SetHoveredDrumRow (-1);
    setTooltip ({});
}

int PianoVertical::noteAtY (float y) const
{
    // Needs a non-null editor, which mouseDown() checks first. The range is half open, so a y
    // exactly at the vertical end is already outside; noNote is negative and fails the callers'
    // test for note >= 0.
    const auto unit = noteEditor->yToUnit (y);
    if (unit < 0.0 || unit >= noteEditor->getTotalVerticalEnd())
        return noNote;
    return noteEditor->GetMidiNoteForDisplayRow (noteEditor->GetDisplayRowAtY (y));
}

void PianoVertical::mouseDown (const juce::MouseEvent& event)
{
    if (noteEditor == nullptr || ! isEnabled() || ! event.mods.isLeftButtonDown())
        return;

    const auto y = static_cast<float> (event.getPosition().y);

    // Command is Ctrl here, so a click with it held falls under Ctrl and does nothing.
    if (event.mods.isCtrlDown() || event.mods.isAltDown())
        return;

    // Shift+click returns before the editor is notified and before any note is started or stopped.
    if (event.mods.isShiftDown())
    {
        if (const auto note = noteAtY (y); note >= 0)
            noteEditor->SelectNotesOfRow (note);
        return;
    }

    noteEditor->NotifyEditorMouseDown();
    // Has to come before soundingChannel is overwritten below, since the old note must be released
    // on the channel it was started on.
    stopSoundingNote();

    if (const auto note = noteAtY (y); note >= 0 && note <= 127)
    {
        // The channel is stored rather than worked out again on release, so the note off still
        // matches if the editor switches between drums and pitched notes while the button is held.
        soundingChannel = noteEditor->IsDrumEditingContext() ? drumChannel : pitchedChannel;
        keyboardState.noteOn (soundingChannel, note, auditionVelocity);
        soundingNote = note;
    }

    repaint();
}

void PianoVertical::mouseUp (const juce::MouseEvent&)
{
    // Also when disabled in the meantime: the note must not hang.
    if (soundingNote != noNote)
        repaint();
    stopSoundingNote();

    if (isEnabled())
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The base class version is not called, because it would pass the wheel on to the parent
// component.
void PianoVertical::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Only Ctrl+Shift (vertical zoom) reaches the editor; any other wheel ends here.
    if (noteEditor != nullptr && isEnabled() && event.mods.isShiftDown() && event.mods.isCtrlDown())
        noteEditor->mouseWheelMove (event, wheel);
}

void PianoVertical::stopSoundingNote()
{
    // With noNote stored nothing is sent, so the destructor, mouseDown() and mouseUp() can call
    // this without checking first.
    if (soundingNote >= 0)
        keyboardState.noteOff (soundingChannel, soundingNote, auditionVelocity);
    soundingNote = noNote;
}

//==============================================================================
void PianoVertical::onLayerVisibilityChanged (juce::String, PitchModel::LayerType, bool)
{
    // The track is ignored here and in the two callbacks below: paint() asks the editor for its
    // rows anew each time, so there is no cached state to update.
    repaint();
}

void PianoVertical::onAlgorithmChanged (const juce::String, const juce::String)
{
    repaint();
}

void PianoVertical::onProfileChanged (const juce::String, const InstrumentProfile*)
{
    repaint();
}
