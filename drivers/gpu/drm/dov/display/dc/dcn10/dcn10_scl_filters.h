// Polyphase scaler filter tables: 33 rows (phases 0 to 32 of 64) of one
// 14-bit two's-complement coefficient per tap (0x1000 = 1.0), in the order
// the coefficient RAM takes them.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

inline constexpr int SCL_FILTER_64P_ROWS = 33;

const u16* get_filter_2tap_64p();
// The N-tap tables by ratio band (upscale, below 4/3, below 5/3, above);
// none where no table of that tap count is built.
const u16* get_filter_3tap_64p(fixed31_32 ratio);
const u16* get_filter_4tap_64p(fixed31_32 ratio);
const u16* get_filter_5tap_64p(fixed31_32 ratio);
const u16* get_filter_6tap_64p(fixed31_32 ratio);
const u16* get_filter_7tap_64p(fixed31_32 ratio);
const u16* get_filter_8tap_64p(fixed31_32 ratio);

}  // namespace orv
