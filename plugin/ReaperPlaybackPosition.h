#pragma once

#include "plugin/ReaperHostApplication.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>

namespace lyrax
{
/** The position REAPER itself shows, asked of REAPER when it is the host: its play
    position while it plays or is paused, its edit cursor otherwise.

    A member of the processor. The host's application object arrives through setHost;
    behind it this finds REAPER's host-application interface, looks up the three API
    functions it needs and the project the plug-in lives in, then lets the interface go.
    Any other host leaves it empty and every query without an answer.

    setHost and destruction run on the host's threads, resolveProject and the query on
    the message thread (or the host's thread in prepareToPlay); one mutex serialises
    them, and REAPER's functions are called under it. The audio thread never uses it.
*/
class ReaperPlaybackPosition
{
public:
    ReaperPlaybackPosition() = default;
    ~ReaperPlaybackPosition();

    /** Starts over with the host application object `host` (null: none). Keeps REAPER's
        interface only until the project is known. */
    void setHost (Steinberg::FUnknown* host);

    /** Asks REAPER for the project when it was not known yet; once found, the interface
        is released. */
    void resolveProject();

    /** REAPER's position in seconds to display, or nothing when the processor is not
        bound to an ARA document, the host is not REAPER or no project is known. */
    std::optional<double> queryPosition (bool processorIsBoundToAra);

private:
    using PositionFunction = double (*) (void* project);
    using PlayStateFunction = int (*) (void* project);

    static constexpr int playStatePlaying = 1;
    static constexpr int playStatePaused = 2;

    void forgetEverything();
    void resolveProjectLocked();

    std::mutex mutex;
    ReaperHostApplication* hostApplication = nullptr; // one reference held
    void* project = nullptr;                          // REAPER's project handle, not owned
    PositionFunction getPlayPositionEx = nullptr;
    PositionFunction getCursorPositionEx = nullptr;
    PlayStateFunction getPlayStateEx = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ReaperPlaybackPosition)
};
} // namespace lyrax
