// DCN 3.1 mode support, the sizing per state and variant: the DCN 3.1 swath,
// DET and page-table rules, the deep-sleep DCFCLK of each state, and the
// largest VStartup with its 1023-line cap and the halved interlaced field.
#include "tests/dml31_ms/rig.h"

namespace ms31sizing {

using ms31::kStates;

// The stages before the sizing again, after the inputs were changed.
void resize(orv::display_mode_lib* lib) {
  ASSERT_TRUE(orv::dml30_mode_support_bandwidth_and_writeback(lib));
  orv::dml31_ms_clocks_and_pipes(lib, nullptr);
}

TEST(Dml31MsSizing, largest_vstartup_is_capped_and_halved_for_interlaced_fields) {
  const struct {
    const char* what;
    uint32_t vtotal;
    bool interlace, p2i, writeback;
    double dcn31;
    double dcn30;  // 0: shortened by the writeback delay
  } cases[] = {
      {"2000 lines of blanking", 3080, false, false, false, 1023, 1999},
      {"1024 lines of blanking", 2104, false, false, false, 1023, 1023},
      {"1025 lines of blanking", 2105, false, false, false, 1023, 1024},
      {"interlaced field", 1125, true, false, false, 22, 44},
      {"interlaced field with writeback", 1125, true, false, true, 22, 0},
      {"interlaced through the OPP unit", 1125, true, true, false, 44, 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::validated({dmlfix::plane_pipe(1920, 1080, 2200, c.vtotal, 148.5)});
    orv::dml_vba_vars& v = lib->vba;
    v.Interlace[0] = c.interlace;
    v.ProgressiveToInterlaceUnitInOPP = c.p2i;
    if (c.writeback) {
      v.WritebackEnable[0] = true;
      v.WritebackLumaVTaps[0] = 4;
      v.WritebackDestinationWidth[0] = 1920;
      v.WritebackDestinationHeight[0] = 1080;
      v.WritebackSourceHeight[0] = 1080;
      v.WritebackVRatio[0] = 1;
      v.WritebackLatency = 200;
    }
    orv::dml31_ms_sizing(lib.get());
    for (uint32_t i = 0; i < kStates; ++i)
      for (uint32_t j = 0; j < 2; ++j) {
        EXPECT_EQ(v.MaximumVStartupAllStates[i][j][0], c.dcn31) << i << j;
        EXPECT_EQ(v.MaxMaxVStartup[i][j], c.dcn31) << i << j;
      }
    orv::dml30_ms_sizing(lib.get());
    if (c.dcn30 > 0)
      EXPECT_EQ(v.MaximumVStartupAllStates[0][0][0], c.dcn30);
    else
      EXPECT_LT(v.MaximumVStartupAllStates[0][0][0], 44 - 10);
  }
}

// A 2160p plane runs 2:1 ODM combine (two DPPs) in state 0 and one DPP from
// state 1 on, so each state's deep-sleep DCFCLK must come from its own pipes.
TEST(Dml31MsSizing, deep_sleep_dcfclk_uses_the_pipes_of_its_own_state) {
  auto lib = ms31::validated({dmlfix::pipe_2160p60()});
  orv::dml_vba_vars& v = lib->vba;
  ASSERT_EQ(v.NoOfDPP[0][0][0], 2u);
  ASSERT_EQ(v.NoOfDPP[1][0][0], 1u);
  double dcn31[kStates][2];
  for (uint32_t i = 0; i < kStates; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      double sw_y[orv::DML_MAX_PLANES] = {static_cast<double>(v.SwathWidthYPerState[i][j][0])};
      double sw_c[orv::DML_MAX_PLANES] = {static_cast<double>(v.SwathWidthCAllStates[i][j][0])};
      double expected = 0;
      orv::dml31_calculate_dcfclk_deep_sleep(
          lib.get(), 1, v.BytePerPixelY, v.BytePerPixelC, v.VRatio, v.VRatioChroma, sw_y, sw_c,
          v.NoOfDPP[i][j], v.HRatio, v.HRatioChroma, v.PixelClock, v.PSCL_FACTOR,
          v.PSCL_FACTOR_CHROMA, v.RequiredDPPCLK[i][j], v.ReadBandwidthLuma,
          v.ReadBandwidthChroma, 64, &expected);
      dcn31[i][j] = v.ProjectedDCFCLKDeepSleepAllStates[i][j];
      EXPECT_DOUBLE_EQ(dcn31[i][j], expected) << i << j;
    }
  }
  EXPECT_NE(dcn31[0][0], dcn31[1][0]);
  // The DCN 3.0 deep-sleep rule gives other clocks.
  orv::dml30_ms_sizing(lib.get());
  EXPECT_NE(v.ProjectedDCFCLKDeepSleepAllStates[0][0], dcn31[0][0]);
}

// DCN 3.1 rounds the DET up to whole 64 KB segments (164 KB: 192 KB) and
// sizes the page-table rows of a linear surface over whole rows of its
// pitch.
TEST(Dml31MsSizing, det_and_linear_page_table_rows_follow_the_dcn31_rules) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  v.SurfaceTiling[0] = 0;
  v.PitchY[0] = 2048;
  resize(lib.get());
  orv::dml31_ms_sizing(lib.get());
  double dpte31[kStates];
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(v.DETBufferSizeYAllStates[i][0][0], 192 * 1024) << i;
    EXPECT_EQ(v.DETBufferSizeCAllStates[i][0][0], 0) << i;
    dpte31[i] = v.DPTEBytesPerRowAllStates[i][0][0];
    EXPECT_GT(dpte31[i], 0) << i;
  }
  orv::dml30_ms_sizing(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(v.DETBufferSizeYAllStates[i][0][0], 164 * 1024) << i;
    EXPECT_NE(v.DPTEBytesPerRowAllStates[i][0][0], dpte31[i]) << i;
  }
}

// The single-DPP configuration and the per-state sizing leave their swaths
// and DET in the this-state and per-state fields only.
TEST(Dml31MsSizing, mode_support_leaves_the_configurations_swaths_and_det) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.SwathHeightY[0] = 3;
  v.SwathHeightC[0] = 5;
  v.DETBufferSizeY[0] = 7;
  v.DETBufferSizeC[0] = 9;
  v.SwathWidthLumaUB[0] = 11;
  v.SwathWidthChromaUB[0] = 13;
  v.SwathWidthY[0] = 15;
  v.SwathWidthC[0] = 17;
  orv::dml31_mode_support(lib.get());
  EXPECT_TRUE(v.ModeIsSupported);
  EXPECT_TRUE(v.SingleDPPViewportSizeSupportPerPlane[0]);
  EXPECT_EQ(v.SwathHeightY[0], 3u);
  EXPECT_EQ(v.SwathHeightC[0], 5u);
  EXPECT_EQ(v.DETBufferSizeY[0], 7u);
  EXPECT_EQ(v.DETBufferSizeC[0], 9u);
  EXPECT_EQ(v.SwathWidthLumaUB[0], 11u);
  EXPECT_EQ(v.SwathWidthChromaUB[0], 13u);
  EXPECT_EQ(v.SwathWidthY[0], 15);
  EXPECT_EQ(v.SwathWidthC[0], 17);
  // DCN 3.0 writes them.
  orv::dml30_mode_support(lib.get());
  EXPECT_NE(v.SwathHeightY[0], 3u);
  EXPECT_NE(v.DETBufferSizeY[0], 7u);
}

// A viewport whose smallest swaths do not fit half the DET fails its state.
// DCN 3.1 compares with half the rounded-up DET: 96 KB of 164 KB.
TEST(Dml31MsSizing, viewport_size_fails_when_the_smallest_swaths_exceed_half_the_det) {
  const struct {
    uint32_t det_kbytes;
    bool dcn31_fits, dcn30_fits;
  } cases[] = {{164, true, false}, {128, false, false}, {256, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.det_kbytes);
    // 32 bpp, 5760 pixels wide: swaths of at least 4 lines of 5760 x 4
    // bytes, 90 KB.
    auto lib = ms31::validated({dmlfix::plane_pipe(5760, 1080, 6000, 1125, 405)});
    orv::dml_vba_vars& v = lib->vba;
    v.DETBufferSizeInKByte = c.det_kbytes;
    v.ODMCombinePolicy = 1;  // never combine: one DPP per plane
    v.WhenToDoMPCCombine = 3;
    resize(lib.get());
    orv::dml31_ms_sizing(lib.get());
    EXPECT_EQ(v.ViewportSizeSupportByVariant[1][0], c.dcn31_fits);
    orv::dml30_ms_sizing(lib.get());
    EXPECT_EQ(v.ViewportSizeSupportByVariant[1][0], c.dcn30_fits);
  }
}

}  // namespace ms31sizing
