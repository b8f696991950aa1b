// Scaling parameters of a pipe: recout, ratios, viewports and initial
// phases for one pipe, an MPC split pair, an ODM pair, 4:2:0 surfaces,
// rotation and the refusals; and the bits per pixel of the surface formats.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "tests/dc/dc_core_rig.h"

namespace dccore_scaling {

using dccore::knobs;
using namespace orv;

// The three pipes start zeroed and share one stream and one 1920x1080 plane through plain
// pointers, so they hold no references of their own. A test changes rectangles or timing, links
// pipes if it needs more than one, calls build and then reads that pipe's result through data.
class DcCoreScaling : public dccore::CoreRig {
 protected:
  dc_stream_state* stream = nullptr;
  dc_plane_state* plane = nullptr;
  pipe_ctx pipes[3]{};

  void SetUp() override {
    CoreRig::SetUp();
    machine.run_program([&] {
      stream = make_stream();
      plane = make_plane(1920, 1080);
    });
    for (u8 i = 0; i < 3; ++i) {
      pipes[i].pipe_idx = i;
      pipes[i].stream = stream;
      pipes[i].plane_state = plane;
      pipes[i].plane_res.dpp = &dpps[i];
    }
  }
  void TearDown() override {
    machine.run_program([&] {
      dc_stream_release(stream);
      dc_plane_state_release(plane);
    });
    CoreRig::TearDown();
  }
  void mpc_split() {
    pipes[0].bottom_pipe = &pipes[1];
    pipes[1].top_pipe = &pipes[0];
  }
  void odm_pair() {
    pipes[0].next_odm_pipe = &pipes[1];
    pipes[1].prev_odm_pipe = &pipes[0];
  }
  // The result is passed out of the program by reference. False means the parameters were refused;
  // the pipe's scaler data can hold new values even then.
  bool build(int i) {
    bool ok = false;
    machine.run_program([&] { ok = resource_build_scaling_params(&pipes[i]); });
    return ok;
  }
  const scaler_data& data(int i) const { return pipes[i].plane_res.scl_data; }
  static long double value(fixed31_32 a) { return dctest::to_ld(a); }
};

TEST_F(DcCoreScaling, OnePipeShowsAFullScreenPlaneOneToOne) {
  ASSERT_TRUE(build(0));
  const scaler_data& d = data(0);
  EXPECT_EQ(d.h_active, 1920);
  EXPECT_EQ(d.v_active, 1080);
  EXPECT_EQ(d.format, PIXEL_FORMAT_ARGB8888);
  EXPECT_EQ(value(d.ratios.horz), 1.0L);
  EXPECT_EQ(value(d.ratios.vert), 1.0L);
  EXPECT_EQ(value(d.ratios.horz_c), 1.0L);
  EXPECT_EQ(d.recout.x, 0);
  EXPECT_EQ(d.recout.y, 0);
  EXPECT_EQ(d.recout.width, 1920);
  EXPECT_EQ(d.recout.height, 1080);
  EXPECT_EQ(d.viewport.x, 0);
  EXPECT_EQ(d.viewport.y, 0);
  EXPECT_EQ(d.viewport.width, 1920);
  EXPECT_EQ(d.viewport.height, 1080);
  // (ratio + taps + 1) / 2 with 4 luma and 2 chroma taps.
  EXPECT_EQ(value(d.inits.h), 3.0L);
  EXPECT_EQ(value(d.inits.v), 3.0L);
  EXPECT_EQ(value(d.inits.h_c), 2.0L);
  EXPECT_EQ(d.lb_params.depth, LB_PIXEL_DEPTH_36BPP);
  EXPECT_EQ(knobs().taps_asked, 1);
}

// Two pipes side by side on one plane.  Each viewport reaches as far past
// its recout as the 4-tap filter reads (clamped at the surface's edges).
struct SplitCase {
  int width;
  int recout_x[2];
  int recout_width[2];
  int viewport_x[2];
  int viewport_width[2];
};

TEST_F(DcCoreScaling, MpcSplitPairsShareThePlaneWithoutASeam) {
  // For 1920 the left pipe starts at init 3 and steps 959 times by 1, so it reads 3 + 959 = 962
  // pixels. The right pipe starts one pixel before its recout, at 959, and stops at the edge: 1920
  // - 959 = 961. For 1921 the odd pixel goes to the right pipe, whose recout is 961 wide and whose
  // viewport is 1921 - 959 = 962.
  const SplitCase cases[] = {{1920, {0, 960}, {960, 960}, {0, 959}, {962, 961}},
                             {1921, {0, 960}, {960, 961}, {0, 959}, {962, 962}}};
  for (const SplitCase& c : cases) {
    set_timing(stream, c.width, 1080);
    plane->src_rect = plane->dst_rect = plane->clip_rect = {0, 0, c.width, 1080};
    mpc_split();
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(build(i)) << c.width << " pipe " << i;
      EXPECT_EQ(data(i).recout.x, c.recout_x[i]) << c.width << " pipe " << i;
      EXPECT_EQ(data(i).recout.width, c.recout_width[i]) << c.width << " pipe " << i;
      EXPECT_EQ(data(i).viewport.x, c.viewport_x[i]) << c.width << " pipe " << i;
      EXPECT_EQ(data(i).viewport.width, c.viewport_width[i]) << c.width << " pipe " << i;
    }
  }
}

// An ODM slice is an output of its own, 3840 / 2 = 1920 wide, so both recouts start at 0, unlike
// the second pipe of an MPC pair, which starts in mid-stream. The viewports still address the
// whole surface.
TEST_F(DcCoreScaling, OdmPairsDriveHalfTheStreamEach) {
  set_timing(stream, 3840, 2160);
  plane->src_rect = plane->dst_rect = plane->clip_rect = {0, 0, 3840, 2160};
  odm_pair();
  ASSERT_TRUE(build(0));
  ASSERT_TRUE(build(1));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(data(i).h_active, 1920) << i;
    EXPECT_EQ(data(i).recout.x, 0) << i;
    EXPECT_EQ(data(i).recout.width, 1920) << i;
  }
  // The second slice's viewport starts one pixel early for the filter.
  EXPECT_EQ(data(0).viewport.x, 0);
  EXPECT_EQ(data(0).viewport.width, 1922);
  EXPECT_EQ(data(1).viewport.x, 1919);
  EXPECT_EQ(data(1).viewport.width, 1921);
}

TEST_F(DcCoreScaling, ChromaOfA420PlaneIsHalved) {
  // Changing the format alone is enough: the chroma plane has half the samples in each direction,
  // so 960x540 of it covers the same picture while the luma viewport keeps its full width.
  plane->format = SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR;
  ASSERT_TRUE(build(0));
  const scaler_data& d = data(0);
  EXPECT_EQ(d.format, PIXEL_FORMAT_420BPP8);
  EXPECT_EQ(value(d.ratios.horz_c), 0.5L);
  EXPECT_EQ(value(d.ratios.vert_c), 0.5L);
  EXPECT_EQ(d.viewport_c.width, 960);
  EXPECT_EQ(d.viewport_c.height, 540);
  EXPECT_EQ(d.viewport.width, 1920);
}

TEST_F(DcCoreScaling, ScaledPlaneGetsRatiosAndAClippedRecout) {
  // A 960x540 surface doubled into the right half of a 1920x1080 stream,
  // clipped at the stream's edge.
  plane->src_rect = {0, 0, 960, 540};
  // Ratios are source over destination, 960 / 1920 = 0.5. The destination spans x 960 to 2880 and
  // y 540 to 1620; cut at 1920 and 1080 that leaves a recout of 960x540.
  plane->dst_rect = {960, 540, 1920, 1080};
  plane->clip_rect = {960, 540, 1920, 1080};
  ASSERT_TRUE(build(0));
  const scaler_data& d = data(0);
  EXPECT_EQ(value(d.ratios.horz), 0.5L);
  EXPECT_EQ(value(d.ratios.vert), 0.5L);
  EXPECT_EQ(d.recout.x, 960);
  EXPECT_EQ(d.recout.y, 540);
  EXPECT_EQ(d.recout.width, 960);
  EXPECT_EQ(d.recout.height, 540);
  // 480 x 270 pixels plus the filter's reach: init 2.75 + 0.5 x 959.
  EXPECT_EQ(d.viewport.x, 0);
  // Horizontally 2.75 + 0.5 x 959 = 482.25 and vertically 2.75 + 0.5 x 539 = 272.25, both rounded
  // down. The init itself is (0.5 + 4 + 1) / 2.
  EXPECT_EQ(d.viewport.width, 482);
  EXPECT_EQ(d.viewport.height, 272);
  EXPECT_EQ(value(d.inits.h), 2.75L);
}

TEST_F(DcCoreScaling, RotationSwapsTheViewport) {
  // The source is given in the surface's own orientation. After a quarter turn its height feeds
  // the screen's width, so the ratio is 1920 / 1920 = 1 and not 1080 / 1920. The viewport stays in
  // surface orientation while the recout follows the screen.
  plane->src_rect = {0, 0, 1080, 1920};
  plane->rotation = ROTATION_ANGLE_90;
  ASSERT_TRUE(build(0));
  const scaler_data& d = data(0);
  EXPECT_EQ(value(d.ratios.horz), 1.0L);
  EXPECT_EQ(d.viewport.width, 1080);
  EXPECT_EQ(d.viewport.height, 1920);
  EXPECT_EQ(d.recout.width, 1920);
}

// The smallest viewport the scalers take is 12 by 12.
TEST_F(DcCoreScaling, ViewportsBelowTwelvePixelsAreRefused) {
  const struct {
    int src_width;
    bool ok;
  } cases[] = {{11, false}, {12, true}};
  for (const auto& c : cases) {
    plane->src_rect = {0, 0, c.src_width, 1080};
    EXPECT_EQ(build(0), c.ok) << c.src_width;
    // The 11-pixel viewport is stored although the build fails, so the limit is checked after the
    // viewport has been worked out.
    EXPECT_EQ(data(0).viewport.width, c.src_width) << c.src_width;
  }
}

TEST_F(DcCoreScaling, TapsAreAskedAgainWithAShallowerLineBuffer) {
  // taps_ok scripts the answers to the first and the second request. A refusal at 36 bits leads to
  // one more try at 24, and if that is refused as well the build fails with the depth left at 24.
  const struct {
    bool first, second, ok;
    lb_pixel_depth depth;
    int asked;
  } cases[] = {
      {true, true, true, LB_PIXEL_DEPTH_36BPP, 1},
      {false, true, true, LB_PIXEL_DEPTH_24BPP, 2},
      {false, false, false, LB_PIXEL_DEPTH_24BPP, 2},
  };
  for (const auto& c : cases) {
    knobs().taps_asked = 0;
    knobs().taps_ok[0] = c.first;
    knobs().taps_ok[1] = c.second;
    EXPECT_EQ(build(0), c.ok);
    EXPECT_EQ(data(0).lb_params.depth, c.depth);
    EXPECT_EQ(knobs().taps_asked, c.asked);
  }
  // DCE generations start from 30 bits per pixel.
  knobs().taps_asked = 0;
  knobs().taps_ok[0] = true;
  ctx.dce_version = DCE_VERSION_11_2;
  ASSERT_TRUE(build(0));
  EXPECT_EQ(data(0).lb_params.depth, LB_PIXEL_DEPTH_30BPP);
  // A DCE pipe's transform answers instead of the pixel processor.
  static int xfm_asked;
  // The counter is static because a lambda that becomes a plain function pointer cannot capture a
  // local. It is reset by hand because a static keeps its value when the test is repeated in one
  // process.
  xfm_asked = 0;
  static constexpr transform_funcs kXfm = {
      .transform_get_optimal_number_of_taps = [](transform*, scaler_data* d, const scaling_taps*) {
        xfm_asked++;
        d->taps.v_taps = 3;
        return true;
      }};
  transform xfm{};
  xfm.funcs = &kXfm;
  pipes[0].plane_res.xfm = &xfm;
  knobs().taps_asked = 0;
  ASSERT_TRUE(build(0));
  EXPECT_EQ(xfm_asked, 1);
  EXPECT_EQ(knobs().taps_asked, 0);
  EXPECT_EQ(data(0).taps.v_taps, 3u);
  // xfm lives on the stack, so the pipe must not keep pointing to it.
  pipes[0].plane_res.xfm = nullptr;
}

TEST_F(DcCoreScaling, BordersMoveTheRecoutButNotTheStream) {
  stream->timing.h_border_left = 8;
  stream->timing.h_border_right = 8;
  stream->timing.v_border_top = 4;
  ASSERT_TRUE(build(0));
  // Borders count as active pixels: 1920 + 8 + 8 = 1936 and 1080 + 4 + 0 = 1084.
  EXPECT_EQ(data(0).h_active, 1936);
  EXPECT_EQ(data(0).v_active, 1084);
  EXPECT_EQ(data(0).recout.x, 8);
  EXPECT_EQ(data(0).recout.y, 4);
  // If the border offset stayed in the stream's destination, the next build would add it again and
  // move the recout from 8 to 16.
  EXPECT_EQ(stream->dst.x, 0);
  EXPECT_EQ(stream->dst.y, 0);

  // A refused plane leaves the stream's destination as it was too.
  plane->src_rect.width = 11;
  EXPECT_FALSE(build(0));
  EXPECT_EQ(stream->dst.x, 0);
  EXPECT_EQ(stream->dst.y, 0);
}

TEST_F(DcCoreScaling, EmptyRectanglesAreRefusedBeforeAnyDivision) {
  const struct {
    const char* name;
    rect* target;
  } cases[] = {
      {"plane source", &plane->src_rect},
      {"plane destination", &plane->dst_rect},
      {"stream source", &stream->src},
      {"stream destination", &stream->dst},
  };
  for (const auto& c : cases) {
    const rect saved = *c.target;
    c.target->width = 0;
    EXPECT_FALSE(build(0)) << c.name;
    *c.target = saved;
  }
  pipes[0].plane_state = nullptr;
  EXPECT_FALSE(build(0));
  // Covers the five builds above: none of them got as far as asking for taps.
  EXPECT_EQ(knobs().taps_asked, 0);
}

TEST_F(DcCoreScaling, BitsPerPixelOfEverySurfaceFormat) {
  // The 8-bit 4:2:0 formats come to 12: 8 bits of luma plus two 8-bit chroma samples shared by
  // four pixels, 8 + 16 / 4. A result of -1 means there is no answer for the format, so it needs a
  // check before it is used as a size.
  const struct {
    surface_pixel_format format;
    int bpp;
  } cases[] = {
      {SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS, 8},  {SURFACE_PIXEL_FORMAT_GRPH_ARGB1555, 16},
      {SURFACE_PIXEL_FORMAT_GRPH_RGB565, 16},            {SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR, 16},
      {SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB, 16},  {SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 32},
      {SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS, 32}, {SURFACE_PIXEL_FORMAT_GRPH_RGBE, 32},
      {SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA, 32},        {SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616, 64},
      {SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F, 64},     {SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB, 12},
      {SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, 12},        {SURFACE_PIXEL_FORMAT_GRPH_RGB111110_FIX, -1},
      {SURFACE_PIXEL_FORMAT_VIDEO_AYCBCR8888, -1},
  };
  machine.run_program([&] {
    for (const auto& c : cases) EXPECT_EQ(resource_pixel_format_to_bpp(c.format), c.bpp) << c.format;
  });
}

}  // namespace dccore_scaling
