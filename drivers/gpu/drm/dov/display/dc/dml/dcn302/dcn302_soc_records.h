// The built-in DCN 3.02 mode-library records, as constant expressions so
// that the DCN 3.03 records can be written as their differences.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"

namespace orv {

// Five pipes, OTGs and DSC encoders, one writeback, GPU VM allowed, ODM
// combine up to 4:1.
inline constexpr dml_ip_params dcn302_builtin_ip() {
  // Unassigned fields take their defaults. The record is returned by value, so another one can
  // start from a copy and change single fields.
  dml_ip_params ip{};
  ip.use_min_dcfclk = false;
  // Only a default, since the construct's patch overwrites it from the device configuration.
  ip.clamp_min_dcfclk = false;
  ip.gpuvm_enable = true;
  ip.gpuvm_max_page_table_levels = 2;
  ip.hostvm_max_page_table_levels = 4;
  ip.hostvm_cached_page_table_levels = 0;
  ip.pte_group_size_bytes = 2048;
  ip.num_dsc = 5;
  ip.odm_capable = 1;
  ip.rob_buffer_size_kbytes = 184;
  ip.det_buffer_size_kbytes = 184;
  ip.dpte_buffer_size_in_pte_reqs_luma = 64;
  ip.dpte_buffer_size_in_pte_reqs_chroma = 34;
  ip.pde_proc_buffer_size_64k_reqs = 48;
  ip.dpp_output_buffer_pixels = 2560;
  ip.opp_output_buffer_lines = 1;
  ip.pixel_chunk_size_kbytes = 8;
  ip.pte_enable = true;
  ip.max_page_table_levels = 2;
  ip.pte_chunk_size_kbytes = 2;
  ip.meta_chunk_size_kbytes = 2;
  ip.min_meta_chunk_size_bytes = 256;
  ip.writeback_chunk_size_kbytes = 8;
  ip.line_buffer_size_bits = 789504;
  ip.max_line_buffer_lines = 12;
  ip.writeback_interface_buffer_size_kbytes = 90;
  // Both counts are replaced by the pool's pipe count when the construct patches the record, so
  // they matter only until then.
  ip.max_num_dpp = 5;
  ip.max_num_otg = 5;
  ip.max_num_hdmi_frl_outputs = 1;
  ip.max_num_wb = 1;
  ip.max_dchub_pscl_bw_pix_per_clk = 4;
  ip.max_pscl_lb_bw_pix_per_clk = 2;
  ip.max_lb_vscl_bw_pix_per_clk = 4;
  ip.max_vscl_hscl_bw_pix_per_clk = 4;
  ip.max_hscl_ratio = 6.0;
  ip.max_vscl_ratio = 6.0;
  ip.hscl_mults = 4;
  ip.vscl_mults = 4;
  ip.max_hscl_taps = 8;
  ip.max_vscl_taps = 8;
  ip.dispclk_ramp_margin_percent = 1.0;
  ip.underscan_factor = 1.11;
  ip.min_vblank_lines = 32;
  ip.dppclk_delay_subtotal = 46;
  ip.dynamic_metadata_vm_enabled = true;
  ip.dppclk_delay_scl_lb_only = 16;
  ip.dppclk_delay_scl = 50;
  ip.dppclk_delay_cnvc_formatter = 27;
  ip.dppclk_delay_cnvc_cursor = 6;
  ip.dispclk_delay_subtotal = 119;
  ip.dcfclk_cstate_latency = 5.2;
  ip.max_inter_dcn_tile_repeaters = 8;
  ip.odm_combine_4to1_supported = true;
  ip.xfc_supported = false;
  ip.xfc_fill_bw_overhead_percent = 10.0;
  ip.xfc_fill_constant_bytes = 0;
  ip.gfx7_compat_tiling_supported = 0;
  ip.number_of_cursors = 1;
  // The writeback scaler is a single tap each way.
  ip.writeback_max_hscl_taps = 1;
  ip.writeback_max_vscl_taps = 1;
  // Minimum and maximum ratios are all 1.0, which admits writeback at the source size only.
  ip.writeback_max_hscl_ratio = 1.0;
  ip.writeback_max_vscl_ratio = 1.0;
  ip.writeback_min_hscl_ratio = 1.0;
  ip.writeback_min_vscl_ratio = 1.0;
  ip.writeback_line_buffer_buffer_size = 0;
  ip.writeback_luma_buffer_size_kbytes = 12;
  ip.writeback_chroma_buffer_size_kbytes = 8;
  ip.writeback_chroma_line_buffer_width_pixels = 4;
  ip.cursor_chunk_size = 2;
  ip.cursor_buffer_size = 16;
  ip.dcc_supported = 1;
  return ip;
}

inline constexpr dml_soc_bounding_box dcn302_builtin_soc() {
  dml_soc_bounding_box bb{};
  // Only state 0 is built in. Its DCFCLK, SOCCLK, fabric clock and memory speed are not set here;
  // the rebuild from the clock table supplies them.
  dml_voltage_state& s0 = bb.clock_limits[0];
  s0.state = 0;
  // This clock, DPPCLK and PHYCLK serve as fallbacks: the rebuild uses them when the clock table
  // reports no nonzero maximum of its own.
  s0.dispclk_mhz = 562.0;
  s0.dppclk_mhz = 300.0;
  s0.phyclk_mhz = 300.0;
  s0.phyclk_d18_mhz = 667.0;
  // The rebuild copies this and the D18 PHY clock into each state it makes, state 0 included, so
  // they survive repeated rebuilds.
  s0.dscclk_mhz = 405.6;
  s0.dtbclk_mhz = 0.0;
  bb.num_states = 1;
  bb.sr_exit_time_us = 26.5;
  bb.sr_enter_plus_exit_time_us = 31.0;
  bb.urgent_latency_us = 4.0;
  bb.urgent_latency_pixel_data_only_us = 4.0;
  bb.urgent_latency_pixel_mixed_with_vm_data_us = 4.0;
  bb.urgent_latency_vm_data_only_us = 4.0;
  bb.urgent_out_of_order_return_per_channel_pixel_only_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_pixel_and_vm_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_vm_only_bytes = 4096;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_only = 80.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm = 60.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_vm_only = 40.0;
  bb.max_avg_sdp_bw_use_normal_percent = 60.0;
  // The rebuild applies this and the 60 percent SDP share to the same raw DRAM bandwidth and takes
  // the smaller, so the 40 percent decides. For a 1000 MHz table entry with 8 channels of 2 bytes,
  // 256000 MB/s becomes 102400.
  bb.max_avg_dram_bw_use_normal_percent = 40.0;
  bb.writeback_latency_us = 12.0;
  bb.max_request_size_bytes = 256;
  bb.fabric_datapath_to_dcn_data_return_bytes = 64.0;
  bb.dcn_downspread_percent = 0.5;
  bb.downspread_percent = 0.38;
  bb.dram_page_open_time_ns = 50.0;
  bb.dram_rw_turnaround_time_ns = 17.5;
  bb.dram_return_buffer_per_channel_bytes = 8192.0;
  bb.round_trip_ping_latency_dcfclk_cycles = 156;
  bb.urgent_out_of_order_return_per_channel_bytes = 4096;
  bb.channel_interleave_bytes = 256;
  bb.num_banks = 8;
  bb.gpuvm_min_page_size_bytes = 4096;
  bb.hostvm_min_page_size_bytes = 4096;
  bb.dram_clock_change_latency_us = 404.0;
  bb.dummy_pstate_latency_us = 5.0;
  bb.writeback_dram_clock_change_latency_us = 23.0;
  // The rebuild divides usable bandwidth by 60 percent of this width, 38.4 bytes per clock, to
  // find the DCFCLK that matches a memory clock: 102400 MB/s needs 2666 MHz after truncation. A
  // width of 0 would give 0, which is then raised to the first table entry's DCFCLK.
  bb.return_bus_width_bytes = 64;
  // Used until a clock manager is present, whose VCO frequency then replaces it.
  bb.dispclk_dppclk_vco_speed_mhz = 3650.0;
  bb.xfc_bus_transport_time_us = 20.0;
  bb.xfc_xbuf_latency_tolerance_us = 4.0;
  bb.use_urgent_burst_bw = 1;
  bb.min_dcfclk_mhz = 500.0;
  return bb;
}

}  // namespace orv
