// The Duva SMC DPM table build: graphics, memory, link, ACPI and multimedia
// levels from the SMU 7 back end's DPM and voltage tables, the power-tune
// and thermal fields, the clock stretcher, the PM fuses and the DPM LED
// pins, uploaded into SMC RAM.  Level voltages are packed words in 0.25 mV
// units; every multi-byte field of the image is kept in SMC byte order.
#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dc/dm_services_types.h"
#include "drivers/gpu/drm/dov/pm/powerkit/duva_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_duva.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// Builds the host image of the SMC's DPM table and uploads it. duva_init_smc_table drives the
// build in a fixed order: link levels, graphics and memory levels, ACPI and multimedia levels,
// arbiter timings, then the boot, thermal, clock stretcher and regulator fields, and at the end
// the upload, the PM fuses and the LED pins. Later steps read what earlier ones left in
// smc_state_table and in the back end's enable masks. Fields are computed in host order and turned
// once before upload; code that reads a finished field has to turn it back. The graphics and
// memory builders also upload their own arrays and can be called separately.
#define DUVA_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

// duva_init_smc_table points power_tune_defaults at this record before the thermal and fuse steps
// read through that pointer. The fields are single bytes and go to the SMC without a byte-order
// change.
constinit const duva_power_tune_defaults_t duva_power_tune_defaults = {
    .svi_load_line_en = 1,
    .svi_load_line_vddc = 15,
    .tdc_vddc_throttle_release_limit_perc = 253,
    .tdc_mawt = 25,
    .tdc_waterfall_ctl = 5,
    .dte_ambient_temp_base = 45,
};

namespace {

// One clock stretcher setting. The two values go into PWR_CKS_CNTL and into the lookup bytes of
// the table, and use_for_low_freq also selects the row of kCksAmountMap.
struct cks_range {
  u8 ldo_ref_select;
  u8 use_for_low_freq;
};
// Row 0 serves the stretch amounts 1, 2 and 5, row 1 the amounts 3 and 4; populate_clock_stretcher
// makes that choice.
constexpr cks_range kCksRange[2] = {{3, 0}, {6, 1}};
constexpr u32 kCksMinMhz = 600, kCksMaxMhz = 1050;
// The first index is use_for_low_freq, the second the stretch amount from the power table. There
// are six columns, so the amount has to be checked to be at most 5 before the lookup.
constexpr u8 kCksAmountMap[2][6] = {{0, 1, 3, 2, 4, 5}, {0, 2, 4, 5, 6, 5}};
// The bounds low and high are in MHz and sort the graphics levels into zones; a and b are passed
// on to the SMC as they are.
struct cks_ddt_row {
  u16 low, high;
  u8 a, b;
};
// The first index is the part class that populate_clock_stretcher derives from the fuses, the
// second one of the four table entries.
constexpr cks_ddt_row kCksDdt[2][4] = {
    {{265, 529, 120, 128}, {325, 650, 96, 119}, {430, 860, 32, 95}, {0, 0, 0, 31}},
    {{275, 550, 104, 112}, {319, 638, 96, 103}, {360, 720, 64, 95}, {384, 768, 32, 63}},
};

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
void smc_update(pp_hwmgr* h, u32 addr, u32 clear, u32 set) { smc_wreg(h, addr, (smc_rreg(h, addr) & ~clear) | set); }

// A count of the back end's tables bounded by the firmware's array.
u32 bounded(u32 count, u32 max) { return count < max ? count : max; }

// The offset counts from the start of the DPM table, so dpm_table_start must have been read from
// the firmware header before. The bytes are copied as they stand and must already be in SMC order.
int copy_to_table(pp_hwmgr* hwmgr, u32 offset, const void* src, u32 bytes) {
  return smu7_copy_bytes_to_smc(hwmgr, duva_priv(hwmgr)->smu7_data.dpm_table_start + offset,
                                static_cast<const u8*>(src), bytes, SMU7_SMC_RAM_END);
}

// Without a display configuration there is no self-refresh minimum, and 0 is used.
u32 min_sr_clock(pp_hwmgr* hwmgr) { return hwmgr->display_config ? hwmgr->display_config->min_engine_clock_in_sr : 0; }

}  // namespace

void duva_get_i2c_line_codes(u8 line, u8* scl, u8* sda) {
  static constexpr u8 kCodes[8][2] = {{1, 0}, {3, 2}, {5, 4}, {66, 65}, {73, 72}, {75, 74}, {41, 40}, {77, 76}};
  if (line >= 0x90 && line <= 0x97) {
    *scl = kCodes[line - 0x90][0];
    *sda = kCodes[line - 0x90][1];
  } else {
    *scl = 0;
    *sda = 0;
  }
}

// Finds the first entry whose clock is at least the one asked for, so the entries must be in
// rising clock order. Both outputs are zeroed first and stay 0 on an error. The voltage comes back
// in host order and the caller turns it.
int duva_get_dependency_volt_by_clk(pp_hwmgr* hwmgr, u32 count, const phm_ppt_v1_clock_voltage_record* entries,
                                    u32 clock, u32* voltage, u32* mvdd) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  *voltage = 0;
  *mvdd = 0;
  // Callers without a table pass a count of 0 with a null pointer, so this test has to come before
  // the entries are touched.
  if (!count) return -EINVAL;
  for (u32 i = 0; i < count; i++) {
    const phm_ppt_v1_clock_voltage_record& e = entries[i];
    if (e.clk < clock) continue;
    u32 vddci;
    // Without VDDCI control the boot value applies; otherwise the entry's own value is used, and
    // failing that the step closest to 300 mV below VDDC. With a VDDC of 900 mV that looks for 600
    // mV, and the word is built from 3600 and 2400 quarter millivolts.
    if (d->vddci_control == SMU7_VOLTAGE_CONTROL_NONE) vddci = d->vbios_boot_state.vddci_bootup_value;
    else if (e.vddci) vddci = e.vddci;
    else vddci = phm_find_closest_vddci(&d->vddci_voltage_table, u16(e.vddc - 300));
    *voltage = duva_min_voltage_word(u32(e.vddc) * 4, vddci * 4, true);
    // With MVDD under control and no value in the entry, the output keeps the 0 set at the top.
    if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_NONE) *mvdd = u32(d->vbios_boot_state.mvdd_bootup_value) * 4;
    else if (e.mvdd) *mvdd = u32(e.mvdd) * 4;
    return 0;
  }
  // A clock above the last entry is not an error: the last and highest entry supplies the voltage,
  // and the packed word is built with its last argument false instead of true.
  const phm_ppt_v1_clock_voltage_record& e = entries[count - 1];
  u32 vddci = 0;
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_NONE) vddci = d->vbios_boot_state.vddci_bootup_value;
  else if (e.vddci) vddci = phm_find_closest_vddci(&d->vddci_voltage_table, u16(e.vddc - 300));
  *voltage = duva_min_voltage_word(u32(e.vddc) * 4, vddci * 4, false);
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_NONE) *mvdd = u32(d->vbios_boot_state.mvdd_bootup_value) * 4;
  else if (e.mvdd) *mvdd = u32(e.mvdd) * 4;
  return 0;
}

// --- Graphics levels ------------------------------------------------------------------

namespace {

// Fills in the PLL words of a level in host order. When the BIOS gives no dividers, the level is
// left untouched and no error is returned, so the caller must hand in words that are already in
// host order.
void calculate_sclk_params(pp_hwmgr* hwmgr, u32 clock, duva_smc_graphics_level* l) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  atomctrl_sclk_dividers_vi div{};
  if (atomctrl_compute_sclk_vi(hwmgr, clock, &div)) {
    DUVA_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return;
  }
  const u32 ref = atomctrl_reference_clock(hwmgr);
  // The feedback divider field is 26 bits wide; the same mask is used again when it is placed into
  // the control word.
  const u32 fb = div.ul_fb_div & 0x3FFFFFF;
  // The saved register values are the starting point, so without spread spectrum the level carries
  // them unchanged.
  u32 ss1 = d->clock_registers[SMU7_CLK_SPLL_SPREAD_SPECTRUM], ss2 = d->clock_registers[SMU7_CLK_SPLL_SPREAD_SPECTRUM_2];
  if (phm_cap_enabled(hwmgr, phm_cap_engine_spread_spectrum)) {
    atomctrl_ss_info ss{};
    // The spread data is looked up for the PLL's own frequency, which is the engine clock times
    // the post divider.
    if (!atomctrl_engine_clock_ss(hwmgr, clock * div.uc_pll_post_div, &ss)) {
      const u32 denominator = (u32(div.uc_pll_ref_div) + 1) * ss.speed_spectrum_rate;
      // With a reference clock of 2700, a reference divider field of 2 and a rate of 30, the
      // denominator is 90 and clk_s is 13500 / 90 = 150. A zero denominator gives 0 for clk_s and
      // then for clk_v, so neither division can fail.
      const u32 clk_s = denominator ? ref * 5 / denominator : 0;
      const u32 clk_v = clk_s ? 4 * ss.speed_spectrum_percentage * fb / (clk_s * 10000) : 0;
      // The step goes into bits 4 to 15 and bit 0 is set; a clk_s of 150 becomes 0x961. The other
      // bits keep the saved register value.
      ss1 = (ss1 & 0xFFFF000F) | ((clk_s << 4) & 0xFFF0) | 1;
      ss2 = (ss2 & 0xFC000000) | (clk_v & 0x3FFFFFF);
    }
  }
  // The low 26 bits of the saved register are replaced by the feedback divider and bit 28 is set;
  // the rest is kept.
  l->cg_spll_func_cntl_3 = (d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_3] & ~0x3FFFFFFu) | fb | (1u << 28);
  l->cg_spll_func_cntl_4 = d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_4];
  l->spll_spread_spectrum = ss1;
  l->spll_spread_spectrum_2 = ss2;
  l->sclk_frequency = clock;
  l->sclk_did = u8(div.pll_post_divider);
}

// Builds one level: PLL words first, then the minimum voltage, then the profile settings, and at
// the end the turn to SMC order. It relies on smu7_to_smc32 being its own inverse, as the same
// call turns the words in both directions.
int populate_single_graphic_level(pp_hwmgr* hwmgr, u32 clock, u32 index, duva_smc_graphics_level* l) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  // The level's PLL words are kept in host order while they are built; a
  // failed divider query leaves the previous (SMC-order) contents, so they
  // are turned back first.
  l->cg_spll_func_cntl_3 = smu7_to_smc32(l->cg_spll_func_cntl_3);
  l->cg_spll_func_cntl_4 = smu7_to_smc32(l->cg_spll_func_cntl_4);
  l->spll_spread_spectrum = smu7_to_smc32(l->spll_spread_spectrum);
  l->spll_spread_spectrum_2 = smu7_to_smc32(l->spll_spread_spectrum_2);
  calculate_sclk_params(hwmgr, clock, l);
  u32 count = 0;
  const phm_ppt_v1_clock_voltage_record* entries = nullptr;
  // With overdrive on, the user's edited voltage table replaces the one from the BIOS; its count
  // is bounded by the fixed size of that array.
  if (hwmgr->od_enabled) {
    count = bounded(d->odn_table.vdd_dep_on_sclk.count, SMU7_MAX_DPM_LEVELS);
    entries = d->odn_table.vdd_dep_on_sclk.entries;
  } else if (t && t->vdd_dep_on_sclk) {
    count = t->vdd_dep_on_sclk->count;
    entries = t->vdd_dep_on_sclk->entries;
  }
  u32 mvdd = 0;
  // The lookup also returns MVDD, which a graphics level has no field for, so that value is
  // dropped here.
  if (const int r = duva_get_dependency_volt_by_clk(hwmgr, count, entries, clock, &l->min_voltage, &mvdd)) {
    DUVA_WARN("can not find VDDC voltage value for VDDC engine clock dependency table");
    return r;
  }
  l->sclk_frequency = clock;
  l->activity_level = d->current_profile_setting.sclk_activity;
  l->cc_pwr_dyn_rm = 0;
  l->cc_pwr_dyn_rm1 = 0;
  // Activity switching starts off for every level; duva_populate_all_graphic_levels then turns it
  // on for level 0, so the order of the two matters.
  l->enabled_for_activity = 0;
  l->enabled_for_throttle = 1;
  l->up_hyst = d->current_profile_setting.sclk_up_hyst;
  l->down_hyst = d->current_profile_setting.sclk_down_hyst;
  l->voltage_down_hyst = 0;
  l->power_throttle = 0;
  l->display_watermark = 0;
  d->display_timing.min_clock_in_sr = min_sr_clock(hwmgr);
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_deep_sleep))
    l->deep_sleep_div_id = u8(smu7_get_sleep_divider_id_from_clock(clock, d->display_timing.min_clock_in_sr));
  // Deep sleep dividers are kept for levels 0 and 1 only; this line overrides the value computed
  // just above.
  if (index >= 2) l->deep_sleep_div_id = 0;
  // From here on the multi-byte fields are in SMC order, and each is turned exactly once. The
  // byte-sized fields need nothing. A new multi-byte field has to be added to this list.
  l->min_voltage = smu7_to_smc32(l->min_voltage);
  l->sclk_frequency = smu7_to_smc32(l->sclk_frequency);
  l->activity_level = smu7_to_smc16(l->activity_level);
  l->cg_spll_func_cntl_3 = smu7_to_smc32(l->cg_spll_func_cntl_3);
  l->cg_spll_func_cntl_4 = smu7_to_smc32(l->cg_spll_func_cntl_4);
  l->spll_spread_spectrum = smu7_to_smc32(l->spll_spread_spectrum);
  l->spll_spread_spectrum_2 = smu7_to_smc32(l->spll_spread_spectrum_2);
  l->cc_pwr_dyn_rm = smu7_to_smc32(l->cc_pwr_dyn_rm);
  l->cc_pwr_dyn_rm1 = smu7_to_smc32(l->cc_pwr_dyn_rm1);
  return 0;
}

}  // namespace

// Builds the graphics levels from the back end's engine clock table, assigns a PCIe level to each
// and uploads the array. In the absence of a PCIe table it uses the link enable mask, which
// populate_link_levels must have set before.
int duva_populate_all_graphic_levels(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  duva_smc_dpm_table& t = duva_priv(hwmgr)->smc_state_table;
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const smu7_single_dpm_table& sclk = d->dpm_table.sclk;
  // The firmware holds eight levels; the back end's table never has more.
  const u32 n = bounded(sclk.count, DUVA_MAX_GRAPHICS_LEVELS);
  for (u32 i = 0; i < n; i++)
    if (const int r = populate_single_graphic_level(hwmgr, sclk.levels[i].value, i, &t.graphics_levels[i])) return r;
  // Set after the loop, as the builder clears the flag in each level it fills.
  t.graphics_levels[0].enabled_for_activity = 1;
  // The highest level in use carries the display watermark; with no levels there is nothing to
  // mark and the index would wrap.
  if (n) t.graphics_levels[n - 1].display_watermark = 1;
  t.graphics_dpm_level_count = u8(n);
  // The firmware is told of no level past those it was given.
  d->dpm_level_enable_mask.sclk_dpm_enable_mask = smu7_dpm_enable_mask(sclk, DUVA_MAX_GRAPHICS_LEVELS);
  if (pt && pt->pcie_table) {
    const u32 pn = d->dpm_table.pcie_speed.count & 0xFF;
    if (!pn) {
      DUVA_WARN("There must be 1 or more PCIE levels defined in PPTable.");
      return -EINVAL;
    }
    // Graphics level i takes PCIe level i until the last one is reached, and the levels above
    // share it. Three PCIe levels give 0, 1, 2, 2 and so on.
    for (u32 i = 0; i < n; i++) t.graphics_levels[i].pcie_dpm_level = u8(i < pn - 1 ? i : pn - 1);
  } else {
    // The enable mask yields three link levels: lowest for graphics level 0, mid for level 1 and
    // highest from level 2 up. A mask of 0xF gives 0, 1 and 3; an empty mask leaves them at 0.
    const u32 m = d->dpm_level_enable_mask.pcie_dpm_enable_mask;
    // The search for highest climbs from bit 0 and stops at the first gap, so it expects the
    // enabled links to form one run. The bounds at 31 and 32 keep the shifts defined.
    u32 highest = 0, lowest = 0, mid = 0;
    if (m) {
      while (highest < 31 && (m & (1u << (highest + 1)))) highest++;
      while (lowest < 31 && !(m & (1u << lowest))) lowest++;
      // c counts the disabled links that follow the lowest one, so mid is the next enabled link,
      // held to highest.
      u32 c = 0;
      while (c < highest && lowest + 1 + c < 32 && !(m & (1u << (lowest + 1 + c)))) c++;
      mid = lowest + 1 + c < highest ? lowest + 1 + c : highest;
      if (!highest) mid = 0;
    }
    for (u32 i = 0; i < n; i++)
      t.graphics_levels[i].pcie_dpm_level = u8(i >= 2 ? highest : i == 1 ? mid : lowest);
  }
  // The array is uploaded at its full size, including the entries beyond the levels in use; the
  // level count goes out separately with the rest of the table.
  return copy_to_table(hwmgr, offsetof(duva_smc_dpm_table, graphics_levels), t.graphics_levels,
                       sizeof(t.graphics_levels));
}

// --- Memory levels -------------------------------------------------------------------

namespace {

// Maps a memory clock in 10 kHz units to a range number in steps of 50 MHz, rounded up. Up to 100
// MHz is 0 and above 800 MHz is 15; in between 60000 gives 54999 / 5000 = 10, and 80000 gives 14.
u8 mclk_freq_range(u32 m) {
  if (m <= 10000) return 0;
  if (m > 80000) return 15;
  return u8((m - 10000 + 4999) / 5000);
}

// The memory counterpart of populate_single_graphic_level: voltages, profile settings, stutter,
// PLL divider and then the byte order. Here both VDDC/VDDCI and MVDD come from the dependency
// table and are stored in the level.
int populate_single_memory_level(pp_hwmgr* hwmgr, u32 clock, duva_smc_memory_level* l) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  u32 count = 0;
  const phm_ppt_v1_clock_voltage_record* entries = nullptr;
  // As for the engine clock, overdrive switches the lookup to the edited table, with its count
  // held to the array size.
  if (hwmgr->od_enabled) {
    count = bounded(d->odn_table.vdd_dep_on_mclk.count, SMU7_MAX_DPM_LEVELS);
    entries = d->odn_table.vdd_dep_on_mclk.entries;
  } else if (t && t->vdd_dep_on_mclk) {
    count = t->vdd_dep_on_mclk->count;
    entries = t->vdd_dep_on_mclk->entries;
  }
  if (entries) {
    if (const int r = duva_get_dependency_volt_by_clk(hwmgr, count, entries, clock, &l->min_voltage, &l->min_mvdd)) {
      DUVA_WARN("can not find MinVddc voltage value from memory VDDC voltage dependency table");
      return r;
    }
  }
  l->enabled_for_throttle = 1;
  l->enabled_for_activity = 0;
  l->up_hyst = d->current_profile_setting.mclk_up_hyst;
  l->down_hyst = d->current_profile_setting.mclk_down_hyst;
  l->voltage_down_hyst = 0;
  l->activity_level = d->current_profile_setting.mclk_activity;
  l->stutter_enable = 0;
  l->display_watermark = 0;
  // The display values are refreshed in the back end on the way; without a display configuration
  // the earlier ones stay.
  if (hwmgr->display_config) {
    d->display_timing.num_existing_displays = hwmgr->display_config->num_display;
    d->display_timing.vrefresh = hwmgr->display_config->vrefresh;
  }
  // Stutter is allowed when three conditions meet: a memory clock of at most 600 MHz, UVD not in
  // use, and the stutter bit set in the display pipe's register.
  if (clock <= 60000 && !d->is_uvd_enabled && (rreg(hwmgr, duva_mmDPG_PIPE_STUTTER_CONTROL) & 1))
    l->stutter_enable = 1;
  atomctrl_mpll_params mpll{};
  if (const int r = atomctrl_compute_mpll_vi(hwmgr, clock, &mpll)) {
    DUVA_WARN("Failed to get Memory PLL Dividers.");
    return r;
  }
  l->mclk_frequency = clock;
  l->mclk_divider = u8(mpll.mpll_post_divider);
  // The range is computed from the host-order clock, so it has to be set before the frequency is
  // turned below.
  l->freq_range = mclk_freq_range(clock);
  l->min_voltage = smu7_to_smc32(l->min_voltage);
  l->min_mvdd = smu7_to_smc32(l->min_mvdd);
  l->mclk_frequency = smu7_to_smc32(l->mclk_frequency);
  l->activity_level = smu7_to_smc16(l->activity_level);
  return 0;
}

}  // namespace

int duva_populate_all_memory_levels(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  duva_smc_dpm_table& t = duva_priv(hwmgr)->smc_state_table;
  const smu7_single_dpm_table& mclk = d->dpm_table.mclk;
  const u32 n = bounded(mclk.count, DUVA_MAX_MEMORY_LEVELS);
  for (u32 j = 0; j < n; j++) {
    // A zero memory clock cannot be given to the PLL calculation, so the whole build is refused
    // before the level is written.
    if (!mclk.levels[j].value) {
      DUVA_WARN("can not populate memory level as memory clock is zero");
      return -EINVAL;
    }
    if (const int r = populate_single_memory_level(hwmgr, mclk.levels[j].value, &t.memory_levels[j])) return r;
  }
  t.memory_levels[0].enabled_for_activity = 1;
  // Level 0 gets its own activity target in place of the profile's. This has to follow the loop,
  // which would overwrite it, and the value is turned here because the level has already been
  // converted.
  t.memory_levels[0].activity_level = smu7_to_smc16(u16(d->mclk_dpm0_activity_target));
  t.memory_dpm_level_count = u8(n);
  // The mask is limited to the firmware's level count, so that it does not enable a level beyond
  // those in the array.
  d->dpm_level_enable_mask.mclk_dpm_enable_mask = smu7_dpm_enable_mask(mclk, DUVA_MAX_MEMORY_LEVELS);
  if (n) t.memory_levels[n - 1].display_watermark = 1;
  return copy_to_table(hwmgr, offsetof(duva_smc_dpm_table, memory_levels), t.memory_levels, sizeof(t.memory_levels));
}

// --- The rest of the table -------------------------------------------------------------

namespace {

const phm_ppt_v1_clock_voltage_table* dep_sclk(pp_hwmgr* h) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  return t ? t->vdd_dep_on_sclk : nullptr;
}
const phm_ppt_v1_clock_voltage_table* dep_mclk(pp_hwmgr* h) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  return t ? t->vdd_dep_on_mclk : nullptr;
}
// Passes a missing table on as a count of 0, which duva_get_dependency_volt_by_clk answers with
// -EINVAL and zeroed outputs.
int dep_volt(pp_hwmgr* h, const phm_ppt_v1_clock_voltage_table* dep, u32 clock, u32* v, u32* mvdd) {
  return duva_get_dependency_volt_by_clk(h, dep ? dep->count : 0, dep ? dep->entries : nullptr, clock, v, mvdd);
}

// Fills the leakage voltage pairs: the voltage of each slot is searched in the lookup table, and
// the record found supplies the high and low values as VID codes. Without a lookup table the
// fields are left as they were.
void populate_cac_table(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  if (!pt || !pt->vddc_lookup_table) return;
  const phm_ppt_v1_voltage_lookup_table* lookup = pt->vddc_lookup_table;
  // Sixteen slots in the table, and as many lookup records at most.
  const u32 n = bounded(lookup->count, 16);
  for (u32 i = 0; i < n; i++) {
    const u8 idx = phm_get_voltage_index(lookup, i < PP_MAX_VOLTAGE_ENTRIES ? d->vddc_voltage_table.entries[i].value : 0);
    // An index outside the lookup array falls back to record 0 instead of reading past the end.
    const phm_ppt_v1_voltage_lookup_record& rec = lookup->entries[idx < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? idx : 0];
    t->bapm_vddc_vid_hi_sidd[i] = convert_to_vid(rec.us_cac_high);
    t->bapm_vddc_vid_lo_sidd[i] = convert_to_vid(rec.us_cac_low);
  }
}

void populate_link_levels(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const smu7_single_dpm_table& p = d->dpm_table.pcie_speed;
  // Entry count is the boot entry; all of them must fit the firmware's links.
  const u32 n = bounded(p.count, DUVA_MAX_LINK_LEVELS - 1);
  // The loop runs to n inclusive, since the boot entry sits just behind the counted ones. That is
  // why n was bounded to one less than the array size.
  for (u32 i = 0; i <= n; i++) {
    duva_smc_link_level& l = t->link_levels[i];
    l.pcie_gen_speed = u8(p.levels[i].value);
    l.pcie_lane_count = u8(encode_pcie_lane_width(p.levels[i].param));
    l.enabled_for_activity = 1;
    l.spc = u8(d->pcie_spc_cap);
    l.down_threshold = smu7_to_smc32(5);
    l.up_threshold = smu7_to_smc32(30);
  }
  t->link_level_count = u8(n);
  // The enable mask is used again by duva_populate_all_graphic_levels when there is no PCIe table,
  // so the link levels have to be built first.
  d->dpm_level_enable_mask.pcie_dpm_enable_mask = smu7_dpm_enable_mask(p, DUVA_MAX_LINK_LEVELS);
}

// Takes the first memory entry whose clock is at least the one given and uses its position as an
// index into the MVDD voltage table; 1500 mV there becomes 6000 quarter millivolts. A clock above
// the last entry, or a missing table, gives 0 with a warning. The clock must be in host order.
u32 populate_mvdd_value(pp_hwmgr* hwmgr, u32 mclk) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_clock_voltage_table* dep = dep_mclk(hwmgr);
  if (dep) {
    for (u32 k = 0; k < dep->count; k++)
      if (mclk <= dep->entries[k].clk)
        return k < PP_MAX_VOLTAGE_ENTRIES ? u32(d->mvdd_voltage_table.entries[k].value) * 4 : 0;
  }
  DUVA_WARN("MVDD Voltage is outside the supported range.");
  return 0;
}

// Fills the two levels used in the ACPI state, one for the engine clock and one for memory. Both
// take level 0 of their DPM table, or the BIOS boot values where DPM is disabled for that clock.
int populate_acpi_levels(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  duva_smc_acpi_level& a = t->acpi_level;
  u32 mvdd = 0;
  a.flags = 0;
  if (d->sclk_dpm_disabled) {
    a.sclk_frequency = d->vbios_boot_state.sclk_bootup_value;
    a.min_voltage = u32(d->vbios_boot_state.vddc_bootup_value) * 4;
  } else {
    a.sclk_frequency = d->dpm_table.sclk.levels[0].value;
    // A missing engine voltage is only reported and the build goes on, while a missing memory
    // voltage further down makes the function fail at its end.
    if (dep_volt(hwmgr, dep_sclk(hwmgr), a.sclk_frequency, &a.min_voltage, &mvdd))
      DUVA_WARN("Cannot find ACPI VDDC voltage value in Clock Dependency Table");
  }
  atomctrl_sclk_dividers_vi div{};
  // The divider query needs the frequency in host order, so it comes before the conversion below.
  if (atomctrl_compute_sclk_vi(hwmgr, a.sclk_frequency, &div)) {
    DUVA_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return -EINVAL;
  }
  a.sclk_did = u8(div.pll_post_divider);
  a.display_watermark = 0;
  a.deep_sleep_div_id = 0;
  // The ACPI level differs from the saved PLL registers in two words: here bit 1 is cleared and
  // bit 0 set, and in the next word the low nine bits are replaced by 4. The others are taken over
  // unchanged.
  a.cg_spll_func_cntl = smu7_to_smc32((d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL] & ~2u) | 1u);
  a.cg_spll_func_cntl_2 = smu7_to_smc32((d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_2] & ~0x1FFu) | 4u);
  a.cg_spll_func_cntl_3 = smu7_to_smc32(d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_3]);
  a.cg_spll_func_cntl_4 = smu7_to_smc32(d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_4]);
  a.spll_spread_spectrum = smu7_to_smc32(d->clock_registers[SMU7_CLK_SPLL_SPREAD_SPECTRUM]);
  a.spll_spread_spectrum_2 = smu7_to_smc32(d->clock_registers[SMU7_CLK_SPLL_SPREAD_SPECTRUM_2]);
  a.cc_pwr_dyn_rm = 0;
  a.cc_pwr_dyn_rm1 = 0;
  a.flags = smu7_to_smc32(a.flags);
  a.sclk_frequency = smu7_to_smc32(a.sclk_frequency);
  a.min_voltage = smu7_to_smc32(a.min_voltage);

  duva_smc_memory_level& m = t->memory_acpi_level;
  int result = 0;
  if (d->mclk_dpm_disabled) {
    m.mclk_frequency = d->vbios_boot_state.mclk_bootup_value;
    m.min_voltage = u32(d->vbios_boot_state.vddci_bootup_value) * 4;
  } else {
    m.mclk_frequency = d->dpm_table.mclk.levels[0].value;
    if (dep_volt(hwmgr, dep_mclk(hwmgr), m.mclk_frequency, &m.min_voltage, &mvdd)) {
      DUVA_WARN("Cannot find ACPI VDDCI voltage value in Clock Dependency Table");
      // The error is kept for later so that the level is still filled in and converted completely.
      result = -EINVAL;
    }
  }
  // MVDD comes from the BIOS boot state when nothing controls it or when memory DPM is off;
  // otherwise it is looked up by the memory clock, which is still in host order at this point.
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_NONE || d->mclk_dpm_disabled)
    m.min_mvdd = u32(d->vbios_boot_state.mvdd_bootup_value) * 4;
  else
    m.min_mvdd = populate_mvdd_value(hwmgr, m.mclk_frequency);
  m.stutter_enable = 0;
  m.enabled_for_throttle = 0;
  m.enabled_for_activity = 0;
  m.up_hyst = 0;
  m.down_hyst = 100;
  m.voltage_down_hyst = 0;
  m.activity_level = smu7_to_smc16(d->current_profile_setting.mclk_activity);
  m.freq_range = 0;
  m.display_watermark = 0;
  m.mclk_divider = 0;
  // The conversion is left to the end because populate_mvdd_value reads the frequency in host
  // order.
  m.mclk_frequency = smu7_to_smc32(m.mclk_frequency);
  m.min_voltage = smu7_to_smc32(m.min_voltage);
  m.min_mvdd = smu7_to_smc32(m.min_mvdd);
  return result;
}

// Multimedia levels take a VDDCI 300 mV below their VDDC. A VDDC of 1000 mV gives the word built
// from 4000 and 2800 quarter millivolts, already turned to SMC order.
u32 mm_voltage(const phm_ppt_v1_mm_clock_record& r) {
  return smu7_to_smc32(duva_min_voltage_word(u32(r.vddc) * 4, (u32(r.vddc) - 300) * 4, true));
}

// On failure the divider is left as it was, and the level builders stop the whole table build with
// an error.
int dfs_divider(pp_hwmgr* hwmgr, u32 clock, u8* divider) {
  atomctrl_sclk_dividers_vi div{};
  if (atomctrl_compute_dfs_vi(hwmgr, clock, &div)) return -EINVAL;
  *divider = u8(div.pll_post_divider);
  return 0;
}

const phm_ppt_v1_mm_clock_table* mm_table(pp_hwmgr* h) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  return t ? t->mm_dep_table : nullptr;
}

// Fills the VCE levels from the multimedia clock table, as the ACP and UVD builders do with their
// own clocks. An empty or missing table stores a count of 0 and returns -EINVAL, which ends
// duva_init_smc_table.
int populate_vce_levels(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const phm_ppt_v1_mm_clock_table* mm = mm_table(hwmgr);
  t->vce_boot_level = 0;
  const u32 n = mm ? mm->count & 0xFF : 0;
  t->vce_level_count = u8(bounded(n, DUVA_MAX_VCE_LEVELS));
  if (!n) return -EINVAL;
  for (u32 i = 0; i < t->vce_level_count; i++) {
    duva_smc_mm_level& l = t->vce_levels[i];
    // The frequency is stored in host order for the divider query and turned only after it has
    // succeeded.
    l.frequency = mm->entries[i].eclk;
    l.min_voltage = mm_voltage(mm->entries[i]);
    if (dfs_divider(hwmgr, l.frequency, &l.divider)) {
      DUVA_WARN("can not find divide id for VCE engine clock");
      return -EINVAL;
    }
    l.frequency = smu7_to_smc32(l.frequency);
  }
  return 0;
}

int populate_acp_levels(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const phm_ppt_v1_mm_clock_table* mm = mm_table(hwmgr);
  t->acp_boot_level = 0;
  const u32 n = mm ? mm->count & 0xFF : 0;
  t->acp_level_count = u8(bounded(n, DUVA_MAX_ACP_LEVELS));
  if (!n) return -EINVAL;
  // The loop follows the bounded count that was stored in the table, not the raw one, so it stays
  // inside the level array.
  for (u32 i = 0; i < t->acp_level_count; i++) {
    duva_smc_mm_level& l = t->acp_levels[i];
    l.frequency = mm->entries[i].aclk;
    l.min_voltage = mm_voltage(mm->entries[i]);
    if (dfs_divider(hwmgr, l.frequency, &l.divider)) {
      DUVA_WARN("can not find divide id for engine clock");
      return -EINVAL;
    }
    l.frequency = smu7_to_smc32(l.frequency);
  }
  return 0;
}

// A UVD level has two clocks, each with its own divider, and a failure of either one ends the
// build. Both frequencies stay in host order until the two queries are done.
int populate_uvd_levels(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const phm_ppt_v1_mm_clock_table* mm = mm_table(hwmgr);
  t->uvd_boot_level = 0;
  const u32 n = mm ? mm->count & 0xFF : 0;
  t->uvd_level_count = u8(bounded(n, DUVA_MAX_UVD_LEVELS));
  if (!n) return -EINVAL;
  for (u32 i = 0; i < t->uvd_level_count; i++) {
    duva_smc_uvd_level& l = t->uvd_levels[i];
    l.vclk_frequency = mm->entries[i].vclk;
    l.dclk_frequency = mm->entries[i].dclk;
    l.min_voltage = mm_voltage(mm->entries[i]);
    if (dfs_divider(hwmgr, l.vclk_frequency, &l.vclk_divider)) {
      DUVA_WARN("can not find divide id for Vclk clock");
      return -EINVAL;
    }
    if (dfs_divider(hwmgr, l.dclk_frequency, &l.dclk_divider)) {
      DUVA_WARN("can not find divide id for Dclk clock");
      return -EINVAL;
    }
    l.vclk_frequency = smu7_to_smc32(l.vclk_frequency);
    l.dclk_frequency = smu7_to_smc32(l.dclk_frequency);
  }
  return 0;
}

// Chooses the levels to start from in two steps: a match in the DPM tables first, then the
// dependency tables, whose result wins when they have an entry. If neither finds one, the boot
// level is 0.
void populate_boot_level(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const smu7_vbios_boot_state& b = d->vbios_boot_state;
  u32 level = 0;
  t->graphics_boot_level = 0;
  t->memory_boot_level = 0;
  if (!phm_find_boot_level(smu7_vi_table(d->dpm_table.sclk), b.sclk_bootup_value, &level)) t->graphics_boot_level = u8(level);
  level = 0;
  if (!phm_find_boot_level(smu7_vi_table(d->dpm_table.mclk), b.mclk_bootup_value, &level)) t->memory_boot_level = u8(level);
  // Boot voltages are stored as quarter millivolts in 16 bits: 900 mV becomes 3600.
  t->boot_vddc = smu7_to_smc16(u16(b.vddc_bootup_value * 4));
  t->boot_vddci = smu7_to_smc16(u16(b.vddci_bootup_value * 4));
  t->boot_mvdd = smu7_to_smc16(u16(b.mvdd_bootup_value * 4));
  // The first entry with a clock at or above the boot clock replaces the level found before. When
  // none is high enough, the earlier result stays.
  if (const phm_ppt_v1_clock_voltage_table* s = dep_sclk(hwmgr)) {
    for (u32 i = 0; i < s->count; i++)
      if (s->entries[i].clk >= b.sclk_bootup_value) {
        t->graphics_boot_level = u8(i);
        break;
      }
  }
  if (const phm_ppt_v1_clock_voltage_table* m = dep_mclk(hwmgr)) {
    for (u32 i = 0; i < m->count; i++)
      if (m->entries[i].clk >= b.mclk_bootup_value) {
        t->memory_boot_level = u8(i);
        break;
      }
  }
}

void populate_bapm_parameters(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const phm_cac_tdp_limits* c = pt ? pt->cac_dtp_table : nullptr;
  static constexpr phm_cac_tdp_limits kNone{};
  // Without a limits table the zeroed record stands in, so the fields below are written as 0
  // rather than keeping old contents.
  if (!c) c = &kNone;
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  const duva_power_tune_defaults_t* defaults = duva_priv(hwmgr)->power_tune_defaults;
  // Power is a fixed-point number with seven fraction bits: 180 becomes 23040. The result has to
  // fit 16 bits, so 511 is the largest whole value.
  t->default_tdp = smu7_to_smc16(u16(c->tdp * 128));
  t->target_tdp = smu7_to_smc16(u16(c->tdp * 128));
  if (c->target_operating_temp > 255) DUVA_WARN("Target Operating Temp is out of Range!");
  t->gpu_tj_max = u8(c->target_operating_temp);
  t->gpu_tj_hyst = 8;
  t->dte_ambient_temp_base = defaults->dte_ambient_temp_base;
  // Temperatures carry eight fraction bits: 80 becomes 20480. The mask keeps the whole part to one
  // byte, so that the product fits 16 bits.
  auto temp = [](u16 v) { return smu7_to_smc16(u16((v & 0xFF) * 256)); };
  t->temperature_limit_edge = temp(c->target_operating_temp);
  t->temperature_limit_hotspot = temp(c->temperature_limit_hotspot);
  t->temperature_limit_liquid1 = temp(c->temperature_limit_liquid1);
  t->temperature_limit_liquid2 = temp(c->temperature_limit_liquid2);
  t->temperature_limit_vr_vddc = temp(c->temperature_limit_vr_vddc);
  t->temperature_limit_vr_mvdd = temp(c->temperature_limit_vr_mvdd);
  t->temperature_limit_plx = temp(c->temperature_limit_plx);
  // Gains are percentages scaled so that 100 becomes 4096; 50 gives 2048. The product is formed in
  // 32 bits before the division.
  auto gain = [](u16 g) { return smu7_to_smc16(u16(u32(g) * 4096 / 100)); };
  t->fan_gain_edge = gain(f.usFanGainEdge);
  t->fan_gain_hotspot = gain(f.usFanGainHotspot);
  t->fan_gain_liquid = gain(f.usFanGainLiquid);
  t->fan_gain_vr_vddc = gain(f.usFanGainVrVddc);
  t->fan_gain_vr_mvdd = gain(f.usFanGainVrMvdd);
  t->fan_gain_plx = gain(f.usFanGainPlx);
  t->fan_gain_hbm = gain(f.usFanGainHbm);
  t->liquid1_i2c_address = c->liquid1_i2c_address;
  t->liquid2_i2c_address = c->liquid2_i2c_address;
  t->vr_i2c_address = c->vr_i2c_address;
  t->plx_i2c_address = c->plx_i2c_address;
  // The BIOS names an I2C line by number while the SMC wants the clock and data pin codes, so each
  // line is translated into a pair.
  duva_get_i2c_line_codes(c->liquid_i2c_line, &t->liquid_i2c_line_scl, &t->liquid_i2c_line_sda);
  duva_get_i2c_line_codes(c->vr_i2c_line, &t->vr_i2c_line_scl, &t->vr_i2c_line_sda);
  duva_get_i2c_line_codes(c->plx_i2c_line, &t->plx_i2c_line_scl, &t->plx_i2c_line_sda);
}

// Works out the voltage offset of each engine clock entry and programs the clock stretcher
// registers and their table fields. The graphics levels must have been built before, because their
// count and frequencies are read back from the image. An unsupported stretch amount drops the
// capability and fails.
int populate_clock_stretcher(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const u32 stretch = pt && pt->cac_dtp_table ? pt->cac_dtp_table->clock_stretch_amount & 0xFF : 0;
  const u32 efuse = (smc_rreg(hwmgr, duva_ixSMU_EFUSE_RO) >> 24) & 0xFF;
  const u32 efuse2 = smc_rreg(hwmgr, duva_ixSMU_EFUSE_RO_SEL) & 0xF;
  // Scales an 8-bit fuse value into a range chosen by the selector fuse: 1350 to 2300 when it is
  // 1, otherwise 1000 to 2500. A fuse of 128 gives 476 + 1350 = 1826 in the first case and 1752 in
  // the second.
  const u32 ro = efuse2 == 1 ? 950 * efuse / 255 + 1350 : 1500 * efuse / 255 + 1000;
  const u32 part = ro < 1660 ? 1 : 0;
  t->clock_stretcher_amount = u8(stretch);
  t->sclk_cks_master_enable = 0;
  // Declared outside the loop on purpose of the calculation: an entry that yields no offset of its
  // own takes over that of the entry before it, and 0 if there is none.
  u8 offset = 0;
  if (const phm_ppt_v1_clock_voltage_table* dep = dep_sclk(hwmgr)) {
    const u32 n = bounded(dep->count, 8);
    for (u32 i = 0; i < n; i++) {
      const phm_ppt_v1_clock_voltage_record& e = dep->entries[i];
      // Bit i of the master enable stands for entry i, which is why the table is held to eight
      // entries in an 8-bit field.
      t->sclk_cks_master_enable = u8(t->sclk_cks_master_enable | (e.cks_enable << i));
      const u32 c = e.clk / 100;
      const u32 den1 = 4026 - 13924 * c / 10000, den2 = 3664 - 11454 * c / 10000;
      // The denominators vanish at about 2.9 and 3.2 GHz, clocks no level has;
      // a table that names one gets no offset there.
      if (den1 && den2) {
        // For 1000 MHz and ro 1700 the denominators are 2634 and 2519, so without is 3350000 /
        // 2634 = 1271 and with is 3059000 / 2519 = 1214. With no extra offset the difference of 57
        // becomes 5700 / 625 + 1 = 10 steps of 6.25 mV.
        const u32 without = ((14041 * c / 10000 + 3646 - ro) * 1000) / den1;
        const u32 with = ((13946 * c / 10000 + 3365 - ro) * 1000) / den2;
        if (without >= with) offset = u8((without - with + e.cks_voffset) * 100 / 625 + 1);
      }
      t->sclk_voltage_offset[i] = offset;
    }
  }
  // The four updates are separate writes on purpose of the sequence: bit 0 is cleared, then bit 1
  // is raised, bit 2 is set while it is high, and bit 1 drops again. Merged into one write, the
  // pulse on bit 1 would be lost.
  smc_update(hwmgr, duva_ixPWR_CKS_ENABLE, 1u << 0, 0);
  smc_update(hwmgr, duva_ixPWR_CKS_ENABLE, 0, 1u << 1);
  smc_update(hwmgr, duva_ixPWR_CKS_ENABLE, 0, 1u << 2);
  smc_update(hwmgr, duva_ixPWR_CKS_ENABLE, 1u << 1, 0);
  u32 r;
  switch (stretch) {
    case 1: case 2: case 5: r = 0; break;
    case 3: case 4: r = 1; break;
    default:
      // Besides failing, this drops the capability, so code that asks for it later finds the clock
      // stretcher off. The default case also keeps amounts above 5 away from kCksAmountMap.
      phm_cap_unset(hwmgr, phm_cap_clock_stretcher);
      DUVA_WARN("Stretch Amount in PPTable not supported");
      return -EINVAL;
  }
  const cks_range& row = kCksRange[r];
  u32 v = smc_rreg(hwmgr, duva_ixPWR_CKS_CNTL) & PWR_CKS_CNTL__KEEP_MASK;
  const u32 top = t->graphics_dpm_level_count ? t->graphics_dpm_level_count - 1u : 0u;
  // The level is already in SMC order and has to be turned back before it can be compared;
  // dividing by 100 gives MHz.
  const u32 f = smu7_to_smc32(t->graphics_levels[top].sclk_frequency) / 100;
  // The fields are added only if the top engine clock lies strictly between 600 and 1050 MHz.
  // Amount 3 uses row 1, {6, 1}, and the map value 5, which gives 0x180000 | 0x10000 | 0x28 =
  // 0x190028.
  if (f > kCksMinMhz && f < kCksMaxMhz)
    v |= u32(row.ldo_ref_select) << 18 | u32(row.use_for_low_freq) << 16 |
         u32(kCksAmountMap[row.use_for_low_freq][stretch]) << 3;
  // The frequency bounds are stored byte by byte with the high byte first, so no conversion is
  // needed: 600 is 0x02, 0x58 and 1050 is 0x04, 0x1A. The fifth byte joins the two row values; row
  // 1 gives 0x86.
  t->cks_lookup[0] = u8(kCksMinMhz >> 8);
  t->cks_lookup[1] = u8(kCksMinMhz);
  t->cks_lookup[2] = u8(kCksMaxMhz >> 8);
  t->cks_lookup[3] = u8(kCksMaxMhz);
  t->cks_lookup[4] = u8((row.ldo_ref_select & 0x7F) | row.use_for_low_freq << 7);
  smc_wreg(hwmgr, duva_ixPWR_CKS_CNTL, v);
  const u32 levels = bounded(t->graphics_dpm_level_count, DUVA_MAX_GRAPHICS_LEVELS);
  for (u32 k = 0; k < 4; k++) {
    const cks_ddt_row& dr = kCksDdt[part][k];
    duva_smc_cks_ddt& out = t->cks_ddt[k];
    out.value0 = dr.a;
    out.value1 = dr.b;
    u16 codes = 0;
    for (u32 l = 0; l < levels; l++) {
      const u32 e = smu7_to_smc32(t->graphics_levels[l].sclk_frequency);
      // Code 0 is below the row's range, 2 at or above its upper bound and 3 inside it. For the
      // range 265 to 529 a 300 MHz level, stored as 30000, gets 3.
      const u32 code = e < u32(dr.low) * 100 ? 0 : e >= u32(dr.high) * 100 ? 2 : 3;
      // Each level takes two bits, level 0 the lowest, so eight levels fill the 16-bit word
      // exactly.
      codes = u16(codes | code << (2 * l));
    }
    out.level_codes = smu7_to_smc16(codes);
  }
  // Bit 0 is cleared as the last step, once the control word and the table entries have been set
  // up.
  smc_update(hwmgr, duva_ixPWR_CKS_CNTL, 1u << 0, 0);
  return 0;
}

// Packs the regulator type of each rail into one word: VDDC in the low bits, VDDCI from bit 16 and
// MVDD from bit 24. SVID2 for VDDC, GPIO for VDDCI and no control for MVDD give 0x05030001. A VDDC
// not on SVID2 is reported and leaves its bits 0.
void populate_vr_config(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  u32 v = 0;
  if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) v = 1;
  else DUVA_WARN("VDDC should be on SVI2 control in merged mode!");
  switch (d->vddci_control) {
    case SMU7_VOLTAGE_CONTROL_BY_SVID2: v |= 0x20000; break;
    case SMU7_VOLTAGE_CONTROL_BY_GPIO: v |= 0x30000; break;
    default: v |= 0x50000; break;
  }
  switch (d->mvdd_control) {
    case SMU7_VOLTAGE_CONTROL_BY_SVID2: v |= 0x2000000; break;
    case SMU7_VOLTAGE_CONTROL_BY_GPIO: v |= 0x4000000; break;
    default: v |= 0x5000000; break;
  }
  // Both copies are in host order here. duva_init_smc_table later turns the one in the image,
  // while the back end's copy stays readable to the driver.
  t->vr_config = v;
  d->vr_config = v;
}

// Looks up three pins in the BIOS and sets or clears the matching capability for each, so the
// capabilities reflect what the board has. A missing regulator or AC/DC pin is marked by 0x7F.
void populate_gpio_pins(pp_hwmgr* hwmgr, duva_smc_dpm_table* t) {
  atomctrl_gpio_pin pin{};
  if (atomctrl_get_pp_assign_pin(hwmgr, 61, &pin)) {
    t->vr_hot_gpio = pin.uc_gpio_pin_bit_shift;
    phm_cap_set(hwmgr, phm_cap_regulator_hot);
  } else {
    t->vr_hot_gpio = 0x7F;
    phm_cap_unset(hwmgr, phm_cap_regulator_hot);
  }
  if (atomctrl_get_pp_assign_pin(hwmgr, 60, &pin)) {
    t->ac_dc_gpio = pin.uc_gpio_pin_bit_shift;
    phm_cap_set(hwmgr, phm_cap_automatic_dc_transition);
  } else {
    t->ac_dc_gpio = 0x7F;
    phm_cap_unset(hwmgr, phm_cap_automatic_dc_transition);
  }
  if (atomctrl_get_pp_assign_pin(hwmgr, 65, &pin)) {
    phm_cap_set(hwmgr, phm_cap_thermal_out_gpio);
    t->therm_out_gpio = pin.uc_gpio_pin_bit_shift;
    const u32 shift = pin.uc_gpio_pin_bit_shift & 31;
    // The polarity is the inverse of the level read on the pin now: a pin that reads high gives 0,
    // a low one 1. The shift is masked so that it stays within the 32-bit register.
    t->therm_out_polarity = (rreg(hwmgr, duva_mmGPIOPAD_A) >> shift) & 1 ? 0 : 1;
    // This tests the regulator-hot capability set or cleared at the top of the function, so that
    // pin has to be handled first.
    t->therm_out_mode = phm_cap_enabled(hwmgr, phm_cap_regulator_hot) &&
                                phm_cap_enabled(hwmgr, phm_cap_combine_pcc_with_thermal_signal)
                            ? 2
                            : 1;
  } else {
    phm_cap_unset(hwmgr, phm_cap_thermal_out_gpio);
    t->therm_out_gpio = 17;
    t->therm_out_polarity = 1;
    t->therm_out_mode = 0;
  }
}

// Fills the PM fuse image and uploads it to its own place in SMC RAM, found through the firmware
// header and separate from the DPM table. Part of the image is taken from what the SMC already
// holds there.
int populate_pm_fuses(pp_hwmgr* hwmgr) {
  duva_smumgr* priv = duva_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const phm_cac_tdp_limits* c = pt ? pt->cac_dtp_table : nullptr;
  static constexpr phm_cac_tdp_limits kNone{};
  if (!c) c = &kNone;
  const duva_power_tune_defaults_t* defaults = priv->power_tune_defaults;
  duva_smc_pm_fuses& f = priv->power_tune_table;
  u32 fuse = 0;
  if (smu7_read_smc_table_address(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + DUVA_HEADER_PM_FUSE_TABLE, &fuse)) {
    DUVA_WARN("Attempt to get pm_fuse_table_offset Failed!");
    return -EINVAL;
  }
  f.svi_load_line_en = defaults->svi_load_line_en;
  f.svi_load_line_vddc = defaults->svi_load_line_vddc;
  f.svi_load_line_trim_vddc = 3;
  f.svi_load_line_offset_vddc = 0;
  f.tdc_vddc_pkg_limit = smu7_to_smc16(u16(c->tdc * 128));
  f.tdc_vddc_throttle_release_limit_perc = defaults->tdc_vddc_throttle_release_limit_perc;
  f.tdc_mawt = defaults->tdc_mawt;
  u32 dw8 = 0;
  // Reads the word that starts at tdc_waterfall_ctl. Its top byte is that field and gets the
  // default below; the other three are put back into the image, so the upload does not change
  // them.
  if (smu7_read_smc_sram_dword(hwmgr, fuse + offsetof(duva_smc_pm_fuses, tdc_waterfall_ctl), &dw8, SMU7_SMC_RAM_END)) {
    DUVA_WARN("Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!");
    DUVA_WARN("Attempt to populate TdcWaterfallCtl, LPMLTemperature Min and Max Failed!");
    return -EINVAL;
  }
  f.tdc_waterfall_ctl = defaults->tdc_waterfall_ctl;
  f.lpml_temperature_min = u8(dw8 >> 16);
  f.lpml_temperature_max = u8(dw8 >> 8);
  f.reserved1 = u8(dw8);
  memset(f.lpml_temperature_scaler, 0, sizeof(f.lpml_temperature_scaler));
  pp_fan_info& fan = hwmgr->fan_control_parameters;
  // The sensitivity is judged as a signed number, so values from 0x8000 up count as unset just
  // like 0. The default is written into the shared fan parameters and not only into the fuse
  // image.
  if (static_cast<s16>(fan.usFanOutputSensitivity) <= 0) fan.usFanOutputSensitivity = fan.usDefaultFanOutputSensitivity;
  f.fuzzy_fan_pwm_set_delta = smu7_to_smc16(fan.usFanOutputSensitivity);
  memset(f.gnb_lpml, 0, sizeof(f.gnb_lpml));
  // The integer division comes before the scaling, so a leakage of 250 is stored as 2 * 256 = 512.
  f.bapm_vddc_base_leakage_hi_sidd = smu7_to_smc16(u16(c->high_cac_leakage / 100 * 256));
  f.bapm_vddc_base_leakage_lo_sidd = smu7_to_smc16(u16(c->low_cac_leakage / 100 * 256));
  if (smu7_copy_bytes_to_smc(hwmgr, fuse, reinterpret_cast<const u8*>(&f), sizeof(f), SMU7_SMC_RAM_END)) {
    DUVA_WARN("Attempt to download PmFuseTable Failed!");
    return -EINVAL;
  }
  return 0;
}

}  // namespace

// Sends the SMC the pins that show the DPM level. LEDs are optional, so a board without the BIOS
// table is not an error and the function returns 0 in every case.
int duva_setup_dpm_led_config(pp_hwmgr* hwmgr) {
  atomctrl_voltage_table v{};
  if (atomctrl_get_voltage_table_v3(hwmgr, 8, 0, &v)) return 0;
  u32 word = 0, found = 0;
  // The first three set bits of the mask are taken, lowest first, and each bit number gets one
  // byte. A mask with bits 3, 4 and 6 gives 0x060403. Further bits are ignored.
  for (u32 bit = 0; bit < 32 && found < 3; bit++)
    if (v.mask_low & (1u << bit)) word |= bit << (8 * found++);
  if (word) smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_led_config, word, nullptr);
  return 0;
}

// Builds the whole image and uploads it. The first failing step ends the build with its error
// code, and the final upload is then not reached; the graphics, memory and arbiter steps will by
// then have written their own parts if they succeeded.
int duva_init_smc_table(pp_hwmgr* hwmgr) {
  duva_smumgr* priv = duva_priv(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  duva_smc_dpm_table* t = &priv->smc_state_table;
  int r;
  auto fail = [](const char* msg, int rc) {
    DUVA_WARN(msg);
    return rc;
  };
  // The thermal and fuse steps read through this pointer without a test, so it has to be set
  // before them.
  priv->power_tune_defaults = &duva_power_tune_defaults;
  if (d->vddc_control != SMU7_VOLTAGE_CONTROL_NONE) populate_cac_table(hwmgr, t);
  // The flags are gathered in host order and turned together with the other plain fields near the
  // end.
  t->system_flags = 0;
  if (phm_cap_enabled(hwmgr, phm_cap_automatic_dc_transition)) t->system_flags |= 1u << 0;
  if (phm_cap_enabled(hwmgr, phm_cap_step_vddc)) t->system_flags |= 1u << 1;
  if (d->is_gddr5) t->system_flags |= 1u << 2;
  if (d->ulv_supported && pt && pt->ulv_voltage_offset) {
    duva_smc_ulv& u = t->ulv;
    u.cc_pwr_dyn_rm = 0;
    u.cc_pwr_dyn_rm1 = 0;
    u.vddc_offset = smu7_to_smc16(pt->ulv_voltage_offset);
    // The offset is given to the SMC in millivolts and also in VID steps of 6.25 mV: 25 mV is 2500
    // / 625 = 4 steps.
    u.vddc_offset_vid = u8(u32(pt->ulv_voltage_offset) * 100 / 625);
    u.vddc_phase = 1;
    smc_wreg(hwmgr, duva_ixCG_ULV_PARAMETER, DUVA_ULV_PARAMETER_DEFAULT);
  }
  // Comes first because it sets the link enable mask that the graphics levels may need.
  populate_link_levels(hwmgr, t);
  if ((r = duva_populate_all_graphic_levels(hwmgr))) return fail("Failed to initialize Graphics Level!", r);
  if ((r = duva_populate_all_memory_levels(hwmgr))) return fail("Failed to initialize Memory Level!", r);
  if ((r = populate_acpi_levels(hwmgr, t))) return fail("Failed to initialize ACPI Level!", r);
  if ((r = populate_vce_levels(hwmgr, t))) return fail("Failed to initialize VCE Level!", r);
  if ((r = populate_acp_levels(hwmgr, t))) return fail("Failed to initialize ACP Level!", r);
  // This writes to the arbiter table in SMC RAM, not to the image. It has to stay ahead of the
  // change to that table's first word below, which it would otherwise overwrite.
  if ((r = duva_program_memory_timing_table(hwmgr)))
    return fail("Failed to Write ARB settings for the initial state.", r);
  if ((r = populate_uvd_levels(hwmgr, t))) return fail("Failed to initialize UVD Level!", r);
  populate_boot_level(hwmgr, t);
  populate_bapm_parameters(hwmgr, t);
  // Placed after the graphics levels, whose count and clocks it reads. It runs only with the
  // capability set and is then required to succeed.
  if (phm_cap_enabled(hwmgr, phm_cap_clock_stretcher) && (r = populate_clock_stretcher(hwmgr, t)))
    return fail("Failed to populate Clock Stretcher Data Table!", r);
  const phm_cac_tdp_limits* c = pt ? pt->cac_dtp_table : nullptr;
  const u16 target = c ? c->target_operating_temp : 0;
  t->graphics_voltage_change_enable = 1;
  t->graphics_therm_throttle_enable = 1;
  t->graphics_interval = 1;
  t->voltage_interval = 1;
  t->thermal_interval = 1;
  // The limits have eight fraction bits and lie one degree apart, which gives a hysteresis: a
  // target of 90 stores 23040 for the high limit and 22784 for the low one.
  t->temperature_limit_high = u16(target * 256);
  t->temperature_limit_low = u16((target - 1) * 256);
  t->memory_voltage_change_enable = 1;
  t->memory_interval = 1;
  t->memory_therm_throttle_enable = 1;
  t->voltage_response_time = 0;
  t->phase_response_time = 0;
  // The count itself is the index of the boot entry, which populate_link_levels stores just behind
  // the regular ones.
  t->pcie_boot_link_level = u8(d->dpm_table.pcie_speed.count);
  t->pcie_gen_interval = 1;
  populate_vr_config(hwmgr, t);
  t->sclk_step_size = 0x4000;
  t->therm_gpio = 17;
  populate_gpio_pins(hwmgr, t);
  // The fields turned from here on are those still in host order. The levels and the boot and
  // thermal fields were turned by their own functions and must not be added here, since a second
  // turn would undo the first.
  for (u32& w : t->smio) w = smu7_to_smc32(w);
  t->system_flags = smu7_to_smc32(t->system_flags);
  t->vr_config = smu7_to_smc32(t->vr_config);
  t->smio_mask_vddci = smu7_to_smc32(t->smio_mask_vddci);
  t->smio_mask_mvdd = smu7_to_smc32(t->smio_mask_mvdd);
  t->sclk_step_size = smu7_to_smc32(t->sclk_step_size);
  t->temperature_limit_high = smu7_to_smc16(t->temperature_limit_high);
  t->temperature_limit_low = smu7_to_smc16(t->temperature_limit_low);
  t->voltage_response_time = smu7_to_smc16(t->voltage_response_time);
  t->phase_response_time = smu7_to_smc16(t->phase_response_time);
  // The same offset is applied to the source and to the target, so the part of the table in front
  // of it is not written by this copy.
  if ((r = copy_to_table(hwmgr, DUVA_DPM_TABLE_UPLOAD_START, reinterpret_cast<const u8*>(t) + DUVA_DPM_TABLE_UPLOAD_START,
                         sizeof(*t) - DUVA_DPM_TABLE_UPLOAD_START)))
    return fail("Failed to upload dpm data to SMC memory!", r);
  u32 arb = 0;
  const u32 arb_addr = priv->smu7_data.arb_table_start;
  // Only the top byte of the table's first word is replaced, by 0x0B; the other three bytes are
  // read back and kept. The timings uploaded earlier therefore stay intact.
  if ((r = smu7_read_smc_sram_dword(hwmgr, arb_addr, &arb, SMU7_SMC_RAM_END)) ||
      (r = smu7_write_smc_sram_dword(hwmgr, arb_addr, (arb & 0x00FFFFFF) | 0x0B000000u, SMU7_SMC_RAM_END)))
    return fail("Failed to upload arb data to SMC memory!", r);
  // The fuses are needed for power containment alone; without that capability their table in SMC
  // RAM is not touched.
  if (phm_cap_enabled(hwmgr, phm_cap_power_containment) && populate_pm_fuses(hwmgr))
    return fail("Failed to  populate PM fuses to SMC memory!", -EINVAL);
  duva_setup_dpm_led_config(hwmgr);
  return 0;
}

}  // namespace orv::pk
