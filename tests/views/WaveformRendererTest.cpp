// The waveform renderer painting into images at 1x and 2x, switching to sample lines
// when detail arrives, reusing its paths, and letting go of its source when its
// component is hidden or scrolled away.

#include "tests/support/Screenshot.h"
#include "tests/views/WaveformTestSupport.h"
#include "views/waveform/Renderer.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

using namespace lyrax::waveform;
using namespace lyrax::waveform::test;

namespace
{
// The sources and the tests' own arithmetic share this rate, so multiplying a time in seconds by
// it gives a sample position: a window of 100.0 / rate seconds is 100 samples wide.
constexpr double rate = 48000.0;

// The worker is stopped, so scanning moves forward when a test runs slices itself. That gives the
// tests their usual order: paint once to attach the source, run the slices, then paint again to
// see the scanned data.
class WaveformRenderer : public ::testing::Test
{
protected:
    WaveformRenderer()
    {
        row.setBounds (0, 0, 400, 160);
        source = makeSource (sine (rate, 1000.0));
    }

    // The same rate, channel count and length go to the source and to its reader, so the two agree
    // on the format. The default length of 192000 samples is 4 seconds.
    std::shared_ptr<Source> makeSource (MemoryReader::Generator generator, int channels = 2, long long length = 4 * 48000)
    {
        auto s = std::make_shared<Source> (worker, clock);
        s->initialise (rate, channels, length);
        s->attachReader (std::make_unique<MemoryReader> (rate, channels, length, std::move (generator)));
        return s;
    }

    /** Paints the window [start, end) seconds over the whole image, at the scale. */
    juce::Image paint (Renderer& renderer, Source& s, double start, double end, float scale = 1.0f)
    {
        // The last argument clears the image to black. The pixel checks rely on that, as they
        // compare white drawing with an untouched background.
        juce::Image image (juce::Image::RGB, juce::roundToInt (400 * scale), juce::roundToInt (160 * scale), true);
        juce::Graphics g (image);
        // The scale reaches the renderer through the graphics context alone, while the area stays
        // 400 by 160. At 2.0 the image has 800 by 320 pixels, and the renderer has to find that
        // out from the context.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (juce::Colours::white);
        const juce::Rectangle<float> area (0.0f, 0.0f, 400.0f, 160.0f);
        renderer.draw (g, s, area, area, start, end);
        return image;
    }

    static bool lit (const juce::Image& image, int x, int y)
    {
        // White that covers less than about half of an antialiased pixel counts as dark here.
        // Tests that look for thin or faint lines therefore compare the brightness with a lower
        // limit of their own.
        return image.getPixelAt (x, y).getBrightness() > 0.5f;
    }

    static int litPixels (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += lit (image, x, y) ? 1 : 0;
        return count;
    }

    // The clock, the worker and the row are declared before the source, so they are destroyed
    // after it. A renderer local to a test is gone before any of them.
    TestClock clock;
    std::shared_ptr<Worker> worker = makeStoppedWorker();
    juce::Component row;
    std::shared_ptr<Source> source;
};

/** For tests that put a window on the display (they take the display's lock). */
class WaveformRendererXDisplay : public WaveformRenderer
{
};
} // namespace

TEST_F (WaveformRenderer, PaintsAStereoSineInTwoLanesAtOneAndTwoTimesScale)
{
    Renderer renderer (&row);
    paint (renderer, *source, 0.0, 1.0); // attaches: the overview becomes active
    EXPECT_EQ (source->getStatus().activity, 1);
    runSlices (*source);

    // Lanes of 80 px centred at 40 and 120; full scale stays 2 px inside each lane.
    const auto single = paint (renderer, *source, 0.0, 1.0);
    lyrax::test::saveScreenshot (single, "stereo-sine-1x");
    EXPECT_FALSE (renderer.isInLineMode());
    for (const int x : { 10, 200, 390 })
    {
        // A column covers 48000 / 400 = 120 samples and a cycle takes 48, so every column holds
        // both extremes and is filled from top to bottom. With 38 px either side of the centre the
        // lanes fill 2 to 78 and 82 to 158, which puts these rows inside and the next set in the
        // margins.
        for (const int y : { 3, 40, 76, 84, 120, 156 })
            EXPECT_TRUE (lit (single, x, y)) << x << ", " << y;
        for (const int y : { 0, 1, 79, 80, 158, 159 })
            EXPECT_FALSE (lit (single, x, y)) << x << ", " << y;
    }

    const auto twice = paint (renderer, *source, 0.0, 1.0, 2.0f);
    lyrax::test::saveScreenshot (twice, "stereo-sine-2x");
    for (const int x : { 20, 400, 780 })
    {
        // At twice the scale the margins double too: the lanes fill 4 to 156 and 164 to 316. A
        // renderer that kept a margin of 2 physical pixels would light row 158 or 317 below.
        for (const int y : { 6, 80, 152, 168, 240, 312 })
            EXPECT_TRUE (lit (twice, x, y)) << x << ", " << y;
        for (const int y : { 0, 2, 158, 161, 317, 319 })
            EXPECT_FALSE (lit (twice, x, y)) << x << ", " << y;
    }
}

TEST_F (WaveformRenderer, SilenceIsDrawnOnePhysicalPixelThick)
{
    // With one channel there is a single lane of 160 px, so the silent line lies at y = 80 instead
    // of at the two stereo centres.
    auto silent = makeSource ([] (int, juce::int64) { return 0.0f; }, 1);
    Renderer renderer (&row);
    paint (renderer, *silent, 0.0, 1.0);
    runSlices (*silent);

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = paint (renderer, *silent, 0.0, 1.0, scale);
        const auto centre = juce::roundToInt (80 * scale);
        int rows = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            rows += image.getPixelAt (juce::roundToInt (200 * scale), y).getBrightness() > 0.0f ? 1 : 0;
        EXPECT_GE (rows, 1) << scale;
        // A line centred on the boundary between two pixel rows is shared between them by
        // antialiasing. So two rows are accepted, any brightness above zero counts, and the line
        // may show up in the row at the centre or the one before it.
        EXPECT_LE (rows, 2) << scale;
        EXPECT_TRUE (image.getPixelAt (juce::roundToInt (200 * scale), centre).getBrightness() > 0.0f || image.getPixelAt (juce::roundToInt (200 * scale), centre - 1).getBrightness() > 0.0f);
    }
}

TEST_F (WaveformRenderer, ZoomedInBeyondOneSamplePerPixelDrawsLinesOnceRawBlocksArrive)
{
    Renderer renderer (&row);
    paint (renderer, *source, 0.0, 1.0);
    runSlices (*source);

    // 100 samples over 400 pixels: a request for raw samples, the overview meanwhile.
    const double start = 1.0;
    const double end = start + 100.0 / rate;
    paint (renderer, *source, start, end);
    EXPECT_FALSE (renderer.isInLineMode());
    const auto status = source->getStatus();
    // The window covers samples 48000 to 48100, which lie within the block from 32768 to 65536.
    // Its memory for both channels, 2 * 32768 * 4 = 262144 bytes, is taken when the request is
    // made, before anything has been read.
    EXPECT_EQ (status.detailBytes, 2u * Source::blockFrames * sizeof (float));
    EXPECT_TRUE (status.detailBlocks.empty());

    runSlices (*source);
    // A block's key is its first sample and its samples per peak, where 0 stands for raw samples.
    ASSERT_EQ (source->getStatus().detailBlocks, (std::vector<Source::BlockKey> { { 32768, 0 } }));
    const auto image = paint (renderer, *source, start, end);
    lyrax::test::saveScreenshot (image, "sine-sample-line");
    EXPECT_TRUE (renderer.isInLineMode());

    // The line passes through the interpolated sample of the column.
    const int x = 200;
    // Column 200 is halfway through the window, so this is sample 48050. That is 2 samples past a
    // whole number of cycles, or 15 degrees: the sine is 0.26 and y becomes 40 - 9.8, rounded to
    // 30.
    const auto sampleAt = rate * start + x * 100.0 / 400.0;
    const auto value = std::sin (juce::MathConstants<double>::twoPi * 1000.0 * sampleAt / rate);
    const auto y = juce::roundToInt (40.0 - value * 38.0);
    bool near = false;
    // The line climbs a little over one pixel per column here, so sampling at the middle of a
    // column instead of its edge already moves it by more than half a pixel. Two rows of tolerance
    // absorb that and the antialiasing.
    for (int dy = -2; dy <= 2; ++dy)
        near = near || image.getPixelAt (x, y + dy).getBrightness() > 0.2f;
    EXPECT_TRUE (near);
    // The limit is an average of 20 lit pixels per column over both lanes. The filled envelope of
    // this sine lights about 76 in each lane.
    EXPECT_LT (litPixels (image), 400 * 20); // a line, not a filled envelope
}

TEST_F (WaveformRenderer, AsksForDetailAtTheCoarsestResolutionThatKeepsAValuePerColumn)
{
    Renderer renderer (&row);
    paint (renderer, *source, 0.0, 1.0);
    runSlices (*source);

    struct Case
    {
        double seconds;
        // The products below are blocks, channels, peaks per block and 4 bytes per peak: 1 * 2 *
        // 4096 * 4 = 32768 for the first case and 3 * 2 * 256 * 4 = 6144 for the second.
        long long expectedDetailBytes; // of both channels
    };
    // 0.1 s = 4800 samples over 400 columns: 12 per column, so 8 samples per peak.
    // 2 s = 96000 samples: 240 per column, 128 per peak, over blocks 0 to 2.
    // The whole 4 s over 400 columns is as coarse as the overview: no detail.
    for (const auto& c : { Case { 0.1, 1 * 2 * (32768 / 8) * 4 }, Case { 2.0, 3 * 2 * (32768 / 128) * 4 }, Case { 4.0, 0 } })
    {
        // Each paint replaces the request of the one before. If the first case's 32768 bytes were
        // kept, the second would not come to exactly 6144, nor the last to 0.
        paint (renderer, *source, 0.0, c.seconds);
        EXPECT_EQ (source->getStatus().detailBytes, static_cast<size_t> (c.expectedDetailBytes)) << c.seconds;
    }
}

TEST_F (WaveformRenderer, RebuildsItsPathsOnlyWhenTheKeyChanges)
{
    Renderer renderer (&row);
    paint (renderer, *source, 0.0, 1.0);
    runSlices (*source);

    // The scan has changed the data since the first paint, so this paint may build once more. The
    // baseline is taken after it, when nothing is left to catch up with.
    paint (renderer, *source, 0.0, 1.0);
    const auto built = renderer.getBuildCount();
    paint (renderer, *source, 0.0, 1.0);
    paint (renderer, *source, 0.0, 1.0);
    EXPECT_EQ (renderer.getBuildCount(), built);

    paint (renderer, *source, 0.0, 2.0); // another window
    EXPECT_EQ (renderer.getBuildCount(), built + 1);
    paint (renderer, *source, 0.0, 2.0, 2.0f); // another scale
    EXPECT_EQ (renderer.getBuildCount(), built + 2);

    // These bytes belong to no source, so the window, the scale and the source's data all stay as
    // they were. What differs is the change count of the shared detail budget, and that alone has
    // to cause a rebuild, because a view refused earlier may now get its detail.
    MemoryBudget::Reservation elsewhere (MemoryBudget::detail()); // detail granted anywhere
    ASSERT_TRUE (elsewhere.resize (1000));
    paint (renderer, *source, 0.0, 2.0, 2.0f);
    EXPECT_EQ (renderer.getBuildCount(), built + 3);

    runSlices (*source); // the detail blocks arrive: a new revision
    paint (renderer, *source, 0.0, 2.0, 2.0f);
    EXPECT_EQ (renderer.getBuildCount(), built + 4);
}

TEST_F (WaveformRenderer, DrawsNothingForWindowsItCannotMap)
{
    Renderer renderer (&row);
    paint (renderer, *source, 0.0, 1.0);
    runSlices (*source);

    // NaN makes every ordered comparison false, so a test such as end <= start would let it pass.
    // It needs a check of its own at either end of the window.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double start, end;
        bool releases;
    };
    // The order of the cases matters. The reversed window leaves the activity at 0, so the 1
    // expected after the first infinite window shows that draw attached the source again although
    // it painted nothing.
    for (const auto& c : { Case { nan, 1.0, true }, Case { 0.0, nan, true }, Case { 1.0, 1.0, true }, Case { 2.0, 1.0, true },
                           Case { 0.0, inf, false }, Case { -inf, inf, false } })
    {
        const auto image = paint (renderer, *source, c.start, c.end);
        EXPECT_EQ (litPixels (image), 0) << c.start << " " << c.end;
        EXPECT_EQ (source->getStatus().activity, c.releases ? 0 : 1) << c.start << " " << c.end;
    }

    juce::Image image (juce::Image::RGB, 100, 100, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    // The window is valid this time and the area is not. The last infinite window left the source
    // attached, so the 0 below is a real release.
    const juce::Rectangle<float> bad (0.0f, 0.0f, std::numeric_limits<float>::infinity(), 100.0f);
    renderer.draw (g, *source, bad, bad, 0.0, 1.0);
    EXPECT_EQ (litPixels (image), 0);
    EXPECT_EQ (source->getStatus().activity, 0);
}

TEST_F (WaveformRenderer, MovesToAnotherSourceAndSurvivesItsSourceBeingDestroyed)
{
    auto other = makeSource (sine (rate, 300.0));
    {
        Renderer renderer (&row);
        paint (renderer, *source, 0.0, 1.0);
        paint (renderer, *other, 0.0, 1.0);
        EXPECT_EQ (source->getStatus().activity, 0);
        EXPECT_EQ (other->getStatus().activity, 1);

        // The renderer is destroyed at the end of this scope, after its source. Its clean-up has
        // to notice that the source is gone instead of detaching from it.
        other.reset(); // the renderer's view now refers to nothing
    }
    // Still 0 and not -1: the move to the other source gave this view up once, and destroying the
    // renderer must not give it up again.
    EXPECT_EQ (source->getStatus().activity, 0);

    // A source emptied by its owner draws nothing.
    Renderer renderer (&row);
    paint (renderer, *source, 0.0, 1.0);
    runSlices (*source);
    source->suspend();
    // With a rate of zero, seconds no longer map to samples, so the window is valid but the source
    // has nothing to show in it.
    source->initialise (0.0, 0, 0);
    EXPECT_EQ (litPixels (paint (renderer, *source, 0.0, 1.0)), 0);
}

TEST_F (WaveformRendererXDisplay, LetsGoWhenItsComponentIsHiddenOrScrolledOutOfAViewport)
{
    juce::Component content;
    content.setSize (400, 2000);
    content.addAndMakeVisible (row);
    // The row takes up 800 to 960 of the content and the viewport shows at most 300 px of it. A
    // view position of 700 has the row in sight, and 1200 is past its end.
    row.setBounds (0, 800, 400, 160);

    juce::Viewport viewport;
    // False leaves the ownership with this test: the content is a local object that the viewport
    // must not delete.
    viewport.setViewedComponent (&content, false);
    viewport.setBounds (0, 0, 400, 300);
    // A component counts as showing when its chain of visible parents ends in a window, so without
    // this the row would never be showing.
    viewport.addToDesktop (0);
    viewport.setVisible (true);

    Renderer renderer (&row);
    viewport.setViewPosition (0, 700);
    ASSERT_TRUE (row.isShowing());

    paint (renderer, *source, 0.0, 1.0);
    runSlices (*source);
    paint (renderer, *source, 0.0, 0.1); // with a detail request
    auto status = source->getStatus();
    EXPECT_EQ (status.activity, 1);
    EXPECT_GT (status.detailBytes, 0u);

    viewport.setViewPosition (0, 780); // still partly in sight
    EXPECT_EQ (source->getStatus().activity, 1);

    viewport.setViewPosition (0, 1200); // completely out of sight
    // No paint happens between the scroll and this check. The renderer has to react to the row's
    // movement itself and give back both the view and the detail memory.
    status = source->getStatus();
    EXPECT_EQ (status.activity, 0);
    EXPECT_EQ (status.detailBytes, 0u);

    viewport.setViewPosition (0, 700);
    paint (renderer, *source, 0.0, 1.0); // attaches again on its next paint
    EXPECT_EQ (source->getStatus().activity, 1);

    row.setVisible (false);
    EXPECT_EQ (source->getStatus().activity, 0);
    row.setVisible (true);
    // Becoming visible does not attach anything by itself; the paint does.
    paint (renderer, *source, 0.0, 1.0);
    EXPECT_EQ (source->getStatus().activity, 1);

    viewport.removeFromDesktop();
}
