#pragma once

#include "ara/AudioToMidiTask.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace lyrax::test
{
/** What the scripted algorithms of one test do, and what was done to them. The
    algorithm maker it hands out gives every task a ScriptedAlgorithm that follows it.
    Thread-safe: the algorithms run on the tasks' threads. */
struct AlgorithmScript
{
    enum class Making
    {
        algorithm, ///< a scripted algorithm
        none,      ///< an empty pointer, as the factory gives when ONNX Runtime fails
        exception  ///< the maker throws
    };

    enum class Loading
    {
        loads,
        refuses,
        throws
    };

    enum class Computing
    {
        detects,           ///< reads the range, one note per sample above 0.5 (see ScriptedAlgorithm)
        waitsForRelease,   ///< in its first call, reads the first block, then waits for release() or cancellation
        throwsLengthError, ///< after the start report and the first block
        throwsBadAlloc     ///< likewise
    };

    /** One ComputeMidi call as the algorithm received it. */
    struct Call
    {
        juce::int64 startSample;
        juce::int64 sampleCount;
        double sampleRate;
        unsigned int channelCount;
        bool hadProfile;
        bool flag;
    };

    /** What a maker was given. */
    struct Made
    {
        std::string name;
        float sensitivity;
        std::array<float, 9> thresholds;
    };

    Making making = Making::algorithm;
    Loading loading = Loading::loads;
    Computing computing = Computing::detects;

    /** Computing applies from this call on (counted over all algorithms); earlier calls detect. */
    int computingFromCall = 0;
    bool drumResults = true;

    /** The maker that LyraxDocumentController::algorithmMaker takes. */
    AudioToMidiTask::AlgorithmMaker maker();

    /** Lets the algorithms that wait for release now go on; later ones wait again. */
    void release();

    /** Lets every algorithm go on, now and later. */
    void releaseForGood();

    /** Waits up to the timeout until `count` algorithms wait for release. */
    bool waitUntilWaiting (int count, int timeoutMilliseconds = 5000);

    /** Waits up to the timeout until `count` ComputeMidi calls have begun. */
    bool waitForCalls (int count, int timeoutMilliseconds = 5000);

    std::vector<Call> calls() const;
    std::vector<Made> made() const;

    std::atomic<int> cancelCalls { 0 };
    std::atomic<int> computeReturns { 0 };
    std::atomic<int> readFailures { 0 };

    // Used by the algorithms.
    mutable std::mutex lock;
    std::condition_variable changed;
    bool releasedForGood = false;
    int releases = 0;
    int waiting = 0;
    std::vector<Call> callList;
    std::vector<Made> madeList;
};

/** An algorithm that reads its range through the task's callbacks in blocks of 4096
    frames and finds the "hits" of the test audio: a kick (note 36) lasting 10 ms wherever
    the mono mix exceeds 0.5, velocity the sample value. Its results are current for the
    sensitivity and thresholds it was made with, so the model keeps their notes. A failed
    read ends it with no result. */
class ScriptedAlgorithm : public LyraxProcessingAlgorithm
{
public:
    /** The script must outlive the algorithm (it lives in the test fixture). */
    ScriptedAlgorithm (AlgorithmScript& script, float sensitivity, std::array<float, 9> thresholds);

    const std::string& getName() const override;
    const std::string& getIdentifier() const override;
    bool LoadModel (std::string algorithmName) override;
    void CancelProcessing() override;
    std::shared_ptr<AAudioToPitch::OutputResults> ComputeMidi (LyraxAnalysisCallbacks* callbacks, juce::int64 startSample,
                                                               juce::int64 numSamples, double sampleRate,
                                                               unsigned int numChannels, const InstrumentProfile* profile,
                                                               bool flag) override;

    static constexpr int blockFrames = 4096;

private:
    AlgorithmScript& script;
    float sensitivity;
    std::array<float, 9> thresholds;
    std::atomic<bool> cancelled { false };
    bool waited = false; // on the task's thread only
};

/** A block of test audio: silence with a single-sample impulse of `value` at each
    position, on every channel. */
juce::AudioBuffer<float> impulses (int channels, int length, const std::vector<int>& positions, float value = 0.9f);
} // namespace lyrax::test
