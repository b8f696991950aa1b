// The front-end side of the DCE sequencer: programming a stream's planes,
// flips and their completion, plane power-down, the transfer functions
// with the regamma curve, the cursor and the colour matrices.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_hwseq.h"
#include "tests/dc/dce_hwss_rig.h"

namespace dcehwss {
namespace {

namespace rh = orv::regs::dce_hwseq;

// Tests call the sequencer's front-end entry points on pipes placed in the `next` state and then
// look at two records. The fake blocks append each call to `log` as text such as
// "mi1.set_blank(0)", where the number after the block name is its instance. Blender and clock
// settings go to registers instead, so those are read back with peek(). A test that expects no
// effect has to check both the log and `cgs.writes`.
class DceHwssFront : public HwssRig {
 protected:
  // Pipe `i` carries stream `s` with plane `s`.
  pipe_ctx* with_plane(int i, int s, signal_type sig = SIGNAL_TYPE_HDMI_TYPE_A) {
    // The plane is chosen by the stream index, not the pipe index. Two pipes of one stream would
    // therefore share a plane, and a test that wants a second plane must replace plane_state
    // itself.
    pipe_ctx* p = place(next.get(), i, s, sig);
    p->plane_state = &planes[s];
    return p;
  }
  u32 blnd(int inst) const { return peek(kDce112HwseqRegs.BLND_CONTROL[inst]); }
  static u32 field(u32 v, rh::field f) { return (v & f.mask) >> f.shift; }
  // The blend mode and blank of a pipe after the surfaces were applied.
  void apply(int stream, int planes_count = 1) {
    // With a planes_count of 0 the call returns without touching anything, so the default of 1 is
    // what makes it program the stream's pipe.
    run([&] { dce110_apply_ctx_for_surface(d, &streams[stream], planes_count, next.get()); });
  }
};

TEST_F(DceHwssFront, no_planes_programs_nothing) {
  // A compressor is attached so that the empty log means something: the call would otherwise
  // record "fbc.disable" as its first step.
  d->fbc_compressor = &fbc;
  with_plane(0, 0);
  apply(0, 0);
  EXPECT_TRUE(log.empty()) << joined();
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DceHwssFront, a_plane_is_programmed_in_order_and_other_streams_are_left_alone) {
  d->fbc_compressor = &fbc;
  d->config.gpu_vm_support = true;
  // Pipe 0 has a plane but belongs to stream 1. Applying stream 0 must skip it, which shows in the
  // clock register of pipe 0 staying 0 and in a log that names only blocks of instance 1.
  with_plane(0, 1);  // another stream
  pipe_ctx* p = with_plane(1, 0);
  // The stream count is handed to the memory input and appears as the last argument of
  // "mi1.allocate".
  next->stream_count = 2;
  planes[0].color_space = COLOR_SPACE_SRGB;
  // A full update is what brings both transfer functions into the sequence: the prescale and
  // degamma steps for the input, the three regamma steps for the output.
  planes[0].update_flags.bits.full_update = 1;
  // 0x4000 is 16384, the first argument of the flip in the expected log. The same address must
  // also be stored as the plane's requested address.
  planes[0].address.grph.addr.quad_part = 0x4000;
  streams[0].output_color_space = COLOR_SPACE_YCBCR709;
  streams[0].csc_color_matrix.enable_adjustment = true;
  // The matrix is converted to register format before it reaches the transform: 1.0 becomes 8192,
  // so one half would become 4096.
  streams[0].csc_color_matrix.matrix[0] = dc_fixpt_one;
  streams[0].gamut_remap_matrix.enable_remap = true;
  streams[0].gamut_remap_matrix.matrix[0] = dc_fixpt_from_int(1);
  p->plane_res.scl_data.lb_params.depth = LB_PIXEL_DEPTH_30BPP;
  apply(0);
  // The whole vector is compared, so a missing, extra or reordered call fails the test.
  // Compression is stopped before anything else changes, the flip follows the surface and transfer
  // function setup, and the timing generator is unblanked last, once the plane has an address to
  // fetch from. With no output transfer function set, regamma mode 0 is expected.
  const std::vector<std::string> want = {
      "fbc.disable",
      "mi1.allocate(2200,1125,148500,2)",
      "xfm1.csc_default(" + n(COLOR_SPACE_SRGB) + "," + n(COLOR_SPACE_YCBCR709) + ",2,0)",
      "xfm1.csc_adjustment(" + n(COLOR_SPACE_YCBCR709) + ",8192)",
      "xfm1.gamut_remap(2,1)",
      "xfm1.pixel_storage_depth(4)",
      "tg1.set_overscan_color_black",
      "xfm1.set_scaler",
      "mi1.surface_config(3)",
      "mi1.set_blank(0)",
      "mi1.pte_vm",
      "ipp1.prescale(3,8224)",
      "ipp1.degamma(1)",
      "xfm1.regamma_power(1)",
      "xfm1.regamma_mode(0)",
      "xfm1.regamma_power(0)",
      "mi1.flip(16384,0)",
      "tg1.set_blank(0)",
  };
  EXPECT_EQ(log, want);
  EXPECT_EQ(planes[0].status.requested_address.grph.addr.quad_part, 0x4000u);
  EXPECT_EQ(peek(kDce112HwseqRegs.DCFE_CLOCK_CONTROL[1]) & rh::DCFE_CLOCK_ENABLE.mask, rh::DCFE_CLOCK_ENABLE.mask);
  EXPECT_EQ(peek(kDce112HwseqRegs.DCFE_CLOCK_CONTROL[0]), 0u);
  EXPECT_EQ(field(blnd(1), rh::BLND_MODE), 0u);
  EXPECT_EQ(field(blnd(1), rh::BLND_FEEDTHROUGH_EN), 1u) << "a lone pipe above blender 0 feeds through";
  // Alpha is needed in the line buffer only when another pipe lies below this one, and this pipe
  // has none.
  EXPECT_FALSE(p->plane_res.scl_data.lb_params.alpha_en);
  EXPECT_FALSE(ftg(&tg[1].base)->blanked);
}

// The two matrices differ when disabled. The gamut remap is still written, with type 0 and an
// empty matrix, so an earlier remap can't linger, while the csc adjustment isn't called at all.
TEST_F(DceHwssFront, without_matrices_the_gamut_is_bypassed_and_the_csc_left_alone) {
  with_plane(0, 0);
  apply(0);
  EXPECT_TRUE(logged("xfm0.gamut_remap(0,0)")) << joined();
  EXPECT_TRUE(starting_with("xfm0.csc_adjustment").empty());
  EXPECT_TRUE(starting_with("mi0.pte_vm").empty()) << "no page tables without GPU VM";
}

// Mode 2 blends and needs both planes visible, mode 1 shows only the pipe below, and mode 0 shows
// only the current pipe. When neither plane is visible the mode falls back to 0 and the timing
// generator is blanked instead, because no blend mode could hide both.
TEST_F(DceHwssFront, blend_mode_and_blank_follow_the_visibility_of_both_planes) {
  struct Case {
    const char* what;
    bool top_visible;
    bool has_bottom, bottom_visible;
    u32 mode;
    bool blanked;
  } cases[] = {
      {"visible over visible underlay", true, true, true, 2, false},
      {"hidden over visible underlay", false, true, true, 1, false},
      {"visible over hidden underlay", true, true, false, 0, false},
      {"hidden over hidden underlay", false, true, false, 0, true},
      {"lone visible plane", true, false, false, 0, false},
      {"lone hidden plane", false, false, false, 0, true},
  };
  for (const Case& c : cases) {
    log.clear();
    // Starting from a new state drops the top and bottom links that the previous case made, so a
    // lone plane is really alone.
    fresh_next();
    pipe_ctx* top = with_plane(0, 0);
    planes[0].visible = c.top_visible;
    if (c.has_bottom) {
      // The underlay pipe carries the same stream with a plane of its own.
      pipe_ctx* bottom = place(next.get(), 1, 0, SIGNAL_TYPE_HDMI_TYPE_A);
      bottom->plane_state = &planes[1];
      planes[1].visible = c.bottom_visible;
      // The links must be set in both directions, since the pair is reached from either pipe.
      top->bottom_pipe = bottom;
      bottom->top_pipe = top;
    }
    apply(0, c.has_bottom ? 2 : 1);
    EXPECT_EQ(field(blnd(0), rh::BLND_MODE), c.mode) << c.what;
    // The multiplied and alpha fields follow from the mode: multiplied is 1 only while blending,
    // and the alpha mode is 2 only when the current pipe is shown alone.
    EXPECT_EQ(field(blnd(0), rh::BLND_MULTIPLIED_MODE), c.mode == 2 ? 1u : 0u) << c.what;
    EXPECT_EQ(field(blnd(0), rh::BLND_ALPHA_MODE), c.mode == 0 ? 2u : 0u) << c.what;
    EXPECT_EQ(ftg(&tg[0].base)->blanked, c.blanked) << c.what;
    // Alpha depends on there being a bottom pipe, not on its visibility: a hidden underlay still
    // leaves it enabled.
    EXPECT_EQ(top->plane_res.scl_data.lb_params.alpha_en, c.has_bottom) << c.what;
    EXPECT_TRUE(logged("mi0.set_blank(" + n(!c.top_visible) + ")")) << c.what << ": a hidden plane's fetch is blanked";
    // The planes outlive the state that is rebuilt for each case, so a hidden plane has to be made
    // visible again or it would carry over.
    planes[0].visible = true;
    planes[1].visible = true;
  }
}

// The expected colour is listed as Cr, Y, Cb, or red, green, blue for RGB. Black in YCbCr isn't
// all zeros: luma sits at 64 and chroma at 500. For 4:2:0 the first channel carries luma as well,
// so it holds 64 in place of 500.
TEST_F(DceHwssFront, the_overscan_colour_is_black_or_the_visual_confirm_colour) {
  struct Case {
    const char* what;
    dc_color_space cs;
    dc_pixel_encoding enc;
    visual_confirm confirm;
    tg_color want;
  } cases[] = {
      {"rgb black", COLOR_SPACE_SRGB, PIXEL_ENCODING_RGB, VISUAL_CONFIRM_DISABLE, {0, 0, 0}},
      {"ycbcr black", COLOR_SPACE_YCBCR709, PIXEL_ENCODING_YCBCR444, VISUAL_CONFIRM_DISABLE, {500, 64, 500}},
      {"4:2:0 carries Y twice", COLOR_SPACE_YCBCR709, PIXEL_ENCODING_YCBCR420, VISUAL_CONFIRM_DISABLE, {64, 64, 500}},
      {"visual confirm", COLOR_SPACE_SRGB, PIXEL_ENCODING_RGB, VISUAL_CONFIRM_SURFACE, {1023, 0, 0}},
  };
  for (const Case& c : cases) {
    fresh_next();
    pipe_ctx* p = with_plane(0, 0);
    // The pixel format matters only to the confirmation row, where ARGB8888 selects full red,
    // 1023. The black rows depend on colour space and encoding.
    p->plane_res.scl_data.format = PIXEL_FORMAT_ARGB8888;
    streams[0].output_color_space = c.cs;
    streams[0].timing.pixel_encoding = c.enc;
    d->debug.visual_confirm = c.confirm;
    apply(0);
    const tg_color got = ftg(&tg[0].base)->overscan;
    EXPECT_EQ(got.color_r_cr, c.want.color_r_cr) << c.what;
    EXPECT_EQ(got.color_g_y, c.want.color_g_y) << c.what;
    EXPECT_EQ(got.color_b_cb, c.want.color_b_cb) << c.what;
  }
}

// DCE 6's own surface confirmation colour: a level that falls by a quarter
// per timing-generator instance, in the channels of the pixel format.
TEST_F(DceHwssFront, dce6_visual_confirm_level_falls_with_the_instance_in_the_formats_channels) {
  // The level is 1023 * (4 - instance) / 4, rounded down: 1023, 767, 511, 255 and then 0 at
  // instance 4. The format decides which channels receive it: red for ARGB8888, blue for
  // ARGB2101010, green for 420BPP8, red and green for 420BPP10, all three for FP16. RGB565 has no
  // confirmation colour and stays black even at the highest level.
  struct Case {
    int inst;   // of pipe 0's timing generator
    pixel_format format;
    tg_color want;   // Cr, Y, Cb
  } cases[] = {
      {0, PIXEL_FORMAT_ARGB8888, {1023, 0, 0}},  {1, PIXEL_FORMAT_ARGB8888, {767, 0, 0}},
      {2, PIXEL_FORMAT_ARGB2101010, {0, 0, 511}}, {3, PIXEL_FORMAT_420BPP8, {0, 255, 0}},
      {1, PIXEL_FORMAT_420BPP10, {767, 767, 0}}, {2, PIXEL_FORMAT_FP16, {511, 511, 511}},
      {4, PIXEL_FORMAT_FP16, {0, 0, 0}},           {0, PIXEL_FORMAT_RGB565, {0, 0, 0}},
  };
  d->debug.visual_confirm = VISUAL_CONFIRM_SURFACE;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "instance " << c.inst << " format " << int(c.format));
    fresh_next();
    pipe_ctx* p = with_plane(0, 0);
    tg[0].base.inst = c.inst;
    p->plane_res.scl_data.format = c.format;
    streams[0].output_color_space = COLOR_SPACE_SRGB;
    streams[0].timing.pixel_encoding = PIXEL_ENCODING_RGB;
    // The colour starts from a value that no case expects. Without it, the rows expecting {0, 0,
    // 0} would pass even if the overscan were never written.
    ftg(&tg[0].base)->overscan = {111, 222, 333};
    run([&] { dce60_apply_ctx_for_surface(d, &streams[0], 1, next.get()); });
    // The generator is shared by all cases, so its instance number is put back as soon as the call
    // returns.
    tg[0].base.inst = 0;
    const tg_color got = ftg(&tg[0].base)->overscan;
    EXPECT_EQ(got.color_r_cr, c.want.color_r_cr);
    EXPECT_EQ(got.color_g_y, c.want.color_g_y);
    EXPECT_EQ(got.color_b_cb, c.want.color_b_cb);
  }
}

// The input side is reprogrammed on a full update, an input transfer function change or a gamma
// change. The output side follows the full update alone; its own flag, bit 14, has no effect here.
// Writing `raw` sets exactly one flag per case, so no two triggers can mask each other.
TEST_F(DceHwssFront, update_flags_choose_which_transfer_functions_are_programmed) {
  struct Case {
    const char* what;
    u32 raw;
    bool in, out;
  } cases[] = {
      {"none", 0, false, false},
      {"full update", 1u << 25, true, true},
      {"input transfer function", 1u << 11, true, false},
      {"gamma", 1u << 20, true, false},
      {"3D LUT only", 1u << 24, false, false},
      {"output transfer function flag alone", 1u << 14, false, false},
  };
  for (const Case& c : cases) {
    log.clear();
    fresh_next();
    with_plane(0, 0);
    planes[0].update_flags.raw = c.raw;
    apply(0);
    // One call stands for each side: the prescale is the first input step, and powering up the
    // regamma memory is the first output step.
    EXPECT_EQ(logged("ipp0.prescale(3,8224)"), c.in) << c.what;
    EXPECT_EQ(logged("xfm0.regamma_power(1)"), c.out) << c.what;
  }
}

// A flip on a hidden plane is treated as done: the memory input's current address is advanced to
// the requested one, 0x1000 to 0x2000, and then reported. The pending flag was read before that
// and still says true in the same report. For a stereo address, the right eye is reported when the
// timing generator isn't on the left one.
TEST_F(DceHwssFront, pending_flips_and_stereo_eyes_are_reported) {
  struct Case {
    const char* what;
    bool pending, visible;
    dc_plane_addr_type type;
    bool left_eye;
    bool want_pending;
    u64 want_current;
    bool want_right;
  } cases[] = {
      {"latched", false, true, PLN_ADDR_TYPE_GRAPHICS, true, false, 0x1000, false},
      {"pending on a visible plane", true, true, PLN_ADDR_TYPE_GRAPHICS, true, true, 0x1000, false},
      {"pending on a hidden plane completes", true, false, PLN_ADDR_TYPE_GRAPHICS, true, true, 0x2000, false},
      {"stereo right eye", false, true, PLN_ADDR_TYPE_GRPH_STEREO, false, false, 0x1000, true},
      {"stereo left eye", false, true, PLN_ADDR_TYPE_GRPH_STEREO, true, false, 0x1000, false},
  };
  for (const Case& c : cases) {
    pipe_ctx* p = with_plane(0, 0);
    planes[0].visible = c.visible;
    planes[0].status = {};
    mi[0].flip_pending = c.pending;
    mi[0].base.current_address = {};
    mi[0].base.current_address.type = c.type;
    mi[0].base.current_address.grph.addr.quad_part = 0x1000;
    mi[0].base.request_address = mi[0].base.current_address;
    // The requested address differs from the current one, so the reported value tells which of the
    // two was used.
    mi[0].base.request_address.grph.addr.quad_part = 0x2000;
    tg[0].left_eye = c.left_eye;
    dce110_update_pending_status(p);
    EXPECT_EQ(planes[0].status.is_flip_pending, c.want_pending) << c.what;
    EXPECT_EQ(planes[0].status.current_address.grph.addr.quad_part, c.want_current) << c.what;
    EXPECT_EQ(planes[0].status.is_right_eye, c.want_right) << c.what;
  }
  // Without a plane nothing is read or written.
  pipe_ctx* p = place(next.get(), 1, 1, SIGNAL_TYPE_HDMI_TYPE_A);
  // This pipe has a stream but a null plane_state, and both functions must return before they use
  // it.
  dce110_update_pending_status(p);
  dce110_update_plane_addr(d, p);
  EXPECT_TRUE(log.empty()) << joined();
}

// The front end is identified by the memory input's instance if there is one, otherwise by the
// pipe index. It is gated, and its transform reset, only if the pipe of that number in the current
// state has no stream. The first row has instance 2 and pipe index 0 so that a mix-up shows. An
// instance of 6 lies beyond the pipes and does nothing.
TEST_F(DceHwssFront, disabling_a_plane_gates_only_an_unused_front_end) {
  struct Case {
    const char* what;
    bool has_mi;
    int mi_inst;
    int pipe_idx;
    int busy;  // pipe of the current state with a stream, or -1
    std::vector<std::string> want;
  } cases[] = {
      {"by memory input", true, 2, 0, -1, {"power_gating(2,1)", "xfm2.reset"}},
      {"by pipe index", false, 0, 1, -1, {"power_gating(1,1)", "xfm1.reset"}},
      {"front end still in use", true, 2, 0, 2, {}},
      {"another front end in use", true, 2, 0, 1, {"power_gating(2,1)", "xfm2.reset"}},
      {"memory input past the pipes", true, 6, 0, -1, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    cur = std::make_unique<dc_state>();
    // Assigning `cur` destroys the previous state, so the core's pointer must be renewed at once
    // or it would dangle.
    d->current_state = cur.get();
    if (c.busy >= 0) place(cur.get(), c.busy, 0, SIGNAL_TYPE_HDMI_TYPE_A);
    // The pipe being disabled belongs to neither state. The check for use goes through the current
    // state, not through this pipe.
    pipe_ctx p{};
    p.pipe_idx = u8(c.pipe_idx);
    mem_input m{};
    m.inst = c.mi_inst;
    p.plane_res.mi = c.has_mi ? &m : nullptr;
    dce110_disable_plane(d, &p);
    EXPECT_EQ(log, c.want) << c.what;
  }
}

// The prescale is written first, so it appears even when the curve is then refused; a refusal
// shows as a false result with no degamma call. The factor shrinks as the format widens: 8322 for
// 565, 8224 for 8888, 8200 for 2101010 and 8192 for 16 bits per channel. A format outside the
// known list gets 0. The table is loaded only for a gamma that isn't the identity, and not for
// 565.
TEST_F(DceHwssFront, input_transfer_function_prescale_lut_and_degamma) {
  struct Case {
    const char* what;
    surface_pixel_format fmt;
    bool gamma, identity;
    bool has_tf;
    dc_transfer_func_type type;
    dc_transfer_func_predefined tf;
    bool ok;
    std::vector<std::string> want;
  } cases[] = {
      {"565 with gamma: no lut", SURFACE_PIXEL_FORMAT_GRPH_RGB565, true, false, false, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_SRGB, true, {"ipp0.prescale(3,8322)", "ipp0.degamma(1)"}},
      {"8888 with gamma", SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, true, false, false, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_SRGB, true, {"ipp0.prescale(3,8224)", "ipp0.input_lut", "ipp0.degamma(1)"}},
      {"abgr8888 identity gamma", SURFACE_PIXEL_FORMAT_GRPH_ABGR8888, true, true, false, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_SRGB, true, {"ipp0.prescale(3,8224)", "ipp0.degamma(1)"}},
      {"2101010 srgb", SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010, false, false, true, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_SRGB, true, {"ipp0.prescale(3,8200)", "ipp0.degamma(1)"}},
      {"abgr2101010 bt709", SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010, false, false, true, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_BT709, true, {"ipp0.prescale(3,8200)", "ipp0.degamma(2)"}},
      {"16161616 linear", SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616, false, false, true, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_LINEAR, true, {"ipp0.prescale(3,8192)", "ipp0.degamma(0)"}},
      {"abgr16161616 bypass", SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616, false, false, true, TF_TYPE_BYPASS,
       TRANSFER_FUNCTION_PQ, true, {"ipp0.prescale(3,8192)", "ipp0.degamma(0)"}},
      {"fp16 pq refused", SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F, false, false, true, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_PQ, false, {"ipp0.prescale(3,8192)"}},
      {"distributed points refused", SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false, false, true,
       TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_SRGB, false, {"ipp0.prescale(3,8224)"}},
      {"unknown format scale 0", SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F, false, false, false, TF_TYPE_PREDEFINED,
       TRANSFER_FUNCTION_SRGB, true, {"ipp0.prescale(3,0)", "ipp0.degamma(1)"}},
  };
  auto tf = std::make_unique<dc_transfer_func>();
  dc_gamma gamma{};
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = with_plane(0, 0);
    planes[0].format = c.fmt;
    gamma.is_identity = c.identity;
    planes[0].gamma_correction = c.gamma ? &gamma : nullptr;
    tf->type = c.type;
    tf->tf = c.tf;
    // Having no transfer function differs from a bypass: a null pointer selects the sRGB degamma,
    // mode 1, while TF_TYPE_BYPASS selects mode 0, whatever predefined curve is stored beside it.
    planes[0].in_transfer_func = c.has_tf ? tf.get() : nullptr;
    bool ok = false;
    run([&] { ok = dce110_set_input_transfer_func(d, p, &planes[0]); });
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(log, c.want) << c.what;
  }
  pipe_ctx* p = with_plane(0, 0);
  // Without an input block there is nothing to program, and the call reports failure instead of
  // using the null pointer.
  p->plane_res.ipp = nullptr;
  EXPECT_FALSE(dce110_set_input_transfer_func(d, p, &planes[0]));
}

// A curve whose point i has the value i / 1024 on every channel.
void ramp(dc_transfer_func* tf) {
  // Each value names its own index, so a sampled result tells which source point it came from:
  // 240/1024 can only be point 240.
  for (int i = 0; i < TRANSFER_FUNC_POINTS; ++i)
    tf->tf_pts.red[i] = tf->tf_pts.green[i] = tf->tf_pts.blue[i] = dc_fixpt_from_fraction(i, 1024);
}

// The regamma memory is powered up before any access and down again afterwards, in the bypass
// cases too. Only a predefined sRGB curve uses the built-in mode 1. PQ, though predefined, is
// sampled into a table like a user curve, and the table is loaded before mode 3 selects it. PQ
// takes 256 points, the other sampled curve 161.
TEST_F(DceHwssFront, output_transfer_function_selects_bypass_srgb_or_a_user_curve) {
  struct Case {
    const char* what;
    bool has_tf;
    dc_transfer_func_type type;
    dc_transfer_func_predefined tf;
    std::vector<std::string> want;
  } cases[] = {
      {"none", false, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_SRGB,
       {"xfm0.regamma_power(1)", "xfm0.regamma_mode(0)", "xfm0.regamma_power(0)"}},
      {"bypass", true, TF_TYPE_BYPASS, TRANSFER_FUNCTION_PQ,
       {"xfm0.regamma_power(1)", "xfm0.regamma_mode(0)", "xfm0.regamma_power(0)"}},
      {"srgb", true, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_SRGB,
       {"xfm0.regamma_power(1)", "xfm0.regamma_mode(1)", "xfm0.regamma_power(0)"}},
      {"pq", true, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_PQ,
       {"xfm0.regamma_power(1)", "xfm0.regamma_pwl(256)", "xfm0.regamma_mode(3)", "xfm0.regamma_power(0)"}},
      {"sampled", true, TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_SRGB,
       {"xfm0.regamma_power(1)", "xfm0.regamma_pwl(161)", "xfm0.regamma_mode(3)", "xfm0.regamma_power(0)"}},
  };
  auto tf = std::make_unique<dc_transfer_func>();
  ramp(tf.get());
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = with_plane(0, 0);
    tf->type = c.type;
    tf->tf = c.tf;
    streams[0].out_transfer_func = c.has_tf ? tf.get() : nullptr;
    bool ok = false;
    run([&] { ok = dce110_set_output_transfer_func(d, p, &streams[0]); });
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(log, c.want) << c.what;
  }
}

// The source has 16 points per power of two and begins at 2^-25, so exponent e starts at point (e
// + 25) * 16. The SDR curve runs from 2^-10, point 240, over ten full regions to result point 159,
// source 399. Its last point is taken from 2^1, (1 + 25) * 16 = 416, giving 161 points. PQ runs
// from 2^-11, point 224, to 2^5, point 480, over 16 regions, and the end value replaces source 479
// at result 255.
TEST_F(DceHwssFront, regamma_curve_samples_its_regions_and_corners) {
  struct Case {
    const char* what;
    dc_transfer_func_predefined tf;
    u32 points;
    int start_exp, end_exp;
    std::vector<std::pair<u32, u32>> samples;  // (result point, source point)
  } cases[] = {
      // 2^-10 starts at source 15 * 16; the single point of region 10 is
      // not taken because the last point comes from 2^1.
      {"sdr", TRANSFER_FUNCTION_BT709, 161, -10, 1, {{0, 240}, {1, 241}, {15, 255}, {16, 256}, {159, 399}, {160, 416}}},
      {"pq", TRANSFER_FUNCTION_PQ, 256, -11, 5, {{0, 224}, {16, 240}, {254, 478}, {255, 480}}},
  };
  auto tf = std::make_unique<dc_transfer_func>();
  ramp(tf.get());
  auto params = std::make_unique<pwl_params>();
  for (const Case& c : cases) {
    tf->type = TF_TYPE_DISTRIBUTED_POINTS;
    tf->tf = c.tf;
    // This slot lies just behind the curve. It must lose the 9 and end up as a copy of the last
    // point, which is also why the last point's delta is 0.
    params->rgb_resulted[c.points].red = dc_fixpt_from_int(9);  // stale data is cleared
    run([&] { EXPECT_TRUE(dce110_translate_regamma_to_hw_format(tf.get(), params.get())) << c.what; });
    EXPECT_EQ(params->hw_points_num, c.points) << c.what;
    for (auto [pt, src] : c.samples) {
      EXPECT_EQ(params->rgb_resulted[pt].red.value, dc_fixpt_from_fraction(src, 1024).value) << c.what << " " << pt;
      EXPECT_EQ(params->rgb_resulted[pt].blue.value, params->rgb_resulted[pt].red.value) << c.what << " " << pt;
    }
    // Deltas step to the next point; the last one is 0.
    const pwl_result_data* r = params->rgb_resulted;
    EXPECT_EQ(r[0].delta_red.value, dc_fixpt_sub(r[1].red, r[0].red).value) << c.what;
    EXPECT_EQ(r[c.points - 1].delta_red.value, 0) << c.what;
    EXPECT_EQ(r[c.points - 1].delta_green.value, 0) << c.what;
    EXPECT_EQ(r[c.points].red.value, r[c.points - 1].red.value) << c.what << ": the entry after the last point";

    const curve_points& s = params->corner_points[0].red;
    const curve_points& e = params->corner_points[1].green;
    const fixed31_32 x0 = c.start_exp < 0 ? dc_fixpt_from_fraction(1, 1ll << -c.start_exp) : dc_fixpt_one;
    EXPECT_EQ(s.x.value, x0.value) << c.what;
    EXPECT_EQ(s.y.value, r[0].red.value) << c.what;
    // The curve below its first point is a line through the origin. For SDR the slope is
    // (240/1024) / (1/1024) = 240, for PQ (224/1024) / (1/2048) = 448.
    EXPECT_EQ(s.slope.value, dc_fixpt_div(s.y, s.x).value) << c.what;
    EXPECT_EQ(e.x.value, dc_fixpt_from_int(1 << c.end_exp).value) << c.what;
    EXPECT_EQ(e.y.value, r[c.points - 1].red.value) << c.what;
    // Past its end the SDR curve stays flat. PQ climbs on towards 1.0 at x = 125: with y =
    // 480/1024 at x = 32, the slope is 0.53125 / 93, about 0.0057.
    const fixed31_32 end_slope =
        c.tf == TRANSFER_FUNCTION_PQ
            ? dc_fixpt_div(dc_fixpt_sub(dc_fixpt_one, e.y), dc_fixpt_sub(dc_fixpt_from_int(125), e.x))
            : dc_fixpt_zero;
    EXPECT_EQ(e.slope.value, end_slope.value) << c.what;
    // These three checks show only that the conversion to the hardware's float format took place,
    // not that the encoding is right.
    EXPECT_NE(s.custom_float_x, 0u) << c.what;
    EXPECT_NE(e.custom_float_x, 0u) << c.what;
    EXPECT_NE(r[1].red_reg, 0u) << c.what;

    // Region layout: 16 points per region, one in the SDR curve's last.
    const gamma_curve* g = params->arr_curve_points;
    if (c.tf == TRANSFER_FUNCTION_PQ) {
      for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(g[k].segments_num, 4) << k;
        EXPECT_EQ(g[k].offset, u32(16 * k)) << k;
      }
      EXPECT_EQ(g[16].offset, 0u) << "no region after the last";
    } else {
      EXPECT_EQ(g[9].segments_num, 4);
      EXPECT_EQ(g[10].segments_num, 0);
      // Ten regions of 16 points precede this one, and its single point brings the next offset to
      // 161, the total point count.
      EXPECT_EQ(g[10].offset, 160u);
      EXPECT_EQ(g[11].offset, 161u);
      EXPECT_EQ(g[11].segments_num, 0);
      EXPECT_EQ(g[15].segments_num, 0);
    }
  }
}

// A point lower than its predecessor is raised to the predecessor's value, for each channel on its
// own. Green at result point 3 thus becomes 242/1024, the value of point 2, and the step from 2 to
// 3 becomes 0 rather than negative.
TEST_F(DceHwssFront, regamma_curve_is_made_monotonic) {
  auto tf = std::make_unique<dc_transfer_func>();
  ramp(tf.get());
  tf->type = TF_TYPE_DISTRIBUTED_POINTS;
  tf->tf = TRANSFER_FUNCTION_BT709;
  // A dip in green at result point 3 (source 243) and in blue at point 4.
  tf->tf_pts.green[243] = dc_fixpt_zero;
  tf->tf_pts.blue[244] = dc_fixpt_zero;
  auto params = std::make_unique<pwl_params>();
  run([&] { dce110_translate_regamma_to_hw_format(tf.get(), params.get()); });
  const pwl_result_data* r = params->rgb_resulted;
  EXPECT_EQ(r[3].green.value, r[2].green.value);
  EXPECT_EQ(r[2].delta_green.value, 0);
  EXPECT_EQ(r[4].blue.value, r[3].blue.value);
  EXPECT_EQ(r[3].delta_blue.value, 0);
  EXPECT_EQ(r[3].red.value, dc_fixpt_from_fraction(243, 1024).value) << "red is untouched";
}

// A cursor that doesn't belong is still programmed at its position, with only the enable cleared.
// It is hidden on video planes and on a pipe whose top pipe shows a different plane; if the top
// pipe shows the same plane, the cursor stays on. Translation adds the source offset: 100 + 10 =
// 110 and 50 + 20 = 70.
TEST_F(DceHwssFront, cursor_position_is_translated_and_hidden_where_it_does_not_belong) {
  struct Case {
    const char* what;
    bool translate;
    dc_plane_addr_type type;
    int top;  // 0 none, 1 same plane above, 2 other plane above
    u32 x, y;
    bool enable;
  } cases[] = {
      {"plain", false, PLN_ADDR_TYPE_GRAPHICS, 0, 100, 50, true},
      {"by source", true, PLN_ADDR_TYPE_GRAPHICS, 0, 110, 70, true},
      {"video plane", false, PLN_ADDR_TYPE_VIDEO_PROGRESSIVE, 0, 100, 50, false},
      {"below its own plane", false, PLN_ADDR_TYPE_GRAPHICS, 1, 100, 50, true},
      {"below another plane", false, PLN_ADDR_TYPE_GRAPHICS, 2, 100, 50, false},
  };
  // The memory input also receives the pixel clock and this reference clock, which end its log
  // entry as 148500 and 27000.
  pool->ref_clocks.xtalin_clock_inKhz = 27000;
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = with_plane(1, 0);
    pipe_ctx above{};
    above.plane_state = c.top == 1 ? &planes[0] : &planes[1];
    p->top_pipe = c.top ? &above : nullptr;
    streams[0].cursor_position = {100, 50, 0, 0, true, c.translate};
    planes[0].src_rect = {10, 20, 1920, 1080};
    planes[0].address.type = c.type;
    dce110_set_cursor_position(p);
    const std::string pos = n(c.x) + "," + n(c.y) + "," + n(c.enable);
    EXPECT_EQ(log, (std::vector<std::string>{"ipp1.cursor_pos(" + pos + ")", "mi1.cursor_pos(" + pos + ",148500,27000)"}))
        << c.what;
    // The translation works on a copy. If it changed the stream, a second call would add the
    // offset again and move the cursor to 120.
    EXPECT_EQ(streams[0].cursor_position.x, 100u) << "the stream's own position is kept";
  }
}

TEST_F(DceHwssFront, cursor_attributes_and_matrices_reach_the_blocks_that_exist) {
  pipe_ctx* p = with_plane(0, 0);
  dce110_set_cursor_attribute(p);
  EXPECT_EQ(log, (std::vector<std::string>{"ipp0.cursor_attr", "mi0.cursor_attr", "xfm0.cursor_attr"}));
  log.clear();
  // Each block is optional by itself: with input and memory blocks gone, the transform must still
  // get the attributes.
  p->plane_res.ipp = nullptr;
  p->plane_res.mi = nullptr;
  dce110_set_cursor_attribute(p);
  EXPECT_EQ(log, (std::vector<std::string>{"xfm0.cursor_attr"}));

  log.clear();
  dce110_program_gamut_remap(p);
  dce110_program_output_csc(d, p, COLOR_SPACE_SRGB, nullptr, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"xfm0.gamut_remap(0,0)"}));
  log.clear();
  streams[0].gamut_remap_matrix.enable_remap = true;
  streams[0].gamut_remap_matrix.matrix[0] = dc_fixpt_from_int(1);
  streams[0].csc_color_matrix.enable_adjustment = true;
  streams[0].csc_color_matrix.matrix[0] = dc_fixpt_from_fraction(1, 2);
  // The colour space that reaches the transform is the stream's own, not the COLOR_SPACE_SRGB
  // passed as an argument, so the two are made to differ. The matrix value 1/2 arrives as 4096.
  streams[0].output_color_space = COLOR_SPACE_YCBCR601;
  dce110_program_gamut_remap(p);
  dce110_program_output_csc(d, p, COLOR_SPACE_SRGB, nullptr, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"xfm0.gamut_remap(2,1)",
                                           "xfm0.csc_adjustment(" + n(COLOR_SPACE_YCBCR601) + ",4096)"}));
}

}  // namespace
}  // namespace dcehwss
