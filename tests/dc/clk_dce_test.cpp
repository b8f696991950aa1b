// The DCE clock managers over a fake video BIOS: construction from the
// BIOS tables, the display clock through the BIOS commands, the required
// clock state, the DP reference clock, and the display configuration handed
// to the power management.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dce/dce_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mutex.h"
#include "tests/dc/clk_fixture.h"

namespace clkdce {

struct Bios {
  orv::dc_bios bp{};
  orv::dc_vbios_funcs funcs{};
  orv::bios_integrated_info info{};
  std::vector<std::string> calls;
  orv::u32 ss_entries = 1;
  orv::bios_ss_info ss_gpu_pll{}, ss_dp{};
  orv::bios_parser_result ss_gpu_pll_rc = orv::BP_RESULT_OK;
  orv::u32 bypass_clk = 0;     // what program-clock reports in DFS bypass
  int dce_clock_delta = 0;     // set-DCE-clock answers the request plus this
};
Bios* g_bios = nullptr;

void install(Bios& b, orv::dc_context& ctx) {
  g_bios = &b;
  b.bp.funcs = &b.funcs;
  b.bp.ctx = &ctx;
  ctx.dc_bios = &b.bp;
  b.funcs.get_ss_entry_number = [](orv::dc_bios*, orv::as_signal_type s) {
    return s == orv::AS_SIGNAL_TYPE_GPU_PLL ? g_bios->ss_entries : 1u;
  };
  b.funcs.get_spread_spectrum_info = [](orv::dc_bios*, orv::as_signal_type s, orv::u32, orv::bios_ss_info* out) {
    g_bios->calls.push_back("ss " + std::to_string(s));
    if (s == orv::AS_SIGNAL_TYPE_GPU_PLL) {
      *out = g_bios->ss_gpu_pll;
      return g_bios->ss_gpu_pll_rc;
    }
    *out = g_bios->ss_dp;
    return orv::BP_RESULT_OK;
  };
  b.funcs.program_clock = [](orv::dc_bios*, orv::bios_pixel_clock_params* p) {
    g_bios->calls.push_back("program " + std::to_string(p->target_pixel_clock_100hz) + " pll " +
                            std::to_string(p->pll_id) + " flags " + std::to_string(p->flags));
    p->dfs_bypass_display_clock = g_bios->bypass_clk;
    return orv::BP_RESULT_OK;
  };
  b.funcs.set_dce_clock = [](orv::dc_bios*, orv::bios_dce_clock_params* p) {
    g_bios->calls.push_back("dce_clock " + std::to_string(p->clock_type) + " " +
                            std::to_string(p->target_clock_frequency) + " pll " + std::to_string(p->pll_id));
    if (p->clock_type == 0) p->target_clock_frequency += g_bios->dce_clock_delta;
    return orv::BP_RESULT_OK;
  };
}

class ClkDce : public dctest::DcMachineTest {
 protected:
  clkfix::Rig rig;
  Bios bios;
  orv::clk_mgr* mgr = nullptr;
  orv::clk_mgr_internal* in() { return orv::TO_CLK_MGR_INTERNAL(mgr); }

  void SetUp() override {
    DcMachineTest::SetUp();
    install(bios, rig.ctx);
    rig.pool.pp_smu = nullptr;
  }
  void TearDown() override {
    if (mgr) orv::dc_destroy_clk_mgr(mgr);
    g_bios = nullptr;
  }
  void create(orv::u32 family, orv::u32 rev = 1) {
    rig.ctx.asic_id.chip_family = family;
    rig.ctx.asic_id.hw_internal_rev = rev;
    if (mgr) orv::dc_destroy_clk_mgr(mgr);
    machine.run_program([&] { mgr = orv::dc_clk_mgr_create(&rig.ctx, nullptr, nullptr); });
    ASSERT_NE(mgr, nullptr);
    bios.calls.clear();
    rig.trace.clear();
  }
  std::string calls() const {
    std::string s;
    for (const std::string& c : bios.calls) s += (s.empty() ? "" : ", ") + c;
    return s;
  }
};

TEST_F(ClkDce, construction_takes_vco_states_bypass_and_spread_from_the_bios) {
  // Integrated info: VCO, display-clock levels (small ones ignored), DFS bypass.
  bios.bp.integrated_info = &bios.info;
  bios.info.dentist_vco_freq = 3200000;
  bios.info.disp_clk_voltage[0].max_supported_clk = 99999;
  bios.info.disp_clk_voltage[1].max_supported_clk = 400000;
  bios.info.disp_clk_voltage[3].max_supported_clk = 700000;
  bios.info.gpu_cap_info = 0x10;
  bios.ss_gpu_pll = {0, 500, 1000};
  create(120);
  EXPECT_EQ(mgr->dentist_vco_freq_khz, 3200000);
  EXPECT_EQ(in()->max_clks_by_state[1].display_clk_khz, 0);
  EXPECT_EQ(in()->max_clks_by_state[2].display_clk_khz, 400000);
  EXPECT_EQ(in()->max_clks_by_state[3].display_clk_khz, 600000);
  EXPECT_EQ(in()->max_clks_by_state[4].display_clk_khz, 700000);
  EXPECT_TRUE(in()->dfs_bypass_enabled);
  EXPECT_TRUE(in()->ss_on_dprefclk);
  EXPECT_EQ(in()->dprefclk_ss_percentage, 500);
  EXPECT_EQ(in()->max_clks_state, orv::DM_PP_CLOCKS_STATE_NOMINAL);   // no power management answered
  EXPECT_EQ(in()->cur_min_clks_state, orv::DM_PP_CLOCKS_STATE_INVALID);
  // A generation constructor replaces the table the base adjusted.
  create(135);
  EXPECT_EQ(in()->max_clks_by_state[4].display_clk_khz, 643000);
  EXPECT_EQ(in()->max_clks_by_state[1].pixel_clk_khz, 330000);

  // VCO fallbacks, bypass switched off by the debug option.
  rig.dc.debug.disable_dfs_bypass = true;
  bios.info.dentist_vco_freq = 0;
  bios.bp.fw_info.smu_gpu_pll_output_freq = 3000000;
  create(120);
  EXPECT_EQ(mgr->dentist_vco_freq_khz, 3000000);
  EXPECT_FALSE(in()->dfs_bypass_enabled);
  bios.bp.integrated_info = nullptr;
  bios.bp.fw_info.smu_gpu_pll_output_freq = 0;
  create(120);
  EXPECT_EQ(mgr->dentist_vco_freq_khz, 3600000);
  EXPECT_FALSE(in()->dfs_bypass_enabled);
}

TEST_F(ClkDce, spread_comes_from_the_gpu_pll_entry_or_else_the_dp_entry) {
  struct Case {
    orv::u32 entries;
    orv::bios_parser_result rc;
    orv::u32 pll_pct, dp_pct, dp_flags, dp_div;
    bool on;
    int pct, div;
    const char* reads;
  };
  const Case cases[] = {
      {1, orv::BP_RESULT_OK, 300, 700, 0, 100, true, 300, 1000, "ss 5"},
      {1, orv::BP_RESULT_OK, 0, 700, 0, 100, true, 700, 100, "ss 5, ss 4"},
      {1, orv::BP_RESULT_NORECORD, 300, 700, 0, 100, true, 700, 100, "ss 5, ss 4"},
      {1, orv::BP_RESULT_OK, 0, 700, orv::BIOS_SS_CENTRE_SPREAD, 100, true, 0, 100, "ss 5, ss 4"},
      {1, orv::BP_RESULT_OK, 0, 0, 0, 100, false, 0, 1000, "ss 5, ss 4"},
      {0, orv::BP_RESULT_OK, 300, 700, 0, 100, false, 0, 1000, ""},
  };
  for (const Case& c : cases) {
    bios.ss_entries = c.entries;
    bios.ss_gpu_pll_rc = c.rc;
    bios.ss_gpu_pll = {0, c.pll_pct, 1000};
    bios.ss_dp = {c.dp_flags, c.dp_pct, c.dp_div};
    rig.ctx.asic_id.chip_family = 120;
    orv::clk_mgr* m = nullptr;
    bios.calls.clear();
    machine.run_program([&] { m = orv::dc_clk_mgr_create(&rig.ctx, nullptr, nullptr); });
    auto* mi = orv::TO_CLK_MGR_INTERNAL(m);
    EXPECT_EQ(mi->ss_on_dprefclk, c.on) << c.pll_pct << " " << c.dp_pct;
    EXPECT_EQ(mi->dprefclk_ss_percentage, c.pct);
    EXPECT_EQ(mi->dprefclk_ss_divider, c.div);
    EXPECT_EQ(calls(), c.reads);
    orv::dc_destroy_clk_mgr(m);
  }
}

TEST_F(ClkDce, dp_reference_clock_per_generation) {
  // DCE base: 4 x VCO / divider(DID) from the DENTIST, then the spread.
  struct Case {
    orv::u32 did;
    int khz;
  };
  create(120);
  for (const Case c : {Case{0, 1800000}, Case{8, 1800000}, Case{24, 600000}, Case{127, 28125}}) {
    rig.regs[clkfix::r::mmDENTIST_DISPCLK_CNTL] = c.did << 24;
    int got = 0;
    machine.run_program([&] { got = mgr->funcs->get_dp_ref_clk_frequency(mgr); });
    EXPECT_EQ(got, c.khz) << c.did;
  }
  in()->ss_on_dprefclk = true;
  in()->dprefclk_ss_percentage = 500;
  rig.regs[clkfix::r::mmDENTIST_DISPCLK_CNTL] = 24u << 24;
  int got = 0;
  // A source other than the DENTIST is reported once and otherwise ignored.
  rig.regs[clkfix::r::mmDPREFCLK_CNTL] = 1;
  const std::string board = on_board([&] { got = mgr->funcs->get_dp_ref_clk_frequency(mgr); });
  EXPECT_EQ(got, 598500);
  EXPECT_NE(board.find("WARNING: at"), std::string::npos);
  // DCE 6: the firmware's display-engine PLL on Vezizu, the display clock elsewhere.
  bios.bp.fw_info.default_display_engine_pll_frequency = 540000;
  for (const orv::u32 rev : {5u, 40u}) {
    create(110, rev);
    mgr->clks.dispclk_khz = 352000;
    EXPECT_EQ(mgr->funcs->get_dp_ref_clk_frequency(mgr), rev == 5 ? 540000 : 352000);
  }
  // DCE 12: the fixed clock.
  create(141, 40);
  EXPECT_EQ(mgr->funcs->get_dp_ref_clk_frequency(mgr), 625000);
}

TEST_F(ClkDce, dce121_takes_the_xgmi_spread_only_when_linked_over_xgmi) {
  // The sequencer reads the memory controller's xGMI frame-buffer region;
  // only a non-zero region makes the clock manager ask the BIOS for the
  // xGMI spread.  Without a sequencer the base's spread stands.
  orv::dce_hwseq hws{};
  hws.ctx = &rig.ctx;
  bios.ss_dp = {0, 300, 1000};
  struct Case {
    bool with_hwseq;
    orv::u32 region;
    bool xgmi;
  };
  for (const Case c : {Case{false, 1, false}, Case{true, 0, false}, Case{true, 2, true}}) {
    rig.dc.hwseq = c.with_hwseq ? &hws : nullptr;
    rig.regs[0x5A4] = c.region;
    rig.ctx.asic_id.chip_family = 141;
    rig.ctx.asic_id.hw_internal_rev = 40;
    if (mgr) orv::dc_destroy_clk_mgr(mgr);
    bios.calls.clear();
    machine.run_program([&] { mgr = orv::dc_clk_mgr_create(&rig.ctx, nullptr, nullptr); });
    ASSERT_NE(mgr, nullptr);
    SCOPED_TRACE(std::to_string(c.with_hwseq) + " region " + std::to_string(c.region));
    EXPECT_EQ(in()->xgmi_enabled, c.xgmi);
    EXPECT_EQ(calls().find("ss 6") != std::string::npos, c.xgmi) << calls();
  }
  rig.dc.hwseq = nullptr;
}

TEST_F(ClkDce, required_state_is_the_lowest_that_carries_the_clocks) {
  create(130, 80);   // DCE 11.2 states: 389189/346672, 459000/400000, 667000/600000, 1132000/600000
  in()->max_clks_state = orv::DM_PP_CLOCKS_STATE_PERFORMANCE;
  rig.add_stream(0, orv::SIGNAL_TYPE_HDMI_TYPE_A);
  struct Case {
    int dispclk;
    orv::u32 pix_100hz, sym_khz;
    orv::signal_type sig;
    orv::dm_pp_clocks_state want;
  };
  const Case cases[] = {
      {300000, 1485000, 0, orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DM_PP_CLOCKS_STATE_ULTRA_LOW},
      {400000, 1485000, 0, orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DM_PP_CLOCKS_STATE_LOW},
      {300000, 5940000, 0, orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DM_PP_CLOCKS_STATE_NOMINAL},
      // Only the pixel clock above every state: the maximum state.
      {300000, 7000000, 0, orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DM_PP_CLOCKS_STATE_PERFORMANCE},
      // A display clock above every state: invalid.
      {1200000, 1485000, 0, orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DM_PP_CLOCKS_STATE_INVALID},
      // The symbol clock counts on DisplayPort only.
      {300000, 1485000, 540000, orv::SIGNAL_TYPE_DISPLAY_PORT, orv::DM_PP_CLOCKS_STATE_NOMINAL},
      {300000, 1485000, 540000, orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DM_PP_CLOCKS_STATE_ULTRA_LOW},
  };
  for (const Case& c : cases) {
    rig.state->bw_ctx.bw.dce.dispclk_khz = c.dispclk;
    rig.streams[0].signal = c.sig;
    rig.state->res_ctx.pipe_ctx[0].stream_res.pix_clk_params.requested_pix_clk_100hz = c.pix_100hz;
    rig.state->res_ctx.pipe_ctx[0].stream_res.pix_clk_params.requested_sym_clk = c.sym_khz;
    EXPECT_EQ(orv::dce_get_required_clocks_state(mgr, rig.state.get()), c.want) << c.dispclk << " " << c.pix_100hz;
  }
  // A pipe below another one (a split) is not a path of its own.
  rig.state->bw_ctx.bw.dce.dispclk_khz = 300000;
  rig.state->res_ctx.pipe_ctx[0].stream_res.pix_clk_params.requested_pix_clk_100hz = 1485000;
  rig.state->res_ctx.pipe_ctx[1].stream = &rig.streams[0];
  rig.state->res_ctx.pipe_ctx[1].top_pipe = &rig.state->res_ctx.pipe_ctx[0];
  rig.state->res_ctx.pipe_ctx[1].stream_res.pix_clk_params.requested_pix_clk_100hz = 9000000;
  EXPECT_EQ(orv::dce_get_required_clocks_state(mgr, rig.state.get()), orv::DM_PP_CLOCKS_STATE_ULTRA_LOW);
}

TEST_F(ClkDce, base_update_programs_the_display_clock_through_program_clock) {
  create(120);   // VCO 3.6 GHz: the DFS floor is 56250 kHz
  rig.state->bw_ctx.bw.dce.dispclk_khz = 500000;
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  EXPECT_EQ(calls(), "program 5750000 pll 6 flags 0");
  EXPECT_EQ(mgr->clks.dispclk_khz, 575000);
  EXPECT_EQ(rig.joined(), "psr_wait 82");
  // Equal: nothing; lower: only on the safe pass.
  struct Step {
    int dispclk;
    bool safe;
    const char* call;
  };
  const Step steps[] = {{500000, true, ""}, {400000, false, ""}, {400000, true, "program 4600000 pll 6 flags 0"},
                        {40000, true, "program 562500 pll 6 flags 0"}};
  for (const Step& s : steps) {
    bios.calls.clear();
    rig.state->bw_ctx.bw.dce.dispclk_khz = s.dispclk;
    machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), s.safe); });
    EXPECT_EQ(calls(), s.call) << s.dispclk;
  }
  // The result is the request as given, before the DFS floor.
  EXPECT_EQ(mgr->clks.dispclk_khz, 46000);
  // With DFS bypass active the BIOS's bypass clock is the result.
  in()->dfs_bypass_active = true;
  bios.bypass_clk = 480000;
  bios.calls.clear();
  int got = 0;
  machine.run_program([&] { got = orv::dce_set_clock(mgr, 500000); });
  EXPECT_EQ(calls(), "program 5000000 pll 6 flags 8");
  EXPECT_EQ(got, 480000);
  EXPECT_EQ(in()->dfs_bypass_disp_clk, 480000);
  // A request of 0 marks the nominal state.
  machine.run_program([&] { orv::dce_set_clock(mgr, 0); });
  EXPECT_EQ(in()->cur_min_clks_state, orv::DM_PP_CLOCKS_STATE_NOMINAL);
}

TEST_F(ClkDce, dce112_sets_display_and_dp_reference_clocks_through_set_dce_clock) {
  create(130, 80);   // VCO 3.6 GHz: floor 58064 kHz
  bios.dce_clock_delta = -1000;
  rig.state->bw_ctx.bw.dce.dispclk_khz = 400000;
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  EXPECT_EQ(calls(), "dce_clock 0 460000 pll 6, dce_clock 1 0 pll 6");
  EXPECT_EQ(mgr->clks.dispclk_khz, 459000);
  EXPECT_EQ(in()->dfs_bypass_disp_clk, 459000);
  EXPECT_EQ(rig.joined(), "psr_wait 65");
  // The same result again does not touch the wait loop; a request of 0 is
  // raised to the floor.
  rig.trace.clear();
  bios.calls.clear();
  machine.run_program([&] { orv::dce112_set_clock(mgr, 460000); });
  EXPECT_EQ(rig.joined(), "");
  machine.run_program([&] { orv::dce112_set_clock(mgr, 0); });
  EXPECT_EQ(calls(), "dce_clock 0 460000 pll 6, dce_clock 1 0 pll 6, dce_clock 0 58064 pll 6, dce_clock 1 0 pll 6");
  // FPGA emulation leaves the wait loop alone.
  rig.trace.clear();
  rig.ctx.dce_environment = orv::DCE_ENV_FPGA_MAXIMUS;
  machine.run_program([&] { orv::dce112_set_clock(mgr, 700000); });
  machine.run_program([&] { orv::dce112_set_dispclk(in(), 800000); });
  EXPECT_EQ(rig.joined(), "");
  rig.ctx.dce_environment = 0;
  // A BIOS without the command: the request stands as the result.
  bios.funcs.set_dce_clock = nullptr;
  bios.funcs.program_clock = nullptr;
  int got = 0;
  machine.run_program([&] { got = orv::dce112_set_clock(mgr, 500000); });
  EXPECT_EQ(got, 500000);
  machine.run_program([&] { got = orv::dce112_set_dispclk(in(), 510000); });
  EXPECT_EQ(got, 510000);
  machine.run_program([&] { got = orv::dce_set_clock(mgr, 520000); });
  EXPECT_EQ(got, 520000);
  install(bios, rig.ctx);
  // DCE 12 adds voltage requests and the PHY clock.
  create(141, 1);
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  rig.state->res_ctx.pipe_ctx[0].stream_res.pix_clk_params.requested_sym_clk = 270000;
  bios.dce_clock_delta = 0;
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  EXPECT_EQ(mgr->clks.dispclk_khz, 460000);
  EXPECT_EQ(mgr->clks.phyclk_khz, 270000);
}

TEST_F(ClkDce, display_configuration_reaches_the_power_management_when_it_changes) {
  // A device whose power management records the configurations it gets.
  auto* adev = new orv::zeduve_device{};
  adev->dpm_enabled = true;
  adev->asic_type = orv::CHIP_ZEDA10;
  orv::mutex_init(&adev->pm.lock, "&adev->pm.mutex");
  static int changes;
  changes = 0;
  orv::zeduve_pm_funcs pm{};
  pm.display_configuration_change = [](void*, const orv::zeduve_pp_display_configuration*) {
    changes++;
    return 0;
  };
  pm.dispatch_tasks = [](void*, orv::u32, orv::u32*) { return 0; };
  adev->pp_funcs = &pm;
  rig.ctx.driver_context = adev;
  create(130, 80);
  orv::dc_stream_state* s0 = rig.add_stream(2, orv::SIGNAL_TYPE_HDMI_TYPE_A);
  orv::dc_stream_state* s1 = rig.add_stream(4, orv::SIGNAL_TYPE_DISPLAY_PORT);
  rig.add_stream(5, orv::SIGNAL_TYPE_DISPLAY_PORT, /*dpms_off=*/true);
  for (orv::dc_stream_state* s : {s0, s1}) {
    s->timing.h_total = 2200;
    s->timing.v_total = 1125;
    s->timing.v_addressable = 1080;
    s->timing.pix_clk_100hz = 1485000;
    s->src.width = 1920;
    s->src.height = 1080;
    s->phy_pix_clk = 148500;
  }
  s1->adjust.v_total_min = 1100;   // a variable refresh range shortens the blank
  s1->adjust.v_total_max = 1400;
  rig.links[0].cur_link_settings.lane_count = orv::LANE_COUNT_FOUR;
  auto& bw = rig.state->bw_ctx.bw.dce;
  bw.dispclk_khz = 300000;
  bw.yclk_khz = 1600000;
  bw.sclk_khz = 500000;
  bw.sclk_deep_sleep_khz = 30000;
  bw.blackout_recovery_time_us = 12;
  bw.nbp_state_change_enable = true;
  rig.dc.sclk_lvls.num_levels = 3;
  rig.dc.sclk_lvls.clocks_in_khz[0] = 300000;
  rig.dc.sclk_lvls.clocks_in_khz[1] = 600000;
  rig.dc.sclk_lvls.clocks_in_khz[2] = 800000;
  rig.dc.sclk_lvls.clocks_in_khz[3] = 950000;   // beyond the count: never taken
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  const orv::dm_pp_display_configuration& cfg = rig.state->pp_display_cfg;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cfg.display_count, 2);
  EXPECT_EQ(cfg.disp_configs[0].pipe_idx, 2);
  EXPECT_EQ(cfg.disp_configs[1].pipe_idx, 4);
  EXPECT_EQ(cfg.disp_configs[0].v_refresh, 60u);
  EXPECT_EQ(cfg.disp_configs[0].src_width, 1920u);
  EXPECT_EQ(cfg.disp_configs[0].sym_clock, 148500u);
  EXPECT_EQ(cfg.disp_configs[1].lane_count, static_cast<orv::u32>(orv::LANE_COUNT_FOUR));
  EXPECT_EQ(cfg.crtc_index, 2);
  EXPECT_EQ(cfg.line_time_in_us, 14u);            // 2200 x 10000 / 1485000
  EXPECT_EQ(cfg.avail_mclk_switch_time_us, 296u);  // 2200 x (1100 - 1080) x 10000 / 1485000
  EXPECT_EQ(cfg.min_memory_clock_khz, 400000u);
  EXPECT_EQ(cfg.min_engine_clock_khz, 600000u);
  EXPECT_EQ(cfg.min_engine_clock_deep_sleep_khz, 30000u);
  EXPECT_EQ(cfg.min_dcfclock_khz, 0u);
  EXPECT_FALSE(cfg.nb_pstate_switch_disable);
  EXPECT_TRUE(cfg.cpu_cc6_disable);
  EXPECT_EQ(cfg.cpu_pstate_separation_time, 12u);
  EXPECT_EQ(cfg.disp_clk_khz, 345000u);
  // The same configuration as the current state's goes nowhere.
  rig.current->pp_display_cfg = cfg;
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  EXPECT_EQ(changes, 1);
  // No display: CRTC index and line time 0, no vblank limit.
  rig.state = std::make_unique<orv::dc_state>();
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), true); });
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(rig.state->pp_display_cfg.display_count, 0);
  EXPECT_EQ(rig.state->pp_display_cfg.crtc_index, 0);
  EXPECT_EQ(rig.state->pp_display_cfg.avail_mclk_switch_time_us, 0xFFFFFFFFu);
  // An engine clock above every level takes the highest, once with a warning.
  rig.state->bw_ctx.bw.dce.sclk_khz = 900000;
  const std::string board = on_board([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), true); });
  EXPECT_EQ(rig.state->pp_display_cfg.min_engine_clock_khz, 800000u);
  EXPECT_NE(board.find("WARNING: at"), std::string::npos);
  rig.ctx.driver_context = nullptr;
  delete adev;
  // HBM halves the multiplier.
  orv::bw_calcs_vbios vbios{};
  vbios.memory_type = orv::bw_def_hbm;
  rig.dc.bw_vbios = &vbios;
  rig.state->bw_ctx.bw.dce.yclk_khz = 1000000;
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), true); });
  EXPECT_EQ(rig.state->pp_display_cfg.min_memory_clock_khz, 500000u);
  rig.dc.bw_vbios = nullptr;
  // DCE 11.0 writes the clock it set back into the state.
  create(135);
  rig.state->bw_ctx.bw.dce.dispclk_khz = 300000;
  machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  EXPECT_EQ(rig.state->bw_ctx.bw.dce.dispclk_khz, 345000);
  EXPECT_EQ(mgr->clks.dispclk_khz, 345000);
}

}  // namespace clkdce
