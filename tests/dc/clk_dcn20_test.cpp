// The DCN 2.0 clock manager and the clock manager core: the DENTIST divider
// encoding, the choice of manager, the DP reference clock, and what one
// update asks of the DENTIST, the DCCG, the power bridge and the DMCU, in
// order.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dce/dce_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn10/dcn10_clk_mgr.h"
#include "tests/dc/clk_fixture.h"

namespace clkdcn20 {

using clkfix::r::mmCLK3_CLK2_DFS_CNTL;
using clkfix::r::mmCLK3_CLK_PLL_REQ;
using clkfix::r::mmDENTIST_DISPCLK_CNTL;

// Dividers count quarter steps, so divider 25 divides by 6.25. Up to id 63 one id is one step,
// from 64 it is two steps and from 96 four, which makes id 97 give 128 + 4 = 132. Id 127 stands
// outside its band: it gives 512, a division by 128.
TEST(ClkCoreDentist, divider_ids_encode_quarter_steps) {
  struct Case {
    int did, divider;
  };
  // Ids below 8 clamp to divider 8 and ids above 127 clamp to 512. The pairs 95/96 and 126/127 sit
  // on the band edges.
  const Case cases[] = {{0, 8},    {7, 8},     {8, 8},     {25, 25},   {63, 63},  {64, 64}, {65, 66},
                        {95, 126}, {96, 128},  {97, 132},  {125, 244}, {126, 248}, {127, 512}, {200, 512}};
  for (const Case& c : cases) EXPECT_EQ(orv::dentist_get_divider_from_did(c.did), c.divider) << c.did;
  struct Back {
    int divider;
    orv::u32 did;
  };
  // The way back rounds to the smaller divider, hence to the faster clock: 65 lies between the
  // dividers of ids 64 and 65 and takes 64, and 511 still takes 126. Rounding up instead would
  // hand out clocks below the request.
  const Back back[] = {{0, 8},    {7, 8},    {25, 25},  {63, 63},   {64, 64},   {65, 64},   {127, 95},
                       {128, 96}, {131, 96}, {247, 125}, {248, 126}, {511, 126}, {512, 127}, {100000, 127}};
  for (const Back& b : back) EXPECT_EQ(orv::dentist_get_did_from_divider(b.divider), b.did) << b.divider;
  // Every id from 8 on survives the round trip.
  for (int did = 8; did <= 127; did++)
    EXPECT_EQ(orv::dentist_get_did_from_divider(orv::dentist_get_divider_from_did(did)), static_cast<orv::u32>(did));
}

TEST(ClkCoreDentist, dp_reference_spread_lowers_only_with_a_down_spread) {
  struct Case {
    bool ss_on;
    int pct, divider, in, out;
  };
  // Half of the spread comes off. 500/1000 is 0.5 %, so 600000 kHz loses 0.25 %, or 1500 kHz. The
  // 375 row works out at 698687.5 and the fraction is cut. A divider of 0 returns the input
  // unchanged instead of dividing by it.
  const Case cases[] = {{true, 500, 1000, 600000, 598500},
                        {true, 50, 100, 600000, 598500},
                        {true, 375, 1000, 700000, 698687},
                        {true, 500, 0, 600000, 600000},
                        {false, 500, 1000, 600000, 600000}};
  for (const Case& c : cases) {
    orv::clk_mgr_internal m{};
    m.ss_on_dprefclk = c.ss_on;
    m.dprefclk_ss_percentage = c.pct;
    m.dprefclk_ss_divider = c.divider;
    EXPECT_EQ(orv::dce_adjust_dp_ref_freq_for_ss(&m, c.in), c.out) << c.pct << "/" << c.divider;
    // The second function starts from the manager's stored DP reference instead of an argument and
    // must land on the same value.
    m.base.dprefclk_khz = c.in;
    EXPECT_EQ(orv::dce12_get_dp_ref_freq_khz(&m.base), c.out);
  }
}

// A test calls create() first, since the other helpers dereference mgr, then usually running() for
// a steady state. After that it changes the wanted clocks in the rig's state, calls update() and
// compares the trace of hardware and power bridge calls.
class ClkDcn20 : public dctest::DcMachineTest {
 protected:
  clkfix::Rig rig;
  // Owned by the fixture once create() has filled it. Tests that build managers into a local
  // variable must destroy those themselves.
  orv::clk_mgr* mgr = nullptr;
  orv::clk_mgr_internal* in() { return orv::TO_CLK_MGR_INTERNAL(mgr); }

  void TearDown() override {
    if (mgr) orv::dc_destroy_clk_mgr(mgr);
  }
  // Creates the manager with VCO 3.85 GHz (multiplier 38.5).
  void create(orv::u32 dfs_did = 25) {
    // The low half holds the integer part of the multiplier and the high half a 16-bit fraction:
    // 38 + 0x8000 / 0x10000 = 38.5, times 100 MHz.
    rig.regs[mmCLK3_CLK_PLL_REQ] = 38u | (0x8000u << 16);
    // With the default id 25 the DP reference becomes 3850000 * 4 / 25 = 616000 kHz.
    rig.regs[mmCLK3_CLK2_DFS_CNTL] = dfs_did;
    machine.run_program([&] { mgr = orv::dc_clk_mgr_create(&rig.ctx, &rig.pp, nullptr); });
    ASSERT_NE(mgr, nullptr);
    in()->dccg_ops = &rig.dccg_ops;
    // Drops anything traced during creation, so a test can compare the whole trace with what its
    // own update did.
    rig.trace.clear();
  }
  // False is the raising pass, on which a lower clock has to wait. True is the pass on which
  // clocks may fall too.
  void update(bool safe_to_lower) {
    machine.run_program([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), safe_to_lower); });
  }
  // A manager that already runs display 600 MHz, DPP 300 MHz.
  void running(int disp = 600000, int dpp = 300000) {
    // Cache and request get the same values, so the next update sees no clock change except the
    // ones a test then makes.
    mgr->clks.dispclk_khz = disp;
    mgr->clks.dppclk_khz = dpp;
    mgr->clks.p_state_change_support = true;
    rig.want().dispclk_khz = disp;
    rig.want().dppclk_khz = dpp;
    rig.want().p_state_change_support = true;
    // With the DCCG's pipes at 0, a pipe that wants a DPP clock counts as rising even when the
    // global DPP clock is unchanged.
    for (int i = 0; i < 6; i++) rig.dccg_pipe_khz[i] = 0;
  }
};

TEST_F(ClkDcn20, creation_follows_family_and_revision) {
  struct Case {
    orv::u32 family, rev;
    const char* what;   // "" when no manager
  };
  // Several rows sit on both sides of a revision limit: family 130 changes hands between 79 and
  // 80, family 142 between 144 and 145, and family 143 between 39 and 40.
  const Case cases[] = {
      {110, 5, "dce60"},   {120, 1, "dce"},     {125, 1, "dce"},     {130, 20, "dce"},   {130, 79, "dce"},
      {130, 19, ""},       {130, 45, ""},       {130, 80, "dce112"}, {130, 110, "dce112"}, {135, 1, "dce110"},
      {141, 1, "dce120"},  {141, 40, "dce121"}, {141, 255, "dce120"}, {142, 1, "dcn10"}, {142, 144, "dcn10"},
      {142, 145, "dcn21"}, {142, 0, ""},        {143, 1, "dcn20"},
      {143, 39, "dcn20"},  {143, 40, "dcn30"},       {144, 0, ""},        {146, 0, ""},       {99, 1, ""},
  };
  for (const Case& c : cases) {
    rig.ctx.asic_id.chip_family = c.family;
    rig.ctx.asic_id.hw_internal_rev = c.rev;
    orv::clk_mgr* m = nullptr;
    // The printed text is kept because the kind of refusal shows only there; the returned pointer
    // is null in both cases.
    const std::string board = on_board([&] { m = orv::dc_clk_mgr_create(&rig.ctx, &rig.pp, nullptr); });
    const std::string what = c.what;
    EXPECT_EQ(m != nullptr, !what.empty()) << c.family << "/" << c.rev;
    if (!m) {
      // The unlisted family 99 raises a kernel warning, while the other refused rows print a line
      // that names the creating function.
      EXPECT_NE(board.find(c.family == 99 ? "WARNING: at" : "dc_clk_mgr_create():"), std::string::npos) << board;
      continue;
    }
    const auto* f = m->funcs;
    if (what == "dcn20") {
      // All managers come back as the same base type, so the function pointers in the table tell
      // which one was built.
      EXPECT_EQ(f->update_clocks, orv::dcn2_update_clocks);
      EXPECT_EQ(orv::TO_CLK_MGR_INTERNAL(m)->pp_smu, &rig.pp);
    } else if (what == "dcn10") {
      EXPECT_EQ(f->update_clocks, orv::dd1_update_clocks);
      EXPECT_EQ(f->get_clock, nullptr);
      EXPECT_EQ(orv::TO_CLK_MGR_INTERNAL(m)->pp_smu, &rig.pp);
      EXPECT_EQ(m->dprefclk_khz, 600000);
    } else if (what == "dcn21" || what == "dcn30") {
      // Their own tests check these managers.
    } else {
      EXPECT_EQ(f->init_clocks, nullptr) << what;
      EXPECT_EQ(f->get_clock, nullptr) << what;
      // Comparing two booleans checks both directions: the managers that should use this function
      // do, and the others do not. The prefix matches dce120 and dce121.
      EXPECT_EQ(f->get_dp_ref_clk_frequency == orv::dce12_get_dp_ref_freq_khz, what.rfind("dce12", 0) == 0) << what;
      EXPECT_EQ(f->get_dp_ref_clk_frequency == orv::dce60_get_dp_ref_freq_khz, what == "dce60") << what;
    }
    if (what == "dce120") EXPECT_EQ(m->dprefclk_khz, 600000);
    if (what == "dce121") EXPECT_EQ(m->dprefclk_khz, 625000);
    // This manager is held in a local variable, so TearDown would not release it.
    orv::dc_destroy_clk_mgr(m);
  }
}

TEST_F(ClkDcn20, construction_reads_vco_and_dp_reference_from_the_plls) {
  struct Case {
    orv::u32 pll_req, dfs_did;
    orv::u32 env;
    int vco, dprefclk;
  };
  // The DP reference is VCO * 4 / divider: 3600000 * 4 / 144 = 100000 in the second row and
  // 3850000 * 4 / 8 = 1925000 in the third. The last row repeats the register values of the second
  // and still gets other results, so emulation does not take its clocks from the PLLs.
  const Case cases[] = {
      {38u | (0x8000u << 16), 25, 0, 3850000, 616000},   // 38.5 x 100 MHz; divider 25
      {36u, 100, 0, 3600000, 100000},                    // divider 144
      {0, 0, 0, 3850000, 1925000},                       // nothing programmed: default VCO, divider 8
      {36u, 100, orv::DCE_ENV_FPGA_MAXIMUS, 3850000, 700000},
  };
  for (const Case& c : cases) {
    rig.regs[mmCLK3_CLK_PLL_REQ] = c.pll_req;
    rig.regs[mmCLK3_CLK2_DFS_CNTL] = c.dfs_did;
    rig.ctx.dce_environment = c.env;
    orv::clk_mgr* m = nullptr;
    machine.run_program([&] { m = orv::dc_clk_mgr_create(&rig.ctx, &rig.pp, nullptr); });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dentist_vco_freq_khz, c.vco) << c.pll_req;
    EXPECT_EQ(m->dprefclk_khz, c.dprefclk) << c.pll_req;
    EXPECT_EQ(m->funcs->update_clocks,
              c.env == orv::DCE_ENV_FPGA_MAXIMUS ? orv::dcn2_update_clocks_fpga : orv::dcn2_update_clocks);
    EXPECT_FALSE(orv::TO_CLK_MGR_INTERNAL(m)->dfs_bypass_enabled);
    orv::dc_destroy_clk_mgr(m);
  }
  // An FPGA manager leaves the production table alone.
  rig.ctx.dce_environment = 0;
  // This runs after the FPGA row on purpose: if building an FPGA manager wrote its update function
  // into a shared table, the production manager made here would carry it.
  create();
  EXPECT_EQ(mgr->funcs->update_clocks, orv::dcn2_update_clocks);
}

TEST_F(ClkDcn20, first_update_after_init_reads_the_dentist_and_raises_everything) {
  create();
  // Init leaves P-state switching granted. The request below grants it as well, so the trace has
  // no P-state message.
  machine.run_program([&] { mgr->funcs->init_clocks(mgr); });
  EXPECT_TRUE(mgr->clks.p_state_change_support);
  EXPECT_TRUE(mgr->clks.prev_p_state_change_support);
  // The DENTIST runs display DID 50 (VCO / 12.5) and DPP DID 77.
  rig.regs[mmDENTIST_DISPCLK_CNTL] = 50u | (77u << 24);
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  rig.state->res_ctx.pipe_ctx[0].plane_res.bw.dppclk_khz = 300000;
  auto& w = rig.want();
  w.dispclk_khz = 600000;
  w.dppclk_khz = 300000;
  // Requests to the power bridge are in whole MHz, rounded up: 506001 kHz becomes 507, so the
  // granted clock is not below the need.
  w.dcfclk_khz = 506001;
  w.dcfclk_deep_sleep_khz = 8000;
  // A clock of 0 is no rise, so no SoC clock request appears in the trace.
  w.socclk_khz = 0;
  w.dramclk_khz = 875000;
  w.p_state_change_support = true;
  update(false);
  // Requests to the power bridge come before the divider writes. The first DENTIST write changes
  // the display id and keeps DPP id 77, the second changes the DPP id. 15400 / 600 = 25.67 gives
  // id 25 and 15400 / 300 = 51.3 gives id 51. The PSR wait is the display clock in MHz over 7: 600
  // / 7 = 85.
  EXPECT_EQ(rig.joined(),
            "display_count 1, hard_min_dcfclk 507, min_ds_dcfclk 8, hard_min_uclk 875, voltage 0 600, "
            "dentist disp 25 dpp 77, dentist disp 25 dpp 51, ref_dppclk 300000, dto 0 300000, psr_wait 85");
  EXPECT_EQ(mgr->clks.dispclk_khz, 600000);
  EXPECT_EQ(mgr->clks.disp_dpp_voltage_level_khz, 600000);
  // The update also writes the voltage level back into the state it was given, so the state is not
  // just an input.
  EXPECT_EQ(w.disp_dpp_voltage_level_khz, 600000);
}

TEST_F(ClkDcn20, dpp_clock_moves_dentist_and_dtos_in_a_safe_order) {
  create();
  rig.add_stream(0, orv::SIGNAL_TYPE_HDMI_TYPE_A);
  rig.add_stream(1, orv::SIGNAL_TYPE_DISPLAY_PORT);
  // Raising: the DENTIST first, then the DTOs.
  running();
  // 15400 / 400 = 38.5, so the DPP id becomes 38. The DPP field of the register still holds 0,
  // which is why the first of the two DENTIST writes carries dpp 0.
  rig.want().dppclk_khz = 400000;
  rig.state->res_ctx.pipe_ctx[0].plane_res.bw.dppclk_khz = 400000;
  rig.state->res_ctx.pipe_ctx[1].plane_res.bw.dppclk_khz = 200000;
  update(false);
  // Only the DPP clock changed: its voltage level is the DPP clock and the
  // DMCU's wait loop stays.
  EXPECT_EQ(rig.joined(), "display_count 2, voltage 0 400, dentist disp 25 dpp 0, dentist disp 25 dpp 38, "
                          "ref_dppclk 400000, dto 0 400000, dto 1 200000");
  EXPECT_EQ(mgr->clks.disp_dpp_voltage_level_khz, 400000);
  // Lowering on the safe pass: the DTOs first.
  rig.trace.clear();
  rig.want().dppclk_khz = 300000;
  rig.state->res_ctx.pipe_ctx[0].plane_res.bw.dppclk_khz = 300000;
  update(true);
  // The lowering pass writes the DTOs of all six pipes, the unchanged pipe 1 and the idle ones
  // included. The raising pass above wrote just the two pipes whose clock went up. No display
  // count appears, as a non-zero count goes out on the raising pass.
  EXPECT_EQ(rig.joined(), "voltage 0 300, ref_dppclk 300000, dto 0 300000, dto 1 200000, dto 2 0, dto 3 0, "
                          "dto 4 0, dto 5 0, dentist disp 25 dpp 38, dentist disp 25 dpp 51");
  // A lower clock on the raising pass changes nothing.
  rig.trace.clear();
  rig.want().dppclk_khz = 100000;
  update(false);
  EXPECT_EQ(rig.index_of("dentist"), -1) << rig.joined();
  // The cache keeps the clock the hardware still runs, so a later safe pass can see the difference
  // and lower it.
  EXPECT_EQ(mgr->clks.dppclk_khz, 300000);
}

TEST_F(ClkDcn20, unchanged_clocks_leave_the_dentist_but_bring_dtos_up) {
  create();
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  running();
  // These are the clocks the DCCG already runs. The raising pass compares each pipe's wanted clock
  // with them and not with the manager's cached DPP clock, so a single pipe can rise while the
  // global clock stays.
  rig.dccg_pipe_khz[0] = 300000;
  rig.dccg_pipe_khz[1] = 100000;
  rig.state->res_ctx.pipe_ctx[0].plane_res.bw.dppclk_khz = 300000;
  rig.state->res_ctx.pipe_ctx[1].plane_res.bw.dppclk_khz = 250000;
  rig.state->res_ctx.pipe_ctx[2].plane_res.bw.dppclk_khz = 0;
  update(false);
  // Pipe 0 is already there, pipe 1 rises; nothing falls on this pass.
  EXPECT_EQ(rig.joined(), "display_count 1, ref_dppclk 300000, dto 1 250000");
}

TEST_F(ClkDcn20, display_count_goes_out_on_the_pass_that_changes_it) {
  create();
  struct Case {
    bool safe_to_lower;
    bool with_display;
    bool reported;
  };
  // A count of zero goes out on the lowering pass and a non-zero count on the raising pass. The
  // other two combinations send nothing.
  const Case cases[] = {{true, false, true}, {false, false, false}, {false, true, true}, {true, true, false}};
  for (const Case& c : cases) {
    // A new state drops the streams of the previous row, which would otherwise be counted again.
    rig.state = std::make_unique<orv::dc_state>();
    running();
    // A DPMS-off stream does not count; a virtual one does only when asked.
    rig.add_stream(0, orv::SIGNAL_TYPE_HDMI_TYPE_A, /*dpms_off=*/true);
    if (c.with_display) rig.add_stream(1, orv::SIGNAL_TYPE_VIRTUAL, /*dpms_off=*/true);
    rig.trace.clear();
    update(c.safe_to_lower);
    const std::string expect = std::string("display_count ") + (c.with_display ? "1" : "0");
    EXPECT_EQ(rig.index_of(expect) >= 0, c.reported) << c.safe_to_lower << c.with_display << rig.joined();
  }
}

TEST_F(ClkDcn20, pstate_support_is_granted_when_safe_and_withdrawn_when_raising) {
  create();
  struct Case {
    bool cur, want, safe_to_lower;
    int planes;
    bool sent;
    bool after;
  };
  const Case cases[] = {
      {false, true, true, 1, true, true},   {false, true, false, 1, false, false},
      {true, false, false, 1, true, false}, {true, false, true, 1, false, true},
      {false, false, true, 0, true, true},   // no plane: the memory clock may switch at will
      {true, true, false, 1, false, true},
  };
  for (const Case& c : cases) {
    rig.state = std::make_unique<orv::dc_state>();
    running();
    rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT, false, c.planes);
    mgr->clks.p_state_change_support = c.cur;
    // Set to the opposite of the current value, so the later check on the previous value passes
    // only if the update copied the old current value there.
    mgr->clks.prev_p_state_change_support = !c.cur;
    rig.want().p_state_change_support = c.want;
    rig.trace.clear();
    update(c.safe_to_lower);
    EXPECT_EQ(rig.index_of("pstate") >= 0, c.sent) << rig.joined();
    EXPECT_EQ(mgr->clks.p_state_change_support, c.after);
    if (c.sent) {
      EXPECT_EQ(mgr->clks.prev_p_state_change_support, c.cur);
      // The message carries the new value, not the one being replaced.
      EXPECT_EQ(rig.trace[rig.index_of("pstate")], std::string("pstate ") + (c.after ? "1" : "0"));
    }
  }
}

TEST_F(ClkDcn20, forced_clocks_touch_the_hardware_only_after_a_reset_on_the_safe_pass) {
  create();
  rig.dc.config.forced_clocks = true;
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  running();
  // A rise from 600 to 700 MHz would normally write the DENTIST, so a trace without it shows the
  // option at work.
  rig.want().dispclk_khz = 700000;
  update(false);
  EXPECT_EQ(rig.index_of("dentist"), -1) << rig.joined();
  EXPECT_EQ(rig.index_of("dto"), -1);
  EXPECT_EQ(rig.index_of("ref_dppclk"), -1);
  EXPECT_EQ(mgr->clks.dispclk_khz, 700000);   // the cache still follows
  // After a reset (unknown clocks) the safe pass programs both.
  struct Case {
    bool safe_to_lower;
    bool programs;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    rig.trace.clear();
    // A display clock of 0 in the cache marks the clocks as unknown and leads to the reset. The
    // DENTIST then reports id 25, or 616 MHz, which differs from the wanted 700 MHz.
    mgr->clks.dispclk_khz = 0;
    rig.regs[mmDENTIST_DISPCLK_CNTL] = 25u | (51u << 24);
    update(c.safe_to_lower);
    EXPECT_EQ(rig.index_of("dentist") >= 0, c.programs) << rig.joined();
    EXPECT_EQ(rig.index_of("ref_dppclk") >= 0, c.programs);
  }
  // The debug option forces the reset on every update.
  rig.trace.clear();
  rig.dc.debug.force_clock_mode = 1;
  // Cache and request agree on 700 MHz by now, so the work for this update comes from the forced
  // reset: id 50 reads back as 308 MHz.
  rig.regs[mmDENTIST_DISPCLK_CNTL] = 50u | (51u << 24);
  update(true);
  EXPECT_GE(rig.index_of("dentist"), 0);
}

// The step from id 126 to id 127 goes from a division by 62 to one by 128. Pixels are added to the
// encoder's FIFO on the way in and dropped on the way out, with the override on meanwhile.
TEST_F(ClkDcn20, did_127_is_entered_through_126_with_pixels_added_and_left_with_pixels_dropped) {
  create();
  rig.add_stream(2, orv::SIGNAL_TYPE_DISPLAY_PORT);
  running();
  // N is the level over 4, and entering fills up to twelve: 12 - 5 = 7 adds.
  rig.fifo_level = 20;   // N = 5
  // VCO / 128 or less maps to the slowest divider.
  rig.want().dispclk_khz = 3850000 / 128;
  rig.regs[mmDENTIST_DISPCLK_CNTL] = 25u | (51u << 24);
  update(true);
  // The voltage level is the larger of the two clocks: the DPP clock here.
  std::string expect = "voltage 0 300, dentist disp 126 dpp 51, ovr on";
  for (int i = 0; i < 7; i++) expect += ", add 2";
  // The last two writes look alike because the display and the DPP divider are written separately,
  // even when the DPP id stays the same.
  expect += ", ovr off, dentist disp 127 dpp 51, dentist disp 127 dpp 51";
  EXPECT_EQ(rig.joined().substr(0, expect.size()), expect);
  // Leaving it drops N - 4 pixels before the new divider.
  rig.trace.clear();
  rig.fifo_level = 28;   // N = 7
  rig.want().dispclk_khz = 600000;
  update(false);
  EXPECT_NE(rig.joined().find("ovr on, drop 2, drop 2, drop 2, ovr off, dentist disp 25 dpp 51"), std::string::npos)
      << rig.joined();
  // The stop at id 126 belongs to the way in; leaving goes straight to the new divider.
  EXPECT_EQ(rig.index_of("dentist disp 126"), -1);
  EXPECT_EQ(dctest::count_of(rig.joined(), "drop 2"), 3);
  // A FIFO at level 0 takes all twelve pixels on the way in.
  rig.trace.clear();
  rig.fifo_level = 0;
  rig.want().dispclk_khz = 20000;
  update(true);
  EXPECT_EQ(dctest::count_of(rig.joined(), "add 2"), 12) << rig.joined();
  // Back to id 25, so that the next part enters id 127 afresh. With the display clock still at 20
  // MHz the next request would be no change.
  rig.want().dispclk_khz = 600000;
  update(false);
  // An encoder without a FIFO level is skipped.
  rig.trace.clear();
  rig.fifo_level = -1;
  rig.want().dispclk_khz = 20000;
  update(true);
  EXPECT_EQ(rig.index_of("ovr"), -1);
  // The stop at id 126 does not depend on whether any encoder could be adjusted.
  EXPECT_GE(rig.index_of("dentist disp 126"), 0);
}

TEST_F(ClkDcn20, a_zero_clock_takes_the_slowest_divider) {
  create();
  running();
  // Zero cannot divide the VCO, so it has to be caught before the divider is worked out.
  rig.want().dppclk_khz = 0;
  rig.want().dispclk_khz = 0;
  update(true);
  EXPECT_GE(rig.index_of("dentist disp 127 dpp 127"), 0) << rig.joined();
}

TEST_F(ClkDcn20, a_dentist_that_never_reports_done_is_waited_for_and_left) {
  create();
  running();
  rig.dentist_done = false;
  rig.want().dispclk_khz = 700000;
  // The wait has a limit. When it runs out, the kernel text names the waiting function and the
  // update goes on: 15400 / 700 gives id 22 and the cache takes the new clock.
  const std::string board = on_board([&] { mgr->funcs->update_clocks(mgr, rig.state.get(), false); });
  EXPECT_GE(rig.index_of("dentist disp 22"), 0) << rig.joined();
  EXPECT_NE(board.find("dcn20_update_clocks_update_dentist"), std::string::npos) << board;
  EXPECT_EQ(mgr->clks.dispclk_khz, 700000);
}

TEST_F(ClkDcn20, min_dcfclk_option_and_work_around_skip) {
  create();
  running();
  rig.dc.debug.force_min_dcfclk_mhz = 600;
  // This lies under the 600 MHz floor. The update raises the value in the state itself, to 600 *
  // 1000 kHz, before it asks the power bridge.
  rig.want().dcfclk_khz = 300000;
  update(false);
  EXPECT_EQ(rig.want().dcfclk_khz, 600000);
  EXPECT_GE(rig.index_of("hard_min_dcfclk 600"), 0) << rig.joined();
  rig.trace.clear();
  // The skip comes before the cache is touched as well, so the 900 MHz request leaves no mark.
  rig.dc.work_arounds.skip_clock_update = true;
  rig.want().dispclk_khz = 900000;
  update(false);
  EXPECT_EQ(rig.joined(), "");
  EXPECT_EQ(mgr->clks.dispclk_khz, 600000);
  // Without a power bridge, or with a record whose callbacks are all
  // missing, the clocks are still cached and the hardware programmed.
  rig.dc.work_arounds.skip_clock_update = false;
  // Only the version is filled in and the callbacks stay null, so the update has to test a
  // callback before it calls it.
  orv::pp_smu_funcs empty{};
  empty.ctx.ver = orv::PP_SMU_VER_2;
  for (orv::pp_smu_funcs* pp : {static_cast<orv::pp_smu_funcs*>(nullptr), &empty}) {
    rig.pool.pp_smu = pp;
    rig.trace.clear();
    auto& w = rig.want();
    // Adding to the last values makes these clocks rise again in both rounds, so the raising pass
    // has a reason to visit each request.
    w.dispclk_khz += 100000;
    w.dppclk_khz += 100000;
    w.dcfclk_khz += 100000;
    w.dcfclk_deep_sleep_khz += 1000;
    w.socclk_khz += 100000;
    w.dramclk_khz += 100000;
    w.p_state_change_support = !mgr->clks.p_state_change_support;
    rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
    update(false);
    EXPECT_EQ(rig.index_of("voltage"), -1);
    EXPECT_GE(rig.index_of("dentist"), 0);
    EXPECT_EQ(mgr->clks.dcfclk_deep_sleep_khz, w.dcfclk_deep_sleep_khz);
    EXPECT_EQ(mgr->clks.socclk_khz, w.socclk_khz);
    EXPECT_EQ(mgr->clks.dramclk_khz, w.dramclk_khz);
    mgr->clks.phyclk_khz = 0;
    machine.run_program([&] { mgr->funcs->notify_link_rate_change(mgr, &rig.links[0]); });
    machine.run_program([&] { mgr->funcs->enable_pme_wa(mgr); });
    orv::TO_CLK_MGR_INTERNAL(mgr)->pp_smu = pp;
  }
  EXPECT_EQ(rig.joined().find("pme"), std::string::npos);
}

TEST_F(ClkDcn20, dtos_cover_the_pools_pipes_only) {
  create();
  rig.pool.pipe_count = 2;
  running();
  // All six pipes want a clock, so a loop over the whole array instead of the pool's two pipes
  // would show up as extra DTO writes.
  for (int i = 0; i < 6; i++) rig.state->res_ctx.pipe_ctx[i].plane_res.bw.dppclk_khz = 300000;
  update(true);
  EXPECT_EQ(rig.joined(), "display_count 0, ref_dppclk 300000, dto 0 300000, dto 1 300000");
  // The DID-127 steps look at the same pipes only.
  rig.add_stream(3, orv::SIGNAL_TYPE_DISPLAY_PORT);
  rig.fifo_level = 20;
  rig.want().dispclk_khz = 20000;
  update(true);
  EXPECT_EQ(rig.index_of("ovr"), -1) << rig.joined();
}

TEST_F(ClkDcn20, link_rate_changes_request_the_highest_phy_clock) {
  create();
  struct Step {
    int link;
    orv::dc_link_rate rate;
    const char* sent;   // null: no request
    int phyclk;
  };
  // The request is the maximum over what the links last reported. Link 0 falling to the low rate
  // leaves link 1's 810 MHz on top, so nothing is sent. When link 1 becomes unknown it no longer
  // counts, and link 0's 162 MHz remains.
  const Step steps[] = {{0, orv::LINK_RATE_HIGH2, "voltage 1 540", 540000},
                        {1, orv::LINK_RATE_HIGH3, "voltage 1 810", 810000},
                        {0, orv::LINK_RATE_LOW, nullptr, 810000},
                        {1, orv::LINK_RATE_UNKNOWN, "voltage 1 162", 162000}};
  for (const Step& s : steps) {
    rig.trace.clear();
    rig.links[s.link].cur_link_settings.link_rate = s.rate;
    machine.run_program([&] { mgr->funcs->notify_link_rate_change(mgr, &rig.links[s.link]); });
    EXPECT_EQ(rig.joined(), s.sent ? s.sent : "");
    EXPECT_EQ(mgr->clks.phyclk_khz, s.phyclk);
  }
  // A link beyond the table is ignored.
  rig.links[0].link_index = 12;
  rig.links[0].cur_link_settings.link_rate = orv::LINK_RATE_HIGH3;
  rig.trace.clear();
  machine.run_program([&] { mgr->funcs->notify_link_rate_change(mgr, &rig.links[0]); });
  EXPECT_EQ(rig.joined(), "");
}

TEST_F(ClkDcn20, get_clock_equality_and_the_pme_work_around) {
  create();
  auto& w = rig.want();
  w.max_supported_dispclk_khz = 1200000;
  w.bw_dispclk_khz = 500000;
  w.max_supported_dppclk_khz = 1100000;
  w.bw_dppclk_khz = 400000;
  mgr->clks.dispclk_khz = 600000;
  mgr->clks.dppclk_khz = 300000;
  orv::dc_clock_config cfg{};
  // The record has several sources: the maximum and the bandwidth need come from the state, the
  // current clock from the manager's cache, and the minimum is 100 MHz here.
  mgr->funcs->get_clock(mgr, rig.state.get(), orv::DC_CLOCK_TYPE_DISPCLK, &cfg);
  EXPECT_EQ(cfg.max_clock_khz, 1200000u);
  EXPECT_EQ(cfg.min_clock_khz, 100000u);
  EXPECT_EQ(cfg.current_clock_khz, 600000u);
  EXPECT_EQ(cfg.bw_requirequired_clock_khz, 500000u);
  mgr->funcs->get_clock(mgr, rig.state.get(), orv::DC_CLOCK_TYPE_DPPCLK, &cfg);
  EXPECT_EQ(cfg.max_clock_khz, 1100000u);
  EXPECT_EQ(cfg.current_clock_khz, 300000u);
  EXPECT_EQ(cfg.bw_requirequired_clock_khz, 400000u);
  // An unknown clock type leaves the record as it was, so a caller has to preset it to tell the
  // cases apart.
  orv::dc_clock_config untouched{1, 2, 3, 4};
  mgr->funcs->get_clock(mgr, rig.state.get(), static_cast<orv::dc_clock_type>(7), &untouched);
  EXPECT_EQ(untouched.max_clock_khz, 1u);

  // Each compared field on its own makes two sets differ; the bookkeeping
  // fields do not.
  using F = int orv::dc_clocks::*;
  const F compared[] = {&orv::dc_clocks::dispclk_khz, &orv::dc_clocks::dppclk_khz,
                        &orv::dc_clocks::disp_dpp_voltage_level_khz, &orv::dc_clocks::dcfclk_khz,
                        &orv::dc_clocks::socclk_khz, &orv::dc_clocks::dcfclk_deep_sleep_khz,
                        &orv::dc_clocks::dramclk_khz};
  const F ignored[] = {&orv::dc_clocks::fclk_khz, &orv::dc_clocks::phyclk_khz, &orv::dc_clocks::actual_dispclk_khz,
                       &orv::dc_clocks::bw_dppclk_khz};
  // Both sets start out equal and differ in the one field the member pointer selects, so a field
  // dropped from the comparison fails here by itself.
  for (F f : compared) {
    orv::dc_clocks a{}, b{};
    b.*f = 1;
    EXPECT_FALSE(mgr->funcs->are_clock_states_equal(&a, &b));
  }
  for (F f : ignored) {
    orv::dc_clocks a{}, b{};
    b.*f = 1;
    EXPECT_TRUE(mgr->funcs->are_clock_states_equal(&a, &b));
  }
  orv::dc_clocks a{}, b{};
  b.p_state_change_support = true;
  EXPECT_FALSE(mgr->funcs->are_clock_states_equal(&a, &b));

  machine.run_program([&] { mgr->funcs->enable_pme_wa(mgr); });
  EXPECT_EQ(rig.joined(), "pme");
  // No spread is set up in this rig, so the stored 15400000 / 25 = 616000 kHz comes back
  // unadjusted.
  EXPECT_EQ(mgr->funcs->get_dp_ref_clk_frequency(mgr), 616000);
}

TEST_F(ClkDcn20, fpga_update_keeps_the_cache_only) {
  // The environment has to be set before create(), because creation picks the function table by
  // it.
  rig.ctx.dce_environment = orv::DCE_ENV_FPGA_MAXIMUS;
  create();
  auto& w = rig.want();
  w.dispclk_khz = 500000;
  w.dppclk_khz = 900000;
  w.fclk_khz = 1000000;
  w.dcfclk_khz = 400000;
  update(false);
  // The fabric runs at 1.2 GHz at least; DPP and fabric follow the larger.
  EXPECT_EQ(mgr->clks.fclk_khz, 1200000);
  EXPECT_EQ(mgr->clks.dppclk_khz, 1200000);
  EXPECT_EQ(mgr->clks.dispclk_khz, 500000);
  EXPECT_EQ(mgr->clks.dcfclk_khz, 400000);
  EXPECT_EQ(rig.joined(), "ref_dppclk 1200000");
  rig.trace.clear();
  // 1500 MHz passes the fabric's 1200 MHz floor, so the fabric now follows the DPP clock. Before,
  // 900 and 1000 MHz both lay under the floor and ended at 1200.
  w.dppclk_khz = 1500000;
  update(false);
  EXPECT_EQ(mgr->clks.fclk_khz, 1500000);
  EXPECT_EQ(rig.joined(), "ref_dppclk 1500000");
}

}  // namespace clkdcn20
