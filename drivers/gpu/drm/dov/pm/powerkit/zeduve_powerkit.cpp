// The powerkit IP block and the power-management operations of its front
// end.  Every operation checks the handle, serialises on
// "&hwmgr->smu_lock" and forwards to one back-end slot or to the core.
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

namespace {

// Owns the life of the one pp_hwmgr record of a device and offers the driver its power-management
// calls on it. Early init creates the record and publishes it as adev->pp_handle together with
// pp_dpm_funcs; late fini frees it and clears the handle. In between, callers pass the handle back
// as a void pointer. A typical call tests the handle, pm_en and the back-end slot, then takes
// smu_lock and looks at changing state such as dpm_level under it. A few calls skip pm_en or the
// lock, and their error values differ, so each must be read on its own.
inline constexpr u32 PROFILE_MODE_MASK = PP_LEVEL_PROFILE_STANDARD | PP_LEVEL_PROFILE_MIN_SCLK |
                                         PP_LEVEL_PROFILE_MIN_MCLK | PP_LEVEL_PROFILE_PEAK;

// Each call site keeps its own rate-limit state.
#define PP_NOT_IMPLEMENTED(name) printk_ratelimited("\0016zeduve: %s was not implemented.\n", name)

inline pp_hwmgr* H(void* handle) { return static_cast<pp_hwmgr*>(handle); }

// Holds smu_lock until the enclosing scope ends, so early returns release it too. The mutex is not
// recursive: code running under it must not call another operation that takes it. Copying is
// deleted because a copy would unlock a second time.
struct locked {
  pp_hwmgr* h;
  explicit locked(pp_hwmgr* hw) : h(hw) { mutex_lock(&h->smu_lock); }
  ~locked() { mutex_unlock(&h->smu_lock); }
  locked(const locked&) = delete;
  locked& operator=(const locked&) = delete;
};

// --- IP block -------------------------------------------------------------

int pp_early_init(zeduve_device* adev) {
  if (!adev) return -EINVAL;
  auto* hwmgr = static_cast<pp_hwmgr*>(kzalloc(sizeof(pp_hwmgr), GFP_KERNEL));
  if (!hwmgr) return -ENOMEM;
  hwmgr->adev = adev;
  hwmgr->not_vf = !zeduve_sriov_vf(adev);
  hwmgr->device = zeduve_cgs_create_device(adev);
  mutex_init(&hwmgr->smu_lock, "&hwmgr->smu_lock");
  mutex_init(&hwmgr->msg_lock, "&hwmgr->msg_lock");
  adev->pp_handle = hwmgr;
  hwmgr->chip_family = adev->family;
  hwmgr->chip_id = adev->asic_type;
  hwmgr->feature_mask = adev->pm.pp_feature;
  hwmgr->display_config = &adev->pm.pm_display_cfg;
  adev->pp_funcs = &pp_dpm_funcs;
  return hwmgr_early_init(hwmgr) ? -EINVAL : 0;
}

// Finishes start-up under the lock, then sets up the optional private SMU buffer with the lock
// dropped. A buffer that cannot be created or announced is logged but does not stop the driver,
// hence the return of 0 on each path.
int pp_late_init(zeduve_device* adev) {
  pp_hwmgr* hwmgr = H(adev->pp_handle);
  if (hwmgr && hwmgr->pm_en) {
    locked l(hwmgr);
    hwmgr_handle_task(hwmgr, ZEDUVE_PP_TASK_COMPLETE_INIT, nullptr);
  }
  const u32 size = adev->pm.smu_prv_buffer_size;
  if (size == 0) return 0;
  u64 gpu_addr = 0;
  void* cpu_addr = nullptr;
  if (zeduve_bo_create_kernel(adev, size, 4096, ZEDUVE_GEM_DOMAIN_GTT, &adev->pm.smu_prv_buffer, &gpu_addr,
                              &cpu_addr)) {
    adev->pm.smu_prv_buffer = nullptr;
    DRM_ERROR("zeduve: failed to create smu prv buffer\n");
    return 0;
  }
  const pp_hwmgr_funcs* f = hwmgr ? hwmgr->hwmgr_funcs : nullptr;
  if (f && f->notify_smu_buffer_address &&
      f->notify_smu_buffer_address(hwmgr, u32(reinterpret_cast<uintptr_t>(cpu_addr)), 0, u32(gpu_addr),
                                   u32(gpu_addr >> 32), size) == 0)
    return 0;
  // The buffer is kept only if the back end accepted its address. The null pointer tells
  // pp_late_fini and pp_get_smu_prv_buffer_details that there is none.
  zeduve_bo_free_kernel(&adev->pm.smu_prv_buffer, nullptr, nullptr);
  adev->pm.smu_prv_buffer = nullptr;
  DRM_ERROR("zeduve: failed to notify SMU buffer address\n");
  return 0;
}

int pp_sw_init(zeduve_device* adev) {
  const int r = hwmgr_sw_init(H(adev->pp_handle));
  // The SMU manager's start loaded the SMC image before a later step
  // failed; the block's teardown, which releases it, passes a block whose
  // software init failed.
  if (r) {
    release_firmware(adev->pm.fw);
    adev->pm.fw = nullptr;
  }
  return r;
}

// The software state goes first, the firmware image after it. Clearing the pointer keeps a later
// release from touching the same image again; release_firmware ignores null.
int pp_sw_fini(zeduve_device* adev) {
  hwmgr_sw_fini(H(adev->pp_handle));
  release_firmware(adev->pm.fw);
  adev->pm.fw = nullptr;
  return 0;
}

int pp_hw_init(zeduve_device* adev) {
  const int ret = hwmgr_hw_init(H(adev->pp_handle));
  if (ret) printk("\0013zeduve: powerkit hw init failed\n");
  return ret;
}

int pp_hw_fini(zeduve_device* adev) {
  hwmgr_hw_fini(H(adev->pp_handle));
  return 0;
}

void pp_late_fini(zeduve_device* adev) {
  // Done before the test for a record, because the buffer belongs to the device and may exist
  // without one.
  if (adev->pm.smu_prv_buffer) zeduve_bo_free_kernel(&adev->pm.smu_prv_buffer, nullptr, nullptr);
  pp_hwmgr* hwmgr = H(adev->pp_handle);
  if (!hwmgr) return;
  // This is the copy made by pp_dpm_set_pp_table. pp_table_image may point into it, so it must
  // live as long as the record is in use.
  kfree(hwmgr->user_pp_table);
  hwmgr->user_pp_table = nullptr;
  // The CGS handle belongs to the record and goes with it.
  if (hwmgr->device) zeduve_cgs_destroy_device(hwmgr->device);
  kfree(hwmgr);
  // No operation may reach the freed record through the device.
  adev->pp_handle = nullptr;
}

int pp_suspend(zeduve_device* adev) { return hwmgr_suspend(H(adev->pp_handle)); }
int pp_resume(zeduve_device* adev) { return hwmgr_resume(H(adev->pp_handle)); }
bool pp_is_idle(zeduve_device*) { return false; }
int pp_wait_for_idle(zeduve_device*) { return 0; }
int pp_soft_reset(zeduve_device*) { return 0; }
// Requests aimed at this block itself change nothing. Gating of other blocks through the SMU
// arrives by pp_set_powergating_by_smu and pp_set_clockgating_by_smu.
int pp_set_clockgating_state(zeduve_device*, dov_clockgating_state) { return 0; }
int pp_set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

// --- Power-management operations -------------------------------------------

// The guard of most operations: the handle, then pm_en.
#define PP_GUARD(no_handle, pm_off)         \
  pp_hwmgr* hwmgr = H(handle);              \
  if (!hwmgr) return no_handle;             \
  if (!hwmgr->pm_en) return pm_off

// The back-end slot must be filled.
#define PP_SLOT(slot, name, empty)                                         \
  if (!hwmgr->hwmgr_funcs || !hwmgr->hwmgr_funcs->slot) {                  \
    PP_NOT_IMPLEMENTED(name);                                              \
    return empty;                                                          \
  }
// For slots whose absence is an ordinary case: nothing is logged. Like PP_SLOT it needs a local
// named hwmgr, from PP_GUARD or declared by hand, and it leaves the closing semicolon to the
// caller.
#define PP_SLOT_QUIET(slot, empty) \
  if (!hwmgr->hwmgr_funcs || !hwmgr->hwmgr_funcs->slot) return empty

// Returns 0 in every case, so a caller cannot tell from the result whether the mode was applied.
int pp_dpm_set_fan_control_mode(void* handle, u32 mode) {
  PP_GUARD(0, 0);
  PP_SLOT(set_fan_control_mode, __func__, 0);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_fan_control_mode(hwmgr, mode);
  return 0;
}

// A 0 can be the back end's answer or mean that there is no handle, no power management or no
// slot.
u32 pp_dpm_get_fan_control_mode(void* handle) {
  PP_GUARD(0, 0);
  PP_SLOT(get_fan_control_mode, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_fan_control_mode(hwmgr);
}

int pp_dpm_set_fan_speed_pwm(void* handle, u32 speed) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_fan_speed_pwm, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->set_fan_speed_pwm(hwmgr, speed);
}

// With the slot empty this returns 0 and leaves *speed as it was, whereas pp_dpm_get_fan_speed_rpm
// returns -EINVAL in that case.
int pp_dpm_get_fan_speed_pwm(void* handle, u32* speed) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(get_fan_speed_pwm, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_fan_speed_pwm(hwmgr, speed);
}

int pp_dpm_force_clock_level(void* handle, u32 type, u32 mask) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(force_clock_level, __func__, 0);
  locked l(hwmgr);
  // Single clock levels may be forced only in manual mode. The test sits under the lock because
  // pp_dpm_force_performance_level changes the level under the same lock.
  if (hwmgr->dpm_level != PP_LEVEL_MANUAL) return -EINVAL;
  return hwmgr->hwmgr_funcs->force_clock_level(hwmgr, type, mask);
}

int pp_dpm_print_clock_levels(void* handle, u32 type, char* buf) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(print_clock_levels, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->print_clock_levels(hwmgr, type, buf);
}

// Entering a profiling level ungates GFX; leaving it gates GFX again and
// brings back the level in force before.
void pp_dpm_en_umd_pstate(pp_hwmgr* hwmgr, u32* level) {
  zeduve_device* adev = hwmgr->adev;
  const bool was_profile = hwmgr->dpm_level & PROFILE_MODE_MASK;
  const bool is_profile = *level & PROFILE_MODE_MASK;
  // The old level is saved only on the way in from a non-profiling level. Going from manual to
  // peak to standard and then exiting therefore restores manual, not peak.
  if (!was_profile && is_profile) {
    hwmgr->saved_dpm_level = hwmgr->dpm_level;
    hwmgr->en_umd_pstate = true;
    if (adev) {
      zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_PG_STATE_UNGATE);
      zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_CG_STATE_UNGATE);
    }
  } else if (was_profile && !is_profile) {
    // PP_LEVEL_PROFILE_EXIT is not part of PROFILE_MODE_MASK, so it counts as leaving. It is a
    // request rather than a level and is replaced by the saved one; any other non-profiling level
    // is taken as given.
    if (*level == PP_LEVEL_PROFILE_EXIT) *level = hwmgr->saved_dpm_level;
    hwmgr->en_umd_pstate = false;
    if (adev) {
      // The reverse of the entry order: clocks are gated before power here, while entry ungates
      // power before clocks.
      zeduve_device_ip_set_clockgating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_CG_STATE_GATE);
      zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_GFX, DOV_PG_STATE_GATE);
    }
  }
}

int pp_dpm_force_performance_level(void* handle, u32 level) {
  PP_GUARD(-EINVAL, -EINVAL);
  // Asking for the level already in force ends here, without the lock or a new power-state
  // adjustment.
  if (level == hwmgr->dpm_level) return 0;
  locked l(hwmgr);
  // Must run before the request is stored, since it may rewrite `level` from the exit request to
  // the saved level.
  pp_dpm_en_umd_pstate(hwmgr, &level);
  hwmgr->request_dpm_level = level;
  // The task picks up request_dpm_level from the record, so the request has to be written first.
  // Its result is not passed to the caller.
  hwmgr_handle_task(hwmgr, ZEDUVE_PP_TASK_READJUST_POWER_STATE, nullptr);
  return 0;
}

int pp_dpm_get_sclk_od(void* handle) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(get_sclk_od, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_sclk_od(hwmgr);
}

int pp_dpm_set_sclk_od(void* handle, u32 value) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_sclk_od, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->set_sclk_od(hwmgr, value);
}

int pp_dpm_get_mclk_od(void* handle) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(get_mclk_od, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_mclk_od(hwmgr);
}

int pp_dpm_set_mclk_od(void* handle, u32 value) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_mclk_od, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->set_mclk_od(hwmgr, value);
}

inline constexpr u32 SENSOR_STABLE_PSTATE_SCLK = 18, SENSOR_STABLE_PSTATE_MCLK = 19, SENSOR_MIN_FAN_RPM = 21,
                     SENSOR_MAX_FAN_RPM = 22;

// Four sensors are answered from the record without the lock; they write one u32 to `value` and
// leave *size alone. The others go to the back end, which gets `size` as well.
int pp_dpm_read_sensor(void* handle, u32 sensor, void* value, u32* size) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!value) return -EINVAL;
  u32* out = static_cast<u32*>(value);
  switch (sensor) {
    case SENSOR_STABLE_PSTATE_SCLK: *out = hwmgr->pstate_sclk; return 0;
    case SENSOR_STABLE_PSTATE_MCLK: *out = hwmgr->pstate_mclk; return 0;
    case SENSOR_MIN_FAN_RPM: *out = hwmgr->thermal_controller.fan_min_rpm; return 0;
    case SENSOR_MAX_FAN_RPM: *out = hwmgr->thermal_controller.fan_max_rpm; return 0;
    default: break;
  }
  // Every back end fills the sensor slot; a record without one has none.
  if (!hwmgr->hwmgr_funcs || !hwmgr->hwmgr_funcs->read_sensor) return -EINVAL;
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->read_sensor(hwmgr, int(sensor), value, reinterpret_cast<int*>(size));
}

// Errors travel in an unsigned result: -EINVAL arrives as 0xFFFFFFEA, so callers have to compare
// against that value and not test for a negative number.
u32 pp_dpm_get_performance_level(void* handle) {
  PP_GUARD(u32(-EINVAL), u32(-EINVAL));
  locked l(hwmgr);
  return hwmgr->dpm_level;
}

u32 pp_dpm_get_current_power_state(void* handle) {
  PP_GUARD(u32(-EINVAL), u32(-EINVAL));
  locked l(hwmgr);
  // Before a state has been chosen there is nothing to classify. The test is made under the lock
  // so that the pointer is still the one used on the next line.
  if (!hwmgr->current_ps) return u32(-EINVAL);
  return pp_user_state_type(hwmgr->current_ps);
}

int pp_dpm_get_fan_speed_rpm(void* handle, u32* rpm) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT_QUIET(get_fan_speed_rpm, -EINVAL);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_fan_speed_rpm(hwmgr, rpm);
}

int pp_dpm_set_fan_speed_rpm(void* handle, u32 rpm) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_fan_speed_rpm, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->set_fan_speed_rpm(hwmgr, rpm);
}

// The output is cleared before the handle is examined, so a caller that ignores the error still
// sees a count of 0.
int pp_dpm_get_pp_num_states(void* handle, pp_states_info* data) {
  if (!data) return -EINVAL;
  memset(data, 0, sizeof(*data));
  pp_hwmgr* hwmgr = H(handle);
  if (!hwmgr || !hwmgr->pm_en || !hwmgr->ps) return -EINVAL;
  locked l(hwmgr);
  // The record holds 16 states; the count says how many of them it lists.
  const u32 n = hwmgr->num_ps < 16 ? hwmgr->num_ps : 16;
  data->nums = n;
  for (u32 i = 0; i < n; i++) {
    // States are ps_size bytes apart, which need not be sizeof(pp_power_state), so plain array
    // indexing would miss them. With a ps_size of 200, state 3 starts at byte 600.
    const auto* ps = reinterpret_cast<const pp_power_state*>(reinterpret_cast<const u8*>(hwmgr->ps) +
                                                             size_t(i) * hwmgr->ps_size);
    data->states[i] = pp_user_state_type(ps);
  }
  return 0;
}

// Returns the size as the result and hands out a pointer to the live image, not a copy. The caller
// must neither free nor write it, and a later pp_dpm_set_pp_table may change the bytes once the
// lock is released.
int pp_dpm_get_pp_table(void* handle, char** table) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!table || !hwmgr->pp_table_image) return -EINVAL;
  locked l(hwmgr);
  *table = reinterpret_cast<char*>(const_cast<u8*>(hwmgr->pp_table_image));
  return int(hwmgr->pp_table_image_size);
}

// Replaces the table and restarts the hardware side with it: hardware fini, hardware init, then
// the completing task, all under one hold of smu_lock. If one of these steps fails its code is
// returned, and the new table stays installed.
int pp_dpm_set_pp_table(void* handle, const char* buf, size_t size) {
  PP_GUARD(-EINVAL, -EINVAL);
  // The copy is as large as the first table: a longer replacement (or one
  // without a table to replace) is refused instead of overrunning it.
  if (!buf || !hwmgr->pp_table_image || size > hwmgr->pp_table_image_size) return -EINVAL;
  locked l(hwmgr);
  if (!hwmgr->user_pp_table) {
    // Starts from the current image, so an upload shorter than the table keeps the remaining
    // bytes: 100 bytes sent over a 1730-byte table leave bytes 100 to 1729 as they were. The copy
    // is made once and reused by later uploads, and pp_table_image_size does not change.
    hwmgr->user_pp_table = kmemdup(hwmgr->pp_table_image, hwmgr->pp_table_image_size, GFP_KERNEL);
    if (!hwmgr->user_pp_table) return -ENOMEM;
  }
  memcpy(hwmgr->user_pp_table, buf, size);
  // The switch must precede the hardware init below, so that whatever reads pp_table_image from
  // then on sees the uploaded table.
  hwmgr->pp_table_image = static_cast<const u8*>(hwmgr->user_pp_table);
  int ret = hwmgr_hw_fini(hwmgr);
  if (ret) return ret;
  ret = hwmgr_hw_init(hwmgr);
  if (ret) return ret;
  ret = hwmgr_handle_task(hwmgr, ZEDUVE_PP_TASK_COMPLETE_INIT, nullptr);
  if (ret) return ret;
  // The slot is optional. Where it exists it is called with false as the last step, after the new
  // table is in force.
  if (hwmgr->hwmgr_funcs && hwmgr->hwmgr_funcs->avfs_control) {
    ret = hwmgr->hwmgr_funcs->avfs_control(hwmgr, false);
    if (ret) return ret;
  }
  return 0;
}

// Keeps a mask of requested workloads, one bit per priority, and applies the highest. With bits 1
// and 3 set, index 3 is used; when the request at priority 3 ends, index 1 takes over.
int pp_dpm_switch_power_profile(void* handle, u32 type, bool en) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_power_profile_mode, __func__, -EINVAL);
  if (type >= u32(PP_WORKLOAD_TYPES)) return -EINVAL;
  locked l(hwmgr);
  const u32 p = hwmgr->workload_priority[type];
  // A shift by 32 or more is undefined for a 32-bit value, so a priority outside the mask leaves
  // it unchanged.
  if (p < 32) {
    if (en)
      hwmgr->workload_mask |= 1u << p;
    else
      hwmgr->workload_mask &= ~(1u << p);
  }
  // Stays 0 when no bit is set, which selects the setting at index 0.
  int index = 0;
  for (int bit = 31; bit >= 0; bit--)
    if (hwmgr->workload_mask & (1u << bit)) {
      index = bit;
      break;
    }
  // The mask has 32 bits but the settings are valid only below PP_WORKLOAD_TYPES, so a higher bit
  // falls back to entry 0 instead of indexing past them.
  if (index >= PP_WORKLOAD_TYPES) index = 0;
  long workload = long(hwmgr->workload_setting[index]);
  // Runs after the mask was updated; a refusal returns -EINVAL without sending the profile, and
  // the mask keeps the change.
  if (type == PP_SMC_POWER_PROFILE_COMPUTE && hwmgr->hwmgr_funcs->disable_power_features_for_compute_performance &&
      hwmgr->hwmgr_funcs->disable_power_features_for_compute_performance(hwmgr, en))
    return -EINVAL;
  // In manual mode the user's own profile stays in force. The mask is still kept up to date, so
  // the next switch outside manual mode counts this request.
  if (hwmgr->dpm_level != PP_LEVEL_MANUAL) hwmgr->hwmgr_funcs->set_power_profile_mode(hwmgr, &workload, 0);
  return 0;
}

// The index must be below both the count in use and the array's capacity. The pointer returned
// leads into the record, so it is valid only as long as the record is.
dov_vce_state* pp_dpm_get_vce_clock_state(void* handle, u32 idx) {
  pp_hwmgr* hwmgr = H(handle);
  if (!hwmgr || !hwmgr->pm_en || idx >= hwmgr->num_vce_states || idx >= u32(PP_MAX_VCE_STATES)) return nullptr;
  return reinterpret_cast<dov_vce_state*>(&hwmgr->vce_states[idx]);
}

int pp_dpm_dispatch_tasks(void* handle, u32 task_id, u32* user_state) {
  PP_GUARD(-EINVAL, -EINVAL);
  locked l(hwmgr);
  return hwmgr_handle_task(hwmgr, task_id, user_state);
}

// Does not ask for pm_en, so the SMU can be started with power management off. Errors from
// start_smu are all reported as -EINVAL.
int pp_dpm_load_fw(void* handle) {
  pp_hwmgr* hwmgr = H(handle);
  if (!hwmgr || !hwmgr->smumgr_funcs || !hwmgr->smumgr_funcs->start_smu) return -EINVAL;
  if (hwmgr->smumgr_funcs->start_smu(hwmgr)) {
    printk("\0013zeduve: fw load failed\n");
    return -EINVAL;
  }
  return 0;
}

// Adds no wait of its own; pp_dpm_load_fw reports the outcome of start_smu directly.
int pp_wait_for_fw_loading_complete(void*) { return 0; }

// Missing slots are logged and count as success, so a block that cannot be gated does not fail its
// caller. Of the back-end results, only the GFX one is passed on.
int pp_set_powergating_by_smu(void* handle, u32 block_type, bool gate) {
  pp_hwmgr* hwmgr = H(handle);
  if (!hwmgr) return 0;
  // SDMA is the one block type let through while power management is off.
  if (!hwmgr->pm_en && block_type != DOV_IP_BLOCK_TYPE_SDMA) return 0;
  const pp_hwmgr_funcs* f = hwmgr->hwmgr_funcs;
  switch (block_type) {
    case DOV_IP_BLOCK_TYPE_GMC:
      if (!f || !f->powergate_mmhub) {
        PP_NOT_IMPLEMENTED("pp_dpm_powergate_mmhub");
        return 0;
      }
      f->powergate_mmhub(hwmgr);
      return 0;
    case DOV_IP_BLOCK_TYPE_GFX:
      if (!f || !f->powergate_gfx) {
        PP_NOT_IMPLEMENTED("pp_dpm_powergate_gfx");
        return 0;
      }
      // Called without smu_lock. pp_dpm_force_performance_level changes GFX gating through the
      // device while it holds that lock, and a call that came back here would wait for a mutex its
      // own thread owns.
      return f->powergate_gfx(hwmgr, gate);
    case DOV_IP_BLOCK_TYPE_SDMA:
      if (!f || !f->powergate_sdma) {
        PP_NOT_IMPLEMENTED("pp_dpm_powergate_sdma");
        return 0;
      }
      f->powergate_sdma(hwmgr, gate);
      return 0;
    case DOV_IP_BLOCK_TYPE_UVD:
    case DOV_IP_BLOCK_TYPE_VCN:
      if (!f || !f->powergate_uvd) {
        PP_NOT_IMPLEMENTED("pp_dpm_powergate_uvd");
        return 0;
      } else {
        // The braces give the guard its own scope: the lock ends before the return, and the later
        // case labels do not jump past its initialisation.
        locked l(hwmgr);
        f->powergate_uvd(hwmgr, gate);
      }
      return 0;
    case DOV_IP_BLOCK_TYPE_VCE:
      if (!f || !f->powergate_vce) {
        PP_NOT_IMPLEMENTED("pp_dpm_powergate_vce");
        return 0;
      } else {
        locked l(hwmgr);
        f->powergate_vce(hwmgr, gate);
      }
      return 0;
    case DOV_IP_BLOCK_TYPE_ACP:
      if (!f || !f->powergate_acp) {
        PP_NOT_IMPLEMENTED("pp_dpm_powergate_acp");
        return 0;
      }
      f->powergate_acp(hwmgr, gate);
      return 0;
    default:
      return 0;
  }
}

int pp_set_clockgating_by_smu(void* handle, u32 msg_id) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(update_clock_gatings, __func__, 0);
  // The back end gets the address of this function's own copy of the message, so anything it
  // writes there does not reach the caller.
  return hwmgr->hwmgr_funcs->update_clock_gatings(hwmgr, &msg_id);
}

// The highest limit a user may set: the default, raised by the overdrive
// percentage when overdrive is allowed.
u32 pp_max_power_limit(const pp_hwmgr* hwmgr) {
  u32 max = hwmgr->default_power_limit;
  // A default of 200 with a percentage of 20 gives 200 * 120 / 100 = 240. The product is formed in
  // 64 bits, since a large default times the percentage could overflow 32, and the division comes
  // last to keep the precision.
  if (hwmgr->od_enabled) max = u32(u64(max) * (100 + hwmgr->tdp_od_limit) / 100);
  return max;
}

// A limit of 0 asks for the default. Values above pp_max_power_limit are refused, not clamped, and
// there is no lower bound here other than the replacement of 0.
int pp_set_power_limit(void* handle, u32 limit) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_power_limit, __func__, -EINVAL);
  if (limit == 0) limit = hwmgr->default_power_limit;
  if (limit > pp_max_power_limit(hwmgr)) return -EINVAL;
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_power_limit(hwmgr, limit);
  // Stored so that pp_get_power_limit can report the current limit; the 0 given for the default is
  // stored as the default's real value.
  hwmgr->power_limit = limit;
  return 0;
}

int pp_get_power_limit(void* handle, u32* limit, u32 which, u32 power_type) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!limit) return -EINVAL;
  // Only power type 0 is known. Another type, or a selector above 2, gives -EOPNOTSUPP rather than
  // -EINVAL, so a caller can tell an unsupported query from a bad argument.
  if (power_type != 0) return -EOPNOTSUPP;
  locked l(hwmgr);
  switch (which) {
    case 0: *limit = hwmgr->power_limit; return 0;
    case 1: *limit = hwmgr->default_power_limit; return 0;
    case 2: *limit = pp_max_power_limit(hwmgr); return 0;
    default: return -EOPNOTSUPP;
  }
}

int pp_get_power_profile_mode(void* handle, char* buf) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!buf) return -EINVAL;
  if (!hwmgr->hwmgr_funcs || !hwmgr->hwmgr_funcs->get_power_profile_mode) {
    PP_NOT_IMPLEMENTED(__func__);
    // The buffer must have room for 4096 bytes. Without a back-end routine the text is one empty
    // line and the result is its length, 1.
    return snprintf(buf, 4096, "\n");
  }
  return hwmgr->hwmgr_funcs->get_power_profile_mode(hwmgr, buf);
}

int pp_set_power_profile_mode(void* handle, long* input, u32 size) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_power_profile_mode, __func__, -EINVAL);
  locked l(hwmgr);
  // The opposite rule to pp_dpm_switch_power_profile: a profile chosen by the user is taken only
  // in manual mode, where the automatic switching does not send its own.
  if (hwmgr->dpm_level != PP_LEVEL_MANUAL) return -EINVAL;
  return hwmgr->hwmgr_funcs->set_power_profile_mode(hwmgr, input, size);
}

// An empty slot counts as success without a log entry. The slot is called without smu_lock, so a
// back end that shares state here has to serialise for itself.
int pp_set_fine_grain_clk_vol(void* handle, u32 type, long* input, u32 size) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT_QUIET(set_fine_grain_clk_vol, 0);
  return hwmgr->hwmgr_funcs->set_fine_grain_clk_vol(hwmgr, type, input, size);
}

int pp_odn_edit_dpm_table(void* handle, u32 type, long* input, u32 size) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(odn_edit_dpm_table, __func__, 0);
  return hwmgr->hwmgr_funcs->odn_edit_dpm_table(hwmgr, type, input, size);
}

// With power management off or no slot there is nothing to tell the back end, and the result is 0;
// only a missing handle is an error.
int pp_set_mp1_state(void* handle, u32 mp1_state) {
  PP_GUARD(-EINVAL, 0);
  PP_SLOT_QUIET(set_mp1_state, 0);
  return hwmgr->hwmgr_funcs->set_mp1_state(hwmgr, mp1_state);
}

int pp_smu_i2c_bus_access(void* handle, bool acquire) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(smu_i2c_bus_access, __func__, -EINVAL);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->smu_i2c_bus_access(hwmgr, acquire);
}

int pp_gfx_state_change_set(void* handle, u32 state) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(gfx_state_change, __func__, -EINVAL);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->gfx_state_change(hwmgr, state);
  return 0;
}

// Returns 0 for a missing handle, power management off or an empty slot, so 0 must not be taken
// for a real clock.
u32 pp_dpm_get_sclk(void* handle, bool low) {
  PP_GUARD(0, 0);
  PP_SLOT(get_sclk, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_sclk(hwmgr, low);
}

u32 pp_dpm_get_mclk(void* handle, bool low) {
  PP_GUARD(0, 0);
  PP_SLOT(get_mclk, __func__, 0);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_mclk(hwmgr, low);
}

int pp_display_configuration_change(void* handle, const zeduve_pp_display_configuration* cfg) {
  PP_GUARD(-EINVAL, -EINVAL);
  locked l(hwmgr);
  phm_store_dal_configuration_data(hwmgr, cfg);
  return 0;
}

int pp_get_display_power_level(void* handle, void* output) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!output) return -EINVAL;
  locked l(hwmgr);
  // `output` arrives untyped and must point to a phm_simple_clock_info. The display calls below
  // follow the same pattern, each with its own type, and the compiler cannot check what the caller
  // passes.
  return phm_get_dal_power_level(hwmgr, static_cast<phm_simple_clock_info*>(output));
}

// Gathers its answer from up to three core queries. The output is written only after the main one,
// phm_get_clock_info, has succeeded, so a failure leaves the caller's structure untouched.
int pp_get_current_clocks(void* handle, void* out) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!out) return -EINVAL;
  auto* clocks = static_cast<pp_clock_info*>(out);
  locked l(hwmgr);
  phm_simple_clock_info simple{};
  phm_get_dal_power_level(hwmgr, &simple);
  const u32 designation = phm_cap_enabled(hwmgr, phm_cap_power_containment) ? 1 : 0;
  // Without a current state a null is passed on, so the core routines are asked even before a
  // state has been chosen.
  const pp_hw_power_state* state = hwmgr->current_ps ? &hwmgr->current_ps->hardware : nullptr;
  phm_clock_info info{};
  if (phm_get_clock_info(hwmgr, state, &info, designation)) return -EINVAL;
  clocks->min_engine_clock = info.min_eng_clk;
  clocks->max_engine_clock = info.max_eng_clk;
  clocks->min_memory_clock = info.min_mem_clk;
  clocks->max_memory_clock = info.max_mem_clk;
  clocks->min_bus_bandwidth = info.min_bus_bandwidth;
  clocks->max_bus_bandwidth = info.max_bus_bandwidth;
  // The sleep clocks start out as the normal ones and are replaced below only if the shallow-sleep
  // query succeeds.
  clocks->max_engine_clock_in_sr = info.max_eng_clk;
  clocks->min_engine_clock_in_sr = info.min_eng_clk;
  // A level of 0, which is also what the zeroed structure holds if the query filled nothing in, is
  // reported as 8.
  clocks->max_clocks_state = simple.level ? simple.level : 8;
  phm_clock_info sleep{};
  if (phm_get_current_shallow_sleep_clocks(hwmgr, state, &sleep) == 0) {
    clocks->max_engine_clock_in_sr = sleep.max_eng_clk;
    clocks->min_engine_clock_in_sr = sleep.min_eng_clk;
  }
  return 0;
}

int pp_get_clock_by_type(void* handle, u32 type, void* clocks) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!clocks) return -EINVAL;
  locked l(hwmgr);
  return phm_get_clock_by_type(hwmgr, type, static_cast<zeduve_clock_list*>(clocks));
}

// `clocks` must point to a pp_clock_levels_with_latency here, and to a
// pp_clock_levels_with_voltage in the next routine; swapping the two would compile without
// complaint.
int pp_get_clock_by_type_with_latency(void* handle, u32 type, void* clocks) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!clocks) return -EINVAL;
  locked l(hwmgr);
  return phm_get_clock_by_type_with_latency(hwmgr, type, static_cast<pp_clock_levels_with_latency*>(clocks));
}

int pp_get_clock_by_type_with_voltage(void* handle, u32 type, void* clocks) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!clocks) return -EINVAL;
  locked l(hwmgr);
  return phm_get_clock_by_type_with_voltage(hwmgr, type, static_cast<pp_clock_levels_with_voltage*>(clocks));
}

int pp_set_watermarks_for_clocks_ranges(void* handle, void* ranges) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!ranges) return -EINVAL;
  locked l(hwmgr);
  return phm_set_watermarks_for_clocks_ranges(hwmgr, ranges);
}

int pp_display_clock_voltage_request(void* handle, void* clock) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!clock) return -EINVAL;
  locked l(hwmgr);
  return phm_display_clock_voltage_request(hwmgr, static_cast<pp_display_clock_request*>(clock));
}

int pp_get_display_mode_validation_clocks(void* handle, void* out) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!out) return -EINVAL;
  auto* clocks = static_cast<phm_simple_clock_info*>(out);
  // Level 8 is the answer unless the capability tested below lets the core overwrite it. In the
  // other case this is the one field written, so the caller has to set up the rest.
  clocks->level = 8;
  locked l(hwmgr);
  if (phm_cap_enabled(hwmgr, phm_cap_dynamic_patch_power_state)) return phm_get_max_high_clocks(hwmgr, clocks);
  return 0;
}

int pp_notify_smu_enable_pwe(void* handle) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(smus_notify_pwe, __func__, -EINVAL);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->smus_notify_pwe(hwmgr);
  return 0;
}

// Power management off and an empty slot are both treated as success, so the request can be made
// for every GPU without checking for support first.
int pp_enable_mgpu_fan_boost(void* handle) {
  PP_GUARD(-EINVAL, 0);
  PP_SLOT_QUIET(enable_mgpu_fan_boost, 0);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->enable_mgpu_fan_boost(hwmgr);
  return 0;
}

int pp_set_active_display_count(void* handle, u32 count) {
  PP_GUARD(-EINVAL, -EINVAL);
  locked l(hwmgr);
  return phm_set_active_display_count(hwmgr, count);
}

// An empty slot gives -EINVAL without a log entry, but once the back end is called the result is 0
// whatever it answers. The two routines after this one behave alike.
int pp_set_hard_min_dcefclk_by_freq(void* handle, u32 clock) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT_QUIET(set_hard_min_dcefclk_by_freq, -EINVAL);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_hard_min_dcefclk_by_freq(hwmgr, clock);
  return 0;
}

int pp_set_hard_min_fclk_by_freq(void* handle, u32 clock) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT_QUIET(set_hard_min_fclk_by_freq, -EINVAL);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_hard_min_fclk_by_freq(hwmgr, clock);
  return 0;
}

int pp_set_min_deep_sleep_dcefclk(void* handle, u32 clock) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT_QUIET(set_min_deep_sleep_dcefclk, -EINVAL);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_min_deep_sleep_dcefclk(hwmgr, clock);
  return 0;
}

// BACO does not need pm_en: it is a reset path.  It needs the chip's own
// power management (not a virtual function) and the setting left on.
int pp_get_asic_baco_capability(void* handle, bool* cap) {
  // Cleared before any test, so each early return, including the successful ones, leaves the
  // answer at false.
  if (cap) *cap = false;
  pp_hwmgr* hwmgr = H(handle);
  if (!hwmgr || !cap) return -EINVAL;
  if (!hwmgr->not_vf || zeduve_dpm_setting == 0) return 0;
  PP_SLOT_QUIET(get_asic_baco_capability, 0);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->get_asic_baco_capability(hwmgr, cap);
  return 0;
}

// Unlike the capability query this one needs pm_en. With it off, or with the slot empty, the
// result is 0 and *state keeps the caller's value.
int pp_get_asic_baco_state(void* handle, int* state) {
  PP_GUARD(-EINVAL, 0);
  if (!state) return -EINVAL;
  PP_SLOT_QUIET(get_asic_baco_state, 0);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->get_asic_baco_state(hwmgr, reinterpret_cast<u32*>(state));
  return 0;
}

// Returns 0 when the request is passed over on a virtual function, with the setting off or without
// a slot, so success does not prove that the state changed.
int pp_set_asic_baco_state(void* handle, int state) {
  pp_hwmgr* hwmgr = H(handle);
  if (!hwmgr) return -EINVAL;
  if (!hwmgr->not_vf || zeduve_dpm_setting == 0) return 0;
  PP_SLOT_QUIET(set_asic_baco_state, 0);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_asic_baco_state(hwmgr, u32(state));
  return 0;
}

int pp_get_ppfeature_status(void* handle, char* buf) {
  PP_GUARD(-EINVAL, -EINVAL);
  if (!buf) return -EINVAL;
  PP_SLOT(get_ppfeature_status, __func__, -EINVAL);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_ppfeature_status(hwmgr, buf);
}

int pp_set_ppfeature_status(void* handle, u64 ppfeature_masks) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(set_ppfeature_status, __func__, -EINVAL);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->set_ppfeature_status(hwmgr, ppfeature_masks);
}

int pp_asic_reset_mode_2(void* handle) {
  PP_GUARD(-EINVAL, -EINVAL);
  PP_SLOT(asic_reset, __func__, -EINVAL);
  locked l(hwmgr);
  // The fixed 2 picks the reset mode; the slot itself takes the mode as an argument.
  return hwmgr->hwmgr_funcs->asic_reset(hwmgr, 2);
}

// Succeeds quietly where power management is off or the back end has no such control, as does
// pp_set_xgmi_pstate.
int pp_set_df_cstate(void* handle, u32 state) {
  PP_GUARD(-EINVAL, 0);
  PP_SLOT_QUIET(set_df_cstate, 0);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_df_cstate(hwmgr, state);
  return 0;
}

int pp_set_xgmi_pstate(void* handle, u32 pstate) {
  PP_GUARD(-EINVAL, 0);
  PP_SLOT_QUIET(set_xgmi_pstate, 0);
  locked l(hwmgr);
  hwmgr->hwmgr_funcs->set_xgmi_pstate(hwmgr, pstate);
  return 0;
}

// Uses -EOPNOTSUPP for power management off and for an empty slot, so a caller can tell missing
// support from the -EINVAL of a missing handle. Otherwise the back end's result is returned as it
// is.
long pp_get_gpu_metrics(void* handle, void** table) {
  PP_GUARD(-EINVAL, -EOPNOTSUPP);
  PP_SLOT_QUIET(get_gpu_metrics, -EOPNOTSUPP);
  locked l(hwmgr);
  return hwmgr->hwmgr_funcs->get_gpu_metrics(hwmgr, table);
}

// Works without pm_en. When pp_late_init kept no buffer this still returns 0, with a null address
// and size 0, so callers have to look at the address as well as the result.
int pp_get_smu_prv_buffer_details(void* handle, void** addr, size_t* size) {
  pp_hwmgr* hwmgr = H(handle);
  if (!addr || !size) return -EINVAL;
  *addr = nullptr;
  *size = 0;
  if (!hwmgr || !hwmgr->adev) return -EINVAL;
  locked l(hwmgr);
  zeduve_device* adev = hwmgr->adev;
  if (adev->pm.smu_prv_buffer) {
    (void)zeduve_bo_kmap(adev->pm.smu_prv_buffer, addr);
    *size = adev->pm.smu_prv_buffer_size;
  }
  return 0;
}

#undef PP_GUARD
#undef PP_SLOT
#undef PP_SLOT_QUIET

}  // namespace

// Shared by the current-state and state-list queries, so both use the same codes. The label is
// looked at first: a boot state labelled 1 is reported as 2, and 10 appears only for boot states
// whose label is none of the three.
u32 pp_user_state_type(const pp_power_state* ps) {
  switch (ps->ui_label) {
    case 1: return 2;   // battery
    case 3: return 3;   // balanced
    case 5: return 4;   // performance
    default: return (ps->class_flags & PP_CLASS_BOOT) ? 10 : 0;
  }
}

// Stands outside pp_dpm_funcs and is called by name. It needs neither pm_en nor the lock, and a
// missing record or slot counts as success.
int pp_update_nbdpm_pstate(void* handle, bool allow, bool lock) {
  pp_hwmgr* hwmgr = H(handle);
  if (!hwmgr || !hwmgr->hwmgr_funcs || !hwmgr->hwmgr_funcs->update_nbdpm_pstate) return 0;
  return hwmgr->hwmgr_funcs->update_nbdpm_pstate(hwmgr, allow, lock);
}

// Null entries are stages this block has no work for. Creation in early_init pairs with late_fini,
// and sw_init with sw_fini, so resources taken in one belong in the other.
constexpr zeduve_ip_funcs pp_ip_funcs = {
    .name = "powerkit",
    .early_init = pp_early_init,
    .late_init = pp_late_init,
    .sw_init = pp_sw_init,
    .sw_fini = pp_sw_fini,
    .early_fini = nullptr,
    .hw_init = pp_hw_init,
    .hw_fini = pp_hw_fini,
    .late_fini = pp_late_fini,
    .suspend = pp_suspend,
    .resume = pp_resume,
    .is_idle = pp_is_idle,
    .wait_for_idle = pp_wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = pp_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = pp_set_clockgating_state,
    .set_powergating_state = pp_set_powergating_state,
    .get_clockgating_state = nullptr,
    .enable_umd_pstate = nullptr,
};

constexpr zeduve_ip_block_version pp_smu_ip_block = {DOV_IP_BLOCK_TYPE_SMC, 1, 0, 0, &pp_ip_funcs};

// pp_early_init stores the address of this table in the device, which is how the static functions
// above are reached from outside. The entries must keep the order of the struct's members, so a
// new one goes where its member stands, not at the end.
constexpr zeduve_pm_funcs pp_dpm_funcs = {
    .set_fan_control_mode = pp_dpm_set_fan_control_mode,
    .get_fan_control_mode = pp_dpm_get_fan_control_mode,
    .set_fan_speed_pwm = pp_dpm_set_fan_speed_pwm,
    .get_fan_speed_pwm = pp_dpm_get_fan_speed_pwm,
    .force_clock_level = pp_dpm_force_clock_level,
    .print_clock_levels = pp_dpm_print_clock_levels,
    .force_performance_level = pp_dpm_force_performance_level,
    .get_sclk_od = pp_dpm_get_sclk_od,
    .set_sclk_od = pp_dpm_set_sclk_od,
    .get_mclk_od = pp_dpm_get_mclk_od,
    .set_mclk_od = pp_dpm_set_mclk_od,
    .read_sensor = pp_dpm_read_sensor,
    .get_performance_level = pp_dpm_get_performance_level,
    .get_current_power_state = pp_dpm_get_current_power_state,
    .get_fan_speed_rpm = pp_dpm_get_fan_speed_rpm,
    .set_fan_speed_rpm = pp_dpm_set_fan_speed_rpm,
    .get_pp_num_states = pp_dpm_get_pp_num_states,
    .get_pp_table = pp_dpm_get_pp_table,
    .set_pp_table = pp_dpm_set_pp_table,
    .switch_power_profile = pp_dpm_switch_power_profile,
    .get_vce_clock_state = pp_dpm_get_vce_clock_state,
    .dispatch_tasks = pp_dpm_dispatch_tasks,
    .load_firmware = pp_dpm_load_fw,
    .wait_for_fw_loading_complete = pp_wait_for_fw_loading_complete,
    .set_powergating_by_smu = pp_set_powergating_by_smu,
    .set_clockgating_by_smu = pp_set_clockgating_by_smu,
    .set_power_limit = pp_set_power_limit,
    .get_power_limit = pp_get_power_limit,
    .get_power_profile_mode = pp_get_power_profile_mode,
    .set_power_profile_mode = pp_set_power_profile_mode,
    .set_fine_grain_clk_vol = pp_set_fine_grain_clk_vol,
    .odn_edit_dpm_table = pp_odn_edit_dpm_table,
    .set_mp1_state = pp_set_mp1_state,
    .smu_i2c_bus_access = pp_smu_i2c_bus_access,
    .gfx_state_change_set = pp_gfx_state_change_set,
    .get_sclk = pp_dpm_get_sclk,
    .get_mclk = pp_dpm_get_mclk,
    .display_configuration_change = pp_display_configuration_change,
    .get_display_power_level = pp_get_display_power_level,
    .get_current_clocks = pp_get_current_clocks,
    .get_clock_by_type = pp_get_clock_by_type,
    .get_clock_by_type_with_latency = pp_get_clock_by_type_with_latency,
    .get_clock_by_type_with_voltage = pp_get_clock_by_type_with_voltage,
    .set_watermarks_for_clocks_ranges = pp_set_watermarks_for_clocks_ranges,
    .display_clock_voltage_request = pp_display_clock_voltage_request,
    .get_display_mode_validation_clocks = pp_get_display_mode_validation_clocks,
    .notify_smu_enable_pwe = pp_notify_smu_enable_pwe,
    .enable_mgpu_fan_boost = pp_enable_mgpu_fan_boost,
    .set_active_display_count = pp_set_active_display_count,
    .set_hard_min_dcefclk_by_freq = pp_set_hard_min_dcefclk_by_freq,
    .set_hard_min_fclk_by_freq = pp_set_hard_min_fclk_by_freq,
    .set_min_deep_sleep_dcefclk = pp_set_min_deep_sleep_dcefclk,
    .get_asic_baco_capability = pp_get_asic_baco_capability,
    .get_asic_baco_state = pp_get_asic_baco_state,
    .set_asic_baco_state = pp_set_asic_baco_state,
    .get_ppfeature_status = pp_get_ppfeature_status,
    .set_ppfeature_status = pp_set_ppfeature_status,
    .asic_reset_mode_2 = pp_asic_reset_mode_2,
    .set_df_cstate = pp_set_df_cstate,
    .set_xgmi_pstate = pp_set_xgmi_pstate,
    .get_gpu_metrics = pp_get_gpu_metrics,
    .get_smu_prv_buffer_details = pp_get_smu_prv_buffer_details,
};

}  // namespace orv::pk
