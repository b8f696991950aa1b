// The DCN 2.0 IP records and bounding boxes, the capping of a box's clock
// states to the SMU's maximum clocks, and the latency overrides.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"

namespace dcn20bw_soc {

using orv::dml_soc_bounding_box;
using orv::pp_smu_nv_clock_table;

TEST(Dcn20BwSoc, ip_records_differ_where_the_chips_differ) {
  const orv::dml_ip_params& a = orv::dcn20_ip_ziza10;
  const orv::dml_ip_params& b = orv::dcn20_ip_ziza14;
  EXPECT_EQ(a.pte_group_size_bytes, 2048u);
  EXPECT_EQ(b.pte_group_size_bytes, 0u);
  EXPECT_EQ(a.num_dsc, 6u);
  EXPECT_EQ(b.num_dsc, 5u);
  EXPECT_EQ(a.dpte_buffer_size_in_pte_reqs_chroma, 0u);
  EXPECT_EQ(b.dpte_buffer_size_in_pte_reqs_chroma, 42u);
  EXPECT_EQ(a.pde_proc_buffer_size_64k_reqs, 48u);
  EXPECT_EQ(b.pde_proc_buffer_size_64k_reqs, 0u);
  EXPECT_FALSE(a.pte_enable);
  EXPECT_TRUE(b.pte_enable);
  EXPECT_EQ(a.max_page_table_levels, 0u);
  EXPECT_EQ(b.max_page_table_levels, 4u);
  EXPECT_EQ(a.max_num_dpp, 6u);
  EXPECT_EQ(b.max_num_dpp, 5u);
  EXPECT_EQ(a.max_num_otg, 6u);
  EXPECT_EQ(b.max_num_otg, 5u);
  // Apart from those the two records are the same.
  orv::dml_ip_params x = a, y = b;
  for (orv::dml_ip_params* r : {&x, &y}) {
    r->pte_group_size_bytes = r->num_dsc = r->dpte_buffer_size_in_pte_reqs_chroma = 0;
    r->pde_proc_buffer_size_64k_reqs = r->max_page_table_levels = r->max_num_dpp = r->max_num_otg = 0;
    r->pte_enable = false;
  }
  EXPECT_EQ(0, std::memcmp(&x, &y, sizeof x));
  // A few shared values the library depends on.
  EXPECT_EQ(a.det_buffer_size_kbytes, 164u);
  EXPECT_EQ(a.rob_buffer_size_kbytes, 168u);
  EXPECT_EQ(a.line_buffer_size_bits, 789504u);
  EXPECT_EQ(a.writeback_line_buffer_chroma_buffer_size, 14643u);
  EXPECT_EQ(a.writeback_max_hscl_taps, 12u);
  EXPECT_EQ(a.underscan_factor, 1.1);
  EXPECT_EQ(a.dispclk_ramp_margin_percent, 1.0);
  EXPECT_EQ(a.dppclk_delay_subtotal, 77u);
  EXPECT_EQ(a.dispclk_delay_subtotal, 87u);
  EXPECT_EQ(a.number_of_cursors, 1u);
  EXPECT_EQ(a.config_return_buffer_size_in_kbytes, 0u);
  EXPECT_FALSE(a.odm_combine_4to1_supported);
}

TEST(Dcn20BwSoc, boxes_share_all_but_the_self_refresh_times_and_channels) {
  const dml_soc_bounding_box& a = orv::dcn20_soc_ziza10;
  const dml_soc_bounding_box& b = orv::dcn20_soc_ziza14;
  EXPECT_EQ(a.sr_exit_time_us, 8.6);
  EXPECT_EQ(a.sr_enter_plus_exit_time_us, 10.9);
  EXPECT_EQ(a.num_chans, 16u);
  EXPECT_EQ(b.sr_exit_time_us, 11.6);
  EXPECT_EQ(b.sr_enter_plus_exit_time_us, 13.9);
  EXPECT_EQ(b.num_chans, 8u);
  dml_soc_bounding_box x = a, y = b;
  for (dml_soc_bounding_box* r : {&x, &y}) {
    r->sr_exit_time_us = r->sr_enter_plus_exit_time_us = 0;
    r->num_chans = 0;
  }
  EXPECT_EQ(0, std::memcmp(&x, &y, sizeof x));

  EXPECT_EQ(a.num_states, 5u);
  EXPECT_EQ(a.dram_clock_change_latency_us, 404.0);
  EXPECT_EQ(a.dummy_pstate_latency_us, 5.0);
  EXPECT_EQ(a.dram_rw_turnaround_time_ns, 17.5);
  EXPECT_EQ(a.downspread_percent, 0.38);
  EXPECT_EQ(a.round_trip_ping_latency_dcfclk_cycles, 131u);
  EXPECT_EQ(a.return_bus_width_bytes, 64u);
  // dscclk, dcfclk, socclk, dram, fabric, dispclk, phyclk, dppclk.
  const double states[6][8] = {
      {171, 560, 560, 8960, 560, 513, 540, 513},       {214, 694, 694, 11104, 694, 642, 600, 642},
      {245, 875, 875, 14000, 875, 734, 810, 734},      {367, 1000, 1000, 16000, 1000, 1100, 810, 1100},
      {428, 1200, 1200, 16000, 1200, 1284, 810, 1284}, {428, 1200, 1200, 16000, 1200, 1284, 810, 1284},
  };
  for (int i = 0; i < 6; ++i) {
    const orv::dml_voltage_state& s = a.clock_limits[i];
    EXPECT_EQ(s.state, i);
    const double got[8] = {s.dscclk_mhz, s.dcfclk_mhz,    s.socclk_mhz, s.dram_speed_mts,
                           s.fabricclk_mhz, s.dispclk_mhz, s.phyclk_mhz, s.dppclk_mhz};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k], states[i][k]) << i << " " << k;
    EXPECT_EQ(s.phyclk_d18_mhz + s.dram_bw_per_chan_gbps + s.dtbclk_mhz, 0.0);
  }
  for (int i = 6; i < orv::DML_MAX_STATES; ++i) {
    orv::dml_voltage_state zero{};
    EXPECT_EQ(0, std::memcmp(&a.clock_limits[i], &zero, sizeof zero)) << i;
  }
  // The Ziza 12 box has the Ziza 10 box's latencies and memory system but
  // no clock states (the SMU gives them).
  dml_soc_bounding_box want12 = orv::dcn20_soc_ziza10;
  for (orv::dml_voltage_state& s : want12.clock_limits) s = orv::dml_voltage_state{};
  want12.num_states = 0;
  EXPECT_EQ(0, std::memcmp(&orv::dcn20_soc_ziza12, &want12, sizeof want12));
  EXPECT_EQ(orv::dcn20_soc_ziza12.num_chans, 16u);
  EXPECT_EQ(orv::dcn20_soc_ziza12.sr_exit_time_us, 8.6);
}

pp_smu_nv_clock_table caps_mhz(orv::u32 disp, orv::u32 dpp, orv::u32 phy, orv::u32 dsc, orv::u32 fabric, orv::u32 soc,
                               orv::u32 dcf, orv::u32 mem) {
  return {disp * 1000, dpp * 1000, phy * 1000, 0, dsc * 1000, fabric * 1000, soc * 1000, dcf * 1000, mem * 1000};
}

TEST(Dcn20BwSoc, capping_to_state_3_clocks_drops_state_4) {
  dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
  orv::dcn20_cap_soc_clocks(&bb, caps_mhz(1100, 1100, 810, 367, 1000, 1000, 1000, 1000));
  EXPECT_EQ(bb.num_states, 4u);
  const orv::dml_voltage_state& s4 = bb.clock_limits[4];
  EXPECT_EQ(s4.dispclk_mhz, 1100.0);
  EXPECT_EQ(s4.dppclk_mhz, 1100.0);
  EXPECT_EQ(s4.dcfclk_mhz, 1000.0);
  EXPECT_EQ(s4.socclk_mhz, 1000.0);
  EXPECT_EQ(s4.fabricclk_mhz, 1000.0);
  EXPECT_EQ(s4.dscclk_mhz, 367.0);
  EXPECT_EQ(s4.dram_speed_mts, 16000.0);  // 1000 MHz x 16
  EXPECT_EQ(s4.state, 4);                 // left in place
  // The state after the last is not capped.
  EXPECT_EQ(bb.clock_limits[5].dispclk_mhz, 1284.0);
  EXPECT_EQ(bb.clock_limits[5].dcfclk_mhz, 1200.0);
  // Lower states keep what is below the caps.
  EXPECT_EQ(bb.clock_limits[2].dispclk_mhz, 734.0);
  EXPECT_EQ(bb.clock_limits[2].phyclk_mhz, 810.0);
}

TEST(Dcn20BwSoc, caps_below_state_0_leave_two_states) {
  dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
  orv::dcn20_cap_soc_clocks(&bb, caps_mhz(300, 300, 300, 100, 300, 300, 300, 300));
  // Pairs 4/3, 3/2 and 2/1 compare equal; 1/0 is never compared.
  EXPECT_EQ(bb.num_states, 2u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bb.clock_limits[i].dispclk_mhz, 300.0) << i;
    EXPECT_EQ(bb.clock_limits[i].dram_speed_mts, 4800.0) << i;
    EXPECT_EQ(bb.clock_limits[i].dscclk_mhz, 100.0) << i;
  }
}

TEST(Dcn20BwSoc, only_given_clocks_cap_and_the_memory_clock_truncates_to_mhz) {
  struct Case {
    pp_smu_nv_clock_table clocks;
    double state3_dram, state2_disp, state2_dcf;
    orv::u32 num_states;
  } cases[] = {
      // Nothing given: nothing changes.
      {{}, 16000, 734, 875, 5},
      // 875.999 MHz is 875 MHz: 14000 MT/s, state 2's own value; states 3
      // and 4 fall to it but keep their other clocks, so none is dropped.
      {{0, 0, 0, 0, 0, 0, 0, 0, 875999}, 14000, 734, 875, 5},
      // Only the display clock.
      {{700000, 0, 0, 0, 0, 0, 0, 0, 0}, 16000, 700, 875, 5},
      // Only the DCF clock, below state 2.
      {{0, 0, 0, 0, 0, 0, 0, 800000, 0}, 16000, 734, 800, 5},
  };
  for (const Case& c : cases) {
    dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
    orv::dcn20_cap_soc_clocks(&bb, c.clocks);
    EXPECT_EQ(bb.clock_limits[3].dram_speed_mts, c.state3_dram);
    EXPECT_EQ(bb.clock_limits[2].dispclk_mhz, c.state2_disp);
    EXPECT_EQ(bb.clock_limits[2].dcfclk_mhz, c.state2_dcf);
    EXPECT_EQ(bb.num_states, c.num_states);
  }
}

TEST(Dcn20BwSoc, states_differing_in_any_one_clock_are_kept) {
  // Caps that make states 3 and 4 equal in every clock but one.
  const orv::u32 kCommon[8] = {1100, 1100, 810, 367, 1000, 1000, 1000, 1000};
  for (int keep = 0; keep < 8; ++keep) {
    orv::u32 c[8];
    for (int k = 0; k < 8; ++k) c[k] = kCommon[k];
    c[keep] = 0;  // that clock stays uncapped: 4 keeps its own value
    dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
    orv::dcn20_cap_soc_clocks(&bb, caps_mhz(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]));
    // The PHY and memory clocks are equal in both states anyway.
    EXPECT_EQ(bb.num_states, keep == 2 || keep == 7 ? 4u : 5u) << keep;
  }
}

TEST(Dcn20BwSoc, a_three_state_box_compares_its_top_pair) {
  dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
  bb.num_states = 3;
  orv::dcn20_cap_soc_clocks(&bb, caps_mhz(600, 600, 540, 171, 600, 600, 600, 600));
  // States 1 and 2 become equal; state 3 (the one after the last) is untouched.
  EXPECT_EQ(bb.num_states, 2u);
  EXPECT_EQ(bb.clock_limits[3].dispclk_mhz, 1100.0);
}

TEST(Dcn20BwSoc, a_box_without_states_is_not_capped) {
  dml_soc_bounding_box bb{};
  bb.clock_limits[0].dispclk_mhz = 900;
  orv::dcn20_cap_soc_clocks(&bb, caps_mhz(100, 100, 100, 100, 100, 100, 100, 100));
  EXPECT_EQ(bb.num_states, 0u);
  EXPECT_EQ(bb.clock_limits[0].dispclk_mhz, 900.0);
  orv::dcn20_cap_soc_clocks(nullptr, caps_mhz(100, 100, 100, 100, 100, 100, 100, 100));
}

TEST(Dcn20BwSoc, a_two_state_box_is_capped_but_never_shortened) {
  dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
  bb.num_states = 2;
  orv::dcn20_cap_soc_clocks(&bb, caps_mhz(300, 300, 300, 100, 300, 300, 300, 300));
  EXPECT_EQ(bb.num_states, 2u);
  EXPECT_EQ(bb.clock_limits[1].dispclk_mhz, 300.0);
  EXPECT_EQ(bb.clock_limits[2].dispclk_mhz, 734.0);  // the state after the last
}

TEST(Dcn20BwSoc, overrides_replace_latencies_that_differ_in_whole_nanoseconds) {
  auto dc = std::make_unique<orv::dc>();
  dml_soc_bounding_box bb = orv::dcn20_soc_ziza10;
  bb.sr_enter_plus_exit_time_us = 10.9004;  // 10900.4 ns: an override of 10900 keeps it
  dc->bb_overrides.sr_exit_time_ns = 9000;
  dc->bb_overrides.sr_enter_plus_exit_time_ns = 10900;
  dc->bb_overrides.urgent_latency_ns = 4500;
  dc->bb_overrides.percent_of_ideal_drambw = 77;  // not a latency: not read
  dc->bb_overrides.dram_clock_change_latency_ns = 404000;
  dc->bb_overrides.dummy_clock_change_latency_ns = 0;
  orv::dcn20_update_bounding_box_overrides(dc.get(), &bb);
  EXPECT_EQ(bb.sr_exit_time_us, 9.0);
  EXPECT_EQ(bb.sr_enter_plus_exit_time_us, 10.9004);
  EXPECT_EQ(bb.urgent_latency_us, 4.5);
  // The latencies by data kind stay as they were.
  EXPECT_EQ(bb.urgent_latency_pixel_data_only_us, 4.0);
  EXPECT_EQ(bb.dram_clock_change_latency_us, 404.0);
  EXPECT_EQ(bb.dummy_pstate_latency_us, 5.0);
  EXPECT_EQ(bb.ideal_dram_bw_after_urgent_percent, 40.0);

  dc->bb_overrides = {};
  dc->bb_overrides.dram_clock_change_latency_ns = 23456;
  dc->bb_overrides.dummy_clock_change_latency_ns = 1;
  orv::dcn20_update_bounding_box_overrides(dc.get(), &bb);
  EXPECT_EQ(bb.dram_clock_change_latency_us, 23.456);
  EXPECT_EQ(bb.dummy_pstate_latency_us, 0.001);
  EXPECT_EQ(bb.sr_exit_time_us, 9.0);  // 0 overrides nothing
}

TEST(Dcn20BwSoc, an_empty_box_takes_only_the_overrides) {
  auto dc = std::make_unique<orv::dc>();
  dml_soc_bounding_box bb{};
  dc->bb_overrides.urgent_latency_ns = 3000;
  orv::dcn20_update_bounding_box_overrides(dc.get(), &bb);
  dml_soc_bounding_box want{};
  want.urgent_latency_us = 3.0;
  EXPECT_EQ(0, std::memcmp(&bb, &want, sizeof bb));
}

}  // namespace dcn20bw_soc
