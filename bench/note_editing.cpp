// Note editing: with the mouse, a step of a drag that moves 500 or 31 drum hits, the
// release that records the 500-hit drag, and the hit test, on a ten-minute clip of 6,000
// hits in the compact drum lanes; then undo and redo of the editing commands on 10,000
// notes, and what the undo history keeps per edited note, with the allocations counted
// on the message thread. Painting is left out (no window).
//
// Run on one core: taskset -c 0 build/bench/bench_note_editing

#include "bench/support/AllocationCounter.h"
#include "bench/support/ClipNames.h"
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
#include <random>
#include <vector>

namespace
{
namespace Std = juce::StandardApplicationCommandIDs;
using Counter = lyrax::bench::AllocationCounter;

// Every clip here lasts this long, so the note count sets the density: 6,000 hits lie 0.1 s apart
// and 10,000 notes 0.06 s. A Bench puts such a clip into a model, opens it in an editor and hands
// out its editing layer. The mouse figures send events straight to that layer, the command figures
// go through the editor or the undo manager, and the memory figures repeat the edits with the
// allocation counter armed.
constexpr double songSeconds = 600.0;
constexpr int repeats = 9;
constexpr int hitCount = 6000;
constexpr int releaseRepeats = 15;

/** Pitched notes spread evenly over the song, on 24 rows, a little off the grid. */
std::shared_ptr<AAudioToPitch::OutputResults> spreadNotes (int count)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->notes = std::make_shared<NoteEventList>();
    const auto step = songSeconds / count;
    for (int i = 0; i < count; ++i)
    {
        auto note = std::make_unique<NoteEvent>();
        // Each start is computed from the index in double and only then narrowed, so rounding
        // errors don't add up along the song. With 10,000 notes, note 100 starts at 6.013 s and
        // lasts 0.042 s.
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

/** Drum hits every 0.1 s over the song, through the nine lanes in turn. */
std::shared_ptr<AAudioToPitch::OutputResults> groove()
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->notes = std::make_shared<NoteEventList>();
    for (int i = 0; i < hitCount; ++i)
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = static_cast<float> (i * songSeconds / hitCount + 0.003);
        note->endSecs = note->startSecs + 0.05f;
        // The index runs from 0 to 8, so drumNotes must hold at least nine entries. Hits on the
        // same lane are 0.9 s apart.
        note->note = LyraxMidiRows::drumNotes[static_cast<size_t> (i % 9)];
        note->velocity = 0.7f;
        results->notes->Insert (std::move (note));
    }
    results->isDrumResult = true;
    results->clipLengthSecs = songSeconds;
    results->timelineEndSecs = songSeconds;
    results->audioEndSecs = songSeconds;
    return results;
}

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Takes its own copy, so sorting leaves the caller's order alone. An odd count gives the middle
// value, index 4 of 9; an even one gives the upper of the two middle values, index 100 of 200. The
// list must not be empty.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// The unit is just a label, so value and target must come in the same one. std::fixed stays set on
// the stream, which gives the target three decimals too.
void printRow (const std::string& name, double value, const char* unit, double target)
{
    std::cout << std::left << std::setw (52) << name << std::right << std::fixed << std::setprecision (3) << std::setw (10)
              << value << " " << unit << "   (target " << target << " " << unit << ")" << std::endl;
}

/** One editor of 1920 × 1000 on one track of one clip, the whole song visible, with an
    undo history that keeps everything. */
struct Bench
{
    /** `notes` pitched notes, snapping to sixteenths (for the commands). */
    explicit Bench (int notes)
        : Bench (spreadNotes (notes), snapSixteenth)
    {
    }

    Bench (std::shared_ptr<AAudioToPitch::OutputResults> clip, SnappingValue snapping)
    {
        // UndoManager discards old transactions once their units pass this limit. The highest int
        // keeps the thirty large deletes in the history, whose size is measured as a whole.
        undo.setMaxNumberOfStoredUnits (std::numeric_limits<int>::max(), 1000);
        model.setDocControllerCallbacks (&owner);
        model.AddGroup ("Keys", "Keys", false, false, true, juce::Colour (0xff4fc3f7));
        // The track name must be the same in the group, in this map, in the clip's key and in the
        // EditTrack call below.
        owner.clips["Keys"] = { "Keys|clip" };
        model.SetPitchNoteResultsForClip ({ "clip", "Keys", 1, AnalysisKey::kNoteResults }, std::move (clip),
                                          PitchModel::NoteResultsOrigin::Restored);
        editor.setBounds (0, 0, 1920, 1000);
        viewModel.setTotalRange ({ 0.0, songSeconds });
        viewModel.setVisibleRange ({ 0.0, songSeconds });
        editor.EditTrack ("Keys");
        // Fetched after EditTrack, which opens the track. It may be null, and main checks for that
        // before the mouse figures.
        layer = editor.getEditingLayer();
        song.SetSnapping (snapping, nullptr);
    }

    ~Bench()
    {
        editor.EditTrack ("");
        // The owner is declared after the model and so is destroyed before it. Clearing the
        // pointer here keeps the model from calling a dead object while it goes.
        model.setDocControllerCallbacks (nullptr);
        settingsFile.deleteFile();
    }

    // Calls the editor directly instead of going through the command manager, so the command has
    // run when this returns and can be timed or counted.
    bool run (juce::CommandID id) { return editor.perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    /** Times undo and redo of the last step, several times over; prints the medians. */
    void timeUndoRedo (const std::string& name, double target)
    {
        std::vector<double> undos, redos;
        for (int i = 0; i < repeats; ++i)
        {
            // Each turn undoes the step and redoes it, so every undo starts from the edited state
            // and every redo from the state before, and the clip ends as it began.
            undos.push_back (millisecondsOf ([this] { editor.PerformUndoRedo (true); }));
            redos.push_back (millisecondsOf ([this] { editor.PerformUndoRedo (false); }));
        }
        printRow ("undo " + name, median (undos), "ms", target);
        printRow ("redo " + name, median (redos), "ms", target);
    }

    /** A left-button event (a release carries the button it releases). */
    juce::MouseEvent event (juce::Point<float> position)
    {
        // The event names its own position and time as those of the press, with one click and no
        // drag. How far a drag has gone can't be read from it; that has to come from the mouseDown
        // sent earlier.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &editor, &editor, now, position, now, 1, false);
    }

    /** The centre of a hit's marker. */
    juce::Point<float> markerOf (const NoteEvent& hit)
    {
        const auto lane = LyraxMidiRows::laneOfNote (hit.note);
        // Half a lane is added to reach the middle: lane 2 gives 2.5 lane heights in editor units,
        // which unitToY turns into pixels.
        const auto y = editor.unitToY (NoteEditor::drumLaneUnits * (lane + 0.5));
        return { editor.timeToX (hit.startSecs) + 2.0f, y };
    }

    /** Selects `count` hits from the middle of the song and presses the first of them. */
    juce::Point<float> pressOnSelection (int count)
    {
        // The selection must start empty, or hits left from an earlier run would be dragged along
        // and the count would be wrong.
        layer->ClearSelection();
        const auto& events = layer->GetNoteEvents()->events;
        // With 6,000 hits this is index 3000, so 500 hits take indices 3000 to 3499. The count
        // must not reach past the end of the list.
        const auto first = events.size() / 2;
        for (size_t i = first; i < first + static_cast<size_t> (count); ++i)
            layer->AddToSelection (events[i].get(), false);
        const auto at = markerOf (*events[first]);
        // The press comes after the selecting, so the layer finds its hit already selected. The
        // point is returned for the caller to measure its drag positions from.
        layer->mouseDown (event (at));
        return at;
    }

    juce::File settingsFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("note-editing-bench", ".settings");
    // Built from settingsFile, which therefore has to be declared first.
    AppSettings settings { settingsFile };
    PlayHeadState playHead;
    ViewModel viewModel { playHead };
    SongModelNonAra song;
    PitchModel model;
    ClipNames owner;
    juce::ApplicationCommandManager commands;
    juce::UndoManager undo;
    juce::MidiKeyboardState keyboard;
    // Declared after the objects it is given, so it is built when they all exist and destroyed
    // before them.
    NoteEditor editor { playHead, model, viewModel, song, settings, commands, undo, keyboard, true };
    // A plain pointer to the editor's layer, not owned here and good only while the editor lives.
    NoteLayer* layer = nullptr;
};

/** Milliseconds of one drag step with `count` hits held, the pointer alternating between
    two places a few lanes and seconds apart, so that every step moves them. */
double dragStep (Bench& b, int count)
{
    const auto at = b.pressOnSelection (count);
    // This first move is not timed, so whatever the start of a drag costs stays out of the median.
    b.layer->mouseDrag (b.event (at.translated (40.0f, 0.0f)));
    std::vector<double> steps;
    for (int i = 0; i < 200; ++i)
    {
        // Even steps go to (80, -120) and odd ones to (40, -220) from the press, so each step
        // shifts the pointer by 40 pixels across and 100 up or down.
        const auto to = at.translated (i % 2 == 0 ? 80.0f : 40.0f, i % 2 == 0 ? -120.0f : -220.0f);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        b.layer->mouseDrag (b.event (to));
        steps.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    // The release ends the drag so that the next press starts a new one. It isn't undone, so a
    // later run meets the clip as this one left it.
    b.layer->mouseUp (b.event (at.translated (80.0f, -120.0f)));
    return median (steps);
}

/** The history's bytes per note of one step made by `work`: what the step allocated and
    kept, plus the notes it took out of the list and now holds. */
double historyBytesPerNote (const std::function<void()>& work, size_t notes, size_t heldNotes)
{
    Counter::arm();
    work();
    // Read while still armed. Live bytes are what the work allocated and has not freed, so
    // temporary buffers drop out.
    const auto live = Counter::counts().liveBytes;
    Counter::disarm();
    // Notes taken out of the list were allocated before arming and are missing from the live
    // bytes, so their size is added. If deleting 10,000 notes leaves 1,000,000 live bytes, the
    // result is 100 plus sizeof (NoteEvent). The note count must not be zero.
    return static_cast<double> (live + static_cast<std::int64_t> (heldNotes * sizeof (NoteEvent)))
           / static_cast<double> (notes);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        // Holds the shared look and feel for as long as the editors below exist. The enclosing
        // block releases it before the JUCE initialiser shuts down.
        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
        std::cout << "note editing with the mouse, 6,000 hits in one drum clip of ten minutes, compact lanes, "
                  << "1920 x 1000, no painting" << std::endl;
        {
            Bench b (groove(), snapNone);
            // The null check has to come first. The compact lanes are what the mouse figures are
            // about, so in any other layout the run ends with exit code 1.
            if (b.layer == nullptr || ! b.layer->isCompactLayout())
            {
                std::cout << "the drum clip did not open in the compact lanes" << std::endl;
                return 1;
            }

            printRow ("drag step moving 500 hits (median of 200)", dragStep (b, 500), "ms", 2.0);
            printRow ("drag step moving 31 hits (median of 200)", dragStep (b, 31), "ms", 0.3);

            std::vector<double> releases;
            for (int i = 0; i < releaseRepeats; ++i)
            {
                const auto at = b.pressOnSelection (500);
                b.layer->mouseDrag (b.event (at.translated (80.0f, -120.0f)));
                // Just the release is timed; selecting, pressing and dragging are done by now.
                const auto start = juce::Time::getMillisecondCounterHiRes();
                b.layer->mouseUp (b.event (at.translated (80.0f, -120.0f)));
                releases.push_back (juce::Time::getMillisecondCounterHiRes() - start);
                // Undoing the move, outside the timing, puts the hits back, so all fifteen
                // releases record the same change.
                b.editor.PerformUndoRedo (true);
            }
            printRow ("release of the 500-hit drag (median of 15)", median (releases), "ms", 2.0);

            b.layer->ClearSelection();
            // A fixed seed gives the same points on each run, and they are all made before the
            // clock starts.
            std::mt19937 random (3);
            std::uniform_real_distribution<float> x (0.0f, 1920.0f), y (0.0f, 1000.0f);
            std::vector<juce::Point<float>> points;
            for (int i = 0; i < 20000; ++i)
                points.push_back ({ x (random), y (random) });
            const auto start = juce::Time::getMillisecondCounterHiRes();
            size_t found = 0;
            // Counting the hits uses each result, so the calls can't be optimised away, and it
            // shows how many tests found something.
            for (const auto& p : points)
                found += b.layer->hitDetectPoint (p) != nullptr ? 1u : 0u;
            // Milliseconds times 1000 over the number of points: 200 ms for 20,000 points is 10 us
            // each.
            const auto perHit = (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0 / static_cast<double> (points.size());
            printRow ("hit test at a random point (mean of 20,000)", perHit, "us", 20.0);
            std::cout << "  (" << found << " of the points were on a hit)" << std::endl;
        }

        std::cout << std::endl << "note editing, 10,000 notes in one clip of ten minutes, medians of " << repeats << std::endl;
        constexpr int count = 10000;

        {
            // Each command gets a new Bench in its own block, so it starts from the untouched clip
            // with an empty history.
            Bench b (count);
            b.layer->selectAll();
            b.run (Std::del);
            b.timeUndoRedo ("delete of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            b.run (Std::copy);
            // The copy only supplies the clipboard; the step undone and redone below is the paste.
            b.run (Std::paste);
            b.timeUndoRedo ("paste of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            // Quantizing uses the sixteenth snapping that the Bench (int) constructor sets.
            b.run (EditorCommandIds::quantizeNotes);
            b.timeUndoRedo ("quantize of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            // Opens one transaction for the 10,000 actions that follow, so a single undo takes
            // them all back. The undo manager owns each action passed to perform.
            b.undo.beginNewTransaction ("Adjust Note Volumes");
            for (auto* note : b.layer->GetSelection().get())
                b.undo.perform (new NoteLayer::ChangeNoteEventParam (b.layer->GetNoteEvents(), note, 1, 0.9f));
            b.timeUndoRedo ("velocity of 10,000 notes", 100.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            std::vector<NoteLayer::MoveNoteEventsAction::State> states;
            // The new places are all worked out before anything moves: a quarter second later and
            // one row up. A single action then carries the whole list, hence a target a tenth of
            // that for the other commands.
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
            // The notes count as held, since the deleted ones leave the list and are kept for
            // undo.
            printRow ("delete (one action a note)",
                      historyBytesPerNote ([&b] { b.run (Std::del); }, count, count), "B", 160.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            // The copy is made before the counter is armed, so the clipboard's memory isn't
            // charged to the paste.
            b.run (Std::copy);
            // The pasted notes are new notes of the list, not history: only the actions count.
            const auto perNote = historyBytesPerNote ([&b] { b.run (Std::paste); }, count, 0)
                                 - static_cast<double> (sizeof (NoteEvent));
            printRow ("paste (one action a note, the notes excluded)", perNote, "B", 160.0);
        }
        {
            Bench b (count);
            b.layer->selectAll();
            // No notes are held here, as quantizing moves them and leaves them in the list.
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
                    // Filled inside the measured work, because the list of states is handed to the
                    // action and belongs to the history. Built outside, its memory would go
                    // uncounted. The buffers outgrown while it fills are freed and don't count.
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
            // Armed after the 300,000 notes are made, so the live bytes hold what the deletes add
            // and not the clip itself.
            Counter::arm();
            for (int s = 0; s < steps; ++s)
            {
                b.layer->ClearSelection();
                // The size is read anew at each step, since the list has shrunk: the first step
                // takes indices 290,000 to 299,999, the second 280,000 to 289,999, and the last
                // empties the list.
                for (size_t i = list->size() - count; i < list->size(); ++i)
                    b.layer->AddToSelection (list->events[i].get(), false);
                b.run (Std::del);
            }
            const auto live = Counter::counts().liveBytes;
            Counter::disarm();
            // All 300,000 notes end up in the history but were allocated before arming, so their
            // size is added. The target of 50 MB leaves about 175 bytes for each note, the note
            // itself included.
            const auto total = static_cast<double> (live) + static_cast<double> (count * steps) * sizeof (NoteEvent);
            printRow ("30 steps of 10,000 deletes, whole history", total / (1024.0 * 1024.0), "MB", 50.0);
        }
    }
    return 0;
}
