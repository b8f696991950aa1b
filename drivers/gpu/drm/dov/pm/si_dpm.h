// Dynamic power management of the SI parts (VEZIZU, ROVAZAZI, VODEZ, RIZOV,
// DAZEVO): the SMC access layer and firmware upload (si_smc.cpp), the power
// states and the adjustment rules with the small slots (si_dpm.cpp), the
// SMC tables and level conversion (si_dpm_tables.cpp), power tune
// (si_dpm_tune.cpp), enable, switch and disable (si_dpm_enable.cpp), and the
// "si_dpm" block with thermal and fan control (si_dpm.cpp).
#pragma once

#include "drivers/gpu/drm/dov/pm/si_smc_regs.h"
#include "drivers/gpu/drm/dov/pm/zeduve_legacy_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

namespace orv {

// Voltage objects of the video BIOS (type, mode).
inline constexpr u8 SI_VOLTAGE_TYPE_MVDDC = 2;
inline constexpr u8 SI_VOLTAGE_TYPE_VDDCI = 4;
inline constexpr u8 SI_VOLTAGE_OBJ_GPIO_LUT = 0;
inline constexpr u8 SI_VOLTAGE_OBJ_PHASE_LUT = 4;

// --- SMC messages ----------------------------------------------------------------
enum si_smc_msg : u8 {
  SI_MSG_Halt = 0x10,
  SI_MSG_Resume = 0x11,
  SI_MSG_EnableThermalInterrupt = 0x16,
  SI_MSG_SwitchToSwState = 0x20,
  SI_MSG_NoForcedLevel = 0x41,
  SI_MSG_EnableCac = 0x53,
  SI_MSG_DisableCac = 0x54,
  SI_MSG_TDPClampingActive = 0x59,
  SI_MSG_TDPClampingInactive = 0x5A,
  SI_MSG_StartFanControl = 0x5B,
  SI_MSG_StopFanControl = 0x5C,
  SI_MSG_NoDisplay = 0x5D,
  SI_MSG_HasDisplay = 0x5E,
  SI_MSG_EnableLongTermAvg = 0x6E,
  SI_MSG_DisableLongTermAvg = 0x6F,
  SI_MSG_FlushDataCache = 0x80,
  SI_MSG_SetEnabledLevels = 0x82,
  SI_MSG_SetForcedLevels = 0x83,
  SI_MSG_ResetToDefaults = 0x84,
  SI_MSG_EnableDTE = 0x87,
  SI_MSG_DisableDTE = 0x88,
};
inline constexpr u32 SI_SMC_RESULT_OK = 1;
inline constexpr u32 SI_SMC_RESULT_FAILED = 0xFF;

// --- SMC SRAM layout -------------------------------------------------------------
inline constexpr u32 SI_SMC_SRAM_END = 0x20000;
inline constexpr u32 SI_SMC_FIRMWARE_HEADER = 0x10000;
inline constexpr u32 SI_FW_HDR_SOFT_REGISTERS = 0x0C;
inline constexpr u32 SI_FW_HDR_STATE_TABLE = 0x10;
inline constexpr u32 SI_FW_HDR_FAN_TABLE = 0x14;
inline constexpr u32 SI_FW_HDR_CAC_CONFIG = 0x18;
inline constexpr u32 SI_FW_HDR_MC_REG_TABLE = 0x24;
inline constexpr u32 SI_FW_HDR_MC_ARB_TABLE = 0x30;
inline constexpr u32 SI_FW_HDR_SPLL_TABLE = 0x38;
inline constexpr u32 SI_FW_HDR_DTE_CONFIG = 0x40;
inline constexpr u32 SI_FW_HDR_PAPM = 0x48;

// Soft registers.
inline constexpr u32 SI_SOFT_MCLK_CHG_TIMEOUT = 0x00;
inline constexpr u32 SI_SOFT_DELAY_VREG = 0x0C;
inline constexpr u32 SI_SOFT_DELAY_ACPI = 0x28;
inline constexpr u32 SI_SOFT_SEQ_INDEX = 0x5C;
inline constexpr u32 SI_SOFT_MVDD_CHG_TIME = 0x60;
inline constexpr u32 SI_SOFT_WATERMARK_THRESHOLD = 0x78;
inline constexpr u32 SI_SOFT_PHASE_SHEDDING_DELAY = 0x88;
inline constexpr u32 SI_SOFT_ULV_VOLT_CHANGE_DELAY = 0x8C;
inline constexpr u32 SI_SOFT_MC_BLOCK_DELAY = 0x98;
inline constexpr u32 SI_SOFT_TICKS_PER_US = 0xA8;
inline constexpr u32 SI_SOFT_CRTC_INDEX = 0xC4;
inline constexpr u32 SI_SOFT_MCLK_CHANGE_BLOCK_CP_MIN = 0xC8;
inline constexpr u32 SI_SOFT_MCLK_CHANGE_BLOCK_CP_MAX = 0xCC;
inline constexpr u32 SI_SOFT_NON_ULV_PCIE_LINK_WIDTH = 0xF4;
inline constexpr u32 SI_SOFT_VR_HOT_GPIO = 0x100;
inline constexpr u32 SI_SOFT_SVI_PLAT_TYPE = 0x118;
inline constexpr u32 SI_SOFT_SVD_GPIO_ID = 0x11C;
inline constexpr u32 SI_SOFT_SVC_GPIO_ID = 0x120;

// Record sizes and offsets of the SRAM tables.
inline constexpr u32 SI_STATE_TABLE_BYTES = 3012;
inline constexpr u32 SI_STATE_DPM2_PARAMS = 164;
inline constexpr u32 SI_STATE_INITIAL = 184;
inline constexpr u32 SI_STATE_ACPI = 336;
inline constexpr u32 SI_STATE_ULV = 488;
inline constexpr u32 SI_STATE_DRIVER = 640;
inline constexpr u32 SI_SW_STATE_HEADER = 4;
inline constexpr u32 SI_LEVEL_BYTES = 148;
inline constexpr u32 SI_MAX_SMC_LEVELS = 16;
inline constexpr u32 SI_MC_REG_TABLE_BYTES = 1348;
inline constexpr u32 SI_MC_REG_SETS = 20;
inline constexpr u32 SI_MC_REG_ARRAY = 16;
inline constexpr u32 SI_MC_REG_SET_BYTES = 64;
inline constexpr u32 SI_MC_REG_SETS_AT = 68;
inline constexpr u32 SI_ARB_SET_BYTES = 12;
inline constexpr u32 SI_SPLL_TABLE_BYTES = 2048;
inline constexpr u32 SI_CAC_TABLE_BYTES = 1064;
inline constexpr u32 SI_DTE_TABLE_BYTES = 204;
inline constexpr u32 SI_FAN_TABLE_BYTES = 36;
inline constexpr u32 SI_MAX_PERF_LEVELS = 5;
inline constexpr u32 SI_MC_ARB_SET_INITIAL = 0, SI_MC_ARB_SET_ACPI = 1, SI_MC_ARB_SET_ULV = 2, SI_MC_ARB_SET_DRIVER = 3;
inline constexpr u32 SI_MC_ARB_F0 = 0x0A, SI_MC_ARB_F1 = 0x0B, SI_MC_ARB_F2 = 0x0C, SI_MC_ARB_F3 = 0x0D;

// --- States ----------------------------------------------------------------------
struct si_performance_level {
  u32 sclk;    // 10 kHz
  u32 mclk;    // 10 kHz
  u16 vddc;    // mV
  u16 vddci;   // mV
  u32 flags;
  u32 pcie_gen;
};

struct si_ps {
  u16 performance_level_count;
  bool dc_compatible;
  si_performance_level performance_levels[16];
};

struct si_leakage_voltage_entry {
  u16 voltage;
  u16 leakage_index;
};
struct si_leakage_voltage {
  u16 count;
  si_leakage_voltage_entry entries[4];
};

// A voltage table of the SMC (VDDC, VDDCI, MVDD, phase shedding).
struct si_voltage_entry {
  u16 value;      // mV
  u32 smio_low;
};
struct si_voltage_table {
  u32 count;
  u32 mask_low;
  u32 phase_delay;
  si_voltage_entry entries[32];
};

// The memory controller's per-clock register values.
struct si_mc_reg_entry {
  u32 mclk_max;
  u32 mc_data[SI_MC_REG_ARRAY];
};
struct si_mc_reg_address {
  u16 s0;   // low-power twin
  u16 s1;   // register
};
struct si_mc_reg_table {
  u8 last;
  u8 num_entries;
  u16 valid_flag;
  si_mc_reg_address mc_reg_address[SI_MC_REG_ARRAY];
  si_mc_reg_entry mc_reg_table_entry[16];
};

// The constant power-tune data of a chip or board.
struct si_cac_config_reg {
  u32 offset, mask, shift, value, type;
};
inline constexpr u32 SI_CAC_END = 0xFFFFFFFF;
inline constexpr u32 SISLANDS_CACCONFIG_CGIND = 1;

struct si_leakage_coefficients {
  u32 at, bt, av, bv;
  s32 t_slope, t_intercept;
  u32 t_ref;
};
struct si_power_tune_data {
  u32 cac_window;
  u32 l2_lta_window_size_default;
  u8 lts_truncate_default;
  u8 shift_n_default;
  u8 operating_temp;
  si_leakage_coefficients leakage_coefficients;
  u32 fixed_kt;
  u32 lkge_lut_v0_percent;
  u8 dc_cac[8];
  bool enable_power_tune_by_default;
};
struct si_dte_data {
  u32 tau[5];
  u32 r[5];
  u32 k;
  u32 t0;
  u32 max_t;
  u8 window_size;
  u8 temp_select;
  u8 dte_mode;
  u8 tdep_count;
  u8 t_limits[16];
  u32 tdep_tau[16];
  u32 tdep_r[16];
  u32 t_threshold;
  bool enable_dte_by_default;
};

struct si_power_info {
  // The programmed and the requested state, as copies.
  zeduve_ps current_rps;
  si_ps current_ps;
  zeduve_ps requested_rps;
  si_ps requested_ps;
  // Voltage control and the tables built from the video BIOS.
  bool voltage_control, voltage_control_svi2, vddci_control, vddci_control_svi2, mvdd_control,
      vddc_phase_shed_control;
  u8 svd_gpio_id, svc_gpio_id;
  si_voltage_table vddc_voltage_table, vddci_voltage_table, mvdd_voltage_table, vddc_phase_shed_table;
  si_leakage_voltage leakage_voltage;
  u16 acpi_vddc, acpi_vddci;
  u32 acpi_pcie_gen;
  u16 min_vddc_in_table, max_vddc_in_table;
  u16 mvdd_bootup_value;
  u32 mvdd_split_frequency;
  u32 sys_pcie_mask;
  u32 boot_pcie_gen;
  u32 max_cu;
  // Settings.
  bool dynamic_ac_timing, sclk_ss, mclk_ss, dynamic_ss, thermal_protection, sclk_deep_sleep,
      sclk_deep_sleep_above_low;
  u32 asi, pasi, vrc;
  u32 bsp, pbsp, dsp, psp;
  u32 mclk_strobe_mode_threshold, mclk_stutter_mode_threshold, mclk_edc_enable_threshold,
      mclk_edc_wr_enable_threshold, mclk_rtt_mode_threshold;
  u32 spll_ref_freq;   // the engine PLL's reference clock, 10 kHz
  // The clock registers read at hardware init.
  struct {
    u32 cg_spll_func_cntl, cg_spll_func_cntl_2, cg_spll_func_cntl_3, cg_spll_func_cntl_4;
    u32 cg_spll_spread_spectrum, cg_spll_spread_spectrum_2;
    u32 dll_cntl, mclk_pwrmgt_cntl, mpll_ad_func_cntl, mpll_dq_func_cntl, mpll_func_cntl, mpll_func_cntl_1,
        mpll_func_cntl_2, mpll_ss1, mpll_ss2;
  } clock_registers;
  // The SMC.
  u32 sram_end;
  u32 soft_regs_start, state_table_start, fan_table_start, cac_table_start, mc_reg_table_start, arb_table_start,
      spll_table_start, dte_table_start, papm_cfg_table_start;
  u8 smc_statetable[SI_STATE_TABLE_BYTES];
  si_mc_reg_table mc_reg_table;
  u8 smc_mc_reg_table[SI_MC_REG_TABLE_BYTES];
  // Power tune.
  const si_power_tune_data* power_tune_data;
  const si_cac_config_reg* lcac_config;
  const si_cac_config_reg* cac_override;
  const si_cac_config_reg* cac_weights;
  si_dte_data dte_data;
  bool enable_power_containment, enable_cac, enable_sq_ramping, enable_dte;
  bool pc_enabled, cac_enabled, support_cac_long_term_average, driver_calculate_cac_leakage,
      cac_configuration_required;
  u32 cac_leakage, dc_pwr_value, wintime, shift_n, l2_lta_window_size, lts_truncate;
  int leakage_minimum_temperature;
  // Fan.
  bool fan_ctrl_is_in_default_mode, fan_is_controlled_by_smc;
  u32 fan_ctrl_default_mode, t_min;
  u32 active_auto_throttle_sources;
  // Fault injection for tests: none in the driver.
};

inline si_power_info* si_get_pi(zeduve_device* adev) { return static_cast<si_power_info*>(adev->pm.dpm.priv); }
inline si_ps* si_get_ps(zeduve_ps* rps) { return static_cast<si_ps*>(rps->ps_priv); }

// --- SMC access (si_smc.cpp) -------------------------------------------------------
[[nodiscard]] int zeduve_si_copy_bytes_to_smc(zeduve_device* adev, u32 smc_start_address, const u8* src,
                                              u32 byte_count, u32 limit);
[[nodiscard]] int zeduve_si_read_smc_sram_dword(zeduve_device* adev, u32 smc_address, u32* value, u32 limit);
[[nodiscard]] int zeduve_si_write_smc_sram_dword(zeduve_device* adev, u32 smc_address, u32 value, u32 limit);
u32 zeduve_si_send_msg_to_smc(zeduve_device* adev, u8 msg);
u32 si_send_msg_to_smc_with_parameter(zeduve_device* adev, u8 msg, u32 parameter);
u32 zeduve_si_wait_for_smc_inactive(zeduve_device* adev);
bool zeduve_si_is_smc_running(zeduve_device* adev);
void zeduve_si_start_smc(zeduve_device* adev);
void zeduve_si_reset_smc(zeduve_device* adev);
void zeduve_si_smc_clock(zeduve_device* adev, bool enable);
void zeduve_si_program_jump_on_start(zeduve_device* adev);
[[nodiscard]] int zeduve_si_load_smc_ucode(zeduve_device* adev, u32 limit);
// The firmware file's name for the device ("zeduve/<chip>_smc.bin"), into
// a buffer of `size` bytes.
void si_smc_firmware_name(zeduve_device* adev, char* buf, u32 size);
[[nodiscard]] int si_init_microcode(zeduve_device* adev);

// --- States and rules (si_dpm.cpp) ---------------------------------------------------
// Builds the power record and the states from the video BIOS (the caller
// holds `pm.mutex`); si_dpm_free undoes it, also after a failed build.
[[nodiscard]] int si_dpm_init(zeduve_device* adev);
void si_dpm_free(zeduve_device* adev);
void si_apply_state_adjust_rules(zeduve_device* adev, zeduve_ps* rps);
void si_update_current_ps(zeduve_device* adev, zeduve_ps* rps);
void si_update_requested_ps(zeduve_device* adev, zeduve_ps* rps);
u32 si_notify_smc_display_change(zeduve_device* adev, bool has_display);
u32 si_get_max_cu(zeduve_device* adev);
// The memory clock up to which stutter mode may run (0: never).
u32 si_stutter_threshold(zeduve_device* adev);
// Chip limits of the adjustment rules (0: none).
void si_chip_clock_limits(zeduve_device* adev, u32* max_sclk, u32* max_mclk);
// Whether the board is the given chip.
inline bool si_is_chip(zeduve_device* adev, u32 chip) { return adev->asic_type == chip; }

// --- Tables (si_dpm_tables.cpp) ------------------------------------------------------
[[nodiscard]] int si_write_smc_soft_register(zeduve_device* adev, u32 reg_offset, u32 value);
[[nodiscard]] int si_process_firmware_header(zeduve_device* adev);
[[nodiscard]] int si_convert_power_level_to_smc(zeduve_device* adev, const si_performance_level* pl, u8* level);
u8 si_get_mclk_frequency_ratio(zeduve_device* adev, u32 memory_clock, bool strobe_mode);
[[nodiscard]] int si_calculate_sclk_params(zeduve_device* adev, u32 engine_clock, u32 out[7]);
[[nodiscard]] int si_init_smc_spll_table(zeduve_device* adev);
[[nodiscard]] int si_init_smc_table(zeduve_device* adev);
[[nodiscard]] int si_populate_memory_timing_parameters(zeduve_device* adev, const si_performance_level* pl,
                                                       u8 set[SI_ARB_SET_BYTES]);
[[nodiscard]] int si_do_program_memory_timing_parameters(zeduve_device* adev, zeduve_ps* rps, u32 first_set);
void si_convert_mc_reg_table_entry_to_smc(zeduve_device* adev, const si_performance_level* pl, u8* set);
[[nodiscard]] int si_populate_mc_reg_table(zeduve_device* adev, zeduve_ps* boot);
[[nodiscard]] int si_upload_mc_reg_table(zeduve_device* adev, zeduve_ps* rps);
[[nodiscard]] int si_initialize_mc_reg_table(zeduve_device* adev);
// A voltage table's first entry at or above `value`: 0 with its index, -22 when none is.
int si_find_voltage_index(const si_voltage_table* t, u16 value, u32* index);
u16 si_get_std_voltage_value(zeduve_device* adev, u32 vddc_index, u16 vddc);
// Helpers for big-endian records.
inline void si_put16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void si_put32(u8* p, u32 v) {
  si_put16(p, v >> 16);
  si_put16(p + 2, v);
}
inline u32 si_get32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

// --- Power tune (si_dpm_tune.cpp) ----------------------------------------------------
// The power-tune choice of one chip and device: the chip's data and lists
// (its alternate ones where the row says so), the CAC weight set and the DTE
// set of the row, and whether the DTE set is refreshed from PL2.  The names
// only tell the sets apart.
struct si_power_tune_choice {
  const si_power_tune_data* data;
  const si_cac_config_reg* lcac_config;
  const si_cac_config_reg* cac_override;
  const char* weights_name;
  const si_cac_config_reg* cac_weights;
  const char* dte_name;                  // "off" for the all-zero set
  const si_dte_data* dte;
  bool refresh_dte_from_pl2;
};
// Fills `out` and gives true for a chip of the table, false for another.
[[nodiscard]] bool si_power_tune_choice_for(u32 asic_type, u32 device, si_power_tune_choice* out);
void si_initialize_power_tune_defaults(zeduve_device* adev);
[[nodiscard]] int si_initialize_smc_cac_tables(zeduve_device* adev);
[[nodiscard]] int si_initialize_hardware_cac_manager(zeduve_device* adev);
[[nodiscard]] int si_initialize_smc_dte_tables(zeduve_device* adev);
[[nodiscard]] int si_populate_smc_tdp_limits(zeduve_device* adev);
[[nodiscard]] int si_populate_smc_tdp_limits_2(zeduve_device* adev);
[[nodiscard]] int si_enable_smc_cac(zeduve_device* adev, bool enable);
[[nodiscard]] int si_enable_power_containment(zeduve_device* adev, bool enable);
// Per-level values of the software-state upload (`levels` points at the first level record).
[[nodiscard]] int si_populate_power_containment_values(zeduve_device* adev, zeduve_ps* rps, u8* levels);
[[nodiscard]] int si_populate_sq_ramping_values(zeduve_device* adev, zeduve_ps* rps, u8* levels);
// The TDP arithmetic: 0 with the three limits (W), or -22.
[[nodiscard]] int si_calculate_tdp_limits(u32 tdp_limit, u32 near_tdp_limit_adjusted, u32 tdp_adjustment,
                                          u32 tdp_od_limit, u32* tdp, u32* near, u32* safe);
// 32.32 fixed point of the leakage table.
s64 si_fixed_from_int(s64 n);
s64 si_fixed_mul(s64 a, s64 b);
s64 si_fixed_div(s64 a, s64 b);
s64 si_fixed_exp(s64 x);
s64 si_fixed_div_int(s64 a, s64 n);   // truncating division by an integer
// One leakage value (the table's entry before the division by 4).
u32 si_calculate_leakage(u32 cac_leakage, const si_leakage_coefficients* coeff, u16 v_mv, int t_millideg);
// The leakage table's voltage range: 0 with V0, step and max, or -22.
[[nodiscard]] int si_leakage_lut_range(u16 min_vddc, u16 max_vddc, u32 v0_percent, u32* v0, u32* step, u32* max);

// --- Enable and switch (si_dpm_enable.cpp) ---------------------------------------------
[[nodiscard]] int si_dpm_enable(zeduve_device* adev);
void si_dpm_disable(zeduve_device* adev);
int si_dpm_set_power_state(void* handle);
[[nodiscard]] int si_halt_smc(zeduve_device* adev);
[[nodiscard]] int si_resume_smc(zeduve_device* adev);
[[nodiscard]] int si_set_sw_state(zeduve_device* adev);
// Activity thresholds of a driver state's levels (`levels` as above).
[[nodiscard]] int si_populate_activity_thresholds(zeduve_device* adev, const si_ps* ps, u8* levels);
void si_calculate_activity_parameters(u32 xclk, u32 asi, u32* p, u32* u);
[[nodiscard]] int si_thermal_start_thermal_controller(zeduve_device* adev);
void si_thermal_stop_thermal_controller(zeduve_device* adev);
[[nodiscard]] int si_thermal_set_temperature_range(zeduve_device* adev, int min_temp, int max_temp);
[[nodiscard]] int si_thermal_enable_alert(zeduve_device* adev, bool enable);
void si_enable_auto_throttle_source(zeduve_device* adev, u32 source, bool enable);
void si_fan_ctrl_set_static_mode(zeduve_device* adev, u32 mode);
void si_fan_ctrl_set_default_mode(zeduve_device* adev);
[[nodiscard]] int si_thermal_setup_fan_table(zeduve_device* adev);
[[nodiscard]] int si_fan_ctrl_start_smc_fan_control(zeduve_device* adev);
// The fan table (36 bytes); -22 when the VezerIvir fan table cannot be used.
[[nodiscard]] int si_build_fan_table(zeduve_device* adev, u32 duty100, u32 xclk, u8 out[SI_FAN_TABLE_BYTES]);

// The DPM setting (-1 automatic, 0 off, 1 on with the states printed).
extern int si_dpm_setting;

extern const zeduve_ip_block_version si_dpm_ip_block;
extern const zeduve_pm_funcs si_dpm_funcs;

}  // namespace orv
