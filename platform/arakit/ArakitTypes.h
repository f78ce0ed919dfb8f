#pragma once

#include <cstdint>

/** The vocabulary shared by the ARA layer and the hosts that drive it. */
namespace arakit
{
/** The host's opaque reference to one of its own objects (an audio source, an audio
    reader, an archive, ...). The plug-in side never looks inside it; 0 means none. */
using HostRef = std::uintptr_t;

/** A colour as hosts give it: red, green and blue from 0 to 1. */
struct Colour
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    bool operator== (const Colour& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!= (const Colour& other) const { return ! operator== (other); }
};

/** A range of time in seconds, given as start and duration. */
struct TimeRange
{
    double start = 0.0;
    double duration = 0.0;
};

/** The kinds of content that host and plug-in exchange; the values are those of the
    interface and are written as such by hosts. */
enum class ContentType : std::int32_t
{
    notes = 10,
    tempoEntries = 20,
    barSignatures = 21,
    keySignatures = 42
};

/** How trustworthy a piece of content is. */
enum class ContentGrade : std::int32_t
{
    initial = 0,
    detected = 1,
    adjusted = 2,
    approved = 3
};

/** The stages of an audio source's analysis that a plug-in reports to its host. */
enum class AnalysisProgressState : std::int32_t
{
    started = 0,
    updated = 1,
    completed = 2
};
} // namespace arakit
