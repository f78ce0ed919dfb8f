#pragma once

#include "nonara/NonAraGlobalState.h"
#include "plugin/NonAraPluginState.h"

#include <memory>

namespace lyrax
{
/** The processor's view of a NonAraGlobalState: the state it owns, and the maker of the
    renderer that plays and captures for it. Message thread, like the state. */
class NonAraStateAdapter final : public NonAraPluginState
{
public:
    NonAraStateAdapter();
    ~NonAraStateAdapter() override;

    PitchModel& getPitchModel() override;
    SongModelNonAra& getSongModel() override;
    std::vector<juce::String> GetClipNamesForTrack (const juce::String& track) override;
    std::optional<ClipTimes> GetAudioClipData (const juce::String& track, const juce::String& clip) override;
    void AddNewTrack (const juce::String& track) override;
    void AddClipToTrack (const juce::String& track, const juce::String& clip, double start, double length) override;
    void SetPitchNoteResultsForClip (const juce::String& track,
                                     const juce::String& clip,
                                     std::shared_ptr<AAudioToPitch::OutputResults> results,
                                     PitchModel::NoteResultsOrigin origin) override;
    std::unique_ptr<NonAraPluginRenderer> createRenderer() override;

    NonAraGlobalState& getState() noexcept { return *state; }

private:
    std::unique_ptr<NonAraGlobalState> state;
};

/** What createPluginFilter gives the processor: NonAraStateAdapter as the maker of its
    state, and the document archive's result blocks for its saved state. */
NonAraSupport makeNonAraSupport();
} // namespace lyrax
