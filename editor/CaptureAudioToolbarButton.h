#pragma once

#include "editor/TextToolbarButton.h"

/** The non-ARA editor's capture switch: a recording dot and "Capture Audio", or "Stop
    Capture" while it is on. Toggles on click; owned by the toolbar. Message thread
    only. */
class CaptureAudioToolbarButton : public TextToolbarButton
{
public:
    static constexpr int toolbarItemId = 2;

    CaptureAudioToolbarButton();
    ~CaptureAudioToolbarButton() override;

    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureAudioToolbarButton)
};
