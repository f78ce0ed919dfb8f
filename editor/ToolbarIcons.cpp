/*
 * Holds the toolbar's line icons as SVG text and turns icon data into drawables or images. The
 * texts are assembled at compile time from two macros that exist only within this file.
 * fromSvgText() parses such a text, while embedded() and aboutLogo() read the binary data built
 * into the program. Nothing is kept between calls, so each call parses or decodes again.
 */
#include "editor/ToolbarIcons.h"

#include "LyraxBinaryData.h"

namespace ToolbarIcons
{
#define LYRAX_ICON_OPEN "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
// Adjacent string literals are joined by the compiler, so the width must be passed as a quoted
// literal such as "1.6", not as a number or a variable.
#define LYRAX_ICON_STROKE(width) "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"" width "\" stroke-linecap=\"round\" stroke-linejoin=\"round\""

// The extern declarations in the included header give these constants external linkage; a const
// pointer at namespace scope would otherwise be local to this file. The path spans y 5 to 22, and
// the shift by -2 brings it to 3 to 20, closer to the middle of the box.
const char* const undo = LYRAX_ICON_OPEN "<path transform=\"translate(0 -2)\" " LYRAX_ICON_STROKE ("1.6") " d=\"M4 10h10a6 6 0 0 1 0 12H9M4 10l5-5M4 10l5 5\"/></svg>";

// The mirror image of undo: each x becomes 24 - x (4 becomes 20, 14 becomes 10) and the arc's
// sweep flag flips, so edit the two together.
const char* const redo = LYRAX_ICON_OPEN "<path transform=\"translate(0 -2)\" " LYRAX_ICON_STROKE ("1.6") " d=\"M20 10H10a6 6 0 0 0 0 12h5M20 10l-5-5M20 10l-5 5\"/></svg>";

const char* const help = LYRAX_ICON_OPEN "<g " LYRAX_ICON_STROKE ("1.6") "><circle cx=\"12\" cy=\"12\" r=\"9\"/>"
                                                                         "<path d=\"M9 9a3 3 0 0 1 6 0c0 2-3 2-3 4M12 16.5v.2\"/></g></svg>";

const char* const website = LYRAX_ICON_OPEN "<g " LYRAX_ICON_STROKE ("1.6") "><circle cx=\"12\" cy=\"12\" r=\"9\"/>"
                                                                            "<ellipse cx=\"12\" cy=\"12\" rx=\"4\" ry=\"9\"/><path d=\"M3 12h18\"/></g></svg>";

const char* const smartTool = LYRAX_ICON_OPEN
    "<path d=\"M4 2L4 18 8.5 14 11.5 20 14 19 11 13 17 13z\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"1\" "
    "stroke-linejoin=\"round\"/></svg>";

const char* const splitTool = LYRAX_ICON_OPEN "<g " LYRAX_ICON_STROKE ("1.5") "><circle cx=\"6\" cy=\"7\" r=\"2.5\"/>"
                                                                              "<circle cx=\"6\" cy=\"17\" r=\"2.5\"/><path d=\"M8.2 8.5 L20 16\"/><path d=\"M8.2 15.5 L20 8\"/></g></svg>";

// The circle comes after the rectangle in order to cover its corner, and its dark fill overrides
// the group's "none". As it is not white, recolouring that replaces white leaves it dark behind
// the cross.
const char* const deleteTool = LYRAX_ICON_OPEN "<g " LYRAX_ICON_STROKE ("1.5") "><rect x=\"2\" y=\"9\" width=\"14\" height=\"6\"/>"
                                                                               "<circle cx=\"18\" cy=\"18\" r=\"4.5\" fill=\"#2a2a2a\"/><path d=\"M16 16l4 4M20 16l-4 4\"/></g></svg>";

const char* const legato = LYRAX_ICON_OPEN "<g " LYRAX_ICON_STROKE ("1.5") "><rect x=\"2\" y=\"7\" width=\"6\" height=\"4\" fill=\"#ffffff\"/><rect x=\"13\" y=\"13\" width=\"9\" height=\"4\" "
                                                                           "fill=\"#ffffff\"/><path d=\"M8 9 L13 9\"/><path d=\"M13 9 L11 7.5 M13 9 L11 10.5\"/></g></svg>";

const char* const fixedLength = LYRAX_ICON_OPEN "<g " LYRAX_ICON_STROKE ("1.5") "><rect x=\"4\" y=\"8\" width=\"16\" height=\"6\" fill=\"#ffffff\"/><path d=\"M4 18h16\"/>"
                                                                                "<path d=\"M4 16v4M20 16v4\"/></g></svg>";

const char* const velocityTool = LYRAX_ICON_OPEN "<path " LYRAX_ICON_STROKE ("2") " d=\"M2 10v3M6 6v11M10 3v18M14 8v7M18 5v13M22 10v3\"/></svg>";

#undef LYRAX_ICON_STROKE
#undef LYRAX_ICON_OPEN

std::unique_ptr<juce::Drawable> embedded (const char* resourceName)
{
    int size = 0;
    const auto* data = LyraxBinaryData::getNamedResource (resourceName, size);

    // The size is checked while still an int, since a negative one would turn into a huge size_t
    // in the cast below.
    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

std::unique_ptr<juce::Drawable> fromSvgText (const char* svgText)
{
    // The text must be a null-terminated string; the terminator is not part of the length passed
    // on.
    return juce::Drawable::createFromImageData (svgText, std::strlen (svgText));
}

juce::Image aboutLogo()
{
    return juce::ImageFileFormat::loadFrom (LyraxBinaryData::about_logo_png, (size_t) LyraxBinaryData::about_logo_pngSize);
}
} // namespace ToolbarIcons
