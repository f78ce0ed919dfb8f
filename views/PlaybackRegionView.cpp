/*
 * Turns notifications about one clip into repaints of the row that draws it. The constructor
 * registers with the waveform source, the audio source, the region and the editor view, and the
 * destructor undoes each registration. The callbacks all end in repaintOwner; those for properties
 * and selection first check that something visible has changed.
 */
#include "views/PlaybackRegionView.h"

#include "platform/arakit/AudioModification.h"
#include "views/RegionSequenceView.h"
#include "views/waveform/WaveformCache.h"

#include <algorithm>

namespace
{
bool nameChanged (const std::optional<juce::String>& oldName, const std::optional<juce::String>& newName)
{
    // When the first test fails, both names are present or both absent, so the second test can
    // dereference the two after checking one. Two absent names count as unchanged.
    return oldName.has_value() != newName.has_value() || (newName.has_value() && *oldName != *newName);
}

bool colourChanged (const std::optional<arakit::Colour>& oldColour, const std::optional<arakit::Colour>& newColour)
{
    return oldColour.has_value() != newColour.has_value() || (newColour.has_value() && *oldColour != *newColour);
}
} // namespace

PlaybackRegionView::PlaybackRegionView (arakit::EditorView* editorView,
                                        arakit::PlaybackRegion* playbackRegion,
                                        WaveformCache* waveformCache,
                                        RegionSequenceView* owner,
                                        juce::Colour trackColour)
    : m_editorView (editorView),
      m_playbackRegion (playbackRegion),
      m_waveformCache (waveformCache),
      m_renderer (owner),
      m_owner (owner),
      m_trackColour (trackColour)
{
    auto& audioSource = m_playbackRegion->getAudioModification().getAudioSource();

    if (m_waveformCache != nullptr)
        m_source = m_waveformCache->getOrCreateWaveform (&audioSource);

    if (m_source != nullptr)
        m_source->addChangeListener (this);

    audioSource.addListener (this);
    m_playbackRegion->addListener (this);

    if (m_editorView != nullptr)
        m_editorView->addListener (this);
}

PlaybackRegionView::~PlaybackRegionView()
{
    // The audio source is reached through the region, so the region must still exist here.
    // RegionSequenceView therefore drops its view in the callbacks that come before a region is
    // removed or destroyed.
    m_playbackRegion->getAudioModification().getAudioSource().removeListener (this);
    m_playbackRegion->removeListener (this);

    if (m_editorView != nullptr)
        m_editorView->removeListener (this);

    if (m_source != nullptr)
        m_source->removeChangeListener (this);

    m_renderer.release();
}

void PlaybackRegionView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaintOwner();
}

void PlaybackRegionView::didEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool)
{
    repaintOwner();
}

void PlaybackRegionView::didUpdatePlaybackRegionContent (arakit::PlaybackRegion*, arakit::ContentUpdateScopes)
{
    repaintOwner();
}

void PlaybackRegionView::willUpdatePlaybackRegionProperties (arakit::PlaybackRegion* region,
                                                             const arakit::PlaybackRegionProperties& newProperties)
{
    // The region still holds its old values in this callback, which makes the comparison possible.
    // repaint only marks the row as dirty, so the painting that follows later reads the new ones.
    const auto named = newProperties.includesName && nameChanged (region->getName(), newProperties.name);
    const auto coloured = newProperties.includesColour && colourChanged (region->getColour(), newProperties.colour);
    const auto moved = region->getStartInPlaybackTime() != newProperties.startInPlaybackTime
                       || region->getDurationInPlaybackTime() != newProperties.durationInPlaybackTime;

    if (named || coloured || moved)
        repaintOwner();
}

void PlaybackRegionView::onNewSelection (const arakit::ViewSelection& selection)
{
    const auto& regions = selection.getPlaybackRegions();
    const auto selected = std::find (regions.begin(), regions.end(), m_playbackRegion) != regions.end();

    // The host reports every new selection; only a clip whose own state flips repaints the row.
    if (selected != m_isSelected)
    {
        m_isSelected = selected;
        repaintOwner();
    }
}

void PlaybackRegionView::repaintOwner()
{
    m_owner->repaint();
}
