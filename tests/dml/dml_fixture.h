// Records for the mode-library tests: the DCN 2.0 (Ziza 10) IP parameters
// and bounding box, and pipe records for common timings, each zero-filled
// before it is written as the library expects.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace dmlfix {

// Builds the inputs of the mode-library tests and the instance that holds them. The record
// builders return by value, so a test can edit its own copy without affecting others. They clear
// the whole record before setting fields, because the library and the tests compare records byte
// by byte, padding included. The instance builder passes the IP and bounding-box records to
// dml_init_instance, while pipe records go to the library with each call. The last two helpers run
// a callback on a simulated machine and search the lines it printed.
inline orv::dml_ip_params ziza10_ip() {
  orv::dml_ip_params ip;
  // Fields not named below stay zero, among them gpuvm_enable, hostvm_enable and ptoi_supported,
  // so a test has to switch those features on itself.
  std::memset(&ip, 0, sizeof ip);
  ip.gpuvm_max_page_table_levels = 4;
  ip.hostvm_max_page_table_levels = 4;
  ip.pte_group_size_bytes = 2048;
  ip.max_inter_dcn_tile_repeaters = 8;
  ip.num_dsc = 6;
  ip.odm_capable = 1;
  ip.rob_buffer_size_kbytes = 168;
  ip.det_buffer_size_kbytes = 164;
  ip.dpte_buffer_size_in_pte_reqs_luma = 84;
  ip.pde_proc_buffer_size_64k_reqs = 48;
  ip.dpp_output_buffer_pixels = 2560;
  ip.opp_output_buffer_lines = 1;
  ip.pixel_chunk_size_kbytes = 8;
  ip.pte_chunk_size_kbytes = 2;
  ip.meta_chunk_size_kbytes = 2;
  ip.writeback_chunk_size_kbytes = 2;
  ip.line_buffer_size_bits = 789504;
  ip.max_line_buffer_lines = 12;
  ip.writeback_luma_buffer_size_kbytes = 12;
  ip.writeback_chroma_buffer_size_kbytes = 8;
  ip.writeback_chroma_line_buffer_width_pixels = 4;
  // Minimum and maximum are both 1.0 in each direction, which leaves 1.0 as the only ratio within
  // the limits.
  ip.writeback_max_hscl_ratio = 1.0;
  ip.writeback_max_vscl_ratio = 1.0;
  ip.writeback_min_hscl_ratio = 1.0;
  ip.writeback_min_vscl_ratio = 1.0;
  ip.writeback_max_hscl_taps = 12;
  ip.writeback_max_vscl_taps = 12;
  ip.writeback_line_buffer_chroma_buffer_size = 14643;
  ip.max_num_dpp = 6;
  ip.max_num_otg = 6;
  ip.cursor_chunk_size = 2;
  ip.cursor_buffer_size = 8;
  ip.max_num_wb = 1;
  ip.max_dchub_pscl_bw_pix_per_clk = 4;
  ip.max_pscl_lb_bw_pix_per_clk = 2;
  ip.max_lb_vscl_bw_pix_per_clk = 4;
  ip.max_vscl_hscl_bw_pix_per_clk = 4;
  ip.max_hscl_ratio = 8.0;
  ip.max_vscl_ratio = 8.0;
  ip.hscl_mults = 4;
  ip.vscl_mults = 4;
  ip.max_hscl_taps = 8;
  ip.max_vscl_taps = 8;
  ip.xfc_supported = 1;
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
  // On by default, so a pipe's DCC request takes effect unless a test clears this.
  ip.dcc_supported = 1;
  ip.number_of_cursors = 1;
  return ip;
}

inline orv::dml_soc_bounding_box ziza10_soc() {
  orv::dml_soc_bounding_box soc;
  std::memset(&soc, 0, sizeof soc);
  // state, dscclk, dcfclk, socclk, dram, fabric, dispclk, phyclk, dppclk
  const double states[6][9] = {
      {0, 171, 560, 560, 8960, 560, 513, 540, 513},
      {1, 214, 694, 694, 11104, 694, 642, 600, 642},
      {2, 245, 875, 875, 14000, 875, 734, 810, 734},
      {3, 367, 1000, 1000, 16000, 1000, 1100, 810, 1100},
      {4, 428, 1200, 1200, 16000, 1200, 1284, 810, 1284},
      {5, 428, 1200, 1200, 16000, 1200, 1284, 810, 1284},
  };
  // Fills all six entries although num_states is 5. The fetch also reads the entry after the last
  // valid one, which here repeats entry 4 except for its state number.
  for (int i = 0; i < 6; ++i) {
    orv::dml_voltage_state& s = soc.clock_limits[i];
    // Columns are picked by position, so the table and these indices must change together. The
    // state number is kept as a double in the table and converted back, which is exact for such
    // small integers.
    s.state = static_cast<int32_t>(states[i][0]);
    s.dscclk_mhz = states[i][1];
    s.dcfclk_mhz = states[i][2];
    s.socclk_mhz = states[i][3];
    s.dram_speed_mts = states[i][4];
    s.fabricclk_mhz = states[i][5];
    s.dispclk_mhz = states[i][6];
    s.phyclk_mhz = states[i][7];
    s.dppclk_mhz = states[i][8];
  }
  // Entry 5 lies just past this count, and it is the one used when no state number matches the
  // requested level.
  soc.num_states = 5;
  soc.sr_exit_time_us = 8.6;
  soc.sr_enter_plus_exit_time_us = 10.9;
  soc.urgent_latency_us = 4.0;
  soc.urgent_latency_pixel_data_only_us = 4.0;
  soc.urgent_latency_pixel_mixed_with_vm_data_us = 4.0;
  soc.urgent_latency_vm_data_only_us = 4.0;
  soc.writeback_latency_us = 12.0;
  // Percentages are stored as 40.0, not as the fraction 0.4.
  soc.ideal_dram_bw_after_urgent_percent = 40.0;
  soc.pct_ideal_dram_sdp_bw_after_urgent_pixel_only = 40.0;
  soc.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm = 40.0;
  soc.pct_ideal_dram_sdp_bw_after_urgent_vm_only = 40.0;
  soc.max_avg_sdp_bw_use_normal_percent = 40.0;
  soc.max_avg_dram_bw_use_normal_percent = 40.0;
  soc.max_request_size_bytes = 256;
  soc.downspread_percent = 0.38;
  soc.dram_page_open_time_ns = 50.0;
  soc.dram_rw_turnaround_time_ns = 17.5;
  soc.dram_return_buffer_per_channel_bytes = 8192.0;
  soc.dram_channel_width_bytes = 2.0;
  soc.fabric_datapath_to_dcn_data_return_bytes = 64.0;
  soc.dcn_downspread_percent = 0.5;
  soc.dispclk_dppclk_vco_speed_mhz = 3850.0;
  soc.urgent_out_of_order_return_per_channel_pixel_only_bytes = 4096;
  soc.urgent_out_of_order_return_per_channel_pixel_and_vm_bytes = 4096;
  soc.urgent_out_of_order_return_per_channel_vm_only_bytes = 4096;
  soc.round_trip_ping_latency_dcfclk_cycles = 131;
  soc.urgent_out_of_order_return_per_channel_bytes = 256;
  soc.channel_interleave_bytes = 256;
  soc.num_banks = 8;
  soc.num_chans = 16;
  soc.vmm_page_size_bytes = 4096;
  // Differs from the dummy latency on the next line, which keeps the dummy P-state check false
  // until a test makes the two equal.
  soc.dram_clock_change_latency_us = 404.0;
  soc.dummy_pstate_latency_us = 5.0;
  soc.writeback_dram_clock_change_latency_us = 23.0;
  soc.return_bus_width_bytes = 64;
  soc.xfc_bus_transport_time_us = 20.0;
  soc.xfc_xbuf_latency_tolerance_us = 4.0;
  return soc;
}

// One full-screen 32-bit plane on a progressive timing, unscaled, on a
// four-lane DisplayPort output at 8 bits per component, filled as the DCN
// 2.0 pipe population fills it (no clocks: the mode support chooses them).
inline orv::dml_pipe_params plane_pipe(uint32_t hactive, uint32_t vactive, uint32_t htotal,
                                       uint32_t vtotal, double pixel_mhz, uint8_t otg = 0) {
  orv::dml_pipe_params p;
  // Clears the padding too, so two records built with the same arguments compare equal byte by
  // byte. The DPP and display clocks stay zero, which counts as not given.
  std::memset(&p, 0, sizeof p);
  auto& src = p.pipe.src;
  src.source_format = orv::DML_SRC_444_32;
  src.sw_mode = 9;  // 64 KB tiled
  src.surface_width_y = hactive;
  src.surface_height_y = vactive;
  src.viewport_width = hactive;
  src.viewport_height = vactive;
  // The pitch equals the width, so the surface has no unused pixels at the end of a line.
  src.data_pitch = hactive;
  src.cur0_src_width = 256;
  src.cur0_bpp = 1;
  src.num_cursors = 1;
  src.unbounded_req_mode = true;
  src.dcc_rate = 1;
  // The caps equal the pipe's own viewport and so cut nothing for a single pipe. A test that joins
  // split pipes must clear them, or three pieces of 640 would be cut from 1920 back to 640.
  src.viewport_width_max = hactive;
  src.viewport_height_max = vactive;
  auto& dst = p.pipe.dest;
  dst.recout_width = hactive;
  dst.recout_height = vactive;
  dst.full_recout_width = hactive;
  dst.full_recout_height = vactive;
  dst.htotal = htotal;
  dst.vtotal = vtotal;
  dst.hactive = hactive;
  dst.vactive = vactive;
  // Blanking starts right where the active area ends, in both directions.
  dst.hblank_start = hactive;
  dst.vblank_start = vactive;
  // The porch of 4 lines is used only if more than 4 blank lines exist: 1125 against 1080 gives 4,
  // while a total of 1084 would give 0.
  dst.vfront_porch = vtotal > vactive + 4 ? 4 : 0;
  dst.pixel_rate_mhz = pixel_mhz;
  // Defaults to 0, so planes built without the argument share one timing generator.
  dst.otg_inst = otg;
  auto& scl = p.pipe.scale_ratio_depth;
  scl.hscl_ratio = 1.0;
  scl.vscl_ratio = 1.0;
  scl.hscl_ratio_c = 1.0;
  scl.vscl_ratio_c = 1.0;
  scl.lb_depth = 4;
  auto& taps = p.pipe.scale_taps;
  taps.htaps = 1;
  taps.vtaps = 1;
  taps.htaps_c = 1;
  taps.vtaps_c = 1;
  p.dout.output_type = orv::DML_OUTPUT_DP;
  p.dout.output_format = orv::DML_OUTPUT_444;
  // Three components of 8 bits each.
  p.dout.output_bpp = 24;
  p.dout.dp_lanes = 4;
  p.dout.dsc_input_bpc = 12;
  // The only clock set here; with_clocks in the core tests adds the others.
  p.clks_cfg.refclk_mhz = 100;
  return p;
}

// The pixel clock matches the totals at 60 Hz: 2200 * 1125 * 60 = 148.5 million, and 4400 * 2250 *
// 60 = 594 million for the larger mode.
inline orv::dml_pipe_params pipe_1080p60() { return plane_pipe(1920, 1080, 2200, 1125, 148.5); }
inline orv::dml_pipe_params pipe_2160p60() { return plane_pipe(3840, 2160, 4400, 2250, 594.0); }

// A zero-filled instance initialised with the Ziza 10 records.
inline std::unique_ptr<orv::display_mode_lib> ziza10_lib(orv::dml_project project) {
  auto lib = std::make_unique<orv::display_mode_lib>();
  // Has to come before dml_init_instance, which leaves vba alone and for some projects the
  // function slots as well. Anything not cleared here would be taken for cached inputs or a set
  // slot.
  std::memset(lib.get(), 0, sizeof *lib);
  const orv::dml_ip_params ip = ziza10_ip();
  const orv::dml_soc_bounding_box soc = ziza10_soc();
  // The instance keeps its own copies in lib->ip and lib->soc, so the two local records may end
  // with this function.
  orv::dml_init_instance(lib.get(), &soc, &ip, project);
  return lib;
}

// Runs fn on a program thread of a simulated machine (for code that may
// warn) and returns the lines the machine printed.
inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  // A new machine for each call, so the returned lines belong to this run alone.
  orvtest::Machine m;
  m.run_program(fn);
  return m.board_lines();
}

// Looks for part anywhere within a single line; text that spans two lines is not found, and an
// empty list gives false.
inline bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace dmlfix
