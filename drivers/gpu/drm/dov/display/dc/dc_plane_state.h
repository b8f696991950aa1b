// A Display Core plane (`dc_plane_state`): one surface scanned out into a
// stream, with its address, geometry, format and colour objects.  Planes are
// reference counted; a validation state holds one reference per stream that
// shows the plane.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/kernel/refcount.h"

namespace orv {

struct dc;
struct dc_context;

// The interrupt sources are named by the interrupt service; a plane keeps
// the page-flip source of its controller.
enum dc_irq_source : u32;

// A 3D LUT object (dc/dc_3dlut.h).
struct dc_3dlut;

// What changed on a plane since its last programming, one bit per item.
union dc_surface_update_flags {
  struct {
    u32 addr_update : 1;               // bit 0
    u32 dcc_change : 1;                // bit 1
    u32 color_space_change : 1;        // bit 2
    u32 horizontal_mirror_change : 1;  // bit 3
    u32 per_pixel_alpha_change : 1;    // bit 4
    u32 global_alpha_change : 1;       // bit 5
    u32 hdr_mult : 1;                  // bit 6
    u32 rotation_change : 1;           // bit 7
    u32 swizzle_change : 1;            // bit 8
    u32 scaling_change : 1;            // bit 9
    u32 position_change : 1;           // bit 10
    u32 in_transfer_func_change : 1;   // bit 11
    u32 input_csc_change : 1;          // bit 12
    u32 coeff_reduction_change : 1;    // bit 13
    u32 output_tf_change : 1;          // bit 14
    u32 pixel_format_change : 1;       // bit 15
    u32 plane_size_change : 1;         // bit 16
    u32 gamut_remap_change : 1;        // bit 17
    u32 new_plane : 1;                 // bit 18
    u32 bpp_change : 1;                // bit 19
    u32 gamma_change : 1;              // bit 20
    u32 bandwidth_change : 1;          // bit 21
    u32 clock_change : 1;              // bit 22
    u32 stereo_format_change : 1;      // bit 23
    u32 lut_3d : 1;                    // bit 24
    u32 full_update : 1;               // bit 25
    u32 reserved : 6;
  } bits;
  u32 raw;
};
static_assert(sizeof(dc_surface_update_flags) == 4);

inline constexpr u32 DC_PLANE_UPDATE_TIMES_MAX = 10;

// The recent flip times of a plane.
struct dc_plane_flip_time {
  u32 time_elapsed_in_us[DC_PLANE_UPDATE_TIMES_MAX];
  u32 index;
  u32 prev_update_time_in_us;
};

// The scan-out state of a plane as the hardware last reported it.
struct dc_plane_status {
  dc_plane_address requested_address;
  dc_plane_address current_address;
  bool is_flip_pending;
  bool is_right_eye;
};

// A gamut remap of a plane.
struct colorspace_transform {
  fixed31_32 matrix[12];
  bool enable_remap;
};

struct dc_plane_state {
  dc_plane_address address;
  dc_plane_flip_time time;
  bool triplebuffer_flips;
  struct scaling_quality scaling_quality;
  rect src_rect;
  rect dst_rect;
  rect clip_rect;

  struct plane_size plane_size;
  dc_tiling_info tiling_info;

  dc_plane_dcc_param dcc;

  dc_gamma* gamma_correction;            // counted
  dc_transfer_func* in_transfer_func;    // counted
  dc_bias_and_scale* bias_and_scale;
  dc_csc_transform input_csc_color_matrix;
  fixed31_32 coeff_reduction_factor;
  fixed31_32 hdr_mult;
  colorspace_transform gamut_remap_matrix;

  dc_hdr_static_metadata hdr_static_ctx;

  dc_color_space color_space;

  dc_3dlut* lut3d_func;                  // counted
  dc_transfer_func* in_shaper_func;      // counted
  dc_transfer_func* blend_tf;            // counted
  dc_transfer_func* gamcor_tf;           // counted when set

  surface_pixel_format format;
  dc_rotation_angle rotation;
  plane_stereo_format stereo_format;

  bool is_tiling_rotated;
  bool per_pixel_alpha;
  bool global_alpha;
  int global_alpha_value;
  bool visible;
  bool flip_immediate;
  bool horizontal_mirror;
  int layer_index;  // 0 is the bottom layer

  dc_surface_update_flags update_flags;
  bool flip_int_enabled;
  bool skip_manual_trigger;

  dc_plane_status status;
  dc_context* ctx;

  bool force_full_update;

  dc_irq_source irq_source;  // page-flip source of the plane's controller
  refcount_t refcount;
};

// Planes and colour objects (their reference counts start at 1).
dc_plane_state* dc_create_plane_state(dc* dc);
void dc_plane_state_retain(dc_plane_state* plane_state);
void dc_plane_state_release(dc_plane_state* plane_state);
const dc_plane_status* dc_plane_get_status(const dc_plane_state* plane_state);
void enable_surface_flip_reporting(dc_plane_state* plane_state, u32 controller_id);

dc_gamma* dc_create_gamma();
void dc_gamma_retain(dc_gamma* gamma);
void dc_gamma_release(dc_gamma** gamma);  // also clears the caller's pointer

dc_transfer_func* dc_create_transfer_func();
void dc_transfer_func_retain(dc_transfer_func* tf);
void dc_transfer_func_release(dc_transfer_func* tf);

dc_3dlut* dc_create_3dlut_func();
void dc_3dlut_func_retain(dc_3dlut* lut);
void dc_3dlut_func_release(dc_3dlut* lut);

}  // namespace orv
