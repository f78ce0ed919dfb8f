#pragma once

namespace lyrax::test
{
/** The X server's own pointer moved and its left button pressed and released through the
    XTest extension, as a person would: the events reach every client, pointer grabs
    included (which input sent through a window's peer cannot reach). Screen pixels.
    Each call waits until the server has handled it. Message thread only. */
namespace XTestPointer
{
    bool isAvailable();
    void moveTo (int x, int y);
    void pressLeft();
    void releaseLeft();
} // namespace XTestPointer
} // namespace lyrax::test
