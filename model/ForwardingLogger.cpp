#include "model/ForwardingLogger.h"

#include <algorithm>

namespace lyrax
{
namespace
{
    // juce::Logger::logMessage is protected; a member pointer taken through a derived class
    // reaches it on any logger.
    struct LoggerAccess : juce::Logger
    {
        static void pass (juce::Logger& logger, const juce::String& message)
        {
            (logger.*(&LoggerAccess::logMessage)) (message);
        }
    };
} // namespace

ForwardingLogger::ForwardingLogger (juce::Logger* previous)
    : previousLogger (previous)
{
}

ForwardingLogger::~ForwardingLogger()
{
    // At the end of the process the logger installed before may already be gone, so
    // nothing is put back.
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (nullptr);
}

ForwardingLogger& ForwardingLogger::installed()
{
    struct Installation
    {
        ForwardingLogger logger { juce::Logger::getCurrentLogger() };
        Installation() { juce::Logger::setCurrentLogger (&logger); }
    };

    static Installation process;
    return process.logger;
}

void ForwardingLogger::addLogFile (juce::FileLogger& file)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (std::find (files.begin(), files.end(), &file) == files.end())
        files.push_back (&file);
}

void ForwardingLogger::removeLogFile (juce::FileLogger& file)
{
    const std::lock_guard<std::mutex> guard (lock);
    files.erase (std::remove (files.begin(), files.end(), &file), files.end());
}

void ForwardingLogger::logMessage (const juce::String& message)
{
    bool written = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (auto* file : files)
            file->logMessage (message);
        written = ! files.empty();
    }

    if (previousLogger != nullptr)
        LoggerAccess::pass (*previousLogger, message);
    else if (! written)
        juce::Logger::outputDebugString (message);
}
} // namespace lyrax
