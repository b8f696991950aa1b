// The front-end side of the DCE 11.0 hardware sequencer: programming the
// planes of a stream (memory input, transform, input pixel processor and
// the sequencer's blenders), flips and their completion, the cursor, the
// gamut remap and output CSC, and the input and output transfer functions
// with the regamma curve built from a sampled output transfer function.
#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/compressor.h"
#include "drivers/gpu/drm/dov/display/dc/inc/custom_float.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/ipp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Hands the stream's gamut matrix to the transform. The hook is called with remapping off too,
// because the bypass type is what takes an earlier matrix out of use; returning early in that case
// would leave the old one active.
void program_gamut(transform* xfm, const dc_stream_state* stream) {
  if (!xfm || !xfm->funcs || !xfm->funcs->transform_set_gamut_remap) return;
  xfm_grph_csc_adjustment adjust = {};
  if (stream->gamut_remap_matrix.enable_remap) {
    adjust.gamut_adjust_type = GRAPHICS_GAMUT_ADJUST_TYPE_SW;
    for (int i = 0; i < 12; ++i) adjust.temperature_matrix[i] = stream->gamut_remap_matrix.matrix[i];
  } else {
    adjust.gamut_adjust_type = GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS;
  }
  xfm->funcs->transform_set_gamut_remap(xfm, &adjust);
}

// Replaces the output CSC with the stream's own matrix. When the stream has no adjustment nothing
// is written, so the default that program_surface sets just before stays in force. The two calls
// must keep that order, or the default would overwrite the adjustment.
void program_csc_adjustment(transform* xfm, const dc_stream_state* stream) {
  if (!stream->csc_color_matrix.enable_adjustment || !xfm || !xfm->funcs || !xfm->funcs->opp_set_csc_adjustment)
    return;
  out_csc_color_matrix tbl = {};
  tbl.color_space = stream->output_color_space;
  convert_float_matrix(tbl.regval, stream->csc_color_matrix.matrix, 12);
  xfm->funcs->opp_set_csc_adjustment(xfm, &tbl);
}

// The DCE 6 surface confirmation colour: a level that falls with the
// timing generator's instance, in the channels of the pixel format.
void dce60_surface_visual_confirm_color(const pipe_ctx* pipe, tg_color* color) {
  // A pipe without a timing generator counts as instance 0 and so gets the full level.
  const int inst = pipe->stream_res.tg ? pipe->stream_res.tg->inst : 0;
  const int steps = 4 - inst;
  // The level drops in quarters of 1023: instance 0 gives 1023, instance 1 gives 767, instance 2
  // gives 511 and instance 3 gives 255. From instance 4 on steps is zero or less and the level is
  // 0, so a negative value never reaches the u16 cast.
  const u16 level = static_cast<u16>(steps > 0 ? steps * 1023 / 4 : 0);
  *color = {};
  switch (pipe->plane_res.scl_data.format) {
    case PIXEL_FORMAT_ARGB8888: color->color_r_cr = level; break;
    case PIXEL_FORMAT_ARGB2101010: color->color_b_cb = level; break;
    case PIXEL_FORMAT_420BPP8: color->color_g_y = level; break;
    case PIXEL_FORMAT_420BPP10:
      color->color_r_cr = level;
      color->color_g_y = level;
      break;
    case PIXEL_FORMAT_FP16:
      color->color_r_cr = level;
      color->color_g_y = level;
      color->color_b_cb = level;
      break;
    default: break;
  }
}

// Sets one pipe's line buffer depth, border colour and scaler, in that order. The storage depth
// hook decides for the whole function: a transform without it gets no scaler setup, and its timing
// generator gets no border colour either.
void program_scaler(const dc* dc, pipe_ctx* pipe, bool dce6) {
  transform* xfm = pipe->plane_res.xfm;
  if (!xfm || !xfm->funcs || !xfm->funcs->transform_set_pixel_storage_depth) return;
  const dc_stream_state* stream = pipe->stream;
  tg_color color = {};
  // The border around the picture shows the confirmation colour while surface confirmation is on.
  // Otherwise it is black, looked up by output colour space because black in YCbCr is not three
  // zeros.
  if (dc->debug.visual_confirm == VISUAL_CONFIRM_SURFACE) {
    if (dce6) dce60_surface_visual_confirm_color(pipe, &color);
    else get_surface_visual_confirm_color(pipe, &color);
  } else {
    color_space_to_black_color(dc, stream->output_color_space, &color);
  }

  xfm->funcs->transform_set_pixel_storage_depth(xfm, pipe->plane_res.scl_data.lb_params.depth,
                                                 &stream->bit_depth_params);
  timing_generator* tg = pipe->stream_res.tg;
  if (tg && tg->funcs && tg->funcs->set_overscan_color_black) {
    // 4:2:0 output carries Y in both the first and the second component.
    if (stream->timing.pixel_encoding == PIXEL_ENCODING_YCBCR420) color.color_r_cr = color.color_g_y;
    tg->funcs->set_overscan_color_black(tg, &color);
  }
  if (xfm->funcs->transform_set_scaler) xfm->funcs->transform_set_scaler(xfm, &pipe->plane_res.scl_data);
}

// Settles the blender mode and the blanking from the visibility of this plane and the one below.
// Both visible: blend. Only the lower one visible: show the other pipe. In the remaining cases the
// pipe shows itself alone, and is blanked if its plane is hidden.
void program_visibility(dc* dc, pipe_ctx* pipe, bool dce6) {
  const bool visible = pipe->plane_state->visible;
  if (dce6) {
    // No blender on DCE 6: a hidden plane blanks its timing generator.
    timing_generator* tg = pipe->stream_res.tg;
    if (tg && tg->funcs && tg->funcs->set_blank) tg->funcs->set_blank(tg, !visible);
    return;
  }
  u32 mode = BLND_MODE_CURRENT_PIPE;
  bool blank = !visible;
  if (pipe_ctx* bottom = pipe->bottom_pipe) {
    // The mode covers one pair of pipes, so a third pipe in the chain is reported once and its
    // plane plays no part in the choice.
    WARN_ON_ONCE(bottom->bottom_pipe != nullptr);
    if (bottom->plane_state && bottom->plane_state->visible) {
      mode = visible ? BLND_MODE_BLENDING : BLND_MODE_OTHER_PIPE;
      // The visible lower plane comes out through this pipe's timing generator, which must
      // therefore stay unblanked even when the upper plane is hidden.
      blank = false;
    }
  }
  timing_generator* tg = pipe->stream_res.tg;
  if (!tg) return;
  dce_set_blender_mode(dc->hwseq, static_cast<unsigned>(tg->inst), mode);
  if (tg->funcs && tg->funcs->set_blank) tg->funcs->set_blank(tg, blank);
}

// Programs one pipe from its memory fetch to its blanking. The stream and the plane must be set,
// which apply_ctx_for_surface checks. The surface layout is written before the address that is
// read with it, and visibility comes last, so a plane is not uncovered while half programmed.
void program_surface(dc* dc, pipe_ctx* pipe, dc_state* context, bool dce6) {
  const dc_stream_state* stream = pipe->stream;
  dc_plane_state* plane = pipe->plane_state;
  mem_input* mi = pipe->plane_res.mi;
  transform* xfm = pipe->plane_res.xfm;
  dce_hwseq* hws = dc->hwseq;
  // mf is null when the pipe has no memory input, so a test of mf before a hook also guards the
  // use of mi.
  const mem_input_funcs* mf = mi ? mi->funcs : nullptr;

  if (mf && mf->allocate_mem_input)
    mf->allocate_mem_input(mi, stream->timing.h_total, stream->timing.v_total, stream->timing.pix_clk_100hz / 10,
                           context->stream_count);
  // The front end's clock is switched on before the colour, scaler and surface settings below are
  // written.
  if (mi) dce_enable_fe_clock(hws, static_cast<unsigned>(mi->inst), true);

  if (xfm && xfm->funcs && xfm->funcs->opp_set_csc_default) {
    default_adjustment adjust = {};
    adjust.force_hw_default = false;
    adjust.in_color_space = plane->color_space;
    adjust.out_color_space = stream->output_color_space;
    adjust.csc_adjust_type = GRAPHICS_CSC_ADJUST_TYPE_SW;
    adjust.surface_format = plane->format;
    adjust.color_depth = stream->timing.display_color_depth;
    xfm->funcs->opp_set_csc_default(xfm, &adjust);
  }
  program_csc_adjustment(xfm, stream);
  program_gamut(xfm, stream);

  // Alpha is needed only when there is a pipe below to blend with. The flag must be set before
  // program_scaler, which passes scl_data on to the transform.
  pipe->plane_res.scl_data.lb_params.alpha_en = pipe->bottom_pipe != nullptr;
  program_scaler(dc, pipe, dce6);

  if (mf && mf->mem_input_program_surface_config)
    mf->mem_input_program_surface_config(mi, plane->format, &plane->tiling_info, &plane->plane_size, plane->rotation,
                                         nullptr, false);
  // The fetch of a hidden plane is blanked.
  if (mf && mf->mem_input_set_blank) mf->mem_input_set_blank(mi, !plane->visible);
  // The page-table settings of the fetch matter only when surfaces are reached through GPU virtual
  // memory.
  if (dc->config.gpu_vm_support && mf && mf->mem_input_program_pte_vm)
    mf->mem_input_program_pte_vm(mi, plane->format, &plane->tiling_info, plane->rotation);

  // The transfer functions are reloaded only for changes that touch them. The input side reacts to
  // a full update, a new transfer function or a new gamma; the output side, which comes from the
  // stream, reacts to a full update. An update with none of these flags skips both.
  const dc_surface_update_flags& f = plane->update_flags;
  if (hws && (f.bits.full_update || f.bits.in_transfer_func_change || f.bits.gamma_change) &&
      hws->funcs.set_input_transfer_func)
    hws->funcs.set_input_transfer_func(dc, pipe, plane);
  if (hws && f.bits.full_update && hws->funcs.set_output_transfer_func)
    hws->funcs.set_output_transfer_func(dc, pipe, stream);

  if (dc->hwss.update_plane_addr) dc->hwss.update_plane_addr(dc, pipe);
  program_visibility(dc, pipe, dce6);
}

// Reprograms the pipes of the context that carry this stream and a plane. Framebuffer compression
// is stopped before the first plane changes and is handed to dce110_enable_fbc after the last, so
// it does not run across the change. With no planes the function returns before it touches the
// compressor.
void apply_ctx_for_surface(dc* dc, const dc_stream_state* stream, int num_planes, dc_state* context, bool dce6) {
  if (num_planes == 0) return;
  compressor* cp = dc->fbc_compressor;
  if (cp && cp->funcs && cp->funcs->disable_fbc) cp->funcs->disable_fbc(cp);

  // Bounded by the pool and by the size of the pipe array; without a pool the loop does not run.
  const unsigned int n = dc->res_pool ? (dc->res_pool->pipe_count < MAX_PIPES ? dc->res_pool->pipe_count : MAX_PIPES) : 0;
  for (unsigned int i = 0; i < n; ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    // A pipe of the stream without a plane has no front end to program.
    if (pipe->stream != stream || !pipe->plane_state) continue;
    program_surface(dc, pipe, context, dce6);
  }

  if (cp) dce110_enable_fbc(dc, context);
}

}  // namespace

void dce110_apply_ctx_for_surface(dc* dc, const dc_stream_state* stream, int num_planes, dc_state* context) {
  apply_ctx_for_surface(dc, stream, num_planes, context, false);
}

// DCE 6 takes the same path and differs in two places: the surface confirmation colours, and
// blanking through the timing generator in place of a blender mode.
void dce60_apply_ctx_for_surface(dc* dc, const dc_stream_state* stream, int num_planes, dc_state* context) {
  apply_ctx_for_surface(dc, stream, num_planes, context, true);
}

// Starts a flip to the plane's address and records that address as requested. The current address
// in the status is left to dce110_update_pending_status. If a block or the hook is missing, the
// status stays as it was.
void dce110_update_plane_addr(const dc* /*dc*/, pipe_ctx* pipe_ctx) {
  dc_plane_state* plane = pipe_ctx->plane_state;
  mem_input* mi = pipe_ctx->plane_res.mi;
  if (!plane || !mi || !mi->funcs || !mi->funcs->mem_input_program_surface_flip_and_addr) return;
  mi->funcs->mem_input_program_surface_flip_and_addr(mi, &plane->address, plane->flip_immediate);
  plane->status.requested_address = plane->address;
}

// Polls the flip that dce110_update_plane_addr started and copies the result into the plane's
// status, where the requested and the current address can then be compared.
void dce110_update_pending_status(pipe_ctx* pipe_ctx) {
  dc_plane_state* plane = pipe_ctx->plane_state;
  mem_input* mi = pipe_ctx->plane_res.mi;
  if (!plane || !mi || !mi->funcs || !mi->funcs->mem_input_is_flip_pending) return;
  plane->status.is_flip_pending = mi->funcs->mem_input_is_flip_pending(mi);
  // A hidden plane never latches its flip: count it as done.
  if (plane->status.is_flip_pending && !plane->visible) mi->current_address = mi->request_address;
  // Copied after the hidden plane case, so such a plane reports its requested address as current.
  // is_flip_pending still holds the answer of the memory input.
  plane->status.current_address = mi->current_address;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (mi->current_address.type == PLN_ADDR_TYPE_GRPH_STEREO && tg && tg->funcs && tg->funcs->is_stereo_left_eye)
    plane->status.is_right_eye = !tg->funcs->is_stereo_left_eye(tg);
}

void dce110_disable_plane(dc* dc, pipe_ctx* pipe_ctx) {
  const mem_input* mi = pipe_ctx->plane_res.mi;
  // The memory input's instance numbers the front end. A pipe without one falls back on pipe_idx,
  // which dce110_power_gate_all_controllers fills in before it calls the disable hook.
  const unsigned int fe = mi ? static_cast<unsigned>(mi->inst) : pipe_ctx->pipe_idx;
  if (fe >= MAX_PIPES) return;
  // The test uses the same slot of the current state, not the pipe passed in, which may belong to
  // another state. Gating a front end that the current state still drives would cut off a live
  // picture.
  if (dc->current_state && dc->current_state->res_ctx.pipe_ctx[fe].stream) return;  // still in use
  dce_hwseq* hws = dc->hwseq;
  if (hws && hws->funcs.enable_display_power_gating)
    hws->funcs.enable_display_power_gating(dc, static_cast<u8>(fe), dc->ctx ? dc->ctx->dc_bios : nullptr,
                                           PIPE_GATING_CONTROL_ENABLE);
  transform* xfm = dc->res_pool ? dc->res_pool->transforms[fe] : nullptr;
  if (xfm && xfm->funcs && xfm->funcs->transform_reset) xfm->funcs->transform_reset(xfm);
}

void dce110_program_gamut_remap(pipe_ctx* pipe_ctx) {
  if (pipe_ctx->stream) program_gamut(pipe_ctx->plane_res.xfm, pipe_ctx->stream);
}

// The colour space, matrix and opp_id arguments are ignored. The values come from the stream, so a
// new matrix must be stored there before this call.
void dce110_program_output_csc(dc* /*dc*/, pipe_ctx* pipe_ctx, dc_color_space /*colorspace*/, u16* /*matrix*/,
                               int /*opp_id*/) {
  if (pipe_ctx->stream) program_csc_adjustment(pipe_ctx->plane_res.xfm, pipe_ctx->stream);
}

// Works out the cursor for one pipe and gives the same position and parameters to the input pixel
// processor and the memory input, so the two agree. It needs the stream for the position and the
// plane for offset, rotation and mirroring.
void dce110_set_cursor_position(pipe_ctx* pipe_ctx) {
  const dc_stream_state* stream = pipe_ctx->stream;
  const dc_plane_state* plane = pipe_ctx->plane_state;
  if (!stream || !plane) return;
  // This is a copy because the offset and the enable flag are changed below for this pipe alone.
  // Working on the stream's own position would add the offset again on each call and hide the
  // cursor on other pipes.
  dc_cursor_position pos = stream->cursor_position;
  const scaler_data& scl = pipe_ctx->plane_res.scl_data;
  dc_cursor_mi_param param = {};
  param.pixel_clk_khz = stream->timing.pix_clk_100hz / 10;
  const dc* dc = stream->ctx ? stream->ctx->dc : nullptr;
  if (dc && dc->res_pool) param.ref_clk_khz = dc->res_pool->ref_clocks.xtalin_clock_inKhz;
  param.viewport = scl.viewport;
  param.h_scale_ratio = scl.ratios.horz;
  param.v_scale_ratio = scl.ratios.vert;
  param.rotation = plane->rotation;
  param.mirror = plane->horizontal_mirror;

  // Shifts the position into the source surface: with src_rect.x at 1920, a cursor at x 100
  // becomes 2020.
  if (pos.translate_by_source) {
    pos.x += static_cast<u32>(plane->src_rect.x);
    pos.y += static_cast<u32>(plane->src_rect.y);
  }
  // Video planes carry no cursor; nor does a lower pipe of another plane.
  if (plane->address.type == PLN_ADDR_TYPE_VIDEO_PROGRESSIVE) pos.enable = false;
  // A lower pipe that shows the same plane as the pipe above keeps its cursor, since it displays
  // another part of that plane.
  if (pipe_ctx->top_pipe && pipe_ctx->top_pipe->plane_state != plane) pos.enable = false;

  input_pixel_processor* ipp = pipe_ctx->plane_res.ipp;
  if (ipp && ipp->funcs && ipp->funcs->ipp_cursor_set_position) ipp->funcs->ipp_cursor_set_position(ipp, &pos, &param);
  mem_input* mi = pipe_ctx->plane_res.mi;
  if (mi && mi->funcs && mi->funcs->mem_input_set_cursor_position)
    mi->funcs->mem_input_set_cursor_position(mi, &pos, &param);
}

// The attributes need a stream but no plane, unlike the position. Each of the three blocks is
// optional and is skipped on its own.
void dce110_set_cursor_attribute(pipe_ctx* pipe_ctx) {
  const dc_stream_state* stream = pipe_ctx->stream;
  if (!stream) return;
  const dc_cursor_attributes* attr = &stream->cursor_attributes;
  input_pixel_processor* ipp = pipe_ctx->plane_res.ipp;
  if (ipp && ipp->funcs && ipp->funcs->ipp_cursor_set_attributes) ipp->funcs->ipp_cursor_set_attributes(ipp, attr);
  mem_input* mi = pipe_ctx->plane_res.mi;
  if (mi && mi->funcs && mi->funcs->mem_input_set_cursor_attributes)
    mi->funcs->mem_input_set_cursor_attributes(mi, attr);
  transform* xfm = pipe_ctx->plane_res.xfm;
  if (xfm && xfm->funcs && xfm->funcs->transform_set_cursor_attributes)
    xfm->funcs->transform_set_cursor_attributes(xfm, attr);
}

// --- Transfer functions -------------------------------------------------------

bool dce110_set_input_transfer_func(dc* /*dc*/, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state) {
  // Sets the input stages in order: prescale, lookup table, degamma. Without an input pixel
  // processor or a plane it returns false with nothing written. A curve that the degamma stage
  // cannot do also returns false, but by then the first two stages are programmed and the degamma
  // mode is left as it was.
  input_pixel_processor* ipp = pipe_ctx->plane_res.ipp;
  if (!ipp || !ipp->funcs || !plane_state) return false;

  ipp_prescale_params prescale = {IPP_PRESCALE_MODE_FIXED_UNSIGNED, 0, 0};
  switch (plane_state->format) {
    case SURFACE_PIXEL_FORMAT_GRPH_RGB565: prescale.scale = 0x2082; break;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB8888:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR8888: prescale.scale = 0x2020; break;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010: prescale.scale = 0x2008; break;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F: prescale.scale = 0x2000; break;
    // An unlisted format warns once and is programmed with the initial scale of 0.
    default: WARN_ON_ONCE(true); break;
  }
  if (ipp->funcs->ipp_program_prescale) ipp->funcs->ipp_program_prescale(ipp, &prescale);

  const dc_gamma* gamma = plane_state->gamma_correction;
  if (gamma && !gamma->is_identity && dce_format_uses_input_lut(plane_state->format) &&
      ipp->funcs->ipp_program_input_lut)
    ipp->funcs->ipp_program_input_lut(ipp, gamma);

  // A plane without a transfer function is treated as sRGB. Linear needs no degamma, so it ends in
  // the same mode as bypass.
  ipp_degamma_mode mode = IPP_DEGAMMA_MODE_HW_sRGB;
  if (const dc_transfer_func* tf = plane_state->in_transfer_func) {
    if (tf->type == TF_TYPE_BYPASS) {
      mode = IPP_DEGAMMA_MODE_BYPASS;
    } else if (tf->type != TF_TYPE_PREDEFINED) {
      return false;  // no user degamma curve on DCE
    } else if (tf->tf == TRANSFER_FUNCTION_SRGB) {
      mode = IPP_DEGAMMA_MODE_HW_sRGB;
    } else if (tf->tf == TRANSFER_FUNCTION_BT709) {
      mode = IPP_DEGAMMA_MODE_HW_xvYCC;
    } else if (tf->tf == TRANSFER_FUNCTION_LINEAR) {
      mode = IPP_DEGAMMA_MODE_BYPASS;
    } else {
      return false;
    }
  }
  if (ipp->funcs->ipp_set_degamma) ipp->funcs->ipp_set_degamma(ipp, mode);
  return true;
}

namespace {

// The sampled curves have 16 points per power-of-two region from 2^-25.
constexpr int kSourceFirstExponent = -25;
constexpr int kSourcePointsPerRegion = 16;
// The hardware curve is described by up to 16 regions, each one power of two wide.
constexpr int kRegions = 16;

// Examples: pow2(-10) is 1/1024 and pow2(5) is 32. Exponents must stay below 31 to fit the int
// shift.
fixed31_32 pow2(int e) {
  return e >= 0 ? dc_fixpt_from_int(1 << e) : dc_fixpt_from_fraction(1, static_cast<s64>(1) << -e);
}

// Turns a power of two into its place in the sampled curve: 2^-10 is at (-10 + 25) * 16 = 240, and
// 2^1 is at 416. An exponent below -25 would wrap to a huge index.
u32 source_index(int exponent) {
  return static_cast<u32>((exponent - kSourceFirstExponent) * kSourcePointsPerRegion);
}

}  // namespace

// Resamples the output curve into the hardware's piecewise linear form: it picks the points,
// derives the corners, lays out the regions, forces the curve to rise, and converts the values to
// register floats. Each stage reads what the one before stored. It returns false when a value
// cannot be converted.
bool dce110_translate_regamma_to_hw_format(const dc_transfer_func* output_tf, pwl_params* params) {
  // Later steps rely on this clearing: the first region's offset, the entries of unused regions
  // and the entry just past the last point must start at zero.
  memset(params, 0, sizeof(*params));
  const bool pq = output_tf->tf == TRANSFER_FUNCTION_PQ;

  int seg[kRegions];
  int region_start, region_end;
  // PQ spans 2^-11 to 2^5 in 16 regions of 2^4 points each, which makes 256 points. A seg entry is
  // the base 2 logarithm of the region's point count.
  if (pq) {
    region_start = -11;
    region_end = 5;
    for (int& s : seg) s = 4;
  } else {
    region_start = -10;
    region_end = 1;
    // Other curves span 2^-10 to 2^1: ten regions of 16 points and one region of a single point,
    // 161 in all. A value of -1 marks an unused region.
    for (int k = 0; k < kRegions; ++k) seg[k] = k < 10 ? 4 : (k == 10 ? 0 : -1);
  }

  u32 hw_points = 0;
  for (int s : seg)
    if (s >= 0) hw_points += 1u << s;

  const dc_transfer_func_distributed_points& src = output_tf->tf_pts;
  pwl_result_data* rgb = params->rgb_resulted;
  u32 j = 0;
  // Fills all points but the last. For a curve that is not PQ, source entries 240 to 399 give
  // points 0 to 159; the single-point region then adds nothing here, because j has reached the
  // limit.
  for (int k = 0; k < region_end - region_start && j < hw_points - 1; ++k) {
    if (seg[k] < 0) continue;
    const u32 inc = static_cast<u32>(kSourcePointsPerRegion) >> seg[k];
    const u32 first = source_index(region_start + k);
    for (u32 i = first; i < first + kSourcePointsPerRegion && j < hw_points - 1; i += inc) {
      if (i >= static_cast<u32>(TRANSFER_FUNC_POINTS)) break;
      rgb[j].red = src.red[i];
      rgb[j].green = src.green[i];
      rgb[j].blue = src.blue[i];
      ++j;
    }
  }
  // The last point is taken at the very end of the range, source entry 416 for 2^1 or 480 for 2^5.
  const u32 last = source_index(region_end);
  if (last < static_cast<u32>(TRANSFER_FUNC_POINTS)) {
    rgb[hw_points - 1].red = src.red[last];
    rgb[hw_points - 1].green = src.green[last];
    rgb[hw_points - 1].blue = src.blue[last];
  }

  // The corners: where the curve starts (linear from 0) and ends.
  curve_points start = {};
  start.x = pow2(region_start);
  start.y = dc_fixpt_min(dc_fixpt_min(rgb[0].red, rgb[0].green), rgb[0].blue);
  // Below the first point the curve is a straight line from 0, so the slope is y / x. With x at
  // 1/1024 and y at 0.01 it is 10.24.
  start.slope = dc_fixpt_div(start.y, start.x);
  curve_points end = {};
  end.x = pow2(region_end);
  const pwl_result_data& tail = rgb[hw_points - 1];
  end.y = dc_fixpt_max(dc_fixpt_max(tail.red, tail.green), tail.blue);
  // Past its end the PQ curve goes on rising towards 1 at x = 125. An end y of 0.814 at x = 32
  // gives 0.186 / 93 = 0.002. Other curves keep slope 0 and stay flat.
  if (pq) end.slope = dc_fixpt_div(dc_fixpt_sub(dc_fixpt_one, end.y), dc_fixpt_sub(dc_fixpt_from_int(125), end.x));
  params->corner_points[0] = {start, start, start};
  params->corner_points[1] = {end, end, end};

  params->hw_points_num = hw_points;
  gamma_curve* regions = params->arr_curve_points;
  // Offsets are running sums of the point counts: 0, 16, 32 and so on, up to 160 for the
  // single-point region. The loop stops one short because it writes region k + 1; the last region
  // is completed after it.
  for (int k = 0; k < kRegions - 1; ++k) {
    if (seg[k] < 0) continue;
    regions[k].segments_num = seg[k];
    regions[k + 1].offset = regions[k].offset + (1u << seg[k]);
  }
  if (seg[kRegions - 1] >= 0) regions[kRegions - 1].segments_num = seg[kRegions - 1];

  // Make the curve monotonic and record the steps.
  for (u32 i = 0; i < hw_points; ++i) {
    pwl_result_data& p = rgb[i];
    // For the last point this is the entry after the curve, so rgb_resulted needs room for
    // hw_points + 1 entries. That entry starts at zero and is raised to the last point, which
    // makes the last step 0.
    pwl_result_data& next = rgb[i + 1];
    if (dc_fixpt_lt(next.red, p.red)) next.red = p.red;
    if (dc_fixpt_lt(next.green, p.green)) next.green = p.green;
    if (dc_fixpt_lt(next.blue, p.blue)) next.blue = p.blue;
    p.delta_red = dc_fixpt_sub(next.red, p.red);
    p.delta_green = dc_fixpt_sub(next.green, p.green);
    p.delta_blue = dc_fixpt_sub(next.blue, p.blue);
  }

  // Register forms.
  const custom_float_format fmt_start = {12, 6, true};
  const custom_float_format fmt_end = {10, 6, false};
  const custom_float_format fmt_point = {12, 6, true};
  bool ok = true;
  curve_points* starts[] = {&params->corner_points[0].red, &params->corner_points[0].green,
                            &params->corner_points[0].blue};
  curve_points* ends[] = {&params->corner_points[1].red, &params->corner_points[1].green,
                          &params->corner_points[1].blue};
  for (curve_points* c : starts) {
    ok = ok && dcn_convert_to_custom_float(c->x, &fmt_start, &c->custom_float_x) &&
         dcn_convert_to_custom_float(c->offset, &fmt_start, &c->custom_float_offset) &&
         dcn_convert_to_custom_float(c->slope, &fmt_start, &c->custom_float_slope);
  }
  for (curve_points* c : ends) {
    ok = ok && dcn_convert_to_custom_float(c->x, &fmt_end, &c->custom_float_x) &&
         dcn_convert_to_custom_float(c->y, &fmt_end, &c->custom_float_y) &&
         dcn_convert_to_custom_float(c->slope, &fmt_end, &c->custom_float_slope);
  }
  for (u32 i = 0; ok && i < hw_points; ++i) {
    pwl_result_data& p = rgb[i];
    ok = dcn_convert_to_custom_float(p.red, &fmt_point, &p.red_reg) &&
         dcn_convert_to_custom_float(p.green, &fmt_point, &p.green_reg) &&
         dcn_convert_to_custom_float(p.blue, &fmt_point, &p.blue_reg) &&
         dcn_convert_to_custom_float(p.delta_red, &fmt_point, &p.delta_red_reg) &&
         dcn_convert_to_custom_float(p.delta_green, &fmt_point, &p.delta_green_reg) &&
         dcn_convert_to_custom_float(p.delta_blue, &fmt_point, &p.delta_blue_reg);
  }
  if (!ok) DRM_DEBUG_DRIVER("%s():%d\n", "convert_to_custom_float", __LINE__);
  return ok;
}

// Loads the output curve with the regamma memory powered up around the work. The mode is switched
// after the points are written, so a new curve is complete before it is selected. It returns false
// only when the pipe has no usable transform.
bool dce110_set_output_transfer_func(dc* /*dc*/, pipe_ctx* pipe_ctx, const dc_stream_state* stream) {
  transform* xfm = pipe_ctx->plane_res.xfm;
  if (!xfm || !xfm->funcs) return false;
  const transform_funcs* f = xfm->funcs;
  if (f->opp_power_on_regamma_lut) f->opp_power_on_regamma_lut(xfm, true);
  // This count stands for the bypass and sRGB modes. A translated curve clears the parameters and
  // stores its own count, 161 or 256.
  xfm->regamma_params.hw_points_num = DCN_MAX_HW_POINTS;

  const dc_transfer_func* tf = stream ? stream->out_transfer_func : nullptr;
  u32 mode = OPP_REGAMMA_USER;
  // No stream, no transfer function and a bypass function all give bypass. Predefined sRGB uses
  // the mode built into the hardware and needs no points; everything else is translated and loaded
  // as a user curve.
  if (!tf || tf->type == TF_TYPE_BYPASS) {
    mode = OPP_REGAMMA_BYPASS;
  } else if (tf->type == TF_TYPE_PREDEFINED && tf->tf == TRANSFER_FUNCTION_SRGB) {
    mode = OPP_REGAMMA_SRGB;
  } else {
    dce110_translate_regamma_to_hw_format(tf, &xfm->regamma_params);
    if (f->opp_program_regamma_pwl) f->opp_program_regamma_pwl(xfm, &xfm->regamma_params);
  }
  if (f->opp_set_regamma_mode) f->opp_set_regamma_mode(xfm, mode);
  if (f->opp_power_on_regamma_lut) f->opp_power_on_regamma_lut(xfm, false);
  return true;
}

void dce110_post_unlock_program_front_end(dc* /*dc*/, dc_state* /*context*/) {}

void dce110_wait_for_mpcc_disconnect(dc* /*dc*/, resource_pool* /*res_pool*/, pipe_ctx* /*pipe_ctx*/) {}

}  // namespace orv
