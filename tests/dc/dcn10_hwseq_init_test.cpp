// The DCN 1.0 sequencer tables, cold start, boot-time power-down, power
// gating, golden init, VGA switch-off, pipe start-up reset and p-state
// check with its recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"
#include "tests/dc/dcn10_hwseq_init_rig.h"
#include "tests/dc/ddc_aux_rig.h"

namespace dcn10seq {
namespace {

using namespace orv;
using Events = std::vector<std::string>;

// Views a table of function pointers as a flat array, so that slot N is the Nth member in
// declaration order. This holds only while each member is one pointer wide. The size asserts in
// the first test pin the total.
template <typename T>
const void* const* slots(const T& table) {
  return reinterpret_cast<const void* const*>(&table);
}
// Erases the signature of a function pointer so that functions of different types fit in one array
// and compare by address. The cast between function and object pointers is only conditionally
// supported in C++, so this relies on the platform allowing it.
template <typename F>
const void* fp(F f) {
  return reinterpret_cast<const void*>(f);
}

class Dcn10HwseqInit : public Dcn10SeqTest {};

// One expected table entry, compared by address. A slot with no entry in the list is expected to
// be null, so the lists state the empty slots too.
struct SlotCase {
  int slot;
  const void* filler;
};

TEST_F(Dcn10HwseqInit, construct_fills_both_tables_slot_by_slot_and_clears_the_rest) {
  // The numbers are positions in hw_sequencer_funcs, not names. A member inserted in the middle of
  // the struct shifts each later entry, which then has to be renumbered here.
  const SlotCase pub[] = {
      {1, fp(dce110_edp_power_control)},
      {2, fp(dce110_edp_wait_for_hpd_ready)},
      {4, fp(dcn10_init_hw)},
      {5, fp(dcn10_power_down_on_boot)},
      {6, fp(dce110_enable_accelerated_mode)},
      {7, fp(dce110_apply_ctx_to_hw)},
      {8, fp(dcn10_disable_plane)},
      {10, fp(dcn20_program_front_end_for_ctx)},
      {11, fp(dcn10_wait_for_pending_cleared)},
      {12, fp(dcn10_post_unlock_program_front_end)},
      {13, fp(dcn10_update_plane_addr)},
      {14, fp(dcn10_update_dchub)},
      {15, fp(dcn10_wait_for_mpcc_disconnect)},
      {16, fp(dce110_edp_backlight_control)},
      {18, fp(dcn10_update_pending_status)},
      {19, fp(dce110_power_down)},
      {20, fp(dcn10_pipe_control_lock)},
      {21, fp(dcn10_lock_all_pipes)},
      {23, fp(dcn10_cursor_lock)},
      {24, fp(dcn10_get_position)},
      {25, fp(dcn10_get_vupdate_offset_from_vsync)},
      {26, fp(dcn10_calc_vupdate_position)},
      {27, fp(dcn10_enable_per_frame_crtc_position_reset)},
      {28, fp(dcn10_enable_timing_synchronization)},
      {30, fp(dcn10_setup_periodic_interrupt)},
      {31, fp(dcn10_set_drr)},
      {32, fp(dcn10_set_static_screen_control)},
      {34, fp(dce110_enable_stream)},
      {35, fp(dce110_disable_stream)},
      {36, fp(dce110_blank_stream)},
      {37, fp(dcn10_unblank_stream)},
      {38, fp(dcn10_prepare_bandwidth)},
      {40, fp(dcn10_optimize_bandwidth)},
      {41, fp(dce110_set_avmute)},
      {42, fp(dcn10_send_immediate_sdp_message)},
      {43, fp(dce110_update_info_frame)},
      {47, fp(dcn10_set_cursor_position)},
      {48, fp(dcn10_set_cursor_attribute)},
      {49, fp(dcn10_set_cursor_sdr_white_level)},
      {50, fp(dcn10_program_gamut_remap)},
      {51, fp(dcn10_program_output_csc)},
      {58, fp(dcn10_set_clock)},
      {59, fp(dcn10_get_clock)},
      {62, fp(dce110_enable_audio_stream)},
      {63, fp(dce110_disable_audio_stream)},
      {64, fp(dcn10_setup_stereo)},
      {65, fp(dcn10_log_hw_state)},
      {66, fp(dcn10_get_hw_state)},
      {67, fp(dcn10_clear_status_bits)},
      {68, fp(dce110_set_backlight_level)},
      {69, fp(dce110_set_abm_immediate_disable)},
      {70, fp(dce110_set_pipe)},
      {71, fp(dcn10_get_dcc_en_bits)},
      {78, fp(dcn10_update_visual_confirm_color)},
  };
  // The private table has its own numbering. Some functions sit in both tables, for instance
  // dce110_power_down at public slot 19 and private slot 9, so a change to one entry does not
  // cover the other.
  const SlotCase priv[] = {
      {2, fp(dcn10_init_pipes)},
      {3, fp(dcn10_reset_hw_ctx_wrap)},
      {4, fp(dcn10_update_plane_addr)},
      {5, fp(dcn10_plane_atomic_disconnect)},
      {6, fp(dcn10_update_mpcc)},
      {7, fp(dcn10_set_input_transfer_func)},
      {8, fp(dcn10_set_output_transfer_func)},
      {9, fp(dce110_power_down)},
      {11, fp(dcn10_dummy_display_power_gating)},
      {12, fp(dcn10_blank_pixel_data)},
      {13, fp(dcn10_enable_stream_timing)},
      {14, fp(dce110_edp_backlight_control)},
      {15, fp(dcn10_setup_vupdate_interrupt)},
      {16, fp(dcn10_did_underflow_occur)},
      {18, fp(dcn10_disable_vga)},
      {19, fp(dcn10_bios_golden_init)},
      {20, fp(dcn10_plane_atomic_power_down)},
      {21, fp(dcn10_plane_atomic_disable)},
      {22, fp(dcn10_enable_power_gating_plane)},
      {23, fp(dcn10_dpp_pg_control)},
      {24, fp(dcn10_hubp_pg_control)},
      {29, fp(dcn10_set_hdr_multiplier)},
      {30, fp(dcn10_verify_allow_pstate_change_high)},
      {31, fp(dcn10_program_pipe)},
  };
  // 79 and 37 are also the loop bounds of the checks below. When a member is added, the build
  // stops here instead of leaving the new last slot unchecked.
  static_assert(sizeof(hw_sequencer_funcs) == 79 * sizeof(void*));
  static_assert(sizeof(hwseq_private_funcs) == 37 * sizeof(void*));

  // Stale slots of an earlier table must not survive.
  memset(&dc->hwss, 0x5A, sizeof(dc->hwss));
  // The pattern is non-null on purpose. A slot that the constructor skips keeps it and matches
  // neither a listed function nor the null expected of unlisted slots. Zeroed memory would hide a
  // forgotten clear.
  memset(&b.hws.funcs, 0x5A, sizeof(b.hws.funcs));
  dcn10_hw_sequencer_construct(dc);

  // Walks every slot of the table and not just the listed ones, so an unexpected filler is caught
  // as well as a missing one. EXPECT_EQ does not stop the loop, and one run therefore reports all
  // wrong slots.
  auto check = [](const char* name, const void* const* got, int count, const SlotCase* want, size_t nwant) {
    for (int s = 0; s < count; ++s) {
      const void* expected = nullptr;
      for (size_t k = 0; k < nwant; ++k)
        if (want[k].slot == s) expected = want[k].filler;
      EXPECT_EQ(got[s], expected) << name << " slot " << s;
    }
  };
  check("hw_sequencer_funcs", slots(dc->hwss), 79, pub, std::size(pub));
  check("hwseq_private_funcs", slots(b.hws.funcs), 37, priv, std::size(priv));
}

// The private table hangs off dc->hwseq. With that pointer null the constructor must skip the
// private part without dereferencing it and still fill dc->hwss.
TEST_F(Dcn10HwseqInit, construct_without_a_sequencer_object_fills_the_public_table) {
  dc->hwseq = nullptr;
  dcn10_hw_sequencer_construct(dc);
  EXPECT_EQ(dc->hwss.init_hw, dcn10_init_hw);
}

// Success has to come back without any side effect: no recorded call, which includes the BIOS
// gating call, and no register write.
TEST_F(Dcn10HwseqInit, the_display_power_gating_slot_does_nothing_and_reports_success) {
  EXPECT_TRUE(dcn10_dummy_display_power_gating(dc, 0, &b.bios, PIPE_GATING_CONTROL_INIT));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(cgs.writes.empty());
}

// --- cold start ---------------------------------------------------------------

TEST_F(Dcn10HwseqInit, init_hw_runs_the_cold_start_in_order_with_the_private_slots_faked) {
  // Replaces the private slots with recorders that log "hws:" events, so this test sees the order
  // of the calls without running the functions behind them.
  b.fake_private_slots();
  // 0x1234 is 4660 in decimal, the number the ABM event below must carry. It shows that the level
  // read from the panel reaches the ABM start unchanged.
  b.panels[0].level = 0x1234;
  run([&] { dcn10_init_hw(dc); });
  const Events want = {"clk:init",       "hws:disable_vga", "hws:golden_init", "le0:init",       "le1:init",
                       "le2:init",       "hws:gating_plane:1", "audio0:init",  "audio1:init",    "panel0:init",
                       "abm:init:4660",  "dmcu:init",       "clk:wm_ranges"};
  // The whole log is compared, so an extra, missing or moved call fails the test, not just a wrong
  // argument.
  EXPECT_EQ(events, want);
  // No DCCG or hub reference: both reference clocks are the crystal.
  EXPECT_EQ(pool.ref_clocks.xtalin_clock_inKhz, 27000u);
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 27000u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 27000u);
  EXPECT_TRUE(b.abm.dmcu_is_running);
  // Memory power and clock gating end enabled.
  const std::vector<std::pair<u32, u32>> tail = {
      {R().DIO_MEM_PWR_CTRL, 0}, {R().DCCG_GATE_DISABLE_CNTL, 0}, {R().DCCG_GATE_DISABLE_CNTL2, 0}, {R().DCFCLK_CNTL, 0}};
  // These must be the only sequencer register writes of the run. With the VGA and golden init
  // slots faked, nothing else reaches the register model.
  EXPECT_EQ(hws_writes(), tail);
}

TEST_F(Dcn10HwseqInit, init_hw_calls_the_slots_the_dcn20_table_fills) {
  b.fake_private_slots();
  pool.dccg = &b.dccg.base;
  b.caps.num_dsc = 2;
  // Both are needed for DSC gating to run: a DSC count above zero and a filled slot. The next test
  // leaves this slot empty and keeps the count.
  b.hws.funcs.dsc_pg_control = slot::dsc_pg;
  run([&] { dcn10_init_hw(dc); });
  EXPECT_EQ(events[0], "clk:init");
  EXPECT_EQ(events[1], "dccg:init");
  const Events want_ref = {"dccg:ref:27000", "hub:ref:108000"};
  EXPECT_EQ(of("dccg:ref"), Events{"dccg:ref:27000"});
  EXPECT_EQ(of("hub:ref"), Events{"hub:ref:108000"});
  // The clocks form a chain. The 27000 kHz crystal goes into the DCCG, whose answer of 108000 goes
  // into the hub, whose answer of 54000 is stored as the hub reference. Passing the crystal to
  // both would show up in the events above.
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 108000u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 54000u);
  // The DSC domains are gated after the links are initialised.
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_EQ(of("hws:dsc_pg"), (Events{"hws:dsc_pg:0:0", "hws:dsc_pg:1:0"}));
  // The helper gives events.size() for a name that is not in the log, so a missing left-hand event
  // fails the comparison instead of passing it.
  EXPECT_LT(at("le2:init"), at("hws:dsc_pg:0:0"));
  EXPECT_LT(at("hws:dsc_pg:1:0"), at("hws:gating_plane:1"));
}

TEST_F(Dcn10HwseqInit, init_hw_with_the_dcn10_private_table_leaves_the_empty_slots_alone) {
  // Uses the real private functions instead of the recorders, so the checks below look at
  // registers and BIOS calls, not at "hws:" events.
  dcn10_hw_sequencer_construct(dc);
  b.caps.num_dsc = 2;  // no dsc_pg_control slot: never called
  // One VGA controller must be on. With all of them off, dcn10_disable_vga writes nothing and the
  // check below would prove nothing.
  poke(R().DVGA_CONTROL[0], 1);
  run([&] { dcn10_init_hw(dc); });
  // The real VGA switch-off, golden init and power-gating plane ran.
  EXPECT_EQ(peek(R().DVGA_CONTROL[0]), 0u);
  // Five calls come from the golden init: one initialise for controller 1, then one disable for
  // each of the four pipes.
  EXPECT_EQ(of("bios:gate").size(), 5u);
  // Bit 0 is the force-on bit. Calling the power-gating plane with enable set clears it in all
  // eight domains.
  for (int d = 0; d < 8; ++d) EXPECT_EQ(peek(R().DOMAIN_PG_CONFIG[d]) & 1u, 0u) << d;
}

// The VGA switch-off depends only on the accelerated flag, while the pipe reset runs if either
// flag is set. A self-refresh call follows each pipe reset, and its argument is the inverse of
// disable_stutter.
TEST_F(Dcn10HwseqInit, init_hw_reinitialises_the_pipes_only_after_an_accelerated_bios_or_a_boot_power_down) {
  struct Case {
    bool accelerated, power_down, disable_stutter;
    Events want;
  } cases[] = {
      {false, false, false, {"hws:disable_vga"}},
      {true, false, false, {"hws:init_pipes", "hub:sr:1"}},
      {true, false, true, {"hws:init_pipes", "hub:sr:0"}},
      {false, true, false, {"hws:disable_vga", "hws:init_pipes", "hub:sr:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.accelerated << c.power_down << c.disable_stutter);
    // The cases share one fixture, so the log of the previous case has to go before the next run.
    events.clear();
    b.fake_private_slots();
    g_accelerated = c.accelerated;
    dc->config.power_down_display_on_boot = c.power_down;
    dc->debug.disable_stutter = c.disable_stutter;
    run([&] { dcn10_init_hw(dc); });
    Events got;
    // Keeps only the events this test is about, in their order. rfind with position 0 is a prefix
    // test, so both hub:sr:0 and hub:sr:1 pass the filter.
    for (const auto& e : events)
      if (e == "hws:disable_vga" || e == "hws:init_pipes" || e.rfind("hub:sr", 0) == 0) got.push_back(e);
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(Dcn10HwseqInit, init_hw_marks_links_with_a_running_dig_active) {
  b.fake_private_slots();
  // Only encoder 1 reports a running DIG, so links 0 and 2 show that the flag follows each link's
  // own encoder.
  b.les[1].dig_on = true;
  run([&] { dcn10_init_hw(dc); });
  EXPECT_FALSE(b.links[0].link_status.link_active);
  EXPECT_TRUE(b.links[1].link_status.link_active);
  EXPECT_FALSE(b.links[2].link_status.link_active);
}

TEST_F(Dcn10HwseqInit, init_hw_without_firmware_information_warns_and_keeps_the_reference_clocks) {
  b.fake_private_slots();
  b.bios.fw_info_valid = false;
  // Three different marker values, so that both an overwrite and a mix-up between the fields would
  // be noticed.
  pool.ref_clocks = {1, 2, 3};
  const std::string out = board([&] { dcn10_init_hw(dc); });
  EXPECT_NE(out.find("WARNING: at"), std::string::npos) << out;
  EXPECT_EQ(pool.ref_clocks.xtalin_clock_inKhz, 1u);
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 2u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 3u);
  EXPECT_EQ(events.back(), "clk:wm_ranges");  // the cold start goes on
}

TEST_F(Dcn10HwseqInit, init_hw_backlight_comes_from_the_last_panel_and_defaults_to_full) {
  struct Case {
    bool panel0, panel2;
    std::string abm;
  } cases[] = {
      {false, false, "abm:init:65535"},
      {true, false, "abm:init:16"},
      {true, true, "abm:init:32"},
  };
  // A later panel overrides an earlier one: with levels 16 on link 0 and 32 on link 2, the ABM
  // gets 32. With no panel at all the starting value of 65535 (0xFFFF) is passed on.
  for (const Case& c : cases) {
    events.clear();
    b.fake_private_slots();
    b.panels[0].level = 16;
    b.panels[2].level = 32;
    // A null panel_cntl marks a link without a panel. The start-up must skip it and keep the level
    // found so far.
    b.links[0].panel_cntl = c.panel0 ? &b.panels[0].base : nullptr;
    b.links[2].panel_cntl = c.panel2 ? &b.panels[2].base : nullptr;
    run([&] { dcn10_init_hw(dc); });
    EXPECT_EQ(of("abm:"), Events{c.abm});
  }
}

TEST_F(Dcn10HwseqInit, init_hw_starts_the_dmcu_unless_it_loads_itself_and_records_whether_it_runs) {
  b.fake_private_slots();
  b.dmcu.auto_load_dmcu = true;
  g_dmcu_running = false;
  // Set to the opposite of the expected result. The check below can then pass only if init_hw
  // stores the DMCU's answer even when it does not start it.
  b.abm.dmcu_is_running = true;
  run([&] { dcn10_init_hw(dc); });
  EXPECT_TRUE(of("dmcu:").empty());
  EXPECT_FALSE(b.abm.dmcu_is_running);
}

// The DMCU start must not hang on the ABM: with pool.abm null it still runs, and the step that
// records the running state has to be skipped.
TEST_F(Dcn10HwseqInit, init_hw_starts_the_dmcu_of_a_pool_without_an_abm) {
  b.fake_private_slots();
  pool.abm = nullptr;
  run([&] { dcn10_init_hw(dc); });
  EXPECT_EQ(of("dmcu:"), Events{"dmcu:init"});
  EXPECT_TRUE(of("abm:").empty());
}

TEST_F(Dcn10HwseqInit, init_hw_enables_the_dmub_outbox_for_dmub_aux_ddc) {
  b.fake_private_slots();
  dc->debug.enable_dmub_aux_for_legacy_ddc = true;
  // The rig has no DMUB service, so the outbox-enable request is refused
  // where it is queued: the refusal shows that it was sent.
  const std::string out = board([&] { dcn10_init_hw(dc); });
  EXPECT_NE(out.find("Error queuing DMUB command"), std::string::npos) << out;
  // The second run is the control. The same start-up without the flag logs no refusal, which ties
  // the message to the flag and not to some other DMUB command.
  dc->debug.enable_dmub_aux_for_legacy_ddc = false;
  const std::string without = board([&] { dcn10_init_hw(dc); });
  EXPECT_EQ(without.find("Error queuing DMUB command"), std::string::npos) << without;
}

TEST_F(Dcn10HwseqInit, init_hw_keeps_clock_gating_disabled_on_request) {
  b.fake_private_slots();
  // Only the three clock gating writes drop out, compared with the default start-up. The memory
  // power write does not depend on this flag and stays.
  dc->debug.disable_clock_gate = true;
  run([&] { dcn10_init_hw(dc); });
  const std::vector<std::pair<u32, u32>> tail = {{R().DIO_MEM_PWR_CTRL, 0}};
  EXPECT_EQ(hws_writes(), tail);
}

TEST_F(Dcn10HwseqInit, init_hw_in_emulation_programs_only_the_bring_up_registers) {
  struct Case {
    bool disable_clock_gate;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disable_clock_gate);
    events.clear();
    cgs.writes.clear();
    b.fake_private_slots();
    pool.dccg = &b.dccg.base;
    ctx.dce_environment = DCE_ENV_FPGA_MAXIMUS;
    dc->debug.disable_clock_gate = c.disable_clock_gate;
    // The low bits are preset so that the expected 0x1003 proves a read-modify-write: bit 12 is
    // added and 0x3 survives. A plain write would give 0x1000.
    poke(R().DCHUBBUB_GLOBAL_TIMER_CNTL, 0x3);
    run([&] { dcn10_init_hw(dc); });
    // In emulation no link, audio, panel, ABM or DMCU event may appear. Only the clock and DCCG
    // start-up and the power-gating plane are left.
    EXPECT_EQ(events, (Events{"clk:init", "dccg:init", "hws:gating_plane:1"}));
    std::vector<std::pair<u32, u32>> want = {
        {R().REFCLK_CNTL, 0}, {R().DCHUBBUB_GLOBAL_TIMER_CNTL, 0x1003}, {R().DIO_MEM_PWR_CTRL, 0}};
    // Gating is enabled last, and only if it is not disabled by the debug flag. The bring-up
    // writes before it are the same in both cases.
    if (!c.disable_clock_gate)
      want.insert(want.end(), {{R().DCCG_GATE_DISABLE_CNTL, 0}, {R().DCCG_GATE_DISABLE_CNTL2, 0}, {R().DCFCLK_CNTL, 0}});
    EXPECT_EQ(hws_writes(), want);
  }
}

// --- boot-time power-down -----------------------------------------------------

TEST_F(Dcn10HwseqInit, power_down_on_boot_powers_the_first_lit_edp_down_with_its_backlight) {
  // Only the first eDP link gets the full sequence, and only if its DIG runs and the panel power
  // slot is filled. Otherwise any running DIG leads to a plain power_down, as when only the second
  // eDP is lit. The low-power clock request ends each case, even with nothing lit.
  struct Case {
    const char* name;
    bool second_edp;       // link 2 is a second eDP link
    bool dig[3];
    bool edp_power_slot;
    // The order matters as well as the set: backlight off first, then the hardware power-down,
    // then panel power. This keeps the backlight from being lit over a panel that is losing its
    // signal.
    Events want;
  } cases[] = {
      {"edp lit", false, {true, false, false}, true,
       {"hws:backlight:0:0", "hwss:power_down", "hwss:edp_power:0:0", "clk:low_power"}},
      {"two edp, both lit: only the first", true, {true, false, true}, true,
       {"hws:backlight:0:0", "hwss:power_down", "hwss:edp_power:0:0", "clk:low_power"}},
      {"dig on a dp link only", false, {false, true, false}, true, {"hwss:power_down", "clk:low_power"}},
      {"edp lit without panel power control", false, {true, false, false}, false, {"hwss:power_down", "clk:low_power"}},
      {"second edp lit, first dark", true, {false, false, true}, true, {"hwss:power_down", "clk:low_power"}},
      {"nothing lit", false, {false, false, false}, true, {"clk:low_power"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    b.links[2].connector_signal = c.second_edp ? SIGNAL_TYPE_EDP : SIGNAL_TYPE_HDMI_TYPE_A;
    for (int i = 0; i < 3; ++i) b.les[i].dig_on = c.dig[i];
    b.hws.funcs.edp_backlight_control = slot::edp_backlight;
    dc->hwss.power_down = slot::power_down;
    // A null slot must turn off the whole eDP branch, backlight included, and not just the panel
    // power call.
    dc->hwss.edp_power_control = c.edp_power_slot ? slot::edp_power : nullptr;
    run([&] { dcn10_power_down_on_boot(dc); });
    EXPECT_EQ(events, c.want);
  }
}

// --- power gating -------------------------------------------------------------

TEST_F(Dcn10HwseqInit, enable_power_gating_plane_writes_the_force_on_fields_hubp_domains_first) {
  for (bool enable : {true, false}) {
    cgs.writes.clear();
    // Each domain starts with the opposite of the wanted force-on bit: 0x101 becomes 0x100 when
    // gating is enabled, and 0x100 becomes 0x101 when it is disabled. Bit 8 has to survive in both
    // directions.
    for (int d = 0; d < 8; ++d) poke(R().DOMAIN_PG_CONFIG[d], enable ? 0x101 : 0x100);
    dc->debug.disable_dpp_power_gate = true;  // does not stop the force-on writes
    run([&] { dcn10_enable_power_gating_plane(&b.hws, enable); });
    std::vector<std::pair<u32, u32>> want;
    // Even domains belong to HUBPs and odd ones to DPPs, so this order is all HUBPs first and then
    // all DPPs.
    for (int d : {0, 2, 4, 6, 1, 3, 5, 7}) want.push_back({R().DOMAIN_PG_CONFIG[d], enable ? 0x100u : 0x101u});
    EXPECT_EQ(hws_writes(), want) << enable;
  }
}

TEST_F(Dcn10HwseqInit, pg_control_gates_the_instance_domain_and_waits_for_its_state) {
  // Each instance owns a pair of domains: HUBP n uses 2n and DPP n uses 2n + 1. HUBP 3 is
  // therefore domain 6 and DPP 3 is domain 7.
  struct Case {
    bool dpp;
    unsigned inst;
    int domain;
  } cases[] = {{false, 0, 0}, {false, 3, 6}, {true, 0, 1}, {true, 3, 7}};
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.dpp << c.inst << on);
      cgs.writes.clear();
      // Starts from the opposite state, so that the expected write is a real change: 0x100 goes to
      // 0 on power-up, and 0 goes to 0x100 on power-down. Bit 8 is the gate request.
      poke(R().DOMAIN_PG_CONFIG[c.domain], on ? 0x100 : 0);
      const std::string out = board([&] {
        if (c.dpp)
          dcn10_dpp_pg_control(&b.hws, c.inst, on);
        else
          dcn10_hubp_pg_control(&b.hws, c.inst, on);
      });
      const std::vector<std::pair<u32, u32>> want = {{R().DOMAIN_PG_CONFIG[c.domain], on ? 0u : 0x100u}};
      EXPECT_EQ(hws_writes(), want);
      // The function polls the domain state after the write. No timeout message means that the
      // expected state was the one the register model reported for this direction.
      EXPECT_EQ(out.find("REG_WAIT timeout"), std::string::npos) << out;
    }
  }
}

TEST_F(Dcn10HwseqInit, pg_control_reports_a_domain_that_never_gets_there_and_goes_on) {
  // Domain 2 is the one HUBP instance 1 uses. The model never lets it reach the requested state,
  // so the poll runs out.
  stuck_domains = {2};
  const std::string out = board([&] { dcn10_hubp_pg_control(&b.hws, 1, false); });
  // The wait is bounded at 1000 tries of 1 us. After that the function logs and returns, so a
  // stuck domain does not hang the caller.
  EXPECT_NE(out.find("REG_WAIT timeout 1us * 1000 tries - dcn10_hubp_pg_control"), std::string::npos) << out;
}

// Covers the early exits: an instance past the last pipe, a debug flag for the matching unit type,
// and register tables without domains. Out-of-range instances are also logged under the function's
// name.
TEST_F(Dcn10HwseqInit, pg_control_skips_what_it_must_not_gate) {
  struct Case {
    const char* name;
    bool dpp;
    unsigned inst;
    bool disable_dpp, disable_hubp, no_registers;
    std::string log;
  } cases[] = {
      {"dpp 4 is out of range", true, 4, false, false, false, "dcn10_dpp_pg_control():"},
      {"hubp 4 is out of range", false, 4, false, false, false, "dcn10_hubp_pg_control():"},
      {"dpp gating disabled", true, 0, true, false, false, ""},
      {"hubp gating disabled", false, 0, false, true, false, ""},
      {"hubp gating disabled leaves dpps alone", true, 0, false, true, true, ""},
      {"no domain registers", false, 1, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cgs.writes.clear();
    dc->debug.disable_dpp_power_gate = c.disable_dpp;
    dc->debug.disable_hubp_power_gate = c.disable_hubp;
    // Restores the register addresses, because an earlier case may have zeroed some of them.
    b.hregs.init();
    if (c.no_registers) {
      // A zero address stands for a register that does not exist. The last case uses HUBP 1, whose
      // own domain 2 keeps its address, so the skip must come from looking at these first entries
      // and not at the instance's own register.
      b.hregs.regs.DOMAIN_PG_CONFIG[0] = 0;
      // The DPP case keeps the address of domain 1, its own register. Its write then shows that
      // neither the HUBP flag nor a missing HUBP register blocks the DPPs.
      if (!c.disable_hubp) b.hregs.regs.DOMAIN_PG_CONFIG[1] = 0;
    }
    const std::string out = board([&] {
      if (c.dpp)
        dcn10_dpp_pg_control(&b.hws, c.inst, false);
      else
        dcn10_hubp_pg_control(&b.hws, c.inst, false);
    });
    // The one case that must write is picked by its name, so renaming it in the table needs the
    // same change here.
    const bool expect_write = std::string(c.name) == "hubp gating disabled leaves dpps alone";
    EXPECT_EQ(!hws_writes().empty(), expect_write);
    if (!c.log.empty()) EXPECT_NE(out.find(c.log), std::string::npos) << out;
  }
}

// --- golden init and VGA ------------------------------------------------------

TEST_F(Dcn10HwseqInit, bios_golden_init_initialises_controller_one_then_disables_every_pipe) {
  run([&] { dcn10_bios_golden_init(dc); });
  // Controller numbers start at 1, so pipe 0 is controller 1. The last number is the action: 2 in
  // the single initialising call and 0 in the disabling calls. Controller 1 thus appears twice.
  EXPECT_EQ(of("bios:"), (Events{"bios:gate:1:2", "bios:gate:1:0", "bios:gate:2:0", "bios:gate:3:0", "bios:gate:4:0"}));
}

// Only a change from off to on across the BIOS calls triggers the self-refresh call. If it was
// already on before, or is still off afterwards, nothing is sent. The argument is again the
// inverse of disable_stutter.
TEST_F(Dcn10HwseqInit, bios_golden_init_undoes_a_self_refresh_the_bios_forced_on) {
  struct Case {
    bool before, after, disable_stutter;
    Events want;
  } cases[] = {
      {false, true, false, {"hub:sr:1"}},
      {false, true, true, {"hub:sr:0"}},
      {true, true, false, {}},
      {false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << c.after << c.disable_stutter);
    events.clear();
    // Resets the hub's scripted answers, so that no case inherits state from the one before.
    g_hub = HubAnswers{};
    g_hub.sr_allowed = c.before;
    g_hub.sr_after_bios = c.after;
    dc->debug.disable_stutter = c.disable_stutter;
    run([&] { dcn10_bios_golden_init(dc); });
    EXPECT_EQ(of("hub:sr"), c.want);
  }
}

TEST_F(Dcn10HwseqInit, bios_golden_init_defers_to_the_s0i3_work_around) {
  b.hws.funcs.s0i3_golden_init_wa = slot::s0i3_yes;
  run([&] { dcn10_bios_golden_init(dc); });
  // When the work-around reports that it handled the golden init, the BIOS must not be called at
  // all. When it declines, the second half expects the usual five calls.
  EXPECT_EQ(events, Events{"hws:s0i3"});
  events.clear();
  b.hws.funcs.s0i3_golden_init_wa = slot::s0i3_no;
  run([&] { dcn10_bios_golden_init(dc); });
  EXPECT_EQ(of("bios:").size(), 5u);
}

TEST_F(Dcn10HwseqInit, disable_vga_writes_nothing_when_every_vga_controller_is_off) {
  // Bit 4 is set and bit 0 is clear, so the test would fail if the code looked for a non-zero
  // register instead of the mode bit.
  for (int i = 0; i < 4; ++i) poke(R().DVGA_CONTROL[i], 0x10);  // other bits, mode off
  run([&] { dcn10_disable_vga(&b.hws); });
  EXPECT_TRUE(hws_writes().empty());
}

TEST_F(Dcn10HwseqInit, disable_vga_switches_all_four_off_then_starts_a_test_render) {
  // One active controller is enough to switch off all four, whichever one it is. Each pass turns
  // on a different one, so a check that misses a controller fails in its own pass.
  for (int on = 0; on < 4; ++on) {
    SCOPED_TRACE(on);
    cgs.writes.clear();
    for (int i = 0; i < 4; ++i) poke(R().DVGA_CONTROL[i], i == on ? 1 : 0);
    // The previous pass left 0x101 here. Without this reset the first expected write would not be
    // 0x1.
    poke(R().VGA_TEST_CONTROL, 0);
    run([&] { dcn10_disable_vga(&b.hws); });
    // The two test-control bits go out in separate writes, bit 0 first and then bit 8 on top of
    // it. Merging them into one write of 0x101 would fail here.
    const std::vector<std::pair<u32, u32>> want = {{R().DVGA_CONTROL[0], 0}, {R().DVGA_CONTROL[1], 0},
                                                   {R().DVGA_CONTROL[2], 0}, {R().DVGA_CONTROL[3], 0},
                                                   {R().VGA_TEST_CONTROL, 0x1}, {R().VGA_TEST_CONTROL, 0x101}};
    EXPECT_EQ(hws_writes(), want);
  }
}

// --- pipe start-up reset ------------------------------------------------------

class Dcn10HwseqInitPipes : public Dcn10SeqTest {
 protected:
  orv::dc_stream_state stream{};
  // The base class must set up the board first, because the slots below are filled in tables it
  // prepares. The two recorders let the tests see the disconnect and disable steps that init_pipes
  // takes through the tables.
  void SetUp() override {
    Dcn10SeqTest::SetUp();
    b.hws.funcs.plane_atomic_disconnect = slot::disconnect;
    dc->hwss.disable_plane = slot::disable_plane;
    g_tg_blanked = {0, 1, 2, 3};
  }
};

TEST_F(Dcn10HwseqInitPipes, init_pipes_blanks_running_generators_resets_the_mpc_and_disables_every_pipe) {
  g_tg_enabled = {0, 2};
  run([&] { dcn10_init_pipes(dc, dc->current_state); });
  // The work is done in phases over all pipes: every running generator is locked and blanked, then
  // every MPC part is reset, and only then is each pipe taken down. Generators 1 and 3 are off and
  // get no lock or blank.
  Events want = {"tg0:lock", "tg0:blank:1", "tg2:lock", "tg2:blank:1",
                 "mpc:init:0", "mpc:init:1", "mpc:init:2", "mpc:init:3"};
  for (int i = 0; i < 4; ++i) {
    want.push_back("dpp" + n(i) + ":reset");
    want.push_back("hws:disconnect:" + n(i));
    // Only generators locked in the first phase are unlocked. This comes after the plane
    // disconnect and before the plane is disabled.
    if (i == 0 || i == 2) want.push_back("tg" + n(i) + ":unlock");
    // The event carries the generator and HUBP found in the pipe context, so both pointers must
    // still be set at this point. They are cleared only afterwards, as the null checks below show.
    want.push_back("hwss:disable_plane:" + n(i) + ":tg" + n(i) + ":hubp" + n(i));
    want.push_back("tg" + n(i) + ":init");
  }
  EXPECT_EQ(events, want);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const orv::pipe_ctx& p = dc->current_state->res_ctx.pipe_ctx[i];
    EXPECT_EQ(p.stream_res.tg, nullptr);
    EXPECT_EQ(p.plane_res.hubp, nullptr);
    EXPECT_EQ(p.plane_res.dpp, &b.dpps[i].base);
    EXPECT_EQ(p.stream_res.opp, &b.opps[i]);
    EXPECT_EQ(p.plane_res.mpcc_inst, i);
    EXPECT_EQ(b.hubps[i].base.mpcc_id, i);
    // 0xF lies outside the OPP indices 0 to 3 used here, so the HUBP is left tied to none of them.
    EXPECT_EQ(b.hubps[i].base.opp_id, 0xF);
    EXPECT_FALSE(b.hubps[i].base.power_gated);
    EXPECT_EQ(b.opps[i].mpc_tree_params.opp_id, i);
    EXPECT_EQ(b.opps[i].mpc_tree_params.opp_list, nullptr);
    // The MPCC of the same index is still marked as waiting for its disconnect when init_pipes
    // returns, since the disconnect slot is only a recorder here.
    EXPECT_TRUE(b.opps[i].mpcc_disconnect_pending[i]);
  }
}

TEST_F(Dcn10HwseqInitPipes, init_pipes_uses_the_init_blank_slot_when_filled) {
  g_tg_enabled = {1};
  b.hws.funcs.init_blank = slot::init_blank;
  run([&] { dcn10_init_pipes(dc, dc->current_state); });
  // The slot takes the place of the generator's own blank call and runs before the lock, whereas
  // the default path locks first and blanks second.
  EXPECT_EQ(events[0], "hws:init_blank:1");
  EXPECT_EQ(events[1], "tg1:lock");
  EXPECT_TRUE(of("tg1:blank").empty());
}

TEST_F(Dcn10HwseqInitPipes, init_pipes_keeps_a_seamless_boot_stream_running) {
  g_tg_enabled = {0, 1};
  stream.apply_seamless_boot_optimization = true;
  orv::dc_state* cur = dc->current_state;
  // The stream is entered in the state's stream list and also tied to pipe 0 and its generator, so
  // it can be found from either side.
  cur->streams[0] = &stream;
  cur->stream_count = 1;
  cur->res_ctx.pipe_ctx[0].stream = &stream;
  cur->res_ctx.pipe_ctx[0].stream_res.tg = pool.timing_generators[0];
  run([&] { dcn10_init_pipes(dc, cur); });
  // Pipe 0 is neither blanked, MPC-reset nor disabled; its HUBP is only
  // marked gated.
  for (const auto& e : events) {
    EXPECT_NE(e, "tg0:blank:1");
    EXPECT_NE(e, "tg0:lock");
    EXPECT_NE(e, "mpc:init:0");
    EXPECT_NE(e, "dpp0:reset");
    EXPECT_EQ(e.rfind("hwss:disable_plane:0", 0), std::string::npos);
  }
  // The generator's init still runs for the kept pipe. Lock, blank and unlock must not, as the
  // picture set up at boot stays on screen.
  EXPECT_EQ(of("tg0:"), Events{"tg0:init"});
  EXPECT_TRUE(b.hubps[0].base.power_gated);
  // The kept pipe holds on to its generator pointer, which the normal path sets to null.
  EXPECT_EQ(cur->res_ctx.pipe_ctx[0].stream_res.tg, pool.timing_generators[0]);
  // Pipe 1 has no stream: reset as usual.
  EXPECT_EQ(of("tg1:"), (Events{"tg1:lock", "tg1:blank:1", "tg1:unlock", "tg1:init"}));
  EXPECT_EQ(of("mpc:"), (Events{"mpc:init:1", "mpc:init:2", "mpc:init:3"}));
}

// The seamless boot flag alone does not protect a pipe. No generator is marked as enabled here, so
// there is no running picture to keep and pipe 0 goes through the normal reset.
TEST_F(Dcn10HwseqInitPipes, init_pipes_resets_a_seamless_boot_pipe_whose_generator_is_off) {
  stream.apply_seamless_boot_optimization = true;
  orv::dc_state* cur = dc->current_state;
  cur->streams[0] = &stream;
  cur->stream_count = 1;
  cur->res_ctx.pipe_ctx[0].stream = &stream;
  cur->res_ctx.pipe_ctx[0].stream_res.tg = pool.timing_generators[0];
  run([&] { dcn10_init_pipes(dc, cur); });
  EXPECT_EQ(of("dpp0:"), Events{"dpp0:reset"});
  EXPECT_EQ(of("hwss:disable_plane:0").size(), 1u);
  EXPECT_FALSE(b.hubps[0].base.power_gated);
}

// --- p-state check ------------------------------------------------------------

TEST_F(Dcn10HwseqInit, verify_pstate_returns_quietly_when_allowed) {
  const std::string out = board([&] { dcn10_verify_allow_pstate_change_high(dc); });
  EXPECT_EQ(events, Events{"hub:verify"});
  EXPECT_EQ(out.find("dcn10_verify_allow_pstate_change_high"), std::string::npos);
}

TEST_F(Dcn10HwseqInit, verify_pstate_logs_and_checks_again_without_recovery) {
  // The answers are used in order: the first check fails, the second passes. The failure is logged
  // once and no recovery step is taken, because recovery is not enabled here.
  g_hub.pstate = {false, true};
  const std::string out = board([&] { dcn10_verify_allow_pstate_change_high(dc); });
  EXPECT_EQ(events, (Events{"hub:verify", "hub:verify"}));
  EXPECT_EQ(dctest::count_of(out, "dcn10_verify_allow_pstate_change_high():"), 1) << out;
}

TEST_F(Dcn10HwseqInit, verify_pstate_recovers_the_hubps_around_a_hub_soft_reset) {
  dc->debug.recovery_enabled = true;
  g_hub.pstate = {false, false};
  // Only pipes 0 and 2 get a HUBP. Recovery must skip the null pointers of pipes 1 and 3.
  dc->current_state->res_ctx.pipe_ctx[0].plane_res.hubp = &b.hubps[0].base;
  dc->current_state->res_ctx.pipe_ctx[2].plane_res.hubp = &b.hubps[2].base;
  const std::string out = board([&] { dcn10_verify_allow_pstate_change_high(dc); });
  // Each step covers all HUBPs before the next one starts, and the undo steps mirror the setup:
  // blank, hub reset on, disable, enable, hub reset off, unblank. The last check fails again and
  // is logged, but no second recovery follows.
  const Events want = {"hub:verify",           "hubp0:blank_bit:1",    "hubp2:blank_bit:1",    "hub:soft_reset:1",
                       "hubp0:pipe_disable:1", "hubp2:pipe_disable:1", "hubp0:pipe_disable:0", "hubp2:pipe_disable:0",
                       "hub:soft_reset:0",     "hubp0:blank_bit:0",    "hubp2:blank_bit:0",    "hub:verify"};
  EXPECT_EQ(events, want);
  EXPECT_EQ(dctest::count_of(out, "dcn10_verify_allow_pstate_change_high():"), 2) << out;
}

TEST_F(Dcn10HwseqInit, verify_pstate_without_a_hub_check_does_nothing) {
  orv::hubbub_funcs none{};
  hub.base.funcs = &none;
  run([&] { dcn10_verify_allow_pstate_change_high(dc); });
  EXPECT_TRUE(events.empty());
}

// --- DP receivers the BIOS left on --------------------------------------------

// The cold start on the AUX rig: link 1 is the rig's DP link with its sink.
class Dcn10HwseqInitDp : public ddcaux::DdcAuxTest {
 protected:
  std::vector<std::string> events;
  Board b;

  void SetUp() override {
    DdcAuxTest::SetUp();
    g_events = &events;
    // Taken by value before attach() wires the board into the pool, so that the AUX rig's DDC
    // count can be put into the board's own caps afterwards.
    const orv::resource_caps aux_caps = *pool.res_cap;
    b.attach(dc.get(), &pool, &ctx);
    b.caps.num_ddc = aux_caps.num_ddc;
    b.fake_private_slots();
    link.link_enc = &b.les[1].base;
    link.link_index = 1;
    link.connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
    // Puts the AUX rig's link in place of the board's link 1, so DPCD accesses of the start-up
    // reach the simulated sink while encoder calls are still logged by the board.
    dc->links[1] = &link;
    // The DIG front end decides which stream encoder is blanked: front end B is the encoder logged
    // as se1.
    b.les[1].fe = ENGINE_ID_DIGB;  // stream encoder 1
    // The receiver is looked at only with this flag set. The last test clears it to show that.
    dc->config.power_down_display_on_boot = true;
  }
  void TearDown() override {
    // The recorders log through this global pointer. It is cleared before the fixture and its
    // vector go away.
    g_events = nullptr;
    DdcAuxTest::TearDown();
  }
  // Counts native AUX writes to DPCD 0x600, the DisplayPort SET_POWER register. Reads of that
  // address are left out, so a probe alone counts as zero.
  int writes_at_set_power() const {
    int c = 0;
    for (const auto& t : sink.trace) c += t.request == sim::DpSink::kNativeWrite && t.address == 0x600;
    return c;
  }
};

TEST_F(Dcn10HwseqInitDp, init_hw_blanks_and_powers_down_a_receiver_left_in_d0) {
  // In SET_POWER, 1 is D0 (awake) and 2 is D3 (asleep). The receiver thus starts out awake, which
  // is what makes init_hw act on it.
  sink.dpcd[0x600] = 1;
  run([&] { dcn10_init_hw(dc.get()); });
  EXPECT_EQ(only(events, "se"), Events{"se1:dp_blank"});
  EXPECT_EQ(writes_at_set_power(), 1);
  EXPECT_EQ(sink.dpcd[0x600], 2);  // D3
  // Before the power-gating plane and the pipe reset.
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("se1:dp_blank"), at("hws:gating_plane:1"));
  EXPECT_LT(at("hws:gating_plane:1"), at("hws:init_pipes"));
}

TEST_F(Dcn10HwseqInitDp, init_hw_leaves_a_receiver_alone_that_is_asleep_or_does_not_answer) {
  struct Case {
    const char* name;
    bool refuse;
    orv::u8 state;
  } cases[] = {{"already in D3", false, 2}, {"read fails", true, 1}};
  // The refusing case has to stay last, since nothing in the loop clears sink.refuse again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    sink.trace.clear();
    sink.dpcd[0x600] = c.state;
    // The stored state is 1 (D0), which would lead to a blank and a power-down if it could be
    // read. A failed read must therefore not be taken for an awake receiver.
    if (c.refuse) sink.refuse = [](orv::u8, orv::u32 a) { return a == 0x600; };
    run([&] { dcn10_init_hw(dc.get()); });
    EXPECT_TRUE(only(events, "se").empty());
    EXPECT_EQ(writes_at_set_power(), 0);
    EXPECT_EQ(sink.dpcd[0x600], c.state);
    // The start-up still reaches its final step, so a sink that does not answer does not cut the
    // cold start short.
    EXPECT_EQ(events.back(), "clk:wm_ranges");
  }
}

TEST_F(Dcn10HwseqInitDp, init_hw_reads_no_receiver_without_the_boot_power_down) {
  dc->config.power_down_display_on_boot = false;
  sink.dpcd[0x600] = 1;
  run([&] { dcn10_init_hw(dc.get()); });
  // The trace must hold no AUX traffic at all, not even a read, although the receiver is awake.
  EXPECT_TRUE(sink.trace.empty());
  EXPECT_TRUE(only(events, "se").empty());
}

}  // namespace
}  // namespace dcn10seq
