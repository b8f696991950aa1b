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

  // The calculation's further figures.  Per-level groups keep the order
  // of the levels as written (note DISPCLK: 3, 1, 2, 0).
  u32 dml_only_value_a;  // the mode library's largest request, bytes
  float dcfclk_level3, dcfclk_level2, dcfclk_level1, dcfclk_level0;  // MHz
  float dispclk_limit_level3, dispclk_limit_level1, dispclk_limit_level2, dispclk_limit_level0;
  float dppclk_limit_level3, dppclk_limit_level2, dppclk_limit_level1, dppclk_limit_level0;
  float soc_clock_mhz;
  float phyclk_limit_level3, phyclk_limit_level2, phyclk_limit_level1, phyclk_limit_level0;
  float downspread_percent;
  int round_trip_cycles;              // DCFCLK cycles
  int out_of_order_bytes_per_channel;
  int dml_only_value_b;               // the mode library's page size, bytes
  int return_bytes_per_clock;
  // Share of the level-3 bandwidth the read bandwidth must stay below.
  float max_bandwidth_fraction;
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

  // The calculation's further figures (codes: 6 yes, 13 no).
  int page_tables_on;
  int pte_chunk_kb;
  int meta_chunk_kb;
  int writeback_chunk_kb;
  int half_dispclk_for_two_dpp;
  int dp_output_single_byte;
  int line_buffer_bits;
  int line_buffer_max_lines;
  int lb_depth_override;
  int lb_bits_per_pixel_override;
  int writeback_luma_kb;
  int writeback_chroma_kb;
  int hub_to_scaler_pixels_per_clock;
  int scaler_to_lb_pixels_per_clock;
  int extra_throughput_limit_1;
  int extra_throughput_limit_2;
  float h_ratio_limit;
  float v_ratio_limit;
  int h_taps_limit;
  int v_taps_limit;
  int pte_buffer_requests;
  float dispclk_ramp_margin_percent;
  float underscan_scale;
  int tile_repeaters;
  int vstartup_may_exceed_vblank;
  int independent_420_swath_heights;
  int dcfclk_cstate_cycles;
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
