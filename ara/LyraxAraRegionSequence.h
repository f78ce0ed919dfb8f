#pragma once

#include "platform/arakit/RegionSequence.h"

#include <juce_core/juce_core.h>

#include <memory>

/** A region sequence (a host track) with the names the program gives it.

    It keeps the placeholder name given when its host name was first found empty, the
    last track name computed for it with the display name that belongs to it, and its
    track identity (32 lower-case hexadecimal digits, random). The naming functions of
    TrackName.h read and write these; the restore of an archive may adopt an archived
    identity. Each string is replaced and read whole, so any thread may read them while
    the message thread renames the track.
*/
class LyraxAraRegionSequence : public arakit::RegionSequence
{
public:
    LyraxAraRegionSequence (arakit::Document& document, arakit::HostRef reference);

    juce::String getUnnamedTrackName() const { return unnamedTrackName.load(); }
    juce::String getTrackName() const { return trackName.load(); }
    juce::String getDisplayName() const { return displayName.load(); }
    juce::String getTrackIdentity() const { return trackIdentity.load(); }

    void setUnnamedTrackName (const juce::String& name) const { unnamedTrackName.store (name); }
    void setTrackName (const juce::String& name) const { trackName.store (name); }
    void setDisplayName (const juce::String& name) const { displayName.store (name); }
    void setTrackIdentity (const juce::String& identity) { trackIdentity.store (identity); }

private:
    /** A string exchanged and loaded atomically as a whole. */
    class SharedString
    {
    public:
        explicit SharedString (const juce::String& initial = {});
        juce::String load() const;
        void store (const juce::String& value);

    private:
        std::shared_ptr<const juce::String> value;
    };

    // The cache belongs to the naming functions, which take sequences as const.
    mutable SharedString unnamedTrackName;
    mutable SharedString trackName;
    mutable SharedString displayName;
    SharedString trackIdentity;
};
