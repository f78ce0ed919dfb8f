#pragma once

// What the timeline tests share: a song of one tempo and metre, the models a timeline
// view needs with a simulated ARA host that records the transport requests, a graphics
// context that records what is filled, and a window on the desktop.

#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"
#include "tests/model/timeline/AraTimelineFixture.h"
#include "ui/DefaultLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <vector>

namespace lyrax::test
{
/** A song of one tempo and one metre from time 0, as a host would report it: bars of
    `numerator` beats of a 1/`denominator` note, each bar line carrying the numerator as
    its beat count. Snapping works as the song model's own. */
class FixedMetreSong : public SongDataModel
{
public:
    FixedMetreSong (double bpm = 120.0, int numerator = 4, int denominator = 4);

    /** Changes the metre and tells the listeners that the beats changed. */
    void setMetre (double bpm, int numerator, int denominator);

    /** Seconds of one bar. */
    double barSeconds() const;

    std::pair<double, double> GetBeginEndBarTimes (double start, double end) override;
    void GetBeatsInRange (double start, double end, bool barsOnly, bool wholeBars, std::vector<BarInfo>& out) override;
    const KeySignature& GetKeySignatureAtTime (double seconds) override;
    bool WriteMidiWithMeta (const juce::File&, juce::MidiMessageSequence&, double, double, const MidiExportOptions&) override;
    double secondsToQuarterNotes (double seconds) const override;
    double quarterNotesToSeconds (double quarterNotes) const override;

private:
    double bpm;
    int numerator;
    int denominator;
    KeySignature key = DefaultKeySignature();
};

/** The models of one editor's timeline: the play-head state bound to a simulated ARA
    host whose playback controller records every request, the view model and a song. */
class TimelineModels
{
public:
    TimelineModels();
    ~TimelineModels();

    /** The play-head time the display shows from now on. */
    void setDisplayTime (double seconds);

    /** The host's requests since the last call, as text ("position 1.5", "cycle on",
        "cycle 2+4"), and forgets them. */
    std::vector<std::string> takeRequests();

    /** Shows `length` seconds from `start` of a song of `total` seconds. */
    void show (double start, double length, double total = 600.0);

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    AraTimelineHost ara;
    PlayHeadState playHead;
    ViewModel viewModel { playHead };
    FixedMetreSong song;

private:
    double displayTime = 0.0;
};

/** One fill of a rectangle: where, in which colour (transparent for gradients). */
struct RecordedFill
{
    juce::Rectangle<float> area;
    juce::Colour colour;
};

/** A software renderer that also records every rectangle filled, every opacity of a
    transparency layer and every font set. */
class RecordingGraphics : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingGraphics (const juce::Image& image);

    void fillRect (const juce::Rectangle<int>& area, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>& area) override;
    void beginTransparencyLayer (float opacity) override;
    void setFont (const juce::Font& font) override;

    std::vector<RecordedFill> fills;
    std::vector<float> layerOpacities;
    std::vector<juce::Font> fonts;

private:
    void record (juce::Rectangle<float> area);
};

/** Paints `component` with its children into an image of its size through a recording
    context and returns the context's records. */
struct PaintRecord
{
    juce::Image image;
    std::vector<RecordedFill> fills;
    std::vector<float> layerOpacities;
    std::vector<juce::Font> fonts;

    /** The fills in `colour`, in the order they were made. */
    std::vector<RecordedFill> fillsIn (juce::Colour colour) const;
};
PaintRecord paintRecorded (juce::Component& component);

/** A plain top-level component on the desktop at (x, y) holding the test's components;
    keeps the pointer away at first. */
class TestWindow : public juce::Component
{
public:
    TestWindow (int width, int height, int x = 80, int y = 80);
    ~TestWindow() override;

    void paint (juce::Graphics& g) override;
};

/** A mouse position. */
inline juce::Point<float> at (int x, int y)
{
    return { static_cast<float> (x), static_cast<float> (y) };
}
} // namespace lyrax::test
