#pragma once

#include "base/OrderedListenerList.h"
#include "platform/arakit/ViewSelection.h"

#include <vector>

namespace arakit
{
class DocumentController;

/** The link between a plug-in instance's editor and the host's arrangement view: what
    the user selected in the host and which region sequences the host hides. Made by
    the document controller's doCreateEditorView hook when the host binds an instance in
    this role; destroyed with the instance. Message thread only.

    The stored selection and hidden list never hold objects the host has destroyed.
*/
class EditorView
{
public:
    /** Notifications of host selection changes; empty defaults. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onNewSelection (const ViewSelection&) {}
        virtual void onHideRegionSequences (const std::vector<RegionSequence*>&) {}
    };

    explicit EditorView (DocumentController& controller);
    virtual ~EditorView();

    DocumentController& getDocumentController() const noexcept { return owningController; }

    const ViewSelection& getViewSelection() const noexcept { return currentSelection; }
    const std::vector<RegionSequence*>& getHiddenRegionSequences() const noexcept { return hiddenSequences; }

    /** Whether the plug-in's editor for this view is open (set by the editor's extension). */
    bool isEditorOpen() const noexcept { return editorIsOpen; }
    void setEditorOpen (bool isOpen) noexcept { editorIsOpen = isOpen; }

    void addListener (Listener* listener) { viewListeners.add (listener); }
    void removeListener (Listener* listener) { viewListeners.remove (listener); }

    /** Host side: the user's selection changed, or the host hides other sequences. */
    void notifySelection (const ViewSelection& newSelection);
    void notifyHideRegionSequences (const std::vector<RegionSequence*>& sequences);

private:
    friend class DocumentController;

    /** Drops an object the host is destroying from the selection and the hidden list. */
    void forgetObject (const void* object);

    DocumentController& owningController;
    ViewSelection currentSelection;
    std::vector<RegionSequence*> hiddenSequences;
    bool editorIsOpen = false;
    lyrax::OrderedListenerList<Listener> viewListeners;
};
} // namespace arakit
