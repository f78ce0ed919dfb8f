#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace DrumMidi
{
/** A label of the drum mapping dialogs that draws only its text: in the text colour
    (at half alpha while it or a parent is disabled), fitted onto at most two lines
    with 5 px free at the left and the right. No background, no outline. Message thread
    only. */
class MappingDialogLabel : public juce::Label
{
public:
    MappingDialogLabel() = default;
    ~MappingDialogLabel() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingDialogLabel)
};

/** Sets up a label of the mapping dialogs: `text` (no change message), a plain font of
    `height` in the look and feel's default typeface, and clicks passed through to what
    lies below. Justification, colours and editing stay as they are. */
void label (juce::Label& target, const juce::String& text, float height);

/** True when `component` and every parent of it are enabled. */
bool isEnabledWithParents (const juce::Component& component);
} // namespace DrumMidi
