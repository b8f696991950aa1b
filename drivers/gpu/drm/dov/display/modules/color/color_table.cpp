// The colour module's shared tables.
#include "drivers/gpu/drm/dov/display/modules/color/color_table.h"

namespace orv {

// Holds zeros until mod_color_setup_x_points fills it; constinit fixes that start value at compile
// time, so no constructor order matters.
constinit hw_x_point coordinates_x[NUM_X_POINTS] = {};

namespace {

// One value more than MAX_HW_POINTS, so index 512 is still inside the table.
constinit fixed31_32 pq_table[MAX_HW_POINTS + 1] = {};
constinit fixed31_32 de_pq_table[MAX_HW_POINTS + 1] = {};
constinit bool pq_initialized = false;
constinit bool de_pq_initialized = false;

}  // namespace

fixed31_32* mod_color_table(int kind) {
  switch (kind) {
    case PQ_TABLE_ENCODE: return pq_table;
    case PQ_TABLE_DECODE: return de_pq_table;
    default: return nullptr;
  }
}

bool mod_color_table_ready(int kind) {
  switch (kind) {
    case PQ_TABLE_ENCODE: return pq_initialized;
    case PQ_TABLE_DECODE: return de_pq_initialized;
    default: return false;
  }
}

// Sets the flag alone and checks no contents, so the table has to be filled through
// mod_color_table first.
void mod_color_set_table_ready(int kind, bool ready) {
  switch (kind) {
    case PQ_TABLE_ENCODE: pq_initialized = ready; break;
    case PQ_TABLE_DECODE: de_pq_initialized = ready; break;
    default: break;
  }
}

}  // namespace orv
