// Small routines shared by the powerkit back ends and SMU managers: register
// waits, SMC word patching, VID conversion, voltage tables, single DPM
// tables, the display-level voltage table and PCIe lane codes.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

inline constexpr u32 PP_MAX_VOLTAGE_ENTRIES = 32;

struct atomctrl_voltage_table_entry {
  u16 value;   // mV
  u32 smio_low;
};
struct atomctrl_voltage_table {
  u32 count;
  u32 mask_low;
  u32 phase_delay;
  atomctrl_voltage_table_entry entries[PP_MAX_VOLTAGE_ENTRIES];
};

struct vi_dpm_level {
  bool enabled;
  u32 value;
  u32 param1;
};
struct vi_dpm_table {
  u32 count;
  vi_dpm_level dpm_level[1];   // count levels follow
};

int phm_wait_on_register(pp_hwmgr* hwmgr, u32 index, u32 value, u32 mask);
int phm_wait_on_indirect_register(pp_hwmgr* hwmgr, u32 indirect_port, u32 index, u32 value, u32 mask);
int phm_wait_for_register_unequal(pp_hwmgr* hwmgr, u32 index, u32 value, u32 mask);
int phm_wait_for_indirect_register_unequal(pp_hwmgr* hwmgr, u32 indirect_port, u32 index, u32 value, u32 mask);

u32 phm_set_field_to_u32(u32 offset, u32 original_data, u32 field, u32 size);
u8 convert_to_vid(u16 vddc);
u16 convert_to_vddc(u8 vid);
int phm_copy_clock_limits_array(pp_hwmgr* hwmgr, u32** pptable_info_array, const u32* pptable_array, u32 power_saving_clock_count);
int phm_copy_overdrive_settings_limits_array(pp_hwmgr* hwmgr, u32** pptable_info_array, const u32* pptable_array, u32 od_setting_count);

int phm_trim_voltage_table(atomctrl_voltage_table* vol_table);
void phm_trim_voltage_table_to_fit_state_table(u32 max_vol_steps, atomctrl_voltage_table* vol_table);
u8 phm_get_voltage_id(const atomctrl_voltage_table* voltage_table, u32 voltage);
u16 phm_find_closest_vddci(const atomctrl_voltage_table* vddci_table, u16 vddci);

int phm_reset_single_dpm_table(vi_dpm_table* dpm_table, u32 count, int max);
void phm_setup_pcie_table_entry(vi_dpm_table* dpm_table, u32 index, u32 pcie_gen, u32 pcie_lanes);
u32 phm_get_dpm_level_enable_mask_value(const vi_dpm_table* dpm_table);
int phm_find_boot_level(const vi_dpm_table* table, u32 value, u32* boot_level);
u32 phm_get_lowest_enabled_level(pp_hwmgr* hwmgr, u32 mask);

int phm_init_vddc_dep_on_dal_pwrl(pp_hwmgr* hwmgr);
// Asks the SMC for the lowest engine-clock VDDC at or above the minimum
// voltage of the display's power level (`dal_power_level`, 1-4).
void phm_apply_dal_min_voltage_request(pp_hwmgr* hwmgr);

bool phm_cf_want_uvd_power_gating(pp_hwmgr* hwmgr);
bool phm_cf_want_vce_power_gating(pp_hwmgr* hwmgr);

// The video BIOS's data table `table`: its address inside the image (the
// table fits in it), its size and revisions; null when the BIOS has none.
const u8* smu_atom_get_data_table(zeduve_device* adev, u32 table, u16* size, u8* frev, u8* crev);

u16 encode_pcie_lane_width(u32 lane_width);

// The voltage-table builders and look-ups of the version-1.0 tables (the
// SVI2 forms copy at most the 32 entries a voltage table holds).
struct phm_ppt_v1_clock_voltage_table;
struct phm_ppt_v1_voltage_lookup_table;
int phm_get_svi2_mvdd_voltage_table(atomctrl_voltage_table* vol_table, const phm_ppt_v1_clock_voltage_table* dep);
int phm_get_svi2_vddci_voltage_table(atomctrl_voltage_table* vol_table, const phm_ppt_v1_clock_voltage_table* dep);
int phm_get_svi2_vdd_voltage_table(atomctrl_voltage_table* vol_table, const phm_ppt_v1_voltage_lookup_table* lookup);
u8 phm_get_voltage_index(const phm_ppt_v1_voltage_lookup_table* lookup, u16 voltage);
int phm_get_sclk_for_voltage_evv(pp_hwmgr* hwmgr, const phm_ppt_v1_voltage_lookup_table* lookup,
                                 u16 virtual_voltage_id, u32* sclk);
int phm_get_voltage_evv_on_sclk(pp_hwmgr* hwmgr, u8 voltage_type, u32 sclk, u16 id, u16* voltage);
int smu_get_voltage_dependency_table_ppt_v1(const phm_ppt_v1_clock_voltage_table* src,
                                            phm_ppt_v1_clock_voltage_table* dst, u32 capacity);
u16 decode_pcie_lane_width(u32 lane_width);

}  // namespace orv::pk
