/*
 * Runs a drum transcription on a worker thread that reads the audio piece by piece. The caller
 * opens the readers first and then starts the analysis; the worker loads the model once and passes
 * this object to the algorithm for each file, so that the algorithm can fetch samples through
 * readAudioSamples. m_currentFile links the two by telling that callback which reader to use.
 * Other threads stop the work through the atomic cancel flag and learn from the future when the
 * results may be read.
 */
#include "nonara/AudioToMidiTask_NonAra.h"

#include <chrono>
#include <limits>

AudioToMidiTask_NonAra::AudioToMidiTask_NonAra (juce::AudioFormatManager& formatManager,
                                                juce::String track,
                                                bool wholeTrack,
                                                std::vector<juce::File> files,
                                                std::unique_ptr<LyraxProcessingAlgorithm> algorithm,
                                                std::string algorithmName,
                                                std::optional<InstrumentProfile> profile,
                                                bool analysisOption)
    : m_formatManager (&formatManager),
      m_track (std::move (track)),
      m_wholeTrack (wholeTrack),
      m_files (std::move (files)),
      m_algorithm (std::move (algorithm)),
      m_algorithmName (std::move (algorithmName)),
      m_profile (std::move (profile)),
      m_analysisOption (analysisOption)
{
}

AudioToMidiTask_NonAra::~AudioToMidiTask_NonAra()
{
    // The worker reaches the members through `this`, so they must outlive it. Nothing is cancelled
    // here: call cancel() first for a shorter wait.
    waitUntilFinished();
}

std::optional<juce::File> AudioToMidiTask_NonAra::openReaders()
{
    m_readers.clear();
    for (const auto& file : m_files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (m_formatManager->createReaderFor (file));
        if (reader == nullptr)
        {
            // All or nothing: reader i must belong to file i, so a partly filled list is not kept.
            m_readers.clear();
            return file;
        }
        m_readers.push_back (std::move (reader));
    }
    return std::nullopt;
}

void AudioToMidiTask_NonAra::startAnalysis()
{
    m_results.clear();
    m_results.reserve (m_readers.size());
    // The explicit launch policy forces a real thread. A deferred call would not report ready to
    // isFinished() and would run on whichever thread waits.
    m_future = std::async (std::launch::async, [this] { run(); });
}

bool AudioToMidiTask_NonAra::isFinished() const
{
    // A future that was not started has no state to wait on, hence the check of valid() first.
    return m_future.valid() && m_future.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

void AudioToMidiTask_NonAra::cancel()
{
    // The flag goes up first, so that run() already sees it when the algorithm returns early.
    m_cancel = true;
    if (m_algorithm != nullptr)
        m_algorithm->CancelProcessing();
}

void AudioToMidiTask_NonAra::waitUntilFinished()
{
    if (m_future.valid())
        m_future.wait();
}

bool AudioToMidiTask_NonAra::matches (const juce::String& track, const juce::String& clip, const std::string& algorithm) const
{
    if (m_track != track)
        return false;

    const auto holdsClip = [this, &clip] {
        for (const auto& file : m_files)
            if (file.getFileName() == clip)
                return true;
        return false;
    };

    if (! algorithm.empty())
    {
        if (! juce::String (m_algorithmName).equalsIgnoreCase (juce::String (algorithm)))
            return false;
        return clip.isEmpty() ? m_wholeTrack : holdsClip();
    }

    return clip.isEmpty() || holdsClip();
}

bool AudioToMidiTask_NonAra::readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers)
{
    // The index is -1 until run() reaches the first file, and the reader takes its count as an
    // int.
    if (m_cancel.load() || m_currentFile < 0 || m_currentFile >= (int32_t) m_readers.size()
        || numSamples > std::numeric_limits<int>::max())
        return false;

    auto& reader = *m_readers[(size_t) m_currentFile];
    return reader.read (reinterpret_cast<float* const*> (channelBuffers), (int) reader.numChannels, startSample,
                        (int) numSamples);
}

void AudioToMidiTask_NonAra::run()
{
    try
    {
        if (m_algorithm == nullptr || ! m_algorithm->LoadModel (m_algorithmName))
        {
            // One null result per file keeps the count equal to that of the readers.
            m_results.resize (m_readers.size());
            return;
        }

        for (size_t i = 0; i < m_readers.size() && ! m_cancel.load(); ++i)
        {
            // Set before ComputeMidi, whose sample requests are answered from this reader.
            m_currentFile = (int32_t) i;
            const auto& reader = *m_readers[i];
            auto result = m_algorithm->ComputeMidi (this, 0, reader.lengthInSamples, reader.sampleRate, reader.numChannels,
                                                    m_profile.has_value() ? &*m_profile : nullptr, m_analysisOption);
            // A result that comes back after a cancel may be partial, so it is dropped; those of
            // earlier files stay.
            if (m_cancel.load())
                return;
            m_results.push_back (std::move (result));
        }
    }
    catch (const std::exception& error)
    {
        // Nothing calls get() on the future, so an escaping exception would go unnoticed. Results
        // of the files finished before it are kept.
        juce::Logger::writeToLog ("The drum transcription of track " + m_track + " stopped with an error: "
                                  + juce::String (error.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("The drum transcription of track " + m_track + " stopped with an unknown error.");
    }
}
