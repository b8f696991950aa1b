// The first part of the DCN 2.0 performance calculation (both projects):
// pipe configuration, clocks on the divider grid, return bandwidth,
// latencies, watermarks, stutter and the urgent-latency tolerance, for the
// 1080p60 plane at level 0 as the bandwidth validation would hand it over.
// Expected values are worked out by hand from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "tests/dml/dml_fixture.h"

namespace dml20perf {

using orv::display_mode_lib;
using orv::dml_pipe_params;

double f(double x) { return static_cast<float>(x); }

// Mode support first (no clocks), then the performance calculation with the
// clocks it chose, through the getters.
std::unique_ptr<display_mode_lib> calculated(orv::dml_project project, dml_pipe_params* pipes,
                                             uint32_t n) {
  auto lib = dmlfix::ziza10_lib(project);
  orv::dml_get_voltage_level(lib.get(), pipes, n);
  lib->funcs.recalculate = project == orv::DML_PROJECT_DCN20
                               ? orv::dml20_calculate_clocks_and_watermarks
                               : orv::dml20v2_calculate_clocks_and_watermarks;
  for (uint32_t k = 0; k < n; ++k) {
    pipes[k].clks_cfg.voltage = static_cast<int32_t>(lib->vba.VoltageLevel);
    pipes[k].clks_cfg.dcfclk_mhz = lib->vba.DCFCLK;
    pipes[k].clks_cfg.socclk_mhz = lib->vba.SOCCLK;
    pipes[k].clks_cfg.dispclk_mhz = lib->vba.DISPCLK;
    pipes[k].clks_cfg.dppclk_mhz = 148.5 * 1.005;
  }
  orv::dml_recalculate_params(lib.get(), pipes, n);
  return lib;
}

TEST(Dml20Perf, clocks_and_watermarks_of_a_1080p60_plane) {
  for (auto project : {orv::DML_PROJECT_DCN20, orv::DML_PROJECT_DCN20_V2}) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    auto lib = calculated(project, &p, 1);
    const auto& v = lib->vba;
    const double lt = 2200 / 148.5;
    EXPECT_EQ(v.VoltageLevel, 0u);
    EXPECT_NEAR(v.FabricAndDRAMBandwidth, 35.84, 1e-12);
    // 8-line swaths fit: (8 + 1920) x 4 x 8 <= 164 KB / 2; the DET is all luma.
    EXPECT_EQ(v.SwathHeightY[0], 8u);
    EXPECT_EQ(v.SwathHeightC[0], 0u);
    EXPECT_EQ(v.DETBufferSizeY[0], 164u * 1024);
    EXPECT_EQ(v.DETBufferSizeC[0], 0u);
    // 148.5 x 1.005 x 1.01 = 150.73 onto the 15400 / n grid: n = 102.
    EXPECT_EQ(v.DISPCLKWithRamping, f(148.5 * 1.005 * 1.01));
    EXPECT_EQ(v.DISPCLK_calculated, 15400.0 / 102);
    EXPECT_EQ(v.DISPCLKWithoutRampingRoundedToDFSGranularity, 15400.0 / 103);
    EXPECT_EQ(v.MaxDispclkRoundedToDFSGranularity, 15400.0 / 12);
    EXPECT_EQ(orv::dml_get_dispclk_calculated(lib.get(), &p, 1), 15400.0 / 102);
    // DPP: 148.5 x 1.005 = 149.24 -> grid 15400 / 103, then 255 / 255 of it.
    EXPECT_EQ(v.GlobalDPPCLK, 15400.0 / 103);
    EXPECT_NEAR(orv::dml_get_dppclk_calculated(lib.get(), &p, 1, 0), 15400.0 / 103, 1e-9);
    // Return bandwidth: 40 % of min(64 x 560, 35840); no DCC.
    EXPECT_EQ(orv::dml_get_return_bw(lib.get(), &p, 1), 14336.0);
    EXPECT_NEAR(orv::dml_get_total_data_read_bw(lib.get(), &p, 1), 518.4, 1e-9);
    // Urgent: (131 + 32) / 560 + 4096 x 16 / 14336, plus 8 KB / 14336, plus 4.
    const double extra = 163.0 / 560 + 65536.0 / 14336 + 8192.0 / 14336;
    EXPECT_NEAR(orv::dml_get_urgent_extra_latency(lib.get(), &p, 1), extra, 1e-12);
    EXPECT_EQ(v.LastPixelOfLineExtraWatermark, 0.0);  // the fabric outruns the pipe
    EXPECT_NEAR(orv::dml_get_wm_urgent(lib.get(), &p, 1), extra + 4, 1e-12);
    EXPECT_EQ(orv::dml_get_wm_pte_meta_urgent(lib.get(), &p, 1), 4.0);
    EXPECT_NEAR(orv::dml_get_wm_dram_clock_change(lib.get(), &p, 1), extra + 4 + 404, 1e-9);
    EXPECT_EQ(orv::dml_get_wm_writeback_urgent(lib.get(), &p, 1), 12.0);
    EXPECT_EQ(orv::dml_get_wm_writeback_dram_clock_change(lib.get(), &p, 1), 416.0);
    // Deep sleep: 1.1 x 1920 x 4 / 64 over a 1920 / 148.5 us line.
    EXPECT_EQ(orv::dml_get_clk_dcf_deepsleep(lib.get(), &p, 1), f(132 * 148.5 / 1920));
    EXPECT_NEAR(orv::dml_get_wm_stutter_exit(lib.get(), &p, 1),
                8.6 + extra + 10 / f(132 * 148.5 / 1920), 1e-9);
    EXPECT_NEAR(orv::dml_get_wm_stutter_enter_exit(lib.get(), &p, 1), 10.9 + extra, 1e-9);
    // Stutter: 164 KB / 4 / 1920 = 21.87 lines -> 16 whole swaths, 16 lines
    // of buffering; the burst 16 x 518.4 x line / 14336 us.
    EXPECT_EQ(v.LinesInDETYRoundedDownToSwath[0], 16.0);
    EXPECT_NEAR(v.MinFullDETBufferingTime, 16 * lt, 1e-9);
    const double burst = 16 * lt * 518.4 / 14336;
    EXPECT_NEAR(v.StutterBurstTime, burst, 1e-9);
    const double no_vblank = (1 - (8.6 + burst) / (16 * lt)) * 100;
    EXPECT_NEAR(orv::dml_get_stutter_efficiency_no_vblank(lib.get(), &p, 1), no_vblank, 1e-9);
    const double frame = 1125 * lt;
    const double vblank = 45 * lt;
    EXPECT_NEAR(orv::dml_get_stutter_efficiency(lib.get(), &p, 1),
                (no_vblank / 100 * (frame - vblank) + vblank) / frame * 100, 1e-6);
    // Urgent tolerance: 21.87 + 21.87 x 149.24 x 4 x 2 / 14336 lines -> 16;
    // 16 lines of time less 16 x 1920 x 4 bytes at 14336.
    const double tol = 16 * lt - 16 * 1920 * 4 / 14336.0;
    // (the minimum carries single precision)
    EXPECT_EQ(v.MinUrgentLatencySupportUs, f(tol));
    EXPECT_NEAR(orv::dml_get_nonurgent_latency(lib.get(), &p, 1), f(tol) - (extra + 4), 1e-9);
  }
}

TEST(Dml20Perf, the_second_revision_leaves_out_the_last_pixel_term) {
  // A 2160p60 and a 1080p60 plane at level 1 with the same clocks in both
  // projects: the fabric takes longer for a line of the wide plane than
  // its pipe, a positive last-pixel term in DCN 2.0 only.
  dml_pipe_params p[2] = {dmlfix::pipe_2160p60(), dmlfix::pipe_1080p60()};
  p[1].pipe.dest.otg_inst = 1;
  for (auto& q : p) {
    q.clks_cfg.voltage = 1;
    q.clks_cfg.dcfclk_mhz = 694;
    q.clks_cfg.socclk_mhz = 694;
    q.clks_cfg.dispclk_mhz = 641;
    q.clks_cfg.dppclk_mhz = 600;
  }
  auto a = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN20);
  a->funcs.recalculate = orv::dml20_calculate_clocks_and_watermarks;
  auto b = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN20_V2);
  b->funcs.recalculate = orv::dml20v2_calculate_clocks_and_watermarks;
  orv::dml_recalculate_params(a.get(), p, 2);
  orv::dml_recalculate_params(b.get(), p, 2);
  const double term = a->vba.LastPixelOfLineExtraWatermark;
  EXPECT_GT(term, 0.0);
  EXPECT_EQ(b->vba.LastPixelOfLineExtraWatermark, 0.0);
  EXPECT_NEAR(a->vba.UrgentWatermark - b->vba.UrgentWatermark, term, 1e-9);
  EXPECT_NEAR(a->vba.StutterEnterPlusExitWatermark - b->vba.StutterEnterPlusExitWatermark, term,
              1e-9);
  EXPECT_NEAR(a->vba.StutterExitWatermark - b->vba.StutterExitWatermark, term, 1e-9);
  EXPECT_NEAR(a->vba.DRAMClockChangeWatermark - b->vba.DRAMClockChangeWatermark, term, 1e-9);
  // The larger of the planes' terms: a swath of 8 lines of 4-byte pixels at
  // the plane's share of the return bandwidth, less its line delivery time.
  // The 1080p plane has a fifth of the reads: 61440 / (ReturnBW / 5) less
  // 1920 / 148.5 us, above the 2160p plane's 122880 / (ReturnBW x 4 / 5)
  // less 3840 / 594 us.
  const double rbw = a->vba.ReturnBW;
  EXPECT_EQ(rbw, 0.4 * 694 * 64);
  const double small = 61440 / (rbw * 518.4 / 2592) - 1920 / 148.5;
  const double wide = 122880 / (rbw * 2073.6 / 2592) - 3840 / 594.0;
  EXPECT_GT(small, wide);
  EXPECT_NEAR(term, small, 1e-5);
}

TEST(Dml20Perf, no_planes_leave_zero_clocks_and_the_bus_bandwidth) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN20_V2);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.clks_cfg.dcfclk_mhz = 560;
  // Cache a pipe record so the fetch has a pipe 0, then run with no pipes.
  std::memcpy(&lib->vba.cache_pipes[0], &p, sizeof p);
  lib->vba.cache_num_pipes = 0;
  std::memcpy(&lib->vba.soc, &lib->soc, sizeof lib->soc);
  std::memcpy(&lib->vba.ip, &lib->ip, sizeof lib->ip);
  orv::dml20v2_calculate_clocks_and_watermarks(lib.get());
  const auto& v = lib->vba;
  EXPECT_EQ(v.NumberOfActivePlanes, 0u);
  EXPECT_EQ(v.WritebackDISPCLK, 0.0);
  EXPECT_EQ(v.DISPCLKWithRamping, 0.0);
  EXPECT_EQ(v.DISPCLKWithoutRamping, 0.0);
  EXPECT_EQ(v.GlobalDPPCLK, 0.0);
  EXPECT_EQ(v.TotalDataReadBandwidth, 0.0);
  EXPECT_EQ(v.ReturnBW, 14336.0);
  EXPECT_EQ(v.DCFCLKDeepSleep, 8.0);
  EXPECT_EQ(v.MinFullDETBufferingTime, 999999.0);
  EXPECT_EQ(v.MinUrgentLatencySupportUs, 999999.0);
  EXPECT_NEAR(v.UrgentWatermark, v.UrgentExtraLatency + 4, 1e-12);
  EXPECT_NEAR(v.StutterExitWatermark, 8.6 + v.UrgentExtraLatency + 1.25, 1e-12);
  EXPECT_NEAR(v.NonUrgentLatencyTolerance, 999999 - v.UrgentWatermark, 1e-9);
}

TEST(Dml20Perf, return_bandwidth_adjustment_with_dcc) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN20);
  auto& v = lib->vba;
  v.UrgentLatencyPixelDataOnly = 4;
  v.ROBBufferSizeInKByte = 168;
  v.PixelChunkSizeInKByte = 8;
  v.DCFCLK = 560;
  v.ReturnBusWidth = 64;
  // Without DCC the bandwidth passes unchanged.
  EXPECT_EQ(orv::dml20_adjust_return_bw(lib.get(), false, 14336, 14336), 14336.0);
  // W / 4 = 8960 < 14336: the first bound 4 x 14336 x (1 - 4 / (163840 /
  // 14336 - 8960) + 4) is far above; the critical point 2 x 64 x 560 x 4 /
  // (14336 x 4 + 163840) = 1.3 brings in the second bound, 27531.4, below a
  // bandwidth of 30000 but above 14336.
  const double cc_bound =
      4 * 14336.0 * 163840 * 64 * 560 * 4 / std::pow(static_cast<double>(f(14336.0 * 4 + 163840)), 2);
  EXPECT_NEAR(cc_bound, 27531.4, 0.1);
  EXPECT_EQ(orv::dml20v2_adjust_return_bw(lib.get(), true, 30000, 14336), f(cc_bound));
  EXPECT_EQ(orv::dml20_adjust_return_bw(lib.get(), true, 14336, 14336), 14336.0);
  // Below W / 4 only the critical point can bound: 2 x 35840 x 4 / (8000 x 4 +
  // 163840) = 1.46, bound 4 x 8000 x 163840 x 35840 x 4 / 195840^2.
  const double low = 4 * 8000.0 * 163840 * 64 * 560 * 4 / std::pow(195840.0, 2);
  EXPECT_EQ(orv::dml20_adjust_return_bw(lib.get(), true, 30000, 8000), f(low));
}

}  // namespace dml20perf
