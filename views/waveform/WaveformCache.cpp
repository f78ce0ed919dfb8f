/*
 * Keeps one waveform per audio source in step with the host and feeds it through a reader over the
 * host's sample access. Host changes arrive as will and did callbacks: the first suspends the
 * waveform, which drops its reader, and the second goes through prepareSource, which attaches a
 * new one if access allows. The waveform is suspended before each initialise or attachReader here,
 * so the worker is not reading while the format or reader changes. All the waveforms share one
 * worker, made along with the first of them.
 */
#include "views/waveform/WaveformCache.h"

using lyrax::waveform::Source;
using lyrax::waveform::Worker;

namespace
{
juce::String describe (const arakit::AudioSource& audioSource)
{
    return "audio source \"" + audioSource.getName().value_or (audioSource.getPersistentID()) + "\"";
}
} // namespace

// There is no input stream to pass, as the samples come from the host. A negative channel count is
// taken as 0 for both channelPointers and numChannels, so the two agree; readSamples relies on
// that.
WaveformCache::HostReader::HostReader (const arakit::AudioSource& audioSource)
    : juce::AudioFormatReader (nullptr, "Lyrax ARA waveform"),
      hostReader (audioSource),
      channelPointers (static_cast<size_t> (std::max (audioSource.getChannelCount(), 0)))
{
    sampleRate = audioSource.getSampleRate();
    numChannels = static_cast<unsigned int> (std::max (audioSource.getChannelCount(), 0));
    lengthInSamples = audioSource.getSampleCount();
    bitsPerSample = 32;
    // Without this flag JUCE would take the samples for integers and convert them to float,
    // garbling them.
    usesFloatingPointData = true;
}

WaveformCache::HostReader::~HostReader() = default;

// Refills the member channelPointers on each call instead of allocating, so two reads of one
// HostReader must not overlap.
bool WaveformCache::HostReader::readSamples (int* const* destSamples,
                                             int numDestChannels,
                                             int startOffsetInDestBuffer,
                                             juce::int64 startSampleInFile,
                                             int numSamples)
{
    // channelPointers has one slot per channel; a larger count would run past its end and a
    // smaller one would leave old pointers in it.
    if (numDestChannels != static_cast<int> (numChannels))
        return false;

    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        // JUCE lets callers pass null for a channel they don't want, but the host call takes the
        // whole pointer table, so such a read fails as a whole.
        if (destSamples[channel] == nullptr)
            return false;
        // The buffers hold 32-bit floats, as usesFloatingPointData says.
        channelPointers[static_cast<size_t> (channel)] = reinterpret_cast<float*> (destSamples[channel]) + startOffsetInDestBuffer;
    }

    return hostReader.readAudioSamples (startSampleInFile, numSamples, channelPointers.data());
}

WaveformCache::WaveformCache (const lyrax::waveform::Clock& clockToUse)
    : clock (clockToUse)
{
}

WaveformCache::~WaveformCache()
{
    // Views may still share a waveform, so dropping the map's pointers alone might not end its
    // reader; each one is suspended explicitly.
    for (auto& [audioSource, waveform] : sources)
    {
        waveform->suspend(); // destroys the host reader while its audio source still exists
        audioSource->removeListener (this);
    }
}

std::shared_ptr<Source> WaveformCache::getOrCreateWaveform (arakit::AudioSource* audioSource)
{
    jassert (audioSource != nullptr);
    // An unknown audio source gets a null entry here, which the branch below fills in place
    // through the reference.
    auto& waveform = sources[audioSource];
    if (waveform == nullptr)
    {
        if (worker == nullptr)
            worker = std::make_shared<Worker>();

        waveform = std::make_shared<Source> (worker, clock);
        waveform->updateActivity (0, ! audioSource->isDeactivatedForUndoHistory());
        waveform->suspend();
        waveform->initialise (audioSource->getSampleRate(), audioSource->getChannelCount(), audioSource->getSampleCount());
        waveform->sendChangeMessage();
        // Registered only on creation, so repeated calls do not add the listener again.
        audioSource->addListener (this);
    }
    return waveform;
}

void WaveformCache::prepareSource (arakit::AudioSource* audioSource)
{
    // A waveform that still has its reader is left alone, so this can be called after any change
    // or editing cycle.
    const auto waveform = getOrCreateWaveform (audioSource);
    if (! audioSource->isSampleAccessEnabled() || audioSource->isDeactivatedForUndoHistory() || waveform->hasReader())
        return;

    auto reader = std::make_unique<HostReader> (*audioSource);
    if (! reader->hasHostReader())
    {
        // Installing a reader without a host reader would only fail every read; without
        // one the waveform waits, and the next preparation asks the host again.
        juce::Logger::writeToLog ("The host gave no audio reader for " + describe (*audioSource) + "; its waveform is not drawn for now.");
        return;
    }

    waveform->suspend();

    // When format and length already match, as after access was merely switched off and on, the
    // waveform is not initialised again.
    const auto status = waveform->getStatus();
    const auto readerChannels = static_cast<int> (reader->numChannels);
    if (status.numChannels != readerChannels || status.sampleRate != reader->sampleRate)
        waveform->initialise (reader->sampleRate, readerChannels, reader->lengthInSamples);
    else if (status.length != reader->lengthInSamples)
        waveform->initialise (status.sampleRate, status.numChannels, reader->lengthInSamples);

    waveform->attachReader (std::move (reader));
}

void WaveformCache::willUpdateAudioSourceProperties (arakit::AudioSource* audioSource, const arakit::AudioSourceProperties& newProperties)
{
    // Changes that leave rate, channels and sample count alone keep the waveform and its reader.
    if (newProperties.sampleRate == audioSource->getSampleRate() && newProperties.channelCount == audioSource->getChannelCount()
        && newProperties.sampleCount == audioSource->getSampleCount())
        return;

    const auto waveform = getOrCreateWaveform (audioSource);
    waveform->suspend();
    // The audio source still reports its old values at this point, so the new ones come from
    // newProperties.
    waveform->initialise (newProperties.sampleRate, newProperties.channelCount, newProperties.sampleCount);
    waveform->sendChangeMessage();
}

void WaveformCache::didUpdateAudioSourceProperties (arakit::AudioSource* audioSource)
{
    // After a format change the reader is gone and a new HostReader picks up the new values;
    // otherwise the old reader is still attached and this does nothing.
    prepareSource (audioSource);
}

void WaveformCache::doUpdateAudioSourceContent (arakit::AudioSource* audioSource, arakit::ContentUpdateScopes scopes)
{
    if (! scopes.affectSamples())
        return;

    const auto waveform = getOrCreateWaveform (audioSource);
    // The waveform is not suspended here: an attached reader stays in use, and prepareSource only
    // fills in a missing one.
    waveform->holdForContentChange();
    waveform->moveToFrontOfQueue();
    prepareSource (audioSource);
}

void WaveformCache::willEnableAudioSourceSamplesAccess (arakit::AudioSource* audioSource, bool enable)
{
    // Waits for a read in progress, so that no read runs once the host withdraws access.
    if (! enable)
        getOrCreateWaveform (audioSource)->suspend();
}

void WaveformCache::didEnableAudioSourceSamplesAccess (arakit::AudioSource* audioSource, bool enable)
{
    if (enable)
        prepareSource (audioSource);
}

void WaveformCache::willDeactivateAudioSourceForUndoHistory (arakit::AudioSource* audioSource, bool deactivate)
{
    if (! deactivate)
        return;

    // The overview's memory is returned at once, even while views show it.
    const auto waveform = getOrCreateWaveform (audioSource);
    waveform->suspend();
    waveform->updateActivity (0, false);
}

void WaveformCache::didDeactivateAudioSourceForUndoHistory (arakit::AudioSource* audioSource, bool deactivate)
{
    if (deactivate)
        return;

    // prepareSource refuses a source still marked as deactivated, so the reader is restored here
    // and not in the will callback.
    getOrCreateWaveform (audioSource)->updateActivity (0, true);
    prepareSource (audioSource);
}

void WaveformCache::willDestroyAudioSource (arakit::AudioSource* audioSource)
{
    // Uses find, because getOrCreateWaveform would make a waveform for a source about to go.
    const auto it = sources.find (audioSource);
    if (it != sources.end())
    {
        auto waveform = it->second;
        waveform->suspend();
        waveform->initialise (0.0, 0, 0);
        waveform->sendChangeMessage();
        // The key is a raw pointer: a later audio source at the same address would otherwise be
        // given this emptied waveform.
        sources.erase (it);
    }
    audioSource->removeListener (this);
}
