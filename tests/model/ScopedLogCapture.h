#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <mutex>

namespace lyrax::test
{
/** Makes itself JUCE's current logger for its lifetime and records every message;
    JUCE assertion messages still fail the test. Puts the previous logger back. */
class ScopedLogCapture : public juce::Logger
{
public:
    ScopedLogCapture()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }
    ~ScopedLogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return recorded;
    }

    bool contains (const juce::String& message) const { return lines().contains (message); }

protected:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;

        const std::lock_guard<std::mutex> guard (lock);
        recorded.add (message);
    }

private:
    juce::Logger* const previous;
    mutable std::mutex lock;
    juce::StringArray recorded;
};
} // namespace lyrax::test
