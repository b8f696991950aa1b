// DCN 3.0 mode support, the checks of each plane's own parameters: scaler
// ratios and taps, tiling with format and scan, DSC input depth, pitches,
// viewport against surface and the PTE buffer per state.
#include "tests/dml30_ms/ms_rig.h"

namespace msplane {

using msrig::kStates;

// One plane's scaler setup and the expected verdict. The format codes follow the case names: 1 is
// 32 bpp, 3 is 4:2:0 and 10 is RGBE with alpha. The chroma values count for the last two but not
// for format 1.
struct Scaler {
  const char* what;
  bool scaler;
  int32_t format;
  double hratio, vratio;
  uint32_t htaps, vtaps;
  double hratio_c, vratio_c;
  uint32_t htaps_c, vtaps_c;
  bool ok;
};

// With the scaler off, ratios and taps must all be 1. With it on, a ratio may equal its taps but
// not exceed them: 2 taps carry a ratio of 2 and not 2.5. Ratio 8 with 8 taps is the largest setup
// that passes; 9 vertical or 10 horizontal taps fail, and so do 3 horizontal taps, although fewer
// than 8.
TEST(Dml30MsPlaneChecks, scaler_ratios_and_taps) {
  const Scaler cases[] = {
      {"off, all 1", false, 1, 1, 1, 1, 1, 1, 1, 1, 1, true},
      {"off, 2 taps", false, 1, 1, 1, 2, 1, 1, 1, 1, 1, false},
      {"off, 2 vertical taps", false, 1, 1, 1, 1, 2, 1, 1, 1, 1, false},
      {"off, ratio 2", false, 1, 2, 1, 2, 1, 1, 1, 1, 1, false},
      {"off, vertical ratio 2", false, 1, 1, 2, 1, 2, 1, 1, 1, 1, false},
      {"off, 4:2:0 needs the scaler", false, 3, 1, 1, 1, 1, 1, 1, 1, 1, false},
      {"off, alpha RGBE with chroma taps", false, 10, 1, 1, 1, 1, 1, 1, 1, 1, true},
      {"off, alpha RGBE without chroma taps", false, 10, 1, 1, 1, 1, 1, 1, 0, 1, false},
      {"on, 1 tap", true, 1, 1, 1, 1, 1, 1, 1, 1, 1, true},
      {"on, 2 taps", true, 1, 2, 1, 2, 1, 1, 1, 1, 1, true},
      {"on, 3 taps", true, 1, 1, 1, 3, 1, 1, 1, 1, 1, false},
      {"on, 8 taps", true, 1, 1, 1, 8, 8, 1, 1, 1, 1, true},
      {"on, 9 vertical taps", true, 1, 1, 1, 1, 9, 1, 1, 1, 1, false},
      {"on, 10 taps", true, 1, 1, 1, 10, 1, 1, 1, 1, 1, false},
      {"on, 0 vertical taps", true, 1, 1, 1, 1, 0, 1, 1, 1, 1, false},
      {"on, ratio above taps", true, 1, 2.5, 1, 2, 1, 1, 1, 1, 1, false},
      {"on, vertical ratio above taps", true, 1, 1, 2.5, 1, 2, 1, 1, 1, 1, false},
      {"on, ratio at the limit", true, 1, 8, 8, 8, 8, 1, 1, 1, 1, true},
      {"on, ratio above the limit", true, 1, 8.5, 1, 8, 1, 1, 1, 1, 1, false},
      {"on, vertical ratio above the limit", true, 1, 1, 8.5, 1, 8, 1, 1, 1, 1, false},
      {"4:2:0 chroma ratio above its taps", true, 3, 1, 1, 1, 1, 2, 1, 1, 1, false},
      {"4:2:0 chroma vertical ratio above its taps", true, 3, 1, 1, 1, 1, 1, 2, 1, 1, false},
      {"4:2:0 chroma 3 taps", true, 3, 1, 1, 1, 1, 1, 1, 3, 1, false},
      {"4:2:0 chroma 9 vertical taps", true, 3, 1, 1, 1, 1, 1, 1, 1, 9, false},
      {"4:2:0 chroma ratio above the limit", true, 3, 1, 1, 1, 1, 8.5, 1, 8, 1, false},
      {"4:2:0 chroma vertical ratio above the limit", true, 3, 1, 1, 1, 1, 1, 8.5, 1, 8, false},
      {"4:2:0 chroma 2 taps at ratio 2", true, 3, 1, 1, 1, 1, 2, 2, 2, 2, true},
      // a single-plane format never looks at its chroma parameters
      {"32 bpp with wild chroma taps", true, 1, 1, 1, 1, 1, 9, 9, 9, 0, true},
  };
  for (const Scaler& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh validated record, since the values written below would
    // otherwise carry over into the next one.
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ScalerEnabled[0] = c.scaler;
    v.SourcePixelFormat[0] = c.format;
    v.HRatio[0] = c.hratio;
    v.VRatio[0] = c.vratio;
    v.htaps[0] = c.htaps;
    v.vtaps[0] = c.vtaps;
    v.HRatioChroma[0] = c.hratio_c;
    v.VRatioChroma[0] = c.vratio_c;
    v.HTAPsChroma[0] = c.htaps_c;
    v.VTAPsChroma[0] = c.vtaps_c;
    orv::dml30_ms_scaler_and_surface_checks(lib.get());
    // The flag covers the whole configuration. With a single plane in it, it is the verdict on
    // this case alone.
    EXPECT_EQ(v.ScaleRatioAndTapsSupport, c.ok);
  }
}

TEST(Dml30MsPlaneChecks, one_failing_plane_fails_the_configuration) {
  auto lib = msrig::validated(msrig::own_timings({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()}));
  orv::dml_vba_vars& v = lib->vba;
  // The changes below go to index 1. They would prove nothing if the validation had not left two
  // active planes.
  ASSERT_EQ(v.NumberOfActivePlanes, 2u);
  // Two taps at ratio 1 pass with the scaler on, as the table above shows, so this failure relies
  // on the fixture leaving it off.
  v.htaps[1] = 2;
  v.SurfaceTiling[1] = 0;
  v.DCCEnable[1] = true;
  orv::dml30_ms_scaler_and_surface_checks(lib.get());
  EXPECT_FALSE(v.ScaleRatioAndTapsSupport);
  EXPECT_FALSE(v.SourceFormatPixelAndScanSupport);
  // This flag has the opposite sense of the two above: true means failure, and one bad plane is
  // enough to set it.
  v.DSCInputBitPerComponent[1] = 6;
  orv::dml30_ms_dsc_input_check(lib.get());
  EXPECT_TRUE(v.NonsupportedDSCInputBPC);
}

// Linear surfaces (tiling 0) allow neither DCC nor a vertical scan (scan 1), while tiling 9 takes
// both at once. The 64 KB display tilings 10, 18 and 26 fail for 32 bpp; 10 and 26 are also tried
// with 64 bpp (format 2), where they pass.
TEST(Dml30MsPlaneChecks, tiling_format_and_scan) {
  const struct {
    const char* what;
    int32_t tiling, scan;
    bool dcc;
    int32_t format;
    bool ok;
  } cases[] = {
      {"linear", 0, 0, false, 1, true},
      {"linear with DCC", 0, 0, true, 1, false},
      {"linear scanned vertically", 0, 1, false, 1, false},
      {"tiled with DCC scanned vertically", 9, 1, true, 1, true},
      {"64 KB display, 32 bpp", 10, 0, false, 1, false},
      {"64 KB display T, 32 bpp", 18, 0, false, 1, false},
      {"64 KB display X, 32 bpp", 26, 0, false, 1, false},
      {"64 KB display, 64 bpp", 10, 0, false, 2, true},
      {"64 KB display X, 64 bpp", 26, 0, false, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.SurfaceTiling[0] = c.tiling;
    v.SourceScan[0] = c.scan;
    v.DCCEnable[0] = c.dcc;
    v.SourcePixelFormat[0] = c.format;
    orv::dml30_ms_scaler_and_surface_checks(lib.get());
    EXPECT_EQ(v.SourceFormatPixelAndScanSupport, c.ok);
  }
}

TEST(Dml30MsPlaneChecks, dsc_input_depth_counts_even_without_dsc) {
  for (uint32_t bpc : {6u, 8u, 10u, 12u, 14u}) {
    auto lib = msrig::baseline();
    lib->vba.DSCEnabled[0] = false;
    lib->vba.DSCInputBitPerComponent[0] = bpc;
    orv::dml30_ms_dsc_input_check(lib.get());
    EXPECT_EQ(lib->vba.NonsupportedDSCInputBPC, bpc != 8 && bpc != 10 && bpc != 12) << bpc;
  }
}

// Pitches against their aligned values; the 1080p plane's macro tile is
// MacroTileWidthY pixels wide.
TEST(Dml30MsPlaneChecks, pitches_at_and_below_their_alignment) {
  // This record only supplies the tile width that the table needs; each case below builds its own.
  auto base = msrig::baseline();
  const uint32_t tile = base->vba.MacroTileWidthY[0];
  ASSERT_GT(tile, 0u);
  // Integer division rounds the 1920 pixels up to whole tiles. A tile of 256, for example, would
  // give 2175 / 256 = 8 tiles, or 2048, and a tile of 128 exactly 1920.
  const uint32_t aligned = (1920 + tile - 1) / tile * tile;
  // Chroma is 960 pixels wide, so a tile of 256 needs a pitch of 1024 and 1023 fails. A tile of 1
  // adds no rounding, and 900 then fails for being below 960 itself. In the DCC cases 1920 luma
  // pixels round up to a meta pitch of 2048 and 960 chroma pixels to 1024. A tile width of 0 lets
  // even a pitch of 1 pass.
  const struct {
    const char* what;
    int32_t format;
    bool dcc;
    uint32_t pitch_y, pitch_c, meta_y, meta_c, tile_y, tile_c;
    bool ok;
  } cases[] = {
      {"aligned pitch", 1, false, aligned, 0, 0, 0, tile, 0, true},
      {"one pixel short", 1, false, aligned - 1, 0, 0, 0, tile, 0, false},
      {"no macro tile", 1, false, 1, 0, 0, 0, 0, 0, true},
      // single-plane formats take the chroma pitches as they are
      {"single plane, odd chroma pitch", 1, false, aligned, 7, 0, 3, tile, 64, true},
      // with DCC the meta pitch aligns to 64 blocks of 256 bytes (64 x 16 pixels)
      {"DCC meta pitch aligned", 1, true, aligned, 0, 2048, 0, tile, 0, true},
      {"DCC meta pitch short", 1, true, aligned, 0, 1920, 0, tile, 0, false},
      {"no DCC, any meta pitch", 1, false, aligned, 0, 5, 0, tile, 0, true},
      {"4:2:0 chroma pitch aligned", 3, false, aligned, 1024, 0, 0, tile, 256, true},
      {"4:2:0 chroma pitch short", 3, false, aligned, 1023, 0, 0, tile, 256, false},
      {"4:2:0 chroma below its surface", 3, false, aligned, 900, 0, 0, tile, 1, false},
      {"4:2:0 chroma DCC meta pitch short", 3, true, aligned, 1024, 2048, 960, tile, 256, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[0] = c.format;
    v.DCCEnable[0] = c.dcc;
    v.SurfaceWidthC[0] = 960;
    // Both block widths are fixed at 16, so that the meta pitch alignment is 1024 pixels whatever
    // the validation had worked out.
    v.Read256BlockWidthY[0] = 16;
    v.Read256BlockWidthC[0] = 16;
    v.PitchY[0] = c.pitch_y;
    v.PitchC[0] = c.pitch_c;
    v.DCCMetaPitchY[0] = c.meta_y;
    v.DCCMetaPitchC[0] = c.meta_c;
    v.MacroTileWidthY[0] = c.tile_y;
    v.MacroTileWidthC[0] = c.tile_c;
    orv::dml30_ms_final_plane_checks(lib.get());
    EXPECT_EQ(v.PitchSupport, c.ok);
  }
}

// The surface stays fixed while the viewport moves around it. Equal sizes fit, and one pixel or
// line more in either plane is already too much; chroma counts only for the two-plane format.
TEST(Dml30MsPlaneChecks, viewport_against_surface) {
  const struct {
    const char* what;
    int32_t format;
    uint32_t w, h, wc, hc;
    bool exceeds;
  } cases[] = {
      {"equal", 1, 1920, 1080, 0, 0, false},
      {"one pixel wider", 1, 1921, 1080, 0, 0, true},
      {"one line taller", 1, 1920, 1081, 0, 0, true},
      {"single plane ignores chroma", 1, 1920, 1080, 5000, 5000, false},
      {"4:2:0 chroma fits", 3, 1920, 1080, 960, 540, false},
      {"4:2:0 chroma wider", 3, 1920, 1080, 961, 540, true},
      {"4:2:0 chroma taller", 3, 1920, 1080, 960, 541, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[0] = c.format;
    v.SurfaceWidthY[0] = 1920;
    v.SurfaceHeightY[0] = 1080;
    v.SurfaceWidthC[0] = 960;
    v.SurfaceHeightC[0] = 540;
    v.ViewportWidth[0] = c.w;
    v.ViewportHeight[0] = c.h;
    v.ViewportWidthChroma[0] = c.wc;
    v.ViewportHeightChroma[0] = c.hc;
    // The viewport verdict is the return value of the stage, true when a viewport is too large,
    // whereas the pitch and PTE buffer results are written into the record.
    EXPECT_EQ(orv::dml30_ms_final_plane_checks(lib.get()), c.exceeds);
  }
}

// The indices are state, variant and plane. One cleared entry, luma of plane 1 or chroma of plane
// 0, must fail its own state and variant although the other plane still fits.
TEST(Dml30MsPlaneChecks, pte_buffer_per_state_and_variant) {
  auto lib = msrig::validated(msrig::own_timings({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()}));
  orv::dml_vba_vars& v = lib->vba;
  v.PTEBufferSizeNotExceededY[1][0][1] = false;
  v.PTEBufferSizeNotExceededC[3][1][0] = false;
  orv::dml30_ms_final_plane_checks(lib.get());
  // All ten pairs are checked, so a failure that spreads to another state or variant shows up as
  // well.
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j)
      EXPECT_EQ(v.PTEBufferSizeNotExceeded[i][j], !((i == 1 && j == 0) || (i == 3 && j == 1)))
          << i << " " << j;
}

}  // namespace msplane
