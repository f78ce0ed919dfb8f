#pragma once

#include <cstdint>

namespace arakit
{
/** Which aspects of a piece of content a change touches.

    Stored as the interface's flags, each of which says that one aspect *remains
    unchanged*: 0 means everything changed, 0x1f that nothing did. Plain value type.
*/
class ContentUpdateScopes
{
public:
    enum Flag : std::uint32_t
    {
        samplesAreNotAffected = 0x01,
        notesAreNotAffected = 0x02,
        timingIsNotAffected = 0x04,
        tuningIsNotAffected = 0x08,
        harmonicsAreNotAffected = 0x10
    };

    constexpr ContentUpdateScopes() = default;
    constexpr explicit ContentUpdateScopes (std::uint32_t remainsUnchangedFlags)
        : flags (remainsUnchangedFlags & allFlags)
    {}

    static constexpr ContentUpdateScopes everythingIsAffected() { return ContentUpdateScopes (0); }
    static constexpr ContentUpdateScopes nothingIsAffected() { return ContentUpdateScopes (allFlags); }

    constexpr std::uint32_t getFlags() const { return flags; }

    constexpr bool affectSamples() const { return (flags & samplesAreNotAffected) == 0; }
    constexpr bool affectNotes() const { return (flags & notesAreNotAffected) == 0; }
    constexpr bool affectTiming() const { return (flags & timingIsNotAffected) == 0; }
    constexpr bool affectTuning() const { return (flags & tuningIsNotAffected) == 0; }
    constexpr bool affectHarmonics() const { return (flags & harmonicsAreNotAffected) == 0; }

    /** The scopes of two changes taken together: an aspect is affected when either change affects it. */
    constexpr ContentUpdateScopes operator+ (ContentUpdateScopes other) const { return ContentUpdateScopes (flags & other.flags); }

    constexpr bool operator== (ContentUpdateScopes other) const { return flags == other.flags; }
    constexpr bool operator!= (ContentUpdateScopes other) const { return flags != other.flags; }

private:
    static constexpr std::uint32_t allFlags = 0x1f;
    std::uint32_t flags = 0;
};
} // namespace arakit
