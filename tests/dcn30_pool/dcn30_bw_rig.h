// A DCN 3.0 Display Core without hardware for the bounding-box, validation
// and watermark tests: the DCN 2.0 bandwidth rig's six-pipe pool with the
// DCN 3.0 resource_funcs slots, a clock manager with a clock table and
// watermark rows, and a stand-in DCN 3.0 mode library whose answers each
// test sets (voltage levels, DRAM clock-change support, ODM and splits) and
// whose watermarks echo what they were computed with.  The module-wide
// DCN 3.0 records are put back to their built-in values around each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn30bw {

using orv::u32;

struct Library {
  std::vector<int> levels = {0};    // voltage level per validate call (the last repeats)
  std::vector<u32> policies;        // the VBLANK policy each call saw
  std::vector<u32> pstate;          // DRAM clock-change support per call (the last repeats)
  int split = 0;                    // DPPs per plane beyond one (1 = two-way, 3 = four-way)
  u32 odm = 0;                      // ODM combine of plane 0 (1 = 2:1, 2 = 4:1)
  double dcfclk_state = 600;        // the chosen configuration's DCFCLK
  double dram_speed = 8000;         // the chosen configuration's memory speed
  double stutter_period = 1234.9;   // us, what every recalculation reports
  int calls = 0;
  int recalcs = 0;
  std::vector<double> seen_pstate_latency;   // per recalculation
};
inline Library*& g_lib() {
  static Library* l;
  return l;
}

template <typename T>
T pick(const std::vector<T>& v, int i) {
  return v[std::min<size_t>(static_cast<size_t>(i), v.size() - 1)];
}

inline void stand_in_validate(orv::display_mode_lib* lib) {
  Library& L = *g_lib();
  orv::dml_vba_vars& v = lib->vba;
  L.policies.push_back(lib->soc.vblank_dram_policy);
  v.VoltageLevel = static_cast<u32>(pick(L.levels, L.calls));
  const u32 ps = L.pstate.empty() ? 1u : pick(L.pstate, L.calls);
  ++L.calls;
  v.maxMpcComb = 0;
  const u32 dpp = static_cast<u32>(1 + L.split);
  for (int s = 0; s < orv::DML_MAX_STATES; ++s) {
    v.ModeSupport[s][0] = true;
    v.DRAMClockChangeSupport[s][0] = ps;
    v.DCFCLKState[s][0] = L.dcfclk_state;
    v.RequiredDISPCLK[s][0] = 300.0 + s;
    for (int k = 0; k < orv::DML_MAX_PLANES; ++k) {
      v.NoOfDPP[s][0][k] = k == 0 ? dpp : 1;
      v.RequiredDPPCLK[s][0][k] = 200.0 + k;
      v.ODMCombineEnablePerState[s][k] = k == 0 ? L.odm : 0;
    }
  }
  for (int k = 0; k < orv::DML_MAX_PLANES; ++k) {
    v.pipe_plane[k] = static_cast<u32>(k);
    v.BlendingAndTiming[k] = static_cast<u32>(k);
    v.ODMCombineEnabled[k] = k == 0 ? L.odm : 0;
  }
  v.DRAMSpeed = L.dram_speed;
  v.ValidationStatus[lib->soc.num_states] = orv::DML_FAIL_PITCH_SUPPORT;
}

// Watermarks (us) that name what they were computed with: urgent = pipe 0's
// voltage + 1, the stutter ones and the DRAM one the instance's latencies,
// urgent latency = pipe 0's DCFCLK / 1000.
inline void stand_in_recalculate(orv::display_mode_lib* lib) {
  Library& L = *g_lib();
  ++L.recalcs;
  orv::dml_vba_vars& v = lib->vba;
  L.seen_pstate_latency.push_back(lib->soc.dram_clock_change_latency_us);
  v.UrgentWatermark = v.cache_pipes[0].clks_cfg.voltage + 1;
  v.StutterExitWatermark = lib->soc.sr_exit_time_us;
  v.StutterEnterPlusExitWatermark = lib->soc.sr_enter_plus_exit_time_us;
  v.DRAMClockChangeWatermark = lib->soc.dram_clock_change_latency_us;
  v.UrgentLatency = v.cache_pipes[0].clks_cfg.dcfclk_mhz / 1000.0;
  v.StutterPeriod = L.stutter_period;
  v.DISPCLK_calculated = 500.5;
  v.WritebackUrgentWatermark = 5.0;
  v.WritebackDRAMClockChangeWatermark = 7.5;
  for (int k = 0; k < orv::DML_MAX_PLANES; ++k) v.DPPCLK_calculated[k] = 250.0 + k;
  v.DRAMClockChangeSupport[v.cache_pipes[0].clks_cfg.voltage < 0 ? 0 : v.cache_pipes[0].clks_cfg.voltage][0] =
      L.pstate.empty() ? 1u : L.pstate.back();
}

class Dcn30Bw : public dcn20bw::Dcn20BwTest {
 protected:
  Library library;
  orv::clk_mgr clk{};
  orv::clk_bw_params bw{};

  void SetUp() override {
    orv::dcn30_reset_bw_records();
    Dcn20BwTest::SetUp();
    g_lib() = &library;
    ctx.dce_version = orv::DCN_VERSION_3_0;
    funcs.validate_bandwidth = orv::dcn30_validate_bandwidth;
    funcs.calculate_wm_and_dlg = orv::dcn30_calculate_wm_and_dlg;
    funcs.update_soc_for_wm_a = orv::dcn30_update_soc_for_wm_a;
    funcs.populate_dml_pipes = orv::dcn30_populate_dml_pipes_slot;
    funcs.populate_dml_writeback_from_context = orv::dcn30_populate_dml_writeback_slot;
    funcs.set_mcif_arb_params = orv::dcn30_set_mcif_arb_params_slot;
    caps.num_mpc_3dlut = 3;
    dc->clk_mgr = &clk;
    clk.bw_params = &bw;
    bw.clk_table.num_entries = 4;
    for (u32 i = 0; i < 4; ++i) {
      bw.clk_table.entries[i].memclk_mhz = 500 + 250 * i;
      orv::dcn3_wm_range_entry& e = bw.dcn3_wm_table[i];
      e.valid = true;
      e.pstate_latency_us = 10.0 + i;
      e.sr_exit_time_us = 20.0 + i;
      e.sr_enter_plus_exit_time_us = 30.0 + i;
    }
    // Dummy p-state latencies 100, 101, ... by rising memory speed.
    for (u32 i = 0; i < 4; ++i) bw.dummy_pstate_table[i] = {4000 + 4000 * i, 100.0 + i};
    install_library(&dc->dml);
    fresh_state();
  }
  void TearDown() override {
    g_lib() = nullptr;
    orv::dcn30_reset_bw_records();
  }
  void install_library(orv::display_mode_lib* lib) {
    orv::dcn3_0_soc.num_states = 4;
    for (int s = 0; s < 4; ++s) {
      orv::dcn3_0_soc.clock_limits[s].state = s;
      orv::dcn3_0_soc.clock_limits[s].dcfclk_mhz = 400 + 100 * s;
      orv::dcn3_0_soc.clock_limits[s].socclk_mhz = 700 + 10 * s;
      orv::dcn3_0_soc.clock_limits[s].dispclk_mhz = 1000 + s;
      orv::dcn3_0_soc.clock_limits[s].dppclk_mhz = 900 + s;
    }
    orv::dml_init_instance(lib, &orv::dcn3_0_soc, &orv::dcn3_0_ip, orv::DML_PROJECT_DCN30);
    lib->funcs.validate = stand_in_validate;
    lib->funcs.recalculate = stand_in_recalculate;
  }
  bool validate30(bool fast, std::string* board = nullptr) {
    bool ok = false;
    const std::string b = on_board([&] { ok = orv::dcn30_validate_bandwidth(dc.get(), state.get(), fast); });
    if (board) *board = b;
    return ok;
  }
  const orv::dcn_watermark_set& wm() { return state->bw_ctx.bw.dcn.watermarks; }
};

}  // namespace dcn30bw
