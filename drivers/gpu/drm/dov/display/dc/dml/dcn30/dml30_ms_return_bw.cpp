// DCN 3.0 mode support: the DCFCLK each voltage state and split variant
// runs at (the state's own, or in minimum-DCFCLK mode what the average and
// prefetch bandwidth need), the bandwidth the memory system returns at that
// clock, the re-ordering buffer check and the active-bandwidth check.  DCN
// 3.1 forms the bandwidth from separate SDP port and DRAM shares, counts
// 102 cycles of arbiter delay and runs the minimum DCFCLK with its own
// efficiencies, without margin or clamp.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_ms.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Both operands are narrowed to float before the comparison, so even the winner comes back rounded
// to about seven significant digits: 16777217 returns as 16777216. Results that pass through here
// can differ slightly from the double sums around them.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }

// The count is capped because the loops below index arrays of DML_MAX_PLANES entries, among them
// the local ones in minimum_dcfclk.
uint32_t active_planes(const dml_vba_vars& v) {
  return v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
}

// The re-ordering buffer's room beside one pixel chunk, in bytes, taken as a
// signed difference: a buffer smaller than its chunk holds nothing and fails
// the check instead of wrapping round to a huge size.
double rob_bytes_beside_chunk(const dml_vba_vars& v) {
  // A 184 KB buffer with an 8 KB chunk leaves 176 * 1024 = 180224 bytes; a 4 KB buffer with the
  // same chunk gives -4096.
  return (static_cast<double>(v.ROBBufferSizeInKByte) - v.PixelChunkSizeInKByte) * 1024;
}

// The smallest DCFCLK each state and variant needs.  The generations
// differ in the normal efficiency, in what the page-table terms are divided
// by (DCN 3.0: a host VM factor; DCN 3.1: the normal efficiency a second
// time), in the extra latency, the DRAM clock-change latency, the
// dynamic-metadata timing and the margin.
void minimum_dcfclk(display_mode_lib* mode_lib, bool dcn31) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);
  const bool hostvm = v.HostVMEnable;
  // Only plane 0's entry is read, and the answer then holds for the whole configuration.
  const bool flip_required = v.ImmediateFlipRequirement[0] == 1;
  double normal_eff, hostvm_factor;
  if (dcn31) {
    // At 80 percent the page-table terms divided by both factors are divided by 0.8 * 0.8 = 0.64,
    // the pixel terms by 0.8 alone.
    normal_eff = v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency / 100;
    hostvm_factor = normal_eff;
  } else {
    normal_eff =
        (hostvm ? v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData
                : v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly) /
        100;
    // Multiplied by normal_eff this gives the VM-data-only efficiency, so terms divided by both
    // are charged at that rate. With 60 percent mixed and 30 percent VM-only, the factor is 0.5
    // and the product 0.6 * 0.5 = 0.3.
    hostvm_factor =
        hostvm ? v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly /
                     v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData
               : 1;
  }
  const double avg_sdp_pct =
      dcn31 ? v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation31
            : v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation;
  // FinalDRAMClockChangeLatency is filled in by dml30_ms_return_bandwidth before it asks for the
  // minimum clock. The DCN 3.1 path does not set that field and reads the plain latency.
  const double dram_latency = dcn31 ? v.DRAMClockChangeLatency : v.FinalDRAMClockChangeLatency;
  // The same cycle counts stand as literals in the re-ordering buffer checks below; a change to
  // one has to be made in both places.
  const double arbiter_delay = dcn31 ? 102 : 32;
  // Bus width and ping are cut to whole numbers here, while the bandwidth functions use them as
  // stored. The width is a divisor throughout, so it must be at least 1.
  const double bus = static_cast<uint32_t>(dcn_bw_trunc_i32(v.ReturnBusWidth));
  const double ping = static_cast<uint32_t>(dcn_bw_trunc_i32(v.RoundTripPingLatencyCycles));
  const uint32_t levels = v.GPUVMMaxPageTableLevels;
  const uint32_t host_levels = v.HostVMMaxNonCachedPageTableLevels;

  for (uint32_t i = 0; i < states; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      // The rate that fetches one row of page-table entries for every DPP within 15.75 line times.
      // With 2200 pixels per line at 148.5 MHz a line takes 14.81 us, so two DPPs with 4096 bytes
      // each need 8192 / 233.3 = 35.1 bytes per us.
      double flip_row_bw = 0;
      for (uint32_t k = 0; k < n; ++k)
        flip_row_bw += v.DPTEBytesPerRowAllStates[i][j][k] * v.NoOfDPP[i][j][k] /
                       (v.HTotal[k] * 15.75 / v.PixelClock[k]);
      // This wait is taken off every time budget below: the prefetch, the dynamic metadata and the
      // final per-plane deadline.
      const double t_wait = dml30_calculate_t_wait(v.MaxPrefetchMode, dram_latency,
                                                   v.UrgLatency[i], v.SREnterPlusExitTime);
      // Page-table row traffic is kept out of this sum because it carries the additional
      // hostvm_factor divisor.
      const double non_dpte_bw = v.TotalVActiveCursorBandwidth[i][j] +
                                 v.TotalVActivePixelBandwidth[i][j] + v.TotalMetaRowBandwidth[i][j];
      // With host VM or a required flip, the rows are charged at the faster 15.75-line rate worked
      // out above rather than at their steady rate.
      const double dpte_bw = (hostvm || flip_required) ? flip_row_bw : v.TotalDPTERowBandwidth[i][j];
      // The largest of three floors: the deep-sleep clock, the steady traffic within the average
      // share of the port, and the traffic at the urgent efficiency. For example, 6400 bytes per
      // us on a 64-byte bus at 60 percent needs 6400 / 64 / 0.6 = 166.7 MHz.
      const double average =
          max2(max2(v.ProjectedDCFCLKDeepSleepAllStates[i][j],
                    (non_dpte_bw + v.TotalDPTERowBandwidth[i][j]) / bus /
                        (avg_sdp_pct / 100)),
               (dpte_bw / hostvm_factor + non_dpte_bw) / normal_eff / bus);
      const double extra_bytes =
          dcn31 ? dml31_calculate_extra_latency_bytes(
                      v.ReorderingBytes, v.TotalNumberOfActiveDPP[i][j], v.PixelChunkSizeInKByte,
                      v.TotalNumberOfDCCActiveDPP[i][j], v.MetaChunkSize, v.GPUVMEnable, hostvm,
                      n, v.NoOfDPP[i][j], v.DPTEGroupBytes, 1.0, v.HostVMMinPageSize, host_levels)
                : dml30_calculate_extra_latency_bytes(
                      v.ReorderingBytes, v.TotalNumberOfActiveDPP[i][j], v.PixelChunkSizeInKByte,
                      v.TotalNumberOfDCCActiveDPP[i][j], v.MetaChunkSize, v.GPUVMEnable, hostvm,
                      n, v.NoOfDPP[i][j], v.DPTEGroupBytes,
                      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
                      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly,
                      v.HostVMMinPageSize, host_levels);
      // Bytes become bus cycles and the fixed round trip is added: 6400 bytes at 0.8 efficiency on
      // a 64-byte bus take 125 cycles, and a ping of 100 with 32 for the arbiter brings that to
      // 257.
      const double extra_cycles = extra_bytes / normal_eff / bus + (ping + arbiter_delay);

      // These per-plane results are kept in arrays because the deadline loop after the peak sum
      // reads them again.
      double pixel_cycles[DML_MAX_PLANES] = {};
      double prefetch_line_time[DML_MAX_PLANES] = {};
      double dm_vm_latency[DML_MAX_PLANES] = {};
      double peak = 0;
      for (uint32_t k = 0; k < n; ++k) {
        const double line_time = v.HTotal[k] / v.PixelClock[k];
        const double dpp = v.NoOfDPP[i][j][k];
        const double vs = v.MaximumVStartupAllStates[i][j][k];
        // Cycles to return the prefetched luma and chroma lines of one DPP; the peak formula
        // multiplies by the DPP count later.
        pixel_cycles[k] = (v.PrefetchLinesYAllStates[i][j][k] * v.SwathWidthLumaUBAllStates[i][j][k] *
                               v.BytePerPixelY[k] +
                           v.PrefetchLinesCAllStates[i][j][k] *
                               v.SwathWidthChromaUBAllStates[i][j][k] * v.BytePerPixelC[k]) /
                          normal_eff / bus;
        // Luma and chroma lines are fetched over the same period, so the larger count sets the
        // time. It is a divisor below, so one of the two counts must be nonzero.
        prefetch_line_time[k] =
            max2(v.PrefetchLinesYAllStates[i][j][k], v.PrefetchLinesCAllStates[i][j][k]) *
            line_time;
        // Each page-table level costs one urgent latency, multiplied by the host walk. Three
        // levels with two host levels cost 3 * 3 = 9 latencies, and three without host VM.
        dm_vm_latency[k] = (v.GPUVMEnable && v.DynamicMetadataEnable[k] &&
                            v.DynamicMetadataVMEnabled)
                               ? v.UrgLatency[i] * levels * (hostvm ? host_levels + 1.0 : 1.0)
                               : 0;
        // h and g together give the latencies the prefetch loses to page walks, less one. Four
        // levels with two host levels give 3 * 2 - 1 = 5 latencies; without host VM the same
        // tables give 1.
        const double h = hostvm ? host_levels + 1.0 : 1.0;
        const double g = levels <= 2 ? levels : levels - 2.0;
        const double prefetch_time =
            (vs - 1) * line_time - t_wait - v.UrgLatency[i] * (h * g - 1) - dm_vm_latency[k];

        double plane_peak;
        // Only a positive prefetch time yields a finite clock. Otherwise the plane asks for the
        // state's full DCFCLK.
        if (prefetch_time > 0) {
          // All cycles one DPP spends in its prefetch: two meta rows, two page-table rows, its
          // share of two extra latencies, the page directory bytes when there are more than two
          // levels, and the pixels.
          const double cycles =
              2 * v.MetaRowBytesAllStates[i][j][k] / normal_eff / bus +
              2 * v.DPTEBytesPerRowAllStates[i][j][k] / hostvm_factor / normal_eff / bus +
              2 * extra_cycles / dpp +
              (levels > 2 ? 1 : 0) * v.PDEAndMetaPTEBytesPerFrameAllStates[i][j][k] /
                  hostvm_factor / normal_eff / bus +
              pixel_cycles[k];
          // Pixels get the part of the prefetch time that matches their share of the cycles. With
          // 300 of 400 cycles, a 60 us prefetch leaves 45 us for lines that take 90 us to display,
          // so the ratio is 2.
          const double ratio = prefetch_line_time[k] / (prefetch_time * pixel_cycles[k] / cycles);
          // How far the burst factors and the cursor raise the plane's bandwidth above its plain
          // read rate. That read rate must not be zero.
          const double acceleration =
              (v.VActivePixelBandwidth[i][j][k] + v.VActiveCursorBandwidth[i][j][k]) /
              (v.ReadBandwidthLuma[k] + v.ReadBandwidthChroma[k]);
          // The ratio scales the clock linearly up to 4 and quadratically beyond: a ratio of 2
          // multiplies by 2 * 1, a ratio of 8 by 8 * 2 = 16.
          plane_peak = acceleration * (pixel_cycles[k] * dpp / prefetch_line_time[k]) *
                       max2(1, ratio) * max2(1, ratio * 0.25);
          if (hostvm || flip_required)
            plane_peak += dpte_bw * dpp / hostvm_factor / normal_eff / bus;
        } else {
          plane_peak = v.DCFCLKPerState[i];
        }

        if (v.DynamicMetadataEnable[k]) {
          double tsetup, tdmbf, tdmec, tdmsks;
          if (dcn31) {
            uint32_t vupdate_offset;
            double vupdate_width, vready_offset;
            dml31_calculate_vupdate_and_dynamic_metadata_parameters(
                v.MaxInterDCNTileRepeaters, v.HTotal[k], v.VTotal[k] - v.VActive[k],
                v.RequiredDPPCLK[i][j][k], v.RequiredDISPCLK[i][j],
                v.ProjectedDCFCLKDeepSleepAllStates[i][j], v.PixelClock[k],
                v.DynamicMetadataTransmittedBytes[k],
                v.DynamicMetadataLinesBeforeActiveRequired[k], v.Interlace[k],
                v.ProgressiveToInterlaceUnitInOPP, &tsetup, &tdmbf, &tdmec, &tdmsks,
                &vupdate_offset, &vupdate_width, &vready_offset);
          } else {
            dml30_calculate_dynamic_metadata_parameters(
                v.MaxInterDCNTileRepeaters, v.HTotal[k], v.VTotal[k] - v.VActive[k],
                v.RequiredDPPCLK[i][j][k], v.RequiredDISPCLK[i][j],
                v.ProjectedDCFCLKDeepSleepAllStates[i][j], v.PixelClock[k],
                v.DynamicMetadataTransmittedBytes[k],
                v.DynamicMetadataLinesBeforeActiveRequired[k], v.Interlace[k],
                v.ProgressiveToInterlaceUnitInOPP, &tsetup, &tdmbf, &tdmec, &tdmsks);
          }
          // What remains of VStartup for fetching the dynamic metadata after the wait, the setup
          // and transmit times and its page walk.
          const double allowed =
              vs * line_time - t_wait - tsetup - tdmbf - tdmec - tdmsks - dm_vm_latency[k];
          // The extra latency has to fit in that time: 257 cycles in 10 us need 25.7 MHz. With no
          // time left, the state's full clock replaces the plane's figure.
          plane_peak = allowed > 0 ? max2(plane_peak, extra_cycles / allowed) : v.DCFCLKPerState[i];
        }
        // The planes share one return bus, so their clocks add up.
        peak += plane_peak;
      }

      // Time the page-table steps cost in urgent latencies: four levels with two host levels give
      // 6 * 3 - 1 = 17, and four levels without host VM give 5. The second form equals the first
      // with zero host levels.
      double tvm_plus_2tr0 = 0;
      if (v.GPUVMEnable && hostvm)
        tvm_plus_2tr0 = v.UrgLatency[i] * ((levels + 2.0) * (host_levels + 1.0) - 1);
      else if (v.GPUVMEnable)
        tvm_plus_2tr0 = v.UrgLatency[i] * (levels + 1.0);

      // Unlike the summed peak, each plane's deadline here is a separate lower bound, so it is
      // combined by maximum.
      for (uint32_t k = 0; k < n; ++k) {
        const double line_time = v.HTotal[k] / v.PixelClock[k];
        const double t = (v.MaximumVStartupAllStates[i][j][k] - 2) * line_time - t_wait -
                         dm_vm_latency[k];
        // This strict test keeps both divisors below positive; the second is the larger one, as it
        // leaves out the quarter of the prefetch line time.
        if (tvm_plus_2tr0 + prefetch_line_time[k] / 4 < t) {
          peak = max2(peak, 2 * extra_cycles / (t - tvm_plus_2tr0 - prefetch_line_time[k] / 4));
          // For 3000 pixel cycles, 257 extra cycles and 60 us left, this asks for (3000 + 514) /
          // 60 = 58.6 MHz.
          peak = max2(peak, (pixel_cycles[k] + 2 * extra_cycles) / (t - tvm_plus_2tr0));
        } else {
          // The deadline cannot be met at any finite clock by this formula, so the peak becomes
          // the state's own clock. Later planes can only raise it or set it to the same value, and
          // the cap below brings it back.
          peak = v.DCFCLKPerState[i];
        }
      }

      // The margin counts in whole hundreds of percent; DCN 3.1 has none.
      const double margin = dcn31 ? 1 : v.PercentMarginOverMinimumRequiredDCFCLK / 100 + 1;
      // The 5 percent applies to both generations, and the state's clock caps the result: a need
      // of 400 becomes 420, or 410 in a state that runs at 410.
      v.DCFCLKState[i][j] = min2(v.DCFCLKPerState[i], margin * 1.05 * max2(average, peak));
    }
  }
}

// The worst out-of-order return of the three traffic kinds, over all channels: 8 channels at 4096
// bytes give 32768. minimum_dcfclk reads the stored result, so both callers set it first.
uint32_t reordering_bytes(const dml_vba_vars& v) {
  return static_cast<uint32_t>(dcn_bw_trunc_i32(
      v.NumberOfChannels * max2(max2(v.UrgentOutOfOrderReturnPerChannelPixelDataOnly,
                                     v.UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData),
                                v.UrgentOutOfOrderReturnPerChannelVMDataOnly)));
}

}  // namespace

// Overwrites DCFCLKState for every state and both variants. It reads ReorderingBytes and
// FinalDRAMClockChangeLatency, which must be set beforehand.
void dml30_minimum_dcfclk(display_mode_lib* mode_lib) { minimum_dcfclk(mode_lib, false); }

// Settles DCFCLKState first, since the returned bandwidth and the buffer check both depend on it,
// then fills the results of each state and variant. The minimum-clock mode also reads the tables
// that dml30_ms_sizing writes, so sizing has to run earlier.
void dml30_ms_return_bandwidth(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);

  v.ReorderingBytes = reordering_bytes(v);
  // Only a positive override counts; zero keeps the ordinary latency.
  v.FinalDRAMClockChangeLatency = v.DRAMClockChangeLatencyOverride > 0
                                      ? v.DRAMClockChangeLatencyOverride
                                      : v.DRAMClockChangeLatency;

  for (uint32_t i = 0; i < states; ++i) {
    v.DCFCLKState[i][0] = v.DCFCLKPerState[i];
    v.DCFCLKState[i][1] = v.DCFCLKPerState[i];
  }
  if (v.UseMinimumRequiredDCFCLK) {
    dml30_minimum_dcfclk(mode_lib);
    // The floor is applied after the per-state cap inside minimum_dcfclk, so it has the last word
    // on the clock.
    if (v.ClampMinDCFCLK) {
      for (uint32_t i = 0; i < states; ++i)
        for (uint32_t j = 0; j < 2; ++j)
          if (v.DCFCLKState[i][j] < v.MinDCFCLK) v.DCFCLKState[i][j] = v.MinDCFCLK;
    }
  }

  // Plain read rates without cursor, row traffic or burst factors; they do not depend on state or
  // variant, so one sum serves all.
  double total_read_bw = 0;
  for (uint32_t k = 0; k < n; ++k) total_read_bw += v.ReadBandwidthLuma[k] + v.ReadBandwidthChroma[k];

  // The same choice as normal_eff in minimum_dcfclk; the two must agree, or the minimum clock
  // would be sized for another efficiency than the one checked here.
  const double pct = v.HostVMEnable
                         ? v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData
                         : v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly;
  const double rob_bytes = rob_bytes_beside_chunk(v);
  for (uint32_t i = 0; i < states; ++i) {
    const double dram_bw = v.DRAMSpeedPerState[i] * v.NumberOfChannels * v.DRAMChannelWidth;
    for (uint32_t j = 0; j < 2; ++j) {
      const double dcfclk = v.DCFCLKState[i][j];
      // The slowest of port, DRAM and fabric sets the rate. A 64-byte port at 600 MHz gives 38400,
      // below a DRAM rate of 51200 and a fabric rate of 64000, and at 60 percent 23040 is
      // returned.
      v.IdealSDPPortBandwidthPerState[i][j] =
          min2(min2(v.ReturnBusWidth * dcfclk, dram_bw),
               v.FabricClockPerState[i] * v.FabricDatapathToDCNDataReturn);
      v.ReturnBWPerState[i][j] = v.IdealSDPPortBandwidthPerState[i][j] * pct / 100;
      const double return_bw = v.ReturnBWPerState[i][j];
      // Both sides are times: the re-ordering bytes plus the round trip must take less than
      // draining the free buffer room. At 23040 bytes per us and 600 MHz, 200 cycles equal 7680
      // bytes, so 32768 + 7680 = 40448 must stay below the room. Equality fails.
      v.ROBSupportByVariant[i][j] =
          v.ReorderingBytes / return_bw + (v.RoundTripPingLatencyCycles + 32) / dcfclk <
          rob_bytes / return_bw;
      // The average limit is the smaller of the port share and the DRAM share; a read rate exactly
      // at the limit still passes.
      v.MaxTotalVerticalActiveAvailableBandwidthByVariant[i][j] = min2(
          v.IdealSDPPortBandwidthPerState[i][j] *
              v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation / 100,
          dram_bw * v.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation / 100);
      v.TotalVerticalActiveBandwidthSupportByVariant[i][j] =
          total_read_bw <= v.MaxTotalVerticalActiveAvailableBandwidthByVariant[i][j];
    }
  }
}

// Follows the DCN 3.0 order of clock, bandwidth and checks, and likewise needs dml31_ms_sizing to
// have run when the minimum-clock mode is on. The ideal port bandwidth stays local instead of
// being stored per state.
void dml31_ms_return_bandwidth(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const uint32_t n = active_planes(v);
  const uint32_t states = dml30_ms_num_states(mode_lib);

  v.ReorderingBytes = reordering_bytes(v);
  for (uint32_t i = 0; i < states; ++i) {
    v.DCFCLKState[i][0] = v.DCFCLKPerState[i];
    v.DCFCLKState[i][1] = v.DCFCLKPerState[i];
  }
  // Must come after ReorderingBytes is set, because the extra latency is formed from it.
  if (v.UseMinimumRequiredDCFCLK) minimum_dcfclk(mode_lib, true);

  double total_read_bw = 0;
  for (uint32_t k = 0; k < n; ++k)
    total_read_bw += v.ReadBandwidthLuma[k] + v.ReadBandwidthChroma[k];

  // Host VM changes only the DRAM efficiency here; the port efficiency is one figure for both
  // cases.
  const double dram_pct = v.HostVMEnable
                              ? v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelMixedWithVMData
                              : v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelDataOnly;
  const double rob_bytes = rob_bytes_beside_chunk(v);
  for (uint32_t i = 0; i < states; ++i) {
    const double dram_bw = v.DRAMSpeedPerState[i] * v.NumberOfChannels * v.DRAMChannelWidth;
    for (uint32_t j = 0; j < 2; ++j) {
      const double dcfclk = v.DCFCLKState[i][j];
      // DRAM is left out of this minimum because it has its own efficiency, applied before the two
      // are compared.
      const double sdp_bw = min2(v.ReturnBusWidth * dcfclk,
                                 v.FabricClockPerState[i] * v.FabricDatapathToDCNDataReturn);
      // Derating first can change which side limits: a port rate of 38400 at 90 percent gives
      // 34560, while a DRAM rate of 51200 at 65 percent gives 33280, so DRAM decides although its
      // raw rate is higher.
      v.ReturnBWPerState[i][j] =
          min2(sdp_bw * v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency / 100,
               dram_bw * dram_pct / 100);
      const double return_bw = v.ReturnBWPerState[i][j];
      // The same time comparison as for DCN 3.0, with the cycle count that minimum_dcfclk uses for
      // its arbiter delay.
      v.ROBSupportByVariant[i][j] =
          v.ReorderingBytes / return_bw + (v.RoundTripPingLatencyCycles + 102) / dcfclk <
          rob_bytes / return_bw;
      v.MaxTotalVerticalActiveAvailableBandwidthByVariant[i][j] = min2(
          sdp_bw * v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation31 / 100,
          dram_bw * v.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation / 100);
      v.TotalVerticalActiveBandwidthSupportByVariant[i][j] =
          total_read_bw <= v.MaxTotalVerticalActiveAvailableBandwidthByVariant[i][j];
    }
  }
}

}  // namespace orv
