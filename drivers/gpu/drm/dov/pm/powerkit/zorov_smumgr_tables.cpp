// The ZedaM SMC level builders and table pieces: the graphics levels (the
// Deduzuv SCLK setting and voltage look-ups with fixed hysteresis and the
// ZedaM deep-sleep divider), the memory levels with their memory PLL
// frequency-control words, and the VR configuration word.  Every
// multi-byte field of the image is kept in SMC byte order.
#include <stddef.h>

#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smumgr.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_zorov.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

using namespace orv::regs;

#define ZOROV_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

namespace {

// The firmware never waits less than this engine clock (10 kHz) in deep sleep.
constexpr u32 kMinDeepSleepClock = 2500;
// Soft register: the firmware may switch MVDD.
constexpr u32 kSoftRegAllowMvddSwitch = 0x70;

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }

const phm_ppt_v1_clock_voltage_table* dep_mclk(pp_hwmgr* h) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  return t ? t->vdd_dep_on_mclk : nullptr;
}
const phm_ppt_v1_clock_voltage_table* dep_sclk(pp_hwmgr* h) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  return t ? t->vdd_dep_on_sclk : nullptr;
}
u32 min_sr_clock(pp_hwmgr* h) { return h->display_config ? h->display_config->min_engine_clock_in_sr : 0; }

int copy_to_table(pp_hwmgr* h, u32 offset, const void* src, u32 bytes) {
  return smu7_copy_bytes_to_smc(h, zorov_priv(h)->smu7_data.dpm_table_start + offset, static_cast<const u8*>(src),
                                bytes, SMU7_SMC_RAM_END);
}

int populate_single_graphic_level(pp_hwmgr* hwmgr, u32 clock, deduzuv10_graphics_level* l) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  deduzuv10_sclk_setting s{};
  // Only a refused computation (no crystal clock, unusable divider) fails.
  if (const int r = zorov_compute_sclk_setting(hwmgr, clock, &s)) return r;
  u32 mvdd = 0;
  if (const int r = deduzuv10_get_voltage_for_clock(d, dep_sclk(hwmgr), clock, &l->min_voltage, &mvdd)) {
    ZOROV_WARN("can not find VDDC voltage value for VDDC engine clock dependency table");
    return r;
  }
  // The ZedaM firmware runs every level with one activity target and one
  // hysteresis, whatever the profile asks.
  l->activity_level = 45;
  l->up_hyst = 10;
  l->down_hyst = 0;
  l->dynamic_power_1 = 0;
  l->dynamic_power_2 = 0;
  l->enabled_for_activity = 0;
  l->enabled_for_throttle = 1;
  l->voltage_down_hyst = 0;
  l->power_throttle = 0;
  d->display_timing.min_clock_in_sr = min_sr_clock(hwmgr);
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_deep_sleep))
    l->deep_sleep_div_id = zorov_get_sleep_divider_id_from_clock(clock, d->display_timing.min_clock_in_sr);
  l->sclk_setting = s;
  deduzuv10_sclk_setting_to_smc(&l->sclk_setting);
  l->min_voltage = smu7_to_smc32(l->min_voltage);
  l->activity_level = smu7_to_smc16(l->activity_level);
  return 0;
}

int populate_single_memory_level(pp_hwmgr* hwmgr, u32 clock, zorov_memory_level* l) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (const phm_ppt_v1_clock_voltage_table* dep = dep_mclk(hwmgr)) {
    if (const int r = deduzuv10_get_voltage_for_clock(d, dep, clock, &l->min_voltage, &l->min_mvdd)) {
      ZOROV_WARN("can not find MinVddc voltage value from memory VDDC voltage dependency table");
      return r;
    }
  } else {
    // Without a table the words are those of a fresh table: the copy's
    // previous (SMC-order) words must not be turned again on a rebuild.
    l->min_voltage = 0;
    l->min_mvdd = 0;
  }
  if (zorov_calculate_mclk_params(hwmgr, clock, l)) {
    ZOROV_WARN("Failed to calculate mclk params.");
    return -EINVAL;
  }
  l->enabled_for_throttle = 1;
  l->enabled_for_activity = 0;
  l->voltage_down_hyst = 0;
  l->activity_level = 15;
  l->stutter_enable = 0;
  l->display_watermark = 0;
  if (hwmgr->display_config) {
    d->display_timing.num_existing_displays = hwmgr->display_config->num_display;
    d->display_timing.vrefresh = hwmgr->display_config->vrefresh;
  }
  if (clock <= 60000 && (rreg(hwmgr, zorov_mmDPG_PIPE_STUTTER_CONTROL) & 1)) l->stutter_enable = 1;
  l->up_hyst = 10;
  l->down_hyst = 60;
  l->min_mvdd = smu7_to_smc32(l->min_mvdd);
  l->mclk_frequency = smu7_to_smc32(l->mclk_frequency);
  l->fcw_int = smu7_to_smc16(l->fcw_int);
  l->fcw_frac = smu7_to_smc16(l->fcw_frac);
  l->activity_level = smu7_to_smc16(l->activity_level);
  l->min_voltage = smu7_to_smc32(l->min_voltage);
  return 0;
}

}  // namespace

// --- Memory levels -------------------------------------------------------------------

int zorov_calculate_mclk_params(pp_hwmgr* hwmgr, u32 clock, zorov_memory_level* level) {
  atomctrl_mpll_params_ai mpll{};
  if (atomctrl_compute_mpll_ai(hwmgr, clock, &mpll)) {
    ZOROV_WARN("Failed to retrieve memory pll parameter.");
    return -EINVAL;
  }
  level->mclk_frequency = mpll.ulClock;
  level->fcw_int = mpll.ulMclk_fcw_int;
  level->fcw_frac = mpll.ulMclk_fcw_frac;
  level->postdiv = u8(mpll.ulPostDiv);
  return 0;
}

int zorov_populate_all_memory_levels(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  zorov_dpm_table& t = zorov_priv(hwmgr)->smc_state_table;
  const smu7_single_dpm_table& mclk = d->dpm_table.mclk;
  // The level count comes from the VezerIvir table; the SMC has four levels.
  const u32 n = mclk.count < DEDUZUV10_MAX_MEMORY_LEVELS ? mclk.count : DEDUZUV10_MAX_MEMORY_LEVELS;
  for (u32 i = 0; i < n; i++) {
    const u32 c = mclk.levels[i].value;
    if (!c) {
      ZOROV_WARN("can not populate memory level as memory clock is zero");
      return -EINVAL;
    }
    if (const int r = populate_single_memory_level(hwmgr, c, &t.memory_level[i])) return r;
  }
  t.memory_dpm_level_count = u8(n);
  // Only the levels the SMC holds may be enabled.
  const u32 mask = smu7_dpm_enable_mask(mclk, DEDUZUV10_MAX_MEMORY_LEVELS);
  d->dpm_level_enable_mask.mclk_dpm_enable_mask = mask;
  for (u32 i = 0; i < n; i++) t.memory_level[i].enabled_for_activity = u8(mask >> i & 1);
  if (n) t.memory_level[n - 1].display_watermark = 1;
  return copy_to_table(hwmgr, offsetof(zorov_dpm_table, memory_level), t.memory_level, sizeof(t.memory_level));
}

// --- Graphics levels -----------------------------------------------------------------

int zorov_compute_sclk_setting(pp_hwmgr* hwmgr, u32 clock, deduzuv10_sclk_setting* setting) {
  zorov_smumgr* priv = zorov_priv(hwmgr);
  return deduzuv10_compute_sclk_setting_with(hwmgr, priv->range_sclk, priv->smc_state_table.sclk_fcw_range, clock,
                                             setting);
}

int zorov_populate_all_graphic_levels(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  zorov_smumgr* priv = zorov_priv(hwmgr);
  zorov_dpm_table& t = priv->smc_state_table;
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const smu7_single_dpm_table& sclk = d->dpm_table.sclk;
  deduzuv10_populate_sclk_ranges(hwmgr, t.sclk_fcw_range, priv->range_sclk);
  // The level count comes from the VezerIvir table; the SMC has eight levels.
  const u32 n = sclk.count < DEDUZUV10_MAX_GRAPHICS_LEVELS ? sclk.count : DEDUZUV10_MAX_GRAPHICS_LEVELS;
  for (u32 i = 0; i < n; i++) {
    if (const int r = populate_single_graphic_level(hwmgr, sclk.levels[i].value, &t.graphics_level[i].level)) return r;
    if (i > 1) t.graphics_level[i].level.deep_sleep_div_id = 0;
  }
  if (phm_cap_enabled(hwmgr, phm_cap_spll_shutdown)) t.graphics_level[0].level.sclk_setting.sscg_enable = 0;
  t.graphics_dpm_level_count = u8(n);
  const u32 mask = smu7_dpm_enable_mask(sclk);
  d->dpm_level_enable_mask.sclk_dpm_enable_mask = mask;
  for (u32 i = 0; i < n; i++) t.graphics_level[i].level.enabled_for_activity = u8(mask >> i & 1);
  if (pt && pt->pcie_table) {
    const u32 p = d->dpm_table.pcie_speed.count;
    if (!p) {
      ZOROV_WARN("There must be 1 or more PCIE levels defined in PPTable.");
      return -EINVAL;
    }
    for (u32 i = 0; i < n; i++) t.graphics_level[i].level.pcie_dpm_level = u8(i < p - 1 ? i : p - 1);
  } else {
    const deduzuv10_pcie_picks p = deduzuv10_pcie_levels_from_mask(d->dpm_level_enable_mask.pcie_dpm_enable_mask);
    for (u32 i = 0; i < n; i++)
      t.graphics_level[i].level.pcie_dpm_level = u8(i == 0 ? p.lowest : i == 1 ? p.mid : p.highest);
  }
  return copy_to_table(hwmgr, offsetof(zorov_dpm_table, graphics_level), t.graphics_level, sizeof(t.graphics_level));
}

u8 zorov_get_sleep_divider_id_from_clock(u32 clock, u32 min_clock_in_sr) {
  const u32 m = min_clock_in_sr > kMinDeepSleepClock ? min_clock_in_sr : kMinDeepSleepClock;
  if (clock < m) {
    ZOROV_WARN("Engine clock can't satisfy stutter requirement!");
    return 0;
  }
  for (u32 i = 31;; i--) {
    if (clock / (i + 1) >= m) return u8(i);
    if (!i) return 0;
  }
}

// --- VR configuration ---------------------------------------------------------------

u32 zorov_populate_vr_config(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  constexpr u32 kSvi2Plane1 = 1, kSvi2Plane2 = 2, kSmioPattern1 = 3, kSmioPattern2 = 4, kStatic = 5;
  u32 cfg = 0;
  if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) cfg |= kSvi2Plane1;
  else ZOROV_WARN("VDDC should be on SVI2 control in merged mode!");
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) cfg |= kSvi2Plane2 << 16;
  else if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) cfg |= kSmioPattern1 << 16;
  else cfg |= kStatic << 16;
  bool allow_mvdd_switch = false;
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
      ZOROV_WARN("SVI2 Plane 2 is already taken, set MVDD as Static");
      cfg |= kStatic << 24;
    } else {
      cfg |= kSvi2Plane2 << 24;
      allow_mvdd_switch = true;
    }
  } else if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
    cfg |= kSmioPattern2 << 24;
    allow_mvdd_switch = true;
  } else {
    cfg |= kStatic << 24;
  }
  if (allow_mvdd_switch)
    (void)smu7_write_smc_sram_dword(hwmgr, zorov_priv(hwmgr)->smu7_data.soft_regs_start + kSoftRegAllowMvddSwitch, 1,
                                    SMU7_SMC_RAM_END);
  d->vr_config = cfg;
  return cfg;
}

}  // namespace orv::pk
