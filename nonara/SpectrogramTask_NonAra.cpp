/*
 * Turns a track's audio files into spectrograms on a background thread, in file order. openReaders
 * comes first, then startAnalysis launches run, which has analyseCurrentFile read, normalise,
 * resample and analyse one file after another. m_currentFile picks the reader that
 * readAudioSamples uses, and m_cancel is polled along the way. The worker appends to m_results, so
 * other threads should leave it alone until isFinished returns true.
 */
#include "nonara/SpectrogramTask_NonAra.h"

#include "analysis/LyraxAlgoHelpers.h"
#include "analysis/SimpleSpeexResampler.h"
#include "analysis/SpectrogramGaborator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace
{
/** Below this offset in cents the reference pitch counts as 440 Hz. */
constexpr int kTuningToleranceCents = 5;
} // namespace

SpectrogramTask_NonAra::SpectrogramTask_NonAra (juce::AudioFormatManager& formatManager,
                                                juce::String track,
                                                std::vector<juce::File> files,
                                                juce::String groupName,
                                                juce::Colour colour)
    : m_formatManager (&formatManager),
      m_track (std::move (track)),
      m_files (std::move (files)),
      m_groupName (std::move (groupName)),
      m_colour (colour)
{
}

SpectrogramTask_NonAra::~SpectrogramTask_NonAra()
{
    // The worker uses this object's members through its captured pointer, so they must outlive it.
    waitUntilFinished();
}

// Opens all files or none: the first one that fails is returned and the readers opened so far are
// dropped. On success m_readers[i] belongs to m_files[i], which the analysis relies on when it
// names a result.
std::optional<juce::File> SpectrogramTask_NonAra::openReaders()
{
    m_readers.clear();
    for (const auto& file : m_files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (m_formatManager->createReaderFor (file));
        if (reader == nullptr)
        {
            m_readers.clear();
            return file;
        }
        m_readers.push_back (std::move (reader));
    }
    return std::nullopt;
}

void SpectrogramTask_NonAra::startAnalysis()
{
    m_results.clear();
    m_results.reserve (m_readers.size());
    // The async policy forces a separate thread; a deferred task would never report ready to the
    // zero-second poll in isFinished.
    m_future = std::async (std::launch::async, [this] { run(); });
}

bool SpectrogramTask_NonAra::isFinished() const
{
    // False before the first start, when there is no valid future. It turns true however run
    // ended, so it does not tell success from a cancelled or failed analysis.
    return m_future.valid() && m_future.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

void SpectrogramTask_NonAra::waitUntilFinished()
{
    if (m_future.valid())
        m_future.wait();
}

// An empty clip name matches on the track alone. Otherwise the name is compared with the file name
// including its extension but without folders, so "take.wav" matches a file of that name in any
// directory.
bool SpectrogramTask_NonAra::matches (const juce::String& track, const juce::String& clip) const
{
    if (m_track != track)
        return false;
    if (clip.isEmpty())
        return true;
    return std::any_of (m_files.begin(), m_files.end(), [&clip] (const juce::File& file) { return file.getFileName() == clip; });
}

bool SpectrogramTask_NonAra::readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers)
{
    // The reader takes an int count, so a larger request is refused rather than narrowed.
    if (m_cancel.load() || m_currentFile < 0 || m_currentFile >= (int32_t) m_readers.size()
        || numSamples > std::numeric_limits<int>::max())
        return false;

    auto& reader = *m_readers[(size_t) m_currentFile];
    return reader.read (reinterpret_cast<float* const*> (channelBuffers), (int) reader.numChannels, startSample,
                        (int) numSamples);
}

void SpectrogramTask_NonAra::normalisePeak (std::vector<float>& signal)
{
    if (signal.empty())
        return;

    const auto [lowest, highest] = std::minmax_element (signal.begin(), signal.end());
    // The lowest sample may have the larger magnitude: with -0.5 and 0.25 the peak is 0.5, and the
    // gain is kNormalisedPeak / 0.5.
    const auto peak = std::max (std::abs (*lowest), *highest);

    // A silent file would divide by zero and carry NaN into the spectrogram.
    if (! (peak > 0.0f) || ! std::isfinite (peak))
        return;

    const auto gain = kNormalisedPeak / peak;
    for (auto& sample : signal)
        sample *= gain;
}

std::shared_ptr<SpectrogramGaborator> SpectrogramTask_NonAra::analyseCurrentFile()
{
    const auto& reader = *m_readers[(size_t) m_currentFile];
    std::vector<float> signal;
    LyraxAlgoHelpers::getAndConvertAudioToMono (this, 0, reader.lengthInSamples, reader.sampleRate, reader.numChannels,
                                                signal);
    normalisePeak (signal);

    // Rates are compared as whole numbers, so 44100.5 Hz counts as 44100. The resampler gets the
    // same truncated rate.
    if ((int) reader.sampleRate != m_analysisRate && reader.sampleRate > 0.0)
    {
        SimpleSpeexResampler resampler (std::trunc (reader.sampleRate), m_analysisRate);
        std::vector<float> converted;
        resampler.process (signal.data(), signal.size(), converted);
        signal = std::move (converted);
    }

    notifyAnalysisProgressUpdated (0.3f);
    auto reference = (double) m_referencePitch;
    auto offsetSemitones = 0.0f;
    // An offset of 7 cents becomes 0.07 semitones and keeps the reference pitch. With 3 cents the
    // offset stays 0 and a positive reference becomes 440 Hz; a reference of zero or less is
    // passed on unchanged.
    if (std::abs (m_tuningCents) >= kTuningToleranceCents)
        offsetSemitones = (float) m_tuningCents * 0.01f;
    else if (m_referencePitch > 0.0f)
        reference = 440.0;
    notifyAnalysisProgressUpdated (0.4f);

    // ProcessAudio takes an int length. Cancelling or an oversized signal yields a null pointer,
    // which run still stores, so users of the results must expect null entries.
    if (m_cancel.load() || signal.size() > (size_t) std::numeric_limits<int>::max())
        return {};

    auto spectrogram = std::make_shared<SpectrogramGaborator> (
        m_groupName + "|" + m_files[(size_t) m_currentFile].getFileName() + ":spec", m_colour);
    spectrogram->ProcessAudio (signal.data(), (int) signal.size(), m_analysisRate, m_bandsPerOctave, m_timeStep, reference,
                               offsetSemitones, m_colour);
    notifyAnalysisProgressUpdated (0.9f);
    return spectrogram;
}

void SpectrogramTask_NonAra::run()
{
    // Exceptions are logged here instead of being kept in the future. One failure ends the loop:
    // earlier results stay, and the remaining files get none.
    try
    {
        for (size_t i = 0; i < m_readers.size() && ! m_cancel.load(); ++i)
        {
            m_currentFile = (int32_t) i;
            m_results.push_back (analyseCurrentFile());
        }
    }
    catch (const std::exception& error)
    {
        juce::Logger::writeToLog ("The spectrogram of track " + m_track + " stopped with an error: "
                                  + juce::String (error.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("The spectrogram of track " + m_track + " stopped with an unknown error.");
    }
}
