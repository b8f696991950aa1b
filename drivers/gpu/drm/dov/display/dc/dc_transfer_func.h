// The Display Core's colour objects as the colour module fills them: the
// transfer function of a plane's input or a stream's output, and a user
// gamma ramp.  Both are reference counted by their owners (plane and
// stream code); the colour module only reads and writes their fields.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"  // pwl_params
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/kernel/refcount.h"

namespace orv {

struct dc_context;

inline constexpr int TRANSFER_FUNC_POINTS = 1025;
inline constexpr int GAMMA_MAX_ENTRIES = 4096;

enum dc_transfer_func_type : u32 {
  TF_TYPE_PREDEFINED = 0,
  TF_TYPE_DISTRIBUTED_POINTS = 1,
  TF_TYPE_BYPASS = 2,
  TF_TYPE_HWPWL = 3,  // a ready hardware curve in `pwl`, used unchanged (DCN 3.0 on)
};

enum dc_transfer_func_predefined : u32 {
  TRANSFER_FUNCTION_SRGB = 0,
  TRANSFER_FUNCTION_BT709 = 1,
  TRANSFER_FUNCTION_PQ = 2,
  TRANSFER_FUNCTION_LINEAR = 3,
  TRANSFER_FUNCTION_UNITY = 4,
  TRANSFER_FUNCTION_HLG = 5,
  TRANSFER_FUNCTION_GAMMA22 = 7,
  TRANSFER_FUNCTION_GAMMA24 = 8,
  TRANSFER_FUNCTION_GAMMA26 = 9,
};

// A curve at the colour module's x points: y per channel, the exponent of
// the last region and the x at which each channel reaches 1.
struct dc_transfer_func_distributed_points {
  fixed31_32 red[TRANSFER_FUNC_POINTS];
  fixed31_32 green[TRANSFER_FUNC_POINTS];
  fixed31_32 blue[TRANSFER_FUNC_POINTS];
  u16 end_exponent;
  u16 x_point_at_y1_red;
  u16 x_point_at_y1_green;
  u16 x_point_at_y1_blue;
};

struct dc_transfer_func {
  refcount_t refcount;
  dc_transfer_func_type type;
  dc_transfer_func_predefined tf;
  u32 sdr_ref_white_level;  // nits
  dc_transfer_func_distributed_points tf_pts;
  dc_context* ctx;
  pwl_params pwl;  // the curve of a TF_TYPE_HWPWL function
};

enum dc_gamma_type : u32 {
  GAMMA_RGB_256 = 1,
  GAMMA_RGB_FLOAT_1024 = 2,
  GAMMA_CS_TFM_1D = 3,
  GAMMA_CUSTOM = 4,
};

struct dc_gamma {
  refcount_t refcount;
  dc_gamma_type type;
  u32 num_entries;
  struct {
    fixed31_32 red[GAMMA_MAX_ENTRIES];
    fixed31_32 green[GAMMA_MAX_ENTRIES];
    fixed31_32 blue[GAMMA_MAX_ENTRIES];
  } entries;
  dc_context* ctx;
  bool is_identity;
};

// What a display pipe can do with colour, as far as the colour module
// asks: the first byte's bit 0 says the pipe is a DCN one, the third byte
// lists the degamma curves its ROM holds.
struct dc_color_caps {
  u8 dpp;           // DC_COLOR_CAPS_DCN_ARCH
  u8 reserved;
  u8 dgam_rom_caps; // DC_DGAM_ROM_*
};
inline constexpr u8 DC_COLOR_CAPS_DCN_ARCH = 0x01;
inline constexpr u8 DC_COLOR_CAPS_GAMMA_CORR = 0x02;   // the pipes' DPP has gamma correction
inline constexpr u8 DC_DGAM_ROM_SRGB = 0x01;
inline constexpr u8 DC_DGAM_ROM_BT2020 = 0x02;
inline constexpr u8 DC_DGAM_ROM_GAMMA22 = 0x04;
inline constexpr u8 DC_DGAM_ROM_PQ = 0x08;
inline constexpr u8 DC_DGAM_ROM_HLG = 0x10;

}  // namespace orv
