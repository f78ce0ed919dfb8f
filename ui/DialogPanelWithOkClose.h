#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The content of a dialog window: a content component above a strip with "Ok" and
    "Cancel".

    Ok (its button or Return) asks `closeCallback` with true, Cancel (its button or
    Escape) with false; when the callback agrees, the nearest dialog window ends its
    modal state with 1 for Ok and 0 for Cancel. A focused widget that uses Return or
    Escape itself (a text field) keeps it. Once the dialog has been closed, further
    clicks do nothing. Message thread only.
*/
class DialogPanelWithOkClose : public juce::Component
{
public:
    /** Takes over `content`. The panel sizes itself to the content plus `borderSize` on
        every side and the button strip below. A hidden button takes no place in the
        strip. */
    DialogPanelWithOkClose (juce::Component* content, int borderSize, juce::Colour background, bool showOkButton, bool showCancelButton);
    ~DialogPanelWithOkClose() override;

    /** Asked on Ok (true) and Cancel (false); false keeps the dialog open. Without a
        callback the dialog closes. */
    std::function<bool (bool)> closeCallback;

    juce::Component* getContentComponent() const noexcept { return contentComponent.get(); }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    /** The height of the button strip below the content. */
    static constexpr int buttonStripHeight = 50;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void close (bool ok);

    std::unique_ptr<juce::Component> contentComponent;
    juce::TextButton okButton;
    juce::TextButton cancelButton;
    juce::Colour backgroundColour;
    int borderSize;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogPanelWithOkClose)
};
