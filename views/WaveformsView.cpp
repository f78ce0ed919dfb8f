/*
 * Stacks its child components as full-width rows, shows a text when there are none, and passes
 * wheel and magnify gestures on to an enabled note editor.
 */
#include "views/WaveformsView.h"

#include <algorithm>

void WaveformsView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey);

    if (getNumChildComponents() == 0)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (20.0f));
        g.drawFittedText (emptyText, getLocalBounds(), juce::Justification::centred, 1);
    }
}

void WaveformsView::resized()
{
    int y = 0;
    for (auto* row : getChildren())
    {
        // Rows are cut off at the bottom edge: at height 200 they get 80, 80, 40 and then 0, never
        // a negative height.
        const auto height = std::max (0, std::min (rowHeight, getHeight() - y));
        row->setBounds (0, y, getWidth(), height);
        y += height;
    }
}

void WaveformsView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The position is converted to the note editor's coordinates. Returning here keeps the parent
    // from handling the same gesture again.
    if (m_noteEditor != nullptr && m_noteEditor->isEnabled())
        return m_noteEditor->mouseWheelMove (event.getEventRelativeTo (m_noteEditor), wheel);

    juce::Component::mouseWheelMove (event, wheel);
}

void WaveformsView::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (m_noteEditor != nullptr && m_noteEditor->isEnabled())
        return m_noteEditor->mouseMagnify (event.getEventRelativeTo (m_noteEditor), scaleFactor);

    juce::Component::mouseMagnify (event, scaleFactor);
}
