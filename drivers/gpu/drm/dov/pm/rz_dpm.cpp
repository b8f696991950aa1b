// The "rz_dpm" block: RZ power states from the video BIOS, their
// programming into the SMC's level tables, BAPM, the gating of the video,
// audio and security co-processors, sensors and the thermal interrupts.
#include "drivers/gpu/drm/dov/pm/rz_dpm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace {

// Built-in settings: DPM and BAPM automatic (on).
constexpr int rz_dpm_setting = -1;
constexpr int rz_bapm_setting = -1;

constexpr u32 RZ_MINIMUM_ENGINE_CLOCK = 10000;   // 100 MHz
constexpr u32 RZ_SLEEP_MIN_SCLK = 10000;
constexpr u32 THERMAL_IRQ_SRC_LOW_TO_HIGH = 230;
constexpr u32 THERMAL_IRQ_SRC_HIGH_TO_LOW = 231;
constexpr u32 PG_SUPPORT_UVD = 1u << 3, PG_SUPPORT_VCE = 1u << 4, PG_SUPPORT_ACP = 1u << 9,
              PG_SUPPORT_SAMU = 1u << 10;

zeduve_device* dev_of(void* handle) { return static_cast<zeduve_device*>(handle); }

bool is_vavuzi_class(zeduve_device* adev) {
  return adev->asic_type == CHIP_VAVUZI || adev->asic_type == CHIP_ZODUDEV;
}

// A bounded view of one data table.
struct table_view {
  const u8* base = nullptr;
  u32 size = 0;
  bool has(u32 off, u32 n) const { return off <= size && n <= size - off; }
  u8 b(u32 off) const { return has(off, 1) ? base[off] : 0; }
  u16 w(u32 off) const { return has(off, 2) ? static_cast<u16>(base[off] | base[off + 1] << 8) : 0; }
  u32 d(u32 off) const { return has(off, 4) ? static_cast<u32>(w(off)) | static_cast<u32>(w(off + 2)) << 16 : 0; }
};

u16 vid_of_2bit(zeduve_device* adev, u32 vid_2bit) {
  rz_power_info* pi = rz_get_pi(adev);
  const auto& t = adev->pm.dpm.dyn_state.vddc_dependency_on_sclk;
  if (t.count && t.entries) return t.entries[vid_2bit < t.count ? vid_2bit : t.count - 1].v;
  const auto& m = pi->sys_info.vid_mapping_table;
  if (!m.num_entries) return 0;
  for (u32 i = 0; i < m.num_entries; ++i)
    if (m.entries[i].vid_2bit == vid_2bit) return m.entries[i].vid_7bit;
  return m.entries[m.num_entries - 1].vid_7bit;
}

u32 level_clock(zeduve_device* adev, u32 i) {
  rz_power_info* pi = rz_get_pi(adev);
  const auto& t = adev->pm.dpm.dyn_state.vddc_dependency_on_sclk;
  return t.count ? t.entries[i].clk : pi->sys_info.sclk_voltage_mapping_table.entries[i].sclk_frequency;
}

u32 level_count(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  const auto& t = adev->pm.dpm.dyn_state.vddc_dependency_on_sclk;
  const u32 n = t.count ? t.count : pi->sys_info.sclk_voltage_mapping_table.num_max_dpm_entries;
  return n < RZ_MAX_LEVELS ? n : RZ_MAX_LEVELS;
}

// --- System info (data table 30) -------------------------------------------------

int parse_sys_info_table(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  atom_context* ctx = adev->mode_info.atom_context;
  u16 len, start;
  u8 frev, crev;
  if (!ctx || !zeduve_atom_parse_data_header(ctx, ATOM_DT_INTEGRATED_SYSTEM_INFO, &len, &frev, &crev, &start))
    return 0;
  if (crev != 8) {
    DRM_ERROR("Unsupported IGP table: %d %d\n", frev, crev);
    return -EINVAL;
  }
  const table_view v{ctx->bios + start, len};
  // The fields read below end at the NB voltage word (368).
  if (!v.has(0, 370)) return -EINVAL;
  rz_sys_info& s = pi->sys_info;
  s.bootup_sclk = v.d(4);
  s.bootup_uma_clk = v.d(12);
  s.bootup_nb_voltage_index = v.w(368);
  s.htc_tmp_lmt = v.b(66) ? v.b(66) : 203;
  s.htc_hyst_lmt = v.b(67) ? v.b(67) : 5;
  if (s.htc_tmp_lmt <= s.htc_hyst_lmt) DRM_ERROR("The htcTmpLmt should be larger than htcHystLmt.\n");
  s.nb_dpm_enable = (v.d(72) & (1u << 3)) != 0;
  for (u32 i = 0; i < RZ_NUM_NBPSTATES; ++i) {
    s.nbp_memory_clock[i] = v.d(324 + 4 * i);
    s.nbp_n_clock[i] = v.d(344 + 4 * i);
  }
  pi->caps_enable_dfs_bypass = (v.b(56) & (1u << 4)) != 0;

  // The five available engine clocks: {clock, voltage index, voltage id}.
  auto& sm = s.sclk_voltage_mapping_table;
  auto& vm = s.vid_mapping_table;
  sm.num_max_dpm_entries = 0;
  u32 last = 0;
  for (u32 i = 0; i < 5; ++i) {
    const u32 at = 212 + 8 * i;
    const u32 clk = v.d(at);
    if (clk > last) {
      sm.entries[sm.num_max_dpm_entries].sclk_frequency = clk;
      sm.entries[sm.num_max_dpm_entries].vid_2bit = v.w(at + 4);
      sm.num_max_dpm_entries++;
      last = clk;
    }
  }
  rz_vid_mapping_entry slots[4] = {};
  bool filled[4] = {};
  for (u32 i = 0; i < 5; ++i) {
    const u32 at = 212 + 8 * i;
    const u16 idx = v.w(at + 4);
    if (v.d(at) && idx <= 3) {
      slots[idx] = {idx, v.w(at + 6)};
      filled[idx] = true;
    }
  }
  // Close the gaps: each empty slot takes the next filled one.
  for (u32 i = 0; i < 4; ++i) {
    if (filled[i]) continue;
    for (u32 j = i + 1; j < 4; ++j) {
      if (!filled[j]) continue;
      slots[i] = slots[j];
      filled[i] = true;
      filled[j] = false;
      break;
    }
  }
  vm.num_entries = 0;
  while (vm.num_entries < 4 && filled[vm.num_entries]) {
    vm.entries[vm.num_entries] = slots[vm.num_entries];
    vm.num_entries++;
  }
  if (sm.num_max_dpm_entries) {
    const auto& top = sm.entries[sm.num_max_dpm_entries - 1];
    adev->pm.dpm.dyn_state.max_clock_voltage_on_ac.sclk = top.sclk_frequency;
    adev->pm.dpm.dyn_state.max_clock_voltage_on_ac.vddc = rz_convert_2bit_index_to_voltage(adev, top.vid_2bit);
  }
  adev->pm.dpm.dyn_state.max_clock_voltage_on_ac.mclk = s.nbp_memory_clock[0];
  return 0;
}

// --- Power states (data table 15) -------------------------------------------------

int parse_power_table(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  u32 off, size;
  if (zeduve_pptable_locate(adev, &off, &size)) return -EINVAL;
  const table_view v{adev->mode_info.atom_context->bios + off, size};
  const u32 states = v.w(9), clocks = v.w(11), nonclocks = v.w(13);
  if (!v.has(states, 1) || !v.has(clocks, 2) || !v.has(nonclocks, 2)) return -EINVAL;
  const u32 n = v.b(states);
  const u32 nclk = v.b(clocks), clk_size = v.b(clocks + 1);
  const u32 nnon = v.b(nonclocks), non_size = v.b(nonclocks + 1);
  constexpr u32 NONCLOCK_STRIDE = 24;
  if (clk_size < 4 || !v.has(clocks + 2, nclk * clk_size) || !v.has(nonclocks + 2, nnon * NONCLOCK_STRIDE))
    return -EINVAL;
  zeduve_add_thermal_controller(adev);

  dpm->ps = static_cast<zeduve_ps*>(kcalloc(n ? n : 1, sizeof(zeduve_ps), GFP_KERNEL));
  if (!dpm->ps) return -ENOMEM;
  u32 at = states + 1;
  for (u32 i = 0; i < n; ++i) {
    if (!v.has(at, 2)) return -EINVAL;
    const u32 levels = v.b(at), non = v.b(at + 1);
    if (!v.has(at + 2, levels) || non >= nnon) return -EINVAL;
    auto* ps = static_cast<rz_ps*>(kzalloc(sizeof(rz_ps), GFP_KERNEL));
    if (!ps) return -ENOMEM;
    zeduve_ps* rps = &dpm->ps[i];
    rps->ps_priv = ps;
    dpm->num_ps = static_cast<int>(i + 1);
    u32 k = 0;
    for (u32 j = 0; j < levels && k < RZ_MAX_HARDWARE_POWERLEVELS; ++j) {
      const u32 idx = v.b(at + 2 + j);
      if (idx >= nclk) continue;
      const u32 c = clocks + 2 + idx * clk_size;
      rz_pl& pl = ps->levels[k];
      pl.sclk = v.w(c) | static_cast<u32>(v.b(c + 2)) << 16;
      pl.vddc_index = v.b(c + 3);
      if (pi->caps_sclk_ds) pl.ds_divider_index = pl.ss_divider_index = 5;
      ps->num_levels = ++k;
    }
    const u32 rec = nonclocks + 2 + non * NONCLOCK_STRIDE;
    rps->class_ = v.w(rec);
    rps->caps = v.d(rec + 4);
    rps->class2 = v.w(rec + 9);
    if (non_size > 12) {
      rps->vclk = v.d(rec + 11);
      rps->dclk = v.d(rec + 15);
    }
    if (rps->class_ & ATOM_PPLIB_CLASSIFICATION_BOOT) {
      dpm->boot_ps = rps;
      ps->levels[0] = pi->boot_pl;
      ps->num_levels = 1;
    }
    if (rps->class_ & ATOM_PPLIB_CLASSIFICATION_UVDSTATE) dpm->uvd_ps = rps;
    at += levels + 2;
  }
  dpm->num_ps = static_cast<int>(n);
  for (u32 i = 0; i < dpm->num_of_vce_states; ++i) {
    const u32 idx = dpm->vce_states[i].clk_idx;
    if (idx >= nclk) continue;
    const u32 c = clocks + 2 + idx * clk_size;
    dpm->vce_states[i].sclk = v.w(c) | static_cast<u32>(v.b(c + 2)) << 16;
    dpm->vce_states[i].mclk = 0;
  }
  return 0;
}

void free_states(zeduve_device* adev) {
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  if (dpm->ps)
    for (int i = 0; i < dpm->num_ps; ++i) kfree(dpm->ps[i].ps_priv);
  kfree(dpm->ps);
  dpm->ps = nullptr;
  dpm->num_ps = 0;
  dpm->boot_ps = dpm->uvd_ps = dpm->current_ps = dpm->requested_ps = nullptr;
  kfree(dpm->priv);
  dpm->priv = nullptr;
}

void update_requested_ps(zeduve_device* adev, zeduve_ps* rps) {
  rz_power_info* pi = rz_get_pi(adev);
  pi->requested_ps = *rz_get_ps(rps);
  pi->requested_rps = *rps;
  pi->requested_rps.ps_priv = &pi->requested_ps;
  adev->pm.dpm.requested_ps = &pi->requested_rps;
}

}  // namespace

int rz_dpm_init(zeduve_device* adev) {
  auto* pi = static_cast<rz_power_info*>(kzalloc(sizeof(rz_power_info), GFP_KERNEL));
  if (!pi) return -ENOMEM;
  adev->pm.dpm.priv = pi;
  int r = zeduve_get_platform_caps(adev);
  if (r) return r;
  r = zeduve_parse_extended_power_table(adev);
  if (r) return r;
  for (u32 i = 0; i < 5; ++i) pi->at[i] = 30;
  pi->voltage_drop_t = 0;
  pi->caps_sclk_throttle_low_notification = false;
  pi->caps_fps = false;
  pi->caps_uvd_pg = adev->pg_flags & PG_SUPPORT_UVD;
  pi->caps_uvd_dpm = true;
  pi->caps_vce_pg = adev->pg_flags & PG_SUPPORT_VCE;
  pi->caps_samu_pg = adev->pg_flags & PG_SUPPORT_SAMU;
  pi->caps_acp_pg = adev->pg_flags & PG_SUPPORT_ACP;
  pi->caps_stable_p_state = false;
  pi->enable_nb_dpm = true;
  pi->caps_power_containment = true;
  pi->caps_cac = true;
  pi->enable_didt = false;
  pi->caps_sq_ramping = pi->caps_db_ramping = pi->caps_td_ramping = pi->caps_tcp_ramping = false;
  pi->caps_sclk_ds = (adev->pm.pp_feature & 0x8) != 0;
  pi->enable_auto_thermal_throttling = true;
  pi->disable_nb_ps3_in_battery = false;
  pi->bapm_enable = rz_bapm_setting != 0;
  pi->voltage_drop_t = 0;
  pi->high_voltage_t = 0;
  pi->sram_end = RZ_SMC_RAM_END;
  r = parse_sys_info_table(adev);
  if (r) return r;
  zeduve_dpm_dynamic_state* d = &adev->pm.dpm.dyn_state;
  for (u32 i = 0; i < d->uvd_clock_voltage_dependency_table.count; ++i)
    d->uvd_clock_voltage_dependency_table.entries[i].v =
        rz_convert_8bit_index_to_voltage(adev, d->uvd_clock_voltage_dependency_table.entries[i].v);
  for (u32 i = 0; i < d->vce_clock_voltage_dependency_table.count; ++i)
    d->vce_clock_voltage_dependency_table.entries[i].v =
        rz_convert_8bit_index_to_voltage(adev, d->vce_clock_voltage_dependency_table.entries[i].v);
  for (u32 i = 0; i < d->samu_clock_voltage_dependency_table.count; ++i)
    d->samu_clock_voltage_dependency_table.entries[i].v =
        rz_convert_8bit_index_to_voltage(adev, d->samu_clock_voltage_dependency_table.entries[i].v);
  for (u32 i = 0; i < d->acp_clock_voltage_dependency_table.count; ++i)
    d->acp_clock_voltage_dependency_table.entries[i].v =
        rz_convert_8bit_index_to_voltage(adev, d->acp_clock_voltage_dependency_table.entries[i].v);
  pi->boot_pl = {};
  pi->boot_pl.sclk = pi->sys_info.bootup_sclk;
  pi->boot_pl.vddc_index = static_cast<u8>(pi->sys_info.bootup_nb_voltage_index);
  pi->boot_pl.allow_gnb_slow = 1;
  r = parse_power_table(adev);
  if (r) return r;
  pi->enable_dpm = true;
  if (!adev->pm.dpm.boot_ps) return -EINVAL;   // nothing to start from
  rz_update_current_ps(adev, adev->pm.dpm.boot_ps);
  update_requested_ps(adev, adev->pm.dpm.boot_ps);
  DRM_INFO("zeduve: dpm initialized\n");
  return 0;
}

void rz_dpm_free(zeduve_device* adev) {
  free_states(adev);
  zeduve_free_extended_power_table(adev);
}

namespace {

// --- Level selection -------------------------------------------------------------

void rz_set_valid_clock_range(zeduve_device* adev, zeduve_ps* new_rps) {
  rz_power_info* pi = rz_get_pi(adev);
  rz_ps* s = rz_get_ps(new_rps);
  const u32 n = level_count(adev);
  if (!n || !s->num_levels) {
    pi->lowest_valid = pi->highest_valid = 0;
    return;
  }
  const u32 first = s->levels[0].sclk, last = s->levels[s->num_levels - 1].sclk;
  u32 i;
  for (i = 0; i < n; ++i)
    if (level_clock(adev, i) >= first) break;
  pi->lowest_valid = i < n ? i : n - 1;
  pi->highest_valid = 0;
  for (i = n - 1; i > 0; --i) {
    if (level_clock(adev, i) <= last) {
      pi->highest_valid = i;
      break;
    }
  }
  if (pi->lowest_valid > pi->highest_valid) {
    if (first - level_clock(adev, pi->highest_valid) > level_clock(adev, pi->lowest_valid) - last)
      pi->highest_valid = pi->lowest_valid;
    else
      pi->lowest_valid = pi->highest_valid;
  }
}

int rz_update_dfs_bypass_settings(zeduve_device* adev, zeduve_ps* rps) {
  rz_power_info* pi = rz_get_pi(adev);
  if (!pi->caps_enable_dfs_bypass) return 0;
  const u8 clk_bypass = rz_get_ps(rps)->need_dfs_bypass ? pi->graphics_level[pi->graphics_boot_level].clk_bypass_cntl : 0;
  const u32 off = RZ_DPM_GRAPHICS_LEVEL + RZ_GRAPHICS_LEVEL_SIZE * pi->graphics_boot_level + 23;
  return zeduve_kv_copy_bytes_to_smc(adev, pi->dpm_table_start + off, &clk_bypass, 1, pi->sram_end);
}

int rz_calculate_ds_divider(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  if (pi->lowest_valid > pi->highest_valid) {
    DRM_ERROR("rz_calculate_ds_divider failed\n");
    return -EINVAL;
  }
  for (u32 i = pi->lowest_valid; i <= pi->highest_valid; ++i)
    pi->graphics_level[i].deep_sleep_div_id =
        rz_get_sleep_divider_id_from_clock(adev, pi->graphics_level[i].sclk_frequency, RZ_SLEEP_MIN_SCLK);
  return 0;
}

int rz_calculate_nbps_level_settings(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  if (pi->lowest_valid > pi->highest_valid) return -EINVAL;
  const auto& limits = adev->pm.dpm.dyn_state.max_clock_voltage_on_ac;
  for (u32 i = pi->lowest_valid; i <= pi->highest_valid; ++i) {
    pi->graphics_level[i].gnb_slow = 1;
    pi->graphics_level[i].force_nbps1 = 0;
    pi->graphics_level[i].up_hyst = 0;
  }
  if (!pi->sys_info.nb_dpm_enable) return 0;
  if (is_vavuzi_class(adev)) {
    const bool force_high = limits.mclk >= pi->sys_info.nbp_memory_clock[3] ||
                            adev->pm.dpm.new_active_crtc_count >= 3 || pi->video_start;
    if (force_high) {
      for (u32 i = pi->lowest_valid; i <= pi->highest_valid; ++i) pi->graphics_level[i].gnb_slow = 0;
    } else {
      if (pi->battery_state) pi->graphics_level[0].force_nbps1 = 1;
      for (u32 i = 1; i < RZ_MAX_HARDWARE_POWERLEVELS; ++i) pi->graphics_level[i].gnb_slow = 0;
    }
  } else if (pi->battery_state) {
    rz_graphics_level& l = pi->graphics_level[pi->lowest_valid];
    l.up_hyst = 0x28;
    l.gnb_slow = 0;
    if (pi->lowest_valid != pi->highest_valid) l.force_nbps1 = 1;
  }
  return 0;
}

void rz_calculate_dpm_settings(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  for (u32 i = 0; i < RZ_MAX_LEVELS; ++i) pi->graphics_level[i].display_watermark = i == pi->highest_valid;
}

void rz_program_nbps_index_settings(zeduve_device* adev, zeduve_ps* rps) {
  rz_power_info* pi = rz_get_pi(adev);
  if (!rz_is_razozo(adev) || !pi->sys_info.nb_dpm_enable) return;
  const rz_ps* s = rz_get_ps(rps);
  (void)adev->smc_rreg(adev, rz_ixNB_DPM_CONFIG_1);
  const u32 v = s->dpm0_pg_nb_ps_lo | static_cast<u32>(s->dpm0_pg_nb_ps_hi) << 8 |
                static_cast<u32>(s->dpmx_nb_ps_lo) << 16 | static_cast<u32>(s->dpmx_nb_ps_hi) << 24;
  adev->smc_wreg(adev, rz_ixNB_DPM_CONFIG_1, v);
}

int rz_set_enabled_levels(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  u32 mask = 0;
  for (u32 i = pi->lowest_valid; i <= pi->highest_valid && i < 32; ++i) mask |= 1u << i;
  return zeduve_kv_send_msg_to_smc_with_parameter(adev, PPSMC_MSG_SCLKDPM_SetEnabledMask, mask);
}

int force_level(zeduve_device* adev, u32 level) {
  return is_vavuzi_class(adev)
             ? zeduve_kv_send_msg_to_smc_with_parameter(adev, PPSMC_MSG_DPM_ForceState, level)
             : zeduve_kv_send_msg_to_smc_with_parameter(adev, PPSMC_MSG_SCLKDPM_SetEnabledMask, 1u << level);
}

int rz_force_dpm_lowest(zeduve_device* adev) {
  u32 mask;
  if (const int r = zeduve_kv_dpm_get_enable_mask(adev, &mask)) return r;
  u32 i;
  for (i = 0; i < RZ_MAX_LEVELS; ++i)
    if (mask & (1u << i)) break;
  return force_level(adev, i);
}

int rz_force_dpm_highest(zeduve_device* adev) {
  u32 mask;
  if (const int r = zeduve_kv_dpm_get_enable_mask(adev, &mask)) return r;
  u32 i;
  for (i = RZ_MAX_LEVELS - 1; i > 0; --i)
    if (mask & (1u << i)) break;
  return force_level(adev, i);
}

int rz_unforce_levels(zeduve_device* adev) {
  return is_vavuzi_class(adev) ? zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_NoForcedLevel)
                               : rz_set_enabled_levels(adev);
}

int update_vce_dpm(zeduve_device* adev, zeduve_ps* new_rps, zeduve_ps* old_rps) {
  rz_power_info* pi = rz_get_pi(adev);
  const auto& t = adev->pm.dpm.dyn_state.vce_clock_voltage_dependency_table;
  if (new_rps->evclk > 0 && (!old_rps || old_rps->evclk == 0)) {
    u32 i;
    for (i = 0; i < t.count; ++i)
      if (t.entries[i].evclk >= new_rps->evclk) break;
    pi->vce_boot_level = static_cast<u8>(i);
    const int r = zeduve_kv_copy_bytes_to_smc(adev, pi->dpm_table_start + RZ_DPM_VCE_BOOT_LEVEL,
                                              &pi->vce_boot_level, 1, pi->sram_end);
    if (r) return r;
    return zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_VCEDPM_Enable);
  }
  if (new_rps->evclk == 0 && old_rps && old_rps->evclk > 0)
    return zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_VCEDPM_Disable);
  return 0;
}

void update_acp_boot_level(zeduve_device* adev) {
  rz_power_info* pi = rz_get_pi(adev);
  if (pi->caps_stable_p_state || pi->acp_boot_level == 0) return;
  pi->acp_boot_level = 0;
  (void)zeduve_kv_send_msg_to_smc_with_parameter(adev, PPSMC_MSG_ACPDPM_SetEnabledMask, 1);
}

// --- The power-interface slots ----------------------------------------------------

int rz_dpm_pre_set_power_state(void* handle) {
  zeduve_device* adev = dev_of(handle);
  rz_power_info* pi = rz_get_pi(adev);
  update_requested_ps(adev, adev->pm.dpm.requested_ps);
  zeduve_ps* rps = &pi->requested_rps;
  rz_ps* ps = &pi->requested_ps;
  if (rps->vce_active && adev->pm.dpm.vce_level < adev->pm.dpm.num_of_vce_states) {
    rps->evclk = adev->pm.dpm.vce_states[adev->pm.dpm.vce_level].evclk;
    rps->ecclk = adev->pm.dpm.vce_states[adev->pm.dpm.vce_level].ecclk;
  } else {
    rps->evclk = rps->ecclk = 0;
  }
  u32 min_sclk = RZ_MINIMUM_ENGINE_CLOCK;
  if (rps->vce_active && adev->pm.dpm.vce_level < adev->pm.dpm.num_of_vce_states) {
    const u32 s = adev->pm.dpm.vce_states[adev->pm.dpm.vce_level].sclk;
    if (s > min_sclk) min_sclk = s;
  }
  ps->need_dfs_bypass = true;
  for (u32 i = 0; i < ps->num_levels; ++i)
    if (ps->levels[i].sclk < min_sclk) ps->levels[i].sclk = min_sclk;
  pi->video_start = rps->dclk || rps->vclk || rps->evclk || rps->ecclk;
  pi->battery_state = (rps->class_ & ATOM_PPLIB_CLASSIFICATION_UI_MASK) == ATOM_PPLIB_CLASSIFICATION_UI_BATTERY;
  if (is_vavuzi_class(adev)) {
    ps->dpm0_pg_nb_ps_lo = 0x1;
    ps->dpm0_pg_nb_ps_hi = 0x0;
    ps->dpmx_nb_ps_lo = 0x1;
    ps->dpmx_nb_ps_hi = 0x0;
  } else {
    ps->dpm0_pg_nb_ps_lo = 0x3;
    ps->dpm0_pg_nb_ps_hi = 0x0;
    ps->dpmx_nb_ps_lo = 0x3;
    ps->dpmx_nb_ps_hi = 0x0;
    if (pi->sys_info.nb_dpm_enable) {
      const bool force_high = adev->pm.dpm.dyn_state.max_clock_voltage_on_ac.mclk >=
                                  pi->sys_info.nbp_memory_clock[3] ||
                              pi->video_start || adev->pm.dpm.new_active_crtc_count >= 3 ||
                              pi->disable_nb_ps3_in_battery;
      ps->dpm0_pg_nb_ps_lo = force_high ? 0x2 : 0x3;
      ps->dpm0_pg_nb_ps_hi = 0x2;
      ps->dpmx_nb_ps_lo = force_high ? 0x2 : 0x3;
      ps->dpmx_nb_ps_hi = 0x2;
    }
  }
  return 0;
}

int rz_dpm_set_power_state(void* handle) {
  zeduve_device* adev = dev_of(handle);
  rz_power_info* pi = rz_get_pi(adev);
  zeduve_ps* new_ps = &pi->requested_rps;
  zeduve_ps* old_ps = &pi->current_rps;
  if (pi->bapm_enable) {
    const int r = zeduve_kv_smc_bapm_enable(adev, adev->pm.ac_power);
    if (r) {
      DRM_ERROR("zeduve_kv_smc_bapm_enable failed\n");
      return r;
    }
  }
  if (!pi->enable_dpm) return 0;
  rz_set_valid_clock_range(adev, new_ps);
  (void)rz_update_dfs_bypass_settings(adev, new_ps);
  if (const int r = rz_calculate_ds_divider(adev)) return r;
  (void)rz_calculate_nbps_level_settings(adev);
  rz_calculate_dpm_settings(adev);
  if (rz_is_razozo(adev)) {
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_SCLKDPM_FreezeLevel);
    (void)rz_upload_dpm_settings(adev);
    rz_program_nbps_index_settings(adev, new_ps);
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_SCLKDPM_UnfreezeLevel);
    (void)rz_set_enabled_levels(adev);
    if (const int r = update_vce_dpm(adev, new_ps, old_ps)) {
      DRM_ERROR("rz_update_vce_dpm failed\n");
      return r;
    }
    update_acp_boot_level(adev);
    (void)rz_enable_nb_dpm(adev, true);
  } else {
    (void)rz_force_dpm_lowest(adev);
    for (u32 i = pi->lowest_valid; i <= pi->highest_valid; ++i) pi->graphics_level[i].enabled_for_activity = 1;
    (void)rz_upload_dpm_settings(adev);
    (void)rz_unforce_levels(adev);
    (void)rz_set_enabled_levels(adev);
    (void)rz_force_dpm_lowest(adev);
    (void)rz_unforce_levels(adev);
    if (const int r = update_vce_dpm(adev, new_ps, old_ps)) {
      DRM_ERROR("rz_update_vce_dpm failed\n");
      return r;
    }
    if (adev->asic_type == CHIP_ZODUDEV) (void)rz_enable_nb_dpm(adev, true);
  }
  return 0;
}

void rz_dpm_post_set_power_state(void* handle) {
  zeduve_device* adev = dev_of(handle);
  rz_update_current_ps(adev, &rz_get_pi(adev)->requested_rps);
}

void rz_dpm_display_configuration_changed(void*) {}

void rz_dpm_print_power_state(void* handle, zeduve_ps* rps) {
  zeduve_device* adev = dev_of(handle);
  if (!rps) return;
  rz_ps* ps = rz_get_ps(rps);
  zeduve_dpm_print_class_info(rps->class_, rps->class2);
  zeduve_dpm_print_cap_info(rps->caps);
  printk("\tuvd    vclk: %d dclk: %d\n", rps->vclk, rps->dclk);
  for (u32 i = 0; i < ps->num_levels; ++i)
    printk("\t\tpower level %d    sclk: %u vddc: %u\n", i, ps->levels[i].sclk,
           rz_convert_8bit_index_to_voltage(adev, ps->levels[i].vddc_index));
  zeduve_dpm_print_ps_status(adev, rps);
}

void rz_dpm_enable_bapm(void* handle, bool enable) {
  zeduve_device* adev = dev_of(handle);
  if (!rz_get_pi(adev)->bapm_enable) return;
  if (zeduve_kv_smc_bapm_enable(adev, enable)) DRM_ERROR("zeduve_kv_smc_bapm_enable failed\n");
}

int rz_check_state_equal(void* handle, zeduve_ps* cps, zeduve_ps* rps, bool* equal) {
  if (!handle || !cps || !rps || !equal) return -EINVAL;
  const rz_ps* c = static_cast<rz_ps*>(cps->ps_priv);
  const rz_ps* r = static_cast<rz_ps*>(rps->ps_priv);
  if (!c || !r || c->num_levels != r->num_levels) {
    *equal = false;
    return 0;
  }
  for (u32 i = 0; i < c->num_levels; ++i) {
    const rz_pl &a = c->levels[i], &b = r->levels[i];
    if (a.sclk != b.sclk || a.vddc_index != b.vddc_index || a.ds_divider_index != b.ds_divider_index ||
        a.force_nbp_state != b.force_nbp_state) {
      *equal = false;
      return 0;
    }
  }
  *equal = cps->vclk == rps->vclk && cps->dclk == rps->dclk && cps->evclk == rps->evclk && cps->ecclk == rps->ecclk;
  return 0;
}

int rz_dpm_force_performance_level(void* handle, u32 level) {
  zeduve_device* adev = dev_of(handle);
  int r = 0;
  if (level == ZEDUVE_DPM_FORCED_LEVEL_HIGH) r = rz_force_dpm_highest(adev);
  else if (level == ZEDUVE_DPM_FORCED_LEVEL_LOW) r = rz_force_dpm_lowest(adev);
  else if (level == ZEDUVE_DPM_FORCED_LEVEL_AUTO) r = rz_unforce_levels(adev);
  if (r) return r;
  adev->pm.dpm.forced_level = level;
  return 0;
}

int rz_dpm_read_sensor(void* handle, u32 sensor, void* value, u32* size) {
  zeduve_device* adev = dev_of(handle);
  rz_power_info* pi = rz_get_pi(adev);
  if (!size || *size < 4 || !value) return -EINVAL;
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK: {
      const u32 idx = (adev->smc_rreg(adev, rz_ixTARGET_AND_CURRENT_PROFILE_INDEX) >> 16) & 0x1F;
      if (idx >= RZ_MAX_LEVELS) return -EINVAL;
      *static_cast<u32*>(value) = pi->graphics_level[idx].sclk_frequency;
      *size = 4;
      return 0;
    }
    case ZEDUVE_PP_SENSOR_GPU_TEMP: {
      const u32 raw = adev->smc_rreg(adev, rz_ixCG_THERMAL_STATUS);
      *static_cast<int*>(value) = raw ? static_cast<int>(raw / 8) * 1000 - 49000 : 0;
      *size = 4;
      return 0;
    }
    default:
      return -EOPNOTSUPP;
  }
}

void rz_dpm_print_current_performance_level(void* handle) {
  zeduve_device* adev = dev_of(handle);
  (void)adev->smc_rreg(adev, rz_ixTARGET_AND_CURRENT_PROFILE_INDEX);
}

int powergate_uvd(zeduve_device* adev, bool gate) {
  rz_power_info* pi = rz_get_pi(adev);
  pi->uvd_power_gated = gate;
  if (gate) {
    (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_PG_STATE_GATE);
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_UVDDPM_Disable);
    if (pi->caps_uvd_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_UVDPowerOFF);
  } else {
    if (pi->caps_uvd_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_UVDPowerON);
    const auto& t = adev->pm.dpm.dyn_state.uvd_clock_voltage_dependency_table;
    pi->uvd_boot_level = t.count ? static_cast<u8>(t.count - 1) : 0;
    (void)zeduve_kv_copy_bytes_to_smc(adev, pi->dpm_table_start + RZ_DPM_UVD_BOOT_LEVEL, &pi->uvd_boot_level, 1,
                                      pi->sram_end);
    (void)zeduve_kv_send_msg_to_smc_with_parameter(adev, PPSMC_MSG_UVDDPM_SetEnabledMask,
                                                   pi->caps_uvd_dpm ? 0x1Fu : 1u << pi->uvd_boot_level);
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_UVDDPM_Enable);
    (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_UVD, DOV_PG_STATE_UNGATE);
  }
  return 0;
}

int powergate_vce(zeduve_device* adev, bool gate) {
  rz_power_info* pi = rz_get_pi(adev);
  pi->vce_power_gated = gate;
  if (gate) {
    (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_GATE);
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_VCEDPM_Disable);
    if (pi->caps_vce_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_VCEPowerOFF);
  } else {
    if (pi->caps_vce_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_VCEPowerON);
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_VCEDPM_Enable);
    (void)zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_UNGATE);
  }
  return 0;
}

int rz_set_powergating_by_smu(void* handle, u32 block_type, bool gate) {
  zeduve_device* adev = dev_of(handle);
  switch (block_type) {
    case DOV_IP_BLOCK_TYPE_UVD: return powergate_uvd(adev, gate);
    case DOV_IP_BLOCK_TYPE_VCE: return powergate_vce(adev, gate);
    default: return 0;
  }
}

u32 rz_dpm_get_sclk(void* handle, bool low) {
  zeduve_device* adev = dev_of(handle);
  rz_power_info* pi = rz_get_pi(adev);
  const rz_ps* ps = &pi->requested_ps;
  if (!ps->num_levels) return 0;
  return low ? ps->levels[0].sclk : ps->levels[ps->num_levels - 1].sclk;
}

u32 rz_dpm_get_mclk(void* handle, bool) { return rz_get_pi(dev_of(handle))->sys_info.bootup_uma_clk; }

// --- Thermal interrupts ------------------------------------------------------------

int rz_dpm_set_interrupt_state(zeduve_device* adev, zeduve_irq_src*, u32 type, u32 state) {
  u32 bit;
  if (type == 0) bit = 1u << 24;
  else if (type == 1) bit = 1u << 25;
  else return 0;
  if (state > 1) return 0;
  const u32 v = adev->smc_rreg(adev, rz_ixCG_THERMAL_INT_CTRL);
  adev->smc_wreg(adev, rz_ixCG_THERMAL_INT_CTRL, state ? v | bit : v & ~bit);
  return 0;
}

int rz_dpm_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  if (!entry) return -EINVAL;
  bool queue = false;
  switch (entry->src_id) {
    case THERMAL_IRQ_SRC_LOW_TO_HIGH:
      DRM_DEBUG("IH: thermal low to high\n");
      adev->pm.dpm.thermal.high_to_low = false;
      queue = true;
      break;
    case THERMAL_IRQ_SRC_HIGH_TO_LOW:
      DRM_DEBUG("IH: thermal high to low\n");
      adev->pm.dpm.thermal.high_to_low = true;
      queue = true;
      break;
    default: break;
  }
  if (queue) schedule_work(&adev->pm.dpm.thermal.work);
  return 0;
}

constexpr zeduve_irq_src_funcs rz_dpm_irq_funcs = {
    .set = rz_dpm_set_interrupt_state,
    .process = rz_dpm_process_interrupt,
};

// --- The block -----------------------------------------------------------------------

int rz_dpm_early_init(zeduve_device* adev) {
  adev->pp_funcs = &rz_dpm_funcs;
  adev->pp_handle = adev;
  adev->pm.dpm.thermal.irq.num_types = 2;
  adev->pm.dpm.thermal.irq.funcs = &rz_dpm_irq_funcs;
  return 0;
}

int rz_dpm_sw_fini(zeduve_device* adev) {
  flush_work(&adev->pm.dpm.thermal.work);
  mutex_lock(&adev->pm.lock);
  rz_dpm_free(adev);
  mutex_unlock(&adev->pm.lock);
  return 0;
}

int rz_dpm_sw_init(zeduve_device* adev) {
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, THERMAL_IRQ_SRC_LOW_TO_HIGH, &adev->pm.dpm.thermal.irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, THERMAL_IRQ_SRC_HIGH_TO_LOW, &adev->pm.dpm.thermal.irq);
  if (r) return r;
  adev->pm.dpm.state = adev->pm.dpm.user_state = POWER_STATE_TYPE_BALANCED;
  adev->pm.dpm.forced_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
  adev->pm.default_sclk = adev->pm.current_sclk = adev->clock.default_sclk;
  adev->pm.default_mclk = adev->pm.current_mclk = adev->clock.default_mclk;
  adev->pm.int_thermal_type = THERMAL_TYPE_NONE;
  if (rz_dpm_setting == 0) return 0;
  INIT_WORK(&adev->pm.dpm.thermal.work, zeduve_dpm_thermal_work_handler);
  mutex_lock(&adev->pm.lock);
  r = rz_dpm_init(adev);
  if (r) rz_dpm_free(adev);
  mutex_unlock(&adev->pm.lock);
  if (r) {
    // The block stays listed with DPM off: the display and the engines run
    // at the boot clocks.
    DRM_ERROR("zeduve: dpm initialization failed\n");
  }
  return 0;
}

void clear_gated(rz_power_info* pi, zeduve_device* adev) {
  pi->uvd_power_gated = pi->vce_power_gated = pi->samu_power_gated = pi->acp_power_gated = false;
  pi->low_sclk_interrupt_t = 0;
  (void)adev;
}

int rz_dpm_hw_init(zeduve_device* adev) {
  if (rz_dpm_setting == 0 || !adev->pm.dpm.priv) return 0;
  mutex_lock(&adev->pm.lock);
  clear_gated(rz_get_pi(adev), adev);
  const int r = rz_dpm_enable(adev);
  adev->dpm_enabled = r == 0;
  mutex_unlock(&adev->pm.lock);
  zeduve_pm_compute_clocks(adev);
  // A failed enable leaves DPM off; the device goes on at the boot clocks.
  return 0;
}

int rz_dpm_hw_fini(zeduve_device* adev) {
  if (adev->dpm_enabled) {
    mutex_lock(&adev->pm.lock);
    rz_dpm_disable(adev);
    mutex_unlock(&adev->pm.lock);
  }
  return 0;
}

int rz_dpm_suspend(zeduve_device* adev) {
  if (adev->dpm_enabled) {
    mutex_lock(&adev->pm.lock);
    rz_dpm_disable(adev);
    if (adev->pm.dpm.boot_ps) {
      rz_update_current_ps(adev, adev->pm.dpm.boot_ps);
      update_requested_ps(adev, adev->pm.dpm.boot_ps);
    }
    mutex_unlock(&adev->pm.lock);
  }
  return 0;
}

int rz_dpm_resume(zeduve_device* adev) {
  if (adev->dpm_enabled) {
    mutex_lock(&adev->pm.lock);
    clear_gated(rz_get_pi(adev), adev);
    const int r = rz_dpm_enable(adev);
    adev->dpm_enabled = r == 0;
    mutex_unlock(&adev->pm.lock);
    if (adev->dpm_enabled) zeduve_pm_compute_clocks(adev);
  }
  return 0;
}

int rz_dpm_late_init(zeduve_device* adev) {
  if (!adev->dpm_enabled) return 0;
  mutex_lock(&adev->pm.lock);
  (void)rz_dpm_powergate_acp(adev, true);
  (void)rz_dpm_powergate_samu(adev, true);
  mutex_unlock(&adev->pm.lock);
  return 0;
}

bool rz_dpm_is_idle(zeduve_device*) { return true; }
int rz_dpm_nop(zeduve_device*) { return 0; }
int rz_dpm_set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int rz_dpm_set_pg(zeduve_device*, dov_powergating_state) { return 0; }

constexpr zeduve_ip_funcs rz_dpm_ip_funcs = {
    .name = "rz_dpm",
    .early_init = rz_dpm_early_init,
    .late_init = rz_dpm_late_init,
    .sw_init = rz_dpm_sw_init,
    .sw_fini = rz_dpm_sw_fini,
    .hw_init = rz_dpm_hw_init,
    .hw_fini = rz_dpm_hw_fini,
    .suspend = rz_dpm_suspend,
    .resume = rz_dpm_resume,
    .is_idle = rz_dpm_is_idle,
    .wait_for_idle = rz_dpm_nop,
    .soft_reset = rz_dpm_nop,
    .set_clockgating_state = rz_dpm_set_cg,
    .set_powergating_state = rz_dpm_set_pg,
};

}  // namespace

u16 rz_convert_8bit_index_to_voltage(zeduve_device*, u16 voltage) { return static_cast<u16>(6200 - voltage * 25); }

u16 rz_convert_2bit_index_to_voltage(zeduve_device* adev, u32 vid_2bit) {
  return rz_convert_8bit_index_to_voltage(adev, vid_of_2bit(adev, vid_2bit));
}

void rz_update_current_ps(zeduve_device* adev, zeduve_ps* rps) {
  rz_power_info* pi = rz_get_pi(adev);
  pi->current_ps = *rz_get_ps(rps);
  pi->current_rps = *rps;
  pi->current_rps.ps_priv = &pi->current_ps;
  adev->pm.dpm.current_ps = &pi->current_rps;
}

int rz_enable_nb_dpm(zeduve_device* adev, bool enable) {
  rz_power_info* pi = rz_get_pi(adev);
  if (!pi->enable_nb_dpm) return 0;
  int r = 0;
  if (enable && !pi->nb_dpm_enabled) {
    r = zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_NBDPM_Enable);
    if (!r) pi->nb_dpm_enabled = true;
  } else if (!enable && pi->nb_dpm_enabled) {
    r = zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_NBDPM_Disable);
    if (!r) pi->nb_dpm_enabled = false;
  }
  return r;
}

int rz_dpm_powergate_acp(zeduve_device* adev, bool gate) {
  rz_power_info* pi = rz_get_pi(adev);
  if (is_vavuzi_class(adev) || pi->acp_power_gated == gate) return 0;
  pi->acp_power_gated = gate;
  if (gate) {
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_ACPDPM_Disable);
    if (pi->caps_acp_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_ACPPowerOFF);
  } else {
    if (pi->caps_acp_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_ACPPowerON);
    pi->acp_boot_level = 0;
    (void)zeduve_kv_copy_bytes_to_smc(adev, pi->dpm_table_start + RZ_DPM_ACP_BOOT_LEVEL, &pi->acp_boot_level, 1,
                                      pi->sram_end);
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_ACPDPM_Enable);
  }
  return 0;
}

int rz_dpm_powergate_samu(zeduve_device* adev, bool gate) {
  rz_power_info* pi = rz_get_pi(adev);
  if (pi->samu_power_gated == gate) return 0;
  pi->samu_power_gated = gate;
  if (gate) {
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_SAMUDPM_Disable);
    if (pi->caps_samu_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_SAMPowerOFF);
  } else {
    if (pi->caps_samu_pg) (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_SAMPowerON);
    pi->samu_boot_level = 0;
    (void)zeduve_kv_copy_bytes_to_smc(adev, pi->dpm_table_start + RZ_DPM_SAMU_BOOT_LEVEL, &pi->samu_boot_level, 1,
                                      pi->sram_end);
    (void)zeduve_kv_notify_message_to_smu(adev, PPSMC_MSG_SAMUDPM_Enable);
  }
  return 0;
}

const zeduve_pm_funcs rz_dpm_funcs = {
    .pre_set_power_state = rz_dpm_pre_set_power_state,
    .set_power_state = rz_dpm_set_power_state,
    .post_set_power_state = rz_dpm_post_set_power_state,
    .display_configuration_changed = rz_dpm_display_configuration_changed,
    .print_power_state = rz_dpm_print_power_state,
    .enable_bapm = rz_dpm_enable_bapm,
    .check_state_equal = rz_check_state_equal,
    .force_performance_level = rz_dpm_force_performance_level,
    .read_sensor = rz_dpm_read_sensor,
    .print_current_performance_level = rz_dpm_print_current_performance_level,
    .get_vce_clock_state = zeduve_get_vce_clock_state,
    .set_powergating_by_smu = rz_set_powergating_by_smu,
    .get_sclk = rz_dpm_get_sclk,
    .get_mclk = rz_dpm_get_mclk,
};

const zeduve_ip_block_version rz_dpm_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 1, 0, 0, &rz_dpm_ip_funcs};

}  // namespace orv
