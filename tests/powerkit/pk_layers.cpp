// The test back end, parser and SMU manager.
#include "tests/powerkit/pk_fixture.h"

namespace pkt {

// Set by the constructor of Bare and cleared by its destructor. The callbacks use it without a
// check, so they may run only while a Bare exists, and a second Bare alive at the same time would
// take over the script.
Script* g = nullptr;

namespace {
using orv::pk::pp_hwmgr;

// The backend's private view of a power state. The head must stay first, because the pointers
// passed around address it and are cast to this type. The size reported by state_size has to leave
// room for the index.
struct TestState {
  orv::pk::pp_hw_power_state head;
  uint32_t index;
};

// The call is logged before the scripted code is returned, so a failing step still shows up in the
// order of calls.
int backend_init(pp_hwmgr*) { g->log("backend_init"); return g->backend_init_rc; }
int backend_fini(pp_hwmgr*) { g->log("backend_fini"); return 0; }
int asic_setup(pp_hwmgr*) { g->log("asic_setup"); return g->setup_rc; }
// This and the entry count are plain queries and leave no trace in the call log.
int state_size(pp_hwmgr*) { return g->state_size; }
int entries(pp_hwmgr*) { return g->entries; }
int entry(pp_hwmgr*, unsigned long i, orv::pk::pp_power_state* ps) {
  // Fails before writing anything to the state. The default of -1 matches no index, so every entry
  // succeeds.
  if (int(i) == g->entry_fail_at) return -22;
  // Entries past the end of the label or flag list get 0, so a test can raise the entry count
  // without extending the lists.
  ps->ui_label = i < g->labels.size() ? g->labels[i] : 0;
  ps->class_flags = i < g->flags.size() ? g->flags[i] : 0;
  // Stamps the entry's number into the hardware part, which lets set_ps name the states it is
  // given.
  reinterpret_cast<TestState*>(&ps->hardware)->index = uint32_t(i);
  return 0;
}
int adjust(pp_hwmgr*, orv::pk::pp_power_state*, const orv::pk::pp_power_state*) { g->log("adjust"); return 0; }
int clocks_adjust(pp_hwmgr*) { g->log("clocks_adjust"); return 0; }
int force(pp_hwmgr*, uint32_t level) { g->log("force " + std::to_string(level)); return g->force_rc; }
int enable(pp_hwmgr*) { g->log("enable"); return g->enable_rc; }
int disable(pp_hwmgr*) { g->log("disable"); return 0; }
int set_ps(pp_hwmgr*, const void* in) {
  auto* p = static_cast<const orv::pk::phm_set_power_state_input*>(in);
  // A switch from entry 0 to entry 2 is logged as "set_ps 0->2". Both states must carry the index
  // written by entry.
  g->log("set_ps " + std::to_string(reinterpret_cast<const TestState*>(p->pcurrent_state)->index) + "->" +
         std::to_string(reinterpret_cast<const TestState*>(p->pnew_state)->index));
  return 0;
}
// This callback and the next two return -5 on every call, so a test can see what their caller does
// with an error.
int notify_after(pp_hwmgr*) { g->log("notify_after"); return -5; }
int pre_display(pp_hwmgr*) { g->log("pre_display"); return -5; }
int display_changed(pp_hwmgr*) { g->log("display_changed"); return -5; }
int gatings(pp_hwmgr*) { g->log("disable_gating"); return 0; }
int stop_thermal(pp_hwmgr*) { g->log("stop_thermal"); return 0; }
int irq(pp_hwmgr*) { g->log("irq"); return 0; }
bool smc_update(pp_hwmgr*) { return g->smc_update; }
// The verdict goes out through the pointer, and the return value only says that the comparison
// itself worked.
int equal(pp_hwmgr*, const orv::pk::pp_hw_power_state*, const orv::pk::pp_hw_power_state*, bool* e) {
  *e = g->states_equal;
  return 0;
}
int cpu_power(pp_hwmgr*) { g->log("cpu_power"); return 0; }
int cc6(pp_hwmgr*, uint32_t t, bool a, bool b, bool c) {
  // The three flags are printed as adjoining digits: a time of 5 with true, false, true gives "cc6
  // 5 101".
  g->log("cc6 " + std::to_string(t) + " " + std::to_string(a) + std::to_string(b) + std::to_string(c));
  return 0;
}
// The values depend on the level index, so a mix-up shows: index 2 gives clocks of 1002 and 2002
// and a frequency field of 5. The designation appears only in the log.
int perf_level(pp_hwmgr*, const orv::pk::pp_hw_power_state*, uint32_t d, uint32_t i, orv::pk::phm_performance_level* l) {
  g->log("level " + std::to_string(d) + " " + std::to_string(i));
  l->coreClock = 1000 + i;
  l->memory_clock = 2000 + i;
  l->nonLocalMemoryFreq = 3 + i;
  l->nonLocalMemoryWidth = 7;
  return 0;
}
int power_off(pp_hwmgr*) { g->log("power_off"); return 0; }
int ctf(pp_hwmgr*) { g->log("ctf"); return 0; }
int active_count(pp_hwmgr*, uint32_t n) { g->log("active " + std::to_string(n)); return 0; }
int ds_dcef(pp_hwmgr*, uint32_t c) { g->log("ds_dcef " + std::to_string(c)); return 0; }
int start_thermal(pp_hwmgr*, orv::pk::phm_temperature_range* r) {
  g->log("start_thermal");
  // The range is copied before t_max is overwritten, so the script keeps what the caller passed
  // in. The new limit is written even when the scripted result is a failure.
  g->range_seen = *r;
  r->t_max = 95000;
  return g->start_thermal_rc;
}
int thermal_range(pp_hwmgr*, orv::pk::phm_temperature_range* r) {
  r->hotspot_crit_max = 105000;
  return 0;
}
int profile(pp_hwmgr*, long* in, uint32_t n) {
  // Reads the first element whatever the count says, so the input must point to at least one
  // value.
  g->log("profile " + std::to_string(*in) + " " + std::to_string(n));
  return 0;
}

int pt_init(pp_hwmgr*) { g->log("pptable_init"); return g->pptable_init_rc; }
int pt_fini(pp_hwmgr*) { g->log("pptable_fini"); return 0; }

// Returns a distinctive nonzero code, so a test can tell whether the caller passes it on.
int smu_init(pp_hwmgr*) { g->log("smu_init"); return 7; }
int smu_fini(pp_hwmgr*) { g->log("smu_fini"); return 0; }
uint32_t argument(pp_hwmgr*) { return g->argument; }
int send(pp_hwmgr* h, uint16_t m) {
  g->last_msg = m;
  // Samples the message lock at the moment of sending. Each send overwrites the sample, so it
  // describes the latest message only.
  g->lock_held_in_send = orv::mutex_is_locked(&h->msg_lock);
  return g->send_rc;
}
int send_param(pp_hwmgr* h, uint16_t m, uint32_t p) {
  // Only this path stores a parameter, so after a plain send last_param still belongs to an
  // earlier message.
  g->last_param = p;
  return send(h, m);
}
bool running(pp_hwmgr*) { return g->dpm_running; }
}  // namespace

// The extern declaration in the fixture header gives this constant external linkage, which
// constexpr alone would not. Slots not named here are null.
constexpr orv::pk::pp_hwmgr_funcs kFullBackend = {
    .backend_init = backend_init,
    .backend_fini = backend_fini,
    .asic_setup = asic_setup,
    .get_power_state_size = state_size,
    .apply_state_adjust_rules = adjust,
    .apply_clocks_adjust_rules = clocks_adjust,
    .force_dpm_level = force,
    .enable_dpm_tasks = enable,
    .disable_dpm_tasks = disable,
    .get_pp_table_entry = entry,
    .get_num_of_pp_table_entries = entries,
    .set_power_state_tasks = set_ps,
    .notify_smc_display_config_after_ps_adjustment = notify_after,
    .pre_display_config_changed = pre_display,
    .display_config_changed = display_changed,
    .disable_clock_power_gating = gatings,
    .stop_thermal_controller = stop_thermal,
    .register_irq_handlers = irq,
    .check_smc_update_required_for_display_configuration = smc_update,
    .check_states_equal = equal,
    .set_cpu_power_state = cpu_power,
    .store_cc6_data = cc6,
    .get_performance_level = perf_level,
    .power_off_asic = power_off,
    .disable_smc_firmware_ctf = ctf,
    .set_active_display_count = active_count,
    .set_min_deep_sleep_dcefclk = ds_dcef,
    .start_thermal_controller = start_thermal,
    .get_thermal_temperature_range = thermal_range,
    .set_power_profile_mode = profile,
};

constexpr orv::pk::pp_table_funcs kParser = {.pptable_init = pt_init, .pptable_fini = pt_fini};

constexpr orv::pk::pp_smumgr_funcs kSmu = {
    .name = "test_smu",
    .smu_init = smu_init,
    .smu_fini = smu_fini,
    .get_argument = argument,
    .send_msg_to_smc = send,
    .send_msg_to_smc_with_parameter = send_param,
    .is_dpm_running = running,
};

}  // namespace pkt
