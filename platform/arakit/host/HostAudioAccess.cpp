/*
 * Serves audio samples to the plug-in's readers and watches that access rules are kept, with reads
 * possible on several threads. One mutex guards the sources and readers, but a read gives it up
 * while it is held back, delayed or copying, so the host can change state meanwhile. Each read is
 * therefore marked as in flight on its source and reader before the lock is released, and
 * finishRead clears the marks. Tests can refuse, fail, delay or hold reads to bring about the
 * awkward moments.
 */
#include "platform/arakit/host/HostAudioAccess.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <thread>

namespace arakit::host
{
namespace
{
    juce::String sourceName (HostRef source)
    {
        return "audio source " + juce::String (source);
    }
} // namespace

HostAudioAccess::HostAudioAccess (ContractChecker& contractChecker, HostObjects& hostObjects)
    : checker (contractChecker),
      objects (hostObjects)
{
}

void HostAudioAccess::addSource (HostRef source, juce::AudioBuffer<float> samples)
{
    const std::lock_guard<std::mutex> guardLock (lock);
    sources[source].samples = std::make_shared<const juce::AudioBuffer<float>> (std::move (samples));
}

void HostAudioAccess::replaceSamples (HostRef source, juce::AudioBuffer<float> samples)
{
    // Installs a new buffer instead of changing the old one; a read under way shares ownership of
    // the old samples and finishes with them.
    const std::lock_guard<std::mutex> guardLock (lock);
    sources[source].samples = std::make_shared<const juce::AudioBuffer<float>> (std::move (samples));
}

void HostAudioAccess::setAccessEnabled (HostRef source, bool enabled)
{
    int stillReading = 0;
    {
        const std::lock_guard<std::mutex> guardLock (lock);
        auto& entry = sources[source];
        entry.accessEnabled = enabled;
        // Taken in the same locked step as the switch: a read either started before and is counted
        // here, or starts later and finds access off.
        stillReading = entry.readsInFlight;
    }

    // Withdrawing access does not wait for running reads; the plug-in must have ended them
    // beforehand, or it is reported.
    if (! enabled && stillReading > 0)
        checker.report ("A read of " + sourceName (source) + " was still running after sample access was withdrawn.");
}

void HostAudioAccess::sourceDestroyed (HostRef source)
{
    std::vector<HostRef> leftOver;
    {
        const std::lock_guard<std::mutex> guardLock (lock);
        // Gathered under the lock and reported after it is released. The readers themselves stay
        // open, so the plug-in can still destroy them.
        for (const auto& [ref, reader] : readers)
            if (reader.source == source && ! reader.destroyed)
                leftOver.push_back (ref);
        // Drops only this reference; a read still copying keeps the samples alive through its own.
        // The entry itself is emptied, not erased, because such a read also points to it.
        sources[source].samples.reset();
        sources[source].accessEnabled = false;
    }

    for (auto ref : leftOver)
        checker.report ("Audio reader " + juce::String (ref) + " outlived its " + sourceName (source) + ".");
}

void HostAudioAccess::setReadFaults (HostRef source, ReadFaults faults)
{
    const std::lock_guard<std::mutex> guardLock (lock);
    sources[source].faults = faults;
}

void HostAudioAccess::holdReads (HostRef source, bool hold)
{
    {
        const std::lock_guard<std::mutex> guardLock (lock);
        sources[source].readsHeld = hold;
    }
    // Wakes the waiting reads, which check their own source's flag again; those of a source still
    // held go back to waiting.
    readsReleased.notify_all();
}

int HostAudioAccess::getReadCount (HostRef source) const
{
    const std::lock_guard<std::mutex> guardLock (lock);
    // Uses find so that asking about an unknown source gives 0 and adds no entry.
    const auto it = sources.find (source);
    return it != sources.end() ? it->second.readCount : 0;
}

int HostAudioAccess::getReadsInFlight (HostRef source) const
{
    const std::lock_guard<std::mutex> guardLock (lock);
    const auto it = sources.find (source);
    return it != sources.end() ? it->second.readsInFlight : 0;
}

bool HostAudioAccess::waitForReadInFlight (HostRef source, int timeoutMilliseconds) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    // Polls about once a millisecond. A timeout of 0 still looks once, and a read that starts and
    // ends between two looks is missed, so hold or delay reads to catch one reliably.
    while (getReadsInFlight (source) == 0)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

HostRef HostAudioAccess::createAudioReaderForSource (HostRef audioSource, bool use64BitSamples)
{
    if (! objects.checkLive (audioSource, HostObjects::Kind::audioSource, "createAudioReaderForSource"))
        return 0;

    {
        const std::lock_guard<std::mutex> guardLock (lock);
        // Making a reader without access breaks a rule and is reported; the refusal below is an
        // injected fault and stays silent. Both return 0, the value for no reader.
        if (! sources[audioSource].accessEnabled)
        {
            checker.report ("An audio reader was made for " + sourceName (audioSource) + " while sample access was off.");
            return 0;
        }
        if (sources[audioSource].faults.refuseReaders)
            return 0;
    }

    if (use64BitSamples)
        return 0; // this host delivers 32-bit float samples only

    const auto ref = objects.add (HostObjects::Kind::audioReader);
    const std::lock_guard<std::mutex> guardLock (lock);
    readers[ref] = { audioSource, false, false };
    return ref;
}

bool HostAudioAccess::readAudioSamples (HostRef readerRef,
                                        juce::int64 samplePosition,
                                        juce::int64 samplesPerChannel,
                                        void* const* buffers)
{
    if (! objects.checkLive (readerRef, HostObjects::Kind::audioReader, "readAudioSamples"))
        return false;

    HostRef sourceRef = 0;
    {
        const std::lock_guard<std::mutex> guardLock (lock);
        // The lock is held just long enough to learn the source, whose liveness is then checked
        // without it.
        sourceRef = readers.at (readerRef).source;
    }
    // A reader can outlive its source, because sourceDestroyed leaves it open, so a live reader
    // alone is not enough.
    if (! objects.checkLive (sourceRef, HostObjects::Kind::audioSource, "readAudioSamples"))
        return false;

    std::shared_ptr<const juce::AudioBuffer<float>> samples;
    ReadFaults faults;
    bool failThisRead = false;
    Source* source = nullptr;
    Reader* reader = nullptr;
    {
        // Checks the read, marks it and takes what it needs in one locked step, so no other thread
        // can withdraw access or start a second read through the same reader in between.
        const std::lock_guard<std::mutex> guardLock (lock);
        reader = &readers.at (readerRef);
        source = &sources[reader->source];
        const auto name = sourceName (reader->source);

        if (! source->accessEnabled)
        {
            checker.report ("A read of " + name + " started while sample access was off.");
            return false;
        }

        const auto length = source->samples != nullptr ? source->samples->getNumSamples() : 0;
        // A read may end exactly at the last sample: of 1000 samples, position 900 with 100 passes
        // and with 101 is reported.
        if (samplePosition < 0 || samplesPerChannel < 0 || samplePosition + samplesPerChannel > length || buffers == nullptr)
        {
            checker.report ("A read of " + name + " asked for samples " + juce::String (samplePosition) + " to "
                            + juce::String (samplePosition + samplesPerChannel) + " of " + juce::String (length) + ".");
            return false;
        }

        // One reader serves one read at a time; threads that read in parallel need a reader each.
        if (reader->reading)
        {
            checker.report ("Two threads read through audio reader " + juce::String (readerRef) + " at once.");
            return false;
        }

        // From here on the read must reach finishRead, or the reader would stay busy and the
        // source would seem to be read forever.
        reader->reading = true;
        ++source->readsInFlight;
        faults = source->faults;
        // Reads are counted from 0, so a value of 2 lets two reads through and fails the third and
        // all later ones; a negative value turns the fault off. Reads rejected above are not
        // counted.
        failThisRead = faults.failFromRead >= 0 && source->readCount >= faults.failFromRead;
        ++source->readCount;
        // Shares ownership, so the samples outlive a replacement or the source's destruction until
        // the copying is done.
        samples = source->samples;
    }

    {
        std::unique_lock<std::mutex> heldLock (lock);
        // Waiting releases the mutex, so access can be switched or holdReads called meanwhile. The
        // read already counts as in flight, which lets waitForReadInFlight see it while it is
        // held.
        readsReleased.wait (heldLock, [source] { return ! source->readsHeld; });
    }

    if (faults.delayMilliseconds > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (faults.delayMilliseconds));

    // Copies without the lock, so reads through different readers can overlap. A failing read
    // leaves the buffers untouched. The caller must supply one buffer for each channel of the
    // source, with room for the requested samples.
    if (! failThisRead)
        for (int channel = 0; channel < samples->getNumChannels(); ++channel)
            std::memcpy (buffers[channel],
                         samples->getReadPointer (channel, static_cast<int> (samplePosition)),
                         static_cast<size_t> (samplesPerChannel) * sizeof (float));

    // Runs for a failed read as well, so the reader can be used again.
    finishRead (*source, *reader);
    return ! failThisRead;
}

void HostAudioAccess::finishRead (Source& source, Reader& reader)
{
    const std::lock_guard<std::mutex> guardLock (lock);
    --source.readsInFlight;
    reader.reading = false;
}

void HostAudioAccess::destroyAudioReader (HostRef readerRef)
{
    if (! objects.checkLive (readerRef, HostObjects::Kind::audioReader, "destroyAudioReader"))
        return;

    objects.markDestroyed (readerRef);
    const std::lock_guard<std::mutex> guardLock (lock);
    auto& reader = readers.at (readerRef);
    // The entry is kept, since a read still running points to it and clears its mark at the end.
    // The handle is marked as destroyed above, so a second destroy or a new read is stopped by
    // checkLive.
    reader.destroyed = true;
    if (reader.reading)
        checker.report ("Audio reader " + juce::String (readerRef) + " was destroyed while a read through it was running.");
}
} // namespace arakit::host
