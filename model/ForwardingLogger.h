#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace lyrax
{
/** The process-wide logger: writes every message to each open log file and hands it on
    to the logger that was current when it was installed.

    Installed once, by the first log file that opens (installed()), and left in place
    for the life of the process, so that no state can take away a logger another state
    still uses. Log files join and leave it; once removeLogFile() returns, no thread
    writes to that file through it any more, so the file logger may be deleted. With no
    log file open and no earlier logger, messages go to standard error as JUCE's own
    fallback does.

    logMessage may be called from any thread; addLogFile and removeLogFile too.
*/
class ForwardingLogger : public juce::Logger
{
public:
    /** `previous` receives every message as well; it may be null and must outlive this. */
    explicit ForwardingLogger (juce::Logger* previous);
    ~ForwardingLogger() override;

    /** The process-wide instance, installed as JUCE's current logger the first time this
        is called, in front of the logger current at that moment. */
    static ForwardingLogger& installed();

    void addLogFile (juce::FileLogger& file);
    void removeLogFile (juce::FileLogger& file);

    void logMessage (const juce::String& message) override;

private:
    juce::Logger* const previousLogger;
    std::mutex lock;
    std::vector<juce::FileLogger*> files; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (ForwardingLogger)
};
} // namespace lyrax
