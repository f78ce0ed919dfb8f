/*
 * Compares ids in list order; the theme returned lives as long as the program.
 */
#include "model/LyraxDrumThemes.h"

namespace LyraxDrumThemes
{
const AppColorTheme& FindById (std::string_view id)
{
    for (const auto* theme : all)
        if (id == theme->id)
            return *theme;

    return violetHotPink;
}
} // namespace LyraxDrumThemes
