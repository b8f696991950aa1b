// The Zeda10 hardware-manager back end: its private record, the DPM tables
// and the SMC power-play table it builds, its power states, and the
// operations of its power tune, thermal and fan units.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_processpptables.h"

namespace orv::pk {

// The Zeda10 firmware's message numbers the back end sends.
enum : u16 {
  // Where a message sets or reads a level index, the number is a position in the matching DPM
  // table, not a clock. With levels of 300, 1000 and 1600 MHz, index 2 means 1600 MHz.
  Z10_MSG_GetSmuVersion = 0x2,
  // The parameter is a bit mask with a bit per workload. zeda10_set_power_profile_mode works out
  // the bit from the mode number and the PCI device.
  Z10_MSG_SetWorkloadMask = 0x7,
  Z10_MSG_SetPptLimit = 0x8,
  Z10_MSG_SetTelemetryConfiguration = 0x14,
  Z10_MSG_SetFloorSocVoltage = 0x1a,
  Z10_MSG_SetLowGfxclkInterruptLimit = 0x20,
  Z10_MSG_SetGfxclkSoftMinIndex = 0x21,
  Z10_MSG_SetGfxclkSoftMaxIndex = 0x22,
  Z10_MSG_GetGfxclkCurrentIndex = 0x23,
  Z10_MSG_SetUclkSoftMinIndex = 0x24,
  Z10_MSG_SetUclkSoftMaxIndex = 0x25,
  Z10_MSG_GetUclkCurrentIndex = 0x26,
  Z10_MSG_SetSocclkSoftMinIndex = 0x2e,
  Z10_MSG_SetSocclkSoftMaxIndex = 0x30,
  Z10_MSG_GetSocclkCurrentIndex = 0x31,
  Z10_MSG_GetAverageGfxActivity = 0x37,
  Z10_MSG_GetHotspotTemperature = 0x39,
  Z10_MSG_GetHbmTemperature = 0x3a,
  Z10_MSG_OverdriveSetPercentage = 0x3f,
  Z10_MSG_SetMinDeepSleepDcefclk = 0x40,
  Z10_MSG_SetUclkFastSwitch = 0x42,
  Z10_MSG_GetCurrentRpm = 0x46,
  // The four zeda10_custom_profile bytes travel in one 32-bit parameter, busy_set_point lowest and
  // min_active_level highest.
  Z10_MSG_SetCustomGfxDpmParams = 0x48,
  Z10_MSG_SetFanTemperatureTarget = 0x4a,
  Z10_MSG_PrepareMp1ForUnload = 0x4b,
  // The upper 16 bits of the parameter hold the frequency in MHz and the lower 16 an index that
  // names the display clock, as zeda10_display_clock_voltage_request packs them.
  Z10_MSG_RequestDisplayClockByFreqMhz = 0x4c,
  Z10_MSG_GetClockFrequencyMhz = 0x4d,
  Z10_MSG_DramLogSetDramAddrHigh = 0x4e,
  Z10_MSG_DramLogSetDramAddrLow = 0x4f,
  Z10_MSG_DramLogSetDramSize = 0x50,
  Z10_MSG_ConfigureGfxDidt = 0x55,
  Z10_MSG_NumOfDisplays = 0x56,
  Z10_MSG_ReadSerialNumTop32 = 0x58,
  Z10_MSG_ReadSerialNumBottom32 = 0x59,
  Z10_MSG_SetSystemVirtualDramAddrHigh = 0x5a,
  Z10_MSG_SetSystemVirtualDramAddrLow = 0x5b,
  Z10_MSG_AcgRunBtc = 0x5c,
  Z10_MSG_AcgRunClosedLoop = 0x5d,
  Z10_MSG_AcgRunOpenLoop = 0x5e,
  Z10_MSG_AcgInitialize = 0x5f,
  Z10_MSG_GetPackagePower = 0x61,
  Z10_MSG_GetGfxclkFrequencyMhz = 0x63,
};

// The SMC features, by bit.
enum : u32 {
  // The values run on without a gap from 0 because they also index zeda10_hwmgr::smu_features.
  // Inserting a name in the middle would shift the ones after it. GNLD_FEATURES_MAX comes out as
  // 30, so a full feature set fits in 32 bits, which the feature mask and the enabled-features
  // sensor rely on.
  GNLD_DPM_PREFETCHER = 0, GNLD_DPM_GFXCLK, GNLD_DPM_UCLK, GNLD_DPM_SOCCLK, GNLD_DPM_UVD, GNLD_DPM_VCE,
  GNLD_ULV, GNLD_DPM_MP0CLK, GNLD_DPM_LINK, GNLD_DPM_DCEFCLK, GNLD_AVFS, GNLD_DS_GFXCLK, GNLD_DS_SOCCLK,
  GNLD_DS_LCLK, GNLD_PPT, GNLD_TDC, GNLD_THERMAL, GNLD_GFX_PER_CU_CG, GNLD_RM, GNLD_DS_DCEFCLK, GNLD_ACDC,
  GNLD_VR0HOT, GNLD_VR1HOT, GNLD_FW_CTF, GNLD_LED_DISPLAY, GNLD_FAN_CONTROL, GNLD_FAST_PPT, GNLD_DIDT,
  GNLD_ACG, GNLD_PCC_LIMIT, GNLD_FEATURES_MAX,
};

// This sizes the level arrays of the DPM, overdrive and latency tables, so a loop that takes its
// count from a power-play table must also stop here.
inline constexpr u32 ZEDA10_MAX_DPM_LEVELS = 8;        // levels of a single DPM table
inline constexpr u32 ZEDA10_MAX_UCLK_LEVELS = 4;       // UCLK levels of the SMC table
inline constexpr u32 ZEDA10_MAX_LINK_LEVELS = 2;
inline constexpr u32 ZEDA10_MAX_VOLTAGE_ENTRIES = 32;
inline constexpr u32 ZEDA10_MAX_STATE_VOLTAGES = 16;   // voltages the SMC state table holds
// The table is 800 bytes, or 0x320, so the highest offset below, PPT_ACG_FREQ at 0x2f4, lies
// inside it. The z10_put helpers drop a write beyond this size.
inline constexpr u32 ZEDA10_SMC_PPTABLE_SIZE = 800;
inline constexpr u32 ZEDA10_WM_TABLE_SIZE = 96;
inline constexpr u32 ZEDA10_FUSE_TABLE_SIZE = 40;
inline constexpr u32 ZEDA10_DPM_FEATURE_MASK = 0x30F;
// zeda10_get_pp_table_entry stamps this into a power state, and the cast functions refuse a state
// that lacks it.
inline constexpr u32 ZEDA10_MAGIC = 0x20130307;

// DPM-table update flags.
enum : u32 {
  // The OD flags mark changes that come from overdrive or from a requested clock above the table,
  // and the plain ones mark levels that need refilling for another reason. The flags gather in
  // need_update_dpm_table until zeda10_set_power_state_tasks acts on them.
  DPMTABLE_OD_UPDATE_SCLK = 1u << 0, DPMTABLE_OD_UPDATE_MCLK = 1u << 1, DPMTABLE_UPDATE_SCLK = 1u << 2,
  DPMTABLE_UPDATE_MCLK = 1u << 3, DPMTABLE_OD_UPDATE_VDDC = 1u << 4, DPMTABLE_UPDATE_SOCCLK = 1u << 5,
};
// Watermark state bits.
enum : u32 { WaterMarksExist = 1u << 0, WaterMarksLoaded = 1u << 1 };

// Byte offsets of the SMC power-play table the back end fills.
enum : u32 {
  PPT_SOCKET_POWER_LIMIT = 0x000, PPT_TDC_LIMIT = 0x002, PPT_EDC_LIMIT = 0x004, PPT_TEMP_LIMITS = 0x006,
  PPT_TEMP_LIMIT_HOTSPOT = 0x008, PPT_TEMP_LIMIT_HBM = 0x00a, PPT_LOAD_LINE = 0x016, PPT_FIT_LIMIT = 0x018,
  PPT_I2C_ADDRESSES = 0x01c, PPT_I2C_PINS = 0x02c, PPT_ULV = 0x034, PPT_SOC_VID = 0x038, PPT_MIN_VID = 0x040,
  PPT_MAX_VID = 0x041, PPT_MAX_VID_STEP = 0x042, PPT_ULV_PSI = 0x044, PPT_GFXCLK_LEVELS = 0x048,
  PPT_SOCCLK_DID = 0x0a8, PPT_SOCCLK_VIDX = 0x0b0, PPT_VCLK_DID = 0x0b8, PPT_DCLK_DID = 0x0c0,
  PPT_UVD_VIDX = 0x0c8, PPT_ECLK_DID = 0x0d0, PPT_VCE_VIDX = 0x0d8, PPT_DISPLAY_CLOCKS = 0x0ec,
  PPT_DISPLAY_EQUATIONS = 0x170, PPT_VOLTAGE_MODES = 0x1b0, PPT_GFXCLK_SLEW = 0x1b8,
  PPT_LOW_GFXCLK_INTERRUPT = 0x1bc, PPT_ALPHAS = 0x1c0, PPT_MEM_VID = 0x1c4, PPT_UCLK_LEVELS = 0x1c8,
  PPT_UCLK_VIDX = 0x1f8, PPT_LOWEST_UCLK_ULV = 0x1fc, PPT_NUM_MEM_CHANNELS = 0x200, PPT_MEM_CHANNEL_WIDTH = 0x202,
  // PPT_PCIE_GEN and PPT_PCIE_LANE are arrays of one byte per link level. With two levels the
  // generations fill 0x218 and 0x219, and the lanes start right behind at 0x21a.
  PPT_CKS_ENABLE = 0x204, PPT_CKS_VIDOFFSET = 0x20c, PPT_PCIE_GEN = 0x218, PPT_PCIE_LANE = 0x21a,
  PPT_LCLK_DID = 0x21c, PPT_FAN_STOP_TEMP = 0x220, PPT_FAN_START_TEMP = 0x222, PPT_FAN_GAINS = 0x224,
  PPT_FAN_PWM_MIN = 0x232, PPT_FAN_ACOUSTIC_LIMIT = 0x234, PPT_FAN_THROTTLING_RPM = 0x236,
  PPT_FAN_MAXIMUM_RPM = 0x238, PPT_FAN_TARGET_TEMPERATURE = 0x23a, PPT_FAN_TARGET_GFXCLK = 0x23c,
  PPT_FAN_ZERO_RPM_ENABLE = 0x23e, PPT_ACDC_GPIO = 0x248, PPT_VR_HOT_GPIO = 0x24a, PPT_LED_PINS = 0x250,
  PPT_AVFS_BYTES = 0x254, PPT_AVFS_CURVES = 0x258, PPT_STATIC_VOLTAGE_OFFSET = 0x298, PPT_AVFS_A = 0x2a0,
  PPT_AVFS_SIGMAS = 0x2ac, PPT_ACG_CURVES = 0x2d4, PPT_ACG_FREQ = 0x2f4,
};

// The value is a clock in units of 10 kHz, so 160000 is 1600 MHz. `enabled` is recomputed at each
// power state switch from the range the state allows.
struct zeda10_dpm_level {
  bool enabled;
  u32 value;
  u32 param1;
};
// The soft limits remember the level index last sent to the SMU. The upload functions compare
// against them and send nothing when the index has not changed, so code that sends such a message
// elsewhere must update them too.
struct zeda10_dpm_state {
  u32 soft_min_level, soft_max_level, hard_min_level, hard_max_level;
};
// Levels are kept in rising order. The code takes the last one, at count - 1, as the highest clock
// and the first as the lowest.
struct zeda10_single_dpm_table {
  u32 count;
  zeda10_dpm_state dpm_state;
  zeda10_dpm_level dpm_levels[ZEDA10_MAX_DPM_LEVELS];
};
struct zeda10_pcie_table {
  u16 count;
  u8 pcie_gen[ZEDA10_MAX_LINK_LEVELS];
  u8 pcie_lane[ZEDA10_MAX_LINK_LEVELS];
  u32 lclk[ZEDA10_MAX_LINK_LEVELS];
};
struct zeda10_dpm_table {
  zeda10_single_dpm_table soc_table, gfx_table, mem_table, eclk_table, vclk_table, dclk_table, dcef_table,
      pixel_table, display_table, phy_table;
  zeda10_pcie_table pcie_table;
};

struct zeda10_voltage_table {
  u32 count;
  u32 mask_low;
  u32 phase_delay;
  u8 psi0_enable;
  u8 psi1_enable;
  struct {
    u16 value;
    u32 smio_low;
  } entries[ZEDA10_MAX_VOLTAGE_ENTRIES];
};

// `vddInd` is an index into the voltage lookup table and `vddc` the voltage itself, in mV. An edit
// changes vddc first, and zeda10_odn_update_soc_table then finds the matching index for the memory
// levels.
struct zeda10_odn_clock_voltage_record {
  u32 clk;
  u8 vddInd;
  u32 vddc;
};
struct zeda10_odn_clock_voltage_table {
  u32 count;
  zeda10_odn_clock_voltage_record entries[ZEDA10_MAX_DPM_LEVELS];
};
struct zeda10_odn_vddc_lookup_table {
  u32 count;
  u16 us_vdd[PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM];
};
// These are the user's editable copies of the power-play tables. The originals stay untouched, so
// zeda10_check_dpm_table_updated can find a changed voltage by comparing the two.
struct zeda10_odn_dpm_table {
  zeda10_odn_clock_voltage_table vdd_dep_on_sclk, vdd_dep_on_mclk, vdd_dep_on_socclk;
  zeda10_odn_vddc_lookup_table vddc_lookup_table;
  // Both limits are in mV and bound the voltage a user may enter. They come from the AVFS
  // parameters or, when those are zero or above 2000, from the first and last graphics entries.
  u32 max_vddc, min_vddc;
};
struct zeda10_odn_fan_table {
  u32 target_fan_speed;
  u32 target_temperature;
  u32 min_performance_clock;
  u32 min_fan_limit;
};

// The entry's place in smu_features is its GNLD_ number, while the bitmap is what goes to the
// firmware when features are switched. `enabled` is the driver's own record and must follow each
// successful switch.
struct zeda10_smc_feature {
  bool supported;
  bool enabled;
  u32 smu_feature_id;
  u32 smu_feature_bitmap;
};

struct zeda10_custom_profile {
  u8 busy_set_point, fps, use_rlc_busy, min_active_level;
};

// Filled when the display code asks for the memory clocks with latency, and read when a power
// state is adjusted. Before the first such request it has no entries and the adjustment falls back
// to the higher memory clock.
struct zeda10_mclk_latency_table {
  u32 count;
  struct {
    u32 frequency;
    u32 latency;
  } entries[ZEDA10_MAX_DPM_LEVELS];
};

// Boot-up values the VBIOS gives.
struct zeda10_bootup_values {
  u32 gfx_clock, mem_clock, soc_clock, dcef_clock;
  u16 vddc, vddci, mvdd;
};

struct zeda10_hwmgr {
  zeda10_dpm_table dpm_table;
  // The untouched defaults. They give the base for overdrive percentages, the lowest clock a user
  // may enter and the content restored by an overdrive reset.
  zeda10_dpm_table golden_dpm_table;
  // Settings.
  u8 gfxclk_dpm_disabled, mclk_dpm_disabled, pcie_dpm_disabled, deep_sleep_support;
  u8 power_containment_support, pkg_pwr_tracking_enabled, tdc_limit_enabled, ulv_support;
  u8 clock_stretcher_support, socclk_dpm_disabled, dcefclk_dpm_disabled, avfs_support;
  u8 prefetcher_disabled, disable_watermark, thermal_support, fw_ctf_enabled, fan_control_support;
  u8 led_dpm_enabled, vr0hot_enabled, vr1hot_enabled, regulator_hot_gpio_support;
  u8 didt_support, didt_mode, sq_ramping_support, db_ramping_support, td_ramping_support;
  u8 tcp_ramping_support, dbr_ramping_support, edc_didt_support, gc_didt_support, psm_didt_support;
  u8 pcie_gen_override, pcie_width_override;
  u32 pcie_clock_override;
  // Voltage control: 0 none, 1 GPIO, 2 SVID2.
  u32 voltage_control, mvdd_control, vddci_control;
  zeda10_voltage_table vddc_voltage_table, mvdd_voltage_table, vddci_voltage_table;
  u8 max_vid_step;
  u8 voltage_modes[7];
  u8 psi0, psi1;
  zeda10_odn_dpm_table odn_dpm_table;
  zeda10_odn_fan_table odn_fan_table;
  // DPMTABLE_ flags collected by edits and state changes. After a switch all of them are cleared
  // except DPMTABLE_OD_UPDATE_VDDC, which stays set so that AVFS remains off while custom voltages
  // are in use.
  u32 need_update_dpm_table;
  bool tlu_enabled;
  u32 active_cu_count;
  u8 gfxclk_average_alpha, socclk_average_alpha, uclk_average_alpha, gfx_activity_average_alpha;
  u32 quad_eq[5][3];   // m1, m2, b per display clock equation; ~0: the VBIOS value
  u32 smu_features_mask;   // GFXCLK level enable mask
  zeda10_smc_feature smu_features[GNLD_FEATURES_MAX];
  // The driver's copy of the table, held as bytes in the firmware's little-endian layout. Changing
  // it has no effect on the SMU until the whole table is uploaded.
  u8 smc_pptable[ZEDA10_SMC_PPTABLE_SIZE];
  u8 wm_table[ZEDA10_WM_TABLE_SIZE];
  u8 fuse_override[ZEDA10_FUSE_TABLE_SIZE];
  u32 telemetry;
  u32 acg_loop_state;
  u32 mem_channels;
  zeda10_custom_profile custom_profile;
  // State switching.
  u32 gfx_boot_level, gfx_max_level, mem_boot_level, mem_max_level, soc_boot_level, soc_max_level;
  // Set from the label of the requested state while its clocks are being adjusted.
  bool battery_state;
  u32 display_count_sent;     // active displays last told the SMU
  u32 deep_sleep_dcefclk;     // minimum deep-sleep clock last told the SMU
  u32 low_sclk_interrupt_threshold;
  zeda10_mclk_latency_table mclk_latency_table;
  // A percentage of the highest graphics clock on AC. Outside 1 to 100 the state adjustment warns
  // and uses 75.
  u32 stable_pstate_sclk_dpm_percentage;
  bool soc_voltage_locked;
  zeda10_bootup_values boot;
  // Holds WaterMarksExist and WaterMarksLoaded. The table is uploaded while the first is set and
  // the second is not.
  u32 water_marks_bitmap;
  // The sensors for VCE and UVD power report the inverse of these flags.
  bool uvd_power_gated, vce_power_gated;
};

// The back end's part of a power state.
struct zeda10_performance_level {
  // Clocks in units of 10 kHz, like the values of the DPM tables, so the two can be compared
  // directly.
  u32 soc_clock, gfx_clock, mem_clock;
};
// This is laid over the generic pp_hw_power_state by a cast, so `magic` must stay the first field:
// the cast functions read it through the generic type before they trust the rest.
struct zeda10_power_state {
  u32 magic;
  u32 vclk, dclk;
  u32 evclk, ecclk;
  u16 performance_level_count;
  bool dc_compatible;
  u32 sclk_threshold;
  // Index 0 is the low level and index 1 the high one. Together they bound the range of DPM levels
  // that a state enables.
  zeda10_performance_level performance_levels[2];
};

extern const pp_hwmgr_funcs zeda10_hwmgr_funcs;

// A DIDT configuration table: {register, mask, shift, value} entries ended
// by register ZEDA10_DIDT_CONFIG_END.
struct zeda10_didt_config_reg {
  // For one register, `mask` and `shift` place `value` in its field.
  u32 offset, mask, shift, value;
};
inline constexpr u32 ZEDA10_DIDT_CONFIG_END = 0xFFFFFFFF;
// Applies a table in space 0 (DIDT), 1 (GC CAC) or 2 (SE CAC); -22 for
// another space or no table.
int zeda10_program_didt_config_registers(pp_hwmgr* hwmgr, const zeda10_didt_config_reg* table, u32 space);
// Applies a table through plain MMIO; -22 for no table.
int zeda10_program_gc_didt_config_registers(pp_hwmgr* hwmgr, const zeda10_didt_config_reg* table);
int zeda10_hwmgr_init(pp_hwmgr* hwmgr);
int zeda10_hwmgr_backend_init(pp_hwmgr* hwmgr);
int zeda10_hwmgr_backend_fini(pp_hwmgr* hwmgr);
int zeda10_setup_asic_task(pp_hwmgr* hwmgr);

// DPM tables and the SMC table.
struct zeda10_fuse_entry {
  u64 key;
  int curve2[3], curve1[3], curve0[3];   // m1, m2, b
};
int zeda10_get_default_fuse_value(u64 key, zeda10_fuse_entry* result);
int zeda10_setup_default_dpm_tables(pp_hwmgr* hwmgr);
int zeda10_init_smc_table(pp_hwmgr* hwmgr);
int zeda10_populate_all_graphic_levels(pp_hwmgr* hwmgr);
int zeda10_populate_all_memory_levels(pp_hwmgr* hwmgr);
int zeda10_populate_vddc_soc_levels(pp_hwmgr* hwmgr);
int zeda10_trim_voltage_table(zeda10_voltage_table* table);
int zeda10_construct_voltage_tables(pp_hwmgr* hwmgr);

// Power states.
const zeda10_power_state* cast_const_phw_zeda10_power_state(const pp_hw_power_state* hw_ps);
// Returns null, with a warning, for a null state or one without ZEDA10_MAGIC, so callers must test
// the result.
zeda10_power_state* cast_phw_zeda10_power_state(pp_hw_power_state* hw_ps);
int zeda10_get_pp_table_entry_callback_func(pp_hwmgr* hwmgr, const void* state, pp_power_state* ps,
                                            const void* table, u32 classification_flags);
// The boot and max uploads send the levels held in the private record. Callers set gfx_boot_level,
// gfx_max_level and their memory and SOC counterparts first.
int zeda10_upload_dpm_bootup_level(pp_hwmgr* hwmgr);
int zeda10_upload_dpm_max_level(pp_hwmgr* hwmgr);
int zeda10_set_power_state_tasks(pp_hwmgr* hwmgr, const void* input);

// Overdrive and profiles.
void zeda10_odn_initial_default_setting(pp_hwmgr* hwmgr);
void zeda10_check_dpm_table_updated(pp_hwmgr* hwmgr);
void zeda10_odn_update_power_state(pp_hwmgr* hwmgr);
// Type 0 edits graphics levels and 1 memory levels, from triples of level, MHz and mV. Type 4
// restores the defaults and 5 checks the edited voltages against the power-play table.
int zeda10_odn_edit_dpm_table(pp_hwmgr* hwmgr, u32 type, long* input, u32 size);

// DPM bring-up and tear-down.
int zeda10_enable_dpm_tasks(pp_hwmgr* hwmgr);
int zeda10_disable_dpm_tasks(pp_hwmgr* hwmgr);
int zeda10_power_off_asic(pp_hwmgr* hwmgr);
int zeda10_avfs_enable(pp_hwmgr* hwmgr, bool enable);
int zeda10_enable_disable_PCC_limit_feature(pp_hwmgr* hwmgr, bool enable);

// Clock controls.
int zeda10_dpm_force_dpm_level(pp_hwmgr* hwmgr, u32 level);
// The lowest and highest set bits of `mask` become the soft minimum and maximum level, so 0b0110
// gives levels 1 to 2. An empty mask gives level 0 for both.
int zeda10_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask);
// The results are level indexes, not masks. They are left unwritten when the tables are too short
// and the level is not a minimum or peak one, so callers must initialise them.
int zeda10_get_profiling_clk_mask(pp_hwmgr* hwmgr, u32 level, u32* sclk_mask, u32* mclk_mask, u32* soc_mask);

// Power tune.
void zeda10_init_power_tune_defaults(pp_hwmgr* hwmgr);
void zeda10_didt_set_mask(pp_hwmgr* hwmgr, bool enable);
int zeda10_enable_didt_config(pp_hwmgr* hwmgr);
int zeda10_disable_didt_config(pp_hwmgr* hwmgr);
int zeda10_enable_power_containment(pp_hwmgr* hwmgr);
int zeda10_disable_power_containment(pp_hwmgr* hwmgr);
int zeda10_set_power_limit(pp_hwmgr* hwmgr, u32 n);
int zeda10_power_control_set_level(pp_hwmgr* hwmgr);

// Thermal and fan.
int zeda10_thermal_get_temperature(pp_hwmgr* hwmgr);
int zeda10_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range);
int zeda10_start_thermal_controller(pp_hwmgr* hwmgr, phm_temperature_range* range);
int zeda10_thermal_stop_thermal_controller(pp_hwmgr* hwmgr);
int zeda10_thermal_disable_alert(pp_hwmgr* hwmgr);
int zeda10_thermal_ctrl_uninitialize_thermal_controller(pp_hwmgr* hwmgr);
int zeda10_fan_ctrl_set_fan_speed_pwm(pp_hwmgr* hwmgr, u32 speed);
int zeda10_fan_ctrl_get_fan_speed_pwm(pp_hwmgr* hwmgr, u32* speed);
int zeda10_fan_ctrl_set_fan_speed_rpm(pp_hwmgr* hwmgr, u32 speed);
int zeda10_fan_ctrl_get_fan_speed_rpm(pp_hwmgr* hwmgr, u32* speed);
int zeda10_fan_ctrl_get_fan_speed_info(pp_hwmgr* hwmgr, void* info);
int zeda10_fan_ctrl_reset_fan_speed_to_default(pp_hwmgr* hwmgr);
int zeda10_fan_ctrl_start_smc_fan_control(pp_hwmgr* hwmgr);
int zeda10_fan_ctrl_stop_smc_fan_control(pp_hwmgr* hwmgr);
int zeda10_fan_ctrl_set_static_mode(pp_hwmgr* hwmgr, u32 mode);
int zeda10_fan_ctrl_set_default_mode(pp_hwmgr* hwmgr);
int zeda10_enable_fan_control_feature(pp_hwmgr* hwmgr);
int zeda10_disable_fan_control_feature(pp_hwmgr* hwmgr);
void zeda10_set_fan_control_mode(pp_hwmgr* hwmgr, u32 mode);
u32 zeda10_get_fan_control_mode(pp_hwmgr* hwmgr);
int zeda10_enable_mgpu_fan_boost(pp_hwmgr* hwmgr);

// The fan-speed record of slot 27.
struct phm_fan_speed_info {
  u32 min_percent, max_percent, min_rpm, max_rpm;
  u8 supports_percent_read, supports_percent_write, supports_rpm_read, supports_rpm_write;
};

// Little-endian fields of the SMC table.
inline void z10_put8(zeda10_hwmgr* d, u32 at, u32 v) {
  // A byte outside the table is dropped, which bounds the wider writers as well because they end
  // up here.
  if (at < ZEDA10_SMC_PPTABLE_SIZE) d->smc_pptable[at] = u8(v);
}
// Writes the low byte first, so 0x1234 at offset 8 puts 0x34 at 8 and 0x12 at 9, whatever the
// CPU's own byte order.
inline void z10_put16(zeda10_hwmgr* d, u32 at, u32 v) {
  z10_put8(d, at, v);
  z10_put8(d, at + 1, v >> 8);
}
inline void z10_put32(zeda10_hwmgr* d, u32 at, u32 v) {
  z10_put16(d, at, v);
  z10_put16(d, at + 2, v >> 16);
}
inline u32 z10_get16(const zeda10_hwmgr* d, u32 at) {
  // Tests the second byte's position, so a field that straddles the end reads as 0 instead of a
  // half value.
  return at + 1 < ZEDA10_SMC_PPTABLE_SIZE ? u32(d->smc_pptable[at]) | u32(d->smc_pptable[at + 1]) << 8 : 0;
}
inline u32 z10_get32(const zeda10_hwmgr* d, u32 at) { return z10_get16(d, at) | z10_get16(d, at + 2) << 16; }

// Shared among the back end's units.
inline zeda10_hwmgr* z10(pp_hwmgr* h) { return static_cast<zeda10_hwmgr*>(h->backend); }
inline zeda10_pptable_info* z10_info(pp_hwmgr* h) { return static_cast<zeda10_pptable_info*>(h->pptable_info); }
// Switches the features of `bitmap` on or off through the SMU.
int z10_switch_feature(pp_hwmgr* h, u32 feature, bool enable);

}  // namespace orv::pk
