// The note editor's navigation and mouse: the wheel and pinch, the zoom stack, panning,
// the zoom band, the editing layer under a press, the audition of clicked notes, the
// tooltip and what the editor hands on to its editing layer.

#include "noteeditor/NoteEditor.h"

#include "analysis/DrumTranscription.h"
#include "model/core/MusicU.h"
#include "noteeditor/NoteEditorHeaderInterface.h"
#include "noteeditor/NoteLayer.h"

#include <cmath>

namespace
{
constexpr int bandArmingDistance = 5;   // pixels a Ctrl+Alt drag needs before the zoom band shows
constexpr int smallestZoomBandSide = 20; // a band must be wider and taller than this to zoom
constexpr double wheelZoomStep = 0.5;   // share of the span one wheel unit zooms
constexpr double wheelScrollStep = 0.125; // share of the span one wheel unit scrolls
// The id goes to the header's context menu together with a callback that does nothing when an item
// is chosen.
constexpr int editLabelSetItem = 21;
// Channels in juce::MidiKeyboardState count from 1, so this is the General MIDI percussion
// channel.
constexpr int drumChannel = 10;
constexpr int pianoChannel = 1;

// mouseDown picks the mode from the modifiers and stores it in m_mouseMode. Drag and release
// follow the stored mode, so letting go of a modifier halfway does not switch a pan into note
// editing.
enum MouseMode
{
    editingLayerMode = 0,
    panMode = 1,
    zoomBandMode = 3
};

enum LayerStage
{
    layerDown,
    layerDrag,
    layerUp
};

/** Exactly Shift and Ctrl among Shift, Ctrl and Alt. */
bool isShiftCtrl (juce::ModifierKeys mods)
{
    return mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown();
}

/** Exactly Ctrl and Alt among Shift, Ctrl and Alt. */
bool isCtrlAlt (juce::ModifierKeys mods)
{
    return mods.isCtrlDown() && mods.isAltDown() && ! mods.isShiftDown();
}

juce::Point<int> rounded (juce::Point<float> position)
{
    return { juce::roundToInt (position.x), juce::roundToInt (position.y) };
}

/** The display name of a drum class: "_" made a space, the first letter upper case. */
juce::String drumDisplayName (int note)
{
    // A class named "low_tom" comes out as "Low tom". A note that belongs to no class gives an
    // empty string, which the tooltip then puts in front of the note name.
    for (const auto& drum : DrumTranscription::kClasses)
    {
        if (drum.midiNote != note)
            continue;
        auto name = juce::String (drum.className).replaceCharacter ('_', ' ');
        return name.substring (0, 1).toUpperCase() + name.substring (1);
    }
    return {};
}
} // namespace

//==============================================================================
bool NoteEditor::isEnabledWithParents() const
{
    // Component::isEnabled looks at the parents as well.
    return isEnabled();
}

// Drops the oldest entries first, just enough to leave room for one more. At exactly the limit the
// count is size - limit + 1 = 1, so the stack is back at the limit after the push.
void NoteEditor::pushZoomAreaToStack (juce::Rectangle<double> area, juce::Range<double> range)
{
    if (m_zoomStack.size() >= zoomStackLimit)
        m_zoomStack.erase (m_zoomStack.begin(), m_zoomStack.begin() + static_cast<long> (m_zoomStack.size() - zoomStackLimit + 1));
    m_zoomStack.push_back ({ area, range });
}

// Takes back one band zoom, the latest. mouseUp calls it for a Ctrl+Alt click that did not grow
// into a band. With an empty stack the view stays as it is.
void NoteEditor::RestoreLastZoomFromStack()
{
    if (m_zoomStack.empty())
        return;

    auto entry = m_zoomStack.back();
    m_zoomStack.pop_back();
    // Compact drum rows keep their present vertical extent, so from the stored entry just the
    // horizontal part and the time range come back.
    if (IsCompactDrumRows())
        entry.area = entry.area.withY (m_visibleArea.getY()).withHeight (m_visibleArea.getHeight());

    m_visibleArea = entry.area;
    setVerticalVisibleRangeIfDifferent ({ entry.area.getY(), std::max (entry.area.getY(), entry.area.getBottom()) });
    m_viewModel.setVisibleRange (entry.range);
}

// Resizes the visible time range so that t keeps its relative place in it. With 10 to 20 visible,
// t = 12 and a new span of 5, the start is (10 - 12) * 5 / 10 + 12 = 11 and the end is 16: t stays
// one fifth of the way in.
void NoteEditor::scaleVisibleRangeAbout (double t, double newSpan)
{
    const auto& visible = m_viewModel.visibleRange;
    const auto span = visible.getLength();
    // Written as a negated comparison so that a NaN span is caught too, before it is used as a
    // divisor below.
    if (! (span > 0.0))
    {
        // Nothing to scale: the new span is centred on the reference.
        m_viewModel.setVisibleRange ({ t - 0.5 * newSpan, t + 0.5 * newSpan });
        return;
    }
    const auto start = (visible.getStart() - t) * newSpan / span + t;
    const auto end = std::max (start, (visible.getEnd() - t) * newSpan / span + t);
    m_viewModel.setVisibleRange ({ start, end });
}

// The factor is the share of the song's end time that becomes visible, so smaller means closer:
// 0.25 of a song ending at 200 gives a span of 50. Wheel and pinch both come through here, which
// keeps the limits in one place.
void NoteEditor::zoomTimeAbout (double t, double factor)
{
    const auto totalEnd = m_viewModel.totalRange.getEnd();
    // Comparisons with NaN are false, so a bad factor or reference has to be stopped here, before
    // it reaches the view model.
    if (! (totalEnd > 0.0) || ! std::isfinite (factor) || ! std::isfinite (t))
        return;
    const auto z = juce::jlimit (m_viewModel.zoomMin, m_viewModel.zoomMax, factor);
    m_viewModel.zoomFactor = z;
    // On a very short song z * totalEnd could shrink to almost nothing; the minimum keeps a usable
    // span.
    scaleVisibleRangeAbout (t, std::max (z * totalEnd, ViewModel::minimumVisibleSpan));
}

//==============================================================================
void NoteEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabledWithParents() || m_viewModel.totalRange.isEmpty())
        return;

    const auto sign = m_appSettings.properties->getBoolValue (AppSettings::Keys::reverseMouseWheel,
                                                              AppSettings::Defaults::reverseMouseWheel)
                          ? -1.0
                          : 1.0;
    const auto dx = sign * wheel.deltaX, dy = sign * wheel.deltaY;
    // The axis that moved further decides, so sideways scrolling works like the vertical wheel: dx
    // = 0.1 with dy = -0.3 gives -0.3. On a tie dy is taken.
    const auto d = std::abs (dy) < std::abs (dx) ? dx : dy;
    const auto mods = event.mods;

    // Shift and Ctrl zoom the vertical axis. The return stands outside the check for d, so an
    // event without movement does not fall through to the time axis. With d = 0.2 the factor is
    // multiplied by 0.9.
    if (mods.isShiftDown() && mods.isCtrlDown())
    {
        if (d != 0.0)
            setZoomFactor (m_zoomFactorX, m_zoomFactorY * (1.0 - wheelZoomStep * d));
        return;
    }

    // Action 1 scrolls and other values zoom. Shift swaps the two for this one event and leaves
    // the stored setting alone.
    auto action = m_viewModel.mouseWheelAction;
    if (mods.isShiftDown())
        action = action == 0 ? 1 : 0;

    const auto& visible = m_viewModel.visibleRange;
    const auto span = visible.getLength();
    if (action == 1)
    {
        // In this auto-scroll mode the wheel does not move the view during playback.
        if (m_playHeadState.IsDisplayPlaying() && m_viewModel.autoScrollMode == 2)
            return;
        // The maximum with 0 keeps the limits in order for jlimit when the visible span is longer
        // than the song; the start is then held at 0.
        const auto latestStart = std::max (0.0, m_viewModel.totalRange.getEnd() - span);
        // A positive d moves towards the start of the song: with a span of 40 and d = 1 the view
        // goes back by 5.
        const auto start = juce::jlimit (0.0, latestStart, visible.getStart() - wheelScrollStep * d * span);
        m_viewModel.setVisibleRange ({ start, std::max (start, start + span) });
        return;
    }

    // The time under the pointer stays in place while zooming. The position is the one mouseMove
    // stored last, not the one in this event.
    const auto t = getWidth() > 0 ? visible.getStart() + m_lastMousePos.x * span / getWidth() : 0.0;
    zoomTimeAbout (t, m_zoomFactorX * (1.0 - wheelZoomStep * d));
}

// A pinch without modifiers zooms both axes, Shift limits it to time, and Shift with Ctrl limits
// it to the vertical axis.
void NoteEditor::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (! isEnabledWithParents() || m_viewModel.totalRange.isEmpty() || ! (scaleFactor > 0.0f))
        return;

    // Zoom factors shrink as the view gets closer, so the pinch scale is inverted: spreading to
    // 2.0 halves the factor.
    const auto k = 1.0 / scaleFactor;
    const auto mods = event.mods;
    if (mods.isShiftDown() && mods.isCtrlDown())
    {
        setZoomFactor (m_zoomFactorX, m_zoomFactorY * k);
        return;
    }
    if (! mods.isShiftDown())
        setZoomFactor (m_zoomFactorX, m_zoomFactorY * k);

    const auto& visible = m_viewModel.visibleRange;
    double t = 0.0;
    // The fixed point of the time zoom: 0 is the playhead, 1 the left edge, 2 the centre. Other
    // values zoom about time 0.
    switch (static_cast<int> (m_viewModel.zoomRefPoint))
    {
        case 0: t = m_playHeadState.GetDisplayPlayheadTime(); break;
        case 1: t = visible.getStart(); break;
        case 2: t = visible.getStart() + 0.5 * visible.getLength(); break;
        default: break;
    }
    zoomTimeAbout (t, k * m_zoomFactorX);
}

//==============================================================================
void NoteEditor::mouseMove (const juce::MouseEvent& event)
{
    if (! isEnabledWithParents())
        return;

    SetHoveredDrumRow (event.y);
    m_lastMousePos = { event.x, event.y };

    if (m_header != nullptr && ! m_layers.empty())
        m_header->SetEditorMouseY (event.y);

    // The same modifier tests as in mouseDown, so the cursor announces what a press would start.
    // When neither matches, the move goes to the editing layer and the editor does not set a
    // cursor itself.
    if (isShiftCtrl (event.mods) || event.mods.isMiddleButtonDown())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (isCtrlAlt (event.mods))
        setMouseCursor (m_zoomCursor);
    else if (m_editingLayer != nullptr)
        m_editingLayer->mouseMove (event);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void NoteEditor::mouseExit (const juce::MouseEvent&)
{
    // Row -1 stands for no row. There is no enabled check here, so the highlight also goes away
    // when the editor was disabled under the pointer.
    SetHoveredDrumRow (-1);
}

void NoteEditor::NotifyEditorMouseDown()
{
    if (m_listeners.isEmpty())
        return;
    // A copy, so a listener that switches the edited track does not change the name handed to the
    // listeners after it.
    const auto track = m_editingTrack;
    m_listeners.call ([&track] (Listener& l) { l.OnEditorMouseDown (track); });
}

void NoteEditor::clearSelectedRange()
{
    // An empty range that starts elsewhere than 0 is reset as well; the setter is skipped when the
    // range is already the default one.
    if (! m_viewModel.selectedRange.isEmpty() || m_viewModel.selectedRange.getStart() != 0.0f)
        m_viewModel.setSelectedRange ({});
}

void NoteEditor::dispatchToEditingLayer (const juce::MouseEvent& event, int stage)
{
    if (m_editingLayer == nullptr)
        return;
    switch (stage)
    {
        case layerDown: m_editingLayer->mouseDown (event); break;
        case layerDrag: m_editingLayer->mouseDrag (event); break;
        default: m_editingLayer->mouseUp (event); break;
    }
}

void NoteEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabledWithParents())
        return;

    grabKeyboardFocus();
    // The flag pairs each beginUserInteraction with one endUserInteraction in releaseHeldPress. A
    // second button pressed while the first is down must not begin another.
    if (event.mods.isAnyMouseButtonDown() && ! m_holdsInteraction)
    {
        m_viewModel.beginUserInteraction();
        m_holdsInteraction = true;
    }

    auto* target = getNextCommandTarget();
    m_commandManager.setFirstCommandTarget (target != nullptr ? target : this);

    // The editing layer under the press, among the shown note layers only: hidden notes
    // are never edited unseen.
    const auto width = getWidth();
    // Pixels to time: with 10 to 30 visible over a width of 1000, x = 250 gives 15.
    const auto& visible = m_viewModel.visibleRange;
    const auto t = width > 0 ? juce::roundToInt (event.position.x) * visible.getLength() / width + visible.getStart()
                             : 0.0;
    for (const auto& layer : m_layers)
    {
        if (layer->HasImage() || ! isShown (layer.get()) || dynamic_cast<NoteLayer*> (layer.get()) == nullptr)
            continue;
        // Both ends count as inside and the first match wins. If no layer covers the time, the
        // previous editing layer stays and receives the press.
        if (layer->GetStartTime() <= t && t <= layer->GetEndTime())
        {
            setEditingLayer (layer);
            break;
        }
    }

    // Other buttons go straight to the layer without starting a left gesture, so mouseDrag ignores
    // their movement.
    if (! event.mods.isLeftButtonDown())
    {
        if (m_editingLayer != nullptr)
            m_editingLayer->mouseDown (event);
        return;
    }

    NotifyEditorMouseDown();
    m_mouseDownPos = rounded (event.position);
    m_leftGestureActive = true;
    m_rubberBandActive = false;
    m_rubberBand = {};
    clearSelectedRange();

    if (isShiftCtrl (event.mods) || event.mods.isMiddleButtonDown())
    {
        m_mouseMode = panMode;
        // Pan drags are computed from these press-time values instead of being added up event by
        // event, so rounding and clamping do not accumulate.
        m_panStartTime = visible.getStart();
        m_panStartArea = m_visibleArea;
    }
    else if (isCtrlAlt (event.mods))
    {
        m_mouseMode = zoomBandMode;
    }
    else
    {
        m_mouseMode = editingLayerMode;
        dispatchToEditingLayer (event, layerDown);
    }
}

void NoteEditor::updateRubberBand (const juce::MouseEvent& event)
{
    const auto here = rounded (event.position);
    if (! m_rubberBandActive)
    {
        // Ctrl+Alt must still be held when the band arms; afterwards the modifiers no longer
        // matter. A move of 3 by 4 pixels is a distance of 5 and is enough.
        if (! isCtrlAlt (event.mods) || juce::roundToInt (m_mouseDownPos.toFloat().getDistanceFrom (event.position)) < bandArmingDistance)
            return;
        m_rubberBandActive = true;
        m_rubberBand = { m_mouseDownPos, m_mouseDownPos };
        repaint (m_noteArea);
    }

    const auto old = m_rubberBand;
    // The rectangle is built from two opposite corners in any order, so dragging left or up works
    // too.
    m_rubberBand = juce::Rectangle<int> (m_mouseDownPos, here);
    // Compact rows have no vertical zoom, so the band fills the whole height of the note area.
    if (IsCompactDrumRows())
        m_rubberBand = m_rubberBand.withY (m_noteArea.getY()).withHeight (m_noteArea.getHeight());
    // One pixel more on each side: the outline is drawn on the band's edge.
    repaint (old.getUnion (m_rubberBand).expanded (1).getIntersection (getLocalBounds()));
}

void NoteEditor::mouseDrag (const juce::MouseEvent& event)
{
    // Escape clears m_leftGestureActive, so the rest of a cancelled drag ends here.
    if (! isEnabledWithParents() || ! event.mods.isLeftButtonDown() || ! m_leftGestureActive)
        return;

    if (m_mouseMode == panMode)
    {
        // The visible area's own horizontal offset is left out of both points because it cancels
        // in their difference.
        const auto downUnits = juce::Point<double> (
            m_noteArea.getWidth() > 0 ? m_mouseDownPos.x * m_visibleArea.getWidth() / m_noteArea.getWidth() : 0.0,
            yToUnit (static_cast<float> (m_mouseDownPos.y)));
        const auto hereUnits = juce::Point<double> (
            m_noteArea.getWidth() > 0 ? event.position.x * m_visibleArea.getWidth() / m_noteArea.getWidth() : 0.0,
            yToUnit (event.position.y));
        SetVisibleArea (m_panStartArea.withPosition (m_panStartArea.getPosition() + (downUnits - hereUnits))
                            .withSize (m_visibleArea.getWidth(), m_visibleArea.getHeight()));

        const auto& visible = m_viewModel.visibleRange;
        const auto span = visible.getLength();
        auto start = m_panStartTime;
        // Dragging right shows earlier time: 100 pixels over a width of 800 with a span of 40
        // moves the start back by 5.
        if (getWidth() > 0)
            start += (m_mouseDownPos.x - event.position.x) * span / getWidth();
        auto range = juce::Range<double> (start, std::max (start, start + span));
        // The end is limited first and the start last, so the start wins when the span exceeds the
        // song. With a total of 30, 5 to 55 becomes -20 to 30 and then 0 to 50.
        if (range.getEnd() > m_viewModel.totalRange.getEnd())
            range = range.movedToEndAt (m_viewModel.totalRange.getEnd());
        if (range.getStart() < 0.0)
            range = range.movedToStartAt (0.0);
        if (range != visible)
            m_viewModel.setVisibleRange (range);
        return;
    }

    if (m_mouseMode == zoomBandMode)
    {
        updateRubberBand (event);
        return;
    }

    dispatchToEditingLayer (event, layerDrag);
}

void NoteEditor::finishRubberBandZoom (const juce::MouseEvent& event)
{
    // Takes in the release position, which may differ from that of the last drag event.
    updateRubberBand (event);
    m_rubberBandActive = false;
    const auto band = m_rubberBand;

    // A band that armed but stayed too small changes nothing, and the zoom stack is not touched
    // either.
    if (band.getWidth() > smallestZoomBandSide && band.getHeight() > smallestZoomBandSide)
    {
        // Must come before the view changes, since this entry is what a later Ctrl+Alt click
        // restores.
        pushZoomAreaToStack (m_visibleArea, m_viewModel.visibleRange);

        // The new area is collected in a copy because the edges below are still computed from the
        // old m_visibleArea.
        auto area = m_visibleArea;
        if (! IsCompactDrumRows())
        {
            const auto top = yToUnit (static_cast<float> (band.getY()));
            const auto bottom = yToUnit (static_cast<float> (band.getBottom()));
            area = area.withY (top).withHeight (bottom - top);
        }
        if (m_noteArea.getWidth() > 0)
        {
            const auto left = band.getX() * m_visibleArea.getWidth() / m_noteArea.getWidth() + m_visibleArea.getX();
            const auto right = band.getRight() * m_visibleArea.getWidth() / m_noteArea.getWidth() + m_visibleArea.getX();
            area = area.withX (left).withWidth (right - left);
        }
        m_visibleArea = area;
        setVerticalVisibleRangeIfDifferent ({ area.getY(), std::max (area.getY(), area.getBottom()) });

        const auto& visible = m_viewModel.visibleRange;
        juce::Range<double> range;
        if (getWidth() > 0)
        {
            // Both edges use the old range, which is replaced only afterwards. With 0 to 60
            // visible over 1000 pixels, a band from 250 to 500 gives 15 to 30.
            const auto start = visible.getStart() + band.getX() * visible.getLength() / getWidth();
            const auto end = visible.getStart() + band.getRight() * visible.getLength() / getWidth();
            range = { start, std::max (start, end) };
        }
        m_viewModel.setVisibleRange (range);
    }

    m_rubberBand = {};
    repaint();
    repaintHeaderPiano();
}

// Resets what it gives back, so a second call does nothing.
void NoteEditor::releaseHeldPress()
{
    if (m_auditionNote != noNote)
    {
        // Uses the channel stored at note-on, because the drum context may have changed since and
        // the note would otherwise keep sounding.
        m_keyboardState.noteOff (m_auditionChannel, m_auditionNote, 1.0f);
        m_auditionNote = noNote;
    }
    if (m_holdsInteraction)
    {
        m_viewModel.endUserInteraction();
        m_holdsInteraction = false;
    }
}

void NoteEditor::mouseUp (const juce::MouseEvent& event)
{
    // What a press holds is given back at every release, also when the editor was
    // disabled meanwhile.
    const auto wasGesture = m_leftGestureActive;
    releaseHeldPress();
    m_leftGestureActive = false;

    if (! isEnabledWithParents())
    {
        m_rubberBandActive = false;
        m_rubberBand = {};
        // Only a plain left gesture was passed to the layer as a press, so only then is there one
        // to abandon.
        if (wasGesture && m_mouseMode == editingLayerMode && m_editingLayer != nullptr)
            m_editingLayer->abandonGesture();
        return;
    }

    // In a JUCE release event the modifiers still include the button being released, so
    // isLeftButtonDown is true here for a left release.
    if (! event.mods.isLeftButtonDown() || ! wasGesture)
    {
        // A right or middle release (or one without its press) still reaches the layer,
        // which uses only its own presses.
        if (! event.mods.isLeftButtonDown() && m_editingLayer != nullptr)
            m_editingLayer->mouseUp (event);
        return;
    }

    if (m_mouseMode == zoomBandMode)
    {
        // A drag that armed the band zooms in; a click, or a drag too short to arm it, steps back
        // one zoom.
        if (m_rubberBandActive)
            finishRubberBandZoom (event);
        else
            RestoreLastZoomFromStack();
    }
    else if (m_mouseMode == editingLayerMode)
    {
        dispatchToEditingLayer (event, layerUp);
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

bool NoteEditor::keyPressed (const juce::KeyPress& key)
{
    auto used = false;
    // The mouse button is held during a band drag, so it is removed before checking that Escape
    // came without modifiers.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys()
        && m_rubberBandActive)
    {
        m_rubberBandActive = false;
        m_rubberBand = {};
        // The press's release then has nothing left to do (no zoom is restored).
        m_leftGestureActive = false;
        repaint (m_noteArea);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        clearSelectedRange();
        used = true;
    }

    // The layer gets the key even when Escape was used above: its call stands first, so || cannot
    // skip it.
    if (m_editingLayer != nullptr)
        used = m_editingLayer->keyPressed (key) || used;
    return used;
}

//==============================================================================
void NoteEditor::PlayClickedMidiNote (int note)
{
    const auto channel = IsDrumEditingContext() ? drumChannel : pianoChannel;
    // Dragging within one note repeats the call, and the note sounds on without being struck
    // again.
    if (note == m_auditionNote && channel == m_auditionChannel)
        return;

    if (m_auditionNote != noNote)
        m_keyboardState.noteOff (m_auditionChannel, m_auditionNote, 1.0f);
    m_auditionNote = noNote;

    // A note outside the MIDI range, such as -1, just ends the audition.
    if (note >= 0 && note <= 127)
    {
        m_keyboardState.noteOn (channel, note, 1.0f);
        m_auditionNote = note;
        m_auditionChannel = channel;
    }
}

juce::String NoteEditor::getTooltip()
{
    if (m_shownLayers.empty())
        return {};

    // A tooltip request brings no mouse event, so the screen position of the main mouse is
    // converted to the editor's coordinates.
    const auto position = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
    const auto unit = yToUnit (position.y);
    if ((m_noteArea.getHeight() >= 1 && unit < 0.0) || unit >= totalHeightUnits)
        return {};

    const auto note = GetMidiNoteForDisplayRow (GetDisplayRowAtY (position.y));
    if (note < 0)
        return {};

    const auto& visible = m_viewModel.visibleRange;
    const auto t = (getWidth() > 0 ? position.x * visible.getLength() / getWidth() : 0.0) + visible.getStart();
    const auto& key = m_songModel.GetKeySignatureAtTime (t);

    const auto drumName = m_editingLayer != nullptr && m_editingLayer->m_isDrumLayer ? drumDisplayName (note)
                                                                                      : juce::String();
    auto text = drumName + " (" + juce::String (MusicU::MidiNoteToName (note, key.keyType)) + ", midi="
                + juce::String (note) + ")";

    // Velocity is stored as 0 to 1 and shown on the MIDI scale: 0.8 gives 102, and values above 1
    // show as 127.
    if (m_editingLayer != nullptr)
        if (const auto* hit = m_editingLayer->hitDetectPoint (position))
            text << "\nVelocity: " << juce::roundToInt (juce::jlimit (0.0f, 1.0f, hit->velocity) * 127.0f);
    return text;
}

// The plain pointer is used again by mouseMove, so the header must outlive its use here or be
// replaced with null first.
void NoteEditor::SetHeader (NoteEditorHeaderInterface* header)
{
    m_header = header;
    if (m_header == nullptr)
        return;
    // The header's menu carries one item of the editor's, which has no action of its own.
    m_header->SetContextMenuCallbacks (
        [] (juce::PopupMenu& menu) { menu.addItem (editLabelSetItem, juce::translate ("Edit Label Set..."), true, false); },
        [] (int) {});
}
