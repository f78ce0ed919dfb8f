#pragma once

#include "views/SvgButton2.h"

/** The switch that plays or mutes a track's audio. */
class SoloButton : public SvgButton2
{
public:
    explicit SoloButton (const juce::String& name)
        : SvgButton2 (name)
    {}
};
