#pragma once

namespace arakit
{
class RegionSequence;
class PlaybackRegion;
struct RegionSequenceProperties;

/** Notifications about a region sequence (a track). Every operation has an empty
    default. Called on the message thread, after the document controller. */
class RegionSequenceListener
{
public:
    virtual ~RegionSequenceListener() = default;

    /** The new properties are stored after this returns and before the "did" call. */
    virtual void willUpdateRegionSequenceProperties (RegionSequence*, const RegionSequenceProperties& /* newProperties */) {}
    virtual void didUpdateRegionSequenceProperties (RegionSequence*) {}

    virtual void didAddPlaybackRegionToRegionSequence (RegionSequence*, PlaybackRegion*) {}

    /** Sent while the region is still in the sequence. */
    virtual void willRemovePlaybackRegionFromRegionSequence (RegionSequence*, PlaybackRegion*) {}

    virtual void willDestroyRegionSequence (RegionSequence*) {}
};
} // namespace arakit
