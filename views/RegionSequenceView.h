#pragma once

#include "model/ViewModel.h"
#include "platform/arakit/EditorView.h"
#include "platform/arakit/RegionSequence.h"
#include "views/GrabbyPanAddin.h"
#include "views/PlaybackRegionView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

class WaveformCache;

/** The ARA workspace's row of the edited track: one box per clip (playback region) at
    its place on the shared time axis, filled with the clip's colour, with its waveform,
    its name and an outline that marks the clips the host selects. Shift+Ctrl or middle
    button drags pan the time axis.

    It keeps a PlaybackRegionView per region of its sequence and the largest end time of
    its regions, announced with a change message whenever it may have changed (the
    workspace is the only change listener). Owned by the workspace; the sequence and its
    regions must be alive while the row listens to them (the workspace drops the row when
    the host removes the sequence). Message thread only.
*/
class RegionSequenceView : public juce::Component,
                           public juce::ChangeBroadcaster,
                           private ViewModel::Listener,
                           private arakit::RegionSequenceListener,
                           private arakit::PlaybackRegionListener
{
public:
    /** The height of a name drawn in a clip, in pixels. */
    static constexpr float nameFontHeight = 12.0f;

    /** The text drawn in a clip whose audio cannot be read yet. */
    static constexpr const char* accessDisabledText = "Audio Access Disabled";

    RegionSequenceView (arakit::EditorView* editorView,
                        ViewModel& viewModel,
                        arakit::RegionSequence* regionSequence,
                        WaveformCache* waveformCache,
                        juce::Colour trackColour);
    ~RegionSequenceView() override;

    /** Makes the playback-region view of a region, replacing the one it had. */
    void createAndAddPlaybackRegionView (arakit::PlaybackRegion* region);

    arakit::RegionSequence* getRegionSequence() const noexcept { return m_regionSequence; }
    double getEndTime() const noexcept { return m_endTime; }
    juce::Colour getTrackColour() const noexcept { return m_trackColour; }

    /** The view of a region; null when the row has none. */
    PlaybackRegionView* getPlaybackRegionView (arakit::PlaybackRegion* region) const;

    /** The colour a clip is filled with: its own, else its sequence's, else `fallback`. */
    static juce::Colour clipColour (const arakit::PlaybackRegion& region, juce::Colour fallback);

    /** Black on bright colours, white on dark ones. */
    static juce::Colour textColourFor (juce::Colour clipColour);

    /** The name shown in a clip: the region's, else its audio modification's, else its
        audio source's, else empty. */
    static juce::String clipName (const arakit::PlaybackRegion& region);

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void onVisibleRangeChanged (const juce::Range<double>&) override {}

    void willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                             const arakit::RegionSequenceProperties& newProperties) override;
    void didAddPlaybackRegionToRegionSequence (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region) override;
    void willRemovePlaybackRegionFromRegionSequence (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region) override;

    void didUpdatePlaybackRegionProperties (arakit::PlaybackRegion* region) override;
    void willDestroyPlaybackRegion (arakit::PlaybackRegion* region) override;

    void paintRegion (juce::Graphics& g, PlaybackRegionView& view);
    void removePlaybackRegionView (arakit::PlaybackRegion* region);
    void updateEndTime();

    arakit::EditorView* m_editorView;
    ViewModel& m_viewModel;
    arakit::RegionSequence* m_regionSequence;
    WaveformCache* m_waveformCache;
    std::unordered_map<arakit::PlaybackRegion*, std::unique_ptr<PlaybackRegionView>> m_playbackRegionViews;
    double m_endTime = 0.0;
    juce::Colour m_trackColour;
    GrabbyPanAddin m_panAddin;
    bool m_pressRaisedInteraction = false; // the present press raised the ViewModel's interaction count

    JUCE_DECLARE_NON_COPYABLE (RegionSequenceView)
};
