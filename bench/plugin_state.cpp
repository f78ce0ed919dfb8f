// Saving and restoring the plug-in state of an instance without ARA: an edited track of
// 20 three-minute clips, each with its two activation matrices (nine classes by 15,504
// frames) and 2,000 drum hits. Prints the time of getStateInformation and of
// setStateInformation into a fresh instance (median of five), the blob's size and the
// peak of memory each allocates on top of what it started with.
//
// The result blocks use a stand-in layout (matrices as raw floats, notes field by field)
// until the document archive's block format is in the library; the sizes are alike.

#include "bench/support/AllocationCounter.h"
#include "plugin/LyraxPluginProcessor.h"
#include "tests/plugin/ProcessorTestDoubles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include <time.h>

namespace
{
// The raw result blocks for these sizes come to about 22.4 MB in all: each clip holds 2 x 9 x
// 15,504 floats (1,116,288 bytes) and 2,000 notes of 28 bytes (56,000 bytes), times 20 clips.
constexpr int numClips = 20;
constexpr int numClasses = 9;
constexpr int framesPerClip = 15504; // three minutes of 512-sample hops at 44.1 kHz
constexpr int hitsPerClip = 2000;
constexpr double clipSeconds = 180.0;

// Both directions must keep the same field order, because the block carries no tags: a matrix
// count, then name, rows, columns and values for each matrix, then a note count and the notes,
// then the two timeline times. A field added to write() has to be added at the same place in
// read(), and to the size limits there.
class MatrixBlocks final : public lyrax::ResultBlockIO
{
public:
    // Each write is checked and the first failure returns false, so a block cut short by the
    // stream is reported to the caller. Null results are refused before anything is written.
    bool write (juce::OutputStream& out, const AAudioToPitch::OutputResults* results) override
    {
        if (results == nullptr || ! out.writeInt ((int) results->activations.size()))
            return false;
        // The name goes into the block with each matrix, so read() can rebuild the map whatever
        // order the matrices arrive in.
        for (const auto& [name, matrix] : results->activations)
            if (! (out.writeString (juce::String (name)) && out.writeInt (matrix->numRows) && out.writeInt (matrix->numCols)
                   && out.write (matrix->values.data(), matrix->values.size() * sizeof (float))))
                return false;
        if (! out.writeInt ((int) results->notes->size()))
            return false;
        // Seven fields of four bytes each, 28 bytes a note. read() relies on that size to check
        // the note count.
        for (const auto& note : results->notes->events)
            if (! (out.writeInt (note->startFrame) && out.writeInt (note->endFrame) && out.writeInt (note->note)
                   && out.writeFloat (note->velocity) && out.writeFloat (note->startSecs) && out.writeFloat (note->endSecs)
                   && out.writeFloat (note->amplitude)))
                return false;
        return out.writeDouble (results->timelineStartSecs) && out.writeDouble (results->timelineEndSecs);
    }

    // Returns null when a matrix's dimensions or the note count cannot fit in the bytes that
    // remain. The hidden notes and the drum flag are not in the block, so they are set here to an
    // empty list and to true.
    std::shared_ptr<AAudioToPitch::OutputResults> read (juce::InputStream& in, int) override
    {
        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        const auto numMatrices = in.readInt();
        for (int m = 0; m < numMatrices; ++m)
        {
            const auto name = in.readString().toStdString();
            const auto rows = in.readInt();
            const auto cols = in.readInt();
            // Checked before the matrix is allocated, so that a damaged header cannot ask for a
            // huge block. Four bytes per float: 9 x 15,504 needs 558,144 remaining bytes. The cast
            // comes first so that the product is formed in 64 bits.
            if (rows < 0 || cols < 0 || (juce::int64) rows * cols * 4 > in.getNumBytesRemaining())
                return nullptr;
            auto matrix = std::make_shared<Block2d<float>> (rows, cols);
            in.read (matrix->values.data(), (int) (matrix->values.size() * sizeof (float)));
            results->activations[name] = std::move (matrix);
        }
        results->notes = std::make_shared<NoteEventList>();
        results->hiddenNotes = std::make_shared<NoteEventList>();
        const auto numNotes = in.readInt();
        // A note takes 28 bytes, so 56,000 remaining bytes allow at most 2,000 notes. This has to
        // come before reserve(), which would otherwise allocate for whatever count was read.
        if (numNotes < 0 || numNotes > in.getNumBytesRemaining() / 28)
            return nullptr;
        results->notes->reserve ((size_t) numNotes);
        for (int i = 0; i < numNotes; ++i)
        {
            auto note = std::make_unique<NoteEvent>();
            note->startFrame = in.readInt();
            note->endFrame = in.readInt();
            note->note = in.readInt();
            note->velocity = in.readFloat();
            note->startSecs = in.readFloat();
            note->endSecs = in.readFloat();
            note->amplitude = in.readFloat();
            results->notes->events.push_back (std::move (note));
        }
        results->timelineStartSecs = in.readDouble();
        results->timelineEndSecs = in.readDouble();
        results->isDrumResult = true;
        return results;
    }

    // The size of a block with no matrices and no notes: two four-byte counts and two eight-byte
    // timeline times, 24 bytes.
    int minimumSize (int) const override { return 4 + 4 + 16; }
};

// The generator is passed by reference and carries on from clip to clip, so the clips get
// different values while its fixed seed in main() keeps the whole data set the same from one
// program run to the next.
std::shared_ptr<AAudioToPitch::OutputResults> makeClipResults (std::mt19937& random, double start)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    for (const auto* name : { "onset", "velocity" })
    {
        auto matrix = std::make_shared<Block2d<float>> (numClasses, framesPerClip);
        for (auto& value : matrix->values)
            value = unit (random);
        results->activations[name] = matrix;
    }
    results->notes = std::make_shared<NoteEventList>();
    results->hiddenNotes = std::make_shared<NoteEventList>();
    for (int i = 0; i < hitsPerClip; ++i)
    {
        auto note = std::make_unique<NoteEvent>();
        // Hits are spread evenly, 180 / 2000 = 0.09 s apart, counted from the start of the clip
        // and not of the timeline. Hit 1 starts at 0.09 s, which is frame 7 (7.75 cut down), and
        // ends at 0.14 s and frame 11.
        note->startSecs = (float) (clipSeconds * i / hitsPerClip);
        note->endSecs = note->startSecs + 0.05f;
        note->startFrame = (int) (note->startSecs * 44100.0 / 512.0);
        note->endFrame = note->startFrame + 4;
        // Cycles through nine note numbers, 36 to 44, as many as there are classes.
        note->note = 36 + i % 9;
        note->velocity = unit (random);
        results->notes->events.push_back (std::move (note));
    }
    results->notes->Sort();
    results->isDrumResult = true;
    results->timelineStartSecs = start;
    results->timelineEndSecs = start + clipSeconds;
    results->audioEndSecs = clipSeconds;
    results->clipLengthSecs = clipSeconds;
    return results;
}

struct Figures
{
    double milliseconds;    // wall clock
    double cpuMilliseconds; // this thread's processor time, which other programs' load does not inflate
    std::int64_t peakBytes;
};

double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// The work runs on the calling thread, which is the one whose processor time and allocations are
// taken. The processor clock is started last and read first, so its span lies inside the wall
// clock's. The counter's own bookkeeping falls within both times.
template <typename Work>
Figures run (Work&& work)
{
    lyrax::bench::AllocationCounter::Counts counts;
    const auto start = std::chrono::steady_clock::now();
    const auto cpuStart = threadCpuMilliseconds();
    {
        const lyrax::bench::AllocationCounter::Scope counting;
        work();
        // Copied out while the scope is still open, so that the figures cover the work and nothing
        // after it.
        counts = lyrax::bench::AllocationCounter::counts();
    }
    const auto cpu = threadCpuMilliseconds() - cpuStart;
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    return { elapsed, cpu, counts.peakLiveBytes };
}

// Sorts by wall clock and returns the middle run whole: the processor time and the peak belong to
// that same run and are not medians of their own. Takes a copy, so the caller's order is kept; the
// list must not be empty.
Figures median (std::vector<Figures> runs)
{
    std::sort (runs.begin(), runs.end(), [] (const Figures& a, const Figures& b) { return a.milliseconds < b.milliseconds; });
    return runs[runs.size() / 2];
}
} // namespace

int main()
{
    // Declared first so that it is destroyed last, after the processors and the other JUCE objects
    // below.
    juce::ScopedJuceInitialiser_GUI juce;
    lyrax::test::NonAraLog log;
    const auto blocks = std::make_shared<MatrixBlocks>();

    // The state factory holds a reference to the log, which therefore has to outlive the
    // processor; declaration order ensures that.
    LyraxPluginProcessor source ({ [&log] { return std::make_unique<lyrax::test::FakeNonAraState> (log); }, blocks });
    // Has to come before the state is fetched below, since the first prepareToPlay is what makes
    // it. The downcasts that follow hold because the factory above makes the fake types.
    source.prepareToPlay (48000.0, 512);
    auto& state = *static_cast<lyrax::test::FakeNonAraState*> (source.nonAraState.get());
    static_cast<lyrax::test::FakeNonAraRenderer*> (source.nonAraRenderer.get())->setEditedTrackName ("Drums");
    state.AddNewTrack ("Drums");

    std::mt19937 random (28);
    for (int clip = 0; clip < numClips; ++clip)
    {
        const auto name = "take" + juce::String (clip + 1).paddedLeft ('0', 2) + ".wav";
        // Leaves a gap of ten seconds between clips: they start at 0, 190, 380 and so on up to
        // 3,610 s, and never overlap.
        const auto start = clip * (clipSeconds + 10.0);
        state.AddClipToTrack ("Drums", name, start, clipSeconds);
        state.SetPitchNoteResultsForClip ("Drums", name, makeClipResults (random, start), PitchModel::NoteResultsOrigin::Restored);
    }

    juce::MemoryBlock blob;
    std::vector<Figures> saves, restores;
    for (int i = 0; i < 5; ++i)
    {
        // A new, empty block each time, so that growing it to full size is part of every measured
        // save. The last one is kept as the input of the restores.
        juce::MemoryBlock destination;
        saves.push_back (run ([&] { source.getStateInformation (destination); }));
        blob = std::move (destination);
    }

    for (int i = 0; i < 5; ++i)
    {
        // Built and prepared outside run(), so that only setStateInformation is measured, and new
        // each time so that no restore finds clips left by the one before.
        LyraxPluginProcessor target ({ [&log] { return std::make_unique<lyrax::test::FakeNonAraState> (log); }, blocks });
        target.prepareToPlay (48000.0, 512);
        restores.push_back (run ([&] { target.setStateInformation (blob.getData(), (int) blob.getSize()); }));
        // Guards the figures: a restore that dropped clips would look fast, so the program stops
        // with exit code 1 instead of printing times.
        if (static_cast<lyrax::test::FakeNonAraState*> (target.nonAraState.get())->GetClipNamesForTrack ("Drums").size() != numClips)
        {
            std::printf ("The restore lost clips.\n");
            return 1;
        }
    }

    const auto save = median (saves);
    const auto restore = median (restores);
    const auto megabytes = [] (std::int64_t bytes) { return (double) bytes / (1024.0 * 1024.0); };
    std::printf ("Plug-in state: %d clips of %.0f s, %d hits and 2 x %d x %d activations each\n", numClips, clipSeconds,
                 hitsPerClip, numClasses, framesPerClip);
    std::printf ("blob      %8.1f MB\n", megabytes ((std::int64_t) blob.getSize()));
    std::printf ("write     %8.1f ms (%.1f ms processor time)   peak %6.1f MB (%.2f x the blob)\n", save.milliseconds,
                 save.cpuMilliseconds, megabytes (save.peakBytes), (double) save.peakBytes / (double) blob.getSize());
    std::printf ("read      %8.1f ms (%.1f ms processor time)   peak %6.1f MB (%.2f x the blob)\n", restore.milliseconds,
                 restore.cpuMilliseconds, megabytes (restore.peakBytes), (double) restore.peakBytes / (double) blob.getSize());
    return 0;
}
