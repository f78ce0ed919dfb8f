#pragma once

#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"
#include "nonara/CaptureAudioOverlay.h"
#include "nonara/NonAraNoteEditor.h"
#include "nonara/TrackView.h"
#include "nonara/WaveformsViewNonAra.h"
#include "noteeditor/TrackHeader.h"
#include "views/AudioTrackHeader.h"
#include "views/BarTrack.h"
#include "views/EditorOverlayComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class NonAraGlobalState;

/** The area below the toolbar of the editor without ARA: the bar ruler over the lane of
    captured clips, the note editor with its header below, the zoom scrollbars, the
    timeline overlay with the play-head line, and the capture overlay on top while there
    is nothing to show or a capture is armed.

    It follows the track model (a clip added to the edited track gets a view in the lane),
    the lanes (the song's range becomes 0 to 1 s past the last clip end) and, every 16 ms,
    the play head (line and ruler marker; the view follows it unless a press is held).

    Owned by the non-ARA editor view; everything it is given outlives it. Message thread
    only.
*/
class WorkspaceComponentNonAra : public juce::Component,
                                 public juce::ChangeListener,
                                 public PitchModel::Listener,
                                 public ViewModel::Listener,
                                 private juce::Timer
{
public:
    /** Orders lanes and headers: by order (always 0 here), then by track name. */
    struct TrackViewKey
    {
        int order = 0;
        juce::String track;

        bool operator<(const TrackViewKey& other) const
        {
            if (order != other.order)
                return order < other.order;
            return track.compare (other.track) < 0;
        }
    };

    static constexpr int scrollbarSize = 12;
    static constexpr int leftColumnWidth = 146;
    static constexpr int rulerHeight = 35;
    static constexpr int laneHeight = 80;
    static constexpr int timerIntervalMs = 16;

    WorkspaceComponentNonAra (AppSettings& appSettings,
                              PlayHeadState& playHead,
                              ViewModel& viewModel,
                              PitchModel& pitchModel,
                              SongDataModel& songModel,
                              NonAraGlobalState& globalState,
                              NonAraNoteEditor::Parts noteEditorParts);
    ~WorkspaceComponentNonAra() override;

    /** Makes the lane and the header of a track, once. */
    void addTrack (const juce::String& track);

    /** Enables the working parts when the note editor shows layers and disables them
        otherwise; with nothing to show the capture instructions appear. */
    void EditorHasResults (bool hasLayers);

    /** The track whose clips the lane shows; the view sets it. */
    juce::String editingTrack;

    NonAraNoteEditor& getNoteEditor() noexcept { return *m_noteEditor; }
    NonAraNoteEditor::Header& getNoteEditorHeader() noexcept { return *m_noteEditorHeader; }
    CaptureAudioOverlay& getCaptureOverlay() noexcept { return m_captureOverlay; }
    WaveformsViewNonAra& getLaneContainer() noexcept { return m_lanesView; }
    BarTrack& getRuler() noexcept { return m_ruler; }
    EditorOverlayComponent& getTimelineOverlay() noexcept { return m_overlay; }
    const std::map<TrackViewKey, std::unique_ptr<TrackView>>& getLanes() const noexcept { return m_lanes; }
    const std::map<TrackViewKey, std::unique_ptr<AudioTrackHeader>>& getTrackHeaders() const noexcept { return m_headers; }
    juce::Component& getHorizontalScrollbar() noexcept { return *m_horizontalScrollbar; }
    juce::Component& getVerticalScrollbar() noexcept { return *m_verticalScrollbar; }
    juce::Component& getBarsHeader() noexcept { return m_barsHeader; }

    /** One play-head step, as the 16 ms timer runs it. */
    void timerCallback() override;

    void onClipAdded (const juce::String track, const juce::String clip, double start, double end) override;
    void onVisibleRangeChanged (const juce::Range<double>& range) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

private:
    void setWorkingPartsEnabled (bool enabled);

    AppSettings& m_appSettings;
    PlayHeadState& m_playHead;
    ViewModel& m_viewModel;
    PitchModel& m_pitchModel;
    SongDataModel& m_songModel;
    BarTrack m_ruler;
    TrackHeader m_barsHeader;
    WaveformsViewNonAra m_lanesView;
    std::unique_ptr<NonAraNoteEditor> m_noteEditor;
    std::unique_ptr<NonAraNoteEditor::Header> m_noteEditorHeader;
    NonAraGlobalState& m_globalState;
    EditorOverlayComponent m_overlay;
    std::unique_ptr<juce::Component> m_horizontalScrollbar;
    std::unique_ptr<juce::Component> m_verticalScrollbar;
    CaptureAudioOverlay m_captureOverlay;
    double m_lastPlayheadTime = 0.0;
    WaveformCacheNonAra& m_cache;
    std::map<TrackViewKey, std::unique_ptr<AudioTrackHeader>> m_headers;
    std::map<TrackViewKey, std::unique_ptr<TrackView>> m_lanes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceComponentNonAra)
};
