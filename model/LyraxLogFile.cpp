/*
 * Gives one state its own log file. Opening writes a header and a report on the machine and host
 * straight into the file, and only then joins it to the shared logger, from which all later
 * messages arrive. Closing goes the other way and leaves the shared logger before the file logger
 * is destroyed. The `logger` pointer alone records whether the log is open, so a repeated open or
 * close does nothing, and a closed log can be opened again as a new file.
 */
#include "model/LyraxLogFile.h"

#include "model/ForwardingLogger.h"
#include "model/LyraxStorage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace
{
constexpr const char* productName = "Lyrax Dizud";
constexpr const char* productVersion = "1.0.00";

// Lines of a multi-line message end with CR LF, like the line break after each message.
constexpr const char* lineEnd = "\r\n";

juce::String yesNo (bool value)
{
    return value ? "yes" : "no";
}

juce::String processorLine()
{
    return "CPU: " + juce::String (juce::SystemStats::getCpuSpeedInMegahertz()) + "MHz  Cores: "
           + juce::String (juce::SystemStats::getNumCpus()) + "  "
           + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + "MB";
}

juce::String displayLines()
{
    juce::String text;

    // The desktop may only be asked on the message thread; elsewhere no display is listed.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return text;

    int number = 0;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        text << "Display " << ++number << (display.isMain ? " (main)" : "") << ":" << lineEnd
             << "  Total area: " << display.totalArea.toString() << lineEnd
             << "  User area:  " << display.userArea.toString() << lineEnd
             << "  DPI: " << juce::String (display.dpi) << lineEnd
             << "  Scale: " << juce::String (display.scale) << lineEnd;
    }

    // Only mobile platforms report a rotated desktop.
    text << "Orientation: Upright" << lineEnd;
    return text;
}

juce::String systemReport()
{
    using juce::SystemStats;

    juce::StringArray roots;
    juce::Array<juce::File> rootFiles;
    juce::File::findFileSystemRoots (rootFiles);
    for (const auto& root : rootFiles)
        roots.add (root.getFullPathName());

    const auto freeSpace = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getBytesFreeOnVolume();

    juce::String text;
    text << "Device type:      " << SystemStats::getDeviceDescription() << lineEnd
         << "CPU vendor:       " << SystemStats::getCpuVendor() << lineEnd
         << "CPU model:        " << SystemStats::getCpuModel() << lineEnd
         << "CPU has SSE:      " << yesNo (SystemStats::hasSSE()) << lineEnd
         << "CPU has SSE2:     " << yesNo (SystemStats::hasSSE2()) << lineEnd
         << "CPU has SSE3:     " << yesNo (SystemStats::hasSSE3()) << lineEnd
         << "CPU has SSSE3:    " << yesNo (SystemStats::hasSSSE3()) << lineEnd
         << "CPU has SSE4.1:   " << yesNo (SystemStats::hasSSE41()) << lineEnd
         << "CPU has SSE4.2:   " << yesNo (SystemStats::hasSSE42()) << lineEnd
         << "CPU has AVX2:     " << yesNo (SystemStats::hasAVX2()) << lineEnd
         << "CPU has Neon:     " << yesNo (SystemStats::hasNeon()) << lineEnd
         << "User region:      " << SystemStats::getUserRegion() << lineEnd
         << "User language:    " << SystemStats::getUserLanguage() << lineEnd
         << "Display language: " << SystemStats::getDisplayLanguage() << lineEnd
         << "File System roots: " << roots.joinIntoString (", ") << lineEnd
         << "Free space in home folder: " << juce::File::descriptionOfSizeInBytes (freeSpace) << lineEnd
         << displayLines() << lineEnd;
    return text;
}
} // namespace

LyraxLogFile::~LyraxLogFile()
{
    // Letting the pointer go without this would leave the shared logger with the address of a
    // deleted file logger.
    close();
}

juce::File LyraxLogFile::logFolder()
{
    return LyraxStorage::dataDirectory().getChildFile ("logs");
}

void LyraxLogFile::open()
{
    // Replacing a logger that has already joined would delete it while the shared logger still
    // held its address.
    if (logger != nullptr)
        return;

    // Hyphens stand between the time fields because Windows does not allow colons in file names.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S");
    // Two states opened within the same second get the same stamp. The second then finds the name
    // taken and gets a number in brackets before ".txt"; with a shared name, its size limit of 0
    // would empty the first one's file.
    const auto file = logFolder().getNonexistentChildFile (juce::String (productName) + "_" + stamp, ".txt", true);
    const auto welcome = juce::String (productName) + " " + productVersion + "  ---  Build date: " + __DATE__;

    // A maximum initial size of 0 empties the file; the name is new, so it starts empty anyway.
    logger = std::make_unique<juce::FileLogger> (file, welcome, 0);

    // The report describes this state's machine and host, so it goes to this file only.
    logger->logMessage (juce::SystemStats::getOperatingSystemName());
    logger->logMessage (processorLine());
    logger->logMessage (systemReport());
    logger->logMessage ("Host DAW: " + juce::String (juce::PluginHostType().getHostDescription()));

    // Joined last, so that no message from another thread can fall between the lines of the
    // report.
    lyrax::ForwardingLogger::installed().addLogFile (*logger);
}

void LyraxLogFile::close()
{
    if (logger == nullptr)
        return;

    lyrax::ForwardingLogger::installed().removeLogFile (*logger);
    // The folder is taken from the open file, so this has to happen before the reset. The file
    // being closed counts towards the number kept.
    pruneFolder (logger->getLogFile().getParentDirectory(), filesKept);
    logger.reset();
}

juce::File LyraxLogFile::getFile() const
{
    return logger != nullptr ? logger->getLogFile() : juce::File();
}

void LyraxLogFile::pruneFolder (const juce::File& folder, int filesToKeep)
{
    struct FileWithTime
    {
        juce::File file;
        juce::int64 time;
    };

    std::vector<FileWithTime> files;
    // Each time is read once, before the sort: a file that another state is still writing could
    // otherwise change its time between two comparisons and make the order inconsistent.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        files.push_back ({ file, file.getLastModificationTime().toMilliseconds() });

    // The cast keeps the comparison signed. Against an unsigned size a negative limit would turn
    // into a huge number, and nothing would be deleted.
    if (static_cast<int> (files.size()) <= filesToKeep)
        return;

    // Oldest first; files of equal time keep their listing order.
    std::stable_sort (files.begin(), files.end(), [] (const FileWithTime& a, const FileWithTime& b) { return a.time < b.time; });

    // With 13 files and 10 to keep the surplus is 3, the first three of the sorted list. The
    // return above rules out a subtraction below zero, and a negative limit counts as 0, which
    // deletes every file found.
    const auto surplus = files.size() - static_cast<size_t> (juce::jmax (0, filesToKeep));
    for (size_t i = 0; i < surplus; ++i)
        files[i].file.deleteFile();
}
