#pragma once

#include "platform/arakit/Renderer.h"

#include <vector>

namespace arakit
{
class DocumentController;
class PlaybackRegion;
class RegionSequence;

/** The renderer through which a plug-in instance adds what its editor plays (auditions)
    for the regions and region sequences the host assigns to it. Made by the document
    controller's doCreateEditorRenderer hook when the host binds an instance in this
    role; destroyed with the instance. The host changes the assignments on the message
    thread while it does not render; the hooks tell a subclass before and after. */
class EditorRenderer : public Renderer
{
public:
    explicit EditorRenderer (DocumentController& controller);
    ~EditorRenderer() override;

    DocumentController& getDocumentController() const noexcept { return owningController; }

    const std::vector<PlaybackRegion*>& getPlaybackRegions() const noexcept { return assignedRegions; }
    const std::vector<RegionSequence*>& getRegionSequences() const noexcept { return assignedSequences; }

    /** Host side. */
    void addPlaybackRegion (PlaybackRegion* region);
    void removePlaybackRegion (PlaybackRegion* region);
    void addRegionSequence (RegionSequence* sequence);
    void removeRegionSequence (RegionSequence* sequence);

protected:
    virtual void willAddPlaybackRegion (PlaybackRegion*) {}
    virtual void didAddPlaybackRegion (PlaybackRegion*) {}
    virtual void willRemovePlaybackRegion (PlaybackRegion*) {}
    virtual void didRemovePlaybackRegion (PlaybackRegion*) {}
    virtual void willAddRegionSequence (RegionSequence*) {}
    virtual void didAddRegionSequence (RegionSequence*) {}
    virtual void willRemoveRegionSequence (RegionSequence*) {}
    virtual void didRemoveRegionSequence (RegionSequence*) {}

private:
    DocumentController& owningController;
    std::vector<PlaybackRegion*> assignedRegions;
    std::vector<RegionSequence*> assignedSequences;
};
} // namespace arakit
