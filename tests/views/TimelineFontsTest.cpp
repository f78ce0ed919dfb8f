// The fonts the timeline's parts draw their texts in, as the recording context sees them
// set, and the typefaces they resolve to under the program's look and feel.

#include "noteeditor/TrackHeader.h"
#include "views/AudioTrackHeader.h"
#include "views/BarTrack.h"
#include "views/PitchTrackMixControls.h"

#include "tests/views/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Height and boldness pick the candidates out of the recorded fonts; `style` narrows them further
// when it is not empty.
struct Expected
{
    float height;
    bool bold;
    const char* style; // the style asked for; empty when any
};

::testing::AssertionResult drawsIn (const lyrax::test::PaintRecord& record, const Expected& expected, const char* typeface)
{
    // The first recorded font that fits in height, boldness and style decides the result: if it
    // resolves to another typeface the check fails, even when a later font would pass.
    for (const auto& font : record.fonts)
    {
        // The tolerance absorbs float rounding: 14.005 passes for 14, 14.02 does not.
        if (std::abs (font.getHeight() - expected.height) > 0.01f || font.isBold() != expected.bold)
            continue;
        if (juce::String (expected.style).isNotEmpty() && font.getTypefaceStyle() != expected.style)
            continue;

        const auto resolved = font.getTypefacePtr();
        if (resolved == nullptr || resolved->getName() != typeface)
            return ::testing::AssertionFailure() << "resolves to " << (resolved == nullptr ? "nothing" : resolved->getName());
        return ::testing::AssertionSuccess();
    }
    // When nothing fits, the message lists the fonts that were set, so a changed height or style
    // can be read from the failure.
    juce::StringArray seen;
    for (const auto& font : record.fonts)
        seen.add (juce::String (font.getHeight()) + (font.isBold() ? " bold " : " ") + font.getTypefaceStyle());
    return ::testing::AssertionFailure() << "no such font among: " << seen.joinIntoString (", ");
}

TEST (TimelineFonts, EveryTextIsDrawnInItsFont)
{
    lyrax::test::TimelineModels m;
    m.show (0.0, 16.0);
    PitchModel model;
    model.AddGroup ("Drums", "Drums", true, false, true, juce::Colours::orange);

    TrackHeader bars ("Bars", nullptr, false);
    bars.setSize (146, 35);
    AudioTrackHeader header (model, "Drums", juce::Colours::lightblue);
    header.setSize (146, 80);
    BarTrack ruler (m.playHead, m.viewModel, m.song, true);
    ruler.setSize (1024, 35);
    PitchTrackMixControls mixer (model, "Drums");
    mixer.setSize (150, 180);

    // The expected name comes from the look and feel itself, so the test needs no typeface name of
    // its own.
    const auto robotoName = m.lookAndFeel->lookAndFeel.robotoFont (12.0f).getTypefacePtr()->getName();

    struct Row
    {
        const char* text;
        juce::Component& component;
        Expected font;
    };
    const Row rows[] = {
        { "header title \"Bars\"", bars, { 16.0f, false, "Regular" } },
        { "track name", header, { 15.0f, false, "" } },
        { "\"Spec\" and \"Midi\"", header, { 12.0f, false, "" } },
        { "bar numbers", ruler, { 14.0f, false, "" } },
        { "mixer strip titles", mixer, { 14.0f, true, "" } },
    };

    // The component is painted anew for each row, so `header` is painted twice, once for each font
    // looked for in it.
    for (const auto& row : rows)
        EXPECT_TRUE (drawsIn (lyrax::test::paintRecorded (row.component), row.font, robotoName.toRawUTF8())) << row.text;
}
} // namespace
