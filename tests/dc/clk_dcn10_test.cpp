// The DCN 1.0 clock manager: the SMU's display mailbox, the display-clock
// ramp with DPP division, and the order of the power bridge's minimum-clock
// requests around it.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn10/dcn10_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "tests/dc/clk_fixture.h"

namespace clkdcn10 {

class ClkDcn10 : public dctest::DcMachineTest {
 protected:
  clkfix::Rig rig;
  orv::pp_smu_funcs v1{};
  orv::dpp dpps[2]{};
  orv::dpp_funcs dpp_funcs{};
  orv::dc_plane_state planes[2]{};
  orv::clk_mgr* mgr = nullptr;
  orv::clk_mgr_internal* in() { return orv::TO_CLK_MGR_INTERNAL(mgr); }

  void SetUp() override {
    DcMachineTest::SetUp();
    v1.ctx.ver = orv::PP_SMU_VER_1;
    v1.v1.set_display_count = [](orv::pp_smu*, int n) { clkfix::Rig::note("display_count " + std::to_string(n)); };
    v1.v1.set_hard_min_fclk = [](orv::pp_smu*, int m) { clkfix::Rig::note("fclk " + std::to_string(m)); };
    v1.v1.set_hard_min_dcfclk = [](orv::pp_smu*, int m) { clkfix::Rig::note("dcfclk " + std::to_string(m)); };
    v1.v1.set_min_deep_sleep_dcfclk = [](orv::pp_smu*, int m) { clkfix::Rig::note("ds " + std::to_string(m)); };
    v1.v1.set_pme_workaround = [](orv::pp_smu*) { clkfix::Rig::note("pme"); };
    dpp_funcs.dpp_dppclk_control = [](orv::dpp* d, bool div, bool en) {
      clkfix::g_rig->trace.push_back("dpp " + std::to_string(d->inst) + (div ? " half" : " full") + (en ? " on" : " off"));
    };
    for (int i = 0; i < 2; i++) {
      dpps[i].funcs = &dpp_funcs;
      dpps[i].inst = i;
    }
    rig.ctx.asic_id.chip_family = 142;
    rig.ctx.asic_id.hw_internal_rev = 1;
    machine.run_program([&] { mgr = orv::dc_clk_mgr_create(&rig.ctx, &v1, nullptr); });
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override { orv::dc_destroy_clk_mgr(mgr); }
  // Pipe i of the current state shows a plane on DPP i.
  void plane_on(int i) {
    rig.current->res_ctx.pipe_ctx[i].plane_state = &planes[i];
    rig.current->res_ctx.pipe_ctx[i].plane_res.dpp = &dpps[i];
  }
  void update(bool safe_to_lower) {
    rig.trace.clear();
    machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), safe_to_lower); });
  }
};

TEST_F(ClkDcn10, mailbox_writes_response_parameter_message_and_waits_for_the_reply) {
  struct Case {
    int busy_reads;
    orv::u32 result;
    orv::u32 reply;
    bool warns;
  };
  // The warning is one-shot: only the first failing transaction shows it.
  const Case cases[] = {{0, 1, 0, false}, {5, 1, 777, false}, {0, 0xFE, 0, true}, {2000, 1, 0, false}};
  for (const Case& c : cases) {
    rig.smu_busy_reads = c.busy_reads;
    rig.smu_result = c.result;
    rig.smu_reply = c.reply;
    rig.trace.clear();
    orv::u32 got = 0;
    const std::string board = on_board([&] { got = orv::dd1_vbios_smu_send_msg_with_param(in(), 4, 600); });
    EXPECT_EQ(rig.joined(), "smu 4 600");
    EXPECT_EQ(got, c.reply ? c.reply : 600u) << c.busy_reads;
    // The reply reads stop at the first non-busy one, after at most 1001.
    EXPECT_EQ(rig.smu_busy_reads, c.busy_reads > 1001 ? c.busy_reads - 1001 : 0);
    if (c.warns) EXPECT_NE(board.find("WARNING: at"), std::string::npos) << c.result;
  }
  // The response register is cleared before the parameter and the message go out.
  EXPECT_EQ(rig.regs[clkfix::r::mmMP1_SMN_C2PMSG_91], 1u);
}

TEST_F(ClkDcn10, set_dispclk_rounds_up_and_moves_the_psr_wait_loop) {
  rig.smu_reply = 601;
  int got = 0;
  machine.run_program([&] { got = orv::dd1_vbios_smu_set_dispclk(in(), 600001); });
  EXPECT_EQ(got, 601000);
  EXPECT_EQ(rig.joined(), "smu 4 601, psr_wait 85");
  rig.trace.clear();
  rig.dmcu_ready = false;
  machine.run_program([&] { orv::dd1_vbios_smu_set_dispclk(in(), 500000); });
  EXPECT_EQ(rig.joined(), "smu 4 500");
  rig.trace.clear();
  rig.smu_reply = 0;
  machine.run_program([&] { got = orv::dd1_vbios_smu_set_dprefclk(in()); });
  EXPECT_EQ(rig.joined(), "smu 5 600");
  EXPECT_EQ(got, 600000);
}

TEST_F(ClkDcn10, an_unchanged_display_clock_is_programmed_again) {
  plane_on(0);
  mgr->clks.dispclk_khz = 400000;
  mgr->clks.dppclk_khz = 400000;
  auto& w = rig.want();
  w.dispclk_khz = 400000;
  w.dppclk_khz = 400000;
  w.max_supported_dppclk_khz = 600000;
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  update(false);
  // The DP reference clock goes through the video BIOS, which this rig has not.
  EXPECT_EQ(rig.joined(), "display_count 1, smu 4 400, psr_wait 57, dpp 0 full on, fclk 0, dcfclk 0, ds 0");
  machine.run_program([&] { mgr->funcs->enable_pme_wa(mgr); });
  EXPECT_EQ(rig.trace.back(), "pme");
}

TEST_F(ClkDcn10, raising_past_the_dpp_limit_stops_at_the_limit_first) {
  plane_on(0);
  plane_on(1);
  mgr->clks.dispclk_khz = 500000;
  mgr->clks.dppclk_khz = 500000;
  auto& w = rig.want();
  w.dispclk_khz = 900000;
  w.dppclk_khz = 450000;
  w.max_supported_dppclk_khz = 600000;
  w.fclk_khz = 1000000;
  w.dcfclk_khz = 400500;
  w.dcfclk_deep_sleep_khz = 8000;
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  rig.add_stream(1, orv::SIGNAL_TYPE_HDMI_TYPE_A);
  update(false);
  EXPECT_EQ(rig.joined(),
            "display_count 2, fclk 1000, dcfclk 401, ds 8, smu 4 600, psr_wait 85, dpp 0 full on, dpp 1 full on, "
            "smu 4 900, psr_wait 128");
  EXPECT_EQ(mgr->clks.dispclk_khz, 900000);
  EXPECT_EQ(mgr->clks.dppclk_khz, 450000);
  EXPECT_EQ(mgr->clks.max_supported_dppclk_khz, 600000);
  // The lowering pass halves the DPPs, and the minimums follow the
  // reprogrammed display clock.
  update(true);
  EXPECT_EQ(rig.joined(), "smu 4 900, psr_wait 128, dpp 0 half on, dpp 1 half on, fclk 1000, dcfclk 401, ds 8");
}

TEST_F(ClkDcn10, display_count_and_minimum_clocks_follow_the_passes) {
  mgr->clks.dispclk_khz = 300000;
  auto& w = rig.want();
  w.dispclk_khz = 300000;
  // No display on the lowering pass: the count 0 goes out; the lower fabric
  // clock follows the display clock.
  mgr->clks.fclk_khz = 800000;
  w.fclk_khz = 600000;
  update(true);
  EXPECT_EQ(rig.joined(), "display_count 0, smu 4 300, psr_wait 42, fclk 600, dcfclk 0, ds 0");
  // The same on the raising pass: no count, no fabric change.
  w.fclk_khz = 400000;
  update(false);
  EXPECT_EQ(rig.joined(), "smu 4 300, psr_wait 42, fclk 400, dcfclk 0, ds 0");
  EXPECT_EQ(mgr->clks.fclk_khz, 600000);
  // A display returns on the raising pass: the count goes out before any
  // clock; a fabric rise alone sends all three minimums.
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  w.fclk_khz = 700000;
  update(false);
  EXPECT_EQ(rig.joined(), "display_count 1, fclk 700, dcfclk 0, ds 0, smu 4 300, psr_wait 42");
  // The debug option forces the fabric clock.
  rig.dc.debug.force_fclk_khz = 1100000;
  update(false);
  EXPECT_EQ(rig.index_of("fclk 1100"), 3) << rig.joined();
  // Without a bridge record: a warning and no request.
  in()->pp_smu = nullptr;
  const std::string board = on_board([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  EXPECT_NE(board.find("WARNING: at"), std::string::npos);
}

TEST_F(ClkDcn10, daded2_sets_the_display_clock_through_the_bios) {
  orv::dc_bios bp{};
  orv::dc_vbios_funcs f{};
  static std::vector<std::string>* log;
  std::vector<std::string> calls;
  log = &calls;
  f.set_dce_clock = [](orv::dc_bios*, orv::bios_dce_clock_params* p) {
    log->push_back(std::to_string(p->clock_type) + " " + std::to_string(p->target_clock_frequency));
    if (p->clock_type == 1) p->target_clock_frequency = 600000;
    return orv::BP_RESULT_OK;
  };
  bp.funcs = &f;
  bp.fw_info_valid = true;
  rig.ctx.dc_bios = &bp;
  rig.ctx.asic_id.hw_internal_rev = 129;
  orv::clk_mgr* m = nullptr;
  machine.run_program([&] { m = orv::dc_clk_mgr_create(&rig.ctx, &v1, nullptr); });
  EXPECT_EQ(m->dentist_vco_freq_khz, 3600000);   // valid firmware info without a PLL frequency
  rig.want().dispclk_khz = 400000;
  rig.want().dppclk_khz = 400000;
  rig.want().max_supported_dppclk_khz = 600000;
  rig.trace.clear();
  machine.run_program([&] { m->funcs->update_clocks(m, rig.state.get(), false); });
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "0 400000");
  EXPECT_EQ(calls[1], "1 0");
  EXPECT_EQ(rig.index_of("smu"), -1);
  machine.run_program([&] { m->funcs->init_clocks(m); });
  EXPECT_EQ(m->clks.dispclk_khz, 0);
  orv::dc_destroy_clk_mgr(m);
  rig.ctx.dc_bios = nullptr;
}

}  // namespace clkdcn10
