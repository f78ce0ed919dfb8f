#pragma once

#include "base/LambdaTimer.h"
#include "base/OrderedListenerList.h"
#include "editor/NoteEditorInterface.h"
#include "editor/NoteEditorListener.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"
#include "noteeditor/NoteEditorCanvas.h"
#include "noteeditor/NoteEditorHeaderHost.h"
#include "ui/ProgressMonitorSite.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class NoteEditorHeaderInterface;
class NoteLayer;
class SpectrogramGaborator;
class ViewScrollbarWithZoom;
class ViewableLayer;

/** The MIDI notes of the nine compact drum lanes, top to bottom: crash, ride, open
    hi-hat, closed hi-hat, high tom, mid tom, low tom, snare, kick. */
namespace LyraxMidiRows
{
inline constexpr std::array<int, 9> drumNotes { 49, 51, 46, 42, 50, 47, 43, 38, 36 };

/** The lane of a note in the compact layout, or -1 when it has none. */
int laneOfNote (int note) noexcept;
} // namespace LyraxMidiRows

/** The lower half of both editor views: the layers of the edited track's clips (their
    constant-Q spectrograms, activation images and note layers) over the shared time
    axis and a vertical axis of 792 editor units, either 88 pitch rows of 9 units (MIDI
    notes 108 at the top down to 21) or nine compact drum lanes of 88 units.

    Editor units: 0 to 100 across cover the whole song (the ViewModel's total range), 0
    to 792 down the pitch axis, one unit per band of the spectrogram's 108 bands per
    octave. The horizontal part of the visible area mirrors the ViewModel's visible time
    range; drawing and hit tests along time use that range directly.

    It follows the PitchModel for the edited track (results, jobs, visibility, clips),
    the ViewModel's visible ranges, the play head and the song's key signatures, and
    tells its listeners (the editor view) whether it has anything to show. One per
    editor window, built by the editor shell; message thread only.
*/
class NoteEditor : public juce::Component,
                   public juce::ApplicationCommandTarget,
                   public PitchModel::Listener,
                   public ViewModel::Listener,
                   public PlayHeadState::Listener,
                   public SongDataModel::Listener,
                   public juce::TooltipClient,
                   public ProgressMonitorSite,
                   public NoteEditorInterface,
                   public NoteEditorHeaderHost
{
public:
    using Listener = NoteEditorListener;

    /** The content in editor units. */
    static constexpr double totalWidthUnits = 100.0;
    static constexpr double totalHeightUnits = 792.0;
    static constexpr double pitchRowUnits = 9.0;
    static constexpr double drumLaneUnits = 88.0;
    static constexpr int numPitchRows = 88;
    static constexpr int numDrumLanes = 9;
    static constexpr int noNote = -99;
    /** Period of the one-shot layer rebuild after the editor became visible. */
    static constexpr int layerRebuildDelayMs = 300;

    NoteEditor (PlayHeadState& playHeadState, PitchModel& pitchModel, ViewModel& viewModel, SongDataModel& songModel,
                AppSettings& appSettings, juce::ApplicationCommandManager& commandManager,
                juce::UndoManager& undoManager, juce::MidiKeyboardState& keyboardState, bool isAra);
    ~NoteEditor() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Tells every listener whether the editor has layers and shown layers. */
    void sendHasResultsNotificaiton (bool hasLayers, bool hasShownLayers);

    //==============================================================================
    // Tracks and layers

    void EditTrack (juce::String track);
    void EditClip (juce::String clip);
    void ShowLayer (juce::String name);
    void HideLayer (juce::String name);
    void RemoveLayer (juce::String name);
    void RenameTrack (const juce::String& oldName, const juce::String& newName);

    /** Makes a note layer the editing layer; an empty pointer clears it, a layer that is
        not a note layer is ignored. */
    void setEditingLayer (std::shared_ptr<ViewableLayer> layer);
    /** Whether the track part of a layer name is the edited track, ignoring case. */
    bool isEditingTrack (const juce::String& name) const;
    /** The track and clip part of a layer name, joined by "|". */
    static juce::String getCombinedNameFromLayerName (const juce::String& name);

    void addSpectrogramLayer (juce::String base, std::shared_ptr<SpectrogramGaborator> spectrogram, bool show);
    void addLayersForPitchResults (juce::String base, AAudioToPitch::OutputResults& results, bool showNotes,
                                   bool showMidi);

    //==============================================================================
    // Axes and rows

    bool IsDrumEditingContext() const override;
    bool IsCompactDrumRows() const override;
    juce::Range<double> GetSavedPitchRange() const override { return m_savedPitchRange; }
    float getHeightOfNoteRow() override;
    int GetMidiNoteForDisplayRow (int row) const override;
    int GetDisplayRowAtY (float y) const override;
    void SetVisibleArea (juce::Rectangle<double> area);
    void SetCompactDrumRows (bool on) override;
    void updateDrumRowLayout();
    void autoFitMidiNotes();
    void RestoreFullMidiVerticalRange (juce::Range<double> range);
    void AttachScrollbars (ViewScrollbarWithZoom* horizontal, ViewScrollbarWithZoom* vertical);
    void updateVerticalScrollbar();
    void SetHoveredDrumRow (int y) override;

    /** Zooms both axes about the zoom reference time and the unit under the last mouse
        position; factors are clamped, the vertical one held at 1 in compact lanes. */
    void setZoomFactor (double zx, double zy);

    /** Attaches the header column (may be null): it is asked to repaint when the rows
        change, follows the mouse y, and its context menu gets the editor's item. */
    void SetHeader (NoteEditorHeaderInterface* header);

    //==============================================================================
    // Conversions between the axes and the component's pixels

    /** x of a timeline time: width × (t − visible start) / visible span; 0 when the span
        is not positive. Times are taken in single precision first. */
    float timeToX (double seconds) const;
    /** The timeline time at x; the visible start when the width is not positive. */
    double xToTime (float x) const;
    /** y of an editor unit; 0 when the visible height is not positive. */
    float unitToY (double unit) const override;
    /** The editor unit at y; 0 when the note area has no height. */
    double yToUnit (float y) const override;

    //==============================================================================
    // What the layers and the views read

    NoteLayer* getEditingLayer() const noexcept { return m_editingLayer; }
    const std::vector<std::shared_ptr<ViewableLayer>>& getLayers() const noexcept { return m_layers; }
    const std::vector<std::shared_ptr<ViewableLayer>>& getShownLayers() const noexcept { return m_shownLayers; }
    std::shared_ptr<ViewableLayer> findLayer (const juce::String& name) const;
    const juce::String& getEditingTrack() const noexcept override { return m_editingTrack; }
    juce::Rectangle<double> getVisibleArea() const noexcept { return m_visibleArea; }
    juce::Rectangle<int> getNoteArea() const noexcept { return m_noteArea; }
    double getZoomFactorX() const noexcept { return m_zoomFactorX; }
    double getZoomFactorY() const noexcept { return m_zoomFactorY; }
    bool getCompactDrumRowsSetting() const noexcept { return m_compactDrumRows; }
    bool isDrumLayoutActive() const noexcept { return m_drumLayoutActive; }
    int getHoveredDrumRow() const noexcept override { return m_hoveredDrumRow; }
    bool isShowingKeyShading() const noexcept { return m_showKeyShading; }
    bool isVelocityToolMode() const noexcept { return m_velocityToolMode; }
    bool isLayerRebuildPending() const noexcept { return m_layerRebuildPending; }
    bool isLayerRebuildTimerRunning() const noexcept { return m_timerUpdatePitchLayers.isTimerRunning(); }
    const std::vector<int>& getBinMidiNotes() const noexcept { return m_binMidiNotes; }
    const std::map<std::string, std::shared_ptr<GuiAttachment>>& getGuiAttachments() const noexcept
    {
        return m_guiAttachments;
    }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return m_commandManager; }
    ViewModel& getViewModel() noexcept { return m_viewModel; }
    PitchModel& getPitchModel() noexcept { return m_pitchModel; }
    PlayHeadState& getPlayHeadState() noexcept { return m_playHeadState; }
    const juce::MouseCursor& getZoomCursor() const noexcept { return m_zoomCursor; }

    //==============================================================================
    // NoteEditorHeaderHost: what the header and its column ask of the editor beside them

    bool isAraMode() const override { return m_isAra; }
    AppSettings& getAppSettings() override { return m_appSettings; }
    juce::Result SaveMidiInTrack (juce::File file) override;
    double getTotalVerticalEnd() const override { return m_totalArea.getBottom(); }
    void NotifyEditorMouseDown() override;
    bool SelectNotesOfRow (int midiNote) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    //==============================================================================
    // Undo and redo of note edits

    void PerformUndoRedo (bool undo) override;
    void RefreshNoteLayersAfterUndoRedo();
    /** Marks the editing layer's track as edited by hand at its first edit, inside the
        current transaction; later edits add nothing. */
    void SetDocAsDirty();

    //==============================================================================
    // juce::Component

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;

    //==============================================================================
    // juce::ApplicationCommandTarget (NoteEditorCommands.cpp): the tools, the view
    // commands, and the note and editing commands that the editing layer runs.

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;
    bool HandlesCommand (int commandId) override;

    //==============================================================================
    // PitchModel::Listener

    void onActiveGroupChanged (juce::String track) override;
    void onGroupRenamed (juce::String oldName, juce::String newName) override;
    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType type, bool visible) override;
    void onClipRemoved (const juce::String track, const juce::String clip) override;
    void onClipColorChanged (const juce::String track, const juce::String clip, juce::Colour colour) override;
    void onClipStartTimeChanged (const juce::String track, const juce::String clip, double previousStart, double start,
                                 double end) override;
    void onClipSubsectionStartTimeChanged (const juce::String track, const juce::String clip, double a, double b,
                                           double c) override;
    void onClipRenamed (const std::string track, const std::string oldClip, const std::string newClip) override;
    void onPitchResultsGenerated (juce::String base, bool showMidi, bool showNotes) override;
    void onPitchNotesReanalyzed (const juce::String base) override;
    void onSpectrogramResults (juce::String base, std::shared_ptr<SpectrogramGaborator> spectrogram,
                               bool show) override;
    void onAlgorithmChanged (const juce::String track, const juce::String algorithm) override;
    void onNotesRegnerated (const juce::String track, const juce::String clip) override;
    void onPitchAlgoParamChanged (juce::String track, PitchModel::LayerType layer, PitchModel::AlgoParamId id,
                                  float value, juce::String text) override;
    void onOtherParamChanged (PitchModel::OtherParamId id, float value, juce::String text) override;
    void onMidiPlayStateChanged (juce::String track, bool on) override;
    void onMidiVolumeChanged (juce::String track, float volume) override;
    void onMidiPanChanged (juce::String track, float pan) override;
    void onJobAdded (const juce::String jobType, const juce::String track) override;
    void onJobRemoved (const juce::String jobType, const juce::String track) override;
    using ProgressMonitorSite::onJobAdded;
    using ProgressMonitorSite::onJobRemoved;

    //==============================================================================
    // ViewModel::Listener, PlayHeadState::Listener, SongDataModel::Listener

    void onVisibleRangeChanged (const juce::Range<double>& range) override;
    void onSelectedRangeChanged (const juce::Range<float>& range) override;
    void onVerticalVisibleRangeChanged (const juce::Range<double>& range) override;
    void onIsPlayingChanged (bool playing) override;
    void onKeySignaturesChanged() override;

    //==============================================================================
    // Navigation and the mouse (NoteEditorMouse.cpp). Disabled editors ignore the mouse.

    /** A remembered zoom: the visible area (editor units) and time range (seconds). */
    struct ZoomStackEntry
    {
        juce::Rectangle<double> area;
        juce::Range<double> range;
    };
    /** The zoom stack keeps this many entries; pushing more drops the oldest. */
    static constexpr size_t zoomStackLimit = 11;

    void pushZoomAreaToStack (juce::Rectangle<double> area, juce::Range<double> range);
    /** Goes back to the last remembered zoom; nothing when the stack is empty. */
    void RestoreLastZoomFromStack();
    const std::vector<ZoomStackEntry>& getZoomStack() const noexcept { return m_zoomStack; }

    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Sounds one note on the on-screen keyboard (channel 10 for drums, else 1) until
        the next one or the release of the left button; notes outside 0 .. 127 only
        silence the sounding one. */
    void PlayClickedMidiNote (int note);
    int getAuditionNote() const noexcept { return m_auditionNote; }
    int getAuditionChannel() const noexcept { return m_auditionChannel; }

    /** The gesture of the last left press: 0 the editing layer, 1 pan, 3 zoom band. */
    int getMouseMode() const noexcept { return m_mouseMode; }
    bool isRubberBandActive() const noexcept { return m_rubberBandActive; }
    juce::Rectangle<int> getRubberBand() const noexcept { return m_rubberBand; }

    //==============================================================================
    // juce::TooltipClient: the row under the mouse, and the velocity of the note there

    juce::String getTooltip() override;

    //==============================================================================
    // ProgressMonitorSite: the gauges of the edited track's jobs

    void AddGuiAttachment (std::shared_ptr<GuiAttachment> attachment) override;
    void RemoveGuiAttachment (std::shared_ptr<GuiAttachment> attachment) override;

    /** The results' "note" activation matrix when it holds every value its size
        promises; results from hosts and archives may carry one that does not. */
    static std::shared_ptr<Block2d<float>> wholeNoteMatrix (const AAudioToPitch::OutputResults& results);

    /** The label of the gauge of a job type. */
    static juce::String gaugeLabelForJob (const juce::String& jobType);

private:
    using ShownList = std::vector<std::shared_ptr<ViewableLayer>>;

    bool isShown (const ViewableLayer* layer) const;
    int editedTrackIndex() const;
    juce::Colour colourForClip (int trackIndex, const AAudioToPitch::OutputResults& results) const;
    std::shared_ptr<APitchActivationsToNotes> makeDrumDecoder (int trackIndex,
                                                               const AAudioToPitch::OutputResults& results) const;
    std::shared_ptr<APitchActivationsToNotes> makePitchedDecoder (int trackIndex) const;
    void applyPitchedConfiguration (APitchActivationsToNotes& decoder, int trackIndex) const;
    void giveEditorToolTo (NoteLayer& layer) const;
    void chooseTool (int tool);
    /** Clears the undo history when a note layer is among the layers going: its actions
        refer to the layer. */
    void forgetEditsOfLayers (const std::vector<std::shared_ptr<ViewableLayer>>& going);
    void bindResults (NoteLayer& layer, const AAudioToPitch::OutputResults& results);
    void fitVerticalViewToNewLayer (NoteLayer& layer);
    void setVerticalVisibleRangeIfDifferent (juce::Range<double> range);
    void rebuildShownLayers();
    void repaintHeaderPiano();
    double zoomReferenceTime() const;
    /** Scales the visible time range about t to `newSpan` seconds; an empty range gets
        the new span centred on t. */
    void scaleVisibleRangeAbout (double t, double newSpan);
    void zoomTimeAbout (double t, double factor);
    bool isEnabledWithParents() const;
    void dispatchToEditingLayer (const juce::MouseEvent& event, int stage);
    void updateRubberBand (const juce::MouseEvent& event);
    void finishRubberBandZoom (const juce::MouseEvent& event);
    void clearSelectedRange();
    /** Ends what a press started that must not outlive the editor's state: the audition
        note and the interaction this editor holds in the ViewModel. */
    void releaseHeldPress();
    void paintZoomBand (juce::Graphics& g);
    void paintSelectionBand (juce::Graphics& g, NoteLayer& layer);

    /** Fills `key` with what the background and the images would show at this pixel scale. */
    void describeBackdrop (NoteEditorCanvas::Key& key, float scale);
    void describeImages (std::vector<NoteEditorCanvas::ImageDraw>& draws);
    void paintBackground (juce::Graphics& g, NoteEditorCanvas* backdrop);
    /** Fills the lanes' base colour wherever the lanes drawn over it do not cover it. */
    void fillAroundLanes (juce::Graphics& g, float rowHeight);
    /** The physical rows a lane's opaque fill covers whole at `scale`, taken one row
        inside its edges so that rounding never counts a partly covered row. */
    juce::Range<int> rowsCoveredByLane (int lane, float rowHeight, float scale) const;
    /** Whether `paintBackground` starts by filling everything with an opaque colour
        (the lanes and plain black do; the key shading fills the pitch rows only). */
    bool backgroundFillsAll() const;
    /** Draws the image layers; spectrograms go straight onto the kept backdrop when
        `backdrop` is given (`g` then draws on that backdrop, unclipped). */
    void paintImages (juce::Graphics& g, const std::vector<NoteEditorCanvas::ImageDraw>& draws, NoteEditorCanvas* backdrop);
    /** Paints the background and images from the kept picture, and the notes over it. */
    void paintKeptPictures (juce::Graphics& g, float scale);
    /** Draws the clip boundaries and the notes; drum markers go onto `canvas` when given. */
    void paintLayersNotes (juce::Graphics& g, NoteEditorCanvas* canvas);
    void paintNotesOf (juce::Graphics& g, NoteLayer& layer, bool dimmed, NoteEditorCanvas* canvas);

    PlayHeadState& m_playHeadState;
    PitchModel& m_pitchModel;
    ViewModel& m_viewModel;
    SongDataModel& m_songModel;
    AppSettings& m_appSettings;
    juce::UndoManager& m_undoManager;
    juce::Rectangle<double> m_totalArea { 0.0, 0.0, totalWidthUnits, totalHeightUnits };
    juce::Rectangle<double> m_visibleArea { 0.0, 0.0, totalWidthUnits, totalHeightUnits };
    juce::Rectangle<int> m_noteArea;
    double m_zoomFactorX = 1.0;
    double m_zoomFactorY = 1.0;
    juce::Range<double> m_visibleTimeRange;
    juce::String m_editingTrack;
    std::vector<std::shared_ptr<ViewableLayer>> m_layers;
    ShownList m_shownLayers;
    NoteLayer* m_editingLayer = nullptr;
    std::vector<int> m_binMidiNotes;
    int m_hoveredDrumRow = -1;
    bool m_compactDrumRows = true;
    bool m_drumLayoutActive = false;
    juce::Range<double> m_savedPitchRange;
    NoteEditorHeaderInterface* m_header = nullptr;
    bool m_showKeyShading = true;
    bool m_velocityToolMode = false;
    int m_mouseTool = 0;
    std::vector<ZoomStackEntry> m_zoomStack;
    juce::Point<int> m_mouseDownPos;
    juce::Rectangle<int> m_rubberBand;
    bool m_rubberBandActive = false;
    juce::MouseCursor m_zoomCursor;
    juce::Rectangle<double> m_panStartArea;
    double m_panStartTime = 0.0;
    juce::Point<int> m_lastMousePos;
    int m_mouseMode = 0;
    /** A left press went to a gesture that its release ends. */
    bool m_leftGestureActive = false;
    /** This editor holds one of the ViewModel's user interactions (a press not yet released). */
    bool m_holdsInteraction = false;
    int m_auditionNote = noNote;
    int m_auditionChannel = 1;
    ViewScrollbarWithZoom* m_horizontalScrollbar = nullptr;
    ViewScrollbarWithZoom* m_verticalScrollbar = nullptr;
    juce::MidiKeyboardState& m_keyboardState;
    std::map<std::string, std::shared_ptr<GuiAttachment>> m_guiAttachments;
    /** Jobs of each shown type still running, so that the one gauge of a type goes only
        with the last of them. */
    std::map<std::string, int> m_runningJobs;
    bool m_isAra;
    juce::ApplicationCommandManager& m_commandManager;
    LambdaTimer m_timerUpdatePitchLayers;
    bool m_layerRebuildPending = false;
    int m_midiExportRange = 0;
    int m_midiExportItems = 0x200;
    lyrax::OrderedListenerList<Listener> m_listeners;
    NoteEditorCanvas m_canvas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteEditor)
};
