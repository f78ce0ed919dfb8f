/*
 * Creates, reuses and replaces the dialog window around a mapping editor. The caller's pointer
 * owns the window and the window owns the editor. The close button only asks the editor, which
 * calls onClose once it agrees; that hides the window, and the next opening destroys it.
 */
#include "drummidi/MappingDialogWindow.h"

#include "drummidi/MappingEditorComponent.h"

namespace DrumMidi
{
namespace
{
    class MappingDialogWindow : public juce::DialogWindow
    {
    public:
        MappingDialogWindow (MappingStore& store, SelectionSettings selection, juce::Component& owner)
            : juce::DialogWindow ("Drum Mapping", owner.findColour (juce::ResizableWindow::backgroundColourId), true, false, 1.0f)
        {
            setLookAndFeel (&owner.getLookAndFeel());
            setUsingNativeTitleBar (true);

            auto* editor = new MappingEditorComponent (store, std::move (selection));
            // The second argument fits the window to the editor's size, which the centring below
            // relies on.
            setContentOwned (editor, true);
            setResizable (false, false);
            editor->onClose = [safeThis = juce::Component::SafePointer<MappingDialogWindow> (this)] {
                // Hidden, not deleted: the editor is still running the code that called onClose,
                // and deleting the window would destroy it.
                if (auto* window = safeThis.getComponent())
                    window->setVisible (false);
            };

            addToDesktop();
            centreAroundComponent (&owner, getWidth(), getHeight());
            setAlwaysOnTop (true);
            setVisible (true);
            toFront (true);
        }

        ~MappingDialogWindow() override
        {
            // Lets go of the owner's look and feel before the base classes are destroyed.
            setLookAndFeel (nullptr);
        }

        void closeButtonPressed() override
        {
            if (auto* editor = getMappingEditor (this))
                editor->RequestClose();
        }
    };
} // namespace

MappingEditorComponent* getMappingEditor (juce::DialogWindow* window)
{
    return window != nullptr ? dynamic_cast<MappingEditorComponent*> (window->getContentComponent()) : nullptr;
}

void openMappingDialog (std::unique_ptr<juce::DialogWindow>& window, MappingStore& store, SelectionSettings selection,
                        juce::Component& owner)
{
    if (window != nullptr && window->isVisible())
    {
        window->toFront (true);
        return;
    }

    // Destroys the hidden window first; assignment alone would build the new one while the old
    // still existed.
    window.reset();
    window = std::make_unique<MappingDialogWindow> (store, std::move (selection), owner);
}

void openMappingDialog (std::unique_ptr<juce::DialogWindow>& window, AppSettings& settings, juce::Component& owner)
{
    openMappingDialog (window, MappingStore::Default(), SettingsFor (settings), owner);
}
} // namespace DrumMidi
