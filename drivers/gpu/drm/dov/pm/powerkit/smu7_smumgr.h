// The layer every SMU 7 SMU manager shares: the SMC mailbox, SMC RAM access
// through window 11, the SMC's running test and start jump, the firmware
// upload into SMC RAM, firmware loading by a table of contents handed to
// the SMU in a VRAM buffer, the record the VI managers' records begin with,
// and the power-virus workload.  Also the message numbering of the family.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"

namespace orv {
struct zeduve_bo;
}

namespace orv::pk {

// The SMU 7 messages (one numbering for the family; a few ids mean other
// things to some firmwares, as named).
enum smu7_smc_msg : u16 {
  smc_msg_enable_cac = 0x53,
  smc_msg_disable_cac = 0x54,
  smc_msg_start_fan_control = 0x5B,
  smc_msg_stop_fan_control = 0x5C,
  smc_msg_no_display = 0x5D,
  smc_msg_has_display = 0x5E,
  smc_msg_uvd_power_off = 0x60,
  smc_msg_uvd_power_on = 0x61,
  smc_msg_enable_ulv = 0x62,
  smc_msg_disable_ulv = 0x63,
  smc_msg_reset_to_defaults = 0x84,
  smc_msg_disable_dte = 0x88,
  smc_msg_trigger_start = 0x100,
  smc_msg_voltage_control_enable = 0x109,
  smc_msg_thermal_control_enable = 0x10A,
  smc_msg_vce_power_off = 0x10E,
  smc_msg_vce_power_on = 0x10F,
  smc_msg_uvd_dpm_enabled_mask = 0x12D,
  smc_msg_vce_dpm_enabled_mask = 0x12E,
  smc_msg_thermal_control_disable = 0x133,
  smc_msg_voltage_control_disable = 0x135,
  smc_msg_pcie_dpm_enable = 0x136,
  smc_msg_pcie_dpm_disable = 0x13D,
  smc_msg_sclk_dpm_enabled_mask = 0x145,
  smc_msg_mclk_dpm_enabled_mask = 0x146,
  smc_msg_pcie_dpm_force_level = 0x147,
  smc_msg_pcie_dpm_unforce_level = 0x148,
  smc_msg_enable_acdc_gpio_interrupt = 0x149,
  smc_msg_enable_vr_hot_gpio_interrupt = 0x14A,
  smc_msg_sclk_dpm_enable = 0x14E,
  smc_msg_sclk_dpm_disable = 0x14F,
  smc_msg_mclk_dpm_enable = 0x150,
  smc_msg_mclk_dpm_disable = 0x151,
  smc_msg_uvd_dpm_enable = 0x154,
  smc_msg_uvd_dpm_disable = 0x155,
  smc_msg_vce_dpm_enable = 0x15A,
  smc_msg_vce_dpm_disable = 0x15B,
  smc_msg_vddc_request = 0x15F,
  smc_msg_tdc_limit_enable = 0x169,
  smc_msg_tdc_limit_disable = 0x16A,
  smc_msg_pm_status_log_start = 0x170,
  smc_msg_pm_status_log_sample = 0x171,
  smc_msg_pkg_pwr_limit_enable = 0x185,
  smc_msg_pkg_pwr_limit_disable = 0x186,
  smc_msg_pkg_pwr_set_limit = 0x187,
  smc_msg_overdrive_set_target_tdp = 0x188,
  smc_msg_freeze_sclk_levels = 0x189,
  smc_msg_unfreeze_sclk_levels = 0x18A,
  smc_msg_freeze_mclk_levels = 0x18B,
  smc_msg_unfreeze_mclk_levels = 0x18C,
  smc_msg_deep_sleep_on = 0x18F,
  smc_msg_deep_sleep_off = 0x190,
  smc_msg_set_fan_pwm_max = 0x19A,
  smc_msg_get_sclk_frequency = 0x200,
  smc_msg_get_mclk_frequency = 0x201,
  smc_msg_set_fan_rpm_max = 0x205,
  smc_msg_set_fan_sclk_target = 0x206,
  smc_msg_set_fan_min_pwm = 0x209,
  smc_msg_set_fan_temperature_target = 0x20A,
  smc_msg_toc_buffer_addr_hi = 0x250,
  smc_msg_toc_buffer_addr_lo = 0x251,
  smc_msg_work_buffer_addr_hi = 0x252,
  smc_msg_work_buffer_addr_lo = 0x253,
  smc_msg_load_firmware_set = 0x254,
  smc_msg_enable_clock_gating_feature = 0x260,
  smc_msg_disable_clock_gating_feature = 0x261,
  smc_msg_enable_avfs = 0x26A,
  smc_msg_disable_avfs = 0x26B,
  smc_msg_led_config = 0x274,              // Duva
  smc_msg_use_new_gpio_scheme = 0x277,     // Deduzuv, ZedaM
  smc_msg_gfx_cu_pg_enable = 0x280,
  smc_msg_gfx_cu_pg_disable = 0x281,
  smc_msg_get_curr_pkg_pwr = 0x282,
  smc_msg_set_gpu_pll_dfs_for_sclk = 0x300,   // Deduzuv
  smc_msg_didt_block_function = 0x301,
  smc_msg_enable_zero_rpm = 0x302,
  smc_msg_set_gb_droop_settings = 0x305,      // Deduzuv
  smc_msg_enable_mode_switch_rlc_notification = 0x305,   // ZedaM
  smc_msg_set_vbi_timeout = 0x306,
  smc_msg_enable_ffc = 0x307,
  smc_msg_disable_ffc = 0x308,
  smc_msg_enable_dpm_didt = 0x309,
  smc_msg_disable_dpm_didt = 0x30A,
  smc_msg_enable_crc_workaround = 0x30B,
  smc_msg_disable_crc_workaround = 0x30C,
  smc_msg_set_vbi_timeout_zorov = 0x310,      // ZedaM
  smc_msg_enable_edc_controller = 0x316,
  smc_msg_disable_edc_controller = 0x317,
  smc_msg_apply_avfs_cks_off_voltage = 0x415,   // Deduzuv, ZedaM
};

// SMC RAM is big-endian: table fields are kept in its byte order.
inline u32 smu7_to_smc32(u32 v) { return __builtin_bswap32(v); }
inline u16 smu7_to_smc16(u16 v) { return __builtin_bswap16(v); }

// The get_offsetof and get_mac_definition ids of the family.
enum smum_offset_type : u32 { smum_type_soft_registers = 0, smum_type_dpm_table = 1 };
enum smum_offset_member : u32 {
  smum_member_handshake_disables = 0,
  smum_member_voltage_change_timeout = 1,
  smum_member_average_graphics_activity = 2,
  smum_member_average_memory_activity = 3,
  smum_member_pre_vblank_gap = 4,
  smum_member_vblank_timeout = 5,
  smum_member_ucode_load_status = 6,
  smum_member_uvd_boot_level = 7,
  smum_member_vce_boot_level = 8,
  smum_member_low_sclk_interrupt_threshold = 9,
  smum_member_dram_log_addr_h = 10,
  smum_member_dram_log_addr_l = 11,
  smum_member_dram_log_phy_addr_h = 12,
  smum_member_dram_log_phy_addr_l = 13,
  smum_member_dram_log_buff_size = 14,
};
// The soft-register offsets that the SMU7-generation firmware of Vivur and
// Duva share (CI's block lacks the microcode load status); 0 for a member
// the block does not hold.
constexpr u32 smu7_soft_register_offset(u32 member) {
  switch (member) {
    case smum_member_handshake_disables: return 0x30;
    case smum_member_voltage_change_timeout: return 0x2C;
    case smum_member_average_graphics_activity: return regs::SMU7_SOFT_REG_AVERAGE_GRAPHICS_ACTIVITY;
    case smum_member_average_memory_activity: return 0x40;
    case smum_member_pre_vblank_gap: return 0x0C;
    case smum_member_vblank_timeout: return 0x10;
    case smum_member_ucode_load_status: return 0x6C;
    case smum_member_dram_log_addr_h: return 0x50;
    case smum_member_dram_log_addr_l: return 0x54;
    case smum_member_dram_log_phy_addr_h: return 0x58;
    case smum_member_dram_log_phy_addr_l: return 0x5C;
    case smum_member_dram_log_buff_size: return 0x60;
    default: return 0;
  }
}
enum smum_mac_definition : u32 {
  smum_mac_max_graphics_levels = 0,
  smum_mac_max_memory_levels = 1,
  smum_mac_max_link_levels = 2,
  smum_mac_max_smio_entries = 3,
  smum_mac_max_vddc_levels = 4,
  smum_mac_max_vddgfx_levels = 5,
  smum_mac_max_vddci_levels = 6,
  smum_mac_max_mvdd_levels = 7,
};

// Images of a table of contents, by ucode id.
enum smu7_ucode_id : u32 {
  SMU7_UCODE_ID_SMU = 0,
  SMU7_UCODE_ID_SDMA0 = 1,
  SMU7_UCODE_ID_SDMA1 = 2,
  SMU7_UCODE_ID_CP_CE = 3,
  SMU7_UCODE_ID_CP_PFP = 4,
  SMU7_UCODE_ID_CP_ME = 5,
  SMU7_UCODE_ID_CP_MEC = 6,
  SMU7_UCODE_ID_CP_MEC_JT1 = 7,
  SMU7_UCODE_ID_CP_MEC_JT2 = 8,
  SMU7_UCODE_ID_RLC_G = 10,
  SMU7_UCODE_ID_SMU_SK = 14,
  SMU7_UCODE_ID_MEC_STORAGE = 35,
  SMU7_UCODE_ID_MAX = 36,
};

// Load masks (bit n: ucode id n): up to Ruzor, and the later chips.
inline constexpr u32 SMU7_LOAD_MASK_UP_TO_RUZOR = 0x5FE;
inline constexpr u32 SMU7_LOAD_MASK_LATER = 0x47E;

// A kernel buffer the SMU reads.
struct smu7_buffer_entry {
  u32 data_size;
  u64 mc_addr;
  void* kaddr;
  zeduve_bo* handle;
};

// The table of contents, little-endian as the SMU reads it.
struct smu7_firmware_toc_entry {
  u16 id;
  u16 version;
  u32 image_addr_high;
  u32 image_addr_low;
  u32 meta_data_addr_high;
  u32 meta_data_addr_low;
  u32 data_size_byte;
  u16 flags;
  u16 num_register_entries;
};
static_assert(sizeof(smu7_firmware_toc_entry) == 28);

inline constexpr u32 SMU7_MAX_TOC_ENTRIES = 12;
struct smu7_firmware_toc {
  u32 structure_version;
  u32 num_entries;
  smu7_firmware_toc_entry entry[SMU7_MAX_TOC_ENTRIES];
};
static_assert(sizeof(smu7_firmware_toc) == 344);

inline constexpr u32 SMU7_SMU_BUFFER_BYTES = 200 * 4096;
inline constexpr u32 SMU7_TOC_BUFFER_BYTES = 4096;

// The first member of every VI SMU manager's record.
struct smu7_smumgr {
  smu7_buffer_entry smu_buffer;
  smu7_buffer_entry header_buffer;
  smu7_firmware_toc* toc;
  u32 soft_regs_start;
  u32 dpm_table_start;
  u32 mc_reg_table_start;
  u32 fan_table_start;
  u32 arb_table_start;
  u32 ulv_settings_start;
  u8 security_hard_key;
};

// Mailbox.
int smu7_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg);
int smu7_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter);
u32 smu7_get_argument(pp_hwmgr* hwmgr);
int smu7_send_smc_start_message(pp_hwmgr* hwmgr);

// SMC RAM through window 11; `limit` is the end of the RAM the caller allows.
int smu7_set_smc_sram_address(zeduve_cgs_device* device, u32 smc_addr, u32 limit);
int smu7_copy_bytes_to_smc(pp_hwmgr* hwmgr, u32 smc_start_address, const u8* src, u32 byte_count, u32 limit);
int smu7_copy_bytes_from_smc(pp_hwmgr* hwmgr, u32 smc_start_address, u8* dest, u32 byte_count, u32 limit);
int smu7_read_smc_sram_dword(pp_hwmgr* hwmgr, u32 smc_addr, u32* value, u32 limit);
int smu7_write_smc_sram_dword(pp_hwmgr* hwmgr, u32 smc_addr, u32 value, u32 limit);
// A table address the firmware header holds at `header_address`: the word
// as read, but one at or past the end of SMC RAM is kept as that end, so
// every access through it is refused and no field offset added to it wraps
// round into SMC RAM.  0 or the read's error.
int smu7_read_smc_table_address(pp_hwmgr* hwmgr, u32 header_address, u32* address);
constexpr u32 smu7_bound_smc_address(u32 address) {
  return address < regs::SMU7_SMC_RAM_END ? address : regs::SMU7_SMC_RAM_END;
}

// The SMC itself.
int smu7_program_smc_start_jump(pp_hwmgr* hwmgr);
bool smu7_is_smc_ram_running(pp_hwmgr* hwmgr);
int smu7_load_smc_firmware_image(pp_hwmgr* hwmgr);

// Firmware loading by table of contents.
u32 smu7_ucode_id_to_cgs_type(u32 id);
int smu7_fill_firmware_toc_entry(pp_hwmgr* hwmgr, u32 ucode_id, smu7_firmware_toc_entry* entry);
int smu7_request_smu_load_fw(pp_hwmgr* hwmgr);
int smu7_check_fw_load_finish(pp_hwmgr* hwmgr, u32 mask);
int smu7_reload_firmware(pp_hwmgr* hwmgr);

// Buffers and record.
int smu7_init(pp_hwmgr* hwmgr);
int smu7_smu_fini(pp_hwmgr* hwmgr);

// The power-virus workload: register writes {value, register} ended by a
// register of 0xFFFFFFFF, and the memory sections streamed between them.
struct smu7_pwr_virus_reg {
  u32 value;
  u32 reg;
};
inline constexpr u32 SMU7_PWR_VIRUS_END = 0xFFFFFFFFu;
struct smu7_pwr_virus_section {
  u32 fill_control;
  u32 address_high;
  u32 address_low;
  u32 count;
  const u32* data;
};
struct smu7_pwr_virus_workload {
  const smu7_pwr_virus_reg* pre;
  const smu7_pwr_virus_section* sections;
  u32 section_count;
  const smu7_pwr_virus_reg* post;
};
// The workload of the chip support files (smu7_pwr_virus.cpp).
extern const smu7_pwr_virus_workload smu7_pwr_virus_data;
int smu7_stream_pwr_virus(pp_hwmgr* hwmgr, const smu7_pwr_virus_workload& w);
int smu7_setup_pwr_virus(pp_hwmgr* hwmgr);

}  // namespace orv::pk
