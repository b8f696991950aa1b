// The DCN 2.0 writeback block (DWB): converter, crop window, warm-up and
// the chroma-only scaler, on the registers of zeduve_regs_dcn20_dwb.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dwb.h"

namespace orv {

struct dcn20_dwbc_registers {
  ORV_DCN20_DWB_REGS(ORV_DCN_DECL_REG)
};
struct dcn20_dwbc_shift {
  ORV_DCN20_DWB_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn20_dwbc_mask {
  ORV_DCN20_DWB_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn20_dwbc {
  dwbc base;
  const dcn20_dwbc_registers* dwbc_regs;
  const dcn20_dwbc_shift* dwbc_shift;
  const dcn20_dwbc_mask* dwbc_mask;
};

inline dcn20_dwbc* TO_DCN20_DWBC(dwbc* d) { return reinterpret_cast<dcn20_dwbc*>(d); }

// Register numbers of DWB `inst` in the display segment at `seg2`, and the
// field records, for the pool and the tests.
void dcn20_dwbc_regs_init(dcn20_dwbc_registers* regs, u32 seg2, u32 inst);
void dcn20_dwbc_shift_mask_init(dcn20_dwbc_shift* shift, dcn20_dwbc_mask* mask);

// Fills the object with the DCN 2.0 table and the records.
void dwb2_construct(dcn20_dwbc* dwbc20, dc_context* ctx, const dcn20_dwbc_registers* dwbc_regs,
                    const dcn20_dwbc_shift* dwbc_shift, const dcn20_dwbc_mask* dwbc_mask, int inst);

bool dwb2_get_caps(dwbc* dwbc, dwb_caps* caps);
bool dwb2_enable(dwbc* dwbc, dc_dwb_params* params);
bool dwb2_disable(dwbc* dwbc);
bool dwb2_update(dwbc* dwbc, dc_dwb_params* params);
bool dwb2_is_enabled(dwbc* dwbc);
void dwb2_set_stereo(dwbc* dwbc, dwb_stereo_params* stereo_params);
void dwb2_set_new_content(dwbc* dwbc, bool is_new_content);
void dwb2_set_warmup(dwbc* dwbc, dc_dwb_warmup_params* warmup_params);
bool dwb2_set_scaler(dwbc* dwbc, dc_dwb_params* params);

// The scaler's filter for `taps` taps at `ratio` (source over destination):
// none for 1 tap, the library's two-tap table for 2, one of the four
// 16-phase tables of 3 to 12 taps by ratio band; none (after the
// break-to-debugger trace) for any other count.
const u16* wbscl_get_filter_coeffs_16p(int taps, fixed31_32 ratio);
// The generated 3- to 12-tap tables by band (0 upscale, 1 below 4/3,
// 2 below 5/3, 3 from 5/3 on); none outside those ranges.
const u16* dwb_filter_table_16p(int taps, int band);

// Coefficient RAM filter types of the scaler.
enum wbscl_filter_type : u32 {
  WBSCL_COEF_LUMA_VERT_FILTER = 0,
  WBSCL_COEF_CHROMA_VERT_FILTER = 1,
  WBSCL_COEF_LUMA_HORZ_FILTER = 2,
  WBSCL_COEF_CHROMA_HORZ_FILTER = 3,
};

// The horizontal and vertical halves of set_scaler.
bool dwb2_program_horz_scalar(dcn20_dwbc* dwbc20, u32 src_width, u32 dest_width, scaling_taps num_taps);
bool dwb2_program_vert_scalar(dcn20_dwbc* dwbc20, u32 src_height, u32 dest_height, scaling_taps num_taps,
                              u32 subsample_position);

}  // namespace orv
