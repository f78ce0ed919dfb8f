#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The toolbar's icons. The logos and the analyse, loop and settings icons are embedded
    files (resources/icons, made by tools/render-editor-artwork); the others are SVG text
    here, drawn white on a 24 x 24 view box so that recolouring can replace the white. */
namespace ToolbarIcons
{
extern const char* const undo;
extern const char* const redo;
extern const char* const help;
extern const char* const website;
extern const char* const smartTool;
extern const char* const splitTool;
extern const char* const deleteTool;
extern const char* const legato;
extern const char* const fixedLength;
extern const char* const velocityTool;

/** Embedded images by their resource name ("toolbar_loop_svg"); null when the data is
    missing or cannot be parsed. */
std::unique_ptr<juce::Drawable> embedded (const char* resourceName);

/** An SVG text parsed into a drawable; null when it cannot be parsed. */
std::unique_ptr<juce::Drawable> fromSvgText (const char* svgText);

/** The About window's logo, 455 x 226 pixels; an invalid image when missing.
    Embedded images are decoded where they are used, not through juce::ImageCache: the cache's
    purge timer would keep running until the library shuts down, which a VST3 host does on a
    thread of its own, where a running timer must not be destroyed. */
juce::Image aboutLogo();
} // namespace ToolbarIcons
