// DCN 3.0 sequencer: the display cache while the screen is idle (the
// commands the DMCUB model receives: disallow, no requests, cursor copy,
// allow with the hysteresis timer), the plane-fit test, and the per-stream
// mute, info-frame, dynamic-metadata and pattern-generator operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "tests/dc/dce_dmub_rig.h"

namespace dcn30idle {

using orv::u32;
using orv::u64;
using orv::u8;
using Cmd = std::vector<uint8_t>;

// The version that reset() gives the link. Zero would not do: the "link with PSR" case sets 0 and
// expects a refusal.
constexpr u32 kPsrNone = 0xFFFFFFFFu;

// Sends idle requests to the sequencer and compares the DMCUB commands that come out. A test
// changes the configuration that reset() built, calls apply(), then takes the commands with
// fresh(), which returns those that arrived since its last call, and compares them with what
// mall() builds. The core holds raw pointers to the fixture's state, and through it to the stream,
// plane and link, so reset() assigns these in place and their addresses stay valid.
class Dcn30Idle : public dcedmub::DceDmubTest {
 protected:
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::dc_stream_state stream{};
  orv::dc_plane_state plane{};
  orv::dc_link link{};

  void SetUp() override {
    DceDmubTest::SetUp();
    reset();
  }
  // The qualifying configuration: one 1080p60 stream with one ARGB8888
  // plane, a 16 MiB cache, no cursor copy.
  void reset() {
    *state = orv::dc_state{};
    stream = orv::dc_stream_state{};
    plane = orv::dc_plane_state{};
    link = orv::dc_link{};
    core.debug = orv::dc_debug_options{};
    core.current_state = state.get();
    // The idle code reaches the fit test through this slot; when the slot is null, enabling is
    // refused.
    core.hwss.does_plane_fit_in_mall = orv::dcn30_does_plane_fit_in_mall;
    // 16 MiB is 16777216 bytes, well above the 1920 * 1080 * 4 = 8294400 bytes of the surface.
    core.caps.mall_size_total = 16u << 20;
    core.caps.max_cursor_size = 256;
    link.psr_settings.psr_version = kPsrNone;
    stream.link = &link;
    // 1920x1080 at 60 Hz: 148.5 MHz over 2200 x 1125.
    stream.timing.pix_clk_100hz = 1485000;
    stream.timing.h_total = 2200;
    stream.timing.v_total = 1125;
    plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    plane.plane_size.surface_size.width = 1920;
    plane.plane_size.surface_size.height = 1080;
    state->streams[0] = &stream;
    state->stream_count = 1;
    state->stream_status[0].plane_count = 1;
    state->stream_status[0].plane_states[0] = &plane;
    state->perf_params.stutter_period_us = 10;
    // Discards commands sent so far, so the next fresh() returns just those of the test.
    fresh();
  }
  bool apply(bool enable) {
    // Starts as the opposite of the request, so EXPECT_TRUE(apply(true)) cannot pass unless the
    // sequencer itself returned true.
    bool r = !enable;
    machine.run_program([&] { r = orv::dcn30_apply_idle_power_optimizations(&core, enable); });
    return r;
  }
  // The command header (type 65, sub-type, payload 34) with the given bytes.
  static Cmd mall(u8 sub, std::initializer_list<std::pair<int, u8>> bytes = {}) {
    // The whole 64-byte command is compared, so bytes that a test does not name must be zero.
    // Offsets in the list count from the start of the command, header included: the payload begins
    // at byte 4.
    Cmd c(64, 0);
    c[0] = 0x41;
    c[1] = sub;
    c[3] = 34;
    for (auto [at, v] : bytes) c[size_t(at)] = v;
    return c;
  }
};

TEST_F(Dcn30Idle, disabling_sends_the_disallow_command) {
  EXPECT_TRUE(apply(false));
  EXPECT_EQ(fresh(), std::vector<Cmd>{mall(1)});
}

TEST_F(Dcn30Idle, without_a_dmub_service_nothing_is_sent) {
  ctx.dmub_srv = nullptr;
  EXPECT_FALSE(apply(false));
  EXPECT_FALSE(apply(true));
  // Put back before fresh() is asked whether anything was sent.
  ctx.dmub_srv = handle;
  EXPECT_TRUE(fresh().empty());
}

TEST_F(Dcn30Idle, no_planes_sends_only_the_no_requests_command) {
  state->stream_status[0].plane_count = 0;
  EXPECT_TRUE(apply(true));
  EXPECT_EQ(fresh(), std::vector<Cmd>{mall(3)});
  // Nor without any stream (a status beyond the count does not count).
  state->stream_count = 0;
  state->stream_status[0].plane_count = 1;
  EXPECT_TRUE(apply(true));
  EXPECT_EQ(fresh(), std::vector<Cmd>{mall(3)});
  // A missing state is refused, unlike a state without streams, which succeeds with the
  // no-requests command.
  core.current_state = nullptr;
  EXPECT_FALSE(apply(true));
  EXPECT_TRUE(fresh().empty());
}

TEST_F(Dcn30Idle, single_plane_allows_the_cache_with_the_hysteresis_timer) {
  // Expected delays follow one pattern. For 10 us at 60 Hz, 100120000 is 100 * (1000000 + 2 * 10 *
  // 60); divided by 60 * 6528 * 4 it gives 63.9, rounded up to 64, and less 64 leaves a delay of
  // 0.
  struct Case {
    int stutter_us;
    // Replaces the factor 100 by 100 + percent. With 50 the count is 150180000 / 1566720, rounded
    // up to 96, so the delay is 32. With 8 percent and 8 us it is 108103680 / 1566720 = 69
    // exactly, so the delay is 5.
    u32 extra_percent;
    // Zero leaves the rate to the timing's own v_total. With 2250 the rate is 148500000 / (2200 *
    // 2250) = 30 Hz, which lifts the longest period to 100000 / 30 = 3333 us, so 2000 us passes
    // here and fails at 60 Hz.
    u32 v_total_max;
    bool ok;
    // The scale is the power of two in the divisor: 2 stands for the factor 4, 3 for 8. In the 30
    // Hz row 112000000 / (30 * 6528 * 8) rounds up to 72, giving delay 8.
    u8 delay, scale;
  } cases[] = {
      {10, 0, 0, true, 0, 2},       // ceil(100120000 / (60 * 6528 * 4)) - 64
      {10, 50, 0, true, 32, 2},
      {8, 8, 0, true, 5, 2},        // the count divides exactly: no rounding up
      {1666, 0, 0, true, 13, 2},    // the longest period at 60 Hz
      {1667, 0, 0, false, 0, 0},    // past 100000 / 60
      {2000, 0, 2250, true, 8, 3},  // DRR at 30 Hz: the maximum v_total sets the rate
      {2000, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stutter_us << " " << c.extra_percent << " " << c.v_total_max);
    // There is no reset() between cases, so each one sets the three inputs it depends on.
    state->perf_params.stutter_period_us = c.stutter_us;
    core.debug.mall_additional_timer_percent = c.extra_percent;
    // An arbitrary pattern that must arrive unchanged in byte 35 of the allow command.
    core.debug.mall_debug_bits = 0xA5;
    stream.adjust.v_total_max = c.v_total_max;
    EXPECT_EQ(apply(true), c.ok);
    const auto cmds = fresh();
    // A refusal must come before anything is sent, so no half-finished sequence reaches the DMCUB.
    if (!c.ok) {
      EXPECT_TRUE(cmds.empty());
      continue;
    }
    EXPECT_EQ(cmds, std::vector<Cmd>{mall(0, {{20, c.delay}, {24, c.scale}, {35, 0xA5}})});
  }
}

TEST_F(Dcn30Idle, a_refresh_too_high_for_the_timer_warns_and_refuses) {
  // 148500000 / (2200 * 135) is 500 Hz. By the pattern of the previous test the count would be
  // 100000000 / (500 * 6528), about 31 even without a scale factor, which is below the 64
  // subtracted from it.
  stream.timing.v_total = 135;  // 500 Hz
  state->perf_params.stutter_period_us = 0;
  const std::string out = on_board([&] { EXPECT_FALSE(orv::dcn30_apply_idle_power_optimizations(&core, true)); });
  EXPECT_NE(out.find("WARNING"), std::string::npos) << out;
  EXPECT_TRUE(fresh().empty());
}

// Each case breaks one condition of the qualifying configuration and expects a refusal without
// commands. "Too big" sets the cache to exactly the surface's 8294400 bytes, since an equal size
// already fails. A pixel clock of 100 Hz or an h_total of 0 leaves no usable refresh rate, which
// the timer calculation divides by.
TEST_F(Dcn30Idle, only_one_stream_with_one_plane_the_cache_can_serve_qualifies) {
  orv::dc_stream_state second{};
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"two streams",
       [&] {
         state->streams[1] = &second;
         state->stream_count = 2;
       }},
      {"link with PSR", [&] { link.psr_settings.psr_version = 0; }},
      {"two planes", [&] { state->stream_status[0].plane_count = 2; }},
      {"first plane missing", [&] { state->stream_status[0].plane_states[0] = nullptr; }},
      {"RGB565", [&] { plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_RGB565; }},
      {"RGB111110", [&] { plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_RGB111110_FIX; }},
      {"page table", [&] { plane.address.page_table_base.quad_part = 0x1000; }},
      {"too big", [&] { core.caps.mall_size_total = 1920 * 1080 * 4; }},
      {"pixel clock below one frame a second", [&] { stream.timing.pix_clk_100hz = 1; }},
      {"no timing", [&] { stream.timing.h_total = 0; }},
      {"no fit test", [&] { core.hwss.does_plane_fit_in_mall = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the change, or the faults of earlier cases would add up and hide which
    // condition refused.
    reset();
    c.change();
    EXPECT_FALSE(apply(true));
    EXPECT_TRUE(fresh().empty());
  }
  // The first and last formats the cache serves.
  for (auto f : {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F}) {
    reset();
    plane.format = f;
    // Takes the size out of the question, so that the format alone decides.
    core.caps.mall_size_total = 64u << 20;
    EXPECT_TRUE(apply(true)) << f;
  }
}

TEST_F(Dcn30Idle, an_enabled_cursor_with_a_cache_address_is_copied_first) {
  stream.cursor_position.enable = true;
  stream.cursor_attributes.address = 0x0000000123456780ull;
  // Width, pitch and height differ so that swapped fields in the command would show.
  stream.cursor_attributes.width = 64;
  stream.cursor_attributes.pitch = 80;
  stream.cursor_attributes.height = 48;
  stream.cursor_attributes.color_format = orv::CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA;
  plane.address.grph.cursor_cache_addr.quad_part = 0x0000004500000001ll;
  EXPECT_TRUE(apply(true));
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 2u);
  // Addresses are little endian: the source 0x123456780 fills bytes 4 to 8 from 0x80 up to 0x01.
  // The destination 0x4500000001 rounds up to 0x4500000800, hence 0x08 in byte 13 and 0x45 in byte
  // 16.
  EXPECT_EQ(cmds[0], mall(2, {{4, 0x80}, {5, 0x67}, {6, 0x45}, {7, 0x23}, {8, 0x01},
                              {12, 0x00}, {13, 0x08}, {16, 0x45},  // rounded up to 2 KiB
                              {28, 64}, {30, 80}, {32, 48}, {34, 32}}));
  // Sub-type 0, the allow command, comes second: the cursor must be in the cache before the cache
  // is used.
  EXPECT_EQ(cmds[1][1], 0);
  // The stream's cursor now reads from the cache.
  EXPECT_EQ(stream.cursor_attributes.address, 0x0000004500000800ull);

  // The cursor's size counts against the cache: a surface that fits alone
  // does not fit with a 256 x 256 colour cursor.
  reset();
  stream.cursor_position.enable = true;
  stream.cursor_attributes.address = 0x1000;
  stream.cursor_attributes.color_format = orv::CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA;
  plane.address.grph.cursor_cache_addr.quad_part = 0x2000;
  // The cursor counts as 256 x 256 from max_cursor_size, although the stream's width and height
  // are zero here. The sum is 8294400 + 262144 = 8556544 bytes, refused when equal and accepted
  // with one byte more.
  core.caps.mall_size_total = 1920 * 1080 * 4 + 256 * 256 * 4;
  EXPECT_FALSE(apply(true));
  core.caps.mall_size_total += 1;
  EXPECT_TRUE(apply(true));
  // Without a cache address the cursor is neither copied nor counted.
  plane.address.grph.cursor_cache_addr.quad_part = 0;
  core.caps.mall_size_total = 1920 * 1080 * 4 + 1;
  // Drops the copy and allow commands of the successful call above.
  fresh();
  EXPECT_TRUE(apply(true));
  const auto only_allow = fresh();
  ASSERT_EQ(only_allow.size(), 1u);
  // The single command is the allow, with no copy before it.
  EXPECT_EQ(only_allow[0][1], 0);
}

// Formats 1 and 3 are sent as 32 bits per pixel, 4 and 5 as 64. The unlisted format 6 yields 0,
// yet the copy is still sent and the call succeeds.
TEST_F(Dcn30Idle, cursor_copy_bits_per_pixel_by_format) {
  const struct {
    u32 format;
    u8 bpp;
  } cases[] = {{0, 2}, {1, 32}, {3, 32}, {4, 64}, {5, 64}, {6, 0}};
  for (const auto& c : cases) {
    reset();
    // Large enough that no cursor format is turned away by the fit test.
    core.caps.mall_size_total = 64u << 20;
    stream.cursor_position.enable = true;
    stream.cursor_attributes.address = 0x1000;
    stream.cursor_attributes.color_format = c.format;
    plane.address.grph.cursor_cache_addr.quad_part = 0x2000;
    EXPECT_TRUE(apply(true)) << c.format;
    const auto cmds = fresh();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0][34], c.bpp) << c.format;
  }
}

TEST_F(Dcn30Idle, plane_fit_counts_surface_and_cursor_bytes) {
  orv::dc_cursor_attributes cursor{};
  // Calls the fit test directly, without the idle path. A null cursor means that the surface alone
  // is counted.
  auto fits = [&](orv::dc_cursor_attributes* c) { return orv::dcn30_does_plane_fit_in_mall(&core, &plane, c); };
  // The cursor is taken as a square of this side; the width and height in the attributes stay zero
  // throughout.
  core.caps.max_cursor_size = 128;
  const u64 surface = 1920ull * 1080 * 4;
  // Format 9 is outside the known ones and counts one byte a pixel, 16384 bytes. Format 1 counts
  // four: 8294400 + 65536 = 8359936 bytes are refused as the cache size, and 8359937 accepted.
  const struct {
    u32 format;
    u64 cursor_bytes;
  } cursors[] = {{0, 128 * 128 / 2}, {1, 128 * 128 * 4}, {3, 128 * 128 * 4}, {4, 128 * 128 * 8}, {5, 128 * 128 * 8},
                 {9, 128 * 128}};
  for (const auto& c : cursors) {
    cursor.color_format = c.format;
    core.caps.mall_size_total = u32(surface + c.cursor_bytes);
    EXPECT_FALSE(fits(&cursor)) << c.format;  // strictly below the cache size
    core.caps.mall_size_total += 1;
    EXPECT_TRUE(fits(&cursor)) << c.format;
  }
  // 64-bit formats take eight bytes a pixel.
  plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616;
  core.caps.mall_size_total = u32(surface * 2);
  EXPECT_FALSE(fits(nullptr));
  core.caps.mall_size_total += 1;
  EXPECT_TRUE(fits(nullptr));
  plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS;
  // This format is back to four bytes a pixel, so one byte above the plain surface size is enough.
  core.caps.mall_size_total = u32(surface + 1);
  EXPECT_TRUE(fits(nullptr));
  // The override (MiB) wins over the capability.
  core.caps.mall_size_total = 0;
  // 8 MiB is 8388608 bytes, just above the 8294400 of the surface, while the capability of 0 alone
  // would refuse any plane.
  core.debug.mall_size_override = 8;
  EXPECT_TRUE(fits(nullptr));
  // 2048 * 1024 * 4 is 8388608, equal to the override, so the strict comparison applies to it as
  // well.
  plane.plane_size.surface_size.width = 2048;
  plane.plane_size.surface_size.height = 1024;
  EXPECT_FALSE(fits(nullptr));  // exactly 8 MiB
}

// --- stream operations --------------------------------------------------------

std::vector<std::string>* g_log = nullptr;
// Valid between the fixture's SetUp and TearDown, as g_log is null at other times.
void note(const std::string& s) { g_log->push_back(s); }
std::string b(bool v) { return v ? "1" : "0"; }

// What the timing generator callbacks report. These are globals because the callbacks are plain
// function pointers, whose lambdas cannot capture the fixture.
bool g_tg_enabled = true, g_tg_locked = false;

// Fake encoder whose callbacks record their calls as text, so a test can compare calls and their
// order in one log. Slots not set here stay null, so a sequencer function that starts using
// another one needs it added.
const orv::stream_encoder_funcs kSeFuncs = [] {
  orv::stream_encoder_funcs f{};
  f.set_avmute = [](orv::stream_encoder*, bool e) { note("avmute " + b(e)); };
  f.update_hdmi_info_packets = [](orv::stream_encoder*, const orv::encoder_info_frame*) { note("hdmi packets"); };
  f.update_dp_info_packets = [](orv::stream_encoder*, const orv::encoder_info_frame*) { note("dp packets"); };
  f.set_dynamic_metadata = [](orv::stream_encoder*, bool e, u32 hubp, orv::dynamic_metadata_mode m) {
    note("dmdata " + b(e) + " " + std::to_string(hubp) + " " + (m == orv::dmdata_dp ? "dp" : "hdmi"));
  };
  return f;
}();
const orv::timing_generator_funcs kTgFuncs = [] {
  orv::timing_generator_funcs f{};
  f.wait_for_state = [](orv::timing_generator*, orv::crtc_state s) { note("wait " + std::to_string(u32(s))); };
  f.is_tg_enabled = [](orv::timing_generator*) { return g_tg_enabled; };
  f.is_locked = [](orv::timing_generator*) { return g_tg_locked; };
  return f;
}();
const orv::hubp_funcs kHubpFuncs = [] {
  orv::hubp_funcs f{};
  f.set_blank = [](orv::hubp* h, bool bl) { note("hubp" + std::to_string(h->inst) + " blank " + b(bl)); };
  return f;
}();
const orv::opp_funcs kOppFuncs = [] {
  orv::opp_funcs f{};
  // Of the colour, just the first component is logged, which is enough to see that the pointer was
  // handed through.
  f.opp_set_disp_pattern_generator = [](orv::output_pixel_processor*, u32 pattern, u32 space, u32 depth,
                                        const orv::tg_color* c, int w, int h, int off) {
    note("dpg " + std::to_string(pattern) + " " + std::to_string(space) + " " + std::to_string(depth) + " " +
         std::to_string(c->color_r_cr) + " " + std::to_string(w) + "x" + std::to_string(h) + "+" +
         std::to_string(off));
  };
  return f;
}();

// Builds a small pipe tree on fake hardware blocks that share one log. The encoder, timing
// generator and pattern generator hang on the first pipe, and tests take them away one at a time
// to check the null paths.
class Dcn30Stream : public testing::Test {
 protected:
  std::vector<std::string> log;
  orv::dc_stream_state stream{};
  orv::stream_encoder enc{};
  orv::timing_generator tg{};
  orv::output_pixel_processor opp{};
  orv::hubp hubps[3]{};
  orv::pipe_ctx pipes[3]{};
  // An alias for the head of the tree, so changes through pipe are changes to pipes[0].
  orv::pipe_ctx& pipe = pipes[0];

  void SetUp() override {
    g_log = &log;
    g_tg_enabled = true;
    g_tg_locked = false;
    enc.funcs = &kSeFuncs;
    tg.funcs = &kTgFuncs;
    opp.funcs = &kOppFuncs;
    stream.signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    for (int i = 0; i < 3; ++i) {
      hubps[i].funcs = &kHubpFuncs;
      // Instances 3, 4 and 5 differ from the pipe indices, so using the index in place of the
      // instance would show in the log.
      hubps[i].inst = 3 + i;
      pipes[i].plane_res.hubp = &hubps[i];
      pipes[i].stream = &stream;
    }
    pipe.stream_res.stream_enc = &enc;
    pipe.stream_res.tg = &tg;
    pipe.stream_res.opp = &opp;
    // An MPC tree of three pipes; the middle one has no HUBP.
    pipes[0].bottom_pipe = &pipes[1];
    // A walk down the tree has to step over the middle pipe and still reach the last one, so
    // blanking is expected on hubp3 and hubp5.
    pipes[1].bottom_pipe = &pipes[2];
    pipes[1].plane_res.hubp = nullptr;
  }
  // The log is a member that dies with the fixture, so the global pointer must not outlive it.
  void TearDown() override { g_log = nullptr; }
};

TEST_F(Dcn30Stream, avmute_on_hdmi_mutes_and_waits_five_state_changes) {
  orv::dcn30_set_avmute(&pipe, true);
  // The mute goes out first, then the waits alternate between states 1 and 0 and end in 1, which
  // spans two full cycles. Unmuting has no waits.
  EXPECT_EQ(log, (std::vector<std::string>{"avmute 1", "wait 1", "wait 0", "wait 1", "wait 0", "wait 1"}));
  log.clear();
  orv::dcn30_set_avmute(&pipe, false);
  EXPECT_EQ(log, std::vector<std::string>{"avmute 0"});
}

TEST_F(Dcn30Stream, avmute_does_nothing_off_hdmi_or_without_an_encoder) {
  for (auto s : {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::SIGNAL_TYPE_DVI_SINGLE_LINK, orv::SIGNAL_TYPE_EDP}) {
    stream.signal = s;
    orv::dcn30_set_avmute(&pipe, true);
  }
  stream.signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  pipe.stream_res.stream_enc = nullptr;
  orv::dcn30_set_avmute(&pipe, true);
  // One check covers the three signals and the missing encoder, since nothing cleared the log in
  // between.
  EXPECT_TRUE(log.empty());
  // A pipe without a stream.
  pipe.stream = nullptr;
  // The signal type is read from the stream, so the null check has to come before the signal
  // check.
  orv::dcn30_set_avmute(&pipe, true);
  EXPECT_TRUE(log.empty());
  pipe.stream = &stream;
  // Without a timing generator the mute goes out without the waits.
  pipe.stream_res.stream_enc = &enc;
  pipe.stream_res.tg = nullptr;
  orv::dcn30_set_avmute(&pipe, true);
  EXPECT_EQ(log, std::vector<std::string>{"avmute 1"});
}

TEST_F(Dcn30Stream, info_frames_go_to_the_packets_of_the_signal) {
  const struct {
    orv::signal_type s;
    const char* want;
  } cases[] = {{orv::SIGNAL_TYPE_HDMI_TYPE_A, "hdmi packets"},
               {orv::SIGNAL_TYPE_DISPLAY_PORT, "dp packets"},
               {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, "dp packets"},
               {orv::SIGNAL_TYPE_EDP, "dp packets"},
               {orv::SIGNAL_TYPE_DVI_SINGLE_LINK, nullptr}};
  for (const auto& c : cases) {
    log.clear();
    stream.signal = c.s;
    orv::dcn30_update_info_frame(&pipe);
    // A null want stands for an empty log: DVI carries no info packets.
    EXPECT_EQ(log, c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{}) << c.s;
  }
  log.clear();
  pipe.stream_res.stream_enc = nullptr;
  orv::dcn30_update_info_frame(&pipe);
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn30Stream, dynamic_metadata_follows_the_address_and_drops_the_static_packet) {
  pipe.stream_res.encoder_info_frame.hdrsmd.valid = true;
  // With a zero address the engine is switched off and the static HDR packet stays valid.
  orv::dcn30_program_dmdata_engine(&pipe);
  EXPECT_TRUE(pipe.stream_res.encoder_info_frame.hdrsmd.valid);
  stream.dmdata_address.quad_part = 0x1234;
  stream.signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
  orv::dcn30_program_dmdata_engine(&pipe);
  EXPECT_FALSE(pipe.stream_res.encoder_info_frame.hdrsmd.valid);
  // The second field is the HUBP instance, 3, and the mode follows the stream's signal.
  EXPECT_EQ(log, (std::vector<std::string>{"dmdata 0 3 hdmi", "dmdata 1 3 dp"}));
  // Without a HUBP the packet is still dropped but nothing is programmed.
  log.clear();
  pipe.stream_res.encoder_info_frame.hdrsmd.valid = true;
  pipe.plane_res.hubp = nullptr;
  orv::dcn30_program_dmdata_engine(&pipe);
  // The packet is invalidated before the HUBP is looked at, so the flag changes even though
  // nothing is programmed.
  EXPECT_FALSE(pipe.stream_res.encoder_info_frame.hdrsmd.valid);
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn30Stream, video_mode_unblanks_the_tree_before_the_generator) {
  const orv::tg_color c{7, 8, 9};
  // The first argument is null here and in the next test, so the function has to work from the
  // pipe alone.
  orv::dcn30_set_disp_pattern_generator(nullptr, &pipe, 7, 2, orv::COLOR_DEPTH_101010, &c, 1920, 1080, 4);
  // Pattern 7 shows the video, so the planes are unblanked before the generator lets them through.
  EXPECT_EQ(log, (std::vector<std::string>{"hubp3 blank 0", "hubp5 blank 0", "dpg 7 2 " +
                                               std::to_string(u32(orv::COLOR_DEPTH_101010)) + " 7 1920x1080+4"}));
}

// The reverse order of the video case: the pattern is up before the planes go blank. While the
// timing generator is locked, the blanking is left to a later step through dpg_blank_pending; when
// it is disabled, there is neither blanking nor a pending flag.
TEST_F(Dcn30Stream, a_pattern_blanks_the_tree_after_the_generator_or_defers_it_while_locked) {
  const orv::tg_color c{};
  struct Case {
    bool enabled, locked, pending;
    std::vector<std::string> blanks;
  } cases[] = {
      {true, false, false, {"hubp3 blank 1", "hubp5 blank 1"}},
      {true, true, true, {}},
      {false, false, false, {}},
  };
  for (const Case& k : cases) {
    log.clear();
    g_tg_enabled = k.enabled;
    g_tg_locked = k.locked;
    // Starts as the opposite of the expected value, so the function has to write the flag in each
    // case, clearing included.
    pipe.dpg_blank_pending = !k.pending;
    orv::dcn30_set_disp_pattern_generator(nullptr, &pipe, 12, 3, orv::COLOR_DEPTH_888, &c, 100, 50, 0);
    // An ASSERT, because log[0] and log.begin() + 1 below need at least one entry.
    ASSERT_FALSE(log.empty());
    // A find result of 0 means that the first entry starts with this text, so the generator came
    // before any blanking.
    EXPECT_EQ(log[0].rfind("dpg 12 3", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), k.blanks);
    EXPECT_EQ(pipe.dpg_blank_pending, k.pending);
  }
  // A pipe without a timing generator only gets the pattern.
  log.clear();
  pipe.stream_res.tg = nullptr;
  orv::dcn30_set_disp_pattern_generator(nullptr, &pipe, 12, 3, orv::COLOR_DEPTH_888, &c, 100, 50, 0);
  // The single entry is the pattern; without a timing generator no HUBP is blanked.
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace dcn30idle
