// The DCN 1.0 sequencer's back-end operations: starting a stream's OTG
// blanked, the group VREADY offset, the blank colour, the spurious
// underflow clean-up, the back-end reset of a new state, blanking with the
// ABM, and the DisplayPort unblank and immediate packets.
#include <gtest/gtest.h>

#include "tests/dc/dcn10_hwseq_fe_rig.h"

namespace dcn10hws_stream {

using namespace orv;
using dcn10hws::n;

// Runs the back-end operations on recording blocks and compares the calls they leave in log with
// the expected sequence. place puts a pipe with its stream and blocks into a state: next is the
// state being applied, cur the one still in effect, and a reset compares the two. Most checks
// concern order, since blanking, clocks and link have to change in a fixed sequence. Tests that
// loop over cases clear log first, so that a case sees just its own calls.
class Dcn10HwseqStream : public dcn10hws::Dcn10HwseqRig {
 protected:
  dc_status enable(pipe_ctx* p) {
    // Starts as an error so that a call that never assigns a result cannot pass for DC_OK.
    dc_status st = DC_ERROR_UNEXPECTED;
    run([&] { st = dcn10_enable_stream_timing(p, next.get(), d); });
    return st;
  }
};

TEST_F(Dcn10HwseqStream, enable_starts_the_otg_blanked_with_the_pipe_timing) {
  pipe_ctx* p = place(next.get(), 1, 1);
  // Four different values, which appear in the same order after 1920 in the expected
  // program_timing call.
  p->pipe_dlg_param.vready_offset = 10;
  p->pipe_dlg_param.vstartup_start = 20;
  p->pipe_dlg_param.vupdate_offset = 30;
  p->pipe_dlg_param.vupdate_width = 40;
  EXPECT_EQ(enable(p), DC_OK);
  // The clock must run before the timing is programmed, and the OTG is blanked before it is
  // enabled so that it never starts with pixels showing.
  const std::vector<std::string> want = {
      "tg1.optc_clock(1)", "cs" + n(CLOCK_SOURCE_ID_PLL0 + 1) + ".program_pix_clk",
      "tg1.program_timing(1920,10,20,30,40," + n(SIGNAL_TYPE_HDMI_TYPE_A) + ",1)", "tg1.blank_color(0,0,0)",
      "tg1.set_blank(1)", "tg1.enable_crtc"};
  EXPECT_EQ(log, want);
}

TEST_F(Dcn10HwseqStream, a_pipe_under_another_shares_its_back_end_and_touches_nothing) {
  pipe_ctx* top = place(next.get(), 0, 0, 0);
  pipe_ctx* bottom = place(next.get(), 1, 0, 1);
  // Only this link tells the second pipe that it is not the top of its tree; it then reports
  // success without a single block call.
  stack(top, bottom);
  EXPECT_EQ(enable(bottom), DC_OK);
  EXPECT_TRUE(log.empty()) << joined();
}

TEST_F(Dcn10HwseqStream, failures_report_unexpected_error_and_leave_the_clock_on) {
  struct Case {
    bool pix_ok, crtc_ok;
    bool timing_programmed;
  } cases[] = {{false, true, false}, {true, false, true}};
  // The failing step decides how far the sequence got: without a pixel clock no timing is
  // programmed, while a failed OTG start comes after it.
  for (const Case& c : cases) {
    log.clear();
    cs[2].program_ok = c.pix_ok;
    tg[2].enable_ok = c.crtc_ok;
    tg[2].blanked = true;
    pipe_ctx* p = place(next.get(), 2, 2);
    // The board text keeps growing, so its length is remembered and only what this case adds is
    // searched.
    const size_t before = machine.board().size();
    EXPECT_EQ(enable(p), DC_ERROR_UNEXPECTED);
    EXPECT_NE(machine.board().substr(before).find("dcn10_enable_stream_timing():"), std::string::npos);
    EXPECT_EQ(count("tg2.optc_clock(0)"), 0);
    // at gives a negative position for a call that was not made, which turns the comparison into a
    // yes or no.
    EXPECT_EQ(at("tg2.program_timing(1920,0,0,0,0," + n(SIGNAL_TYPE_HDMI_TYPE_A) + ",1)") >= 0, c.timing_programmed);
  }
}

TEST_F(Dcn10HwseqStream, vready_offset_is_the_largest_of_the_group_wherever_it_sits) {
  // Pipes 0 and 1 form an ODM pair; pipe 2 sits under pipe 0, pipe 3 under pipe 2.
  struct Case {
    int holder;      // the pipe that holds the largest offset
    int asked;       // the pipe whose group is asked
  } cases[] = {{0, 0}, {1, 0}, {0, 1}, {3, 0}, {0, 3}, {2, 1}};
  // Pipe i starts with offset 5 + i and the holder gets the large value. Asked from pipe 1 with
  // the holder at pipe 2, only pipes 1 and 0 are compared, and the larger of 6 and 5 is 6.
  for (const Case& c : cases) {
    pipe_ctx* p[4];
    for (int i = 0; i < 4; ++i) {
      p[i] = &next->res_ctx.pipe_ctx[i];
      *p[i] = {};
      p[i]->pipe_dlg_param.vready_offset = 5 + u32(i);
    }
    p[0]->next_odm_pipe = p[1];
    p[1]->prev_odm_pipe = p[0];
    p[0]->bottom_pipe = p[2];
    p[2]->top_pipe = p[0];
    p[2]->bottom_pipe = p[3];
    p[3]->top_pipe = p[2];
    // Taken as a signed number this would be negative and lose against 5.
    p[c.holder]->pipe_dlg_param.vready_offset = 0x80000000u;  // compared unsigned
    // Each link is followed to its end from the asked pipe only, so pipe 1
    // reaches pipe 0 but not the pipes stacked under it.
    const u32 want = (c.asked == 1 && c.holder >= 2) ? 6u : 0x80000000u;
    EXPECT_EQ(dcn10_calculate_vready_offset_for_group(p[c.asked]), want) << c.holder << " " << c.asked;
  }
}

TEST_F(Dcn10HwseqStream, blank_colour_follows_the_colour_space_and_420_packing) {
  // With 4:2:0 packing the first component changes from 500 to 64, the value of the second, while
  // the third stays at 500.
  struct Case {
    dc_color_space space;
    dc_pixel_encoding enc;
    std::string want;
  } cases[] = {
      {COLOR_SPACE_SRGB, PIXEL_ENCODING_RGB, "tg0.blank_color(0,0,0)"},
      {COLOR_SPACE_YCBCR709, PIXEL_ENCODING_YCBCR444, "tg0.blank_color(500,64,500)"},
      {COLOR_SPACE_YCBCR709, PIXEL_ENCODING_YCBCR420, "tg0.blank_color(64,64,500)"},
  };
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = place(next.get(), 0, 0);
    streams[0].output_color_space = c.space;
    streams[0].timing.pixel_encoding = c.enc;
    run([&] { dcn10_blank_pixel_data(d, p, true); });
    EXPECT_EQ(starting_with("tg0.blank_color"), std::vector<std::string>{c.want});
  }
}

TEST_F(Dcn10HwseqStream, spurious_underflow_from_blanking_is_cleared_only_when_new) {
  hws.wa.wa_false_optc_underflow = true;
  // Replaces the real wait by a note, so the log shows which pipes were waited for.
  d->hwss.wait_for_mpcc_disconnect = [](dc*, resource_pool*, pipe_ctx* p) {
    dcn10hws::note("wait_mpcc(" + n(p->pipe_idx) + ")");
  };
  // The wait must find this pipe by its stream, not by its index: the new state uses pipe 0 for
  // the same stream.
  place(cur.get(), 3, 0, 0);  // the stream's pipe in the current state
  place(cur.get(), 2, 1, 1);  // another stream
  struct Case {
    bool before, after, cleared;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    log.clear();
    // Two successive readings, before and after blanking. An underflow seen in the second reading
    // alone was caused by the blanking and is cleared; one already present in the first is kept,
    // so that a real fault stays visible.
    tg[0].underflow = {c.before, c.after};
    // The reading position is set back so that each case starts with its first value.
    tg[0].underflow_at = 0;
    tg[0].blanked = false;
    pipe_ctx* p = place(next.get(), 0, 0);
    EXPECT_EQ(enable(p), DC_OK);
    EXPECT_TRUE(logged("wait_mpcc(3)"));
    EXPECT_FALSE(logged("wait_mpcc(2)"));
    EXPECT_LT(at("tg0.set_blank(1)"), at("tg0.blank_db(1)"));
    EXPECT_EQ(logged("tg0.clear_underflow"), c.cleared) << c.before << c.after;
  }
}

TEST_F(Dcn10HwseqStream, reset_tears_down_removed_streams_from_the_highest_pipe_down) {
  // Three running streams, which the new state treats differently: 0 is gone, 1 unchanged and 2
  // replaced.
  for (int i = 0; i < 3; ++i) {
    pipe_ctx* p = place(cur.get(), i, i);
    p->stream_res.audio = &az[i];
    p->stream_res.abm = &abm_obj;
  }
  // Pipe 1 keeps its stream unchanged in the new state.
  pipe_ctx* kept = place(next.get(), 1, 1);
  kept->stream_res.audio = &az[1];
  kept->stream_res.abm = &abm_obj;
  // Pipe 2 gets another stream with another timing: its back end goes.
  streams[3].timing.h_addressable = 1280;
  pipe_ctx* changed = place(next.get(), 2, 3);
  changed->stream_res.audio = &az[2];
  changed->stream_res.abm = &abm_obj;
  const size_t before = machine.board().size();
  run([&] { dcn10_reset_hw_ctx_wrap(d, next.get()); });
  // Pipe 2 has to be torn down before pipe 0.
  EXPECT_TRUE(at("link.disable(2)") >= 0 && at("link.disable(2)") < at("link.disable(0)")) << joined();
  EXPECT_EQ(starting_with("tg1."), std::vector<std::string>{});
  const std::vector<std::string> want = {
      "link.disable(0)", "az0.disable", "abm_off(0)", "tg0.disable_crtc", "tg0.optc_clock(0)", "tg0.set_drr(none)",
      "cs" + n(CLOCK_SOURCE_ID_PLL0) + ".power_down"};
  // Pipe 0 is last, so the log from its link.disable to the end is one complete teardown: link,
  // audio and ABM first, then the OTG, its clock and finally the clock source.
  const std::vector<std::string> tail(log.begin() + at("link.disable(0)"), log.end());
  EXPECT_EQ(tail, want);
  // A reset pipe loses its stream in the current state, and the untouched pipe 1 keeps its own.
  EXPECT_EQ(cur->res_ctx.pipe_ctx[0].stream, nullptr);
  EXPECT_NE(cur->res_ctx.pipe_ctx[1].stream, nullptr);
  const std::string board = machine.board().substr(before);
  EXPECT_NE(board.find("Reset back end for pipe 2, tg:2\n"), std::string::npos);
  EXPECT_NE(board.find("Reset back end for pipe 0, tg:0\n"), std::string::npos);
}

TEST_F(Dcn10HwseqStream, back_end_reset_cases) {
  // The expected lists hold the link, audio and OTG stop calls alone; the other calls of a
  // teardown are filtered out below.
  struct Case {
    const char* name;
    bool dpms_off, link_active, encoder, dynamic_audio, emulation;
    std::vector<std::string> want;
  } cases[] = {
      {"dpms off on an idle link only stops the audio", true, false, true, false, false,
       {"audio_off(0)", "az0.disable", "tg0.disable_crtc"}},
      {"dpms off on an active link is disabled", true, true, true, false, false,
       {"link.disable(0)", "az0.disable", "tg0.disable_crtc"}},
      {"no stream encoder: only the stream is dropped", false, false, false, false, false, {}},
      {"emulation skips the link and audio", false, false, true, false, true, {"tg0.disable_crtc"}},
  };
  for (const Case& c : cases) {
    log.clear();
    // A reset clears the stream of the pipe in the current state, so each case needs a new one.
    fresh_cur();
    pipe_ctx* p = place(cur.get(), 0, 0);
    streams[0].dpms_off = c.dpms_off;
    link[0].link_status.link_active = c.link_active;
    p->stream_res.audio = &az[0];
    // Without an encoder the back end counts as never set up, and not even the OTG is stopped.
    if (!c.encoder) p->stream_res.stream_enc = nullptr;
    d->caps.dynamic_audio = c.dynamic_audio;
    ctx.dce_environment = c.emulation ? DCE_ENV_FPGA_MAXIMUS : DCE_ENV_PRODUCTION_DRV;
    run([&] { dcn10_reset_hw_ctx_wrap(d, next.get()); });
    std::vector<std::string> got;
    for (const auto& s : log)
      if (s.find("link.") == 0 || s.find("audio_off") == 0 || s.find("az") == 0 || s.find("disable_crtc") != s.npos)
        got.push_back(s);
    EXPECT_EQ(got, c.want) << c.name;
    // The stream is dropped in all cases, however much of the teardown was skipped.
    EXPECT_EQ(p->stream, nullptr) << c.name;
  }
  ctx.dce_environment = DCE_ENV_PRODUCTION_DRV;
}

TEST_F(Dcn10HwseqStream, dynamic_audio_gives_the_endpoint_back) {
  d->caps.dynamic_audio = true;
  pipe_ctx* p = place(cur.get(), 0, 0);
  p->stream_res.audio = &az[0];
  // Marks endpoint 0 as taken. The reset must undo this mark and the pipe's pointer together, or
  // the endpoint could not be given to another stream.
  cur->res_ctx.is_audio_acquired[0] = true;
  run([&] { dcn10_reset_hw_ctx_wrap(d, next.get()); });
  EXPECT_EQ(p->stream_res.audio, nullptr);
  EXPECT_FALSE(cur->res_ctx.is_audio_acquired[0]);
}

TEST_F(Dcn10HwseqStream, unblank_restores_the_abm_and_blank_waits_for_vblank) {
  pipe_ctx* p = place(next.get(), 0, 0);
  p->stream_res.abm = &abm_obj;
  streams[0].abm_level = 3;
  run([&] { dcn10_blank_pixel_data(d, p, false); });
  // The ABM level comes back after the OTG is unblanked, with the level 3 stored in the stream.
  EXPECT_EQ(log, (std::vector<std::string>{"tg0.blank_color(0,0,0)", "tg0.set_blank(0)", "set_pipe(0)",
                                           "abm.level(3)"}));
  log.clear();
  run([&] { dcn10_blank_pixel_data(d, p, true); });
  // In the other direction the ABM is switched off first, and the OTG is blanked after the wait.
  EXPECT_EQ(log, (std::vector<std::string>{"tg0.blank_color(0,0,0)", "abm_off(0)", "tg0.wait(0)",
                                           "tg0.set_blank(1)"}));
}

TEST_F(Dcn10HwseqStream, stream_unblank_by_signal) {
  // 4:2:0 halves the pixel clock, 1485000 / 2 = 742500. eDP also turns the backlight on, after the
  // unblank, and HDMI needs no call here.
  struct Case {
    signal_type sig;
    dc_pixel_encoding enc;
    std::vector<std::string> want;
  } cases[] = {
      {SIGNAL_TYPE_DISPLAY_PORT, PIXEL_ENCODING_RGB, {"se0.dp_unblank(20,1485000)"}},
      {SIGNAL_TYPE_DISPLAY_PORT_MST, PIXEL_ENCODING_YCBCR420, {"se0.dp_unblank(20,742500)"}},
      {SIGNAL_TYPE_EDP, PIXEL_ENCODING_RGB, {"se0.dp_unblank(20,1485000)", "backlight(1)"}},
      {SIGNAL_TYPE_HDMI_TYPE_A, PIXEL_ENCODING_RGB, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = place(next.get(), 0, 0, -1, c.sig);
    streams[0].timing.pixel_encoding = c.enc;
    dc_link_settings ls = {};
    ls.link_rate = dc_link_rate(20);
    run([&] { dcn10_unblank_stream(p, &ls); });
    EXPECT_EQ(log, c.want) << c.sig;
  }
  // The halving is done on a copy. If it reached the stream, the clock would shrink with each
  // unblank.
  EXPECT_EQ(streams[0].timing.pix_clk_100hz, 1485000u);  // the stream keeps its clock
}

TEST_F(Dcn10HwseqStream, immediate_sdp_goes_out_on_displayport_signals_only) {
  // The note shows the first byte and the length, hence the expected (7,4).
  const u8 msg[4] = {7, 1, 2, 3};
  for (signal_type sig : {SIGNAL_TYPE_DISPLAY_PORT, SIGNAL_TYPE_DISPLAY_PORT_MST, SIGNAL_TYPE_EDP,
                          SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_DVI_SINGLE_LINK}) {
    log.clear();
    pipe_ctx* p = place(next.get(), 0, 0, -1, sig);
    run([&] { dcn10_send_immediate_sdp_message(p, msg, 4); });
    const bool dp = sig == SIGNAL_TYPE_DISPLAY_PORT || sig == SIGNAL_TYPE_DISPLAY_PORT_MST || sig == SIGNAL_TYPE_EDP;
    EXPECT_EQ(log, dp ? std::vector<std::string>{"se0.sdp(7,4)"} : std::vector<std::string>{}) << sig;
  }
}

}  // namespace dcn10hws_stream
