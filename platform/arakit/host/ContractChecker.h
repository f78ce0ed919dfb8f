#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <type_traits>
#include <vector>

namespace arakit::host
{
/** The rules a real host relies on, checked while the simulated host drives a plug-in.

    Every broken rule is recorded as a plain sentence. Unless a test announced that it
    expects violations (to check that a deliberately bad plug-in is caught), the
    sentence is also written to the log followed by an assertion failure, which fails
    the running test. Thread-safe.
*/
class ContractChecker
{
public:
    /** Records a broken rule. */
    void report (const juce::String& violation);

    /** For tests of bad plug-ins: violations are recorded without failing the test. */
    void expectViolations() noexcept { violationsExpected = true; }

    std::vector<juce::String> getViolations() const;

    /** Reports the call when it does not come from the message thread; returns whether it did. */
    bool checkMessageThread (const juce::String& call);

    /** Runs a call into the plug-in and reports any exception that escapes it. Returns the
        call's result, or a default value when it threw. */
    template <typename Function>
    auto guard (const juce::String& call, Function&& function) -> decltype (function())
    {
        using Result = decltype (function());
        try
        {
            return function();
        }
        catch (const std::exception& e)
        {
            report (call + " let an exception escape: " + juce::String (e.what()));
        }
        catch (...)
        {
            report (call + " let an exception escape.");
        }

        if constexpr (! std::is_void_v<Result>)
            return Result {};
    }

private:
    mutable std::mutex lock;
    std::vector<juce::String> violations;
    std::atomic<bool> violationsExpected { false };
};
} // namespace arakit::host
