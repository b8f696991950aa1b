// Zeda20 run-time clock operations: limits per feature mask, forced levels
// (including the PCIe link level), display hooks, clock queries, level
// listings, sensors, metrics and the XGMI, DF c-state and I2C requests.
#include <stdarg.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

enum : u32 { PP_SCLK = 0, PP_MCLK = 1, PP_PCIE = 2, PP_SOCCLK = 3, PP_FCLK = 4, PP_DCEFCLK = 5, OD_SCLK = 8,
             OD_RANGE = 11 };
enum : u32 { DC_DISPLAY = 1, DC_SYSTEM = 2, DC_MEMORY = 3, DC_DCEF = 4, DC_SOC = 5, DC_PIXEL = 6, DC_PHY = 7 };
constexpr u32 kPageSize = 4096;
constexpr u32 kMclkLatency = 25;
constexpr u32 kMaskGfx = 1u << 1, kMaskUclk = 1u << 2, kMaskSoc = 1u << 3, kMaskUvd = 1u << 4, kMaskVce = 1u << 5,
              kMaskDcef = 1u << 9, kMaskFclk = 1u << 28;
constexpr u32 kAverageSocketPowerFirmware = 0x282e00;
constexpr u32 kLastFirmwareWithoutDfCstate = 0x2831ff;

zeda20_hwmgr* be(pp_hwmgr* h) { return zeda20_backend(h); }
bool enabled(const zeda20_hwmgr* d, u32 f) { return d->features[f].enabled; }
bool supported(const zeda20_hwmgr* d, u32 f) { return d->features[f].supported; }

int send(pp_hwmgr* h, u16 msg) { return smum_send_msg_to_smc(h, msg, nullptr); }
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
int query(pp_hwmgr* h, u16 msg, u32 param, u32* answer) {
  return smum_send_msg_to_smc_with_parameter(h, msg, param, answer);
}

const zeduve_pp_display_configuration& display_of(pp_hwmgr* h) {
  static const zeduve_pp_display_configuration kNone{};
  return h->display_config ? *h->display_config : kNone;
}

u32 levels_of(const zeda12_dpm_table& t) { return t.count < ZEDA12_MAX_DPM_LEVELS ? t.count : ZEDA12_MAX_DPM_LEVELS; }
u32 last_index(const zeda12_dpm_table& t) { return levels_of(t) ? levels_of(t) - 1 : 0; }
u32 last_value(const zeda12_dpm_table& t) { return t.levels[last_index(t)].value; }

[[gnu::format(printf, 3, 4)]] void emit(char* buf, int* size, const char* fmt, ...) {
  if (*size >= int(kPageSize)) return;
  va_list args;
  va_start(args, fmt);
  *size += vscnprintf(buf + *size, kPageSize - u32(*size), fmt, args);
  va_end(args);
}

// Minima to level 0, maxima open; then the stable-p-state and profile
// choices (`min_level`: the profile that pins the domain to level 0).
void adjust_table(pp_hwmgr* h, zeda12_dpm_table& t, u32 stable, u32 min_level) {
  t.limits.soft_min = t.limits.hard_min = t.levels[0].value;
  t.limits.soft_max = t.limits.hard_max = 0xffff;
  if (!phm_cap_enabled(h, phm_cap_stable_pstate_clocks)) return;
  if (t.count > stable) t.limits.soft_min = t.limits.soft_max = t.levels[stable].value;
  if (min_level && h->dpm_level == min_level) t.limits.soft_min = t.limits.soft_max = t.levels[0].value;
  if (h->dpm_level == PP_LEVEL_PROFILE_PEAK) t.limits.soft_min = t.limits.soft_max = last_value(t);
}

u32 zeda20_find_highest_dpm_level(zeda12_dpm_table& t) {
  if (!t.count) {
    PK_WARN("[FindHighestDPMLevel] DPM Table has no entry!");
    return 0;
  }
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
  for (u32 i = 0; i < levels_of(t); i++)
    if (t.levels[i].enabled) return i;
  t.levels[0].enabled = 1;
  return 0;
}

int upload_both(pp_hwmgr* h, u32 mask, const char* min_fail, const char* max_fail) {
  int ret = zeda20_upload_dpm_min_level(h, mask);
  if (ret) {
    PK_WARN(min_fail);
    return ret;
  }
  ret = zeda20_upload_dpm_max_level(h, mask);
  if (ret) PK_WARN(max_fail);
  return ret;
}

int read_metrics(pp_hwmgr* h, bool bypass) {
  zeda20_hwmgr* d = be(h);
  const u32 now = jiffies;
  if (!bypass && d->metrics_valid && !time_after(now, d->metrics_tick + 1)) return 0;
  const int ret = smum_smc_table_manager(h, d->metrics_cache, ZEDA20_SMU_METRICS, true);
  if (ret) {
    printk_ratelimited("\0016zeduve: [powerkit] Failed to export SMU metrics table!\n");
    return ret;
  }
  d->metrics_tick = now;
  d->metrics_valid = true;
  return 0;
}

int zeda20_get_current_clk_freq(pp_hwmgr* h, u32 clock, u32* freq) {
  u32 v = 0;
  const int ret = query(h, ZEDA12_MSG_GetDpmClockFreq, clock << 16, &v);
  if (ret) {
    PK_WARN("[GetCurrentClkFreq] Attempt to get Current Frequency Failed!");
    return ret;
  }
  *freq = v * 100;
  return 0;
}

const char* gen_text(u32 g) {
  switch (g) {
    case 0: return "2.5GT/s,";
    case 1: return "5.0GT/s,";
    case 2: return "8.0GT/s,";
    case 3: return "16.0GT/s,";
    default: return "";
  }
}
const char* width_text(u32 w) {
  switch (w) {
    case 1: return "x1";
    case 2: return "x2";
    case 3: return "x4";
    case 4: return "x8";
    case 5: return "x12";
    case 6: return "x16";
    default: return "";
  }
}

u32 port_read(pp_hwmgr* h, u32 reg) {
  zeduve_device* adev = h->adev;
  return adev && adev->pciep_rreg ? adev->pciep_rreg(adev, reg) : 0;
}

}  // namespace

int zeda20_upload_dpm_min_level(pp_hwmgr* h, u32 mask) {
  zeda20_hwmgr* d = be(h);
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
      {ZEDA12_FEATURE_DPM_UVD, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_VCLK << 16 | t[ZEDA12_DPM_VCLK].limits.soft_min,
       "Failed to set soft min vclk!"},
      {ZEDA12_FEATURE_DPM_UVD, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_DCLK << 16 | t[ZEDA12_DPM_DCLK].limits.soft_min,
       "Failed to set soft min dclk!"},
      {ZEDA12_FEATURE_DPM_VCE, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_ECLK << 16 | t[ZEDA12_DPM_ECLK].limits.soft_min,
       "Failed to set soft min eclk!"},
      {ZEDA12_FEATURE_DPM_SOCCLK, ZEDA12_MSG_SetSoftMinByFreq,
       PPCLK_SOCCLK << 16 | t[ZEDA12_DPM_SOCCLK].limits.soft_min, "Failed to set soft min socclk!"},
      {ZEDA20_FEATURE_DPM_FCLK, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_FCLK << 16 | t[ZEDA20_DPM_FCLK].limits.soft_min,
       "Failed to set soft min fclk!"},
      {ZEDA12_FEATURE_DPM_DCEFCLK, ZEDA12_MSG_SetHardMinByFreq,
       PPCLK_DCEFCLK << 16 | t[ZEDA12_DPM_DCEFCLK].limits.hard_min, "Failed to set hard min dcefclk!"},
  };
  for (const auto& s : steps) {
    if (!enabled(d, s.feature) || !(mask & (1u << s.feature))) continue;
    const int ret = send(h, s.msg, s.param);
    if (ret) {
      PK_WARN(s.fail);
      return ret;
    }
  }
  return 0;
}

int zeda20_upload_dpm_max_level(pp_hwmgr* h, u32 mask) {
  zeda20_hwmgr* d = be(h);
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
      {ZEDA20_FEATURE_DPM_FCLK, PPCLK_FCLK, ZEDA20_DPM_FCLK, "Failed to set soft max fclk!"},
  };
  for (const auto& s : steps) {
    if (!enabled(d, s.feature) || !(mask & (1u << s.feature))) continue;
    const int ret = send(h, ZEDA12_MSG_SetSoftMaxByFreq, s.clock << 16 | t[s.table].limits.soft_max);
    if (ret) {
      PK_WARN(s.fail);
      return ret;
    }
  }
  return 0;
}

int zeda20_apply_clocks_adjust_rules(pp_hwmgr* h) {
  zeda20_hwmgr* d = be(h);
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

  zeda12_dpm_table& fclk = d->dpm_tables[ZEDA20_DPM_FCLK];
  fclk.limits.soft_min = fclk.limits.hard_min = fclk.levels[0].value;
  fclk.limits.soft_max = fclk.limits.hard_max = 0xffff;
  if (cfg.nb_pstate_switch_disable || (no_mclk_switch && mem.limits.hard_min == last_value(mem)) ||
      min_mclk >= last_value(mem))
    fclk.limits.soft_min = last_value(fclk);

  constexpr u32 kOthers[] = {ZEDA12_DPM_VCLK, ZEDA12_DPM_DCLK, ZEDA12_DPM_SOCCLK, ZEDA12_DPM_ECLK};
  for (u32 table : kOthers) adjust_table(h, d->dpm_tables[table], 3, 0);
  return 0;
}

int zeda20_force_clock_level(pp_hwmgr* h, u32 type, u32 mask) {
  zeda20_hwmgr* d = be(h);
  u32 low, high;
  zeda12_mask_levels(mask, &low, &high);
  zeda12_dpm_table* t;
  u32 domain;
  switch (type) {
    case PP_SCLK: t = &d->dpm_tables[ZEDA12_DPM_GFXCLK], domain = kMaskGfx; break;
    case PP_MCLK: t = &d->dpm_tables[ZEDA12_DPM_UCLK], domain = kMaskUclk; break;
    case PP_SOCCLK: t = &d->dpm_tables[ZEDA12_DPM_SOCCLK], domain = kMaskSoc; break;
    case PP_FCLK: t = &d->dpm_tables[ZEDA20_DPM_FCLK], domain = kMaskFclk; break;
    case PP_DCEFCLK: t = &d->dpm_tables[ZEDA12_DPM_DCEFCLK], domain = kMaskDcef; break;
    case PP_PCIE: {
      if (low > 1 || high > 1) return -EINVAL;
      const int ret = send(h, ZEDA20_MSG_SetMinLinkDpmByIndex, low);
      if (ret) PK_WARN("Failed to set min link dpm level!");
      return ret;
    }
    default: return 0;
  }
  const u32 tested = type == PP_DCEFCLK ? low : high;
  if (tested >= t->count || tested >= ZEDA12_MAX_DPM_LEVELS) {
    printk_ratelimited("\0013zeduve: [powerkit] Clock level specified %d is over max allowed %d\n", int(tested),
                       int(t->count) - 1);
    return -EINVAL;
  }
  if (type == PP_DCEFCLK) {
    t->limits.hard_min = t->levels[low].value;
    const int ret = zeda20_upload_dpm_min_level(h, domain);
    if (ret) PK_WARN("Failed to upload boot level to lowest!");
    return ret;
  }
  t->limits.soft_min = t->levels[low].value;
  t->limits.soft_max = t->levels[high].value;
  return upload_both(h, domain, "Failed to upload boot level to lowest!", "Failed to upload dpm max level to highest!");
}

int zeda20_force_dpm_level(pp_hwmgr* h, u32 level) {
  zeda20_hwmgr* d = be(h);
  zeda12_dpm_table* tables[3] = {&d->dpm_tables[ZEDA12_DPM_GFXCLK], &d->dpm_tables[ZEDA12_DPM_UCLK],
                                 &d->dpm_tables[ZEDA12_DPM_SOCCLK]};
  constexpr u32 kMask = kMaskGfx | kMaskUclk | kMaskSoc;
  switch (level) {
    case PP_LEVEL_HIGH:
    case PP_LEVEL_LOW:
      for (zeda12_dpm_table* t : tables) {
        const u32 l = level == PP_LEVEL_HIGH ? zeda20_find_highest_dpm_level(*t) : find_lowest_dpm_level(*t);
        t->limits.soft_min = t->limits.soft_max = t->levels[l].value;
      }
      return upload_both(h, kMask, "Failed to upload boot level to highest!", "Failed to upload dpm max level to highest!");
    case PP_LEVEL_AUTO:
      for (zeda12_dpm_table* t : tables) {
        t->limits.soft_min = t->levels[find_lowest_dpm_level(*t)].value;
        t->limits.soft_max = t->levels[zeda20_find_highest_dpm_level(*t)].value;
      }
      return upload_both(h, kMask, "Failed to upload DPM Bootup Levels!", "Failed to upload DPM Max Levels!");
    case PP_LEVEL_PROFILE_STANDARD:
    case PP_LEVEL_PROFILE_MIN_SCLK:
    case PP_LEVEL_PROFILE_MIN_MCLK:
    case PP_LEVEL_PROFILE_PEAK: {
      u32 sclk = 0, mclk = 0, soc = 0;
      if (tables[0]->count > 3 && tables[1]->count > 2 && tables[2]->count > 3) sclk = 3, mclk = 2, soc = 3;
      if (level == PP_LEVEL_PROFILE_MIN_SCLK) sclk = 0;
      if (level == PP_LEVEL_PROFILE_MIN_MCLK) mclk = 0;
      if (level == PP_LEVEL_PROFILE_PEAK) {
        sclk = last_index(*tables[0]);
        mclk = last_index(*tables[1]);
        soc = last_index(*tables[2]);
      }
      zeda20_force_clock_level(h, PP_SCLK, 1u << sclk);
      zeda20_force_clock_level(h, PP_MCLK, 1u << mclk);
      zeda20_force_clock_level(h, PP_SOCCLK, 1u << soc);
      return 0;
    }
    default:
      return 0;
  }
}

int zeda20_print_clock_levels(pp_hwmgr* h, u32 type, char* buf) {
  zeda20_hwmgr* d = be(h);
  if (!buf) return -EINVAL;
  int size = 0;
  u32 now = 0;
  switch (type) {
    case PP_SCLK:
    case PP_MCLK:
    case PP_SOCCLK:
    case PP_DCEFCLK: {
      struct kind {
        u32 clock, table, feature;
        const char* fail;
      };
      const kind k = type == PP_SCLK    ? kind{PPCLK_GFXCLK, ZEDA12_DPM_GFXCLK, ZEDA12_FEATURE_DPM_GFXCLK,
                                            "Attempt to get current gfx clk Failed!"}
                     : type == PP_MCLK  ? kind{PPCLK_UCLK, ZEDA12_DPM_UCLK, ZEDA12_FEATURE_DPM_UCLK,
                                            "Attempt to get current mclk freq Failed!"}
                     : type == PP_SOCCLK ? kind{PPCLK_SOCCLK, ZEDA12_DPM_SOCCLK, ZEDA12_FEATURE_DPM_SOCCLK,
                                                "Attempt to get current socclk freq Failed!"}
                                         : kind{PPCLK_DCEFCLK, ZEDA12_DPM_DCEFCLK, ZEDA12_FEATURE_DPM_DCEFCLK,
                                                "Attempt to get current dcefclk freq Failed!"};
      const int ret = zeda20_get_current_clk_freq(h, k.clock, &now);
      if (ret) {
        PK_WARN(k.fail);
        return ret;
      }
      const zeda12_dpm_table& t = d->dpm_tables[k.table];
      if (!enabled(d, k.feature)) {
        emit(buf, &size, "0: %uMhz * (DPM disabled)\n", now / 100);
        return size;
      }
      const u32 n = levels_of(t);
      for (u32 i = 0; i < n; i++)
        emit(buf, &size, "%d: %uMhz %s\n", int(i), t.levels[i].value, t.levels[i].value == now / 100 ? "*" : "");
      if (type == PP_MCLK) {
        d->uclk_latency_list.count = n;
        for (u32 i = 0; i < n; i++) d->uclk_latency_list.entries[i] = {t.levels[i].value * 1000, kMclkLatency};
      }
      return size;
    }
    case PP_FCLK: {
      const int ret = zeda20_get_current_clk_freq(h, PPCLK_FCLK, &now);
      if (ret) {
        PK_WARN("Attempt to get current fclk freq Failed!");
        return ret;
      }
      const zeda12_dpm_table& t = d->dpm_tables[ZEDA20_DPM_FCLK];
      for (u32 i = 0; i < levels_of(t); i++)
        emit(buf, &size, "%d: %uMhz %s\n", int(i), t.levels[i].value, t.levels[i].value == now / 100 ? "*" : "");
      return size;
    }
    case PP_PCIE: {
      const u32 gen = (port_read(h, PCIE_LC_SPEED_CNTL) >> 14) & 3;
      const u32 width = (port_read(h, PCIE_LC_LINK_WIDTH_CNTL) >> 4) & 7;
      const u8* g = &d->smc_table[ZEDA20_SMC_LINK_GEN];
      const u8* w = &d->smc_table[ZEDA20_SMC_LINK_WIDTH];
      for (u32 i = 0; i < 2; i++)
        emit(buf, &size, "%d: %s %s %dMhz %s\n", int(i), gen_text(g[i]), width_text(w[i]),
             int(get16(d->smc_table, ZEDA20_SMC_LCLK_FREQ + 2 * i)), g[i] == gen && w[i] == width ? "*" : "");
      return size;
    }
    default:
      if (type >= OD_SCLK && type <= OD_RANGE) zeda20_print_od_levels(h, type, buf, &size);
      return size;
  }
}

namespace {

// The lowest or highest DPM frequency of a clock, in MHz.
int zeda20_get_clock_ranges(pp_hwmgr* h, u32* clock_out, u32 clock, bool low) {
  const int ret = query(h, low ? ZEDA12_MSG_GetMinDpmFreq : ZEDA12_MSG_GetMaxDpmFreq, clock << 16, clock_out);
  if (ret)
    PK_WARN(low ? "[GetClockRanges] Failed to get min clock from SMC!" : "[GetClockRanges] Failed to get max clock from SMC!");
  return ret;
}

u32 get_clock_limit(pp_hwmgr* h, u32 feature, u32 clock, bool low, const char* off, const char* min_fail,
                    const char* max_fail) {
  if (!enabled(be(h), feature)) {
    printk_ratelimited("\0014zeduve: [powerkit] %s\n", off);
    return u32(-1);
  }
  u32 v = 0;
  if (const int ret = zeda20_get_clock_ranges(h, &v, clock, low)) {
    printk_ratelimited("\0014zeduve: [powerkit] %s\n", low ? min_fail : max_fail);
    return u32(ret);
  }
  return v * 100;
}

}  // namespace

u32 zeda20_dpm_get_sclk(pp_hwmgr* h, bool low) {
  return get_clock_limit(h, ZEDA12_FEATURE_DPM_GFXCLK, PPCLK_GFXCLK, low, "[GetSclks]: gfxclk dpm not enabled!\n",
                         "[GetSclks]: fail to get min PPCLK_GFXCLK\n", "[GetSclks]: fail to get max PPCLK_GFXCLK\n");
}

u32 zeda20_dpm_get_mclk(pp_hwmgr* h, bool low) {
  return get_clock_limit(h, ZEDA12_FEATURE_DPM_UCLK, PPCLK_UCLK, low, "[MemMclks]: memclk dpm not enabled!\n",
                         "[GetMclks]: fail to get min PPCLK_UCLK\n", "[GetMclks]: fail to get max PPCLK_UCLK\n");
}

int zeda20_display_clock_voltage_request(pp_hwmgr* h, pp_display_clock_request* req) {
  if (!req) return -EINVAL;
  if (!enabled(be(h), ZEDA12_FEATURE_DPM_DCEFCLK)) return 0;
  u32 clock;
  switch (req->clock_type) {
    case DC_DCEF: clock = PPCLK_DCEFCLK; break;
    case DC_DISPLAY: clock = PPCLK_DISPCLK; break;
    case DC_PIXEL: clock = PPCLK_PIXCLK; break;
    case DC_PHY: clock = PPCLK_PHYCLK; break;
    default:
      printk_ratelimited("\0016zeduve: [powerkit] [DisplayClockVoltageRequest]Invalid Clock Type!");
      return -EINVAL;
  }
  return send(h, ZEDA12_MSG_SetHardMinByFreq, clock << 16 | req->clock_freq_in_khz / 1000);
}

int zeda20_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* h) {
  zeda20_hwmgr* d = be(h);
  const zeduve_pp_display_configuration& cfg = display_of(h);
  if (supported(d, ZEDA12_FEATURE_DPM_DCEFCLK)) {
    pp_display_clock_request req{DC_DCEF, cfg.min_dcef_set_clk * 10};
    if (zeda20_display_clock_voltage_request(h, &req)) {
      printk_ratelimited("\0016zeduve: [powerkit] Attempt to set Hard Min for DCEFCLK Failed!");
    } else if (supported(d, ZEDA12_FEATURE_DS_DCEFCLK)) {
      const int ret = send(h, ZEDA12_MSG_SetMinDeepSleepDcefclk, cfg.min_dcef_deep_sleep_set_clk / 100);
      if (ret) {
        PK_WARN("Attempt to set divider for DCEFCLK Failed!");
        return ret;
      }
    }
  }
  if (enabled(d, ZEDA12_FEATURE_DPM_UCLK)) {
    zeda12_dpm_table& mem = d->dpm_tables[ZEDA12_DPM_UCLK];
    mem.limits.hard_min = cfg.min_memory_clock / 100;
    const int ret = send(h, ZEDA12_MSG_SetHardMinByFreq, PPCLK_UCLK << 16 | mem.limits.hard_min);
    if (ret) {
      PK_WARN("[SetHardMinFreq] Set hard min uclk failed!");
      return ret;
    }
  }
  return 0;
}

namespace {

int zeda20_set_uclk_to_highest_dpm_level(pp_hwmgr* h, zeda12_dpm_table& mem) {
  if (!mem.count) {
    PK_WARN("[SetUclkToHightestDpmLevel] Dpm table has no entry!");
    return -EINVAL;
  }
  if (mem.count > 4) {
    PK_WARN("[SetUclkToHightestDpmLevel] Dpm table has too many entries!");
    return -EINVAL;
  }
  mem.limits.hard_min = mem.levels[mem.count - 1].value;
  const int ret = send(h, ZEDA12_MSG_SetHardMinByFreq, PPCLK_UCLK << 16 | mem.limits.hard_min);
  if (ret) PK_WARN("[SetUclkToHightestDpmLevel] Set hard min uclk failed!");
  return ret;
}

int zeda20_set_fclk_to_highest_dpm_level(pp_hwmgr* h, zeda12_dpm_table& f) {
  if (!f.count) {
    PK_WARN("[SetFclkToHightestDpmLevel] Dpm table has no entry!");
    return -EINVAL;
  }
  if (f.count > 8) {
    PK_WARN("[SetFclkToHightestDpmLevel] Dpm table has too many entries!");
    return -EINVAL;
  }
  f.limits.soft_min = f.levels[f.count - 1].value;
  const int ret = send(h, ZEDA12_MSG_SetSoftMinByFreq, PPCLK_FCLK << 16 | f.limits.soft_min);
  if (ret) PK_WARN("[SetFclkToHightestDpmLevel] Set soft min fclk failed!");
  return ret;
}

}  // namespace

int zeda20_pre_display_config_changed(pp_hwmgr* h) {
  zeda20_hwmgr* d = be(h);
  send(h, ZEDA12_MSG_NumOfDisplays, 0);
  if (enabled(d, ZEDA12_FEATURE_DPM_UCLK))
    if (const int ret = zeda20_set_uclk_to_highest_dpm_level(h, d->dpm_tables[ZEDA12_DPM_UCLK])) return ret;
  if (enabled(d, ZEDA20_FEATURE_DPM_FCLK))
    if (const int ret = zeda20_set_fclk_to_highest_dpm_level(h, d->dpm_tables[ZEDA20_DPM_FCLK])) return ret;
  return 0;
}

int zeda20_display_configuration_changed_task(pp_hwmgr* h) {
  zeda20_hwmgr* d = be(h);
  if ((d->water_mark_flags & ZEDA12_WM_PRESENT) && !(d->water_mark_flags & ZEDA12_WM_LOADED)) {
    const int ret = smum_smc_table_manager(h, d->water_mark_table, ZEDA20_WMTABLE, false);
    if (ret) {
      PK_WARN("Failed to update WMTABLE!");
      return ret;
    }
    d->water_mark_flags |= ZEDA12_WM_LOADED;
  }
  if ((d->water_mark_flags & ZEDA12_WM_PRESENT) && supported(d, ZEDA12_FEATURE_DPM_DCEFCLK) &&
      supported(d, ZEDA12_FEATURE_DPM_SOCCLK))
    return send(h, ZEDA12_MSG_NumOfDisplays, display_of(h).num_display);
  return 0;
}

bool zeda20_check_smc_update_required_for_display_configuration(pp_hwmgr* h) {
  return display_of(h).num_display != be(h)->recorded_display.display_count;
}

int zeda20_set_watermarks_for_clocks_ranges(pp_hwmgr* h, void* ranges) {
  zeda20_hwmgr* d = be(h);
  if (d->water_marks_off || !supported(d, ZEDA12_FEATURE_DPM_DCEFCLK) || !supported(d, ZEDA12_FEATURE_DPM_SOCCLK))
    return 0;
  // Ranges the table cannot hold leave the last good table in place.
  const int ret = smu_set_watermarks_for_clocks_ranges(d->water_mark_table, static_cast<const pp_wm_sets_soc15*>(ranges));
  if (ret) return ret;
  d->water_mark_flags = (d->water_mark_flags | ZEDA12_WM_PRESENT) & ~ZEDA12_WM_LOADED;
  return 0;
}

int zeda20_get_clock_by_type_with_latency(pp_hwmgr* h, u32 type, pp_clock_levels_with_latency* clocks) {
  zeda20_hwmgr* d = be(h);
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
  const u32 n = levels_of(t);
  for (u32 i = 0; i < n; i++) clocks->data[i] = {t.levels[i].value * 1000, type == DC_MEMORY ? kMclkLatency : 0};
  clocks->num_levels = n;
  if (type == DC_MEMORY) {
    d->uclk_latency_list.count = n;
    for (u32 i = 0; i < n; i++) d->uclk_latency_list.entries[i] = {t.levels[i].value * 1000, kMclkLatency};
  }
  return 0;
}

int zeda20_read_sensor(pp_hwmgr* h, int sensor, void* value, int* size) {
  zeda20_hwmgr* d = be(h);
  if (!value || !size) return -EINVAL;
  auto* out = static_cast<u32*>(value);
  const u8* m = d->metrics_cache;
  int ret = 0;
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK:
    case ZEDUVE_PP_SENSOR_GPU_LOAD:
    case ZEDUVE_PP_SENSOR_MEM_LOAD:
    case ZEDUVE_PP_SENSOR_GFX_MCLK:
    case ZEDUVE_PP_SENSOR_GPU_TEMP:
    case ZEDUVE_PP_SENSOR_MEM_TEMP:
    case ZEDUVE_PP_SENSOR_GPU_POWER:
      ret = read_metrics(h, false);
      if (ret) return ret;
      switch (sensor) {
        case ZEDUVE_PP_SENSOR_GFX_SCLK: *out = get16(m, 0x16) * 100; break;
        case ZEDUVE_PP_SENSOR_GPU_LOAD: *out = get16(m, 0x1c); break;
        case ZEDUVE_PP_SENSOR_MEM_LOAD: *out = get16(m, 0x1e); break;
        case ZEDUVE_PP_SENSOR_GFX_MCLK: *out = get16(m, 2 * PPCLK_UCLK) * 100; break;
        case ZEDUVE_PP_SENSOR_GPU_TEMP: *out = get16(m, 0x26) * 1000; break;
        case ZEDUVE_PP_SENSOR_MEM_TEMP: *out = get16(m, 0x2a) * 1000; break;
        default:
          *out = get16(m, h->smu_version == kAverageSocketPowerFirmware ? 0x3e : 0x24) << 8;
          break;
      }
      break;
    case ZEDUVE_PP_SENSOR_VDDGFX: {
      zeduve_device* adev = h->adev;
      const u32 v = soc15_rlc_rreg(adev, soc15_reg(adev, SMUIO_HWIP, 0, 0, regs::smuio_z20_mmSMUSVI0_TEL_PLANE0),
                                   SOC15_RLC_PLAIN, SMUIO_HWIP);
      *out = convert_to_vddc(u8((v & regs::SMUSVI0_PLANE0_CURRENTVID_MASK) >> regs::SMUSVI0_PLANE0_CURRENTVID_SHIFT));
      break;
    }
    case ZEDUVE_PP_SENSOR_HOTSPOT_TEMP: *out = u32(zeda20_get_gpu_temperature(h)); break;
    case ZEDUVE_PP_SENSOR_VCE_POWER: *out = d->vce_gated ? 0 : 1; break;
    case ZEDUVE_PP_SENSOR_UVD_POWER: *out = d->uvd_gated ? 0 : 1; break;
    case ZEDUVE_PP_SENSOR_ENABLED_SMC_FEATURES_MASK: {
      u64 mask = 0;
      ret = zeda20_get_enabled_smc_features(h, &mask);
      if (!ret) {
        memcpy(value, &mask, sizeof(mask));
        *size = 8;
      }
      return ret;
    }
    default:
      return -EOPNOTSUPP;
  }
  *size = 4;
  return 0;
}

int zeda20_get_thermal_temperature_range(pp_hwmgr* h, phm_temperature_range* range) {
  if (!range) return -EINVAL;
  zeda12_fill_temperature_range(range, &be(h)->smc_table[ZEDA20_SMC_TEMP_LIMIT_EDGE]);
  return 0;
}

long zeda20_get_gpu_metrics(pp_hwmgr* h, void** table) {
  zeda20_hwmgr* d = be(h);
  if (!table) return -EINVAL;
  const int ret = read_metrics(h, true);
  if (ret) return ret;
  const u8* m = d->metrics_cache;
  u8* g = d->gpu_metrics;
  gpu_metrics_v1_0_init(g);
  for (u32 i = 0; i < 6; i++) put16(g, 0x10 + 2 * i, get16(m, 0x26 + 2 * i));
  put16(g, 0x1c, get16(m, 0x1c));
  put16(g, 0x1e, get16(m, 0x1e));
  put16(g, 0x22, get16(m, 0x3e));
  put16(g, 0x28, get16(m, 0x16));
  put16(g, 0x2a, get16(m, 0x18));
  put16(g, 0x2c, get16(m, 0x1a));
  const u32 ids[5] = {PPCLK_GFXCLK, PPCLK_SOCCLK, PPCLK_UCLK, PPCLK_VCLK, PPCLK_DCLK};
  for (u32 i = 0; i < 5; i++) put16(g, 0x36 + 2 * i, get16(m, 2 * ids[i]));
  put32(g, 0x44, get32(m, 0x38));
  u32 rpm = 0;
  zeda20_get_current_rpm(h, &rpm);
  put16(g, 0x48, rpm);
  g[0x4a] = u8(zeda12_pcie_lanes_of(port_read(h, PCIE_LC_LINK_WIDTH_CNTL) >> 4));
  g[0x4b] = u8(zeda12_pcie_speed_of(port_read(h, PCIE_LC_SPEED_CNTL) >> 14));
  *table = g;
  return GPU_METRICS_V1_0_BYTES;
}

int zeda20_set_xgmi_pstate(pp_hwmgr* h, u32 pstate) {
  const int ret = send(h, ZEDA20_MSG_SetXgmiMode, pstate ? 1 : 0);
  if (ret) printk_ratelimited("\0013zeduve: [powerkit] SetXgmiPstate failed!\n");
  return ret;
}

int zeda20_set_df_cstate(pp_hwmgr* h, u32 state) {
  if (h->smu_version <= kLastFirmwareWithoutDfCstate) {
    printk_ratelimited("\0013zeduve: [powerkit] Df cstate control is supported with 40.50 and later SMC fw!\n");
    return -EINVAL;
  }
  const int ret = send(h, ZEDA20_MSG_DFCstateControl, state);
  if (ret) printk_ratelimited("\0013zeduve: [powerkit] SetDfCstate failed!\n");
  return ret;
}

int zeda20_smu_i2c_bus_access(pp_hwmgr* h, bool acquire) {
  if (!smu9_is_smc_running(h)) return 0;
  const int ret = send(h, acquire ? ZEDA20_MSG_RequestI2CBus : ZEDA20_MSG_ReleaseI2CBus);
  if (ret) PK_WARN("[SmuI2CAccessBus] Failed to access bus!");
  return ret;
}

}  // namespace orv::pk
