// The back end's and the SMU manager's wrappers: a uniform answer for an
// empty slot, the locked message senders.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/printk.h"

namespace orv::pk {

namespace {
// Forwards requests to the function tables that a pp_hwmgr record carries. The phm_ calls go
// through hwmgr_funcs and answer -EINVAL when the record or its table is null, except for the
// boolean display query, which answers false. An empty slot gives a value fixed at the call site:
// 0 where the step is optional, often -EINVAL where the caller waits for data. The smum_ calls go
// through smumgr_funcs, and the two message senders hold msg_lock so that a message and the read
// of its reply stay together. hwmgr_early_init must have chosen the tables first.
inline const pp_hwmgr_funcs* F(pp_hwmgr* h) { return h ? h->hwmgr_funcs : nullptr; }
}  // namespace

// Returns on every path, so it has to be the last statement of a wrapper, and it reads a variable
// named hwmgr from the enclosing function. __VA_OPT__ supplies the comma only when arguments
// follow: asic_setup becomes f->asic_setup(hwmgr), force_dpm_level becomes
// f->force_dpm_level(hwmgr, level).
#define PHM_CALL(slot, empty, ...)               \
  do {                                           \
    const pp_hwmgr_funcs* f = F(hwmgr);          \
    if (!f) return -EINVAL;                      \
    if (!f->slot) return empty;                  \
    return f->slot(hwmgr __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

// Drops the slot's own result, so a display hook that fails still yields 0 and hwmgr_handle_task
// carries on with its next step. A missing record or table is the one case that gives an error.
#define PHM_CALL_DROP(slot)                      \
  do {                                           \
    const pp_hwmgr_funcs* f = F(hwmgr);          \
    if (!f) return -EINVAL;                      \
    if (f->slot) f->slot(hwmgr);                 \
    return 0;                                    \
  } while (0)

int phm_setup_asic(pp_hwmgr* hwmgr) { PHM_CALL(asic_setup, 0); }
int phm_power_off_asic(pp_hwmgr* hwmgr) { PHM_CALL(power_off_asic, 0); }
int phm_set_power_state(pp_hwmgr* hwmgr, const pp_hw_power_state* cur, const pp_hw_power_state* next) {
  // The pair lives on this stack frame and the slot gets its address, so a back end must finish
  // with it before returning and must not keep the pointer.
  phm_set_power_state_input in{cur, next};
  PHM_CALL(set_power_state_tasks, 0, &in);
}

// Reached from both hwmgr_hw_init and hwmgr_resume, so it has to cope with an SMU that is already
// running DPM.
int phm_enable_dynamic_state_management(pp_hwmgr* hwmgr) {
  const pp_hwmgr_funcs* f = F(hwmgr);
  if (!f) return -EINVAL;
  zeduve_device* adev = hwmgr->adev;
  // The start is skipped only when all these tests hold. smum_is_dpm_running answers true for an
  // empty slot, so with such an SMU manager the remaining tests decide. The null test on adev must
  // stay ahead of zeduve_passthrough and in_suspend.
  if (!hwmgr->one_vf && smum_is_dpm_running(hwmgr) && adev && !zeduve_passthrough(adev) &&
      adev->in_suspend && hwmgr->chip_id != CHIP_DADED) {
    // An octal escape takes at most three digits, so the text begins with byte 1 and the character
    // 6, the info level of the kernel log. The \0014 strings further down are warnings in the same
    // way.
    printk("\0016zeduve: dpm has been enabled\n");
    return 0;
  }
  // An empty slot is an error here, and hwmgr_hw_init answers it by undoing the whole start.
  if (!f->enable_dpm_tasks) return -EINVAL;
  return f->enable_dpm_tasks(hwmgr);
}

int phm_disable_dynamic_state_management(pp_hwmgr* hwmgr) {
  const pp_hwmgr_funcs* f = F(hwmgr);
  if (!f) return -EINVAL;
  if (!hwmgr->not_vf) return 0;
  // An SMU manager without an is_dpm_running slot counts as running, so the disable sequence is
  // then attempted rather than skipped.
  if (!smum_is_dpm_running(hwmgr)) {
    printk("\0016zeduve: dpm has been disabled\n");
    return 0;
  }
  if (!f->disable_dpm_tasks) return -EINVAL;
  return f->disable_dpm_tasks(hwmgr);
}

int phm_force_dpm_levels(pp_hwmgr* hwmgr, u32 level) { PHM_CALL(force_dpm_level, 0, level); }
// The request is writable so that the back end can adjust it in place; the current state is only
// for comparison.
int phm_apply_state_adjust_rules(pp_hwmgr* hwmgr, pp_power_state* request, const pp_power_state* current) {
  PHM_CALL(apply_state_adjust_rules, 0, request, current);
}
int phm_apply_clock_adjust_rules(pp_hwmgr* hwmgr) { PHM_CALL(apply_clocks_adjust_rules, 0); }
int phm_powerdown_uvd(pp_hwmgr* hwmgr) { PHM_CALL(powerdown_uvd, 0); }
int phm_disable_clock_power_gatings(pp_hwmgr* hwmgr) { PHM_CALL(disable_clock_power_gating, 0); }
int phm_pre_display_configuration_changed(pp_hwmgr* hwmgr) { PHM_CALL_DROP(pre_display_config_changed); }
int phm_display_configuration_changed(pp_hwmgr* hwmgr) { PHM_CALL_DROP(display_config_changed); }
int phm_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* hwmgr) {
  PHM_CALL_DROP(notify_smc_display_config_after_ps_adjustment);
}

int phm_stop_thermal_controller(pp_hwmgr* hwmgr) {
  // The table is tested before the macro does it again because not_vf is read in between, which
  // needs a non-null hwmgr.
  if (!F(hwmgr)) return -EINVAL;
  if (!hwmgr->not_vf) return 0;
  // An empty slot is reported as -EINVAL, but hwmgr_hw_fini ignores the result and continues its
  // teardown.
  PHM_CALL(stop_thermal_controller, -EINVAL);
}

int phm_register_irq_handlers(pp_hwmgr* hwmgr) { PHM_CALL(register_irq_handlers, 0); }

int phm_start_thermal_controller(pp_hwmgr* hwmgr) {
  const pp_hwmgr_funcs* f = F(hwmgr);
  if (!f) return -EINVAL;
  if (!hwmgr->not_vf) return 0;
  // Starting values for fields the back end does not overwrite. Without a
  // get_thermal_temperature_range slot, adev ends up with minimums of 0 and maximums of 80000.
  phm_temperature_range range{0, 80000, 80000, 0, 80000, 80000, 0, 80000, 80000};
  if (f->get_thermal_temperature_range) f->get_thermal_temperature_range(hwmgr, &range);
  int ret = 0;
  // Both the capability and the slot are needed; if either is absent, ret stays 0 and the caller
  // sees success.
  if (phm_cap_enabled(hwmgr, phm_cap_thermal_controller) && f->start_thermal_controller)
    ret = f->start_thermal_controller(hwmgr, &range);
  // The limits are published even when the start slot failed; ret still carries that failure to
  // the caller.
  if (zeduve_device* adev = hwmgr->adev) {
    auto& t = adev->pm.thermal;
    t.min_temp = range.t_min;
    t.max_temp = range.t_max;
    t.max_edge_emergency_temp = range.edge_emergency_max;
    t.min_hotspot_temp = range.hotspot_min;
    t.max_hotspot_crit_temp = range.hotspot_crit_max;
    t.max_hotspot_emergency_temp = range.hotspot_emergency_max;
    t.min_mem_temp = range.mem_min;
    t.max_mem_crit_temp = range.mem_crit_max;
    t.max_mem_emergency_temp = range.mem_emergency_max;
  }
  return ret;
}

bool phm_check_smc_update_required_for_display_configuration(pp_hwmgr* hwmgr) {
  const pp_hwmgr_funcs* f = F(hwmgr);
  // Having nobody to ask counts as no update needed, so a false result does not prove that the
  // back end was consulted.
  if (!f || hwmgr->one_vf || !f->check_smc_update_required_for_display_configuration) return false;
  return f->check_smc_update_required_for_display_configuration(hwmgr);
}

// When the table or the slot is missing, *equal is left as the caller set it, so the return code
// has to be tested first.
int phm_check_states_equal(pp_hwmgr* hwmgr, const pp_hw_power_state* a, const pp_hw_power_state* b, bool* equal) {
  PHM_CALL(check_states_equal, -EINVAL, a, b, equal);
}

int phm_store_dal_configuration_data(pp_hwmgr* hwmgr, const zeduve_pp_display_configuration* cfg) {
  const pp_hwmgr_funcs* f = F(hwmgr);
  if (!f || !cfg) return -EINVAL;
  // The clock and display-count setters run before the store_cc6_data test, so -EINVAL from that
  // test can follow settings that were already applied. The results of all three slots are
  // ignored.
  if (f->set_min_deep_sleep_dcefclk) f->set_min_deep_sleep_dcefclk(hwmgr, cfg->min_dcef_deep_sleep_set_clk);
  // This system's display configuration carries the active count itself.
  if (f->set_active_display_count) f->set_active_display_count(hwmgr, cfg->num_display);
  if (!f->store_cc6_data) return -EINVAL;
  f->store_cc6_data(hwmgr, cfg->cpu_pstate_separation_time, cfg->cpu_cc6_disable,
                    cfg->cpu_pstate_disable, cfg->nb_pstate_switch_disable);
  return 0;
}

int phm_get_dal_power_level(pp_hwmgr* hwmgr, phm_simple_clock_info* info) {
  if (!info) return -EINVAL;
  PHM_CALL(get_dal_power_level, -EINVAL, info);
}
int phm_set_cpu_power_state(pp_hwmgr* hwmgr) { PHM_CALL(set_cpu_power_state, 0); }
int phm_get_performance_level(pp_hwmgr* hwmgr, const pp_hw_power_state* state, u32 designation,
                              u32 index, phm_performance_level* level) {
  PHM_CALL(get_performance_level, -EINVAL, state, designation, index, level);
}

// Builds a minimum and maximum pair from two queries: level 0 under designation 0, then the last
// level under the caller's designation. If the second query fails, the minimum fields of info are
// already written and the maximum fields are not.
int phm_get_clock_info(pp_hwmgr* hwmgr, const pp_hw_power_state* state, phm_clock_info* info,
                       u32 designation) {
  if (!state || !info) {
    printk("\0014zeduve: %s\n", "Invalid Input!");
    return -EINVAL;
  }
  phm_performance_level lvl{};
  int ret = phm_get_performance_level(hwmgr, state, 0, 0, &lvl);
  if (ret) {
    printk("\0014zeduve: %s\n", "Failed to retrieve minimum clocks.");
    return ret;
  }
  info->min_mem_clk = lvl.memory_clock;
  info->min_eng_clk = lvl.coreClock;
  info->min_bus_bandwidth = lvl.nonLocalMemoryFreq * lvl.nonLocalMemoryWidth;
  // The last index is the count less one, so 8 levels ask for index 7; the count must be at least
  // 1. lvl is not cleared between the queries.
  ret = phm_get_performance_level(hwmgr, state, designation, hwmgr->hw_activity_perf_levels - 1, &lvl);
  if (ret) {
    printk("\0014zeduve: %s\n", "Failed to retrieve maximum clocks.");
    return ret;
  }
  info->max_mem_clk = lvl.memory_clock;
  info->max_eng_clk = lvl.coreClock;
  info->max_bus_bandwidth = lvl.nonLocalMemoryFreq * lvl.nonLocalMemoryWidth;
  return 0;
}

// As in the getters that follow, -EINVAL for an empty slot means the output record was not
// touched.
int phm_get_current_shallow_sleep_clocks(pp_hwmgr* hwmgr, const pp_hw_power_state* state, phm_clock_info* info) {
  PHM_CALL(get_current_shallow_sleep_clocks, -EINVAL, state, info);
}
int phm_get_clock_by_type(pp_hwmgr* hwmgr, u32 type, zeduve_clock_list* clocks) {
  PHM_CALL(get_clock_by_type, -EINVAL, type, clocks);
}
int phm_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* c) {
  PHM_CALL(get_clock_by_type_with_latency, -EINVAL, type, c);
}
int phm_get_clock_by_type_with_voltage(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_voltage* c) {
  PHM_CALL(get_clock_by_type_with_voltage, -EINVAL, type, c);
}
int phm_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* ranges) {
  PHM_CALL(set_watermarks_for_clocks_ranges, -EINVAL, ranges);
}
int phm_display_clock_voltage_request(pp_hwmgr* hwmgr, pp_display_clock_request* r) {
  PHM_CALL(display_clock_voltage_request, -EINVAL, r);
}
int phm_get_max_high_clocks(pp_hwmgr* hwmgr, phm_simple_clock_info* info) {
  PHM_CALL(get_max_high_clocks, -EINVAL, info);
}
// hwmgr_suspend calls this first and ignores the result, so an empty slot does not block suspend.
int phm_disable_smc_firmware_ctf(pp_hwmgr* hwmgr) {
  if (!F(hwmgr)) return -EINVAL;
  if (!hwmgr->not_vf) return 0;
  PHM_CALL(disable_smc_firmware_ctf, -EINVAL);
}
int phm_set_active_display_count(pp_hwmgr* hwmgr, u32 count) {
  PHM_CALL(set_active_display_count, -EINVAL, count);
}

// --- SMU manager ---------------------------------------------------------

int smum_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg, u32* resp) {
  if (!hwmgr || !hwmgr->smumgr_funcs || !hwmgr->smumgr_funcs->send_msg_to_smc) return -EINVAL;
  const pp_smumgr_funcs* s = hwmgr->smumgr_funcs;
  // Refused before anything is sent, so no message goes out whose reply could not be fetched.
  if (resp && !s->get_argument) return -EINVAL;
  mutex_lock(&hwmgr->msg_lock);
  int ret = s->send_msg_to_smc(hwmgr, msg);
  // The argument is read under the same lock, otherwise another sender's message could replace it
  // first. After a failed send *resp keeps its old value.
  if (ret == 0 && resp) *resp = s->get_argument(hwmgr);
  mutex_unlock(&hwmgr->msg_lock);
  return ret;
}

// Follows the same protocol as smum_send_msg_to_smc but through its own slot, so an SMU manager
// can offer one sender without the other.
int smum_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter, u32* resp) {
  if (!hwmgr || !hwmgr->smumgr_funcs || !hwmgr->smumgr_funcs->send_msg_to_smc_with_parameter)
    return -EINVAL;
  const pp_smumgr_funcs* s = hwmgr->smumgr_funcs;
  if (resp && !s->get_argument) return -EINVAL;
  mutex_lock(&hwmgr->msg_lock);
  int ret = s->send_msg_to_smc_with_parameter(hwmgr, msg, parameter);
  if (ret == 0 && resp) *resp = s->get_argument(hwmgr);
  mutex_unlock(&hwmgr->msg_lock);
  return ret;
}

// Unlike PHM_CALL it does not test hwmgr, which must be non-null, and it gives the same answer for
// a missing table as for an empty slot.
#define SMUM_CALL(slot, empty, ...)                                           \
  do {                                                                        \
    const pp_smumgr_funcs* s = hwmgr->smumgr_funcs;                           \
    if (!s || !s->slot) return empty;                                             \
    return s->slot(hwmgr __VA_OPT__(, ) __VA_ARGS__);                         \
  } while (0)

// With an empty slot this returns 0 and leaves *table unwritten, so the caller should preset the
// pointer to tell the cases apart.
int smum_download_powerkit_table(pp_hwmgr* hwmgr, void** table) { SMUM_CALL(download_pptable_settings, 0, table); }
int smum_upload_powerkit_table(pp_hwmgr* hwmgr) { SMUM_CALL(upload_pptable_settings, 0); }
int smum_update_smc_table(pp_hwmgr* hwmgr, u32 type) { SMUM_CALL(update_smc_table, 0, type); }
int smum_process_firmware_header(pp_hwmgr* hwmgr) { SMUM_CALL(process_firmware_header, 0); }
int smum_update_sclk_threshold(pp_hwmgr* hwmgr) { SMUM_CALL(update_sclk_threshold, 0); }
int smum_thermal_setup_fan_table(pp_hwmgr* hwmgr) { SMUM_CALL(thermal_setup_fan_table, 0); }
int smum_thermal_avfs_enable(pp_hwmgr* hwmgr) { SMUM_CALL(thermal_avfs_enable, 0); }
int smum_init_smc_table(pp_hwmgr* hwmgr) { SMUM_CALL(init_smc_table, 0); }
int smum_populate_all_graphic_levels(pp_hwmgr* hwmgr) { SMUM_CALL(populate_all_graphic_levels, 0); }
int smum_populate_all_memory_levels(pp_hwmgr* hwmgr) { SMUM_CALL(populate_all_memory_levels, 0); }
int smum_initialize_mc_reg_table(pp_hwmgr* hwmgr) { SMUM_CALL(initialize_mc_reg_table, 0); }
// The slot takes no hwmgr, so the macro does not fit. A 0 can be a real offset or the sign of a
// missing slot.
u32 smum_get_offsetof(pp_hwmgr* hwmgr, u32 type, u32 member) {
  const pp_smumgr_funcs* s = hwmgr->smumgr_funcs;
  return s && s->get_offsetof ? s->get_offsetof(type, member) : 0;
}
u32 smum_get_mac_definition(pp_hwmgr* hwmgr, u32 value) {
  const pp_smumgr_funcs* s = hwmgr->smumgr_funcs;
  return s && s->get_mac_definition ? s->get_mac_definition(value) : 0;
}
// Defaults to true, which makes phm_disable_dynamic_state_management go ahead when the state
// cannot be queried.
bool smum_is_dpm_running(pp_hwmgr* hwmgr) { SMUM_CALL(is_dpm_running, true); }
bool smum_is_hw_avfs_present(pp_hwmgr* hwmgr) { SMUM_CALL(is_hw_avfs_present, false); }
int smum_update_dpm_settings(pp_hwmgr* hwmgr, void* p) { SMUM_CALL(update_dpm_settings, -EINVAL, p); }
int smum_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 id, bool rw) {
  SMUM_CALL(smc_table_manager, -EINVAL, table, id, rw);
}
int smum_stop_smc(pp_hwmgr* hwmgr) { SMUM_CALL(stop_smc, 0); }

}  // namespace orv::pk
