// The Deduzuv level builders: the graphics levels (voltage, SCLK PLL
// setting, PCIe level) and the memory levels of the DPM table copy, built
// from the SMU 7 back end's DPM and voltage tables and uploaded into SMC
// RAM, and the voltage, MVDD and SCLK-setting look-ups the table build
// shares with them.  The copy keeps every multi-byte field in SMC byte
// order; clocks are in 10 kHz, voltages x4 in 0.25 mV units.
#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dc/dm_services_types.h"
#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

using namespace orv::regs;

// Turns the back end's clock levels into the level entries the SMC firmware reads. For each level
// a voltage is looked up by clock, an engine level also gets PLL words from the video BIOS or from
// a computation, and the fields are then swapped to SMC order in the record's table copy. When all
// levels of a kind are done, the enable bits are set and the whole array is uploaded. The PLL
// ranges have to be filled before the engine levels, and the DPM table address must be known
// before an upload.
#define DZ_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

// With a 25 MHz crystal the ranges join without gaps: range 0 runs from 2500 x 112 >> 4 = 17500 to
// 2500 x 160 >> 4 = 25000, where range 1 begins. The lower value 108 in range 6 meets the upper
// value 216 of range 5, as its post divider is one smaller.
constinit const deduzuv10_sclk_fcw_range deduzuv10_sclk_range_defaults[8] = {
    {3, 4, 75, 160, 112}, {1, 4, 112, 224, 160}, {3, 3, 75, 160, 112}, {1, 3, 112, 224, 160},
    {3, 2, 75, 160, 112}, {1, 2, 112, 216, 160}, {3, 1, 75, 160, 108}, {1, 1, 112, 216, 160},
};

namespace {

constexpr u32 mmDPG_PIPE_STUTTER_CONTROL = 0x1B35;   // bit 0: display pipe stutter enable
// 400 MHz in units of 10 kHz. Memory levels above it do not get stutter mode.
constexpr u32 kMaxStutterMclk = 40000;

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
deduzuv10_smumgr* priv_of(pp_hwmgr* h) { return static_cast<deduzuv10_smumgr*>(h->smu_backend); }
u32 bounded(u32 count, u32 max) { return count < max ? count : max; }

// The crystal clock (10 kHz); 0 when the device offers none.
u32 reference_clock(pp_hwmgr* h) {
  const zeduve_asic_funcs* f = h->adev->asic_funcs;
  return f && f->get_xclk ? f->get_xclk(h->adev) : 0;
}

// Zero when no display configuration is attached; the sleep divider is then chosen without a
// display minimum.
u32 min_sr_clock(pp_hwmgr* h) { return h->display_config ? h->display_config->min_engine_clock_in_sr : 0; }

// The offset is taken from the local structure and added to the firmware's table address, so the
// structure must match the firmware's layout byte for byte. The address comes from
// deduzuv10_process_firmware_header.
int copy_to_table(pp_hwmgr* h, u32 offset, const void* src, u32 bytes) {
  return smu7_copy_bytes_to_smc(h, priv_of(h)->smu7_data.dpm_table_start + offset, static_cast<const u8*>(src),
                                bytes, SMU7_SMC_RAM_END);
}

// The boards whose shared power source the video BIOS names.
bool has_shared_rail(pp_hwmgr* h) {
  // Decided by PCI device and revision together. A device without PCI data counts as having no
  // shared rail.
  const pci_dev* p = h->adev ? h->adev->pdev : nullptr;
  if (!p) return false;
  static constexpr u8 k67DF[] = {0xE1, 0xE3, 0xE4, 0xE5, 0xE7, 0xEF, 0xF7};
  static constexpr u8 k6FDF[] = {0xE7, 0xEF, 0xFF};
  auto in = [&](const u8* revs, u32 n) {
    for (u32 i = 0; i < n; i++)
      if (p->revision == revs[i]) return true;
    return false;
  };
  // sizeof serves as the number of entries here because the lists hold single bytes.
  if (p->device == 0x67DF) return in(k67DF, sizeof(k67DF));
  if (p->device == 0x6FDF) return in(k6FDF, sizeof(k6FDF));
  return false;
}

// An overdrive dependency table with its count bounded by its room.
struct bounded_odn_table {
  // A private copy, so that limiting the count does not change the back end's table. view() points
  // into this object, which therefore has to outlive the pointer.
  odn_vdd_dep_table t;
  explicit bounded_odn_table(const odn_vdd_dep_table& src) : t(src) { t.count = bounded(t.count, SMU7_MAX_DPM_LEVELS); }
  const phm_ppt_v1_clock_voltage_table* view() const { return smu7_v1_dep_table(t); }
};

// The voltage word and MVDD of one dependency record.
void record_voltages(const smu7_hwmgr* d, const phm_ppt_v1_clock_voltage_record& e, u32 phases, u32* voltage,
                     u32* mvdd) {
  u32 vddci;
  // VDDCI has three sources in order: the boot value when it is not controlled, the record's own
  // value, or the table entry closest to 200 mV below VDDC. A record with 1000 mV and no VDDCI
  // thus searches for 800 mV.
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_NONE) vddci = d->vbios_boot_state.vddci_bootup_value;
  else if (e.vddci) vddci = e.vddci;
  else vddci = phm_find_closest_vddci(&d->vddci_voltage_table, u16(e.vddc - 200));
  *voltage = deduzuv10_min_voltage_word(u32(e.vddc) * 4, vddci * 4, phases);
  // Stored times 4, so 1000 mV becomes 4000. When MVDD is controlled but the record has none, the
  // caller's value stays, which is the 0 set by deduzuv10_get_voltage_for_clock.
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_NONE) *mvdd = u32(d->vbios_boot_state.mvdd_bootup_value) * 4;
  else if (e.mvdd) *mvdd = u32(e.mvdd) * 4;
}

}  // namespace

// --- Shared look-ups --------------------------------------------------------------------

int deduzuv10_get_voltage_for_clock(const smu7_hwmgr* data, const phm_ppt_v1_clock_voltage_table* dep, u32 clock,
                                    u32* voltage, u32* mvdd) {
  *voltage = 0;
  *mvdd = 0;
  // Both outputs are zeroed before this exit, so a caller does not see old voltages after an
  // error.
  if (!dep || !dep->count) return -EINVAL;
  for (u32 i = 0; i < dep->count; i++) {
    // The first record that reaches the clock wins, so the table must be sorted by rising clock.
    // With records at 30000, 60000 and 90000, a clock of 45000 takes the second, and 100000 falls
    // through to the last one with phases 0.
    if (clock <= dep->entries[i].clk) {
      record_voltages(data, dep->entries[i], 1, voltage, mvdd);
      return 0;
    }
  }
  record_voltages(data, dep->entries[dep->count - 1], 0, voltage, mvdd);
  return 0;
}

int deduzuv10_populate_mvdd_value(const phm_ppt_v1_table_info* table, const smu7_hwmgr* data, u32 mclk,
                                  deduzuv10_smio_pattern* smio_pattern) {
  if (data->mvdd_control == SMU7_VOLTAGE_CONTROL_NONE) return -EINVAL;
  const phm_ppt_v1_clock_voltage_table* dep = table ? table->vdd_dep_on_mclk : nullptr;
  // The record's index reads the MVDD voltage table, which holds 32 entries.
  const u32 n = dep ? bounded(dep->count, PP_MAX_VOLTAGE_ENTRIES) : 0;
  for (u32 i = 0; i < n; i++) {
    if (mclk <= dep->entries[i].clk) {
      // The index found in the dependency table is used directly in the MVDD voltage table, so the
      // two must list their entries in the same order. Unlike the look-up above, a clock beyond
      // the last record is an error and not rounded down to it.
      smio_pattern->voltage = data->mvdd_voltage_table.entries[i].value;
      return 0;
    }
  }
  DZ_WARN("MVDD Voltage is outside the supported range.");
  return -EINVAL;
}

// Swaps in place, so a second call would undo the first. It must run exactly once on a setting in
// host order; the range and spread-spectrum enable fields are left as they are.
void deduzuv10_sclk_setting_to_smc(deduzuv10_sclk_setting* s) {
  s->frequency = smu7_to_smc32(s->frequency);
  s->fcw_int = smu7_to_smc16(s->fcw_int);
  s->fcw_frac = smu7_to_smc16(s->fcw_frac);
  s->pcc_fcw_int = smu7_to_smc16(s->pcc_fcw_int);
  s->sclk_slew_rate = smu7_to_smc16(s->sclk_slew_rate);
  s->pcc_up_slew_rate = smu7_to_smc16(s->pcc_up_slew_rate);
  s->pcc_down_slew_rate = smu7_to_smc16(s->pcc_down_slew_rate);
  s->fcw1_int = smu7_to_smc16(s->fcw1_int);
  s->fcw1_frac = smu7_to_smc16(s->fcw1_frac);
  s->sclk_ss_slew_rate = smu7_to_smc16(s->sclk_ss_slew_rate);
}

int deduzuv10_compute_sclk_setting_with(pp_hwmgr* hwmgr, const deduzuv10_sclk_range_freq* ranges,
                                        const deduzuv10_sclk_fcw_range* fcw_ranges, u32 clock,
                                        deduzuv10_sclk_setting* s) {
  s->frequency = clock;
  atomctrl_sclk_dividers_ai div{};
  // Zero means that the video BIOS answered. Its words are then taken over, and the range tables
  // passed in are not used.
  if (!atomctrl_compute_sclk_ai(hwmgr, clock, &div)) {
    s->fcw_int = div.usSclk_fcw_int;
    s->fcw_frac = div.usSclk_fcw_frac;
    s->pcc_fcw_int = div.usPcc_fcw_int;
    s->pll_range = div.ucSclkPllRange;
    s->sscg_enable = div.ucSscEnable;
    s->fcw1_int = div.usSsc_fcw1_int;
    s->fcw1_frac = div.usSsc_fcw1_frac;
    s->pcc_up_slew_rate = div.usPcc_fcw_slew_frac;
    s->sclk_ss_slew_rate = div.usSsc_fcw_slew_frac;
    // These two slew rates are fixed values and do not come from the BIOS answer.
    s->sclk_slew_rate = 0x400;
    s->pcc_down_slew_rate = 0xFFFF;
    return 0;
  }
  // Without the BIOS's answer the words are computed from the crystal
  // clock and the range's post divider: both divide or shift, so a zero
  // clock or a post divider no 32-bit shift can take is refused.
  const u32 ref = reference_clock(hwmgr);
  if (!ref) return -EINVAL;
  for (u32 k = 0; k < 8; k++) {
    // The lower bound is excluded and the upper one included, so a clock on a shared border, such
    // as 25000, belongs to the lower range alone. If no range fits, pll_range keeps the value the
    // caller passed in, which is why it is checked below.
    if (ranges[k].lower < clock && clock <= ranges[k].upper) {
      s->pll_range = u8(k);
      break;
    }
  }
  if (s->pll_range >= 8) return -EINVAL;
  // The range table may be the copy in SMC order. The post divider is stored there without a swap,
  // so it can be read directly.
  const u32 p = fcw_ranges[s->pll_range].postdiv;
  if (p > 31) return -EINVAL;
  const u32 shifted = clock << p;
  // Integer and 16-bit fraction of the PLL multiplier. For clock 30100, divider 4 and crystal
  // 2500, 481600 / 2500 is 192.64, which gives 192 here and 0.64 x 65536 = 41943 in the next line,
  // where the cast drops the integer part. The 64-bit product keeps the multiplication by 65536
  // from overflowing.
  s->fcw_int = u16(shifted / ref);
  s->fcw_frac = u16(u64(shifted) * 65536 / ref);
  // The PCC word aims 10 percent below the clock: 30100 gives 27090, and (27090 << 4) / 2500 gives
  // 173.
  const u32 pcc_target = clock - clock * 10 / 100;
  s->pcc_fcw_int = u16((pcc_target << p) / ref);
  // The spread-spectrum words aim 2 percent below the clock: 30100 gives 29498, and with the same
  // divider and crystal the integer part is 188.
  const u32 ss_target = clock - clock * 2 / 100;
  s->sscg_enable = 1;
  s->fcw1_int = u16((ss_target << p) / ref);
  s->fcw1_frac = u16(u64(ss_target << p) * 65536 / ref);
  return 0;
}

int deduzuv10_compute_sclk_setting(pp_hwmgr* hwmgr, u32 clock, deduzuv10_sclk_setting* setting) {
  // Reads the ranges from the record, so deduzuv10_populate_sclk_ranges must have run before the
  // computed path can find one.
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  return deduzuv10_compute_sclk_setting_with(hwmgr, priv->range_sclk, priv->smc_state_table.sclk_fcw_range, clock,
                                             setting);
}

// --- Graphics levels ---------------------------------------------------------------------

void deduzuv10_populate_sclk_ranges(pp_hwmgr* hwmgr, deduzuv10_sclk_fcw_range* out,
                                    deduzuv10_sclk_range_freq* range_sclk) {
  atomctrl_sclk_range_entry bios[8] = {};
  // Zero means that the video BIOS has a range table. It is converted into the output, and
  // range_sclk is not written on this path.
  if (!atomctrl_read_sclk_range_table(hwmgr, bios, 8)) {
    for (u32 i = 0; i < 8; i++) {
      out[i].vco_setting = bios[i].ucVco_setting;
      out[i].postdiv = bios[i].ucPostdiv;
      out[i].fcw_pcc = smu7_to_smc16(bios[i].usFcw_pcc);
      out[i].fcw_trans_upper = smu7_to_smc16(bios[i].usFcw_trans_upper);
      out[i].fcw_trans_lower = smu7_to_smc16(bios[i].usRcw_trans_lower);
    }
    return;
  }
  // If there is no crystal clock, the bounds below all become 0. The computation refuses a zero
  // crystal clock before it looks at them.
  const u32 ref = reference_clock(hwmgr);
  for (u32 i = 0; i < 8; i++) {
    const deduzuv10_sclk_fcw_range& def = deduzuv10_sclk_range_defaults[i];
    out[i].vco_setting = def.vco_setting;
    out[i].postdiv = def.postdiv;
    out[i].fcw_pcc = smu7_to_smc16(def.fcw_pcc);
    out[i].fcw_trans_upper = smu7_to_smc16(def.fcw_trans_upper);
    out[i].fcw_trans_lower = smu7_to_smc16(def.fcw_trans_lower);
    range_sclk[i].lower = (ref * def.fcw_trans_lower) >> def.postdiv;
    range_sclk[i].upper = (ref * def.fcw_trans_upper) >> def.postdiv;
  }
}

// The PCIe levels of the graphics levels from the PCIe enable mask alone.
deduzuv10_pcie_picks deduzuv10_pcie_levels_from_mask(u32 m) {
  deduzuv10_pcie_picks p{0, 0, 0};
  // Returns before the count of trailing zeros, which is undefined for 0.
  if (!m) return p;
  while (p.highest < 31 && (m & (1u << (p.highest + 1)))) p.highest++;
  // The highest level was found by climbing from level 0 while the next bit is set, so it stops at
  // the first gap above. The lowest is the first set bit.
  p.lowest = u32(__builtin_ctz(m));
  u32 count = 0;
  while (count < p.highest && p.lowest + 1 + count < 32 && !(m & (1u << (p.lowest + 1 + count)))) count++;
  const u32 mid = p.lowest + 1 + count;
  // The middle level is the next set bit above the lowest, capped at the highest. Mask 7 gives 0,
  // 1 and 2, mask 3 gives 0, 1 and 1, and mask 1 gives 0, 0 and 0.
  p.mid = mid < p.highest ? mid : p.highest;
  return p;
}

namespace {

int populate_single_graphic_level(pp_hwmgr* hwmgr, u32 clock, deduzuv10_graphics_level* l) {
  // Fills one engine level in host order and swaps it at the end. It works on the record's copy,
  // so an error can leave the level partly rebuilt; the caller then returns without uploading.
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  deduzuv10_sclk_setting s{};
  // Only a refused computation (no crystal clock, unusable divider) fails.
  if (const int r = deduzuv10_compute_sclk_setting(hwmgr, clock, &s)) return r;
  const bounded_odn_table odn(d->odn_table.vdd_dep_on_sclk);
  // Overdrive replaces the table from the video BIOS with the user's. If there is neither, the
  // look-up gets a null table and fails the level.
  const phm_ppt_v1_clock_voltage_table* dep = hwmgr->od_enabled ? odn.view() : pt ? pt->vdd_dep_on_sclk : nullptr;
  u32 mvdd = 0;
  if (const int r = deduzuv10_get_voltage_for_clock(d, dep, clock, &l->min_voltage, &mvdd)) {
    DZ_WARN("can not find VDDC voltage value for VDDC engine clock dependency table");
    return r;
  }
  const smu7_profile_setting& prof = d->current_profile_setting;
  l->activity_level = prof.sclk_activity;
  l->dynamic_power_1 = 0;
  l->dynamic_power_2 = 0;
  // Off for now: the caller sets it from the enable mask once all levels are built.
  l->enabled_for_activity = 0;
  l->enabled_for_throttle = 1;
  l->up_hyst = prof.sclk_up_hyst;
  l->down_hyst = prof.sclk_down_hyst;
  l->voltage_down_hyst = 0;
  l->power_throttle = 0;
  d->display_timing.min_clock_in_sr = min_sr_clock(hwmgr);
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_deep_sleep))
    l->deep_sleep_div_id = u8(smu7_get_sleep_divider_id_from_clock(clock, d->display_timing.min_clock_in_sr));
  // The back end's overrides come after the profile's values so that they win.
  if (d->update_up_hyst) l->up_hyst = u8(d->up_hyst);
  if (d->update_down_hyst) l->down_hyst = u8(d->down_hyst);
  // The setting is computed in a local in host order and swapped after the copy, so each rebuild
  // starts from fresh words and not from ones already swapped.
  l->sclk_setting = s;
  deduzuv10_sclk_setting_to_smc(&l->sclk_setting);
  l->min_voltage = smu7_to_smc32(l->min_voltage);
  l->dynamic_power_1 = smu7_to_smc32(l->dynamic_power_1);
  l->dynamic_power_2 = smu7_to_smc32(l->dynamic_power_2);
  l->activity_level = smu7_to_smc16(l->activity_level);
  return 0;
}

}  // namespace

int deduzuv10_populate_all_graphic_levels(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  deduzuv10_smumgr* priv = priv_of(hwmgr);
  deduzuv10_dpm_table& t = priv->smc_state_table;
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const smu7_single_dpm_table& sclk = d->dpm_table.sclk;
  // Saved before the rebuild overwrites it, to tell below whether level 0 changed its clock. It is
  // in SMC order, as is the value it is compared with.
  const u32 level0_frequency = t.graphics_level[0].sclk_setting.frequency;
  if (has_shared_rail(hwmgr)) {
    u8 rail = 0;
    if (!atomctrl_read_shared_rail(hwmgr, &rail)) t.shared_rail = rail;
  }
  // Has to come before the loop, since the PLL computation of each level reads these ranges.
  deduzuv10_populate_sclk_ranges(hwmgr, t.sclk_fcw_range, priv->range_sclk);
  // The SMC holds eight levels.
  const u32 n = bounded(sclk.count, DEDUZUV10_MAX_GRAPHICS_LEVELS);
  for (u32 i = 0; i < n; i++) {
    if (const int r = populate_single_graphic_level(hwmgr, sclk.levels[i].value, &t.graphics_level[i])) return r;
    // Just the two lowest levels keep a deep-sleep divider.
    if (i > 1) t.graphics_level[i].deep_sleep_div_id = 0;
  }
  // With PLL shutdown, level 0 runs without spread spectrum, and the SMC is told the new bypass
  // divider when that level's clock has changed.
  if (phm_cap_enabled(hwmgr, phm_cap_spll_shutdown)) {
    deduzuv10_graphics_level& l0 = t.graphics_level[0];
    l0.sclk_setting.sscg_enable = 0;
    if (l0.sclk_setting.frequency != level0_frequency) {
      // Swaps the stored frequency back to host order, because the BIOS call needs the real clock.
      const u32 clock = smu7_to_smc32(l0.sclk_setting.frequency);
      atomctrl_sclk_dividers_vi div{};
      if (const int r = atomctrl_compute_dfs_vi(hwmgr, clock, &div)) {
        DZ_WARN("can not find divide id for sclk");
        return r;
      }
      // The divider comes from the BIOS: one below a real clock under the
      // level's clock, never below 0.
      const u32 post = div.real_clock < clock && div.pll_post_divider ? div.pll_post_divider - 1 : div.pll_post_divider;
      smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_set_gpu_pll_dfs_for_sclk, post, nullptr);
    }
  }
  t.graphics_dpm_level_count = u8(n);
  const u32 mask = smu7_dpm_enable_mask(sclk);
  d->dpm_level_enable_mask.sclk_dpm_enable_mask = mask;
  // Bit i of the mask enables level i: mask 0xB enables levels 0, 1 and 3 and leaves level 2 off.
  for (u32 i = 0; i < n; i++) t.graphics_level[i].enabled_for_activity = u8(mask >> i & 1);
  if (pt && pt->pcie_table) {
    const u32 p = d->dpm_table.pcie_speed.count;
    // Checked because the last level is p - 1, which would wrap around for zero.
    if (!p) {
      DZ_WARN("There must be 1 or more PCIE levels defined in PPTable.");
      return -EINVAL;
    }
    // Levels are paired one to one until the PCIe levels run out: with two of them, the engine
    // levels get 0, 1, 1, 1 and so on.
    for (u32 i = 0; i < n; i++) t.graphics_level[i].pcie_dpm_level = u8(i < p - 1 ? i : p - 1);
  } else {
    const deduzuv10_pcie_picks p = deduzuv10_pcie_levels_from_mask(d->dpm_level_enable_mask.pcie_dpm_enable_mask);
    for (u32 i = 0; i < n; i++)
      t.graphics_level[i].pcie_dpm_level = u8(i == 0 ? p.lowest : i == 1 ? p.mid : p.highest);
  }
  // The whole array is uploaded, including places beyond the level count. Errors return earlier,
  // so SMC RAM keeps the previous levels then.
  return copy_to_table(hwmgr, offsetof(deduzuv10_dpm_table, graphics_level), t.graphics_level,
                       sizeof(t.graphics_level));
}

// --- Memory levels ------------------------------------------------------------------------

namespace {

int populate_single_memory_level(pp_hwmgr* hwmgr, u32 clock, bool last, deduzuv10_memory_level* l) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const bounded_odn_table odn(d->odn_table.vdd_dep_on_mclk);
  const phm_ppt_v1_clock_voltage_table* dep = hwmgr->od_enabled ? odn.view() : pt ? pt->vdd_dep_on_mclk : nullptr;
  // A missing table is accepted here, unlike for the engine levels, and leaves both voltages at
  // zero.
  if (dep) {
    if (const int r = deduzuv10_get_voltage_for_clock(d, dep, clock, &l->min_voltage, &l->min_mvdd)) {
      DZ_WARN("can not find MinVddc voltage value from memory VDDC voltage dependency table");
      if (last) l->display_watermark = 1;
      return r;
    }
  } else {
    // Without a table the words are those of a fresh table: the copy's
    // previous (SMC-order) words must not be turned again on a rebuild.
    l->min_voltage = 0;
    l->min_mvdd = 0;
  }
  const smu7_profile_setting& prof = d->current_profile_setting;
  l->mclk_frequency = clock;
  l->enabled_for_throttle = 1;
  l->enabled_for_activity = 0;
  l->up_hyst = prof.mclk_up_hyst;
  l->down_hyst = prof.mclk_down_hyst;
  l->voltage_down_hyst = 0;
  l->activity_level = prof.mclk_activity;
  l->stutter_enable = 0;
  l->display_watermark = 0;
  // Without a display configuration, the display count and refresh rate from the last call stay in
  // use.
  if (hwmgr->display_config) {
    d->display_timing.num_existing_displays = hwmgr->display_config->num_display;
    d->display_timing.vrefresh = hwmgr->display_config->vrefresh;
  }
  const u32 displays = d->display_timing.num_existing_displays;
  // Stutter needs a slow memory clock, the display pipe's enable bit and one or two active
  // displays. With none, or with three, it stays off.
  if (clock <= kMaxStutterMclk && (rreg(hwmgr, mmDPG_PIPE_STUTTER_CONTROL) & 1) && (displays == 1 || displays == 2))
    l->stutter_enable = 1;
  // The swaps come last because the stutter test and the look-up above work with host-order
  // values.
  l->min_mvdd = smu7_to_smc32(l->min_mvdd);
  l->mclk_frequency = smu7_to_smc32(l->mclk_frequency);
  l->activity_level = smu7_to_smc16(l->activity_level);
  l->min_voltage = smu7_to_smc32(l->min_voltage);
  // Set after the general reset to 0 further up, so that just the highest memory level carries the
  // watermark.
  if (last) l->display_watermark = 1;
  return 0;
}

}  // namespace

int deduzuv10_populate_all_memory_levels(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  deduzuv10_dpm_table& t = priv_of(hwmgr)->smc_state_table;
  const smu7_single_dpm_table& mclk = d->dpm_table.mclk;
  // The SMC holds four memory levels.
  const u32 n = bounded(mclk.count, DEDUZUV10_MAX_MEMORY_LEVELS);
  for (u32 i = 0; i < n; i++) {
    const u32 clock = mclk.levels[i].value;
    // A zero clock stops the build before the upload, so the levels in SMC RAM stay as they were.
    if (!clock) {
      DZ_WARN("can not populate memory level as memory clock is zero");
      return -EINVAL;
    }
    // The last built level is the highest one: with four levels it is i = 3, and with more than
    // four in the back end it is still i = 3 because n is bounded.
    if (const int r = populate_single_memory_level(hwmgr, clock, i + 1 == n, &t.memory_level[i])) return r;
  }
  t.memory_dpm_level_count = u8(n);
  // Only the levels the SMC holds may be enabled.
  const u32 mask = smu7_dpm_enable_mask(mclk, DEDUZUV10_MAX_MEMORY_LEVELS);
  // Kept in the back end as well, so the mask held there agrees with the enable bytes written to
  // the levels below.
  d->dpm_level_enable_mask.mclk_dpm_enable_mask = mask;
  for (u32 i = 0; i < n; i++) t.memory_level[i].enabled_for_activity = u8(mask >> i & 1);
  return copy_to_table(hwmgr, offsetof(deduzuv10_dpm_table, memory_level), t.memory_level, sizeof(t.memory_level));
}

}  // namespace orv::pk
