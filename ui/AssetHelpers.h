#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Restyling of icons parsed from embedded SVG data. Message thread only. */
namespace AssetHelpers
{
/** Calls `fn` for every drawable of the tree under `drawable`, each exactly once,
    children before their parent and in child order. `fn` must not be empty. */
void forEachDrawable (juce::Drawable& drawable, const std::function<void (juce::Drawable&)>& fn);

/** Recolours an icon: every path whose fill is a plain colour (a transparent one
    included) and every plain stroke takes `colour`; gradient and image fills, images
    and text are left alone.

    With the defaults the result is exactly `colour` and the drawable's opacity stays as
    it was. `mix` (0...1) moves each old colour only part of the way towards `colour`,
    `alphaScale` multiplies the alpha of the colours set, and `opacityScale` multiplies
    the drawable's own opacity. */
void ApplyToggleStyle (juce::Drawable& drawable,
                       juce::Colour colour,
                       float mix = 1.0f,
                       float alphaScale = 1.0f,
                       float opacityScale = 1.0f);
} // namespace AssetHelpers
