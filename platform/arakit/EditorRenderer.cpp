/*
 * Keeps the playback regions and region sequences the host assigns to an editor renderer. Each add
 * or remove hands RendererAssignments the list, the item and two lambdas, which call the virtual
 * hooks so that a subclass's overrides run. The lists hold plain pointers and own nothing.
 */
#include "platform/arakit/EditorRenderer.h"

#include "platform/arakit/DocumentController.h"
#include "platform/arakit/RendererAssignments.h"

namespace arakit
{
EditorRenderer::EditorRenderer (DocumentController& owner)
    : owningController (owner)
{}

// The controller lists this renderer by plain pointer, so it must be told here, and it must still
// exist at this point.
EditorRenderer::~EditorRenderer()
{
    owningController.forgetRenderer (this);
}

void EditorRenderer::addPlaybackRegion (PlaybackRegion* region)
{
    RendererAssignments::add (
        assignedRegions, region,
        [this] (PlaybackRegion* r) { willAddPlaybackRegion (r); },
        [this] (PlaybackRegion* r) { didAddPlaybackRegion (r); });
}

void EditorRenderer::removePlaybackRegion (PlaybackRegion* region)
{
    RendererAssignments::remove (
        assignedRegions, region,
        [this] (PlaybackRegion* r) { willRemovePlaybackRegion (r); },
        [this] (PlaybackRegion* r) { didRemovePlaybackRegion (r); });
}

void EditorRenderer::addRegionSequence (RegionSequence* sequence)
{
    RendererAssignments::add (
        assignedSequences, sequence,
        [this] (RegionSequence* s) { willAddRegionSequence (s); },
        [this] (RegionSequence* s) { didAddRegionSequence (s); });
}

void EditorRenderer::removeRegionSequence (RegionSequence* sequence)
{
    RendererAssignments::remove (
        assignedSequences, sequence,
        [this] (RegionSequence* s) { willRemoveRegionSequence (s); },
        [this] (RegionSequence* s) { didRemoveRegionSequence (s); });
}
} // namespace arakit
