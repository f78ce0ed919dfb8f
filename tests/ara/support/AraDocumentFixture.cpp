/*
 * Builds small documents through the simulated host and reads or fills the controller's PitchModel
 * for tests. Objects go in from the host's side: a track, then audio, then a region that joins the
 * two, with later changes made by copying an object's properties and sending them back. Results
 * and spectrograms skip the analysis and go straight into the model under a track and clip name.
 * Controller and model are both reached through the host, so the helpers that use them need it
 * alive.
 */
#include "tests/ara/support/AraDocumentFixture.h"

#include "analysis/SpectrogramGaborator.h"
#include "model/core/Identifiers.h"
#include "tests/model/support/DrumResultsFixture.h"

namespace lyrax::test
{
AraDocumentFixture::AraDocumentFixture()
    : host (std::make_unique<arakit::host::SimulatedHost> (createARAFactory()))
{
    // The host was made in the initialiser list, so its controller and model exist by now.
    model().addListener (&recorder);
}

AraDocumentFixture::~AraDocumentFixture()
{
    // A test may have destroyed the host already, and the model can then no longer be reached.
    // Otherwise the recorder must leave here: it is declared after the host, so it is destroyed
    // before it.
    if (host != nullptr)
        model().removeListener (&recorder);
}

arakit::RegionSequence* AraDocumentFixture::addTrack (std::optional<juce::String> name, std::optional<arakit::Colour> colour,
                                                      int orderIndex)
{
    arakit::RegionSequenceProperties properties;
    properties.name = std::move (name);
    properties.colour = colour;
    properties.orderIndex = orderIndex;
    return host->addRegionSequence (properties);
}

arakit::AudioModification* AraDocumentFixture::addAudio (const juce::String& id)
{
    arakit::AudioSourceProperties sourceProperties;
    sourceProperties.name = id;
    sourceProperties.persistentID = id;
    // 1000 samples at 100 Hz give the ten seconds, and keep times easy to convert: 2.5 s is sample
    // 250.
    sourceProperties.sampleRate = 100.0;
    auto* source = host->addAudioSource (sourceProperties, juce::AudioBuffer<float> (1, 1000));

    arakit::AudioModificationProperties modificationProperties;
    modificationProperties.persistentID = id;
    return host->addAudioModification (source, modificationProperties);
}

// One duration serves both time lines, so the region is not stretched. With start 2, duration 1
// and audioStart 3, the audio from 3 s to 4 s plays from 2 s to 3 s.
arakit::PlaybackRegion* AraDocumentFixture::addRegion (arakit::AudioModification* modification, arakit::RegionSequence* sequence,
                                                       double start, double duration, double audioStart,
                                                       std::optional<arakit::Colour> colour)
{
    arakit::PlaybackRegionProperties properties;
    properties.startInModificationTime = audioStart;
    properties.durationInModificationTime = duration;
    properties.startInPlaybackTime = start;
    properties.durationInPlaybackTime = duration;
    properties.regionSequence = sequence;
    properties.colour = colour;
    return host->addPlaybackRegion (modification, properties);
}

// Lets a test change one field and send the others back as they were.
arakit::PlaybackRegionProperties AraDocumentFixture::propertiesOf (const arakit::PlaybackRegion* region)
{
    arakit::PlaybackRegionProperties properties;
    properties.startInModificationTime = region->getStartInAudioModificationTime();
    properties.durationInModificationTime = region->getDurationInAudioModificationTime();
    properties.startInPlaybackTime = region->getStartInPlaybackTime();
    properties.durationInPlaybackTime = region->getDurationInPlaybackTime();
    properties.regionSequence = region->getRegionSequence();
    properties.name = region->getName();
    properties.colour = region->getColour();
    return properties;
}

arakit::RegionSequenceProperties AraDocumentFixture::propertiesOf (const arakit::RegionSequence* sequence)
{
    arakit::RegionSequenceProperties properties;
    properties.name = sequence->getName();
    properties.orderIndex = sequence->getOrderIndex();
    properties.musicalContext = sequence->getMusicalContext();
    properties.colour = sequence->getColour();
    return properties;
}

void AraDocumentFixture::renameTrack (arakit::RegionSequence* sequence, std::optional<juce::String> name)
{
    // Starts from the current properties so that order, colour and musical context survive the
    // renaming. An empty optional takes the name away.
    auto properties = propertiesOf (sequence);
    properties.name = std::move (name);
    host->edit ([&] { host->updateRegionSequenceProperties (sequence, properties); });
}

juce::StringArray AraDocumentFixture::trackNames()
{
    juce::StringArray names;
    for (const auto& group : model().getState())
        names.add (group.getProperty (IDs::GroupName).toString());
    return names;
}

std::shared_ptr<AAudioToPitch::OutputResults> AraDocumentFixture::storeResults (const juce::String& track, const juce::String& clip)
{
    auto results = makeDrumResults (kThreeHits);
    model().SetPitchNoteResultsForClip ({ clip.toStdString(), track.toStdString(), 1, AnalysisKey::kNoteResults }, results,
                                        PitchModel::NoteResultsOrigin::Analysed);
    // Looks the results up again by layer name, such as "Drums|A~0.00", so the caller gets what
    // the model holds and not just what was passed in.
    return model().GetPitchNoteResultsForClip (track + "|" + clip);
}

std::shared_ptr<SpectrogramGaborator> AraDocumentFixture::storeSpectrogram (const juce::String& track, const juce::String& clip)
{
    auto spectrogram = std::make_shared<SpectrogramGaborator> (track + "|" + clip + ":spec", juce::Colours::orange);
    model().SetSpectrogramResultsForClip ({ clip.toStdString(), track.toStdString(), 1, AnalysisKey::kSpectrogram }, spectrogram);
    // Unlike storeResults, this hands back the object it made, without asking the model.
    return spectrogram;
}
} // namespace lyrax::test
