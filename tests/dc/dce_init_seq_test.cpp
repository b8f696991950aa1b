// The DCE sequencer's start, takeover from the video BIOS, power-down,
// display marks, timing synchronisation, DRR and static-screen triggers,
// and the backlight and ABM hooks, on recording blocks.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "tests/dc/dce_init_rig.h"

namespace dceinit {
namespace {

using namespace orv;

TEST_F(DceInitTest, init_hw_resets_gates_blanks_and_starts_the_blocks_in_order) {
  dce110_hw_sequencer_construct(&dc);
  // 0x1234 is 4660 in decimal, the level that the ABM start must report below.
  panel.level = 0x1234;
  dmcu.initialized = false;
  // Preset to true so that the false checked at the end can only come from the start-up, which
  // copies the state of the uninitialised DMCU.
  abm.base.dmcu_is_running = true;
  machine.run_program([&] { dce110_init_hw(&dc); });
  // Per pipe: transform reset, then the BIOS gating initialisation (only
  // controller 0 calls the BIOS) and the power-up.
  const std::vector<std::string> want_gating = {"xfm0:reset", "bios:gate:1:2", "bios:gate:1:0", "xfm1:reset",
                                                "bios:gate:2:0", "xfm2:reset", "bios:gate:3:0", "xfm3:reset",
                                                "bios:gate:4:0"};
  std::vector<std::string> gating;
  // rfind with position 0 is a prefix test. The filter keeps the relative order of transform and
  // BIOS events and drops those of the other blocks.
  for (const auto& e : events)
    if (e.rfind("xfm", 0) == 0 || e.rfind("bios:", 0) == 0) gating.push_back(e);
  // The BIOS counts controllers from 1, so controller 0 appears as gate:1. Its last number is the
  // control: 2 initialises, 0 powers the pipe up. Controller 0 therefore has two commands and the
  // other three have one each.
  EXPECT_EQ(gating, want_gating);
  EXPECT_LT(index_of("bios:gate:4:0"), index_of("le0:init"));
  EXPECT_LT(index_of("le1:init"), index_of("tg0:disable_vga"));
  EXPECT_LT(index_of("tg0:disable_vga"), index_of("tg0:blank"));
  EXPECT_LT(index_of("tg3:blank"), index_of("audio0:init"));
  EXPECT_LT(index_of("audio0:init"), index_of("panel0:init"));
  // The ABM starts from the panel's backlight and learns that the DMCU is
  // not running.
  EXPECT_EQ(events_of("abm:"), std::vector<std::string>{"abm:init:4660"});
  EXPECT_FALSE(abm.base.dmcu_is_running);
}

TEST_F(DceInitTest, init_hw_without_a_panel_starts_the_abm_at_full_backlight) {
  // With no panel there is no level to read back, so the ABM must be started at 65535, which is
  // 0xFFFF.
  links[0].panel_cntl = nullptr;
  pool.dmcu = nullptr;
  abm.base.dmcu_is_running = true;
  dce110_hw_sequencer_construct(&dc);
  machine.run_program([&] { dce110_init_hw(&dc); });
  EXPECT_EQ(events_of("abm:"), std::vector<std::string>{"abm:init:65535"});
  EXPECT_TRUE(abm.base.dmcu_is_running);  // no DMCU to ask
}

TEST_F(DceInitTest, power_down_blanks_powers_off_and_gates_every_block) {
  dce110_hw_sequencer_construct(&dc);
  // Give the link a live state first, so that the checks below see the power-down reset both the
  // active flag and the lane count.
  links[0].link_status.link_active = true;
  links[0].cur_link_settings.lane_count = LANE_COUNT_FOUR;
  // Two sources refuse, this one and the DP source, while source 0 succeeds. The log must name
  // exactly the two that refused, and the events must still show all three being asked.
  css[1].ok = false;
  dp_cs.ok = false;
  std::string board = on_board([&] { dce110_power_down(&dc); });
  EXPECT_EQ(events_of("se"), (std::vector<std::string>{"se0:dp_blank", "se1:dp_blank"}));
  // eDP links disable with the eDP signal, all others with none.
  EXPECT_EQ(events_of("le"), (std::vector<std::string>{"le0:off:" + std::to_string(u32(SIGNAL_TYPE_EDP)),
                                                      "le1:off:" + std::to_string(u32(SIGNAL_TYPE_NONE))}));
  EXPECT_FALSE(links[0].link_status.link_active);
  EXPECT_EQ(links[0].cur_link_settings.lane_count, LANE_COUNT_UNKNOWN);
  // A refusing PLL is reported and the others are still powered down.
  EXPECT_EQ(events_of("cs"), (std::vector<std::string>{"cs9:down", "cs0:down", "cs1:down"}));
  EXPECT_NE(board.find("Failed to power down pll! (dp clk src)"), std::string::npos);
  EXPECT_NE(board.find("Failed to power down pll! (clk src index=1)"), std::string::npos);
  EXPECT_EQ(board.find("clk src index=0"), std::string::npos);
  // Then every controller: VGA off, and each free pipe power-gated.
  EXPECT_LT(index_of("tg3:disable_crtc"), index_of("tg0:disable_vga"));
  // The generators of all four pipes have stopped before the first VGA disable. After the call
  // each pipe of the current state must carry its own index.
  for (int i = 0; i < kPipes; ++i) EXPECT_EQ(current->res_ctx.pipe_ctx[i].pipe_idx, i);
  // Control 1 gates a pipe. Controllers 0 to 3 appear as BIOS controllers 1 to 4.
  EXPECT_EQ(events_of("bios:"), (std::vector<std::string>{"bios:gate:1:1", "bios:gate:2:1", "bios:gate:3:1",
                                                         "bios:gate:4:1"}));
}

// A recording stand-in for the link layer's receiver power control.
std::vector<std::string>* g_rx = nullptr;
// The layer slot takes a plain function pointer, which cannot carry a capture, so the recorder
// reaches the test's vector through g_rx and does nothing while that is null.
void record_rx(dc_link* link, bool on) {
  if (g_rx) g_rx->push_back("rx" + std::to_string(link->link_index) + (on ? ":on" : ":off"));
}

TEST_F(DceInitTest, power_down_powers_dp_receivers_down_unless_the_link_keeps_them) {
  // Start from a copy of the current layer table so that only the receiver power slot changes and
  // all other calls behave as before.
  dc_layer_funcs layers = *dc_layers();
  layers.dp_receiver_power_ctrl = record_rx;
  dc_set_layers(&layers);
  std::vector<std::string> rx;
  g_rx = &rx;
  // Link 1 asks to keep its receiver powered, so only link 0 may show up in the recording.
  links[1].wa_flags.dp_keep_receiver_powered = true;
  machine.run_program([&] { dce110_power_down_all_hw_blocks(&dc); });
  EXPECT_EQ(rx, std::vector<std::string>{"rx0:off"});
  // Both rx and layers are locals of this test, so the two hooks pointing at them are cleared
  // before they go out of scope.
  g_rx = nullptr;
  dc_set_layers(nullptr);
}

// One boot situation and its expected outcome. The first four flags are inputs: dig_on and
// link_active describe link 0, edp_stream adds stream 0 to the new state, and seamless marks
// stream 1. The last four say what the takeover must do.
struct TakeoverCase {
  const char* name;
  dce_version version;
  bool dig_on, link_active, edp_stream, seamless;
  bool powers_down, backlight_off, vdd_off, fast_boot;
};

TEST_F(DceInitTest, takeover_keeps_a_lit_edp_panel_and_powers_down_otherwise) {
  // Only the first row keeps the panel through fast boot: encoder on, eDP stream present and not a
  // DCE 8 version. With the encoder off the blocks are powered down, but backlight and VDD are
  // left alone. A seamless stream prevents the power-down even though the encoder and link are
  // off.
  const TakeoverCase cases[] = {
      {"lit edp, fast boot", DCE_VERSION_11_0, true, true, true, false, false, false, false, true},
      {"no edp stream", DCE_VERSION_11_0, true, true, false, false, true, true, true, false},
      {"dig off", DCE_VERSION_11_0, false, true, true, false, true, false, false, false},
      {"dce8 never fast boots", DCE_VERSION_8_0, true, true, true, false, true, true, true, false},
      {"dce8.1 never fast boots", DCE_VERSION_8_1, true, true, true, false, true, true, true, false},
      {"dce8.3 never fast boots", DCE_VERSION_8_3, true, true, true, false, true, true, true, false},
      {"seamless boot", DCE_VERSION_11_0, false, false, false, true, false, false, false, false},
  };
  for (const TakeoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    ctx.dce_version = c.version;
    // Construction refills both function tables, so the two recording hooks must be installed
    // after it, in every round. The same constructor serves all rows; the DCE 8 rows differ only
    // in the version held by ctx.
    dce110_hw_sequencer_construct(&dc);
    dc.hwss.edp_power_control = [](dc_link* l, bool on) { ev("edp:vdd:" + std::string(on ? "on" : "off")); };
    hws.funcs.edp_backlight_control = [](dc_link* l, bool on) { ev("edp:bl:" + std::string(on ? "on" : "off")); };
    les[0].dig_on = c.dig_on;
    links[0].link_status.link_active = c.link_active;
    auto context = std::make_unique<dc_state>();
    // The streams outlive a round while the context does not. Clearing the flag stops the first
    // row's fast boot from showing up in later rows.
    streams[0].apply_edp_fast_boot_optimization = false;
    streams[1].apply_seamless_boot_optimization = c.seamless;
    if (c.edp_stream) add_stream(context.get(), 0);
    // Stream 1 is in every context, so the row without an eDP stream still commits a stream and
    // the seamless row has one to carry its flag.
    add_stream(context.get(), 1);
    machine.run_program([&] { dce110_enable_accelerated_mode(&dc, context.get()); });
    // Stopping generator 0 serves as the sign that the full power-down ran. index_of is negative
    // when an event was not recorded.
    EXPECT_EQ(index_of("tg0:disable_crtc") >= 0, c.powers_down);
    EXPECT_EQ(index_of("edp:bl:off") >= 0, c.backlight_off);
    EXPECT_EQ(index_of("edp:vdd:off") >= 0, c.vdd_off);
    EXPECT_EQ(streams[0].apply_edp_fast_boot_optimization, c.fast_boot);
    // The backlight has to go dark before the generators stop, and VDD may drop only after the
    // last controller has been gated.
    if (c.backlight_off) EXPECT_LT(index_of("edp:bl:off"), index_of("tg0:disable_crtc"));
    if (c.vdd_off) EXPECT_GT(index_of("edp:vdd:off"), index_of("bios:gate:4:1"));
  }
}

TEST_F(DceInitTest, safe_marks_before_a_bandwidth_change_cover_the_underlay_chroma) {
  // Before the clocks change every pipe with a stream takes the safe marks:
  // the most lenient NB p-state mark, urgent at 0xFFFF, and the underlay
  // pipe its chroma marks too.
  pool.underlay_pipe_index = 1;
  // place takes the state, the pipe and the stream, so pipes 0 and 1 are in use here and pipe 1 is
  // also the underlay.
  place(next.get(), 0, 0);
  place(next.get(), 1, 1);
  machine.run_program([&] { dce110_prepare_bandwidth(&dc, next.get()); });
  ASSERT_EQ(mis[0].marks.size(), 1u);
  EXPECT_EQ(mis[0].marks[0].nbp_a, 0x7FFF);
  EXPECT_EQ(mis[0].marks[0].entry_a, 0);
  EXPECT_EQ(mis[0].marks[0].urgent_a, 0xFFFF);
  // The underlay records two sets, the normal marks first and the chroma marks second.
  ASSERT_EQ(mis[1].marks.size(), 2u);
  EXPECT_TRUE(mis[1].marks[1].chroma);
  EXPECT_EQ(mis[1].marks[1].nbp_a, 0x7FFF);
  // Pipe 2 has no stream and must not be programmed at all.
  EXPECT_TRUE(mis[2].marks.empty());
}

TEST_F(DceInitTest, display_marks_take_one_index_per_pipe_and_two_for_the_underlay) {
  vbios.blackout_duration.value = 18ll << 24;  // 18 us
  pool.underlay_pipe_index = 1;
  place(next.get(), 0, 0);
  place(next.get(), 1, 1);
  // Pipe 2 stays empty and uses up no index: pipe 0 takes 0, the underlay on pipe 1 takes 1 and 2,
  // and pipe 3 takes 3. Were empty pipes counted, pipe 3 would read 404 instead of 403.
  place(next.get(), 3, 3);
  dce_bw_output& bw = next->bw_ctx.bw.dce;
  // Each kind of mark has its own hundred, so a value names both its table and its index: 402 is
  // the urgent mark at index 2.
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    bw.nbp_state_change_wm_ns[i].a_mark = 100 + i;
    bw.stutter_exit_wm_ns[i].a_mark = 200 + i;
    bw.stutter_entry_wm_ns[i].a_mark = 300 + i;
    bw.urgent_wm_ns[i].a_mark = 400 + i;
  }
  machine.run_program([&] { dce110_optimize_bandwidth(&dc, next.get()); });
  // 2200 pixels at 148.5 MHz: 14,814 ns, plus the 18,000 ns blackout.
  const u32 line = 14814 + 18000;
  ASSERT_EQ(mis[0].marks.size(), 1u);
  EXPECT_EQ(mis[0].marks[0].nbp_a, 100);
  EXPECT_EQ(mis[0].marks[0].exit_a, 200);
  EXPECT_EQ(mis[0].marks[0].entry_a, 300);
  EXPECT_EQ(mis[0].marks[0].urgent_a, 400);
  // 2200 pixels at 148.5 MHz last 14,814.8 ns; the fraction is dropped, which gives 32,814 ns with
  // the blackout added.
  EXPECT_EQ(mis[0].marks[0].line_ns, line);
  ASSERT_EQ(mis[1].marks.size(), 2u);
  EXPECT_EQ(mis[1].marks[0].urgent_a, 401);
  EXPECT_TRUE(mis[1].marks[1].chroma);
  EXPECT_EQ(mis[1].marks[1].nbp_a, 102);
  EXPECT_EQ(mis[1].marks[1].urgent_a, 402);
  ASSERT_EQ(mis[3].marks.size(), 1u);
  EXPECT_EQ(mis[3].marks[0].urgent_a, 403);  // the index after the underlay's two
  EXPECT_EQ(events_of("clk:"), std::vector<std::string>{"clk:lower"});
}

TEST_F(DceInitTest, timing_sync_locks_to_the_first_pipe_and_restores_after_a_missed_reset) {
  // The first entry sits on controller 2, so the master is chosen by place in the array and not by
  // the lowest controller number.
  pipe_ctx* pipes[3] = {place(current.get(), 2, 0), place(current.get(), 0, 1), place(current.get(), 3, 2)};
  // Generator 0 resets after one wait and generator 3 never does, so one call covers both the
  // success and the timeout path.
  tgs[0].reset_after_waits = 1;
  tgs[3].reset_after_waits = -1;  // never resets
  std::string board = on_board([&] { dce110_enable_timing_synchronization(&dc, 0, 3, pipes); });
  EXPECT_EQ(tgs[0].master_seen, 2);
  EXPECT_EQ(tgs[3].master_seen, 2);
  // The master only joins and leaves the lock group. The reset trigger is armed and disarmed on
  // the followers alone.
  EXPECT_EQ(events_of("tg2:"), (std::vector<std::string>{"tg2:gsl_setup:2", "tg2:gsl_down"}));
  EXPECT_EQ(events_of("tg0:"), (std::vector<std::string>{"tg0:gsl_setup:2", "tg0:reset_trigger:0", "tg0:reset_off",
                                                         "tg0:gsl_down"}));
  // The wait gives up after ten tries. That is logged but does not abort the sequence: the
  // follower's trigger is still disarmed, and this comes before the group is torn down.
  EXPECT_EQ(tgs[3].waits, 10);
  EXPECT_NE(board.find("GSL: Timeout on reset trigger!"), std::string::npos);
  EXPECT_NE(board.find("GSL: reset occurred at wait count: 1"), std::string::npos);
  EXPECT_LT(index_of("tg3:reset_off"), index_of("tg2:gsl_down"));
}

TEST_F(DceInitTest, a_stopped_counter_ends_the_reset_wait_at_once) {
  tgs[1].moving = false;
  std::string board;
  // Preset to the opposite of the expected result, so the check fails if the call never assigns
  // it.
  bool r = true;
  board = on_board([&] { r = dce110_wait_for_reset_trigger(&tgs[1].base); });
  EXPECT_FALSE(r);
  EXPECT_EQ(tgs[1].waits, 0);
  EXPECT_NE(board.find("TG counter is not moving!"), std::string::npos);
}

TEST_F(DceInitTest, per_frame_reset_triggers_every_follower_on_master_zero) {
  pipe_ctx* pipes[2] = {place(current.get(), 1, 0), place(current.get(), 2, 1)};
  machine.run_program([&] { dce110_enable_per_frame_crtc_position_reset(&dc, 2, pipes); });
  // The group source is 0 although the first pipe is on controller 1, unlike the timing
  // synchronisation above, which passes the first pipe's own number. The first pipe gets no reset
  // trigger.
  EXPECT_EQ(events_of("tg2:"), (std::vector<std::string>{"tg2:gsl_setup:0", "tg2:crtc_reset:0", "tg2:gsl_down"}));
  EXPECT_EQ(events_of("tg1:"), (std::vector<std::string>{"tg1:gsl_setup:0", "tg1:gsl_down"}));
}

TEST_F(DceInitTest, per_frame_reset_skips_generators_without_the_crtc_reset) {
  // The DCE 8 and 6 generators leave enable_crtc_reset empty.
  timing_generator_funcs no_reset = kTgFuncs;
  // Emptying the slot in a copy leaves the shared table intact. The sequence must test the slot
  // before calling it, and still set up and tear down the group around the skipped step.
  no_reset.enable_crtc_reset = nullptr;
  tgs[2].base.funcs = &no_reset;
  pipe_ctx* pipes[2] = {place(current.get(), 1, 0), place(current.get(), 2, 1)};
  machine.run_program([&] { dce110_enable_per_frame_crtc_position_reset(&dc, 2, pipes); });
  EXPECT_EQ(events_of("tg2:"), (std::vector<std::string>{"tg2:gsl_setup:0", "tg2:gsl_down"}));
}

TEST_F(DceInitTest, drr_and_static_screen_triggers) {
  pipe_ctx* pipes[2] = {place(current.get(), 0, 0), place(current.get(), 1, 1)};
  // static_set tells whether the static-screen trigger is expected. It needs both limits to be
  // non-zero: 1125 to 1350 arms it, while a zero on either side still programs the range but arms
  // nothing.
  struct DrrCase {
    u32 min, max;
    bool static_set;
  } drr_cases[] = {{1125, 1350, true}, {0, 1350, false}, {1125, 0, false}};
  for (const DrrCase& c : drr_cases) {
    events.clear();
    dc_crtc_timing_adjust adjust{};
    adjust.v_total_min = c.min;
    adjust.v_total_max = c.max;
    machine.run_program([&] { dce110_set_drr(pipes, 2, adjust); });
    EXPECT_EQ(tgs[1].drr.vertical_total_min, c.min);
    EXPECT_EQ(tgs[1].drr.vertical_total_max, c.max);
    // 128 is 0x80, the same bit that a surface update selects in the table below.
    EXPECT_EQ(index_of("tg1:static:128") >= 0, c.static_set) << c.min << " " << c.max;
  }

  // Each request has its own bit: overlay 0x100, surface 0x80, cursor 0x2 and force 0x1, which add
  // up to 0x183. A present compressor contributes 0x84 even when nothing is requested.
  struct StaticCase {
    bool overlay, surface, cursor, force, fbc;
    u32 triggers;
  } static_cases[] = {
      {true, false, false, false, false, 0x100}, {false, true, false, false, false, 0x80},
      {false, false, true, false, false, 0x2},   {false, false, false, true, false, 0x1},
      {true, true, true, true, false, 0x183},    {false, false, false, false, true, 0x84},
  };
  for (const StaticCase& c : static_cases) {
    dc.fbc_compressor = c.fbc ? &fbc : nullptr;
    dc_static_screen_params p{};
    p.triggers.overlay_update = c.overlay;
    p.triggers.surface_update = c.surface;
    p.triggers.cursor_update = c.cursor;
    p.triggers.force_trigger = c.force;
    p.num_frames = 3;
    machine.run_program([&] { dce110_set_static_screen_control(pipes, 2, &p); });
    EXPECT_EQ(tgs[0].last_triggers, c.triggers);
    EXPECT_EQ(tgs[1].last_triggers, c.triggers);
    EXPECT_EQ(tgs[1].last_frames, 3u);
  }
  dc.fbc_compressor = nullptr;

  // Both pipes write into the same position struct, so the later one overwrites the earlier.
  crtc_position pos{};
  machine.run_program([&] { dce110_get_position(pipes, 2, &pos); });
  EXPECT_EQ(pos.vertical_count, 101);  // the last pipe's reading
}

TEST_F(DceInitTest, backlight_goes_through_the_abm_or_the_panel_when_the_dmcu_is_down) {
  place(current.get(), 2, 0);  // the eDP stream on controller 2
  pipe_ctx* pipe = &current->res_ctx.pipe_ctx[2];
  panel.base.inst = 1;
  // The first three flags select the path. The ABM is used when it is present and the DMCU is up;
  // with the DMCU down the panel is set directly, without the ramp. A missing ABM or panel yields
  // false and no event.
  struct Case {
    bool abm, panel, dmcu_up;
    bool result;
    std::vector<std::string> want;
  } cases[] = {
      {true, true, true, true, {"abm:level:4096:5:3:1"}},
      {true, true, false, true, {"panel1:set:4096"}},
      {false, true, true, false, {}},
      {true, false, true, false, {}},
  };
  for (const Case& c : cases) {
    events.clear();
    // In the expected ABM event, 4096 is the level and 5 the ramp, 3 is controller 2 counted from
    // 1, and the final 1 is the panel instance.
    pipe->stream_res.abm = c.abm ? &abm.base : nullptr;
    links[0].panel_cntl = c.panel ? &panel.base : nullptr;
    dmcu.initialized = c.dmcu_up;
    bool r = !c.result;
    machine.run_program([&] { r = dce110_set_backlight_level(pipe, 4096, 5); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(events, c.want);
  }

  // The last case left the link without a panel, so both pointers are put back before the next
  // calls.
  pipe->stream_res.abm = &abm.base;
  links[0].panel_cntl = &panel.base;
  events.clear();
  machine.run_program([&] {
    dce110_set_abm_immediate_disable(pipe);
    dce110_set_pipe(pipe);
  });
  // The ABM is disabled before the panel stores its level. set_pipe then names the controller
  // counted from 1 and the panel instance.
  EXPECT_EQ(events, (std::vector<std::string>{"abm:disable:1", "panel1:store", "abm:pipe:3:1"}));
}

TEST_F(DceInitTest, dce60_surfaces_blank_the_generator_instead_of_blending) {
  // The blend check below looks up its register in the DCE 8.0 tables, so the sequencer is given
  // the same set.
  hws.regs = &kDce80HwseqRegs;
  hws.shifts = &kDce80HwseqShift;
  hws.masks = &kDce80HwseqMask;
  dc_plane_state plane{};
  plane.visible = false;
  pipe_ctx* pipe = place(next.get(), 1, 0);
  pipe->plane_state = &plane;
  using Apply = decltype(hw_sequencer_funcs::apply_ctx_for_surface);
  const std::pair<Apply, bool> cases[] = {{dce60_apply_ctx_for_surface, false}, {dce110_apply_ctx_for_surface, true}};
  for (const auto& [fn_, blends] : cases) {
    // Before C++20 a lambda may not capture a structured binding, hence the plain copy.
    Apply fn = fn_;
    events.clear();
    clear_log();
    machine.run_program([&] { fn(&dc, &streams[0], 1, next.get()); });
    EXPECT_EQ(events_of("tg1:"), std::vector<std::string>{"tg1:blank"});
    // Both variants blank the generator for the invisible plane, but only the DCE 11.0 one also
    // writes the blend control of pipe 1.
    EXPECT_EQ(!writes_to(kDce80HwseqRegs.BLND_CONTROL[1]).empty(), blends);
  }
}

}  // namespace
}  // namespace dceinit
