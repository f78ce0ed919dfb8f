#pragma once

#include "platform/arakit/AudioSource.h"
#include "platform/arakit/HostAudioReader.h"

#include <memory>

/** The plug-in's ARA audio source: the host's recording with the readers through which
    the plug-in reads its samples.

    `analysisReader` serves the audio-to-MIDI task that transcribes the source, and
    `playbackReader` fills the playback sample cache. Both read 32-bit float samples and
    exist only while the host allows sample access and the source is active for the undo
    history: the document controller makes them with ensureAudioToMidiReader and destroys
    them with destroyReaders before access is withdrawn, before the source is deactivated
    and before it is destroyed.

    Made by the document controller's doCreateAudioSource. Message thread, except that a
    running audio-to-MIDI task reads through `analysisReader` between the controller's
    checks (the controller pauses or cancels the task before it destroys the reader).
*/
class LyraxAraAudioSource : public arakit::AudioSource
{
public:
    LyraxAraAudioSource (arakit::Document& document, arakit::HostRef reference);
    ~LyraxAraAudioSource() override;

    /** Makes whichever of the two readers is missing, when the host allows sample access
        and the source is not deactivated for undo; otherwise makes nothing. */
    void ensureAudioToMidiReader();

    /** Destroys `analysisReader`, then `playbackReader` (the host is told of each). */
    void destroyReaders();

    /** Whether an audio-to-MIDI task may read the source now: sample access enabled, the
        source active and its analysis reader made. */
    bool isReadyForTranscription() const noexcept;

    std::unique_ptr<arakit::HostAudioReader> analysisReader;
    std::unique_ptr<arakit::HostAudioReader> playbackReader;

    // The playback sample cache with its loader and staleness flag join here with the
    // playback cache; destruction then stops the loader before the readers go.

    JUCE_DECLARE_NON_COPYABLE (LyraxAraAudioSource)
};
