// The `resource_funcs` operations the DCE pools share: bandwidth, global
// and plane validation, adding a stream to a state (pool resources, clock
// source, pixel-clock parameters), the stream-encoder choice, and the
// update of the bandwidth model's clock levels from power management.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"

#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/bw_fixed.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// Relies on the order of the enum: formats from SURFACE_PIXEL_FORMAT_VIDEO_BEGIN upward count as
// video. A graphics format added after that marker would be rejected by the checks below.
bool is_video_format(surface_pixel_format format) { return format >= SURFACE_PIXEL_FORMAT_VIDEO_BEGIN; }

// Copies what the model computed into the state's DCE bandwidth record.
void store_bw_output(dce_bw_output* dst, const bw_calcs_output& src) {
  dst->cpuc_state_change_enable = src.cpuc_state_change_enable;
  dst->cpup_state_change_enable = src.cpup_state_change_enable;
  dst->stutter_mode_enable = src.stutter_mode_enable;
  dst->nbp_state_change_enable = src.nbp_state_change_enable;
  dst->all_displays_in_sync = src.all_displays_in_sync;
  dst->sclk_khz = src.sclk_khz;
  dst->sclk_deep_sleep_khz = src.sclk_deep_sleep_khz;
  dst->yclk_khz = src.yclk_khz;
  dst->dispclk_khz = src.dispclk_khz;
  dst->blackout_recovery_time_us = src.blackout_recovery_time_us;
  // Copies the watermarks of all MAX_PIPES slots, including those beyond the pool's pipe count.
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    dst->urgent_wm_ns[i] = src.urgent_wm_ns[i];
    dst->stutter_exit_wm_ns[i] = src.stutter_exit_wm_ns[i];
    dst->stutter_entry_wm_ns[i] = src.stutter_entry_wm_ns[i];
    dst->nbp_state_change_wm_ns[i] = src.nbp_state_change_wm_ns[i];
  }
}

// The reverse of store_bw_output, and the two must list the same fields. run_bw_calcs loads,
// calculates and stores, so a field missing here would reach the state as 0 unless the model wrote
// it.
void load_bw_output(bw_calcs_output* dst, const dce_bw_output& src) {
  dst->cpuc_state_change_enable = src.cpuc_state_change_enable;
  dst->cpup_state_change_enable = src.cpup_state_change_enable;
  dst->stutter_mode_enable = src.stutter_mode_enable;
  dst->nbp_state_change_enable = src.nbp_state_change_enable;
  dst->all_displays_in_sync = src.all_displays_in_sync;
  dst->sclk_khz = src.sclk_khz;
  dst->sclk_deep_sleep_khz = src.sclk_deep_sleep_khz;
  dst->yclk_khz = src.yclk_khz;
  dst->dispclk_khz = src.dispclk_khz;
  dst->blackout_recovery_time_us = src.blackout_recovery_time_us;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    dst->urgent_wm_ns[i] = src.urgent_wm_ns[i];
    dst->stutter_exit_wm_ns[i] = src.stutter_exit_wm_ns[i];
    dst->stutter_entry_wm_ns[i] = src.stutter_entry_wm_ns[i];
    dst->nbp_state_change_wm_ns[i] = src.nbp_state_change_wm_ns[i];
  }
}

// Runs the model over the state's pipes; the state's record keeps what it
// held when the model cannot run.
bool run_bw_calcs(dc* dc, dc_state* context) {
  // Without the model's data this returns false with the state untouched, and callers cannot tell
  // that from a configuration the model refused.
  if (!dc->bw_dceip || !dc->bw_vbios || !dc->res_pool) return false;
  bw_calcs_output out = {};
  // Seeds the output with the state's current record, so values the model does not write survive
  // the store below.
  load_bw_output(&out, context->bw_ctx.bw.dce);
  // Held to MAX_PIPES, the size of the arrays that are walked per pipe.
  const u32 pipes = dc->res_pool->pipe_count < MAX_PIPES ? dc->res_pool->pipe_count : MAX_PIPES;
  const bool ok = bw_calcs(dc->ctx, dc->bw_dceip, dc->bw_vbios, context->res_ctx.pipe_ctx,
                           static_cast<int>(pipes), &out);
  // Stored whatever the verdict, so after a refusal the state holds what the model left in out.
  // Callers must go by the return value, not by the record.
  store_bw_output(&context->bw_ctx.bw.dce, out);
  return ok;
}

// Works in a fixed order: pool resources, clock source, then clock parameters and info frame. The
// first failing step decides the status, and what earlier steps put into new_ctx is not undone
// here. phy_clock chooses between the PHY-bound clock source and the general mapping.
dc_status map_resources_and_fill(dc* dc, dc_state* new_ctx, dc_stream_state* stream, bool phy_clock) {
  dc_status result = resource_map_pool_resources(dc, new_ctx, stream);
  if (result == DC_OK)
    result = phy_clock ? dce112_pick_phy_clock_source(dc, new_ctx, stream)
                       : resource_map_clock_resources(dc, new_ctx, stream);
  if (result != DC_OK) return result;
  pipe_ctx* pipe = resource_get_head_pipe_for_stream(&new_ctx->res_ctx, stream);
  if (!pipe) return DC_ERROR_UNEXPECTED;
  // Has to follow the clock source mapping, because the dividers are calculated through
  // pipe->clock_source and would be skipped while that is null.
  dce110_fill_pipe_clock_params(pipe);
  resource_build_info_frame(pipe);
  return DC_OK;
}

// The pool's stream encoders in order, skipping empty and acquired ones:
// the first free one on the link encoder's preferred engine, else (when
// `fallback`) the last free one seen.
stream_encoder* pick_stream_encoder(resource_context* res_ctx, const resource_pool* pool, dc_stream_state* stream,
                                    bool fallback) {
  // Returns a candidate without marking it acquired; recording the use in res_ctx is left to the
  // caller.
  if (!res_ctx || !pool || !stream) return nullptr;
  const dc_layer_funcs* layers = dc_layers();
  // Stays unknown when the stream has no link encoder or the hook is absent. Then no encoder can
  // match, and the result depends on fallback alone.
  engine_id preferred = ENGINE_ID_UNKNOWN;
  if (stream->link && stream->link->link_enc && layers->link_enc_preferred_engine)
    preferred = layers->link_enc_preferred_engine(stream->link->link_enc);
  stream_encoder* last_free = nullptr;
  const u32 count = pool->stream_enc_count < MAX_STREAM_ENCODERS ? pool->stream_enc_count : MAX_STREAM_ENCODERS;
  for (u32 i = 0; i < count; ++i) {
    stream_encoder* enc = pool->stream_enc[i];
    if (!enc || res_ctx->is_stream_enc_acquired[i]) continue;
    // Overwritten on each free encoder, so the fallback is the highest free index. With encoders 0
    // to 3, number 1 acquired and the preferred engine not found, the result is encoder 3 with
    // fallback and null without.
    last_free = enc;
    if (preferred != ENGINE_ID_UNKNOWN && layers->stream_enc_id && layers->stream_enc_id(enc) == preferred)
      return enc;
  }
  return fallback ? last_free : nullptr;
}

// Goes through a fraction, so parts of a megahertz are kept: 333500 kHz becomes 333.5 MHz rather
// than 333.
bw_fixed mhz_of(u32 khz) { return bw_fixed_from_fraction(khz, 1000); }

// Level i of n levels, the index held inside the list (0 for an empty one).
u32 level(const u32* clocks, u32 n, u32 i) { return n == 0 ? 0 : clocks[i < n ? i : n - 1]; }

// Spreads n levels over the model's eight slots and expects them in ascending order. Integer
// division picks the index: 8 levels give 1 to 6 for the middle slots and 7 for the high one,
// while 3 levels give 0, 0, 1, 1, 1, 2 and a high slot of 2, so neighbouring slots may repeat a
// level.
void set_sclk_levels(bw_calcs_vbios* vbios, const u32* e, u32 n) {
  vbios->high_sclk = mhz_of(level(e, n, n - 1));
  vbios->mid1_sclk = mhz_of(level(e, n, n * 1 / 8));
  vbios->mid2_sclk = mhz_of(level(e, n, n * 2 / 8));
  vbios->mid3_sclk = mhz_of(level(e, n, n * 3 / 8));
  vbios->mid4_sclk = mhz_of(level(e, n, n * 4 / 8));
  vbios->mid5_sclk = mhz_of(level(e, n, n * 5 / 8));
  vbios->mid6_sclk = mhz_of(level(e, n, n * 6 / 8));
  vbios->low_sclk = mhz_of(level(e, n, 0));
}

// The multiplier is applied in kHz, before the conversion to MHz. With three levels the slots take
// indices 0, 1 and 2; with two, the index p / 2 is 1 and the middle slot equals the high one.
void set_yclk_levels(bw_calcs_vbios* vbios, const u32* m, u32 p, u32 multiplier) {
  vbios->low_yclk = mhz_of(level(m, p, 0) * multiplier);
  vbios->mid_yclk = mhz_of(level(m, p, p / 2) * multiplier);
  vbios->high_yclk = mhz_of(level(m, p, p - 1) * multiplier);
}

// The number of levels power management reported, held to the list size.
u32 bounded(u32 n) { return n < DM_PP_MAX_CLOCK_LEVELS ? n : DM_PP_MAX_CLOCK_LEVELS; }

// Stands in for an open upper end, in kHz, so the top range does not stop at the highest reported
// level.
constexpr u32 kWmOpenUpperKhz = 5000000;

// Needs at least one level in both lists, since it reads e[0] and m[0] and subtracts 1 from the
// split levels. With engine levels 300000 to 1000000 in steps of 100000, the split is level 3, so
// the ranges are 300000 to 599999 and 600000 to 5000000. Subtracting 1 keeps neighbouring ranges
// from overlapping.
void notify_wm_ranges(const dc_context* ctx, const u32* e, u32 n, const u32* m, u32 p) {
  const u32 e_split = level(e, n, 3 * n / 8);
  const u32 m_split = level(m, p, p / 2);
  dm_pp_wm_sets_with_clock_ranges ranges = {};
  ranges.num_wm_sets = 4;
  const u32 low_e[2] = {e[0], e_split - 1};
  const u32 high_e[2] = {e_split, kWmOpenUpperKhz};
  const u32 low_m[2] = {m[0], m_split - 1};
  const u32 high_m[2] = {m_split, kWmOpenUpperKhz};
  // Bit 0 of the set number selects the high engine range and bit 1 the high memory range. Set 0
  // is low on both, set 1 has the high engine clock, set 2 the high memory clock, and set 3 is
  // high on both.
  for (u32 set = 0; set < 4; ++set) {
    dm_pp_clock_range_for_wm_set& r = ranges.wm_clk_ranges[set];
    const u32* eng = (set & 1) ? high_e : low_e;
    const u32* mem = (set & 2) ? high_m : low_m;
    r.wm_set_id = set;
    r.wm_min_eng_clk_in_khz = eng[0];
    r.wm_max_eng_clk_in_khz = eng[1];
    r.wm_min_mem_clk_in_khz = mem[0];
    r.wm_max_mem_clk_in_khz = mem[1];
  }
  dm_pp_notify_wm_clock_changes(ctx, &ranges);
}

// Turns a memory clock into the model's yclk: 2 for HBM, 4 for other memory types.
u32 memory_multiplier(const bw_calcs_vbios* vbios) { return vbios->memory_type == bw_def_hbm ? 2 : 4; }

// Takes just the clocks and drops the latencies. Entries of out beyond the count are not written,
// so callers pass zeroed arrays.
void latency_clocks(const dm_pp_clock_levels_with_latency& in, u32* out, u32* n) {
  *n = bounded(in.num_levels);
  for (u32 i = 0; i < *n; ++i) out[i] = in.data[i].clocks_in_khz;
}

}  // namespace

// --- Validation -------------------------------------------------------------------

bool dce110_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  (void)fast_validate;
  const bool ok = run_bw_calcs(dc, context);
  // The message names the mode of the first stream alone, even when several are in the state. Its
  // clock is divided by 10 to turn units of 100 Hz into kHz: 1485000 is shown as 148500.
  if (!ok && context->stream_count > 0 && context->streams[0]) {
    const dc_crtc_timing& t = context->streams[0]->timing;
    DRM_DEBUG_KMS("%s: %dx%d@%d Bandwidth validation failed!\n", "dce110_validate_bandwidth",
                  static_cast<int>(t.h_addressable), static_cast<int>(t.v_addressable),
                  static_cast<int>(t.pix_clk_100hz / 10));
  } else if (!ok) {
    DRM_DEBUG_KMS("%s: Bandwidth validation failed!\n", "dce110_validate_bandwidth");
  }
  return ok;
}

bool dce112_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  (void)fast_validate;
  // Used by both the 11.2 and 12.0 tables. A missing model also comes back as a failed validation.
  const bool ok = run_bw_calcs(dc, context);
  if (!ok) DRM_DEBUG_KMS("%s: Bandwidth validation failed!", "dce112_validate_bandwidth");
  return ok;
}

// Accepts every state without running the model. It just records fixed clocks, so callers get no
// protection against a mode that needs more.
bool dce100_check_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  (void)fast_validate;
  bool at_least_one_pipe = false;
  const u32 pipes = dc->res_pool->pipe_count < MAX_PIPES ? dc->res_pool->pipe_count : MAX_PIPES;
  for (u32 i = 0; i < pipes; ++i)
    if (context->res_ctx.pipe_ctx[i].stream) at_least_one_pipe = true;
  // With no stream on a pipe both clocks are 0; one stream is enough for the full fixed values,
  // here 681000 kHz and 250000 * 4 = 1000000 kHz on the next line.
  context->bw_ctx.bw.dce.dispclk_khz = at_least_one_pipe ? 681000 : 0;
  context->bw_ctx.bw.dce.yclk_khz = at_least_one_pipe ? 250000 * 4 : 0;
  return true;
}

dc_status dce100_check_global(dc* dc, dc_state* context) {
  (void)dc;
  for (u32 i = 0; i < context->stream_count && i < MAX_STREAMS; ++i) {
    const dc_stream_status& status = context->stream_status[i];
    // A stream without planes is acceptable and must be skipped before plane_states[0] is looked
    // at.
    if (status.plane_count <= 0) continue;
    // One plane per stream is the limit, and it has to be a graphics surface: a second plane or a
    // video format fails the whole state.
    if (status.plane_count > 1) return DC_FAIL_SURFACE_VALIDATE;
    if (status.plane_states[0] && is_video_format(status.plane_states[0]->format)) return DC_FAIL_SURFACE_VALIDATE;
  }
  return DC_OK;
}

dc_status dce100_check_plane(const dc_plane_state* plane_state, dc_caps* caps) {
  (void)caps;
  // A null plane is refused here, whereas dce100_check_global lets a null first plane pass.
  return plane_state && !is_video_format(plane_state->format) ? DC_OK : DC_FAIL_SURFACE_VALIDATE;
}

// --- Adding a stream ---------------------------------------------------------------

void dce110_fill_pipe_clock_params(pipe_ctx* pipe) {
  if (!pipe || !pipe->stream) return;
  dc_stream_state* stream = pipe->stream;
  const dc_crtc_timing& timing = stream->timing;
  pixel_clk_params& params = pipe->stream_res.pix_clk_params;
  const dc_layer_funcs* layers = dc_layers();

  // Starting value in units of 100 Hz; the encoding and 3D adjustments below change it in place.
  params.requested_pix_clk_100hz = timing.pix_clk_100hz;
  params.encoder_object_id = stream->link && stream->link->link_enc && layers->link_enc_object_id
                                 ? layers->link_enc_object_id(stream->link->link_enc)
                                 : 0;
  params.signal_type = stream->signal;
  // Controller ids start at 1, so instance 0 becomes 1 and 0 is left to mean that no timing
  // generator is assigned.
  params.controller_id = pipe->stream_res.tg ? static_cast<u32>(pipe->stream_res.tg->inst) + 1 : 0;
  params.requested_sym_clk = 162000;
  params.color_depth = timing.display_color_depth;
  params.pixel_encoding = timing.pixel_encoding;
  params.flags.ENABLE_SS = 0;
  params.flags.DISPLAY_BLANKED = 1;
  params.flags.SUPPORT_YCBCR420 = timing.pixel_encoding == PIXEL_ENCODING_YCBCR420 ? 1 : 0;

  // Overrides the depth taken from the timing above: 4:2:2 is programmed as 8 bits per component
  // whatever the display depth.
  if (timing.pixel_encoding == PIXEL_ENCODING_YCBCR422) params.color_depth = COLOR_DEPTH_888;
  // 4:2:0 is sent at half the pixel clock, and frame packing doubles it because both eyes travel
  // in one frame. For example 5940000 becomes 2970000 for 4:2:0, and a mode with both ends at
  // 5940000 again.
  if (timing.pixel_encoding == PIXEL_ENCODING_YCBCR420) params.requested_pix_clk_100hz /= 2;
  if (timing.timing_3d_format == TIMING_3D_FORMAT_HW_FRAME_PACKING) params.requested_pix_clk_100hz *= 2;

  // Must come after the adjustments above, as the dividers are derived from params. Without a
  // clock source or the hook, pll_settings keeps its old contents.
  if (pipe->clock_source && pipe->clock_source->funcs && pipe->clock_source->funcs->get_pix_clk_dividers)
    pipe->clock_source->funcs->get_pix_clk_dividers(pipe->clock_source, &params, &pipe->pll_settings);

  resource_build_bit_depth_reduction_params(stream, &stream->bit_depth_params);
  stream->clamping.pixel_encoding = timing.pixel_encoding;
}

dc_status dce112_pick_phy_clock_source(dc* dc, dc_state* context, dc_stream_state* stream) {
  if (!dc || !context || !stream) return DC_ERROR_UNEXPECTED;
  pipe_ctx* pipe = resource_get_head_pipe_for_stream(&context->res_ctx, stream);
  if (!pipe) return DC_ERROR_UNEXPECTED;
  const resource_pool* pool = dc->res_pool;
  clock_source* cs = nullptr;
  // DisplayPort and virtual signals share the pool's single DP clock source; other signals use the
  // source that belongs to their PHY.
  if (dc_is_dp_signal(stream->signal) || dc_is_virtual_signal(stream->signal)) {
    cs = pool->dp_clock_source;
  } else if (stream->link && stream->link->link_enc && dc_layers()->link_enc_transmitter) {
    const u32 transmitter = dc_layers()->link_enc_transmitter(stream->link->link_enc);
    // The transmitter number is the index into clock_sources, so transmitter 2 takes entry 2. A
    // number above 5 or beyond the pool's count leaves cs null and ends in
    // DC_NO_CLOCK_SOURCE_RESOURCE.
    if (transmitter <= 5 && transmitter < pool->clk_src_count) cs = pool->clock_sources[transmitter];
  }
  if (!cs) return DC_NO_CLOCK_SOURCE_RESOURCE;
  // Assignment and reference count change together, and only once a source is found, so a failed
  // pick leaves both as they were.
  pipe->clock_source = cs;
  resource_reference_clock_source(&context->res_ctx, pool, cs);
  return DC_OK;
}

dc_status dce100_place_stream(dc* dc, dc_state* new_ctx, dc_stream_state* stream) {
  return map_resources_and_fill(dc, new_ctx, stream, false);
}

dc_status dce112_place_stream(dc* dc, dc_state* new_ctx, dc_stream_state* stream) {
  return map_resources_and_fill(dc, new_ctx, stream, true);
}

// Falls back to another free encoder for any connector type, so it returns null only for null
// arguments or when no encoder is free.
stream_encoder* dce110_pick_stream_encoder(resource_context* res_ctx, const resource_pool* pool,
                                           dc_stream_state* stream) {
  return pick_stream_encoder(res_ctx, pool, stream, true);
}

stream_encoder* dce100_pick_stream_encoder(resource_context* res_ctx, const resource_pool* pool,
                                           dc_stream_state* stream) {
  // Tests the connector, not the stream's present signal. On other connectors the preferred
  // engine's encoder must be free, or the result is null.
  const bool dp = stream && stream->link && stream->link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT;
  return pick_stream_encoder(res_ctx, pool, stream, dp);
}

// --- Clock levels of the bandwidth model --------------------------------------------------
//
// A clock list that power management reports empty leaves the model's
// values of that clock as they were: its first and last levels would not
// exist.

void dce110_bw_update_from_clock_levels(dc* dc) {
  if (!dc || !dc->bw_vbios) return;
  bw_calcs_vbios* vbios = dc->bw_vbios;
  const dc_context* ctx = dc->ctx;
  dm_pp_clock_levels clks = {};

  // The three clock types are queried independently, so a failed query leaves its own slots alone
  // and does not stop the others.
  if (dm_pp_get_clock_levels_by_type(ctx, DM_PP_CLOCK_TYPE_ENGINE_CLK, &clks)) {
    const u32 n = bounded(clks.num_levels);
    if (n > 0) {
      set_sclk_levels(vbios, clks.clocks_in_khz, n);
      // The engine levels are also kept on dc. The copy takes the whole array, so num_levels tells
      // how many entries count.
      dc->sclk_lvls.num_levels = n;
      for (u32 i = 0; i < DM_PP_MAX_CLOCK_LEVELS; ++i) dc->sclk_lvls.clocks_in_khz[i] = clks.clocks_in_khz[i];
    }
  }

  // Cleared before reuse so that levels of the previous clock type cannot be taken for this one.
  clks = {};
  if (dm_pp_get_clock_levels_by_type(ctx, DM_PP_CLOCK_TYPE_DISPLAY_CLK, &clks)) {
    const u32 n = bounded(clks.num_levels);
    if (n > 0) {
      vbios->high_voltage_max_dispclk = mhz_of(level(clks.clocks_in_khz, n, n - 1));
      vbios->mid_voltage_max_dispclk = mhz_of(level(clks.clocks_in_khz, n, n / 2));
      vbios->low_voltage_max_dispclk = mhz_of(level(clks.clocks_in_khz, n, 0));
    }
  }

  clks = {};
  if (dm_pp_get_clock_levels_by_type(ctx, DM_PP_CLOCK_TYPE_MEMORY_CLK, &clks)) {
    const u32 p = bounded(clks.num_levels);
    // Uses a fixed factor of 4, where the 11.2 and 12.0 updates go by the memory type.
    if (p > 0) set_yclk_levels(vbios, clks.clocks_in_khz, p, 4);
  }
}

void dce112_bw_update_from_clock_levels(dc* dc) {
  if (!dc || !dc->bw_vbios) return;
  bw_calcs_vbios* vbios = dc->bw_vbios;
  const dc_context* ctx = dc->ctx;
  const u32 mult = memory_multiplier(vbios);
  dm_pp_clock_levels_with_latency eng = {};
  dm_pp_clock_levels_with_latency mem = {};
  u32 e[DM_PP_MAX_CLOCK_LEVELS] = {}, m[DM_PP_MAX_CLOCK_LEVELS] = {};
  u32 n = 0, p = 0;

  // Success of this query alone selects the latency path, even with an empty list; the older query
  // below is tried only when the call fails.
  if (dm_pp_get_clock_levels_by_type_with_latency(ctx, DM_PP_CLOCK_TYPE_ENGINE_CLK, &eng)) {
    latency_clocks(eng, e, &n);
    if (n > 0) set_sclk_levels(vbios, e, n);
    (void)dm_pp_get_clock_levels_by_type_with_latency(ctx, DM_PP_CLOCK_TYPE_MEMORY_CLK, &mem);
    latency_clocks(mem, m, &p);
    if (p > 0) set_yclk_levels(vbios, m, p, mult);
    // Both lists must have levels, since the ranges are built from the first entry of each.
    if (n > 0 && p > 0) notify_wm_ranges(ctx, e, n, m, p);
    return;
  }

  // The fallback path updates the model's levels but does not report watermark ranges.
  dm_pp_clock_levels clks = {};
  if (dm_pp_get_clock_levels_by_type(ctx, DM_PP_CLOCK_TYPE_ENGINE_CLK, &clks)) {
    n = bounded(clks.num_levels);
    if (n > 0) set_sclk_levels(vbios, clks.clocks_in_khz, n);
  }
  clks = {};
  if (dm_pp_get_clock_levels_by_type(ctx, DM_PP_CLOCK_TYPE_MEMORY_CLK, &clks)) {
    p = bounded(clks.num_levels);
    if (p > 0) set_yclk_levels(vbios, clks.clocks_in_khz, p, mult);
  }
}

void dce120_bw_update_from_clock_levels(dc* dc) {
  if (!dc || !dc->bw_vbios) return;
  bw_calcs_vbios* vbios = dc->bw_vbios;
  const dc_context* ctx = dc->ctx;
  dm_pp_clock_levels_with_latency eng = {};
  dm_pp_clock_levels_with_latency mem = {};
  u32 e[DM_PP_MAX_CLOCK_LEVELS] = {}, m[DM_PP_MAX_CLOCK_LEVELS] = {};
  u32 n = 0, p = 0;

  if (dm_pp_get_clock_levels_by_type_with_latency(ctx, DM_PP_CLOCK_TYPE_ENGINE_CLK, &eng)) latency_clocks(eng, e, &n);
  // Covers a failed query and an empty list alike. The substitute list has eight levels, from
  // 300000 to 1000000 kHz.
  if (n == 0) {
    n = 8;
    for (u32 i = 0; i < n; ++i) e[i] = 300000 + 100000 * i;
  }
  set_sclk_levels(vbios, e, n);

  if (dm_pp_get_clock_levels_by_type_with_latency(ctx, DM_PP_CLOCK_TYPE_MEMORY_CLK, &mem)) latency_clocks(mem, m, &p);
  // The substitute memory levels are 250000, 750000 and 1250000 kHz; with HBM's factor of 2 the
  // model sees 500, 1500 and 2500 MHz.
  if (p == 0) {
    p = 3;
    for (u32 i = 0; i < p; ++i) m[i] = 250000 + 500000 * i;  // latencies 45, 40, 35 us
  }
  set_yclk_levels(vbios, m, p, memory_multiplier(vbios));
  // Needs no check of the counts, unlike on 11.2: the substitutes above ensure that n and p are at
  // least 1.
  notify_wm_ranges(ctx, e, n, m, p);
}

}  // namespace orv
