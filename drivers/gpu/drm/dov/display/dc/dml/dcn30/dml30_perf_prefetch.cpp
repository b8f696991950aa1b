// DCN 3.0 and 3.1 performance calculation, third stage: the search for the
// smallest VStartup at which every plane's prefetch schedule fits, the total
// read bandwidth (with and without urgent bursts) stays within the return
// bandwidth, urgent latency is hidden and, when a pipe asks for it, an
// immediate flip fits too.  It leaves the prefetch schedule, VStartup,
// VUpdate and VReady of every plane, the burst factors, the flip schedule
// and the bandwidth fractions of the last VStartup tried.  DCN 3.1 then
// sizes the compressed buffer of the configuration.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
uint32_t to_count(double x) { return static_cast<uint32_t>(dcn_bw_trunc_i32(x)); }

uint32_t plane_count(const dml_vba_vars& v) {
  return v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
}

bool has_chroma(int32_t format) {
  return format == 3 || format == 4 || format == 5 || format == 10;
}

double line_time(const dml_vba_vars& v, uint32_t k) { return v.HTotal[k] / v.PixelClock[k]; }

// The timing master of plane k, inside the plane arrays.
uint32_t master_of(const dml_vba_vars& v, uint32_t k) {
  const uint32_t j = v.BlendingAndTiming[k];
  return j < DML_MAX_PLANES ? j : k;
}

uint32_t prefetch_mode(const dml_vba_vars& v) {
  const uint32_t vl = v.VoltageLevel < DML_MAX_STATES ? v.VoltageLevel : DML_MAX_STATES - 1;
  const uint32_t var = v.maxMpcComb > 1 ? 1 : v.maxMpcComb;
  return v.PrefetchMode[vl][var];
}

// The last VStartup the search tries.  A plane's largest VStartup lies in
// its vertical blank; a larger value is a blank shorter than the writeback
// delay, wrapped around, and would keep the search going for billions of
// passes, so the search stops at the longest blank instead.
uint32_t search_limit(const dml_vba_vars& v, uint32_t n) {
  uint32_t longest_blank = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t blank = v.VTotal[k] > v.VActive[k] ? v.VTotal[k] - v.VActive[k] : 0;
    if (blank > longest_blank) longest_blank = blank;
  }
  return v.MaximumMaxVStartupLines < longest_blank ? v.MaximumMaxVStartupLines : longest_blank;
}

// The DCN 3.1 host VM inefficiency factor: 1 unless both VMs are on; a
// factor the pipe-bandwidth stage has not set (0) also counts as 1, so that
// no VM fetch is sized as free.
double hostvm_factor(const dml_vba_vars& v) {
  if (!(v.GPUVMEnable && v.HostVMEnable) || !(v.HostVMInefficiencyFactor > 0)) return 1;
  return v.HostVMInefficiencyFactor;
}

// The schedule's inputs of plane k at the current VStartup.
void fill_schedule_inputs(const dml_vba_vars& v, bool dcn31, uint32_t k, double twait,
                          dml_prefetch_pipe& pipe, dml30_prefetch_args& a) {
  pipe = dml_prefetch_pipe{};
  pipe.DPPCLK = v.DPPCLK[k];
  pipe.DISPCLK = v.DISPCLK;
  pipe.PixelClock = v.PixelClock[k];
  pipe.DCFCLKDeepSleep = v.DCFCLKDeepSleep;
  pipe.DPPPerPlane = v.DPPPerPlane[k];
  pipe.ScalerEnabled = v.ScalerEnabled[k];
  pipe.SourceScan = v.SourceScan[k];
  pipe.BlockWidth256BytesY = v.BlockWidth256BytesY[k];
  pipe.BlockHeight256BytesY = v.BlockHeight256BytesY[k];
  pipe.BlockWidth256BytesC = v.BlockWidth256BytesC[k];
  pipe.BlockHeight256BytesC = v.BlockHeight256BytesC[k];
  pipe.InterlaceEnable = v.Interlace[k];
  pipe.NumberOfCursors = v.NumberOfCursors[k];
  pipe.VBlank = v.VTotal[k] - v.VActive[k];
  pipe.HTotal = v.HTotal[k];
  pipe.DCCEnable = v.DCCEnable[k];
  if (dcn31) {
    // DCN 3.1 counts only the 2:1 and 4:1 codes as ODM combine.
    pipe.ODMCombineEnabled = v.ODMCombineEnabled[k] == 1 || v.ODMCombineEnabled[k] == 2;
    pipe.SourcePixelFormat = v.SourcePixelFormat[k];
    pipe.BytePerPixelY = static_cast<int32_t>(v.BytePerPixelY[k]);
    pipe.BytePerPixelC = static_cast<int32_t>(v.BytePerPixelC[k]);
    pipe.ProgressiveToInterlaceUnitInOPP = v.ProgressiveToInterlaceUnitInOPP;
  } else {
    pipe.ODMCombineEnabled = v.ODMCombineEnabled[k] != 0;
  }

  a = dml30_prefetch_args{};
  a.dsc_delay = v.DSCDelay[k];
  a.pct_ideal_bw_after_urgent_pixel_and_vm =
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData;
  a.pct_ideal_bw_after_urgent_vm_only =
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly;
  a.hostvm_inefficiency_factor = hostvm_factor(v);
  a.dppclk_delay_subtotal_plus_cnvc_formatter = v.DPPCLKDelaySubtotal + v.DPPCLKDelayCNVCFormater;
  a.dppclk_delay_scl = v.DPPCLKDelaySCL;
  a.dppclk_delay_scl_lb_only = v.DPPCLKDelaySCLLBOnly;
  a.dppclk_delay_cnvc_cursor = v.DPPCLKDelayCNVCCursor;
  a.dispclk_delay_subtotal = v.DISPCLKDelaySubtotal;
  a.dpp_recout_width = to_count(v.SwathWidthY[k] / v.HRatio[k]);
  a.output_format = v.OutputFormat[k];
  a.max_inter_dcn_tile_repeaters = v.MaxInterDCNTileRepeaters;
  a.vstartup = to_count(min2(v.VStartupLines, v.MaxVStartupLines[k]));
  a.max_vstartup = v.MaxVStartupLines[k];
  a.gpuvm_page_table_levels = v.GPUVMMaxPageTableLevels;
  a.gpuvm_enable = v.GPUVMEnable;
  a.hostvm_enable = v.HostVMEnable;
  a.hostvm_max_non_cached_page_table_levels = v.HostVMMaxNonCachedPageTableLevels;
  a.hostvm_min_page_size = v.HostVMMinPageSize;
  a.dynamic_metadata_enable = v.DynamicMetadataEnable[k];
  a.dynamic_metadata_vm_enabled = v.DynamicMetadataVMEnabled;
  a.dynamic_metadata_lines_before_active_required = v.DynamicMetadataLinesBeforeActiveRequired[k];
  a.dynamic_metadata_transmitted_bytes = v.DynamicMetadataTransmittedBytes[k];
  a.urgent_latency = v.UrgentLatency;
  a.urgent_extra_latency = v.UrgentExtraLatency;
  a.tcalc = v.TCalc;
  a.pde_and_meta_pte_bytes_frame = to_count(v.PDEAndMetaPTEBytesFrame[k]);
  a.meta_row_byte = to_count(v.MetaRowByte[k]);
  a.pixel_pte_bytes_per_row = to_count(v.PixelPTEBytesPerRow[k]);
  a.prefetch_source_lines_y = v.PrefetchSourceLinesY[k];
  a.swath_width_y = to_count(v.SwathWidthY[k]);
  a.bytes_per_pixel_y = v.BytePerPixelY[k];
  a.vinit_pre_fill_y = v.VInitPreFillY[k];
  a.max_num_swath_y = v.MaxNumSwathY[k];
  a.prefetch_source_lines_c = v.PrefetchSourceLinesC[k];
  a.swath_width_c = to_count(v.SwathWidthC[k]);
  a.bytes_per_pixel_c = v.BytePerPixelC[k];
  a.vinit_pre_fill_c = v.VInitPreFillC[k];
  a.max_num_swath_c = v.MaxNumSwathC[k];
  a.swath_width_ub_y = v.SwathWidthLumaUB[k];
  a.swath_width_ub_c = v.SwathWidthChromaUB[k];
  a.swath_height_y = v.SwathHeightY[k];
  a.swath_height_c = v.SwathHeightC[k];
  a.twait = twait;
  a.progressive_to_interlace_unit_in_opp = v.ProgressiveToInterlaceUnitInOPP;
}

// The VStartup limit a DCN 3.0 plane hands its timing master when the
// master has none of its own yet (the master then keeps it).
void hand_master_vstartup_limit(dml_vba_vars& v, uint32_t k) {
  const uint32_t j = master_of(v, k);
  if (j != k && v.MaxVStartupLines[j] == 0) v.MaxVStartupLines[j] = v.MaxVStartupLines[k];
}

void schedule_plane(display_mode_lib* mode_lib, bool dcn31, uint32_t k, double twait) {
  dml_vba_vars& v = mode_lib->vba;
  dml_prefetch_pipe pipe;
  dml30_prefetch_args a;
  fill_schedule_inputs(v, dcn31, k, twait, pipe, a);

  dml30_prefetch_out out{};
  v.ErrorResult[k] = dcn31 ? dml31_calculate_prefetch_schedule(mode_lib, pipe, a, &out)
                           : dml30_calculate_prefetch_schedule(mode_lib, pipe, a, &out);
  v.DSTXAfterScaler[k] = out.dst_x_after_scaler;
  v.DSTYAfterScaler[k] = out.dst_y_after_scaler;
  v.DestinationLinesForPrefetch[k] = out.destination_lines_for_prefetch;
  v.PrefetchBandwidth[k] = out.prefetch_bandwidth;
  v.DestinationLinesToRequestVMInVBlank[k] = out.destination_lines_to_request_vm_in_vblank;
  v.DestinationLinesToRequestRowInVBlank[k] = out.destination_lines_to_request_row_in_vblank;
  v.VRatioPrefetchY[k] = out.vratio_prefetch_y;
  v.VRatioPrefetchC[k] = out.vratio_prefetch_c;
  v.RequiredPrefetchPixDataBWLuma[k] = out.required_prefetch_pix_data_bw_luma;
  v.RequiredPrefetchPixDataBWChroma[k] = out.required_prefetch_pix_data_bw_chroma;
  v.NotEnoughTimeForDynamicMetadata[k] = out.not_enough_time_for_dynamic_metadata;
  v.Tno_bw[k] = out.tno_bw;
  v.prefetch_vmrow_bw[k] = out.prefetch_vmrow_bw;
  v.Tdmdl_vm[k] = out.tdmdl_vm;
  v.Tdmdl[k] = out.tdmdl;

  if (dcn31) {
    // The DCN 3.1 schedule places VUpdate and VReady itself, on the
    // plane's own timing values.
    v.TSetup[k] = out.tsetup;
    v.VUpdateOffsetPix[k] = out.vupdate_offset_pix;
    v.VUpdateWidthPix[k] = out.vupdate_width_pix;
    v.VReadyOffsetPix[k] = out.vready_offset_pix;
    v.VStartup[k] = to_count(min2(v.VStartupLines, v.MaxVStartupLines[k]));
    return;
  }

  // VUpdate and VReady in pixels of the timing master's clock and line, with
  // this plane's own DPPCLK.
  const uint32_t j = master_of(v, k);
  const double repeater_delay = v.MaxInterDCNTileRepeaters * (2 / v.DPPCLK[k] + 3 / v.DISPCLK);
  v.VUpdateWidthPix[k] =
      (14 / v.DCFCLKDeepSleep + 12 / v.DPPCLK[k] + repeater_delay) * v.PixelClock[j];
  v.VReadyOffsetPix[k] =
      max2(150 / v.DPPCLK[k], repeater_delay + 20 / v.DCFCLKDeepSleep + 10 / v.DPPCLK[k]) *
      v.PixelClock[j];
  v.VUpdateOffsetPix[k] = to_count(ceil_g(v.HTotal[j] / 4.0, 1));

  hand_master_vstartup_limit(v, k);
  v.VStartup[k] = to_count(min2(v.VStartupLines, v.MaxVStartupLines[j]));
}

// Sums of one pass over the planes.
struct pass_sums {
  double with_burst = 0;
  double without_burst = 0;
  bool short_prefetch = false;
  bool steep_prefetch = false;
};

// Prefetch bandwidth of plane k with its urgent bursts.
double prefetch_burst_bw(const dml_vba_vars& v, uint32_t k) {
  return v.DPPPerPlane[k] *
             (v.RequiredPrefetchPixDataBWLuma[k] * v.UrgentBurstFactorLumaPre[k] +
              v.RequiredPrefetchPixDataBWChroma[k] * v.UrgentBurstFactorChromaPre[k]) +
         v.cursor_bw_pre[k] * v.UrgentBurstFactorCursorPre[k];
}

pass_sums bandwidth_of_pass(dml_vba_vars& v, uint32_t n) {
  pass_sums s;
  v.NotEnoughUrgentLatencyHiding = false;
  v.NotEnoughUrgentLatencyHidingPre = false;
  for (uint32_t k = 0; k < n; ++k) {
    const double lt = line_time(v, k);
    const double d = v.DPPPerPlane[k];
    // Only cursor 0's size counts, once per cursor.
    const double cursor_line =
        static_cast<double>(v.NumberOfCursors[k]) * v.CursorWidth[k][0] * v.CursorBPP[k][0];
    v.cursor_bw[k] = cursor_line / 8 / lt * v.VRatio[k];
    v.cursor_bw_pre[k] = cursor_line / 8 / lt * v.VRatioPrefetchY[k];

    // The burst function has one vertical ratio, which it applies to the
    // chroma DET as well.
    bool not_hiding = false;
    dml30_calculate_urgent_burst_factor(
        v.SwathWidthLumaUB[k], v.SwathWidthChromaUB[k], v.SwathHeightY[k], v.SwathHeightC[k], lt,
        v.UrgentLatency, v.CursorBufferSize, v.CursorWidth[k][0], v.CursorBPP[k][0], v.VRatio[k],
        v.BytePerPixelDETY[k], v.BytePerPixelDETC[k], v.DETBufferSizeY[k], v.DETBufferSizeC[k],
        &v.UrgentBurstFactorCursor[k], &v.UrgentBurstFactorLuma[k], &v.UrgentBurstFactorChroma[k],
        &not_hiding);
    v.NoUrgentLatencyHiding[k] = not_hiding;
    not_hiding = false;
    dml30_calculate_urgent_burst_factor(
        v.SwathWidthLumaUB[k], v.SwathWidthChromaUB[k], v.SwathHeightY[k], v.SwathHeightC[k], lt,
        v.UrgentLatency, v.CursorBufferSize, v.CursorWidth[k][0], v.CursorBPP[k][0],
        v.VRatioPrefetchY[k], v.BytePerPixelDETY[k], v.BytePerPixelDETC[k], v.DETBufferSizeY[k],
        v.DETBufferSizeC[k], &v.UrgentBurstFactorCursorPre[k], &v.UrgentBurstFactorLumaPre[k],
        &v.UrgentBurstFactorChromaPre[k], &not_hiding);
    v.NoUrgentLatencyHidingPre[k] = not_hiding;

    const double rows = d * (v.meta_row_bw[k] + v.dpte_row_bw[k]);
    s.with_burst += max2(
        max2(d * v.prefetch_vmrow_bw[k],
             rows + v.cursor_bw[k] * v.UrgentBurstFactorCursor[k] +
                 v.ReadBandwidthPlaneChroma[k] * v.UrgentBurstFactorChroma[k] +
                 v.ReadBandwidthPlaneLuma[k] * v.UrgentBurstFactorLuma[k]),
        prefetch_burst_bw(v, k));
    s.without_burst += max2(
        max2(d * v.prefetch_vmrow_bw[k],
             rows + v.cursor_bw[k] + v.ReadBandwidthPlaneLuma[k] + v.ReadBandwidthPlaneChroma[k]),
        d * (v.RequiredPrefetchPixDataBWLuma[k] + v.RequiredPrefetchPixDataBWChroma[k]) +
            v.cursor_bw_pre[k]);

    if (v.DestinationLinesForPrefetch[k] < 2) s.short_prefetch = true;
    if (static_cast<float>(v.VRatioPrefetchY[k]) > 4 ||
        static_cast<float>(v.VRatioPrefetchC[k]) > 4)
      s.steep_prefetch = true;
    if (v.NoUrgentLatencyHiding[k]) v.NotEnoughUrgentLatencyHiding = true;
    if (v.NoUrgentLatencyHidingPre[k]) v.NotEnoughUrgentLatencyHidingPre = true;
  }
  return s;
}

// Whether an immediate flip fits on top of the prefetch; fills every
// plane's flip schedule and the totals with flip.
void immediate_flip(display_mode_lib* mode_lib, bool dcn31, uint32_t n, const pass_sums& s) {
  dml_vba_vars& v = mode_lib->vba;
  v.BandwidthAvailableForImmediateFlip = v.ReturnBW;
  for (uint32_t k = 0; k < n; ++k)
    v.BandwidthAvailableForImmediateFlip -=
        max2(v.ReadBandwidthPlaneLuma[k] * v.UrgentBurstFactorLuma[k] +
                 v.ReadBandwidthPlaneChroma[k] * v.UrgentBurstFactorChroma[k] +
                 v.cursor_bw[k] * v.UrgentBurstFactorCursor[k],
             prefetch_burst_bw(v, k));

  // Every DPP of a plane fetches its page-table and row bytes.
  v.TotImmediateFlipBytes = 0;
  for (uint32_t k = 0; k < n; ++k)
    v.TotImmediateFlipBytes = to_count(
        v.TotImmediateFlipBytes + v.DPPPerPlane[k] * (v.PDEAndMetaPTEBytesFrame[k] +
                                                      v.MetaRowByte[k] + v.PixelPTEBytesPerRow[k]));
  v.TotalImmediateFlipBytes = v.TotImmediateFlipBytes;

  for (uint32_t k = 0; k < n; ++k) {
    if (dcn31) {
      dml31_calculate_flip_schedule(mode_lib, k, hostvm_factor(v), v.UrgentExtraLatency,
                                    v.UrgentLatency, v.PDEAndMetaPTEBytesFrame[k],
                                    v.MetaRowByte[k], v.PixelPTEBytesPerRow[k]);
      continue;
    }
    dml30_calculate_flip_schedule(
        mode_lib, v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
        v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly,
        v.UrgentExtraLatency, v.UrgentLatency, v.GPUVMMaxPageTableLevels, v.HostVMEnable,
        v.HostVMMaxNonCachedPageTableLevels, v.GPUVMEnable, v.HostVMMinPageSize,
        v.PDEAndMetaPTEBytesFrame[k], v.MetaRowByte[k], v.PixelPTEBytesPerRow[k],
        v.BandwidthAvailableForImmediateFlip, v.TotImmediateFlipBytes, v.SourcePixelFormat[k],
        line_time(v, k), v.VRatio[k], v.VRatioChroma[k], v.Tno_bw[k], v.DCCEnable[k],
        v.dpte_row_height[k], v.meta_row_height[k], v.dpte_row_height_chroma[k],
        v.meta_row_height_chroma[k], &v.DestinationLinesToRequestVMInImmediateFlip[k],
        &v.DestinationLinesToRequestRowInImmediateFlip[k], &v.final_flip_bw[k],
        &v.ImmediateFlipSupportedForPipe[k]);
  }

  v.total_dcn_read_bw_with_flip = 0;
  v.total_dcn_read_bw_with_flip_no_urgent_burst = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double d = v.DPPPerPlane[k];
    v.total_dcn_read_bw_with_flip +=
        max2(max2(d * v.prefetch_vmrow_bw[k],
                  d * v.final_flip_bw[k] + v.ReadBandwidthLuma[k] * v.UrgentBurstFactorLuma[k] +
                      v.ReadBandwidthChroma[k] * v.UrgentBurstFactorChroma[k] +
                      v.cursor_bw[k] * v.UrgentBurstFactorCursor[k]),
             d * (v.final_flip_bw[k] +
                  v.RequiredPrefetchPixDataBWLuma[k] * v.UrgentBurstFactorLumaPre[k] +
                  v.RequiredPrefetchPixDataBWChroma[k] * v.UrgentBurstFactorChromaPre[k]) +
                 v.cursor_bw_pre[k] * v.UrgentBurstFactorCursorPre[k]);
    v.total_dcn_read_bw_with_flip_no_urgent_burst +=
        max2(max2(d * v.prefetch_vmrow_bw[k], d * v.final_flip_bw[k] +
                                                  v.ReadBandwidthPlaneLuma[k] +
                                                  v.ReadBandwidthPlaneChroma[k] + v.cursor_bw[k]),
             d * (v.final_flip_bw[k] + v.RequiredPrefetchPixDataBWLuma[k] +
                  v.RequiredPrefetchPixDataBWChroma[k]) +
                 v.cursor_bw_pre[k]);
  }

  v.ImmediateFlipSupported = true;
  v.FractionOfUrgentBandwidthImmediateFlip =
      n == 0 ? 0 : v.total_dcn_read_bw_with_flip_no_urgent_burst / v.ReturnBW;
  if (v.ReturnBW < v.total_dcn_read_bw_with_flip) {
    v.ImmediateFlipSupported = false;
    v.total_dcn_read_bw_with_flip = s.with_burst;
  }
  for (uint32_t k = 0; k < n; ++k)
    if (!v.ImmediateFlipSupportedForPipe[k]) v.ImmediateFlipSupported = false;
}

// One pass of the search at the current VStartup.
// The wait before prefetch of the search's prefetch mode.
double search_wait(const dml_vba_vars& v, bool dcn31, uint32_t mode) {
  const double dram_latency = dcn31 ? v.DRAMClockChangeLatency : v.FinalDRAMClockChangeLatency;
  return dml30_calculate_t_wait(mode, dram_latency, v.UrgentLatency, v.SREnterPlusExitTime);
}

void search_pass(display_mode_lib* mode_lib, bool dcn31, uint32_t n, uint32_t mode) {
  dml_vba_vars& v = mode_lib->vba;
  const double twait = search_wait(v, dcn31, mode);
  for (uint32_t k = 0; k < n; ++k) schedule_plane(mode_lib, dcn31, k, twait);

  const pass_sums s = bandwidth_of_pass(v, n);
  v.FractionOfUrgentBandwidth = s.without_burst / v.ReturnBW;

  bool no_time = false;
  for (uint32_t k = 0; k < n; ++k)
    if (v.ErrorResult[k] || v.NotEnoughTimeForDynamicMetadata[k]) no_time = true;

  const bool fits = !(s.with_burst > v.ReturnBW) && !v.NotEnoughUrgentLatencyHiding &&
                    !v.NotEnoughUrgentLatencyHidingPre && !s.short_prefetch &&
                    !s.steep_prefetch;
  v.PrefetchModeSupported = fits;
  // DCN 3.1 drops a plane without time for its prefetch before the flip
  // part, which then runs only for a supported prefetch.
  if (dcn31 && no_time) v.PrefetchModeSupported = false;
  if (!v.PrefetchModeSupported || !v.ImmediateFlipSupport)
    v.ImmediateFlipSupported = false;
  else
    immediate_flip(mode_lib, dcn31, n, s);
  if (no_time) v.PrefetchModeSupported = false;
}

// What the search keeps of each plane's schedule: everything but the
// VStartup stays the same from one VStartup to the next.
struct search_leads {
  bool filled = false;
  dml30_prefetch_lead lead[DML_MAX_PLANES];
};

// Whether some plane gets fewer than two prefetch lines (or no schedule) at
// the current VStartup.  Its schedule then leaves it fewer than two lines
// or none, so the prefetch check fails whatever else the pass gives, and a
// failed prefetch check runs no flip schedule.  Like a pass, this hands a
// DCN 3.0 plane's VStartup limit to a timing master without one, plane by
// plane, before the next plane's lines are worked out.
bool too_few_prefetch_lines(dml_vba_vars& v, bool dcn31, uint32_t n, double twait,
                            search_leads& leads) {
  if (!leads.filled) {
    for (uint32_t k = 0; k < n; ++k) {
      dml_prefetch_pipe pipe;
      dml30_prefetch_args a;
      fill_schedule_inputs(v, dcn31, k, twait, pipe, a);
      leads.lead[k] = dml30_prefetch_lead_of(dcn31, pipe, a);
    }
    leads.filled = true;
  }
  bool too_few = false;
  for (uint32_t k = 0; k < n; ++k) {
    const dml30_prefetch_lead& lead = leads.lead[k];
    const uint32_t vstartup = to_count(min2(v.VStartupLines, v.MaxVStartupLines[k]));
    if (!lead.clocks_known || dml30_prefetch_lines_at(lead, vstartup) < 2) too_few = true;
    if (!dcn31) hand_master_vstartup_limit(v, k);
  }
  return too_few;
}

}  // namespace

constinit bool dml30_search_every_vstartup = false;

void dml30_perf_prefetch(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const bool dcn31 = dml30_perf_is_dcn31(mode_lib);
  const uint32_t n = plane_count(v);
  const uint32_t mode = prefetch_mode(v);
  const uint32_t limit = search_limit(v, n);
  const bool flip_needed =
      v.ImmediateFlipSupport || v.HostVMEnable || v.ImmediateFlipRequirement[0] == 1;

  v.FractionOfUrgentBandwidth = 0;
  v.FractionOfUrgentBandwidthImmediateFlip = 0;
  v.VStartupLines = dcn31 ? 9 : 13;
  search_leads leads;
  for (;;) {
    // A VStartup at which a plane gets too few prefetch lines, with a later
    // one still to try, leaves nothing that the next pass does not write
    // again: only its verdict is kept.  The last VStartup always runs in
    // full.
    if (!dml30_search_every_vstartup && v.VStartupLines < limit &&
        too_few_prefetch_lines(v, dcn31, n, search_wait(v, dcn31, mode), leads)) {
      v.PrefetchModeSupported = false;
      v.ImmediateFlipSupported = false;
    } else {
      search_pass(mode_lib, dcn31, n, mode);
    }
    ++v.VStartupLines;
    if (v.PrefetchModeSupported && (v.ImmediateFlipSupported || !flip_needed)) {
      if (dcn31) v.PrefetchAndImmediateFlipSupported = true;
      break;
    }
    if (dcn31)
      v.PrefetchAndImmediateFlipSupported = false;
    else
      v.PrefetchModeSupported = false;
    if (v.VStartupLines > limit) {
      static bool warned30, warned31;
      bool& warned = dcn31 ? warned31 : warned30;
      if (!warned) {
        warned = true;
        if (dcn31)
          warn_at("drivers/gpu/drm/dov/display/dc/dml/dcn31/display_mode_vba_31", 2978, 9,
                  nullptr);
        else
          warn_at("drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30", 2805, 9,
                  nullptr);
      }
      break;
    }
  }

  if (!dcn31) return;
  bool no_chroma = true;
  for (uint32_t k = 0; k < n; ++k)
    if (has_chroma(v.SourcePixelFormat[k])) no_chroma = false;
  dml31_calculate_compressed_buffer(v.DETBufferSizeInKByte, v.ConfigReturnBufferSizeInKByte,
                                    static_cast<int32_t>(v.UseUnboundedRequesting),
                                    v.TotalActiveDPP, no_chroma, v.MaxNumDPP,
                                    v.CompressedBufferSegmentSizeInkByte,
                                    v.Output, &v.UnboundedRequestEnabled,
                                    &v.CompressedBufferSizeInkByte);
}

}  // namespace orv
