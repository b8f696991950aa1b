// The input pixel processor (IPP): the front of a DCE pipe's colour path
// and its hardware cursor: cursor position, hot spot, size, colour mode and
// surface address, the graphics prescale, the legacy 256-entry input gamma
// LUT and the fixed degamma.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"  // ipp_degamma_mode

namespace orv {

struct dc_context;
struct dc_gamma;
struct ipp_funcs;

enum ipp_prescale_mode : u32 {
  IPP_PRESCALE_MODE_BYPASS = 0,
  IPP_PRESCALE_MODE_FIXED_SIGNED = 1,
  IPP_PRESCALE_MODE_FLOAT_SIGNED = 2,
  IPP_PRESCALE_MODE_FIXED_UNSIGNED = 3,
};

// Per-channel scale and bias of the graphics prescale.
struct ipp_prescale_params {
  ipp_prescale_mode mode;
  u16 bias;
  u16 scale;
};

struct input_pixel_processor {
  dc_context* ctx;
  unsigned int inst;
  const ipp_funcs* funcs;
};

// The table of an input pixel processor.  Every operation is called by the
// hardware sequencer under the Display Core lock (the cursor ones also from
// the cursor path, under the same lock); none sleeps.  Slots a generation
// leaves empty are tested by the caller.
struct ipp_funcs {
  // 0
  void (*ipp_cursor_set_position)(input_pixel_processor* ipp, const dc_cursor_position* position,
                                  const dc_cursor_mi_param* param);
  // 1
  void (*ipp_cursor_set_attributes)(input_pixel_processor* ipp, const dc_cursor_attributes* attributes);
  // 2, 3: filled only by DCN tables.
  void (*ipp_full_bypass)(input_pixel_processor* ipp);
  void (*ipp_setup)(input_pixel_processor* ipp, u32 format, u32 expansion_mode, const void* input_csc_color_matrix,
                    u32 input_color_space);
  // 4
  void (*ipp_program_prescale)(input_pixel_processor* ipp, const ipp_prescale_params* params);
  // 5
  void (*ipp_program_input_lut)(input_pixel_processor* ipp, const dc_gamma* gamma);
  // 6
  void (*ipp_set_degamma)(input_pixel_processor* ipp, ipp_degamma_mode mode);
  // 7: filled only by DCN tables.
  void (*ipp_program_degamma_pwl)(input_pixel_processor* ipp, const pwl_params* params);
  // 8: frees the object and clears the pointer; empty in the DCE tables.
  void (*ipp_destroy)(input_pixel_processor** ipp);
};

}  // namespace orv
