/*
 * Sets up and tears down the note editor, and keeps its delayed layer rebuild and job gauges. The
 * constructor fits the ViewModel's vertical axis before registering as a listener, and the
 * destructor unregisters before the layers go. Becoming visible without layers arms a timer whose
 * callback replays the visibility notifications for whatever the PitchModel shows. Job
 * notifications for the edited track are counted per type, and that count decides when a gauge
 * appears and goes.
 */
#include "noteeditor/NoteEditor.h"

#include "model/core/Identifiers.h"
#include "noteeditor/NoteLayer.h"
#include "ui/ProgressGaugeGuiAttachment.h"

#include <LyraxBinaryData.h>

#include <cmath>

namespace
{
constexpr int zoomCursorHotSpot = 12;

/** The MIDI note of every editor unit, from the unit's band frequency: 108 bands per
    octave up from 26.803 Hz at the bottom unit, rounded to the nearest note. */
std::vector<int> makeBinMidiNotes()
{
    std::vector<int> notes (static_cast<size_t> (NoteEditor::totalHeightUnits));
    for (size_t u = 0; u < notes.size(); ++u)
    {
        // One unit is 12/108, or a ninth of a semitone, so nine units in a row share a note. Unit
        // 0 is about 4295 Hz, which gives 108.44 and rounds to 108; unit 9 gives 107.44 and so
        // 107; unit 791 gives 20.56 and so 21.
        const auto frequency = static_cast<float> (26.803001750866855
                                                   * std::pow (2.0, (791.0 - static_cast<double> (u)) * 0.009259259259259292));
        notes[u] = static_cast<int> (std::round (12.0f * std::log2 (frequency) - 36.376312f));
    }
    return notes;
}
} // namespace

// The lane is the note's index in drumNotes, which is not in pitch order: 38 gives lane 7, 36
// gives lane 8, and 37 gives -1.
int LyraxMidiRows::laneOfNote (int note) noexcept
{
    for (size_t lane = 0; lane < drumNotes.size(); ++lane)
        if (drumNotes[lane] == note)
            return static_cast<int> (lane);
    return -1;
}

NoteEditor::NoteEditor (PlayHeadState& playHeadState, PitchModel& pitchModel, ViewModel& viewModel,
                        SongDataModel& songModel, AppSettings& appSettings,
                        juce::ApplicationCommandManager& commandManager, juce::UndoManager& undoManager,
                        juce::MidiKeyboardState& keyboardState, bool isAra)
    : ProgressMonitorSite ("Load Audio", "Loading Audio:", this, true),
      m_playHeadState (playHeadState),
      m_pitchModel (pitchModel),
      m_viewModel (viewModel),
      m_songModel (songModel),
      m_appSettings (appSettings),
      m_undoManager (undoManager),
      m_keyboardState (keyboardState),
      m_isAra (isAra),
      m_commandManager (commandManager)
{
    m_compactDrumRows = m_appSettings.properties->getBoolValue (AppSettings::Keys::compactDrumRows,
                                                                AppSettings::Defaults::compactDrumRows);

    setOpaque (true);
    setWantsKeyboardFocus (true);

    // Both ranges are set only when they differ, so a ViewModel that already fits is left alone.
    // This editor is not yet a listener here, so the changes do not call back into a half-built
    // object.
    if (m_viewModel.verticalTotal != totalHeightUnits)
        m_viewModel.SetVerticalTotalRange (totalHeightUnits);
    const juce::Range<double> vertical { m_visibleArea.getY(), m_visibleArea.getBottom() };
    if (m_viewModel.verticalVisibleRange != vertical)
        m_viewModel.SetVerticalVisibleRange (vertical);

    const auto cursorImage = juce::ImageFileFormat::loadFrom (LyraxBinaryData::magnifier_cursor_png,
                                                               (size_t) LyraxBinaryData::magnifier_cursor_pngSize);
    m_zoomCursor = juce::MouseCursor (cursorImage, zoomCursorHotSpot, zoomCursorHotSpot);

    m_binMidiNotes = makeBinMidiNotes();

    m_timerUpdatePitchLayers.setCallback (
        [this] {
            // Stopping first makes the repeating timer fire once per start. If the editor was
            // hidden meanwhile, the rebuild stays pending, and becoming visible again can restart
            // the timer.
            m_timerUpdatePitchLayers.stopTimer();
            if (! isVisible())
                return;
            for (int index = 0; index < m_pitchModel.getState().getNumChildren(); ++index)
            {
                const auto name = m_pitchModel.getState().getChild (index).getProperty (IDs::GroupName).toString();
                // Each shown type goes through the same handler as a live visibility change, so a
                // rebuild and a user's toggle share one path.
                if (m_pitchModel.IsShowingSpectrogram (index))
                    onLayerVisibilityChanged (name, PitchModel::LayerType::Spectrogram, true);
                if (m_pitchModel.IsShowingNotes (index))
                    onLayerVisibilityChanged (name, PitchModel::LayerType::Notes, true);
                if (m_pitchModel.IsShowingMidi (index))
                    onLayerVisibilityChanged (name, PitchModel::LayerType::Midi, true);
            }
            m_layerRebuildPending = false;
        });

    // Registration comes after the ranges, cursor, note table and timer callback are ready, since
    // a notification may arrive from here on. The destructor must match each of these four calls.
    m_pitchModel.addListener (this);
    m_viewModel.listeners.add (this);
    m_playHeadState.listeners.add (this);
    m_songModel.addListener (this);

    lookAndFeelChanged();
}

NoteEditor::~NoteEditor()
{
    // A held press may still own an audition note and a ViewModel interaction, so it is ended
    // first, while the editor's state is intact. The timer stops next, so that no rebuild runs
    // during teardown.
    releaseHeldPress();
    m_timerUpdatePitchLayers.stopTimer();
    m_songModel.removeListener (this);
    m_viewModel.listeners.remove (this);
    m_playHeadState.listeners.remove (this);
    m_pitchModel.removeListener (this);

    for (auto& [type, gauge] : m_guiAttachments)
        removeChildComponent (gauge.get());
    // This is a plain pointer into layers owned by m_layers, so it is cleared before they are
    // destroyed.
    m_editingLayer = nullptr;
    // Undo actions refer to note layers and the undo manager outlives this editor, so the history
    // has to be dealt with before the layers go.
    forgetEditsOfLayers (m_layers);
}

void NoteEditor::sendHasResultsNotificaiton (bool hasLayers, bool hasShownLayers)
{
    m_listeners.call ([hasLayers, hasShownLayers] (Listener& l) { l.OnEditorHasResults (hasLayers, hasShownLayers); });
}

//==============================================================================
void NoteEditor::visibilityChanged()
{
    // A hidden editor keeps no pictures.
    if (! isVisible())
        m_canvas.release();

    // An editor that still has layers needs no rebuild; only an empty one that has just become
    // visible goes on.
    if (! isVisible() || ! m_layers.empty())
        return;

    auto anyShown = false;
    // The loop ends at the first group that shows anything, since one is enough to arm the timer.
    for (int index = 0; index < m_pitchModel.getState().getNumChildren() && ! anyShown; ++index)
        anyShown = m_pitchModel.IsShowingSpectrogram (index) || m_pitchModel.IsShowingNotes (index)
                   || m_pitchModel.IsShowingMidi (index);

    if (anyShown)
    {
        m_layerRebuildPending = true;
        m_timerUpdatePitchLayers.startTimer (layerRebuildDelayMs);
    }
}

void NoteEditor::lookAndFeelChanged() {}

void NoteEditor::paintOverChildren (juce::Graphics&) {}

//==============================================================================
juce::ApplicationCommandTarget* NoteEditor::getNextCommandTarget()
{
    // The search starts at the parent, so the editor never names itself as the next target. A null
    // result ends the command chain.
    return findParentComponentOfClass<juce::ApplicationCommandTarget>();
}

//==============================================================================
void NoteEditor::onActiveGroupChanged (juce::String) {}
void NoteEditor::onMidiPlayStateChanged (juce::String, bool) {}
void NoteEditor::onMidiVolumeChanged (juce::String, float) {}
void NoteEditor::onMidiPanChanged (juce::String, float) {}
void NoteEditor::onSelectedRangeChanged (const juce::Range<float>&) {}

void NoteEditor::onIsPlayingChanged (bool playing)
{
    if (playing)
        m_viewModel.updateVisibleRangeToShowTime (m_playHeadState.GetDisplayPlayheadTime(), false);
}

void NoteEditor::onKeySignaturesChanged()
{
    repaint();
}

//==============================================================================
juce::String NoteEditor::gaugeLabelForJob (const juce::String& jobType)
{
    if (jobType == "AudioToMidi")
        return "Extracting Drums";
    if (jobType == "Spectrogram")
        return "Computing Spectrogram";
    return jobType;
}

void NoteEditor::onJobAdded (const juce::String jobType, const juce::String track)
{
    // Track names are compared without case. Jobs of other tracks get no gauge here.
    if (! enabled || ! m_editingTrack.equalsIgnoreCase (track))
        return;

    const auto key = jobType.toStdString();
    // One gauge per job type: a further job of a shown type is counted, so that the
    // gauge stays until the last of them ends.
    if (m_guiAttachments.count (key) != 0)
    {
        ++m_runningJobs[key];
        return;
    }

    auto gauge = std::make_shared<ProgressGaugeGuiAttachment> (gaugeLabelForJob (jobType), nullptr);
    gauge->indeterminate = true;
    gauge->updateProgressBar();
    m_guiAttachments.emplace (key, gauge);
    m_runningJobs[key] = 1;
    AddGuiAttachment (gauge);
}

void NoteEditor::onJobRemoved (const juce::String jobType, const juce::String track)
{
    // Unlike adding, removal does not check `enabled`, so a gauge that is already up can still go
    // after the site is disabled.
    if (! m_editingTrack.equalsIgnoreCase (track))
        return;

    const auto key = jobType.toStdString();
    const auto found = m_guiAttachments.find (key);
    // Without a gauge for this type there is no count to lower, and indexing the map below would
    // create a stray entry.
    if (found == m_guiAttachments.end())
        return;

    // With two jobs of one type the count is 2: the first end lowers it to 1 and keeps the gauge,
    // the second reaches 0 and removes it.
    if (--m_runningJobs[key] > 0)
        return;

    // The gauge leaves the component before the map entry is erased, because erasing invalidates
    // `found` and drops the map's share of it.
    RemoveGuiAttachment (found->second);
    m_guiAttachments.erase (found);
    m_runningJobs.erase (key);
}

void NoteEditor::AddGuiAttachment (std::shared_ptr<GuiAttachment> attachment)
{
    // Only progress gauges are displayed; the cast turns any other attachment, or an empty
    // pointer, into null, which is ignored.
    auto* gauge = dynamic_cast<ProgressGaugeGuiAttachment*> (attachment.get());
    if (gauge == nullptr)
        return;
    gauge->setVisible (true);
    // addChildComponent leaves visibility as it is, so the gauge is made visible separately.
    addChildComponent (gauge);
    gauge->setTopLeftPosition (1, 2);
}

void NoteEditor::RemoveGuiAttachment (std::shared_ptr<GuiAttachment> attachment)
{
    auto* gauge = dynamic_cast<ProgressGaugeGuiAttachment*> (attachment.get());
    // The parent check makes a second removal, or one for a gauge placed elsewhere, do nothing.
    if (gauge != nullptr && gauge->getParentComponent() == this)
        removeChildComponent (gauge);
}
