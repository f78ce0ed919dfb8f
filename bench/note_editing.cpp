// Note editing: undo and redo of the editing commands on 10,000 notes, and what the undo
// history keeps per edited note, with the allocations counted on the message thread.
//
// Run on one core: taskset -c 0 build/bench/bench_note_editing

#include "bench/support/AllocationCounter.h"
#include "editor/EditorCommandIds.h"
#include "model/AnalysisKey.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongModelNonAra.h"
#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteLayer.h"
#include "noteeditor/NoteLayerActions.h"
#include "ui/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <vector>

namespace
{
namespace Std = juce::StandardApplicationCommandIDs;
using Counter = lyrax::bench::AllocationCounter;

constexpr double songSeconds = 600.0;
constexpr int repeats = 9;

class ClipNames : public PitchModelDocControllerCallbacks
{
public:
    void onAnalyzeTrackCallback (juce::String) override {}
    void onAnalyzeClip (juce::String, juce::String) override {}
    void onRequestSpectrogramTrack (juce::String) override {}
    void onRequestSpectrogramForClip (juce::String, juce::String) override {}
    std::vector<juce::String> onGetClipNamesForTrack (juce::String track) override { return clips[track]; }
    bool onIsAnalysisInProgress (juce::String) override { return false; }

    std::map<juce::String, std::vector<juce::String>> clips;
};

/** Pitched notes spread evenly over the song, on 24 rows, a little off the grid. */
std::shared_ptr<AAudioToPitch::OutputResults> spreadNotes (int count)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->notes = std::make_shared<NoteEventList>();
    const auto step = songSeconds / count;
    for (int i = 0; i < count; ++i)
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = static_cast<float> (i * step + 0.013);
        note->endSecs = note->startSecs + static_cast<float> (step * 0.7);
        note->note = 48 + i % 24;
        note->velocity = 0.5f;
        results->notes->Insert (std::move (note));
    }
    results->isDrumResult = false;
    results->clipLengthSecs = songSeconds;
    results->timelineStartSecs = 0.0;
    results->timelineEndSecs = songSeconds;
    results->audioStartSecs = 0.0;
    results->audioEndSecs = songSeconds;
    return results;
}

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

void printRow (const std::string& name, double value, const char* unit, double target)
{
    std::cout << std::left << std::setw (52) << name << std::right << std::fixed << std::setprecision (2) << std::setw (10)
              << value << " " << unit << "   (target " << target << " " << unit << ")" << std::endl;
}

/** One editor on one track of one clip, with an undo history that keeps everything. */
struct Bench
{
    explicit Bench (int notes)
    {
        undo.setMaxNumberOfStoredUnits (std::numeric_limits<int>::max(), 1000);
        model.setDocControllerCallbacks (&owner);
        model.AddGroup ("Keys", "Keys", false, false, true, juce::Colour (0xff4fc3f7));
        owner.clips["Keys"] = { "Keys|clip" };
        model.SetPitchNoteResultsForClip ({ "clip", "Keys", 1, AnalysisKey::kNoteResults }, spreadNotes (notes),
                                          PitchModel::NoteResultsOrigin::Restored);
        editor.setBounds (0, 0, 1920, 1000);
        viewModel.setTotalRange ({ 0.0, songSeconds });
        viewModel.setVisibleRange ({ 0.0, songSeconds });
        editor.EditTrack ("Keys");
        layer = editor.getEditingLayer();
        song.SetSnapping (snapSixteenth, nullptr);
    }

    ~Bench()
    {
        editor.EditTrack ("");
        model.setDocControllerCallbacks (nullptr);
        settingsFile.deleteFile();
    }

    bool run (juce::CommandID id) { return editor.perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    /** Times undo and redo of the last step, several times over; prints the medians. */
    void timeUndoRedo (const std::string& name, double target)
    {
        std::vector<double> undos, redos;
        for (int i = 0; i < repeats; ++i)
        {
            undos.push_back (millisecondsOf ([this] { editor.PerformUndoRedo (true); }));
            redos.push_back (millisecondsOf ([this] { editor.PerformUndoRedo (false); }));
        }
        printRow ("undo " + name, median (undos), "ms", target);
        printRow ("redo " + name, median (redos), "ms", target);
    }

    juce::File settingsFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("note-editing-bench", ".settings");
    AppSettings settings { settingsFile };
    PlayHeadState playHead;
    ViewModel viewModel { playHead };
    SongModelNonAra song;
    PitchModel model;
    ClipNames owner;
    juce::ApplicationCommandManager commands;
    juce::UndoManager undo;
    juce::MidiKeyboardState keyboard;
    NoteEditor editor { playHead, model, viewModel, song, settings, commands, undo, keyboard, true };
    NoteLayer* layer = nullptr;
};

/** The history's bytes per note of one step made by `work`: what the step allocated and
    kept, plus the notes it took out of the list and now holds. */
double historyBytesPerNote (const std::function<void()>& work, size_t notes, size_t heldNotes)
{
    Counter::arm();
    work();
    const auto live = Counter::counts().liveBytes;
    Counter::disarm();
    return static_cast<double> (live + static_cast<std::int64_t> (heldNotes * sizeof (NoteEvent)))
           / static_cast<double> (notes);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
        std::cout << "note editing, 10,000 notes in one clip of ten minutes, medians of " << repeats << std::endl;
        constexpr int count = 10000;

        {
            Bench b (count);
            b.layer->selectAll();
            b.run (Std::del);
            b.timeUndoRedo ("delete of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            b.run (Std::copy);
            b.run (Std::paste);
            b.timeUndoRedo ("paste of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            b.run (EditorCommandIds::quantizeNotes);
            b.timeUndoRedo ("quantize of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            b.undo.beginNewTransaction ("Adjust Note Volumes");
            for (auto* note : b.layer->GetSelection().get())
                b.undo.perform (new NoteLayer::ChangeNoteEventParam (b.layer->GetNoteEvents(), note, 1, 0.9f));
            b.timeUndoRedo ("velocity of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            std::vector<NoteLayer::MoveNoteEventsAction::State> states;
            for (auto* note : b.layer->GetSelection().get())
                states.push_back ({ note, note->startSecs + 0.25f, note->endSecs + 0.25f, note->note + 1 });
            b.undo.beginNewTransaction ("Move Notes");
            b.undo.perform (new NoteLayer::MoveNoteEventsAction (*b.layer, b.layer->GetNoteEvents(), std::move (states)));
            b.timeUndoRedo ("move of 10,000 notes", 10.0);
        }

        std::cout << std::endl << "undo history, bytes kept per note (allocations counted)" << std::endl;
        {
            Bench b (count);
            b.layer->selectAll();
            printRow ("delete (one action a note)",
                      historyBytesPerNote ([&b] { b.run (Std::del); }, count, count), "B", 160.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            b.run (Std::copy);
            // The pasted notes are new notes of the list, not history: only the actions count.
            const auto perNote = historyBytesPerNote ([&b] { b.run (Std::paste); }, count, 0)
                                 - static_cast<double> (sizeof (NoteEvent));
            printRow ("paste (one action a note, the notes excluded)", perNote, "B", 160.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            printRow ("quantize (one move action a note)",
                      historyBytesPerNote ([&b] { b.run (EditorCommandIds::quantizeNotes); }, count, 0), "B", 160.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            const auto perNote = historyBytesPerNote (
                [&b]
                {
                    b.undo.beginNewTransaction ("Adjust Note Volumes");
                    for (auto* note : b.layer->GetSelection().get())
                        b.undo.perform (new NoteLayer::ChangeNoteEventParam (b.layer->GetNoteEvents(), note, 1, 0.9f));
                },
                count, 0);
            printRow ("velocity (one action a note)", perNote, "B", 160.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            const auto perNote = historyBytesPerNote (
                [&b]
                {
                    std::vector<NoteLayer::MoveNoteEventsAction::State> states;
                    for (auto* note : b.layer->GetSelection().get())
                        states.push_back ({ note, note->startSecs + 0.25f, note->endSecs + 0.25f, note->note });
                    b.undo.beginNewTransaction ("Move Notes");
                    b.undo.perform (new NoteLayer::MoveNoteEventsAction (*b.layer, b.layer->GetNoteEvents(), std::move (states)));
                },
                count, 0);
            printRow ("bulk move (one action for all)", perNote, "B", 32.0);
        }
        {
            // Thirty steps, each deleting 10,000 notes (the last notes of the list, so that
            // the list's own moves stay short).
            constexpr int steps = 30;
            Bench b (count * steps);
            auto list = b.layer->GetNoteEvents();
            Counter::arm();
            for (int s = 0; s < steps; ++s)
            {
                b.layer->ClearSelection();
                for (size_t i = list->size() - count; i < list->size(); ++i)
                    b.layer->AddToSelection (list->events[i].get(), false);
                b.run (Std::del);
            }
            const auto live = Counter::counts().liveBytes;
            Counter::disarm();
            const auto total = static_cast<double> (live) + static_cast<double> (count * steps) * sizeof (NoteEvent);
            printRow ("30 steps of 10,000 deletes, whole history", total / (1024.0 * 1024.0), "MB", 50.0);
        }
    }
    return 0;
}
