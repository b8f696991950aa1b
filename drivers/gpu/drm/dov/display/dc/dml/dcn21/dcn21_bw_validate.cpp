// DCN 2.1 bandwidth validation: the voltage level of a validation state
// (with the VBLANK DRAM policy relaxed once when the strict one fails), the
// pipe splits the mode library asked for, and for a full validation the
// four watermark sets at the clock-table states, the clocks and the per-pipe
// register images; and the SoC clock states rebuilt from the SMU's clock
// table.  Floating-point file: everything here runs inside an FPU section.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// VBLANK DRAM policies of the mode support: self refresh and DRAM clock
// change in VBLANK first, then self refresh only.
constexpr u32 kVblankPolicyStrict = 1;
constexpr u32 kVblankPolicyRelaxed = 2;
// The clock table cannot grow past the room the states and entries have.
constexpr u32 kMaxClockEntries = 7;

// The result bounds the loops over pipe_ctx and over the MAX_PIPES arrays such as pipe_split_from,
// so a larger pool count must not pass through unclamped.
u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// Index num_states is one past the counted states, where dcn21_update_bw_bounding_box puts a copy
// of the top state. ValidationStatus is read and written at this index, so the clamp keeps it
// within DML_MAX_STATES entries.
u32 highest_state(const display_mode_lib* lib) {
  return lib->soc.num_states < DML_MAX_STATES - 1 ? lib->soc.num_states : DML_MAX_STATES - 1;
}

// Second index of RequiredDISPCLK and RequiredDPPCLK, which must stay 0 or 1: a maxMpcComb of 0
// gives 0, 1 gives 1, and 2 or more gives 1.
u32 mpc_comb(const dml_vba_vars& v) { return v.maxMpcComb < 2 ? v.maxMpcComb : 1; }

// Compares plane pointers only, so two stacked pipes without a plane also match. Callers rule out
// a null plane_state first.
bool same_plane_above(const pipe_ctx* pipe) {
  return pipe->top_pipe && pipe->top_pipe->plane_state == pipe->plane_state;
}
bool same_plane_below(const pipe_ctx* pipe) {
  return pipe->bottom_pipe && pipe->bottom_pipe->plane_state == pipe->plane_state;
}
bool same_rect(const rect& a, const rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The pool's own hook takes precedence over the DCN 2.1 routine. The return value is the number of
// records filled, and 0 means there is nothing to validate.
int populate_pipes(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate) {
  if (dc->res_pool->funcs && dc->res_pool->funcs->populate_dml_pipes)
    return dc->res_pool->funcs->populate_dml_pipes(dc, context, pipes, fast_validate);
  return dcn21_populate_dml_pipes_from_context(dc, context, pipes, fast_validate);
}

// Voltage level with the strict VBLANK policy, then with the relaxed one.
bool voltage_level(display_mode_lib* lib, const dml_pipe_params* pipes, int pipe_cnt, int* vlevel) {
  // The policy lives in the context's library instance, not in an argument. Whichever value was
  // tried last stays there for the calculations that follow.
  lib->soc.vblank_dram_policy = kVblankPolicyStrict;
  int level = static_cast<int>(dml_get_voltage_level(lib, pipes, static_cast<u32>(pipe_cnt)));
  // A level equal to num_states still passes; only a larger one means that no state fits. With 8
  // states, level 8 is accepted and level 9 leads to the retry with the relaxed policy.
  if (level > static_cast<int>(lib->soc.num_states)) {
    lib->soc.vblank_dram_policy = kVblankPolicyRelaxed;
    level = static_cast<int>(dml_get_voltage_level(lib, pipes, static_cast<u32>(pipe_cnt)));
    if (level > static_cast<int>(lib->soc.num_states)) return false;
  }
  *vlevel = level;
  return true;
}

// An overlay over an ODM-combined plane must cover the same rectangle.
bool overlay_fits_odm(dc* dc, dc_state* context) {
  const dml_vba_vars& v = context->bw_ctx.dml.vba;
  const u32 count = pool_pipe_count(dc->res_pool);
  // pipe_plane is indexed by record number, which counts only pipes with a stream. With streams on
  // pipes 0 and 2, pipe 2 reads entry 1, so idx must advance before any of the later skips.
  for (u32 i = 0, idx = 0; i < count; ++i) {
    const pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (!pipe->stream) continue;
    const u32 plane = v.pipe_plane[idx < DML_MAX_PIPES ? idx : DML_MAX_PIPES - 1];
    ++idx;
    if (plane >= static_cast<u32>(DML_MAX_PLANES) || !v.ODMCombineEnabled[plane]) continue;
    if (!pipe->plane_state || !pipe->bottom_pipe) continue;
    if (!same_rect(pipe->plane_res.scl_data.recout, pipe->bottom_pipe->plane_res.scl_data.recout)) {
      // Differing rectangles fail the validation in either case. The warning fires only when the
      // pipe below shows the same plane, which makes it a split half and not an overlay.
      WARN_ON_ONCE(pipe->bottom_pipe->plane_state == pipe->plane_state);
      return false;
    }
  }
  return true;
}

// Merges old splits, builds the records, finds the level and then splits pipes. With no records it
// returns true before pipe_split_from and *vlevel_out are written, so the caller must test the
// pipe count before using either.
bool fast_validate_bw(dc* dc, dc_state* context, dml_pipe_params* pipes, int* pipe_cnt_out, int* pipe_split_from,
                      int* vlevel_out, bool fast_validate) {
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  display_mode_lib* lib = &context->bw_ctx.dml;
  dml_vba_vars* v = &lib->vba;
  int split[MAX_PIPES] = {};

  // Must come before the records are built, so that a plane split by an earlier pass is counted
  // once and the split decision starts afresh. The warning at the end of the loop below relies on
  // it.
  dcn20_merge_pipes_for_validate(dc, context);

  const int pipe_cnt = populate_pipes(dc, context, pipes, fast_validate);
  *pipe_cnt_out = pipe_cnt;
  if (pipe_cnt == 0) return true;

  int vlevel = 0;
  if (!voltage_level(lib, pipes, pipe_cnt, &vlevel)) return false;
  // This may return another level than the one found above. The returned level indexes the clock
  // arrays from here on, and split[] is filled in the same call.
  vlevel = dcn20_validate_apply_pipe_split_flags(dc, context, vlevel, split, nullptr);

  if (!overlay_fits_odm(dc, context)) return false;

  const u32 count = pool_pipe_count(pool);
  // -1 marks a pipe that was not taken as a partner. The whole array is set, since
  // dcn21_calculate_wm reads the sign to tell split pipes from the others.
  for (u32 i = 0; i < MAX_PIPES; ++i) pipe_split_from[i] = -1;
  const u32 mpc = mpc_comb(*v);
  for (u32 i = 0, idx = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    // A partner taken earlier in this loop now has a stream too, but must not use up a record
    // number. If pipe 0 takes pipe 3, pipe_split_from[3] is 0, pipe 1 still gets k = 1, and pipe 3
    // is skipped when reached.
    if (!pipe->stream || pipe_split_from[i] >= 0) continue;
    const u32 k = idx++;
    const bool odm = k < static_cast<u32>(DML_MAX_PLANES) && v->ODMCombineEnabled[k];

    // An ODM-combined stream without a plane takes its partner here.
    if (!pipe->top_pipe && !pipe->plane_state && odm) {
      pipe_ctx* partner = dcn20_find_secondary_pipe(dc, res_ctx, pool, pipe);
      // Without a second pipe the ODM case fails the validation, unlike the plane split below,
      // which can fall back to a faster DPP clock.
      if (WARN_ON_ONCE(!partner)) return false;
      if (!dcn20_split_stream_for_odm(dc, res_ctx, pipe, partner)) return false;
      pipe_split_from[partner->pipe_idx] = static_cast<int>(k);
      dcn20_build_mapped_resource(dc, context, pipe->stream);
    }

    // A pipe whose upper neighbour shows the same plane is the lower half of a split, so the upper
    // pipe has already dealt with it.
    if (!pipe->plane_state || same_plane_above(pipe)) continue;

    if (split[i] == 2) {
      if (same_plane_below(pipe)) continue;
      pipe_ctx* partner = dcn20_find_secondary_pipe(dc, res_ctx, pool, pipe);
      if (WARN_ON_ONCE(!partner)) {
        // No free pipe: the plane's one DPP must run twice as fast.
        v->RequiredDPPCLK[vlevel][mpc][k] *= 2;
        // No partner was taken, so pipe_split_from stays untouched. dcn21_calculate_wm later picks
        // up the doubled clock for this plane, for example 600 MHz where 300 was required.
        continue;
      }
      if (odm) {
        if (!dcn20_split_stream_for_odm(dc, res_ctx, pipe, partner)) return false;
        dcn20_build_mapped_resource(dc, context, pipe->stream);
      } else {
        // An MPC split divides the plane between two pipes, so the scaling parameters of both
        // halves have to be computed again.
        dcn20_split_stream_for_mpc(res_ctx, pool, pipe, partner);
        resource_build_scaling_params(pipe);
        resource_build_scaling_params(partner);
      }
      // Stores the record number of the plane, not the index of the pipe it was split from,
      // because dcn21_calculate_wm uses it to index the per-plane clock arrays.
      pipe_split_from[partner->pipe_idx] = static_cast<int>(k);
    } else if (same_plane_below(pipe)) {
      WARN_ON_ONCE(true);   // the merge step should have undone this split
    }
  }

  // DSC is checked last because the ODM splits above change which pipes a stream uses. The failure
  // is stored at the highest state, where dcn21_validate_bandwidth_fp looks up its message.
  if (!dcn20_validate_dsc(dc, context)) {
    v->ValidationStatus[highest_state(lib)] = DML_FAIL_DSC_VALIDATION_FAILURE;
    return false;
  }
  *vlevel_out = vlevel;
  return true;
}

// Rebuilds the records after pipes were split, each zero-filled again with
// its clock configuration kept.
int repopulate_pipes(dc* dc, dc_state* context, dml_pipe_params* pipes) {
  const u32 count = pool_pipe_count(dc->res_pool);
  for (u32 r = 0; r < count; ++r) {
    // dcn21_calculate_wm has just written the clocks into these records, and clearing them without
    // this copy would lose the values before the watermarks are read.
    const dml_clks_cfg clks = pipes[r].clks_cfg;
    memset(&pipes[r], 0, sizeof(pipes[r]));
    pipes[r].clks_cfg = clks;
  }
  return populate_pipes(dc, context, pipes, false);
}

int clamp_state(int s, int top) { return s < top ? s : top; }

}  // namespace

// Loads one table entry's latencies into the SoC box, reads one watermark set and restores the
// DRAM clock-change latency. The two self-refresh times are not restored, so after several calls
// the box holds those of the last entry.
void dcn21_calculate_wm_set_for_vlevel(int vlevel, const wm_range_table_entry* table_entry, dcn_watermarks* wm_set,
                                       display_mode_lib* dml, dml_pipe_params* pipes, int pipe_cnt) {
  const double dram_clock_change_latency_us = dml->soc.dram_clock_change_latency_us;
  WARN_ON_ONCE(vlevel < 0 || static_cast<u32>(vlevel) >= dml->soc.num_states);
  // Only the array index is clamped: -1 reads state 0 and a level past the array reads the last
  // slot. The record's voltage below keeps vlevel as passed.
  const u32 s = vlevel < 0 ? 0u : static_cast<u32>(vlevel) < DML_MAX_STATES ? static_cast<u32>(vlevel)
                                                                             : DML_MAX_STATES - 1;
  pipes[0].clks_cfg.voltage = vlevel;
  pipes[0].clks_cfg.dcfclk_mhz = dml->soc.clock_limits[s].dcfclk_mhz;
  pipes[0].clks_cfg.socclk_mhz = dml->soc.clock_limits[s].socclk_mhz;

  dml->soc.dram_clock_change_latency_us = table_entry->pstate_latency_us;
  dml->soc.sr_exit_time_us = table_entry->sr_exit_time_us;
  dml->soc.sr_enter_plus_exit_time_us = table_entry->sr_enter_plus_exit_time_us;

  // The latencies and the clocks of record 0 must be in place before this call, since it takes its
  // inputs from the library and the records.
  dml_read_watermark_set(dml, pipes, static_cast<u32>(pipe_cnt), wm_set, true);

  dml->soc.dram_clock_change_latency_us = dram_clock_change_latency_us;
}

void dcn21_calculate_wm(dc* dc, dc_state* context, dml_pipe_params* pipes, int* out_pipe_cnt,
                        const int* pipe_split_from, int vlevel, bool fast_validate) {
  (void)fast_validate;
  // On the early return below, *out_pipe_cnt keeps the caller's count and the watermark sets are
  // not written.
  clk_bw_params* bw_params = dc->clk_mgr ? dc->clk_mgr->bw_params : nullptr;
  // The watermark latencies come from the clock manager's table; without it
  // there is nothing to compute the sets from.
  if (WARN_ON_ONCE(!bw_params)) return;
  display_mode_lib* lib = &context->bw_ctx.dml;
  const dml_vba_vars& v = lib->vba;
  const resource_pool* pool = dc->res_pool;

  // Overrides are in nanoseconds and the table in microseconds, so 8600 becomes 8.6; zero means no
  // override. They are written into the clock manager's own table and therefore outlast this
  // validation.
  if (dc->bb_overrides.sr_exit_time_ns)
    for (wm_range_table_entry& e : bw_params->wm_table) e.sr_exit_time_us = dc->bb_overrides.sr_exit_time_ns / 1000.0;
  if (dc->bb_overrides.sr_enter_plus_exit_time_ns)
    for (wm_range_table_entry& e : bw_params->wm_table)
      e.sr_enter_plus_exit_time_us = dc->bb_overrides.sr_enter_plus_exit_time_ns / 1000.0;
  if (dc->bb_overrides.urgent_latency_ns) lib->soc.urgent_latency_us = dc->bb_overrides.urgent_latency_ns / 1000.0;
  if (dc->bb_overrides.dram_clock_change_latency_ns)
    for (wm_range_table_entry& e : bw_params->wm_table)
      e.pstate_latency_us = dc->bb_overrides.dram_clock_change_latency_ns / 1000.0;

  // k counts records and unsplit counts planes. With pipes 0, 1 and 3 active and pipe 3 split from
  // plane 0, the records use planes 0, 1 and 0, ending with k = 3 and unsplit = 2.
  const u32 mpc = mpc_comb(v);
  int k = 0;
  int unsplit = 0;
  for (u32 i = 0; i < pool_pipe_count(pool); ++i) {
    if (!context->res_ctx.pipe_ctx[i].stream) continue;
    dml_clks_cfg& clks = pipes[k].clks_cfg;
    clks.refclk_mhz = pool->ref_clocks.dchub_ref_clock_inKhz / 1000.0;
    clks.dispclk_mhz = v.RequiredDISPCLK[vlevel][mpc];
    const int idx = pipe_split_from[i] < 0 ? unsplit : pipe_split_from[i];
    clks.dppclk_mhz = v.RequiredDPPCLK[vlevel][mpc][idx];
    // Only a plane that leads its blending group, meaning its entry holds its own index, takes the
    // ODM setting of the level; the others get 0.
    pipes[k].pipe.dest.odm_combine =
        v.BlendingAndTiming[idx] == static_cast<u32>(idx) ? v.ODMCombineEnablePerState[vlevel][idx] : 0;
    if (pipe_split_from[i] < 0) ++unsplit;
    ++k;
  }

  int pipe_cnt = unsplit;
  // Differing counts mean that pipes were split after the records were built, so the records are
  // rebuilt to include the partners. The clocks filled in above survive this.
  if (k != unsplit) pipe_cnt = repopulate_pipes(dc, context, pipes);
  *out_pipe_cnt = pipe_cnt;

  // An empty table still leaves state 0 to read.
  const int n = static_cast<int>(bw_params->clk_table.num_entries);
  const int top = n > 0 ? n - 1 : 0;
  dcn_watermark_set& wm = context->bw_ctx.bw.dcn.watermarks;
  // Set D uses state 0 if its entry is of the retraining type, otherwise the highest state.
  const int vd = bw_params->wm_table[3].wm_type == WM_TYPE_RETRAINING ? 0 : top;
  dcn21_calculate_wm_set_for_vlevel(vd, &bw_params->wm_table[3], &wm.d, lib, pipes, pipe_cnt);
  // Sets C and B have floors of state 3 and 2. At vlevel 1 with five table entries, C, B and A use
  // states 3, 2 and 1; with two entries they all clamp to state 1. Set A runs last, so record 0
  // keeps its level and clocks.
  dcn21_calculate_wm_set_for_vlevel(clamp_state(vlevel > 3 ? vlevel : 3, top), &bw_params->wm_table[2], &wm.c, lib,
                                    pipes, pipe_cnt);
  dcn21_calculate_wm_set_for_vlevel(clamp_state(vlevel > 2 ? vlevel : 2, top), &bw_params->wm_table[1], &wm.b, lib,
                                    pipes, pipe_cnt);
  dcn21_calculate_wm_set_for_vlevel(clamp_state(vlevel, top), &bw_params->wm_table[0], &wm.a, lib, pipes, pipe_cnt);
}

bool dcn21_validate_bandwidth_fp(dc* dc, dc_state* context, bool fast_validate) {
  dc_bw_validation_profile& prof = dc->debug.bw_val_profile;
  const s64 t0 = prof.enable ? ktime_get_raw_ns() : 0;
  s64 t1 = 0, t2 = 0;
  if (prof.enable) prof.total_count++;
  WARN_ON_ONCE(context == dc->current_state);

  const u32 count = pool_pipe_count(dc->res_pool);
  // The allocation must not sleep inside an FPU section, hence GFP_ATOMIC. At least one record is
  // requested, so an empty pool does not turn into a zero-size allocation.
  auto* pipes = static_cast<dml_pipe_params*>(kzalloc(sizeof(dml_pipe_params) * (count ? count : 1), GFP_ATOMIC));
  if (WARN_ON_ONCE(!pipes)) return false;

  bool out = false;
  int pipe_cnt = 0;
  int vlevel = 0;
  int pipe_split_from[MAX_PIPES];

  out = fast_validate_bw(dc, context, pipes, &pipe_cnt, pipe_split_from, &vlevel, fast_validate);
  // Taken on every way out of the voltage-level step, so the profile's
  // phase times are always differences of two stamps.
  if (prof.enable) t1 = ktime_get_raw_ns();

  // Tested first because an empty state is valid and leaves pipe_split_from unfilled. None of the
  // later steps may run for it.
  if (pipe_cnt == 0) {
    out = true;
  } else if (!out) {
    pr_warn("[drm] Mode Validation Warning: %s failed validation.\n",
            dml_get_status_message(
                static_cast<int32_t>(context->bw_ctx.dml.vba.ValidationStatus[highest_state(&context->bw_ctx.dml)])));
    if (prof.enable) prof.skip_fail_count++;
  } else if (fast_validate) {
    if (prof.enable) prof.skip_fast_count++;
  } else {
    // May raise pipe_cnt and rebuild the records, so the register images have to be computed after
    // it from the updated values.
    dcn21_calculate_wm(dc, context, pipes, &pipe_cnt, pipe_split_from, vlevel, fast_validate);
    dcn20_calculate_dlg_params(dc, context, pipes, pipe_cnt, vlevel);
    if (prof.enable) t2 = ktime_get_raw_ns();
  }

  kfree(pipes);
  if (prof.enable) {
    const s64 t3 = ktime_get_raw_ns();
    prof.total_ticks += static_cast<u64>(t3 - t0);
    prof.voltage_level_ticks += static_cast<u64>(t1 - t0);
    // t2 stays 0 unless the full path ran, so failed and fast validations add only total and
    // voltage-level time. Stamps of 100, 400, 900 and 1000 add 900 in total, 300 for the level,
    // 500 for watermarks and 100 for registers.
    if (t2) {
      prof.watermark_ticks += static_cast<u64>(t2 - t1);
      prof.rq_dlg_ticks += static_cast<u64>(t3 - t2);
    }
  }
  return out;
}

// Works in place on the global DCN 2.1 box and on the caller's clock table, which grows by one
// entry. The table must be freshly filled for each call, or its lowest level is doubled again.
void dcn21_update_bw_bounding_box(dc* dc, clk_bw_params* bw_params) {
  // No bandwidth parameters (their allocation failed): the built-in box stays.
  if (!bw_params) return;
  dml_soc_bounding_box& bb = dcn21_soc;
  dcn21_ip.max_num_otg = static_cast<unsigned int>(dc->res_pool->res_cap->num_timing_generator);
  dcn21_ip.max_num_dpp = dc->res_pool->pipe_count;
  bb.num_chans = bw_params->num_channels;

  u32 n = bw_params->clk_table.num_entries;
  // The SMU's table is outside input: one more entry and two more states
  // than it has must fit.
  if (n > kMaxClockEntries) {
    WARN_ON_ONCE(true);
    n = kMaxClockEntries;
  }
  // An empty table keeps the existing states, although the pipe and channel counts above are
  // already updated. Going on with n = 0 would wrap n - 1 in the shift loop below.
  if (WARN_ON_ONCE(n == 0)) {
    dml_init_instance(&dc->dml, &bb, &dcn21_ip, DML_PROJECT_DCN21);
    return;
  }

  dml_voltage_state states[DML_MAX_STATES];
  const u32 kept = bb.num_states + 1 < DML_MAX_STATES ? bb.num_states + 1 : DML_MAX_STATES;
  memcpy(states, bb.clock_limits, sizeof(dml_voltage_state) * kept);

  const clk_limit_table_entry* e = bw_params->clk_table.entries;
  int closest = 0;
  for (u32 i = 0; i < n; ++i) {
    closest = 0;
    const u32 top = bb.num_states < DML_MAX_STATES ? bb.num_states : DML_MAX_STATES;
    // Finds the highest state whose DCFCLK, cut to whole MHz, does not exceed the entry's. Among
    // the built-in states, 500 selects state 1 (464.52) because state 2 needs 514. State 0 is used
    // if none matches.
    for (int j = static_cast<int>(top) - 1; j >= 0; --j) {
      if (static_cast<u32>(bb.clock_limits[j].dcfclk_mhz) <= e[i].dcfclk_mhz) {
        closest = j;
        break;
      }
    }
    // Slot 1 is left free for the doubled lowest level: entries 0, 1 and 2 go to states 0, 2 and
    // 3.
    const u32 dst = i == 0 ? 0 : i + 1;
    states[dst] = bb.clock_limits[closest];
    states[dst].state = static_cast<int32_t>(dst);
    states[dst].dcfclk_mhz = e[i].dcfclk_mhz;
    states[dst].fabricclk_mhz = e[i].fclk_mhz;
    states[dst].socclk_mhz = e[i].socclk_mhz;
    // DRAM transfers data twice per clock, so 1333 MHz becomes 2666 MT/s.
    states[dst].dram_speed_mts = e[i].memclk_mhz * 2.0;
  }
  memcpy(bb.clock_limits, states, sizeof(dml_voltage_state) * (n + 1));
  bb.num_states = n + 1;

  // The lowest level twice, so the clock table and the states stay aligned.
  clk_limit_table_entry* entries = bw_params->clk_table.entries;
  // Runs from the top down so that no entry is overwritten before it has moved. With n = 3, entry
  // 2 goes to 3 and then entry 1 to 2; with n = 1 the loop does not run.
  for (u32 i = n - 1; i >= 1; --i) entries[i + 1] = entries[i];
  entries[1] = entries[0];
  bw_params->clk_table.num_entries = n + 1;

  bb.clock_limits[1] = bb.clock_limits[closest];
  bb.clock_limits[1].state = 1;
  bb.clock_limits[1].dcfclk_mhz = entries[0].dcfclk_mhz;
  bb.clock_limits[1].fabricclk_mhz = entries[0].fclk_mhz;
  bb.clock_limits[1].socclk_mhz = entries[0].socclk_mhz;
  bb.clock_limits[1].dram_speed_mts = entries[0].memclk_mhz * 2.0;

  // Fills index num_states, which voltage_level accepts as a valid level, with a copy of the top
  // state. With n = 4 there are 5 states, and index 5 repeats index 4.
  bb.clock_limits[n + 1] = bb.clock_limits[n];
  bb.clock_limits[n + 1].state = static_cast<int32_t>(n + 1);

  // Comes last because the library instance takes its own copy of the box; later changes to the
  // global would not reach it.
  dml_init_instance(&dc->dml, &bb, &dcn21_ip, DML_PROJECT_DCN21);
}

}  // namespace orv
