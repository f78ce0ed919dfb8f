#pragma once

#include "playback/LyraxAraAudioSource.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/ara/support/ScriptedAlgorithm.h"
#include "tests/support/StubAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace lyrax::test
{
/** A document whose transcription tasks run scripted algorithms (`script`), with helpers
    for audio the host may read, an editor to open, the finishing of tasks and the host's
    notices. The host is closed before the script goes. */
class TranscriptionFixture : public AraDocumentFixture
{
protected:
    TranscriptionFixture();
    ~TranscriptionFixture() override;

    /** Opens or closes the test's one editor of the document. */
    void openEditor();
    void closeEditor();

    /** Inside an editing cycle: an audio source over the samples, with sample access
        enabled unless told otherwise, and one modification (both named `id`). */
    arakit::AudioModification* addAudio (const juce::String& id, juce::AudioBuffer<float> samples,
                                         double sampleRate = 44100.0, bool accessEnabled = true);
    using AraDocumentFixture::addAudio;

    static LyraxAraAudioSource& sourceOf (const arakit::AudioModification* modification);
    static LyraxAraAudioSource& sourceOf (const arakit::PlaybackRegion* region);

    /** The running task; fails the test when there is none. */
    AudioToMidiTask& runningTask();

    /** Waits for the running task's thread to end, then harvests as the timer does. */
    void finishRunningTask();

    /** The recorder's onJobAdded and onJobRemoved lines, in order. */
    std::vector<std::string> jobs() const;

    /** Runs a model update and returns what the host heard in it. */
    std::vector<arakit::host::ModelUpdateNotice> modelUpdate();

    /** The text of the document's log so far. */
    juce::String logText();

    /** Waits until every audio source's playback cache has finished loading, so that a
        test's read faults and withdrawals meet the task's reads alone. */
    void waitForPlaybackCaches();

    AlgorithmScript script;

private:
    class Editor : public juce::AudioProcessorEditor
    {
    public:
        explicit Editor (juce::AudioProcessor& owner)
            : juce::AudioProcessorEditor (owner)
        {}
    };

    StubAudioProcessor processor;
    Editor editor { processor };
    bool editorOpen = false;
};

/** The notice as "<kind> <object> <scopes or state>": kinds "modification", "region",
    "progress"; scopes in hex ("0x1d"); progress as started, updated or completed. */
std::string describe (const arakit::host::ModelUpdateNotice& notice);
} // namespace lyrax::test
