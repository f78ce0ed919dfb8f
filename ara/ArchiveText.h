#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Strings from saved data (the document archive, the result blocks): UTF-8 followed by
    one zero byte, read only when they are valid UTF-8.

    JUCE keeps the bytes of a string made from UTF-8 as they are, and several of its
    string operations step over a multi-byte sequence by its lead byte alone, so a string
    holding a broken sequence at its end would be read past its end. Such a string is
    refused here, before it becomes a juce::String.

    Stateless; any thread.
*/
struct ArchiveText
{
    /** Reads the bytes up to and including the first zero byte (or the end of the stream,
        which the caller's stream must notice). True with `text` set when they are valid
        UTF-8; false, leaving `text` empty, when not. */
    static bool read (juce::InputStream& input, juce::String& text);

    /** Whether the bytes are well-formed UTF-8: no stray continuation bytes, no
        truncated, overlong or surrogate sequences, nothing above U+10FFFF. */
    static bool isValidUtf8 (const char* bytes, size_t size) noexcept;
};
