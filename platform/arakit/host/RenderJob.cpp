/*
 * Renders a list of blocks on a thread of its own and gathers them in one long buffer. The
 * constructor sizes the buffer, installs the play head and starts the thread; waitForOutput joins
 * it and takes the play head away again. There is no lock: until the join, the output and the play
 * head's position belong to the render thread.
 */
#include "platform/arakit/host/RenderJob.h"

namespace arakit::host
{
juce::Optional<juce::AudioPlayHead::PositionInfo> RenderJob::PlayHead::getPosition() const
{
    if (current.has_value())
        return *current;
    return {};
}

RenderJob::RenderJob (juce::AudioProcessor& processorToRender, RenderRequest renderRequest, ContractChecker& contractChecker)
    : processor (processorToRender),
      request (std::move (renderRequest)),
      checker (contractChecker),
      output (request.numChannels, request.blockSize * static_cast<int> (request.positions.size()))
{
    output.clear();
    processor.setNonRealtime (request.realtime == juce::AudioProcessor::Realtime::no);
    processor.setPlayHead (&playHead);
    // Starts last, because the thread uses the play head and the output at once.
    thread = std::thread ([this] { renderAllBlocks(); });
}

RenderJob::~RenderJob()
{
    waitForOutput();
}

const juce::AudioBuffer<float>& RenderJob::waitForOutput()
{
    // Only the first call joins; later ones return the same buffer straight away. The play head is
    // a member of this job, so the processor must let go of it before the job dies.
    if (thread.joinable())
    {
        thread.join();
        processor.setPlayHead (nullptr);
    }
    return output;
}

void RenderJob::renderAllBlocks()
{
    juce::AudioBuffer<float> block (request.numChannels, request.blockSize);
    juce::MidiBuffer midi;

    for (size_t index = 0; index < request.positions.size(); ++index)
    {
        playHead.current = request.positions[index];
        block.clear();
        midi.clear();
        checker.guard ("processBlock", [&] { processor.processBlock (block, midi); });

        // Block 2 of 512 samples fills output samples 1024 to 1535.
        const auto start = static_cast<int> (index) * request.blockSize;
        for (int channel = 0; channel < request.numChannels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, request.blockSize);
    }
}
} // namespace arakit::host
