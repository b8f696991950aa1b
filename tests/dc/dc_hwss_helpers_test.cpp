// The sequencers' shared helpers: matrices and blacks by colour space, the
// visual-confirm colours, the blank wait, the audio check, the timing trace
// and the VM helpers.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/vm_helper.h"
#include "tests/dc/dc_machine.h"

namespace dc_hwss_helpers {

using namespace orv;

// Compares only the three channels and gives a bare true or false. A failed check therefore
// doesn't print the colours, and the case data streamed after it is what identifies the row.
bool same(const tg_color& a, const tg_color& b) {
  return a.color_r_cr == b.color_r_cr && a.color_g_y == b.color_g_y && a.color_b_cb == b.color_b_cb;
}

// Each row sends one colour-space number through two separate lookups, the conversion matrix and
// the blanking colour. The two need not agree: spaces 3 and 12 share a matrix, yet 3 blanks to the
// limited black and 12 to the full-range one.
TEST(DcHwssHelpers, matrices_and_blacks_follow_the_colour_space) {
  struct Case {
    int space;
    // The matrix is a flat array of twelve, three rows of four with the offset last in each row.
    // These three fields are therefore compared with m[0], m[3] and m[4].
    u16 c11, c14, c21;  // first coefficient, first offset, second row's first
    tg_color black;
  };
  const tg_color full{0, 0, 0}, limited{0x40, 0x40, 0x40}, ycbcr{0x1F4, 0x40, 0x1F4};
  const Case cases[] = {
      {0, 0x2000, 0, 0, full},             {1, 0x2000, 0, 0, full},
      {3, 0x1B67, 0x0201, 0, limited},     {5, 0x0E04, 0x1004, 0x0831, ycbcr},
      {6, 0x0E04, 0x1004, 0x05D3, ycbcr},  {7, 0x0E04, 0x1004, 0x05D3, full},
      {8, 0x0E04, 0x1004, 0x0831, full},   {9, 0x0E00, 0x1000, 0x0991, ycbcr},
      {10, 0x0E00, 0x1000, 0x06CE, ycbcr}, {11, 0x2000, 0, 0, full},
      {12, 0x1B67, 0x0201, 0, full},  // the limited matrix, the full-range black
      {13, 0x1000, 0x1004, 0x0868, ycbcr}, {19, 0x2000, 0, 0, full},
      {20, 0, 0x1000, 0, ycbcr},           {99, 0x2000, 0, 0, full},  // outside the table: unknown
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the 12 checked below must have been written by the lookup.
    int n = -1;
    const u16* m = find_color_matrix(static_cast<dc_color_space>(c.space), &n);
    ASSERT_NE(m, nullptr) << c.space;
    EXPECT_EQ(n, 12) << c.space;
    EXPECT_EQ(m[0], c.c11) << c.space;
    EXPECT_EQ(m[3], c.c14) << c.space;
    EXPECT_EQ(m[4], c.c21) << c.space;
    // No row expects 7 in any channel, so a call that leaves the output alone fails in every row,
    // including those whose black is all zeros.
    tg_color black{7, 7, 7};
    // The first argument is null in every row, so these answers have to come from the colour space
    // alone.
    color_space_to_black_color(nullptr, static_cast<dc_color_space>(c.space), &black);
    EXPECT_TRUE(same(black, c.black)) << c.space;
  }
}

TEST(DcHwssHelpers, visual_confirm_colours) {
  pipe_ctx pipes[3] = {};
  for (u8 i = 0; i < 3; i++) pipes[i].pipe_idx = i;
  // Blending tree: the colour of the top pipe's index.
  pipes[2].top_pipe = &pipes[1];
  pipes[1].top_pipe = nullptr;
  pipes[1].pipe_idx = 1;
  tg_color c{};
  // Pipe 2 is asked, but pipe 1 ends its top_pipe chain, so the colour belongs to index 1.
  // Changing only pipe 1's index to 5 then changes the answer to {511, 0, 511}.
  get_mpctree_visual_confirm_color(&pipes[2], &c);
  EXPECT_TRUE(same(c, {1023, 255, 0}));
  pipes[1].pipe_idx = 5;
  get_mpctree_visual_confirm_color(&pipes[2], &c);
  EXPECT_TRUE(same(c, {511, 0, 511}));
  pipes[1].pipe_idx = 6;   // no colour past the sixth pipe
  // An index without a colour must leave the output as it was. Three distinct small values tell
  // that apart from a write of black or of any palette colour.
  c = {1, 2, 3};
  get_mpctree_visual_confirm_color(&pipes[2], &c);
  EXPECT_TRUE(same(c, {1, 2, 3}));

  // Surface format, with the layer above the bottom one.
  dc_plane_state plane{};
  pipe_ctx p{};
  p.plane_state = &plane;
  struct Surface {
    pixel_format format;
    int layer;
    tg_color want;
  };
  // Each format has one colour for layer 0 and another for the layers above. The ARGB2101010 row
  // uses layer 2 to show that the choice is zero against nonzero, not the lowest bit of the index.
  const Surface surfaces[] = {
      {PIXEL_FORMAT_ARGB8888, 0, {1023, 0, 0}},      {PIXEL_FORMAT_ARGB8888, 1, {1023, 511, 1023}},
      {PIXEL_FORMAT_ARGB2101010, 0, {0, 0, 1023}},   {PIXEL_FORMAT_ARGB2101010, 2, {0, 1023, 1023}},
      {PIXEL_FORMAT_420BPP8, 1, {0, 1023, 0}},       {PIXEL_FORMAT_420BPP10, 0, {1023, 1023, 0}},
      {PIXEL_FORMAT_FP16, 0, {1023, 1023, 1023}},    {PIXEL_FORMAT_FP16, 1, {1023, 225, 0}},
      {PIXEL_FORMAT_RGB565, 0, {1, 2, 3}},  // unchanged
  };
  for (const Surface& s : surfaces) {
    p.plane_res.scl_data.format = s.format;
    plane.layer_index = s.layer;
    // Reset for every row, because the RGB565 row expects no write and would otherwise see the
    // colour left by the FP16 row before it.
    c = {1, 2, 3};
    get_surface_visual_confirm_color(&p, &c);
    EXPECT_TRUE(same(c, s.want)) << s.format << " layer " << s.layer;
  }

  // HDR, from the top pipe's format and the stream's output curve.
  dc_stream_state stream{};
  dc_transfer_func tf{};
  stream.out_transfer_func = &tf;
  pipe_ctx top{}, below{};
  top.stream = &stream;
  // Only the top pipe has a stream, so both the curve and the format must be reached through
  // top_pipe. Reading the stream of the pipe passed in would find null.
  below.top_pipe = &top;
  struct Hdr {
    pixel_format format;
    dc_transfer_func_predefined curve;
    tg_color want;
  };
  const Hdr hdrs[] = {
      {PIXEL_FORMAT_ARGB2101010, TRANSFER_FUNCTION_PQ, {1023, 0, 0}},
      {PIXEL_FORMAT_ARGB2101010, TRANSFER_FUNCTION_GAMMA22, {1023, 0, 1023}},
      {PIXEL_FORMAT_FP16, TRANSFER_FUNCTION_PQ, {0, 0, 1023}},
      {PIXEL_FORMAT_FP16, TRANSFER_FUNCTION_GAMMA22, {0, 1023, 0}},
      {PIXEL_FORMAT_ARGB8888, TRANSFER_FUNCTION_PQ, {511, 511, 511}},
  };
  // The colour is not reset between these rows. Each expected value differs from the one before
  // it, and the first differs from the {1, 2, 3} left by the surface loop, so a skipped write
  // still fails.
  for (const Hdr& h : hdrs) {
    top.plane_res.scl_data.format = h.format;
    below.plane_res.scl_data.format = PIXEL_FORMAT_ARGB8888;   // not the one looked at
    tf.tf = h.curve;
    get_hdr_visual_confirm_color(&below, &c);
    EXPECT_TRUE(same(c, h.want)) << h.format << " " << h.curve;
  }

  // Tiling: the bottom pipe's plane, linear is red.
  dc_plane_state tiled{}, linear{};
  tiled.tiling_info.gfx9.swizzle = static_cast<swizzle_mode_values>(9);
  pipe_ctx a{}, b{};
  a.bottom_pipe = &b;
  // The upper pipe is linear while the bottom one is not. If the function looked at the pipe it
  // was given, the first call would return red instead of leaving {1, 2, 3}.
  a.plane_state = &linear;
  b.plane_state = &tiled;
  c = {1, 2, 3};
  get_bottom_plane_visual_confirm_color(&a, &c);
  EXPECT_TRUE(same(c, {1, 2, 3}));
  b.plane_state = &linear;
  get_bottom_plane_visual_confirm_color(&a, &c);
  EXPECT_TRUE(same(c, {1023, 0, 0}));
}

// Every mode's rate bits count towards one maximum, whatever the order of the modes. With {0x07,
// 0x10} the second mode decides (96000); with {0x20, 0x02} the first does (176400).
TEST(DcHwssHelpers, audio_check_takes_the_highest_rate) {
  struct Case {
    std::vector<u8> rates;
    u32 max, packet;
  };
  // An empty list and a mode without rate bits are different cases. No modes give rate 0 with
  // packet type 2, while one mode of 0x00 gives 441000 with packet type 9.
  const Case cases[] = {
      {{0x01}, 32000, 2},       {{0x07, 0x10}, 96000, 2}, {{0x7F}, 192000, 2},
      {{0x20, 0x02}, 176400, 2}, {{0x00}, 441000, 9},     // no rate bit reads as 441000
      {{}, 0, 2},
  };
  for (const Case& c : cases) {
    audio_info info{};
    info.mode_count = static_cast<u32>(c.rates.size());
    for (size_t i = 0; i < c.rates.size(); i++) info.modes[i].sample_rates = c.rates[i];
    // Prefilled with 7 so that all three fields must be written, even for the row with no modes.
    audio_check chk{7, 7, 7};
    get_audio_check(&info, &chk);
    EXPECT_EQ(chk.max_audiosample_rate, c.max) << c.max;
    EXPECT_EQ(chk.audio_packet_type, c.packet) << c.max;
    EXPECT_EQ(chk.acat, 0u);
  }
  // A count past the record's modes reads only the modes it has.
  audio_info info{};
  info.mode_count = 1000;
  // Every real entry holds 0x04, which reads as 48000. A higher maximum could only come from
  // memory beyond the array.
  for (auto& m : info.modes) m.sample_rates = 0x04;
  audio_check chk{};
  get_audio_check(&info, &chk);
  EXPECT_EQ(chk.max_audiosample_rate, 48000u);
  // With no audio record the function must return before writing, so the 5 survives.
  audio_check untouched{5, 5, 5};
  get_audio_check(nullptr, &untouched);
  EXPECT_EQ(untouched.audio_packet_type, 5u);
}

TEST(DcHwssHelpers, link_encoding_by_rate_code) {
  // Codes 6 to 30 give encoding 1 with both ends included. 5 and 31 lie just outside the range and
  // give 0, as does the unset code 0.
  for (const auto& [rate, want] : std::vector<std::pair<u32, u32>>{{0, 0}, {5, 0}, {6, 1}, {20, 1}, {30, 1}, {31, 0}}) {
    dc_link_settings s{};
    s.link_rate = static_cast<dc_link_rate>(rate);
    EXPECT_EQ(dp_get_link_encoding_format(&s), want) << rate;
  }
}

int g_blank_polls = 0, g_blank_after = 0;
// Counts its own calls and reports blank once the count exceeds g_blank_after. With a limit of 2,
// polls one and two return false and the third returns true.
bool counting_is_blanked(timing_generator*) { return ++g_blank_polls > g_blank_after; }
int g_positions = 0;
void rec_position(timing_generator* tg, crtc_position* pos) {
  g_positions++;
  // Adds the instance to the position so that a trace line shows which generator was read:
  // instance 0 gives 100, instance 3 would give 103.
  pos->horizontal_count = 100 + tg->inst;
  pos->vertical_count = 50;
}
constexpr timing_generator_funcs kTgFuncs = {.get_position = rec_position, .is_blanked = counting_is_blanked};
constexpr timing_generator_funcs kNoBlank = {};

class DcHwssMachine : public dctest::DcMachineTest {};

TEST_F(DcHwssMachine, blank_wait_polls_a_hundred_times_then_fails) {
  timing_generator tg{};
  tg.funcs = &kTgFuncs;
  bool ok = true;
  g_blank_polls = 0;
  // Far above the hundred polls the wait allows, so blanking is never reported and the failure
  // path runs.
  g_blank_after = 1000;
  std::string board = on_board([&] { ok = hwss_wait_for_blank_complete(&tg); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(g_blank_polls, 100);
  EXPECT_EQ(dctest::count_of(board, "DC: failed to blank crtc!"), 1);
  // The counter has to restart here. Left at 100, the next poll would already exceed the limit of
  // 2 and the wait would end after one call.
  g_blank_polls = 0;
  g_blank_after = 2;
  board = on_board([&] { ok = hwss_wait_for_blank_complete(&tg); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(g_blank_polls, 3);
  EXPECT_EQ(board.find("failed to blank"), std::string::npos);
  // A generator that has no is_blanked operation counts as blanked, so the wait succeeds without
  // polling.
  tg.funcs = &kNoBlank;
  EXPECT_TRUE(hwss_wait_for_blank_complete(&tg));
}

TEST_F(DcHwssMachine, timing_trace_reads_every_streaming_pipe_but_the_underlay) {
  dc d{};
  resource_pool pool{};
  pool.pipe_count = 3;
  pool.underlay_pipe_index = 2;
  d.res_pool = &pool;
  resource_context res{};
  timing_generator tgs[3] = {};
  dc_stream_state stream{};
  stream.timing.h_total = 2200;
  stream.timing.v_total = 1125;
  for (int i = 0; i < 3; i++) {
    tgs[i].funcs = &kTgFuncs;
    tgs[i].inst = i;
    res.pipe_ctx[i].stream_res.tg = &tgs[i];
  }
  // Pipe 1 has a timing generator but no stream, so it is skipped. That leaves pipe 0 as the only
  // one traced.
  res.pipe_ctx[0].stream = &stream;
  res.pipe_ctx[2].stream = &stream;   // the underlay: not traced
  timing_generator beyond{};
  // Pipe 3 gets a working generator, so tracing it by mistake would raise g_positions rather than
  // go unnoticed.
  beyond.funcs = &kTgFuncs;
  beyond.inst = 3;
  res.pipe_ctx[3].stream = &stream;   // past the pool's pipes: not traced
  res.pipe_ctx[3].stream_res.tg = &beyond;
  g_positions = 0;
  std::string board = on_board([&] { context_timing_trace(&d, &res); });
  // The position is read even while the trace option is off, since the option controls only the
  // printing. The second run adds one more read, hence 2 below.
  EXPECT_EQ(g_positions, 1);
  EXPECT_TRUE(board.empty());
  d.debug.timing_trace = true;
  board = on_board([&] { context_timing_trace(&d, &res); });
  EXPECT_EQ(g_positions, 2);
  EXPECT_EQ(dctest::count_of(board, "OTG_0   H_tot:2200  V_tot:1125   H_pos:100  V_pos:50"), 1);
  EXPECT_EQ(dctest::count_of(board, "OTG_"), 1);
}

int g_sys_ctx = 0;
void rec_sys_ctx(dce_hwseq*, dc*, dc_phy_addr_space_config* pa) {
  g_sys_ctx++;
  // Checked inside the hook, so the address settings must already be in the record that the hook
  // receives.
  EXPECT_EQ(pa->system_aperture.fb_base, 0x8000u);
}

TEST_F(DcHwssMachine, system_context_is_kept_only_when_the_sequencer_programs_it) {
  dc d{};
  dc_phy_addr_space_config pa{};
  pa.system_aperture.fb_base = 0x8000;
  // Without an init_sys_ctx operation nothing is stored, so the device's copy stays zeroed and not
  // valid.
  machine.run_program([&] { dc_setup_system_context(&d, &pa); });
  EXPECT_FALSE(d.vm_pa_config.valid);
  EXPECT_EQ(d.vm_pa_config.system_aperture.fb_base, 0u);
  d.hwss.init_sys_ctx = rec_sys_ctx;
  machine.run_program([&] { dc_setup_system_context(&d, &pa); });
  EXPECT_EQ(g_sys_ctx, 1);
  EXPECT_TRUE(d.vm_pa_config.valid);
  EXPECT_FALSE(pa.valid);   // the caller's record is left as it was
  EXPECT_EQ(d.vm_pa_config.system_aperture.fb_base, 0x8000u);

  vm_helper vm{};
  vm_helper_init(&vm, 16);
  EXPECT_EQ(vm.num_vmid, 16u);
  // The use vector merges the usage words of all pipes: 0x2 from pipe 0 and 0x10 from pipe 3 give
  // 0x12, although they sit in different slots.
  vm.hubp_vmid_usage[0].vmid_usage[0] = 0x2;
  vm.hubp_vmid_usage[3].vmid_usage[1] = 0x10;
  d.vm_helper = &vm;
  EXPECT_EQ(dc_get_vmid_use_vector(&d), 0x12u);
  // Initialising again also clears the recorded usage, so the vector drops to 0.
  vm_helper_init(&vm, 8);
  EXPECT_EQ(dc_get_vmid_use_vector(&d), 0u);
}

}  // namespace dc_hwss_helpers
