/*
 * Ties a click to the mixer pop-up: the callback fetches the current track name and passes it to
 * showFor with the button as the menu's target.
 */
#include "views/PitchTrackMixControlsButton.h"

#include "views/PitchTrackMixControls.h"

PitchTrackMixControlsButton::PitchTrackMixControlsButton (const juce::String& name,
                                                          PitchModel& model,
                                                          std::function<juce::String()> trackNameSource)
    : SvgButton2 (name),
      m_model (model),
      m_trackNameSource (std::move (trackNameSource))
{
    onClick = [this] { PitchTrackMixControls::showFor (m_model, m_trackNameSource(), *this); };
}
