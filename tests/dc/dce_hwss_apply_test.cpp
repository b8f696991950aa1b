// The stream side of the DCE sequencer: applying a state, the tear-down of
// outgoing pipes, the timing start, streams, audio and frame-buffer
// compression, on a pool of recording fakes.
#include <gtest/gtest.h>

#include "tests/dc/dce_hwss_rig.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_hwseq.h"

namespace dcehwss {
namespace {

namespace rh = orv::regs::dce_hwseq;

// Each test puts pipes into the outgoing state cur and the new state next, calls the sequencer and
// then checks the text log the fakes wrote. As logged() and at() look up exact entries, changing
// the text of a fake's entry breaks the tests that name it.
class DceHwssApply : public HwssRig {};

// With a stream in cur and none in next, the call tears pipe 0 down and returns DC_OK before the
// critical state is entered, as that state brackets the programming of new streams.
TEST_F(DceHwssApply, a_state_without_streams_only_tears_down) {
  place(cur.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  run([&] { EXPECT_EQ(dce110_apply_ctx_to_hw(d, next.get()), DC_OK); });
  EXPECT_FALSE(logged("bios.critical(1)"));
  EXPECT_TRUE(logged("link.disable(0)"));
  EXPECT_TRUE(logged("tg0.disable_crtc"));
  EXPECT_TRUE(logged("disable_plane(0)"));
  // The tear-down also edits the outgoing state: the pipe loses its stream pointer there, so a
  // later comparison against cur finds nothing left to tear down.
  EXPECT_EQ(cur->res_ctx.pipe_ctx[0].stream, nullptr);
  EXPECT_TRUE(starting_with("tg0.program_timing").empty());
}

// The stream sits on pipe 1 and not on 0, so a step that used the stream index in place of the
// pipe index would log the wrong instance and fail the order check.
TEST_F(DceHwssApply, a_new_stream_is_programmed_in_order_inside_the_critical_state) {
  pipe_ctx* p = place(next.get(), 1, 0, SIGNAL_TYPE_HDMI_TYPE_A, true);
  streams[0].adjust.v_total_min = 1125;
  streams[0].adjust.v_total_max = 1300;
  run([&] { EXPECT_EQ(dce110_apply_ctx_to_hw(d, next.get()), DC_OK); });
  // The arguments can be traced: 1485000 is the pixel clock in units of 100 Hz, the DTO source 2
  // is controller instance 1 plus one, and the trigger mask 128 is 0x80, set because both DRR
  // totals are non-zero. The clock source is programmed before the timing, and the timing before
  // the controller is enabled.
  const std::vector<std::string> order = {
      "bios.critical(1)",        "power_gating(1,0)",  "az1.wall_dto(4,1485000,2,0)", "se1.hdmi_audio_setup(1,1920)",
      "az1.configure(4)",        "cs2.program_pix_clk", "tg1.program_timing(1920,1)",  "tg1.enable_crtc",
      "tg1.set_drr(1125,1300)",  "tg1.set_static_screen_control(128,2)", "se1.connect_otg(1)",
      "opp1.dyn_expansion(5,2,4)", "opp1.program_fmt", "link.enable(1)", "bios.critical(0)"};
  // Starting at -1 lets the first step stand at log position 0. Each later step must be strictly
  // after the one before it, but other entries may lie in between, so a new unrelated operation
  // does not break the test.
  int last = -1;
  for (const auto& step : order) {
    const int pos = at(step);
    EXPECT_GT(pos, last) << step << " in " << joined();
    last = pos;
  }
  // A pipe without a lower pipe has nothing to blend with, so alpha is off in its line buffer. The
  // test with a lower pipe further down expects the opposite for the head pipe.
  EXPECT_FALSE(p->plane_res.scl_data.lb_params.alpha_en);
  EXPECT_FALSE(link[0].psr_settings.psr_feature_enabled);
}

// One total alone gives no variable range, so the mask stays 0 for 1125/0 and 0/1300 and becomes
// 0x80 only for 1125/1300. The cases leave cur without a stream, so each one counts as new and
// runs the full programming path.
TEST_F(DceHwssApply, drr_triggers_need_both_totals) {
  struct Case {
    u32 min, max, triggers;
  } cases[] = {{0, 0, 0}, {1125, 0, 0}, {0, 1300, 0}, {1125, 1300, 0x80}};
  for (const Case& c : cases) {
    log.clear();
    fresh_next();
    place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
    streams[0].adjust.v_total_min = c.min;
    streams[0].adjust.v_total_max = c.max;
    run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
    EXPECT_TRUE(logged("tg0.set_static_screen_control(" + n(c.triggers) + ",2)")) << c.min << "/" << c.max;
  }
}

// The same stream on the same pipe in both states needs no new timing or link. The clock source is
// the one difference, and it is handled by a register write instead of a reprogramming, which
// would interrupt the picture.
TEST_F(DceHwssApply, an_unchanged_stream_with_a_new_clock_source_only_switches_the_pixel_rate_source) {
  pipe_ctx* old = place(cur.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  pipe_ctx* now = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  old->clock_source = &pll[0].base;
  now->clock_source = &pll[2].base;
  // The DTO enable bit is set beforehand so that the check below can tell that the switch clears
  // it; starting from 0 would prove nothing.
  poke(rh::pixel_rate_cntl(0), rh::DP_DTO0_ENABLE.mask);
  run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
  // Both fields are read in one value: 2 means that the source field selects pll[2] and that the
  // DTO enable bit is gone.
  EXPECT_EQ(peek(rh::pixel_rate_cntl(0)) & (rh::PIXEL_RATE_SOURCE.mask | rh::DP_DTO0_ENABLE.mask), 2u);
  EXPECT_FALSE(logged("power_gating(0,0)"));
  EXPECT_TRUE(starting_with("tg0.").empty()) << joined();
  EXPECT_FALSE(logged("link.disable(0)"));
  EXPECT_FALSE(logged("link.enable(0)"));
}

TEST_F(DceHwssApply, an_unchanged_stream_on_a_lost_link_is_reprogrammed) {
  place(cur.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  // The states hold the same stream, so without this flag the pipe would count as unchanged and be
  // skipped. An invalid link state forces the full path, with the link taken down and brought up
  // again.
  link[0].link_state_valid = false;
  run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
  EXPECT_TRUE(logged("link.disable(0)"));
  EXPECT_TRUE(logged("link.enable(0)"));
}

// The wall DTO is shared, so exactly one pipe may set it up per commit. The arguments are the
// signal type (4 HDMI, 32 DisplayPort, 128 eDP), the pixel clock, the controller instance plus
// one, and the DP reference clock. In "dp before hdmi" pipe 0 has audio too, yet pipe 1 wins with
// source 2 because HDMI has precedence over index order.
TEST_F(DceHwssApply, the_audio_dto_comes_from_the_first_hdmi_pipe_else_from_dp) {
  struct Case {
    const char* what;
    signal_type sig[3];
    bool audio[3];
    bool enabled[3];
    const char* dto;  // expected wall_dto entry, or "" for none
  } cases[] = {
      {"two hdmi", {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DVI_SINGLE_LINK},
       {true, true, false}, {false, false, false}, "az0.wall_dto(4,1485000,1,0)"},
      {"dp before hdmi", {SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DVI_SINGLE_LINK},
       {true, true, false}, {false, false, false}, "az1.wall_dto(4,1485000,2,0)"},
      {"dp only", {SIGNAL_TYPE_DVI_SINGLE_LINK, SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_EDP},
       {false, true, true}, {false, false, false}, "az1.wall_dto(32,1485000,2,600000)"},
      {"edp has no dp reference", {SIGNAL_TYPE_EDP, SIGNAL_TYPE_DVI_SINGLE_LINK, SIGNAL_TYPE_DVI_SINGLE_LINK},
       {true, false, false}, {false, false, false}, "az0.wall_dto(128,1485000,1,0)"},
      {"running endpoint skipped", {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DVI_SINGLE_LINK},
       {true, true, false}, {true, false, false}, "az1.wall_dto(4,1485000,2,0)"},
      {"no audio", {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_DVI_SINGLE_LINK},
       {false, false, false}, {false, false, false}, ""},
  };
  for (const Case& c : cases) {
    log.clear();
    fresh_next();
    for (int i = 0; i < 3; ++i) {
      place(next.get(), i, i, c.sig[i], c.audio[i]);
      // The flag is set again for every case, because a commit may have started endpoints in the
      // case before, and a running endpoint is passed over when the DTO pipe is chosen.
      az[i].enabled = c.enabled[i];
    }
    run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
    const auto dtos = starting_with("az");
    int n_dto = 0;
    // The az entries also hold other audio steps such as configure, so the DTO calls are counted
    // by name. A count of 1 catches a second pipe overwriting the DTO, which the lookup of the
    // expected entry alone would miss.
    for (const auto& s : dtos) n_dto += s.find("wall_dto") != std::string::npos;
    if (*c.dto) {
      EXPECT_EQ(n_dto, 1) << c.what << ": " << joined();
      EXPECT_TRUE(logged(c.dto)) << c.what << ": " << joined();
    } else {
      EXPECT_EQ(n_dto, 0) << c.what;
    }
  }
}

// The clock is halved for HDMI 4:2:0 when the request is the full 1485000, giving 742500, but a
// request of 742500 stays as it is, so the halving is not applied twice. DisplayPort keeps its
// clock with 4:2:0 and gets a DP reference of 600000 instead of 0.
TEST_F(DceHwssApply, build_audio_output_fills_the_crtc_and_pll_records) {
  struct Case {
    const char* what;
    signal_type sig;
    dc_pixel_encoding enc;
    u32 requested;
    int tg_inst;
    u32 want_clock, want_dto_source, want_dp_ref;
  } cases[] = {
      {"hdmi 4:4:4", SIGNAL_TYPE_HDMI_TYPE_A, PIXEL_ENCODING_RGB, 1485000, 0, 1485000, 1, 0},
      {"hdmi 4:2:0 halves", SIGNAL_TYPE_HDMI_TYPE_A, PIXEL_ENCODING_YCBCR420, 1485000, 2, 742500, 3, 0},
      {"hdmi 4:2:0 already halved", SIGNAL_TYPE_HDMI_TYPE_A, PIXEL_ENCODING_YCBCR420, 742500, 5, 742500, 6, 0},
      {"dp 4:2:0 keeps", SIGNAL_TYPE_DISPLAY_PORT, PIXEL_ENCODING_YCBCR420, 1485000, 1, 1485000, 2, 600000},
      {"mst reference", SIGNAL_TYPE_DISPLAY_PORT_MST, PIXEL_ENCODING_RGB, 1485000, 6, 1485000, 0, 600000},
  };
  for (const Case& c : cases) {
    pipe_ctx* p = place(next.get(), 0, 0, c.sig);
    streams[0].timing.h_border_left = 8;
    streams[0].timing.h_border_right = 8;
    streams[0].timing.v_border_top = 2;
    streams[0].timing.v_border_bottom = 2;
    p->stream_res.pix_clk_params.requested_pix_clk_100hz = c.requested;
    p->stream_res.pix_clk_params.pixel_encoding = c.enc;
    p->pll_settings.feedback_divider = 77;
    p->pll_settings.ss_percentage = 3;
    // A fake of its own carries the instance number, so the cases can choose any instance without
    // changing the pool's controllers. Instances 0, 1, 2 and 5 give DTO sources 1, 2, 3 and 6,
    // while instance 6 gives 0 rather than 7.
    FakeTg t;
    t.base.inst = c.tg_inst;
    p->stream_res.tg = &t.base;
    audio_output out;
    dce110_build_audio_output(next.get(), p, &out);
    EXPECT_EQ(out.crtc_info.requested_pixel_clock_100Hz, c.want_clock) << c.what;
    EXPECT_EQ(out.crtc_info.calculated_pixel_clock_100Hz, c.want_clock) << c.what;
    EXPECT_EQ(out.pll_info.audio_dto_source, c.want_dto_source) << c.what;
    EXPECT_EQ(out.pll_info.dp_dto_source_clock_in_khz, c.want_dp_ref) << c.what;
    // The active size includes the borders: 1920 + 8 + 8 = 1936 and 1080 + 2 + 2 = 1084. The total
    // of 2200 already covers them and stays unchanged.
    EXPECT_EQ(out.crtc_info.h_active, 1936u);
    EXPECT_EQ(out.crtc_info.v_active, 1084u);
    EXPECT_EQ(out.crtc_info.h_total, 2200u);
    EXPECT_EQ(out.crtc_info.pixel_repetition, 1u);
    // The refresh rate is 60 in every case, also where the audio clock was halved to 742500, so it
    // must not be derived from the reported audio clock.
    EXPECT_EQ(out.crtc_info.refresh_rate, 60u);
    EXPECT_EQ(out.crtc_info.color_depth, COLOR_DEPTH_888);
    EXPECT_EQ(out.pll_info.feed_back_divider, 77u);
    EXPECT_TRUE(out.pll_info.ss_enabled);
    EXPECT_EQ(out.pll_info.ss_percentage, 3u);
    EXPECT_EQ(out.engine_id, engine_id(0));
    EXPECT_EQ(out.signal, c.sig);
  }
  // A timing without totals has a refresh rate of 0 (no division by zero).
  pipe_ctx* p = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  streams[0].timing.v_total = 0;
  audio_output out;
  dce110_build_audio_output(next.get(), p, &out);
  EXPECT_EQ(out.crtc_info.refresh_rate, 0u);
}

// Two separate conditions are at work on pipe 1: the virtual signal keeps its encoder from being
// connected to the controller, and dpms_off keeps its link down. Pipe 0 is the counterpart that
// gets both.
TEST_F(DceHwssApply, dp_streams_set_up_dp_audio_and_virtual_ones_stay_off_the_otg) {
  place(next.get(), 0, 0, SIGNAL_TYPE_DISPLAY_PORT, true);
  place(next.get(), 1, 1, SIGNAL_TYPE_VIRTUAL);
  streams[1].dpms_off = true;
  run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
  EXPECT_TRUE(logged("se0.dp_audio_setup(0)"));
  EXPECT_TRUE(logged("se0.connect_otg(0)"));
  EXPECT_FALSE(logged("se1.connect_otg(1)"));
  EXPECT_TRUE(logged("link.enable(0)"));
  EXPECT_FALSE(logged("link.enable(1)")) << "a DPMS-off stream keeps its link down";
}

// Both pipes carry stream 0, with pipe 1 linked behind pipe 0 as its ODM partner. The links are
// set in both directions because the sequence reaches the partner from the head and recognises a
// partner by its link back.
TEST_F(DceHwssApply, seamless_boot_keeps_the_running_timing_and_odm_pipes_get_their_opp) {
  pipe_ctx* head = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  pipe_ctx* odm = place(next.get(), 1, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  head->next_odm_pipe = odm;
  odm->prev_odm_pipe = head;
  // This flag marks a controller that is already scanning out, so enabling it again would disturb
  // the picture that is to be kept. The output formatter and the link are still programmed.
  streams[0].apply_seamless_boot_optimization = true;
  run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
  EXPECT_FALSE(logged("tg0.enable_crtc"));
  EXPECT_TRUE(logged("opp1.program_fmt"));
  // The arguments are 0,0 because the stream has no DRR totals here; this is the entry that would
  // appear if the ODM pipe were treated as a head.
  EXPECT_FALSE(logged("tg1.set_drr(0,0)")) << "the ODM pipe is not a controller of its own";
  EXPECT_EQ(count("link.enable(0)"), 1);
}

// The reset is called directly, without the rest of a commit, so that the whole log can be
// compared. Stream, audio and clock each have a reason to be released: next has no stream, the
// caps ask for dynamic audio, and the reference count of the clock source is 0.
TEST_F(DceHwssApply, reset_tears_down_a_removed_stream) {
  pipe_ctx* old = place(cur.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A, true);
  cur->stream_count = 1;
  d->caps.dynamic_audio = true;
  cur->res_ctx.is_audio_acquired[0] = true;
  old->clock_source = &pll[1].base;
  next->res_ctx.clock_source_ref_count[1] = 0;
  run([&] { dce110_reset_hw_ctx_wrap(d, next.get()); });
  // The order matters: the link goes down before the controller is blanked, the controller stops
  // before its clock source is powered down, and the plane goes last. The 1 passed to the memory
  // input is the stream count of the outgoing state, and cs2 is the fake at pll[1].
  const std::vector<std::string> want = {"link.disable(0)", "az0.disable",  "tg0.set_blank(1)", "tg0.disable_crtc",
                                         "mi0.free(1)",     "cs2.power_down", "disable_plane(0)"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(old->stream, nullptr);
  EXPECT_EQ(old->stream_res.audio, nullptr);
  EXPECT_FALSE(cur->res_ctx.is_audio_acquired[0]);
}

TEST_F(DceHwssApply, reset_keeps_shared_clocks_audio_and_dpms_off_links) {
  pipe_ctx* old = place(cur.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A, true);
  place(cur.get(), 1, 1, SIGNAL_TYPE_HDMI_TYPE_A);
  old->clock_source = &pll[1].base;
  next->res_ctx.clock_source_ref_count[1] = 1;  // another pipe of the new state uses it
  // Pipe 0 gets another stream that is DPMS-off; pipe 1 keeps its stream.
  place(next.get(), 0, 2, SIGNAL_TYPE_HDMI_TYPE_A);
  place(next.get(), 1, 1, SIGNAL_TYPE_HDMI_TYPE_A);
  streams[2].dpms_off = true;
  tg[0].blanked = true;
  run([&] { dce110_reset_hw_ctx_wrap(d, next.get()); });
  // Compared with the full tear-down, three entries are missing. link.disable(0) and az0.disable
  // are left out as the stream now on pipe 0 is DPMS-off, and cs2.power_down because the new state
  // still counts a user of that clock source. Pipe 1 adds nothing, since its stream is unchanged.
  const std::vector<std::string> want = {"tg0.set_blank(1)", "tg0.disable_crtc", "mi0.free(2)", "disable_plane(0)"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(old->stream_res.audio, &az[0]) << "static audio stays with the pipe";
  EXPECT_NE(cur->res_ctx.pipe_ctx[1].stream, nullptr);
}

// A controller that does not report blank must not stall the commit. The wait is bounded, the
// failure is written to the kernel log, and the tear-down goes on to the end.
TEST_F(DceHwssApply, reset_logs_a_crtc_that_never_blanks_and_goes_on) {
  place(cur.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  // The table is copied and only is_blanked is replaced, so the controller still records its other
  // operations. Changing kTgFuncs itself would affect every other controller that shares it.
  timing_generator_funcs never = kTgFuncs;
  never.is_blanked = [](timing_generator*) { return false; };
  tg[0].base.funcs = &never;
  const u64 t0 = sim::g_kernel->now;
  const std::string board = on_board([&] { dce110_reset_hw_ctx_wrap(d, next.get()); });
  EXPECT_NE(board.find("DC: failed to blank crtc!"), std::string::npos) << board;
  // The simulated clock counts nanoseconds, so this is 100 ms, the least time the reset must spend
  // polling before it gives up.
  EXPECT_GE(sim::g_kernel->now - t0, 100ull * 1000 * 1000);
  EXPECT_TRUE(logged("disable_plane(0)"));
}

// What decides is whether the pipe had any stream in the current state, not whether it had the
// same one: "running" uses stream 1 in cur and stream 0 in next, and still returns DC_OK with an
// empty log. The failing cases show how far the sequence gets: without a clock no timing is
// programmed, while a failing controller has its timing already.
TEST_F(DceHwssApply, stream_timing_starts_only_a_stopped_controller) {
  struct Case {
    const char* what;
    bool had_stream, clock_ok, crtc_ok;
    dc_status want;
    bool timing;
  } cases[] = {{"running", true, true, true, DC_OK, false},
               {"started", false, true, true, DC_OK, true},
               {"clock fails", false, false, true, DC_ERROR_UNEXPECTED, false},
               {"crtc fails", false, true, false, DC_ERROR_UNEXPECTED, true}};
  for (const Case& c : cases) {
    log.clear();
    cur = std::make_unique<dc_state>();
    // current_state is a plain pointer to the object cur owns, so it has to be set again each time
    // cur is replaced; otherwise the driver would read the freed state.
    d->current_state = cur.get();
    if (c.had_stream) place(cur.get(), 2, 1, SIGNAL_TYPE_HDMI_TYPE_A);
    pipe_ctx* p = place(next.get(), 2, 0, SIGNAL_TYPE_HDMI_TYPE_A);
    streams[0].output_color_space = COLOR_SPACE_YCBCR709;
    pll[2].program_ok = c.clock_ok;
    tg[2].enable_ok = c.crtc_ok;
    dc_status st = DC_OK;
    run([&] { st = dce110_enable_stream_timing(p, next.get(), d); });
    EXPECT_EQ(st, c.want) << c.what;
    EXPECT_EQ(logged("tg2.program_timing(1920,1)"), c.timing) << c.what;
    // The blank colour comes first, even when the clock then fails, and is chosen from the
    // stream's colour space, which is set to YCbCr above.
    if (c.had_stream) EXPECT_TRUE(log.empty()) << c.what << ": " << joined();
    else EXPECT_EQ(log.front(), "tg2.program_blank_color(500,64,500)") << c.what;
  }
}

// The active width includes both borders, and a remainder of 0 is replaced by the lane count. 1366
// on 4 lanes gives 2, but with a border of 1 on each side it is 1368, remainder 0, hence 4. With 0
// lanes the result is 0, and no modulo by zero takes place.
TEST_F(DceHwssApply, early_control_is_the_active_width_modulo_the_lanes) {
  struct Case {
    u32 width, border, lanes, want;
  } cases[] = {{1920, 0, 4, 4}, {1366, 0, 4, 2}, {1366, 1, 4, 4}, {1367, 0, 2, 1}, {1920, 0, 0, 0}, {1921, 0, 1, 1}};
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = place(next.get(), 0, 0, SIGNAL_TYPE_DISPLAY_PORT);
    streams[0].timing.h_addressable = c.width;
    streams[0].timing.h_border_left = c.border;
    streams[0].timing.h_border_right = c.border;
    link[0].cur_link_settings.lane_count = dc_lane_count(c.lanes);
    dce110_enable_stream(p);
    EXPECT_TRUE(logged("tg0.set_early_control(" + n(c.want) + ")")) << c.width << "/" << c.lanes << ": " << joined();
  }
}

// The lists are compared whole, so they fix the order as well as the set of steps. In each disable
// list the link encoder is disconnected last, after info frames and audio have stopped, and each
// enable list starts with connecting it.
TEST_F(DceHwssApply, enable_and_disable_stream_follow_the_signal) {
  struct Case {
    signal_type sig;
    bool audio;
    std::vector<std::string> enable, disable;
  } cases[] = {
      {SIGNAL_TYPE_HDMI_TYPE_A, true, {"le.connect(0,1)", "se0.hdmi_info", "tg0.set_early_control(4)"},
       {"se0.stop_hdmi_info", "se0.hdmi_reset", "se0.mute(1)", "se0.hdmi_audio_disable", "clk.pme_wa",
        "le.connect(0,0)"}},
      {SIGNAL_TYPE_DISPLAY_PORT, true,
       {"le.connect(0,1)", "se0.dp_info", "tg0.set_early_control(4)", "se0.dp_audio_enable"},
       {"se0.stop_dp_info", "se0.mute(1)", "se0.dp_audio_disable", "clk.pme_wa", "le.connect(0,0)"}},
      {SIGNAL_TYPE_EDP, false, {"le.connect(0,1)", "se0.dp_info", "tg0.set_early_control(4)"},
       {"se0.stop_dp_info", "se0.mute(1)", "le.connect(0,0)"}},
      {SIGNAL_TYPE_DVI_SINGLE_LINK, false, {"le.connect(0,1)", "tg0.set_early_control(4)"},
       {"se0.mute(1)", "le.connect(0,0)"}},
  };
  for (const Case& c : cases) {
    pipe_ctx* p = place(next.get(), 0, 0, c.sig, c.audio);
    // A stopped endpoint makes the audio disable return early, so the flag is raised to reach the
    // mute and audio-disable steps. The cases without audio have no endpoint on the pipe and still
    // log the mute.
    az[0].enabled = true;
    log.clear();
    dce110_enable_stream(p);
    EXPECT_EQ(log, c.enable) << c.sig << ": " << joined();
    log.clear();
    dce110_disable_stream(p);
    EXPECT_EQ(log, c.disable) << c.sig << ": " << joined();
  }
}

// Plain DisplayPort and MST must hold for 60 ms after blanking. For eDP the backlight and ABM go
// off before the stream is blanked, so the panel does not show the change, and the fixed wait does
// not apply. HDMI has no step here at all.
TEST_F(DceHwssApply, blanking_dp_waits_60_ms_and_edp_waits_for_the_sink) {
  struct Case {
    signal_type sig;
    bool edp_sink;
    std::vector<std::string> want;
    u64 min_ns, max_ns;
  } cases[] = {
      {SIGNAL_TYPE_DISPLAY_PORT, false, {"se0.dp_blank"}, 60000000ull, 80000000ull},
      {SIGNAL_TYPE_DISPLAY_PORT_MST, false, {"se0.dp_blank"}, 60000000ull, 80000000ull},
      {SIGNAL_TYPE_EDP, true, {"backlight(0)", "abm_disable(0)", "se0.dp_blank"}, 0, 10000000ull},
      {SIGNAL_TYPE_HDMI_TYPE_A, false, {}, 0, 10000000ull},
  };
  for (const Case& c : cases) {
    pipe_ctx* p = place(next.get(), 0, 0, c.sig);
    if (!c.edp_sink) sink[0].sink_signal = SIGNAL_TYPE_HDMI_TYPE_A;
    log.clear();
    u64 took = 0;
    run([&] {
      // The clock is read inside the run, right around the call, so the limits apply to the
      // blanking alone. The upper limits keep the DP wait from growing and show that eDP and HDMI
      // do not take it.
      const u64 t0 = sim::g_kernel->now;
      dce110_blank_stream(p);
      took = sim::g_kernel->now - t0;
    });
    EXPECT_EQ(log, c.want) << c.sig;
    EXPECT_GE(took, c.min_ns) << c.sig;
    EXPECT_LT(took, c.max_ns) << c.sig;
  }
}

// The link rate 20 comes from the settings passed in, and the width 1920 from the stream's timing.
// The backlight is lit after the stream is unblanked, the reverse of the blanking order, and an
// HDMI pipe ignores the call.
TEST_F(DceHwssApply, unblank_passes_the_link_rate_and_lights_an_edp_panel) {
  pipe_ctx* p = place(next.get(), 0, 0, SIGNAL_TYPE_EDP);
  dc_link_settings ls{};
  ls.link_rate = dc_link_rate(20);
  dce110_unblank_stream(p, &ls);
  EXPECT_EQ(log, (std::vector<std::string>{"se0.dp_unblank(20,1920)", "backlight(1)"}));
  log.clear();
  p = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  dce110_unblank_stream(p, &ls);
  EXPECT_TRUE(log.empty()) << joined();
}

// The enabled flag on the endpoint makes both calls repeatable: the first enable raises it, the
// first disable lowers it, and a second call of either kind does nothing. The endpoint is started
// before the encoder is unmuted.
TEST_F(DceHwssApply, audio_enable_and_disable_keep_the_endpoint_flag) {
  pipe_ctx* p = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A, true);
  dce110_enable_audio_stream(p);
  EXPECT_EQ(log, (std::vector<std::string>{"az0.enable", "clk.pme_wa", "se0.mute(0)"}));
  EXPECT_TRUE(az[0].enabled);
  log.clear();
  dce110_enable_audio_stream(p);
  EXPECT_TRUE(log.empty()) << "a running endpoint is left alone";
  dce110_disable_audio_stream(p);
  EXPECT_FALSE(az[0].enabled);
  log.clear();
  dce110_disable_audio_stream(p);
  EXPECT_TRUE(log.empty()) << "a stopped endpoint is left alone";
  // Without an endpoint: disable still mutes, enable does nothing.
  p->stream_res.audio = nullptr;
  dce110_enable_audio_stream(p);
  dce110_disable_audio_stream(p);
  EXPECT_EQ(log, (std::vector<std::string>{"se0.mute(1)"}));
  d->clk_mgr = nullptr;  // no clock manager: no work-around, no crash
  p->stream_res.audio = &az[0];
  log.clear();
  dce110_enable_audio_stream(p);
  EXPECT_EQ(log, (std::vector<std::string>{"az0.enable", "se0.mute(0)"}));
}

TEST_F(DceHwssApply, avmute_and_info_frames_need_their_encoder) {
  pipe_ctx* p = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  dce110_set_avmute(p, true);
  EXPECT_TRUE(logged("se0.avmute(1)"));
  log.clear();
  // First the encoder is removed and then the stream, so the info-frame update is tried with each
  // of them missing. In both cases nothing may be logged.
  p->stream_res.stream_enc = nullptr;
  dce110_set_avmute(p, true);
  dce110_update_info_frame(p);
  EXPECT_TRUE(log.empty());
  p->stream = nullptr;
  run([&] { dce110_update_info_frame(p); });  // warns once, no crash
  EXPECT_TRUE(log.empty());
}

// The first row meets all conditions and each later row breaks one of them, so a failing row names
// the check that went wrong. The address 0x80000000 shows up in the log in decimal, as 2147483648,
// and address and triggers are set before compression is enabled.
TEST_F(DceHwssApply, fbc_runs_only_on_one_tiled_edp_stream_without_psr) {
  struct Case {
    const char* what;
    u64 address;
    signal_type sig;
    bool psr, plane, two_streams;
    u32 array_mode;
    bool on;
  } cases[] = {
      {"edp tiled", 0x80000000ull, SIGNAL_TYPE_EDP, false, true, false, 4, true},
      {"no buffer", 0, SIGNAL_TYPE_EDP, false, true, false, 4, false},
      {"dp panel", 0x80000000ull, SIGNAL_TYPE_DISPLAY_PORT, false, true, false, 4, false},
      {"psr", 0x80000000ull, SIGNAL_TYPE_EDP, true, true, false, 4, false},
      {"no plane", 0x80000000ull, SIGNAL_TYPE_EDP, false, false, false, 4, false},
      {"linear", 0x80000000ull, SIGNAL_TYPE_EDP, false, true, false, 0, false},
      {"two streams", 0x80000000ull, SIGNAL_TYPE_EDP, false, true, true, 4, false},
  };
  d->fbc_compressor = &fbc;
  for (const Case& c : cases) {
    log.clear();
    fresh_next();
    pipe_ctx* p = place(next.get(), 1, 0, c.sig);
    if (c.two_streams) place(next.get(), 2, 1, SIGNAL_TYPE_HDMI_TYPE_A);
    ctx.fbc_gpu_addr = c.address;
    link[0].psr_settings.psr_feature_enabled = c.psr;
    planes[0].tiling_info.gfx8.array_mode = c.array_mode;
    p->plane_state = c.plane ? &planes[0] : nullptr;
    dce110_enable_fbc(d, next.get());
    if (c.on)
      EXPECT_EQ(log, (std::vector<std::string>{"fbc.address(2147483648)", "fbc.triggers(1)",
                                                "fbc.enable(1,1920,1080)"}))
          << c.what;
    else
      EXPECT_TRUE(log.empty()) << c.what << ": " << joined();
  }
}

// Both pipes carry the same tiled eDP stream and plane, so the underlay index is the only thing
// that tells them apart. The search must pass over pipe 0 and go on, not stop at it, which is why
// controller 1 is expected.
TEST_F(DceHwssApply, fbc_skips_the_underlay_pipe) {
  d->fbc_compressor = &fbc;
  ctx.fbc_gpu_addr = 0x1000;
  pool->underlay_pipe_index = 0;
  // The underlay pipe comes first in index order; the eDP pipe after it.
  pipe_ctx* u = place(next.get(), 0, 0, SIGNAL_TYPE_EDP);
  pipe_ctx* e = place(next.get(), 1, 0, SIGNAL_TYPE_EDP);
  planes[0].tiling_info.gfx8.array_mode = 2;
  u->plane_state = &planes[0];
  e->plane_state = &planes[0];
  dce110_enable_fbc(d, next.get());
  EXPECT_TRUE(logged("fbc.enable(1,1920,1080)")) << joined();
}

// Compression is switched off before the new streams are programmed and comes back after the links
// are up, still inside the critical state. The choice is made on the current state, which the
// caller replaces only after the commit.
TEST_F(DceHwssApply, apply_enables_fbc_from_the_outgoing_state) {
  d->fbc_compressor = &fbc;
  ctx.fbc_gpu_addr = 0x1000;
  planes[0].tiling_info.gfx8.array_mode = 2;
  // Outgoing: one tiled eDP stream.  New: the same stream and an HDMI one,
  // which alone would keep compression off.
  place(cur.get(), 1, 0, SIGNAL_TYPE_EDP)->plane_state = &planes[0];
  place(next.get(), 1, 0, SIGNAL_TYPE_EDP)->plane_state = &planes[0];
  place(next.get(), 2, 1, SIGNAL_TYPE_HDMI_TYPE_A);
  run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
  EXPECT_LT(at("fbc.disable"), at("link.enable(2)")) << joined();
  EXPECT_GT(at("fbc.enable(1,1920,1080)"), at("link.enable(2)")) << joined();
  EXPECT_LT(at("fbc.enable(1,1920,1080)"), at("bios.critical(0)")) << joined();
}

TEST_F(DceHwssApply, a_lower_pipe_is_neither_powered_nor_programmed_as_a_controller) {
  pipe_ctx* top = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  pipe_ctx* bottom = place(next.get(), 1, 0, SIGNAL_TYPE_HDMI_TYPE_A);
  // The pair is linked in both directions: the head finds its lower pipe through one pointer, and
  // the lower pipe is recognised as such through the other.
  top->bottom_pipe = bottom;
  bottom->top_pipe = top;
  run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
  EXPECT_TRUE(logged("power_gating(0,0)")) << joined();
  EXPECT_FALSE(logged("power_gating(1,0)")) << joined();
  EXPECT_TRUE(starting_with("tg1.").empty()) << joined();
  EXPECT_TRUE(top->plane_res.scl_data.lb_params.alpha_en) << "the head pipe blends its lower pipe";
  // Unchanged on the next commit, with another clock source on the lower
  // pipe: nothing is switched for it.
  cur->res_ctx = next->res_ctx;
  // The sequencer does not make next the current state by itself, so the test copies it. The copy
  // has to come before the clock source of the lower pipe is changed, or both states would hold
  // the new source and there would be no difference to ignore.
  cur->stream_count = next->stream_count;
  log.clear();
  bottom->clock_source = &pll[2].base;
  clear_log();
  run([&] { dce110_apply_ctx_to_hw(d, next.get()); });
  EXPECT_TRUE(cgs.writes.empty()) << joined();
}

// Every block of a generation may leave operations empty, or have no
// table at all: the sequence skips what is missing and goes on.
TEST_F(DceHwssApply, blocks_without_operations_are_skipped) {
  // Value initialisation leaves every operation in these tables null. They are static so that the
  // fakes can go on pointing to them after the test body has ended.
  static const timing_generator_funcs kNoTg{};
  static const mem_input_funcs kNoMi{};
  static const transform_funcs kNoXfm{};
  static const ipp_funcs kNoIpp{};
  static const opp_funcs kNoOpp{};
  static const stream_encoder_funcs kNoSe{};
  static const link_encoder_funcs kNoLe{};
  static const audio_funcs kNoAz{};
  static const clock_source_funcs kNoCs{};
  static const compressor_funcs kNoFbc{};
  static const clk_mgr_funcs kNoClk{};
  static const dc_vbios_funcs kNoBios{};
  // The two passes cover different checks: the first needs a test of each operation pointer, the
  // second a test of the table pointer before any operation is looked up.
  for (const bool empty_tables : {true, false}) {
    SCOPED_TRACE(empty_tables ? "empty tables" : "no tables");
    for (int i = 0; i < int(MAX_PIPES); ++i) {
      tg[i].base.funcs = empty_tables ? &kNoTg : nullptr;
      mi[i].base.funcs = empty_tables ? &kNoMi : nullptr;
      xfm[i].base.funcs = empty_tables ? &kNoXfm : nullptr;
      ipp[i].base.funcs = empty_tables ? &kNoIpp : nullptr;
      opp[i]->funcs = empty_tables ? &kNoOpp : nullptr;
      se[i].funcs = empty_tables ? &kNoSe : nullptr;
      az[i].funcs = empty_tables ? &kNoAz : nullptr;
      az[i].enabled = false;
    }
    for (FakeCs& c : pll) c.base.funcs = empty_tables ? &kNoCs : nullptr;
    dto.base.funcs = empty_tables ? &kNoCs : nullptr;
    le.funcs = empty_tables ? &kNoLe : nullptr;
    fbc.funcs = empty_tables ? &kNoFbc : nullptr;
    clk.funcs = empty_tables ? &kNoClk : nullptr;
    bios.base.funcs = empty_tables ? &kNoBios : nullptr;
    d->fbc_compressor = &fbc;
    ctx.fbc_gpu_addr = 0x1000;
    // The sequencer's own hooks are cleared too, and only those the commit is to go through are
    // put back.
    hws.funcs = {};
    hws.funcs.reset_hw_ctx_wrap = dce110_reset_hw_ctx_wrap;
    hws.funcs.enable_stream_timing = dce110_enable_stream_timing;
    hws.funcs.set_input_transfer_func = dce110_set_input_transfer_func;
    hws.funcs.set_output_transfer_func = dce110_set_output_transfer_func;
    d->hwss.disable_plane = dce110_disable_plane;

    cur = std::make_unique<dc_state>();
    d->current_state = cur.get();
    // An outgoing stream on pipe 2 makes the commit run its tear-down as well, while the HDMI and
    // eDP pipes below bring in both kinds of signal, with audio, a full plane update and a tiled
    // surface.
    place(cur.get(), 2, 2, SIGNAL_TYPE_HDMI_TYPE_A, true);
    fresh_next();
    pipe_ctx* hdmi = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A, true);
    pipe_ctx* dp = place(next.get(), 1, 1, SIGNAL_TYPE_EDP, true);
    hdmi->plane_state = &planes[0];
    dp->plane_state = &planes[1];
    planes[0].update_flags.bits.full_update = 1;
    planes[1].tiling_info.gfx8.array_mode = 2;
    dc_link_settings ls{};
    run([&] {
      EXPECT_EQ(dce110_apply_ctx_to_hw(d, next.get()), DC_OK);
      // Without a clock source operation the timing cannot be started, and the direct call reports
      // this. The commit above still returns DC_OK, as it goes on past a pipe whose timing start
      // fails.
      EXPECT_EQ(dce110_enable_stream_timing(hdmi, next.get(), d), DC_ERROR_UNEXPECTED);
      dce110_apply_ctx_for_surface(d, &streams[0], 1, next.get());
      dce110_enable_fbc(d, next.get());
      for (pipe_ctx* p : {hdmi, dp}) {
        dce110_enable_stream(p);
        dce110_enable_audio_stream(p);
        dce110_update_info_frame(p);
        dce110_set_avmute(p, true);
        dce110_unblank_stream(p, &ls);
        dce110_blank_stream(p);
        dce110_disable_audio_stream(p);
        dce110_disable_stream(p);
        dce110_set_cursor_position(p);
        dce110_set_cursor_attribute(p);
        dce110_program_gamut_remap(p);
        dce110_update_pending_status(p);
        dce110_update_plane_addr(d, p);
        dce_pipe_control_lock(d, p, true);
        dce_pipe_control_lock(d, p, false);
      }
      // The result differs between the passes: a transform with an empty table counts as success,
      // one without any table as failure.
      EXPECT_TRUE(dce110_set_input_transfer_func(d, hdmi, &planes[0]) == empty_tables);
      dce110_disable_plane(d, dp);
    });
    EXPECT_TRUE(az[0].enabled == false);
  }
}

}  // namespace
}  // namespace dcehwss
