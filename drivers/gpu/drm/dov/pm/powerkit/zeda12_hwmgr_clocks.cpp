// Zeda12 run-time clock operations: the limits sent to the SMU (soft minima
// and maxima the SMU picks levels from, hard minima that must hold), forced
// levels, the display hooks, clock queries, level listings, sensors and the
// GPU metrics record.
#include <stdarg.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

// Clock kinds of print and force.
enum : u32 { PP_SCLK = 0, PP_MCLK = 1, PP_SOCCLK = 3, PP_DCEFCLK = 5 };
// Clock kinds of the display interface.
enum : u32 { DC_DISPLAY = 1, DC_SYSTEM = 2, DC_MEMORY = 3, DC_DCEF = 4, DC_SOC = 5, DC_PIXEL = 6, DC_PHY = 7 };
constexpr u32 kPageSize = 4096;
constexpr u32 kMclkLatency = 25;   // microseconds

zeda12_hwmgr* be(pp_hwmgr* h) { return static_cast<zeda12_hwmgr*>(h->backend); }
bool enabled(const zeda12_hwmgr* d, u32 f) { return d->features[f].enabled; }
bool supported(const zeda12_hwmgr* d, u32 f) { return d->features[f].supported; }

int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
int query(pp_hwmgr* h, u16 msg, u32 param, u32* answer) {
  return smum_send_msg_to_smc_with_parameter(h, msg, param, answer);
}

const zeduve_pp_display_configuration& display_of(pp_hwmgr* h) {
  static const zeduve_pp_display_configuration kNone{};
  return h->display_config ? *h->display_config : kNone;
}

u32 last_index(const zeda12_dpm_table& t) {
  const u32 n = t.count < ZEDA12_MAX_DPM_LEVELS ? t.count : ZEDA12_MAX_DPM_LEVELS;
  return n ? n - 1 : 0;
}
u32 first_value(const zeda12_dpm_table& t) { return t.levels[0].value; }
u32 last_value(const zeda12_dpm_table& t) { return t.levels[last_index(t)].value; }

[[gnu::format(printf, 3, 4)]] void emit(char* buf, int* size, const char* fmt, ...) {
  if (*size >= int(kPageSize)) return;
  va_list args;
  va_start(args, fmt);
  *size += vscnprintf(buf + *size, kPageSize - u32(*size), fmt, args);
  va_end(args);
}

// Soft and hard limits over the whole table, then the stable-p-state and
// profile choices (`stable` is the stable level, `min_level` the profile
// that pins the domain to level 0, 0 for none).
void adjust_table(pp_hwmgr* h, zeda12_dpm_table& t, u32 stable, u32 min_level) {
  t.limits.soft_min = t.limits.hard_min = first_value(t);
  t.limits.soft_max = t.limits.hard_max = last_value(t);
  if (!phm_cap_enabled(h, phm_cap_stable_pstate_clocks)) return;
  if (t.count > stable) t.limits.soft_min = t.limits.soft_max = t.levels[stable].value;
  if (min_level && h->dpm_level == min_level) t.limits.soft_min = t.limits.soft_max = first_value(t);
  if (h->dpm_level == PP_LEVEL_PROFILE_PEAK) t.limits.soft_min = t.limits.soft_max = last_value(t);
}

u32 zeda12_find_highest_dpm_level(zeda12_dpm_table& t) {
  if (t.count > ZEDA12_MAX_DPM_LEVELS) {
    PK_WARN("[FindHighestDPMLevel] DPM Table has too many entries!");
    return ZEDA12_MAX_DPM_LEVELS - 1;
  }
  for (u32 i = t.count; i-- > 0;)
    if (t.levels[i].enabled) return i;
  t.levels[0].enabled = 1;
  return 0;
}

u32 find_lowest_dpm_level(zeda12_dpm_table& t) {
  const u32 n = t.count < ZEDA12_MAX_DPM_LEVELS ? t.count : ZEDA12_MAX_DPM_LEVELS;
  for (u32 i = 0; i < n; i++)
    if (t.levels[i].enabled) return i;
  t.levels[0].enabled = 1;
  return 0;
}

void pin(zeda12_dpm_table& t, u32 level) { t.limits.soft_min = t.limits.soft_max = t.levels[level].value; }

// The GFXCLK and UCLK levels a profiling performance level pins.
void zeda12_profiling_levels(const zeda12_hwmgr* d, u32 level, u32* sclk, u32* mclk) {
  const zeda12_dpm_table& gfx = d->dpm_tables[ZEDA12_DPM_GFXCLK];
  const zeda12_dpm_table& mem = d->dpm_tables[ZEDA12_DPM_UCLK];
  const zeda12_dpm_table& soc = d->dpm_tables[ZEDA12_DPM_SOCCLK];
  *sclk = *mclk = 0;
  if (gfx.count > 3 && mem.count > 2 && soc.count > 3) {
    *sclk = 3;
    *mclk = 2;
  }
  if (level == PP_LEVEL_PROFILE_MIN_SCLK) *sclk = 0;
  if (level == PP_LEVEL_PROFILE_MIN_MCLK) *mclk = 0;
  if (level == PP_LEVEL_PROFILE_PEAK) {
    *sclk = last_index(gfx);
    *mclk = last_index(mem);
  }
}

int upload_both(pp_hwmgr* h, const char* min_fail, const char* max_fail, int fail_code) {
  int ret = zeda12_upload_dpm_min_level(h);
  if (ret) {
    PK_WARN(min_fail);
    return fail_code ? fail_code : ret;
  }
  ret = zeda12_upload_dpm_max_level(h);
  if (ret) {
    PK_WARN(max_fail);
    return fail_code ? fail_code : ret;
  }
  return 0;
}

// Refreshes the latency list from the memory levels (frequencies in 10 kHz).
void refresh_uclk_latency(zeda12_hwmgr* d, u32 n) {
  const zeda12_dpm_table& mem = d->dpm_tables[ZEDA12_DPM_UCLK];
  d->uclk_latency_list.count = n;
  for (u32 i = 0; i < n; i++) d->uclk_latency_list.entries[i] = {mem.levels[i].value * 100, kMclkLatency};
}

int zeda12_read_metrics(pp_hwmgr* h, bool bypass) {
  zeda12_hwmgr* d = be(h);
  const u32 now = jiffies;
  if (!bypass && d->metrics_valid && !time_after(now, d->metrics_tick + 1)) return 0;
  const int ret = smum_smc_table_manager(h, d->metrics_cache, ZEDA12_SMU_METRICS, true);
  if (ret) {
    printk_ratelimited("\0016zeduve: [powerkit] Failed to export SMU metrics table!\n");
    return ret;
  }
  d->metrics_tick = now;
  d->metrics_valid = true;
  return 0;
}

}  // namespace

void zeda12_mask_levels(u32 mask, u32* low, u32* high) {
  *low = mask ? u32(__builtin_ctz(mask)) : 0;
  *high = mask ? 31 - u32(__builtin_clz(mask)) : 0;
}

u32 zeda12_pcie_lanes_of(u32 code) {
  constexpr u32 kLanes[8] = {0, 1, 2, 4, 8, 12, 16, 0};
  return kLanes[code & 7];
}

u32 zeda12_pcie_speed_of(u32 code) {
  constexpr u32 kSpeed[4] = {25, 50, 80, 160};
  return kSpeed[code & 3];
}

void gpu_metrics_v1_0_init(u8* rec) {
  memset(rec, 0xff, GPU_METRICS_V1_0_BYTES);
  put16(rec, 0, GPU_METRICS_V1_0_BYTES);
  rec[2] = 1;
  rec[3] = 0;
  const u64 ns = u64(ktime_get_boottime_ns());
  put32(rec, 8, u32(ns));
  put32(rec, 12, u32(ns >> 32));
}

void zeda12_fill_temperature_range(phm_temperature_range* r, const u8* limits) {
  *r = {-273150, 99000, 99000, -273150, 99000, 99000, -273150, 99000, 99000};
  const int edge = int(get16(limits, 0)), hot = int(get16(limits, 2)), mem = int(get16(limits, 4));
  r->t_max = edge * 1000;
  r->edge_emergency_max = (edge + 5) * 1000;
  r->hotspot_crit_max = hot * 1000;
  r->hotspot_emergency_max = (hot + 5) * 1000;
  r->mem_crit_max = mem * 1000;
  r->mem_emergency_max = (mem + 5) * 1000;
}

int zeda12_upload_dpm_min_level(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  const zeda12_dpm_table* t = d->dpm_tables;
  struct step {
    u32 feature;
    u16 msg;
    u32 param;
    const char* fail;
  };
  const step steps[] = {
      {ZEDA12_FEATURE_DPM_GFXCLK, ZEDA12_MSG_SetSoftMinByFreq, t[ZEDA12_DPM_GFXCLK].limits.soft_min,
       "Failed to set soft min gfxclk !"},
      {ZEDA12_FEATURE_DPM_UCLK, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_UCLK << 16 | t[ZEDA12_DPM_UCLK].limits.soft_min,
       "Failed to set soft min memclk !"},
      {ZEDA12_FEATURE_DPM_UCLK, ZEDA12_MSG_SetHardMinByFreq, PPCLK_UCLK << 16 | t[ZEDA12_DPM_UCLK].limits.hard_min,
       "Failed to set hard min memclk !"},
      {ZEDA12_FEATURE_DPM_UVD, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_VCLK << 16 | t[ZEDA12_DPM_VCLK].limits.soft_min,
       "Failed to set soft min vclk!"},
      {ZEDA12_FEATURE_DPM_UVD, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_DCLK << 16 | t[ZEDA12_DPM_DCLK].limits.soft_min,
       "Failed to set soft min dclk!"},
      {ZEDA12_FEATURE_DPM_VCE, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_ECLK << 16 | t[ZEDA12_DPM_ECLK].limits.soft_min,
       "Failed to set soft min eclk!"},
      {ZEDA12_FEATURE_DPM_SOCCLK, ZEDA12_MSG_SetSoftMinByFreq,
       PPCLK_SOCCLK << 16 | t[ZEDA12_DPM_SOCCLK].limits.soft_min, "Failed to set soft min socclk!"},
      {ZEDA12_FEATURE_DPM_DCEFCLK, ZEDA12_MSG_SetHardMinByFreq,
       PPCLK_DCEFCLK << 16 | t[ZEDA12_DPM_DCEFCLK].limits.hard_min, "Failed to set hard min dcefclk!"},
  };
  for (const auto& s : steps) {
    if (!enabled(d, s.feature)) continue;
    const int ret = send(h, s.msg, s.param);
    if (ret) {
      PK_WARN(s.fail);
      return ret;
    }
  }
  return 0;
}

int zeda12_upload_dpm_max_level(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  const zeda12_dpm_table* t = d->dpm_tables;
  struct step {
    u32 feature, clock, table;
    const char* fail;
  };
  constexpr step steps[] = {
      {ZEDA12_FEATURE_DPM_GFXCLK, PPCLK_GFXCLK, ZEDA12_DPM_GFXCLK, "Failed to set soft max gfxclk!"},
      {ZEDA12_FEATURE_DPM_UCLK, PPCLK_UCLK, ZEDA12_DPM_UCLK, "Failed to set soft max memclk!"},
      {ZEDA12_FEATURE_DPM_UVD, PPCLK_VCLK, ZEDA12_DPM_VCLK, "Failed to set soft max vclk!"},
      {ZEDA12_FEATURE_DPM_UVD, PPCLK_DCLK, ZEDA12_DPM_DCLK, "Failed to set soft max dclk!"},
      {ZEDA12_FEATURE_DPM_VCE, PPCLK_ECLK, ZEDA12_DPM_ECLK, "Failed to set soft max eclk!"},
      {ZEDA12_FEATURE_DPM_SOCCLK, PPCLK_SOCCLK, ZEDA12_DPM_SOCCLK, "Failed to set soft max socclk!"},
  };
  for (const auto& s : steps) {
    if (!enabled(d, s.feature)) continue;
    const int ret = send(h, ZEDA12_MSG_SetSoftMaxByFreq, s.clock << 16 | t[s.table].limits.soft_max);
    if (ret) {
      PK_WARN(s.fail);
      return ret;
    }
  }
  return 0;
}

int zeda12_apply_clocks_adjust_rules(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  const zeduve_pp_display_configuration& cfg = display_of(h);
  const bool no_mclk_switch = cfg.num_display > 1 && !cfg.multi_monitor_in_sync;
  const u32 latency = cfg.dce_tolerable_mclk_in_active_latency;
  const u32 min_mclk = cfg.min_memory_clock / 100;

  adjust_table(h, d->dpm_tables[ZEDA12_DPM_GFXCLK], 3, PP_LEVEL_PROFILE_MIN_SCLK);

  zeda12_dpm_table& mem = d->dpm_tables[ZEDA12_DPM_UCLK];
  adjust_table(h, mem, 2, PP_LEVEL_PROFILE_MIN_MCLK);
  if (mem.limits.hard_min < min_mclk) mem.limits.hard_min = min_mclk;
  if (no_mclk_switch) {
    mem.limits.hard_min = last_value(mem);
    const zeda12_latency_list& lat = d->uclk_latency_list;
    for (u32 i = 0; i + 1 < lat.count && i < ZEDA12_MAX_DPM_LEVELS; i++) {
      if (lat.entries[i].latency <= latency && mem.levels[i].value >= min_mclk) {
        mem.limits.hard_min = mem.levels[i].value;
        break;
      }
    }
  }
  if (cfg.nb_pstate_switch_disable) mem.limits.hard_min = last_value(mem);

  constexpr u32 kOthers[] = {ZEDA12_DPM_VCLK, ZEDA12_DPM_DCLK, ZEDA12_DPM_SOCCLK, ZEDA12_DPM_ECLK};
  for (u32 table : kOthers)
    adjust_table(h, d->dpm_tables[table], 3, 0);
  return 0;
}

int zeda12_force_clock_level(pp_hwmgr* h, u32 type, u32 mask) {
  zeda12_hwmgr* d = be(h);
  u32 low, high;
  zeda12_mask_levels(mask, &low, &high);
  zeda12_dpm_table* t;
  switch (type) {
    case PP_SCLK: t = &d->dpm_tables[ZEDA12_DPM_GFXCLK]; break;
    case PP_MCLK: t = &d->dpm_tables[ZEDA12_DPM_UCLK]; break;
    case PP_SOCCLK: t = &d->dpm_tables[ZEDA12_DPM_SOCCLK]; break;
    case PP_DCEFCLK: t = &d->dpm_tables[ZEDA12_DPM_DCEFCLK]; break;
    default: return 0;
  }
  const u32 tested = type == PP_DCEFCLK ? low : high;
  if (tested >= t->count) {
    printk_ratelimited("\0013zeduve: [powerkit] Clock level specified %d is over max allowed %d\n", int(tested),
                       int(t->count) - 1);
    return -EINVAL;
  }
  if (type == PP_DCEFCLK) {
    t->limits.hard_min = t->levels[low].value;
    const int ret = zeda12_upload_dpm_min_level(h);
    if (ret) PK_WARN("Failed to upload boot level to lowest!");
    return ret;
  }
  t->limits.soft_min = t->levels[low].value;
  t->limits.soft_max = t->levels[high].value;
  return upload_both(h, "Failed to upload boot level to lowest!", "Failed to upload dpm max level to highest!", 0);
}

int zeda12_force_dpm_level(pp_hwmgr* h, u32 level) {
  zeda12_hwmgr* d = be(h);
  zeda12_dpm_table& gfx = d->dpm_tables[ZEDA12_DPM_GFXCLK];
  zeda12_dpm_table& mem = d->dpm_tables[ZEDA12_DPM_UCLK];
  switch (level) {
    case PP_LEVEL_HIGH:
      pin(gfx, zeda12_find_highest_dpm_level(gfx));
      pin(mem, zeda12_find_highest_dpm_level(mem));
      return upload_both(h, "Failed to upload boot level to highest!", "Failed to upload dpm max level to highest!", -1);
    case PP_LEVEL_LOW:
      pin(gfx, find_lowest_dpm_level(gfx));
      pin(mem, find_lowest_dpm_level(mem));
      return upload_both(h, "Failed to upload boot level to highest!", "Failed to upload dpm max level to highest!", -1);
    case PP_LEVEL_AUTO:
      return upload_both(h, "Failed to upload DPM Bootup Levels!", "Failed to upload DPM Max Levels!", -1);
    case PP_LEVEL_PROFILE_STANDARD:
    case PP_LEVEL_PROFILE_MIN_SCLK:
    case PP_LEVEL_PROFILE_MIN_MCLK:
    case PP_LEVEL_PROFILE_PEAK: {
      u32 sclk = 0, mclk = 0;
      zeda12_profiling_levels(d, level, &sclk, &mclk);
      zeda12_force_clock_level(h, PP_SCLK, 1u << sclk);
      zeda12_force_clock_level(h, PP_MCLK, 1u << mclk);
      return 0;
    }
    default:
      return 0;
  }
}

int zeda12_print_clock_levels(pp_hwmgr* h, u32 type, char* buf) {
  zeda12_hwmgr* d = be(h);
  u32 clock, table, feature;
  const char *query_fail, *dpm_fail;
  int query_code;
  switch (type) {
    case PP_SCLK:
      clock = PPCLK_GFXCLK, table = ZEDA12_DPM_GFXCLK, feature = ZEDA12_FEATURE_DPM_GFXCLK;
      query_fail = "Attempt to get current gfx clk Failed!", query_code = -1;
      dpm_fail = "Attempt to get gfx clk levels Failed!";
      break;
    case PP_MCLK:
      clock = PPCLK_UCLK, table = ZEDA12_DPM_UCLK, feature = ZEDA12_FEATURE_DPM_UCLK;
      query_fail = "Attempt to get current mclk freq Failed!", query_code = -1;
      dpm_fail = "Attempt to get memory clk levels Failed!";
      break;
    case PP_SOCCLK:
      clock = PPCLK_SOCCLK, table = ZEDA12_DPM_SOCCLK, feature = ZEDA12_FEATURE_DPM_SOCCLK;
      query_fail = "Attempt to get Current SOCCLK Frequency Failed!", query_code = -EINVAL;
      dpm_fail = "Attempt to get soc clk levels Failed!";
      break;
    case PP_DCEFCLK:
      clock = PPCLK_DCEFCLK, table = ZEDA12_DPM_DCEFCLK, feature = ZEDA12_FEATURE_DPM_DCEFCLK;
      query_fail = "Attempt to get Current DCEFCLK Frequency Failed!", query_code = -EINVAL;
      dpm_fail = "Attempt to get dcef clk levels Failed!";
      break;
    default:
      return 0;
  }
  if (!buf) return -EINVAL;
  u32 now = 0;
  if (query(h, ZEDA12_MSG_GetDpmClockFreq, clock << 16, &now)) {
    PK_WARN(query_fail);
    return query_code;
  }
  if (!enabled(d, feature)) {
    PK_WARN(dpm_fail);
    return -1;
  }
  // The SMU answers in MHz (the SCLK and MCLK values are taken x100 into
  // 10 kHz and back, which changes nothing).
  const u32 now_mhz = now;
  const zeda12_dpm_table& t = d->dpm_tables[table];
  const u32 n = t.count < ZEDA12_MAX_DPM_LEVELS ? t.count : ZEDA12_MAX_DPM_LEVELS;
  if (type == PP_MCLK) refresh_uclk_latency(d, n);
  int size = 0;
  for (u32 i = 0; i < n; i++)
    emit(buf, &size, "%d: %uMhz %s\n", int(i), t.levels[i].value, t.levels[i].value == now_mhz ? "*" : "");
  return size;
}

u32 zeda12_dpm_get_sclk(pp_hwmgr* h, bool low) {
  zeda12_hwmgr* d = be(h);
  if (!enabled(d, ZEDA12_FEATURE_DPM_GFXCLK)) return 0xffffffff;
  const zeda12_clock_range& r = d->clock_ranges[PPCLK_GFXCLK];
  return (low ? r.ac_min : r.ac_max) * 100;
}

u32 zeda12_dpm_get_mclk(pp_hwmgr* h, bool low) {
  zeda12_hwmgr* d = be(h);
  if (!enabled(d, ZEDA12_FEATURE_DPM_UCLK)) return 0xffffffff;
  const zeda12_clock_range& r = d->clock_ranges[PPCLK_UCLK];
  return (low ? r.ac_min : r.ac_max) * 100;
}

int zeda12_display_clock_voltage_request(pp_hwmgr* h, pp_display_clock_request* req) {
  zeda12_hwmgr* d = be(h);
  if (!req) return -EINVAL;
  if (!enabled(d, ZEDA12_FEATURE_DPM_DCEFCLK)) return 0;
  u32 clock;
  switch (req->clock_type) {
    case DC_DCEF: clock = PPCLK_DCEFCLK; break;
    case DC_DISPLAY: clock = PPCLK_DISPCLK; break;
    case DC_PIXEL: clock = PPCLK_PIXCLK; break;
    case DC_PHY: clock = PPCLK_PHYCLK; break;
    default:
      printk_ratelimited("\0016zeduve: [powerkit] [DisplayClockVoltageRequest]Invalid Clock Type!");
      return -1;
  }
  return send(h, ZEDA12_MSG_SetHardMinByFreq, clock << 16 | req->clock_freq_in_khz / 1000);
}

int zeda12_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  const zeduve_pp_display_configuration& cfg = display_of(h);
  if (enabled(d, ZEDA12_FEATURE_DPM_UCLK)) {
    const bool slow = cfg.num_display > 1 && !cfg.multi_monitor_in_sync && !cfg.nb_pstate_switch_disable;
    send(h, ZEDA12_MSG_SetUclkFastSwitch, slow ? 0 : 1);
  }
  if (supported(d, ZEDA12_FEATURE_DPM_DCEFCLK)) {
    pp_display_clock_request req{DC_DCEF, cfg.min_dcef_set_clk * 10};
    if (zeda12_display_clock_voltage_request(h, &req)) {
      printk_ratelimited("\0016zeduve: [powerkit] Attempt to set Hard Min for DCEFCLK Failed!");
    } else if (supported(d, ZEDA12_FEATURE_DS_DCEFCLK)) {
      if (send(h, ZEDA12_MSG_SetMinDeepSleepDcefclk, cfg.min_dcef_deep_sleep_set_clk / 100)) {
        PK_WARN("Attempt to set divider for DCEFCLK Failed!");
        return -1;
      }
    }
  }
  return 0;
}

namespace {

int zeda12_set_uclk_to_highest_dpm_level(pp_hwmgr* h, zeda12_dpm_table& mem) {
  if (!mem.count) {
    PK_WARN("[SetUclkToHightestDpmLevel] Dpm table has no entry!");
    return -EINVAL;
  }
  if (mem.count > 4) {
    PK_WARN("[SetUclkToHightestDpmLevel] Dpm table has too many entries!");
    return -EINVAL;
  }
  mem.limits.hard_min = mem.levels[mem.count - 1].value;
  if (send(h, ZEDA12_MSG_SetHardMinByFreq, PPCLK_UCLK << 16 | mem.limits.hard_min)) {
    PK_WARN("[SetUclkToHightestDpmLevel] Set hard min uclk failed!");
    return -EINVAL;
  }
  return 0;
}

}  // namespace

int zeda12_pre_display_config_changed(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  send(h, ZEDA12_MSG_NumOfDisplays, 0);
  if (!enabled(d, ZEDA12_FEATURE_DPM_UCLK)) return 0;
  return zeda12_set_uclk_to_highest_dpm_level(h, d->dpm_tables[ZEDA12_DPM_UCLK]);
}

int zeda12_display_configuration_changed_task(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  if ((d->water_mark_flags & ZEDA12_WM_PRESENT) && !(d->water_mark_flags & ZEDA12_WM_LOADED)) {
    if (smum_smc_table_manager(h, d->water_mark_table, ZEDA12_WMTABLE, false)) {
      PK_WARN("Failed to update WMTABLE!");
      return -EINVAL;
    }
    d->water_mark_flags |= ZEDA12_WM_LOADED;
  }
  if ((d->water_mark_flags & ZEDA12_WM_PRESENT) && supported(d, ZEDA12_FEATURE_DPM_DCEFCLK) &&
      supported(d, ZEDA12_FEATURE_DPM_SOCCLK))
    send(h, ZEDA12_MSG_NumOfDisplays, display_of(h).num_display);
  return 0;
}

int zeda12_set_watermarks_for_clocks_ranges(pp_hwmgr* h, void* ranges) {
  zeda12_hwmgr* d = be(h);
  if (d->water_marks_off || !supported(d, ZEDA12_FEATURE_DPM_DCEFCLK) || !supported(d, ZEDA12_FEATURE_DPM_SOCCLK))
    return 0;
  // Ranges the table cannot hold leave the last good table in place.
  const int ret = smu_set_watermarks_for_clocks_ranges(d->water_mark_table, static_cast<const pp_wm_sets_soc15*>(ranges));
  if (ret) return ret;
  d->water_mark_flags = (d->water_mark_flags | ZEDA12_WM_PRESENT) & ~ZEDA12_WM_LOADED;
  return 0;
}

bool zeda12_check_smc_update_required_for_display_configuration(pp_hwmgr* h) {
  return display_of(h).num_display != be(h)->recorded_display.display_count;
}

int zeda12_get_dal_power_level(pp_hwmgr*, phm_simple_clock_info*) { return 0; }

int zeda12_get_performance_level(pp_hwmgr*, const pp_hw_power_state*, u32, u32, phm_performance_level*) {
  return 0;
}

int zeda12_get_clock_by_type_with_latency(pp_hwmgr* h, u32 type, pp_clock_levels_with_latency* clocks) {
  zeda12_hwmgr* d = be(h);
  u32 table, feature;
  switch (type) {
    case DC_SYSTEM: table = ZEDA12_DPM_GFXCLK, feature = ZEDA12_FEATURE_DPM_GFXCLK; break;
    case DC_MEMORY: table = ZEDA12_DPM_UCLK, feature = ZEDA12_FEATURE_DPM_UCLK; break;
    case DC_DCEF: table = ZEDA12_DPM_DCEFCLK, feature = ZEDA12_FEATURE_DPM_DCEFCLK; break;
    case DC_SOC: table = ZEDA12_DPM_SOCCLK, feature = ZEDA12_FEATURE_DPM_SOCCLK; break;
    default: return -EINVAL;
  }
  if (!clocks) return -EINVAL;
  if (!enabled(d, feature)) return -1;
  const zeda12_dpm_table& t = d->dpm_tables[table];
  const u32 n = t.count < ZEDA12_MAX_DPM_LEVELS ? t.count : ZEDA12_MAX_DPM_LEVELS;
  for (u32 i = 0; i < n; i++)
    clocks->data[i] = {t.levels[i].value * 1000, type == DC_MEMORY ? kMclkLatency : 0};
  clocks->num_levels = n;
  if (type == DC_MEMORY) refresh_uclk_latency(d, n);
  return 0;
}

int zeda12_get_clock_by_type_with_voltage(pp_hwmgr*, u32, pp_clock_levels_with_voltage* clocks) {
  if (clocks) clocks->num_levels = 0;
  return 0;
}

int zeda12_read_sensor(pp_hwmgr* h, int sensor, void* value, int* size) {
  zeda12_hwmgr* d = be(h);
  if (!value || !size) return -EINVAL;
  auto* out = static_cast<u32*>(value);
  const u8* m = d->metrics_cache;
  int ret = 0;
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK:
    case ZEDUVE_PP_SENSOR_GFX_MCLK: {
      u32 now = 0;
      ret = query(h, ZEDA12_MSG_GetDpmClockFreq, (sensor == ZEDUVE_PP_SENSOR_GFX_SCLK ? PPCLK_GFXCLK : PPCLK_UCLK) << 16,
                  &now);
      if (!ret) *out = now * 100;
      break;
    }
    case ZEDUVE_PP_SENSOR_GPU_LOAD:
    case ZEDUVE_PP_SENSOR_MEM_LOAD:
    case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP:
    case ZEDUVE_PP_SENSOR_MEM_TEMP:
    case ZEDUVE_PP_SENSOR_GPU_POWER:
      ret = zeda12_read_metrics(h, false);
      if (ret) break;
      if (sensor == ZEDUVE_PP_SENSOR_GPU_LOAD) *out = get16(m, 0x1a);
      if (sensor == ZEDUVE_PP_SENSOR_MEM_LOAD) *out = get16(m, 0x1c);
      if (sensor == ZEDUVE_PP_SENSOR_HOTSPOT_TEMP) *out = get16(m, 0x26) * 1000;
      if (sensor == ZEDUVE_PP_SENSOR_MEM_TEMP) *out = get16(m, 0x28) * 1000;
      if (sensor == ZEDUVE_PP_SENSOR_GPU_POWER) *out = get16(m, 0x22) << 8;
      break;
    case ZEDUVE_PP_SENSOR_GPU_TEMP: *out = u32(zeda12_get_gpu_temperature(h)); break;
    case ZEDUVE_PP_SENSOR_VCE_POWER: *out = d->vce_gated ? 0 : 1; break;
    case ZEDUVE_PP_SENSOR_UVD_POWER: *out = d->uvd_gated ? 0 : 1; break;
    case ZEDUVE_PP_SENSOR_ENABLED_SMC_FEATURES_MASK: {
      u64 mask = 0;
      ret = zeda12_get_enabled_smc_features(h, &mask);
      if (!ret) {
        memcpy(value, &mask, sizeof(mask));
        *size = 8;
      }
      return ret;
    }
    default:
      return -EOPNOTSUPP;
  }
  if (!ret) *size = 4;
  return ret;
}

int zeda12_get_thermal_temperature_range(pp_hwmgr* h, phm_temperature_range* range) {
  if (!range) return -EINVAL;
  zeda12_fill_temperature_range(range, &be(h)->smc_table[ZEDA12_SMC_TEMP_LIMIT_EDGE]);
  return 0;
}

long zeda12_get_gpu_metrics(pp_hwmgr* h, void** table) {
  zeda12_hwmgr* d = be(h);
  if (!table) return -EINVAL;
  const int ret = zeda12_read_metrics(h, true);
  if (ret) return ret;
  const u8* m = d->metrics_cache;
  u8* g = d->gpu_metrics;
  gpu_metrics_v1_0_init(g);
  put16(g, 0x10, get16(m, 0x24));
  put16(g, 0x12, get16(m, 0x26));
  put16(g, 0x14, get16(m, 0x28));
  put16(g, 0x16, get16(m, 0x2a));
  put16(g, 0x1a, get16(m, 0x2c));
  put16(g, 0x1c, get16(m, 0x1a));
  put16(g, 0x1e, get16(m, 0x1c));
  put16(g, 0x28, get16(m, 0x14));
  put16(g, 0x2a, get16(m, 0x16));
  put16(g, 0x2c, get16(m, 0x18));
  const u32 ids[5] = {PPCLK_GFXCLK, PPCLK_SOCCLK, PPCLK_UCLK, PPCLK_VCLK, PPCLK_DCLK};
  for (u32 i = 0; i < 5; i++) put16(g, 0x36 + 2 * i, get16(m, 2 * ids[i]));
  put32(g, 0x44, get32(m, 0x34));
  u32 rpm = 0;
  zeda12_get_current_rpm(h, &rpm);
  put16(g, 0x48, rpm);
  zeduve_device* adev = h->adev;
  if (adev && adev->pciep_rreg) {
    g[0x4a] = u8(zeda12_pcie_lanes_of(adev->pciep_rreg(adev, PCIE_LC_LINK_WIDTH_CNTL) >> 4));
    g[0x4b] = u8(zeda12_pcie_speed_of(adev->pciep_rreg(adev, PCIE_LC_SPEED_CNTL) >> 13));
  }
  *table = g;
  return GPU_METRICS_V1_0_BYTES;
}

}  // namespace orv::pk
