// The DCN 1.0 pool's resource operations: plane and global validation, the
// stream encoder for a link, the swizzle of an unknown plane, a second pipe
// for a layer, adding a stream with its pixel-clock parameters, the link
// and stream encoders the pool creates, the straps, the DCC capability and
// the bandwidth validation stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "tests/dc/dcn10_pool_rig.h"

namespace dcn10poolops {
namespace {

using namespace orv;
using dcn10pool::Chip;
using dcn10pool::Dcn10PoolTest;

// These tests call the pool's operations in two ways. Tests on Dcn10PoolOps build a dc_state,
// streams and planes by hand and pass them straight to the free functions. Tests on Dcn10PoolTest
// build a whole pool with the rig and go through its function tables. Calls wrapped in
// machine.run_program or on_board run on the simulated machine, and on_board also returns the text
// shown meanwhile, which is how warnings are counted. Results are written to variables captured by
// the lambdas, so they are read after the run has ended.
constexpr auto ARGB = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
constexpr auto FP16 = SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F;
constexpr auto NV12 = SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB;  // the first video format
constexpr auto RGBE_ALPHA = SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA;  // the last graphics format

// The state holds raw pointers into planes and streams, which the fixture owns. A test may
// therefore replace state at any time: the old planes stay allocated until the fixture goes, and
// the two streams are reused by the next state.
struct Dcn10PoolOps : dctest::DcMachineTest {
  std::unique_ptr<dc_state> state = std::make_unique<dc_state>();
  std::vector<std::unique_ptr<dc_plane_state>> planes;
  std::unique_ptr<dc_stream_state> streams[2] = {std::make_unique<dc_stream_state>(),
                                                 std::make_unique<dc_stream_state>()};
  dc d{};
  dcn_soc_bounding_box soc{};

  void SetUp() override {
    DcMachineTest::SetUp();
    // Two channels are the default here because one channel is part of the refused
    // video-over-desktop case. A test of another rule would otherwise risk meeting that refusal.
    // The table test below sets the count itself for each row.
    soc.number_of_channels = 2;
    d.dcn_soc = &soc;
  }
  // Each plane has its own heap allocation, so the returned pointer stays valid when the vector
  // grows. Equal source and destination sizes mean an unscaled plane; a smaller dw or dh makes it
  // a downscaled one.
  dc_plane_state* plane(surface_pixel_format f, int w, int h, int dw, int dh, bool dcc = false) {
    planes.push_back(std::make_unique<dc_plane_state>());
    dc_plane_state* p = planes.back().get();
    p->format = f;
    p->src_rect = {0, 0, w, h};
    p->dst_rect = {0, 0, dw, dh};
    p->dcc.enable = dcc;
    return p;
  }
  // Appends one stream that shows the given planes in the given order. The stream comes from the
  // fixture's array at the old stream_count, so a state can take two calls; a third would index
  // past streams. A fresh state starts again at stream 0.
  void add(std::vector<dc_plane_state*> ps) {
    const u8 i = state->stream_count++;
    state->streams[i] = streams[i].get();
    state->stream_status[i].plane_count = static_cast<int>(ps.size());
    for (size_t j = 0; j < ps.size(); ++j) state->stream_status[i].plane_states[j] = ps[j];
  }
};

// The rows sit on both sides of two edges. For width, 3840 passes and 3841 fails against a maximum
// of 3840. For format, the last graphics format passes at 8192 while the first video format is
// already limited. A maximum of 0 switches the check off, so 8192 passes there too.
TEST_F(Dcn10PoolOps, plane_check_limits_only_video_wider_than_the_maximum) {
  struct Case {
    surface_pixel_format f;
    int width;
    u32 max_width;
    dc_status want;
  } cases[] = {
      {NV12, 3840, 3840, DC_OK},
      {NV12, 3841, 3840, DC_FAIL_SURFACE_VALIDATE},
      {SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR, 3841, 3840, DC_FAIL_SURFACE_VALIDATE},
      {RGBE_ALPHA, 8192, 3840, DC_OK},
      {ARGB, 8192, 3840, DC_OK},
      {NV12, 8192, 0, DC_OK},  // no maximum given
  };
  for (const Case& c : cases) {
    // The capabilities are zeroed for each row, so max_video_width is the one value that differs
    // from zero and nothing carries over from the row before.
    dc_caps caps{};
    caps.max_video_width = c.max_width;
    const dc_plane_state* p = plane(c.f, c.width, 1080, c.width, 1080);
    EXPECT_EQ(dcn10_validate_plane(p, &caps), c.want) << c.f << " " << c.width;
  }
}

TEST_F(Dcn10PoolOps, global_check_takes_two_planes_on_a_lone_stream_only) {
  dc_plane_state* a = plane(ARGB, 1920, 1080, 1920, 1080);
  dc_plane_state* b = plane(ARGB, 1920, 1080, 1920, 1080);
  add({a, b});
  EXPECT_EQ(dcn10_validate_global(&d, state.get()), DC_OK);
  // The state now has two streams with two planes and one plane. The first stream is unchanged
  // since the passing check above, so the refusal comes from the second stream being there.
  add({plane(ARGB, 1920, 1080, 1920, 1080)});
  EXPECT_EQ(dcn10_validate_global(&d, state.get()), DC_FAIL_UNSUPPORTED_1);
  // Two streams of one plane each are fine.
  state->stream_status[0].plane_count = 1;
  // Lowering plane_count is enough to drop the second plane. Its pointer is still in
  // plane_states[1], but the count no longer covers it.
  EXPECT_EQ(dcn10_validate_global(&d, state.get()), DC_OK);
  // Three planes never.
  state = std::make_unique<dc_state>();
  // With the fresh state this is a lone stream again, so the refusal comes from the third plane
  // and not from the number of streams.
  add({a, b, plane(ARGB, 64, 64, 64, 64)});
  EXPECT_EQ(dcn10_validate_global(&d, state.get()), DC_FAIL_UNSUPPORTED_1);
}

// One row of the video-over-desktop table. The video has a source and a destination size, while
// the desktop is unscaled and 2160 lines high, so its width and DCC setting are all that vary.
struct GlobalCase {
  const char* name;
  int video_w, video_h, video_dw, video_dh;
  int desktop_w;
  bool desktop_dcc;
  int channels;
  dc_status want;
};

// The refusal needs all of these together: one channel, video at least 3840 wide, video downscaled
// in width or height, and a desktop at least 3840 wide without DCC. Most rows start from the
// refused first row and take one mark away, which makes the state valid. The height-only row still
// fails, because 2160 to 1080 counts as downscaling even when the width stays 3840.
TEST_F(Dcn10PoolOps, global_check_refuses_the_heavy_video_over_desktop_case_on_one_channel) {
  const GlobalCase cases[] = {
      {"all four marks, one channel", 3840, 2160, 1920, 1080, 3840, false, 1, DC_FAIL_SURFACE_VALIDATE},
      {"two channels", 3840, 2160, 1920, 1080, 3840, false, 2, DC_OK},
      {"video not downscaled", 3840, 2160, 3840, 2160, 3840, false, 1, DC_OK},
      {"only height downscaled", 3840, 2160, 3840, 1080, 3840, false, 1, DC_FAIL_SURFACE_VALIDATE},
      {"video below 3840", 3839, 2160, 1920, 1080, 3840, false, 1, DC_OK},
      {"desktop below 3840", 3840, 2160, 1920, 1080, 3839, false, 1, DC_OK},
      {"desktop with DCC", 3840, 2160, 1920, 1080, 3840, true, 1, DC_OK},
  };
  for (const GlobalCase& c : cases) {
    SCOPED_TRACE(c.name);
    state = std::make_unique<dc_state>();
    // The dc points at this record, so the write takes effect in the call below without setting up
    // the dc again.
    soc.number_of_channels = c.channels;
    // The desktop goes in as plane 0 and the video as plane 1. The state has to be new for each
    // row, since add appends a stream and would otherwise turn the row into a two-stream case.
    add({plane(ARGB, c.desktop_w, 2160, c.desktop_w, 2160, c.desktop_dcc),
         plane(NV12, c.video_w, c.video_h, c.video_dw, c.video_dh)});
    EXPECT_EQ(dcn10_validate_global(&d, state.get()), c.want);
  }
}

TEST_F(Dcn10PoolOps, unknown_plane_gets_the_swizzle_of_its_pixel_size) {
  dc_plane_state p{};
  // FP16 has 64 bits per pixel and gets the D swizzle; ARGB has 32 and gets the S swizzle. The
  // same plane is used for both, so the second call must also overwrite the mode left by the
  // first.
  p.format = FP16;
  EXPECT_EQ(dcn10_patch_unknown_plane_state(&p), DC_OK);
  EXPECT_EQ(p.tiling_info.gfx9.swizzle, DC_SW_64KB_D);
  p.format = ARGB;
  EXPECT_EQ(dcn10_patch_unknown_plane_state(&p), DC_OK);
  EXPECT_EQ(p.tiling_info.gfx9.swizzle, DC_SW_64KB_S);
}

// --- stream encoders ------------------------------------------------------------------------------

TEST_F(Dcn10PoolOps, stream_encoder_choice_prefers_the_links_engine_else_the_highest_free) {
  stream_encoder senc[4]{};
  const engine_id ids[4] = {ENGINE_ID_DIGA, ENGINE_ID_DIGB, ENGINE_ID_DIGC, ENGINE_ID_DIGD};
  resource_pool pool{};
  for (u32 i = 0; i < 4; ++i) {
    // The engine ids follow the pool index, A at 0 to D at 3, so the expected index in the table
    // also names the engine.
    senc[i].id = ids[i];
    pool.stream_enc[i] = &senc[i];
  }
  pool.stream_enc_count = 4;
  link_encoder le{};
  dc_link link{};
  link.link_enc = &le;
  dc_stream_state* s = streams[0].get();
  s->link = &link;
  // A free encoder with the preferred id wins. If it is taken, the search settles for the highest
  // free index: with B preferred and 1 taken the answer is 3, and with 1 and 3 taken it is 2. An
  // unknown engine matches no entry and so gets 3, and with all four taken the result is null.
  struct Case {
    engine_id preferred;
    std::vector<int> taken;
    int want;  // -1: none
  } cases[] = {
      {ENGINE_ID_DIGB, {}, 1},
      {ENGINE_ID_DIGB, {1}, 3},
      {ENGINE_ID_DIGB, {1, 3}, 2},
      {ENGINE_ID_DIGD, {}, 3},
      {ENGINE_ID_DIGA, {0, 1, 2, 3}, -1},
      {ENGINE_ID_UNKNOWN, {}, 3},
  };
  for (const Case& c : cases) {
    // A new context per row clears the acquired flags, so the encoders taken in one row are free
    // again in the next.
    resource_context res{};
    for (int t : c.taken) res.is_stream_enc_acquired[t] = true;
    le.preferred_engine = c.preferred;
    stream_encoder* want = c.want < 0 ? nullptr : &senc[c.want];
    EXPECT_EQ(dcn10_find_first_free_match_stream_enc_for_link(&res, &pool, s), want)
        << c.preferred << " " << c.taken.size();
  }
  // An empty entry is skipped; a stream without a link encoder takes the
  // highest free one.
  resource_context res{};
  pool.stream_enc[3] = nullptr;
  link.link_enc = nullptr;
  EXPECT_EQ(dcn10_find_first_free_match_stream_enc_for_link(&res, &pool, s), &senc[2]);
}

// --- a second pipe for a layer --------------------------------------------------------------------

TEST_F(Dcn10PoolOps, idle_pipe_for_a_layer_takes_the_heads_stream_side_and_its_own_plane_side) {
  resource_pool pool{};
  pool.pipe_count = 4;
  hubp hubps[4]{};
  input_pixel_processor ipps[4]{};
  dpp dpps[4]{};
  for (u32 i = 0; i < 4; ++i) {
    // The DPP instances start at 10 so that they differ from the pipe indexes. The mpcc_inst of 12
    // expected below can then come from the DPP of pipe 2 and not from the index 2 itself.
    dpps[i].inst = static_cast<int>(10 + i);
    pool.hubps[i] = &hubps[i];
    pool.ipps[i] = &ipps[i];
    pool.dpps[i] = &dpps[i];
  }
  timing_generator tg{};
  abm a{};
  output_pixel_processor opp{};
  dc_stream_state* s = streams[0].get();
  // The head sits on pipe 1, which leaves pipes 0, 2 and 3 free. Getting pipe 2 back therefore
  // shows the mirrored choice, as a search for the first free pipe would have returned 0.
  pipe_ctx& head = state->res_ctx.pipe_ctx[1];
  head.stream = s;
  head.pipe_idx = 1;
  head.stream_res.tg = &tg;
  head.stream_res.abm = &a;
  head.stream_res.opp = &opp;

  pipe_ctx* idle = nullptr;
  machine.run_program([&] { idle = dcn10_acquire_idle_pipe_for_layer(state.get(), &pool, s); });
  // The pipe opposite the head: 4 - 1 - 1.
  ASSERT_EQ(idle, &state->res_ctx.pipe_ctx[2]);
  EXPECT_EQ(idle->stream, s);
  EXPECT_EQ(idle->stream_res.tg, &tg);
  EXPECT_EQ(idle->stream_res.abm, &a);
  EXPECT_EQ(idle->stream_res.opp, &opp);
  // The plane side comes from the pool entries at the idle pipe's own index. Sharing the head's
  // hubp, ipp or dpp would make two pipes drive the same hardware block.
  EXPECT_EQ(idle->plane_res.hubp, &hubps[2]);
  EXPECT_EQ(idle->plane_res.ipp, &ipps[2]);
  EXPECT_EQ(idle->plane_res.dpp, &dpps[2]);
  EXPECT_EQ(idle->plane_res.mpcc_inst, 12);

  // Every pipe busy: none.
  for (auto& p : state->res_ctx.pipe_ctx) p.stream = s;
  // Pipe 2 also carries a stream now, as do the other pipes, so neither the mirror nor a fallback
  // is left. idle still holds the earlier result, so the null below must come from this call.
  machine.run_program([&] { idle = dcn10_acquire_idle_pipe_for_layer(state.get(), &pool, s); });
  EXPECT_EQ(idle, nullptr);

  // No head pipe: one warning and none.
  state = std::make_unique<dc_state>();
  // The new state has no pipe that carries streams[1], so there is no head to copy from. The count
  // is compared with exactly one, so a repeated warning would fail as well.
  const std::string board =
      on_board([&] { idle = dcn10_acquire_idle_pipe_for_layer(state.get(), &pool, streams[1].get()); });
  EXPECT_EQ(idle, nullptr);
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
}

// --- the bandwidth validation without its records -------------------------------------------

TEST_F(Dcn10PoolOps, bandwidth_validation_without_its_records_refuses_and_says_so_once) {
  // Both start as true, so a call that did not write its result would fail the checks. The fixture
  // fills in just the SoC record of d, which is not enough for the calculation.
  bool first = true, second = true;
  std::string board = on_board([&] {
    first = dcn_validate_bandwidth(&d, state.get(), false);
    // The second call asks for fast validation, so both modes must refuse. The message is counted
    // over the two calls together.
    second = dcn_validate_bandwidth(&d, state.get(), true);
  });
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(dctest::count_of(board, "bandwidth validation without its calculation records"), 1) << board;
}

// --- on a built pool --------------------------------------------------------------------------------

namespace r20 = orv::regs::dcn20;
namespace r10 = orv::regs::dcn10;

TEST_F(Dcn10PoolTest, straps_give_the_audio_pins) {
  for (const u32 pins : {0u, 1u, 2u, 3u}) {
    // The pins are bits 14 and 15 of the register, and the bits below are all set as noise. For
    // pins 2 the value is 0xBFFF and audio on a dongle is expected; for pins 1 it is 0x7FFF and it
    // is not. The poke must come before build, because the straps are read while the pool is
    // created.
    poke(r10::mmDC_PINSTRAPS, pins << 14 | 0x3FFF);
    build();
    ASSERT_NE(pool, nullptr);
    const bool on_dongle = (pins & 2) != 0;
    EXPECT_EQ(pool->audio_support.hdmi_audio_on_dongle, on_dongle) << pins;
    destroy();
  }
}

// Three indexes are checked apart from each other: the transmitter picks the DIG block, the DDC
// channel the AUX block and the HPD source the HPD register. DDC3 gives AUX 2 and HPD source 4
// gives index 3, so a mix-up with the PHY index shows in the addresses. Transmitter E has no PHY
// of its own among the four and falls back to PHY 0 with a warning.
TEST_F(Dcn10PoolTest, link_encoders_take_the_phy_of_their_transmitter) {
  build();
  ASSERT_NE(pool, nullptr);
  struct Case {
    transmitter t;
    u32 phy;
    bool warns;
  } cases[] = {
      {TRANSMITTER_UNIPHY_A, 0, false},
      {TRANSMITTER_UNIPHY_B, 1, false},
      {TRANSMITTER_UNIPHY_C, 2, false},
      {TRANSMITTER_UNIPHY_D, 3, false},
      {TRANSMITTER_UNIPHY_E, 0, true},
  };
  for (const Case& c : cases) {
    encoder_init_data init{};
    init.ctx = &ctx;
    init.transmitter = c.t;
    init.channel = CHANNEL_ID_DDC3;
    init.hpd_source = HPD_SOURCEID4;
    link_encoder* le = nullptr;
    const std::string board = on_board([&] { le = pool->funcs->link_enc_create(&init); });
    ASSERT_NE(le, nullptr) << c.t;
    const dcn10_link_encoder* e = TO_DCN10_LINK_ENC(le);
    EXPECT_EQ(e->link_regs->DIG_BE_CNTL, r20::dig_reg(r10::DCN10_DISPLAY_BASE, c.phy, r20::DIG_DIG_BE_CNTL)) << c.t;
    EXPECT_EQ(e->aux_regs->AUX_CONTROL, r20::aux_reg(r10::DCN10_DISPLAY_BASE, 2, r20::AUX_AUX_CONTROL));
    EXPECT_EQ(e->hpd_regs->DC_HPD_CONTROL, r10::hpd_control_reg(3));
    EXPECT_EQ(le->features.flags & 0xF, 0xFu);
    EXPECT_EQ(le->features.max_hdmi_pixel_clock, 600000u);
    EXPECT_TRUE(le->features.hdmi_ycbcr420_supported);
    EXPECT_TRUE(le->features.dp_ycbcr420_supported);
    EXPECT_FALSE(le->features.fec_supported);
    // The comparison works both ways: transmitters A to D must stay silent and E must warn.
    EXPECT_EQ(board.find("WARNING: at") != std::string::npos, c.warns) << board;
    // The pool does not track this encoder for the test, so it is released here through its own
    // function table, before the next row makes another.
    machine.run_program([&] { le->funcs->destroy(&le); });
  }
}

// Each row puts one line out of range and keeps the other valid: DDC5 with HPD source 1, then DDC1
// with HPD source 5. Both fifth lines have index 4, just past the four the engine has.
TEST_F(Dcn10PoolTest, link_encoder_on_a_line_the_engine_lacks_is_refused) {
  build();
  ASSERT_NE(pool, nullptr);
  struct Case {
    channel_id channel;
    hpd_source_id hpd;
  } cases[] = {{CHANNEL_ID_DDC5, HPD_SOURCEID1}, {CHANNEL_ID_DDC1, HPD_SOURCEID5}};
  for (const Case& c : cases) {
    encoder_init_data init{};
    init.ctx = &ctx;
    init.transmitter = TRANSMITTER_UNIPHY_A;
    init.channel = c.channel;
    init.hpd_source = c.hpd;
    // The pointer starts as a non-null marker that is never dereferenced, so the null checked
    // below must have been returned by the call.
    link_encoder* le = reinterpret_cast<link_encoder*>(1);
    const std::string board = on_board([&] { le = pool->funcs->link_enc_create(&init); });
    EXPECT_EQ(le, nullptr);
    EXPECT_NE(board.find("outside the engine's four"), std::string::npos) << board;
  }
}

TEST_F(Dcn10PoolTest, stream_encoders_sit_on_their_engines_dig) {
  build();
  ASSERT_NE(pool, nullptr);
  for (u32 i = 0; i < 4; ++i) {
    const dcn10_stream_encoder* e = DCN10STRENC_FROM_STRENC(pool->stream_enc[i]);
    EXPECT_EQ(pool->stream_enc[i]->id, static_cast<engine_id>(i));
    // The pool index, the engine id and the DIG block must agree, since an encoder is chosen by
    // its id but programs the hardware through its register table.
    EXPECT_EQ(e->regs->DIG_FE_CNTL, r20::dig_reg(r10::DCN10_DISPLAY_BASE, i, r20::DIG_DIG_FE_CNTL));
  }
}

TEST_F(Dcn10PoolTest, dcc_capability_is_the_hubbubs_answer) {
  build();
  ASSERT_NE(pool, nullptr);
  // build keeps the pool in the fixture alone, while the call through dc finds the hubbub by way
  // of res_pool. TearDown releases the fixture's pointer, so clearing res_pool later in the test
  // does not lose the pool.
  dc.res_pool = pool;
  dc_dcc_surface_param in{};
  in.format = ARGB;
  in.swizzle_mode = DC_SW_64KB_S;
  in.surface_width = 1920;
  in.surface_height = 1080;
  in.scan = SCAN_DIRECTION_HORIZONTAL;
  // Both answers start zeroed, so fields that neither path writes still compare equal in the
  // memcmp.
  dc_surface_dcc_cap via_dc{}, via_hubbub{};
  bool a = false, b = false;
  machine.run_program([&] {
    a = dc.cap_funcs.get_dcc_compression_cap(&dc, &in, &via_dc);
    b = pool->hubbub->funcs->get_dcc_compression_cap(pool->hubbub, &in, &via_hubbub);
  });
  EXPECT_EQ(a, b);
  EXPECT_EQ(memcmp(&via_dc, &via_hubbub, sizeof via_dc), 0);
  // A Display Core without a pool has no answer.
  dc.res_pool = nullptr;
  EXPECT_FALSE(orv::dcn10_get_dcc_compression_cap(&dc, &in, &via_dc));
}

// The base timing is 2200 x 1125 at 60 Hz, which is 148.5 MHz or 1485000 in units of 100 Hz. 4:2:0
// halves the requested clock to 742500 and frame packing doubles it to 2970000. 4:2:2 keeps the
// clock but asks for a depth of 8 bits in place of 10.
TEST_F(Dcn10PoolTest, adding_a_stream_fills_the_head_pipes_clock_parameters) {
  build();
  ASSERT_NE(pool, nullptr);
  dc.res_pool = pool;
  struct Case {
    signal_type sig;
    dc_pixel_encoding enc;
    dc_timing_3d_format fmt;
    u32 want_100hz;
    dc_color_depth want_depth;
  } cases[] = {
      {SIGNAL_TYPE_DISPLAY_PORT, PIXEL_ENCODING_RGB, TIMING_3D_FORMAT_NONE, 1485000, COLOR_DEPTH_101010},
      {SIGNAL_TYPE_DISPLAY_PORT, PIXEL_ENCODING_YCBCR422, TIMING_3D_FORMAT_NONE, 1485000, COLOR_DEPTH_888},
      {SIGNAL_TYPE_DISPLAY_PORT, PIXEL_ENCODING_YCBCR420, TIMING_3D_FORMAT_NONE, 742500, COLOR_DEPTH_101010},
      {SIGNAL_TYPE_DISPLAY_PORT, PIXEL_ENCODING_RGB, TIMING_3D_FORMAT_HW_FRAME_PACKING, 2970000,
       COLOR_DEPTH_101010},
  };
  for (const Case& c : cases) {
    auto state = std::make_unique<dc_state>();
    auto stream = std::make_unique<dc_stream_state>();
    auto link = std::make_unique<dc_link>();
    stream->link = link.get();
    stream->signal = c.sig;
    stream->timing.pix_clk_100hz = 1485000;
    stream->timing.h_total = 2200;
    stream->timing.v_total = 1125;
    stream->timing.pixel_encoding = c.enc;
    stream->timing.timing_3d_format = c.fmt;
    stream->timing.display_color_depth = COLOR_DEPTH_101010;
    state->streams[0] = stream.get();
    state->stream_count = 1;
    // The status starts as an error, so DC_OK has to come from the call.
    dc_status st = DC_ERROR_UNEXPECTED;
    machine.run_program([&] { st = pool->funcs->add_stream_to_ctx(&dc, state.get(), stream.get()); });
    ASSERT_EQ(st, DC_OK) << c.enc;
    const pipe_ctx* pipe = &state->res_ctx.pipe_ctx[0];
    ASSERT_EQ(pipe->stream, stream.get());
    EXPECT_EQ(pipe->clock_source, pool->dp_clock_source);
    const pixel_clk_params& p = pipe->stream_res.pix_clk_params;
    EXPECT_EQ(p.requested_pix_clk_100hz, c.want_100hz);
    EXPECT_EQ(p.color_depth, c.want_depth);
    // Controller ids count from 1 while timing generator instances count from 0.
    EXPECT_EQ(p.controller_id, static_cast<u32>(pipe->stream_res.tg->inst) + 1);
    EXPECT_EQ(p.requested_sym_clk, 162000u);
    EXPECT_EQ(p.flags.ENABLE_SS, 0u);
    EXPECT_EQ(p.flags.DISPLAY_BLANKED, 1u);
    EXPECT_EQ(p.signal_type, c.sig);
    EXPECT_EQ(p.pixel_encoding, c.enc);
    EXPECT_EQ(stream->clamping.clamping_level, CLAMPING_FULL_RANGE);
    // The clamping keeps the depth of the timing. In the 4:2:2 row the clock parameters say 8
    // bits, yet this must still be 10.
    EXPECT_EQ(stream->clamping.c_depth, static_cast<u32>(COLOR_DEPTH_101010));
    EXPECT_EQ(stream->clamping.pixel_encoding, static_cast<u32>(c.enc));
  }
}

TEST_F(Dcn10PoolTest, adding_a_stream_without_a_clock_source_fails) {
  build();
  ASSERT_NE(pool, nullptr);
  dc.res_pool = pool;
  auto state = std::make_unique<dc_state>();
  auto stream = std::make_unique<dc_stream_state>();
  auto link = std::make_unique<dc_link>();
  stream->link = link.get();  // HDMI without a link encoder: no PLL to name
  stream->signal = SIGNAL_TYPE_HDMI_TYPE_A;
  stream->timing.pix_clk_100hz = 1485000;
  state->streams[0] = stream.get();
  state->stream_count = 1;
  // The status starts as DC_OK, so the failure has to come from the call. A DisplayPort stream
  // would not do here, as it is given the pool's DP clock source.
  dc_status st = DC_OK;
  machine.run_program([&] { st = pool->funcs->add_stream_to_ctx(&dc, state.get(), stream.get()); });
  EXPECT_EQ(st, DC_NO_CLOCK_SOURCE_RESOURCE);
}

}  // namespace
}  // namespace dcn10poolops
