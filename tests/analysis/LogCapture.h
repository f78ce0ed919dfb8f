#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace lyrax::test
{
/** Records every line written through juce::Logger while it lives (from any thread),
    prints it and fails the test on a JUCE assertion, as the test main's logger does; the
    logger that was current before is restored afterwards. */
class LogCapture : public juce::Logger
{
public:
    LogCapture();
    ~LogCapture() override;

    /** Every line logged so far, in order. */
    juce::StringArray getLines() const;

    /** Whether some line starts with `prefix`. */
    bool contains (const juce::String& prefix) const;

    void logMessage (const juce::String& message) override;

private:
    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::StringArray lines;
};
} // namespace lyrax::test
