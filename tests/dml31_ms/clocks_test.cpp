// DCN 3.1 mode support: the swath limit of tiled RGBE with alpha, ODM
// combine only on DisplayPort and eDP with the output width limits, and the
// variant-1 split held back by unbounded requesting.
#include "tests/dml31_ms/rig.h"

namespace ms31clocks {

using ms31::kStates;

// The rows vary one input at a time around the 3840 case: scan 1 lowers RGBE with alpha to 2880,
// tiling 0 raises it to 8192, and the tiled formats 0 and 5 keep 5760 under scan 0. Format 5 has a
// chroma element of 2 bytes and gets half the luma width for chroma, 2880 of 5760; format 0 has no
// chroma plane and must report 0.
TEST(Dml31MsClocks, tiled_rgbe_with_alpha_has_a_3840_swath_limit_when_scanned_horizontally) {
  const struct {
    int32_t format, tiling;
    uint32_t scan;
    double chroma_bpp;
    double luma, chroma;
  } cases[] = {
      {10, 1, 0, 1, 3840, 3840}, {10, 1, 1, 1, 2880, 2880}, {10, 0, 0, 1, 8192, 8192},
      {0, 1, 0, 0, 5760, 0},     {5, 1, 0, 2, 5760, 2880},  {5, 1, 1, 2, 2880, 1440},
  };
  for (const auto& c : cases) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[0] = c.format;
    v.SurfaceTiling[0] = c.tiling;
    v.SourceScan[0] = c.scan;
    v.BytePerPixelC[0] = c.chroma_bpp;
    // The format is switched after the pipe was loaded, so the chroma ratios and taps left by the
    // loaded format have to be replaced by hand for the rows that have a chroma plane.
    v.HRatioChroma[0] = 1;
    v.VRatioChroma[0] = 1;
    v.HTAPsChroma[0] = 1;
    v.VTAPsChroma[0] = 1;
    v.LineBufferSize = 1e9;  // the line buffer never limits here
    orv::dml31_ms_clocks_and_pipes(lib.get(), nullptr);
    EXPECT_EQ(v.MaximumSwathWidthLuma[0], c.luma) << c.format << " " << c.scan;
    EXPECT_EQ(v.MaximumSwathWidthChroma[0], c.chroma) << c.format << " " << c.scan;
    // DCN 3.0 keeps 5760 for the horizontally scanned RGBE plane.
    if (c.format == 10 && c.tiling == 1 && c.scan == 0) {
      // This run overwrites the swath limits in the same record, so it has to come after both DCN
      // 3.1 expectations.
      orv::dml30_ms_clocks_and_pipes(lib.get());
      EXPECT_EQ(v.MaximumSwathWidthLuma[0], 5760);
    }
  }
}

struct OdmCase {
  const char* what;
  // Output 0 is DisplayPort, 1 HDMI and 3 eDP; policy 1 forbids combining, 2 forces 2:1 and 3
  // forces 4:1; format 1 is 4:2:0.
  int32_t output, policy, format;
  uint32_t hactive;
  // 0 stands for no combine, 1 for 2:1 and 2 for 4:1.
  uint32_t odm;  // expected in every state
  bool width_ok;
};

// The edges fit whole-number division against 4096. A 4:2:0 DisplayPort stream stays at 2:1 for
// 8193 / 2 = 4096, moves to 4:1 at 8194 / 2 = 4097 even though the policy asks for 2:1, and fails
// at 16388 / 4 = 4097. HDMI ignores the forced policies, so its 4:2:0 limit stays at 4096 for the
// undivided width.
TEST(Dml31MsClocks, odm_by_output_policy_and_width) {
  const OdmCase cases[] = {
      {"HDMI wide, forced 2:1", 1, 2, 0, 5000, 0, true},
      {"HDMI wide, forced 4:1", 1, 3, 0, 5000, 0, true},
      {"HDMI 8193", 1, 0, 0, 8193, 0, true},
      {"HDMI 8194", 1, 0, 0, 8194, 0, false},
      {"DP never, 8193", 0, 1, 0, 8193, 0, true},
      {"DP never, 8194", 0, 1, 0, 8194, 0, false},
      {"DP forced 2:1", 0, 2, 0, 1920, 1, true},
      {"eDP forced 4:1", 3, 3, 0, 1920, 2, true},
      {"DP 4:2:0 8193", 0, 2, 1, 8193, 1, true},
      {"DP 4:2:0 8194", 0, 2, 1, 8194, 2, true},
      {"DP 4:2:0 16387", 0, 2, 1, 16387, 2, true},
      {"DP 4:2:0 16388", 0, 2, 1, 16388, 2, false},
      {"HDMI 4:2:0 4096", 1, 0, 1, 4096, 0, true},
      {"HDMI 4:2:0 4097", 1, 0, 1, 4097, 0, false},
  };
  for (const OdmCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.Output[0] = c.output;
    v.ODMCombinePolicy = c.policy;
    v.OutputFormat[0] = c.format;
    v.HActive[0] = c.hactive;
    v.DSCEnabled[0] = false;
    // The return value is the width verdict alone; the ODM mode is still written when the width
    // fails, as the rows with a false verdict check.
    EXPECT_EQ(orv::dml31_ms_clocks_and_pipes(lib.get(), nullptr), c.width_ok);
    for (uint32_t i = 0; i < kStates; ++i) EXPECT_EQ(v.ODMCombineEnablePerState[i][0], c.odm) << i;
  }
}

// 8194 is the first HDMI width the table above rejects. Here the stage's return value has to
// travel through the whole calculation into the verdict, where a level of kStates, one past the
// last state, means that no state was found.
TEST(Dml31MsClocks, an_output_width_failure_fails_the_whole_run) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.Output[0] = orv::DML_OUTPUT_HDMI;
  v.HActive[0] = 8194;
  orv::dml31_mode_support(lib.get());
  EXPECT_FALSE(v.ModeIsSupported);
  EXPECT_EQ(v.VoltageLevel, kStates);
}

TEST(Dml31MsClocks, no_chroma_flag_follows_the_formats) {
  // Only the second plane changes format, so a single plane with chroma (3, 4, 5 or 10) is enough
  // to clear the flag, even when it is not the first one. The flag starts out false, so a true
  // result must have been written by the stage.
  for (int32_t f : {0, 1, 2, 3, 4, 5, 8, 9, 10}) {
    auto lib = ms31::validated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()});
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[1] = f;
    bool no_chroma = false;
    orv::dml31_ms_clocks_and_pipes(lib.get(), &no_chroma);
    EXPECT_EQ(no_chroma, !(f == 3 || f == 4 || f == 5 || f == 10)) << f;
  }
}

// One plane on one DPP: variant 1 splits it only when unbounded requesting
// would not be on.
TEST(Dml31MsClocks, unbounded_requesting_keeps_a_single_dpp_alone) {
  // With setting 0 the plane stays on one DPP on either output, with 1 only on eDP, and with 2 it
  // is split. Format 5 has a chroma plane, which rules unbounded requesting out, so it is split
  // even under setting 0.
  const struct {
    uint32_t unbounded;
    int32_t format, output;
    uint32_t dpp_v1;
  } cases[] = {
      {0, 0, 0, 1}, {2, 0, 0, 2}, {0, 5, 0, 2}, {1, 0, 0, 2}, {1, 0, 3, 1}, {0, 0, 3, 1},
  };
  for (const auto& c : cases) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.UseUnboundedRequesting = c.unbounded;
    v.SourcePixelFormat[0] = c.format;
    v.Output[0] = c.output;
    v.WhenToDoMPCCombine = 0;
    orv::dml31_ms_clocks_and_pipes(lib.get(), nullptr);
    SCOPED_TRACE(testing::Message() << c.unbounded << " " << c.format << " " << c.output);
    // Variant 0 must manage with one DPP; otherwise two DPPs in variant 1 could come from the
    // clock load and would say nothing about the spare-pipe split.
    ASSERT_EQ(v.NoOfDPP[0][0][0], 1u);
    EXPECT_EQ(v.NoOfDPP[0][1][0], c.dpp_v1);
    EXPECT_EQ(v.MPCCombine[0][1][0], c.dpp_v1 == 2);
  }
}

// Setting 0 holds back the split of a lone plane in the table above. With two planes that
// exception must not apply, so variant 1 has to use more pipes than the one per plane of variant
// 0.
TEST(Dml31MsClocks, two_planes_still_take_spare_pipes) {
  auto lib = ms31::validated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  v.UseUnboundedRequesting = 0;
  orv::dml31_ms_clocks_and_pipes(lib.get(), nullptr);
  EXPECT_EQ(v.TotalNumberOfActiveDPP[0][0], 2u);
  EXPECT_GT(v.TotalNumberOfActiveDPP[0][1], 2u);
}

}  // namespace ms31clocks

namespace ms31clocks {

// The baseline has one active plane, so slot 1 lies past the count, and a chroma format there must
// not clear the flag the way it does when two planes are active.
TEST(Dml31MsClocks, a_chroma_format_past_the_active_planes_does_not_count) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.SourcePixelFormat[1] = 5;
  bool no_chroma = false;
  orv::dml31_ms_clocks_and_pipes(lib.get(), &no_chroma);
  EXPECT_TRUE(no_chroma);
}

}  // namespace ms31clocks
