// The DCN 3.0 MPC's register numbers and field record, as the pool hands
// them to the MPC construct: the DCN 2.0 layout for what both generations
// have, the DCN 3.0 additions beside it.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_pixel_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mpc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_mpc.h"

namespace orv {

// Fills the two records an MPC object works through: the shift and mask of its bit fields, and the
// absolute numbers of its registers. Both functions let the DCN 2.0 filler write its part first
// and then overwrite or add the DCN 3.0 entries, so that order must stay. The field record holds
// no instance or base and can be shared, while the register record depends on the base and on the
// MPCC, OPP and RMU counts.
#define RF3(name) \
  ::orv::dc_reg_field { static_cast<::orv::u8>(::orv::regs::dcn30::name##__SHIFT), ::orv::regs::dcn30::name##_MASK }

void dcn30_mpc_fields_init(dcn_mpc_fields* f) {
  *f = dcn20_mpc_fields;
  // Several constants on the right carry a 3 that the slot on the left lacks. Writing them into
  // the common slots gives code that reads a slot the DCN 3.0 bit position. These lines must
  // follow the whole-record copy, which would otherwise undo them.
  f->MPCC_OGAM_MEM_PWR_FORCE = RF3(MPCC_OGAM_MEM_PWR_FORCE3);
  f->MPCC_OGAM_MEM_PWR_EN = RF3(MPCC_OGAM_MEM_PWR_EN);
  f->MPCC_OGAM_MEM_PWR_STATE = RF3(MPCC_OGAM_MEM_PWR_STATE);
  f->MPCC_GAMUT_REMAP_MODE = RF3(MPCC_GAMUT_REMAP_MODE);
  f->MPCC_GAMUT_REMAP_MODE_CURRENT = RF3(MPCC_GAMUT_REMAP_MODE_CURRENT);
  f->MPCC_OGAM_MODE = RF3(MPCC_OGAM_MODE3);
  f->MPCC_OGAM_SELECT = RF3(MPCC_OGAM_SELECT);
  f->MPCC_OGAM_MODE_CURRENT = RF3(MPCC_OGAM_MODE_CURRENT);
  f->MPCC_OGAM_SELECT_CURRENT = RF3(MPCC_OGAM_SELECT_CURRENT);
  f->MPCC_OGAM_LUT_WRITE_EN_MASK = RF3(MPCC_OGAM3_LUT_WRITE_COLOR_MASK);
  f->MPCC_OGAM_LUT_RAM_SEL = RF3(MPCC_OGAM3_LUT_HOST_SEL);
  f->MPCC_OGAM_LUT_DATA = RF3(MPCC_OGAM3_LUT_DATA);
  // The nested record is assigned as a whole, so a member left out of this list would become zero,
  // not keep its DCN 2.0 value.
  f->MPCC_OGAM3_REGION = {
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
  f->MPC_OUT_RATE_CONTROL_DISABLE = RF3(MPC_OUT_RATE_CONTROL_DISABLE);
  f->MPC_OUT_RATE_CONTROL = RF3(MPC_OUT_RATE_CONTROL);
  f->MPC_OUT_FLOW_CONTROL_MODE = RF3(MPC_OUT_FLOW_CONTROL_MODE);
  f->MPC_OUT_FLOW_CONTROL_COUNT = RF3(MPC_OUT_FLOW_CONTROL_COUNT);
  f->MPC_DWB_MUX = RF3(MPC_DWB_MUX);
  f->MPC_DWB_MUX_STATUS = RF3(MPC_DWB_MUX_STATUS);
  // RMU 0 and RMU 1 have separate fields because the register record holds a single
  // MPC_RMU_CONTROL and a single MPC_RMU_MEM_PWR_CTRL: the unit is picked by bit position. The
  // shaper and 3D LUT fields below exist once, since their registers are stored per RMU.
  f->MPC_RMU0_MUX = RF3(MPC_RMU0_MUX);
  f->MPC_RMU0_MUX_STATUS = RF3(MPC_RMU0_MUX_STATUS);
  f->MPC_RMU1_MUX = RF3(MPC_RMU1_MUX);
  f->MPC_RMU1_MUX_STATUS = RF3(MPC_RMU1_MUX_STATUS);
  f->MPC_RMU0_MEM_PWR_EN = RF3(MPC_RMU0_MEM_PWR_EN);
  f->MPC_RMU0_MEM_PWR_FORCE = RF3(MPC_RMU0_MEM_PWR_FORCE);
  f->MPC_RMU0_SHAPER_MEM_PWR_STATE = RF3(MPC_RMU0_SHAPER_MEM_PWR_STATE);
  f->MPC_RMU0_3DLUT_MEM_PWR_STATE = RF3(MPC_RMU0_3DLUT_MEM_PWR_STATE);
  f->MPC_RMU1_MEM_PWR_EN = RF3(MPC_RMU1_MEM_PWR_EN);
  f->MPC_RMU1_MEM_PWR_FORCE = RF3(MPC_RMU1_MEM_PWR_FORCE);
  f->MPC_RMU1_SHAPER_MEM_PWR_STATE = RF3(MPC_RMU1_SHAPER_MEM_PWR_STATE);
  f->MPC_RMU1_3DLUT_MEM_PWR_STATE = RF3(MPC_RMU1_3DLUT_MEM_PWR_STATE);
  f->MPC_RMU_SHAPER_LUT_MODE = RF3(MPC_RMU_SHAPER_LUT_MODE);
  f->MPC_RMU_SHAPER_MODE_CURRENT = RF3(MPC_RMU_SHAPER_MODE_CURRENT);
  f->MPC_RMU_SHAPER_LUT_WRITE_EN_MASK = RF3(MPC_RMU_SHAPER_LUT_WRITE_EN_MASK);
  f->MPC_RMU_SHAPER_LUT_WRITE_SEL = RF3(MPC_RMU_SHAPER_LUT_WRITE_SEL);
  f->MPC_RMU_SHAPER_LUT_INDEX = RF3(MPC_RMU_SHAPER_LUT_INDEX);
  f->MPC_RMU_SHAPER_LUT_DATA = RF3(MPC_RMU_SHAPER_LUT_DATA);
  // The shaper curve starts from the output gamma layout and then replaces four members: both
  // start fields, the end and the end base. Slopes, LUT offsets and segment counts stay as copied,
  // so MPCC_OGAM3_REGION must already hold its DCN 3.0 values.
  f->MPC_RMU_SHAPER_REGION = f->MPCC_OGAM3_REGION;
  f->MPC_RMU_SHAPER_REGION.region_start = RF3(MPC_RMU_SHAPER_REGION_START);
  f->MPC_RMU_SHAPER_REGION.region_start_segment = RF3(MPC_RMU_SHAPER_REGION_START_SEGMENT);
  f->MPC_RMU_SHAPER_REGION.region_end = RF3(MPC_RMU_SHAPER_REGION_END);
  f->MPC_RMU_SHAPER_REGION.region_end_base = RF3(MPC_RMU_SHAPER_REGION_END_BASE);
  f->MPC_RMU_3DLUT_MODE = RF3(MPC_RMU_3DLUT_MODE);
  f->MPC_RMU_3DLUT_SIZE = RF3(MPC_RMU_3DLUT_SIZE);
  f->MPC_RMU_3DLUT_MODE_CURRENT = RF3(MPC_RMU_3DLUT_MODE_CURRENT);
  f->MPC_RMU_3DLUT_INDEX = RF3(MPC_RMU_3DLUT_INDEX);
  f->MPC_RMU_3DLUT_DATA0 = RF3(MPC_RMU_3DLUT_DATA0);
  f->MPC_RMU_3DLUT_DATA1 = RF3(MPC_RMU_3DLUT_DATA1);
  f->MPC_RMU_3DLUT_DATA_30BIT = RF3(MPC_RMU_3DLUT_DATA_30BIT);
  f->MPC_RMU_3DLUT_RAM_SEL = RF3(MPC_RMU_3DLUT_RAM_SEL);
  f->MPC_RMU_3DLUT_30BIT_EN = RF3(MPC_RMU_3DLUT_30BIT_EN);
  f->MPC_RMU_3DLUT_WRITE_EN_MASK = RF3(MPC_RMU_3DLUT_WRITE_EN_MASK);
}

void dcn30_mpc_regs_init(dcn_mpc_registers* r, u32 base, int num_mpcc, int num_opp, int num_rmu) {
  using namespace regs::dcn30;
  using regs::dcn20::mpcc_reg;
  using regs::dcn20::mpc_global_reg;
  dcn20_mpc_regs_init(r, base, num_mpcc, num_opp);
  // The loop stops at the smaller of the requested count and the array size; entries above that
  // are not written here.
  for (int i = 0; i < num_mpcc && i < MAX_MPCC; ++i) {
    const u32 u = static_cast<u32>(i);
    r->MPCC_GAMUT_REMAP_MODE[i] = base + mpcc_reg(u, mmMPCC_GAMUT_REMAP_MODE);
    r->MPC_GAMUT_REMAP_C11_C12_A[i] = base + mpcc_reg(u, mmMPC_GAMUT_REMAP_C11_C12_A);
    // A 3x4 matrix has twelve coefficients, two to a register, so six registers in a row hold it:
    // C11_C12 is the first and C33_C34 the last, 5 further on. Only these two ends are stored for
    // each of the sets A and B.
    r->MPC_GAMUT_REMAP_C33_C34_A[i] = base + mpcc_reg(u, mmMPC_GAMUT_REMAP_C11_C12_A + 5);
    r->MPC_GAMUT_REMAP_C11_C12_B[i] = base + mpcc_reg(u, mmMPC_GAMUT_REMAP_C11_C12_B);
    r->MPC_GAMUT_REMAP_C33_C34_B[i] = base + mpcc_reg(u, mmMPC_GAMUT_REMAP_C11_C12_B + 5);
  }
  // The writeback muxes are consecutive registers, so w = 1 lands one past mmMPC_DWB_MUX. No count
  // is passed in for them: all MAX_DWB entries are filled.
  for (int w = 0; w < MAX_DWB; ++w) r->DWB_MUX[w] = base + mpc_global_reg(mmMPC_DWB_MUX + static_cast<u32>(w));
  r->MPC_OUT_CSC_COEF_FORMAT = base + mpc_global_reg(mmMPC_OUT_CSC_COEF_FORMAT);
  r->MPC_RMU_CONTROL = base + mpc_global_reg(mmMPC_RMU_CONTROL);
  r->MPC_RMU_MEM_PWR_CTRL = base + mpc_global_reg(mmMPC_RMU_MEM_PWR_CTRL);
  for (int k = 0; k < num_rmu && k < MAX_RMU; ++k) {
    const u32 u = static_cast<u32>(k);
    r->SHAPER_CONTROL[k] = base + rmu_reg(u, mmRMU_SHAPER_CONTROL);
    r->SHAPER_LUT_WRITE_EN_MASK[k] = base + rmu_reg(u, mmRMU_SHAPER_LUT_WRITE_EN_MASK);
    r->SHAPER_LUT_INDEX[k] = base + rmu_reg(u, mmRMU_SHAPER_LUT_INDEX);
    r->SHAPER_LUT_DATA[k] = base + rmu_reg(u, mmRMU_SHAPER_LUT_DATA);
    // START_CNTL_B sits at the start of a RAM's block, hence no offset. The same two region
    // offsets serve RAM A and RAM B, added to a different start.
    r->SHAPER_RAMA_START_CNTL_B[k] = base + rmu_reg(u, mmRMU_SHAPER_RAMA);
    r->SHAPER_RAMA_REGION_0_1[k] = base + rmu_reg(u, mmRMU_SHAPER_RAMA + RMU_SHAPER_REGION_0_1);
    r->SHAPER_RAMA_REGION_32_33[k] = base + rmu_reg(u, mmRMU_SHAPER_RAMA + RMU_SHAPER_REGION_32_33);
    r->SHAPER_RAMB_START_CNTL_B[k] = base + rmu_reg(u, mmRMU_SHAPER_RAMB);
    r->SHAPER_RAMB_REGION_0_1[k] = base + rmu_reg(u, mmRMU_SHAPER_RAMB + RMU_SHAPER_REGION_0_1);
    r->SHAPER_RAMB_REGION_32_33[k] = base + rmu_reg(u, mmRMU_SHAPER_RAMB + RMU_SHAPER_REGION_32_33);
    r->RMU_3DLUT_MODE[k] = base + rmu_reg(u, mmRMU_3DLUT_MODE);
    r->RMU_3DLUT_INDEX[k] = base + rmu_reg(u, mmRMU_3DLUT_INDEX);
    r->RMU_3DLUT_DATA[k] = base + rmu_reg(u, mmRMU_3DLUT_DATA);
    r->RMU_3DLUT_DATA_30BIT[k] = base + rmu_reg(u, mmRMU_3DLUT_DATA_30BIT);
    r->RMU_3DLUT_READ_WRITE_CONTROL[k] = base + rmu_reg(u, mmRMU_3DLUT_READ_WRITE_CONTROL);
  }
}

}  // namespace orv
