// Colour-space test, blending-tree visibility and plane prescale.
#include "drivers/gpu/drm/dov/display/dc/basics/dc_common.h"

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "include/drm/drm_print.h"

namespace orv {

// Answers three separate questions for plane setup: whether a colour space is RGB, whether a
// blending chain shows anything, and which prescale words a plane needs. The helpers keep no
// state; the visibility walks only follow the top_pipe and bottom_pipe links until a visible plane
// or the end of the chain.
bool is_rgb_cspace(dc_color_space color_space) {
  switch (color_space) {
    case COLOR_SPACE_SRGB:
    case COLOR_SPACE_SRGB_LIMITED:
    case COLOR_SPACE_BT2020_RGB_FULL:
    case COLOR_SPACE_BT2020_RGB_LIMITED:
    case COLOR_SPACE_ADOBE_RGB:
      return true;
    case COLOR_SPACE_YCBCR601:
    case COLOR_SPACE_YCBCR709:
    case COLOR_SPACE_YCBCR601_LIMITED:
    case COLOR_SPACE_YCBCR709_LIMITED:
    case COLOR_SPACE_BT2020_YCBCR:
      return false;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__);
      return false;
  }
}

namespace {
inline bool shows_plane(const pipe_ctx* pipe) { return pipe->plane_state && pipe->plane_state->visible; }
}  // namespace

// The given pipe is tested too, and a null pipe gives false.
bool is_upper_pipe_tree_visible(const pipe_ctx* pipe) {
  for (; pipe; pipe = pipe->top_pipe)
    if (shows_plane(pipe)) return true;
  return false;
}

bool is_lower_pipe_tree_visible(const pipe_ctx* pipe) {
  for (; pipe; pipe = pipe->bottom_pipe)
    if (shows_plane(pipe)) return true;
  return false;
}

// Each walk starts one neighbour away, as the pipe itself is already tested; unlike the walks,
// this needs a non-null pipe.
bool is_pipe_tree_visible(const pipe_ctx* pipe) {
  if (shows_plane(pipe)) return true;
  return is_upper_pipe_tree_visible(pipe->top_pipe) || is_lower_pipe_tree_visible(pipe->bottom_pipe);
}

void build_prescale_params(dc_bias_and_scale* bias_and_scale, const dc_plane_state* plane_state) {
  // 1.0 in 2.13 format, that is 1 << 13.
  u16 scale = 0x2000;
  // The range test has no upper end, so the invalid format is excluded by name. A zero factor
  // would give a zero scale and keeps 1.0 instead. A factor of 1.0 gives 8192 * 256 / 255, rounded
  // to 8224 or 0x2020.
  if (plane_state->format >= SURFACE_PIXEL_FORMAT_VIDEO_BEGIN && plane_state->format != SURFACE_PIXEL_FORMAT_INVALID &&
      plane_state->input_csc_color_matrix.enable_adjustment && plane_state->coeff_reduction_factor.value != 0) {
    // Video levels: the reduction factor over the 255/256 range of the
    // converter.
    scale = dc_fixpt_to_int_frac(
        dc_fixpt_mul(plane_state->coeff_reduction_factor, dc_fixpt_from_fraction(256, 255)), 2, 13);
  }
  bias_and_scale->scale_red = scale;
  bias_and_scale->scale_green = scale;
  bias_and_scale->scale_blue = scale;
}

}  // namespace orv
