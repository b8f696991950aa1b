// The output pixel processor (OPP): between the pipe combiner and the
// timing controller of one output.  Its formatter reduces the bit depth
// (truncation, spatial dithering), clamps, sets the pixel encoding and
// expands 8- and 10-bit data; its output buffer carries the active width
// and stereo gaps; from DCN 2.0 on it holds the display pattern generator
// that paints blanked pipes.  The OPP also holds its blending tree.
//
// Every operation is called with the Display Core lock held, never from
// interrupt context, and none waits.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"

namespace orv {

struct dc_context;
struct dc_crtc_timing;

// The formatter's flag word.
struct bit_depth_reduction_params {
  struct {
    u32 TRUNCATE_ENABLED : 1;
    u32 TRUNCATE_DEPTH : 2;
    u32 TRUNCATE_MODE : 1;
    u32 SPATIAL_DITHER_ENABLED : 1;
    u32 SPATIAL_DITHER_DEPTH : 2;
    u32 SPATIAL_DITHER_MODE : 2;
    u32 RGB_RANDOM : 1;
    u32 FRAME_RANDOM : 1;
    u32 HIGHPASS_RANDOM : 1;
    u32 FRAME_MODULATION_ENABLED : 1;  // temporal dithering: not used by these blocks
    u32 FRAME_MODULATION_DEPTH : 2;
    u32 TEMPORAL_LEVEL : 1;
    u32 FRC25 : 2;
    u32 FRC50 : 2;
    u32 FRC75 : 2;
  } flags;
  u32 r_seed_value;
  u32 b_seed_value;
  u32 g_seed_value;
  u32 pixel_encoding;  // dc_pixel_encoding code
};
static_assert(sizeof(bit_depth_reduction_params) == 20);

enum dc_clamping_level : u32 {
  CLAMPING_FULL_RANGE = 0,
  CLAMPING_LIMITED_RANGE_8BPC,
  CLAMPING_LIMITED_RANGE_10BPC,
  CLAMPING_LIMITED_RANGE_12BPC,
  CLAMPING_LIMITED_RANGE_PROGRAMMABLE,
};

struct clamping_and_pixel_encoding_params {
  u32 pixel_encoding;  // dc_pixel_encoding: 0 undefined, 1 RGB, 2 4:2:2, 3 4:4:4, 4 4:2:0
  dc_clamping_level clamping_level;
  u32 c_depth;         // dc_color_depth code
};

enum dc_dynamic_expansion : u32 {
  DYN_EXPANSION_AUTO = 0,
  DYN_EXPANSION_DISABLE = 1,
};

struct opp_funcs;

struct output_pixel_processor {
  dc_context* ctx;
  u32 inst;
  pwl_params regamma_params;  // DCE output pixel processors only
  mpc_tree mpc_tree_params;
  bool mpcc_disconnect_pending[MAX_MPCC];
  const opp_funcs* funcs;
  u32 dyn_expansion;  // dc_dynamic_expansion
};

// Slot order is fixed.
struct opp_funcs {
  void (*opp_program_fmt)(output_pixel_processor* opp, bit_depth_reduction_params* fmt_bit_depth,
                          clamping_and_pixel_encoding_params* clamping);
  // color_dpth: dc_color_depth code, signal: signal_type code.
  void (*opp_set_dyn_expansion)(output_pixel_processor* opp, dc_color_space color_sp, u32 color_dpth, u32 signal);
  void (*opp_program_bit_depth_reduction)(output_pixel_processor* opp, const bit_depth_reduction_params* params);
  void (*opp_set_regamma_mode_dce)(void);  // 3: DCE underlay only
  void (*opp_destroy)(output_pixel_processor** opp);
  void (*opp_program_stereo)(output_pixel_processor* opp, bool enable, const dc_crtc_timing* timing);
  void (*opp_pipe_clock_control)(output_pixel_processor* opp, bool enable);
  // test_pattern: the OTG test-pattern code; color_space: the pattern's
  // colour-space code; color_depth: dc_color_depth code.
  void (*opp_set_disp_pattern_generator)(output_pixel_processor* opp, u32 test_pattern, u32 color_space,
                                         u32 color_depth, const tg_color* solid_color, int width, int height,
                                         int offset);
  void (*opp_program_dpg_dimensions)(output_pixel_processor* opp, int width, int height);
  bool (*dpg_is_blanked)(output_pixel_processor* opp);
  void (*opp_dpg_set_blank_color)(output_pixel_processor* opp, const tg_color* color);
  void (*opp_program_left_edge_extra_pixel)(output_pixel_processor* opp, bool count);
};

}  // namespace orv
