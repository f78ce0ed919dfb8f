#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

/** Records the host's input into a 16-bit WAV file while a capture runs.

    The audio thread copies every block into a ring of ten seconds of audio; the writer
    thread drains the ring into the file in chunks of at most 8192 frames, every 20 ms
    and whenever the audio thread finds a whole chunk waiting.
    When the writer falls more than ten seconds behind, the frames that do not fit are
    counted and later written as silence in their place, so the file always stays aligned
    with the host timeline: frame n of the file is frame n of the capture. A failed write
    is logged once, and the writer thread then keeps draining the ring without writing;
    the file left behind is always a readable WAV holding the frames that reached it.

    Owned by the non-ARA playback renderer. prepareToPlay, startCapture, stopCapture and
    releaseResources run on the message thread (or the host's thread, never at the same
    time as each other); processBlock runs on the audio thread and neither blocks nor
    allocates.
*/
class CaptureAudioProcessor
{
public:
    /** Opens the output stream of a capture file: nullptr when it cannot be written. The
        default opens a juce::FileOutputStream with a 32768-byte buffer, which creates the
        file. */
    using StreamOpener = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)>;

    /** What a stopped capture left behind. */
    struct Outcome
    {
        juce::File file;            ///< the capture's file (whether or not it still exists)
        int64_t capturedFrames = 0; ///< frames of every block handled, dropped ones included
        int64_t framesInFile = 0;   ///< frames the file holds after it was completed
        bool fileExists = false;    ///< the file is still there as a readable WAV
    };

    CaptureAudioProcessor();
    ~CaptureAudioProcessor();

    /** Sizes the ring for ten seconds at `sampleRate` (Hz) with `numChannels` channels; no
        ring at all for fewer than one channel or frame. Does nothing while capturing. */
    void prepareToPlay (double sampleRate, int numChannels);

    /** Empties the ring, opens a 16-bit WAV writer on `file` at the prepared rate and
        channel count and starts the writer thread. The writer is refused (and the
        processor stays idle) when the stream cannot be opened, the ring has no channel
        or the rate is not above 0. Does nothing while capturing. Returns whether a
        capture runs afterwards. */
    bool startCapture (const juce::File& file);

    /** Audio thread: queues the block's frames for the file while capturing. Frames that
        do not fit into the ring are counted as dropped; every frame of the block counts
        as captured. Never blocks, never allocates. */
    void processBlock (const juce::AudioBuffer<float>& block) noexcept;

    /** Ends a capture: waits until the audio thread has left processBlock, lets the writer
        thread write everything queued (logging once when that takes longer than 5000 ms,
        but never deleting the writer while the thread may use it), completes the file,
        mends its header when the disk took less than was written, and logs an overflow
        once. Returns an empty outcome when no capture ran. */
    Outcome stopCapture();

    /** Stops a running capture (see stopCapture); nothing otherwise. */
    void releaseResources();

    /** Writer thread: writes what the ring holds, with silence where frames were dropped. */
    void writePendingAudio();

    bool isCapturing() const noexcept { return m_capturing.load(); }

    /** Frames of every block handled since the capture started (audio thread, or any
        thread once the capture stopped). */
    int64_t getCapturedFrames() const noexcept { return m_capturedFrames.load (std::memory_order_relaxed); }
    /** Frames waiting in the ring for the writer thread. Any thread. */
    int getQueuedFrames() const noexcept { return m_fifo != nullptr ? m_fifo->getNumReady() : 0; }
    /** Frames dropped by a full ring in the current (or last) capture. */
    int64_t getDroppedFrames() const noexcept { return m_droppedFrames.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return m_sampleRate; }
    int getNumChannels() const noexcept { return m_ring.getNumChannels(); }
    const juce::File& getFile() const noexcept { return m_file; }

    /** Replaces how capture files are opened; for tests that inject failing or slow
        streams. */
    void setStreamOpener (StreamOpener opener);

    /** Lets the next capture's frame count start at `frames` instead of 0, so that tests
        can run a capture across counts a 32-bit counter could not hold. */
    void setInitialCapturedFramesForTesting (int64_t frames) noexcept { m_initialCapturedFrames = frames; }

    static constexpr int kBufferSeconds = 10;
    static constexpr int kMaxChunkFrames = 8192;
    static constexpr int kStreamBufferBytes = 32768;
    static constexpr int kStopWaitMilliseconds = 5000;
    /** The writer thread looks at the ring at least this often. */
    static constexpr int kWriterPollMilliseconds = 20;

private:
    class CaptureWriterThread : public juce::Thread
    {
    public:
        explicit CaptureWriterThread (CaptureAudioProcessor& owner);
        void run() override;

    private:
        CaptureAudioProcessor& processor;
    };

    /** Auto-reset event: the audio thread sets it without ever waiting for its mutex; a
        wait also ends after kWriterPollMilliseconds. */
    class DataReadyEvent
    {
    public:
        void setFromAudioThread() noexcept;
        void set();
        void wait();

    private:
        std::mutex mutex;
        std::condition_variable condition;
        std::atomic<bool> triggered { false };
    };

    /** A run of dropped frames, placed after `position` frames of the ring's stream. */
    struct Gap
    {
        int64_t position = 0;
        int64_t length = 0;
    };

    std::unique_ptr<juce::AudioFormatWriter> openWriter (const juce::File& file);
    void writeFrames (const juce::AudioBuffer<float>& source, int numFrames);
    void writeSilence (int64_t numFrames);
    void writeTrailingSilence();
    const Gap* peekGap() const noexcept;
    void waitForAudioThreadToLeave() const noexcept;

    std::atomic<bool> m_capturing { false };
    std::atomic<int> m_blocksInProgress { 0 };
    double m_sampleRate = 44100.0;
    int m_bufferSeconds = kBufferSeconds;
    std::atomic<int64_t> m_capturedFrames { 0 };
    int64_t m_initialCapturedFrames = 0;
    juce::AudioBuffer<float> m_ring;
    // The ring's channels, taken when a capture starts. The audio thread and the writer
    // thread reach the ring's samples only through these: AudioBuffer's own copy and write
    // calls also set or read its "is clear" flag, on which the two threads would race.
    float* const* m_ringChannels = nullptr;
    std::unique_ptr<juce::AbstractFifo> m_fifo;
    DataReadyEvent m_dataReady;
    juce::File m_file;
    std::unique_ptr<juce::AudioFormatWriter> m_writer;

    // Dropped frames: the audio thread keeps the run it is dropping to itself and
    // publishes it before the next frame that fits, so the writer meets each gap exactly
    // where it belongs in the stream.
    static constexpr int kMaxPendingGaps = 256;
    std::array<Gap, kMaxPendingGaps> m_gaps;
    juce::AbstractFifo m_gapFifo { kMaxPendingGaps };
    int64_t m_framesQueued = 0;   // audio thread: frames put into the ring
    int64_t m_framesDropping = 0; // audio thread: the current unpublished run
    std::atomic<int64_t> m_droppedFrames { 0 };
    int64_t m_trailingGap = 0; // handed to the writer thread at the stop

    // Writer thread state.
    juce::AudioBuffer<float> m_scratch;
    int64_t m_framesRead = 0;
    bool m_writeFailed = false;

    StreamOpener m_openStream;
    CaptureWriterThread m_writerThread { *this };

    JUCE_DECLARE_NON_COPYABLE (CaptureAudioProcessor)
};
