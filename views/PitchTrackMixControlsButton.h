#pragma once

#include "model/PitchModel.h"
#include "views/SvgButton2.h"

#include <functional>

/** The header button that opens the track's pop-up mixer (PitchTrackMixControls) above
    itself. The track is named at each click by the name source. Message thread only.
*/
class PitchTrackMixControlsButton : public SvgButton2
{
public:
    /** @param trackNameSource  gives the name of the track to mix at the moment of a click */
    PitchTrackMixControlsButton (const juce::String& name, PitchModel& model, std::function<juce::String()> trackNameSource);

private:
    PitchModel& m_model;
    std::function<juce::String()> m_trackNameSource;
};
