// The DCN 2.0 performance calculation (both projects): pipe configuration,
// clocks on the divider grid, return bandwidth, latencies, watermarks,
// stutter and the urgent-latency tolerance, then the VSTARTUP search, the
// DRAM clock-change margins and decision, for the 1080p60 and 2160p60
// planes as the bandwidth validation would hand them over.  Expected values
// are worked out by hand from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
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
                               ? orv::dml20_recalculate
                               : orv::dml20v2_recalculate;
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

TEST(Dml20Perf, writeback_watermarks_add_the_chunk_time_from_two_writebacks_on) {
  // 2 KB chunks at 32 bytes a SOCCLK cycle of 560 MHz.
  const double chunk = 2 * 1024.0 / 32 / 560;
  for (uint32_t count : {1u, 2u}) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.dout.wb_enable = 1;
    p.dout.num_active_wb = count;
    p.dout.wb.wb_src_height = 1080;
    p.dout.wb.wb_src_width = 1920;
    p.dout.wb.wb_dst_width = 1920;
    p.dout.wb.wb_dst_height = 1080;
    p.dout.wb.wb_pixel_format = 1;
    p.dout.wb.wb_htaps_luma = 1;
    p.dout.wb.wb_vtaps_luma = 1;
    p.dout.wb.wb_hratio = 1.0;
    p.dout.wb.wb_vratio = 1.0;
    auto lib = calculated(orv::DML_PROJECT_DCN20, &p, 1);
    ASSERT_EQ(lib->vba.TotalActiveWriteback, count);
    ASSERT_EQ(lib->vba.SOCCLK, 560.0);
    const double t = count > 1 ? chunk : 0;
    EXPECT_DOUBLE_EQ(orv::dml_get_wm_writeback_urgent(lib.get(), &p, 1), 12 + t) << count;
    EXPECT_DOUBLE_EQ(orv::dml_get_wm_writeback_dram_clock_change(lib.get(), &p, 1), 416 + t)
        << count;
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
  a->funcs.recalculate = orv::dml20_recalculate;
  auto b = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN20_V2);
  b->funcs.recalculate = orv::dml20v2_recalculate;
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
  orv::dml20v2_recalculate(lib.get());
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
  // A buffer no larger than its chunk has no room beside it: at a critical
  // point of 2 x 35840 / 20000 = 3.58 the second bound is 0, for a buffer
  // smaller than the chunk too (its size does not wrap round).
  for (const unsigned rob : {8u, 4u, 0u}) {
    v.ROBBufferSizeInKByte = rob;
    EXPECT_EQ(orv::dml20_adjust_return_bw(lib.get(), true, 30000, 20000), 0.0) << rob << " KB";
  }
}

}  // namespace dml20perf

namespace dml20perf {

// Mode support, then the performance calculation at the level and clocks
// the mode support chose, as the bandwidth validation hands them over.
struct run_result {
  std::unique_ptr<display_mode_lib> lib;
  uint32_t level;
};

void with_chosen_clocks(display_mode_lib* lib, dml_pipe_params* pipes, uint32_t n) {
  const auto& v = lib->vba;
  const uint32_t level = v.VoltageLevel;
  for (uint32_t k = 0; k < n; ++k) {
    pipes[k].clks_cfg.voltage = static_cast<int32_t>(level);
    pipes[k].clks_cfg.dcfclk_mhz = v.DCFCLK;
    pipes[k].clks_cfg.socclk_mhz = v.SOCCLK;
    pipes[k].clks_cfg.dispclk_mhz = v.DISPCLK;
    pipes[k].clks_cfg.dppclk_mhz = v.RequiredDPPCLK[level][v.maxMpcComb][k];
  }
}

run_result run_at_chosen_level(orv::dml_project project, dml_pipe_params* pipes, uint32_t n,
                               void (*tune)(orv::dml_soc_bounding_box*) = nullptr) {
  run_result r;
  r.lib = dmlfix::ziza10_lib(project);
  if (tune) tune(&r.lib->soc);
  r.level = orv::dml_get_voltage_level(r.lib.get(), pipes, n);
  with_chosen_clocks(r.lib.get(), pipes, n);
  orv::dml_recalculate_params(r.lib.get(), pipes, n);
  return r;
}

const orv::dml_project kProjects[] = {orv::DML_PROJECT_DCN20, orv::DML_PROJECT_DCN20_V2};

// Lines the 164 KB detile buffer holds of a 4-byte plane, its whole 8-line
// swaths, and the line-buffer lines of 48-bit pixels (789504 bits).
double det_lines(double width) { return 164.0 * 1024 / 4 / width; }
double lb_lines(double width) { return std::floor(789504.0 / 48 / width); }

TEST(Dml20Perf, schedule_and_clock_change_of_a_1080p60_plane) {
  for (auto project : kProjects) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    auto r = run_at_chosen_level(project, &p, 1);
    const auto& v = r.lib->vba;
    display_mode_lib* lib = r.lib.get();
    const double L = 2200 / 148.5;
    EXPECT_EQ(r.level, 0u) << project;
    EXPECT_EQ(orv::dml_get_tcalc(lib, &p, 1), 24 / v.DCFCLKDeepSleep);
    // 45 blank lines, one kept: VSTARTUP at most 44; no writeback delay.
    EXPECT_EQ(v.MaxVStartupLines[0], 44u);
    EXPECT_EQ(v.MaximumMaxVStartupLines, 44u);
    // One 256-pixel 32-bit cursor: 1 KB per line.
    EXPECT_NEAR(v.cursor_bw[0], 1024 / L, 1e-9);
    // The search stops one line after the VSTARTUP that worked.
    EXPECT_TRUE(v.PrefetchModeSupported);
    EXPECT_FALSE(v.ErrorResult[0]);
    EXPECT_EQ(orv::dml_get_vstartup(lib, &p, 1, 0), v.VStartupLines - 1.0);
    EXPECT_GE(v.VStartupLines, 14u);
    EXPECT_LE(v.VStartupLines, 45u);
    EXPECT_GE(v.DestinationLinesForPrefetch[0], 2.0);
    EXPECT_LE(v.VRatioPrefetchY[0], 4.0);
    // No page tables: the PTE and meta rows are empty and need no lines.
    EXPECT_EQ(v.PDEAndMetaPTEBytesFrame[0], 0.0);
    EXPECT_EQ(v.prefetch_vm_bw[0], 0.0);
    // Prefetch mode 0: the DRAM clock-change watermark, the largest, plus
    // the calculation time.
    EXPECT_EQ(v.PrefetchMode[0][v.maxMpcComb], 0u);
    EXPECT_TRUE(v.AllowDRAMClockChangeDuringVBlank[0]);
    EXPECT_NEAR(orv::dml_get_min_ttu_vblank(lib, &p, 1, 0),
                f(v.DRAMClockChangeWatermark) + v.TCalc, 1e-12);
    // Active margin: 5.87 / 8 of a swath, 16 buffered lines, 8 line-buffer
    // lines, one DPP-output and one OPP line, less the watermark (about
    // 413 us): negative, so the change waits for the vertical blank.
    const double margin = L * ((det_lines(1920) - 16) / 8 + 16 + lb_lines(1920) + 2) -
                          v.DRAMClockChangeWatermark;
    EXPECT_EQ(lb_lines(1920), 8.0);
    EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[0], margin, 1e-9);
    EXPECT_LT(margin, 0.0);
    EXPECT_NEAR(orv::dml_get_dram_clock_change_latency(lib, &p, 1), margin + 404, 1e-9);
    for (uint32_t s = 0; s <= 5; ++s) {
      EXPECT_EQ(v.DRAMClockChangeSupport[s][0], 2u) << s;
      EXPECT_EQ(v.DRAMClockChangeSupport[s][1], 2u) << s;
    }
    EXPECT_EQ(v.DRAMClockChangeSupport[6][0], 0u);
    // No DSC, no XFC.
    EXPECT_EQ(orv::dml_get_dsc_delay(lib, &p, 1, 0), 0.0);
    EXPECT_EQ(orv::dml_get_dscclk_calculated(lib, &p, 1, 0), 0.0);
    EXPECT_EQ(v.XFCPrefetchMargin[0], 0.0);
    EXPECT_EQ(v.XFCRemoteSurfaceFlipLatency[0], 0.0);
  }
}

TEST(Dml20Perf, a_2160p60_and_a_1080p60_plane_share_no_clock_change) {
  for (auto project : kProjects) {
    dml_pipe_params p[2] = {dmlfix::pipe_1080p60(),
                            dmlfix::plane_pipe(3840, 2160, 4400, 2250, 594.0, 1)};
    auto r = run_at_chosen_level(project, p, 2);
    const auto& v = r.lib->vba;
    EXPECT_EQ(r.level, project == orv::DML_PROJECT_DCN20 ? 0u : 1u);
    EXPECT_EQ(v.ActiveDPPs, 2u);
    EXPECT_EQ(v.MaxVStartupLines[1], 89u);
    EXPECT_EQ(v.MaximumMaxVStartupLines, 89u);
    // VSTARTUP is clamped to each plane's own maximum.
    EXPECT_EQ(v.VStartup[0], std::min(v.VStartupLines - 1, 44u));
    EXPECT_EQ(v.VStartup[1], std::min(v.VStartupLines - 1, 89u));
    EXPECT_NEAR(v.cursor_bw[1], 1024 / (4400 / 594.0), 1e-9);
    // The wide plane: two 8-line swaths of 3840 x 4 bytes do not fit the
    // 164 KB buffer, so 4-line swaths; 10.93 lines in the buffer, two whole
    // swaths; 4 line-buffer lines; a 3840-pixel swath fills the 2560-pixel
    // DPP output buffer half a line at a time.  Two DPPs take no swath off.
    const double L = 4400 / 594.0;
    EXPECT_EQ(v.SwathHeightY[1], 4u);
    EXPECT_EQ(v.LinesInDETYRoundedDownToSwath[1], 8.0);
    const double wide = L * (det_lines(3840) - 8) / 4 + v.FullDETBufferingTimeY[1] +
                        L * lb_lines(3840) + L * (0.5 + 1) - v.DRAMClockChangeWatermark;
    EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[1], wide, 1e-9);
    EXPECT_NEAR(v.MinActiveDRAMClockChangeMargin, wide, 1e-9);
    // Two planes on their own timings: no vertical-blank change either.
    EXPECT_EQ(v.DRAMClockChangeSupport[0][0], 3u);
  }
}

TEST(Dml20Perf, three_dpps_take_a_swath_off_every_margin_two_do_not) {
  struct Case {
    uint32_t planes;
    double swaths_off;
  } cases[] = {{1, 0}, {2, 0}, {3, 1}};
  for (auto project : kProjects) {
    for (const Case& c : cases) {
      dml_pipe_params p[3];
      for (uint32_t k = 0; k < 3; ++k)
        p[k] = dmlfix::plane_pipe(1920, 1080, 2200, 1125, 148.5, static_cast<uint8_t>(k));
      auto r = run_at_chosen_level(project, p, c.planes);
      const auto& v = r.lib->vba;
      const double L = 2200 / 148.5;
      EXPECT_EQ(v.ActiveDPPs, c.planes);
      for (uint32_t k = 0; k < c.planes; ++k)
        EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[k] + v.DRAMClockChangeWatermark,
                    L * ((det_lines(1920) - 16) / 8 + 16 + 8 + 2 - 8 * c.swaths_off), 1e-9)
            << project << " " << c.planes << " " << k;
    }
  }
}

TEST(Dml20Perf, prefetch_mode_sets_time_to_urgency_and_vertical_blank_changes) {
  struct Case {
    uint32_t mode;
    bool allow;
    uint32_t support;
  } cases[] = {{0, true, 2}, {1, false, 3}, {2, false, 3}};
  for (auto project : kProjects) {
    for (const Case& c : cases) {
      dml_pipe_params p = dmlfix::pipe_1080p60();
      auto r = run_at_chosen_level(project, &p, 1);
      auto& v = r.lib->vba;
      v.PrefetchMode[0][v.maxMpcComb] = c.mode;
      r.lib->funcs.recalculate(r.lib.get());
      // The maxima carry single precision.
      const double wm[] = {f(std::max(v.DRAMClockChangeWatermark,
                                      std::max(v.StutterEnterPlusExitWatermark, v.UrgentWatermark))),
                           f(std::max(v.StutterEnterPlusExitWatermark, v.UrgentWatermark)),
                           v.UrgentWatermark};
      EXPECT_EQ(v.AllowDRAMClockChangeDuringVBlank[0], c.allow) << c.mode;
      EXPECT_NEAR(v.MinTTUVBlank[0], wm[c.mode] + v.TCalc, 1e-12) << c.mode;
      EXPECT_EQ(v.DRAMClockChangeSupport[0][0], c.support) << project << " " << c.mode;
    }
  }
}

}  // namespace dml20perf

namespace dml20perf {

// The DRAM clock-change latency (and the dummy latency, which marks a
// dummy clock change when the two are equal) of the next tuned run.
double g_latency = 404;
double g_dummy_latency = 5;
bool g_one_display_vactive = false;
void tune_latency(orv::dml_soc_bounding_box* soc) {
  soc->dram_clock_change_latency_us = g_latency;
  soc->dummy_pstate_latency_us = g_dummy_latency;
  soc->allow_dram_clock_one_display_vactive = g_one_display_vactive;
}

// The latency that leaves the 1080p60 plane this active margin: the margin
// is the buffered time less the urgent watermark and the latency.
double latency_for_margin(orv::dml_project project, double margin) {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  g_latency = 404;
  g_dummy_latency = 5;
  auto r = run_at_chosen_level(project, &p, 1, tune_latency);
  const auto& v = r.lib->vba;
  const double buffered = v.ActiveDRAMClockChangeLatencyMargin[0] + v.DRAMClockChangeWatermark;
  return buffered - v.UrgentWatermark - margin;
}

TEST(Dml20Perf, an_active_margin_above_sixty_microseconds_allows_a_change_in_active) {
  struct Case {
    double margin;
    uint32_t support;
  } cases[] = {{60.5, 1}, {59.5, 2}};
  for (auto project : kProjects) {
    for (const Case& c : cases) {
      g_latency = latency_for_margin(project, c.margin);
      g_dummy_latency = 5;
      dml_pipe_params p = dmlfix::pipe_1080p60();
      auto r = run_at_chosen_level(project, &p, 1, tune_latency);
      const auto& v = r.lib->vba;
      EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[0], c.margin, 1e-6);
      EXPECT_EQ(v.DRAMClockChangeSupport[0][0], c.support) << project << " " << c.margin;
      // In active: the watermark grows by 25 us; the second revision gives
      // the 25 us to the time to urgency as well (prefetch mode 0, and the
      // raised watermark is above the urgent and stutter ones).
      const double raise = c.support == 1 ? 25 : 0;
      EXPECT_NEAR(v.DRAMClockChangeWatermark, v.UrgentWatermark + g_latency + raise, 1e-9);
      const double ttu = f(v.DRAMClockChangeWatermark - raise) + v.TCalc +
                         (project == orv::DML_PROJECT_DCN20_V2 ? raise : 0);
      EXPECT_NEAR(v.MinTTUVBlank[0], ttu, 1e-12) << project << " " << c.margin;
    }
  }
}

TEST(Dml20Perf, a_dummy_clock_change_needs_only_a_positive_margin_in_the_second_revision) {
  for (auto project : kProjects) {
    g_latency = latency_for_margin(project, 0.5);
    g_dummy_latency = g_latency;
    dml_pipe_params p = dmlfix::pipe_1080p60();
    auto r = run_at_chosen_level(project, &p, 1, tune_latency);
    const auto& v = r.lib->vba;
    EXPECT_TRUE(v.DummyPStateCheck);
    EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[0], 0.5, 1e-6);
    EXPECT_EQ(v.DRAMClockChangeSupport[0][0], project == orv::DML_PROJECT_DCN20_V2 ? 1u : 2u);
    // Without any change to the watermark.
    EXPECT_NEAR(v.DRAMClockChangeWatermark, v.UrgentWatermark + g_latency, 1e-9);
  }
  g_dummy_latency = 5;
}

TEST(Dml20Perf, two_unsynchronized_planes_change_in_vertical_blank_only_when_one_may_in_active) {
  // Two 1080p60 planes on their own timings with small positive margins:
  // DCN 2.0 never changes; the second revision changes in the vertical
  // blank when one display may change in active and the second smallest
  // margin is positive.
  struct Case {
    orv::dml_project project;
    bool one_display_vactive;
    uint32_t support;
  } cases[] = {{orv::DML_PROJECT_DCN20, true, 3},
               {orv::DML_PROJECT_DCN20_V2, false, 3},
               {orv::DML_PROJECT_DCN20_V2, true, 2}};
  for (const Case& c : cases) {
    // Two DPPs take nothing off, but the extra latency of a second plane
    // raises the watermark: aim at 5 us for one plane.
    g_latency = latency_for_margin(c.project, 5);
    g_dummy_latency = 5;
    g_one_display_vactive = c.one_display_vactive;
    dml_pipe_params p[2] = {dmlfix::pipe_1080p60(),
                            dmlfix::plane_pipe(1920, 1080, 2200, 1125, 148.5, 1)};
    auto r = run_at_chosen_level(c.project, p, 2, tune_latency);
    const auto& v = r.lib->vba;
    EXPECT_GT(v.ActiveDRAMClockChangeLatencyMargin[0], 0.0);
    EXPECT_GT(v.ActiveDRAMClockChangeLatencyMargin[1], 0.0);
    EXPECT_LT(v.MinActiveDRAMClockChangeMargin, 60.0);
    EXPECT_EQ(v.DRAMClockChangeSupport[0][0], c.support)
        << c.project << " " << c.one_display_vactive;
  }
  g_one_display_vactive = false;
}

TEST(Dml20Perf, a_search_that_never_fits_ends_past_the_largest_vstartup_seen) {
  // At a 10 MHz DCF clock the return bus carries 0.4 x 640 = 256 bytes/us,
  // below the 518 the plane reads: no VSTARTUP fits.  A 2160p60 run first
  // leaves 89 as the largest maximum, and the field carries over.
  for (auto project : kProjects) {
    auto lib = dmlfix::ziza10_lib(project);
    dml_pipe_params wide = dmlfix::pipe_2160p60();
    orv::dml_get_voltage_level(lib.get(), &wide, 1);
    with_chosen_clocks(lib.get(), &wide, 1);
    orv::dml_recalculate_params(lib.get(), &wide, 1);
    EXPECT_EQ(lib->vba.MaximumMaxVStartupLines, 89u);

    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.clks_cfg = wide.clks_cfg;
    p.clks_cfg.dcfclk_mhz = 10;
    orv::dml_recalculate_params(lib.get(), &p, 1);
    const auto& v = lib->vba;
    EXPECT_EQ(v.ReturnBW, 256.0);
    EXPECT_FALSE(v.PrefetchModeSupported);
    EXPECT_FALSE(v.ImmediateFlipSupported);
    EXPECT_EQ(v.MaximumMaxVStartupLines, 89u);
    EXPECT_EQ(v.VStartupLines, 90u);
    EXPECT_EQ(v.MaxVStartupLines[0], 44u);
    EXPECT_EQ(v.VStartup[0], 44u);
  }
}

}  // namespace dml20perf

namespace dml20perf {

TEST(Dml20Perf, dsc_clock_of_a_stream_with_and_without_odm) {
  // A 2160p60 DSC stream with an overlay plane blended into it.  The DSC
  // clock is a third of the back-end pixel clock (a sixth with ODM) over
  // the down-spread; the overlay gets none.  The common fetch hands a DSC
  // stream over with 0 bits per pixel, so no encoder delay is added.
  // 4:2:0 and native 4:2:2 streams carry two pixels per DSC clock.
  struct Format {
    int32_t format;
    double factor;
  } formats[] = {{orv::DML_OUTPUT_444, 1}, {orv::DML_OUTPUT_420, 2}, {orv::DML_OUTPUT_N422, 2},
                 {orv::DML_OUTPUT_S422, 1}};
  for (auto project : kProjects) {
    for (const Format& fm : formats)
    for (uint32_t odm : {0u, 1u}) {
      dml_pipe_params p[2] = {dmlfix::pipe_2160p60(), dmlfix::pipe_2160p60()};
      for (auto& q : p) q.dout.output_format = fm.format;
      p[1].pipe.src.viewport_width = 1920;
      p[1].pipe.src.viewport_height = 1080;
      for (auto& q : p) {
        q.dout.dsc_enable = 1;
        q.dout.dsc_slices = 4;
        q.pipe.dest.odm_combine = odm;
        q.clks_cfg.voltage = 1;
        q.clks_cfg.dcfclk_mhz = 694;
        q.clks_cfg.socclk_mhz = 694;
        q.clks_cfg.dispclk_mhz = 641;
        q.clks_cfg.dppclk_mhz = 600;
      }
      auto lib = dmlfix::ziza10_lib(project);
      orv::dml_recalculate_params(lib.get(), p, 2);
      const auto& v = lib->vba;
      ASSERT_EQ(v.NumberOfActivePlanes, 2u);
      EXPECT_EQ(v.BlendingAndTiming[1], 0u);
      const double spread = 1 - v.DISPCLKDPPCLKDSCCLKDownSpreading / 100;
      EXPECT_GT(v.DISPCLKDPPCLKDSCCLKDownSpreading, 0.0);
      EXPECT_EQ(orv::dml_get_dscclk_calculated(lib.get(), p, 2, 0),
                594.0 / (odm ? 6 : 3) / fm.factor / spread)
          << fm.format << " " << odm;
      EXPECT_EQ(v.DSCCLK_calculated[1], 0.0);
      EXPECT_EQ(v.OutputBpp[0], 0.0);
      EXPECT_EQ(v.DSCDelay[0], 0u);
      EXPECT_EQ(v.DSCDelay[1], 0u);
    }
  }
}

// A digest of the bits of the performance results of the realistic
// two-plane configuration in both projects; the expected value was taken
// from a host build, and the i386 build (SSE2 doubles, as in the image)
// must reproduce it bit for bit.
uint64_t perf_digest(const orv::dml_vba_vars& v) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(&v.UrgentWatermark, sizeof v.UrgentWatermark);
  mix(&v.DRAMClockChangeWatermark, sizeof v.DRAMClockChangeWatermark);
  mix(&v.StutterEfficiency, sizeof v.StutterEfficiency);
  mix(&v.TCalc, sizeof v.TCalc);
  mix(&v.VStartupLines, sizeof v.VStartupLines);
  mix(&v.MinActiveDRAMClockChangeMargin, sizeof v.MinActiveDRAMClockChangeMargin);
  mix(v.DSTXAfterScaler, sizeof v.DSTXAfterScaler);
  mix(v.DestinationLinesForPrefetch, sizeof v.DestinationLinesForPrefetch);
  mix(v.PrefetchBandwidth, sizeof v.PrefetchBandwidth);
  mix(v.VRatioPrefetchY, sizeof v.VRatioPrefetchY);
  mix(v.RequiredPrefetchPixDataBW, sizeof v.RequiredPrefetchPixDataBW);
  mix(v.VUpdateWidthPix, sizeof v.VUpdateWidthPix);
  mix(v.VReadyOffsetPix, sizeof v.VReadyOffsetPix);
  mix(v.MinTTUVBlank, sizeof v.MinTTUVBlank);
  mix(v.ActiveDRAMClockChangeLatencyMargin, sizeof v.ActiveDRAMClockChangeLatencyMargin);
  mix(v.DestinationLinesToRequestVMInImmediateFlip,
      sizeof v.DestinationLinesToRequestVMInImmediateFlip);
  mix(v.DestinationLinesToRequestRowInImmediateFlip,
      sizeof v.DestinationLinesToRequestRowInImmediateFlip);
  mix(&v.BandwidthAvailableForImmediateFlip, sizeof v.BandwidthAvailableForImmediateFlip);
  return h;
}

TEST(Dml20Perf, results_agree_bit_for_bit_across_builds) {
  uint64_t got = 0;
  for (auto project : kProjects) {
    dml_pipe_params p[2] = {dmlfix::pipe_1080p60(),
                            dmlfix::plane_pipe(3840, 2160, 4400, 2250, 594.0, 1)};
    auto r = run_at_chosen_level(project, p, 2);
    got = got * 3 ^ perf_digest(r.lib->vba);
  }
  EXPECT_EQ(got, 0x79dea40556138096ull);
}

}  // namespace dml20perf

namespace dml20perf {

TEST(Dml20Perf, only_two_plane_formats_give_chroma_a_swath_and_a_share_of_the_buffer) {
  struct format_case {
    orv::dml_source_format format;
    bool two_planes;
  };
  const format_case cases[] = {
      {orv::DML_SRC_444_32, false}, {orv::DML_SRC_444_16, false}, {orv::DML_SRC_444_64, false},
      {orv::DML_SRC_444_8, false},  {orv::DML_SRC_420_8, true},   {orv::DML_SRC_420_10, true},
  };
  for (auto project : kProjects) {
    for (const format_case& c : cases) {
      SCOPED_TRACE(testing::Message() << project << " format " << c.format);
      dml_pipe_params p = dmlfix::pipe_1080p60();
      p.pipe.src.source_format = c.format;
      p.pipe.scale_ratio_depth.scl_enable = c.two_planes;
      auto lib = calculated(project, &p, 1);
      const auto& v = lib->vba;
      EXPECT_GT(v.SwathHeightY[0], 0u);
      EXPECT_EQ(v.SwathHeightC[0] > 0, c.two_planes);
      EXPECT_EQ(v.DETBufferSizeC[0] > 0, c.two_planes);
      // The whole buffer, less a byte where it is split in thirds.
      EXPECT_NEAR(v.DETBufferSizeY[0] + v.DETBufferSizeC[0], 164.0 * 1024, 1);
    }
  }
}

TEST(Dml20Perf, the_second_smallest_margin_leaves_out_the_smallest_plane) {
  // A 1080p60 plane with a 5 us margin and a 2160p60 plane far below 0 on
  // their own timings: the second smallest margin is the 1080p plane's, so
  // with one display allowed to change in active the change waits for the
  // vertical blank (prefetch mode 0).
  g_latency = latency_for_margin(orv::DML_PROJECT_DCN20_V2, 5);
  g_dummy_latency = 5;
  g_one_display_vactive = true;
  dml_pipe_params p[2] = {dmlfix::pipe_1080p60(),
                          dmlfix::plane_pipe(3840, 2160, 4400, 2250, 594.0, 1)};
  auto r = run_at_chosen_level(orv::DML_PROJECT_DCN20_V2, p, 2, tune_latency);
  const auto& v = r.lib->vba;
  EXPECT_GT(v.ActiveDRAMClockChangeLatencyMargin[0], 0.0);
  EXPECT_LT(v.ActiveDRAMClockChangeLatencyMargin[1], 0.0);
  EXPECT_EQ(v.MinActiveDRAMClockChangeMargin, v.ActiveDRAMClockChangeLatencyMargin[1]);
  EXPECT_EQ(v.PrefetchMode[v.VoltageLevel][v.maxMpcComb], 0u);
  EXPECT_EQ(v.DRAMClockChangeSupport[0][0], 2u);
  g_one_display_vactive = false;
}

TEST(Dml20Perf, a_zero_dpp_clock_keeps_the_previous_delay_after_scaler) {
  // The second revision computes the delay after the scaler itself; a pipe
  // without a DPP clock keeps the values of the previous call, even when
  // its cursors (part of the delay) change.
  dml_pipe_params p = dmlfix::pipe_1080p60();
  auto r = run_at_chosen_level(orv::DML_PROJECT_DCN20_V2, &p, 1);
  auto& v = r.lib->vba;
  const double x = v.DSTXAfterScaler[0];
  const double y = v.DSTYAfterScaler[0];
  EXPECT_GT(x, 0.0);
  v.cache_pipes[0].clks_cfg.dppclk_mhz = 0;
  v.cache_pipes[0].pipe.src.cur0_src_width = 0;
  dmlfix::on_machine([&] { orv::dml20v2_recalculate(r.lib.get()); });
  EXPECT_EQ(v.DPPCLK[0], 0.0);
  EXPECT_EQ(v.NumberOfCursors[0], 0u);
  EXPECT_EQ(v.DSTXAfterScaler[0], x);
  EXPECT_EQ(v.DSTYAfterScaler[0], y);
}

}  // namespace dml20perf

namespace dml20perf {

TEST(Dml20Perf, one_display_in_active_needs_a_positive_second_margin) {
  // Two 1080p60 planes at the 404 us latency both have negative margins:
  // even with one display allowed to change in active, the second smallest
  // margin is not positive and the two unsynchronized planes never change.
  g_latency = 404;
  g_dummy_latency = 5;
  g_one_display_vactive = true;
  dml_pipe_params p[2] = {dmlfix::pipe_1080p60(),
                          dmlfix::plane_pipe(1920, 1080, 2200, 1125, 148.5, 1)};
  auto r = run_at_chosen_level(orv::DML_PROJECT_DCN20_V2, p, 2, tune_latency);
  const auto& v = r.lib->vba;
  EXPECT_LT(v.ActiveDRAMClockChangeLatencyMargin[0], 0.0);
  EXPECT_LT(v.ActiveDRAMClockChangeLatencyMargin[1], 0.0);
  EXPECT_EQ(v.DRAMClockChangeSupport[0][0], 3u);
  g_one_display_vactive = false;
}

}  // namespace dml20perf
