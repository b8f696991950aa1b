// The SMU 11 generation: the operations its discrete chips share (firmware
// load and checks, the VezerIvir table, boot values, table locations,
// features, thermal interrupts, the fan, power limits, BACO, DPM tables and
// forced levels), their records, and the Ziza10 chip table that serves
// Ziza 10, Ziza 14 and Ziza 12.
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/zeduve_pp_display.h"

namespace orv {

struct zeduve_iv_entry;
struct firmware;
struct i2c_msg;
struct zeduve_irq_src;

// --- Registers -----------------------------------------------------------------------
// Dword offsets from the block's first register base.
namespace smu11_regs {
inline constexpr u32 THM_THERMAL_INT_ENA = 10;
inline constexpr u32 THM_THERMAL_INT_CTRL = 11;
inline constexpr u32 THM_FDO_CTRL0 = 103;   // fan duty, bits 0-7
inline constexpr u32 THM_FDO_CTRL1 = 104;   // full-scale duty, bits 0-7
inline constexpr u32 THM_FDO_CTRL2 = 105;   // minimum bits 0-7, PWM mode bits 11-13
inline constexpr u32 THM_TACH_CTRL = 106;   // tachometer period, bits 3-31
inline constexpr u32 THM_TACH_STATUS = 107; // measured tachometer period
inline constexpr u32 THM_FDO_STATUS = 108;  // measured duty, bits 9-16
inline constexpr u32 THM_BACO_CNTL = 129;
inline constexpr u32 SMUIO_SVI0_PLANE0_CURRENTVID = 4;   // graphics VID, bits 16-23
inline constexpr u32 MP1_SMN_IH_SW_INT = 706;            // id bits 0-7, valid bit 8
inline constexpr u32 MP1_SMN_IH_SW_INT_CTRL = 707;       // mask bit 0, acknowledge bit 8
// Behind the PCIe index/data pair.
inline constexpr u32 smnPCIE_LC_LINK_WIDTH_CNTL = 0x11140288;   // width level bits 4-6
inline constexpr u32 smnPCIE_LC_SPEED_CNTL = 0x11140290;        // speed level bits 14-15
inline constexpr u32 smnMP0_FW_INTF = 0x38101C0;                // bit 19: a secure part
}  // namespace smu11_regs

// Interrupt clients and sources of the thermal and SMU interrupts.
inline constexpr u32 SMU11_IH_CLIENT_THM = 15, SMU11_IH_CLIENT_SMUIO = 22, SMU11_IH_CLIENT_MP1 = 31;
inline constexpr u32 SMU11_THM_SRC_HIGH = 0, SMU11_THM_SRC_LOW = 1, SMU11_SMUIO_SRC_CTF = 83;
inline constexpr u32 SMU11_MP1_SRC_SW_INT = 254;
inline constexpr u32 SMU11_CTX_AC = 3, SMU11_CTX_DC = 4, SMU11_CTX_THROTTLING = 7;

// Generic features the SMU 11 operations name (the chips' maps give their bits).
inline constexpr u32 SMU_FEATURE_DPM_DCEFCLK_BIT = 10, SMU_FEATURE_DS_GFXCLK_BIT = 12, SMU_FEATURE_DS_SOCCLK_BIT = 13,
                     SMU_FEATURE_DS_LCLK_BIT = 14, SMU_FEATURE_PPT_BIT = 15, SMU_FEATURE_DS_DCEFCLK_BIT = 21,
                     SMU_FEATURE_ACDC_BIT = 22, SMU_FEATURE_FAN_CONTROL_BIT = 27, SMU_FEATURE_DS_FCLK_BIT = 32,
                     SMU_FEATURE_DS_UCLK_BIT = 39, SMU_FEATURE_GFX_ULV_BIT = 40, SMU_FEATURE_VCN_PG_BIT = 43,
                     SMU_FEATURE_JPEG_PG_BIT = 45;

// --- Records ------------------------------------------------------------------------------
inline constexpr u32 MAX_DPM_LEVELS = 16;

struct smu_11_0_dpm_table {
  u32 min, max;   // MHz
  u32 count;
  bool is_fine_grained;
  struct {
    bool enabled;
    u32 value;   // MHz
  } dpm_levels[MAX_DPM_LEVELS];
};

struct smu_11_0_pcie_table {
  u8 pcie_gen[2];
  u8 pcie_lane[2];
};

struct smu_11_0_dpm_context {
  smu_11_0_dpm_table soc_table, gfx_table, uclk_table, eclk_table, vclk_table, vclk1_table, dclk_table,
      dclk1_table, dcef_table, pixel_table, display_table, phy_table, fclk_table;
  smu_11_0_pcie_table pcie_table;
  u32 reserved[2];
};

struct smu_11_0_max_sustainable_clocks {
  u32 display_clock, phy_clock, pixel_clock, uclock, dcef_clock, soc_clock;
};

struct smu_11_0_power_context {
  u32 power_source;
};

// The SMC file's VezerIvir entry (header version 2.1).
struct smc_soft_pptable_entry {
  u32 id, ppt_offset_bytes, ppt_size_bytes;
};

// --- SMU 11 operations -------------------------------------------------------------
int smu_v11_0_init_microcode(smu_context* smu);
void smu_v11_0_fini_microcode(smu_context* smu);
int smu_v11_0_load_microcode(smu_context* smu);
int smu_v11_0_check_fw_status(smu_context* smu);
int smu_v11_0_check_fw_version(smu_context* smu);
int smu_v11_0_setup_pptable(smu_context* smu);
int smu_v11_0_init_smc_tables(smu_context* smu);
int smu_v11_0_fini_smc_tables(smu_context* smu);
int smu_v11_0_init_power(smu_context* smu);
int smu_v11_0_fini_power(smu_context* smu);
int smu_v11_0_get_vbios_bootup_values(smu_context* smu);
int smu_v11_0_notify_memory_pool_location(smu_context* smu);
int smu_v11_0_set_driver_table_location(smu_context* smu);
int smu_v11_0_set_tool_table_location(smu_context* smu);
int smu_v11_0_init_display_count(smu_context* smu, u32 count);
int smu_v11_0_set_allowed_mask(smu_context* smu);
int smu_v11_0_system_features_control(smu_context* smu, bool en);
int smu_v11_0_notify_display_change(smu_context* smu);
int smu_v11_0_get_current_power_limit(smu_context* smu, u32* power_limit);
int smu_v11_0_set_power_limit(smu_context* smu, u32 n);
int smu_v11_0_init_max_sustainable_clocks(smu_context* smu);
int smu_v11_0_get_max_sustainable_clocks_by_dc(smu_context* smu, void* max_clocks);
int smu_v11_0_enable_thermal_alert(smu_context* smu);
int smu_v11_0_disable_thermal_alert(smu_context* smu);
int smu_v11_0_get_gfx_vdd(smu_context* smu, u32* value);
int smu_v11_0_set_min_dcef_deep_sleep(smu_context* smu, u32 clk);
int smu_v11_0_display_clock_voltage_request(smu_context* smu, void* clock_req);
u32 smu_v11_0_get_fan_control_mode(smu_context* smu);
int smu_v11_0_set_fan_control_mode(smu_context* smu, u32 mode);
int smu_v11_0_set_fan_speed_pwm(smu_context* smu, u32 speed);
int smu_v11_0_get_fan_speed_pwm(smu_context* smu, u32* speed);
int smu_v11_0_set_fan_speed_rpm(smu_context* smu, u32 speed);
int smu_v11_0_set_xgmi_pstate(smu_context* smu, u32 pstate);
int smu_v11_0_gfx_off_control(smu_context* smu, bool enable);
int smu_v11_0_register_irq_handler(smu_context* smu);
int smu_v11_0_irq_process(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int smu_v11_0_set_audio_d3_pme(smu_context* smu);
int smu_v11_0_baco_set_armd3_sequence(smu_context* smu, u32 baco_seq);
bool smu_v11_0_baco_is_support(smu_context* smu);
u32 smu_v11_0_baco_get_state(smu_context* smu);
int smu_v11_0_baco_set_state(smu_context* smu, u32 state);
int smu_v11_0_baco_enter(smu_context* smu);
int smu_v11_0_baco_exit(smu_context* smu);
int smu_v11_0_mode1_reset(smu_context* smu);
int smu_v11_0_set_light_sbr(smu_context* smu, bool enable);
int smu_v11_0_get_dpm_ultimate_freq(smu_context* smu, u32 clk_type, u32* min, u32* max);
int smu_v11_0_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
int smu_v11_0_set_hard_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
int smu_v11_0_set_performance_level(smu_context* smu, u32 level);
int smu_v11_0_set_power_source(smu_context* smu, u32 power_src);
int smu_v11_0_get_dpm_freq_by_index(smu_context* smu, u32 clk_type, u16 level, u32* value);
int smu_v11_0_get_dpm_level_count(smu_context* smu, u32 clk_type, u32* value);
int smu_v11_0_set_single_dpm_table(smu_context* smu, u32 clk_type, smu_11_0_dpm_table* table);
// The thermal range of a discrete SMU 11 board: the defaults, then from the
// pptable's edge, hotspot and memory limits (16-bit degrees at `edge_at`,
// `hot_at`, `mem_at`; the emergency limits 5 degrees above) and the
// power table's software shutdown temperature (at `shutdown_at`).
int smu_v11_0_get_pptable_thermal_range(smu_temperature_range* range, const u8* pptable, u32 edge_at, u32 hot_at,
                                        u32 mem_at, const u8* power_table, u32 shutdown_at);
// The power limit the firmware reports, else the pptable's AC socket limit
// (16 bits at `ac0_at`; -EINVAL without a pptable). Sets the current and the
// default limit (each where asked) to it.
int smu_v11_0_get_base_power_limit(smu_context* smu, const u8* pptable, u32 ac0_at, u32* limit, u32* current_limit,
                                   u32* default_limit);
// Reads a sensor the way the discrete SMU 11 tables share: through the chip's
// metrics members (GFX clock 10 and UCLK in MHz, given in 10 kHz; loads 16/17;
// power 19; temperatures 20-22), the GFX voltage, and the fan's maximum
// speed (16 bits at `fan_max_rpm_at` in `pptable`, 0 without one).
// `clk_freq` reads a generic clock's current value through the metrics.
int smu_v11_0_read_metrics_sensor(smu_context* smu, u32 sensor, void* data, u32* size,
                                  int (*metrics)(smu_context* smu, u32 member, u32* value),
                                  int (*clk_freq)(smu_context* smu, u32 clk_type, u32* value), const u8* pptable,
                                  u32 fan_max_rpm_at);
// One row of a chip's default DPM tables: the table, the feature that gates it,
// the clock, the clock's index among the pptable's DPM descriptors, the boot
// clock (10 kHz) it falls back to, and whether the chip has the table at all.
struct smu_v11_0_dpm_table_row {
  smu_11_0_dpm_table* table;
  u32 feature, clk, fw_clock, boot;
  bool built = true;
};
// Fills each built row's table: from the firmware when its feature is on
// (fine-grained when the descriptor at `descriptor_at + descriptor_bytes *
// fw_clock` in `pptable` has a zero second byte), else a single enabled boot
// level. Stops at the first firmware failure.
int smu_v11_0_set_dpm_tables_or_boot(smu_context* smu, const smu_v11_0_dpm_table_row* rows, u32 count,
                                     const u8* pptable, u32 descriptor_at, u32 descriptor_bytes);
int smu_v11_0_get_dpm_level_range(smu_context* smu, u32 clk_type, u32* min_value, u32* max_value);
int smu_v11_0_get_current_pcie_link_width_level(smu_context* smu);
u16 smu_v11_0_get_current_pcie_link_width(smu_context* smu);
int smu_v11_0_get_current_pcie_link_speed_level(smu_context* smu);
u16 smu_v11_0_get_current_pcie_link_speed(smu_context* smu);
int smu_v11_0_gfx_ulv_control(smu_context* smu, bool enablement);
int smu_v11_0_deep_sleep_control(smu_context* smu, bool enablement);
void smu_v11_0_interrupt_work(smu_context* smu);
int smu_v11_0_restore_user_od_settings(smu_context* smu);
// Commits an edited overdrive table of `bytes` bytes: nothing when it equals
// the user's table, else imports it ("Failed to import overdrive table!" on
// failure), keeps it as the user's table and marks the user's overdrive as
// set when it differs from the boot table. The user and boot tables must exist.
int smu_v11_0_commit_od_table(smu_context* smu, u8* table, u32 bytes);

// The SMC file's checks: every offset and size of the header (and of the
// VezerIvir entries of version 2.1) inside the file; 0 or -22 with the
// firmware-header message.
int smu_v11_0_check_smc_file(const firmware* fw);

// --- The Ziza10 chip table ------------------------------------------------------------
void ziza10_set_ppt_funcs(smu_context* smu);
extern const smu_ppt_funcs ziza10_ppt_funcs;

// The VezerIvir table's fields this family reads (byte offsets).
namespace ziza10_pp {
inline constexpr u32 kPlatformCaps = 17, kThermalControllerType = 21, kSoftwareShutdownTemp = 32;
inline constexpr u32 kOverdrive = 182, kOverdrivePowerPercentMax = 262, kPptable = 482;
inline constexpr u32 kPptableBytes = 1192;
inline constexpr u32 kTableBytes = kPptable + kPptableBytes;
inline constexpr u32 CAP_ACDC_GPIO = 0x4, CAP_BACO = 0x8, CAP_MACO = 0x10;
// Inside the PPTable.
inline constexpr u32 kSocketPowerLimitAc0 = 12, kTempLimitEdge = 52, kTempLimitHotspot = 54, kTempLimitMem = 56;
inline constexpr u32 kDpmDescriptor = 116, kDpmDescriptorBytes = 24;
inline constexpr u32 kNumUclkLevels = 166, kFreqTableUclk = 412, kPcieGenSpeed = 620, kPcieLaneCount = 622;
inline constexpr u32 kFanMaximumRpm = 666, kDebugOverrides = 804, kMGpuFanBoostLimitRpm = 864;
inline constexpr u32 kBoardSection = 964, kBoardWords = 49;
}  // namespace ziza10_pp

// The overdrive edit commands of od_edit_dpm_table.
enum pp_od_dpm_table_command : u32 {
  PP_OD_EDIT_SCLK_VDDC_TABLE = 0,
  PP_OD_EDIT_MCLK_VDDC_TABLE = 1,
  PP_OD_EDIT_CCLK_VDDC_TABLE = 2,
  PP_OD_EDIT_VDDC_CURVE = 3,
  PP_OD_RESTORE_DEFAULT_TABLE = 4,
  PP_OD_COMMIT_DPM_TABLE = 5,
  PP_OD_EDIT_VDDGFX_OFFSET = 6,
};

// Overdrive of this chip: the board's limits record (VezerIvir offset
// 182), the firmware's 64-byte overdrive table, and the activity-monitor
// coefficient blocks.
namespace ziza10_od {
inline constexpr u32 kCaps = 12, kMax = 44, kMin = 172, kLimitsBytes = 300;
inline constexpr u32 kCapGfxclkLimits = 0, kCapGfxclkCurve = 1, kCapUclkMax = 2, kCapPowerLimit = 3;
inline constexpr u32 kSettingGfxclkFmax = 0, kSettingGfxclkFmin = 1, kSettingCurveFreq1 = 2, kSettingCurveVolt1 = 3,
                     kSettingUclkFmax = 8, kSettingPowerPercentage = 9;
// Fields of the overdrive table (16-bit each; voltages in 0.25 mV).
inline constexpr u32 kGfxclkFmin = 0, kGfxclkFmax = 2, kCurveFreq1 = 4, kCurveVolt1 = 6, kCurveFreq2 = 8,
                     kCurveVolt2 = 10, kCurveFreq3 = 12, kCurveVolt3 = 14, kUclkFmax = 16;
// One 32-byte block of the coefficient table (GFX 0, SOC 32, memory 64).
inline constexpr u32 kActivityBlockBytes = 32;
inline constexpr u32 kFps = 2, kMinActiveFreqType = 3, kBoosterFreqType = 4, kMinFreqStep = 5, kMinActiveFreq = 6,
                     kBoosterFreq = 8, kPdLimitC = 20, kPdErrorCoeff = 24, kPdErrorRateCoeff = 28;
inline constexpr u32 WORKLOAD_CUSTOM_BIT = 6;
}  // namespace ziza10_od

// Table sizes of this chip.
inline constexpr u32 ZIZA10_WATERMARKS_BYTES = 384, ZIZA10_METRICS_BYTES = 120, ZIZA10_ACTIVITY_BYTES = 136,
                     ZIZA10_OVERDRIVE_BYTES = 64, ZIZA10_I2C_BYTES = 72, ZIZA10_PMSTATUSLOG_BYTES = 102400;
inline constexpr u32 ZIZA10_GPU_METRICS_BYTES = 120;
inline constexpr u32 ZIZA10_I2C_MAX_COMMANDS = 16;

// The chip's own operations (tests call them directly).
int ziza10_get_allowed_feature_mask(smu_context* smu, u32* feature_mask, u32 num);
int ziza10_setup_pptable(smu_context* smu);
int ziza10_post_init(smu_context* smu);
int ziza10_set_default_od_settings(smu_context* smu);
int ziza10_od_setting_check_range(smu_context* smu, const u8* od_settings, u32 setting, u32 value);
int ziza10_od_edit_dpm_table(smu_context* smu, u32 type, long* input, u32 size);
int ziza10_set_power_profile_mode(smu_context* smu, long* input, u32 size);
int ziza10_get_power_profile_mode(smu_context* smu, char* buf);
int ziza10_set_default_dpm_table(smu_context* smu);
int ziza10_populate_umd_state_clk(smu_context* smu);
int ziza10_get_smu_metrics_data(smu_context* smu, u32 member, u32* value);
int ziza10_read_sensor(smu_context* smu, u32 sensor, void* data, u32* size);
long ziza10_get_gpu_metrics(smu_context* smu, void** table);
int ziza10_get_clock_by_type_with_latency(smu_context* smu, u32 clk_type, void* clocks);
int ziza10_force_clk_levels(smu_context* smu, u32 clk_type, u32 mask);
int ziza10_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num);
// The same operations for the family's other tables: `fn` names the
// operation in the messages; the watermark rows of `row_bytes` each, the
// DCEF rows from byte `dcef_rows_at`.
int ziza10_set_power_profile_mode_as(smu_context* smu, long* input, u32 size, const char* fn);
int ziza10_get_power_profile_mode_as(smu_context* smu, char* buf, const char* fn);
int ziza10_notify_smc_display_config_as(smu_context* smu, const char* fn);
int ziza10_set_watermarks_rows(smu_context* smu, void* clock_ranges, u32 row_bytes, u32 dcef_rows_at);

// What get_clock_by_type_with_latency fills.
struct pp_clock_levels_with_latency {
  u32 num_levels;
  struct {
    u32 clocks_in_khz;
    u32 latency_in_us;
  } data[MAX_DPM_LEVELS];
};

// The GPU-metrics record 1.3 (120 bytes).
struct gpu_metrics_v1_3 {
  metrics_table_header common_header;
  u16 temperature_edge, temperature_hotspot, temperature_mem, temperature_vrgfx, temperature_vrsoc,
      temperature_vrmem;
  u16 average_gfx_activity, average_umc_activity, average_mm_activity;
  u16 average_socket_power;
  u64 energy_accumulator;
  u64 system_clock_counter;
  u16 average_gfxclk_frequency, average_socclk_frequency, average_uclk_frequency, average_vclk0_frequency,
      average_dclk0_frequency, average_vclk1_frequency, average_dclk1_frequency;
  u16 current_gfxclk, current_socclk, current_uclk, current_vclk0, current_dclk0, current_vclk1, current_dclk1;
  u32 throttle_status;
  u16 current_fan_speed;
  u16 pcie_link_width, pcie_link_speed;
  u16 padding;
  u32 gfx_activity_acc, mem_activity_acc;
  u16 temperature_hbm[4];
  u64 firmware_timestamp;
  u16 voltage_soc, voltage_gfx, voltage_mem;
  u16 padding1;
  u64 indep_throttle_status;
} __attribute__((packed));
static_assert(sizeof(gpu_metrics_v1_3) == 120);

}  // namespace orv
