// Figures of the ARA editor's workspace on a document of 16 tracks of 50 clips over 30-s
// stereo sources whose overviews are finished, in a 1920 x 1080 editor with the note
// editor's test double, painted in software on the calling thread: full repaints at
// scale 1 and 2, a pan and a zoom step from the change to the repainted editor, switching
// the edited track, one editing cycle that adds 800 regions to the edited track, filling
// the track list of 200 tracks, and the idle play-head tick (with its allocations). The
// repaints are split into the parts painted alone. Figures are taken once the drum
// analysis of the clips has finished, which would otherwise share the one core.

#include "bench/support/AllocationCounter.h"
#include "model/GlobalState.h"
#include "tests/support/MessagePump.h"
#include "tests/views/ara/AraEditorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
using lyrax::test::AraEditorFixture;

// 16 tracks of 50 clips make 800 regions. They draw on 10 sources in rotation, so every track uses
// each source five times.
constexpr int tracks = 16;
constexpr int clipsPerTrack = 50;
constexpr int sources = 10;
constexpr double sourceSeconds = 30.0;
constexpr double sampleRate = 44100.0;

struct Figures
{
    double median = 0.0;
    double p99 = 0.0;
};

// Runs the work repeats + 1 times. The first call is not timed and absorbs one-off costs such as
// allocating the image in paint(). Work that keeps state between calls, like the pan and zoom
// steps, has to allow for that extra call.
Figures measure (int repeats, const std::function<void()>& work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    // With 50 values the median is index 25 and the second figure index 49; with 100 values they
    // are indices 50 and 99. The second is thus the slowest call at both sizes.
    return { times[times.size() / 2], times[std::min (times.size() - 1, (times.size() * 99) / 100)] };
}

void paint (juce::Component& component, float scale)
{
    // The images outlive the call, so repeated paints of one component don't pay for allocation. A
    // change of size or scale creates a new one, which measure() leaves to its untimed first call.
    static juce::Image images[3];
    auto& image = images[scale > 1.5f ? 2 : 1];
    const auto w = juce::roundToInt (static_cast<float> (component.getWidth()) * scale);
    const auto h = juce::roundToInt (static_cast<float> (component.getHeight()) * scale);
    if (image.isNull() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    // The software image type keeps rendering on the CPU and in this thread, so the elapsed time
    // covers the drawing itself. The transform enlarges the drawing to match an image made scale
    // times as large in both directions.
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
}

// The index forms the persistent ID and has to be unique in the document: 0 to 9 serve the initial
// sources, 99 the one added later. Callers hold an editing cycle open around it.
arakit::AudioModification* addSource (AraEditorFixture& fixture, int index)
{
    juce::AudioBuffer<float> samples (2, static_cast<int> (sourceSeconds * sampleRate));
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            // t restarts every half second, which makes a row of decaying strokes. The index sets
            // the pitch: 0.05 radians per sample is about 351 Hz for index 0, and index 9 is ten
            // times that.
            const auto t = std::fmod (i / sampleRate, 0.5);
            samples.setSample (channel, i, static_cast<float> (std::exp (-t * 12.0) * std::sin (i * 0.05 * (index + 1))));
        }

    arakit::AudioSourceProperties properties;
    properties.name = "take " + juce::String (index);
    properties.persistentID = "take" + juce::String (index);
    properties.sampleRate = sampleRate;
    auto* source = fixture.host->addAudioSource (properties, samples);
    fixture.host->setSampleAccess (source, true);
    return fixture.host->addAudioModification (source, { std::nullopt, properties.persistentID });
}

// Looks only at regions that have a view at present, so the answer speaks for those alone. That is
// why workspaceFigures() goes through the tracks one by one before it measures.
bool overviewsFinished (lyrax::test::TestAraEditor& editor)
{
    for (const auto& entry : editor.view().getWorkspace().getRegionSequenceViews())
        for (auto* region : entry.first.sequence->getPlaybackRegions())
            if (auto* view = entry.second->getPlaybackRegionView (region); view != nullptr)
            {
                const auto status = view->getSource()->getStatus();
                // A length of 0 counts as unfinished. Without that test 0 scanned of 0 samples
                // would pass as done.
                if (status.length == 0 || status.scannedHighWater < status.length)
                    return false;
            }
    return true;
}

/** Waits until no track is being analysed. The drum analysis of new clips runs on
    background threads; on the one core of the benchmark it would share the time of
    whatever is measured next. */
void waitForAnalysis (AraEditorFixture& fixture)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto finished = lyrax::test::pumpUntil (
        [&] {
            // Unnamed tracks are skipped, because progress is asked for by track name.
            for (auto* sequence : fixture.controller().getDocument()->getRegionSequences())
                if (sequence->getName().has_value() && fixture.controller().onIsAnalysisInProgress (*sequence->getName()))
                    return false;
            return true;
        },
        600000);
    // Reaching the limit doesn't stop the benchmark. The printed note tells the reader that
    // analysis may still have been running during the figures that follow.
    std::cout << "(waited " << (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 << " s for the analysis"
              << (finished ? "" : ", which did not finish") << ")" << std::endl;
}

void workspaceFigures()
{
    AraEditorFixture fixture;
    std::vector<arakit::RegionSequence*> sequences;
    // One editing cycle holds the whole document, so the editor opened afterwards finds it
    // complete.
    fixture.host->edit ([&] {
        std::vector<arakit::AudioModification*> audio;
        for (int i = 0; i < sources; ++i)
            audio.push_back (addSource (fixture, i));
        for (int t = 0; t < tracks; ++t)
        {
            sequences.push_back (fixture.addTrack ("Track " + juce::String (t + 1), t));
            // Clips start 2 s apart and last 1.8 s, leaving gaps of 0.2 s. The fiftieth runs from
            // 98 to 99.8 s.
            for (int c = 0; c < clipsPerTrack; ++c)
                fixture.addRegion (audio[static_cast<size_t> ((t + c) % sources)], sequences.back(), c * 2.0, 1.8,
                                   "Clip " + juce::String (c + 1), std::nullopt, std::fmod (c * 0.7, 25.0));
        }
    });

    auto& editor = fixture.openEditor (1920, 1080, juce::ValueTree ("pluginState"), 0, 0, false);
    auto& view = editor.view();
    view.EditTrack ("Track 1");
    editor.noteEditor().addLayer ("Track 1|clip:midi");
    view.OnEditorHasResults (true, true);
    // The range 0 to 101 s takes in every clip of a track, the heaviest case for the repaints.
    view.m_viewModel.setVisibleRange ({ 0.0, clipsPerTrack * 2.0 + 1.0 });

    // Painting attaches the clips' views to their sources, which the worker then scans.
    const auto finishOverviews = [&] {
        // The predicate paints on each poll, since the scan depends on painting. After the limit
        // the benchmark says so and goes on.
        const auto finished = lyrax::test::pumpUntil (
            [&] {
                paint (editor, 1.0f);
                return overviewsFinished (editor);
            },
            60000);
        if (! finished)
            std::cout << "(overviews still unfinished)" << std::endl;
    };
    for (int t = 0; t < tracks; ++t)
    {
        view.EditTrack ("Track " + juce::String (t + 1));
        finishOverviews();
    }
    view.EditTrack ("Track 1");
    finishOverviews();
    // Set again after the tour of the tracks, so that the repaints start from the full 101 s.
    view.m_viewModel.setVisibleRange ({ 0.0, clipsPerTrack * 2.0 + 1.0 });

    waitForAnalysis (fixture);

    // The untimed analysis wait comes first and the scale 1 median is kept, because the split into
    // parts below is set against it.
    const auto scale1 = measure (50, [&] { paint (editor, 1.0f); });
    const auto scale2 = measure (100, [&] { paint (editor, 2.0f); });
    std::cout << "full repaint, scale 1: " << scale1.median << " ms (target 5)" << std::endl;
    // Each part painted alone, with its children; what the sum leaves is the view's own
    // background under and around the parts.
    auto& parts = view.getWorkspace();
    // Each part is drawn at scale 1 into an image of its own size, and only the median is kept.
    const auto alone = [] (juce::Component& part) { return measure (50, [&] { paint (part, 1.0f); }).median; };
    const auto toolbar = alone (view.m_toolbar);
    const auto ruler = alone (parts.getBarTrack()) + alone (parts.getBarsHeader());
    const auto rows = alone (parts.getWaveformsView());
    auto headers = 0.0;
    for (const auto& header : parts.getTrackHeaders())
        headers += alone (*header.second);
    const auto notes = alone (parts.getNoteEditor()) + alone (parts.getNoteEditorHeader());
    const auto scrollbars = alone (parts.getHorizontalScrollbar()) + alone (parts.getVerticalScrollbar());
    const auto overlay = alone (parts.getOverlay());
    // A difference of medians measured separately, so timing noise goes into it and a small
    // remainder could even come out negative.
    const auto rest = scale1.median - (toolbar + ruler + rows + headers + notes + scrollbars + overlay);
    std::cout << "  of which the toolbar " << toolbar << " ms, the ruler " << ruler << " ms, the track row " << rows
              << " ms, its header " << headers << " ms, the note editor's double and header " << notes
              << " ms, the scrollbars " << scrollbars << " ms, the overlay " << overlay << " ms; the rest " << rest
              << " ms" << std::endl;
    std::cout << "full repaint, scale 2: " << scale2.median << " ms, 99th percentile " << scale2.p99
              << " ms (targets 14 and 16.7)" << std::endl;

    bool right = true;
    // Steps go right and left in turn by 2 % of the visible length, 2.02 s for 101 s. A single
    // direction would drift away from the clips over the 51 calls and make the later paints
    // cheaper.
    const auto pan = measure (50, [&] {
        const auto visible = view.m_viewModel.visibleRange;
        const auto step = (right ? 1.0 : -1.0) * visible.getLength() * 0.02;
        right = ! right;
        view.m_viewModel.setVisibleRange (visible + step);
        paint (editor, 1.0f);
    });
    bool in = true;
    const auto zoom = measure (50, [&] {
        const auto visible = view.m_viewModel.visibleRange;
        // Zooming in by 0.9 and out by 1 / 0.9 cancel in pairs, 101 to 90.9 and back to 101 s, so
        // the range doesn't shrink towards nothing. The start stays fixed.
        const auto length = visible.getLength() * (in ? 0.9 : 1.0 / 0.9);
        in = ! in;
        view.m_viewModel.setVisibleRange ({ visible.getStart(), visible.getStart() + length });
        paint (editor, 1.0f);
    });
    std::cout << "pan step, change to repaint: " << pan.median << " ms; zoom step: " << zoom.median << " ms (target 5)"
              << std::endl;

    int next = 0;
    // Times the switch without a repaint. The untimed first call asks for Track 1, which is
    // already being edited, so the 30 timed calls start with Track 2 and go round.
    const auto switching = measure (30, [&] { view.EditTrack ("Track " + juce::String ((next++ % tracks) + 1)); });
    std::cout << "switching the edited track (50 clip views): " << switching.median << " ms (target 5)" << std::endl;

    view.EditTrack ("Track 1");
    auto& workspace = view.getWorkspace();
    // The counter runs on for the workspace's life, so the printed count is a difference from
    // here.
    const auto rebuildsBefore = workspace.getRebuildCount();
    fixture.host->beginEditing();
    // Created before addStart, so synthesising 30 s of audio is not charged to the additions.
    auto* extraAudio = addSource (fixture, 99);
    const auto addStart = juce::Time::getMillisecondCounterHiRes();
    // The new regions run from 200 s to 599.9 s, clear of the existing clips, which end at 99.8 s.
    for (int i = 0; i < 800; ++i)
        fixture.addRegion (extraAudio, sequences.front(), 200.0 + i * 0.5, 0.4);
    const auto addTime = juce::Time::getMillisecondCounterHiRes() - addStart;
    const auto endStart = juce::Time::getMillisecondCounterHiRes();
    // The end of the cycle is timed apart from the additions, to show which of the two carries the
    // cost of the rebuild.
    fixture.host->endEditing();
    const auto endTime = juce::Time::getMillisecondCounterHiRes() - endStart;
    std::cout << "one cycle adding 800 regions to the edited track: " << (workspace.getRebuildCount() - rebuildsBefore)
              << " rebuilds, the additions " << addTime << " ms, end of editing " << endTime << " ms (target 10)" << std::endl;

    // The same on 16 new tracks of 50 regions each: the track list and rows wait for the end.
    waitForAnalysis (fixture);
    // Read afresh, so rebuilds from the previous cycle and from the wait for its analysis stay out
    // of this count.
    const auto rebuildsBeforeTracks = workspace.getRebuildCount();
    fixture.host->beginEditing();
    for (int t = 0; t < tracks; ++t)
    {
        auto* sequence = fixture.addTrack ("New " + juce::String (t + 1), 100 + t);
        for (int c = 0; c < clipsPerTrack; ++c)
            fixture.addRegion (extraAudio, sequence, c * 0.5, 0.4);
    }
    // Here only the end of the cycle is timed; adding the tracks and regions happens before the
    // clock starts.
    const auto tracksEndStart = juce::Time::getMillisecondCounterHiRes();
    fixture.host->endEditing();
    const auto tracksEndTime = juce::Time::getMillisecondCounterHiRes() - tracksEndStart;
    std::cout << "one cycle adding 16 tracks of 50 regions: " << (workspace.getRebuildCount() - rebuildsBeforeTracks)
              << " rebuild, end of editing " << tracksEndTime << " ms (target 10)" << std::endl;

    workspace.timerCallback(); // places the markers once for the present play head
    // Armed after the first tick, so its one-off work is not counted, and disarmed before the
    // output, whose own allocations would otherwise be added.
    lyrax::bench::AllocationCounter::arm();
    const auto tickStart = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 100000; ++i)
        workspace.timerCallback();
    // Total milliseconds become microseconds per tick: 50 ms for the 100000 ticks would be 0.5 us.
    // A single tick is too short to time by itself.
    const auto tickTime = (juce::Time::getMillisecondCounterHiRes() - tickStart) * 1000.0 / 100000.0;
    lyrax::bench::AllocationCounter::disarm();
    std::cout << "idle timer tick: " << tickTime << " us, " << lyrax::bench::AllocationCounter::counts().allocations
              << " allocations in 100000 ticks (target 1 us, none)" << std::endl;
}

void trackListFigures()
{
    AraEditorFixture fixture;
    fixture.host->edit ([&] {
        // Numbers run from 0 to 149 and then start again, so the last 50 tracks repeat the names
        // Track 0 to Track 49. The list has to cope with names that are not unique.
        for (int t = 0; t < 200; ++t)
            fixture.addTrack ("Track " + juce::String (t % 150), t);
    });
    auto& view = fixture.openEditor (1200, 700, juce::ValueTree ("pluginState"), 0, 0, false).view();
    const auto list = measure (50, [&] { view.updateTrackList (false); });
    std::cout << "track list of 200 tracks (50 duplicate names): " << list.median << " ms (target 2)" << std::endl;
}
} // namespace

int main()
{
    // Has to stay alive for the whole run, because the components and the message loop that both
    // benchmarks use depend on it.
    juce::ScopedJuceInitialiser_GUI gui;
    std::cout << "ARA workspace, software renderer, message thread" << std::endl;
    workspaceFigures();
    trackListFigures();
    return 0;
}
