// The Zeda12 hardware-manager back end.  The SMU firmware keeps every clock
// domain's levels; the back end reads them once at DPM start and from then
// on only sends frequency limits (soft minimum and maximum, hard minimum),
// switches SMC features, programs the thermal alert range and answers the
// display code's and the power interface's clock and sensor questions.
// The Zeda20 back end (zeda20_hwmgr.h) shares the DPM-table and feature
// records and the GPU metrics record defined here.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"

namespace orv::pk {

// Messages of the Zeda12 and Zeda20 firmwares the back ends send (the SMU
// managers' own are in zeda10_smumgr.h).  A frequency message carries the
// clock id in bits 16-31.
enum : u16 {
  ZEDA12_MSG_SetAllowedFeaturesMaskLow = 0x4,
  ZEDA12_MSG_SetAllowedFeaturesMaskHigh = 0x5,
  ZEDA12_MSG_EnableAllSmuFeatures = 0x6,
  ZEDA12_MSG_DisableAllSmuFeatures = 0x7,
  ZEDA12_MSG_SetSoftMinByFreq = 0x26,
  ZEDA12_MSG_SetSoftMaxByFreq = 0x27,
  ZEDA12_MSG_SetHardMinByFreq = 0x28,
  ZEDA12_MSG_GetMinDpmFreq = 0x2a,
  ZEDA12_MSG_GetMaxDpmFreq = 0x2b,
  ZEDA12_MSG_GetDpmFreqByIndex = 0x2c,
  ZEDA12_MSG_GetDpmClockFreq = 0x2d,
  ZEDA12_MSG_OverridePcieParameters = 0x34,
  ZEDA12_MSG_OverdriveSetPercentage = 0x35,
  ZEDA12_MSG_SetMinDeepSleepDcefclk = 0x36,
  ZEDA12_MSG_SetUclkFastSwitch = 0x39,
  ZEDA12_MSG_GetCurrentRpm = 0x3c,
  ZEDA12_MSG_SetFanTemperatureTarget = 0x3f,
  ZEDA12_MSG_PrepareMp1ForUnload = 0x40,
  ZEDA12_MSG_DramLogSetDramAddrHigh = 0x41,
  ZEDA12_MSG_DramLogSetDramAddrLow = 0x42,
  ZEDA12_MSG_DramLogSetDramSize = 0x43,
  ZEDA12_MSG_NumOfDisplays = 0x47,
  ZEDA12_MSG_ReadSerialNumTop32 = 0x49,
  ZEDA12_MSG_ReadSerialNumBottom32 = 0x4a,
  ZEDA12_MSG_SetSystemVirtualDramAddrHigh = 0x4b,
  ZEDA12_MSG_SetSystemVirtualDramAddrLow = 0x4c,
  ZEDA12_MSG_RunAcgBtc = 0x4d,
  ZEDA12_MSG_AllowGfxOff = 0x51,
  ZEDA12_MSG_DisallowGfxOff = 0x52,
  ZEDA12_MSG_GetDcModeMaxDpmFreq = 0x54,
};

// Clock ids of the SMU (PPCLK numbering).
enum : u32 {
  PPCLK_GFXCLK = 0, PPCLK_VCLK = 1, PPCLK_DCLK = 2, PPCLK_ECLK = 3, PPCLK_SOCCLK = 4, PPCLK_UCLK = 5,
  PPCLK_DCEFCLK = 6, PPCLK_DISPCLK = 7, PPCLK_PIXCLK = 8, PPCLK_PHYCLK = 9, PPCLK_FCLK = 10,
};

// SMC features whose role the back ends use.
enum : u32 {
  ZEDA12_FEATURE_DPM_GFXCLK = 1, ZEDA12_FEATURE_DPM_UCLK = 2, ZEDA12_FEATURE_DPM_SOCCLK = 3,
  ZEDA12_FEATURE_DPM_UVD = 4, ZEDA12_FEATURE_DPM_VCE = 5, ZEDA12_FEATURE_DPM_LINK = 8,
  ZEDA12_FEATURE_DPM_DCEFCLK = 9, ZEDA12_FEATURE_DS_DCEFCLK = 18, ZEDA12_FEATURE_FAN_CONTROL = 24,
  ZEDA12_FEATURE_COUNT = 29,
};

inline constexpr u32 ZEDA12_MAX_DPM_LEVELS = 16;
inline constexpr u32 ZEDA12_SMC_TABLE_BYTES = 980;
inline constexpr u32 ZEDA12_METRICS_BYTES = 88;
inline constexpr u32 ZEDA12_WM_TABLE_BYTES = 124;
inline constexpr u32 GPU_METRICS_V1_0_BYTES = 80;

// One clock domain's levels (MHz) and the limits last chosen for it.
struct zeda12_dpm_limits {
  u32 soft_min, soft_max, hard_min, hard_max;
};
struct zeda12_dpm_level {
  u8 enabled;
  u32 value;
  u32 spare;
};
struct zeda12_dpm_table {
  u32 count;
  zeda12_dpm_limits limits;
  zeda12_dpm_level levels[ZEDA12_MAX_DPM_LEVELS];
};

struct zeda12_feature_record {
  u8 supported, enabled, allowed;
  u32 feature_id;
  u64 feature_bit;
};

// The domains of `dpm_tables`, in order.
enum : u32 {
  ZEDA12_DPM_SOCCLK = 0, ZEDA12_DPM_GFXCLK, ZEDA12_DPM_UCLK, ZEDA12_DPM_ECLK, ZEDA12_DPM_VCLK, ZEDA12_DPM_DCLK,
  ZEDA12_DPM_DCEFCLK, ZEDA12_DPM_PIXCLK, ZEDA12_DPM_DISPCLK, ZEDA12_DPM_PHYCLK, ZEDA12_DPM_DOMAINS,
};

struct zeda12_boot_values {
  u8 cooling_id;
  u16 vddc, vddci, mvddc;   // mV
  u32 gfxclk, uclk, socclk, dcefclk, eclk, dclk, vclk;   // 10 kHz
};

struct zeda12_latency_list {
  u32 count;
  struct {
    u32 frequency;   // 10 kHz
    u32 latency;     // microseconds
  } entries[ZEDA12_MAX_DPM_LEVELS];
};

struct zeda12_clock_range {
  u32 ac_max, ac_min, dc_max;   // MHz
};

inline constexpr u32 ZEDA12_WM_PRESENT = 1u << 0, ZEDA12_WM_LOADED = 1u << 1;

struct zeda12_hwmgr {
  zeda12_dpm_table dpm_tables[ZEDA12_DPM_DOMAINS];
  zeda12_dpm_table default_dpm_tables[ZEDA12_DPM_DOMAINS];
  u8 pcie_dpm_off;
  u8 water_marks_off;
  u8 compare_deep_sleep_clock;
  zeda12_boot_values boot_values;
  zeda12_latency_list uclk_latency_list;
  u32 water_mark_flags;
  u32 sclk_alert_threshold;
  struct {
    u32 deep_sleep_clock, display_count;
  } recorded_display;
  u8 uvd_gated, vce_gated;
  zeda12_feature_record features[ZEDA12_FEATURE_COUNT];
  u8 smc_table[ZEDA12_SMC_TABLE_BYTES];
  u8 water_mark_table[ZEDA12_WM_TABLE_BYTES];
  zeda12_clock_range clock_ranges[10];
  u8 driver_gfxoff;
  u32 metrics_tick;
  bool metrics_valid;   // a download happened
  u8 metrics_cache[ZEDA12_METRICS_BYTES];
  u8 gpu_metrics[GPU_METRICS_V1_0_BYTES];
};

// Fields read inside the Zeda12 SMC table.
inline constexpr u32 ZEDA12_SMC_TEMP_LIMIT_EDGE = 40, ZEDA12_SMC_TEMP_LIMIT_HOTSPOT = 42,
                     ZEDA12_SMC_TEMP_LIMIT_MEM = 44, ZEDA12_SMC_LINK_GEN = 556, ZEDA12_SMC_LINK_WIDTH = 558,
                     ZEDA12_SMC_FAN_TARGET_TEMPERATURE = 598;

extern const pp_hwmgr_funcs zeda12_hwmgr_funcs;

// Installs the back end and the Zeda12 table parser.
void zeda12_hwmgr_init(pp_hwmgr* hwmgr);

// Shared between the units of the back end.
int zeda12_upload_dpm_min_level(pp_hwmgr* hwmgr);
int zeda12_upload_dpm_max_level(pp_hwmgr* hwmgr);
int zeda12_setup_single_dpm_table(pp_hwmgr* hwmgr, zeda12_dpm_table* table, u32 clock);
int zeda12_get_gpu_temperature(pp_hwmgr* hwmgr);
int zeda12_get_current_rpm(pp_hwmgr* hwmgr, u32* rpm);

// What get_fan_speed_info reports.
struct zeda_fan_speed_info {
  bool supports_percent_read, supports_percent_write, supports_rpm_read, supports_rpm_write;
  u32 min_percent, max_percent, min_rpm, max_rpm;
};

// The board's best PCIe generation and link-width codes (from the device's
// generation and width support masks).
void zeda12_board_pcie_caps(pp_hwmgr* hwmgr, u32* gen, u32* width);
// Clamps the SMC table's two PCIe link levels to the board; without PCIe
// DPM both levels take the board maximum and the link feature is switched
// off through `features`.
int zeda12_override_pcie(pp_hwmgr* hwmgr, u8* link_gen, u8* link_width, bool pcie_dpm_off,
                         zeda12_feature_record* link_feature, int (*features)(pp_hwmgr*, bool, u32, u32));

// Thermal and fan (zeda12_hwmgr_thermal.cpp).
int zeda12_stop_thermal_controller(pp_hwmgr* hwmgr);
int zeda12_get_fan_speed_info(pp_hwmgr* hwmgr, void* info);
void zeda12_set_fan_control_mode(pp_hwmgr* hwmgr, u32 mode);
u32 zeda12_get_fan_control_mode(pp_hwmgr* hwmgr);
int zeda12_reset_fan_speed_to_default(pp_hwmgr* hwmgr);
int zeda12_disable_thermal_alert(pp_hwmgr* hwmgr);
int zeda12_start_thermal_controller(pp_hwmgr* hwmgr, phm_temperature_range* range);
// The alert range and interrupt programming both chips share.
int zeda12_program_thermal_alert(pp_hwmgr* hwmgr, const phm_temperature_range* range, u32 shutdown_temp);

// Clocks, display and sensors (zeda12_hwmgr_clocks.cpp).
int zeda12_apply_clocks_adjust_rules(pp_hwmgr* hwmgr);
int zeda12_force_dpm_level(pp_hwmgr* hwmgr, u32 level);
u32 zeda12_dpm_get_mclk(pp_hwmgr* hwmgr, bool low);
u32 zeda12_dpm_get_sclk(pp_hwmgr* hwmgr, bool low);
int zeda12_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* hwmgr);
int zeda12_pre_display_config_changed(pp_hwmgr* hwmgr);
int zeda12_display_configuration_changed_task(pp_hwmgr* hwmgr);
bool zeda12_check_smc_update_required_for_display_configuration(pp_hwmgr* hwmgr);
int zeda12_get_dal_power_level(pp_hwmgr* hwmgr, phm_simple_clock_info* info);
int zeda12_get_performance_level(pp_hwmgr* hwmgr, const pp_hw_power_state* state, u32 designation, u32 index,
                                 phm_performance_level* level);
int zeda12_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* clocks);
int zeda12_get_clock_by_type_with_voltage(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_voltage* clocks);
int zeda12_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* ranges);
int zeda12_display_clock_voltage_request(pp_hwmgr* hwmgr, pp_display_clock_request* request);
int zeda12_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask);
int zeda12_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf);
int zeda12_read_sensor(pp_hwmgr* hwmgr, int sensor, void* value, int* size);
int zeda12_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range);
long zeda12_get_gpu_metrics(pp_hwmgr* hwmgr, void** table);

// Helpers the Zeda20 back end shares.
// The PCIe port registers of the link width and speed controls.
inline constexpr u32 PCIE_LC_LINK_WIDTH_CNTL = 0x11140288, PCIE_LC_SPEED_CNTL = 0x11140290;
// Lanes of a link-width code (bits 4-6 of the width control); 7 gives 0.
u32 zeda12_pcie_lanes_of(u32 code);
// 0.1 GT/s of a link-speed code (0-3).
u32 zeda12_pcie_speed_of(u32 code);
// The GPU metrics record: all ones, then the header and the clock counter.
void gpu_metrics_v1_0_init(u8* rec);
inline void put16(u8* p, u32 off, u32 v) {
  p[off] = u8(v);
  p[off + 1] = u8(v >> 8);
}
inline void put32(u8* p, u32 off, u32 v) {
  put16(p, off, v);
  put16(p, off + 2, v >> 16);
}
inline u32 get16(const u8* p, u32 off) { return p[off] | u32(p[off + 1]) << 8; }
inline u32 get32(const u8* p, u32 off) { return get16(p, off) | get16(p, off + 2) << 16; }
// The default thermal ranges, with the SMC table's limits (degrees Celsius
// at `limits`: edge, hotspot, memory, 16 bits each).
void zeda12_fill_temperature_range(phm_temperature_range* range, const u8* limits);
// The lowest and highest set bits of a level mask (0 and 0 when empty).
void zeda12_mask_levels(u32 mask, u32* low, u32* high);

}  // namespace orv::pk
