// Part of the plug-in tests (lyrax_plugin_tests): the state that each bundle saved at the
// end of the capture road in the host of our own (CaptureRoadTest.cpp), read back by the
// plug-in's library. The road's test writes the file and CTest runs it first (the
// host_capture_road fixtures in tests/hosts/CMakeLists.txt).

#include "plugin/LyraxPluginProcessor.h"
#include "plugin/NonAraStateAdapter.h"

#include "model/core/NoteEventList.h"
#include "tests/support/TestData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
/** The saved states: build/tests/hosts/saved-states beside this program's build/tests. */
juce::File savedState (const juce::String& format)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("hosts")
        .getChildFile ("saved-states")
        .getChildFile (format + ".state");
}

using lyrax::test::exampleFile;
using Hit = lyrax::test::ExampleHit;

class HostSavedState : public ::testing::TestWithParam<const char*>
{
};

TEST_P (HostSavedState, HoldsTheCaptureAtThreeSecondsWithTheGroovesLengthAndItsHits)
{
    const auto file = savedState (GetParam());
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " is written by the host's capture road";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> groove (wav.createReaderFor (exampleFile ("drum-groove.wav").createInputStream().release(), true));
    ASSERT_NE (groove, nullptr);
    const auto grooveSeconds = (double) groove->lengthInSamples / groove->sampleRate;

    LyraxPluginProcessor processor (lyrax::makeNonAraSupport());
    processor.prepareToPlay (groove->sampleRate, 512);
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    ASSERT_NE (processor.nonAraState, nullptr);
    ASSERT_NE (processor.nonAraRenderer, nullptr);

    auto& state = *processor.nonAraState;
    const auto track = processor.nonAraRenderer->getEditedTrackName();
    const auto clips = state.GetClipNamesForTrack (track);
    ASSERT_EQ (clips.size(), 1u) << "track " << track;
    const auto clip = clips[0].fromFirstOccurrenceOf ("|", false, false);
    EXPECT_TRUE (clip.startsWith ("Lyrax_") && clip.endsWith (".wav")) << clip;

    const auto times = state.GetAudioClipData (track, clip);
    ASSERT_TRUE (times.has_value());
    EXPECT_EQ (times->start, 3.0);
    EXPECT_NEAR (times->end - times->start, grooveSeconds, 1e-9);

    // Each played hit found with its note within one analysis frame (512 samples) of its
    // time in the clip; the model may miss or add a soft one.
    const auto results = state.getPitchModel().GetPitchNoteResultsForClip (clips[0]);
    ASSERT_NE (results, nullptr);
    ASSERT_NE (results->notes, nullptr);
    EXPECT_EQ (results->timelineStartSecs, 3.0);
    const auto played = lyrax::test::exampleGrooveHits();
    ASSERT_EQ (played.size(), 28u);
    const auto frame = 512.0 / groove->sampleRate;
    const auto found = [&] (const Hit& hit) {
        return std::any_of (results->notes->events.begin(), results->notes->events.end(), [&] (const auto& event) {
            return event->note == hit.note && std::abs (event->startSecs - hit.seconds) < frame;
        });
    };
    EXPECT_GE (std::count_if (played.begin(), played.end(), found), 26) << "of 28 played hits, with " << results->notes->size() << " notes";
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          HostSavedState,
                          ::testing::Values ("VST3", "LV2"),
                          [] (const ::testing::TestParamInfo<const char*>& format) { return std::string (format.param); });
} // namespace
