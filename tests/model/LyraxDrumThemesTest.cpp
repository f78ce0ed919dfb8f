/*
 * Checks that a theme id leads to the right static theme object and that the list of all themes
 * keeps its order. Themes are compared by address, so FindById must return the shared object and
 * not an equal copy.
 */
#include "model/LyraxDrumThemes.h"

#include <gtest/gtest.h>

TEST (LyraxDrumThemes, FindByIdMatchesTheSixIdsExactlyAndFallsBackToVioletHotPink)
{
    // The last four ids differ by case, a trailing space, a missing part or being empty; each must
    // give the fallback, never a near match.
    const std::vector<std::pair<std::string_view, const AppColorTheme*>> cases {
        { "amber-red", &LyraxDrumThemes::amberRed },
        { "blue-cyan", &LyraxDrumThemes::blueCyan },
        { "bronze-gold", &LyraxDrumThemes::bronzeGold },
        { "blue-red-basic", &LyraxDrumThemes::blueRedBasic },
        { "deep-teal-vivid-teal", &LyraxDrumThemes::deepTealVividTeal },
        { "violet-hot-pink", &LyraxDrumThemes::violetHotPink },
        { "AMBER-RED", &LyraxDrumThemes::violetHotPink },
        { "amber-red ", &LyraxDrumThemes::violetHotPink },
        { "amber", &LyraxDrumThemes::violetHotPink },
        { "", &LyraxDrumThemes::violetHotPink },
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ (&LyraxDrumThemes::FindById (id), expected) << "id: '" << id << "'";
}

TEST (LyraxDrumThemes, AllListsTheThemesInMenuOrderWithTheDefaultFourth)
{
    std::vector<std::string> names;
    for (const auto* theme : LyraxDrumThemes::all)
        names.emplace_back (theme->name);

    // These are display names, not ids: "blue-red-basic" is shown as "Blue -> red".
    EXPECT_EQ (names, (std::vector<std::string> { "Amber -> red", "Blue -> cyan", "Deep teal -> vivid teal",
                                                  "Violet -> hot pink", "Blue -> red", "Bronze -> gold" }));
    EXPECT_EQ (LyraxDrumThemes::all[3], &LyraxDrumThemes::violetHotPink);
}
