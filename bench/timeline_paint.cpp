// Figures of the timeline views painting in software on one core: the bar ruler, the
// editor overlay with its grid at scale 1 and 2, an audio track header, the pop-up mixer
// from construction to its first paint, one pan step of the ruler from the mouse event to
// the repainted ruler and overlay, and whole songs zoomed out. Each figure is the median
// of several runs after one that warms the caches. Placing a play-head marker whose time
// did not change is counted for allocations. The song comes from a simulated host's
// musical context through the song model that the editor uses.

#include "bench/support/AllocationCounter.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModelAra.h"
#include "tests/model/timeline/AraTimelineFixture.h"
#include "ui/DefaultLookAndFeel.h"
#include "views/AudioTrackHeader.h"
#include "views/BarTrack.h"
#include "views/EditorOverlayComponent.h"
#include "views/PitchTrackMixControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

namespace
{
constexpr int width = 1920;
constexpr int rulerHeight = 35;
constexpr int overlayHeight = 1000;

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

// Paints `component` with its children at `scale` into a software image of its size,
// kept from one paint to the next as a window's back buffer is.
void paint (juce::Component& component, float scale = 1.0f)
{
    static std::map<std::pair<int, int>, juce::Image> images;
    const auto w = juce::roundToInt (static_cast<float> (component.getWidth()) * scale);
    const auto h = juce::roundToInt (static_cast<float> (component.getHeight()) * scale);
    auto& image = images[{ w, h }];
    if (image.isNull())
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
}

// A translucent fill of the overlay's size: what one full-size layer of shading costs on
// this machine, for comparison.
double shadingReference()
{
    juce::Image image (juce::Image::ARGB, width, overlayHeight, true, juce::SoftwareImageType());
    return medianMilliseconds (30,
                               [&] {
                                   juce::Graphics g (image);
                                   g.setColour (juce::Colour (0x66484848));
                                   g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) overlayHeight));
                               });
}

void report (const char* what, double milliseconds, double target)
{
    std::cout << "  " << what << ": " << juce::String (milliseconds, 3) << " ms (target " << target << " ms)" << std::endl;
}

// A song of one tempo and one metre from time 0, as a host reports it.
arakit::host::MusicalContextContent steadySong (double bpm, int numerator, int denominator)
{
    const auto quarterSeconds = 60.0 / bpm;
    return lyrax::test::araContent ({ { 0.0, 0.0 }, { quarterSeconds, 1.0 } }, std::vector<arakit::ContentBarSignature> { { numerator, denominator, 0.0 } });
}

// The models and views of one timeline: a ruler over an overlay of the same width.
struct Timeline
{
    explicit Timeline (const arakit::host::MusicalContextContent& content)
    {
        song.selectMusicalContext (ara.addContext (content));
        playHead.hostPlayPosition = [this] { return std::optional<double> (playTime); };
        ruler.setBounds (0, 0, width, rulerHeight);
        overlay.setBounds (0, 0, width, overlayHeight);
    }

    ~Timeline() { playHead.hostPlayPosition = nullptr; }

    void show (double start, double length, double total)
    {
        viewModel.setTotalRange ({ 0.0, total });
        viewModel.setVisibleRange ({ start, start + length });
    }

    void loopAndSelect (juce::Range<float> loop, juce::Range<float> selection)
    {
        playHead.loopRange = loop;
        playHead.isLooping = true;
        viewModel.setSelectedRange (selection);
    }

    void paintBoth()
    {
        paint (ruler);
        paint (overlay);
    }

    lyrax::test::AraTimelineHost ara;
    SongDataModelAra song;
    PlayHeadState playHead;
    ViewModel viewModel { playHead };
    double playTime = 3.0;
    BarTrack ruler { playHead, viewModel, song, true };
    EditorOverlayComponent overlay { playHead, viewModel, song, ruler };
};

juce::MouseEvent mouseEvent (juce::Component& component, float x, float downX, juce::ModifierKeys mods, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             { x, 20.0f },
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             { downX, 20.0f },
             now,
             1,
             dragged };
}

void paintFigures()
{
    Timeline t (steadySong (120.0, 4, 4));
    t.song.SetSnapToNoteValue (0.25, false, "1/16");

    // A sixteenth 12.5 pixels wide: the densest grid before the overlay thins it.
    t.show (20.0, 19.2, 600.0);
    t.loopAndSelect ({ 24.0f, 30.0f }, { 32.0f, 34.0f });
    std::cout << "  (for comparison: one translucent fill of 1920 x 1000: " << juce::String (shadingReference(), 3) << " ms)"
              << std::endl;
    report ("ruler, 1920 x 35", medianMilliseconds (50, [&] { paint (t.ruler); }), 0.3);
    report ("overlay 1920 x 1000, sixteenths, loop and selection, scale 1", medianMilliseconds (30, [&] { paint (t.overlay); }), 1.5);
    report ("the same at scale 2", medianMilliseconds (15, [&] { paint (t.overlay, 2.0f); }), 5.0);

    // A pan step: a Shift+Ctrl drag on the ruler moves the view, both views repaint.
    const juce::ModifierKeys panKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier
                                      | juce::ModifierKeys::ctrlModifier);
    t.ruler.mouseDown (mouseEvent (t.ruler, 960.0f, 960.0f, panKeys, false));
    auto x = 960.0f;
    auto step = 7.0f;
    report ("ruler pan step, event to repainted ruler and overlay",
            medianMilliseconds (30,
                                [&] {
                                    if (x > 1400.0f || x < 500.0f)
                                        step = -step;
                                    x += step;
                                    t.ruler.mouseDrag (mouseEvent (t.ruler, x, 960.0f, panKeys, true));
                                    t.paintBoth();
                                }),
            2.0);
    t.ruler.mouseUp (mouseEvent (t.ruler, x, 960.0f, panKeys.withoutMouseButtons(), true));

    // Placing the play-head markers again at the time they show allocates nothing.
    t.ruler.placePlayheadMarker (t.playTime);
    t.overlay.placePlayheadMarker (t.playTime);
    std::int64_t allocations = 0;
    {
        lyrax::bench::AllocationCounter::Scope counting;
        for (int i = 0; i < 100; ++i)
        {
            t.ruler.placePlayheadMarker (t.playTime);
            t.overlay.placePlayheadMarker (t.playTime);
        }
        allocations = lyrax::bench::AllocationCounter::counts().allocations;
    }
    std::cout << "  placing both play-head markers 100 times at an unchanged time: " << allocations
              << " allocations (target 0)" << std::endl;

    // A 10-minute song zoomed out whole.
    t.show (0.0, 600.0, 600.0);
    report ("10-minute song zoomed out whole, ruler and overlay", medianMilliseconds (20, [&] { t.paintBoth(); }), 2.5);

    // A two-hour song at 200 BPM in 7/8, zoomed out whole.
    Timeline longSong (steadySong (200.0, 7, 8));
    longSong.song.SetSnapToNoteValue (0.25, false, "1/16");
    longSong.show (0.0, 7200.0, 7200.0);
    longSong.loopAndSelect ({ 600.0f, 1200.0f }, { 1800.0f, 2400.0f });
    report ("2-hour song, 200 BPM, 7/8, zoomed out whole, ruler and overlay",
            medianMilliseconds (10, [&] { longSong.paintBoth(); }),
            16.7);
}

void headerAndMixerFigures()
{
    PitchModel model;
    model.AddGroup ("Drums", "Drums", false, false, false, juce::Colours::orange);

    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    header.setBounds (0, 0, 146, 80);
    report ("audio track header, 146 x 80", medianMilliseconds (50, [&] { paint (header); }), 0.1);

    report ("mixer, built to first paint",
            medianMilliseconds (30,
                                [&] {
                                    PitchTrackMixControls mixer (model, "Drums");
                                    int w = 0, h = 0;
                                    mixer.getIdealSize (w, h);
                                    mixer.setSize (w, h);
                                    paint (mixer);
                                }),
            5.0);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
        std::cout << "timeline painting, software renderer, one core" << std::endl;
        paintFigures();
        headerAndMixerFigures();
    }
    return 0;
}
