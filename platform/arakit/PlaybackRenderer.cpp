/*
 * Keeps the list of playback regions assigned to one renderer. Both changes go through the
 * RendererAssignments helpers, so the hooks run only around a real change: a duplicate, null or
 * unassigned region returns before them.
 */
#include "platform/arakit/PlaybackRenderer.h"

#include "platform/arakit/DocumentController.h"
#include "platform/arakit/RendererAssignments.h"

namespace arakit
{
PlaybackRenderer::PlaybackRenderer (DocumentController& owner)
    : owningController (owner)
{}

PlaybackRenderer::~PlaybackRenderer()
{
    // A subclass's own part is already destroyed here, so virtual calls would no longer reach its
    // overrides.
    owningController.forgetRenderer (this);
}

void PlaybackRenderer::addPlaybackRegion (PlaybackRegion* region)
{
    RendererAssignments::add (
        assignedRegions, region,
        [this] (PlaybackRegion* r) { willAddPlaybackRegion (r); },
        [this] (PlaybackRegion* r) { didAddPlaybackRegion (r); });
}

void PlaybackRenderer::removePlaybackRegion (PlaybackRegion* region)
{
    RendererAssignments::remove (
        assignedRegions, region,
        [this] (PlaybackRegion* r) { willRemovePlaybackRegion (r); },
        [this] (PlaybackRegion* r) { didRemovePlaybackRegion (r); });
}
} // namespace arakit
