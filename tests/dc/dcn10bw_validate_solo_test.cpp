// DCN 1.0 bandwidth validation on a small Display Core: a pool of four
// pipes with the default calculation records, states with streams and
// planes built by hand, and a fake power management for the clock levels
// and watermark ranges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/calcs/dcn_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mutex.h"
#include "tests/dc/dc_machine.h"

namespace dcn10bw {

using orv::u32;

// These tests run the DCN 1.0 bandwidth calculation on hand-made states and compare its variables
// and results with worked values. A test changes the SoC record, the IP record or the debug
// options, adds streams, calls validate and then reads v() or the results in the state. The dc
// holds pointers to the fixture's own records, so a change made before a call is seen by it. The
// power management callbacks reach the fixture through the global g. Objects made by zeroed come
// from calloc, run no constructor and must be released with free.
template <typename T>
T* zeroed() {
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// What the fake power management reports and receives.
struct Fake {
  // The levels that the fake reports, in kHz and in rising order of voltage level. A test sets
  // them before it calls the update.
  std::vector<u32> fclk_khz, dcfclk_khz;
  // Returned after the list has been written, so a failing query still leaves believable numbers
  // in the buffer.
  int rc = 0;
  int ranges_calls = 0;
  // A copy of the last ranges received; a further call overwrites it, while ranges_calls keeps the
  // total.
  orv::pp_smu_wm_range_sets ranges{};
};
// The callbacks are plain functions and get no fixture pointer, so they find the current Fake
// here. SetUp sets it and TearDown clears it.
Fake* g = nullptr;

// Fills the buffer with a count followed by pairs of clock and voltage. Type 4 selects the FCLK
// list and other types the DCFCLK list. For example, FCLK levels of 400000 and 800000 give 2,
// 400000, 800, 800000, 800.
int f_clock_pairs(void*, u32 type, void* out) {
  auto* p = static_cast<u32*>(out);
  const std::vector<u32>& list = type == 4 ? g->fclk_khz : g->dcfclk_khz;
  p[0] = static_cast<u32>(list.size());
  // At most 16 pairs are written, although the count above is the full list size. The lists must
  // therefore stay at 16 entries or fewer for the two to agree.
  for (size_t i = 0; i < list.size() && i < 16; ++i) {
    p[1 + 2 * i] = list[i];
    p[2 + 2 * i] = 800;
  }
  return g->rc;
}
void f_set_ranges(orv::pp_smu*, orv::pp_smu_wm_range_sets* r) {
  ++g->ranges_calls;
  g->ranges = *r;
}

// The dc, the state, the streams and the planes are calloc memory that TearDown frees, and the
// device is made with new. The pool, the SMU functions and both records are members that the dc
// merely points to, so the fixture must outlive it.
class Dcn10BwTest : public dctest::DcMachineTest {
 protected:
  Fake fake;
  orv::zeduve_pm_funcs pm{};
  orv::zeduve_device* adev = nullptr;
  orv::dc_context ctx{};
  orv::dc* dc = nullptr;
  orv::resource_pool pool{};
  orv::pp_smu_funcs smu{};
  // A private copy of the defaults. A test can alter it, or assign the defaults again, and the
  // pointer in the dc stays valid.
  orv::dcn_soc_bounding_box soc = orv::dcn10_soc_defaults;
  orv::dcn_ip_params ip = orv::dcn10_ip_defaults;
  orv::dc_state* state = nullptr;
  std::vector<orv::dc_stream_state*> streams;
  std::vector<orv::dc_plane_state*> planes;

  void SetUp() override {
    DcMachineTest::SetUp();
    g = &fake;
    adev = new orv::zeduve_device{};
    adev->asic_type = orv::CHIP_ZIZA10;
    pm.get_clock_by_type_with_voltage = f_clock_pairs;
    adev->pp_funcs = &pm;
    adev->pp_handle = adev;
    orv::mutex_init(&adev->pm.lock, "&adev->pm.mutex");
    ctx.driver_context = adev;
    dc = zeroed<orv::dc>();
    dc->ctx = &ctx;
    ctx.dc = dc;
    dc->res_pool = &pool;
    dc->dcn_soc = &soc;
    dc->dcn_ip = &ip;
    pool.pipe_count = 4;
    // The reference clock is 48 MHz. Deadline values counted in its cycles, such as the 931 in the
    // split test, depend on it.
    pool.ref_clocks.dchub_ref_clock_inKhz = 48000;
    smu.v1.set_watermark_ranges = f_set_ranges;
    pool.pp_smu = &smu;
    machine.run_program([&] {
      orv::dml_init_instance(&dc->dml, &orv::dcn10_dml_soc, &orv::dcn10_dml_ip, orv::DML_PROJECT_DCN10);
    });
    state = zeroed<orv::dc_state>();
    // The state carries its own copy of the mode library's instance. Some tests check the copy in
    // the dc and others the one in the state, because they can hold different times after a
    // validation.
    state->bw_ctx.dml = dc->dml;
    // A pipe has to know its own index, and the zeroed state would leave them all at 0. Tests that
    // copy one pipe over another must set the index again for the same reason.
    for (u32 i = 0; i < orv::MAX_PIPES; ++i) state->res_ctx.pipe_ctx[i].pipe_idx = static_cast<orv::u8>(i);
  }
  void TearDown() override {
    for (auto* s : streams) std::free(s);
    for (auto* p : planes) std::free(p);
    std::free(state);
    std::free(dc);
    delete adev;
    g = nullptr;
  }

  // A stream of the given timing on pipe i, optionally with a plane shown
  // unscaled over the whole stream.
  orv::dc_stream_state* add_stream(u32 i, u32 w, u32 h, u32 htotal, u32 vtotal, u32 pix_100hz, bool with_plane) {
    auto* s = zeroed<orv::dc_stream_state>();
    streams.push_back(s);
    s->timing.h_addressable = w;
    s->timing.v_addressable = h;
    s->timing.h_total = htotal;
    s->timing.v_total = vtotal;
    // The porches are the same for every stream. With a vertical front porch of 4, sync plus back
    // porch is the total less the active lines less 4, which is 41 for 1125 and 1080.
    s->timing.h_front_porch = 88;
    s->timing.v_front_porch = 4;
    s->timing.pix_clk_100hz = pix_100hz;
    s->timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
    s->timing.display_color_depth = orv::COLOR_DEPTH_888;
    s->signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    // The stream's place in the state follows the order of the calls, while the pipe is the
    // caller's choice. The two indexes need not match.
    state->streams[state->stream_count++] = s;
    orv::pipe_ctx& p = state->res_ctx.pipe_ctx[i];
    p.stream = s;
    // Without a plane the pipe still has its stream, but its plane_state is null and its scaler
    // data is zero. The calculation then has to fall back on the timing.
    if (with_plane) {
      auto* pl = zeroed<orv::dc_plane_state>();
      planes.push_back(pl);
      pl->format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
      pl->tiling_info.gfx9.swizzle = orv::DC_SW_64KB_S;
      pl->src_rect = {0, 0, static_cast<int>(w), static_cast<int>(h)};
      pl->dst_rect = pl->src_rect;
      p.plane_state = pl;
      orv::scaler_data& scl = p.plane_res.scl_data;
      scl.viewport = {0, 0, static_cast<int>(w), static_cast<int>(h)};
      scl.recout = scl.viewport;
      // A single tap with a ratio of one describes an unscaled plane. The chroma taps are also 1
      // here, which the calculation raises to 2.
      scl.taps.h_taps = scl.taps.v_taps = 1;
      scl.taps.h_taps_c = scl.taps.v_taps_c = 1;
      scl.ratios.horz = scl.ratios.vert = scl.ratios.horz_c = scl.ratios.vert_c = orv::dc_fixpt_one;
      scl.lb_params.depth = orv::LB_PIXEL_DEPTH_30BPP;
    }
    return s;
  }

  // Runs one validation on the machine and returns its verdict. A fast run fills the calculation
  // variables but leaves the clocks, watermarks and pipe images alone, so tests that read those
  // need a full run. The board text is handed out on request.
  bool validate(bool fast = false, std::string* board = nullptr) {
    bool ok = false;
    const std::string b = on_board([&] { ok = orv::dcn_validate_bandwidth(dc, state, fast); });
    if (board) *board = b;
    return ok;
  }
  // Returns a reference into the live state, so values read through it change with the next
  // validation.
  const orv::dcn_calc_vars& v() const { return state->dcn_bw_vars; }
};

TEST_F(Dcn10BwTest, no_streams_fit_and_get_the_level_0_clocks) {
  dc->debug.min_dispclk_khz = 100000;
  EXPECT_TRUE(validate());
  EXPECT_EQ(v().plane_count, 0);
  EXPECT_EQ(v().chosen_level, 0);
  // Even with nothing to show, FCLK follows the bandwidth of level 0: 25.6 GB/s at 32 bytes per
  // clock is 800 MHz.
  const orv::dc_clocks& clk = state->bw_ctx.bw.dcn.clk;
  // Level 0's bandwidth: FCLK from 32 bytes per clock.
  EXPECT_EQ(clk.fclk_khz, 800000);
  EXPECT_EQ(clk.dcfclk_khz, 300000);
  EXPECT_EQ(clk.dcfclk_deep_sleep_khz, 8000);
  EXPECT_EQ(clk.dispclk_khz, 100000);  // raised to the floor
  EXPECT_EQ(clk.dppclk_khz, 100000);
  EXPECT_EQ(clk.phyclk_khz, 600);      // in MHz
  EXPECT_EQ(clk.max_supported_dppclk_khz, 300000);
}

TEST_F(Dcn10BwTest, a_1080p_plane_gets_clocks_watermarks_and_pipe_images) {
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  EXPECT_TRUE(validate());
  const orv::dcn_calc_vars& c = v();
  EXPECT_EQ(c.plane_count, 1);
  EXPECT_EQ(c.chosen_level, 0);
  const orv::dc_clocks& clk = state->bw_ctx.bw.dcn.clk;
  // The expected clocks are worked out from the calculation's own variables with the same
  // truncation. The test thus checks the conversion from MHz to kHz and not the formula behind the
  // value.
  EXPECT_EQ(clk.dispclk_khz, orv::dcn_bw_trunc_i32(static_cast<double>(c.dispclk_mhz) * 1000));
  EXPECT_EQ(clk.dppclk_khz, clk.dispclk_khz);
  const orv::dcn_watermark_set& wm = state->bw_ctx.bw.dcn.watermarks;
  // Watermarks are calculated in microseconds and stored in nanoseconds. The value is widened to
  // double before the multiplication and cut afterwards; multiplying as float could round to a
  // different whole number.
  EXPECT_EQ(wm.a.urgent_ns, static_cast<u32>(static_cast<double>(c.urgent_wm) * 1000));
  EXPECT_EQ(wm.a.pstate_change_ns, static_cast<u32>(static_cast<double>(c.dram_change_wm) * 1000));
  EXPECT_EQ(wm.a.cstate_exit_ns, static_cast<u32>(static_cast<double>(c.self_refresh_exit_wm) * 1000));
  EXPECT_EQ(wm.a.cstate_enter_plus_exit_ns,
            static_cast<u32>(static_cast<double>(c.self_refresh_enter_exit_wm) * 1000));
  EXPECT_EQ(wm.a.pte_meta_urgent_ns, static_cast<u32>(static_cast<double>(c.pte_meta_urgent_wm) * 1000));
  EXPECT_EQ(std::memcmp(&wm.b, &wm.a, sizeof(wm.a)), 0);
  EXPECT_EQ(std::memcmp(&wm.d, &wm.a, sizeof(wm.a)), 0);
  const orv::pipe_ctx& p = state->res_ctx.pipe_ctx[0];
  EXPECT_EQ(p.pipe_dlg_param.vstartup_start, 13u);
  EXPECT_EQ(p.pipe_dlg_param.vupdate_offset, 550u);
  EXPECT_EQ(p.pipe_dlg_param.htotal, 2200u);
  EXPECT_EQ(p.pipe_dlg_param.vblank_start, 0u);  // progressive
  EXPECT_EQ(p.pipe_dlg_param.vblank_end, 0u);
  // A full validation asks for the whole plane to be programmed again. The fast run further down
  // must leave this flag clear.
  EXPECT_TRUE(p.plane_state->update_flags.bits.full_update);
  EXPECT_NE(p.dlg_regs.refcyc_h_blank_end, 0u);
  EXPECT_NE(p.rq_regs.rq_regs_l.swath_height, 0u);
  EXPECT_EQ(p.bottom_pipe, nullptr);
}

// Each row feeds raw enum values in and expects the calculator's codes out. Rotations 0 and 2 scan
// horizontally, 1 and 3 vertically. Depth values 1, 2, 4 and 8 mean 18, 24, 30 and 36 bits, and
// values outside these, such as 3 and 9, count as 30. Swizzle 1 has no code of its own and is
// taken as 4 KB S.
TEST_F(Dcn10BwTest, plane_inputs) {
  struct Case {
    const char* what;
    u32 format, swizzle, rotation, depth;
    int fmt_code, sw_code, scan;
    float lb_bits;
  };
  const Case cases[] = {
      {"16-bit", 2, 9, 0, 1, orv::dcn_bw_rgb_sub_16, orv::dcn_bw_sw_64_kb_s, orv::dcn_bw_hor, 18},
      {"64-bit, rotated", 8, 10, 1, 8, orv::dcn_bw_rgb_sub_64, orv::dcn_bw_sw_64_kb_d, orv::dcn_bw_vert, 36},
      {"4:2:0 8-bit linear", 18, 0, 3, 2, orv::dcn_bw_yuv420_sub_8, orv::dcn_bw_sw_linear, orv::dcn_bw_vert, 24},
      {"4:2:0 10-bit", 21, 13, 2, 3, orv::dcn_bw_yuv420_sub_10, orv::dcn_bw_sw_var_s, orv::dcn_bw_hor, 30},
      {"RGBE, unknown swizzle", 17, 1, 0, 9, orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_4_kb_s, orv::dcn_bw_hor, 30},
      {"video 4:4:4", 22, 30, 0, 4, orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_var_d_x, orv::dcn_bw_hor, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The earlier stream stays in the streams vector until TearDown, so resetting the count only
    // detaches it from the state.
    state->stream_count = 0;
    // This drops the pipe set up by the row before and also clears the pipe indexes written by
    // SetUp. The rows use pipe 0, whose index is 0 anyway.
    std::memset(&state->res_ctx, 0, sizeof(state->res_ctx));
    add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
    orv::pipe_ctx& p = state->res_ctx.pipe_ctx[0];
    p.plane_state->format = static_cast<orv::surface_pixel_format>(c.format);
    p.plane_state->tiling_info.gfx9.swizzle = static_cast<orv::swizzle_mode_values>(c.swizzle);
    p.plane_state->rotation = static_cast<orv::dc_rotation_angle>(c.rotation);
    p.plane_res.scl_data.lb_params.depth = static_cast<orv::lb_pixel_depth>(c.depth);
    // A fast run is enough, since the checks read nothing but calculation variables. The verdict
    // is ignored because the row is about the inputs.
    validate(true);
    EXPECT_EQ(v().pixel_format_code[0], c.fmt_code);
    EXPECT_EQ(v().surface_mode_code[0], c.sw_code);
    EXPECT_EQ(v().scan_direction[0], c.scan);
    EXPECT_EQ(v().lb_bits_per_pixel[0], c.lb_bits);
    EXPECT_EQ(v().scaler_h_taps_c[0], 2);  // a chroma tap of 1 counts as 2
  }
}

TEST_F(Dcn10BwTest, swizzle_modes_map_to_surface_codes) {
  // The table is indexed by swizzle mode: mode 0 gives 14, mode 9 gives 25 and mode 13 gives 33.
  // Code 23, the one for 4 KB S, is also the answer for modes without a code, including values
  // past the table such as 99.
  const int want[32] = {14, 23, 23, 23, 23, 23, 15, 23, 23, 25, 17, 23, 23, 33, 20, 23,
                        23, 26, 18, 23, 23, 24, 16, 23, 23, 27, 19, 23, 23, 34, 21, 23};
  on_board([&] {
    for (u32 m = 0; m < 32; ++m) EXPECT_EQ(orv::dcn_bw_surface_mode_code(m), want[m]) << m;
    EXPECT_EQ(orv::dcn_bw_surface_mode_code(99), 23);
  });
}

TEST_F(Dcn10BwTest, a_stream_without_a_plane_is_described_by_its_timing) {
  // The stream sits on pipe 1, yet its values are expected at index 0. Calculation entries are
  // packed in the order they are found and do not follow the pipe number.
  auto* s = add_stream(1, 3840, 2160, 4400, 2250, 5940000, false);
  s->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  s->timing.display_color_depth = orv::COLOR_DEPTH_101010;
  s->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
  s->timing.timing_3d_format = orv::TIMING_3D_FORMAT_HW_FRAME_PACKING;
  validate(true);
  const orv::dcn_calc_vars& c = v();
  ASSERT_EQ(c.plane_count, 1);
  // The assumed surface is held to 1920 x 1080 although the timing is 3840 x 2160. The timing
  // values below still use the full 2160 lines.
  EXPECT_EQ(c.viewport_width[0], 1920);
  EXPECT_EQ(c.viewport_height[0], 1080);
  EXPECT_EQ(c.dest_width[0], 1920);
  EXPECT_EQ(c.surface_mode_code[0], orv::dcn_bw_sw_4_kb_s);
  EXPECT_EQ(c.dcc_on[0], orv::dcn_bw_yes);
  EXPECT_EQ(c.h_taps[0], 1);
  EXPECT_EQ(c.v_taps[0], 1);
  EXPECT_EQ(c.lb_bits_per_pixel[0], 30);
  // 5940000 in units of 100 Hz is 594 MHz, and twice that is 1188. The 4:2:0 encoding does not
  // halve the clock in this variable.
  EXPECT_FLOAT_EQ(c.pixel_clock_mhz[0], 1188);  // frame packing doubles it
  EXPECT_EQ(c.output_kind[0], orv::dcn_bw_hdmi);
  EXPECT_EQ(c.output_bpc_code[0], orv::dcn_bw_encoder_10bpc);
  EXPECT_EQ(c.output_encoding[0], orv::dcn_bw_420);
  EXPECT_EQ(c.vactive[0], 2160);
  // 2250 - 2160 - 4 leaves 86 lines.
  EXPECT_EQ(c.vsync_plus_back_porch[0], 2250 - 2160 - 4);
}

TEST_F(Dcn10BwTest, a_split_plane_counts_once_with_joined_sizes) {
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  orv::pipe_ctx& top = state->res_ctx.pipe_ctx[0];
  orv::pipe_ctx& bot = state->res_ctx.pipe_ctx[1];
  // The copy gives both pipes the same stream and plane. Together with the links set below, that
  // is what marks them as two halves of one plane. The index and the links must be set after the
  // copy, which would overwrite them.
  bot = top;
  bot.pipe_idx = 1;
  top.bottom_pipe = &bot;
  bot.top_pipe = &top;
  top.plane_res.scl_data.viewport = {0, 0, 960, 1080};
  top.plane_res.scl_data.recout = {0, 0, 960, 1080};
  bot.plane_res.scl_data.viewport = {960, 0, 960, 1080};
  bot.plane_res.scl_data.recout = {960, 0, 960, 1080};
  validate(true);
  ASSERT_EQ(v().plane_count, 1);
  // The halves are added up: 960 + 960 is 1920, both for the viewport and for the destination.
  // Their ratio is the scale of 1 checked below.
  EXPECT_EQ(v().viewport_width[0], 1920);
  EXPECT_EQ(v().dest_width[0], 1920);
  EXPECT_EQ(v().h_scale[0], 1);
}

// The state starts out split although a 1080p plane fits one DPP. The full validation has to undo
// the split: it unlinks both sides and clears the stream and plane of the second pipe, which makes
// that pipe idle again.
TEST_F(Dcn10BwTest, one_pipe_plane_releases_its_second_half) {
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  orv::pipe_ctx& top = state->res_ctx.pipe_ctx[0];
  orv::pipe_ctx& bot = state->res_ctx.pipe_ctx[1];
  bot = top;
  bot.pipe_idx = 1;
  top.bottom_pipe = &bot;
  bot.top_pipe = &top;
  EXPECT_TRUE(validate());
  EXPECT_EQ(v().dpps[0], 1);
  EXPECT_EQ(top.bottom_pipe, nullptr);
  EXPECT_EQ(bot.top_pipe, nullptr);
  EXPECT_EQ(bot.stream, nullptr);
  EXPECT_EQ(bot.plane_state, nullptr);
}

TEST_F(Dcn10BwTest, a_plane_wider_than_one_dpp_is_split_over_an_idle_pipe) {
  auto* s = add_stream(0, 5760, 1080, 6000, 1125, 1485000, true);
  // add_stream leaves the stream's source and destination, and the plane's clip rectangle, empty.
  // They are filled in here because the viewport of each half has to be worked out anew when the
  // plane is split.
  s->src = {0, 0, 5760, 1080};
  s->dst = s->src;
  orv::pipe_ctx& top = state->res_ctx.pipe_ctx[0];
  top.plane_state->clip_rect = s->src;
  EXPECT_TRUE(validate());
  EXPECT_EQ(v().dpps[0], 2);
  // The mirror of pipe 0 among four is pipe 3.
  orv::pipe_ctx& second = state->res_ctx.pipe_ctx[3];
  ASSERT_EQ(top.bottom_pipe, &second);
  EXPECT_EQ(second.top_pipe, &top);
  // The new pipe ends the chain, so walking down from the top pipe stops here.
  EXPECT_EQ(second.bottom_pipe, nullptr);
  EXPECT_EQ(second.pipe_idx, 3);
  EXPECT_EQ(second.plane_state, top.plane_state);
  EXPECT_EQ(second.stream, s);
  // The second pipe takes over the top pipe's timing parameters, while its request registers must
  // have been filled in as well. A pipe that was just claimed has neither beforehand.
  EXPECT_EQ(second.pipe_dlg_param.vstartup_start, top.pipe_dlg_param.vstartup_start);
  EXPECT_NE(second.rq_regs.rq_regs_l.swath_height, 0u);
  // The top pipe must have given up part of its width; a viewport still at 5760 would mean that
  // the split changed the links alone.
  EXPECT_LT(top.plane_res.scl_data.viewport.width, 5760);
  // Both halves are described as split: the scaler output starts past the
  // half's recout width (2880 pixels are 931 cycles of the 48 MHz
  // reference at 148.5 MHz).
  EXPECT_GE(top.dlg_regs.refcyc_x_after_scaler, 931u);
  EXPECT_GE(second.dlg_regs.refcyc_x_after_scaler, 931u);
}

TEST_F(Dcn10BwTest, a_plane_already_split_gives_its_second_half_the_top_pipes_deadlines) {
  // A plane too wide for one DPP that a former validation split already:
  // its second pipe stays and gets the top pipe's deadline parameters in
  // place of its stale ones.
  auto* s = add_stream(0, 5760, 1080, 6000, 1125, 1485000, true);
  s->src = {0, 0, 5760, 1080};
  s->dst = s->src;
  orv::pipe_ctx& top = state->res_ctx.pipe_ctx[0];
  top.plane_state->clip_rect = s->src;
  orv::pipe_ctx& bot = state->res_ctx.pipe_ctx[3];
  bot = top;
  bot.pipe_idx = 3;
  top.bottom_pipe = &bot;
  bot.top_pipe = &top;
  top.plane_res.scl_data.viewport = {0, 0, 2880, 1080};
  top.plane_res.scl_data.recout = {0, 0, 2880, 1080};
  bot.plane_res.scl_data.viewport = {2880, 0, 2880, 1080};
  bot.plane_res.scl_data.recout = {2880, 0, 2880, 1080};
  // d is a reference to the second pipe's own parameters, so after the validation it shows what
  // was written there.
  orv::dml_pipe_dest_params& d = bot.pipe_dlg_param;
  // 0xBAD marks all eight values as stale. One that the validation forgets would keep the marker
  // and fail twice below, against the top pipe and against the marker.
  d.vstartup_start = d.vupdate_offset = d.vupdate_width = d.vready_offset = 0xBAD;
  d.htotal = d.vtotal = d.vblank_start = d.vblank_end = 0xBAD;
  ASSERT_TRUE(validate());
  EXPECT_EQ(v().dpps[0], 2);
  ASSERT_EQ(top.bottom_pipe, &bot);
  EXPECT_EQ(bot.top_pipe, &top);
  const orv::dml_pipe_dest_params& t = top.pipe_dlg_param;
  const unsigned got[] = {d.vstartup_start, d.vupdate_offset, d.vupdate_width, d.vready_offset,
                          d.htotal,         d.vtotal,         d.vblank_start,  d.vblank_end};
  const unsigned want[] = {t.vstartup_start, t.vupdate_offset, t.vupdate_width, t.vready_offset,
                           t.htotal,         t.vtotal,         t.vblank_start,  t.vblank_end};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_NE(got[i], 0xBADu) << i;
  }
  // These two checks make sure that the top pipe has real values. Without them the comparison
  // would also pass if both pipes held zeros.
  EXPECT_EQ(t.htotal, 6000u);
  EXPECT_NE(t.vstartup_start, 0u);
}

TEST_F(Dcn10BwTest, overrides_change_the_soc_record_and_sync_only_when_different) {
  struct Case {
    const char* what;
    // A pointer to member lets a row name the debug option it sets, so one loop covers all the
    // overrides.
    int orv::dc_debug_options::*field;
    int value;
    bool synced;
  };
  const Case cases[] = {
      {"sr exit equal", &orv::dc_debug_options::sr_exit_override_ns, 9000, false},
      {"sr exit new", &orv::dc_debug_options::sr_exit_override_ns, 7500, true},
      {"sr enter-exit new", &orv::dc_debug_options::sr_enter_exit_override_ns, 12000, true},
      {"urgent new", &orv::dc_debug_options::urgent_latency_override_ns, 3000, true},
      {"percent equal", &orv::dc_debug_options::bandwidth_percent_override, 80, false},
      {"percent new", &orv::dc_debug_options::bandwidth_percent_override, 70, true},
      {"dram change new", &orv::dc_debug_options::dram_change_latency_override_ns, 23000, true},
      {"zero", &orv::dc_debug_options::dram_change_latency_override_ns, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record must be reset for each row, because an override stays in it. A later row would
    // otherwise be compared with a value left by an earlier one.
    soc = orv::dcn10_soc_defaults;
    dc->debug = {};
    dc->debug.*c.field = c.value;
    // The marker shows whether the sync ran, as no return value tells. A sync copies the whole IP
    // record and puts 4 here, while a validation without one leaves 77.
    dc->dml.ip.max_num_dpp = 77;  // the sync writes 4 over it
    validate(true);
    EXPECT_EQ(dc->dml.ip.max_num_dpp, c.synced ? 4u : 77u);
  }
  EXPECT_FLOAT_EQ(soc.dram_clock_change_latency, 17);
  dc->debug = {};
  dc->debug.bandwidth_percent_override = 70;
  // Two overrides at once must both take effect. They are followed through the SoC record, the
  // calculation variables and the mode library. 7.5 is exact in float, so the comparison as double
  // holds.
  dc->debug.sr_exit_override_ns = 7500;
  soc = orv::dcn10_soc_defaults;
  validate(true);
  EXPECT_FLOAT_EQ(soc.percent_of_ideal_drambw_received_after_urg_latency, 70);
  EXPECT_FLOAT_EQ(soc.sr_exit_time, 7.5f);
  EXPECT_FLOAT_EQ(v().usable_bandwidth_percent, 70);
  EXPECT_DOUBLE_EQ(dc->dml.soc.sr_exit_time_us, 7.5);
}

TEST_F(Dcn10BwTest, state_0_clock_limits) {
  struct Case {
    const char* what;
    int width;  // plane source width
    int policy;
    bool single_limit;
    float dispclk0, dppclk0;
  };
  const Case cases[] = {
      {"defaults", 1920, 0, false, 300, 300},
      {"small plane", 16, 0, false, 300, 300},
      {"policy 1", 1920, 1, false, 300, 300},
      {"single-stream DPPCLK limit", 1920, 0, true, 300, 148},
      {"single-stream limit, small plane", 16, 0, true, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state->stream_count = 0;
    std::memset(&state->res_ctx, 0, sizeof(state->res_ctx));
    soc = orv::dcn10_soc_defaults;
    // With 250 as the SoC limit, a raise to the DPPCLK limit of 300 can be told apart from leaving
    // it alone. With the default both would read 300.
    soc.dispclk_limit_level0 = 250;  // below the DPPCLK limit, so a raise shows
    dc->debug = {};
    dc->debug.level0_dispclk_policy = c.policy;
    dc->debug.single_stream_dppclk_limit = c.single_limit;
    add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
    // Just the source width changes; the viewport and the timing stay those of a 1920 plane. This
    // isolates the test for a small plane, which looks at the source rectangle.
    state->res_ctx.pipe_ctx[0].plane_state->src_rect.width = c.width;
    validate(true);
    // Either a source of at most 16 pixels or policy 1 is enough to raise the limit. The
    // single-stream option lowers the DPPCLK limit to 148, just below the 148.5 MHz pixel clock,
    // but leaves it at 300 for a small plane.
    const bool raised = c.width <= 16 || c.policy == 1;
    EXPECT_EQ(v().state_dispclk_limit[0], raised ? c.dispclk0 : 250);
    // A level above 0 puts the SoC limit back.
    if (v().chosen_level == 0) EXPECT_EQ(v().state_dppclk_limit[0], c.dppclk0);
  }
}

TEST_F(Dcn10BwTest, policy_2_needs_two_streams) {
  soc.dispclk_limit_level0 = 250;
  dc->debug.level0_dispclk_policy = 2;
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  validate(true);
  EXPECT_EQ(v().state_dispclk_limit[0], 250);
  // The second stream goes to pipe 1 of the same state. Nothing else changes, so the step from 250
  // to 300 is due to the stream count.
  add_stream(1, 1920, 1080, 2200, 1125, 1485000, true);
  validate(true);
  EXPECT_EQ(v().state_dispclk_limit[0], 300);
}

TEST_F(Dcn10BwTest, level_0_self_refresh_overrides) {
  // The override is in nanoseconds, so 5000 appears as 5 in the calculation variables. It holds
  // for level 0 alone, which is why the test first makes sure that level 0 was chosen.
  dc->debug.level0_sr_exit_override_ns = 5000;
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  EXPECT_TRUE(validate());
  EXPECT_EQ(v().chosen_level, 0);
  EXPECT_FLOAT_EQ(v().self_refresh_exit_us, 5);
  EXPECT_FLOAT_EQ(v().self_refresh_enter_exit_us, 11);
  // The state's mode-library copy is given the SoC times back at level 0.
  EXPECT_DOUBLE_EQ(state->bw_ctx.dml.soc.sr_exit_time_us, 9);
}

TEST_F(Dcn10BwTest, voltage_level_limit_of_the_chip) {
  struct Case {
    u32 family, rev, revision, want;
  };
  // Level 0 is the limit when three things agree: family 142, an internal revision from 0x81 to
  // 0x90, and a PCI revision on the list. The rows with 0x80 and 0x91 lie just outside the range,
  // and 0x96 and 0xE5 are not on the list. In those cases, and for family 141, the limit is 4.
  const Case cases[] = {
      {142, 0x81, 0x94, 0}, {142, 0x90, 0xEB, 0}, {142, 0x85, 0xDE, 0}, {142, 0x85, 0xE9, 0},
      {142, 0x80, 0x94, 4}, {142, 0x91, 0x94, 4}, {142, 0x85, 0x96, 4}, {141, 0x85, 0x94, 4},
      {142, 0x85, 0xE5, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orv::dcn_bw_max_voltage_level_for_asic(c.family, c.rev, c.revision), c.want)
        << c.family << " " << c.rev << " " << c.revision;

  // A plane that needs level 1 is refused on such a chip.
  add_stream(0, 1920, 1080, 2200, 1125, 2970000, true);
  EXPECT_TRUE(validate(true));
  EXPECT_GT(v().chosen_level, 0);
  ctx.asic_id.chip_family = 142;
  ctx.asic_id.hw_internal_rev = 0x85;
  ctx.asic_id.pci_revision_id = 0x94;
  EXPECT_FALSE(validate(true));
}

TEST_F(Dcn10BwTest, output_encoding_reaches_the_deadline_images) {
  auto* s = add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  EXPECT_TRUE(validate());
  EXPECT_EQ(state->res_ctx.pipe_ctx[0].dlg_regs.dst_y_after_scaler, 0u);
  // The stream in the state is changed in place and validated again. Nothing else differs between
  // the two runs, so the extra line after the scaler comes from the 4:2:0 encoding.
  s->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
  EXPECT_TRUE(validate());
  EXPECT_EQ(state->res_ctx.pipe_ctx[0].dlg_regs.dst_y_after_scaler, 1u);
}

TEST_F(Dcn10BwTest, a_stereo_view_alone_does_not_split_the_plane) {
  // Two pipes are needed only when the 3-D timing is side by side or top
  // and bottom too.
  auto* s = add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  s->view_format = orv::VIEW_3D_FORMAT_SIDE_BY_SIDE;
  s->timing.timing_3d_format = orv::TIMING_3D_FORMAT_NONE;
  EXPECT_TRUE(validate());
  EXPECT_EQ(state->res_ctx.pipe_ctx[0].bottom_pipe, nullptr);
  // Now the other half of the condition is tested alone: the timing is top and bottom while the
  // view is plain. One pipe must still do.
  s->view_format = orv::VIEW_3D_FORMAT_NONE;
  s->timing.timing_3d_format = orv::TIMING_3D_FORMAT_TOP_AND_BOTTOM;
  EXPECT_TRUE(validate());
  EXPECT_EQ(state->res_ctx.pipe_ctx[0].bottom_pipe, nullptr);
}

// A level is taken when its bandwidth exceeds the plane's need, so each row makes one more level
// too small. The last level has no column because it keeps the default of 38.4 GB/s, which at 16
// bytes per cycle is about 2400 MHz. Level 0 gives 25.6 GB/s over 32 bytes, or 800 MHz.
TEST_F(Dcn10BwTest, fclk_from_the_first_level_bandwidth_above_the_need) {
  struct Case {
    const char* what;
    float bw0, bw1, bw2;
    int fclk_khz;
  };
  // One channel: 16 bytes per FCLK cycle, 32 at level 0. The plane needs
  // 0.518 GB/s.
  const Case cases[] = {
      {"level 0", 25.6f, 29.866f, 34.133f, 800000},
      {"level 1", 0.1f, 29.866f, 34.133f, orv::dcn_bw_trunc_i32(static_cast<double>(29.866f) * 1000000 / 16)},
      {"level 2", 0.1f, 0.2f, 34.133f, orv::dcn_bw_trunc_i32(static_cast<double>(34.133f) * 1000000 / 16)},
      {"level 3", 0.1f, 0.2f, 0.3f, orv::dcn_bw_trunc_i32(static_cast<double>(38.4f) * 1000000 / 16)},
  };
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  for (const Case& c : cases) {
    // A single channel halves the bytes per cycle above level 0 to 16. With two channels the
    // divisor would be 32 at all levels, and the special rule for level 0 would not show.
    soc.number_of_channels = 1;
    soc.fabric_and_dram_bandwidth_vmin0p65 = c.bw0;
    soc.fabric_and_dram_bandwidth_vmid0p72 = c.bw1;
    soc.fabric_and_dram_bandwidth_vnom0p8 = c.bw2;
    // This has to be a full validation, because a fast one leaves the clocks in the state
    // untouched.
    validate();
    EXPECT_EQ(state->bw_ctx.bw.dcn.clk.fclk_khz, c.fclk_khz) << c.what;
  }
}

TEST_F(Dcn10BwTest, interlaced_streams_get_blank_lines) {
  auto* s = add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  s->timing.flags.INTERLACE = 1;
  validate();
  const orv::pipe_ctx& p = state->res_ctx.pipe_ctx[0];
  EXPECT_EQ(p.pipe_dlg_param.vblank_end, 1125u - 1080 - 4);
  EXPECT_EQ(p.pipe_dlg_param.vblank_start, 1125u - 1080 - 4 + 1080);
}

TEST_F(Dcn10BwTest, fast_validation_writes_no_results) {
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  // 1234 and 99 are markers in two of the places a full run writes. Finding them again shows that
  // the fast run kept its hands off the results.
  state->bw_ctx.bw.dcn.clk.dispclk_khz = 1234;
  state->res_ctx.pipe_ctx[0].pipe_dlg_param.vstartup_start = 99;
  dc->debug.bw_validation_profiling = 1;
  EXPECT_TRUE(validate(true));
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dispclk_khz, 1234);
  EXPECT_EQ(state->res_ctx.pipe_ctx[0].pipe_dlg_param.vstartup_start, 99u);
  EXPECT_FALSE(state->res_ctx.pipe_ctx[0].plane_state->update_flags.bits.full_update);
  // With profiling on, a run counts in the total and also as quick or full. After the fast run the
  // counts are 1, 1 and 0; the full run that follows brings the total to 2 and the full count to
  // 1.
  EXPECT_EQ(dc->debug.dcn10_profile.validations, 1u);
  EXPECT_EQ(dc->debug.dcn10_profile.quick_validations, 1u);
  EXPECT_EQ(dc->debug.dcn10_profile.full_validations, 0u);
  EXPECT_TRUE(validate(false));
  EXPECT_EQ(dc->debug.dcn10_profile.full_validations, 1u);
  EXPECT_EQ(dc->debug.dcn10_profile.validations, 2u);
}

TEST_F(Dcn10BwTest, an_unsupported_state_fails_and_still_logs_its_duration) {
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  // The plane is unscaled, so its ratio of 1 is above a limit of 0.5 and no level can support it.
  ip.h_ratio_limit = 0.5f;
  dc->debug.log_validation_duration = 1;
  dc->debug.bw_validation_profiling = 1;
  // The duration line is a debug message, so the mask is opened for all categories before the run.
  orv::drm_debug_mask = 0xffffffff;
  state->bw_ctx.bw.dcn.clk.dispclk_khz = 1234;
  std::string board;
  EXPECT_FALSE(validate(false, &board));
  // 5 lies past the highest level limit of 4 and stands for no level found. The clocks keep the
  // marker 1234, because a failed validation does not publish results.
  EXPECT_EQ(v().chosen_level, 5);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dispclk_khz, 1234);
  EXPECT_NE(board.find("dcn_validate_bandwidth duration: "), std::string::npos) << board;
  EXPECT_EQ(dc->debug.dcn10_profile.failed_validations, 1u);
}

TEST_F(Dcn10BwTest, consumed_bandwidth_must_stay_below_the_fraction) {
  add_stream(0, 1920, 1080, 2200, 1125, 1485000, true);
  // The plane reads 1920 x 4 bytes per 14.8 us line: 0.518 GB/s.
  soc.max_bandwidth_fraction = 0.52f / 38.4f;
  EXPECT_TRUE(validate());
  soc.max_bandwidth_fraction = 0.51f / 38.4f;
  EXPECT_FALSE(validate());
  EXPECT_NEAR(v().total_read_bw, 1920 * 4 / (2200 / 148.5f), 0.01);
}

TEST_F(Dcn10BwTest, clock_levels_from_power_management) {
  struct Case {
    const char* what;
    std::vector<u32> fclk, dcfclk;
    float bw0, bw1, bw2, bw3;
    float dcf0, dcf1, dcf2, dcf3;
  };
  // Bandwidth in GB/s is the clock in MHz times the bytes per cycle, divided by 1000: 933 MHz at
  // 32 bytes gives 29.856. The lowest level is worked out with a fixed 32 bytes, which is why its
  // rows do not use d.
  const float d = 2 * 16;  // two channels of 16 bytes
  const std::vector<u32> eight = {400000, 533000, 600000, 666000, 800000, 933000, 1066000, 1200000};
  const orv::dcn_soc_bounding_box def = orv::dcn10_soc_defaults;
  // The first level and the top three are used, with indexes held at 0 or above: 8 entries give 0,
  // 5, 6, 7 and 2 entries give 0, 0, 0, 1. DCFCLK is taken over from three entries up, so the row
  // with two keeps the defaults, while 200, 300, 400 becomes 200, 200, 300, 400. A zero anywhere
  // in a list discards that list.
  const Case cases[] = {
      {"8 levels use 0, 5, 6, 7", eight, {300000, 400000, 500000, 600000}, 400 * 32 / 1000.0f, 933 * d / 1000,
       1066 * d / 1000, 1200 * d / 1000, 300, 400, 500, 600},
      {"2 levels use 0, 0, 0, 1", {400000, 800000}, {300000, 600000}, 400 * 32 / 1000.0f, 400 * d / 1000,
       400 * d / 1000, 800 * d / 1000, def.dcfclk_level0, def.dcfclk_level1, def.dcfclk_level2, def.dcfclk_level3},
      {"1 level for all", {500000}, {}, 500 * 32 / 1000.0f, 500 * d / 1000, 500 * d / 1000, 500 * d / 1000,
       def.dcfclk_level0, def.dcfclk_level1, def.dcfclk_level2, def.dcfclk_level3},
      {"a zero clock changes nothing", {400000, 0, 800000}, {300000, 0, 500000},
       def.fabric_and_dram_bandwidth_vmin0p65, def.fabric_and_dram_bandwidth_vmid0p72,
       def.fabric_and_dram_bandwidth_vnom0p8, def.fabric_and_dram_bandwidth_vmax0p9, def.dcfclk_level0,
       def.dcfclk_level1, def.dcfclk_level2, def.dcfclk_level3},
      {"16 levels use 0, 13, 14, 15",
       {100000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 300000, 400000, 500000},
       {100000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 300000, 400000, 500000}, 100 * 32 / 1000.0f, 300 * d / 1000,
       400 * d / 1000, 500 * d / 1000, 100, 300, 400, 500},
      {"3 DCFCLK levels", {}, {200000, 300000, 400000}, def.fabric_and_dram_bandwidth_vmin0p65,
       def.fabric_and_dram_bandwidth_vmid0p72, def.fabric_and_dram_bandwidth_vnom0p8,
       def.fabric_and_dram_bandwidth_vmax0p9, 200, 200, 300, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The update leaves values alone when a list is unusable, so the defaults must be back in
    // place before each row. Otherwise "unchanged" would mean the result of the row before.
    soc = orv::dcn10_soc_defaults;
    fake.fclk_khz = c.fclk;
    fake.dcfclk_khz = c.dcfclk;
    on_board([&] { orv::dcn_bw_update_from_pplib(dc); });
    EXPECT_FLOAT_EQ(soc.fabric_and_dram_bandwidth_vmin0p65, c.bw0);
    EXPECT_FLOAT_EQ(soc.fabric_and_dram_bandwidth_vmid0p72, c.bw1);
    EXPECT_FLOAT_EQ(soc.fabric_and_dram_bandwidth_vnom0p8, c.bw2);
    EXPECT_FLOAT_EQ(soc.fabric_and_dram_bandwidth_vmax0p9, c.bw3);
    EXPECT_FLOAT_EQ(soc.dcfclk_level0, c.dcf0);
    EXPECT_FLOAT_EQ(soc.dcfclk_level1, c.dcf1);
    EXPECT_FLOAT_EQ(soc.dcfclk_level2, c.dcf2);
    EXPECT_FLOAT_EQ(soc.dcfclk_level3, c.dcf3);
  }
  // A failed query leaves the values.
  soc = orv::dcn10_soc_defaults;
  fake.fclk_khz = eight;
  fake.dcfclk_khz = eight;
  // The fake still hands out eight valid levels with this code. If the values stay at their
  // defaults, it is because the return code was looked at.
  fake.rc = -1;
  on_board([&] { orv::dcn_bw_update_from_pplib(dc); });
  EXPECT_FLOAT_EQ(soc.fabric_and_dram_bandwidth_vmax0p9, def.fabric_and_dram_bandwidth_vmax0p9);
  EXPECT_FLOAT_EQ(soc.dcfclk_level3, def.dcfclk_level3);
}

TEST_F(Dcn10BwTest, watermark_ranges_for_power_management) {
  // 12.8 GB/s at 32 bytes per cycle is 400 MHz, the lowest drain clock expected for reader set 0.
  // Its lowest fill clock is the DCFCLK of level 0.
  soc.fabric_and_dram_bandwidth_vmin0p65 = 12.8f;  // 400 MHz
  soc.dcfclk_level0 = 300;
  soc.soc_clock_mhz = 208;
  on_board([&] { orv::dcn_bw_notify_pplib_of_wm_ranges(dc); });
  ASSERT_EQ(fake.ranges_calls, 1);
  const orv::pp_smu_wm_range_sets& r = fake.ranges;
  EXPECT_EQ(r.num_reader_wm_sets, 4u);
  EXPECT_EQ(r.num_writer_wm_sets, 4u);
  EXPECT_EQ(r.reader_wm_sets[0].min_fill_clk_mhz, 300);
  EXPECT_EQ(r.reader_wm_sets[0].max_fill_clk_mhz, 5000);
  EXPECT_EQ(r.reader_wm_sets[0].min_drain_clk_mhz, 400);
  EXPECT_EQ(r.reader_wm_sets[0].max_drain_clk_mhz, 5000);
  // For the writer sets the roles differ: they fill at SOCCLK and drain at DCFCLK, so the lower
  // ends are 208 and 300.
  EXPECT_EQ(r.writer_wm_sets[0].min_fill_clk_mhz, 208);
  EXPECT_EQ(r.writer_wm_sets[0].min_drain_clk_mhz, 300);
  for (u32 i = 1; i < 4; ++i) {
    // Sets B to D carry the writer set's SOCCLK and DCFCLK ranges.
    EXPECT_EQ(r.reader_wm_sets[i].min_fill_clk_mhz, 208) << i;
    EXPECT_EQ(r.reader_wm_sets[i].min_drain_clk_mhz, 300) << i;
    EXPECT_EQ(r.reader_wm_sets[i].max_drain_clk_mhz, 5000) << i;
    EXPECT_EQ(r.reader_wm_sets[i].wm_inst, i) << i;
    // Writer sets after the first have an upper fill limit of 0, so no clock falls into their
    // range.
    EXPECT_EQ(r.writer_wm_sets[i].max_fill_clk_mhz, 0) << i;
  }

  // In this mode fixed numbers replace those derived from the SoC record, which still holds 400,
  // 300 and 208. Reader set 2 again follows the writer's fill clock, now 200.
  dc->debug.fixed_wm_ranges_mode = 1;
  on_board([&] { orv::dcn_bw_notify_pplib_of_wm_ranges(dc); });
  EXPECT_EQ(fake.ranges.reader_wm_sets[0].min_fill_clk_mhz, 800);
  EXPECT_EQ(fake.ranges.reader_wm_sets[0].min_drain_clk_mhz, 300);
  EXPECT_EQ(fake.ranges.writer_wm_sets[0].min_fill_clk_mhz, 200);
  EXPECT_EQ(fake.ranges.writer_wm_sets[0].min_drain_clk_mhz, 800);
  EXPECT_EQ(fake.ranges.reader_wm_sets[2].min_fill_clk_mhz, 200);

  // Without the operation nothing is sent.
  smu.v1.set_watermark_ranges = nullptr;
  on_board([&] { orv::dcn_bw_notify_pplib_of_wm_ranges(dc); });
  pool.pp_smu = nullptr;
  on_board([&] { orv::dcn_bw_notify_pplib_of_wm_ranges(dc); });
  // The count is still 2 after four calls: the two calls above were made without the operation and
  // then without the SMU functions at all. Both must return quietly.
  EXPECT_EQ(fake.ranges_calls, 2);
}

// The values differ from one another, so a field copied to the wrong place shows up. The sync is
// called directly and writes to the instance in the dc, not to the copy in the state.
TEST_F(Dcn10BwTest, records_are_copied_into_the_mode_library) {
  soc.sr_exit_time = 7.25f;
  soc.round_trip_cycles = 111;
  soc.dml_only_value_b = 8192;
  // The library's field is a whole number, so 99.9 arrives as 99: the conversion cuts and does not
  // round.
  ip.det_buffer_size_in_kbyte = 99.9f;
  // The yes and no codes of the records are turned into flags. Page tables off must read as false,
  // and the line buffer override as 1.
  ip.page_tables_on = orv::dcn_bw_no;
  ip.lb_depth_override = orv::dcn_bw_yes;
  ip.h_taps_limit = 6;
  ip.dcfclk_cstate_cycles = 12;
  ip.tile_repeaters = 5;
  on_board([&] { orv::dcn_bw_sync_calcs_and_dml(dc); });
  EXPECT_DOUBLE_EQ(dc->dml.soc.sr_exit_time_us, 7.25);
  EXPECT_EQ(dc->dml.soc.round_trip_ping_latency_dcfclk_cycles, 111u);
  EXPECT_EQ(dc->dml.soc.vmm_page_size_bytes, 8192u);
  EXPECT_EQ(dc->dml.ip.det_buffer_size_kbytes, 99u);
  EXPECT_FALSE(dc->dml.ip.pte_enable);
  EXPECT_EQ(dc->dml.ip.is_line_buffer_bpp_fixed, 1u);
  EXPECT_EQ(dc->dml.ip.max_hscl_taps, 6u);
  EXPECT_DOUBLE_EQ(dc->dml.ip.dcfclk_cstate_latency, 12);
  EXPECT_EQ(dc->dml.ip.max_inter_dcn_tile_repeaters, 5u);
}

TEST_F(Dcn10BwTest, dcfclk_that_suits_all_clocks) {
  struct Case {
    const char* what;
    int dispclk, dppclk, dcfclk, fclk, phyclk;
    u32 want;
  };
  // Defaults: DISPCLK 300/661/910/1086 MHz, DCFCLK 300/400/600/600.
  const Case cases[] = {
      {"nothing needed", 0, 0, 0, 0, 0, 300000},
      {"at level 0's limit", 300000, 0, 0, 0, 0, 300000},
      {"just above level 0", 300001, 0, 0, 0, 0, 400000},
      {"DPPCLK of level 2", 0, 700000, 0, 0, 0, 600000},
      {"above level 3", 2000000, 0, 0, 0, 0, 600000},
      {"PHY of level 2", 0, 0, 0, 0, 700000, 600000},
      {"FCLK of level 1", 0, 0, 0, 850000, 0, 400000},
  };
  for (const Case& c : cases) {
    // Clocks a row does not use are zero and fit any level, so the one clock that is set decides
    // the answer.
    orv::dc_clocks clk{};
    clk.dispclk_khz = c.dispclk;
    clk.dppclk_khz = c.dppclk;
    clk.dcfclk_khz = c.dcfclk;
    clk.fclk_khz = c.fclk;
    clk.phyclk_khz = c.phyclk;
    u32 got = 0;
    on_board([&] { got = orv::dcn_find_dcfclk_suits_all(dc, &clk); });
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace dcn10bw
