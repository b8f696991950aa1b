// The build of the Vuzera SMC tables: voltage tables, ULV block, link,
// graphics, memory and ACPI levels, the memory-arbiter table, boot levels,
// power-tune fields and regulator settings, then the upload with the ULV
// block, the MC register table and the power-tune fuses; and the rebuilds
// the back end asks for after clock changes.  Every multi-byte field of the
// images is kept in SMC byte order, except the two ACPI phase counts, which
// the firmware reads in host order.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vuzera_smu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

// Builds the SMC's tables as big-endian images in the manager record and copies them into SMC RAM.
// vuzera_init_smc_table runs the whole sequence, taking clocks and voltages from the back end's
// DPM tables, the dependency tables and the VBIOS. The graphics, memory and arbiter builders
// upload their own part, so they can also run alone after a clock change. The table addresses must
// already have been read from the firmware header, and the MC register list set up by
// vuzera_initialize_mc_reg_table. Link levels come before graphics levels, which need the PCIe
// mask they produce.
constexpr char kWarnFormat[] = "\0014zeduve: %s\n";
// The text is passed as an argument, not as the format, so a percent sign in it prints as it
// stands. The same format goes to the common helpers, which keeps their warnings alike.
#define VUZERA_WARN(msg) printk_ratelimited(kWarnFormat, msg)

void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }

vuzera_smumgr* priv_of(pp_hwmgr* h) { return static_cast<vuzera_smumgr*>(h->smu_backend); }

// Images are uploaded through here, which hands the end of SMC RAM to the copy as its limit.
int copy_to_smc(pp_hwmgr* h, u32 addr, const void* src, u32 bytes) {
  return smu7_copy_bytes_to_smc(h, addr, static_cast<const u8*>(src), bytes, SMU7_SMC_RAM_END);
}

u32 min_u32(u32 a, u32 b) { return a < b ? a : b; }


// Stands in when the board has no CAC/TDP table: the power limits then come out as 0 and callers
// need no null test.
constinit const phm_cac_tdp_limits kNoLimits = {};
const phm_cac_tdp_limits& limits_of(const pp_hwmgr* h) { return h->dyn_cac_dtp_table ? *h->dyn_cac_dtp_table : kNoLimits; }

// The levels the SMC's arrays hold.
u32 sclk_levels(const smu7_hwmgr* d) { return min_u32(d->dpm_table.sclk.count, VUZERA_MAX_GRAPHICS_LEVELS); }
// A longer driver table is cut, not refused: six memory clocks give four levels. The same bound
// keeps the MC data sets and the arbiter columns inside their arrays.
u32 mclk_levels(const smu7_hwmgr* d) { return min_u32(d->dpm_table.mclk.count, VUZERA_MAX_MEMORY_LEVELS); }
// The PCIe level count; entry count + 1 (the boot entry) must fit too.
u32 pcie_levels(const smu7_hwmgr* d) { return min_u32(d->dpm_table.pcie_speed.count, VUZERA_MAX_LINK_LEVELS - 1); }

// --- Voltage tables ----------------------------------------------------------------

// The standard voltages of a VDDC level: the leakage records' vddc1/vddc2
// always, and a CAC table without records only ends the look-up.
int std_voltage_sidd(pp_hwmgr* h, u16 vddc, u16* hi, u16* lo) {
  constexpr smu7_sidd_rules kRules = {
      .missing_fmt = kWarnFormat,
      .info_fmt = kWarnFormat,
      .evv_records = true,
      .empty_cac_is_none = false,
  };
  return smu7_std_voltage_sidd(h, vddc, hi, lo, kRules);
}

void populate_voltage_tables(pp_hwmgr* h, vuzera_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  // The clamp covers both the count and the loop, so the image can't claim more entries than
  // vddc_table holds.
  const u32 vddc = min_u32(d->vddc_voltage_table.count, VUZERA_MAX_VDDC_LEVELS);
  tab->vddc_count = smu7_to_smc32(vddc);
  for (u32 i = 0; i < vddc; i++) {
    const atomctrl_voltage_table_entry& e = d->vddc_voltage_table.entries[i];
    ci_smc_voltage_level& l = tab->vddc_table[i];
    u16 hi = 0, lo = 0;
    if (std_voltage_sidd(h, e.value, &hi, &lo)) {
      VUZERA_WARN("do not populate SMC VDDC voltage table");
      VUZERA_WARN("can not populate VDDC voltage table to SMC");
      break;
    }
    // Stored in 0.25 mV steps: 900 mV becomes 3600, 0x0E10. In 16 bits this holds up to 16383 mV.
    l.voltage = smu7_to_smc16(u16(e.value * 4));
    l.std_voltage_hi_sidd = smu7_to_smc16(hi);
    l.std_voltage_lo_sidd = smu7_to_smc16(lo);
    // The pattern matters only when GPIO pins select the voltage; under other kinds of control it
    // is written as 0.
    l.smio = d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_GPIO ? u8(e.smio_low) : 0;
  }
  // The other rails carry their voltage and GPIO pattern only.
  auto other = [&](const atomctrl_voltage_table& vt, u32 control, ci_smc_voltage_level* out, u32 max) {
    // The clamped count is returned as well, so the count in the image matches the entries
    // written.
    const u32 n = min_u32(vt.count, max);
    for (u32 i = 0; i < n; i++) {
      out[i].voltage = smu7_to_smc16(u16(vt.entries[i].value * 4));
      out[i].smio = control == SMU7_VOLTAGE_CONTROL_BY_GPIO ? u8(vt.entries[i].smio_low) : 0;
    }
    return n;
  };
  tab->vddci_count = smu7_to_smc32(other(d->vddci_voltage_table, d->vddci_control, tab->vddci_table,
                                         VUZERA_MAX_VDDCI_LEVELS));
  tab->mvdd_count = smu7_to_smc32(other(d->mvdd_voltage_table, d->mvdd_control, tab->mvdd_table,
                                        VUZERA_MAX_MVDD_LEVELS));
}

// --- ULV and link levels -----------------------------------------------------------

int populate_ulv_state(pp_hwmgr* h, vuzera_smc_ulv_settings* ulv) {
  bool have = false;
  u32 offset = 0;
  const int r = smu7_ulv_voltage_offset(h, kWarnFormat, &have, &offset);
  // Having no offset is not an error: the block stays as the caller cleared it and the build goes
  // on. Only a failed look-up is passed up.
  if (r || !have) return r;
  smu7_set_ulv_offset(smu7_priv(h), offset, ulv);
  return 0;
}

void populate_link_levels(pp_hwmgr* h, vuzera_smc_dpm_table* tab) {
  smu7_hwmgr* d = smu7_priv(h);
  const smu7_single_dpm_table& pcie = d->dpm_table.pcie_speed;
  const u32 n = pcie_levels(d);
  // The loop runs one past the count to write the boot entry. With n = 6 it fills entries 0 to 6,
  // the count says 6 and pcie_boot_level points at entry 6. pcie_levels stops at 7, so the last
  // index stays inside the eight entries.
  for (u32 i = 0; i <= n; i++) {
    vuzera_smc_link_level& l = tab->pcie_level[i];
    l.pcie_gen_speed = u8(pcie.levels[i].value);
    l.pcie_lane_count = u8(encode_pcie_lane_width(pcie.levels[i].param));
    l.enabled_for_activity = 1;
    l.spc = u8(d->pcie_spc_cap);
    l.down_threshold = smu7_to_smc32(5);
    l.up_threshold = smu7_to_smc32(30);
  }
  tab->pcie_level_count = u8(n);
  // vuzera_populate_all_graphic_levels reads this mask to pair each graphics level with a PCIe
  // level, so it has to be set before that runs.
  d->dpm_level_enable_mask.pcie_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(pcie));
}

// --- Graphics levels ---------------------------------------------------------------

void calculate_sclk_params(pp_hwmgr* h, u32 clock, vuzera_smc_graphics_level* level) {
  const smu7_hwmgr* d = smu7_priv(h);
  atomctrl_sclk_dividers_vi div{};
  // A failed look-up returns nothing to the caller: the warning is logged, and the level keeps the
  // cleared PLL words.
  if (atomctrl_compute_sclk_vi(h, clock, &div)) {
    VUZERA_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return;
  }
  const u32 fb = div.ul_fb_div & 0x3FFFFFF;
  u32 ss = 0, ss2 = 0;
  smu7_engine_spread_words(h, clock, div, &ss, &ss2);
  // The top six bits come from the saved register, the low 26 are the feedback divider, and bit 28
  // is forced on. A saved 0x04000123 with divider 0x200000 gives 0x14200000.
  level->cg_spll_func_cntl_3 =
      smu7_to_smc32((d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_3] & 0xFC000000u) | fb | 0x10000000u);
  level->cg_spll_func_cntl_4 = smu7_to_smc32(d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_4]);
  level->spll_spread_spectrum = smu7_to_smc32(ss);
  level->spll_spread_spectrum2 = smu7_to_smc32(ss2);
  level->sclk_did = u8(div.pll_post_divider);
}

int populate_graphics_level(pp_hwmgr* h, u32 clock, vuzera_smc_graphics_level* level) {
  smu7_hwmgr* d = smu7_priv(h);
  u32 vddc = 0;
  // The voltage is looked up before anything is written, so a clock without a dependency record
  // leaves the level untouched and ends the build.
  if (smu7_dependency_voltage(h->vddc_dependency_on_sclk, clock, &vddc)) {
    VUZERA_WARN("can not find VDDC voltage value for VDDC engine clock dependency table");
    return -EINVAL;
  }
  calculate_sclk_params(h, clock, level);
  const smu7_profile_setting& p = d->current_profile_setting;
  level->min_vddc = smu7_to_smc32(vddc * 4);
  level->min_vddc_phases = smu7_to_smc32(smu7_vddc_phases(h, clock, false));
  level->sclk_frequency = smu7_to_smc32(clock);
  level->activity_level = smu7_to_smc16(p.sclk_activity);
  level->enabled_for_throttle = 1;
  level->up_hyst = p.sclk_up_hyst;
  level->down_hyst = p.sclk_down_hyst;
  if (phm_cap_enabled(h, phm_cap_sclk_deep_sleep)) {
    // The minimum clock is also kept in the back end's display timing, not just used here. Without
    // a display configuration it is 0.
    d->display_timing.min_clock_in_sr = h->display_config ? h->display_config->min_engine_clock_in_sr : 0;
    level->deep_sleep_div_id = u8(smu7_get_sleep_divider_id_from_clock(clock, d->display_timing.min_clock_in_sr));
  }
  return 0;
}

// --- Memory levels -----------------------------------------------------------------

int populate_memory_level(pp_hwmgr* h, u32 clock, ci_smc_memory_level* level) {
  // Fills one memory level. All look-ups that can fail come before the first write to the level,
  // so an error leaves it as the caller cleared it.
  const smu7_hwmgr* d = smu7_priv(h);
  if (!clock) {
    VUZERA_WARN("can not populate memory level as memory clock is zero");
    return -EINVAL;
  }
  u32 vddc = 0, vddci = 0;
  // A missing dependency table is allowed and leaves the voltage at 0; a table that has no voltage
  // for the clock is an error.
  if (h->vddc_dependency_on_mclk && smu7_dependency_voltage(h->vddc_dependency_on_mclk, clock, &vddc)) {
    VUZERA_WARN("can not find MinVddc voltage value from memory VDDC voltage dependency table");
    return -EINVAL;
  }
  // With no separate control for VDDCI, the rail is given the VDDC voltage.
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_NONE) {
    vddci = vddc;
  } else if (h->vddci_dependency_on_mclk && smu7_dependency_voltage(h->vddci_dependency_on_mclk, clock, &vddci)) {
    VUZERA_WARN("can not find MinVddci voltage value from memory VDDCI voltage dependency table");
    return -EINVAL;
  }
  // Clocks are in 10 kHz units, so the limit is 400 MHz. At exactly 40000 the level uses strobe
  // mode; from 40001 GDDR5 turns on EDC for reads and writes instead. Other memory above the limit
  // gets neither.
  const bool high = d->is_gddr5 && clock > 40000;
  const bool strobe = clock <= 40000;
  const u8 ratio = ci_get_mclk_frequency_ratio(clock, d->is_gddr5);
  static_assert(vuzera_mmMC_SEQ_MISC5 == ci_mmMC_SEQ_MISC5 && vuzera_mmMC_SEQ_MISC6 == ci_mmMC_SEQ_MISC6 &&
                vuzera_mmMC_SEQ_MISC7 == ci_mmMC_SEQ_MISC7);
  const bool dll_on = smu7_mclk_dll_on(h, clock, d->is_gddr5, d->dll_default_on);

  atomctrl_mpll_params mp{};
  const int r = atomctrl_compute_mpll_si(h, clock, &mp, strobe);
  if (r) {
    VUZERA_WARN("Error retrieving Memory Clock Parameters from VBIOS.");
    return r;
  }
  const u32* s = d->clock_registers;
  // Only three bits are kept because the value serves as a shift count below.
  const u32 post = mp.mpll_post_divider & 0x7;
  u32 ss1 = s[SMU7_CLK_MPLL_SS1], ss2 = s[SMU7_CLK_MPLL_SS2];
  if (phm_cap_enabled(h, phm_cap_memory_spread_spectrum)) {
    // The clock is multiplied by 4 for QDR or by 2 otherwise, then shifted by the post divider:
    // 50000 with QDR and a post divider of 1 gives 400000.
    const u32 nominal = (mp.qdr ? clock * 4 : clock * 2) << post;
    const u32 ref = atomctrl_mpll_reference_clock(h);
    atomctrl_ss_info info{};
    // Rate, reference and clock come from the BIOS and the tables: without
    // them there is no modulation to compute.
    if (nominal && ref && !atomctrl_memory_clock_ss(h, nominal, &info) && info.speed_spectrum_rate) {
      // With nominal 400000 and ref 2700, t is 148. A percentage of 50 and a rate of 30 make the
      // depth factor 1965, so clk_v is 21904 * 1965 / 400000 = 107 and clk_s is 2700 * 5 / 30 =
      // 450.
      const u32 t = nominal / ref;
      // The depth factor in 64 bits too: the BIOS percentage and rate pass 32.
      const u32 clk_v =
          u32(u64{t} * t * (u64{info.speed_spectrum_percentage} * info.speed_spectrum_rate * 131 / 100) / nominal);
      const u32 clk_s = ref * 5 / info.speed_spectrum_rate;
      // Only the 26-bit and 12-bit fields are replaced. The other bits keep the saved register
      // values, which also go out unchanged when modulation is off.
      ss1 = (ss1 & ~0x3FFFFFFu) | (clk_v & 0x3FFFFFFu);
      ss2 = (ss2 & ~0xFFFu) | (clk_s & 0xFFFu);
    }
  }
  const smu7_profile_setting& p = d->current_profile_setting;
  level->min_vddc = smu7_to_smc32(vddc * 4);
  level->min_vddc_phases = smu7_to_smc32(smu7_vddc_phases(h, clock, true));
  level->min_vddci = smu7_to_smc32(vddci * 4);
  level->min_mvdd = 0;
  level->mclk_frequency = smu7_to_smc32(clock);
  level->edc_read_enable = level->edc_write_enable = high ? 1 : 0;
  level->strobe_enable = strobe ? 1 : 0;
  level->strobe_ratio = ratio;
  level->enabled_for_throttle = 1;
  level->up_hyst = p.mclk_up_hyst;
  level->down_hyst = p.mclk_down_hyst;
  level->activity_level = smu7_to_smc16(p.mclk_activity);
  smu7_ci_mpll_words(d, mp, dll_on, ss1, ss2, level);
  return 0;
}

// --- ACPI levels -------------------------------------------------------------------

int populate_acpi_levels(pp_hwmgr* h, vuzera_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  ci_smc_acpi_level& a = tab->sclk_acpi_level;
  // An ACPI voltage of 0 counts as not given, and the lowest voltage of the power-play table is
  // used.
  const u32 vddc = d->acpi_vddc ? d->acpi_vddc : d->min_vddc_in_pptable;
  // The ACPI level runs the engine at the reference clock, so the dividers are computed for that
  // clock and no DPM level is involved.
  const u32 ref = atomctrl_reference_clock(h);
  atomctrl_sclk_dividers_vi div{};
  const int r = atomctrl_compute_sclk_vi(h, ref, &div);
  if (r) {
    VUZERA_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return r;
  }
  // Cleared only after the divider look-up has succeeded; a failure returns with both ACPI levels
  // untouched.
  a = {};
  a.min_vddc = smu7_to_smc32(vddc * 4);
  a.min_vddc_phases = 1;   // host order
  a.sclk_frequency = smu7_to_smc32(ref);
  a.sclk_did = u8(div.pll_post_divider);

  ci_smc_memory_level& m = tab->mclk_acpi_level;
  m = {};
  // Both values are copied as stored: the voltage is already in SMC byte order and the phase count
  // is in host order, so neither may be converted again.
  m.min_vddc = a.min_vddc;
  m.min_vddc_phases = a.min_vddc_phases;
  if (d->vddci_control != SMU7_VOLTAGE_CONTROL_NONE)
    m.min_vddci = smu7_to_smc32(u32(d->acpi_vddci ? d->acpi_vddci : d->min_vddci_in_pptable) * 4);
  else
    m.min_vddci = m.min_vddc;
  u32 mvdd = 0;
  if (d->mvdd_control != SMU7_VOLTAGE_CONTROL_NONE) {
    // The first entry of the MVDD table supplies the voltage. If either table is missing or empty,
    // a warning is logged and the value stays 0.
    if (h->mvdd_dependency_on_mclk && h->mvdd_dependency_on_mclk->count && d->mvdd_voltage_table.count)
      mvdd = u32(d->mvdd_voltage_table.entries[0].value) * 4;
    else
      VUZERA_WARN("MVDD Voltage is outside the supported range.");
  }
  m.min_mvdd = smu7_to_smc32(mvdd);
  m.down_hyst = 100;
  m.activity_level = smu7_to_smc16(d->current_profile_setting.mclk_activity);
  // This comes after both levels have been cleared, or the clock words it adds would be lost.
  smu7_ci_acpi_clock_words(d, &a, &m);
  return 0;
}

// --- Boot levels, power tune, regulator settings ---------------------------------------

// The index of the first dependency record whose clock reaches `clock`;
// false when none does.
bool dependency_index(const phm_clock_voltage_dependency_table* t, u32 clock, u32* index) {
  // With records at 30000, 60000 and 80000, a clock of 50000 gives index 1. A null or empty table
  // returns false and leaves the index unset, so callers test the result first.
  for (u32 i = 0; t && i < t->count; i++)
    if (t->entries[i].clk >= clock) {
      *index = i;
      return true;
    }
  return false;
}

// Each boot level is found in two steps: the boot clock's place in the DPM table, with 0 as the
// fallback, and then the dependency record, which overrides it if its index fits.
void populate_boot_levels(pp_hwmgr* h, vuzera_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  const smu7_vbios_boot_state& b = d->vbios_boot_state;
  u32 level = 0;
  if (phm_find_boot_level(smu7_vi_table(d->dpm_table.sclk), b.sclk_bootup_value, &level)) {
    printk("\0013zeduve: VBIOS did not find boot engine clock value in dependency table. Using Graphics DPM "
           "level 0!\n");
    // Set again so that the fallback doesn't depend on what the failed look-up left in the
    // variable.
    level = 0;
  }
  // A record past the firmware's levels names no level of it.
  u32 dep = 0;
  if (dependency_index(h->vddc_dependency_on_sclk, b.sclk_bootup_value, &dep) && dep < VUZERA_MAX_GRAPHICS_LEVELS)
    level = dep;
  tab->sclk_boot_level = u8(level);
  level = 0;
  if (phm_find_boot_level(smu7_vi_table(d->dpm_table.mclk), b.mclk_bootup_value, &level)) {
    printk("\0013zeduve: VBIOS did not find boot engine clock value in dependency table. Using Memory DPM "
           "level 0!\n");
    level = 0;
  }
  // Same rule as for the engine clock, with a limit of four: index 4 or above keeps the level
  // found in the DPM table.
  if (dependency_index(h->vddc_dependency_on_mclk, b.mclk_bootup_value, &dep) && dep < VUZERA_MAX_MEMORY_LEVELS)
    level = dep;
  tab->mclk_boot_level = u8(level);
  tab->boot_vddc = smu7_to_smc16(u16(b.vddc_bootup_value * 4));
  // VDDCI without its own control boots at the VDDC voltage, the same rule the memory levels
  // follow.
  tab->boot_vddci = smu7_to_smc16(
      u16((d->vddci_control != SMU7_VOLTAGE_CONTROL_NONE ? b.vddci_bootup_value : b.vddc_bootup_value) * 4));
  tab->boot_mvdd = smu7_to_smc16(u16(b.mvdd_bootup_value * 4));
}

void populate_power_tune_fields(pp_hwmgr* h, vuzera_smc_dpm_table* tab) {
  // The pointer is chosen at the top of vuzera_init_smc_table, which has to happen before this
  // runs.
  const vuzera_power_tune_defaults& def = *priv_of(h)->power_tune_defaults;
  const smu7_hwmgr* d = smu7_priv(h);
  const phm_cac_tdp_limits& cac = limits_of(h);
  // Eight fraction bits: 150 is stored as 38400, 0x9600. Whole values up to 255 fit the field.
  tab->default_tdp = smu7_to_smc16(u16(u32(cac.tdp) * 256));
  tab->target_tdp = smu7_to_smc16(u16(u32(cac.configurable_tdp) * 256));
  // Without these parameters both PPM fields keep the 0 from the cleared table.
  if (const phm_ppm_parameters* ppm = h->ppm_parameter_table) {
    // The limit is scaled down by 1000 and the product is formed in 64 bits so it can't overflow:
    // 45000 becomes 11520, which is 45 x 256.
    tab->ppm_pkg_power_limit = smu7_to_smc16(u16(u64{ppm->dgpu_tdp} * 256 / 1000));
    tab->ppm_temp_limit = smu7_to_smc16(u16(ppm->tj_max * 256));
  }
  tab->dte_ambient_temp_base = def.dte_ambient_temp_base;
  tab->dte_tj_offset = 0;
  // Whole degrees here, unlike temp_limit_high, which holds the same temperature times 256.
  tab->gpu_tj_max = u8(d->thermal_temp_setting.temperature_high / 1000);
  tab->gpu_tj_hyst = 8;
  tab->bapm_temp_gradient = smu7_to_smc32(def.bapm_temp_gradient);
  for (u32 i = 0; i < VUZERA_BAPM_COEFFICIENTS; i++) {
    tab->bapm_coeff_a[i] = smu7_to_smc16(def.bapmti_r[i]);
    tab->bapm_coeff_b[i] = smu7_to_smc16(def.bapmti_rc[i]);
  }
}

// Which rails the SVI2 interface drives: VDDC must be one of them, and the
// firmware takes at most two.
int populate_svi2_config(pp_hwmgr* h, vuzera_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  const bool vddc = d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2;
  const bool vddci = d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_SVID2;
  const bool mvdd = d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_SVID2;
  // VDDC with VDDCI gives configuration 3 and vddci_not_svi2 0; VDDC alone gives 1 and 1. A set
  // without VDDC, or with all three rails, stops the build.
  if (!vddc || (vddci && mvdd)) {
    VUZERA_WARN("SVI2 domain configuration is incorrect!");
    return -EINVAL;
  }
  tab->svi2_config = u8((vddc ? 1 : 0) | (vddci ? 2 : 0) | (mvdd ? 4 : 0));
  tab->vddci_not_svi2 = vddci ? 0 : 1;
  return 0;
}

// Multiplies before dividing to keep the fraction, in 64 bits so the product can't wrap: 95000
// becomes 24320, 0x5F00.
u16 degrees_x256(u32 millidegrees) { return u16(u64{millidegrees} * 256 / 1000); }

// --- MC register table -------------------------------------------------------------

// The data sets of the memory levels, into the image.
void fill_mc_data_sets(pp_hwmgr* h, vuzera_smc_mc_registers* img) {
  // Row j holds the register values for memory level j's clock. Rows past the level count aren't
  // written, so callers clear the image beforehand.
  const vuzera_smumgr* priv = priv_of(h);
  const smu7_hwmgr* d = smu7_priv(h);
  for (u32 j = 0; j < mclk_levels(d); j++)
    smu7_ci_mc_reg_data_set(priv->mc_reg_table, d->dpm_table.mclk.levels[j].value, img->data[j]);
}

int populate_initial_mc_reg_table(pp_hwmgr* h) {
  vuzera_smumgr* priv = priv_of(h);
  vuzera_smc_mc_registers& img = priv->mc_regs;
  // Cleared first, so unused addresses and the rows of absent levels reach the SMC as zeros.
  memset(&img, 0, sizeof(img));
  // The addresses go in before the data sets, with at most 16 slots to fill, and an error here
  // returns before anything is uploaded.
  const int r = smu7_ci_mc_reg_addresses(priv->mc_reg_table, img.address, VUZERA_MAX_MC_REGISTERS, &img.last,
                                         kWarnFormat, "Failed to initialize MCRegTable for the MC register addresses!");
  if (r) return r;
  fill_mc_data_sets(h, &img);
  return copy_to_smc(h, priv->base.mc_reg_table_start, &img, sizeof(img));
}

// --- Power-tune fuses --------------------------------------------------------------

int populate_bapm_vddc_vid_sidd(pp_hwmgr* h, vuzera_smc_pm_fuses* f) {
  const phm_cac_leakage_table* cac = h->cac_leakage_table;
  const phm_clock_voltage_dependency_table* dep = h->vddc_dependency_on_sclk;
  // The order of the tests matters: each pointer is checked before its count is read. The limit of
  // 8 is the size of the fuse arrays filled below.
  const char* why = nullptr;
  if (!cac)
    why = "The CAC Leakage table does not exist!";
  else if (cac->count > 8)
    why = "There should never be more than 8 entries for BapmVddcVid!!!";
  else if (!dep || cac->count != dep->count)
    why = "CACLeakageTable->count and VddcDependencyOnSCLk->count not equal";
  else if (!phm_cap_enabled(h, phm_cap_evv))
    why = "Vuzera should always support EVV";
  if (why) {
    VUZERA_WARN(why);
    return -EINVAL;
  }
  for (u32 i = 0; i < cac->count; i++) {
    // The low array takes vddc1 and the high array vddc2, both converted to single-byte VID codes.
    f->bapm_vddc_vid_lo[i] = convert_to_vid(cac->entries[i].vddc1);
    f->bapm_vddc_vid_hi[i] = convert_to_vid(cac->entries[i].vddc2);
  }
  return 0;
}

int populate_vddc_vid(pp_hwmgr* h, vuzera_smc_pm_fuses* f) {
  const atomctrl_voltage_table& vt = smu7_priv(h)->vddc_voltage_table;
  // Unlike the voltage-table build, which cuts a long table, this refuses it; a ninth entry would
  // run past vddc_vid.
  if (vt.count > 8) {
    VUZERA_WARN("There should never be more than 8 entries for VddcVid!!!");
    return -EINVAL;
  }
  for (u32 i = 0; i < vt.count; i++) f->vddc_vid[i] = convert_to_vid(vt.entries[i].value);
  return 0;
}

int populate_pm_fuses(pp_hwmgr* h) {
  vuzera_smumgr* priv = priv_of(h);
  const vuzera_power_tune_defaults& def = *priv->power_tune_defaults;
  const phm_cac_tdp_limits& cac = limits_of(h);
  vuzera_smc_pm_fuses& f = priv->power_tune_table;
  u32 fuse = 0;
  // The fuse table's address isn't among those vuzera_process_firmware_header keeps, so it is read
  // from the header here on every build.
  if (smu7_read_smc_table_address(h, SMU7_FIRMWARE_HEADER_LOCATION + SMU7_HEADER_PM_FUSE_TABLE, &fuse)) {
    VUZERA_WARN("Attempt to get pm_fuse_table_offset Failed!");
    return -EINVAL;
  }
  if (populate_bapm_vddc_vid_sidd(h, &f)) {
    VUZERA_WARN("Attempt to populate bapm vddc vid Failed!");
    return -EINVAL;
  }
  if (populate_vddc_vid(h, &f)) {
    VUZERA_WARN("Attempt to populate vddc vid Failed!");
    return -EINVAL;
  }
  f.svi_load_line_en = def.svi_load_line_en;
  f.svi_load_line_vddc = def.svi_load_line_vddc;
  f.svi_load_line_trim = 3;
  f.svi_load_line_offset = 0;
  f.tdc_vddc_pkg_limit = smu7_to_smc16(u16(u32(cac.tdc) * 256));
  f.tdc_vddc_throttle_release_pct = def.tdc_vddc_throttle_release_limit_perc;
  f.tdc_mawt = def.tdc_mawt;
  // The firmware's word is read only to learn it is there.
  u32 dw8 = 0;
  if (smu7_read_smc_sram_dword(h, fuse + offsetof(vuzera_smc_pm_fuses, tdc_waterfall_ctl), &dw8, SMU7_SMC_RAM_END)) {
    VUZERA_WARN("Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!");
    VUZERA_WARN("Attempt to populate TdcWaterfallCtl, LPMLTemperature Min and Max Failed!");
    return -EINVAL;
  }
  f.tdc_waterfall_ctl = def.tdc_waterfall_ctl;
  memset(f.reserved1, 0, sizeof(f.reserved1));
  // The division by 100 comes first and drops the fraction: 1250 gives 12, stored as 0x0C00.
  f.bapm_vddc_base_leakage_hi = smu7_to_smc16(u16((cac.high_cac_leakage / 100) * 256));
  f.bapm_vddc_base_leakage_lo = smu7_to_smc16(u16((cac.low_cac_leakage / 100) * 256));
  // The upload comes last, so a failure in an earlier step leaves the SMC's fuse table as it was.
  if (copy_to_smc(h, fuse, &f, sizeof(f))) {
    VUZERA_WARN("Attempt to download PmFuseTable Failed!");
    return -EINVAL;
  }
  return 0;
}

}  // namespace

// --- Level builds ------------------------------------------------------------------

int vuzera_populate_all_graphic_levels(pp_hwmgr* hwmgr) {
  vuzera_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  vuzera_smc_dpm_table& tab = priv->smc_state_table;
  vuzera_smc_graphics_level* levels = tab.sclk_level;
  // Also run after clock changes, when the image still holds the previous levels; without this,
  // entries past a shorter new count would keep old data.
  memset(levels, 0, sizeof(tab.sclk_level));
  const u32 n = sclk_levels(d);
  for (u32 i = 0; i < n; i++) {
    const int r = populate_graphics_level(hwmgr, d->dpm_table.sclk.levels[i].value, &levels[i]);
    // Returning here skips the upload, so the SMC's own graphics levels stay as they were.
    if (r) return r;
    // Only levels 0 and 1 keep a deep-sleep divider; it is cleared for every higher level.
    if (i > 1) levels[i].deep_sleep_div_id = 0;
  }
  // Only the lowest level starts out enabled for activity.
  levels[0].enabled_for_activity = 1;
  // The watermark marks the top level and needs at least two levels, whereas the memory build
  // marks even a single one.
  if (n >= 2) levels[n - 1].display_watermark = 1;
  tab.sclk_level_count = u8(n);
  d->dpm_level_enable_mask.sclk_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(d->dpm_table.sclk));
  // Uses the PCIe mask left by populate_link_levels. With mask 0x7, graphics levels 0, 1 and 2 get
  // PCIe levels 0, 1 and 2, and higher ones get 2.
  for (u32 i = 0; i < n; i++)
    levels[i].pcie_dpm_level = vuzera_pcie_level_of_graphics_level(d->dpm_level_enable_mask.pcie_dpm_enable_mask, i);
  // All eight entries are sent, not just the first n, so the cleared ones overwrite levels the SMC
  // no longer has.
  return copy_to_smc(hwmgr, priv->base.dpm_table_start + offsetof(vuzera_smc_dpm_table, sclk_level), levels,
                     sizeof(tab.sclk_level));
}

int vuzera_populate_all_memory_levels(pp_hwmgr* hwmgr) {
  vuzera_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  vuzera_smc_dpm_table& tab = priv->smc_state_table;
  ci_smc_memory_level* levels = tab.mclk_level;
  memset(levels, 0, sizeof(tab.mclk_level));
  const u32 n = mclk_levels(d);
  for (u32 j = 0; j < n; j++) {
    const int r = populate_memory_level(hwmgr, d->dpm_table.mclk.levels[j].value, &levels[j]);
    if (r) return r;
  }
  // This replaces the profile's activity value for level 0, so it has to follow the loop that
  // fills the levels.
  levels[0].activity_level = smu7_to_smc16(0x1F);
  levels[0].enabled_for_activity = 1;
  tab.mclk_level_count = u8(n);
  d->dpm_level_enable_mask.mclk_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(d->dpm_table.mclk));
  if (n) levels[n - 1].display_watermark = 1;
  return copy_to_smc(hwmgr, priv->base.dpm_table_start + offsetof(vuzera_smc_dpm_table, mclk_level), levels,
                     sizeof(tab.mclk_level));
}

int vuzera_program_memory_timing_parameters(pp_hwmgr* hwmgr) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  // Starts zeroed, so pairs beyond the current level counts are uploaded as zeros.
  vuzera_smc_arb_table arb{};
  // The lambda captures nothing and gets the table through ctx. Row i is the engine level and
  // column j the memory level, both bounded by the clamped counts passed in.
  const int r = smu7_read_arb_timings(
      hwmgr, sclk_levels(d), mclk_levels(d), kWarnFormat,
      [](void* ctx, u32 i, u32 j, const smu7_arb_words& w) {
        ci_smc_arb_entry& e = static_cast<vuzera_smc_arb_table*>(ctx)->entries[i][j];
        e.mc_arb_dram_timing = smu7_to_smc32(w.dram_timing);
        e.mc_arb_dram_timing2 = smu7_to_smc32(w.dram_timing2);
        // Only the low five bits are kept, and a single byte needs no swapping.
        e.mc_arb_burst_time = u8(w.burst_time & 0x1F);
      },
      &arb);
  if (r) return r;
  return copy_to_smc(hwmgr, priv_of(hwmgr)->base.arb_table_start, &arb, sizeof(arb));
}

// --- The whole build ---------------------------------------------------------------

int vuzera_init_smc_table(pp_hwmgr* hwmgr) {
  vuzera_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!priv || !d) return -EINVAL;
  vuzera_smc_dpm_table& tab = priv->smc_state_table;
  const pci_dev* pdev = hwmgr->adev ? hwmgr->adev->pdev : nullptr;
  priv->power_tune_defaults = vuzera_power_tune_defaults_for(pdev ? pdev->device : 0);
  // Many fields are written only under a condition and rely on this zero when the condition fails,
  // such as the voltage tables without VDDC control.
  memset(&tab, 0, sizeof(tab));
  auto fail = [](const char* msg, int rc) {
    VUZERA_WARN(msg);
    return rc;
  };
  int r;

  if (d->vddc_control != SMU7_VOLTAGE_CONTROL_NONE) populate_voltage_tables(hwmgr, &tab);

  u32 flags = 0;
  if (phm_cap_enabled(hwmgr, phm_cap_automatic_dc_transition)) flags |= 1u << 0;
  if (phm_cap_enabled(hwmgr, phm_cap_step_vddc)) flags |= 1u << 1;
  // Stepped VDDC with GDDR5 and no automatic DC transition gives flags 6.
  if (d->is_gddr5) flags |= 1u << 2;
  tab.sys_flags = smu7_to_smc32(flags);

  // Cleared even without ULV support, because the block is uploaded further down in either case.
  priv->ulv_setting = {};
  if (d->ulv_supported) {
    if ((r = populate_ulv_state(hwmgr, &priv->ulv_setting))) return fail("Failed to initialize ULV state!", r);
    smc_wreg(hwmgr, ci_ixCG_ULV_PARAMETER, CI_ULV_PARAMETER_DEFAULT);
  }

  // Goes before the graphics levels, which pick their PCIe level from the mask set here.
  populate_link_levels(hwmgr, &tab);
  if ((r = vuzera_populate_all_graphic_levels(hwmgr))) return fail("Failed to initialize Graphics Level!", r);
  if ((r = vuzera_populate_all_memory_levels(hwmgr))) return fail("Failed to initialize Memory Level!", r);
  if ((r = populate_acpi_levels(hwmgr, &tab))) return fail("Failed to initialize ACPI Level!", r);
  if ((r = vuzera_program_memory_timing_parameters(hwmgr)))
    return fail("Failed to Write ARB settings for the initial state.", r);
  populate_boot_levels(hwmgr, &tab);
  populate_power_tune_fields(hwmgr, &tab);

  for (u8& b : tab.sclk_settings) b = 1;
  for (u8& b : tab.mclk_settings) b = 1;
  tab.temp_limit_high = smu7_to_smc16(degrees_x256(d->thermal_temp_setting.temperature_high));
  tab.temp_limit_low = smu7_to_smc16(degrees_x256(d->thermal_temp_setting.temperature_low));
  // The index of the extra entry that populate_link_levels writes behind the counted levels.
  tab.pcie_boot_level = u8(pcie_levels(d));
  tab.pcie_setting = 1;
  if ((r = populate_svi2_config(hwmgr, &tab))) return fail("Failed to populate SVI2 setting!", r);
  tab.therm_gpio = 17;
  tab.sclk_step_size = smu7_to_smc32(0x4000);

  // The first 108 bytes belong to the controller block and are skipped at both source and
  // destination, leaving 1480 - 108 = 1372 bytes to send. This also resends the graphics and
  // memory levels uploaded above.
  const u8* from = reinterpret_cast<const u8*>(&tab) + VUZERA_DPM_TABLE_UPLOAD_START;
  if ((r = copy_to_smc(hwmgr, priv->base.dpm_table_start + VUZERA_DPM_TABLE_UPLOAD_START, from,
                       sizeof(tab) - VUZERA_DPM_TABLE_UPLOAD_START)))
    return fail("Failed to upload dpm data to SMC memory!", r);
  // The ULV block has its own address in the firmware header and isn't part of the DPM table.
  copy_to_smc(hwmgr, priv->base.ulv_settings_start, &priv->ulv_setting, sizeof(priv->ulv_setting));

  if ((r = populate_initial_mc_reg_table(hwmgr))) return fail("Failed to populate initialize MC Reg table!", r);

  // The fuses are needed only for power containment; without it the build ends here successfully.
  if (!phm_cap_enabled(hwmgr, phm_cap_power_containment)) return 0;
  if (populate_pm_fuses(hwmgr)) return fail("Failed to  populate PM fuses to SMC memory!", -EINVAL);
  return 0;
}

// --- Later patches -----------------------------------------------------------------

int vuzera_update_sclk_threshold(pp_hwmgr* hwmgr) {
  vuzera_smumgr* priv = priv_of(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  // A threshold of 0 means none is set, and nothing is sent.
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_throttle_low_notification) && d->low_sclk_interrupt_threshold) {
    const u32 v = smu7_to_smc32(d->low_sclk_interrupt_threshold);
    // Patches the single field in SMC RAM; the DPM image in the record isn't changed.
    copy_to_smc(hwmgr, priv->base.dpm_table_start + offsetof(vuzera_smc_dpm_table, low_sclk_int_threshold), &v,
                sizeof(v));
  }
  int r;
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_MCLK) {
    // This wipes the addresses and their count in the image too, but only the data rows are sent,
    // so the SMC keeps the addresses from the first upload.
    memset(&priv->mc_regs, 0, sizeof(priv->mc_regs));
    fill_mc_data_sets(hwmgr, &priv->mc_regs);
    // Only rows of existing levels go out: three levels make 3 * 64 = 192 bytes, starting 68 bytes
    // into the table.
    r = copy_to_smc(hwmgr, priv->base.mc_reg_table_start + offsetof(vuzera_smc_mc_registers, data), priv->mc_regs.data,
                    mclk_levels(d) * u32(sizeof(priv->mc_regs.data[0])));
    if (r) {
      VUZERA_WARN("Failed to upload MC reg table!");
      return r;
    }
  }
  // Arbiter timings belong to pairs of engine and memory clocks, so a change to either one
  // rebuilds the table.
  if (d->need_update_dpm_table & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_OD_UPDATE_MCLK)) {
    r = vuzera_program_memory_timing_parameters(hwmgr);
    if (r) {
      VUZERA_WARN("Failed to program memory timing parameters!");
      return r;
    }
  }
  return 0;
}

int vuzera_initialize_mc_reg_table(pp_hwmgr* hwmgr) {
  // Fills the register list that the MC table builds read, so it must run before
  // vuzera_init_smc_table.
  return smu7_init_ci_mc_reg_table(hwmgr, &priv_of(hwmgr)->mc_reg_table, kWarnFormat);
}

int vuzera_thermal_setup_fan_table(pp_hwmgr* hwmgr) {
  const u32 start = priv_of(hwmgr)->base.fan_table_start;
  smc_fan_table t{};
  // When the builder reports that there is no table to send, the upload is skipped and the call
  // still succeeds.
  if (!smu7_build_fan_table(hwmgr, start, &t, kWarnFormat)) return 0;
  return copy_to_smc(hwmgr, start, &t, sizeof(t));
}

}  // namespace orv::pk
