// The Zeda12 back end: its record, initialisation, DPM start and stop, the
// SMC feature mask, MP1 preparation, GFXOFF and UVD/VCE gating.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/baco.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_irq.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

constexpr u32 kFeaturePcieDpm = 1u << 2, kFeatureGfxoff = 1u << 15;
constexpr u32 kPgUvd = 1u << 3, kPgVce = 1u << 4;
constexpr u32 kMp1Unload = 2;

zeda12_hwmgr* be(pp_hwmgr* h) { return static_cast<zeda12_hwmgr*>(h->backend); }

int send(pp_hwmgr* h, u16 msg) { return smum_send_msg_to_smc(h, msg, nullptr); }
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
int query(pp_hwmgr* h, u16 msg, u32* answer) { return smum_send_msg_to_smc(h, msg, answer); }
int query(pp_hwmgr* h, u16 msg, u32 param, u32* answer) {
  return smum_send_msg_to_smc_with_parameter(h, msg, param, answer);
}

bool enabled(const zeda12_hwmgr* d, u32 f) { return d->features[f].enabled; }

void refresh_features(zeda12_hwmgr* d, u64 mask) {
  for (auto& f : d->features) f.enabled = f.supported = (mask & f.feature_bit) != 0;
}

int switch_feature(pp_hwmgr* h, u32 id, bool on) {
  const u64 bit = u64{1} << id;
  return zeda12_enable_smc_features(h, on, u32(bit), u32(bit >> 32));
}

int zeda12_set_allowed_featuresmask(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  u32 high = 0, low = 0;
  for (const auto& f : d->features) {
    if (!f.allowed) continue;
    if (f.feature_id > 31)
      high |= u32(f.feature_bit >> 32);
    else
      low |= u32(f.feature_bit);
  }
  if (send(h, ZEDA12_MSG_SetAllowedFeaturesMaskHigh, high)) {
    PK_WARN("[SetAllowedFeaturesMask] Attempt to set allowed features mask (high) failed!");
    return -1;
  }
  if (send(h, ZEDA12_MSG_SetAllowedFeaturesMaskLow, low)) {
    PK_WARN("[SetAllowedFeaturesMask] Attempt to set allowed features mask (low) failed!");
    return -1;
  }
  return 0;
}

int zeda12_init_smc_table(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  pp_atomfwctrl_bootup_values bv{};
  if (!pp_atomfwctrl_read_bootup_values(h, &bv)) {
    d->boot_values = {bv.ucCoolingID, bv.usVddc, bv.usVddci, bv.usMvddc, bv.ulGfxClk, bv.ulUClk,
                      bv.ulSocClk, bv.ulDCEFClk, bv.ulEClk, bv.ulDClk, bv.ulVClk};
    send(h, ZEDA12_MSG_SetMinDeepSleepDcefclk, bv.ulDCEFClk / 100);
  }
  const auto* info = static_cast<const zeda12_pptable_info*>(h->pptable_info);
  int ret = -EINVAL;
  if (info && info->smc_table_image) {
    memcpy(d->smc_table, info->smc_table_image, ZEDA12_SMC_TABLE_BYTES);
    ret = smum_smc_table_manager(h, d->smc_table, ZEDA12_PPTABLE, false);
  }
  if (ret) PK_WARN("Failed to upload PPtable!");
  return ret;
}

int zeda12_run_acg_btc(pp_hwmgr* h) {
  u32 answer = 0;
  if (query(h, ZEDA12_MSG_RunAcgBtc, &answer)) {
    PK_WARN("[Run_ACG_BTC] Attempt to run ACG BTC failed!");
    return -EINVAL;
  }
  if (answer != 1) {
    PK_WARN("Failed to run ACG BTC!");
    return -EINVAL;
  }
  return 0;
}

int zeda12_enable_all_smu_features(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  if (send(h, ZEDA12_MSG_EnableAllSmuFeatures)) {
    PK_WARN("[EnableAllSMUFeatures] Failed to enable all smu features!");
    return -1;
  }
  u64 mask = 0;
  if (!zeda12_get_enabled_smc_features(h, &mask)) refresh_features(d, mask);
  return 0;
}

}  // namespace

void zeda12_board_pcie_caps(pp_hwmgr* h, u32* gen, u32* width) {
  const u32 gm = h->adev ? h->adev->pm.pcie_gen_mask : 0, wm = h->adev ? h->adev->pm.pcie_mlw_mask : 0;
  *gen = 0;
  for (u32 b = 19; b >= 17; b--)
    if (gm & (1u << b)) {
      *gen = b - 16;
      break;
    }
  *width = 0;
  for (u32 b = 21; b >= 16; b--)
    if (wm & (1u << b)) {
      *width = b - 15;
      break;
    }
}

int zeda12_override_pcie(pp_hwmgr* h, u8* link_gen, u8* link_width, bool pcie_dpm_off,
                         zeda12_feature_record* link_feature, int (*features)(pp_hwmgr*, bool, u32, u32)) {
  u32 g, w;
  zeda12_board_pcie_caps(h, &g, &w);
  for (u32 i = 0; i < 2; i++) {
    const u32 gen = link_gen[i] < g ? link_gen[i] : g;
    const u32 width = link_width[i] < w ? link_width[i] : w;
    if (gen != link_gen[i] || width != link_width[i]) {
      const int ret = send(h, ZEDA12_MSG_OverridePcieParameters, i << 16 | gen << 8 | width);
      if (ret) {
        PK_WARN("[OverridePcieParameters] Attempt to override pcie params failed!");
        return ret;
      }
    }
    link_gen[i] = u8(gen);
    link_width[i] = u8(width);
  }
  if (!pcie_dpm_off) return 0;
  for (u32 i = 0; i < 2; i++) {
    const int ret = send(h, ZEDA12_MSG_OverridePcieParameters, i << 16 | g << 8 | w);
    if (ret) {
      PK_WARN("[OverridePcieParameters] Attempt to override pcie params failed!");
      return ret;
    }
    link_gen[i] = u8(g);
    link_width[i] = u8(w);
  }
  const int ret = features(h, false, u32(link_feature->feature_bit), u32(link_feature->feature_bit >> 32));
  if (ret) {
    PK_WARN("Attempt to Disable DPM LINK Failed!");
    return ret;
  }
  link_feature->enabled = link_feature->supported = 0;
  return 0;
}

namespace {

// UVD and VCE count as gated while their DPM is off.
void zeda12_reset_gate_flags(zeda12_hwmgr* d) {
  d->uvd_gated = !enabled(d, ZEDA12_FEATURE_DPM_UVD);
  d->vce_gated = !enabled(d, ZEDA12_FEATURE_DPM_VCE);
}

int zeda12_override_pcie_parameters(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  return zeda12_override_pcie(h, &d->smc_table[ZEDA12_SMC_LINK_GEN], &d->smc_table[ZEDA12_SMC_LINK_WIDTH],
                              d->pcie_dpm_off, &d->features[ZEDA12_FEATURE_DPM_LINK], zeda12_enable_smc_features);
}

void zeda12_apply_tdp_adjustment(pp_hwmgr* h) {
  if (!phm_cap_enabled(h, phm_cap_power_containment)) return;
  const u32 adj = h->tdp_adjustment_polarity ? h->tdp_adjustment : u32(-int(h->tdp_adjustment));
  if (send(h, ZEDA12_MSG_OverdriveSetPercentage, adj)) PK_WARN("Failed to power control set level!");
}

int zeda12_get_all_clock_ranges(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  for (u32 id = 0; id < 10; id++) {
    zeda12_clock_range& r = d->clock_ranges[id];
    const char* fail = nullptr;
    if (query(h, ZEDA12_MSG_GetMaxDpmFreq, id << 16, &r.ac_max))
      fail = "[GetClockRanges] Failed to get max ac clock from SMC!";
    else if (query(h, ZEDA12_MSG_GetMinDpmFreq, id << 16, &r.ac_min))
      fail = "[GetClockRanges] Failed to get min ac clock from SMC!";
    else if (query(h, ZEDA12_MSG_GetDcModeMaxDpmFreq, id << 16, &r.dc_max))
      fail = "[GetClockRanges] Failed to get max dc clock from SMC!";
    if (fail) {
      PK_WARN(fail);
      PK_WARN("Failed to get clk range from SMC!");
      return -EINVAL;
    }
  }
  return 0;
}

struct domain_setup {
  u32 table, feature, clock;
  const char* fail;
};
constexpr domain_setup kDomains[] = {
    {ZEDA12_DPM_SOCCLK, ZEDA12_FEATURE_DPM_SOCCLK, PPCLK_SOCCLK, "[SetupDefaultDpmTable] failed to get socclk dpm levels!"},
    {ZEDA12_DPM_GFXCLK, ZEDA12_FEATURE_DPM_GFXCLK, PPCLK_GFXCLK, "[SetupDefaultDpmTable] failed to get gfxclk dpm levels!"},
    {ZEDA12_DPM_UCLK, ZEDA12_FEATURE_DPM_UCLK, PPCLK_UCLK, "[SetupDefaultDpmTable] failed to get memclk dpm levels!"},
    {ZEDA12_DPM_ECLK, ZEDA12_FEATURE_DPM_VCE, PPCLK_ECLK, "[SetupDefaultDpmTable] failed to get eclk dpm levels!"},
    {ZEDA12_DPM_VCLK, ZEDA12_FEATURE_DPM_UVD, PPCLK_VCLK, "[SetupDefaultDpmTable] failed to get vclk dpm levels!"},
    {ZEDA12_DPM_DCLK, ZEDA12_FEATURE_DPM_UVD, PPCLK_DCLK, "[SetupDefaultDpmTable] failed to get dclk dpm levels!"},
    {ZEDA12_DPM_DCEFCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_DCEFCLK, "[SetupDefaultDpmTable] failed to get dcefclk dpm levels!"},
    {ZEDA12_DPM_PIXCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_PIXCLK, "[SetupDefaultDpmTable] failed to get pixclk dpm levels!"},
    {ZEDA12_DPM_DISPCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_DISPCLK, "[SetupDefaultDpmTable] failed to get dispclk dpm levels!"},
    {ZEDA12_DPM_PHYCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_PHYCLK, "[SetupDefaultDpmTable] failed to get phyclk dpm levels!"},
};

// The boot clock (10 kHz) that stands in for a domain without DPM; 0: the
// domain stays empty.
u32 boot_clock_of(const zeda12_boot_values& b, u32 table) {
  switch (table) {
    case ZEDA12_DPM_SOCCLK: return b.socclk;
    case ZEDA12_DPM_GFXCLK: return b.gfxclk;
    case ZEDA12_DPM_UCLK: return b.uclk;
    case ZEDA12_DPM_ECLK: return b.eclk;
    case ZEDA12_DPM_VCLK: return b.vclk;
    case ZEDA12_DPM_DCLK: return b.dclk;
    case ZEDA12_DPM_DCEFCLK: return b.dcefclk;
    default: return 0;
  }
}

int zeda12_setup_default_dpm_tables(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  memset(d->dpm_tables, 0, sizeof(d->dpm_tables));
  for (const auto& s : kDomains) {
    zeda12_dpm_table* t = &d->dpm_tables[s.table];
    if (enabled(d, s.feature)) {
      const int ret = zeda12_setup_single_dpm_table(h, t, s.clock);
      if (ret) {
        PK_WARN(s.fail);
        return ret;
      }
    } else if (s.table < ZEDA12_DPM_PIXCLK) {
      t->count = 1;
      t->levels[0].value = boot_clock_of(d->boot_values, s.table) / 100;
    }
    t->limits = {0, 0xffff, 0, 0xffff};
  }
  memcpy(d->default_dpm_tables, d->dpm_tables, sizeof(d->dpm_tables));
  return 0;
}

int zeda12_disable_all_smu_features(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  if (send(h, ZEDA12_MSG_DisableAllSmuFeatures)) {
    PK_WARN("[DisableAllSMUFeatures] Failed to disable all smu features!");
    return -1;
  }
  u64 mask = 0;
  if (!zeda12_get_enabled_smc_features(h, &mask)) refresh_features(d, mask);
  return 0;
}

int zeda12_get_number_of_dpm_level(pp_hwmgr* h, u32 clock, u32* count) {
  if (query(h, ZEDA12_MSG_GetDpmFreqByIndex, clock << 16 | 0xff, count)) {
    PK_WARN("[GetNumOfDpmLevel] failed to get dpm levels!");
    return -EINVAL;
  }
  return 0;
}

int zeda12_get_dpm_frequency_by_index(pp_hwmgr* h, u32 clock, u32 index, u32* freq) {
  if (query(h, ZEDA12_MSG_GetDpmFreqByIndex, clock << 16 | index, freq)) {
    PK_WARN("[GetDpmFrequencyByIndex] Failed to get dpm frequency from SMU!");
    return -EINVAL;
  }
  return 0;
}

}  // namespace

int zeda12_setup_single_dpm_table(pp_hwmgr* h, zeda12_dpm_table* table, u32 clock) {
  u32 count = 0;
  if (zeda12_get_number_of_dpm_level(h, clock, &count)) {
    PK_WARN("[SetupSingleDpmTable] failed to get clk levels!");
    return -EINVAL;
  }
  // The SMU's answer is not bounded by the table: keep the first 16 levels.
  if (count > ZEDA12_MAX_DPM_LEVELS) count = ZEDA12_MAX_DPM_LEVELS;
  table->count = count;
  for (u32 i = 0; i < count; i++) {
    u32 freq = 0;
    if (zeda12_get_dpm_frequency_by_index(h, clock, i, &freq)) {
      PK_WARN("[SetupSingleDpmTable] failed to get clk of specific level!");
      return -EINVAL;
    }
    table->levels[i].enabled = 1;
    table->levels[i].value = freq;
  }
  return 0;
}

namespace {

int zeda12_hwmgr_backend_init(pp_hwmgr* h) {
  auto* d = static_cast<zeda12_hwmgr*>(kzalloc(sizeof(zeda12_hwmgr), GFP_KERNEL));
  if (!d) return -ENOMEM;
  h->backend = d;
  d->pcie_dpm_off = !(h->feature_mask & kFeaturePcieDpm);
  for (u32 i = 0; i < ZEDA12_FEATURE_COUNT; i++) {
    d->features[i].feature_id = i;
    d->features[i].feature_bit = u64{1} << i;
    d->features[i].allowed = 1;
  }
  constexpr u32 kCaps[] = {9, 17, 30, 66, 101, 119, 122, 128, 153, 162, 177, 192};
  for (u32 cap : kCaps) phm_cap_set(h, cap);
  const u32 pg = h->adev ? h->adev->pg_flags : 0;
  if (pg & kPgUvd) {
    phm_cap_set(h, phm_cap_uvd_power_gating);
    phm_cap_set(h, 93);
  }
  if (pg & kPgVce) phm_cap_set(h, phm_cap_vce_power_gating);
  phm_cap_unset(h, phm_cap_vddci_control);
  phm_cap_unset(h, phm_cap_power_containment);
  phm_cap_unset(h, phm_cap_sq_ramping);
  for (u32 cap = 111; cap <= 118; cap++) phm_cap_unset(h, cap);

  u32 top = 0, bottom = 0;
  int ret = query(h, ZEDA12_MSG_ReadSerialNumTop32, &top);
  if (!ret) ret = query(h, ZEDA12_MSG_ReadSerialNumBottom32, &bottom);
  if (ret) {
    printk_ratelimited("\0013zeduve: [powerkit] %s failed\n", "zeda12_hwmgr_backend_init");
    return ret;
  }
  if (h->adev) h->adev->virt.uniq_id = u64{bottom} << 32 | top;

  h->vbios_interrupt_id = 0x20000400;
  h->engine_clock_step = 500;
  h->memory_clock_step = 500;
  h->hw_activity_perf_levels = 2;
  h->min_clocks_reduction_percent = 50;
  h->hw_perf_levels = 2;
  d->driver_gfxoff = (h->feature_mask & kFeatureGfxoff) != 0;
  return 0;
}

int zeda12_hwmgr_backend_fini(pp_hwmgr* h) {
  kfree(h->backend);
  h->backend = nullptr;
  return 0;
}

int zeda12_asic_setup(pp_hwmgr* h) {
  be(h)->sclk_alert_threshold = 0;
  return 0;
}

int zeda12_enable_dpm_tasks(pp_hwmgr* h) {
  zeda12_hwmgr* d = be(h);
  send(h, ZEDA12_MSG_NumOfDisplays, 0);
  if (zeda12_set_allowed_featuresmask(h)) {
    PK_WARN("[EnableDPMTasks] Failed to set allowed featuresmask!\n");
    return -1;
  }
  if (zeda12_init_smc_table(h)) PK_WARN("Failed to initialize SMC table!");
  if (zeda12_run_acg_btc(h)) PK_WARN("Failed to run ACG BTC!");
  if (zeda12_enable_all_smu_features(h)) {
    PK_WARN("Failed to enable all smu features!");
    return -1;
  }
  zeda12_reset_gate_flags(d);
  int ret = zeda12_override_pcie_parameters(h);
  if (ret) {
    PK_WARN("[EnableDPMTasks] Failed to override pcie parameters!");
    return ret;
  }
  zeda12_apply_tdp_adjustment(h);
  if (zeda12_get_all_clock_ranges(h)) {
    PK_WARN("Failed to get all clock ranges!");
    return -EINVAL;
  }
  ret = zeda12_setup_default_dpm_tables(h);
  if (ret) {
    PK_WARN("Failed to setup default DPM tables!");
    return ret;
  }
  return 0;
}

int zeda12_disable_dpm_tasks(pp_hwmgr* h) {
  if (zeda12_disable_all_smu_features(h)) {
    PK_WARN("Failed to disable all smu features!");
    return -1;
  }
  return 0;
}

int zeda12_patch_boot_state(pp_hwmgr*, pp_hw_power_state*) { return 0; }

void powergate_feature(pp_hwmgr* h, u8* gated, bool gate, u32 feature, const char* fail) {
  zeda12_hwmgr* d = be(h);
  if (*gated == u8(gate)) return;
  *gated = gate;
  zeda12_feature_record& f = d->features[feature];
  if (!f.supported) return;
  if (switch_feature(h, feature, !gate))
    PK_WARN(fail);
  else
    f.enabled = !gate;
}

void zeda12_powergate_vce(pp_hwmgr* h, bool gate) {
  powergate_feature(h, &be(h)->vce_gated, gate, ZEDA12_FEATURE_DPM_VCE, "Attempt to Enable/Disable DPM VCE Failed!");
}

void zeda12_powergate_uvd(pp_hwmgr* h, bool gate) {
  powergate_feature(h, &be(h)->uvd_gated, gate, ZEDA12_FEATURE_DPM_UVD, "Attempt to Enable/Disable DPM UVD Failed!");
}

int zeda12_power_off_asic(pp_hwmgr* h) {
  const int ret = zeda12_disable_dpm_tasks(h);
  if (ret) PK_WARN("[disable_dpm_tasks] Failed to disable DPM!");
  be(h)->water_mark_flags &= ~ZEDA12_WM_LOADED;
  return ret;
}

int zeda12_powergate_gfx(pp_hwmgr* h, bool enable) {
  if (!be(h)->driver_gfxoff) return 0;
  return send(h, enable ? ZEDA12_MSG_AllowGfxOff : ZEDA12_MSG_DisallowGfxOff);
}

int zeda12_set_log_buffer(pp_hwmgr* h, u32 virtual_low, u32 virtual_high, u32 mc_low, u32 mc_high, u32 size) {
  send(h, ZEDA12_MSG_SetSystemVirtualDramAddrHigh, virtual_high);
  send(h, ZEDA12_MSG_SetSystemVirtualDramAddrLow, virtual_low);
  send(h, ZEDA12_MSG_DramLogSetDramAddrHigh, mc_high);
  send(h, ZEDA12_MSG_DramLogSetDramAddrLow, mc_low);
  send(h, ZEDA12_MSG_DramLogSetDramSize, size);
  return 0;
}

int zeda12_get_ppfeature_status(pp_hwmgr* h, char* buf) {
  u64 mask = 0;
  const int ret = zeda12_get_enabled_smc_features(h, &mask);
  if (ret) {
    PK_WARN("[EnableAllSmuFeatures] Failed to get enabled smc features!");
    return ret;
  }
  return buf ? int(reinterpret_cast<uintptr_t>(buf) & (PAGE_SIZE - 1)) : 0;
}

int zeda12_set_ppfeature_status(pp_hwmgr* h, u64 mask) {
  if (mask >> ZEDA12_FEATURE_COUNT) return -EINVAL;
  u64 now = 0;
  int ret = zeda12_get_enabled_smc_features(h, &now);
  if (ret) return ret;
  const u64 off = now & ~mask, on = mask & ~now;
  if (off && (ret = zeda12_enable_smc_features(h, false, u32(off), u32(off >> 32)))) return ret;
  if (on && (ret = zeda12_enable_smc_features(h, true, u32(on), u32(on >> 32)))) return ret;
  return 0;
}

int zeda12_set_mp1_state(pp_hwmgr* h, u32 state) {
  if (state != kMp1Unload) return 0;
  const int ret = send(h, ZEDA12_MSG_PrepareMp1ForUnload);
  if (ret) PK_WARN("[PrepareMp1] Failed!");
  return ret;
}

}  // namespace

constexpr pp_hwmgr_funcs zeda12_hwmgr_funcs = {
    .backend_init = zeda12_hwmgr_backend_init,
    .backend_fini = zeda12_hwmgr_backend_fini,
    .asic_setup = zeda12_asic_setup,
    .apply_clocks_adjust_rules = zeda12_apply_clocks_adjust_rules,
    .force_dpm_level = zeda12_force_dpm_level,
    .enable_dpm_tasks = zeda12_enable_dpm_tasks,
    .disable_dpm_tasks = zeda12_disable_dpm_tasks,
    .patch_boot_state = zeda12_patch_boot_state,
    .powergate_vce = zeda12_powergate_vce,
    .powergate_uvd = zeda12_powergate_uvd,
    .get_mclk = zeda12_dpm_get_mclk,
    .get_sclk = zeda12_dpm_get_sclk,
    .notify_smc_display_config_after_ps_adjustment = zeda12_notify_smc_display_config_after_ps_adjustment,
    .pre_display_config_changed = zeda12_pre_display_config_changed,
    .display_config_changed = zeda12_display_configuration_changed_task,
    .stop_thermal_controller = zeda12_stop_thermal_controller,
    .get_fan_speed_info = zeda12_get_fan_speed_info,
    .set_fan_control_mode = zeda12_set_fan_control_mode,
    .get_fan_control_mode = zeda12_get_fan_control_mode,
    .get_fan_speed_rpm = zeda12_get_current_rpm,
    .reset_fan_speed_to_default = zeda12_reset_fan_speed_to_default,
    .register_irq_handlers = smu9_register_irq_handlers,
    .check_smc_update_required_for_display_configuration = zeda12_check_smc_update_required_for_display_configuration,
    .get_dal_power_level = zeda12_get_dal_power_level,
    .get_performance_level = zeda12_get_performance_level,
    .get_clock_by_type_with_latency = zeda12_get_clock_by_type_with_latency,
    .get_clock_by_type_with_voltage = zeda12_get_clock_by_type_with_voltage,
    .set_watermarks_for_clocks_ranges = zeda12_set_watermarks_for_clocks_ranges,
    .display_clock_voltage_request = zeda12_display_clock_voltage_request,
    .power_off_asic = zeda12_power_off_asic,
    .force_clock_level = zeda12_force_clock_level,
    .print_clock_levels = zeda12_print_clock_levels,
    .powergate_gfx = zeda12_powergate_gfx,
    .read_sensor = zeda12_read_sensor,
    .disable_smc_firmware_ctf = zeda12_disable_thermal_alert,
    .start_thermal_controller = zeda12_start_thermal_controller,
    .notify_smu_buffer_address = zeda12_set_log_buffer,
    .get_thermal_temperature_range = zeda12_get_thermal_temperature_range,
    .get_asic_baco_capability = zeda10_baco_get_capability,
    .get_asic_baco_state = zeda10_baco_get_state,
    .set_asic_baco_state = zeda12_baco_set_state,
    .get_ppfeature_status = zeda12_get_ppfeature_status,
    .set_ppfeature_status = zeda12_set_ppfeature_status,
    .set_mp1_state = zeda12_set_mp1_state,
    .get_gpu_metrics = zeda12_get_gpu_metrics,
};

void zeda12_hwmgr_init(pp_hwmgr* hwmgr) {
  hwmgr->hwmgr_funcs = &zeda12_hwmgr_funcs;
  hwmgr->pptable_funcs = &zeda12_pptable_funcs;
}

}  // namespace orv::pk
