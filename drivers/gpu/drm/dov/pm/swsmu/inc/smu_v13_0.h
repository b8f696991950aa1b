// The SMU 13 generation: the operations its chips (the Derareriz compute
// GPU and the Vezudo Duro APU) share: firmware file and checks, the boot
// values, the VezerIvir table choice, table and pool locations, features,
// the thermal and SMU interrupts, the fan, power limits, resets, DPM tables
// and PCIe readings.
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"

namespace orv {

struct zeduve_iv_entry;
struct zeduve_irq_src;
struct firmware;

// --- Registers -----------------------------------------------------------------------
// Dword offsets from the block's first register base.
namespace smu13_regs {
inline constexpr u32 THM_THERMAL_INT_ENA = 0x0A;
inline constexpr u32 THM_THERMAL_INT_CTRL = 0x0B;
inline constexpr u32 THM_CG_FDO_CTRL0 = 0x8B;   // fan duty, bits 0-7
inline constexpr u32 THM_CG_FDO_CTRL1 = 0x8C;   // full-scale duty, bits 0-7
inline constexpr u32 THM_CG_FDO_CTRL2 = 0x8D;   // minimum bits 0-7, PWM mode bits 11-13
inline constexpr u32 THM_CG_TACH_CTRL = 0x8E;   // tachometer period, bits 3-31
inline constexpr u32 SMUIO_SVI_PLANE_TELEMETRY = 0x4;   // graphics VID, bits 16-23
inline constexpr u32 MP1_SMN_IH_SW_INT = 0x2C2;         // id bits 0-7, valid bit 8
inline constexpr u32 MP1_SMN_IH_SW_INT_CTRL = 0x2C3;    // mask bit 0, acknowledge bit 8
// Behind the PCIe index/data pair.
inline constexpr u32 smnPCIE_LC_LINK_WIDTH_CNTL = 0x11140288;   // width level bits 4-6
inline constexpr u32 smnPCIE_LC_SPEED_CNTL = 0x11140290;        // speed level bits 5-7
inline constexpr u32 smnPCIE_ESM_CTRL = 0x111003D0;             // extended speed: bits 15-31, rate bits 8-13
}  // namespace smu13_regs

// Interrupt clients, sources and SMU-to-host contexts.
inline constexpr u32 SMU13_IH_CLIENT_THM = 15, SMU13_IH_CLIENT_SMUIO = 22, SMU13_IH_CLIENT_MP1 = 31;
inline constexpr u32 SMU13_THM_SRC_HIGH = 0, SMU13_THM_SRC_LOW = 1, SMU13_SMUIO_SRC_CTF = 83;
inline constexpr u32 SMU13_MP1_SRC_SW_INT = 254;
inline constexpr u32 SMU13_CTX_AC = 3, SMU13_CTX_DC = 4, SMU13_CTX_THROTTLING = 7;

// Generic features the SMU 13 operations name.
inline constexpr u32 SMU_FEATURE_DPM_FCLK_BIT = 31, SMU_FEATURE_VCN_DPM_BIT = 62;

// Firmware versions whose messages differ.
inline constexpr u32 SMU13_MODE1_DRIVER_RESET_VERSION = 0x440700;   // above 0x4406FF

// --- Records ------------------------------------------------------------------------------
struct smu_13_0_max_sustainable_clocks {
  u32 display_clock, phy_clock, pixel_clock, uclock, dcef_clock, soc_clock;
};
static_assert(sizeof(smu_13_0_max_sustainable_clocks) == 24);

struct smu_13_0_dpm_table {
  u32 min, max;   // MHz
  u32 count;
  struct {
    u32 enabled;   // a bool kept in four bytes
    u32 value;     // MHz
  } dpm_levels[MAX_DPM_LEVELS];
};
static_assert(sizeof(smu_13_0_dpm_table) == 12 + 16 * 8);

struct smu_13_0_pcie_table {
  u32 pcie_gen[2];
  u32 pcie_lane[2];
};

// The DPM context of the SMU 13 discrete chips: the clock tables, the PCIe
// table, the GFX range last set through the soft range (the current
// profiling bounds), the overdrive edit's bounds, and the board's unique id and its text as the
// firmware's metrics report them.
struct smu_13_0_dpm_context {
  smu_13_0_dpm_table soc_table, gfx_table, uclk_table, eclk_table, vclk_table, dclk_table, dcef_table, pixel_table,
      display_table, phy_table, fclk_table;
  smu_13_0_pcie_table pcie_table;
  u32 gfx_curr_min, gfx_curr_max;       // MHz
  u32 gfx_custom_min, gfx_custom_max;   // an overdrive edit not committed yet; 0: none
  u64 unique_id;
  char serial[20];
};

// The power context: allocated and freed, its fields never read.
struct smu_13_0_power_context {
  u32 power_source;
  u32 power_state;
  u32 reserved;
};
static_assert(sizeof(smu_13_0_power_context) == 12);

// --- SMU 13 operations -------------------------------------------------------------
int smu_v13_0_init_microcode(smu_context* smu);
void smu_v13_0_fini_microcode(smu_context* smu);
int smu_v13_0_load_microcode(smu_context* smu);
int smu_v13_0_check_fw_status(smu_context* smu);
int smu_v13_0_check_fw_version(smu_context* smu);
int smu_v13_0_setup_pptable(smu_context* smu);
int smu_v13_0_init_smc_tables(smu_context* smu);
int smu_v13_0_fini_smc_tables(smu_context* smu);
int smu_v13_0_init_power(smu_context* smu);
int smu_v13_0_fini_power(smu_context* smu);
int smu_v13_0_get_vbios_bootup_values(smu_context* smu);
int smu_v13_0_notify_memory_pool_location(smu_context* smu);
int smu_v13_0_set_driver_table_location(smu_context* smu);
int smu_v13_0_set_tool_table_location(smu_context* smu);
int smu_v13_0_init_display_count(smu_context* smu, u32 count);
int smu_v13_0_set_allowed_mask(smu_context* smu);
int smu_v13_0_system_features_control(smu_context* smu, bool en);
int smu_v13_0_notify_display_change(smu_context* smu);
int smu_v13_0_get_current_power_limit(smu_context* smu, u32* power_limit);
int smu_v13_0_set_power_limit(smu_context* smu, u32 n);
int smu_v13_0_init_max_sustainable_clocks(smu_context* smu);
int smu_v13_0_get_max_sustainable_clocks_by_dc(smu_context* smu, void* max_clocks);
int smu_v13_0_enable_thermal_alert(smu_context* smu);
int smu_v13_0_disable_thermal_alert(smu_context* smu);
int smu_v13_0_get_gfx_vdd(smu_context* smu, u32* value);
int smu_v13_0_set_min_deep_sleep_dcefclk(smu_context* smu, u32 clk);
int smu_v13_0_display_clock_voltage_request(smu_context* smu, void* clock_req);
u32 smu_v13_0_get_fan_control_mode(smu_context* smu);
int smu_v13_0_set_fan_control_mode(smu_context* smu, u32 mode);
int smu_v13_0_set_fan_speed_percent(smu_context* smu, u32 speed);
int smu_v13_0_set_fan_speed_rpm(smu_context* smu, u32 speed);
int smu_v13_0_set_xgmi_pstate(smu_context* smu, u32 pstate);
int smu_v13_0_gfx_off_control(smu_context* smu, bool enable);
int smu_v13_0_register_irq_handler(smu_context* smu);
// Runs in the interrupt path, possibly with interrupts masked: touches only
// registers, the throttling counter and the work queue.
int smu_v13_0_irq_process(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int smu_v13_0_set_irq_state(zeduve_device* adev, zeduve_irq_src* source, u32 type, u32 state);
// The work item the AC/DC interrupts queue: acknowledges them to the firmware.
void smu_v13_0_interrupt_work(smu_context* smu);
int smu_v13_0_set_hda_d3_pme(smu_context* smu);
int smu_v13_0_mode1_reset(smu_context* smu);
int smu_v13_0_mode2_reset(smu_context* smu);
int smu_v13_0_wait_for_event(smu_context* smu, u32 event, u64 event_arg);
int smu_v13_0_get_dpm_ultimate_freq(smu_context* smu, u32 clk_type, u32* min, u32* max);
int smu_v13_0_set_soft_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
int smu_v13_0_set_hard_freq_limited_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
int smu_v13_0_set_performance_level(smu_context* smu, u32 level);
int smu_v13_0_set_power_source(smu_context* smu, u32 power_src);
int smu_v13_0_get_dpm_freq_by_index(smu_context* smu, u32 clk_type, u16 level, u32* value);
int smu_v13_0_get_dpm_level_count(smu_context* smu, u32 clk_type, u32* value);
int smu_v13_0_set_single_dpm_table(smu_context* smu, u32 clk_type, smu_13_0_dpm_table* table);
int smu_v13_0_get_dpm_freq_range(smu_context* smu, u32 clk_type, u32* min, u32* max);
int smu_v13_0_get_current_pcie_link_width_level(smu_context* smu);
u16 smu_v13_0_get_current_pcie_link_width(smu_context* smu);
int smu_v13_0_get_current_pcie_link_speed_level(smu_context* smu);
u16 smu_v13_0_get_current_pcie_link_speed(smu_context* smu);

// The built-in VezerIvir table override: a table id of 0 or more replaces
// the boot value's (negative: none).
extern int smu13_pptable_id_override;

}  // namespace orv
