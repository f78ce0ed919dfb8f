#pragma once

#include <functional>
#include <future>

namespace lyrax::ara
{
/** Starts an analysis task's body on a thread of its own and returns its future; throws
    std::system_error when no thread can be started. */
using TaskLauncher = std::function<std::future<void> (std::function<void()>)>;

/** The launcher the document controller uses unless a test replaces it: std::async with
    the asynchronous launch policy. */
inline std::future<void> launchAsynchronously (std::function<void()> body)
{
    return std::async (std::launch::async, std::move (body));
}
} // namespace lyrax::ara
