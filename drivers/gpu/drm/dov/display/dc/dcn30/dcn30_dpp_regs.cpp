// The DCN 3.0 DPP's register numbers and field record, as the pool hands
// them to the DPP construct: the DCN 2.0 layout for the registers both
// generations share, the DCN 3.0 additions beside them.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_pixel_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dpp.h"

namespace orv {

// Both init functions work by layering: the DCN 2.0 fill runs first and the DCN 3.0 values are
// written over it, so whatever is not assigned here keeps its DCN 2.0 value. The macro pastes a
// field name onto its shift and mask constants, which makes a misspelt field a compile error. The
// resulting records are what the REG and FN macros of the DPP code read.
#define RF3(name) \
  ::orv::dc_reg_field { static_cast<::orv::u8>(::orv::regs::dcn30::name##__SHIFT), ::orv::regs::dcn30::name##_MASK }

namespace {

// One set of positions serves every curve RAM that uses CM3_REGION, in the gamma correction and in
// the blend stage. The region0 and region1 entries describe the two regions packed into one region
// register.
constexpr cm_curve_fields dcn30_curve_fields = {
    .region_start = RF3(CURVE3_REGION_START),
    .region_start_segment = RF3(CURVE3_REGION_START_SEGMENT),
    .region_linear_slope = RF3(CURVE3_REGION_LINEAR_SLOPE),
    .region_end = RF3(CURVE3_REGION_END),
    .region_end_slope = RF3(CURVE3_REGION_END_SLOPE),
    .region_end_base = RF3(CURVE3_REGION_END_BASE),
    .region0_lut_offset = RF3(CURVE3_REGION0_LUT_OFFSET),
    .region0_num_segments = RF3(CURVE3_REGION0_NUM_SEGMENTS),
    .region1_lut_offset = RF3(CURVE3_REGION1_LUT_OFFSET),
    .region1_num_segments = RF3(CURVE3_REGION1_NUM_SEGMENTS),
};

}  // namespace

// The structure copy replaces the whole record, so it has to stay ahead of the assignments; moved
// below them it would undo them. Fields such as BLNDGAM_MEM_PWR_FORCE and CM_LUT_WRITE_EN_MASK are
// not set here and come from that copy.
void dcn30_dpp_fields_init(dcn_dpp_fields* f) {
  *f = dcn20_dpp_fields;
  f->FORMAT_CROSSBAR_R = RF3(FORMAT_CROSSBAR_R);
  f->FORMAT_CROSSBAR_G = RF3(FORMAT_CROSSBAR_G);
  f->FORMAT_CROSSBAR_B = RF3(FORMAT_CROSSBAR_B);
  f->CNVC_SURFACE_FORMAT_FLAG = RF3(CNVC_SURFACE_FORMAT_FLAG);
  f->FORMAT_RANGE_LOW = RF3(FORMAT_RANGE_LOW);
  f->FORMAT_RANGE_HIGH = RF3(FORMAT_RANGE_HIGH);
  f->VIDEO_FORMAT_CLEAR = RF3(VIDEO_FORMAT_CLEAR);
  f->CM_POST_CSC_MODE = RF3(CM_POST_CSC_MODE);
  f->CM_POST_CSC_MODE_CURRENT = RF3(CM_POST_CSC_MODE_CURRENT);
  f->CM_GAMCOR_MODE = RF3(CM_GAMCOR_MODE);
  f->CM_GAMCOR_SELECT = RF3(CM_GAMCOR_SELECT);
  f->CM_GAMCOR_MODE_CURRENT = RF3(CM_GAMCOR_MODE_CURRENT);
  f->CM_GAMCOR_SELECT_CURRENT = RF3(CM_GAMCOR_SELECT_CURRENT);
  f->CM_GAMCOR_LUT_WRITE_COLOR_MASK = RF3(CM_GAMCOR_LUT_WRITE_COLOR_MASK);
  f->CM_GAMCOR_LUT_HOST_SEL = RF3(CM_GAMCOR_LUT_HOST_SEL);
  f->CM_GAMCOR_LUT_INDEX = RF3(CM_GAMCOR_LUT_INDEX);
  f->CM_GAMCOR_LUT_DATA = RF3(CM_GAMCOR_LUT_DATA);
  // The record keeps the name CM_BLNDGAM_LUT_MODE, while the DCN 3.0 constants behind it are those
  // of CM_BLNDGAM_MODE.
  f->CM_BLNDGAM_LUT_MODE = RF3(CM_BLNDGAM_MODE);
  f->CM_BLNDGAM_SELECT = RF3(CM_BLNDGAM_SELECT);
  f->CM_BLNDGAM_MODE_CURRENT = RF3(CM_BLNDGAM_MODE_CURRENT);
  f->CM_BLNDGAM_SELECT_CURRENT = RF3(CM_BLNDGAM_SELECT_CURRENT);
  f->CM_BLNDGAM_LUT_DATA = RF3(CM_BLNDGAM_LUT_DATA);
  f->CM_SHAPER_MODE_CURRENT = RF3(CM_SHAPER_MODE_CURRENT);
  f->CM_3DLUT_MODE_CURRENT = RF3(CM_3DLUT_MODE_CURRENT);
  f->GAMCOR_MEM_PWR_FORCE = RF3(GAMCOR_MEM_PWR_FORCE);
  f->GAMCOR_MEM_PWR_DIS = RF3(GAMCOR_MEM_PWR_DIS);
  f->BLNDGAM_MEM_PWR_STATE = RF3(BLNDGAM_MEM_PWR_STATE);
  f->GAMCOR_MEM_PWR_STATE = RF3(GAMCOR_MEM_PWR_STATE);
  f->SHAPER_MEM_PWR_FORCE = RF3(SHAPER_MEM_PWR_FORCE);
  f->HDR3DLUT_MEM_PWR_FORCE = RF3(HDR3DLUT_MEM_PWR_FORCE);
  f->SHAPER_MEM_PWR_STATE = RF3(SHAPER_MEM_PWR_STATE);
  f->HDR3DLUT_MEM_PWR_STATE = RF3(HDR3DLUT_MEM_PWR_STATE);
  f->CM_PRE_DEGAM_EN = RF3(CM_PRE_DEGAM_EN);
  f->CM_PRE_DEGAM_MODE = RF3(CM_PRE_DEGAM_MODE);
  f->CM_CONTROL_PAIR_0 = RF3(CM_CONTROL_PAIR_0);
  f->CM_CONTROL_PAIR_1 = RF3(CM_CONTROL_PAIR_1);
  f->CM_VALUE_TRIPLE_0 = RF3(CM_VALUE_TRIPLE_0);
  f->CM_VALUE_TRIPLE_1 = RF3(CM_VALUE_TRIPLE_1);
  f->CM_VALUE_TRIPLE_2 = RF3(CM_VALUE_TRIPLE_2);
  // CM3_REGION stands beside the inherited CM_REGION, which the shaper still uses, so the two
  // layouts must not be merged.
  f->CM3_REGION = dcn30_curve_fields;
}

void dcn30_dpp_regs_init(dcn_dpp_registers* r, u32 base, u32 inst) {
  using namespace regs::dcn30;
  // Must come first, since the assignments below replace or extend what it fills in. The blend,
  // shaper and 3D table registers get no new number here.
  dcn20_dpp_regs_init(r, base, inst);
  // Turns a register constant into an absolute number for this instance: the segment base plus the
  // per-instance offset.
  auto at = [&](u32 reg) { return base + dpp_reg(inst, reg); };
  // Builds a whole curve register set from the number of the block's first register and the offset
  // of its last region register.
  auto curve = [&](regs::dcn20::dpp_curve_block b) {
    return dcn20_curve_regs(base + regs::dcn20::dpp_curve_reg(inst, b, 0), regs::dcn20::CURVE_REGION_32_33);
  };
  r->FORMAT_RANGE_0 = at(mmDPP_FORMAT_RANGE_0);
  r->FORMAT_RANGE_1 = at(mmDPP_FORMAT_RANGE_1);
  r->VIDEO_FORMAT_0 = at(mmDPP_VIDEO_FORMAT_0);
  r->VIDEO_FORMAT_1 = at(mmDPP_VIDEO_FORMAT_1);
  r->CM_POST_CSC_CONTROL = at(mmCM_POST_CSC_CONTROL);
  r->CM_POST_CSC_C11_C12 = at(mmCM_POST_CSC_C11_C12);
  // A matrix of 3 rows by 4 columns has 12 coefficients, two to a register, which makes six
  // registers. C11_C12 is the first at +0, so C33_C34 is the last at +5; the same holds for set B.
  r->CM_POST_CSC_C33_C34 = at(mmCM_POST_CSC_C11_C12 + 5);
  r->CM_POST_CSC_B_C11_C12 = at(mmCM_POST_CSC_B_C11_C12);
  r->CM_POST_CSC_B_C33_C34 = at(mmCM_POST_CSC_B_C11_C12 + 5);
  r->CM_GAMCOR_CONTROL = at(mmCM_GAMCOR_CONTROL);
  r->CM_GAMCOR_LUT_CONTROL = at(mmCM_GAMCOR_LUT_CONTROL);
  r->CM_GAMCOR_LUT_INDEX = at(mmCM_GAMCOR_LUT_INDEX);
  r->CM_GAMCOR_LUT_DATA = at(mmCM_GAMCOR_LUT_DATA);
  r->CM_GAMCOR_RAMA = curve(GAMCOR_RAMA);
  r->CM_GAMCOR_RAMB = curve(GAMCOR_RAMB);
  r->CM_MEM_PWR_STATUS = at(mmCM_MEM_PWR_STATUS);
  r->CM_MEM_PWR_CTRL2 = at(mmCM_MEM_PWR_CTRL2);
  r->CM_MEM_PWR_STATUS2 = at(mmCM_MEM_PWR_STATUS2);
  r->CM_PRE_DEGAM = at(mmCM_PRE_DEGAM);
  r->CM_CONTROL_PAIR = at(mmCM_CONTROL_PAIR);
  r->CM_VALUE_TRIPLE_0 = at(mmCM_VALUE_TRIPLE_0);
  r->CM_VALUE_TRIPLE_1 = at(mmCM_VALUE_TRIPLE_1);
  // The degamma of DCN 2.0 has become the gamma correction.
  r->CM_DGAM_RAMA = {};
  // Clearing has to follow the DCN 2.0 fill, so that no degamma register numbers from it remain in
  // the record.
  r->CM_DGAM_RAMB = {};
}

}  // namespace orv
