#pragma once

#include "platform/arakit/AudioSource.h"
#include "platform/arakit/EditorView.h"
#include "platform/arakit/PlaybackRegion.h"
#include "views/waveform/Renderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class RegionSequenceView;
class WaveformCache;

/** One clip of the workspace's track row: the companion of a playback region (not a
    component). It owns the renderer that draws the clip's waveform into the row, keeps
    the waveform source of the clip's audio source, follows whether the host selects the
    clip, and asks the row to repaint when the waveform data, the sample access, the
    region's content or its drawn properties change.

    Owned by its RegionSequenceView, which it must not outlive. Message thread only.
*/
class PlaybackRegionView : public juce::ChangeListener,
                           public juce::SettableTooltipClient,
                           private arakit::AudioSourceListener,
                           private arakit::PlaybackRegionListener,
                           private arakit::EditorView::Listener
{
public:
    /** @param editorView      the host's editor view whose selection it follows; may be null
        @param waveformCache   where the clip's waveform comes from; may be null (no waveform)
        @param owner           the row that paints the clip
        @param trackColour     the row's colour, the clip's colour when neither the region
                               nor its sequence has one */
    PlaybackRegionView (arakit::EditorView* editorView,
                        arakit::PlaybackRegion* playbackRegion,
                        WaveformCache* waveformCache,
                        RegionSequenceView* owner,
                        juce::Colour trackColour);
    ~PlaybackRegionView() override;

    arakit::PlaybackRegion* getPlaybackRegion() const noexcept { return m_playbackRegion; }
    lyrax::waveform::Source* getSource() const noexcept { return m_source.get(); }
    lyrax::waveform::Renderer& getRenderer() noexcept { return m_renderer; }
    bool isSelected() const noexcept { return m_isSelected; }
    juce::Colour getTrackColour() const noexcept { return m_trackColour; }

    /** The waveform source has new data. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void didEnableAudioSourceSamplesAccess (arakit::AudioSource*, bool enable) override;
    void willUpdatePlaybackRegionProperties (arakit::PlaybackRegion*, const arakit::PlaybackRegionProperties& newProperties) override;
    void didUpdatePlaybackRegionContent (arakit::PlaybackRegion*, arakit::ContentUpdateScopes) override;
    void onNewSelection (const arakit::ViewSelection& selection) override;

    void repaintOwner();

    arakit::EditorView* m_editorView;
    arakit::PlaybackRegion* m_playbackRegion;
    WaveformCache* m_waveformCache;
    std::shared_ptr<lyrax::waveform::Source> m_source;
    lyrax::waveform::Renderer m_renderer;
    RegionSequenceView* m_owner;
    bool m_isSelected = false;
    juce::Colour m_trackColour;

    JUCE_DECLARE_NON_COPYABLE (PlaybackRegionView)
};
