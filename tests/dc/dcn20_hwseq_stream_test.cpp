// The DCN 2.0 sequencer's stream side on test doubles: the order of the
// timing start, its frame wait and failures, blanking through the pattern
// generators of an ODM chain, encoder enable and unblank, the back-end
// reset walk, ODM switching, DSC gating, the VUPDATE line and the
// fast-transport stretch.
#include <gtest/gtest.h>

#include "include/kernel/timer.h"
#include "tests/dc/dcn20_hwseq_fe_rig.h"

namespace dcn20hwss {

// Pipes are wired into a new state (nu) or a current one (cur), a sequencer function is called
// inside run(), and the doubles log the hardware calls as text that joined() and logged() read
// back. The log covers the latest run() only, so several runs in one test can each be compared
// whole. An exact joined() string fixes both the set of calls and their order, so moving a step in
// the sequencer breaks it. Canned answers are set beforehand in ans. The fast-transport tests at
// the end work on a timing struct alone.
class Dcn20HwseqStream : public Rig {};

// Both pipes carry the same stream, so the lower one has no timing of its own to start: the call
// reports success and touches no hardware.
TEST_F(Dcn20HwseqStream, timing_start_skips_a_pipe_under_another) {
  pipe_ctx* p = wire(nu.get(), 1, stream);
  p->top_pipe = wire(nu.get(), 0, stream);
  // Starts at an error code so that DC_OK can only have come from the call.
  dc_status st = DC_ERROR_UNEXPECTED;
  run([&] { st = dcn20_enable_stream_timing(p, nu.get(), d); });
  EXPECT_EQ(st, DC_OK);
  EXPECT_TRUE(log.empty()) << joined();
}

TEST_F(Dcn20HwseqStream, timing_start_on_an_odm_pair_runs_in_order) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  pipe_ctx* b = wire(nu.get(), 1, stream);
  odm(a, b);
  // Four different values, so that swapped arguments would show up in tg0.timing(11,22,33,44,...).
  a->pipe_dlg_param.vready_offset = 11;
  a->pipe_dlg_param.vstartup_start = 22;
  a->pipe_dlg_param.vupdate_offset = 33;
  a->pipe_dlg_param.vupdate_width = 44;
  // Both limits are nonzero here, which is why the expected tg0.static call carries 128 (0x80) and
  // not 0.
  stream->adjust = {1125, 2250, 1500, 7};
  dc_status st = DC_ERROR_UNEXPECTED;
  run([&] { st = dcn20_enable_stream_timing(a, nu.get(), d); });
  EXPECT_EQ(st, DC_OK);
  // The OPPs are combined before the timing is programmed, and both OPP clocks run before the
  // blank, which goes through the pattern generators. The second OPP's clock comes before the
  // first's. The OTG is enabled only after the blank, so the first frame out is a blanked one, and
  // the DRR and static-screen set-up follow the enable.
  EXPECT_EQ(joined(),
            "tg0.odm_combine(0,1);tg0.optc_clock(1);cs.program;tg0.timing(11,22,33,44,32,1);opp1.clock(1);"
            "opp0.clock(1);hws.blank(0,1);tg0.enable_crtc;tg0.drr(1125,2250,1500,7);tg0.static(128,2);");
}

// One limit alone must leave the event mask at 0; only the row with both 1125 and 2250 gets 0x80.
TEST_F(Dcn20HwseqStream, static_screen_events_need_both_drr_limits) {
  struct Case {
    u32 min, max, events;
  } cases[] = {{0, 0, 0}, {1125, 0, 0}, {0, 2250, 0}, {1125, 2250, 0x80}};
  wire(nu.get(), 0, stream);
  for (const Case& c : cases) {
    stream->adjust = {c.min, c.max, 0, 0};
    run([&] { dcn20_enable_stream_timing(np(0), nu.get(), d); });
    EXPECT_TRUE(logged("tg0.static(" + I(int(c.events)) + ",2)")) << c.min << "/" << c.max << ": " << joined();
    EXPECT_FALSE(logged("tg0.odm_combine(0)")) << "a single OPP runs without ODM combine";
  }
}

// An MPC with output flow control (later generations) gets one call per
// OPP of the chain with the blank width shared between the OPPs.
inline std::vector<std::string> g_flow;
// A plain function, because it goes into a table of function pointers; that is why its record is a
// global. The fields of fc are turned into text during the call, so nothing depends on how long
// the caller keeps the struct.
inline void flow_control(mpc*, int opp, bool en, bool rate_2x, mpc_dwb_flow_control* fc) {
  g_flow.push_back("opp" + I(opp) + "," + I(en) + "," + I(rate_2x) + "," + I(fc->flow_ctrl_mode) + "," +
                   I(fc->flow_ctrl_cnt0) + "," + I(fc->flow_ctrl_cnt1));
}

// The full blank is 280 pixels. It is halved to 140 for 4:2:0 or for more than one OPP, and halved
// again to 70 for four; three OPPs get the same 140 as two. The third logged number, the 2x rate
// flag, is 0 only for the single RGB pipe.
TEST_F(Dcn20HwseqStream, output_flow_control_shares_the_blank_between_the_opps) {
  struct Case {
    int opps;
    dc_pixel_encoding enc;
    const char* want;
  } cases[] = {
      {1, PIXEL_ENCODING_RGB, "opp0,1,0,0,128,280;"},
      {1, PIXEL_ENCODING_YCBCR420, "opp0,1,1,0,128,140;"},
      {2, PIXEL_ENCODING_RGB, "opp0,1,1,0,128,140;opp1,1,1,0,128,140;"},
      {3, PIXEL_ENCODING_RGB, "opp0,1,1,0,128,140;opp1,1,1,0,128,140;opp2,1,1,0,128,140;"},
      {4, PIXEL_ENCODING_RGB, "opp0,1,1,0,128,70;opp1,1,1,0,128,70;opp2,1,1,0,128,70;opp3,1,1,0,128,70;"},
  };
  // A copy of the shared table, so the extra slot is seen by this test's MPC only. The MPC keeps
  // just the address, so the copy has to live through all the runs below.
  mpc_funcs funcs = kMpcFuncs;
  funcs.set_output_rate_control = flow_control;
  mp->funcs = &funcs;
  for (const Case& c : cases) {
    // A fresh state for each row, so that no ODM link of the previous chain is carried over.
    nu = std::make_unique<dc_state>();
    pipe_ctx* prev = wire(nu.get(), 0, stream);
    for (int i = 1; i < c.opps; ++i) {
      pipe_ctx* p = wire(nu.get(), i, stream);
      // Links each new pipe behind the last one, which makes a chain and not several pairs with
      // pipe 0.
      odm(prev, p);
      prev = p;
    }
    stream->timing.pixel_encoding = c.enc;
    // The record is a global outside the rig's log, so it has to be emptied by hand for each row.
    g_flow.clear();
    run([&] { dcn20_enable_stream_timing(&nu->res_ctx.pipe_ctx[0], nu.get(), d); });
    std::string got;
    for (const auto& f : g_flow) got += f + ";";
    EXPECT_EQ(got, c.want) << c.opps;
  }
}

// The wait is the line time in whole microseconds times v_total. Truncating the line time first
// matters: 2200 x 10000 / 742500 is 29.6, taken as 29, and 29 x 1125 gives 32625. The upper bounds
// are loose because a sleep may overrun.
TEST_F(Dcn20HwseqStream, timing_start_waits_one_frame) {
  struct Case {
    u32 h_total, v_total, pix_100hz;
    s64 min_us, max_us;
  } cases[] = {
      // 2200 x 10000 / 1485000 = 14.8 µs per line, truncated to 14: 14 x 1125.
      {2200, 1125, 1485000, 15750, 31500 + 1000},
      // 1 µs lines, 5 lines: a busy wait of 5 µs.
      {10, 5, 100000, 5, 1000},
      // 29 µs lines: 32625 µs, a sleep of 33 ms or a little more.
      {2200, 1125, 742500, 33000, 70000},
      // No pixel clock: no wait (and no division by zero).
      {2200, 1125, 0, 0, 1000},
  };
  wire(nu.get(), 0, stream);
  for (const Case& c : cases) {
    stream->timing.h_total = c.h_total;
    stream->timing.v_total = c.v_total;
    stream->timing.pix_clk_100hz = c.pix_100hz;
    s64 took_us = 0;
    run([&] {
      // Everything before the OTG starts is a double; the wait follows it.
      const s64 t0 = ktime_get_raw_ns();
      dcn20_enable_stream_timing(np(0), nu.get(), d);
      took_us = (ktime_get_raw_ns() - t0) / 1000;
    });
    EXPECT_GE(took_us, c.min_us) << c.pix_100hz;
    EXPECT_LE(took_us, c.max_us) << c.pix_100hz;
  }
}

// Each row makes one step fail and names the last call that may appear. After a failed pixel clock
// nothing programs the timing; after a failed CRTC enable no DRR or static-screen call follows.
TEST_F(Dcn20HwseqStream, timing_start_failures_stop_with_the_otg_clock_on) {
  wire(nu.get(), 0, stream);
  struct Case {
    bool pix_ok, crtc_ok;
    const char* last;
  } cases[] = {{false, true, "cs.program"}, {true, false, "tg0.enable_crtc"}};
  for (const Case& c : cases) {
    // Both answers are set in every row, so the failure of the first does not leak into the
    // second.
    ans.pix_clk_ok = c.pix_ok;
    ans.enable_crtc_ok = c.crtc_ok;
    dc_status st = DC_OK;
    const std::string board = run([&] { st = dcn20_enable_stream_timing(np(0), nu.get(), d); });
    EXPECT_EQ(st, DC_ERROR_UNEXPECTED);
    // An ASSERT, because back() on an empty log would be undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.last) << joined();
    EXPECT_FALSE(logged("tg0.optc_clock(0)"));
    EXPECT_NE(board.find("dcn20_enable_stream_timing():"), std::string::npos) << board;
  }
}

// Each OPP of the pair covers half of the 1920 pixels, hence 960. With visual confirm on, the two
// halves get different patterns when blanking (3 and 6); with it off both get the same. Only
// blanking turns the ABM off, and it does so before the generators start.
TEST_F(Dcn20HwseqStream, blank_and_unblank_through_the_pattern_generators) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  pipe_ctx* b = wire(nu.get(), 1, stream);
  odm(a, b);
  struct Case {
    bool blank;
    visual_confirm confirm;
    const char* want;
  } cases[] = {
      {true, visual_confirm(1), "abm_off(0);opp0.dpg(3,0,960,1080,0);opp1.dpg(6,0,960,1080,0);"},
      {true, visual_confirm(0), "abm_off(0);opp0.dpg(12,3,960,1080,0);opp1.dpg(12,3,960,1080,0);"},
      {false, visual_confirm(1), "opp0.dpg(7,3,960,1080,0);opp1.dpg(7,3,960,1080,0);"},
  };
  for (const Case& c : cases) {
    d->debug.visual_confirm = c.confirm;
    run([&] { dcn20_blank_pixel_data(d, a, c.blank); });
    EXPECT_EQ(joined(), c.want);
  }
}

// The pattern has to cover the borders too: 1920 + 8 + 8 = 1936 and 1080 + 2 + 2 = 1084. While a
// test pattern is on, the call returns before any step, the ABM one included.
TEST_F(Dcn20HwseqStream, blank_counts_borders_and_leaves_a_test_pattern_alone) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  stream->timing.h_border_left = 8;
  stream->timing.h_border_right = 8;
  stream->timing.v_border_top = 2;
  stream->timing.v_border_bottom = 2;
  run([&] { dcn20_blank_pixel_data(d, a, true); });
  EXPECT_TRUE(logged("opp0.dpg(12,3,1936,1084,0)")) << joined();
  link->test_pattern_enabled = true;
  run([&] { dcn20_blank_pixel_data(d, a, true); });
  EXPECT_TRUE(log.empty()) << joined();
}

TEST_F(Dcn20HwseqStream, unblank_restores_the_abm_only_where_there_is_one) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  stream->abm_level = 3;
  run([&] { dcn20_blank_pixel_data(d, a, false); });
  EXPECT_EQ(joined(), "opp0.dpg(7,3,1920,1080,0);");
  // The same call with an ABM attached adds two steps after the generator is switched: the pipe is
  // selected, then the stream's level 3 is restored.
  a->stream_res.abm = &ab;
  run([&] { dcn20_blank_pixel_data(d, a, false); });
  EXPECT_EQ(joined(), "opp0.dpg(7,3,1920,1080,0);set_pipe(0);abm.level(3);");
}

// Five polls that find no blank and a sixth that does make 6. When the blank never comes, the loop
// gives up after 1000 polls and logs the failure instead of hanging.
TEST_F(Dcn20HwseqStream, blank_wait_polls_a_bounded_number_of_times) {
  ans.blanked_after = 5;
  std::string board = run([&] { dcn20_wait_for_blank_complete(&opp[0]); });
  EXPECT_EQ(ans.dpg_polls, 6);
  EXPECT_EQ(board.find("failed to blank"), std::string::npos);
  ans.blanked_after = -1;
  ans.dpg_polls = 0;
  board = run([&] { dcn20_wait_for_blank_complete(&opp[0]); });
  EXPECT_EQ(ans.dpg_polls, 1000);
  EXPECT_NE(board.find("DC: failed to blank crtc!\n"), std::string::npos) << board;
}

// The value is the remainder of the active width by the lane count, with a remainder of 0 replaced
// by the lane count itself: 1366 % 4 = 2, 1366 % 2 = 0 gives 2, 1920 % 4 = 0 gives 4. Zero lanes
// must give 0 without a division.
TEST_F(Dcn20HwseqStream, stream_enable_sets_early_control_from_the_lane_count) {
  struct Case {
    u32 active, lanes, early;
  } cases[] = {{1366, 4, 2}, {1366, 2, 2}, {1366, 1, 1}, {1920, 4, 4}, {1920, 0, 0}};
  pipe_ctx* a = wire(nu.get(), 0, stream);
  for (const Case& c : cases) {
    stream->timing.h_addressable = c.active;
    link->cur_link_settings.lane_count = dc_lane_count(c.lanes);
    run([&] { dcn20_enable_stream(a); });
    EXPECT_TRUE(logged("tg0.early(" + I(int(c.early)) + ")")) << c.active << "/" << c.lanes << ": " << joined();
  }
}

TEST_F(Dcn20HwseqStream, stream_enable_connects_sets_up_and_enables_dp_audio) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  link->cur_link_settings.lane_count = dc_lane_count(4);
  a->plane_state = &planes[0];
  a->stream_res.audio = &az;
  run([&] { dcn20_enable_stream(a); });
  EXPECT_EQ(joined(), "le.connect(1,1);dmdata(0);info_frame(0);tg0.early(4);se.dp_audio_enable;");

  // An immediate-flip plane gets no metadata engine; HDMI audio is not DP audio.
  planes[0].flip_immediate = true;
  // The audio endpoint stays attached, so the missing se.dp_audio_enable is due to the signal type
  // alone.
  stream->signal = SIGNAL_TYPE_HDMI_TYPE_A;
  run([&] { dcn20_enable_stream(a); });
  EXPECT_EQ(joined(), "le.connect(1,1);info_frame(0);tg0.early(4);");
}

// The first argument of se.unblank is the number of OPPs and the second the clock. 4:2:0 halves
// 1485000 to 742500 with one OPP; an ODM pair halves it with two.
TEST_F(Dcn20HwseqStream, unblank_halves_the_pixel_clock_for_two_pixels_or_odm) {
  struct Case {
    dc_pixel_encoding enc;
    bool odm_pair;
    const char* want;
  } cases[] = {
      {PIXEL_ENCODING_YCBCR420, false, "se.odm(0);se.unblank(1,742500,20);"},
      {PIXEL_ENCODING_YCBCR444, true, "se.odm(1);se.unblank(2,742500,20);"},
      {PIXEL_ENCODING_YCBCR444, false, "se.odm(0);se.unblank(1,1485000,20);"},
  };
  for (const Case& c : cases) {
    nu = std::make_unique<dc_state>();
    pipe_ctx* a = wire(nu.get(), 0, stream);
    if (c.odm_pair) odm(a, wire(nu.get(), 1, stream));
    stream->timing.pixel_encoding = c.enc;
    dc_link_settings ls{};
    ls.link_rate = dc_link_rate(20);
    run([&] { dcn20_unblank_stream(a, &ls); });
    EXPECT_EQ(joined(), c.want);
    // The halving has to be done on a copy: a second unblank of the same stream would otherwise
    // halve the clock again.
    EXPECT_EQ(stream->timing.pix_clk_100hz, 1485000u) << "the stream's own timing stays";
  }
}

TEST_F(Dcn20HwseqStream, unblank_turns_the_backlight_on_for_edp_only) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  link->local_sink = &sink;
  dc_link_settings ls{};
  sink.sink_signal = SIGNAL_TYPE_HDMI_TYPE_A;
  stream->signal = SIGNAL_TYPE_HDMI_TYPE_A;
  run([&] { dcn20_unblank_stream(a, &ls); });
  EXPECT_TRUE(log.empty()) << joined();
  // Sink and stream signal are changed together so that the link counts as eDP throughout. The
  // backlight has to be the last call, after the stream is visible.
  sink.sink_signal = SIGNAL_TYPE_EDP;
  stream->signal = SIGNAL_TYPE_EDP;
  run([&] { dcn20_unblank_stream(a, &ls); });
  EXPECT_EQ(log.back(), "backlight(1)");
}

// The new state is empty, so every stream of the current one has to go. Pipes are walked from the
// highest index down: pipe 2 first, pipe 1 skipped as an ODM secondary, then pipe 0, whose reset
// covers the pair.
TEST_F(Dcn20HwseqStream, reset_walks_down_and_resets_an_odm_stream_once) {
  dc_stream_state* s2 = &streams[1];
  for (dc_stream_state* s : {stream, s2}) {
    s->dpms_off = true;  // the link is already down: no link-layer disable
  }
  pipe_ctx* a = wire(cur.get(), 0, stream);
  pipe_ctx* b = wire(cur.get(), 1, stream);
  odm(a, b);
  pipe_ctx* c = wire(cur.get(), 2, s2);
  c->stream_res.audio = &az;
  const std::string board = run([&] { dcn20_reset_hw_ctx_wrap(d, nu.get()); });
  // Within a pipe the CRTC stops before its clock is cut, and the clock source is powered down
  // last. Audio is disabled first, and only for pipe 2, which has it.
  EXPECT_EQ(joined(),
            "az.disable;abm_off(2);tg2.disable_crtc;tg2.optc_clock(0);tg2.odm_bypass;tg2.drr(none);"
            "stream_gating(2);cs.power_down;"
            "abm_off(0);tg0.disable_crtc;tg0.optc_clock(0);tg0.odm_bypass;tg0.drr(none);"
            "stream_gating(0);cs.power_down;");
  EXPECT_LT(board.find("Reset back end for pipe 2, tg:2"), board.find("Reset back end for pipe 0, tg:0")) << board;
  EXPECT_EQ(a->stream, nullptr);
  EXPECT_EQ(c->stream, nullptr);
  EXPECT_EQ(c->stream_res.audio, &az) << "audio stays with the pipe without dynamic audio";
  EXPECT_EQ(b->stream, stream) << "the ODM secondary is left to its top pipe";
}

// The same stream sits on the same pipe in both states, so neither the hardware nor the stream
// pointer may be touched.
TEST_F(Dcn20HwseqStream, reset_keeps_a_stream_that_needs_no_reprogramming) {
  stream->dpms_off = true;
  wire(cur.get(), 0, stream);
  wire(nu.get(), 0, stream);
  link->link_state_valid = true;
  run([&] { dcn20_reset_hw_ctx_wrap(d, nu.get()); });
  EXPECT_TRUE(log.empty()) << joined();
  EXPECT_EQ(cp(0)->stream, stream);
}

// Without a stream encoder there is no back end to shut down; clearing the stream pointer is all
// that is left to do.
TEST_F(Dcn20HwseqStream, back_end_reset_without_encoder_only_drops_the_stream) {
  pipe_ctx* a = wire(cur.get(), 0, stream);
  a->stream_res.stream_enc = nullptr;
  run([&] { dcn20_reset_back_end_for_pipe(d, a, cur.get()); });
  EXPECT_TRUE(log.empty()) << joined();
  EXPECT_EQ(a->stream, nullptr);
}

TEST_F(Dcn20HwseqStream, odm_update_combines_or_bypasses) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  run([&] { dcn20_update_odm(d, nu.get(), a); });
  EXPECT_EQ(joined(), "tg0.odm_bypass;");
  pipe_ctx* b = wire(nu.get(), 2, stream);
  // The chain skips pipe 1 on purpose: the combine call must list the OPPs found by following the
  // chain, 0 and 2, not neighbouring indexes.
  odm(a, b);
  run([&] { dcn20_update_odm(d, nu.get(), a); });
  EXPECT_EQ(joined(), "tg0.odm_combine(0,2);");
}

// Only the first pipe is passed in, and both DSCs are reached through the chain. The sense is
// inverted: disabling gating powers a domain on (1), enabling it powers it off (0).
TEST_F(Dcn20HwseqStream, dsc_domains_of_the_odm_chain_power_together) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  pipe_ctx* b = wire(nu.get(), 1, stream);
  odm(a, b);
  run([&] { dcn20_disable_stream_gating(d, a); });
  EXPECT_TRUE(log.empty()) << "no DSC, nothing to power";
  a->stream_res.dsc = &dsc[0];
  b->stream_res.dsc = &dsc[1];
  run([&] { dcn20_disable_stream_gating(d, a); });
  EXPECT_EQ(joined(), "dsc_pg(0,1);dsc_pg(1,1);");
  run([&] { dcn20_enable_stream_gating(d, a); });
  EXPECT_EQ(joined(), "dsc_pg(0,0);dsc_pg(1,0);");
}

TEST_F(Dcn20HwseqStream, vupdate_line_is_never_negative) {
  pipe_ctx* a = wire(nu.get(), 0, stream);
  for (int off : {-7, 0, 12}) {
    ans.vupdate_offset = off;
    run([&] { dcn20_setup_vupdate_interrupt(d, a); });
    EXPECT_EQ(joined(), "tg0.vint2(" + I(off < 0 ? 0 : off) + ");");
  }
}

// The limit of 297000 kHz is 2970000 in units of 100 Hz, twice the pixel clock. The frame rate is
// kept by doubling v_total to 2250, and the 1125 extra lines all go into the front porch, so the
// active area and sync keep their sizes.
TEST_F(Dcn20HwseqStream, fast_transport_stretches_the_front_porch) {
  dc_crtc_timing t = stream->timing;
  t.v_front_porch = 4;
  EXPECT_TRUE(dcn20_optimize_timing_for_fast_transport(&t, 297000));
  EXPECT_EQ(t.pix_clk_100hz, 2970000u);
  EXPECT_EQ(t.fast_transport_output_rate_100hz, 1485000u);
  EXPECT_EQ(t.v_total, 2250u);
  EXPECT_EQ(t.v_front_porch, 4u + 1125u);

  // Through the table slot too.
  dc_crtc_timing u = stream->timing;
  dcn20_optimize_timing_for_fsft(&u, 297000);
  EXPECT_EQ(u.v_total, 2250u);
}

// The pixel clock is 148500 kHz, so 148499 is the first value refused. A refusal must leave the
// timing as it was, byte for byte.
TEST_F(Dcn20HwseqStream, fast_transport_refuses_a_rate_below_the_pixel_clock) {
  for (int max_khz : {148499, 0, -1}) {
    dc_crtc_timing t = stream->timing;
    const dc_crtc_timing before = t;
    EXPECT_FALSE(dcn20_optimize_timing_for_fast_transport(&t, max_khz)) << max_khz;
    EXPECT_EQ(memcmp(&t, &before, sizeof(t)), 0) << max_khz;
  }
  // Exactly the pixel clock is allowed and changes nothing but the record.
  dc_crtc_timing t = stream->timing;
  EXPECT_TRUE(dcn20_optimize_timing_for_fast_transport(&t, 148500));
  EXPECT_EQ(t.v_total, 1125u);
}

}  // namespace dcn20hwss
