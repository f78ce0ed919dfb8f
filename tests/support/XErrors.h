#pragma once

namespace lyrax::test
{
/** Sets an X error handler that reports each error and lets it pass. A plug-in's host sets
    one; a test program must set its own, else Xlib's default handler ends the program at
    the first error. Errors are expected here: the test programs share one display, and
    asking about a window of another program that has just closed it fails. JUCE ignores
    the answer of such a request. */
void letXErrorsPass();
} // namespace lyrax::test
