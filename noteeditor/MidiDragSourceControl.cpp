/*
 * Draws the drag label and, on a mouse-down, turns the path from one callback into an external
 * drag started by another. The constructor installs the system launcher; replacing it changes how
 * drags start without touching the mouse handling.
 */
#include "noteeditor/MidiDragSourceControl.h"

#include "ui/LyraxColourIds.h"

namespace
{
constexpr float cornerSize = 4.0f;
constexpr float brightestDisabledGrey = 0.7f;
} // namespace

MidiDragSourceControl::MidiDragSourceControl()
    : launchDrag ([] (const juce::StringArray& files, bool canMoveFiles, juce::Component* source, std::function<void()> callback) {
          return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, source, std::move (callback));
      })
{
}

MidiDragSourceControl::~MidiDragSourceControl()
{
    getFileToDrag = nullptr;
}

void MidiDragSourceControl::paint (juce::Graphics& g)
{
    const auto accent = findColour (LyraxColourIds::accentColourId);
    if (isEnabled())
    {
        g.setColour (accent);
    }
    else
    {
        // The accent's brightness as a grey level, never lighter than 0.7.
        const auto largest = std::max ({ accent.getRed(), accent.getGreen(), accent.getBlue() });
        // The largest channel is scaled to 0..1 and then capped: 102 gives 0.4, while 255 gives
        // 1.0 and is drawn as 0.7.
        g.setColour (juce::Colour::greyLevel (std::min (largest / 255.0f, brightestDisabledGrey)));
    }
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    g.setColour (juce::Colours::black);
    g.setFont (getFont());
    // The default text is only drawn, so getText() stays empty.
    const auto text = getText().isEmpty() ? juce::String (defaultText) : getText();
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

void MidiDragSourceControl::mouseEnter (const juce::MouseEvent&)
{
    if (isEnabled())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void MidiDragSourceControl::mouseExit (const juce::MouseEvent&)
{
    if (isEnabled())
        setMouseCursor (juce::MouseCursor::ParentCursor);
}

void MidiDragSourceControl::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled() || getFileToDrag == nullptr)
        return;

    // The path is fetched at the press itself, before any movement. An empty path means no drag
    // starts.
    const auto path = getFileToDrag();
    if (path.isNotEmpty() && launchDrag != nullptr)
        launchDrag (juce::StringArray (path), false, this, nullptr);
}
