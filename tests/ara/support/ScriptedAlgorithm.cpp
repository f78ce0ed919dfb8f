/*
 * Plays a transcription algorithm whose making, loading and computing follow an AlgorithmScript
 * set by the test. The maker records its arguments and creates a ScriptedAlgorithm, whose
 * ComputeMidi reads the audio through the callbacks and turns each sample above 0.5 in the channel
 * mean into a note. Calls and waits are recorded in the script, so the test can hold an algorithm
 * in mid-computation, then release or cancel it. The two sides meet through the script's mutex and
 * condition variable, while its mode settings are read without the lock and belong before the
 * request.
 */
#include "tests/ara/support/ScriptedAlgorithm.h"

#include "analysis/DrumTranscription.h"

#include <new>
#include <stdexcept>

namespace lyrax::test
{
AudioToMidiTask::AlgorithmMaker AlgorithmScript::maker()
{
    // The maker and the algorithms it creates refer back to this script, so it must outlive them.
    return [this] (const std::string& name, const juce::File&, float sensitivity,
                   std::array<float, 9> thresholds) -> std::unique_ptr<LyraxProcessingAlgorithm> {
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Recorded before the mode is looked at, so attempts that return null or throw are
            // listed too.
            madeList.push_back ({ name, sensitivity, thresholds });
        }

        switch (making)
        {
            case Making::none:
                return {};
            case Making::exception:
                throw std::runtime_error ("the options could not be made");
            case Making::algorithm:
                break;
        }

        return std::make_unique<ScriptedAlgorithm> (*this, sensitivity, thresholds);
    };
}

void AlgorithmScript::release()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A count and not a flag: a waiter notes the count when it begins and needs a higher one.
        // If it begins at 2, the release that makes it 3 wakes it, and the earlier two do not.
        ++releases;
    }
    changed.notify_all();
}

void AlgorithmScript::releaseForGood()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Stays set, so algorithms that reach their wait later pass straight through as well.
        releasedForGood = true;
    }
    changed.notify_all();
}

bool AlgorithmScript::waitUntilWaiting (int count, int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    // The condition is tested before sleeping, so this returns at once if enough algorithms wait
    // already. The result is false when the time runs out first.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMilliseconds), [&] { return waiting >= count; });
}

bool AlgorithmScript::waitForCalls (int count, int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    // Counts calls on entry to ComputeMidi, including those it then turns down for their
    // arguments.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMilliseconds),
                             [&] { return static_cast<int> (callList.size()) >= count; });
}

std::vector<AlgorithmScript::Call> AlgorithmScript::calls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Returns a copy, because another thread may add a call as soon as the lock is released.
    return callList;
}

std::vector<AlgorithmScript::Made> AlgorithmScript::made() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return madeList;
}

//==============================================================================
ScriptedAlgorithm::ScriptedAlgorithm (AlgorithmScript& scriptToFollow, float sensitivityToUse,
                                      std::array<float, 9> thresholdsToUse)
    : script (scriptToFollow),
      sensitivity (sensitivityToUse),
      thresholds (thresholdsToUse)
{
}

const std::string& ScriptedAlgorithm::getName() const
{
    // Fixed, whatever name the maker was asked for; the requested name is found in made().
    static const std::string name ("derod");
    return name;
}

const std::string& ScriptedAlgorithm::getIdentifier() const
{
    static const std::string identifier ("test.scripted");
    return identifier;
}

bool ScriptedAlgorithm::LoadModel (std::string)
{
    switch (script.loading)
    {
        case AlgorithmScript::Loading::refuses:
            return false;
        case AlgorithmScript::Loading::throws:
            throw std::runtime_error ("the model file is damaged");
        case AlgorithmScript::Loading::loads:
            break;
    }
    return true;
}

void ScriptedAlgorithm::CancelProcessing()
{
    ++script.cancelCalls;
    {
        // Taken even though the flag is atomic: without the lock, the change and its notification
        // could fall between a waiter's test and its sleep, and the waiter would miss them.
        const std::lock_guard<std::mutex> guard (script.lock);
        cancelled = true;
    }
    script.changed.notify_all();
}

std::shared_ptr<AAudioToPitch::OutputResults> ScriptedAlgorithm::ComputeMidi (LyraxAnalysisCallbacks* callbacks,
                                                                              juce::int64 startSample, juce::int64 numSamples,
                                                                              double sampleRate, unsigned int numChannels,
                                                                              const InstrumentProfile* profile, bool flag)
{
    size_t callIndex = 0;
    {
        const std::lock_guard<std::mutex> guard (script.lock);
        callIndex = script.callList.size();
        script.callList.push_back ({ startSample, numSamples, sampleRate, numChannels, profile != nullptr, flag });
    }
    script.changed.notify_all();

    // Ends a computation that has reported its start, with or without results. The throwing modes
    // bypass it, so they report no completion and do not count as returns.
    const auto finish = [&] (std::shared_ptr<AAudioToPitch::OutputResults> results) {
        callbacks->notifyAnalysisProgressCompleted();
        ++script.computeReturns;
        return results;
    };

    // Written as a negated comparison so that a NaN sample rate is turned down too. This path
    // counts as a return but reports no progress, since callbacks may be null.
    if (callbacks == nullptr || numSamples <= 0 || numChannels == 0 || ! (sampleRate > 0.0))
    {
        ++script.computeReturns;
        return {};
    }

    // Calls before computingFromCall detect normally. With a value of 1, call 0 succeeds and call
    // 1 is the first to follow the scripted mode.
    const auto mode = static_cast<int> (callIndex) >= script.computingFromCall ? script.computing
                                                                               : AlgorithmScript::Computing::detects;
    callbacks->notifyAnalysisProgressStarted();

    std::vector<std::vector<float>> buffers (numChannels, std::vector<float> (blockFrames));
    std::vector<void*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back (buffer.data());

    std::vector<float> mono (static_cast<size_t> (numSamples), 0.0f);
    for (juce::int64 position = 0; position < numSamples; position += blockFrames)
    {
        // The last block may be shorter, and the rest of the buffers then holds old samples, so
        // the loops below stop at count.
        const auto count = std::min<juce::int64> (blockFrames, numSamples - position);
        if (! callbacks->readAudioSamples (startSample + position, count, pointers.data()))
        {
            ++script.readFailures;
            return finish ({});
        }

        for (const auto& buffer : buffers)
            for (juce::int64 i = 0; i < count; ++i)
                mono[static_cast<size_t> (position + i)] += buffer[static_cast<size_t> (i)] / static_cast<float> (numChannels);

        // The scripted modes act after one successful read, so a failure or wait falls in the
        // middle of a computation that has started.
        if (position == 0)
        {
            switch (mode)
            {
                case AlgorithmScript::Computing::throwsLengthError:
                    throw std::length_error ("the padded signal is too long");
                case AlgorithmScript::Computing::throwsBadAlloc:
                    throw std::bad_alloc();
                case AlgorithmScript::Computing::waitsForRelease:
                {
                    // One wait per object: a later call on the same algorithm goes on without
                    // another release.
                    if (waited)
                        break;
                    waited = true;

                    std::unique_lock<std::mutex> guard (script.lock);
                    // Read under the same lock that release() takes, so no release can slip in
                    // between the ticket and the wait.
                    const auto ticket = script.releases;
                    ++script.waiting;
                    script.changed.notify_all();
                    script.changed.wait (guard, [&] {
                        return script.releasedForGood || script.releases > ticket || cancelled.load();
                    });
                    --script.waiting;
                    if (cancelled.load())
                    {
                        // finish calls back into the task, which should not happen while the
                        // script is locked.
                        guard.unlock();
                        return finish ({});
                    }
                    break;
                }
                case AlgorithmScript::Computing::detects:
                    break;
            }
        }

        callbacks->notifyAnalysisProgressUpdated (static_cast<float> (position + count) / static_cast<float> (numSamples));
    }

    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = script.drumResults;
    if (script.drumResults)
    {
        // One-frame blocks give the results the activations of their kind; the notes below are not
        // derived from them.
        results->activations["onset"] = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, 1);
        results->activations["velocity"] = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, 1);
    }
    else
    {
        results->activations["note"] = std::make_shared<Block2d<float>> (88, 1);
    }

    results->notes = std::make_shared<NoteEventList>();
    for (size_t i = 0; i < mono.size(); ++i)
    {
        // A sample of exactly 0.5 is passed over. In stereo, an impulse of 1.0 in one channel
        // averages to 0.5 and gives no note; in both channels it gives one.
        if (mono[i] <= 0.5f)
            continue;

        auto note = std::make_unique<NoteEvent>();
        note->note = 36;
        note->velocity = mono[i];
        // Times count from startSample, not from the start of the source. Index 4410 at 44100 Hz
        // gives a note from 0.1 s to 0.11 s.
        note->startSecs = static_cast<float> (static_cast<double> (i) / sampleRate);
        note->endSecs = note->startSecs + 0.01f;
        results->notes->events.push_back (std::move (note));
    }
    // No lock is needed yet, as the list is still local to this call.
    results->notes->SortNoLock();
    results->hiddenNotes = std::make_shared<NoteEventList>();
    // The settings travel back with the results, so a test can see what the algorithm was made
    // with.
    results->noteThreshold = sensitivity;
    results->classThresholdsUsed = thresholds;
    results->clipLengthSecs = static_cast<double> (numSamples) / sampleRate;
    return finish (results);
}

juce::AudioBuffer<float> impulses (int channels, int length, const std::vector<int>& positions, float value)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // JUCE does not zero a buffer of this kind when it is made, and leftover values above 0.5
    // would turn into notes. Positions must lie below length.
    buffer.clear();
    for (const auto position : positions)
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, position, value);
    return buffer;
}
} // namespace lyrax::test
