// The note editor's answers to the PitchModel's result, decoding and parameter
// notifications for the edited track.

#include "noteeditor/NoteEditor.h"

#include "analysis/SpectrogramBlock2d.h"
#include "model/InstrumentProfile.h"
#include "noteeditor/NoteLayer.h"

// Brings the track's layers in line with a new result. Existing layers are updated in place, and
// layers are added at the end when a needed one is missing.
void NoteEditor::onPitchResultsGenerated (juce::String base, bool showMidi, bool showNotes)
{
    if (! isEditingTrack (base))
        return;

    const auto results = m_pitchModel.GetPitchNoteResultsForClip (base);
    if (results == nullptr)
        return;
    // The decoders below are made from this index, so an unknown group stops here.
    const auto trackIndex = m_pitchModel.GetIndexOfGroup (base);
    if (trackIndex < 0)
        return;

    auto* noteLayer = dynamic_cast<NoteLayer*> (findLayer (base + ":midi").get());
    if (noteLayer != nullptr)
    {
        const auto wasDrums = noteLayer->m_isDrumLayer;
        const auto isDrums = results->isDrumResult;
        auto changesKind = false;

        if (! wasDrums && isDrums)
            changesKind = true;
        // A pitched decoder is made only when the layer stops being a drum layer. A layer that
        // stays pitched keeps its decoder and the parameters set in it.
        if (wasDrums && ! isDrums)
        {
            noteLayer->SetActivationToNotesAlgo (makePitchedDecoder (trackIndex));
            changesKind = true;
        }
        // The drum decoder is built from the result itself, so every new drum result needs a new
        // one.
        if (isDrums)
            noteLayer->SetActivationToNotesAlgo (makeDrumDecoder (trackIndex, *results));

        if (changesKind)
        {
            // The kind and the tool are set first, so the layout, tool and command updates below
            // see the layer as it now is. Tool 1 is not kept on a drum layer.
            noteLayer->m_isDrumLayer = isDrums;
            if (isDrums && noteLayer->GetToolId() == 1)
                noteLayer->SetToolId (0);
            updateDrumRowLayout();
            if (noteLayer == m_editingLayer)
                giveEditorToolTo (*noteLayer);
            m_commandManager.commandStatusChanged();
        }

        // Runs also when the kind is unchanged, and after any decoder swap, so the results meet
        // the decoder that belongs to them.
        bindResults (*noteLayer, *results);
    }

    auto* imageLayer = dynamic_cast<SpectrogramBlock2d*> (findLayer (base + ":pitch").get());
    const auto noteMatrix = wholeNoteMatrix (*results);
    if (imageLayer != nullptr && ! results->isDrumResult && noteMatrix != nullptr)
    {
        imageLayer->SetMatrix (noteMatrix);
        imageLayer->computeMidiNotesPerBin();
        imageLayer->SetStartEndTime (results->timelineStartSecs, results->timelineEndSecs);
        imageLayer->SetSubsectionStartEndTime (results->audioStartSecs, results->audioEndSecs);
        repaint();
    }

    // A pitched result needs both the note and the image layer, a drum result just the note layer.
    // A pitched track with notes but no image therefore also gets here.
    if (noteLayer == nullptr || (! results->isDrumResult && imageLayer == nullptr))
        addLayersForPitchResults (base, *results, showNotes, showMidi);

    updateVerticalScrollbar();
}

void NoteEditor::onNotesRegnerated (const juce::String track, const juce::String)
{
    if (! track.equalsIgnoreCase (m_editingTrack))
        return;

    // Goes through all note layers, each with the results found under its own base name; a layer
    // without results is left as it is.
    for (auto& layer : m_layers)
    {
        auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get());
        if (noteLayer == nullptr || layer->HasImage())
            continue;
        const auto base = getCombinedNameFromLayerName (layer->GetName());
        const auto results = m_pitchModel.GetPitchNoteResultsForClip (base);
        if (results == nullptr)
            continue;
        if (results->isDrumResult)
            noteLayer->SetActivationToNotesAlgo (makeDrumDecoder (m_pitchModel.GetIndexOfGroup (base), *results));
        bindResults (*noteLayer, *results);
    }
}

void NoteEditor::onPitchNotesReanalyzed (const juce::String base)
{
    // The view is refitted only if the reanalysed notes belong to the layer being edited.
    if (m_editingLayer != nullptr && getCombinedNameFromLayerName (m_editingLayer->GetName()) == base)
        autoFitMidiNotes();
}

void NoteEditor::onAlgorithmChanged (const juce::String track, const juce::String)
{
    if (! track.equalsIgnoreCase (m_editingTrack))
        return;
    updateDrumRowLayout();
    m_commandManager.commandStatusChanged();
}

void NoteEditor::onPitchAlgoParamChanged (juce::String track, PitchModel::LayerType, PitchModel::AlgoParamId id,
                                          float value, juce::String text)
{
    if (! track.equalsIgnoreCase (m_editingTrack))
        return;

    if (id == PitchModel::AlgoParamId::Profile)
    {
        // For a profile change the text carries the profile's name; an unknown name falls back to
        // the default configuration.
        const auto* profile = m_pitchModel.GetInstrumentProfile (text.toStdString());
        const auto& source = profile != nullptr ? profile->config : g_default.config;
        for (auto& layer : m_layers)
        {
            auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get());
            if (noteLayer == nullptr || noteLayer->m_isDrumLayer || noteLayer->GetActivationToNotesAlgo() == nullptr)
                continue;
            auto& config = noteLayer->GetActivationToNotesAlgo()->GetParams();
            // Copied field by field, so other settings in the layer's configuration survive a
            // change of profile. Drum layers were skipped above.
            config.lowestNote = source.lowestNote;
            config.highestNote = source.highestNote;
            config.reservedSwitch1 = source.reservedSwitch1;
            config.showPitchBendsDefault = source.showPitchBendsDefault;
            config.sensitivity = source.sensitivity;
            config.frameThreshold = source.frameThreshold;
            config.reservedValue = source.reservedValue;
            config.minNoteFrames = source.minNoteFrames;
        }
        repaint();
        return;
    }

    for (auto& layer : m_layers)
    {
        auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get());
        // A false return means the layer has nothing to pass on, so its results are left alone and
        // no repaint is asked for.
        if (noteLayer == nullptr || ! noteLayer->ModifyParameter (static_cast<int> (id), value, text.toStdString(), true))
            continue;
        // The layer's notes are written back to the model's results so that both hold the same
        // notes after the change.
        if (auto results = m_pitchModel.GetPitchNoteResultsForClip (getCombinedNameFromLayerName (layer->GetName())))
            results->notes = noteLayer->GetNoteEvents();
        repaint();
    }
}

void NoteEditor::onOtherParamChanged (PitchModel::OtherParamId id, float value, juce::String)
{
    constexpr auto keyShadingId = 2;
    if (static_cast<int> (id) != keyShadingId)
        return;
    // The switch arrives as a float: 0 is off and any other value is on. An unchanged state
    // returns before the repaint.
    const auto shading = value != 0.0f;
    if (shading == m_showKeyShading)
        return;
    m_showKeyShading = shading;
    repaint();
}
