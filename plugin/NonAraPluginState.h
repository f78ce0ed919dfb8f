#pragma once

#include "model/PitchModel.h"
#include "model/core/AAudioToPitch.h"
#include "plugin/ResultBlockIO.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SongModelNonAra;

namespace lyrax
{
/** What the processor asks of the playback renderer of an instance that runs without
    ARA: preparing, releasing, the audio thread's work for one block and the edited track.

    Owned by the processor, made by NonAraPluginState::createRenderer. renderBlock runs on
    the audio thread, everything else on the host's or the message thread.
*/
class NonAraPluginRenderer
{
public:
    virtual ~NonAraPluginRenderer() = default;

    /** Host's thread: sizes the audition buffer to (numOutputChannels, blockSize) and
        readies capture and audition for the sample rate (Hz). */
    virtual void prepareToPlay (double sampleRate, int blockSize, int numOutputChannels) = 0;

    /** Host's thread: completes an idle capture processor, releases the MIDI player and
        ends every audition note at once. */
    virtual void releaseResources() = 0;

    /** Audio thread, once per block, after the play head has taken the block's position:
        capture while it is armed and the host plays, the edited track's audio and notes
        while the host plays without capture, and the audition in every case.
        `isPlaying` and `timeInSeconds` are the play head's; `position` is the host's.
        Allocates nothing and waits for no lock. */
    virtual void renderBlock (juce::AudioBuffer<float>& buffer,
                              bool isPlaying,
                              double timeInSeconds,
                              const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept = 0;

    /** The track the instance's editor edits, whose clips the saved state holds. Message
        thread. */
    virtual juce::String getEditedTrackName() const = 0;
    virtual void setEditedTrackName (const juce::String& track) = 0;

    /** Playback follows the edited track's audio and MIDI switches, volumes and pans as
        the track model holds them now. Message thread. */
    virtual void refreshAudioData() = 0;
};

/** The per-instance state of a processor that runs without ARA, as the processor uses
    it. Made on first need by the processor's factory and owned by the processor until
    it is destroyed. Host's or message thread.
*/
class NonAraPluginState
{
public:
    /** A captured clip on the host timeline, in seconds. */
    struct ClipTimes
    {
        double start = 0.0;
        double end = 0.0;
    };

    virtual ~NonAraPluginState() = default;

    virtual PitchModel& getPitchModel() = 0;
    virtual SongModelNonAra& getSongModel() = 0;

    /** The layer names (track, "|", clip file name) of the track's clips in the order
        they were added; empty for a track the state does not hold. */
    virtual std::vector<juce::String> GetClipNamesForTrack (const juce::String& track) = 0;

    /** Where the track's clip of that file name lies, or nothing. */
    virtual std::optional<ClipTimes> GetAudioClipData (const juce::String& track, const juce::String& clip) = 0;

    /** Adds the track unless the name is empty or the track exists. */
    virtual void AddNewTrack (const juce::String& track) = 0;

    /** Adds the clip (seconds) unless the track has a clip of that name. */
    virtual void AddClipToTrack (const juce::String& track, const juce::String& clip, double start, double length) = 0;

    /** Stores the clip's analysis results in the track model. */
    virtual void SetPitchNoteResultsForClip (const juce::String& track,
                                             const juce::String& clip,
                                             std::shared_ptr<AAudioToPitch::OutputResults> results,
                                             PitchModel::NoteResultsOrigin origin) = 0;

    /** The renderer over this state's synthesiser factory, track model and keyboard
        state; it listens to the track model until it is destroyed. */
    virtual std::unique_ptr<NonAraPluginRenderer> createRenderer() = 0;
};

/** What a processor needs to run without ARA: the maker of its state and the reader and
    writer of the result blocks in its saved state. Without a maker the processor never
    leaves the undecided situation unless it is bound. */
struct NonAraSupport
{
    std::function<std::unique_ptr<NonAraPluginState>()> makeState;
    std::shared_ptr<ResultBlockIO> resultBlocks;
};
} // namespace lyrax
