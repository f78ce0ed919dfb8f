#pragma once

#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/model/support/RecordingPitchModelListener.h"

#include <gtest/gtest.h>

#include <optional>

namespace lyrax::test
{
/** A document of the plug-in's own controller driven by the simulated host (its
    contract checker on), with a recorder of the PitchModel's notifications that joins
    after the controller. The helpers that add objects must run inside an editing cycle
    (host->edit). */
class AraDocumentFixture : public ::testing::Test
{
protected:
    AraDocumentFixture();
    ~AraDocumentFixture() override;

    LyraxDocumentController& controller() { return host->getDocumentController<LyraxDocumentController>(); }
    PitchModel& model() { return controller().pitchModel; }

    arakit::RegionSequence* addTrack (std::optional<juce::String> name, std::optional<arakit::Colour> colour = std::nullopt,
                                      int orderIndex = 0);

    /** An audio source of ten seconds at 100 Hz with one modification, both with the
        persistent ID `id`. */
    arakit::AudioModification* addAudio (const juce::String& id);

    arakit::PlaybackRegion* addRegion (arakit::AudioModification* modification, arakit::RegionSequence* sequence,
                                       double start, double duration = 1.0, double audioStart = 0.0,
                                       std::optional<arakit::Colour> colour = std::nullopt);

    /** The region's properties as the host holds them, for an update. */
    static arakit::PlaybackRegionProperties propertiesOf (const arakit::PlaybackRegion* region);
    static arakit::RegionSequenceProperties propertiesOf (const arakit::RegionSequence* sequence);

    /** Renames the track in the host, in an editing cycle of its own. */
    void renameTrack (arakit::RegionSequence* sequence, std::optional<juce::String> name);

    /** The GroupName of every track of the model, in order. */
    juce::StringArray trackNames();

    /** Stores drum results (three hits) for the clip under its layer name and returns them. */
    std::shared_ptr<AAudioToPitch::OutputResults> storeResults (const juce::String& track, const juce::String& clip);

    /** Stores a spectrogram for the clip and returns it. */
    std::shared_ptr<SpectrogramGaborator> storeSpectrogram (const juce::String& track, const juce::String& clip);

    std::unique_ptr<arakit::host::SimulatedHost> host;
    RecordingPitchModelListener recorder;
};
} // namespace lyrax::test
