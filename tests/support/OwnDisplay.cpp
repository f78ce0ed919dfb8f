/*
 * Forks an Xvfb child, learns its display number through a pipe and exports it as DISPLAY, then
 * terminates and reaps that child when the object goes.
 */
#include "tests/support/OwnDisplay.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lyrax::test
{
OwnDisplay::~OwnDisplay()
{
    // kill takes -1 as every process it may signal, so an unset or failed fork id must not get
    // through.
    if (server > 0)
    {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
    }
}

bool OwnDisplay::startIfAsked()
{
    if (std::getenv ("LYRAX_OWN_DISPLAY") == nullptr)
        return true;

    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return false;

    server = fork();
    if (server == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        close (pipeEnds[0]);
        const auto fd = std::to_string (pipeEnds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset",
                static_cast<char*> (nullptr));
        _exit (127);
    }
    // The read below ends on end of file if the server exits without writing; a write end left
    // open here would block it forever.
    close (pipeEnds[1]);
    if (server < 0)
    {
        close (pipeEnds[0]);
        return false;
    }

    // The server writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    while (read (pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (pipeEnds[0]);
    if (number.empty())
        return false;

    setenv ("DISPLAY", (":" + number).c_str(), 1);
    return true;
}
} // namespace lyrax::test
