/*
 * Collects rule violations from whichever thread finds them, and logs and asserts unless they are
 * expected.
 */
#include "platform/arakit/host/ContractChecker.h"

#include <juce_events/juce_events.h>

namespace arakit::host
{
void ContractChecker::report (const juce::String& violation)
{
    {
        // The lock covers only the list, so it is free again before the logging and the assertion.
        const std::lock_guard<std::mutex> guardLock (lock);
        violations.push_back (violation);
    }

    if (! violationsExpected)
    {
        juce::Logger::writeToLog ("ARA host contract violation: " + violation);
        jassertfalse; // the plug-in broke a rule of the host (see the line above)
    }
}

std::vector<juce::String> ContractChecker::getViolations() const
{
    // Returns a copy, which stays valid while other threads go on reporting.
    const std::lock_guard<std::mutex> guardLock (lock);
    return violations;
}

bool ContractChecker::checkMessageThread (const juce::String& call)
{
    // Also false when no message manager exists, so such a call is reported too.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return true;

    report (call + " was called off the message thread.");
    return false;
}
} // namespace arakit::host
