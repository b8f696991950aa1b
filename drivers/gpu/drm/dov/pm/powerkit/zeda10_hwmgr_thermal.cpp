// The Zeda10 back end's power tune (power-tune limits, DIDT throttling, power
// containment and the power limit) and its thermal and fan control.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z10.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"

namespace orv::pk {

// Turns the board's power, current, temperature and fan limits into fields of the firmware's
// parameter table, feature switches sent to the SMU, and direct writes to DIDT and THM registers.
// The smu_features entries link the functions: "supported" decides whether a switch is attempted,
// and "enabled" records the last successful one. Fan control is held either by the firmware or by
// a static register mode, and the manual setters stop the firmware first where the microcode fan
// capability is set. Table values must be staged before the table is uploaded, and
// zeda10_start_thermal_controller runs the thermal steps in the order they depend on.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

// Passes no place for a reply, so it suits messages that only set something; the fan speed query
// calls smum_send_msg_to_smc itself because it needs the answer.
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }

// --- Power tune --------------------------------------------------------------

constexpr u32 kConfigEnd = ZEDA10_DIDT_CONFIG_END;

// The masks cover the full register, so these values replace the old contents outright. The
// closing kConfigEnd row is what stops the programming loop.
constexpr zeda10_didt_config_reg zeda10_se_edc_force_stall_pattern_config[] = {
    {0x15, 0xFFFFFFFF, 0, 0x15}, {0x16, 0xFFFFFFFF, 0, 0}, {0x17, 0xFFFFFFFF, 0, 0}, {0x18, 0xFFFFFFFF, 0, 0},
    {0x55, 0xFFFFFFFF, 0, 0x15}, {0x56, 0xFFFFFFFF, 0, 0}, {0x57, 0xFFFFFFFF, 0, 0}, {0x58, 0xFFFFFFFF, 0, 0},
    {kConfigEnd, 0, 0, 0},
};

// One row per bit field, so a register is built up over eleven read-modify-write passes. Together
// the masks cover bits 0 to 22, and bits 23 and up keep their old value.
#define Z10_EDC_CTRL(reg, stall)                                                                                   \
  {reg, 0x1, 0, 0}, {reg, 0x2, 1, 0}, {reg, 0x4, 2, 0}, {reg, 0x8, 3, 1}, {reg, 0x1F0, 4, 1},                      \
      {reg, 0x1FE00, 9, stall}, {reg, 0x20000, 17, 0}, {reg, 0x40000, 18, 0}, {reg, 0x180000, 19, 0},             \
      {reg, 0x200000, 21, 0}, {reg, 0x400000, 22, 1}
// The two registers differ only in the field at bit 9: 0xC << 9 gives 0x1800 and 0xE << 9 gives
// 0x1C00. The low 23 bits end up as 0x401818 in register 0x13 and 0x401C18 in 0x53.
constexpr zeda10_didt_config_reg zeda10_se_edc_ctrl_force_stall_config[] = {Z10_EDC_CTRL(0x13, 0xC), Z10_EDC_CTRL(0x53, 0xE),
                                                    {kConfigEnd, 0, 0, 0}};
#undef Z10_EDC_CTRL

// Indexed by the space argument of zeda10_program_didt_config_registers, whose range check must
// change along with the length of this array.
constexpr u32 kCgsSpace[3] = {CGS_IND_REG__DIDT, CGS_IND_REG_GC_CAC, CGS_IND_REG_SE_CAC};

u32 didt_read(pp_hwmgr* h, u32 reg) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__DIDT, reg); }
void didt_write(pp_hwmgr* h, u32 reg, u32 v) {
  h->device->ops->write_ind_register(h->device, CGS_IND_REG__DIDT, reg, v);
}


// Brackets DIDT reprogramming. Each enter needs a matching leave on every return path, including
// failures. It does nothing when the device, its RLC table or the particular callback is absent.
void rlc_safe_mode(pp_hwmgr* h, bool enter) {
  zeduve_device* adev = h->adev;
  const zeduve_rlc_funcs* f = adev ? adev->gfx.rlc.funcs : nullptr;
  if (!f) return;
  if (enter && f->set_safe_mode) f->set_safe_mode(adev);
  if (!enter && f->unset_safe_mode) f->unset_safe_mode(adev);
}

}  // namespace

// Each entry writes (old & ~mask) | ((value << shift) & mask) to its register.
int zeda10_program_didt_config_registers(pp_hwmgr* h, const zeda10_didt_config_reg* table, u32 space) {
  if (!table) {
    PK_WARN("[zeda10_program_didt_config_registers] Invalid config register table!");
    return -EINVAL;
  }
  // Keeps the index inside kCgsSpace, which has three entries, before any register is touched.
  if (space > 2) return -EINVAL;
  // Rows are applied in order and reread the register each time, so several rows may set different
  // fields of one offset. A table without the kConfigEnd row would run past its end.
  for (; table->offset != kConfigEnd; table++) {
    const u32 old = h->device->ops->read_ind_register(h->device, kCgsSpace[space], table->offset);
    const u32 v = (old & ~table->mask) | ((table->value << table->shift) & table->mask);
    h->device->ops->write_ind_register(h->device, kCgsSpace[space], table->offset, v);
  }
  return 0;
}

// The same through plain MMIO, for the graphics core's own DIDT registers.
int zeda10_program_gc_didt_config_registers(pp_hwmgr* h, const zeda10_didt_config_reg* table) {
  if (!table) return -EINVAL;
  for (; table->offset != kConfigEnd; table++) {
    const u32 old = h->device->ops->read_register(h->device, table->offset);
    h->device->ops->write_register(h->device, table->offset,
                                   (old & ~table->mask) | ((table->value << table->shift) & table->mask));
  }
  return 0;
}

// Stages the board limits in the driver's parameter table; without a TDP table nothing is written.
// zeda10_get_thermal_temperature_range reads its limits back from the same table, so it reports
// these values only after this has run.
void zeda10_init_power_tune_defaults(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  const zeda10_pptable_info* info = z10_info(hwmgr);
  const phm_tdp_table* t = info ? info->tdp_table : nullptr;
  if (!t) return;
  z10_put16(d, PPT_SOCKET_POWER_LIMIT, t->maximum_power_delivery_limit);
  z10_put16(d, PPT_TDC_LIMIT, t->tdc);
  z10_put16(d, PPT_EDC_LIMIT, t->edc_limit);
  // The order is the layout: entry i lands 2 * i bytes into the temperature block, so edge must
  // stay first, followed by hotspot and HBM. Reordering the list would give sensors each other's
  // limits.
  const u16 temps[8] = {t->temperature_limit_tedge,   t->temperature_limit_hotspot, t->temperature_limit_hbm,
                        t->temperature_limit_vr_soc,  t->temperature_limit_vr_mem,  t->temperature_limit_liquid1,
                        t->temperature_limit_liquid2, t->temperature_limit_plx};
  for (u32 i = 0; i < 8; i++) z10_put16(d, PPT_TEMP_LIMITS + 2 * i, temps[i]);
  // The slope goes in above eight zero bits, so a slope of 3 is stored as 0x300.
  z10_put16(d, PPT_LOAD_LINE, u32(hwmgr->load_line_slope) << 8);
  z10_put32(d, PPT_FIT_LIMIT, 0);
  z10_put8(d, PPT_I2C_ADDRESSES, t->liquid1_i2c_address);
  z10_put8(d, PPT_I2C_ADDRESSES + 1, t->liquid2_i2c_address);
  z10_put8(d, PPT_I2C_ADDRESSES + 2, t->vr_i2c_address);
  z10_put8(d, PPT_I2C_ADDRESSES + 3, t->plx_i2c_address);
  z10_put8(d, PPT_I2C_PINS, t->liquid_i2c_line);
  z10_put8(d, PPT_I2C_PINS + 1, t->liquid_i2c_sda);
  z10_put8(d, PPT_I2C_PINS + 2, t->vr_i2c_line);
  z10_put8(d, PPT_I2C_PINS + 3, t->vr_i2c_sda);
  z10_put8(d, PPT_I2C_PINS + 4, t->plx_i2c_line);
  z10_put8(d, PPT_I2C_PINS + 5, t->plx_i2c_sda);
}

// Sets or clears bit 0 in the control register of each block whose capability is on, then adjusts
// the EDC registers if capability 116 is on. Only enabling also sends the collected word to the
// firmware.
void zeda10_didt_set_mask(pp_hwmgr* hwmgr, bool enable) {
  const u32 en = enable ? 1 : 0;
  // Starting value for the message word. The four ramping capabilities then fill bits 0, 24, 16
  // and 8; with all four on and enable true, the result is 0x1050303.
  u32 word = 0x40202;
  struct block {
    u32 cap, ctrl0, edc;
  };
  constexpr block blocks[5] = {{phm_cap_sq_ramping, 0x00, 0x13},
                               {phm_cap_db_ramping, 0x20, 0x33},
                               {phm_cap_td_ramping, 0x40, 0x53},
                               {phm_cap_tcp_ramping, 0x60, 0x73},
                               {115, 0x80, 0x93}};
  for (const block& b : blocks) {
    if (!phm_cap_enabled(hwmgr, b.cap)) continue;
    didt_write(hwmgr, b.ctrl0, (didt_read(hwmgr, b.ctrl0) & ~1u) | en);
  }
  if (phm_cap_enabled(hwmgr, phm_cap_sq_ramping)) word = (word & ~1u) | en;
  if (phm_cap_enabled(hwmgr, phm_cap_db_ramping)) word |= en << 24;
  if (phm_cap_enabled(hwmgr, phm_cap_td_ramping)) word = (word & ~(1u << 16)) | en << 16;
  if (phm_cap_enabled(hwmgr, phm_cap_tcp_ramping)) word = (word & ~(1u << 8)) | en << 8;
  if (phm_cap_enabled(hwmgr, 116))
    for (const block& b : blocks) {
      if (!phm_cap_enabled(hwmgr, b.cap)) continue;
      // Bits 0 and 1 are written as opposites: enabling leaves 1 in the pair and disabling leaves
      // 2. The other bits are preserved.
      didt_write(hwmgr, b.edc, (didt_read(hwmgr, b.edc) & ~3u) | en | (en ^ 1u) << 1);
    }
  if (enable) send(hwmgr, Z10_MSG_ConfigureGfxDidt, word);
}

namespace {

// DIDT mode 6: the shader engines' EDC force-stall pattern and control.
int zeda10_enable_se_edc_force_stall_config(pp_hwmgr* hwmgr) {
  zeduve_device* adev = hwmgr->adev;
  rlc_safe_mode(hwmgr, true);
  if (adev) {
    // The graphics index register is shared state, so the write is made under the device's mutex
    // for it.
    mutex_lock(&adev->grbm_idx_mutex);
    zeduve_device_write_reg(
        adev, soc15_reg(adev, GC_HWIP, 0, regs::gc9_GRBM_GFX_INDEX.seg, regs::gc9_GRBM_GFX_INDEX.off), 0xE0000000, 0);
    mutex_unlock(&adev->grbm_idx_mutex);
  }
  int r = zeda10_program_didt_config_registers(hwmgr, zeda10_se_edc_force_stall_pattern_config, 0);
  if (!r) r = zeda10_program_didt_config_registers(hwmgr, zeda10_se_edc_ctrl_force_stall_config, 0);
  if (r) {
    PK_WARN("[EnableDiDt] Attempt to enable DiDt Mode 6 Failed!");
    // The failure path must leave safe mode too, or the RLC would stay in it after the error is
    // returned.
    rlc_safe_mode(hwmgr, false);
    return r;
  }
  // Has to follow the tables, because the control table zeroes bits 0 and 1 of registers 0x13 and
  // 0x53. With capability 116 and the block's own capability on, this call sets bit 1 again, which
  // the reverse order would wipe out.
  zeda10_didt_set_mask(hwmgr, false);
  rlc_safe_mode(hwmgr, false);
  return 0;
}

void zeda10_disable_se_edc_force_stall_config(pp_hwmgr* hwmgr) {
  rlc_safe_mode(hwmgr, true);
  zeda10_didt_set_mask(hwmgr, false);
  rlc_safe_mode(hwmgr, false);
}

}  // namespace

// An unsupported feature counts as success and changes nothing. Modes above 6 are rejected, mode 6
// needs its registers programmed before the firmware feature is switched on, and lower modes only
// switch the feature.
int zeda10_enable_didt_config(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!d->smu_features[GNLD_DIDT].supported) return 0;
  if (d->didt_mode > 6) return -EINVAL;
  if (d->didt_mode == 6)
    if (const int r = zeda10_enable_se_edc_force_stall_config(hwmgr)) return r;
  if (const int r = z10_switch_feature(hwmgr, GNLD_DIDT, true)) {
    PK_WARN("[EnableDiDtConfig] Attempt to Enable DiDt feature Failed!");
    return r;
  }
  // Set only after the switch succeeded, so a failed attempt leaves the earlier state on record.
  d->smu_features[GNLD_DIDT].enabled = true;
  return 0;
}

int zeda10_disable_didt_config(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!d->smu_features[GNLD_DIDT].supported) return 0;
  if (d->didt_mode > 6) return -EINVAL;
  if (d->didt_mode == 6) zeda10_disable_se_edc_force_stall_config(hwmgr);
  if (const int r = z10_switch_feature(hwmgr, GNLD_DIDT, false)) {
    PK_WARN("[DisableDiDtConfig] Attempt to Disable DiDt feature Failed!");
    return r;
  }
  d->smu_features[GNLD_DIDT].enabled = false;
  return 0;
}

// Records the board limit as both current and default limit even when containment itself is
// skipped, for a virtual function or a missing capability. Failing to switch a feature is not an
// error to the caller.
int zeda10_enable_power_containment(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  const zeda10_pptable_info* info = z10_info(hwmgr);
  const u32 limit = info && info->tdp_table ? info->tdp_table->maximum_power_delivery_limit : 0;
  hwmgr->power_limit = hwmgr->default_power_limit = limit;
  if (!hwmgr->not_vf || !phm_cap_enabled(hwmgr, phm_cap_power_containment)) return 0;
  if (d->smu_features[GNLD_PPT].supported && z10_switch_feature(hwmgr, GNLD_PPT, true)) {
    PK_WARN("Attempt to enable PPT feature Failed!");
    // Dropping "supported" makes later enable and disable calls skip this feature instead of
    // trying the switch again.
    d->smu_features[GNLD_PPT].supported = false;
  }
  if (d->smu_features[GNLD_TDC].supported && z10_switch_feature(hwmgr, GNLD_TDC, true))
    d->smu_features[GNLD_TDC].supported = false;
  zeda10_set_power_limit(hwmgr, hwmgr->power_limit);
  return 0;
}

int zeda10_disable_power_containment(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!phm_cap_enabled(hwmgr, phm_cap_power_containment)) return 0;
  if (d->smu_features[GNLD_PPT].supported && z10_switch_feature(hwmgr, GNLD_PPT, false)) {
    PK_WARN("Attempt to disable PPT feature Failed!");
    d->smu_features[GNLD_PPT].supported = false;
  }
  if (d->smu_features[GNLD_TDC].supported && z10_switch_feature(hwmgr, GNLD_TDC, false))
    d->smu_features[GNLD_TDC].supported = false;
  return 0;
}

int zeda10_set_power_limit(pp_hwmgr* hwmgr, u32 n) {
  // The limit reaches the firmware only while package power tracking is on; otherwise the call
  // succeeds without sending anything.
  if (z10(hwmgr)->pkg_pwr_tracking_enabled) send(hwmgr, Z10_MSG_SetPptLimit, n);
  return 0;
}

// Sends the adjustment as a signed percentage carried in a u32. With the polarity flag clear the
// value is negated, so an adjustment of 5 goes out as 0xFFFFFFFB, which is -5 in two's complement.
int zeda10_power_control_set_level(pp_hwmgr* hwmgr) {
  if (phm_cap_enabled(hwmgr, phm_cap_power_containment))
    send(hwmgr, Z10_MSG_OverdriveSetPercentage,
         hwmgr->tdp_adjustment_polarity ? hwmgr->tdp_adjustment : u32(-int(hwmgr->tdp_adjustment)));
  return 0;
}

// --- Thermal and fan ---------------------------------------------------------

namespace {

// THM registers (dword offsets in the block's first segment).
enum : u32 {
  THM_INT_ENABLE = regs::thm_z10_mmTHM_THERMAL_INT_ENA, THM_INT_CTRL = regs::thm_z10_mmTHM_THERMAL_INT_CTRL,
  THM_CUR_TEMP = regs::thm_z10_mmCG_MULT_THERMAL_STATUS, THM_FDO_CTRL0 = regs::thm_z10_mmCG_FDO_CTRL0,
  THM_FDO_CTRL1 = regs::thm_z10_mmCG_FDO_CTRL1, THM_FDO_CTRL2 = regs::thm_z10_mmCG_FDO_CTRL2,
  THM_TACH_CTRL = regs::thm_z10_mmCG_TACH_CTRL, THM_TACH_STATUS = regs::thm_z10_mmCG_TACH_STATUS,
  THM_STATUS = regs::thm_z10_mmCG_THERMAL_STATUS,
};
constexpr u32 kThermalInterrupts = 0x38;

u32 thm_read(pp_hwmgr* h, u32 off) {
  zeduve_device* adev = h->adev;
  return zeduve_device_read_reg(adev, soc15_reg(adev, THM_HWIP, 0, 0, off), 0);
}
void thm_write(pp_hwmgr* h, u32 off, u32 v) {
  zeduve_device* adev = h->adev;
  zeduve_device_write_reg(adev, soc15_reg(adev, THM_HWIP, 0, 0, off), v, 0);
}
// Replaces one field and keeps the rest of the register. For example, mask 0x3800 with shift 11
// and value 5 writes 0x2800 into bits 11 to 13. Bits of the value that fall outside the mask are
// dropped.
void thm_field(pp_hwmgr* h, u32 off, u32 mask, u32 shift, u32 v) {
  thm_write(h, off, (thm_read(h, off) & ~mask) | ((v << shift) & mask));
}

bool fan_supported(pp_hwmgr* h) { return z10(h)->smu_features[GNLD_FAN_CONTROL].supported; }

// Returns 0 when no clock callback exists, which makes the RPM calculations below come out as 0.
u32 xclk(pp_hwmgr* h) {
  zeduve_device* adev = h->adev;
  return adev && adev->asic_funcs && adev->asic_funcs->get_xclk ? adev->asic_funcs->get_xclk(adev) : 0;
}

}  // namespace

int zeda10_enable_fan_control_feature(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!fan_supported(hwmgr)) return 0;
  if (z10_switch_feature(hwmgr, GNLD_FAN_CONTROL, true)) {
    PK_WARN("Attempt to Enable FAN CONTROL feature Failed!");
    return -1;
  }
  d->smu_features[GNLD_FAN_CONTROL].enabled = true;
  return 0;
}

int zeda10_disable_fan_control_feature(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (!fan_supported(hwmgr)) return 0;
  if (z10_switch_feature(hwmgr, GNLD_FAN_CONTROL, false)) return -1;
  d->smu_features[GNLD_FAN_CONTROL].enabled = false;
  return 0;
}

// Without a fan this is an error, but a fan whose control feature is unsupported yields success
// with nothing switched.
int zeda10_fan_ctrl_start_smc_fan_control(pp_hwmgr* hwmgr) {
  if (hwmgr->thermal_controller.no_fan) return -1;
  if (zeda10_enable_fan_control_feature(hwmgr)) {
    PK_WARN("Attempt to Enable SMC FAN CONTROL Feature Failed!");
    return -1;
  }
  return 0;
}

int zeda10_fan_ctrl_stop_smc_fan_control(pp_hwmgr* hwmgr) {
  if (hwmgr->thermal_controller.no_fan) return -1;
  if (!fan_supported(hwmgr)) return 0;
  if (zeda10_disable_fan_control_feature(hwmgr)) {
    PK_WARN("Attempt to Disable SMC FAN CONTROL Feature Failed!");
    return -1;
  }
  return 0;
}

int zeda10_fan_ctrl_set_static_mode(pp_hwmgr* hwmgr, u32 mode) {
  // fan_default_mode means the register still holds its original settings. They are saved only on
  // the first move to a static mode; saving again on a later call would overwrite them with manual
  // values. A register value of 0x1014 is saved as mode 2 and minimum 0x14.
  if (hwmgr->fan_default_mode) {
    const u32 v = thm_read(hwmgr, THM_FDO_CTRL2);
    hwmgr->saved_fan_pwm_mode = (v >> 11) & 7;
    hwmgr->saved_fan_tmin = v & 0xFF;
    hwmgr->fan_default_mode = false;
  }
  thm_field(hwmgr, THM_FDO_CTRL2, 0xFF, 0, 0);
  thm_field(hwmgr, THM_FDO_CTRL2, 0x3800, 11, mode);
  return 0;
}

int zeda10_fan_ctrl_set_default_mode(pp_hwmgr* hwmgr) {
  // The saved values are meaningful only after a static mode was set, so without one the register
  // is left alone.
  if (hwmgr->fan_default_mode) return 0;
  thm_field(hwmgr, THM_FDO_CTRL2, 0x3800, 11, hwmgr->saved_fan_pwm_mode);
  thm_field(hwmgr, THM_FDO_CTRL2, 0xFF, 0, hwmgr->saved_fan_tmin);
  hwmgr->fan_default_mode = true;
  return 0;
}

// Speed runs from 0 to 255, and larger values are clamped. Firmware fan control is stopped first
// so that it does not compete with the manual duty.
int zeda10_fan_ctrl_set_fan_speed_pwm(pp_hwmgr* hwmgr, u32 speed) {
  if (hwmgr->thermal_controller.no_fan) return 0;
  if (speed > 255) speed = 255;
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) zeda10_fan_ctrl_stop_smc_fan_control(hwmgr);
  // The low byte is the duty that stands for full speed and scales the request: with 120 here, a
  // speed of 128 becomes 120 * 128 / 255 = 60. Zero would make the scale meaningless, so it is
  // refused.
  const u32 duty100 = thm_read(hwmgr, THM_FDO_CTRL1) & 0xFF;
  if (!duty100) return -EINVAL;
  const u32 duty = u32(u64(duty100) * speed / 255);
  // The duty is written before the switch to static mode, so the fan does not enter that mode with
  // an old value.
  thm_field(hwmgr, THM_FDO_CTRL0, 0xFF, 0, duty);
  return zeda10_fan_ctrl_set_static_mode(hwmgr, 1);
}

int zeda10_fan_ctrl_get_fan_speed_pwm(pp_hwmgr* hwmgr, u32* speed) {
  const u32 duty100 = thm_read(hwmgr, THM_FDO_CTRL1) & 0xFF;
  const u32 duty = (thm_read(hwmgr, THM_STATUS) >> 9) & 0xFF;
  if (!duty100 || !speed) return -EINVAL;
  // Reverses the scaling in the setter, rounding down again: a duty of 60 out of 120 reads as 127,
  // though 128 was requested. The clamp covers a duty above the full-speed value.
  const u32 v = duty * 255 / duty100;
  *speed = v > 255 ? 255 : v;
  return 0;
}

int zeda10_fan_ctrl_set_fan_speed_rpm(pp_hwmgr* hwmgr, u32 speed) {
  // Zero is refused because the speed is a divisor below, and the 0x1FFFFFFF bound keeps 8 * speed
  // within 32 bits. The board's own minimum and maximum apply as well.
  if (hwmgr->thermal_controller.no_fan || !speed || speed > 0x1FFFFFFF ||
      speed < hwmgr->thermal_controller.fan_min_rpm || speed > hwmgr->thermal_controller.fan_max_rpm)
    return -EINVAL;
  int r = 0;
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) r = zeda10_fan_ctrl_stop_smc_fan_control(hwmgr);
  if (!r) {
    // The tachometer takes a period, so a higher speed gives a smaller number. With a clock value
    // of 2700 and 3000 RPM it is 1620000000 / 24000 = 67500, stored above the three low bits that
    // hold the pulse setting.
    const u32 period = xclk(hwmgr) * 600000u / (8u * speed);
    thm_field(hwmgr, THM_TACH_CTRL, 0xFFFFFFF8u, 3, period);
  }
  return zeda10_fan_ctrl_set_static_mode(hwmgr, 5);
}

// Asks the firmware when it supports fan control, and otherwise works the speed out from the
// measured tachometer period. A period of zero returns an error instead of dividing by it.
int zeda10_fan_ctrl_get_fan_speed_rpm(pp_hwmgr* hwmgr, u32* speed) {
  if (hwmgr->thermal_controller.no_fan) return -1;
  if (!speed) return -EINVAL;
  if (fan_supported(hwmgr)) {
    smum_send_msg_to_smc(hwmgr, Z10_MSG_GetCurrentRpm, speed);
    return 0;
  }
  const u32 period = thm_read(hwmgr, THM_TACH_STATUS);
  if (!period) return -EINVAL;
  *speed = xclk(hwmgr) * 600000u / period;
  return 0;
}

int zeda10_fan_ctrl_get_fan_speed_info(pp_hwmgr* hwmgr, void* out) {
  auto* info = static_cast<phm_fan_speed_info*>(out);
  // Returns success without touching the structure, so the caller's initial contents are what it
  // sees when there is no fan.
  if (hwmgr->thermal_controller.no_fan || !info) return 0;
  info->supports_percent_read = info->supports_percent_write = 1;
  info->min_percent = 0;
  info->max_percent = 100;
  // RPM support needs both the capability and a known pulse count; without the pulses the
  // tachometer cannot be turned into a speed.
  if (phm_cap_enabled(hwmgr, phm_cap_fan_speed_in_rpm) &&
      hwmgr->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution) {
    info->supports_rpm_read = info->supports_rpm_write = 1;
    info->min_rpm = hwmgr->thermal_controller.fan_min_rpm;
    info->max_rpm = hwmgr->thermal_controller.fan_max_rpm;
  } else {
    info->min_rpm = info->max_rpm = 0;
  }
  return 0;
}

// The default depends on who normally runs the fan: the firmware where the microcode capability is
// set, otherwise the register settings saved by zeda10_fan_ctrl_set_static_mode.
int zeda10_fan_ctrl_reset_fan_speed_to_default(pp_hwmgr* hwmgr) {
  if (hwmgr->thermal_controller.no_fan) return 0;
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) return zeda10_fan_ctrl_start_smc_fan_control(hwmgr);
  return zeda10_fan_ctrl_set_default_mode(hwmgr);
}

// Answers from the recorded feature state, not from hardware: 2 for firmware control and 1 for
// manual. The full-speed mode 0 accepted by the setter is never reported back.
u32 zeda10_get_fan_control_mode(pp_hwmgr* hwmgr) {
  return z10(hwmgr)->smu_features[GNLD_FAN_CONTROL].enabled ? 2 : 1;
}

// Mode 0 forces full speed, 1 hands control to the driver and 2 returns it to the firmware. Modes
// 1 and 2 have no effect without the microcode capability, and a virtual function may change
// nothing.
void zeda10_set_fan_control_mode(pp_hwmgr* hwmgr, u32 mode) {
  if (!hwmgr->not_vf) return;
  const bool microcode = phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control);
  if (mode == 0)
    zeda10_fan_ctrl_set_fan_speed_pwm(hwmgr, 255);
  else if (mode == 1 && microcode)
    zeda10_fan_ctrl_stop_smc_fan_control(hwmgr);
  else if (mode == 2 && microcode)
    zeda10_fan_ctrl_start_smc_fan_control(hwmgr);
}

int zeda10_thermal_get_temperature(pp_hwmgr* hwmgr) {
  // The reading is nine bits wide, in whole degrees, and is returned in millidegrees: 0x8200 >> 9
  // is 65, giving 65000.
  return int((thm_read(hwmgr, THM_CUR_TEMP) >> 9) & 0x1FF) * 1000;
}

int zeda10_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range) {
  if (!range) return -EINVAL;
  zeda10_hwmgr* d = z10(hwmgr);
  *range = {-273150, 99000, 99000, -273150, 99000, 99000, -273150, 99000, 99000};
  // The table holds whole degrees while the range is in millidegrees. Each emergency limit sits
  // five degrees above its normal one, so an edge limit of 85 gives 85000 and 90000.
  const int edge = int(z10_get16(d, PPT_TEMP_LIMITS)), hot = int(z10_get16(d, PPT_TEMP_LIMIT_HOTSPOT)),
            hbm = int(z10_get16(d, PPT_TEMP_LIMIT_HBM));
  range->t_max = edge * 1000;
  range->edge_emergency_max = (edge + 5) * 1000;
  range->hotspot_crit_max = hot * 1000;
  range->hotspot_emergency_max = (hot + 5) * 1000;
  range->mem_crit_max = hbm * 1000;
  range->mem_emergency_max = (hbm + 5) * 1000;
  return 0;
}

namespace {

// The firmware feature is switched on before the interrupt enable register is written; if the
// switch fails, the function returns with that register unchanged.
int zeda10_thermal_enable_alert(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  zeda10_smc_feature& f = d->smu_features[GNLD_FW_CTF];
  if (f.supported) {
    if (f.enabled) printk("[Thermal_EnableAlert] FW CTF Already Enabled!\n");
    if (z10_switch_feature(h, GNLD_FW_CTF, true)) {
      PK_WARN("Attempt to Enable FW CTF feature Failed!");
      return -1;
    }
    f.enabled = true;
  }
  thm_write(h, THM_INT_ENABLE, kThermalInterrupts);
  return 0;
}

int zeda10_thermal_setup_fan_table(pp_hwmgr* h) {
  zeda10_hwmgr* d = z10(h);
  const pp_fan_info& fan = h->fan_control_parameters;
  z10_put16(d, PPT_FAN_MAXIMUM_RPM, fan.usMaxFanRPM);
  z10_put16(d, PPT_FAN_THROTTLING_RPM, fan.usFanRPMMaxLimit);
  z10_put16(d, PPT_FAN_ACOUSTIC_LIMIT, fan.ulMinFanSCLKAcousticLimit);
  z10_put16(d, PPT_FAN_TARGET_TEMPERATURE, fan.usTMax);
  send(h, Z10_MSG_SetFanTemperatureTarget, fan.usTMax);
  // Converts a percentage to the 0 to 255 scale, rounding down: 30 percent becomes 76.
  z10_put16(d, PPT_FAN_PWM_MIN, u32(fan.usPWMMin) * 255 / 100);
  z10_put16(d, PPT_FAN_TARGET_GFXCLK, fan.ulTargetGfxClk);
  const u16 gains[7] = {fan.usFanGainEdge,   fan.usFanGainHotspot, fan.usFanGainLiquid, fan.usFanGainVrVddc,
                        fan.usFanGainVrMvdd, fan.usFanGainPlx,     fan.usFanGainHbm};
  for (u32 i = 0; i < 7; i++) z10_put16(d, PPT_FAN_GAINS + 2 * i, gains[i]);
  z10_put8(d, PPT_FAN_ZERO_RPM_ENABLE, fan.ucEnableZeroRPM);
  z10_put16(d, PPT_FAN_STOP_TEMP, fan.usZeroRPMStopTemperature);
  z10_put16(d, PPT_FAN_START_TEMP, fan.usZeroRPMStartTemperature);
  // The writes above only stage values; this call passes the whole table on, so it must come after
  // the last of them.
  if (smum_smc_table_manager(h, d->smc_pptable, ZEDA10_PPTABLE, false)) {
    // The escape \001 followed by the digit 6 is the kernel's log level prefix for informational
    // messages.
    printk("\0016zeduve: [powerkit] Failed to update Fan Control Table in PPTable!");
    return -EINVAL;
  }
  return 0;
}

// The tachometer and the fan mode.
void zeda10_thermal_initialize(pp_hwmgr* hwmgr) {
  // The field stores the pulse count minus one, so 2 pulses are written as 1. A count of zero
  // skips the write, since subtracting one would wrap around and fill the field.
  if (const u8 pulses = hwmgr->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution)
    thm_field(hwmgr, THM_TACH_CTRL, 0x7, 0, pulses - 1u);
  thm_field(hwmgr, THM_FDO_CTRL2, 0xFE000000u, 25, 0x28);
}

// The alert range.
int zeda10_thermal_set_temperature_range(pp_hwmgr* hwmgr, const phm_temperature_range* range) {
  const int min = range->t_min / 1000;
  // The register field cannot hold a negative temperature, so a minimum such as -273150 becomes 0.
  const int low = min > 0 ? min : 0;
  int high = 255;
  const zeda10_pptable_info* info = z10_info(hwmgr);
  const int shutdown = info && info->tdp_table ? int(info->tdp_table->software_shutdown_temp) : 0;
  // The shutdown temperature is used only if it lies above the hotspot limit and fits below 255.
  // With a hotspot limit of 105000, a shutdown value of 110 is taken, while 100 leaves the
  // threshold at 255.
  if (shutdown > range->hotspot_crit_max / 1000 && shutdown <= 254) high = shutdown;
  if (low > high) return -EINVAL;
  u32 v = thm_read(hwmgr, THM_INT_CTRL);
  // High goes in bits 0 to 7 and low in bits 8 to 15; the check above keeps both within eight
  // bits. High 110 with low 0 gives 0x006E in the lower half.
  v = (v & ~0xFFFFu) | u32(high) | u32(low) << 8;
  v &= ~(7u << 24);
  v |= 1u << 28;
  v = (v & ~(7u << 29)) | 5u << 29;
  thm_write(hwmgr, THM_INT_CTRL, v);
  return 0;
}

}  // namespace

// Order matters: the thresholds are set before the alert is enabled so that it does not act on old
// ones, and the fan table is uploaded before firmware fan control starts using it. A rejected
// range stops the sequence before any alert is enabled.
int zeda10_start_thermal_controller(pp_hwmgr* hwmgr, phm_temperature_range* range) {
  if (!range) return -EINVAL;
  zeda10_thermal_initialize(hwmgr);
  if (const int r = zeda10_thermal_set_temperature_range(hwmgr, range)) return r;
  zeda10_thermal_enable_alert(hwmgr);
  if (fan_supported(hwmgr) && zeda10_thermal_setup_fan_table(hwmgr)) return -EINVAL;
  if (phm_cap_enabled(hwmgr, phm_cap_microcode_fan_control)) zeda10_fan_ctrl_start_smc_fan_control(hwmgr);
  return 0;
}

int zeda10_thermal_disable_alert(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  if (d->smu_features[GNLD_FW_CTF].supported) {
    // A failed switch returns before the interrupt enable register is cleared, so the interrupts
    // stay as they were.
    if (z10_switch_feature(hwmgr, GNLD_FW_CTF, false)) {
      PK_WARN("Attempt to disable FW CTF feature Failed!");
      return -1;
    }
    d->smu_features[GNLD_FW_CTF].enabled = false;
  }
  thm_write(hwmgr, THM_INT_ENABLE, 0);
  return 0;
}

int zeda10_thermal_stop_thermal_controller(pp_hwmgr* hwmgr) {
  const int r = zeda10_thermal_disable_alert(hwmgr);
  // The fan settings are restored even if disabling the alert failed; the alert's result is still
  // what the caller receives.
  if (!hwmgr->thermal_controller.no_fan) zeda10_fan_ctrl_set_default_mode(hwmgr);
  return r;
}

int zeda10_thermal_ctrl_uninitialize_thermal_controller(pp_hwmgr* hwmgr) {
  if (!hwmgr->thermal_controller.no_fan) {
    zeda10_fan_ctrl_set_default_mode(hwmgr);
    zeda10_fan_ctrl_stop_smc_fan_control(hwmgr);
  }
  return 0;
}

int zeda10_enable_mgpu_fan_boost(pp_hwmgr* hwmgr) {
  zeda10_hwmgr* d = z10(hwmgr);
  const u16 limit = hwmgr->fan_control_parameters.usMGpuThrottlingRPMLimit;
  if (!fan_supported(hwmgr) || !limit) return 0;
  // Overwrites the same slot that zeda10_thermal_setup_fan_table fills, so running that setup
  // again brings back the ordinary RPM limit. A limit of zero means no boost is configured and
  // nothing changes.
  z10_put16(d, PPT_FAN_THROTTLING_RPM, limit);
  if (const int r = smum_smc_table_manager(hwmgr, d->smc_pptable, ZEDA10_PPTABLE, false)) {
    printk("\0016zeduve: [powerkit] Failed to update fan control table in pptable!");
    return r;
  }
  // Firmware fan control is cycled off and on after the upload, so that it restarts with the new
  // limit in place. If the second step fails, the feature remains recorded as disabled.
  if (const int r = zeda10_disable_fan_control_feature(hwmgr)) {
    printk("\0016zeduve: [powerkit] Attempt to disable SMC fan control feature failed!");
    return r;
  }
  if (const int r = zeda10_enable_fan_control_feature(hwmgr)) {
    printk("\0016zeduve: [powerkit] Attempt to enable SMC fan control feature failed!");
    return r;
  }
  return 0;
}

}  // namespace orv::pk
