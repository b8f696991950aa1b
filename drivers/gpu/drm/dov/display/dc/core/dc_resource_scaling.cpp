// Scaling parameters of a pipe: which part of the surface is fetched (the
// luma and chroma viewports), where it lands in the stream (the recout),
// the ratios, taps and initial phases.  MPC split (several pipes side by
// side on one plane), ODM combine (several pipes each driving a slice of
// the stream), rotation, mirroring and stereo layouts are taken into
// account so that the per-pipe pieces join without a seam.  Integer and
// fixed-point arithmetic only.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// The smallest viewport the scalers accept.
constexpr int kMinViewportSize = 12;

// Collapses surface formats that differ in channel order into one scaler format, so ARGB8888 and
// ABGR8888 both give PIXEL_FORMAT_ARGB8888. The two 4:2:0 results matter most here: is_420 tests
// for them to decide whether chroma gets its own ratio and a halved source. An unlisted format
// becomes PIXEL_FORMAT_INVALID, which is_420 treats as not subsampled.
pixel_format convert_pixel_format_to_dalsurface(surface_pixel_format format) {
  switch (format) {
    case SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS:
      return PIXEL_FORMAT_INDEX8;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB1555:
    case SURFACE_PIXEL_FORMAT_GRPH_RGB565:
      return PIXEL_FORMAT_RGB565;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB8888:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR8888:
      return PIXEL_FORMAT_ARGB8888;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010:
      return PIXEL_FORMAT_ARGB2101010;
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS:
      return PIXEL_FORMAT_ARGB2101010_XRBIAS;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F:
      return PIXEL_FORMAT_FP16;
    case SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB:
    case SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR:
      return PIXEL_FORMAT_420BPP8;
    case SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR:
    case SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB:
      return PIXEL_FORMAT_420BPP10;
    default:
      return PIXEL_FORMAT_INVALID;
  }
}

bool is_420(pixel_format format) { return format == PIXEL_FORMAT_420BPP8 || format == PIXEL_FORMAT_420BPP10; }

// Clears the low 13 of the 32 fraction bits (towards zero).
fixed31_32 truncate_to_19_bits(fixed31_32 a) {
  // Masking a negative two's complement value directly would round away from zero, so the negative
  // case masks the magnitude and negates again. A raw value of -8193 becomes -8192 this way; the
  // bare mask would give -16384.
  constexpr s64 kMask = ~static_cast<s64>((1u << 13) - 1);
  if (a.value < 0) return dc_fixpt_neg(fixed31_32{dc_fixpt_neg(a).value & kMask});
  return fixed31_32{a.value & kMask};
}

// The smallest integer not below a (a >= 0 here).
s64 fixpt_ceil(fixed31_32 a) {
  // Adding one less than 1.0 before dropping the fraction carries into the integer part for any
  // non-zero fraction. Exactly 2.0 stays 2, while 2.0 plus the smallest fraction gives 3.
  const u64 v = static_cast<u64>(a.value);
  return static_cast<s64>((v + 0xFFFFFFFFull) >> 32);
}

fixed31_32 fixpt_frac(fixed31_32 a) { return dc_fixpt_sub_int(a, dc_fixpt_floor(a)); }

bool is_orthogonal(dc_rotation_angle rotation) {
  return rotation == ROTATION_ANGLE_90 || rotation == ROTATION_ANGLE_270;
}

template <typename T>
void swap_values(T& a, T& b) {
  T t = a;
  a = b;
  b = t;
}

}  // namespace

// Counts the other pipes of the ODM chain, not the pipe itself, so the number of slices is the
// result plus one. Both directions are walked, which gives the same answer from whichever pipe of
// the chain is asked.
int resource_count_odm_pipes(const pipe_ctx* pipe) {
  int count = 0;
  for (const pipe_ctx* odm = pipe->next_odm_pipe; odm; odm = odm->next_odm_pipe) ++count;
  for (const pipe_ctx* odm = pipe->prev_odm_pipe; odm; odm = odm->prev_odm_pipe) ++count;
  return count;
}

// Counts the other pipes that show the same plane. The top/bottom chain may also link pipes of
// different planes, so each walk ends at the first pipe whose plane differs. A plane on a single
// pipe gives 0.
int resource_get_num_mpc_splits(const pipe_ctx* pipe) {
  int count = 0;
  for (const pipe_ctx* p = pipe->top_pipe; p && p->plane_state == pipe->plane_state; p = p->top_pipe) ++count;
  for (const pipe_ctx* p = pipe->bottom_pipe; p && p->plane_state == pipe->plane_state; p = p->bottom_pipe) ++count;
  return count;
}

namespace {

// Split count and this pipe's index among the pipes that share its plane
// (MPC split) or its stream (ODM combine).
void calculate_split_count_and_index(const pipe_ctx* pipe, int* split_count, int* split_idx) {
  *split_count = 0;
  *split_idx = 0;
  // ODM takes precedence: a pipe in an ODM chain is counted by slices even if it also has top or
  // bottom pipes.
  if (pipe->next_odm_pipe || pipe->prev_odm_pipe) {
    *split_count = resource_count_odm_pipes(pipe);
    // The index is the number of pipes in front of this one, so it runs from 0 to split_count
    // inclusive. The last pipe is therefore recognised by split_idx == split_count.
    for (const pipe_ctx* odm = pipe->prev_odm_pipe; odm; odm = odm->prev_odm_pipe) ++*split_idx;
    return;
  }
  *split_count = resource_get_num_mpc_splits(pipe);
  for (const pipe_ctx* p = pipe->top_pipe; p && p->plane_state == pipe->plane_state; p = p->top_pipe) ++*split_idx;
}

// Works in two stages: first the recout of the whole clipped plane, then this pipe's share of it.
// The caller must already have moved stream->dst by the borders and set h_active to the width of
// one ODM slice, because both are read here.
void calculate_recout(pipe_ctx* pipe) {
  const dc_plane_state* plane = pipe->plane_state;
  const dc_stream_state* stream = pipe->stream;
  scaler_data* data = &pipe->plane_res.scl_data;
  rect clip = plane->clip_rect;
  const bool odm = pipe->next_odm_pipe || pipe->prev_odm_pipe;
  int split_count = 0;
  int split_idx = 0;
  calculate_split_count_and_index(pipe, &split_count, &split_idx);
  // Both eyes first get the position of the first one. resource_build_scaling_params moves the
  // second eye's pipe afterwards, so an index of 1 here would shift it twice.
  if (stream->view_format == VIEW_3D_FORMAT_SIDE_BY_SIDE) split_idx = 0;

  // Horizontal.  ODM pipes between the first and the last start at 0.
  if (!odm || split_idx == 0 || split_idx == split_count) {
    // The gap between the stream source and the clip is scaled to output pixels. With a 1920 wide
    // source shown 3840 wide and a clip starting at 100, the recout starts 100 * 3840 / 1920 = 200
    // pixels into the destination.
    data->recout.x = stream->dst.x;
    if (stream->src.x < clip.x)
      data->recout.x += static_cast<int>(static_cast<s64>(clip.x - stream->src.x) * stream->dst.width /
                                         stream->src.width);
  } else {
    data->recout.x = 0;
  }
  // The part of the clip left of the stream source is not visible and must not be scaled into the
  // width. With src.x 50 and a clip from 0 to 200, 150 pixels remain.
  if (stream->src.x > clip.x) clip.width -= stream->src.x - clip.x;
  data->recout.width = static_cast<int>(static_cast<s64>(clip.width) * stream->dst.width / stream->src.width);
  // A clip reaching past the right edge of the stream source would otherwise give a recout past
  // the destination.
  if (data->recout.x + data->recout.width > stream->dst.x + stream->dst.width)
    data->recout.width = stream->dst.x + stream->dst.width - data->recout.x;

  // Vertical.
  data->recout.y = stream->dst.y;
  if (stream->src.y < clip.y)
    data->recout.y += static_cast<int>(static_cast<s64>(clip.y - stream->src.y) * stream->dst.height /
                                       stream->src.height);
  // Same trimming as for the width: rows above the stream source are dropped before scaling.
  if (stream->src.y > clip.y) clip.height -= stream->src.y - clip.y;
  data->recout.height = static_cast<int>(static_cast<s64>(clip.height) * stream->dst.height / stream->src.height);
  if (data->recout.y + data->recout.height > stream->dst.y + stream->dst.height)
    data->recout.height = stream->dst.y + stream->dst.height - data->recout.y;

  // Each eye gets half the height, and the split is not divided horizontally in this layout. The
  // second eye's pipe is moved down by this halved height at the end of
  // resource_build_scaling_params.
  if (stream->view_format == VIEW_3D_FORMAT_TOP_AND_BOTTOM) {
    WARN_ON_ONCE(data->recout.height % 2);
    data->recout.height /= 2;
  } else if (split_count > 0) {
    if (!odm) {
      const int n = split_count;
      const int k = split_idx;
      // Pipes with an index above remainder_pipes take one extra pixel each, so the shares add up
      // to the full width. For three pipes on 101 pixels n is 2 and 101 % 3 is 2, so
      // remainder_pipes is 0: the widths are 33, 34 and 34 and the offsets 0, 33 and 67. A width
      // that divides evenly gives remainder_pipes = n, and no pipe gets extra.
      const int remainder_pipes = n - data->recout.width % (n + 1);
      // The offset needs the width of the whole plane, so it has to be computed before
      // recout.width is reduced to this pipe's share.
      data->recout.x += (data->recout.width / (n + 1)) * k;
      if (k > remainder_pipes) data->recout.x += k - remainder_pipes - 1;
      if (stream->view_format == VIEW_3D_FORMAT_SIDE_BY_SIDE) WARN_ON_ONCE(data->recout.width % 2);
      data->recout.width = data->recout.width / (n + 1) + (k > remainder_pipes ? 1 : 0);
    } else if (split_idx == split_count) {
      // The last slice keeps what reaches past the earlier slices.
      data->recout.width -= data->h_active * split_count - data->recout.x;
      // A plane that ends before the last slice gives a negative remainder. With slices of 1920, x
      // 100 and width 500 it is 500 - 1820 = -1320, clamped to 0. The zero width then yields an
      // empty viewport, and resource_build_scaling_params returns false for the pipe.
      if (data->recout.width < 0) data->recout.width = 0;
      // From here on x counts from the start of the slice. It may be cleared only after the
      // subtraction above has used the stream position.
      data->recout.x = 0;
    } else {
      // An earlier slice is filled up to its right edge. With h_active 1920 and a recout starting
      // at 100 the first slice gets 1820 pixels, and a middle slice, whose x is 0, gets all 1920.
      data->recout.width = data->h_active - data->recout.x;
    }
  }
}

// A ratio is source pixels per output pixel, so values above 1 scale down. It combines the scaling
// of the plane into the stream source with that of the stream source into the stream destination.
void calculate_scaling_ratios(pipe_ctx* pipe) {
  const dc_plane_state* plane = pipe->plane_state;
  const dc_stream_state* stream = pipe->stream;
  scaler_data* data = &pipe->plane_res.scl_data;
  int src_w = plane->src_rect.width;
  int src_h = plane->src_rect.height;
  // src_rect is in surface orientation and dst_rect in output orientation. At 90 or 270 degrees
  // the surface's height is what runs along the output's width.
  if (is_orthogonal(plane->rotation)) swap_values(src_w, src_h);

  data->ratios.horz = dc_fixpt_from_fraction(src_w, plane->dst_rect.width);
  data->ratios.vert = dc_fixpt_from_fraction(src_h, plane->dst_rect.height);
  // Each eye fills only half of the destination in the packed direction, so twice as many source
  // pixels go into each output pixel there.
  if (stream->view_format == VIEW_3D_FORMAT_SIDE_BY_SIDE)
    data->ratios.horz.value *= 2;
  else if (stream->view_format == VIEW_3D_FORMAT_TOP_AND_BOTTOM)
    data->ratios.vert.value *= 2;

  // Multiplying before dividing keeps the fraction bits. A plane reduced from 1920 to 960 has
  // ratio 2; a stream scaled from 1920 to 3840 turns that into 2 * 1920 / 3840 = 1.
  data->ratios.vert.value = data->ratios.vert.value * stream->src.height / stream->dst.height;
  data->ratios.horz.value = data->ratios.horz.value * stream->src.width / stream->dst.width;

  data->ratios.horz_c = data->ratios.horz;
  data->ratios.vert_c = data->ratios.vert;
  // 4:2:0 chroma has half the samples in both directions but covers the same recout, so its ratios
  // are half the luma ones. For other formats the chroma ratios equal the luma ratios.
  if (is_420(data->format)) {
    data->ratios.horz_c.value /= 2;
    data->ratios.vert_c.value /= 2;
  }
  // Truncation comes last so that the stream scaling and the chroma halving work on full
  // precision. Chroma is truncated from its own value, not derived from the truncated luma ratio.
  data->ratios.horz = truncate_to_19_bits(data->ratios.horz);
  data->ratios.vert = truncate_to_19_bits(data->ratios.vert);
  data->ratios.horz_c = truncate_to_19_bits(data->ratios.horz_c);
  data->ratios.vert_c = truncate_to_19_bits(data->ratios.vert_c);
}

// A viewport size from a ratio and a recout size; warns once when it does
// not fit 31 bits.
int viewport_size(fixed31_32 ratio, int recout_size) {
  // Rounds up so that a partly used source pixel is still counted: ratio 1.5 over 101 output
  // pixels is 151.5 and gives 152. The size stays in 64 bits until it has been checked.
  const s64 size = fixpt_ceil(dc_fixpt_mul_int(ratio, recout_size));
  WARN_ON_ONCE(size > 0x7FFFFFFF);
  return static_cast<int>(size);
}

// The first phase and the fetched span of one direction: `offset` is where
// this pipe's recout starts within the recout of the whole plane.
void calculate_init_and_vp(bool flip_scan_dir, int recout_offset_within_recout_full, int recout_size, int src_size,
                           int taps, fixed31_32 ratio, fixed31_32* init, int* vp_offset, int* vp_size) {
  // Traced for ratio 2, 4 taps, offset 100 and recout size 100: the fetch starts at 200 and init
  // is (2 + 5) / 2 = 3.5. Its integer part 3 is below 4 taps, so the start moves back to 199 and
  // init becomes 4.5. The size is then floor(4.5 + 2 * 99) = 202.
  const fixed31_32 temp = dc_fixpt_mul_int(ratio, recout_offset_within_recout_full);
  *vp_offset = dc_fixpt_floor(temp);
  // The fraction lost by flooring the start is carried into the phase, which keeps neighbouring
  // pipes in step at their seam. Ratio 1.5 at offset 101 is 151.5: the fetch starts at 151 and
  // init gains 0.5.
  const fixed31_32 frac = fixpt_frac(temp);

  *init = truncate_to_19_bits(
      dc_fixpt_add(dc_fixpt_div_int(dc_fixpt_add_int(ratio, taps + 1), 2), frac));

  // The scaler never reads left of (above) the viewport.
  const int init_int = dc_fixpt_floor(*init);
  if (init_int < taps) {
    int int_adj = taps - init_int;
    // The start cannot move back past the beginning of the source. At offset 0 nothing is
    // adjusted, and init stays below the tap count.
    if (int_adj > *vp_offset) int_adj = *vp_offset;
    *vp_offset -= int_adj;
    *init = dc_fixpt_add_int(*init, int_adj);
  }

  *vp_size = dc_fixpt_floor(dc_fixpt_add(*init, dc_fixpt_mul_int(ratio, recout_size - 1)));
  // The last taps may ask for pixels past the end of the source, so the span is cut there.
  if (*vp_size + *vp_offset > src_size) *vp_size = src_size - *vp_offset;

  // With a reversed scan the start is measured from the other end. For a source of 1920, offset
  // 199 and size 202 it becomes 1519. This needs the final size, so it has to follow the clamp.
  if (flip_scan_dir) *vp_offset = src_size - *vp_offset - *vp_size;
}

// Needs the recout, the ratios and the taps to be settled. It works in output orientation
// throughout, turns the results back into surface orientation and only then adds the position of
// the source rectangle. It replaces the preliminary viewport sizes set by
// resource_build_scaling_params.
void calculate_inits_and_viewports(pipe_ctx* pipe) {
  const dc_plane_state* plane = pipe->plane_state;
  const dc_stream_state* stream = pipe->stream;
  scaler_data* data = &pipe->plane_res.scl_data;
  rect src = plane->src_rect;
  const int vpc_div = is_420(data->format) ? 2 : 1;
  int split_count = 0;
  int split_idx = 0;
  calculate_split_count_and_index(pipe, &split_count, &split_idx);
  const bool odm = pipe->next_odm_pipe || pipe->prev_odm_pipe;

  // Where the unclipped plane would land in the stream.
  const int recout_full_x = stream->dst.x + static_cast<int>(static_cast<s64>(plane->dst_rect.x - stream->src.x) *
                                                             stream->dst.width / stream->src.width);
  const int recout_full_y = stream->dst.y + static_cast<int>(static_cast<s64>(plane->dst_rect.y - stream->src.y) *
                                                             stream->dst.height / stream->src.height);

  // In slices after the first, recout.x counts from the slice and not from the stream, so the
  // slice's own start is used instead. With slices of 1920 and a plane at 100 the second slice
  // starts 1820 pixels into the plane, exactly where the first one stopped.
  const int left_offset =
      odm && split_idx > 0 ? data->h_active * split_idx - recout_full_x : data->recout.x - recout_full_x;
  const int top_offset = data->recout.y - recout_full_y;
  WARN_ON_ONCE(left_offset < 0 || top_offset < 0);

  bool flip_horz = false;
  bool flip_vert = false;
  bool orthogonal = false;
  switch (plane->rotation) {
    case ROTATION_ANGLE_180:
      flip_horz = flip_vert = true;
      break;
    case ROTATION_ANGLE_90:
      orthogonal = true;
      flip_horz = true;
      break;
    case ROTATION_ANGLE_270:
      orthogonal = true;
      flip_vert = true;
      break;
    default:
      break;
  }
  // The mirror toggles the flag and does not set it, so a mirror combined with a 180 degree
  // rotation leaves only the vertical flip. It must come before the swap below, while the flags
  // are still in surface directions.
  if (plane->horizontal_mirror) flip_horz = !flip_horz;
  if (orthogonal) {
    // Only the sizes of this local copy are swapped. src.x and src.y stay in surface orientation,
    // which is what the additions at the end need.
    swap_values(src.width, src.height);
    swap_values(flip_horz, flip_vert);
  }

  calculate_init_and_vp(flip_horz, left_offset, data->recout.width, src.width, data->taps.h_taps, data->ratios.horz,
                        &data->inits.h, &data->viewport.x, &data->viewport.width);
  // Chroma uses the same recout offset and size as luma, because both planes land on the same
  // output pixels. Only the source size, the taps and the ratio differ.
  calculate_init_and_vp(flip_horz, left_offset, data->recout.width, src.width / vpc_div, data->taps.h_taps_c,
                        data->ratios.horz_c, &data->inits.h_c, &data->viewport_c.x, &data->viewport_c.width);
  calculate_init_and_vp(flip_vert, top_offset, data->recout.height, src.height, data->taps.v_taps, data->ratios.vert,
                        &data->inits.v, &data->viewport.y, &data->viewport.height);
  calculate_init_and_vp(flip_vert, top_offset, data->recout.height, src.height / vpc_div, data->taps.v_taps_c,
                        data->ratios.vert_c, &data->inits.v_c, &data->viewport_c.y, &data->viewport_c.height);

  // The viewports go back to surface orientation for fetching. The initial phases are not swapped,
  // as they belong to the scaler's output directions.
  if (orthogonal) {
    swap_values(data->viewport.x, data->viewport.y);
    swap_values(data->viewport.width, data->viewport.height);
    swap_values(data->viewport_c.x, data->viewport_c.y);
    swap_values(data->viewport_c.width, data->viewport_c.height);
  }

  data->viewport.x += src.x;
  data->viewport.y += src.y;
  // An odd origin cannot be halved exactly: luma at 101 corresponds to chroma 50.5, but the chroma
  // viewport would start at 50. This is reported and the computation goes on.
  WARN_ON_ONCE(src.x % vpc_div || src.y % vpc_div);
  data->viewport_c.x += src.x / vpc_div;
  data->viewport_c.y += src.y / vpc_div;
}

// Asks the pipe's transform (DCE) or pixel processor (DCN), whichever it
// has, for the taps of the scaling.
bool get_optimal_taps(pipe_ctx* pipe) {
  // If the transform offers the hook its answer is final, even when it is false; the DPP is asked
  // only when there is no such hook. The whole scl_data is handed over, so format, ratios, recout,
  // viewport and line buffer depth must be filled in before the call.
  transform* xfm = pipe->plane_res.xfm;
  if (xfm && xfm->funcs && xfm->funcs->transform_get_optimal_number_of_taps)
    return xfm->funcs->transform_get_optimal_number_of_taps(xfm, &pipe->plane_res.scl_data,
                                                            &pipe->plane_state->scaling_quality);
  dpp* dpp = pipe->plane_res.dpp;
  if (!dpp || !dpp->funcs || !dpp->funcs->dpp_get_optimal_number_of_taps) return false;
  return dpp->funcs->dpp_get_optimal_number_of_taps(dpp, &pipe->plane_res.scl_data,
                                                    &pipe->plane_state->scaling_quality);
}

}  // namespace

// Fills pipe->plane_res.scl_data for one pipe from its plane, its stream and its links to other
// pipes. Those links must be final, since the split count and index come from walking them. On
// false the scaling data may be partly written and must not be used.
bool resource_build_scaling_params(pipe_ctx* pipe) {
  const dc_plane_state* plane = pipe ? pipe->plane_state : nullptr;
  dc_stream_state* stream = pipe ? pipe->stream : nullptr;
  if (WARN_ON_ONCE(!plane || !stream || plane->src_rect.width == 0 || plane->src_rect.height == 0 ||
                   plane->dst_rect.width == 0 || plane->dst_rect.height == 0))
    return false;
  // The stream's rectangles divide below; an empty one cannot be scaled to.
  if (WARN_ON_ONCE(stream->src.width <= 0 || stream->src.height <= 0 || stream->dst.width <= 0 ||
                   stream->dst.height <= 0))
    return false;

  const dc_crtc_timing* timing = &stream->timing;
  scaler_data* data = &pipe->plane_res.scl_data;
  data->format = convert_pixel_format_to_dalsurface(plane->format);

  // The stream's destination is moved by the borders for the computation
  // and put back on every return.
  const rect saved_dst = stream->dst;
  stream->dst.x += static_cast<int>(timing->h_border_left);
  stream->dst.y += static_cast<int>(timing->v_border_top);

  // The active area includes the borders, matching the destination that has just been moved by
  // them.
  data->h_active = static_cast<int>(timing->h_addressable + timing->h_border_left + timing->h_border_right);
  data->v_active = static_cast<int>(timing->v_addressable + timing->v_border_top + timing->v_border_bottom);
  // From here h_active is the width of one slice: 3840 pixels on two ODM pipes give 1920.
  // calculate_recout and calculate_inits_and_viewports both rely on this.
  if (pipe->next_odm_pipe || pipe->prev_odm_pipe) data->h_active /= resource_count_odm_pipes(pipe) + 1;

  calculate_recout(pipe);
  calculate_scaling_ratios(pipe);

  // Preliminary sizes, rounded up from ratio and recout, so that the tap query sees a viewport.
  // calculate_inits_and_viewports later replaces them with exact ones that account for taps and
  // phase.
  data->viewport.width = viewport_size(data->ratios.horz, data->recout.width);
  data->viewport.height = viewport_size(data->ratios.vert, data->recout.height);
  data->viewport_c.width = viewport_size(data->ratios.horz_c, data->recout.width);
  data->viewport_c.height = viewport_size(data->ratios.vert_c, data->recout.height);
  if (is_orthogonal(plane->rotation)) {
    swap_values(data->viewport.width, data->viewport.height);
    swap_values(data->viewport_c.width, data->viewport_c.height);
  }
  // An empty recout, for example that of a plane which does not reach this ODM slice, ends here
  // before any hook is asked for taps.
  if (data->viewport.height <= 0 || data->viewport.width <= 0 || data->viewport_c.height <= 0 ||
      data->viewport_c.width <= 0) {
    stream->dst = saved_dst;
    return false;
  }

  const dc_context* ctx = stream->ctx;
  const bool dcn = ctx && ctx->dce_version >= DCN_VERSION_1_0;
  data->lb_params.depth = dcn ? LB_PIXEL_DEPTH_36BPP : LB_PIXEL_DEPTH_30BPP;
  data->lb_params.alpha_en = plane->per_pixel_alpha;

  bool res = get_optimal_taps(pipe);
  if (!res) {
    // A shallower pixel takes less room in the line buffer, so taps refused at the first depth may
    // be accepted at 24 bits. The lower depth stays in lb_params for whoever programs the pipe.
    data->lb_params.depth = LB_PIXEL_DEPTH_24BPP;
    res = get_optimal_taps(pipe);
  }

  // Has to run before the stereo shift below, because the source offset is derived from the recout
  // position. Shifting first would make the second eye fetch a different part of the surface.
  if (res) calculate_inits_and_viewports(pipe);

  // The second pipe of a stereo pair shows the other eye.
  if (pipe->top_pipe && pipe->top_pipe->plane_state == pipe->plane_state) {
    const bool stereo = stream->view_format == VIEW_3D_FORMAT_SIDE_BY_SIDE ||
                        stream->view_format == VIEW_3D_FORMAT_TOP_AND_BOTTOM;
    WARN_ON_ONCE(stereo && plane->rotation != ROTATION_ANGLE_0);
    // A 2160 line destination was halved to 1080 per eye, so the lower pipe moves from y 0 to y
    // 1080. An ordinary MPC split matches neither layout and is left alone.
    if (stream->view_format == VIEW_3D_FORMAT_TOP_AND_BOTTOM)
      data->recout.y += data->recout.height;
    else if (stream->view_format == VIEW_3D_FORMAT_SIDE_BY_SIDE)
      data->recout.x += data->recout.width;
  }

  // Checked at the very end because clamping to the source can shrink a viewport. scl_data stays
  // filled in although the result is false.
  if (data->viewport.height < kMinViewportSize || data->viewport.width < kMinViewportSize) res = false;

  stream->dst = saved_dst;
  return res;
}

// Bits per pixel averaged over all planes of the surface. Unlike
// convert_pixel_format_to_dalsurface it goes by storage size, so formats of different depth or
// layout can share a result.
int resource_pixel_format_to_bpp(surface_pixel_format format) {
  switch (format) {
    case SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS:
      return 8;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB1555:
    case SURFACE_PIXEL_FORMAT_GRPH_RGB565:
    case SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR:
    case SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB:
      return 16;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB8888:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR8888:
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS:
    case SURFACE_PIXEL_FORMAT_GRPH_RGBE:
    case SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA:
      return 32;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F:
      return 64;
    // 8 bits of luma plus two 8-bit chroma samples shared by four pixels: 8 + 16 / 4 = 12.
    case SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB:
    case SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR:
      return 12;
    default:
      // The result is negative for an unknown format, so a caller has to test it before computing
      // a pitch or size.
      WARN_ON_ONCE(true);
      return -1;
  }
}

}  // namespace orv
