/*
 * Runs synthetic sines, noise, silence and broken samples through SpectrogramGaborator and checks
 * the picture, the row-to-note list and the time conversion that come out. The tests read the
 * picture right after ProcessAudio returns and judge level by alpha, as the colour is the same
 * everywhere. Rows run from high to low frequency, and with no shift row 0 is band 268, so 440 Hz
 * on band 623 belongs on row 355.
 */
#include "analysis/SpectrogramGaborator.h"
#include "base/ColumnMajorImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
const juce::Colour colour (0xff20c0e0);

// The peak is half of full scale. Each phase comes from the sample index in double precision, so
// no rounding error builds up over long signals.
std::vector<float> sine (double frequency, double seconds)
{
    std::vector<float> signal (static_cast<size_t> (seconds * sampleRate));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * frequency * static_cast<double> (i) / sampleRate));
    return signal;
}

std::vector<float> noise (double seconds)
{
    std::vector<float> signal (static_cast<size_t> (seconds * sampleRate));
    std::mt19937 random (11);
    std::uniform_real_distribution<float> value (-0.5f, 0.5f);
    for (auto& sample : signal)
        sample = value (random);
    return signal;
}

// The spectrogram the tasks make: 48 kHz, 108 bands per octave, step 512, 440 Hz.
std::shared_ptr<SpectrogramGaborator> analyse (const std::vector<float>& signal, float shift = 0.0f, int timeStep = 512)
{
    auto layer = std::make_shared<SpectrogramGaborator> ("Drums|take 1:spec", colour);
    layer->ProcessAudio (signal.data(), static_cast<int> (signal.size()), sampleRate, 108, timeStep, 440.0, shift, colour);
    return layer;
}

int alphaAt (const juce::Image& image, int column, int row)
{
    return image.getPixelAt (column, row).getAlpha();
}

// Keeps the first of equally bright rows because the comparison is strict, so a fully transparent
// column gives row 0.
int brightestRow (const juce::Image& image, int column)
{
    int best = 0;
    for (int row = 1; row < image.getHeight(); ++row)
        if (alphaAt (image, column, row) > alphaAt (image, column, best))
            best = row;
    return best;
}

// Reads row by row through getPixelAt, so the list does not depend on how the image lies in memory
// and two pictures can be compared with ==.
std::vector<juce::uint32> pixelsOf (const juce::Image& image)
{
    std::vector<juce::uint32> pixels;
    for (int row = 0; row < image.getHeight(); ++row)
        for (int column = 0; column < image.getWidth(); ++column)
            pixels.push_back (image.getPixelAt (column, row).getARGB());
    return pixels;
}
} // namespace

TEST (SpectrogramGaborator, ShowsTheEightyEightPianoNotesNineRowsEach)
{
    const auto layer = analyse (sine (440.0, 1.0));
    const auto image = layer->GetImage();
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getHeight(), 792);
    EXPECT_EQ (image->getWidth(), 93); // 48000 / 512, rounded down
    EXPECT_EQ (layer->GetBinsPerNote(), 9);
    EXPECT_EQ (layer->GetNumberOfFrequencyBins(), 96); // the row count parameter, not the image height
    EXPECT_DOUBLE_EQ (layer->GetBinDurationSecs(), 512.0 / 48000.0);

    const auto& notes = layer->GetMidiNotesPerBin();
    ASSERT_EQ (notes.size(), 792u);
    // Nine rows share a note, counted down from the top: rows 0 to 8 give 108, row 9 gives 107 and
    // row 791 gives 108 - 87 = 21.
    for (int row = 0; row < 792; ++row)
        ASSERT_EQ (notes[static_cast<size_t> (row)], 108 - row / 9) << "row " << row;
}

TEST (SpectrogramGaborator, StoresItsImageColumnByColumn)
{
    // A view squeezing the clip into its width then reads only the columns it shows.
    const auto image = analyse (sine (440.0, 1.0))->GetImage();
    ASSERT_NE (image, nullptr);
    EXPECT_TRUE (ColumnMajorImage::isColumnMajor (juce::Image::BitmapData (*image, juce::Image::BitmapData::readOnly)));
}

TEST (SpectrogramGaborator, SineIsBrightestOnItsOwnRowAndFadesOnItsNeighbours)
{
    struct Case
    {
        double frequency;
        int row; // band - 268
    };
    // 27.5 Hz lies four octaves below 440 Hz, so 4 * 108 = 432 bands further down, on band 1055
    // and row 787. Rows 4 and 787 are the closest to the edges that still leave four neighbours on
    // either side.
    for (const Case c : { Case { 440.0, 623 - 268 }, Case { 4186.009, 4 }, Case { 27.5, 1055 - 268 } })
    {
        SCOPED_TRACE (c.frequency);
        const auto image = analyse (sine (c.frequency, 12.0))->GetImage();
        // 12 seconds give 1125 columns, so the middle one is about 6 seconds from both ends, where
        // the slow response of the low bands has settled.
        const int column = image->getWidth() / 2;
        EXPECT_EQ (brightestRow (*image, column), c.row);
        EXPECT_GE (alphaAt (*image, column, c.row), 250);
        for (int distance = 1; distance <= 4; ++distance)
        {
            EXPECT_LT (alphaAt (*image, column, c.row - distance), alphaAt (*image, column, c.row - distance + 1));
            EXPECT_LT (alphaAt (*image, column, c.row + distance), alphaAt (*image, column, c.row + distance - 1));
        }
    }
}

TEST (SpectrogramGaborator, PaintsTheBaseColourWithTheAlpha)
{
    const auto image = analyse (noise (2.0))->GetImage();
    int opaque = 0;
    for (int row = 0; row < image->getHeight(); row += 7)
    {
        for (int column = 0; column < image->getWidth(); column += 3)
        {
            const auto pixel = image->getPixelAt (column, row);
            // ARGB images store premultiplied colour, and recovering the colour at low alpha loses
            // precision. At alpha 128 one stored step is worth about two levels, which the
            // tolerance of 2 below allows for.
            if (pixel.getAlpha() < 128)
                continue;
            ++opaque;
            ASSERT_NEAR (pixel.getRed(), colour.getRed(), 2);
            ASSERT_NEAR (pixel.getGreen(), colour.getGreen(), 2);
            ASSERT_NEAR (pixel.getBlue(), colour.getBlue(), 2);
        }
    }
    EXPECT_GT (opaque, 100);
}

TEST (SpectrogramGaborator, RoundsTheTimeStepDownToAPowerOfTwo)
{
    const auto layer = analyse (noise (1.0), 0.0f, 600);
    EXPECT_EQ (layer->GetImage()->getWidth(), 93);
    EXPECT_DOUBLE_EQ (layer->GetBinDurationSecs(), 512.0 / 48000.0);
}

TEST (SpectrogramGaborator, ConvertsTimesToColumns)
{
    const auto layer = analyse (noise (1.0));
    struct Case
    {
        double seconds;
        int column;
    };
    // Times are rounded to the nearest column, with halves going to the even one: 2.5 gives 2 and
    // 3.5 gives 4. Negative times give 0, but the picture's width sets no upper limit: 1.0 s is
    // column 93.75, so 94, in a picture of 93 columns.
    for (const Case c : { Case { 1.0, 94 }, Case { -0.5, 0 }, Case { 0.0, 0 }, Case { 512.0 * 2.5 / 48000.0, 2 },
                          Case { 512.0 * 3.5 / 48000.0, 4 }, Case { 1000.0, 93750 } })
        EXPECT_EQ (layer->ConvertTimeInSecsToBin (c.seconds), c.column) << c.seconds;
}

// A positive shift moves the picture down and leaves its top rows empty; a negative one
// starts the picture that many bands lower, and the row-to-note list follows the bands.
TEST (SpectrogramGaborator, ShiftsThePictureByWholeBands)
{
    const auto signal = noise (2.0);
    const auto unshifted = analyse (signal);

    const auto down = analyse (signal, 0.5f); // 4.5 bands, rounded away from zero
    const auto downImage = down->GetImage();
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < downImage->getWidth(); ++column)
            ASSERT_EQ (alphaAt (*downImage, column, row), 0) << "row " << row;
    EXPECT_GT (alphaAt (*downImage, 40, 5), 0);
    // The list stays as it is for a positive shift: row 9 still reads 107 although its band comes
    // from row 4.
    EXPECT_EQ (down->GetMidiNotesPerBin(), unshifted->GetMidiNotesPerBin());

    // -0.5: band 273 (a ninth of a semitone below C8) on the top row.
    const auto up = analyse (sine (4186.009 * std::exp2 (-1.0 / 108.0), 4.0), -0.5f);
    // C8 sits on row 4 unshifted, which is band 272. Starting five bands lower puts 268 + 5 = 273
    // on row 0.
    EXPECT_EQ (brightestRow (*up->GetImage(), up->GetImage()->getWidth() / 2), 0);
    const auto& upNotes = up->GetMidiNotesPerBin();
    const auto& notes = unshifted->GetMidiNotesPerBin();
    ASSERT_EQ (upNotes.size(), notes.size());
    // The last five rows have no counterpart in the unshifted list and are left out.
    for (size_t row = 0; row + 5 < notes.size(); ++row)
        ASSERT_EQ (upNotes[row], notes[row + 5]);
}

TEST (SpectrogramGaborator, SilenceGivesAFullyTransparentImage)
{
    const std::vector<float> silence (48000, 0.0f);
    const auto image = analyse (silence)->GetImage();
    ASSERT_NE (image, nullptr);
    for (const auto pixel : pixelsOf (*image))
        ASSERT_EQ (pixel, 0u);
}

TEST (SpectrogramGaborator, ClipShorterThanOneStepHasNoImage)
{
    for (const int count : { 0, 1, 511 })
    {
        const std::vector<float> samples (static_cast<size_t> (count), 0.25f);
        SpectrogramGaborator layer ("Drums|short:spec", colour);
        layer.ProcessAudio (samples.data(), count, sampleRate, 108, 512, 440.0, 0.0f, colour);
        // Stays true without a picture, so callers have to check GetImage for null as well.
        EXPECT_TRUE (layer.HasImage());
        EXPECT_EQ (layer.GetImage(), nullptr) << count;
        EXPECT_TRUE (layer.GetMidiNotesPerBin().empty());
    }

    const std::vector<float> oneStep (512, 0.25f);
    EXPECT_EQ (analyse (oneStep)->GetImage()->getWidth(), 1);
}

TEST (SpectrogramGaborator, SamplesThatAreNotNumbersDoNotSpoilTheImage)
{
    auto signal = sine (440.0, 3.0);
    // Sample 40000 falls in column 78 (40000 / 512 = 78.1) and sample 90000 next to column 176
    // (175.8), two of the columns checked below.
    signal[40000] = std::numeric_limits<float>::quiet_NaN();
    signal[90000] = std::numeric_limits<float>::infinity();
    const auto image = analyse (signal)->GetImage();
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getWidth(), static_cast<int> (signal.size() / 512));
    // They count as silence: the sine still shows, everywhere.
    for (const int column : { 20, 78, 176, image->getWidth() - 20 })
        EXPECT_EQ (brightestRow (*image, column), 623 - 268) << column;
}

TEST (SpectrogramGaborator, KeepsItsImageWhenTheColourChanges)
{
    const auto layer = analyse (noise (1.0));
    const auto image = layer->GetImage();
    // Taken as values before the change, since the pointer would show a repaint of the same image
    // on both sides.
    const auto before = pixelsOf (*image);

    layer->SetBaseColor (juce::Colours::red);
    EXPECT_EQ (layer->GetBaseColor(), juce::Colours::red);
    EXPECT_EQ (layer->GetImage(), image);
    EXPECT_EQ (pixelsOf (*layer->GetImage()), before);
}

TEST (SpectrogramGaborator, CopiesShareTheImageAndKeepEverythingElse)
{
    const auto layer = analyse (noise (1.0));
    layer->SetStartEndTime (2.0, 3.0);
    layer->SetSubsectionStartEndTime (0.25, 1.0);

    const SpectrogramGaborator copy (*layer);
    EXPECT_EQ (copy.GetName(), "Drums|take 1:spec");
    EXPECT_EQ (copy.GetBaseColor(), colour);
    EXPECT_EQ (copy.GetStartTime(), 2.0);
    EXPECT_EQ (copy.GetEndTime(), 3.0);
    EXPECT_EQ (copy.GetSubsectionStartTime(), 0.25);
    EXPECT_EQ (copy.GetSubsectionEndTime(), 1.0);
    EXPECT_EQ (copy.GetMidiNotesPerBin(), layer->GetMidiNotesPerBin());
    EXPECT_EQ (copy.GetBinsPerNote(), 9);
    EXPECT_EQ (copy.GetBinDurationSecs(), layer->GetBinDurationSecs());
    // GetImage is not callable on a const layer, hence the cast. Equal raw pointers show that the
    // copy holds the same picture, not a duplicate.
    EXPECT_EQ (const_cast<SpectrogramGaborator&> (copy).GetImage().get(), layer->GetImage().get());
    EXPECT_FALSE (copy.CanRegenerateSpectrogram());
}

// Several spectrogram tasks run at once, each with its own layer.
TEST (SpectrogramGaborator, AnalysesOnSeveralThreadsGiveIdenticalImages)
{
    const auto signal = noise (6.0);
    const auto reference = pixelsOf (*analyse (signal)->GetImage());

    // Sized before the threads start and never resized, so each thread can write its own element
    // through a reference; the signal is only read.
    std::vector<std::shared_ptr<SpectrogramGaborator>> layers (4);
    std::vector<std::thread> threads;
    for (auto& layer : layers)
        threads.emplace_back ([&signal, &layer] { layer = analyse (signal); });
    for (auto& thread : threads)
        thread.join();

    for (const auto& layer : layers)
        EXPECT_EQ (pixelsOf (*layer->GetImage()), reference);
}
