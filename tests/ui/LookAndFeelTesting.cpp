/*
 * Renders a component or a drawing callback into an in-memory image, then measures the pixels, so
 * a test can check drawing without a window. Painting a component runs through the same image
 * set-up as a bare callback, and the ink and colour checks work on what comes back.
 */
#include "tests/ui/LookAndFeelTesting.h"

namespace lyrax::test
{
juce::Image paintOver (juce::Component& component, juce::Colour background)
{
    return drawInto (component.getWidth(),
                     component.getHeight(),
                     background,
                     [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

juce::Image drawInto (int width, int height, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    // Clamped to 1 x 1 because a JUCE image needs a positive size: a 0 x 30 component gives a 1 x
    // 30 image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background)
{
    // Stays empty when no pixel differs, so a drawing without ink gives an empty rectangle.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << argb (actual) << " is not within " << tolerance << " of "
                                         << argb (expected);
}

std::string argb (juce::Colour colour)
{
    return colour.toDisplayString (true).toLowerCase().toStdString();
}
} // namespace lyrax::test
