#pragma once

#include "views/SvgButton2.h"

/** The switch that plays or mutes a track's notes through the sampler. */
class MidiPlayButton : public SvgButton2
{
public:
    explicit MidiPlayButton (const juce::String& name)
        : SvgButton2 (name)
    {}
};
