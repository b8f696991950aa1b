// Dynamic power management of the RZ APUs (RAZOZO, VAVUZI, ZODUDEV): the
// SMC whose firmware the video BIOS started, steered through 16-bit
// messages and a DPM table in its big-endian SRAM (rz_smc.cpp), and the
// "rz_dpm" block with its power states, gating and sensors (rz_dpm.cpp).
#pragma once

#include "drivers/gpu/drm/dov/pm/zeduve_legacy_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Mailbox and SRAM window (dword offsets).
inline constexpr u32 rz_mmSMC_IND_INDEX_0 = 0x80;
inline constexpr u32 rz_mmSMC_IND_DATA_0 = 0x81;
// Bit 0 is cleared on each access through the window, after the index is written and before the
// data register is touched.
inline constexpr u32 rz_mmSMC_IND_ACCESS_CNTL = 0x90;
inline constexpr u32 rz_mmSMC_MESSAGE_0 = 0x94;
// The low 16 bits read as zero until the firmware answers. The codes 0xFE and 0xFF count as a
// refusal, other non-zero values as success.
inline constexpr u32 rz_mmSMC_RESP_0 = 0x95;
// Written before the message id, because the sender writes the id last and from then on only waits
// for the response.
inline constexpr u32 rz_mmSMC_MSG_ARG_0 = 0xA4;

// SMC-space registers.
inline constexpr u32 rz_ixSMC_MSG_ARG_0 = 0x80000068;
inline constexpr u32 rz_ixGENERAL_PWRMGT = 0xC0200000;
inline constexpr u32 rz_ixSCLK_PWRMGT_CNTL = 0xC0200008;
inline constexpr u32 rz_ixTARGET_AND_CURRENT_PROFILE_INDEX = 0xC0200014;
inline constexpr u32 rz_ixCG_FREQ_TRAN_VOTING_0 = 0xC02001A8;
inline constexpr u32 rz_ixCG_THERMAL_INT_CTRL = 0xC2100028;
inline constexpr u32 rz_ixCG_THERMAL_STATUS = 0xC0300E0C;
inline constexpr u32 rz_ixNB_DPM_CONFIG_1 = 0x3F9E8;

inline constexpr u32 RZ_SMC_RAM_END = 0x40000;
inline constexpr u32 RZ_SMC_FIRMWARE_HEADER = 0x20000;
// These two header words hold SRAM addresses: the enable reads them to learn where the running
// firmware keeps its soft registers and its DPM table.
inline constexpr u32 RZ_SMC_HEADER_SOFT_REGISTERS = 0x20030;
inline constexpr u32 RZ_SMC_HEADER_DPM_TABLE = 0x20034;

// Messages.
enum rz_smc_msg : u16 {
  // The ids must fit in 16 bits, since the mailbox write masks them with 0xFFFF.
  PPSMC_MSG_NoForcedLevel = 0x41,
  PPSMC_MSG_EnableCac = 0x53,
  PPSMC_MSG_DisableCac = 0x54,
  PPSMC_MSG_UVDPowerOFF = 0x60,
  PPSMC_MSG_UVDPowerON = 0x61,
  PPSMC_MSG_EnableULV = 0x62,
  PPSMC_MSG_DisableULV = 0x63,
  PPSMC_MSG_DPM_ForceState = 0x104,
  PPSMC_MSG_VCEPowerOFF = 0x10E,
  PPSMC_MSG_VCEPowerON = 0x10F,
  PPSMC_MSG_EnableBAPM = 0x120,
  PPSMC_MSG_DisableBAPM = 0x121,
  PPSMC_MSG_UVDDPM_SetEnabledMask = 0x12D,
  PPSMC_MSG_VCEDPM_SetEnabledMask = 0x12E,
  PPSMC_MSG_ACPDPM_SetEnabledMask = 0x12F,
  PPSMC_MSG_SAMUDPM_SetEnabledMask = 0x130,
  PPSMC_MSG_ACPPowerOFF = 0x137,
  PPSMC_MSG_ACPPowerON = 0x138,
  PPSMC_MSG_SAMPowerOFF = 0x139,
  PPSMC_MSG_SAMPowerON = 0x13A,
  PPSMC_MSG_NBDPM_Enable = 0x140,
  PPSMC_MSG_NBDPM_Disable = 0x141,
  PPSMC_MSG_SCLKDPM_SetEnabledMask = 0x145,
  PPSMC_MSG_DPM_Enable = 0x14E,
  PPSMC_MSG_DPM_Disable = 0x14F,
  PPSMC_MSG_UVDDPM_Enable = 0x154,
  PPSMC_MSG_UVDDPM_Disable = 0x155,
  PPSMC_MSG_SAMUDPM_Enable = 0x156,
  PPSMC_MSG_SAMUDPM_Disable = 0x157,
  PPSMC_MSG_ACPDPM_Enable = 0x158,
  PPSMC_MSG_ACPDPM_Disable = 0x159,
  PPSMC_MSG_VCEDPM_Enable = 0x15A,
  PPSMC_MSG_VCEDPM_Disable = 0x15B,
  PPSMC_MSG_SCLKDPM_GetEnabledMask = 0x162,
  PPSMC_MSG_SCLKDPM_FreezeLevel = 0x189,
  PPSMC_MSG_SCLKDPM_UnfreezeLevel = 0x18A,
};

// Offsets in the SRAM DPM table.
inline constexpr u32 RZ_DPM_GRAPHICS_DPM_LEVEL_COUNT = 76;
inline constexpr u32 RZ_DPM_UVD_LEVEL_COUNT = 78;
inline constexpr u32 RZ_DPM_VCE_LEVEL_COUNT = 79;
inline constexpr u32 RZ_DPM_ACP_LEVEL_COUNT = 80;
inline constexpr u32 RZ_DPM_SAMU_LEVEL_COUNT = 81;
// Each level array has room for eight serialised levels. The video arrays are packed without gaps:
// UVD ends at 328 + 8 * 16 = 456, where VCE starts; VCE ends at 456 + 8 * 12 = 552, where ACP
// starts; ACP ends at 648 and SAMU at 744, the UVD boot level. A change to a level size or to the
// level count would make a copy run into its neighbour.
inline constexpr u32 RZ_DPM_GRAPHICS_LEVEL = 84;
inline constexpr u32 RZ_DPM_UVD_LEVEL = 328;
inline constexpr u32 RZ_DPM_VCE_LEVEL = 456;
inline constexpr u32 RZ_DPM_ACP_LEVEL = 552;
inline constexpr u32 RZ_DPM_SAMU_LEVEL = 648;
// From here on the fields are single bytes, so writing one of them merges it into a big-endian
// word that it shares with its neighbours.
inline constexpr u32 RZ_DPM_UVD_BOOT_LEVEL = 744;
inline constexpr u32 RZ_DPM_VCE_BOOT_LEVEL = 745;
inline constexpr u32 RZ_DPM_ACP_BOOT_LEVEL = 746;
inline constexpr u32 RZ_DPM_SAMU_BOOT_LEVEL = 747;
inline constexpr u32 RZ_DPM_UVD_INTERVAL = 748;
inline constexpr u32 RZ_DPM_VCE_INTERVAL = 749;
inline constexpr u32 RZ_DPM_ACP_INTERVAL = 750;
inline constexpr u32 RZ_DPM_SAMU_INTERVAL = 751;
inline constexpr u32 RZ_DPM_GRAPHICS_BOOT_LEVEL = 752;
inline constexpr u32 RZ_DPM_GRAPHICS_INTERVAL = 753;
inline constexpr u32 RZ_DPM_GRAPHICS_THERM_THROTTLE_ENABLE = 754;
inline constexpr u32 RZ_DPM_GRAPHICS_VOLTAGE_CHANGE_ENABLE = 755;
// These are the sizes of the serialised forms, not of the structs below. The fields take 24, 14
// and 8 bytes; the remaining 4, 2 and 4 bytes are written as zero.
inline constexpr u32 RZ_GRAPHICS_LEVEL_SIZE = 28;
inline constexpr u32 RZ_UVD_LEVEL_SIZE = 16;
inline constexpr u32 RZ_EXT_LEVEL_SIZE = 12;
// Bounds the level arrays in the driver and in the SRAM table alike, so a longer clock table is
// cut to its first eight entries.
inline constexpr u32 RZ_MAX_LEVELS = 8;
inline constexpr u32 RZ_NUM_NBPSTATES = 4;
inline constexpr u32 RZ_MAX_HARDWARE_POWERLEVELS = 5;

// One graphics level of the DPM table (serialised big-endian, 28 bytes).
struct rz_graphics_level {
  u32 min_vddnb;        // 0.25 mV
  u32 sclk_frequency;   // 10 kHz
  u8 vid, vid_offset;
  u16 at;
  // The enable path clears enabled_for_activity in all eight levels and then sets it in the boot
  // level alone.
  u8 power_throttle, gnb_slow, force_nbps1, sclk_did, display_watermark, enabled_for_activity, enabled_for_throttle,
      up_hyst, down_hyst, voltage_down_hyst, deep_sleep_div_id, clk_bypass_cntl;
};
// Host-order copy of a level; uvd_level_bytes gives its 16-byte form. The dividers come from the
// video BIOS, and the bypass codes are 0 unless DFS bypass is enabled.
struct rz_uvd_level {
  u32 vclk_frequency, dclk_frequency;
  u16 min_vddnb;
  u8 vclk_divider, dclk_divider, vclk_bypass_cntl, dclk_bypass_cntl;
};
// Host-order copy used for VCE, SAMU and ACP levels. ACP levels are built without a bypass code,
// so theirs is 0.
struct rz_ext_clock_level {
  u32 frequency;
  u16 min_voltage;
  u8 divider, clk_bypass_cntl;
};

// Pairs a clock with a 2-bit voltage index, which rz_convert_2bit_index_to_voltage turns into the
// minimum voltage of a graphics level.
struct rz_sclk_voltage_mapping_entry {
  u32 sclk_frequency;
  u16 vid_2bit;
};
struct rz_vid_mapping_entry {
  u16 vid_2bit, vid_7bit;
};
struct rz_sys_info {
  u32 bootup_uma_clk;
  u32 bootup_sclk;
  u16 bootup_nb_voltage_index;
  u8 htc_tmp_lmt, htc_hyst_lmt;
  bool nb_dpm_enable;
  u32 nbp_memory_clock[RZ_NUM_NBPSTATES];
  u32 nbp_n_clock[RZ_NUM_NBPSTATES];
  struct {
    // Must not exceed the five entries, since the readers index the array by this count. The table
    // serves when the sclk dependency table is empty; if both are empty the enable fails with
    // -EINVAL.
    u32 num_max_dpm_entries;
    rz_sclk_voltage_mapping_entry entries[5];
  } sclk_voltage_mapping_table;
  struct {
    u32 num_entries;
    rz_vid_mapping_entry entries[4];
  } vid_mapping_table;
};

// One performance level of a state.
struct rz_pl {
  u32 sclk;   // 10 kHz
  u8 vddc_index, ds_divider_index, ss_divider_index, allow_gnb_slow, force_nbp_state, display_wm, vce_wm;
};
struct rz_ps {
  rz_pl levels[RZ_MAX_HARDWARE_POWERLEVELS];
  u32 num_levels;
  bool need_dfs_bypass;
  u8 dpm0_pg_nb_ps_lo, dpm0_pg_nb_ps_hi, dpmx_nb_ps_lo, dpmx_nb_ps_hi;
};

// One record per device, reached through `pm.dpm.priv`. Its level arrays are in host order and
// reach the SMC only through the serialising functions, so a changed field has no effect there
// until it is uploaded.
struct rz_power_info {
  u32 at[5];
  u32 voltage_drop_t;
  rz_sys_info sys_info;
  rz_pl boot_pl;
  bool disable_nb_ps3_in_battery, video_start, battery_state;
  u32 lowest_valid, highest_valid;
  u16 high_voltage_t;
  // `cac_enabled` records that the firmware accepted EnableCac, so that the disable sends
  // DisableCac only as its counterpart.
  bool cac_enabled, bapm_enable;
  // The SMC's addresses and the driver's copy of its DPM table.
  u32 sram_end;
  // Read from the firmware header on each enable. Offsets such as RZ_DPM_UVD_LEVEL are added to
  // it, so the table must not be written before that read.
  u32 dpm_table_start;
  u32 soft_regs_start;
  // A count starts again from zero when its table is rebuilt and grows by one for each finished
  // level, so after a failure it covers only the complete ones.
  u8 graphics_dpm_level_count, uvd_level_count, vce_level_count, acp_level_count, samu_level_count;
  rz_graphics_level graphics_level[RZ_MAX_LEVELS];
  rz_graphics_level acpi_level;
  rz_uvd_level uvd_level[RZ_MAX_LEVELS];
  rz_ext_clock_level vce_level[RZ_MAX_LEVELS], acp_level[RZ_MAX_LEVELS], samu_level[RZ_MAX_LEVELS];
  u8 uvd_boot_level, vce_boot_level, acp_boot_level, samu_boot_level;
  u8 uvd_interval, vce_interval, acp_interval, samu_interval;
  u8 graphics_boot_level, graphics_interval, graphics_therm_throttle_enable, graphics_voltage_change_enable;
  u32 low_sclk_interrupt_t;
  bool uvd_power_gated, vce_power_gated, acp_power_gated, samu_power_gated;
  bool nb_dpm_enabled;
  // Feature flags and capabilities.
  bool enable_didt, enable_dpm, enable_auto_thermal_throttling, enable_nb_dpm;
  bool caps_cac, caps_power_containment, caps_sq_ramping, caps_db_ramping, caps_td_ramping, caps_tcp_ramping;
  bool caps_sclk_throttle_low_notification, caps_fps, caps_uvd_dpm, caps_uvd_pg, caps_vce_pg, caps_samu_pg,
      caps_acp_pg, caps_stable_p_state, caps_enable_dfs_bypass, caps_sclk_ds;
  zeduve_ps current_rps;
  rz_ps current_ps;
  zeduve_ps requested_rps;
  rz_ps requested_ps;
};

// These casts are unchecked: the power record must exist, and `ps_priv` must point to an rz_ps,
// before they are used.
inline rz_power_info* rz_get_pi(zeduve_device* adev) { return static_cast<rz_power_info*>(adev->pm.dpm.priv); }
inline rz_ps* rz_get_ps(zeduve_ps* rps) { return static_cast<rz_ps*>(rps->ps_priv); }
inline bool rz_is_razozo(zeduve_device* adev) { return adev->asic_type == CHIP_RAZOZO; }

// --- SMC access (rz_smc.cpp) -------------------------------------------------------
int zeduve_kv_notify_message_to_smu(zeduve_device* adev, u32 id);
int zeduve_kv_send_msg_to_smc_with_parameter(zeduve_device* adev, u32 id, u32 parameter);
// Leaves `*enable_mask` as it was when the message fails.
int zeduve_kv_dpm_get_enable_mask(zeduve_device* adev, u32* enable_mask);
int zeduve_kv_smc_dpm_enable(zeduve_device* adev, bool enable);
int zeduve_kv_smc_bapm_enable(zeduve_device* adev, bool enable);
int zeduve_kv_read_smc_sram_dword(zeduve_device* adev, u32 smc_address, u32* value, u32 limit);
// The copy may end at `limit` but not pass it. Neither the address nor the count has to be
// aligned.
int zeduve_kv_copy_bytes_to_smc(zeduve_device* adev, u32 smc_start_address, const u8* src, u32 byte_count, u32 limit);
int rz_upload_dpm_settings(zeduve_device* adev);
int rz_dpm_enable(zeduve_device* adev);
void rz_dpm_disable(zeduve_device* adev);
// Serialised forms of the driver's level copies.
void rz_graphics_level_bytes(const rz_graphics_level& l, u8 out[RZ_GRAPHICS_LEVEL_SIZE]);
u8 rz_get_sleep_divider_id_from_clock(zeduve_device* adev, u32 sclk, u32 min_sclk_in_sr);

// --- Shared between the two files (rz_dpm.cpp) -----------------------------------
u16 rz_convert_8bit_index_to_voltage(zeduve_device* adev, u16 voltage);
u16 rz_convert_2bit_index_to_voltage(zeduve_device* adev, u32 vid_2bit);
int rz_dpm_powergate_acp(zeduve_device* adev, bool gate);
int rz_dpm_powergate_samu(zeduve_device* adev, bool gate);
void rz_update_current_ps(zeduve_device* adev, zeduve_ps* rps);
int rz_enable_nb_dpm(zeduve_device* adev, bool enable);
// Builds the power record, the system info and the states from the video
// BIOS (the caller holds `pm.mutex`); rz_dpm_free undoes it, also after a
// failed build.
int rz_dpm_init(zeduve_device* adev);
void rz_dpm_free(zeduve_device* adev);

extern const zeduve_ip_block_version rz_dpm_ip_block;
extern const zeduve_pm_funcs rz_dpm_funcs;

}  // namespace orv
