// DCN 3.0 bandwidth validation: the voltage level of a validation state
// (with the VBLANK DRAM policy relaxed when the strict one leaves no DRAM
// clock change), the merges and MPC/ODM splits the mode library asked for,
// the writeback inputs of the mode library and the MCIF_WB arbitration;
// then, for a full validation, the four watermark sets, the clocks and the
// per-pipe register images.  Floating-point file: everything here runs
// inside an FPU section.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr u32 kVblankPolicyStrict = 1;
constexpr u32 kVblankPolicyRelaxed = 2;
constexpr int kWmA = 0, kWmB = 1, kWmC = 2;
// A refusal that is not the mode library's ("Unknown Status").
constexpr dml_validation_status kStatusOutsideModeLibrary = DML_FAIL_DSC_VALIDATION_FAILURE;

u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

u32 highest_state(const display_mode_lib* lib) {
  return lib->soc.num_states < DML_MAX_STATES - 1 ? lib->soc.num_states : DML_MAX_STATES - 1;
}

// The combine choice of the chosen configuration, inside the arrays' two.
u32 mpc_comb(const dml_vba_vars& v) { return v.maxMpcComb < 2 ? v.maxMpcComb : 1; }

// A level of the mode library, inside the per-state arrays.
u32 state_index(int level) {
  return level < 0 ? 0u : static_cast<u32>(level) < DML_MAX_STATES ? static_cast<u32>(level) : DML_MAX_STATES - 1;
}

bool same_rect(const rect& a, const rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool odm_of(const dml_vba_vars& v, u32 dml_pipe) {
  const u32 plane = v.pipe_plane[dml_pipe < DML_MAX_PIPES ? dml_pipe : DML_MAX_PIPES - 1];
  return plane < static_cast<u32>(DML_MAX_PLANES) && v.ODMCombineEnabled[plane] != 0;
}

int populate_pipes(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate) {
  if (dc->res_pool->funcs && dc->res_pool->funcs->populate_dml_pipes)
    return dc->res_pool->funcs->populate_dml_pipes(dc, context, pipes, fast_validate);
  return dcn30_populate_dml_pipes_from_context(dc, context, pipes, fast_validate);
}

// Clears a pipe that leaves its MPC tree or ODM group.
void clear_pipe(resource_context* res_ctx, const resource_pool* pool, pipe_ctx* pipe) {
  pipe->top_pipe = nullptr;
  pipe->bottom_pipe = nullptr;
  pipe->next_odm_pipe = nullptr;
  pipe->prev_odm_pipe = nullptr;
  pipe->plane_state = nullptr;
  pipe->stream = nullptr;
  if (pipe->stream_res.dsc) dcn20_release_dsc(res_ctx, pool, &pipe->stream_res.dsc);
  memset(&pipe->plane_res, 0, sizeof(pipe->plane_res));
  memset(&pipe->stream_res, 0, sizeof(pipe->stream_res));
}

// The index of a pipe of the current state, or -1.
int index_of(const pipe_ctx* pipe) { return pipe ? pipe->pipe_idx : -1; }

// The current state's member `n` (1 = the pipe right after `old`) of the
// ODM group or of the MPC tree with the same plane.
const pipe_ctx* old_member(const pipe_ctx* old, bool odm, int n) {
  const pipe_ctx* p = old;
  for (int k = 0; k < n && p; ++k) {
    if (odm) {
      p = p->next_odm_pipe;
    } else {
      const pipe_ctx* b = p->bottom_pipe;
      p = b && b->plane_state == old->plane_state ? b : nullptr;
    }
  }
  return p;
}

// Splits `from` once more into a free pipe; the partner, or none.
pipe_ctx* split_once(dc* dc, dc_state* context, pipe_ctx* from, int preferred, bool odm, bool* split_taken) {
  pipe_ctx* partner = dcn30_find_split_pipe(dc, context, preferred);
  if (!partner) {
    WARN_ON_ONCE(true);
    return nullptr;
  }
  if (!dcn30_split_stream_for_mpc_or_odm(dc, &context->res_ctx, from, partner, odm)) return nullptr;
  split_taken[partner->pipe_idx] = true;
  return partner;
}

}  // namespace

bool dcn30_internal_validate_bw(dc* dc, dc_state* context, dml_pipe_params* pipes, int* pipe_cnt_out,
                                int* vlevel_out, bool fast_validate) {
  if (!pipes) {
    WARN_ON_ONCE(true);
    return false;
  }
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  display_mode_lib* lib = &context->bw_ctx.dml;
  dml_vba_vars* v = &lib->vba;
  const u32 count = pool_pipe_count(pool);
  int split[MAX_PIPES] = {};
  bool merge[MAX_PIPES] = {};
  bool split_taken[MAX_PIPES] = {};
  bool repopulate = false;

  if (pool->funcs && pool->funcs->update_soc_for_wm_a) pool->funcs->update_soc_for_wm_a(dc, context);
  int pipe_cnt = populate_pipes(dc, context, pipes, fast_validate);
  if (pipe_cnt == 0) return true;

  const int num_states = static_cast<int>(lib->soc.num_states);
  int vlevel = num_states;
  if (!fast_validate) {
    lib->soc.vblank_dram_policy = kVblankPolicyStrict;
    vlevel = static_cast<int>(dml_get_voltage_level(lib, pipes, static_cast<u32>(pipe_cnt)));
    if (vlevel < num_states) vlevel = dcn20_validate_apply_pipe_split_flags(dc, context, vlevel, split, merge);
  }
  // A level past the last state is as unsupported as the one after it.
  if (fast_validate || vlevel >= num_states ||
      v->DRAMClockChangeSupport[state_index(vlevel)][mpc_comb(*v)] == DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED) {
    lib->soc.vblank_dram_policy = kVblankPolicyRelaxed;
    vlevel = static_cast<int>(dml_get_voltage_level(lib, pipes, static_cast<u32>(pipe_cnt)));
    if (vlevel < num_states) {
      memset(split, 0, sizeof(split));
      memset(merge, 0, sizeof(merge));
      vlevel = dcn20_validate_apply_pipe_split_flags(dc, context, vlevel, split, merge);
    }
  }
  if (vlevel >= num_states) return false;

  // An overlay over an ODM-combined plane must cover the same rectangle.
  for (u32 i = 0, idx = 0; i < count; ++i) {
    const pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream) continue;
    const bool odm = odm_of(*v, idx++);
    if (odm && pipe->plane_state && pipe->bottom_pipe &&
        !same_rect(pipe->plane_res.scl_data.recout, pipe->bottom_pipe->plane_res.scl_data.recout)) {
      WARN_ON_ONCE(pipe->bottom_pipe->plane_state == pipe->plane_state);
      return false;
    }
  }

  // Merges first, so the splits find the freed pipes.
  for (u32 i = 0; i < count; ++i) {
    if (!merge[i]) continue;
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->prev_odm_pipe) {
      pipe->prev_odm_pipe->next_odm_pipe = pipe->next_odm_pipe;
      if (pipe->next_odm_pipe) pipe->next_odm_pipe->prev_odm_pipe = pipe->prev_odm_pipe;
      clear_pipe(res_ctx, pool, pipe);
      repopulate = true;
    } else if (pipe->top_pipe && pipe->top_pipe->plane_state == pipe->plane_state) {
      pipe_ctx* top = pipe->top_pipe;
      top->bottom_pipe = pipe->bottom_pipe;
      if (pipe->bottom_pipe) pipe->bottom_pipe->top_pipe = top;
      clear_pipe(res_ctx, pool, pipe);
      repopulate = true;
    } else {
      WARN_ON_ONCE(true);
    }
  }

  for (u32 i = 0, idx = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream || split_taken[i]) continue;
    const bool odm = odm_of(*v, idx++);
    if (!pipe->plane_state && !odm) continue;

    if (split[i]) {
      const pipe_ctx* old = dc->current_state ? &dc->current_state->res_ctx.pipe_ctx[i] : nullptr;
      const bool four = split[i] == 4;
      // The first partner keeps the place the current state gave the
      // member right after the ones the later splits insert.
      int preferred = -1;
      if (old) {
        const pipe_ctx* far = four ? old_member(old, odm, 2) : nullptr;
        preferred = index_of(far ? far : old_member(old, odm, 1));
      }
      pipe_ctx* first = split_once(dc, context, pipe, preferred, odm, split_taken);
      if (!first) return false;
      if (four) {
        pipe_ctx* second = split_once(dc, context, pipe, old ? index_of(old_member(old, odm, 1)) : -1, odm,
                                      split_taken);
        if (!second) return false;
        pipe_ctx* third = split_once(dc, context, first, old ? index_of(old_member(old, odm, 3)) : -1, odm,
                                     split_taken);
        if (!third) return false;
      }
      repopulate = true;
    }
    if (odm) dcn20_build_mapped_resource(dc, context, pipe->stream);
  }

  for (u32 i = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->plane_state && !resource_build_scaling_params(pipe)) return false;
  }

  if (!dcn20_validate_dsc(dc, context)) {
    v->ValidationStatus[highest_state(lib)] = DML_FAIL_DSC_VALIDATION_FAILURE;
    return false;
  }

  // The DP DTO that clocks a DisplayPort OTG divides the DP reference, so
  // an OTG whose pixel clock (its share of an ODM group) is above that
  // reference would run without a clock: such a state is refused here
  // rather than committed to a dark monitor.  Not the mode library's
  // verdict, so it reports the status outside its texts.
  for (u32 i = 0; i < count; ++i) {
    const pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream || pipe->top_pipe || pipe->prev_odm_pipe) continue;
    int ref_khz = 0;
    if (dcn3_dp_dto_can_give(pipe->clock_source, &pipe->stream_res.pix_clk_params, &ref_khz)) continue;
    pr_warn("[drm] Mode Validation Warning: OTG %d pixel clock %u kHz above the %d kHz DP reference of its DTO.\n",
            pipe->stream_res.tg ? pipe->stream_res.tg->inst : -1,
            pipe->stream_res.pix_clk_params.requested_pix_clk_100hz / 10, ref_khz);
    v->ValidationStatus[highest_state(lib)] = kStatusOutsideModeLibrary;
    return false;
  }

  if (repopulate) {
    memset(pipes, 0, sizeof(dml_pipe_params) * count);
    pipe_cnt = populate_pipes(dc, context, pipes, fast_validate);
  }
  *vlevel_out = vlevel;
  *pipe_cnt_out = pipe_cnt;
  return true;
}

void dcn30_populate_dml_writeback_from_context(dc* dc, resource_context* res_ctx, dml_pipe_params* pipes) {
  dc_assert_fp_enabled();
  // The Display Core's mode library holds the IP limits; the current
  // state's copy the line-buffer size of its last calculation.
  const display_mode_lib& lib = dc->current_state ? dc->current_state->bw_ctx.dml : dc->dml;
  const bool multi_tap = dc->dml.ip.writeback_max_hscl_taps > 1 || dc->dml.ip.writeback_max_vscl_taps > 1;
  for (u32 i = 0, n = 0; i < pool_pipe_count(dc->res_pool); ++i) {
    const pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream) continue;
    dml_output_params& dout = pipes[n].dout;
    const dml_pipe_dest_params& dest = pipes[n].pipe.dest;
    ++n;
    dout.wb_enable = 0;
    dout.num_active_wb = 0;

    const dc_stream_state* stream = pipe->stream;
    if (stream->num_wb_info == 0) continue;
    const dc_writeback_info& wb_info = stream->writeback_info[0];
    if (!wb_info.wb_enabled || wb_info.writeback_source_plane != pipe->plane_state) continue;
    const dc_dwb_params& p = wb_info.dwb_params;

    dml_writeback_params wb{};
    dout.wb_enable = 1;
    dout.num_active_wb = 1;
    wb.wb_src_height = static_cast<int32_t>(p.cnv_params.crop_en ? p.cnv_params.crop_height : p.cnv_params.src_height);
    wb.wb_src_width = static_cast<int32_t>(p.cnv_params.crop_en ? p.cnv_params.crop_width : p.cnv_params.src_width);
    wb.wb_dst_width = static_cast<int32_t>(p.dest_width);
    wb.wb_dst_height = static_cast<int32_t>(p.dest_height);
    wb.wb_pixel_format = p.out_format == 2 || p.out_format == 3 ? 2 : 1;
    wb.wb_htaps_luma = 1;
    wb.wb_vtaps_luma = 1;
    wb.wb_htaps_chroma = 1;
    wb.wb_vtaps_chroma = 1;
    if (multi_tap) {
      wb.wb_htaps_luma = static_cast<int32_t>(p.scaler_taps.h_taps);
      wb.wb_vtaps_luma = static_cast<int32_t>(p.scaler_taps.v_taps);
    }
    // A request without a destination size scales nothing the mode
    // library could judge; the writeback fields stay as they were.
    if (wb.wb_dst_width <= 0 || wb.wb_dst_height <= 0 || dest.htotal == 0) continue;
    wb.wb_hratio = wb.wb_src_width / static_cast<double>(wb.wb_dst_width);
    wb.wb_vratio = wb.wb_src_height / static_cast<double>(wb.wb_dst_height);

    const double dispclk = dml30_calculate_writeback_dispclk(
        wb.wb_pixel_format, dest.pixel_rate_mhz, wb.wb_hratio, wb.wb_vratio, static_cast<u32>(wb.wb_htaps_luma),
        static_cast<u32>(wb.wb_vtaps_luma), wb.wb_src_width, static_cast<u32>(wb.wb_dst_width), dest.htotal,
        lib.vba.WritebackLineBufferSize);
    if (dispclk > 0) {
      dout.wb.wb_src_height = wb.wb_src_height;
      dout.wb.wb_src_width = wb.wb_src_width;
      dout.wb.wb_dst_width = wb.wb_dst_width;
      dout.wb.wb_dst_height = wb.wb_dst_height;
      dout.wb.wb_hratio = wb.wb_hratio;
      dout.wb.wb_vratio = wb.wb_vratio;
      dout.wb.wb_pixel_format = wb.wb_pixel_format;
      dout.wb.wb_htaps_luma = wb.wb_htaps_luma;
      dout.wb.wb_vtaps_luma = wb.wb_vtaps_luma;
      dout.wb.wb_htaps_chroma = 0;
      dout.wb.wb_vtaps_chroma = 0;
    }
  }
}

void dcn30_populate_dml_writeback_slot(dc* dc, resource_context* res_ctx, void* pipes) {
  dcn30_populate_dml_writeback_from_context(dc, res_ctx, static_cast<dml_pipe_params*>(pipes));
}

void dcn30_set_mcif_arb_params(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt) {
  const dc_stream_state* stream = nullptr;
  for (u32 i = 0; i < pool_pipe_count(dc->res_pool) && !stream; ++i) {
    const dc_stream_state* s = context->res_ctx.pipe_ctx[i].stream;
    if (s && s->writeback_info[0].wb_enabled) stream = s;
  }
  if (!stream) return;

  display_mode_lib* lib = &context->bw_ctx.dml;
  mcif_arb_params* arb = &context->bw_ctx.bw.dcn.mcif_wb_arb[0];
  const u32 n = static_cast<u32>(pipe_cnt);
  for (int k = 0; k < 4; ++k) {
    arb->cli_watermark[k] = dml_to_u32(dml_get_wm_writeback_urgent(lib, pipes, n) * 1000);
    arb->pstate_watermark[k] = dml_to_u32(dml_get_wm_writeback_dram_clock_change(lib, pipes, n) * 1000);
  }
  // Six fraction bits; no PHY clock yet gives no time.
  arb->time_per_pixel = stream->phy_pix_clk ? 64000000u / stream->phy_pix_clk : 0;
  arb->slice_lines = 2;
  arb->arbitration_slice = 32;

  const u32 out_format = stream->writeback_info[0].dwb_params.out_format;
  const u32 t = out_format == 2 || out_format == 3 ? arb->time_per_pixel >> 3 : arb->time_per_pixel >> 2;
  const u32 buf_time = t ? static_cast<u32>((static_cast<u64>(t) * 92160) >> 6) : 1440;
  // What the buffer absorbs beyond the urgent watermark; nothing when the
  // watermark alone exceeds it (the difference must not wrap).
  arb->max_scaled_time = buf_time > arb->cli_watermark[0] ? buf_time - arb->cli_watermark[0] : 0;
  arb->dram_speed_change_duration =
      dml_to_u32(lib->vba.WritebackAllowDRAMClockChangeEndPosition[0] * pipes[0].clks_cfg.refclk_mhz);
}

void dcn30_set_mcif_arb_params_slot(dc* dc, dc_state* context, void* pipes, int pipe_cnt) {
  dcn30_set_mcif_arb_params(dc, context, static_cast<dml_pipe_params*>(pipes), pipe_cnt);
}

namespace {

void calculate_set(dcn_watermarks* wm, display_mode_lib* lib, dml_pipe_params* pipes, int pipe_cnt) {
  dml_read_watermark_set(lib, pipes, static_cast<u32>(pipe_cnt), wm, true);
}

}  // namespace

void dcn30_calculate_wm_and_dlg_fp(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int vlevel) {
  display_mode_lib* lib = &context->bw_ctx.dml;
  dml_soc_bounding_box& soc = lib->soc;
  const dml_vba_vars& v = lib->vba;
  const u32 level = state_index(vlevel);
  const u32 mpc = mpc_comb(v);
  const bool pstate_en = v.DRAMClockChangeSupport[level][mpc] != DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED;
  clk_bw_params* bw = dc->clk_mgr ? dc->clk_mgr->bw_params : nullptr;
  dcn_watermark_set& wm = context->bw_ctx.bw.dcn.watermarks;

  const double dcfclk = v.DCFCLKState[level][mpc] > soc.min_dcfclk_mhz ? v.DCFCLKState[level][mpc] : soc.min_dcfclk_mhz;
  pipes[0].clks_cfg.voltage = vlevel;
  pipes[0].clks_cfg.dcfclk_mhz = dcfclk;
  pipes[0].clks_cfg.socclk_mhz = soc.clock_limits[level].socclk_mhz;

  // Set B.
  if (bw && bw->dcn3_wm_table[kWmB].valid) {
    if (vlevel == 0) {
      pipes[0].clks_cfg.voltage = 1;
      pipes[0].clks_cfg.dcfclk_mhz = soc.clock_limits[0].dcfclk_mhz;
    }
    soc.dram_clock_change_latency_us = bw->dcn3_wm_table[kWmB].pstate_latency_us;
    soc.sr_enter_plus_exit_time_us = bw->dcn3_wm_table[kWmB].sr_enter_plus_exit_time_us;
    soc.sr_exit_time_us = bw->dcn3_wm_table[kWmB].sr_exit_time_us;
  }
  calculate_set(&wm.b, lib, pipes, pipe_cnt);
  pipes[0].clks_cfg.voltage = vlevel;
  pipes[0].clks_cfg.dcfclk_mhz = dcfclk;

  // Set C: the dummy p-state latency that covers the memory speed.
  if (bw && bw->dcn3_wm_table[kWmC].valid) {
    unsigned int min_dram_speed_mts = dml_to_u32(v.DRAMSpeed);
    if (!pstate_en) {
      const u32 entries = bw->clk_table.num_entries;
      const u32 last = entries == 0 ? 0 : entries <= static_cast<u32>(MAX_NUM_DPM_LVL) ? entries - 1
                                                                                       : MAX_NUM_DPM_LVL - 1;
      min_dram_speed_mts = bw->clk_table.entries[last].memclk_mhz * 16;
    }
    int i = 3;
    for (; i > 0; --i)
      if (bw->dummy_pstate_table[i].dram_speed_mts < min_dram_speed_mts + 160) break;
    soc.dram_clock_change_latency_us = bw->dummy_pstate_table[i].dummy_pstate_latency_us;
    soc.sr_enter_plus_exit_time_us = bw->dcn3_wm_table[kWmC].sr_enter_plus_exit_time_us;
    soc.sr_exit_time_us = bw->dcn3_wm_table[kWmC].sr_exit_time_us;
  }
  calculate_set(&wm.c, lib, pipes, pipe_cnt);

  // Set A.
  if (!pstate_en) {
    wm.a = wm.c;
    wm.a.pstate_change_ns = 0;
  } else {
    dcn30_update_soc_for_wm_a(dc, context);
    calculate_set(&wm.a, lib, pipes, pipe_cnt);
  }

  context->perf_params.stutter_period_us = static_cast<int>(dml_get_stutter_period(lib, pipes, static_cast<u32>(pipe_cnt)));

  wm.d = wm.a;

  const u32 count = pool_pipe_count(dc->res_pool);
  for (u32 i = 0, n = 0; i < count; ++i) {
    if (!context->res_ctx.pipe_ctx[i].stream) continue;
    dml_clks_cfg& clks = pipes[n].clks_cfg;
    clks.dispclk_mhz = dml_get_dispclk_calculated(lib, pipes, static_cast<u32>(pipe_cnt));
    clks.dppclk_mhz = dml_get_dppclk_calculated(lib, pipes, static_cast<u32>(pipe_cnt), n);
    if (dc->config.forced_clocks) {
      clks.dispclk_mhz = soc.clock_limits[0].dispclk_mhz;
      clks.dppclk_mhz = soc.clock_limits[0].dppclk_mhz;
    }
    if (dc->debug.min_disp_clk_khz > clks.dispclk_mhz * 1000) clks.dispclk_mhz = dc->debug.min_disp_clk_khz / 1000.0;
    if (dc->debug.min_dpp_clk_khz > clks.dppclk_mhz * 1000) clks.dppclk_mhz = dc->debug.min_dpp_clk_khz / 1000.0;
    ++n;
  }

  dcn20_calculate_dlg_params(dc, context, pipes, pipe_cnt, vlevel);

  if (!pstate_en && bw) soc.dram_clock_change_latency_us = bw->dcn3_wm_table[kWmA].pstate_latency_us;
}

}  // namespace orv
