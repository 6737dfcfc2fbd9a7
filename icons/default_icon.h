// The default icon of the program's windows: the 32 x 32 image of the application icon
// (icons/icon.ico), decoded at build time and compiled in.
#pragma once

#include <cstdint>

namespace tavik {

inline constexpr std::uint32_t DEFAULT_ICON_SIZE = 32;

// DEFAULT_ICON_SIZE x DEFAULT_ICON_SIZE pixels, 4 bytes each (R, G, B, straight A), rows from
// the top; byte for byte the first image of icons/icon.ico.
extern const std::uint8_t DEFAULT_ICON_RGBA[4096];

static_assert(sizeof(DEFAULT_ICON_RGBA) == DEFAULT_ICON_SIZE * DEFAULT_ICON_SIZE * 4);

}  // namespace tavik
