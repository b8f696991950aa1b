// Polyphase scaler filter tables, shared by the DCE transforms and the DCN
// scalers.  A table holds, for phases 0 to P/2 of P (16 or 64, so 9 or 33
// rows), one row of `taps` coefficients in the order the coefficient RAM
// takes them; each is a 14-bit two's-complement 1.12 value (0x1000 = 1.0)
// and each row sums to 1.0.  The tables are constant; the getters never
// fail and may be called from any context.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

inline constexpr int SCL_FILTER_16P_ROWS = 9;
inline constexpr int SCL_FILTER_64P_ROWS = 33;

// The two-tap tables (one each).
const u16* get_filter_2tap_16p();
const u16* get_filter_2tap_64p();

// The N-tap tables by the band of the ratio (source over destination):
// upscale (below 1), below 4/3, below 5/3, from 5/3 on.
const u16* get_filter_3tap_16p(fixed31_32 ratio);
const u16* get_filter_3tap_64p(fixed31_32 ratio);
const u16* get_filter_4tap_16p(fixed31_32 ratio);
const u16* get_filter_4tap_64p(fixed31_32 ratio);
const u16* get_filter_5tap_64p(fixed31_32 ratio);
const u16* get_filter_6tap_64p(fixed31_32 ratio);
const u16* get_filter_7tap_64p(fixed31_32 ratio);
const u16* get_filter_8tap_64p(fixed31_32 ratio);

// The 16-phase table of the DCE transform for 2 to 4 taps; none for 1 tap
// and (after the debug trace) for any other count.
const u16* get_filter_coeffs_16p(int taps, fixed31_32 ratio);
// The 64-phase table of the DCE 11 underlay for 2 and 4 taps; none for 1
// tap and (after the debug trace) for any other count.
const u16* get_filter_coeffs_64p(int taps, fixed31_32 ratio);

}  // namespace orv
