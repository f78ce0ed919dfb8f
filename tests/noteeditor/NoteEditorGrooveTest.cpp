// The example groove through the real transcription and spectrogram into a real
// PitchModel, shown by the note editor in real windows: in drum lanes and in pitch rows,
// sampled and photographed, with the other screenshots of the note editor in three
// colour themes under build/screenshots/noteeditor/.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "analysis/AudioFileAnalysisCallbacks.h"
#include "analysis/AudioFileInput.h"
#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "analysis/SpectrogramGaborator.h"
#include "model/AnalysisKey.h"
#include "model/LyraxDrumThemes.h"
#include "model/core/Identifiers.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    // Addresses are enough here: the themes need not be constructed yet when this vector is.
    const std::vector<const AppColorTheme*> themes { &LyraxDrumThemes::violetHotPink, &LyraxDrumThemes::amberRed,
                                                     &LyraxDrumThemes::blueRedBasic };

    /** The groove's notes and spectrogram, computed once for the whole program. */
    struct Groove
    {
        // Stays null when the file, the algorithm or its model could not be opened; editGroove
        // checks for this.
        std::shared_ptr<AAudioToPitch::OutputResults> results;
        // The mean of the file's channels, at the file's own sample rate.
        std::vector<float> mono;
        double sampleRate = 0.0;
        // In seconds.
        double length = 0.0;
    };

    // The transcription is costly, so the first caller pays for it and later ones get the same
    // object. It is const because the tests share it: whoever wants to edit notes has to clone
    // them first.
    const Groove& groove()
    {
        // A failure is kept as well: an early return leaves the results null for the rest of the
        // program, and each test that needs them fails at its own assertion.
        static const Groove analysed = [] {
            Groove g;
            const auto file = testDataFolder().getParentDirectory().getSiblingFile ("resources/examples").getChildFile ("drum-groove.wav");
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            juce::String problem;
            const auto input = AudioFileInput::open (formats, file, problem);
            if (input == nullptr)
                return g;

            // A throwaway model with one drum group, there to supply the thresholds a new drum
            // track would start with.
            PitchModel thresholds;
            thresholds.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::white);
            auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", {}, thresholds.GetNoteStart (0),
                                                                      thresholds.GetDrumClassThresholds (0));
            if (algorithm == nullptr || ! algorithm->LoadModel ("derod"))
                return g;
            // Nobody watches the progress here, so the callback ignores it.
            AudioFileAnalysisCallbacks callbacks (*input, [] (float) {});
            g.results = algorithm->ComputeMidi (&callbacks, 0, input->getLengthInSamples(), input->getSampleRate(),
                                                input->getNumChannels(), nullptr, true);

            g.sampleRate = input->getSampleRate();
            const auto frames = static_cast<int> (input->getLengthInSamples());
            juce::AudioBuffer<float> buffer (static_cast<int> (input->getNumChannels()), frames);
            input->read (0, frames, buffer.getArrayOfWritePointers());
            // Starts at zero because the loop below adds to it. Each channel gives its share:
            // samples of 0.4 and 0.2 in a stereo file become 0.2 + 0.1 = 0.3.
            g.mono.assign (static_cast<size_t> (frames), 0.0f);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < frames; ++i)
                    g.mono[static_cast<size_t> (i)] += buffer.getSample (channel, i) / static_cast<float> (buffer.getNumChannels());
            // The sample rate is a double, so the division keeps the fraction: 66150 frames at
            // 44100 Hz make 1.5 seconds.
            g.length = frames / g.sampleRate;
            return g;
        }();
        return analysed;
    }

    class NoteEditorGrooveTest : public NoteEditorFixture
    {
    protected:
        // The look and feel is one object shared by all who hold it, so a theme left behind by a
        // failed test would colour the tests after it.
        void TearDown() override { lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink); }

        /** The groove as the clip "groove" of the track "Kit" (notes and spectrogram),
        edited, on a song as long as the groove. */
        void editGroove (bool withSpectrogram)
        {
            const auto& g = groove();
            // Leaves editGroove alone, not the calling test, which therefore checks for its layer
            // itself.
            ASSERT_NE (g.results, nullptr);
            addTrack ("Kit", withSpectrogram, false, true, juce::Colour (0xff4fc3f7));

            // The copy still points to the cached note list, so the next line replaces that list
            // by a clone; otherwise an edit in one test would show in the groove of the next.
            auto results = std::make_shared<AAudioToPitch::OutputResults> (*g.results);
            results->notes = PitchModel::cloneNoteEventList (g.results->notes);
            // Timeline and audio both run from 0 to the groove's length, so the clip starts with
            // the song and is neither moved nor trimmed.
            results->timelineStartSecs = 0.0;
            results->timelineEndSecs = g.length;
            results->audioStartSecs = 0.0;
            results->audioEndSecs = g.length;
            // The owner lists the clip as track and clip joined by "|", the same base name that
            // noteLayer and the spectrogram's id use.
            owner.clipNames["Kit"] = { "Kit|groove" };
            pitchModel.SetPitchNoteResultsForClip ({ "groove", "Kit", 1, AnalysisKey::kNoteResults }, results,
                                                   PitchModel::NoteResultsOrigin::Analysed);

            if (withSpectrogram)
            {
                // Made from the same mono samples and given the same span as the notes, so the two
                // layers line up in time.
                auto spectrogram = std::make_shared<SpectrogramGaborator> ("Kit|groove:spec", juce::Colour (0xff4fc3f7));
                spectrogram->ProcessAudio (g.mono.data(), static_cast<int> (g.mono.size()), g.sampleRate, 108, 512, 440.0,
                                           0.0f, juce::Colour (0xff4fc3f7));
                spectrogram->SetStartEndTime (0.0, g.length);
                spectrogram->SetSubsectionStartEndTime (0.0, g.length);
                pitchModel.SetSpectrogramResultsForClip ({ "groove", "Kit", 1, AnalysisKey::kSpectrogram }, spectrogram);
            }

            models.show (0.0, g.length, g.length);
            // Comes last, when the model already holds the notes and the spectrogram the editor is
            // to show.
            editor->EditTrack ("Kit");
        }

        // Saves the editor's present state once per theme, as name, hyphen and theme id, and
        // changes nothing else in it, so a test can go on after a call.
        void shoot (const juce::String& name)
        {
            for (const auto* theme : themes)
            {
                lookAndFeel->lookAndFeel.applyTheme (*theme);
                saveScreenshotIn ("noteeditor", *editor, name + "-" + theme->id);
            }
            // Back to the usual theme, so that pixels read after a call do not depend on the last
            // theme of the list.
            lookAndFeel->lookAndFeel.applyTheme (LyraxDrumThemes::violetHotPink);
        }

        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    };

    TEST_F (NoteEditorGrooveTest, TheGrooveShowsInDrumLanesAndInPitchRows)
    {
        editGroove (true);
        auto* layer = noteLayer ("Kit|groove");
        ASSERT_NE (layer, nullptr);
        // Also guards the comparison of markers and hits below, which would hold with no notes at
        // all.
        ASSERT_GT (layer->GetNoteEvents()->size(), 10u);
        EXPECT_TRUE (layer->m_isDrumLayer);
        // The note layer and the spectrogram.
        EXPECT_EQ (editor->getShownLayers().size(), 2u);
        EXPECT_TRUE (editor->IsCompactDrumRows());
        EXPECT_EQ (listener.transcript.back(), "results true true");

        // Every hit's marker shows in its lane: the pixel just right of its start, on the
        // lane's centre line, is not the lane's background.
        auto image = paintEditor();
        // Nine lanes share the editor's height equally, so the centre line of lane 3 lies at 3.5
        // times this height.
        const auto laneHeight = height / 9.0f;
        int marked = 0, hits = 0;
        for (const auto& note : layer->GetNoteEvents()->events)
        {
            const auto lane = LyraxMidiRows::laneOfNote (note->note);
            // A negative lane means the note has no lane and so no marker to look for.
            if (lane < 0)
                continue;
            ++hits;
            // Two pixels to the right keep the probe inside the marker even when rounding moves
            // its left edge.
            const auto x = juce::roundToInt (editor->timeToX (note->startSecs)) + 2;
            const auto y = static_cast<int> ((lane + 0.5f) * laneHeight);
            // Lanes alternate between two backgrounds, even ones lighter, and a probe must be
            // compared with the one of its own lane.
            const auto background = lane % 2 == 0 ? juce::Colour (0xff25282b) : juce::Colour (0xff212326);
            marked += pixel (image, x, y) != background ? 1 : 0;
        }
        EXPECT_EQ (marked, hits);
        shoot ("groove-lanes");

        // Pitch rows: fitted to the notes.
        editor->SetCompactDrumRows (false);
        EXPECT_FALSE (editor->IsCompactDrumRows());
        EXPECT_LT (models.viewModel.verticalVisibleRange.getLength(), 792.0);
        shoot ("groove-rows");

        // Outlined: the layer shown unfilled while no layer is edited.
        editor->SetCompactDrumRows (true);
        editor->setEditingLayer (nullptr);
        // Set after the editor has let go of the layer. The layer itself stays among those shown,
        // so the pointer is still good.
        layer->m_drawFilled = false;
        shoot ("groove-outlined");
    }

    TEST_F (NoteEditorGrooveTest, TheEmptyEditorWithAndWithoutKeyShading)
    {
        editor->SetVisibleArea ({ 0, 300, 100, 200 });
        shoot ("empty-shaded");
        // The change is told to the listeners directly, with the value 0, so this shows how the
        // editor reacts to the message and not what the model stores.
        pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onOtherParamChanged (static_cast<PitchModel::OtherParamId> (2), 0.0f, {}); });
        shoot ("empty-black");
    }

    TEST_F (NoteEditorGrooveTest, APitchedClipWithNoteNamesBesideAnInactiveClip)
    {
        std::vector<FixtureNote> scale;
        const int notes[] = { 60, 62, 64, 65, 67, 69, 71, 72 };
        // Eight notes half a second apart, 0.4 seconds long: the first runs from 0.5 to 0.9, the
        // last from 4.0 to 4.4, within the clip's 5 seconds. The fourth value climbs from 0.2 to
        // 0.9, so the notes differ in it too.
        for (int i = 0; i < 8; ++i)
            scale.push_back ({ 0.5f + i * 0.5f, 0.9f + i * 0.5f, notes[i], 0.2f + 0.1f * i });
        store ("drums", "scale", makeNoteResults (scale, false, 5.0));
        store ("drums", "other", makeNoteResults ({ { 1.0f, 2.5f, 57 }, { 3.0f, 4.0f, 55 } }, false, 5.0, 5.0));
        editor->EditTrack ("drums");
        // Both clips belong to the same track, so the clip has to be named for "other" to appear
        // as the inactive one.
        editor->EditClip ("scale");
        editor->SetVisibleArea ({ 0, 306, 100, 162 });
        auto* scaleLayer = noteLayer ("drums|scale");
        // The third note of the scale, 64, so the picture holds a selected note among unselected
        // ones.
        scaleLayer->AddToSelection (scaleLayer->GetNoteEvents()->events[2].get(), true);
        shoot ("pitched-names");
    }

    TEST_F (NoteEditorGrooveTest, TheGaugeOfARunningAnalysis)
    {
        // Entered before the track is edited, so the editor finds the analysis running when it
        // sets the track up.
        owner.analysing.insert ("drums");
        editor->EditTrack ("drums");
        // Makes sure the gauge is there before it is photographed, as a screenshot by itself fails
        // nothing.
        ASSERT_EQ (editor->getGuiAttachments().size(), 1u);
        shoot ("gauge");
    }
} // namespace
} // namespace lyrax::test
