// DCN 3.0 display writeback (DWB): capture with source size, crop and
// stereo selection, the colour stage (HDR multiplier, gamut remap, output
// gamma; dcn30_dwb_cm.cpp) and the output denormalisation, on the
// registers of zeduve_regs_dcn30_dwb.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dwb.h"

namespace orv {

struct dcn30_dwbc_registers {
  ORV_DCN30_DWB_REGS(ORV_DCN_DECL_REG)
};
struct dcn30_dwbc_shift {
  ORV_DCN30_DWB_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn30_dwbc_mask {
  ORV_DCN30_DWB_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn30_dwbc {
  dwbc base;
  const dcn30_dwbc_registers* dwbc_regs;
  const dcn30_dwbc_shift* dwbc_shift;
  const dcn30_dwbc_mask* dwbc_mask;
};

inline dcn30_dwbc* TO_DCN30_DWBC(dwbc* d) { return reinterpret_cast<dcn30_dwbc*>(d); }
static_assert(__builtin_offsetof(dcn30_dwbc, base) == 0);

// Register numbers of DWB `inst` in the display segment at `seg2`, and the
// field records, for the pools and the tests.
void dcn30_dwbc_regs_init(dcn30_dwbc_registers* regs, u32 seg2, u32 inst);
void dcn30_dwbc_shift_mask_init(dcn30_dwbc_shift* shift, dcn30_dwbc_mask* mask);

// Installs the DCN 3.0 table and stores the arguments.
void dcn30_dwbc_construct(dcn30_dwbc* dwbc30, dc_context* ctx, const dcn30_dwbc_registers* dwbc_regs,
                          const dcn30_dwbc_shift* dwbc_shift, const dcn30_dwbc_mask* dwbc_mask, int inst);

bool dwb3_get_caps(dwbc* dwbc, dwb_caps* caps);
bool dwb3_enable(dwbc* dwbc, dc_dwb_params* params);
bool dwb3_disable(dwbc* dwbc);
bool dwb3_update(dwbc* dwbc, dc_dwb_params* params);
bool dwb3_is_enabled(dwbc* dwbc);
void dwb3_set_stereo(dwbc* dwbc, dwb_stereo_params* stereo_params);
void dwb3_set_new_content(dwbc* dwbc, bool is_new_content);
void dwb3_config_capture(dwbc* dwbc, const dc_dwb_params* params);
void dwb3_set_denorm(dwbc* dwbc, const dc_dwb_params* params);
// Sets the host read rate; no slot of the table, no caller in the Display Core.
void dwb3_set_host_read_rate_control(dwbc* dwbc, u32 rate);

// --- colour stage (dcn30_dwb_cm.cpp) ---

// Gamut remap modes.
enum dwb_gamut_remap_mode : u32 {
  DWB_GAMUT_REMAP_BYPASS = 0,
  DWB_GAMUT_REMAP_COEF_A = 1,
  DWB_GAMUT_REMAP_COEF_B = 2,
};

void dwb3_set_hdr_multiplier(dwbc* dwbc, const dc_dwb_params* params);
void dwb3_set_gamut_remap(dwbc* dwbc, const dc_dwb_params* params);
// Twelve s2.13 coefficients into set A or B, then the mode; bypass (or no
// coefficients) writes the mode 0 only.
void dwb3_program_gamut_remap(dwbc* dwbc, const u16* regval, u32 coef_format, dwb_gamut_remap_mode mode);
// Loads the curve of `tf` into the memory not in use and switches to it;
// false (nothing written) without a transfer function or when the curve's
// temporary block cannot be had.  Does not sleep (non-sleeping allocation).
bool dwb3_program_output_gamma(dwbc* dwbc, const dc_transfer_func* tf);

// The corner and region registers of one output-gamma memory with the
// block's field positions.
void dwb3_fill_ogam_curve_register_set(const dcn30_dwbc* dwbc30, bool ram_b, curve_register_set* reg);

}  // namespace orv
