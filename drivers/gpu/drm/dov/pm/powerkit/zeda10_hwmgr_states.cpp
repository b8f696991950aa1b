// The Zeda10 back end's power states and their switch, its overdrive
// table, profiles and sensors, and the clock controls and display requests
// it serves.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_irq.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

// The octal escape ends after three digits, so the string starts with byte 1 and the character 4,
// the kernel's prefix for a warning. The message goes through %s, which keeps a percent sign in it
// from being read as a format. Rate limiting matters as some of these paths run at every power
// state switch.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

constexpr u32 kPageSize = 4096;
constexpr u32 kMemLatency = 25;   // microseconds, every memory level

// Drops the answer but returns the status. Many callers below ignore that status, so a failed
// message does not stop the sequence it belongs to.
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
int query(pp_hwmgr* h, u16 msg, u32* answer) { return smum_send_msg_to_smc(h, msg, answer); }
int query(pp_hwmgr* h, u16 msg, u32 param, u32* answer) {
  return smum_send_msg_to_smc_with_parameter(h, msg, param, answer);
}

// Relies on rising order, where the last level is the highest. An empty table gives 0, which
// callers such as od_percent use to avoid dividing by zero.
u32 top(const zeda10_single_dpm_table& t) { return t.count ? t.dpm_levels[t.count - 1].value : 0; }

}  // namespace

// --- Power states ------------------------------------------------------------

zeda10_power_state* cast_phw_zeda10_power_state(pp_hw_power_state* hw_ps) {
  // The magic is checked through the generic type, before the memory is treated as a Zeda10 state.
  // A state that was never filled by zeda10_get_pp_table_entry is refused here.
  if (!hw_ps || hw_ps->magic != ZEDA10_MAGIC) {
    PK_WARN("Invalid Powerstate Type!");
    return nullptr;
  }
  return reinterpret_cast<zeda10_power_state*>(hw_ps);
}

const zeda10_power_state* cast_const_phw_zeda10_power_state(const pp_hw_power_state* hw_ps) {
  if (!hw_ps || hw_ps->magic != ZEDA10_MAGIC) {
    PK_WARN("Invalid Powerstate Type!");
    return nullptr;
  }
  return reinterpret_cast<const zeda10_power_state*>(hw_ps);
}

namespace {

int zeda10_get_power_state_size(pp_hwmgr*) { return int(sizeof(zeda10_power_state)); }
int zeda10_patch_boot_state(pp_hwmgr*, pp_hw_power_state*) { return 0; }

// The clock of entry `index` of the raw table whose offset the header holds
// at `field`; 0 when the table or the entry lies outside the image.
u32 raw_clock(pp_hwmgr* h, const u8* image, u32 field, u32 entry_size, u32 index, u8* revision = nullptr) {
  const u32 size = h->pp_table_image_size;
  // The field is a 16-bit offset, so both of its bytes must lie within the image before either is
  // read.
  if (!image || field + 2 > size) return 0;
  const u32 off = u32(image[field]) | u32(image[field + 1]) << 8;
  // An offset of 0 means the table is absent. The two bytes tested here are the table's revision
  // and its entry count.
  if (!off || off + 2 > size) return 0;
  // The revision is stored before the index is checked, so a caller can learn it even from a table
  // with no entries.
  if (revision) *revision = image[off];
  if (index >= image[off + 1]) return 0;
  // Entries follow the two header bytes and start with their clock. For a table at 0x200 with
  // 5-byte entries, entry 2 is at 0x200 + 2 + 10 = 0x20c, and its clock is the little-endian word
  // there.
  const u32 at = off + 2 + index * entry_size;
  if (at + 4 > size) return 0;
  return u32(image[at]) | u32(image[at + 1]) << 8 | u32(image[at + 2]) << 16 | u32(image[at + 3]) << 24;
}

// Positions in the table header of the 16-bit offsets that raw_clock follows.
constexpr u32 H_SOCCLK = 0x36, H_MCLK = 0x38, H_GFXCLK = 0x3a;

}  // namespace

int zeda10_get_pp_table_entry_callback_func(pp_hwmgr* hwmgr, const void* state, pp_power_state* ps,
                                            const void* table, u32 classification_flags) {
  // The raw state is read byte by byte, which needs no alignment. Bytes 0 and 1 are the high and
  // low SOC clock indexes, 2 and 3 the graphics ones, 4 and 5 the memory ones, 6 and 7 the
  // classification, and 8 to 11 the capability bits.
  const u8* s = static_cast<const u8*>(state);
  const u8* image = static_cast<const u8*>(table);
  zeda10_power_state* z = reinterpret_cast<zeda10_power_state*>(&ps->hardware);
  const u16 classification = u16(s[6] | s[7] << 8);
  const u32 caps = u32(s[8]) | u32(s[9]) << 8 | u32(s[10]) << 16 | u32(s[11]) << 24;
  // The low three bits of the classification are the label. zeda10_apply_state_adjust_rules later
  // takes label 1 as the battery state.
  ps->ui_label = classification & 7;
  ps->class_flags = classification_flags;
  ps->no_dc_use = (caps >> 14) & 1;
  ps->adaptive_brightness = (caps >> 15) & 1;
  ps->is_temporary = ps->is_deletable = false;
  ps->frame_modulation_off = ps->refresh_limited = false;
  // Cleared here and copied into the back end's vclk and dclk by zeda10_get_pp_table_entry once
  // the parse has returned.
  ps->uvd_vclk = ps->uvd_dclk = 0;
  ps->temp_min = ps->temp_max = 0;
  // New levels are appended after those already present. As a state has room for two, the count
  // must be 0 on entry: with n = 1 the driver limit below fails because n + 2 is 3.
  const u32 n = z->performance_level_count;
  if (n + 1 > 7) {
    PK_WARN("Performance levels exceeds SMC limit!");
    return -1;
  }
  // Refusing here, before the references are formed, keeps the two levels within
  // performance_levels.
  if (n + 1 > hwmgr->hw_activity_perf_levels || n + 2 > 2) {
    PK_WARN("Performance levels exceeds Driver limit!");
    return -1;
  }
  zeda10_performance_level& low = z->performance_levels[n];
  zeda10_performance_level& high = z->performance_levels[n + 1];
  low.soc_clock = raw_clock(hwmgr, image, H_SOCCLK, 5, s[1]);
  low.mem_clock = raw_clock(hwmgr, image, H_MCLK, 7, s[5]);
  u8 rev = 0;
  // This call is made for the revision alone. The size of a graphics entry depends on it, so it
  // has to be known before the real lookups.
  raw_clock(hwmgr, image, H_GFXCLK, 9, 0, &rev);
  // Revision 0 uses 9-byte entries and revision 1 uses 13-byte ones. A wrong size would still find
  // entry 0 but read later clocks from the middle of another entry.
  const u32 gfx_size = rev == 0 ? 9 : 13;
  // For a revision above 1 the low graphics clock becomes 0 and the high one below is left as it
  // was, because the entry layout is not known.
  low.gfx_clock = rev <= 1 ? raw_clock(hwmgr, image, H_GFXCLK, gfx_size, s[3]) : 0;
  high.soc_clock = raw_clock(hwmgr, image, H_SOCCLK, 5, s[0]);
  high.mem_clock = raw_clock(hwmgr, image, H_MCLK, 7, s[4]);
  if (rev <= 1) {
    // With one_vf set, a nonzero index for the high level is replaced by 4, and index 0 is kept.
    const u32 idx = (hwmgr->one_vf && s[2]) ? 4 : s[2];
    high.gfx_clock = raw_clock(hwmgr, image, H_GFXCLK, gfx_size, idx);
  }
  // Written last, so a state that was refused above keeps its old count.
  z->performance_level_count = u16(n + 2);
  return 0;
}

namespace {

int zeda10_get_pp_table_entry(pp_hwmgr* hwmgr, unsigned long entry_index, pp_power_state* state) {
  zeda10_power_state* z = reinterpret_cast<zeda10_power_state*>(&state->hardware);
  // The state must carry the magic before it reaches any function that uses the checked casts. The
  // parse callback itself uses an unchecked cast.
  z->magic = ZEDA10_MAGIC;
  const int r =
      zeda10_get_powerkit_table_entry(hwmgr, u32(entry_index), state, zeda10_get_pp_table_entry_callback_func);
  if (r) return r;
  // These are derived after the parse, since the callback is what sets no_dc_use from the
  // capability bits.
  z->dc_compatible = !state->no_dc_use;
  z->vclk = state->uvd_vclk;
  z->dclk = state->uvd_dclk;
  return 0;
}

int zeda10_apply_state_adjust_rules(pp_hwmgr* hwmgr, pp_power_state* request, const pp_power_state*) {
  // The request is changed in place: what this function leaves in the two levels is what the later
  // switch programs.
  zeda10_power_state* z = cast_phw_zeda10_power_state(&request->hardware);
  if (!z) return -EINVAL;
  zeda10_hwmgr* d = z10(hwmgr);
  const zeduve_pp_display_configuration* cfg = hwmgr->display_config;
  d->battery_state = request->ui_label == 1;
  // Without a device the system is taken to be on AC power, so the battery limits are not applied.
  const bool ac = hwmgr->adev ? hwmgr->adev->pm.ac_power : true;
  phm_clock_voltage_limits limits = ac ? hwmgr->max_clock_voltage_on_ac : hwmgr->max_clock_voltage_on_dc;
  // On battery both levels are cut to the DC limits first, so the display minimums below start
  // from clocks that already respect them.
  if (!ac)
    for (auto& l : z->performance_levels) {
      if (l.mem_clock > limits.mclk) l.mem_clock = limits.mclk;
      if (l.gfx_clock > limits.sclk) l.gfx_clock = limits.sclk;
    }
  u32 min_sclk = cfg ? cfg->min_engine_clock : 0, min_mclk = cfg ? cfg->min_memory_clock : 0;
  u32 stable_sclk = 0, stable_mclk = 0;
  const bool stable = phm_cap_enabled(hwmgr, phm_cap_stable_pstate);
  if (stable) {
    // For a stable state the target is a share of the top graphics clock. With sclk = 160000 and
    // 75 percent it is 160000 * 75 / 100 = 120000, or 1200 MHz.
    u32 percent = d->stable_pstate_sclk_dpm_percentage;
    if (percent < 1 || percent > 100) {
      PK_WARN("percent sclk value must range from 1% to 100%, setting default value");
      percent = 75;
    }
    const phm_clock_voltage_limits& acl = hwmgr->max_clock_voltage_on_ac;
    stable_sclk = acl.sclk * percent / 100;
    const phm_ppt_v1_clock_voltage_table* gfx = z10_info(hwmgr)->vdd_dep_on_gfxclk;
    // The target is rounded down to a clock that exists. Searching from the top, with entries of
    // 85200, 113800 and 126900, a target of 120000 gives 113800. If even the lowest entry is above
    // the target, entry 0 is used, and without a table the target stays as computed.
    u32 pick = gfx && gfx->count ? gfx->entries[0].clk : stable_sclk;
    if (gfx)
      for (u32 i = gfx->count; i-- > 0;)
        if (gfx->entries[i].clk <= stable_sclk) {
          pick = gfx->entries[i].clk;
          break;
        }
    stable_sclk = pick;
    stable_mclk = acl.mclk;
    min_sclk = stable_sclk;
    min_mclk = stable_mclk;
    // The stable clocks were taken from the AC limits, so the clamps below must use the same
    // limits or they could lower the minimums again.
    limits = acl;
  }
  const u32 displays = cfg ? cfg->num_display : 0;
  // Changing the memory clock needs a moment in which no display fetches data. Several displays
  // that are not in sync do not share one, so the memory clock is then held steady. The capability
  // checks matter just when a display is active.
  const bool disable_mclk_switching =
      displays >= 1 && ((displays > 1 && !(cfg && cfg->multi_monitor_in_sync)) ||
                        phm_cap_enabled(hwmgr, phm_cap_disable_mclk_switching_for_frame_lock) ||
                        phm_cap_enabled(hwmgr, 134) || phm_cap_enabled(hwmgr, 167));
  zeda10_performance_level& l0 = z->performance_levels[0];
  zeda10_performance_level& l1 = z->performance_levels[1];
  // Raises the low level to the display's minimum but never beyond the limit. With a minimum of
  // 90000 and a limit of 80000, a low clock of 30000 becomes 80000.
  if (l0.gfx_clock < min_sclk) l0.gfx_clock = min_sclk < limits.sclk ? min_sclk : limits.sclk;
  if (l0.mem_clock < min_mclk) l0.mem_clock = min_mclk < limits.mclk ? min_mclk : limits.mclk;
  // Raising the low level may have put it above the high one. The range handed to
  // trim_single_table would then be empty, so it is cut back to the high level.
  if (l0.gfx_clock > l1.gfx_clock) l0.gfx_clock = l1.gfx_clock;
  if (disable_mclk_switching) {
    // Starts from the higher of the two memory clocks, the choice that needs no switch. An entry
    // of the latency table replaces it when its latency is tolerable and its clock lies between
    // the two levels. The last such entry wins.
    u32 mclk = l0.mem_clock > l1.mem_clock ? l0.mem_clock : l1.mem_clock;
    const u32 tolerable = cfg ? cfg->dce_tolerable_mclk_in_active_latency : 0;
    for (u32 i = 0; i < d->mclk_latency_table.count && i < ZEDA10_MAX_DPM_LEVELS; i++) {
      const auto& e = d->mclk_latency_table.entries[i];
      if (e.latency <= tolerable && e.frequency >= l0.mem_clock && e.frequency <= l1.mem_clock) mclk = e.frequency;
    }
    l0.mem_clock = mclk;
  } else if (l0.mem_clock > l1.mem_clock) {
    l0.mem_clock = l1.mem_clock;
  }
  // Done last so that the display rules above cannot move the stable clocks. With both levels
  // equal, the range shrinks to one clock.
  if (stable)
    for (auto& l : z->performance_levels) {
      l.gfx_clock = stable_sclk;
      l.mem_clock = stable_mclk;
    }
  return 0;
}

int zeda10_check_states_equal(pp_hwmgr*, const pp_hw_power_state* a, const pp_hw_power_state* b, bool* equal) {
  if (!a || !b || !equal) return -EINVAL;
  // The checked casts turn a state without the magic into an error instead of a false comparison.
  // On an error *equal is left unwritten.
  const zeda10_power_state* x = cast_const_phw_zeda10_power_state(a);
  const zeda10_power_state* y = cast_const_phw_zeda10_power_state(b);
  if (!x || !y) return -EINVAL;
  if (x->performance_level_count != y->performance_level_count) {
    *equal = false;
    return 0;
  }
  // Counts are equal at this point, and the second bound keeps the loop within the two levels a
  // state can hold.
  for (u32 i = 0; i < x->performance_level_count && i < 2; i++) {
    const zeda10_performance_level &p = x->performance_levels[i], &q = y->performance_levels[i];
    if (p.soc_clock != q.soc_clock || p.gfx_clock != q.gfx_clock || p.mem_clock != q.mem_clock) {
      *equal = false;
      return 0;
    }
  }
  *equal = x->vclk == y->vclk && x->dclk == y->dclk && x->evclk == y->evclk && x->ecclk == y->ecclk &&
           x->sclk_threshold == y->sclk_threshold;
  return 0;
}

int zeda10_get_performance_level(pp_hwmgr*, const pp_hw_power_state* state, u32, u32 index,
                                 phm_performance_level* level) {
  if (!state || !level) return -EINVAL;
  const zeda10_power_state* z = cast_const_phw_zeda10_power_state(state);
  if (!z) return -EINVAL;
  // A count of 0 is treated as 1, so n - 1 below cannot wrap, and a count above 2 is cut to the
  // size of the array.
  const u32 n = z->performance_level_count ? (z->performance_level_count < 2 ? z->performance_level_count : 2) : 1;
  // An index past the end gives the highest level instead of an error.
  if (index >= n) index = n - 1;
  level->coreClock = z->performance_levels[index].gfx_clock;
  level->memory_clock = z->performance_levels[index].mem_clock;
  return 0;
}

bool zeda10_check_smc_update_required_for_display_configuration(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  const zeduve_pp_display_configuration* cfg = hwmgr->display_config;
  if (!cfg) return false;
  // Compares with what was last told to the SMU, recorded by
  // zeda10_display_configuration_changed_task, so an unchanged count needs no update.
  if (d->display_count_sent != cfg->num_display) return true;
  // The deep-sleep clock counts just when that capability is on. deep_sleep_dcefclk is recorded by
  // zeda10_notify_smc_display_config_after_ps_adjustment.
  return phm_cap_enabled(hwmgr, phm_cap_sclk_deep_sleep) && d->deep_sleep_dcefclk != cfg->min_dcef_deep_sleep_set_clk;
}

// The index of the highest enabled level (7 for a table too large).
u32 highest_enabled(const zeda10_single_dpm_table& t) {
  if (t.count > ZEDA10_MAX_DPM_LEVELS) {
    pr_info("zeduve: DPM Table Has Too Many Entries!");
    return ZEDA10_MAX_DPM_LEVELS - 1;
  }
  // The decrement in the condition lets an unsigned index reach 0 and stop there. Without an
  // enabled level the result is 0.
  for (u32 i = t.count; i-- > 0;)
    if (t.dpm_levels[i].enabled) return i;
  return 0;
}
// Scans upward from the bottom. Unlike highest_enabled, it returns the number of levels scanned,
// not 0, when none is enabled.
u32 lowest_enabled(const zeda10_single_dpm_table& t) {
  u32 i = 0;
  while (i < t.count && i < ZEDA10_MAX_DPM_LEVELS && !t.dpm_levels[i].enabled) i++;
  return i;
}

int zeda10_find_dpm_states_clocks_in_dpm_table(pp_hwmgr* hwmgr, const pp_hw_power_state* state) {
  const zeda10_power_state* z = cast_const_phw_zeda10_power_state(state);
  if (!z) return -EINVAL;
  zeda10_hwmgr* d = z10(hwmgr);
  const u32 n = z->performance_level_count;
  // Picks the state's highest level: index 1 when there are two levels and index 0 for a count of
  // 0 or 1.
  const zeda10_performance_level& t = z->performance_levels[n ? (n < 2 ? n - 1 : 1) : 0];
  // Fits a requested clock into a table. One that matches a level, or lies below the top without
  // matching, changes nothing. One above the top replaces the top level. With a top of 160000, a
  // request for 168000 becomes the new top and sets the flag, while 150000 leaves the table alone.
  // This is how a clock set by set_od gets into the DPM table.
  auto raise = [&](zeda10_single_dpm_table& tbl, u32 clk, u32 flag) {
    if (!tbl.count) return;
    for (u32 i = 0; i < tbl.count; i++)
      if (tbl.dpm_levels[i].value == clk) return;
    if (clk > tbl.dpm_levels[tbl.count - 1].value) {
      tbl.dpm_levels[tbl.count - 1].value = clk;
      d->need_update_dpm_table |= flag;
    }
  };
  raise(d->dpm_table.gfx_table, t.gfx_clock, DPMTABLE_OD_UPDATE_SCLK);
  raise(d->dpm_table.mem_table, t.mem_clock, DPMTABLE_OD_UPDATE_MCLK);
  // A change in the number of displays asks for the memory levels to be filled again even when no
  // clock has changed.
  if (hwmgr->display_config && hwmgr->display_config->num_display != d->display_count_sent)
    d->need_update_dpm_table |= DPMTABLE_UPDATE_MCLK;
  return 0;
}

int zeda10_populate_and_upload_sclk_mclk_dpm_levels(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  // A copy of the flags is tested throughout, and they stay set in the record because
  // zeda10_set_power_state_tasks still needs them to choose how to handle AVFS.
  const u32 f = d->need_update_dpm_table;
  if (!f) return 0;
  // With overdrive on, the user's table is the source of the clocks. It must be copied before the
  // populate calls below, which build the SMC levels from the tables.
  if (hwmgr->od_enabled) {
    if (f & DPMTABLE_OD_UPDATE_SCLK) {
      zeda10_single_dpm_table& t = d->dpm_table.gfx_table;
      const auto& o = d->odn_dpm_table.vdd_dep_on_sclk;
      for (u32 i = 0; i < t.count && i < o.count; i++) t.dpm_levels[i].value = o.entries[i].clk;
    }
    if (f & DPMTABLE_OD_UPDATE_MCLK) {
      zeda10_single_dpm_table& t = d->dpm_table.mem_table;
      const auto& o = d->odn_dpm_table.vdd_dep_on_mclk;
      for (u32 i = 0; i < t.count && i < o.count; i++) t.dpm_levels[i].value = o.entries[i].clk;
    }
  }
  // A SOCCLK change also goes through the graphics levels here, so one flag of the three is enough
  // to refill them.
  if (f & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_UPDATE_SCLK | DPMTABLE_UPDATE_SOCCLK)) {
    if (const int r = zeda10_populate_all_graphic_levels(hwmgr)) {
      PK_WARN("Failed to populate SCLK during PopulateNewDPMClocksStates Function!");
      return r;
    }
  }
  if (f & (DPMTABLE_OD_UPDATE_MCLK | DPMTABLE_UPDATE_MCLK)) {
    if (const int r = zeda10_populate_all_memory_levels(hwmgr)) {
      PK_WARN("Failed to populate MCLK during PopulateNewDPMClocksStates Function!");
      return r;
    }
  }
  // Runs whenever any flag is set, after both clock tables have reached their final values.
  zeda10_populate_vddc_soc_levels(hwmgr);
  return 0;
}

// Bit i of `mask` can veto level i even when its clock is in range. For levels 30000, 100000 and
// 160000 with a range of 30000 to 100000 and mask 0b110, only 100000 remains enabled.
void trim_single_table(zeda10_single_dpm_table& t, u32 low, u32 high, u32 mask) {
  for (u32 i = 0; i < t.count && i < ZEDA10_MAX_DPM_LEVELS; i++) {
    const u32 v = t.dpm_levels[i].value;
    t.dpm_levels[i].enabled = v >= low && v <= high && (mask & (1u << i));
  }
}

int zeda10_generate_dpm_level_enable_mask(pp_hwmgr* hwmgr, const pp_hw_power_state* state) {
  zeda10_hwmgr* d = z10(hwmgr);
  const zeda10_power_state* z = cast_const_phw_zeda10_power_state(state);
  // A state without levels has no range to trim to, so it is refused before any table is touched.
  if (!z || !z->performance_level_count) {
    PK_WARN("power state did not have any performance level");
    PK_WARN("Attempt to Trim DPM States Failed!");
    PK_WARN("Failed to generate DPM level enabled mask!");
    return -EINVAL;
  }
  const zeda10_performance_level& lo = z->performance_levels[0];
  // With a single level the same one serves as both ends of the range, which leaves just the
  // levels with exactly that clock.
  const zeda10_performance_level& hi = z->performance_levels[z->performance_level_count > 1 ? 1 : 0];
  zeda10_dpm_table& t = d->dpm_table;
  trim_single_table(t.soc_table, lo.soc_clock, hi.soc_clock, ~0u);
  // The graphics table alone is trimmed with a stored mask. The other two pass all ones, so only
  // the clock range counts for them.
  trim_single_table(t.gfx_table, lo.gfx_clock, hi.gfx_clock, d->smu_features_mask);
  trim_single_table(t.mem_table, lo.mem_clock, hi.mem_clock, ~0u);
  // Taken from the freshly trimmed tables, so the trimming must come first, and the uploads below
  // depend on these values.
  d->gfx_boot_level = lowest_enabled(t.gfx_table);
  d->gfx_max_level = highest_enabled(t.gfx_table);
  d->mem_boot_level = lowest_enabled(t.mem_table);
  d->mem_max_level = highest_enabled(t.mem_table);
  d->soc_boot_level = lowest_enabled(t.soc_table);
  d->soc_max_level = highest_enabled(t.soc_table);
  if (zeda10_upload_dpm_bootup_level(hwmgr)) {
    PK_WARN("Attempt to upload DPM Bootup Levels Failed!");
    PK_WARN("Failed to generate DPM level enabled mask!");
    return -EINVAL;
  }
  if (zeda10_upload_dpm_max_level(hwmgr)) {
    PK_WARN("Attempt to upload DPM Max Levels Failed!");
    PK_WARN("Failed to generate DPM level enabled mask!");
    return -EINVAL;
  }
  // The SMU gets a lowest and a highest level, so it may use whatever lies between. If trimming
  // left levels 0, 1 and 3, level 2 is marked enabled here to match. The maximum itself is already
  // enabled.
  for (u32 i = d->gfx_boot_level; i < d->gfx_max_level && i < ZEDA10_MAX_DPM_LEVELS; i++)
    t.gfx_table.dpm_levels[i].enabled = true;
  for (u32 i = d->mem_boot_level; i < d->mem_max_level && i < ZEDA10_MAX_DPM_LEVELS; i++)
    t.mem_table.dpm_levels[i].enabled = true;
  for (u32 i = d->soc_boot_level; i < d->soc_max_level && i < ZEDA10_MAX_DPM_LEVELS; i++)
    t.soc_table.dpm_levels[i].enabled = true;
  return 0;
}

}  // namespace

int zeda10_upload_dpm_bootup_level(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_dpm_table& t = d->dpm_table;
  // Sends nothing when the SMU already has this minimum, and records the new one after sending.
  // The same pattern repeats for memory and SOC clocks.
  if (!d->gfxclk_dpm_disabled && d->gfx_boot_level != t.gfx_table.dpm_state.soft_min_level) {
    send(hwmgr, Z10_MSG_SetGfxclkSoftMinIndex, d->gfx_boot_level);
    t.gfx_table.dpm_state.soft_min_level = d->gfx_boot_level;
  }
  if (!d->mclk_dpm_disabled && d->mem_boot_level != t.mem_table.dpm_state.soft_min_level) {
    const phm_ppt_v1_clock_voltage_table* mclk = z10_info(hwmgr)->vdd_dep_on_mclk;
    // Outside a virtual function, memory level 3 is requested through the SOC clock: the soft
    // minimum sent is one above the voltage index of memory entry 3. With a vdd_index of 5 that is
    // SOC level 6. If the table has no entry 3, index 0 is used and level 1 is sent.
    if (d->mem_boot_level == 3 && hwmgr->not_vf) {
      const u32 idx = mclk && mclk->count > 3 ? mclk->entries[3].vdd_index : 0;
      send(hwmgr, Z10_MSG_SetSocclkSoftMinIndex, idx + 1);
    } else {
      send(hwmgr, Z10_MSG_SetUclkSoftMinIndex, d->mem_boot_level);
    }
    // The memory level is recorded in both cases, so the indirect request is not repeated while
    // the level stays the same.
    t.mem_table.dpm_state.soft_min_level = d->mem_boot_level;
  }
  // A virtual function leaves the SOC clock limits alone, here and in zeda10_upload_dpm_max_level.
  if (hwmgr->not_vf && !d->socclk_dpm_disabled && d->soc_boot_level != t.soc_table.dpm_state.soft_min_level) {
    send(hwmgr, Z10_MSG_SetSocclkSoftMinIndex, d->soc_boot_level);
    t.soc_table.dpm_state.soft_min_level = d->soc_boot_level;
  }
  return 0;
}

int zeda10_upload_dpm_max_level(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_dpm_table& t = d->dpm_table;
  // Works like the boot-level upload for the upper bound, but the memory level is sent as it is,
  // with no special case for level 3.
  if (!d->gfxclk_dpm_disabled && d->gfx_max_level != t.gfx_table.dpm_state.soft_max_level) {
    send(hwmgr, Z10_MSG_SetGfxclkSoftMaxIndex, d->gfx_max_level);
    t.gfx_table.dpm_state.soft_max_level = d->gfx_max_level;
  }
  if (!d->mclk_dpm_disabled && d->mem_max_level != t.mem_table.dpm_state.soft_max_level) {
    send(hwmgr, Z10_MSG_SetUclkSoftMaxIndex, d->mem_max_level);
    t.mem_table.dpm_state.soft_max_level = d->mem_max_level;
  }
  if (hwmgr->not_vf && !d->socclk_dpm_disabled && d->soc_max_level != t.soc_table.dpm_state.soft_max_level) {
    send(hwmgr, Z10_MSG_SetSocclkSoftMaxIndex, d->soc_max_level);
    t.soc_table.dpm_state.soft_max_level = d->soc_max_level;
  }
  return 0;
}

int zeda10_set_power_state_tasks(pp_hwmgr* hwmgr, const void* input) {
  zeda10_hwmgr* d = z10(hwmgr);
  const auto* in = static_cast<const phm_set_power_state_input*>(input);
  const pp_hw_power_state* next = in ? in->pnew_state : nullptr;
  // The order matters: the clocks are first fitted into the DPM tables, then the SMC levels are
  // built from them, then the enabled range is derived and sent. Failures here are logged and the
  // switch goes on. Only a failed table upload ends it with an error.
  if (zeda10_find_dpm_states_clocks_in_dpm_table(hwmgr, next))
    PK_WARN("Failed to find DPM states clocks in DPM table!");
  if (zeda10_populate_and_upload_sclk_mclk_dpm_levels(hwmgr))
    PK_WARN("Failed to populate and upload SCLK MCLK DPM levels!");
  zeda10_generate_dpm_level_enable_mask(hwmgr, next);
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_throttle_low_notification) && d->low_sclk_interrupt_threshold) {
    // Stored in the table as well as sent, so the upload that follows carries the same threshold.
    z10_put32(d, PPT_LOW_GFXCLK_INTERRUPT, d->low_sclk_interrupt_threshold);
    send(hwmgr, Z10_MSG_SetLowGfxclkInterruptLimit, d->low_sclk_interrupt_threshold);
  }
  // Uploads the whole table once the level functions above have changed it. On failure the update
  // flags stay set, so the next switch tries the same work again.
  if (const int r = smum_smc_table_manager(hwmgr, d->smc_pptable, ZEDA10_PPTABLE, false)) {
    PK_WARN("Failed to upload PPtable!");
    return r;
  }
  // A table supplied by the user counts as having custom voltages, which selects the first branch
  // below.
  if (hwmgr->user_pp_table) d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_VDDC;
  // AVFS adjusts voltages by itself, so it is switched off while custom voltages apply. For other
  // table changes it is switched off and on again, and with no change it is just kept on.
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_VDDC) {
    zeda10_avfs_enable(hwmgr, false);
  } else if (d->need_update_dpm_table) {
    zeda10_avfs_enable(hwmgr, false);
    zeda10_avfs_enable(hwmgr, true);
  } else {
    zeda10_avfs_enable(hwmgr, true);
  }
  // Clears the finished work but keeps the voltage flag, so later switches still find custom
  // voltages and leave AVFS off.
  d->need_update_dpm_table &= DPMTABLE_OD_UPDATE_VDDC;
  return 0;
}

// --- Overdrive -----------------------------------------------------------------

namespace {

void copy_odn_dep(zeda10_odn_clock_voltage_table* o, const phm_ppt_v1_clock_voltage_table* t) {
  *o = {};
  // The copy has been emptied by then, so a missing source table yields a count of 0 and later
  // loops over it do nothing.
  if (!t) return;
  for (u32 i = 0; i < t->count && i < ZEDA10_MAX_DPM_LEVELS; i++) {
    o->entries[i] = {t->entries[i].clk, t->entries[i].vdd_index, t->entries[i].vddc};
    // The count follows the entries actually copied, so a source with more than eight levels
    // leaves a valid, shortened table.
    o->count = i + 1;
  }
}

}  // namespace

void zeda10_odn_initial_default_setting(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_pptable_info* info = z10_info(hwmgr);
  zeda10_odn_dpm_table& o = d->odn_dpm_table;
  pp_atomfwctrl_avfs_parameters a{};
  // The read returns 0 on success. On failure the limits keep their earlier values and are checked
  // again further down.
  if (!pp_atomfwctrl_read_avfs_parameters(hwmgr, &a)) {
    o.max_vddc = a.ulMaxVddc;
    o.min_vddc = a.ulMinVddc;
  }
  o.vddc_lookup_table = {};
  if (const phm_ppt_v1_voltage_lookup_table* l = info->vddc_lookup_table) {
    // The source count is cut to the room in the array before copying, and the stored count is the
    // cut one.
    const u32 n = l->count < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? l->count : PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM;
    for (u32 i = 0; i < n; i++) o.vddc_lookup_table.us_vdd[i] = l->entries[i].us_vdd;
    o.vddc_lookup_table.count = n;
  }
  copy_odn_dep(&o.vdd_dep_on_sclk, info->vdd_dep_on_gfxclk);
  copy_odn_dep(&o.vdd_dep_on_mclk, info->vdd_dep_on_mclk);
  copy_odn_dep(&o.vdd_dep_on_socclk, info->vdd_dep_on_socclk);
  const auto& g = o.vdd_dep_on_sclk;
  if (g.count) {
    // A limit of 0 or above 2000 mV is not taken as usable. The voltage of the highest graphics
    // level then serves as the maximum and that of the lowest as the minimum.
    if (!o.max_vddc || o.max_vddc > 2000) o.max_vddc = g.entries[g.count - 1].vddc;
    if (!o.min_vddc || o.min_vddc > 2000) o.min_vddc = g.entries[0].vddc;
  }
  auto& s = o.vdd_dep_on_socclk;
  if (s.count) {
    // The top SOC entry is raised to the overdrive limits and never lowered, so it can go with the
    // highest clock and voltage a user may pick.
    auto& e = s.entries[s.count - 1];
    if (hwmgr->od_memory_clock_limit > e.clk) e.clk = hwmgr->od_memory_clock_limit;
    if (o.max_vddc > e.vddc) e.vddc = o.max_vddc;
  }
}

void zeda10_check_dpm_table_updated(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_pptable_info* info = z10_info(hwmgr);
  const zeda10_odn_dpm_table& o = d->odn_dpm_table;
  // Memory is compared first and the function ends at the first difference, so one changed voltage
  // is enough to set the flag that keeps AVFS off.
  if (const auto* m = info->vdd_dep_on_mclk)
    for (u32 i = 0; i < m->count && i < o.vdd_dep_on_mclk.count; i++)
      if (m->entries[i].vddc != o.vdd_dep_on_mclk.entries[i].vddc) {
        d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_VDDC | DPMTABLE_OD_UPDATE_MCLK;
        return;
      }
  if (const auto* g = info->vdd_dep_on_gfxclk)
    for (u32 i = 0; i < g->count && i < o.vdd_dep_on_sclk.count; i++)
      if (g->entries[i].vddc != o.vdd_dep_on_sclk.entries[i].vddc) {
        d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_VDDC | DPMTABLE_OD_UPDATE_SCLK;
        return;
      }
}

void zeda10_odn_update_power_state(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  auto update = [&](pp_power_state* ps) {
    if (!ps) return;
    zeda10_power_state* z = cast_phw_zeda10_power_state(&ps->hardware);
    if (!z || !z->performance_level_count) return;
    // Just the highest level is renewed, since it carries the upper bound that an edited table may
    // have moved. The low level stays as parsed.
    zeda10_performance_level& l = z->performance_levels[z->performance_level_count < 2 ? 0 : 1];
    l.gfx_clock = top(d->dpm_table.gfx_table);
    l.soc_clock = top(d->dpm_table.soc_table);
    l.mem_clock = top(d->dpm_table.mem_table);
  };
  // Two states are brought up to date: the current request and the last one in the state array.
  update(hwmgr->request_ps);
  if (hwmgr->ps && hwmgr->num_ps && hwmgr->ps_size)
    update(reinterpret_cast<pp_power_state*>(reinterpret_cast<u8*>(hwmgr->ps) + (hwmgr->num_ps - 1) * hwmgr->ps_size));
}

namespace {

void zeda10_odn_update_soc_table(pp_hwmgr* hwmgr, u32 type) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_odn_dpm_table& o = d->odn_dpm_table;
  zeda10_odn_vddc_lookup_table& l = o.vddc_lookup_table;
  // After a graphics edit, the lookup table takes over the edited voltages position by position.
  if (type == 0) {
    for (u32 i = 0; i < o.vdd_dep_on_sclk.count && i < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM; i++)
      l.us_vdd[i] = u16(o.vdd_dep_on_sclk.entries[i].vddc);
  } else if (type == 1 && l.count) {
    auto& mclk = o.vdd_dep_on_mclk;
    const u32 golden = d->golden_dpm_table.mem_table.count;
    for (u32 i = 0; i < golden && i < mclk.count; i++) {
      u32 j = 0;
      while (j < l.count && l.us_vdd[j] <= mclk.entries[i].vddc) j++;
      if (j == l.count) {
        j = l.count - 1;
        l.us_vdd[j] = u16(mclk.entries[i].vddc);
        d->need_update_dpm_table |= DPMTABLE_OD_UPDATE_VDDC;
      }
      // The new index is needed further down, where the top memory level is matched against the
      // SOC entries by voltage index.
      mclk.entries[i].vddInd = u8(j);
    }
    if (mclk.count) {
      const auto& mtop = mclk.entries[mclk.count - 1];
      const phm_ppt_v1_clock_voltage_table* soc = z10_info(hwmgr)->vdd_dep_on_socclk;
      auto& os = o.vdd_dep_on_socclk;
      zeda10_single_dpm_table& sd = d->dpm_table.soc_table;
      if (soc) {
        bool raising = false;
        for (u32 k = 0; k < soc->count && k < ZEDA10_MAX_DPM_LEVELS; k++) {
          const phm_ppt_v1_clock_voltage_record& e = soc->entries[k];
          // Finds the first SOC entry that has the voltage index of the top memory level but a
          // lower clock. From there upward, entries are lifted to at least the memory clock, and
          // those before it are reset to the power-play values. With a memory top of 100000, SOC
          // entries of 80000, 96000 and 110000 and a match at the second, the result is 80000,
          // 100000 and 110000.
          if (!raising && e.vdd_index == mtop.vddInd && e.clk < mtop.clk) {
            raising = true;
            d->need_update_dpm_table |= DPMTABLE_UPDATE_SOCCLK;
          }
          if (raising) {
            // Raises and never lowers, so an entry that already exceeds the memory clock keeps its
            // value.
            if (k < os.count && os.entries[k].clk < mtop.clk) os.entries[k].clk = mtop.clk;
            if (k < sd.count && sd.dpm_levels[k].value < mtop.clk) sd.dpm_levels[k].value = mtop.clk;
          } else {
            if (k < os.count) os.entries[k] = {e.clk, e.vdd_index, e.vddc};
            if (k < sd.count) sd.dpm_levels[k].value = e.clk;
          }
        }
      }
      // The search above may find no match, so the top SOC entry is checked on its own. It must be
      // no slower than the top memory level and have no lower voltage index.
      if (os.count) {
        auto& stop = os.entries[os.count - 1];
        if (stop.clk < mtop.clk) {
          stop.clk = mtop.clk;
          if (sd.count) sd.dpm_levels[sd.count - 1].value = mtop.clk;
          d->need_update_dpm_table |= DPMTABLE_UPDATE_SOCCLK;
        }
        if (stop.vddInd < mtop.vddInd) {
          stop.vddInd = mtop.vddInd;
          d->need_update_dpm_table |= DPMTABLE_UPDATE_SOCCLK;
        }
      }
    }
  }
  // Comes last because it copies the top clocks of the DPM tables, which may have just been
  // changed, into the power states.
  zeda10_odn_update_power_state(hwmgr);
}

}  // namespace

int zeda10_odn_edit_dpm_table(pp_hwmgr* hwmgr, u32 type, long* input, u32 size) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!input) {
    PK_WARN("NULL user input for clock and voltage");
    return -EINVAL;
  }
  if (!hwmgr->od_enabled) {
    pr_info("zeduve: Overdrive feature not enabled\n");
    return -EINVAL;
  }
  // Restores the defaults. The DPM tables must be copied back before zeda10_odn_update_power_state
  // runs, as it takes its clocks from them.
  if (type == 4) {
    d->dpm_table = d->golden_dpm_table;
    zeda10_odn_initial_default_setting(hwmgr);
    zeda10_odn_update_power_state(hwmgr);
    // Assigned and not added, so pending overdrive flags are dropped, the custom voltage flag
    // among them. The next switch refills the levels and can turn AVFS back on.
    d->need_update_dpm_table = DPMTABLE_UPDATE_SCLK | DPMTABLE_UPDATE_MCLK | DPMTABLE_UPDATE_SOCCLK;
    return 0;
  }
  // By now the edits are already in the overdrive tables. This step decides whether any of them
  // changed a voltage.
  if (type == 5) {
    zeda10_check_dpm_table_updated(hwmgr);
    return 0;
  }
  if (type != 0 && type != 1) return -EINVAL;
  const bool sclk = type == 0;
  d->need_update_dpm_table |= sclk ? DPMTABLE_OD_UPDATE_SCLK : DPMTABLE_OD_UPDATE_MCLK;
  zeda10_odn_clock_voltage_table& odn = sclk ? d->odn_dpm_table.vdd_dep_on_sclk : d->odn_dpm_table.vdd_dep_on_mclk;
  zeda10_single_dpm_table& dpm = sclk ? d->dpm_table.gfx_table : d->dpm_table.mem_table;
  const zeda10_single_dpm_table& golden = sclk ? d->golden_dpm_table.gfx_table : d->golden_dpm_table.mem_table;
  const u32 limit = sclk ? hwmgr->od_engine_clock_limit : hwmgr->od_memory_clock_limit;
  // The input is a list of triples: level, MHz, mV. {7, 1600, 1100} sets level 7 to a clock of
  // 160000 and 1100 mV.
  for (u32 i = 0; i < size; i += 3) {
    // The negative test must come before the conversion to unsigned, and an incomplete last triple
    // is caught before its missing values are read.
    if (i + 3 > size || input[i] < 0 || u64(input[i]) >= odn.count) {
      pr_info("zeduve: invalid clock voltage input\n");
      return 0;
    }
    const u32 level = u32(input[i]);
    const long mhz = input[i + 1], mv = input[i + 2];
    if (mv < long(d->odn_dpm_table.min_vddc) || mv > long(d->odn_dpm_table.max_vddc)) {
      pr_info("zeduve: OD voltage is out of range [%d - %d] mV\n", int(d->odn_dpm_table.min_vddc),
              int(d->odn_dpm_table.max_vddc));
      return -EINVAL;
    }
    // Turns MHz into the tables' 10 kHz unit. The limits and the golden clock are in that unit
    // already, and are divided by 100 again for the message.
    const long clk = mhz * 100;
    // The lowest clock allowed is the default of level 0, so an edit cannot go below the range the
    // card started with.
    const u32 low = golden.count ? golden.dpm_levels[0].value : 0;
    if (mhz < 0 || clk < long(low) || clk > long(limit)) {
      printk(sclk ? "\0016zeduve: OD engine clock is out of range [%d - %d] MHz\n"
                  : "\0016zeduve: OD memory clock is out of range [%d - %d] MHz\n",
              int(low / 100), int(limit / 100));
      return -EINVAL;
    }
    // The clock goes to both the DPM table and the overdrive table. They must agree, as the next
    // state switch copies the overdrive clocks over the DPM ones.
    if (level < ZEDA10_MAX_DPM_LEVELS) dpm.dpm_levels[level].value = u32(clk);
    odn.entries[level].clk = u32(clk);
    odn.entries[level].vddc = u32(mv);
  }
  // SOC clocks and voltage indexes depend on the edited levels, so they are derived again once
  // every triple has been stored.
  zeda10_odn_update_soc_table(hwmgr, type);
  return 0;
}

namespace {

int od_percent(const zeda10_single_dpm_table& now, const zeda10_single_dpm_table& golden) {
  const long g = long(top(golden));
  if (!g) return 0;
  const long diff = (long(top(now)) - g) * 100;
  // Rounded up, as the percentage a user set.
  return int(diff >= 0 ? (diff + g - 1) / g : diff / g);
}

int zeda10_get_sclk_od(pp_hwmgr* h) {
  return od_percent(z10(h)->dpm_table.gfx_table, z10(h)->golden_dpm_table.gfx_table);
}
int zeda10_get_mclk_od(pp_hwmgr* h) {
  return od_percent(z10(h)->dpm_table.mem_table, z10(h)->golden_dpm_table.mem_table);
}

int set_od(pp_hwmgr* h, u32 percent, bool sclk) {
  if (!h->request_ps) return -EINVAL;
  // The percentage changes just the requested state. The DPM table follows at the next switch,
  // when zeda10_find_dpm_states_clocks_in_dpm_table finds a clock above the top level.
  zeda10_power_state* z = cast_phw_zeda10_power_state(&h->request_ps->hardware);
  if (!z || !z->performance_level_count) return -EINVAL;
  zeda10_hwmgr* d = z10(h);
  const u32 g = top(sclk ? d->golden_dpm_table.gfx_table : d->golden_dpm_table.mem_table);
  const u32 limit = sclk ? h->od_engine_clock_limit : h->od_memory_clock_limit;
  // The product is formed in 64 bits as it can exceed 32. For a default of 160000 and 5 percent,
  // the result is 160000 + 8000 = 168000.
  u32 v = u32(g + u64(percent) * g / 100);
  // A clock above the limit is reduced to it and reported, and the call still succeeds.
  if (v > limit) {
    v = limit;
    printk(sclk ? "\0016zeduve: max sclk supported by vbios is %d\n" : "\0016zeduve: max mclk supported by vbios is %d\n",
            int(limit));
  }
  zeda10_performance_level& l = z->performance_levels[z->performance_level_count < 2 ? 0 : 1];
  (sclk ? l.gfx_clock : l.mem_clock) = v;
  return 0;
}
int zeda10_set_sclk_od(pp_hwmgr* h, u32 v) { return set_od(h, v, true); }
int zeda10_set_mclk_od(pp_hwmgr* h, u32 v) { return set_od(h, v, false); }

// Appends to a page-sized text buffer.
[[gnu::format(printf, 3, 4)]] void emit(char* buf, int* size, const char* fmt, ...) {
  // vscnprintf returns the characters actually stored, so *size stays below the page size and
  // later calls on a full buffer add nothing.
  if (*size >= int(kPageSize)) return;
  va_list ap;
  va_start(ap, fmt);
  *size += vscnprintf(buf + *size, kPageSize - u32(*size), fmt, ap);
  va_end(ap);
}

// `now` is a level index and gets the star. An index outside the table simply leaves every line
// unmarked.
void print_levels(char* buf, int* size, const zeda10_single_dpm_table& t, u32 now, u32 lines) {
  for (u32 i = 0; i < t.count && i < lines; i++)
    emit(buf, size, "%d: %uMhz %s\n", int(i), t.dpm_levels[i].value / 100, i == now ? "*" : "");
}

int zeda10_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!buf) return 0;
  int size = 0;
  u32 now = 0;
  const zeda10_dpm_table& t = d->dpm_table;
  switch (type) {
    case 0:
      // A failed query leaves the loop with nothing printed, so the caller gets a length of 0 and
      // no error code.
      if (d->gfxclk_dpm_disabled || query(hwmgr, Z10_MSG_GetGfxclkCurrentIndex, &now)) break;
      // In the peak profile with one_vf set, five levels are shown. That agrees with
      // zeda10_get_profiling_clk_mask, which picks level 4 as the peak there.
      print_levels(buf, &size, t.gfx_table, now,
                   hwmgr->one_vf && hwmgr->dpm_level == PP_LEVEL_PROFILE_PEAK ? 5 : ZEDA10_MAX_DPM_LEVELS);
      break;
    case 1:
      if (d->mclk_dpm_disabled || query(hwmgr, Z10_MSG_GetUclkCurrentIndex, &now)) break;
      print_levels(buf, &size, t.mem_table, now, ZEDA10_MAX_DPM_LEVELS);
      break;
    case 3:
      if (d->socclk_dpm_disabled || query(hwmgr, Z10_MSG_GetSocclkCurrentIndex, &now)) break;
      print_levels(buf, &size, t.soc_table, now, ZEDA10_MAX_DPM_LEVELS);
      break;
    case 5:
      // The answer is a frequency in MHz, unlike the indexes above, so the current level is found
      // by comparing clocks. When no level equals it, none is starred.
      if (d->dcefclk_dpm_disabled || query(hwmgr, Z10_MSG_GetClockFrequencyMhz, 5, &now)) break;
      for (u32 i = 0; i < t.dcef_table.count; i++)
        emit(buf, &size, "%d: %uMhz %s\n", int(i), t.dcef_table.dpm_levels[i].value / 100,
             t.dcef_table.dpm_levels[i].value / 100 == now ? "*" : "");
      break;
    case 2: {
      zeduve_device* adev = hwmgr->adev;
      // The link's present speed and width come from PCIe registers as small codes, the same
      // coding as the bytes in the SMC table. Without a register reader both count as 0.
      const u32 speed = adev && adev->pcie_rreg ? (adev->pcie_rreg(adev, regs::pcie_PCIE_LC_SPEED_CNTL) >> 13) & 3 : 0;
      const u32 width =
          adev && adev->pcie_rreg ? (adev->pcie_rreg(adev, regs::pcie_PCIE_LC_LINK_WIDTH_CNTL) >> 4) & 7 : 0;
      static const char* const speeds[] = {"2.5GT/s,", "5.0GT/s,", "8.0GT/s,", "16.0GT/s,"};
      static const char* const widths[] = {"", "x1", "x2", "x4", "x8", "x12", "x16"};
      for (u32 i = 0; i < ZEDA10_MAX_LINK_LEVELS; i++) {
        const u8 g = d->smc_pptable[PPT_PCIE_GEN + i], l = d->smc_pptable[PPT_PCIE_LANE + i];
        // The codes are checked before they index the name arrays, so an unknown one prints as
        // empty text. A level is starred just when both speed and width match.
        emit(buf, &size, "%d: %s %s %s\n", int(i), g < 4 ? speeds[g] : "", l < 7 ? widths[l] : "",
             g == speed && l == width ? "*" : "");
      }
      break;
    }
    case 8:
    case 9:
      if (!hwmgr->od_enabled) break;
      {
        const zeda10_odn_clock_voltage_table& o =
            type == 8 ? d->odn_dpm_table.vdd_dep_on_sclk : d->odn_dpm_table.vdd_dep_on_mclk;
        emit(buf, &size, "%s:\n", type == 8 ? "OD_SCLK" : "OD_MCLK");
        for (u32 i = 0; i < o.count; i++)
          emit(buf, &size, "%d: %10uMhz %10umV\n", int(i), o.entries[i].clk / 100, o.entries[i].vddc);
      }
      break;
    case 11:
      if (!hwmgr->od_enabled) break;
      emit(buf, &size, "%s:\n", "OD_RANGE");
      // The lower bound is the default of level 0 and the upper one the overdrive limit, the same
      // pair that zeda10_odn_edit_dpm_table enforces.
      emit(buf, &size, "SCLK: %7uMHz %10uMHz\n", d->golden_dpm_table.gfx_table.dpm_levels[0].value / 100,
           hwmgr->od_engine_clock_limit / 100);
      emit(buf, &size, "MCLK: %7uMHz %10uMHz\n", d->golden_dpm_table.mem_table.dpm_levels[0].value / 100,
           hwmgr->od_memory_clock_limit / 100);
      emit(buf, &size, "VDDC: %7umV %11umV\n", d->odn_dpm_table.min_vddc, d->odn_dpm_table.max_vddc);
      break;
    default:
      break;
  }
  return size;
}

// --- Profiles, sensors and features -------------------------------------------

int page_offset(const char* buf) { return int(reinterpret_cast<uintptr_t>(buf) & (kPageSize - 1)); }

int zeda10_get_power_profile_mode(pp_hwmgr*, char* buf) { return buf ? page_offset(buf) : -EINVAL; }

int zeda10_set_power_profile_mode(pp_hwmgr* hwmgr, long* input, u32 size) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!input) return -EINVAL;
  // The mode number follows the `size` parameters, so the array must hold size + 1 values.
  const long mode = input[size];
  if (mode < 0 || mode > 6) return -EINVAL;
  // Mode 6 is the custom profile. Four values define it anew, and none reuses the stored one,
  // which is refused if busy_set_point is still 0.
  if (mode == 6) {
    if (size != 0 && size != 4) return -EINVAL;
    if (size == 4) {
      d->custom_profile = {u8(input[0]), u8(input[1]), u8(input[2]), u8(input[3])};
      const zeda10_custom_profile& c = d->custom_profile;
      // Packs the four bytes with the first lowest. {70, 60, 1, 3} becomes 0x03013c46.
      send(hwmgr, Z10_MSG_SetCustomGfxDpmParams,
           u32(c.busy_set_point) | u32(c.fps) << 8 | u32(c.use_rlc_busy) << 16 | u32(c.min_active_level) << 24);
    } else if (!d->custom_profile.busy_set_point) {
      return -EINVAL;
    }
  }
  const pci_dev* pdev = hwmgr->adev ? hwmgr->adev->pdev : nullptr;
  // On device 0x6860 the mode number is the bit position, while on others the bits start at mode 1
  // and mode 0 clears the mask. Mode 3 gives 1 << 3 = 8 on the first and 1 << 2 = 4 on the others.
  const u32 bit = pdev && pdev->device == 0x6860 ? 1u << mode : mode ? 1u << (mode - 1) : 0;
  send(hwmgr, Z10_MSG_SetWorkloadMask, bit);
  hwmgr->power_profile_mode = u32(mode);
  return 0;
}

int zeda10_get_ppfeature_status(pp_hwmgr* hwmgr, char* buf) {
  u64 enabled = 0;
  if (const int r = zeda10_read_enabled_smc_features(hwmgr, &enabled)) {
    PK_WARN("[EnableAllSmuFeatures] Failed to get enabled smc features!");
    return r;
  }
  return buf ? page_offset(buf) : 0;
}

int zeda10_set_ppfeature_status(pp_hwmgr* hwmgr, u64 mask) {
  // Refuses any bit at or above GNLD_FEATURES_MAX, which also guarantees that the differences
  // below fit in 32 bits.
  if (mask >> GNLD_FEATURES_MAX) return -EINVAL;
  u64 enabled = 0;
  if (const int r = zeda10_read_enabled_smc_features(hwmgr, &enabled)) return r;
  // Just the differences are sent. With 0b0110 enabled and 0b0011 wanted, bit 2 is switched off
  // and bit 0 on, while bit 1 is left alone. Switching off comes first, and a failure there leaves
  // the rest undone.
  const u32 off = u32(enabled & ~mask), on = u32(mask & ~enabled);
  if (off)
    if (const int r = zeda10_set_smc_features(hwmgr, false, off)) return r;
  if (on)
    if (const int r = zeda10_set_smc_features(hwmgr, true, on)) return r;
  return 0;
}

int zeda10_read_sensor(pp_hwmgr* hwmgr, int id, void* value, int* size) {
  zeda10_hwmgr* d = z10(hwmgr);
  u32* out = static_cast<u32*>(value);
  if (!value) return -EINVAL;
  u32 a = 0;
  int r = 0;
  switch (id) {
    case 0:
      if ((r = query(hwmgr, Z10_MSG_GetGfxclkFrequencyMhz, &a))) return r;
      *out = a * 100;
      return 0;
    case 3: {
      zeduve_device* adev = hwmgr->adev;
      if (!adev) return -EINVAL;
      // The voltage code is the top byte of the register, and convert_to_vddc turns it into a
      // voltage.
      const u32 vid = zeduve_device_read_reg(adev, soc15_reg(adev, SMUIO_HWIP, 0, 0, 0x13), 0) >> 24;
      *out = convert_to_vddc(u8(vid));
      return 0;
    }
    case 7:
      if ((r = query(hwmgr, Z10_MSG_GetAverageGfxActivity, 0, &a))) return r;
      *out = a > 100 ? 100 : a;
      break;
    case 9:
      if ((r = query(hwmgr, Z10_MSG_GetUclkCurrentIndex, &a))) return r;
      // The index comes from the firmware, so it is checked against both the table's count and the
      // array's size before use.
      if (a >= d->dpm_table.mem_table.count || a >= ZEDA10_MAX_DPM_LEVELS) return -EINVAL;
      *out = d->dpm_table.mem_table.dpm_levels[a].value;
      break;
    case 10:
      *out = u32(zeda10_thermal_get_temperature(hwmgr));
      break;
    case 11:
    case 12:
      if ((r = query(hwmgr, id == 11 ? Z10_MSG_GetHotspotTemperature : Z10_MSG_GetHbmTemperature, &a))) return r;
      *out = a * 1000;
      break;
    case 13:
      *out = d->vce_power_gated ? 0 : 1;
      break;
    case 14:
      *out = d->uvd_power_gated ? 0 : 1;
      break;
    case 15:
      if ((r = query(hwmgr, Z10_MSG_GetPackagePower, &a))) return r;
      *out = a << 8;
      break;
    case 20: {
      u64 enabled = 0;
      if ((r = zeda10_read_enabled_smc_features(hwmgr, &enabled))) return r;
      // Writes two words, so the caller's buffer must hold 8 bytes for this sensor, while the
      // others write one word.
      out[0] = u32(enabled);
      out[1] = 0;
      if (size) *size = 8;
      return 0;
    }
    default:
      return -EOPNOTSUPP;
  }
  if (size) *size = 4;
  return 0;
}

int zeda10_disable_power_features_for_compute_performance(pp_hwmgr* hwmgr, bool disable) {
  zeda10_hwmgr* d = z10(hwmgr);
  constexpr u32 f[5] = {GNLD_ULV, GNLD_DS_GFXCLK, GNLD_DS_SOCCLK, GNLD_DS_LCLK, GNLD_DS_DCEFCLK};
  u32 bits = 0;
  for (u32 k : f)
    if (d->smu_features[k].enabled == disable) bits |= d->smu_features[k].smu_feature_bitmap;
  if (bits && zeda10_set_smc_features(hwmgr, !disable, bits)) {
    PK_WARN("enable/disable power features for compute performance Failed!");
    return -EINVAL;
  }
  // The record changes after the switch has succeeded. After a failure it stays as it was, so a
  // second call selects the same features again.
  for (u32 k : f) d->smu_features[k].enabled = !disable;
  return 0;
}

int zeda10_set_mp1_state(pp_hwmgr* hwmgr, u32 state) {
  // State 2 alone prepares the firmware for unloading. Other values succeed without a message.
  if (state != 2) return 0;
  if (const int r = smum_send_msg_to_smc(hwmgr, Z10_MSG_PrepareMp1ForUnload, nullptr)) {
    PK_WARN("[PrepareMp1] Failed!");
    return r;
  }
  return 0;
}

int zeda10_notify_cac_buffer_info(pp_hwmgr* hwmgr, u32 va_low, u32 va_high, u32 mc_low, u32 mc_high, u32 size) {
  // Passes the buffer's virtual address, then its other address and last its size, with each
  // address split into halves. The statuses are not checked, so the function returns 0 even when a
  // message fails.
  send(hwmgr, Z10_MSG_SetSystemVirtualDramAddrHigh, va_high);
  send(hwmgr, Z10_MSG_SetSystemVirtualDramAddrLow, va_low);
  send(hwmgr, Z10_MSG_DramLogSetDramAddrHigh, mc_high);
  send(hwmgr, Z10_MSG_DramLogSetDramAddrLow, mc_low);
  send(hwmgr, Z10_MSG_DramLogSetDramSize, size);
  return 0;
}

// --- Clock controls and display requests ----------------------------------------

int zeda10_unforce_dpm_levels(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  // Goes back to the range of levels that the last switch left enabled. The SOC levels are not
  // part of it, as force_dpm_to does not change them.
  d->gfx_boot_level = lowest_enabled(d->dpm_table.gfx_table);
  d->gfx_max_level = highest_enabled(d->dpm_table.gfx_table);
  d->mem_boot_level = lowest_enabled(d->dpm_table.mem_table);
  d->mem_max_level = highest_enabled(d->dpm_table.mem_table);
  if (zeda10_upload_dpm_bootup_level(hwmgr)) {
    PK_WARN("Failed to upload DPM Bootup Levels!");
    return -1;
  }
  if (zeda10_upload_dpm_max_level(hwmgr)) {
    PK_WARN("Failed to upload DPM Max Levels!");
    return -1;
  }
  return 0;
}

int force_dpm_to(pp_hwmgr* hwmgr, bool highest) {
  zeda10_hwmgr* d = z10(hwmgr);
  const u32 g = highest ? highest_enabled(d->dpm_table.gfx_table) : lowest_enabled(d->dpm_table.gfx_table);
  const u32 m = highest ? highest_enabled(d->dpm_table.mem_table) : lowest_enabled(d->dpm_table.mem_table);
  // Equal minimum and maximum pin the clock to one level. The `enabled` marks stay untouched,
  // which is how zeda10_unforce_dpm_levels can find the full range again.
  d->gfx_boot_level = d->gfx_max_level = g;
  d->mem_boot_level = d->mem_max_level = m;
  if (zeda10_upload_dpm_bootup_level(hwmgr)) {
    PK_WARN(highest ? "Failed to upload boot level to highest!" : "Failed to upload boot level to lowest!");
    return -1;
  }
  if (zeda10_upload_dpm_max_level(hwmgr)) {
    PK_WARN(highest ? "Failed to upload dpm max level to highest!" : "Failed to upload dpm max level to lowest!");
    return -1;
  }
  return 0;
}
int zeda10_force_dpm_highest(pp_hwmgr* hwmgr) { return force_dpm_to(hwmgr, true); }
int zeda10_force_dpm_lowest(pp_hwmgr* hwmgr) { return force_dpm_to(hwmgr, false); }

}  // namespace

int zeda10_get_profiling_clk_mask(pp_hwmgr* hwmgr, u32 level, u32* sclk_mask, u32* mclk_mask, u32* soc_mask) {
  zeda10_pptable_info* info = z10_info(hwmgr);
  const auto* gfx = info->vdd_dep_on_gfxclk;
  const auto* soc = info->vdd_dep_on_socclk;
  const auto* mclk = info->vdd_dep_on_mclk;
  // The fixed middle levels are used just when all three tables are long enough to contain them.
  // The clocks noted in pstate_sclk and pstate_mclk also tell zeda10_dpm_force_dpm_level that this
  // has been done.
  if (gfx && soc && mclk && gfx->count > 3 && soc->count > 3 && mclk->count > 2) {
    *sclk_mask = 3;
    *mclk_mask = 2;
    *soc_mask = 3;
    hwmgr->pstate_sclk = gfx->entries[3].clk;
    hwmgr->pstate_mclk = mclk->entries[2].clk;
  }
  // The minimum profiles lower one index and keep the other at the value above, while the peak
  // profile takes the last entry of each table. An empty table gives 0.
  if (level == PP_LEVEL_PROFILE_MIN_SCLK) {
    *sclk_mask = 0;
  } else if (level == PP_LEVEL_PROFILE_MIN_MCLK) {
    *mclk_mask = 0;
  } else if (level == PP_LEVEL_PROFILE_PEAK) {
    *sclk_mask = hwmgr->one_vf ? 4 : (gfx && gfx->count ? gfx->count - 1 : 0);
    *soc_mask = soc && soc->count ? soc->count - 1 : 0;
    *mclk_mask = mclk && mclk->count ? mclk->count - 1 : 0;
  }
  return 0;
}

int zeda10_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask) {
  zeda10_hwmgr* d = z10(hwmgr);
  // Counting zero bits is undefined for 0, so an empty mask is handled separately. For 0b0110,
  // `low` is 1 and `high` is 31 - 29 = 2.
  const u32 low = mask ? u32(__builtin_ctz(mask)) : 0;
  const u32 high = mask ? 31u - u32(__builtin_clz(mask)) : 0;
  switch (type) {
    case 0:
    case 1:
    case 3:
      if (type == 0) {
        d->gfx_boot_level = low;
        d->gfx_max_level = high;
      } else if (type == 1) {
        d->mem_boot_level = low;
        d->mem_max_level = high;
      } else {
        d->soc_boot_level = low;
        d->soc_max_level = high;
      }
      // Both ends were stored before either upload. The uploads also send other pending levels,
      // since they compare all three clocks with what the SMU last received.
      if (zeda10_upload_dpm_bootup_level(hwmgr)) {
        PK_WARN("Failed to upload boot level to lowest!");
        return -EINVAL;
      }
      if (zeda10_upload_dpm_max_level(hwmgr)) {
        PK_WARN("Failed to upload dpm max level to highest!");
        return -EINVAL;
      }
      return 0;
    case 5:
      pr_info("zeduve: Setting DCEFCLK min/max dpm level is not supported!\n");
      return 0;
    default:
      return 0;
  }
}

int zeda10_dpm_force_dpm_level(pp_hwmgr* hwmgr, u32 level) {
  u32 sclk_mask = 0, mclk_mask = 0, soc_mask = 0;
  // Fills in the pstate clocks the first time a level is forced, whichever level it is. The
  // indexes it returns are overwritten for the profile levels and unused for the rest.
  if (!hwmgr->pstate_sclk) zeda10_get_profiling_clk_mask(hwmgr, level, &sclk_mask, &mclk_mask, &soc_mask);
  int r = 0;
  switch (level) {
    case PP_LEVEL_HIGH:
      r = zeda10_force_dpm_highest(hwmgr);
      break;
    case PP_LEVEL_LOW:
      r = zeda10_force_dpm_lowest(hwmgr);
      break;
    case PP_LEVEL_AUTO:
      r = zeda10_unforce_dpm_levels(hwmgr);
      break;
    case PP_LEVEL_PROFILE_STANDARD:
    case PP_LEVEL_PROFILE_MIN_SCLK:
    case PP_LEVEL_PROFILE_MIN_MCLK:
    case PP_LEVEL_PROFILE_PEAK:
      zeda10_get_profiling_clk_mask(hwmgr, level, &sclk_mask, &mclk_mask, &soc_mask);
      // The profile indexes become single-bit masks, so zeda10_force_clock_level gets the same
      // minimum and maximum and pins the clock. The range test avoids a shift by 32 or more.
      // soc_mask is not applied.
      zeda10_force_clock_level(hwmgr, 0, sclk_mask < 32 ? 1u << sclk_mask : 0);
      zeda10_force_clock_level(hwmgr, 1, mclk_mask < 32 ? 1u << mclk_mask : 0);
      break;
    default:
      break;
  }
  // The fan goes to 255 on entering the peak profile and back to control mode 2 on leaving it.
  // This compares with hwmgr->dpm_level, which must still hold the previous level at this point.
  if (!r && hwmgr->not_vf) {
    if (level == PP_LEVEL_PROFILE_PEAK && hwmgr->dpm_level != PP_LEVEL_PROFILE_PEAK)
      zeda10_fan_ctrl_set_fan_speed_pwm(hwmgr, 255);
    else if (level != PP_LEVEL_PROFILE_PEAK && hwmgr->dpm_level == PP_LEVEL_PROFILE_PEAK)
      zeda10_set_fan_control_mode(hwmgr, 2);
  }
  return r;
}

namespace {

u32 dpm_get_clock(pp_hwmgr* hwmgr, bool low, bool sclk) {
  // The return type is unsigned, so an error appears as a very large value: -22 becomes
  // 0xFFFFFFEA.
  if (!hwmgr->request_ps) return u32(-EINVAL);
  const zeda10_power_state* z = cast_const_phw_zeda10_power_state(&hwmgr->request_ps->hardware);
  if (!z) return u32(-EINVAL);
  const u32 n = z->performance_level_count;
  // The low level is used on request, and also when the state has fewer than two levels.
  const zeda10_performance_level& l = z->performance_levels[low || n < 2 ? 0 : 1];
  return sclk ? l.gfx_clock : l.mem_clock;
}
u32 zeda10_dpm_get_sclk(pp_hwmgr* h, bool low) { return dpm_get_clock(h, low, true); }
u32 zeda10_dpm_get_mclk(pp_hwmgr* h, bool low) { return dpm_get_clock(h, low, false); }

int zeda10_get_dal_power_level(pp_hwmgr* hwmgr, phm_simple_clock_info* info) {
  if (!info) return -EINVAL;
  info->engine_max_clock = z10_info(hwmgr)->max_clock_voltage_on_ac.sclk;
  info->memory_max_clock = z10_info(hwmgr)->max_clock_voltage_on_ac.mclk;
  return 0;
}

// The display interface's clock types.
enum : u32 { DC_DISPLAY = 1, DC_SYSTEM = 2, DC_MEMORY = 3, DC_DCEF = 4, DC_SOC = 5, DC_PIXEL = 6, DC_PHY = 7 };

int zeda10_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* clocks) {
  zeda10_hwmgr* d = z10(hwmgr);
  zeda10_pptable_info* info = z10_info(hwmgr);
  if (!clocks) return -EINVAL;
  const phm_ppt_v1_clock_voltage_table* t = nullptr;
  switch (type) {
    case DC_SYSTEM:
      t = info->vdd_dep_on_gfxclk;
      clocks->num_levels = 0;
      for (u32 i = 0; t && i < t->count && clocks->num_levels < PP_MAX_CLOCK_LEVELS; i++)
        if (t->entries[i].clk) clocks->data[clocks->num_levels++].clocks_in_khz = t->entries[i].clk * 10;
      return 0;
    case DC_MEMORY:
      t = info->vdd_dep_on_mclk;
      clocks->num_levels = 0;
      // This request also fills mclk_latency_table, which the state adjustment later searches for
      // a tolerable memory clock. The count is zeroed first and set again once the entries are
      // written.
      d->mclk_latency_table.count = 0;
      // Bounded by the size of mclk_latency_table, since the same index n is used for both
      // outputs.
      for (u32 i = 0; t && i < t->count && clocks->num_levels < ZEDA10_MAX_DPM_LEVELS; i++) {
        if (!t->entries[i].clk) continue;
        const u32 n = clocks->num_levels++;
        clocks->data[n] = {t->entries[i].clk * 10, kMemLatency};
        // Kept in the 10 kHz unit, unlike the kHz value given to the caller, because it is
        // compared with the clocks of power states.
        d->mclk_latency_table.entries[n] = {t->entries[i].clk, kMemLatency};
      }
      d->mclk_latency_table.count = clocks->num_levels;
      return 0;
    case DC_DCEF:
    case DC_SOC:
      t = type == DC_DCEF ? info->vdd_dep_on_dcefclk : info->vdd_dep_on_socclk;
      for (u32 i = 0; t && i < t->count && clocks->num_levels < PP_MAX_CLOCK_LEVELS; i++)
        clocks->data[clocks->num_levels++] = {t->entries[i].clk * 10, 0};
      return 0;
    default:
      return -1;
  }
}

int zeda10_get_clock_by_type_with_voltage(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_voltage* clocks) {
  zeda10_pptable_info* info = z10_info(hwmgr);
  if (!clocks) return -EINVAL;
  const phm_ppt_v1_clock_voltage_table* t;
  switch (type) {
    case DC_DISPLAY:
      t = info->vdd_dep_on_dispclk;
      break;
    case DC_MEMORY:
      t = info->vdd_dep_on_mclk;
      break;
    case DC_DCEF:
      t = info->vdd_dep_on_dcefclk;
      break;
    case DC_PIXEL:
      t = info->vdd_dep_on_pixclk;
      break;
    case DC_PHY:
      t = info->vdd_dep_on_phyclk;
      break;
    default:
      return -1;
  }
  const phm_ppt_v1_voltage_lookup_table* l = info->vddc_lookup_table;
  for (u32 i = 0; t && i < t->count && clocks->num_levels < PP_MAX_CLOCK_LEVELS; i++) {
    const u32 idx = t->entries[i].vdd_index;
    // The table stores an index, not a voltage, so the voltage is looked up. A missing lookup
    // table or an index outside it gives 0.
    clocks->data[clocks->num_levels++] = {t->entries[i].clk * 10, l && idx < l->count ? l->entries[idx].us_vdd : 0u};
  }
  return 0;
}

int zeda10_display_clock_voltage_request(pp_hwmgr* hwmgr, pp_display_clock_request* request) {
  if (!request) return -EINVAL;
  u32 index;
  // Translates the display side's clock type into the firmware's own index. The two numberings
  // differ: DC_DCEF is 4 but index 0.
  switch (request->clock_type) {
    case DC_DCEF:
      index = 0;
      break;
    case DC_DISPLAY:
      index = 1;
      break;
    case DC_PIXEL:
      index = 2;
      break;
    case DC_PHY:
      index = 3;
      break;
    default:
      pr_info("zeduve: [DisplayClockVoltageRequest]Invalid Clock Type!\n");
      return -1;
  }
  // A display clock of 540000 kHz is 540 MHz, or 0x21c, and with index 1 the parameter is
  // 0x021c0001. The division drops any fraction of a MHz.
  send(hwmgr, Z10_MSG_RequestDisplayClockByFreqMhz, (request->clock_freq_in_khz / 1000) << 16 | index);
  return 0;
}

int zeda10_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  const zeduve_pp_display_configuration* cfg = hwmgr->display_config;
  if (!cfg) return 0;
  // Fast memory clock switching is allowed with fewer than two displays or with several in sync.
  // The nb_pstate_switch_disable setting allows it as well.
  const bool fast = cfg->num_display < 2 || cfg->multi_monitor_in_sync || cfg->nb_pstate_switch_disable;
  send(hwmgr, Z10_MSG_SetUclkFastSwitch, fast ? 1 : 0);
  const zeda10_single_dpm_table& dcef = d->dpm_table.dcef_table;
  for (u32 i = 0; i < dcef.count; i++) {
    // The minimum must equal a level exactly. If none does, neither the clock request nor the
    // deep-sleep minimum is sent.
    if (dcef.dpm_levels[i].value != cfg->min_dcef_set_clk) continue;
    // The request is in kHz, hence the factor 10, while the deep-sleep message below takes MHz,
    // hence the division by 100.
    pp_display_clock_request req{DC_DCEF, dcef.dpm_levels[i].value * 10};
    if (!zeda10_display_clock_voltage_request(hwmgr, &req)) {
      send(hwmgr, Z10_MSG_SetMinDeepSleepDcefclk, cfg->min_dcef_deep_sleep_set_clk / 100);
      // Recorded so that the check for a needed display update can tell when the wanted value has
      // changed.
      d->deep_sleep_dcefclk = cfg->min_dcef_deep_sleep_set_clk;
    } else
      pr_info("zeduve: Attempt to set Hard Min for DCEFCLK Failed!");
    break;
  }
  if (cfg->min_memory_clock) {
    const phm_ppt_v1_clock_voltage_table* m = z10_info(hwmgr)->vdd_dep_on_mclk;
    u32 idx = 0;
    if (m && m->count) {
      // Takes the lowest memory level that reaches the minimum, or the highest one when none does.
      // With 16700, 50000 and 80000, a minimum of 60000 gives index 2.
      idx = m->count - 1;
      for (u32 i = 0; i < m->count; i++)
        if (m->entries[i].clk >= cfg->min_memory_clock) {
          idx = i;
          break;
        }
    }
    send(hwmgr, Z10_MSG_SetUclkSoftMinIndex, idx);
    // The message bypasses zeda10_upload_dpm_bootup_level, so its record is updated here.
    // Otherwise that function would compare with an outdated minimum and could skip a message that
    // is needed.
    d->dpm_table.mem_table.dpm_state.soft_min_level = idx;
  }
  return 0;
}

int zeda10_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* ranges) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!d->disable_watermark) {
    // Builds the table in memory only. The upload follows in
    // zeda10_display_configuration_changed_task, which looks for the bit set here.
    smu_set_watermarks_for_clocks_ranges(d->wm_table, static_cast<const pp_wm_sets_soc15*>(ranges));
    d->water_marks_bitmap |= WaterMarksExist;
  }
  return 0;
}

int zeda10_display_configuration_changed_task(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  // True while a table exists that has not been loaded. After a failed upload the loaded bit stays
  // clear, so the next call tries again.
  if ((d->water_marks_bitmap & (WaterMarksExist | WaterMarksLoaded)) == WaterMarksExist) {
    if (smum_smc_table_manager(hwmgr, d->wm_table, ZEDA10_WMTABLE, false)) {
      PK_WARN("Failed to update WMTABLE!");
      return -EINVAL;
    }
    d->water_marks_bitmap |= WaterMarksLoaded;
  }
  // The number of displays is sent once the watermarks are loaded. Until then display_count_sent
  // is unchanged, and the update check may keep reporting a difference.
  if (d->water_marks_bitmap & WaterMarksLoaded) {
    const u32 n = hwmgr->display_config ? hwmgr->display_config->num_display : 0;
    send(hwmgr, Z10_MSG_NumOfDisplays, n);
    d->display_count_sent = n;
  }
  return 0;
}

int enable_disable_mm_dpm(pp_hwmgr* hwmgr, u32 feature, bool enable, const char* fault) {
  zeda10_hwmgr* d = z10(hwmgr);
  // An unsupported feature is no error: the request is ignored and its record stays as it is.
  if (!d->smu_features[feature].supported) return 0;
  // `feature` is the GNLD_ number, the same one that indexes smu_features, and not a bitmap. The
  // record is changed after success alone.
  if (z10_switch_feature(hwmgr, feature, enable)) {
    PK_WARN(fault);
    return -1;
  }
  d->smu_features[feature].enabled = enable;
  return 0;
}

int zeda10_enable_disable_uvd_dpm(pp_hwmgr* hwmgr, bool enable) {
  return enable_disable_mm_dpm(hwmgr, GNLD_DPM_UVD, enable, "Attempt to Enable/Disable DPM UVD Failed!");
}
int zeda10_enable_disable_vce_dpm(pp_hwmgr* hwmgr, bool enable) {
  return enable_disable_mm_dpm(hwmgr, GNLD_DPM_VCE, enable, "Attempt to Enable/Disable DPM VCE Failed!");
}

void zeda10_power_gate_uvd(pp_hwmgr* hwmgr, bool gate) {
  // The flag is what the sensor reports, and it is set even if the DPM switch then fails. Gating
  // means switching DPM off, hence the inverted argument.
  z10(hwmgr)->uvd_power_gated = gate;
  zeda10_enable_disable_uvd_dpm(hwmgr, !gate);
}
void zeda10_power_gate_vce(pp_hwmgr* hwmgr, bool gate) {
  z10(hwmgr)->vce_power_gated = gate;
  zeda10_enable_disable_vce_dpm(hwmgr, !gate);
}

}  // namespace

// The table through which the generic layer reaches this back end. Operations are set by name, so
// their order is free of errors from shifted positions, and a member not named here is null.
const pp_hwmgr_funcs zeda10_hwmgr_funcs = {
    .backend_init = zeda10_hwmgr_backend_init,
    .backend_fini = zeda10_hwmgr_backend_fini,
    .asic_setup = zeda10_setup_asic_task,
    .get_power_state_size = zeda10_get_power_state_size,
    .apply_state_adjust_rules = zeda10_apply_state_adjust_rules,
    .force_dpm_level = zeda10_dpm_force_dpm_level,
    .enable_dpm_tasks = zeda10_enable_dpm_tasks,
    .disable_dpm_tasks = zeda10_disable_dpm_tasks,
    .patch_boot_state = zeda10_patch_boot_state,
    .get_pp_table_entry = zeda10_get_pp_table_entry,
    .get_num_of_pp_table_entries = zeda10_get_number_of_powerkit_table_entries,
    .powergate_vce = zeda10_power_gate_vce,
    .powergate_uvd = zeda10_power_gate_uvd,
    .get_mclk = zeda10_dpm_get_mclk,
    .get_sclk = zeda10_dpm_get_sclk,
    .set_power_state_tasks = zeda10_set_power_state_tasks,
    .notify_smc_display_config_after_ps_adjustment = zeda10_notify_smc_display_config_after_ps_adjustment,
    .display_config_changed = zeda10_display_configuration_changed_task,
    .stop_thermal_controller = zeda10_thermal_stop_thermal_controller,
    .get_fan_speed_info = zeda10_fan_ctrl_get_fan_speed_info,
    .set_fan_control_mode = zeda10_set_fan_control_mode,
    .get_fan_control_mode = zeda10_get_fan_control_mode,
    .set_fan_speed_pwm = zeda10_fan_ctrl_set_fan_speed_pwm,
    .get_fan_speed_pwm = zeda10_fan_ctrl_get_fan_speed_pwm,
    .set_fan_speed_rpm = zeda10_fan_ctrl_set_fan_speed_rpm,
    .get_fan_speed_rpm = zeda10_fan_ctrl_get_fan_speed_rpm,
    .reset_fan_speed_to_default = zeda10_fan_ctrl_reset_fan_speed_to_default,
    .uninitialize_thermal_controller = zeda10_thermal_ctrl_uninitialize_thermal_controller,
    .register_irq_handlers = smu9_register_irq_handlers,
    .check_smc_update_required_for_display_configuration = zeda10_check_smc_update_required_for_display_configuration,
    .check_states_equal = zeda10_check_states_equal,
    .get_dal_power_level = zeda10_get_dal_power_level,
    .get_performance_level = zeda10_get_performance_level,
    .get_clock_by_type_with_latency = zeda10_get_clock_by_type_with_latency,
    .get_clock_by_type_with_voltage = zeda10_get_clock_by_type_with_voltage,
    .set_watermarks_for_clocks_ranges = zeda10_set_watermarks_for_clocks_ranges,
    .display_clock_voltage_request = zeda10_display_clock_voltage_request,
    .power_off_asic = zeda10_power_off_asic,
    .force_clock_level = zeda10_force_clock_level,
    .print_clock_levels = zeda10_print_clock_levels,
    .get_sclk_od = zeda10_get_sclk_od,
    .set_sclk_od = zeda10_set_sclk_od,
    .get_mclk_od = zeda10_get_mclk_od,
    .set_mclk_od = zeda10_set_mclk_od,
    .read_sensor = zeda10_read_sensor,
    .avfs_control = zeda10_avfs_enable,
    .disable_smc_firmware_ctf = zeda10_thermal_disable_alert,
    .start_thermal_controller = zeda10_start_thermal_controller,
    .notify_smu_buffer_address = zeda10_notify_cac_buffer_info,
    .get_thermal_temperature_range = zeda10_get_thermal_temperature_range,
    .get_power_profile_mode = zeda10_get_power_profile_mode,
    .set_power_profile_mode = zeda10_set_power_profile_mode,
    .odn_edit_dpm_table = zeda10_odn_edit_dpm_table,
    .set_power_limit = zeda10_set_power_limit,
    .enable_mgpu_fan_boost = zeda10_enable_mgpu_fan_boost,
    .get_ppfeature_status = zeda10_get_ppfeature_status,
    .set_ppfeature_status = zeda10_set_ppfeature_status,
    .set_mp1_state = zeda10_set_mp1_state,
    .disable_power_features_for_compute_performance = zeda10_disable_power_features_for_compute_performance,
};

int zeda10_hwmgr_init(pp_hwmgr* hwmgr) {
  // Installs the operations and the power-play parser, which the generic layer needs before it can
  // call either.
  hwmgr->hwmgr_funcs = &zeda10_hwmgr_funcs;
  hwmgr->pptable_funcs = &zeda10_pptable_funcs;
  // For a device passed through to a guest, the BACO capability is set up here as well, and its
  // status becomes the result.
  if (hwmgr->adev && zeduve_passthrough(hwmgr->adev)) return zeda10_baco_set_cap(hwmgr);
  return 0;
}

}  // namespace orv::pk
