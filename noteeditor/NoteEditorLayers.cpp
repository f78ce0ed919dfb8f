// The note editor's layers: naming, building from the analysis results, showing,
// hiding, removing and renaming them, the editing layer, and the clip notifications.

#include "noteeditor/NoteEditor.h"

#include "analysis/DrumDecoder.h"
#include "analysis/SpectrogramBlock2d.h"
#include "analysis/SpectrogramGaborator.h"
#include "model/core/Identifiers.h"
#include "noteeditor/LyraxNoteLayer.h"
#include "views/ViewScrollbarWithZoom.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace
{
// Keeps the layers of the edited track and decides which are built, which are shown and which one
// is edited. A layer is identified by its full name, "track|clip:kind", so the methods below find,
// rename and remove layers by composing that string. m_layers holds the built layers,
// m_shownLayers the visible ones among them, and m_editingLayer is a plain pointer to the edited
// note layer, which must be cleared before its layer is dropped. EditTrack empties all three, then
// ShowLayer builds each clip's layers from the results the model holds. After that, model
// notifications change these lists.
juce::String kindOfType (PitchModel::LayerType type)
{
    switch (type)
    {
        case PitchModel::LayerType::Spectrogram:
            return "spec";
        case PitchModel::LayerType::Notes:
            return "pitch";
        case PitchModel::LayerType::Midi:
            return "midi";
        case PitchModel::LayerType::Onsets:
            return "onset";
        default:
            return {};
    }
}

/** The track part of a layer name ("" for a name without one). */
juce::String trackPartOf (const juce::String& name)
{
    const auto parts = PitchModel::GetLayerNameParts (name);
    return parts.isEmpty() ? juce::String() : parts[0];
}

juce::String clipPartOf (const juce::String& name)
{
    const auto parts = PitchModel::GetLayerNameParts (name);
    return parts.size() > 1 ? parts[1] : juce::String();
}

// The kinds of layer built here. The clip notifications go through this list, so a new kind has to
// be added to it, or its layers would miss removal, recolouring, moving and renaming.
constexpr std::array<const char*, 3> clipLayerKinds { "spec", "pitch", "midi" };
} // namespace

//==============================================================================
std::shared_ptr<Block2d<float>> NoteEditor::wholeNoteMatrix (const AAudioToPitch::OutputResults& results)
{
    // A "note" entry that is absent or null gives null, and the caller then builds no pitch image.
    const auto found = results.activations.find ("note");
    if (found == results.activations.end() || found->second == nullptr)
        return nullptr;
    const auto& matrix = *found->second;
    // The value count must be exactly rows times columns: 3 rows of 4 columns need 12 values. The
    // signs are checked before the casts because two negative sizes would wrap to a plausible
    // product: -2 and -3 would give 6. Multiplying as size_t also avoids an int overflow.
    const auto complete = matrix.numRows >= 0 && matrix.numCols >= 0
                          && matrix.values.size()
                                 == static_cast<size_t> (matrix.numRows) * static_cast<size_t> (matrix.numCols);
    return complete ? found->second : nullptr;
}

// Searches the built layers, shown or not, so null means that the layer still has to be built.
// ShowLayer relies on this.
std::shared_ptr<ViewableLayer> NoteEditor::findLayer (const juce::String& name) const
{
    for (const auto& layer : m_layers)
        if (layer->GetName() == name)
            return layer;
    return nullptr;
}

bool NoteEditor::isShown (const ViewableLayer* layer) const
{
    return std::any_of (m_shownLayers.begin(), m_shownLayers.end(), [layer] (const auto& l) { return l.get() == layer; });
}

// Accepts a full layer name as well as a "track|clip" base, since only the track part is compared,
// ignoring case.
bool NoteEditor::isEditingTrack (const juce::String& name) const
{
    return trackPartOf (name).equalsIgnoreCase (m_editingTrack);
}

// Drops the kind: "Bass|Take 1:midi" becomes "Bass|Take 1", the base to which callers append ":"
// and another kind.
juce::String NoteEditor::getCombinedNameFromLayerName (const juce::String& name)
{
    return trackPartOf (name) + "|" + clipPartOf (name);
}

int NoteEditor::editedTrackIndex() const
{
    return m_pitchModel.GetIndexOfGroup (m_editingTrack);
}

// Without ARA, every clip takes the one note colour of the settings, and the results are not
// consulted.
juce::Colour NoteEditor::colourForClip (int trackIndex, const AAudioToPitch::OutputResults& results) const
{
    if (! m_isAra)
        return juce::Colour::fromString (m_appSettings.GetMidiNoteColor());

    // White counts as "no colour of its own" and falls back to the colour of the track's group.
    const juce::Colour clipColour (results.clipColour);
    return clipColour != juce::Colours::white ? clipColour : m_pitchModel.GetColorForGroup (trackIndex);
}

std::shared_ptr<APitchActivationsToNotes> NoteEditor::makeDrumDecoder (int trackIndex,
                                                                       const AAudioToPitch::OutputResults& results) const
{
    // A track the model does not know has index -1 and decodes with sensitivity 0.
    const auto sensitivity = trackIndex >= 0 ? m_pitchModel.GetNoteStart (trackIndex) : 0.0f;
    auto decoder = std::make_shared<DrumDecoder> (sensitivity, m_pitchModel.GetDrumClassThresholds (trackIndex),
                                                  results.clipLengthSecs);
    // This is a reference to the decoder's own parameters, so the assignments below take effect
    // without a SetParams call.
    auto& config = decoder->GetParams();
    // Notes 21 to 108 are the 88 rows of the note axis.
    config.lowestNote = 21;
    config.highestNote = 108;
    config.reservedSwitch1 = false;
    config.showPitchBendsDefault = false;
    config.sensitivity = sensitivity;
    config.frameThreshold = 0.3f;
    config.reservedValue = -2.0f;
    config.minNoteFrames = 5;
    return decoder;
}

// Returns null without a display geometry, so callers must check the result.
std::shared_ptr<APitchActivationsToNotes> NoteEditor::makePitchedDecoder (int trackIndex) const
{
    const auto geometry = m_pitchModel.getDisplayGeometry();
    if (geometry == nullptr)
        return nullptr;
    auto decoder = geometry->CreateActivationsToNotesAlgo();
    if (decoder != nullptr)
        applyPitchedConfiguration (*decoder, trackIndex);
    return decoder;
}

// Settles the settings in three steps, each overriding the one before: fixed defaults, the track's
// instrument profile if the model finds one, then the track's own sensitivity and pitch bend
// choice.
void NoteEditor::applyPitchedConfiguration (APitchActivationsToNotes& decoder, int trackIndex) const
{
    APitchActivationsToNotes::Config config { 21, 108, false, false, 0.5f, 0.3f, -2.0f, 5 };
    const auto profileName = m_pitchModel.getGroupPropertyString (trackIndex, IDs::Profile).toStdString();
    if (const auto* profile = m_pitchModel.GetInstrumentProfile (profileName))
        config = profile->config;
    // These two come after the profile because it replaces the whole configuration. If a profile
    // brings sensitivity 0.7 and the track is set to 0.4, the decoder gets 0.4.
    config.sensitivity = m_pitchModel.GetNoteStart (trackIndex);
    config.showPitchBendsDefault = m_pitchModel.getGroupPropertyBool (trackIndex, IDs::ShowPitchbends);
    decoder.SetParams (config);
}

// The result depends on the layer as well as the tool, so it is worked out again whenever
// setEditingLayer switches layers. m_mouseTool itself stays at 1, and a pitched layer edited next
// gets the split tool back.
void NoteEditor::giveEditorToolTo (NoteLayer& layer) const
{
    // The split tool works as the smart tool on drum hits.
    layer.SetToolId (m_mouseTool == 1 && layer.m_isDrumLayer ? 0 : m_mouseTool);
}

// Call this with the layers about to go, while the list still holds them. Image layers alone leave
// the undo history as it is.
void NoteEditor::forgetEditsOfLayers (const std::vector<std::shared_ptr<ViewableLayer>>& going)
{
    for (const auto& layer : going)
    {
        if (dynamic_cast<NoteLayer*> (layer.get()) != nullptr)
        {
            // The history is cleared as a whole, including edits of note layers that stay, so one
            // note layer is enough to end the search.
            m_undoManager.clearUndoHistory();
            return;
        }
    }
}

//==============================================================================
void NoteEditor::setEditingLayer (std::shared_ptr<ViewableLayer> layer)
{
    // Null means "edit nothing" and passes on, whereas a layer that is not a note layer is refused
    // and the current one stays.
    auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get());
    if (layer != nullptr && noteLayer == nullptr)
        return;
    if (noteLayer == m_editingLayer)
        return;

    // The old layer is still accessed here, so it must be alive when the switch happens.
    // RemoveLayer therefore calls this method before it erases anything.
    if (m_editingLayer != nullptr)
        m_editingLayer->m_isEditing = false;
    m_editingLayer = noteLayer;
    // Runs after the pointer has moved, and also when no layer is edited any more.
    updateDrumRowLayout();

    if (m_editingLayer != nullptr)
    {
        m_editingLayer->m_isEditing = true;
        giveEditorToolTo (*m_editingLayer);
    }
    m_commandManager.commandStatusChanged();
    repaint();
}

void NoteEditor::addSpectrogramLayer (juce::String base, std::shared_ptr<SpectrogramGaborator> spectrogram, bool show)
{
    if (! isEditingTrack (base) || spectrogram == nullptr)
        return;

    // New results replace the clip's earlier spectrogram. Without this, two layers would share a
    // name and findLayer would reach only the first.
    RemoveLayer (base + ":spec");
    m_layers.push_back (spectrogram);
    updateVerticalScrollbar();
    sendHasResultsNotificaiton (true, ! m_shownLayers.empty());

    if (show)
    {
        m_shownLayers.push_back (spectrogram);
        repaint();
    }
}

void NoteEditor::bindResults (NoteLayer& layer, const AAudioToPitch::OutputResults& results)
{
    layer.SetStartEndTime (results.timelineStartSecs, results.timelineEndSecs);
    layer.SetSubsectionStartEndTime (results.audioStartSecs, results.audioEndSecs);
    layer.SetActivations (results.activations);
    layer.SetNoteEvents (results.notes);
}

// Builds what is still missing for one clip: the note layer, and for pitched results also the
// pitch image. Layers that already exist are left alone, with their notes and edits, so calling it
// again adds no duplicates.
void NoteEditor::addLayersForPitchResults (juce::String base, AAudioToPitch::OutputResults& results, bool showNotes,
                                           bool showMidi)
{
    const auto trackIndex = m_pitchModel.GetIndexOfGroup (base);
    const auto colour = colourForClip (trackIndex, results);

    if (findLayer (base + ":midi") == nullptr)
    {
        // Without a display geometry a pitched clip gets a null decoder. The layer is still made
        // and receives the notes of the results.
        auto decoder = results.isDrumResult ? makeDrumDecoder (trackIndex, results)
                                            : (m_pitchModel.getDisplayGeometry() != nullptr
                                                   ? m_pitchModel.getDisplayGeometry()->CreateActivationsToNotesAlgo()
                                                   : nullptr);
        auto layer = std::make_shared<LyraxNoteLayer> (base + ":midi", colour, m_songModel, *this, m_pitchModel,
                                                       m_undoManager, juce::String (trackIndex), decoder);
        layer->SetBaseColor (colour);
        layer->m_isDrumLayer = results.isDrumResult;
        layer->SetNoteEvents (results.notes);
        layer->SetStartEndTime (results.timelineStartSecs, results.timelineEndSecs);
        layer->SetSubsectionStartEndTime (results.audioStartSecs, results.audioEndSecs);
        // The track's settings reach the decoder before the layer is given the activations. A drum
        // decoder was already configured when it was made.
        if (! results.isDrumResult && decoder != nullptr)
            applyPitchedConfiguration (*decoder, trackIndex);
        layer->SetActivations (results.activations);

        m_layers.push_back (layer);
        layer->m_isEditing = true;
        updateVerticalScrollbar();
        sendHasResultsNotificaiton (true, ! m_shownLayers.empty());

        if (showMidi)
        {
            m_shownLayers.push_back (layer);
            // Only a layer arriving while nothing is edited becomes the edited one and moves the
            // view. With three visible clips, the first sets the vertical range and the other two
            // leave it alone.
            if (m_editingLayer == nullptr)
            {
                setEditingLayer (layer);
                fitVerticalViewToNewLayer (*layer);
            }
        }
    }

    const auto noteMatrix = wholeNoteMatrix (results);
    const auto geometry = m_pitchModel.getDisplayGeometry();
    // Drum results get no pitch image, and neither do clips whose note matrix is missing or
    // incomplete. ShowLayer for ":pitch" then finds no layer.
    if (! results.isDrumResult && noteMatrix != nullptr && geometry != nullptr && findLayer (base + ":pitch") == nullptr)
    {
        auto image = std::make_shared<SpectrogramBlock2d> (base + ":pitch", colour, geometry->GetBaseFreq(),
                                                           geometry->GetNumFrequencyBins (1), geometry->GetHopSamples(),
                                                           geometry->GetAudioSampleRate());
        image->SetMatrix (noteMatrix);
        image->computeMidiNotesPerBin();
        image->SetStartEndTime (results.timelineStartSecs, results.timelineEndSecs);
        image->SetSubsectionStartEndTime (results.audioStartSecs, results.audioEndSecs);

        m_layers.push_back (image);
        updateVerticalScrollbar();
        sendHasResultsNotificaiton (true, ! m_shownLayers.empty());
        if (showNotes)
            m_shownLayers.push_back (image);
    }

    repaint();
}

void NoteEditor::fitVerticalViewToNewLayer (NoteLayer& layer)
{
    // Compact drum rows always fit as a whole, so the full height is shown whatever the notes are.
    if (m_compactDrumRows && layer.m_isDrumLayer)
    {
        setVerticalVisibleRangeIfDifferent ({ 0.0, totalHeightUnits });
        return;
    }

    int lowest = 0, highest = 0;
    if (auto notes = layer.GetNoteEvents(); notes != nullptr)
    {
        // The list serves as its own lock and is held only for this scan; it is released before
        // the view model is called.
        const std::lock_guard<NoteEventList> lock (*notes);
        auto first = true;
        for (const auto& note : notes->events)
        {
            lowest = first ? note->note : std::min (lowest, note->note);
            highest = first ? note->note : std::max (highest, note->note);
            first = false;
        }
    }

    // Four rows of margin above the highest and below the lowest note.
    const auto top = (104.0 - highest) * pitchRowUnits;
    // Note 108 is row 0, so note n covers rows 108 - n to 109 - n, and the margin of four gives
    // 104 and 113. For notes 48 to 60 and rows of 9 units, top is 44 * 9 = 396 and bottom is 65 *
    // 9 = 585.
    const auto bottom = std::max ((113.0 - lowest) * pitchRowUnits, top);
    setVerticalVisibleRangeIfDifferent ({ top, bottom });
}

// An unchanged range is not set again, which spares the view model a needless update.
void NoteEditor::setVerticalVisibleRangeIfDifferent (juce::Range<double> range)
{
    if (m_viewModel.verticalVisibleRange != range)
        m_viewModel.SetVerticalVisibleRange (range);
}

// Shows a layer, building it first from the model's results if needed. When the model has none,
// nothing is added, but the notification at the end is still sent.
void NoteEditor::ShowLayer (juce::String name)
{
    auto layer = findLayer (name);
    const auto parts = PitchModel::GetLayerNameParts (name);
    const auto track = parts.isEmpty() ? juce::String() : parts[0];
    const auto clip = parts.size() > 1 ? parts[1] : juce::String();
    const auto kind = parts.size() > 2 ? parts[2] : juce::String();
    const auto base = track + "|" + clip;
    const auto trackIndex = m_pitchModel.GetIndexOfGroup (track);

    if (layer == nullptr)
    {
        if (kind == "spec")
        {
            if (auto spectrogram = m_pitchModel.GetSpectrogramResultsForClip (track, clip))
                addSpectrogramLayer (base, spectrogram, true);
        }
        else if (auto results = m_pitchModel.GetPitchNoteResultsForClip (base))
        {
            // This one call can build both the note layer and the pitch image, whichever was asked
            // for. The track's own switches decide what it shows, so the requested layer may still
            // be hidden afterwards and is shown further down.
            addLayersForPitchResults (base, *results, trackIndex >= 0 && m_pitchModel.IsShowingNotes (trackIndex),
                                      trackIndex >= 0 && m_pitchModel.IsShowingMidi (trackIndex));
        }
        // Looked up again because the builders return nothing; it stays null if this kind could
        // not be built.
        layer = findLayer (name);
    }

    if (layer != nullptr)
    {
        // The first layer without an image becomes the edited one, so that a track with notes can
        // be edited at once.
        if (m_editingLayer == nullptr && ! layer->HasImage())
            setEditingLayer (layer);

        // A builder may have shown the layer already, and a second entry in the list would survive
        // a later HideLayer.
        if (! isShown (layer.get()))
        {
            m_shownLayers.push_back (layer);
            repaint();
        }

        if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
            noteLayer->m_drawFilled = ! m_pitchModel.IsShowingNotes (trackIndex); // true for a track that is gone
    }

    sendHasResultsNotificaiton (! m_layers.empty(), ! m_shownLayers.empty());
}

// Takes the layer off the shown list only. It stays in m_layers with its notes and edits, so
// showing it again needs no rebuild and the undo history survives.
void NoteEditor::HideLayer (juce::String name)
{
    if (const auto layer = findLayer (name); layer != nullptr && isShown (layer.get()))
    {
        // Erased before the search below, so the layer being hidden cannot be picked as its own
        // successor.
        m_shownLayers.erase (std::find (m_shownLayers.begin(), m_shownLayers.end(), layer));
        if (layer.get() == m_editingLayer)
        {
            // The first shown note layer takes over (an image layer that lost its image
            // is no note layer and could never be edited).
            std::shared_ptr<ViewableLayer> next;
            for (const auto& shown : m_shownLayers)
                if (! shown->HasImage() && dynamic_cast<NoteLayer*> (shown.get()) != nullptr)
                {
                    next = shown;
                    break;
                }
            // With no other note layer shown, next is null and nothing is edited.
            setEditingLayer (next);
        }
        repaint();
    }

    updateVerticalScrollbar();
    if (m_shownLayers.empty())
        sendHasResultsNotificaiton (! m_layers.empty(), false);
}

// Drops a layer for good, and with a note layer the whole undo history. Unlike HideLayer, it does
// not pass editing on to another layer.
void NoteEditor::RemoveLayer (juce::String name)
{
    const auto layer = findLayer (name);
    if (layer == nullptr)
        return;

    // Must come before the erasing, as m_editingLayer does not keep its layer alive. The local
    // shared pointer holds the object until the method returns.
    if (layer.get() == m_editingLayer)
        setEditingLayer (nullptr);
    m_shownLayers.erase (std::remove (m_shownLayers.begin(), m_shownLayers.end(), layer), m_shownLayers.end());
    m_layers.erase (std::remove (m_layers.begin(), m_layers.end(), layer), m_layers.end());
    forgetEditsOfLayers ({ layer });
    repaint();

    if (m_layers.empty())
        sendHasResultsNotificaiton (false, ! m_shownLayers.empty());
}

void NoteEditor::EditClip (juce::String clip)
{
    for (const auto& layer : m_shownLayers)
    {
        if (layer->HasImage())
            return;
        if (clipPartOf (layer->GetName()) == clip)
        {
            setEditingLayer (layer);
            return;
        }
    }
}

// Drops everything that belongs to the old track, then builds and shows the layers of the new one.
// For a name the model does not know, it stops after the clearing and leaves the editor empty.
void NoteEditor::EditTrack (juce::String track)
{
    if (track == m_editingTrack)
        return;

    for (auto& [type, gauge] : m_guiAttachments)
        RemoveGuiAttachment (gauge);
    // Cleared only after the loop, which still reads the attachments from this container.
    m_guiAttachments.clear();
    m_runningJobs.clear();

    // A press held over the old track ends here: its audition note and interaction go.
    releaseHeldPress();
    m_leftGestureActive = false;
    m_rubberBandActive = false;
    m_rubberBand = {};

    m_editingTrack = track;
    // The flag is reset and the pointer cleared while the layers still exist; m_layers.clear()
    // further down may destroy them.
    if (m_editingLayer != nullptr)
        m_editingLayer->m_isEditing = false;
    m_editingLayer = nullptr;
    m_shownLayers.clear();
    // Needs the full list to see whether a note layer is among those going, so it precedes the
    // clearing.
    forgetEditsOfLayers (m_layers);
    m_layers.clear();
    updateDrumRowLayout();
    repaint();

    // A pitch range saved for the old track must not be restored on the new one.
    m_savedPitchRange = {};

    const auto trackIndex = m_pitchModel.GetIndexOfGroup (track);
    if (trackIndex < 0)
        return;

    std::vector<juce::String> bases;
    // The names are used as "track|clip" bases, to which a kind is appended directly. Without a
    // document controller the list stays empty and no layers are built.
    if (auto* owner = m_pitchModel.getDocControllerCallbacks())
        bases = owner->onGetClipNamesForTrack (track);

    for (const auto& base : bases)
    {
        // Called even when the track's notes are switched off, because ShowLayer is what builds
        // the layer. onLayerVisibilityChanged finds its clips through m_layers, so a clip with no
        // layer could not be switched on later.
        ShowLayer (base + ":midi");
        if (! m_pitchModel.IsShowingMidi (trackIndex))
            HideLayer (base + ":midi");
        if (m_pitchModel.IsShowingNotes (trackIndex))
            ShowLayer (base + ":pitch");
    }

    // A second pass over the clips puts the spectrograms behind all note and pitch layers in the
    // order of m_shownLayers.
    if (m_pitchModel.IsShowingSpectrogram (trackIndex))
        for (const auto& base : bases)
            ShowLayer (base + ":spec");

    // The running jobs were cleared above, so an analysis already under way for this track is
    // announced again here.
    if (auto* owner = m_pitchModel.getDocControllerCallbacks(); owner != nullptr && owner->onIsAnalysisInProgress (track))
        onJobAdded ("AudioToMidi", track);
}

// Renames the layers in place rather than rebuilding them, so edits, undo history and the edited
// layer survive.
void NoteEditor::RenameTrack (const juce::String& oldName, const juce::String& newName)
{
    if (m_editingTrack != oldName)
        return;

    for (auto& layer : m_layers)
    {
        juce::StringArray tokens;
        tokens.addTokens (layer->GetName(), "|", "");
        // The second token still carries the kind. Renaming "Bass" to "Low" turns "Bass|Take
        // 1:midi" into "Low|Take 1:midi".
        if (tokens.size() > 1 && tokens[0] == oldName)
            layer->SetName (newName + "|" + tokens[1]);
    }
    m_editingTrack = newName;
}

//==============================================================================
void NoteEditor::onGroupRenamed (juce::String oldName, juce::String newName)
{
    RenameTrack (oldName, newName);
}

// Applies a switch of the model to every clip of the track that has at least one layer. An editor
// that is not visible ignores it.
void NoteEditor::onLayerVisibilityChanged (juce::String track, PitchModel::LayerType type, bool visible)
{
    if (! track.equalsIgnoreCase (m_editingTrack) || ! isVisible())
        return;

    // Collected before anything changes, since ShowLayer can add to m_layers, which would
    // invalidate a running loop over it. The set also reduces a clip's several layers to one base.
    std::set<juce::String> bases;
    for (const auto& layer : m_layers)
        if (trackPartOf (layer->GetName()).equalsIgnoreCase (track))
            bases.insert (getCombinedNameFromLayerName (layer->GetName()));

    const auto kind = kindOfType (type);
    for (const auto& base : bases)
    {
        if (visible)
            ShowLayer (base + ":" + kind);
        else
            HideLayer (base + ":" + kind);

        // Notes are drawn filled unless the clip's pitch image is really on screen. This looks at
        // the shown layers, so a drum clip, which has no pitch image, keeps filled notes whatever
        // the track's switch says. Spectrograms have no influence on it.
        if (type != PitchModel::LayerType::Spectrogram)
        {
            const auto noteLayer = findLayer (base + ":midi");
            if (auto* layer = dynamic_cast<NoteLayer*> (noteLayer.get()); layer != nullptr && isShown (layer))
            {
                const auto pitch = findLayer (base + ":pitch");
                layer->m_drawFilled = ! (pitch != nullptr && isShown (pitch.get()));
            }
        }
    }
    updateVerticalScrollbar();
}

void NoteEditor::onSpectrogramResults (juce::String base, std::shared_ptr<SpectrogramGaborator> spectrogram, bool show)
{
    if (isEditingTrack (base))
        addSpectrogramLayer (base, std::move (spectrogram), show);
}

// Kinds the clip has no layer for are skipped by RemoveLayer. If a note layer goes, the undo
// history of the track's other clips goes with it.
void NoteEditor::onClipRemoved (const juce::String track, const juce::String clip)
{
    if (! track.equalsIgnoreCase (m_editingTrack))
        return;
    for (const auto* kind : clipLayerKinds)
        RemoveLayer (track + "|" + clip + ":" + kind);
}

void NoteEditor::onClipColorChanged (const juce::String track, const juce::String clip, juce::Colour colour)
{
    if (! track.equalsIgnoreCase (m_editingTrack))
        return;
    for (const auto* kind : clipLayerKinds)
        if (auto layer = findLayer (track + "|" + clip + ":" + kind))
            layer->SetBaseColor (colour);
    repaint();
}

// Moves the clip's layers on the timeline without decoding again; the first number is not used.
void NoteEditor::onClipStartTimeChanged (const juce::String track, const juce::String clip, double, double start,
                                         double end)
{
    if (! track.equalsIgnoreCase (m_editingTrack))
        return;
    for (const auto* kind : clipLayerKinds)
        if (auto layer = findLayer (track + "|" + clip + ":" + kind))
            layer->ChangeStartEndTime (start, end);
    repaint();
}

// Changes which section of the audio the layers cover, separately from their place on the
// timeline. Here too the first number is not used.
void NoteEditor::onClipSubsectionStartTimeChanged (const juce::String track, const juce::String clip, double,
                                                   double b, double c)
{
    if (! track.equalsIgnoreCase (m_editingTrack))
        return;
    for (const auto* kind : clipLayerKinds)
        if (auto layer = findLayer (track + "|" + clip + ":" + kind))
            layer->ChangeSubsectionStartEndTime (b, c);
    repaint();
}

// Needs no check of the edited track: the lookup uses the full name, so a clip of another track
// finds no layer.
void NoteEditor::onClipRenamed (const std::string track, const std::string oldClip, const std::string newClip)
{
    const juce::String trackName (track), oldName (oldClip), newName (newClip);
    for (const auto* kind : clipLayerKinds)
        if (auto layer = findLayer (trackName + "|" + oldName + ":" + kind))
            layer->SetName (trackName + "|" + newName + ":" + kind);
    repaint();
}
