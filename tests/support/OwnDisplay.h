#pragma once

#include <sys/types.h>

namespace lyrax::test
{
/** An X server of the test program's own. Tests that need the display to themselves
    (see tests/CMakeLists.txt) run with LYRAX_OWN_DISPLAY set: the program starts the
    server before it opens any window and points DISPLAY at it, so no other test
    program's window takes the focus or covers one of ours. The server ends with this
    object, or with the program if the program dies. */
class OwnDisplay
{
public:
    OwnDisplay() = default;
    ~OwnDisplay();
    OwnDisplay (const OwnDisplay&) = delete;
    OwnDisplay& operator= (const OwnDisplay&) = delete;

    /** Starts the server when LYRAX_OWN_DISPLAY is set; false if it was asked for and
        could not start. Call before any thread or window exists. */
    bool startIfAsked();

private:
    pid_t server = -1;
};
} // namespace lyrax::test
