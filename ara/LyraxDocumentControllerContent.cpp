// The content the host may read: the drum notes of each playback region; the audio
// sources offer none.

#include "ara/LyraxDocumentController.h"

#include "ara/LyraxAraNoteContentReader.h"

namespace
{
// An empty note list still counts as notes; only a missing result or a missing list does not.
bool hasNotes (const std::shared_ptr<AAudioToPitch::OutputResults>& results)
{
    return results != nullptr && results->notes != nullptr;
}
} // namespace

// Goes with the three methods below: no content, the lowest grade, analysis never complete, and
// requests for it ignored.
bool LyraxDocumentController::doIsAudioSourceContentAvailable (const arakit::AudioSource*, arakit::ContentType)
{
    return false;
}

arakit::ContentGrade LyraxDocumentController::doGetAudioSourceContentGrade (const arakit::AudioSource*, arakit::ContentType)
{
    return arakit::ContentGrade::initial;
}

bool LyraxDocumentController::doIsAudioSourceContentAnalysisIncomplete (const arakit::AudioSource*, arakit::ContentType)
{
    return true;
}

// Left empty on purpose of the answers above: a request starts nothing, and notes are offered
// through the playback regions instead.
void LyraxDocumentController::doRequestAudioSourceContentAnalysis (arakit::AudioSource*, const std::vector<arakit::ContentType>&)
{
}

// Only notes are offered. The finished tasks are harvested before the answer, so a region can
// become available within this very call.
bool LyraxDocumentController::doIsPlaybackRegionContentAvailable (const arakit::PlaybackRegion* region, arakit::ContentType type)
{
    if (type != arakit::ContentType::notes)
        return false;

    // Results that finished since the last timer tick count too.
    processAnyCompletedAudioToMidiTasks();
    processAnyCompletedSpectrogramTasks();

    return hasNotes (getResultsForPlaybackRegion (region));
}

// Notes that are present are graded as detected. Unlike the availability check, this harvests
// nothing and reports what is stored at the moment.
arakit::ContentGrade LyraxDocumentController::doGetPlaybackRegionContentGrade (const arakit::PlaybackRegion* region,
                                                                               arakit::ContentType)
{
    return hasNotes (getResultsForPlaybackRegion (region)) ? arakit::ContentGrade::detected : arakit::ContentGrade::initial;
}

// Returns no reader for other content types or for a region without notes, so the caller has to
// expect null.
std::unique_ptr<arakit::ContentReader> LyraxDocumentController::doCreatePlaybackRegionContentReader (
    arakit::PlaybackRegion* region, arakit::ContentType type, const arakit::TimeRange* range)
{
    if (type != arakit::ContentType::notes)
        return {};

    const auto results = getResultsForPlaybackRegion (region);
    if (! hasNotes (results))
        return {};

    // The host's range is copied into an optional, and a null range becomes an empty one, so the
    // reader is not handed the host's pointer.
    return std::make_unique<LyraxAraNoteContentReader> (*results->notes,
                                                        range != nullptr ? std::optional<arakit::TimeRange> (*range)
                                                                         : std::nullopt);
}
