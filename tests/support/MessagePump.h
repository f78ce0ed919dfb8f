#pragma once

#include <functional>

namespace lyrax::test
{
/** Runs the message loop for about `milliseconds`: timers fire and callAsync messages
    are delivered. Call it from the test's (message) thread. */
void pumpMessages (int milliseconds);

/** Runs the message loop until `condition` holds or `timeoutMilliseconds` pass.
    Returns whether the condition held. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
} // namespace lyrax::test
