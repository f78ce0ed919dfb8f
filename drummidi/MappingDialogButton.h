#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace DrumMidi
{
/** A flat rounded button of the drum mapping dialogs.

    Two switches on the component choose its variant: the property "mappingPrimary"
    (true: filled with the accent, caption black or white by the body's perceived
    brightness) and the component name "Text" (no body and no outline until hovered).
    Hover brightens the body by 0.08, a press then darkens it by 0.1; while it or a
    parent is disabled, body, outline and caption are drawn at 0.45 of their alpha.
    Message thread only.
*/
class MappingDialogButton : public juce::TextButton
{
public:
    /** `caption` becomes both the component name and the button text. */
    explicit MappingDialogButton (const juce::String& caption = {});
    ~MappingDialogButton() override;

    /** The caption colour of a primary button on `body`: opaque black when its perceived
        brightness (the square root of 0.241 R² + 0.691 G² + 0.068 B², channels 0..1) is
        at least 0.5, else opaque white. */
    static juce::Colour primaryCaptionColour (juce::Colour body);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingDialogButton)
};

/** Marks `button` as the primary button of its dialog (property "mappingPrimary"). */
void primaryButton (juce::TextButton& button);
} // namespace DrumMidi
