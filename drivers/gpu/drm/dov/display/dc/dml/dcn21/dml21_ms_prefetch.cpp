// DCN 2.1 mode support, third group of stages: per state and combine
// choice the swaths and DET use of every plane, the page-table and
// metadata traffic, the search for a prefetch mode and VSTARTUP that let
// every plane prefetch in time, the immediate-flip check and the DRAM
// clock-change decision.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"

namespace orv {
namespace dml21 {

namespace {

// Gives the duration of one scan line in microseconds, as the pixel clock is in MHz: an HTotal of
// 2200 at 148.5 MHz gives about 14.8. PixelClock[k] must not be zero.
double line_time(const dml_vba_vars& v, uint32_t k) { return v.HTotal[k] / v.PixelClock[k]; }

// Supplies the two terms that scale page-table traffic in latencies_and_vstartup_limits: a ratio
// of bandwidth percentages and the host page-table levels left after subtracting the cached ones.
// With GPUVM or HostVM off they are 1 and 0, so the factor (hd * 8 + 1) * f becomes 1 and leaves
// the byte count unscaled.
void hostvm_terms(const dml_vba_vars& v, double* f, double* hd) {
  if (v.GPUVMEnable && v.HostVMEnable) {
    *f = v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData /
         v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly;
    *hd = static_cast<double>(v.HostVMMaxNonCachedPageTableLevels) -
          static_cast<double>(v.HostVMCachedPageTableLevels);
  } else {
    *f = 1;
    *hd = 0;
  }
}

// Fills the per-plane ThisState arrays for state i and combine choice j. They have no state index,
// so the next pass overwrites them, and the stages that read them must run within the same pass.
void swaths_and_det(dml_vba_vars& v, uint32_t i, uint32_t j) {
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    v.RequiredDPPCLKThisState[k] = v.RequiredDPPCLK[i][j][k];
    v.NoOfDPPThisState[k] = v.NoOfDPP[i][j][k];
    // With ODM combine the width comes from half the active output: HActive 3840 at HRatio 1 gives
    // 1920 source pixels. The minimum keeps a plane narrower than that at its own width. Otherwise
    // the plane is divided among its DPPs, so 3840 over two DPPs is also 1920.
    if (v.ODMCombineEnablePerState[i][k])
      v.SwathWidthThisState[k] = min2(v.SwathWidthYSingleDPP[k],
                                      round_half_up(v.HActive[k] * 0.5 * v.HRatio[k]));
    else
      v.SwathWidthThisState[k] = v.SwathWidthYSingleDPP[k] / v.NoOfDPPThisState[k];
    const double sw = v.SwathWidthThisState[k];

    // Width in pixels of a 256-byte block at the maximum swath height: 4 bytes per pixel and 8
    // lines give 256 / 4 / 8 = 8.
    v.SwathWidthGranularityY =
        256 / ceil_g(v.BytePerPixelInDETY[k], 1) / v.MaxSwathHeightY[k];
    // Allows for a swath that does not start on a block boundary by adding one more block after
    // rounding. A width of 1920 with granularity 8 becomes 1920 + 8 = 1928 pixels, which at 4
    // bytes and 8 lines is 61696 bytes.
    v.RoundedUpMaxSwathSizeBytesY =
        (ceil_g(sw - 1, v.SwathWidthGranularityY) + v.SwathWidthGranularityY) *
        v.BytePerPixelInDETY[k] * v.MaxSwathHeightY[k];
    // A maximum chroma height of zero means there is no chroma swath, and the test also keeps that
    // zero out of the division. Chroma is half as wide as luma, hence sw / 2.
    if (v.MaxSwathHeightC[k] > 0) {
      v.SwathWidthGranularityC =
          256 / ceil_g(v.BytePerPixelInDETC[k], 2) / v.MaxSwathHeightC[k];
      v.RoundedUpMaxSwathSizeBytesC =
          (ceil_g(sw / 2 - 1, v.SwathWidthGranularityC) + v.SwathWidthGranularityC) *
          v.BytePerPixelInDETC[k] * v.MaxSwathHeightC[k];
    } else {
      v.RoundedUpMaxSwathSizeBytesC = 0;
    }
    // For this format each size is rounded up to a multiple of 256 bytes and then gets 256 more,
    // so even an exact multiple grows: 61696 becomes 61952.
    if (v.SourcePixelFormat[k] == DML_SRC_420_10) {
      v.RoundedUpMaxSwathSizeBytesY = ceil_g(v.RoundedUpMaxSwathSizeBytesY, 256) + 256;
      v.RoundedUpMaxSwathSizeBytesC = ceil_g(v.RoundedUpMaxSwathSizeBytesC, 256) + 256;
    }
    // Luma and chroma together may fill at most half of the DET, so two swath sets of this size
    // fit at once. A 164 KB buffer gives a limit of 83968 bytes, which 61696 meets. Both heights
    // follow this single decision: a large chroma swath also forces luma to its minimum height.
    const bool fits = v.RoundedUpMaxSwathSizeBytesY + v.RoundedUpMaxSwathSizeBytesC <=
                      v.DETBufferSizeInKByte * 1024.0 / 2;
    v.SwathHeightYThisState[k] =
        dml_to_u32(fits ? v.MaxSwathHeightY[k] : v.MinSwathHeightY[k]);
    v.SwathHeightCThisState[k] =
        dml_to_u32(fits ? v.MaxSwathHeightC[k] : v.MinSwathHeightC[k]);
  }
}

// Works out the page-table and metadata bytes and the source lines to prefetch for each plane. It
// reads the swath widths and heights of the current pass, so swaths_and_det has to come first.
// Apart from the PTE buffer flags, the results are kept per plane, not per state.
void rows_and_prefetch_lines(display_mode_lib* lib, uint32_t i, uint32_t j) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  for (uint32_t k = 0; k < n; ++k) {
    const double sw = v.SwathWidthThisState[k];
    // Must start zeroed: the branch without chroma never fills c, yet its heights and byte counts
    // are stored and passed to the row bandwidth calculation below, where they have to count as no
    // chroma traffic.
    dml21_vm_row_out c = {};
    uint32_t pte_buffer_luma;
    if (is_two_plane(v.SourcePixelFormat[k])) {
      // Chroma is given half the viewport height and half the swath width. The width is converted
      // to an integer before halving, so 961 yields 480.
      v.PDEAndMetaPTEBytesPerFrameC = dml21_calculate_vm_and_row_bytes(
          lib, v.DCCEnable[k], v.Read256BlockHeightC[k], v.Read256BlockWidthC[k],
          v.SurfaceTiling[k], trunc_i(ceil_g(v.BytePerPixelInDETC[k], 2)), v.SourceScan[k],
          v.ViewportHeight[k] / 2, dml_to_u32(sw) / 2, v.GPUVMEnable, v.HostVMEnable,
          v.HostVMMaxNonCachedPageTableLevels, v.HostVMCachedPageTableLevels, v.VMMPageSize,
          v.PTEBufferSizeInRequestsChroma, v.PitchC[k], 0, &c);
      v.MetaRowBytesC = c.meta_row_byte;
      v.DPTEBytesPerRowC = c.pixel_pte_bytes_per_row;
      v.PTEBufferSizeNotExceededC[i][j][k] = c.pte_buffer_size_not_exceeded;
      v.PrefetchLinesC[k] = dml21_calculate_prefetch_source_lines(
          lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k] / 2,
          v.VTAPsChroma[k], v.SwathHeightCThisState[k], &v.PrefillC[k], &v.MaxNumSwC[k]);
      pte_buffer_luma = v.PTEBufferSizeInRequestsLuma;
    } else {
      v.PDEAndMetaPTEBytesPerFrameC = 0;
      v.MetaRowBytesC = 0;
      v.DPTEBytesPerRowC = 0;
      v.PrefetchLinesC[k] = 0;
      v.PrefillC[k] = 0;
      v.MaxNumSwC[k] = 0;
      // True means the limit is respected, so a plane without chroma cannot fail on the chroma PTE
      // buffer.
      v.PTEBufferSizeNotExceededC[i][j][k] = true;
      // Without a chroma plane, luma may use the request buffers of both. This choice is the
      // reason the chroma branch comes before the luma calculation.
      pte_buffer_luma = v.PTEBufferSizeInRequestsLuma + v.PTEBufferSizeInRequestsChroma;
    }
    v.MacroTileWidthC[k] = c.macro_tile_width;
    v.dpte_row_height_chroma[k] = c.dpte_row_height;
    v.meta_row_height_chroma[k] = c.meta_row_height;

    dml21_vm_row_out y = {};
    v.PDEAndMetaPTEBytesPerFrameY = dml21_calculate_vm_and_row_bytes(
        lib, v.DCCEnable[k], v.Read256BlockHeightY[k], v.Read256BlockWidthY[k],
        v.SurfaceTiling[k], trunc_i(ceil_g(v.BytePerPixelInDETY[k], 1)), v.SourceScan[k],
        v.ViewportHeight[k], dml_to_u32(sw), v.GPUVMEnable, v.HostVMEnable,
        v.HostVMMaxNonCachedPageTableLevels, v.HostVMCachedPageTableLevels, v.VMMPageSize,
        pte_buffer_luma, v.PitchY[k], v.DCCMetaPitchY[k], &y);
    v.MetaRowBytesY = y.meta_row_byte;
    v.DPTEBytesPerRowY = y.pixel_pte_bytes_per_row;
    v.PTEBufferSizeNotExceededY[i][j][k] = y.pte_buffer_size_not_exceeded;
    v.MacroTileWidthY[k] = y.macro_tile_width;
    v.dpte_row_height[k] = y.dpte_row_height;
    v.meta_row_height[k] = y.meta_row_height;
    v.DPTEGroupBytes[k] = y.dpte_group_bytes;
    v.PrefetchLinesY[k] = dml21_calculate_prefetch_source_lines(
        lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k], v.vtaps[k],
        v.SwathHeightYThisState[k], &v.PrefillY[k], &v.MaxNumSwY[k]);

    // The Y and C operands are single values reused for each plane, so their sums have to be
    // stored before the next iteration overwrites them.
    v.PDEAndMetaPTEBytesPerFrame[k] = v.PDEAndMetaPTEBytesPerFrameY + v.PDEAndMetaPTEBytesPerFrameC;
    v.MetaRowBytes[k] = v.MetaRowBytesY + v.MetaRowBytesC;
    v.DPTEBytesPerRow[k] = v.DPTEBytesPerRowY + v.DPTEBytesPerRowC;
    dml21_calculate_row_bandwidth(v.GPUVMEnable, v.SourcePixelFormat[k], v.DCCEnable[k],
                                  v.VRatio[k], line_time(v, k), y.meta_row_byte, c.meta_row_byte,
                                  y.meta_row_height, c.meta_row_height,
                                  y.pixel_pte_bytes_per_row, c.pixel_pte_bytes_per_row,
                                  y.dpte_row_height, c.dpte_row_height, &v.meta_row_bw[k],
                                  &v.dpte_row_bw[k]);
  }
}

// Derives ExtraLatency, TimeCalc, the writeback delays and each plane's VSTARTUP ceiling. It needs
// the DPP counts, PTE group sizes and deep-sleep clock of the current pass. Nothing here depends
// on the prefetch mode, so one call serves all attempts of prefetch_search.
void latencies_and_vstartup_limits(dml_vba_vars& v, uint32_t i, uint32_t j) {
  const uint32_t n = v.NumberOfActivePlanes;
  const double rb = v.ReturnBWPerState[i][0];
  double f;
  double hd;
  hostvm_terms(v, &f, &hd);
  // Adds the time to return one pixel chunk per active DPP and one metadata chunk per DPP with
  // DCC. The factor 1024 turns KB into bytes: four DPPs with 8 KB chunks and no DCC, at 32768
  // bytes per microsecond, add 4 * 8 * 1024 / 32768 = 1 microsecond.
  v.ExtraLatency = v.UrgentRoundTripAndOutOfOrderLatencyPerState[i] +
                   (static_cast<double>(v.TotalNumberOfActiveDPP[i][j]) * v.PixelChunkSizeInKByte +
                    static_cast<double>(v.TotalNumberOfDCCActiveDPP[i][j]) * v.MetaChunkSize) *
                       1024 / rb;
  // With GPUVM on, each plane also adds one PTE group per DPP. Host page-table walks multiply
  // this: two remaining levels give 2 * 8 + 1 = 17 times the bytes, before f is applied.
  if (v.GPUVMEnable)
    for (uint32_t k = 0; k < n; ++k)
      v.ExtraLatency += v.NoOfDPPThisState[k] * static_cast<double>(v.DPTEGroupBytes[k]) *
                        (hd * 8 + 1) * f / rb;
  // This is 24 cycles of the deep-sleep clock expressed as time; at 8 MHz it is 3 microseconds.
  v.TimeCalc = 24 / v.ProjectedDCFCLKDeepSleep;

  for (uint32_t k = 0; k < n; ++k) {
    // Only a plane that is its own BlendingAndTiming entry owns a timing. It receives the longest
    // delay among the enabled writebacks on that timing, its own included, or 0 if there are none.
    if (v.BlendingAndTiming[k] != k) continue;
    auto delay_of = [&](uint32_t m) {
      return v.WritebackLatency +
             dml21_calculate_writeback_delay(v.WritebackPixelFormat[m], v.WritebackLumaHTaps[m],
                                             v.WritebackLumaVTaps[m], v.WritebackHRatio[m],
                                             v.WritebackVRatio[m], v.WritebackChromaHTaps[m],
                                             v.WritebackChromaVTaps[m],
                                             v.WritebackDestinationWidth[m]) /
                 v.RequiredDISPCLK[i][j];
    };
    v.WritebackDelay[i][k] = v.WritebackEnable[k] ? delay_of(k) : 0;
    for (uint32_t m = 0; m < n; ++m)
      if (v.WritebackEnable[m] && v.BlendingAndTiming[m] == k)
        v.WritebackDelay[i][k] = max2(v.WritebackDelay[i][k], delay_of(m));
  }
  // Copies the owner's delay to the planes that share its timing. This needs a second pass because
  // an owner may have a higher index than its followers. The range check keeps an index beyond the
  // plane arrays from being used.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t m = v.BlendingAndTiming[k];
    if (m < DML_MAX_PLANES) v.WritebackDelay[i][k] = v.WritebackDelay[i][m];
  }

  v.MaximumMaxVStartup = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // Blanking lines minus the writeback delay in whole lines, with at least one line held back.
    // VTotal 1125 and VActive 1080 leave 45, so the result is 44 without writeback; a 20
    // microsecond delay at 14.8 per line takes two lines and gives 43.
    v.MaxVStartupLinesPerPlane[k] =
        (static_cast<double>(v.VTotal[k]) - v.VActive[k]) -
        max2(1, ceil_g(v.WritebackDelay[i][k] / (v.HTotal[k] / v.PixelClock[k]), 1));
    // The first plane sets the maximum unconditionally, so a negative value is not hidden by the
    // initial 0. The search starts from this largest value, and one_prefetch_attempt then caps it
    // for each plane.
    if (k == 0 || v.MaxVStartupLinesPerPlane[k] > v.MaximumMaxVStartup)
      v.MaximumMaxVStartup = v.MaxVStartupLinesPerPlane[k];
  }
}

// Active (A) and prefetch (P) bandwidth of a plane with its burst factors.
double active_bw(const dml_vba_vars& v, uint32_t k) {
  // Valid once one_prefetch_attempt has refreshed the cursor bandwidth and burst factors;
  // immediate_flip reuses those left by the last attempt.
  return v.cursor_bw[k] * v.UrgentBurstFactorCursor[k] +
         v.ReadBandwidthLuma[k] * v.UrgentBurstFactorLuma[k] +
         v.ReadBandwidthChroma[k] * v.UrgentBurstFactorChroma[k];
}
double prefetch_bw(const dml_vba_vars& v, uint32_t i, uint32_t j, uint32_t k) {
  return v.CursorBWPre[k] * v.UrgentBurstFactorCursorPre[k] +
         v.RequiredPrefetchPixelDataBWLuma[i][j][k] * v.UrgentBurstFactorLumaPre[k] +
         v.RequiredPrefetchPixelDataBWChroma[i][j][k] * v.UrgentBurstFactorChromaPre[k];
}

// Tries one combination of prefetch mode, VStartupLimit and TWait, which prefetch_search sets
// beforehand. The order matters: the schedules yield the prefetch scaling ratios, these feed the
// cursor bandwidth and burst factors, and those feed the totals and the support flags.
void one_prefetch_attempt(display_mode_lib* lib, uint32_t i, uint32_t j) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  const double rb = v.ReturnBWPerState[i][0];

  for (uint32_t k = 0; k < n; ++k) {
    const double lt = line_time(v, k);
    const double sw = v.SwathWidthThisState[k];
    double transfer_flip_delay = 0;
    // Here t is the plane's read rate in bytes per microsecond and c the fill overhead as a
    // factor, so 5 percent gives 1.05. The delay includes TWait, so it has to be recomputed for
    // each attempt. Without XFC it stays 0.
    if (v.XFCEnabled[k]) {
      const double c = 1 + v.XFCFillBWOverhead / 100;
      const double t = v.VRatio[k] * sw * ceil_g(v.BytePerPixelInDETY[k], 1) / lt;
      transfer_flip_delay = 2 * v.XFCBusTransportTime + v.XFCTSlvVupdateOffset +
                            v.XFCTSlvVupdateWidth + v.XFCTSlvVreadyOffset + v.TimeCalc + v.TWait +
                            v.XFCSlvChunkSize / (c * t) + v.XFCXBUFLatencyTolerance / c;
    }

    dml21_pipe pipe;
    pipe.dppclk_mhz = v.RequiredDPPCLK[i][j][k];
    pipe.dispclk_mhz = v.RequiredDISPCLK[i][j];
    pipe.pixel_clock_mhz = v.PixelClock[k];
    pipe.dcfclk_deep_sleep_mhz = v.ProjectedDCFCLKDeepSleep;
    pipe.dpp_per_plane = v.NoOfDPP[i][j][k];
    pipe.scaler_enabled = v.ScalerEnabled[k];
    pipe.source_scan = static_cast<uint32_t>(v.SourceScan[k]);
    pipe.block_width_256_bytes_y = v.Read256BlockWidthY[k];
    pipe.block_height_256_bytes_y = v.Read256BlockHeightY[k];
    pipe.block_width_256_bytes_c = v.Read256BlockWidthC[k];
    pipe.block_height_256_bytes_c = v.Read256BlockHeightC[k];
    pipe.interlace = v.Interlace[k];
    pipe.number_of_cursors = v.NumberOfCursors[k];
    pipe.vblank = v.VTotal[k] - v.VActive[k];
    pipe.htotal = v.HTotal[k];

    dml21_prefetch_in in;
    in.dsc_delay = dml_to_u32(v.DSCDelayPerState[i][k]);
    in.percent_pixel_and_vm =
        v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData;
    in.percent_vm_only = v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly;
    in.dppclk_delay_subtotal = v.DPPCLKDelaySubtotal;
    in.dppclk_delay_scl = v.DPPCLKDelaySCL;
    in.dppclk_delay_scl_lb_only = v.DPPCLKDelaySCLLBOnly;
    in.dppclk_delay_cnvc_formatter = v.DPPCLKDelayCNVCFormater;
    in.dppclk_delay_cnvc_cursor = v.DPPCLKDelayCNVCCursor;
    in.dispclk_delay_subtotal = v.DISPCLKDelaySubtotal;
    // Dividing by the scaling ratio turns source pixels into output pixels: 1920 at an HRatio of 2
    // gives 960.
    in.scaler_recout_width = dml_to_u32(sw / v.HRatio[k]);
    in.output_format = v.OutputFormat[k];
    in.max_inter_dcn_tile_repeaters = v.MaxInterDCNTileRepeaters;
    // The common limit starts at the largest ceiling of all planes, so each plane is held to its
    // own. With a limit of 44, a plane whose ceiling is 40 starts at 40, and its value does not
    // change until the search goes below 40.
    in.vstartup = dml_to_u32(min2(v.VStartupLimit, v.MaxVStartupLinesPerPlane[k]));
    in.max_vstartup = dml_to_u32(v.MaxVStartupLinesPerPlane[k]);
    in.gpuvm_page_table_levels = v.GPUVMMaxPageTableLevels;
    in.gpuvm_enable = v.GPUVMEnable;
    in.hostvm = {v.HostVMEnable, v.HostVMMaxNonCachedPageTableLevels,
                 v.HostVMCachedPageTableLevels};
    in.dynamic_metadata_enable = v.DynamicMetadataEnable[k];
    in.dynamic_metadata_lines_before_active_required =
        static_cast<int32_t>(v.DynamicMetadataLinesBeforeActiveRequired[k]);
    in.dynamic_metadata_transmitted_bytes = v.DynamicMetadataTransmittedBytes[k];
    in.dcc_enable = v.DCCEnable[k];
    in.urgent_latency = v.UrgentLatency;
    in.urgent_extra_latency = v.ExtraLatency;
    in.tcalc = v.TimeCalc;
    in.pde_and_meta_pte_bytes_frame = dml_to_u32(v.PDEAndMetaPTEBytesPerFrame[k]);
    in.meta_row_byte = dml_to_u32(v.MetaRowBytes[k]);
    in.pixel_pte_bytes_per_row = dml_to_u32(v.DPTEBytesPerRow[k]);
    in.prefetch_source_lines_y = v.PrefetchLinesY[k];
    in.swath_width_y = dml_to_u32(sw);
    in.bytes_per_pixel_det_y = v.BytePerPixelInDETY[k];
    in.vinit_pre_fill_y = v.PrefillY[k];
    in.max_num_swath_y = v.MaxNumSwY[k];
    in.prefetch_source_lines_c = v.PrefetchLinesC[k];
    in.bytes_per_pixel_det_c = v.BytePerPixelInDETC[k];
    in.vinit_pre_fill_c = v.PrefillC[k];
    in.max_num_swath_c = v.MaxNumSwC[k];
    in.swath_height_y = v.SwathHeightYThisState[k];
    in.swath_height_c = v.SwathHeightCThisState[k];
    in.twait = v.TWait;
    in.transfer_flip_delay = transfer_flip_delay;
    in.progressive_to_interlace_unit_in_opp = v.ProgressiveToInterlaceUnitInOPP;

    // A schedule that fails at once writes nothing: the values of the
    // previous attempt stay.
    dml21_prefetch_out out = {};
    // Values stored per plane only, such as LineTimesForPrefetch, may stem from an earlier state
    // or combine choice, while those indexed by i and j belong to the current pair. A new output
    // field that the schedule may leave unwritten needs the same seeding and copying back.
    out.destination_lines_for_prefetch = v.LineTimesForPrefetch[k];
    out.prefetch_bandwidth = v.PrefetchBW[k];
    out.destination_lines_to_request_vm_in_vblank = v.LinesForMetaPTE[k];
    out.destination_lines_to_request_row_in_vblank = v.LinesForMetaAndDPTERow[k];
    out.vratio_prefetch_y = v.VRatioPreY[i][j][k];
    out.vratio_prefetch_c = v.VRatioPreC[i][j][k];
    out.required_prefetch_pix_data_bw_luma = v.RequiredPrefetchPixelDataBWLuma[i][j][k];
    out.required_prefetch_pix_data_bw_chroma = v.RequiredPrefetchPixelDataBWChroma[i][j][k];
    out.vstartup_required_when_not_enough_time_for_dynamic_metadata =
        dml_to_u32(v.VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[k]);
    out.tno_bw = v.Tno_bw[k];
    out.prefetch_vmrow_bw = v.PrefetchVMRowBW[k];
    out.vupdate_offset_pix = v.VUpdateOffsetPix[k];
    out.vupdate_width_pix = v.VUpdateWidthPix[k];
    out.vready_offset_pix = v.VReadyOffsetPix[k];

    // True means the schedule failed. Both support flags test this result below, so a plane cannot
    // pass on values retained from an earlier attempt.
    v.IsErrorResult[i][j][k] = dml21_calculate_prefetch_schedule(pipe, in, &out);

    v.LineTimesForPrefetch[k] = out.destination_lines_for_prefetch;
    v.PrefetchBW[k] = out.prefetch_bandwidth;
    v.LinesForMetaPTE[k] = out.destination_lines_to_request_vm_in_vblank;
    v.LinesForMetaAndDPTERow[k] = out.destination_lines_to_request_row_in_vblank;
    v.VRatioPreY[i][j][k] = out.vratio_prefetch_y;
    v.VRatioPreC[i][j][k] = out.vratio_prefetch_c;
    v.RequiredPrefetchPixelDataBWLuma[i][j][k] = out.required_prefetch_pix_data_bw_luma;
    v.RequiredPrefetchPixelDataBWChroma[i][j][k] = out.required_prefetch_pix_data_bw_chroma;
    v.VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[k] =
        out.vstartup_required_when_not_enough_time_for_dynamic_metadata;
    v.Tno_bw[k] = out.tno_bw;
    v.PrefetchVMRowBW[k] = out.prefetch_vmrow_bw;
    v.VUpdateOffsetPix[k] = out.vupdate_offset_pix;
    v.VUpdateWidthPix[k] = out.vupdate_width_pix;
    v.VReadyOffsetPix[k] = out.vready_offset_pix;
  }

  for (uint32_t k = 0; k < n; ++k) {
    const double lt = line_time(v, k);
    if (v.NumberOfCursors[k] == 0) {
      v.cursor_bw[k] = 0;
      v.CursorBWPre[k] = 0;
    } else {
      // The count is at least 1 here, so the subtraction cannot wrap. The index stops at 1: counts
      // of 2 and 3 both select entry 1.
      const uint32_t last = v.NumberOfCursors[k] > 2 ? 1 : v.NumberOfCursors[k] - 1;
      const double bytes = v.CursorWidth[k][last] * static_cast<double>(v.CursorBPP[k][last]) / 8;
      v.cursor_bw[k] = bytes / lt * v.VRatio[k];
      // Uses the prefetch ratio just produced by the schedule, which is why this loop has to
      // follow the scheduling loop.
      v.CursorBWPre[k] = bytes / lt * v.VRatioPreY[i][j][k];
    }
    const uint32_t cursor_bpp =
        v.CursorBPP[k][0] > v.CursorBPP[k][1] ? v.CursorBPP[k][0] : v.CursorBPP[k][1];
    dml21_calculate_urgent_burst_factor(
        v.DETBufferSizeInKByte, v.SwathHeightYThisState[k], v.SwathHeightCThisState[k],
        dml_to_u32(v.SwathWidthThisState[k]), lt, v.UrgentLatency, v.CursorBufferSize,
        v.CursorWidth[k][0] + v.CursorWidth[k][1], cursor_bpp, v.VRatio[k], v.VRatioPreY[i][j][k],
        v.VRatioPreC[i][j][k], v.BytePerPixelInDETY[k], v.BytePerPixelInDETC[k],
        &v.UrgentBurstFactorCursor[k], &v.UrgentBurstFactorCursorPre[k],
        &v.UrgentBurstFactorLuma[k], &v.UrgentBurstFactorLumaPre[k],
        &v.UrgentBurstFactorChroma[k], &v.UrgentBurstFactorChromaPre[k],
        &v.NotEnoughUrgentLatencyHiding, &v.NotEnoughUrgentLatencyHidingPre);
    // Neutralises the factors after the call rather than skipping it, so the two latency-hiding
    // flags are still set and still count in the support checks.
    if (!v.UseUrgentBurstBandwidth) {
      v.UrgentBurstFactorCursor[k] = 1;
      v.UrgentBurstFactorCursorPre[k] = 1;
      v.UrgentBurstFactorLuma[k] = 1;
      v.UrgentBurstFactorLumaPre[k] = 1;
      v.UrgentBurstFactorChroma[k] = 1;
      v.UrgentBurstFactorChromaPre[k] = 1;
    }
  }

  v.MaximumReadBandwidthWithoutPrefetch = 0;
  v.MaximumReadBandwidthWithPrefetch = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // The row traffic is part of the active load. For the prefetch total each plane counts its
    // heaviest phase: 500 for page-table and row fetches, 3000 active and 4200 prefetch contribute
    // 4200. As the active load is among the candidates, this total is never below the one without
    // prefetch.
    const double a = active_bw(v, k) + v.meta_row_bw[k] + v.dpte_row_bw[k];
    v.MaximumReadBandwidthWithoutPrefetch += a;
    v.MaximumReadBandwidthWithPrefetch +=
        max2(max2(v.PrefetchVMRowBW[k], a), prefetch_bw(v, i, j, k));
  }

  v.BandwidthWithoutPrefetchSupported[i][0] =
      v.MaximumReadBandwidthWithoutPrefetch <= rb && !v.NotEnoughUrgentLatencyHiding;
  // Prefetch needs enough bandwidth and enough latency hiding in both phases. The loop below can
  // only withdraw this result, not grant it.
  v.PrefetchSupported[i][j] = v.MaximumReadBandwidthWithPrefetch <= rb &&
                              !v.NotEnoughUrgentLatencyHiding &&
                              !v.NotEnoughUrgentLatencyHidingPre;
  v.VRatioInPrefetchSupported[i][j] = true;
  v.AnyLinesForVMOrRowTooLarge = false;
  for (uint32_t k = 0; k < n; ++k) {
    // Each plane needs at least 2 lines of prefetch, fewer than 32 lines for the page-table
    // request and fewer than 16 for the row request. One plane outside these bounds rejects the
    // whole attempt.
    if (v.LineTimesForPrefetch[k] < 2 || v.LinesForMetaPTE[k] >= 32 ||
        v.LinesForMetaAndDPTERow[k] >= 16 || v.IsErrorResult[i][j][k])
      v.PrefetchSupported[i][j] = false;
    if (v.VRatioPreY[i][j][k] > 4 || v.VRatioPreC[i][j][k] > 4 || v.IsErrorResult[i][j][k])
      v.VRatioInPrefetchSupported[i][j] = false;
    // Recorded separately because it steers prefetch_search: it is the one failure that makes the
    // search lower VSTARTUP instead of moving to the next mode.
    if (v.LinesForMetaAndDPTERow[k] >= 16 || v.LinesForMetaPTE[k] >= 32)
      v.AnyLinesForVMOrRowTooLarge = true;
  }
}

// Searches modes from the minimum upwards and, within a mode, VSTARTUP from the maximum downwards,
// stopping at the first attempt that passes both support checks. The body runs at least once.
// Afterwards PrefetchMode and the plane results describe the last attempt, whereas
// NextPrefetchMode may already have moved on.
void prefetch_search(display_mode_lib* lib, uint32_t i, uint32_t j) {
  dml_vba_vars& v = lib->vba;
  v.NextPrefetchMode = v.MinPrefetchMode;
  v.NextMaxVStartup = v.MaximumMaxVStartup;
  do {
    v.PrefetchMode[i][j] = v.NextPrefetchMode;
    v.VStartupLimit = v.NextMaxVStartup;
    // The wait time depends on the mode, so it has to be set before the attempt that reads it.
    v.TWait = dml21_calculate_t_wait(v.PrefetchMode[i][j], v.DRAMClockChangeLatency,
                                     v.UrgentLatency, v.SREnterPlusExitTime);
    one_prefetch_attempt(lib, i, j);
    // Moves to the next mode when a smaller VSTARTUP is not called for or the limit has come down
    // to 13. Starting from 44 with line counts that stay too large, a mode is tried at 44, 43 and
    // so on to 13, and the next mode begins again at 44.
    if (v.NumberOfActivePlanes == 0 || v.VStartupLimit <= 13 || !v.AnyLinesForVMOrRowTooLarge) {
      v.NextPrefetchMode += 1;
      v.NextMaxVStartup = v.MaximumMaxVStartup;
    } else {
      v.NextMaxVStartup -= 1;
    }
  } while (!((v.PrefetchSupported[i][j] && v.VRatioInPrefetchSupported[i][j]) ||
             (v.NextMaxVStartup == v.MaximumMaxVStartup &&
              v.NextPrefetchMode > v.MaxPrefetchMode)));
}

// Checks whether page tables and rows can be refetched for a flip on top of normal reading. It
// relies on the bandwidths left by the last prefetch attempt, so a state whose prefetch failed is
// rejected at once, and the other flip fields keep their former values.
void immediate_flip(display_mode_lib* lib, uint32_t i, uint32_t j) {
  dml_vba_vars& v = lib->vba;
  const uint32_t n = v.NumberOfActivePlanes;
  const double rb = v.ReturnBWPerState[i][0];
  if (!(v.PrefetchSupported[i][j] && v.VRatioInPrefetchSupported[i][j])) {
    v.ImmediateFlipSupportedForState[i][j] = false;
    return;
  }
  // What remains after each plane takes the larger of its active and prefetch demand. This and the
  // byte total must cover all planes before the next loop, since each flip schedule receives both
  // totals.
  v.BandwidthAvailableForImmediateFlip = rb;
  for (uint32_t k = 0; k < n; ++k)
    v.BandwidthAvailableForImmediateFlip -= max2(active_bw(v, k), prefetch_bw(v, i, j, k));
  v.TotImmediateFlipBytes = 0;
  for (uint32_t k = 0; k < n; ++k)
    v.TotImmediateFlipBytes = dml_to_u32(v.TotImmediateFlipBytes + v.PDEAndMetaPTEBytesPerFrame[k] +
                                         v.MetaRowBytes[k] + v.DPTEBytesPerRow[k]);

  v.total_dcn_read_bw_with_flip = 0;
  bool all_pipes = true;
  for (uint32_t k = 0; k < n; ++k) {
    double vm_lines;
    double row_lines;
    dml21_calculate_flip_schedule(
        v.HostVMEnable, v.GPUVMMaxPageTableLevels,
        v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
        v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly, v.ExtraLatency,
        v.UrgentLatency, v.HostVMMaxNonCachedPageTableLevels, v.HostVMCachedPageTableLevels,
        v.GPUVMEnable, v.PDEAndMetaPTEBytesPerFrame[k], v.MetaRowBytes[k], v.DPTEBytesPerRow[k],
        v.BandwidthAvailableForImmediateFlip, v.TotImmediateFlipBytes, v.SourcePixelFormat[k],
        line_time(v, k), v.VRatio[k], v.Tno_bw[k], v.DCCEnable[k], v.dpte_row_height[k],
        v.meta_row_height[k], v.dpte_row_height_chroma[k], v.meta_row_height_chroma[k],
        &vm_lines, &row_lines, &v.final_flip_bw[k], &v.ImmediateFlipSupportedForPipe[k]);
    // Flip traffic can coincide with either phase, so it is added to both before taking the
    // maximum. With 400 for the flip, 3000 active and 4200 prefetch, the plane counts 4600, unless
    // its page-table and row prefetch needs more.
    v.total_dcn_read_bw_with_flip +=
        max2(max2(v.PrefetchVMRowBW[k], v.final_flip_bw[k] + active_bw(v, k)),
             v.final_flip_bw[k] + prefetch_bw(v, i, j, k));
    if (!v.ImmediateFlipSupportedForPipe[k]) all_pipes = false;
  }
  // Both conditions are needed: the total may fit the return bandwidth while a single plane still
  // cannot complete its flip schedule.
  v.ImmediateFlipSupportedForState[i][j] = v.total_dcn_read_bw_with_flip <= rb && all_pipes;
}

// Collects the inputs for the watermark calculation and stores its DRAM clock-change verdict for
// this state and combine choice. It has to follow prefetch_search, whose final mode it passes on;
// if no mode passed, that is the last one tried.
void dram_clock_change(display_mode_lib* lib, uint32_t i, uint32_t j) {
  dml_vba_vars& v = lib->vba;
  // Takes the largest of the three traffic types, so the value covers the worst case.
  v.UrgentOutOfOrderReturnPerChannel =
      max2(max2(v.UrgentOutOfOrderReturnPerChannelPixelDataOnly,
                v.UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData),
           v.UrgentOutOfOrderReturnPerChannelVMDataOnly);
  dml21_watermark_in in;
  in.prefetch_mode = v.PrefetchMode[i][j];
  in.num_planes = v.NumberOfActivePlanes;
  in.max_line_buffer_lines = v.MaxLineBufferLines;
  in.line_buffer_size = v.LineBufferSize;
  in.dpp_output_buffer_pixels = v.DPPOutputBufferPixels;
  in.det_buffer_size_kbytes = v.DETBufferSizeInKByte;
  in.writeback_interface_luma_buffer_size = v.WritebackInterfaceLumaBufferSize;
  in.writeback_interface_chroma_buffer_size = v.WritebackInterfaceChromaBufferSize;
  in.urgent_latency = v.UrgentLatency;
  in.urgent_extra_latency = v.ExtraLatency;
  in.writeback_latency = v.WritebackLatency;
  in.writeback_chunk_size_kbytes = v.WritebackChunkSize;
  in.socclk = v.SOCCLKPerState[i];
  in.dram_clock_change_latency = v.DRAMClockChangeLatency;
  in.sr_exit_time = v.SRExitTime;
  in.sr_enter_plus_exit_time = v.SREnterPlusExitTime;
  in.dcfclk_deep_sleep = v.ProjectedDCFCLKDeepSleep;
  in.dpp_per_plane = v.NoOfDPPThisState;
  in.dcc_enable = v.DCCEnable;
  in.swath_height_y = v.SwathHeightYThisState;
  in.read_bandwidth_luma = v.ReadBandwidthLuma;
  in.swath_height_c = v.SwathHeightCThisState;
  in.read_bandwidth_chroma = v.ReadBandwidthChroma;
  in.lb_bit_per_pixel = v.LBBitPerPixel;
  in.swath_width_y = v.SwathWidthThisState;
  in.hratio = v.HRatio;
  in.vtaps = v.vtaps;
  in.vtaps_chroma = v.VTAPsChroma;
  in.vratio = v.VRatio;
  in.htotal = v.HTotal;
  in.pixel_clock = v.PixelClock;
  in.blending_and_timing = v.BlendingAndTiming;
  in.bytes_per_pixel_det_y = v.BytePerPixelInDETY;
  in.bytes_per_pixel_det_c = v.BytePerPixelInDETC;
  in.writeback_enable = v.WritebackEnable;
  in.writeback_pixel_format = v.WritebackPixelFormat;
  in.writeback_destination_width = v.WritebackDestinationWidth;
  in.writeback_destination_height = v.WritebackDestinationHeight;
  in.writeback_source_height = v.WritebackSourceHeight;
  dml21_watermark_out out;
  dml21_calculate_watermarks_and_dram_change_support(lib, in, &out);
  v.DRAMClockChangeSupport[i][j] = out.dram_clock_change_support;
}

}  // namespace

// Runs the stages for states 0 to top inclusive, each with both combine choices, so top = 2 means
// six passes. The stages communicate through shared fields of vba, which makes their order part of
// the design and rules out running passes in parallel on one library object.
void ms_prefetch_flip_and_dram(display_mode_lib* mode_lib, uint32_t top) {
  dml_vba_vars& v = mode_lib->vba;
  // The worst of the three latencies is used throughout. It does not depend on state, so it is set
  // once before the loops.
  v.UrgentLatency = max2(max2(v.UrgentLatencyPixelDataOnly, v.UrgentLatencyPixelMixedWithVMData),
                         v.UrgentLatencyVMDataOnly);
  v.PrefetchModePolicyInvalid = dml_calculate_min_and_max_prefetch_mode(
      v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank, &v.MinPrefetchMode, &v.MaxPrefetchMode);

  for (uint32_t i = 0; i <= top; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      swaths_and_det(v, i, j);
      // Needs the swath widths, DPP counts and clocks from swaths_and_det, and must precede
      // latencies_and_vstartup_limits, which divides by the resulting clock.
      dml21_calculate_dcfclk_deep_sleep(
          mode_lib, v.NumberOfActivePlanes, v.BytePerPixelInDETY, v.BytePerPixelInDETC, v.VRatio,
          v.SwathWidthThisState, v.NoOfDPPThisState, v.HRatio, v.PixelClock, v.PSCL_FACTOR,
          v.PSCL_FACTOR_CHROMA, v.RequiredDPPCLKThisState, &v.ProjectedDCFCLKDeepSleep);
      rows_and_prefetch_lines(mode_lib, i, j);
      latencies_and_vstartup_limits(v, i, j);
      prefetch_search(mode_lib, i, j);
      immediate_flip(mode_lib, i, j);
      dram_clock_change(mode_lib, i, j);
    }
  }
}

}  // namespace dml21
}  // namespace orv
