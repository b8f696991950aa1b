// DCN 3.0 mode support, the stages before the voltage states: bytes per
// pixel, single-DPP swath widths, read and write bandwidth, and the
// writeback checks and clock.  A 1920 x 1080 plane on a 2200-pixel line at
// 148.5 MHz (14.81 us a line); expected values are worked out by hand.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "tests/dml/dml_fixture.h"

namespace dml30msbw {

// Each test takes a mode-support record from the builder below, changes the few fields it is
// about, runs the single entry point and reads the results back out of the same record. Inputs and
// outputs share that record, so overrides have to be in place before the call. The tests cover
// read bandwidth, planes past the active count, write bandwidth with the latency and unit checks,
// writeback scaling limits, and the writeback clock. Pixels divided by MHz give microseconds, so
// bytes divided by this line time are MB/s.
constexpr double kLineTime = 2200 / 148.5;

// Gives the caller a record in which every writeback limit has slack, so a test that tightens one
// field sees only that limit fail. Writeback is not switched on here; a test that wants it sets
// WritebackEnable itself. Only the first `planes` entries of the arrays are filled.
std::unique_ptr<orv::display_mode_lib> record(uint32_t planes = 1) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.NumberOfActivePlanes = planes;
  v.WritebackInterfaceBufferSize = 90;
  v.WritebackLatency = 12;
  // One unit only: a test that enables two writebacks and expects success has to raise this.
  v.MaxNumWriteback = 1;
  v.WritebackMaxHSCLRatio = 4;
  v.WritebackMaxVSCLRatio = 4;
  v.WritebackMinHSCLRatio = 0.25;
  v.WritebackMinVSCLRatio = 0.25;
  v.WritebackMaxHSCLTaps = 12;
  v.WritebackMaxVSCLTaps = 12;
  // Large enough not to be the limit: by the rule used below, 12 vertical taps at 1920 pixels need
  // 11 x 2 x 1920 x 57 = 2407680.
  v.WritebackLineBufferSize = 1e7;
  for (uint32_t k = 0; k < planes; ++k) {
    v.SourcePixelFormat[k] = orv::DML_SRC_444_32;
    v.SurfaceTiling[k] = 9;
    v.ViewportWidth[k] = 1920;
    v.ViewportHeight[k] = 1080;
    v.ViewportWidthChroma[k] = 960;
    v.ViewportHeightChroma[k] = 540;
    v.HTotal[k] = 2200;
    v.PixelClock[k] = 148.5;
    v.VRatio[k] = 1;
    v.WritebackDestinationWidth[k] = 1920;
    v.WritebackDestinationHeight[k] = 1080;
    v.WritebackSourceHeight[k] = 1080;
    v.WritebackSourceWidth[k] = 1920;
    v.WritebackHRatio[k] = 1;
    v.WritebackVRatio[k] = 1;
    v.WritebackLumaHTaps[k] = 1;
    v.WritebackLumaVTaps[k] = 1;
  }
  return lib;
}

TEST(Dml30MsBandwidth, read_bandwidth_by_format_and_scan) {
  const struct {
    const char* what;
    int32_t format, scan;
    double vratio;
    // bh_y is the height of a 256-byte block: 8 x 8 pixels at 4 bytes, 16 x 8 at 2 bytes, 16 x 16
    // at 1 byte.
    uint32_t bpp_y, bpp_c, bh_y;
    // The 32 bpp row still expects a chroma swath of 960; its chroma bandwidth is zero because it
    // has no chroma bytes. In the rotated row the swath runs along the viewport height, hence 1080
    // and 540.
    double sw_y, sw_c, rd_y, rd_c;
  } cases[] = {
      {"32 bpp", 1, 0, 1, 4, 0, 8, 1920, 960, 1920 * 4 / kLineTime, 0},
      // 4/3 and 8/3 bytes in the DET round up to 2 and 4; chroma from half the
      // luma swath, halved again
      {"420 10-bit", 4, 0, 1, 2, 4, 8, 1920, 960, 1920 * 2 / kLineTime,
       960 * 4 / kLineTime / 2},
      {"420 8-bit", 3, 0, 1, 1, 2, 16, 1920, 960, 1920 / kLineTime, 960 * 2 / kLineTime / 2},
      {"scaled", 3, 0, 2, 1, 2, 16, 1920, 960, 2 * 1920 / kLineTime, 960 * 2 * 2 / kLineTime / 2},
      {"rotated", 3, 1, 1, 1, 2, 16, 1080, 540, 1080 / kLineTime, 540 * 2 / kLineTime / 2},
  };
  for (const auto& c : cases) {
    auto lib = record();
    lib->vba.SourcePixelFormat[0] = c.format;
    lib->vba.SourceScan[0] = c.scan;
    lib->vba.VRatio[0] = c.vratio;
    EXPECT_TRUE(orv::dml30_mode_support_bandwidth_and_writeback(lib.get()));
    const orv::dml_vba_vars& v = lib->vba;
    SCOPED_TRACE(c.what);
    EXPECT_EQ(v.BytePerPixelY[0], c.bpp_y);
    EXPECT_EQ(v.BytePerPixelC[0], c.bpp_c);
    EXPECT_EQ(v.Read256BlockHeightY[0], c.bh_y);
    EXPECT_EQ(v.SwathWidthYSingleDPP[0], c.sw_y);
    EXPECT_EQ(v.SwathWidthCSingleDPP[0], c.sw_c);
    EXPECT_DOUBLE_EQ(v.ReadBandwidthLuma[0], c.rd_y);
    EXPECT_DOUBLE_EQ(v.ReadBandwidthChroma[0], c.rd_c);
    EXPECT_EQ(v.WriteBandwidth[0], 0);
  }
}

TEST(Dml30MsBandwidth, no_writeback_passes_every_check) {
  auto lib = record(2);
  // a stale plane past the active ones is not looked at
  lib->vba.WritebackEnable[2] = true;
  // If plane 2 were counted, its clock would be at least 148.5 x ceil(3 / 8) = 148.5, so the zero
  // expected below shows that it was skipped.
  lib->vba.WritebackLumaHTaps[2] = 3;
  lib->vba.WritebackHRatio[2] = 1;
  lib->vba.HTotal[2] = 2200;
  lib->vba.PixelClock[2] = 148.5;
  // 77 is a marker no format produces; finding it unchanged after the call shows that outputs of
  // inactive planes are not written either.
  lib->vba.BytePerPixelY[2] = 77;
  lib->vba.ReadBandwidthLuma[2] = 77;
  // With no units at all, a single counted writeback would make the call return false; zero
  // writebacks still fit.
  lib->vba.MaxNumWriteback = 0;
  EXPECT_TRUE(orv::dml30_mode_support_bandwidth_and_writeback(lib.get()));
  EXPECT_TRUE(lib->vba.WritebackLatencySupport);
  EXPECT_TRUE(lib->vba.WritebackScaleRatioAndTapsSupport);
  EXPECT_EQ(lib->vba.TotalNumberOfActiveWriteback, 0u);
  EXPECT_EQ(lib->vba.WritebackRequiredDISPCLK, 0);
  EXPECT_EQ(lib->vba.BytePerPixelY[2], 77u);
  EXPECT_EQ(lib->vba.ReadBandwidthLuma[2], 77);
}

// The return value follows the number of writeback units, not the latency: the "too slow" row
// clears WritebackLatencySupport and the call still returns true. A caller has to read the flag as
// well.
TEST(Dml30MsBandwidth, write_bandwidth_latency_and_units) {
  const struct {
    const char* what;
    int32_t format;
    double latency;
    uint32_t writebacks;
    double write_bw;
    bool latency_ok, units_ok;
  } cases[] = {
      // 1920 x 1080 / (1080 x 14.81 us) x 4 = 518.4; 90 KB / 12 us = 7680
      {"32-bit", 0, 12, 1, 518.4, true, true},
      {"64-bit", 2, 12, 1, 1036.8, true, true},
      // 90 KB / 200 us = 460.8
      {"too slow", 0, 200, 1, 518.4, false, true},
      {"two writebacks, one unit", 0, 12, 2, 518.4, true, false},
  };
  for (const auto& c : cases) {
    // Two active planes in every row, so that plane 1 can either carry the second writeback or
    // show a bandwidth of 0 without one.
    auto lib = record(2);
    lib->vba.WritebackLatency = c.latency;
    for (uint32_t k = 0; k < c.writebacks; ++k) {
      lib->vba.WritebackEnable[k] = true;
      lib->vba.WritebackPixelFormat[k] = c.format;
    }
    SCOPED_TRACE(c.what);
    EXPECT_EQ(orv::dml30_mode_support_bandwidth_and_writeback(lib.get()), c.units_ok);
    EXPECT_NEAR(lib->vba.WriteBandwidth[0], c.write_bw, 1e-9);
    EXPECT_EQ(lib->vba.WriteBandwidth[1], c.writebacks > 1 ? c.write_bw : 0);
    EXPECT_EQ(lib->vba.WritebackLatencySupport, c.latency_ok);
    EXPECT_EQ(lib->vba.TotalNumberOfActiveWriteback, c.writebacks);
  }
}

// Failing rows are built to break one rule at a time. Ratio 5, for instance, comes with 6 taps, an
// even count that is above the ratio and below the limit of 12, so only the largest ratio of 4 can
// refuse it.
TEST(Dml30MsBandwidth, writeback_scaling_and_taps) {
  const struct {
    const char* what;
    double hratio, vratio;
    int32_t htaps, vtaps;
    double lb;
    bool ok;
  } cases[] = {
      {"1:1", 1, 1, 1, 1, 0, true},  // one tap needs no line buffer
      {"two taps", 1, 1, 2, 2, 1e7, true},
      {"three taps", 1, 1, 3, 3, 1e7, false},  // odd above 2
      {"four taps", 1, 1, 4, 4, 1e7, true},
      {"ratio above taps", 2, 1, 1, 1, 1e7, false},
      {"vertical ratio above taps", 1, 2, 2, 1, 1e7, false},
      {"above largest ratio", 5, 1, 6, 6, 1e7, false},
      {"above largest vertical ratio", 1, 5, 6, 6, 1e7, false},
      {"below smallest ratio", 0.2, 1, 1, 1, 1e7, false},
      {"below smallest vertical ratio", 1, 0.2, 1, 1, 1e7, false},
      {"too many taps", 1, 1, 14, 4, 1e7, false},
      {"too many vertical taps", 1, 1, 4, 14, 1e7, false},
      // the limits themselves are allowed
      {"largest ratio", 4, 1, 4, 4, 1e7, true},
      {"largest vertical ratio", 1, 4, 4, 4, 1e7, true},
      {"smallest ratio", 0.25, 1, 1, 1, 1e7, true},
      {"smallest vertical ratio", 1, 0.25, 1, 1, 1e7, true},
      {"most vertical taps", 1, 1, 4, 12, 1e7, true},
      // 4 taps need 3 x 2 x 1920 x 57 = 656640
      {"line buffer just enough", 1, 1, 4, 4, 656640, true},
      {"line buffer short", 1, 1, 4, 4, 656639, false},
  };
  for (const auto& c : cases) {
    // A new record for each row keeps the overrides of one case out of the next.
    auto lib = record();
    orv::dml_vba_vars& v = lib->vba;
    v.WritebackEnable[0] = true;
    v.WritebackHRatio[0] = c.hratio;
    v.WritebackVRatio[0] = c.vratio;
    v.WritebackLumaHTaps[0] = c.htaps;
    v.WritebackLumaVTaps[0] = c.vtaps;
    v.WritebackLineBufferSize = c.lb;
    // The verdict under test is the flag, so the return value is not looked at.
    orv::dml30_mode_support_bandwidth_and_writeback(lib.get());
    EXPECT_EQ(v.WritebackScaleRatioAndTapsSupport, c.ok) << c.what;
  }
}

TEST(Dml30MsBandwidth, writeback_clock_is_the_largest_over_writebacks) {
  auto lib = record(2);
  orv::dml_vba_vars& v = lib->vba;
  v.WritebackEnable[0] = v.WritebackEnable[1] = true;
  // Both planes write back, so the single unit from the builder would make the call return false.
  v.MaxNumWriteback = 2;
  // plane 1 with 12 horizontal taps: 148.5 x ceil(12 / 8) = 297
  v.WritebackLumaHTaps[1] = 12;
  EXPECT_TRUE(orv::dml30_mode_support_bandwidth_and_writeback(lib.get()));
  EXPECT_FLOAT_EQ(v.WritebackRequiredDISPCLK, 297);
  v.WritebackLumaHTaps[1] = 1;
  // Second run on the same record: the maximum has to start afresh, or the 297 of the first run
  // would survive. With one tap on both planes each needs 148.5 x ceil(1 / 8) = 148.5.
  orv::dml30_mode_support_bandwidth_and_writeback(lib.get());
  EXPECT_FLOAT_EQ(v.WritebackRequiredDISPCLK, 148.5);
}

}  // namespace dml30msbw
