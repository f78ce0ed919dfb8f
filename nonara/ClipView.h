#pragma once

#include "views/waveform/Renderer.h"
#include "views/waveform/WaveformCacheNonAra.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One captured clip in its lane: where it lies on the host timeline, whether it is
    selected, and the waveform of its WAV file, drawn by the lane.

    It has no component of its own; the lane paints it and repaints when the waveform
    changes. A clip whose name could not be a capture file has no source and draws as
    missing audio. Owned by its lane (TrackView). Message thread only.
*/
class ClipView : public juce::ChangeListener,
                 public juce::SettableTooltipClient
{
public:
    /** @param file  the clip's capture file; an empty file for a name that is none
        @param lane  the component that draws the clip; outlives it */
    ClipView (const juce::File& file,
              const juce::String& clipName,
              double startSeconds,
              double endSeconds,
              WaveformCacheNonAra& cache,
              juce::Component& lane,
              juce::Colour colour);
    ~ClipView() override;

    /** Whether the clip's audio is missing or unreadable. */
    bool isAudioMissing() const;

    /** Lets go of the waveform data held for drawing. */
    void releaseDrawingData();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const juce::String filePath;
    const juce::String clipName;
    const double start;
    const double end;
    WaveformCacheNonAra& cache;
    std::shared_ptr<lyrax::waveform::Source> source; // null when the name is no capture file
    std::unique_ptr<lyrax::waveform::Renderer> renderer;
    juce::Component& lane;
    bool selected = false;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE (ClipView)
};
