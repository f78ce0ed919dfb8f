#pragma once

#include "ara/ProcessingLockInterface.h"
#include "platform/arakit/EditorRenderer.h"
#include "playback/LyraxMidiAudition.h"

class LyraxDocumentController;

namespace arakit
{
class RegionSequence;
}

/** The ARA editor renderer: adds the audition of the on-screen keyboard's notes to the
    host's output while the track selected for audition (the region sequence the user last
    clicked into) is one of this renderer's: a sequence the host gave it, or the sequence
    of one of its playback regions. When the selection moves away, the notes still
    sounding end once.

    Made by the document controller for a bound instance; prepared and released by the
    host. Audio thread: processBlock, which only tries the processing lock (a busy lock,
    while the host edits, adds nothing) and allocates nothing.
*/
class LyraxAraEditorRenderer : public arakit::EditorRenderer
{
public:
    LyraxAraEditorRenderer (LyraxDocumentController& controller, juce::MidiKeyboardState& keyboardState,
                            juce::AudioFormatManager& formatManager);
    ~LyraxAraEditorRenderer() override;

    /** Adds the audition to the buffer while its track is selected; false when released,
        never prepared or given a block larger than prepared. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& position) override;
    /** Prepares the audition (loading its samples on first use) and sizes the scratch
        buffer. */
    void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                        juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime) override;
    void releaseResources() override;
    /** Ends every note of the audition at once. */
    void reset() override;

    LyraxMidiAudition& getAudition() noexcept { return audition; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    /** Whether the sequence was given to this renderer, directly or through a region. */
    bool isOneOfOurs (const arakit::RegionSequence* sequence) const noexcept;

    ProcessingLockInterface& lockInterface;
    LyraxDocumentController& controller;
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> scratch;
    LyraxMidiAudition audition;
    bool auditioning = false; // the previous block played the audition

    JUCE_DECLARE_NON_COPYABLE (LyraxAraEditorRenderer)
};
