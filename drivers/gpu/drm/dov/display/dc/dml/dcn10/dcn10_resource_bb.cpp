// The DCN 1.0 display engine as the mode library and the DCN 1.0 bandwidth
// calculation see it: the mode library's IP and SoC records, the default
// calculation records the pool copies into the Display Core, and their
// adjustment to the chip.  Floating-point file: the pool construct calls in
// through dcn10_resource_init_mode_lib, which holds an FPU section.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Supplies the constant DCN 1.0 hardware figures and fits them to the chip at hand. The same
// engine is described twice, once for the mode library and once for the DCN 1.0 bandwidth
// calculation, so a figure found in both forms has to be changed in both. At init the library
// instance is set up and the calculation defaults are copied into the Display Core, then the
// copies are patched by display version, engine revision and memory width. The constant records
// themselves are not modified.
constexpr dml_ip_params make_dml_ip() {
  dml_ip_params ip{};
  ip.max_inter_dcn_tile_repeaters = 8;
  ip.rob_buffer_size_kbytes = 64;
  ip.det_buffer_size_kbytes = 164;
  ip.dpte_buffer_size_in_pte_reqs_luma = 42;
  ip.dpp_output_buffer_pixels = 2560;
  ip.opp_output_buffer_lines = 1;
  ip.pixel_chunk_size_kbytes = 8;
  ip.pte_enable = true;
  ip.pte_chunk_size_kbytes = 2;
  ip.meta_chunk_size_kbytes = 2;
  ip.writeback_chunk_size_kbytes = 2;
  ip.line_buffer_size_bits = 589824;
  ip.max_line_buffer_lines = 12;
  ip.writeback_luma_buffer_size_kbytes = 12;
  ip.writeback_chroma_buffer_size_kbytes = 8;
  ip.max_num_dpp = 4;
  ip.max_num_wb = 2;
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
  ip.dispclk_ramp_margin_percent = 1.0;
  ip.underscan_factor = 1.1;
  ip.min_vblank_lines = 14;
  ip.dppclk_delay_subtotal = 90;
  ip.dispclk_delay_subtotal = 42;
  ip.dcfclk_cstate_latency = 10.0;
  return ip;
}

// Fields not assigned here stay zero from the empty initializer. The latencies, the channel count
// and the return bus width reappear in dcn10_soc_defaults.
constexpr dml_soc_bounding_box make_dml_soc() {
  dml_soc_bounding_box soc{};
  soc.sr_exit_time_us = 9.0;
  soc.sr_enter_plus_exit_time_us = 11.0;
  soc.urgent_latency_us = 4.0;
  soc.writeback_latency_us = 12.0;
  soc.ideal_dram_bw_after_urgent_percent = 80.0;
  soc.max_request_size_bytes = 256;
  soc.downspread_percent = 0.5;
  soc.dram_page_open_time_ns = 50.0;
  soc.dram_rw_turnaround_time_ns = 17.5;
  soc.dram_return_buffer_per_channel_bytes = 8192.0;
  soc.round_trip_ping_latency_dcfclk_cycles = 128;
  soc.urgent_out_of_order_return_per_channel_bytes = 256;
  soc.channel_interleave_bytes = 256;
  soc.num_banks = 8;
  soc.num_chans = 2;
  soc.vmm_page_size_bytes = 4096;
  soc.dram_clock_change_latency_us = 17.0;
  soc.writeback_dram_clock_change_latency_us = 23.0;
  soc.return_bus_width_bytes = 64;
  return soc;
}

// Revisions 0xF0 to 0xFE of the engine: a lower urgent latency and a
// faster fabric.
bool is_late_revision(u32 rev) { return rev >= 0xF0 && rev <= 0xFE; }

}  // namespace

// Both builders are constexpr, so these records are computed at build time and no floating-point
// code runs outside an FPU section to fill them.
const dml_ip_params dcn10_dml_ip = make_dml_ip();
const dml_soc_bounding_box dcn10_dml_soc = make_dml_soc();

// The two-channel figures; a one-channel chip gets its own below.
const dcn_soc_bounding_box dcn10_soc_defaults = {
    .sr_exit_time = 9.0f,
    .sr_enter_plus_exit_time = 11.0f,
    .urgent_latency = 4.0f,
    .write_back_latency = 12.0f,
    .percent_of_ideal_drambw_received_after_urg_latency = 80.0f,
    .dram_clock_change_latency = 17.0f,
    .fabric_and_dram_bandwidth_vmax0p9 = 38.4f,
    .fabric_and_dram_bandwidth_vnom0p8 = 34.133f,
    .fabric_and_dram_bandwidth_vmid0p72 = 29.866f,
    .fabric_and_dram_bandwidth_vmin0p65 = 25.6f,
    .number_of_channels = 2,
    .dml_only_value_a = 256,
    .dcfclk_level3 = 600.0f,
    .dcfclk_level2 = 600.0f,
    .dcfclk_level1 = 400.0f,
    .dcfclk_level0 = 300.0f,
    .dispclk_limit_level3 = 1086.0f,
    .dispclk_limit_level1 = 661.0f,
    .dispclk_limit_level2 = 910.0f,
    .dispclk_limit_level0 = 300.0f,
    .dppclk_limit_level3 = 1086.0f,
    .dppclk_limit_level2 = 910.0f,
    .dppclk_limit_level1 = 661.0f,
    .dppclk_limit_level0 = 300.0f,
    .soc_clock_mhz = 208.0f,
    .phyclk_limit_level3 = 810.0f,
    .phyclk_limit_level2 = 810.0f,
    .phyclk_limit_level1 = 600.0f,
    .phyclk_limit_level0 = 600.0f,
    .downspread_percent = 0.5f,
    .round_trip_cycles = 128,
    .out_of_order_bytes_per_channel = 256,
    .dml_only_value_b = 4096,
    .return_bytes_per_clock = 64,
    .max_bandwidth_fraction = 0.7f,
};

// The buffer sizes, scaler limits and pipe counts match make_dml_ip, for example 164 KB of DET, 42
// PTE requests and 4 DPPs.
const dcn_ip_params dcn10_ip_defaults = {
    .rob_buffer_size_in_kbyte = 64.0f,
    .det_buffer_size_in_kbyte = 164.0f,
    .dpp_output_buffer_pixels = 2560.0f,
    .opp_output_buffer_lines = 1.0f,
    .pixel_chunk_size_in_kbyte = 8.0f,
    .max_num_dpp = 4,
    .max_num_writeback = 2,
    .page_tables_on = 6,
    .pte_chunk_kb = 2,
    .meta_chunk_kb = 2,
    .writeback_chunk_kb = 2,
    .half_dispclk_for_two_dpp = 13,
    .dp_output_single_byte = 13,
    .line_buffer_bits = 589824,
    .line_buffer_max_lines = 12,
    .lb_depth_override = 13,
    .lb_bits_per_pixel_override = 24,
    .writeback_luma_kb = 12,
    .writeback_chroma_kb = 8,
    .hub_to_scaler_pixels_per_clock = 4,
    .scaler_to_lb_pixels_per_clock = 2,
    .extra_throughput_limit_1 = 4,
    .extra_throughput_limit_2 = 4,
    .h_ratio_limit = 4.0f,
    .v_ratio_limit = 4.0f,
    .h_taps_limit = 8,
    .v_taps_limit = 8,
    .pte_buffer_requests = 42,
    .dispclk_ramp_margin_percent = 1.0f,
    .underscan_scale = 1.1f,
    .tile_repeaters = 8,
    .vstartup_may_exceed_vblank = 6,
    .independent_420_swath_heights = 6,
    .dcfclk_cstate_cycles = 10,
};

// Needs dcn_soc and dcn_ip already filled with the defaults, dc->dml initialized, and an open FPU
// section, as it stores floating-point values. Latency, bandwidth and channel changes go to
// dcn_soc alone; of the mode library's records only ip.max_num_dpp is touched.
void dcn10_patch_soc_and_ip_params(dc* dc) {
  dcn_soc_bounding_box* soc = dc->dcn_soc;
  dcn_ip_params* ip = dc->dcn_ip;
  const u32 rev = dc->ctx->asic_id.hw_internal_rev;

  if (dc->ctx->dce_version == DCN_VERSION_1_01) {
    // The pipe limit is held in the library's IP record and in dcn_ip, so both are lowered from 4
    // to 3 to keep the two calculations in agreement.
    dc->dml.ip.max_num_dpp = 3;
    soc->dram_clock_change_latency = 23.0f;
    ip->max_num_dpp = 3;
  }
  if (is_late_revision(rev)) {
    soc->urgent_latency = 3.0f;
    // This flag outlives the record patching: it is set for late revisions and not cleared here
    // for others.
    dc->debug.disable_dmcu = true;
    soc->fabric_and_dram_bandwidth_vmax0p9 = 41.6f;
  }

  // One channel is 64 bits wide and the division truncates: a width of 128 gives 2 channels, 64
  // gives 1, and 32 gives 0.
  soc->number_of_channels = static_cast<int>(dc->ctx->asic_id.vram_width / 64);
  // The warning does not stop the setup: a width of 192 keeps 3 channels together with the
  // two-channel bandwidth figures.
  WARN_ON_ONCE(soc->number_of_channels > 2);
  // A width below 64, including an unreported 0, falls back to the two channels the default
  // bandwidths were written for. This has to come before the one-channel test.
  if (soc->number_of_channels == 0) soc->number_of_channels = 2;

  // One channel gets half of each two-channel bandwidth, for example 38.4 becomes 19.2 and 25.6
  // becomes 12.8.
  if (soc->number_of_channels == 1) {
    soc->fabric_and_dram_bandwidth_vmax0p9 = 19.2f;
    soc->fabric_and_dram_bandwidth_vnom0p8 = 17.066f;
    soc->fabric_and_dram_bandwidth_vmid0p72 = 14.933f;
    soc->fabric_and_dram_bandwidth_vmin0p65 = 12.8f;
    // The assignment above has just overwritten the late-revision maximum of 41.6, so the revision
    // is tested again and half of that figure, 20.8, is stored.
    if (is_late_revision(rev)) soc->fabric_and_dram_bandwidth_vmax0p9 = 20.8f;
  }
}

// dc->ctx, dc->dcn_ip and dc->dcn_soc must be valid beforehand, since they are dereferenced
// without a check.
void dcn10_resource_init_mode_lib(dc* dc) {
  dc_fpu_begin(__func__, __LINE__);
  // Comes before the patch step, which writes into the dc->dml.ip set up here.
  dml_init_instance(&dc->dml, &dcn10_dml_soc, &dcn10_dml_ip, DML_PROJECT_DCN10);
  *dc->dcn_ip = dcn10_ip_defaults;
  *dc->dcn_soc = dcn10_soc_defaults;
  // Must follow the two whole-record copies, which would otherwise wipe out the chip's
  // adjustments. Starting from fresh defaults also keeps a repeated call from building on earlier
  // changes.
  dcn10_patch_soc_and_ip_params(dc);
  dc_fpu_end(__func__, __LINE__);
}

}  // namespace orv
