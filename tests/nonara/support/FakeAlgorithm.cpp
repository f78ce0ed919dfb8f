#include "tests/nonara/support/FakeAlgorithm.h"

#include "analysis/LyraxAlgoHelpers.h"
#include "model/core/Block2d.h"
#include "model/core/NoteEventList.h"

#include <chrono>

namespace lyrax::test
{
void FakeAlgorithmControl::hold()
{
    const std::lock_guard<std::mutex> guard (mutex);
    held = true;
}

void FakeAlgorithmControl::release()
{
    const std::lock_guard<std::mutex> guard (mutex);
    held = false;
    condition.notify_all();
}

// The 5 ms timeout is needed because neither cancel flag notifies the condition; without it a held
// call would sleep through a cancellation. Each wait gives up the mutex, so release() and
// waitingCalls() can run meanwhile. The flags are read again at the end, so a cancellation wins
// even if the gate has just opened.
bool FakeAlgorithmControl::passGate (LyraxAnalysisCallbacks& callbacks, const std::atomic<bool>& cancelled)
{
    std::unique_lock<std::mutex> guard (mutex);
    ++waiting;
    // Cancellation comes through the algorithm's flag or the task's; both are polled.
    while (held && ! cancelled.load() && ! callbacks.shouldCancel())
        condition.wait_for (guard, std::chrono::milliseconds (5));
    --waiting;
    return ! cancelled.load() && ! callbacks.shouldCancel();
}

int FakeAlgorithmControl::computeCalls() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return calls;
}

int FakeAlgorithmControl::waitingCalls() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return waiting;
}

void FakeAlgorithmControl::recordCall()
{
    const std::lock_guard<std::mutex> guard (mutex);
    ++calls;
}

FakeAlgorithm::FakeAlgorithm (std::shared_ptr<FakeAlgorithmControl> controlToUse)
    : control (std::move (controlToUse))
{
}

void FakeAlgorithm::CancelProcessing()
{
    // The flag is never cleared, so later ComputeMidi calls on this instance return null too.
    cancelled = true;
}

std::shared_ptr<AAudioToPitch::OutputResults> FakeAlgorithm::ComputeMidi (LyraxAnalysisCallbacks* callbacks,
                                                                          juce::int64 startSample,
                                                                          juce::int64 numSamples,
                                                                          double sampleRate,
                                                                          unsigned int numChannels,
                                                                          const InstrumentProfile*,
                                                                          bool)
{
    control->recordCall();

    // Reads the audio as the real analysis does, so that unreadable audio shows.
    std::vector<float> mono;
    LyraxAlgoHelpers::getAndConvertAudioToMono (callbacks, startSample, numSamples, sampleRate, numChannels, mono);

    // Recording and reading come before the gate, so a call that shows up in waitingCalls() has
    // already been counted and has finished its audio read.
    if (! control->passGate (*callbacks, cancelled))
        return {};

    if (control->compute)
        return control->compute (numSamples, sampleRate);
    return makeFakeDrumResults ((double) numSamples / sampleRate);
}

namespace
{
    std::unique_ptr<NoteEvent> makeNote (float start, int note)
    {
        auto event = std::make_unique<NoteEvent>();
        event->startSecs = start;
        event->endSecs = start + 0.1f;
        event->note = note;
        event->velocity = 0.8f;
        return event;
    }
} // namespace

// The two notes stay at 0.1 s and 0.3 s whatever the length; only clipLengthSecs follows the
// argument. ComputeMidi passes samples over rate, so 96000 samples at 48000 Hz give 2.0.
std::shared_ptr<AAudioToPitch::OutputResults> makeFakeDrumResults (double seconds)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = true;
    results->activations["onset"] = std::make_shared<Block2d<float>> (9, 10);
    results->activations["velocity"] = std::make_shared<Block2d<float>> (9, 10);
    results->notes = std::make_shared<NoteEventList>();
    results->notes->Insert (makeNote (0.1f, 36));
    results->notes->Insert (makeNote (0.3f, 38));
    results->noteThreshold = 0.5f;
    results->clipLengthSecs = seconds;
    results->extraValue = 0.25f;
    results->extraIndex = 3;
    return results;
}

// Every note has pitch 60 and the clip length is fixed at 2 seconds, so starts should lie within
// that. An empty vector gives an empty note list, not a null one.
std::shared_ptr<AAudioToPitch::OutputResults> makeFakePitchedResults (std::vector<float> starts)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = false;
    results->activations["note"] = std::make_shared<Block2d<float>> (88, 10);
    results->notes = std::make_shared<NoteEventList>();
    for (const auto start : starts)
        results->notes->Insert (makeNote (start, 60));
    results->clipLengthSecs = 2.0;
    return results;
}
} // namespace lyrax::test
