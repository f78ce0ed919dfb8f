/*
 * Plays the host's playback regions from the resident sample caches, applies each track's MIDI
 * renderer to them and adds the tracks' MIDI players. Region and track callbacks maintain three
 * linked stores: adaptors per region, MIDI renderers per track, and a sorted render list with raw
 * pointers into both. The list therefore has to be cleared or rebuilt whenever an adaptor or
 * renderer goes. processBlock walks that list under the processing lock; when the lock is busy,
 * real-time blocks fade out and offline blocks wait. prepareToPlay must run before regions can
 * sound.
 */
#include "playback/LyraxAraPlaybackRenderer.h"

#include "ara/LyraxDocumentController.h"
#include "ara/TrackName.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/ModelProperties.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"
#include "playback/LyraxAraAudioSource.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

namespace
{
constexpr auto offlineFailureMessage =
    "ARA offline rendering failed: source samples could not be prepared. Retained audio was not exported.";

/** floor (x + 0.5) as a sample position, or nothing when x is not a number or the
    position does not fit 64 bits (the conversion would be undefined). */
std::optional<juce::int64> nearestSample (double x)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The limit of 9.2e18 lies just
    // under 2^63, so the cast is defined for what passes.
    const auto rounded = std::floor (x + 0.5);
    if (! (std::isfinite (rounded) && std::abs (rounded) < 9.2e18))
        return std::nullopt;
    return static_cast<juce::int64> (rounded);
}

/** The offset (m − p) × r rounded to the nearest integer with halves rounded up, where a
    value closer to a half than (|m| + |p| + 1) × r × 2^−50 counts as that half. */
std::optional<juce::int64> sourceOffsetOf (double m, double p, double rate)
{
    const auto value = (m - p) * rate;
    if (! (std::isfinite (value) && std::abs (value) < 9.2e18))
        return std::nullopt;

    // The tolerance grows with the size of the times, as their rounding error does: for m = p = 10
    // s at 48000 Hz it is about 9e-10 samples. Without it, two regions cut from one recording
    // could land on different sides of a half and get offsets one sample apart, and
    // rebuildRenderRegions joins only equal offsets.
    const auto tolerance = (std::abs (m) + std::abs (p) + 1.0) * rate * std::ldexp (1.0, -50);
    const auto below = std::floor (value);
    if (std::abs (value - (below + 0.5)) <= tolerance)
        return static_cast<juce::int64> (below) + 1;
    return static_cast<juce::int64> (std::floor (value + 0.5));
}
} // namespace

LyraxAraPlaybackRenderer::LyraxAraPlaybackRenderer (LyraxDocumentController& documentController, PitchModel& model,
                                                    SynthFactory* factory)
    : arakit::PlaybackRenderer (documentController),
      lockInterface (&documentController),
      controller (&documentController),
      pitchModel (&model),
      synthFactory (factory)
{
    pitchModel->addListener (this);
}

// The listeners go first, so that neither the model nor a sequence can call into a renderer that
// is being taken apart. The render list goes before the adaptors and MIDI renderers its entries
// point to.
LyraxAraPlaybackRenderer::~LyraxAraPlaybackRenderer()
{
    for (auto& [sequence, name] : ownedRegionSequences)
        sequence->removeListener (this);
    pitchModel->removeListener (this);

    renderRegions.clear();
    adaptors.clear();
    midiRenderers.clear();
}

//==============================================================================
void LyraxAraPlaybackRenderer::prepareToPlay (double rate, int maximumSamplesPerBlock, int channels,
                                              juce::AudioProcessor::ProcessingPrecision, AlwaysNonRealtime)
{
    offlineFailureLogged = false;
    numChannels = channels;
    sampleRate = rate;
    maxBlockSize = maximumSamplesPerBlock;
    scratch = std::make_unique<juce::AudioBuffer<float>> (std::max (channels, 0), std::max (maximumSamplesPerBlock, 0));

    // The fade state starts from silence, so a first block that finds the lock busy fades from
    // zero and not from the output of an earlier playback.
    lastOutput.assign (static_cast<size_t> (std::max (channels, 0)), 0.0f);
    heldOutput.assign (lastOutput.size(), 0.0f);
    fadeLength = lyrax::ara::PlaybackSampleCache::fadeLengthFor (rate);
    fadeState = 0;
    fadePosition = 0;
    renderedLastBlock = false;
    blockCounter = 0;

    // Adaptors are built for one output rate and block size, so all are made anew. The rebuild
    // must be forced: the old entries still point at the destroyed adaptors, and the unforced
    // check compares only times, source and track, so it could keep them.
    adaptors.clear();
    for (auto* region : getPlaybackRegions())
        prepareAudioSource (region);
    rebuildRenderRegions (true);

    // MIDI renderers survive from one preparation to the next, so their players have to be told
    // the new rate and block size.
    for (auto& [sequence, renderer] : midiRenderers)
        if (auto* player = renderer->getPlayer())
            player->prepareToPlay (maxBlockSize, sampleRate);
}

void LyraxAraPlaybackRenderer::releaseResources()
{
    renderRegions.clear();
    adaptors.clear();
    renderedLastBlock = false;
    scratch.reset();
    // A rate of zero marks the renderer as unprepared: processBlock then fails while playing,
    // didAddPlaybackRegion makes no adaptor and rebuildRenderRegions leaves the list empty. The
    // MIDI renderers stay, with their clips, for the next prepareToPlay.
    sampleRate = 0.0;

    for (auto& [sequence, renderer] : midiRenderers)
        if (auto* player = renderer->getPlayer())
            player->releaseResources();
}

// Builds the chain from the source's cache to the output rate and stores it for the region. An
// adaptor already stored there is destroyed, so a caller has to force a rebuild of the render list
// before the next block.
void LyraxAraPlaybackRenderer::prepareAudioSource (arakit::PlaybackRegion* region)
{
    auto& source = static_cast<LyraxAraAudioSource&> (region->getAudioModification().getAudioSource());
    const auto sourceRate = source.getSampleRate();

    // Without two usable rates the region gets no adaptor, and rebuildRenderRegions then leaves it
    // out of the list.
    if (! (sampleRate > 0.0) || ! (sourceRate > 0.0))
        return;

    auto reader = std::make_unique<lyrax::ara::CachedPlaybackReader> (source.playbackCache, sourceRate, source.getChannelCount(),
                                                                      source.getSampleCount());
    // The reader source takes ownership of the reader. The raw pointer is kept beside it because
    // processBlock needs to set the strict mode, and it stays valid as long as the adaptor's
    // reader source.
    auto* rawReader = reader.get();
    auto readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);

    std::unique_ptr<SpeexResamplingSource> resampler;
    // A resampler is made only when the rates differ; at equal rates the adaptor gets a null one.
    if (sourceRate != sampleRate)
        resampler = std::make_unique<SpeexResamplingSource> (readerSource.get(), false, std::max (source.getChannelCount(), 1),
                                                             sourceRate, sampleRate);

    adaptors[region] = std::make_unique<Adaptor> (std::move (readerSource), std::move (resampler), rawReader, maxBlockSize, sampleRate);
}

// Converts the region's times to output samples without touching the adaptor or the MIDI renderer,
// which rebuildRenderRegions fills in. Example at 48000 Hz: p = 2 s, dp = 3 s, m = 1 s and dm = 2
// s give start 96000, a playback end of 240000, a modification end of 192000, and an offset of
// -48000. The entry ends at 192000, and its first sample reads modification sample 48000, which is
// 1 s.
LyraxAraPlaybackRenderer::RenderRegion LyraxAraPlaybackRenderer::computeRenderRegion (arakit::PlaybackRegion* region) const
{
    RenderRegion entry;
    entry.region = region;
    entry.source = static_cast<LyraxAraAudioSource*> (&region->getAudioModification().getAudioSource());
    entry.regionSequence = region->getRegionSequence();

    const auto r = sampleRate;
    const auto p = region->getStartInPlaybackTime();
    const auto dp = region->getDurationInPlaybackTime();
    const auto m = region->getStartInAudioModificationTime();
    const auto dm = region->getDurationInAudioModificationTime();

    const auto start = nearestSample (p * r);
    const auto playbackEnd = nearestSample (std::max (p + dp, p) * r);
    const auto modificationEnd = nearestSample ((p + dm) * r);
    const auto offset = sourceOffsetOf (m, p, r);

    if (! (start && playbackEnd && modificationEnd && offset))
    {
        // Times out of range render nothing, and the blocks that meet them report it.
        entry.timesValid = false;
        return entry;
    }

    entry.start = *start;
    // The region sounds only as long as both its playback time and its modification time last, as
    // nothing is stretched. Both ends are held at or after the start, so a negative duration gives
    // an empty region and never a negative length.
    entry.end = std::max (entry.start, std::min (std::max (*playbackEnd, entry.start), std::max (*modificationEnd, entry.start)));
    entry.sourceOffset = *offset;
    return entry;
}

// Makes the render list from the host's regions and the adaptors. Without force it returns early
// when the entries still match their regions; that check does not look at the adaptor and renderer
// pointers, so whoever replaces or removes one of those must pass true.
void LyraxAraPlaybackRenderer::rebuildRenderRegions (bool force)
{
    if (! force && sampleRate > 0.0 && renderRegions.size() == adaptors.size())
    {
        const bool unchanged = std::all_of (renderRegions.begin(), renderRegions.end(), [this] (const RenderRegion& entry) {
            const auto now = computeRenderRegion (entry.region);
            return now.source == entry.source && now.regionSequence == entry.regionSequence && now.start == entry.start
                   && now.end == entry.end && now.sourceOffset == entry.sourceOffset && now.timesValid == entry.timesValid;
        });

        if (unchanged)
            return;
    }

    renderRegions.clear();
    if (! (sampleRate > 0.0))
        return;

    for (auto* region : getPlaybackRegions())
    {
        // A region without an adaptor is skipped. willRemovePlaybackRegion counts on this to keep
        // the leaving region, and a new renderer for its track, out of the list.
        const auto found = adaptors.find (region);
        if (found == adaptors.end())
            continue;

        auto entry = computeRenderRegion (region);
        entry.adaptor = found->second.get();
        entry.midiRenderer = entry.regionSequence != nullptr ? ensureMidiRenderer (entry.regionSequence) : nullptr;
        renderRegions.push_back (entry);
    }

    // The order matters for joins: a region that ends where another begins starts earlier, so
    // processBlock has already read its adaptor when the later one continues the envelope. Regions
    // with the same start keep the host's order.
    std::stable_sort (renderRegions.begin(), renderRegions.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });

    // Seamless joins: a region that begins where another of the same source ends, with the
    // same offset, continues that one's envelope; a join with two candidates links none.
    using Key = std::tuple<LyraxAraAudioSource*, juce::int64, juce::int64>;
    // Example: A covers 0 to 48000 and B starts at 48000 with the same source and offset, so B
    // finds A's adaptor under the key. If a third such region also ends at 48000, the stored
    // pointer becomes null and B begins without a link.
    std::map<Key, Adaptor*> endings;
    for (const auto& entry : renderRegions)
    {
        if (! (entry.timesValid && entry.start < entry.end))
            continue;
        const Key key { entry.source, entry.sourceOffset, entry.end };
        const auto [it, inserted] = endings.emplace (key, entry.adaptor);
        if (! inserted)
            it->second = nullptr;
    }

    for (auto& entry : renderRegions)
    {
        // Empty regions are left out of both passes, since one that starts and ends at the same
        // sample would find itself as its predecessor.
        if (! (entry.timesValid && entry.start < entry.end))
            continue;
        if (const auto found = endings.find ({ entry.source, entry.sourceOffset, entry.start }); found != endings.end())
            entry.previousAdaptor = found->second;
    }
}

// Returns the track's renderer, making it on first use. The name test captures the raw sequence
// pointer, so the renderer must be erased before the sequence is destroyed, as
// willDestroyRegionSequence does.
LyraxMidiRenderer* LyraxAraPlaybackRenderer::ensureMidiRenderer (arakit::RegionSequence* sequence)
{
    if (const auto found = midiRenderers.find (sequence); found != midiRenderers.end())
        return found->second.get();

    // The track's name now, so that the renderer follows a rename of the track.
    auto renderer = std::make_unique<LyraxMidiRenderer> (
        *pitchModel, synthFactory, [sequence] (const juce::String& name) { return name == lyrax::ara::TrackName (sequence); });

    // A renderer made before prepareToPlay is prepared there; one made later has to be prepared
    // here, or its player would meet a block without a rate.
    if (sampleRate > 0.0)
        if (auto* player = renderer->getPlayer())
            player->prepareToPlay (maxBlockSize, sampleRate);

    return (midiRenderers[sequence] = std::move (renderer)).get();
}

bool LyraxAraPlaybackRenderer::hasCurrentAdaptor (arakit::PlaybackRegion* region) const
{
    const auto found = adaptors.find (region);
    if (found == adaptors.end() || found->second == nullptr || found->second->getReader() == nullptr)
        return false;

    const auto& source = region->getAudioModification().getAudioSource();
    const auto& reader = *found->second->getReader();
    // The reader was given these values when the adaptor was made, so exact comparison is right
    // even for the rate: a difference means the source's properties have changed since.
    return reader.sampleRate == source.getSampleRate()
           && static_cast<int> (reader.numChannels) == source.getChannelCount() && reader.lengthInSamples == source.getSampleCount();
}

//==============================================================================
// Track bookkeeping

juce::String LyraxAraPlaybackRenderer::combinedNameOf (const arakit::PlaybackRegion* region) const
{
    return juce::String (controller->GetPlaybackRegionCombinedNamed (region));
}

LyraxMidiRenderer* LyraxAraPlaybackRenderer::firstRendererNamed (const juce::String& trackName) const
{
    // Names need not be unique: when two tracks share one, the first in the container's order is
    // returned.
    for (const auto& [sequence, renderer] : midiRenderers)
        if (lyrax::ara::TrackName (sequence) == trackName)
            return renderer.get();
    return nullptr;
}

void LyraxAraPlaybackRenderer::ownRegionSequence (arakit::RegionSequence* sequence)
{
    // Ownership is recorded once per sequence, so this object is added as a listener only once.
    // The name stored here is the one onTrackClipsChanged later compares with to detect a rename.
    if (sequence == nullptr || ownedRegionSequences.count (sequence) != 0)
        return;

    ownedRegionSequences.emplace (sequence, lyrax::ara::TrackName (sequence));
    sequence->addListener (this);
}

// Destroys the track's MIDI renderer, so callers first remove the render entries of that track.
// The listener is removed only when the sequence was really owned.
void LyraxAraPlaybackRenderer::releaseRegionSequence (arakit::RegionSequence* sequence)
{
    if (ownedRegionSequences.erase (sequence) != 0)
        sequence->removeListener (this);
    midiRenderers.erase (sequence);
}

bool LyraxAraPlaybackRenderer::isThisOneOfOurs (const juce::String& trackName, const juce::String& clipId) const
{
    const auto regions = getPlaybackRegions();
    return std::any_of (regions.begin(), regions.end(), [&] (const arakit::PlaybackRegion* region) {
        juce::String track, clip;
        PitchModel::GetPartsOfCombinedName (combinedNameOf (region), track, clip);
        return track == trackName && clip == clipId;
    });
}

// Brings the owned tracks in line with the regions' present tracks: each track in use is owned and
// has its clips, and tracks that no region uses any more are released. The caller holds the write
// lock, as blocks read the lists changed here.
void LyraxAraPlaybackRenderer::syncOwnedRegionSequences()
{
    std::set<arakit::RegionSequence*> used;
    for (auto* region : getPlaybackRegions())
    {
        auto* sequence = region->getRegionSequence();
        if (sequence == nullptr)
            continue;
        used.insert (sequence);
        ownRegionSequence (sequence);
        ensureMidiRenderer (sequence)->addMidiClip (combinedNameOf (region));
    }

    // Collected first and released afterwards, because releaseRegionSequence erases from the map
    // this loop walks.
    std::vector<arakit::RegionSequence*> unused;
    for (const auto& [sequence, name] : ownedRegionSequences)
        if (used.count (sequence) == 0)
            unused.push_back (sequence);

    if (unused.empty())
        return;

    // No render entry may keep the renderer of a track that goes.
    renderRegions.erase (std::remove_if (renderRegions.begin(), renderRegions.end(),
                                         [&] (const RenderRegion& entry) {
                                             return std::find (unused.begin(), unused.end(), entry.regionSequence) != unused.end();
                                         }),
                         renderRegions.end());
    for (auto* sequence : unused)
        releaseRegionSequence (sequence);
}

void LyraxAraPlaybackRenderer::willAddPlaybackRegion (arakit::PlaybackRegion* region)
{
    if (auto* sequence = region->getRegionSequence())
        ensureMidiRenderer (sequence)->addMidiClip (combinedNameOf (region));
}

void LyraxAraPlaybackRenderer::didAddPlaybackRegion (arakit::PlaybackRegion* region)
{
    if (auto* sequence = region->getRegionSequence())
    {
        // Ownership comes after the region is in the list; the renderer and the clip were already
        // made in willAddPlaybackRegion.
        ownRegionSequence (sequence);

        // The track's renderer takes the track's play settings.
        const auto trackName = lyrax::ara::TrackName (sequence);
        if (auto* renderer = firstRendererNamed (trackName))
            renderer->refreshAudioData (trackName);
    }

    if (sampleRate != 0.0)
    {
        // The rebuild is forced because a new region can also change the joins of its neighbours,
        // not just add its own entry.
        if (adaptors.count (region) == 0)
            prepareAudioSource (region);
        rebuildRenderRegions (true);
    }
}

void LyraxAraPlaybackRenderer::willRemovePlaybackRegion (arakit::PlaybackRegion* region)
{
    // Taken out of the render list before its adaptor or its track's renderer goes.
    renderRegions.erase (std::remove_if (renderRegions.begin(), renderRegions.end(),
                                         [region] (const RenderRegion& entry) { return entry.region == region; }),
                         renderRegions.end());

    auto* sequence = region->getRegionSequence();
    if (sequence != nullptr)
    {
        if (auto* renderer = firstRendererNamed (lyrax::ara::TrackName (sequence)))
        {
            const auto layerName = combinedNameOf (region);
            if (auto* player = renderer->getPlayer())
                player->RemoveClip (layerName);
            renderer->getClipKinds().erase (layerName);
        }
    }

    // The map is keyed by the region's address, so an entry left behind could be taken for that of
    // a later region at the same address.
    pendingRegionIds.erase (region);

    if (sequence != nullptr)
    {
        // The leaving region may still be in the host's list, so it is excluded by hand. Only when
        // no other region uses the track do its listener and MIDI renderer go.
        const auto& regions = getPlaybackRegions();
        const bool othersRemain = std::any_of (regions.begin(), regions.end(), [&] (const arakit::PlaybackRegion* other) {
            return other != region && other->getRegionSequence() == sequence;
        });
        if (! othersRemain)
        {
            renderRegions.erase (std::remove_if (renderRegions.begin(), renderRegions.end(),
                                                 [sequence] (const RenderRegion& entry) { return entry.regionSequence == sequence; }),
                                 renderRegions.end());
            releaseRegionSequence (sequence);
        }
    }

    // The adaptor goes before the rebuild: otherwise the region would be listed again and
    // ensureMidiRenderer would bring back the renderer just released. Forcing the rebuild also
    // drops links in which a neighbour names this adaptor as its predecessor.
    adaptors.erase (region);
    rebuildRenderRegions (true);
}

void LyraxAraPlaybackRenderer::willDestroyRegionSequence (arakit::RegionSequence* sequence)
{
    const juce::ScopedWriteLock changing (controller->processingLock);

    // The entries may point at the renderer about to go; the next rebuild restores the others.
    renderRegions.clear();
    midiRenderers.erase (sequence);
    // With the ownership entry gone, the destructor will not call removeListener on a sequence
    // that no longer exists.
    ownedRegionSequences.erase (sequence);
}

// Runs while the track still has its old name and saves each region's ID from before the rename.
// onTrackClipsChanged uses the saved ID to find the clip under its old combined name. An update
// that keeps the name saves nothing.
void LyraxAraPlaybackRenderer::willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                                                   const arakit::RegionSequenceProperties& newProperties)
{
    const auto oldName = lyrax::ara::TrackName (sequence);
    const auto newName = lyrax::ara::TrackNameFromHost (sequence, newProperties.name.has_value() ? newProperties.name->toRawUTF8() : nullptr);
    if (oldName == newName)
        return;

    for (auto* region : getPlaybackRegions())
        if (region->getRegionSequence() == sequence)
            pendingRegionIds[region] = controller->GetPlaybackRegionUniqueID (region);
}

void LyraxAraPlaybackRenderer::onTrackClipsChanged()
{
    // Outside the host's editing cycle this changes the renderers and the render list that
    // a block reads: blocks are kept out while it does (real time fades, offline waits).
    const juce::ScopedWriteLock changing (controller->processingLock);

    syncOwnedRegionSequences();

    // The stored name is taken by reference, so the assignment at the end of the loop updates the
    // map and the rename is handled once. Tracks that the sync above has just added already store
    // their present name and are skipped.
    for (auto& [sequence, storedName] : ownedRegionSequences)
    {
        const auto newName = lyrax::ara::TrackName (sequence);
        if (newName == storedName)
            continue;

        for (auto* region : getPlaybackRegions())
        {
            if (region->getRegionSequence() != sequence)
                continue;

            const auto id = controller->GetPlaybackRegionUniqueID (region);
            auto oldId = id;
            if (const auto pending = pendingRegionIds.find (region); pending != pendingRegionIds.end())
            {
                oldId = pending->second;
                pendingRegionIds.erase (pending);
            }

            auto* renderer = ensureMidiRenderer (sequence);
            // Clips are keyed "track|id". If the track \"Vox\" becomes \"Lead\" and the region's
            // ID goes from a1 to b2, the clip \"Vox|a1\" becomes \"Lead|b2\". Without a saved ID
            // the old and new IDs are the same and only the track part changes.
            renderer->renameMidiClip (storedName + "|" + oldId, newName + "|" + id);
            renderer->updateMidiTrackWithNotes (newName, id);
        }

        storedName = newName;
        if (auto* renderer = firstRendererNamed (newName))
            renderer->refreshAudioData (newName);
    }

    for (auto* region : getPlaybackRegions())
        if (auto* sequence = region->getRegionSequence())
            ensureMidiRenderer (sequence)->addMidiClip (lyrax::ara::TrackName (sequence) + "|" + controller->GetPlaybackRegionUniqueID (region));
}

void LyraxAraPlaybackRenderer::onClipRenamed (const std::string track, const std::string oldClip, const std::string newClip)
{
    const juce::String trackName (track), oldName (oldClip), newName (newClip);
    // The test uses the new name, so the region must already carry its new ID when this is called;
    // otherwise the rename is ignored.
    if (! isThisOneOfOurs (trackName, newName))
        return;

    if (auto* renderer = firstRendererNamed (trackName))
    {
        renderer->renameMidiClip (trackName + "|" + oldName, trackName + "|" + newName);
        renderer->updateMidiTrackWithNotes (trackName, newName);
    }
}

void LyraxAraPlaybackRenderer::onClipIdentityChanged (const std::string track, const std::string oldClip, const std::string newClip)
{
    const juce::String trackName (track), oldName (oldClip), newName (newClip);
    if (! isThisOneOfOurs (trackName, newName))
        return;

    auto* renderer = firstRendererNamed (trackName);
    if (renderer == nullptr)
        return;

    // While another region still carries the old ID, its clip stays and the new one joins.
    if (! isThisOneOfOurs (trackName, oldName))
        renderer->renameMidiClip (trackName + "|" + oldName, trackName + "|" + newName);
    else
        renderer->addMidiClip (trackName + "|" + newName);
    renderer->updateMidiTrackWithNotes (trackName, newName);
}

void LyraxAraPlaybackRenderer::onClipStartTimeChanged (const juce::String, const juce::String, double, double, double)
{
    // A clip's notes are relative to the clip: moving it changes nothing here.
}

void LyraxAraPlaybackRenderer::onClipSubsectionStartTimeChanged (const juce::String track, const juce::String clip, double,
                                                                 double, double)
{
    if (auto* renderer = firstRendererNamed (track))
        renderer->updateMidiTrackWithNotes (track, clip);
}

void LyraxAraPlaybackRenderer::onGroupAdded (juce::String track, const juce::String, juce::Colour, bool, bool, bool,
                                             juce::String, juce::String, bool, bool, float, float, float, float)
{
    const auto& regions = getPlaybackRegions();
    const bool ours = std::any_of (regions.begin(), regions.end(), [&] (const arakit::PlaybackRegion* region) {
        return lyrax::ara::TrackName (region->getRegionSequence()).equalsIgnoreCase (track);
    });
    if (! ours)
        return;

    // Nothing for a track the model does not know.
    if (auto* renderer = firstRendererNamed (track))
        renderer->refreshAudioData (track);
}

//==============================================================================
void LyraxAraPlaybackRenderer::recordLastOutput (const juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    for (size_t channel = 0; channel < lastOutput.size(); ++channel)
        lastOutput[channel] = static_cast<int> (channel) < buffer.getNumChannels() && n > 0
                                  ? buffer.getSample (static_cast<int> (channel), n - 1)
                                  : 0.0f;
}

// Ends any fade and records zeros, so the next fade starts from the silence that was really
// output.
void LyraxAraPlaybackRenderer::silence (juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
    fadeState = 0;
    fadePosition = 0;
    recordLastOutput (buffer);
}

// A run of failing offline blocks logs one message: the flag is reset only by prepareToPlay or by
// an offline block that renders to its end.
void LyraxAraPlaybackRenderer::failOfflineBlock (juce::AudioBuffer<float>& buffer)
{
    silence (buffer);
    if (! offlineFailureLogged)
        juce::Logger::writeToLog (offlineFailureMessage);
    offlineFailureLogged = true;
}

// Completes a rendered block. fadeState is 0 for no fade, 1 while blocks without the lock fade
// out, and 2 while the output fades back in. The first block rendered after a fade-out moves from
// 1 to 2, starting at the last level sent out, so the return has no jump.
void LyraxAraPlaybackRenderer::finishBlock (juce::AudioBuffer<float>& buffer, bool realtime)
{
    if (! realtime)
    {
        fadeState = 0;
        fadePosition = 0;
    }
    else
    {
        if (fadeState == 1)
        {
            std::copy (lastOutput.begin(), lastOutput.end(), heldOutput.begin());
            fadeState = 2;
            fadePosition = 0;
        }

        for (int i = 0; i < buffer.getNumSamples() && fadeState == 2; ++i)
        {
            // With a fadeLength of 4 the weights are 0, 0.25, 0.5 and 0.75, and then the state
            // returns to 0. The position is kept between blocks, so a fade may span several. A
            // length of 0 gives weight 1 and divides by nothing.
            const auto g = fadePosition < fadeLength ? static_cast<float> (fadePosition) / static_cast<float> (fadeLength) : 1.0f;
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                const auto held = static_cast<size_t> (channel) < heldOutput.size() ? heldOutput[static_cast<size_t> (channel)] : 0.0f;
                auto& sample = buffer.getWritePointer (channel)[i];
                sample = (sample - held) * g + held;
            }
            if (++fadePosition >= fadeLength)
                fadeState = 0;
        }
    }

    recordLastOutput (buffer);
}

bool LyraxAraPlaybackRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                                             const juce::AudioPlayHead::PositionInfo& position)
{
    const auto n = buffer.getNumSamples();
    const bool isRealtime = realtime == juce::AudioProcessor::Realtime::yes;

    // An empty block while stopped only resets the fade state; while playing it leaves everything
    // as it was, including whether the next block is contiguous.
    if (n == 0)
    {
        if (! position.getIsPlaying())
        {
            fadeState = 0;
            fadePosition = 0;
            renderedLastBlock = false;
            std::fill (lastOutput.begin(), lastOutput.end(), 0.0f);
        }
        return true;
    }

    auto first = lockInterface->getProcessingLock();
    // Each try lock tries once, when it is made, so a new one is made for each attempt. It is
    // declared outside the loop because the lock that succeeds has to be held until the block is
    // finished.
    std::optional<ProcessingLockInterface::ScopedTryReadLock> retried;
    bool locked = first.isLocked();

    while (! locked && ! isRealtime)
    {
        // Offline, the export waits for the host's editing cycle to end.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        retried.reset();
        retried.emplace (*first.getLock());
        locked = retried->isLocked();
    }

    if (! locked)
    {
        renderedLastBlock = false;

        if (position.getIsPlaying())
        {
            // The level is captured only when a fade-out begins. A lock lost during a fade-in
            // (state 2) also starts here, from the level reached so far.
            if (fadeState != 1)
            {
                std::copy (lastOutput.begin(), lastOutput.end(), heldOutput.begin());
                fadeState = 1;
                fadePosition = 0;
            }

            for (int i = 0; i < n; ++i)
            {
                // The position advances before use: with a fadeLength of 4 the gains are 0.75,
                // 0.5, 0.25 and 0, and the clamp then keeps further samples at 0.
                fadePosition = std::min (fadePosition + 1, fadeLength);
                const auto gain = fadePosition < fadeLength ? 1.0f - static_cast<float> (fadePosition) / static_cast<float> (fadeLength) : 0.0f;
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.getWritePointer (channel)[i] =
                        (static_cast<size_t> (channel) < heldOutput.size() ? heldOutput[static_cast<size_t> (channel)] : 0.0f) * gain;
            }
        }
        else
        {
            buffer.clear();
            fadeState = 0;
            fadePosition = 0;
        }

        recordLastOutput (buffer);
        return true;
    }

    ++blockCounter;
    const auto blockStart = static_cast<juce::int64> (position.getTimeInSamples().orFallback (0));
    // Contiguous means that the previous block was rendered in full and ended exactly where this
    // one starts. The flag is cleared at once and set again only at the end, so each early return
    // breaks the chain.
    const bool contiguous = renderedLastBlock && blockStart == lastBlockEnd;
    renderedLastBlock = false;

    if (! position.getIsPlaying())
    {
        silence (buffer);
        return true;
    }

    if (! (sampleRate > 0.0) || maxBlockSize <= 0 || n > maxBlockSize || buffer.getNumChannels() < numChannels || scratch == nullptr
        || n > scratch->getNumSamples() || numChannels > scratch->getNumChannels())
    {
        silence (buffer);
        return false;
    }

    bool result = true;
    bool anyRendered = false;
    const auto blockEnd = blockStart + n;

    for (auto& entry : renderRegions)
    {
        if (! entry.timesValid)
        {
            // The entry is skipped but the block goes on, so the other regions still sound while
            // the result reports the failure.
            result = false;
            continue;
        }

        // Example: for a region from 100 to 700 and a block from 512 to 1024, s is 512 and e is
        // 700, so 188 samples are rendered at the start of the block.
        const auto s = std::max (entry.start, blockStart);
        const auto e = std::min (entry.end, blockEnd);
        if (e <= s)
            continue;

        // The first region that sounds renders straight into the buffer. Later ones go through
        // scratch, so that their MIDI renderer changes only their own audio before it is added.
        const bool direct = ! anyRendered;
        auto& destination = direct ? buffer : *scratch;

        if (entry.adaptor == nullptr)
        {
            result = false;
            continue;
        }

        auto* reader = entry.adaptor->getReader();
        if (reader != nullptr)
            reader->setRequireResidentPages (! isRealtime);

        const auto sourceRate = entry.source->getSampleRate();
        // Converts from output samples to source samples. With an offset of -48000, s = 96000, a
        // source at 44100 Hz and output at 48000 Hz, the result is 44100. Adding the offset in
        // output samples first means that the result is rounded once per block and errors do not
        // build up.
        const auto sourceStart = static_cast<juce::int64> (std::llround (static_cast<double> (entry.sourceOffset + s) * sourceRate / sampleRate));
        const auto count = static_cast<int> (e - s);

        if (! isRealtime)
        {
            // The wait covers the range the adaptor reports as needed, not just the count samples.
            // It has to come before the seek and read, which in strict mode fail on absent pages.
            const auto range = entry.adaptor->requiredSourceRange (sourceStart, s, count, entry.sourceOffset);
            if (! entry.source->waitForPlaybackSamples (range))
            {
                failOfflineBlock (buffer);
                return false;
            }
        }

        entry.adaptor->seek (sourceStart, s, entry.sourceOffset);

        // Only the block that contains the region's first sample may take over the predecessor's
        // envelope, and it must do so after the seek and before the read.
        if (isRealtime && entry.previousAdaptor != nullptr && s == entry.start)
            entry.adaptor->continueEnvelopeFrom (*entry.previousAdaptor, blockCounter, contiguous);

        const juce::AudioSourceChannelInfo info (&destination, static_cast<int> (s - blockStart), count);
        const bool ok = entry.adaptor->read (info);
        entry.adaptor->lastBlockSerial = blockCounter;

        if (! isRealtime && ! ok)
        {
            failOfflineBlock (buffer);
            return false;
        }

        if (entry.midiRenderer != nullptr)
            entry.midiRenderer->applyAudio (info, true);

        if (direct)
        {
            // What the host left in the buffer outside the region is cleared, since later regions
            // and the MIDI players work on top of it.
            if (s > blockStart)
                buffer.clear (0, static_cast<int> (s - blockStart));
            if (e < blockEnd)
                buffer.clear (static_cast<int> (e - blockStart), static_cast<int> (blockEnd - e));
        }
        else if (! scratch->hasBeenCleared())
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                // A buffer marked as cleared is all zeros, so copying gives the same sum as
                // adding. Writing the first channel removes the mark, and the remaining channels
                // are then added to zeros.
                if (buffer.hasBeenCleared())
                    buffer.copyFrom (channel, static_cast<int> (s - blockStart), *scratch, channel, static_cast<int> (s - blockStart), count);
                else
                    buffer.addFrom (channel, static_cast<int> (s - blockStart), *scratch, channel, static_cast<int> (s - blockStart), count);
            }
        }

        anyRendered = true;
        result = result && ok;
    }

    // When no region wrote to the buffer it still holds what the host passed in, which must not
    // reach the output or mix with the players.
    if (! anyRendered)
        buffer.clear();

    for (auto& [sequence, renderer] : midiRenderers)
    {
        auto* player = renderer->getPlayer();
        if (player == nullptr || ! renderer->isMidiPlayOn())
            continue;
        // The players work in seconds: a block starting at sample 96000 at 48000 Hz is at 2.0.
        // They run even when no region sounds in this block.
        player->SetRenderTime (static_cast<double> (blockStart) / sampleRate);
        player->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
    }

    // Comes after the players, so that the fade-in covers them too and the recorded last samples
    // are those the host receives.
    finishBlock (buffer, isRealtime);
    lastBlockEnd = blockEnd;
    renderedLastBlock = true;
    if (! isRealtime)
        offlineFailureLogged = false;

    return result;
}
