#include "tests/noteeditor/XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lyrax::test::XTestPointer
{
namespace
{
    /** A connection of our own, so that the fake input does not wait on the framework's. */
    Display* display()
    {
        static Display* connection = XOpenDisplay (nullptr);
        return connection;
    }

    void sync()
    {
        XSync (display(), False);
    }
} // namespace

bool isAvailable()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display() != nullptr && XTestQueryExtension (display(), &event, &error, &major, &minor) != 0;
}

void moveTo (int x, int y)
{
    XTestFakeMotionEvent (display(), -1, x, y, CurrentTime);
    sync();
}

void pressLeft()
{
    XTestFakeButtonEvent (display(), 1, True, CurrentTime);
    sync();
}

void releaseLeft()
{
    XTestFakeButtonEvent (display(), 1, False, CurrentTime);
    sync();
}
} // namespace lyrax::test::XTestPointer
