/*
 * Installs itself as JUCE's current logger while it lives and keeps the lines in a list shared
 * between threads under a mutex. Nested captures must end in reverse order of creation, since each
 * puts back the logger it found.
 */
#include "tests/analysis/LogCapture.h"

#include <gtest/gtest.h>

#include <iostream>

namespace lyrax::test
{
LogCapture::LogCapture() : previous (juce::Logger::getCurrentLogger())
{
    juce::Logger::setCurrentLogger (this);
}

LogCapture::~LogCapture()
{
    juce::Logger::setCurrentLogger (previous);
}

juce::StringArray LogCapture::getLines() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return lines;
}

bool LogCapture::contains (const juce::String& prefix) const
{
    // Scans a copy, so logging can go on meanwhile.
    for (const auto& line : getLines())
        if (line.startsWith (prefix))
            return true;
    return false;
}

void LogCapture::logMessage (const juce::String& message)
{
    {
        // The lock ends with this scope, before printing and reporting.
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (message);
    }

    // Does what the test main's logger does with the lines it would have seen.
    std::cerr << message << std::endl;
    if (message.startsWith ("JUCE Assertion failure"))
        ADD_FAILURE() << message;
}
} // namespace lyrax::test
