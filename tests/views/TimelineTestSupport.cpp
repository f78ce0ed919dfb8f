/*
 * Supplies the timeline tests with a computed song, models on a simulated host, paint recording
 * and a desktop window. FixedMetreSong derives its bars and beats from one tempo and metre, so
 * expected times can be worked out by hand. TimelineModels feeds the play head a time set by the
 * test and turns the host's recorded requests into text. `paintRecorded` sends a component through
 * RecordingGraphics, which notes fills, layer opacities and fonts while still drawing, and copies
 * the notes into a PaintRecord.
 */
#include "tests/views/TimelineTestSupport.h"

#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace lyrax::test
{
//==============================================================================
FixedMetreSong::FixedMetreSong (double bpmToUse, int numeratorToUse, int denominatorToUse)
    : bpm (bpmToUse),
      numerator (numeratorToUse),
      denominator (denominatorToUse)
{
}

void FixedMetreSong::setMetre (double newBpm, int newNumerator, int newDenominator)
{
    bpm = newBpm;
    numerator = newNumerator;
    denominator = newDenominator;
    // The listeners are called last, so whatever they ask of the song is already answered in the
    // new metre.
    callListeners ([] (Listener& l) { l.onBeatsChanged(); });
}

double FixedMetreSong::barSeconds() const
{
    // A whole note is four quarters of 60 / bpm seconds, hence 240 / bpm. At 120 bpm, 4/4 gives 2
    // seconds.
    return numerator * 240.0 / (denominator * bpm);
}

std::pair<double, double> FixedMetreSong::GetBeginEndBarTimes (double start, double end)
{
    // With bars of 2 seconds, 3 to 5 widens to 2 to 6; a time already on a bar line stays.
    const auto bar = barSeconds();
    return { std::floor (start / bar) * bar, std::ceil (end / bar) * bar };
}

void FixedMetreSong::GetBeatsInRange (double start, double end, bool barsOnly, bool wholeBars, std::vector<BarInfo>& out)
{
    // An empty or reversed range still clears `out`, so the caller finds no beats of an earlier
    // call.
    out.clear();
    if (! (end > start))
        return;
    if (wholeBars)
        std::tie (start, end) = GetBeginEndBarTimes (start, end);

    const auto bar = barSeconds();
    const auto beat = bar / numerator;
    // The song starts at time 0, so a range that begins earlier yields no bars before the first.
    const auto firstBar = static_cast<std::int64_t> (std::max (0.0, std::floor (start / bar)));
    for (auto b = firstBar; b * bar <= end; ++b)
        for (int m = 0; m < (barsOnly ? 1 : numerator); ++m)
        {
            // Times are multiplied out from the bar number, so rounding does not add up. At 120
            // bpm in 4/4, the range 2.4 to 4 gives 2.5, 3 and 3.5 as beats 2 to 4 of bar 2, then 4
            // as beat 1 of bar 3.
            const auto time = b * bar + m * beat;
            if (time >= start - 1e-9 && time <= end + 1e-9)
                out.push_back ({ static_cast<std::int32_t> (b + 1), time, m + 1, numerator });
        }
}

const SongDataModel::KeySignature& FixedMetreSong::GetKeySignatureAtTime (double)
{
    return key;
}

bool FixedMetreSong::WriteMidiWithMeta (const juce::File&, juce::MidiMessageSequence&, double, double, const MidiExportOptions&)
{
    return false;
}

double FixedMetreSong::secondsToQuarterNotes (double seconds) const
{
    // The tempo counts quarter notes whatever the denominator: at 120 bpm, 1.5 seconds are 3.
    return seconds * bpm / 60.0;
}

double FixedMetreSong::quarterNotesToSeconds (double quarterNotes) const
{
    return quarterNotes * 60.0 / bpm;
}

//==============================================================================
namespace
{
    // Enough digits for the binary fractions the tests use ("3.2734375").
    std::string exactly (double value)
    {
        std::ostringstream text;
        text << std::setprecision (12) << value;
        return text.str();
    }
} // namespace

TimelineModels::TimelineModels()
{
    playHead.setAraDocument (&ara.host.getDocument());
    // The callback reads `displayTime` at each call through `this`, so the destructor unhooks it
    // before the members go.
    playHead.hostPlayPosition = [this] { return std::optional<double> (displayTime); };
}

TimelineModels::~TimelineModels()
{
    playHead.hostPlayPosition = nullptr;
    playHead.setAraDocument (nullptr);
}

void TimelineModels::setDisplayTime (double seconds)
{
    displayTime = seconds;
    // Changing the number alone tells the play head nothing, so its cached time is marked for
    // refresh.
    playHead.displayTimeCache->needsRefresh = true;
}

std::vector<std::string> TimelineModels::takeRequests()
{
    using arakit::host::PlaybackRequest;
    std::vector<std::string> described;
    for (const auto& request : ara.host.getPlaybackRequests().getRequests())
    {
        switch (request.kind)
        {
            case PlaybackRequest::Kind::setPlaybackPosition:
                described.push_back ("position " + exactly (request.time));
                break;
            case PlaybackRequest::Kind::setCyclePosition:
                described.push_back ("cycle " + exactly (request.time) + "+" + exactly (request.duration));
                break;
            case PlaybackRequest::Kind::enableCycle:
                described.push_back (request.enable ? "cycle on" : "cycle off");
                break;
        }
    }
    // Clearing the host's list makes the next call describe newer requests only.
    ara.host.getPlaybackRequests().clear();
    return described;
}

void TimelineModels::show (double start, double length, double total)
{
    viewModel.setTotalRange ({ 0.0, total });
    viewModel.setVisibleRange ({ start, start + length });
}

//==============================================================================
RecordingGraphics::RecordingGraphics (const juce::Image& image)
    : juce::LowLevelGraphicsSoftwareRenderer (image)
{
}

void RecordingGraphics::record (juce::Rectangle<float> area)
{
    const auto& fill = stack->fillType;
    // The area is kept as passed, without origin or transform. A gradient has no single colour and
    // is noted as transparent black.
    fills.push_back ({ area, fill.isColour() ? fill.colour : juce::Colours::transparentBlack });
}

void RecordingGraphics::fillRect (const juce::Rectangle<int>& area, bool replaceExistingContents)
{
    record (area.toFloat());
    juce::LowLevelGraphicsSoftwareRenderer::fillRect (area, replaceExistingContents);
}

void RecordingGraphics::fillRect (const juce::Rectangle<float>& area)
{
    record (area);
    juce::LowLevelGraphicsSoftwareRenderer::fillRect (area);
}

void RecordingGraphics::beginTransparencyLayer (float opacity)
{
    layerOpacities.push_back (opacity);
    juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
}

void RecordingGraphics::setFont (const juce::Font& font)
{
    // A font is noted when it is set, whether or not text follows.
    fonts.push_back (font);
    juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
}

std::vector<RecordedFill> PaintRecord::fillsIn (juce::Colour colour) const
{
    std::vector<RecordedFill> matching;
    for (const auto& fill : fills)
        if (fill.colour == colour)
            matching.push_back (fill);
    return matching;
}

PaintRecord paintRecorded (juce::Component& component)
{
    PaintRecord record;
    // A component without size still gets an image of one pixel, as an empty image cannot be drawn
    // into.
    record.image = juce::Image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                                true, juce::SoftwareImageType());
    {
        // The context lives only in this block, so its lists are copied out before it ends.
        RecordingGraphics context (record.image);
        juce::Graphics g (context);
        component.paintEntireComponent (g, true);
        record.fills = context.fills;
        record.layerOpacities = context.layerOpacities;
        record.fonts = context.fonts;
    }
    return record;
}

//==============================================================================
TestWindow::TestWindow (int width, int height, int x, int y)
{
    // The pointer is parked before the window shows, so no component starts out hovered.
    PeerInput::parkPointer();
    setOpaque (true);
    setBounds (x, y, width, height);
    addToDesktop (0);
    setVisible (true);
}

TestWindow::~TestWindow()
{
    removeFromDesktop();
}

void TestWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
} // namespace lyrax::test
