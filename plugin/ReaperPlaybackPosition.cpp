/*
 * Answers position queries through three functions looked up by name in REAPER's host interface.
 * setHost drops the old host, fetches the interface and functions and tries for the project;
 * resolveProject and queryPosition try again while it is unknown. A non-null project implies that
 * all three functions were found. The public methods lock the mutex, which is not recursive, so
 * the private helpers expect it to be held and must not lock it.
 */
#include "plugin/ReaperPlaybackPosition.h"

namespace lyrax
{
ReaperPlaybackPosition::~ReaperPlaybackPosition()
{
    const std::lock_guard<std::mutex> lock (mutex);
    forgetEverything();
}

void ReaperPlaybackPosition::setHost (Steinberg::FUnknown* host)
{
    const std::lock_guard<std::mutex> lock (mutex);
    forgetEverything();

    if (host == nullptr)
        return;

    void* found = nullptr;
    // Success hands over a reference, which forgetEverything or resolveProjectLocked gives back.
    if (host->queryInterface (ReaperHostApplication::iid, &found) != Steinberg::kResultOk || found == nullptr)
        return; // not REAPER

    hostApplication = static_cast<ReaperHostApplication*> (found);

    // REAPER hands its API out as untyped pointers; each name has a fixed signature.
    getPlayPositionEx = reinterpret_cast<PositionFunction> (hostApplication->getReaperApi ("GetPlayPositionEx"));
    getCursorPositionEx = reinterpret_cast<PositionFunction> (hostApplication->getReaperApi ("GetCursorPositionEx"));
    getPlayStateEx = reinterpret_cast<PlayStateFunction> (hostApplication->getReaperApi ("GetPlayStateEx"));

    if (getPlayPositionEx == nullptr || getCursorPositionEx == nullptr || getPlayStateEx == nullptr)
    {
        // Without a project the functions found are never called.
        hostApplication->release();
        // With this null, resolveProjectLocked can never set a project, so queries stay without an
        // answer.
        hostApplication = nullptr;
        return;
    }

    resolveProjectLocked();
}

void ReaperPlaybackPosition::resolveProject()
{
    const std::lock_guard<std::mutex> lock (mutex);
    resolveProjectLocked();
}

std::optional<double> ReaperPlaybackPosition::queryPosition (bool processorIsBoundToAra)
{
    if (! processorIsBoundToAra)
        return std::nullopt;

    const std::lock_guard<std::mutex> lock (mutex);
    resolveProjectLocked();

    if (project == nullptr)
        return std::nullopt;

    const auto state = getPlayStateEx (project);
    // Either bit is enough: a state of 2 gives 2 & 3 = 2, hence the play position.
    if ((state & (playStatePlaying | playStatePaused)) != 0)
        return getPlayPositionEx (project);

    return getCursorPositionEx (project);
}

void ReaperPlaybackPosition::forgetEverything()
{
    if (hostApplication != nullptr)
        hostApplication->release();

    hostApplication = nullptr;
    project = nullptr;
    getPlayPositionEx = nullptr;
    getCursorPositionEx = nullptr;
    getPlayStateEx = nullptr;
}

void ReaperPlaybackPosition::resolveProjectLocked()
{
    // Nothing is left to do once the project is known, and nothing can be done without the
    // interface.
    if (project != nullptr || hostApplication == nullptr)
        return;

    project = hostApplication->getReaperParent (ReaperHostApplication::projectParent);
    if (project == nullptr)
        return; // asked again by the next prepareToPlay or query

    hostApplication->release();
    hostApplication = nullptr;
}
} // namespace lyrax
