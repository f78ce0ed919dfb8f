/*
 * Plays the edited track or records the input while the transport runs, and mixes an audition
 * source on top in both cases. During a capture the audio thread writes the audio through the
 * capture processor and puts transport snapshots into a FIFO; a timer, and finally StopCapture,
 * moves them into a vector for the song model. StartCapture clears this shared state before the
 * processor starts, and StopCapture waits for a block in progress before it drains the rest.
 * Callbacks of the pitch model are acted on only for the edited track.
 */
#include "nonara/LyraxNonAraPlaybackRenderer.h"

#include <cmath>
#include <thread>

namespace
{
// Smallest tempo change that counts: from 120 to 120.005 is ignored, to 120.02 is queued.
constexpr double kTempoChangeBpm = 0.01;
// Absorbs rounding in the host's bar positions, which are floating-point quarter notes.
constexpr double kBarStartChangeQuarters = 1e-6;
} // namespace

LyraxNonAraPlaybackRenderer::LyraxNonAraPlaybackRenderer (PitchModel& model,
                                                          SynthFactory* synthFactory,
                                                          std::unique_ptr<juce::AudioSource> audition)
    : m_pitchModel (model),
      m_midiRenderer (model, synthFactory, [this] (const juce::String& name) { return name == m_editedTrack; }),
      m_audition (std::move (audition)),
      // Made up front rather than on first need: the audio thread then never meets a
      // pointer that another thread is setting.
      m_captureProcessor (std::make_unique<CaptureAudioProcessor>()),
      m_timerDrainCapturedEvents ([this] { drainSnapshotsToVector(); })
{
    m_pitchModel.addListener (this);
}

LyraxNonAraPlaybackRenderer::~LyraxNonAraPlaybackRenderer()
{
    // Comes first, while all members still exist: it stops the timer and waits for a block that is
    // still capturing.
    StopCapture();
    m_pitchModel.removeListener (this);
}

void LyraxNonAraPlaybackRenderer::prepareToPlay (double sampleRate, int blockSize, int numChannels)
{
    m_sampleRate = sampleRate;

    // A host may prepare again during a capture. Resetting then would drop snapshots not yet
    // drained and lose the start time given to the builder.
    if (! m_captureActive)
    {
        m_lastQueued.reset();
        m_snapshotFifo.reset();
        m_builder.reset (sampleRate, 0.0);
    }

    m_captureProcessor->prepareToPlay (sampleRate, numChannels);

    if (auto* player = m_midiRenderer.getPlayer())
        player->prepareToPlay (blockSize, sampleRate);
    if (m_audition != nullptr)
        m_audition->prepareToPlay (blockSize, sampleRate);

    // Sized here so that addAudition never has to allocate on the audio thread.
    if (m_auditionBuffer.getNumChannels() != numChannels || m_auditionBuffer.getNumSamples() != blockSize)
        m_auditionBuffer.setSize (std::max (0, numChannels), std::max (0, blockSize));
}

void LyraxNonAraPlaybackRenderer::releaseResources()
{
    // Held back during a capture, so the take goes on until StopCapture ends it.
    if (! m_captureActive)
        m_captureProcessor->releaseResources();
    if (auto* player = m_midiRenderer.getPlayer())
        player->releaseResources();
    if (m_audition != nullptr)
        m_audition->releaseResources();
}

//==============================================================================
void LyraxNonAraPlaybackRenderer::renderBlock (juce::AudioBuffer<float>& buffer,
                                               bool isPlaying,
                                               double timeInSeconds,
                                               const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    if (isPlaying)
    {
        // Counted before isCapturing is read. StopCapture first ends the capture and then waits
        // for this count to reach 0, so a block that still saw the capture running is waited for.
        // Counting after the test would leave a gap in which such a block is missed.
        m_captureStepsInProgress.fetch_add (1);
        const bool capturing = m_captureProcessor->isCapturing();
        if (capturing)
            captureBlock (buffer, timeInSeconds, position);
        m_captureStepsInProgress.fetch_sub (1);

        // While capturing the input passes unchanged: what is recorded is what is heard.
        if (! capturing)
            playEditedTrack (buffer, timeInSeconds);
    }

    // Added after the capture step, so the audition is heard but not recorded. It also sounds
    // while the transport is stopped.
    addAudition (buffer);
}

void LyraxNonAraPlaybackRenderer::captureBlock (const juce::AudioBuffer<float>& buffer,
                                                double timeInSeconds,
                                                const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    // The first playing block after arming fixes the start, so waiting with a stopped transport
    // adds nothing to the take.
    if (m_captureStartSeconds.load() < 0.0)
    {
        m_captureStartSeconds = timeInSeconds;
        m_builder.reset (m_sampleRate, timeInSeconds);
    }

    // Read before processBlock, so the snapshot belongs to the first frame of this block: after
    // two blocks of 512 frames it carries 1024, not 1536.
    const auto framesBefore = m_captureProcessor->getCapturedFrames();
    m_captureProcessor->processBlock (buffer);

    // Without a host position the audio is still recorded; only the snapshot is left out.
    if (! position.hasValue())
        return;

    if (const auto snapshot = m_builder.build (makeRawPosition (*position), framesBefore))
        if (isWorthQueueing (*snapshot, m_lastQueued))
            queueSnapshot (*snapshot);
}

void LyraxNonAraPlaybackRenderer::queueSnapshot (const TransportSnapshot& snapshot) noexcept
{
    // A full queue keeps the last queued snapshot as it was, so a later block queues the
    // change again.
    if (m_snapshotFifo.getFreeSpace() < 1)
        return;

    // The scope publishes the slot when it is destroyed, after the snapshot has been copied in, so
    // the reader never sees a half-written one. A single item always lies in the first block.
    const auto scope = m_snapshotFifo.write (1);
    m_snapshotSlots[(size_t) scope.startIndex1] = snapshot;
    m_lastQueued = snapshot;
}

bool LyraxNonAraPlaybackRenderer::isWorthQueueing (const TransportSnapshot& snapshot,
                                                   const std::optional<TransportSnapshot>& lastQueued)
{
    // Compared with the last queued snapshot, not the last block, so slow drift adds up: a tempo
    // rising by 0.004 per block is queued at the third block, when the difference is 0.012.
    if (! lastQueued.has_value())
        return true;

    // A tempo derived or carried over never counts as a change by itself.
    const bool hostTempoChanged = (snapshot.hostFlags & TransportSnapshot::bpmBit) != 0
                                  && std::abs (snapshot.bpm - lastQueued->bpm) > kTempoChangeBpm;

    return hostTempoChanged || snapshot.timeSigNumerator != lastQueued->timeSigNumerator
           || snapshot.timeSigDenominator != lastQueued->timeSigDenominator
           || std::abs (snapshot.ppqBarStart - lastQueued->ppqBarStart) > kBarStartChangeQuarters
           || snapshot.barNumber != lastQueued->barNumber;
}

RawTransportPosition LyraxNonAraPlaybackRenderer::makeRawPosition (const juce::AudioPlayHead::PositionInfo& position)
{
    // What the host does not report keeps the default value of RawTransportPosition.
    RawTransportPosition raw;
    if (const auto seconds = position.getTimeInSeconds())
        raw.timeSeconds = *seconds;
    if (const auto samples = position.getTimeInSamples())
        raw.timeSamples = *samples;
    if (const auto ppq = position.getPpqPosition())
        raw.ppqPosition = *ppq;
    if (const auto barStart = position.getPpqPositionOfLastBarStart())
        raw.ppqLastBarStart = *barStart;
    if (const auto bpm = position.getBpm())
        raw.bpm = *bpm;
    if (const auto signature = position.getTimeSignature())
    {
        raw.timeSigNumerator = signature->numerator;
        raw.timeSigDenominator = signature->denominator;
    }
    if (const auto bars = position.getBarCount())
        raw.barCount = *bars;
    return raw;
}

void LyraxNonAraPlaybackRenderer::playEditedTrack (juce::AudioBuffer<float>& buffer, double timeInSeconds) noexcept
{
    const juce::AudioSourceChannelInfo wholeBlock (buffer);
    m_midiRenderer.applyAudio (wholeBlock, true);

    auto* player = m_midiRenderer.getPlayer();
    if (player != nullptr && m_midiRenderer.isMidiPlayOn())
    {
        // Set before the block is pulled, so the player follows the host's timeline, including
        // jumps and loops.
        player->SetRenderTime (timeInSeconds);
        player->getNextAudioBlock (wholeBlock);
    }
}

void LyraxNonAraPlaybackRenderer::addAudition (juce::AudioBuffer<float>& buffer) noexcept
{
    // A block larger than the prepared size gets no audition instead of a resize on the audio
    // thread: prepared for 512 frames, a block of 1024 is left as it is.
    const auto numFrames = buffer.getNumSamples();
    if (m_audition == nullptr || numFrames < 1 || m_auditionBuffer.getNumSamples() < numFrames
        || m_auditionBuffer.getNumChannels() < buffer.getNumChannels())
        return;

    // An AudioSource fills the buffer it is given, so it writes into a separate one that is then
    // added to the output.
    m_audition->getNextAudioBlock (juce::AudioSourceChannelInfo (&m_auditionBuffer, 0, numFrames));
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.addFrom (channel, 0, m_auditionBuffer, channel, 0, numFrames);
}

//==============================================================================
void LyraxNonAraPlaybackRenderer::resetTransportRecording (double captureStartSeconds)
{
    // Call this only while no block is capturing, since the audio thread uses the queue, the last
    // snapshot and the builder without a lock.
    m_lastQueued.reset();
    m_snapshotFifo.reset();
    m_snapshots.clear();
    m_builder.reset (m_sampleRate, captureStartSeconds);
}

bool LyraxNonAraPlaybackRenderer::StartCapture (const juce::File& file)
{
    // Re-arming a running capture must not touch what the audio thread is using.
    if (m_captureProcessor->isCapturing())
        return m_captureActive;

    resetTransportRecording (0.0);
    // Marks that no block has been captured yet; captureBlock replaces it and CaptureCommand::Stop
    // discards a take that still has it.
    m_captureStartSeconds = -1.0;

    m_captureProcessor->startCapture (file);
    // Asks the processor whether it really started, so a file that could not be opened is reported
    // as false and no timer runs.
    m_captureActive = m_captureProcessor->isCapturing();

    if (m_captureActive)
        m_timerDrainCapturedEvents.startTimer (kDrainIntervalMilliseconds);
    return m_captureActive;
}

void LyraxNonAraPlaybackRenderer::waitForCaptureStepsToEnd() const noexcept
{
    // A block that saw the capture running is at most a few microseconds from its end.
    while (m_captureStepsInProgress.load() != 0)
        std::this_thread::yield();
}

CaptureResult LyraxNonAraPlaybackRenderer::StopCapture()
{
    m_timerDrainCapturedEvents.stopTimer();

    if (! m_captureActive)
        return {};
    m_captureActive = false;

    // Whole hertz, as a WAV header stores the rate: 96000 frames at 48000 give a length of 2 s.
    const auto rate = std::trunc (m_captureProcessor->getSampleRate());
    const auto outcome = m_captureProcessor->stopCapture();
    // The last block may still queue a snapshot, so the queue is drained only after the wait.
    waitForCaptureStepsToEnd();
    drainSnapshotsToVector();

    CaptureResult result;
    result.startSeconds = m_captureStartSeconds.load();

    // The result keeps its start but has no path, which the caller takes as nothing captured.
    if (! outcome.fileExists)
    {
        juce::Logger::writeToLog ("The captured audio file " + outcome.file.getFullPathName()
                                  + " is gone or cannot be read, so the capture is not kept.");
        return result;
    }

    result.filePath = outcome.file.getFullPathName();
    result.lengthSeconds = rate > 0.0 ? (double) outcome.framesInFile / rate : 0.0;
    return result;
}

void LyraxNonAraPlaybackRenderer::drainSnapshotsToVector()
{
    while (m_snapshotFifo.getNumReady() > 0)
    {
        // The waiting items may wrap around the end of the slots: four items from index 6 of 8
        // slots come as 6, 7 and then 0, 1. Copying the first block before the second keeps them
        // in time order. The slots become free for writing only when the scope ends, after the
        // copies.
        const auto scope = m_snapshotFifo.read (m_snapshotFifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            m_snapshots.push_back (m_snapshotSlots[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            m_snapshots.push_back (m_snapshotSlots[(size_t) (scope.startIndex2 + i)]);
    }
}

//==============================================================================
void LyraxNonAraPlaybackRenderer::setEditedTrackName (const juce::String& track)
{
    // Set before the refresh, which uses the new name. The filter given to the MIDI renderer reads
    // this member on each call and so follows the change.
    m_editedTrack = track;
    refreshAudioData();
}

void LyraxNonAraPlaybackRenderer::refreshAudioData()
{
    m_midiRenderer.refreshAudioData (m_editedTrack);
}

void LyraxNonAraPlaybackRenderer::onGroupAdded (juce::String track, const juce::String, juce::Colour, bool, bool, bool,
                                                juce::String, juce::String, bool, bool, float, float, float, float)
{
    if (track == m_editedTrack)
        m_midiRenderer.refreshAudioData (track);
}

void LyraxNonAraPlaybackRenderer::onClipAdded (const juce::String track, const juce::String clip, double, double)
{
    if (track != m_editedTrack)
        return;
    // Added before the refresh, so that the refresh already covers the new clip. onClipRemoved
    // builds the same "track|clip" name to find it again.
    m_midiRenderer.addMidiClip (track + "|" + clip);
    m_midiRenderer.refreshAudioData (track);
}

void LyraxNonAraPlaybackRenderer::onClipRemoved (const juce::String track, const juce::String clip)
{
    if (track != m_editedTrack)
        return;
    const auto layerName = track + "|" + clip;
    if (auto* player = m_midiRenderer.getPlayer())
        player->RemoveClip (layerName);
    // Erased even when there is no player, so no entry stays behind for a clip that is gone.
    m_midiRenderer.getClipKinds().erase (layerName);
}
