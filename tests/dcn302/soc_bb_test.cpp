// DCN 3.02 and DCN 3.03 mode-library records: the built-in values, the
// construct's patches by ASIC revision, and the clock states rebuilt from
// the SMU's clock table (with the DCN 3.03 DCFCLK cap for few channels).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_resource.h"
#include "tests/dcn30_pool/dcn30_bw_rig.h"

namespace dcn302bb {

using orv::u32;
using States = std::vector<std::pair<double, double>>;

struct BiosAnswer {
  orv::bios_parser_result result = orv::BP_RESULT_OK;
  orv::bios_soc_bb_info info{};
  int calls = 0;
};
inline BiosAnswer*& g_bios() {
  static BiosAnswer* b;
  return b;
}
inline orv::bios_parser_result rig_soc_bb(orv::dc_bios*, orv::bios_soc_bb_info* out) {
  ++g_bios()->calls;
  *out = g_bios()->info;
  return g_bios()->result;
}

// Which generation a case runs on: its records, its update and its init.
struct Gen {
  const char* name;
  orv::dml_soc_bounding_box* soc;
  orv::dml_ip_params* ip;
  void (*update)(orv::dc*, orv::clk_bw_params*);
  void (*init)(orv::dc*, orv::resource_pool*);
};
inline const Gen kGens[] = {
    {"dcn302", &orv::dcn3_02_soc, &orv::dcn3_02_ip, orv::dcn302_update_bw_bounding_box,
     orv::dcn302_init_soc_bounding_box},
    {"dcn303", &orv::dcn3_03_soc, &orv::dcn3_03_ip, orv::dcn303_update_bw_bounding_box,
     orv::dcn303_init_soc_bounding_box},
};

class Dcn302SocBb : public dcn30bw::Dcn30Bw {
 protected:
  orv::dc_vbios_funcs vbios_funcs{};
  orv::dc_bios bios{};
  BiosAnswer answer;

  void SetUp() override {
    Dcn30Bw::SetUp();
    orv::dcn302_reset_bw_records();
    orv::dcn303_reset_bw_records();
    g_bios() = &answer;
    vbios_funcs.get_soc_bb_info = rig_soc_bb;
    bios.funcs = &vbios_funcs;
    ctx.dc_bios = &bios;
  }
  void TearDown() override {
    g_bios() = nullptr;
    orv::dcn302_reset_bw_records();
    orv::dcn303_reset_bw_records();
    Dcn30Bw::TearDown();
  }
  std::string init(const Gen& g, u32 rev) {
    ctx.asic_id.hw_internal_rev = rev;
    return on_board([&] {
      orv::dc_fpu_begin("test", 0);
      g.init(dc.get(), &pool);
      orv::dc_fpu_end("test", 0);
    });
  }
  // Clock table rows {dcfclk, memclk}; the other clocks 0.
  void table(std::initializer_list<std::pair<u32, u32>> rows) {
    bw = orv::clk_bw_params{};
    u32 i = 0;
    for (auto [dcf, mem] : rows) {
      bw.clk_table.entries[i].dcfclk_mhz = dcf;
      bw.clk_table.entries[i].memclk_mhz = mem;
      ++i;
    }
    bw.clk_table.num_entries = i;
  }
  // Four channels of two bytes: optimal DCFCLK = memclk x 4 / 3.
  void channels(const Gen& g, u32 n = 4) {
    g.soc->num_chans = n;
    g.soc->dram_channel_width_bytes = 2;
  }
  void update(const Gen& g) {
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      g.update(dc.get(), &bw);
      orv::dc_fpu_end("test", 0);
    });
  }
  static States states(const Gen& g) {
    States s;
    for (u32 i = 0; i < g.soc->num_states; ++i)
      s.emplace_back(g.soc->clock_limits[i].dcfclk_mhz, g.soc->clock_limits[i].dram_speed_mts);
    return s;
  }
};

TEST_F(Dcn302SocBb, built_in_records_are_the_dcn30_ones_with_the_generation_differences) {
  orv::dcn30_reset_bw_records();
  const orv::dml_soc_bounding_box& b30 = orv::dcn3_0_soc;
  const orv::dml_soc_bounding_box& b2 = orv::dcn3_02_soc;
  const orv::dml_soc_bounding_box& b3 = orv::dcn3_03_soc;
  EXPECT_EQ(b2.sr_exit_time_us, 26.5);
  EXPECT_EQ(b2.sr_enter_plus_exit_time_us, 31.0);
  EXPECT_EQ(b2.round_trip_ping_latency_dcfclk_cycles, 156u);
  EXPECT_EQ(b2.num_states, 1u);
  EXPECT_EQ(b2.clock_limits[0].dispclk_mhz, 562.0);
  EXPECT_EQ(b2.clock_limits[0].dppclk_mhz, 300.0);
  EXPECT_EQ(b2.clock_limits[0].phyclk_mhz, 300.0);
  EXPECT_EQ(b2.clock_limits[0].dscclk_mhz, 405.6);
  EXPECT_EQ(b2.clock_limits[0].phyclk_d18_mhz, 667.0);
  EXPECT_EQ(b2.max_avg_sdp_bw_use_normal_percent, 60.0);
  EXPECT_EQ(b2.max_avg_dram_bw_use_normal_percent, 40.0);
  EXPECT_EQ(b2.return_bus_width_bytes, 64u);
  EXPECT_EQ(b3.clock_limits[0].dispclk_mhz, 1217.0);
  EXPECT_EQ(b3.clock_limits[0].dppclk_mhz, 1217.0);
  EXPECT_EQ(b3.clock_limits[0].phyclk_mhz, 810.0);
  EXPECT_EQ(b3.sr_exit_time_us, 35.5);
  EXPECT_EQ(b3.sr_enter_plus_exit_time_us, 40.0);
  EXPECT_EQ(b3.round_trip_ping_latency_dcfclk_cycles, 156u);

  // Everything else of the box is the DCN 3.0 one.
  orv::dml_soc_bounding_box want2 = b30;
  want2.sr_exit_time_us = 26.5;
  want2.sr_enter_plus_exit_time_us = 31.0;
  want2.round_trip_ping_latency_dcfclk_cycles = 156;
  EXPECT_EQ(std::memcmp(&want2, &b2, sizeof(want2)), 0);
  orv::dml_soc_bounding_box want3 = b2;
  want3.clock_limits[0].dispclk_mhz = 1217.0;
  want3.clock_limits[0].dppclk_mhz = 1217.0;
  want3.clock_limits[0].phyclk_mhz = 810.0;
  want3.sr_exit_time_us = 35.5;
  want3.sr_enter_plus_exit_time_us = 40.0;
  EXPECT_EQ(std::memcmp(&want3, &b3, sizeof(want3)), 0);

  const orv::dml_ip_params& i2 = orv::dcn3_02_ip;
  const orv::dml_ip_params& i3 = orv::dcn3_03_ip;
  EXPECT_TRUE(i2.gpuvm_enable);
  EXPECT_EQ(i2.num_dsc, 5u);
  EXPECT_EQ(i2.dpte_buffer_size_in_pte_reqs_luma, 64u);
  EXPECT_EQ(i2.dpte_buffer_size_in_pte_reqs_chroma, 34u);
  EXPECT_EQ(i2.max_num_otg, 5u);
  EXPECT_EQ(i2.max_num_dpp, 5u);
  EXPECT_EQ(i2.dcc_supported, 1u);
  EXPECT_TRUE(i2.odm_combine_4to1_supported);
  orv::dml_ip_params wanti2 = orv::dcn3_0_ip;
  wanti2.gpuvm_enable = true;
  wanti2.num_dsc = 5;
  wanti2.dpte_buffer_size_in_pte_reqs_luma = 64;
  wanti2.dpte_buffer_size_in_pte_reqs_chroma = 34;
  wanti2.max_num_otg = wanti2.max_num_dpp = 5;
  wanti2.dcc_supported = 1;
  EXPECT_EQ(std::memcmp(&wanti2, &i2, sizeof(wanti2)), 0);
  orv::dml_ip_params wanti3 = i2;
  wanti3.num_dsc = 2;
  wanti3.max_num_otg = wanti3.max_num_dpp = 2;
  wanti3.odm_combine_4to1_supported = false;
  EXPECT_EQ(std::memcmp(&wanti3, &i3, sizeof(wanti3)), 0);
  EXPECT_FALSE(i3.odm_combine_4to1_supported);
}

TEST_F(Dcn302SocBb, each_generation_accepts_only_its_revisions) {
  struct Case {
    const Gen* g;
    u32 rev;
    bool valid;
  };
  const Gen& g2 = kGens[0];
  const Gen& g3 = kGens[1];
  const Case cases[] = {{&g2, 0x3B, false}, {&g2, 0x3C, true}, {&g2, 0x45, true}, {&g2, 0x46, false},
                        {&g3, 0x45, false}, {&g3, 0x46, true}, {&g3, 0xFE, true}, {&g3, 0xFF, false}};
  pool.pipe_count = 3;
  for (const Case& c : cases) {
    orv::dcn302_reset_bw_records();
    orv::dcn303_reset_bw_records();
    answer = BiosAnswer{};
    answer.info.dram_sr_exit_latency_100ns = 7;
    const double sr_before = c.g->soc->sr_exit_time_us;
    const u32 otg_before = c.g->ip->max_num_otg;
    const std::string board = init(*c.g, c.rev);
    const std::string text = c.g == &g2 ? "init_soc_bounding_box: not valid soc bounding box\n"
                                        : "init_soc_bounding_box: not valid soc bounding box/n";
    if (c.valid) {
      EXPECT_EQ(board.find("not valid soc bounding box"), std::string::npos) << c.g->name << c.rev;
      EXPECT_EQ(c.g->ip->max_num_otg, 3u) << c.g->name << c.rev;
      EXPECT_EQ(c.g->ip->max_num_dpp, 3u) << c.g->name << c.rev;
      EXPECT_EQ(c.g->soc->sr_exit_time_us, 70.0) << c.g->name << c.rev;
      EXPECT_EQ(answer.calls, 1);
    } else {
      EXPECT_NE(board.find(text), std::string::npos) << c.g->name << c.rev << board;
      EXPECT_EQ(c.g->ip->max_num_otg, otg_before) << c.g->name << c.rev;
      EXPECT_EQ(c.g->ip->max_num_dpp, otg_before) << c.g->name << c.rev;
      EXPECT_EQ(c.g->soc->sr_exit_time_us, sr_before) << c.g->name << c.rev;
      EXPECT_EQ(answer.calls, 0);
    }
  }
  // The DCN 3.03 text has no line break after it.
  orv::dcn303_reset_bw_records();
  const std::string board = init(g3, 0x10);
  EXPECT_EQ(board.find("soc bounding box\n"), std::string::npos) << board;
}

TEST_F(Dcn302SocBb, bios_latencies_replace_only_the_nonzero_ones) {
  for (const Gen& g : kGens) {
    orv::dcn302_reset_bw_records();
    orv::dcn303_reset_bw_records();
    const double dram = g.soc->dram_clock_change_latency_us;
    const double enter = g.soc->sr_enter_plus_exit_time_us;
    answer.info = {.dram_clock_change_latency_100ns = 0, .dram_sr_exit_latency_100ns = 3,
                   .dram_sr_enter_exit_latency_100ns = 0};
    dc->config.clamp_min_dcfclk = true;
    init(g, &g == &kGens[0] ? 0x40 : 0x50);
    EXPECT_EQ(g.soc->sr_exit_time_us, 30.0) << g.name;
    EXPECT_EQ(g.soc->dram_clock_change_latency_us, dram) << g.name;
    EXPECT_EQ(g.soc->sr_enter_plus_exit_time_us, enter) << g.name;
    EXPECT_TRUE(g.ip->clamp_min_dcfclk) << g.name;

    // A failed query patches nothing; the debug overrides still apply.
    orv::dcn302_reset_bw_records();
    orv::dcn303_reset_bw_records();
    answer.result = orv::BP_RESULT_FAILURE;
    answer.info.dram_clock_change_latency_100ns = 50;
    dc->bb_overrides.sr_enter_plus_exit_time_ns = 9000;
    init(g, &g == &kGens[0] ? 0x40 : 0x50);
    EXPECT_EQ(g.soc->dram_clock_change_latency_us, dram) << g.name;
    EXPECT_EQ(g.soc->sr_enter_plus_exit_time_us, 9.0) << g.name;
    answer = BiosAnswer{};
    dc->bb_overrides = {};

    // Only the DRAM clock-change latency given: the self-refresh ones stay.
    orv::dcn302_reset_bw_records();
    orv::dcn303_reset_bw_records();
    const double exit = g.soc->sr_exit_time_us;
    answer.info = {.dram_clock_change_latency_100ns = 12, .dram_sr_exit_latency_100ns = 0,
                   .dram_sr_enter_exit_latency_100ns = 0};
    init(g, &g == &kGens[0] ? 0x40 : 0x50);
    EXPECT_EQ(g.soc->dram_clock_change_latency_us, 120.0) << g.name;
    EXPECT_EQ(g.soc->sr_exit_time_us, exit) << g.name;
    EXPECT_EQ(g.soc->sr_enter_plus_exit_time_us, enter) << g.name;
    answer = BiosAnswer{};
  }
}

TEST_F(Dcn302SocBb, table_without_a_memory_clock_changes_only_channels_and_vco) {
  for (const Gen& g : kGens) {
    bios.vram_channels = 6;
    bios.vram_channel_width_bytes = 4;
    clk.dentist_vco_freq_khz = 3600000;
    table({{0, 0}, {900, 800}});
    bw.clk_table.entries[0].dcfclk_mhz = 800;
    const orv::dml_soc_bounding_box before = *g.soc;
    const u32 lib_states = dc->dml.soc.num_states;
    update(g);
    EXPECT_EQ(g.soc->num_chans, 6u) << g.name;
    EXPECT_EQ(g.soc->dram_channel_width_bytes, 4.0) << g.name;
    EXPECT_EQ(g.soc->dispclk_dppclk_vco_speed_mhz, 3600.0) << g.name;
    EXPECT_EQ(dc->dml.soc.dispclk_dppclk_vco_speed_mhz, 3600.0) << g.name;
    orv::dml_soc_bounding_box want = before;
    want.num_chans = 6;
    want.dram_channel_width_bytes = 4;
    want.dispclk_dppclk_vco_speed_mhz = 3600;
    EXPECT_EQ(std::memcmp(&want, g.soc, sizeof(want)), 0) << g.name;
    // The mode library keeps its box but for the VCO.
    EXPECT_EQ(dc->dml.soc.num_states, lib_states) << g.name;
  }
  // BIOS zeros keep the box's values.
  bios.vram_channels = 0;
  bios.vram_channel_width_bytes = 0;
  update(kGens[0]);
  EXPECT_EQ(orv::dcn3_02_soc.num_chans, 6u);
  EXPECT_EQ(orv::dcn3_02_soc.dram_channel_width_bytes, 4.0);
}

TEST_F(Dcn302SocBb, dcfclk_targets_follow_the_largest_dcfclk) {
  ctx.dc_bios = nullptr;
  struct Case {
    u32 max_dcfclk;
    States want;
  };
  // One memory state of 2000 MHz: optimal DCFCLK 2666, above every target.
  const Case cases[] = {
      {1300, {{694, 32000}, {875, 32000}, {1000, 32000}, {1200, 32000}, {1300, 32000}}},
      {1200, {{694, 32000}, {875, 32000}, {1000, 32000}, {1200, 32000}}},
      {1199, {{694, 32000}, {875, 32000}, {1000, 32000}, {1199, 32000}}},
      {900, {{694, 32000}, {875, 32000}, {900, 32000}}},
      // Equal to a target: the next one above is replaced.
      {875, {{694, 32000}, {875, 32000}, {875, 32000}}},
      {694, {{694, 32000}, {694, 32000}}},
      {600, {{600, 32000}}},
  };
  for (const Gen& g : kGens) {
    channels(g);
    for (const Case& c : cases) {
      table({{100, 2000}});
      bw.clk_table.entries[5].dcfclk_mhz = c.max_dcfclk;   // past the count, still a maximum
      update(g);
      EXPECT_EQ(states(g), c.want) << g.name << " " << c.max_dcfclk;
    }
  }
}

TEST_F(Dcn302SocBb, clock_states_merge_targets_with_memory_states) {
  ctx.dc_bios = nullptr;
  const Gen& g = kGens[0];
  channels(g);
  table({{500, 97}, {600, 500}, {700, 875}, {1000, 1000}});
  bw.clk_table.entries[2].dispclk_mhz = 1200;
  bw.clk_table.entries[1].dppclk_mhz = 1100;
  bw.clk_table.entries[6].phyclk_mhz = 810;   // past the count, still a maximum
  for (u32 i = 0; i < 4; ++i) {
    bw.clk_table.entries[i].socclk_mhz = 700 + i;
    bw.clk_table.entries[i].dtbclk_mhz = 600 + i;
  }
  update(g);
  // Optimal DCFCLK per entry: 129 (raised to 500), 666, 1166, 1333; the
  // largest DCFCLK 1000 replaces the target above it: 694, 875, 1000, 1000.
  const States want = {{500, 1552}, {666, 8000}, {694, 14000}, {875, 14000}, {1000, 14000}, {1000, 14000}};
  EXPECT_EQ(states(g), want);
  const orv::dml_soc_bounding_box& bb = *g.soc;
  for (u32 s = 0; s < bb.num_states; ++s) {
    EXPECT_EQ(bb.clock_limits[s].state, static_cast<int>(s));
    EXPECT_EQ(bb.clock_limits[s].fabricclk_mhz, bb.clock_limits[s].dcfclk_mhz);
    EXPECT_EQ(bb.clock_limits[s].dispclk_mhz, 1200.0);
    EXPECT_EQ(bb.clock_limits[s].dppclk_mhz, 1100.0);
    EXPECT_EQ(bb.clock_limits[s].phyclk_mhz, 810.0);
    EXPECT_EQ(bb.clock_limits[s].dscclk_mhz, 405.6);
    EXPECT_EQ(bb.clock_limits[s].phyclk_d18_mhz, 667.0);
  }
  // SOC and DTB clocks by state index, whatever DCFCLK the state got; the
  // fifth and sixth states have empty rows and repeat the fourth.
  const double soc[] = {700, 701, 702, 703, 703, 703};
  const double dtb[] = {600, 601, 602, 603, 603, 603};
  for (u32 s = 0; s < 6; ++s) {
    EXPECT_EQ(bb.clock_limits[s].socclk_mhz, soc[s]) << s;
    EXPECT_EQ(bb.clock_limits[s].dtbclk_mhz, dtb[s]) << s;
  }
  // Both mode libraries take the new box and the DCN 3.02 IP record.
  EXPECT_EQ(dc->dml.soc.num_states, 6u);
  EXPECT_EQ(dc->current_state->bw_ctx.dml.soc.num_states, 6u);
  EXPECT_EQ(dc->current_state->bw_ctx.dml.soc.clock_limits[1].dcfclk_mhz, 666.0);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN30);
  EXPECT_EQ(dc->current_state->bw_ctx.dml.project, orv::DML_PROJECT_DCN30);
  EXPECT_EQ(dc->dml.ip.num_dsc, 5u);
  EXPECT_EQ(dc->current_state->bw_ctx.dml.ip.num_dsc, 5u);
}

TEST_F(Dcn302SocBb, missing_clocks_fall_back_to_built_in_state_zero) {
  ctx.dc_bios = nullptr;
  struct Want {
    double disp, dpp, phy;
  };
  const Want want[] = {{562, 300, 300}, {1217, 1217, 810}};
  for (int k = 0; k < 2; ++k) {
    const Gen& g = kGens[k];
    channels(g);
    table({{500, 1000}});
    bw.clk_table.entries[0].socclk_mhz = 0;
    bw.clk_table.entries[0].dtbclk_mhz = 0;
    update(g);
    const orv::dml_voltage_state& s0 = g.soc->clock_limits[0];
    EXPECT_EQ(s0.dispclk_mhz, want[k].disp) << g.name;
    EXPECT_EQ(s0.dppclk_mhz, want[k].dpp) << g.name;
    EXPECT_EQ(s0.phyclk_mhz, want[k].phy) << g.name;
    // A zero SOC or DTB clock in the first row leaves state 0 at 0.
    EXPECT_EQ(s0.socclk_mhz, 0.0) << g.name;
    EXPECT_EQ(s0.dtbclk_mhz, 0.0) << g.name;
    EXPECT_EQ(dc->dml.ip.max_num_dpp, g.ip->max_num_dpp) << g.name;
  }
}

TEST_F(Dcn302SocBb, entry_whose_optimal_dcfclk_equals_a_target_comes_before_it) {
  ctx.dc_bios = nullptr;
  const Gen& g = kGens[0];
  channels(g);
  // Optimal DCFCLK 1000 (= the target 1000) and 1333; largest DCFCLK 1300.
  table({{100, 750}, {100, 1000}});
  bw.clk_table.entries[5].dcfclk_mhz = 1300;
  update(g);
  const States want = {{694, 12000},  {875, 12000},  {1000, 12000},
                       {1000, 16000}, {1200, 16000}, {1300, 16000}};
  EXPECT_EQ(states(g), want);
}

TEST_F(Dcn302SocBb, no_entries_gives_the_targets_alone_without_memory_speed) {
  ctx.dc_bios = nullptr;
  const Gen& g = kGens[0];
  channels(g);
  table({{500, 1000}});
  bw.clk_table.entries[1].dcfclk_mhz = 900;
  bw.clk_table.num_entries = 0;
  update(g);
  const States want = {{694, 0}, {875, 0}, {900, 0}};
  EXPECT_EQ(states(g), want);
}

TEST_F(Dcn302SocBb, entries_above_the_largest_dcfclk_are_dropped) {
  ctx.dc_bios = nullptr;
  const Gen& g = kGens[0];
  channels(g);
  // Optimal DCFCLK 400, 800, 1333; largest DCFCLK 900.
  table({{100, 300}, {100, 600}, {900, 1000}});
  update(g);
  const States want = {{400, 4800}, {694, 9600}, {800, 9600}, {875, 16000}, {900, 16000}};
  EXPECT_EQ(states(g), want);
  // An entry above the maximum once the targets are used up is not taken.
  table({{100, 300}, {100, 2000}});
  bw.clk_table.entries[4].dcfclk_mhz = 600;
  update(g);
  const States want2 = {{400, 4800}, {600, 32000}};
  EXPECT_EQ(states(g), want2);
}

TEST_F(Dcn302SocBb, never_more_than_nine_states_and_the_ninth_repeats_the_last_row) {
  ctx.dc_bios = nullptr;
  const Gen& g = kGens[0];
  channels(g, 16);
  // Optimal DCFCLK = rate / 3: eight entries between the targets.
  table({{100, 40}, {100, 80}, {100, 120}, {100, 150}, {100, 170}, {100, 190}, {100, 210}, {100, 230}});
  bw.clk_table.num_entries = 40;   // an SMU count past the table's rows
  bw.clk_table.entries[7].dcfclk_mhz = 1300;
  for (u32 i = 0; i < 8; ++i) bw.clk_table.entries[i].socclk_mhz = 500 + i;
  bw.clk_table.entries[7].dtbclk_mhz = 444;
  update(g);
  const States want = {{213, 640}, {426, 1280}, {640, 1920}, {694, 2400}, {800, 2400},
                       {875, 2720}, {906, 2720}, {1000, 3040}, {1013, 3040}};
  EXPECT_EQ(states(g), want);
  // The table has eight rows: the ninth state repeats the eighth's clocks.
  EXPECT_EQ(g.soc->clock_limits[7].socclk_mhz, 507.0);
  EXPECT_EQ(g.soc->clock_limits[8].socclk_mhz, 507.0);
  EXPECT_EQ(g.soc->clock_limits[8].dtbclk_mhz, 444.0);
  EXPECT_EQ(g.soc->clock_limits[6].dtbclk_mhz, 0.0);
}

TEST_F(Dcn302SocBb, a_count_of_nine_reads_no_row_past_the_eighth) {
  ctx.dc_bios = nullptr;
  const Gen& g = kGens[0];
  channels(g, 16);
  // What follows the eight rows in memory (the count, the watermark rows)
  // is made to read as a ninth row of 50 MHz (optimal DCFCLK 266) that
  // would take the last state from the target 600.  It is never read.
  table({{100, 40}, {100, 50}, {100, 60}, {100, 70}, {100, 80}, {100, 90}, {100, 100}, {100, 110}});
  bw.clk_table.entries[7].dcfclk_mhz = 600;
  unsigned char* tail = reinterpret_cast<unsigned char*>(&bw.clk_table.num_entries);
  const unsigned char* end = reinterpret_cast<const unsigned char*>(&bw + 1);
  ASSERT_GE(end - tail, static_cast<std::ptrdiff_t>(sizeof(orv::clk_limit_table_entry)));
  for (const u32 word = 50; tail + sizeof word <= end; tail += sizeof word) std::memcpy(tail, &word, sizeof word);
  bw.clk_table.num_entries = 9;
  update(g);
  const States eight = {{213, 640}, {266, 800}, {320, 960}, {373, 1120}, {426, 1280},
                        {480, 1440}, {533, 1600}, {586, 1760}, {600, 0}};
  EXPECT_EQ(states(g), eight);
}

TEST_F(Dcn302SocBb, dcn303_with_few_channels_runs_mid_memory_states_at_100_mhz) {
  ctx.dc_bios = nullptr;
  const Gen& g3 = kGens[1];
  struct Case {
    u32 chans;
    std::initializer_list<std::pair<u32, u32>> rows;
    States want;
  };
  // Optimal DCFCLK = memclk x 4 / 3 with two-byte channels of this count
  // (times chans / 4); every entry below the single target 600, which gets
  // speed 0.
  const Case cases[] = {
      // 1392, 1600 and 1808 MT/s: only the 1600 one is lowered.
      {4, {{100, 87}, {100, 100}, {100, 113}}, {{116, 1392}, {100, 1600}, {150, 1808}, {600, 0}}},
      // Speeds are 16 x a memory clock, so no table gives 1500 or 1700
      // themselves: the speeds next to the limits, 1488 stays, 1504 and
      // 1696 are lowered.
      {4, {{100, 93}, {100, 94}, {100, 106}}, {{124, 1488}, {100, 1504}, {100, 1696}, {600, 0}}},
      // The walk stops at the first state above 1700: 1712, the first speed
      // past it a table can give (16 x its memory clock), and 1808.
      {4, {{100, 94}, {100, 106}, {100, 107}, {100, 100}}, {{100, 1504}, {100, 1696}, {142, 1712}, {133, 1600}, {600, 0}}},
      {4, {{100, 100}, {100, 113}, {100, 101}}, {{100, 1600}, {150, 1808}, {134, 1616}, {600, 0}}},
      // Nine states, every one walked: the walk ends with the last.
      {4, {{100, 94}, {100, 95}, {100, 96}, {100, 97}, {100, 98}, {100, 99}, {100, 100}, {100, 101}},
       {{100, 1504}, {100, 1520}, {100, 1536}, {100, 1552}, {100, 1568}, {100, 1584}, {100, 1600}, {100, 1616},
        {600, 0}}},
      // Three channels count as few.
      {3, {{100, 100}}, {{100, 1600}, {600, 0}}},
      // Five channels are not few: 1504 MT/s keeps its DCFCLK.
      {5, {{100, 94}}, {{156, 1504}, {600, 0}}},
      // Eight channels: nothing changes.
      {8, {{100, 87}, {100, 100}, {100, 113}}, {{232, 1392}, {266, 1600}, {301, 1808}, {600, 0}}},
  };
  for (const Case& c : cases) {
    channels(g3, c.chans);
    table(c.rows);
    bw.clk_table.entries[7].dcfclk_mhz = 600;
    // Rows past the new count keep what they held, even a speed in the
    // lowered range: the walk ends with the states the table gave.
    for (orv::dml_voltage_state& st : g3.soc->clock_limits) {
      st.dcfclk_mhz = st.fabricclk_mhz = 777;
      st.dram_speed_mts = 1600;
    }
    update(g3);
    EXPECT_EQ(states(g3), c.want) << c.chans;
    for (u32 s = g3.soc->num_states; s < orv::DML_MAX_STATES; ++s) {
      EXPECT_EQ(g3.soc->clock_limits[s].dcfclk_mhz, 777.0) << c.chans << " state " << s;
      EXPECT_EQ(g3.soc->clock_limits[s].fabricclk_mhz, 777.0) << c.chans << " state " << s;
    }
    for (u32 s = 0; s < g3.soc->num_states; ++s)
      EXPECT_EQ(g3.soc->clock_limits[s].fabricclk_mhz, g3.soc->clock_limits[s].dcfclk_mhz);
    EXPECT_EQ(dc->dml.soc.clock_limits[1].dcfclk_mhz, g3.soc->clock_limits[1].dcfclk_mhz);
    EXPECT_EQ(dc->current_state->bw_ctx.dml.soc.clock_limits[1].dcfclk_mhz, g3.soc->clock_limits[1].dcfclk_mhz);
    EXPECT_EQ(dc->dml.ip.num_dsc, 2u);
  }
  // DCN 3.02 has no such cap.
  const Gen& g2 = kGens[0];
  channels(g2);
  table({{100, 100}});
  bw.clk_table.entries[7].dcfclk_mhz = 600;
  update(g2);
  const States want = {{133, 1600}, {600, 0}};
  EXPECT_EQ(states(g2), want);
}

}  // namespace dcn302bb
