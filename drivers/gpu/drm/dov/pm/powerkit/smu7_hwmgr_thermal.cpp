// The SMU 7 back end's thermal controller, fan control and the gating of
// the video blocks, the compute units and the SMC-managed clock gating.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_irq.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"

namespace orv::pk {

using namespace orv::regs;

namespace {

// Drives the chip's thermal controller and fan through SMC register fields and firmware messages,
// and switches power and clocks of the video and graphics blocks. Starting the controller programs
// the temperature limits, unmasks the alerts and, where the capability allows, hands the fan to
// the firmware. The fan has two possible drivers, the firmware or a static setting written here,
// so the paths that set a speed by hand first stop the firmware's control when that capability is
// on. What ties the fan calls together is kept in the hwmgr: fan_default_mode with two saved
// register fields, and smc_fan_control_active. The gating half keeps a fixed order between power,
// clocks and DPM messages.
inline constexpr u32 SMC = CGS_IND_REG__SMC;
inline constexpr u32 FDO_PWM_MODE_STATIC = 1, FDO_PWM_MODE_STATIC_RPM = 5;
inline constexpr u32 FAN_MODE_NONE = 0, FAN_MODE_MANUAL = 1, FAN_MODE_AUTO = 2;
inline constexpr u32 FEATURE_SMU_CG = 1u << 9;

// Returns 0 when the device or its clock hook is absent. A 0 here makes the tachometer period, or
// the RPM read back, come out as 0 as well.
u32 xclk(pp_hwmgr* h) {
  zeduve_device* adev = h->adev;
  return adev && adev->asic_funcs && adev->asic_funcs->get_xclk ? adev->asic_funcs->get_xclk(adev) : 0;
}

bool no_fan(const pp_hwmgr* h) { return h->thermal_controller.no_fan != 0; }

}  // namespace

// ---- thermal controller ----

void smu7_set_dpm_event_sources(pp_hwmgr* hwmgr, u32 sources) {
  // The sources value is a two-bit set, so 3 means both sources at once and has its own encoding,
  // 4. An unknown value is logged and handled like 0.
  bool protection;
  u32 src = 0;
  switch (sources) {
    case 0: protection = false; break;
    case 1: protection = true, src = 2; break;
    case 2: protection = true, src = 1; break;
    case 3: protection = true, src = 4; break;
    default:
      printk("\0013zeduve: Unknown throttling event sources.\n");
      protection = false;
      break;
  }
  if (protection) {
    // The source is selected before protection is switched on. Bit 2 of GENERAL_PWRMGT works
    // inverted: 0 turns protection on, and it is written as 1 both for no source and when the
    // thermal controller capability is off.
    smu7_wind_field(hwmgr, SMC, smu7_ixCG_THERMAL_CTRL, 0, 3, src);
    smu7_wind_field(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, 2, 1,
                    phm_cap_enabled(hwmgr, phm_cap_thermal_controller) ? 0 : 1);
  } else {
    smu7_wind_field(hwmgr, SMC, smu7_ixGENERAL_PWRMGT, 2, 1, 1);
  }
}

// The field holds whole degrees and callers get thousandths, so a reading of 65 is returned as
// 65000.
int smu7_thermal_get_temperature(pp_hwmgr* hwmgr) {
  return int(smu7_rind_field(hwmgr, SMC, smu7_ixCG_MULT_THERMAL_STATUS, 9, 9)) * 1000;
}

// Setting the low two of the four mask bits silences the alerts; the other two keep their value.
// smu7_start_thermal_controller clears the same two bits to undo this.
int smu7_thermal_disable_alert(pp_hwmgr* hwmgr) {
  const u32 mask = smu7_rind_field(hwmgr, SMC, smu7_ixCG_THERMAL_INT, 24, 4);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_THERMAL_INT, 24, 4, mask | 0x3);
  return smu7_send(hwmgr, smc_msg_thermal_control_disable);
}

// The fan goes back to its saved mode even when the firmware refused the disable message, and that
// message's result is what the caller sees.
int smu7_thermal_stop_thermal_controller(pp_hwmgr* hwmgr) {
  const int r = smu7_thermal_disable_alert(hwmgr);
  if (!no_fan(hwmgr)) smu7_fan_ctrl_set_default_mode(hwmgr);
  return r;
}

int smu7_thermal_ctrl_uninitialize_thermal_controller(pp_hwmgr* hwmgr) {
  if (!no_fan(hwmgr)) smu7_fan_ctrl_set_default_mode(hwmgr);
  return 0;
}

int smu7_start_thermal_controller(pp_hwmgr* hwmgr, phm_temperature_range* range) {
  if (!range) return -EINVAL;
  // The field stores the pulse count less one in three bits, so 2 pulses per revolution are
  // written as 1. A count of 0 means no tachometer data and leaves the register alone.
  if (const u32 pulses = hwmgr->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution)
    smu7_wind_field(hwmgr, SMC, smu7_ixCG_TACH_CTRL, 0, 3, (pulses - 1) & 7);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL2, 25, 7, 0x28);
  // The limits go into eight-bit fields in whole degrees, hence the clamp to 0..255000 before the
  // division: 99000 is written as 99. A negative upper limit falls below the clamped lower one and
  // is refused.
  const int low = range->t_min < 0 ? 0 : range->t_min;
  const int high = range->t_max > 255000 ? 255000 : range->t_max;
  if (high < low) return -EINVAL;
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_THERMAL_INT, 8, 8, u32(high / 1000));
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_THERMAL_INT, 16, 8, u32(low / 1000));
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_THERMAL_CTRL, 14, 8, u32(high / 1000));
  // The alerts are unmasked once both thresholds are in place, so none can fire against limits
  // left from before.
  const u32 mask = smu7_rind_field(hwmgr, SMC, smu7_ixCG_THERMAL_INT, 24, 4);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_THERMAL_INT, 24, 4, mask & ~0x3u);
  (void)smu7_send(hwmgr, smc_msg_thermal_control_enable);
  if (smum_thermal_avfs_enable(hwmgr)) return -EINVAL;
  (void)smum_thermal_setup_fan_table(hwmgr);
  // This test has to follow the fan table step: smu7_build_fan_table clears the capability when it
  // cannot produce a curve, and the firmware must not be started on a missing table.
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) {
    smu7_fan_ctrl_start_smc_fan_control(hwmgr);
    smu7_fan_ctrl_set_static_mode(hwmgr, FDO_PWM_MODE_STATIC);
  }
  return 0;
}

int smu7_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range) {
  *range = {-273150, 99000, 99000, -273150, 99000, 99000, -273150, 99000, 99000};
  // The defaults above stand unless the power table gives a shutdown temperature. Version 1 tables
  // store it in degrees and it is scaled by 1000; the version 0 setting is taken as it is.
  if (hwmgr->pp_table_version == 1) {
    const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
    if (t && t->cac_dtp_table) range->t_max = int(t->cac_dtp_table->software_shutdown_temp) * 1000;
  } else if (hwmgr->pp_table_version == 0) {
    range->t_max = int(smu7_priv(hwmgr)->thermal_temp_setting.temperature_shutdown);
  }
  return 0;
}

int smu7_register_irq_handlers(pp_hwmgr* hwmgr) { return smu7_register_thermal_irq_sources(hwmgr); }

// ---- fan ----

int smu7_fan_ctrl_set_static_mode(pp_hwmgr* hwmgr, u32 mode) {
  // The power-up mode and minimum are saved just once, while the default is still in force. A
  // second save would overwrite them with the static values written below, and
  // smu7_fan_ctrl_set_default_mode could no longer restore them.
  if (hwmgr->fan_default_mode) {
    hwmgr->saved_fan_pwm_mode = smu7_rind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL2, 11, 3);
    hwmgr->saved_fan_tmin = smu7_rind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL2, 0, 8);
    hwmgr->fan_default_mode = false;
  }
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL2, 0, 8, 0);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL2, 11, 3, mode);
  return 0;
}

int smu7_fan_ctrl_set_default_mode(pp_hwmgr* hwmgr) {
  // Without an earlier switch to a static mode nothing has been saved, so the registers are left
  // untouched. Raising the flag again lets the next static switch take a fresh copy.
  if (!hwmgr->fan_default_mode) {
    smu7_wind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL2, 11, 3, hwmgr->saved_fan_pwm_mode);
    smu7_wind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL2, 0, 8, hwmgr->saved_fan_tmin);
    hwmgr->fan_default_mode = true;
  }
  return 0;
}

// The limit is also kept in fan_control_parameters, from which smu7_fan_ctrl_start_smc_fan_control
// sends it again each time the firmware takes over the fan with fuzzy control and RPM limits.
int smu7_set_max_fan_rpm_output(pp_hwmgr* hwmgr, u16 value) {
  hwmgr->fan_control_parameters.usMaxFanRPM = value;
  return smu7_send(hwmgr, smc_msg_set_fan_rpm_max, value);
}

int smu7_set_max_fan_pwm_output(pp_hwmgr* hwmgr, u16 value) {
  hwmgr->fan_control_parameters.usMaxFanPWM = value;
  return smu7_send(hwmgr, smc_msg_set_fan_pwm_max, value);
}

int smu7_fan_ctrl_start_smc_fan_control(pp_hwmgr* hwmgr) {
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  const pp_hwmgr_funcs* fn = hwmgr->hwmgr_funcs;
  int r;
  // Fuzzy control is started with argument 0 and needs its upper limit sent afterwards, in RPM or
  // PWM depending on the capability. The plain table-driven control is started with argument 1 and
  // takes no limit here.
  if (phm_cap_enabled(hwmgr, phm_cap_od_fuzzy_fan_control)) {
    r = smu7_send(hwmgr, smc_msg_start_fan_control, 0);
    if (phm_cap_enabled(hwmgr, phm_cap_fan_speed_in_rpm)) {
      if (fn && fn->set_max_fan_rpm_output) fn->set_max_fan_rpm_output(hwmgr, f.usMaxFanRPM);
    } else if (fn && fn->set_max_fan_pwm_output) {
      fn->set_max_fan_pwm_output(hwmgr, f.usMaxFanPWM);
    }
  } else {
    r = smu7_send(hwmgr, smc_msg_start_fan_control, 1);
  }
  // The optional extras follow only while each message before them succeeded. A target temperature
  // of 0 means none was given, and zero RPM is requested on three chips alone.
  if (!r && f.ucTargetTemperature) r = smu7_send(hwmgr, smc_msg_set_fan_temperature_target, f.ucTargetTemperature);
  if (!r && f.ucEnableZeroRPM &&
      (hwmgr->chip_id == CHIP_DEDUZUV10 || hwmgr->chip_id == CHIP_DEDUZUV11 || hwmgr->chip_id == CHIP_DEDUZUV12))
    r = smu7_send(hwmgr, smc_msg_enable_zero_rpm);
  hwmgr->smc_fan_control_active = true;
  return r;
}

int smu7_fan_ctrl_stop_smc_fan_control(pp_hwmgr* hwmgr) {
  hwmgr->smc_fan_control_active = false;
  return smu7_send(hwmgr, smc_msg_stop_fan_control);
}

int smu7_fan_ctrl_get_fan_speed_info(pp_hwmgr* hwmgr, void* out) {
  if (no_fan(hwmgr)) return -ENODEV;
  auto* info = static_cast<smu7_fan_speed_info*>(out);
  info->supports_percent_read = info->supports_percent_write = true;
  info->min_percent = 0;
  info->max_percent = 100;
  // RPM access needs both the capability and a known pulse count, because a tachometer period
  // cannot be turned into a speed without it.
  if (phm_cap_enabled(hwmgr, phm_cap_fan_speed_in_rpm) &&
      hwmgr->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution) {
    info->supports_rpm_read = info->supports_rpm_write = true;
    info->min_rpm = hwmgr->thermal_controller.fan_min_rpm;
    info->max_rpm = hwmgr->thermal_controller.fan_max_rpm;
  } else {
    info->min_rpm = info->max_rpm = 0;
  }
  return 0;
}

int smu7_fan_ctrl_set_fan_speed_pwm(pp_hwmgr* hwmgr, u32 speed) {
  if (no_fan(hwmgr)) return 0;
  if (speed > 255) speed = 255;
  // The firmware gives up the fan before the duty is written, so that two controllers do not drive
  // it at once.
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) smu7_fan_ctrl_stop_smc_fan_control(hwmgr);
  const u32 duty100 = smu7_rind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL1, 0, 8);
  if (!duty100) return -EINVAL;
  // Scales 0..255 to the hardware's own full-duty count. With a full duty of 200, a speed of 128
  // gives 128 * 200 / 255 = 100.
  const u32 duty = u32(u64(speed) * duty100 / 255);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL0, 0, 8, duty);
  return smu7_fan_ctrl_set_static_mode(hwmgr, FDO_PWM_MODE_STATIC);
}

int smu7_fan_ctrl_get_fan_speed_pwm(pp_hwmgr* hwmgr, u32* speed) {
  if (no_fan(hwmgr)) return -ENODEV;
  const u32 duty100 = smu7_rind_field(hwmgr, SMC, smu7_ixCG_FDO_CTRL1, 0, 8);
  const u32 duty = smu7_rind_field(hwmgr, SMC, smu7_ixCG_THERMAL_STATUS, 9, 8);
  if (!duty100) return -EINVAL;
  // The inverse of the scaling in smu7_fan_ctrl_set_fan_speed_pwm, rounding down again: a duty of
  // 100 out of 200 reads as 127, though 128 may have been set. A duty above the full count is
  // capped at 255.
  const u64 v = u64(duty) * 255 / duty100;
  *speed = v > 255 ? 255 : u32(v);
  return 0;
}

int smu7_fan_ctrl_set_fan_speed_rpm(pp_hwmgr* hwmgr, u32 speed) {
  const pp_thermal_controller_info& t = hwmgr->thermal_controller;
  // Besides the fan's own range, this guards the division below: 0 would divide by zero, and from
  // 0x20000000 on the product 8 * speed no longer fits in 32 bits.
  if (no_fan(hwmgr) || !t.fanInfo_ucTachometerPulsesPerRevolution || speed == 0 || speed >= 0x20000000 ||
      speed < t.fan_min_rpm || speed > t.fan_max_rpm)
    return -EINVAL;
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) smu7_fan_ctrl_stop_smc_fan_control(hwmgr);
  // With a clock of 2700 and a speed of 1500 the period is 1620000000 / 12000 = 135000. The
  // numerator is formed in 32 bits, which holds clocks up to 7158.
  const u32 period = (xclk(hwmgr) * 600000u) / (8u * speed);
  smu7_wind_field(hwmgr, SMC, smu7_ixCG_TACH_CTRL, 3, 29, period);
  return smu7_fan_ctrl_set_static_mode(hwmgr, FDO_PWM_MODE_STATIC_RPM);
}

int smu7_fan_ctrl_get_fan_speed_rpm(pp_hwmgr* hwmgr, u32* speed) {
  if (no_fan(hwmgr) || !hwmgr->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution) return -ENODEV;
  const u32 period = smu7_rind(hwmgr, SMC, smu7_ixCG_TACH_STATUS);
  // A period of 0 gives no speed and would divide by zero.
  if (!period) return -EINVAL;
  *speed = (xclk(hwmgr) * 600000u) / period;
  return 0;
}

int smu7_fan_ctrl_reset_fan_speed_to_default(pp_hwmgr* hwmgr) {
  if (no_fan(hwmgr)) return 0;
  // With firmware control the default is the firmware's curve, not the saved registers: the static
  // mode is set first and the firmware is then started on top of it.
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) {
    const int r = smu7_fan_ctrl_set_static_mode(hwmgr, FDO_PWM_MODE_STATIC);
    return r ? r : smu7_fan_ctrl_start_smc_fan_control(hwmgr);
  }
  return smu7_fan_ctrl_set_default_mode(hwmgr);
}

void smu7_set_fan_control_mode(pp_hwmgr* hwmgr, u32 mode) {
  switch (mode) {
    // No control means full speed, so an unregulated fan still cools the chip. Mode values outside
    // the three known ones are ignored.
    case FAN_MODE_NONE: smu7_fan_ctrl_set_fan_speed_pwm(hwmgr, 255); break;
    case FAN_MODE_MANUAL:
      if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) smu7_fan_ctrl_stop_smc_fan_control(hwmgr);
      break;
    case FAN_MODE_AUTO:
      if (!smu7_fan_ctrl_set_static_mode(hwmgr, FAN_MODE_AUTO)) smu7_fan_ctrl_start_smc_fan_control(hwmgr);
      break;
    default: break;
  }
}

// Derived from the flag the start and stop calls keep, not from the hardware; FAN_MODE_NONE is
// never returned.
u32 smu7_get_fan_control_mode(pp_hwmgr* hwmgr) { return hwmgr->smc_fan_control_active ? FAN_MODE_AUTO : FAN_MODE_MANUAL; }

// ---- gating ----

int smu7_powerdown_uvd(pp_hwmgr* hwmgr) {
  // Where power gating is not wanted the message is skipped and 0 is returned, so callers need no
  // check of their own. The three functions after this one work alike.
  return phm_cf_want_uvd_power_gating(hwmgr) ? smu7_send(hwmgr, smc_msg_uvd_power_off) : 0;
}
int smu7_powerup_uvd(pp_hwmgr* hwmgr) {
  return phm_cf_want_uvd_power_gating(hwmgr) ? smu7_send(hwmgr, smc_msg_uvd_power_on, 0) : 0;
}
int smu7_powerdown_vce(pp_hwmgr* hwmgr) {
  return phm_cf_want_vce_power_gating(hwmgr) ? smu7_send(hwmgr, smc_msg_vce_power_off) : 0;
}
int smu7_powerup_vce(pp_hwmgr* hwmgr) {
  return phm_cf_want_vce_power_gating(hwmgr) ? smu7_send(hwmgr, smc_msg_vce_power_on) : 0;
}

namespace {

void gate_block(pp_hwmgr* h, dov_ip_block_type type, bool gate) {
  if (!h->adev) return;
  // Power gating is requested before clock gating, and the release runs the other way round, so
  // the clocks are ungated before the power state is changed back.
  if (gate) {
    zeduve_device_ip_set_powergating_state(h->adev, type, DOV_PG_STATE_GATE);
    zeduve_device_ip_set_clockgating_state(h->adev, type, DOV_CG_STATE_GATE);
  } else {
    zeduve_device_ip_set_clockgating_state(h->adev, type, DOV_CG_STATE_UNGATE);
    zeduve_device_ip_set_powergating_state(h->adev, type, DOV_PG_STATE_UNGATE);
  }
}

}  // namespace

void smu7_powergate_uvd(pp_hwmgr* hwmgr, bool gate) {
  smu7_priv(hwmgr)->uvd_power_gated = gate;
  // On the way down the block is gated and its DPM stopped before the power goes. On the way up
  // power has to return first, since the block cannot be ungated without it, and the SMC table is
  // refreshed before DPM starts using it.
  if (gate) {
    gate_block(hwmgr, DOV_IP_BLOCK_TYPE_UVD, true);
    smu7_send(hwmgr, smc_msg_uvd_dpm_disable);
    smu7_powerdown_uvd(hwmgr);
  } else {
    smu7_powerup_uvd(hwmgr);
    gate_block(hwmgr, DOV_IP_BLOCK_TYPE_UVD, false);
    smum_update_smc_table(hwmgr, 0);
    smu7_send(hwmgr, smc_msg_uvd_dpm_enable);
  }
}

void smu7_powergate_vce(pp_hwmgr* hwmgr, bool gate) {
  smu7_priv(hwmgr)->vce_power_gated = gate;
  // Same order as for UVD; the table refresh takes index 1 where UVD takes 0.
  if (gate) {
    gate_block(hwmgr, DOV_IP_BLOCK_TYPE_VCE, true);
    smu7_send(hwmgr, smc_msg_vce_dpm_disable);
    smu7_powerdown_vce(hwmgr);
  } else {
    smu7_powerup_vce(hwmgr);
    gate_block(hwmgr, DOV_IP_BLOCK_TYPE_VCE, false);
    smum_update_smc_table(hwmgr, 1);
    smu7_send(hwmgr, smc_msg_vce_dpm_enable);
  }
}

int smu7_disable_clock_power_gating(pp_hwmgr* hwmgr) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  // Clears the gated flags together with the power-up messages, so the recorded state agrees with
  // both blocks being on. The blocks' own clock and power gating states are not touched here.
  d->uvd_power_gated = false;
  d->vce_power_gated = false;
  smu7_powerup_uvd(hwmgr);
  smu7_powerup_vce(hwmgr);
  return 0;
}

int smu7_update_clock_gatings(pp_hwmgr* hwmgr, const u32* msg_id) {
  // With the feature masked off the call succeeds without looking at the message, even for a null
  // pointer.
  if (!(hwmgr->feature_mask & FEATURE_SMU_CG)) return 0;
  if (!msg_id) return -EINVAL;
  const u32 id = *msg_id;
  // The top four bits of the id name the group and bits 8 to 27 the block. Bits 4 and 5 say which
  // of the two gating kinds is addressed, and bits 0 and 1 give their new states.
  const u32 group = id >> 28, block = (id >> 8) & 0xFFFFF;
  struct Bits {
    u32 group, block, cg, ls;
  };
  // Each row gives the firmware feature masks for a block's cg and ls kinds; 0 means the block
  // lacks that kind. The id 0x20000131 finds {2, 1}, enables 0x400 through bit 0 and disables 0x1,
  // because bit 1 is clear.
  static constexpr Bits kBits[] = {{1, 1, 0x10000, 0x20000}, {1, 2, 0x1C0000, 0},   {1, 4, 0x200000, 0x400000},
                                   {1, 8, 0, 0x800000},      {1, 16, 0, 0x1000000}, {2, 1, 0x400, 0x1},
                                   {2, 2, 0x4, 0x8},         {2, 4, 0x2, 0},        {2, 8, 0x40, 0x200},
                                   {2, 16, 0x80, 0x100},     {2, 32, 0x10, 0x20}};
  const Bits* b = nullptr;
  for (const Bits& k : kBits)
    if (k.group == group && k.block == block) b = &k;
  // Blocks are matched whole, not bit by bit, so an id that names two blocks at once, such as
  // block 3, is refused.
  if (!b) return -EINVAL;
  if (b->cg && (id & (1u << 4))) {
    const u16 msg = (id & 1u) ? u16(smc_msg_enable_clock_gating_feature) : u16(smc_msg_disable_clock_gating_feature);
    if (smu7_send(hwmgr, msg, b->cg)) return -EINVAL;
  }
  // Handled independently of the first kind: if this message fails, the change already sent above
  // stays in effect.
  if (b->ls && (id & (1u << 5))) {
    const u16 msg = (id & 2u) ? u16(smc_msg_enable_clock_gating_feature) : u16(smc_msg_disable_clock_gating_feature);
    if (smu7_send(hwmgr, msg, b->ls)) return -EINVAL;
  }
  return 0;
}

int smu7_powergate_gfx(pp_hwmgr* hwmgr, bool enable) {
  if (enable)
    return smu7_send(hwmgr, smc_msg_gfx_cu_pg_enable, hwmgr->adev ? hwmgr->adev->gfx.cu_info.number : 0);
  return smu7_send(hwmgr, smc_msg_gfx_cu_pg_disable);
}

}  // namespace orv::pk
