/*
 * Ties a clip to the cached waveform of its file: it listens to the source for as long as it lives
 * and passes each change on as a repaint of the lane that draws it.
 */
#include "nonara/ClipView.h"

ClipView::ClipView (const juce::File& file,
                    const juce::String& name,
                    double startSeconds,
                    double endSeconds,
                    WaveformCacheNonAra& waveformCache,
                    juce::Component& laneComponent,
                    juce::Colour clipColour)
    : filePath (file.getFullPathName()),
      clipName (name),
      start (startSeconds),
      end (endSeconds),
      cache (waveformCache),
      renderer (std::make_unique<lyrax::waveform::Renderer> (&laneComponent)),
      lane (laneComponent),
      colour (clipColour)
{
    // A name that is no plain file name in the capture folder is never read.
    if (file != juce::File())
        source = cache.acquire (file);

    if (source != nullptr)
        source->addChangeListener (this);
}

ClipView::~ClipView()
{
    if (source != nullptr)
        source->removeChangeListener (this);
    renderer->release();
    source.reset();
    // Comes after source.reset(), so that this clip's own reference no longer counts as a use of
    // the waveform.
    cache.releaseUnused();
    renderer.reset();
}

bool ClipView::isAudioMissing() const
{
    return source == nullptr || source->failedToOpen();
}

void ClipView::releaseDrawingData()
{
    renderer->release();
}

void ClipView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    lane.repaint();
}
