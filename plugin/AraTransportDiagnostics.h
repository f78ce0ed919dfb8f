#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace lyrax
{
/** The optional transport trace of one processor: how the host binds it to ARA, the
    blocks it receives and their transport, and how the editor's play-head time was
    found. Off unless switched on (isSwitchedOn).

    When on, it writes one JSON object per line to its own file,
    "diagnostics"/"ara-transport-<process id>-<random id>.jsonl" in the product data
    folder: "created" when started, "snapshot" about every second, "bound" on each
    binding and "destroyed" when it goes.

    Owned by the processor. start, recordBinding and destruction run on the host's
    thread that creates, binds and destroys the processor (or the message thread) and
    take the trace's lock; the periodic line is written on the message thread under the
    same lock by a timer that the trace owns and stops when it is destroyed. The record operations only store atomics and never lock: recordBlock is
    called on the audio thread. Every record operation does nothing while off.
*/
class AraTransportDiagnostics
{
public:
    class State;

    /** Set to exactly "1", this environment variable switches the trace on. */
    static constexpr const char* environmentVariable = "LYRAX_TRACE_ARA_TRANSPORT";

    /** A file of this name in the diagnostics folder also switches it on. */
    static constexpr const char* markerFileName = "ara-transport.enabled";

    /** The period of the "snapshot" lines, in milliseconds. */
    static constexpr int snapshotIntervalMilliseconds = 1000;

    /** Off until started. */
    AraTransportDiagnostics();

    /** Writes "destroyed" and closes the file when on. */
    ~AraTransportDiagnostics();

    /** Whether the environment variable is "1" or the marker file exists (a folder of
        that name does not count). */
    static bool isSwitchedOn();

    /** The folder of trace files: "diagnostics" in the product data folder. */
    static juce::File diagnosticsFolder();

    /** Opens the trace file of the processor at `processorIdentity`, writes "created" and
        starts the periodic line. A file that cannot be opened is reported once through
        the logger and the trace then writes nothing. */
    void start (const void* processorIdentity);

    bool isOn() const noexcept { return state != nullptr; }

    /** The host bound the processor to ARA: the document controller (null when no role
        was given), the three roles and the plug-in wrapper. Writes "bound". */
    void recordBinding (const void* documentController, bool playbackRenderer, bool editorRenderer, bool editorView,
                        juce::AudioProcessor::WrapperType wrapperType);

    /** One audio block: whether the host has a play head, the position it gave (none
        without a play head), whether the block is rendered offline and its sample count. */
    void recordBlock (bool hasPlayHead, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                      bool isNonRealtime, int numSamples) noexcept;

    void recordPrepare (double sampleRate, int blockSize) noexcept;
    void recordRelease() noexcept;
    void recordEditorOpened() noexcept;
    void recordEditorClosed() noexcept;

    /** One computation of the editor's play-head time: the time in seconds and whether it
        came from the host's own play-position query or from a display snapshot. */
    void recordDisplayQuery (double seconds, bool fromHostPosition, bool fromSnapshot) noexcept;

    /** The name written for a wrapper type: "VST3", "AU", ...; empty for an unknown one. */
    static juce::String wrapperTypeName (juce::AudioProcessor::WrapperType wrapperType);

private:
    std::unique_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (AraTransportDiagnostics)
};
} // namespace lyrax
