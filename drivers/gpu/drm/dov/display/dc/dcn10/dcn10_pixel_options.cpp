// The Display Core options the pixel-side blocks read.  The Display Core
// object does not carry its debug options yet: every option reads as off
// (the production defaults), and no colour space has a built-in output
// matrix, so the blocks take their logged no-matrix path.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"

namespace orv {

bool dcn_pixel_cm_in_bypass(const dc_context*) { return false; }
bool dcn_pixel_ogam_workaround(const dc_context*) { return false; }
bool dcn_pixel_always_scale(const dc_context*) { return false; }
u32 dcn_pixel_max_downscale_src_width(const dc_context*) { return 0; }
bool dcn_pixel_scl_memory_low_power(const dc_context*) { return false; }
bool dcn_pixel_visual_confirm(const dc_context*) { return false; }
bool dcn_pixel_use_max_lb(const dc_context*) { return false; }
const u16* dcn_pixel_find_color_matrix(dc_color_space, int* array_size) {
  if (array_size) *array_size = 0;
  return nullptr;
}

}  // namespace orv
