/*
 * Keeps one active editor among the registered ones and tells listeners when it changes.
 * Registration, JUCE's focus notification and the timer's poll all end in setActiveInternal, which
 * drops repeats, so a focus change seen by two of them is announced once. Removal of the active
 * editor clears it directly, then hands over to the first entry left. The entries hold raw
 * pointers, while the active editor is a SafePointer that turns null when its component is
 * deleted.
 */
#include "model/ActiveEditorRegistry.h"

#include <algorithm>

ActiveEditorRegistry::ActiveEditorRegistry()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ActiveEditorRegistry::~ActiveEditorRegistry()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();
}

void ActiveEditorRegistry::registerEditor (juce::AudioProcessorEditor* editor)
{
    jassert (editor != nullptr); // registering nothing is a caller's mistake
    if (editor == nullptr)
        return;

    // The entry starts with the window's present focus, so the first poll does not take focus it
    // already had for a gain.
    if (! isRegistered (editor))
        entries.add ({ editor, windowHasFocus (*editor) });

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (windowHasFocus (*editor) || focused == editor || editor->isParentOf (focused))
        setActive (editor);

    if (! isTimerRunning())
        startTimer (pollIntervalMilliseconds);
}

void ActiveEditorRegistry::unregisterEditor (juce::AudioProcessorEditor* editor)
{
    // The entry goes before any listener is called, so a callback that looks for this editor no
    // longer finds it registered.
    entries.removeIf ([editor] (const EditorEntry& entry) { return entry.editor == editor; });

    if (editor != nullptr && activeEditor.getComponent() == editor)
    {
        activeEditor = nullptr;
        listeners.call ([] (Listener& l) { l.ActiveEditorChanged (nullptr); });
    }

    if (entries.isEmpty())
        stopTimer();

    // Tested afresh, because a listener told of none above may already have made another editor
    // active.
    if (activeEditor == nullptr && ! entries.isEmpty())
        setActiveInternal (entries.getReference (0).editor);
}

void ActiveEditorRegistry::setActive (juce::Component* component)
{
    if (auto* editor = findRegisteredEditor (component))
        setActiveInternal (editor);
}

juce::AudioProcessorEditor* ActiveEditorRegistry::getActiveEditor() const
{
    return activeEditor.getComponent();
}

void ActiveEditorRegistry::setActiveInternal (juce::AudioProcessorEditor* editor)
{
    // A deleted active editor reads as null here, so passing null after that tells nobody.
    if (activeEditor.getComponent() == editor)
        return;

    activeEditor = editor;
    listeners.call ([editor] (Listener& l) { l.ActiveEditorChanged (editor); });
}

void ActiveEditorRegistry::addListener (Listener* listener)
{
    listeners.add (listener);
}

void ActiveEditorRegistry::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void ActiveEditorRegistry::globalFocusChanged (juce::Component* focusedComponent)
{
    setActive (focusedComponent);
}

void ActiveEditorRegistry::timerCallback()
{
    // An editor becomes active when its window gains focus, not on every poll while it
    // keeps it. Index loop: a listener may register or unregister editors meanwhile.
    for (int i = 0; i < entries.size(); ++i)
    {
        auto* editor = entries.getReference (i).editor;
        const bool focused = editor != nullptr && windowHasFocus (*editor);

        if (focused && ! entries.getReference (i).wasFocused)
            setActiveInternal (editor);

        // The callback may have changed the array, so slot i is checked before it is written. With
        // A and B registered, a listener that removes A moves B into slot 0, and A's focus must
        // not be recorded for B.
        if (i < entries.size() && entries.getReference (i).editor == editor)
            entries.getReference (i).wasFocused = focused;
    }
}

juce::AudioProcessorEditor* ActiveEditorRegistry::findRegisteredEditor (juce::Component* component) const
{
    // The walk starts at the component itself and passes over editors that are not registered
    // here, such as one of another document.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (c); editor != nullptr && isRegistered (editor))
            return editor;

    return nullptr;
}

bool ActiveEditorRegistry::isRegistered (const juce::AudioProcessorEditor* editor) const
{
    return std::any_of (entries.begin(), entries.end(), [editor] (const EditorEntry& entry) { return entry.editor == editor; });
}

bool ActiveEditorRegistry::windowHasFocus (const juce::AudioProcessorEditor& editor)
{
    if (! editor.isShowing())
        return false;

    // The peer of the window that shows the editor, if it is still one of the desktop's.
    auto* peer = editor.getPeer();
    return peer != nullptr && juce::ComponentPeer::isValidPeer (peer) && peer->isFocused();
}
