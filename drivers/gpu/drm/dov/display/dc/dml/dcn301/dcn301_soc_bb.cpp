// The DCN 3.01 display engine as the mode library sees it (IP parameters
// and SoC bounding box), the construct's patches to them, the clock states
// rebuilt from the SMU's clock table, and the four watermark sets of a
// validated state, each at its own clock state.  Floating-point file.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Four pipes and OTGs, three DSC encoders, one writeback, GPU VM; the DCN
// 3.0 pipe otherwise, without 4:1 ODM.
constexpr dml_ip_params ip_dcn301() {
  // Brace initialisation gives each field not assigned below its default value, so the record is
  // fully defined and can be a compile-time constant.
  dml_ip_params ip{};
  ip.gpuvm_enable = true;
  ip.gpuvm_max_page_table_levels = 1;
  ip.hostvm_max_page_table_levels = 2;
  ip.hostvm_cached_page_table_levels = 0;
  ip.pte_group_size_bytes = 2048;
  ip.num_dsc = 3;
  ip.odm_capable = 1;
  ip.rob_buffer_size_kbytes = 184;
  ip.det_buffer_size_kbytes = 184;
  ip.dpte_buffer_size_in_pte_reqs_luma = 64;
  ip.dpte_buffer_size_in_pte_reqs_chroma = 32;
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
  // Both counts are starting values. The construct replaces them with the pool's counts on a known
  // revision and then takes off the fused pipes, and the bounding box update sets them from the
  // pool again.
  ip.max_num_dpp = 4;
  ip.max_num_otg = 4;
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
  ip.odm_combine_4to1_supported = false;
  ip.xfc_supported = false;
  ip.xfc_fill_bw_overhead_percent = 10.0;
  ip.xfc_fill_constant_bytes = 0;
  ip.gfx7_compat_tiling_supported = 0;
  ip.number_of_cursors = 1;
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

// The five built-in states: {state, dscclk, dcfclk, socclk, phyclk_d18,
// dram_speed, fabricclk, dispclk, dram_bw_per_chan, phyclk, dppclk, dtbclk}.
constexpr dml_voltage_state kBuiltInStates[5] = {
    {0, 206, 400, 278, 0, 2400, 600, 1015, 0, 600, 1015, 0},
    {1, 206, 400, 278, 0, 2400, 688, 1015, 0, 600, 1015, 0},
    {2, 296, 608, 278, 0, 4267, 1067, 1015, 0, 810, 1015, 0},
    {3, 338, 676, 715, 0, 4267, 1067, 1015, 0, 810, 1015, 0},
    {4, 338, 810, 953, 0, 4267, 1067, 1015, 0, 810, 1015, 0},
};

constexpr dml_soc_bounding_box soc_dcn301() {
  dml_soc_bounding_box bb{};
  // Slots past the fifth keep their defaults; num_states is what tells readers where the valid
  // states end.
  for (int i = 0; i < 5; ++i) bb.clock_limits[i] = kBuiltInStates[i];
  bb.num_states = 5;
  bb.sr_exit_time_us = 9.0;
  bb.sr_enter_plus_exit_time_us = 11.0;
  bb.dram_clock_change_latency_us = 23.84;
  // This value stands only while there is no clock manager; the update replaces it with the
  // manager's VCO frequency.
  bb.dispclk_dppclk_vco_speed_mhz = 3550.0;
  bb.num_chans = 4;
  bb.urgent_latency_us = 4.0;
  bb.urgent_latency_pixel_data_only_us = 4.0;
  bb.urgent_latency_pixel_mixed_with_vm_data_us = 4.0;
  bb.urgent_latency_vm_data_only_us = 4.0;
  bb.urgent_out_of_order_return_per_channel_pixel_only_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_pixel_and_vm_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_vm_only_bytes = 4096;
  // The share of ideal bandwidth counted on falls as page-table traffic joins in: 80 percent for
  // pixels only, 75 for a mix and 40 for VM data only.
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_only = 80.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm = 75.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_vm_only = 40.0;
  bb.max_avg_sdp_bw_use_normal_percent = 60.0;
  bb.max_avg_dram_bw_use_normal_percent = 60.0;
  bb.writeback_latency_us = 12.0;
  bb.max_request_size_bytes = 256;
  // Four channels of 4 bytes move 16 bytes per transfer, so the 2400 MT/s states have a raw 38400
  // MB/s before any percentage is applied.
  bb.dram_channel_width_bytes = 4;
  bb.fabric_datapath_to_dcn_data_return_bytes = 32.0;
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
  bb.writeback_dram_clock_change_latency_us = 23.0;
  bb.return_bus_width_bytes = 64;
  bb.xfc_bus_transport_time_us = 20.0;
  bb.xfc_xbuf_latency_tolerance_us = 4.0;
  bb.use_urgent_burst_bw = 0;
  return bb;
}

// These constants are never patched; they are the source that the reset copies back into the
// writable records.
constexpr dml_ip_params kBuiltinIp = ip_dcn301();
constexpr dml_soc_bounding_box kBuiltinSoc = soc_dcn301();

// The hardware revisions the box describes.
constexpr u32 kRevFirst = 0x01;
// Both ends are inclusive, so only revisions 0x00 and those from 0xFF up are refused.
constexpr u32 kRevLast = 0xFE;

// The clock table's rows the update reads: at most its room, which leaves
// the state after the last within the nine.
constexpr u32 kClockEntries = MAX_NUM_DPM_LVL < DML_MAX_STATES - 1 ? MAX_NUM_DPM_LVL : DML_MAX_STATES - 1;

// Clock-table entries as the manager reports them, bounded to the table.
u32 clock_entries(const clk_bw_params* bw) {
  // Zero passes through unchanged, so each caller has to handle an empty table itself.
  const u32 n = bw->clk_table.num_entries;
  return n < kClockEntries ? n : kClockEntries;
}

}  // namespace

// The records are writable globals, so patches made for one device remain in force for later
// callers until the reset. constinit guarantees they are filled before any code runs.
constinit dml_ip_params dcn3_01_ip = kBuiltinIp;
constinit dml_soc_bounding_box dcn3_01_soc = kBuiltinSoc;

// Needed for a fresh start because the other functions edit the records in place: after a clock
// update even the state count differs from the built-in five.
void dcn301_reset_bw_records() {
  dcn3_01_ip = kBuiltinIp;
  dcn3_01_soc = kBuiltinSoc;
}

// Pool counts go in first, then the overrides, then the BIOS figures, so a later source wins over
// an earlier one. The fuse step at the end works on whatever pipe count resulted.
void dcn301_init_soc_bounding_box(dc* dc, resource_pool* pool, u32 pipe_fuses) {
  dml_soc_bounding_box* bb = &dcn3_01_soc;
  dml_ip_params* ip = &dcn3_01_ip;
  const u32 rev = dc->ctx->asic_id.hw_internal_rev;

  if (rev >= kRevFirst && rev <= kRevLast) {
    ip->max_num_otg = pool->res_cap->num_timing_generator;
    ip->max_num_dpp = pool->pipe_count;
    dcn20_update_bounding_box_overrides(dc, bb);

    dc_bios* bios = dc->ctx->dc_bios;
    // The hook is optional. If any pointer on the way is null, or the call fails, the box keeps
    // what the overrides left.
    if (bios && bios->funcs && bios->funcs->get_soc_bb_info) {
      bios_soc_bb_info info = {};
      if (bios->funcs->get_soc_bb_info(bios, &info) == BP_RESULT_OK) {
        // The BIOS gives 0.1 us units.
        if (info.dram_clock_change_latency_100ns > 0)
          bb->dram_clock_change_latency_us = static_cast<double>(10ull * info.dram_clock_change_latency_100ns);
        if (info.dram_sr_exit_latency_100ns > 0)
          bb->sr_exit_time_us = static_cast<double>(10ull * info.dram_sr_exit_latency_100ns);
        if (info.dram_sr_enter_exit_latency_100ns > 0)
          bb->sr_enter_plus_exit_time_us = static_cast<double>(10ull * info.dram_sr_enter_exit_latency_100ns);
      }
    }
  } else {
    // An unknown revision is only logged. The records keep their current values and the fuse count
    // below still runs on them.
    pr_err("%s: not valid soc bounding box\n", "init_soc_bounding_box");
  }

  // Only the pipes the fuses leave count for the mode library.
  u32 dpps = ip->max_num_dpp;
  // Shifting a 32-bit one by 32 or more is undefined, so at most 32 fuse bits are looked at.
  const u32 bits = dpps < 32 ? dpps : 32;
  // The bound is the count before any subtraction. With four pipes and fuses 0b1001 the result is
  // 2; testing against the shrinking dpps would stop at bit 3 and miss the second fuse.
  for (u32 i = 0; i < bits; ++i)
    if (pipe_fuses & (1u << i)) --dpps;
  ip->max_num_dpp = dpps;
  // The OTG count follows the remaining pipes and replaces the timing generator count taken from
  // the pool.
  ip->max_num_otg = dpps;
}

// Rebuilds the clock states from the manager's table where it can. The VCO speed and the library
// setup at the end do not depend on that, so the library is initialised even when the table is
// skipped.
void dcn301_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params) {
  dml_soc_bounding_box* bb = &dcn3_01_soc;
  const u32 env = dc->ctx ? dc->ctx->dce_environment : DCE_ENV_PRODUCTION_DRV;

  if (env != 1 && env != 2 && bw_params) {
    const resource_pool* pool = dc->res_pool;
    if (pool) dcn3_01_ip.max_num_dpp = pool->pipe_count;
    if (pool && pool->res_cap) dcn3_01_ip.max_num_otg = static_cast<u32>(pool->res_cap->num_timing_generator);
    bb->num_chans = bw_params->num_channels;

    const u32 n = clock_entries(bw_params);
    // An empty table must not reach the code below, where n - 1 would wrap around and index far
    // outside the states.
    if (WARN_ON_ONCE(n == 0)) {
      // The states stay as they are.
    } else {
      const clk_limit_table_entry* e = bw_params->clk_table.entries;
      // New states are collected aside because the search reads clock_limits for each entry;
      // writing them in place would change what later entries are matched against.
      dml_voltage_state scratch[DML_MAX_STATES] = {};
      for (u32 i = 0; i < n; ++i) {
        u32 closest = 0;
        // Searching from the top finds the highest state whose DCFCLK does not exceed the entry's.
        // Against the built-in states, 700 MHz picks state 3 (676), 400 picks state 1 rather than
        // 0, and 300 finds none and falls back to state 0.
        for (int j = static_cast<int>(bb->num_states) - 1; j >= 0; --j) {
          if (static_cast<u32>(bb->clock_limits[j].dcfclk_mhz) <= e[i].dcfclk_mhz) {
            closest = static_cast<u32>(j);
            break;
          }
        }
        // The whole state is copied first, so the clocks not overwritten below, such as DISPCLK,
        // DPPCLK, PHYCLK and DSCCLK, come from the matched state.
        scratch[i] = bb->clock_limits[closest];
        dml_voltage_state& s = scratch[i];
        s.state = static_cast<int32_t>(i);
        s.dcfclk_mhz = e[i].dcfclk_mhz;
        s.fabricclk_mhz = e[i].fclk_mhz;
        s.socclk_mhz = e[i].socclk_mhz;
        // Memory transfers twice per clock, so 1200 MHz becomes 2400 MT/s.
        s.dram_speed_mts = 2.0 * e[i].memclk_mhz;
      }
      for (u32 i = 0; i < n; ++i) bb->clock_limits[i] = scratch[i];
      bb->num_states = n;
      // One more copy of the last state sits just past the end. num_states does not count it, and
      // the limit in clock_entries guarantees the slot exists.
      bb->clock_limits[n] = bb->clock_limits[n - 1];
      bb->clock_limits[n].state = static_cast<int32_t>(n);
    }
  }

  if (dc->clk_mgr) {
    // Dividing by 1000.0 turns kHz into MHz without losing the fraction: 3550000 gives 3550.0.
    bb->dispclk_dppclk_vco_speed_mhz = dc->clk_mgr->dentist_vco_freq_khz / 1000.0;
    dc->dml.soc.dispclk_dppclk_vco_speed_mhz = bb->dispclk_dppclk_vco_speed_mhz;
  }

  // This comes last so that the library is set up with the final pipe counts, states and VCO
  // speed.
  dml_init_instance(&dc->dml, bb, &dcn3_01_ip, DML_PROJECT_DCN30);
}

void dcn301_calculate_wm_set_for_vlevel(int vlevel, const wm_range_table_entry* table_entry, dcn_watermarks* wm_set,
                                        display_mode_lib* dml, dml_pipe_params* pipes, int pipe_cnt) {
  dcn21_calculate_wm_set_for_vlevel(vlevel, table_entry, wm_set, dml, pipes, pipe_cnt);
}

// Computes sets D, C, B and A, writes the resulting clocks into the pipe parameters, and then
// derives the DLG parameters from them. All steps share one library instance and one pipe array,
// so the order must be kept.
void dcn301_calculate_wm_and_dlg_fp(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int vlevel) {
  clk_bw_params* bw = dc->clk_mgr ? dc->clk_mgr->bw_params : nullptr;
  // The latencies of the four sets come from the clock manager's table;
  // without it there is nothing to compute them from.
  if (WARN_ON_ONCE(!bw)) return;

  display_mode_lib* lib = &context->bw_ctx.dml;
  dcn_watermark_set& wm = context->bw_ctx.bw.dcn.watermarks;
  // An empty clock table leaves state 0 as the only one.
  const u32 n = clock_entries(bw);
  const int top = n == 0 ? 0 : static_cast<int>(n) - 1;
  // The floor is applied first and the cap last, so the cap wins: with two table entries top is 1,
  // and clamp(0, 2) gives 1.
  auto clamp = [&](int level, int floor) {
    int l = level > floor ? level : floor;
    return l < top ? l : top;
  };

  // Set D uses state 0 when its table row is of the retraining type, and otherwise the highest
  // state.
  dcn301_calculate_wm_set_for_vlevel(bw->wm_table[3].wm_type == WM_TYPE_RETRAINING ? 0 : top, &bw->wm_table[3], &wm.d,
                                     lib, pipes, pipe_cnt);
  // Set C is computed at state 2 or higher and set B below at 1 or higher. With five entries a
  // validated level of 0 gives 2 and 1, while level 3 gives 3 for both.
  dcn301_calculate_wm_set_for_vlevel(clamp(vlevel, 2), &bw->wm_table[2], &wm.c, lib, pipes, pipe_cnt);
  dcn301_calculate_wm_set_for_vlevel(clamp(vlevel, 1), &bw->wm_table[1], &wm.b, lib, pipes, pipe_cnt);
  // Set A takes the validated level itself and is computed last, so the clock queries below follow
  // a calculation at that level. The capped value is also what the DLG step receives.
  vlevel = vlevel < top ? vlevel : top;
  dcn301_calculate_wm_set_for_vlevel(vlevel, &bw->wm_table[0], &wm.a, lib, pipes, pipe_cnt);

  const dml_soc_bounding_box& soc = lib->soc;
  const u32 count = dc->res_pool->pipe_count < MAX_PIPES ? dc->res_pool->pipe_count : MAX_PIPES;
  const u32 pn = pipe_cnt > 0 ? static_cast<u32>(pipe_cnt) : 0u;
  // i walks the hardware pipes while idx walks the packed parameter array, which advances only for
  // pipes with a stream. If pipes 0 and 2 have streams, they use entries 0 and 1.
  for (u32 i = 0, idx = 0; i < count && idx < pn; ++i) {
    if (!context->res_ctx.pipe_ctx[i].stream) continue;
    dml_clks_cfg& clks = pipes[idx].clks_cfg;
    // DISPCLK is asked for the whole set of pipes, DPPCLK for this entry alone.
    clks.dispclk_mhz = dml_get_dispclk_calculated(lib, pipes, pn);
    clks.dppclk_mhz = dml_get_dppclk_calculated(lib, pipes, pn, idx);
    if (dc->config.forced_clocks) {
      clks.dispclk_mhz = soc.clock_limits[0].dispclk_mhz;
      clks.dppclk_mhz = soc.clock_limits[0].dppclk_mhz;
    }
    // The debug minimums are applied after the forced clocks and so can raise those too. They are
    // in kHz: a minimum of 600000 lifts 500 MHz to 600.
    if (dc->debug.min_disp_clk_khz > clks.dispclk_mhz * 1000) clks.dispclk_mhz = dc->debug.min_disp_clk_khz / 1000.0;
    if (dc->debug.min_dpp_clk_khz > clks.dppclk_mhz * 1000) clks.dppclk_mhz = dc->debug.min_dpp_clk_khz / 1000.0;
    ++idx;
  }

  dcn20_calculate_dlg_params(dc, context, pipes, pipe_cnt, vlevel);
}

}  // namespace orv
