// DCN 3.1 mode support, the watermarks of every state and variant after its
// unbounded-requesting decision and compressed-buffer size.  A 1792 KB
// return buffer; the 164 KB DET counts as three 64 KB segments (192 KB).
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"
#include "tests/dml31_ms/rig.h"

namespace ms31wm {

using ms31::kStates;

constexpr uint32_t kLast = kStates - 1;

TEST(Dml31MsWatermarks, unbounded_requesting_and_compressed_buffer_of_the_state) {
  const struct {
    const char* what;
    uint32_t policy;
    int32_t output;
    int32_t odm_policy;  // 2: 2:1 ODM combine, two DPPs
    uint32_t dpps;       // variant 1: a spare pipe splits a bounded plane
    bool unbounded;
    int32_t kbytes;  // 1792 - 192, or 1792 - 6 x 192
  } cases[] = {
      {"one DPP without chroma", 0, orv::DML_OUTPUT_DP, 0, 1, true, 1600},
      {"two DPPs", 0, orv::DML_OUTPUT_DP, 2, 2, false, 640},
      {"embedded DisplayPort only, on DisplayPort", 1, orv::DML_OUTPUT_DP, 0, 2, false, 640},
      {"embedded DisplayPort only, on embedded DisplayPort", 1, orv::DML_OUTPUT_EDP, 0, 1, true,
       1600},
      {"disabled", 2, orv::DML_OUTPUT_DP, 0, 2, false, 640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ConfigReturnBufferSizeInKByte = 1792;
    v.UseUnboundedRequesting = c.policy;
    v.Output[0] = c.output;
    v.ODMCombinePolicy = c.odm_policy;
    orv::dml31_mode_support(lib.get());
    EXPECT_EQ(v.TotalNumberOfActiveDPP[kLast][1], c.dpps);
    EXPECT_EQ(v.UnboundedRequestEnabledThisState, c.unbounded);
    EXPECT_EQ(v.CompressedBufferSizeInkByteThisState, c.kbytes);
    EXPECT_TRUE(v.ModeIsSupported);
  }
}

// DET buffers that take all of the return buffer or more leave no
// compressed buffer: its size is 0, never negative.
TEST(Dml31MsWatermarks, dets_past_the_return_buffer_leave_no_compressed_buffer) {
  for (uint32_t kbytes : {1000u, 1152u, 0u}) {
    SCOPED_TRACE(kbytes);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ConfigReturnBufferSizeInKByte = kbytes;  // six 192 KB DETs need 1152
    v.UseUnboundedRequesting = 2;
    orv::dml31_mode_support(lib.get());
    EXPECT_FALSE(v.UnboundedRequestEnabledThisState);
    EXPECT_EQ(v.CompressedBufferSizeInkByteThisState, 0);
  }
}

// A plane with a chroma plane never runs unbounded.
TEST(Dml31MsWatermarks, a_chroma_plane_turns_unbounded_requesting_off) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.ConfigReturnBufferSizeInKByte = 1792;
  v.SourcePixelFormat[0] = orv::DML_SRC_420_8;
  v.ViewportWidthChroma[0] = 960;
  v.ViewportHeightChroma[0] = 540;
  v.SurfaceWidthC[0] = 960;
  v.SurfaceHeightC[0] = 540;
  v.PitchC[0] = 960;
  v.VRatioChroma[0] = 0.5;
  v.HRatioChroma[0] = 0.5;
  v.VTAPsChroma[0] = 2;
  v.HTAPsChroma[0] = 2;
  v.WhenToDoMPCCombine = 3;  // never split: one DPP in both variants
  orv::dml31_mode_support(lib.get());
  EXPECT_EQ(v.TotalNumberOfActiveDPP[kLast][1], 1u);
  EXPECT_FALSE(v.UnboundedRequestEnabledThisState);
  EXPECT_EQ(v.CompressedBufferSizeInkByteThisState, 640);
}

// The compressed buffer adds to the luma DET of an unbounded plane, which
// then hides a 500 us DRAM clock change in active time; the DET alone
// does not.
TEST(Dml31MsWatermarks, the_compressed_buffer_reaches_the_dram_clock_change_check) {
  uint32_t support[2][kStates];
  for (uint32_t policy : {0u, 2u}) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ConfigReturnBufferSizeInKByte = 1792;
    v.UseUnboundedRequesting = policy;
    v.DRAMClockChangeLatency = 500;
    orv::dml31_mode_support(lib.get());
    for (uint32_t i = 0; i < kStates; ++i) support[policy / 2][i] = v.DRAMClockChangeSupport[i][0];
  }
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(support[0][i], orv::DML30_DRAM_CLOCK_CHANGE_VACTIVE) << i;
    EXPECT_NE(support[1][i], orv::DML30_DRAM_CLOCK_CHANGE_VACTIVE) << i;
  }
}

// The watermarks take the SoC's DRAM clock-change latency (the DCN 3.0
// final latency is not read) and the prefetch mode the search ended with;
// the DRAM clock change does not decide the verdict.
TEST(Dml31MsWatermarks, latency_and_prefetch_mode_of_the_watermarks) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.FinalDRAMClockChangeLatency = 1e6;
  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = 3;
  orv::dml31_mode_support(lib.get());
  EXPECT_DOUBLE_EQ(v.UrgentWatermark, v.UrgLatency[kLast] + v.ExtraLatency);
  EXPECT_DOUBLE_EQ(v.DRAMClockChangeWatermark, 404 + v.UrgentWatermark);
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(v.PrefetchMode[i][0], 2u) << i;
    EXPECT_EQ(v.DRAMClockChangeSupport[i][0], orv::DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED) << i;
    EXPECT_TRUE(v.ModeSupport[i][0]) << i;
  }
  EXPECT_EQ(v.VoltageLevel, 0u);
}

}  // namespace ms31wm
