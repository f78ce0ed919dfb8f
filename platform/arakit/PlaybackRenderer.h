#pragma once

#include "platform/arakit/Renderer.h"

#include <vector>

namespace arakit
{
class DocumentController;
class PlaybackRegion;

/** The renderer through which a plug-in instance plays the playback regions the host
    assigns to it. Made by the document controller's doCreatePlaybackRenderer hook when
    the host binds an instance in this role; destroyed with the instance.

    The host assigns and removes regions on the message thread while it does not
    render; the hooks tell a subclass before and after each change.
*/
class PlaybackRenderer : public Renderer
{
public:
    explicit PlaybackRenderer (DocumentController& controller);
    ~PlaybackRenderer() override;

    DocumentController& getDocumentController() const noexcept { return owningController; }

    /** The regions the host assigned, in the order it assigned them. */
    const std::vector<PlaybackRegion*>& getPlaybackRegions() const noexcept { return assignedRegions; }

    /** Host side: assigns a region to the renderer, or takes it away again. */
    void addPlaybackRegion (PlaybackRegion* region);
    void removePlaybackRegion (PlaybackRegion* region);

protected:
    virtual void willAddPlaybackRegion (PlaybackRegion*) {}
    virtual void didAddPlaybackRegion (PlaybackRegion*) {}
    virtual void willRemovePlaybackRegion (PlaybackRegion*) {}
    virtual void didRemovePlaybackRegion (PlaybackRegion*) {}

private:
    DocumentController& owningController;
    std::vector<PlaybackRegion*> assignedRegions;
};
} // namespace arakit
