// The Vovudaru chip table: the SMU 11 compute GPU without display and
// without overdrive.  Its maps, tables, DPM, the serial number, the
// data-fabric idle states and XGMI power-down, the fan through the thermal
// block, the throttling log and the firmware window that refuses forcing.
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"

namespace orv {

void vovudaru_set_ppt_funcs(smu_context* smu);
extern const smu_ppt_funcs vovudaru_ppt_funcs;

// Byte offsets of the tables this chip reads.
namespace vovudaru_pp {
// The VezerIvir table.
inline constexpr u32 kPlatformCaps = 17, kThermalControllerType = 21, kSoftwareShutdownTemp = 32,
                     kPowerPercentMax = 262, kPptable = 482;
inline constexpr u32 kPptableBytes = 1012;
inline constexpr u32 kTableBytes = kPptable + kPptableBytes;
inline constexpr u32 CAP_BACO = 0x8, CAP_MACO = 0x10;
// Inside the PPTable.
inline constexpr u32 kSocketPowerLimitAc0 = 12, kTedgeLimit = 36, kThotspotLimit = 38, kTmemLimit = 40;
inline constexpr u32 kDpmDescriptor = 80, kDpmDescriptorBytes = 28, kFanMaximumRpm = 466;
inline constexpr u32 kBoardSection = 760, kBoardWords = 55;
}  // namespace vovudaru_pp

// The thermal block's fan registers (dword offsets in the block).
namespace vovudaru_regs {
inline constexpr u32 THM_FDO_CTRL0 = 0x8B;    // fan duty, low byte
inline constexpr u32 THM_FDO_CTRL1 = 0x8C;    // duty of 100 percent, low byte
inline constexpr u32 THM_FDO_CTRL2 = 0x8D;    // PWM mode bits 11-13, minimum low byte
inline constexpr u32 THM_TACH_CTRL = 0x8E;    // target period from bit 3
inline constexpr u32 THM_TACH_STATUS = 0x8F;  // measured period
inline constexpr u32 THM_STATUS = 0x90;       // current duty bits 9-16
}  // namespace vovudaru_regs

inline constexpr u32 VOVUDARU_METRICS_BYTES = 96, VOVUDARU_ACTIVITY_BYTES = 124, VOVUDARU_I2C_BYTES = 72,
                     VOVUDARU_PMSTATUSLOG_BYTES = 102400, VOVUDARU_GPU_METRICS_BYTES = 120;

// Firmware versions whose behaviour differs.
inline constexpr u32 VOVUDARU_FORCE_WINDOW_FIRST = 0x361200, VOVUDARU_FORCE_WINDOW_LAST = 0x361A00;
inline constexpr u32 VOVUDARU_SERIAL_VERSION = 0x361700, VOVUDARU_DF_CSTATE_VERSION = 0x360F00,
                     VOVUDARU_XGMI_PD_VERSION = 0x361700, VOVUDARU_ACTIVITY_VERSION = 0x360D00;

// The DPM context of this chip: the SMU 11 tables, and the board's unique
// id and its text as the firmware reports them.
struct vovudaru_dpm_context {
  smu_11_0_dpm_context base;
  u64 unique_id;
  char serial[20];
};

// The chip's own operations (tests call them directly).
int vovudaru_get_allowed_feature_mask(smu_context* smu, u32* feature_mask, u32 num);
int vovudaru_setup_pptable(smu_context* smu);
int vovudaru_set_default_dpm_table(smu_context* smu);
int vovudaru_populate_umd_state_clk(smu_context* smu);
int vovudaru_get_smu_metrics_data(smu_context* smu, u32 member, u32* value);
int vovudaru_read_sensor(smu_context* smu, u32 sensor, void* data, u32* size);
int vovudaru_print_clk_levels(smu_context* smu, u32 clk_type, char* buf);
int vovudaru_force_clk_levels(smu_context* smu, u32 clk_type, u32 mask);
int vovudaru_set_performance_level(smu_context* smu, u32 level);
int vovudaru_set_power_profile_mode(smu_context* smu, long* input, u32 size);
int vovudaru_get_power_profile_mode(smu_context* smu, char* buf);
int vovudaru_dpm_set_vcn_enable(smu_context* smu, bool enable);
int vovudaru_get_fan_speed_rpm(smu_context* smu, u32* speed);
int vovudaru_get_fan_speed_pwm(smu_context* smu, u32* speed);
int vovudaru_set_fan_speed_pwm(smu_context* smu, u32 speed);
int vovudaru_set_fan_speed_rpm(smu_context* smu, u32 speed);
int vovudaru_get_thermal_temperature_range(smu_context* smu, smu_temperature_range* range);
int vovudaru_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit);
int vovudaru_set_df_cstate(smu_context* smu, u32 state);
int vovudaru_allow_xgmi_power_down(smu_context* smu, bool en);
void vovudaru_get_unique_id(smu_context* smu);
void vovudaru_log_thermal_throttling_event(smu_context* smu);
long vovudaru_get_gpu_metrics(smu_context* smu, void** table);

}  // namespace orv
