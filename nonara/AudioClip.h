#pragma once

#include <juce_core/juce_core.h>

/** One captured clip of a track without ARA: a WAV file in the capture folder and its
    place on the host timeline. Made once when the clip is added and never changed; held
    by std::shared_ptr by the non-ARA state and whoever reads it. */
struct AudioClip
{
    juce::String name;  ///< file name inside the capture folder; also the clip's name in the track model
    double start = 0.0; ///< seconds on the host timeline
    double end = 0.0;   ///< seconds: start plus the captured length
};
