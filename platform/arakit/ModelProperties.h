#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The properties the host gives each object of the model graph, when it creates the
    object and whenever it updates it. Names and colours may be missing. The region
    sequence and playback region records gained their name and colour late: a host may
    send them without those fields (includesName / includesColour false), in which case
    the fields say nothing about the object. */
namespace arakit
{
class MusicalContext;
class RegionSequence;

struct DocumentProperties
{
    std::optional<juce::String> name;
};

struct MusicalContextProperties
{
    std::optional<juce::String> name;
    int orderIndex = 0;
    std::optional<Colour> colour;
};

struct RegionSequenceProperties
{
    std::optional<juce::String> name;
    int orderIndex = 0;
    MusicalContext* musicalContext = nullptr;
    std::optional<Colour> colour;
    bool includesName = true;
    bool includesColour = true;
};

struct AudioSourceProperties
{
    std::optional<juce::String> name;
    juce::String persistentID;
    juce::int64 sampleCount = 0;
    double sampleRate = 44100.0;
    int channelCount = 1;
    bool merits64BitSamples = false;
};

struct AudioModificationProperties
{
    std::optional<juce::String> name;
    juce::String persistentID;
};

/** Times are in seconds: the region plays [startInModificationTime, + durationInModificationTime)
    of its audio modification at [startInPlaybackTime, + durationInPlaybackTime) of the song. */
struct PlaybackRegionProperties
{
    double startInModificationTime = 0.0;
    double durationInModificationTime = 0.0;
    double startInPlaybackTime = 0.0;
    double durationInPlaybackTime = 0.0;
    RegionSequence* regionSequence = nullptr;
    std::optional<juce::String> name;
    std::optional<Colour> colour;
    bool includesName = true;
    bool includesColour = true;
};
} // namespace arakit
