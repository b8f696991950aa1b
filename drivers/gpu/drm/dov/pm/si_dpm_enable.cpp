// The orders of work of SI dynamic power management: the voltage tables,
// enable (firmware upload, tables, SMC start), the state switch of the
// set-power-state slot with its activity thresholds, and disable.
#include "drivers/gpu/drm/dov/pm/si_dpm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

using namespace regs;

// Logs the message and hands the code back, so a caller can log and return in one statement.
int fail(const char* msg, int r) {
  DRM_ERROR("%s", msg);
  return r;
}

// Clears the target first, so entries past the count read as zero, and cuts longer BIOS tables to
// the 32 entries the SMC table can hold.
void copy_bios_table(si_voltage_table* dst, const zeduve_voltage_table& src) {
  *dst = {};
  dst->count = src.count > 32 ? 32 : src.count;
  dst->mask_low = src.mask_low;
  dst->phase_delay = src.phase_delay;
  for (u32 i = 0; i < dst->count; ++i) {
    dst->entries[i].value = src.entries[i].value;
    dst->entries[i].smio_low = src.entries[i].smio_low;
  }
}

// Takes only voltages from a clock dependency table. Masks, phase delay and `smio_low` stay zero
// from the clearing, since the source supplies none here.
void table_from_dependency(si_voltage_table* dst, const zeduve_clock_voltage_dependency_table& dep) {
  *dst = {};
  dst->count = dep.count > 32 ? 32 : dep.count;
  for (u32 i = 0; i < dst->count; ++i) dst->entries[i].value = dep.entries[i].v;
}

// A failed VDDC, VDDCI or MVDD table read ends the build and so fails enable. Phase shedding is
// optional: its failure only clears its flag, and the function still succeeds.
int si_construct_voltage_tables(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  zeduve_voltage_table bios;
  if (pi->voltage_control) {
    if (const int r = zeduve_atomrom_get_voltage_table(adev, SET_VOLTAGE_TYPE_ASIC_VDDC, SI_VOLTAGE_OBJ_GPIO_LUT, &bios))
      return r;
    copy_bios_table(&pi->vddc_voltage_table, bios);
  } else if (pi->voltage_control_svi2) {
    table_from_dependency(&pi->vddc_voltage_table, adev->pm.dpm.dyn_state.vddc_dependency_on_mclk);
  }
  if (pi->vddci_control) {
    if (const int r = zeduve_atomrom_get_voltage_table(adev, SI_VOLTAGE_TYPE_VDDCI, SI_VOLTAGE_OBJ_GPIO_LUT, &bios))
      return r;
    copy_bios_table(&pi->vddci_voltage_table, bios);
  }
  // With SVI2 the voltages come from the memory clock dependency table, so no BIOS voltage object
  // is read for them.
  if (pi->vddci_control_svi2)
    table_from_dependency(&pi->vddci_voltage_table, adev->pm.dpm.dyn_state.vddci_dependency_on_mclk);
  if (pi->mvdd_control) {
    int r = zeduve_atomrom_get_voltage_table(adev, SI_VOLTAGE_TYPE_MVDDC, SI_VOLTAGE_OBJ_GPIO_LUT, &bios);
    if (!r) copy_bios_table(&pi->mvdd_voltage_table, bios);
    // An empty MVDD table counts as a failure. The flag is cleared as well, so later code does not
    // treat MVDD as controllable without a table to look in.
    if (!r && !pi->mvdd_voltage_table.count) r = -EINVAL;
    if (r) {
      pi->mvdd_control = false;
      return r;
    }
  }
  if (pi->vddc_phase_shed_control) {
    const int r =
        zeduve_atomrom_get_voltage_table(adev, SET_VOLTAGE_TYPE_ASIC_VDDC, SI_VOLTAGE_OBJ_PHASE_LUT, &bios);
    // The flag is dropped for an empty or oversized table, so phase shedding is not run from a
    // truncated one.
    if (r || bios.count == 0 || bios.count > 32) pi->vddc_phase_shed_control = false;
    else copy_bios_table(&pi->vddc_phase_shed_table, bios);
  }
  return 0;
}

// The highest engine clock of a state.
u32 highest_sclk(const zeduve_ps* rps) {
  const si_ps* ps = static_cast<const si_ps*>(rps->ps_priv);
  // Takes the last level as the highest, so the levels must be in ascending order. A state without
  // levels gives 0.
  return ps->performance_level_count ? ps->performance_levels[ps->performance_level_count - 1].sclk : 0;
}

// Runs ahead of the state switch and acts only if the top engine clock is about to fall, for
// example from 80000 to 30000. Its test is the exact complement of the one in
// `set_uvd_clocks_after`, so a change of `vclk` or `dclk` is applied by one of the two, not both.
void set_uvd_clocks_before(zeduve_device* adev, zeduve_ps* new_rps, zeduve_ps* old_rps) {
  if (new_rps->vclk == old_rps->vclk && new_rps->dclk == old_rps->dclk) return;
  if (highest_sclk(new_rps) >= highest_sclk(old_rps)) return;
  (void)adev->asic_funcs->set_uvd_clocks(adev, new_rps->vclk, new_rps->dclk);
}

// Covers the rising case and the equal one: the UVD clocks wait until the switch message has been
// accepted.
void set_uvd_clocks_after(zeduve_device* adev, zeduve_ps* new_rps, zeduve_ps* old_rps) {
  if (new_rps->vclk == old_rps->vclk && new_rps->dclk == old_rps->dclk) return;
  if (highest_sclk(new_rps) < highest_sclk(old_rps)) return;
  (void)adev->asic_funcs->set_uvd_clocks(adev, new_rps->vclk, new_rps->dclk);
}

// Lifts any forced level first, then leaves one level enabled, so the SMC has no other level to
// move to while the caller prepares the switch.
int si_restrict_performance_levels_before_switch(zeduve_device* adev) {
  if (zeduve_si_send_msg_to_smc(adev, SI_MSG_NoForcedLevel) != SI_SMC_RESULT_OK) return -EINVAL;
  if (si_send_msg_to_smc_with_parameter(adev, SI_MSG_SetEnabledLevels, 1) != SI_SMC_RESULT_OK) return -EINVAL;
  return 0;
}

// Builds the driver state in a local big-endian image and copies it to SRAM in one go. The SMC
// must be halted by the caller, as the record being replaced is the one it works from.
int si_upload_sw_state(zeduve_device* adev, zeduve_ps* rps) {
  si_power_info* pi = si_get_pi(adev);
  const si_ps* ps = si_get_ps(rps);
  const u32 n = ps->performance_level_count;
  // A `si_ps` can hold 16 levels but the local image only 5, so this check must come before any
  // level is written.
  if (n > SI_MAX_PERF_LEVELS) return -EINVAL;
  u8 state[SI_SW_STATE_HEADER + SI_MAX_PERF_LEVELS * SI_LEVEL_BYTES] = {};
  u8* levels = state + SI_SW_STATE_HEADER;
  const u32 t = n ? ps->performance_levels[n - 1].sclk : 0;
  if (ps->dc_compatible) state[0] |= 0x01;
  state[1] = static_cast<u8>(n);
  for (u32 i = 0; i < n; ++i) {
    u8* l = levels + SI_LEVEL_BYTES * i;
    if (i == 0 && pi->sclk_deep_sleep) l[102] |= 0x40;
    if (const int r = si_convert_power_level_to_smc(adev, &ps->performance_levels[i], l)) return r;
    // Level i uses memory timing set 3 + i. This must match the first set that
    // `si_dpm_set_power_state` passes to `si_do_program_memory_timing_parameters`.
    l[103] = static_cast<u8>(SI_MC_ARB_SET_DRIVER + i);
    // With power containment, the levels that reach the top engine clock are marked; without it,
    // those from the third on. With clocks 30000, 60000 and 60000, containment marks levels 1 and
    // 2, otherwise only level 2.
    if (pi->enable_power_containment) l[1] = ps->performance_levels[i].sclk >= t ? 1 : 0;
    else l[1] = i >= 2 ? 1 : 0;
    l[0] = pi->dynamic_ac_timing ? static_cast<u8>(SI_MC_ARB_SET_DRIVER + i) : 0;
  }
  if (const int r = si_write_smc_soft_register(adev, SI_SOFT_WATERMARK_THRESHOLD, t / 512)) return r;
  // The top level samples activity with the `psp` period, the others with `dsp`.
  // `si_populate_activity_thresholds` scales its thresholds by the same split, so the two must
  // change together.
  for (u32 i = 0; i < n; ++i) si_put32(levels + SI_LEVEL_BYTES * i + 12, i + 1 == n ? pi->psp : pi->dsp);
  // A failure here does not stop the upload. The feature flag is cleared instead, which also
  // changes how the next upload marks its levels.
  if (si_populate_power_containment_values(adev, rps, levels)) pi->enable_power_containment = false;
  if (si_populate_sq_ramping_values(adev, rps, levels)) pi->enable_sq_ramping = false;
  if (const int r = si_populate_activity_thresholds(adev, ps, levels)) return r;
  // Only the levels in use are copied: two levels take 4 + 2 * 148 = 300 bytes. What SRAM holds
  // behind them stays as it was, and the count in byte 1 tells how many are valid.
  return zeduve_si_copy_bytes_to_smc(adev, pi->state_table_start + SI_STATE_DRIVER, state,
                                     SI_SW_STATE_HEADER + SI_LEVEL_BYTES * n, pi->sram_end);
}

// Gives the SMC the display values for memory clock changes, taken from the lowest-numbered active
// CRTC. On an early return the soft registers keep their former values, and the state switch goes
// on regardless.
void program_display_data(zeduve_device* adev) {
  if (!adev->pm.dpm.new_active_crtc_count) return;
  zeduve_crtc* crtc = nullptr;
  for (int i = 0; i < adev->mode_info.num_crtc && i < ZEDUVE_MAX_CRTCS; ++i)
    if (adev->pm.dpm.new_active_crtcs & (1u << i)) {
      crtc = adev->mode_info.crtcs[i];
      break;
    }
  // A zero line time would divide by zero below.
  if (!crtc || !crtc->line_time) return;
  if (si_write_smc_soft_register(adev, SI_SOFT_CRTC_INDEX, static_cast<u32>(crtc->crtc_id))) return;
  if (si_write_smc_soft_register(adev, SI_SOFT_MCLK_CHANGE_BLOCK_CP_MIN, crtc->wm_high / crtc->line_time)) return;
  (void)si_write_smc_soft_register(adev, SI_SOFT_MCLK_CHANGE_BLOCK_CP_MAX, crtc->wm_low / crtc->line_time);
}

// Bits 3 to 7 of `caps` hold the lane count minus one: a field of 15 means 16 lanes, and zero
// means one.
u32 lane_count(const zeduve_ps* rps) { return ((rps->caps >> 3) & 0x1F) + 1; }

// Rewrites the TDP limits inside a halt and resume pair, then asks for the driver state again,
// because the restriction at the start had cut the enabled levels to one. The first failure skips
// all later steps.
int si_power_control_set_level(zeduve_device* adev) {
  int r = si_restrict_performance_levels_before_switch(adev);
  if (!r) r = si_halt_smc(adev);
  if (!r) r = si_populate_smc_tdp_limits(adev);
  if (!r) r = si_populate_smc_tdp_limits_2(adev);
  if (!r) r = si_resume_smc(adev);
  if (!r) r = si_set_sw_state(adev);
  return r;
}

// Converts delays to reference clock ticks as delay * xclk / 100. With an xclk of 2700 the default
// response time of 1000 becomes 27000 ticks. Multiplying first keeps the precision; the largest
// product, 100000 * 2700, still fits 32 bits.
void program_response_times(zeduve_device* adev) {
  const u32 xclk = adev->asic_funcs->get_xclk(adev);
  u32 vrt = adev->pm.dpm.voltage_response_time;
  if (!vrt) vrt = 1000;
  (void)si_write_smc_soft_register(adev, SI_SOFT_MVDD_CHG_TIME, 1);
  (void)si_write_smc_soft_register(adev, SI_SOFT_DELAY_VREG, vrt * xclk / 100);
  (void)si_write_smc_soft_register(adev, SI_SOFT_DELAY_ACPI, 15000 * xclk / 100);
  (void)si_write_smc_soft_register(adev, SI_SOFT_MCLK_CHG_TIMEOUT, 100000 * xclk / 100);
  (void)si_write_smc_soft_register(adev, SI_SOFT_MC_BLOCK_DELAY, 170);
}

// Duplicates the live memory timings from set F0 into F1 and then selects F1. The copy has to be
// complete before the selection in the last write, or the memory controller would run on whatever
// F1 held.
void copy_arb_f0_to_f1(zeduve_device* adev) {
  WREG32(si_mmMC_ARB_DRAM_TIMING_1, RREG32(si_mmMC_ARB_DRAM_TIMING));
  WREG32(si_mmMC_ARB_DRAM_TIMING2_1, RREG32(si_mmMC_ARB_DRAM_TIMING2));
  const u32 burst = RREG32(si_mmMC_ARB_BURST_TIME);
  // The burst time register packs five bits per set: F0 in bits 0 to 4, F1 in bits 5 to 9.
  WREG32(si_mmMC_ARB_BURST_TIME, (burst & ~(0x1Fu << 5)) | (burst & 0x1F) << 5);
  WREG32(si_mmMC_CG_CONFIG, RREG32(si_mmMC_CG_CONFIG) | 0xF);
  WREG32(si_mmMC_ARB_CG, (RREG32(si_mmMC_ARB_CG) & ~0xFFu) | SI_MC_ARB_F1);
}

// Records F1 as the current set in the top byte of the arbiter table's first word, keeping the
// other 24 bits. It has to agree with the set chosen by `copy_arb_f0_to_f1`, since
// `force_switch_to_arb_f0` later relies on this byte.
int init_arb_table_index(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  u32 v;
  int r = zeduve_si_read_smc_sram_dword(adev, pi->arb_table_start, &v, pi->sram_end);
  if (r) return r;
  v = (v & 0x00FFFFFF) | SI_MC_ARB_F1 << 24;
  return zeduve_si_write_smc_sram_dword(adev, pi->arb_table_start, v, pi->sram_end);
}

// Reads from SRAM which timing set is current, copies its timings into F0 and selects F0. The next
// enable takes F0 as its source, so F0 must hold working timings by then.
void force_switch_to_arb_f0(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  u32 v;
  if (zeduve_si_read_smc_sram_dword(adev, pi->arb_table_start, &v, pi->sram_end)) return;
  const u32 set = v >> 24;
  u32 t, t2, burst;
  const u32 b = RREG32(si_mmMC_ARB_BURST_TIME);
  switch (set) {
    case SI_MC_ARB_F1:
      t = RREG32(si_mmMC_ARB_DRAM_TIMING_1);
      t2 = RREG32(si_mmMC_ARB_DRAM_TIMING2_1);
      burst = (b >> 5) & 0x1F;
      break;
    case SI_MC_ARB_F2:
      t = RREG32(si_mmMC_ARB_DRAM_TIMING_2);
      t2 = RREG32(si_mmMC_ARB_DRAM_TIMING2_2);
      burst = (b >> 10) & 0x1F;
      break;
    case SI_MC_ARB_F3:
      t = RREG32(si_mmMC_ARB_DRAM_TIMING_3);
      t2 = RREG32(si_mmMC_ARB_DRAM_TIMING2_3);
      burst = (b >> 15) & 0x1F;
      break;
    // F0 is already current, or the value is unknown; either way the registers are left alone.
    default: return;
  }
  WREG32(si_mmMC_ARB_DRAM_TIMING, t);
  WREG32(si_mmMC_ARB_DRAM_TIMING2, t2);
  WREG32(si_mmMC_ARB_BURST_TIME, (RREG32(si_mmMC_ARB_BURST_TIME) & ~0x1Fu) | burst);
  WREG32(si_mmMC_CG_CONFIG, RREG32(si_mmMC_CG_CONFIG) | 0xF);
  WREG32(si_mmMC_ARB_CG, (RREG32(si_mmMC_ARB_CG) & ~0xFFu) | SI_MC_ARB_F0);
}

}  // namespace

// Acceptance of the message is not enough: the SMC must also be seen inactive before callers write
// its tables.
int si_halt_smc(zeduve_device* adev) {
  if (zeduve_si_send_msg_to_smc(adev, SI_MSG_Halt) != SI_SMC_RESULT_OK) return -EINVAL;
  return zeduve_si_wait_for_smc_inactive(adev) == 1 ? 0 : -EINVAL;
}

// The cache is flushed before resuming, so the SMC does not continue with stale copies of tables
// written during the halt.
int si_resume_smc(zeduve_device* adev) {
  if (zeduve_si_send_msg_to_smc(adev, SI_MSG_FlushDataCache) != SI_SMC_RESULT_OK) return -EINVAL;
  return zeduve_si_send_msg_to_smc(adev, SI_MSG_Resume) == SI_SMC_RESULT_OK ? 0 : -EINVAL;
}

// Makes the SMC take up the driver state in SRAM, so the upload and the resume must come first.
int si_set_sw_state(zeduve_device* adev) {
  return zeduve_si_send_msg_to_smc(adev, SI_MSG_SwitchToSwState) == SI_SMC_RESULT_OK ? 0 : -EINVAL;
}

// Splits the sample interval into a 16-bit count `p` and an exponent `u`, with the interval close
// to p * 4^u. For xclk 2700 and asi 400000 the interval is 10800000, which is 8 bits too long; so
// u = 4 and p = 10800000 >> 8 = 42187. An interval within 16 bits gives u = 0. The 64-bit product
// keeps large inputs from wrapping.
void si_calculate_activity_parameters(u32 xclk, u32 asi, u32* p, u32* u) {
  const u32 i = static_cast<u32>(static_cast<u64>(xclk) * asi / 100);
  u32 bits = 0;
  for (u32 v = i >> 16; v; v >>= 1) ++bits;
  *u = (bits + 1) / 2;
  *p = i >> (2 * *u);
}

// Fills the word at offset 8 of each level: the upper half is the threshold for stepping down, the
// lower half the one for stepping up. Each pass handles a pair of neighbours, setting the lower
// level's up half and the higher level's down half.
int si_populate_activity_thresholds(zeduve_device* adev, const si_ps* ps, u8* levels) {
  si_power_info* pi = si_get_pi(adev);
  const u32 n = ps->performance_level_count;
  if (n < 2) {
    // A lone level has nowhere to go: down is 0 and up is the maximum.
    if (n) si_put32(levels + 8, 0x0000FFFF);
    return 0;
  }
  if (n > 8) return -EINVAL;
  // The lowest level keeps a down threshold of 0.
  si_put32(levels + 8, 0);
  for (u32 i = 0; i + 1 < n; ++i) {
    const u32 t = 1000 * (i + 1), h = 500;
    const u32 fh = ps->performance_levels[i + 1].sclk, fl = ps->performance_levels[i].sclk;
    s64 th, tl;
    // The gap between the thresholds widens with the clock ratio. For 30000 to 60000 in the first
    // pair, k = 200, a = 1364 and ah = 136, so th = 864 and tl = 2228. Equal clocks give 950 and
    // 1450.
    if (fh && fl && fl <= fh) {
      const s64 k = 100ll * fh / fl;
      const s64 t1 = static_cast<s64>(t) * (k - 100);
      const s64 a = (1000 * (100 * h + t1) / (10000 + t1 / 100) + 5) / 10;
      const s64 ah = (a * t + 5000) / 10000;
      th = t - ah;
      tl = t + (a - ah);
    } else {
      // A zero clock or a falling pair has no usable ratio, so a fixed band of 250 either side of
      // `t` is used.
      th = static_cast<s64>(t) - 250;
      tl = static_cast<s64>(t) + 250;
    }
    u8* lo = levels + SI_LEVEL_BYTES * i;
    u8* hi = levels + SI_LEVEL_BYTES * (i + 1);
    const u32 up = static_cast<u32>(tl * pi->bsp / 20000) & 0xFFFF;
    // Replaces only the up half, as the down half was written by the previous pass.
    si_put32(lo + 8, (si_get32(lo + 8) & 0xFFFF0000u) | up);
    // The down threshold is measured over the higher level's own period, which is `pbsp` when that
    // level is the top one.
    const u32 b = i + 2 == n ? pi->pbsp : pi->bsp;
    const u32 down = static_cast<u32>(th * b / 20000) & 0xFFFF;
    // The maximum up value is provisional: the next pass overwrites it, and only the top level
    // keeps it.
    si_put32(hi + 8, down << 16 | 0xFFFF);
  }
  return 0;
}

// Brings up the hardware settings, then firmware and tables with the SMC stopped, then the SMC
// itself, and global power management near the end. A failure returns at once without undoing
// earlier steps.
int si_dpm_enable(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  zeduve_ps* boot = adev->pm.dpm.boot_ps;
  // The firmware and tables are about to be replaced, which must not happen under a running SMC.
  if (zeduve_si_is_smc_running(adev)) return -EINVAL;
  if (pi->voltage_control || pi->voltage_control_svi2)
    WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) | VOLT_PWRMGT_EN);
  if (pi->mvdd_control) pi->mvdd_split_frequency = 30000;
  if (pi->voltage_control || pi->voltage_control_svi2) {
    if (const int r = si_construct_voltage_tables(adev)) return fail("si_construct_voltage_tables failed\n", r);
  }
  // The result is ignored, so a failure here does not stop enable.
  if (pi->dynamic_ac_timing) (void)si_initialize_mc_reg_table(adev);
  if (pi->dynamic_ss && pi->sclk_ss)
    WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) | DYN_SPREAD_SPECTRUM_EN);
  if (pi->thermal_protection)
    WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) & ~THERMAL_PROTECTION_DIS);
  // Activity sample periods.
  const u32 xclk = adev->asic_funcs->get_xclk(adev);
  u32 bsu, pbsu;
  si_calculate_activity_parameters(xclk, pi->asi, &pi->bsp, &bsu);
  si_calculate_activity_parameters(xclk, pi->pasi, &pi->pbsp, &pbsu);
  // Count in the low 16 bits, exponent from bit 16 up, as the level records and `CG_BSP` take it.
  pi->dsp = (pi->bsp & 0xFFFF) | bsu << 16;
  pi->psp = (pi->pbsp & 0xFFFF) | pbsu << 16;
  WREG32(si_mmCG_BSP, pi->dsp);
  WREG32(si_mmCG_SSP, (RREG32(si_mmCG_SSP) & ~0xFFFFu) | 0x200);
  for (u32 i = 0; i < 15; ++i) {
    const u32 u = i == 0 ? 0x24 : 0x22;
    // The same value goes into two fields ten bits apart: 0x9024 for the first register, 0x8822
    // for the other 14.
    WREG32(si_mmCG_FFCT_0 + i, u << 10 | u);
  }
  WREG32(si_mmSCLK_PWRMGT_CNTL, RREG32(si_mmSCLK_PWRMGT_CNTL) & ~DYN_LIGHT_SLEEP_EN);
  WREG32(si_mmCG_TPC, 0x200);
  WREG32(si_mmCG_GIT, 200);
  WREG32(si_mmCG_DISPLAY_GAP_CNTL, (RREG32(si_mmCG_DISPLAY_GAP_CNTL) & ~(0xFu | 0xFu << 24)) | 0xF | 0xDu << 24);
  WREG32(si_mmCG_FTV, pi->vrc);
  // Firmware.
  zeduve_si_reset_smc(adev);
  // Reset and a stopped clock keep the SMC from executing while its code is loaded.
  zeduve_si_smc_clock(adev, false);
  if (const int r = zeduve_si_load_smc_ucode(adev, pi->sram_end)) return fail("si_upload_firmware failed\n", r);
  // Has to follow the upload, because the header is part of the loaded image. The table addresses
  // used by the steps below come from it.
  if (const int r = si_process_firmware_header(adev)) return fail("si_process_firmware_header failed\n", r);
  copy_arb_f0_to_f1(adev);
  if (const int r = si_init_smc_table(adev)) return fail("si_init_smc_table failed\n", r);
  if (const int r = si_init_smc_spll_table(adev)) return fail("si_init_smc_spll_table failed\n", r);
  if (const int r = init_arb_table_index(adev)) return fail("si_init_arb_table_index failed\n", r);
  if (pi->dynamic_ac_timing) {
    if (const int r = si_populate_mc_reg_table(adev, boot)) return fail("si_populate_mc_reg_table failed\n", r);
  }
  if (const int r = si_initialize_smc_cac_tables(adev)) return fail("si_initialize_smc_cac_tables failed\n", r);
  if (const int r = si_initialize_hardware_cac_manager(adev))
    return fail("si_initialize_hardware_cac_manager failed\n", r);
  if (const int r = si_initialize_smc_dte_tables(adev)) return fail("si_initialize_smc_dte_tables failed\n", r);
  if (const int r = si_populate_smc_tdp_limits(adev)) return fail("si_populate_smc_tdp_limits failed\n", r);
  if (const int r = si_populate_smc_tdp_limits_2(adev)) return fail("si_populate_smc_tdp_limits_2 failed\n", r);
  program_response_times(adev);
  if (pi->sclk_deep_sleep) {
    const u32 div = adev->asic_type == CHIP_VEZIZU && adev->rev_id == 0 ? 0x10 : 1;
    WREG32(si_mmMISC_CLK_CNTL, (RREG32(si_mmMISC_CLK_CNTL) & ~0xFFu) | div);
    WREG32(si_mmSCLK_MIN_DIV, RREG32(si_mmSCLK_MIN_DIV) | 0x200);
  }
  // The start vector must be in place before the reset is released, and the clock must run before
  // the first message can be answered.
  zeduve_si_program_jump_on_start(adev);
  zeduve_si_start_smc(adev);
  zeduve_si_smc_clock(adev, true);
  if (si_notify_smc_display_change(adev, false) != SI_SMC_RESULT_OK)
    return fail("si_notify_smc_display_change failed\n", -EINVAL);
  WREG32(si_mmSCLK_PWRMGT_CNTL, RREG32(si_mmSCLK_PWRMGT_CNTL) & ~SCLK_PWRMGT_OFF);
  WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) | GLOBAL_PWRMGT_EN);
  si_enable_auto_throttle_source(adev, 0, true);
  (void)si_thermal_start_thermal_controller(adev);
  // Records the boot state as current, so the first switch compares its UVD clocks and lane count
  // with it.
  si_update_current_ps(adev, boot);
  return 0;
}

// Switches from the current to the requested copy, which must have been stored beforehand.
// Containment and CAC are off during the change, and the state, register and timing tables are
// written between halt and resume. The current copy is not updated here.
int si_dpm_set_power_state(void* handle) {
  auto* adev = static_cast<zeduve_device*>(handle);
  si_power_info* pi = si_get_pi(adev);
  zeduve_ps* new_ps = &pi->requested_rps;
  zeduve_ps* old_ps = &pi->current_rps;
  if (const int r = si_restrict_performance_levels_before_switch(adev))
    return fail("si_restrict_performance_levels_before_switch failed\n", r);
  set_uvd_clocks_before(adev, new_ps, old_ps);
  if (const int r = si_enable_power_containment(adev, false)) return fail("si_enable_power_containment failed\n", r);
  if (const int r = si_enable_smc_cac(adev, false)) return fail("si_enable_smc_cac failed\n", r);
  if (const int r = si_halt_smc(adev)) return fail("si_halt_smc failed\n", r);
  if (const int r = si_upload_sw_state(adev, new_ps)) return fail("si_upload_sw_state failed\n", r);
  program_display_data(adev);
  if (pi->dynamic_ac_timing) {
    if (const int r = si_upload_mc_reg_table(adev, new_ps)) return fail("si_upload_mc_reg_table failed\n", r);
  }
  if (const int r = si_do_program_memory_timing_parameters(adev, new_ps, SI_MC_ARB_SET_DRIVER))
    return fail("si_program_memory_timing_parameters failed\n", r);
  // The width is read back after the change, so the SMC learns what the link really runs at rather
  // than what was asked for.
  if (lane_count(new_ps) != lane_count(old_ps)) {
    adev->asic_funcs->set_pcie_lanes(adev, static_cast<int>(lane_count(new_ps)));
    (void)si_write_smc_soft_register(adev, SI_SOFT_NON_ULV_PCIE_LINK_WIDTH,
                                     static_cast<u32>(adev->asic_funcs->get_pcie_lanes(adev)));
  }
  if (const int r = si_resume_smc(adev)) return fail("si_resume_smc failed\n", r);
  if (const int r = si_set_sw_state(adev)) return fail("si_set_sw_state failed\n", r);
  set_uvd_clocks_after(adev, new_ps, old_ps);
  if (const int r = si_enable_smc_cac(adev, true)) return fail("si_enable_smc_cac failed\n", r);
  if (const int r = si_enable_power_containment(adev, true)) return fail("si_enable_power_containment failed\n", r);
  // Runs last, since it restricts the levels once more and needs the new state already in SRAM for
  // its own switch.
  if (const int r = si_power_control_set_level(adev)) return fail("si_power_control_set_level failed\n", r);
  return 0;
}

// Undoes enable roughly in reverse. The messages to the SMC come before its reset, as it cannot
// answer afterwards. Failures are ignored so that the shutdown runs to its end.
void si_dpm_disable(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (!zeduve_si_is_smc_running(adev)) return;
  si_thermal_stop_thermal_controller(adev);
  WREG32(si_mmCG_FTV, 0);
  if (pi->thermal_protection) WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) | THERMAL_PROTECTION_DIS);
  (void)si_enable_power_containment(adev, false);
  (void)si_enable_smc_cac(adev, false);
  WREG32(si_mmCG_SPLL_SPREAD_SPECTRUM, RREG32(si_mmCG_SPLL_SPREAD_SPECTRUM) & ~1u);
  WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) & ~DYN_SPREAD_SPECTRUM_EN);
  si_enable_auto_throttle_source(adev, 0, false);
  WREG32(si_mmGENERAL_PWRMGT, RREG32(si_mmGENERAL_PWRMGT) & ~GLOBAL_PWRMGT_EN);
  (void)zeduve_si_send_msg_to_smc(adev, SI_MSG_ResetToDefaults);
  zeduve_si_reset_smc(adev);
  zeduve_si_smc_clock(adev, false);
  // Done after the reset, so the SMC no longer switches timing sets while F0 is being rewritten.
  force_switch_to_arb_f0(adev);
  // Keeps the record in step with the hardware for a later enable; the boot state may be absent
  // after an incomplete init.
  if (adev->pm.dpm.boot_ps) si_update_current_ps(adev, adev->pm.dpm.boot_ps);
}

}  // namespace orv
