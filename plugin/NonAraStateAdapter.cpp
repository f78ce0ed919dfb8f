/*
 * Presents one NonAraGlobalState through the interface the processor uses, converting strings and
 * clip times where the two differ. The adapter owns the state, and the renderer it makes works on
 * that state's members. The factory at the end bundles this adapter with the archive's result
 * blocks.
 */
#include "plugin/NonAraStateAdapter.h"

#include "model/timeline/SongModelNonAra.h"
#include "plugin/ArchiveResultBlocks.h"
#include "plugin/NonAraRendererAdapter.h"

namespace lyrax
{
NonAraStateAdapter::NonAraStateAdapter()
    : state (std::make_unique<NonAraGlobalState>())
{
}

NonAraStateAdapter::~NonAraStateAdapter() = default;

PitchModel& NonAraStateAdapter::getPitchModel()
{
    return state->pitchModel;
}

// The cast is not checked at run time, so a state holding another kind of song model would make it
// undefined.
SongModelNonAra& NonAraStateAdapter::getSongModel()
{
    // The state installs its own SongModelNonAra when it is made and never replaces it.
    return static_cast<SongModelNonAra&> (*state->songModel);
}

std::vector<juce::String> NonAraStateAdapter::GetClipNamesForTrack (const juce::String& track)
{
    return state->GetClipNamesForTrack (track);
}

std::optional<NonAraPluginState::ClipTimes> NonAraStateAdapter::GetAudioClipData (const juce::String& track,
                                                                                  const juce::String& clip)
{
    // The state's own clip record is cut down to the two times the interface knows; a clip that is
    // not found stays an empty optional.
    if (const auto found = state->GetAudioClipData (track, clip))
        return ClipTimes { found->start, found->end };
    return std::nullopt;
}

void NonAraStateAdapter::AddNewTrack (const juce::String& track)
{
    state->AddNewTrack (track);
}

void NonAraStateAdapter::AddClipToTrack (const juce::String& track, const juce::String& clip, double start, double length)
{
    state->AddClipToTrack (track, clip, start, length);
}

void NonAraStateAdapter::SetPitchNoteResultsForClip (const juce::String& track,
                                                     const juce::String& clip,
                                                     std::shared_ptr<AAudioToPitch::OutputResults> results,
                                                     PitchModel::NoteResultsOrigin origin)
{
    state->SetPitchNoteResultsForClip (track.toStdString(), clip.toStdString(), std::move (results), origin);
}

std::unique_ptr<NonAraPluginRenderer> NonAraStateAdapter::createRenderer()
{
    // The renderer listens to this state's track model until it is destroyed, so it must be
    // destroyed before this adapter.
    return std::make_unique<NonAraRendererAdapter> (state->pitchModel, state->synthFactory, state->keyboardState,
                                                    state->formatManager);
}

NonAraSupport makeNonAraSupport()
{
    NonAraSupport support;
    // Each call makes a new adapter with its own state, so instances share no tracks or timeline
    // through it.
    support.makeState = [] { return std::make_unique<NonAraStateAdapter>(); };
    // Held by shared_ptr, so copies of the support use the same object.
    support.resultBlocks = std::make_shared<ArchiveResultBlocks>();
    return support;
}
} // namespace lyrax
