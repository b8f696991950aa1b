// DCN 3.x immediate flip, urgent burst factors, extra latency bytes and the
// deep-sleep DCFCLK.  Expected values are worked out by hand; comments
// show the arithmetic.
#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "tests/dml/dml_fixture.h"

namespace dml30flip {

// A 10 us line; 960 PDE, 1984 meta and 2048 PTE bytes, all of which the
// flip may fetch at 1000 bytes per us.
struct flip {
  double pct_mixed = 80, pct_vm = 40, uxl = 10, ul = 5;
  uint32_t levels = 4;
  bool hostvm = false;
  uint32_t host_levels = 2;
  bool gpuvm = true;
  double pde = 960, meta = 1984, dpte = 2048, bw_avail = 1000;
  uint32_t tot_bytes = 4992;
  int32_t format = orv::DML_SRC_444_32;
  double line_time = 10, vratio = 1, vratio_c = 1, tno_bw = 15;
  bool dcc = true;
  uint32_t dpte_h = 128, meta_h = 64, dpte_h_c = 64, meta_h_c = 32;
};

struct flip_out {
  double vm_lines, row_lines, final_bw;
  bool supported;
};

flip_out run30(const flip& f) {
  flip_out o{-1, -1, -1, false};
  orv::dml30_calculate_flip_schedule(nullptr, f.pct_mixed, f.pct_vm, f.uxl, f.ul, f.levels,
                                     f.hostvm, f.host_levels, f.gpuvm, 0, f.pde, f.meta, f.dpte,
                                     f.bw_avail, f.tot_bytes, f.format, f.line_time, f.vratio,
                                     f.vratio_c, f.tno_bw, f.dcc, f.dpte_h, f.meta_h, f.dpte_h_c,
                                     f.meta_h_c, &o.vm_lines, &o.row_lines, &o.final_bw,
                                     &o.supported);
  return o;
}

TEST(Dml30Flip, flip_schedule) {
  const struct {
    const char* what;
    void (*setup)(flip&);
    double vm_lines, row_lines, final_bw;
    bool supported;
  } cases[] = {
      // VM max(15 + 0.96, 10 + 5 x 3) = 25 us, rows max(4.032, 5) us;
      // max(960 / 25, 4032 / 5)
      {"gpuvm and dcc", [](flip&) {}, 2.5, 0.5, 806.4, true},
      {"neither", [](flip& f) { f.gpuvm = false, f.dcc = false; }, 0, 0, 0, true},
      {"dcc only", [](flip& f) { f.gpuvm = false; }, 0, 0.5, 806.4, true},
      // host VM: x 2 bytes, 2 trips: VM 10 + 5 x 11 = 65, rows max(6.08, 15)
      {"host vm", [](flip& f) { f.hostvm = true; }, 6.5, 1.5, 6080 / 15.0, true},
      // the walk alone takes 32 lines: rejected
      {"32 VM lines", [](flip& f) { f.uxl = 305; }, 32, 0.5, 806.4, false},
      {"31.75 VM lines", [](flip& f) { f.uxl = 302.5; }, 31.75, 0.5, 806.4, true},
      // a slow flip: rows 4032 / 25 = 161.28 us, 16.25 lines; at 26, 155.1 us: 15.75
      {"16.25 row lines", [](flip& f) { f.bw_avail = 25; }, 5.5, 16.25, 4032 / 162.5, false},
      {"15.75 row lines", [](flip& f) { f.bw_avail = 26; }, 5.25, 15.75, 4032 / 157.5, true},
      // meta rows of 2 lines last 20 us < 25 + 2 x 5
      {"short meta rows", [](flip& f) { f.meta_h = 2; }, 2.5, 0.5, 806.4, false},
      // a doubled vertical ratio halves the row time: 64 x 10 / 2 still enough
      {"scaled", [](flip& f) { f.vratio = 2; }, 2.5, 0.5, 806.4, true},
  };
  for (const auto& c : cases) {
    flip f;
    c.setup(f);
    const flip_out o = run30(f);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(o.vm_lines, c.vm_lines);
    EXPECT_EQ(o.row_lines, c.row_lines);
    EXPECT_FLOAT_EQ(o.final_bw, c.final_bw);
    EXPECT_EQ(o.supported, c.supported);
  }
}

TEST(Dml30Flip, shortest_row_time_by_format_and_features) {
  // Chroma rows of 1 line at a chroma ratio of 2 (5 us) are too short for
  // 25 + 2 x 5 us (10 us with DCC alone) only where the format's chroma
  // counts: 4:2:0 8 and 10 bit and RGBE with alpha.
  const struct {
    int32_t format;
    bool gpuvm, dcc;
    bool short_dpte_c, short_meta_c;
    bool supported;
  } cases[] = {
      {orv::DML_SRC_420_8, true, true, false, true, false},
      {orv::DML_SRC_420_10, true, true, true, false, false},
      {orv::DML_SRC_RGBE_ALPHA, true, true, false, true, false},
      {orv::DML_SRC_420_12, true, true, true, true, true},
      {orv::DML_SRC_444_32, true, true, true, true, true},
      // GPU VM alone looks at page-table rows only, DCC alone at meta rows only
      {orv::DML_SRC_420_8, true, false, false, true, true},
      {orv::DML_SRC_420_8, true, false, true, false, false},
      {orv::DML_SRC_420_8, false, true, true, false, true},
      {orv::DML_SRC_420_8, false, true, false, true, false},
  };
  for (const auto& c : cases) {
    flip f;
    f.format = c.format;
    f.gpuvm = c.gpuvm;
    f.dcc = c.dcc;
    f.vratio_c = 2;
    if (c.short_dpte_c) f.dpte_h_c = 1;
    if (c.short_meta_c) f.meta_h_c = 1;
    if (!c.gpuvm) f.uxl = 0;  // keep a DCC-only row time of 5 us
    EXPECT_EQ(run30(f).supported, c.supported)
        << c.format << " " << c.gpuvm << c.dcc << " " << c.short_dpte_c << c.short_meta_c;
  }
  // With both on, a one-plane format takes the shorter of its two luma rows.
  {
    flip f;
    f.vratio = 2;
    f.dpte_h = 1;
    EXPECT_FALSE(run30(f).supported);
  }
  // Luma rows count for every format.
  for (bool gpuvm : {true, false}) {
    flip f;
    f.gpuvm = gpuvm;
    f.vratio = 2;
    (gpuvm ? f.dpte_h : f.meta_h) = 1;
    f.dcc = !gpuvm;
    EXPECT_FALSE(run30(f).supported) << gpuvm;
  }
}

TEST(Dml30Flip, dcn31_flip_reads_and_writes_the_record) {
  for (bool hostvm : {false, true}) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN31);
    orv::dml_vba_vars& v = lib->vba;
    const uint32_t k = 2;
    v.GPUVMEnable = true;
    v.HostVMEnable = hostvm;
    v.GPUVMMaxPageTableLevels = 4;
    v.HostVMMaxNonCachedPageTableLevels = 2;
    v.BandwidthAvailableForImmediateFlip = 1000;
    v.TotImmediateFlipBytes = 4992;
    v.HTotal[k] = 1000;
    v.PixelClock[k] = 100;
    v.DCCEnable[k] = true;
    v.SourcePixelFormat[k] = orv::DML_SRC_444_32;
    v.VRatio[k] = 1;
    v.VRatioChroma[k] = 1;
    v.Tno_bw[k] = 15;
    v.dpte_row_height[k] = 128;
    v.meta_row_height[k] = 64;
    v.dpte_row_height_chroma[k] = 64;
    v.meta_row_height_chroma[k] = 32;
    orv::dml31_calculate_flip_schedule(lib.get(), k, 2, 10, 5, 960, 1984, 2048);
    flip f;
    f.hostvm = hostvm;
    // without host VM the factor still multiplies, as DCN 3.0 does with 80 / 40
    if (!hostvm) f.pct_mixed = 40;
    const flip_out o = run30(f);
    SCOPED_TRACE(hostvm);
    if (!hostvm) {
      // factor 2 on 960 and 2048 bytes: rows (1984 + 4096) / 1000 = 6.08 us
      EXPECT_EQ(v.DestinationLinesToRequestRowInImmediateFlip[k], 0.75);
    }
    EXPECT_EQ(v.DestinationLinesToRequestVMInImmediateFlip[k],
              hostvm ? o.vm_lines : 2.5);
    EXPECT_EQ(v.ImmediateFlipSupportedForPipe[k], true);
    if (hostvm) {
      EXPECT_EQ(v.DestinationLinesToRequestRowInImmediateFlip[k], o.row_lines);
      EXPECT_FLOAT_EQ(v.final_flip_bw[k], o.final_bw);
    }
    EXPECT_EQ(v.final_flip_bw[k - 1], 0);  // other planes untouched
  }
}

TEST(Dml30Flip, urgent_burst_factors) {
  const struct {
    const char* what;
    uint32_t cursor_width, cursor_bpp;
    double cursor_kb, vratio, det_y, det_bpp_c, det_c;
    double cursor, luma, chroma;
    bool not_enough;
  } cases[] = {
      // 16 KB / (64 x 32 / 8) = 64 lines: 640 us; luma 167936 / 4 / 1920 = 21.9 -> 16
      // lines: 160 us
      {"cursor and luma", 64, 32, 16, 1, 167936, 0, 0, 640 / 635.0, 160 / 155.0, -1, false},
      {"no cursor", 0, 32, 16, 1, 167936, 0, 0, -1, 160 / 155.0, -1, false},
      // 8 KB / (48 x 4) = 42.7: 32 lines
      {"cursor lines a power of two", 48, 32, 8, 1, 167936, 0, 0, 320 / 315.0, 160 / 155.0, -1,
       false},
      // no cursor buffer: exponent -1023, low bits 1: 2 lines, 20 us
      {"no cursor buffer", 64, 32, 0, 1, 167936, 0, 0, 20 / 15.0, 160 / 155.0, -1, false},
      // 4 lines round down to no swath of 8: no time to hide the latency
      {"det too small", 64, 32, 16, 1, 30720, 0, 0, 640 / 635.0, 0, -1, true},
      // the ratio shortens every time: 64 lines take 320 us, 16 lines 80 us
      {"scaled", 64, 32, 16, 2, 167936, 0, 0, 320 / 315.0, 80 / 75.0, -1, false},
      {"no ratio", 64, 32, 16, 0, 0, 2, 0, 1, 1, 1, false},
      // chroma 83968 / 2 / 960 = 43.7 -> 40 lines at the luma ratio
      {"chroma", 64, 32, 16, 1, 167936, 2, 83968, 640 / 635.0, 160 / 155.0, 400 / 395.0, false},
      {"chroma too small", 64, 32, 16, 1, 167936, 2, 7680, 640 / 635.0, 160 / 155.0, 0, true},
  };
  for (const auto& c : cases) {
    double cursor = -1, luma = -1, chroma = -1;
    bool not_enough = !c.not_enough;
    orv::dml30_calculate_urgent_burst_factor(1920, 960, 8, 8, 10, 5, c.cursor_kb, c.cursor_width,
                                             c.cursor_bpp, c.vratio, 4, c.det_bpp_c, c.det_y,
                                             c.det_c, &cursor, &luma, &chroma, &not_enough);
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(cursor, c.cursor);
    EXPECT_DOUBLE_EQ(luma, c.luma);
    EXPECT_DOUBLE_EQ(chroma, c.chroma);
    EXPECT_EQ(not_enough, c.not_enough);
  }
}

TEST(Dml30Flip, buffer_holding_exactly_the_latency_hides_nothing) {
  // no cursor buffer: 2 lines, 20 us against an urgent latency of 20 us
  double cursor = -1, luma = -1, chroma = -1;
  bool not_enough = false;
  orv::dml30_calculate_urgent_burst_factor(1920, 960, 8, 8, 10, 20, 0, 64, 32, 1, 4, 0, 1e6, 0,
                                           &cursor, &luma, &chroma, &not_enough);
  EXPECT_EQ(cursor, 0);
  EXPECT_TRUE(not_enough);
}

TEST(Dml30Flip, extra_latency_bytes) {
  const uint32_t dpps[2] = {1, 2};
  const uint32_t groups[2] = {2048, 512};
  // base: 1000 + (2 x 8 + 1 x 2) x 1024 = 19432; page-table groups 2048 + 2 x 512 = 3072
  const struct {
    const char* what;
    bool gpuvm, hostvm;
    double host_page_kb;
    double dcn30, dcn31;
  } cases[] = {
      {"no gpuvm", false, true, 4, 19432, 19432},
      // DCN 3.1 applies its factor (2) without host VM too
      {"gpuvm", true, false, 4, 19432 + 3072, 19432 + 2 * 3072},
      // host VM: factor 80 / 40 = 2, 2 levels: x 17; 2 MB pages: 1 level, x 9
      {"host 4 KB", true, true, 4, 19432 + 2 * 3072 * 17, 19432 + 2 * 3072 * 17},
      {"host 2 MB", true, true, 2048, 19432 + 2 * 3072 * 9, 19432 + 2 * 3072 * 9},
      {"host 1 GB", true, true, 1048576, 19432 + 2 * 3072, 19432 + 2 * 3072},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(orv::dml30_calculate_extra_latency_bytes(1000, 2, 8, 1, 2, c.gpuvm, c.hostvm, 2,
                                                       dpps, groups, 80, 40, c.host_page_kb, 2),
              c.dcn30);
    EXPECT_EQ(orv::dml31_calculate_extra_latency_bytes(1000, 2, 8, 1, 2, c.gpuvm, c.hostvm, 2,
                                                       dpps, groups, 2, c.host_page_kb, 2),
              c.dcn31);
  }
  // One host level with 1 GB pages cannot go below none.
  EXPECT_EQ(orv::dml30_calculate_extra_latency_bytes(1000, 2, 8, 1, 2, true, true, 2, dpps,
                                                     groups, 80, 40, 1048576, 1),
            19432 + 2 * 3072);
}

struct sleep_planes {
  uint32_t n = 2;
  uint32_t bpp_y[8] = {4, 4}, bpp_c[8] = {};
  double vratio[8] = {1, 1}, vratio_c[8] = {1, 1};
  double sw_y[8] = {100, 100}, sw_c[8] = {50, 50};
  uint32_t dpp[8] = {1, 1};
  double hratio[8] = {1, 1}, hratio_c[8] = {1, 1};
  double pclk[8] = {16, 16};
  double pscl[8] = {2, 2}, pscl_c[8] = {2, 2};
  double dppclk[8] = {100, 100};
  double rd_y[8] = {200, 200}, rd_c[8] = {120, 120};
};

double run_sleep(const sleep_planes& s, bool dcn31, orv::dml_vba_vars* v = nullptr) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  lib->vba.DCFCLKDeepSleepPerPlane[0] = -1;
  double r = -1;
  (dcn31 ? orv::dml31_calculate_dcfclk_deep_sleep : orv::dml30_calculate_dcfclk_deep_sleep)(
      lib.get(), s.n, s.bpp_y, s.bpp_c, s.vratio, s.vratio_c, s.sw_y, s.sw_c, s.dpp, s.hratio,
      s.hratio_c, s.pclk, s.pscl, s.pscl_c, s.dppclk, s.rd_y, s.rd_c, 64, &r);
  if (v) *v = lib->vba;
  return r;
}

TEST(Dml30Flip, deep_sleep_dcfclk) {
  const struct {
    const char* what;
    void (*setup)(sleep_planes&);
    double dcn30, dcn31, plane0_30, plane0_31;
  } cases[] = {
      // read 640 / 64 = 10 (x 1.15 = 11.5); each plane 1.1 x 100 x 4 / 64 / 6.25
      {"read bandwidth", [](sleep_planes&) {}, 10, 11.5, 1.1, 1.15},
      {"at least 8", [](sleep_planes& s) { s.rd_y[0] = s.rd_y[1] = s.rd_c[0] = s.rd_c[1] = 0; },
       8, 8, 1.1, 1.15},
      // pixel clock / 16 = 25
      // pixel clock / 16 = 25 above 1.1 x 400 / 64 / (100 / 0.25 / 400)
      {"pixel clock", [](sleep_planes& s) { s.pclk[1] = 400, s.hratio[1] = 0.25; }, 25, 25, 1.1,
       1.15},
      // chroma: max(1.1 x 400 / 32 / 6.25, 1.1 x 100 / 32 / 3.125) = 2.2
      {"chroma", [](sleep_planes& s) { s.bpp_c[0] = 2; }, 10, 11.5, 2.2, 2.3},
      // downscaled: 100 / 2 / 100 = 0.5 us a line: 1.1 x 400 / 64 / 0.5 = 13.75
      {"downscaled", [](sleep_planes& s) { s.vratio[0] = 2; }, 13.75, 14.375, 13.75, 14.375},
      // two pipes deliver half as fast per pipe: 200 / 16 = 12.5 us: 0.55, then the
      // pixel clock / 16 = 1
      {"two pipes", [](sleep_planes& s) { s.dpp[0] = 2; }, 10, 11.5, 0.55, 0.575},
  };
  for (const auto& c : cases) {
    sleep_planes s;
    c.setup(s);
    SCOPED_TRACE(c.what);
    orv::dml_vba_vars v30, v31;
    EXPECT_FLOAT_EQ(run_sleep(s, false, &v30), c.dcn30);
    EXPECT_FLOAT_EQ(run_sleep(s, true, &v31), c.dcn31);
    EXPECT_FLOAT_EQ(v30.DCFCLKDeepSleepPerPlane[0], std::max(c.plane0_30, s.pclk[0] / 16));
    EXPECT_FLOAT_EQ(v31.DCFCLKDeepSleepPerPlane[0], std::max(c.plane0_31, s.pclk[0] / 16));
  }
  sleep_planes none;
  none.n = 0;
  orv::dml_vba_vars v;
  EXPECT_EQ(run_sleep(none, false, &v), 8);
  EXPECT_EQ(v.DCFCLKDeepSleepPerPlane[0], -1);
}

}  // namespace dml30flip
