/*
 * Wraps a NoteEditor as the workspace's note editor and builds it together with its header and
 * scrollbars. Most calls pass straight through; those about a note layer go through findNoteLayer,
 * which yields null for an unknown name or another kind of layer. The parts hold plain pointers
 * and references to one another, so the header and scrollbars have to go before the editor. Wheel
 * and magnify gestures are forwarded to the editor under a shared flag that keeps them from
 * circling back.
 */
#include "views/WorkspaceNoteEditorAdapter.h"

#include "model/core/NoteEventList.h"
#include "noteeditor/NoteLayer.h"
#include "views/ViewScrollbarWithZoom.h"

namespace
{
// Despite its name it is given to both scrollbars, the time one included.
constexpr double verticalMinimumZoom = 0.1;
} // namespace

WorkspaceNoteEditorAdapter::Header::Header (NoteEditor& editor, PitchModel& pitchModel, juce::MidiKeyboardState& keyboardState)
    : noteEditor (editor),
      header (&editor, pitchModel, keyboardState)
{
    addAndMakeVisible (header);
    noteEditor.SetHeader (&header);
    // Starts the keyboard with the key type of the default signature, so that it agrees with what
    // getKeySignature returns.
    header.getPiano().keyType = keySignature.keyType;
}

WorkspaceNoteEditorAdapter::Header::~Header()
{
    // The note editor holds a plain pointer to the header, so it is cleared here; the editor must
    // still be alive at this point.
    noteEditor.SetHeader (nullptr);
}

void WorkspaceNoteEditorAdapter::Header::setKeySignature (const SongDataModel::KeySignature& key)
{
    // The whole signature is kept, though the keyboard takes only its key type: the workspace
    // compares all fields, time included, and would set the key again at each move of the play
    // head if one were lost.
    keySignature = key;
    header.getPiano().keyType = key.keyType;
    header.getPiano().repaint();
}

//==============================================================================
WorkspaceNoteEditorAdapter::WorkspaceNoteEditorAdapter (const WorkspaceNoteEditorContext& context)
    : noteEditor (context.playHeadState, context.pitchModel, context.viewModel, context.songDataModel, context.appSettings,
                  context.commandManager, context.undoManager, context.keyboardState, true)
{
    // An opaque component promises JUCE to cover its area, so what lies behind is not drawn;
    // resized() keeps the note editor over all of it.
    setOpaque (true);
    addAndMakeVisible (noteEditor);
}

WorkspaceNoteEditorAdapter::~WorkspaceNoteEditorAdapter()
{
    // The scrollbars go before the note editor (the workspace destroys them first).
    noteEditor.AttachScrollbars (nullptr, nullptr);
}

WorkspaceNoteEditorParts WorkspaceNoteEditorAdapter::makeParts (const WorkspaceNoteEditorContext& context)
{
    auto editor = std::make_unique<WorkspaceNoteEditorAdapter> (context);
    // Stays valid after the move into the parts below, because moving a unique_ptr does not move
    // the object.
    auto& noteEditor = editor->getNoteEditor();

    auto horizontal = std::make_unique<ViewScrollbarWithZoom> (context.viewModel, false, verticalMinimumZoom, 0.0);
    auto vertical = std::make_unique<ViewScrollbarWithZoom> (context.viewModel, true, verticalMinimumZoom, 0.0);
    // Tooltips and attachment come before the moves below, after which the scrollbars are known
    // only as juce::Component and zoomSlider is out of reach.
    horizontal->zoomSlider.setTooltip ("Zoom time in/out");
    vertical->zoomSlider.setTooltip ("Zoom notes in/out");
    noteEditor.AttachScrollbars (horizontal.get(), vertical.get());

    // The struct's members are destroyed in reverse order of declaration, so the editor, declared
    // first, goes last.
    WorkspaceNoteEditorParts parts;
    parts.header = std::make_unique<Header> (noteEditor, context.pitchModel, context.keyboardState);
    parts.noteEditor = std::move (editor);
    parts.horizontalScrollbar = std::move (horizontal);
    parts.verticalScrollbar = std::move (vertical);
    return parts;
}

void WorkspaceNoteEditorAdapter::onClipRenamed (const juce::String& track, const juce::String& oldId, const juce::String& newId)
{
    noteEditor.onClipRenamed (track.toStdString(), oldId.toStdString(), newId.toStdString());
}

juce::StringArray WorkspaceNoteEditorAdapter::GetLayerNames() const
{
    juce::StringArray names;
    for (const auto& layer : noteEditor.getLayers())
        names.add (layer->GetName());
    return names;
}

juce::String WorkspaceNoteEditorAdapter::GetEditingLayerName() const
{
    const auto* layer = noteEditor.getEditingLayer();
    return layer != nullptr ? layer->GetName() : juce::String();
}

NoteLayer* WorkspaceNoteEditorAdapter::findNoteLayer (const juce::String& layerName) const
{
    // The cast gives null both for a missing layer and for one that is not a note layer. The
    // caller does not own the result and should not keep it.
    return dynamic_cast<NoteLayer*> (noteEditor.findLayer (layerName).get());
}

void WorkspaceNoteEditorAdapter::SetNoteLayerGroupIndex (const juce::String& layerName, const juce::String& indexText)
{
    if (auto* layer = findNoteLayer (layerName))
        layer->m_trackIndexText = indexText;
}

std::shared_ptr<NoteEventList> WorkspaceNoteEditorAdapter::GetNoteLayerEvents (const juce::String& layerName) const
{
    const auto* layer = findNoteLayer (layerName);
    return layer != nullptr ? layer->GetNoteEvents() : nullptr;
}

void WorkspaceNoteEditorAdapter::TakeNoteResults (const juce::String& layerName,
                                                  const std::shared_ptr<AAudioToPitch::OutputResults>& results)
{
    auto* layer = findNoteLayer (layerName);
    // Without a note layer or without results the layer keeps what it has and nothing is
    // repainted.
    if (layer == nullptr || results == nullptr)
        return;

    layer->SetActivations (results->activations);
    layer->SetNoteEvents (results->notes);
    noteEditor.repaint();
}

juce::Range<double> WorkspaceNoteEditorAdapter::GetVerticalVisibleRange() const
{
    const auto area = noteEditor.getVisibleArea();
    // Top and bottom of the visible area, which the workspace uses to set the ViewModel's first
    // vertical range.
    return { area.getY(), area.getBottom() };
}

bool WorkspaceNoteEditorAdapter::comesFromNoteEditor (const juce::MouseEvent& event) const
{
    // originalComponent stays the component the gesture began on while the event is passed up, and
    // isParentOf also covers deeper descendants.
    return event.originalComponent == &noteEditor || noteEditor.isParentOf (event.originalComponent);
}

void WorkspaceNoteEditorAdapter::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A gesture the note editor passed up goes on to the parent; one passed on from the
    // rows or the ruler goes to the note editor once.
    if (comesFromNoteEditor (event) || forwardingGesture)
        return juce::Component::mouseWheelMove (event, wheel);

    // For a wheel move over the ruler, the origin is not the note editor and the flag is off, so
    // it is forwarded. If the note editor passes it up, it arrives here again with the ruler still
    // as its origin; only the flag then stops a second forwarding and sends it to the parent. The
    // flag is restored on leaving the scope.
    const juce::ScopedValueSetter<bool> forwarding (forwardingGesture, true);
    noteEditor.mouseWheelMove (event.getEventRelativeTo (&noteEditor), wheel);
}

void WorkspaceNoteEditorAdapter::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (comesFromNoteEditor (event) || forwardingGesture)
        return juce::Component::mouseMagnify (event, scaleFactor);

    const juce::ScopedValueSetter<bool> forwarding (forwardingGesture, true);
    // The event is converted to the note editor's coordinates, as its position was relative to
    // this component.
    noteEditor.mouseMagnify (event.getEventRelativeTo (&noteEditor), scaleFactor);
}
