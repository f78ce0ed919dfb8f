/*
 * Holds a region's placement twice, as a range in its audio modification and as a range in the
 * song, and answers queries from the stored host properties. There are no public setters: the
 * document controller, as a friend, can reach the properties and the listener list.
 */
#pragma once

#include "base/OrderedListenerList.h"
#include "platform/arakit/ModelObject.h"
#include "platform/arakit/ModelProperties.h"
#include "platform/arakit/PlaybackRegionListener.h"

namespace arakit
{
class AudioModification;

/** A clip: part of an audio modification placed on the song's timeline, in a region
    sequence. Times are in seconds. Message thread only. */
class PlaybackRegion : public ModelObject
{
public:
    PlaybackRegion (AudioModification& audioModification, HostRef reference);

    AudioModification& getAudioModification() const noexcept { return owningModification; }
    // Null until properties naming a sequence have been stored.
    RegionSequence* getRegionSequence() const noexcept { return hostProperties.regionSequence; }

    double getStartInPlaybackTime() const noexcept { return hostProperties.startInPlaybackTime; }
    double getDurationInPlaybackTime() const noexcept { return hostProperties.durationInPlaybackTime; }
    // Derived on each call, so it follows any property change: a start of 10.0 and a duration of
    // 4.0 give 14.0, the first moment after the region.
    double getEndInPlaybackTime() const noexcept { return hostProperties.startInPlaybackTime + hostProperties.durationInPlaybackTime; }

    double getStartInAudioModificationTime() const noexcept { return hostProperties.startInModificationTime; }
    double getDurationInAudioModificationTime() const noexcept { return hostProperties.durationInModificationTime; }
    // Uses the modification's own start and duration, which are stored apart from the playback
    // pair and may differ in length.
    double getEndInAudioModificationTime() const noexcept { return hostProperties.startInModificationTime + hostProperties.durationInModificationTime; }

    const std::optional<juce::String>& getName() const noexcept { return hostProperties.name; }
    const std::optional<Colour>& getColour() const noexcept { return hostProperties.colour; }

    void addListener (PlaybackRegionListener* listener) { listenerList.add (listener); }
    void removeListener (PlaybackRegionListener* listener) { listenerList.remove (listener); }

private:
    friend class DocumentController;

    // A reference fixed at construction, so a region never moves to another modification.
    AudioModification& owningModification;
    PlaybackRegionProperties hostProperties;
    lyrax::OrderedListenerList<PlaybackRegionListener> listenerList;
};
} // namespace arakit
