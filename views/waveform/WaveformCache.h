#pragma once

#include "platform/arakit/AudioSource.h"
#include "platform/arakit/AudioSourceListener.h"
#include "platform/arakit/HostAudioReader.h"
#include "views/waveform/Source.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <memory>
#include <vector>

/** The waveforms of the ARA audio sources of one document: one lyrax::waveform::Source
    per audio source, created on first demand and kept while the audio source lives.

    It listens to each of its audio sources and keeps the waveform in step with what the
    host says: format changes, content changes (held briefly, then rescanned), sample
    access switched off and on, deactivation for undo and destruction. The waveform reads
    the host's samples through a HostReader; the document controller calls
    prepareSource at the end of each editing cycle so that every audio source whose
    samples may be read has one.

    Owned by the document's GlobalState. Message thread only; the waveforms' worker
    reads through the HostReaders on its own thread while sample access is enabled.
    Views that still share a waveform after its audio source was destroyed keep an
    empty one.
*/
class WaveformCache : private arakit::AudioSourceListener
{
public:
    /** Reads an audio source's samples through the host's audio access, as 32-bit floats
        ("Lyrax ARA waveform"). Created on the message thread while sample access is
        enabled; read on the worker thread; destroyed (which destroys the host's reader)
        before the audio source goes. */
    class HostReader : public juce::AudioFormatReader
    {
    public:
        explicit HostReader (const arakit::AudioSource& audioSource);
        ~HostReader() override;

        /** Whether the host gave a reader; without one every read fails. */
        bool hasHostReader() const noexcept { return hostReader.isValid(); }

        bool readSamples (int* const* destSamples,
                          int numDestChannels,
                          int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile,
                          int numSamples) override;

    private:
        arakit::HostAudioReader hostReader; // the host's audio access and its reader reference
        std::vector<void*> channelPointers;
    };

    explicit WaveformCache (const lyrax::waveform::Clock& clock = lyrax::waveform::Clock::system());
    ~WaveformCache() override;

    WaveformCache (const WaveformCache&) = delete;
    WaveformCache& operator= (const WaveformCache&) = delete;

    /** The waveform of the audio source, created (and listened to) when missing. */
    std::shared_ptr<lyrax::waveform::Source> getOrCreateWaveform (arakit::AudioSource* audioSource);

    /** Gives the waveform a host reader when the host allows reading and it has none.
        When the host gives no reader, none is installed and the next call tries again. */
    void prepareSource (arakit::AudioSource* audioSource);

private:
    void willUpdateAudioSourceProperties (arakit::AudioSource*, const arakit::AudioSourceProperties&) override;
    void didUpdateAudioSourceProperties (arakit::AudioSource*) override;
    void doUpdateAudioSourceContent (arakit::AudioSource*, arakit::ContentUpdateScopes) override;
    void willEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool enable) override;
    void didEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool enable) override;
    void willDeactivateAudioSourceForUndoHistory (arakit::AudioSource*, bool deactivate) override;
    void didDeactivateAudioSourceForUndoHistory (arakit::AudioSource*, bool deactivate) override;
    void willDestroyAudioSource (arakit::AudioSource*) override;

    std::shared_ptr<lyrax::waveform::Worker> worker;
    std::map<arakit::AudioSource*, std::shared_ptr<lyrax::waveform::Source>> sources;
    const lyrax::waveform::Clock& clock;
};
