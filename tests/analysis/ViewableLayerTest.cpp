/*
 * Checks the default behaviour of ViewableLayer through a subclass that adds only counters: a bare
 * layer offers no picture, parameters or rows, and its name, colour and times come back as they
 * were set. The counters show that the Change methods reach the overridable setters.
 */
#include "analysis/ViewableLayer.h"

#include <gtest/gtest.h>

namespace
{
// A layer that keeps the base behaviour and records what its setters were given.
class RecordingLayer : public ViewableLayer
{
public:
    RecordingLayer()
        : ViewableLayer ("Drums|take 1:midi", juce::Colours::white)
    {}

    // Counts first and then passes the call on, since the base class does the storing that the
    // getters read.
    void SetStartEndTime (double start, double end) override
    {
        ++timeSets;
        ViewableLayer::SetStartEndTime (start, end);
    }

    void SetSubsectionStartEndTime (double start, double end) override
    {
        ++subsectionSets;
        ViewableLayer::SetSubsectionStartEndTime (start, end);
    }

    int timeSets = 0;
    int subsectionSets = 0;
};
} // namespace

TEST (ViewableLayer, HasNoImageNoParametersAndNoRows)
{
    RecordingLayer layer;
    EXPECT_FALSE (layer.HasImage());
    EXPECT_EQ (layer.GetImage(), nullptr);
    EXPECT_FALSE (layer.ModifyParameter (1, 0.3f, "", false));
    EXPECT_TRUE (layer.GetMidiNotesPerBin().empty());
}

TEST (ViewableLayer, StoresNameColourAndTimes)
{
    RecordingLayer layer;
    layer.SetName ("Kit|take 2:midi");
    layer.SetBaseColor (juce::Colours::orange);
    layer.SetStartEndTime (1.5, 4.0);
    layer.SetSubsectionStartEndTime (0.5, 3.0);

    EXPECT_EQ (layer.GetName(), "Kit|take 2:midi");
    EXPECT_EQ (layer.GetBaseColor(), juce::Colours::orange);
    EXPECT_EQ (layer.GetStartTime(), 1.5);
    EXPECT_EQ (layer.GetEndTime(), 4.0);
    EXPECT_EQ (layer.GetSubsectionStartTime(), 0.5);
    EXPECT_EQ (layer.GetSubsectionEndTime(), 3.0);
}

TEST (ViewableLayer, ChangingTimesGoesThroughTheSetters)
{
    RecordingLayer layer;
    // Dispatches to the override above, so a subclass that reacts in SetStartEndTime also hears of
    // changes made this way. A count of 1 shows that the setter runs exactly once per change.
    layer.ChangeStartEndTime (2.0, 5.0);
    layer.ChangeSubsectionStartEndTime (1.0, 4.0);

    EXPECT_EQ (layer.timeSets, 1);
    EXPECT_EQ (layer.subsectionSets, 1);
    EXPECT_EQ (layer.GetStartTime(), 2.0);
    EXPECT_EQ (layer.GetEndTime(), 5.0);
    EXPECT_EQ (layer.GetSubsectionStartTime(), 1.0);
    EXPECT_EQ (layer.GetSubsectionEndTime(), 4.0);
}
