#pragma once
// The ARA editor view under test: a document of the plug-in's own controller driven by
// the simulated host (contract checker on), processors bound in the editor view role,
// and editor windows on the desktop wired as the editor shell wires them, with a note
// editor double in the workspace.

#include "ara/LyraxDocumentController.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/support/StubAudioProcessor.h"
#include "views/LyraxAraEditorView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lyrax::test
{
/** A note editor that keeps layers by name and records what the views ask of it. */
class RecordingNoteEditor : public WorkspaceNoteEditor
{
public:
    struct Layer
    {
        bool shown = true;
        bool isNoteLayer = false;
        std::shared_ptr<NoteEventList> notes;
        juce::String groupIndex;
    };

    RecordingNoteEditor() { setOpaque (true); } // it fills its whole area

    // NoteEditorInterface
    /** The note editor's own commands (0x3022xx). */
    bool HandlesCommand (int commandId) override { return (commandId & 0xffff00) == 0x302200; }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override { info.setInfo ("Note editor command", {}, "Editing", 0); }
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override { return false; }
    void PerformUndoRedo (bool undo) override { record (undo ? "undo" : "redo"); }
    bool IsCompactDrumRows() const override { return false; }
    juce::Range<double> GetSavedPitchRange() const override { return {}; }

    // WorkspaceNoteEditor
    void addListener (NoteEditorListener* listener) override { listeners.push_back (listener); }
    void removeListener (NoteEditorListener* listener) override;
    void EditTrack (const juce::String& trackName) override;
    void EditClip (const juce::String& clipName) override;
    void RenameTrack (const juce::String& oldName, const juce::String& newName) override;
    void onClipRenamed (const juce::String& track, const juce::String& oldId, const juce::String& newId) override;
    juce::String GetTrackName() const override { return track; }
    juce::StringArray GetLayerNames() const override;
    void RemoveLayer (const juce::String& layerName) override;
    void ShowLayer (const juce::String& layerName) override;
    void HideLayer (const juce::String& layerName) override;
    bool HasLayers() const override { return ! layers.empty(); }
    bool HasShownLayers() const override;
    juce::String GetEditingLayerName() const override { return editingLayer; }
    bool IsNoteLayer (const juce::String& layerName) const override;
    void SetNoteLayerGroupIndex (const juce::String& layerName, const juce::String& indexText) override;
    std::shared_ptr<NoteEventList> GetNoteLayerEvents (const juce::String& layerName) const override;
    void TakeNoteResults (const juce::String& layerName, const std::shared_ptr<AAudioToPitch::OutputResults>& results) override;
    void sendHasResultsNotificaiton (bool hasLayers, bool hasShownLayers) override;
    void RestoreFullMidiVerticalRange (juce::Range<double> range) override { verticalRange = range; }
    double GetVerticalTotal() const override { return 792.0; }
    juce::Range<double> GetVerticalVisibleRange() const override { return verticalRange; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202830)); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }

    /** Adds a layer (a note layer for ":midi") as the note editor makes them. */
    void addLayer (const juce::String& name, bool shown = true);

    void record (const std::string& call) { calls.push_back (call); }

    juce::String track;
    juce::String editingLayer;
    std::map<juce::String, Layer> layers;
    juce::Range<double> verticalRange { 0.0, 783.0 };
    std::vector<NoteEditorListener*> listeners;
    std::vector<std::string> calls;
    int wheelEvents = 0;
};

/** The note editor's header column: records the track it shows and the key it is given. */
class RecordingNoteEditorHeader : public WorkspaceNoteEditorHeader
{
public:
    void EditTrack (const juce::String& trackName) override { track = trackName; }
    const SongDataModel::KeySignature& getKeySignature() const override { return key; }
    void setKeySignature (const SongDataModel::KeySignature& newKey) override
    {
        key = newKey;
        ++keyChanges;
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff303840)); }
    juce::String track;
    SongDataModel::KeySignature key = SongDataModel::DefaultKeySignature();
    int keyChanges = 0;
};

/** Builds the doubles; the last note editor made is kept in `lastNoteEditor`. */
WorkspaceNoteEditorMaker makeRecordingNoteEditor (RecordingNoteEditor** lastNoteEditor = nullptr);

/** A processor that a host can bind to ARA. */
class AraTestProcessor : public StubAudioProcessor,
                         public arakit::AudioProcessorExtension
{
};

/** An editor window's content: the ARA view wired as the editor shell wires it. */
class TestAraEditor : public juce::AudioProcessorEditor
{
public:
    TestAraEditor (AraTestProcessor& processor, PlayHeadState& playHead, juce::ValueTree uiState, int width, int height);
    ~TestAraEditor() override;

    void resized() override;

    LyraxAraEditorView& view() { return *araView; }
    RecordingNoteEditor& noteEditor() { return *recordingNoteEditor; }

    LyraxDocumentController& controller;
    RecordingNoteEditor* recordingNoteEditor = nullptr;
    std::unique_ptr<LyraxAraEditorView> araView;
    std::vector<arakit::RegionSequence*> editedSequences; // what the view told the shell
};

/** A document with its host and helpers to build the host's song. */
class AraEditorFixture
{
public:
    AraEditorFixture();
    ~AraEditorFixture();

    LyraxDocumentController& controller() { return host->getDocumentController<LyraxDocumentController>(); }
    PitchModel& model() { return controller().pitchModel; }

    // Inside an editing cycle:
    arakit::RegionSequence* addTrack (std::optional<juce::String> name, int orderIndex,
                                      std::optional<arakit::Colour> colour = std::nullopt);
    /** An audio source of `seconds` of silence at 1 kHz, stereo, with one modification;
        names are optional. */
    arakit::AudioModification* addAudio (const juce::String& id, double seconds = 10.0,
                                         std::optional<juce::String> sourceName = std::nullopt,
                                         std::optional<juce::String> modificationName = std::nullopt);
    arakit::PlaybackRegion* addRegion (arakit::AudioModification* modification, arakit::RegionSequence* sequence,
                                       double start, double duration, std::optional<juce::String> name = std::nullopt,
                                       std::optional<arakit::Colour> colour = std::nullopt, double audioStart = 0.0,
                                       double audioDuration = -1.0);
    static arakit::RegionSequenceProperties propertiesOf (const arakit::RegionSequence* sequence);
    static arakit::PlaybackRegionProperties propertiesOf (const arakit::PlaybackRegion* region);

    /** Opens an editor window of `width` x `height` on a new processor bound as editor view,
        on the desktop at (x, y) unless `onDesktop` is false, registered with the document as
        the shell does. */
    TestAraEditor& openEditor (int width = 1000, int height = 700, juce::ValueTree uiState = juce::ValueTree ("pluginState"),
                               int x = 40, int y = 40, bool onDesktop = true);

    /** Saves its view state and closes the editor, as the shell does. */
    void closeEditor (TestAraEditor& editor);

    /** The host selects in the editor view of that editor's processor. */
    void select (TestAraEditor& editor, const arakit::ViewSelection& selection);
    void hide (TestAraEditor& editor, const std::vector<arakit::RegionSequence*>& sequences);

    /** The labels of the track selector's entries, in order. */
    static juce::StringArray selectorLabels (LyraxAraEditorView& view);
    static juce::String selectedLabel (LyraxAraEditorView& view);

    std::unique_ptr<arakit::host::SimulatedHost> host;

    struct OpenEditor
    {
        std::unique_ptr<AraTestProcessor> processor;
        std::unique_ptr<PlayHeadState> playHead;
        std::unique_ptr<TestAraEditor> editor;
    };
    std::vector<OpenEditor> editors;
};
} // namespace lyrax::test
