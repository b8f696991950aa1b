// DCE resource-pool operations: global and plane validation, the fixed
// clocks of the DCE 10.0 bandwidth check, the pixel-clock parameters of a
// pipe, the stream-encoder and PHY clock-source choices, and the DCE 11.0
// underlay pipe.
#include "tests/dc/dce_pool_ops_rig.h"

namespace dcepoolops {
namespace {

using namespace orv;

// Runs the pool operations on hand-built states and compares the returned status, the chosen
// object or the recorded calls with what is expected. Most tests walk a table of cases and build a
// fresh state for a case wherever leftovers would change its result. Where an operation calls out
// through a function table, fakes append to the vectors behind `asked` and `tg_calls`; these
// outlive a single test, so a test clears them before the call it examines. The bandwidth
// validations run against model records, once with an allocation made to fail and once with the
// records initialised.
constexpr auto ARGB = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
constexpr auto RGBE_ALPHA = SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA;  // the last graphics format
constexpr auto NV12 = SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB;        // the first video format

// The formats under test go on stream 1, behind a valid stream 0, so a check that looked at the
// first stream alone would return DC_OK for the failing cases. RGBE_ALPHA and NV12 lie on either
// side of the graphics and video border, so a comparison that is off by one flips one of them.
TEST_F(DcePoolOps, dce100_global_check_allows_one_graphics_plane_per_stream) {
  struct Case {
    std::vector<surface_pixel_format> formats;
    dc_status want;
  };
  const Case cases[] = {
      {{}, DC_OK}, {{ARGB}, DC_OK}, {{RGBE_ALPHA}, DC_OK}, {{NV12}, DC_FAIL_SURFACE_VALIDATE},
      {{ARGB, ARGB}, DC_FAIL_SURFACE_VALIDATE},
  };
  for (const Case& c : cases) {
    state = std::make_unique<dc_state>();
    std::vector<dc_plane_state*> ps;
    for (auto f : c.formats) ps.push_back(plane(f));
    add(stream(), {plane(ARGB)});  // a first, valid stream
    add(stream(), ps);
    EXPECT_EQ(dce100_check_global(nullptr, state.get()), c.want) << c.formats.size();
  }
  // A status past the state's streams is not looked at.
  state = std::make_unique<dc_state>();
  add(stream(), {plane(ARGB)});
  // Slot 1 is filled by hand while `stream_count` stays 1. Its video plane and its count of two
  // would each fail the DCE 10.0 check if the slot were read.
  state->stream_status[1].plane_count = 2;
  state->stream_status[1].plane_states[0] = plane(NV12);
  EXPECT_EQ(dce100_check_global(nullptr, state.get()), DC_OK);
  EXPECT_EQ(dce110_check_global(nullptr, state.get()), DC_OK);
  // So is a plane past a stream's plane count.
  state = std::make_unique<dc_state>();
  add(stream(), {plane(ARGB), plane(ARGB)});
  // The plane count is 2, so index 2 is the first entry outside it. An oversized video plane there
  // would fail the stream if the check walked that far.
  state->stream_status[0].plane_states[2] = plane(NV12, 4096, 2160);
  EXPECT_EQ(dce110_check_global(nullptr, state.get()), DC_OK);
}

// The 1920x1080 limit is inclusive and is tested on each axis alone: 1921 wide or 1081 high fails.
// The encoding matters only once a video plane is present, since a lone graphics plane passes with
// YCBCR422. A video plane without a graphics plane before it fails at any size, and so does a
// third plane.
TEST_F(DcePoolOps, dce110_global_check_takes_a_video_plane_only_under_an_rgb_graphics_plane) {
  struct Case {
    std::vector<surface_pixel_format> formats;
    int video_w, video_h;
    dc_pixel_encoding enc;
    dc_status want;
  };
  const Case cases[] = {
      {{ARGB, NV12}, 1920, 1080, PIXEL_ENCODING_RGB, DC_OK},
      {{ARGB, ARGB}, 4096, 2160, PIXEL_ENCODING_RGB, DC_OK},
      {{ARGB, NV12}, 1921, 1080, PIXEL_ENCODING_RGB, DC_FAIL_SURFACE_VALIDATE},
      {{ARGB, NV12}, 1920, 1081, PIXEL_ENCODING_RGB, DC_FAIL_SURFACE_VALIDATE},
      {{ARGB, NV12}, 1920, 1080, PIXEL_ENCODING_YCBCR444, DC_FAIL_SURFACE_VALIDATE},
      {{NV12}, 1280, 720, PIXEL_ENCODING_RGB, DC_FAIL_SURFACE_VALIDATE},
      {{ARGB, NV12, ARGB}, 1280, 720, PIXEL_ENCODING_RGB, DC_FAIL_SURFACE_VALIDATE},
      {{ARGB}, 0, 0, PIXEL_ENCODING_YCBCR422, DC_OK},
  };
  for (const Case& c : cases) {
    state = std::make_unique<dc_state>();
    std::vector<dc_plane_state*> ps;
    // Only the video plane takes the case's size. Graphics planes are 4096x2160 throughout, so a
    // size limit applied to them by mistake would turn the DC_OK cases into failures.
    for (auto f : c.formats) ps.push_back(f == NV12 ? plane(f, c.video_w, c.video_h) : plane(f, 4096, 2160));
    add(stream(), {plane(ARGB)});
    add(stream(c.enc), ps);
    EXPECT_EQ(dce110_check_global(nullptr, state.get()), c.want) << c.video_w << "x" << c.video_h;
  }
}

// DCE 11.0 allows downscaling to exactly half on each axis: 1920 to 960 passes, while 959 wide or
// 539 high fails. Enlarging 960x540 to 3840x2160 passes. DCE 10.0 does not look at the scale here
// but refuses the video format, which DCE 11.0 accepts at plane level and leaves to the global
// check to restrict.
TEST_F(DcePoolOps, plane_checks) {
  struct Case {
    surface_pixel_format f;
    int src_w, src_h, dst_w, dst_h;
    dc_status dce100, dce110;
  };
  const Case cases[] = {
      {ARGB, 1920, 1080, 960, 540, DC_OK, DC_OK},
      {ARGB, 1920, 1080, 959, 540, DC_OK, DC_FAIL_SURFACE_VALIDATE},
      {ARGB, 1920, 1080, 960, 539, DC_OK, DC_FAIL_SURFACE_VALIDATE},
      {ARGB, 960, 540, 3840, 2160, DC_OK, DC_OK},
      {RGBE_ALPHA, 64, 64, 64, 64, DC_OK, DC_OK},
      {NV12, 1920, 1080, 1920, 1080, DC_FAIL_SURFACE_VALIDATE, DC_OK},
  };
  for (const Case& c : cases) {
    dc_plane_state* p = plane(c.f);
    p->src_rect = {0, 0, c.src_w, c.src_h};
    p->dst_rect = {0, 0, c.dst_w, c.dst_h};
    EXPECT_EQ(dce100_check_plane(p, nullptr), c.dce100) << c.src_w << "->" << c.dst_w;
    EXPECT_EQ(dce110_check_plane(p, nullptr), c.dce110) << c.src_w << "->" << c.dst_w;
  }
}

TEST_F(DcePoolOps, dce100_bandwidth_check_sets_fixed_clocks_when_a_pipe_shows_a_stream) {
  resource_pool pool{};
  pool.pipe_count = 3;
  dc d{};
  d.res_pool = &pool;
  // The clocks start at a value that is neither result, so the zeros below prove that the check
  // writes them when no pipe shows a stream.
  state->bw_ctx.bw.dce.dispclk_khz = 5;
  state->bw_ctx.bw.dce.yclk_khz = 5;
  EXPECT_TRUE(dce100_check_bandwidth(&d, state.get(), false));
  EXPECT_EQ(state->bw_ctx.bw.dce.dispclk_khz, 0);
  EXPECT_EQ(state->bw_ctx.bw.dce.yclk_khz, 0);
  // A stream on a pipe past the pool's count does not count.
  state->res_ctx.pipe_ctx[3].stream = stream();
  EXPECT_TRUE(dce100_check_bandwidth(&d, state.get(), false));
  EXPECT_EQ(state->bw_ctx.bw.dce.dispclk_khz, 0);
  // Pipe 2 is the last one inside the count of 3, so the search has to reach the end of the range.
  // The stream left on pipe 3 still plays no part.
  state->res_ctx.pipe_ctx[2].stream = stream();
  EXPECT_TRUE(dce100_check_bandwidth(&d, state.get(), false));
  EXPECT_EQ(state->bw_ctx.bw.dce.dispclk_khz, 681000);
  EXPECT_EQ(state->bw_ctx.bw.dce.yclk_khz, 1000000);
}

// --- Pixel-clock parameters -----------------------------------------------------------

std::vector<pixel_clk_params>& asked() {
  static std::vector<pixel_clk_params> v;
  return v;
}
// Stores a copy of the parameters, so the test can read them after the call has returned.
u32 fake_dividers(clock_source*, pixel_clk_params* p, pll_settings*) {
  asked().push_back(*p);
  return 0;
}
constexpr clock_source_funcs kFakeClkFuncs = {.get_pix_clk_dividers = fake_dividers};

// The stream clock is 5940000 in units of 100 Hz, or 594 MHz. YCBCR420 halves it to 2970000,
// hardware frame packing doubles it to 11880000, and both together cancel out to 5940000. YCBCR422
// keeps the clock but reports COLOR_DEPTH_888 even when the stream asks for 12 bits; the other
// encodings pass their depth through.
TEST_F(DcePoolOps, pipe_clock_parameters_follow_the_encoding_and_3d_format) {
  struct Case {
    signal_type sig;
    dc_pixel_encoding enc;
    dc_color_depth depth;
    dc_timing_3d_format fmt3d;
    u32 want_100hz;
    dc_color_depth want_depth;
    bool ycbcr420;
  };
  const Case cases[] = {
      {SIGNAL_TYPE_HDMI_TYPE_A, PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, TIMING_3D_FORMAT_NONE, 2970000,
       COLOR_DEPTH_101010, true},
      {SIGNAL_TYPE_HDMI_TYPE_A, PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_121212, TIMING_3D_FORMAT_NONE, 5940000,
       COLOR_DEPTH_888, false},
      {SIGNAL_TYPE_DISPLAY_PORT, PIXEL_ENCODING_RGB, COLOR_DEPTH_101010, TIMING_3D_FORMAT_HW_FRAME_PACKING, 11880000,
       COLOR_DEPTH_101010, false},
      {SIGNAL_TYPE_HDMI_TYPE_A, PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_888, TIMING_3D_FORMAT_HW_FRAME_PACKING, 5940000,
       COLOR_DEPTH_888, true},
  };
  timing_generator tg{};
  // Instances count from 0 and controller ids from 1, so instance 2 must come out as
  // `controller_id` 3.
  tg.inst = 2;
  clock_source cs{};
  cs.funcs = &kFakeClkFuncs;
  for (const Case& c : cases) {
    asked().clear();
    pipe_ctx pipe{};
    dc_stream_state* s = stream(c.enc);
    s->signal = c.sig;
    s->timing.pix_clk_100hz = 5940000;
    s->timing.display_color_depth = c.depth;
    s->timing.timing_3d_format = c.fmt3d;
    pipe.stream = s;
    pipe.stream_res.tg = &tg;
    pipe.clock_source = &cs;
    dce110_fill_pipe_clock_params(&pipe);
    // Filling the parameters must ask the clock source for dividers exactly once. The assertion
    // also guards the index 0 access below, which an empty vector would make invalid.
    ASSERT_EQ(asked().size(), 1u);
    const pixel_clk_params& p = asked()[0];
    EXPECT_EQ(p.requested_pix_clk_100hz, c.want_100hz);
    EXPECT_EQ(p.color_depth, c.want_depth);
    EXPECT_EQ(p.flags.SUPPORT_YCBCR420, c.ycbcr420 ? 1u : 0u);
    EXPECT_EQ(p.flags.ENABLE_SS, 0u);
    EXPECT_EQ(p.flags.DISPLAY_BLANKED, 1u);
    EXPECT_EQ(p.controller_id, 3u);
    // The symbol clock is the same for the HDMI and DisplayPort cases, whatever the pixel clock.
    EXPECT_EQ(p.requested_sym_clk, 162000u);
    EXPECT_EQ(p.signal_type, c.sig);
    EXPECT_EQ(p.pixel_encoding, c.enc);
    // The fill also writes to the stream itself: the clamping settings take over the timing's
    // encoding.
    EXPECT_EQ(s->clamping.pixel_encoding, c.enc);
  }
}

// --- Stream encoders and PHY clock sources ------------------------------------------------

TEST_F(DcePoolEnc, stream_encoder_choice_prefers_the_link_encoders_engine) {
  struct Case {
    std::vector<int> taken;
    signal_type connector;
    int dce110, dce100;  // index chosen, -1 none
  };
  const Case cases[] = {
      {{}, SIGNAL_TYPE_HDMI_TYPE_A, 1, 1},
      {{1}, SIGNAL_TYPE_HDMI_TYPE_A, 3, -1},
      {{1}, SIGNAL_TYPE_DISPLAY_PORT, 3, 3},
      {{1, 3}, SIGNAL_TYPE_DISPLAY_PORT, 2, 2},
      {{0, 1, 2, 3}, SIGNAL_TYPE_DISPLAY_PORT, -1, -1},
  };
  for (const Case& c : cases) {
    // Both choices run on this one context. They must not mark what they pick as acquired: if DCE
    // 11.0 took entry 1 in the first case, DCE 10.0 could no longer return it.
    resource_context res{};
    for (int t : c.taken) res.is_stream_enc_acquired[t] = true;
    link->connector_signal = c.connector;
    dc_stream_state* s = stream();
    stream_encoder* want110 = c.dce110 < 0 ? nullptr : enc(c.dce110);
    stream_encoder* want100 = c.dce100 < 0 ? nullptr : enc(c.dce100);
    EXPECT_EQ(dce110_pick_stream_encoder(&res, &pool, s), want110) << c.taken.size();
    EXPECT_EQ(dce100_pick_stream_encoder(&res, &pool, s), want100) << c.taken.size();
  }
  // An empty entry is skipped.
  resource_context res{};
  res.is_stream_enc_acquired[1] = true;
  // With entry 1 taken, the fallback would be entry 3. Emptying that slot moves the choice down to
  // 2.
  pool.stream_enc[3] = nullptr;
  link->connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
  EXPECT_EQ(dce110_pick_stream_encoder(&res, &pool, stream()), enc(2));
}

// The DisplayPort signals, eDP and the virtual signal share the DP clock source whatever the
// transmitter, which is why they use transmitter 3 and still expect `dp`. The other signals take
// the PLL whose index equals the transmitter. Transmitters 6 and 9 match none of the six, so the
// call fails and the pipe's clock source stays null.
TEST_F(DcePoolEnc, phy_clock_source_by_signal_and_transmitter) {
  clock_source dp{}, pll[6] = {};
  dc d{};
  d.res_pool = &pool;
  pool.dp_clock_source = &dp;
  pool.clk_src_count = 6;
  for (u32 i = 0; i < 6; ++i) pool.clock_sources[i] = &pll[i];
  struct Case {
    signal_type sig;
    u32 transmitter;
    clock_source* want;
    dc_status status;
  };
  const Case cases[] = {
      {SIGNAL_TYPE_DISPLAY_PORT, 3, &dp, DC_OK},
      {SIGNAL_TYPE_DISPLAY_PORT_MST, 3, &dp, DC_OK},
      {SIGNAL_TYPE_EDP, 3, &dp, DC_OK},
      {SIGNAL_TYPE_VIRTUAL, 3, &dp, DC_OK},
      {SIGNAL_TYPE_HDMI_TYPE_A, 0, &pll[0], DC_OK},
      {SIGNAL_TYPE_DVI_SINGLE_LINK, 5, &pll[5], DC_OK},
      {SIGNAL_TYPE_HDMI_TYPE_A, 6, nullptr, DC_NO_CLOCK_SOURCE_RESOURCE},
      {SIGNAL_TYPE_HDMI_TYPE_A, 9, nullptr, DC_NO_CLOCK_SOURCE_RESOURCE},
  };
  for (const Case& c : cases) {
    state = std::make_unique<dc_state>();
    dc_stream_state* s = stream();
    s->signal = c.sig;
    // The link points at `lenc`, so `fake_transmitter` returns this new value for the stream's
    // link in each case.
    lenc.transmitter = c.transmitter;
    // The choice is stored in the pipe that shows the stream. Without such a pipe the call ends in
    // DC_ERROR_UNEXPECTED, as the last check shows.
    state->res_ctx.pipe_ctx[0].stream = s;
    EXPECT_EQ(dce112_pick_phy_clock_source(&d, state.get(), s), c.status) << c.sig << "/" << c.transmitter;
    EXPECT_EQ(state->res_ctx.pipe_ctx[0].clock_source, c.want);
    // The state is new for each case, so a count of 1 means exactly one reference was taken. The
    // PLL counts use the same index as the pool's clock sources.
    if (c.want == &dp) EXPECT_EQ(state->res_ctx.dp_clock_source_ref_count, 1);
    if (c.want && c.want != &dp) EXPECT_EQ(state->res_ctx.clock_source_ref_count[c.transmitter], 1);
  }
  // A stream that no pipe shows.
  state = std::make_unique<dc_state>();
  EXPECT_EQ(dce112_pick_phy_clock_source(&d, state.get(), stream()), DC_ERROR_UNEXPECTED);
}

// --- The DCE 11.0 underlay pipe -----------------------------------------------------------------

std::vector<std::string>& tg_calls() {
  static std::vector<std::string> v;
  return v;
}
tg_color g_blank{};
// The total width identifies which timing arrived. A request to use the VBIOS would add a suffix
// and so break the comparison with the expected list.
void rec_program_timing(timing_generator*, const dc_crtc_timing* t, int, int, int, int, u32, bool use_vbios) {
  tg_calls().push_back("timing" + std::to_string(t->h_total) + (use_vbios ? "+vbios" : ""));
}
void rec_advanced(timing_generator*, bool enable, const dc_crtc_timing*) {
  tg_calls().push_back(enable ? "advanced_on" : "advanced_off");
}
void rec_blank_color(timing_generator*, const tg_color* c) {
  // The colour is copied out of the argument so that the test can inspect it after the call.
  g_blank = *c;
  tg_calls().push_back("blank_color");
}
void rec_allocate(mem_input*, u32 h, u32 v, u32 khz, u32 n) {
  tg_calls().push_back("alloc" + std::to_string(h) + "x" + std::to_string(v) + "@" + std::to_string(khz) + "/" +
                       std::to_string(n));
}
// Entries not named here are null, so the underlay set-up may call only these three on the timing
// generator.
constexpr timing_generator_funcs kTgFuncs = {
    .program_timing = rec_program_timing,
    .program_blank_color = rec_blank_color,
    .enable_advanced_request = rec_advanced,
};
constexpr mem_input_funcs kMiFuncs = {.allocate_mem_input = rec_allocate};

TEST_F(DcePoolOps, underlay_pipe_is_taken_once_and_powered_up_when_idle) {
  resource_pool pool{};
  timing_generator tg{};
  tg.funcs = &kTgFuncs;
  tg.inst = 3;
  mem_input mi{};
  mi.funcs = &kMiFuncs;
  pool.pipe_count = 4;
  // This index selects the entry in the pool's timing generators and memory inputs as well as the
  // pipe in the state, so the fakes sit at index 3 in both arrays.
  pool.underlay_pipe_index = 3;
  pool.timing_generators[3] = &tg;
  pool.mis[3] = &mi;
  dc d{};
  dc_context ctx{};
  ctx.dc = &d;
  // The committed state shows no stream on pipe 3, which makes the underlay count as idle and lets
  // the first acquisition power it up.
  auto current = std::make_unique<dc_state>();
  d.current_state = current.get();
  d.ctx = &ctx;
  dce_hwseq hws{};
  // The lambda captures nothing, which lets it convert to a plain function pointer; it reaches the
  // log through `tg_calls`.
  hws.funcs.enable_display_power_gating = [](dc*, u8 controller, dc_bios*, u32 control) {
    tg_calls().push_back("gate" + std::to_string(controller) + ":" + std::to_string(control));
    return true;
  };
  d.hwseq = &hws;

  dc_stream_state* s = stream();
  s->ctx = &ctx;
  s->timing.h_total = 2200;
  s->timing.v_total = 1125;
  s->timing.pix_clk_100hz = 1485000;
  // The count is set by hand instead of through `add`. It is the source of the 1 at the end of the
  // expected allocation entry.
  state->stream_count = 1;
  tg_calls().clear();
  pipe_ctx* pipe = dce110_take_underlay_pipe(state.get(), &pool, s);
  ASSERT_EQ(pipe, &state->res_ctx.pipe_ctx[3]);
  EXPECT_EQ(pipe->stream, s);
  EXPECT_EQ(pipe->pipe_idx, 3);
  EXPECT_EQ(pipe->stream_res.tg, &tg);
  EXPECT_EQ(pipe->plane_res.mi, &mi);
  // Comparing the whole list checks the order and rules out extra calls. The power gate comes
  // first, ahead of the programming of the blocks behind it. The allocation gets the pixel clock
  // in kHz, so 1485000 in units of 100 Hz becomes 148500. The gate call receives the pipe index 3
  // itself, not an id counted from 1.
  const std::vector<std::string> want = {"gate3:0", "timing2200", "advanced_on", "alloc2200x1125@148500/1",
                                         "blank_color"};
  EXPECT_EQ(tg_calls(), want);
  EXPECT_EQ(g_blank.color_r_cr, 0x1F4);
  EXPECT_EQ(g_blank.color_g_y, 0x40);
  EXPECT_EQ(g_blank.color_b_cb, 0x1F4);

  // The second acquisition in the same state gets none.
  EXPECT_EQ(dce110_take_underlay_pipe(state.get(), &pool, stream()), nullptr);

  // A running underlay (the committed state shows it) is not reprogrammed.
  auto next = std::make_unique<dc_state>();
  // Only the committed state changes here. `next` is empty, so the pipe can still be taken from
  // it, but the hardware steps must be skipped because they would disturb a running pipe.
  current->res_ctx.pipe_ctx[3].stream = s;
  tg_calls().clear();
  EXPECT_NE(dce110_take_underlay_pipe(next.get(), &pool, s), nullptr);
  EXPECT_TRUE(tg_calls().empty());

  // A pool without an underlay has none to give.
  pool.underlay_pipe_index = NO_UNDERLAY_PIPE;
  auto other = std::make_unique<dc_state>();
  EXPECT_EQ(dce110_take_underlay_pipe(other.get(), &pool, s), nullptr);
}

}  // namespace
}  // namespace dcepoolops

namespace dcepoolops {
namespace {

// A validation whose model cannot run fails, names the first stream's mode
// (DCE 11.0) and leaves the state's clocks and marks as they were.
TEST_F(DcePoolOps, a_bandwidth_validation_that_cannot_run_fails_and_keeps_the_state) {
  resource_pool pool{};
  pool.pipe_count = 2;
  dc d{};
  dc_context ctx{};
  d.ctx = &ctx;
  d.res_pool = &pool;
  auto dceip = std::make_unique<bw_calcs_dceip>();
  auto vbios = std::make_unique<bw_calcs_vbios>();
  d.bw_dceip = dceip.get();
  d.bw_vbios = vbios.get();
  dc_stream_state* s = stream();
  s->timing.h_addressable = 1920;
  s->timing.v_addressable = 1080;
  s->timing.pix_clk_100hz = 1485000;
  add(s, {});
  state->res_ctx.pipe_ctx[0].stream = s;
  // These two values are markers. Finding 55 and 77 again after the call shows that a failed
  // validation wrote neither the clock nor the watermark.
  state->bw_ctx.bw.dce.sclk_khz = 55;
  state->bw_ctx.bw.dce.urgent_wm_ns[1].c_mark = 77;
  struct Case {
    bool (*fn)(dc*, dc_state*, bool);
    const char* line;
  };
  const Case cases[] = {
      {dce110_validate_bandwidth, "dce110_validate_bandwidth: 1920x1080@148500 Bandwidth validation failed!\n"},
      {dce112_validate_bandwidth, "dce112_validate_bandwidth: Bandwidth validation failed!"},
  };
  for (const Case& c : cases) {
    bool ok = true;
    const std::string board = on_board([&] {
      // Makes the next slab allocation fail. The number is worked out from the running count
      // inside the lambda, right before the call, so earlier allocations cannot use it up. It goes
      // back to 0 afterwards so that later allocations are not affected.
      slab_fail_at = slab_allocations + 1;
      ok = c.fn(&d, state.get(), false);
      slab_fail_at = 0;
    });
    EXPECT_FALSE(ok);
    // The DCE 11.0 line names the first stream's mode with the clock in kHz, so 1485000 becomes
    // 148500. The DCE 11.2 line carries no mode. The search accepts other text around the line.
    EXPECT_NE(board.find(c.line), std::string::npos) << board;
    EXPECT_EQ(state->bw_ctx.bw.dce.sclk_khz, 55);
    EXPECT_EQ(state->bw_ctx.bw.dce.urgent_wm_ns[1].c_mark, 77);
  }
}

}  // namespace
}  // namespace dcepoolops

namespace dcepoolops {
namespace {

TEST_F(DcePoolOps, a_passing_bandwidth_validation_logs_nothing) {
  resource_pool pool{};
  pool.pipe_count = 3;
  dc d{};
  dc_context ctx{};
  d.ctx = &ctx;
  d.res_pool = &pool;
  auto dceip = std::make_unique<bw_calcs_dceip>();
  auto vbios = std::make_unique<bw_calcs_vbios>();
  d.bw_dceip = dceip.get();
  d.bw_vbios = vbios.get();
  hw_asic_id asic{};
  asic.chip_family = 135;
  ctx.asic_id = asic;
  // Fills the model's records for the chip before either validation reads them. Until then they
  // hold only zeros.
  machine.run_program([&] { bw_calcs_init(dceip.get(), vbios.get(), asic); });
  add(stream(), {});  // a stream that no pipe shows yet
  // Both validations work on the same state in turn, so the second one starts from whatever the
  // first has stored there.
  for (auto fn : {dce110_validate_bandwidth, dce112_validate_bandwidth}) {
    bool ok = false;
    const std::string board = on_board([&] { ok = fn(&d, state.get(), false); });
    EXPECT_TRUE(ok);
    // This text is common to the failure lines of both generations, so one search covers either
    // function.
    EXPECT_EQ(board.find("Bandwidth validation failed"), std::string::npos) << board;
  }
}

}  // namespace
}  // namespace dcepoolops
