// The plug-in's own editor window in both modes, with nothing replaced: the
// processor's createEditor builds the view of its mode, whose workspace holds
// the real note editor, its header and its scrollbars. With ARA the simulated
// host plays the document; without it the processor captures what it is given
// and a fake transcription finds the hits.

#include "ara/LyraxAraFactory.h"
#include "ara/LyraxDocumentController.h"
#include "model/core/Block2d.h"
#include "model/core/NoteEventList.h"
#include "nonara/LyraxNonAraEditorView.h"
#include "nonara/NonAraGlobalState.h"
#include "nonara/NonAraNoteEditorAdapter.h"
#include "nonara/TrackView.h"
#include "noteeditor/NoteLayer.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "plugin/AraDisplayTransport.h"
#include "plugin/LyraxEditor.h"
#include "plugin/LyraxPluginProcessor.h"
#include "plugin/NonAraStateAdapter.h"
#include "tests/nonara/support/FakeAlgorithm.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"
#include "views/LyraxAraEditorView.h"
#include "views/PlaybackRegionView.h"
#include "views/RegionSequenceView.h"
#include "views/ViewScrollbarWithZoom.h"
#include "views/WorkspaceNoteEditorAdapter.h"

#include <gtest/gtest.h>

using lyrax::test::pumpMessages;
using lyrax::test::pumpUntil;

namespace
{
constexpr int editorWidth = 1280;
constexpr int editorHeight = 760;

/** A hit of the groove the tests show: a MIDI drum note at a time in the clip.
 */
struct Hit
{
    float seconds;
    int note;
};

/** Eighth notes at 120 bpm over `seconds`: hi-hats throughout, kicks on one and
   three, snares on two and four. */
std::vector<Hit> grooveHits (double seconds)
{
    std::vector<Hit> hits;
    for (int eighth = 0; eighth * 0.25 < seconds - 0.1; ++eighth)
    {
        const auto time = static_cast<float> (eighth * 0.25);
        hits.push_back ({ time, 42 });
        if (eighth % 4 == 0)
            hits.push_back ({ time, 36 });
        if (eighth % 4 == 2)
            hits.push_back ({ time, 38 });
    }
    return hits;
}

/** Drum results of a clip whose audio starts at 0 and lies on the timeline from
    `timelineStart`, with the hits as notes. */
std::shared_ptr<AAudioToPitch::OutputResults>
    drumResults (const std::vector<Hit>& hits, double timelineStart,
                 double seconds)
{
    const auto frames = static_cast<int> (seconds * 44100.0 / 512.0);
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = true;
    results->activations["onset"] = std::make_shared<Block2d<float>> (9, frames);
    results->activations["velocity"] =
        std::make_shared<Block2d<float>> (9, frames);
    results->notes = std::make_shared<NoteEventList>();
    for (const auto& hit : hits)
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = hit.seconds;
        note->endSecs = hit.seconds + 0.05f;
        note->startFrame = static_cast<int> (hit.seconds * 44100.0f / 512.0f);
        note->endFrame = note->startFrame + 1;
        note->note = hit.note;
        note->velocity = 0.8f;
        results->notes->Insert (std::move (note));
    }
    results->noteThreshold = 0.5f;
    results->clipLengthSecs = seconds;
    results->timelineStartSecs = timelineStart;
    results->timelineEndSecs = timelineStart + seconds;
    results->audioEndSecs = seconds;
    return results;
}

/** Short decaying bursts on every eighth note, so that the clips show
 * waveforms. */
juce::AudioBuffer<float> burstsAudio (double seconds, double sampleRate)
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (seconds * sampleRate));
    juce::Random random (7);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto sinceHit = std::fmod (i / sampleRate, 0.25);
        const auto value = static_cast<float> (std::exp (-sinceHit * 30.0) * (random.nextFloat() * 1.6 - 0.8));
        audio.setSample (0, i, value);
        audio.setSample (1, i, value);
    }
    return audio;
}

/** The snapshot's pixel at a point of `component`, given in its own
 * coordinates. */
juce::Colour pixelAt (const juce::Image& snapshot, juce::Component& top,
                      juce::Component& component, juce::Point<float> point)
{
    const auto inTop = top.getLocalPoint (&component, point).roundToInt();
    return snapshot.getPixelAt (inTop.x, inTop.y);
}

/** A point inside a note's marker in the note editor, when compact drum lanes
   show: the marker points right from the note's start, at the middle of its
   lane. */
juce::Point<float> insideMarker (const NoteEditor& noteEditor,
                                 double timelineSeconds, int note)
{
    const auto lane = LyraxMidiRows::laneOfNote (note);
    const auto unit = (lane + 0.5) * NoteEditor::drumLaneUnits;
    return { noteEditor.timeToX (timelineSeconds) + 4.0f, noteEditor.unitToY (unit) };
}

/** The note editor's own note layers, shown or not. */
std::vector<NoteLayer*> noteLayers (const NoteEditor& noteEditor)
{
    std::vector<NoteLayer*> layers;
    for (const auto& layer : noteEditor.getShownLayers())
        if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
            layers.push_back (noteLayer);
    return layers;
}

/** Expects every hit's marker to be painted: the pixel inside it differs from
   the pixel half an eighth later in the same lane, where nothing is drawn. */
void expectMarkersPainted (const juce::Image& snapshot, juce::Component& top,
                           NoteEditor& noteEditor, const std::vector<Hit>& hits,
                           double timelineStart)
{
    for (const auto& hit : hits)
    {
        const auto time = timelineStart + hit.seconds;
        const auto onNote = pixelAt (snapshot, top, noteEditor,
                                     insideMarker (noteEditor, time, hit.note));
        const auto between =
            pixelAt (snapshot, top, noteEditor,
                     insideMarker (noteEditor, time + 0.125, hit.note));
        EXPECT_NE (onNote, between) << "note " << hit.note << " at " << time << " s";
    }
}

//==============================================================================
/** The plug-in bound by the simulated host as an editor view, over the real
   document controller. */
/** The plug-in's own editor, at the test size in a window of its own. */
std::unique_ptr<LyraxEditor> openEditorOnDesktop (LyraxPluginProcessor& processor)
{
    auto editor = std::unique_ptr<LyraxEditor> (dynamic_cast<LyraxEditor*> (processor.createEditor()));
    editor->setSize (editorWidth, editorHeight);
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    return editor;
}

class AraWorkspaceInShellXDisplay : public ::testing::Test
{
protected:
    AraWorkspaceInShellXDisplay()
    {
        controller().appSettings.StoreAndSave (AppSettings::Keys::followDawSelection,
                                               false);
        host.bind (processor, { false, false, true });
    }

    LyraxDocumentController& controller()
    {
        return host.getDocumentController<LyraxDocumentController>();
    }

    /** The drum track with two clips of bursts, 0-4 s and 5-8 s, each with its
   * hits. */
    void addDrumTrack()
    {
        host.edit ([&] {
            // 120 bpm in 4/4.
            arakit::host::MusicalContextContent content;
            content.tempoEntries = std::vector<arakit::ContentTempoEntry> { { 0.0, 0.0 }, { 1.0, 2.0 } };
            content.barSignatures = std::vector<arakit::ContentBarSignature> { { 4, 4, 0.0 } };
            auto* context = host.addMusicalContext ({}, content);
            arakit::RegionSequenceProperties track;
            track.name = juce::String ("Drums");
            track.musicalContext = context;
            track.colour = arakit::Colour { 0.85f, 0.45f, 0.2f };
            drums = host.addRegionSequence (track);

            arakit::AudioSourceProperties sourceProperties;
            sourceProperties.name = juce::String ("Groove");
            sourceProperties.persistentID = "groove";
            sourceProperties.sampleRate = 22050.0;
            source = host.addAudioSource (sourceProperties, burstsAudio (4.0, 22050.0));
            arakit::AudioModificationProperties modificationProperties;
            modificationProperties.persistentID = "groove";
            auto* modification =
                host.addAudioModification (source, modificationProperties);

            for (const auto& [start, length] : clips)
            {
                arakit::PlaybackRegionProperties region;
                region.startInModificationTime = 0.0;
                region.durationInModificationTime = length;
                region.startInPlaybackTime = start;
                region.durationInPlaybackTime = length;
                region.regionSequence = drums;
                host.addPlaybackRegion (modification, region);
            }
        });

        host.setSampleAccess (source, true);
        host.edit (
            [] {}); // the document prepares its waveforms at the end of a cycle

        for (size_t i = 0; i < clips.size(); ++i)
        {
            auto* region = drums->getPlaybackRegions()[i];
            const auto [start, length] = clips[i];
            controller().pitchModel.SetPitchNoteResultsForClip (
                { controller().GetPlaybackRegionUniqueID (region).toStdString(),
                  "Drums", 1, AnalysisKey::kNoteResults },
                drumResults (grooveHits (length), start, length),
                PitchModel::NoteResultsOrigin::Analysed);
        }
    }

    std::unique_ptr<LyraxEditor> openEditor() { return openEditorOnDesktop (processor); }

    const std::vector<std::pair<double, double>> clips { { 0.0, 4.0 }, { 5.0, 3.0 } };
    arakit::host::SimulatedHost host { createARAFactory() };
    LyraxPluginProcessor processor { lyrax::makeNonAraSupport() };
    arakit::RegionSequence* drums = nullptr;
    arakit::AudioSource* source = nullptr;
};

// The ARA editor window shows the edited track's row with both clips and, below
// it, the note editor with every hit in its drum lane, the header with its
// export controls and the two zoom scrollbars; the processor's play-head
// display follows the track.
TEST_F (AraWorkspaceInShellXDisplay,
        TheWindowShowsTheEditedTracksClipsAndNotes)
{
    addDrumTrack();
    auto editor = openEditor();
    auto* view = dynamic_cast<LyraxAraEditorView*> (editor->view.get());
    ASSERT_NE (view, nullptr);

    view->EditTrack ({});
    EXPECT_EQ (processor.displayKey, 0u);
    view->EditTrack ("Drums");
    view->m_viewModel.setVisibleRange ({ 0.0, 8.5 });
    EXPECT_EQ (processor.displayKey,
               lyrax::AraDisplayTransport::trackKeyOf (drums));

    auto& workspace = view->getWorkspace();
    auto* adapter =
        dynamic_cast<WorkspaceNoteEditorAdapter*> (&workspace.getNoteEditor());
    ASSERT_NE (adapter, nullptr);
    auto& noteEditor = adapter->getNoteEditor();
    ASSERT_TRUE (
        pumpUntil ([&] { return noteLayers (noteEditor).size() == clips.size(); }));
    pumpMessages (100);

    ASSERT_EQ (workspace.getRegionSequenceViews().size(), 1u);
    const auto& row = *workspace.getRegionSequenceViews().begin()->second;
    for (auto* region : drums->getPlaybackRegions())
    {
        auto* clip = row.getPlaybackRegionView (region);
        ASSERT_NE (clip, nullptr);
        ASSERT_TRUE (pumpUntil (
            [clip] {
                const auto status = clip->getSource()->getStatus();
                return status.length > 0 && status.scannedHighWater >= status.length;
            },
            10000));
    }
    EXPECT_TRUE (noteEditor.isShowing());
    EXPECT_TRUE (noteEditor.isDrumLayoutActive());

    auto& header = dynamic_cast<WorkspaceNoteEditorAdapter::Header&> (
                       workspace.getNoteEditorHeader())
                       .getHeader();
    EXPECT_EQ (header.getEditedTrack(), "Drums");
    EXPECT_TRUE (header.getSaveMidiButton().isShowing());
    EXPECT_TRUE (header.getPiano().isShowing());
    auto* vertical =
        dynamic_cast<ViewScrollbarWithZoom*> (&workspace.getVerticalScrollbar());
    ASSERT_NE (vertical, nullptr);
    EXPECT_EQ (vertical->zoomSlider.getTooltip(), "Zoom notes in/out");
    EXPECT_EQ (
        dynamic_cast<ViewScrollbarWithZoom&> (workspace.getHorizontalScrollbar())
            .zoomSlider.getTooltip(),
        "Zoom time in/out");

    const auto snapshot =
        editor->createComponentSnapshot (editor->getLocalBounds());
    for (size_t i = 0; i < clips.size(); ++i)
        expectMarkersPainted (snapshot, *editor, noteEditor,
                              grooveHits (clips[i].second), clips[i].first);

    // Inside each clip the row paints the clip; in the gap between them only the
    // row.
    const auto rowCentre = row.getHeight() / 2.0f;
    const auto rowPixel = [&] (double seconds) {
        return pixelAt (snapshot, *editor, const_cast<RegionSequenceView&> (row),
                        { static_cast<float> (seconds / 8.5 * row.getWidth()),
                          rowCentre - 30.0f });
    };
    EXPECT_NE (rowPixel (2.0), rowPixel (4.5));
    EXPECT_NE (rowPixel (6.5), rowPixel (4.5));

    lyrax::test::saveScreenshotIn ("workspace", *editor, "ara-drums-two-clips");
}

// "Save MIDI" in the header writes the edited track's hits, from both clips, through the
// note editor beside it and the document's ARA song model.
TEST_F (AraWorkspaceInShellXDisplay, SaveMidiInTheHeaderWritesTheEditedTracksHits)
{
    addDrumTrack();
    auto editor = openEditor();
    auto* view = dynamic_cast<LyraxAraEditorView*> (editor->view.get());
    ASSERT_NE (view, nullptr);
    view->EditTrack ("Drums");
    auto& header = dynamic_cast<WorkspaceNoteEditorAdapter::Header&> (view->getWorkspace().getNoteEditorHeader()).getHeader();

    lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("drums.mid");
    header.launchChooser = [&file] (const NoteEditorHeader::ChooserRequest&, std::function<void (const juce::File&)> done) {
        done (file);
    };
    header.saveMidi();

    juce::FileInputStream input (file);
    ASSERT_TRUE (input.openedOk());
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (input));
    int noteOns = 0;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
            noteOns += event->message.isNoteOn() ? 1 : 0;
    size_t hits = 0;
    for (const auto& clip : clips)
        hits += grooveHits (clip.second).size();
    EXPECT_EQ (static_cast<size_t> (noteOns), hits);
}

//==============================================================================
/** The processor without ARA, alone, with a fake transcription and a capture
   folder of its own. */
class NonAraWorkspaceInShellXDisplay : public ::testing::Test
{
protected:
    NonAraWorkspaceInShellXDisplay()
    {
        processor.prepareToPlay (48000.0, 480);
        state().appSettings.SetCaptureFolder (folder.get().getFullPathName());
        algorithm->compute = [] (juce::int64 numSamples, double sampleRate) {
            const auto seconds = static_cast<double> (numSamples) / sampleRate;
            return drumResults (grooveHits (seconds), 0.0, seconds);
        };
        state().setAlgorithmMaker (
            [this] (const std::string&, float, std::array<float, 9>) {
                return std::make_unique<lyrax::test::FakeAlgorithm> (algorithm);
            });
    }

    NonAraGlobalState& state()
    {
        return dynamic_cast<lyrax::NonAraStateAdapter&> (*processor.nonAraState)
            .getState();
    }

    /** The host plays `seconds` of bursts from `start` on. */
    void play (double start, double seconds)
    {
        struct PlayHead final : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override
            {
                PositionInfo info;
                info.setTimeInSeconds (time);
                info.setTimeInSamples ((juce::int64) std::llround (time * 48000.0));
                info.setPpqPosition (time * 2.0);
                info.setBpm (120.0);
                info.setTimeSignature (TimeSignature { 4, 4 });
                info.setIsPlaying (true);
                return info;
            }
            double time = 0.0;
        } playHead;

        const auto audio = burstsAudio (seconds, 48000.0);
        playHead.time = start;
        processor.setPlayHead (&playHead);
        juce::AudioBuffer<float> block (2, 480);
        juce::MidiBuffer midi;
        for (int offset = 0; offset + 480 <= audio.getNumSamples(); offset += 480)
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, audio, channel, offset, 480);
            processor.processBlock (block, midi);
            playHead.time += 0.01;
        }
        processor.setPlayHead (nullptr);
    }

    lyrax::test::ScopedTemporaryFolder folder;
    std::shared_ptr<lyrax::test::FakeAlgorithmControl> algorithm =
        std::make_shared<lyrax::test::FakeAlgorithmControl>();
    LyraxPluginProcessor processor { lyrax::makeNonAraSupport() };
};

// Without ARA the window shows the captured clip in the lane and, once
// transcribed, its hits in the note editor's drum lanes beside the header and
// between the scrollbars.
TEST_F (NonAraWorkspaceInShellXDisplay,
        ACapturedClipShowsInTheLaneWithItsNotes)
{
    auto editor = openEditorOnDesktop (processor);
    auto* view = dynamic_cast<LyraxNonAraEditorView*> (editor->view.get());
    ASSERT_NE (view, nullptr);
    auto& workspace = view->getWorkspace();
    auto* adapter =
        dynamic_cast<NonAraNoteEditorAdapter*> (&workspace.getNoteEditor());
    ASSERT_NE (adapter, nullptr);
    auto& noteEditor = adapter->getNoteEditor();

    pumpMessages (100);
    lyrax::test::saveScreenshotIn ("workspace", *editor, "non-ara-before-capture");

    constexpr double start = 1.0, seconds = 4.0;
    view->OnCapture (true);
    play (start, seconds);
    view->OnCapture (false);
    ASSERT_TRUE (
        pumpUntil ([&] { return noteLayers (noteEditor).size() == 1; }, 20000));
    view->m_viewModel.setVisibleRange ({ 0.0, 6.0 });
    pumpMessages (100);

    ASSERT_EQ (workspace.getLanes().size(), 1u);
    const auto& lane = *workspace.getLanes().begin()->second;
    ASSERT_EQ (lane.getClips().size(), 1u);
    EXPECT_TRUE (noteEditor.isShowing());
    EXPECT_TRUE (noteEditor.isDrumLayoutActive());
    EXPECT_EQ (noteLayers (noteEditor).front()->GetNoteEvents()->size(),
               grooveHits (seconds).size());

    auto& header = dynamic_cast<NonAraNoteEditorAdapter::Header&> (
                       workspace.getNoteEditorHeader())
                       .getHeader();
    EXPECT_EQ (header.getEditedTrack(), view->m_editingTrack);
    EXPECT_TRUE (header.getSaveMidiButton().isShowing());

    const auto snapshot =
        editor->createComponentSnapshot (editor->getLocalBounds());
    expectMarkersPainted (snapshot, *editor, noteEditor, grooveHits (seconds),
                          start);

    // The clip paints over the lane between its start and end, not before it.
    const auto lanePixel = [&] (double time) {
        return pixelAt (snapshot, *editor, const_cast<TrackView&> (lane),
                        { static_cast<float> (time / 6.0 * lane.getWidth()),
                          lane.getHeight() / 2.0f - 30.0f });
    };
    EXPECT_NE (lanePixel (3.0), lanePixel (0.5));

    lyrax::test::saveScreenshotIn ("workspace", *editor, "non-ara-captured-clip");
}
} // namespace
