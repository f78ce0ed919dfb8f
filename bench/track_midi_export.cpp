// Figures of the track MIDI export: a ten-minute drum track of 6,000 hits in four clips,
// which the document owner hands over in reverse time order, on a tempo map with 200
// changes, with ten user presets in the mapping folder. The note track alone (sequence
// build), and the whole export to a file on a memory-backed folder through each writer,
// with the allocations and the peak of live memory of one export. Runs on one core.

#include "bench/support/AllocationCounter.h"
#include "bench/support/ClipNames.h"
#include "drummidi/MappingStore.h"
#include "drummidi/SelectionSettings.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/timeline/SongDataModelAra.h"
#include "model/timeline/SongModelNonAra.h"
#include "noteeditor/TrackMidiExport.h"
#include "platform/arakit/host/SimulatedHost.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>
#include <sched.h>
#include <vector>

namespace
{
constexpr int clipCount = 4;
constexpr int hitsPerClip = 1500;
// At one hit every 0.1 s, 1,500 hits fill exactly 150 s, so four clips end to end make the 600 s
// track. A change to the hit count or the spacing has to be carried over here.
constexpr double clipSeconds = 150.0;
constexpr int tempoChanges = 200;
constexpr int repeats = 50;

/** The unsupported hits are logged once per export; the figures are the output here. */
class SilentLogger : public juce::Logger
{
    // Dropping the text keeps the cost of log output out of the timed exports and the console free
    // for the figures.
    void logMessage (const juce::String&) override {}
};

/** One bar of 4/4 per tempo change, alternating 118 and 122 BPM, then 120 BPM. */
struct TempoPoint
{
    double seconds;
    double quarters;
    // Holds from this point until the next one; the last point's tempo has no end.
    double bpm;
};

// Returns 201 points, each at the start of its bar: the first at 0 s, quarter 0, 118 BPM, the
// second 4 * 60 / 118 = 2.034 s later at quarter 4, 122 BPM. The last, at quarter 800 and about
// 400.1 s, starts the steady 120 BPM that covers the remaining third of the track.
std::vector<TempoPoint> tempoMap()
{
    std::vector<TempoPoint> points;
    double seconds = 0.0;
    for (int bar = 0; bar <= tempoChanges; ++bar)
    {
        const auto bpm = bar == tempoChanges ? 120.0 : (bar % 2 == 0 ? 118.0 : 122.0);
        points.push_back ({ seconds, 4.0 * bar, bpm });
        // Advanced only after the push, so a point carries the time at which its own bar begins.
        seconds += 4.0 * 60.0 / bpm;
    }
    return points;
}

struct Figures
{
    double medianMs;
    double worstMs;
};

// No warm-up run is left out: the first, cold call is among the 50 and can be the worst figure.
// With an even count the median is the upper of the two middle values, index 25 after sorting.
Figures measure (const std::function<void()>& work)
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

void print (const char* name, const Figures& figures, const char* target)
{
    std::cout << "  " << name << ": median " << figures.medianMs << " ms, worst " << figures.worstMs << " ms (target " << target
              << ")" << std::endl;
}
} // namespace

int main()
{
    // One core, as the target is stated.
    cpu_set_t cpus;
    CPU_ZERO (&cpus);
    CPU_SET (0, &cpus);
    // Process id 0 means the calling thread. Threads started later inherit its mask, so this comes
    // before JUCE is initialised.
    sched_setaffinity (0, sizeof (cpus), &cpus);

    juce::ScopedJuceInitialiser_GUI juce;
    SilentLogger silent;
    // JUCE does not take ownership of the logger, so it has to be unset before this local goes out
    // of scope.
    juce::Logger::setCurrentLogger (&silent);
    // Either branch yields a path that does not exist yet, so deleting the whole folder at the end
    // removes only what this run wrote.
    const auto root = juce::File ("/dev/shm").isDirectory() ? juce::File ("/dev/shm").getNonexistentChildFile ("lyrax-export-bench", {})
                                                            : juce::File::createTempFile ("lyrax-export-bench");
    root.createDirectory();

    // Ten user presets; the export uses the fourth.
    const auto presets = root.getChildFile ("presets");
    presets.createDirectory();
    for (int i = 0; i < 10; ++i)
        presets.getChildFile ("Kit " + juce::String (i) + ".json")
            .replaceWithText ("{\"schemaVersion\": 1, \"preset\": {\"id\": \"user." + juce::String (i) + "\", \"name\": \"Kit "
                              + juce::String (i)
                              + "\", \"revision\": 1, \"notes\": {\"kick\": 24, \"snare\": 26, \"closed_hi_hat\": 30, "
                                "\"open_hi_hat\": 34, \"low_tom\": 31, \"mid_tom\": 35, \"high_tom\": 38, \"crash\": 72, \"ride\": 60}}}");
    DrumMidi::MappingStore store (presets);
    AppSettings settings (root.getChildFile ("settings.xml"));
    // The id has to match the one written into the preset file for i = 3.
    settings.SetSelectedDrumMapping ("user.3", "Kit 3");

    // Four clips of 1,500 hits every 0.1 s over the nine classes and one unsupported note.
    PitchModel model;
    ClipNames owner;
    model.setDocControllerCallbacks (&owner);
    model.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::orange);
    const int notes[] { 36, 38, 42, 46, 43, 47, 50, 49, 51, 37 };
    // The decrement sits in the condition, so the body runs for clips 3, 2, 1, 0, and the owner's
    // list starts with the clip at 450 s.
    for (int clip = clipCount; --clip >= 0;)
    {
        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        results->isDrumResult = true;
        results->timelineStartSecs = clip * clipSeconds;
        results->timelineEndSecs = (clip + 1) * clipSeconds;
        results->audioEndSecs = clipSeconds;
        results->clipLengthSecs = clipSeconds;
        results->notes = std::make_shared<NoteEventList>();
        for (int hit = 0; hit < hitsPerClip; ++hit)
        {
            auto note = std::make_unique<NoteEvent>();
            note->note = notes[hit % 10];
            // Times are relative to the clip, whose place on the timeline is set above. The last
            // hit starts at 149.9 s and ends at 149.95 s, inside the 150 s clip.
            note->startSecs = static_cast<float> (hit * 0.1);
            note->endSecs = note->startSecs + 0.05f;
            // Cycles from 0 up to 126/127, so hits 0, 127, 254 and so on have velocity zero.
            note->velocity = static_cast<float> (hit % 127) / 127.0f;
            results->notes->events.push_back (std::move (note));
        }
        const auto name = "clip " + juce::String (clip);
        model.SetPitchNoteResultsForClip ({ name.toStdString(), "Drums", 1, AnalysisKey::kNoteResults }, results,
                                          PitchModel::NoteResultsOrigin::Restored);
        owner.clips["Drums"].push_back ("Drums|" + name);
    }

    // Both timelines on the same map.
    const auto points = tempoMap();
    SongModelNonAra nonAra;
    std::vector<TransportSnapshot> snapshots;
    arakit::host::MusicalContextContent content;
    // The optional needs a value before the loop pushes through it.
    content.tempoEntries.emplace();
    for (size_t i = 0; i < points.size(); ++i)
    {
        TransportSnapshot s;
        s.timeSeconds = points[i].seconds;
        s.ppqPosition = points[i].quarters;
        // Equal to the position because each snapshot lies on a bar line.
        s.ppqBarStart = points[i].quarters;
        s.bpm = points[i].bpm;
        s.timeSigNumerator = 4;
        s.timeSigDenominator = 4;
        s.barNumber = static_cast<int> (i) + 1;
        s.validFlags = 0x7d;
        s.hostFlags = 0x7d;
        snapshots.push_back (s);
        content.tempoEntries->push_back ({ points[i].seconds, points[i].quarters });
    }
    // These entries carry no BPM; tempo is the slope between neighbours. The final 120 BPM
    // therefore needs a second point, at 2 quarters per second: about 800 + 599.9 * 2 = 1999.8
    // quarters at 1000 s, well past the end of the track.
    content.tempoEntries->push_back ({ 1000.0, points.back().quarters + (1000.0 - points.back().seconds) * 2.0 });
    nonAra.SetCapturedTransportEvents (snapshots);

    arakit::Factory factory ({}, arakit::Factory::makerFor<arakit::DocumentController>());
    arakit::host::SimulatedHost host (factory);
    arakit::MusicalContext* context = nullptr;
    host.edit ([&] { context = host.addMusicalContext ({ juce::String ("Song") }, content); });
    SongDataModelAra ara;
    ara.selectMusicalContext (context);

    PlayHeadState playHead;
    const auto target = root.getChildFile ("export.mid");
    std::cout << "track MIDI export: " << clipCount * hitsPerClip << " hits in " << clipCount << " clips, " << tempoChanges
              << " tempo changes, 10 presets, file in " << root.getParentDirectory().getFullPathName() << std::endl;

    TrackMidiExport nonAraExport ({ "Drums", false, playHead, model, nonAra, settings, store });
    // Range and mapping are found once, outside the timed call, so the figure covers the note
    // track alone.
    const auto range = *nonAraExport.findRange();
    const auto mapping = DrumMidi::GetSelectedMappingSnapshot (store, DrumMidi::SettingsFor<AppSettings> (settings), nullptr);
    print ("sequence build", measure ([&] { nonAraExport.buildNoteTrack (range, mapping); }), "2 ms");

    for (const auto araMode : { false, true })
    {
        // The cast gives both branches the common base type; without it the conditional has two
        // unrelated model types. The flag and the model have to be switched together.
        TrackMidiExport exporter ({ "Drums", araMode, playHead, model, araMode ? static_cast<SongDataModel&> (ara) : nonAra, settings, store });
        const auto figures = measure ([&] {
            if (exporter.write (target).failed())
                std::cout << "  the export failed" << std::endl;
        });
        print (araMode ? "whole export, ARA writer" : "whole export, non-ARA writer", figures, "8 ms");

        lyrax::bench::AllocationCounter::Counts counts;
        {
            // A separate export is counted after the timed ones, so counting adds nothing to their
            // times. The counts are copied out inside the scope, and the printing that follows is
            // not counted.
            lyrax::bench::AllocationCounter::Scope counting;
            exporter.write (target);
            counts = lyrax::bench::AllocationCounter::counts();
        }
        std::cout << "    one export: " << counts.allocations << " allocations, peak extra memory "
                  << counts.peakLiveBytes / 1024.0 / 1024.0 << " MiB (target 4 MiB), file " << target.getSize() << " bytes"
                  << std::endl;
    }

    // Files in /dev/shm occupy memory until they are deleted.
    root.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
