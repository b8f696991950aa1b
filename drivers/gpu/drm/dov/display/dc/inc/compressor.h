// The frame-buffer compressor (FBC): compresses one pipe's scan-out surface
// into a compressed buffer so that the display reads less memory while the
// picture is static.  DCE 11 builds one for the whole display engine.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"

namespace orv {

struct compressor_funcs;

// Option flags of a compressor.
union fbc_compressor_options {
  struct {
    u32 FBC_SUPPORT : 1;             // bit 0
    u32 DUMMY_BITS_1_5 : 5;
    u32 CLK_GATING_DISABLED : 1;     // bit 6
    u32 reserved : 25;
  } bits;
  u32 raw;
};
static_assert(sizeof(fbc_compressor_options) == 4);

// What the sequencer hands to enable and surface programming.
struct compressor_params {
  u32 inst;  // the pipe
  u32 source_view_width;
  u32 source_view_height;
};

struct compressor {
  dc_context* ctx;
  u32 attached_inst;  // controller number (pipe + 1) FBC is attached to; 0: none
  bool is_enabled;
  const compressor_funcs* funcs;
  fbc_compressor_options options;
  large_integer compr_surface_address;  // filled by the owner before enabling
  enum dce_version dce_version;
  // Size and geometry words (left 0 by DCE 11).
  u32 embedded_panel_h_size;
  u32 embedded_panel_v_size;
  u32 memory_bus_width;
  u32 banks_num;
  u32 raw_size;
  u32 channel_interleave_size;
  u32 dram_channels_num;
  u32 allocated_size;
  u32 preferred_requested_size;
  u32 min_compress_ratio;  // 0 at creation, 1 (1:1) after power-up
  // Register offsets of the attached pipe.
  u32 dcp_offset;
  u32 crtc_offset;
};

// The table of a compressor.  Called only by the hardware sequencer under
// the Display Core lock; enable and disable wait (bounded) for the
// hardware.
struct compressor_funcs {
  void (*power_up_fbc)(compressor* cp);
  void (*enable_fbc)(compressor* cp, const compressor_params* params);
  void (*disable_fbc)(compressor* cp);
  void (*set_fbc_invalidation_triggers)(compressor* cp, u32 fbc_trigger);
  void (*program_compressed_surface_address_and_pitch)(compressor* cp, const compressor_params* params);
  // The out value (when given) receives the attached controller.
  bool (*is_fbc_enabled_in_hw)(compressor* cp, u32* fbc_mapped_crtc_id);
};

}  // namespace orv
