#include "playback/LyraxMultiMidiTrackPlayer.h"

#include "model/core/SamplePosition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int initialBlockCopySlots = 16;
constexpr int transpositionChannel = 1;
constexpr int noteChannel = 1;
// Messages a track may add in one block, well inside its reserved MIDI buffer (each
// takes 9 bytes there); the rest waits for the next block instead of allocating.
constexpr int maxMessagesPerBlock = MidiTrack::midiBytes / 16;

uint8_t velocityByte (float velocity) noexcept
{
    // Rounded to nearest, ties to even: 0.5 gives 63.5, which becomes 64.
    return static_cast<uint8_t> (std::clamp (std::nearbyint (velocity * 127.0f), 0.0f, 127.0f));
}
} // namespace

LyraxMultiMidiTrackPlayer::LyraxMultiMidiTrackPlayer (SynthFactory* factory)
    : synthFactory (factory),
      blockCopy (std::make_shared<TrackList> (initialBlockCopySlots))
{
    playing.reserve (initialBlockCopySlots);
    state.addListener (this);
}

LyraxMultiMidiTrackPlayer::~LyraxMultiMidiTrackPlayer()
{
    state.removeListener (this);

    // A block that copied the playing list before we got here still uses its tracks.
    while (blocksFinished.load (std::memory_order_acquire) != blocksStarted.load (std::memory_order_acquire))
    {
    }
    StopAll();
    retired.clear();
}

//==============================================================================
void LyraxMultiMidiTrackPlayer::lockPlaying() noexcept
{
    while (busy.exchange (1, std::memory_order_acquire) != 0)
    {
        while (busy.load (std::memory_order_relaxed) != 0)
        {
        }
    }
}

void LyraxMultiMidiTrackPlayer::unlockPlaying() noexcept
{
    busy.store (0, std::memory_order_release);
}

double LyraxMultiMidiTrackPlayer::renderTimeSecs() const noexcept
{
    // A track started before the player knows its rate starts at 0.
    if (sampleRate <= 0.0)
        return 0.0;
    return getRenderPosition() / sampleRate;
}

void LyraxMultiMidiTrackPlayer::retire (std::shared_ptr<void> object)
{
    if (object != nullptr)
        retired.emplace_back (blocksStarted.load (std::memory_order_acquire), std::move (object));
    collectRetired();
}

void LyraxMultiMidiTrackPlayer::collectRetired()
{
    const auto finished = blocksFinished.load (std::memory_order_acquire);
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [finished] (const auto& entry) { return entry.first <= finished; }),
                   retired.end());
}

void LyraxMultiMidiTrackPlayer::configureTrack (MidiTrack& track) const
{
    track.configure (blockSize, sampleRate);
}

//==============================================================================
void LyraxMultiMidiTrackPlayer::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    blockSize = samplesPerBlockExpected;
    sampleRate = newSampleRate;
    for (auto& [name, track] : tracks)
        if (track != nullptr)
            configureTrack (*track);
}

void LyraxMultiMidiTrackPlayer::releaseResources()
{
    for (auto& [name, track] : tracks)
        if (track != nullptr && track->sampler != nullptr)
            track->sampler->releaseResources();
}

void LyraxMultiMidiTrackPlayer::AddClip (const juce::String& layerName, std::shared_ptr<MidiTrack> track)
{
    auto& slot = tracks[layerName];
    auto replaced = std::move (slot);
    slot = std::move (track);
    retire (std::move (replaced));

    if (sampleRate != 0.0 && slot != nullptr)
        configureTrack (*slot);

    SetTrackPlaying (layerName, false);
}

void LyraxMultiMidiTrackPlayer::SetTrackPlaying (const juce::String& layerName, bool shouldPlay)
{
    const auto found = tracks.find (layerName);
    if (found == tracks.end() || found->second == nullptr || IsTrackPlaying (layerName) == shouldPlay)
        return;

    const auto track = found->second;
    if (shouldPlay)
    {
        track->SetCurrentTimeInSecs (renderTimeSecs());
        track->playState = NoteEventTrackPlayer::started;

        // Both lists grow here, on the message thread, never in a block.
        std::shared_ptr<TrackList> larger;
        if (playing.size() + 1 > blockCopy->size())
            larger = std::make_shared<TrackList> (blockCopy->size() * 2);

        lockPlaying();
        if (larger != nullptr)
        {
            playing.reserve (larger->size());
            std::swap (blockCopy, larger);
        }
        playing.push_back (track);
        unlockPlaying();

        retire (std::move (larger)); // the old copy storage, which a block may still use
    }
    else
    {
        if (track->sampler != nullptr)
            track->sampler->AllNotesOff();
        track->playState = NoteEventTrackPlayer::stopped;

        lockPlaying();
        playing.erase (std::find (playing.begin(), playing.end(), track));
        unlockPlaying();
    }
    collectRetired();
}

void LyraxMultiMidiTrackPlayer::RemoveClip (const juce::String& layerName)
{
    const auto found = tracks.find (layerName);
    if (found == tracks.end())
        return;

    SetTrackPlaying (layerName, false);
    auto track = std::move (found->second);
    tracks.erase (found);
    retire (std::move (track));
}

void LyraxMultiMidiTrackPlayer::RenameClip (const juce::String& oldName, const juce::String& newName)
{
    if (oldName == newName || tracks.count (oldName) == 0)
        return;

    RemoveClip (newName); // a track left under the new name could never be stopped again
    auto node = tracks.extract (oldName);
    node.key() = newName;
    tracks.insert (std::move (node));
}

bool LyraxMultiMidiTrackPlayer::IsTrackPlaying (const juce::String& layerName) const
{
    const auto found = tracks.find (layerName);
    if (found == tracks.end() || found->second == nullptr)
        return false;
    // The message thread is the only writer of the list: it reads it without the flag.
    return std::find (playing.begin(), playing.end(), found->second) != playing.end();
}

std::shared_ptr<MidiTrack> LyraxMultiMidiTrackPlayer::GetTrack (const juce::String& layerName) const
{
    const auto found = tracks.find (layerName);
    return found != tracks.end() ? found->second : nullptr;
}

void LyraxMultiMidiTrackPlayer::StopAll()
{
    TrackList stopped;
    lockPlaying();
    stopped.swap (playing);
    playing.reserve (blockCopy->size());
    unlockPlaying();

    for (auto& track : stopped)
        retire (std::move (track));
    for (auto& [name, track] : tracks)
        retire (std::move (track));
    tracks.clear();
}

//==============================================================================
void LyraxMultiMidiTrackPlayer::jumpTrack (MidiTrack& track, double seconds, bool endNotes)
{
    if (endNotes && track.sampler != nullptr)
        track.sampler->AllNotesOff();
    track.jumpPending = ! track.TryMoveTo (seconds);
}

void LyraxMultiMidiTrackPlayer::SetRenderTime (double seconds)
{
    const auto position = lyrax::secondsToSamples (seconds, sampleRate);
    const auto distance = std::abs (static_cast<int64_t> (position) - getRenderPosition());

    if (distance > jumpThreshold)
    {
        if (busy.exchange (1, std::memory_order_acquire) == 0)
        {
            for (auto& track : playing)
                jumpTrack (*track, seconds, true);
            jumpPending = false;
            unlockPlaying();
        }
        else
        {
            jumpPending = true; // the message thread holds the list: jump at the next block
        }
    }
    renderPosition.store (position, std::memory_order_relaxed);
}

void LyraxMultiMidiTrackPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (busy.exchange (1, std::memory_order_acquire) != 0)
    {
        renderPosition.store (lyrax::addSamples (getRenderPosition(), info.numSamples), std::memory_order_relaxed);
        return;
    }

    const auto block = blocksStarted.load (std::memory_order_relaxed) + 1;
    blocksStarted.store (block, std::memory_order_release);

    const auto now = renderTimeSecs();
    auto& copy = *blockCopy;
    const auto count = playing.size();
    for (size_t i = 0; i < count; ++i)
    {
        copy[i] = playing[i];
        if (jumpPending || copy[i]->jumpPending)
            jumpTrack (*copy[i], now, jumpPending);
    }
    jumpPending = false;
    unlockPlaying();

    for (size_t i = 0; i < count; ++i)
        renderTrack (*copy[i], info);

    // The message thread keeps every track it let go of until this block is counted as
    // finished, so none of these is the last reference.
    for (size_t i = 0; i < count; ++i)
        copy[i].reset();
    blocksFinished.store (block, std::memory_order_release);

    renderPosition.store (lyrax::addSamples (getRenderPosition(), info.numSamples), std::memory_order_relaxed);
}

//==============================================================================
void LyraxMultiMidiTrackPlayer::renderTrack (MidiTrack& track, const juce::AudioSourceChannelInfo& info)
{
    track.midi.clear();
    if (track.playState.load (std::memory_order_relaxed) == NoteEventTrackPlayer::started)
        generateMessages (track, info.numSamples);
    mixTrack (track, info);
}

void LyraxMultiMidiTrackPlayer::generateMessages (MidiTrack& track, int numSamples)
{
    auto position = track.samplePosition.load (std::memory_order_relaxed);
    const auto transposition = track.transposition;

    if (transposition != track.lastTransposition)
    {
        // The sampler played with another transposition: release and reset everything.
        for (const uint8_t controller : { 123, 120, 121 })
        {
            const uint8_t message[] = { static_cast<uint8_t> (0xb0 | (transpositionChannel - 1)), controller, 0 };
            track.midi.addEvent (message, 3, 0);
        }
        track.lastTransposition = transposition;
    }

    const auto advance = static_cast<int64_t> (static_cast<double> (static_cast<float> (numSamples) * static_cast<float> (rate)) + 0.5);
    const auto end = lyrax::addSamples (position, advance);

    // Only advances, unless the message thread moved the cursor meanwhile.
    const auto advanceOnly = [&track, &position, end] { track.samplePosition.compare_exchange_strong (position, end, std::memory_order_relaxed); };

    // The note list pointer is stable only under the cursor lock, so that lock is tried
    // first; both are only tried, so no order of the two can make a thread wait.
    if (track.playerLock.exchange (1, std::memory_order_acquire) != 0)
    {
        advanceOnly();
        return;
    }

    auto* list = track.noteList.get();
    if (list == nullptr || ! list->try_lock())
    {
        track.playerLock.store (0, std::memory_order_release);
        advanceOnly();
        return;
    }

    if (list->empty() || track.playState.load (std::memory_order_relaxed) != NoteEventTrackPlayer::started)
    {
        list->unlock();
        track.playerLock.store (0, std::memory_order_release);
        advanceOnly();
        return;
    }

    const auto cursorRate = track.cursorSampleRate;
    const auto offset = track.clipOffsetSecs;
    const auto version = list->lastChangeMs.load (std::memory_order_relaxed);
    const auto resynchronise = track.resynchronise.exchange (0, std::memory_order_relaxed) != 0;
    if (version > track.listVersionSeen || resynchronise)
    {
        track.listVersionSeen = version;
        const auto seconds = cursorRate > 0.0 ? position / cursorRate : 0.0;
        const auto relative = static_cast<float> (seconds - offset);
        const auto firstStart = std::partition_point (list->events.begin(), list->events.end(),
                                                      [relative] (const std::unique_ptr<NoteEvent>& note) { return relative > note->startSecs; });
        const auto firstEnd = std::partition_point (list->endSorted.begin(), list->endSorted.end(),
                                                    [relative] (const NoteEvent* note) { return relative > note->endSecs; });
        track.nextStartIndex.store (static_cast<int32_t> (firstStart - list->events.begin()), std::memory_order_relaxed);
        track.nextEndIndex.store (static_cast<int32_t> (firstEnd - list->endSorted.begin()), std::memory_order_relaxed);
    }

    const auto inverseRate = static_cast<float> (1.0 / rate);
    int messages = 0;

    // Adds the note's message when its sample lies inside the block; false once the
    // note lies beyond the block (it and everything after it wait for a later block).
    const auto play = [&] (const NoteEvent& note, float seconds, uint8_t status) {
        if (! std::isfinite (note.startSecs) || ! std::isfinite (note.endSecs) || ! std::isfinite (note.velocity))
            return true; // restored data from outside: skipped, never converted

        const auto sample = lyrax::secondsToSamples (seconds + offset, cursorRate);
        if (sample > end)
            return false;

        const auto pitch = static_cast<int64_t> (note.note) + transposition;
        if (pitch >= 0 && pitch <= 127)
        {
            const auto delta = static_cast<float> (static_cast<int64_t> (sample) - position);
            const auto sampleOffset = std::clamp (static_cast<int64_t> (delta * inverseRate), int64_t { 0 },
                                                  static_cast<int64_t> (numSamples - 1));
            const uint8_t message[] = { static_cast<uint8_t> (status | (noteChannel - 1)), static_cast<uint8_t> (pitch),
                                        velocityByte (note.velocity) };
            track.midi.addEvent (message, 3, static_cast<int> (sampleOffset));
            ++messages;
        }
        return true;
    };

    // Note-offs first, so a note ending where the next one of its pitch starts is
    // released before it is struck again.
    auto offIndex = static_cast<size_t> (std::max (0, track.nextEndIndex.load (std::memory_order_relaxed)));
    while (offIndex < list->endSorted.size() && messages < maxMessagesPerBlock)
    {
        const auto& note = *list->endSorted[offIndex];
        if (! play (note, note.endSecs, 0x80))
            break;
        ++offIndex;
    }
    track.nextEndIndex.store (static_cast<int32_t> (offIndex), std::memory_order_relaxed);

    auto onIndex = static_cast<size_t> (std::max (0, track.nextStartIndex.load (std::memory_order_relaxed)));
    while (onIndex < list->events.size() && messages < maxMessagesPerBlock)
    {
        const auto& note = *list->events[onIndex];
        if (! play (note, note.startSecs, 0x90))
            break;
        ++onIndex;
    }
    track.nextStartIndex.store (static_cast<int32_t> (onIndex), std::memory_order_relaxed);

    list->unlock();
    advanceOnly(); // a move the message thread made while we held the list wins
    track.playerLock.store (0, std::memory_order_release);
}

void LyraxMultiMidiTrackPlayer::mixTrack (MidiTrack& track, const juce::AudioSourceChannelInfo& info)
{
    auto& output = *info.buffer;
    const auto volume = track.volume.load (std::memory_order_relaxed);
    const auto left = (output.getNumChannels() == 1 ? volume : volume * track.leftGain.load (std::memory_order_relaxed)) * gain;
    const auto right = volume * gain * track.rightGain.load (std::memory_order_relaxed);

    auto& scratch = track.scratch;
    const auto chunkLength = scratch.getNumSamples();
    if (track.sampler == nullptr || chunkLength == 0)
        return; // no sampler, or not prepared yet: silent

    auto& synth = track.sampler->getSynthesiser();
    const auto channels = std::min (scratch.getNumChannels(), output.getNumChannels());

    // A block longer than the prepared size is rendered in pieces of the prepared size,
    // so the sampler never writes past the scratch buffer.
    for (int done = 0; done < info.numSamples; done += chunkLength)
    {
        const auto length = std::min (chunkLength, info.numSamples - done);
        const auto* midi = &track.midi;
        if (length != info.numSamples)
        {
            track.chunkMidi.clear();
            track.chunkMidi.addEvents (track.midi, done, length, -done);
            midi = &track.chunkMidi;
        }

        scratch.clear();
        synth.renderNextBlock (scratch, *midi, 0, length);

        if (scratch.hasBeenCleared())
            continue; // no voice wrote anything

        // Only the sampler's first channel is used: every track is heard as mono
        // through its own pan.
        for (int channel = 0; channel < channels; ++channel)
            output.addFrom (channel, info.startSample + done, scratch, 0, 0, length, channel == 0 ? left : right);
    }
}
