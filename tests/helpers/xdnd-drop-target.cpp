// A drop target for the drag-out test, in plain Xlib: a top-level window at the given
// place that announces XDND (XdndAware, version 5), accepts "text/uri-list" as a copy,
// converts the selection when the drop comes, writes the URIs it received to the output
// file and answers XdndFinished.
//
//     xdnd-drop-target OUTPUT X Y
//
// OUTPUT first gets the line "ready" once the window is mapped; after a drop it holds
// "ready", then one line per URI and the line "done". Exits after the drop, or with 1
// after 60 seconds without one.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/select.h>

namespace
{
void writeLines (const char* path, const std::string& text)
{
    std::ofstream out (path, std::ios::trunc);
    out << text;
}

void sendToSource (Display* display, Window source, Window self, Atom type, long l1, long l2, long l4)
{
    XEvent reply {};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = source;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long> (self);
    reply.xclient.data.l[1] = l1;
    reply.xclient.data.l[2] = l2;
    reply.xclient.data.l[4] = l4;
    XSendEvent (display, source, False, NoEventMask, &reply);
    XFlush (display);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: xdnd-drop-target OUTPUT X Y\n");
        return 2;
    }

    const char* output = argv[1];
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 1;

    const auto screen = DefaultScreen (display);
    const Window window = XCreateSimpleWindow (display, RootWindow (display, screen), std::atoi (argv[2]), std::atoi (argv[3]), 200,
                                               200, 0, BlackPixel (display, screen), WhitePixel (display, screen));

    // Placed where the test asked, whatever a window manager would prefer.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    XChangeWindowAttributes (display, window, CWOverrideRedirect, &attributes);

    const Atom xdndAware = XInternAtom (display, "XdndAware", False);
    const Atom xdndEnter = XInternAtom (display, "XdndEnter", False);
    const Atom xdndPosition = XInternAtom (display, "XdndPosition", False);
    const Atom xdndStatus = XInternAtom (display, "XdndStatus", False);
    const Atom xdndLeave = XInternAtom (display, "XdndLeave", False);
    const Atom xdndDrop = XInternAtom (display, "XdndDrop", False);
    const Atom xdndFinished = XInternAtom (display, "XdndFinished", False);
    const Atom xdndSelection = XInternAtom (display, "XdndSelection", False);
    const Atom xdndActionCopy = XInternAtom (display, "XdndActionCopy", False);
    const Atom uriList = XInternAtom (display, "text/uri-list", False);
    const Atom received = XInternAtom (display, "LYRAX_DROPPED", False);

    const long version = 5;
    XChangeProperty (display, window, xdndAware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
    XSelectInput (display, window, StructureNotifyMask | PropertyChangeMask);
    XMapRaised (display, window);
    XFlush (display);

    Window source = None;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (XPending (display) == 0)
        {
            // Wait for the server's next event, at most a tenth of a second.
            fd_set fds;
            FD_ZERO (&fds);
            FD_SET (ConnectionNumber (display), &fds);
            timeval timeout { 0, 100000 };
            select (ConnectionNumber (display) + 1, &fds, nullptr, nullptr, &timeout);
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);

        if (event.type == MapNotify)
        {
            writeLines (output, "ready\n");
        }
        else if (event.type == ClientMessage)
        {
            const auto type = event.xclient.message_type;
            if (type == xdndEnter || type == xdndPosition)
            {
                source = static_cast<Window> (event.xclient.data.l[0]);
                if (type == xdndPosition)
                    sendToSource (display, source, window, xdndStatus, 1, 0, static_cast<long> (xdndActionCopy));
            }
            else if (type == xdndLeave)
            {
                source = None;
            }
            else if (type == xdndDrop)
            {
                source = static_cast<Window> (event.xclient.data.l[0]);
                XConvertSelection (display, xdndSelection, uriList, received, window, static_cast<Time> (event.xclient.data.l[2]));
                XFlush (display);
            }
        }
        else if (event.type == SelectionNotify && event.xselection.property == received)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty (display, window, received, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &remaining, &data);

            std::string text ("ready\n");
            if (data != nullptr)
            {
                std::string uris (reinterpret_cast<const char*> (data), count);
                XFree (data);
                for (size_t start = 0; start < uris.size();)
                {
                    auto end = uris.find ("\r\n", start);
                    if (end == std::string::npos)
                        end = uris.size();
                    if (end > start)
                        text += uris.substr (start, end - start) + "\n";
                    start = end + 2;
                }
            }
            writeLines (output, text + "done\n");

            sendToSource (display, source, window, xdndFinished, 1, static_cast<long> (xdndActionCopy), 0);
            XCloseDisplay (display);
            return 0;
        }
    }

    XCloseDisplay (display);
    return 1;
}
