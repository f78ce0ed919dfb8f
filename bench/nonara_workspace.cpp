// Figures of the capture workspace painting in software at 1920 x 1080 (run it on one
// core: taskset -c 0): a lane of 50 ten-second clips whose waveforms are read, with a
// plain stand-in for the note editor. Full repaints at scale 1 and 2, one pan step from the
// change of the visible range to the repainted workspace, the play-head step while the time
// stands still (time and allocations), one frame of the capture overlay's progress bar, and
// the adding of a one-hour capture's clip. Each figure is the median of several runs after
// one that warms the caches.

#include "bench/support/AllocationCounter.h"
#include "nonara/NonAraGlobalState.h"
#include "nonara/WorkspaceComponentNonAra.h"
#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

namespace
{
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int numClips = 50;
constexpr double clipSeconds = 10.0;
constexpr double rate = 48000.0;
constexpr const char* track = "Drums";

double medianMilliseconds (int repeats, const std::function<void()>& work)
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
    return times[times.size() / 2];
}

/** Paints `area` of the component at `scale` into a software image kept from one paint to
    the next, as a window's back buffer is. */
void paint (juce::Component& component, float scale = 1.0f, juce::Rectangle<int> area = {})
{
    static std::map<std::pair<int, int>, juce::Image> images;
    const auto w = juce::roundToInt ((float) component.getWidth() * scale);
    const auto h = juce::roundToInt ((float) component.getHeight() * scale);
    auto& image = images[{ w, h }];
    if (image.isNull())
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (! area.isEmpty())
        g.reduceClipRegion (area);
    component.paintEntireComponent (g, true);
}

void report (const char* what, double milliseconds, double target)
{
    std::cout << "  " << what << ": " << juce::String (milliseconds, 3) << " ms (target " << target << " ms)" << std::endl;
}

/** A stand-in for the note editor: a filled area, as cheap as a component can be. */
struct PlainNoteEditor : NonAraNoteEditor
{
    bool HandlesCommand (int) override { return false; }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override { return false; }
    void PerformUndoRedo (bool) override {}
    bool IsCompactDrumRows() const override { return false; }
    juce::Range<double> GetSavedPitchRange() const override { return {}; }
    void addListener (NoteEditorListener*) override {}
    void removeListener (NoteEditorListener*) override {}
    void EditTrack (const juce::String&) override {}
    void RestoreFullMidiVerticalRange (juce::Range<double>) override {}
    void DetachScrollbars() override {}
    double getVerticalTotal() const override { return 128.0; }
    juce::Range<double> getVerticalVisibleRange() const override { return { 0.0, 128.0 }; }
    bool hasShownLayers() const override { return true; }
    bool hasNoteLayers() const override { return true; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

struct PlainHeader : NonAraNoteEditor::Header
{
    void EditTrack (const juce::String&) override {}
    const SongDataModel::KeySignature& getKeySignature() const override { return key; }
    void setKeySignature (const SongDataModel::KeySignature& k) override { key = k; }
    SongDataModel::KeySignature key;
};

NonAraNoteEditor::Parts plainParts()
{
    NonAraNoteEditor::Parts parts;
    parts.editor = std::make_unique<PlainNoteEditor>();
    parts.header = std::make_unique<PlainHeader>();
    parts.horizontalScrollbar = std::make_unique<juce::Component>();
    parts.verticalScrollbar = std::make_unique<juce::Component>();
    return parts;
}

void writeClip (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    juce::AudioBuffer<float> samples (2, (int) (clipSeconds * rate));
    juce::Random random (1);
    for (int i = 0; i < samples.getNumSamples(); ++i)
    {
        const auto t = (double) (i % 12000) / rate; // a hit every quarter second
        const auto v = (float) (std::exp (-t * 20.0) * (random.nextFloat() * 1.6 - 0.8));
        samples.setSample (0, i, v);
        samples.setSample (1, i, 0.7f * v);
    }
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

/** A WAV file whose header claims an hour of stereo audio, its data left sparse. */
void writeHourLongClip (const juce::File& file)
{
    constexpr std::int64_t frames = (std::int64_t) (3600 * rate);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> one (2, 1);
        one.clear();
        writer->writeFromAudioSampleBuffer (one, 0, 1);
    }
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) (file.getSize() + frames * 4));
}

void figures()
{
    const auto folder = juce::File::createTempFile ("nonara-workspace-bench");
    folder.createDirectory();

    NonAraGlobalState state;
    state.appSettings.SetCaptureFolder (folder.getFullPathName());
    state.setAlgorithmMaker ([] (const std::string&, float, std::array<float, 9>) { return nullptr; });
    state.AddNewTrack (track);

    PlayHeadState playHead;
    ViewModel viewModel (playHead);
    WorkspaceComponentNonAra workspace (state.appSettings, playHead, viewModel, state.pitchModel, *state.songModel, state,
                                        plainParts());
    workspace.setSize (width, height);
    workspace.editingTrack = track;
    workspace.addTrack (track);
    workspace.EditorHasResults (true);

    for (int i = 0; i < numClips; ++i)
    {
        const auto name = "clip" + juce::String (i) + ".wav";
        writeClip (folder.getChildFile (name));
        state.AddClipToTrack (track, name, i * clipSeconds, clipSeconds);
    }
    viewModel.setTotalRange ({ 0.0, numClips * clipSeconds + 1.0 });
    viewModel.setVisibleRange ({ 0.0, numClips * clipSeconds + 1.0 });

    // The first paint attaches the waveforms; then the worker reads them.
    paint (workspace);
    auto& lane = *workspace.getLanes().begin()->second;
    const auto allRead = [&] {
        for (const auto& clip : lane.getClips())
        {
            const auto status = clip->source->getStatus();
            if (status.length == 0 || status.scanPosition < status.length)
                return false;
        }
        return true;
    };
    for (int i = 0; i < 600 && ! allRead(); ++i)
    {
        lyrax::test::pumpMessages (50);
        paint (workspace);
    }
    std::cout << "  " << numClips << " clips of " << clipSeconds << " s, waveforms read: " << (allRead() ? "yes" : "no")
              << std::endl;

    report ("full repaint 1920 x 1080, scale 1", medianMilliseconds (30, [&] { paint (workspace); }), 4.0);
    report ("full repaint 1920 x 1080, scale 2", medianMilliseconds (20, [&] { paint (workspace, 2.0f); }), 12.0);

    // Zoomed in on a few clips, one pan step after another.
    viewModel.setVisibleRange ({ 100.0, 160.0 });
    paint (workspace);
    double start = 100.0;
    report ("pan step, visible range change to repainted workspace", medianMilliseconds (30, [&] {
                start += 0.5;
                viewModel.setVisibleRange ({ start, start + 60.0 });
                paint (workspace);
            }),
            4.0);
    report ("zoom step, visible range change to repainted workspace", medianMilliseconds (30, [&] {
                const auto length = viewModel.visibleRange.getLength() * 0.97;
                viewModel.setVisibleRange ({ start, start + length });
                paint (workspace);
            }),
            4.0);

    // The play-head step with the time standing still.
    workspace.timerCallback();
    constexpr int ticks = 100000;
    const auto tickStart = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < ticks; ++i)
        workspace.timerCallback();
    const auto tickMicroseconds = (juce::Time::getMillisecondCounterHiRes() - tickStart) * 1000.0 / ticks;
    std::int64_t allocations = 0;
    {
        lyrax::bench::AllocationCounter::Scope counting;
        for (int i = 0; i < 1000; ++i)
            workspace.timerCallback();
        allocations = lyrax::bench::AllocationCounter::counts().allocations;
    }
    std::cout << "  play-head step, time unchanged: " << juce::String (tickMicroseconds, 4) << " us, " << allocations
              << " allocations in 1000 steps (target 1 us, 0 allocations)" << std::endl;

    // One frame of the armed overlay's bar: only the bar's area is repainted.
    auto& overlay = workspace.getCaptureOverlay();
    overlay.showIn (workspace);
    playHead.isPlaying = true;
    overlay.SetCaptureArmed (true);
    const auto bar = overlay.getProgressBar().getBounds() + overlay.getPosition();
    report ("capture overlay frame, only the bar repainted", medianMilliseconds (50, [&] { paint (workspace, 1.0f, bar); }),
            0.3);
    overlay.hide();

    // The clip of a one-hour capture joins the lane.
    for (int i = 0; i < 11; ++i)
        writeHourLongClip (folder.getChildFile ("hour" + juce::String (i) + ".wav"));
    int next = 0;
    report ("adding the clip of a one-hour capture", medianMilliseconds (10, [&] {
                const auto name = "hour" + juce::String (next++) + ".wav";
                workspace.editingTrack = track;
                workspace.onClipAdded (track, name, 600.0, 4200.0);
            }),
            2.0);

    folder.deleteRecursively();
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::cout << "capture workspace painting, software renderer" << std::endl;
    figures();
    return 0;
}
