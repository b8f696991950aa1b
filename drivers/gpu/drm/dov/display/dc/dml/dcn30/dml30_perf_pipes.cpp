// DCN 3.0 and 3.1 performance calculation, second stage: per plane the bytes per
// pixel, swath widths, read bandwidth, DSC delay, page-table, meta and row
// sizes with their bandwidth and the prefetch source lines; then the
// deep-sleep DCFCLK, the urgent extra latency, the calculation time, the
// writeback delay, the largest VStartup of every plane, the DRAM
// clock-change latency and the urgent latency.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// The value passes through a signed 32-bit integer and loses its fraction, so 2.9 becomes 2.
uint32_t trunc_u(double x) { return static_cast<uint32_t>(dcn_bw_trunc_i32(x)); }

bool has_chroma(int32_t format) {
  return format == 3 || format == 4 || format == 5 || format == 10;
}

// The helper fills local integer arrays, which are then copied into the fields of dml_vba_vars;
// the two UB arrays are written in place. Bytes per pixel and block sizes must already be set,
// because they are inputs here.
void swath_widths(dml_vba_vars& v, uint32_t n) {
  uint32_t single_y[DML_MAX_PLANES] = {}, single_c[DML_MAX_PLANES] = {};
  uint32_t sw_y[DML_MAX_PLANES] = {}, sw_c[DML_MAX_PLANES] = {};
  uint32_t max_h_y[DML_MAX_PLANES] = {}, max_h_c[DML_MAX_PLANES] = {};
  dml30_calculate_swath_width(
      false, n, v.SourcePixelFormat, v.SourceScan, v.ViewportWidth, v.ViewportHeight,
      v.SurfaceWidthY, v.SurfaceWidthC, v.SurfaceHeightY, v.SurfaceHeightC, v.ODMCombineEnabled,
      v.BytePerPixelY, v.BytePerPixelC, v.BlockHeight256BytesY, v.BlockHeight256BytesC,
      v.BlockWidth256BytesY, v.BlockWidth256BytesC, v.BlendingAndTiming, v.HActive, v.HRatio,
      v.DPPPerPlane, single_y, single_c, sw_y, sw_c, max_h_y, max_h_c, v.SwathWidthLumaUB,
      v.SwathWidthChromaUB);
  for (uint32_t k = 0; k < n; ++k) {
    v.SwathWidthSingleDPPY[k] = single_y[k];
    v.SwathWidthCSingleDPP[k] = single_c[k];
    v.SwathWidthY[k] = sw_y[k];
    v.SwathWidthC[k] = sw_c[k];
    v.MaxSwathHeightY[k] = max_h_y[k];
    v.MaxSwathHeightC[k] = max_h_c[k];
  }
}

// Stores the DSC delay of every plane in pixel clocks. The first loop computes it from each
// plane's own settings; the second lets planes blended into a DSC stream take over the delay of
// the stream's owner.
void dsc_delays(dml_vba_vars& v, uint32_t n, bool dcn31) {
  uint32_t vl = v.VoltageLevel;
  if (vl > DML_MAX_STATES - 1) vl = DML_MAX_STATES - 1;
  for (uint32_t k = 0; k < n; ++k) {
    // DCN 3.1 takes the plane's own output bits per pixel, DCN 3.0 those
    // that mode support chose at the state.
    const double bpp = dcn31 ? v.OutputBpp[k] : v.OutputBppPerState[vl][k];
    // A rate of 0 means that no valid bits per pixel were found, so the delay is 0 even with DSC
    // enabled.
    if (!v.DSCEnabled[k] || bpp == 0) {
      v.DSCDelay[k] = 0;
      continue;
    }
    const uint32_t slices = v.NumberOfDSCSlices[k];
    // A stream without slices has no slice width; the encoder delay of 0
    // slices is 0 in any case.
    const uint32_t slice_width =
        slices == 0 ? 0 : trunc_u(ceil_g(static_cast<double>(v.HActive[k]) / slices, 1));
    // Takes the number of slices one encoder handles, while the slice width stays that of the full
    // picture split into all slices.
    auto enc = [&](uint32_t s) {
      return static_cast<double>(dml30_calculate_dsc_encoder_delay(
          v.DSCInputBitPerComponent[k], slice_width, s, bpp, v.OutputFormat[k]));
    };
    const double c = v.OutputFormat[k] == 1 ? 48 : v.OutputFormat[k] == 2 ? 49 : 30;
    // DCN 3.1 counts the constant in every ODM slice group, DCN 3.0 once.
    double delay;
    // With ODM the slices are shared among four or two encoders. For 8 slices, mode 2 and c = 30,
    // DCN 3.0 gives 4 * enc(2) + 30 and DCN 3.1 gives 4 * enc(2) + 120. The share is truncated, so
    // 2 slices in mode 2 become 0 and only the constant remains.
    if (v.ODMCombineEnabled[k] == 2)
      delay = dcn31 ? 4 * (enc(trunc_u(slices * 0.25)) + c) : 4 * enc(trunc_u(slices * 0.25)) + c;
    else if (v.ODMCombineEnabled[k] == 1)
      delay = dcn31 ? 2 * (enc(trunc_u(slices * 0.5)) + c) : 2 * enc(trunc_u(slices * 0.5)) + c;
    else
      delay = enc(slices) + c;
    // Converts from the back-end clock to the pixel clock. An encoder delay of 3768 plus 30 is
    // stored as 3798 when both clocks are equal.
    v.DSCDelay[k] = trunc_u(delay * v.PixelClock[k] / v.PixelClockBackEnd[k]);
  }
  // This is a separate pass because an owner may have a higher index than the planes blended into
  // it, and its delay must be known before it is copied.
  for (uint32_t k = 0; k < n; ++k)
    for (uint32_t j = 0; j < n; ++j)
      if (j != k && v.BlendingAndTiming[k] == j && v.DSCEnabled[j]) v.DSCDelay[k] = v.DSCDelay[j];
}

// Handles chroma before luma and uses one output structure for both. Chroma results that are
// needed later are therefore saved in fields or locals before the structure is cleared for luma.
// It reads the swath widths and block sizes of plane k, so those have to be computed first.
void rows_and_prefetch_lines(display_mode_lib* mode_lib, uint32_t k, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  // Both generations are called through one pointer, so the two functions must keep the same
  // signature.
  const auto vm_and_row_bytes =
      dcn31 ? dml31_calculate_vm_and_row_bytes : dml30_calculate_vm_and_row_bytes;
  const int32_t f = v.SourcePixelFormat[k];
  const uint32_t gpuvm_page = trunc_u(v.GPUVMMinPageSize);
  const uint32_t hostvm_page = trunc_u(v.HostVMMinPageSize);
  dml30_vm_row_out out = {};
  uint32_t pte_luma, pte_chroma = 0;
  double pde_c = 0;
  uint32_t meta_c = 0, dpte_c = 0;
  if (has_chroma(f)) {
    // For these two formats, unless SourceScan is 1, luma and chroma split the combined PTE buffer
    // evenly: sizes of 44 and 24 give 34 each. Otherwise each part keeps its own share.
    if ((f == 4 || f == 5) && v.SourceScan[k] != 1) {
      pte_luma = pte_chroma = (v.PTEBufferSizeInRequestsLuma + v.PTEBufferSizeInRequestsChroma) / 2;
    } else {
      pte_luma = v.PTEBufferSizeInRequestsLuma;
      pte_chroma = v.PTEBufferSizeInRequestsChroma;
    }
    pde_c = vm_and_row_bytes(
        mode_lib, v.DCCEnable[k], v.BlockHeight256BytesC[k], v.BlockWidth256BytesC[k], f,
        v.SurfaceTiling[k], v.BytePerPixelC[k], v.SourceScan[k], trunc_u(v.SwathWidthC[k]),
        v.ViewportHeightChroma[k], v.GPUVMEnable, v.HostVMEnable,
        v.HostVMMaxNonCachedPageTableLevels, gpuvm_page, hostvm_page, pte_chroma, v.PitchC[k],
        v.DCCMetaPitchC[k], &out);
    v.MacroTileWidthC[k] = out.macro_tile_width;
    meta_c = out.meta_row_bytes;
    dpte_c = out.pixel_pte_bytes_per_row;
    v.DPTERowWidthChromaUB[k] = out.dpte_row_width_ub;
    v.dpte_row_height_chroma[k] = out.dpte_row_height;
    v.MetaReqWidthChroma[k] = out.meta_req_width;
    v.MetaReqHeightChroma[k] = out.meta_req_height;
    v.MetaRowWidthChroma[k] = out.meta_row_width;
    v.meta_row_height_chroma[k] = out.meta_row_height;
    // The chroma group sizes go to single fields, unlike the per-plane luma ones, so after the
    // loop over planes they hold the values of the last plane with chroma.
    v.VMGroupBytesChroma = out.vm_group_bytes;
    v.DPTEGroupBytesChroma = out.dpte_group_bytes;
    v.PixelPTEReqWidthC[k] = out.pixel_pte_req_width;
    v.PixelPTEReqHeightC[k] = out.pixel_pte_req_height;
    v.PTERequestSizeC[k] = out.pte_request_size;
    v.DPDE0BytesFrameC[k] = out.dpde0_bytes_per_frame;
    v.MetaPTEBytesFrameC[k] = out.meta_pte_bytes_per_frame;
    v.PrefetchSourceLinesC[k] = dml30_calculate_prefetch_source_lines(
        mode_lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatioChroma[k],
        v.VTAPsChroma[k], v.SwathHeightC[k], v.ViewportYStartC[k], &v.VInitPreFillC[k],
        &v.MaxNumSwathC[k]);
  } else {
    // Without chroma, luma may use the whole PTE buffer, 68 in the example above. The chroma
    // locals keep their initial zeros, so the sums further down contain luma alone.
    pte_luma = v.PTEBufferSizeInRequestsLuma + v.PTEBufferSizeInRequestsChroma;
    v.MaxNumSwathC[k] = 0;
    v.PrefetchSourceLinesC[k] = 0;
  }
  v.PTEBufferSizeForLuma = pte_luma;
  v.PDEAndMetaPTEBytesPerFrameC = pde_c;
  v.MetaRowBytesC = meta_c;
  v.DPTEBytesPerRowC = dpte_c;

  // Cleared so that no chroma result can be mistaken for a luma one.
  out = {};
  const uint32_t pde_y = vm_and_row_bytes(
      mode_lib, v.DCCEnable[k], v.BlockHeight256BytesY[k], v.BlockWidth256BytesY[k], f,
      v.SurfaceTiling[k], v.BytePerPixelY[k], v.SourceScan[k], trunc_u(v.SwathWidthY[k]),
      v.ViewportHeight[k], v.GPUVMEnable, v.HostVMEnable, v.HostVMMaxNonCachedPageTableLevels,
      gpuvm_page, hostvm_page, pte_luma, v.PitchY[k], v.DCCMetaPitchY[k], &out);
  v.MacroTileWidthY[k] = out.macro_tile_width;
  v.DPTERowWidthLumaUB[k] = out.dpte_row_width_ub;
  v.dpte_row_height[k] = out.dpte_row_height;
  v.MetaReqWidth[k] = out.meta_req_width;
  v.MetaReqHeight[k] = out.meta_req_height;
  v.MetaRowWidth[k] = out.meta_row_width;
  v.meta_row_height[k] = out.meta_row_height;
  v.VMGroupBytes[k] = out.vm_group_bytes;
  v.DPTEGroupBytes[k] = out.dpte_group_bytes;
  v.PixelPTEReqWidthY[k] = out.pixel_pte_req_width;
  v.PixelPTEReqHeightY[k] = out.pixel_pte_req_height;
  v.PTERequestSizeY[k] = out.pte_request_size;
  v.DPDE0BytesFrameL[k] = out.dpde0_bytes_per_frame;
  v.MetaPTEBytesFrameL[k] = out.meta_pte_bytes_per_frame;
  v.PDEAndMetaPTEBytesPerFrameY = pde_y;
  v.MetaRowBytesY = out.meta_row_bytes;
  v.DPTEBytesPerRowY = out.pixel_pte_bytes_per_row;
  // The starting line and swath count come back through the pointers, along with the returned
  // number of source lines.
  v.PrefetchSourceLinesY[k] = dml30_calculate_prefetch_source_lines(
      mode_lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k], v.vtaps[k],
      v.SwathHeightY[k], v.ViewportYStartY[k], &v.VInitPreFillY[k], &v.MaxNumSwathY[k]);

  // Each total combines the luma and chroma working fields, which belong to plane k only until the
  // next call overwrites them.
  v.PixelPTEBytesPerRow[k] = v.DPTEBytesPerRowY + v.DPTEBytesPerRowC;
  v.PDEAndMetaPTEBytesFrame[k] = v.PDEAndMetaPTEBytesPerFrameY + v.PDEAndMetaPTEBytesPerFrameC;
  v.MetaRowByte[k] = v.MetaRowBytesY + v.MetaRowBytesC;
  // At this point the output structure must still hold the luma results, as its row bytes are
  // passed on directly; the chroma bytes come from the saved locals. The line time is HTotal /
  // PixelClock.
  dml30_calculate_row_bandwidth(v.GPUVMEnable, f, v.DCCEnable[k], v.VRatio[k], v.VRatioChroma[k],
                                v.HTotal[k] / v.PixelClock[k], out.meta_row_bytes, meta_c,
                                v.meta_row_height[k], v.meta_row_height_chroma[k],
                                out.pixel_pte_bytes_per_row, dpte_c, v.dpte_row_height[k],
                                v.dpte_row_height_chroma[k], &v.meta_row_bw[k], &v.dpte_row_bw[k]);
}

// Adds the fixed latency to the clock count divided by DISPCLK, so the final DISPCLK has to be in
// place. 4200 clocks at 600 add 7.
double writeback_delay_of(const dml_vba_vars& v, uint32_t j) {
  return v.WritebackLatency +
         dml30_calculate_writeback_delay(
             static_cast<uint32_t>(v.WritebackLumaVTaps[j]),
             dcn_bw_trunc_i32(v.WritebackDestinationWidth[j]),
             dcn_bw_trunc_i32(v.WritebackDestinationHeight[j]), v.WritebackVRatio[j],
             dcn_bw_trunc_i32(v.WritebackSourceHeight[j]), v.HTotal[j]) /
             v.DISPCLK;
}

// Gives each stream the longest writeback delay of its planes, then derives how late VStartup may
// fall within the blanking period.
void writeback_and_vstartup(dml_vba_vars& v, uint32_t n, bool dcn31) {
  uint32_t vl = v.VoltageLevel;
  if (vl > DML_MAX_STATES - 1) vl = DML_MAX_STATES - 1;
  // Points into the row of the current state, so the delays of other states stay untouched.
  double* wb = v.WritebackDelay[vl];
  for (uint32_t k = 0; k < n; ++k) {
    if (v.BlendingAndTiming[k] != k) continue;
    wb[k] = v.WritebackEnable[k] ? writeback_delay_of(v, k) : 0;
    // Every plane with writeback that shares the timing is considered, even when the owner itself
    // has none. The owner is met again here without changing the maximum.
    for (uint32_t j = 0; j < n; ++j)
      if (v.BlendingAndTiming[j] == k && v.WritebackEnable[j])
        wb[k] = max2(wb[k], writeback_delay_of(v, j));
  }
  // Copies the owner's delay to the planes blended into it, once all owners are done. The check
  // keeps an index outside the array from being read; such a plane keeps the value it already had.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t m = v.BlendingAndTiming[k];
    if (m < DML_MAX_PLANES) wb[k] = wb[m];
  }
  v.MaximumMaxVStartupLines = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // At least one line is reserved, even without writeback. With HTotal 4400 and a pixel clock of
    // 594, a line lasts about 7.41, so a delay of 20 takes 3 lines. A blank of 2250 - 2160 = 90
    // lines then leaves a largest VStartup of 87, or 89 without writeback.
    const double lines = max2(1, ceil_g(wb[k] / (v.HTotal[k] / v.PixelClock[k]), 1));
    double blank = static_cast<double>(v.VTotal[k]) - v.VActive[k];
    // DCN 3.1: an interlaced plane that the OPP does not convert has half
    // the blank per field, and VStartup fits in 10 bits.
    if (dcn31 && v.Interlace[k] && !v.ProgressiveToInterlaceUnitInOPP)
      blank = dcn_bw_floor_to_granularity(static_cast<float>(blank * 0.5), 1);
    v.MaxVStartupLines[k] = static_cast<uint32_t>(dcn_bw_trunc_i32(blank - lines));
    if (dcn31 && v.MaxVStartupLines[k] >= 1024) v.MaxVStartupLines[k] = 1023;
    if (v.MaxVStartupLines[k] > v.MaximumMaxVStartupLines)
      v.MaximumMaxVStartupLines = v.MaxVStartupLines[k];
  }
}

}  // namespace

// Relies on dml30_perf_clocks having run, as it reads ReturnBW, DISPCLK, DPPCLK and the scaler
// throughputs. Inside, the steps build on each other: pixel and block sizes, swath widths, read
// bandwidth, deep-sleep clock, then rows and latencies.
void dml30_perf_pipe_bandwidth(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n =
      v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
  const bool dcn31 = dml30_perf_is_dcn31(mode_lib);

  for (uint32_t k = 0; k < n; ++k)
    dml30_calculate_bytes_per_pixel_and_block_sizes(
        v.SourcePixelFormat[k], v.SurfaceTiling[k], &v.BytePerPixelY[k], &v.BytePerPixelC[k],
        &v.BytePerPixelDETY[k], &v.BytePerPixelDETC[k], &v.BlockHeight256BytesY[k],
        &v.BlockHeight256BytesC[k], &v.BlockWidth256BytesY[k], &v.BlockWidth256BytesC[k]);
  swath_widths(v, n);

  for (uint32_t k = 0; k < n; ++k) {
    // The bandwidth uses the single-DPP swath width, not the width per DPP. A swath of 3840 pixels
    // at 4 bytes, with HTotal 4400, a pixel clock of 594 and ratio 1, needs 15360 / 7.407 =
    // 2073.6.
    const double line_time = v.HTotal[k] / v.PixelClock[k];
    v.ReadBandwidthPlaneLuma[k] = v.SwathWidthSingleDPPY[k] * v.BytePerPixelY[k] / line_time * v.VRatio[k];
    v.ReadBandwidthPlaneChroma[k] =
        v.SwathWidthCSingleDPP[k] * v.BytePerPixelC[k] / line_time * v.VRatioChroma[k];
  }

  (dcn31 ? dml31_calculate_dcfclk_deep_sleep : dml30_calculate_dcfclk_deep_sleep)(
      mode_lib, n, v.BytePerPixelY, v.BytePerPixelC, v.VRatio, v.VRatioChroma, v.SwathWidthY,
      v.SwathWidthC, v.DPPPerPlane, v.HRatio, v.HRatioChroma, v.PixelClock, v.PSCL_THROUGHPUT_LUMA,
      v.PSCL_THROUGHPUT_CHROMA, v.DPPCLK, v.ReadBandwidthPlaneLuma, v.ReadBandwidthPlaneChroma,
      static_cast<uint32_t>(dcn_bw_trunc_i32(v.ReturnBusWidth + 0.5)), &v.DCFCLKDeepSleep);

  dml30_perf_dsc_clocks(mode_lib);
  dsc_delays(v, n, dcn31);

  for (uint32_t k = 0; k < n; ++k) rows_and_prefetch_lines(mode_lib, k, dcn31);

  // Both counters are summed afresh on each run. Two planes with 2 DPPs each, one of them with
  // DCC, give 4 and 2; the extra-latency calculation takes both.
  v.TotalActiveDPP = 0;
  v.TotalDCCActiveDPP = 0;
  bool no_chroma = true;
  for (uint32_t k = 0; k < n; ++k) {
    v.TotalActiveDPP += v.DPPPerPlane[k];
    if (v.DCCEnable[k]) v.TotalDCCActiveDPP += v.DPPPerPlane[k];
    if (has_chroma(v.SourcePixelFormat[k])) no_chroma = false;
  }
  if (dcn31) v.NoChromaPlanes = no_chroma;

  // The worst of the three request kinds is assumed for every channel: 16 channels at 4096 bytes
  // give 65536.
  v.ReorderingBytes = trunc_u(
      v.NumberOfChannels * max2(max2(v.UrgentOutOfOrderReturnPerChannelPixelDataOnly,
                                     v.UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData),
                                v.UrgentOutOfOrderReturnPerChannelVMDataOnly));
  // These bytes become time through ReturnBW, and the round trip is added in DCFCLK cycles. For
  // DCN 3.0, 120000 bytes at 40000 take 3, and 200 + 32 cycles at 1000 add 0.232, so the extra
  // latency is 3.232. ReturnBW and DCFCLK must not be zero.
  double extra_bytes;
  if (dcn31) {
    // How much of the return bandwidth host VM page walks take away.
    v.HostVMInefficiencyFactor = 1;
    // Compares the normal return bandwidth with what remains when only VM data is returned: 40000
    // against 30000 gives about 1.33. The factor stays 1 unless both GPUVM and host VM are
    // enabled. The divisor uses the current clocks, whereas ReturnBW was built from the per-state
    // tables.
    if (v.GPUVMEnable && v.HostVMEnable)
      v.HostVMInefficiencyFactor =
          v.ReturnBW / min2(min2(v.ReturnBusWidth * v.DCFCLK,
                                 v.FabricClock * v.FabricDatapathToDCNDataReturn) *
                                v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency / 100,
                            v.DRAMSpeed * v.NumberOfChannels * v.DRAMChannelWidth *
                                v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyVMDataOnly / 100);
    extra_bytes = dml31_calculate_extra_latency_bytes(
        v.ReorderingBytes, v.TotalActiveDPP, v.PixelChunkSizeInKByte, v.TotalDCCActiveDPP,
        v.MetaChunkSize, v.GPUVMEnable, v.HostVMEnable, n, v.DPPPerPlane, v.DPTEGroupBytes,
        v.HostVMInefficiencyFactor, v.HostVMMinPageSize, v.HostVMMaxNonCachedPageTableLevels);
  } else {
    extra_bytes = dml30_calculate_extra_latency_bytes(
        v.ReorderingBytes, v.TotalActiveDPP, v.PixelChunkSizeInKByte, v.TotalDCCActiveDPP,
        v.MetaChunkSize, v.GPUVMEnable, v.HostVMEnable, n, v.DPPPerPlane, v.DPTEGroupBytes,
        v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
        v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly,
        v.HostVMMinPageSize, v.HostVMMaxNonCachedPageTableLevels);
  }
  // DCN 3.1 adds 102 DCFCLK cycles to the round trip, DCN 3.0 adds 32.
  v.UrgentExtraLatency = extra_bytes / v.ReturnBW +
                         (dcn_bw_trunc_i32(v.RoundTripPingLatencyCycles) + (dcn31 ? 102 : 32)) /
                             v.DCFCLK;
  // Twenty-four cycles of the deep-sleep clock, so this must follow the call that sets
  // DCFCLKDeepSleep; a clock of 8 gives 3.
  v.TCalc = 24 / v.DCFCLKDeepSleep;

  writeback_and_vstartup(v, n, dcn31);

  // DCN 3.1 reads the DRAM clock-change latency itself and has no override.
  if (!dcn31)
    v.FinalDRAMClockChangeLatency = v.DRAMClockChangeLatencyOverride > 0
                                        ? v.DRAMClockChangeLatencyOverride
                                        : v.DRAMClockChangeLatency;
  v.UrgentLatency = max2(max2(v.UrgentLatencyPixelDataOnly, v.UrgentLatencyPixelMixedWithVMData),
                         v.UrgentLatencyVMDataOnly);
  // Scales the latency with the fabric clock. With a reference of 1000 and a component of 1, a
  // fabric clock of 800 adds 0.25, and one of 1250 subtracts 0.2. The maximum above is assigned
  // afresh on each run, so the adjustment does not pile up.
  if (v.DoUrgentLatencyAdjustment)
    v.UrgentLatency += (v.UrgentLatencyAdjustmentFabricClockReference / v.FabricClock - 1) *
                       v.UrgentLatencyAdjustmentFabricClockComponent;
}

}  // namespace orv
