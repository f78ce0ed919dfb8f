#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small rounded label that the user drags MIDI out of the plug-in with.

    At a mouse-down it asks `getFileToDrag` for the file (which writes it) and, when the
    answer is a path, starts an external drag of that one file, not movable, with this
    label as the source. Enabled means the label and all its parents are enabled; a
    disabled label draws grey and starts nothing. Message thread only.
*/
class MidiDragSourceControl : public juce::Label
{
public:
    /** Starts an external drag: files, whether they may be moved, the source component
        and the completion callback; returns whether a drag started. */
    using DragLauncher = std::function<bool (const juce::StringArray&, bool, juce::Component*, std::function<void()>)>;

    MidiDragSourceControl();
    ~MidiDragSourceControl() override;

    /** The full path of the file to drag, written by the call; empty when there is none. */
    std::function<juce::String()> getFileToDrag;

    /** How the drag is started; the system's drag and drop of files unless replaced. */
    DragLauncher launchDrag;

    /** The text drawn when the label's text is empty. */
    static constexpr const char* defaultText = "Drag MIDI";

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragSourceControl)
};
