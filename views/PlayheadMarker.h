#pragma once

#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The play-head pointer on the bar ruler: a flag in the play-head colour whose point
    shows the play head. Dragging it asks the host to move its play position.

    Owned by the ruler, which gives it its bounds; its horizontal place is a transform
    that placeAt sets. Message thread only.
*/
class PlayheadMarker : public juce::Component,
                       private ViewModel::Listener
{
public:
    /** `ruler` is the component the marker stands in (its parent); positions are taken
        across its width. Registers with the view model. */
    PlayheadMarker (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, juce::Component& ruler);
    ~PlayheadMarker() override;

    /** Moves the marker to `seconds` (taken at single precision) on the ruler: it is
        shown translated by x + 2 − half its width, x being the time's place across the
        ruler (0 while the visible length or the ruler's width is not positive). A time
        that cannot be placed hides it. Does nothing more when the place is unchanged. */
    void placeAt (double seconds);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    const juce::Path& getShape() const noexcept { return m_shape; }

private:
    void onVisibleRangeChanged (const juce::Range<double>& range) override;

    PlayHeadState& m_playHead;
    ViewModel& m_viewModel;
    SongDataModel& m_song;
    juce::Component& m_ruler;
    juce::Path m_shape;

    JUCE_DECLARE_NON_COPYABLE (PlayheadMarker)
};
