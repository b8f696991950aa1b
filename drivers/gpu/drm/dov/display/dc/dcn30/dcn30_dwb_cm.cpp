// DCN 3.0 writeback colour stage: HDR multiplier, gamut remap and output
// gamma, applied in this order to the captured frame.  The output-gamma
// curve is built for each load in a temporary block; the stage keeps no
// state of its own.
#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dwb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

// The gamut remap and the output gamma each have two sets in hardware. A load asks the hardware
// which set is current, fills the other one, and then switches by writing the mode or the select.
// The multiplier has a single register and is simply overwritten. The shift and mask records are
// turned into field descriptors so that the helpers shared with the DPP can program this block
// too. The macros expect a local variable named dwbc30.
#define CTX dwbc30->base.ctx
#define REG(reg) dwbc30->dwbc_regs->reg
#define FN(reg, field) dwbc30->dwbc_shift->field, dwbc30->dwbc_mask->field

namespace {

constexpr u32 kGamutCoefficients = 12;
// Mode 1 has no name here, and dwb3_get_ogam_current handles it as an unexpected value.
constexpr u32 kOgamModeBypass = 0, kOgamModeInUse = 2;
constexpr u32 kRamA = 0, kRamB = 1;
constexpr u32 kWriteAllChannels = 7;

// Joins a shift and a mask, held in two separate records here, into the single descriptor the
// shared helpers take.
dc_reg_field fld(u8 shift, u32 mask) { return {shift, mask}; }

// The memory to load: the one the output gamma does not use now.
u32 dwb3_get_ogam_current(dcn30_dwbc* dwbc30) {
  u32 mode = 0, select = 0;
  // Mode and select are fetched together, because the select means something only in mode 2.
  REG_GET_2(DWB_OGAM_CONTROL, DWB_OGAM_MODE_CURRENT, &mode, DWB_OGAM_SELECT_CURRENT, &select);
  if (mode == kOgamModeBypass) return kRamB;
  // The opposite RAM is returned: select 1 gives RAM A (0), select 0 gives RAM B (1).
  if (mode == kOgamModeInUse) return select == kRamB ? kRamA : kRamB;
  // An unexpected mode is logged, and RAM B is used as in bypass, so the caller gets a valid RAM
  // in every case.
  DRM_DEBUG_DRIVER("%s():%d\n", "dwb3_get_ogam_current", __LINE__);
  return kRamB;
}

}  // namespace

// Fills both halves of reg. The field positions come from the RAM A names of the blue channel
// whichever RAM is asked for, since one description is shared by all channels and both RAMs; ram_b
// affects only the register numbers.
void dwb3_fill_ogam_curve_register_set(const dcn30_dwbc* dwbc30, bool ram_b, curve_register_set* reg) {
  const dcn30_dwbc_shift* s = dwbc30->dwbc_shift;
  const dcn30_dwbc_mask* m = dwbc30->dwbc_mask;
  const dcn30_dwbc_registers* r = dwbc30->dwbc_regs;
  cm_curve_fields& f = reg->fields;
  f.region0_lut_offset = fld(s->DWB_OGAM_RAMA_EXP_REGION0_LUT_OFFSET, m->DWB_OGAM_RAMA_EXP_REGION0_LUT_OFFSET);
  f.region0_num_segments = fld(s->DWB_OGAM_RAMA_EXP_REGION0_NUM_SEGMENTS, m->DWB_OGAM_RAMA_EXP_REGION0_NUM_SEGMENTS);
  f.region1_lut_offset = fld(s->DWB_OGAM_RAMA_EXP_REGION1_LUT_OFFSET, m->DWB_OGAM_RAMA_EXP_REGION1_LUT_OFFSET);
  f.region1_num_segments = fld(s->DWB_OGAM_RAMA_EXP_REGION1_NUM_SEGMENTS, m->DWB_OGAM_RAMA_EXP_REGION1_NUM_SEGMENTS);
  f.region_end = fld(s->DWB_OGAM_RAMA_EXP_REGION_END_B, m->DWB_OGAM_RAMA_EXP_REGION_END_B);
  f.region_end_slope = fld(s->DWB_OGAM_RAMA_EXP_REGION_END_SLOPE_B, m->DWB_OGAM_RAMA_EXP_REGION_END_SLOPE_B);
  f.region_end_base = fld(s->DWB_OGAM_RAMA_EXP_REGION_END_BASE_B, m->DWB_OGAM_RAMA_EXP_REGION_END_BASE_B);
  f.region_start = fld(s->DWB_OGAM_RAMA_EXP_REGION_START_B, m->DWB_OGAM_RAMA_EXP_REGION_START_B);
  f.region_start_segment =
      fld(s->DWB_OGAM_RAMA_EXP_REGION_START_SEGMENT_B, m->DWB_OGAM_RAMA_EXP_REGION_START_SEGMENT_B);
  f.region_linear_slope = fld(s->DWB_OGAM_RAMA_EXP_REGION_START_SLOPE_B, m->DWB_OGAM_RAMA_EXP_REGION_START_SLOPE_B);
  cm_curve_regs& g = reg->regs;
// The RAM name is pasted into each register name, so both branches below fill the same members and
// cannot drift apart.
#define ORV_OGAM_RAM_REGS(RAM)                                    \
  g.start_cntl_b = r->DWB_OGAM_##RAM##_START_CNTL_B;              \
  g.start_cntl_g = r->DWB_OGAM_##RAM##_START_CNTL_G;              \
  g.start_cntl_r = r->DWB_OGAM_##RAM##_START_CNTL_R;              \
  g.start_slope_cntl_b = r->DWB_OGAM_##RAM##_START_SLOPE_CNTL_B;  \
  g.start_slope_cntl_g = r->DWB_OGAM_##RAM##_START_SLOPE_CNTL_G;  \
  g.start_slope_cntl_r = r->DWB_OGAM_##RAM##_START_SLOPE_CNTL_R;  \
  g.start_end_cntl1_b = r->DWB_OGAM_##RAM##_END_CNTL1_B;          \
  g.start_end_cntl2_b = r->DWB_OGAM_##RAM##_END_CNTL2_B;          \
  g.start_end_cntl1_g = r->DWB_OGAM_##RAM##_END_CNTL1_G;          \
  g.start_end_cntl2_g = r->DWB_OGAM_##RAM##_END_CNTL2_G;          \
  g.start_end_cntl1_r = r->DWB_OGAM_##RAM##_END_CNTL1_R;          \
  g.start_end_cntl2_r = r->DWB_OGAM_##RAM##_END_CNTL2_R;          \
  g.region_start = r->DWB_OGAM_##RAM##_REGION_0_1;                \
  g.region_end = r->DWB_OGAM_##RAM##_REGION_32_33;
  if (ram_b) {
    ORV_OGAM_RAM_REGS(RAMB)
  } else {
    ORV_OGAM_RAM_REGS(RAMA)
  }
#undef ORV_OGAM_RAM_REGS
}

void dwb3_set_hdr_multiplier(dwbc* dwbc, const dc_dwb_params* params) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  // The multiplier goes into the field as supplied, with no conversion, so it must already be in
  // the format of the register.
  REG_UPDATE(DWB_HDR_MULT_COEF, DWB_HDR_MULT_COEF, params->hdr_mult);
}

void dwb3_program_gamut_remap(dwbc* dwbc, const u16* regval, u32 coef_format, dwb_gamut_remap_mode mode) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  // Bypass needs no coefficients, so both sets keep their contents and the format is left alone.
  if (!regval || mode == DWB_GAMUT_REMAP_BYPASS) {
    REG_SET(DWB_GAMUT_REMAP_MODE, 0, DWB_GAMUT_REMAP_MODE, 0);
    return;
  }
  REG_UPDATE(DWB_GAMUT_REMAP_COEF_FORMAT, DWB_GAMUT_REMAP_COEF_FORMAT, coef_format);
  color_matrices_reg gam{};
  // Only the positions of the first pair are given; they hold for the other registers of the set,
  // which also pack two coefficients each.
  gam.csc_c11 = fld(dwbc30->dwbc_shift->DWB_GAMUT_REMAP_C11, dwbc30->dwbc_mask->DWB_GAMUT_REMAP_C11);
  gam.csc_c12 = fld(dwbc30->dwbc_shift->DWB_GAMUT_REMAP_C12, dwbc30->dwbc_mask->DWB_GAMUT_REMAP_C12);
  // Any mode other than A that gets this far loads set B. The first and last register bound the
  // set: 12 coefficients at two each take six registers.
  if (mode == DWB_GAMUT_REMAP_COEF_A) {
    gam.csc_c11_c12 = REG(DWB_GAMUT_REMAPA_C11_C12);
    gam.csc_c33_c34 = REG(DWB_GAMUT_REMAPA_C33_C34);
  } else {
    gam.csc_c11_c12 = REG(DWB_GAMUT_REMAPB_C11_C12);
    gam.csc_c33_c34 = REG(DWB_GAMUT_REMAPB_C33_C34);
  }
  cm_helper_program_csc_coefficients(CTX, regval, &gam);
  // The mode follows the coefficients, so the stage moves to a set that is already complete.
  REG_SET(DWB_GAMUT_REMAP_MODE, 0, DWB_GAMUT_REMAP_MODE, mode);
}

void dwb3_set_gamut_remap(dwbc* dwbc, const dc_dwb_params* params) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  const xfm_grph_csc_adjustment& adjust = params->csc_params;
  // Any adjustment type other than the software one turns the remap off. The coefficient format
  // passed along is unused then, as the callee returns before writing it.
  if (adjust.gamut_adjust_type != GRAPHICS_GAMUT_ADJUST_TYPE_SW) {
    dwb3_program_gamut_remap(dwbc, nullptr, adjust.gamut_coef_format, DWB_GAMUT_REMAP_BYPASS);
    return;
  }
  u16 arr_reg_val[kGamutCoefficients] = {};
  // Converts the matrix to 16-bit fixed point; in s2.13 a factor of 1.0 is 8192 (0x2000).
  convert_float_matrix(arr_reg_val, adjust.temperature_matrix, kGamutCoefficients);
  // Load the set the stage does not use now.
  u32 current_mode = 0;
  REG_GET(DWB_GAMUT_REMAP_MODE, DWB_GAMUT_REMAP_MODE_CURRENT, &current_mode);
  // With set A current the next is B; with B current or the remap bypassed it is A. The result is
  // never bypass, so the callee does load the coefficients.
  const dwb_gamut_remap_mode next = current_mode == DWB_GAMUT_REMAP_COEF_A ? DWB_GAMUT_REMAP_COEF_B
                                                                            : DWB_GAMUT_REMAP_COEF_A;
  dwb3_program_gamut_remap(dwbc, arr_reg_val, adjust.gamut_coef_format, next);
}

bool dwb3_program_output_gamma(dwbc* dwbc, const dc_transfer_func* tf) {
  dcn30_dwbc* dwbc30 = TO_DCN30_DWBC(dwbc);
  if (!tf) return false;
  // Allocated before the first register write, so a failure leaves the running gamma untouched.
  // The memory is zeroed because a refused build is still loaded, and GFP_ATOMIC keeps the call
  // from sleeping.
  auto* curve = static_cast<pwl_params*>(kzalloc(sizeof(pwl_params), GFP_ATOMIC));
  if (!curve) return false;
  // The writeback curve is built in floating-point form; a refused build
  // leaves the cleared record, which is loaded as it is.
  (void)cm_helper_curve_to_pwl(tf, curve, false);

  REG_SET(DWB_OGAM_CONTROL, 0, DWB_OGAM_MODE, kOgamModeInUse);
  const u32 ram = dwb3_get_ogam_current(dwbc30);
  // Opens all three channels and routes host writes to the chosen RAM; together with the index
  // reset below, this must precede the curve data.
  REG_UPDATE_2(DWB_OGAM_LUT_CONTROL, DWB_OGAM_LUT_WRITE_COLOR_MASK, kWriteAllChannels, DWB_OGAM_LUT_HOST_SEL, ram);
  REG_SET(DWB_OGAM_LUT_INDEX, 0, DWB_OGAM_LUT_INDEX, 0);

  curve_register_set reg{};
  // The comparison turns the RAM number into the flag the fill function expects, so the corner
  // registers belong to the same RAM as the LUT data.
  dwb3_fill_ogam_curve_register_set(dwbc30, ram == kRamB, &reg);
  cm3_helper_program_curve_registers(CTX, curve, &reg);

  cm3_curve_lut_regs lut{};
  lut.write_mask_reg = REG(DWB_OGAM_LUT_CONTROL);
  lut.write_mask = fld(dwbc30->dwbc_shift->DWB_OGAM_LUT_WRITE_COLOR_MASK,
                       dwbc30->dwbc_mask->DWB_OGAM_LUT_WRITE_COLOR_MASK);
  lut.index_reg = REG(DWB_OGAM_LUT_INDEX);
  lut.index = fld(dwbc30->dwbc_shift->DWB_OGAM_LUT_INDEX, dwbc30->dwbc_mask->DWB_OGAM_LUT_INDEX);
  lut.data_reg = REG(DWB_OGAM_LUT_DATA);
  lut.data = fld(dwbc30->dwbc_shift->DWB_OGAM_LUT_DATA, dwbc30->dwbc_mask->DWB_OGAM_LUT_DATA);
  // Asks the helper to return the index to the start for each channel, as the DPP gamma correction
  // does.
  lut.reset_index_per_channel = true;
  cm3_helper_program_curve_data(CTX, curve, &lut);

  // The select changes after the last data write, and REG_UPDATE leaves the mode as set above.
  REG_UPDATE(DWB_OGAM_CONTROL, DWB_OGAM_SELECT, ram);
  // Both helpers have finished reading the curve by now, and no pointer to it is kept in the
  // block.
  kfree(curve);
  return true;
}

}  // namespace orv
