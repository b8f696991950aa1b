// Zeda12 thermal and fan: the SMU firmware runs the fan itself; the driver
// programs the thermal alert range, hands the SMU its fan target
// temperature and reads the temperature and the fan speed.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z12.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

// Wraps the thermal registers and the SMU fan messages in small hooks that keep no state of their
// own. Starting the controller programs the alert range first and then sends the fan target found
// in the back end's SMC table, so that table has to be filled beforehand. Stopping it just clears
// the interrupt enables. The caller's range and the reported temperature are in millidegrees,
// while the registers hold whole degrees.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

constexpr u32 kFanModeManual = 1, kFanModeAuto = 2;

zeda12_hwmgr* be(pp_hwmgr* h) { return static_cast<zeda12_hwmgr*>(h->backend); }

u32 thm_read(pp_hwmgr* h, u32 off) {
  return soc15_rlc_rreg(h->adev, soc15_reg(h->adev, THM_HWIP, 0, 0, off), SOC15_RLC_PLAIN, THM_HWIP);
}
void thm_write(pp_hwmgr* h, u32 off, u32 v) {
  soc15_rlc_wreg(h->adev, soc15_reg(h->adev, THM_HWIP, 0, 0, off), v, SOC15_RLC_PLAIN, THM_HWIP);
}

}  // namespace

// Programs the alert range (degrees Celsius) from the caller's minimum and
// the table's shutdown temperature and enables the alert interrupts.
int zeda12_program_thermal_alert(pp_hwmgr* h, const phm_temperature_range* range, u32 shutdown_temp) {
  using namespace regs;
  if (!range) return -EINVAL;
  // Millidegrees become whole degrees: 25000 gives 25. Anything below 1000, negative values
  // included, gives 0, so the cast to unsigned never sees a negative number.
  const u32 low = range->t_min >= 1000 ? u32(range->t_min) / 1000 : 0;
  // The upper threshold is capped at 255, and a lower threshold above it is refused before any
  // register is touched.
  const u32 high = shutdown_temp < 255 ? shutdown_temp : 255;
  if (low > high) return -EINVAL;
  u32 v = thm_read(h, thm_z12_mmTHM_THERMAL_INT_CTRL);
  // The old fields are cleared first because the new values are ORed in; leftover bits would
  // otherwise mix with them. The trigger mask is cleared here and not set again.
  v &= ~(THM_INT_CTRL_DIG_THERM_INTH_MASK | THM_INT_CTRL_DIG_THERM_INTL_MASK | THM_INT_CTRL_THERM_TRIGGER_MASK |
         THM_INT_CTRL_THERM_INTH_EN | THM_INT_CTRL_MAX_IH_CREDIT_MASK);
  v |= high << THM_INT_CTRL_DIG_THERM_INTH_SHIFT | low << THM_INT_CTRL_DIG_THERM_INTL_SHIFT |
       THM_INT_CTRL_THERM_INTH_EN | 5u << THM_INT_CTRL_MAX_IH_CREDIT_SHIFT;
  thm_write(h, thm_z12_mmTHM_THERMAL_INT_CTRL, v);
  thm_write(h, thm_z12_mmTHM_THERMAL_INT_ENA,
            THM_INT_ENA_THERM_INTH_CLR | THM_INT_ENA_THERM_INTL_CLR | THM_INT_ENA_THERM_TRIGGER_CLR);
  return 0;
}

int zeda12_get_gpu_temperature(pp_hwmgr* h) {
  const u32 v = thm_read(h, regs::thm_z12_mmCG_MULT_THERMAL_STATUS);
  // The field holds whole degrees, so a reading of 65 is returned as 65000.
  return int((v & regs::THM_CTF_TEMP_MASK) >> regs::THM_CTF_TEMP_SHIFT) * 1000;
}

int zeda12_disable_thermal_alert(pp_hwmgr* h) {
  thm_write(h, regs::thm_z12_mmTHM_THERMAL_INT_ENA, 0);
  return 0;
}

int zeda12_stop_thermal_controller(pp_hwmgr* h) { return zeda12_disable_thermal_alert(h); }

int zeda12_get_fan_speed_info(pp_hwmgr*, void* info) {
  if (!info) return -EINVAL;
  auto* f = static_cast<zeda_fan_speed_info*>(info);
  *f = {};
  f->supports_rpm_read = f->supports_rpm_write = true;
  return 0;
}

// The SMU runs the fan: a requested mode changes nothing.
void zeda12_set_fan_control_mode(pp_hwmgr*, u32) {}

// Answers from the cached feature flag without asking the SMU, so the result is as fresh as the
// last update of that flag.
u32 zeda12_get_fan_control_mode(pp_hwmgr* h) {
  return be(h)->features[ZEDA12_FEATURE_FAN_CONTROL].enabled ? kFanModeAuto : kFanModeManual;
}

int zeda12_get_current_rpm(pp_hwmgr* h, u32* rpm) {
  if (!rpm) return -EINVAL;
  *rpm = 0;
  // The output was zeroed above, and whatever error the message returns is reported as -EINVAL.
  if (smum_send_msg_to_smc(h, ZEDA12_MSG_GetCurrentRpm, rpm)) {
    PK_WARN("Attempt to get current RPM from SMC Failed!");
    return -EINVAL;
  }
  return 0;
}

int zeda12_reset_fan_speed_to_default(pp_hwmgr*) { return 0; }

int zeda12_start_thermal_controller(pp_hwmgr* h, phm_temperature_range* range) {
  const auto* info = static_cast<const zeda12_pptable_info*>(h->pptable_info);
  const int ret = zeda12_program_thermal_alert(h, range, info ? info->software_shutdown_temp : 0);
  if (ret) return ret;
  // A failed alert setup returns before this point, so the SMU gets no new target in that case.
  const u32 target = get16(be(h)->smc_table, ZEDA12_SMC_FAN_TARGET_TEMPERATURE);
  if (smum_send_msg_to_smc_with_parameter(h, ZEDA12_MSG_SetFanTemperatureTarget, target, nullptr)) return -EINVAL;
  return 0;
}

}  // namespace orv::pk
