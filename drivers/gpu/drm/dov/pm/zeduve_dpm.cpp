// The power-management wrappers: the checks, locking and bookkeeping shared
// by every power manager, in front of the manager's `zeduve_pm_funcs` slots.
// Without a manager (no table, or no slot) each answers its default.
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"

#include <type_traits>

#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// The manager's slot, or null when there is no manager or no such slot.
template <auto Slot>
auto slot(zeduve_device* adev) {
  using Fn = std::remove_cvref_t<decltype(zeduve_pm_funcs{}.*Slot)>;
  // Fn{} is a null function pointer, so a missing table and an empty slot look the same to the
  // wrappers. remove_cvref_t strips the reference and const that the member access adds, which
  // leaves a plain pointer type for both arms.
  return adev->pp_funcs ? adev->pp_funcs->*Slot : Fn{};
}

// The software SMU manages this device.
bool is_swsmu(zeduve_device* adev) { return adev->pp_funcs && smu_asic_uses_swsmu(adev); }

const char* enable_text(bool enable) { return enable ? "enable" : "disable"; }

}  // namespace

u32 zeduve_dpm_get_sclk(zeduve_device* adev, bool low) {
  auto fn = slot<&zeduve_pm_funcs::get_sclk>(adev);
  return fn ? fn(adev->pp_handle, low) : 0;
}

u32 zeduve_dpm_get_mclk(zeduve_device* adev, bool low) {
  auto fn = slot<&zeduve_pm_funcs::get_mclk>(adev);
  return fn ? fn(adev->pp_handle, low) : 0;
}

// Skips a block already in the wanted state, otherwise asks the manager and records the outcome.
// The caller must not hold pm.lock, because the UVD and VCE cases take it here.
int zeduve_dpm_set_powergating_by_smu(zeduve_device* adev, u32 block_type, bool gate) {
  // block_type indexes pwr_state below, so the bound has to come first.
  if (block_type >= ZEDUVE_PM_BLOCK_COUNT) return -EINVAL;
  const u32 wanted = gate ? POWER_STATE_OFF : POWER_STATE_ON;
  // POWER_STATE_UNKNOWN equals neither wanted value, so the first request for a block in that
  // state is never skipped.
  if (adev->pm.pwr_state[block_type] == wanted) return 0;
  auto fn = slot<&zeduve_pm_funcs::set_powergating_by_smu>(adev);
  int r = 0;
  switch (block_type) {
    case DOV_IP_BLOCK_TYPE_GMC:
    case DOV_IP_BLOCK_TYPE_GFX:
    case DOV_IP_BLOCK_TYPE_SDMA:
    case DOV_IP_BLOCK_TYPE_ACP:
    case DOV_IP_BLOCK_TYPE_VCN:
    case DOV_IP_BLOCK_TYPE_JPEG:
      if (fn) r = fn(adev->pp_handle, block_type, gate);
      break;
    case DOV_IP_BLOCK_TYPE_UVD:
    case DOV_IP_BLOCK_TYPE_VCE:
      // For these two blocks the manager is called with pm.lock held, the lock that also guards
      // the legacy UVD and VCE flags. The cases above call it without the lock.
      if (fn) {
        mutex_lock(&adev->pm.lock);
        r = fn(adev->pp_handle, block_type, gate);
        mutex_unlock(&adev->pm.lock);
      }
      break;
    // Other block types have no call to make; r stays 0 and the wanted state is still recorded.
    default: break;
  }
  // Recorded only on success, so the same request after a failure reaches the manager again
  // instead of being skipped. A missing slot also counts as success.
  if (!r) adev->pm.pwr_state[block_type] = wanted;
  return r;
}

int zeduve_dpm_baco_enter(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::set_asic_baco_state>(adev);
  return fn ? fn(adev->pp_handle, BACO_STATE_IN) : -ENOENT;
}

int zeduve_dpm_baco_exit(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::set_asic_baco_state>(adev);
  return fn ? fn(adev->pp_handle, BACO_STATE_OUT) : -ENOENT;
}

// A full round trip through one slot. If entry fails, its error is returned and no exit is
// attempted; otherwise the result is that of the exit.
int zeduve_dpm_baco_reset(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::set_asic_baco_state>(adev);
  if (!fn) return -ENOENT;
  const int r = fn(adev->pp_handle, BACO_STATE_IN);
  return r ? r : fn(adev->pp_handle, BACO_STATE_OUT);
}

bool zeduve_dpm_is_baco_supported(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::get_asic_baco_capability>(adev);
  // A BACO entry during S3 would leave the device without the state the
  // resume path expects.
  if (!fn || adev->in_s3) return false;
  // Starts as false so that a manager which succeeds without writing an answer reads as
  // unsupported. An error from the call gives false too.
  bool cap = false;
  return fn(adev->pp_handle, &cap) ? false : cap;
}

int zeduve_dpm_set_mp1_state(zeduve_device* adev, u32 mp1_state) {
  auto fn = slot<&zeduve_pm_funcs::set_mp1_state>(adev);
  return fn ? fn(adev->pp_handle, mp1_state) : 0;
}

int zeduve_dpm_mode2_reset(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::asic_reset_mode_2>(adev);
  return fn ? fn(adev->pp_handle) : -ENOENT;
}

bool zeduve_dpm_is_mode1_reset_supported(zeduve_device* adev) {
  // The device's smu member is passed on only after is_swsmu confirms that the software SMU is the
  // manager; the short circuit keeps that order.
  return is_swsmu(adev) && smu_mode1_reset_is_support(&adev->smu);
}

int zeduve_dpm_mode1_reset(zeduve_device* adev) {
  return is_swsmu(adev) ? smu_mode1_reset(&adev->smu) : -EOPNOTSUPP;
}

int zeduve_dpm_switch_power_profile(zeduve_device* adev, u32 type, bool en) {
  // An SR-IOV virtual function reports success without asking the manager, so callers need no
  // special case for it.
  if (zeduve_sriov_vf(adev)) return 0;
  auto fn = slot<&zeduve_pm_funcs::switch_power_profile>(adev);
  return fn ? fn(adev->pp_handle, type, en) : 0;
}

int zeduve_dpm_set_xgmi_pstate(zeduve_device* adev, u32 pstate) {
  auto fn = slot<&zeduve_pm_funcs::set_xgmi_pstate>(adev);
  return fn ? fn(adev->pp_handle, pstate) : 0;
}

int zeduve_dpm_set_df_cstate(zeduve_device* adev, u32 cstate) {
  auto fn = slot<&zeduve_pm_funcs::set_df_cstate>(adev);
  return fn ? fn(adev->pp_handle, cstate) : 0;
}

int zeduve_dpm_allow_xgmi_power_down(zeduve_device* adev, bool en) {
  // Success without the software SMU, unlike mode 1 reset, which answers -EOPNOTSUPP there.
  return is_swsmu(adev) ? smu_allow_xgmi_power_down(&adev->smu, en) : 0;
}

int zeduve_dpm_enable_mgpu_fan_boost(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::enable_mgpu_fan_boost>(adev);
  return fn ? fn(adev->pp_handle) : 0;
}

int zeduve_dpm_set_clockgating_by_smu(zeduve_device* adev, u32 msg_id) {
  auto fn = slot<&zeduve_pm_funcs::set_clockgating_by_smu>(adev);
  return fn ? fn(adev->pp_handle, msg_id) : 0;
}

int zeduve_dpm_smu_i2c_bus_access(zeduve_device* adev, bool acquire) {
  auto fn = slot<&zeduve_pm_funcs::smu_i2c_bus_access>(adev);
  return fn ? fn(adev->pp_handle, acquire) : -EOPNOTSUPP;
}

int zeduve_dpm_read_sensor(zeduve_device* adev, u32 sensor, void* data, u32* size) {
  if (!data || !size) return -EINVAL;
  auto fn = slot<&zeduve_pm_funcs::read_sensor>(adev);
  return fn ? fn(adev->pp_handle, sensor, data, size) : -EINVAL;
}

// SI parts record the request in the legacy state and recompute the clocks; all other families go
// through power gating. Nothing is returned, so a gating failure shows only in the log.
void zeduve_dpm_enable_uvd(zeduve_device* adev, bool enable) {
  if (adev->family == ZEDUVE_FAMILY_SI) {
    mutex_lock(&adev->pm.lock);
    adev->pm.dpm.uvd_active = enable;
    // Enabling also selects the UVD power state. Disabling clears just uvd_active and leaves the
    // wanted state as it is.
    if (enable) adev->pm.dpm.state = POWER_STATE_TYPE_INTERNAL_UVD;
    mutex_unlock(&adev->pm.lock);
    // Runs after the flags are set and pm.lock is released, so the recompute starts from the new
    // values.
    zeduve_pm_compute_clocks(adev);
    return;
  }
  // Enabling means not gating, hence the inversion: enable true asks for gate false, recorded as
  // POWER_STATE_ON.
  const int r = zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_UVD, !enable);
  if (r) DRM_ERROR("Dpm %s uvd failed, ret = %d. \n", enable_text(enable), r);
  // Wide decodes on RERADO need the north-bridge pstate held off.
  // Only powerkit's handle carries the switch.
  if (adev->asic_type == CHIP_RERADO && adev->uvd.decode_image_width >= 3840 && adev->pp_funcs == &pk::pp_dpm_funcs)
    pk::pp_update_nbdpm_pstate(adev->pp_handle, !enable, true);
}

// Same split as for UVD, but on SI parts enabling resets vce_level to 0 and leaves the wanted
// power state alone.
void zeduve_dpm_enable_vce(zeduve_device* adev, bool enable) {
  if (adev->family == ZEDUVE_FAMILY_SI) {
    mutex_lock(&adev->pm.lock);
    adev->pm.dpm.vce_active = enable;
    if (enable) adev->pm.dpm.vce_level = 0;
    mutex_unlock(&adev->pm.lock);
    zeduve_pm_compute_clocks(adev);
    return;
  }
  const int r = zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_VCE, !enable);
  if (r) DRM_ERROR("Dpm %s vce failed, ret = %d. \n", enable_text(enable), r);
}

void zeduve_dpm_enable_jpeg(zeduve_device* adev, bool enable) {
  const int r = zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_JPEG, !enable);
  if (r) DRM_ERROR("Dpm %s jpeg failed, ret = %d. \n", enable_text(enable), r);
}

// A manager without a load slot counts as loaded. The version is copied from pm.fw_version, not
// from the load call; smu_version may be null, and it is left untouched when loading fails.
int zeduve_pm_load_smu_firmware(zeduve_device* adev, u32* smu_version) {
  if (auto fn = slot<&zeduve_pm_funcs::load_firmware>(adev)) {
    const int r = fn(adev->pp_handle);
    if (r) {
      printk(KERN_ERR "smu firmware loading failed\n");
      return r;
    }
  }
  if (smu_version) *smu_version = adev->pm.fw_version;
  return 0;
}

void zeduve_pm_compute_clocks(zeduve_device* adev) {
  // While DPM is off, callers such as the SI UVD and VCE paths have still stored their request;
  // only the recompute is skipped.
  if (!adev->dpm_enabled) return;
  zeduve_dpm_change_power_state_locked(adev);
}

void zeduve_pm_print_power_states(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::print_power_state>(adev);
  // Both the operation and the state array are needed: num_ps is the bound for ps, and the array
  // is absent until something has filled it.
  if (!fn || !adev->pm.dpm.ps) return;
  for (int i = 0; i < adev->pm.dpm.num_ps; ++i) fn(adev->pp_handle, &adev->pm.dpm.ps[i]);
}

void zeduve_pm_acpi_event_handler(zeduve_device* adev) {
  if (!adev->dpm_enabled) return;
  mutex_lock(&adev->pm.lock);
  adev->pm.ac_power = false;   // OrvaleOS reports no external power supply
  // The flag is stored first and passed on under the same lock, so the manager is given the value
  // just recorded. The software SMU is told separately, after the lock is released.
  if (auto fn = slot<&zeduve_pm_funcs::enable_bapm>(adev)) fn(adev->pp_handle, adev->pm.ac_power);
  mutex_unlock(&adev->pm.lock);
  if (is_swsmu(adev)) (void)smu_set_ac_dc(&adev->smu);
}

// Chooses between the thermal state and the user's state, stores the choice under pm.lock and
// recomputes the clocks. The work item is embedded in the device, which is how container_of finds
// it, so the device must outlive any queued work.
void zeduve_dpm_thermal_work_handler(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, pm.dpm.thermal.work);
  if (!adev->dpm_enabled) return;
  u32 dpm_state = POWER_STATE_TYPE_INTERNAL_THERMAL;
  int temp = 0;
  // Passed by pointer because the sensor call takes the buffer size in and gives the bytes written
  // back.
  u32 size = sizeof(temp);
  auto fn = slot<&zeduve_pm_funcs::read_sensor>(adev);
  const int r = fn ? fn(adev->pp_handle, ZEDUVE_PP_SENSOR_GPU_TEMP, &temp, &size) : -EINVAL;
  // A working sensor decides by temperature: with min_temp 90000, a reading of 85000 returns to
  // the user's state, while 90000 itself stays thermal. Without a reading, the direction of the
  // last thermal event decides instead. If neither clears it, the thermal state chosen above
  // stands.
  if (!r) {
    if (temp < adev->pm.dpm.thermal.min_temp) dpm_state = adev->pm.dpm.user_state;
  } else if (adev->pm.dpm.thermal.high_to_low) {
    dpm_state = adev->pm.dpm.user_state;
  }
  mutex_lock(&adev->pm.lock);
  // The flag and the wanted state change under one lock hold, so code that takes pm.lock never
  // sees one without the other.
  adev->pm.dpm.thermal_active = dpm_state == POWER_STATE_TYPE_INTERNAL_THERMAL;
  adev->pm.dpm.state = dpm_state;
  mutex_unlock(&adev->pm.lock);
  zeduve_pm_compute_clocks(adev);
}

u32 zeduve_pm_forced_level(zeduve_device* adev) {
  auto fn = slot<&zeduve_pm_funcs::get_performance_level>(adev);
  // A manager that cannot answer gives a negative error number in the
  // level word: no level is forced then.
  const u32 level = fn ? fn(adev->pp_handle) : 0;
  // An error such as -22 arrives as 0xFFFFFFEA, which is negative once read as int. The defined
  // levels are single bits up to 0x200, so none of them is mistaken for an error.
  return int(level) < 0 ? 0 : level;
}

}  // namespace orv
