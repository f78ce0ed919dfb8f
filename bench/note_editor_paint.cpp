// Figures of the note editor painting in software on one core, over ten minutes of the
// example groove tiled to 6,000 hits with its constant-Q spectrogram, at 1920 × 1000:
// the whole clip in compact drum lanes and in 88 shaded rows, ten seconds in the lanes,
// each split into its stages (background, images, notes) by painting with the layers
// shown one after the other, once repainted as it is (the editor keeps the picture under
// the notes), once scrolled by a pixel and once zoomed by 1 % before every paint (the
// picture drawn afresh);
// the allocations of one paint; EditTrack of a track of 20 clips with spectrograms; and
// the memory EditTrack adds to the model's. Each time is the median of several runs
// after one that warms the caches.

#include "analysis/AudioFileAnalysisCallbacks.h"
#include "analysis/AudioFileInput.h"
#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "analysis/SpectrogramGaborator.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/ClipNames.h"
#include "model/AnalysisKey.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongModelNonAra.h"
#include "noteeditor/NoteEditor.h"
#include "ui/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <vector>

namespace
{
constexpr int width = 1920;
constexpr int height = 1000;
// Together with `wantedHits` this gives ten hits a second.
constexpr double songSeconds = 600.0;
constexpr size_t wantedHits = 6000;
// Divides both the song and the hits: 600 s / 20 = 30 s and 6000 / 20 = 300 hits a clip. The hits
// use integer division, so a number that does not divide 6000 would lose some.
constexpr int clipsOfTheTrack = 20;
// Odd, so the median is a true middle: `times[7]` has seven values on either side.
constexpr int repeats = 15;
constexpr double zoomStep = 0.99;

// Runs `work` `count` + 1 times, the first untimed; callers whose work alternates between two
// states depend on that number. `count` must be at least 1.
double medianMilliseconds (int count, const std::function<void()>& work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

/** Paints the editor into a kept software image, as a window's back buffer is. */
void paint (juce::Component& component)
{
    // Static, so it is allocated on the first paint only and stays out of the allocation counts
    // taken later. It is not cleared between paints.
    static juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}

// `results` stays null when the recording cannot be opened or the model cannot be loaded; `mono`
// and `sampleRate` are filled only after the transcription.
struct Groove
{
    std::shared_ptr<AAudioToPitch::OutputResults> results;
    std::vector<float> mono;
    double sampleRate = 0.0;
};

// Opens the example recording, transcribes it with the thresholds of a fresh model, then reads it
// again as one averaged channel for the spectrograms. Failures come back as a groove without
// results, which `main` checks.
Groove analyseGroove()
{
    Groove g;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String problem;
    const auto input = AudioFileInput::open (formats, juce::File (LYRAX_EXAMPLE_RECORDING), problem);
    if (input == nullptr)
    {
        std::cerr << problem << std::endl;
        return g;
    }
    // Serves only to supply the default note start and drum thresholds; the group has to be added
    // first, because both are asked for by index 0.
    PitchModel defaults;
    defaults.AddGroup ("Drums", "Drums", false, false, true, juce::Colours::white);
    auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", {}, defaults.GetNoteStart (0),
                                                              defaults.GetDrumClassThresholds (0));
    if (algorithm == nullptr || ! algorithm->LoadModel ("derod"))
        return g;
    AudioFileAnalysisCallbacks callbacks (*input, [] (float) {});
    g.results = algorithm->ComputeMidi (&callbacks, 0, input->getLengthInSamples(), input->getSampleRate(),
                                        input->getNumChannels(), nullptr, true);

    const auto frames = static_cast<int> (input->getLengthInSamples());
    juce::AudioBuffer<float> buffer (static_cast<int> (input->getNumChannels()), frames);
    input->read (0, frames, buffer.getArrayOfWritePointers());
    g.mono.assign (static_cast<size_t> (frames), 0.0f);
    // Averages the channels: stereo samples of 0.4 and 0.2 add 0.2 and 0.1, giving 0.3.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < frames; ++i)
            g.mono[static_cast<size_t> (i)] += buffer.getSample (channel, i) / static_cast<float> (buffer.getNumChannels());
    g.sampleRate = input->getSampleRate();
    return g;
}

/** The groove's hits repeated to `hits` hits spread evenly over `seconds`. */
std::shared_ptr<AAudioToPitch::OutputResults> tiledResults (const Groove& g, double seconds, size_t hits)
{
    const auto grooveLength = static_cast<double> (g.mono.size()) / g.sampleRate;
    const auto perGroove = std::max<size_t> (1, g.results->notes->size());
    // The time one repetition may take so that `hits` hits fill `seconds`. For example, a groove
    // of 60 hits in 8 s tiled to 6,000 hits in 600 s gets a period of 600 * 60 / 6000 = 6 s and a
    // squeeze of 0.75: its hit at 4 s moves to 3 s, and to 9 s in the second repetition.
    const auto period = seconds * static_cast<double> (perGroove) / static_cast<double> (hits);
    const auto squeeze = period / grooveLength;

    auto results = std::make_shared<AAudioToPitch::OutputResults> (*g.results);
    // The copy above still points at the groove's own note list. It needs a new one here, or the
    // loop would append to the list it reads from.
    results->notes = std::make_shared<NoteEventList>();
    results->notes->reserve (hits);
    for (size_t i = 0; i < hits; ++i)
    {
        const auto& source = *g.results->notes->events[i % perGroove];
        auto note = std::make_unique<NoteEvent> (source);
        // Integer division gives the number of the repetition: with 60 hits in the groove, hit 61
        // is source hit 1 in repetition 1.
        const auto offset = static_cast<double> (i / perGroove) * period;
        note->startSecs = static_cast<float> (offset + source.startSecs * squeeze);
        note->endSecs = note->startSecs + 0.01f;
        results->notes->events.push_back (std::move (note));
    }
    results->notes->Sort();
    // Places the clip at 0 on the timeline; a caller that wants it elsewhere moves the timeline
    // range afterwards, as the twenty-clip track does.
    results->clipLengthSecs = seconds;
    results->timelineStartSecs = 0.0;
    results->timelineEndSecs = seconds;
    results->audioStartSecs = 0.0;
    results->audioEndSecs = seconds;
    return results;
}

// Repeats the audio at its original speed, unlike `tiledResults`, which squeezes or stretches the
// hits, so picture and notes need not line up in time. `mono` must not be empty, since its size is
// the divisor of the remainder.
std::shared_ptr<SpectrogramGaborator> tiledSpectrogram (const Groove& g, const juce::String& name, double seconds)
{
    std::vector<float> audio (static_cast<size_t> (seconds * g.sampleRate));
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = g.mono[i % g.mono.size()];
    auto spectrogram = std::make_shared<SpectrogramGaborator> (name, juce::Colour (0xff4fc3f7));
    spectrogram->ProcessAudio (audio.data(), static_cast<int> (audio.size()), g.sampleRate, 108, 512, 440.0, 0.0f,
                               juce::Colour (0xff4fc3f7));
    spectrogram->SetStartEndTime (0.0, seconds);
    spectrogram->SetSubsectionStartEndTime (0.0, seconds);
    return spectrogram;
}

// `std::fixed` stays set on `std::cout` after this call, while `std::setw` applies to the next
// item only.
void printRow (const std::string& name, double ms, double target)
{
    std::cout << std::left << std::setw (44) << name << std::right << std::fixed << std::setprecision (2)
              << std::setw (9) << ms << " ms   (target " << target << " ms)" << std::endl;
}

// Running totals in milliseconds, not the cost of single layers: `images` includes the background,
// and `whole` includes both. `printStages` takes the differences.
struct Stages
{
    double background = 0.0;
    double images = 0.0;
    double whole = 0.0;
};

/** The paint time with no layer shown, then the spectrogram, then the notes as well;
    `beforeEach` runs before every paint. */
Stages measureStages (NoteEditor& editor, const juce::String& base, const std::function<void()>& beforeEach)
{
    // `beforeEach` runs inside the timed work, so the cost of changing the visible range is part
    // of the scrolled and zoomed figures.
    const auto timed = [&] {
        return medianMilliseconds (repeats,
                                   [&] {
                                       beforeEach();
                                       paint (editor);
                                   });
    };
    Stages stages;
    // Both layers are hidden first and then shown one by one, so each median adds one layer to the
    // last. The order leaves both visible at the end, which the allocation counts in `printCase`
    // rely on.
    editor.HideLayer (base + ":midi");
    editor.HideLayer (base + ":spec");
    stages.background = timed();
    editor.ShowLayer (base + ":spec");
    stages.images = timed();
    editor.ShowLayer (base + ":midi");
    stages.whole = timed();
    return stages;
}

// Turns the totals into shares: 1.0, 3.5 and 5.0 ms print as background 1.0, images 2.5 and notes
// 1.5. The medians come from separate runs, so noise can make a difference negative; it is then
// shown as 0. The fixed notation is inherited from earlier output.
void printStages (const std::string& what, const Stages& stages)
{
    std::cout << "    " << what << ": " << std::setprecision (2) << stages.whole << " ms: background "
              << stages.background << " ms, images " << std::max (0.0, stages.images - stages.background) << " ms, notes "
              << std::max (0.0, stages.whole - stages.images) << " ms" << std::endl;
}

/** A case three times: repainted as it is (the picture under the notes is kept), scrolled
    by one pixel before every paint, to one side and back, and zoomed in by 1 % about the
    centre and back, so that the picture is drawn afresh each time as while the view
    scrolls or zooms. */
void printCase (const std::string& name, NoteEditor& editor, ViewModel& viewModel, const juce::String& base,
                double target)
{
    const auto kept = measureStages (editor, base, [] {});

    // An uncounted paint with both layers shown, so that the counted one below is a plain repaint.
    paint (editor);
    lyrax::bench::AllocationCounter::Counts counts;
    {
        lyrax::bench::AllocationCounter::Scope counting;
        paint (editor);
        // Copied out while the scope is still open, so that the printing further down cannot add
        // to the figures.
        counts = lyrax::bench::AllocationCounter::counts();
    }

    // The range every scroll and zoom returns to; it is read before anything moves the view.
    const auto visible = viewModel.visibleRange;
    // Seconds per pixel: 600 / 1920 = 0.3125 s for the whole clip, and about 0.0052 s when 10 s
    // are visible.
    const auto pixel = visible.getLength() / width;
    // Shared by both `alternating` calls. Each one makes three stages of 16 paints, 48 in all;
    // that even number ends on `visible` with the flag true again, so the zoom series also begins
    // with its changed range.
    auto moved = true;
    const auto alternating = [&] (juce::Range<double> other) {
        return measureStages (editor, base,
                              [&, other] {
                                  // The view differs from the previous paint every time, so a
                                  // picture kept from that paint does not fit this one.
                                  viewModel.setVisibleRange (moved ? other : visible);
                                  moved = ! moved;
                              });
    };
    const auto scrolled = alternating (visible + pixel);
    lyrax::bench::AllocationCounter::Counts scrolledCounts;
    {
        // Moved before the scope opens: the count covers the paint after a scroll, not the change
        // of range itself.
        viewModel.setVisibleRange (visible + pixel);
        lyrax::bench::AllocationCounter::Scope counting;
        paint (editor);
        scrolledCounts = lyrax::bench::AllocationCounter::counts();
    }
    viewModel.setVisibleRange (visible);
    // Half the zoomed length, laid out on both sides of the centre. For 0 to 600 s it is 297 s,
    // giving 3 to 597 s; for 300 to 310 s it gives 300.05 to 309.95 s.
    const auto half = visible.getLength() * zoomStep / 2.0;
    const auto zoomed = alternating ({ visible.getStart() + visible.getLength() / 2.0 - half,
                                       visible.getStart() + visible.getLength() / 2.0 + half });
    // Leaves the view as the caller set it; the second case in `main` starts without setting the
    // range again.
    viewModel.setVisibleRange (visible);

    // Only the plain repaint is printed against the target; the scrolled and zoomed figures have
    // none.
    printRow (name, kept.whole, target);
    printStages ("repainted", kept);
    std::cout << "      " << counts.allocations << " allocations per paint" << std::endl;
    printStages ("scrolled a pixel before each paint", scrolled);
    std::cout << "      " << scrolledCounts.allocations << " allocations per paint" << std::endl;
    printStages ("zoomed in by 1 % and back before each paint", zoomed);
}
} // namespace

int main()
{
    // Stays outside the inner block, so that the editor, the images and the look and feel in it
    // are destroyed before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI gui;
    {
        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
        std::cout << "note editor painting, software renderer, one core, " << width << " x " << height << std::endl;

        // A yardstick of the machine at this moment: one translucent fill of the whole size.
        {
            juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            const auto fill = medianMilliseconds (repeats,
                                                  [&] {
                                                      juce::Graphics g (image);
                                                      // Half transparent, so each pixel has to be read and
                                                      // blended rather than simply overwritten.
                                                      g.setColour (juce::Colours::red.withAlpha (0.5f));
                                                      g.fillRect (0, 0, width, height);
                                                  });
            std::cout << "yardstick: one translucent fill of " << width << " x " << height << ": " << std::fixed
                      << std::setprecision (2) << fill << " ms" << std::endl;
        }

        const auto g = analyseGroove();
        // Catches every failure of `analyseGroove`, which returns a groove without results in each
        // case.
        if (g.results == nullptr || g.results->notes == nullptr)
        {
            std::cerr << "The groove could not be transcribed." << std::endl;
            return 1;
        }

        const auto settingsFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("note-editor-bench", ".settings");
        AppSettings settings (settingsFile);
        PlayHeadState playHead;
        ViewModel viewModel (playHead);
        SongModelNonAra song;
        PitchModel model;
        ClipNames owner;
        model.setDocControllerCallbacks (&owner);
        juce::ApplicationCommandManager commands;
        juce::UndoManager undo;
        juce::MidiKeyboardState keyboard;

        // Ten minutes in one clip.
        model.AddGroup ("Drums", "Drums", true, false, true, juce::Colour (0xff4fc3f7));
        // This name is also the base of the layer names: `measureStages` appends ":midi" and
        // ":spec" to it, so it must match the string handed to `printCase`.
        owner.clips["Drums"] = { "Drums|tiled" };
        auto results = tiledResults (g, songSeconds, wantedHits);
        model.SetPitchNoteResultsForClip ({ "tiled", "Drums", 1, AnalysisKey::kNoteResults }, results,
                                          PitchModel::NoteResultsOrigin::Restored);
        model.SetSpectrogramResultsForClip ({ "tiled", "Drums", 1, AnalysisKey::kSpectrogram },
                                            tiledSpectrogram (g, "Drums|tiled:spec", songSeconds));

        // Twenty clips of 30 s, each with a spectrogram (copies that share one image).
        model.AddGroup ("Clips", "Clips", true, false, true, juce::Colour (0xffffb74d));
        const auto clipSeconds = songSeconds / clipsOfTheTrack;
        const auto clipSpectrogram = tiledSpectrogram (g, "Clips|0:spec", clipSeconds);
        for (int i = 0; i < clipsOfTheTrack; ++i)
        {
            const auto clip = juce::String (i);
            owner.clips["Clips"].push_back ("Clips|" + clip);
            auto clipResults = tiledResults (g, clipSeconds, wantedHits / clipsOfTheTrack);
            // Only the timeline range moves: clip 2 lies at 60 to 90 s, while its notes and audio
            // range still count from 0 to 30 s.
            clipResults->timelineStartSecs = i * clipSeconds;
            clipResults->timelineEndSecs = (i + 1) * clipSeconds;
            model.SetPitchNoteResultsForClip ({ clip.toStdString(), "Clips", 1, AnalysisKey::kNoteResults }, clipResults,
                                              PitchModel::NoteResultsOrigin::Restored);
            // Each clip needs an object of its own, since name and times are set per clip; copying
            // spares computing the transform twenty times.
            auto spectrogram = std::make_shared<SpectrogramGaborator> (*clipSpectrogram);
            spectrogram->SetName ("Clips|" + clip + ":spec");
            spectrogram->SetStartEndTime (i * clipSeconds, (i + 1) * clipSeconds);
            model.SetSpectrogramResultsForClip ({ clip.toStdString(), "Clips", 1, AnalysisKey::kSpectrogram }, spectrogram);
        }

        // Built after everything it is handed, and so destroyed before it.
        NoteEditor editor (playHead, model, viewModel, song, settings, commands, undo, keyboard, true);
        // The same size as the image in `paint`, so the whole editor is drawn and one view pixel
        // equals one image pixel.
        editor.setBounds (0, 0, width, height);
        viewModel.setTotalRange ({ 0.0, songSeconds });
        viewModel.setVisibleRange ({ 0.0, songSeconds });

        std::int64_t addedBytes = 0;
        {
            // Covers the first `EditTrack` alone, before any paint, so memory that painting takes
            // later is not in the figure.
            lyrax::bench::AllocationCounter::Scope counting;
            editor.EditTrack ("Drums");
            addedBytes = lyrax::bench::AllocationCounter::counts().liveBytes;
        }
        std::cout << "hits: " << results->notes->size() << ", spectrogram columns: "
                  << model.GetSpectrogramResultsForClip ("Drums", "tiled")->GetImage()->getWidth() << std::endl;

        printCase ("Whole clip, compact lanes", editor, viewModel, "Drums|tiled", 8.0);

        editor.SetCompactDrumRows (false);
        // 792 is 88 * 9, the height of 88 rows of nine pixels.
        editor.SetVisibleArea ({ 0, 0, 100, 792 });
        printCase ("Whole clip, 88 shaded rows", editor, viewModel, "Drums|tiled", 8.0);

        editor.SetCompactDrumRows (true);
        // Ten seconds from the middle of the song: 192 pixels a second and about 100 hits in view.
        viewModel.setVisibleRange ({ 300.0, 310.0 });
        printCase ("10 s visible, compact lanes", editor, viewModel, "Drums|tiled", 8.0);

        // Leaving an empty track costs nothing: the figure is the switch to the 20 clips.
        const auto clipsOnly = medianMilliseconds (repeats,
                                                   [&] {
                                                       // Leaves the track first, so that each run measures
                                                       // a real switch and not a second call for the track
                                                       // already shown.
                                                       editor.EditTrack ("");
                                                       editor.EditTrack ("Clips");
                                                   });
        printRow ("EditTrack, 20 clips with spectrograms", clipsOnly, 10.0);
        std::cout << "memory added by EditTrack of the ten-minute clip: " << addedBytes << " bytes (target < 1 MB)"
                  << std::endl;

        // Lets go of the track while the model still has its callbacks.
        editor.EditTrack ("");
        // `owner` is declared after `model` and so destroyed before it; clearing the pointer keeps
        // the model from holding one to a dead object.
        model.setDocControllerCallbacks (nullptr);
        settingsFile.deleteFile();
    }
    return 0;
}
