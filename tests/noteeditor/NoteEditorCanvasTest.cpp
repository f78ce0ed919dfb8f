// Drum markers blended onto the note editor's canvas: whatever order, overlap, clip and
// interleaved drawing, the canvas holds the very bytes the software renderer gives when
// it draws the same images one after the other.

#include "noteeditor/NoteEditorCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lyrax::test
{
namespace
{
    constexpr int canvasWidth = 200; // more than three words of the canvas's coverage bits a row
    constexpr int canvasHeight = 150; // room for markers taller than 64 rows

    /** A right-pointing triangle of half height `half`, its flat side at x = 1, as the
        drum markers are drawn: filled black with a coloured inside, or an outline of
        `colour` around a hole. */
    juce::Image triangle (float half, juce::Colour colour, bool filled)
    {
        // A half height of 9 gives 12 by 21 pixels and 8.5 rounds up to the same size. The shape
        // ends at x = half + 1 and y = 2 * half + 1, so a transparent margin remains on the right
        // and below.
        const auto size = static_cast<int> (std::ceil (half));
        juce::Image image (juce::Image::ARGB, size + 3, 2 * size + 3, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Both scales share the centre of the flat side, (1, half + 1), so a smaller triangle lies
        // inside a larger one and the black border shows along the slanted sides.
        const auto shape = [half] (float scale) {
            juce::Path path;
            path.addTriangle (0.0f, -scale, scale, 0.0f, 0.0f, scale);
            path.applyTransform (juce::AffineTransform::translation (1.0f, half + 1.0f));
            return path;
        };
        if (filled)
        {
            g.setColour (juce::Colours::black);
            g.fillPath (shape (half));
            g.setColour (colour);
            g.fillPath (shape (half - 1.0f));
        }
        else
        {
            auto outline = shape (half);
            outline.addPath (shape (half - 2.0f));
            // Even-odd filling leaves the inner triangle as a hole. With non-zero winding the two
            // paths, which run in the same direction, would fill it.
            outline.setUsingNonZeroWinding (false);
            g.setColour (colour);
            g.fillPath (outline);
        }
        return image;
    }

    /** A marker without one opaque pixel. */
    juce::Image haze (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 15, 15, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (colour.withAlpha (0.4f));
        g.fillEllipse (0.5f, 0.5f, 14.0f, 14.0f);
        return image;
    }

    /** A picture under the markers in which every pixel differs from its neighbours. */
    void paintBackdrop (juce::Image& image)
    {
        // The channels wrap at 256, but a step to the right changes red by 7 and a step down
        // changes it by 1, so content shifted by a single pixel does not match.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (x * 7 + y), static_cast<juce::uint8> (y * 5 + x * 3),
                                                      static_cast<juce::uint8> (x * y)));
    }

    /** One marker blended at (x, y), or with `image` null a translucent band drawn
        through a `juce::Graphics` across the area. */
    /** Renews the canvas's backdrop at the test size and one pixel a unit, painted with
        the test picture. */
    juce::Image& renewPaintedBackdrop (NoteEditorCanvas& canvas)
    {
        auto& key = canvas.nextKey();
        key.width = canvasWidth;
        key.height = canvasHeight;
        key.scale = 1.0f;
        auto& backdrop = canvas.renewBackdrop (true);
        paintBackdrop (backdrop);
        return backdrop;
    }

    // For a band only `y` counts, since drawBand ignores `x` and spans the full width. The image
    // is not owned and must outlive the step.
    struct Step
    {
        const juce::Image* image = nullptr;
        int x = 0;
        int y = 0;
    };

    // The `area` clips both drawings and bounds the comparison. Steps are applied in list order,
    // so a later one lies over an earlier one.
    struct Scene
    {
        const char* what;
        juce::Rectangle<int> area;
        std::vector<Step> steps;
    };

    // The canvas and the reference both get their bands from here. The band is 9 rows high and
    // relies on the caller's clip region to stay inside the scene's area.
    void drawBand (juce::Graphics& g, const Step& step)
    {
        g.setColour (juce::Colours::yellow.withAlpha (0.5f));
        g.fillRect (0, step.y, canvasWidth, 9);
    }

    // Stops at the first differing pixel, row by row from the top, and writes its position and
    // both colours to `where`. Pixels outside `area` are not looked at, and `area` must lie within
    // both images.
    bool sameBytesInside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, juce::String& where)
    {
        const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (first.getPixelColour (x, y) != second.getPixelColour (x, y))
                {
                    where << x << ", " << y << ": " << first.getPixelColour (x, y).toDisplayString (false) << " instead of "
                          << second.getPixelColour (x, y).toDisplayString (false);
                    return false;
                }
        return true;
    }

    class NoteEditorCanvasTest : public ::testing::Test
    {
    protected:
        const juce::Image red = triangle (9.0f, juce::Colours::red, true);
        const juce::Image blue = triangle (9.0f, juce::Colours::dodgerblue, true);
        const juce::Image outline = triangle (8.5f, juce::Colours::orange, false);
        const juce::Image large = triangle (22.0f, juce::Colours::limegreen, true);
        const juce::Image tall = triangle (40.0f, juce::Colours::violet, true); // 83 rows
        const juce::Image mist = haze (juce::Colours::white);

        /** The scene through the canvas and through the renderer, compared inside the area. */
        void expectRendererPixels (const Scene& scene)
        {
            // The reference is copied from the painted backdrop before any marker is drawn, so
            // both drawings start from the same pixels.
            NoteEditorCanvas canvas;
            auto& backdrop = renewPaintedBackdrop (canvas);
            auto expected = backdrop.createCopy();

            {
                // This scope ends both graphics contexts before the pixels are compared.
                juce::Graphics renderer (expected);
                renderer.reduceClipRegion (scene.area);
                auto& picture = canvas.startCanvas (scene.area);
                juce::Graphics onCanvas (picture);
                // Bands go straight through this context, so it needs the same clip as the
                // reference renderer.
                onCanvas.reduceClipRegion (scene.area);
                for (const auto& step : scene.steps)
                {
                    if (step.image == nullptr)
                    {
                        // Markers blended earlier may still be queued. They have to reach the
                        // picture before the band, or the band would end up beneath markers that
                        // precede it in the scene.
                        canvas.drawQueuedMarkers();
                        drawBand (onCanvas, step);
                        drawBand (renderer, step);
                        continue;
                    }
                    canvas.blendMarker (*step.image, step.x, step.y);
                    // A band leaves the renderer with a half-transparent colour, and drawImageAt
                    // uses the current opacity. Without this reset, markers after a band would be
                    // drawn at half strength in the reference.
                    renderer.setOpacity (1.0f);
                    renderer.drawImageAt (*step.image, step.x, step.y);
                }
                canvas.finishCanvas();
            }

            juce::String where;
            EXPECT_TRUE (sameBytesInside (canvas.getCanvas(), expected, scene.area, where)) << scene.what << " at " << where;
        }

        /** Markers along one line, `step` pixels apart, cycling through `images`. */
        static std::vector<Step> lane (std::vector<const juce::Image*> images, int count, int x0, int step, int y)
        {
            // A count of 60 from x0 = -4 in steps of 3 ends at x = 173. A negative step reverses
            // which neighbour covers the other. `images` must not be empty, because its size is
            // the divisor that picks the image.
            std::vector<Step> steps;
            for (int i = 0; i < count; ++i)
                steps.push_back ({ images[static_cast<size_t> (i) % images.size()], x0 + i * step, y });
            return steps;
        }
    };

    TEST_F (NoteEditorCanvasTest, OverlappingMarkersShowWhatDrawingThemInTurnShows)
    {
        const juce::Rectangle<int> all (0, 0, canvasWidth, canvasHeight);
        auto randomSteps = [this] {
            // The fixed seed gives the same 400 steps on every run, so a failure can be repeated.
            // Positions run from -30 to 209 across and from -70 to 159 down, which puts some
            // markers partly or wholly off the canvas.
            juce::Random random (46);
            const juce::Image* kinds[] { &red, &blue, &outline, &large, &tall, &mist };
            std::vector<Step> steps;
            for (int i = 0; i < 400; ++i)
                steps.push_back ({ kinds[random.nextInt (6)], random.nextInt (canvasWidth + 40) - 30,
                                   random.nextInt (canvasHeight + 80) - 70 });
            return steps;
        };
        auto withBands = [] (std::vector<Step> steps) {
            // With 60 steps the first band goes in at index 20. The list then holds 61, so the
            // second goes in at index 40. The bands cover rows 20 to 28 and 28 to 36, so they
            // overlap on row 28.
            steps.insert (steps.begin() + static_cast<long> (steps.size() / 3), { nullptr, 0, 20 });
            steps.insert (steps.begin() + static_cast<long> (2 * steps.size() / 3), { nullptr, 0, 28 });
            return steps;
        };
        // The second list is drawn after the first, which is how the translucent scene gets a
        // layer of mist over everything before it.
        auto concatenated = [] (std::vector<Step> a, const std::vector<Step>& b) {
            a.insert (a.end(), b.begin(), b.end());
            return a;
        };

        // Most scenes pack markers closer together than they are wide, so that covering matters.
        // The one-pixel lane starts its markers at x = 50 to 89, and these 12-pixel-wide images
        // slide across x = 64 one offset at a time.
        const Scene scenes[] {
            { "a lane of markers three pixels apart, left to right", all, lane ({ &red, &blue }, 60, -4, 3, 20) },
            { "the same lane right to left", all, lane ({ &red, &blue }, 60, 180, -3, 20) },
            { "outlines, whose holes show what lies under them", all, lane ({ &outline, &red, &outline }, 50, 2, 4, 25) },
            { "translucent markers over opaque ones and under them", all,
              concatenated (lane ({ &mist, &red, &mist, &mist }, 40, 0, 5, 30), lane ({ &mist }, 30, 3, 6, 33)) },
            { "markers at every offset around the coverage words' boundaries", all,
              lane ({ &red, &outline, &blue }, 40, 50, 1, 10) },
            { "markers taller than 64 rows", all, lane ({ &tall, &red, &tall, &outline }, 40, -10, 4, 30) },
            { "markers cut by the area", { 33, 12, 101, 37 }, lane ({ &large, &blue, &mist }, 45, 20, 3, 8) },
            { "tall markers cut by the area", { 20, 50, 150, 40 }, lane ({ &tall, &mist, &blue }, 45, 0, 4, 20) },
            { "markers cut by the canvas's edges", all,
              concatenated (lane ({ &large, &tall, &outline }, 12, -20, 2, -15), lane ({ &red, &tall }, 12, 175, 2, 110)) },
            { "bands drawn through a graphics context between markers", all, withBands (lane ({ &red, &mist, &outline }, 60, 0, 3, 15)) },
            { "markers everywhere, in no order", all, randomSteps() },
            { "markers everywhere inside an area, with bands", { 7, 9, 150, 50 }, withBands (randomSteps()) },
        };
        for (const auto& scene : scenes)
            expectRendererPixels (scene);
    }

    // The canvas keeps the runs of a bounded number of marker images: queued markers must
    // still show when the kept runs are let go while they wait.
    TEST_F (NoteEditorCanvasTest, MoreMarkerImagesThanTheCanvasKeepsShowAsDrawnInTurn)
    {
        // The steps keep pointers into this vector, so it is filled completely before the first
        // pointer is taken; a later push_back could move the images and leave the pointers
        // dangling.
        std::vector<juce::Image> images;
        juce::Random random (7);
        // The half heights 4, 5 and 6 combine with filled and outlined shapes. The random colour
        // is forced opaque, so each filled marker has pixels that fully hide what lies under them.
        for (int i = 0; i < 1100; ++i)
            images.push_back (triangle (4.0f + static_cast<float> (i % 3), juce::Colour (static_cast<juce::uint32> (random.nextInt())).withAlpha (1.0f), i % 2 == 0));

        Scene scene { "1,100 marker images", { 0, 0, canvasWidth, canvasHeight }, {} };
        for (size_t i = 0; i < images.size(); ++i)
            scene.steps.push_back ({ &images[i], random.nextInt (canvasWidth) - 5, random.nextInt (canvasHeight) - 5 });
        expectRendererPixels (scene);
    }
    TEST_F (NoteEditorCanvasTest, BackdropRowsFilledAcrossHoldTheRenderersOpaqueFill)
    {
        const auto colour = juce::Colour (0xff303a42);
        struct Rows
        {
            const char* what;
            int from;
            int to;
        };
        // The ranges are half-open, so 12 to 13 is one row. The reference fill is clipped by the
        // image: -5 to 7 changes rows 0 to 6, and the range past the bottom changes only the last
        // three rows.
        const Rows cases[] = {
            { "rows in the middle", 40, 97 },
            { "one row", 12, 13 },
            { "from above the top", -5, 7 },
            { "to past the bottom", canvasHeight - 3, canvasHeight + 20 },
            { "no row", 60, 60 },
        };
        for (const auto& rows : cases)
        {
            NoteEditorCanvas canvas;
            auto& backdrop = renewPaintedBackdrop (canvas);
            auto expected = backdrop.createCopy();
            {
                juce::Graphics g (expected);
                g.setColour (colour);
                g.fillRect (0, rows.from, canvasWidth, rows.to - rows.from);
            }

            // True is expected for the empty range as well, although no pixel changes there.
            EXPECT_TRUE (canvas.fillBackdropRows (rows.from, rows.to, colour)) << rows.what;
            juce::String where;
            // The whole image is compared, so a fill that spills into rows outside the range fails
            // too.
            EXPECT_TRUE (sameBytesInside (canvas.getBackdrop(), expected, expected.getBounds(), where)) << rows.what << " at " << where;
        }
    }

    TEST_F (NoteEditorCanvasTest, BackdropRowsAreNotFilledWithATranslucentColour)
    {
        NoteEditorCanvas canvas;
        auto& backdrop = renewPaintedBackdrop (canvas);
        // The copy is taken before the call, so the comparison shows that a refused fill leaves
        // the backdrop as it was and has not written some rows before returning false.
        const auto before = backdrop.createCopy();

        EXPECT_FALSE (canvas.fillBackdropRows (10, 50, juce::Colours::white.withAlpha (0.5f)));
        juce::String where;
        EXPECT_TRUE (sameBytesInside (canvas.getBackdrop(), before, before.getBounds(), where)) << where;
    }
} // namespace
} // namespace lyrax::test
