// DCN 3.0 sequencer: both tables slot by slot (and the emulation variant),
// the cold start on the DCN 1.0 sequencer rig (order, accelerated BIOS,
// boot power-down, reference clocks, the emulation path's register writes,
// backlight to every pipe's ABM, the hub's watermark and p-state steps) and
// the release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"
#include "tests/dc/dcn10_hwseq_init_rig.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dcn30seq {
namespace {

using namespace orv;
using dcn10seq::Board;
using dcn10seq::ev;
using dcn10seq::Events;
using dcn10seq::n;
using dcn10seq::only;

// Views a table of function pointers as a plain array, so that it can be checked by index,
// including slots no test names. This holds only while the table consists of pointers alone, which
// the size assertions in the construct test guard.
template <typename T>
const void* const* slots(const T& table) {
  return reinterpret_cast<const void* const*>(&table);
}
// Makes function pointers of different signatures comparable as one type. The result is only
// compared and never called.
template <typename F>
const void* fp(F f) {
  return reinterpret_cast<const void*>(f);
}
// One expected entry: the index of a slot in its table and the function that has to be there.
struct SlotCase {
  int slot;
  const void* filler;
};

// The hub arbiter of the rig with the DCN 3.0 steps of the cold start.
inline const hubbub_funcs kHub30Funcs = [] {
  // Starts from the DCN 1.0 rig's table, so the shared steps keep their event names and only the
  // steps added here are new.
  hubbub_funcs f = dcn10seq::kHubFuncs;
  f.init_watermarks = [](hubbub*) { ev("hub:init_wm"); };
  // Logs force before allow, so the cold start's "0:0" means neither and the release's "1:1" means
  // both.
  f.force_pstate_change_control = [](hubbub*, bool force, bool allow) {
    ev("hub:force_pstate:" + n(force) + ":" + n(allow));
  };
  f.slot19 = [](hubbub*) { ev("hub:slot19"); };
  return f;
}();
inline const clk_mgr_funcs kClk30Funcs = [] {
  clk_mgr_funcs f = dcn10seq::kClkFuncs;
  // Recorded so that the order test can place this step between the watermark ranges and the
  // p-state control.
  f.set_hard_max_memclk = [](clk_mgr*) { ev("clk:hard_max"); };
  return f;
}();

// Puts the DCN 3.0 hub and clock tables and one ABM per pipe on top of the DCN 1.0 sequencer rig,
// whose recorded events the tests compare.
class Dcn30Init : public dcn10seq::Dcn10SeqTest {
 protected:
  abm abms[2]{};
  void SetUp() override {
    Dcn10SeqTest::SetUp();
    // Has to follow the base SetUp, which prepares the rig these tables are swapped into.
    hub.base.funcs = &kHub30Funcs;
    b.clk.funcs = &kClk30Funcs;
    // DCN 3.0 drives one ABM per pipe; the pool-wide one is not used.
    pool.abm = nullptr;
    // Both ABMs share the rig's recording table and log the same text, so a test tells them apart
    // only by the number of abm:init events.
    for (int i = 0; i < 2; ++i) {
      abms[i].funcs = &dcn10seq::kAbmFuncs;
      pool.multiple_abms[i] = &abms[i];
    }
  }
};

TEST_F(Dcn30Init, construct_fills_both_tables_slot_by_slot_and_clears_the_rest) {
  // Expected public table by slot index. An index that is not listed, such as 5, 9 or 19, is
  // expected to be null, so a new slot in the driver needs a row here. Slot 4 is the one that
  // changes with the environment.
  const SlotCase pub[] = {
      {0, fp(dcn30_hardware_release)},
      {1, fp(dce110_edp_power_control)},
      {2, fp(dce110_edp_wait_for_hpd_ready)},
      {3, fp(dce110_edp_wait_for_T12)},
      {4, fp(dcn30_init_hw)},
      {6, fp(dce110_enable_accelerated_mode)},
      {7, fp(dce110_apply_ctx_to_hw)},
      {8, fp(dcn20_disable_plane)},
      {10, fp(dcn20_program_front_end_for_ctx)},
      {11, fp(dcn10_wait_for_pending_cleared)},
      {12, fp(dcn20_post_unlock_program_front_end)},
      {13, fp(dcn20_update_plane_addr)},
      {14, fp(dcn10_update_dchub)},
      {15, fp(dcn10_wait_for_mpcc_disconnect)},
      {16, fp(dce110_edp_backlight_control)},
      {17, fp(dcn20_program_triple_buffer)},
      {18, fp(dcn10_update_pending_status)},
      {20, fp(dcn20_pipe_control_lock)},
      {21, fp(dcn10_lock_all_pipes)},
      {22, fp(dcn20_set_flip_control_gsl)},
      {23, fp(dcn10_cursor_lock)},
      {24, fp(dcn10_get_position)},
      {25, fp(dcn10_get_vupdate_offset_from_vsync)},
      {26, fp(dcn10_calc_vupdate_position)},
      {27, fp(dcn10_enable_per_frame_crtc_position_reset)},
      {28, fp(dcn10_enable_timing_synchronization)},
      {30, fp(dcn10_setup_periodic_interrupt)},
      {31, fp(dcn10_set_drr)},
      {32, fp(dcn10_set_static_screen_control)},
      {34, fp(dcn20_enable_stream)},
      {35, fp(dce110_disable_stream)},
      {36, fp(dce110_blank_stream)},
      {37, fp(dcn20_unblank_stream)},
      {38, fp(dcn20_prepare_bandwidth)},
      {39, fp(dcn20_update_bandwidth)},
      {40, fp(dcn20_optimize_bandwidth)},
      {41, fp(dcn30_set_avmute)},
      {42, fp(dcn10_send_immediate_sdp_message)},
      {43, fp(dcn30_update_info_frame)},
      {44, fp(dcn20_set_dmdata_attributes)},
      {45, fp(dcn30_program_dmdata_engine)},
      {46, fp(dcn20_dmdata_status_done)},
      {47, fp(dcn10_set_cursor_position)},
      {48, fp(dcn10_set_cursor_attribute)},
      {49, fp(dcn10_set_cursor_sdr_white_level)},
      {50, fp(dcn10_program_gamut_remap)},
      {51, fp(dcn20_program_output_csc)},
      {52, fp(dcn20_init_sys_ctx)},
      {53, fp(dcn20_init_vm_ctx)},
      {54, fp(dcn30_update_writeback)},
      {55, fp(dcn30_enable_writeback)},
      {56, fp(dcn30_disable_writeback)},
      {57, fp(dcn30_mmhubbub_warmup)},
      {58, fp(dcn10_set_clock)},
      {59, fp(dcn10_get_clock)},
      {62, fp(dce110_enable_audio_stream)},
      {63, fp(dce110_disable_audio_stream)},
      {64, fp(dcn10_setup_stereo)},
      {65, fp(dcn10_log_hw_state)},
      {66, fp(dcn10_get_hw_state)},
      {67, fp(dcn10_clear_status_bits)},
      {68, fp(dcn21_set_backlight_level)},
      {69, fp(dcn21_set_abm_immediate_disable)},
      {70, fp(dcn21_set_pipe)},
      {71, fp(dcn10_get_dcc_en_bits)},
      {72, fp(dcn30_apply_idle_power_optimizations)},
      {73, fp(dcn30_does_plane_fit_in_mall)},
      {75, fp(dcn30_set_disp_pattern_generator)},
      {78, fp(dcn20_update_visual_confirm_color)},
  };
  // Expected private table under the same rule; 10, 28, 31 and 36 are the empty slots. Some
  // functions sit in both tables, for example dcn20_update_plane_addr in public slot 13 and
  // private slot 4.
  const SlotCase priv[] = {
      {0, fp(dcn20_disable_stream_gating)},
      {1, fp(dcn20_enable_stream_gating)},
      {2, fp(dcn10_init_pipes)},
      {3, fp(dcn20_reset_hw_ctx_wrap)},
      {4, fp(dcn20_update_plane_addr)},
      {5, fp(dcn10_plane_atomic_disconnect)},
      {6, fp(dcn20_update_mpcc)},
      {7, fp(dcn30_set_input_transfer_func)},
      {8, fp(dcn30_set_output_transfer_func)},
      {9, fp(dce110_power_down)},
      {11, fp(dcn10_dummy_display_power_gating)},
      {12, fp(dcn20_blank_pixel_data)},
      {13, fp(dcn20_enable_stream_timing)},
      {14, fp(dce110_edp_backlight_control)},
      {15, fp(dcn20_setup_vupdate_interrupt)},
      {16, fp(dcn10_did_underflow_occur)},
      {17, fp(dcn20_init_blank)},
      {18, fp(dcn20_disable_vga)},
      {19, fp(dcn10_bios_golden_init)},
      {20, fp(dcn10_plane_atomic_power_down)},
      {21, fp(dcn20_plane_atomic_disable)},
      {22, fp(dcn20_enable_power_gating_plane)},
      {23, fp(dcn20_dpp_pg_control)},
      {24, fp(dcn20_hubp_pg_control)},
      {25, fp(dcn20_dsc_pg_control)},
      {26, fp(dcn20_update_odm)},
      {27, fp(dcn30_program_all_writeback_pipes_in_tree)},
      {29, fp(dcn10_set_hdr_multiplier)},
      {30, fp(dcn10_verify_allow_pstate_change_high)},
      {32, fp(dcn20_wait_for_blank_complete)},
      {33, fp(dcn20_dccg_init)},
      {34, fp(dcn30_set_blend_lut)},
      {35, fp(dcn20_set_shaper_3dlut)},
  };
  // The check below reads exactly 79 and 37 pointers through a raw array. If a table gains or
  // loses a slot, the build stops here and the lists have to be gone over again.
  static_assert(sizeof(hw_sequencer_funcs) == 79 * sizeof(void*));
  static_assert(sizeof(hwseq_private_funcs) == 37 * sizeof(void*));

  // Walks every slot and not only the listed ones, so leftovers in unlisted slots are caught. The
  // replacement is applied after the lookup and overrides the listed function for one slot.
  auto check = [](const char* name, const void* const* got, int count, const SlotCase* want, size_t nwant,
                  int replaced_slot, const void* replacement) {
    for (int s = 0; s < count; ++s) {
      const void* expected = nullptr;
      for (size_t k = 0; k < nwant; ++k)
        if (want[k].slot == s) expected = want[k].filler;
      if (s == replaced_slot) expected = replacement;
      EXPECT_EQ(got[s], expected) << name << " slot " << s;
    }
  };
  // Production, then the emulation environment (its own start-up and no
  // pipe reset); stale slots of an earlier generation never survive.
  for (const u32 env : {DCE_ENV_PRODUCTION_DRV, DCE_ENV_FPGA_MAXIMUS}) {
    SCOPED_TRACE(env);
    ctx.dce_environment = env;
    // Fills the tables with an earlier generation's functions first, so a slot the DCN 3.0
    // constructor merely skipped would show up as stale.
    dcn21_hw_sequencer_construct(dc);
    // Writes a non-null garbage pattern into a slot, and the next line does so in the private
    // table. The constructor has to replace both, because the check accepts only the listed
    // function or null.
    memset(&dc->hwss.power_down_on_boot, 0x5A, sizeof(void*));
    memset(&b.hws.funcs.s0i3_golden_init_wa, 0x5A, sizeof(void*));
    dcn30_hw_sequencer_construct(dc);
    const bool fpga = env == DCE_ENV_FPGA_MAXIMUS;
    check("hw_sequencer_funcs", slots(dc->hwss), 79, pub, std::size(pub), 4,
          fpga ? fp(dcn20_fpga_init_hw) : fp(dcn30_init_hw));
    // In the emulation environment private slot 2 has to be null even though the list names
    // dcn10_init_pipes for it.
    check("hwseq_private_funcs", slots(b.hws.funcs), 37, priv, std::size(priv), 2,
          fpga ? nullptr : fp(dcn10_init_pipes));
  }
}

// --- cold start ---------------------------------------------------------------

TEST_F(Dcn30Init, init_hw_runs_the_cold_start_in_order) {
  b.fake_private_slots();
  // 0x1234 is 4660 in decimal, the level both ABMs must receive after the panel has been
  // initialised.
  b.panels[0].level = 0x1234;
  run([&] { dcn30_init_hw(dc); });
  // The order carries the dependencies: the panel comes before the ABMs because its level is
  // passed to them, and the hub's watermarks come before the clock manager's ranges. This run has
  // no pipe reset, as neither an accelerated BIOS nor a boot power-down is set.
  const Events want = {"clk:init",       "hws:golden_init",  "hws:disable_vga", "le0:init",     "le1:init",
                       "le2:init",       "hws:gating_plane:1", "audio0:init",   "audio1:init",  "panel0:init",
                       "abm:init:4660",  "abm:init:4660",    "hub:init_wm",     "clk:wm_ranges", "clk:hard_max",
                       "hub:force_pstate:0:0", "hub:slot19"};
  EXPECT_EQ(events, want);
  // With no DCCG in the pool both reference clocks take the same value; the DCCG test below gets
  // two different ones.
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 27000u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 27000u);
  // The DIO memory is powered first, then clock gating is allowed by clearing the two gate-disable
  // registers and DCFCLK_CNTL.
  const std::vector<std::pair<u32, u32>> tail = {
      {R().DIO_MEM_PWR_CTRL, 0}, {R().DCCG_GATE_DISABLE_CNTL, 0}, {R().DCCG_GATE_DISABLE_CNTL2, 0}, {R().DCFCLK_CNTL, 0}};
  EXPECT_EQ(hws_writes(), tail);
}

TEST_F(Dcn30Init, init_hw_with_clock_gating_kept_off_only_powers_the_dio_memory) {
  b.fake_private_slots();
  dc->debug.disable_clock_gate = true;
  // A non-zero start value makes an unwanted write visible: it must still read 1 after the cold
  // start.
  poke(R().DCFCLK_CNTL, 1);
  run([&] { dcn30_init_hw(dc); });
  EXPECT_EQ(hws_writes(), (std::vector<std::pair<u32, u32>>{{R().DIO_MEM_PWR_CTRL, 0}}));
  EXPECT_EQ(peek(R().DCFCLK_CNTL), 1u);
}

TEST_F(Dcn30Init, init_hw_calls_the_dccg_and_gates_each_dsc_by_its_instance) {
  b.fake_private_slots();
  pool.dccg = &b.dccg.base;
  b.caps.num_dsc = 2;
  // The instances 3 and 5 differ from the array indexes 0 and 1, so the log shows that gating goes
  // by each DSC's own number.
  b.dscs[0].base.inst = 3;
  b.dscs[1].base.inst = 5;
  b.hws.funcs.dsc_pg_control = dcn10seq::slot::dsc_pg;
  run([&] { dcn30_init_hw(dc); });
  EXPECT_EQ(events[1], "dccg:init");
  // With a DCCG present the clocks come out as 108000 and 54000 kHz, where the order test without
  // one has 27000 for both.
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 108000u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 54000u);
  EXPECT_EQ(of("hws:dsc_pg"), (Events{"hws:dsc_pg:3:0", "hws:dsc_pg:5:0"}));
  // Gives the position of an event's first occurrence, or the number of events if it is not there,
  // so the presence of the DSC events is checked separately above.
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("le2:init"), at("hws:dsc_pg:3:0"));
  EXPECT_LT(at("hws:dsc_pg:5:0"), at("hws:gating_plane:1"));
}

TEST_F(Dcn30Init, init_hw_after_an_accelerated_bios_or_a_boot_power_down) {
  // An accelerated BIOS has already set up the hardware, so golden init, VGA and watermark set-up
  // are left out and the pipes are reset instead. A boot power-down resets the pipes too but keeps
  // the cold steps. The number after hub:sr is the inverse of disable_stutter.
  struct Case {
    bool accelerated, power_down, disable_stutter;
    Events want;
  } cases[] = {
      {false, false, false, {"hws:golden_init", "hws:disable_vga", "hub:init_wm"}},
      {true, false, false, {"hws:init_pipes", "hub:sr:1"}},
      {true, false, true, {"hws:init_pipes", "hub:sr:0"}},
      {false, true, false, {"hws:golden_init", "hws:disable_vga", "hws:init_pipes", "hub:sr:1", "hub:init_wm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.accelerated << c.power_down << c.disable_stutter);
    events.clear();
    b.fake_private_slots();
    dcn10seq::g_accelerated = c.accelerated;
    dc->config.power_down_display_on_boot = c.power_down;
    dc->debug.disable_stutter = c.disable_stutter;
    run([&] { dcn30_init_hw(dc); });
    // Keeps only the steps that depend on the three switches, in their original order, so the rows
    // need not repeat the rest of the start.
    Events got;
    for (const auto& e : events)
      if (e == "hws:disable_vga" || e == "hws:golden_init" || e == "hws:init_pipes" || e.rfind("hub:sr", 0) == 0 ||
          e == "hub:init_wm")
        got.push_back(e);
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(Dcn30Init, boot_power_down_turns_off_a_lit_edp_panel_or_the_first_lit_link) {
  // A lit eDP panel is taken down in order: backlight, then the hardware, then panel power.
  // Without the panel steps, or with only the HDMI link lit, just the hardware is powered down,
  // and with nothing lit no step runs at all.
  struct Case {
    const char* name;
    bool edp_lit, hdmi_lit, with_steps;
    Events want;
  } cases[] = {
      {"lit eDP", true, true, true, {"hws:backlight:0:0", "hwss:power_down", "hwss:edp_power:0:0"}},
      {"eDP dark, HDMI lit", false, true, true, {"hwss:power_down"}},
      {"nothing lit", false, false, true, {}},
      {"lit eDP, no panel steps", true, false, false, {"hwss:power_down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    b.fake_private_slots();
    dc->config.power_down_display_on_boot = true;
    b.les[0].dig_on = c.edp_lit;
    b.les[2].dig_on = c.hdmi_lit;
    // A null slot stands for an engine without panel steps. In that row the lit eDP link is
    // handled like any other lit link.
    b.hws.funcs.edp_backlight_control = c.with_steps ? dcn10seq::slot::edp_backlight : nullptr;
    dc->hwss.power_down = dcn10seq::slot::power_down;
    dc->hwss.edp_power_control = dcn10seq::slot::edp_power;
    run([&] { dcn30_init_hw(dc); });
    Events got;
    for (const auto& e : events)
      if (e.rfind("hwss:", 0) == 0 || e.rfind("hws:backlight", 0) == 0) got.push_back(e);
    EXPECT_EQ(got, c.want);
    // After the pipe reset, before the audio.
    if (!c.want.empty()) {
      const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
      EXPECT_LT(at("hws:init_pipes"), at(c.want.front()));
      EXPECT_LT(at(c.want.back()), at("audio0:init"));
    }
  }
}

TEST_F(Dcn30Init, init_hw_touches_only_the_counted_links_audios_and_pipes) {
  b.fake_private_slots();
  dc->config.power_down_display_on_boot = true;
  dc->hwss.power_down = dcn10seq::slot::power_down;
  dc->link_count = 2;      // the HDMI link (2) is not counted
  b.les[2].dig_on = true;
  // A panel on the uncounted link with level 99. If the walk went past link_count, that level
  // would reach the ABM in place of 0.
  b.links[2].panel_cntl = &b.panels[2].base;
  b.panels[2].level = 99;
  pool.audio_count = 1;
  // One pipe means one ABM start, although two ABMs are attached.
  pool.pipe_count = 1;
  run([&] { dcn30_init_hw(dc); });
  EXPECT_EQ(of("le"), (Events{"le0:init", "le1:init"}));
  EXPECT_TRUE(of("hwss:").empty());
  EXPECT_EQ(of("audio"), Events{"audio0:init"});
  EXPECT_EQ(of("abm:"), Events{"abm:init:0"});
}

TEST_F(Dcn30Init, init_hw_without_firmware_information_warns_each_time_and_goes_on) {
  b.fake_private_slots();
  b.bios.fw_info_valid = false;
  // Three different values, so the checks below show that each clock was left as it was and none
  // was copied over another.
  pool.ref_clocks = {1, 2, 3};
  // The second pass shows that the warning is not limited to the first occurrence.
  for (int i = 0; i < 2; ++i) {
    const std::string out = board([&] { dcn30_init_hw(dc); });
    EXPECT_NE(out.find("WARNING: at"), std::string::npos) << i << out;
  }
  EXPECT_EQ(pool.ref_clocks.xtalin_clock_inKhz, 1u);
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 2u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 3u);
  // hub:slot19 is the last step of a full cold start, so seeing it here proves that the run was
  // not cut short.
  EXPECT_EQ(events.back(), "hub:slot19");
}

TEST_F(Dcn30Init, backlight_of_the_last_panel_goes_to_every_pipe_abm) {
  // Without a panel the ABMs get the default 65535. With two panels the later link overrides the
  // earlier one, so 32 wins over 16, and each pipe's ABM gets the same level.
  struct Case {
    bool panel0, panel2;
    Events abm;
  } cases[] = {
      {false, false, {"abm:init:65535", "abm:init:65535"}},
      {true, false, {"abm:init:16", "abm:init:16"}},
      {true, true, {"abm:init:32", "abm:init:32"}},
  };
  for (const Case& c : cases) {
    events.clear();
    b.fake_private_slots();
    b.panels[0].level = 16;
    b.panels[2].level = 32;
    b.links[0].panel_cntl = c.panel0 ? &b.panels[0].base : nullptr;
    b.links[2].panel_cntl = c.panel2 ? &b.panels[2].base : nullptr;
    run([&] { dcn30_init_hw(dc); });
    EXPECT_EQ(of("abm:"), c.abm);
  }
  // No DMCU start on this engine.
  EXPECT_TRUE(of("dmcu:").empty());
}

TEST_F(Dcn30Init, init_hw_in_the_emulation_environment_writes_the_six_registers_and_stops) {
  // The second pass keeps clock gating off, which must leave out the last three of the six
  // register writes.
  for (const bool no_gating : {false, true}) {
    SCOPED_TRACE(no_gating);
    events.clear();
    cgs.writes.clear();
    b.fake_private_slots();
    ctx.dce_environment = DCE_ENV_FPGA_MAXIMUS;
    dc->debug.disable_clock_gate = no_gating;
    // The registers start with other bits set, so the expected values tell a full write from a
    // change of single bits.
    poke(R().REFCLK_CNTL, 0x77);
    poke(R().DCHUBBUB_GLOBAL_TIMER_CNTL, 0x5);
    poke(R().DCFCLK_CNTL, 0x3);
    run([&] { dcn30_init_hw(dc); });
    // The emulation path leaves out links, audio, panels, ABMs and the hub steps. Only the clock
    // manager and the plane's power gating are left.
    EXPECT_EQ(events, (Events{"clk:init", "hws:gating_plane:1"}));
    // REFCLK_CNTL is cleared as a whole, from 0x77 to 0. The timer register keeps its 0x5 and
    // gains bit 12, which gives 0x1005.
    std::vector<std::pair<u32, u32>> want = {
        {R().REFCLK_CNTL, 0}, {R().DCHUBBUB_GLOBAL_TIMER_CNTL, 0x1005}, {R().DIO_MEM_PWR_CTRL, 0}};
    // DCFCLK_CNTL goes from 0x3 to 0x2: only bit 0 is cleared and bit 1 is kept.
    if (!no_gating)
      for (auto w : std::vector<std::pair<u32, u32>>{
               {R().DCCG_GATE_DISABLE_CNTL, 0}, {R().DCCG_GATE_DISABLE_CNTL2, 0}, {R().DCFCLK_CNTL, 0x2}})
        want.push_back(w);
    EXPECT_EQ(hws_writes(), want);
  }
}

TEST_F(Dcn30Init, release_forces_pstate_changes_only_when_the_clocks_do_not_allow_them) {
  for (const bool supported : {true, false}) {
    events.clear();
    b.clk.clks.p_state_change_support = supported;
    run([&] { dcn30_hardware_release(dc); });
    // If the clocks already support p-state changes, the release does nothing; otherwise a change
    // is forced and allowed, the opposite of the 0:0 the cold start leaves.
    EXPECT_EQ(events, supported ? Events{} : Events{"hub:force_pstate:1:1"});
  }
}

// --- DP receivers the BIOS left on --------------------------------------------

class Dcn30InitDp : public ddcaux::DdcAuxTest {
 protected:
  std::vector<std::string> events;
  // Supplies the recording hardware of the sequencer rig, while the DDC/AUX base class supplies
  // the link and a sink with DPCD registers.
  Board b;

  void SetUp() override {
    DdcAuxTest::SetUp();
    dcn10seq::g_events = &events;
    // Copied before attach() runs, so that the AUX rig's DDC count can be carried over into the
    // board's own caps on the line after it.
    const resource_caps aux_caps = *pool.res_cap;
    b.attach(dc.get(), &pool, &ctx);
    b.caps.num_ddc = aux_caps.num_ddc;
    b.fake_private_slots();
    link.link_enc = &b.les[1].base;
    link.link_index = 1;
    link.connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
    dc->links[1] = &link;
    // The front end is what leads from the link to its stream encoder: DIGB maps to encoder 1, the
    // "se1" in the expected events.
    b.les[1].fe = ENGINE_ID_DIGB;  // stream encoder 1
    dc->config.power_down_display_on_boot = true;
  }
  void TearDown() override {
    // Cleared before the base class tears down, so nothing can be recorded into the vector once
    // this fixture goes away.
    dcn10seq::g_events = nullptr;
    DdcAuxTest::TearDown();
  }
};

TEST_F(Dcn30InitDp, a_receiver_left_in_d0_is_blanked_and_powered_down) {
  // DPCD 0x600 is the DisplayPort sink power register, where 1 is D0 (on) and 2 is D3 (asleep).
  sink.dpcd[0x600] = 1;
  machine.run_program([&] { dcn30_init_hw(dc.get()); });
  EXPECT_EQ(only(events, "se"), Events{"se1:dp_blank"});
  EXPECT_EQ(sink.dpcd[0x600], 2);  // D3
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  // The stream has to be blanked before the cold start reaches the power gating of the planes.
  EXPECT_LT(at("se1:dp_blank"), at("hws:gating_plane:1"));
}

TEST_F(Dcn30InitDp, a_link_without_a_dig_front_end_is_left_alone) {
  sink.dpcd[0x600] = 1;
  // Without a front end there is no stream encoder to blank, so the receiver must keep its D0
  // value too.
  b.les[1].fe = ENGINE_ID_UNKNOWN;
  machine.run_program([&] { dcn30_init_hw(dc.get()); });
  EXPECT_TRUE(only(events, "se").empty());
  EXPECT_EQ(sink.dpcd[0x600], 1);
}

TEST_F(Dcn30InitDp, an_asleep_receiver_or_no_boot_power_down_reads_or_writes_nothing_more) {
  // The receiver already sleeps, so there is nothing to blank and the register keeps its value.
  sink.dpcd[0x600] = 2;
  machine.run_program([&] { dcn30_init_hw(dc.get()); });
  EXPECT_TRUE(only(events, "se").empty());
  EXPECT_EQ(sink.dpcd[0x600], 2);

  dc->config.power_down_display_on_boot = false;
  sink.dpcd[0x600] = 1;
  // The first run may have read the power state, so the trace is emptied before checking that no
  // AUX access happens without the boot power-down.
  sink.trace.clear();
  machine.run_program([&] { dcn30_init_hw(dc.get()); });
  EXPECT_TRUE(sink.trace.empty());
}

}  // namespace
}  // namespace dcn30seq
