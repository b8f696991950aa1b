// The power-state manager: the table of power states the back end describes,
// the boot, performance and user states, and the readjustment pass.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

namespace {

inline pp_power_state* ps_at(pp_hwmgr* h, u32 i) {
  return reinterpret_cast<pp_power_state*>(reinterpret_cast<u8*>(h->ps) + size_t(i) * h->ps_size);
}

void psm_free(pp_hwmgr* h) {
  kfree(h->current_ps);
  kfree(h->request_ps);
  kfree(h->ps);
  h->current_ps = h->request_ps = h->ps = nullptr;
  h->boot_ps = h->uvd_ps = nullptr;
}

int psm_set_states(pp_hwmgr* h, u32 id) {
  for (u32 i = 0; i < h->num_ps; i++) {
    pp_power_state* s = ps_at(h, i);
    if (s->id == id) {
      memcpy(h->request_ps, s, h->ps_size);
      return 0;
    }
  }
  return -EINVAL;
}

}  // namespace

int psm_init_power_state_table(pp_hwmgr* hwmgr) {
  if (!hwmgr || !hwmgr->hwmgr_funcs) return -EINVAL;
  const pp_hwmgr_funcs* f = hwmgr->hwmgr_funcs;
  if (!f->get_num_of_pp_table_entries || !f->get_power_state_size) return 0;
  int entries = f->get_num_of_pp_table_entries(hwmgr);
  int hw_size = f->get_power_state_size(hwmgr);
  // A negative size would make the record smaller than its generic part.
  // The states lie back to back: each record's size is rounded up to the
  // generic part's alignment, so every state of the array is aligned.
  constexpr size_t align = alignof(pp_power_state);
  size_t size = hw_size < 0 ? 0 : (size_t(hw_size) + sizeof(pp_power_state) + align - 1) & ~(align - 1);
  if (entries <= 0 || hw_size < 0) {
    printk("\0014zeduve: Please check whether power state management is supported on this asic\n");
    hwmgr->num_ps = 0;
    hwmgr->ps_size = 0;
    return 0;
  }
  hwmgr->num_ps = u32(entries);
  hwmgr->ps_size = u32(size);
  hwmgr->ps = static_cast<pp_power_state*>(kcalloc(size_t(entries), size, GFP_KERNEL));
  if (hwmgr->ps) hwmgr->request_ps = static_cast<pp_power_state*>(kzalloc(size, GFP_KERNEL));
  if (hwmgr->request_ps) hwmgr->current_ps = static_cast<pp_power_state*>(kzalloc(size, GFP_KERNEL));
  if (!hwmgr->current_ps) {
    psm_free(hwmgr);
    return -ENOMEM;
  }
  for (u32 i = 0; i < hwmgr->num_ps; i++) {
    pp_power_state* s = ps_at(hwmgr, i);
    if (!f->get_pp_table_entry || f->get_pp_table_entry(hwmgr, i, s)) {
      psm_free(hwmgr);
      return -EINVAL;
    }
    if (s->class_flags & PP_CLASS_BOOT) {
      hwmgr->boot_ps = s;
      memcpy(hwmgr->current_ps, s, size);
      memcpy(hwmgr->request_ps, s, size);
    }
    s->id = i + 1;
    if (s->class_flags & PP_CLASS_UVD) hwmgr->uvd_ps = s;
  }
  return 0;
}

int psm_fini_power_state_table(pp_hwmgr* hwmgr) {
  if (!hwmgr) return -EINVAL;
  if (!hwmgr->ps) return 0;
  psm_free(hwmgr);
  return 0;
}

int psm_set_boot_states(pp_hwmgr* hwmgr) {
  if (!hwmgr->ps) return 0;
  for (u32 i = 0; i < hwmgr->num_ps; i++) {
    pp_power_state* s = ps_at(hwmgr, i);
    if (s->class_flags & PP_CLASS_BOOT) return psm_set_states(hwmgr, s->id);
  }
  return -EINVAL;
}

int psm_set_performance_states(pp_hwmgr* hwmgr) {
  if (!hwmgr->ps) return 0;
  for (u32 i = 0; i < hwmgr->num_ps; i++) {
    pp_power_state* s = ps_at(hwmgr, i);
    if (s->ui_label & 5u) return psm_set_states(hwmgr, s->id);
  }
  return -EINVAL;
}

int psm_set_user_performance_state(pp_hwmgr* hwmgr, u32 label_id, pp_power_state** state) {
  if (!hwmgr->ps) return 0;
  for (u32 i = 0; i < hwmgr->num_ps; i++) {
    pp_power_state* s = ps_at(hwmgr, i);
    if (s->ui_label & label_id) {
      *state = s;
      return 0;
    }
  }
  if (label_id == 1 || label_id == 3) return psm_set_user_performance_state(hwmgr, 5, state);
  return -EINVAL;
}

int psm_adjust_power_state_dynamic(pp_hwmgr* hwmgr, bool skip_display_settings, pp_power_state* new_ps) {
  if (hwmgr->not_vf) {
    if (!skip_display_settings) phm_display_configuration_changed(hwmgr);
    if (hwmgr->ps) {
      pp_power_state* requested = new_ps ? new_ps : hwmgr->request_ps;
      pp_power_state* current = hwmgr->current_ps;
      phm_apply_state_adjust_rules(hwmgr, requested, current);
      bool equal = false;
      if (phm_check_states_equal(hwmgr, &current->hardware, &requested->hardware, &equal)) equal = false;
      if (!equal || phm_check_smc_update_required_for_display_configuration(hwmgr)) {
        phm_set_power_state(hwmgr, &current->hardware, &requested->hardware);
        // The state now in force is the one just switched to.
        if (requested != current) memcpy(current, requested, hwmgr->ps_size);
      }
    } else {
      phm_apply_clock_adjust_rules(hwmgr);
    }
    if (!skip_display_settings) phm_notify_smc_display_config_after_ps_adjustment(hwmgr);
  }
  if (phm_force_dpm_levels(hwmgr, hwmgr->request_dpm_level) == 0) hwmgr->dpm_level = hwmgr->request_dpm_level;
  if (hwmgr->dpm_level != PP_LEVEL_MANUAL) {
    u32 index = 0;
    if (hwmgr->workload_mask) {
      index = 31u - u32(__builtin_clz(hwmgr->workload_mask));   // highest set bit, 0-based
      if (index >= PP_WORKLOAD_TYPES) index = 0;
    }
    u32 workload = hwmgr->workload_setting[index];
    if (workload != hwmgr->power_profile_mode && hwmgr->hwmgr_funcs &&
        hwmgr->hwmgr_funcs->set_power_profile_mode) {
      long w = long(workload);
      hwmgr->hwmgr_funcs->set_power_profile_mode(hwmgr, &w, 0);
    }
  }
  return 0;
}

}  // namespace orv::pk
