/*
 * Carries audio from the host's audio thread to a WAV file through a ring buffer and a writer
 * thread. processBlock copies frames into the ring and notes runs that did not fit as gaps, which
 * travel through a second FIFO with their place in the stream; writePendingAudio merges the two
 * again, putting silence where a gap belongs. m_framesQueued and m_framesRead count the same
 * stream from either end, which is how a gap finds its place. prepareToPlay has to come before
 * startCapture, and stopCapture works in a fixed order: audio thread out, writer thread drained,
 * file closed, then checked.
 */
#include "nonara/CaptureAudioProcessor.h"

#include "nonara/WavHeaderRepair.h"

#include <chrono>
#include <thread>

namespace
{
constexpr int kBitsPerSample = 16;

std::unique_ptr<juce::OutputStream> openFileStream (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, CaptureAudioProcessor::kStreamBufferBytes);
    // The null result makes openWriter, and so startCapture, give up before a thread is started.
    if (stream->failedToOpen() || stream->getStatus().failed())
        return nullptr;
    return stream;
}
} // namespace

//==============================================================================
CaptureAudioProcessor::CaptureWriterThread::CaptureWriterThread (CaptureAudioProcessor& owner)
    : juce::Thread ("CaptureWriterThread"),
      processor (owner)
{
}

void CaptureAudioProcessor::CaptureWriterThread::run()
{
    while (! threadShouldExit())
    {
        // Returns on a signal or after the poll time, so the call below may well find nothing to
        // write.
        processor.m_dataReady.wait();
        if (threadShouldExit())
            break;
        processor.writePendingAudio();
    }

    // The frames queued before the stop still belong to the file, and so do the frames
    // dropped at its very end.
    processor.writePendingAudio();
    // Comes after the last drain, because this run was dropped later than every frame still in the
    // ring.
    processor.writeTrailingSilence();
}

//==============================================================================
void CaptureAudioProcessor::DataReadyEvent::setFromAudioThread() noexcept
{
    // Raised before the lock is tried, so that a failed try still leaves the flag for the writer's
    // next look.
    triggered = true;

    // Only try the mutex: when the writer holds it, it is about to look at the flag or to
    // go to sleep, and the next block (or the stop) wakes it then.
    std::unique_lock<std::mutex> guard (mutex, std::try_to_lock);
    if (guard.owns_lock())
        condition.notify_all();
}

void CaptureAudioProcessor::DataReadyEvent::set()
{
    // Unlike the audio thread, the stop may wait for the mutex. Holding it rules out a wake-up
    // that falls between the writer's look at the flag and its sleep.
    const std::lock_guard<std::mutex> guard (mutex);
    triggered = true;
    condition.notify_all();
}

void CaptureAudioProcessor::DataReadyEvent::wait()
{
    std::unique_lock<std::mutex> guard (mutex);
    condition.wait_for (guard, std::chrono::milliseconds (kWriterPollMilliseconds), [this] { return triggered.load(); });
    // Lowered before the caller drains the ring, so a signal that arrives during the drain stays
    // up and ends the next wait at once.
    triggered = false;
}

//==============================================================================
CaptureAudioProcessor::CaptureAudioProcessor()
    : m_openStream (openFileStream)
{
}

CaptureAudioProcessor::~CaptureAudioProcessor()
{
    releaseResources();
    // Waits without a limit, since the thread works on this object's members.
    m_writerThread.stopThread (-1);
}

void CaptureAudioProcessor::setStreamOpener (StreamOpener opener)
{
    // An empty opener brings back the default one.
    m_openStream = opener ? std::move (opener) : StreamOpener (openFileStream);
}

void CaptureAudioProcessor::prepareToPlay (double sampleRate, int numChannels)
{
    // Resizing could free the memory that the audio and writer threads are using.
    if (isCapturing())
        return;

    m_sampleRate = sampleRate;
    // 44100 Hz gives 441000 frames; a fraction of a frame is cut off.
    const auto frames = (int) (sampleRate * m_bufferSeconds);

    if (numChannels < 1 || frames < 1)
    {
        // A ring without channels makes openWriter refuse, so no capture can start until a valid
        // prepare.
        m_ring.setSize (0, 0);
        m_fifo.reset();
        return;
    }

    m_ring.setSize (numChannels, frames, false, true, true);
    // AbstractFifo keeps one slot free to tell full from empty, so 441000 slots hold at most
    // 440999 frames.
    m_fifo = std::make_unique<juce::AbstractFifo> (frames);
}

std::unique_ptr<juce::AudioFormatWriter> CaptureAudioProcessor::openWriter (const juce::File& file)
{
    auto stream = m_openStream (file);
    // Written as a negated comparison so that a NaN rate is refused too.
    if (stream == nullptr || m_ring.getNumChannels() < 1 || ! (m_sampleRate > 0.0))
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), m_sampleRate, (unsigned int) m_ring.getNumChannels(), kBitsPerSample, {}, 0));

    // On failure the format leaves the stream with the caller, and the unique_ptr deletes it; only
    // on success must it let go.
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}

bool CaptureAudioProcessor::startCapture (const juce::File& file)
{
    if (isCapturing())
        return true;

    if (m_fifo != nullptr)
    {
        m_fifo->reset();
        m_ring.clear();
    }
    // These restart together while no writer thread runs: gap positions are counted from the same
    // zero as m_framesRead, so a leftover value would misplace the silence.
    m_gapFifo.reset();
    m_framesQueued = 0;
    m_framesDropping = 0;
    m_droppedFrames = 0;
    m_trailingGap = 0;
    m_framesRead = 0;
    m_writeFailed = false;
    m_capturedFrames = m_initialCapturedFrames;

    auto writer = openWriter (file);
    if (writer == nullptr)
        return false;

    m_writerThread.stopThread (-1); // a thread that ended at the last stop
    m_scratch.setSize (m_ring.getNumChannels(), kMaxChunkFrames);
    m_scratch.clear();
    // Taken anew for each capture, as prepareToPlay may have moved the ring's memory since the
    // last one.
    m_ringChannels = m_ring.getArrayOfWritePointers();
    m_file = file;
    m_writer = std::move (writer);

    if (! m_writerThread.startThread())
    {
        juce::Logger::writeToLog ("The capture writer thread could not be started, so nothing is captured into "
                                  + file.getFullPathName() + ".");
        m_writer.reset();
        return false;
    }

    // Published last: the audio thread finds the ring, the FIFO and the writer ready.
    m_capturing = true;
    return true;
}

void CaptureAudioProcessor::processBlock (const juce::AudioBuffer<float>& block) noexcept
{
    // The stop waits until no block is in here, so the ring and the counters it reads
    // afterwards are final.
    m_blocksInProgress.fetch_add (1);
    // The counter is raised before this flag is read, while the stop lowers the flag before it
    // reads the counter. Both are sequentially consistent, so either the block sees the capture
    // ended or the stop sees the block; weaker ordering could let both miss.
    if (! m_capturing.load())
    {
        m_blocksInProgress.fetch_sub (1);
        return;
    }

    const auto numFrames = block.getNumSamples();
    const auto numChannels = std::min (m_ring.getNumChannels(), block.getNumChannels());

    if (numFrames >= 1 && m_fifo != nullptr && numChannels >= 1)
    {
        const auto freeSpace = m_fifo->getFreeSpace(); // capacity - ready - 1
        const bool gapWaits = m_framesDropping > 0;
        // A waiting run has to be published before later frames enter the ring. While the gap FIFO
        // is full (256 slots, 255 usable), nothing is queued and the run keeps growing.
        const bool gapPublished = ! gapWaits || m_gapFifo.getFreeSpace() >= 1;

        if (gapWaits && gapPublished && freeSpace >= 1)
        {
            const auto scope = m_gapFifo.write (1);
            // The position is the number of frames queued so far. If 1100 were queued and 412 then
            // dropped, the gap is { 1100, 412 }, and the writer inserts 412 silent frames after
            // the first 1100.
            m_gaps[(size_t) scope.startIndex1] = { m_framesQueued, m_framesDropping };
            m_framesDropping = 0;
        }

        // With 100 free slots and a block of 512, the first 100 frames are queued and the other
        // 412 start or extend the dropped run.
        const auto toWrite = (gapPublished && freeSpace >= 1) ? std::min (freeSpace, numFrames) : 0;

        if (toWrite > 0)
        {
            const bool blockIsSilent = block.hasBeenCleared();
            const auto scope = m_fifo->write (toWrite);
            int blockOffset = 0;

            // The space may wrap round the end of the ring. In a ring of 441000, 512 frames from
            // index 440900 become 100 at the end and 412 at the start, read from block offsets 0
            // and 100.
            for (const auto& [start, size] : { std::pair { scope.startIndex1, scope.blockSize1 },
                                               std::pair { scope.startIndex2, scope.blockSize2 } })
            {
                if (size <= 0)
                    continue;
                for (int channel = 0; channel < m_ring.getNumChannels(); ++channel)
                {
                    // Channels the block lacks are written as silence: the ring may hold
                    // older audio there from its previous lap.
                    if (channel < numChannels && ! blockIsSilent)
                        juce::FloatVectorOperations::copy (m_ringChannels[channel] + start,
                                                           block.getReadPointer (channel, blockOffset), size);
                    else
                        juce::FloatVectorOperations::clear (m_ringChannels[channel] + start, size);
                }
                blockOffset += size;
            }
            // Counts queued frames only; dropped ones must stay out, since gap positions refer to
            // the ring's stream.
            m_framesQueued += toWrite;
        }

        if (toWrite < numFrames)
        {
            m_framesDropping += numFrames - toWrite;
            m_droppedFrames.fetch_add (numFrames - toWrite, std::memory_order_relaxed);
        }
    }

    if (numFrames >= 1)
        m_capturedFrames.fetch_add (numFrames, std::memory_order_relaxed);

    // Waking a sleeping thread costs the audio thread a system call, so the writer is
    // woken only once a whole chunk waits; below that it finds the frames on its own
    // rounds.
    if (m_fifo != nullptr && m_fifo->getNumReady() >= kMaxChunkFrames)
        m_dataReady.setFromAudioThread();
    // Has to be the last step: once the count is back at 0, the stop goes on to read the dropped
    // run and to finish the file.
    m_blocksInProgress.fetch_sub (1);
}

// Call only after m_capturing is lowered; otherwise new blocks could keep the count above 0.
void CaptureAudioProcessor::waitForAudioThreadToLeave() const noexcept
{
    // A block that saw the capture running finishes within its own few microseconds.
    while (m_blocksInProgress.load() != 0)
        std::this_thread::yield();
}

CaptureAudioProcessor::Outcome CaptureAudioProcessor::stopCapture()
{
    if (! isCapturing())
        return {};

    // Lowered first, so that blocks arriving from now on turn back at once and the wait below can
    // end.
    m_capturing = false;
    waitForAudioThreadToLeave();

    // The run being dropped when the capture ended goes to the end of the file.
    m_trailingGap = m_framesDropping;
    m_framesDropping = 0;

    // The exit request precedes the wake-up, so the woken writer sees it and goes straight to its
    // final drain. The trailing run is already stored by then, ready for it to read.
    m_writerThread.signalThreadShouldExit();
    m_dataReady.set();

    if (! m_writerThread.waitForThreadToExit (kStopWaitMilliseconds))
    {
        juce::Logger::writeToLog ("The capture writer needs more than 5 seconds to finish "
                                  + m_file.getFullPathName() + "; the capture waits for it.");
        m_writerThread.waitForThreadToExit (-1);
    }

    // Buffered audio and the final header reach the file here, so this must precede the check of
    // the file. The writer thread has ended by now and no longer uses the writer.
    m_writer.reset(); // completes the header
    m_scratch.setSize (0, 0);

    Outcome outcome;
    outcome.file = m_file;
    outcome.capturedFrames = getCapturedFrames();

    const auto check = WavHeaderRepair::checkAndMend (m_file);
    outcome.fileExists = check.readable && m_file.existsAsFile();
    outcome.framesInFile = check.framesPresent;

    // A failed write was logged when it happened, so the shortened file is not reported a second
    // time.
    if (check.mended && ! m_writeFailed)
        juce::Logger::writeToLog ("The disk took only " + juce::String (check.framesPresent) + " frames of the capture "
                                  + m_file.getFullPathName() + "; its header now counts those.");

    if (const auto dropped = m_droppedFrames.load(); dropped > 0)
        juce::Logger::writeToLog ("The capture into " + m_file.getFullPathName() + " fell behind and lost "
                                  + juce::String (dropped) + " frames; the file holds silence in their place.");

    return outcome;
}

void CaptureAudioProcessor::releaseResources()
{
    stopCapture();
}

void CaptureAudioProcessor::writeFrames (const juce::AudioBuffer<float>& source, int numFrames)
{
    // After a failure the frames are discarded here while the callers still advance, so the ring
    // keeps emptying and the audio thread finds room.
    if (m_writeFailed || numFrames <= 0)
        return;

    if (! m_writer->writeFromAudioSampleBuffer (source, 0, numFrames))
    {
        m_writeFailed = true;
        juce::Logger::writeToLog ("Writing the capture file " + m_file.getFullPathName()
                                  + " failed; the rest of this capture is not written to it.");
    }
}

void CaptureAudioProcessor::writeSilence (int64_t numFrames)
{
    while (numFrames > 0)
    {
        // The scratch buffer holds one chunk, so a long gap takes several rounds: 20000 frames go
        // out as 8192, 8192 and 3616.
        const auto chunk = (int) std::min<int64_t> (numFrames, kMaxChunkFrames);
        // Cleared in every round, because the same buffer also carries audio from the ring.
        m_scratch.clear (0, chunk);
        writeFrames (m_scratch, chunk);
        numFrames -= chunk;
    }
}

void CaptureAudioProcessor::writePendingAudio()
{
    if (m_writer == nullptr || m_fifo == nullptr || m_ring.getNumChannels() < 1)
        return;

    for (;;)
    {
        // Read the ring's count first: a gap is published before the frames after it.
        const auto ready = (int64_t) m_fifo->getNumReady();

        auto limit = ready;

        if (const auto* gap = peekGap())
        {
            // All frames before the gap are written, so its silence is due now. Looping again
            // handles a further gap, or the frames behind this one.
            if (gap->position == m_framesRead)
            {
                writeSilence (gap->length);
                // Given back only after its length was used: the pointer looks into m_gaps, and
                // the audio thread may refill a released slot.
                m_gapFifo.finishedRead (1);
                continue;
            }
            // Stops the read at the gap: with 1000 frames read, a gap at 1100 and 5000 frames
            // ready, only 100 are taken in this round.
            limit = std::min (limit, gap->position - m_framesRead);
        }

        if (limit <= 0)
            break;

        const auto chunk = (int) std::min<int64_t> (limit, kMaxChunkFrames);
        // The scope gives the slots back when this round ends, after both parts were copied and
        // written, so the audio thread cannot overwrite them earlier.
        const auto scope = m_fifo->read (chunk);

        for (const auto& [start, size] : { std::pair { scope.startIndex1, scope.blockSize1 },
                                           std::pair { scope.startIndex2, scope.blockSize2 } })
        {
            if (size <= 0)
                continue;
            for (int channel = 0; channel < m_ring.getNumChannels(); ++channel)
                m_scratch.copyFrom (channel, 0, m_ringChannels[channel] + start, size);
            // Each part is copied to the start of the scratch buffer and written at once, so a
            // chunk that wraps round the ring becomes two writes in stream order.
            writeFrames (m_scratch, size);
        }
        m_framesRead += chunk;
    }
}

const CaptureAudioProcessor::Gap* CaptureAudioProcessor::peekGap() const noexcept
{
    int start1, size1, start2, size2;
    // Looks without moving the read position, so the entry stays in place until finishedRead. A
    // single entry cannot wrap, which is why the second range is ignored.
    m_gapFifo.prepareToRead (1, start1, size1, start2, size2);
    return size1 > 0 ? &m_gaps[(size_t) start1] : nullptr;
}

void CaptureAudioProcessor::writeTrailingSilence()
{
    // A capture that ended while 412 frames were being dropped gets 412 silent frames here; no
    // later block could publish that run as a gap.
    if (m_writer != nullptr)
        writeSilence (m_trailingGap);
    m_trailingGap = 0;
}
