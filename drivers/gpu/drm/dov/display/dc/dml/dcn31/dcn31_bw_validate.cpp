// DCN 3.1 as the mode library sees it (IP parameters and SoC bounding box),
// the clock states rebuilt from the SMU's clock table, the DCN 3.1 pipe
// records (immediate flip, GPU VM, DSC input depth, the DET and single-pipe
// rules), the latencies of watermark set A and the watermark sets, clocks
// and register images of a full validation.  Floating-point file:
// everything here runs inside an FPU section.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Four pipes, OTGs and three DSC encoders, one writeback; GPU VM; the
// return buffer split into DETs and a compressed buffer.
constexpr dml_ip_params ip_dcn31() {
  // Value-initialised, so a parameter not named below is zero, which also gives the byte-wise
  // comparison of records defined contents.
  dml_ip_params ip{};
  ip.gpuvm_enable = true;
  ip.hostvm_enable = true;
  ip.gpuvm_max_page_table_levels = 1;
  ip.hostvm_max_page_table_levels = 2;
  ip.hostvm_cached_page_table_levels = 0;
  ip.pte_group_size_bytes = 2048;
  ip.num_dsc = 3;
  ip.odm_capable = 1;
  ip.rob_buffer_size_kbytes = 64;
  // The default only: validation puts 192 in the context's copy when a single non-video pipe is
  // active.
  ip.det_buffer_size_kbytes = DCN31_DET_BUFFER_SIZE_KB;
  ip.config_return_buffer_size_in_kbytes = DCN31_CONFIG_RETURN_BUFFER_SIZE_KB;
  ip.dpte_buffer_size_in_pte_reqs_luma = 64;
  ip.dpte_buffer_size_in_pte_reqs_chroma = 34;
  ip.pde_proc_buffer_size_64k_reqs = 48;
  ip.dpp_output_buffer_pixels = 2560;
  ip.opp_output_buffer_lines = 1;
  ip.pixel_chunk_size_kbytes = DCN31_PIXEL_CHUNK_SIZE_KB;
  ip.pte_enable = true;
  ip.max_page_table_levels = 2;
  ip.pte_chunk_size_kbytes = 2;
  ip.meta_chunk_size_kbytes = 2;
  ip.min_meta_chunk_size_bytes = 256;
  ip.writeback_chunk_size_kbytes = 8;
  ip.line_buffer_size_bits = 789504;
  ip.max_line_buffer_lines = 12;
  ip.writeback_interface_buffer_size_kbytes = 90;
  // This and the OTG count are starting values; dcn31_update_bw_bounding_box replaces them with
  // what the resource pool holds.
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
  ip.dynamic_metadata_vm_enabled = false;
  ip.dppclk_delay_scl_lb_only = 16;
  ip.dppclk_delay_scl = 50;
  ip.dppclk_delay_cnvc_formatter = 27;
  ip.dppclk_delay_cnvc_cursor = 6;
  ip.dispclk_delay_subtotal = 119;
  ip.dcfclk_cstate_latency = 5.2;
  ip.max_inter_dcn_tile_repeaters = 8;
  ip.odm_combine_4to1_supported = false;
  ip.dcc_supported = 1;
  ip.number_of_cursors = 1;
  ip.writeback_max_hscl_taps = 1;
  ip.writeback_max_vscl_taps = 1;
  ip.writeback_max_hscl_ratio = 1.0;
  ip.writeback_max_vscl_ratio = 1.0;
  ip.writeback_min_hscl_ratio = 1.0;
  ip.writeback_min_vscl_ratio = 1.0;
  ip.writeback_luma_buffer_size_kbytes = 12;
  ip.writeback_chroma_buffer_size_kbytes = 8;
  ip.writeback_chroma_line_buffer_width_pixels = 4;
  ip.cursor_chunk_size = 2;
  ip.cursor_buffer_size = 16;
  ip.maximum_dsc_bits_per_component = 10;
  return ip;
}

// The five built-in states: {state, dscclk, dcfclk, socclk, phyclk_d18,
// dram_speed, fabricclk, dispclk, dram_bw_per_chan, phyclk, dppclk, dtbclk}.
constexpr dml_voltage_state kBuiltInStates[5] = {
    {0, 186, 0, 0, 667, 0, 0, 1200, 0, 600, 1200, 625},
    {1, 209, 0, 0, 667, 0, 0, 1200, 0, 810, 1200, 625},
    {2, 209, 0, 0, 667, 0, 0, 1200, 0, 810, 1200, 625},
    {3, 371, 0, 0, 667, 0, 0, 1200, 0, 810, 1200, 625},
    {4, 417, 0, 0, 667, 0, 0, 1200, 0, 810, 1200, 625},
};

// Fills the first five of the nine state rows; the other four stay zero and lie beyond num_states.
constexpr dml_soc_bounding_box soc_dcn31() {
  dml_soc_bounding_box bb{};
  for (int i = 0; i < 5; ++i) bb.clock_limits[i] = kBuiltInStates[i];
  bb.num_states = 5;
  // These two self-refresh times hold until dcn31_update_soc_for_wm_a finds a valid row for set A;
  // the Z8 pair below is not replaced there.
  bb.sr_exit_time_us = 9.0;
  bb.sr_enter_plus_exit_time_us = 11.0;
  bb.sr_exit_z8_time_us = 442.0;
  bb.sr_enter_plus_exit_z8_time_us = 560.0;
  bb.writeback_latency_us = 12.0;
  bb.dram_channel_width_bytes = 4;
  bb.round_trip_ping_latency_dcfclk_cycles = 106;
  bb.urgent_latency_pixel_data_only_us = 4.0;
  bb.urgent_latency_pixel_mixed_with_vm_data_us = 4.0;
  bb.urgent_latency_vm_data_only_us = 4.0;
  bb.urgent_out_of_order_return_per_channel_pixel_only_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_pixel_and_vm_bytes = 4096;
  bb.urgent_out_of_order_return_per_channel_vm_only_bytes = 4096;
  // Whole percentages, not fractions: 80.0 means 80 percent. The usable share drops from 80 to 65
  // to 40 as address-translation traffic takes over from pixel data.
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_only = 80.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_pixel_and_vm = 65.0;
  bb.pct_ideal_dram_sdp_bw_after_urgent_vm_only = 40.0;
  bb.max_avg_sdp_bw_use_normal_percent = 60.0;
  bb.max_avg_dram_bw_use_normal_percent = 60.0;
  bb.fabric_datapath_to_dcn_data_return_bytes = 32.0;
  bb.return_bus_width_bytes = 64;
  bb.downspread_percent = 0.38;
  bb.dcn_downspread_percent = 0.5;
  bb.gpuvm_min_page_size_bytes = 4096;
  bb.hostvm_min_page_size_bytes = 4096;
  bb.urgent_latency_us = 4.0;
  bb.max_request_size_bytes = 256;
  bb.dram_page_open_time_ns = 50.0;
  bb.dram_rw_turnaround_time_ns = 17.5;
  bb.dram_return_buffer_per_channel_bytes = 8192.0;
  bb.channel_interleave_bytes = 256;
  bb.num_banks = 8;
  bb.writeback_dram_clock_change_latency_us = 23.0;
  bb.use_urgent_burst_bw = 0;
  // The DRAM clock-change latency, minimum DCFCLK, channel count and VCO
  // speed come from the clock manager's tables.
  return bb;
}

constexpr u32 kDscBpc8 = 8, kDscBpc10 = 10, kDscBpc12 = 12;

// Bounds each walk over res_ctx.pipe_ctx to MAX_PIPES, whatever count the pool reports.
u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// A level of the mode library, inside the per-state arrays.
u32 state_index(int level) {
  // The sign is tested before the cast, since -1 as unsigned would be a huge index. So -1 gives 0,
  // 3 gives 3 and 12 gives 8, the last row.
  return level < 0 ? 0u : static_cast<u32>(level) < DML_MAX_STATES ? static_cast<u32>(level) : DML_MAX_STATES - 1;
}

// The combine choice of the chosen configuration, inside the arrays' two.
u32 mpc_comb(const dml_vba_vars& v) { return v.maxMpcComb < 2 ? v.maxMpcComb : 1; }

}  // namespace

// Working copies, not constants: dcn31_update_bw_bounding_box edits both records in place, and the
// edits last until dcn31_reset_bw_records runs.
dml_ip_params dcn3_1_ip = ip_dcn31();
dml_soc_bounding_box dcn3_1_soc = soc_dcn31();

// Undoes the edits of dcn31_update_bw_bounding_box, including the states its next closest-state
// search would read. Library instances hold their own copies, so they keep the old values until
// dml_init_instance runs on them again.
void dcn31_reset_bw_records() {
  dcn3_1_ip = ip_dcn31();
  dcn3_1_soc = soc_dcn31();
}

// --- pipe records ----------------------------------------------------------------------------

int dcn31_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate) {
  // The DCN 2.0 code fills the records first and the loop then overrides single fields. In the
  // other order its values could replace the overrides.
  dcn20_populate_dml_pipes_from_context(dc, context, pipes, fast_validate);
  const u32 count = pool_pipe_count(dc->res_pool);
  const pipe_ctx* only = nullptr;
  int n = 0;
  for (u32 i = 0; i < count; ++i) {
    const pipe_ctx& pc = context->res_ctx.pipe_ctx[i];
    // Records are packed without gaps: with streams on pipes 0 and 2, pipe 2 lands in pipes[1].
    // The clock loop in dcn31_calculate_wm_and_dlg_fp skips in the same way, so both agree on the
    // index.
    if (!pc.stream) continue;
    dml_pipe_params& p = pipes[n];
    p.pipe.src.immediate_flip = true;
    p.pipe.src.unbounded_req_mode = false;
    p.pipe.src.gpuvm = true;
    p.pipe.src.dcc_fraction_of_zs_req_luma = 0;
    p.pipe.src.dcc_fraction_of_zs_req_chroma = 0;
    p.pipe.src.dcc_rate = 3;
    p.pipe.dest.vfront_porch = pc.stream->timing.v_front_porch;
    // Zero is the value for a pipe without DSC; it also remains when the colour depth is not one
    // of the three handled below.
    p.dout.dsc_input_bpc = 0;
    if (p.dout.dsc_enable) {
      switch (pc.stream->timing.display_color_depth) {
        case COLOR_DEPTH_888: p.dout.dsc_input_bpc = kDscBpc8; break;
        case COLOR_DEPTH_101010: p.dout.dsc_input_bpc = kDscBpc10; break;
        case COLOR_DEPTH_121212: p.dout.dsc_input_bpc = kDscBpc12; break;
        default: WARN_ON_ONCE(true); break;
      }
    }
    // Holds the last pipe seen, so it identifies the sole pipe only when n ends up as 1, which the
    // test below requires before using it.
    only = &pc;
    ++n;
  }

  // The context and dc->config outlive this call, so both settings return to their defaults first;
  // otherwise a choice made for one pipe would linger once a second pipe is enabled.
  context->bw_ctx.dml.ip.det_buffer_size_kbytes = DCN31_DET_BUFFER_SIZE_KB;
  dc->config.enable_4to1MPC = false;
  // The count test comes first because it guards the pointer, which is null when no pipe has a
  // stream. A stream without a plane keeps the defaults.
  if (n == 1 && only->plane_state && !dc->debug.skip_single_pipe_tuning) {
    const dc_plane_state* plane = only->plane_state;
    // Formats above 16 take the video branch. There a 1920x1080 source sets the four-way split,
    // while 1920x1200 fails the height test and keeps the defaults.
    if (static_cast<u32>(plane->format) > 16) {
      // A small video surface gets a four-way split; a larger one nothing.
      if (plane->src_rect.width <= 1920 && plane->src_rect.height <= 1080) dc->config.enable_4to1MPC = true;
    } else {
      // The larger DET and unbounded requests go together and only to a lone pipe; pipes[0] is its
      // record because records are packed from zero.
      context->bw_ctx.dml.ip.det_buffer_size_kbytes = 192;
      pipes[0].pipe.src.unbounded_req_mode = true;
    }
  }
  // The number of records filled, which callers pass on as pipe_cnt.
  return n;
}

// --- watermarks ------------------------------------------------------------------------------

void dcn31_update_soc_for_wm_a(dc* dc, dc_state* context) {
  // Without a clock manager, a table or a valid first row, the latencies already in the context's
  // box stay in force.
  const clk_bw_params* bw = dc->clk_mgr ? dc->clk_mgr->bw_params : nullptr;
  if (!bw || !bw->wm_table[0].valid) return;
  const wm_range_table_entry& a = bw->wm_table[0];
  dml_soc_bounding_box& soc = context->bw_ctx.dml.soc;
  // Writes only the context's copy, leaving dcn3_1_soc alone. The changed bytes make the library
  // drop cached results, so this has to precede the watermark getters.
  soc.dram_clock_change_latency_us = a.pstate_latency_us;
  soc.sr_enter_plus_exit_time_us = a.sr_enter_plus_exit_time_us;
  soc.sr_exit_time_us = a.sr_exit_time_us;
}

// Turns the chosen level into watermarks, per-pipe clocks and register images. The order matters:
// DCFCLK and the set A latencies go in first, the getters compute from them, and
// dcn20_calculate_dlg_params runs last on the finished pipe records.
void dcn31_calculate_wm_and_dlg_fp(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int vlevel) {
  display_mode_lib* lib = &context->bw_ctx.dml;
  dml_soc_bounding_box& soc = lib->soc;
  const dml_vba_vars& v = lib->vba;
  const u32 level = state_index(vlevel);
  double dcfclk = v.DCFCLKState[level][mpc_comb(v)];
  // The box's minimum is a floor: a state at 400 MHz with a minimum of 500 runs the calculation at
  // 500, while one at 600 is left alone.
  if (soc.min_dcfclk_mhz > dcfclk) dcfclk = soc.min_dcfclk_mhz;

  if (pipe_cnt == 0) {
    // MHz, as the generation's validation leaves it.
    context->bw_ctx.bw.dcn.clk.dcfclk_khz = static_cast<int>(dcfclk);
    // The watermarks stay as the context had them. Leaving here also protects the code below,
    // which writes pipes[0] and so needs at least one record.
    return;
  }

  // The record takes the level as passed in, while the table lookups use the clamped index.
  pipes[0].clks_cfg.voltage = vlevel;
  pipes[0].clks_cfg.dcfclk_mhz = dcfclk;
  pipes[0].clks_cfg.socclk_mhz = soc.clock_limits[level].socclk_mhz;

  // Called through the pool's table so that a pool can supply its own latencies; a pool without
  // the hook keeps those in the box.
  if (dc->res_pool->funcs && dc->res_pool->funcs->update_soc_for_wm_a)
    dc->res_pool->funcs->update_soc_for_wm_a(dc, context);

  dcn_watermark_set& wm = context->bw_ctx.bw.dcn.watermarks;
  const u32 n = static_cast<u32>(pipe_cnt);
  dcn_watermarks& a = wm.a;
  {
    // The set's getters read one calculation.
    const dml_getter_hold hold(lib);
    dml_read_watermark_set(lib, pipes, n, &a, true);
    // The library works in microseconds and the watermark fields hold nanoseconds: 442.5 becomes
    // 442500, with any fraction of a nanosecond cut off.
    a.cstate_enter_plus_exit_z8_ns = dml_to_u32(dml_get_wm_z8_stutter_enter_exit(lib, pipes, n) * 1000);
    a.cstate_exit_z8_ns = dml_to_u32(dml_get_wm_z8_stutter_exit(lib, pipes, n) * 1000);
  }
  // Only set A is calculated; the others are copies by value, so they must be taken after the Z8
  // fields above are filled in.
  wm.b = wm.a;
  wm.c = wm.a;
  wm.d = wm.a;

  const u32 count = pool_pipe_count(dc->res_pool);
  // i walks the hardware pipes and idx the packed records; the bound on idx keeps the writes
  // inside the pipe_cnt records the caller passed.
  for (u32 i = 0, idx = 0; i < count && idx < n; ++i) {
    if (!context->res_ctx.pipe_ctx[i].stream) continue;
    dml_clks_cfg& clks = pipes[idx].clks_cfg;
    // These getters run after the hold has ended because the loop writes clocks into the very
    // records they compare; a hold promises that the records stay as they are.
    clks.dispclk_mhz = dml_get_dispclk_calculated(lib, pipes, n);
    clks.dppclk_mhz = dml_get_dppclk_calculated(lib, pipes, n, idx);
    // Forced clocks replace the calculated ones with those of state 0, but the debug minimums
    // below still apply on top.
    if (dc->config.forced_clocks) {
      clks.dispclk_mhz = soc.clock_limits[0].dispclk_mhz;
      clks.dppclk_mhz = soc.clock_limits[0].dppclk_mhz;
    }
    // The minimum is in kHz and the record in MHz: with a minimum of 600000, a calculated 400 MHz
    // is raised to 600 and 700 stays. A minimum of zero changes nothing.
    if (dc->debug.min_disp_clk_khz > clks.dispclk_mhz * 1000) clks.dispclk_mhz = dc->debug.min_disp_clk_khz / 1000.0;
    if (dc->debug.min_dpp_clk_khz > clks.dppclk_mhz * 1000) clks.dppclk_mhz = dc->debug.min_dpp_clk_khz / 1000.0;
    ++idx;
  }

  // Has to come last, as it receives the pipe records with their final clocks.
  dcn20_calculate_dlg_params(dc, context, pipes, pipe_cnt, vlevel);
}

// --- clock states ----------------------------------------------------------------------------

void dcn31_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params) {
  // A missing context counts as the production environment, so the tables are still updated.
  const u32 env = dc->ctx ? dc->ctx->dce_environment : DCE_ENV_PRODUCTION_DRV;
  // Environments 1 and 2 keep the records as they stand, as does a call without clock parameters;
  // the instance is set up again below in either case.
  if (env != 1 && env != 2 && bw_params) {
    const resource_pool* pool = dc->res_pool;
    if (pool && pool->res_cap) dcn3_1_ip.max_num_otg = static_cast<u32>(pool->res_cap->num_timing_generator);
    if (pool) dcn3_1_ip.max_num_dpp = pool->pipe_count;
    dcn3_1_soc.num_chans = bw_params->num_channels;

    // The SMU's table: at most its eight rows, within the nine states.
    u32 entries = bw_params->clk_table.num_entries;
    if (entries > static_cast<u32>(MAX_NUM_DPM_LVL)) entries = MAX_NUM_DPM_LVL;
    // WARN_ON_ONCE hands back its condition, so an empty table warns once and leaves both the
    // states and their count untouched.
    if (WARN_ON_ONCE(entries == 0)) {
      // The built-in states stay.
    } else {
      const clk_limit_table_entry* e = bw_params->clk_table.entries;
      // Both maxima are gathered over the whole table before any state is built, because every
      // state receives the highest value: rows of 400, 800 and 1200 MHz give 1200 in all three.
      u32 max_dispclk = 0, max_dppclk = 0;
      for (u32 i = 0; i < entries; ++i) {
        if (e[i].dispclk_mhz > max_dispclk) max_dispclk = e[i].dispclk_mhz;
        if (e[i].dppclk_mhz > max_dppclk) max_dppclk = e[i].dppclk_mhz;
      }
      // The new states are built aside because the search below still reads the old ones; writing
      // in place would make later rows match against rows already replaced.
      dml_voltage_state scratch[DML_MAX_STATES] = {};
      for (u32 i = 0; i < entries; ++i) {
        u32 closest = 0;
        // Scans from the top for the highest old state whose DCFCLK, cut to whole MHz, does not
        // exceed the row's. The built-in states all have a DCFCLK of 0, so on a fresh box every
        // row matches state 4 and takes its 417 MHz DSC clock. With no match, state 0 serves.
        for (int j = static_cast<int>(dcn3_1_soc.num_states) - 1; j >= 0; --j) {
          if (static_cast<u32>(dcn3_1_soc.clock_limits[j].dcfclk_mhz) <= e[i].dcfclk_mhz) {
            closest = static_cast<u32>(j);
            break;
          }
        }
        const dml_voltage_state& c = dcn3_1_soc.clock_limits[closest];
        dml_voltage_state& s = scratch[i];
        s.state = static_cast<int32_t>(i);
        s.dcfclk_mhz = e[i].dcfclk_mhz;
        s.fabricclk_mhz = e[i].fclk_mhz;
        s.socclk_mhz = e[i].socclk_mhz;
        // Two transfers per WCK cycle: a memory clock of 800 MHz with a ratio of 4 gives 800 * 4 *
        // 2 = 6400 MT/s.
        s.dram_speed_mts = e[i].memclk_mhz * e[i].wck_ratio * 2u;
        // A maximum of zero means the table gives no such clock, and the matched state's value is
        // used instead.
        s.dispclk_mhz = max_dispclk ? max_dispclk : c.dispclk_mhz;
        s.dppclk_mhz = max_dppclk ? max_dppclk : c.dppclk_mhz;
        // From here on come the values this code does not take from the SMU's table; they carry
        // over from the matched old state.
        s.phyclk_mhz = c.phyclk_mhz;
        s.dscclk_mhz = c.dscclk_mhz;
        s.phyclk_d18_mhz = c.phyclk_d18_mhz;
        s.dram_bw_per_chan_gbps = c.dram_bw_per_chan_gbps;
        s.dtbclk_mhz = c.dtbclk_mhz;
      }
      // Rows past entries keep their old contents, so num_states, set next, is what marks the
      // valid ones.
      for (u32 i = 0; i < entries; ++i) dcn3_1_soc.clock_limits[i] = scratch[i];
      dcn3_1_soc.num_states = entries;
    }
  }

  if (dc->clk_mgr) {
    // From kHz to MHz: 3600000 becomes 3600.0. This happens in every environment, provided there
    // is a clock manager.
    dcn3_1_soc.dispclk_dppclk_vco_speed_mhz = dc->clk_mgr->dentist_vco_freq_khz / 1000.0;
    dc->dml.soc.dispclk_dppclk_vco_speed_mhz = dcn3_1_soc.dispclk_dppclk_vco_speed_mhz;
  }

  // Comes last because the instance takes copies: edits made to the two records after this call
  // would not reach dc->dml.
  dml_init_instance(&dc->dml, &dcn3_1_soc, &dcn3_1_ip, env == 1 ? DML_PROJECT_DCN31_FPGA : DML_PROJECT_DCN31);
}

}  // namespace orv
