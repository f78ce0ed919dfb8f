/*
 * Installs a process-wide Xlib error handler that prints an error's text and request code to
 * standard error and then returns, so that the program goes on.
 */
#include "tests/support/XErrors.h"

#include <X11/Xlib.h>

#include <iostream>

namespace lyrax::test
{
namespace
{
    int reportXError (Display* display, XErrorEvent* event)
    {
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        std::cerr << "X error ignored: " << text << " (request " << static_cast<int> (event->request_code) << ")"
                  << std::endl;
        return 0;
    }
} // namespace

void letXErrorsPass()
{
    XSetErrorHandler (reportXError);
}
} // namespace lyrax::test
