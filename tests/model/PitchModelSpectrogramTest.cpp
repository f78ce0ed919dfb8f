/*
 * Checks how PitchModel stores, announces, moves, copies and drops the spectrograms of clips.
 * Spectrograms share one results cache with the note results and are kept apart by the kind in the
 * AnalysisKey. A spectrogram is stored whatever its track shows, but onSpectrogramResults goes out
 * only for a track whose spectrogram layer is on. The fixture therefore has two tracks, drums with
 * the layer on and perc with it off, and several tests run the same step on both.
 */
#include "analysis/SpectrogramGaborator.h"
#include "model/PitchModel.h"
#include "model/core/Identifiers.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/model/support/PitchModelTestBase.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lyrax::test;

namespace
{
// The key lists the clip ahead of the track, the reverse of the track|clip strings used elsewhere.
// An announce value of 0 stores a spectrogram without a notification.
AnalysisKey spectrogramKey (const std::string& clip, const std::string& track = "drums", int announce = 1)
{
    return { clip, track, announce, AnalysisKey::kSpectrogram };
}

/** A rendered spectrogram of a short tone, as a spectrogram task makes it. */
std::shared_ptr<SpectrogramGaborator> makeSpectrogram (const juce::String& layerName)
{
    // 4800 samples at 48000 Hz give 0.1 seconds of a 440 Hz tone with a peak of 0.5, enough to
    // render an image that the copy test can compare.
    constexpr double sampleRate = 48000.0;
    std::vector<float> tone (4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));

    auto spectrogram = std::make_shared<SpectrogramGaborator> (layerName, juce::Colours::orange);
    spectrogram->ProcessAudio (tone.data(), static_cast<int> (tone.size()), sampleRate, 108, 512, 440.0, 0.0f,
                               juce::Colours::orange);
    return spectrogram;
}

class PitchModelSpectrograms : public PitchModelTestBase
{
protected:
    PitchModelSpectrograms()
    {
        // perc becomes the second track and keeps its spectrogram layer off; the next line
        // switches the layer on for drums, at index 0. The records are emptied last, so no test
        // sees the lines of this setup.
        model.AddGroup ("perc", "Perc", false, false, true, juce::Colours::orange);
        model.setGroupPropertyBool (0, IDs::ShowSpectrogram, true);
        clearRecords();
    }
};
} // namespace

TEST_F (PitchModelSpectrograms, NoteResultsAndSpectrogramOfAClipLiveUnderTheirOwnKeys)
{
    const auto spectrogram = makeSpectrogram ("drums|a~1:spec");
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1"), spectrogram);
    const auto results = storeResults ("a~1");

    EXPECT_EQ (model.GetSpectrogramResultsForClip ("drums", "a~1"), spectrogram);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), results);

    // Storing note results under a key clears whatever spectrogram that entry held.
    model.getResultsCache().setPitchNoteResults (spectrogramKey ("a~1"), results);
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("drums", "a~1"), nullptr);
    // The overwritten entry remains under the spectrogram key beside the one under the note key,
    // hence two entries.
    EXPECT_EQ (model.getResultsCache().entries.size(), 2u);
}

TEST_F (PitchModelSpectrograms, ASpectrogramIsAnnouncedOnlyWhereItIsShown)
{
    const auto spectrogram = makeSpectrogram ("drums|a~1:spec");

    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1"), spectrogram);
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~2", "drums", 0), spectrogram); // silent key
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1", "perc"), spectrogram);     // not shown
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1", "keys"), spectrogram);     // no such track
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~3"), nullptr);                 // nothing to show
    // This overload takes the key as text and splits it into track drums and clip a~4. A text
    // without a clip, as in the next call, stores nothing.
    model.SetSpectrogramResultsForClip ("drums|a~4:spec", spectrogram);
    model.SetSpectrogramResultsForClip ("drums", spectrogram); // no clip: nothing

    EXPECT_EQ (recorder.transcript, (Lines { "onSpectrogramResults(drums|a~1, spectrogram, true)",
                                             "onSpectrogramResults(drums|a~4, spectrogram, true)" }));
    EXPECT_EQ (recorder.spectrograms.front(), spectrogram);
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("perc", "a~1"), spectrogram);
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("drums", "a~4"), spectrogram);
    // The six entries are a~1 to a~4 on drums, a~1 on perc and a~1 on keys. So the silent, hidden
    // and unknown-track cases are stored as well, and even the null one takes an entry.
    EXPECT_EQ (model.getResultsCache().entries.size(), 6u);
}

TEST_F (PitchModelSpectrograms, AddingAClipPlacesItsCachedSpectrogramAndShowsIt)
{
    const auto spectrogram = makeSpectrogram ("drums|a~1:spec");
    storeResults ("a~1");
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1"), spectrogram);
    clearRecords();

    // With note results and spectrogram both in the cache, the clip needs no request. The cached
    // spectrogram object itself takes over the clip's start of 4 and end of 6, and both results
    // are announced before onClipAdded.
    model.AddClip ("drums", "a~1", 4.0, 6.0, 0.0, 2.0);

    EXPECT_DOUBLE_EQ (spectrogram->GetStartTime(), 4.0);
    EXPECT_DOUBLE_EQ (spectrogram->GetEndTime(), 6.0);
    EXPECT_TRUE (owner.requests.empty());
    EXPECT_EQ (recorder.transcript, (Lines { "onPitchResultsGenerated(drums|a~1, true, false)",
                                             "onSpectrogramResults(drums|a~1, spectrogram, true)",
                                             "onClipAdded(drums, a~1, 4, 6)" }));
}

TEST_F (PitchModelSpectrograms, ANewClipColourRenewsOrDropsTheSpectrogram)
{
    storeResults ("a~1");
    storeResults ("a~1", "perc");
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1"), makeSpectrogram ("drums|a~1:spec"));
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1", "perc"), makeSpectrogram ("perc|a~1:spec"));
    clearRecords();

    // Shown: computed again in the new colour; the old one stays until then.
    model.SetClipColor ("drums", "a~1", juce::Colours::blue);
    EXPECT_EQ (owner.requests, (Lines { "onRequestSpectrogramForClip(drums, a~1)" }));
    EXPECT_NE (model.GetSpectrogramResultsForClip ("drums", "a~1"), nullptr);

    // Hidden: dropped, so that showing it later asks for a new one.
    model.SetClipColor ("perc", "a~1", juce::Colours::blue);
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("perc", "a~1"), nullptr);
    EXPECT_EQ (recorder.transcript, (Lines { "onClipColorChanged(drums, a~1, FF0000FF)", "onClipColorChanged(perc, a~1, FF0000FF)" }));

    // Without an owner nothing can be renewed, so nothing is dropped either.
    model.setDocControllerCallbacks (nullptr);
    model.SetClipColor ("drums", "a~1", juce::Colours::green);
    EXPECT_NE (model.GetSpectrogramResultsForClip ("drums", "a~1"), nullptr);
}

TEST_F (PitchModelSpectrograms, CopyingAClipCopiesItsSpectrogramUnderTheNewName)
{
    storeResults ("a~1");
    const auto spectrogram = makeSpectrogram ("drums|a~1:spec");
    // Without a rendered image the comparison further down would match null with null and prove
    // nothing.
    ASSERT_NE (spectrogram->GetImage(), nullptr);
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1"), spectrogram);
    clearRecords();

    model.CopyClipResultsToTrack ("drums", "drums", "a~1", "b~1");
    // An empty new name keeps the clip's own name, so this copy lands on perc as a~1.
    model.CopyClipResultsToTrack ("drums", "perc", "a~1", "");

    const auto within = model.GetSpectrogramResultsForClip ("drums", "b~1");
    ASSERT_NE (within, nullptr);
    // The copy must be an object of its own, since it is named after its new key while the
    // original keeps its name. Only the image is shared.
    EXPECT_NE (within, spectrogram);
    EXPECT_EQ (within->GetName(), "drums|b~1:spec");
    EXPECT_EQ (within->GetImage(), spectrogram->GetImage()) << "copies share the rendered image";
    EXPECT_EQ (spectrogram->GetName(), "drums|a~1:spec");

    const auto across = model.GetSpectrogramResultsForClip ("perc", "a~1");
    ASSERT_NE (across, nullptr);
    EXPECT_EQ (across->GetName(), "perc|a~1:spec");

    // Only the copy onto a track that shows spectrograms is announced.
    EXPECT_EQ (recorder.transcript, (Lines { "onSpectrogramResults(drums|b~1, spectrogram, true)" }));
}

TEST_F (PitchModelSpectrograms, SpectrogramsSurviveReanalysisAndFollowARename)
{
    storeResults ("a~1");
    const auto spectrogram = makeSpectrogram ("drums|a~1:spec");
    model.SetSpectrogramResultsForClip (spectrogramKey ("a~1"), spectrogram);

    // A new analysis of the pitches drops the note results only; the spectrogram stays the same
    // object.
    model.ReAnalyzePitches ("drums");
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), nullptr);
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("drums", "a~1"), spectrogram);

    model.RenameClip ("drums", "a~1", "a~5");
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("drums", "a~1"), nullptr);
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("drums", "a~5"), spectrogram);
    // An entry for note results stands under the new clip name too, although the results of the
    // clip were dropped before the rename.
    EXPECT_EQ (model.getResultsCache().entries.count ({ "a~5", "drums", 1, AnalysisKey::kNoteResults }), 1u);
}
