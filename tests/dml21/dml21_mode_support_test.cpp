// DCN 2.1 mode support through the mode-library core on the Ziza 10
// records: the voltage level and chosen configuration of common planes,
// the checks that turn a configuration down, ODM combine and DSC choices
// and the prefetch search.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"
#include "tests/dml/dml_fixture.h"

namespace dml21ms {

using orv::display_mode_lib;
using orv::dml_pipe_params;

double f(double x) { return static_cast<float>(x); }

struct run_result {
  std::unique_ptr<display_mode_lib> lib;
  uint32_t level;
};

run_result run(const dml_pipe_params* pipes, uint32_t n,
               void (*adjust)(display_mode_lib*) = nullptr) {
  run_result r{dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21), 0};
  if (adjust) adjust(r.lib.get());
  r.level = orv::dml_get_voltage_level(r.lib.get(), pipes, n);
  return r;
}

TEST(Dml21ModeSupport, the_instance_installs_the_dcn21_operations) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  EXPECT_EQ(lib->funcs.validate, &orv::dml21_mode_support);
  EXPECT_EQ(lib->funcs.recalculate, &orv::dml21_recalculate);
  EXPECT_EQ(lib->funcs.rq_dlg_get_rq_reg, &orv::dml21_rq_dlg_get_rq_reg);
  EXPECT_EQ(lib->funcs.rq_dlg_get_dlg_reg, &orv::dml21_rq_dlg_get_dlg_reg);
}

TEST(Dml21ModeSupport, a_1080p60_plane_fits_the_lowest_state_split_in_two) {
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  auto r = run(&p, 1);
  const auto& v = r.lib->vba;
  EXPECT_EQ(r.level, 0u);
  // Return bandwidth: 40 % of min(64 x DCFCLK, DRAM x 16 x 2, fabric x 64).
  const double dcfclk[6] = {560, 694, 875, 1000, 1200, 1200};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v.ReturnBWPerState[i][0], f(64 * dcfclk[i]) * 40 / 100) << i;
    EXPECT_EQ(v.ValidationStatus[i], 0u) << i;
    EXPECT_TRUE(v.ModeSupport[i][0] && v.ModeSupport[i][1]) << i;
    EXPECT_EQ(v.NoOfDPP[i][0][0], 1u);
    EXPECT_EQ(v.NoOfDPP[i][1][0], 2u);
    EXPECT_EQ(v.RequiredDPPCLK[i][1][0], 148.5 * 1.005 / 2);
    EXPECT_EQ(v.OutputBppPerState[i][0], 24.0);
  }
  // Read bandwidth: 1920 pixels of 4 bytes per 2200 / 148.5 us line.
  EXPECT_DOUBLE_EQ(v.ReadBandwidth[0], 1920 * 4 / (2200 / 148.5));
  // Both choices fit: policy 0 takes the split one.
  EXPECT_EQ(v.maxMpcComb, 1u);
  EXPECT_EQ(v.DPPPerPlane[0], 2u);
  EXPECT_EQ(v.DPPCLK[0], 148.5 * 1.005 / 2);
  EXPECT_EQ(v.DISPCLK, f(148.5 * 1.005 * 1.01));
  EXPECT_EQ(v.DCFCLK, 560.0);
  EXPECT_EQ(v.SOCCLK, 560.0);
  EXPECT_EQ(v.FabricClock, 560.0);
  EXPECT_EQ(v.DRAMSpeed, 8960.0);
  EXPECT_EQ(v.ReturnBW, v.ReturnBWPerState[0][0]);
  EXPECT_TRUE(v.ImmediateFlipSupported);
  EXPECT_EQ(v.OutputBpp[0], 24.0);
  EXPECT_FALSE(v.DSCEnabled[0]);
  EXPECT_EQ(v.ODMCombineEnabled[0], 0u);
}

TEST(Dml21ModeSupport, the_combine_policy_chooses_between_two_supported_choices) {
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  // Policy 1 keeps the fewest DPPs.
  auto one = run(&p, 1, [](display_mode_lib* l) { l->vba.WhenToDoMPCCombine = 1; });
  EXPECT_EQ(one.level, 0u);
  EXPECT_EQ(one.lib->vba.maxMpcComb, 0u);
  EXPECT_EQ(one.lib->vba.DPPPerPlane[0], 1u);
  EXPECT_EQ(one.lib->vba.DPPCLK[0], 148.5 * 1.005);
  // Policy 2 splits when only the split plane changes the DRAM clock in
  // active time.
  auto two = run(&p, 1, [](display_mode_lib* l) { l->vba.WhenToDoMPCCombine = 2; });
  EXPECT_EQ(two.lib->vba.DRAMClockChangeSupport[0][1], 1u);
  EXPECT_EQ(two.lib->vba.DRAMClockChangeSupport[0][0], 2u);
  EXPECT_EQ(two.lib->vba.maxMpcComb, 1u);
}

TEST(Dml21ModeSupport, the_search_starts_at_the_given_state) {
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  auto two = run(&p, 1, [](display_mode_lib* l) { l->vba.VoltageLevelSearchStart = 2; });
  EXPECT_EQ(two.level, 2u);
  EXPECT_EQ(two.lib->vba.DCFCLK, 875.0);
  auto past = run(&p, 1, [](display_mode_lib* l) { l->vba.VoltageLevelSearchStart = 6; });
  EXPECT_EQ(past.level, 6u);
}

TEST(Dml21ModeSupport, scaler_checks) {
  // An unscaled 4:2:0 plane fails even at ratios and taps of 1.
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.source_format = orv::DML_SRC_420_8;
  auto r = run(&p, 1);
  EXPECT_EQ(r.level, 6u);
  EXPECT_EQ(r.lib->vba.ValidationStatus[0], uint32_t{orv::DML_FAIL_SCALE_RATIO_TAP});
  EXPECT_STREQ(orv::dml_get_status_message(r.lib->vba.ValidationStatus[0]), "Scale ratio/tap");

  // With the scaler on, 3 horizontal taps fail and 1 passes.
  dml_pipe_params q = dmlfix::pipe_1080p60();
  q.pipe.scale_ratio_depth.scl_enable = 1;
  q.pipe.scale_taps.htaps = 3;
  EXPECT_EQ(run(&q, 1).lib->vba.ValidationStatus[0], uint32_t{orv::DML_FAIL_SCALE_RATIO_TAP});
  q.pipe.scale_taps.htaps = 1;
  EXPECT_EQ(run(&q, 1).level, 0u);
  q.pipe.scale_taps.htaps = 4;
  EXPECT_EQ(run(&q, 1).level, 0u);
  q.pipe.scale_taps.vtaps = 9;
  EXPECT_EQ(run(&q, 1).lib->vba.ValidationStatus[0], uint32_t{orv::DML_FAIL_SCALE_RATIO_TAP});
}

TEST(Dml21ModeSupport, a_linear_surface_scanned_vertically_fails_the_format_check) {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.sw_mode = 0;
  p.pipe.src.source_scan = 1;
  auto r = run(&p, 1);
  EXPECT_EQ(r.lib->vba.ValidationStatus[0], uint32_t{orv::DML_FAIL_SOURCE_PIXEL_FORMAT});
}

TEST(Dml21ModeSupport, a_pitch_below_the_macro_tile_fails) {
  // 1000 pixels on 128-pixel macro tiles need a 1024 pitch.
  dml_pipe_params p = dmlfix::plane_pipe(1000, 1080, 1200, 1125, 80);
  auto r = run(&p, 1);
  EXPECT_EQ(r.lib->vba.ValidationStatus[0], uint32_t{orv::DML_FAIL_PITCH_SUPPORT});
  EXPECT_EQ(r.lib->vba.AlignedYPitch[0], 1024.0);
  p.pipe.src.data_pitch = 1024;
  EXPECT_EQ(run(&p, 1).level, 0u);
}

TEST(Dml21ModeSupport, a_64bpp_cursor_needs_the_capability) {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.cur0_bpp = 2;
  EXPECT_EQ(run(&p, 1).level, 0u);  // the core sets the capability
  // Without it the mode support run again on the fetched record fails.
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  orv::dml_get_voltage_level(lib.get(), &p, 1);
  lib->vba.Cursor64BppSupport = false;
  orv::dml21_mode_support(lib.get());
  EXPECT_FALSE(lib->vba.CursorSupport);
  EXPECT_EQ(lib->vba.ValidationStatus[0], uint32_t{orv::DML_FAIL_CURSOR_SUPPORT});
}

TEST(Dml21ModeSupport, wide_dsc_planes_take_odm_combine_in_every_state) {
  for (uint32_t width : {5185u, 5184u}) {
    dml_pipe_params p = dmlfix::plane_pipe(width, 1080, 5400, 1125, 300);
    p.pipe.src.data_pitch = 5248;
    p.dout.dsc_enable = 1;
    p.dout.output_bpp = 0;
    auto r = run(&p, 1);
    const auto& v = r.lib->vba;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v.ODMCombineEnablePerState[i][0], width > 5184 ? 1u : 0u) << width << " " << i;
      EXPECT_TRUE(v.RequiresDSC[i][0]);
      EXPECT_TRUE(v.RequiresFEC[i][0]);  // DisplayPort
      EXPECT_GT(v.DSCDelayPerState[i][0], 0.0);
    }
    EXPECT_EQ(r.level, 0u) << width << " " << v.ValidationStatus[0];
    EXPECT_TRUE(v.DSCEnabled[0]);
    EXPECT_EQ(v.ODMCombineEnabled[0], width > 5184 ? 1u : 0u);
  }
}

TEST(Dml21ModeSupport, displayport_takes_dsc_at_810_when_plain_rates_fail) {
  // One lane at 594 MHz: 3.6, 7.2 and 10.8 bits per pixel at the three
  // rates, too few for 18 without compression.
  dml_pipe_params p = dmlfix::pipe_2160p60();
  p.dout.dp_lanes = 1;
  p.dout.output_bpp = 0;
  auto r = run(&p, 1);
  const auto& v = r.lib->vba;
  for (int i = 0; i < 2; ++i) {  // PHY clock 540 and 600: no 810 rate
    EXPECT_FALSE(v.RequiresDSC[i][0]) << i;
    EXPECT_EQ(v.OutputBppPerState[i][0], 0.0);
    EXPECT_EQ(v.ValidationStatus[i], uint32_t{orv::DML_FAIL_DIO_SUPPORT});
  }
  const double link = (1 - 0.0038) * 810 * 1 / 594.0 * 8;
  for (int i = 2; i < 6; ++i) {
    EXPECT_TRUE(v.RequiresDSC[i][0]) << i;
    EXPECT_EQ(v.OutputBppPerState[i][0], static_cast<int>(static_cast<int>(link * 16) / 16.0));
  }
  EXPECT_EQ(r.level, 2u) << v.ValidationStatus[2];
  EXPECT_TRUE(v.DSCEnabled[0]);
  EXPECT_EQ(v.OutputBpp[0], 10.0);

  // Embedded DisplayPort never needs FEC.
  p.dout.output_type = orv::DML_OUTPUT_EDP;
  auto e = run(&p, 1);
  EXPECT_TRUE(e.lib->vba.RequiresDSC[2][0]);
  EXPECT_FALSE(e.lib->vba.RequiresFEC[2][0]);
}

TEST(Dml21ModeSupport, a_short_blank_fails_prefetch_and_never_flips) {
  // 3 lines of blank: VSTARTUP 2 is too short for any prefetch mode.
  dml_pipe_params p = dmlfix::plane_pipe(1920, 1080, 2200, 1083, 148.5);
  auto r = run(&p, 1);
  const auto& v = r.lib->vba;
  EXPECT_EQ(r.level, 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v.ValidationStatus[i], uint32_t{orv::DML_FAIL_PREFETCH_SUPPORT}) << i;
    for (int j = 0; j < 2; ++j) {
      EXPECT_FALSE(v.PrefetchSupported[i][j]);
      EXPECT_FALSE(v.ImmediateFlipSupportedForState[i][j]);
      // The search ran through every mode of policy 0.
      EXPECT_EQ(v.PrefetchMode[i][j], 2u);
    }
  }
  // Nothing was chosen: the configuration fields keep their fetched values.
  EXPECT_EQ(v.DPPPerPlane[0], 1u);
}

TEST(Dml21ModeSupport, a_chroma_prefetch_ratio_above_4_fails_where_luma_fits) {
  // A rotated 4:2:0 plane with 4 vertical chroma taps on a 10-line blank:
  // 16-line swaths for both planes, 31 luma and 33 chroma lines to fetch
  // in 8 lines at state 0.
  dml_pipe_params p = dmlfix::plane_pipe(1920, 1080, 2200, 1090, 148.5);
  p.pipe.src.source_format = orv::DML_SRC_420_8;
  p.pipe.src.source_scan = static_cast<decltype(p.pipe.src.source_scan)>(1);
  p.pipe.src.data_pitch = 2048;
  p.pipe.src.data_pitch_c = 1024;
  p.pipe.scale_ratio_depth.scl_enable = 1;
  p.pipe.scale_taps.vtaps_c = 4;
  auto r = run(&p, 1);
  const auto& v = r.lib->vba;
  EXPECT_EQ(r.level, 6u);
  EXPECT_EQ(v.ValidationStatus[0], uint32_t{orv::DML_FAIL_V_RATIO_PREFETCH});
  // The unsplit choice, after every prefetch mode: luma within the limit.
  EXPECT_EQ(v.PrefetchMode[0][0], 2u);
  EXPECT_DOUBLE_EQ(v.VRatioPreY[0][0][0], 31 / 8.0);
  EXPECT_DOUBLE_EQ(v.VRatioPreC[0][0][0], 33 / 8.0);
  EXPECT_TRUE(v.PrefetchSupported[0][0]);
  EXPECT_FALSE(v.VRatioInPrefetchSupported[0][0]);
}

TEST(Dml21ModeSupport, page_table_lines_too_large_lower_vstartup_down_to_13) {
  // Without a display clock the schedule fails at once and writes nothing:
  // the page-table and row lines left from before stand at every VSTARTUP.
  // 32 page-table lines or 16 row lines are too many: each mode goes down a
  // line at a time from 44 to 13 before the next.  One line fewer of each
  // moves on to the next mode at once.
  struct lines_case {
    double pte, row;
    bool too_large;
  };
  const lines_case cases[] = {{32, 0, true}, {0, 16, true}, {31, 15, false}};
  for (const lines_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pte << " page-table lines, " << c.row << " row lines");
    const dml_pipe_params p = dmlfix::pipe_1080p60();
    auto r = run(&p, 1);
    auto& v = r.lib->vba;
    ASSERT_EQ(v.MaxVStartupLinesPerPlane[0], 44.0);
    v.RequiredDISPCLK[0][0] = v.RequiredDISPCLK[0][1] = 0;
    v.LinesForMetaPTE[0] = c.pte;
    v.LinesForMetaAndDPTERow[0] = c.row;
    orv::dml21::ms_prefetch_flip_and_dram(r.lib.get(), 0);
    EXPECT_TRUE(v.IsErrorResult[0][1][0]);
    EXPECT_EQ(v.AnyLinesForVMOrRowTooLarge, c.too_large);
    EXPECT_FALSE(v.PrefetchSupported[0][1]);
    EXPECT_EQ(v.PrefetchMode[0][1], 2u);
    EXPECT_EQ(v.VStartupLimit, c.too_large ? 13.0 : 44.0);
    EXPECT_EQ(v.NextMaxVStartup, 44.0);
  }
}

TEST(Dml21ModeSupport, policy_1_tries_prefetch_mode_0_only) {
  dml_pipe_params p = dmlfix::plane_pipe(1920, 1080, 2200, 1083, 148.5);
  auto r = run(&p, 1, [](display_mode_lib* l) {
    l->soc.vblank_dram_policy = 1;  // the fetch copies it into the pipe model
  });
  EXPECT_EQ(r.lib->vba.PrefetchMode[0][0], 0u);
  EXPECT_FALSE(r.lib->vba.PrefetchModePolicyInvalid);
  auto bad = run(&p, 1, [](display_mode_lib* l) {
    l->soc.vblank_dram_policy = 9;
  });
  EXPECT_TRUE(bad.lib->vba.PrefetchModePolicyInvalid);
}

TEST(Dml21ModeSupport, no_planes_are_supported_at_the_lowest_state) {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  EXPECT_EQ(orv::dml_get_voltage_level(lib.get(), &p, 0), 0u);
}

TEST(Dml21ModeSupport, urgent_burst_factors_count_only_when_enabled) {
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  auto off = run(&p, 1);
  EXPECT_EQ(off.lib->vba.UrgentBurstFactorLuma[0], 1.0);
  EXPECT_EQ(off.lib->vba.UrgentBurstFactorCursor[0], 1.0);
  EXPECT_EQ(off.lib->vba.UrgentBurstFactorLumaPre[0], 1.0);
  auto on = run(&p, 1, [](display_mode_lib* l) { l->soc.use_urgent_burst_bw = 1; });
  EXPECT_GT(on.lib->vba.UrgentBurstFactorLuma[0], 1.0);
  EXPECT_GT(on.lib->vba.UrgentBurstFactorCursor[0], 1.0);
  EXPECT_GT(on.lib->vba.MaximumReadBandwidthWithoutPrefetch,
            off.lib->vba.MaximumReadBandwidthWithoutPrefetch);
  // Without factors the active sum is the plane's read, row and cursor
  // bandwidth (state 5, split choice last).
  const auto& v = off.lib->vba;
  EXPECT_DOUBLE_EQ(v.MaximumReadBandwidthWithoutPrefetch,
                   v.cursor_bw[0] + v.ReadBandwidthLuma[0] + v.ReadBandwidthChroma[0] +
                       v.meta_row_bw[0] + v.dpte_row_bw[0]);
  EXPECT_DOUBLE_EQ(v.cursor_bw[0], 256 * 32 / 8 / (2200 / 148.5));
}

TEST(Dml21ModeSupport, prefetch_can_fail_on_bandwidth_where_active_display_fits) {
  // A 40-line blank: the prefetch needs more bandwidth than active display.
  const dml_pipe_params p = dmlfix::plane_pipe(1920, 1080, 2200, 1120, 148.5);
  auto r = run(&p, 1);
  auto& v = r.lib->vba;
  // Only state 0 and prefetch mode 0; set the state's return bandwidth
  // between the two sums.
  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = 1;
  orv::dml21::ms_prefetch_flip_and_dram(r.lib.get(), 0);
  const double active = v.MaximumReadBandwidthWithoutPrefetch;
  const double with_prefetch = v.MaximumReadBandwidthWithPrefetch;
  ASSERT_GT(with_prefetch, active * 1.05);
  v.ReturnBWPerState[0][0] = (active + with_prefetch) / 2;
  orv::dml21::ms_prefetch_flip_and_dram(r.lib.get(), 0);
  EXPECT_LE(v.MaximumReadBandwidthWithoutPrefetch, v.ReturnBWPerState[0][0]);
  EXPECT_GT(v.MaximumReadBandwidthWithPrefetch, v.ReturnBWPerState[0][0]);
  EXPECT_TRUE(v.BandwidthWithoutPrefetchSupported[0][0]);
  EXPECT_FALSE(v.PrefetchSupported[0][1]);
  EXPECT_FALSE(v.ImmediateFlipSupportedForState[0][1]);
}

// Fills plane 1 of a one-plane record with inputs that would change every
// result if any stage looked past the active planes.
void ghost_plane(orv::dml_vba_vars& v) {
  v.DCCEnable[1] = true;
  v.WritebackEnable[1] = true;
  v.WritebackPixelFormat[1] = 4;
  v.WritebackDestinationWidth[1] = v.WritebackDestinationHeight[1] = 4096;
  v.WritebackSourceHeight[1] = 1;
  v.ActiveWritebacksPerPlane[1] = 5;
  v.PixelClock[1] = v.PixelClockBackEnd[1] = 5000;
  v.HTotal[1] = 10;
  v.VTotal[1] = 100000;
  v.ViewportWidth[1] = v.ViewportHeight[1] = 16000;
  v.SourcePixelFormat[1] = orv::DML_SRC_420_8;
  v.HRatio[1] = v.VRatio[1] = 8;
  v.BlendingAndTiming[1] = 1;
  v.DSCEnabled[1] = true;
  v.NumberOfCursors[1] = 2;
  v.CursorWidth[1][0] = v.CursorWidth[1][1] = 256;
  v.CursorBPP[1][0] = v.CursorBPP[1][1] = 64;
  v.DSCInputBitPerComponent[1] = 3;
  v.DPTEGroupBytes[1] = 1000000;
  v.NoOfDPPThisState[1] = 2;
  v.PDEAndMetaPTEBytesPerFrame[1] = 1e9;
  v.LBBitPerPixel[1] = 1;
  v.WriteBandwidth[1] = 1e12;
  v.ReadBandwidth[1] = 1e12;
  v.DPPPerPlane[1] = 7;
  v.NoOfDPPThisState[1] = 2;
  for (int i = 0; i < orv::DML_MAX_STATES; ++i)
    for (int j = 0; j < 2; ++j) v.NoOfDPP[i][j][1] = 3;
  v.PitchY[1] = 1;
  v.MacroTileWidthY[1] = 256;
  v.Cursor64BppSupport = false;
}

TEST(Dml21ModeSupport, planes_past_the_active_ones_change_nothing) {
  for (bool gpuvm : {false, true}) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.gpuvm = gpuvm;
    auto adjust = gpuvm ? +[](display_mode_lib* l) { l->ip.gpuvm_enable = true; }
                        : +[](display_mode_lib*) {};
    auto a = run(&p, 1, adjust);
    auto b = run(&p, 1, adjust);
    auto& v = b.lib->vba;
    ghost_plane(v);
    orv::dml21_mode_support(b.lib.get());
    const auto& u = a.lib->vba;
    EXPECT_EQ(v.VoltageLevel, u.VoltageLevel);
    EXPECT_EQ(v.maxMpcComb, u.maxMpcComb);
    EXPECT_EQ(v.DCCEnabledInAnyPlane, u.DCCEnabledInAnyPlane);
    EXPECT_EQ(v.TotalNumberOfActiveWriteback, u.TotalNumberOfActiveWriteback);
    EXPECT_EQ(v.WritebackRequiredDISPCLK, u.WritebackRequiredDISPCLK);
    EXPECT_EQ(v.NumberOfTimingMasters, u.NumberOfTimingMasters);
    EXPECT_EQ(v.NonsupportedDSCInputBPC, u.NonsupportedDSCInputBPC);
    EXPECT_EQ(v.ExtraLatency, u.ExtraLatency);
    EXPECT_EQ(v.ProjectedDCFCLKDeepSleep, u.ProjectedDCFCLKDeepSleep);
    EXPECT_EQ(v.MaximumMaxVStartup, u.MaximumMaxVStartup);
    EXPECT_EQ(v.MaximumReadBandwidthWithPrefetch, u.MaximumReadBandwidthWithPrefetch);
    EXPECT_EQ(v.MaximumReadBandwidthWithoutPrefetch, u.MaximumReadBandwidthWithoutPrefetch);
    EXPECT_EQ(v.TotImmediateFlipBytes, u.TotImmediateFlipBytes);
    EXPECT_EQ(v.total_dcn_read_bw_with_flip, u.total_dcn_read_bw_with_flip);
    EXPECT_EQ(v.BandwidthAvailableForImmediateFlip, u.BandwidthAvailableForImmediateFlip);
    EXPECT_EQ(v.TotalDataReadBandwidth, u.TotalDataReadBandwidth);
    EXPECT_EQ(v.MinActiveDRAMClockChangeMargin, u.MinActiveDRAMClockChangeMargin);
    EXPECT_EQ(v.WriteBandwidth[1], 1e12);
    EXPECT_EQ(v.DPPPerPlane[1], 7u);
    EXPECT_TRUE(v.DSCEnabled[1]);
    EXPECT_EQ(v.NoOfDPPThisState[1], 2u);
    EXPECT_TRUE(v.WritebackLatencySupport);
    EXPECT_TRUE(v.CursorSupport);  // plane 0's cursor is 32-bit
    EXPECT_TRUE(v.PitchSupport);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v.ValidationStatus[i], u.ValidationStatus[i]) << gpuvm << i;
      EXPECT_EQ(v.TotalVerticalActiveBandwidthSupport[i], u.TotalVerticalActiveBandwidthSupport[i]);
      EXPECT_EQ(v.DSCDelayPerState[i][1], 0.0);
      EXPECT_EQ(v.WritebackDelay[i][1], 0.0);
      for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(v.RequiredDISPCLK[i][j], u.RequiredDISPCLK[i][j]);
        EXPECT_EQ(v.TotalNumberOfActiveDPP[i][j], u.TotalNumberOfActiveDPP[i][j]);
        EXPECT_EQ(v.TotalNumberOfDCCActiveDPP[i][j], u.TotalNumberOfDCCActiveDPP[i][j]);
        EXPECT_EQ(v.PTEBufferSizeNotExceeded[i][j], u.PTEBufferSizeNotExceeded[i][j]);
        EXPECT_EQ(v.DRAMClockChangeSupport[i][j], u.DRAMClockChangeSupport[i][j]);
        EXPECT_EQ(v.ImmediateFlipSupportedForState[i][j], u.ImmediateFlipSupportedForState[i][j]);
      }
    }
  }
}

TEST(Dml21ModeSupport, nine_states_are_evaluated_within_the_tables) {
  // A box claiming nine states: the core warns once and keeps eight; the
  // mode support evaluates states 0 to 8, the last row of the tables.
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  run_result r{nullptr, 0};
  const auto lines = dmlfix::on_machine([&] {
    r = run(&p, 1, [](display_mode_lib* l) {
      l->soc.num_states = 9;
      l->vba.VoltageLevelSearchStart = 7;
    });
  });
  EXPECT_FALSE(lines.empty());
  // The states past the box's six carry no clocks and fail.
  EXPECT_EQ(r.level, 9u);
  EXPECT_NE(r.lib->vba.ValidationStatus[8], 0u);
}

TEST(Dml21ModeSupport, extra_latency_adds_the_pte_groups_with_gpu_vm) {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.gpuvm = true;
  auto r = run(&p, 1, [](display_mode_lib* l) { l->ip.gpuvm_enable = true; });
  const auto& v = r.lib->vba;
  ASSERT_TRUE(v.GPUVMEnable);
  ASSERT_FALSE(v.HostVMEnable);
  // The last state and the split choice: no host-VM levels (Hd 0, F 1).
  const double rb = v.ReturnBWPerState[5][0];
  const double expected = v.UrgentRoundTripAndOutOfOrderLatencyPerState[5] +
                          (v.TotalNumberOfActiveDPP[5][1] * 8.0 +
                           v.TotalNumberOfDCCActiveDPP[5][1] * 2.0) *
                              1024 / rb +
                          v.NoOfDPP[5][1][0] * static_cast<double>(v.DPTEGroupBytes[0]) / rb;
  EXPECT_GT(v.DPTEGroupBytes[0], 0u);
  EXPECT_DOUBLE_EQ(v.ExtraLatency, expected);
  EXPECT_EQ(v.TimeCalc, 24 / v.ProjectedDCFCLKDeepSleep);
}

TEST(Dml21ModeSupport, a_timing_takes_the_longest_writeback_delay_of_its_planes) {
  // Two planes on one timing, the second with a writeback of 4 vertical
  // taps, the first with 1.
  dml_pipe_params p[2] = {dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()};
  for (int k = 0; k < 2; ++k) {
    p[k].dout.wb_enable = 1;
    p[k].dout.num_active_wb = 1;
    auto& wb = p[k].dout.wb;
    wb.wb_src_height = 1080;
    wb.wb_src_width = 1920;
    wb.wb_dst_width = 1920;
    wb.wb_dst_height = 1080;
    wb.wb_pixel_format = 1;
    wb.wb_htaps_luma = 1;
    wb.wb_vtaps_luma = k == 0 ? 1 : 4;
    wb.wb_hratio = 1;
    wb.wb_vratio = 1;
  }
  auto r = run(p, 2);
  const auto& v = r.lib->vba;
  ASSERT_EQ(v.NumberOfActivePlanes, 2u);
  ASSERT_EQ(v.BlendingAndTiming[1], 0u);
  const double delay1 = orv::dml21_calculate_writeback_delay(1, 1, 4, 1, 1, 0, 0, 1920);
  const double delay0 = orv::dml21_calculate_writeback_delay(1, 1, 1, 1, 1, 0, 0, 1920);
  ASSERT_GT(delay1, delay0);
  for (int i = 0; i < 6; ++i) {
    const double expected = f(12 + delay1 / v.RequiredDISPCLK[i][1]);
    EXPECT_EQ(v.WritebackDelay[i][0], expected) << i;
    EXPECT_EQ(v.WritebackDelay[i][1], expected) << i;
  }
}

TEST(Dml21ModeSupport, active_bandwidth_equal_to_the_return_bandwidth_fits) {
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  auto r = run(&p, 1);
  auto& v = r.lib->vba;
  orv::dml21::ms_prefetch_flip_and_dram(r.lib.get(), 0);
  v.ReturnBWPerState[0][0] = v.MaximumReadBandwidthWithoutPrefetch;
  orv::dml21::ms_prefetch_flip_and_dram(r.lib.get(), 0);
  EXPECT_EQ(v.MaximumReadBandwidthWithoutPrefetch, v.ReturnBWPerState[0][0]);
  EXPECT_TRUE(v.BandwidthWithoutPrefetchSupported[0][0]);
}

}  // namespace dml21ms
