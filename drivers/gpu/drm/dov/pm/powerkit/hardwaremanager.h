// The thin wrappers through which the core, the power-state manager and the
// front end reach the back end's slots and the SMU manager's slots.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

// Declares the checked entry points to the back end and the SMU manager, so that callers need not
// test function tables for null themselves. Most return 0 or a negative error code, and a 0 can
// also mean that an optional slot was empty. The phm_ calls accept a null hwmgr; the smum_ calls
// require a valid one, except for the two message senders, which check it. Output parameters are
// written by the slot, so they hold nothing new when the slot is missing.
int phm_setup_asic(pp_hwmgr* hwmgr);
int phm_power_off_asic(pp_hwmgr* hwmgr);
int phm_set_power_state(pp_hwmgr* hwmgr, const pp_hw_power_state* cur, const pp_hw_power_state* next);
int phm_enable_dynamic_state_management(pp_hwmgr* hwmgr);
// Returns 0 without touching the hardware when not_vf is false or when DPM is already off.
int phm_disable_dynamic_state_management(pp_hwmgr* hwmgr);
int phm_force_dpm_levels(pp_hwmgr* hwmgr, u32 level);
int phm_apply_state_adjust_rules(pp_hwmgr* hwmgr, pp_power_state* request, const pp_power_state* current);
int phm_apply_clock_adjust_rules(pp_hwmgr* hwmgr);
int phm_powerdown_uvd(pp_hwmgr* hwmgr);
int phm_disable_clock_power_gatings(pp_hwmgr* hwmgr);
int phm_pre_display_configuration_changed(pp_hwmgr* hwmgr);
int phm_display_configuration_changed(pp_hwmgr* hwmgr);
int phm_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* hwmgr);
int phm_stop_thermal_controller(pp_hwmgr* hwmgr);
int phm_register_irq_handlers(pp_hwmgr* hwmgr);
int phm_start_thermal_controller(pp_hwmgr* hwmgr);
// A plain bool leaves no room for an error; false also covers a null hwmgr and one_vf mode.
bool phm_check_smc_update_required_for_display_configuration(pp_hwmgr* hwmgr);
int phm_check_states_equal(pp_hwmgr* hwmgr, const pp_hw_power_state* a, const pp_hw_power_state* b, bool* equal);
int phm_store_dal_configuration_data(pp_hwmgr* hwmgr, const zeduve_pp_display_configuration* cfg);
int phm_get_dal_power_level(pp_hwmgr* hwmgr, phm_simple_clock_info* info);
int phm_set_cpu_power_state(pp_hwmgr* hwmgr);
int phm_get_performance_level(pp_hwmgr* hwmgr, const pp_hw_power_state* state, u32 designation,
                              u32 index, phm_performance_level* level);
// Designation applies to the maximum query only; the minimum is fetched under designation 0.
int phm_get_clock_info(pp_hwmgr* hwmgr, const pp_hw_power_state* state, phm_clock_info* info,
                       u32 designation);
int phm_get_current_shallow_sleep_clocks(pp_hwmgr* hwmgr, const pp_hw_power_state* state, phm_clock_info* info);
int phm_get_clock_by_type(pp_hwmgr* hwmgr, u32 type, zeduve_clock_list* clocks);
int phm_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* clocks);
int phm_get_clock_by_type_with_voltage(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_voltage* clocks);
// The pointer is untyped, so caller and back end must agree on the record behind it.
int phm_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* ranges);
int phm_display_clock_voltage_request(pp_hwmgr* hwmgr, pp_display_clock_request* request);
int phm_get_max_high_clocks(pp_hwmgr* hwmgr, phm_simple_clock_info* info);
int phm_disable_smc_firmware_ctf(pp_hwmgr* hwmgr);
int phm_set_active_display_count(pp_hwmgr* hwmgr, u32 count);

// SMU-manager wrappers.
int smum_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg, u32* resp);
// Pass a null resp when no reply is wanted; a non-null one requires the get_argument slot.
int smum_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter, u32* resp);
int smum_download_powerkit_table(pp_hwmgr* hwmgr, void** table);
int smum_upload_powerkit_table(pp_hwmgr* hwmgr);
int smum_update_smc_table(pp_hwmgr* hwmgr, u32 type);
int smum_process_firmware_header(pp_hwmgr* hwmgr);
int smum_update_sclk_threshold(pp_hwmgr* hwmgr);
int smum_thermal_setup_fan_table(pp_hwmgr* hwmgr);
int smum_thermal_avfs_enable(pp_hwmgr* hwmgr);
int smum_init_smc_table(pp_hwmgr* hwmgr);
int smum_populate_all_graphic_levels(pp_hwmgr* hwmgr);
int smum_populate_all_memory_levels(pp_hwmgr* hwmgr);
int smum_initialize_mc_reg_table(pp_hwmgr* hwmgr);
u32 smum_get_offsetof(pp_hwmgr* hwmgr, u32 type, u32 member);
// Returns 0 both for a missing slot and for a value that is really 0.
u32 smum_get_mac_definition(pp_hwmgr* hwmgr, u32 value);
bool smum_is_dpm_running(pp_hwmgr* hwmgr);
// Answers false when the SMU manager has no such slot, the opposite default to
// smum_is_dpm_running.
bool smum_is_hw_avfs_present(pp_hwmgr* hwmgr);
int smum_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting);
int smum_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw);
int smum_stop_smc(pp_hwmgr* hwmgr);

}  // namespace orv::pk
