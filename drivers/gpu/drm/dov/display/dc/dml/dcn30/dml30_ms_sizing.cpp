// DCN 3.0 mode support: with the DPP counts and ODM modes of every voltage
// state and split variant, the swaths and DET of each plane, its PTE and
// DCC meta rows, the lines its prefetch brings, its row bandwidth, the
// urgent latency and burst factors, the bandwidth read in active time, the
// deep-sleep DCFCLK, and with writeback the largest VStartup.  DCN 3.1 runs
// the same steps with its own swath, DET and page-table rules, forms the
// deep-sleep DCFCLK right after the swaths of each state, and caps the
// largest VStartup (halving an interlaced field's blank).
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Arguments pass through float, so a result keeps about seven significant digits even where the
// caller works in double.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
// Rounds down to a multiple of g: 22.5 with a granularity of 1 gives 22. ceil_g rounds up in the
// same way.
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// The value passes through a signed 32-bit integer, so the fraction is dropped and inputs have to
// fit that range.
uint32_t trunc_u(double x) { return static_cast<uint32_t>(dcn_bw_trunc_i32(x)); }

// These format numbers decide whether rows_of_plane makes a separate chroma pass; other formats
// get zero chroma bytes and lines.
bool has_chroma(int32_t f) { return f == 3 || f == 4 || f == 5 || f == 10; }

// The DCFCLK deep sleep needs with the DPP counts and DPPCLKs of the state
// and variant the this-state fields hold.
void deep_sleep_of_state(display_mode_lib* mode_lib, uint32_t n, uint32_t i, uint32_t j,
                         bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  // The swath widths are handed over as doubles, hence the copies; entries past the active planes
  // stay zero. Both generations' helpers are called through one argument list, so their signatures
  // have to stay alike.
  double sw_y[DML_MAX_PLANES] = {}, sw_c[DML_MAX_PLANES] = {};
  for (uint32_t k = 0; k < n; ++k) {
    sw_y[k] = v.SwathWidthYThisState[k];
    sw_c[k] = v.SwathWidthCThisState[k];
  }
  (dcn31 ? dml31_calculate_dcfclk_deep_sleep : dml30_calculate_dcfclk_deep_sleep)(
      mode_lib, n, v.BytePerPixelY, v.BytePerPixelC, v.VRatio, v.VRatioChroma, sw_y, sw_c,
      v.NoOfDPPThisState, v.HRatio, v.HRatioChroma, v.PixelClock, v.PSCL_FACTOR,
      v.PSCL_FACTOR_CHROMA, v.RequiredDPPCLKThisState, v.ReadBandwidthLuma,
      v.ReadBandwidthChroma, trunc_u(v.ReturnBusWidth), &v.ProjectedDCFCLKDeepSleepAllStates[i][j]);
}

// The swath helpers work on the this-state fields. Each pass loads those from the tables of one
// state and variant, runs the helper and saves its results under [i][j], because the next pass
// overwrites them.
void swaths_per_state(display_mode_lib* mode_lib, uint32_t n, uint32_t states, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t max_w_y[DML_MAX_PLANES] = {}, max_w_c[DML_MAX_PLANES] = {};
  for (uint32_t k = 0; k < n; ++k) {
    // The maximum widths do not depend on state or variant, so they are cut to whole numbers once,
    // ahead of the loops.
    max_w_y[k] = trunc_u(v.MaximumSwathWidthLuma[k]);
    max_w_c[k] = trunc_u(v.MaximumSwathWidthChroma[k]);
  }
  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      for (uint32_t k = 0; k < n; ++k) {
        v.RequiredDPPCLKThisState[k] = v.RequiredDPPCLK[i][j][k];
        v.NoOfDPPThisState[k] = v.NoOfDPP[i][j][k];
        // The ODM mode is indexed by state and plane only, so both split variants load the same
        // one.
        v.ODMCombineEnableThisState[k] = v.ODMCombineEnablePerState[i][k];
      }
      // Receives the helper's verdict for each plane; only the combined verdict for the variant is
      // kept in the tables.
      bool per_plane[DML_MAX_PLANES];
      (dcn31 ? dml31_calculate_swath_and_det_configuration
             : dml30_calculate_swath_and_det_configuration)(
          false, n, v.DETBufferSizeInKByte, max_w_y, max_w_c, v.SourceScan, v.SourcePixelFormat,
          v.SurfaceTiling, v.ViewportWidth, v.ViewportHeight, v.SurfaceWidthY, v.SurfaceWidthC,
          v.SurfaceHeightY, v.SurfaceHeightC, v.Read256BlockHeightY, v.Read256BlockHeightC,
          v.Read256BlockWidthY, v.Read256BlockWidthC, v.ODMCombineEnableThisState,
          v.BlendingAndTiming, v.BytePerPixelY, v.BytePerPixelC, v.BytePerPixelInDETY,
          v.BytePerPixelInDETC, v.HActive, v.HRatio, v.HRatioChroma, v.NoOfDPPThisState,
          v.SwathWidthLumaUBThisState, v.SwathWidthChromaUBThisState, v.SwathWidthYThisState,
          v.SwathWidthCThisState, v.SwathHeightYThisState, v.SwathHeightCThisState,
          v.DETBufferSizeYThisState, v.DETBufferSizeCThisState, per_plane,
          &v.ViewportSizeSupportByVariant[i][j]);
      for (uint32_t k = 0; k < n; ++k) {
        v.SwathWidthLumaUBAllStates[i][j][k] = v.SwathWidthLumaUBThisState[k];
        v.SwathWidthChromaUBAllStates[i][j][k] = v.SwathWidthChromaUBThisState[k];
        v.SwathWidthYPerState[i][j][k] = v.SwathWidthYThisState[k];
        v.SwathWidthCAllStates[i][j][k] = v.SwathWidthCThisState[k];
        v.SwathHeightYPerState[i][j][k] = v.SwathHeightYThisState[k];
        v.SwathHeightCPerState[i][j][k] = v.SwathHeightCThisState[k];
        v.DETBufferSizeYAllStates[i][j][k] = v.DETBufferSizeYThisState[k];
        v.DETBufferSizeCAllStates[i][j][k] = v.DETBufferSizeCThisState[k];
      }
      // DCN 3.1 sizes the deep-sleep DCFCLK right after the swaths.
      if (dcn31) deep_sleep_of_state(mode_lib, n, i, j, true);
    }
  }
}

// Chroma runs before luma and both fill the same out structure, so the chroma results are copied
// away before the luma call replaces them. The this-state swath fields must already hold state i
// and variant j.
void rows_of_plane(display_mode_lib* mode_lib, uint32_t i, uint32_t j, uint32_t k, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  const int32_t f = v.SourcePixelFormat[k];
  const uint32_t gpuvm_page = trunc_u(v.GPUVMMinPageSize);
  const uint32_t hostvm_page = trunc_u(v.HostVMMinPageSize);
  auto* const vm_and_row_bytes =
      dcn31 ? dml31_calculate_vm_and_row_bytes : dml30_calculate_vm_and_row_bytes;
  dml30_vm_row_out out;
  // The chroma sums start at zero so that formats without chroma can share the additions at the
  // end.
  uint32_t pte_luma, pde_c = 0, meta_c = 0, dpte_c = 0;

  if (has_chroma(f)) {
    uint32_t pte_chroma;
    // For these two formats, unless the scan value is 1, both planes get half of the combined
    // page-table buffer: 64 and 32 requests become 48 each. In the other cases luma and chroma
    // keep their own sizes.
    if ((f == 4 || f == 5) && v.SourceScan[k] != 1) {
      pte_luma = pte_chroma = (v.PTEBufferSizeInRequestsLuma + v.PTEBufferSizeInRequestsChroma) / 2;
    } else {
      pte_luma = v.PTEBufferSizeInRequestsLuma;
      pte_chroma = v.PTEBufferSizeInRequestsChroma;
    }
    // Chroma passes 0 in the place where the luma call gives its DCC meta pitch.
    pde_c = vm_and_row_bytes(
        mode_lib, v.DCCEnable[k], v.Read256BlockHeightC[k], v.Read256BlockWidthC[k], f,
        v.SurfaceTiling[k], v.BytePerPixelC[k], v.SourceScan[k], v.SwathWidthCThisState[k],
        v.ViewportHeightChroma[k], v.GPUVMEnable, v.HostVMEnable,
        v.HostVMMaxNonCachedPageTableLevels, gpuvm_page, hostvm_page, pte_chroma, v.PitchC[k], 0,
        &out);
    v.MacroTileWidthC[k] = out.macro_tile_width;
    meta_c = out.meta_row_bytes;
    dpte_c = out.pixel_pte_bytes_per_row;
    v.PTEBufferSizeNotExceededC[i][j][k] = out.pte_buffer_size_not_exceeded;
    v.dpte_row_height_chroma[k] = out.dpte_row_height;
    v.meta_row_height_chroma[k] = out.meta_row_height;
    // The call also fills the chroma prefill and swath count fields, which have no state index and
    // so keep the values of the latest pass.
    v.PrefetchLinesCAllStates[i][j][k] = dml30_calculate_prefetch_source_lines(
        mode_lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatioChroma[k],
        v.VTAPsChroma[k], v.SwathHeightCThisState[k], v.ViewportYStartC[k], &v.PrefillC[k],
        &v.MaxNumSwC[k]);
  } else {
    // Without chroma, luma may use the whole buffer: 64 and 32 requests give it 96.
    pte_luma = v.PTEBufferSizeInRequestsLuma + v.PTEBufferSizeInRequestsChroma;
    // Chroma has nothing to fetch, so its buffer limit counts as met and it adds no prefetch
    // lines.
    v.PTEBufferSizeNotExceededC[i][j][k] = true;
    v.PrefetchLinesCAllStates[i][j][k] = 0;
  }
  // These three fields have no plane or state index and are replaced on every call; the lasting
  // values are the sums stored by state below.
  v.PDEAndMetaPTEBytesPerFrameC = pde_c;
  v.MetaRowBytesC = meta_c;
  v.DPTEBytesPerRowC = dpte_c;

  const uint32_t pde_y = vm_and_row_bytes(
      mode_lib, v.DCCEnable[k], v.Read256BlockHeightY[k], v.Read256BlockWidthY[k], f,
      v.SurfaceTiling[k], v.BytePerPixelY[k], v.SourceScan[k], v.SwathWidthYThisState[k],
      v.ViewportHeight[k], v.GPUVMEnable, v.HostVMEnable, v.HostVMMaxNonCachedPageTableLevels,
      gpuvm_page, hostvm_page, pte_luma, v.PitchY[k], v.DCCMetaPitchY[k], &out);
  v.MacroTileWidthY[k] = out.macro_tile_width;
  const uint32_t meta_y = out.meta_row_bytes;
  const uint32_t dpte_y = out.pixel_pte_bytes_per_row;
  v.PTEBufferSizeNotExceededY[i][j][k] = out.pte_buffer_size_not_exceeded;
  v.dpte_row_height[k] = out.dpte_row_height;
  v.meta_row_height[k] = out.meta_row_height;
  // The group size comes from the luma call alone. minimum_dcfclk later passes it to the extra
  // latency helpers.
  v.DPTEGroupBytes[k] = out.dpte_group_bytes;
  v.PDEAndMetaPTEBytesPerFrameY = pde_y;
  v.MetaRowBytesY = meta_y;
  v.DPTEBytesPerRowY = dpte_y;
  v.PrefetchLinesYAllStates[i][j][k] = dml30_calculate_prefetch_source_lines(
      mode_lib, v.Interlace[k], v.ProgressiveToInterlaceUnitInOPP, v.VRatio[k], v.vtaps[k],
      v.SwathHeightYThisState[k], v.ViewportYStartY[k], &v.PrefillY[k], &v.MaxNumSwY[k]);

  // One operand is widened before each addition, so the sum is formed in double and cannot wrap at
  // 32 bits.
  v.PDEAndMetaPTEBytesPerFrameAllStates[i][j][k] = static_cast<double>(pde_y) + pde_c;
  v.MetaRowBytesAllStates[i][j][k] = static_cast<double>(meta_y) + meta_c;
  v.DPTEBytesPerRowAllStates[i][j][k] = static_cast<double>(dpte_y) + dpte_c;

  // The row bandwidths are for one DPP; the caller multiplies them by the DPP count when it adds
  // up the planes.
  dml30_calculate_row_bandwidth(v.GPUVMEnable, f, v.DCCEnable[k], v.VRatio[k], v.VRatioChroma[k],
                                v.HTotal[k] / v.PixelClock[k], meta_y, meta_c,
                                v.meta_row_height[k], v.meta_row_height_chroma[k], dpte_y, dpte_c,
                                v.dpte_row_height[k], v.dpte_row_height_chroma[k],
                                &v.MetaRowBandwidthAllStates[i][j][k],
                                &v.DPTERowBandwidthAllStates[i][j][k]);
}

// For each state and variant the steps build on each other: reload the swaths, size the rows,
// derive the urgent latency, turn it into burst factors, and scale the bandwidth totals with
// those.
void rows_and_bandwidth_per_state(display_mode_lib* mode_lib, uint32_t n, uint32_t states,
                                  bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  // Width and depth come from cursor 0 and are multiplied by the cursor count. One cursor of 256
  // pixels at 32 bits is 1024 bytes per line, and with a 14.81 us line and a VRatio of 1 that
  // makes 69.1 bytes per us.
  for (uint32_t k = 0; k < n; ++k)
    v.cursor_bw[k] = static_cast<double>(v.NumberOfCursors[k] * v.CursorWidth[k][0] *
                                         v.CursorBPP[k][0]) /
                     8 / (v.HTotal[k] / v.PixelClock[k]) * v.VRatio[k];

  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      for (uint32_t k = 0; k < n; ++k) {
        // swaths_per_state has already run through every state, so the this-state fields hold its
        // last pass and must be reloaded before rows_of_plane and the burst factors use them.
        v.SwathWidthLumaUBThisState[k] = v.SwathWidthLumaUBAllStates[i][j][k];
        v.SwathWidthChromaUBThisState[k] = v.SwathWidthChromaUBAllStates[i][j][k];
        v.SwathWidthYThisState[k] = v.SwathWidthYPerState[i][j][k];
        v.SwathWidthCThisState[k] = v.SwathWidthCAllStates[i][j][k];
        v.SwathHeightYThisState[k] = v.SwathHeightYPerState[i][j][k];
        v.SwathHeightCThisState[k] = v.SwathHeightCPerState[i][j][k];
        v.DETBufferSizeYThisState[k] = trunc_u(v.DETBufferSizeYAllStates[i][j][k]);
        v.DETBufferSizeCThisState[k] = trunc_u(v.DETBufferSizeCAllStates[i][j][k]);
        v.NoOfDPPThisState[k] = v.NoOfDPP[i][j][k];
        // Reloaded for the DCN 3.0 deep-sleep step at the end of this pass, which reads the
        // DPPCLKs from the this-state field.
        v.RequiredDPPCLKThisState[k] = v.RequiredDPPCLK[i][j][k];
      }

      // Counts DPPs rather than planes, since the extra latency in minimum_dcfclk takes DPP
      // totals. It is cleared first so that a repeated run does not add to old values.
      v.TotalNumberOfDCCActiveDPP[i][j] = 0;
      for (uint32_t k = 0; k < n; ++k)
        if (v.DCCEnable[k]) v.TotalNumberOfDCCActiveDPP[i][j] += v.NoOfDPP[i][j][k];

      for (uint32_t k = 0; k < n; ++k) rows_of_plane(mode_lib, i, j, k, dcn31);

      // Assigning the base value anew matters: the entry is shared by both variants, and without
      // the restart the adjustment below would be added twice.
      v.UrgLatency[i] = max2(max2(v.UrgentLatencyPixelDataOnly, v.UrgentLatencyPixelMixedWithVMData),
                             v.UrgentLatencyVMDataOnly);
      // The latency grows as the fabric slows. With a reference of 1000, a clock of 800 and a
      // component of 2 us, (1000 / 800 - 1) * 2 adds 0.5 us; a clock above the reference shortens
      // it.
      if (v.DoUrgentLatencyAdjustment)
        v.UrgLatency[i] += (v.UrgentLatencyAdjustmentFabricClockReference /
                                v.FabricClockPerState[i] -
                            1) *
                           v.UrgentLatencyAdjustmentFabricClockComponent;

      // One plane whose buffer cannot hide the urgent latency marks the whole variant, and later
      // planes do not clear the mark.
      v.NotUrgentLatencyHiding[i][j] = false;
      for (uint32_t k = 0; k < n; ++k) {
        bool not_hiding = false;
        // The burst factors go into fields without a state index, so the bandwidth loop below has
        // to use them before the next variant replaces them.
        dml30_calculate_urgent_burst_factor(
            v.SwathWidthLumaUBThisState[k], v.SwathWidthChromaUBThisState[k],
            v.SwathHeightYThisState[k], v.SwathHeightCThisState[k], v.HTotal[k] / v.PixelClock[k],
            v.UrgLatency[i], v.CursorBufferSize, v.CursorWidth[k][0], v.CursorBPP[k][0],
            v.VRatio[k], v.BytePerPixelInDETY[k], v.BytePerPixelInDETC[k],
            v.DETBufferSizeYThisState[k], v.DETBufferSizeCThisState[k],
            &v.UrgentBurstFactorCursor[k], &v.UrgentBurstFactorLuma[k],
            &v.UrgentBurstFactorChroma[k], &not_hiding);
        if (not_hiding) v.NotUrgentLatencyHiding[i][j] = true;
      }

      // The totals are built up by addition, so they start from zero on each run.
      v.TotalVActivePixelBandwidth[i][j] = 0;
      v.TotalVActiveCursorBandwidth[i][j] = 0;
      v.TotalMetaRowBandwidth[i][j] = 0;
      v.TotalDPTERowBandwidth[i][j] = 0;
      for (uint32_t k = 0; k < n; ++k) {
        v.VActivePixelBandwidth[i][j][k] = v.ReadBandwidthLuma[k] * v.UrgentBurstFactorLuma[k] +
                                           v.ReadBandwidthChroma[k] * v.UrgentBurstFactorChroma[k];
        v.VActiveCursorBandwidth[i][j][k] = v.cursor_bw[k] * v.UrgentBurstFactorCursor[k];
        v.TotalVActivePixelBandwidth[i][j] += v.VActivePixelBandwidth[i][j][k];
        v.TotalVActiveCursorBandwidth[i][j] += v.VActiveCursorBandwidth[i][j][k];
        // Meta and page-table rows are stored for one DPP, so they are scaled by the count: two
        // DPPs at 35 add 70. The pixel and cursor rates already cover the whole plane.
        v.TotalMetaRowBandwidth[i][j] += v.NoOfDPP[i][j][k] * v.MetaRowBandwidthAllStates[i][j][k];
        v.TotalDPTERowBandwidth[i][j] += v.NoOfDPP[i][j][k] * v.DPTERowBandwidthAllStates[i][j][k];
      }

      // DCN 3.1 has stored this clock in swaths_per_state, so only DCN 3.0 computes it here, from
      // the fields reloaded at the top of the pass.
      if (!dcn31) deep_sleep_of_state(mode_lib, n, i, j, false);
    }
  }
}

// The result is in display clock cycles; the callers divide it by the DISPCLK and add the
// writeback latency to get a time.
double writeback_delay(const dml_vba_vars& v, uint32_t m) {
  return dml30_calculate_writeback_delay(
      static_cast<uint32_t>(v.WritebackLumaVTaps[m]), trunc_u(v.WritebackDestinationWidth[m]),
      trunc_u(v.WritebackDestinationHeight[m]), v.WritebackVRatio[m],
      trunc_u(v.WritebackSourceHeight[m]), v.HTotal[m]);
}

// Works in three steps for each state and variant: the writeback delay of the planes that own a
// timing, its copy to the planes blended into them, and then the VStartup limit of each plane.
void vstartup_per_state(dml_vba_vars& v, uint32_t n, uint32_t states, bool dcn31) {
  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      const double dispclk = v.RequiredDISPCLK[i][j];
      for (uint32_t k = 0; k < n; ++k) {
        // A plane whose BlendingAndTiming entry is its own index owns the timing; the others
        // receive their owner's delay afterwards.
        if (v.BlendingAndTiming[k] != k) continue;
        v.WritebackDelayTime[k] =
            v.WritebackEnable[k] ? writeback_delay(v, k) / dispclk + v.WritebackLatency : 0;
        // The slowest writeback among the planes on this timing decides, since they share one
        // vertical blank.
        for (uint32_t m = 0; m < n; ++m)
          if (v.BlendingAndTiming[m] == k && v.WritebackEnable[m])
            v.WritebackDelayTime[k] =
                max2(v.WritebackDelayTime[k], writeback_delay(v, m) / dispclk + v.WritebackLatency);
      }
      // This needs a loop of its own, because an owner can have a higher index than its follower:
      // plane 0 may take its delay from plane 2. The bound keeps an unassigned entry from indexing
      // past the array.
      for (uint32_t k = 0; k < n; ++k)
        if (v.BlendingAndTiming[k] < DML_MAX_PLANES)
          v.WritebackDelayTime[k] = v.WritebackDelayTime[v.BlendingAndTiming[k]];

      v.MaxMaxVStartup[i][j] = 0;
      for (uint32_t k = 0; k < n; ++k) {
        const double line_time = v.HTotal[k] / v.PixelClock[k];
        // One operand is widened first, so the subtraction is done in double.
        const double vblank = static_cast<double>(v.VTotal[k]) - v.VActive[k];
        // For a blank of 45 lines the field gets floor(22.5) = 22 lines. When the OPP converts
        // progressive to interlaced, the plane takes the ordinary branch instead.
        if (dcn31 && v.Interlace[k] && !v.ProgressiveToInterlaceUnitInOPP) {
          // An interlaced field has half the blanking; the writeback delay
          // is not counted.
          v.MaximumVStartupAllStates[i][j][k] = floor_g(vblank * 0.5, 1);
        } else {
          // The delay is rounded up to whole lines and at least one line is held back. With a
          // 45-line blank and 14.81 us lines, a 20 us delay costs 2 lines and leaves 43; without
          // writeback 44 remain.
          v.MaximumVStartupAllStates[i][j][k] =
              vblank - max2(1, ceil_g(v.WritebackDelayTime[k] / line_time, 1));
        }
        // DCN 3.1 limits the value to 1023 lines, so a blank of 1200 lines without writeback gives
        // 1023 rather than 1199.
        if (dcn31)
          v.MaximumVStartupAllStates[i][j][k] = min2(v.MaximumVStartupAllStates[i][j][k], 1023);
        // Keeps the largest limit of all planes for this state and variant; it was cleared before
        // the loop, so it cannot fall below zero.
        v.MaxMaxVStartup[i][j] = max2(v.MaxMaxVStartup[i][j], v.MaximumVStartupAllStates[i][j][k]);
      }
    }
  }
}

// The swaths must come first, because the row step reloads them from the per-state tables. The
// VStartup step reads neither result and depends only on the timings, the writeback settings and
// the required DISPCLK.
void sizing(display_mode_lib* mode_lib, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t n = v.NumberOfActivePlanes;
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;
  const uint32_t states = dml30_ms_num_states(mode_lib);
  swaths_per_state(mode_lib, n, states, dcn31);
  rows_and_bandwidth_per_state(mode_lib, n, states, dcn31);
  vstartup_per_state(v, n, states, dcn31);
}

}  // namespace

// Expects the DPP counts, ODM modes and required clocks of every state to be in place. It has to
// run before dml30_ms_return_bandwidth, whose minimum-clock mode reads the row, latency and
// VStartup tables written here.
void dml30_ms_sizing(display_mode_lib* mode_lib) { sizing(mode_lib, false); }

// Stands in the same relation to dml31_ms_return_bandwidth.
void dml31_ms_sizing(display_mode_lib* mode_lib) { sizing(mode_lib, true); }

}  // namespace orv
