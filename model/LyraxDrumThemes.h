#pragma once

#include "model/AppColorTheme.h"

#include <array>
#include <string_view>

/** The six colour themes of the interface. `violetHotPink` is the default. */
namespace LyraxDrumThemes
{
inline constexpr AppColorTheme violetHotPink { "violet-hot-pink", "Violet -> hot pink", 0xffadb5ed, 0xff6736ca, 0xffff3870 };
inline constexpr AppColorTheme amberRed { "amber-red", "Amber -> red", 0xffe98034, 0xffffbf00, 0xfff32621 };
inline constexpr AppColorTheme blueCyan { "blue-cyan", "Blue -> cyan", 0xff4b9dcd, 0xff315fd5, 0xff00e6cf };
inline constexpr AppColorTheme deepTealVividTeal { "deep-teal-vivid-teal", "Deep teal -> vivid teal", 0xff63c4ba, 0xff176b68, 0xff00f0c8 };
inline constexpr AppColorTheme blueRedBasic { "blue-red-basic", "Blue -> red", 0xffc3cfd2, 0xff0000ff, 0xffff0000 };
inline constexpr AppColorTheme bronzeGold { "bronze-gold", "Bronze -> gold", 0xffceaf5a, 0xff806020, 0xffe8bb45 };

/** The themes in the order the settings page offers them; the default is fourth. */
inline constexpr std::array<const AppColorTheme*, 6> all { &amberRed, &blueCyan, &deepTealVividTeal,
                                                           &violetHotPink, &blueRedBasic, &bronzeGold };

/** The theme whose id equals `id` exactly (case-sensitive); `violetHotPink` for any
    other text, the empty text included. Any thread. */
const AppColorTheme& FindById (std::string_view id);
} // namespace LyraxDrumThemes
