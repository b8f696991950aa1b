// Zeda20 power limit, thermal alert and fan control.  Unlike Zeda12 the
// driver can take the fan from the SMU: a manual PWM duty or target RPM is
// programmed into the THM fan registers after the SMC fan-control feature
// is switched off; automatic mode switches it back on.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z12.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

using namespace regs;
constexpr u32 kFanModeNone = 0, kFanModeManual = 1, kFanModeAuto = 2;

u32 thm_read(pp_hwmgr* h, u32 off) {
  return soc15_rlc_rreg(h->adev, soc15_reg(h->adev, THM_HWIP, 0, 0, off), SOC15_RLC_PLAIN, THM_HWIP);
}
void thm_write(pp_hwmgr* h, u32 off, u32 v) {
  soc15_rlc_wreg(h->adev, soc15_reg(h->adev, THM_HWIP, 0, 0, off), v, SOC15_RLC_PLAIN, THM_HWIP);
}
void thm_field(pp_hwmgr* h, u32 off, u32 mask, u32 v) { thm_write(h, off, (thm_read(h, off) & ~mask) | (v & mask)); }

zeda12_feature_record& fan_feature(pp_hwmgr* h) { return zeda20_backend(h)->features[ZEDA12_FEATURE_FAN_CONTROL]; }

// The SMC's own fan control is taken over only with microcode fan control.
bool smc_fan_control(pp_hwmgr* h) {
  return phm_cap_enabled(h, phm_cap_microcode_fan_control) && fan_feature(h).supported;
}

int switch_fan_feature(pp_hwmgr* h, bool on) {
  zeda12_feature_record& f = fan_feature(h);
  if (!f.supported) return 0;
  const int ret = zeda20_enable_smc_features(h, on, u32(f.feature_bit), u32(f.feature_bit >> 32));
  if (ret) {
    PK_WARN(on ? "Enable FAN CONTROL feature Failed!" : "Disable FAN CONTROL feature Failed!");
    return ret;
  }
  f.enabled = on;
  return 0;
}
int zeda20_enable_fan_control_feature(pp_hwmgr* h) { return switch_fan_feature(h, true); }
int zeda20_disable_fan_control_feature(pp_hwmgr* h) { return switch_fan_feature(h, false); }

void zeda20_fan_ctrl_set_static_mode(pp_hwmgr* h, u32 mode) {
  thm_field(h, thm_z20_mmCG_FDO_CTRL2, 0xff, 0);
  thm_field(h, thm_z20_mmCG_FDO_CTRL2, FDO_PWM_MODE_MASK, mode << FDO_PWM_MODE_SHIFT);
}

u32 duty100_of(pp_hwmgr* h) { return thm_read(h, thm_z20_mmCG_FDO_CTRL1) & FDO_STATIC_DUTY_MASK; }

}  // namespace

int zeda20_power_control_set_level(pp_hwmgr* h) {
  if (!phm_cap_enabled(h, phm_cap_power_containment)) return 0;
  const u32 adj = h->tdp_adjustment_polarity ? h->tdp_adjustment : u32(-int(h->tdp_adjustment));
  return smum_send_msg_to_smc_with_parameter(h, ZEDA12_MSG_OverdriveSetPercentage, adj, nullptr);
}

int zeda20_get_gpu_temperature(pp_hwmgr* h) {
  const u32 v = thm_read(h, thm_z20_mmCG_MULT_THERMAL_STATUS);
  return int((v & THM_CTF_TEMP_MASK) >> THM_CTF_TEMP_SHIFT) * 1000;
}

int zeda20_disable_thermal_alert(pp_hwmgr* h) {
  thm_write(h, thm_z12_mmTHM_THERMAL_INT_ENA, 0);
  return 0;
}

int zeda20_stop_thermal_controller(pp_hwmgr* h) { return zeda20_disable_thermal_alert(h); }

int zeda20_get_fan_speed_info(pp_hwmgr*, void* info) {
  if (!info) return -EINVAL;
  auto* f = static_cast<zeda_fan_speed_info*>(info);
  *f = {};
  f->supports_percent_read = f->supports_percent_write = true;
  f->supports_rpm_read = f->supports_rpm_write = true;
  return 0;
}

u32 zeda20_get_fan_control_mode(pp_hwmgr* h) { return fan_feature(h).enabled ? kFanModeAuto : kFanModeManual; }

int zeda20_fan_ctrl_set_fan_speed_pwm(pp_hwmgr* h, u32 speed) {
  if (smc_fan_control(h)) zeda20_disable_fan_control_feature(h);
  const u32 duty100 = duty100_of(h);
  if (!duty100) return -EINVAL;
  const u32 duty = (duty100 * (speed < 255 ? speed : 255) / 255) & 0xff;
  thm_field(h, thm_z20_mmCG_FDO_CTRL0, FDO_STATIC_DUTY_MASK, duty);
  zeda20_fan_ctrl_set_static_mode(h, FDO_PWM_MODE_STATIC);
  return 0;
}

int zeda20_fan_ctrl_get_fan_speed_pwm(pp_hwmgr* h, u32* speed) {
  if (!speed) return -EINVAL;
  const u32 duty100 = duty100_of(h);
  if (!duty100) return -EINVAL;
  const u32 duty = (thm_read(h, thm_z20_mmCG_THERMAL_STATUS) & FDO_PWM_DUTY_MASK) >> FDO_PWM_DUTY_SHIFT;
  const u32 v = duty * 255 / duty100;
  *speed = v < 255 ? v : 255;
  return 0;
}

int zeda20_fan_ctrl_set_fan_speed_rpm(pp_hwmgr* h, u32 rpm) {
  if (!rpm || rpm > 0x1fffffff) return -EINVAL;
  if (smc_fan_control(h)) {
    const int ret = zeda20_disable_fan_control_feature(h);
    if (ret) return ret;
  }
  // Unsigned 32-bit arithmetic, as the tachometer expects it.
  const u32 ref = h->adev ? h->adev->clock.spll.reference_freq : 0;
  const u32 period = ref * 600000u / (8u * rpm);
  thm_field(h, thm_z20_mmCG_TACH_CTRL, ~TACH_KEEP_MASK, period << TACH_TARGET_PERIOD_SHIFT);
  zeda20_fan_ctrl_set_static_mode(h, FDO_PWM_MODE_STATIC_RPM);
  return 0;
}

void zeda20_set_fan_control_mode(pp_hwmgr* h, u32 mode) {
  switch (mode) {
    case kFanModeNone: {
      if (smc_fan_control(h)) zeda20_disable_fan_control_feature(h);
      const u32 duty100 = duty100_of(h);
      if (!duty100) return;
      thm_field(h, thm_z20_mmCG_FDO_CTRL0, FDO_STATIC_DUTY_MASK, duty100);
      zeda20_fan_ctrl_set_static_mode(h, FDO_PWM_MODE_STATIC);
      return;
    }
    case kFanModeManual:
      if (smc_fan_control(h)) zeda20_disable_fan_control_feature(h);
      return;
    case kFanModeAuto:
      if (smc_fan_control(h)) zeda20_enable_fan_control_feature(h);
      return;
    default:
      return;
  }
}

int zeda20_get_current_rpm(pp_hwmgr* h, u32* rpm) {
  if (!rpm) return -EINVAL;
  *rpm = 0;
  const int ret = smum_send_msg_to_smc(h, ZEDA12_MSG_GetCurrentRpm, rpm);
  if (ret) PK_WARN("Attempt to get current RPM from SMC Failed!");
  return ret;
}

int zeda20_start_thermal_controller(pp_hwmgr* h, phm_temperature_range* range) {
  const auto* info = static_cast<const zeda20_pptable_info*>(h->pptable_info);
  const int ret = zeda12_program_thermal_alert(h, range, info ? info->software_shutdown_temp : 0);
  if (ret) return ret;
  const u32 target = get16(zeda20_backend(h)->smc_table, ZEDA20_SMC_FAN_TARGET_TEMP);
  if (smum_send_msg_to_smc_with_parameter(h, ZEDA12_MSG_SetFanTemperatureTarget, target, nullptr)) return -EINVAL;
  return 0;
}

int zeda20_set_power_limit(pp_hwmgr* h, u32 limit) {
  if (!zeda20_backend(h)->features[ZEDA20_FEATURE_PPT].enabled) return 0;
  return smum_send_msg_to_smc_with_parameter(h, ZEDA20_MSG_SetPptLimit, limit, nullptr);
}

}  // namespace orv::pk
