// The "smu" IP block: chip selection, software set-up, the firmware start
// and the ordered feature bring-up, late init with the restore of user
// settings, suspend, resume, reset and teardown.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"

#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"
#include "orvgfx/pending.h"

namespace orv {

constinit int zeduve_dpm = -1;

namespace {

// --- Chip tables ------------------------------------------------------------------
// Each chip family's operations table; the families whose table is not built
// yet keep an empty one here, so every step on them is skipped (no boot
// reaches them: their "smu" block is still switched off).
constexpr smu_ppt_funcs vovudaru_ppt_funcs = {};
constexpr smu_ppt_funcs vazezi_ppt_funcs = {};
constexpr smu_ppt_funcs derareriz_ppt_funcs = {};
constexpr smu_ppt_funcs ziza10_ppt_funcs = {};
constexpr smu_ppt_funcs dive_daredadiz_ppt_funcs = {};
constexpr smu_ppt_funcs roroze_zaruzor_ppt_funcs = {};
constexpr smu_ppt_funcs verozud_ppt_funcs = {};
constexpr smu_ppt_funcs vezudo_duro_ppt_funcs = {};

void vovudaru_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &vovudaru_ppt_funcs; }
void vazezi_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &vazezi_ppt_funcs; }
void derareriz_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &derareriz_ppt_funcs; }
void ziza10_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &ziza10_ppt_funcs; }
void dive_daredadiz_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &dive_daredadiz_ppt_funcs; }
void roroze_zaruzor_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &roroze_zaruzor_ppt_funcs; }
void verozud_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &verozud_ppt_funcs; }
void vezudo_duro_set_ppt_funcs(smu_context* smu) { smu->ppt_funcs = &vezudo_duro_ppt_funcs; }

constexpr u32 kFirstChip = CHIP_VOVUDARU, kLastChip = CHIP_VEZUDO_DURO;
constexpr smu_set_ppt_funcs_fn kChipSetup[kLastChip - kFirstChip + 1] = {
    vovudaru_set_ppt_funcs,        // 23
    vazezi_set_ppt_funcs,          // 24
    derareriz_set_ppt_funcs,       // 25
    ziza10_set_ppt_funcs,          // 26
    dive_daredadiz_set_ppt_funcs,  // 27
    ziza10_set_ppt_funcs,          // 28 ZIZA14
    ziza10_set_ppt_funcs,          // 29 ZIZA12
    roroze_zaruzor_set_ppt_funcs,  // 30
    roroze_zaruzor_set_ppt_funcs,  // 31 DARA_ZUDIVEVO
    verozud_set_ppt_funcs,         // 32
    roroze_zaruzor_set_ppt_funcs,  // 33 REDIZAV_UZUVIVEZ
    roroze_zaruzor_set_ppt_funcs,  // 34 DORIV_UROV
    vezudo_duro_set_ppt_funcs,     // 35
};
constinit smu_set_ppt_funcs_fn chip_override[kLastChip - kFirstChip + 1] = {};

// --- Calls through the chip table ---------------------------------------------------
// No table at all: -22; an empty slot: the step is skipped with its default.
template <auto Slot, typename... A>
int ppt(smu_context* smu, A... a) {
  if (!smu->ppt_funcs) return -EINVAL;
  auto fn = smu->ppt_funcs->*Slot;
  return fn ? fn(smu, a...) : 0;
}
template <auto Slot, typename... A>
void ppt_void(smu_context* smu, A... a) {
  if (smu->ppt_funcs && smu->ppt_funcs->*Slot) (smu->ppt_funcs->*Slot)(smu, a...);
}
template <auto Slot>
bool ppt_has(smu_context* smu) {
  return smu->ppt_funcs && smu->ppt_funcs->*Slot;
}
bool ppt_is_dpm_running(smu_context* smu) {
  return ppt_has<&smu_ppt_funcs::is_dpm_running>(smu) && smu->ppt_funcs->is_dpm_running(smu);
}

smu_context* to_smu(zeduve_device* adev) { return &adev->smu; }

// A virtual function that does not manage power.  No function of this
// system is the single power-managing one.
bool vf_without_pm(zeduve_device* adev) { return zeduve_sriov_vf(adev); }

void throttling_logging_work_fn(work_struct* work) {
  smu_context* smu = container_of(work, smu_context, throttling_logging_work);
  ppt_void<&smu_ppt_funcs::log_thermal_throttling_event>(smu);
}

void interrupt_work_fn(work_struct* work) {
  smu_context* smu = container_of(work, smu_context, interrupt_work);
  mutex_lock(&smu->lock);
  ppt_void<&smu_ppt_funcs::interrupt_work>(smu);
  mutex_unlock(&smu->lock);
}

// --- Gating -------------------------------------------------------------------------

int set_vcn_locked(smu_context* smu, bool enable) {
  smu_power_gate* g = &smu->smu_power.power_gate;
  if (!ppt_has<&smu_ppt_funcs::dpm_set_vcn_enable>(smu) || g->vcn_gated != int(enable)) return 0;
  const int r = smu->ppt_funcs->dpm_set_vcn_enable(smu, enable);
  if (!r) g->vcn_gated = !enable;
  return r;
}

int set_jpeg_locked(smu_context* smu, bool enable) {
  smu_power_gate* g = &smu->smu_power.power_gate;
  if (!ppt_has<&smu_ppt_funcs::dpm_set_jpeg_enable>(smu) || g->jpeg_gated != int(enable)) return 0;
  const int r = smu->ppt_funcs->dpm_set_jpeg_enable(smu, enable);
  if (!r) g->jpeg_gated = !enable;
  return r;
}

// --- Bring-up steps -------------------------------------------------------------------

int smu_start_smc_engine(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  int r;
  if (adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP && adev->asic_type <= CHIP_DERARERIZ &&
      (r = ppt<&smu_ppt_funcs::load_microcode>(smu)))
    return r;
  if ((r = ppt<&smu_ppt_funcs::check_fw_status>(smu))) {
    SMU_ERR("SMC is not ready");
    return r;
  }
  return ppt<&smu_ppt_funcs::check_fw_version>(smu);
}

int smu_set_default_dpm_table(smu_context* smu) {
  smu_power_gate* g = &smu->smu_power.power_gate;
  if (!ppt_has<&smu_ppt_funcs::set_default_dpm_table>(smu)) return 0;
  mutex_lock(&g->vcn_gate_lock);
  mutex_lock(&g->jpeg_gate_lock);
  const int vcn_gate = g->vcn_gated, jpeg_gate = g->jpeg_gated;
  int r = set_vcn_locked(smu, true);
  if (r) goto err0;
  r = set_jpeg_locked(smu, true);
  if (r) goto err1;
  r = smu->ppt_funcs->set_default_dpm_table(smu);
  if (r) SMU_ERR("Failed to setup default dpm clock tables!");
  set_jpeg_locked(smu, !jpeg_gate);
err1:
  set_vcn_locked(smu, !vcn_gate);
err0:
  mutex_unlock(&g->jpeg_gate_lock);
  mutex_unlock(&g->vcn_gate_lock);
  return r;
}

int smu_smc_hw_setup(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  int r;
  if (adev->in_suspend && ppt_is_dpm_running(smu)) {
    SMU_INFO("dpm has been enabled");
    if (adev->asic_type >= CHIP_ROROZE_ZARUZOR && adev->asic_type <= CHIP_REDIZAV_UZUVIVEZ)
      return ppt<&smu_ppt_funcs::system_features_control>(smu, true);
    return 0;
  }
  if ((r = ppt<&smu_ppt_funcs::init_display_count>(smu, 0u))) {
    SMU_INFO("Failed to pre-set display count as 0!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::set_driver_table_location>(smu))) {
    SMU_ERR("Failed to SetDriverDramAddr!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::set_tool_table_location>(smu))) {
    SMU_ERR("Failed to SetToolsDramAddr!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::notify_memory_pool_location>(smu))) {
    SMU_ERR("Failed to SetDramLogDramAddr!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::write_pptable>(smu))) {
    SMU_ERR("Failed to transfer pptable to SMC!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::run_btc>(smu))) return r;
  if ((r = ppt<&smu_ppt_funcs::set_allowed_mask>(smu))) {
    SMU_ERR("Failed to set driver allowed features mask!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::system_features_control>(smu, true))) {
    SMU_ERR("Failed to enable requested dpm features!");
    return r;
  }
  if (!ppt_is_dpm_running(smu)) SMU_INFO("dpm has been disabled");
  if ((r = ppt<&smu_ppt_funcs::update_pcie_parameters>(smu, smu_pcie_gen_value(adev->pm.pcie_gen_mask),
                                                         smu_pcie_width_value(adev->pm.pcie_mlw_mask)))) {
    SMU_ERR("Attempt to override pcie params failed!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::get_thermal_temperature_range>(smu, &smu->thermal_range))) {
    SMU_ERR("Failed to get thermal temperature ranges!");
    return r;
  }
  const smu_temperature_range& t = smu->thermal_range;
  adev->pm.thermal = {t.min, t.max, t.edge_emergency_max, t.hotspot_min, t.hotspot_crit_max,
                      t.hotspot_emergency_max, t.mem_min, t.mem_crit_max, t.mem_emergency_max};
  if ((r = ppt<&smu_ppt_funcs::enable_thermal_alert>(smu))) {
    SMU_ERR("Failed to enable thermal alert!");
    return r;
  }
  if ((r = smu_set_default_dpm_table(smu))) {
    SMU_ERR("Failed to setup default dpm clock tables!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::notify_display_change>(smu))) return r;
  return ppt<&smu_ppt_funcs::set_min_dcef_deep_sleep>(smu, smu->smu_table.boot_values.dcefclk / 100);
}

// BACO is wanted for a reset by BACO, or for runtime power management or
// hibernation on a SoC that supports it; never on an APU.
bool use_baco(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  if (smu->is_apu) return false;
  const bool baco_reset = adev->in_gpu_reset && adev->asic_funcs && adev->asic_funcs->reset_method &&
                          adev->asic_funcs->reset_method(adev) == ZEDUVE_RESET_METHOD_BACO;
  const bool baco_support = adev->asic_funcs && adev->asic_funcs->supports_baco && adev->asic_funcs->supports_baco(adev);
  return baco_reset || ((adev->in_runpm || adev->in_s4) && baco_support);
}

bool baco_enabled(smu_context* smu) {
  if (ppt_has<&smu_ppt_funcs::feature_is_enabled>(smu)) return smu->ppt_funcs->feature_is_enabled(smu, SMU_FEATURE_BACO_BIT);
  return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_BACO_BIT);
}

int smu_disable_dpms(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  const u32 c = adev->asic_type;
  const bool baco = use_baco(smu);
  int r;
  if (smu->uploading_custom_pp_table && c >= CHIP_ZIZA10 && c <= CHIP_DORIV_UROV)
    return ppt<&smu_ppt_funcs::disable_all_features_with_exception>(smu, true, u32(SMU_FEATURE_COUNT));
  if (c >= CHIP_ZIZA10 && c <= CHIP_ROROZE_ZARUZOR && baco)
    return ppt<&smu_ppt_funcs::disable_all_features_with_exception>(smu, true, u32(SMU_FEATURE_BACO_BIT));
  if (baco && baco_enabled(smu)) {
    r = ppt<&smu_ppt_funcs::disable_all_features_with_exception>(smu, false, u32(SMU_FEATURE_BACO_BIT));
    if (r) SMU_ERR("Failed to disable smu features except BACO.");
  } else {
    r = ppt<&smu_ppt_funcs::system_features_control>(smu, false);
    if (r) SMU_ERR("Failed to disable smu features.");
  }
  // The graphics block's RLC stop operation runs here for chip types from
  // ZIZA10 once the graphics engines provide one.
  return r;
}

int smu_smc_hw_cleanup(smu_context* smu) {
  cancel_work_sync(&smu->throttling_logging_work);
  cancel_work_sync(&smu->interrupt_work);
  int r = ppt<&smu_ppt_funcs::disable_thermal_alert>(smu);
  if (r) {
    SMU_ERR("Fail to disable thermal alert!");
    return r;
  }
  if ((r = smu_disable_dpms(smu))) {
    SMU_ERR("Fail to disable dpm features!");
    return r;
  }
  return 0;
}

// The dynamic adjustment without the display steps, at `level`.
int smu_adjust_power_state_dynamic(smu_context* smu, u32 level) {
  int r;
  if ((r = ppt<&smu_ppt_funcs::apply_clocks_adjust_rules>(smu))) {
    SMU_ERR("Failed to apply clocks adjust rules!");
    return r;
  }
  smu_dpm_context* d = &smu->smu_dpm;
  if (level != d->dpm_level) {
    if ((r = ppt<&smu_ppt_funcs::set_performance_level>(smu, level))) {
      SMU_ERR("Failed to set performance level!");
      return r;
    }
    d->dpm_level = level;
  }
  if (d->dpm_level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL && d->dpm_level != ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM) {
    int index = smu->workload_mask ? 32 - __builtin_clz(smu->workload_mask) : 0;
    index = index > 0 && index <= int(WORKLOAD_PROFILE_COUNT) ? index - 1 : 0;
    const u32 workload = smu->workload_setting[index];
    if (smu->power_profile_mode != workload && ppt_has<&smu_ppt_funcs::set_power_profile_mode>(smu)) {
      long input = long(workload);
      (void)smu->ppt_funcs->set_power_profile_mode(smu, &input, 0);
    }
  }
  return 0;
}

// The user settings remembered before suspend, set again.
void smu_restore_dpm_user_profile(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_user_dpm_profile* p = &smu->user_dpm_profile;
  if (!adev->in_suspend || !smu->pm_enabled || !adev->dpm_enabled) return;
  p->flags |= SMU_DPM_USER_PROFILE_RESTORE;
  if (p->power_limit && ppt<&smu_ppt_funcs::set_power_limit>(smu, p->power_limit))
    SMU_ERR("Failed to set power limit value");
  if (smu->smu_dpm.dpm_level == ZEDUVE_DPM_FORCED_LEVEL_MANUAL) {
    for (u32 clk = 0; clk < SMU_CLK_COUNT; clk++) {
      if ((p->clk_dependency & (1u << clk)) || !p->clk_mask[clk]) continue;
      if (ppt<&smu_ppt_funcs::force_clk_levels>(smu, clk, p->clk_mask[clk]))
        SMU_ERR("Failed to set clock type = %d", clk);
    }
  }
  if (p->fan_mode == int(ZEDUVE_FAN_CTRL_MANUAL) || p->fan_mode == int(ZEDUVE_FAN_CTRL_NONE)) {
    if (ppt<&smu_ppt_funcs::set_fan_control_mode>(smu, u32(p->fan_mode))) {
      p->fan_speed_pwm = 0;
      p->fan_speed_rpm = 0;
      p->fan_mode = ZEDUVE_FAN_CTRL_AUTO;
      SMU_ERR("Failed to set manual fan control mode");
    }
    if (p->fan_speed_pwm && ppt<&smu_ppt_funcs::set_fan_speed_pwm>(smu, p->fan_speed_pwm))
      SMU_ERR("Failed to set manual fan speed in pwm");
    if (p->fan_speed_rpm && ppt<&smu_ppt_funcs::set_fan_speed_rpm>(smu, p->fan_speed_rpm))
      SMU_ERR("Failed to set manual fan speed in rpm");
  }
  if (p->user_od && ppt_has<&smu_ppt_funcs::restore_user_od_settings>(smu) &&
      smu->ppt_funcs->restore_user_od_settings(smu))
    SMU_ERR("Failed to upload customized OD settings");
  p->flags &= ~SMU_DPM_USER_PROFILE_RESTORE;
}

// --- Buffers ------------------------------------------------------------------------

int smu_init_fb_allocations(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table_context* t = &smu->smu_table;
  smu_table* tables = t->tables;
  smu_table* driver = &t->driver_table;
  int r;
  if (tables[SMU_TABLE_PMSTATUSLOG].size) {
    smu_table* tool = &tables[SMU_TABLE_PMSTATUSLOG];
    r = zeduve_bo_create_kernel(adev, tool->size, int(tool->align), tool->domain, &tool->bo, &tool->mc_address,
                                &tool->cpu_addr);
    if (r) {
      SMU_ERR("VRAM allocation for tool table failed!");
      return r;
    }
  }
  u64 max_size = 0;
  for (u32 i = 0; i < SMU_TABLE_COUNT; i++)
    if (i != SMU_TABLE_PMSTATUSLOG && tables[i].size > max_size) max_size = tables[i].size;
  driver->size = max_size;
  driver->align = 4096;
  driver->domain = SMU_TABLE_DOMAIN_VRAM;
  r = zeduve_bo_create_kernel(adev, driver->size, int(driver->align), driver->domain, &driver->bo,
                              &driver->mc_address, &driver->cpu_addr);
  if (r) {
    SMU_ERR("VRAM allocation for driver table failed!");
    if (tables[SMU_TABLE_PMSTATUSLOG].mc_address) {
      smu_table* tool = &tables[SMU_TABLE_PMSTATUSLOG];
      zeduve_bo_free_kernel(&tool->bo, &tool->mc_address, &tool->cpu_addr);
    }
    return r;
  }
  return 0;
}

int smu_fini_fb_allocations(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  smu_table* tool = &t->tables[SMU_TABLE_PMSTATUSLOG];
  smu_table* driver = &t->driver_table;
  if (tool->bo) zeduve_bo_free_kernel(&tool->bo, &tool->mc_address, &tool->cpu_addr);
  zeduve_bo_free_kernel(&driver->bo, &driver->mc_address, &driver->cpu_addr);
  return 0;
}

int smu_alloc_memory_pool(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_table* pool = &smu->smu_table.memory_pool;
  const u64 size = smu->pool_size;
  if (!size) return 0;
  pool->size = size;
  pool->align = 4096;
  pool->domain = SMU_TABLE_DOMAIN_GTT;
  switch (size) {
    case u64{256} << 20:
    case u64{512} << 20:
    case u64{1} << 30:
    case u64{2} << 30: {
      const int r = zeduve_bo_create_kernel(adev, static_cast<unsigned long>(pool->size), int(pool->align), pool->domain,
                                            &pool->bo, &pool->mc_address, &pool->cpu_addr);
      if (r) SMU_ERR("VRAM allocation for dramlog failed!");
      return r;
    }
    default: return 0;
  }
}

void smu_free_memory_pool(smu_context* smu) {
  smu_table* pool = &smu->smu_table.memory_pool;
  if (!smu->pool_size) return;
  if (pool->bo) zeduve_bo_free_kernel(&pool->bo, &pool->mc_address, &pool->cpu_addr);
  *pool = {};
}

int smu_alloc_dummy_read_table(smu_context* smu) {
  smu_table* d = &smu->smu_table.dummy_read_1_table;
  d->size = 0x40000;
  d->align = 4096;
  d->domain = SMU_TABLE_DOMAIN_VRAM;
  const int r = zeduve_bo_create_kernel(smu->adev, static_cast<unsigned long>(d->size), int(d->align), d->domain, &d->bo,
                                        &d->mc_address, &d->cpu_addr);
  if (r) SMU_ERR("VRAM allocation for dummy read table failed!");
  return r;
}

void smu_free_dummy_read_table(smu_context* smu) {
  smu_table* d = &smu->smu_table.dummy_read_1_table;
  if (d->bo) zeduve_bo_free_kernel(&d->bo, &d->mc_address, &d->cpu_addr);
  *d = {};
}

// The chip's tables and power context, the buffers and the I2C bus.  A
// failure undoes the steps before it, so a failed software init leaves
// nothing allocated (the device core runs no software fini for it).
int smu_smc_table_sw_init(smu_context* smu) {
  int r;
  if ((r = ppt<&smu_ppt_funcs::init_smc_tables>(smu))) {
    SMU_ERR("Failed to init smc tables!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::init_power>(smu))) {
    SMU_ERR("Failed to init smu_init_power!");
    goto fini_tables;
  }
  if ((r = smu_init_fb_allocations(smu))) goto fini_power;
  if ((r = smu_alloc_memory_pool(smu))) goto free_fb;
  if ((r = smu_alloc_dummy_read_table(smu))) goto free_pool;
  if ((r = ppt<&smu_ppt_funcs::i2c_init>(smu, &smu->adev->pm.smu_i2c))) goto free_dummy;
  return 0;
free_dummy:
  smu_free_dummy_read_table(smu);
free_pool:
  smu_free_memory_pool(smu);
free_fb:
  smu_fini_fb_allocations(smu);
fini_power:
  (void)ppt<&smu_ppt_funcs::fini_power>(smu);
fini_tables:
  (void)ppt<&smu_ppt_funcs::fini_smc_tables>(smu);
  return r;
}

int smu_smc_table_sw_fini(smu_context* smu) {
  int r;
  ppt_void<&smu_ppt_funcs::i2c_fini>(smu, &smu->adev->pm.smu_i2c);
  smu_free_dummy_read_table(smu);
  smu_free_memory_pool(smu);
  smu_fini_fb_allocations(smu);
  if ((r = ppt<&smu_ppt_funcs::fini_power>(smu))) {
    SMU_ERR("Failed to init smu_fini_power!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::fini_smc_tables>(smu))) {
    SMU_ERR("Failed to smu_fini_smc_tables!");
    return r;
  }
  return 0;
}

int smu_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int smu_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

constexpr zeduve_ip_funcs smu_ip_funcs = {
    .name = "smu",
    .early_init = smu_early_init,
    .late_init = smu_late_init,
    .sw_init = smu_sw_init,
    .sw_fini = smu_sw_fini,
    .hw_init = smu_hw_init,
    .hw_fini = smu_hw_fini,
    .suspend = smu_suspend,
    .resume = smu_resume,
    .set_clockgating_state = smu_set_clockgating_state,
    .set_powergating_state = smu_set_powergating_state,
};

}  // namespace

constexpr zeduve_ip_block_version smu_v11_0_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 11, 0, 0, &smu_ip_funcs};
constexpr zeduve_ip_block_version smu_v12_0_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 12, 0, 0, &smu_ip_funcs};
constexpr zeduve_ip_block_version smu_v13_0_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 13, 0, 0, &smu_ip_funcs};

void smu_override_chip_setup(u32 asic_type, smu_set_ppt_funcs_fn setup) {
  if (asic_type >= kFirstChip && asic_type <= kLastChip) chip_override[asic_type - kFirstChip] = setup;
}

bool smu_asic_uses_swsmu(zeduve_device* adev) { return adev->asic_type > CHIP_DADED; }

u32 smu_pcie_gen_value(u32 m) {
  if (m & (1u << 19)) return 3;
  if (m & (1u << 18)) return 2;
  if (m & (1u << 17)) return 1;
  return 0;
}

u32 smu_pcie_width_value(u32 m) {
  for (u32 bit = 21; bit >= 16; bit--)
    if (m & (1u << bit)) return bit - 15;
  return 0;
}

int smu_dpm_set_vcn_enable(smu_context* smu, bool enable) {
  mutex_lock(&smu->smu_power.power_gate.vcn_gate_lock);
  const int r = set_vcn_locked(smu, enable);
  mutex_unlock(&smu->smu_power.power_gate.vcn_gate_lock);
  return r;
}

int smu_dpm_set_jpeg_enable(smu_context* smu, bool enable) {
  mutex_lock(&smu->smu_power.power_gate.jpeg_gate_lock);
  const int r = set_jpeg_locked(smu, enable);
  mutex_unlock(&smu->smu_power.power_gate.jpeg_gate_lock);
  return r;
}

int smu_early_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  smu->adev = adev;
  smu->pm_enabled = zeduve_dpm != 0;
  smu->is_apu = false;
  mutex_init(&smu->lock, "&smu->mutex");
  mutex_init(&smu->smu_baco.lock, "&smu->smu_baco.mutex");
  smu->smu_baco.state = 1;
  smu->smu_baco.platform_support = false;
  smu->user_dpm_profile.fan_mode = -1;
  adev->pp_handle = smu;
  if (adev->pm.pp_feature & (1u << 14)) smu->od_enabled = true;
  const u32 c = adev->asic_type;
  if (c < kFirstChip || c > kLastChip) return -EINVAL;
  switch (c) {
    case CHIP_VOVUDARU:
      adev->pm.pp_feature &= ~(1u << 15);
      smu->od_enabled = false;
      break;
    case CHIP_VAZEZI:
      smu->is_apu = true;
      smu->smc_driver_if_version = 0xE;
      break;
    case CHIP_DERARERIZ: smu->od_enabled = true; break;
    case CHIP_VUDAZI_ROZEV:
    case CHIP_VEROZUD:
    case CHIP_VEZUDO_DURO: smu->is_apu = true; break;
    default: break;
  }
  const smu_set_ppt_funcs_fn setup = chip_override[c - kFirstChip] ? chip_override[c - kFirstChip]
                                                                    : kChipSetup[c - kFirstChip];
  setup(smu);
  return 0;
}

int smu_sw_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  smu->pool_size = adev->pm.smu_prv_buffer_size;
  smu->smu_feature.feature_num = 64;
  mutex_init(&smu->smu_feature.lock, "&smu->smu_feature.mutex");
  smu->smu_feature.supported = smu->smu_feature.allowed = smu->smu_feature.enabled = 0;
  mutex_init(&smu->sensor_lock, "&smu->sensor_lock");
  mutex_init(&smu->metrics_lock, "&smu->metrics_lock");
  mutex_init(&smu->message_lock, "&smu->message_lock");
  INIT_WORK(&smu->throttling_logging_work, throttling_logging_work_fn);
  INIT_WORK(&smu->interrupt_work, interrupt_work_fn);
  smu->throttle_int_counter = 0;
  smu->watermarks_bitmap = 0;
  smu->power_profile_mode = 0;
  smu->default_power_profile_mode = 0;
  smu_power_gate* g = &smu->smu_power.power_gate;
  g->vcn_gated = 1;
  g->jpeg_gated = 1;
  mutex_init(&g->vcn_gate_lock, "&smu->smu_power.power_gate.vcn_gate_lock");
  mutex_init(&g->jpeg_gate_lock, "&smu->smu_power.power_gate.jpeg_gate_lock");
  smu->workload_mask = 1;
  for (u32 i = 0; i < WORKLOAD_PROFILE_COUNT; i++) smu->workload_prority[i] = smu->workload_setting[i] = i;
  smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
  smu->smu_dpm.requested_dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
  smu->display_config = nullptr;
  int r = ppt<&smu_ppt_funcs::init_microcode>(smu);
  if (r) {
    SMU_ERR("Failed to load smu firmware!");
    return r;
  }
  if ((r = smu_smc_table_sw_init(smu))) {
    SMU_ERR("Failed to sw init smc table!");
    ppt_void<&smu_ppt_funcs::fini_microcode>(smu);
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::register_irq_handler>(smu))) {
    SMU_ERR("Failed to register smc irq handler!");
    (void)smu_smc_table_sw_fini(smu);
    ppt_void<&smu_ppt_funcs::fini_microcode>(smu);
    return r;
  }
  if (!ppt_has<&smu_ppt_funcs::get_fan_control_mode>(smu)) adev->pm.no_fan = true;
  return 0;
}

int smu_sw_fini(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  int r = smu_smc_table_sw_fini(smu);
  if (r) {
    SMU_ERR("Failed to sw fini smc table!");
    return r;
  }
  ppt_void<&smu_ppt_funcs::fini_microcode>(smu);
  return 0;
}

int smu_hw_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  int r;
  if (vf_without_pm(adev)) {
    smu->pm_enabled = false;
    return 0;
  }
  if ((r = smu_start_smc_engine(smu))) {
    SMU_ERR("SMC engine is not correctly up!");
    return r;
  }
  if (smu->is_apu) {
    (void)ppt<&smu_ppt_funcs::powergate_sdma>(smu, false);
    (void)smu_dpm_set_vcn_enable(smu, true);
    (void)smu_dpm_set_jpeg_enable(smu, true);
    (void)ppt<&smu_ppt_funcs::set_gfx_cgpg>(smu, true);
  }
  if (!smu->pm_enabled) return 0;
  if ((r = ppt<&smu_ppt_funcs::get_vbios_bootup_values>(smu))) {
    SMU_ERR("Failed to get VBIOS boot clock values!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::setup_pptable>(smu))) {
    SMU_ERR("Failed to setup pptable!");
    return r;
  }
  smu->smu_feature.allowed = 0;
  u32 allowed[2] = {};
  if ((r = ppt<&smu_ppt_funcs::get_allowed_feature_mask>(smu, allowed, 2u))) return r;
  smu->smu_feature.allowed |= u64{allowed[1]} << 32 | allowed[0];
  if ((r = smu_smc_hw_setup(smu))) {
    SMU_ERR("Failed to setup smc hw!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::init_max_sustainable_clocks>(smu))) {
    SMU_ERR("Failed to init max sustainable clocks!");
    return r;
  }
  adev->dpm_enabled = true;
  SMU_INFO("SMU is initialized successfully!");
  return 0;
}

int smu_hw_fini(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  if (vf_without_pm(adev)) return 0;
  if (smu->is_apu) (void)ppt<&smu_ppt_funcs::powergate_sdma>(smu, true);
  (void)smu_dpm_set_vcn_enable(smu, false);
  (void)smu_dpm_set_jpeg_enable(smu, false);
  adev->vcn.cur_state = DOV_PG_STATE_GATE;
  adev->jpeg.cur_state = DOV_PG_STATE_GATE;
  if (!smu->pm_enabled) return 0;
  adev->dpm_enabled = false;
  return smu_smc_hw_cleanup(smu);
}

int smu_late_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  int r;
  ppt_void<&smu_ppt_funcs::set_fine_grain_gfx_freq_parameters>(smu);
  if (!smu->pm_enabled) return 0;
  if ((r = ppt<&smu_ppt_funcs::post_init>(smu))) {
    SMU_ERR("Failed to post smu init!");
    return r;
  }
  if (adev->asic_type == CHIP_VEZUDO_DURO) return 0;
  if (!(zeduve_sriov_vf(adev) && !smu->od_enabled) && (r = ppt<&smu_ppt_funcs::set_default_od_settings>(smu))) {
    SMU_ERR("Failed to setup default OD settings!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::populate_umd_state_clk>(smu))) {
    SMU_ERR("Failed to populate UMD state clocks!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::get_power_limit>(smu, &smu->current_power_limit, &smu->default_power_limit,
                                                  &smu->max_power_limit))) {
    SMU_ERR("Failed to get asic power limits!");
    return r;
  }
  if (!zeduve_sriov_vf(adev)) ppt_void<&smu_ppt_funcs::get_unique_id>(smu);
  (void)ppt<&smu_ppt_funcs::get_fan_parameters>(smu);
  (void)smu_adjust_power_state_dynamic(smu, smu->smu_dpm.dpm_level);
  smu_restore_dpm_user_profile(smu);
  return 0;
}

int smu_suspend(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  if (vf_without_pm(adev) || !smu->pm_enabled) return 0;
  adev->dpm_enabled = false;
  const int r = smu_smc_hw_cleanup(smu);
  if (r) return r;
  smu->watermarks_bitmap &= ~WATERMARKS_LOADED;
  (void)ppt<&smu_ppt_funcs::set_gfx_cgpg>(smu, false);
  return 0;
}

int smu_resume(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  int r;
  if (vf_without_pm(adev) || !smu->pm_enabled) return 0;
  SMU_INFO("SMU is resuming...");
  if ((r = smu_start_smc_engine(smu))) {
    SMU_ERR("SMC engine is not correctly up!");
    return r;
  }
  if ((r = smu_smc_hw_setup(smu))) {
    SMU_ERR("Failed to setup smc hw!");
    return r;
  }
  (void)ppt<&smu_ppt_funcs::set_gfx_cgpg>(smu, true);
  smu->disable_uclk_switch = false;
  adev->dpm_enabled = true;
  if (smu->current_power_limit) {
    r = ppt<&smu_ppt_funcs::set_power_limit>(smu, smu->current_power_limit);
    if (r && r != -EOPNOTSUPP) return r;
  }
  SMU_INFO("SMU is resumed successfully!");
  return 0;
}

int smu_reset(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  zeduve_gfx_off_ctrl(adev, false);
  int r = smu_hw_fini(adev);
  if (r) return r;
  if ((r = smu_hw_init(adev))) return r;
  if ((r = smu_late_init(adev))) return r;
  zeduve_gfx_off_ctrl(adev, true);
  return 0;
}

}  // namespace orv
