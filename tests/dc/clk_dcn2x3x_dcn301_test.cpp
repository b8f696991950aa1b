// The DCN 3.01 clock manager: the DPM table and the watermark table
// through GPU memory (and what happens without it), the idle-optimisation
// display-off state, the order of the DPP clock against the DTOs, and the
// debug lines of its SMU wrappers.
#include <gtest/gtest.h>

#include "tests/dc/clk_dcn2x3x_fixture.h"

namespace clk2xdcn301 {

using clk2x::Gen;
namespace r = orv::regs::clk;

class ClkDcn301 : public clk2x::ClkRigTest {
 protected:
  orv::u32 smu_version = 0x40000;

  void SetUp() override {
    ClkRigTest::SetUp();
    rig.reply = [this](orv::u32 id, orv::u32 p) { return id == 2 ? smu_version : p; };
    rig.dpm_table.assign(304, 0);
  }
  // DF p-state row i: fabric, memory clock and voltage; DCF level l runs at
  // voltage 700 + 10 l.
  void df_row(int i, orv::u32 fclk, orv::u32 memclk, orv::u32 voltage) {
    clk2x::put32(rig.dpm_table, 240 + 12 * i, fclk);
    clk2x::put32(rig.dpm_table, 244 + 12 * i, memclk);
    clk2x::put32(rig.dpm_table, 248 + 12 * i, voltage);
  }
  void dcf_levels() {
    for (int l = 0; l < 8; l++) {
      clk2x::put32(rig.dpm_table, 4 * l, 300 + 50 * l);
      clk2x::put32(rig.dpm_table, 208 + 4 * l, 700 + 10 * l);
    }
  }
};

TEST_F(ClkDcn301, construction_reads_the_dpm_table_through_gpu_memory) {
  dcf_levels();
  df_row(0, 1600, 3200, 730);
  df_row(1, 1200, 2400, 720);
  df_row(2, 800, 1600, 700);
  rig.info.memory_type = 30;
  rig.info.uma_channel_number = 2;
  build(Gen::dcn301);
  ASSERT_EQ(rig.bufs.size(), 2u);
  const orv::u64 dpm = rig.bufs[1]->gpu;
  EXPECT_EQ(rig.bufs[0]->bytes.size(), 124u);
  EXPECT_EQ(rig.bufs[1]->bytes.size(), 304u);
  EXPECT_EQ(rig.bufs[0]->type, orv::DC_MEM_ALLOC_TYPE_FRAME_BUFFER);
  EXPECT_EQ(rig.smu(), "smu 2 0, smu 14 " + std::to_string(dpm >> 32) + ", smu 15 " +
                           std::to_string(dpm & 0xFFFFFFFFu) + ", smu 16 4");
  // The DPM buffer is freed at the end of construction.
  EXPECT_EQ(rig.frees, std::vector<std::string>{std::to_string(dpm)});
  const orv::clk_bw_params* bw = mgr->bw_params;
  EXPECT_EQ(bw, &orv::vq_bw_params);
  ASSERT_EQ(bw->clk_table.num_entries, 3u);
  const orv::u32 want[3][4] = {{800, 1600, 700, 300}, {1200, 2400, 720, 400}, {1600, 3200, 730, 450}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(bw->clk_table.entries[i].fclk_mhz, want[i][0]) << i;
    EXPECT_EQ(bw->clk_table.entries[i].memclk_mhz, want[i][1]) << i;
    EXPECT_EQ(bw->clk_table.entries[i].voltage, want[i][2]) << i;
    EXPECT_EQ(bw->clk_table.entries[i].dcfclk_mhz, want[i][3]) << i;
  }
  EXPECT_EQ(bw->vram_type, 30u);
  EXPECT_EQ(bw->num_channels, 2u);
  // LPDDR4: row D serves memory retraining.
  EXPECT_TRUE(bw->wm_table[2].valid);
  EXPECT_EQ(bw->wm_table[3].wm_type, orv::WM_TYPE_RETRAINING);
  EXPECT_TRUE(mgr->funcs->init_clocks != nullptr);
  EXPECT_TRUE(in()->smu_present);
  EXPECT_EQ(in()->dfs_ref_freq_khz, 48000u);
}

TEST_F(ClkDcn301, dpm_rows_without_fabric_clock_or_matching_voltage) {
  // Row 0 only; its voltage matches no DCF level.
  dcf_levels();
  df_row(0, 400, 800, 555);
  build(Gen::dcn301);
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 1u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[0].dcfclk_mhz, 0u);
  EXPECT_FALSE(mgr->bw_params->wm_table[1].valid);

  // No fabric clock at all: the static table stays.
  rig.dpm_table.assign(304, 0);
  build(Gen::dcn301);
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 4u);
  EXPECT_EQ(mgr->bw_params->clk_table.entries[3].fclk_mhz, 1333u);
  EXPECT_TRUE(mgr->bw_params->wm_table[3].valid);

  // An SMU without a version: no table is asked for.
  smu_version = 0;
  df_row(0, 400, 800, 700);
  build(Gen::dcn301);
  EXPECT_EQ(rig.smu(), "smu 2 0");
  EXPECT_FALSE(in()->smu_present);
  EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 4u);
}

TEST_F(ClkDcn301, without_gpu_memory_nothing_reaches_the_smu) {
  for (int fail : {1, 2}) {
    rig.alloc_fail_at = rig.allocs + fail;
    dcf_levels();
    df_row(0, 400, 800, 700);
    build(Gen::dcn301);
    // The watermark buffer falls back to a table the SMU never sees.
    if (fail == 1) {
      EXPECT_NE(vq()->wm_set_cpu, nullptr);
      EXPECT_EQ(vq()->wm_set_gpu_addr, 0u);
      EXPECT_NE(rig.smu().find("smu 16 4"), std::string::npos);
    } else {
      // No DPM buffer: the static parameters stay.
      EXPECT_EQ(rig.smu(), "smu 2 0");
      EXPECT_EQ(mgr->bw_params->clk_table.num_entries, 4u);
    }
    rig.trace.clear();
    machine.run_program([&] { mgr->funcs->notify_wm_ranges(mgr); });
    EXPECT_EQ(rig.smu() == "", fail == 1) << fail;
  }
}

TEST_F(ClkDcn301, watermark_table_rows_and_upload) {
  dcf_levels();
  df_row(0, 1200, 2400, 720);
  df_row(1, 800, 1600, 700);   // two rows: A and B valid, ascending
  build(Gen::dcn301);
  rig.trace.clear();
  machine.run_program([&] { mgr->funcs->notify_wm_ranges(mgr); });
  const orv::u64 wm = vq()->wm_set_gpu_addr;
  EXPECT_EQ(rig.smu(), "smu 14 " + std::to_string(wm >> 32) + ", smu 15 " + std::to_string(wm & 0xFFFFFFFFu) +
                           ", smu 17 1");
  const std::vector<orv::u8>& t = rig.wm_table_read;
  ASSERT_EQ(t.size(), 124u);
  // SoC row 0 spans everything; DCF rows 0 and 1 split the DCF clock at
  // row 0's 300 MHz.
  EXPECT_EQ(clk2x::le16(t, 0), 0);
  EXPECT_EQ(clk2x::le16(t, 2), 0xFFFF);
  EXPECT_EQ(clk2x::le16(t, 4), 0);
  EXPECT_EQ(clk2x::le16(t, 6), 0xFFFF);
  EXPECT_EQ(t[8], 0);
  const orv::u16 dcf_rows[2][4] = {{0, 0xFFFF, 0, 300}, {0, 0xFFFF, 301, 0xFFFF}};
  for (int i = 0; i < 2; i++) {
    const size_t at = 48 + 12 * i;
    for (int f = 0; f < 4; f++) EXPECT_EQ(clk2x::le16(t, at + 2 * f), dcf_rows[i][f]) << i << " " << f;
    EXPECT_EQ(t[at + 8], i);
    EXPECT_EQ(t[at + 9], 0);
  }
  // Everything else is cleared, whatever the buffer held.
  for (size_t i = 12; i < 48; i++) EXPECT_EQ(t[i], 0) << i;
  for (size_t i = 72; i < 124; i++) EXPECT_EQ(t[i], 0) << i;
  destroy();
  EXPECT_EQ(rig.frees.back(), std::to_string(wm));
}

TEST_F(ClkDcn301, display_off_is_an_idle_optimisation_on_the_lowering_pass) {
  build(Gen::dcn301);
  init();
  update(true);
  EXPECT_EQ(rig.smu().rfind("smu 18 3", 0), 0u) << rig.smu();
  update(true);
  EXPECT_EQ(rig.smu().find("smu 18"), std::string::npos);
  update(false);
  EXPECT_EQ(rig.smu().rfind("smu 18 0", 0), 0u) << rig.smu();

  // HDMI waiting for its link, and DIG on: mission mode stays.
  for (int way = 0; way < 2; way++) {
    init();
    mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
    rig.state = std::make_unique<orv::dc_state>();
    if (way == 0) rig.add_stream(0, orv::SIGNAL_TYPE_HDMI_TYPE_A);
    rig.dig[1] = way == 1 ? 1 : 0;
    update(true);
    EXPECT_EQ(rig.smu().find("smu 18"), std::string::npos) << way;
  }
  // The diagnostics environments never enter it.
  rig.dig[1] = 0;
  rig.state = std::make_unique<orv::dc_state>();
  rig.ctx.dce_environment = 2;
  init();
  update(true);
  EXPECT_EQ(rig.smu().find("smu 18"), std::string::npos);
}

TEST_F(ClkDcn301, dpp_clock_order_against_the_dtos) {
  build(Gen::dcn301);
  init();
  mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
  rig.pool.pipe_count = 1;
  rig.add_stream(0, orv::SIGNAL_TYPE_HDMI_TYPE_A);
  auto& w = rig.want();
  w.dppclk_khz = 0;   // asked as 100 MHz
  w.dispclk_khz = 600000;
  w.dcfclk_khz = 400000;
  w.dcfclk_deep_sleep_khz = 10000;
  rig.state->res_ctx.pipe_ctx[0].plane_res.bw.dppclk_khz = 100000;
  update(false);
  EXPECT_EQ(rig.joined(), "smu 7 400, smu 8 10, smu 4 600, smu 6 100, ref_dppclk 100000, dto 0 100000");
  EXPECT_EQ(w.dppclk_khz, 100000);

  // Lowering: DTOs first, then message 6.
  w.dppclk_khz = 50000;
  w.dispclk_khz = 600000;
  mgr->clks.dppclk_khz = 300000;
  update(true);
  EXPECT_EQ(rig.joined(), "ref_dppclk 100000, dto 0 100000, smu 6 100");

  // With the option disabling minimum fabric clocks the DCF clocks stay.
  rig.dc.debug.disable_min_fclk = true;
  w.dcfclk_khz = 800000;
  update(false);
  EXPECT_EQ(rig.smu().find("smu 7"), std::string::npos);
  EXPECT_EQ(mgr->clks.dcfclk_khz, 400000);

  // A DPP clock below the current state's skips the DTOs on the raising pass.
  rig.current->bw_ctx.bw.dcn.clk.dppclk_khz = 200000;
  mgr->clks.dispclk_khz = 500000;
  update(false);
  EXPECT_EQ(rig.joined(), "smu 4 600, smu 6 100");
}

TEST_F(ClkDcn301, smu_wrappers_write_their_debug_lines) {
  build(Gen::dcn301);
  rig.trace.clear();
  const std::string board = on_board([&] {
    orv::dcn301_smu_set_dispclk(in(), 600500);
    orv::dcn301_smu_set_dppclk(in(), 300000);
    orv::dcn301_smu_set_hard_min_dcfclk(in(), 400000);
    orv::dcn301_smu_set_min_deep_sleep_dcfclk(in(), 8000);
    orv::dcn301_smu_set_dram_addr_high(in(), 0x12);
    orv::dcn301_smu_set_dram_addr_low(in(), 0xABCD0000u);
    orv::dcn301_smu_set_display_idle_optimization(in(), 3);
    orv::dcn301_smu_enable_phy_refclk_pwrdwn(in(), true);
    orv::dcn301_smu_set_dprefclk(in());
    orv::dcn301_smu_get_smu_version(in());
    mgr->funcs->enable_pme_wa(mgr);
  });
  for (const char* line :
       {"dcn301_smu_set_dispclk(600500)\n", "dcn301_smu_set_dppclk(300000)\n", "dcn301_smu_set_hard_min_dcfclk(400000)\n",
        "dcn301_smu_set_min_deep_sleep_dcfclk(8000)\n", "dcn301_smu_set_dram_addr_high(12)\n",
        "dcn301_smu_set_dram_addr_low(abcd0000)\n", "dcn301_smu_set_display_idle_optimization(3)\n",
        "dcn301_smu_enable_phy_refclk_pwrdwn(3)\n", "dcn301_smu_set_dprefclk 600\n", "dcn301_smu_get_smu_version 40000\n"})
    EXPECT_NE(board.find(line), std::string::npos) << line << board;
  EXPECT_EQ(rig.smu(),
            "smu 4 601, smu 6 300, smu 7 400, smu 8 8, smu 14 18, smu 15 2882338816, smu 18 3, smu 18 3, smu 5 600, "
            "smu 2 0, smu 13 0");
  orv::dc_clocks a{}, b{};
  b.dramclk_khz = 7;
  EXPECT_TRUE(orv::vq_are_clock_states_equal(&a, &b));
  b.dcfclk_deep_sleep_khz = 1;
  EXPECT_FALSE(orv::vq_are_clock_states_equal(&a, &b));
}

TEST_F(ClkDcn301, watermarks_by_memory_type_and_what_an_absent_smu_or_fallback_changes) {
  struct Case {
    orv::u32 vram;
    double a_exit, b_exit, pstate;
  };
  for (const Case& c : {Case{35, 13.5, 13.5, 11.65333}, Case{26, 6.09, 10.12, 11.72}, Case{30, 6.09, 10.12, 11.72}}) {
    rig.info.memory_type = static_cast<orv::u8>(c.vram);
    build(Gen::dcn301);
    const auto& wm = mgr->bw_params->wm_table;
    EXPECT_DOUBLE_EQ(wm[0].sr_exit_time_us, c.a_exit) << c.vram;
    EXPECT_DOUBLE_EQ(wm[1].sr_exit_time_us, c.b_exit) << c.vram;
    EXPECT_DOUBLE_EQ(wm[3].pstate_latency_us, c.pstate) << c.vram;
  }
  // Without an SMU version no watermark table is sent.
  smu_version = 0;
  build(Gen::dcn301);
  rig.trace.clear();
  machine.run_program([&] { mgr->funcs->notify_wm_ranges(mgr); });
  EXPECT_EQ(rig.smu(), "");
  // A fallback watermark table is not freed on destruction.
  smu_version = 0x40000;
  rig.alloc_fail_at = rig.allocs + 1;
  build(Gen::dcn301);
  rig.frees.clear();
  destroy();
  EXPECT_TRUE(rig.frees.empty()) << rig.frees[0];
}

TEST_F(ClkDcn301, diagnostics_environments_keep_a_low_dpp_clock) {
  rig.ctx.dce_environment = 2;
  build(Gen::dcn301);
  init();
  mgr->clks.pwr_state = orv::DCN_PWR_STATE_MISSION_MODE;
  rig.want().dppclk_khz = 50000;
  update(false);
  EXPECT_EQ(rig.want().dppclk_khz, 50000);
  EXPECT_EQ(rig.smu(), "smu 6 50");
}

}  // namespace clk2xdcn301
