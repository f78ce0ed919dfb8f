/*
 * Feeds a track header from a host's region sequence. While the sequence lives, name and colour
 * are read from it on demand, and the update callback changes only what is on screen. Before the
 * sequence goes, its last values are copied into the base class's fields and the pointer is
 * cleared; from then on the null pointer makes the getters return those copies.
 */
#include "views/AudioTrackHeaderAra.h"

#include "ara/LyraxDocumentController.h"
#include "ara/TrackName.h"

#include <cstring>

namespace
{
bool sameBits (float a, float b)
{
    // Comparing bits makes a NaN equal to an identical NaN, while 0.0 and -0.0 count as different.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

AudioTrackHeaderAra::AudioTrackHeaderAra (PitchModel& model, arakit::RegionSequence* sequence)
    : AudioTrackHeader (model, lyrax::ara::TrackName (sequence), juce::Colours::lightblue),
      m_regionSequence (sequence)
{
    // Replaces the "Track" that the base constructor put there, since it could not reach this
    // class's GetTrackLabelName.
    setLabel (lyrax::ara::DisplayName (sequence));

    if (m_regionSequence != nullptr)
    {
        // Replaces the light blue given to the base, which stays only for a header without a
        // sequence.
        m_trackColour = getTrackColor();
        m_regionSequence->addListener (this);
    }
}

AudioTrackHeaderAra::~AudioTrackHeaderAra()
{
    if (m_regionSequence != nullptr)
        m_regionSequence->removeListener (this);
}

juce::String AudioTrackHeaderAra::GetTrackLabelName()
{
    if (m_regionSequence == nullptr)
        return m_nameLabel.getText();

    return lyrax::ara::DisplayName (m_regionSequence);
}

juce::String AudioTrackHeaderAra::getTrackName()
{
    // Stores the name as well as returning it, because the base's onShowLayer reads m_trackName
    // directly.
    if (m_regionSequence != nullptr)
        m_trackName = lyrax::ara::TrackName (m_regionSequence);

    return m_trackName;
}

juce::Colour AudioTrackHeaderAra::getTrackColor() const
{
    if (m_regionSequence == nullptr)
        return m_trackColour;

    const auto& colour = m_regionSequence->getColour();
    return colour.has_value() ? LyraxDocumentController::colourFromHost (*colour) : juce::Colours::lightgrey;
}

void AudioTrackHeaderAra::willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                                              const arakit::RegionSequenceProperties& newProperties)
{
    if (sequence != m_regionSequence)
        return;

    // The callback comes before the change, so the sequence still gives the old values to compare
    // with. The optionals are only dereferenced when both hold a value.
    const auto& oldName = sequence->getName();
    const auto& newName = newProperties.name;

    // A host that sends no name or colour says nothing about them.
    if (newProperties.includesName
        && (oldName.has_value() != newName.has_value() || (newName.has_value() && *oldName != *newName)))
        setLabel (newName.has_value() ? *newName : juce::String (noTrackName));

    const auto& oldColour = sequence->getColour();
    const auto& newColour = newProperties.colour;
    const auto colourChanged = newProperties.includesColour
                               && (oldColour.has_value() != newColour.has_value()
                                   || (newColour.has_value()
                                       && ! (sameBits (oldColour->r, newColour->r) && sameBits (oldColour->g, newColour->g)
                                             && sameBits (oldColour->b, newColour->b))));

    if (colourChanged)
    {
        if (newColour.has_value())
            m_trackColour = LyraxDocumentController::colourFromHost (*newColour);
        else
            m_trackColour = juce::Colours::lightgrey;
        repaint();
    }
}

void AudioTrackHeaderAra::willDestroyRegionSequence (arakit::RegionSequence* sequence)
{
    if (sequence != m_regionSequence)
        return;

    // Keep what the header shows; nothing may read the sequence from now on.
    m_trackName = lyrax::ara::TrackName (sequence);
    // The colour must be read before the pointer is cleared: with a null sequence getTrackColor
    // would return the old m_trackColour.
    m_trackColour = getTrackColor();
    sequence->removeListener (this);
    // The null pointer also keeps the destructor from removing the listener from a destroyed
    // sequence.
    m_regionSequence = nullptr;
}

void AudioTrackHeaderAra::setLabel (const juce::String& text)
{
    m_nameLabel.setText (text, juce::dontSendNotification);
    m_nameLabel.setTooltip (text);
}
