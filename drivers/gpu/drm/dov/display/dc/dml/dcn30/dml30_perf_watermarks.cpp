// DCN 3.0 and 3.1 performance calculation, fourth stage, run once the
// prefetch iteration has settled VStartup: the watermarks, whether
// writeback still leaves room for a DRAM clock change, and per plane the
// times the deadline and TTU registers need: one line and one request of
// luma, chroma and cursor in active and in prefetch, one meta chunk, PTE
// group and VM group or request in active, in blank and in flip, and the
// shortest time to underflow in blank with its DRAM clock-change and
// self-refresh allowances.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Both arguments are narrowed to float before they are compared, so the result has float precision
// at best although it is returned as a double.
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
// With a granularity of 1 this rounds up to a whole number, which is how the group counts below
// make a partly filled group count as a full one.
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// Drops the fraction rather than rounding, so 7.9 counts as 7.
uint32_t to_count(double x) { return static_cast<uint32_t>(dcn_bw_trunc_i32(x)); }

// Caps the count at the size of the per-plane arrays. The loops and the local array in
// watermarks() rely on it to stay in bounds.
uint32_t plane_count(const dml_vba_vars& v) {
  return v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
}

// Both indices are clamped before the table lookup: a voltage level past the end reads the last
// state, and a maxMpcComb of 2 reads column 1, the same as 1.
uint32_t prefetch_mode(const dml_vba_vars& v) {
  const uint32_t vl = v.VoltageLevel < DML_MAX_STATES ? v.VoltageLevel : DML_MAX_STATES - 1;
  const uint32_t var = v.maxMpcComb > 1 ? 1 : v.maxMpcComb;
  return v.PrefetchMode[vl][var];
}

// Either calculator fills the same output struct, which is then copied into the shared state. This
// has to run before writeback_end_position() and min_ttu_in_blank(), since both read the
// watermarks stored here.
void watermarks(display_mode_lib* mode_lib, bool dcn31, uint32_t n, uint32_t mode) {
  dml_vba_vars& v = mode_lib->vba;
  // The calculators get the luma buffer sizes as an array of doubles, so they are copied. Entries
  // from n upwards stay 0.
  double det_y[DML_MAX_PLANES] = {};
  for (uint32_t k = 0; k < n; ++k) det_y[k] = v.DETBufferSizeY[k];

  dml30_watermark_out out{};
  if (dcn31) {
    dml31_calculate_watermarks(mode_lib, mode, v.DCFCLK, v.ReturnBW, v.UrgentLatency,
                               v.UrgentExtraLatency, v.SOCCLK, v.DCFCLKDeepSleep, det_y,
                               v.SwathHeightY, v.SwathHeightC, v.SwathWidthY, v.SwathWidthC,
                               v.DPPPerPlane, v.BytePerPixelDETY, v.BytePerPixelDETC,
                               v.UnboundedRequestEnabled, v.CompressedBufferSizeInkByte, &out);
    // The Z8 watermarks are stored in this branch only; the DCN 3.0 path leaves those two fields
    // as they were.
    v.Z8StutterExitWatermark = out.z8_stutter_exit_watermark;
    v.Z8StutterEnterPlusExitWatermark = out.z8_stutter_enter_plus_exit_watermark;
  } else {
    // The struct starts zeroed and mostly borrows pointers to the per-plane arrays of the shared
    // state, so a new input field left unset here reaches the calculator as 0 or null.
    dml30_watermark_in in{};
    in.prefetch_mode = mode;
    in.num_planes = n;
    in.max_line_buffer_lines = v.MaxLineBufferLines;
    in.line_buffer_size = v.LineBufferSize;
    in.writeback_interface_buffer_size_kbytes = to_count(v.WritebackInterfaceBufferSize);
    in.urgent_latency = v.UrgentLatency;
    in.extra_latency = v.UrgentExtraLatency;
    in.writeback_latency = v.WritebackLatency;
    in.writeback_chunk_size_kbytes = v.WritebackChunkSize;
    in.socclk = v.SOCCLK;
    in.dram_clock_change_latency = v.FinalDRAMClockChangeLatency;
    in.sr_exit_time = v.SRExitTime;
    in.sr_enter_plus_exit_time = v.SREnterPlusExitTime;
    in.dcfclk_deep_sleep = v.DCFCLKDeepSleep;
    in.dpp_per_plane = v.DPPPerPlane;
    in.dcc_enable = v.DCCEnable;
    // Points at the local array above, so the struct must not be kept beyond this function.
    in.det_buffer_size_y = det_y;
    in.swath_height_y = v.SwathHeightY;
    in.swath_height_c = v.SwathHeightC;
    in.lb_bit_per_pixel = v.LBBitPerPixel;
    in.swath_width_y = v.SwathWidthY;
    in.swath_width_c = v.SwathWidthC;
    in.hratio = v.HRatio;
    in.hratio_chroma = v.HRatioChroma;
    in.vtaps = v.vtaps;
    in.vtaps_chroma = v.VTAPsChroma;
    in.vratio = v.VRatio;
    in.vratio_chroma = v.VRatioChroma;
    in.htotal = v.HTotal;
    in.pixel_clock = v.PixelClock;
    in.blending_and_timing = v.BlendingAndTiming;
    in.bytes_per_pixel_det_y = v.BytePerPixelDETY;
    in.bytes_per_pixel_det_c = v.BytePerPixelDETC;
    in.dst_x_after_scaler = v.DSTXAfterScaler;
    in.dst_y_after_scaler = v.DSTYAfterScaler;
    in.writeback_enable = v.WritebackEnable;
    in.writeback_pixel_format = v.WritebackPixelFormat;
    in.writeback_destination_width = v.WritebackDestinationWidth;
    in.writeback_destination_height = v.WritebackDestinationHeight;
    in.writeback_source_height = v.WritebackSourceHeight;
    dml30_calculate_watermarks(mode_lib, in, &out);
  }
  // The DRAM clock-change support code is mode support's business here.
  v.UrgentWatermark = out.urgent_watermark;
  v.WritebackUrgentWatermark = out.writeback_urgent_watermark;
  v.DRAMClockChangeWatermark = out.dram_clock_change_watermark;
  v.WritebackDRAMClockChangeWatermark = out.writeback_dram_clock_change_watermark;
  v.StutterExitWatermark = out.stutter_exit_watermark;
  v.StutterEnterPlusExitWatermark = out.stutter_enter_plus_exit_watermark;
  v.MinActiveDRAMClockChangeLatencySupported = out.min_active_dram_clock_change_latency_supported;
}

// The flag is true when the time from VStartup is longer than the writeback clock-change
// watermark. With a VStartup of 40 lines, 2200 pixels per line and a 148.5 MHz clock that time is
// 592.6 us: a watermark of 50 us gives true, one of 600 us is clamped to 0 and gives false.
void writeback_end_position(dml_vba_vars& v, bool dcn31, uint32_t k) {
  if (!v.WritebackEnable[k]) {
    v.WritebackAllowDRAMClockChangeEndPosition[k] = false;
    return;
  }
  // DCN 3.0 takes the VStartup of the plane's timing master.
  uint32_t this_vstartup = v.VStartup[k];
  const uint32_t j = v.BlendingAndTiming[k];
  // The master index is checked against the array size before it is used. Only VStartup comes from
  // the master; the line length and pixel clock below remain those of plane k.
  if (!dcn31 && j != k && j < DML_MAX_PLANES) this_vstartup = v.VStartup[j];
  const uint32_t pixels = this_vstartup * v.HTotal[k];
  v.WritebackAllowDRAMClockChangeEndPosition[k] =
      max2(0, pixels / v.PixelClock[k] - v.WritebackDRAMClockChangeWatermark) != 0;
}

// Time to deliver one line: at the pixel rate while the scaler does not
// shrink vertically, else at the scaler's input rate.
double line_delivery(double vratio, uint32_t width_ub, uint32_t dpp, double hratio,
                     double pixel_clock, double pscl_throughput, double dppclk) {
  // At the pixel rate all DPPs of the plane share one output line, so their widths are added up: 2
  // DPPs of 960 pixels at a ratio of 1 and 148.5 MHz take 1920 / 148.5 = 12.9 us. In the other
  // case each DPP works through its own width in parallel, so the count does not enter: 960 pixels
  // at 2 per cycle and 400 MHz take 1.2 us.
  if (vratio <= 1) return static_cast<double>(width_ub * dpp) / hratio / pixel_clock;
  return width_ub / pscl_throughput / dppclk;
}

// Line times come first because each request time is a line time divided by the requests in that
// line. Active and prefetch differ only in the vertical ratio, which may put them on different
// sides of the limit in line_delivery(). The cursor part returns early, so anything added for luma
// or chroma belongs above it.
void delivery_times(dml_vba_vars& v, uint32_t k) {
  const uint32_t d = v.DPPPerPlane[k];
  // In a vertical scan the swath runs along the height of the 256-byte blocks, so height and width
  // swap roles when requests are counted.
  const bool vertical = v.SourceScan[k] == 1;
  v.DisplayPipeLineDeliveryTimeLuma[k] =
      line_delivery(v.VRatio[k], v.SwathWidthLumaUB[k], d, v.HRatio[k], v.PixelClock[k],
                    v.PSCL_THROUGHPUT_LUMA[k], v.DPPCLK[k]);
  v.DisplayPipeLineDeliveryTimeLumaPrefetch[k] =
      line_delivery(v.VRatioPrefetchY[k], v.SwathWidthLumaUB[k], d, v.HRatio[k], v.PixelClock[k],
                    v.PSCL_THROUGHPUT_LUMA[k], v.DPPCLK[k]);

  // A block size of 0 (a format without blocks) gives no requests, and a
  // line without requests has no request time, rather than a division by 0.
  const uint32_t block_y = vertical ? v.BlockHeight256BytesY[k] : v.BlockWidth256BytesY[k];
  // A partial block is dropped: a width of 1950 with 64-pixel blocks gives 30 requests. A swath
  // narrower than one block gives 0 and takes the zero path below.
  const uint32_t req_y = block_y == 0 ? 0 : v.SwathWidthLumaUB[k] / block_y;
  v.DisplayPipeRequestDeliveryTimeLuma[k] =
      req_y == 0 ? 0 : v.DisplayPipeLineDeliveryTimeLuma[k] / req_y;
  v.DisplayPipeRequestDeliveryTimeLumaPrefetch[k] =
      req_y == 0 ? 0 : v.DisplayPipeLineDeliveryTimeLumaPrefetch[k] / req_y;

  // Zero bytes per chroma pixel marks a plane without chroma. Its times are written as 0 so that
  // no values of an earlier calculation survive, and its chroma ratios are not used as divisors.
  if (v.BytePerPixelC[k] == 0) {
    v.DisplayPipeLineDeliveryTimeChroma[k] = 0;
    v.DisplayPipeLineDeliveryTimeChromaPrefetch[k] = 0;
    v.DisplayPipeRequestDeliveryTimeChroma[k] = 0;
    v.DisplayPipeRequestDeliveryTimeChromaPrefetch[k] = 0;
  } else {
    // Chroma has its own ratios, swath width and scaler throughput but shares the pixel clock, DPP
    // clock and DPP count with luma.
    v.DisplayPipeLineDeliveryTimeChroma[k] =
        line_delivery(v.VRatioChroma[k], v.SwathWidthChromaUB[k], d, v.HRatioChroma[k],
                      v.PixelClock[k], v.PSCL_THROUGHPUT_CHROMA[k], v.DPPCLK[k]);
    v.DisplayPipeLineDeliveryTimeChromaPrefetch[k] =
        line_delivery(v.VRatioPrefetchC[k], v.SwathWidthChromaUB[k], d, v.HRatioChroma[k],
                      v.PixelClock[k], v.PSCL_THROUGHPUT_CHROMA[k], v.DPPCLK[k]);
    const uint32_t block_c = vertical ? v.BlockHeight256BytesC[k] : v.BlockWidth256BytesC[k];
    const uint32_t req_c = block_c == 0 ? 0 : v.SwathWidthChromaUB[k] / block_c;
    v.DisplayPipeRequestDeliveryTimeChroma[k] =
        req_c == 0 ? 0 : v.DisplayPipeLineDeliveryTimeChroma[k] / req_c;
    v.DisplayPipeRequestDeliveryTimeChromaPrefetch[k] =
        req_c == 0 ? 0 : v.DisplayPipeLineDeliveryTimeChromaPrefetch[k] / req_c;
  }

  // One cursor request carries 256 bytes (2048 bits); a cursor line of
  // fewer bits still takes one request.
  if (v.NumberOfCursors[k] == 0) {
    v.CursorRequestDeliveryTime[k] = 0;
    v.CursorRequestDeliveryTimePrefetch[k] = 0;
    return;
  }
  // Only the first cursor of the plane is timed, whatever the number of cursors.
  const uint32_t width = v.CursorWidth[k][0];
  // The shift divides by 2048 and rounds down: 256 pixels at 32 bits are 8192 bits and 4 requests,
  // while 100 pixels at 32 bits are 3200 bits and 1 request. Raising 0 to 1 afterwards also keeps
  // the divisions below valid.
  uint32_t requests = (width * v.CursorBPP[k][0]) >> 11;
  if (requests == 0) requests = 1;
  // Makes the same choice as line_delivery() with the luma ratios, but the cursor width is taken
  // once and not multiplied by the DPP count.
  auto cursor_time = [&](double vratio) {
    if (vratio <= 1) return width / v.HRatio[k] / v.PixelClock[k] / requests;
    return width / v.PSCL_THROUGHPUT_LUMA[k] / v.DPPCLK[k] / requests;
  };
  v.CursorRequestDeliveryTime[k] = cursor_time(v.VRatio[k]);
  v.CursorRequestDeliveryTimePrefetch[k] = cursor_time(v.VRatioPrefetchY[k]);
}

// A row height in source lines divided by the vertical ratio gives the output lines the row lasts:
// 64 lines at a ratio of 2 last 32. pte_group_times() reads the PTE results, so this must run
// before it; meta_chunk_times() forms its own quotient.
void rows_in_lines(dml_vba_vars& v, uint32_t k) {
  v.DSTYPerPTERowNomL[k] = v.dpte_row_height[k] / v.VRatio[k];
  v.DSTYPerMetaRowNomL[k] = v.meta_row_height[k] / v.VRatio[k];
  if (v.BytePerPixelC[k] == 0) {
    v.DSTYPerPTERowNomC[k] = 0;
    v.DSTYPerMetaRowNomC[k] = 0;
  } else {
    v.DSTYPerPTERowNomC[k] = v.dpte_row_height_chroma[k] / v.VRatioChroma[k];
    v.DSTYPerMetaRowNomC[k] = v.meta_row_height_chroma[k] / v.VRatioChroma[k];
  }
}

// Meta chunks in one meta row of a plane part; 0 when its chunk width is 0
// (no bytes per pixel or no meta row height), which then has no chunk times.
double meta_chunks(const dml_vba_vars& v, bool chroma, uint32_t bpp, uint32_t row_height,
                   uint32_t row_width, uint32_t req_size) {
  if (bpp == 0 || row_height == 0) return 0;
  // The factor is 1024 times that of the minimum chunk, since this size is in Kbytes and the other
  // in bytes. Size 2 at 4 bytes per pixel and a row height of 64 gives a width of 2048. Each
  // division rounds down, so a tall row can bring the width to 0, hence the check below.
  const uint32_t chunk_width = v.MetaChunkSize * 262144u / bpp / row_height;
  const uint32_t min_chunk_width = v.MinMetaChunkSizeBytes * 256u / bpp / row_height;
  if (chunk_width == 0) return 0;
  const uint32_t whole = chroma ? to_count(static_cast<double>(row_width) / chunk_width)
                                : row_width / chunk_width;
  // Compared as unsigned: a right-hand side below 0 is huge and adds one.
  const uint32_t limit = static_cast<uint32_t>(2 * static_cast<int64_t>(min_chunk_width) -
                                               static_cast<int64_t>(req_size));
  // The remainder adds one chunk when it is within the limit and two when it is above. A row width
  // of 3840 with chunks of 2048, a minimum of 256 and a request size of 64 has 1 whole chunk and
  // 1792 left; the limit is 448, so the result is 3.
  return whole + (row_width % chunk_width <= limit ? 1 : 2);
}

// All six times are cleared first, so every early return and skipped branch leaves 0 instead of an
// old value. Each time is the time allowed for one meta row divided by the chunks in it.
void meta_chunk_times(dml_vba_vars& v, uint32_t k) {
  v.TimePerMetaChunkNominal[k] = v.TimePerMetaChunkVBlank[k] = v.TimePerMetaChunkFlip[k] = 0;
  v.TimePerChromaMetaChunkNominal[k] = v.TimePerChromaMetaChunkVBlank[k] =
      v.TimePerChromaMetaChunkFlip[k] = 0;
  if (!v.DCCEnable[k]) return;
  const bool vertical = v.SourceScan[k] == 1;
  const double per_line = v.HTotal[k] / v.PixelClock[k];

  const double chunks_y =
      meta_chunks(v, false, v.BytePerPixelY[k], v.meta_row_height[k], v.MetaRowWidth[k],
                  vertical ? v.MetaReqHeight[k] : v.MetaReqWidth[k]);
  if (chunks_y > 0) {
    // In active the row may take as long as it is displayed. With a line time of 14.81 us, a
    // height of 64, a ratio of 1 and 3 chunks, each chunk gets about 316 us. In blank and in flip
    // the allowance is instead the number of lines set aside for requesting the row.
    v.TimePerMetaChunkNominal[k] = per_line * (v.meta_row_height[k] / v.VRatio[k]) / chunks_y;
    v.TimePerMetaChunkVBlank[k] = per_line * v.DestinationLinesToRequestRowInVBlank[k] / chunks_y;
    v.TimePerMetaChunkFlip[k] =
        per_line * v.DestinationLinesToRequestRowInImmediateFlip[k] / chunks_y;
  }
  if (v.BytePerPixelC[k] == 0) return;
  const double chunks_c = meta_chunks(v, true, v.BytePerPixelC[k], v.meta_row_height_chroma[k],
                                      v.MetaRowWidthChroma[k],
                                      vertical ? v.MetaReqHeightChroma[k] : v.MetaReqWidthChroma[k]);
  if (chunks_c > 0) {
    v.TimePerChromaMetaChunkNominal[k] =
        per_line * (v.meta_row_height_chroma[k] / v.VRatioChroma[k]) / chunks_c;
    // Chroma uses the same row allowance as luma in blank and in flip; only the chunk count
    // differs.
    v.TimePerChromaMetaChunkVBlank[k] =
        per_line * v.DestinationLinesToRequestRowInVBlank[k] / chunks_c;
    v.TimePerChromaMetaChunkFlip[k] =
        per_line * v.DestinationLinesToRequestRowInImmediateFlip[k] / chunks_c;
  }
}

// Works like meta_chunk_times(), with groups of PTE requests in place of meta chunks: clear, then
// divide the row allowance by the groups in the row. The active times depend on the row durations
// left by rows_in_lines().
void pte_group_times(dml_vba_vars& v, uint32_t k) {
  v.TimePerPTEGroupNomLuma[k] = v.TimePerPTEGroupVBlankLuma[k] = v.TimePerPTEGroupFlipLuma[k] = 0;
  v.TimePerPTEGroupNomChroma[k] = v.TimePerPTEGroupVBlankChroma[k] =
      v.TimePerPTEGroupFlipChroma[k] = 0;
  if (!v.GPUVMEnable) return;
  const bool vertical = v.SourceScan[k] == 1;
  const double per_line = v.HTotal[k] / v.PixelClock[k];

  // A PTE request size of 0 gives groups of no width: no group times.
  auto group_width = [&](uint32_t request_size, uint32_t req_height, uint32_t req_width) {
    // The literal is unsigned because both returns of the lambda must deduce the same type.
    if (request_size == 0) return 0u;
    // The division comes first and gives whole requests per group, then the pixels each covers are
    // applied: 512 bytes in 64-byte requests are 8 requests, and at 512 pixels each the group
    // spans 4096 pixels.
    return v.DPTEGroupBytes[k] / request_size * (vertical ? req_height : req_width);
  };
  const uint32_t width_y =
      group_width(v.PTERequestSizeY[k], v.PixelPTEReqHeightY[k], v.PixelPTEReqWidthY[k]);
  if (width_y > 0) {
    // A partly filled last group still counts: a row of 5000 pixels with groups of 4096 makes 2
    // groups. The cast keeps the fraction that the rounding needs.
    const double groups = ceil_g(static_cast<double>(v.DPTERowWidthLumaUB[k]) / width_y, 1);
    v.TimePerPTEGroupNomLuma[k] = per_line * v.DSTYPerPTERowNomL[k] / groups;
    v.TimePerPTEGroupVBlankLuma[k] = per_line * v.DestinationLinesToRequestRowInVBlank[k] / groups;
    v.TimePerPTEGroupFlipLuma[k] =
        per_line * v.DestinationLinesToRequestRowInImmediateFlip[k] / groups;
  }
  if (v.BytePerPixelC[k] == 0) return;
  const uint32_t width_c =
      group_width(v.PTERequestSizeC[k], v.PixelPTEReqHeightC[k], v.PixelPTEReqWidthC[k]);
  if (width_c > 0) {
    const double groups = ceil_g(static_cast<double>(v.DPTERowWidthChromaUB[k]) / width_c, 1);
    v.TimePerPTEGroupNomChroma[k] = per_line * v.DSTYPerPTERowNomC[k] / groups;
    v.TimePerPTEGroupVBlankChroma[k] =
        per_line * v.DestinationLinesToRequestRowInVBlank[k] / groups;
    v.TimePerPTEGroupFlipChroma[k] =
        per_line * v.DestinationLinesToRequestRowInImmediateFlip[k] / groups;
  }
}

// Counts the groups and 64-byte requests needed for the page directory entries and the meta PTEs
// of a frame, then spreads the time allowed for VM fetches evenly over each count. Which of the
// two tables is counted depends on DCC and on the number of page table levels.
void vm_group_times(dml_vba_vars& v, uint32_t k) {
  v.TimePerVMGroupVBlank[k] = v.TimePerVMGroupFlip[k] = 0;
  v.TimePerVMRequestVBlank[k] = v.TimePerVMRequestFlip[k] = 0;
  const uint32_t levels = v.GPUVMMaxPageTableLevels;
  // A VM group of 0 bytes holds nothing to time.
  const double g = v.VMGroupBytes[k];
  if (!v.GPUVMEnable || g == 0) return;
  // Without DCC there are no meta PTEs to count, and the directory entries are counted only from
  // two levels upwards, so nothing remains and the times stay 0.
  if (!v.DCCEnable[k] && levels < 2) return;
  const bool chroma = v.BytePerPixelC[k] > 0;
  const uint32_t pde_l = v.DPDE0BytesFrameL[k], pde_c = v.DPDE0BytesFrameC[k];
  const uint32_t meta_l = v.MetaPTEBytesFrameL[k], meta_c = v.MetaPTEBytesFrameC[k];
  // Since g is a double the quotient keeps its fraction, and 5000 bytes in groups of 4096 round up
  // to 2.
  auto groups_of = [&](uint32_t bytes) { return ceil_g(bytes / g, 1); };

  double groups, requests;
  if (!v.DCCEnable[k]) {
    groups = groups_of(pde_l) + (chroma ? groups_of(pde_c) : 0);
    requests = pde_l / 64 + (chroma ? pde_c / 64 : 0);
  } else if (levels == 1) {
    // With a single level only the meta PTEs are counted.
    groups = groups_of(meta_l) + (chroma ? groups_of(meta_c) : 0);
    requests = meta_l / 64 + (chroma ? meta_c / 64 : 0);
  } else {
    // Luma and chroma each add one group beyond their rounded counts. With 128 directory bytes,
    // 1024 meta bytes and 512-byte groups, luma alone has 1 + 1 + 2 = 4 groups and 2 + 16 = 18
    // requests.
    groups = 1 + groups_of(pde_l) + groups_of(meta_l);
    requests = pde_l / 64 + meta_l / 64;
    if (chroma) {
      groups += 1 + groups_of(pde_c) + groups_of(meta_c);
      requests += pde_c / 64 + meta_c / 64;
    }
  }
  groups = dcn_bw_trunc_i32(groups);

  const double per_line = v.HTotal[k] / v.PixelClock[k];
  const double vblank = v.DestinationLinesToRequestVMInVBlank[k] * per_line;
  const double flip = v.DestinationLinesToRequestVMInImmediateFlip[k] * per_line;
  v.TimePerVMGroupVBlank[k] = vblank / groups;
  v.TimePerVMGroupFlip[k] = flip / groups;
  v.TimePerVMRequestVBlank[k] = vblank / requests;
  v.TimePerVMRequestFlip[k] = flip / requests;
  // Above two levels each group and request gets half the time: 4 groups in 20 us have 5 us each
  // with two levels and 2.5 us with three.
  if (levels > 2) {
    v.TimePerVMGroupVBlank[k] /= 2;
    v.TimePerVMGroupFlip[k] /= 2;
    v.TimePerVMRequestVBlank[k] /= 2;
    v.TimePerVMRequestFlip[k] /= 2;
  }
}

// The prefetch mode decides what the memory may do in blank, and the minimum time to underflow
// must cover the largest watermark among what is allowed. With clock-change, self-refresh and
// urgent watermarks of 30, 20 and 5 us, modes 0, 1 and 2 give 30, 20 and 5 before TCalc is added.
// The DCN 3.1 stutter calculation reads this result for its critical plane.
void min_ttu_in_blank(dml_vba_vars& v, uint32_t k, uint32_t mode) {
  if (mode == 0) {
    v.AllowDRAMClockChangeDuringVBlank[k] = true;
    v.AllowDRAMSelfRefreshDuringVBlank[k] = true;
    v.MinTTUVBlank[k] = max2(v.DRAMClockChangeWatermark,
                             max2(v.StutterEnterPlusExitWatermark, v.UrgentWatermark));
  } else if (mode == 1) {
    v.AllowDRAMClockChangeDuringVBlank[k] = false;
    v.AllowDRAMSelfRefreshDuringVBlank[k] = true;
    v.MinTTUVBlank[k] = max2(v.StutterEnterPlusExitWatermark, v.UrgentWatermark);
  } else {
    v.AllowDRAMClockChangeDuringVBlank[k] = false;
    v.AllowDRAMSelfRefreshDuringVBlank[k] = false;
    v.MinTTUVBlank[k] = v.UrgentWatermark;
  }
  // TCalc is added in every mode, but only for planes without dynamic metadata.
  if (!v.DynamicMetadataEnable[k]) v.MinTTUVBlank[k] += v.TCalc;
}

}  // namespace

// Everything passes through the shared state, so the order of the steps matters: watermarks before
// the steps that compare against them, and row durations before PTE group times. With no active
// planes the loops do nothing, but the watermarks are still calculated.
void dml30_perf_watermarks(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const bool dcn31 = dml30_perf_is_dcn31(mode_lib);
  const uint32_t n = plane_count(v);
  // Read once, so that the watermarks and the allowances in blank are based on the same prefetch
  // mode.
  const uint32_t mode = prefetch_mode(v);

  watermarks(mode_lib, dcn31, n, mode);
  for (uint32_t k = 0; k < n; ++k) writeback_end_position(v, dcn31, k);
  for (uint32_t k = 0; k < n; ++k) delivery_times(v, k);
  for (uint32_t k = 0; k < n; ++k) rows_in_lines(v, k);
  for (uint32_t k = 0; k < n; ++k) meta_chunk_times(v, k);
  for (uint32_t k = 0; k < n; ++k) pte_group_times(v, k);
  for (uint32_t k = 0; k < n; ++k) vm_group_times(v, k);
  for (uint32_t k = 0; k < n; ++k) min_ttu_in_blank(v, k, mode);
}

}  // namespace orv
