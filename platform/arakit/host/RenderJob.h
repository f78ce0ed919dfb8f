#pragma once

#include "platform/arakit/host/ContractChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <thread>
#include <vector>

namespace arakit::host
{
/** What the simulated host renders: one block per position, each of blockSize samples.
    A missing position stands for a host that reports none for that block. */
struct RenderRequest
{
    juce::AudioProcessor::Realtime realtime = juce::AudioProcessor::Realtime::yes;
    int blockSize = 512;
    int numChannels = 2;
    std::vector<std::optional<juce::AudioPlayHead::PositionInfo>> positions;
};

/** Renders blocks of a prepared processor on a thread of its own, as a host's audio
    thread (real time) or offline render thread does, giving each block its position
    through the host's play head. Exceptions that escape processBlock are reported.

    Made on the message thread, which may go on driving the document while the blocks
    render. The processor must outlive the job; destroying the job waits for it.
*/
class RenderJob
{
public:
    RenderJob (juce::AudioProcessor& processor, RenderRequest request, ContractChecker& checker);
    ~RenderJob();
    RenderJob (const RenderJob&) = delete;
    RenderJob& operator= (const RenderJob&) = delete;

    /** Waits for the last block; returns every block's output, one after the other. */
    const juce::AudioBuffer<float>& waitForOutput();

private:
    class PlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;
        std::optional<PositionInfo> current; // written by the render thread between blocks
    };

    void renderAllBlocks();

    juce::AudioProcessor& processor;
    const RenderRequest request;
    ContractChecker& checker;
    PlayHead playHead;
    juce::AudioBuffer<float> output;
    std::thread thread;
};
} // namespace arakit::host
