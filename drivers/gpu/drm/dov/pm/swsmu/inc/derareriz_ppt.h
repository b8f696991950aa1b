// The Derareriz chip table: the SMU 13 compute GPU without display.  Its
// VezerIvir table, SMU tables, metrics layout, GFX clock control (manual
// soft range or determinism), mode-2 reset, HBM bad-page count and the
// SMU-driven I2C bus of the board EEPROM.
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"

namespace orv {

struct i2c_adapter;
struct i2c_msg;

void derareriz_set_ppt_funcs(smu_context* smu);
extern const smu_ppt_funcs derareriz_ppt_funcs;

// Byte offsets of the tables this chip reads.
namespace derareriz_pp {
// The VezerIvir table.
inline constexpr u32 kThermalControllerType = 21, kSoftwareShutdownTemp = 32, kPptable = 482;
inline constexpr u32 kPptableBytes = 760;
inline constexpr u32 kTableBytes = kPptable + kPptableBytes;
// Inside the driver's PPTable.
inline constexpr u32 kPptLimit = 12, kHotspotLimit = 20, kHbmLimit = 22, kGfxclkFmax = 324, kGfxclkFmin = 326;
inline constexpr u32 kBoardSection = 592, kBoardBytes = 168;
}  // namespace derareriz_pp

// The metrics table (120 bytes).
namespace derareriz_metrics {
inline constexpr u32 kCurrentClock = 0;   // 16-bit by chip clock 0-5
inline constexpr u32 kAverageGfxclk = 16, kAverageSocclk = 18, kAverageUclk = 20, kAverageGfxActivity = 22,
                     kAverageUclkActivity = 24, kAverageSocketPower = 30, kTempEdge = 32, kTempHotspot = 34,
                     kTempHbm = 36, kTempVrGfx = 38, kTempVrSoc = 40, kTempVrMem = 42, kThrottlerStatus = 44,
                     kSerialLow = 48, kSerialHigh = 52, kTempHbmStacks = 56, kGfxBusyAcc = 64, kMemBusyAcc = 68,
                     kEnergyAcc = 72, kTimestamp = 80;
}  // namespace derareriz_metrics

inline constexpr u32 DERARERIZ_METRICS_BYTES = 120, DERARERIZ_I2C_BYTES = 52, DERARERIZ_PMSTATUSLOG_BYTES = 102400;
inline constexpr u32 DERARERIZ_GPU_METRICS_BYTES = 120;
inline constexpr u32 DERARERIZ_I2C_MAX_COMMANDS = 24;

// Firmware versions whose behaviour differs.
inline constexpr u32 DERARERIZ_MODE2_MIN_VERSION = 0x441400;
inline constexpr u32 DERARERIZ_BOARD_CALIBRATION_VERSION = 0x441D01;

// The chip's own operations (tests call them directly).
int derareriz_get_allowed_feature_mask(smu_context* smu, u32* feature_mask, u32 num);
int derareriz_setup_pptable(smu_context* smu);
int derareriz_set_default_dpm_table(smu_context* smu);
int derareriz_populate_umd_state_clk(smu_context* smu);
int derareriz_print_clk_levels(smu_context* smu, u32 clk_type, char* buf);
int derareriz_force_clk_levels(smu_context* smu, u32 clk_type, u32 mask);
int derareriz_od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size);
int derareriz_read_sensor(smu_context* smu, u32 sensor, void* data, u32* size);
int derareriz_get_thermal_temperature_range(smu_context* smu, smu_temperature_range* range);
int derareriz_set_performance_level(smu_context* smu, u32 level);
int derareriz_get_power_limit(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit);
int derareriz_set_power_limit(smu_context* smu, u32 n);
int derareriz_system_features_control(smu_context* smu, bool en);
int derareriz_mode2_reset(smu_context* smu);
int derareriz_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
void derareriz_log_thermal_throttling_event(smu_context* smu);
long derareriz_get_gpu_metrics(smu_context* smu, void** table);
void derareriz_get_unique_id(smu_context* smu);
int derareriz_smu_send_hbm_bad_page_num(smu_context* smu, u32 size);
int derareriz_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num);
// The number of request commands a transfer needs (one per byte).
u32 derareriz_i2c_commands(const i2c_msg* msgs, int num);

}  // namespace orv
