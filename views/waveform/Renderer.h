#pragma once

#include "views/waveform/Source.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace lyrax::waveform
{
/** Draws the waveform of a Source for a window of time into a rectangle: one lane per
    channel, a filled minimum/maximum envelope, or a line through the interpolated
    samples once a physical pixel spans one sample or less.

    It reads the source's overview, and requests detail blocks from the source's worker
    at the resolution the zoom needs; columns whose detail is missing show the overview.
    The built paths are kept and drawn again unchanged while the source's data, the
    detail budget, the geometry, the window and the pixel scale stay the same.

    Drawing attaches the renderer to the source (which keeps the source's overview
    alive); the renderer lets go of the source and of its detail memory when its
    component is hidden or scrolled completely out of sight, when a draw has nothing to
    show, and when destroyed.

    Made for the component whose paint calls draw, which must outlive it. Message thread
    only.
*/
class Renderer
{
public:
    /** Watches the component's visibility; nothing is attached yet. */
    explicit Renderer (juce::Component* component);
    ~Renderer();

    Renderer (const Renderer&) = delete;
    Renderer& operator= (const Renderer&) = delete;

    /** Draws the source between startTime and endTime (seconds of the source's own
        timeline) stretched over area, within clip (normally the region being painted),
        in the colour or fill set on g beforehand. The same renderer may be handed
        different sources. */
    void draw (juce::Graphics& g,
               Source& source,
               juce::Rectangle<float> area,
               juce::Rectangle<float> clip,
               double startTime,
               double endTime);

    /** Lets go of the source and of its detail memory, and frees the built paths; the
        next draw attaches again. */
    void release();

    /** Whether the last built paths are sample lines (stroked) rather than envelopes. */
    bool isInLineMode() const noexcept { return lineMode; }

    /** How many times the paths were built (each draw whose key changed builds them). */
    int getBuildCount() const noexcept { return buildCount; }

private:
    /** Lets go of the renderer's source when its component is not showing or lies
        entirely outside its ancestors. */
    class VisibilityWatcher : private juce::ComponentMovementWatcher
    {
    public:
        VisibilityWatcher (juce::Component* watched, Renderer& owner);

        void releaseIfHidden();

    private:
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

        void componentMovedOrResized (bool wasMoved, bool wasResized) override;
        void componentPeerChanged() override;
        void componentVisibilityChanged() override;

        Renderer& renderer;
    };

    void clearKey();
    void buildPaths (const Source::Columns& columns, juce::Rectangle<float> area, juce::Rectangle<float> visible, float scale);

    Source::View view;
    Source::DetailView detail;

    const Source* cachedSource = nullptr;
    std::uint64_t cachedRevision = 0;
    std::uint64_t cachedDetailBudgetChange = 0;
    juce::Rectangle<float> cachedArea;
    juce::Rectangle<float> cachedVisible;
    double cachedStartTime = 0.0;
    double cachedEndTime = 0.0;
    float cachedScale = 0.0f;

    std::vector<juce::Path> paths;
    bool lineMode = false;
    int buildCount = 0;
    std::unique_ptr<VisibilityWatcher> watcher;
};
} // namespace lyrax::waveform
