/*
 * Draws a track's clips as blocks placed by the view model's visible range, and turns presses into
 * selection, panning and the clip menu. Painting and hit testing share one linear mapping between
 * seconds and pixels. Adding or removing a view ends in clipsChanged, which tells the change
 * listeners. A menu deletion goes to the pitch model first, and its onClipRemoved call then
 * destroys the view here.
 */
#include "nonara/TrackView.h"

#include "ui/LyraxColourIds.h"

#include <cmath>

namespace
{
constexpr float missingTextHeight = 16.0f;
constexpr float labelHeight = 12.0f;
constexpr juce::uint8 waveformAlpha = 0xcc;

/** Pixels far outside any screen are held here before they become integers. */
constexpr double farthestPixel = 1.0e7;

// Deep zoom can push an edge past the int range: 600 s at 1000 pixels per 0.00001 s is 6e10, which
// is held at 1e7 so that rounding stays defined.
double clampPixel (double x)
{
    return juce::jlimit (-farthestPixel, farthestPixel, x);
}
} // namespace

TrackView::TrackView (const juce::String& trackName,
                      ViewModel& viewModel,
                      PitchModel& pitchModel,
                      WaveformCacheNonAra& cache,
                      juce::Colour colour)
    : m_trackName (trackName),
      m_viewModel (viewModel),
      m_pitchModel (pitchModel),
      m_cache (cache),
      m_colour (colour),
      m_pan (*this, viewModel)
{
    m_viewModel.listeners.add (this);
    m_pitchModel.addListener (this);
}

TrackView::~TrackView()
{
    m_viewModel.listeners.remove (this);
    m_pitchModel.removeListener (this);
    // m_clips is the first member and would be destroyed last, so the views go here, while the
    // lane they refer to is still whole.
    while (! m_clips.empty())
        m_clips.pop_back();
}

//==============================================================================
void TrackView::AddClip (const juce::File& file, const juce::String& clip, double start, double end)
{
    m_clips.push_back (std::make_unique<ClipView> (file, clip, start, end, m_cache, *this, m_colour));
    clipsChanged();
}

void TrackView::RemoveClip (const juce::String& clip)
{
    const auto found = std::find_if (m_clips.begin(), m_clips.end(), [&] (const auto& c) { return c->clipName == clip; });
    if (found == m_clips.end())
        return;

    m_clips.erase (found);
    clipsChanged();
}

void TrackView::clipsChanged()
{
    // Recomputed from zero because a removal can lower the maximum; an empty lane gives 0. It is
    // stored before the message goes out, since listeners read getLargestClipEnd.
    m_largestClipEnd = 0.0;
    for (const auto& clip : m_clips)
        m_largestClipEnd = std::max (m_largestClipEnd, clip->end);

    sendChangeMessage();
    repaint();
}

void TrackView::onClipRemoved (const juce::String track, const juce::String clip)
{
    if (track == m_trackName)
        RemoveClip (clip);
}

int TrackView::findClipAt (double seconds) const
{
    // Runs backwards because paint draws in adding order, so the last match is the one on top. The
    // end is exclusive: with clips 0-2 and 2-4, second 2.0 hits the latter.
    for (auto i = (int) m_clips.size(); --i >= 0;)
        if (m_clips[(size_t) i]->start <= seconds && seconds < m_clips[(size_t) i]->end)
            return i;
    return -1;
}

void TrackView::setLaneColour (juce::Colour colour)
{
    // Kept for clips added later, which AddClip gives this colour.
    m_colour = colour;
    for (auto& clip : m_clips)
    {
        if (clip->colour != colour)
        {
            clip->colour = colour;
            repaint();
        }
    }
}

juce::Colour TrackView::textColourFor (juce::Colour clipColour)
{
    const auto r = clipColour.getFloatRed();
    const auto g = clipColour.getFloatGreen();
    const auto b = clipColour.getFloatBlue();
    // The weights add up to 1, so the result lies between 0 and 1. Pure red gives about 0.49 and
    // white text, pure green about 0.83 and black text.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

//==============================================================================
void TrackView::paint (juce::Graphics& g)
{
    for (auto& clip : m_clips)
        paintClip (g, *clip);
}

void TrackView::paintClip (juce::Graphics& g, ClipView& clip)
{
    const auto visible = m_viewModel.visibleRange;
    const auto length = visible.getLength();
    const auto width = (double) getWidth();

    // With 2-6 s visible over 800 pixels, a clip at 3-5 s spans 200 to 600. An empty range gives 0
    // instead of dividing by zero.
    const auto x1 = length > 0.0 ? clampPixel ((clip.start - visible.getStart()) * width / length) : 0.0;
    const auto x2 = length > 0.0 ? clampPixel ((clip.end - visible.getStart()) * width / length) : 0.0;

    if (! (length > 0.0) || x2 <= 0.0 || x1 >= width)
    {
        clip.releaseDrawingData();
        return;
    }

    const auto height = (float) getHeight();
    const juce::Rectangle<float> area ((float) x1, 0.0f, (float) (x2 - x1), height);
    // Outside the area being redrawn but still on screen, so the drawing data is kept.
    if (! g.getClipBounds().toFloat().intersects (area))
        return;

    g.setColour (clip.colour);
    g.fillRect (area);

    const auto left = juce::roundToInt (x1);
    // The width comes from two rounded edges, so clips that meet in time also meet in pixels: 10.4
    // to 20.6 becomes 10 to 21.
    const juce::Rectangle<int> rounded (left, 0, juce::roundToInt (x2) - left, getHeight());
    const auto textColour = textColourFor (clip.colour);

    if (clip.isAudioMissing())
    {
        g.setColour (clip.colour);
        g.fillRect (rounded);
        g.setColour (textColour);
        g.setFont (missingTextHeight);
        g.drawFittedText (missingAudioText, rounded, juce::Justification::centred, 1);
    }
    else
    {
        const auto lane = getLocalBounds().toFloat();
        // Seconds from the clip's own start, cut to the visible part: a clip at 1-8 s under a 2-6
        // s view draws 1 to 5. The outer max keeps the end from falling before the start.
        const auto start = std::max (visible.getStart(), clip.start) - clip.start;
        const auto end = std::max (std::min (std::max (clip.end, clip.start), visible.getEnd()) - clip.start, start);
        g.setColour (textColour.withAlpha (waveformAlpha));
        clip.renderer->draw (g, *clip.source, rounded.toFloat().getIntersection (lane), lane, start, end);
    }

    g.setColour (textColour);
    g.setFont (labelHeight);
    g.drawText (clipLabel, rounded, juce::Justification::topLeft, true);

    if (clip.selected)
    {
        g.setColour (findColour (LyraxColourIds::accentColourId));
        g.drawRect (rounded, 2);
    }
    else
    {
        g.setColour (findColour (LyraxColourIds::outlineColourId));
        g.drawRect (rounded, 1);
    }
}

//==============================================================================
double TrackView::timeAt (float x) const
{
    // The inverse of the mapping in paintClip: pixel 200 of 800 over 2-6 s is 3 s. A lane without
    // width answers the visible start.
    const auto visible = m_viewModel.visibleRange;
    return getWidth() > 0 ? x * visible.getLength() / getWidth() + visible.getStart() : visible.getStart();
}

void TrackView::mouseMove (const juce::MouseEvent& event)
{
    m_pan.mouseMove (event.mods);
}

void TrackView::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    // Comes before the branches so that a pan counts as an interaction too; the workspace does not
    // scroll after the play head during one.
    m_viewModel.beginUserInteraction();

    const auto mods = event.mods;
    const auto shiftCtrlOnly = mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown();
    if (mods.isLeftButtonDown() && (shiftCtrlOnly || mods.isMiddleButtonDown()))
    {
        m_pan.beginPan();
        return;
    }

    const auto hit = findClipAt (timeAt (event.position.x));

    if (mods.isLeftButtonDown())
    {
        for (int i = 0; i < (int) m_clips.size(); ++i)
        {
            auto& clip = *m_clips[(size_t) i];
            // Other clips stay selected only when Shift is held and a clip was hit, so a click on
            // empty space clears the selection even with Shift.
            const auto selected = i == hit || (hit >= 0 && mods.isShiftDown() && clip.selected);
            if (clip.selected != selected)
            {
                clip.selected = selected;
                repaint();
            }
        }
    }

    if (hit >= 0 && mods.isPopupMenu())
    {
        // An unselected clip joins the selection without clearing it, so the menu's delete also
        // takes the clips selected before.
        if (! m_clips[(size_t) hit]->selected)
        {
            m_clips[(size_t) hit]->selected = true;
            repaint();
        }
        showClipMenu();
    }
}

void TrackView::mouseDrag (const juce::MouseEvent& event)
{
    m_pan.mouseDrag (event);
}

void TrackView::mouseUp (const juce::MouseEvent&)
{
    m_viewModel.endUserInteraction();
    m_pan.endPan();
}

void TrackView::showClipMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // A disabled item that serves as the heading. Dismissing the menu answers 0, which matches no
    // item.
    menu.addItem (1, menuTitle, false);
    menu.addItem (deleteItemId, deleteItemText);

    // The lane may be gone when the answer comes (the editor closed meanwhile).
    juce::Component::SafePointer<TrackView> lane (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [lane] (int chosen) {
        if (auto* self = lane.getComponent(); self != nullptr && chosen == deleteItemId)
            self->deleteSelectedClips();
    });
}

void TrackView::deleteSelectedClips()
{
    juce::StringArray names;
    for (const auto& clip : m_clips)
        if (clip->selected)
            names.add (clip->clipName);

    // Removing a clip tells this lane, which destroys its view: the names are taken first.
    const auto track = m_trackName;
    for (const auto& name : names)
        m_pitchModel.RemoveClip (track, name);
}
