/*
 * Repaints a target component when the models behind its bar grid change, and keeps the grid's
 * colours. The constructor registers with the models and the destructor undoes it in reverse
 * order. updateColours does not repaint, and until its first call the three colours are
 * transparent, so the target calls it before drawing.
 */
#include "views/BarLineDrawer.h"

#include <cmath>

namespace
{
juce::Colour withScaledAlpha (juce::Colour colour, double scale)
{
    // An alpha of 128 scaled by 0.32 is 40.96 and rounds to 41. The cap keeps a scale above 1 from
    // wrapping round in the 8-bit cast.
    const auto alpha = juce::jmin (255L, std::lround (colour.getAlpha() * scale));
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}
} // namespace

BarLineDrawer::BarLineDrawer (juce::Component& target,
                              ViewModel& viewModel,
                              PlayHeadState& playHead,
                              SongDataModel& song,
                              bool repaintOnSnappingChange)
    : m_target (target),
      m_viewModel (viewModel),
      m_playHead (playHead),
      m_song (song),
      m_repaintOnSnappingChange (repaintOnSnappingChange)
{
    m_playHead.listeners.add (this);
    m_viewModel.listeners.add (this);
    m_song.addListener (this);
}

BarLineDrawer::~BarLineDrawer()
{
    m_song.removeListener (this);
    m_viewModel.listeners.remove (this);
    m_playHead.listeners.remove (this);
}

void BarLineDrawer::updateColours (juce::Colour gridLine)
{
    m_barColour = withScaledAlpha (gridLine, 0.95);
    m_beatColour = withScaledAlpha (gridLine, 0.6);
    m_subdivisionColour = withScaledAlpha (gridLine, 0.32);
}

void BarLineDrawer::onBeatsChanged()
{
    m_target.repaint();
}

void BarLineDrawer::onSnappingChanged()
{
    // Only targets that asked for it are repainted, which spares the others a redraw when just the
    // snapping changes.
    if (m_repaintOnSnappingChange)
        m_target.repaint();
}

void BarLineDrawer::onVisibleRangeChanged (const juce::Range<double>&)
{
    m_target.repaint();
}

void BarLineDrawer::onZoomRefPointChanged (ViewModel::ZoomRefPoint)
{
    m_target.repaint();
}
