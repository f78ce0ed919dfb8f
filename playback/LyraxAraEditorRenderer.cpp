/*
 * Mixes the notes of the on-screen keyboard into the host's output while the track chosen for
 * audition belongs to this renderer. A block first tries the document's processing lock, then asks
 * the controller for the chosen sequence, and only then renders the audition into scratch and adds
 * it to the buffer. prepareToPlay has to come first, since it sizes scratch; releaseResources sets
 * the rate to zero, so blocks due for audition fail until the next preparation.
 */
#include "playback/LyraxAraEditorRenderer.h"

#include "ara/LyraxDocumentController.h"
#include "platform/arakit/PlaybackRegion.h"

#include <algorithm>

LyraxAraEditorRenderer::LyraxAraEditorRenderer (LyraxDocumentController& documentController,
                                                juce::MidiKeyboardState& keyboardState,
                                                juce::AudioFormatManager& formatManager)
    : arakit::EditorRenderer (documentController),
      lockInterface (documentController),
      controller (documentController),
      audition (keyboardState, formatManager)
{
}

LyraxAraEditorRenderer::~LyraxAraEditorRenderer() = default;

void LyraxAraEditorRenderer::prepareToPlay (double rate, int maximumSamplesPerBlock, int numChannels,
                                            juce::AudioProcessor::ProcessingPrecision, AlwaysNonRealtime)
{
    sampleRate = rate;
    audition.prepareToPlay (maximumSamplesPerBlock, rate);

    const auto channels = std::max (numChannels, 0);
    const auto samples = std::max (maximumSamplesPerBlock, 0);
    if (scratch.getNumChannels() != channels || scratch.getNumSamples() != samples)
        scratch.setSize (channels, samples);
}

void LyraxAraEditorRenderer::releaseResources()
{
    sampleRate = 0.0;
    scratch.setSize (0, 0);
    audition.allNotesOff();
}

void LyraxAraEditorRenderer::reset()
{
    audition.allNotesOff();
}

bool LyraxAraEditorRenderer::isOneOfOurs (const arakit::RegionSequence* sequence) const noexcept
{
    const auto& sequences = getRegionSequences();
    if (std::find (sequences.begin(), sequences.end(), sequence) != sequences.end())
        return true;

    // The host may have assigned a region without its sequence, so the sequence of each region is
    // compared as well.
    const auto& regions = getPlaybackRegions();
    return std::any_of (regions.begin(), regions.end(),
                        [sequence] (const arakit::PlaybackRegion* region) { return region->getRegionSequence() == sequence; });
}

bool LyraxAraEditorRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime,
                                           const juce::AudioPlayHead::PositionInfo&)
{
    const auto lock = lockInterface.getProcessingLock();
    if (! lock.isLocked())
        return true; // the host edits the document: nothing this block

    const auto* selected = controller.getAuditionRegionSequence();
    if (selected == nullptr || ! isOneOfOurs (selected))
    {
        // The selection left this renderer's tracks: what still sounds ends once.
        if (auditioning)
            audition.allNotesOff();
        auditioning = false;
        return true;
    }

    auditioning = true;
    const auto n = buffer.getNumSamples();
    // Negated so that a rate that is not a number fails too. With scratch prepared for 512
    // samples, a block of 513 returns false here instead of allocating on the audio thread.
    if (! (sampleRate > 0.0) || n > scratch.getNumSamples() || buffer.getNumChannels() > scratch.getNumChannels())
        return false;

    // Rendered into scratch first, so that what the buffer already holds is added to, not
    // replaced.
    audition.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, 0, n));
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.addFrom (channel, 0, scratch, channel, 0, n);
    return true;
}
