// The DCN 2.0 bandwidth rig with the DCN 2.1, 3.0 or 3.1 pool's bandwidth
// slots: each generation's own mode library on its built-in records updated
// from a four-row clock table (as the clock manager hands the SMU's levels
// to the pool), and watermark rows at the bounding box's latencies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn2x3xbw {

using orv::u32;

// Lets one parameterised test body run on three display generations. The GenCase picks a branch in
// SetUp, which puts that generation's functions into the base rig's slots, fills a four-level
// clock table, lets the generation's update function rework its global bounding box and then
// derives the latency rows from that box. The order matters, because the update reads the clock
// table and the rows read the updated box. Those boxes are process-wide globals, so SetUp and
// TearDown reset or restore them to keep tests independent.
enum class Gen { dcn21, dcn30, dcn31 };

struct GenCase {
  Gen gen;
  const char* name;
  int pipes;
};
// The order is relied on elsewhere: the DCN 3.x start-up search test picks its generations as
// entries 1 and 2.
inline constexpr GenCase kGens[] = {
    {Gen::dcn21, "DCN 2.1", 4},
    {Gen::dcn30, "DCN 3.0", 6},
    {Gen::dcn31, "DCN 3.1", 4},
};

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the `name`
// member with its space and dot cannot be used here.
inline std::string gen_test_name(const ::testing::TestParamInfo<GenCase>& info) {
  switch (info.param.gen) {
    case Gen::dcn21: return "dcn21";
    case Gen::dcn30: return "dcn30";
    default: return "dcn31";
  }
}

// The rig of the generation the test's parameter names.
class Dcn2x3xBwTest : public dcn20bw::Dcn20BwTest, public ::testing::WithParamInterface<GenCase> {
 public:
  orv::dcn20_hubbub hub{};
  orv::clk_mgr clk{};
  orv::clk_bw_params bw{};
  // Copied when the fixture is constructed, before SetUp lets the update change the globals.
  // TearDown writes the copies back, while the 3.0 and 3.1 records have reset functions instead.
  orv::dml_ip_params saved_ip21 = orv::dcn21_ip;
  orv::dml_soc_bounding_box saved_soc21 = orv::dcn21_soc;

  void SetUp() override {
    orv::dcn30_reset_bw_records();
    orv::dcn31_reset_bw_records();
    Dcn20BwTest::SetUp();
    const GenCase& g = GetParam();
    pool.pipe_count = static_cast<u32>(g.pipes);
    pool.timing_generator_count = static_cast<u32>(g.pipes);
    caps.num_timing_generator = g.pipes;
    dc->clk_mgr = &clk;
    clk.bw_params = &bw;
    clk.dentist_vco_freq_khz = 3600000;
    switch (g.gen) {
      case Gen::dcn21:
        ctx.dce_version = orv::DCN_VERSION_2_1;
        pool.hubbub = &hub.hb.base;
        funcs.validate_bandwidth = orv::dcn21_validate_bandwidth;
        funcs.populate_dml_pipes = orv::dcn21_populate_dml_pipes_slot;
        clock_table({400, 800, 1066, 1600}, {400, 600, 800, 1000});
        bw.num_channels = 2;
        update_bounding_box(orv::dcn21_update_bw_bounding_box);
        latency_rows(orv::dcn21_soc, false);
        break;
      case Gen::dcn30:
        ctx.dce_version = orv::DCN_VERSION_3_0;
        funcs.validate_bandwidth = orv::dcn30_validate_bandwidth;
        funcs.calculate_wm_and_dlg = orv::dcn30_calculate_wm_and_dlg;
        funcs.update_soc_for_wm_a = orv::dcn30_update_soc_for_wm_a;
        funcs.populate_dml_pipes = orv::dcn30_populate_dml_pipes_slot;
        funcs.populate_dml_writeback_from_context = orv::dcn30_populate_dml_writeback_slot;
        funcs.set_mcif_arb_params = orv::dcn30_set_mcif_arb_params_slot;
        caps.num_mpc_3dlut = 3;
        clock_table({100, 500, 875, 1000}, {400, 1200, 1200, 1200});
        // Written straight into the global box after the reset at the top of SetUp and before the
        // update; the reset in TearDown undoes it.
        orv::dcn3_0_soc.num_chans = 16;
        orv::dcn3_0_soc.dram_channel_width_bytes = 2;
        update_bounding_box(orv::dcn30_update_bw_bounding_box);
        latency_rows(orv::dcn3_0_soc, true);
        break;
      case Gen::dcn31:
        ctx.dce_version = orv::DCN_VERSION_3_1;
        funcs.validate_bandwidth = orv::dcn31_validate_bandwidth;
        funcs.calculate_wm_and_dlg = orv::dcn31_calculate_wm_and_dlg;
        funcs.update_soc_for_wm_a = orv::dcn31_update_soc_for_wm_a;
        funcs.populate_dml_pipes = orv::dcn31_populate_dml_pipes_slot;
        funcs.populate_dml_writeback_from_context = orv::dcn30_populate_dml_writeback_slot;
        funcs.set_mcif_arb_params = orv::dcn30_set_mcif_arb_params_slot;
        clock_table({400, 800, 1066, 1600}, {400, 600, 800, 1200});
        bw.num_channels = 2;
        update_bounding_box(orv::dcn31_update_bw_bounding_box);
        latency_rows(orv::dcn3_1_soc, false);
        break;
    }
    fresh_state();
  }
  void TearDown() override {
    orv::dcn21_ip = saved_ip21;
    orv::dcn21_soc = saved_soc21;
    orv::dcn30_reset_bw_records();
    orv::dcn31_reset_bw_records();
  }

  // Both lists must hold exactly four values, since they are read by index without a size check.
  // The SoC clock is derived from the row: 400, 600, 800, 1000.
  void clock_table(std::initializer_list<u32> memclk, std::initializer_list<u32> dcfclk) {
    bw.clk_table.num_entries = 4;
    for (u32 i = 0; i < 4; ++i) {
      orv::clk_limit_table_entry& e = bw.clk_table.entries[i];
      e.memclk_mhz = memclk.begin()[i];
      e.fclk_mhz = e.memclk_mhz;
      e.socclk_mhz = 400 + 200 * i;
      e.dcfclk_mhz = dcfclk.begin()[i];
      e.dispclk_mhz = e.dppclk_mhz = 1200;
      e.phyclk_mhz = 810;
      e.wck_ratio = 1;
    }
  }
  void update_bounding_box(void (*update)(orv::dc*, orv::clk_bw_params*)) {
    machine.run_program([&] {
      // The update works in floating point, so it runs between this begin and its matching end.
      orv::dc_fpu_begin("test", 0);
      update(dc.get(), &bw);
      orv::dc_fpu_end("test", 0);
    });
  }
  void latency_rows(const orv::dml_soc_bounding_box& bb, bool dcn3_rows) {
    for (u32 i = 0; i < 4; ++i) {
      if (dcn3_rows) {
        orv::dcn3_wm_range_entry& e = bw.dcn3_wm_table[i];
        e.valid = true;
        // Row 0 has the box's own latency and each later row 1 us more, so taking the wrong row
        // changes the result.
        e.pstate_latency_us = bb.dram_clock_change_latency_us + i;
        e.sr_exit_time_us = bb.sr_exit_time_us;
        e.sr_enter_plus_exit_time_us = bb.sr_enter_plus_exit_time_us;
        // Pairs 4000, 8000, 12000 and 16000 with the box's latency plus 0, 2, 4 and 6 us.
        bw.dummy_pstate_table[i] = {4000 + 4000 * i, bb.dram_clock_change_latency_us + 2 * i};
      } else {
        bw.wm_table[i] = {i, orv::WM_TYPE_PSTATE_CHG, bb.dram_clock_change_latency_us + i, bb.sr_exit_time_us,
                          bb.sr_enter_plus_exit_time_us, true};
      }
    }
  }

};

}  // namespace dcn2x3xbw
