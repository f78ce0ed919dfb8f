// The processor's own work per audio block, the renderers' work excluded: 48 kHz stereo
// blocks of 128 and 512 frames while the host plays. Two situations: without ARA, with a
// renderer that does nothing; bound to a document as the editor renderer, with a reader
// following its display source (so every block publishes the transport) and renderers
// that do nothing. Prints the median and the 99.9th percentile of one block's cost, and
// the allocations and lock calls during the measured blocks (both should be 0). First, the
// median time to construct a processor and of its first prepareToPlay, which makes its
// non-ARA state (here a stand-in state with a track model and a song timeline).
//
//   bench_processor_block [blocks per run]

#include "bench/support/AllocationCounter.h"
#include "model/timeline/SongModelNonAra.h"
#include "ara/LyraxDocumentController.h"
#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/Factory.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "plugin/LyraxPluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// Leaves the buffer untouched, so that the time measured around processBlock is the processor's
// own.
class SilentRenderer final : public lyrax::NonAraPluginRenderer
{
public:
    void prepareToPlay (double, int, int) override {}
    void releaseResources() override {}
    void renderBlock (juce::AudioBuffer<float>&, bool, double, const juce::Optional<juce::AudioPlayHead::PositionInfo>&) noexcept override {}
    juce::String getEditedTrackName() const override { return {}; }
    void setEditedTrackName (const juce::String&) override {}
    void refreshAudioData() override {}
};

// Ignores added tracks, clips and results and reports no clips, but owns real pitch and song
// models, because the getters have to return references that stay valid as long as the state does.
class EmptyState final : public lyrax::NonAraPluginState
{
public:
    PitchModel& getPitchModel() override { return pitchModel; }
    SongModelNonAra& getSongModel() override { return songModel; }
    std::vector<juce::String> GetClipNamesForTrack (const juce::String&) override { return {}; }
    std::optional<ClipTimes> GetAudioClipData (const juce::String&, const juce::String&) override { return {}; }
    void AddNewTrack (const juce::String&) override {}
    void AddClipToTrack (const juce::String&, const juce::String&, double, double) override {}
    void SetPitchNoteResultsForClip (const juce::String&, const juce::String&, std::shared_ptr<AAudioToPitch::OutputResults>,
                                     PitchModel::NoteResultsOrigin) override {}
    std::unique_ptr<lyrax::NonAraPluginRenderer> createRenderer() override { return std::make_unique<SilentRenderer>(); }

    PitchModel pitchModel;
    SongModelNonAra songModel;
};

// Works for both renderer kinds: the base's constructors are inherited, so each can be made from
// the document controller, and only processBlock is replaced. It reports success without touching
// the buffer.
template <typename Base>
class IdleRenderer final : public Base
{
public:
    using Base::Base;
    bool processBlock (juce::AudioBuffer<float>&, juce::AudioProcessor::Realtime, const juce::AudioPlayHead::PositionInfo&) override
    {
        return true;
    }
};

// Replaces just the two renderer factories, so that binding a processor yields idle renderers
// while the rest of the document controller stays the real one.
class Controller final : public LyraxDocumentController
{
public:
    using LyraxDocumentController::LyraxDocumentController;

protected:
    std::unique_ptr<arakit::PlaybackRenderer> doCreatePlaybackRenderer() override
    {
        return std::make_unique<IdleRenderer<arakit::PlaybackRenderer>> (*this);
    }
    std::unique_ptr<arakit::EditorRenderer> doCreateEditorRenderer() override
    {
        return std::make_unique<IdleRenderer<arakit::EditorRenderer>> (*this);
    }
};

/** A host that plays: the position moves on by one block each time it is asked twice. */
class PlayingHost final : public juce::AudioPlayHead
{
public:
    // Returns the stored position however often it is asked. Only advance() moves it, so all
    // queries within one block agree.
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // The position is worked out from the running sample total and not by adding up seconds, so
    // rounding errors do not pile up. At 120 bpm two quarter notes pass per second: after one
    // block of 512 frames the time is 0.01067 s and the position 0.0213 quarter notes. The first
    // block therefore starts at one block's length, not at zero.
    void advance (int frames)
    {
        samples += frames;
        position.setTimeInSamples (samples);
        position.setTimeInSeconds ((double) samples / sampleRate);
        position.setPpqPosition ((double) samples / sampleRate * 2.0);
        position.setBpm (120.0);
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        position.setIsPlaying (true);
    }

    PositionInfo position;
    juce::int64 samples = 0;
};

// The processor must already be in the situation to be measured, bound or not, since preparing it
// happens here. The number of blocks must be above zero, because the percentiles index into the
// sorted times.
void measure (const char* situation, LyraxPluginProcessor& processor, int blockSize, int blocks)
{
    PlayingHost host;
    processor.setPlayHead (&host);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Sized before counting begins, so that storing a time in the measured loop does not allocate
    // and spoil the count.
    std::vector<double> nanoseconds ((size_t) blocks);

    // Warm up, then measure.
    for (int i = 0; i < 1000; ++i)
    {
        host.advance (blockSize);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    lyrax::bench::AllocationCounter::Counts counts;
    {
        // Opened after the warm-up, so allocations made by the first blocks are left out. It spans
        // the whole loop, so the host's advance and the clock reads are counted too, though they
        // are not in the times.
        const lyrax::bench::AllocationCounter::Scope counting;
        for (int i = 0; i < blocks; ++i)
        {
            host.advance (blockSize);
            // The clock is read right around processBlock, after the host has moved on, so that
            // the host's arithmetic is not charged to the processor.
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const auto end = std::chrono::steady_clock::now();
            nanoseconds[(size_t) i] = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (end - start).count();
        }
        counts = lyrax::bench::AllocationCounter::counts();
    }

    processor.releaseResources();
    // The host is a local of this function and the processor outlives it, so the pointer has to be
    // withdrawn before returning.
    processor.setPlayHead (nullptr);

    std::sort (nanoseconds.begin(), nanoseconds.end());
    const auto median = nanoseconds[nanoseconds.size() / 2];
    // With 200,000 blocks this is index 199,800, leaving 199 slower blocks above it. With the
    // minimum of 1,000 it is index 999, the last, so the percentile then equals the maximum. The
    // min() keeps the index inside the list.
    const auto p999 = nanoseconds[std::min (nanoseconds.size() - 1, (size_t) ((double) nanoseconds.size() * 0.999))];
    std::printf ("%-34s %4d frames: median %6.0f ns, 99.9th %7.0f ns, max %8.0f ns; %lld allocations, %lld lock calls\n",
                 situation, blockSize, median, p999, nanoseconds.back(), (long long) counts.allocations,
                 (long long) counts.lockCalls);
}
} // namespace

int main (int argc, char** argv)
{
    // Text that is not a number gives 0 from atoi and is raised to 1,000, as is any smaller or
    // negative count; without an argument 200,000 blocks are run.
    const int blocks = argc > 1 ? std::max (1000, std::atoi (argv[1])) : 200000;

    // One core, as an audio thread has.
    cpu_set_t cpus;
    // The set starts uninitialised, so it has to be emptied before core 0 is added. The 0 passed
    // to sched_setaffinity means the calling thread.
    CPU_ZERO (&cpus);
    CPU_SET (0, &cpus);
    sched_setaffinity (0, sizeof (cpus), &cpus);

    juce::ScopedJuceInitialiser_GUI juce;

    std::vector<double> constructions, firstPrepares;
    for (int i = 0; i < 50; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        // A new processor each time, as only the first prepareToPlay makes the state. It is
        // destroyed at the end of the iteration, after the last clock read, so its destruction is
        // in neither figure.
        auto processor = std::make_unique<LyraxPluginProcessor> (
            lyrax::NonAraSupport { [] { return std::make_unique<EmptyState>(); }, nullptr });
        const auto built = std::chrono::steady_clock::now();
        processor->prepareToPlay (sampleRate, 512);
        const auto prepared = std::chrono::steady_clock::now();
        constructions.push_back (std::chrono::duration<double, std::micro> (built - start).count());
        firstPrepares.push_back (std::chrono::duration<double, std::micro> (prepared - built).count());
    }
    std::sort (constructions.begin(), constructions.end());
    std::sort (firstPrepares.begin(), firstPrepares.end());
    std::printf ("Construction: median %.0f us; first prepareToPlay with its state: median %.0f us\n",
                 constructions[constructions.size() / 2], firstPrepares[firstPrepares.size() / 2]);

    std::printf ("Processor block, own work only: %d blocks per line, one core\n", blocks);

    for (const auto blockSize : { 128, 512 })
    {
        // One processor per block size, so that the second line does not start from what the first
        // left behind.
        LyraxPluginProcessor processor ({ [] { return std::make_unique<EmptyState>(); }, nullptr });
        measure ("without ARA", processor, blockSize, blocks);
    }

    arakit::Factory::Configuration configuration;
    configuration.factoryID = "bench.processor.block";
    configuration.plugInName = "Bench";
    configuration.documentArchiveID = "bench.archive";
    // Made once and declared before the loop, so that it outlives the hosts that are built on it.
    const arakit::Factory factory (configuration, arakit::Factory::makerFor<Controller>());
    for (const auto blockSize : { 128, 512 })
    {
        // Order matters here: the processor is bound before measure() prepares it, and the reader
        // is added once there is a document controller to ask. They are destroyed in reverse, so
        // the reader goes first and the host last.
        arakit::host::SimulatedHost host (factory);
        LyraxPluginProcessor processor;
        host.bind (processor, { true, true, false });
        // Not used by name again, but it has to stay alive through measure(): without a reader,
        // the blocks would not do the publishing that this situation is meant to include.
        const auto reader = host.getDocumentController<Controller>().displayTransport->addReader();
        measure ("bound, editor renderer, read", processor, blockSize, blocks);
    }
    return 0;
}
