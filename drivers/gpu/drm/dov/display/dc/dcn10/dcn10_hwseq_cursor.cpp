// DCN sequencer cursor operations: the stream's cursor position turned
// into the plane's (and the pipe's viewport's) space, the cursor
// attributes and SDR white level handed to the HUBP and DPP, and the
// per-tree cursor lock, taken just after VUPDATE when VUPDATE is near so
// that a half-written cursor is never latched.  The DCN 1.0 and 2.0 tables
// both install them; the blocks are reached through their tables.
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_hw_lock_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/custom_float.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Whether a plane of a higher layer (a pipe above this one in the MPC
// tree) covers this pipe's whole recout, so the cursor would be hidden
// under it anyway.  The halves of a split plane count as one rectangle.
bool cursor_covered_by_upper_pipe(const pipe_ctx* pipe) {
  const int cur_layer = pipe->plane_state->layer_index;
  const rect r1 = pipe->plane_res.scl_data.recout;
  const long long r1_r = (long long)r1.x + r1.width;
  const long long r1_b = (long long)r1.y + r1.height;

  for (const pipe_ctx* test = pipe->top_pipe; test; test = test->top_pipe) {
    if (!test->plane_state || !test->plane_state->visible || test->plane_state->layer_index == cur_layer) continue;
    rect r2 = test->plane_res.scl_data.recout;
    // The other half of a plane split over two pipes; the candidate itself
    // is not its own other half.
    for (const pipe_ctx* split = pipe->top_pipe; split; split = split->top_pipe) {
      if (split == test || !split->plane_state) continue;
      if (split->plane_state->layer_index != test->plane_state->layer_index) continue;
      const rect half = split->plane_res.scl_data.recout;
      r2.x = half.x < r2.x ? half.x : r2.x;
      r2.width = r2.width + half.width;
      break;
    }
    const long long r2_r = (long long)r2.x + r2.width;
    const long long r2_b = (long long)r2.y + r2.height;
    if (r1.x >= r2.x && r1.y >= r2.y && r1_r <= r2_r && r1_b <= r2_b) return true;
  }
  return false;
}

// (v - origin) * num / den in 64 bits; a plane without a destination size
// leaves the distance unscaled.
int scale_to_plane(int v, int origin, int num, int den) {
  const s64 d = s64(v) - origin;
  if (den == 0) return int(d);
  return int(d * num / den);
}

// Delays a cursor lock that would land just before VUPDATE until the
// VUPDATE window has passed, so the lock never splits an update.
void delay_cursor_until_vupdate(dc* dc, pipe_ctx* pipe) {
  if (!dc->hwss.calc_vupdate_position || !dc->hwss.get_position) return;
  if (!pipe->stream_res.stream_enc || !pipe->stream_res.tg) return;
  const dc_crtc_timing& t = pipe->stream->timing;
  if (t.pix_clk_100hz == 0) return;

  u32 start = 0, end = 0;
  dc->hwss.calc_vupdate_position(dc, pipe, &start, &end);
  crtc_position pos = {};
  pipe_ctx* one[1] = {pipe};
  dc->hwss.get_position(one, 1, &pos);

  const s64 s = start;
  s64 e = end;
  const s64 v = pos.vertical_count;
  const s64 total = t.v_total;
  // Microseconds per line.
  const s64 us_per_line = s64(t.h_total) * 10000 / t.pix_clk_100hz;
  const s64 lines_to_vupdate = v <= s ? s - v : s + total - v;
  if (s > e) e += total;
  const s64 window_us = (e - s + 1) * us_per_line;
  if (lines_to_vupdate > s + total - e) {
    // Inside the VUPDATE window now: wait it out.
    udelay(u32(window_us));
    return;
  }
  const s64 wait_us = lines_to_vupdate * us_per_line;
  if (wait_us > 70) return;  // far enough away
  udelay(u32(wait_us + window_us));
}

}  // namespace

void dcn10_set_cursor_position(pipe_ctx* pipe) {
  dc_stream_state* stream = pipe->stream;
  const dc_plane_state* plane = pipe->plane_state;
  hubp* h = pipe->plane_res.hubp;
  dpp* d = pipe->plane_res.dpp;
  if (!stream || !plane || !h || !d) return;

  dc_cursor_position pos = stream->cursor_position;
  const dc* core = stream->ctx ? stream->ctx->dc : nullptr;
  dc_cursor_mi_param param = {};
  param.pixel_clk_khz = stream->timing.pix_clk_100hz / 10;
  param.ref_clk_khz = core && core->res_pool ? core->res_pool->ref_clocks.dchub_ref_clock_inKhz : 0;
  param.viewport = pipe->plane_res.scl_data.viewport;
  param.h_scale_ratio = pipe->plane_res.scl_data.ratios.horz;
  param.v_scale_ratio = pipe->plane_res.scl_data.ratios.vert;
  param.rotation = plane->rotation;
  param.mirror = plane->horizontal_mirror;

  const bool pipe_split_on = pipe->top_pipe || pipe->bottom_pipe;
  const bool odm_combine_on = pipe->next_odm_pipe || pipe->prev_odm_pipe;

  // Stream space to plane space.
  int x, y;
  const rect& src = plane->src_rect;
  const rect& dst = plane->dst_rect;
  if (plane->rotation == ROTATION_ANGLE_90 || plane->rotation == ROTATION_ANGLE_270) {
    x = scale_to_plane(int(pos.x), dst.x, src.height, dst.width);
    y = scale_to_plane(int(pos.y), dst.y, src.width, dst.height);
  } else {
    x = scale_to_plane(int(pos.x), dst.x, src.width, dst.width);
    y = scale_to_plane(int(pos.y), dst.y, src.height, dst.height);
  }
  if (pos.translate_by_source) {
    x += src.x;
    y += src.y;
  }
  // A cursor hanging off the top or left edge moves its hotspot instead.
  if (x < 0) {
    pos.x_hotspot = u32(int(pos.x_hotspot) - x);
    x = 0;
  }
  if (y < 0) {
    pos.y_hotspot = u32(int(pos.y_hotspot) - y);
    y = 0;
  }
  pos.x = u32(x);
  pos.y = u32(y);

  if (plane->address.type == PLN_ADDR_TYPE_VIDEO_PROGRESSIVE) pos.enable = false;
  if (pos.enable && cursor_covered_by_upper_pipe(pipe)) pos.enable = false;

  // Into the rotated viewport (the position record's unsigned arithmetic).
  const u32 vp_x = u32(param.viewport.x);
  const u32 vp_y = u32(param.viewport.y);
  const u32 vp_w = u32(param.viewport.width);
  const u32 vp_h = u32(param.viewport.height);
  if (param.rotation == ROTATION_ANGLE_90) {
    const u32 old_x = pos.x;
    pos.x = 2 * vp_x + vp_w - pos.y;
    pos.y = old_x;
  } else if (param.rotation == ROTATION_ANGLE_270) {
    const u32 old_y = pos.y;
    if (pipe_split_on || odm_combine_on) {
      const pipe_ctx* other = nullptr;
      if (pipe_split_on)
        other = pipe->bottom_pipe ? pipe->bottom_pipe : pipe->top_pipe;
      else
        other = pipe->next_odm_pipe ? pipe->next_odm_pipe : pipe->prev_odm_pipe;
      const u32 other_vp_y = u32(other->plane_res.scl_data.viewport.y);
      const u32 offset = vp_y < other_vp_y ? vp_y : other_vp_y;
      const u32 shifted = pos.x - offset;
      if (shifted > vp_h)
        pos.y = vp_h - (shifted - vp_h);
      else
        pos.y = 2 * vp_h - shifted;
      pos.y += offset;
    } else {
      pos.y = 2 * vp_y + vp_h - pos.x;
    }
    pos.x = old_y;
  } else if (param.rotation == ROTATION_ANGLE_180) {
    if (pipe_split_on || odm_combine_on) {
      if (pos.x >= vp_w + vp_x) {
        pos.x = 2 * vp_w + 2 * vp_x - pos.x;
      } else {
        const u32 old_x = pos.x;
        pos.x = 2 * vp_x - pos.x;
        if (old_x >= vp_x + h->curs_attr.width || pos.x <= h->curs_attr.width + u32(plane->src_rect.x))
          pos.x = old_x + vp_w;
      }
    } else {
      pos.x = 2 * vp_x + vp_w - pos.x;
    }
    pos.y = 2 * vp_y + vp_h - pos.y;
  }

  h->funcs->set_cursor_position(h, &pos, &param);
  d->funcs->dpp_set_cursor_position(d, &pos, &param, h->curs_attr.width, h->curs_attr.height);
}

void dcn10_set_cursor_attribute(pipe_ctx* pipe) {
  const dc_cursor_attributes* attr = &pipe->stream->cursor_attributes;
  hubp* h = pipe->plane_res.hubp;
  dpp* d = pipe->plane_res.dpp;
  if (h) h->funcs->set_cursor_attributes(h, attr);
  if (d) d->funcs->dpp_set_cursor_attributes(d, attr);
}

void dcn10_set_cursor_sdr_white_level(pipe_ctx* pipe) {
  dpp* d = pipe->plane_res.dpp;
  if (!d || !d->funcs->dpp_set_optional_cursor_attributes) return;
  // 1.0 as a signed float with 5 exponent and 10 mantissa bits.
  u32 hw_scale = 0x3C00;
  // The cursor is drawn at SDR white (80 nits unless the stream says more).
  const u32 sdr_white_level = pipe->stream->cursor_attributes.sdr_white_level;
  if (sdr_white_level > 80) {
    const custom_float_format fmt = {10, 5, true};
    dcn_convert_to_custom_float(dc_fixpt_from_fraction(sdr_white_level, 80), &fmt, &hw_scale);
  }
  const dpp_cursor_attributes opt = {0, int(hw_scale)};
  d->funcs->dpp_set_optional_cursor_attributes(d, &opt);
}

void dcn10_cursor_lock(dc* dc, pipe_ctx* pipe, bool lock) {
  // One lock per MPC tree: only its top pipe takes it.
  if (!pipe || pipe->top_pipe) return;
  output_pixel_processor* opp = pipe->stream_res.opp;
  if (!opp) return;
  if (lock && pipe->stream) delay_cursor_until_vupdate(dc, pipe);

  if (pipe->stream && dmub_hw_lock_mgr_is_required(pipe->stream->link)) {
    dmub_hw_lock_inst_flags inst = {};
    inst.opp_inst = u8(opp->inst);
    dmub_hw_lock_mgr_cmd(dc->ctx->dmub_srv, lock, DMUB_HW_LOCK_CURSOR, &inst);
    return;
  }
  mpc* m = dc->res_pool->mpc;
  if (m && m->funcs->cursor_lock) m->funcs->cursor_lock(m, int(opp->inst), lock);
}

}  // namespace orv
