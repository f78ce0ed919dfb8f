#pragma once

#include "model/PitchModel.h"
#include "model/ViewModel.h"
#include "nonara/ClipView.h"
#include "views/GrabbyPanAddin.h"
#include "views/waveform/WaveformCacheNonAra.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** One lane of the capture workspace: the captured clips of a track over the visible
    time range, each a coloured block with the waveform of its file, its "CLIP" label and
    an outline that shows the selection.

    A left click selects the clip under the mouse (Shift adds it; empty space clears the
    selection); a right click on a clip opens the clip menu, whose "Delete Clip(s)"
    removes every selected clip of the lane from the track model. Shift+Ctrl+drag or a
    middle-button drag pans the time axis. Clips that lie off screen let go of their
    waveform data at every paint.

    Sends a change message whenever its clips change (the workspace then updates the
    song's range). Owned by the workspace; listens to the ViewModel and the PitchModel,
    which outlive it. Message thread only.
*/
class TrackView : public juce::Component,
                  public juce::ChangeBroadcaster,
                  public ViewModel::Listener,
                  public PitchModel::Listener
{
public:
    TrackView (const juce::String& trackName,
               ViewModel& viewModel,
               PitchModel& pitchModel,
               WaveformCacheNonAra& cache,
               juce::Colour colour);
    ~TrackView() override;

    /** Adds the view of a clip; `file` is its capture file, or an empty file when its
        name cannot be one. */
    void AddClip (const juce::File& file, const juce::String& clip, double start, double end);

    /** Destroys the first clip view of that name; nothing when there is none. */
    void RemoveClip (const juce::String& clip);

    /** The index of the last clip (in adding order) that holds `seconds`, or -1. */
    int findClipAt (double seconds) const;

    /** Gives the lane and every clip of another colour the colour. */
    void setLaneColour (juce::Colour colour);

    const juce::String& getTrackName() const noexcept { return m_trackName; }
    const std::vector<std::unique_ptr<ClipView>>& getClips() const noexcept { return m_clips; }
    double getLargestClipEnd() const noexcept { return m_largestClipEnd; }
    juce::Colour getLaneColour() const noexcept { return m_colour; }

    /** The text colour over a clip of that colour: black over bright colours, white
        otherwise. */
    static juce::Colour textColourFor (juce::Colour clipColour);

    static constexpr const char* missingAudioText = "Captured Audio not found";
    static constexpr const char* clipLabel = "CLIP";
    static constexpr const char* menuTitle = "Clip Menu";
    static constexpr const char* deleteItemText = "Delete Clip(s)";
    static constexpr int deleteItemId = 2;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void onClipRemoved (const juce::String track, const juce::String clip) override;

private:
    double timeAt (float x) const;
    void paintClip (juce::Graphics& g, ClipView& clip);
    void clipsChanged();
    void showClipMenu();
    void deleteSelectedClips();

    std::vector<std::unique_ptr<ClipView>> m_clips;
    juce::String m_trackName;
    ViewModel& m_viewModel;
    PitchModel& m_pitchModel;
    WaveformCacheNonAra& m_cache;
    double m_largestClipEnd = 0.0;
    juce::Colour m_colour;
    GrabbyPanAddin m_pan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackView)
};
