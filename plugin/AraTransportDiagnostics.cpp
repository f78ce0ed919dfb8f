/*
 * Keeps a processor's transport state in memory and writes it to a trace file as one JSON object
 * per line. The record operations called from the audio, host and editor side store into atomics
 * of State, and whichever line is written next samples whatever those hold. Lines come from start,
 * from each binding, from a repeating timer and from destruction, all through State::write, which
 * holds a recursive mutex so that callers may already own it. State exists only once start has
 * run; until then each record operation returns at its null check. start has to come before the
 * other threads begin recording, since the pointer to State is itself not atomic.
 */
#include "plugin/AraTransportDiagnostics.h"

#include "model/LyraxStorage.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace lyrax
{
namespace
{
    constexpr int traceSchema = 1;
    // write flushes after each line, so the buffer gathers no more than one line at a time.
    constexpr int streamBufferBytes = 32768;
    constexpr const char* productName = "Lyrax Dizud";
    constexpr const char* productVersion = "1.0.00";
    // The preprocessor fills these in when this source file is compiled, so a build that
    // recompiles only other files keeps the old value.
    constexpr const char* buildDateAndTime = __DATE__ " " __TIME__;

    int processId()
    {
        return static_cast<int> (getpid());
    }

    // Formats the address without dereferencing it; a null pointer gives "0x0". An address can be
    // reused once its object is gone, so equal texts mean the same object only while it lives.
    juce::String hexIdentity (const void* object)
    {
        return "0x" + juce::String::toHexString (static_cast<juce::pointer_sized_int> (reinterpret_cast<std::uintptr_t> (object)));
    }

    // Local time with milliseconds and the offset from UTC, e.g. 2024-05-01T14:03:09.250+02:00.
    juce::String isoTimestamp (const juce::Time& time)
    {
        char text[64];
        // The milliseconds are folded into the seconds so that one format prints both: 9 s and 250
        // ms give 9.25, and a width of six with three decimals turns that into "09.250". JUCE
        // counts months from 0, hence the + 1 below.
        const double seconds = time.getSeconds() + time.getMilliseconds() / 1000.0;
        std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%06.03f", time.getYear(), time.getMonth() + 1,
                       time.getDayOfMonth(), time.getHours(), time.getMinutes(), seconds);

        // An offset of 19800 s is 330 minutes and prints as "+05:30"; -1800 s is -30 minutes and
        // prints as "-00:30".
        const int offsetMinutes = time.getUTCOffsetSeconds() / 60;
        if (offsetMinutes == 0)
            return juce::String (text) + "Z";

        // The sign is written on its own so that an offset of less than an hour keeps it.
        char offset[16];
        std::snprintf (offset, sizeof (offset), "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                       std::abs (offsetMinutes) / 60, std::abs (offsetMinutes) % 60);
        return juce::String (text) + juce::String (offset);
    }

    // JSON has no infinities or NaN: they are written as strings.
    juce::var jsonNumber (double value)
    {
        if (std::isnan (value))
            return "nan";
        if (std::isinf (value))
            return value > 0 ? "inf" : "-inf";
        return value;
    }
} // namespace

//==============================================================================
class AraTransportDiagnostics::State : private juce::Timer
{
public:
    explicit State (const void* processorIdentity)
        : instanceId (hexIdentity (processorIdentity))
    {
    }

    // A JUCE timer has to be stopped before the derived part of the object is destroyed, or a
    // callback could reach members that are gone. After close this finds the timer already
    // stopped.
    ~State() override { stopTimer(); }

    void open()
    {
        // The result of createDirectory is not checked: if the folder is missing, opening the
        // stream fails and is handled below. The process id and a fresh UUID in the name keep
        // several instances in one host from sharing a file.
        const auto folder = diagnosticsFolder();
        folder.createDirectory();
        file = folder.getChildFile ("ara-transport-" + juce::String (processId()) + "-" + juce::Uuid().toString()
                                    + ".jsonl");

        stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
        if (! stream->openedOk())
        {
            // A null stream makes write return early, while State stays in place, so isOn remains
            // true and the record operations go on storing.
            stream.reset();
            juce::Logger::writeToLog ("ARA transport diagnostics: cannot open " + file.getFullPathName());
        }
    }

    // Takes the mutex again when the caller already holds it, as recordBinding, close and
    // timerCallback do. The early return comes before makeLine, so a line that is not written does
    // not move previousBlocks either.
    void write (const char* event)
    {
        const juce::ScopedLock lock (mutex);
        if (closed || stream == nullptr || stream->getStatus().failed())
            return;

        // The second argument asks for the whole object on one line, which keeps the file at one
        // object per line.
        auto text = juce::JSON::toString (makeLine (event), true) + "\n";
        // UTF-8 without a byte order mark; the null line ending leaves the "\n" as it is.
        stream->writeText (text, false, false, nullptr);
        stream->flush();
    }

    void startSnapshots() { startTimer (snapshotIntervalMilliseconds); }

    void close()
    {
        // Once stopTimer returns no callback runs or will run (JUCE calls timers under the
        // lock that stopTimer takes). It is taken before the trace's lock, as a callback
        // takes them.
        stopTimer();

        const juce::ScopedLock lock (mutex);
        // Has to precede setting closed, because write drops everything once that flag is set.
        write ("destroyed");
        closed = true;
        stream.reset();
    }

    juce::CriticalSection mutex; // recursive: record operations write under it
    juce::File file;
    // Null when the file could not be opened and after close. open sets it without the mutex,
    // which works because the timer has not been started yet.
    std::unique_ptr<juce::FileOutputStream> stream;

    // Guarded by the mutex.
    const juce::String instanceId;
    // Stays "unbound" until the first recordBinding. A binding with a null document controller
    // writes "0x0" instead, so the two cases can be told apart.
    juce::String documentId { "unbound" };
    juce::String wrapperName { "unspecified" };
    // Set by recordBinding and never cleared: it says that a binding was reported, not that a role
    // was given.
    bool araBound = false;
    bool playbackRenderer = false;
    bool editorRenderer = false;
    bool editorView = false;
    bool closed = false;
    // The block count at the last line of any event, not just the last snapshot.
    juce::int64 previousBlocks = 0;

    // Stored by the audio, host and message threads without the mutex; a line may mix
    // values of two consecutive blocks.
    std::atomic<juce::int64> blocks { 0 }, prepares { 0 }, releases { 0 }, missingPlayheadBlocks { 0 },
        missingPositionBlocks { 0 }, playingBlocks { 0 }, nonRealtimeBlocks { 0 }, displayQueries { 0 },
        editorOpens { 0 }, editorCloses { 0 };
    // Holds 0 when the block gave no sample time; hasSamples tells that from a real position 0.
    // seconds and hasSeconds pair up in the same way.
    std::atomic<juce::int64> samplePosition { 0 };
    std::atomic<double> seconds { 0.0 }, sampleRate { 0.0 }, displaySeconds { 0.0 };
    // blockSize is the size announced by recordPrepare, samplesInBlock the length of the latest
    // block received; the two may differ.
    std::atomic<int> blockSize { 0 }, samplesInBlock { 0 };
    std::atomic<bool> editorOpen { false }, hasPlayhead { false }, hasPosition { false }, hasSeconds { false },
        hasSamples { false }, playing { false }, recording { false }, looping { false }, nonRealtime { false },
        displayHostOverride { false }, displayDocumentFallback { false };

    // An atomic that is not lock-free may take a hidden lock, which recordBlock must not do on the
    // audio thread.
    static_assert (std::atomic<juce::int64>::is_always_lock_free);
    static_assert (std::atomic<double>::is_always_lock_free);

private:
    void timerCallback() override
    {
        const juce::ScopedLock lock (mutex);
        if (! closed)
            write ("snapshot");
    }

    // Call with the mutex held: it reads the guarded fields and moves previousBlocks on, so each
    // call affects the next line's difference.
    juce::var makeLine (const char* event)
    {
        // The var shares ownership of the reference-counted object, so the raw pointer stays valid
        // while result exists.
        auto* line = new juce::DynamicObject();
        const juce::var result (line);

        // Loaded once so that both block values in the line agree. With 1000 blocks at the
        // previous line and 1094 now, the difference is 94. A "bound" line between two snapshots
        // starts a new count, so the later snapshot covers less than a full period.
        const auto blockCount = blocks.load();
        const auto blocksSincePrevious = blockCount - previousBlocks;
        previousBlocks = blockCount;

        line->setProperty ("event", event);
        line->setProperty ("traceSchema", traceSchema);
        line->setProperty ("build", buildDateAndTime);
        line->setProperty ("process", processId());
        line->setProperty ("timestamp", isoTimestamp (juce::Time::getCurrentTime()));
        line->setProperty ("instance", instanceId);
        line->setProperty ("document", documentId);
        line->setProperty ("product", productName);
        line->setProperty ("version", productVersion);
        line->setProperty ("wrapper", wrapperName);
        line->setProperty ("host", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName());
        line->setProperty ("araBound", araBound);
        line->setProperty ("playbackRenderer", playbackRenderer);
        line->setProperty ("editorRenderer", editorRenderer);
        line->setProperty ("editorView", editorView);
        line->setProperty ("blocks", blockCount);
        line->setProperty ("blocksSincePrevious", blocksSincePrevious);
        line->setProperty ("prepares", prepares.load());
        line->setProperty ("releases", releases.load());
        line->setProperty ("missingPlayheadBlocks", missingPlayheadBlocks.load());
        line->setProperty ("missingPositionBlocks", missingPositionBlocks.load());
        line->setProperty ("playingBlocks", playingBlocks.load());
        line->setProperty ("nonRealtimeBlocks", nonRealtimeBlocks.load());
        line->setProperty ("samplePosition", samplePosition.load());
        line->setProperty ("displayQueries", displayQueries.load());
        line->setProperty ("editorOpens", editorOpens.load());
        line->setProperty ("editorCloses", editorCloses.load());
        line->setProperty ("editorOpen", editorOpen.load());
        line->setProperty ("hasPlayhead", hasPlayhead.load());
        line->setProperty ("hasPosition", hasPosition.load());
        line->setProperty ("hasSeconds", hasSeconds.load());
        line->setProperty ("hasSamples", hasSamples.load());
        line->setProperty ("playing", playing.load());
        line->setProperty ("recording", recording.load());
        line->setProperty ("looping", looping.load());
        line->setProperty ("nonRealtime", nonRealtime.load());
        line->setProperty ("displayHostOverride", displayHostOverride.load());
        line->setProperty ("displayDocumentFallback", displayDocumentFallback.load());
        line->setProperty ("blockSize", blockSize.load());
        line->setProperty ("samplesInBlock", samplesInBlock.load());
        line->setProperty ("seconds", jsonNumber (seconds.load()));
        line->setProperty ("sampleRate", jsonNumber (sampleRate.load()));
        line->setProperty ("displaySeconds", jsonNumber (displaySeconds.load()));
        return result;
    }
};

//==============================================================================
AraTransportDiagnostics::AraTransportDiagnostics() = default;

AraTransportDiagnostics::~AraTransportDiagnostics()
{
    if (state != nullptr)
        state->close();
}

bool AraTransportDiagnostics::isSwitchedOn()
{
    // Any other value, such as "0" or "true", does not switch the trace off; it only leaves the
    // decision to the marker file.
    if (const char* value = std::getenv (environmentVariable); value != nullptr && std::strcmp (value, "1") == 0)
        return true;

    return diagnosticsFolder().getChildFile (markerFileName).existsAsFile();
}

juce::File AraTransportDiagnostics::diagnosticsFolder()
{
    return LyraxStorage::dataDirectory().getChildFile ("diagnostics");
}

// Does not ask isSwitchedOn; that is up to the caller. "created" is written before the timer
// starts, so it comes ahead of any snapshot.
void AraTransportDiagnostics::start (const void* processorIdentity)
{
    jassert (state == nullptr); // started once, by the processor's constructor
    state = std::make_unique<State> (processorIdentity);
    state->open();
    state->write ("created");
    state->startSnapshots();
}

void AraTransportDiagnostics::recordBinding (const void* documentController, bool playbackRenderer,
                                             bool editorRenderer, bool editorView,
                                             juce::AudioProcessor::WrapperType wrapperType)
{
    if (state == nullptr)
        return;

    // Held across all the fields and the line, so a snapshot cannot show half of a binding. A
    // later binding overwrites the earlier one.
    const juce::ScopedLock lock (state->mutex);
    state->documentId = hexIdentity (documentController);
    state->playbackRenderer = playbackRenderer;
    state->editorRenderer = editorRenderer;
    state->editorView = editorView;
    state->wrapperName = wrapperTypeName (wrapperType);
    state->araBound = true;
    state->write ("bound");
}

void AraTransportDiagnostics::recordBlock (bool hasPlayHead,
                                           const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                           bool isNonRealtime, int numSamples) noexcept
{
    auto* s = state.get();
    if (s == nullptr)
        return;

    // Each value stands alone and no reader infers one from another, so no ordering between the
    // stores is needed.
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto timeSeconds = position.hasValue() ? position->getTimeInSeconds() : juce::nullopt;
    const auto timeSamples = position.hasValue() ? position->getTimeInSamples() : juce::nullopt;
    const bool isPlaying = position.hasValue() && position->getIsPlaying();

    s->hasPlayhead.store (hasPlayHead, relaxed);
    s->hasPosition.store (position.hasValue(), relaxed);
    s->hasSeconds.store (timeSeconds.hasValue(), relaxed);
    s->hasSamples.store (timeSamples.hasValue(), relaxed);
    s->seconds.store (timeSeconds.orFallback (0.0), relaxed);
    s->samplePosition.store (timeSamples.orFallback (0), relaxed);
    s->playing.store (isPlaying, relaxed);
    s->recording.store (position.hasValue() && position->getIsRecording(), relaxed);
    s->looping.store (position.hasValue() && position->getIsLooping(), relaxed);
    s->nonRealtime.store (isNonRealtime, relaxed);
    s->samplesInBlock.store (numSamples, relaxed);

    // A block without a play head also comes without a position and raises both counters, so
    // missingPositionBlocks minus missingPlayheadBlocks is the number of blocks whose play head
    // gave no position.
    if (! hasPlayHead)
        s->missingPlayheadBlocks.fetch_add (1, relaxed);
    if (! position.hasValue())
        s->missingPositionBlocks.fetch_add (1, relaxed);
    if (isPlaying)
        s->playingBlocks.fetch_add (1, relaxed);
    if (isNonRealtime)
        s->nonRealtimeBlocks.fetch_add (1, relaxed);
    s->blocks.fetch_add (1, relaxed);
}

void AraTransportDiagnostics::recordPrepare (double sampleRate, int blockSize) noexcept
{
    if (state == nullptr)
        return;

    state->sampleRate = sampleRate;
    state->blockSize = blockSize;
    ++state->prepares;
}

void AraTransportDiagnostics::recordRelease() noexcept
{
    if (state != nullptr)
        ++state->releases;
}

void AraTransportDiagnostics::recordEditorOpened() noexcept
{
    if (state == nullptr)
        return;

    // The flag shows only the state at the time of a line; an editor opened and closed between two
    // lines shows up in the two counts alone.
    state->editorOpen = true;
    ++state->editorOpens;
}

void AraTransportDiagnostics::recordEditorClosed() noexcept
{
    if (state == nullptr)
        return;

    state->editorOpen = false;
    ++state->editorCloses;
}

// Writes no line itself. Only the latest query before a line is visible there, and displayQueries
// tells how many there were.
void AraTransportDiagnostics::recordDisplayQuery (double seconds, bool fromHostPosition, bool fromSnapshot) noexcept
{
    if (state == nullptr)
        return;

    state->displaySeconds = seconds;
    state->displayHostOverride = fromHostPosition;
    state->displayDocumentFallback = fromSnapshot;
    ++state->displayQueries;
}

juce::String AraTransportDiagnostics::wrapperTypeName (juce::AudioProcessor::WrapperType wrapperType)
{
    // Without a default label, compilers can warn when JUCE adds a wrapper type; a value not
    // listed falls through to the empty string.
    switch (wrapperType)
    {
        case juce::AudioProcessor::wrapperType_Undefined:
            return "Undefined";
        case juce::AudioProcessor::wrapperType_VST:
            return "VST";
        case juce::AudioProcessor::wrapperType_VST3:
            return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return "AU";
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
            return "AUv3";
        case juce::AudioProcessor::wrapperType_AAX:
            return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone:
            return "Standalone";
        case juce::AudioProcessor::wrapperType_Unity:
            return "Unity";
        case juce::AudioProcessor::wrapperType_LV2:
            return "LV2";
    }
    return {};
}
} // namespace lyrax
