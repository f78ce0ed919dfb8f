#pragma once

#include "platform/arakit/RegionSequence.h"
#include "views/AudioTrackHeader.h"

/** The header of the ARA workspace's track row: an AudioTrackHeader whose name, label
    and colour are those of a host track (a region sequence).

    It follows the host's renames of the track on its label ("No track name" when the
    host takes the name away) and repaints on colour changes. When the host destroys the
    sequence while the header still exists, the header stops listening, forgets the
    sequence and keeps the name, label and colour it last had. Owned by the workspace;
    message thread only.
*/
class AudioTrackHeaderAra : public AudioTrackHeader,
                            private arakit::RegionSequenceListener
{
public:
    /** The label's text when the host takes the track's name away. */
    static constexpr const char* noTrackName = "No track name";

    AudioTrackHeaderAra (PitchModel& model, arakit::RegionSequence* sequence);
    ~AudioTrackHeaderAra() override;

    juce::String GetTrackLabelName() override;
    juce::String getTrackName() override;
    juce::Colour getTrackColor() const override;

    /** The sequence shown; null once the host destroyed it. */
    arakit::RegionSequence* getRegionSequence() const noexcept { return m_regionSequence; }

private:
    void willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                             const arakit::RegionSequenceProperties& newProperties) override;
    void willDestroyRegionSequence (arakit::RegionSequence* sequence) override;

    void setLabel (const juce::String& text);

    arakit::RegionSequence* m_regionSequence;

    JUCE_DECLARE_NON_COPYABLE (AudioTrackHeaderAra)
};
