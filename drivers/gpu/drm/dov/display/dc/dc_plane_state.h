// The parts of a Display Core plane (`dc_plane_state`) and of a pipe
// (`pipe_ctx`) that the shared hardware-sequencer helpers read.  The plane
// and validation-state code extends these records with the rest of their
// members; the helpers only rely on the ones below.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

// Surface pixel formats: 0 to 17 graphics formats, 18 to 25 video formats.
enum surface_pixel_format : u32 {
  SURFACE_PIXEL_FORMAT_GRPH_BEGIN = 0,
  SURFACE_PIXEL_FORMAT_VIDEO_BEGIN = 18,
  SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB = 18,  // 8-bit 4:2:0, Cr before Cb
  SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR = 19,  // 8-bit 4:2:0, Cb before Cr
  SURFACE_PIXEL_FORMAT_INVALID = 26,
};

// The input colour-space converter's matrix of a plane.
struct dc_csc_transform {
  fixed31_32 matrix[12];
  bool enable_adjustment;
};

// Bias and scale of the input colour-space converter: per channel a 2.13
// scale word (0x2000 = 1.0) followed by its bias word.
struct dc_bias_and_scale {
  u16 scale_red;
  u16 bias_red;
  u16 scale_green;
  u16 bias_green;
  u16 scale_blue;
  u16 bias_blue;
};
static_assert(sizeof(dc_bias_and_scale) == 12);

struct dc_plane_state {
  dc_csc_transform input_csc_color_matrix;
  fixed31_32 coeff_reduction_factor;
  surface_pixel_format format;
  bool visible;
};

// One hardware pipe of a validation state; top_pipe and bottom_pipe chain
// the planes blended on one stream.
struct pipe_ctx {
  dc_plane_state* plane_state;
  pipe_ctx* top_pipe;
  pipe_ctx* bottom_pipe;
};

}  // namespace orv
