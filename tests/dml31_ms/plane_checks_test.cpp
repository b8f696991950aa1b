// DCN 3.1 mode support: the DSC input depth against the IP's largest depth,
// the luma-only viewport check, and link capacity with the whole-run output
// flags.
#include "tests/dml31_ms/rig.h"

namespace ms31planes {

using ms31::kStates;

// A depth passes only if it is 8, 10 or 12 and does not exceed the IP's maximum. So 11 and 6 fail
// under a maximum of 12, 14 fails even under 16, and 12 fails under 10. DSC is switched off in
// every row to show that the check does not depend on it.
TEST(Dml31MsPlaneChecks, dsc_input_depth_is_bounded_by_the_ip_even_without_dsc) {
  const struct {
    uint32_t max, bpc;
    bool fails;
  } cases[] = {{10, 12, true}, {10, 10, false}, {10, 8, false}, {12, 12, false},
               {12, 11, true}, {12, 6, true},   {16, 14, true}};
  for (const auto& c : cases) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.DSCEnable[0] = false;
    v.MaximumDSCBitsPerComponent = c.max;
    v.DSCInputBitPerComponent[0] = c.bpc;
    orv::dml31_ms_dsc_input_check(lib.get());
    EXPECT_EQ(v.NonsupportedDSCInputBPC, c.fails) << c.max << " " << c.bpc;
  }
}

TEST(Dml31MsPlaneChecks, a_second_plane_with_a_bad_depth_fails_the_configuration) {
  auto lib = ms31::validated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  v.DSCInputBitPerComponent[1] = 14;
  orv::dml31_ms_dsc_input_check(lib.get());
  EXPECT_TRUE(v.NonsupportedDSCInputBPC);
  // The bad depth stays in slot 1, now past the active count. The second call must skip it and
  // also recompute the flag, not keep the true left by the first call.
  v.NumberOfActivePlanes = 1;
  orv::dml31_ms_dsc_input_check(lib.get());
  EXPECT_FALSE(v.NonsupportedDSCInputBPC);
}

TEST(Dml31MsPlaneChecks, only_the_luma_viewport_is_compared_with_its_surface) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.SourcePixelFormat[0] = 5;  // 4:2:0, two planes
  v.SurfaceWidthY[0] = 1920;
  v.SurfaceHeightY[0] = 1080;
  v.ViewportWidth[0] = 1920;
  v.ViewportHeight[0] = 1080;
  // The 960 x 540 chroma viewport is far larger than this chroma surface, so a chroma comparison
  // would make the first expectation fail. The luma viewport exactly fills its surface, which is
  // allowed.
  v.SurfaceWidthC[0] = 100;
  v.SurfaceHeightC[0] = 100;
  v.ViewportWidthChroma[0] = 960;
  v.ViewportHeightChroma[0] = 540;
  EXPECT_FALSE(orv::dml31_ms_viewport_exceeds_surface(lib.get()));
  v.ViewportWidth[0] = 1921;
  EXPECT_TRUE(orv::dml31_ms_viewport_exceeds_surface(lib.get()));
  // The width goes back to its passing value so that the height, one line too tall, is the sole
  // cause of the last failure.
  v.ViewportWidth[0] = 1920;
  v.ViewportHeight[0] = 1081;
  EXPECT_TRUE(orv::dml31_ms_viewport_exceeds_surface(lib.get()));
}

TEST(Dml31MsLinkCapacity, an_owning_output_without_bpp_fails_its_state_only) {
  // Output types: DisplayPort, HDMI, embedded DisplayPort fail; others not.
  const struct {
    int32_t type;
    bool counts;
  } cases[] = {{0, true}, {1, true}, {3, true}, {2, false}, {4, false}};
  for (const auto& c : cases) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.Output[0] = c.type;
    for (uint32_t i = 0; i < kStates; ++i) v.OutputBppPerState[i][0] = 24;
    // Only state 1 loses its bpp. The other states keep 24, so a failure that spread beyond its
    // own state would show.
    v.OutputBppPerState[1][0] = 0;
    // Missing bpp is reported through the per-state flags only; the return value covers the
    // whole-run output flags and stays true here.
    EXPECT_TRUE(orv::dml31_ms_link_capacity(lib.get()));
    for (uint32_t i = 0; i < kStates; ++i)
      EXPECT_EQ(v.LinkCapacitySupport[i], !(c.counts && i == 1)) << c.type << " state " << i;
  }
}

TEST(Dml31MsLinkCapacity, a_plane_on_another_planes_timing_is_not_checked) {
  auto lib = ms31::validated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  for (uint32_t i = 0; i < kStates; ++i) {
    v.OutputBppPerState[i][0] = 24;
    v.OutputBppPerState[i][1] = 0;
  }
  v.Output[1] = 0;
  // A plane owns its timing when its entry holds its own index. Plane 1 points at plane 0, so its
  // missing bpp is passed over until the entry is changed to 1, after which it fails every state.
  v.BlendingAndTiming[0] = 0;
  v.BlendingAndTiming[1] = 0;
  orv::dml31_ms_link_capacity(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_TRUE(v.LinkCapacitySupport[i]) << i;
  v.BlendingAndTiming[1] = 1;
  orv::dml31_ms_link_capacity(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_FALSE(v.LinkCapacitySupport[i]) << i;
}

// An interlaced stream fails only when 4:2:0, interlacing, the interlace unit and a DisplayPort,
// HDMI or eDP output come together, and 4:2:2 only with DSC on and no native support. The passing
// rows after each group of failures remove one of these conditions, which shows that every one is
// needed.
TEST(Dml31MsLinkCapacity, whole_run_output_flags) {
  const struct {
    const char* what;
    int32_t type, format;
    bool interlace, p2i, dsc, dsc422;
    bool ok;
  } cases[] = {
      {"4:2:0 interlaced through the unit", 0, 1, true, true, false, false, false},
      {"4:2:0 interlaced on HDMI", 1, 1, true, true, false, false, false},
      {"4:2:0 interlaced on eDP", 3, 1, true, true, false, false, false},
      {"4:2:0 interlaced without the unit", 0, 1, true, false, false, false, true},
      {"4:2:0 progressive", 0, 1, false, true, false, false, true},
      {"4:4:4 interlaced", 0, 0, true, true, false, false, true},
      {"4:2:0 interlaced, writeback output", 2, 1, true, true, false, false, true},
      {"native 4:2:2 DSC unsupported", 0, 2, false, false, true, false, false},
      {"native 4:2:2 DSC supported", 0, 2, false, false, true, true, true},
      {"native 4:2:2 without DSC", 0, 2, false, false, false, false, true},
      {"4:4:4 DSC without native 4:2:2", 0, 0, false, false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.Output[0] = c.type;
    v.OutputFormat[0] = c.format;
    v.Interlace[0] = c.interlace;
    v.ProgressiveToInterlaceUnitInOPP = c.p2i;
    v.DSCEnable[0] = c.dsc;
    v.DSC422NativeSupport = c.dsc422;
    EXPECT_EQ(orv::dml31_ms_link_capacity(lib.get()), c.ok);
    // A plane that does not own its timing never sets them.
    v.BlendingAndTiming[0] = 1;
    EXPECT_TRUE(orv::dml31_ms_link_capacity(lib.get()));
  }
}

}  // namespace ms31planes
