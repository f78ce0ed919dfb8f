#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <cstdint>
#include <limits>

/** The event records of the content that host and plug-in exchange, in the memory
    layout of the interface: 4-byte packing, so a note is 44 bytes. A content reader
    hands out pointers to records of the type that belongs to its content type. */
namespace arakit
{
#pragma pack(push, 4)

/** One note (content type notes). Positions and durations are in seconds. */
struct ContentNote
{
    float frequency;          // Hz; invalidFrequency when the note has no pitch
    std::int32_t pitchNumber; // MIDI note number; invalidPitchNumber when unknown
    float volume;             // 0 .. 1
    double startPosition;
    double attackDuration;
    double noteDuration;
    double signalDuration;
};

/** One tempo map point (content type tempo entries): a time and the quarter-note
    position the song has reached at that time. */
struct ContentTempoEntry
{
    double timePosition;
    double quarterPosition;
};

/** A time signature that starts at a quarter-note position (content type bar signatures). */
struct ContentBarSignature
{
    std::int32_t numerator;
    std::int32_t denominator;
    double position;
};

/** A key that starts at a quarter-note position (content type key signatures). `root`
    is an index on the circle of fifths (0 = C, 1 = G, -1 = F); `intervals` marks, for
    each semitone 0 to 11 above the root, whether the scale uses it (non-zero = used);
    `name` is the host's name of the key and may be null. */
struct ContentKeySignature
{
    std::int32_t root;
    std::uint8_t intervals[12];
    const char* name;
    double position;
};

#pragma pack(pop)

static_assert (sizeof (ContentNote) == 44, "a note record is 44 bytes in the interface layout");

constexpr float invalidFrequency = 0.0f;
constexpr std::int32_t invalidPitchNumber = std::numeric_limits<std::int32_t>::min();

/** The record that stands for "no note", returned for indexes outside a reader's range. */
constexpr ContentNote invalidContentNote { invalidFrequency, invalidPitchNumber, 0.0f, 0.0, 0.0, 0.0, 0.0 };

/** The content type whose events are records of the given type. */
template <typename Record>
struct ContentTypeOf;

template <>
struct ContentTypeOf<ContentNote>
{
    static constexpr ContentType value = ContentType::notes;
};

template <>
struct ContentTypeOf<ContentTempoEntry>
{
    static constexpr ContentType value = ContentType::tempoEntries;
};

template <>
struct ContentTypeOf<ContentBarSignature>
{
    static constexpr ContentType value = ContentType::barSignatures;
};

template <>
struct ContentTypeOf<ContentKeySignature>
{
    static constexpr ContentType value = ContentType::keySignatures;
};
} // namespace arakit
