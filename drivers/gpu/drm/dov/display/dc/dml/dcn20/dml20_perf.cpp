// Performance calculation of the DCN 2.0 display mode library, for both
// DCN 2.0 projects: for exactly the configuration the pipes describe, at
// the level and clocks they name, the swath and detile-buffer sizing, the
// clocks it needs, the return bandwidth, the latencies, watermarks and
// stutter figures, the DSC delay, the search for the VSTARTUP line with
// the prefetch and immediate-flip schedules, the DRAM clock-change decision
// and the XFC values.  The second revision leaves the last-pixel-of-line
// term out of its watermarks, computes the delay after the scaler itself
// and decides the DRAM clock change by its own rule.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/dml20_common.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

// While false, the second revision's start-line search may pass over a line that
// too_few_prefetch_lines rejects without scheduling it. Setting it true makes vstartup_search run
// the full schedule on each line it visits, which gives a reference to compare the shortcut
// against. The first revision does not take the shortcut with either value.
constinit bool dml20_search_every_line = false;

namespace {

using namespace dml20_common;

// Pixels per line over pixels per microsecond, so the result is in microseconds: 2200 pixels at
// 148.5 MHz give 14.81. Neither operand is checked, so a plane must have a nonzero pixel clock.
double line_time(const dml_vba_vars& v, uint32_t k) { return v.HTotal[k] / v.PixelClock[k]; }

// A format outside these four counts as having a chroma plane as well, which is the same split
// det_bytes_per_pixel makes with its zero chroma size.
bool single_plane(int32_t f) {
  return f == DML_SRC_444_16 || f == DML_SRC_444_32 || f == DML_SRC_444_64 || f == DML_SRC_444_8;
}

// Bytes per pixel as held in the detile buffer; the chroma figure is per chroma sample pair. A
// format without a case of its own gets the fractional 4/3 and 8/3. Callers that need the size in
// memory round these up, luma to a multiple of 1 and chroma to a multiple of 2, giving 2 and 4
// bytes.
void det_bytes_per_pixel(int32_t format, double* y, double* c) {
  switch (format) {
    case DML_SRC_444_16: *y = 2; *c = 0; break;
    case DML_SRC_444_32: *y = 4; *c = 0; break;
    case DML_SRC_444_64: *y = 8; *c = 0; break;
    case DML_SRC_420_8: *y = 1; *c = 2; break;
    case DML_SRC_444_8: *y = 1; *c = 0; break;
    default: *y = 4.0 / 3; *c = 8.0 / 3; break;
  }
}

// A clock on the clock generator's divider grid: rounded up (the divider
// rounded down).  A zero clock stays zero rather than becoming the grid's
// far end.
double onto_grid_up(double vco4, double clk) {
  // Rounding the divider down can only raise the clock. With vco4 at 14400 and a need of 1000, the
  // divider 14.4 becomes 14 and the clock 1028.6.
  return clk > 0 ? vco4 / floor_g(vco4 / clk, 1) : 0;
}

// Picks each plane's swath heights and splits the detile buffer between luma and chroma. It works
// out the largest and the smallest swath the format and tiling permit, sizes the largest one in
// bytes and falls back to the smallest when two of the largest would not fit. The latency, row and
// prefetch steps read the heights and sizes stored here, so this runs before them.
void pipe_configuration(dml_vba_vars& v) {
  const double det = v.DETBufferSizeInKByte * 1024.0;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    const int32_t t = v.SurfaceTiling[k];
    const bool horizontal = v.SourceScan[k] == 0;
    double bpp_y, bpp_c;
    det_bytes_per_pixel(f, &bpp_y, &bpp_c);

    uint32_t block_h_y, block_h_c, block_w_y, block_w_c;
    if (single_plane(f)) {
      // Rows in a 256-byte block: one for linear surfaces, otherwise fewer rows for wider pixels.
      block_h_y = t == 0 ? 1 : f == DML_SRC_444_64 ? 4 : f == DML_SRC_444_8 ? 16 : 8;
      block_h_c = 0;
      // The width follows from the block always holding 256 bytes: 4-byte pixels in 8 rows give
      // 256 / 4 / 8 = 8 pixels, and 1-byte pixels in 16 rows give 16.
      block_w_y = dml_to_u32(256 / ceil_g(bpp_y, 1) / block_h_y);
      block_w_c = 0;
    } else {
      block_h_y = t == 0 ? 1 : f == DML_SRC_420_8 ? 16 : 8;
      block_h_c = t == 0 ? 1 : 8;
      block_w_y = dml_to_u32(256 / ceil_g(bpp_y, 1) / block_h_y);
      block_w_c = dml_to_u32(256 / ceil_g(bpp_c, 2) / block_h_c);
    }
    // A swath is one block deep across the scan direction. A vertical scan walks down the surface,
    // so there the block's width takes the place of its height.
    const double max_y = horizontal ? block_h_y : block_w_y;
    const double max_c = horizontal ? block_h_c : block_w_c;
    double min_y, min_c;
    if (single_plane(f)) {
      const bool standard = t == 5 || t == 9 || t == 13 || t == 17 || t == 21 || t == 25 || t == 29;
      // These cases have no half-height swath, so the minimum equals the maximum and the fallback
      // further down changes nothing for them.
      if (t == 0 || (f == DML_SRC_444_64 && horizontal && standard) ||
          (f == DML_SRC_444_8 && !horizontal))
        min_y = max_y;
      else
        min_y = max_y / 2;
      min_c = max_c;
    } else if (t == 0) {
      min_y = max_y;
      min_c = max_c;
    } else if (f == DML_SRC_420_8 && horizontal) {
      // With horizontal scan only one of the two planes is halved: luma for 8-bit 4:2:0, taking 16
      // and 8 lines to 8 and 8, and chroma for the 10-bit case below, taking 8 and 8 to 8 and 4.
      min_y = max_y / 2;
      min_c = max_c;
    } else if (f == DML_SRC_420_10 && horizontal) {
      min_y = max_y;
      min_c = max_c / 2;
    } else {
      min_y = max_y;
      min_c = max_c;
    }

    double swath = horizontal ? v.ViewportWidth[k] : v.ViewportHeight[k];
    // With ODM combine each pipe covers half of the active width, scaled back to source pixels,
    // and never more than the viewport itself. Otherwise the pipes share the width equally, and a
    // plane without pipes gets zero instead of a division by zero.
    if (v.ODMCombineEnabled[k] == 1)
      swath = min2(swath, v.HActive[k] / 2.0 * v.HRatio[k]);
    else
      swath = v.DPPPerPlane[k] ? swath / v.DPPPerPlane[k] : 0;

    // The block's extent along the scan, in pixels, which is the step in which a swath is fetched.
    const double gy = 256 / ceil_g(bpp_y, 1) / max_y;
    double bytes_y = (gy + (gy != 0 ? ceil_g(swath - 1, gy) : 0)) * bpp_y * max_y;
    // The fractional pixel size of this format does not give whole blocks, so the size is rounded
    // up to 256 bytes and one further block is added.
    if (f == DML_SRC_420_10) bytes_y = ceil_g(bytes_y, 256) + 256;
    double bytes_c = 0;
    if (max_c > 0) {
      const double gc = 256 / ceil_g(bpp_c, 2) / max_c;
      bytes_c = (gc + (gc != 0 ? ceil_g(swath / 2 - 1, gc) : 0)) * bpp_c * max_c;
      if (f == DML_SRC_420_10) bytes_c = ceil_g(bytes_c, 256) + 256;
    }
    // Luma and chroma swaths together must fit in half the buffer, so that one swath can be filled
    // while another is read out. With 164 KB, half is 83968 bytes: the 61696 bytes of a 1920-pixel
    // swath fit at full height, while 3840 pixels need 123136 and take the minimum height.
    if (bytes_y + bytes_c <= det / 2) {
      v.SwathHeightY[k] = dml_to_u32(max_y);
      v.SwathHeightC[k] = dml_to_u32(max_c);
    } else {
      v.SwathHeightY[k] = dml_to_u32(min_y);
      v.SwathHeightC[k] = dml_to_u32(min_c);
    }

    // Without chroma, luma owns the whole buffer. When the luma swath is taller than the chroma
    // one it gets two thirds, and with equal heights, or a taller chroma swath, each plane gets
    // half.
    if (v.SwathHeightC[k] == 0) {
      v.DETBufferSizeY[k] = dml_to_u32(det);
      v.DETBufferSizeC[k] = 0;
    } else if (v.SwathHeightY[k] > v.SwathHeightC[k]) {
      v.DETBufferSizeY[k] = dml_to_u32(det * 2 / 3);
      v.DETBufferSizeC[k] = dml_to_u32(det / 3);
    } else {
      v.DETBufferSizeY[k] = dml_to_u32(det / 2);
      v.DETBufferSizeC[k] = dml_to_u32(det / 2);
    }
  }
}

// Derives the clocks the configuration needs. The results go to the _calculated fields, while the
// later steps divide by v.DISPCLK and v.DPPCLK, so a change here does not by itself alter the
// watermarks or the prefetch. The scaler throughputs stored on the way are read again by
// latencies_and_watermarks.
void clocks(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  const double d = v.DISPCLKDPPCLKDSCCLKDownSpreading;
  v.WritebackDISPCLK = 0;
  v.DISPCLKWithRamping = 0;
  v.DISPCLKWithoutRamping = 0;
  v.GlobalDPPCLK = 0;

  for (uint32_t k = 0; k < n; ++k) {
    if (!v.WritebackEnable[k]) continue;
    // One display clock serves all writebacks, so the most demanding one decides.
    v.WritebackDISPCLK = max2(
        v.WritebackDISPCLK,
        dml_calculate_writeback_dispclk(
            v.WritebackPixelFormat[k], v.PixelClock[k], v.WritebackHRatio[k],
            v.WritebackVRatio[k], v.WritebackLumaHTaps[k], v.WritebackLumaVTaps[k],
            v.WritebackChromaHTaps[k], v.WritebackChromaVTaps[k], v.WritebackDestinationWidth[k],
            v.HTotal[k], v.WritebackChromaLineBufferWidth));
  }

  for (uint32_t k = 0; k < n; ++k) {
    const double pclk = v.PixelClock[k];
    const double thr = min2(v.MaxDCHUBToPSCLThroughput, v.MaxPSCLToLBThroughput);
    // When downscaling, the line buffer receives fewer pixels than the scaler reads, so the ratio
    // raises the limit, while each started group of six horizontal taps costs another pass. Eight
    // taps make ceil(8 / 6) = 2 passes, so at a ratio of 2 the two effects cancel out.
    if (v.HRatio[k] > 1)
      v.PSCL_THROUGHPUT_LUMA[k] =
          min2(v.MaxDCHUBToPSCLThroughput,
               v.MaxPSCLToLBThroughput * v.HRatio[k] / ceil_g(v.htaps[k] / 6.0, 1));
    else
      v.PSCL_THROUGHPUT_LUMA[k] = thr;
    // The pipe clock as a multiple of the pixel clock, taking the largest of the vertical filter's
    // load, the pixels read per output pixel over the throughput, and one. Eight vertical taps at
    // ratio 1 give 8 / 6 = 1.33.
    v.DPPCLKUsingSingleDPPLuma =
        pclk * max2(v.vtaps[k] / 6.0 * min2(1, v.HRatio[k]),
                    max2(v.HRatio[k] * v.VRatio[k] / v.PSCL_THROUGHPUT_LUMA[k], 1));
    // More than six taps in either direction need at least twice the pixel clock, so the 1.33 of
    // an eight-tap filter is raised to 2: 148.5 MHz becomes 297.
    if ((v.htaps[k] > 6 || v.vtaps[k] > 6) && v.DPPCLKUsingSingleDPPLuma < 2 * pclk)
      v.DPPCLKUsingSingleDPPLuma = 2 * pclk;

    if (is_420(v.SourcePixelFormat[k])) {
      if (v.HRatio[k] > 1)
        v.PSCL_THROUGHPUT_CHROMA[k] =
            min2(v.MaxDCHUBToPSCLThroughput,
                 v.MaxPSCLToLBThroughput * v.HRatio[k] / 2 / ceil_g(v.HTAPsChroma[k] / 6.0, 1));
      else
        v.PSCL_THROUGHPUT_CHROMA[k] = thr;
      // The chroma plane has half the size in both directions, hence half the horizontal ratio and
      // a quarter of the pixel rate. Luma and chroma share the pipe's clock, so the larger need is
      // kept below.
      v.DPPCLKUsingSingleDPPChroma =
          pclk * max2(v.VTAPsChroma[k] / 6.0 * min2(1, v.HRatio[k] / 2),
                      max2(v.HRatio[k] * v.VRatio[k] / 4 / v.PSCL_THROUGHPUT_CHROMA[k], 1));
      if ((v.HTAPsChroma[k] > 6 || v.VTAPsChroma[k] > 6) && v.DPPCLKUsingSingleDPPChroma < 2 * pclk)
        v.DPPCLKUsingSingleDPPChroma = 2 * pclk;
      v.DPPCLKUsingSingleDPP[k] = max2(v.DPPCLKUsingSingleDPPLuma, v.DPPCLKUsingSingleDPPChroma);
    } else {
      v.PSCL_THROUGHPUT_CHROMA[k] = 0;
      v.DPPCLKUsingSingleDPP[k] = v.DPPCLKUsingSingleDPPLuma;
    }
  }

  const double D = 1 + d / 100;
  const double R = 1 + v.DISPCLKRampingMargin / 100;
  for (uint32_t k = 0; k < n; ++k) {
    // Planes blended into another plane's timing add no output pixels of their own; only the plane
    // that owns the timing sets the display clock. With ODM combine two pipes each put out half of
    // the line, so half the pixel clock is enough.
    if (v.BlendingAndTiming[k] != k) continue;
    const double p = v.ODMCombineEnabled[k] ? v.PixelClock[k] / 2 : v.PixelClock[k];
    v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, p * D * R);
    v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, p * D);
  }
  // The writeback need enters after the margins, so neither down-spreading nor the ramping margin
  // is applied to it here.
  v.DISPCLKWithRamping = max2(v.DISPCLKWithRamping, v.WritebackDISPCLK);
  v.DISPCLKWithoutRamping = max2(v.DISPCLKWithoutRamping, v.WritebackDISPCLK);

  // The divider grid is built from this speed, and with zero there is no grid to round to. The
  // warning is raised once and the calculation carries on.
  WARN_ON_ONCE(v.DISPCLKDPPCLKVCOSpeed == 0);
  const double vco4 = 4 * v.DISPCLKDPPCLKVCOSpeed;
  v.DISPCLKWithRampingRoundedToDFSGranularity = onto_grid_up(vco4, v.DISPCLKWithRamping);
  v.DISPCLKWithoutRampingRoundedToDFSGranularity = onto_grid_up(vco4, v.DISPCLKWithoutRamping);
  // The state used as the maximum is the one at index num_states itself, not the one before it,
  // limited to the last index DML_MAX_STATES permits.
  const uint32_t top = v.soc.num_states < DML_MAX_STATES ? v.soc.num_states : DML_MAX_STATES - 1;
  // The maximum must not be exceeded, so here the divider is rounded up and the clock down: with
  // vco4 at 14400, a limit of 1300 gives divider 12 and 1200 MHz.
  v.MaxDispclkRoundedToDFSGranularity =
      vco4 / ceil_g(vco4 / v.soc.clock_limits[top].dispclk_mhz, 1);
  // The ramping margin is given up before the real need is. With a maximum of 1200, a need of
  // 1107.7 without the margin and 1309.1 with it, the result is 1200. If the need without the
  // margin is already above the maximum it is returned as it is, so the result can exceed the
  // maximum.
  if (v.DISPCLKWithoutRampingRoundedToDFSGranularity > v.MaxDispclkRoundedToDFSGranularity)
    v.DISPCLK_calculated = v.DISPCLKWithoutRampingRoundedToDFSGranularity;
  else if (v.DISPCLKWithRampingRoundedToDFSGranularity > v.MaxDispclkRoundedToDFSGranularity)
    v.DISPCLK_calculated = v.MaxDispclkRoundedToDFSGranularity;
  else
    v.DISPCLK_calculated = v.DISPCLKWithRampingRoundedToDFSGranularity;

  for (uint32_t k = 0; k < n; ++k) {
    // Pipes of one plane share its pixels, so each needs only its part, plus the down-spreading
    // margin. The global clock must serve the fastest pipe, and so it is the maximum over the
    // planes before it is put on the grid.
    v.DPPCLK_calculated[k] = v.DPPPerPlane[k] ? v.DPPCLKUsingSingleDPP[k] / v.DPPPerPlane[k] * D : 0;
    v.GlobalDPPCLK = max2(v.GlobalDPPCLK, v.DPPCLK_calculated[k]);
  }
  v.GlobalDPPCLK = onto_grid_up(vco4, v.GlobalDPPCLK);
  // Each plane's clock is a number of 255ths of the global clock, rounded up so the plane never
  // gets less than it asked for. At a global 600, a need of 300 is 127.5 steps, becomes 128 and
  // ends as 301.2.
  for (uint32_t k = 0; k < n; ++k)
    if (v.GlobalDPPCLK > 0)
      v.DPPCLK_calculated[k] =
          v.GlobalDPPCLK / 255 * ceil_g(v.DPPCLK_calculated[k] * 255 / v.GlobalDPPCLK, 1);

  v.DCCEnabledAnyPlane = false;
  for (uint32_t k = 0; k < n; ++k)
    if (v.DCCEnable[k]) v.DCCEnabledAnyPlane = true;
}

// Lowers the return bandwidth for the effect of compressed surfaces on the reorder buffer; without
// DCC on any plane it is returned untouched. Both caps go through min2, so the result can only
// come down from the value passed in.
double adjust_return_bw(const dml_vba_vars& v, bool dcc, double bw, double to_dcn) {
  if (!dcc) return bw;
  const double U = v.UrgentLatencyPixelDataOnly;
  // The buffer's room beside one pixel chunk, as a signed difference: a
  // buffer no larger than its chunk has none, instead of wrapping round to
  // gigabytes and passing the bandwidth unbounded.
  const double room = static_cast<double>(v.ROBBufferSizeInKByte) - v.PixelChunkSizeInKByte;
  const double B = room > 0 ? room * 1024 : 0;
  // Bytes per microsecond the return bus can carry at the current DCFCLK.
  const double W = v.DCFCLK * v.ReturnBusWidth;
  if (to_dcn > W / 4) bw = min2(bw, 4 * to_dcn * (1 - U / (B / to_dcn - W / 4) + U));
  const double cc = 2 * v.ReturnBusWidth * v.DCFCLK * U / (to_dcn * U + B);
  // The second cap applies only while this ratio lies strictly between 1 and 4; outside that
  // window the bandwidth found so far stands.
  if (cc > 1 && cc < 4)
    bw = min2(bw, 4 * to_dcn * B * v.ReturnBusWidth * v.DCFCLK * U /
                      dcn_bw_pow(static_cast<float>(to_dcn * U + B), 2));
  return bw;
}

// Finds the bandwidth available for returned data and what each plane draws from it. Bandwidths
// are in bytes per microsecond. It needs DCCEnabledAnyPlane from clocks, and what it stores is
// used by nearly every later step.
void return_and_read_bandwidth(display_mode_lib* lib, bool v2) {
  dml_vba_vars& v = lib->vba;
  auto adjust = v2 ? dml20v2_adjust_return_bw : dml20_adjust_return_bw;
  // The fabric and DRAM figure was divided by 1000 in calculate and is brought back to the bus's
  // unit here. A 64-byte bus at 1000 MHz offers 64000, a fabric figure of 40 limits that to 40000,
  // and an 80 percent share leaves 32000.
  const double raw = min2(v.ReturnBusWidth * v.DCFCLK, v.FabricAndDRAMBandwidth * 1000);
  v.ReturnBandwidthToDCN =
      raw * v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly / 100;
  // The adjustment runs twice: first from the derated bandwidth, then, starting from that result,
  // with the raw bandwidth as the delivery rate. Because the adjustment only lowers its input, the
  // stricter of the two passes holds. ReturnBandwidthToDCN must be overwritten between the calls,
  // and it keeps the raw value afterwards.
  v.ReturnBW = adjust(lib, v.DCCEnabledAnyPlane, v.ReturnBandwidthToDCN, v.ReturnBandwidthToDCN);
  v.ReturnBandwidthToDCN = raw;
  v.ReturnBW = adjust(lib, v.DCCEnabledAnyPlane, v.ReturnBW, v.ReturnBandwidthToDCN);

  v.TotalDataReadBandwidth = 0;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    // The width of the whole plane along the scan, before it is divided among pipes. The
    // bandwidths use this one, while buffer and delivery times use the per-pipe SwathWidthY.
    v.SwathWidthSingleDPPY[k] = v.SourceScan[k] == 0 ? v.ViewportWidth[k] : v.ViewportHeight[k];
    if (v.ODMCombineEnabled[k] == 1) {
      // Half the active width in source pixels, rounded to the nearest whole pixel with halves
      // going up: 960.5 becomes 961.
      const double x = v.HActive[k] * 0.5 * v.HRatio[k];
      const double down = floor_g(x, 1);
      v.SwathWidthY[k] = min2(v.SwathWidthSingleDPPY[k], x - down >= 0.5 ? ceil_g(x, 1) : down);
    } else {
      v.SwathWidthY[k] = v.DPPPerPlane[k] ? v.SwathWidthSingleDPPY[k] / v.DPPPerPlane[k] : 0;
    }
    det_bytes_per_pixel(v.SourcePixelFormat[k], &v.BytePerPixelDETY[k], &v.BytePerPixelDETC[k]);
    const double lt = line_time(v, k);
    // Bytes of one line over the time of one line, times the source lines consumed per output
    // line. 1920 pixels of 4 bytes in 14.81 microseconds are about 518 bytes per microsecond at
    // ratio 1. Chroma has half the width and half the vertical ratio.
    v.ReadBandwidthPlaneLuma[k] =
        v.SwathWidthSingleDPPY[k] * ceil_g(v.BytePerPixelDETY[k], 1) / lt * v.VRatio[k];
    v.ReadBandwidthPlaneChroma[k] = v.SwathWidthSingleDPPY[k] / 2 *
                                    ceil_g(v.BytePerPixelDETC[k], 2) / lt * v.VRatio[k] / 2;
    v.TotalDataReadBandwidth += v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];
  }
}

// Derives the urgent, DRAM clock-change and stutter watermarks, the buffering times, the
// deep-sleep clock and the latency the buffers can hide. The sections build on one another: extra
// latency needs the round trip, the stutter figures need the buffering times, and the stutter exit
// watermark needs the deep-sleep clock. Times are in microseconds.
void latencies_and_watermarks(dml_vba_vars& v, bool v2) {
  const uint32_t n = v.NumberOfActivePlanes;
  v.TotalActiveDPP = 0;
  v.TotalDCCActiveDPP = 0;
  for (uint32_t k = 0; k < n; ++k) {
    v.TotalActiveDPP += v.DPPPerPlane[k];
    if (v.DCCEnable[k]) v.TotalDCCActiveDPP += v.DPPPerPlane[k];
  }
  // Cycles on DCFCLK for the round trip, plus the time to return the data that may arrive out of
  // order ahead of ours on all channels.
  v.UrgentRoundTripAndOutOfOrderLatency =
      (v.RoundTripPingLatencyCycles + 32) / v.DCFCLK +
      v.UrgentOutOfOrderReturnPerChannelPixelDataOnly * v.NumberOfChannels / v.ReturnBW;

  v.LastPixelOfLineExtraWatermark = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // Up to a vertical ratio of 1 a source line lasts as long as the output line it feeds, so the
    // pixel clock sets its time. Above that, several source lines are needed per output line and
    // the pipe must take them at its own scaler throughput. The chroma branch tests half the ratio
    // for the same reason.
    if (v.VRatio[k] <= 1)
      v.DisplayPipeLineDeliveryTimeLuma[k] =
          v.SwathWidthY[k] * v.DPPPerPlane[k] / v.HRatio[k] / v.PixelClock[k];
    else
      v.DisplayPipeLineDeliveryTimeLuma[k] =
          v.SwathWidthY[k] / v.PSCL_THROUGHPUT_LUMA[k] / v.DPPCLK[k];
    if (v.BytePerPixelDETC[k] == 0)
      v.DisplayPipeLineDeliveryTimeChroma[k] = 0;
    else if (v.VRatio[k] / 2 <= 1)
      v.DisplayPipeLineDeliveryTimeChroma[k] =
          v.SwathWidthY[k] / 2 * v.DPPPerPlane[k] / (v.HRatio[k] / 2) / v.PixelClock[k];
    else
      v.DisplayPipeLineDeliveryTimeChroma[k] =
          v.SwathWidthY[k] / 2 / v.PSCL_THROUGHPUT_CHROMA[k] / v.DPPCLK[k];
    // The delivery times above are needed by both revisions for the deep-sleep clock; only the
    // extra watermark is skipped, which then stays at its initial zero.
    if (v2) continue;
    // Time to fetch a whole luma swath when the plane gets its proportional share of the return
    // bandwidth. Where this is longer than a line takes to be delivered, the difference goes into
    // the watermark, and the worst plane decides.
    const double fabric_y = v.SwathWidthSingleDPPY[k] * v.SwathHeightY[k] *
                            ceil_g(v.BytePerPixelDETY[k], 1) /
                            (v.ReturnBW * v.ReadBandwidthPlaneLuma[k] / v.TotalDataReadBandwidth);
    v.LastPixelOfLineExtraWatermark = max2(v.LastPixelOfLineExtraWatermark,
                                           fabric_y - v.DisplayPipeLineDeliveryTimeLuma[k]);
    const double fabric_c = v.SwathWidthSingleDPPY[k] / 2 * v.SwathHeightC[k] *
                            ceil_g(v.BytePerPixelDETC[k], 2) /
                            (v.ReturnBW * v.ReadBandwidthPlaneChroma[k] / v.TotalDataReadBandwidth);
    v.LastPixelOfLineExtraWatermark = max2(v.LastPixelOfLineExtraWatermark,
                                           fabric_c - v.DisplayPipeLineDeliveryTimeChroma[k]);
  }

  // Before urgent data arrives, one pixel chunk per pipe, and one meta chunk per pipe with DCC,
  // may already be queued. Four pipes with 8 KB chunks at 32000 bytes per microsecond add 32768 /
  // 32000 = 1.02 microseconds.
  v.UrgentExtraLatency =
      v.UrgentRoundTripAndOutOfOrderLatency +
      static_cast<double>(v.TotalActiveDPP * v.PixelChunkSizeInKByte +
                          v.TotalDCCActiveDPP * v.MetaChunkSize) *
          1024.0 / v.ReturnBW;
  if (v.GPUVMEnable) v.UrgentExtraLatency += v.TotalActiveDPP * v.PTEGroupSize / v.ReturnBW;
  v.UrgentWatermark =
      v.UrgentExtraLatency + v.LastPixelOfLineExtraWatermark + v.UrgentLatencyPixelDataOnly;
  v.UrgentLatency = v.UrgentLatencyPixelDataOnly;

  v.TotalActiveWriteback = 0;
  for (uint32_t k = 0; k < n; ++k)
    if (v.WritebackEnable[k]) v.TotalActiveWriteback += v.ActiveWritebacksPerPlane[k];
  // Time to write out one chunk at 32 bytes per SOCCLK cycle. It counts only with more than one
  // active writeback, when one may have to wait for another's chunk.
  const double chunk_time =
      v.TotalActiveWriteback > 1 ? v.WritebackChunkSize * 1024.0 / 32 / v.SOCCLK : 0;
  v.WritebackUrgentWatermark = v.WritebackLatency + chunk_time;
  v.DRAMClockChangeWatermark = v.UrgentWatermark + v.DRAMClockChangeLatency;
  v.WritebackDRAMClockChangeWatermark = chunk_time + v.WritebackLatency + v.DRAMClockChangeLatency;

  for (uint32_t k = 0; k < n; ++k) {
    const double lt = line_time(v, k);
    // Source lines the luma buffer holds for one pipe. 167936 bytes at 4 bytes and 1920 pixels are
    // 21.87 lines; with 8-line swaths only 16 of them count as buffered, which last 16 x 14.81 =
    // 237 microseconds at ratio 1.
    v.LinesInDETY[k] = v.DETBufferSizeY[k] / v.BytePerPixelDETY[k] / v.SwathWidthY[k];
    v.LinesInDETYRoundedDownToSwath[k] = floor_g(v.LinesInDETY[k], v.SwathHeightY[k]);
    v.FullDETBufferingTimeY[k] = v.LinesInDETYRoundedDownToSwath[k] * lt / v.VRatio[k];
    if (v.BytePerPixelDETC[k] > 0) {
      v.LinesInDETC[k] =
          dml_to_u32(v.DETBufferSizeC[k] / v.BytePerPixelDETC[k] / (v.SwathWidthY[k] / 2));
      v.LinesInDETCRoundedDownToSwath[k] =
          dml_to_u32(floor_g(v.LinesInDETC[k], v.SwathHeightC[k]));
      v.FullDETBufferingTimeC[k] = v.LinesInDETCRoundedDownToSwath[k] * lt / (v.VRatio[k] / 2);
    } else {
      v.LinesInDETC[k] = 0;
      v.LinesInDETCRoundedDownToSwath[k] = 0;
      // Stands for no limit, so a plane without chroma cannot win the minimum below.
      v.FullDETBufferingTimeC[k] = 999999;
    }
  }

  // Finds the plane that empties its buffer first, since it ends the sleep for all. Its frame time
  // is stored with it because the stutter efficiency is averaged over that plane's frame. The
  // strict comparison keeps the first plane on a tie.
  v.MinFullDETBufferingTime = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    const double frame = static_cast<double>(v.VTotal[k]) * v.HTotal[k] / v.PixelClock[k];
    if (v.FullDETBufferingTimeY[k] < v.MinFullDETBufferingTime) {
      v.MinFullDETBufferingTime = v.FullDETBufferingTimeY[k];
      v.FrameTimeForMinFullDETBufferingTime = frame;
    }
    if (v.FullDETBufferingTimeC[k] < v.MinFullDETBufferingTime) {
      v.MinFullDETBufferingTime = v.FullDETBufferingTimeC[k];
      v.FrameTimeForMinFullDETBufferingTime = frame;
    }
  }

  v.AverageReadBandwidthGBytePerSecond = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double sum = v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k];
    // Compression divides the pixel traffic by the plane's rate but adds one byte of metadata per
    // 256; page tables add one per 512. Rate 2 turns 4000 bytes per microsecond into 2 + 0.016
    // GB/s before the page-table part.
    if (v.DCCEnable[k])
      v.AverageReadBandwidthGBytePerSecond += sum / v.DCCRate[k] / 1000 + sum / 1000 / 256;
    else
      v.AverageReadBandwidthGBytePerSecond += sum / 1000;
    if (v.GPUVMEnable) v.AverageReadBandwidthGBytePerSecond += sum / 1000 / 512;
  }
  // How much of the refill the reorder buffer can absorb, counted in uncompressed bytes. The
  // buffer holds data as it is returned, so its size is scaled by the ratio of uncompressed to
  // returned traffic, and it cannot exceed the whole refill.
  v.PartOfBurstThatFitsInROB =
      min2(v.MinFullDETBufferingTime * v.TotalDataReadBandwidth,
           v.ROBBufferSizeInKByte * 1024.0 * v.TotalDataReadBandwidth /
               (v.AverageReadBandwidthGBytePerSecond * 1000));
  // The part held by the buffer is converted back to returned bytes and arrives at the full return
  // bandwidth; the rest arrives at 64 bytes per DCFCLK cycle.
  v.StutterBurstTime =
      v.PartOfBurstThatFitsInROB * (v.AverageReadBandwidthGBytePerSecond * 1000) /
          v.TotalDataReadBandwidth / v.ReturnBW +
      (v.MinFullDETBufferingTime * v.TotalDataReadBandwidth - v.PartOfBurstThatFitsInROB) /
          (v.DCFCLK * 64);
  // The share of each buffer period spent asleep, after taking off the exit time and the refill
  // burst. Any active writeback sets it to zero.
  v.StutterEfficiencyNotIncludingVBlank =
      v.TotalActiveWriteback == 0
          ? (1 - (v.SRExitTime + v.StutterBurstTime) / v.MinFullDETBufferingTime) * 100
          : 0;
  v.SmallestVBlank = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    // Blanking helps stutter only if all planes blank together, which holds for a single plane or
    // synchronized timing. Otherwise it counts as zero, which makes the minimum zero as well.
    if (v.SynchronizedVBlank || n == 1)
      v.VBlankTime = (static_cast<double>(v.VTotal[k]) - v.VActive[k]) * line_time(v, k);
    else
      v.VBlankTime = 0;
    v.SmallestVBlank = min2(v.SmallestVBlank, v.VBlankTime);
  }
  // Blanking time counts as fully asleep. With 80 percent outside blanking and 667 of 16667
  // microseconds blank, the result is (0.8 x 16000 + 667) / 16667, or 80.8 percent.
  v.StutterEfficiency = (v.StutterEfficiencyNotIncludingVBlank / 100 *
                             (v.FrameTimeForMinFullDETBufferingTime - v.SmallestVBlank) +
                         v.SmallestVBlank) /
                        v.FrameTimeForMinFullDETBufferingTime * 100;

  // The deep-sleep clock starts from this floor and is raised to the most demanding plane's need.
  v.DCFCLKDeepSleep = 8;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BytePerPixelDETC[k] > 0)
      v.DCFCLKDeepSleepPerPlane[k] =
          max2(1.1 * v.SwathWidthY[k] * ceil_g(v.BytePerPixelDETY[k], 1) / 32 /
                   v.DisplayPipeLineDeliveryTimeLuma[k],
               1.1 * v.SwathWidthY[k] / 2 * ceil_g(v.BytePerPixelDETC[k], 2) / 32 /
                   v.DisplayPipeLineDeliveryTimeChroma[k]);
    else
      v.DCFCLKDeepSleepPerPlane[k] = 1.1 * v.SwathWidthY[k] * ceil_g(v.BytePerPixelDETY[k], 1) /
                                     64 / v.DisplayPipeLineDeliveryTimeLuma[k];
    v.DCFCLKDeepSleepPerPlane[k] = max2(v.DCFCLKDeepSleepPerPlane[k], v.PixelClock[k] / 16);
    v.DCFCLKDeepSleep = max2(v.DCFCLKDeepSleep, v.DCFCLKDeepSleepPerPlane[k]);
  }

  // The first revision's line term is already in LastPixelOfLineExtraWatermark, which is zero for
  // the second. Leaving stutter costs a further ten cycles of the deep-sleep clock, so this must
  // come after the loop that settles it.
  v.StutterExitWatermark = v.SRExitTime + v.LastPixelOfLineExtraWatermark +
                           v.UrgentExtraLatency + 10 / v.DCFCLKDeepSleep;
  v.StutterEnterPlusExitWatermark =
      v.SREnterPlusExitTime + v.LastPixelOfLineExtraWatermark + v.UrgentExtraLatency;

  v.MinUrgentLatencySupportUs = 999999;
  for (uint32_t k = 0; k < n; ++k) {
    // Each pipe of the plane is taken to receive an equal share of the return bandwidth.
    const double R = v.ReturnBW / v.DPPPerPlane[k];
    const double lt = line_time(v, k);
    // Lines held by the detile buffer plus those the line buffer can take over, whichever is
    // smaller of what the scaler could move in that time and what the line buffer can hide. Only
    // whole swaths count.
    v.EffectiveDETPlusLBLinesLuma = floor_g(
        v.LinesInDETY[k] + min2(v.LinesInDETY[k] * v.DPPCLK[k] * v.BytePerPixelDETY[k] *
                                    v.PSCL_THROUGHPUT_LUMA[k] / R,
                                v.EffectiveLBLatencyHidingSourceLinesLuma),
        v.SwathHeightY[k]);
    // Time until the held lines are used up, less the time to fetch them again. Sixteen lines of
    // 1920 pixels of 4 bytes last 237 microseconds at ratio 1, and refilling takes 122880 / 32000
    // = 3.8, which leaves about 233.
    v.UrgentLatencySupportUsLuma = v.EffectiveDETPlusLBLinesLuma * lt / v.VRatio[k] -
                                   v.EffectiveDETPlusLBLinesLuma * v.SwathWidthY[k] *
                                       v.BytePerPixelDETY[k] / R;
    if (v.BytePerPixelDETC[k] > 0) {
      v.EffectiveDETPlusLBLinesChroma = floor_g(
          v.LinesInDETC[k] + min2(v.LinesInDETC[k] * v.DPPCLK[k] * v.BytePerPixelDETC[k] *
                                      v.PSCL_THROUGHPUT_CHROMA[k] / R,
                                  v.EffectiveLBLatencyHidingSourceLinesChroma),
          v.SwathHeightC[k]);
      v.UrgentLatencySupportUsChroma = v.EffectiveDETPlusLBLinesChroma * lt / (v.VRatio[k] / 2) -
                                       v.EffectiveDETPlusLBLinesChroma * (v.SwathWidthY[k] / 2) *
                                           v.BytePerPixelDETC[k] / R;
      v.UrgentLatencySupportUs[k] = min2(v.UrgentLatencySupportUsLuma, v.UrgentLatencySupportUsChroma);
    } else {
      v.UrgentLatencySupportUs[k] = v.UrgentLatencySupportUsLuma;
    }
    v.MinUrgentLatencySupportUs = min2(v.MinUrgentLatencySupportUs, v.UrgentLatencySupportUs[k]);
  }
  // What the tightest plane can hide beyond the urgent watermark; a negative value means its
  // buffers run out before the watermark's time has passed.
  v.NonUrgentLatencyTolerance = v.MinUrgentLatencySupportUs - v.UrgentWatermark;
}

// DSC clock and delay of every stream; a plane blended into a DSC stream
// takes the stream's delay.
void dsc_clock_and_delay(dml_vba_vars& v, bool v2) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BlendingAndTiming[k] == k && v.DSCEnabled[k]) {
      const int32_t fmt = v.OutputFormat[k];
      // 4:2:0 and native 4:2:2 carry two pixels per container, so the encoder's clock halves.
      v.DSCFormatFactor = (fmt == DML_OUTPUT_420 || fmt == DML_OUTPUT_N422) ? 2 : 1;
      // The encoder takes three pixels per cycle, and two encoders share the stream with ODM
      // combine, hence six. Dividing by one less the spread keeps the clock sufficient at its
      // lowest point: 594 MHz in 4:4:4 with 0.5 percent gives 198 / 0.995 = 199.
      v.DSCCLK_calculated[k] = v.PixelClockBackEnd[k] / (v.ODMCombineEnabled[k] ? 6 : 3) /
                               v.DSCFormatFactor /
                               (1 - v.DISPCLKDPPCLKDSCCLKDownSpreading / 100);
    } else {
      v.DSCCLK_calculated[k] = 0;
    }
  }
  auto encoder = v2 ? dml20v2_dsc_encoder_delay : dml20_dsc_encoder_delay;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t slices = v.NumberOfDSCSlices[k];
    if (v.DSCEnabled[k] && v.OutputBpp[k] != 0) {
      // No slices: a zero slice width, for which the encoder adds nothing.
      const uint32_t slice_width =
          slices ? dml_to_u32(ceil_g(static_cast<double>(v.HActive[k]) / slices, 1)) : 0;
      const int32_t fmt = v.OutputFormat[k];
      const uint32_t fixed = fmt == DML_OUTPUT_420 ? 48 : fmt == DML_OUTPUT_N422 ? 49 : 30;
      double delay;
      // With ODM combine each of the two encoders handles half the slices, and the delay, its
      // fixed part included, is counted twice.
      if (!v.ODMCombineEnabled[k])
        delay = encoder(v.DSCInputBitPerComponent[k], slice_width, slices, v.OutputBpp[k], fmt) +
                fixed;
      else
        delay = 2.0 * (encoder(v.DSCInputBitPerComponent[k], slice_width, slices / 2,
                               v.OutputBpp[k], fmt) +
                       fixed);
      // The delay so far is in cycles of the back-end clock; this turns it into pixels of the
      // plane's own pixel clock, the unit the prefetch schedule adds it in.
      v.DSCDelay[k] = dml_to_u32(delay * v.PixelClock[k] / v.PixelClockBackEnd[k]);
    } else {
      v.DSCDelay[k] = 0;
    }
  }
  // A separate pass, because a stream's owner may have a higher index than the plane blended into
  // it, and its delay must be final before it is copied.
  for (uint32_t k = 0; k < n; ++k)
    for (uint32_t j = 0; j < n; ++j)
      if (j != k && v.BlendingAndTiming[k] == j && v.DSCEnabled[j]) v.DSCDelay[k] = v.DSCDelay[j];
}

// Page-table and meta rows, prefetch source lines and row bandwidth of
// every plane at its final swath.
void row_bytes(display_mode_lib* lib, bool v2) {
  dml_vba_vars& v = lib->vba;
  const uint32_t vl = v.VoltageLevel;
  auto rows = v2 ? dml20v2_vm_row_bytes : dml20_vm_row_bytes;
  auto source_lines = v2 ? dml20v2_prefetch_source_lines : dml20_prefetch_source_lines;
  auto row_bw = v2 ? dml20v2_row_bandwidth : dml20_row_bandwidth;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    // Both block sizes are found with the byte sizes rounded up to those in memory, and the row
    // calculations below take them as input.
    dml_calculate_256b_block_sizes(v.SourcePixelFormat[k], v.SurfaceTiling[k],
                                   dml_to_u32(ceil_g(v.BytePerPixelDETY[k], 1)),
                                   dml_to_u32(ceil_g(v.BytePerPixelDETC[k], 2)),
                                   &v.BlockHeight256BytesY[k], &v.BlockWidth256BytesY[k],
                                   &v.BlockHeight256BytesC[k], &v.BlockWidth256BytesC[k]);
    // The chroma pair stays zero for single-plane formats, so the sums at the end of the loop need
    // no second case.
    uint32_t meta_y = 0, dpte_y = 0, meta_c = 0, dpte_c = 0;
    const uint32_t sw = dml_to_u32(v.SwathWidthY[k]);
    // The returned value is the page-directory and meta page-table bytes for the whole frame,
    // while the bytes of one meta row and one page-table row come back through the pointers,
    // together with the row heights.
    const uint32_t frame_y = rows(
        lib, v.DCCEnable[k], v.BlockHeight256BytesY[k], v.BlockWidth256BytesY[k],
        v.SourcePixelFormat[k], v.SurfaceTiling[k], dml_to_u32(ceil_g(v.BytePerPixelDETY[k], 1)),
        v.SourceScan[k], v.ViewportWidth[k], v.ViewportHeight[k], sw, v.GPUVMEnable,
        v.VMMPageSize, v.PTEBufferSizeInRequestsLuma, v.PDEProcessingBufIn64KBReqs, v.PitchY[k],
        v.DCCMetaPitchY[k], &v.MacroTileWidthY[k], &meta_y, &dpte_y,
        &v.PTEBufferSizeNotExceeded[vl][0], &v.dpte_row_height[k], &v.meta_row_height[k]);
    v.PrefetchSourceLinesY[k] =
        source_lines(lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k],
                     v.vtaps[k], v.SwathHeightY[k], v.ViewportYStartY[k], &v.VInitPreFillY[k],
                     &v.MaxNumSwathY[k]);
    uint32_t frame_c = 0;
    const int32_t f = v.SourcePixelFormat[k];
    if (f != DML_SRC_444_64 && f != DML_SRC_444_32 && f != DML_SRC_444_16 && f != DML_SRC_444_8) {
      // The chroma surface is described by half the viewport and half the swath width.
      frame_c = rows(lib, v.DCCEnable[k], v.BlockHeight256BytesC[k], v.BlockWidth256BytesC[k],
                     f, v.SurfaceTiling[k], dml_to_u32(ceil_g(v.BytePerPixelDETC[k], 2)),
                     v.SourceScan[k], v.ViewportWidth[k] / 2, v.ViewportHeight[k] / 2,
                     dml_to_u32(v.SwathWidthY[k] / 2), v.GPUVMEnable, v.VMMPageSize,
                     v.PTEBufferSizeInRequestsLuma, v.PDEProcessingBufIn64KBReqs, v.PitchC[k], 0,
                     &v.MacroTileWidthC[k], &meta_c, &dpte_c, &v.PTEBufferSizeNotExceeded[vl][0],
                     &v.dpte_row_height_chroma[k], &v.meta_row_height_chroma[k]);
      v.PrefetchSourceLinesC[k] =
          source_lines(lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k] / 2,
                       v.VTAPsChroma[k], v.SwathHeightC[k], v.ViewportYStartC[k],
                       &v.VInitPreFillC[k], &v.MaxNumSwathC[k]);
    } else {
      // Cleared for formats without chroma, so that no count from an earlier configuration reaches
      // the prefetch schedule.
      v.MaxNumSwathC[k] = 0;
      v.PrefetchSourceLinesC[k] = 0;
    }
    v.PixelPTEBytesPerRow[k] = static_cast<double>(dpte_y) + dpte_c;
    v.PDEAndMetaPTEBytesFrame[k] = static_cast<double>(frame_y) + frame_c;
    v.MetaRowByte[k] = static_cast<double>(meta_y) + meta_c;
    // Spreads each row's bytes over the time its lines take to scan out. prefetch_check uses the
    // separate meta and page-table rates, and flip_check the third one.
    row_bw(v.GPUVMEnable, f, v.DCCEnable[k], v.VRatio[k], line_time(v, k), meta_y, meta_c,
           v.meta_row_height[k], v.meta_row_height_chroma[k], dpte_y, dpte_c,
           v.dpte_row_height[k], v.dpte_row_height_chroma[k], &v.meta_row_bw[k],
           &v.dpte_row_bw[k], &v.qual_row_bw[k]);
  }
}

// Calculation time, writeback delay, the earliest VSTARTUP of every plane
// and the cursor bandwidth.
void vstartup_limits(dml_vba_vars& v, bool v2) {
  const uint32_t n = v.NumberOfActivePlanes;
  const uint32_t vl = v.VoltageLevel;
  auto wb_delay = v2 ? dml20v2_writeback_delay : dml20_writeback_delay;
  // Time from the start of writeback for plane j until its data is through: the fixed latency plus
  // the delay in display-clock cycles.
  auto delay_of = [&](uint32_t j) {
    return v.WritebackLatency +
           wb_delay(v.WritebackPixelFormat[j], v.WritebackLumaHTaps[j], v.WritebackLumaVTaps[j],
                    v.WritebackHRatio[j], v.WritebackVRatio[j], v.WritebackChromaHTaps[j],
                    v.WritebackChromaVTaps[j],
                    static_cast<double>(dcn_bw_trunc_i32(v.WritebackDestinationWidth[j]))) /
               v.DISPCLK;
  };
  // Twenty-four cycles of the deep-sleep clock, so latencies_and_watermarks must have set that
  // clock first.
  v.TCalc = 24 / v.DCFCLKDeepSleep;
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BlendingAndTiming[k] != k) continue;
    // The plane owning the timing takes the longest writeback delay of all planes blended into it,
    // its own included.
    v.WritebackDelay[vl][k] = v.WritebackEnable[k] ? delay_of(k) : 0;
    for (uint32_t j = 0; j < n; ++j)
      if (v.BlendingAndTiming[j] == k && v.WritebackEnable[j])
        v.WritebackDelay[vl][k] = max2(v.WritebackDelay[vl][k], delay_of(j));
  }
  // Hands the owner's delay to its blended planes. It is a second pass so that each owner has its
  // final value, and the index check leaves a plane alone when it names no valid owner.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t m = v.BlendingAndTiming[k];
    if (m < DML_MAX_PLANES) v.WritebackDelay[vl][k] = v.WritebackDelay[vl][m];
  }
  // The search begins with this many lines of startup and moves upward from there.
  v.VStartupLines = 13;
  for (uint32_t k = 0; k < n; ++k) {
    const double blank = static_cast<double>(v.VTotal[k]) - v.VActive[k];
    // The latest possible distance from the end of blanking: the blanking lines less those the
    // writeback still needs, with at least one line kept free. 1125 total and 1080 active lines
    // without writeback give 45 - 1 = 44.
    v.MaxVStartupLines[k] =
        dml_to_u32(blank - max2(1, ceil_g(v.WritebackDelay[vl][k] / line_time(v, k), 1)));
  }
  for (uint32_t k = 0; k < n; ++k)
    v.MaximumMaxVStartupLines = v.MaximumMaxVStartupLines > v.MaxVStartupLines[k]
                                    ? v.MaximumMaxVStartupLines
                                    : v.MaxVStartupLines[k];
  for (uint32_t k = 0; k < n; ++k) {
    v.cursor_bw[k] = 0;
    // Bytes per microsecond of at most two cursors; the depth is in bits, hence the division by
    // eight.
    for (uint32_t c = 0; c < v.NumberOfCursors[k] && c < 2; ++c)
      v.cursor_bw[k] += v.CursorWidth[k][c] * v.CursorBPP[k][c] / 8.0 / line_time(v, k) *
                        v.VRatio[k];
  }
}

// The mode is stored per voltage level and per pipe-combine choice. A choice outside the two
// columns reads column 0.
uint32_t current_prefetch_mode(const dml_vba_vars& v) {
  return v.PrefetchMode[v.VoltageLevel][v.maxMpcComb < 2 ? v.maxMpcComb : 0];
}

// The remote-surface flip delay of plane k with this wait time (0 without
// XFC), leaving the XFC scratch of the plane behind.
void xfc_flip_delay(dml_vba_vars& v, uint32_t k, double twait) {
  // The delay is one shared field, not one per plane, so it must be cleared here or the schedule
  // would pick up the previous plane's value.
  if (!v.XFCEnabled[k]) {
    v.XFCRemoteSurfaceFlipDelay = 0;
    return;
  }
  v.SrcActiveDrainRate =
      ceil_g(v.BytePerPixelDETY[k], 1) * v.SwathWidthY[k] * v.VRatio[k] / line_time(v, k);
  // Time to build up the tolerance when filling runs faster than draining by the overhead
  // percentage: 10 microseconds at 20 percent become 8.33.
  v.TInitXFill = v.XFCXBUFLatencyTolerance / (1 + v.XFCFillBWOverhead / 100);
  v.TslvChk = v.XFCSlvChunkSize / (v.SrcActiveDrainRate * (1 + v.XFCFillBWOverhead / 100));
  // Sums the fill, chunk and slave timing, the bus transport counted twice, and the waiting time.
  // TCalc must already be set by vstartup_limits.
  v.XFCRemoteSurfaceFlipDelay = v.TInitXFill + v.TslvChk + v.XFCTSlvVupdateOffset +
                                v.XFCTSlvVupdateWidth + v.XFCTSlvVreadyOffset +
                                2 * v.XFCBusTransportTime + v.TCalc + twait;
}

// The second revision computes the delay after the scaler itself; without
// a clock the plane keeps the positions it had.
void delay_after_scaler(dml_vba_vars& v, uint32_t k) {
  // Without scaling only the line-buffer part of the scaler's pipeline is passed through.
  double dpp_cycles = dcn_bw_trunc_i32(
      v.DPPCLKDelaySubtotal + (v.ScalerEnabled[k] ? v.DPPCLKDelaySCL : v.DPPCLKDelaySCLLBOnly));
  if (v.DPPCLK[k] == 0 || v.DISPCLK == 0) return;
  dpp_cycles = dcn_bw_trunc_i32(dpp_cycles + v.DPPCLKDelayCNVCFormater +
                                v.NumberOfCursors[k] * v.DPPCLKDelayCNVCCursor);
  const double disp_cycles = dcn_bw_trunc_i32(v.DISPCLKDelaySubtotal);
  // Cycles of the two clocks are converted to pixels before they are added; DSCDelay is in pixels
  // already.
  double x = dpp_cycles * v.PixelClock[k] / v.DPPCLK[k] +
             disp_cycles * v.PixelClock[k] / v.DISPCLK + v.DSCDelay[k];
  // With several pipes a plane's line is put together from their parts, so one pipe's output width
  // is added.
  if (v.DPPPerPlane[k] > 1) x += dml_to_u32(v.SwathWidthY[k] / v.HRatio[k]);
  // These outputs need one more full line before the first can leave.
  const double y = (v.OutputFormat[k] == DML_OUTPUT_420 ||
                    (v.Interlace[k] && v.ProgressiveToInterlaceUnitInOPP))
                       ? 1
                       : 0;
  const double total = y * v.HTotal[k] + x;
  // Splits the total into whole lines and the pixels left over: 5000 pixels on a 2200-pixel line
  // are 2 lines and 600 pixels.
  v.DSTYAfterScaler[k] = floor_g(total / v.HTotal[k], 1);
  v.DSTXAfterScaler[k] = total - v.DSTYAfterScaler[k] * v.HTotal[k];
}

// The search's current line, held at the plane's own limit. Planes with a small limit stay there
// while the search goes on for the others.
uint32_t own_vstartup_of(const dml_vba_vars& v, uint32_t k) {
  return v.VStartupLines < v.MaxVStartupLines[k] ? v.VStartupLines : v.MaxVStartupLines[k];
}

// The schedule's inputs of plane k at the current start line.
void fill_prefetch_in(const dml_vba_vars& v, uint32_t k, double twait, dml20_prefetch_in& in) {
  const uint32_t own_vstartup = own_vstartup_of(v, k);
  // Members not assigned below are zero. Among them are the positions after the scaler, which
  // schedule_prefetch fills in for the second revision only.
  memset(&in, 0, sizeof in);
  in.dppclk = v.DPPCLK[k];
  in.dispclk = v.DISPCLK;
  in.pixel_clock = v.PixelClock[k];
  in.dcfclk_deep_sleep = v.DCFCLKDeepSleep;
  in.dsc_delay = v.DSCDelay[k];
  in.dpp_per_plane = v.DPPPerPlane[k];
  in.scaler_enabled = v.ScalerEnabled[k];
  in.number_of_cursors = v.NumberOfCursors[k];
  in.dppclk_delay_subtotal = v.DPPCLKDelaySubtotal;
  in.dppclk_delay_scl = v.DPPCLKDelaySCL;
  in.dppclk_delay_scl_lb_only = v.DPPCLKDelaySCLLBOnly;
  in.dppclk_delay_cnvc_formatter = v.DPPCLKDelayCNVCFormater;
  in.dppclk_delay_cnvc_cursor = v.DPPCLKDelayCNVCCursor;
  in.dispclk_delay_subtotal = v.DISPCLKDelaySubtotal;
  in.scaler_recout_width = dml_to_u32(v.SwathWidthY[k] / v.HRatio[k]);
  in.output_format = v.OutputFormat[k];
  in.vblank = v.VTotal[k] - v.VActive[k];
  in.htotal = v.HTotal[k];
  in.max_inter_dcn_tile_repeaters = v.MaxInterDCNTileRepeaters;
  in.vstartup = own_vstartup;
  in.page_table_levels = v.GPUVMMaxPageTableLevels;
  in.vm_enable = v.GPUVMEnable;
  in.dynamic_metadata_enable = v.DynamicMetadataEnable[k];
  in.dynamic_metadata_lines_before_active_required = v.DynamicMetadataLinesBeforeActiveRequired[k];
  in.dynamic_metadata_transmitted_bytes = v.DynamicMetadataTransmittedBytes[k];
  in.dcc_enable = v.DCCEnable[k];
  in.urgent_latency = v.UrgentLatencyPixelDataOnly;
  in.urgent_extra_latency = v.UrgentExtraLatency;
  in.tcalc = v.TCalc;
  in.pde_and_meta_pte_bytes_frame = dml_to_u32(v.PDEAndMetaPTEBytesFrame[k]);
  in.meta_row_byte = dml_to_u32(v.MetaRowByte[k]);
  in.pixel_pte_bytes_per_row = dml_to_u32(v.PixelPTEBytesPerRow[k]);
  in.prefetch_source_lines_y = v.PrefetchSourceLinesY[k];
  in.swath_width_y = dml_to_u32(v.SwathWidthY[k]);
  in.bytes_per_pixel_det_y = v.BytePerPixelDETY[k];
  in.vinit_pre_fill_y = v.VInitPreFillY[k];
  in.max_num_swath_y = v.MaxNumSwathY[k];
  in.prefetch_source_lines_c = v.PrefetchSourceLinesC[k];
  in.bytes_per_pixel_det_c = v.BytePerPixelDETC[k];
  in.vinit_pre_fill_c = v.VInitPreFillC[k];
  in.max_num_swath_c = v.MaxNumSwathC[k];
  in.swath_height_y = v.SwathHeightY[k];
  in.swath_height_c = v.SwathHeightC[k];
  in.twait = twait;
  in.xfc_enabled = v.XFCEnabled[k];
  // Taken from the shared field, so xfc_flip_delay must have run for this same plane just before.
  in.xfc_remote_surface_flip_delay = v.XFCRemoteSurfaceFlipDelay;
  in.interlace = v.Interlace[k];
  in.progressive_to_interlace_unit_in_opp = v.ProgressiveToInterlaceUnitInOPP;
}

void schedule_prefetch(display_mode_lib* lib, uint32_t k, double twait, bool v2) {
  dml_vba_vars& v = lib->vba;
  // The plane owning the timing; an index out of range makes the plane its own owner, so that the
  // limit array below is not read past its end.
  const uint32_t m = v.BlendingAndTiming[k] < DML_MAX_PLANES ? v.BlendingAndTiming[k] : k;
  const uint32_t own_vstartup = own_vstartup_of(v, k);
  dml20_prefetch_in in;
  fill_prefetch_in(v, k, twait, in);

  dml20_prefetch_out out;
  // The outputs start from the plane's current values, so whatever a schedule leaves unwritten is
  // stored back unchanged instead of as garbage.
  out.dst_x_after_scaler = v.DSTXAfterScaler[k];
  out.dst_y_after_scaler = v.DSTYAfterScaler[k];
  out.destination_lines_for_prefetch = v.DestinationLinesForPrefetch[k];
  out.prefetch_bandwidth = v.PrefetchBandwidth[k];
  out.destination_lines_to_request_vm_in_vblank = v.DestinationLinesToRequestVMInVBlank[k];
  out.destination_lines_to_request_row_in_vblank = v.DestinationLinesToRequestRowInVBlank[k];
  out.vratio_prefetch_y = v.VRatioPrefetchY[k];
  out.vratio_prefetch_c = v.VRatioPrefetchC[k];
  out.required_prefetch_pix_data_bw = v.RequiredPrefetchPixDataBW[k];
  out.tno_bw = v.Tno_bw[k];
  out.vupdate_offset_pix = v.VUpdateOffsetPix[k];
  out.vupdate_width_pix = v.VUpdateWidthPix[k];
  out.vready_offset_pix = v.VReadyOffsetPix[k];
  out.vstartup_required_when_dm = v.VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[k];

  // The revisions pass the positions after the scaler in opposite directions: the second computes
  // them first and hands them in, the first takes them from the schedule's result. Only the first
  // stores a start line required by dynamic metadata.
  if (v2) {
    delay_after_scaler(v, k);
    in.dst_x_after_scaler = v.DSTXAfterScaler[k];
    in.dst_y_after_scaler = v.DSTYAfterScaler[k];
    v.ErrorResult[k] = dml20v2_prefetch_schedule(lib, in, &out);
  } else {
    v.ErrorResult[k] = dml20_prefetch_schedule(lib, in, &out);
    v.DSTXAfterScaler[k] = out.dst_x_after_scaler;
    v.DSTYAfterScaler[k] = out.dst_y_after_scaler;
    v.VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[k] = out.vstartup_required_when_dm;
  }
  v.DestinationLinesForPrefetch[k] = out.destination_lines_for_prefetch;
  v.PrefetchBandwidth[k] = out.prefetch_bandwidth;
  v.DestinationLinesToRequestVMInVBlank[k] = out.destination_lines_to_request_vm_in_vblank;
  v.DestinationLinesToRequestRowInVBlank[k] = out.destination_lines_to_request_row_in_vblank;
  v.VRatioPrefetchY[k] = out.vratio_prefetch_y;
  v.VRatioPrefetchC[k] = out.vratio_prefetch_c;
  v.RequiredPrefetchPixDataBW[k] = out.required_prefetch_pix_data_bw;
  v.Tno_bw[k] = out.tno_bw;
  v.VUpdateOffsetPix[k] = out.vupdate_offset_pix;
  v.VUpdateWidthPix[k] = out.vupdate_width_pix;
  v.VReadyOffsetPix[k] = out.vready_offset_pix;

  if (m == k) {
    // An owner starts at its own clamped line, unless the first revision's schedule asked for a
    // particular one to fit dynamic metadata, which then replaces it.
    v.VStartup[k] = own_vstartup;
    const double dm = v.VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[k];
    if (!v2 && dm != 0) v.VStartup[k] = dml_to_u32(dm);
  } else {
    // A blended plane shares its owner's timing, so it must report the start line clamped by the
    // owner's limit and not by its own.
    v.VStartup[k] =
        v.VStartupLines < v.MaxVStartupLines[m] ? v.VStartupLines : v.MaxVStartupLines[m];
  }
}

// Phase 16: whether the prefetch of every plane fits the return bandwidth.
void prefetch_check(dml_vba_vars& v) {
  const uint32_t n = v.NumberOfActivePlanes;
  double total = 0;
  bool vm_valid = true, row_valid = true, too_few_lines = false, ratio_above_four = false;
  for (uint32_t k = 0; k < n; ++k) {
    const double lt = line_time(v, k);
    // Nothing to fetch is valid and costs nothing, whereas bytes to fetch with no lines assigned
    // rule out this start line. The row check below works alike.
    if (v.PDEAndMetaPTEBytesFrame[k] == 0) {
      v.prefetch_vm_bw[k] = 0;
    } else if (v.DestinationLinesToRequestVMInVBlank[k] > 0) {
      v.prefetch_vm_bw[k] = v.PDEAndMetaPTEBytesFrame[k] / (v.DestinationLinesToRequestVMInVBlank[k] * lt);
    } else {
      v.prefetch_vm_bw[k] = 0;
      vm_valid = false;
    }
    const double row = v.MetaRowByte[k] + v.PixelPTEBytesPerRow[k];
    if (row == 0) {
      v.prefetch_row_bw[k] = 0;
    } else if (v.DestinationLinesToRequestRowInVBlank[k] > 0) {
      v.prefetch_row_bw[k] = row / (v.DestinationLinesToRequestRowInVBlank[k] * lt);
    } else {
      v.prefetch_row_bw[k] = 0;
      row_valid = false;
    }
    // A plane's page tables, rows and pixels are fetched in separate stages, so only its most
    // demanding stage counts; the cursor comes on top. The planes are added up because their
    // stages may coincide.
    total += v.cursor_bw[k] +
             max2(v.prefetch_vm_bw[k],
                  max2(v.prefetch_row_bw[k],
                       max2(v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k],
                            v.RequiredPrefetchPixDataBW[k]) +
                           v.meta_row_bw[k] + v.dpte_row_bw[k]));
    // A prefetch of fewer than two lines, or one fetching at more than four times the output rate,
    // is refused even if the bandwidth would suffice.
    if (v.DestinationLinesForPrefetch[k] < 2) too_few_lines = true;
    if (v.VRatioPrefetchY[k] > 4 || v.VRatioPrefetchC[k] > 4) ratio_above_four = true;
  }
  v.PrefetchModeSupported =
      total <= v.ReturnBW && vm_valid && row_valid && !too_few_lines && !ratio_above_four;
}

// Phase 17: whether an immediate flip fits as well.
void flip_check(display_mode_lib* lib, bool v2) {
  // Runs only after prefetch_check has accepted the line, since it reuses the page-table and row
  // bandwidths stored there.
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  v.BandwidthAvailableForImmediateFlip = v.ReturnBW;
  // Starts from the full return bandwidth and takes off what each plane uses, in active scan or in
  // prefetch, whichever is more. The remainder is shared among the planes that flip.
  for (uint32_t k = 0; k < n; ++k)
    v.BandwidthAvailableForImmediateFlip -=
        v.cursor_bw[k] + max2(v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k] +
                                  v.qual_row_bw[k],
                              v.PrefetchBandwidth[k]);
  uint32_t flip_bytes[DML_MAX_PLANES];
  v.TotImmediateFlipBytes = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t f = v.SourcePixelFormat[k];
    // The two 4:2:0 formats contribute no flip bytes. The total must be complete before the next
    // loop, because each plane's flip schedule is given it along with its own part.
    flip_bytes[k] = (f == DML_SRC_420_8 || f == DML_SRC_420_10)
                        ? 0
                        : dml_to_u32(v.PixelPTEBytesPerRow[k] + v.PDEAndMetaPTEBytesFrame[k] +
                                     v.MetaRowByte[k]);
    v.TotImmediateFlipBytes += flip_bytes[k];
  }
  auto flip = v2 ? dml20v2_flip_schedule : dml20_flip_schedule;
  double final_bw[DML_MAX_PLANES];
  for (uint32_t k = 0; k < n; ++k)
    flip(lib, v.GPUVMMaxPageTableLevels, v.GPUVMEnable, v.UrgentExtraLatency,
         v.UrgentLatencyPixelDataOnly, v.BandwidthAvailableForImmediateFlip,
         v.TotImmediateFlipBytes, v.SourcePixelFormat[k], flip_bytes[k], line_time(v, k),
         v.VRatio[k], v.Tno_bw[k], dml_to_u32(v.PDEAndMetaPTEBytesFrame[k]),
         dml_to_u32(v.MetaRowByte[k]), dml_to_u32(v.PixelPTEBytesPerRow[k]), v.DCCEnable[k],
         v.dpte_row_height[k], v.meta_row_height[k], v.qual_row_bw[k],
         &v.DestinationLinesToRequestVMInImmediateFlip[k],
         &v.DestinationLinesToRequestRowInImmediateFlip[k], &final_bw[k],
         &v.ImmediateFlipSupportedForPipe[k]);
  double total = 0;
  for (uint32_t k = 0; k < n; ++k)
    total += v.cursor_bw[k] +
             max2(v.prefetch_vm_bw[k],
                  max2(v.prefetch_row_bw[k],
                       final_bw[k] + max2(v.ReadBandwidthPlaneLuma[k] +
                                              v.ReadBandwidthPlaneChroma[k],
                                          v.RequiredPrefetchPixDataBW[k])));
  v.ImmediateFlipSupported = total <= v.ReturnBW;
  for (uint32_t k = 0; k < n; ++k)
    if (!v.ImmediateFlipSupportedForPipe[k]) v.ImmediateFlipSupported = false;
}

// Phases 15 to 17: VSTARTUP moves one line earlier until the prefetch (and
// the flip, when wanted) fits or no plane allows an earlier start.
// What the search keeps of each plane's schedule: everything but the start
// line stays the same from one line to the next (the wait time, the XFC
// delay and the positions after the scaler included).
struct search_plane {
  // Only the start line in here is rewritten as the search moves on.
  dml20_common::prefetch_line_inputs in;
  dml20_common::prefetch_terms terms;
  // Kept as a copy, so that testing a line needs neither the plane's clocks nor another delay
  // calculation.
  double dst_x_after_scaler;
  double dst_y_after_scaler;
};

// Whether some plane gets fewer than two prefetch lines at the current
// start line (second revision).  The schedule then gives that plane those
// lines or none, so the prefetch check fails whatever else the line gives.
// Filling the records runs the per-plane steps a line's schedule begins
// with, which leave the same values every line.
bool too_few_prefetch_lines(dml_vba_vars& v, search_plane* planes, bool* filled, double twait) {
  const uint32_t n = v.NumberOfActivePlanes;
  if (!*filled) {
    // The XFC delay comes first because the inputs read it, and they are filled afresh for each
    // plane. The filled flag belongs to the caller, so this happens once per search.
    for (uint32_t k = 0; k < n; ++k) {
      xfc_flip_delay(v, k, twait);
      dml20_prefetch_in in;
      fill_prefetch_in(v, k, twait, in);
      delay_after_scaler(v, k);
      planes[k].in = dml20_common::prefetch_line_inputs_of(in);
      planes[k].terms = dml20_common::prefetch_terms_of(in);
      planes[k].dst_x_after_scaler = v.DSTXAfterScaler[k];
      planes[k].dst_y_after_scaler = v.DSTYAfterScaler[k];
    }
    *filled = true;
  }
  for (uint32_t k = 0; k < n; ++k) {
    search_plane& p = planes[k];
    p.in.vstartup = own_vstartup_of(v, k);
    // One such plane is enough to refuse the line, so the rest are not looked at.
    if (dml20_common::prefetch_lines(p.in, p.terms, p.dst_x_after_scaler, p.dst_y_after_scaler) < 2) return true;
  }
  return false;
}

// Tries start lines from VStartupLines upward, scheduling all planes at each and checking the
// bandwidth, and stops at the first that fits. Larger numbers mean an earlier start and more time
// for prefetch. If none fits, the results of the last line tried stay in place, with the support
// flags telling that it failed.
void vstartup_search(display_mode_lib* lib, bool v2) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  auto wait = v2 ? dml20v2_prefetch_wait_time : dml20_prefetch_wait_time;
  search_plane planes[DML_MAX_PLANES];
  bool filled = false;
  // The body runs at least once, even if the largest limit is below the first line; the planes are
  // then scheduled at their own limits.
  do {
    const double twait = wait(current_prefetch_mode(v), v.DRAMClockChangeLatency,
                              v.UrgentLatencyPixelDataOnly, v.SREnterPlusExitTime);
    // A line that fails for too few prefetch lines, with a later line still
    // to try, leaves nothing the next line does not write again: only its
    // verdict is kept.  The last line is always scheduled in full.
    if (v2 && !dml20_search_every_line && v.VStartupLines < v.MaximumMaxVStartupLines &&
        too_few_prefetch_lines(v, planes, &filled, twait)) {
      v.PrefetchModeSupported = false;
      v.ImmediateFlipSupported = false;
      v.VStartupLines += 1;
      // In a do-while loop this goes to the condition at the bottom, not past it. The cleared flag
      // keeps the search going, and as the count was below the maximum before it was raised, a
      // next line remains.
      continue;
    }
    for (uint32_t k = 0; k < n; ++k) {
      xfc_flip_delay(v, k, twait);
      schedule_prefetch(lib, k, twait, v2);
    }
    prefetch_check(v);
    if (v.PrefetchModeSupported)
      flip_check(lib, v2);
    else
      v.ImmediateFlipSupported = false;
    // A schedule error overrides a passing bandwidth check. It is applied last, so the flip result
    // can still be true while the prefetch is not; the loop condition tests both.
    for (uint32_t k = 0; k < n; ++k)
      if (v.ErrorResult[k]) v.PrefetchModeSupported = false;
    // Counted up after a success too, so once the search ends this is one past the line used: a
    // fit at 13 leaves 14. The line in force is in VStartup.
    v.VStartupLines += 1;
  } while (!(v.PrefetchModeSupported && (!v.ImmediateFlipSupport || v.ImmediateFlipSupported)) &&
           v.VStartupLines <= v.MaximumMaxVStartupLines);
}

// Phases 18 to 20: minimum time to urgency in vertical blank, the active
// DRAM clock-change margins and the clock-change decision.
void dram_clock_change(dml_vba_vars& v, bool v2) {
  const uint32_t n = v.NumberOfActivePlanes;
  const uint32_t mode = current_prefetch_mode(v);
  for (uint32_t k = 0; k < n; ++k) {
    // The prefetch mode says what the blanking must leave room for: a DRAM clock change, stutter
    // and urgency in mode 0, stutter and urgency in mode 1, and urgency alone otherwise.
    if (mode == 0) {
      v.AllowDRAMClockChangeDuringVBlank[k] = true;
      v.MinTTUVBlank[k] = max2(v.DRAMClockChangeWatermark,
                               max2(v.StutterEnterPlusExitWatermark, v.UrgentWatermark));
    } else if (mode == 1) {
      v.AllowDRAMClockChangeDuringVBlank[k] = false;
      v.MinTTUVBlank[k] = max2(v.StutterEnterPlusExitWatermark, v.UrgentWatermark);
    } else {
      v.AllowDRAMClockChangeDuringVBlank[k] = false;
      v.MinTTUVBlank[k] = v.UrgentWatermark;
    }
    if (!v.DynamicMetadataEnable[k]) v.MinTTUVBlank[k] += v.TCalc;
  }

  v.ActiveDPPs = 0;
  for (uint32_t k = 0; k < n; ++k) v.ActiveDPPs += v.DPPPerPlane[k];
  // One swath less from three DPPs on: 1 - 1 / (DPPs - 1) in whole numbers.
  const uint32_t swath_factor = v.ActiveDPPs > 1 ? 1 - 1 / (v.ActiveDPPs - 1) : 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double L = line_time(v, k);
    const double W = v.DRAMClockChangeWatermark;
    // Line buffer capacity in pixels at the plane's depth.
    const double lb_bits = static_cast<double>(v.LineBufferSize) / v.LBBitPerPixel[k];
    // Whole lines that fit, up to the hardware's line count, less those the vertical filter always
    // occupies. Room for 26000 pixels at a width of 1920 is 13 lines; a maximum of 12 and a
    // four-tap filter leave 12 - 3 = 9. Downscaling shrinks the stored line, so the width is
    // divided by the ratio when it is above 1.
    v.LBLatencyHidingSourceLinesY = dml_to_u32(
        min2(v.MaxLineBufferLines,
             dml_to_u32(floor_g(lb_bits / (v.SwathWidthY[k] / max2(v.HRatio[k], 1)), 1))) -
        (v.vtaps[k] - 1));
    v.LBLatencyHidingSourceLinesC = dml_to_u32(
        min2(v.MaxLineBufferLines,
             dml_to_u32(floor_g(lb_bits / (v.SwathWidthY[k] / 2 / max2(v.HRatio[k] / 2, 1)), 1))) -
        (v.VTAPsChroma[k] - 1));
    // Lines the pipe's output buffer can hide. With 2560 pixels, a width of 1920 counts as one
    // line, 3840 as half a line and 5760 as 0.44.
    auto dpp_lines = [&](double width) {
      if (width > 2 * v.DPPOutputBufferPixels) return v.DPPOutputBufferPixels / width;
      if (width > v.DPPOutputBufferPixels) return 0.5;
      return 1.0;
    };
    // Time the plane can go on without memory: the partial swath, the full swaths, the line buffer
    // and the output buffers, less the watermark. A positive margin means the clock change fits in
    // active display.
    double luma = L * (v.LinesInDETY[k] - v.LinesInDETYRoundedDownToSwath[k]) /
                      v.SwathHeightY[k] +
                  v.FullDETBufferingTimeY[k] + L * v.LBLatencyHidingSourceLinesY / v.VRatio[k] +
                  L * (dpp_lines(v.SwathWidthY[k]) + v.OPPOutputBufferLines) - W;
    if (v.ActiveDPPs > 1) luma -= L * v.SwathHeightY[k] * swath_factor;
    if (v.BytePerPixelDETC[k] > 0) {
      const uint32_t partial =
          v.SwathHeightC[k] ? (v.LinesInDETC[k] - v.LinesInDETCRoundedDownToSwath[k]) /
                                  v.SwathHeightC[k]
                            : 0;
      double chroma = L * partial + v.FullDETBufferingTimeC[k] +
                      L * v.LBLatencyHidingSourceLinesC / (v.VRatio[k] / 2) +
                      L * (dpp_lines(v.SwathWidthY[k] / 2) + v.OPPOutputBufferLines) - W;
      if (v.ActiveDPPs > 1) chroma -= L * v.SwathHeightC[k] * swath_factor;
      v.ActiveDRAMClockChangeLatencyMargin[k] = min2(luma, chroma);
    } else {
      v.ActiveDRAMClockChangeLatencyMargin[k] = luma;
    }
    if (v.WritebackEnable[k]) {
      // Pixels written per microsecond: the destination's area over the time its source lines take
      // to scan.
      const double rate = v.WritebackDestinationWidth[k] * v.WritebackDestinationHeight[k] /
                          (v.WritebackSourceHeight[k] * v.HTotal[k] / v.PixelClock[k]);
      double wb;
      if (v.WritebackPixelFormat[k] == 1)
        wb = (v.WritebackInterfaceLumaBufferSize + v.WritebackInterfaceChromaBufferSize) /
             (rate * 4);
      else if (v.WritebackPixelFormat[k] == 4)
        wb = min2(v.WritebackInterfaceLumaBufferSize * 8.0 / 10,
                  2 * v.WritebackInterfaceChromaBufferSize * 8.0 / 10) /
             rate;
      else
        wb = min2(v.WritebackInterfaceLumaBufferSize, 2.0 * v.WritebackInterfaceChromaBufferSize) /
             rate;
      // The writeback buffers must also last through the change, so the plane's margin is the
      // smaller of the two.
      v.ActiveDRAMClockChangeLatencyMargin[k] =
          min2(v.ActiveDRAMClockChangeLatencyMargin[k], wb - v.WritebackDRAMClockChangeWatermark);
    }
  }

  v.MinActiveDRAMClockChangeMargin = 999999;
  uint32_t smallest = DML_MAX_PLANES;  // none
  for (uint32_t k = 0; k < n; ++k) {
    if (v.ActiveDRAMClockChangeLatencyMargin[k] < v.MinActiveDRAMClockChangeMargin) {
      v.MinActiveDRAMClockChangeMargin = v.ActiveDRAMClockChangeLatencyMargin[k];
      // Stored as the owner of the timing, so that the second revision can set aside the whole
      // group of planes on that timing. It keeps its out-of-range start value if no margin is
      // below the initial minimum.
      smallest = v.BlendingAndTiming[k] == k ? k : v.BlendingAndTiming[k];
    }
  }
  // The margins were taken against a watermark that includes the latency; adding it back gives the
  // longest latency that could be borne.
  v.MinActiveDRAMClockChangeLatencySupported =
      v.MinActiveDRAMClockChangeMargin + v.DRAMClockChangeLatency;

  bool vblank_blocked = false;
  for (uint32_t k = 0; k < n; ++k)
    if (!v.AllowDRAMClockChangeDuringVBlank[k]) vblank_blocked = true;
  uint32_t support;
  if (!v2) {
    // More than 60 microseconds of margin permits the change during active display, and the
    // watermark is raised by 25. The margins above used the watermark before this. Otherwise it
    // must happen in blanking, which takes a single plane or synchronized timing and no plane that
    // forbids it.
    if (v.DRAMClockChangeSupportsVActive && v.MinActiveDRAMClockChangeMargin > 60) {
      v.DRAMClockChangeWatermark += 25;
      support = 1;
    } else if (n == 1 || v.SynchronizedVBlank) {
      support = vblank_blocked ? 3 : 2;
    } else {
      support = 3;
    }
  } else {
    float second = 999999;
    // The smallest margin among planes outside the tightest timing group, which tells whether that
    // one display is the only obstacle.
    for (uint32_t k = 0; k < n; ++k) {
      const bool in_smallest =
          (k == smallest && v.BlendingAndTiming[k] == k) || v.BlendingAndTiming[k] == smallest;
      if (!in_smallest && v.ActiveDRAMClockChangeLatencyMargin[k] < second)
        second = static_cast<float>(v.ActiveDRAMClockChangeLatencyMargin[k]);
    }
    if (v.DRAMClockChangeSupportsVActive && v.MinActiveDRAMClockChangeMargin > 60) {
      v.DRAMClockChangeWatermark += 25;
      // In mode 0 MinTTUVBlank was built from the watermark before the increase, so it must follow
      // where the clock-change watermark is the largest of the three.
      if (mode == 0)
        for (uint32_t k = 0; k < n; ++k)
          if (v.DRAMClockChangeWatermark >
              max2(v.StutterEnterPlusExitWatermark, v.UrgentWatermark))
            v.MinTTUVBlank[k] += 25;
      support = 1;
    } else if (v.DummyPStateCheck && v.MinActiveDRAMClockChangeMargin > 0) {
      support = 1;
    } else if ((v.SynchronizedVBlank || n == 1 ||
                (second > 0 && v.AllowDRAMClockChangeOneDisplayVactive)) &&
               mode == 0) {
      support = vblank_blocked ? 3 : 2;
    } else {
      support = 3;
    }
  }
  const uint32_t top = v.soc.num_states < DML_MAX_STATES ? v.soc.num_states : DML_MAX_STATES - 1;
  // One decision for the configuration is written to each state up to and including the top index,
  // and to both pipe-combine columns, so a reader gets the same answer whichever entry it picks.
  for (uint32_t s = 0; s <= top; ++s) {
    v.DRAMClockChangeSupport[s][0] = support;
    v.DRAMClockChangeSupport[s][1] = support;
  }
}

// Phase 21: XFC slave timing and margins.
void xfc_values(dml_vba_vars& v, bool v2) {
  auto wait = v2 ? dml20v2_prefetch_wait_time : dml20_prefetch_wait_time;
  for (uint32_t k = 0; k < v.NumberOfActivePlanes; ++k) {
    if (!v.XFCEnabled[k]) {
      // Planes without XFC are cleared, so that values from an earlier configuration do not
      // remain.
      v.XFCSlaveVUpdateOffset[k] = 0;
      v.XFCSlaveVupdateWidth[k] = 0;
      v.XFCSlaveVReadyOffset[k] = 0;
      v.XFCRemoteSurfaceFlipLatency[k] = 0;
      v.XFCTransferDelay[k] = 0;
      v.XFCPrechargeDelay[k] = 0;
      v.XFCPrefetchMargin[k] = 0;
      continue;
    }
    const double L = line_time(v, k);
    v.XFCSlaveVUpdateOffset[k] = v.XFCTSlvVupdateOffset;
    v.XFCSlaveVupdateWidth[k] = v.XFCTSlvVupdateWidth;
    v.XFCSlaveVReadyOffset[k] = v.XFCTSlvVreadyOffset;
    const double twait = wait(current_prefetch_mode(v), v.DRAMClockChangeLatency,
                              v.UrgentLatencyPixelDataOnly, v.SREnterPlusExitTime);
    // Run again for this plane because the drain rate and fill times are shared scratch, which the
    // search left holding the values of the last plane it handled.
    xfc_flip_delay(v, k, twait);
    // In whole lines, the latency rounded down and the two delays up: 40 microseconds at 14.81 per
    // line are 2.7 lines, so 2 as a latency and 3 as a delay.
    v.XFCRemoteSurfaceFlipLatency[k] = floor_g(v.XFCRemoteSurfaceFlipDelay / L, 1);
    v.XFCTransferDelay[k] = ceil_g(v.XFCBusTransportTime / L, 1);
    v.XFCPrechargeDelay[k] = ceil_g((v.XFCBusTransportTime + v.TInitXFill + v.TslvChk) / L, 1);
    v.InitFillLevel = v.XFCXBUFLatencyTolerance * v.SrcActiveDrainRate;
    const double vblank_lines =
        v.DestinationLinesToRequestVMInVBlank[k] + v.DestinationLinesToRequestRowInVBlank[k];
    // Bytes drained while the page tables and rows are requested in blanking, plus a constant. The
    // request lines come from the start line the search settled on.
    v.FinalFillMargin = vblank_lines * L * v.SrcActiveDrainRate + v.XFCFillConstant;
    v.FinalFillLevel = v.XFCRemoteSurfaceFlipDelay * v.SrcActiveDrainRate + v.FinalFillMargin;
    v.RemainingFillLevel = max2(0, v.FinalFillLevel - v.InitFillLevel);
    // Filling gains on draining only by the overhead share, so at 20 percent the missing bytes are
    // made up at a fifth of the drain rate.
    v.TFinalxFill = v.RemainingFillLevel / (v.SrcActiveDrainRate * v.XFCFillBWOverhead / 100);
    v.XFCPrefetchMargin[k] = v.XFCRemoteSurfaceFlipDelay + v.TFinalxFill + vblank_lines * L;
  }
}

// Runs the steps in the order of their dependencies. Swaths and buffer split come first, then
// scaler throughputs, bandwidths and watermarks; the row sizes, DSC delays and start-line limits
// feed the search, and its result feeds the XFC margins. All of it passes through lib->vba, so a
// step moved forward would silently read values of the previous configuration.
void calculate(display_mode_lib* lib, bool v2) {
  dml_vba_vars& v = lib->vba;
  dml_mode_support_and_system_configuration(lib);
  // The local arrays in flip_check and vstartup_search have this many entries, and the loops run
  // to the plane count, so it must be limited before the first of them.
  if (v.NumberOfActivePlanes > DML_MAX_PLANES) v.NumberOfActivePlanes = DML_MAX_PLANES;
  // The slower of DRAM and fabric limits the data path. Dividing by 1000 stores it in GB/s, which
  // return_and_read_bandwidth multiplies back.
  v.FabricAndDRAMBandwidth = min2(v.DRAMSpeed * v.NumberOfChannels * v.DRAMChannelWidth,
                                  v.FabricClock * v.FabricDatapathToDCNDataReturn) /
                             1000;
  dml_pixel_clock_adjustment_for_ptoi(lib);
  pipe_configuration(v);
  clocks(v);
  return_and_read_bandwidth(lib, v2);
  latencies_and_watermarks(v, v2);
  dsc_clock_and_delay(v, v2);
  row_bytes(lib, v2);
  vstartup_limits(v, v2);
  vstartup_search(lib, v2);
  dram_clock_change(v, v2);
  xfc_values(v, v2);
}

}  // namespace

// Both revisions share one formula; the two entry points have the same signature, so
// return_and_read_bandwidth can pick one through a pointer. The bus width, clock, latency and
// buffer sizes come from the library's current state and must be set before the call.
double dml20_adjust_return_bw(display_mode_lib* mode_lib, bool dcc_enabled_in_any_plane,
                              double return_bw, double return_bw_to_dcn) {
  return adjust_return_bw(mode_lib->vba, dcc_enabled_in_any_plane, return_bw, return_bw_to_dcn);
}

double dml20v2_adjust_return_bw(display_mode_lib* mode_lib, bool dcc_enabled_in_any_plane,
                                double return_bw, double return_bw_to_dcn) {
  return adjust_return_bw(mode_lib->vba, dcc_enabled_in_any_plane, return_bw, return_bw_to_dcn);
}

// The results are left in mode_lib->vba, as nothing is returned; the flag picks the revision for
// each step that differs between the two.
void dml20_recalculate(display_mode_lib* mode_lib) { calculate(mode_lib, false); }

void dml20v2_recalculate(display_mode_lib* mode_lib) { calculate(mode_lib, true); }

}  // namespace orv
