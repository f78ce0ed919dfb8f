/*
 * Stores the latest selection and hidden region sequences, then passes the stored copies to the
 * view's listeners. Because these hold plain pointers to model objects, forgetObject has to drop
 * an object from them before it is destroyed.
 */
#include "platform/arakit/EditorView.h"

#include "platform/arakit/DocumentController.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace arakit
{
namespace
{
    // Compares addresses only and never reads the object, so one untyped pointer can be tried
    // against lists of different item types.
    template <typename Item>
    void eraseObject (std::vector<Item*>& items, const void* object)
    {
        items.erase (std::remove_if (items.begin(), items.end(), [object] (const Item* item) { return item == object; }),
                     items.end());
    }
} // namespace

EditorView::EditorView (DocumentController& owner)
    : owningController (owner)
{}

EditorView::~EditorView()
{
    owningController.forgetEditorView (this);
}

void EditorView::notifySelection (const ViewSelection& newSelection)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentSelection = newSelection;
    viewListeners.call ([this] (Listener& l) { l.onNewSelection (currentSelection); });
}

void EditorView::notifyHideRegionSequences (const std::vector<RegionSequence*>& sequences)
{
    JUCE_ASSERT_MESSAGE_THREAD
    hiddenSequences = sequences;
    viewListeners.call ([this] (Listener& l) { l.onHideRegionSequences (hiddenSequences); });
}

// Listeners are not told; lists without the object stay as they are.
void EditorView::forgetObject (const void* object)
{
    eraseObject (currentSelection.playbackRegions, object);
    eraseObject (currentSelection.regionSequences, object);
    eraseObject (hiddenSequences, object);
}
} // namespace arakit
