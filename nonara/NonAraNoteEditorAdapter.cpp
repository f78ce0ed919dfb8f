/*
 * Wraps the NoteEditor for the workspace and wires it to its header and scrollbars. makeParts
 * builds everything, and the header and the note editor stay linked until the header is destroyed.
 * Wheel and magnify events go down to the note editor or up to the parent, depending on where they
 * began and on one shared flag.
 */
#include "nonara/NonAraNoteEditorAdapter.h"

#include "noteeditor/NoteLayer.h"
#include "views/ViewScrollbarWithZoom.h"

namespace
{
constexpr double verticalMinimumZoom = 0.1;
} // namespace

NonAraNoteEditorAdapter::Header::Header (NoteEditor& editor, PitchModel& pitchModel, juce::MidiKeyboardState& keyboardState)
    : noteEditor (editor),
      header (&editor, pitchModel, keyboardState)
{
    addAndMakeVisible (header);
    noteEditor.SetHeader (&header);
    // keySignature already holds its default here, because member initialisers run before the
    // constructor body.
    header.getPiano().keyType = keySignature.keyType;
}

NonAraNoteEditorAdapter::Header::~Header()
{
    // The note editor must still be alive here. Parts ensures this when destroyed whole: members
    // go in reverse order, so the header goes before the editor.
    noteEditor.SetHeader (nullptr);
}

void NonAraNoteEditorAdapter::Header::setKeySignature (const SongDataModel::KeySignature& key)
{
    keySignature = key;
    header.getPiano().keyType = key.keyType;
    header.getPiano().repaint();
}

//==============================================================================
NonAraNoteEditorAdapter::NonAraNoteEditorAdapter (const Context& context)
    : noteEditor (context.playHead, context.pitchModel, context.viewModel, context.songModel, context.appSettings,
                  context.commandManager, context.undoManager, context.keyboardState, false)
{
    setOpaque (true);
    addAndMakeVisible (noteEditor);
}

NonAraNoteEditorAdapter::~NonAraNoteEditorAdapter() = default;

NonAraNoteEditor::Parts NonAraNoteEditorAdapter::makeParts (const Context& context)
{
    auto editor = std::make_unique<NonAraNoteEditorAdapter> (context);
    auto& noteEditor = editor->getNoteEditor();

    auto horizontal = std::make_unique<ViewScrollbarWithZoom> (context.viewModel, false, verticalMinimumZoom, 0.0);
    auto vertical = std::make_unique<ViewScrollbarWithZoom> (context.viewModel, true, verticalMinimumZoom, 0.0);
    horizontal->zoomSlider.setTooltip ("Zoom time in/out");
    vertical->zoomSlider.setTooltip ("Zoom notes in/out");
    noteEditor.AttachScrollbars (horizontal.get(), vertical.get());

    Parts parts;
    parts.header = std::make_unique<Header> (noteEditor, context.pitchModel, context.keyboardState);
    // Moving the pointer leaves the object where it is, so the noteEditor reference held by the
    // header stays valid.
    parts.editor = std::move (editor);
    parts.horizontalScrollbar = std::move (horizontal);
    parts.verticalScrollbar = std::move (vertical);
    return parts;
}

juce::Range<double> NonAraNoteEditorAdapter::getVerticalVisibleRange() const
{
    const auto area = noteEditor.getVisibleArea();
    // The range takes a start and an end, not a length: a top of 20 and a height of 50 give 20 to
    // 70.
    return { area.getY(), area.getBottom() };
}

bool NonAraNoteEditorAdapter::hasNoteLayers() const
{
    // The layers have mixed types, so each is tested by a cast; an empty list gives false.
    const auto& layers = noteEditor.getLayers();
    return std::any_of (layers.begin(), layers.end(),
                        [] (const auto& layer) { return dynamic_cast<const NoteLayer*> (layer.get()) != nullptr; });
}

bool NonAraNoteEditorAdapter::comesFromNoteEditor (const juce::MouseEvent& event) const
{
    // The original component stays the same while an event is passed between components, and
    // isParentOf covers children at any depth.
    return event.originalComponent == &noteEditor || noteEditor.isParentOf (event.originalComponent);
}

void NonAraNoteEditorAdapter::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A gesture the note editor passed up goes on to the parent; one passed on from the
    // clip lanes goes to the note editor once.
    if (comesFromNoteEditor (event) || forwardingGesture)
        return juce::Component::mouseWheelMove (event, wheel);

    // If the note editor passes the gesture up while handling it, this method runs again with the
    // original component still outside the note editor. Only the flag then stops endless
    // recursion. It is restored on every way out, including an exception.
    const juce::ScopedValueSetter<bool> forwarding (forwardingGesture, true);
    noteEditor.mouseWheelMove (event.getEventRelativeTo (&noteEditor), wheel);
}

void NonAraNoteEditorAdapter::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (comesFromNoteEditor (event) || forwardingGesture)
        return juce::Component::mouseMagnify (event, scaleFactor);

    // Shares its flag with the wheel handler, for the same reason.
    const juce::ScopedValueSetter<bool> forwarding (forwardingGesture, true);
    noteEditor.mouseMagnify (event.getEventRelativeTo (&noteEditor), scaleFactor);
}
