/*
 * Runs an ARA document whose transcription algorithms follow `script`, and takes it down in a
 * fixed order. The constructor hands the script's maker to the controller; tests then add audio,
 * hold or release a task and harvest it with finishRunningTask, while jobs() and modelUpdate()
 * give what the recorder and the host heard. The script and the editor must outlive the host's use
 * of them, which the destructor sees to.
 */
#include "tests/ara/support/TranscriptionFixture.h"

#include "platform/arakit/Document.h"

#include <chrono>
#include <thread>

#include <sstream>

namespace lyrax::test
{
TranscriptionFixture::TranscriptionFixture()
{
    controller().algorithmMaker = script.maker();
}

TranscriptionFixture::~TranscriptionFixture()
{
    closeEditor();

    // The tasks' algorithms follow the script: the document goes first.
    script.releaseForGood();
    if (host != nullptr)
        model().removeListener (&recorder);
    // Left to the base class, the host would be destroyed only after this class's members,
    // `script` among them.
    host.reset();
}

void TranscriptionFixture::openEditor()
{
    if (! editorOpen)
        controller().EditorOpened (&editor);
    editorOpen = true;
}

void TranscriptionFixture::closeEditor()
{
    if (editorOpen && host != nullptr)
        controller().EditorClosed (&editor);
    editorOpen = false;
}

arakit::AudioModification* TranscriptionFixture::addAudio (const juce::String& id, juce::AudioBuffer<float> samples,
                                                           double sampleRate, bool accessEnabled)
{
    arakit::AudioSourceProperties sourceProperties;
    sourceProperties.name = id;
    sourceProperties.persistentID = id;
    sourceProperties.sampleRate = sampleRate;
    auto* source = host->addAudioSource (sourceProperties, std::move (samples));
    if (accessEnabled)
        host->setSampleAccess (source, true);

    arakit::AudioModificationProperties modificationProperties;
    modificationProperties.persistentID = id;
    return host->addAudioModification (source, modificationProperties);
}

LyraxAraAudioSource& TranscriptionFixture::sourceOf (const arakit::AudioModification* modification)
{
    return dynamic_cast<LyraxAraAudioSource&> (modification->getAudioSource());
}

LyraxAraAudioSource& TranscriptionFixture::sourceOf (const arakit::PlaybackRegion* region)
{
    return sourceOf (&region->getAudioModification());
}

AudioToMidiTask& TranscriptionFixture::runningTask()
{
    // EXPECT_EQ records the failure but lets the code go on, so the empty list needs the throw:
    // there would be no task to refer to. With two tasks the test fails, yet the first is still
    // returned.
    EXPECT_EQ (controller().runningAudioToMidiTasks.size(), 1u);
    if (controller().runningAudioToMidiTasks.empty())
        throw std::logic_error ("no task runs");
    return *controller().runningAudioToMidiTasks.front();
}

void TranscriptionFixture::finishRunningTask()
{
    auto& task = runningTask();
    // An algorithm still waiting for release would block for ever, so after 20 seconds the failure
    // is noted and the script lets everything go on. The second wait has no limit.
    if (task.future.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the running task did not finish";
        script.releaseForGood();
        task.future.wait();
    }
    controller().processAnyCompletedAudioToMidiTasks();
}

std::vector<std::string> TranscriptionFixture::jobs() const
{
    std::vector<std::string> lines;
    // Searching from position 0 only makes rfind a prefix test.
    for (const auto& line : recorder.transcript)
        if (line.rfind ("onJob", 0) == 0)
            lines.push_back (line);
    return lines;
}

std::vector<arakit::host::ModelUpdateNotice> TranscriptionFixture::modelUpdate()
{
    // Drops earlier notices, so that the result holds this update's alone.
    host->getModelUpdates().clear();
    host->runModelUpdate();
    return host->getModelUpdates().getNotices();
}

juce::String TranscriptionFixture::logText()
{
    return controller().logger.getFile().loadFileAsString();
}

void TranscriptionFixture::waitForPlaybackCaches()
{
    for (auto* source : host->getDocument().getAudioSources())
    {
        auto& loader = static_cast<LyraxAraAudioSource*> (source)->cacheLoader;
        // Polls each source in turn, with no timeout.
        while (loader.getCompletedSerial() != loader.getRequestedSerial())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

std::string describe (const arakit::host::ModelUpdateNotice& notice)
{
    using Kind = arakit::host::ModelUpdateNotice::Kind;
    // std::hex comes after the object, so it applies to the flags: 29 gives "0x1d".
    std::ostringstream text;
    switch (notice.kind)
    {
        case Kind::audioModificationContent:
            text << "modification " << notice.object << " 0x" << std::hex << notice.scopes.getFlags();
            break;
        case Kind::playbackRegionContent:
            text << "region " << notice.object << " 0x" << std::hex << notice.scopes.getFlags();
            break;
        case Kind::analysisProgress:
            text << "progress " << notice.object << " "
                 << (notice.progressState == arakit::AnalysisProgressState::started
                         ? "started"
                     : notice.progressState == arakit::AnalysisProgressState::updated ? "updated"
                                                                                      : "completed");
            break;
    }
    return text.str();
}
} // namespace lyrax::test
