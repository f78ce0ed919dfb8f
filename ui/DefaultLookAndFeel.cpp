#include "ui/DefaultLookAndFeel.h"

DefaultLookAndFeel::DefaultLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

DefaultLookAndFeel::~DefaultLookAndFeel()
{
    // Once the message manager is gone the process is ending and the desktop with it.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
