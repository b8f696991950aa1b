// The DCN 2.1 display engine as the mode library sees it: its IP
// parameters and its SoC bounding box with the eight built-in clock states.
// The pool construct sets the pipe counts, and the clock-state update
// rebuilds the states from the SMU's clock table, before the library copies
// them.  Floating-point file (initialised data only).
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"

namespace orv {

namespace {

// An APU engine: four pipes and OTGs, three DSC encoders, one writeback,
// GPU VM and host VM through the IOMMU with four page-table levels.  The
// buffer sizes and delays are those of the DCN 2.0 engine, whose blocks
// this one keeps.
constexpr dml_ip_params ip_dcn21() {
  dml_ip_params ip{};
  ip.gpuvm_enable = true;
  ip.hostvm_enable = true;
  ip.gpuvm_max_page_table_levels = 4;
  ip.hostvm_max_page_table_levels = 4;
  ip.hostvm_cached_page_table_levels = 2;
  ip.max_inter_dcn_tile_repeaters = 8;
  ip.num_dsc = 3;
  ip.odm_capable = 1;
  ip.rob_buffer_size_kbytes = 168;
  ip.det_buffer_size_kbytes = 164;
  ip.dpte_buffer_size_in_pte_reqs_luma = 44;
  ip.dpte_buffer_size_in_pte_reqs_chroma = 42;
  ip.pde_proc_buffer_size_64k_reqs = 48;
  ip.dpp_output_buffer_pixels = 2560;
  ip.opp_output_buffer_lines = 1;
  ip.pixel_chunk_size_kbytes = 8;
  ip.pte_enable = true;
  ip.max_page_table_levels = 4;
  ip.pte_chunk_size_kbytes = 2;
  ip.meta_chunk_size_kbytes = 2;
  ip.min_meta_chunk_size_bytes = 256;
  ip.writeback_chunk_size_kbytes = 2;
  ip.line_buffer_size_bits = 789504;
  ip.max_line_buffer_lines = 12;
  ip.writeback_luma_buffer_size_kbytes = 12;
  ip.writeback_chroma_buffer_size_kbytes = 8;
  ip.writeback_chroma_line_buffer_width_pixels = 4;
  ip.writeback_max_hscl_ratio = 1.0;
  ip.writeback_max_vscl_ratio = 1.0;
  ip.writeback_min_hscl_ratio = 1.0;
  ip.writeback_min_vscl_ratio = 1.0;
  ip.writeback_max_hscl_taps = 12;
  ip.writeback_max_vscl_taps = 12;
  ip.writeback_line_buffer_chroma_buffer_size = 14643;
  ip.max_num_dpp = 4;
  ip.max_num_otg = 4;
  ip.cursor_chunk_size = 2;
  ip.cursor_buffer_size = 8;
  ip.max_num_wb = 1;
  ip.max_dchub_pscl_bw_pix_per_clk = 4;
  ip.max_pscl_lb_bw_pix_per_clk = 2;
  ip.max_lb_vscl_bw_pix_per_clk = 4;
  ip.max_vscl_hscl_bw_pix_per_clk = 4;
  ip.max_hscl_ratio = 4.0;
  ip.max_vscl_ratio = 4.0;
  ip.hscl_mults = 4;
  ip.vscl_mults = 4;
  ip.max_hscl_taps = 8;
  ip.max_vscl_taps = 8;
  ip.xfc_supported = 0;
  ip.dispclk_ramp_margin_percent = 1.0;
  ip.xfc_fill_bw_overhead_percent = 10.0;
  ip.underscan_factor = 1.1;
  ip.min_vblank_lines = 32;
  ip.dppclk_delay_subtotal = 77;
  ip.dispclk_delay_subtotal = 87;
  ip.dcfclk_cstate_latency = 10.0;
  ip.dppclk_delay_scl = 50;
  ip.dppclk_delay_scl_lb_only = 16;
  ip.dppclk_delay_cnvc_formatter = 8;
  ip.dppclk_delay_cnvc_cursor = 6;
  ip.dcc_supported = 1;
  ip.number_of_cursors = 1;
  return ip;
}

// Per state: the DSC clock, DCF clock, SoC clock, DRAM speed, fabric
// clock, display clock, PHY clock and DPP clock (MHz, MT/s); the other
// clocks of a state are 0.
constexpr double kStates[8][8] = {
    {205.67, 400.0, 278.0, 1600.0, 400.0, 600.0, 600.0, 400.0},
    {205.67, 464.52, 278.0, 1600.0, 800.0, 654.55, 600.0, 626.09},
    {287.67, 514.29, 278.0, 1866.0, 933.0, 757.89, 600.0, 685.71},
    {318.334, 576.0, 715.0, 2134.0, 1067.0, 847.06, 600.0, 757.89},
    {489.0, 626.09, 953.0, 2400.0, 1200.0, 900.0, 810.0, 847.06},
    {287.67, 685.71, 278.0, 2666.0, 1333.0, 1028.57, 810.0, 960.0},
    {318.334, 757.89, 715.0, 3200.0, 1467.0, 1107.69, 810.0, 1028.57},
    {489.0, 847.06, 953.0, 4266.0, 1600.0, 1395.0, 1325.0, 1285.0},
};

// The latencies and fabric figures are those of the DCN 2.0 boxes; the SMU
// clock table and the Display Core's overrides adjust them at run time.
constexpr dml_soc_bounding_box soc_dcn21() {
  dml_soc_bounding_box bb{};
  for (int i = 0; i < 8; ++i) {
    dml_voltage_state& s = bb.clock_limits[i];
    s.state = i;
    s.dscclk_mhz = kStates[i][0];
    s.dcfclk_mhz = kStates[i][1];
    s.socclk_mhz = kStates[i][2];
    s.dram_speed_mts = kStates[i][3];
    s.fabricclk_mhz = kStates[i][4];
    s.dispclk_mhz = kStates[i][5];
    s.phyclk_mhz = kStates[i][6];
    s.dppclk_mhz = kStates[i][7];
  }
  bb.num_states = 8;
  bb.sr_exit_time_us = 8.6;
  bb.sr_enter_plus_exit_time_us = 10.9;
  bb.urgent_latency_us = 4.0;
  bb.urgent_latency_pixel_data_only_us = 4.0;
  bb.urgent_latency_pixel_mixed_with_vm_data_us = 4.0;
  bb.urgent_latency_vm_data_only_us = 4.0;
  bb.writeback_latency_us = 12.0;
  bb.ideal_dram_bw_after_urgent_percent = 40.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_only = 40.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm = 40.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_vm_only = 40.0;
  bb.max_avg_sdp_bw_use_normal_percent = 40.0;
  bb.max_avg_dram_bw_use_normal_percent = 40.0;
  bb.max_request_size_bytes = 256;
  bb.downspread_percent = 0.38;
  bb.dram_page_open_time_ns = 50.0;
  bb.dram_rw_turnaround_time_ns = 17.5;
  bb.dram_return_buffer_per_channel_bytes = 8192.0;
  bb.dram_channel_width_bytes = 4.0;
  bb.fabric_datapath_to_dcn_data_return_bytes = 32.0;
  bb.dcn_downspread_percent = 0.5;
  bb.dispclk_dppclk_vco_speed_mhz = 3600.0;
  bb.urgent_out_of_order_return_per_channel_pixel_only_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_pixel_and_vm_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_vm_only_bytes = 4096;
  bb.round_trip_ping_latency_dcfclk_cycles = 128;
  bb.urgent_out_of_order_return_per_channel_bytes = 4096;
  bb.channel_interleave_bytes = 256;
  bb.num_banks = 8;
  bb.num_chans = 4;
  bb.vmm_page_size_bytes = 4096;
  bb.gpuvm_min_page_size_bytes = 4096;
  bb.hostvm_min_page_size_bytes = 4096;
  bb.dram_clock_change_latency_us = 404.0;
  bb.writeback_dram_clock_change_latency_us = 23.0;
  bb.return_bus_width_bytes = 64;
  return bb;
}

}  // namespace

constinit dml_ip_params dcn21_ip = ip_dcn21();
constinit dml_soc_bounding_box dcn21_soc = soc_dcn21();

}  // namespace orv
