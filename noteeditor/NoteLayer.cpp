/*
 * Draws one track's notes in the note editor, finds the note under a point and keeps the selection
 * of notes being edited. Note times are stored relative to the source material, and m_timeOffset,
 * derived from the clip and subsection starts, shifts them onto the timeline. Drawing and hit
 * testing both go through getRowLayout and rowTopUnits, so a click lands on the row where the note
 * was painted. The selection holds raw pointers to notes owned by m_notes, so it has to be emptied
 * before that list is replaced. Drum hits may be queued on a NoteEditorCanvas as sprites, and that
 * queue is flushed before anything is drawn directly, which keeps the stacking order.
 */
#include "noteeditor/NoteLayer.h"

#include "model/PitchModel.h"
#include "model/core/MusicU.h"
#include "model/timeline/SongDataModel.h"
#include "noteeditor/IMouseTool.h"
#include "noteeditor/NoteEditor.h"
#include "ui/LyraxColourIds.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
constexpr float compactMarkerHalfSizeLimit = 22.0f;
// Both width and height must reach this, so a note 40 wide and 5 high is still a plain rectangle.
constexpr float roundedNoteMinimum = 6.0f; // notes narrower or lower than this are plain rectangles
constexpr float noteCorner = 2.5f;
constexpr float selectionBorder = 2.0f;
constexpr float outlineThickness = 2.0f;
constexpr float noteNameMinimumHeight = 8.0f;
constexpr float noteNameMinimumWidth = 6.0f;
constexpr double veryBrightShare = 0.8; // brighter base colours are darkened a little
constexpr float colourDifferenceForRed = 0.05f;
constexpr float largestSpriteMarker = 40.0f; // larger markers are few on screen: drawn as paths
// Passing this count empties the whole sprite cache in markerSprite; single entries are not
// evicted.
constexpr size_t mostSpriteColours = 300;    // velocity colours are at most 256 a layer

// Drawing and hit testing skip notes that fail this. Such notes can still enter the selection, for
// example through selectAll, which is why Selection has its unordered fallback.
bool isFiniteNote (const NoteEvent& note) noexcept
{
    return std::isfinite (note.startSecs) && std::isfinite (note.endSecs);
}

// Not-a-number would pass straight through jlimit, so it is caught first. Infinity also gives 0,
// not 1.
float clampedVelocity (float velocity) noexcept
{
    return std::isfinite (velocity) ? juce::jlimit (0.0f, 1.0f, velocity) : 0.0f;
}

/** Hue and saturation of a colour as HSL gives them; the saturation is 0 for every grey,
    black included (where the lightness formula would divide 0 by 0). */
void hueAndSaturation (juce::Colour colour, float& hue, float& saturation)
{
    const auto r = static_cast<int> (colour.getRed());
    const auto g = static_cast<int> (colour.getGreen());
    const auto b = static_cast<int> (colour.getBlue());
    const auto hi = std::max ({ r, g, b });
    const auto lo = std::min ({ r, g, b });
    hue = 0.0f;
    saturation = 0.0f;
    if (hi == lo)
        return;

    // Lightness is the mean of the largest and smallest channel over 255, hence the division by
    // 510.
    const auto lightness = static_cast<float> (hi + lo) / 510.0f;
    const auto range = static_cast<float> (hi - lo);
    if (lightness < 1.0f)
        saturation = (range / 255.0f) / (1.0f - std::abs (2.0f * lightness - 1.0f));

    if (lightness > 0.0f)
    {
        // The hue is first measured in sixths of the colour circle, counted from the strongest
        // channel: red starts at 0, green at 2, blue at 4. Pure blue gives 4, then 4 / 6 = 0.667.
        // Red 255 with blue 128 gives -0.502, then -0.084, which wraps to 0.916.
        float h;
        if (hi == r)
            h = static_cast<float> (g - b) / range;
        else if (hi == g)
            h = 2.0f + static_cast<float> (b - r) / range;
        else
            h = 4.0f + static_cast<float> (r - g) / range;
        h /= 6.0f;
        if (h < 0.0f)
            h += 1.0f;
        hue = h;
    }
}
} // namespace

//==============================================================================
bool NoteLayer::Selection::_compareSortedVals (const NoteEvent* a, const NoteEvent* b)
{
    // Order is by start, then pitch, then the longer note first. Two different notes with equal
    // values compare as equivalent, so finding one of them also needs a pointer comparison.
    if (a->startSecs != b->startSecs)
        return a->startSecs < b->startSecs;
    if (a->note != b->note)
        return a->note < b->note;
    return a->endSecs > b->endSecs;
}

// Looks for this very note, not one with equal values. The binary search lands on the first entry
// that does not sort before it, then the walk compares pointers among entries with the same start.
// It relies on the list being sorted by the notes' current values, so after an edit to a selected
// note's start, pitch or end, Resort or Replace must run first.
std::vector<NoteEvent*>::const_iterator NoteLayer::Selection::find (const NoteEvent* note) const
{
    auto it = std::lower_bound (notes.begin(), notes.end(), note, _compareSortedVals);
    for (; it != notes.end() && (*it)->startSecs == note->startSecs; ++it)
        if (*it == note)
            return it;
    // Times that compare unordered (not a number) defeat the search: then look at every
    // entry. Otherwise a miss is a miss, which keeps large selections fast.
    return unordered ? std::find (notes.begin(), notes.end(), note) : notes.end();
}

// Returns false for null and for a note already selected, so each note appears at most once.
// upper_bound places a new note after its equals, which keeps insertion order among them.
bool NoteLayer::Selection::Insert (NoteEvent* note)
{
    if (note == nullptr || Contains (note))
        return false;
    // A non-finite time can break the ordering the binary search depends on, so from here on a
    // failed search in find falls back to scanning the list.
    if (! std::isfinite (note->startSecs) || ! std::isfinite (note->endSecs))
        unordered = true;
    notes.insert (std::upper_bound (notes.begin(), notes.end(), note, _compareSortedVals), note);
    return true;
}

bool NoteLayer::Selection::Remove (const NoteEvent* note)
{
    const auto it = find (note);
    if (it == notes.end())
        return false;
    notes.erase (it);
    return true;
}

bool NoteLayer::Selection::Contains (const NoteEvent* note) const
{
    return note != nullptr && find (note) != notes.end();
}

// Stable, so notes with equal values keep their relative order. Suits an edit that touched several
// notes; Replace is the cheaper way when one has changed.
void NoteLayer::Selection::Resort()
{
    std::stable_sort (notes.begin(), notes.end(), _compareSortedVals);
}

int NoteLayer::Selection::indexOf (const NoteEvent* note) const
{
    const auto found = find (note);
    return found == notes.end() ? -1 : static_cast<int> (found - notes.begin());
}

// Moves one entry whose note has changed to its new sorted place; the other entries must already
// be in order. With starts 1, 2, 3, 4 and the last changed to 1.5, the search before it stops at
// the 2 and the rotation gives 1, 1.5, 2, 3. If neither neighbour is out of order, nothing moves.
void NoteLayer::Selection::Replace (int index)
{
    jassert (index >= 0 && static_cast<size_t> (index) < notes.size());
    auto* note = notes[static_cast<size_t> (index)];
    // Only the entries between the old and the new place move.
    const auto from = notes.begin() + index;
    if (from != notes.begin() && _compareSortedVals (note, *(from - 1)))
        std::rotate (std::upper_bound (notes.begin(), from, note, _compareSortedVals), from, from + 1);
    else if (from + 1 != notes.end() && _compareSortedVals (*(from + 1), note))
        std::rotate (from, from + 1, std::upper_bound (from + 1, notes.end(), note, _compareSortedVals));
}

//==============================================================================
NoteLayer::NoteLayer (const juce::String& layerName, juce::Colour colour, SongDataModel& songModel, NoteEditor& editor,
                      PitchModel& pitchModel, juce::UndoManager& undoManager, const juce::String& trackIndexText,
                      std::shared_ptr<APitchActivationsToNotes> decoder)
    : ViewableLayer (layerName, colour),
      m_songModel (songModel),
      m_editor (editor),
      m_pitchModel (pitchModel),
      m_undoManager (undoManager),
      m_trackIndexText (trackIndexText),
      m_decoder (std::move (decoder))
{
    // A unit triangle pointing right, with its flat side on x = 0. The origin is the hit's start
    // on the row's centre line, so scaling by the half size s makes a marker s wide and 2s high
    // that begins exactly at the hit.
    m_markerPath.startNewSubPath (0.0f, -1.0f);
    m_markerPath.lineTo (1.0f, 0.0f);
    m_markerPath.lineTo (0.0f, 1.0f);
    m_markerPath.closeSubPath();
    SetBaseColor (colour);
    refreshVelocityColours();
    makeToolsAndCursors();
}

NoteLayer::~NoteLayer()
{
    // A drag still held puts its notes back: the list outlives the layer.
    abandonGesture();
}

// Derives the selection and highlight colours from the base colour, so all three change together.
void NoteLayer::SetBaseColor (juce::Colour colour)
{
    const auto hi = std::max ({ colour.getRed(), colour.getGreen(), colour.getBlue() });
    if (hi > 0 && hi / 255.0 > veryBrightShare)
    {
        // The brighter the colour, the stronger the darkening: a largest channel of 255 gives a
        // scale of 1 / 1.1, and 255 becomes 231. Passing the result in again darkens it further,
        // as 231 still exceeds 0.8 of 255.
        const auto scale = 1.0 / (1.0 + 0.1 * hi / 255.0);
        colour = juce::Colour (static_cast<juce::uint8> (colour.getRed() * scale),
                               static_cast<juce::uint8> (colour.getGreen() * scale),
                               static_cast<juce::uint8> (colour.getBlue() * scale), colour.getAlpha());
    }
    ViewableLayer::SetBaseColor (colour);

    float hue, saturation;
    hueAndSaturation (colour, hue, saturation);
    // Keeps the base hue and saturation but fixes the lightness at 0.8, so selected notes stand
    // out as a pale tint of the same colour. Partly transparent bases still give an opaque
    // selection colour.
    m_selectedColour = juce::Colour::fromHSL (hue, saturation, 0.8f, colour.getAlpha() != 0 ? 1.0f : 0.0f);

    const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const auto coloured = std::abs (r - g) >= colourDifferenceForRed || std::abs (r - b) >= colourDifferenceForRed
                          || std::abs (g - b) >= colourDifferenceForRed;
    // Near-greys, whose channels all lie within 0.05 of each other, get yellow outlines; other
    // colours get red.
    m_highlightColour = coloured ? juce::Colours::red : juce::Colours::yellow;
}

// Returns true only if a decoder parameter really took a new value. Without a decoder, for an
// unknown kind, or for an equal value, it returns false and leaves the parameters alone.
bool NoteLayer::ModifyParameter (int kind, float value, const std::string&, bool)
{
    if (m_decoder == nullptr)
        return false;

    auto& config = m_decoder->GetParams();
    auto change = [] (auto& field, auto newValue) {
        if (field == newValue)
            return false;
        field = newValue;
        return true;
    };

    switch (kind)
    {
        case 1:
            return change (config.sensitivity, value);
        case 2:
            return change (config.frameThreshold, value);
        case 3:
        {
            if (m_decoder->hopSize <= 0 || ! std::isfinite (value))
                return false;
            // Turns milliseconds into a whole number of activation frames. With a rate of 22050
            // and a hop of 256, a value of 58 gives 4.996 frames, stored as 5. The range check
            // comes before the cast because converting an out-of-range double to int is undefined.
            const auto frames = static_cast<double> (value) * 0.001 * m_decoder->activationSampleRate / m_decoder->hopSize;
            if (! std::isfinite (frames) || std::abs (frames) > std::numeric_limits<int>::max())
                return false;
            return change (config.minNoteFrames, static_cast<int> (std::round (frames)));
        }
        case 5:
            return change (config.reservedValue, value);
        case 7:
            return change (config.showPitchBendsDefault, value != 0.0f);
        default:
            return false;
    }
}

void NoteLayer::SetStartEndTime (double start, double end)
{
    ViewableLayer::SetStartEndTime (start, end);
    // The offset added to a stored note time to get its timeline time. A clip at 10 s whose
    // subsection starts at 4 s has offset 6, so a note stored at 5 s appears at 11 s. It depends
    // on both ranges, so SetSubsectionStartEndTime recomputes it too.
    m_timeOffset = static_cast<float> (GetStartTime() - GetSubsectionStartTime());
}

void NoteLayer::SetSubsectionStartEndTime (double start, double end)
{
    ViewableLayer::SetSubsectionStartEndTime (start, end);
    m_timeOffset = static_cast<float> (GetStartTime() - GetSubsectionStartTime());
}

void NoteLayer::ChangeStartEndTime (double start, double end)
{
    SetStartEndTime (start, end);
    if (m_notes != nullptr)
        m_seenChangeStamp = m_notes->lastChangeMs.load();
    ClearSelection();
    m_editor.repaint();
}

void NoteLayer::ChangeSubsectionStartEndTime (double start, double end)
{
    SetSubsectionStartEndTime (start, end);
    ClearSelection();
    m_editor.repaint();
}

//==============================================================================
void NoteLayer::SetActivationToNotesAlgo (std::shared_ptr<APitchActivationsToNotes> decoder)
{
    // Null is accepted: the methods here that use the decoder check for it. Activations stored
    // earlier are not handed over at this point; a new decoder receives them with the next
    // SetActivations call.
    m_decoder = std::move (decoder);
}

void NoteLayer::SetNoteEvents (std::shared_ptr<NoteEventList> notes)
{
    // The order matters. A held drag has to put its notes back while their list is still in place,
    // and the selection's raw pointers must go before m_notes is reassigned, since that may free
    // the notes they point to.
    abandonGesture();
    ClearSelection();
    m_undoManager.clearUndoHistory();
    m_notes = std::move (notes);
    if (m_notes != nullptr)
    {
        m_notes->refreshEndSecs();
        m_seenChangeStamp = m_notes->lastChangeMs.load();
    }
    // A quarter of the sixteenth division, computed when the list is set and not on each use.
    m_snapTolerance = 0.25 * m_songModel.GetSnappingDivisionLength (10.0, snapSixteenth);
    m_editor.repaint();
}

void NoteLayer::SetActivations (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations)
{
    m_activations = activations;
    if (m_decoder != nullptr)
        m_decoder->SetActivations (m_activations);
}

void NoteLayer::notifySelectionChanged()
{
    m_editor.repaint();
    m_editor.getCommandManager().commandStatusChanged();
}

void NoteLayer::ClearSelection()
{
    if (m_selection.empty())
        return;
    m_selection.clear();
    notifySelectionChanged();
}

// Refuses notes hidden by the compact drum layout, so a command on the selection does not reach a
// note the user cannot see. With notify false the caller does the repaint and command update
// itself, as selectAll does once after its loop.
void NoteLayer::AddToSelection (NoteEvent* note, bool notify)
{
    if (note == nullptr || isNoteHidden (note))
        return;
    if (m_selection.Insert (note) && notify)
        notifySelectionChanged();
}

void NoteLayer::RemoveFromSelection (NoteEvent* note, bool)
{
    m_selection.Remove (note);
    // Notifies whether or not the note was selected; the second parameter has no effect.
    notifySelectionChanged();
}

// A null or hidden note leaves the selection empty, because the old one is cleared before
// AddToSelection refuses the new one.
void NoteLayer::EnsureSingleNoteSelection (NoteEvent* note)
{
    if (m_selection.size() == 1 && m_selection.get().front() == note)
        return;
    ClearSelection();
    AddToSelection (note, true);
}

void NoteLayer::selectAll()
{
    m_undoManager.beginNewTransaction();
    if (m_notes != nullptr)
    {
        // Holds the list's lock while walking it. Notes that are already selected are skipped by
        // Insert, so this only extends the selection.
        const std::lock_guard<NoteEventList> lock (*m_notes);
        for (auto& note : m_notes->events)
            AddToSelection (note.get(), false);
    }
    m_editor.getCommandManager().commandStatusChanged();
    m_editor.repaint();
}

void NoteLayer::DeselectHiddenNotes()
{
    // While a drag is under way the selection is left as it is, even if a dragged note has moved
    // to a pitch without a lane.
    if (m_dragStarted)
        return;

    auto anyGone = false;
    // Walks a copy, because Remove erases from the vector being read. Remove stands first in the
    // || so that it still runs once anyGone is true.
    for (auto* note : std::vector<NoteEvent*> (m_selection.get()))
        if (isNoteHidden (note))
            anyGone = m_selection.Remove (note) || anyGone;

    if (anyGone)
        notifySelectionChanged();
}

// Lanes replace pitch rows only for a drum layer, with the compact setting on, while the editor is
// in a drum editing context. Painting, hit testing and note hiding all ask here, so they agree.
bool NoteLayer::isCompactLayout() const
{
    return m_isDrumLayer && m_editor.getCompactDrumRowsSetting() && m_editor.IsDrumEditingContext();
}

bool NoteLayer::isNoteHidden (const NoteEvent* note) const
{
    return note != nullptr && isCompactLayout() && LyraxMidiRows::laneOfNote (note->note) < 0;
}

//==============================================================================
NoteLayer::RowLayout NoteLayer::getRowLayout() const
{
    RowLayout layout;
    layout.compact = isCompactLayout();
    layout.rowUnits = layout.compact ? NoteEditor::drumLaneUnits : NoteEditor::pitchRowUnits;
    const auto visibleHeight = m_editor.getVisibleArea().getHeight();
    layout.rowHeight = visibleHeight > 0.0
                           ? static_cast<float> (layout.rowUnits * m_editor.getNoteArea().getHeight() / visibleHeight)
                           : 0.0f;
    layout.markerHalfSize = std::abs (layout.rowHeight) * 0.5f;
    if (layout.compact)
        layout.markerHalfSize = std::min (layout.markerHalfSize, compactMarkerHalfSizeLimit);
    return layout;
}

// Units grow downwards and note 108 sits at 0, so each semitone lower is one row further down, and
// notes above 108 get negative tops. Returns false, with top untouched, when a compact layout has
// no lane for the note.
bool NoteLayer::rowTopUnits (int note, const RowLayout& layout, double& top)
{
    if (layout.compact)
    {
        const auto lane = LyraxMidiRows::laneOfNote (note);
        if (lane < 0)
            return false;
        top = layout.rowUnits * lane;
        return true;
    }
    top = (108 - note) * NoteEditor::pitchRowUnits;
    return true;
}

NoteEvent* NoteLayer::hitDetectPoint (juce::Point<float> position) const
{
    if (m_notes == nullptr)
        return nullptr;

    // Positions above or below the whole note range are rejected before being turned into a row.
    const auto unit = m_editor.yToUnit (position.y);
    const auto n = unit < 0.0 || unit >= NoteEditor::totalHeightUnits
                       ? NoteEditor::noNote
                       : m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (position.y));
    if (n == NoteEditor::noNote)
        return nullptr;

    const auto t = m_editor.xToTime (position.x);
    const auto tn = t - m_timeOffset;
    double windowStart;

    if (m_isDrumLayer)
    {
        const auto layout = getRowLayout();
        double top = 0.0;
        if (! rowTopUnits (n, layout, top))
            return nullptr;
        const auto centre = (m_editor.unitToY (top) + m_editor.unitToY (top + layout.rowUnits)) * 0.5f;
        // The marker reaches h pixels to the right of its start, so a point at x can belong to
        // hits starting between x - h and x. The clickable area is the box around the triangle,
        // including its corners.
        const auto h = layout.markerHalfSize;
        if (h <= 0.0f || std::abs (position.y - centre) > h)
            return nullptr;
        windowStart = m_editor.xToTime (position.x - h) - m_timeOffset;
    }
    else
    {
        // No note is longer than longestDurationSecs, so an earlier start cannot reach the point.
        // With a longest duration of 4 s and a point at 10 s, a note starting at 5.9 s ends by 9.9
        // s. This lets the backward walk below stop early.
        windowStart = tn - m_notes->longestDurationSecs;
    }

    auto matches = [&] (const NoteEvent& note) {
        if (! isFiniteNote (note) || note.note != n)
            return false;
        if (note.startSecs < windowStart || note.startSecs > tn)
            return false;
        return m_isDrumLayer || (toTimelineTime (note.startSecs) <= t && t < toTimelineTime (note.endSecs));
    };

    // Selected notes are painted last, on top of the others, so they are tested first. Both
    // searches run backwards, giving preference to the later-drawn of overlapping notes.
    const auto& selected = m_selection.get();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (matches (**it))
            return *it;

    const std::lock_guard<NoteEventList> lock (*m_notes);
    const auto& events = m_notes->events;
    // The last note that starts at or before tn; walk back from there.
    auto end = std::partition_point (events.begin(), events.end(),
                                     [tn] (const std::unique_ptr<NoteEvent>& e) { return ! (e->startSecs > tn); });
    for (auto it = std::make_reverse_iterator (end); it != events.rend(); ++it)
    {
        if ((*it)->startSecs < windowStart)
            break;
        if (matches (**it))
            return it->get();
    }
    return nullptr;
}

// Run before each paint of the layer's notes, so a change in the editor's colours takes effect at
// the next paint. Cached sprites need no clearing for it, as they are keyed by colour.
void NoteLayer::refreshVelocityColours()
{
    m_velocityLowColour = m_editor.findColour (LyraxColourIds::velocityLowColourId);
    m_velocityHighColour = m_editor.findColour (LyraxColourIds::velocityHighColourId);
}

juce::Colour NoteLayer::getVelocityColour (float velocity) const
{
    return m_velocityLowColour.interpolatedWith (m_velocityHighColour, clampedVelocity (velocity));
}

// Builds the outline used for unfilled markers and rebuilds it only when the size changes. Both
// triangles have their flat side on x = 0, so the hole opens to the left and only the two slanted
// sides show: at size 10 the inner triangle is 8 wide. Up to size 2 there is no inner triangle and
// the marker is solid.
void NoteLayer::updateMarkerPathCache (float hitSize)
{
    if (hitSize == m_markerCacheSize)
        return;
    m_markerCacheSize = hitSize;
    m_markerPathCache = m_markerPath;
    m_markerPathCache.applyTransform (juce::AffineTransform::scale (hitSize));
    if (hitSize - 2.0f > 0.0f)
    {
        auto inner = m_markerPath;
        inner.applyTransform (juce::AffineTransform::scale (hitSize - 2.0f));
        m_markerPathCache.addPath (inner);
    }
    // The inner triangle cuts a hole: the cached marker is an outline.
    m_markerPathCache.setUsingNonZeroWinding (false);
}

void NoteLayer::drawNoteEvent (juce::Graphics& g, const NoteEvent& note, const RowLayout& layout, int noteOffset,
                               const juce::PathStrokeType& stroke, bool selected, bool inactive, NoteEditorCanvas* canvas)
{
    if (! isFiniteNote (note))
        return;

    const auto start = toTimelineTime (note.startSecs);
    const auto end = toTimelineTime (note.endSecs);
    // Only pitched notes are culled by their time span. A drum marker's width comes from the row
    // height, not from the hit's end, so a hit whose span has left the view may still show.
    if (! m_isDrumLayer)
    {
        const auto& visible = m_editor.getViewModel().visibleRange;
        if (end < visible.getStart() || start > visible.getEnd())
            return;
    }

    double top = 0.0;
    if (! rowTopUnits (note.note + noteOffset, layout, top))
        return;
    const auto visibleArea = m_editor.getVisibleArea();
    if (top + layout.rowUnits <= visibleArea.getY() || top >= visibleArea.getBottom())
        return;

    const auto x0 = m_editor.timeToX (start);
    const auto x1 = m_editor.timeToX (end);
    const auto y0 = m_editor.unitToY (top);
    const auto y1 = m_editor.unitToY (top + layout.rowUnits);

    // Being edited means both that the layer is in editing mode and that the editor has it as its
    // editing layer.
    const auto editing = m_isEditing && m_editor.getEditingLayer() == this;
    const auto filled = m_drawFilled || editing;
    const auto velocityMode = editing && m_editor.isVelocityToolMode();

    juce::Colour fill;
    // On the editing layer the fill shows velocity even for selected notes, whose selection
    // appears as a border instead. Elsewhere a selected note is filled with the selection colour,
    // which takes precedence over dimming.
    if (filled)
        fill = editing ? getVelocityColour (note.velocity)
                       : (selected ? m_selectedColour : (inactive ? juce::Colours::lightgrey : GetBaseColor()));
    const auto outline = selected ? m_selectedColour : m_highlightColour;

    if (m_isDrumLayer)
    {
        drawDrumMarker (g, note, x0, y0 + (y1 - y0) * 0.5f, layout.markerHalfSize, filled, selected, editing, fill,
                        outline, canvas);
        if (velocityMode && selected)
        {
            // Markers queued so far must reach the canvas before the label is drawn through g, or
            // they would end up on top of it.
            if (canvas != nullptr)
                canvas->drawQueuedMarkers();
            drawHeldVelocityLabel (g, note, x0, y0 + (y1 - y0) * 0.5f, layout.markerHalfSize);
        }
        return;
    }

    if (canvas != nullptr)
        canvas->drawQueuedMarkers();
    drawPitchedNote (g, note, { x0, y0, x1 - x0, y1 - y0 }, top, stroke, filled, selected, editing, velocityMode, fill,
                     outline);
}

// Keeps sprites for one marker size at a time, keyed by colour and filled state. The returned
// reference holds only until a later call empties the cache because of a new size or too many
// colours.
const juce::Image& NoteLayer::markerSprite (float s, juce::Colour colour, bool filled)
{
    if (s != m_markerSpriteSize || m_markerSprites.size() > mostSpriteColours)
    {
        m_markerSprites.clear();
        m_markerSpriteSize = s;
    }

    auto& sprite = m_markerSprites[{ colour.getARGB(), filled }];
    if (sprite.isNull())
    {
        // The anchor (the hit's start on its row's centre line) lies at (1, ceil (s) + 1).
        const auto half = std::ceil (s);
        // For s = 9.5, half is 10 and the image 13 by 23 with its anchor at (1, 11). The triangle
        // then spans x 1 to 10.5 and y 1.5 to 20.5, which leaves room around it for antialiased
        // edges.
        sprite = juce::Image (juce::Image::ARGB, static_cast<int> (half) + 3, 2 * static_cast<int> (half) + 3, true,
                              juce::SoftwareImageType());
        juce::Graphics g (sprite);
        const auto at = juce::AffineTransform::translation (1.0f, half + 1.0f);
        if (filled)
        {
            g.setColour (juce::Colours::black);
            g.fillPath (m_markerPath, juce::AffineTransform::scale (s).followedBy (at));
            g.setColour (colour);
            // The coloured triangle is at most 1 smaller than the black one, and never less than
            // half its size, so tiny markers keep some colour. The black shows along the slanted
            // sides only.
            g.fillPath (m_markerPath, juce::AffineTransform::scale (s - std::min (s * 0.5f, 1.0f)).followedBy (at));
        }
        else
        {
            updateMarkerPathCache (s);
            g.setColour (colour);
            g.fillPath (m_markerPathCache, at);
        }
    }
    return sprite;
}

void NoteLayer::drawDrumMarker (juce::Graphics& g, const NoteEvent&, float x0, float yc, float s, bool filled,
                                bool selected, bool editing, juce::Colour fill, juce::Colour outline,
                                NoteEditorCanvas* canvas)
{
    const auto at = juce::AffineTransform::translation (x0, yc);
    // Sprites are made for one pixel per unit, so other scales draw paths. The limit on the
    // coordinates keeps the rounding to int in range, and a not-a-number position fails it too.
    const auto useSprite = s > 0.0f && s <= largestSpriteMarker
                           && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f
                           && std::abs (x0) < 1.0e6f && std::abs (yc) < 1.0e6f;

    if (useSprite)
    {
        const auto& sprite = markerSprite (s, filled ? fill : outline, filled);
        // Places the sprite's anchor on the nearest whole pixel. With s = 9.5, x0 = 100.3 and yc =
        // 50.2, the image goes to (99, 39) and its anchor (1, 11) lands on (100, 50).
        const auto x = juce::roundToInt (x0) - 1;
        const auto y = juce::roundToInt (yc - std::ceil (s)) - 1;
        if (canvas != nullptr)
        {
            canvas->blendMarker (sprite, x, y);
        }
        else
        {
            // drawImageAt uses the opacity of the current colour, so a translucent one set earlier
            // would fade the marker.
            g.setOpacity (1.0f);
            g.drawImageAt (sprite, x, y);
        }
    }
    else
    {
        if (canvas != nullptr)
            canvas->drawQueuedMarkers();
        if (filled)
        {
            g.setColour (juce::Colours::black);
            g.fillPath (m_markerPath, juce::AffineTransform::scale (s).followedBy (at));
            g.setColour (fill);
            g.fillPath (m_markerPath, juce::AffineTransform::scale (s - std::min (s * 0.5f, 1.0f)).followedBy (at));
        }
        else
        {
            updateMarkerPathCache (s);
            g.setColour (outline);
            g.fillPath (m_markerPathCache, at);
        }
    }

    if (filled && selected && editing)
    {
        if (canvas != nullptr)
            canvas->drawQueuedMarkers();
        g.setColour (m_selectedColour);
        // The transform is applied to the path's points before the stroke is made, so the border
        // keeps its width at every marker size.
        g.strokePath (m_markerPath, juce::PathStrokeType (selectionBorder),
                      juce::AffineTransform::scale (s).followedBy (at));
    }
}

void NoteLayer::drawPitchedNote (juce::Graphics& g, const NoteEvent& note, juce::Rectangle<float> box, double rowTop,
                                 const juce::PathStrokeType& stroke, bool filled, bool selected, bool editing,
                                 bool velocityMode, juce::Colour fill, juce::Colour outline)
{
    const auto w = box.getWidth();
    const auto h = box.getHeight();
    const auto rounded = w >= roundedNoteMinimum && h >= roundedNoteMinimum;
    // drawRect puts its line inside the rectangle it is given. Growing the box by half the line
    // width centres the line on the note's edge, as drawRoundedRectangle does for rounded notes.
    auto grown = [&box] (float by) {
        return juce::Rectangle<float> (box.getX() - by, box.getY() - by, std::max (0.0f, box.getWidth() + 2 * by),
                                       std::max (0.0f, box.getHeight() + 2 * by));
    };

    if (filled)
    {
        g.setColour (fill);
        if (rounded)
        {
            g.fillRoundedRectangle (box, noteCorner);
            g.setColour (juce::Colours::black);
            g.drawRoundedRectangle (box, noteCorner, 1.0f);
        }
        else
        {
            g.fillRect (box);
            g.setColour (juce::Colours::black);
            g.drawRect (grown (0.5f), 1.0f);
        }

        if (selected && editing)
        {
            g.setColour (m_selectedColour);
            if (rounded)
                g.drawRoundedRectangle (box, noteCorner, selectionBorder);
            else
                g.drawRect (grown (selectionBorder * 0.5f), selectionBorder);
        }
    }
    else
    {
        g.setColour (outline);
        if (rounded)
            g.drawRoundedRectangle (box, noteCorner, outlineThickness);
        else
            g.drawRect (grown (1.0f), outlineThickness);
    }

    if (m_decoder != nullptr && m_decoder->GetParams().showPitchBendsDefault)
        drawPitchContour (g, note, box, rowTop, stroke, filled);

    if (velocityMode)
    {
        // The velocity tool draws a bar along the note's middle in place of its name. A selected
        // note 46 wide with velocity 0.5 gets a bar (46 - 10) * 0.5 = 18 long, starting 5 in from
        // the left, clear of the selection border. The black line beneath it keeps it readable on
        // light fills.
        if (h > 10.0f && w > 6.0f)
        {
            const auto inset = selected ? 5.0f : 3.0f;
            const auto length = std::max (0.0f, w - 2 * inset) * clampedVelocity (note.velocity);
            const auto x = box.getX() + inset;
            const auto y = box.getY() + 1.0f + std::max (0.0f, h - 2.0f) * 0.5f;
            g.setColour (selected ? GetBaseColor() : m_selectedColour);
            g.drawLine (x, y, x + length, y, 2.0f);
            g.setColour (juce::Colours::black);
            g.drawLine (x, y + 2.0f, x + length, y + 2.0f, 1.0f);
        }
        return;
    }

    if (h > noteNameMinimumHeight && w > noteNameMinimumWidth)
    {
        // The key signature at the note's timeline position decides how the pitch is spelled.
        const auto keyType = m_songModel.GetKeySignatureAtTime (toTimelineTime (note.startSecs)).keyType;
        const auto noteName = MusicU::MidiNoteToName (note.note, keyType);
        const auto base = GetBaseColor();
        // Perceived brightness, with green weighing most and the weights summing to 1. Pure green
        // gives 0.83 and black text, pure blue 0.26 and white text. It is judged from the base
        // colour, whatever the note's actual fill.
        const auto brightness = std::sqrt (0.241f * base.getFloatRed() * base.getFloatRed()
                                           + 0.691f * base.getFloatGreen() * base.getFloatGreen()
                                           + 0.068f * base.getFloatBlue() * base.getFloatBlue());
        g.setColour (brightness >= 0.5f ? juce::Colours::black : juce::Colours::white);
        g.setFont (juce::Font (std::min (12.0f, std::max (1.0f, h - 2.0f))));
        g.drawText (juce::String (noteName), juce::Rectangle<float> (box.getX(), box.getY() + 1.0f, w, std::max (0.0f, h - 2.0f)),
                    juce::Justification::centred, false);
    }
}

void NoteLayer::drawPitchContour (juce::Graphics& g, const NoteEvent& note, juce::Rectangle<float> box, double rowTop,
                                  const juce::PathStrokeType& stroke, bool filled)
{
    // Frames are spread evenly along the note's span: frame startFrame at its start,
    // endFrame at its end.
    const auto frames = note.endFrame - note.startFrame;
    // Also protects xOfFrame below from dividing by zero.
    if (frames <= 0)
        return;

    auto xOfFrame = [&] (int frame) { return box.getX() + box.getWidth() * static_cast<float> (frame - note.startFrame) / static_cast<float> (frames); };
    // Offset 0 lies 4 units below the row's top and each step up moves 3 units higher, so offset 2
    // already lies 2 units above the row.
    auto yOfOffset = [&] (int offset) { return m_editor.unitToY (rowTop + 4.0 - 3.0 * offset); };

    const auto& offsets = note.pitchOffsets;
    juce::Path contour;
    auto offset = offsets.empty() ? 0 : static_cast<int> (offsets.front());
    contour.startNewSubPath (xOfFrame (note.startFrame), yOfOffset (offset));
    auto lastFrame = note.startFrame;
    // Adds points only where the offset changes: a flat run up to the frame, then a vertical step.
    // Entry i belongs to frame startFrame + i - 1, so with frames 10 to 20 and offsets 0, 0, 1, 1
    // the step is at frame 11, a tenth of the way along. Entries that would fall on or after
    // endFrame are ignored.
    for (size_t i = 1; i < offsets.size() && note.startFrame + static_cast<int> (i) - 1 < note.endFrame; ++i)
    {
        if (offsets[i] == offset)
            continue;
        const auto frame = note.startFrame + static_cast<int> (i) - 1;
        contour.lineTo (xOfFrame (frame), yOfOffset (offset));
        offset = offsets[i];
        contour.lineTo (xOfFrame (frame), yOfOffset (offset));
        lastFrame = frame;
    }
    if (lastFrame != note.endFrame)
        contour.lineTo (xOfFrame (note.endFrame), yOfOffset (0));

    const auto base = GetBaseColor();
    const auto largest = std::max ({ base.getRed(), base.getGreen(), base.getBlue() });
    // Dark grey is used only over a filled note whose base colour has a channel above 102; darker
    // or unfilled notes get a white line.
    g.setColour (filled && largest > 0.4 * 255 ? juce::Colours::darkgrey : juce::Colours::white);
    g.strokePath (contour, stroke);
}
