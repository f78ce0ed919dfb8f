#pragma once

#include "analysis/LyraxProcessingAlgorithm.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lyrax::test
{
/** What every FakeAlgorithm made for a test does; shared between the test and the task
    threads. */
struct FakeAlgorithmControl
{
    bool loads = true;

    /** The result of one ComputeMidi call: the number of samples it was given and their
        rate. Returns drum results with two hits by default. */
    std::function<std::shared_ptr<AAudioToPitch::OutputResults> (juce::int64 numSamples, double sampleRate)> compute;

    /** While held, ComputeMidi waits until release() or the task's cancellation. */
    void hold();
    void release();

    /** Blocks the calling ComputeMidi while held; returns false when cancelled. */
    bool passGate (LyraxAnalysisCallbacks& callbacks, const std::atomic<bool>& cancelled);

    int computeCalls() const;
    int waitingCalls() const;
    void recordCall();

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    bool held = false;
    int calls = 0;
    int waiting = 0;
};

/** An analysis algorithm whose results and timing the test decides. */
class FakeAlgorithm : public LyraxProcessingAlgorithm
{
public:
    explicit FakeAlgorithm (std::shared_ptr<FakeAlgorithmControl> control);

    const std::string& getName() const override { return name; }
    const std::string& getIdentifier() const override { return name; }
    bool LoadModel (std::string) override { return control->loads; }
    void CancelProcessing() override;
    std::shared_ptr<AAudioToPitch::OutputResults> ComputeMidi (LyraxAnalysisCallbacks* callbacks,
                                                               juce::int64 startSample,
                                                               juce::int64 numSamples,
                                                               double sampleRate,
                                                               unsigned int numChannels,
                                                               const InstrumentProfile* profile,
                                                               bool flag) override;

private:
    std::shared_ptr<FakeAlgorithmControl> control;
    std::string name { "derod" };
    std::atomic<bool> cancelled { false };
};

/** Drum results with a kick at 0.1 s and a snare at 0.3 s, covering `seconds`. */
std::shared_ptr<AAudioToPitch::OutputResults> makeFakeDrumResults (double seconds);

/** Pitched results with the given note starts (each note 0.1 s long). */
std::shared_ptr<AAudioToPitch::OutputResults> makeFakePitchedResults (std::vector<float> starts);
} // namespace lyrax::test
