#pragma once

#include "ui/LyraxLookAndFeel.h"

/** Keeps the program's one look and feel installed as JUCE's default while anything
    holds it.

    Only ever made through juce::SharedResourcePointer<DefaultLookAndFeel>: the first
    holder (a per-document state or a plug-in editor) builds and installs it, later
    holders share it, and the last one to let go uninstalls and destroys it. Built and
    destroyed on the message thread.
*/
class DefaultLookAndFeel
{
public:
    DefaultLookAndFeel();
    ~DefaultLookAndFeel();

    LyraxLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (DefaultLookAndFeel)
};
