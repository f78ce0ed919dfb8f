/*
 * Draws one row of clips and keeps a map from each playback region to its PlaybackRegionView in
 * step with the host's sequence. When a region is added, removed, destroyed or changed, the row
 * recomputes its end time and sends a change message. Painting maps each clip's playback times to
 * pixels through the view model's visible range, then layers fill, waveform or notice, name and
 * outline. Mouse presses mark a user interaction on the view model and may start a pan.
 */
#include "views/RegionSequenceView.h"

#include "ara/LyraxDocumentController.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioSource.h"
#include "ui/LyraxColourIds.h"

#include <algorithm>
#include <cmath>

RegionSequenceView::RegionSequenceView (arakit::EditorView* editorView,
                                        ViewModel& viewModel,
                                        arakit::RegionSequence* regionSequence,
                                        WaveformCache* waveformCache,
                                        juce::Colour trackColour)
    : m_editorView (editorView),
      m_viewModel (viewModel),
      m_regionSequence (regionSequence),
      m_waveformCache (waveformCache),
      m_trackColour (trackColour),
      m_panAddin (*this, viewModel)
{
    m_regionSequence->addListener (this);

    for (auto* region : m_regionSequence->getPlaybackRegions())
        createAndAddPlaybackRegionView (region);

    updateEndTime();
    sendChangeMessage();

    m_viewModel.listeners.add (this);
}

RegionSequenceView::~RegionSequenceView()
{
    if (m_pressRaisedInteraction)
        m_viewModel.endUserInteraction();

    m_viewModel.listeners.remove (this);
    m_regionSequence->removeListener (this);

    // The regions must still be alive for this loop and for the clear below, because each view's
    // destructor also unregisters through its region.
    for (auto& [region, view] : m_playbackRegionViews)
        region->removeListener (this);

    m_playbackRegionViews.clear();
}

void RegionSequenceView::createAndAddPlaybackRegionView (arakit::PlaybackRegion* region)
{
    auto view = std::make_unique<PlaybackRegionView> (m_editorView, region, m_waveformCache, this, m_trackColour);

    // Tested before the assignment below, which inserts the key. A region added a second time gets
    // a fresh view but no second listener registration.
    if (m_playbackRegionViews.find (region) == m_playbackRegionViews.end())
        region->addListener (this);

    m_playbackRegionViews[region] = std::move (view);
}

PlaybackRegionView* RegionSequenceView::getPlaybackRegionView (arakit::PlaybackRegion* region) const
{
    const auto found = m_playbackRegionViews.find (region);
    return found == m_playbackRegionViews.end() ? nullptr : found->second.get();
}

// The end is the latest finite region end and never below 0, so an empty row gives 0. Ends of 4,
// 12.5 and infinity give 12.5; without the check the infinite one would win.
void RegionSequenceView::updateEndTime()
{
    double end = 0.0;
    for (const auto& entry : m_playbackRegionViews)
    {
        const auto regionEnd = entry.first->getEndInPlaybackTime();
        if (std::isfinite (regionEnd))
            end = std::max (end, regionEnd);
    }

    m_endTime = end;
}

void RegionSequenceView::removePlaybackRegionView (arakit::PlaybackRegion* region)
{
    // A region without a view is ignored, so a second removal of the same region does no harm.
    const auto found = m_playbackRegionViews.find (region);
    if (found == m_playbackRegionViews.end())
        return;

    region->removeListener (this);
    m_playbackRegionViews.erase (found);
}

//==============================================================================
void RegionSequenceView::willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                                             const arakit::RegionSequenceProperties& newProperties)
{
    if (! newProperties.includesColour)
        return;

    // The sequence still holds its old colour here, as the change comes after this callback.
    const auto& oldColour = sequence->getColour();
    const auto& newColour = newProperties.colour;

    if (oldColour.has_value() != newColour.has_value() || (newColour.has_value() && *oldColour != *newColour))
        repaint();
}

void RegionSequenceView::didAddPlaybackRegionToRegionSequence (arakit::RegionSequence*, arakit::PlaybackRegion* region)
{
    createAndAddPlaybackRegionView (region);
    updateEndTime();
    sendChangeMessage();
}

void RegionSequenceView::willRemovePlaybackRegionFromRegionSequence (arakit::RegionSequence*, arakit::PlaybackRegion* region)
{
    removePlaybackRegionView (region);
    updateEndTime();
    sendChangeMessage();
    repaint();
}

void RegionSequenceView::willDestroyPlaybackRegion (arakit::PlaybackRegion* region)
{
    removePlaybackRegionView (region);
    updateEndTime();
    sendChangeMessage();
}

void RegionSequenceView::didUpdatePlaybackRegionProperties (arakit::PlaybackRegion*)
{
    // By now the region has its new times, so the end can be recomputed from the regions
    // themselves.
    updateEndTime();
    sendChangeMessage();
}

//==============================================================================
juce::Colour RegionSequenceView::clipColour (const arakit::PlaybackRegion& region, juce::Colour fallback)
{
    if (const auto& own = region.getColour(); own.has_value())
        return LyraxDocumentController::colourFromHost (*own);

    if (const auto* sequence = region.getRegionSequence(); sequence != nullptr && sequence->getColour().has_value())
        return LyraxDocumentController::colourFromHost (*sequence->getColour());

    return fallback;
}

juce::Colour RegionSequenceView::textColourFor (juce::Colour colour)
{
    // The weights add up to 1, so brightness runs from 0 for black to 1 for white. Pure green
    // gives about 0.83 and gets black text, while pure red gives about 0.49 and gets white.
    const auto r = colour.getFloatRed();
    const auto g = colour.getFloatGreen();
    const auto b = colour.getFloatBlue();
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

juce::String RegionSequenceView::clipName (const arakit::PlaybackRegion& region)
{
    // Only a missing name falls through to the modification and then to the audio source; a name
    // that is present but empty is used as it is.
    if (const auto& name = region.getName(); name.has_value())
        return *name;

    const auto& modification = region.getAudioModification();
    if (const auto& name = modification.getName(); name.has_value())
        return *name;

    if (const auto& name = modification.getAudioSource().getName(); name.has_value())
        return *name;

    return {};
}

void RegionSequenceView::paint (juce::Graphics& g)
{
    // The map is keyed by region, so clips that overlap cover each other in the map's order, not
    // by start time.
    for (auto& entry : m_playbackRegionViews)
        paintRegion (g, *entry.second);
}

void RegionSequenceView::paintRegion (juce::Graphics& g, PlaybackRegionView& view)
{
    auto& renderer = view.getRenderer();
    const auto& region = *view.getPlaybackRegion();

    const auto width = static_cast<double> (getWidth());
    const auto height = static_cast<double> (getHeight());
    const auto visibleStart = m_viewModel.visibleRange.getStart();
    const auto visibleLength = m_viewModel.visibleRange.getLength();
    const auto visibleEnd = visibleStart + visibleLength;

    const auto start = region.getStartInPlaybackTime();
    const auto duration = region.getDurationInPlaybackTime();
    // An infinite or NaN duration carries over into end, so the finite check on end covers the
    // duration too. Every early return below releases the renderer.
    const auto end = start + duration;

    // Lengths that are not positive numbers and times that are not finite draw nothing.
    if (! (visibleLength > 0.0) || ! std::isfinite (visibleStart) || ! std::isfinite (start) || ! (duration > 0.0)
        || ! std::isfinite (end))
        return renderer.release();

    // With 10 to 30 s visible across 800 pixels, a clip from 5 to 15 s runs from x -200 to 200.
    const auto xStart = (start - visibleStart) * width / visibleLength;
    const auto xEnd = (end - visibleStart) * width / visibleLength;
    // A clip that only touches an edge of the row is not drawn. In a row of width 0 both positions
    // are 0, so that case leaves here too.
    if (xEnd <= 0.0 || xStart >= width)
        return renderer.release();

    // a and b bound the visible part of the clip in playback time: 10 and 15 s for a clip from 5
    // to 15 s in a view from 10 to 30 s.
    const auto a = std::max (visibleStart, start);
    const auto b = std::max (a, std::min (visibleEnd, std::max (end, start)));
    if (a == b)
        return renderer.release();

    // Boxes far outside the row are cut to a range that single precision still holds.
    constexpr double farOutside = 1.0e7;
    // The limit lies below 16,777,216, up to which a float holds every whole number, so the edges
    // keep their pixel accuracy.
    const auto boxLeft = static_cast<float> (std::max (xStart, -farOutside));
    const auto boxRight = static_cast<float> (std::min (xEnd, width + farOutside));
    const juce::Rectangle<float> box (boxLeft, 0.0f, boxRight - boxLeft, static_cast<float> (height));
    // The container is rounded outwards, so a pixel that the clip covers only in part still counts
    // as touched.
    if (! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
        return renderer.release();

    const auto fill = clipColour (region, view.getTrackColour());
    const auto text = textColourFor (fill);

    g.setColour (fill);
    g.fillRect (box);
    g.setColour (text.withAlpha (static_cast<juce::uint8> (0xcc)));

    const juce::Rectangle<float> rowBounds (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    // The box may reach beyond the row; this is the part inside it, for instance 0 to 200 of a box
    // from -200 to 200.
    const auto inRow = box.getIntersection (rowBounds);
    auto& audioSource = region.getAudioModification().getAudioSource();
    auto* source = view.getSource();

    // No source at all counts as no data. Otherwise both the scanned extent and the detail blocks
    // must be empty.
    const auto hasNoData = [source] {
        if (source == nullptr)
            return true;
        const auto status = source->getStatus();
        return status.scannedHighWater == 0 && status.detailBlocks.empty();
    };

    // The notice needs both conditions: a waveform that already has data is still drawn while
    // sample access is off.
    if (! audioSource.isSampleAccessEnabled() && hasNoData())
    {
        renderer.release();
        g.setFont (juce::Font (nameFontHeight, juce::Font::plain));
        g.drawText (accessDisabledText, inRow.toNearestInt(), juce::Justification::centred, true);
    }
    else if (source != nullptr)
    {
        const auto sourceStart = region.getStartInAudioModificationTime();
        // The ratio is modification time per unit of playback time, and the checks above ensure
        // that duration is positive. If 10 s of playback from 5 s cover 20 s of the modification
        // from 2 s, the ratio is 2, and the visible 10 to 15 s become 12 to 22 s.
        const auto ratio = region.getDurationInAudioModificationTime() / duration;
        const auto t0 = sourceStart + (a - start) * ratio;
        // Keeps the range from running backwards should the ratio be negative.
        const auto t1 = std::max (sourceStart + (b - start) * ratio, t0);
        renderer.draw (g, *source, inRow, rowBounds, t0, t1);
    }

    // Name and outline use the whole box, not the part in the row. The name thus scrolls away with
    // the clip's start, and no border appears at the row's edge where the clip goes on.
    const auto boxPixels = box.toNearestInt();
    g.setColour (text);
    g.setFont (juce::Font (nameFontHeight, juce::Font::plain));
    g.drawText (clipName (region), boxPixels, juce::Justification::topLeft, true);

    if (view.isSelected())
    {
        g.setColour (findColour (LyraxColourIds::accentColourId));
        g.drawRect (boxPixels, 2);
    }
    else
    {
        g.setColour (findColour (LyraxColourIds::outlineColourId));
        g.drawRect (boxPixels, 1);
    }
}

//==============================================================================
void RegionSequenceView::mouseMove (const juce::MouseEvent& event)
{
    m_panAddin.mouseMove (event.mods);
}

void RegionSequenceView::mouseDown (const juce::MouseEvent& event)
{
    const auto& mods = event.mods;

    // Every press that raises the count lowers it at its own release (or when the row
    // goes while the button is still down).
    if (! m_pressRaisedInteraction
        && (mods.isLeftButtonDown() || mods.isCtrlDown() || mods.isRightButtonDown() || mods.isMiddleButtonDown()))
    {
        m_viewModel.beginUserInteraction();
        // The flag allows one raise at a time: a second button pressed during the hold adds none,
        // and the first release lowers the count once.
        m_pressRaisedInteraction = true;
    }

    // A pan needs the left button together with either Shift and Ctrl but not Alt, or the middle
    // button. The middle button alone only marks the interaction.
    const auto panKeys = mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown();
    if (mods.isLeftButtonDown() && (panKeys || mods.isMiddleButtonDown()))
        m_panAddin.beginPan();
}

void RegionSequenceView::mouseDrag (const juce::MouseEvent& event)
{
    m_panAddin.mouseDrag (event);
}

void RegionSequenceView::mouseUp (const juce::MouseEvent&)
{
    if (m_pressRaisedInteraction)
    {
        m_pressRaisedInteraction = false;
        m_viewModel.endUserInteraction();
    }

    // Most presses never start a pan, so endPan is called only when one is running.
    if (m_panAddin.isPanning())
        m_panAddin.endPan();
}
