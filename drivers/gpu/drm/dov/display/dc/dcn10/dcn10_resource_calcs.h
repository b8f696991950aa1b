// What the DCN 1.0 resource pool uses of the DCN 1.0 bandwidth
// calculation: its two calculation records (the SoC and IP figures the
// calculation reads, single precision), and the four calculation entry
// points.  The records here carry the fields the pool fills and adjusts;
// the calculation adds the rest of its figures after them.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_state;

// The SoC figures (latencies in microseconds, bandwidths in GB/s).
struct dcn_soc_bounding_box {
  float sr_exit_time;
  float sr_enter_plus_exit_time;
  float urgent_latency;
  float write_back_latency;
  float percent_of_ideal_drambw_received_after_urg_latency;
  float dram_clock_change_latency;
  // Fabric-and-DRAM bandwidth at the four voltage levels, highest first.
  float fabric_and_dram_bandwidth_vmax0p9;
  float fabric_and_dram_bandwidth_vnom0p8;
  float fabric_and_dram_bandwidth_vmid0p72;
  float fabric_and_dram_bandwidth_vmin0p65;
  int number_of_channels;
};

// The IP figures.
struct dcn_ip_params {
  float rob_buffer_size_in_kbyte;
  float det_buffer_size_in_kbyte;
  float dpp_output_buffer_pixels;
  float opp_output_buffer_lines;
  float pixel_chunk_size_in_kbyte;
  int max_num_dpp;
  int max_num_writeback;
};

// The DCN 1.0 pool's validate_bandwidth slot: true when the state fits.
bool dcn_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate);
// Refreshes the SoC record's clock levels from power management.
void dcn_bw_update_from_pplib(dc* dc);
// Copies the SoC and IP records into dc's mode-library instance.
void dcn_bw_sync_calcs_and_dml(dc* dc);
// Sends the watermark clock ranges to power management.
void dcn_bw_notify_pplib_of_wm_ranges(dc* dc);

}  // namespace orv
