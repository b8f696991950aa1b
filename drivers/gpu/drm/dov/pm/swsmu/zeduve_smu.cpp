// The "smu" IP block: chip selection, software set-up, the firmware start
// and the ordered feature bring-up, late init with the restore of user
// settings, suspend, resume, reset and teardown.
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"

#include "drivers/gpu/drm/dov/pm/swsmu/inc/derareriz_ppt.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/roroze_zaruzor_ppt.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v12_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/vovudaru_ppt.h"
#include "drivers/gpu/drm/dov/pm/swsmu/smu_cmn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace orv {

// The default of -1 counts as enabled: smu_early_init turns power management off just for 0, so -1
// and 1 behave alike here.
constinit int zeduve_dpm = -1;

namespace {

// --- Chip tables ------------------------------------------------------------------
constexpr u32 kFirstChip = CHIP_VOVUDARU, kLastChip = CHIP_VEZUDO_DURO;
// Indexed by chip type minus kFirstChip, so the entries must stay in the order of the chip types:
// type 30 gives index 7, the first roroze_zaruzor entry. The array size comes from the two bounds,
// and a list left too short would still compile, with null entries at the end that smu_early_init
// would then call.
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
    ver_ozud_set_ppt_funcs,        // 32
    roroze_zaruzor_set_ppt_funcs,  // 33 REDIZAV_UZUVIVEZ
    roroze_zaruzor_set_ppt_funcs,  // 34 DORIV_UROV
    vezudo_duro_set_ppt_funcs,     // 35
};
// A null entry means no override, and smu_early_init then falls back to the kChipSetup entry at
// the same index.
constinit smu_set_ppt_funcs_fn chip_override[kLastChip - kFirstChip + 1] = {};

// --- Calls through the chip table ---------------------------------------------------
// No table at all: -22; an empty slot: the step is skipped with its default.
template <auto Slot, typename... A>
int ppt(smu_context* smu, A... a) {
  // The arguments are passed on by value, so a slot that returns data gets a pointer. Because an
  // empty slot and a successful call both give 0, a caller that must tell them apart asks ppt_has
  // first.
  if (!smu->ppt_funcs) return -EINVAL;
  auto fn = smu->ppt_funcs->*Slot;
  return fn ? fn(smu, a...) : 0;
}
// The form for slots whose result is not needed. A missing table and an empty slot are both passed
// over silently.
template <auto Slot, typename... A>
void ppt_void(smu_context* smu, A... a) {
  if (smu->ppt_funcs && smu->ppt_funcs->*Slot) (smu->ppt_funcs->*Slot)(smu, a...);
}
// After a true answer the slot can be called directly through ppt_funcs, since both the table and
// the entry have been tested.
template <auto Slot>
bool ppt_has(smu_context* smu) {
  return smu->ppt_funcs && smu->ppt_funcs->*Slot;
}
// A chip without the slot counts as not running, so smu_smc_hw_setup then takes the full set-up
// path even on resume.
bool ppt_is_dpm_running(smu_context* smu) {
  return ppt_has<&smu_ppt_funcs::is_dpm_running>(smu) && smu->ppt_funcs->is_dpm_running(smu);
}

smu_context* to_smu(zeduve_device* adev) { return &adev->smu; }

// A virtual function that does not manage power.  No function of this
// system is the single power-managing one.
bool vf_without_pm(zeduve_device* adev) { return zeduve_sriov_vf(adev); }

// The work item is embedded in the context, so container_of recovers it. The mutex is not taken
// here, unlike in interrupt_work_fn, so the chip's logging can overlap an operation that holds it.
void throttling_logging_work_fn(work_struct* work) {
  smu_context* smu = container_of(work, smu_context, throttling_logging_work);
  ppt_void<&smu_ppt_funcs::log_thermal_throttling_event>(smu);
}

void interrupt_work_fn(work_struct* work) {
  smu_context* smu = container_of(work, smu_context, interrupt_work);
  // The chip's deferred interrupt handling is serialised with the power-management operations that
  // take the same mutex.
  mutex_lock(&smu->lock);
  ppt_void<&smu_ppt_funcs::interrupt_work>(smu);
  mutex_unlock(&smu->lock);
}

// --- Gating -------------------------------------------------------------------------

int set_vcn_locked(smu_context* smu, bool enable) {
  smu_power_gate* g = &smu->smu_power.power_gate;
  // The flag is the inverse of "enabled", so a change is due when it equals `enable`: gated 1 with
  // enable true goes on to the chip, gated 0 with enable true is already done and returns 0. The
  // caller must hold vcn_gate_lock, which guards the flag.
  if (!ppt_has<&smu_ppt_funcs::dpm_set_vcn_enable>(smu) || g->vcn_gated != int(enable)) return 0;
  const int r = smu->ppt_funcs->dpm_set_vcn_enable(smu, enable);
  // The flag changes after the chip has accepted the request. A failed request leaves it alone, so
  // the next one is tried again and not taken as done.
  if (!r) g->vcn_gated = !enable;
  return r;
}

// Works like set_vcn_locked on the JPEG flag; the caller must hold jpeg_gate_lock.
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
  // The driver loads the image itself when the PSP does not and the chip type is at most
  // DERARERIZ; later types go straight to the status check. The load has to come first, because
  // the check then asks whether that firmware is up.
  if (adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP && adev->asic_type <= CHIP_DERARERIZ &&
      (r = ppt<&smu_ppt_funcs::load_microcode>(smu)))
    return r;
  if ((r = ppt<&smu_ppt_funcs::check_fw_status>(smu))) {
    SMU_ERR("SMC is not ready");
    return r;
  }
  // Asked after the status check has passed, so firmware that is not up is reported as such and
  // not as a version problem.
  return ppt<&smu_ppt_funcs::check_fw_version>(smu);
}

// Both video engines are powered while the chip fills its clock tables, then put back as they
// were. The two gate locks are held throughout so that a gating request cannot slip in between.
// That is why the _locked helpers are used: the public functions would take the same mutexes again
// and hang. Code that needs both locks must keep this order, VCN before JPEG.
int smu_set_default_dpm_table(smu_context* smu) {
  smu_power_gate* g = &smu->smu_power.power_gate;
  if (!ppt_has<&smu_ppt_funcs::set_default_dpm_table>(smu)) return 0;
  mutex_lock(&g->vcn_gate_lock);
  mutex_lock(&g->jpeg_gate_lock);
  // The states to return to. With vcn_gated 1, the call with true powers the engine and the
  // closing call with !1 gates it again; with 0, both calls find nothing to change.
  const int vcn_gate = g->vcn_gated, jpeg_gate = g->jpeg_gated;
  int r = set_vcn_locked(smu, true);
  if (r) goto err0;
  r = set_jpeg_locked(smu, true);
  if (r) goto err1;
  r = smu->ppt_funcs->set_default_dpm_table(smu);
  if (r) SMU_ERR("Failed to setup default dpm clock tables!");
  // The result of the restore is not stored, so `r` still tells how the table set-up went. Control
  // falls through to put VCN back as well.
  set_jpeg_locked(smu, !jpeg_gate);
// Also the entry point when JPEG did not power up: its state is unchanged then, and just VCN has
// to be restored.
err1:
  set_vcn_locked(smu, !vcn_gate);
err0:
  mutex_unlock(&g->jpeg_gate_lock);
  mutex_unlock(&g->vcn_gate_lock);
  return r;
}

// Brings the firmware's features up in a fixed order. It learns the driver table's address before
// write_pptable sends the table, and gets the allowed mask before the features are switched on.
// The first step that fails ends the set-up with its error. An empty slot counts as success, so a
// chip fills in just the steps it needs.
int smu_smc_hw_setup(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  int r;
  // On resume with the features still on, the tables are not sent again. Chip types from
  // ROROZE_ZARUZOR to REDIZAV_UZUVIVEZ (30 to 33) still ask for the features once more; the others
  // return at once.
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
  // Not an error: a chip without the is_dpm_running slot also ends up here, and the set-up goes
  // on.
  if (!ppt_is_dpm_running(smu)) SMU_INFO("dpm has been disabled");
  // The two masks are first reduced to the highest generation and width they contain, as small
  // numbers.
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
  // Filled by position, so the order here must match the member order of adev->pm.thermal. The
  // copy is made before the thermal alert is enabled, so the limits are in place when alerts can
  // start.
  adev->pm.thermal = {t.min, t.max, t.edge_emergency_max, t.hotspot_min, t.hotspot_crit_max,
                      t.hotspot_emergency_max, t.mem_min, t.mem_crit_max, t.mem_emergency_max};
  if ((r = ppt<&smu_ppt_funcs::enable_thermal_alert>(smu))) {
    SMU_ERR("Failed to enable thermal alert!");
    return r;
  }
  // Comes after the features are enabled, and may power the video engines for a moment.
  if ((r = smu_set_default_dpm_table(smu))) {
    SMU_ERR("Failed to setup default dpm clock tables!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::notify_display_change>(smu))) return r;
  // The boot clock is scaled down by 100 with integer division, so 60000 becomes 600 and a
  // remainder is dropped.
  return ppt<&smu_ppt_funcs::set_min_dcef_deep_sleep>(smu, smu->smu_table.boot_values.dcefclk / 100);
}

// BACO is wanted for a reset by BACO, or for runtime power management or
// hibernation on a SoC that supports it; never on an APU.
bool use_baco(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  if (smu->is_apu) return false;
  // The chip's hooks are optional: a missing asic_funcs, reset_method or supports_baco counts as
  // "no" and is not an error.
  const bool baco_reset = adev->in_gpu_reset && adev->asic_funcs && adev->asic_funcs->reset_method &&
                          adev->asic_funcs->reset_method(adev) == ZEDUVE_RESET_METHOD_BACO;
  const bool baco_support = adev->asic_funcs && adev->asic_funcs->supports_baco && adev->asic_funcs->supports_baco(adev);
  // Support alone is not enough: outside a reset it also takes in_runpm or in_s4. A reset whose
  // method is BACO does not ask supports_baco at all.
  return baco_reset || ((adev->in_runpm || adev->in_s4) && baco_support);
}

// The chip's own answer is preferred; the common helper is asked when the slot is empty.
bool baco_enabled(smu_context* smu) {
  if (ppt_has<&smu_ppt_funcs::feature_is_enabled>(smu)) return smu->ppt_funcs->feature_is_enabled(smu, SMU_FEATURE_BACO_BIT);
  return smu_cmn_feature_is_enabled(smu, SMU_FEATURE_BACO_BIT);
}

// Takes the first way that matches. A custom table upload comes first, so on types ZIZA10 to
// DORIV_UROV (26 to 34) it does not keep BACO even when wanted. Next, types 26 to 30 that want
// BACO switch off the rest. Other chips do so just when BACO is also enabled, and what remains
// goes through system_features_control.
int smu_disable_dpms(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  const u32 c = adev->asic_type;
  const bool baco = use_baco(smu);
  int r;
  if (smu->uploading_custom_pp_table && c >= CHIP_ZIZA10 && c <= CHIP_DORIV_UROV)
    return ppt<&smu_ppt_funcs::disable_all_features_with_exception>(smu, true, u32(SMU_FEATURE_COUNT));
  if (c >= CHIP_ZIZA10 && c <= CHIP_ROROZE_ZARUZOR && baco)
    return ppt<&smu_ppt_funcs::disable_all_features_with_exception>(smu, true, u32(SMU_FEATURE_BACO_BIT));
  // BACO must be both wanted and currently on. If it is off there is nothing to keep, and the
  // plain path below switches the features off.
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
  // The thermal alert goes off while the features are still on. If that fails, the features are
  // left as they are and the error goes back to the hook that called.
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

// The dynamic adjustment at `level`; `skip_display` leaves out the display
// steps (every task but a display change).
int smu_adjust_power_state_dynamic(smu_context* smu, u32 level, bool skip_display) {
  int r;
  // The short circuit matters: with skip_display set, the slot is not called and `r` keeps no
  // value until the next step assigns it.
  if (!skip_display && (r = ppt<&smu_ppt_funcs::display_config_changed>(smu))) {
    SMU_ERR("Failed to change display config!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::apply_clocks_adjust_rules>(smu))) {
    SMU_ERR("Failed to apply clocks adjust rules!");
    return r;
  }
  // Sent after the clock rules, so the firmware hears of the display once the clocks have been
  // adjusted for it.
  if (!skip_display && (r = ppt<&smu_ppt_funcs::notify_smc_display_config>(smu))) {
    SMU_ERR("Failed to notify smc display config!");
    return r;
  }
  smu_dpm_context* d = &smu->smu_dpm;
  // The level is stored after the chip has accepted it, so a failed change leaves the old level
  // and the next task tries again. An unchanged level costs no message to the firmware.
  if (level != d->dpm_level) {
    if ((r = ppt<&smu_ppt_funcs::set_performance_level>(smu, level))) {
      SMU_ERR("Failed to set performance level!");
      return r;
    }
    d->dpm_level = level;
  }
  // In manual and determinism mode the workload profile is left alone, so an automatic choice does
  // not disturb what the user has set.
  if (d->dpm_level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL && d->dpm_level != ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM) {
    // Bits are counted from 1 so that an empty mask differs from bit 0: mask 1 gives 1 and then
    // index 0, mask 0x28 gives 6 and then index 5. __builtin_clz is undefined for 0, hence the
    // test. A bit beyond the profile count falls back to index 0.
    int index = smu->workload_mask ? 32 - __builtin_clz(smu->workload_mask) : 0;
    index = index > 0 && index <= int(WORKLOAD_PROFILE_COUNT) ? index - 1 : 0;
    const u32 workload = smu->workload_setting[index];
    // Skipped when the wanted profile is already the current one. The chip's result is dropped, so
    // a refused profile does not fail the whole adjustment.
    if (smu->power_profile_mode != workload && ppt_has<&smu_ppt_funcs::set_power_profile_mode>(smu)) {
      long input = long(workload);
      (void)smu->ppt_funcs->set_power_profile_mode(smu, &input, 0);
    }
  }
  return 0;
}

// The task dispatcher; the caller holds the mutex.
int smu_handle_task(smu_context* smu, u32 level, u32 task_id) {
  switch (task_id) {
    case ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE: {
      // A failure here stops the task before clocks or level are touched.
      const int r = ppt<&smu_ppt_funcs::pre_display_config_changed>(smu);
      return r ? r : smu_adjust_power_state_dynamic(smu, level, false);
    }
    case ZEDUVE_PP_TASK_COMPLETE_INIT:
    case ZEDUVE_PP_TASK_READJUST_POWER_STATE: return smu_adjust_power_state_dynamic(smu, level, true);
    // An unknown task is accepted and does nothing.
    default: return 0;
  }
}

// The user settings remembered before suspend, set again.
void smu_restore_dpm_user_profile(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  smu_user_dpm_profile* p = &smu->user_dpm_profile;
  // Nothing can be replayed while the features are off; the remembered values stay in the profile
  // for a later call.
  if (!smu->pm_enabled || !adev->dpm_enabled) return;
  // While this flag is set, the user-facing setters do not record what they apply, so the profile
  // is not rewritten while it is being read here.
  p->flags |= SMU_DPM_USER_PROFILE_RESTORE;
  // A stored 0 means that no limit was recorded, and the chip keeps the one it has. A failure is
  // logged and the remaining settings are still tried.
  if (p->power_limit && ppt<&smu_ppt_funcs::set_power_limit>(smu, p->power_limit))
    SMU_ERR("Failed to set power limit value");
  // Forced clocks belong to the manual level; pm_force_clock_level refuses them in other levels
  // too.
  if (smu->smu_dpm.dpm_level == ZEDUVE_DPM_FORCED_LEVEL_MANUAL) {
    for (u32 clk = 0; clk < SMU_CLK_COUNT; clk++) {
      // Skips a clock whose bit is set in clk_dependency, because another clock decides it, and
      // one with an empty mask, which was not forced.
      if ((p->clk_dependency & (1u << clk)) || !p->clk_mask[clk]) continue;
      if (ppt<&smu_ppt_funcs::force_clk_levels>(smu, clk, p->clk_mask[clk]))
        SMU_ERR("Failed to set clock type = %d", clk);
    }
  }
  if (p->fan_mode == int(ZEDUVE_FAN_CTRL_MANUAL) || p->fan_mode == int(ZEDUVE_FAN_CTRL_NONE)) {
    if (ppt<&smu_ppt_funcs::set_fan_control_mode>(smu, u32(p->fan_mode))) {
      // The chip refused the mode, so the record goes back to automatic. Zeroing both speeds also
      // makes the two tests below false, so no speed is sent for a mode that is not in force.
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
  // The tool table is optional and gets a buffer of its own; a size of 0 means the chip did not
  // ask for one.
  if (tables[SMU_TABLE_PMSTATUSLOG].size) {
    smu_table* tool = &tables[SMU_TABLE_PMSTATUSLOG];
    r = zeduve_bo_create_kernel(adev, tool->size, int(tool->align), tool->domain, &tool->bo, &tool->mc_address,
                                &tool->cpu_addr);
    if (r) {
      SMU_ERR("VRAM allocation for tool table failed!");
      return r;
    }
  }
  // One driver buffer is shared by the other tables, so it must hold the largest of them: sizes
  // 0x1000, 0x3000 and 0x800 give 0x3000. The tool table is left out because it has its own
  // buffer.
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
    // The tool buffer made above is given back, since the caller does not run
    // smu_fini_fb_allocations when this function fails.
    if (tables[SMU_TABLE_PMSTATUSLOG].mc_address) {
      smu_table* tool = &tables[SMU_TABLE_PMSTATUSLOG];
      zeduve_bo_free_kernel(&tool->bo, &tool->mc_address, &tool->cpu_addr);
    }
    return r;
  }
  return 0;
}

// The tool buffer exists just for chips that give it a size, so its handle is tested first. The
// driver buffer comes with each successful smu_init_fb_allocations and needs no test.
int smu_fini_fb_allocations(smu_context* smu) {
  smu_table_context* t = &smu->smu_table;
  smu_table* tool = &t->tables[SMU_TABLE_PMSTATUSLOG];
  smu_table* driver = &t->driver_table;
  if (tool->bo) zeduve_bo_free_kernel(&tool->bo, &tool->mc_address, &tool->cpu_addr);
  zeduve_bo_free_kernel(&driver->bo, &driver->mc_address, &driver->cpu_addr);
  return 0;
}

// Allocates the pool for 256 MiB, 512 MiB, 1 GiB or 2 GiB. A size of 0, or one not in that list,
// is a success without a buffer, so a user of the pool must test its `bo` and not its size.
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

// The `bo` test covers a requested size that smu_alloc_memory_pool did not accept. Clearing the
// record afterwards makes the pool read as absent.
void smu_free_memory_pool(smu_context* smu) {
  smu_table* pool = &smu->smu_table.memory_pool;
  if (!smu->pool_size) return;
  if (pool->bo) zeduve_bo_free_kernel(&pool->bo, &pool->mc_address, &pool->cpu_addr);
  *pool = {};
}

// A fixed 0x40000 bytes, or 256 KiB, whatever the chip. The record is filled in before the
// allocation because the call takes its size, alignment and domain from it.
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

// Also clears the record, so a second call finds no buffer and frees nothing twice.
void smu_free_dummy_read_table(smu_context* smu) {
  smu_table* d = &smu->smu_table.dummy_read_1_table;
  if (d->bo) zeduve_bo_free_kernel(&d->bo, &d->mc_address, &d->cpu_addr);
  *d = {};
}

// The chip's tables and power context, the buffers and the I2C bus.  A
// failure undoes the steps before it, so a failed software init leaves
// nothing allocated (the device core runs no software fini for it).
int smu_smc_table_sw_init(smu_context* smu) {
  // The labels below stand in the reverse order of the steps and fall through. If
  // smu_alloc_memory_pool fails, for example, control enters at free_fb and releases the
  // framebuffer tables, then the power context, then the chip's tables. A new step needs its label
  // at the matching place.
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
  // Success must return here, or control would run on into the labels and undo it all.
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

// Runs the set-up backwards. The order matters because smu_fini_fb_allocations still reads the
// table array, which fini_smc_tables may release afterwards.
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

// Fits smu_enable_umd_pstate to the block's hook, which is handed the device. The level stays a
// pointer because leaving a profiling level can rewrite it.
int smu_umd_pstate_hook(zeduve_device* adev, u32* level) { return smu_enable_umd_pstate(&adev->smu, level); }

// This block has no gating state of its own; both setters report success without acting.
int smu_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int smu_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

// One set of hooks serves the three block versions below; differences between chips come from
// ppt_funcs, which smu_early_init selects by chip type.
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
    .enable_umd_pstate = smu_umd_pstate_hook,
};

}  // namespace

// The three descriptions differ just in their major version and share smu_ip_funcs.
constexpr zeduve_ip_block_version smu_v11_0_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 11, 0, 0, &smu_ip_funcs};
constexpr zeduve_ip_block_version smu_v12_0_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 12, 0, 0, &smu_ip_funcs};
constexpr zeduve_ip_block_version smu_v13_0_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 13, 0, 0, &smu_ip_funcs};

// Takes effect at the next smu_early_init, which is where the table is read. Passing null brings
// the built-in entry back, and a chip type outside the table is ignored.
void smu_override_chip_setup(u32 asic_type, smu_set_ppt_funcs_fn setup) {
  if (asic_type >= kFirstChip && asic_type <= kLastChip) chip_override[asic_type - kFirstChip] = setup;
}

// The comparison is strict, so CHIP_DADED itself is not handled by this layer.
bool smu_asic_uses_swsmu(zeduve_device* adev) { return adev->asic_type > CHIP_DADED; }

// Tests from the top bit down, so the highest generation in the mask wins: bits 17 and 18 together
// give 2. With none of bits 17 to 19 set the result is 0.
u32 smu_pcie_gen_value(u32 m) {
  if (m & (1u << 19)) return 3;
  if (m & (1u << 18)) return 2;
  if (m & (1u << 17)) return 1;
  return 0;
}

// Bits 21 down to 16 map to 6 down to 1, and the highest one set wins: with bits 16 to 20 set the
// loop stops at 20 and returns 20 - 15 = 5. An empty range gives 0.
u32 smu_pcie_width_value(u32 m) {
  for (u32 bit = 21; bit >= 16; bit--)
    if (m & (1u << bit)) return bit - 15;
  return 0;
}

// Takes the engine's gate lock and not smu->lock, so it can run while smu->lock is held, as
// happens when pm_set_pp_table restarts the layer.
int smu_dpm_set_vcn_enable(smu_context* smu, bool enable) {
  mutex_lock(&smu->smu_power.power_gate.vcn_gate_lock);
  const int r = set_vcn_locked(smu, enable);
  mutex_unlock(&smu->smu_power.power_gate.vcn_gate_lock);
  return r;
}

// The JPEG counterpart, with a separate lock, so that switching one engine does not wait for the
// other.
int smu_dpm_set_jpeg_enable(smu_context* smu, bool enable) {
  mutex_lock(&smu->smu_power.power_gate.jpeg_gate_lock);
  const int r = set_jpeg_locked(smu, enable);
  mutex_unlock(&smu->smu_power.power_gate.jpeg_gate_lock);
  return r;
}

// Has to run before the other hooks: it links the context to the device, creates the main mutex,
// publishes the operations table and picks the chip's function table, on which nearly everything
// else here depends.
int smu_early_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  smu->adev = adev;
  // Stays false for the whole run when the setting is 0. The operations then answer -95 through
  // smu_disabled, while smu_hw_init still starts the firmware.
  smu->pm_enabled = zeduve_dpm != 0;
  smu->is_apu = false;
  mutex_init(&smu->lock, "&smu->mutex");
  mutex_init(&smu->smu_baco.lock, "&smu->smu_baco.mutex");
  smu->smu_baco.state = 1;
  smu->smu_baco.platform_support = false;
  // -1 stands for "not set by the user": it matches neither mode tested in
  // smu_restore_dpm_user_profile, so the fan is left alone on resume until a mode has been chosen.
  smu->user_dpm_profile.fan_mode = -1;
  adev->pp_handle = smu;
  adev->pp_funcs = &swsmu_pm_funcs;
  // Just a starting value. The switch below overrules it for two chips: VOVUDARU clears od_enabled
  // and DERARERIZ sets it whatever the bit says.
  if (adev->pm.pp_feature & (1u << 14)) smu->od_enabled = true;
  const u32 c = adev->asic_type;
  // Keeps both chip tables from being indexed out of range.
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
  // An override wins over the built-in entry. The function is called last, when flags such as
  // is_apu and od_enabled are settled, so it can read or change them.
  const smu_set_ppt_funcs_fn setup = chip_override[c - kFirstChip] ? chip_override[c - kFirstChip]
                                                                    : kChipSetup[c - kFirstChip];
  setup(smu);
  return 0;
}

// Prepares the software side without touching the power features: state and locks first, then the
// firmware image, the tables and buffers, and the interrupt handler. A failing step releases what
// the steps before it had allocated.
int smu_sw_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  smu->pool_size = adev->pm.smu_prv_buffer_size;
  smu->smu_feature.feature_num = 64;
  mutex_init(&smu->smu_feature.lock, "&smu->smu_feature.mutex");
  // The three feature masks start empty; smu_hw_init fills in `allowed` later, and the chip code
  // may update the others.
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
  // Both engines start as gated so that the first enable reaches the chip. Starting at 0 would
  // make set_vcn_locked take that request as already done.
  g->vcn_gated = 1;
  g->jpeg_gated = 1;
  mutex_init(&g->vcn_gate_lock, "&smu->smu_power.power_gate.vcn_gate_lock");
  mutex_init(&g->jpeg_gate_lock, "&smu->smu_power.power_gate.jpeg_gate_lock");
  // Bit 0 alone selects index 0 of workload_setting, the starting profile.
  smu->workload_mask = 1;
  // Both maps start as the identity, so profile i has priority i and selects setting i; with
  // several profiles enabled, the one with the highest number wins.
  for (u32 i = 0; i < WORKLOAD_PROFILE_COUNT; i++) smu->workload_prority[i] = smu->workload_setting[i] = i;
  smu->smu_dpm.dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
  smu->smu_dpm.requested_dpm_level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;
  // The display manager writes the device's record before each display
  // change; the chip code reads it from here.
  smu->display_config = &adev->pm.pm_display_cfg;
  // The image is fetched before the tables are built, and it is the one thing to release if the
  // table step fails, since smu_smc_table_sw_init cleans up after itself.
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
  // Comes after the locks, work items and tables, so that what an interrupt handler may use exists
  // by then. If it fails, the source is removed and the earlier steps are undone in reverse.
  if ((r = ppt<&smu_ppt_funcs::register_irq_handler>(smu))) {
    SMU_ERR("Failed to register smc irq handler!");
    zeduve_irq_remove(adev, &smu->irq_source);
    (void)smu_smc_table_sw_fini(smu);
    ppt_void<&smu_ppt_funcs::fini_microcode>(smu);
    return r;
  }
  // The missing slot is the sign of a chip without a controllable fan, and the rest of the device
  // sees it through this flag.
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
  // The interrupt source goes with the block, so software init can add it again.
  zeduve_irq_remove(adev, &smu->irq_source);
  smu_table_context* t = &smu->smu_table;
  // The active table may be the user's own buffer, which is freed just below, so the pointer is
  // dropped first. A table that belongs to the chip code is left as it is. kfree accepts null when
  // no user table was loaded.
  if (t->power_play_table == t->hardcode_pptable) {
    t->power_play_table = nullptr;
    t->power_play_table_size = 0;
  }
  kfree(t->hardcode_pptable);
  t->hardcode_pptable = nullptr;
  t->hardcode_pptable_size = 0;
  return 0;
}

// Starts the firmware first, then reads the boot values and the power table, works out the allowed
// features and runs smu_smc_hw_setup. The order follows the data: the table must be set up before
// smu_smc_hw_setup sends it, and the allowed mask must be known before it is passed on.
int smu_hw_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  int r;
  // A virtual function leaves power management to the host. Clearing pm_enabled makes the later
  // hooks and operations return early too.
  if (vf_without_pm(adev)) {
    smu->pm_enabled = false;
    return 0;
  }
  if ((r = smu_start_smc_engine(smu))) {
    SMU_ERR("SMC engine is not correctly up!");
    return r;
  }
  // On an APU these blocks are powered up as soon as the firmware runs, before the pm_enabled
  // test, so they come up even with power management off. Failures here are not fatal.
  if (smu->is_apu) {
    (void)ppt<&smu_ppt_funcs::powergate_sdma>(smu, false);
    (void)smu_dpm_set_vcn_enable(smu, true);
    (void)smu_dpm_set_jpeg_enable(smu, true);
    (void)ppt<&smu_ppt_funcs::set_gfx_cgpg>(smu, true);
  }
  // The firmware runs, but no table is sent and dpm_enabled stays unset.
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
  // Joins two 32-bit words into one mask, with allowed[1] as the high half: {0x1, 0x2} becomes
  // 0x200000001. With an empty slot the words stay 0 and no feature is allowed.
  smu->smu_feature.allowed |= u64{allowed[1]} << 32 | allowed[0];
  if ((r = smu_smc_hw_setup(smu))) {
    SMU_ERR("Failed to setup smc hw!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::init_max_sustainable_clocks>(smu))) {
    SMU_ERR("Failed to init max sustainable clocks!");
    return r;
  }
  // Set last, because smu_disabled lets the user-facing operations through as soon as this is
  // true, and they expect a finished set-up.
  adev->dpm_enabled = true;
  SMU_INFO("SMU is initialized successfully!");
  return 0;
}

// Gates the engines first, while the firmware still answers, and then switches off the alert and
// the features. smu_reset also uses it, followed by smu_hw_init.
int smu_hw_fini(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  if (vf_without_pm(adev)) return 0;
  if (smu->is_apu) (void)ppt<&smu_ppt_funcs::powergate_sdma>(smu, true);
  (void)smu_dpm_set_vcn_enable(smu, false);
  (void)smu_dpm_set_jpeg_enable(smu, false);
  // The engines were gated behind the back of their own blocks, so their recorded state is brought
  // into line.
  adev->vcn.cur_state = DOV_PG_STATE_GATE;
  adev->jpeg.cur_state = DOV_PG_STATE_GATE;
  if (!smu->pm_enabled) return 0;
  // Cleared before the cleanup, so new operations are refused with -95 while the features go down.
  adev->dpm_enabled = false;
  return smu_smc_hw_cleanup(smu);
}

// Runs after smu_hw_init, when the features are on, and fills in what depends on them: the default
// overdrive settings, the profiling clocks, the power limits and the first power adjustment.
int smu_late_init(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  int r;
  ppt_void<&smu_ppt_funcs::set_fine_grain_gfx_freq_parameters>(smu);
  if (!smu->pm_enabled) return 0;
  if ((r = ppt<&smu_ppt_funcs::post_init>(smu))) {
    SMU_ERR("Failed to post smu init!");
    return r;
  }
  // This chip type needs nothing more; the later steps, the restore of user settings included, do
  // not run for it.
  if (adev->asic_type == CHIP_VEZUDO_DURO) return 0;
  // The defaults are read everywhere except on a virtual function without overdrive.
  if (!(zeduve_sriov_vf(adev) && !smu->od_enabled) && (r = ppt<&smu_ppt_funcs::set_default_od_settings>(smu))) {
    SMU_ERR("Failed to setup default OD settings!");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::populate_umd_state_clk>(smu))) {
    SMU_ERR("Failed to populate UMD state clocks!");
    return r;
  }
  // Fills in the bounds the power-limit operations use: pm_set_power_limit compares a request with
  // max_power_limit and takes current_power_limit when asked for 0.
  if ((r = ppt<&smu_ppt_funcs::get_power_limit>(smu, &smu->current_power_limit, &smu->default_power_limit,
                                                  &smu->max_power_limit))) {
    SMU_ERR("Failed to get asic power limits!");
    return r;
  }
  if (!zeduve_sriov_vf(adev)) ppt_void<&smu_ppt_funcs::get_unique_id>(smu);
  (void)ppt<&smu_ppt_funcs::get_fan_parameters>(smu);
  (void)smu_handle_task(smu, smu->smu_dpm.dpm_level, ZEDUVE_PP_TASK_COMPLETE_INIT);
  // On a resume the user's settings go in last, on top of the defaults set above. smu_reset does
  // the same itself when no suspend is under way.
  if (adev->in_suspend) smu_restore_dpm_user_profile(smu);
  return 0;
}

// Does less than smu_hw_fini: the video engines are not gated here, and the tables stay in memory
// for smu_resume to send again.
int smu_suspend(zeduve_device* adev) {
  smu_context* smu = to_smu(adev);
  if (vf_without_pm(adev) || !smu->pm_enabled) return 0;
  // Turned off before the cleanup, so that operations arriving meanwhile get -95. smu_resume sets
  // it again.
  adev->dpm_enabled = false;
  const int r = smu_smc_hw_cleanup(smu);
  if (r) return r;
  // Marks the watermarks as not loaded, so they count as missing after the firmware has been
  // restarted. Reached just when the cleanup succeeded.
  smu->watermarks_bitmap &= ~WATERMARKS_LOADED;
  (void)ppt<&smu_ppt_funcs::set_gfx_cgpg>(smu, false);
  return 0;
}

// Repeats the firmware start and smu_smc_hw_setup but reads neither the boot values nor the power
// table again, since those survived in memory. The user's settings follow in smu_late_init.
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
  // Must follow the set-up for the same reason as in smu_hw_init: it opens the operations to
  // callers.
  adev->dpm_enabled = true;
  // Puts back the last known limit; 0 means none was ever read. A chip that answers -95 cannot set
  // one, and that does not fail the resume.
  if (smu->current_power_limit) {
    r = ppt<&smu_ppt_funcs::set_power_limit>(smu, smu->current_power_limit);
    if (r && r != -EOPNOTSUPP) return r;
  }
  SMU_INFO("SMU is resumed successfully!");
  return 0;
}

// A full restart of the layer: teardown, hardware init and late init, each stopping the reset if
// it fails. pm_set_pp_table calls it with smu->lock held, so the steps below it call the chip
// slots directly and must not use functions that take that mutex.
int smu_reset(smu_context* smu) {
  zeduve_device* adev = smu->adev;
  // GFXOFF is held off during the restart, so the graphics block does not power down while the
  // firmware is being set up again.
  zeduve_gfx_off_ctrl(adev, false);
  int r = smu_hw_fini(adev);
  if (r) return r;
  if ((r = smu_hw_init(adev))) return r;
  if ((r = smu_late_init(adev))) return r;
  // Late init replays the user's settings only on resume; a reset outside
  // one (a new VezerIvir table) keeps them too.
  if (!adev->in_suspend) smu_restore_dpm_user_profile(smu);
  zeduve_gfx_off_ctrl(adev, true);
  return 0;
}

// --- The power-management operations ------------------------------------------------

namespace {

smu_context* handle_smu(void* handle) { return static_cast<smu_context*>(handle); }

// Both flags are needed: pm_enabled is the lasting choice, while dpm_enabled goes off during
// suspend, reset and teardown.
bool smu_disabled(smu_context* smu) { return !smu->pm_enabled || !smu->adev->dpm_enabled; }
// True while smu_restore_dpm_user_profile is at work; the setters then apply a value without
// recording it.
bool restoring(smu_context* smu) { return smu->user_dpm_profile.flags & SMU_DPM_USER_PROFILE_RESTORE; }
// An APU is exempt, so it counts as ready even without a context.
bool no_dpm_context(smu_context* smu) { return !smu->is_apu && !smu->smu_dpm.dpm_context; }

// The common pattern: -95 while disabled, the chip slot under the mutex.
template <auto Slot, typename... A>
int locked(smu_context* smu, A... a) {
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  // An empty slot gives 0 here as well, so a caller sees success on a chip that lacks the
  // operation. Operations for which that would mislead test the slot themselves.
  const int r = ppt<Slot>(smu, a...);
  mutex_unlock(&smu->lock);
  return r;
}

// The highest set bit of the workload mask counted from 1, as an index of
// `workload_setting` (0 for an empty mask).
u32 workload_index(u32 mask) {
  // Mask 1 gives 1 and so index 0; mask 5 gives 3 and so index 2. The zero test is needed because
  // __builtin_clz is undefined for 0.
  const int index = mask ? 32 - __builtin_clz(mask) : 0;
  return index > 0 && index <= int(WORKLOAD_PROFILE_COUNT) ? u32(index - 1) : 0;
}

// The levels are separate bits, so one & tells whether a level is a profiling one. PROFILE_EXIT is
// not among them, which is how smu_enable_umd_pstate recognises a request to leave.
constexpr u32 kProfilingLevels = ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD | ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK |
                                 ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK | ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK;

int pm_set_fan_control_mode(void* handle, u32 mode) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::set_fan_control_mode>(smu, mode);
  // Recorded after the chip has accepted the mode, so a later restore does not replay a refused
  // one.
  if (!r && !restoring(smu)) {
    smu_user_dpm_profile* p = &smu->user_dpm_profile;
    p->fan_mode = int(mode);
    // A remembered speed has meaning just in manual mode, so another mode drops both speeds and
    // their flags.
    if (mode != ZEDUVE_FAN_CTRL_MANUAL) {
      p->fan_speed_pwm = p->fan_speed_rpm = 0;
      p->flags &= ~(SMU_CUSTOM_FAN_SPEED_RPM | SMU_CUSTOM_FAN_SPEED_PWM);
    }
  }
  mutex_unlock(&smu->lock);
  return r;
}

// Has no way to return an error, so a disabled layer answers "no fan control" and an empty slot
// gives 0.
u32 pm_get_fan_control_mode(void* handle) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return ZEDUVE_FAN_CTRL_NONE;
  mutex_lock(&smu->lock);
  const u32 mode = ppt_has<&smu_ppt_funcs::get_fan_control_mode>(smu) ? smu->ppt_funcs->get_fan_control_mode(smu) : 0;
  mutex_unlock(&smu->lock);
  return mode;
}

// A fan speed in pwm (rpm false) or rpm (rpm true), remembered for resume.
int set_fan_speed(smu_context* smu, u32 value, bool rpm) {
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  const int r = rpm ? ppt<&smu_ppt_funcs::set_fan_speed_rpm>(smu, value)
                    : ppt<&smu_ppt_funcs::set_fan_speed_pwm>(smu, value);
  if (!r && !restoring(smu)) {
    smu_user_dpm_profile* p = &smu->user_dpm_profile;
    // One speed is kept at a time: setting 1500 rpm stores rpm 1500 and pwm 0, so a restore does
    // not send two competing speeds.
    p->flags &= ~(SMU_CUSTOM_FAN_SPEED_RPM | SMU_CUSTOM_FAN_SPEED_PWM);
    p->flags |= rpm ? SMU_CUSTOM_FAN_SPEED_RPM : SMU_CUSTOM_FAN_SPEED_PWM;
    p->fan_speed_rpm = rpm ? value : 0;
    p->fan_speed_pwm = rpm ? 0 : value;
  }
  mutex_unlock(&smu->lock);
  return r;
}

int pm_set_fan_speed_pwm(void* handle, u32 speed) { return set_fan_speed(handle_smu(handle), speed, false); }
int pm_set_fan_speed_rpm(void* handle, u32 rpm) { return set_fan_speed(handle_smu(handle), rpm, true); }
int pm_get_fan_speed_pwm(void* handle, u32* speed) {
  return locked<&smu_ppt_funcs::get_fan_speed_pwm>(handle_smu(handle), speed);
}
int pm_get_fan_speed_rpm(void* handle, u32* rpm) {
  return locked<&smu_ppt_funcs::get_fan_speed_rpm>(handle_smu(handle), rpm);
}

// The generic clock of a user-interface clock type; -1 for none.  The
// printer also knows the voltage-offset and CPU-clock sections.
int generic_clock(u32 type, bool printing) {
  switch (type) {
    case PP_SCLK: return SMU_SCLK;
    case PP_MCLK: return SMU_MCLK;
    case PP_PCIE: return SMU_PCIE;
    case PP_SOCCLK: return SMU_SOCCLK;
    case PP_FCLK: return SMU_FCLK;
    case PP_DCEFCLK: return SMU_DCEFCLK;
    case PP_VCLK: return SMU_VCLK;
    case PP_DCLK: return SMU_DCLK;
    case OD_SCLK: return SMU_OD_SCLK;
    case OD_MCLK: return SMU_OD_MCLK;
    case OD_VDDC_CURVE: return SMU_OD_VDDC_CURVE;
    case OD_RANGE: return SMU_OD_RANGE;
    // The offset and CPU-clock sections can be shown but not forced: with `printing` false they
    // give -1, which pm_force_clock_level turns into -22.
    case OD_VDDGFX_OFFSET: return printing ? int(SMU_OD_VDDGFX_OFFSET) : -1;
    case OD_CCLK: return printing ? int(SMU_OD_CCLK) : -1;
    default: return -1;
  }
}

int pm_force_clock_level(void* handle, u32 type, u32 mask) {
  smu_context* smu = handle_smu(handle);
  // The type is checked before the state, so an unknown clock gives -22 even while the layer is
  // disabled.
  const int clk = generic_clock(type, false);
  if (clk < 0) return -EINVAL;
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // Clocks can be forced in the manual level alone; the caller has to switch to it first through
  // pm_force_performance_level.
  if (smu->smu_dpm.dpm_level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL) return -EINVAL;
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::force_clk_levels>(smu, u32(clk), mask);
  if (!r && !restoring(smu)) {
    smu_user_dpm_profile* p = &smu->user_dpm_profile;
    // Stored per generic clock for smu_restore_dpm_user_profile, which takes a mask of 0 as "not
    // forced".
    p->clk_mask[clk] = mask;
    // The memory, fabric and SOC clocks depend on each other: a resume
    // replays only the last one forced.
    if (!smu->adev->in_suspend) {
      const u32 fclk_soc = (1u << SMU_FCLK) | (1u << SMU_SOCCLK);
      // The memory clock takes precedence. Forcing it marks the fabric and SOC clocks as
      // dependent, and forcing one of those later does not change that, so a restore replays the
      // memory mask alone. If the fabric clock is forced without it, the memory and SOC clocks are
      // the ones marked and skipped.
      if (clk == SMU_MCLK)
        p->clk_dependency = fclk_soc;
      else if (clk == SMU_FCLK && p->clk_dependency != fclk_soc)
        p->clk_dependency = (1u << SMU_MCLK) | (1u << SMU_SOCCLK);
      else if (clk == SMU_SOCCLK && p->clk_dependency != fclk_soc)
        p->clk_dependency = (1u << SMU_MCLK) | (1u << SMU_FCLK);
    }
  }
  mutex_unlock(&smu->lock);
  return r;
}

int pm_print_clock_levels(void* handle, u32 type, char* buf) {
  const int clk = generic_clock(type, true);
  if (clk < 0) return -EINVAL;
  return locked<&smu_ppt_funcs::print_clk_levels>(handle_smu(handle), u32(clk), buf);
}

int pm_force_performance_level(void* handle, u32 level) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  if (no_dpm_context(smu)) return -EINVAL;
  mutex_lock(&smu->lock);
  // May rewrite `level`: a request to exit profiling becomes the level saved on entry. It
  // therefore has to run before smu_handle_task, which applies and stores the result.
  int r = smu_enable_umd_pstate(smu, &level);
  if (!r) r = smu_handle_task(smu, level, ZEDUVE_PP_TASK_READJUST_POWER_STATE);
  mutex_unlock(&smu->lock);
  // Leaving manual control forgets the forced clocks.
  if (!r && smu->smu_dpm.dpm_level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL) {
    memset(smu->user_dpm_profile.clk_mask, 0, sizeof(smu->user_dpm_profile.clk_mask));
    smu->user_dpm_profile.clk_dependency = 0;
  }
  return r;
}

// The scratch space a chip's sensor answer goes to before it is copied out:
// larger than any sensor's data.
constexpr u32 kSensorScratchBytes = 64;

// The layer's own answer for a sensor the chip left alone: bytes written
// into `out`, or -95 for a sensor it does not know.
int own_sensor(smu_context* smu, u32 sensor, u32* out) {
  // With no chip table at all a feature counts as enabled; with a table but an empty slot it
  // counts as disabled.
  const auto feature = [&](u32 f) {
    if (!smu->ppt_funcs) return true;
    return ppt_has<&smu_ppt_funcs::feature_is_enabled>(smu) && smu->ppt_funcs->feature_is_enabled(smu, f);
  };
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_VCE_POWER: out[0] = feature(SMU_FEATURE_DPM_VCE_BIT); return 4;
    case ZEDUVE_PP_SENSOR_UVD_POWER: out[0] = feature(SMU_FEATURE_DPM_UVD_BIT); return 4;
    // Scaled by 100 like the answers of dpm_clock: a standard clock of 1825 is reported as 182500.
    case ZEDUVE_PP_SENSOR_STABLE_PSTATE_SCLK: out[0] = smu->pstate_table.gfxclk_pstate.standard * 100; return 4;
    case ZEDUVE_PP_SENSOR_STABLE_PSTATE_MCLK: out[0] = smu->pstate_table.uclk_pstate.standard * 100; return 4;
    case ZEDUVE_PP_SENSOR_ENABLED_SMC_FEATURES_MASK: {
      // The mask is two 32-bit words, hence 8 bytes on success; a negative result is passed up as
      // the error.
      const int r = ppt<&smu_ppt_funcs::get_enabled_mask>(smu, out, 2u);
      return r ? r : 8;
    }
    case ZEDUVE_PP_SENSOR_MIN_FAN_RPM: out[0] = 0; return 4;
    case ZEDUVE_PP_SENSOR_VCN_POWER_STATE: out[0] = !smu->smu_power.power_gate.vcn_gated; return 4;
    default: return -EOPNOTSUPP;
  }
}

// The caller's `*size` bounds what is copied into `data`: an answer that
// does not fit is refused with -22 and nothing is written.
int pm_read_sensor(void* handle, u32 sensor, void* data, u32* size) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  if (!data || !size) return -EINVAL;
  // The chip writes here and not into the caller's memory, so an answer that turns out too long
  // can still be refused. Zeroing it keeps stale stack contents out of the copy.
  u32 scratch[kSensorScratchBytes / 4] = {};
  // Tells the chip how much room there is: the caller's size, capped at the 64 bytes of the
  // scratch buffer.
  u32 written = *size < kSensorScratchBytes ? *size : kSensorScratchBytes;
  mutex_lock(&smu->lock);
  int r = ppt_has<&smu_ppt_funcs::read_sensor>(smu) ? smu->ppt_funcs->read_sensor(smu, sensor, scratch, &written)
                                                     : -EOPNOTSUPP;
  // A chip error or a missing slot leads to own_sensor, whose result replaces both the code and
  // the length. A sensor neither side knows ends as -95 with a length of 0.
  if (r) {
    const int own = own_sensor(smu, sensor, scratch);
    r = own < 0 ? own : 0;
    written = own < 0 ? 0 : u32(own);
  }
  mutex_unlock(&smu->lock);
  // For example, a caller with 4 bytes who asks for the 8-byte feature mask gets -22 and a size of
  // 0, and `data` is not touched.
  if (!r && (written > *size || written > kSensorScratchBytes)) {
    *size = 0;
    return -EINVAL;
  }
  memcpy(data, scratch, written);
  *size = written;
  return r;
}

u32 pm_get_performance_level(void* handle) {
  smu_context* smu = handle_smu(handle);
  // Errors travel through the unsigned result, so a caller has to read it as a signed number to
  // recognise them.
  if (smu_disabled(smu)) return u32(-EOPNOTSUPP);
  if (no_dpm_context(smu)) return u32(-EINVAL);
  mutex_lock(&smu->lock);
  const u32 level = smu->smu_dpm.dpm_level;
  mutex_unlock(&smu->lock);
  return level;
}

u32 pm_get_current_power_state(void* handle) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return u32(-EOPNOTSUPP);
  mutex_lock(&smu->lock);
  const u32 state = ppt_has<&smu_ppt_funcs::get_current_power_state>(smu)
                        ? u32(smu->ppt_funcs->get_current_power_state(smu))
                        : 0;
  mutex_unlock(&smu->lock);
  return state;
}

// Reports a single default state whatever the chip; the handle is not used, so this works while
// the layer is disabled.
int pm_get_pp_num_states(void*, pp_states_info* data) {
  if (!data) return -EINVAL;
  memset(data, 0, sizeof(*data));
  data->nums = 1;
  data->states[0] = POWER_STATE_TYPE_DEFAULT;
  return 0;
}

int pm_get_pp_table(void* handle, char** table) {
  smu_context* smu = handle_smu(handle);
  smu_table_context* t = &smu->smu_table;
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // There is no table to show before the chip has set one up or the user has loaded one.
  if (!t->power_play_table && !t->hardcode_pptable) return -EINVAL;
  mutex_lock(&smu->lock);
  *table = static_cast<char*>(t->hardcode_pptable ? t->hardcode_pptable : t->power_play_table);
  // The result is the table's size in bytes, while `*table` points at the layer's own memory, not
  // at a copy. The caller must not free it.
  const int size = int(t->power_play_table_size);
  mutex_unlock(&smu->lock);
  return size;
}

// A user's replacement table: kept in the user-table buffer (a larger table
// than the buffer holds gets a new one), then the layer restarts on it.
int pm_set_pp_table(void* handle, const char* buf, size_t size) {
  smu_context* smu = handle_smu(handle);
  smu_table_context* t = &smu->smu_table;
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  if (!buf) return -EINVAL;
  // The first two bytes hold the table's own length, low byte first, and must equal `size`. For
  // 2612 bytes, or 0x0A34, they are 0x34 and 0x0A. This also limits a table to 0xffff bytes, and
  // the test for 2 comes first so that both bytes can be read.
  if (size < 2 || size > 0xffff || (u8(buf[0]) | u32(u8(buf[1])) << 8) != size) {
    SMU_ERR("pp table size not matched !");
    return -EIO;
  }
  mutex_lock(&smu->lock);
  if (!t->hardcode_pptable || size > t->hardcode_pptable_size) {
    // The new buffer is allocated before the old one is given up, so running out of memory leaves
    // the current table in use.
    void* fresh = kzalloc(size, GFP_KERNEL);
    if (!fresh) {
      mutex_unlock(&smu->lock);
      return -ENOMEM;
    }
    memcpy(fresh, buf, size);
    void* old = t->hardcode_pptable;
    t->hardcode_pptable = fresh;
    t->hardcode_pptable_size = u32(size);
    kfree(old);
  } else {
    // A table that fits reuses the buffer. hardcode_pptable_size is not lowered, because it
    // records the capacity and not the length in use.
    memcpy(t->hardcode_pptable, buf, size);
  }
  // Must follow the swap above: the active pointer may still refer to the buffer just freed.
  t->power_play_table = t->hardcode_pptable;
  t->power_play_table_size = u32(size);
  // Tells smu_disable_dpms, which runs inside the reset, to take the branch for a custom table. It
  // is cleared afterwards whether or not the reset worked.
  smu->uploading_custom_pp_table = true;
  const int r = smu_reset(smu);
  if (r) SMU_INFO("smu reset failed, ret = %d", r);
  smu->uploading_custom_pp_table = false;
  mutex_unlock(&smu->lock);
  return r;
}

int pm_switch_power_profile(void* handle, u32 type, bool en) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // Keeps `type` inside the priority table and refuses the custom profile, which is set through
  // another operation.
  if (type >= PP_SMC_POWER_PROFILE_CUSTOM) return -EINVAL;
  mutex_lock(&smu->lock);
  // The profile's priority is its bit. With the starting maps and mask 1, enabling type 2 gives
  // mask 5, so index 2 is chosen; disabling it returns to mask 1 and index 0.
  const u32 bit = 1u << smu->workload_prority[type];
  if (en)
    smu->workload_mask |= bit;
  else
    smu->workload_mask &= ~bit;
  const u32 workload = smu->workload_setting[workload_index(smu->workload_mask)];
  const u32 level = smu->smu_dpm.dpm_level;
  // The mask is updated in these two levels as well, so the choice takes effect at a later
  // adjustment, once the level has changed.
  if (level != ZEDUVE_DPM_FORCED_LEVEL_MANUAL && level != ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM &&
      ppt_has<&smu_ppt_funcs::set_power_profile_mode>(smu)) {
    long input = long(workload);
    (void)smu->ppt_funcs->set_power_profile_mode(smu, &input, 0);
  }
  mutex_unlock(&smu->lock);
  return 0;
}

int pm_dispatch_tasks(void* handle, u32 task_id, u32*) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  // Passes the current level, so the task re-applies the state without changing the level.
  const int r = smu_handle_task(smu, smu->smu_dpm.dpm_level, task_id);
  mutex_unlock(&smu->lock);
  return r;
}

int pm_load_firmware(void* handle) {
  smu_context* smu = handle_smu(handle);
  if (!smu->pm_enabled) return -EOPNOTSUPP;
  // With the PSP as loader there is nothing to do here, and that counts as success.
  if (smu->adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) return 0;
  int r;
  if ((r = ppt<&smu_ppt_funcs::load_microcode>(smu))) {
    SMU_ERR("Load microcode failed");
    return r;
  }
  if ((r = ppt<&smu_ppt_funcs::check_fw_status>(smu))) {
    SMU_ERR("SMC is not ready");
    return r;
  }
  return 0;
}

// Sends a block's gating request to its slot. smu->lock is not taken on this path; the VCN and
// JPEG cases rely on their gate locks. `gate` is the inverse of the `enable` those two expect,
// hence the negation.
int pm_set_powergating_by_smu(void* handle, u32 block_type, bool gate) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  const char* pg = gate ? "gate" : "ungate";
  int r;
  switch (block_type) {
    case DOV_IP_BLOCK_TYPE_GFX:
      if ((r = ppt<&smu_ppt_funcs::gfx_off_control>(smu, gate)))
        SMU_ERR("Failed to %s gfxoff!", gate ? "enable" : "disable");
      return r;
    case DOV_IP_BLOCK_TYPE_SDMA:
      if ((r = ppt<&smu_ppt_funcs::powergate_sdma>(smu, gate))) SMU_ERR("Failed to power %s SDMA!", pg);
      return r;
    case DOV_IP_BLOCK_TYPE_UVD:
    case DOV_IP_BLOCK_TYPE_VCN:
      if ((r = smu_dpm_set_vcn_enable(smu, !gate))) SMU_ERR("Failed to power %s VCN!", pg);
      return r;
    case DOV_IP_BLOCK_TYPE_JPEG:
      if ((r = smu_dpm_set_jpeg_enable(smu, !gate))) SMU_ERR("Failed to power %s JPEG!", pg);
      return r;
    default: SMU_ERR("Unsupported block type!"); return -EINVAL;
  }
}

int pm_set_power_limit(void* handle, u32 limit) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  int r;
  // Such a limit is not compared with max_power_limit and not recorded for resume. Without the
  // slot the value falls through to the next test as a plain, very large number.
  if ((limit >> 24) && ppt_has<&smu_ppt_funcs::set_power_limit>(smu)) {
    // A limit type in the top byte: the chip reads it itself.
    r = smu->ppt_funcs->set_power_limit(smu, limit);
  } else if (limit > smu->max_power_limit) {
    SMU_ERR("New power limit (%d) is over the max allowed %d", int(limit), int(smu->max_power_limit));
    r = -EINVAL;
  } else {
    // A request for 0 means "put the current limit back", and it is that limit which gets
    // recorded.
    if (!limit) limit = smu->current_power_limit;
    r = ppt<&smu_ppt_funcs::set_power_limit>(smu, limit);
    if (!r && !restoring(smu)) smu->user_dpm_profile.power_limit = limit;
  }
  mutex_unlock(&smu->lock);
  return r;
}

int pm_get_power_limit(void* handle, u32* limit, u32 level, u32 type) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  if (!limit) return -EINVAL;
  // Range checks on the enum values: FAST is the last type and MAX the last level accepted.
  if (type > PP_PWR_TYPE_FAST || level > PP_PWR_LIMIT_MAX) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  int r = 0;
  if (type == PP_PWR_TYPE_FAST) {
    r = ppt<&smu_ppt_funcs::get_ppt_limit>(smu, limit, u32(PP_PWR_TYPE_FAST), level);
  } else if (level == PP_PWR_LIMIT_DEFAULT) {
    *limit = smu->default_power_limit;
  } else if (level == PP_PWR_LIMIT_MAX) {
    *limit = smu->max_power_limit;
  } else {
    // The listed chips are asked afresh, which also refreshes the cached value; for the others the
    // cached limit is the answer. Null is passed for the default and maximum, so those slots must
    // accept it.
    switch (smu->adev->asic_type) {
      case CHIP_DERARERIZ:
      case CHIP_ROROZE_ZARUZOR:
      case CHIP_DARA_ZUDIVEVO:
      case CHIP_REDIZAV_UZUVIVEZ:
      case CHIP_DORIV_UROV:
        r = ppt<&smu_ppt_funcs::get_power_limit>(smu, &smu->current_power_limit, static_cast<u32*>(nullptr),
                                                 static_cast<u32*>(nullptr));
        break;
      default: break;
    }
    if (!r) *limit = smu->current_power_limit;
  }
  mutex_unlock(&smu->lock);
  return r;
}

int pm_get_power_profile_mode(void* handle, char* buf) {
  return locked<&smu_ppt_funcs::get_power_profile_mode>(handle_smu(handle), buf);
}

// The chip's answer is not passed on.
int pm_set_power_profile_mode(void* handle, long* input, u32 size) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  (void)locked<&smu_ppt_funcs::set_power_profile_mode>(smu, input, size);
  return 0;
}

int pm_odn_edit_dpm_table(void* handle, u32 type, long* input, u32 size) {
  return locked<&smu_ppt_funcs::od_edit_dpm_table>(handle_smu(handle), type, input, size);
}

int pm_set_mp1_state(void* handle, u32 state) {
  smu_context* smu = handle_smu(handle);
  // Tests pm_enabled alone, so the state can still be set while dpm_enabled is off, as during
  // suspend or a reset.
  if (!smu->pm_enabled) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::set_mp1_state>(smu, state);
  mutex_unlock(&smu->lock);
  return r;
}

int pm_gfx_state_change_set(void* handle, u32 state) {
  smu_context* smu = handle_smu(handle);
  // No enabled test here: the change goes to the chip in whatever state the layer is.
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::gfx_state_change_set>(smu, state);
  mutex_unlock(&smu->lock);
  return r;
}

// The lowest or highest frequency of `clk` in 10 kHz; 0 when it cannot be
// read (a disabled layer included: the slot answers a clock, not an error).
u32 dpm_clock(smu_context* smu, u32 clk, bool low) {
  if (smu_disabled(smu)) return 0;
  u32 freq = 0;
  // The helper takes the mutex itself, so it must not be held here. A null pointer marks the bound
  // that is not wanted.
  const int r = low ? smu_get_dpm_freq_range(smu, clk, &freq, nullptr) : smu_get_dpm_freq_range(smu, clk, nullptr, &freq);
  return r ? 0 : freq * 100;
}
u32 pm_get_sclk(void* handle, bool low) { return dpm_clock(handle_smu(handle), SMU_GFXCLK, low); }
u32 pm_get_mclk(void* handle, bool low) { return dpm_clock(handle_smu(handle), SMU_UCLK, low); }

int pm_display_configuration_change(void* handle, const zeduve_pp_display_configuration* cfg) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // Just the deep-sleep clock of the record is used, divided by 100 as in smu_smc_hw_setup.
  if (!cfg) return -EINVAL;
  mutex_lock(&smu->lock);
  (void)ppt<&smu_ppt_funcs::set_min_dcef_deep_sleep>(smu, cfg->min_dcef_deep_sleep_set_clk / 100);
  mutex_unlock(&smu->lock);
  return 0;
}

int pm_get_clock_by_type_with_latency(void* handle, u32 type, void* clocks) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // Reports success without writing to `clocks`, so a caller should clear that buffer beforehand.
  if (!ppt_has<&smu_ppt_funcs::get_clock_by_type_with_latency>(smu)) return 0;
  u32 clk;
  switch (type) {
    case zeduve_pp_disp_clock: clk = SMU_DISPCLK; break;
    case zeduve_pp_sys_clock: clk = SMU_GFXCLK; break;
    case zeduve_pp_mem_clock: clk = SMU_MCLK; break;
    case zeduve_pp_dcef_clock: clk = SMU_DCEFCLK; break;
    default: SMU_ERR("Invalid clock type!"); return -EINVAL;
  }
  mutex_lock(&smu->lock);
  const int r = smu->ppt_funcs->get_clock_by_type_with_latency(smu, clk, clocks);
  mutex_unlock(&smu->lock);
  return r;
}

int pm_display_clock_voltage_request(void* handle, void* clock) {
  return locked<&smu_ppt_funcs::display_clock_voltage_request>(handle_smu(handle), clock);
}
int pm_enable_mgpu_fan_boost(void* handle) {
  return locked<&smu_ppt_funcs::enable_mgpu_fan_boost>(handle_smu(handle));
}
// Uses the same slot that smu_smc_hw_setup calls with 0 during bring-up; this replaces that 0 with
// the real count.
int pm_set_active_display_count(void* handle, u32 count) {
  return locked<&smu_ppt_funcs::init_display_count>(handle_smu(handle), count);
}
int pm_set_min_deep_sleep_dcefclk(void* handle, u32 clk) {
  return locked<&smu_ppt_funcs::set_min_dcef_deep_sleep>(handle_smu(handle), clk);
}

int pm_get_asic_baco_capability(void* handle, bool* cap) {
  smu_context* smu = handle_smu(handle);
  if (!cap) return -EINVAL;
  *cap = false;
  // With power management off the answer is "not capable" and no error.
  if (!smu->pm_enabled) return 0;
  mutex_lock(&smu->lock);
  if (ppt_has<&smu_ppt_funcs::baco_is_support>(smu)) *cap = smu->ppt_funcs->baco_is_support(smu);
  mutex_unlock(&smu->lock);
  return 0;
}

int pm_set_asic_baco_state(void* handle, int state) {
  smu_context* smu = handle_smu(handle);
  if (!smu->pm_enabled) return -EOPNOTSUPP;
  // Other values are refused first, so that below anything but IN can be taken as OUT.
  if (state != BACO_STATE_IN && state != BACO_STATE_OUT) return -EINVAL;
  mutex_lock(&smu->lock);
  const int r = state == BACO_STATE_IN ? ppt<&smu_ppt_funcs::baco_enter>(smu) : ppt<&smu_ppt_funcs::baco_exit>(smu);
  mutex_unlock(&smu->lock);
  if (r) SMU_ERR("Failed to %s BACO state!", state == BACO_STATE_IN ? "enter" : "exit");
  return r;
}

int pm_get_ppfeature_status(void* handle, char* buf) {
  return locked<&smu_ppt_funcs::get_pp_feature_mask>(handle_smu(handle), buf);
}
int pm_set_ppfeature_status(void* handle, u64 mask) {
  return locked<&smu_ppt_funcs::set_pp_feature_mask>(handle_smu(handle), mask);
}

int pm_asic_reset_mode_2(void* handle) {
  smu_context* smu = handle_smu(handle);
  if (!smu->pm_enabled) return -EOPNOTSUPP;
  // A chip without the reset must not report one that never happened.
  if (!ppt_has<&smu_ppt_funcs::mode2_reset>(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::mode2_reset>(smu);
  mutex_unlock(&smu->lock);
  if (r) SMU_ERR("Mode2 reset failed!");
  return r;
}

int pm_set_df_cstate(void* handle, u32 state) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  if (!ppt_has<&smu_ppt_funcs::set_df_cstate>(smu)) return 0;
  mutex_lock(&smu->lock);
  const int r = smu->ppt_funcs->set_df_cstate(smu, state);
  mutex_unlock(&smu->lock);
  if (r) SMU_ERR("[SetDfCstate] failed!");
  return r;
}

int pm_set_xgmi_pstate(void* handle, u32 pstate) {
  // The message is logged for a disabled layer too, since its -95 comes back the same way.
  const int r = locked<&smu_ppt_funcs::set_xgmi_pstate>(handle_smu(handle), pstate);
  if (r) SMU_ERR("Failed to set XGMI pstate!");
  return r;
}

// A positive result is the size of the metrics and a negative one an error, which is why an empty
// slot has to give -95 and not 0.
long pm_get_gpu_metrics(void* handle, void** table) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  if (!ppt_has<&smu_ppt_funcs::get_gpu_metrics>(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  const long size = smu->ppt_funcs->get_gpu_metrics(smu, table);
  mutex_unlock(&smu->lock);
  return size;
}

int pm_set_watermarks_for_clock_ranges(void* handle, void* ranges) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // Watermarks switched off on purpose: the request is accepted and dropped.
  if (smu->disable_watermark) return 0;
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::set_watermarks_table>(smu, ranges);
  mutex_unlock(&smu->lock);
  return r;
}

int pm_display_disable_memory_clock_switch(void* handle, bool disable) {
  smu_context* smu = handle_smu(handle);
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // Unlike most operations here, an empty slot is an error, because the display code must know
  // that clock switching was not stopped.
  if (!ppt_has<&smu_ppt_funcs::display_disable_memory_clock_switch>(smu)) return -EINVAL;
  mutex_lock(&smu->lock);
  const int r = smu->ppt_funcs->display_disable_memory_clock_switch(smu, disable);
  mutex_unlock(&smu->lock);
  return r;
}

int pm_get_max_sustainable_clocks_by_dc(void* handle, void* max_clocks) {
  return locked<&smu_ppt_funcs::get_max_sustainable_clocks_by_dc>(handle_smu(handle), max_clocks);
}
int pm_get_uclk_dpm_states(void* handle, u32* clocks_in_khz, u32* num_states) {
  return locked<&smu_ppt_funcs::get_uclk_dpm_states>(handle_smu(handle), clocks_in_khz, num_states);
}
int pm_get_dpm_clock_table(void* handle, void* clock_table) {
  return locked<&smu_ppt_funcs::get_dpm_clock_table>(handle_smu(handle), clock_table);
}

// Works while the layer is disabled, since the pool lives from software init to software fini.
// Without a pool it succeeds with a null address and a size of 0.
int pm_get_smu_prv_buffer_details(void* handle, void** addr, size_t* size) {
  smu_context* smu = handle_smu(handle);
  if (!addr || !size) return -EINVAL;
  *addr = nullptr;
  *size = 0;
  mutex_lock(&smu->lock);
  const smu_table* pool = &smu->smu_table.memory_pool;
  if (pool->bo) {
    *addr = pool->cpu_addr;
    *size = size_t(pool->size);
  }
  mutex_unlock(&smu->lock);
  return 0;
}

}  // namespace

// smu_early_init hands this table to the device together with the context as pp_handle, which is
// the `handle` each entry receives. Most entries check the state and take the mutex themselves, so
// they must not be called with smu->lock held.
constexpr zeduve_pm_funcs swsmu_pm_funcs = {
    .set_fan_control_mode = pm_set_fan_control_mode,
    .get_fan_control_mode = pm_get_fan_control_mode,
    .set_fan_speed_pwm = pm_set_fan_speed_pwm,
    .get_fan_speed_pwm = pm_get_fan_speed_pwm,
    .force_clock_level = pm_force_clock_level,
    .print_clock_levels = pm_print_clock_levels,
    .force_performance_level = pm_force_performance_level,
    .read_sensor = pm_read_sensor,
    .get_performance_level = pm_get_performance_level,
    .get_current_power_state = pm_get_current_power_state,
    .get_fan_speed_rpm = pm_get_fan_speed_rpm,
    .set_fan_speed_rpm = pm_set_fan_speed_rpm,
    .get_pp_num_states = pm_get_pp_num_states,
    .get_pp_table = pm_get_pp_table,
    .set_pp_table = pm_set_pp_table,
    .switch_power_profile = pm_switch_power_profile,
    .dispatch_tasks = pm_dispatch_tasks,
    .load_firmware = pm_load_firmware,
    .set_powergating_by_smu = pm_set_powergating_by_smu,
    .set_power_limit = pm_set_power_limit,
    .get_power_limit = pm_get_power_limit,
    .get_power_profile_mode = pm_get_power_profile_mode,
    .set_power_profile_mode = pm_set_power_profile_mode,
    .odn_edit_dpm_table = pm_odn_edit_dpm_table,
    .set_mp1_state = pm_set_mp1_state,
    .gfx_state_change_set = pm_gfx_state_change_set,
    .get_sclk = pm_get_sclk,
    .get_mclk = pm_get_mclk,
    .display_configuration_change = pm_display_configuration_change,
    .get_clock_by_type_with_latency = pm_get_clock_by_type_with_latency,
    .display_clock_voltage_request = pm_display_clock_voltage_request,
    .enable_mgpu_fan_boost = pm_enable_mgpu_fan_boost,
    .set_active_display_count = pm_set_active_display_count,
    .set_min_deep_sleep_dcefclk = pm_set_min_deep_sleep_dcefclk,
    .get_asic_baco_capability = pm_get_asic_baco_capability,
    .set_asic_baco_state = pm_set_asic_baco_state,
    .get_ppfeature_status = pm_get_ppfeature_status,
    .set_ppfeature_status = pm_set_ppfeature_status,
    .asic_reset_mode_2 = pm_asic_reset_mode_2,
    .set_df_cstate = pm_set_df_cstate,
    .set_xgmi_pstate = pm_set_xgmi_pstate,
    .get_gpu_metrics = pm_get_gpu_metrics,
    .set_watermarks_for_clock_ranges = pm_set_watermarks_for_clock_ranges,
    .display_disable_memory_clock_switch = pm_display_disable_memory_clock_switch,
    .get_max_sustainable_clocks_by_dc = pm_get_max_sustainable_clocks_by_dc,
    .get_uclk_dpm_states = pm_get_uclk_dpm_states,
    .get_dpm_clock_table = pm_get_dpm_clock_table,
    .get_smu_prv_buffer_details = pm_get_smu_prv_buffer_details,
};

// --- Direct entry points --------------------------------------------------------------

int smu_get_gfxoff_status(zeduve_device* adev, u32* value) {
  smu_context* smu = &adev->smu;
  // The tests run from left to right, so an older chip is refused before its table is looked at.
  if (!smu_asic_uses_swsmu(adev) || !ppt_has<&smu_ppt_funcs::get_gfx_off_status>(smu) || !value) return -EINVAL;
  *value = smu->ppt_funcs->get_gfx_off_status(smu);
  return 0;
}

int smu_write_watermarks_table(smu_context* smu) {
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  // The null pointer stands for "no new ranges", so the chip's slot must accept null here as well
  // as a real table.
  const int r = ppt<&smu_ppt_funcs::set_watermarks_table>(smu, static_cast<void*>(nullptr));
  mutex_unlock(&smu->lock);
  return r;
}

int smu_set_light_sbr(smu_context* smu, bool enable) {
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::set_light_sbr>(smu, enable);
  mutex_unlock(&smu->lock);
  return r;
}

int smu_wait_for_event(zeduve_device* adev, u32 event, u64 event_arg) {
  smu_context* smu = &adev->smu;
  if (!ppt_has<&smu_ppt_funcs::wait_for_event>(smu)) return -EINVAL;
  // The mutex is held for the whole wait, so other operations that need it block until the event
  // arrives or the chip gives up.
  mutex_lock(&smu->lock);
  const int r = smu->ppt_funcs->wait_for_event(smu, event, event_arg);
  mutex_unlock(&smu->lock);
  return r;
}

int smu_allow_xgmi_power_down(smu_context* smu, bool en) {
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  if (!ppt_has<&smu_ppt_funcs::allow_xgmi_power_down>(smu)) return 0;
  mutex_lock(&smu->lock);
  const int r = smu->ppt_funcs->allow_xgmi_power_down(smu, en);
  mutex_unlock(&smu->lock);
  if (r) SMU_ERR("[AllowXgmiPowerDown] failed!");
  return r;
}

int smu_set_ac_dc(smu_context* smu) {
  if (smu_disabled(smu)) return -EOPNOTSUPP;
  // The board signals the power source by itself, so no message to the firmware is needed.
  if (smu->dc_controlled_by_gpio) return 0;
  const bool ac = smu->adev->pm.ac_power;
  mutex_lock(&smu->lock);
  // The slot takes 0 for mains and 1 for battery.
  const int r = ppt<&smu_ppt_funcs::set_power_source>(smu, ac ? 0u : 1u);
  mutex_unlock(&smu->lock);
  if (r) SMU_ERR("Failed to switch to %s mode!", ac ? "AC" : "DC");
  return r;
}

bool smu_mode1_reset_is_support(smu_context* smu) {
  // Asks pm_enabled and not dpm_enabled, so a reset path can still query this after the features
  // went down. A missing slot means no support.
  if (!smu->pm_enabled) return false;
  mutex_lock(&smu->lock);
  const bool yes = ppt_has<&smu_ppt_funcs::mode1_reset_is_support>(smu) && smu->ppt_funcs->mode1_reset_is_support(smu);
  mutex_unlock(&smu->lock);
  return yes;
}

bool smu_mode2_reset_is_support(smu_context* smu) {
  if (!smu->pm_enabled) return false;
  mutex_lock(&smu->lock);
  const bool yes = ppt_has<&smu_ppt_funcs::mode2_reset_is_support>(smu) && smu->ppt_funcs->mode2_reset_is_support(smu);
  mutex_unlock(&smu->lock);
  return yes;
}

int smu_mode1_reset(smu_context* smu) {
  // Allowed while dpm_enabled is off, because a reset may be needed just when the features are not
  // running.
  if (!smu->pm_enabled) return -EOPNOTSUPP;
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::mode1_reset>(smu);
  mutex_unlock(&smu->lock);
  return r;
}

int smu_get_dpm_freq_range(smu_context* smu, u32 clk_type, u32* min, u32* max) {
  // Either bound may be left out, but not both, and the chip's slot has to cope with one null
  // pointer. The layer's state is not tested here; dpm_clock does that before it calls.
  if (!min && !max) return -EINVAL;
  mutex_lock(&smu->lock);
  const int r = ppt_has<&smu_ppt_funcs::get_dpm_ultimate_freq>(smu)
                    ? smu->ppt_funcs->get_dpm_ultimate_freq(smu, clk_type, min, max)
                    : -ENOTSUPP;
  mutex_unlock(&smu->lock);
  return r;
}

int smu_set_soft_freq_range(smu_context* smu, u32 clk_type, u32 min, u32 max) {
  mutex_lock(&smu->lock);
  // The range is passed on unchecked against the order of `min` and `max`; the chip's slot decides
  // what it accepts.
  const int r = ppt<&smu_ppt_funcs::set_soft_freq_limited_range>(smu, clk_type, min, max);
  mutex_unlock(&smu->lock);
  return r;
}

bool smu_feature_is_cclk_dpm_enabled(smu_context* smu) {
  // Chips before the first one in the table do not have this feature. A missing table counts as
  // enabled, as in own_sensor.
  if (smu->adev->asic_type < CHIP_VOVUDARU) return false;
  if (!smu->ppt_funcs) return true;
  return ppt_has<&smu_ppt_funcs::feature_is_enabled>(smu) &&
         smu->ppt_funcs->feature_is_enabled(smu, SMU_FEATURE_CCLK_DPM_BIT);
}

// For callers outside the layer. The init, suspend and resume hooks call the slot directly,
// because a restart from pm_set_pp_table already holds this mutex.
int smu_set_gfx_cgpg(smu_context* smu, bool enable) {
  mutex_lock(&smu->lock);
  const int r = ppt<&smu_ppt_funcs::set_gfx_cgpg>(smu, enable);
  mutex_unlock(&smu->lock);
  return r;
}

int smu_enable_umd_pstate(smu_context* smu, u32* level) {
  zeduve_device* adev = smu->adev;
  smu_dpm_context* d = &smu->smu_dpm;
  if (no_dpm_context(smu)) return -EINVAL;
  // Just the crossing between normal and profiling levels matters. Moving from one profiling level
  // to another takes neither branch, so the level saved on entry is kept.
  const bool in_profiling = d->dpm_level & kProfilingLevels, to_profiling = *level & kProfilingLevels;
  const auto stable_pstate = [&](bool enter) {
    if (adev->asic_funcs && adev->asic_funcs->update_umd_stable_pstate) adev->asic_funcs->update_umd_stable_pstate(adev, enter);
  };
  if (!in_profiling && to_profiling) {
    // Remembered for PROFILE_EXIT. The current level is not changed here; smu_handle_task stores
    // the new one afterwards.
    d->saved_dpm_level = d->dpm_level;
    d->enable_umd_pstate = true;
    (void)ppt<&smu_ppt_funcs::gpo_control>(smu, false);
    // Gating and the sleep states are switched off so that the clocks stay steady while profiling.
    // The branch for leaving undoes these steps in the reverse order.
    zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_PG_STATE_UNGATE);
    zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_CG_STATE_UNGATE);
    (void)ppt<&smu_ppt_funcs::gfx_ulv_control>(smu, false);
    (void)ppt<&smu_ppt_funcs::deep_sleep_control>(smu, false);
    stable_pstate(true);
  } else if (in_profiling && !to_profiling) {
    // Exit names no level of its own, so the saved one is put into the caller's variable: entering
    // from AUTO and then asking for exit gives AUTO. Another normal level is taken as it stands.
    if (*level == ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT) *level = d->saved_dpm_level;
    d->enable_umd_pstate = false;
    stable_pstate(false);
    (void)ppt<&smu_ppt_funcs::deep_sleep_control>(smu, true);
    (void)ppt<&smu_ppt_funcs::gfx_ulv_control>(smu, true);
    zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_CG_STATE_GATE);
    zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_PG_STATE_GATE);
    (void)ppt<&smu_ppt_funcs::gpo_control>(smu, true);
  }
  return 0;
}

}  // namespace orv
