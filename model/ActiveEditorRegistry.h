#pragma once

#include "base/OrderedListenerList.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The editors open on one document and which of them is active: the one the user last
    focused, or whose window last gained keyboard focus.

    It learns of focus from JUCE's process-wide focus notification and from a poll of
    each registered editor's window every 83 ms while any editor is registered. Owned by
    the per-document state; editors register when they open and must unregister before
    they are destroyed. Message thread only.
*/
class ActiveEditorRegistry : private juce::FocusChangeListener, private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The active editor changed to `editor`, or to none. */
        virtual void ActiveEditorChanged (juce::AudioProcessorEditor* editor) { juce::ignoreUnused (editor); }
    };

    struct EditorEntry
    {
        juce::AudioProcessorEditor* editor = nullptr; // not owned
        bool wasFocused = false;                      // its window had focus at the last look
    };

    static constexpr int pollIntervalMilliseconds = 83;

    ActiveEditorRegistry();
    ~ActiveEditorRegistry() override;

    /** Adds `editor` once; makes it active when its window or a component inside it has
        keyboard focus; starts the poll. */
    void registerEditor (juce::AudioProcessorEditor* editor);

    /** Removes `editor`. When it was active the listeners hear none, then the first
        remaining editor becomes active; the poll stops with the last editor. */
    void unregisterEditor (juce::AudioProcessorEditor* editor);

    /** Makes active the registered editor that is `component` or holds it; a component
        outside every registered editor changes nothing. */
    void setActive (juce::Component* component);

    /** The active editor, or none (also once the active editor has been deleted). */
    juce::AudioProcessorEditor* getActiveEditor() const;

    /** Stores `editor` (or none) as the active editor and tells the listeners, unless it
        is the active editor already. */
    void setActiveInternal (juce::AudioProcessorEditor* editor);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void timerCallback() override;

    juce::AudioProcessorEditor* findRegisteredEditor (juce::Component* component) const;
    bool isRegistered (const juce::AudioProcessorEditor* editor) const;
    static bool windowHasFocus (const juce::AudioProcessorEditor& editor);

    juce::Array<EditorEntry> entries;
    juce::Component::SafePointer<juce::AudioProcessorEditor> activeEditor;
    lyrax::OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (ActiveEditorRegistry)
};
