/*
 * Tests the layer that draws a matrix of activations as an image in one colour, with the value
 * giving the opacity. The image is made at the first request after a matrix is set and kept until
 * the matrix or the colour changes. The mapping from rows to MIDI notes and from seconds to frames
 * depends on the construction values, not on the matrix, so the small matrices used here can stand
 * beside 88 rows.
 */
#include "analysis/SpectrogramBlock2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Fully opaque, so a pixel's alpha is the squared value times 255 and a value of 1 gives exactly
// this colour.
const juce::Colour colour (0xff4080c0);

// A layer as the note editor makes it for the display geometry: 88 rows from 27.5 Hz,
// a hop of 384 samples at 16 kHz.
std::shared_ptr<SpectrogramBlock2d> makeLayer (std::shared_ptr<Block2d<float>> matrix)
{
    auto layer = std::make_shared<SpectrogramBlock2d> ("Keys|take 1:pitch", colour, 27.5, 88, 384, 16000.0);
    layer->SetMatrix (std::move (matrix));
    // Fills the note table from the 88 rows given above, even if the matrix has fewer.
    layer->computeMidiNotesPerBin();
    return layer;
}

// Row 0 holds the ends and the middle of the range; row 1 lies above it throughout, so it shows
// clamping and draws in the full colour.
std::shared_ptr<Block2d<float>> twoByThree()
{
    auto matrix = std::make_shared<Block2d<float>> (2, 3);
    matrix->at (0, 0) = 0.0f;
    matrix->at (0, 1) = 0.5f;
    matrix->at (0, 2) = 1.0f;
    for (int frame = 0; frame < 3; ++frame)
        matrix->at (1, frame) = 2.0f;
    return matrix;
}
} // namespace

TEST (SpectrogramBlock2d, RendersSquaredClampedValuesWithRowZeroAtTheBottom)
{
    const auto layer = makeLayer (twoByThree());
    const auto image = layer->GetImage();
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getWidth(), 3);
    EXPECT_EQ (image->getHeight(), 2);

    // Image y runs downwards, so row 0 of this two-row matrix is at y = 1.
    EXPECT_EQ (image->getPixelAt (0, 1).getAlpha(), 0);
    EXPECT_EQ (image->getPixelAt (1, 1).getAlpha(), 64); // 0.5² · 255 = 63.75
    EXPECT_EQ (image->getPixelAt (2, 1).getAlpha(), 255);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ (image->getPixelAt (frame, 0).getARGB(), colour.getARGB()); // 2 clamps to 1
}

TEST (SpectrogramBlock2d, NotANumberDrawsTransparentAndNegativeValuesClampToZero)
{
    auto matrix = std::make_shared<Block2d<float>> (1, 3);
    matrix->at (0, 0) = std::numeric_limits<float>::quiet_NaN();
    // Clamping has to come before squaring; otherwise -3 would become 9 and draw fully opaque.
    matrix->at (0, 1) = -3.0f;
    matrix->at (0, 2) = 0.1f; // 2.55 rounds to 3
    const auto image = makeLayer (matrix)->GetImage();
    EXPECT_EQ (image->getPixelAt (0, 0).getARGB(), 0u);
    EXPECT_EQ (image->getPixelAt (1, 0).getAlpha(), 0);
    EXPECT_EQ (image->getPixelAt (2, 0).getAlpha(), 3);
}

TEST (SpectrogramBlock2d, RendersAtTheFirstRequestAndAgainInEachNewColour)
{
    const auto layer = makeLayer (twoByThree());
    const auto first = layer->GetImage();
    EXPECT_EQ (layer->GetImage(), first); // rendered once

    // The new colour goes into a new image and the one already handed out keeps its pixels, so a
    // holder of `first` is not affected.
    layer->SetBaseColor (juce::Colours::red);
    const auto second = layer->GetImage();
    ASSERT_NE (second, first);
    // Pixel (0, 0) belongs to row 1, whose clamped values show the plain colour.
    EXPECT_EQ (first->getPixelAt (0, 0).getARGB(), colour.getARGB());
    EXPECT_EQ (second->getPixelAt (0, 0).getARGB(), juce::Colours::red.getARGB());

    // A new matrix is rendered at the next request.
    auto other = std::make_shared<Block2d<float>> (1, 5);
    layer->SetMatrix (other);
    EXPECT_EQ (layer->GetImage()->getWidth(), 5);
}

TEST (SpectrogramBlock2d, ColourChangeBeforeTheFirstRenderingDoesNotRender)
{
    SpectrogramBlock2d layer ("Keys|take 1:pitch", colour, 27.5, 88, 384, 16000.0);
    layer.SetBaseColor (juce::Colours::green);
    // Without a matrix there is no image, but the colour is remembered for the first rendering.
    EXPECT_EQ (layer.GetImage(), nullptr); // no matrix yet
    layer.SetMatrix (twoByThree());
    EXPECT_EQ (layer.GetImage()->getPixelAt (0, 0).getARGB(), juce::Colours::green.getARGB());
}

TEST (SpectrogramBlock2d, MatrixWithoutRowsOrFramesShowsNothing)
{
    // One size lacks rows and the other frames; either way there is no image at all rather than an
    // empty one.
    for (const auto& size : { std::pair { 0, 4 }, std::pair { 3, 0 } })
        EXPECT_EQ (makeLayer (std::make_shared<Block2d<float>> (size.first, size.second))->GetImage(), nullptr);
}

TEST (SpectrogramBlock2d, MapsRowsToPianoNotesTopRowFirst)
{
    const auto layer = makeLayer (twoByThree());
    const auto& notes = layer->GetMidiNotesPerBin();
    ASSERT_EQ (notes.size(), 88u);
    // 27.5 Hz is MIDI note 21, so the 88 notes run from 108 at index 0 down to 21 at index 87.
    // This is the reverse of the matrix, whose row 0 is the lowest.
    for (size_t row = 0; row < notes.size(); ++row)
        EXPECT_EQ (notes[row], 108 - static_cast<int> (row));
    EXPECT_EQ (layer->GetNumberOfFrequencyBins(), 88);
    EXPECT_EQ (layer->GetBinsPerNote(), 1);
}

TEST (SpectrogramBlock2d, ConvertsTimesToFramesRoundingHalvesToEven)
{
    const auto layer = makeLayer (twoByThree());
    EXPECT_DOUBLE_EQ (layer->GetBinDurationSecs(), 0.024);
    struct Case
    {
        double seconds;
        int frame;
    };
    // With frames of 0.024 s, 0.036 s is 1.5 frames and 0.06 s is 2.5, and both round to 2, while
    // 0.084 s is 3.5 and rounds to 4. One second is 41.67 frames, and times before the start give
    // frame 0.
    for (const Case c : { Case { -1.0, 0 }, Case { 0.036, 2 }, Case { 0.06, 2 }, Case { 0.084, 4 }, Case { 0.0, 0 },
                          Case { 1.0, 42 } })
        EXPECT_EQ (layer->ConvertTimeInSecsToBin (c.seconds), c.frame) << c.seconds;
}

TEST (SpectrogramBlock2d, IsAnImageLayerWithoutParameters)
{
    const auto layer = makeLayer (twoByThree());
    const auto before = layer->GetImage();
    EXPECT_TRUE (layer->HasImage());
    EXPECT_FALSE (layer->CanRegenerateSpectrogram());
    // The change is refused and the cached image stays the same object, so nothing is rendered
    // again.
    EXPECT_FALSE (layer->ModifyParameter (1, 0.5f, "sensitivity", true));
    EXPECT_EQ (layer->GetImage(), before);
}
