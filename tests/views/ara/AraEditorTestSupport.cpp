/*
 * Runs the ARA editor view against a simulated host, with a note editor that logs calls and keeps
 * its layers in a map. AraEditorFixture owns the host, fills its document with tracks, audio and
 * regions, and opens editors on it. Each open editor is a processor, a play head and a
 * TestAraEditor around the view; the view obtains its note editor through makeRecordingNoteEditor,
 * which also gives the test a pointer to it. A processor must be bound to the host before its
 * editor is built, and closeEditor takes the parts down in the reverse order.
 */
#include "tests/views/ara/AraEditorTestSupport.h"

#include "ara/LyraxAraFactory.h"
#include "editor/TrackSelectorToolbarItem.h"
#include "model/GlobalState.h"
#include "model/core/NoteEventList.h"
#include "platform/arakit/AudioModification.h"
#include "tests/support/MessagePump.h"
#include "ui/DefaultLookAndFeel.h"

namespace lyrax::test
{
void RecordingNoteEditor::removeListener (NoteEditorListener* listener)
{
    // Drops every entry of this listener; one that was not registered changes nothing.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void RecordingNoteEditor::EditTrack (const juce::String& trackName)
{
    track = trackName;
    record ("EditTrack " + trackName.toStdString());
}

void RecordingNoteEditor::EditClip (const juce::String& clipName)
{
    record ("EditClip " + clipName.toStdString());
    // Only note layers are compared. If several belong to the clip, the last in name order wins;
    // if none does, the previous editing layer stays.
    for (const auto& [name, layer] : layers)
        if (layer.isNoteLayer && PitchModel::GetLayerNameParts (name)[1] == clipName)
            editingLayer = name;
}

void RecordingNoteEditor::RenameTrack (const juce::String& oldName, const juce::String& newName)
{
    record ("RenameTrack " + oldName.toStdString() + " " + newName.toStdString());
    // Renaming a track other than the edited one is logged but leaves the edited track as it is.
    if (track == oldName)
        track = newName;
}

void RecordingNoteEditor::onClipRenamed (const juce::String& trackName, const juce::String& oldId, const juce::String& newId)
{
    record ("onClipRenamed " + oldId.toStdString() + " " + newId.toStdString());

    // The keys of a map cannot be changed in place, so the layers are collected under their new
    // names and then swapped in.
    std::map<juce::String, Layer> renamed;
    for (auto& [name, layer] : layers)
    {
        // The closing colon keeps longer ids apart: renaming "a" to "b" on "Drums" turns
        // "Drums|a:midi" into "Drums|b:midi" but leaves "Drums|ab:midi" alone.
        const auto prefix = trackName + "|" + oldId + ":";
        renamed[name.startsWith (prefix) ? trackName + "|" + newId + ":" + name.fromFirstOccurrenceOf (prefix, false, false)
                                         : name] = layer;
    }
    layers = std::move (renamed);
}

juce::StringArray RecordingNoteEditor::GetLayerNames() const
{
    // The names come out in the sort order of the map, not in the order in which the layers were
    // added.
    juce::StringArray names;
    for (const auto& entry : layers)
        names.add (entry.first);
    return names;
}

void RecordingNoteEditor::RemoveLayer (const juce::String& layerName)
{
    record ("RemoveLayer " + layerName.toStdString());
    layers.erase (layerName);
    // Without this, the editor would go on naming a layer that no longer exists.
    if (editingLayer == layerName)
        editingLayer.clear();
}

void RecordingNoteEditor::ShowLayer (const juce::String& layerName)
{
    // An unknown name is ignored; looking it up with the index operator would create a layer.
    if (auto found = layers.find (layerName); found != layers.end())
        found->second.shown = true;
}

void RecordingNoteEditor::HideLayer (const juce::String& layerName)
{
    if (auto found = layers.find (layerName); found != layers.end())
        found->second.shown = false;
}

bool RecordingNoteEditor::HasShownLayers() const
{
    return std::any_of (layers.begin(), layers.end(), [] (const auto& entry) { return entry.second.shown; });
}

bool RecordingNoteEditor::IsNoteLayer (const juce::String& layerName) const
{
    const auto found = layers.find (layerName);
    return found != layers.end() && found->second.isNoteLayer;
}

void RecordingNoteEditor::SetNoteLayerGroupIndex (const juce::String& layerName, const juce::String& indexText)
{
    if (auto found = layers.find (layerName); found != layers.end())
        found->second.groupIndex = indexText;
}

std::shared_ptr<NoteEventList> RecordingNoteEditor::GetNoteLayerEvents (const juce::String& layerName) const
{
    const auto found = layers.find (layerName);
    // Null tells the caller that there is no such layer.
    return found == layers.end() ? nullptr : found->second.notes;
}

void RecordingNoteEditor::TakeNoteResults (const juce::String& layerName, const std::shared_ptr<AAudioToPitch::OutputResults>& results)
{
    record ("TakeNoteResults " + layerName.toStdString());
    // The results are read only if the layer exists, and must not be null then. The call is logged
    // either way.
    if (auto found = layers.find (layerName); found != layers.end())
        found->second.notes = results->notes;
}

void RecordingNoteEditor::sendHasResultsNotificaiton (bool hasLayers, bool hasShownLayers)
{
    // The loop walks the live list, so a listener must not add or remove listeners from inside the
    // callback.
    for (auto* listener : listeners)
        listener->OnEditorHasResults (hasLayers, hasShownLayers);
}

void RecordingNoteEditor::addLayer (const juce::String& name, bool shown)
{
    // Starts from a fresh Layer, so adding an existing name replaces that layer with its notes and
    // group index. Neither the log nor the listeners hear of it; a test that wants the view to
    // react calls sendHasResultsNotificaiton or the view itself.
    Layer layer;
    layer.shown = shown;
    layer.isNoteLayer = name.endsWith (":midi");
    layers[name] = layer;
}

WorkspaceNoteEditorMaker makeRecordingNoteEditor (RecordingNoteEditor** lastNoteEditor)
{
    // The returned maker keeps the address of the caller's pointer, so that pointer must live as
    // long as the maker can be called. Each call overwrites it with the newest note editor.
    return [lastNoteEditor] (const WorkspaceNoteEditorContext&) {
        WorkspaceNoteEditorParts parts;
        auto noteEditor = std::make_unique<RecordingNoteEditor>();
        // Taken before the move below, which hands ownership to the parts. The test's pointer does
        // not own the note editor and is valid only while its new owner keeps it.
        if (lastNoteEditor != nullptr)
            *lastNoteEditor = noteEditor.get();
        parts.noteEditor = std::move (noteEditor);
        parts.header = std::make_unique<RecordingNoteEditorHeader>();
        parts.horizontalScrollbar = std::make_unique<juce::Component>();
        parts.verticalScrollbar = std::make_unique<juce::Component>();
        return parts;
    };
}

//==============================================================================
TestAraEditor::TestAraEditor (AraTestProcessor& araProcessor, PlayHeadState& playHead, juce::ValueTree uiState, int width, int height)
    : juce::AudioProcessorEditor (araProcessor),
      controller (*dynamic_cast<LyraxDocumentController*> (&araProcessor.getEditorView()->getDocumentController()))
{
    // The processor must already be bound to the host in the editor view role, because its editor
    // view is dereferenced here and in the initialiser list.
    araView = std::make_unique<LyraxAraEditorView> (uiState, *araProcessor.getEditorView(), playHead, true,
                                                    controller.sharedLookAndFeel->lookAndFeel, nullptr,
                                                    makeRecordingNoteEditor (&recordingNoteEditor));
    // Set before the state is restored at the end, so that sequence changes reported during the
    // restore are recorded as well.
    araView->onEditedRegionSequenceChanged = [this] (arakit::RegionSequence* sequence) { editedSequences.push_back (sequence); };

    // As the editor shell does.
    araView->setupToolbar();
    araView->m_commandManager.registerAllCommandsForTarget (araView.get());
    araView->m_commandManager.setFirstCommandTarget (araView.get());
    araView->addKeyListener (araView->m_commandManager.getKeyMappings());
    // The destructor does not undo this. closeEditor removes the view from the play head, so
    // editors have to be closed through it.
    playHead.listeners.add (araView.get());
    addAndMakeVisible (*araView);
    // Calls resized, which gives the view its bounds; the view therefore has to exist by now.
    setSize (width, height);

    controller.EditorOpened (this);
    araView->RestoreUiFromState();
}

TestAraEditor::~TestAraEditor()
{
    // The state is saved and the controller informed while the view is still alive; only then is
    // it destroyed.
    araView->SaveUiToState();
    controller.EditorClosed (this);
    araView.reset();
}

void TestAraEditor::resized()
{
    // The view is null until the constructor has made it and again once the destructor has reset
    // it.
    if (araView != nullptr)
        araView->setBounds (getLocalBounds());
}

//==============================================================================
AraEditorFixture::AraEditorFixture()
    : host (std::make_unique<arakit::host::SimulatedHost> (createARAFactory()))
{
    // The settings file outlives a test: every test starts without following the host.
    controller().appSettings.StoreAndSave (AppSettings::Keys::followDawSelection, false);
}

AraEditorFixture::~AraEditorFixture()
{
    // Each call removes the last entry, which ends the loop. Closing here, newest first, happens
    // before the host and the other members are destroyed.
    while (! editors.empty())
        closeEditor (*editors.back().editor);
}

arakit::RegionSequence* AraEditorFixture::addTrack (std::optional<juce::String> name, int orderIndex,
                                                    std::optional<arakit::Colour> colour)
{
    arakit::RegionSequenceProperties properties;
    properties.name = std::move (name);
    properties.orderIndex = orderIndex;
    properties.colour = colour;
    // A document without musical contexts is allowed; the track is then added without one.
    if (! host->getDocument().getMusicalContexts().empty())
        properties.musicalContext = host->getDocument().getMusicalContexts().front();
    return host->addRegionSequence (properties);
}

arakit::AudioModification* AraEditorFixture::addAudio (const juce::String& id, double seconds,
                                                       std::optional<juce::String> sourceName,
                                                       std::optional<juce::String> modificationName)
{
    arakit::AudioSourceProperties sourceProperties;
    sourceProperties.name = std::move (sourceName);
    sourceProperties.persistentID = id;
    sourceProperties.sampleRate = 1000.0;
    // At 1000 Hz, 10 seconds make 10000 samples for each of the two channels.
    juce::AudioBuffer<float> silence (2, static_cast<int> (seconds * 1000.0));
    // The AudioBuffer constructor leaves its memory uninitialised, so the silence has to be
    // written.
    silence.clear();
    auto* source = host->addAudioSource (sourceProperties, std::move (silence));

    arakit::AudioModificationProperties modificationProperties;
    modificationProperties.name = std::move (modificationName);
    // The source and its modification share one id, so a test needs a different id for each call.
    modificationProperties.persistentID = id;
    return host->addAudioModification (source, modificationProperties);
}

arakit::PlaybackRegion* AraEditorFixture::addRegion (arakit::AudioModification* modification, arakit::RegionSequence* sequence,
                                                     double start, double duration, std::optional<juce::String> name,
                                                     std::optional<arakit::Colour> colour, double audioStart,
                                                     double audioDuration)
{
    arakit::PlaybackRegionProperties properties;
    properties.startInModificationTime = audioStart;
    // A negative audio duration means the same length as in playback. Any other value can stretch
    // the audio: a duration of 4 with an audio duration of 2 spreads two seconds of audio over
    // four.
    properties.durationInModificationTime = audioDuration < 0.0 ? duration : audioDuration;
    properties.startInPlaybackTime = start;
    properties.durationInPlaybackTime = duration;
    properties.regionSequence = sequence;
    properties.name = std::move (name);
    properties.colour = colour;
    return host->addPlaybackRegion (modification, properties);
}

arakit::RegionSequenceProperties AraEditorFixture::propertiesOf (const arakit::RegionSequence* sequence)
{
    // Copies the present values, so a test can change one field and pass the rest back as they
    // were.
    arakit::RegionSequenceProperties properties;
    properties.name = sequence->getName();
    properties.orderIndex = sequence->getOrderIndex();
    properties.musicalContext = sequence->getMusicalContext();
    properties.colour = sequence->getColour();
    return properties;
}

arakit::PlaybackRegionProperties AraEditorFixture::propertiesOf (const arakit::PlaybackRegion* region)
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

TestAraEditor& AraEditorFixture::openEditor (int width, int height, juce::ValueTree uiState, int x, int y, bool onDesktop)
{
    OpenEditor open;
    open.processor = std::make_unique<AraTestProcessor>();
    open.playHead = std::make_unique<PlayHeadState>();
    arakit::InstanceRoles roles;
    roles.editorView = true;
    // Comes before the editor is made, since TestAraEditor asks the processor for its editor view
    // at once.
    host->bind (*open.processor, roles);

    open.editor = std::make_unique<TestAraEditor> (*open.processor, *open.playHead, uiState, width, height);
    open.editor->setTopLeftPosition (x, y);
    // Without this the editor has no native window, which is enough for tests that need neither
    // real input nor focus.
    if (onDesktop)
        open.editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    open.editor->setVisible (true);

    // Only the owning pointers move. The processor, play head and editor stay where they are on
    // the heap, so references between them, and the one returned here, survive later growth of the
    // list until closeEditor.
    editors.push_back (std::move (open));
    return *editors.back().editor;
}

void AraEditorFixture::closeEditor (TestAraEditor& editor)
{
    for (auto it = editors.begin(); it != editors.end(); ++it)
    {
        if (it->editor.get() == &editor)
        {
            // The order matters: the view leaves the play head's listeners while it still exists,
            // then the editor goes before the processor it refers to. The play head goes last,
            // with the entry.
            it->playHead->listeners.remove (it->editor->araView.get());
            it->editor.reset();
            it->processor.reset();
            // Invalidates the iterator, hence the return at once. The caller's reference to the
            // editor is dangling from here on.
            editors.erase (it);
            return;
        }
    }
}

void AraEditorFixture::select (TestAraEditor& editor, const arakit::ViewSelection& selection)
{
    // Finds the processor that belongs to the editor, as the host addresses the view through it.
    // An editor that is not in the list selects nothing.
    for (auto& open : editors)
        if (open.editor.get() == &editor)
            host->selectInEditorView (*open.processor, selection);
}

void AraEditorFixture::hide (TestAraEditor& editor, const std::vector<arakit::RegionSequence*>& sequences)
{
    for (auto& open : editors)
        if (open.editor.get() == &editor)
            host->hideInEditorView (*open.processor, sequences);
}

juce::StringArray AraEditorFixture::selectorLabels (LyraxAraEditorView& view)
{
    juce::StringArray labels;
    // Reads the labels from the combo box itself, in the order the user sees; JUCE leaves headings
    // and separators out of this count.
    auto& box = view.m_toolbar.factory.trackSelector->comboBox;
    for (int i = 0; i < box.getNumItems(); ++i)
        labels.add (box.getItemText (i));
    return labels;
}

juce::String AraEditorFixture::selectedLabel (LyraxAraEditorView& view)
{
    return view.m_toolbar.factory.trackSelector->comboBox.getText();
}
} // namespace lyrax::test
