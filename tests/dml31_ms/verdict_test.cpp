// DCN 3.1 mode support: whole runs, the verdict with link capacity and the
// whole-run flags, and the choice of the lowest supported state.
#include "tests/dml31_ms/rig.h"

namespace ms31verdict {

using ms31::kStates;

TEST(Dml31MsRun, one_1080p_plane_is_supported_at_the_lowest_state) {
  // 99 cannot be a valid level with five states, so a level the rig never wrote would not pass for
  // state 0.
  uint32_t level = 99;
  auto lib = ms31::baseline(&level);
  EXPECT_EQ(level, 0u);
  EXPECT_TRUE(lib->vba.ModeIsSupported);
  EXPECT_EQ(lib->vba.VoltageLevel, 0u);
  // The DPP count handed out must be that of the chosen state, 0, in the variant the verdict
  // picked, which maxMpcComb holds.
  EXPECT_EQ(lib->vba.DPPPerPlane[0], lib->vba.NoOfDPP[0][lib->vba.maxMpcComb][0]);
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_TRUE(lib->vba.LinkCapacitySupport[i]) << i;
}

TEST(Dml31MsRun, an_empty_configuration_runs_to_the_end) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  // With no plane to object, each check has to end at its passing value: true for the support
  // flags, false for the depth flag, which names a failure.
  v.NumberOfActivePlanes = 0;
  orv::dml31_mode_support(lib.get());
  EXPECT_TRUE(v.ScaleRatioAndTapsSupport);
  EXPECT_TRUE(v.SourceFormatPixelAndScanSupport);
  EXPECT_TRUE(v.PitchSupport);
  EXPECT_FALSE(v.NonsupportedDSCInputBPC);
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_TRUE(v.LinkCapacitySupport[i]) << i;
}

// Every flag of the 1080p baseline holds; fail is applied to state 2,
// variant 1, and must fail exactly the entries it names.
struct Breaker {
  const char* what;
  // The callback gets the state and variant to break but uses only the indices its flag has, which
  // is why the two fields below tell how far the failure spreads.
  void (*fail)(orv::dml_vba_vars& v, uint32_t i, uint32_t j);
  // Set when the flag has no variant index, so both variants of a failing state are lost.
  bool whole_state;
  // Set when the flag has no state index either, so one write fails the whole table; such entries
  // also set whole_state.
  bool everywhere;
};

// A new verdict flag needs an entry here, with its reach given by its indices. The DSC unit and
// DSC input depth flags name a failure, so they are broken by setting them to true where the
// others are cleared.
const Breaker kBreakers[] = {
    {"viewport size", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.ViewportSizeSupportByVariant[i][j] = false; }, false, false},
    {"link capacity", [](orv::dml_vba_vars& v, uint32_t i, uint32_t) { v.LinkCapacitySupport[i] = false; }, true, false},
    {"4:1 ODM", [](orv::dml_vba_vars& v, uint32_t i, uint32_t) { v.ODMCombine4To1SupportCheckOK[i] = false; }, true, false},
    {"DSC units", [](orv::dml_vba_vars& v, uint32_t i, uint32_t) { v.NotEnoughDSCUnits[i] = true; }, true, false},
    {"re-ordering buffer", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.ROBSupportByVariant[i][j] = false; }, false, false},
    {"DISPCLK and DPPCLK", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.DISPCLK_DPPCLK_Support[i][j] = false; }, false, false},
    {"pipes", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.TotalAvailablePipesSupport[i][j] = false; }, false, false},
    {"writeback latency", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.WritebackLatencySupport = false; }, true, true},
    {"writeback scaling", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.WritebackScaleRatioAndTapsSupport = false; }, true, true},
    {"pitch", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.PitchSupport = false; }, true, true},
    {"scale ratio", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.ScaleRatioAndTapsSupport = false; }, true, true},
    {"format and scan", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.SourceFormatPixelAndScanSupport = false; }, true, true},
    {"prefetch", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.PrefetchSupported[i][j] = false; }, false, false},
    {"dynamic metadata", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.DynamicMetadataSupported[i][j] = false; }, false, false},
    {"active bandwidth", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.TotalVerticalActiveBandwidthSupportByVariant[i][j] = false; }, false, false},
    {"prefetch ratio", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.VRatioInPrefetchSupported[i][j] = false; }, false, false},
    {"PTE buffer", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.PTEBufferSizeNotExceeded[i][j] = false; }, false, false},
    {"DSC input depth", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.NonsupportedDSCInputBPC = true; }, true, true},
};

TEST(Dml31MsVerdict, every_flag_fails_its_state_and_variant_only) {
  for (const Breaker& b : kBreakers) {
    SCOPED_TRACE(b.what);
    // A fresh baseline for each entry keeps the flag broken by one from adding to the failures of
    // the next.
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    b.fail(v, 2, 1);
    // These four arguments are the passing set. The second reports a viewport larger than its
    // surface, so it passes when false, unlike the other three.
    orv::dml31_ms_verdict(lib.get(), true, false, true, true);
    for (uint32_t i = 0; i < kStates; ++i)
      for (uint32_t j = 0; j < 2; ++j) {
        // Of the ten entries, the viewport size hits only state 2 variant 1, link capacity hits
        // both variants of state 2, and pitch hits all ten.
        const bool hit = (b.everywhere || i == 2) && (b.whole_state || j == 1);
        EXPECT_EQ(v.ModeSupport[i][j], !hit) << "state " << i << " variant " << j;
      }
  }
}

TEST(Dml31MsVerdict, the_display_io_check_is_not_read) {
  auto lib = ms31::baseline();
  // The flag is cleared in every state, so a verdict that read it would find no supported state
  // and could not report level 0.
  for (uint32_t i = 0; i < kStates; ++i) lib->vba.DIOSupport[i] = false;
  orv::dml31_ms_verdict(lib.get(), true, false, true, true);
  EXPECT_TRUE(lib->vba.ModeIsSupported);
  EXPECT_EQ(lib->vba.VoltageLevel, 0u);
}

TEST(Dml31MsVerdict, whole_run_verdicts_fail_every_state) {
  // writeback units, viewport inside surface, output flags, output width.
  const bool cases[][4] = {{false, false, true, true},
                           {true, true, true, true},
                           {true, false, false, true},
                           {true, false, true, false}};
  // Each row departs from the passing set (true, false, true, true) in exactly one argument, so
  // every whole-run verdict is shown to be enough on its own to fail all states.
  for (const auto& c : cases) {
    auto lib = ms31::baseline();
    orv::dml31_ms_verdict(lib.get(), c[0], c[1], c[2], c[3]);
    for (uint32_t i = 0; i < kStates; ++i)
      EXPECT_FALSE(lib->vba.ModeSupport[i][0] || lib->vba.ModeSupport[i][1]);
    EXPECT_FALSE(lib->vba.ModeIsSupported);
    EXPECT_EQ(lib->vba.VoltageLevel, kStates);
    // The baseline run left the DPP count of a supported state here; a failed verdict must replace
    // it with 0 so that no stale count survives.
    EXPECT_EQ(lib->vba.DPPPerPlane[0], 0u);
  }
}

TEST(Dml31MsVerdict, a_state_failing_only_its_link_gives_way_to_the_next) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.LinkCapacitySupport[0] = false;
  v.LinkCapacitySupport[1] = false;
  v.LinkCapacitySupport[2] = false;
  orv::dml31_ms_verdict(lib.get(), true, false, true, true);
  EXPECT_EQ(v.VoltageLevel, 3u);
  EXPECT_TRUE(v.ModeIsSupported);
  // The clocks have to follow the chosen state 3, not the state 0 that the baseline run had
  // picked. DCFCLK also depends on the variant, hence the second index, while SOCCLK depends on
  // the state alone.
  EXPECT_EQ(v.DCFCLK, v.DCFCLKState[3][v.maxMpcComb]);
  EXPECT_EQ(v.SOCCLK, v.SOCCLKPerState[3]);
}

}  // namespace ms31verdict

namespace ms31verdict {

// The stage tests check these two flags as the return value of link capacity. Here the inputs are
// set before a whole run, so the value must also reach the verdict and fail all states: first
// 4:2:0 interlaced through the unit, then 4:2:2 DSC without native support.
TEST(Dml31MsRun, a_whole_run_output_flag_fails_every_state) {
  for (int c = 0; c < 2; ++c) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    if (c == 0) {
      v.OutputFormat[0] = 1;
      v.Interlace[0] = true;
      v.ProgressiveToInterlaceUnitInOPP = true;
    } else {
      v.OutputFormat[0] = 2;
      v.DSCEnable[0] = true;
      v.DSC422NativeSupport = false;
    }
    orv::dml31_mode_support(lib.get());
    EXPECT_FALSE(v.ModeIsSupported) << c;
    EXPECT_EQ(v.VoltageLevel, kStates) << c;
  }
}

}  // namespace ms31verdict

namespace ms31verdict {

TEST(Dml31MsVerdict, immediate_flip_counts_only_with_host_vm_or_when_required) {
  // Requirement 1 makes a missing flip fatal, while 0 and 2 tolerate it as long as host VM is off.
  // With host VM on, the last row fails even though its requirement is 0.
  const struct {
    bool hostvm;
    uint32_t requirement;
    bool supported;
  } cases[] = {{false, 0, true}, {false, 2, true}, {false, 1, false}, {true, 0, false}};
  for (const auto& c : cases) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    // Only the verdict runs after this change, so host VM cannot alter the results of the earlier
    // stages, and the flip rule alone explains the outcome.
    v.HostVMEnable = c.hostvm;
    v.ImmediateFlipRequirement[0] = c.requirement;
    // Flip support is taken away from variant 0 only; variant 1 keeps it and acts as the control
    // that must stay supported in every row.
    for (uint32_t i = 0; i < kStates; ++i) v.ImmediateFlipSupportedForState[i][0] = false;
    orv::dml31_ms_verdict(lib.get(), true, false, true, true);
    SCOPED_TRACE(c.requirement);
    EXPECT_EQ(v.ModeSupport[0][0], c.supported);
    EXPECT_TRUE(v.ModeSupport[0][1]);
  }
}

TEST(Dml31MsLinkCapacity, planes_past_the_active_count_set_no_whole_run_flag) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  // Slot 1 owns its timing and holds the full failing combination of DisplayPort, 4:2:0 and
  // interlacing through the unit, so the active count is the one thing that keeps it from being
  // judged.
  v.BlendingAndTiming[1] = 1;
  v.Output[1] = 0;
  v.OutputFormat[1] = 1;
  v.Interlace[1] = true;
  v.ProgressiveToInterlaceUnitInOPP = true;
  EXPECT_TRUE(orv::dml31_ms_link_capacity(lib.get()));
  // Raising the count to 2 changes nothing else and turns the result to false, which proves that
  // the settings in slot 1 really were a failing set.
  v.NumberOfActivePlanes = 2;
  EXPECT_FALSE(orv::dml31_ms_link_capacity(lib.get()));
}

}  // namespace ms31verdict
