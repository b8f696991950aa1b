// The DCN 3.0 display engine as the mode library sees it: its IP
// parameters and its SoC bounding box, the patches the pool construct makes
// to them (latency overrides, the video BIOS's latencies, the pipes the
// fuses leave), and the clock states rebuilt from the SMU's clock table
// once the clock manager has read it.  Floating-point file: everything here
// runs inside an FPU section.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Six pipes, OTGs and DSC encoders, one writeback, GPU VM with four
// page-table levels, ODM combine up to 4:1.
constexpr dml_ip_params ip_dcn30() {
  // Value-initialising first gives every member a defined value, so a parameter that is not
  // assigned below never holds garbage, and the function can run at compile time.
  dml_ip_params ip{};
  ip.use_min_dcfclk = false;
  // Only a starting value: dcn30_init_soc_bounding_box replaces it with the device's configuration
  // for the revisions it accepts.
  ip.clamp_min_dcfclk = false;
  ip.gpuvm_enable = true;
  ip.gpuvm_max_page_table_levels = 2;
  ip.hostvm_max_page_table_levels = 4;
  ip.hostvm_cached_page_table_levels = 0;
  ip.pte_group_size_bytes = 2048;
  ip.num_dsc = 6;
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
  // This and the OTG limit below hold only until dcn30_init_soc_bounding_box overwrites both with
  // the pipe count left after fusing.
  ip.max_num_dpp = 6;
  ip.max_num_otg = 6;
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
  return ip;
}

constexpr dml_soc_bounding_box soc_dcn30() {
  dml_soc_bounding_box bb{};
  // The built-in box has this single state. It is also the source of the clocks that the SMU's
  // table does not supply, so its values still matter after dcn30_update_bw_bounding_box has
  // rebuilt the list.
  dml_voltage_state& s0 = bb.clock_limits[0];
  s0.state = 0;
  s0.dispclk_mhz = 562.0;
  s0.dppclk_mhz = 300.0;
  s0.phyclk_mhz = 300.0;
  s0.phyclk_d18_mhz = 667.0;
  s0.dscclk_mhz = 405.6;
  s0.dtbclk_mhz = 0.0;
  bb.num_states = 1;
  // The two self-refresh times here and the DRAM clock change latency further down are defaults. A
  // non-zero BIOS value replaces them at construct, and watermark row 0 can replace them again in
  // a single state's context.
  bb.sr_exit_time_us = 15.5;
  bb.sr_enter_plus_exit_time_us = 20.0;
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
  // Both averages are applied to the same raw DRAM bandwidth when DCFCLK is derived, and the
  // smaller result counts. With 60 and 40 the DRAM figure is the limit.
  bb.max_avg_sdp_bw_use_normal_percent = 60.0;
  bb.max_avg_dram_bw_use_normal_percent = 40.0;
  bb.writeback_latency_us = 12.0;
  bb.max_request_size_bytes = 256;
  bb.fabric_datapath_to_dcn_data_return_bytes = 64.0;
  bb.dcn_downspread_percent = 0.5;
  bb.downspread_percent = 0.38;
  bb.dram_page_open_time_ns = 50.0;
  bb.dram_rw_turnaround_time_ns = 17.5;
  bb.dram_return_buffer_per_channel_bytes = 8192.0;
  bb.round_trip_ping_latency_dcfclk_cycles = 191;
  bb.urgent_out_of_order_return_per_channel_bytes = 4096;
  bb.channel_interleave_bytes = 256;
  bb.num_banks = 8;
  bb.gpuvm_min_page_size_bytes = 4096;
  bb.hostvm_min_page_size_bytes = 4096;
  bb.dram_clock_change_latency_us = 404.0;
  bb.dummy_pstate_latency_us = 5.0;
  bb.writeback_dram_clock_change_latency_us = 23.0;
  bb.return_bus_width_bytes = 64;
  bb.dispclk_dppclk_vco_speed_mhz = 3650.0;
  bb.xfc_bus_transport_time_us = 20.0;
  bb.xfc_xbuf_latency_tolerance_us = 4.0;
  bb.use_urgent_burst_bw = 1;
  bb.min_dcfclk_mhz = 500.0;
  return bb;
}

// The pristine copies stay constant, because the working records below are edited in place and
// dcn30_reset_bw_records needs an unpatched source.
constexpr dml_ip_params kBuiltinIp = ip_dcn30();
constexpr dml_soc_bounding_box kBuiltinSoc = soc_dcn30();

// The ASIC revisions this box describes.
constexpr u32 kRevFirst = 0x28;
// Both ends of the range are inclusive.
constexpr u32 kRevLast = 0x3B;

// The rows of the SMU's clock table the update reads.
constexpr u32 kClockEntries = MAX_NUM_DPM_LVL < 8 ? MAX_NUM_DPM_LVL : 8;

u32 max_u32(u32 a, u32 b) { return a > b ? a : b; }

}  // namespace

constinit dml_ip_params dcn3_0_ip = kBuiltinIp;
constinit dml_soc_bounding_box dcn3_0_soc = kBuiltinSoc;

// Puts both module-wide records back to their built-in values. The patches skip values of zero, so
// without a reset a latency or channel count left by an earlier construct would survive into the
// next one.
void dcn30_reset_bw_records() {
  dcn3_0_ip = kBuiltinIp;
  dcn3_0_soc = kBuiltinSoc;
}

// Patches the shared records in place for one device: pool limits, then overrides, then BIOS
// latencies, and last the fused pipe count. The pool must already have its res_cap and pipe_count
// set.
void dcn30_init_soc_bounding_box(dc* dc, resource_pool* pool, u32 pipe_fuses) {
  dml_soc_bounding_box* bb = &dcn3_0_soc;
  dml_ip_params* ip = &dcn3_0_ip;
  const u32 rev = dc->ctx->asic_id.hw_internal_rev;

  // A revision outside the range skips the limits, overrides and BIOS latencies and logs an error,
  // but the pipe count after this block is still applied.
  if (rev >= kRevFirst && rev <= kRevLast) {
    ip->max_num_otg = pool->res_cap->num_timing_generator;
    ip->max_num_dpp = pool->pipe_count;
    ip->clamp_min_dcfclk = dc->config.clamp_min_dcfclk;

    // Runs before the BIOS query, so a non-zero BIOS latency replaces whatever the overrides left
    // in the same field.
    dcn20_update_bounding_box_overrides(dc, bb);

    dc_bios* bios = dc->ctx->dc_bios;
    if (bios && bios->funcs && bios->funcs->get_soc_bb_info) {
      // Zeroed so that a field the BIOS does not fill reads as 0, which the checks below take as
      // "keep the present value".
      bios_soc_bb_info info = {};
      if (bios->funcs->get_soc_bb_info(bios, &info) == BP_RESULT_OK) {
        // The BIOS gives 0.1 us units.
        if (info.dram_clock_change_latency_100ns > 0)
          bb->dram_clock_change_latency_us = 10 * static_cast<double>(info.dram_clock_change_latency_100ns);
        if (info.dram_sr_exit_latency_100ns > 0)
          bb->sr_exit_time_us = 10 * static_cast<double>(info.dram_sr_exit_latency_100ns);
        if (info.dram_sr_enter_exit_latency_100ns > 0)
          bb->sr_enter_plus_exit_time_us = 10 * static_cast<double>(info.dram_sr_enter_exit_latency_100ns);
      }
    }
  } else {
    pr_err("%s: not valid soc bounding box\n", "init_soc_bounding_box");
  }

  // Only the pipes the fuses leave count for the mode library.  Counted
  // from the pool's pipes every time: the IP record is module-wide, and
  // counting from what an earlier construct left would drop pipes twice.
  u32 dpps = pool->pipe_count;
  // Shifting a 32-bit value by 32 or more is undefined, so at most 32 fuse bits are examined.
  const u32 bits = dpps < 32 ? dpps : 32;
  // A set bit removes one pipe. With 6 pipes and fuses 0x24, bits 2 and 5 are set and 4 pipes
  // remain. Bits at or above the pipe count are ignored, so the count cannot go below zero.
  for (u32 i = 0; i < bits; ++i)
    if (pipe_fuses & (1u << i)) --dpps;
  // These two writes come last and replace the limits set from the pool above, whatever the
  // revision.
  ip->max_num_dpp = dpps;
  ip->max_num_otg = dpps;
}

// Finds the DCFCLK whose return-bus bandwidth matches what DRAM can deliver at this transfer rate.
// With 8 channels of 2 bytes, 16000 MT/s gives 256000 MB/s raw; 40 percent of it is 102400, the
// bus carries 64 * 0.6 = 38.4 bytes per clock, and the result is 2666 MHz after truncation.
void dcn30_get_optimal_dcfclk_fclk_for_uclk(unsigned int uclk_mts, unsigned int* optimal_dcfclk) {
  const dml_soc_bounding_box& bb = dcn3_0_soc;
  // The cast comes first so that the whole product is computed in double and cannot wrap in 32
  // bits.
  const double bw_from_dram = static_cast<double>(uclk_mts) * bb.num_chans * bb.dram_channel_width_bytes;
  const double bw_dram = bw_from_dram * bb.max_avg_dram_bw_use_normal_percent / 100;
  const double bw_sdp = bw_from_dram * bb.max_avg_sdp_bw_use_normal_percent / 100;
  const double usable = bw_dram < bw_sdp ? bw_dram : bw_sdp;
  const double per_clk = bb.return_bus_width_bytes * bb.max_avg_sdp_bw_use_normal_percent / 100;
  // A box without a return bus carries nothing.
  const double dcfclk = per_clk > 0 ? usable / per_clk : 0;
  // Converting a double outside the range of unsigned int is undefined, so such a value, or a NaN,
  // yields 0 instead.
  if (optimal_dcfclk) *optimal_dcfclk = dcfclk > 0 && dcfclk < 4294967295.0 ? static_cast<unsigned int>(dcfclk) : 0;
}

// Rebuilds the voltage states by merging fixed DCFCLK steps with the DCFCLK that each memory clock
// row can feed, then hands the box to the mode library. Channel data and the VCO speed are taken
// over first and persist even when there is no clock table.
void dcn30_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params) {
  dml_soc_bounding_box* bb = &dcn3_0_soc;
  const dc_bios* bios = dc->ctx ? dc->ctx->dc_bios : nullptr;
  // The built-in box assigns neither channel count nor channel width, and the DCFCLK calculation
  // multiplies by both, so this must precede it. A zero from the BIOS leaves the present value.
  if (bios && bios->vram_channels) bb->num_chans = bios->vram_channels;
  if (bios && bios->vram_channel_width_bytes) bb->dram_channel_width_bytes = bios->vram_channel_width_bytes;

  if (dc->clk_mgr) {
    bb->dispclk_dppclk_vco_speed_mhz = dc->clk_mgr->dentist_vco_freq_khz / 1000.0;
    // Written straight into the library instance as well, because the early returns below skip the
    // dml_init_instance call that would otherwise deliver it.
    dc->dml.soc.dispclk_dppclk_vco_speed_mhz = bb->dispclk_dppclk_vco_speed_mhz;
  }

  // A clock manager whose bandwidth parameters could not be allocated has
  // no clock table: the bounding box keeps its built-in states.
  if (!bw_params) return;
  const clk_limit_table_entry* e = bw_params->clk_table.entries;
  // A zero memory clock in row 0 means the table holds nothing usable, so the existing states
  // stay.
  if (e[0].memclk_mhz == 0) return;

  u32 max_dcfclk = 0, max_dispclk = 0, max_dppclk = 0, max_phyclk = 0;
  // Each clock's maximum is found on its own and may come from a different row; rows left at zero
  // do not affect it.
  for (u32 i = 0; i < kClockEntries; ++i) {
    max_dcfclk = max_u32(max_dcfclk, e[i].dcfclk_mhz);
    max_dispclk = max_u32(max_dispclk, e[i].dispclk_mhz);
    max_dppclk = max_u32(max_dppclk, e[i].dppclk_mhz);
    max_phyclk = max_u32(max_phyclk, e[i].phyclk_mhz);
  }
  const dml_voltage_state& s0 = bb->clock_limits[0];
  // A clock that is zero in every row falls back to state 0, which must be read here, before the
  // states are rewritten.
  if (!max_dcfclk) max_dcfclk = static_cast<u32>(s0.dcfclk_mhz);
  if (!max_dispclk) max_dispclk = static_cast<u32>(s0.dispclk_mhz);
  if (!max_dppclk) max_dppclk = static_cast<u32>(s0.dppclk_mhz);
  if (!max_phyclk) max_phyclk = static_cast<u32>(s0.phyclk_mhz);

  // DCFCLK steps the states offer; the maximum caps them or joins them.
  u32 targets[5] = {694, 875, 1000, 1200, 0};
  u32 num_targets = 4;
  // Afterwards the targets rise and the last one equals the maximum. A maximum of 1500 is added as
  // a fifth step; 950 turns 1000 into 950 and leaves three steps: 694, 875 and 950.
  if (max_dcfclk > targets[3]) {
    targets[4] = max_dcfclk;
    num_targets = 5;
  } else {
    for (u32 i = 0; i < 4; ++i) {
      if (targets[i] >= max_dcfclk) {
        targets[i] = max_dcfclk;
        num_targets = i + 1;
        break;
      }
    }
  }

  // The SMU's entry count is outside input: never past the table's rows.
  const u32 num_entries = bw_params->clk_table.num_entries < kClockEntries ? bw_params->clk_table.num_entries
                                                                            : kClockEntries;
  unsigned int optimal_dcfclk[kClockEntries] = {};
  for (u32 j = 0; j < num_entries; ++j) {
    dc_fpu_begin("dcn30_update_bw_bounding_box", __LINE__);
    // The factor 16 turns the table's memory clock in MHz into MT/s, so 1000 becomes 16000. The
    // DRAM speeds stored below use the same factor and must stay in step with it.
    dcn30_get_optimal_dcfclk_fclk_for_uclk(e[j].memclk_mhz * 16, &optimal_dcfclk[j]);
    dc_fpu_end("dcn30_update_bw_bounding_box", __LINE__);
    // No row may ask for less than the DCFCLK of the lowest table row.
    if (optimal_dcfclk[j] < e[0].dcfclk_mhz) optimal_dcfclk[j] = e[0].dcfclk_mhz;
  }

  u32 optimal_uclk[5] = {};
  for (u32 i = 0; i < num_targets; ++i) {
    for (u32 j = 0; j < num_entries; ++j) {
      // Picks the first row whose DCFCLK lies above the target, which is the slowest sufficient
      // memory clock as long as the rows are in ascending order.
      if (optimal_dcfclk[j] > targets[i]) {
        optimal_uclk[i] = e[j].memclk_mhz * 16;
        break;
      }
    }
  }

  u32 dcfclk[DML_MAX_STATES] = {};
  u32 dram_speed[DML_MAX_STATES] = {};
  u32 n = 0;
  u32 i = 0, j = 0;
  const u32 kMax = static_cast<u32>(DML_MAX_STATES);
  // Merges two ascending lists. Targets 694, 875 and 950 with row clocks 800, 900 and 1300 give
  // 694, 800, 875, 900 and 950; 1300 is above the maximum and is dropped. On a tie the row goes
  // first and the target follows as a state of its own.
  while (i < num_targets && j < num_entries && n < kMax) {
    if (targets[i] < optimal_dcfclk[j]) {
      dcfclk[n] = targets[i];
      dram_speed[n++] = optimal_uclk[i++];
    } else if (optimal_dcfclk[j] > max_dcfclk) {
      j = num_entries;   // the entries above the maximum are finished
    } else {
      dcfclk[n] = optimal_dcfclk[j];
      dram_speed[n++] = e[j++].memclk_mhz * 16;
    }
  }
  for (; i < num_targets && n < kMax; ++i) {
    dcfclk[n] = targets[i];
    dram_speed[n++] = optimal_uclk[i];
  }
  // Rows left once the targets are used up still have to respect the maximum, and the bound on n
  // keeps the state arrays from overflowing.
  for (; j < num_entries && n < kMax; ++j) {
    if (optimal_dcfclk[j] > max_dcfclk) continue;
    dcfclk[n] = optimal_dcfclk[j];
    dram_speed[n++] = e[j].memclk_mhz * 16;
  }

  // This has to be a copy: the first pass of the loop overwrites state 0, and a reference would
  // then read the new values. Since the base clocks are written back into every state, a later
  // update finds them again.
  const dml_voltage_state base = bb->clock_limits[0];
  bb->num_states = n;
  for (u32 s = 0; s < n; ++s) {
    dml_voltage_state& st = bb->clock_limits[s];
    st.state = static_cast<int32_t>(s);
    st.dcfclk_mhz = dcfclk[s];
    st.fabricclk_mhz = dcfclk[s];
    st.dram_speed_mts = dram_speed[s];
    // Every state gets the highest display, DPP and PHY clocks, so the states differ only in
    // DCFCLK, fabric clock and DRAM speed.
    st.dispclk_mhz = max_dispclk;
    st.dppclk_mhz = max_dppclk;
    st.phyclk_mhz = max_phyclk;
    st.socclk_mhz = base.socclk_mhz;
    st.dscclk_mhz = base.dscclk_mhz;
    st.phyclk_d18_mhz = base.phyclk_d18_mhz;
    st.dtbclk_mhz = base.dtbclk_mhz;
  }

  // Must follow the rebuilt states. The current state carries its own library instance and would
  // otherwise go on using the old box.
  dml_init_instance(&dc->dml, bb, &dcn3_0_ip, DML_PROJECT_DCN30);
  if (dc->current_state) dml_init_instance(&dc->current_state->bw_ctx.dml, bb, &dcn3_0_ip, DML_PROJECT_DCN30);
}

// Loads the latencies of watermark row 0 into this context's own bounding box; the module-wide box
// is untouched. Without a clock manager, bandwidth parameters or a valid row, the context keeps
// the latencies it has.
void dcn30_update_soc_for_wm_a(dc* dc, dc_state* context) {
  const clk_bw_params* bw = dc->clk_mgr ? dc->clk_mgr->bw_params : nullptr;
  if (!bw || !bw->dcn3_wm_table[0].valid) return;
  const dcn3_wm_range_entry& a = bw->dcn3_wm_table[0];
  dml_soc_bounding_box& soc = context->bw_ctx.dml.soc;
  soc.dram_clock_change_latency_us = a.pstate_latency_us;
  soc.sr_enter_plus_exit_time_us = a.sr_enter_plus_exit_time_us;
  soc.sr_exit_time_us = a.sr_exit_time_us;
}

}  // namespace orv
