// DCN 3.0 mode support, the output side per state: DSC slices, the bits
// per pixel each link carries (DisplayPort tries 2700, 5400 and 8100 Mbit/s
// per lane in turn, less the 0.38 % down-spread), DSC and FEC need, display
// I/O support, the 4:1 ODM check, DSC engines and the DSC delay.
#include "tests/dml30_ms/ms_rig.h"

namespace msoutput {

using msrig::kStates;

// 1080p DisplayPort outputs of 4 lanes, the link choosing its bits per pixel.
std::unique_ptr<orv::display_mode_lib> outputs(uint32_t n) {
  std::vector<orv::dml_pipe_params> p(n, dmlfix::pipe_1080p60());
  auto lib = msrig::validated(msrig::own_timings(p));
  // The 0 is written after the validation, so the record still holds results for the fixture's own
  // setting. A test sees its effect once it runs dml30_ms_output_and_dsc again.
  for (uint32_t k = 0; k < n; ++k) lib->vba.ForcedOutputLinkBPP[k] = 0;
  return lib;
}

// The clocks stand on both sides of each limit: 340, 680, 1360 and 3200 still take the smaller
// count. Above that the expected counts match clock / 400 rounded up to a multiple of 4: 3201 /
// 400 is just over 8 and gives 12, 4801 / 400 is just over 12 and gives 16.
TEST(Dml30MsOutput, dsc_slices_by_back_end_clock) {
  const struct {
    double clock;
    uint32_t slices;
  } cases[] = {{340, 1}, {341, 2}, {680, 2}, {681, 4}, {1360, 4}, {1361, 8}, {3200, 8}, {3201, 12}, {4801, 16}};
  for (const auto& c : cases) {
    auto lib = outputs(2);
    orv::dml_vba_vars& v = lib->vba;
    v.PixelClockBackEnd[0] = c.clock;
    v.PixelClockBackEnd[1] = c.clock;
    // Plane 1 has the same clock but now shares the timing of plane 0, so its expected 0 slices
    // come from the sharing and not from the clock.
    v.BlendingAndTiming[1] = 0;
    orv::dml30_ms_output_and_dsc(lib.get());
    EXPECT_EQ(v.NumberOfDSCSlices[0], c.slices) << c.clock;
    EXPECT_EQ(v.NumberOfDSCSlices[1], 0u) << c.clock;
  }
}

// One output and its expected result in state 1. A forced value of 0 lets the link choose its
// bits; dsc_on is the request, dsc the outcome, and the two differ where the link turns DSC on by
// itself or where HDMI does not use it.
struct Link {
  const char* what;
  int32_t output;
  double lanes, clock, forced;
  bool dsc_on;
  double phy;
  double bpp;  // < 0: some DSC rate above 0
  bool dsc, fec, dio;
};

// Worked numbers for one DisplayPort lane, with 8 of 10 link bits carrying data: at 148.5 MHz the
// 2700 rate leaves about 14.5 bits, too few, and 5400 about 29, cut to 24. At 594 MHz even 8100
// leaves only about 10.9, so DSC comes on. HDMI at 594 has 3 x 600 x 8 / 594 = 24.2 bits and
// carries 24; a PHY clock of 540 leaves 21.8 and the result is 0.
TEST(Dml30MsOutput, link_bits_per_pixel_dsc_and_fec) {
  const Link cases[] = {
      // 2 lanes carry 29 bits at 2700 (24), 58 at 5400 (36): the first fit stands
      {"DP fits the lowest rate", 0, 2, 148.5, 0, false, 810, 24, false, false, true},
      {"DP lowest rate at a PHY clock of exactly 270", 0, 2, 148.5, 0, false, 270, 24, false, false, true},
      {"DP needs the middle rate", 0, 1, 148.5, 0, false, 810, 24, false, false, true},
      {"DP middle rate not allowed", 0, 1, 148.5, 0, false, 500, 0, false, false, false},
      {"DP below every rate", 0, 4, 148.5, 0, false, 260, 0, false, false, false},
      {"DP forced DSC at the top rate", 0, 1, 594, 0, false, 810, -1, true, true, true},
      {"eDP forced DSC without FEC", 3, 1, 594, 0, false, 810, -1, true, false, true},
      {"DP top rate not allowed", 0, 1, 594, 0, false, 600, 0, false, false, false},
      // a forced depth is taken at the first rate as it is, when valid
      {"DP forced bpp", 0, 1, 594, 30, false, 810, 30, false, false, true},
      {"DP invalid forced bpp is not rescued by DSC", 0, 1, 594, 17, false, 810, 0, false, false, false},
      {"DP with DSC asked for", 0, 4, 148.5, 0, true, 810, -1, true, true, true},
      {"eDP with DSC asked for", 3, 4, 148.5, 0, true, 810, -1, true, false, true},
      // HDMI: 3 lanes at min(600, PHY clock) x 10
      {"HDMI", 1, 0, 594, 0, false, 810, 24, false, false, true},
      {"HDMI slow PHY", 1, 0, 594, 0, false, 540, 0, false, false, false},
      {"HDMI with DSC asked for", 1, 0, 148.5, 0, true, 810, 36, false, false, true},
      {"no output kind", 2, 4, 148.5, 0, true, 810, 0, false, false, true},
  };
  for (const Link& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = outputs(1);
    orv::dml_vba_vars& v = lib->vba;
    v.Output[0] = c.output;
    v.OutputLinkDPLanes[0] = c.lanes;
    v.PixelClockBackEnd[0] = c.clock;
    v.PixelClock[0] = c.clock;
    v.ForcedOutputLinkBPP[0] = c.forced;
    v.DSCEnable[0] = c.dsc_on;
    // A DisplayPort rate needs a PHY clock of at least a tenth of it: 270, 540 or 810. Only state
    // 1 is changed, so the checks below must read that state.
    v.PHYCLKPerState[1] = c.phy;
    orv::dml30_ms_output_and_dsc(lib.get());
    if (c.bpp < 0)
      EXPECT_GT(v.OutputBppPerState[1][0], 0);
    else
      EXPECT_EQ(v.OutputBppPerState[1][0], c.bpp);
    EXPECT_EQ(v.RequiresDSC[1][0], c.dsc);
    EXPECT_EQ(v.RequiresFEC[1][0], c.fec);
    EXPECT_EQ(v.DIOSupport[1], c.dio);
  }
}

TEST(Dml30MsOutput, display_io_skips_virtual_and_shared_outputs) {
  const struct {
    const char* what;
    bool is_virtual, interlace, p2i;
    int32_t format;
    uint32_t owner;
    bool dio;
  } cases[] = {
      {"real, no link", false, false, false, 0, 0, false},
      {"virtual, no link", true, false, false, 0, 0, true},
      {"behind another timing", false, false, false, 0, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = outputs(2);
    orv::dml_vba_vars& v = lib->vba;
    v.PHYCLKPerState[2] = 100;  // no DisplayPort rate in state 2
    v.SkipDIOCheck[0] = c.is_virtual;
    // Plane 1 has no link in state 2 either. Unless it is skipped, it would fail the state in
    // every case and hide what plane 0 does.
    v.SkipDIOCheck[1] = true;
    v.BlendingAndTiming[0] = c.owner;
    orv::dml30_ms_output_and_dsc(lib.get());
    EXPECT_EQ(v.DIOSupport[2], c.dio);
    EXPECT_TRUE(v.DIOSupport[1]);
  }

  // An interlaced 4:2:0 output fails when the OPP turns progressive into
  // interlaced.
  for (int p2i = 0; p2i < 2; ++p2i) {
    // The bits per pixel are checked to be above 0 first, so that a failed I/O check comes from
    // the interlace rule and not from a link that carries nothing.
    auto lib = outputs(1);
    orv::dml_vba_vars& v = lib->vba;
    v.OutputFormat[0] = orv::DML_OUTPUT_420;
    v.Interlace[0] = true;
    v.ProgressiveToInterlaceUnitInOPP = p2i == 1;
    orv::dml30_ms_output_and_dsc(lib.get());
    EXPECT_GT(v.OutputBppPerState[0][0], 0);
    EXPECT_EQ(v.DIOSupport[0], p2i == 0) << p2i;
  }
}

// Output kinds 0, 1 and 3 are real links and rule out 4:1 ODM; kind 2 passes if the mode is
// supported at all. The last case passes without support because plane 0 does not drive its own
// timing.
TEST(Dml30MsOutput, four_to_one_odm_needs_support_and_no_real_output) {
  const struct {
    bool supported;
    int32_t output;
    uint32_t owner;
    bool ok;
  } cases[] = {
      {true, 0, 0, false}, {true, 1, 0, false}, {true, 3, 0, false}, {true, 2, 0, true},
      {false, 2, 0, false}, {false, 0, 1, true},  // a plane behind another timing
  };
  for (const auto& c : cases) {
    auto lib = outputs(2);
    orv::dml_vba_vars& v = lib->vba;
    v.ODMCombine4To1Supported = c.supported;
    v.Output[0] = c.output;
    v.BlendingAndTiming[0] = c.owner;
    // The value 2 stands for 4:1 ODM, and it is set in state 3 alone; state 2 has to stay good.
    v.ODMCombineEnablePerState[3][0] = 2;
    orv::dml30_ms_output_and_dsc(lib.get());
    EXPECT_EQ(v.ODMCombine4To1SupportCheckOK[3], c.ok) << c.supported << c.output << c.owner;
    EXPECT_TRUE(v.ODMCombine4To1SupportCheckOK[2]);
  }
}

// A plane with DSC takes 1, 2 or 4 engines for ODM mode 0, 1 or 2, and one without takes none. So
// modes 0, 1, 2 need 1 + 2 + 4 = 7, and modes 2, 1, 0 with DSC off in the middle need 4 + 0 + 1 =
// 5.
TEST(Dml30MsOutput, dsc_engines_count_by_odm_mode) {
  const struct {
    uint32_t odm[3];
    bool dsc[3];
    uint32_t engines;
  } cases[] = {
      {{1, 1, 1}, {true, true, true}, 6},
      {{0, 1, 2}, {true, true, true}, 7},
      {{2, 1, 0}, {true, false, true}, 5},
      {{1, 1, 1}, {false, false, false}, 0},
      // 4:1 ODM caps the link at 16 bits, so DSC is forced at the top rate
      {{2, 2, 0}, {true, false, true}, 9},
  };
  for (const auto& c : cases) {
    // A need equal to the number of units is still enough: 6 engines pass with 6 units and fail
    // with 5.
    for (uint32_t units : {6u, 5u}) {
      auto lib = outputs(3);
      orv::dml_vba_vars& v = lib->vba;
      v.NumberOfDSC = units;
      for (uint32_t k = 0; k < 3; ++k) {
        v.DSCEnable[k] = c.dsc[k];
        // The modes go into the last state because TotalDSCUnitsRequired is a single value for all
        // states, and the count expected below is that of the last one.
        v.ODMCombineEnablePerState[kStates - 1][k] = c.odm[k];
      }
      orv::dml30_ms_output_and_dsc(lib.get());
      EXPECT_EQ(v.TotalDSCUnitsRequired, c.engines);
      EXPECT_EQ(v.NotEnoughDSCUnits[kStates - 1], c.engines > units) << c.engines << " " << units;
    }
  }
}

TEST(Dml30MsOutput, dsc_delay_by_odm_mode_and_shared_timing) {
  for (uint32_t odm = 0; odm < 3; ++odm) {
    auto lib = outputs(3);
    orv::dml_vba_vars& v = lib->vba;
    v.DSCEnable[0] = true;
    v.PixelClockBackEnd[0] = 1400;  // 8 slices
    v.PixelClock[0] = 700;          // delays count in the front-end clock
    v.HActive[0] = 3840;
    v.DSCInputBitPerComponent[0] = 10;
    v.OutputFormat[0] = orv::DML_OUTPUT_N422;
    v.ODMCombineEnablePerState[1][0] = odm;
    v.BlendingAndTiming[1] = 0;  // behind plane 0
    orv::dml30_ms_output_and_dsc(lib.get());
    const double bpp = v.OutputBppPerState[1][0];
    ASSERT_GT(bpp, 0);
    // The 8 slices are divided among 1, 2 or 4 engines, while each slice stays 3840 / 8 = 480
    // pixels wide.
    const uint32_t n = odm == 2 ? 2 : odm == 1 ? 4 : 8;
    const double e = orv::dml30_calculate_dsc_encoder_delay(10, 480, n, bpp, orv::DML_OUTPUT_N422);
    // The 49 is the wrapper delay of native 4:2:2. It counts once in modes 0 and 1, and four times
    // in mode 2.
    const double pixels = odm == 2 ? 4 * (e + 49) : odm == 1 ? 2 * e + 49 : e + 49;
    SCOPED_TRACE(odm);
    // The sum is in back-end clocks, so 700 / 1400 halves it.
    EXPECT_DOUBLE_EQ(v.DSCDelayPerState[1][0], pixels * 700 / 1400);
    EXPECT_EQ(v.DSCDelayPerState[1][1], v.DSCDelayPerState[1][0]);
    EXPECT_EQ(v.DSCDelayPerState[1][2], 0);  // no DSC
  }
}

TEST(Dml30MsOutput, dsc_wrapper_delay_by_output_format) {
  const struct {
    int32_t format;
    double wrapper;
  } cases[] = {{orv::DML_OUTPUT_420, 48}, {orv::DML_OUTPUT_N422, 49}, {orv::DML_OUTPUT_444, 30},
               {orv::DML_OUTPUT_S422, 30}};
  for (const auto& c : cases) {
    auto lib = outputs(1);
    orv::dml_vba_vars& v = lib->vba;
    v.DSCEnable[0] = true;
    v.OutputFormat[0] = c.format;
    orv::dml30_ms_output_and_dsc(lib.get());
    const double bpp = v.OutputBppPerState[0][0];
    ASSERT_GT(bpp, 0);
    // At the 1080p60 clock one slice covers the whole line, hence a width of 1920 and a count of
    // 1. The expected delay has no clock ratio, unlike in the test above, as here both clocks are
    // left as validated.
    const double e = orv::dml30_calculate_dsc_encoder_delay(v.DSCInputBitPerComponent[0], 1920, 1,
                                                            bpp, c.format);
    EXPECT_DOUBLE_EQ(v.DSCDelayPerState[0][0], e + c.wrapper) << c.format;
  }
}

}  // namespace msoutput
