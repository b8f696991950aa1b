// DCN 3.x surface, swath and DET configuration: bytes per pixel and block
// sizes per format, swath widths under pipe split and ODM combine, the
// choice of swath heights that fits the DET, the DET split of both
// generations, the pipe configuration on the calculation record, and the
// DCN 3.1 compressed buffer.  Expected values are worked out by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "tests/dml/dml_fixture.h"

namespace dml30swath {

TEST(Dml30Swath, bytes_per_pixel_and_blocks_by_format) {
  const struct {
    int32_t format, tiling;
    uint32_t bpp_y, bpp_c;
    double det_y, det_c;
    uint32_t bh_y, bh_c, bw_y, bw_c;
  } cases[] = {
      {1, 0, 4, 0, 4, 0, 1, 0, 64, 0},  // linear 32 bpp: 1 line by 64 pixels
      {1, 9, 4, 0, 4, 0, 8, 0, 8, 0},   // tiled: 8 by 8
      {2, 0, 8, 0, 8, 0, 1, 0, 32, 0},
      {2, 9, 8, 0, 8, 0, 4, 0, 8, 0},
      {0, 9, 2, 0, 2, 0, 8, 0, 16, 0},
      {8, 9, 1, 0, 1, 0, 16, 0, 16, 0},
      {9, 9, 4, 0, 4, 0, 8, 0, 8, 0},     // RGBE: one plane of 4 bytes
      {10, 9, 4, 1, 4, 1, 8, 16, 8, 16},  // RGBE with alpha plane
      {10, 0, 4, 1, 4, 1, 1, 1, 64, 256},
      {3, 9, 1, 2, 1, 2, 16, 8, 16, 16},
      {3, 0, 1, 2, 1, 2, 1, 1, 256, 128},
      {4, 9, 2, 4, 4.0 / 3, 8.0 / 3, 8, 8, 16, 8},
      {5, 9, 2, 4, 2, 4, 8, 8, 16, 8},
      {6, 9, 2, 4, 4.0 / 3, 8.0 / 3, 8, 8, 16, 8},  // other codes: the 4:2:0 10-bit row
  };
  for (const auto& c : cases) {
    uint32_t bpp_y = 99, bpp_c = 99, bh_y = 99, bh_c = 99, bw_y = 99, bw_c = 99;
    double det_y = -1, det_c = -1;
    EXPECT_TRUE(orv::dml30_calculate_bytes_per_pixel_and_block_sizes(
        c.format, c.tiling, &bpp_y, &bpp_c, &det_y, &det_c, &bh_y, &bh_c, &bw_y, &bw_c));
    SCOPED_TRACE(testing::Message() << "format " << c.format << " tiling " << c.tiling);
    EXPECT_EQ(bpp_y, c.bpp_y);
    EXPECT_EQ(bpp_c, c.bpp_c);
    EXPECT_EQ(det_y, c.det_y);
    EXPECT_EQ(det_c, c.det_c);
    EXPECT_EQ(bh_y, c.bh_y);
    EXPECT_EQ(bh_c, c.bh_c);
    EXPECT_EQ(bw_y, c.bw_y);
    EXPECT_EQ(bw_c, c.bw_c);
  }
}

// Up to two planes of inputs for the swath functions; block sizes and bytes
// per pixel come from the format and tiling.
struct planes {
  uint32_t n = 1;
  int32_t format[8] = {1, 1}, scan[8] = {}, tiling[8] = {9, 9};
  uint32_t vp_w[8] = {1920, 1920}, vp_h[8] = {1080, 1080};
  uint32_t surf_w_y[8] = {1920, 1920}, surf_w_c[8] = {}, surf_h_y[8] = {1080, 1080},
           surf_h_c[8] = {};
  uint32_t odm[8] = {}, bat[8] = {0, 1}, hactive[8] = {1920, 1920}, dpp[8] = {1, 1};
  double hratio[8] = {1, 1}, hratio_c[8] = {1, 1};
  uint32_t max_w_y[8] = {8192, 8192}, max_w_c[8] = {8192, 8192};
  uint32_t det_kb = 164;
  bool force_single = false;

  uint32_t bpp_y[8], bpp_c[8], bh_y[8], bh_c[8], bw_y[8], bw_c[8];
  double det_bpp_y[8], det_bpp_c[8];
  void blocks() {
    for (uint32_t k = 0; k < n; ++k)
      orv::dml30_calculate_bytes_per_pixel_and_block_sizes(format[k], tiling[k], &bpp_y[k],
                                                           &bpp_c[k], &det_bpp_y[k],
                                                           &det_bpp_c[k], &bh_y[k], &bh_c[k],
                                                           &bw_y[k], &bw_c[k]);
  }
};

struct widths {
  uint32_t single_y[8], single_c[8], sw_y[8], sw_c[8], max_h_y[8], max_h_c[8], ub_y[8], ub_c[8];
};

widths run_widths(planes p) {
  p.blocks();
  widths w{};
  orv::dml30_calculate_swath_width(p.force_single, p.n, p.format, p.scan, p.vp_w, p.vp_h,
                                   p.surf_w_y, p.surf_w_c, p.surf_h_y, p.surf_h_c, p.odm,
                                   p.bpp_y, p.bpp_c, p.bh_y, p.bh_c, p.bw_y, p.bw_c, p.bat,
                                   p.hactive, p.hratio, p.dpp, w.single_y, w.single_c, w.sw_y,
                                   w.sw_c, w.max_h_y, w.max_h_c, w.ub_y, w.ub_c);
  return w;
}

TEST(Dml30Swath, swath_widths_of_one_plane) {
  const struct {
    const char* what;
    int32_t format, scan;
    uint32_t vp_w, surf_w, surf_w_c, odm, hactive, dpp;
    double hratio;
    bool force_single;
    uint32_t single_y, sw_y, sw_c, max_h_y, max_h_c, ub_y, ub_c;
  } cases[] = {
      {"full width", 1, 0, 1920, 1920, 0, 0, 1920, 1, 1, false, 1920, 1920, 1920, 8, 0, 1920, 0},
      // ceil(1920, 8) + 8 = 1928 inside a 1936-pixel surface
      {"unaligned", 1, 0, 1921, 1936, 0, 0, 1920, 1, 1, false, 1921, 1921, 1921, 8, 0, 1928, 0},
      {"two pipes", 1, 0, 1920, 1920, 0, 0, 1920, 2, 1, false, 1920, 960, 960, 8, 0, 968, 0},
      {"two pipes forced single", 1, 0, 1920, 1920, 0, 0, 1920, 2, 1, true, 1920, 1920, 1920, 8,
       0, 1920, 0},
      {"odm 2:1", 1, 0, 1920, 1920, 0, 1, 1920, 2, 1, false, 1920, 960, 960, 8, 0, 968, 0},
      // 4:1 of 3840 scaled 1.5: 1440
      {"odm 4:1 scaled", 1, 0, 3840, 3840, 0, 2, 3840, 4, 1.5, false, 3840, 1440, 1440, 8, 0,
       1448, 0},
      // 1001 / 4 = 250.25 rounds down, 1002 / 4 = 250.5 rounds up
      {"odm 4:1 rounds down", 1, 0, 1001, 1008, 0, 2, 1001, 4, 1, false, 1001, 250, 250, 8, 0,
       264, 0},
      {"odm 4:1 rounds up", 1, 0, 1002, 1008, 0, 2, 1002, 4, 1, false, 1002, 251, 251, 8, 0, 264,
       0},
      {"odm value 3 is none", 1, 0, 1920, 1920, 0, 3, 1920, 1, 1, false, 1920, 1920, 1920, 8, 0,
       1920, 0},
      // 4:2:0: chroma at half width, blocks 16 x 16 and 8 x 16
      {"420", 3, 0, 1920, 1920, 960, 0, 1920, 1, 1, false, 1920, 1920, 960, 16, 8, 1920, 960},
      {"420 two pipes", 3, 0, 1920, 1920, 960, 0, 1920, 2, 1, false, 1920, 960, 480, 16, 8, 976,
       496},
      {"420 12-bit", 5, 0, 1920, 1920, 960, 0, 1920, 1, 1, false, 1920, 1920, 960, 8, 8, 1920,
       960},
      {"420 10-bit", 4, 0, 1920, 1920, 960, 0, 1920, 1, 1, false, 1920, 1920, 960, 8, 8, 1920,
       960},
      // RGBE with alpha keeps the alpha swath at full width
      {"rgbe alpha", 10, 0, 1920, 1920, 1920, 0, 1920, 1, 1, false, 1920, 1920, 1920, 8, 16,
       1920, 1920},
      // vertical scan: the height along the swath, block width as its depth
      {"rotated", 1, 1, 1920, 1920, 0, 0, 1920, 1, 1, false, 1080, 1080, 1080, 8, 0, 1080, 0},
  };
  for (const auto& c : cases) {
    planes p;
    p.format[0] = c.format;
    p.scan[0] = c.scan;
    p.vp_w[0] = c.vp_w;
    p.surf_w_y[0] = c.surf_w;
    p.surf_w_c[0] = c.surf_w_c;
    p.surf_h_c[0] = 540;
    p.odm[0] = c.odm;
    p.hactive[0] = c.hactive;
    p.dpp[0] = c.dpp;
    p.hratio[0] = c.hratio;
    p.force_single = c.force_single;
    const widths w = run_widths(p);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(w.single_y[0], c.single_y);
    EXPECT_EQ(w.sw_y[0], c.sw_y);
    EXPECT_EQ(w.sw_c[0], c.sw_c);
    EXPECT_EQ(w.single_c[0], c.format >= 3 && c.format <= 5 ? c.single_y / 2 : c.single_y);
    EXPECT_EQ(w.max_h_y[0], c.max_h_y);
    EXPECT_EQ(w.max_h_c[0], c.max_h_c);
    EXPECT_EQ(w.ub_y[0], c.ub_y);
    EXPECT_EQ(w.ub_c[0], c.ub_c);
  }
}

TEST(Dml30Swath, plane_takes_the_odm_mode_of_its_timing_owner) {
  const struct {
    uint32_t owner_of_1, odm0, odm1, sw_y1;
  } cases[] = {
      {0, 2, 0, 480},   // owner 0 runs 4:1: 1920 / 4
      {0, 1, 0, 960},   // owner 0 runs 2:1
      {1, 2, 0, 1920},  // its own timing, no ODM
      {1, 0, 1, 960},   // its own 2:1
      {5, 2, 0, 1920},  // no plane 5: its own mode
  };
  for (const auto& c : cases) {
    planes p;
    p.n = 2;
    p.bat[1] = c.owner_of_1;
    p.odm[0] = c.odm0;
    p.odm[1] = c.odm1;
    const widths w = run_widths(p);
    EXPECT_EQ(w.sw_y[1], c.sw_y1) << c.owner_of_1 << " " << c.odm0 << " " << c.odm1;
  }
}

struct config {
  uint32_t ub_y[8], ub_c[8], sw_y[8], sw_c[8], h_y[8], h_c[8], det_y[8], det_c[8];
  bool vp_ok[8];
  bool all_ok;
};

config run_config(planes p, bool dcn31 = false) {
  p.blocks();
  config r{};
  auto fn = dcn31 ? orv::dml31_calculate_swath_and_det_configuration
                  : orv::dml30_calculate_swath_and_det_configuration;
  fn(p.force_single, p.n, p.det_kb, p.max_w_y, p.max_w_c, p.scan, p.format, p.tiling, p.vp_w,
     p.vp_h, p.surf_w_y, p.surf_w_c, p.surf_h_y, p.surf_h_c, p.bh_y, p.bh_c, p.bw_y, p.bw_c,
     p.odm, p.bat, p.bpp_y, p.bpp_c, p.det_bpp_y, p.det_bpp_c, p.hactive, p.hratio, p.hratio_c,
     p.dpp, r.ub_y, r.ub_c, r.sw_y, r.sw_c, r.h_y, r.h_c, r.det_y, r.det_c, r.vp_ok, &r.all_ok);
  return r;
}

TEST(Dml30Swath, swath_heights_and_det_split) {
  const struct {
    const char* what;
    int32_t format, scan, tiling;
    uint32_t vp_w, vp_h, surf_w_c, surf_h_c, det_kb;
    uint32_t h_y, h_c, det_y, det_c;
    bool vp_ok;
  } cases[] = {
      // 1920 * 4 * 8 = 61440 fits in half of 164 KB (83968): full height, all DET to luma
      {"fits", 1, 0, 9, 1920, 1080, 0, 0, 164, 8, 0, 167936, 0, true},
      {"fits exactly", 1, 0, 9, 1920, 1080, 0, 0, 120, 8, 0, 122880, 0, true},
      // 3840 * 4 * 8 = 122880 does not; 4 lines (61440) do
      {"luma halves", 1, 0, 9, 3840, 2160, 0, 0, 164, 4, 0, 167936, 0, true},
      // linear keeps its one-line swath
      {"linear", 1, 0, 0, 3840, 2160, 0, 0, 1, 1, 0, 1024, 0, false},
      // 64 bpp on a standard 64 KB swizzle keeps 4 lines: 3840 * 8 * 4 = 122880 too large
      {"64 bpp standard", 2, 0, 9, 3840, 2160, 0, 0, 164, 4, 0, 167936, 0, false},
      {"64 bpp standard T", 2, 0, 17, 3840, 2160, 0, 0, 164, 4, 0, 167936, 0, false},
      {"64 bpp standard X", 2, 0, 25, 3840, 2160, 0, 0, 164, 4, 0, 167936, 0, false},
      // another tiling may halve to 2 lines: 61440 fits
      {"64 bpp other tiling", 2, 0, 10, 3840, 2160, 0, 0, 164, 2, 0, 167936, 0, true},
      // rotated 64 bpp may halve; swath depth 8 (block width): 2160 * 8 * 8 too large, 4 fits
      {"64 bpp rotated", 2, 1, 9, 3840, 2160, 0, 0, 164, 4, 0, 167936, 0, true},
      // rotated 8 bpp keeps its depth of 16: 1088 * 16 = 17408 does not fit 8192 bytes
      // (16 KB), and a half swath is not allowed
      {"8 bpp rotated", 8, 1, 9, 1920, 1080, 0, 0, 16, 16, 0, 16384, 0, false},
      // DET of 0 KB: nothing fits, minimum heights
      {"no det", 1, 0, 9, 1920, 1080, 0, 0, 0, 4, 0, 0, 0, false},
      // 4:2:0 8-bit: 30720 + 15360 fit; luma > 1.5 x chroma: 2/3 and 1/3
      {"420 fits", 3, 0, 9, 1920, 1080, 960, 540, 164, 16, 8, 111957, 55978, true},
      // 30720 + 15360 > 30720 (60 KB): luma >= 1.5 x chroma, luma halves; then
      // 15360 <= 1.5 x 15360: equal shares
      {"420 luma halves", 3, 0, 9, 1920, 1080, 960, 540, 60, 8, 8, 30720, 30720, true},
      // rotated 4:2:0: luma 1088 * 16 = 17408, chroma 544 * 2 * 16 = 17408; luma < 1.5 x
      // chroma and 17408 + 8704 <= 26624 (52 KB): chroma halves; luma 17408 > 1.5 x 8704
      {"420 rotated chroma halves", 3, 1, 9, 1920, 1080, 960, 540, 52, 16, 8, 35498, 17749, true},
      // luma halved to 15360 bytes is exactly 1.5 x the 10240 of a 640-wide chroma
      // surface: equal shares
      {"420 luma 1.5 x chroma", 3, 0, 9, 1920, 1080, 640, 540, 60, 8, 8, 30720, 30720, true},
      // linear 4:2:0 keeps both at one line: 2048 and 2048 bytes, equal shares
      {"420 linear", 3, 0, 0, 1920, 1080, 960, 540, 1, 1, 1, 512, 512, false},
      // 10-bit 4:2:0: 341 + 341 bytes round up to 512 + 512 and no longer fit 512 bytes
      // with chroma halved; equal shares
      {"420 10-bit rounded", 4, 0, 9, 32, 32, 16, 16, 1, 4, 4, 512, 512, true},
      // RGBE with alpha: luma 61440, alpha at full width 1920 * 16 = 30720.  120 KB: luma
      // halves (30720 + 30720 fits), equal shares
      {"rgbe alpha luma halves", 10, 0, 9, 1920, 1080, 1920, 1080, 120, 4, 16, 61440, 61440,
       true},
      // 100 KB: both halve, 30720 > 1.5 x 15360: thirds
      {"rgbe alpha both min", 10, 0, 9, 1920, 1080, 1920, 1080, 100, 4, 8, 68266, 34133, true},
      // rotated, alpha keeps its height: luma 1080 * 4 * 4 = 17280, alpha 1088 * 16 = 17408
      {"rgbe alpha rotated", 10, 1, 9, 1920, 1080, 1920, 1080, 40, 4, 16, 20480, 20480, false},
  };
  for (const auto& c : cases) {
    planes p;
    p.format[0] = c.format;
    p.scan[0] = c.scan;
    p.tiling[0] = c.tiling;
    p.vp_w[0] = c.vp_w;
    p.vp_h[0] = c.vp_h;
    p.surf_w_y[0] = c.vp_w;
    p.surf_h_y[0] = c.vp_h;
    p.surf_w_c[0] = c.surf_w_c;
    p.surf_h_c[0] = c.surf_h_c;
    p.hactive[0] = c.vp_w;
    p.det_kb = c.det_kb;
    const config r = run_config(p);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.h_y[0], c.h_y);
    EXPECT_EQ(r.h_c[0], c.h_c);
    EXPECT_EQ(r.det_y[0], c.det_y);
    EXPECT_EQ(r.det_c[0], c.det_c);
    EXPECT_EQ(r.vp_ok[0], c.vp_ok);
    EXPECT_EQ(r.all_ok, c.vp_ok);
  }
}

TEST(Dml30Swath, viewport_check_against_the_largest_swath_width) {
  const struct {
    int32_t format;
    uint32_t max_y, max_c;
    bool ok;
  } cases[] = {
      {1, 1920, 0, true},   // equal is enough; a one-plane surface has no chroma to check
      {1, 1919, 0, false},
      {3, 1920, 960, true},
      {3, 1920, 959, false},
  };
  for (const auto& c : cases) {
    planes p;
    p.format[0] = c.format;
    p.surf_w_c[0] = 960;
    p.surf_h_c[0] = 540;
    p.max_w_y[0] = c.max_y;
    p.max_w_c[0] = c.max_c;
    const config r = run_config(p);
    EXPECT_EQ(r.vp_ok[0], c.ok) << c.format << " " << c.max_y << " " << c.max_c;
    EXPECT_EQ(r.all_ok, c.ok);
  }
}

TEST(Dml30Swath, one_plane_that_does_not_fit_clears_the_overall_flag) {
  planes p;
  p.n = 2;
  p.max_w_y[1] = 100;
  const config r = run_config(p);
  EXPECT_TRUE(r.vp_ok[0]);
  EXPECT_FALSE(r.vp_ok[1]);
  EXPECT_FALSE(r.all_ok);
  // the widths it reports are those of the swath-width computation
  EXPECT_EQ(r.sw_y[1], 1920u);
  EXPECT_EQ(r.ub_y[1], 1920u);
}

TEST(Dml30Swath, dcn31_det_split_of_the_buffer_rounded_to_64_kb) {
  const struct {
    const char* what;
    int32_t format;
    uint32_t vp_w, surf_w_c, det_kb;
    uint32_t det_y, det_c;
    bool vp_ok;
  } cases[] = {
      // 200 KB counts as 256 KB
      {"one plane", 1, 1920, 0, 200, 262144, 0, true},
      {"420 thirds", 3, 1920, 960, 200, 174080, 87381, true},
      {"420 10-bit halves", 4, 1024, 512, 200, 131072, 131072, true},
      // luma exactly 1.5 x chroma (15360 and 10240 bytes) still splits equally
      {"420 luma 1.5 x chroma", 3, 1920, 640, 60, 32768, 32768, true},
      // 5120 * 4 * 4 = 81920: more than half of 130 KB, less than half of 192 KB
      {"viewport against the rounded half", 1, 5120, 0, 130, 196608, 0, true},
  };
  for (const auto& c : cases) {
    planes p;
    p.format[0] = c.format;
    p.vp_w[0] = c.vp_w;
    p.surf_w_y[0] = c.vp_w;
    p.hactive[0] = c.vp_w;
    p.surf_w_c[0] = c.surf_w_c;
    p.surf_h_c[0] = 540;
    p.det_kb = c.det_kb;
    const config r = run_config(p, true);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.det_y[0], c.det_y);
    EXPECT_EQ(r.det_c[0], c.det_c);
    EXPECT_EQ(r.vp_ok[0], c.vp_ok);
  }
  // The same 5120-pixel plane does not fit half of 130 KB on DCN 3.0, and
  // both generations choose their heights against that unrounded half.
  planes p;
  p.vp_w[0] = 5120;
  p.surf_w_y[0] = 5120;
  p.hactive[0] = 5120;
  p.det_kb = 130;
  const config r30 = run_config(p);
  const config r31 = run_config(p, true);
  EXPECT_FALSE(r30.vp_ok[0]);
  EXPECT_EQ(r30.h_y[0], 4u);
  EXPECT_EQ(r31.h_y[0], 4u);
}

// The record as the input fetch leaves it for one plane.
void one_plane_record(orv::dml_vba_vars& v, int32_t format, uint32_t width) {
  v.NumberOfActivePlanes = 1;
  v.DETBufferSizeInKByte = 200;
  v.SourcePixelFormat[0] = format;
  v.SurfaceTiling[0] = 9;
  v.SourceScan[0] = 0;
  v.ViewportWidth[0] = width;
  v.ViewportHeight[0] = 1080;
  v.SurfaceWidthY[0] = width;
  v.SurfaceHeightY[0] = 1080;
  v.SurfaceWidthC[0] = width / 2;
  v.SurfaceHeightC[0] = 540;
  v.HActive[0] = width;
  v.HRatio[0] = 1;
  v.HRatioChroma[0] = 1;
  v.DPPPerPlane[0] = 1;
}

TEST(Dml30Swath, configure_pipes_fills_heights_and_det_of_the_record) {
  const struct {
    bool dcn31;
    int32_t format;
    uint32_t width, h_y, h_c, det_y, det_c;
  } cases[] = {
      {false, 1, 1920, 8, 0, 204800, 0},
      {false, 1, 3840, 4, 0, 204800, 0},      // 122880 > half of 200 KB
      {false, 3, 1920, 16, 8, 136533, 68266},  // 409600 / 3, 204800 / 3
      {true, 1, 1920, 8, 0, 262144, 0},
      {true, 3, 1920, 16, 8, 174080, 87381},
  };
  for (const auto& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
    one_plane_record(lib->vba, c.format, c.width);
    // a second, inactive plane is left alone
    lib->vba.SwathHeightY[1] = 77;
    (c.dcn31 ? orv::dml31_configure_pipes : orv::dml30_configure_pipes)(lib.get());
    SCOPED_TRACE(testing::Message() << c.dcn31 << " " << c.format << " " << c.width);
    EXPECT_EQ(lib->vba.SwathHeightY[0], c.h_y);
    EXPECT_EQ(lib->vba.SwathHeightC[0], c.h_c);
    EXPECT_EQ(lib->vba.DETBufferSizeY[0], c.det_y);
    EXPECT_EQ(lib->vba.DETBufferSizeC[0], c.det_c);
    EXPECT_EQ(lib->vba.SwathHeightY[1], 77u);
  }
}

TEST(Dml30Swath, dcn31_unbounded_requesting_and_compressed_buffer) {
  const struct {
    const char* what;
    uint32_t det_kb, ret_kb;
    int32_t policy;
    uint32_t dpps;
    bool no_chroma;
    int32_t output0;
    uint32_t segment;
    bool unbounded;
    int32_t comp_kb;
  } cases[] = {
      // actual DET 256 KB: (1728 - 256) x 64 / 64
      {"one pipe", 200, 1728, 0, 1, true, 0, 64, true, 1472},
      // not unbounded: the DET of every pipe (4) is reserved: 1728 - 1024
      {"two pipes", 200, 1728, 0, 2, true, 0, 64, false, 704},
      {"chroma plane", 200, 1728, 0, 1, false, 0, 64, false, 704},
      {"policy off", 200, 1728, 2, 1, true, 0, 64, false, 704},
      {"eDP only, on eDP", 200, 1728, 1, 1, true, 3, 64, true, 1472},
      {"eDP only, on DP", 200, 1728, 1, 1, true, 0, 64, false, 704},
      {"other policy code", 200, 1728, 3, 1, true, 0, 64, true, 1472},
      // 192 x 4 = 768 > 668: the DETs overbook the buffer, no room is left
      {"overbooked", 192, 668, 2, 1, true, 0, 1, false, 0},
      {"overbooked by far", 192, 0, 2, 1, true, 0, 64, false, 0},
      {"exactly booked", 192, 768, 2, 1, true, 0, 64, false, 0},
      // (40000000 - 256) x 64 passes 2^31: formed wide, not wrapped
      {"large buffer", 200, 40000000, 0, 1, true, 0, 64, true, 39999744},
      // a room past the 32-bit field is held to its largest value
      {"room past 32 bits", 200, 4000000000u, 0, 1, true, 0, 64, true, INT32_MAX},
      // 2^30 KB in 128 KB segments: 2^31 is past the field as well
      {"size past 32 bits", 256, 1073742080u, 0, 1, true, 0, 128, true, INT32_MAX},
      {"room of one KB", 256, 1025, 2, 1, true, 0, 64, false, 1},
      // (1000 - 128) x 8 / 64 = 109
      {"segment scaling", 100, 1000, 0, 1, true, 0, 8, true, 109},
  };
  for (const auto& c : cases) {
    const int32_t outputs[8] = {c.output0};
    bool unbounded = !c.unbounded;
    int32_t comp = 12345;
    orv::dml31_calculate_compressed_buffer(c.det_kb, c.ret_kb, c.policy, c.dpps, c.no_chroma, 4,
                                           c.segment, outputs, &unbounded, &comp);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unbounded, c.unbounded);
    EXPECT_EQ(comp, c.comp_kb);
  }
}

}  // namespace dml30swath
