#pragma once

#include "platform/arakit/HostAudioAccessController.h"
#include "platform/arakit/host/HostObjects.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace arakit::host
{
/** Faults the simulated host injects into the reads of one audio source. */
struct ReadFaults
{
    int delayMilliseconds = 0;  // every read takes at least this long
    int failFromRead = -1;      // reads from this one on (counted from 0) fail; -1 never
    bool refuseReaders = false; // the host gives no reader (reference 0) when asked for one
};

/** The simulated host's audio: the samples of each audio source, its sample-access flag,
    and the readers the plug-in made.

    It checks the reading rules: no reader made and no read started while access is
    off, no read still running when access has been withdrawn, no reader used by two
    threads at once or after it was destroyed, no read outside the source, no reader
    left when its source is destroyed. The host side runs on the message thread; reads
    may come from any thread.
*/
class HostAudioAccess : public HostAudioAccessController
{
public:
    HostAudioAccess (ContractChecker& checker, HostObjects& objects);

    void addSource (HostRef source, juce::AudioBuffer<float> samples);
    void replaceSamples (HostRef source, juce::AudioBuffer<float> samples);

    /** The host's own access flag; withdrawing it checks that no read is still running. */
    void setAccessEnabled (HostRef source, bool enabled);

    /** Checks that no reader of the destroyed source is left. */
    void sourceDestroyed (HostRef source);

    void setReadFaults (HostRef source, ReadFaults faults);

    /** While held, reads of the source wait inside the host (counted as running) until
        they are released; lets a test act while a read is certainly running. */
    void holdReads (HostRef source, bool hold);

    /** Reads of the source so far, and those running now. */
    int getReadCount (HostRef source) const;
    int getReadsInFlight (HostRef source) const;

    /** Waits up to the timeout for a read of the source to be running; returns whether one is. */
    bool waitForReadInFlight (HostRef source, int timeoutMilliseconds) const;

    HostRef createAudioReaderForSource (HostRef audioSource, bool use64BitSamples) override;
    bool readAudioSamples (HostRef reader, juce::int64 samplePosition, juce::int64 samplesPerChannel, void* const* buffers) override;
    void destroyAudioReader (HostRef reader) override;

private:
    struct Source
    {
        std::shared_ptr<const juce::AudioBuffer<float>> samples;
        bool accessEnabled = false;
        ReadFaults faults;
        int readCount = 0;
        int readsInFlight = 0;
        bool readsHeld = false;
    };

    struct Reader
    {
        HostRef source;
        bool reading = false;
        bool destroyed = false;
    };

    void finishRead (Source& source, Reader& reader);

    ContractChecker& checker;
    HostObjects& objects;
    mutable std::mutex lock;
    std::condition_variable readsReleased;
    std::map<HostRef, Source> sources; // kept after destruction, so that late reads find their entry
    std::map<HostRef, Reader> readers; // kept after destruction, as the sources
};
} // namespace arakit::host
