#pragma once

#include "playback/MidiTrack.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class SynthFactory;

/** Plays one track's clips: each clip's MidiTrack turns its notes into MIDI at the right
    sample offsets, renders them through its own sampler and is mixed in as mono with its
    volume and equal-power pan.

    Message thread: AddClip, SetTrackPlaying, RemoveClip, RenameClip, IsTrackPlaying,
    GetTrack, StopAll; prepareToPlay and releaseResources from the host's preparation.
    Audio thread: SetRenderTime, then getNextAudioBlock, once per block.

    The started tracks live in a list guarded by a busy flag: the message thread spins
    for it, the audio thread only tries it, once per block, to copy the list into storage
    that the message thread reserved. A track (or old storage) that the message thread
    lets go of while a block may still hold it is kept until that block has finished and
    then freed on the message thread, so the audio thread never allocates or frees.
*/
class LyraxMultiMidiTrackPlayer : public juce::AudioSource,
                                  public juce::ValueTree::Listener
{
public:
    /** A host jump larger than this many samples silences and moves every cursor. */
    static constexpr int jumpThreshold = 20;

    explicit LyraxMultiMidiTrackPlayer (SynthFactory* synthFactory);
    ~LyraxMultiMidiTrackPlayer() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    //==============================================================================
    /** Stores the track under the layer name (replacing an earlier one), configures it
        when the player is prepared, and leaves it stopped. */
    void AddClip (const juce::String& layerName, std::shared_ptr<MidiTrack> track);

    /** Starts the track at the player's render time, or stops it and ends its notes. */
    void SetTrackPlaying (const juce::String& layerName, bool shouldPlay);

    /** Stops the track and forgets it; nothing for an unknown name. */
    void RemoveClip (const juce::String& layerName);

    /** Moves a track to a new name, keeping its cursor and playing state; a track that
        held the new name already is removed first. Nothing when the names are equal or
        the old one is unknown. */
    void RenameClip (const juce::String& oldName, const juce::String& newName);

    /** Whether the name holds a track that is in the playing list. */
    bool IsTrackPlaying (const juce::String& layerName) const;

    /** The track under the name, or null. */
    std::shared_ptr<MidiTrack> GetTrack (const juce::String& layerName) const;

    /** Every track by layer name, playing or not. */
    const std::map<juce::String, std::shared_ptr<MidiTrack>>& getTracks() const noexcept { return tracks; }

    /** Empties the playing list and the map (the renderer's teardown). */
    void StopAll();

    SynthFactory* GetSynthFactory() const noexcept { return synthFactory; }

    //==============================================================================
    /** Audio thread: where the host's playback is, in seconds. A jump of more than
        jumpThreshold samples ends every playing track's notes and moves its cursor;
        when the playing list is busy that happens at the next block. */
    void SetRenderTime (double seconds);

    int getRenderPosition() const noexcept { return renderPosition.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

protected:
    /** Guards the playing list: the message thread spins for it, the audio thread only
        tries it. */
    std::atomic<uint8_t> busy { 0 };

private:
    using TrackList = std::vector<std::shared_ptr<MidiTrack>>;

    void configureTrack (MidiTrack& track) const;
    void lockPlaying() noexcept;
    void unlockPlaying() noexcept;
    double renderTimeSecs() const noexcept;

    /** Keeps an object the message thread lets go of until no block can hold it. */
    void retire (std::shared_ptr<void> object);
    /** Frees what was retired before the last finished block. */
    void collectRetired();

    void renderTrack (MidiTrack& track, const juce::AudioSourceChannelInfo& info);
    void generateMessages (MidiTrack& track, int numSamples);
    void mixTrack (MidiTrack& track, const juce::AudioSourceChannelInfo& info);
    void jumpTrack (MidiTrack& track, double seconds, bool endNotes);

    SynthFactory* synthFactory;
    juce::ValueTree state { "MultiMidiTrackPlayer" };
    double sampleRate = 0.0; // 0 until prepared
    int blockSize = 512;
    const double rate = 1.0; // playback-rate factor of the cursors' advance
    const float gain = 1.0f; // master gain of all tracks
    std::atomic<int32_t> renderPosition { 0 };

    std::map<juce::String, std::shared_ptr<MidiTrack>> tracks;
    TrackList playing;

    // The block's copy of the playing list: at least as many slots as `playing` holds,
    // swapped for a larger one under the busy flag.
    std::shared_ptr<TrackList> blockCopy;
    std::atomic<uint64_t> blocksStarted { 0 };
    std::atomic<uint64_t> blocksFinished { 0 };
    std::vector<std::pair<uint64_t, std::shared_ptr<void>>> retired;

    bool jumpPending = false; // audio thread only

    static_assert (std::atomic<uint64_t>::is_always_lock_free, "the audio thread counts its blocks");

    JUCE_DECLARE_NON_COPYABLE (LyraxMultiMidiTrackPlayer)
};
