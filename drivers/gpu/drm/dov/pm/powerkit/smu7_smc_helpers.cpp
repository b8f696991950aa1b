// The fan-table and MC-register-table steps shared by the SMU 7 managers.
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"

#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

// Holds the steps the SMU 7 generations have in common when they fill the firmware's tables: fan
// curve, standard voltages, clock words, arbiter timings and memory controller registers. Inputs
// come from the power tables, the BIOS and a snapshot of clock registers in the backend record;
// multi-byte results are converted to the SMC's byte order as they are stored. The memory register
// work runs in two stages: the init step builds a driver table and flags the registers that change
// between memory clocks, then the address and data steps pack just the flagged ones, in the same
// order. Message formats are passed in, so each manager logs under its own prefix.
u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
void wreg(pp_hwmgr* h, u32 reg, u32 v) { h->device->ops->write_register(h->device, reg, v); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }

}  // namespace

// --- Run-time patches -------------------------------------------------------------------

void smu7_rewrite_smc_field(pp_hwmgr* hwmgr, u32 addr, u32 value, u32 size) {
  // SMC memory is reached a whole word at a time, so a smaller field is patched by read, modify
  // and write, which keeps its neighbours. A field at 0x1006 is changed within the word at 0x1004,
  // and the unaligned address tells phm_set_field_to_u32 where in the word it lies. The field must
  // not cross a word boundary.
  const u32 aligned = addr & ~3u;
  const u32 word = phm_set_field_to_u32(addr, smu7_to_smc32(smc_rreg(hwmgr, aligned)), value, size);
  hwmgr->device->ops->write_ind_register(hwmgr->device, CGS_IND_REG__SMC, aligned, smu7_to_smc32(word));
}

// --- Manager record ---------------------------------------------------------------------

int smu7_init_manager_record(pp_hwmgr* hwmgr, u32 record_bytes) {
  void* priv = kzalloc(record_bytes, GFP_KERNEL);
  if (!priv) return -ENOMEM;
  // The record is attached before smu7_init runs, since that call receives nothing but the hwmgr.
  // On failure the pointer is cleared along with the free, so no later code finds a dangling
  // record; whatever the error was, the caller gets -EINVAL.
  hwmgr->smu_backend = priv;
  if (smu7_init(hwmgr)) {
    kfree(priv);
    hwmgr->smu_backend = nullptr;
    return -EINVAL;
  }
  return 0;
}

// --- Fan table -----------------------------------------------------------------------

bool smu7_build_fan_table(pp_hwmgr* hwmgr, u32 fan_table_start, smc_fan_table* out, const char* warn_fmt) {
  // Returns true only when the table was filled in. On false the output is untouched, and the
  // capability is off, so the fan code elsewhere stops relying on the firmware.
  if (!phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) return false;
  const u32 duty100 = smc_rreg(hwmgr, ci_ixCG_FDO_CTRL1) & 0xFF;
  // A missing table address, a missing fan or a full-duty count of 0 each rule out a curve.
  // Clearing the capability makes that decision last beyond this call.
  if (!fan_table_start || hwmgr->thermal_controller.no_fan || !duty100) {
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return false;
  }
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  const int t_diff1 = int(f.usTMed) - int(f.usTMin);
  const int t_diff2 = int(f.usTHigh) - int(f.usTMed);
  // The curve's temperatures come from the video BIOS: a curve that does
  // not rise cannot give its slopes.
  if (t_diff1 <= 0 || t_diff2 <= 0) {
    printk_ratelimited(warn_fmt, "Fan table temperatures do not rise; fan control left to the driver.");
    phm_cap_unset(hwmgr, phm_cap_microcode_fan_control);
    return false;
  }
  const int pwm_diff1 = int(f.usPWMMed) - int(f.usPWMMin);
  const int pwm_diff2 = int(f.usPWMHigh) - int(f.usPWMMed);
  // Slope in sixteenths of a duty step per degree, with 50 added to round the hundredths. With a
  // full duty of 200, a PWM rise of 3000 over 2500 gives 16 * 200 * 3000 / 2500 = 3840, and (50 +
  // 3840) / 100 = 38. The differences are signed, so a falling PWM gives a negative slope.
  const int slope1 = (50 + 16 * int(duty100) * pwm_diff1 / t_diff1) / 100;
  const int slope2 = (50 + 16 * int(duty100) * pwm_diff2 / t_diff2) / 100;
  const u32 xclk = hwmgr->adev->asic_funcs->get_xclk(hwmgr->adev);
  smc_fan_table& t = *out;
  t = {};
  t.fdo_mode = 0;
  // The curve's temperatures are in hundredths of a degree and are rounded to whole ones: 4050
  // becomes 41.
  t.temp_min = smu7_to_smc16(u16((50 + f.usTMin) / 100));
  t.temp_med = smu7_to_smc16(u16((50 + f.usTMed) / 100));
  t.temp_max = smu7_to_smc16(u16((50 + f.usTMax) / 100));
  t.slope1 = smu7_to_smc16(u16(slope1));
  t.slope2 = smu7_to_smc16(u16(slope2));
  // PWM values are in hundredths of a percent, hence the 10000: a minimum of 2000 with a full duty
  // of 200 gives 40.
  t.fdo_min = smu7_to_smc16(u16(u32(f.usPWMMin) * duty100 / 10000));
  t.hys_up = smu7_to_smc16(1);
  t.hys_down = smu7_to_smc16(f.ucTHyst);
  t.hys_slope = smu7_to_smc16(1);
  t.temp_resp_lim = smu7_to_smc16(5);
  // The product of delay and clock can pass 32 bits, so it is formed in 64 and narrowed after the
  // division.
  t.refresh_period = smu7_to_smc32(u32(u64{f.ulCycleDelay} * xclk / 1600));
  t.fdo_max = smu7_to_smc16(u16(duty100));
  t.temp_src = u8(smc_rreg(hwmgr, ci_ixCG_MULT_THERMAL_CTRL) >> 20);
  return true;
}

// --- Standard voltages of a VDDC level --------------------------------------------------

int smu7_std_voltage_sidd(pp_hwmgr* hwmgr, u16 voltage, u16* hi, u16* lo, const smu7_sidd_rules& rules) {
  *hi = *lo = u16(voltage * 4);
  // Both outputs already hold the plain voltage times 4, 3600 for 900, so each early return below
  // leaves usable values, the error return included.
  const phm_clock_voltage_dependency_table* dep = hwmgr->vddc_dependency_on_sclk;
  if (!dep) {
    printk_ratelimited(rules.missing_fmt, "The SCLK/VDDC Dependency Table does not exist.");
    return -EINVAL;
  }
  const phm_cac_leakage_table* cac = hwmgr->cac_leakage_table;
  // Depending on the rules, an empty leakage table is reported here as missing or goes on to the
  // lookup, where the count check catches it. Both ways end with the plain voltage.
  if (!cac || (rules.empty_cac_is_none && !cac->count)) {
    printk(rules.info_fmt, "CAC Leakage Table does not exist, using vddc.");
    return 0;
  }
  // First a record of the level's own voltage, then the first one above it.
  u32 i = dep->count;
  bool second = false;
  for (u32 k = 0; k < dep->count; k++)
    if (dep->entries[k].v == voltage) {
      i = k;
      break;
    }
  // Without an exact match, the first record at or above the voltage is taken, which is the
  // nearest one if the table ascends. With records of 800, 900 and 1000, a voltage of 850 lands on
  // index 1.
  if (i == dep->count) {
    second = true;
    for (u32 k = 0; k < dep->count; k++)
      if (dep->entries[k].v >= voltage) {
        i = k;
        break;
      }
  }
  // The count check also protects the clamp below, where count - 1 would wrap for an empty table.
  if (i == dep->count || !cac->count) {
    printk(rules.info_fmt, "Unable to get std_vddc from SCLK/VDDC Dependency Table, using vddc.");
    return 0;
  }
  // The index found in the dependency table is used directly in the leakage table, so row i of one
  // belongs to row i of the other. A shorter leakage table gives its last record for the indexes
  // past its end.
  if (i >= cac->count) {
    printk(rules.info_fmt,
           second ? "Index from SCLK/VDDC Dependency Table exceeds the CAC Leakage Table index in second look up, "
                    "using maximum index from CAC table."
                  : "Index from SCLK/VDDC Dependency Table exceeds the CAC Leakage Table index, using maximum index "
                    "from CAC table.");
    i = cac->count - 1;
  }
  const phm_cac_leakage_record& e = cac->entries[i];
  *lo = u16((rules.evv_records ? e.vddc1 : e.vddc) * 4);
  *hi = u16((rules.evv_records ? e.vddc2 : e.leakage) * 4);
  return 0;
}

// --- ACPI levels ------------------------------------------------------------------------

void smu7_ci_acpi_clock_words(const smu7_hwmgr* d, ci_smc_acpi_level* a, ci_smc_memory_level* m) {
  // The words start from the saved register snapshot, not from live registers, and the snapshot
  // itself is not changed. Most are copied as they are; the exceptions clear or set a few control
  // bits for this level.
  const u32* s = d->clock_registers;
  a->cg_spll_func_cntl = smu7_to_smc32((s[SMU7_CLK_SPLL_FUNC_CNTL] & ~0x2u) | 0x1u);
  a->cg_spll_func_cntl_2 = smu7_to_smc32((s[SMU7_CLK_SPLL_FUNC_CNTL_2] & ~0x1FFu) | 4);
  a->cg_spll_func_cntl_3 = smu7_to_smc32(s[SMU7_CLK_SPLL_FUNC_CNTL_3]);
  a->cg_spll_func_cntl_4 = smu7_to_smc32(s[SMU7_CLK_SPLL_FUNC_CNTL_4]);
  a->spll_spread_spectrum = smu7_to_smc32(s[SMU7_CLK_SPLL_SPREAD_SPECTRUM]);
  a->spll_spread_spectrum2 = smu7_to_smc32(s[SMU7_CLK_SPLL_SPREAD_SPECTRUM_2]);
  m->dll_cntl = smu7_to_smc32(s[SMU7_CLK_DLL_CNTL] & ~0x3000000u);
  // Bits 8 and 9 cleared here are the pair that smu7_ci_mpll_words sets for a running DLL, so this
  // level has the DLL off.
  m->mclk_pwrmgt_cntl = smu7_to_smc32((s[SMU7_CLK_MCLK_PWRMGT_CNTL] & ~0x300u) | 0x30000u);
  m->mpll_func_cntl = smu7_to_smc32(s[SMU7_CLK_MPLL_FUNC_CNTL]);
  m->mpll_func_cntl_1 = smu7_to_smc32(s[SMU7_CLK_MPLL_FUNC_CNTL_1]);
  m->mpll_func_cntl_2 = smu7_to_smc32(s[SMU7_CLK_MPLL_FUNC_CNTL_2]);
  m->mpll_ad_func_cntl = smu7_to_smc32(s[SMU7_CLK_MPLL_AD_FUNC_CNTL]);
  m->mpll_dq_func_cntl = smu7_to_smc32(s[SMU7_CLK_MPLL_DQ_FUNC_CNTL]);
  m->mpll_ss = smu7_to_smc32(s[SMU7_CLK_MPLL_SS1]);
  m->mpll_ss2 = smu7_to_smc32(s[SMU7_CLK_MPLL_SS2]);
}

// --- ULV -------------------------------------------------------------------------------

int smu7_ulv_voltage_offset(pp_hwmgr* hwmgr, const char* warn_fmt, bool* have, u32* offset) {
  *have = false;
  *offset = 0;
  u32 response = 0, ulv = 0;
  const int r = pp_tables_get_response_times(hwmgr, &response, &ulv);
  if (r) {
    printk_ratelimited(warn_fmt, "can not get ULV voltage value");
    return r;
  }
  // A ULV voltage of 0 means the board has none. Support is then switched off in the backend
  // record and the call still succeeds, with *have left false.
  if (!ulv) {
    smu7_priv(hwmgr)->ulv_supported = false;
    return 0;
  }
  // Without a first SCLK/VDDC record there is no voltage to lower.
  const phm_clock_voltage_dependency_table* dep = hwmgr->vddc_dependency_on_sclk;
  // The offset is how far ULV lies below the first record: 900 against 800 gives 100. If the first
  // voltage is not above the ULV one, or there is no record, the offset is 0 rather than an
  // unsigned wrap.
  const u32 first = dep && dep->count ? dep->entries[0].v : 0;
  *have = true;
  *offset = first > ulv ? first - ulv : 0;
  return 0;
}

// --- Graphics levels --------------------------------------------------------------------

void smu7_engine_spread_words(pp_hwmgr* hwmgr, u32 clock, const atomctrl_sclk_dividers_vi& div, u32* ss_out,
                              u32* ss2_out) {
  // Both outputs are always written. Without the capability, without BIOS data or with a step of 0
  // they are the snapshot words unchanged.
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  u32 ss = d->clock_registers[SMU7_CLK_SPLL_SPREAD_SPECTRUM];
  u32 ss2 = d->clock_registers[SMU7_CLK_SPLL_SPREAD_SPECTRUM_2];
  if (phm_cap_enabled(hwmgr, phm_cap_engine_spread_spectrum)) {
    // The BIOS is asked with the clock before the post divider, which is the requested clock
    // multiplied by it.
    atomctrl_ss_info info{};
    if (!atomctrl_engine_clock_ss(hwmgr, clock * div.uc_pll_post_div, &info)) {
      // The rate comes from the BIOS: without one there is no modulation.
      const u32 den = (u32(div.uc_pll_ref_div) + 1) * info.speed_spectrum_rate;
      // With a reference clock of 10000, a reference divider field of 1 and a rate of 500, the
      // divisor is 1000 and clk_s is 50. A feedback divider of 1000000 and a percentage of 25 then
      // give clk_v = 100000000 / 500000 = 200.
      const u32 clk_s = den ? atomctrl_reference_clock(hwmgr) * 5 / den : 0;
      // A large divisor can also bring clk_s down to 0; the check keeps it out of the division
      // below.
      if (clk_s) {
        const u32 fb = div.ul_fb_div & 0x3FFFFFF;
        // In 64 bits: the BIOS percentage times the divider passes 32.
        const u32 clk_v = u32(u64(4) * info.speed_spectrum_percentage * fb / (u64(clk_s) * 10000));
        // clk_s goes into bits 4 to 15 together with the enable bit, and clk_v into the low 26
        // bits of the second word. The remaining snapshot bits are kept.
        ss = (ss & ~0xFFF0u) | ((clk_s << 4) & 0xFFF0u) | CG_SPLL_SPREAD_SPECTRUM__SSEN;
        ss2 = (ss2 & ~0x3FFFFFFu) | (clk_v & 0x3FFFFFFu);
      }
    }
  }
  *ss_out = ss;
  *ss2_out = ss2;
}

// --- Memory levels ----------------------------------------------------------------------

bool smu7_mclk_dll_on(pp_hwmgr* hwmgr, u32 mclk, bool gddr5, bool dll_default_on) {
  // Above a memory clock of 40000, GDDR5 follows the caller's default. Otherwise bit 1 of a mode
  // register decides: for GDDR5 the frequency ratio is compared with bits 16 to 19 of MISC7 to
  // pick MISC6 or MISC5, while other memory types always read MISC5.
  if (gddr5 && mclk > 40000) return dll_default_on;
  if (gddr5)
    return ci_get_mclk_frequency_ratio(mclk, true) < ((rreg(hwmgr, ci_mmMC_SEQ_MISC7) >> 16) & 0xF)
               ? (rreg(hwmgr, ci_mmMC_SEQ_MISC6) >> 1) & 1
               : (rreg(hwmgr, ci_mmMC_SEQ_MISC5) >> 1) & 1;
  return (rreg(hwmgr, ci_mmMC_SEQ_MISC5) >> 1) & 1;
}

void smu7_ci_mpll_words(const smu7_hwmgr* d, const atomctrl_mpll_params& p, bool dll_on, u32 ss1, u32 ss2,
                        ci_smc_memory_level* l) {
  const u32* s = d->clock_registers;
  const u32 post = p.mpll_post_divider & 0x7;
  // The feedback divider packs its integer part in the low 12 bits and its fraction in the next
  // 12. The value 0x800032 splits into 0x032 and 0x800, which are placed at bits 16 and 4 of the
  // MPLL_FUNC_CNTL_1 word.
  const u32 fb_int = p.mpll_fb_divider & 0xFFF, fb_frac = (p.mpll_fb_divider >> 12) & 0xFFF;
  u32 dq = s[SMU7_CLK_MPLL_DQ_FUNC_CNTL];
  // Just GDDR5 takes the post divider and clock select in the DQ word; other memory keeps the
  // snapshot value.
  if (d->is_gddr5) dq = (dq & ~0x17u) | post | (p.yclk_sel & 1) << 4;
  l->mpll_func_cntl = smu7_to_smc32((s[SMU7_CLK_MPLL_FUNC_CNTL] & 0xF00FFFFFu) | (p.bw_ctrl & 0xFF) << 20);
  l->mpll_func_cntl_1 =
      smu7_to_smc32((s[SMU7_CLK_MPLL_FUNC_CNTL_1] & 0xF000000Cu) | fb_int << 16 | fb_frac << 4 | (p.vco_mode & 0x3));
  l->mpll_func_cntl_2 = smu7_to_smc32(s[SMU7_CLK_MPLL_FUNC_CNTL_2]);
  l->mpll_ad_func_cntl = smu7_to_smc32((s[SMU7_CLK_MPLL_AD_FUNC_CNTL] & ~0x7u) | post);
  l->mpll_dq_func_cntl = smu7_to_smc32(dq);
  // The mask 0x31F clears the five speed bits and the two DLL enable bits together, so no setting
  // from the snapshot survives in them.
  l->mclk_pwrmgt_cntl =
      smu7_to_smc32((s[SMU7_CLK_MCLK_PWRMGT_CNTL] & ~0x31Fu) | (p.dll_speed & 0x1F) | (dll_on ? 0x300u : 0u));
  l->dll_cntl = smu7_to_smc32(s[SMU7_CLK_DLL_CNTL]);
  // The spread-spectrum words come from the caller, who may have modulated them, and not from the
  // snapshot.
  l->mpll_ss = smu7_to_smc32(ss1);
  l->mpll_ss2 = smu7_to_smc32(ss2);
}

int smu7_dependency_voltage(const phm_clock_voltage_dependency_table* t, u32 clock, u32* voltage) {
  // A missing or empty table is an error and leaves *voltage unwritten.
  if (!t || !t->count) return -EINVAL;
  // Takes the first record whose clock is high enough, so the table has to ascend. With clocks of
  // 30000, 60000 and 90000, a request for 45000 gets the voltage of the 60000 record, and 100000
  // falls through to the last one.
  for (u32 i = 0; i < t->count; i++)
    if (t->entries[i].clk >= clock) {
      *voltage = t->entries[i].v;
      return 0;
    }
  *voltage = t->entries[t->count - 1].v;
  return 0;
}

// The result is the index of the first limit strictly above the clock. With limits of 30000 and
// 60000, a clock of 20000 gives 0 and 30000 gives 1. Without phase shedding, without a table or
// beyond the last limit the answer is 1.
u32 smu7_vddc_phases(const pp_hwmgr* hwmgr, u32 clock, bool memory) {
  const phm_phase_shedding_limits_table* t = hwmgr->vddc_phase_shed_limits_table;
  if (!static_cast<const smu7_hwmgr*>(hwmgr->backend)->vddc_phase_shed_control || !t) return 1;
  for (u32 i = 0; i < t->count; i++)
    if ((memory ? t->entries[i].mclk : t->entries[i].sclk) > clock) return i;
  return 1;
}

// --- Memory arbiter timings -----------------------------------------------------------

int smu7_read_arb_timings(pp_hwmgr* hwmgr, u32 sclk_levels, u32 mclk_levels, const char* warn_fmt,
                          void (*store)(void* ctx, u32 i, u32 j, const smu7_arb_words& words), void* ctx) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  for (u32 i = 0; i < sclk_levels; i++)
    for (u32 j = 0; j < mclk_levels; j++) {
      // The BIOS computes the timings straight into the arbiter registers, and they are read back
      // from there. Each pair overwrites the one before, so its words must be stored before the
      // loop moves on.
      const int r =
          atomctrl_program_dram_timings(hwmgr, d->dpm_table.sclk.levels[i].value, d->dpm_table.mclk.levels[j].value);
      // Stops at the first failing pair; the pairs before it have already been handed to store.
      if (r) {
        printk_ratelimited(warn_fmt, "Error calling VBIOS to set DRAM_TIMING.");
        return r;
      }
      smu7_arb_words w;
      w.dram_timing = rreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING);
      w.dram_timing2 = rreg(hwmgr, smu7_mmMC_ARB_DRAM_TIMING2);
      w.burst_time = rreg(hwmgr, smu7_mmMC_ARB_BURST_TIME);
      store(ctx, i, j, w);
    }
  return 0;
}

// --- MC register table ----------------------------------------------------------------

namespace {

constexpr u32 kVramTypeGddr5 = 5;

// Registers whose value the low-power shadow takes: {register, shadow}.
constexpr u16 kShadows[][2] = {
    {ci_mmMC_SEQ_RAS_TIMING, ci_mmMC_SEQ_RAS_TIMING_LP},     {ci_mmMC_SEQ_CAS_TIMING, ci_mmMC_SEQ_CAS_TIMING_LP},
    {ci_mmMC_SEQ_D8E, ci_mmMC_SEQ_D8E_LP},                   {ci_mmMC_SEQ_D83, ci_mmMC_SEQ_D83_LP},
    {ci_mmMC_SEQ_D85, ci_mmMC_SEQ_D85_LP},                   {ci_mmMC_SEQ_D81, ci_mmMC_SEQ_D81_LP},
    {ci_mmMC_SEQ_D8C, ci_mmMC_SEQ_D8C_LP},                   {ci_mmMC_SEQ_D8A, ci_mmMC_SEQ_D8A_LP},
    {ci_mmMC_SEQ_MISC_TIMING, ci_mmMC_SEQ_MISC_TIMING_LP},   {ci_mmMC_SEQ_MISC_TIMING2, ci_mmMC_SEQ_MISC_TIMING2_LP},
    {ci_mmMC_PMG_CMD_EMRS, ci_mmMC_SEQ_PMG_CMD_EMRS_LP},     {ci_mmMC_PMG_CMD_MRS, ci_mmMC_SEQ_PMG_CMD_MRS_LP},
    {ci_mmMC_PMG_CMD_MRS1, ci_mmMC_SEQ_PMG_CMD_MRS1_LP},     {ci_mmMC_SEQ_RD_CTL_D1, ci_mmMC_SEQ_RD_CTL_D1_LP},
    {ci_mmMC_SEQ_WR_CTL_D0, ci_mmMC_SEQ_WR_CTL_D0_LP},       {ci_mmMC_SEQ_PMG_DVS_CTL, ci_mmMC_SEQ_PMG_DVS_CTL_LP},
    {ci_mmMC_SEQ_RD_CTL_D0, ci_mmMC_SEQ_RD_CTL_D0_LP},       {ci_mmMC_SEQ_PMG_DVS_CMD, ci_mmMC_SEQ_PMG_DVS_CMD_LP},
    {ci_mmMC_SEQ_PMG_TIMING, ci_mmMC_SEQ_PMG_TIMING_LP},     {ci_mmMC_SEQ_WR_CTL_2, ci_mmMC_SEQ_WR_CTL_2_LP},
};

// A register without a separate shadow is its own shadow, so s0 ends up filled for the whole
// table.
u16 shadow_of(u16 reg) {
  for (const auto& s : kShadows)
    if (s[0] == reg) return s[1];
  return reg;
}

// The number of elements of an array member.
template <class T, u32 N>
constexpr u32 extent(const T (&)[N]) {
  return N;
}

// The warnings are printed outside the templates: a rate-limit state in a
// template would sit in a data section of its own, which the machine model
// cannot put back between machines.
int invalid_vram_info(const char* warn_fmt) {
  printk_ratelimited(warn_fmt, "Invalid VramInfo table.");
  return -EINVAL;
}

int refuse_addresses(const char* warn_fmt, const char* failed_msg) {
  printk_ratelimited(warn_fmt, "Index of mc_reg_table->address[] array out of boundary");
  printk_ratelimited(warn_fmt, failed_msg);
  return -EINVAL;
}

template <class Table>
int copy_vbios_table(const atomctrl_mc_reg_table& from, Table* to, const char* warn_fmt) {
  // Both counts come from the BIOS and are checked against the destination's arrays before
  // anything is written, so a refused table leaves the destination as it was.
  if (from.last > extent(to->mc_reg_address) || from.num_entries > extent(to->mc_reg_table_entry))
    return invalid_vram_info(warn_fmt);
  for (u32 i = 0; i < from.last; i++) to->mc_reg_address[i].s1 = from.mc_reg_address[i].s1;
  to->last = from.last;
  for (u32 j = 0; j < from.num_entries; j++) {
    to->mc_reg_table_entry[j].mclk_max = from.mc_reg_table_entry[j].mclk_max;
    for (u32 i = 0; i < from.last; i++) to->mc_reg_table_entry[j].mc_data[i] = from.mc_reg_table_entry[j].mc_data[i];
  }
  to->num_entries = from.num_entries;
  return 0;
}

// Registers the firmware needs besides the BIOS's, derived from the
// memory-mode registers, appended behind them.
template <class Table>
int set_special_registers(pp_hwmgr* hwmgr, Table* t, bool gddr5, const char* warn_fmt) {
  const u32 max_regs = extent(t->mc_reg_address);
  u32 j = t->last;
  // The scan covers the BIOS's registers alone. Its bound is fixed before anything is appended, so
  // the added registers are not examined in turn.
  const u32 regs = t->last;
  auto append = [&](u16 reg, u16 shadow, auto value_of) {
    // False means the table is full. The && chains below then stop, and t->last keeps its old
    // value, so a partial set is not counted as part of the table.
    if (j >= max_regs) return false;
    t->mc_reg_address[j].s1 = reg;
    t->mc_reg_address[j].s0 = shadow;
    for (u32 k = 0; k < t->num_entries; k++) t->mc_reg_table_entry[k].mc_data[j] = value_of(k);
    j++;
    return true;
  };
  for (u32 i = 0; i < regs; i++) {
    // A table with no free slot is refused even if the register at hand would add nothing.
    if (j >= max_regs) return invalid_vram_info(warn_fmt);
    auto data = [&](u32 k) { return t->mc_reg_table_entry[k].mc_data[i]; };
    bool ok = true;
    // One MISC1 value feeds two command registers: 0x12345678 puts 0x1234 in the low half of EMRS
    // and 0x5678 in that of MRS. The high halves come from the live registers. Memory other than
    // GDDR5 also gets bit 0x100 in MRS, making it 0x5778, and a third register that is its own
    // shadow.
    if (t->mc_reg_address[i].s1 == ci_mmMC_SEQ_MISC1) {
      const u32 emrs = rreg(hwmgr, ci_mmMC_PMG_CMD_EMRS) & 0xFFFF0000u;
      const u32 mrs = rreg(hwmgr, ci_mmMC_PMG_CMD_MRS) & 0xFFFF0000u;
      ok = append(ci_mmMC_PMG_CMD_EMRS, ci_mmMC_SEQ_PMG_CMD_EMRS_LP, [&](u32 k) { return emrs | data(k) >> 16; }) &&
           append(ci_mmMC_PMG_CMD_MRS, ci_mmMC_SEQ_PMG_CMD_MRS_LP,
                  [&](u32 k) { return mrs | (data(k) & 0xFFFF) | (gddr5 ? 0u : 0x100u); }) &&
           (gddr5 || append(ci_mmMC_PMG_AUTO_CMD, ci_mmMC_PMG_AUTO_CMD, [&](u32 k) { return data(k) >> 16; }));
    } else if (t->mc_reg_address[i].s1 == ci_mmMC_SEQ_RESERVE_M) {
      const u32 mrs1 = rreg(hwmgr, ci_mmMC_PMG_CMD_MRS1) & 0xFFFF0000u;
      ok = append(ci_mmMC_PMG_CMD_MRS1, ci_mmMC_SEQ_PMG_CMD_MRS1_LP, [&](u32 k) { return mrs1 | (data(k) & 0xFFFF); });
    }
    if (!ok) return invalid_vram_info(warn_fmt);
  }
  t->last = u8(j);
  return 0;
}

template <class Table>
void set_valid_flags(Table* t) {
  // A register is flagged when its value differs between two neighbouring entries; one that stays
  // the same at each memory clock need not be sent. Values of 0x10, 0x10 and 0x20 set the flag at
  // the last pair, and a single entry flags nothing. Bits are only added, so validflag must start
  // at 0.
  for (u32 i = 0; i < t->last; i++)
    for (u32 j = 1; j < t->num_entries; j++)
      if (t->mc_reg_table_entry[j - 1].mc_data[i] != t->mc_reg_table_entry[j].mc_data[i]) {
        t->validflag = u16(t->validflag | 1u << i);
        break;
      }
}

}  // namespace

// Builds the driver's table from the BIOS's. The shadows first take the live register values, then
// the BIOS table is copied and completed with shadows and derived registers. The flags come last,
// so that they cover the derived registers too. A failing step skips those after it, and the
// temporary table is freed on either outcome.
template <class Table>
int smu7_init_mc_reg_table(pp_hwmgr* hwmgr, Table* t, u8 module, bool gddr5, const char* warn_fmt) {
  auto* table = static_cast<atomctrl_mc_reg_table*>(kzalloc(sizeof(atomctrl_mc_reg_table), GFP_KERNEL));
  if (!table) return -ENOMEM;
  for (const auto& s : kShadows) wreg(hwmgr, s[1], rreg(hwmgr, s[0]));
  int r = atomctrl_init_mc_reg_table(hwmgr, module, table);
  if (!r) r = copy_vbios_table(*table, t, warn_fmt);
  if (!r) {
    for (u32 i = 0; i < t->last; i++) t->mc_reg_address[i].s0 = shadow_of(t->mc_reg_address[i].s1);
    r = set_special_registers(hwmgr, t, gddr5, warn_fmt);
  }
  if (!r) set_valid_flags(t);
  kfree(table);
  return r;
}

int smu7_init_ci_mc_reg_table(pp_hwmgr* hwmgr, ci_mc_reg_table* t, const char* warn_fmt) {
  // The module number is the upper half of the scratch register. Limiting it to 0xFF matters,
  // because a plain cast would turn 0x101 into module 1 and pick another module's timings.
  const u32 module = rreg(hwmgr, ci_mmBIOS_SCRATCH_4) >> 16;
  // A module number past what one byte names is no module of the BIOS.
  return smu7_init_mc_reg_table(hwmgr, t, u8(module > 0xFF ? 0xFF : module),
                                hwmgr->adev->gmc.vram_type == kVramTypeGddr5, warn_fmt);
}

template <class Table, class Address>
int smu7_ci_mc_reg_addresses(const Table& t, Address* out, u32 capacity, u8* count, const char* warn_fmt,
                             const char* failed_msg) {
  u32 n = 0;
  const u32 max_regs = extent(t.mc_reg_address);
  const u32 regs = t.last < max_regs ? t.last : max_regs;
  // Flagged registers are packed without gaps: flags 0b1011 put registers 0, 1 and 3 into slots 0,
  // 1 and 2. smu7_ci_mc_reg_data_set walks the flags in the same order, and the firmware pairs the
  // two by slot, so a change here must be made there as well.
  for (u32 k = 0; k < regs; k++) {
    if (!(t.validflag & (1u << k))) continue;
    // Running out of slots refuses the whole list, and *count is not written.
    if (n >= capacity) return refuse_addresses(warn_fmt, failed_msg);
    out[n].s0 = smu7_to_smc16(t.mc_reg_address[k].s0);
    out[n].s1 = smu7_to_smc16(t.mc_reg_address[k].s1);
    n++;
  }
  *count = u8(n);
  return 0;
}

template <class Table>
void smu7_ci_mc_reg_data_set(const Table& t, u32 mclk, u32 out[CI_MAX_MC_REGISTERS]) {
  const u32 max_regs = extent(t.mc_reg_address);
  const u32 max_entries = extent(t.mc_reg_table_entry);
  // All slots are zeroed first, so those past the packed values, or the whole set when the table
  // has no entries, hold 0.
  for (u32 k = 0; k < max_regs; k++) out[k] = 0;
  const u32 entries = t.num_entries < max_entries ? t.num_entries : max_entries;
  if (!entries) return;
  // The last entry is the fallback for a clock above every limit. With limits of 40000, 80000 and
  // 125000, a clock of 60000 selects entry 1 and 150000 entry 2.
  u32 e = entries - 1;
  for (u32 i = 0; i < entries; i++)
    if (mclk <= t.mc_reg_table_entry[i].mclk_max) {
      e = i;
      break;
    }
  const u32 regs = t.last < max_regs ? t.last : max_regs;
  u32 slot = 0;
  for (u32 k = 0; k < regs; k++)
    if (t.validflag & (1u << k)) out[slot++] = smu7_to_smc32(t.mc_reg_table_entry[e].mc_data[k]);
}

// The generations whose driver tables take these steps.
static_assert(VIVUR_MAX_MC_REGISTERS == CI_MAX_MC_REGISTERS);
// The template bodies live in this source file, so other sources can link only against the table
// types instantiated here. A further table type needs its own lines.
template int smu7_ci_mc_reg_addresses(const ci_mc_reg_table&, ci_smc_mc_register_address*, u32, u8*, const char*,
                                      const char*);
template int smu7_ci_mc_reg_addresses(const vivur_mc_reg_table&, vivur_smc_mc_register_address*, u32, u8*,
                                      const char*, const char*);
template void smu7_ci_mc_reg_data_set(const ci_mc_reg_table&, u32, u32*);
template void smu7_ci_mc_reg_data_set(const vivur_mc_reg_table&, u32, u32*);
template int smu7_init_mc_reg_table(pp_hwmgr*, ci_mc_reg_table*, u8, bool, const char*);
template int smu7_init_mc_reg_table(pp_hwmgr*, vivur_mc_reg_table*, u8, bool, const char*);

}  // namespace orv::pk
