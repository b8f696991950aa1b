// The DCN 3.1 clock manager: Z-state and DTB clock changes only in the
// direction each pass allows, the timing generators of blanked streams
// stopped around a display-clock change, the DMUB told the clocks, the
// power-feature gate, the DPM table with its level-count bound, and the
// stricter mailbox.
#include <gtest/gtest.h>

#include "tests/dc/clk_dcn2x3x_fixture.h"

namespace clk2xdcn31 {

using clk2x::Gen;
namespace r = orv::regs::clk;

class ClkDcn31 : public clk2x::ClkRigTest {
 protected:
  orv::u32 smu_version = 0x41000;

  void SetUp() override {
    ClkRigTest::SetUp();
    rig.reply = [this](orv::u32 id, orv::u32 p) { return id == 2 ? smu_version : p; };
    rig.dpm_table.assign(304, 0);
    rig.dc.debug.clk_mgr_power_features = true;
  }
  void make() {
    build(Gen::dcn31);
    init();
    mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
    rig.ctx.dmub_srv = &rig.dc_dmub;
  }
  void df_row(int i, orv::u32 fclk, orv::u32 memclk, orv::u32 voltage, orv::u8 wck) {
    clk2x::put32(rig.dpm_table, 224 + 16 * i, fclk);
    clk2x::put32(rig.dpm_table, 228 + 16 * i, memclk);
    clk2x::put32(rig.dpm_table, 232 + 16 * i, voltage);
    rig.dpm_table[236 + 16 * i] = wck;
  }
  // Level l: DCF 300 + l, display 1000 + 10 l, DPP 900 + 10 l, SoC 200 + l,
  // SoC voltage from `volts`.
  void levels(const orv::u32 (&volts)[8], orv::u8 disp_levels) {
    for (int l = 0; l < 8; l++) {
      clk2x::put32(rig.dpm_table, 4 * l, 300 + l);
      clk2x::put32(rig.dpm_table, 32 + 4 * l, 1000 + 10 * l);
      clk2x::put32(rig.dpm_table, 64 + 4 * l, 900 + 10 * l);
      clk2x::put32(rig.dpm_table, 96 + 4 * l, 200 + l);
      clk2x::put32(rig.dpm_table, 192 + 4 * l, volts[l]);
    }
    rig.dpm_table[289] = disp_levels;
  }
};

TEST_F(ClkDcn31, zstate_and_dtb_clock_change_only_in_their_pass) {
  make();
  auto& w = rig.want();
  w.dppclk_khz = 100000;
  mgr->clks.dppclk_khz = 100000;
  struct Step {
    orv::dcn_zstate_support_state z;
    bool dtb;
    bool safe;
    const char* messages;
  };
  const Step steps[] = {
      {orv::DCN_ZSTATE_SUPPORT_ALLOW, true, false, "smu 23 1"},     // allow waits for the lowering pass
      {orv::DCN_ZSTATE_SUPPORT_ALLOW, true, true, "smu 21 0"},      // DTB stays on
      {orv::DCN_ZSTATE_SUPPORT_ALLOW, false, true, "smu 23 0"},
      {orv::DCN_ZSTATE_SUPPORT_DISALLOW, false, true, ""},          // disallow waits for the raising pass
      {orv::DCN_ZSTATE_SUPPORT_DISALLOW, false, false, "smu 22 0"},
      {orv::DCN_ZSTATE_SUPPORT_DISALLOW, false, false, ""},
  };
  rig.dig[0] = 1;   // a display keeps the engine out of its idle state
  for (const Step& s : steps) {
    w.zstate_support = s.z;
    w.dtbclk_en = s.dtb;
    update(s.safe);
    EXPECT_EQ(rig.smu(), s.messages) << s.z << " " << s.dtb << " " << s.safe;
  }
  EXPECT_EQ(mgr->clks.zstate_support, orv::DCN_ZSTATE_SUPPORT_DISALLOW);
}

TEST_F(ClkDcn31, idle_optimisation_needs_no_display_and_the_power_features) {
  make();
  update(true);
  EXPECT_EQ(rig.smu().rfind("smu 18 7", 0), 0u) << rig.smu();
  EXPECT_EQ(mgr->clks.pwr_state, orv::DCN_PWR_STATE_LOW_POWER);
  update(false);
  EXPECT_EQ(rig.smu().rfind("smu 18 0", 0), 0u) << rig.smu();
  // A DisplayPort stream that is on counts as a display.
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT_MST);
  update(true);
  EXPECT_EQ(rig.smu().find("smu 18"), std::string::npos);
  // Without the power features: no idle, DCF or deep-sleep message, but the
  // states and clocks move.
  rig.dc.debug.clk_mgr_power_features = false;
  rig.state = std::make_unique<orv::dc_state>();
  rig.want().dcfclk_khz = 500000;
  rig.want().dcfclk_deep_sleep_khz = 100000;
  update(true);
  EXPECT_EQ(rig.smu().find("smu 18"), std::string::npos);
  EXPECT_EQ(mgr->clks.pwr_state, orv::DCN_PWR_STATE_LOW_POWER);
  update(false);
  EXPECT_EQ(rig.smu().find("smu 7 "), std::string::npos);
  EXPECT_EQ(rig.smu().find("smu 8 "), std::string::npos);
  EXPECT_EQ(mgr->clks.dcfclk_khz, 500000);
  int got = 0;
  machine.run_program([&] { got = orv::dcn31_smu_set_hard_min_dcfclk(in(), 500000); });
  EXPECT_EQ(got, -1);
}

TEST_F(ClkDcn31, display_clock_change_stops_blanked_streams_timing_generators) {
  make();
  rig.pool.pipe_count = 4;
  orv::dc_stream_state off{}, on{}, virt{};
  off.dpms_off = true;
  off.signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  on.signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
  virt.signal = orv::SIGNAL_TYPE_VIRTUAL;
  auto& pipes = rig.current->res_ctx.pipe_ctx;
  pipes[0].stream = &off;
  pipes[1].stream = &on;
  pipes[2].stream = &virt;
  pipes[3].stream = &off;
  pipes[3].top_pipe = &pipes[0];   // a lower pipe of pipe 0: its OTG is pipe 0's
  pipes[4].stream = &off;           // beyond the pool's pipes
  rig.dig[0] = 1;
  mgr->clks.dppclk_khz = 100000;
  rig.want().dppclk_khz = 100000;
  rig.want().dispclk_khz = 600000;
  update(false);
  EXPECT_EQ(rig.joined(), "otg off 0, otg off 2, smu 4 600, otg on 0, otg on 2, smu 6 100");

  // Both clocks: the display clock first, then the DPP clock.
  rig.want().dppclk_khz = 300000;
  rig.want().dispclk_khz = 700000;
  update(false);
  EXPECT_EQ(rig.smu(), "smu 4 700, smu 6 300");
  // Only the DPP clock: message 6 alone, no OTG touched.
  rig.want().dppclk_khz = 400000;
  update(false);
  EXPECT_EQ(rig.joined(), "smu 6 400");
  // A DPP clock of 0 is asked as 100 MHz on the lowering pass.
  rig.want().dppclk_khz = 0;
  update(true);
  EXPECT_EQ(rig.smu(), "smu 6 100");
}

TEST_F(ClkDcn31, every_update_tells_the_dmub_its_clocks) {
  make();
  rig.dig[0] = 1;
  auto& w = rig.want();
  w.dispclk_khz = 600000;
  w.dppclk_khz = 300000;
  w.dcfclk_khz = 400000;
  w.dcfclk_deep_sleep_khz = 12345;
  update(false);
  update(false);   // nothing changes: told again
  ASSERT_EQ(rig.dmub_cmds.size(), 2u);
  const std::vector<orv::u8>& c = rig.dmub_cmds[1];
  EXPECT_EQ(c[0], 73);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);
  EXPECT_EQ(c[3], 0);
  auto u32_at = [&](size_t at) { return c[at] | c[at + 1] << 8 | c[at + 2] << 16 | static_cast<orv::u32>(c[at + 3]) << 24; };
  EXPECT_EQ(u32_at(4), 600000u);
  EXPECT_EQ(u32_at(8), 300000u);
  EXPECT_EQ(u32_at(12), 400000u);
  EXPECT_EQ(u32_at(16), 12345u);
  for (size_t i = 20; i < 64; i++) EXPECT_EQ(c[i], 0) << i;
  // Without a running DMUB the update still completes.
  rig.ctx.dmub_srv = nullptr;
  w.dispclk_khz = 700000;
  update(false);
  EXPECT_EQ(mgr->clks.dispclk_khz, 700000);
  EXPECT_EQ(rig.dmub_cmds.size(), 2u);
}

TEST_F(ClkDcn31, construction_reads_the_dpm_table_only_with_the_power_features) {
  const orv::u32 volts[8] = {700, 710, 720, 720, 740, 750, 760, 770};
  levels(volts, 3);
  df_row(0, 1600, 3200, 745, 2);   // between 740 and 750: level 4 (740)
  df_row(1, 1200, 2400, 720, 1);   // 720 twice: the first exact match, level 2
  df_row(2, 800, 1600, 650, 0);    // below every level: 0
  rig.info.memory_type = 35;
  rig.info.uma_channel_number = 4;
  build(Gen::dcn31);
  const orv::u64 dpm = rig.bufs[1]->gpu;
  EXPECT_EQ(rig.smu(), "smu 2 0, smu 14 " + std::to_string(dpm >> 32) + ", smu 15 " +
                           std::to_string(dpm & 0xFFFFFFFFu) + ", smu 16 4");
  EXPECT_NE(rig.hw().find("dtbclk_ref 600000"), std::string::npos);
  const orv::clk_bw_params* bw = mgr->bw_params;
  EXPECT_EQ(bw, &orv::dcn31_bw_params);
  ASSERT_EQ(bw->clk_table.num_entries, 3u);
  struct Row {
    orv::u32 fclk, dcf, soc;
    orv::u8 wck;
  };
  const Row rows[3] = {{800, 0, 0, 1}, {1200, 302, 202, 2}, {1600, 304, 204, 4}};
  for (int i = 0; i < 3; i++) {
    const auto& e = bw->clk_table.entries[i];
    EXPECT_EQ(e.fclk_mhz, rows[i].fclk) << i;
    EXPECT_EQ(e.dcfclk_mhz, rows[i].dcf) << i;
    EXPECT_EQ(e.socclk_mhz, rows[i].soc) << i;
    EXPECT_EQ(e.wck_ratio, rows[i].wck) << i;
    // The largest of the 3 enabled display and DPP levels.
    EXPECT_EQ(e.dispclk_mhz, 1020u) << i;
    EXPECT_EQ(e.dppclk_mhz, 920u) << i;
  }
  EXPECT_EQ(bw->vram_type, 35u);
  EXPECT_EQ(bw->num_channels, 4u);
  EXPECT_TRUE(bw->wm_table[2].valid);
  EXPECT_FALSE(bw->wm_table[3].valid);
  EXPECT_DOUBLE_EQ(bw->wm_table[0].sr_exit_time_us, 11.5);
  EXPECT_DOUBLE_EQ(bw->wm_table[2].sr_enter_plus_exit_time_us, 14.5);
  EXPECT_DOUBLE_EQ(bw->wm_table[1].pstate_latency_us, 11.65333);
  EXPECT_EQ(rig.frees, std::vector<std::string>{std::to_string(dpm)});

  // Ties below the wanted voltage take the later level.
  const orv::u32 tie[8] = {700, 710, 710, 800, 800, 800, 800, 800};
  rig.dpm_table.assign(304, 0);
  levels(tie, 1);
  df_row(0, 400, 800, 720, 0);
  build(Gen::dcn31);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dcfclk_mhz, 302u);

  // Level 0 the highest below, later levels lower: level 0.
  const orv::u32 first[8] = {715, 700, 690, 800, 800, 800, 800, 800};
  levels(first, 8);
  build(Gen::dcn31);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dcfclk_mhz, 300u);
  // All 8 display-clock levels enabled: the largest is level 7.
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dispclk_mhz, 1070u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dppclk_mhz, 970u);

  // An SMU without a version writes no table: nothing is read from the
  // buffer, whatever it holds.
  smu_version = 0;
  build(Gen::dcn31);
  EXPECT_EQ(rig.smu(), "smu 2 0");
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 4u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].fclk_mhz, 400u);
  smu_version = 0x41000;

  // More enabled display-clock levels than the table has: no limits.
  levels(volts, 9);
  build(Gen::dcn31);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dispclk_mhz, 0u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dppclk_mhz, 0u);

  // Without the power features the table is never asked for.
  rig.dc.debug.clk_mgr_power_features = false;
  rig.info.memory_type = 26;
  build(Gen::dcn31);
  EXPECT_EQ(rig.smu(), "smu 2 0");
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 4u);
  EXPECT_DOUBLE_EQ(mgr->bw_params->wm_table[0].sr_exit_time_us, 9.0);
  EXPECT_DOUBLE_EQ(mgr->bw_params->wm_table[3].sr_enter_plus_exit_time_us, 11.0);
}

TEST_F(ClkDcn31, an_smu_that_stays_busy_is_absent_and_wrappers_answer_the_request) {
  rig.regs[r::mmMP1_SMN_C2PMSG_91] = 0;
  rig.smu_busy_reads = 1 << 30;
  build(Gen::dcn31);
  EXPECT_EQ(rig.smu(), "");   // nothing was written to the mailbox
  EXPECT_FALSE(in()->smu_present);
  EXPECT_EQ(in()->smu_ver, 0);
  int disp = 0, dpp = 0, dpref = 0;
  machine.run_program([&] {
    disp = orv::dcn31_smu_set_dispclk(in(), 612345);
    dpp = orv::dcn31_smu_set_dppclk(in(), 300000);
    dpref = orv::dcn31_smu_set_dprefclk(in());
    mgr->funcs->enable_pme_wa(mgr);
    mgr->funcs->notify_wm_ranges(mgr);
  });
  EXPECT_EQ(disp, 612345);
  EXPECT_EQ(dpp, 300000);
  EXPECT_EQ(dpref, 600000);
  EXPECT_EQ(rig.smu(), "");
  rig.smu_busy_reads = 0;
}

TEST_F(ClkDcn31, a_watermark_upload_the_smu_refuses_is_logged) {
  make();
  rig.result = [](orv::u32 id, orv::u32 p) { return id == 17 && p == 1 ? 0xFFu : 1u; };
  rig.trace.clear();
  const std::string board = on_board([&] { mgr->funcs->notify_wm_ranges(mgr); });
  EXPECT_NE(board.find("Watermarks table not configured properly by SMU"), std::string::npos) << board;
  const orv::u64 wm = vq()->wm_set_gpu_addr;
  EXPECT_EQ(rig.smu(), "smu 14 " + std::to_string(wm >> 32) + ", smu 15 " + std::to_string(wm & 0xFFFFFFFFu) +
                           ", smu 17 1");
  // The mailbox is re-armed: the next message goes out.
  EXPECT_EQ(rig.regs[r::mmMP1_SMN_C2PMSG_91], 1u);
  rig.trace.clear();
  machine.run_program([&] { mgr->funcs->enable_pme_wa(mgr); });
  EXPECT_EQ(rig.smu(), "smu 13 0");
  // The DCN 3.01 table layout: DCF rows from the static clock rows.
  const std::vector<orv::u8>& t = rig.wm_table_read;
  ASSERT_EQ(t.size(), 124u);
  EXPECT_EQ(clk2x::le16(t, 48 + 6), 400);
  EXPECT_EQ(clk2x::le16(t, 48 + 12 + 4), 401);
  EXPECT_EQ(clk2x::le16(t, 48 + 36 + 6), 0xFFFF);
}

TEST_F(ClkDcn31, init_and_equality) {
  make();
  mgr->clks.zstate_support = orv::DCN_ZSTATE_SUPPORT_ALLOW;
  mgr->clks.dtbclk_en = true;
  init();
  EXPECT_EQ(mgr->clks.zstate_support, orv::DCN_ZSTATE_SUPPORT_UNKNOWN);
  EXPECT_EQ(mgr->clks.pwr_state, orv::DCN_PWR_STATE_UNKNOWN);
  EXPECT_FALSE(mgr->clks.dtbclk_en);
  EXPECT_TRUE(mgr->clks.p_state_change_support);
  orv::dc_clocks a{}, b{};
  b.zstate_support = orv::DCN_ZSTATE_SUPPORT_ALLOW;
  EXPECT_FALSE(orv::dcn31_are_clock_states_equal(&a, &b));
  b = a;
  b.dtbclk_en = true;
  EXPECT_FALSE(orv::dcn31_are_clock_states_equal(&a, &b));
  b = a;
  b.dramclk_khz = 1;
  EXPECT_TRUE(orv::dcn31_are_clock_states_equal(&a, &b));
}

}  // namespace clk2xdcn31
