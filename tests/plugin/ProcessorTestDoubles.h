/*
 * Replaces what surrounds the processor so that tests can see which calls it makes and with which
 * values. On the ARA side a document controller hands out renderers that write to its own log. On
 * the non-ARA side fakeNonAraStates supplies a factory for states, and each state makes its
 * renderer, with both writing to one NonAraLog owned by the test. That log must therefore outlive
 * the processor. FakeResultBlocks stores clip results in a compact form and can be told to fail.
 */
#pragma once

// Test doubles around the plug-in processor: the document controller with renderers that
// record what they are given, a non-ARA state over a
// real track model and song timeline with a renderer that records the processor's calls,
// and a small result-block format.

#include "ara/LyraxDocumentController.h"
#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "model/timeline/SongModelNonAra.h"
#include "plugin/NonAraPluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lyrax::test
{
/** What the renderers of one controller were asked, in order ("playback prepare 48000
    512 2", "editor process 256", ...), and the positions their blocks came with. */
struct RendererLog
{
    std::vector<std::string> calls;
    std::vector<juce::AudioPlayHead::PositionInfo> positions;
    std::vector<juce::AudioProcessor::Realtime> realtimes;
};

// Works as either kind of ARA renderer, depending on Base. The name given at construction begins
// each logged call, which keeps the two kinds apart in a shared log.
template <typename Base>
class RecordingRenderer final : public Base
{
public:
    RecordingRenderer (arakit::DocumentController& controller, RendererLog& logToUse, std::string nameToUse)
        : Base (controller), log (logToUse), name (std::move (nameToUse))
    {}

    void prepareToPlay (double sampleRate,
                        int maximumSamplesPerBlock,
                        int numChannels,
                        juce::AudioProcessor::ProcessingPrecision,
                        arakit::Renderer::AlwaysNonRealtime) override
    {
        // The rate is cast to int so that the text reads "48000" and not "48000.000000". Tests
        // compare these strings, so their wording is part of the contract.
        log.calls.push_back (name + " prepare " + std::to_string ((int) sampleRate) + " "
                             + std::to_string (maximumSamplesPerBlock) + " " + std::to_string (numChannels));
    }

    bool processBlock (juce::AudioBuffer<float>& buffer,
                       juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& position) override
    {
        log.calls.push_back (name + " process " + std::to_string (buffer.getNumSamples()));
        // Position and realtime flag are pushed together with the call, so entry n of both lists
        // belongs to the nth processed block, whichever renderer had it.
        log.positions.push_back (position);
        log.realtimes.push_back (realtime);
        // Reports success and leaves the buffer as it came.
        return true;
    }

    void releaseResources() override { log.calls.push_back (name + " release"); }

private:
    RendererLog& log;
    std::string name;
};

/** The plug-in's document controller, whose renderers record what they are given. */
class RecordingDocumentController : public LyraxDocumentController
{
public:
    using LyraxDocumentController::LyraxDocumentController;

    // Both kinds of renderer write here, so the order of calls between playback and editor is kept
    // as well.
    RendererLog rendererLog;

protected:
    std::unique_ptr<arakit::PlaybackRenderer> doCreatePlaybackRenderer() override
    {
        return std::make_unique<RecordingRenderer<arakit::PlaybackRenderer>> (*this, rendererLog, "playback");
    }

    std::unique_ptr<arakit::EditorRenderer> doCreateEditorRenderer() override
    {
        return std::make_unique<RecordingRenderer<arakit::EditorRenderer>> (*this, rendererLog, "editor");
    }
};

/** What the non-ARA doubles were asked. */
struct NonAraLog
{
    // Counts constructions, so 0 proves that the processor never asked the factory for a state.
    int statesMade = 0;
    int renderersMade = 0;
    std::vector<std::string> calls;
    // Blocks are only counted and do not appear in calls. The two fields after it describe the
    // latest block alone.
    int blocks = 0;
    bool lastIsPlaying = false;
    double lastTimeInSeconds = 0.0;
    int refreshes = 0;
};

class FakeNonAraRenderer final : public lyrax::NonAraPluginRenderer
{
public:
    explicit FakeNonAraRenderer (NonAraLog& logToUse) : log (logToUse) {}

    void prepareToPlay (double sampleRate, int blockSize, int numOutputChannels) override
    {
        log.calls.push_back ("prepare " + std::to_string ((int) sampleRate) + " " + std::to_string (blockSize) + " "
                             + std::to_string (numOutputChannels));
    }

    void releaseResources() override { log.calls.push_back ("release"); }

    // Doubles the block so that a test sees it passed through here.
    void renderBlock (juce::AudioBuffer<float>& buffer,
                      bool isPlaying,
                      double timeInSeconds,
                      const juce::Optional<juce::AudioPlayHead::PositionInfo>&) noexcept override
    {
        // Only plain fields are written here: the method is noexcept, so an exception from growing
        // a list would end the process.
        ++log.blocks;
        log.lastIsPlaying = isPlaying;
        log.lastTimeInSeconds = timeInSeconds;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.applyGain (channel, 0, buffer.getNumSamples(), 2.0f);
    }

    juce::String getEditedTrackName() const override { return editedTrack; }
    void setEditedTrackName (const juce::String& track) override { editedTrack = track; }
    // Loads nothing and only counts, which lets tests see that a restore asked for fresh audio.
    void refreshAudioData() override { ++log.refreshes; }

    juce::String editedTrack;

private:
    NonAraLog& log;
};

/** The clip list of a non-ARA state over a real track model and song timeline. */
class FakeNonAraState final : public lyrax::NonAraPluginState
{
public:
    // Counting happens in the constructor, so the log shows when the processor makes its state and
    // not just that it has one.
    explicit FakeNonAraState (NonAraLog& logToUse) : log (logToUse) { ++log.statesMade; }

    PitchModel& getPitchModel() override { return pitchModel; }
    SongModelNonAra& getSongModel() override { return songModel; }

    std::vector<juce::String> GetClipNamesForTrack (const juce::String& track) override
    {
        std::vector<juce::String> names;
        // Joins track and clip with a bar, the form in which the pitch model's results are looked
        // up too, as in "Drums|take1.wav".
        for (const auto& clip : clips[track])
            names.push_back (track + "|" + clip.name);
        return names;
    }

    std::optional<ClipTimes> GetAudioClipData (const juce::String& track, const juce::String& clip) override
    {
        // Expects the bare clip name, without the track and bar that GetClipNamesForTrack puts in
        // front.
        for (const auto& known : clips[track])
            if (known.name == clip)
                return ClipTimes { known.start, known.end };
        return std::nullopt;
    }

    void AddNewTrack (const juce::String& track) override
    {
        // A track is known once it has an entry in clips, even an empty one. Call this before
        // touching that map directly, or the pitch model gets no group for the track.
        if (track.isEmpty() || clips.count (track) > 0)
            return;
        // The index operator creates the empty clip list, which marks the track as known.
        clips[track];
        pitchModel.AddGroup (track, track, false, true, false, juce::Colours::grey);
    }

    void AddClipToTrack (const juce::String& track, const juce::String& clip, double start, double length) override
    {
        auto& list = clips[track];
        // A clip that is already listed keeps its first times and is not added to the model again,
        // so adding it twice changes nothing.
        for (const auto& known : list)
            if (known.name == clip)
                return;
        // Callers give a length but the list stores an end: start 3.0 with length 1.5 is kept as
        // 3.0 to 4.5.
        list.push_back ({ clip, start, start + length });
        pitchModel.AddClip (track, clip, start, start + length, 0.0, length);
    }

    void SetPitchNoteResultsForClip (const juce::String& track,
                                     const juce::String& clip,
                                     std::shared_ptr<AAudioToPitch::OutputResults> results,
                                     PitchModel::NoteResultsOrigin origin) override
    {
        // The key names the clip first and the track second, the reverse of this method's
        // parameters.
        pitchModel.SetPitchNoteResultsForClip ({ clip.toStdString(), track.toStdString() }, std::move (results), origin);
    }

    std::unique_ptr<lyrax::NonAraPluginRenderer> createRenderer() override
    {
        ++log.renderersMade;
        return std::make_unique<FakeNonAraRenderer> (log);
    }

    struct Clip
    {
        juce::String name;
        double start = 0.0, end = 0.0;
    };

    PitchModel pitchModel;
    SongModelNonAra songModel;
    // Public so that tests can insert clips that AddClipToTrack would also pass on to the model.
    // The vector keeps the order in which clips were added.
    std::map<juce::String, std::vector<Clip>> clips;

private:
    NonAraLog& log;
};

/** A small block format: timeline start and end, the note threshold and the visible
    notes as (start seconds, MIDI note). Reads check the bytes left and log as the
    archive's reader does. `writesBeforeFailing` makes later block writes fail. */
class FakeResultBlocks final : public lyrax::ResultBlockIO
{
public:
    // Two doubles, a float and an int make 24 bytes, so a block with three notes takes 24 + 3 * 8
    // = 48. These sizes must follow any change to write and read.
    static constexpr int headerSize = 8 + 8 + 4 + 4;
    static constexpr int noteSize = 4 + 4;

    bool write (juce::OutputStream& out, const AAudioToPitch::OutputResults* results) override
    {
        // A null result fails without using up a write, because the countdown is evaluated second.
        // With 1, the first write succeeds and the second fails; the counter then stands at -1, so
        // writes after that succeed again. Starting at -1 it only moves further from zero and
        // never triggers.
        if (results == nullptr || writesBeforeFailing-- == 0)
            return false;
        const auto count = results->notes != nullptr ? (int) results->notes->size() : 0;
        // The chain stops at the first value the stream refuses, so a failed write can leave part
        // of a block behind.
        if (! (out.writeDouble (results->timelineStartSecs) && out.writeDouble (results->timelineEndSecs)
               && out.writeFloat (results->noteThreshold) && out.writeInt (count)))
            return false;
        for (int i = 0; i < count; ++i)
        {
            const auto& note = *results->notes->events[(size_t) i];
            if (! (out.writeFloat (note.startSecs) && out.writeInt (note.note)))
                return false;
        }
        return true;
    }

    std::shared_ptr<AAudioToPitch::OutputResults> read (juce::InputStream& in, int formatVersion) override
    {
        // Noted before any check, so even a damaged block shows which version the caller passed.
        versionsRead.push_back (formatVersion);
        // A JUCE stream returns zeros past its end, so a cut header would otherwise pass for an
        // empty result.
        if (in.getNumBytesRemaining() < headerSize)
            return damaged();
        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        results->timelineStartSecs = in.readDouble();
        results->timelineEndSecs = in.readDouble();
        results->noteThreshold = in.readFloat();
        const auto count = in.readInt();
        // Dividing the bytes left avoids the overflow that count * noteSize could cause: with 20
        // bytes left, 2 notes are the most accepted. Negative counts are refused first.
        if (count < 0 || count > in.getNumBytesRemaining() / noteSize)
            return damaged();
        results->notes = std::make_shared<NoteEventList>();
        results->hiddenNotes = std::make_shared<NoteEventList>();
        for (int i = 0; i < count; ++i)
        {
            auto note = std::make_unique<NoteEvent>();
            note->startSecs = in.readFloat();
            // The length and velocity match those of resultsWithNotes in the state tests, but they
            // are constants and not read from the stream.
            note->endSecs = note->startSecs + 0.05f;
            note->note = in.readInt();
            note->velocity = 0.5f;
            results->notes->Insert (std::move (note));
        }
        return results;
    }

    // An empty result takes exactly the header, in every version, so callers can use this to judge
    // whether a clip count fits the bytes left.
    int minimumSize (int) const override { return headerSize; }

    int writesBeforeFailing = -1; // never
    std::vector<int> versionsRead;

private:
    // Gives every refused block the same log line and a null result, so callers have one failure
    // to handle.
    static std::shared_ptr<AAudioToPitch::OutputResults> damaged()
    {
        juce::Logger::writeToLog ("ERROR Reading ARA saved data!");
        return nullptr;
    }
};

// The factory holds the log by reference, so the log must live as long as the factory and the
// states it makes. Pass your own blocks to steer their failures; otherwise a new object that never
// fails is used.
inline lyrax::NonAraSupport fakeNonAraStates (NonAraLog& log, std::shared_ptr<FakeResultBlocks> blocks = {})
{
    return { [&log] { return std::make_unique<FakeNonAraState> (log); },
             blocks != nullptr ? blocks : std::make_shared<FakeResultBlocks>() };
}
} // namespace lyrax::test
