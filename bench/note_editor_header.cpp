// Figures of the note editor header: the header with its keyboard and drum-lane column
// (200 x 800, 88 labelled drum rows) painted in software, the marker strip of the
// column alone, and a mouse-down on the drag source up to the drag call (the export of
// a 600-hit clip included; the drag itself is recorded, not started).

#include "analysis/DrumTranscription.h"
#include "bench/support/ClipNames.h"
#include "drummidi/MappingStore.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/timeline/SongModelNonAra.h"
#include "noteeditor/NoteEditorHeader.h"
#include "noteeditor/TrackMidiExport.h"
#include "tests/noteeditor/FakeNoteEditor.h"
#include "ui/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
struct Figures
{
    double medianMs;
    double worstMs;
};

// Calls `work` `repeats` times and sorts the durations. With an even count the median is the upper
// of the two middle values: for 200 runs it is `times[100]`, the 101st smallest. There is no
// warm-up run, so a slow first call shows up in `worstMs`. `repeats` must be at least 1, because
// an empty vector has no middle or last element.
Figures measure (int repeats, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return { times[times.size() / 2], times.back() };
}

// `target` is text that is printed beside the figures and compared with nothing, so a missed
// target does not change the exit code.
void print (const char* name, const Figures& figures, const char* target)
{
    std::cout << "  " << name << ": median " << figures.medianMs << " ms, worst " << figures.worstMs << " ms (target " << target
              << ")" << std::endl;
}
} // namespace

int main()
{
    // Declared first and so destroyed last: JUCE's message manager has to outlive the look and
    // feel and the components below.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    // `createTempFile` only picks an unused name in the temporary folder; the next call turns that
    // name into a directory.
    const auto root = juce::File::createTempFile ("lyrax-header-bench");
    root.createDirectory();

    AppSettings settings (root.getChildFile ("settings.xml"));
    DrumMidi::MappingStore store (root.getChildFile ("presets"));
    PitchModel model;
    ClipNames owner;
    owner.clips["Drums"] = { "Drums|take" };
    model.setDocControllerCallbacks (&owner);
    model.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::orange);

    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = true;
    results->timelineEndSecs = 60.0;
    results->audioEndSecs = 60.0;
    results->clipLengthSecs = 60.0;
    results->notes = std::make_shared<NoteEventList>();
    // Ten hits a second: hit 0 starts at 0 s and hit 599 at 59.9 s, ending at 59.95 s, just inside
    // the 60 s clip.
    for (int hit = 0; hit < 600; ++hit)
    {
        auto note = std::make_unique<NoteEvent>();
        // The remainder cycles through the first nine drum classes, so hit 10 takes class 1 and
        // the hits spread over nine rows.
        note->note = DrumTranscription::kClasses[static_cast<size_t> (hit % 9)].midiNote;
        note->startSecs = static_cast<float> (hit * 0.1);
        note->endSecs = note->startSecs + 0.05f;
        note->velocity = 0.7f;
        results->notes->events.push_back (std::move (note));
    }
    model.SetPitchNoteResultsForClip ({ "take", "Drums", 1, AnalysisKey::kNoteResults }, results,
                                      PitchModel::NoteResultsOrigin::Restored);

    PlayHeadState playHead;
    SongModelNonAra song;
    juce::MidiKeyboardState keyboard;
    lyrax::test::FakeNoteEditor editor (settings);
    editor.track = "Drums";
    editor.drum = true;
    editor.compactSetting = false; // 88 rows of 9 pixels: every row labelled
    editor.noteArea = { 0, 0, 400, 800 };
    // Captures by reference, so the model, play head, song, settings and store must outlive
    // `editor`; they are declared before it for that reason.
    editor.save = [&] (const juce::File& file) {
        return TrackMidiExport ({ "Drums", false, playHead, model, song, settings, store }).write (file);
    };

    NoteEditorHeader header (&editor, model, keyboard);
    int drags = 0;
    // Stands in for the system drag: it counts the call and reports success, and it never runs the
    // completion function it is handed.
    header.getDragSource().launchDrag = [&drags] (const juce::StringArray&, bool, juce::Component*, std::function<void()>) {
        ++drags;
        return true;
    };
    header.setSize (200, 800);
    header.EditTrack ("Drums");
    editor.hoveredRow = 50;
    // The marker strip measured further down is cut around this height and covers y 395 to 404.
    header.getPiano().markerY = 400;

    std::cout << "note editor header" << std::endl;
    // The software image type keeps the pixels in main memory, so the figures do not depend on a
    // native or GPU renderer.
    juce::Image image (juce::Image::ARGB, 200, 800, true, juce::SoftwareImageType());
    print ("header and column, 200 x 800", measure (200, [&] {
               juce::Graphics g (image);
               header.paintEntireComponent (g, false);
           }),
           "3 ms");

    auto& piano = header.getPiano();
    juce::Image strip (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    print ("marker strip, 10 x 10", measure (200, [&] {
               juce::Graphics g (strip);
               // Shifts the column so that its point (width - 10, 395) lands on the strip's top
               // left corner. The clip on the next line is given in the column's own coordinates,
               // so it has to follow this shift.
               g.setOrigin ({ -(piano.getWidth() - 10), -(piano.markerY - 5) });
               g.reduceClipRegion (piano.getWidth() - 10, piano.markerY - 5, 10, 10);
               piano.paintEntireComponent (g, false);
           }),
           "0.2 ms");

    auto& source = header.getDragSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> centre (50.0f, 12.0f);
    // A single left click that has not moved: the press position and time equal the current ones.
    // The same event serves all the runs below.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &source, &source, now, centre, now, 1, false);
    // Calls the handler directly, without JUCE's event dispatch. The 50 runs must agree with the
    // count of drags checked below.
    print ("mouse-down to drag call, 600 hits", measure (50, [&] { source.mouseDown (press); }), "10 ms");
    print ("  of which the export to the temporary folder", measure (50, [&] { header.writeDragFile(); }), "-");
    // On Linux `/dev/shm` lives in memory, so comparing this figure with the one above shows how
    // much of the export is spent on the disk.
    const auto memoryFile = juce::File ("/dev/shm").getNonexistentChildFile ("lyrax-header-bench", ".mid");
    print ("  the same export to a memory-backed folder", measure (50, [&] { editor.save (memoryFile); }), "-");
    memoryFile.deleteFile();
    if (drags != 50)
        std::cout << "  only " << drags << " drags were called" << std::endl;

    root.deleteRecursively();
    return 0;
}
