// DCN 3.0 mode support, the verdict per state and variant and the choice of
// the lowest supported state, with its copy-out; and whole runs through the
// library's entry point.
#include "tests/dml30_ms/ms_rig.h"

namespace msverdict {

using msrig::kStates;

// Every flag of a 1080p baseline holds; fail is applied to state i, variant j.
struct Breaker {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything and get the
  // record, state and variant as arguments. A breaker ignores the indices that its flag does not
  // have.
  void (*fail)(orv::dml_vba_vars& v, uint32_t i, uint32_t j);
  bool whole_state;  // the flag has no variant: both variants fail
  // In this table a flag without a state has no variant either, so everywhere is set only together
  // with whole_state.
  bool everywhere;   // the flag has no state: every state fails
};

// One row for each flag that the verdict must honour without conditions. Most rows clear a flag,
// but the DSC unit and DSC input depth rows set theirs, because those two are true when something
// is wrong. Immediate flip has its own test, as it counts only under certain conditions.
const Breaker kBreakers[] = {
    {"scale ratio and taps", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.ScaleRatioAndTapsSupport = false; }, true, true},
    {"format and scan", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.SourceFormatPixelAndScanSupport = false; }, true, true},
    {"viewport size", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.ViewportSizeSupportByVariant[i][j] = false; }, false, false},
    {"display I/O", [](orv::dml_vba_vars& v, uint32_t i, uint32_t) { v.DIOSupport[i] = false; }, true, false},
    {"4:1 ODM", [](orv::dml_vba_vars& v, uint32_t i, uint32_t) { v.ODMCombine4To1SupportCheckOK[i] = false; }, true, false},
    {"DSC units", [](orv::dml_vba_vars& v, uint32_t i, uint32_t) { v.NotEnoughDSCUnits[i] = true; }, true, false},
    {"re-ordering buffer", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.ROBSupportByVariant[i][j] = false; }, false, false},
    {"DISPCLK and DPPCLK", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.DISPCLK_DPPCLK_Support[i][j] = false; }, false, false},
    {"pipes", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.TotalAvailablePipesSupport[i][j] = false; }, false, false},
    {"writeback latency", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.WritebackLatencySupport = false; }, true, true},
    {"writeback scaling", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.WritebackScaleRatioAndTapsSupport = false; }, true, true},
    {"pitch", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.PitchSupport = false; }, true, true},
    {"prefetch", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.PrefetchSupported[i][j] = false; }, false, false},
    {"dynamic metadata", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.DynamicMetadataSupported[i][j] = false; }, false, false},
    {"active bandwidth", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.TotalVerticalActiveBandwidthSupportByVariant[i][j] = false; }, false, false},
    {"prefetch ratio", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.VRatioInPrefetchSupported[i][j] = false; }, false, false},
    {"PTE buffer", [](orv::dml_vba_vars& v, uint32_t i, uint32_t j) { v.PTEBufferSizeNotExceeded[i][j] = false; }, false, false},
    {"DSC input depth", [](orv::dml_vba_vars& v, uint32_t, uint32_t) { v.NonsupportedDSCInputBPC = true; }, true, true},
};

// Starts from a record that supports the mode everywhere, breaks one flag and repeats only the
// verdict. Running the earlier stages again would recompute the flag and hide the change.
TEST(Dml30MsVerdict, every_flag_fails_its_state_and_variant_only) {
  for (const Breaker& b : kBreakers) {
    SCOPED_TRACE(b.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    // State 2 is neither the first nor the last, and the two indices differ, so swapped or shifted
    // indices would hit another entry.
    b.fail(v, 2, 1);
    // True and then false are the passing values of the two local verdicts, so only the broken
    // flag can fail a state.
    orv::dml30_ms_verdict(lib.get(), true, false);
    for (uint32_t i = 0; i < kStates; ++i) {
      for (uint32_t j = 0; j < 2; ++j) {
        // For example, the viewport flag fails entry [2][1] alone, display I/O fails [2][0] and
        // [2][1], and pitch fails both variants of all states.
        const bool hit = (b.everywhere || i == 2) && (b.whole_state || j == 1);
        EXPECT_EQ(v.ModeSupport[i][j], !hit) << "state " << i << " variant " << j;
      }
    }
  }
}

// The first pass gives false, false, so the first argument alone causes the failure. The second
// gives true, true, so the second argument alone does. The two have opposite senses.
TEST(Dml30MsVerdict, local_verdicts_of_the_earlier_stages_fail_every_state) {
  for (int c = 0; c < 2; ++c) {
    auto lib = msrig::baseline();
    orv::dml30_ms_verdict(lib.get(), c == 1, c == 1);
    for (uint32_t i = 0; i < kStates; ++i)
      EXPECT_FALSE(lib->vba.ModeSupport[i][0] || lib->vba.ModeSupport[i][1]) << c;
    EXPECT_EQ(lib->vba.VoltageLevel, kStates);
  }
}

TEST(Dml30MsVerdict, immediate_flip_counts_only_with_host_vm_or_when_required) {
  // A requirement of 1 makes a missing flip fatal, while 0 and 2 do not. Host VM makes it fatal
  // even with requirement 0.
  const struct {
    bool hostvm;
    uint32_t requirement;
    bool supported;
  } cases[] = {{false, 0, true}, {false, 2, true}, {false, 1, false}, {true, 0, false}};
  for (const auto& c : cases) {
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.HostVMEnable = c.hostvm;
    v.ImmediateFlipRequirement[0] = c.requirement;
    // Only variant 0 loses its flip support. Variant 1 keeps it and must stay supported in each
    // case, which shows that the flag is read per variant.
    for (uint32_t i = 0; i < kStates; ++i) v.ImmediateFlipSupportedForState[i][0] = false;
    orv::dml30_ms_verdict(lib.get(), true, false);
    SCOPED_TRACE(c.requirement);
    EXPECT_EQ(v.ModeSupport[0][0], c.supported);
    EXPECT_TRUE(v.ModeSupport[0][1]);
  }
}

// Which states support the mode, by variant, and what is chosen.
TEST(Dml30MsVerdict, the_lowest_supported_state_wins_and_prefers_spare_pipes) {
  const struct {
    const char* what;
    // The support wanted for each state, v0 for variant 0 and v1 for variant 1.
    bool v0[kStates], v1[kStates];
    uint32_t level, variant;
  } cases[] = {
      {"states 2 and 4", {0, 0, 1, 0, 1}, {0, 0, 1, 0, 1}, 2, 1},
      {"state 1 with spare pipes only", {0, 0, 0, 1, 1}, {0, 1, 0, 1, 1}, 1, 1},
      {"state 3 without spare pipes only", {0, 0, 0, 1, 1}, {0, 0, 0, 0, 0}, 3, 0},
      {"only the last state", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    for (uint32_t i = 0; i < kStates; ++i) {
      // All other flags hold in the baseline, so this one flag decides the entry and ModeSupport
      // follows the table.
      v.ROBSupportByVariant[i][0] = c.v0[i];
      v.ROBSupportByVariant[i][1] = c.v1[i];
      // Each state and variant gets its own number, so a copy from the wrong entry shows. State 1
      // with variant 1 must give a DCFCLK of 201 and a ReturnBW of 2001.
      v.DCFCLKState[i][0] = 100 + i;
      v.DCFCLKState[i][1] = 200 + i;
      v.ReturnBWPerState[i][0] = 1000 + i;
      v.ReturnBWPerState[i][1] = 2000 + i;
      // Variant 0 can flip in the even states and variant 1 in the odd ones. The baseline does not
      // require flips, so a false here is only copied out and does not fail the state.
      v.ImmediateFlipSupportedForState[i][0] = i % 2 == 0;
      v.ImmediateFlipSupportedForState[i][1] = i % 2 == 1;
      v.NoOfDPP[i][0][0] = 1;
      v.NoOfDPP[i][1][0] = 2;
      v.MPCCombine[i][0][0] = false;
      v.MPCCombine[i][1][0] = true;
    }
    orv::dml30_ms_verdict(lib.get(), true, false);
    EXPECT_EQ(v.VoltageLevel, c.level);
    EXPECT_TRUE(v.ModeIsSupported);
    // Where both variants of the chosen state are supported, as in the first row, variant 1 is
    // taken. Variant 0 is chosen only when variant 1 fails there.
    EXPECT_EQ(v.maxMpcComb, c.variant);
    EXPECT_EQ(v.DCFCLK, (c.variant ? 200 : 100) + c.level);
    EXPECT_EQ(v.ReturnBW, (c.variant ? 2000 : 1000) + c.level);
    // State 2 with variant 1 gives false, and state 1 with variant 1 gives true, matching the
    // pattern set above.
    EXPECT_EQ(v.ImmediateFlipSupport, (c.level % 2) == c.variant);
    EXPECT_EQ(v.DPPPerPlane[0], c.variant + 1);
    EXPECT_EQ(v.MPCCombineEnable[0], c.variant == 1);
    // These clocks depend on the state only, so the variant plays no part in the copy.
    EXPECT_EQ(v.DRAMSpeed, v.DRAMSpeedPerState[c.level]);
    EXPECT_EQ(v.FabricClock, v.FabricClockPerState[c.level]);
    EXPECT_EQ(v.SOCCLK, v.SOCCLKPerState[c.level]);
  }
}

// No state: the level is the state count and the copies are those of a
// state where nothing was computed, whatever an earlier run left.
TEST(Dml30MsVerdict, no_supported_state_reports_the_state_count_and_no_pipes) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.PitchSupport = false;
  // With no state supported the level is 5, and used as an index it would land on exactly these
  // entries. Copying them unchecked would report 2 pipes, a DCFCLK of 777 or a possible flip.
  v.NoOfDPP[kStates][1][0] = 2;
  v.DCFCLKState[kStates][0] = 777;
  v.ImmediateFlipSupportedForState[kStates][0] = true;
  orv::dml30_ms_verdict(lib.get(), true, false);
  EXPECT_EQ(v.VoltageLevel, kStates);
  EXPECT_FALSE(v.ModeIsSupported);
  // Variant 0 is reported although variant 1 is preferred elsewhere, because that preference needs
  // a supported state.
  EXPECT_EQ(v.maxMpcComb, 0u);
  EXPECT_EQ(v.DPPPerPlane[0], 0u);
  EXPECT_FALSE(v.MPCCombineEnable[0]);
  EXPECT_EQ(v.DCFCLK, 0);
  EXPECT_EQ(v.ReturnBW, 0);
  EXPECT_FALSE(v.ImmediateFlipSupport);
}

TEST(Dml30MsVerdict, whole_runs_choose_a_state_by_the_load) {
  // 99 is no possible level, so the first check also proves that the run wrote its result.
  uint32_t level = 99;
  auto one = msrig::validated({dmlfix::pipe_1080p60()}, &level);
  EXPECT_EQ(level, 0u);
  EXPECT_TRUE(one->vba.ModeIsSupported);
  EXPECT_EQ(one->vba.maxMpcComb, 1u);
  // Both variants work in state 0, so the one with the plane split over two pipes is chosen.
  EXPECT_EQ(one->vba.DPPPerPlane[0], 2u);
  // 560 is the full DCFCLK of state 0, as the minimum-DCFCLK mode is not switched on here.
  EXPECT_EQ(one->vba.DCFCLK, 560);
  EXPECT_EQ(one->vba.ReturnBW, one->vba.ReturnBWPerState[0][1]);

  // 4K60 needs 2:1 ODM in state 0 for its DISPCLK and is supported.
  auto uhd = msrig::validated({dmlfix::pipe_2160p60()}, &level);
  EXPECT_TRUE(uhd->vba.ModeIsSupported);
  // The indices are state and plane, not state and variant, and 1 stands for 2:1.
  EXPECT_EQ(uhd->vba.ODMCombineEnablePerState[0][0], 1u);

  // A viewport taller than its surface fails every state.
  orv::dml_pipe_params wide = dmlfix::pipe_1080p60();
  // One line short of the 1080 that the viewport needs, the smallest shortfall there can be.
  wide.pipe.src.surface_height_y = 1079;
  auto bad = msrig::validated({wide}, &level);
  EXPECT_EQ(level, msrig::kStates);
  EXPECT_FALSE(bad->vba.ModeIsSupported);
}

}  // namespace msverdict
