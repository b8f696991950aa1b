// DCN 3.0 mode support: per voltage state and split variant, the search
// for a prefetch schedule over the allowed prefetch modes and over VStartup
// values lowered one line at a time, the immediate-flip check of every
// search step, and then the watermarks, of which mode support keeps only
// whether the DRAM clock can change.  DCN 3.1 adds the configuration's
// urgent latency, the host VM inefficiency factor and its own prefetch and
// flip schedules, and decides unbounded requesting and the compressed
// buffer before its watermarks.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Walks through each voltage state i and split variant j, and for each pair runs a search followed
// by the watermarks. The search copies the pair's values into the ThisState fields, computes the
// latencies that stay fixed, and repeats a step that schedules the planes, sums their bandwidth
// and sets pass or fail flags. Fields indexed only by plane are scratch that the next step or pair
// overwrites. The watermarks read that scratch, so they must follow the search of the same pair
// directly.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }

// A count the schedule takes as an unsigned integer, truncated toward zero.
uint32_t to_count(double x) { return static_cast<uint32_t>(dcn_bw_trunc_i32(x)); }

// Keeps the plane loops inside the fixed-size arrays, whatever count the record holds.
uint32_t active_planes(const dml_vba_vars& v) {
  return v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
}

// The prefetch bandwidth a plane needs with its urgent bursts.
double prefetch_burst_bw(const dml_vba_vars& v, uint32_t i, uint32_t j, uint32_t k) {
  // The pixel bandwidth is per DPP and is multiplied by their number, while the cursor counts once
  // per plane. With 2 DPPs, luma 100, chroma 50, cursor 10 and burst factors of 1 the result is
  // 310. It is valid only after the current step has written the required bandwidths, burst
  // factors and cursor_bw_pre.
  return v.NoOfDPP[i][j][k] *
             (v.RequiredPrefetchPixelDataBWLuma[i][j][k] * v.UrgentBurstFactorLumaPre[k] +
              v.RequiredPrefetchPixelDataBWChroma[i][j][k] * v.UrgentBurstFactorChromaPre[k]) +
         v.cursor_bw_pre[k] * v.UrgentBurstFactorCursorPre[k];
}

// DCN 3.1 leaves the input ODM modes alone: its pipe record takes the mode
// of the state directly.
void load_state(dml_vba_vars& v, uint32_t n, uint32_t i, uint32_t j, bool dcn31) {
  // The helpers called later take arrays indexed by plane, so the chosen state and variant is
  // flattened here. None of these values depends on VStartup or the prefetch mode, so one load
  // serves the whole search.
  for (uint32_t k = 0; k < n; ++k) {
    v.NoOfDPPThisState[k] = v.NoOfDPP[i][j][k];
    v.SwathWidthYThisState[k] = v.SwathWidthYPerState[i][j][k];
    v.SwathWidthCThisState[k] = v.SwathWidthCAllStates[i][j][k];
    v.SwathWidthLumaUBThisState[k] = v.SwathWidthLumaUBAllStates[i][j][k];
    v.SwathWidthChromaUBThisState[k] = v.SwathWidthChromaUBAllStates[i][j][k];
    v.SwathHeightYThisState[k] = v.SwathHeightYPerState[i][j][k];
    v.SwathHeightCThisState[k] = v.SwathHeightCPerState[i][j][k];
    v.DETBufferSizeYThisState[k] = to_count(v.DETBufferSizeYAllStates[i][j][k]);
    v.DETBufferSizeCThisState[k] = to_count(v.DETBufferSizeCAllStates[i][j][k]);
    if (!dcn31) v.ODMCombineEnabled[k] = v.ODMCombineEnablePerState[i][k];
  }
}

void prefetch_of_plane(display_mode_lib* mode_lib, uint32_t i, uint32_t j, uint32_t k,
                       bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  // Starts value-initialised, so the fields that only the DCN 3.1 branch fills hold their defaults
  // on DCN 3.0.
  dml_prefetch_pipe pipe{};
  pipe.DPPCLK = v.RequiredDPPCLK[i][j][k];
  pipe.DISPCLK = v.RequiredDISPCLK[i][j];
  pipe.PixelClock = v.PixelClock[k];
  pipe.DCFCLKDeepSleep = v.ProjectedDCFCLKDeepSleepAllStates[i][j];
  pipe.DPPPerPlane = v.NoOfDPP[i][j][k];
  pipe.ScalerEnabled = v.ScalerEnabled[k];
  pipe.SourceScan = v.SourceScan[k];
  pipe.BlockWidth256BytesY = v.Read256BlockWidthY[k];
  pipe.BlockHeight256BytesY = v.Read256BlockHeightY[k];
  pipe.BlockWidth256BytesC = v.Read256BlockWidthC[k];
  pipe.BlockHeight256BytesC = v.Read256BlockHeightC[k];
  pipe.InterlaceEnable = v.Interlace[k];
  pipe.NumberOfCursors = v.NumberOfCursors[k];
  // Blanking in lines: 1125 total less 1080 active gives 45.
  pipe.VBlank = v.VTotal[k] - v.VActive[k];
  pipe.HTotal = v.HTotal[k];
  pipe.DCCEnable = v.DCCEnable[k];
  if (dcn31) {
    const uint32_t odm = v.ODMCombineEnablePerState[i][k];
    // The schedule takes only a yes or no here, so 2:1 and 4:1 combine look the same to it.
    pipe.ODMCombineEnabled = odm == 1 || odm == 2;
    pipe.SourcePixelFormat = v.SourcePixelFormat[k];
    pipe.BytePerPixelY = static_cast<int32_t>(v.BytePerPixelY[k]);
    pipe.BytePerPixelC = static_cast<int32_t>(v.BytePerPixelC[k]);
    pipe.ProgressiveToInterlaceUnitInOPP = v.ProgressiveToInterlaceUnitInOPP;
  } else {
    pipe.ODMCombineEnabled = v.ODMCombineEnabled[k] != 0;
  }

  dml30_prefetch_args a{};
  // Comes from the output and DSC pass, which must have run for this state. The fraction is
  // dropped: 123.9 becomes 123.
  a.dsc_delay = to_count(v.DSCDelayPerState[i][k]);
  a.pct_ideal_bw_after_urgent_pixel_and_vm =
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData;
  a.pct_ideal_bw_after_urgent_vm_only =
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly;
  a.hostvm_inefficiency_factor = v.HostVMInefficiencyFactor;
  a.dppclk_delay_subtotal_plus_cnvc_formatter = v.DPPCLKDelaySubtotal + v.DPPCLKDelayCNVCFormater;
  a.dppclk_delay_scl = v.DPPCLKDelaySCL;
  a.dppclk_delay_scl_lb_only = v.DPPCLKDelaySCLLBOnly;
  a.dppclk_delay_cnvc_cursor = v.DPPCLKDelayCNVCCursor;
  a.dispclk_delay_subtotal = v.DISPCLKDelaySubtotal;
  // Turns the source width into the scaled output width: 1920 source pixels at a horizontal ratio
  // of 2 give 960.
  a.dpp_recout_width = to_count(v.SwathWidthYThisState[k] / v.HRatio[k]);
  a.output_format = v.OutputFormat[k];
  a.max_inter_dcn_tile_repeaters = v.MaxInterDCNTileRepeaters;
  // The search uses one VStartup for all planes, but each plane is capped at its own maximum. With
  // the search at 40 and a plane limit of 35 the plane gets 35, and its value changes only once
  // the search falls below 35.
  a.vstartup = to_count(min2(v.MaxVStartup, v.MaximumVStartupAllStates[i][j][k]));
  // Stays at the plane's limit while vstartup above falls during the search.
  a.max_vstartup = to_count(v.MaximumVStartupAllStates[i][j][k]);
  a.gpuvm_page_table_levels = v.GPUVMMaxPageTableLevels;
  a.gpuvm_enable = v.GPUVMEnable;
  a.hostvm_enable = v.HostVMEnable;
  a.hostvm_max_non_cached_page_table_levels = v.HostVMMaxNonCachedPageTableLevels;
  a.hostvm_min_page_size = v.HostVMMinPageSize;
  a.dynamic_metadata_enable = v.DynamicMetadataEnable[k];
  a.dynamic_metadata_vm_enabled = v.DynamicMetadataVMEnabled;
  a.dynamic_metadata_lines_before_active_required = v.DynamicMetadataLinesBeforeActiveRequired[k];
  a.dynamic_metadata_transmitted_bytes = v.DynamicMetadataTransmittedBytes[k];
  a.urgent_latency = v.UrgLatency[i];
  a.urgent_extra_latency = v.ExtraLatency;
  a.tcalc = v.TimeCalc;
  a.pde_and_meta_pte_bytes_frame = to_count(v.PDEAndMetaPTEBytesPerFrameAllStates[i][j][k]);
  a.meta_row_byte = to_count(v.MetaRowBytesAllStates[i][j][k]);
  a.pixel_pte_bytes_per_row = to_count(v.DPTEBytesPerRowAllStates[i][j][k]);
  a.prefetch_source_lines_y = v.PrefetchLinesYAllStates[i][j][k];
  // The swath and DET values come from the ThisState copies, so load_state must have run for the
  // same i and j.
  a.swath_width_y = v.SwathWidthYThisState[k];
  a.bytes_per_pixel_y = v.BytePerPixelY[k];
  a.vinit_pre_fill_y = v.PrefillY[k];
  a.max_num_swath_y = v.MaxNumSwY[k];
  a.prefetch_source_lines_c = v.PrefetchLinesCAllStates[i][j][k];
  a.swath_width_c = v.SwathWidthCThisState[k];
  a.bytes_per_pixel_c = v.BytePerPixelC[k];
  a.vinit_pre_fill_c = v.PrefillC[k];
  a.max_num_swath_c = v.MaxNumSwC[k];
  a.swath_width_ub_y = v.SwathWidthLumaUBThisState[k];
  a.swath_width_ub_c = v.SwathWidthChromaUBThisState[k];
  a.swath_height_y = v.SwathHeightYThisState[k];
  a.swath_height_c = v.SwathHeightCThisState[k];
  // One wait time for all planes of the step, set by search_step before the first plane is
  // scheduled.
  a.twait = v.TWait;
  a.progressive_to_interlace_unit_in_opp = v.ProgressiveToInterlaceUnitInOPP;

  // Value-initialised, because the results below are copied to the record even when the schedule
  // reports that there is no time for prefetch.
  dml30_prefetch_out out{};
  v.NoTimeForPrefetch[i][j][k] =
      (dcn31 ? dml31_calculate_prefetch_schedule : dml30_calculate_prefetch_schedule)(
          mode_lib, pipe, a, &out);
  // Results indexed only by plane last until the next step. After the search they describe its
  // last step, and the watermarks use the scaler offsets from there.
  v.DSTXAfterScaler[k] = out.dst_x_after_scaler;
  v.DSTYAfterScaler[k] = out.dst_y_after_scaler;
  v.LineTimesForPrefetch[k] = out.destination_lines_for_prefetch;
  v.PrefetchBW[k] = out.prefetch_bandwidth;
  v.LinesForMetaPTE[k] = out.destination_lines_to_request_vm_in_vblank;
  v.LinesForMetaAndDPTERow[k] = out.destination_lines_to_request_row_in_vblank;
  // The prefetch ratios feed the burst factors, the cursor bandwidth and the limit of 4 later in
  // the same step.
  v.VRatioPreY[i][j][k] = out.vratio_prefetch_y;
  v.VRatioPreC[i][j][k] = out.vratio_prefetch_c;
  v.RequiredPrefetchPixelDataBWLuma[i][j][k] = out.required_prefetch_pix_data_bw_luma;
  v.RequiredPrefetchPixelDataBWChroma[i][j][k] = out.required_prefetch_pix_data_bw_chroma;
  v.NoTimeForDynamicMetadata[i][j][k] = out.not_enough_time_for_dynamic_metadata;
  v.Tno_bw[k] = out.tno_bw;
  v.prefetch_vmrow_bw[k] = out.prefetch_vmrow_bw;
  v.Tdmdl_vm[k] = out.tdmdl_vm;
  v.Tdmdl[k] = out.tdmdl;
  v.VUpdateOffsetPix[k] = out.vupdate_offset_pix;
  v.VUpdateWidthPix[k] = out.vupdate_width_pix;
  v.VReadyOffsetPix[k] = out.vready_offset_pix;
}

// Whether immediate flips fit in this step: per plane by its flip
// schedule, in total by the read bandwidth with flips.
void immediate_flip_step(display_mode_lib* mode_lib, uint32_t n, uint32_t i, uint32_t j,
                         bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  // Without a working prefetch there is nothing to add a flip to. The early return leaves the flip
  // fields of the planes as an earlier step wrote them, so only the state flag is meaningful
  // afterwards.
  if (!v.PrefetchSupported[i][j] || !v.VRatioInPrefetchSupported[i][j]) {
    v.ImmediateFlipSupportedForState[i][j] = false;
    return;
  }

  // What remains of the return bandwidth once each plane takes the larger of its active and its
  // prefetch demand. With 1000 returned, and one plane needing 300 active or 400 in prefetch, 600
  // is left for flips. This and the byte total below must be complete before any plane's flip
  // schedule, since planes share them.
  v.BandwidthAvailableForImmediateFlip = v.ReturnBWPerState[i][j];
  for (uint32_t k = 0; k < n; ++k)
    v.BandwidthAvailableForImmediateFlip -=
        max2(v.VActivePixelBandwidth[i][j][k] + v.VActiveCursorBandwidth[i][j][k],
             prefetch_burst_bw(v, i, j, k));

  // The page-table bytes of a frame are fetched by every DPP of the plane,
  // the meta and PTE rows once.
  v.TotImmediateFlipBytes = 0;
  // With 2 DPPs, 1000 page-table bytes, 200 meta row bytes and 300 PTE row bytes a plane adds 2 *
  // 1000 + 200 + 300 = 2500. The running sum is truncated to a whole number after each plane.
  for (uint32_t k = 0; k < n; ++k)
    v.TotImmediateFlipBytes =
        to_count(v.TotImmediateFlipBytes +
                 v.NoOfDPP[i][j][k] * v.PDEAndMetaPTEBytesPerFrameAllStates[i][j][k] +
                 v.MetaRowBytesAllStates[i][j][k] + v.DPTEBytesPerRowAllStates[i][j][k]);

  // The generation flag is part of the loop condition, so exactly one of these two loops does any
  // work.
  for (uint32_t k = 0; k < n && dcn31; ++k)
    dml31_calculate_flip_schedule(mode_lib, k, v.HostVMInefficiencyFactor, v.ExtraLatency,
                                  v.UrgLatency[i], v.PDEAndMetaPTEBytesPerFrameAllStates[i][j][k],
                                  v.MetaRowBytesAllStates[i][j][k],
                                  v.DPTEBytesPerRowAllStates[i][j][k]);
  for (uint32_t k = 0; k < n && !dcn31; ++k)
    dml30_calculate_flip_schedule(
        mode_lib, v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
        v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly, v.ExtraLatency,
        v.UrgLatency[i], v.GPUVMMaxPageTableLevels, v.HostVMEnable,
        v.HostVMMaxNonCachedPageTableLevels, v.GPUVMEnable, v.HostVMMinPageSize,
        v.PDEAndMetaPTEBytesPerFrameAllStates[i][j][k], v.MetaRowBytesAllStates[i][j][k],
        v.DPTEBytesPerRowAllStates[i][j][k], v.BandwidthAvailableForImmediateFlip,
        v.TotImmediateFlipBytes, v.SourcePixelFormat[k], v.HTotal[k] / v.PixelClock[k],
        v.VRatio[k], v.VRatioChroma[k], v.Tno_bw[k], v.DCCEnable[k], v.dpte_row_height[k],
        v.meta_row_height[k], v.dpte_row_height_chroma[k], v.meta_row_height_chroma[k],
        &v.DestinationLinesToRequestVMInImmediateFlip[k],
        &v.DestinationLinesToRequestRowInImmediateFlip[k], &v.final_flip_bw[k],
        &v.ImmediateFlipSupportedForPipe[k]);

  // Each plane counts with its most demanding phase: fetching VM data and rows, active display
  // with a flip, or prefetch with a flip. With one DPP, 200 for VM and rows, a flip of 100, active
  // pixels 300 plus cursor 10, and prefetch 350 plus cursor 10, the phases are 200, 410 and 460,
  // so 460 is added.
  v.total_dcn_read_bw_with_flip = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double dpp = v.NoOfDPP[i][j][k];
    v.total_dcn_read_bw_with_flip += max2(
        max2(dpp * v.prefetch_vmrow_bw[k], dpp * v.final_flip_bw[k] +
                                               v.VActivePixelBandwidth[i][j][k] +
                                               v.VActiveCursorBandwidth[i][j][k]),
        dpp * (v.final_flip_bw[k] +
               v.RequiredPrefetchPixelDataBWLuma[i][j][k] * v.UrgentBurstFactorLumaPre[k] +
               v.RequiredPrefetchPixelDataBWChroma[i][j][k] * v.UrgentBurstFactorChromaPre[k]) +
            v.cursor_bw_pre[k] * v.UrgentBurstFactorCursorPre[k]);
  }

  // Needing exactly the return bandwidth still passes. A single plane whose own flip schedule
  // failed rejects the whole state, even if the total fits.
  v.ImmediateFlipSupportedForState[i][j] = true;
  if (v.total_dcn_read_bw_with_flip > v.ReturnBWPerState[i][j])
    v.ImmediateFlipSupportedForState[i][j] = false;
  for (uint32_t k = 0; k < n; ++k)
    if (!v.ImmediateFlipSupportedForPipe[k]) v.ImmediateFlipSupportedForState[i][j] = false;
}

// One step of the search: every plane's schedule at the current VStartup
// and prefetch mode, and the flags the step gives.
void search_step(display_mode_lib* mode_lib, uint32_t n, uint32_t i, uint32_t j, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  // The wait depends on the prefetch mode, which the search changes between steps, so it is
  // computed again here, before the schedules that take it as an input. The two generations read
  // the DRAM clock change latency from different fields.
  v.TWait = dml30_calculate_t_wait(v.PrefetchMode[i][j],
                                   dcn31 ? v.DRAMClockChangeLatency : v.FinalDRAMClockChangeLatency,
                                   v.UrgLatency[i], v.SREnterPlusExitTime);
  for (uint32_t k = 0; k < n; ++k) prefetch_of_plane(mode_lib, i, j, k, dcn31);

  // Must follow the schedules, whose prefetch ratios it uses. The factors it writes are applied by
  // prefetch_burst_bw in the sum below and again in the flip check. It takes the
  // configuration-wide UrgentLatency, not the per-state UrgLatency used for the schedules.
  for (uint32_t k = 0; k < n; ++k) {
    bool not_hiding = false;
    dml30_calculate_urgent_burst_factor(
        v.SwathWidthLumaUBThisState[k], v.SwathWidthChromaUBThisState[k],
        v.SwathHeightYThisState[k], v.SwathHeightCThisState[k], v.HTotal[k] / v.PixelClock[k],
        v.UrgentLatency, v.CursorBufferSize, v.CursorWidth[k][0], v.CursorBPP[k][0],
        v.VRatioPreY[i][j][k], v.BytePerPixelInDETY[k], v.BytePerPixelInDETC[k],
        v.DETBufferSizeYThisState[k], v.DETBufferSizeCThisState[k],
        &v.UrgentBurstFactorCursorPre[k], &v.UrgentBurstFactorLumaPre[k],
        &v.UrgentBurstFactorChromaPre[k], &not_hiding);
    v.NoUrgentLatencyHidingPre[k] = not_hiding;
  }

  v.MaximumReadBandwidthWithPrefetch = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double dpp = v.NoOfDPP[i][j][k];
    // Cursor bytes per line divided by the line time, scaled by the prefetch ratio. One 64-pixel
    // cursor at 32 bits is 256 bytes; with an HTotal of 2200 and a pixel clock of 148.5 the line
    // takes about 14.8, giving 17.28, or 34.56 at a ratio of 2. The width and depth of the plane's
    // first cursor stand for all its cursors.
    v.cursor_bw_pre[k] = static_cast<double>(v.NumberOfCursors[k] * v.CursorWidth[k][0] *
                                             v.CursorBPP[k][0]) /
                         8 / (v.HTotal[k] / v.PixelClock[k]) * v.VRatioPreY[i][j][k];
    // With active pixels 300, cursor 10 and rows 50, DCN 3.1 counts 360 for the active phase,
    // while DCN 3.0 counts max(300, 10 + 50) = 300.
    const double rows =
        dpp * (v.MetaRowBandwidthAllStates[i][j][k] + v.DPTERowBandwidthAllStates[i][j][k]);
    // DCN 3.1 adds the active pixel, cursor and row bandwidth; DCN 3.0
    // takes the larger of the pixels and the cursor with the rows.
    if (dcn31)
      v.MaximumReadBandwidthWithPrefetch +=
          max2(max2(v.VActivePixelBandwidth[i][j][k] + v.VActiveCursorBandwidth[i][j][k] + rows,
                    dpp * v.prefetch_vmrow_bw[k]),
               prefetch_burst_bw(v, i, j, k));
    else
      v.MaximumReadBandwidthWithPrefetch +=
          max2(max2(v.VActivePixelBandwidth[i][j][k], v.VActiveCursorBandwidth[i][j][k] + rows),
               max2(dpp * v.prefetch_vmrow_bw[k], prefetch_burst_bw(v, i, j, k)));
  }

  v.NotEnoughUrgentLatencyHidingPre = false;
  for (uint32_t k = 0; k < n; ++k)
    if (v.NoUrgentLatencyHidingPre[k]) v.NotEnoughUrgentLatencyHidingPre = true;

  // Demand equal to the return bandwidth still passes. The first term was settled before the
  // search and does not change between steps, so if it is false no prefetch mode can succeed.
  v.PrefetchSupported[i][j] = v.BandwidthWithoutPrefetchSupported[i][j] &&
                              !(v.ReturnBWPerState[i][j] < v.MaximumReadBandwidthWithPrefetch) &&
                              !v.NotEnoughUrgentLatencyHidingPre;
  // These per-plane tests can only clear the flag. A plane needs at least 2 prefetch lines, fewer
  // than 32 lines for VM data and fewer than 16 for the meta and PTE rows.
  for (uint32_t k = 0; k < n; ++k)
    if (v.LineTimesForPrefetch[k] < 2 || v.LinesForMetaPTE[k] >= 32 ||
        v.LinesForMetaAndDPTERow[k] >= 16 || v.NoTimeForPrefetch[i][j][k])
      v.PrefetchSupported[i][j] = false;

  v.DynamicMetadataSupported[i][j] = true;
  for (uint32_t k = 0; k < n; ++k)
    if (v.NoTimeForDynamicMetadata[i][j][k]) v.DynamicMetadataSupported[i][j] = false;

  // A ratio of exactly 4 is accepted. A plane with no time for prefetch fails here too, whatever
  // ratios its schedule returned.
  v.VRatioInPrefetchSupported[i][j] = true;
  for (uint32_t k = 0; k < n; ++k)
    if (v.VRatioPreY[i][j][k] > 4 || v.VRatioPreC[i][j][k] > 4 || v.NoTimeForPrefetch[i][j][k])
      v.VRatioInPrefetchSupported[i][j] = false;

  // Uses the same line limits as the prefetch check but is kept apart because it steers the
  // search: VStartup is lowered only while this is set, and any other failure moves straight on to
  // the next prefetch mode.
  v.AnyLinesForVMOrRowTooLarge = false;
  for (uint32_t k = 0; k < n; ++k)
    if (v.LinesForMetaAndDPTERow[k] >= 16 || v.LinesForMetaPTE[k] >= 32)
      v.AnyLinesForVMOrRowTooLarge = true;

  // Comes last because it reads the prefetch and ratio flags set above, along with the burst
  // factors and cursor bandwidth of this step.
  immediate_flip_step(mode_lib, n, i, j, dcn31);
}

// The host VM inefficiency factor of a state and variant: how much less
// than its return bandwidth the memory system returns for VM data alone.
double hostvm_inefficiency(const dml_vba_vars& v, uint32_t i, uint32_t j) {
  // Both translation layers must be on for the factor to matter; otherwise 1 leaves the
  // calculations unscaled.
  if (!v.GPUVMEnable || !v.HostVMEnable) return 1;
  // The slower of the return bus and the fabric limits the data port. If that is 64000 at 80
  // percent, the port gives 51200; if DRAM gives 12800 for VM data alone, DRAM is the limit, and a
  // return bandwidth of 25600 yields a factor of 2.
  const double sdp_bw = min2(v.ReturnBusWidth * v.DCFCLKState[i][j],
                             v.FabricDatapathToDCNDataReturn * v.FabricClockPerState[i]);
  const double vm_only_bw =
      min2(sdp_bw * v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency / 100,
           v.NumberOfChannels * v.DRAMSpeedPerState[i] * v.DRAMChannelWidth *
               v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyVMDataOnly / 100);
  return v.ReturnBWPerState[i][j] / vm_only_bw;
}

void prefetch_search(display_mode_lib* mode_lib, uint32_t n, uint32_t i, uint32_t j,
                     bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  // Passed to each plane's schedule as tcalc, so it must be set before the first step. A
  // deep-sleep clock of 8 gives 24 / 8 = 3.
  v.TimeCalc = 24 / v.ProjectedDCFCLKDeepSleepAllStates[i][j];

  // Whether active display alone fits: cursor, pixels, meta rows and PTE rows against the return
  // bandwidth. VStartup and the prefetch mode play no part, so it is decided once, and each step
  // then reads it.
  v.BandwidthWithoutPrefetchSupported[i][j] =
      !(v.ReturnBWPerState[i][j] <
        v.TotalVActiveCursorBandwidth[i][j] + v.TotalVActivePixelBandwidth[i][j] +
            v.TotalMetaRowBandwidth[i][j] + v.TotalDPTERowBandwidth[i][j]) &&
      !v.NotUrgentLatencyHiding[i][j];

  // Must come before the extra latency, which reads the DPP count of each plane from
  // NoOfDPPThisState.
  load_state(v, n, i, j, dcn31);

  if (dcn31) {
    // Computed first because the extra latency below and the prefetch and flip schedules of each
    // step all take it.
    v.HostVMInefficiencyFactor = hostvm_inefficiency(v, i, j);
    // A fixed number of cycles over DCFCLK plus the queued bytes over the return bandwidth. A
    // round trip of 168 cycles at a clock of 1000 gives 270 / 1000 = 0.27, and 20000 bytes at
    // 40000 add 0.5, so the total is 0.77.
    v.ExtraLatency = (to_count(v.RoundTripPingLatencyCycles) + 102) / v.DCFCLKState[i][j] +
                     dml31_calculate_extra_latency_bytes(
                         v.ReorderingBytes, v.TotalNumberOfActiveDPP[i][j],
                         v.PixelChunkSizeInKByte, v.TotalNumberOfDCCActiveDPP[i][j],
                         v.MetaChunkSize, v.GPUVMEnable, v.HostVMEnable, n, v.NoOfDPPThisState,
                         v.DPTEGroupBytes, v.HostVMInefficiencyFactor, v.HostVMMinPageSize,
                         v.HostVMMaxNonCachedPageTableLevels) /
                         v.ReturnBWPerState[i][j];
  } else {
    // Same form with 32 added cycles in place of 102: the 168-cycle round trip gives 0.2 here. The
    // helper receives the two bandwidth percentages instead of a ready-made factor.
    v.ExtraLatency =
        (to_count(v.RoundTripPingLatencyCycles) + 32) / v.DCFCLKState[i][j] +
        dml30_calculate_extra_latency_bytes(
            v.ReorderingBytes, v.TotalNumberOfActiveDPP[i][j], v.PixelChunkSizeInKByte,
            v.TotalNumberOfDCCActiveDPP[i][j], v.MetaChunkSize, v.GPUVMEnable, v.HostVMEnable, n,
            v.NoOfDPPThisState, v.DPTEGroupBytes,
            v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
            v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly,
            v.HostVMMinPageSize, v.HostVMMaxNonCachedPageTableLevels) /
            v.ReturnBWPerState[i][j];
  }

  // Host VM makes flip support mandatory. Otherwise only the first entry of
  // ImmediateFlipRequirement decides, and if it is not 1 a failed flip check does not keep the
  // search going.
  const bool flip_needed = v.HostVMEnable || v.ImmediateFlipRequirement[0] == 1;
  const double top = v.MaxMaxVStartup[i][j];
  uint32_t mode = v.MinPrefetchMode;
  v.NextMaxVStartup = top;
  // Tries modes in rising order, so the lowest mode that works wins. On DCN 3.0 with a top of 40,
  // a mode whose rows keep needing too many lines is tried at 40, 39 and so on down to 13, which
  // is 28 steps, before the next mode starts again at 40. DCN 3.1 goes down to 9, which is 32
  // steps.
  for (;;) {
    // Mode and VStartup are stored at the start of the step, before the code below advances them.
    // On exit the record therefore holds the values the last step really used, and the watermarks
    // read PrefetchMode from it.
    v.PrefetchMode[i][j] = mode;
    v.MaxVStartup = v.NextMaxVStartup;
    search_step(mode_lib, n, i, j, dcn31);

    // Lower VStartup while the VM and meta rows need too many lines, down
    // to 13 lines (DCN 3.1: 9); then the next prefetch mode from the
    // largest VStartup.  A VStartup that is not a number counts as
    // exhausted, so the search still ends.
    if (!(v.MaxVStartup > (dcn31 ? 9 : 13)) || !v.AnyLinesForVMOrRowTooLarge) {
      // Runs even when the step just succeeded, which does no harm because the advanced mode is
      // stored only if another step follows.
      ++mode;
      v.NextMaxVStartup = top;
    } else {
      v.NextMaxVStartup = v.MaxVStartup - 1;
    }

    // Judges the step just made, not the advanced mode. If the search runs out of modes, the flags
    // of the last step stay in the record, and that is how a failure reaches later code.
    const bool succeeded = v.PrefetchSupported[i][j] && v.DynamicMetadataSupported[i][j] &&
                           v.VRatioInPrefetchSupported[i][j] &&
                           (!flip_needed || v.ImmediateFlipSupportedForState[i][j]);
    // Past the largest prefetch mode the last step also went back to the
    // largest VStartup: every mode has been tried.
    if (succeeded || mode > v.MaxPrefetchMode) break;
  }
}

void watermarks_of_state(display_mode_lib* mode_lib, uint32_t n, uint32_t i, uint32_t j) {
  dml_vba_vars& v = mode_lib->vba;
  // The input record keeps pointers to these arrays, so they have to live until the watermark call
  // returns. Entries past the active planes stay zero.
  double det_y[DML_MAX_PLANES] = {}, sw_y[DML_MAX_PLANES] = {}, sw_c[DML_MAX_PLANES] = {};
  for (uint32_t k = 0; k < n; ++k) {
    det_y[k] = v.DETBufferSizeYThisState[k];
    sw_y[k] = v.SwathWidthYThisState[k];
    sw_c[k] = v.SwathWidthCThisState[k];
  }

  dml30_watermark_in in{};
  // The mode the search ended on, whether or not it succeeded.
  in.prefetch_mode = v.PrefetchMode[i][j];
  in.num_planes = n;
  in.max_line_buffer_lines = v.MaxLineBufferLines;
  in.line_buffer_size = v.LineBufferSize;
  in.writeback_interface_buffer_size_kbytes = to_count(v.WritebackInterfaceBufferSize);
  in.urgent_latency = v.UrgLatency[i];
  in.extra_latency = v.ExtraLatency;
  in.writeback_latency = v.WritebackLatency;
  in.writeback_chunk_size_kbytes = v.WritebackChunkSize;
  in.socclk = v.SOCCLKPerState[i];
  in.dram_clock_change_latency = v.FinalDRAMClockChangeLatency;
  in.sr_exit_time = v.SRExitTime;
  in.sr_enter_plus_exit_time = v.SREnterPlusExitTime;
  in.dcfclk_deep_sleep = v.ProjectedDCFCLKDeepSleepAllStates[i][j];
  // Points directly into the ThisState scratch, so no other state or variant may be loaded between
  // the search and this call.
  in.dpp_per_plane = v.NoOfDPPThisState;
  in.dcc_enable = v.DCCEnable;
  in.det_buffer_size_y = det_y;
  in.swath_height_y = v.SwathHeightYThisState;
  in.swath_height_c = v.SwathHeightCThisState;
  in.lb_bit_per_pixel = v.LBBitPerPixel;
  in.swath_width_y = sw_y;
  in.swath_width_c = sw_c;
  in.hratio = v.HRatio;
  in.hratio_chroma = v.HRatioChroma;
  in.vtaps = v.vtaps;
  in.vtaps_chroma = v.VTAPsChroma;
  in.vratio = v.VRatio;
  in.vratio_chroma = v.VRatioChroma;
  in.htotal = v.HTotal;
  in.pixel_clock = v.PixelClock;
  in.blending_and_timing = v.BlendingAndTiming;
  in.bytes_per_pixel_det_y = v.BytePerPixelInDETY;
  in.bytes_per_pixel_det_c = v.BytePerPixelInDETC;
  // These offsets were written by the last search step and so belong to the VStartup it used.
  in.dst_x_after_scaler = v.DSTXAfterScaler;
  in.dst_y_after_scaler = v.DSTYAfterScaler;
  in.writeback_enable = v.WritebackEnable;
  in.writeback_pixel_format = v.WritebackPixelFormat;
  in.writeback_destination_width = v.WritebackDestinationWidth;
  in.writeback_destination_height = v.WritebackDestinationHeight;
  in.writeback_source_height = v.WritebackSourceHeight;

  dml30_watermark_out out{};
  dml30_calculate_watermarks(mode_lib, in, &out);
  // The only result stored per state and variant. The watermarks below go to single fields that
  // each pair overwrites, so after the run they belong to the last state and its second variant.
  v.DRAMClockChangeSupport[i][j] = out.dram_clock_change_support;
  v.UrgentWatermark = out.urgent_watermark;
  v.WritebackUrgentWatermark = out.writeback_urgent_watermark;
  v.DRAMClockChangeWatermark = out.dram_clock_change_watermark;
  v.WritebackDRAMClockChangeWatermark = out.writeback_dram_clock_change_watermark;
  v.StutterExitWatermark = out.stutter_exit_watermark;
  v.StutterEnterPlusExitWatermark = out.stutter_enter_plus_exit_watermark;
  v.MinActiveDRAMClockChangeLatencySupported = out.min_active_dram_clock_change_latency_supported;
}

}  // namespace

void dml30_ms_prefetch_flip_and_watermarks(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);
  for (uint32_t i = 0; i < states; ++i) {
    // The two split variants. Each finishes its search and its watermarks before the next starts,
    // because both use the same scratch fields.
    for (uint32_t j = 0; j < 2; ++j) {
      prefetch_search(mode_lib, n, i, j, false);
      watermarks_of_state(mode_lib, n, i, j);
    }
  }
}

namespace {

// Unbounded requesting and the compressed buffer of the state and variant,
// which the DCN 3.1 watermarks need, then the watermarks.
void watermarks_of_state_31(display_mode_lib* mode_lib, uint32_t n, uint32_t i, uint32_t j,
                            bool no_chroma) {
  dml_vba_vars& v = mode_lib->vba;
  // Must precede the watermark call, which takes both the unbounded-request decision and the
  // compressed buffer size written here.
  dml31_calculate_compressed_buffer(
      v.DETBufferSizeInKByte, v.ConfigReturnBufferSizeInKByte, v.UseUnboundedRequesting,
      v.TotalNumberOfActiveDPP[i][j], no_chroma, v.MaxNumDPP, v.CompressedBufferSegmentSizeInkByte,
      v.Output, &v.UnboundedRequestEnabledThisState, &v.CompressedBufferSizeInkByteThisState);

  // Copies in double precision for the watermark call, zero beyond the active planes.
  double det_y[DML_MAX_PLANES] = {}, sw_y[DML_MAX_PLANES] = {}, sw_c[DML_MAX_PLANES] = {};
  for (uint32_t k = 0; k < n; ++k) {
    det_y[k] = v.DETBufferSizeYThisState[k];
    sw_y[k] = v.SwathWidthYThisState[k];
    sw_c[k] = v.SwathWidthCThisState[k];
  }
  // The stutter watermarks it returns are not kept.
  dml30_watermark_out out{};
  dml31_calculate_watermarks(mode_lib, v.PrefetchMode[i][j], v.DCFCLKState[i][j],
                             v.ReturnBWPerState[i][j], v.UrgLatency[i], v.ExtraLatency,
                             v.SOCCLKPerState[i], v.ProjectedDCFCLKDeepSleepAllStates[i][j],
                             det_y, v.SwathHeightYThisState, v.SwathHeightCThisState, sw_y, sw_c,
                             v.NoOfDPPThisState, v.BytePerPixelInDETY, v.BytePerPixelInDETC,
                             v.UnboundedRequestEnabledThisState,
                             v.CompressedBufferSizeInkByteThisState, &out);
  // Unlike on DCN 3.0, none of the watermark values returned in out are written to the record
  // here.
  v.DRAMClockChangeSupport[i][j] = out.dram_clock_change_support;
}

}  // namespace

void dml31_ms_prefetch_flip_and_watermarks(display_mode_lib* mode_lib, bool no_chroma) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);

  // The configuration's urgent latency, at the fabric clock the record
  // holds when the check starts.
  v.UrgentLatency = max2(max2(v.UrgentLatencyPixelDataOnly, v.UrgentLatencyPixelMixedWithVMData),
                         v.UrgentLatencyVMDataOnly);
  // Scales the adjustable part by how far the fabric clock is from its reference. With a base of
  // 4, a component of 2, a reference of 1000 and a clock of 800 this gives 4 + (1.25 - 1) * 2 =
  // 4.5; a clock above the reference lowers the latency. It is done once before the loops, so the
  // burst factors of each state use the same value.
  if (v.DoUrgentLatencyAdjustment)
    v.UrgentLatency += (v.UrgentLatencyAdjustmentFabricClockReference / v.FabricClock - 1) *
                       v.UrgentLatencyAdjustmentFabricClockComponent;

  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      // Both are decided only after the search, so they are cleared first to keep the previous
      // pair's decision from being visible during this one.
      v.UnboundedRequestEnabledThisState = false;
      v.CompressedBufferSizeInkByteThisState = 0;
      prefetch_search(mode_lib, n, i, j, true);
      watermarks_of_state_31(mode_lib, n, i, j, no_chroma);
    }
  }
}

}  // namespace orv
