// The DCN 2.0 DSC encoder: validation of a stream's compression, the
// register values and picture parameter set derived from it, their
// programming, the encoder's forward path from an OPP pipe and its
// read-back, on the registers of zeduve_regs_dcn20_dsc.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dsc.h"
#include "include/drm/drm_dsc.h"

namespace orv {

struct dcn20_dsc_registers {
  ORV_DCN20_DSC_REGS(ORV_DCN_DECL_REG)
};
struct dcn20_dsc_shift {
  ORV_DCN20_DSC_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn20_dsc_mask {
  ORV_DCN20_DSC_FIELDS(ORV_DCN_DECL_MASK)
};

// The encoder's input pixel formats.
enum dsc_pixel_format : u32 {
  DSC_PIXFMT_RGB = 0,
  DSC_PIXFMT_YCBCR444 = 1,
  DSC_PIXFMT_SIMPLE_YCBCR422 = 2,
  DSC_PIXFMT_NATIVE_YCBCR422 = 3,
  DSC_PIXFMT_NATIVE_YCBCR420 = 4,
  DSC_PIXFMT_UNKNOWN = 5,
};

// Every register value of one configuration: the picture parameter set
// (its buffer thresholds in units of 64 bits, as the registers take them)
// and the block's own controls.
struct dsc_reg_values {
  drm_dsc_config pps;
  u32 dsc_clock_enable;
  u32 dsc_clock_gating_disable;
  u32 underflow_recovery_en;
  u32 underflow_occurred_int_en;
  u32 underflow_occurred_status;
  dsc_pixel_format pixel_format;
  u32 ich_reset_at_eol;   // 4 bits, one per slice
  u32 alternate_ich_encoding_en;
  u32 num_slices_h;
  u32 num_slices_v;
  u32 rc_buffer_model_size;
  u32 disable_ich;        // not written
  u32 bpp_x32;
  u32 debug_en;
  u32 rc_buffer_model_overflow_int_en[4];
};

struct dcn20_dsc {
  display_stream_compressor base;
  const dcn20_dsc_registers* dsc_regs;
  const dcn20_dsc_shift* dsc_shift;
  const dcn20_dsc_mask* dsc_mask;
  dsc_reg_values reg_vals;   // the configuration last prepared on this block
  int max_image_width;
};

inline dcn20_dsc* TO_DCN20_DSC(display_stream_compressor* dsc) { return reinterpret_cast<dcn20_dsc*>(dsc); }

inline constexpr int DCN20_DSC_MAX_IMAGE_WIDTH = 5184;

// Register numbers of DSC `inst` in the display segment at `seg2`, and the
// field records, for the pool and the tests.
void dcn20_dsc_regs_init(dcn20_dsc_registers* regs, u32 seg2, u32 inst);
void dcn20_dsc_shift_mask_init(dcn20_dsc_shift* shift, dcn20_dsc_mask* mask);

// Fills the block with the DCN 2.0 table, the records and the maximum
// image width.
void dsc2_construct(dcn20_dsc* dsc, dc_context* ctx, int inst, const dcn20_dsc_registers* dsc_regs,
                    const dcn20_dsc_shift* dsc_shift, const dcn20_dsc_mask* dsc_mask);

extern const dsc_funcs dcn20_dsc_funcs;

// The operations of the table.  None sleeps or takes a lock; the caller
// holds the Display Core lock.
void dsc2_get_enc_caps(dsc_enc_caps* dsc_enc_caps, int pixel_clock_100hz);
void dsc2_read_state(display_stream_compressor* dsc, dcn_dsc_state* s);
bool dsc2_validate_stream(display_stream_compressor* dsc, const dsc_config* dsc_cfg);
void dsc2_set_config(display_stream_compressor* dsc, const dsc_config* dsc_cfg, dsc_optc_config* dsc_optc_cfg);
bool dsc2_get_packed_pps(display_stream_compressor* dsc, const dsc_config* dsc_cfg, u8* dsc_packed_pps);
void dsc2_enable(display_stream_compressor* dsc, int opp_pipe);
void dsc2_disable(display_stream_compressor* dsc);

// The register values and the OTG's part of a configuration; false (with
// the reason logged) when the configuration is refused.
bool dsc_prepare_config(const dsc_config* dsc_cfg, dsc_reg_values* dsc_reg_vals, dsc_optc_config* dsc_optc_cfg);

}  // namespace orv
