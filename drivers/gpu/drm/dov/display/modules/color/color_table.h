// The colour module's shared tables: the x points at which every curve is
// sampled, and the PQ encode and decode tables built on first use.  Written
// without a lock: the x points once at display-manager start-up, the PQ
// tables under the display manager's serialisation of colour updates.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

inline constexpr int MAX_HW_POINTS = 512;  // hardware points of a curve
inline constexpr int NUM_PTS_IN_REGION = 16;
inline constexpr int NUM_REGIONS = 32;
inline constexpr int NUM_X_POINTS = MAX_HW_POINTS + 2;  // 514

struct hw_x_point {
  u32 custom_float_x;  // not used by the colour module
  fixed31_32 x;
  // Scratch y values while a curve is mapped through a user ramp.
  fixed31_32 regamma_y_red;
  fixed31_32 regamma_y_green;
  fixed31_32 regamma_y_blue;
};

extern hw_x_point coordinates_x[NUM_X_POINTS];

enum pq_table_kind : int {
  PQ_TABLE_ENCODE = 0,
  PQ_TABLE_DECODE = 1,
};

// The table of that kind (MAX_HW_POINTS + 1 values), null for another kind.
fixed31_32* mod_color_table(int kind);
bool mod_color_table_ready(int kind);
void mod_color_set_table_ready(int kind, bool ready);

}  // namespace orv
