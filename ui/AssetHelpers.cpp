/*
 * Recolours a tree of drawables in place. ApplyToggleStyle() walks the tree with
 * forEachDrawable(), changes the plain colours of the paths it meets, and then scales the opacity
 * of the root alone.
 */
#include "ui/AssetHelpers.h"

namespace AssetHelpers
{
void forEachDrawable (juce::Drawable& drawable, const std::function<void (juce::Drawable&)>& fn)
{
    jassert (fn != nullptr); // a visit needs something to do
    if (fn == nullptr)
        return;

    // Composites are the one kind descended into; a child component that is not a drawable is
    // skipped with all it holds.
    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (&drawable))
        for (auto* child : composite->getChildren())
            if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
                forEachDrawable (*childDrawable, fn);

    fn (drawable);
}

void ApplyToggleStyle (juce::Drawable& drawable, juce::Colour colour, float mix, float alphaScale, float opacityScale)
{
    // The alpha factor is applied after the mix: with mix 1 and alphaScale 0.5, an opaque target
    // ends up half transparent whatever the old colour was.
    const auto restyled = [colour, mix, alphaScale] (juce::Colour old) {
        auto result = old.interpolatedWith (colour, mix);
        return alphaScale == 1.0f ? result : result.withMultipliedAlpha (alphaScale);
    };

    forEachDrawable (drawable,
                     [&restyled] (juce::Drawable& d) {
                         auto* path = dynamic_cast<juce::DrawablePath*> (&d);
                         if (path == nullptr)
                             return;

                         if (const auto& fill = path->getFill(); fill.isColour())
                             path->setFill (restyled (fill.colour));

                         if (const auto& stroke = path->getStrokeFill(); stroke.isColour())
                         {
                             const auto newColour = restyled (stroke.colour);
                             if (newColour != stroke.colour)
                             {
                                 path->setStrokeFill (newColour);
                                 path->repaint();
                             }
                         }
                     });

    // Builds on the present opacity, so two calls with 0.5 leave about a quarter.
    if (opacityScale != 1.0f)
        drawable.setAlpha (drawable.getAlpha() * opacityScale);
}
} // namespace AssetHelpers
