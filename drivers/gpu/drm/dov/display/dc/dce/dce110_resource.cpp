// The DCE 11.0 resource pool: an APU display engine of two or three pipes
// whose external DP clock is required, with the frame-buffer compressor,
// and the DCE 11.0 operations for its underlay (video) pipe: global and
// plane validation, adding a stream and acquiring the underlay pipe.
#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_compressor.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_underlay.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace rr = regs::dce_resource;

// Builds the resource pool of a display engine with two or three regular pipes plus one underlay
// pipe, and supplies the callbacks that later work on it. Creation goes from a constant descriptor
// through shared pool helpers, then the optional compressor, the underlay objects and the plane
// capabilities; a failure after the pool is allocated goes through one cleanup path. The underlay
// sits in the slot just after the regular pipes, and that index ties together its construction,
// its capabilities, stream placement and pipe acquisition. The compressor pointer lives in the dc,
// not in the pool, so both teardown paths clear it there.
const resource_caps dce110_res_cap_2tg = {2, 0, 1, 3, 3, 2, 0, 3};
const resource_caps dce110_res_cap_3tg = {3, 0, 1, 3, 3, 2, 0, 3};

namespace {

// Read by the shared dce_pool helpers during creation and on failure. Only the first num_plls
// entries of pll_ids are meant, so the two must change together; the third entry is filler.
constexpr dce_pool_desc kDce110 = {
    .version = DCE_VERSION_11_0,
    .create_name = "dce110_create_resource_pool",
    .construct_name = "dce110_resource_construct",
    .clk_src_create_name = "dce110_clock_source_create",
    .mi_create_name = "dce110_mem_input_create",
    .ipp_create_name = "dce110_ipp_create",
    .ipp_fail_msg = "DC: failed to create input pixel processor!\n",
    .opp_fail_msg = "DC: failed to create output pixel processor!\n",
    .clk_scheme = DCE_CLK_EXTERNAL_ONLY,
    .pll_ids = {CLOCK_SOURCE_ID_PLL0, CLOCK_SOURCE_ID_PLL1, 0},
    .num_plls = 2,
    .clk_src_construct = dce110_clk_src_construct,
    .tg = DCE_TG_110,
    .tg_offsets = dce110_tg_crtc_offsets,
    .mi = DCE_MI_DCE,
    .single_stream_dmif_limit = 3,
    .dce6_pixel_blocks = false,
    .xfm_lb_5124 = false,
    .xfm_clear_prescaler = false,
    .i2c_hw_construct = dce_i2c_hw_construct_dce10,
    .i2c_mask = &dce110_i2c_mask,
    .sw_i2c = false,
    .irq = DCE_IRQ_110,
};

// A plain range test: it relies on the format enum keeping every video format at or after
// SURFACE_PIXEL_FORMAT_VIDEO_BEGIN.
bool is_video_format(surface_pixel_format format) { return format >= SURFACE_PIXEL_FORMAT_VIDEO_BEGIN; }

void dce110_read_dce_straps(dc_context* ctx, resource_straps* straps) {
  dce_pool_read_straps(ctx, rr::kStrapsDce110.hdmi_straps, rr::kStrapsDce110.pin_straps, straps);
}

// The callback signature has no room for a descriptor, so this wrapper binds kDce110 to the shared
// helper.
audio* dce110_create_audio(dc_context* ctx, unsigned int inst) { return dce_pool_audio_create(ctx, &kDce110, inst); }

// Handed to resource_construct, which is given these callbacks for the parts that the pool helpers
// called earlier do not build.
constexpr resource_create_funcs kDce110CreateFuncs = {
    .read_dce_straps = dce110_read_dce_straps,
    .create_audio = dce110_create_audio,
    .create_stream_encoder = dce110_stream_encoder_create,
    .create_hwseq = dce110_hwseq_create,
};

// The compressor is built with the pool, so it goes with it.
void dce110_destroy(resource_pool** pool) {
  if (!pool || !*pool) return;
  // The context is reached through the first memory input, so it must be fetched before
  // dce_pool_destroy takes the pool's objects apart.
  dc_context* ctx = (*pool)->mis[0] ? (*pool)->mis[0]->ctx : nullptr;
  if (ctx && ctx->dc && ctx->dc->fbc_compressor) {
    kfree(ctx->dc->fbc_compressor);
    // Cleared because the dc outlives the pool here, and a stale pointer would pass the null tests
    // made on it elsewhere.
    ctx->dc->fbc_compressor = nullptr;
  }
  dce_pool_destroy(pool);
}

// Constant table shared by every pool of this kind; it has static storage, so the pointer in
// pool->funcs stays valid for the pool's whole life.
constexpr resource_funcs kDce110Funcs = {
    .destroy = dce110_destroy,
    .panel_cntl_create = dce_panel_cntl_create,
    .link_enc_create = dce110_link_encoder_create,
    .validate_bandwidth = dce110_validate_bandwidth,
    .validate_global = dce110_check_global,
    .acquire_idle_pipe_for_layer = dce110_take_underlay_pipe,
    .validate_plane = dce110_check_plane,
    .add_stream_to_ctx = dce110_place_stream,
    .find_first_free_match_stream_enc_for_link = dce110_pick_stream_encoder,
};

// Common exit for failures after the pool is allocated. It takes the dc directly instead of going
// through mis[0] as dce110_destroy does, so it also works when no memory input has been built yet.
// Its result is what the creator returns.
resource_pool* fail(dc* dc, resource_pool* pool) {
  if (dc->fbc_compressor) {
    kfree(dc->fbc_compressor);
    dc->fbc_compressor = nullptr;
  }
  return dce_pool_fail(pool, &kDce110);
}

// The underlay pipe's four objects at the pool's underlay index, built
// together or not at all.
bool create_underlay(resource_pool* pool, dc_context* ctx) {
  const u32 u = pool->underlay_pipe_index;
  // The index equals the number of regular pipes; the test keeps the four stores below inside the
  // pool's tables.
  if (u >= MAX_PIPES) return false;
  auto* tg = static_cast<dce110_timing_generator*>(kzalloc(sizeof(dce110_timing_generator), GFP_KERNEL));
  auto* xfm = static_cast<dce110_transform_v*>(kzalloc(sizeof(dce110_transform_v), GFP_KERNEL));
  auto* mi = static_cast<mem_input*>(kzalloc(sizeof(mem_input), GFP_KERNEL));
  auto* opp = static_cast<dce110_opp*>(kzalloc(sizeof(dce110_opp), GFP_KERNEL));
  // All four allocations are tested at once, before anything is stored in the pool. kfree accepts
  // null, so whichever of them succeeded is released and the pool is left unchanged.
  if (!tg || !xfm || !mi || !opp) {
    kfree(tg);
    kfree(xfm);
    kfree(mi);
    kfree(opp);
    return false;
  }
  dce110_opp_v_construct(opp, ctx);
  dce110_timing_generator_v_construct(tg, ctx);
  dce110_mem_input_v_construct(mi, ctx);
  dce110_transform_v_construct(xfm, ctx);
  // The pool keeps pointers to the embedded base objects, while the memory input is stored as
  // allocated because it has no wrapper.
  pool->opps[u] = &opp->base;
  pool->timing_generators[u] = &tg->base;
  pool->mis[u] = mi;
  pool->transforms[u] = &xfm->xfm.base;
  // From here pipe_count includes the underlay, while timing_generator_count and
  // underlay_pipe_index keep the regular count: with three regular pipes they are 4, 3 and 3.
  pool->pipe_count++;
  return true;
}

// Capabilities of one regular pipe: RGB formats, blending in both directions. The cap is zeroed
// first, so whatever is not set below reads as unsupported.
void set_regular_plane_caps(dc_plane_cap* cap) {
  *cap = {};
  cap->type = DC_PLANE_TYPE_DCE_RGB;
  cap->blends_with_above = 1;
  cap->blends_with_below = 1;
  cap->per_pixel_alpha = 1;
  cap->pixel_format_support.argb8888 = 1;
  cap->pixel_format_support.fp16 = 1;
  cap->max_upscale_factor = {16000, 1, 1};
  cap->max_downscale_factor = {250, 1, 1};
  cap->min_width = 64;
  cap->min_height = 64;
}

}  // namespace

resource_pool* dce110_create_resource_pool(u8 num_virtual_links, dc* dc, hw_asic_id asic_id) {
  // Until the pool exists there is nothing to undo, so these two exits return null directly
  // instead of using fail.
  if (!dc || !dc->ctx) return nullptr;
  const dce_pool_desc* desc = &kDce110;
  auto* pool = static_cast<resource_pool*>(kzalloc(sizeof(resource_pool), GFP_KERNEL));
  if (!pool) return nullptr;
  dc_context* ctx = dc->ctx;

  dce_pool_set_bios_scratch_regs(ctx);
  dc->caps.max_downscale_ratio = 150;
  dc->caps.i2c_speed_in_khz = 40;
  dc->caps.i2c_speed_in_khz_hdcp = 40;
  dc->caps.max_cursor_size = 128;
  dc->caps.min_horizontal_blanking_period = 80;
  dc->caps.is_apu = true;
  dc->caps.extended_aux_timeout_support = false;

  // Both ends are inclusive. Revision 0x61 gives two regular pipes, underlay index 2 and a final
  // pipe_count of 3; revision 0x60 gives three, index 3 and a final count of 4.
  const bool two_pipes = asic_id.hw_internal_rev >= 0x61 && asic_id.hw_internal_rev <= 0xFE;
  pool->res_cap = two_pipes ? &dce110_res_cap_2tg : &dce110_res_cap_3tg;
  pool->pipe_count = static_cast<u32>(pool->res_cap->num_timing_generator);
  pool->timing_generator_count = pool->pipe_count;
  // Must be set before create_underlay, which builds at this index and then raises pipe_count.
  pool->underlay_pipe_index = pool->pipe_count;
  pool->funcs = &kDce110Funcs;

  if (!dce_pool_create_clock_sources(pool, ctx, desc) || !dce_pool_create_dmcu_abm_irq(pool, ctx, desc))
    return fail(dc, pool);
  // pipe_count still covers the regular pipes only, so this loop never reaches the underlay slot.
  for (u32 i = 0; i < pool->pipe_count; ++i)
    if (!dce_pool_create_pipe(pool, ctx, desc, i, i)) return fail(dc, pool);
  if (!dce_pool_create_ddc_engines(pool, ctx, desc)) return fail(dc, pool);

  // The result is not tested: compression is optional, and a null compressor does not fail the
  // pool.
  if (dc->config.fbc_support) dc->fbc_compressor = dce110_compressor_create(ctx);

  if (!create_underlay(pool, ctx)) return fail(dc, pool);
  dc->caps.max_slave_planes = 1;
  dc->caps.max_slave_yuv_planes = 1;
  dc->caps.max_slave_rgb_planes = 0;

  // The last step that can fail; everything after it only fills in the dc, so no cleanup is needed
  // further down.
  if (!resource_construct(num_virtual_links, dc, pool, &kDce110CreateFuncs)) return fail(dc, pool);
  dce110_hw_sequencer_construct(dc);

  // Taken after create_underlay, so the underlay counts as a plane: three regular pipes give four
  // planes.
  dc->caps.max_planes = pool->pipe_count;
  for (u32 i = 0; i < pool->underlay_pipe_index && i < MAX_PLANES; ++i) set_regular_plane_caps(&dc->caps.planes[i]);
  if (pool->underlay_pipe_index < MAX_PLANES) {
    // The underlay takes the slot after the regular planes. It offers NV12 instead of RGB, so its
    // scaling limits sit in the second entry, and it blends only with the plane above, in line
    // with the stacking rule in dce110_check_global.
    dc_plane_cap& cap = dc->caps.planes[pool->underlay_pipe_index];
    cap = {};
    cap.type = DC_PLANE_TYPE_DCE_UNDERLAY;
    cap.blends_with_above = 1;
    cap.per_pixel_alpha = 1;
    cap.pixel_format_support.nv12 = 1;
    cap.max_upscale_factor = {1, 16000, 1};
    cap.max_downscale_factor = {1, 250, 1};
    cap.min_width = 64;
    cap.min_height = 64;
  }

  // The bandwidth tables are initialised only when both exist, and before the clock levels are
  // applied.
  if (dc->bw_dceip && dc->bw_vbios) bw_calcs_init(dc->bw_dceip, dc->bw_vbios, ctx->asic_id);
  dce110_bw_update_from_clock_levels(dc);
  return pool;
}

// --- Operations ---------------------------------------------------------------------------

dc_status dce110_check_global(dc* dc, dc_state* context) {
  (void)dc;
  // Checks the plane stack of each stream. A graphics plane at index 0 with a 1920x1080 video
  // plane at index 1 passes on an RGB stream; the same video plane alone fails because it is at
  // index 0. Streams without planes are skipped, and more than two planes are refused.
  for (u32 i = 0; i < context->stream_count && i < MAX_STREAMS; ++i) {
    const dc_stream_status& status = context->stream_status[i];
    const dc_stream_state* stream = context->streams[i];
    if (status.plane_count <= 0) continue;
    if (status.plane_count > 2) return DC_FAIL_SURFACE_VALIDATE;
    for (int j = 0; j < status.plane_count; ++j) {
      const dc_plane_state* plane = status.plane_states[j];
      if (!plane || !is_video_format(plane->format)) continue;
      // Source size is limited for video planes only; graphics planes skip this test through the
      // continue above.
      if (plane->src_rect.width > 1920 || plane->src_rect.height > 1080) return DC_FAIL_SURFACE_VALIDATE;
      // A video plane may only sit under a graphics plane of an RGB stream.
      if (j == 0) return DC_FAIL_SURFACE_VALIDATE;
      if (!stream || stream->timing.pixel_encoding != PIXEL_ENCODING_RGB) return DC_FAIL_SURFACE_VALIDATE;
    }
  }
  return DC_OK;
}

dc_status dce110_check_plane(const dc_plane_state* plane_state, dc_caps* caps) {
  (void)caps;
  // Limits downscaling to 2:1 on each axis; upscaling is not limited here. A source 1920 wide
  // passes with a destination of 960 (1920 is not below 1920) and fails with 959 (1918 is). The
  // widening to 64 bits keeps the doubling from overflowing.
  if (!plane_state) return DC_FAIL_SURFACE_VALIDATE;
  const rect& src = plane_state->src_rect;
  const rect& dst = plane_state->dst_rect;
  if (static_cast<s64>(dst.width) * 2 < static_cast<s64>(src.width) ||
      static_cast<s64>(dst.height) * 2 < static_cast<s64>(src.height))
    return DC_FAIL_SURFACE_VALIDATE;
  return DC_OK;
}

dc_status dce110_place_stream(dc* dc, dc_state* new_ctx, dc_stream_state* stream) {
  // Pool resources are mapped first, and clock resources only if that succeeded. The head pipe is
  // looked up after both, since it is the mapping that gives the stream a pipe.
  dc_status result = resource_map_pool_resources(dc, new_ctx, stream);
  if (result == DC_OK) result = resource_map_clock_resources(dc, new_ctx, stream);
  if (result != DC_OK) return result;
  pipe_ctx* pipe = resource_get_head_pipe_for_stream(&new_ctx->res_ctx, stream);
  if (!pipe) return DC_ERROR_UNEXPECTED;
  // The underlay can head a stream only with a video plane already attached; a stream without a
  // plane is refused there too.
  if (pipe->pipe_idx == dc->res_pool->underlay_pipe_index &&
      (!pipe->plane_state || !is_video_format(pipe->plane_state->format)))
    return DC_SURFACE_PIXEL_FORMAT_UNSUPPORTED;
  // Reached only with a pipe that passed the checks, because both calls work on that pipe's own
  // records.
  dce110_fill_pipe_clock_params(pipe);
  resource_build_info_frame(pipe);
  return DC_OK;
}

// Gives the underlay slot of the new state to a stream, or null when it cannot. It fills the slot
// from the pool and, unlike a pure state change, may also program the hardware at once. Attaching
// a plane is left to the caller.
pipe_ctx* dce110_take_underlay_pipe(dc_state* context, const resource_pool* pool, dc_stream_state* stream) {
  if (!context || !pool || !stream) return nullptr;
  const u32 u = pool->underlay_pipe_index;
  // A pool without an underlay (or an index past the table) has none to give.
  if (u >= MAX_PIPES || !pool->timing_generators[u] || !pool->mis[u]) return nullptr;
  pipe_ctx* pipe = &context->res_ctx.pipe_ctx[u];
  // There is a single underlay, so a slot that already has a stream in this state, even the same
  // one, is not handed out again.
  if (pipe->stream) return nullptr;

  pipe->stream_res.tg = pool->timing_generators[u];
  pipe->plane_res.mi = pool->mis[u];
  pipe->plane_res.xfm = pool->transforms[u];
  pipe->stream_res.opp = pool->opps[u];
  pipe->pipe_idx = static_cast<u8>(u);
  pipe->stream = stream;

  const dc* dc = stream->ctx ? stream->ctx->dc : nullptr;
  // Judged by the dc's current state, not by the one being built: if the slot already has a stream
  // there, the pipe is running and must not be reprogrammed under it. A missing dc or current
  // state counts as powered down.
  const bool powered_down = !dc || !dc->current_state || !dc->current_state->res_ctx.pipe_ctx[u].stream;
  if (powered_down) {
    timing_generator* tg = pipe->stream_res.tg;
    // The gating knows the underlay by the pool's underlay index; the
    // underlay generator's own instance number is 0, that of pipe 0.
    if (dc && dc->hwseq && dc->hwseq->funcs.enable_display_power_gating)
      dc->hwseq->funcs.enable_display_power_gating(const_cast<orv::dc*>(dc), static_cast<u8>(u),
                                                   dc->ctx ? dc->ctx->dc_bios : nullptr, PIPE_GATING_CONTROL_DISABLE);
    // Programming follows the ungating above, because a power-gated block does not hold register
    // writes.
    const dc_crtc_timing& timing = stream->timing;
    if (tg->funcs && tg->funcs->program_timing)
      tg->funcs->program_timing(tg, &timing, 0, 0, 0, 0, stream->signal, false);
    if (tg->funcs && tg->funcs->enable_advanced_request) tg->funcs->enable_advanced_request(tg, true, &timing);
    // The memory input wants the pixel clock in kHz, hence the division: 1485000 units of 100 Hz
    // become 148500. The stream count is that of the new state.
    mem_input* mi = pipe->plane_res.mi;
    if (mi->funcs && mi->funcs->allocate_mem_input)
      mi->funcs->allocate_mem_input(mi, timing.h_total, timing.v_total, timing.pix_clk_100hz / 10,
                                    context->stream_count);
    // The black of the underlay's YCbCr format.
    const tg_color black = {.color_r_cr = 0x1F4, .color_g_y = 0x40, .color_b_cb = 0x1F4};
    // Set explicitly because all-zero components are not black in YCbCr but show as green.
    if (tg->funcs && tg->funcs->program_blank_color) tg->funcs->program_blank_color(tg, &black);
  }
  return pipe;
}

}  // namespace orv
