// DCN 3.0 MPC colour stages: the per-MPCC output gamma and the RMUs'
// shaper and 3D table, each double-buffered in RAM A and RAM B, and the
// power control of their memories.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mpc.h"
#include "include/drm/drm_print.h"

namespace orv {

// Loads colour curves and tables into the MPC's memories without disturbing the picture's current
// one. Each loader reads which RAM the hardware uses, fills the other, and then writes the mode or
// select that switches over. Memories are powered up around a load and, depending on the function
// and the low-power debug bit, powered down again after it. Null parameters turn the stage off
// instead.
#define CTX mpc30->mpc10.base.ctx
#define REG(r) mpc30->mpc10.mpc_regs->r
#define FN(f) mpc30->mpc10.mpc_fields->f

namespace {

// The values go straight into the hardware's RAM select fields, so they cannot be renumbered.
enum curve_ram : u32 { kRamA = 0, kRamB = 1 };

// Both RAMs share one set of field places; only the register numbers depend on the RAM and the
// MPCC.
curve_register_set mpc3_fill_ogam_curve_register_set(dcn30_mpc* mpc30, int mpcc_id, curve_ram ram) {
  return {.fields = FN(MPCC_OGAM3_REGION),
          .regs = ram == kRamA ? REG(MPCC_OGAM_RAMA[mpcc_id]) : REG(MPCC_OGAM_RAMB[mpcc_id])};
}

}  // namespace

void mpc3_power_on_ogam_lut(mpc* mpc, int mpcc_id, bool power_on) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  REG_UPDATE(MPCC_MEM_PWR_CTRL[mpcc_id], MPCC_OGAM_MEM_PWR_EN, power_on ? 1 : 0);
  // Polls until the state reads 0, at most 10 times with 10 us between polls. Powering off does
  // not wait.
  if (power_on) REG_WAIT(MPCC_MEM_PWR_CTRL[mpcc_id], MPCC_OGAM_MEM_PWR_STATE, 0, 10, 10);
}

// Order matters here: enable, find the idle RAM, power up, load, select, and power down last.
void mpc3_set_output_gamma(mpc* mpc, int mpcc_id, const pwl_params* params) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  // Bypass and a missing curve are handled alike: mode 0 is written and the RAMs are left as they
  // are.
  if (dcn_pixel_cm_in_bypass(CTX) || !params) {
    REG_SET(MPCC_OGAM_MODE[mpcc_id], 0, MPCC_OGAM_MODE, 0);
    return;
  }
  // The stage is enabled before the load; the select still names the
  // memory in use.
  REG_SET(MPCC_OGAM_MODE[mpcc_id], 0, MPCC_OGAM_MODE, 2);
  u32 mode = 0, select = 0;
  REG_GET_2(MPCC_OGAM_MODE[mpcc_id], MPCC_OGAM_MODE_CURRENT, &mode, MPCC_OGAM_SELECT_CURRENT, &select);
  // Mode 2 with select 0 means RAM A is in use, so B is loaded. Mode 2 with select 1 gives A, and
  // so does a stage that was not yet running.
  const curve_ram ram = mode == 2 && select == 0 ? kRamB : kRamA;

  mpc3_power_on_ogam_lut(mpc, mpcc_id, true);
  // The RAM select decides where the index and data writes land, so it must precede the load; 7
  // sets all three write-enable bits.
  REG_UPDATE_2(MPCC_OGAM_LUT_RAM_CONTROL[mpcc_id], MPCC_OGAM_LUT_WRITE_EN_MASK, 7, MPCC_OGAM_LUT_RAM_SEL, ram);
  REG_SET(MPCC_OGAM_LUT_INDEX[mpcc_id], 0, MPCC_OGAM_LUT_INDEX, 0);

  const curve_register_set set = mpc3_fill_ogam_curve_register_set(mpc30, mpcc_id, ram);
  cm3_helper_program_curve_registers(CTX, params, &set);
  // Hands the helper the control, index and data registers, so that it can enable channels
  // separately and restart the index for each one.
  const cm3_curve_lut_regs lut = {.write_mask_reg = REG(MPCC_OGAM_LUT_RAM_CONTROL[mpcc_id]),
                                  .write_mask = FN(MPCC_OGAM_LUT_WRITE_EN_MASK),
                                  .index_reg = REG(MPCC_OGAM_LUT_INDEX[mpcc_id]),
                                  .index = FN(MPCC_OGAM_LUT_INDEX),
                                  .data_reg = REG(MPCC_OGAM_LUT_DATA[mpcc_id]),
                                  .data = FN(MPCC_OGAM_LUT_DATA),
                                  .reset_index_per_channel = true};
  cm3_helper_program_curve_data(CTX, params, &lut);

  // Switches to the freshly loaded RAM; an update is used so that the mode written above stays.
  REG_UPDATE(MPCC_OGAM_MODE[mpcc_id], MPCC_OGAM_SELECT, ram);
  if (mpc3_low_power(CTX)) mpc3_power_on_ogam_lut(mpc, mpcc_id, false);
}

// Powers the shaper and 3D table memories of one RMU together, as they share an enable bit.
// Failure is only traced, never returned, so callers go on loading either way.
void mpc3_power_on_shaper_3dlut(mpc* mpc, u32 rmu_idx, bool power_on) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  const u32 on = power_on ? 1 : 0;
  // Full writes: the other RMU's fields and both force fields become 0.
  if (rmu_idx == 0)
    REG_SET(MPC_RMU_MEM_PWR_CTRL, 0, MPC_RMU0_MEM_PWR_EN, on);
  else if (rmu_idx == 1)
    REG_SET(MPC_RMU_MEM_PWR_CTRL, 0, MPC_RMU1_MEM_PWR_EN, on);

  // Only in low-power mode are the memories waited for, each for at most 10 polls 1 us apart.
  if (power_on && mpc3_low_power(CTX)) {
    if (rmu_idx == 0) {
      REG_WAIT(MPC_RMU_MEM_PWR_CTRL, MPC_RMU0_SHAPER_MEM_PWR_STATE, 0, 1, 10);
      REG_WAIT(MPC_RMU_MEM_PWR_CTRL, MPC_RMU0_3DLUT_MEM_PWR_STATE, 0, 1, 10);
    } else if (rmu_idx == 1) {
      REG_WAIT(MPC_RMU_MEM_PWR_CTRL, MPC_RMU1_SHAPER_MEM_PWR_STATE, 0, 1, 10);
      REG_WAIT(MPC_RMU_MEM_PWR_CTRL, MPC_RMU1_3DLUT_MEM_PWR_STATE, 0, 1, 10);
    }
  }

  // The starting value 2 is nonzero, so an index other than 0 or 1, for which nothing is read,
  // counts as not powered and is traced on power-up.
  u32 shaper = 2, lut3d = 2;
  if (rmu_idx == 0)
    REG_GET_2(MPC_RMU_MEM_PWR_CTRL, MPC_RMU0_SHAPER_MEM_PWR_STATE, &shaper, MPC_RMU0_3DLUT_MEM_PWR_STATE, &lut3d);
  else if (rmu_idx == 1)
    REG_GET_2(MPC_RMU_MEM_PWR_CTRL, MPC_RMU1_SHAPER_MEM_PWR_STATE, &shaper, MPC_RMU1_3DLUT_MEM_PWR_STATE, &lut3d);
  if (power_on) {
    if (shaper != 0) DRM_DEBUG_DRIVER("%s():%d\n", "mpc3_power_on_shaper_3dlut", __LINE__);
    if (lut3d != 0) DRM_DEBUG_DRIVER("%s():%d\n", "mpc3_power_on_shaper_3dlut", __LINE__);
  }
}

// Returns true only after a curve was loaded and switched to; false covers both a bad index and
// the null case, which turns the shaper off.
bool mpc3_program_shaper(mpc* mpc, const pwl_params* params, u32 rmu_idx) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  // An RMU number past the register record names no unit.
  if (rmu_idx >= static_cast<u32>(MAX_RMU)) return false;
  if (!params) {
    REG_SET(SHAPER_CONTROL[rmu_idx], 0, MPC_RMU_SHAPER_LUT_MODE, 0);
    return false;
  }
  if (mpc3_low_power(CTX)) mpc3_power_on_shaper_3dlut(mpc, rmu_idx, true);

  u32 current = 0;
  REG_GET(SHAPER_CONTROL[rmu_idx], MPC_RMU_SHAPER_MODE_CURRENT, &current);
  // From bypass, current is 0, so the first load goes to RAM B and ends in mode 2. The next call
  // reads 2, loads A and ends in mode 1.
  const curve_ram ram = current == 2 ? kRamA : kRamB;  // 2: RAM B in use
  const u32 final_mode = ram == kRamA ? 1 : 2;

  REG_UPDATE(SHAPER_LUT_WRITE_EN_MASK[rmu_idx], MPC_RMU_SHAPER_LUT_WRITE_EN_MASK, 7);
  REG_UPDATE(SHAPER_LUT_WRITE_EN_MASK[rmu_idx], MPC_RMU_SHAPER_LUT_WRITE_SEL, ram);
  REG_SET(SHAPER_LUT_INDEX[rmu_idx], 0, MPC_RMU_SHAPER_LUT_INDEX, 0);

  // The six start and end registers of a RAM are numbered consecutively from START_CNTL_B, blue,
  // green, red for the start and then again for the end, so only the first is kept in the record.
  const u32 start = ram == kRamA ? REG(SHAPER_RAMA_START_CNTL_B[rmu_idx]) : REG(SHAPER_RAMB_START_CNTL_B[rmu_idx]);
  // Zeroed first, so register numbers the shaper does not set stay 0.
  curve_register_set set{};
  set.fields = FN(MPC_RMU_SHAPER_REGION);
  set.regs.start_cntl_b = start;
  set.regs.start_cntl_g = start + 1;
  set.regs.start_cntl_r = start + 2;
  set.regs.start_end_cntl1_b = start + 3;
  set.regs.start_end_cntl1_g = start + 4;
  set.regs.start_end_cntl1_r = start + 5;
  // First and last register of the region range, which covers regions 0 to 33 of the chosen RAM.
  set.regs.region_start = ram == kRamA ? REG(SHAPER_RAMA_REGION_0_1[rmu_idx]) : REG(SHAPER_RAMB_REGION_0_1[rmu_idx]);
  set.regs.region_end = ram == kRamA ? REG(SHAPER_RAMA_REGION_32_33[rmu_idx]) : REG(SHAPER_RAMB_REGION_32_33[rmu_idx]);
  cm3_helper_program_shaper_registers(CTX, params, &set);
  cm3_helper_program_shaper_data(CTX, params, REG(SHAPER_LUT_DATA[rmu_idx]), FN(MPC_RMU_SHAPER_LUT_DATA));

  // Written after the registers and the data, so the hardware changes to a complete curve.
  REG_SET(SHAPER_CONTROL[rmu_idx], 0, MPC_RMU_SHAPER_LUT_MODE, final_mode);
  mpc3_power_on_shaper_3dlut(mpc, rmu_idx, false);
  return true;
}

bool mpc3_program_3dlut(mpc* mpc, const tetrahedral_params* params, int rmu_idx) {
  dcn30_mpc* mpc30 = TO_DCN30_MPC(mpc);
  // The index is signed here, unlike the shaper's, so negative values need their own check.
  if (rmu_idx < 0 || rmu_idx >= MAX_RMU) return false;
  if (!params) {
    REG_UPDATE_2(RMU_3DLUT_MODE[rmu_idx], MPC_RMU_3DLUT_MODE, 0, MPC_RMU_3DLUT_SIZE, 1);
    return false;
  }
  const u32 rmu = static_cast<u32>(rmu_idx);
  // Done regardless of the low-power bit, since the table memory must be on before it is written.
  mpc3_power_on_shaper_3dlut(mpc, rmu, true);

  u32 current = 0;
  REG_GET(RMU_3DLUT_MODE[rmu_idx], MPC_RMU_3DLUT_MODE_CURRENT, &current);
  // RAM B is filled only while A is in use; from bypass the first load goes to A, the reverse of
  // the shaper's choice.
  const bool ram_b = current == 1;  // RAM A in use
  REG_UPDATE_2(RMU_3DLUT_READ_WRITE_CONTROL[rmu_idx], MPC_RMU_3DLUT_RAM_SEL, ram_b ? 1 : 0, MPC_RMU_3DLUT_30BIT_EN,
               params->use_12bits ? 0 : 1);

  // Names both data paths: a register with two fields for 12-bit entries and a single 30-bit one
  // for 10-bit entries. The enable written just above must agree with the path the helper takes
  // from params.
  const cm3_3dlut_regs regs = {.write_ctrl_reg = REG(RMU_3DLUT_READ_WRITE_CONTROL[rmu_idx]),
                               .subtable_mask = FN(MPC_RMU_3DLUT_WRITE_EN_MASK),
                               .index_reg = REG(RMU_3DLUT_INDEX[rmu_idx]),
                               .index = FN(MPC_RMU_3DLUT_INDEX),
                               .data12_reg = REG(RMU_3DLUT_DATA[rmu_idx]),
                               .data12_first = FN(MPC_RMU_3DLUT_DATA0),
                               .data12_second = FN(MPC_RMU_3DLUT_DATA1),
                               .data10_reg = REG(RMU_3DLUT_DATA_30BIT[rmu_idx]),
                               .data10 = FN(MPC_RMU_3DLUT_DATA_30BIT)};
  cm3_helper_program_3dlut_tables(CTX, params, &regs);

  // Mode 1 shows RAM A and 2 shows RAM B, so a load made while current was 1 ends with 2. The size
  // bit is 1 for the 9-point table and 0 otherwise, and changes in the same write as the RAM.
  REG_UPDATE_2(RMU_3DLUT_MODE[rmu_idx], MPC_RMU_3DLUT_MODE, ram_b ? 2 : 1, MPC_RMU_3DLUT_SIZE,
               params->use_tetrahedral_9 ? 1 : 0);
  if (mpc3_low_power(CTX)) mpc3_power_on_shaper_3dlut(mpc, rmu, false);
  return true;
}

}  // namespace orv
