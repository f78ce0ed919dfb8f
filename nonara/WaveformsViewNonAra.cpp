/*
 * Stacks the lanes from the top and passes wheel and pinch gestures on to another component.
 */
#include "nonara/WaveformsViewNonAra.h"

WaveformsViewNonAra::WaveformsViewNonAra() = default;
WaveformsViewNonAra::~WaveformsViewNonAra() = default;

void WaveformsViewNonAra::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey);

    if (getNumChildComponents() == 0)
    {
        g.setColour (juce::Colours::white);
        g.setFont (20.0f);
        g.drawFittedText (hintText, getLocalBounds(), juce::Justification::centred, 1);
    }
}

void WaveformsViewNonAra::resized()
{
    int y = 0;
    for (auto* lane : getChildren())
    {
        // The last lanes shrink to what is left: in 200 pixels, three lanes get 80, 80 and 40, and
        // a fourth gets 0.
        const auto height = std::min (laneHeight, std::max (0, getHeight() - y));
        lane->setBounds (0, y, getWidth(), height);
        y += height;
    }
}

void WaveformsViewNonAra::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The pointer turns null when the target is deleted. The event is converted to the target's
    // coordinates, so that a zoom centred on the mouse can use its position.
    if (auto* target = m_wheelTarget.getComponent(); target != nullptr && target->isEnabled())
        target->mouseWheelMove (event.getEventRelativeTo (target), wheel);
    else
        juce::Component::mouseWheelMove (event, wheel);
}

void WaveformsViewNonAra::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (auto* target = m_wheelTarget.getComponent(); target != nullptr && target->isEnabled())
        target->mouseMagnify (event.getEventRelativeTo (target), scaleFactor);
    else
        juce::Component::mouseMagnify (event, scaleFactor);
}
