// The DCN 2.1 clock manager: its construction messages and SMU version
// gates, the watermark table it picks, the bandwidth parameters from the
// power bridge's DPM table, the display-off state and the order of the
// DCF, display and DPP clock requests around the DTOs.
#include <gtest/gtest.h>

#include "tests/dc/clk_dcn2x3x_fixture.h"

namespace clk2xdcn21 {

using clk2x::Gen;
namespace r = orv::regs::clk;

// Adds a scripted SMU to the shared rig. The answers are read from the two members when a message
// arrives, so a test has to set them before build() or make(), as construction asks for both.
class ClkDcn21 : public clk2x::ClkRigTest {
 protected:
  // This is the highest version limit these tests use, so by default none of the version gates
  // holds a message back.
  orv::u32 smu_version = 0x373300;
  orv::u32 retraining_disabled = 0;

  void SetUp() override {
    ClkRigTest::SetUp();
    // Message 2 asks for the version and message 15 for the retraining setting. The other messages
    // get their own parameter back, which means the SMU grants exactly the MHz it was asked for.
    rig.reply = [this](orv::u32 id, orv::u32 p) {
      if (id == 2) return smu_version;
      if (id == 15) return retraining_disabled;
      return p;
    };
  }
  void make() {
    build(Gen::dcn21);
    init();
  }
};

TEST_F(ClkDcn21, construction_asks_version_and_retraining_then_powers_down_the_48mhz_clock) {
  struct Case {
    orv::u32 version;
    bool disable_48mhz;
    const char* messages;
  };
  // A trace entry is the message id followed by its parameter. Message 13 needs version 0x371500,
  // and 0x3714FF is one below it. Its parameter is 1 by default and 0 when the option forbids
  // powering down the 48 MHz clock.
  const Case cases[] = {
      {0x373300, false, "smu 2 0, smu 15 1, smu 13 1"},
      {0x371500, true, "smu 2 0, smu 15 1, smu 13 0"},
      {0x3714FF, false, "smu 2 0, smu 15 1"},   // too old for message 13
  };
  for (const Case& c : cases) {
    smu_version = c.version;
    rig.dc.debug.disable_48mhz_pwrdwn = c.disable_48mhz;
    // Set again for each row, because construction with version 0x373300 or later clears it.
    rig.dc.debug.min_disp_clk_khz = 300000;
    build(Gen::dcn21);
    EXPECT_EQ(rig.smu(), c.messages) << std::hex << c.version;
    EXPECT_EQ(in()->smu_ver, static_cast<int>(c.version));
    // Newer firmware keeps the display clock's floor itself.
    EXPECT_EQ(rig.dc.debug.min_disp_clk_khz, c.version >= 0x373300 ? 0u : 300000u) << std::hex << c.version;
    EXPECT_EQ(in()->dfs_ref_freq_khz, 48000u);
    EXPECT_EQ(mgr->dprefclk_khz, 600000);
    EXPECT_EQ(mgr->bw_params, &orv::vz_bw_params);
  }
  // FPGA emulation: only the version, the emulator's update and VCO.
  rig.ctx.dce_environment = orv::DCE_ENV_FPGA_MAXIMUS;
  build(Gen::dcn21);
  EXPECT_EQ(rig.smu(), "smu 2 0");
  EXPECT_EQ(mgr->funcs->update_clocks, orv::dcn2_update_clocks_fpga);
  EXPECT_EQ(mgr->dentist_vco_freq_khz, 3600000);
}

TEST_F(ClkDcn21, watermark_table_follows_memory_type_chip_and_retraining) {
  struct Case {
    orv::u32 vram;
    orv::u32 rev;
    bool single_rank;
    orv::u32 retraining_disabled;
    double a_exit, a_enter_exit, b_exit, d_exit, pstate;
  };
  // For DDR4 the newer chip revisions decide first, then the single-rank option, then the plain
  // table; 160 and 161 sit on the two sides of the revision limit. For LPDDR4 disabled retraining
  // is looked at before the revision, so revision 161 gets 8.32 instead of 5.32.
  const Case cases[] = {
      {26, 161, false, 0, 7.09, 8.14, 10.12, 10.12, 11.72},     // DDR4, Rezad Adiduzi
      {26, 254, false, 0, 7.09, 8.14, 10.12, 10.12, 11.72},
      {26, 145, true, 0, 13.9, 14.8, 13.9, 13.9, 11.72},        // single-rank DIMM
      {26, 160, false, 0, 11.9, 12.8, 13.18, 13.18, 11.72},     // DDR4
      {26, 161, true, 0, 7.09, 8.14, 10.12, 10.12, 11.72},      // the chip wins over the DIMM
      {30, 161, false, 1, 8.32, 9.38, 9.82, 9.748, 11.65333},   // LPDDR4 without retraining
      {30, 161, false, 0, 5.32, 6.38, 9.82, 9.748, 11.65333},   // LPDDR4, Rezad Adiduzi
      {30, 145, false, 0, 7.32, 8.38, 9.82, 9.748, 11.65333},   // LPDDR4, Vazezi
  };
  // Without this callback there is no DPM table, so the clock rows keep their static values and
  // just the choice of watermarks varies.
  rig.pp3.v3.get_dpm_clock_table = nullptr;
  for (const Case& c : cases) {
    rig.info.memory_type = static_cast<orv::u8>(c.vram);
    rev = c.rev;
    rig.dc.config.is_single_rank_dimm = c.single_rank;
    retraining_disabled = c.retraining_disabled;
    build(Gen::dcn21);
    const auto& wm = mgr->bw_params->wm_table;
    EXPECT_EQ(in()->periodic_retraining_disabled, c.retraining_disabled != 0);
    EXPECT_DOUBLE_EQ(wm[0].sr_exit_time_us, c.a_exit) << c.vram << "/" << c.rev;
    EXPECT_DOUBLE_EQ(wm[0].sr_enter_plus_exit_time_us, c.a_enter_exit) << c.vram << "/" << c.rev;
    EXPECT_DOUBLE_EQ(wm[1].sr_exit_time_us, c.b_exit) << c.vram << "/" << c.rev;
    EXPECT_DOUBLE_EQ(wm[3].sr_exit_time_us, c.d_exit) << c.vram << "/" << c.rev;
    // P-state latency depends on the memory type alone in these rows and is the same in all four
    // sets.
    for (int i = 0; i < 4; i++) {
      EXPECT_DOUBLE_EQ(wm[i].pstate_latency_us, c.pstate);
      EXPECT_TRUE(wm[i].valid);
      EXPECT_EQ(wm[i].wm_inst, static_cast<orv::u32>(i));
    }
    // The static clock rows stay without a DPM table.
    EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 4u);
    EXPECT_EQ(mgr->bw_params->clk_table.entries[3].fclk_mhz, 1333u);
  }
}

TEST_F(ClkDcn21, dpm_table_becomes_ascending_clock_rows) {
  struct Case {
    int top_levels;        // fabric levels with clock and voltage
    orv::u32 vram;
    orv::pp_smu_status status;
    bool asymmetric;
    orv::u32 rows;
    bool d_retraining;
  };
  // In order: a full table, a short one, a short one with LPDDR4, asymmetric memory, a failed
  // query and an empty table. The last two must fall back to four static rows even though earlier
  // builds filled the same parameters.
  const Case cases[] = {
      {4, 26, orv::PP_SMU_RESULT_OK, false, 4, false},
      {2, 26, orv::PP_SMU_RESULT_OK, false, 2, false},
      {2, 30, orv::PP_SMU_RESULT_OK, false, 2, true},
      {4, 30, orv::PP_SMU_RESULT_OK, true, 4, true},
      {4, 26, orv::PP_SMU_RESULT_FAIL, false, 4, false},   // the static table stays
      {0, 26, orv::PP_SMU_RESULT_OK, false, 4, false},     // no level: the static table stays
  };
  for (const Case& c : cases) {
    rig.apu_table = {};
    for (int i = 0; i < c.top_levels; i++) {
      // Level i runs the fabric at 400 + 400 * i MHz and voltage 800 + 50 * i. Levels from
      // top_levels on stay zero, which marks them as unused.
      rig.apu_table.fclocks[i] = {static_cast<orv::u32>(400 + 400 * i), static_cast<orv::u32>(800 + 50 * i)};
      rig.apu_table.mem_clocks[i] = {static_cast<orv::u32>(1000 + i), 0};
    }
    // DCF and SoC levels by voltage, in another order; level 7 matches none.
    for (int i = 0; i < 8; i++) {
      // Voltages run backwards here, index 0 at 950 and index 3 at 800, so matching by index
      // instead of by voltage would give wrong clocks. Fabric level 1 at 850 finds index 2, hence
      // DCF 302 and SoC 202.
      rig.apu_table.dcef_clocks[i] = {static_cast<orv::u32>(300 + i), static_cast<orv::u32>(800 + 50 * (3 - i))};
      rig.apu_table.soc_clocks[i] = {static_cast<orv::u32>(200 + i), static_cast<orv::u32>(800 + 50 * (3 - i))};
    }
    rig.apu_table_status = c.status;
    rig.info.memory_type = static_cast<orv::u8>(c.vram);
    rig.info.uma_channel_number = 2;
    rig.dc.config.is_asymmetric_memory = c.asymmetric;
    build(Gen::dcn21);
    const orv::clk_bw_params* bw = mgr->bw_params;
    const std::string what = std::to_string(c.top_levels) + " levels vram " + std::to_string(c.vram);
    ASSERT_EQ(bw->clk_table.num_entries, c.rows) << what;
    const bool populated = c.status == orv::PP_SMU_RESULT_OK && c.top_levels > 0;
    if (!populated) {
      EXPECT_EQ(bw->clk_table.entries[0].dcfclk_mhz, 400u) << what;
      EXPECT_EQ(bw->vram_type, 26u) << what;
      continue;
    }
    for (orv::u32 i = 0; i < c.rows; i++) {
      // Rows are filled from the top level down: with four levels row 0 takes level 3 (1600 MHz at
      // 950) and row 3 takes level 0 (400 MHz at 800).
      const int level = c.top_levels - 1 - static_cast<int>(i);
      const auto& row = bw->clk_table.entries[i];
      EXPECT_EQ(row.fclk_mhz, static_cast<orv::u32>(400 + 400 * level)) << what << " row " << i;
      EXPECT_EQ(row.memclk_mhz, static_cast<orv::u32>(1000 + level)) << what;
      EXPECT_EQ(row.voltage, static_cast<orv::u32>(800 + 50 * level)) << what;
      EXPECT_EQ(row.dcfclk_mhz, static_cast<orv::u32>(300 + 3 - level)) << what;
      EXPECT_EQ(row.socclk_mhz, static_cast<orv::u32>(200 + 3 - level)) << what;
    }
    EXPECT_EQ(bw->vram_type, c.vram);
    // The asymmetric option brings the two channels the firmware info reports down to one.
    EXPECT_EQ(bw->num_channels, c.asymmetric ? 1u : 2u);
    for (orv::u32 i = 0; i < 4; i++) {
      // With LPDDR4 the last watermark set is reserved for retraining. It stays valid even when
      // the table has fewer rows: two levels give valid sets 0, 1 and 3.
      const bool retraining = c.d_retraining && i == 3;
      EXPECT_EQ(bw->wm_table[i].valid, i < c.rows || retraining) << what << " wm " << i;
      EXPECT_EQ(bw->wm_table[i].wm_type, retraining ? orv::WM_TYPE_RETRAINING : orv::WM_TYPE_PSTATE_CHG) << what;
    }
  }
  // A power bridge of another version is not asked.
  rig.apu_table = {};
  // A usable level that would show up as 1600 MHz in row 0 if the table were read in spite of the
  // version.
  rig.apu_table.fclocks[0] = {1600, 900};
  rig.apu_table_status = orv::PP_SMU_RESULT_OK;
  rig.pp3.ctx.ver = orv::PP_SMU_VER_2;
  build(Gen::dcn21);
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 4u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].fclk_mhz, 400u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].memclk_mhz, 800u);
  rig.pp3.ctx.ver = orv::PP_SMU_VER_3;
  // A voltage no DCF level runs at gives a DCF clock of 0.
  rig.apu_table = {};
  // The cleared table has no DCF level at 777, so the lookup finds nothing. The row is still kept.
  rig.apu_table.fclocks[0] = {400, 777};
  rig.apu_table_status = orv::PP_SMU_RESULT_OK;
  build(Gen::dcn21);
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 1u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dcfclk_mhz, 0u);
  // A fabric level with a clock but no voltage, or a voltage but no clock,
  // is not the top level.
  rig.apu_table = {};
  rig.apu_table.fclocks[0] = {400, 800};
  rig.apu_table.fclocks[1] = {800, 0};
  rig.apu_table.fclocks[2] = {0, 900};
  rig.apu_table_status = orv::PP_SMU_RESULT_OK;
  build(Gen::dcn21);
  // Clock and voltage must both be non-zero, so levels 1 and 2 are passed over. Level 0 is the top
  // one and gives a single row.
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 1u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].fclk_mhz, 400u);
}

TEST_F(ClkDcn21, lowering_pass_without_displays_sends_low_power_once_and_raising_returns) {
  make();
  update(true);
  // Searching backwards from position 0 tests for a prefix: message 12 has to be the first one of
  // the update. Parameter 0 means low power and 1 means mission mode.
  EXPECT_EQ(rig.smu().rfind("smu 12 0", 0), 0u) << rig.smu();
  EXPECT_EQ(mgr->clks.pwr_state, orv::DCN_PWR_STATE_LOW_POWER);
  update(true);
  EXPECT_EQ(rig.smu().find("smu 12"), std::string::npos) << "low power is sent once";
  update(false);
  // The return to mission mode comes before any other request of the raising pass.
  EXPECT_EQ(rig.smu().rfind("smu 12 1", 0), 0u) << rig.smu();
  EXPECT_EQ(mgr->clks.pwr_state, orv::DCN_PWR_STATE_MISSION_MODE);
  update(false);
  EXPECT_EQ(rig.smu().find("smu 12"), std::string::npos);

  // An HDMI stream whose link is not up keeps mission mode; so does the
  // option that keeps the 48 MHz clock.
  rig.add_stream(0, orv::SIGNAL_TYPE_HDMI_TYPE_A);
  update(true);
  EXPECT_EQ(rig.smu().find("smu 12"), std::string::npos);
  // The new state has no stream, so from here on the option alone keeps mission mode.
  rig.state = std::make_unique<orv::dc_state>();
  rig.dc.debug.disable_48mhz_pwrdwn = true;
  update(true);
  EXPECT_EQ(rig.smu().find("smu 12"), std::string::npos);
  rig.dc.debug.disable_48mhz_pwrdwn = false;
  update(true);
  EXPECT_EQ(rig.smu().rfind("smu 12 0", 0), 0u) << rig.smu();
  machine.run_program([&] { mgr->funcs->set_low_power_state(mgr); });
  EXPECT_EQ(mgr->clks.pwr_state, orv::DCN_PWR_STATE_LOW_POWER);
}

TEST_F(ClkDcn21, clocks_go_dcf_first_then_display_then_dpp_around_the_dtos) {
  make();
  rig.dc.debug.disable_48mhz_pwrdwn = true;   // no display-off step in between
  // Without this the raising pass would start with message 12, as the power state is unknown after
  // init.
  mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
  for (int i = 0; i < 2; i++) rig.state->res_ctx.pipe_ctx[i].plane_res.bw.dppclk_khz = 300000;
  rig.pool.pipe_count = 2;
  auto& w = rig.want();
  w.dcfclk_khz = 400000;
  // Rounded up to whole MHz: 8001 kHz is sent as 9.
  w.dcfclk_deep_sleep_khz = 8001;
  w.dispclk_khz = 600000;
  w.dppclk_khz = 300000;
  rig.smu_reply = 0;
  update(false);
  // Messages 8, 9, 4 and 7 carry the DCF, deep-sleep, display and DPP clocks. Pipe 0 drives DTO 5
  // and pipe 1 DTO 4 in this rig, so a DTO number is not the pipe index. The PSR wait, 600 / 7 =
  // 85, is written twice: right after the display clock request and at the end of the update.
  EXPECT_EQ(rig.joined(),
            "smu 8 400, smu 9 9, smu 4 600, psr_wait 85, smu 7 300, ref_dppclk 300000, dto 5 300000, dto 4 300000, "
            "psr_wait 85");
  // The actual clocks are what the SMU answered, in kHz; here it echoes the request.
  EXPECT_EQ(mgr->clks.actual_dispclk_khz, 600000);
  EXPECT_EQ(mgr->clks.actual_dppclk_khz, 300000);

  // Lowering the DPP clock: the DTOs fall first against the new clock,
  // then the SMU, then the DTOs again against what the SMU gave.
  w.dppclk_khz = 200000;
  for (int i = 0; i < 2; i++) rig.state->res_ctx.pipe_ctx[i].plane_res.bw.dppclk_khz = 200000;
  update(true);
  EXPECT_EQ(rig.hw(), "ref_dppclk 200000, dto 5 200000, dto 4 200000, ref_dppclk 200000, dto 5 200000, dto 4 200000");
  EXPECT_EQ(rig.smu(), "smu 7 200");

  // On the raising pass a lower DPP clock waits; the DTOs only rise.
  w.dppclk_khz = 100000;
  rig.state->res_ctx.pipe_ctx[0].plane_res.bw.dppclk_khz = 100000;
  rig.state->res_ctx.pipe_ctx[1].plane_res.bw.dppclk_khz = 250000;
  rig.dccg_pipe_khz[0] = rig.dccg_pipe_khz[1] = 200000;
  update(false);
  // Pipe 1 rises from 200 to 250 MHz, while pipe 0 keeps 200 MHz though it wants 100. The
  // reference stays at the cached DPP clock, and no SMU message goes out.
  EXPECT_EQ(rig.joined(), "ref_dppclk 200000, dto 4 250000");
}

TEST_F(ClkDcn21, dpp_and_display_clock_floors) {
  struct Case {
    int dpp, disp;
    const char* messages;   // from cur 400 MHz display, 200 MHz DPP
  };
  // The lowering pass lets a clock rise too, so the first row moves the display from 400 to 600
  // MHz and the DPP clock from 200 down to its floor in one update. A zero in either clock holds
  // both of them back.
  const Case cases[] = {
      {50000, 600000, "smu 4 600, smu 7 100"},   // below 100 MHz: 100 MHz
      {1, 400000, "smu 7 100"},
      {0, 600000, ""},                           // no DPP clock: both stay
      {300000, 0, ""},                           // no display clock: both stay
      {100000, 400000, "smu 7 100"},
  };
  for (const Case& c : cases) {
    // A new manager per row, so the clocks set by the previous row do not carry over.
    make();
    rig.dc.debug.disable_48mhz_pwrdwn = true;
    mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
    mgr->clks.dispclk_khz = 400000;
    mgr->clks.dppclk_khz = 200000;
    rig.want().dppclk_khz = c.dpp;
    rig.want().dispclk_khz = c.disp;
    update(true);
    EXPECT_EQ(rig.smu(), c.messages) << c.dpp << "/" << c.disp;
  }
}

TEST_F(ClkDcn21, old_smu_gets_no_dcf_messages_but_the_cache_moves) {
  // One below 0x370C00, the first version that gets the DCF clock messages.
  smu_version = 0x370BFF;
  make();
  mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
  rig.want().dcfclk_khz = 500000;
  rig.want().dcfclk_deep_sleep_khz = 300000;
  update(false);
  EXPECT_EQ(rig.smu().find("smu 8"), std::string::npos);
  EXPECT_EQ(rig.smu().find("smu 9"), std::string::npos);
  EXPECT_EQ(mgr->clks.dcfclk_khz, 500000);
  EXPECT_EQ(mgr->clks.dcfclk_deep_sleep_khz, 300000);
  int got = 0, got_ds = 0;
  // Called directly, the two request functions report the refusal as -1. The update above still
  // put the wanted clocks into its cache, not this value.
  machine.run_program([&] {
    got = orv::vz_vbios_smu_set_hard_min_dcfclk(in(), 500000);
    got_ds = orv::vz_vbios_smu_set_min_deep_sleep_dcfclk(in(), 500000);
  });
  EXPECT_EQ(got, -1);
  EXPECT_EQ(got_ds, -1);
  smu_version = 0x370C00;
  // The new manager starts with an empty cache, so the same wanted clocks count as a rise again
  // and both messages go out at the limit version.
  make();
  mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
  update(false);
  EXPECT_EQ(rig.smu().substr(0, 20), "smu 8 500, smu 9 300");
}

TEST_F(ClkDcn21, watermark_ranges_go_to_the_power_bridge) {
  // Keeps the static clock rows, whose DCF clocks are the four limits listed below.
  rig.pp3.v3.get_dpm_clock_table = nullptr;
  make();
  machine.run_program([&] { mgr->funcs->notify_wm_ranges(mgr); });
  const orv::pp_smu_wm_range_sets& s = rig.wm_sent;
  ASSERT_EQ(s.num_reader_wm_sets, 4u);
  const orv::u16 dcf[] = {400, 483, 602, 738};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(s.reader_wm_sets[i].wm_inst, i);
    EXPECT_EQ(s.reader_wm_sets[i].min_fill_clk_mhz, 0);
    EXPECT_EQ(s.reader_wm_sets[i].max_fill_clk_mhz, 0xFFFF);
    // The ranges join without a gap or overlap: 0 to 400, 401 to 483, 484 to 602, then 603 up to
    // the 16-bit maximum. A DCF clock above the last row therefore still finds a set.
    EXPECT_EQ(s.reader_wm_sets[i].min_drain_clk_mhz, i == 0 ? 0 : dcf[i - 1] + 1);
    EXPECT_EQ(s.reader_wm_sets[i].max_drain_clk_mhz, i == 3 ? 0xFFFF : dcf[i]);
  }
  // A single writer set covers the whole range.
  ASSERT_EQ(s.num_writer_wm_sets, 1u);
  EXPECT_EQ(s.writer_wm_sets[0].max_fill_clk_mhz, 0xFFFF);
  EXPECT_EQ(s.writer_wm_sets[0].max_drain_clk_mhz, 0xFFFF);
  // The option disabling power-library ranges sends nothing.
  rig.trace.clear();
  rig.dc.debug.disable_pplib_wm_range = true;
  machine.run_program([&] { mgr->funcs->notify_wm_ranges(mgr); });
  EXPECT_EQ(rig.joined(), "");
}

TEST_F(ClkDcn21, phy_clock_request_follows_the_fastest_link_and_other_messages) {
  make();
  rig.links[0].cur_link_settings.link_rate = orv::LINK_RATE_HIGH2;
  rig.links[1].cur_link_settings.link_rate = orv::LINK_RATE_HIGH3;
  rig.trace.clear();
  machine.run_program([&] {
    mgr->funcs->notify_link_rate_change(mgr, &rig.links[0]);
    mgr->funcs->notify_link_rate_change(mgr, &rig.links[1]);
    mgr->funcs->notify_link_rate_change(mgr, &rig.links[1]);   // unchanged: nothing
    mgr->funcs->enable_pme_wa(mgr);
  });
  // Message 10 carries the highest link clock and is sent when that maximum changes. Message 14 is
  // the PME work-around.
  EXPECT_EQ(rig.smu(), "smu 10 540, smu 10 810, smu 14 0");
  EXPECT_EQ(mgr->clks.phyclk_khz, 810000);
  orv::dc_clocks a{}, b{};
  EXPECT_TRUE(orv::vz_are_clock_states_equal(&a, &b));
  for (int field = 0; field < 4; field++) {
    b = a;
    // The pointers lead into b, so resetting b at the top of the loop leaves exactly one field
    // different in each round.
    int* f[] = {&b.dispclk_khz, &b.dppclk_khz, &b.dcfclk_khz, &b.dcfclk_deep_sleep_khz};
    *f[field] = 1;
    EXPECT_FALSE(orv::vz_are_clock_states_equal(&a, &b)) << field;
  }
  b = a;
  // The SoC clock does not count in this comparison, unlike in the DCN 2.0 one.
  b.socclk_khz = 5;
  EXPECT_TRUE(orv::vz_are_clock_states_equal(&a, &b));
  // None of the calls in this test is an update, so the power state is still the one init left.
  EXPECT_EQ(mgr->clks.pwr_state, orv::DCN_PWR_STATE_UNKNOWN);
}

TEST_F(ClkDcn21, set_dispclk_moves_the_psr_wait_loop_only_for_a_new_clock_on_hardware) {
  struct Case {
    orv::u32 env;
    bool dmcu_ready;
    orv::u32 reply;
    const char* trace;
  };
  // 600001 kHz is rounded up to 601 MHz. The wait loop follows the SMU's answer and not the
  // request: 700 / 7 = 100. It is left alone when the DMCU is not ready, under emulation, and when
  // the answer equals the clock remembered from before.
  const Case cases[] = {
      {orv::DCE_ENV_PRODUCTION_DRV, true, 700, "smu 4 601, psr_wait 100"},
      {orv::DCE_ENV_PRODUCTION_DRV, false, 700, "smu 4 601"},
      {orv::DCE_ENV_FPGA_MAXIMUS, true, 700, "smu 4 601"},
      {orv::DCE_ENV_PRODUCTION_DRV, true, 0, "smu 4 601"},   // what the DFS bypass last gave (0)
  };
  for (const Case& c : cases) {
    rig.ctx.dce_environment = orv::DCE_ENV_PRODUCTION_DRV;
    build(Gen::dcn21);
    // Changed after the build, so all rows use a manager made for production and only the display
    // clock call sees the emulator.
    rig.ctx.dce_environment = c.env;
    rig.dmcu_ready = c.dmcu_ready;
    // Just the answer to the display clock message varies; the other messages get their parameter
    // back.
    rig.reply = [&](orv::u32 id, orv::u32 p) { return id == 4 ? c.reply : p; };
    rig.trace.clear();
    int got = 0;
    machine.run_program([&] { got = orv::vz_vbios_smu_set_dispclk(in(), 600001); });
    EXPECT_EQ(rig.joined(), c.trace) << c.env << " " << c.dmcu_ready << " " << c.reply;
    // The answer comes in MHz and is returned in kHz, 700 as 700000, even when the wait loop was
    // not written.
    EXPECT_EQ(got, static_cast<int>(c.reply) * 1000);
  }
}

}  // namespace clk2xdcn21
