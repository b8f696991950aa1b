// DCN 1.0 bandwidth validation: a validation state turned into the inputs
// of the DCN 1.0 calculation, the lowest voltage level that carries it,
// and on the full path the clocks, the watermark sets, the per-pipe
// deadline parameters and register images, with planes split over two
// pipes where the calculation chose two DPPs.  Also the per-pipe request
// and deadline images, the clock levels from power management, the
// watermark ranges given to it, and the copy of the calculation records
// into the mode library.  Floating-point file: the entry points open their
// own FPU sections.
#include "drivers/gpu/drm/dov/display/dc/calcs/dcn_calcs.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dml1_display_rq_dlg_calc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

constexpr const char* kWarnFile = "dc/dml/calcs/dcn_calcs";

// A consistency warning of the calculation, once per boot and line.
void warn_once(bool* reported, int line) {
  // The caller owns the flag and passes a different one at each call site, so a warning at one
  // place does not silence the others. It is set before warn_at runs.
  if (*reported) return;
  *reported = true;
  warn_at(kWarnFile, line, 9, nullptr);
}

// Caps the count at MAX_PIPES, so the walks over pipe_ctx in dcn_validate_bandwidth stay within
// that bound even if the pool reports more pipes.
u32 pool_pipes(const resource_pool* pool) { return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES; }

// Tells the second pipe of a split plane from the first. The plane loops skip a pipe for which
// this holds, so a split plane is counted once, through its topmost pipe. Two linked pipes without
// a plane also match, because null equals null.
bool same_plane_above(const pipe_ctx* p) { return p->top_pipe && p->top_pipe->plane_state == p->plane_state; }
bool same_plane_below(const pipe_ctx* p) {
  return p->bottom_pipe && p->bottom_pipe->plane_state == p->plane_state;
}

// fixed31_32 keeps 32 fraction bits, so dividing by 2^32 gives the real value: a raw value of
// 6442450944 becomes 1.5.
double fixpt_to_double(fixed31_32 v) { return static_cast<double>(v.value) / 4294967296.0; }

bool rotated(const dc_plane_state* plane) {
  return plane->rotation == ROTATION_ANGLE_90 || plane->rotation == ROTATION_ANGLE_270;
}

// Sorts surface formats into the few size classes the calculation knows. A value outside the
// listed ranges, such as 12 or 17, is treated as a 32-bit RGB surface rather than rejected, so a
// new format needs its own line here if its pixels are not that size.
int pixel_format_code_of(u32 format) {
  if (format == 1 || format == 2) return dcn_bw_rgb_sub_16;
  if (format >= 3 && format <= 7) return dcn_bw_rgb_sub_32;
  if (format >= 8 && format <= 11) return dcn_bw_rgb_sub_64;
  if (format == 18 || format == 19) return dcn_bw_yuv420_sub_8;
  if (format == 20 || format == 21) return dcn_bw_yuv420_sub_10;
  return dcn_bw_rgb_sub_32;
}

// The table is indexed by depth - 1, so depth 1 gives 18 bits, depth 2 gives 24 and depth 8 gives
// 36. Zero and values above 8 give 30, which also keeps the index inside the table.
int lb_bits_of(u32 depth) {
  static const int kBits[8] = {18, 24, 30, 30, 30, 30, 30, 36};
  return depth >= 1 && depth <= 8 ? kBits[depth - 1] : 30;
}

// Unless the debug option asks for the plane's own setting, the answer is whether the hub can
// compress this pixel format, not whether the plane is compressed now. A missing hub or callback
// counts as no. The bytes-per-element result is required by the call and then dropped.
bool dcc_input(const dc* dc, const dc_plane_state* plane) {
  if (dc->debug.dcc_from_plane) return plane->dcc.enable;
  const hubbub* hb = dc->res_pool->hubbub;
  if (!hb || !hb->funcs || !hb->funcs->dcc_support_pixel_format) return false;
  unsigned int bpe = 0;
  return hb->funcs->dcc_support_pixel_format(plane->format, &bpe);
}

float pixel_clock_mhz_of(const dc_crtc_timing& t) {
  // The timing holds the clock in units of 100 Hz, so 1485000 becomes 148.5 MHz. Frame packing
  // sends both eyes in one frame and doubles that to 297.
  float mhz = static_cast<float>(t.pix_clk_100hz) / 10000;
  if (t.timing_3d_format == TIMING_3D_FORMAT_HW_FRAME_PACKING) mhz = mhz * 2;
  return mhz;
}

// Fills the per-plane inputs of plane k from a pipe with a stream.
void fill_plane_inputs(const dc* dc, dcn_calc_vars* v, const pipe_ctx* pipe, int k) {
  const dc_stream_state* stream = pipe->stream;
  const dc_crtc_timing& t = stream->timing;
  v->htotal[k] = static_cast<float>(t.h_total);
  v->vtotal[k] = static_cast<float>(t.v_total);
  v->vactive[k] = static_cast<float>(t.v_border_top + t.v_addressable + t.v_border_bottom);
  // What remains of the frame after the active lines and the front porch: 1125 total lines, 1080
  // active and a front porch of 4 leave 41.
  v->vsync_plus_back_porch[k] = v->vtotal[k] - v->vactive[k] - static_cast<float>(t.v_front_porch);
  v->pixel_clock_mhz[k] = pixel_clock_mhz_of(t);
  v->underscanned[k] = 0;
  v->interlaced[k] = 0;
  v->output_encoding[k] = t.pixel_encoding == PIXEL_ENCODING_YCBCR420 ? dcn_bw_420 : dcn_bw_444;
  const bool hdmi = stream->signal == SIGNAL_TYPE_HDMI_TYPE_A;
  v->output_kind[k] = hdmi ? dcn_bw_hdmi : dcn_bw_dp;
  v->output_bpc_code[k] = dcn_bw_encoder_8bpc;
  // The colour depth is looked at for HDMI signals alone. Other signals are entered as DisplayPort
  // and stay at the 8 bpc code set just above, whatever depth the timing carries.
  if (hdmi) {
    if (t.display_color_depth == COLOR_DEPTH_101010) v->output_bpc_code[k] = dcn_bw_encoder_10bpc;
    else if (t.display_color_depth == COLOR_DEPTH_121212) v->output_bpc_code[k] = dcn_bw_encoder_12bpc;
    else if (t.display_color_depth == COLOR_DEPTH_161616) v->output_bpc_code[k] = dcn_bw_encoder_16bpc;
  }

  const dc_plane_state* plane = pipe->plane_state;
  if (!plane) {
    // A stream with no plane yet is still given a load, so that the mode is tested against a
    // plausible surface: 32-bit RGB, at most 1920x1080, unscaled because source and destination
    // sizes are equal. A 3840x2160 timing is entered as 1920x1080, a 1280x720 one as 1280x720.
    const u32 w = t.h_addressable < 1920 ? t.h_addressable : 1920;
    const u32 h = t.v_addressable < 1080 ? t.v_addressable : 1080;
    v->viewport_width[k] = static_cast<float>(w);
    v->viewport_height[k] = static_cast<float>(h);
    v->dest_width[k] = v->viewport_width[k];
    v->dest_height[k] = v->viewport_height[k];
    v->dcc_on[k] = dcn_bw_yes;
    v->pixel_format_code[k] = dcn_bw_rgb_sub_32;
    v->surface_mode_code[k] = dcn_bw_sw_4_kb_s;
    v->lb_bits_per_pixel[k] = 30;
    v->scaler_h_taps[k] = 1;
    v->scaler_v_taps[k] = 1;
    v->scaler_h_taps_c[k] = 1;
    v->scaler_v_taps_c[k] = 1;
    v->scan_direction[k] = dcn_bw_hor;
  } else {
    const scaler_data& scl = pipe->plane_res.scl_data;
    v->viewport_width[k] = static_cast<float>(scl.viewport.width);
    v->viewport_height[k] = static_cast<float>(scl.viewport.height);
    v->dest_width[k] = static_cast<float>(scl.recout.width);
    v->dest_height[k] = static_cast<float>(scl.recout.height);
    if (same_plane_below(pipe)) {
      // A plane already split over two pipes counts as one.
      const scaler_data& b = pipe->bottom_pipe->plane_res.scl_data;
      // The two viewports are joined as the span from the lower start to the higher end, so an
      // overlap is not counted twice: 0 to 964 and 956 to 1920 give 1920, not 1928. With a 90 or
      // 270 degree rotation the split runs along the source's height, hence the y axis there.
      if (rotated(plane)) {
        const int top = scl.viewport.y < b.viewport.y ? scl.viewport.y : b.viewport.y;
        const int e1 = scl.viewport.y + scl.viewport.height, e2 = b.viewport.y + b.viewport.height;
        v->viewport_height[k] = static_cast<float>((e1 > e2 ? e1 : e2) - top);
      } else {
        const int left = scl.viewport.x < b.viewport.x ? scl.viewport.x : b.viewport.x;
        const int e1 = scl.viewport.x + scl.viewport.width, e2 = b.viewport.x + b.viewport.width;
        v->viewport_width[k] = static_cast<float>((e1 > e2 ? e1 : e2) - left);
      }
      // The output halves lie side by side whatever the rotation, so their widths are added: 960
      // and 960 give 1920. The height is that of the first pipe.
      v->dest_width[k] = static_cast<float>(scl.recout.width + b.recout.width);
    }
    v->dcc_on[k] = dcc_input(dc, plane) ? dcn_bw_yes : dcn_bw_no;
    v->pixel_format_code[k] = pixel_format_code_of(plane->format);
    v->surface_mode_code[k] = dcn_bw_surface_mode_code(plane->tiling_info.gfx9.swizzle);
    v->lb_bits_per_pixel[k] = static_cast<float>(lb_bits_of(scl.lb_params.depth));
    v->scaler_h_taps[k] = static_cast<float>(scl.taps.h_taps);
    v->scaler_v_taps[k] = static_cast<float>(scl.taps.v_taps);
    // A chroma tap count of 1 is entered as 2 in both directions; other counts pass through
    // unchanged.
    v->scaler_h_taps_c[k] = static_cast<float>(scl.taps.h_taps_c == 1 ? 2 : scl.taps.h_taps_c);
    v->scaler_v_taps_c[k] = static_cast<float>(scl.taps.v_taps_c == 1 ? 2 : scl.taps.v_taps_c);
    v->scan_direction[k] = rotated(plane) ? dcn_bw_vert : dcn_bw_hor;
  }
  // Comes after both branches so that a fixed line buffer depth replaces the value chosen above
  // with or without a plane.
  if (dc->dcn_ip->lb_depth_override == dcn_bw_yes)
    v->lb_bits_per_pixel[k] = static_cast<float>(dc->dcn_ip->lb_bits_per_pixel_override);
}

// Runs anew for each validation because the variables are cleared first. dcn_validate_bandwidth
// then adjusts the state 0 limits in this copy, which leaves the shared records in dc untouched.
void fill_soc_and_ip(const dc* dc, dcn_calc_vars* v) {
  const dcn_soc_bounding_box* soc = dc->dcn_soc;
  const dcn_ip_params* ip = dc->dcn_ip;
  const float dispclk[4] = {soc->dispclk_limit_level0, soc->dispclk_limit_level1, soc->dispclk_limit_level2,
                            soc->dispclk_limit_level3};
  const float dppclk[4] = {soc->dppclk_limit_level0, soc->dppclk_limit_level1, soc->dppclk_limit_level2,
                           soc->dppclk_limit_level3};
  const float dcfclk[4] = {soc->dcfclk_level0, soc->dcfclk_level1, soc->dcfclk_level2, soc->dcfclk_level3};
  const float phyclk[4] = {soc->phyclk_limit_level0, soc->phyclk_limit_level1, soc->phyclk_limit_level2,
                           soc->phyclk_limit_level3};
  const float bw[4] = {soc->fabric_and_dram_bandwidth_vmin0p65, soc->fabric_and_dram_bandwidth_vmid0p72,
                       soc->fabric_and_dram_bandwidth_vnom0p8, soc->fabric_and_dram_bandwidth_vmax0p9};
  for (int s = 0; s < kDcnCalcStates; ++s) {
    // The records hold four levels. A calculation state beyond the fourth repeats the limits of
    // level 3, so state 4 has the same clocks and bandwidth as state 3.
    const int l = s < 4 ? s : 3;
    v->state_dispclk_limit[s] = dispclk[l];
    v->state_dppclk_limit[s] = dppclk[l];
    v->state_dcfclk[s] = dcfclk[l];
    v->state_phyclk_limit[s] = phyclk[l];
    v->state_bandwidth[s] = bw[l];
  }
  v->self_refresh_exit_us = soc->sr_exit_time;
  v->self_refresh_enter_exit_us = soc->sr_enter_plus_exit_time;
  v->dram_change_latency_us = soc->dram_clock_change_latency;
  v->urgent_wait_us = soc->urgent_latency;
  v->writeback_wait_us = soc->write_back_latency;
  v->usable_bandwidth_percent = soc->percent_of_ideal_drambw_received_after_urg_latency;
  v->soc_clock_mhz = soc->soc_clock_mhz;
  v->round_trip_cycles = static_cast<float>(soc->round_trip_cycles);
  v->out_of_order_bytes_per_channel = static_cast<float>(soc->out_of_order_bytes_per_channel);
  v->dram_channels = static_cast<float>(soc->number_of_channels);
  v->return_bytes_per_clock = static_cast<float>(soc->return_bytes_per_clock);
  v->downspread_percent = soc->downspread_percent;

  v->reorder_buffer_kb = ip->rob_buffer_size_in_kbyte;
  v->det_kb = ip->det_buffer_size_in_kbyte;
  v->pixel_chunk_kb = ip->pixel_chunk_size_in_kbyte;
  v->page_tables_on = ip->page_tables_on;
  v->pte_chunk_kb = static_cast<float>(ip->pte_chunk_kb);
  v->meta_chunk_kb = static_cast<float>(ip->meta_chunk_kb);
  v->half_dispclk_for_two_dpp = ip->half_dispclk_for_two_dpp;
  v->dp_output_single_byte = ip->dp_output_single_byte;
  v->line_buffer_bits = static_cast<float>(ip->line_buffer_bits);
  v->line_buffer_max_lines = static_cast<float>(ip->line_buffer_max_lines);
  v->writeback_luma_kb = static_cast<float>(ip->writeback_luma_kb);
  v->writeback_chroma_kb = static_cast<float>(ip->writeback_chroma_kb);
  v->dpp_count_limit = static_cast<float>(ip->max_num_dpp);
  v->writeback_count_limit = static_cast<float>(ip->max_num_writeback);
  v->hub_to_scaler_pixels_per_clock = static_cast<float>(ip->hub_to_scaler_pixels_per_clock);
  v->scaler_to_lb_pixels_per_clock = static_cast<float>(ip->scaler_to_lb_pixels_per_clock);
  v->h_ratio_limit = ip->h_ratio_limit;
  v->v_ratio_limit = ip->v_ratio_limit;
  v->h_taps_limit = static_cast<float>(ip->h_taps_limit);
  v->v_taps_limit = static_cast<float>(ip->v_taps_limit);
  v->underscan_scale = ip->underscan_scale;
  v->pte_buffer_requests = static_cast<float>(ip->pte_buffer_requests);
  v->dispclk_ramp_margin_percent = ip->dispclk_ramp_margin_percent;
  v->tile_repeaters = static_cast<float>(ip->tile_repeaters);
  v->vstartup_may_exceed_vblank = ip->vstartup_may_exceed_vblank;
  v->independent_420_swath_heights = ip->independent_420_swath_heights;
}

// One override: the current value in the override's unit, truncated,
// against the override; stores ns / scale when it differs.
bool apply_override(int override_value, float* field, float scale) {
  // Zero means no override was requested, so an override cannot set a field to zero. The
  // comparison is made in the override's unit: a field of 4.5 with scale 1000 reads as 4500,
  // differs from an override of 4000, and becomes 4.0.
  if (override_value == 0) return false;
  const int current = dcn_bw_trunc_i32(static_cast<double>(*field) * scale);
  if (current == override_value) return false;
  *field = static_cast<float>(override_value) / scale;
  return true;
}

// Writes the debug overrides into the shared record and reports whether any field changed. The
// caller must then run dcn_bw_sync_calcs_and_dml, or the mode library keeps working with the old
// times.
bool dcn_bw_apply_registry_override(dc* dc) {
  dcn_soc_bounding_box* soc = dc->dcn_soc;
  const dc_debug_options& d = dc->debug;
  bool changed = false;
  dc_fpu_begin("dcn_bw_apply_registry_override", __LINE__);
  // The |= operator does not short-circuit, so later overrides are still applied after an earlier
  // one reported a change. A logical || in its place would skip them.
  changed |= apply_override(d.sr_exit_override_ns, &soc->sr_exit_time, 1000);
  changed |= apply_override(d.sr_enter_exit_override_ns, &soc->sr_enter_plus_exit_time, 1000);
  changed |= apply_override(d.urgent_latency_override_ns, &soc->urgent_latency, 1000);
  changed |= apply_override(d.bandwidth_percent_override, &soc->percent_of_ideal_drambw_received_after_urg_latency, 1);
  changed |= apply_override(d.dram_change_latency_override_ns, &soc->dram_clock_change_latency, 1000);
  dc_fpu_end("dcn_bw_apply_registry_override", __LINE__);
  return changed;
}

// One short side is enough: 16x1000 counts as small, 17x17 does not, and an empty rectangle does.
bool small_rect(const rect& r) { return r.width <= 16 || r.height <= 16; }

// Stores the calculated start-up and update positions on the pipe. It has to run after
// dcn_bw_calc_clocks_and_watermarks and before place_plane, because dcn_bw_calc_pipe_dlg_params
// reads vstartup_start and the three update and ready values back from pipe_dlg_param.
void deadline_params(const dcn_calc_vars* v, pipe_ctx* pipe, int k) {
  const dc_crtc_timing& t = pipe->stream->timing;
  dml_pipe_dest_params& p = pipe->pipe_dlg_param;
  p.vstartup_start = dml_to_u32(v->vstartup[k]);
  p.vupdate_offset = dml_to_u32(v->vupdate_offset[k]);
  p.vupdate_width = dml_to_u32(v->vupdate_width[k]);
  p.vready_offset = dml_to_u32(v->vready_offset[k]);
  p.htotal = t.h_total;
  p.vtotal = t.v_total;
  if (t.flags.INTERLACE) {
    const u32 vactive = t.v_border_top + t.v_addressable + t.v_border_bottom;
    p.vblank_end = t.v_total - vactive - t.v_front_porch;
    p.vblank_start = p.vblank_end + vactive;
  } else {
    p.vblank_end = 0;
    p.vblank_start = 0;
  }
}

// Copies member by member, so whatever else the target's pipe_dlg_param holds is kept. Both halves
// of a split plane scan out in the same frame and need equal vertical positions.
void copy_deadline_params(const pipe_ctx* from, pipe_ctx* to) {
  dml_pipe_dest_params& p = to->pipe_dlg_param;
  const dml_pipe_dest_params& f = from->pipe_dlg_param;
  p.vstartup_start = f.vstartup_start;
  p.vupdate_offset = f.vupdate_offset;
  p.vupdate_width = f.vupdate_width;
  p.vready_offset = f.vready_offset;
  p.htotal = f.htotal;
  p.vtotal = f.vtotal;
  p.vblank_start = f.vblank_start;
  p.vblank_end = f.vblank_end;
}

// Two DPPs chosen by the calculation are one reason for a second pipe. The other is packed stereo:
// view format and timing must both be side by side or top and bottom, though the two need not be
// the same one.
bool needs_two_pipes(const dcn_calc_vars* v, const pipe_ctx* pipe, int k) {
  if (v->dpps[k] == 2) return true;
  const dc_stream_state* s = pipe->stream;
  return (s->view_format == VIEW_3D_FORMAT_SIDE_BY_SIDE || s->view_format == VIEW_3D_FORMAT_TOP_AND_BOTTOM) &&
         (s->timing.timing_3d_format == TIMING_3D_FORMAT_SIDE_BY_SIDE ||
          s->timing.timing_3d_format == TIMING_3D_FORMAT_TOP_AND_BOTTOM);
}

bool warned_no_pipe = false;
bool warned_own_bottom = false;
bool warned_h_ratio = false;
bool warned_v_ratio = false;

// Splits, joins or refreshes the pipe's plane per the configuration.
void place_plane(dc* dc, dc_state* context, const dcn_calc_vars* v, pipe_ctx* pipe, int k) {
  const resource_pool* pool = dc->res_pool;
  if (needs_two_pipes(v, pipe, k)) {
    if (same_plane_below(pipe)) {
      pipe_ctx* b = pipe->bottom_pipe;
      copy_deadline_params(pipe, b);
    } else {
      pipe_ctx* idle = find_idle_secondary_pipe(&context->res_ctx, pool, pipe);
      if (!idle) {
        // Keep the plane on one pipe; the calculation limits the DPPs to
        // the pipe count, so a supported state does not come here.
        warn_once(&warned_no_pipe, 1278);
      } else if (idle == pipe->bottom_pipe) {
        warn_once(&warned_own_bottom, 541);
      } else {
        // The whole-structure copy overwrites the idle pipe's identity. Its index is saved first
        // and put back, and the hardware blocks are then taken from the pool by that index;
        // otherwise both pipes would drive the first one's blocks. The stream resources stay
        // shared with the first pipe.
        const u8 idx = idle->pipe_idx;
        *idle = *pipe;
        idle->pipe_idx = idx;
        idle->plane_res.mi = pool->mis[idx];
        idle->plane_res.hubp = pool->hubps[idx];
        idle->plane_res.ipp = pool->ipps[idx];
        idle->plane_res.xfm = pool->transforms[idx];
        idle->plane_res.dpp = pool->dpps[idx];
        // The blender instance follows the DPP's own instance number, which need not equal the
        // pipe index. The index is the fallback where the pool has no DPP in that slot.
        idle->plane_res.mpcc_inst = pool->dpps[idx] ? static_cast<u8>(pool->dpps[idx]->inst) : idx;
        // Inserts the new pipe directly below the first: a chain A, C becomes A, idle, C. The old
        // bottom pipe must be read from the first pipe before that link is overwritten.
        idle->top_pipe = pipe;
        idle->bottom_pipe = pipe->bottom_pipe;
        if (idle->bottom_pipe) idle->bottom_pipe->top_pipe = idle;
        pipe->bottom_pipe = idle;
        // Links come first, then scaling for both halves, then the register images, because
        // dcn_bw_calc_pipe_dlg_params reads the viewport, the output rectangle and the
        // neighbouring pipes. The new pipe already has its deadline positions from the structure
        // copy.
        resource_build_scaling_params(pipe);
        resource_build_scaling_params(idle);
        dcn_bw_calc_pipe_dlg_params(dc, v, idle, k);
      }
    }
  } else if (same_plane_below(pipe)) {
    // Takes the second pipe out of the chain, so A, B, C becomes A, C. B's lower link has to be
    // read before it is cleared.
    pipe_ctx* b = pipe->bottom_pipe;
    pipe->bottom_pipe = b->bottom_pipe;
    if (pipe->bottom_pipe) pipe->bottom_pipe->top_pipe = pipe;
    b->top_pipe = nullptr;
    b->bottom_pipe = nullptr;
    // Without stream and plane the released pipe is passed over by the loops of
    // dcn_validate_bandwidth. Clearing its resources drops the pointers to hardware blocks and to
    // the stream's blocks that it still held.
    b->plane_state = nullptr;
    b->stream = nullptr;
    memset(&b->plane_res, 0, sizeof(b->plane_res));
    memset(&b->stream_res, 0, sizeof(b->stream_res));
    resource_build_scaling_params(pipe);
  }
  // Reached from every branch above, also when no second pipe was found, so the first pipe's
  // images match its final links and viewport.
  dcn_bw_calc_pipe_dlg_params(dc, v, pipe, k);
}

// Warns where a ratio of exactly 1 does not match the sizes it came from.
void check_unit_ratios(const dcn_calc_vars* v, const pipe_ctx* pipe, int k) {
  const dc_plane_state* plane = pipe->plane_state;
  if (!plane) return;
  // Under a 90 or 270 degree rotation the source width ends up as output height, so the sizes are
  // compared crosswise. Exact float comparison works since the sizes were converted from integers.
  // Nothing is corrected here; a mismatch is only logged.
  const bool rot = rotated(plane);
  if (v->h_scale[k] == 1 && (rot ? v->dest_height[k] != v->viewport_width[k] : v->dest_width[k] != v->viewport_width[k]))
    warn_once(&warned_h_ratio, 1008);
  if (v->v_scale[k] == 1 &&
      (rot ? v->dest_width[k] != v->viewport_height[k] : v->dest_height[k] != v->viewport_height[k]))
    warn_once(&warned_v_ratio, 1011);
}

}  // namespace

// Translates the GFX9 swizzle mode number of a surface into the calculation's own code. A number
// without an entry is logged and treated as 4 KB standard tiling, the same mode assumed for a
// stream without a plane.
int dcn_bw_surface_mode_code(u32 swizzle) {
  switch (swizzle) {
    case 0: return dcn_bw_sw_linear;
    case 5: return dcn_bw_sw_4_kb_s;
    case 6: return dcn_bw_sw_4_kb_d;
    case 9: return dcn_bw_sw_64_kb_s;
    case 10: return dcn_bw_sw_64_kb_d;
    case 13: return dcn_bw_sw_var_s;
    case 14: return dcn_bw_sw_var_d;
    case 17: return dcn_bw_sw_64_kb_s_t;
    case 18: return dcn_bw_sw_64_kb_d_t;
    case 21: return dcn_bw_sw_4_kb_s_x;
    case 22: return dcn_bw_sw_4_kb_d_x;
    case 25: return dcn_bw_sw_64_kb_s_x;
    case 26: return dcn_bw_sw_64_kb_d_x;
    case 29: return dcn_bw_sw_var_s_x;
    case 30: return dcn_bw_sw_var_d_x;
    default:
      DRM_DEBUG_DRIVER("%s():%d\n", "tl_sw_mode_to_bw_defs", __LINE__);
      return dcn_bw_sw_4_kb_s;
  }
}

// The result is the highest level at which dcn_validate_bandwidth still accepts a state. The
// listed revisions return 0, so a state that needs level 1 is refused there, while the others may
// go up to 4.
u32 dcn_bw_max_voltage_level_for_asic(u32 family, u32 hw_internal_rev, u32 revision) {
  if (family != 142 || hw_internal_rev < 0x81 || hw_internal_rev > 0x90) return 4;
  switch (revision) {
    case 0x94: case 0x95: case 0xDE: case 0xDF: case 0xE3: case 0xE4: case 0xE9: case 0xEA: case 0xEB:
      return 0;
    default:
      return 4;
  }
}

// Builds the request, deadline and time-to-underflow images of one pipe. The clocks, watermarks
// and the pipe's deadline positions must be final by then, as must its links and scaling. It opens
// no FPU section itself; dcn_validate_bandwidth holds one around the calls.
void dcn_bw_calc_pipe_dlg_params(dc* dc, const dcn_calc_vars* v, pipe_ctx* pipe, int k) {
  // The images are cleared before the early return, so a pipe without plane or stream ends up with
  // zeros instead of values from a former configuration.
  memset(&pipe->rq_regs, 0, sizeof(pipe->rq_regs));
  memset(&pipe->dlg_regs, 0, sizeof(pipe->dlg_regs));
  memset(&pipe->ttu_regs, 0, sizeof(pipe->ttu_regs));
  const dc_plane_state* plane = pipe->plane_state;
  if (!plane || !pipe->stream || k < 0 || k >= kDcnCalcPlanes) return;
  const dc_crtc_timing& t = pipe->stream->timing;
  const scaler_data& scl = pipe->plane_res.scl_data;

  dml_pipe_params in;
  memset(&in, 0, sizeof(in));
  dml_pipe_src_params& src = in.pipe.src;
  // Here 17 has a source format of its own, whereas pixel_format_code_of counts it as plain
  // 32-bit. Values not listed keep the 32-bit 4:4:4 default.
  const u32 f = plane->format;
  int fmt = DML_SRC_444_32;
  if (f >= 8 && f <= 11) fmt = DML_SRC_444_64;
  else if (f == 17) fmt = DML_SRC_RGBE_ALPHA;
  else if (f == 18 || f == 19) fmt = DML_SRC_420_8;
  else if (f == 20 || f == 21) fmt = DML_SRC_420_10;
  src.source_format = static_cast<dml_source_format>(fmt);
  src.dcc = dcc_input(dc, plane);
  src.dcc_rate = 1;
  // Values past the last known rotation are scanned horizontally, with one warning, which matches
  // what rotated() answers for them.
  if (plane->rotation > ROTATION_ANGLE_270) {
    static bool warned_rotation = false;
    warn_once(&warned_rotation, 360);
    src.source_scan = 0;
  } else {
    src.source_scan = rotated(plane) ? 1 : 0;
  }
  src.sw_mode = static_cast<int32_t>(plane->tiling_info.gfx9.swizzle);
  src.macro_tile_size = dcn_bw_swizzle_block_class(plane->tiling_info.gfx9.swizzle);
  src.viewport_width = static_cast<u32>(scl.viewport.width);
  src.viewport_height = static_cast<u32>(scl.viewport.height);
  src.viewport_width_c = src.viewport_width;
  src.viewport_height_c = src.viewport_height;
  // 4:2:0 surfaces store chroma at half size in both directions, so a 1920x1080 viewport has a
  // 960x540 chroma part. Other formats keep chroma equal to luma.
  if (fmt == DML_SRC_420_8 || fmt == DML_SRC_420_10) {
    src.viewport_width_c = src.viewport_width / 2;
    src.viewport_height_c = src.viewport_height / 2;
  }
  src.data_pitch = src.viewport_width;
  src.data_pitch_c = src.viewport_width;
  src.meta_pitch = static_cast<u32>(plane->dcc.meta_pitch);
  src.cur0_src_width = 128;
  src.cur0_bpp = 32;
  const bool stereo_split = plane->stereo_format == PLANE_STEREO_FORMAT_SIDE_BY_SIDE ||
                            plane->stereo_format == PLANE_STEREO_FORMAT_TOP_AND_BOTTOM;
  // For a stereo plane the pipe index becomes the split group and is_hsplit stays false. Otherwise
  // a neighbour above or below showing the same plane marks the pipe as one half of a split.
  if (stereo_split) src.hsplit_grp = pipe->pipe_idx;
  else src.is_hsplit = same_plane_above(pipe) || same_plane_below(pipe);

  dml_pipe_dest_params& dst = in.pipe.dest;
  dst.recout_width = static_cast<u32>(scl.recout.width);
  dst.recout_height = static_cast<u32>(scl.recout.height);
  dst.full_recout_width = dst.recout_width;
  dst.full_recout_height = dst.recout_height;
  // Blanking positions count from the start of the line or frame including sync. With 2200 total
  // pixels, a front porch of 88, 1920 active and no borders, blanking starts at 2112 and ends at
  // 192.
  dst.hblank_start = t.h_total - t.h_front_porch;
  dst.hblank_end = dst.hblank_start - t.h_addressable - t.h_border_left - t.h_border_right;
  dst.vblank_start = t.v_total - t.v_front_porch;
  dst.vblank_end = dst.vblank_start - t.v_addressable - t.v_border_bottom - t.v_border_top;
  dst.htotal = t.h_total;
  dst.vtotal = t.v_total;
  dst.vactive = t.v_border_top + t.v_addressable + t.v_border_bottom;
  // These four come from deadline_params, or from the copy made for a second pipe, and not from
  // the timing. If that step was left out, stale positions would go into the deadline images.
  dst.vstartup_start = pipe->pipe_dlg_param.vstartup_start;
  dst.vupdate_offset = pipe->pipe_dlg_param.vupdate_offset;
  dst.vupdate_width = pipe->pipe_dlg_param.vupdate_width;
  dst.vready_offset = pipe->pipe_dlg_param.vready_offset;
  dst.pixel_rate_mhz = static_cast<double>(t.pix_clk_100hz) / 10000.0;

  dml_scaler_ratio_depth& ratio = in.pipe.scale_ratio_depth;
  ratio.hscl_ratio = fixpt_to_double(scl.ratios.horz);
  ratio.vscl_ratio = fixpt_to_double(scl.ratios.vert);
  ratio.hscl_ratio_c = fixpt_to_double(scl.ratios.horz_c);
  ratio.vscl_ratio_c = fixpt_to_double(scl.ratios.vert_c);
  ratio.vinit = fixpt_to_double(scl.inits.v);
  // The initial vertical phases are raised to at least 1 before they go into the deadline
  // calculation, for luma and chroma alike.
  if (ratio.vinit < 1) ratio.vinit = 1;
  ratio.vinit_c = fixpt_to_double(scl.inits.v_c);
  if (ratio.vinit_c < 1) ratio.vinit_c = 1;
  ratio.lb_depth = scl.lb_params.depth == LB_PIXEL_DEPTH_30BPP ? 30
                   : scl.lb_params.depth == LB_PIXEL_DEPTH_36BPP ? 36
                                                                 : 24;
  in.pipe.scale_taps.htaps = scl.taps.h_taps;
  in.pipe.scale_taps.vtaps = scl.taps.v_taps;
  in.pipe.scale_taps.htaps_c = scl.taps.h_taps_c;
  in.pipe.scale_taps.vtaps_c = scl.taps.v_taps_c;

  in.dout.output_type = v->output_kind[k] == dcn_bw_hdmi ? DML_OUTPUT_HDMI : DML_OUTPUT_DP;
  in.dout.output_format = v->output_encoding[k] == dcn_bw_420 ? DML_OUTPUT_420 : DML_OUTPUT_444;

  in.clks_cfg.voltage = v->chosen_level;
  in.clks_cfg.dppclk_mhz = v->dppclk_mhz;
  in.clks_cfg.dispclk_mhz = v->dispclk_mhz;
  in.clks_cfg.dcfclk_mhz = v->level_dcfclk;
  in.clks_cfg.socclk_mhz = v->soc_clock_mhz;
  in.clks_cfg.refclk_mhz = dc->res_pool->ref_clocks.dchub_ref_clock_inKhz / 1000.0;

  dml_dlg_sys_params sys;
  memset(&sys, 0, sizeof(sys));
  sys.t_mclk_wm_us = v->dram_change_wm;
  sys.t_urg_wm_us = v->urgent_wm;
  sys.t_sr_wm_us = v->self_refresh_enter_exit_wm;
  sys.t_extra_us = v->urgent_extra_us;
  sys.mem_trip_us = 0;
  // Cycles divided by MHz give microseconds, so 100 cycles at 8 MHz would be 12.5. The deep sleep
  // clock is a divisor here and starts as zero in a cleared calculation, so
  // dcn_bw_calc_clocks_and_watermarks has to run first.
  sys.t_srx_delay_us = static_cast<double>(dc->dcn_ip->dcfclk_cstate_cycles) / v->deep_sleep_dcfclk;
  sys.deepsleep_dcfclk_mhz = v->deep_sleep_dcfclk;
  float read = 0, prefetch = 0;
  u32 flip_bytes = 0;
  // Sums all plane slots, not just the first plane_count ones. This relies on unused slots keeping
  // the zeros from the memset at the start of the validation.
  for (int i = 0; i < kDcnCalcPlanes; ++i) {
    read = read + v->plane_read_bw[i];
    prefetch = prefetch + v->prefetch_bw[i];
    flip_bytes = static_cast<u32>(dcn_bw_trunc_i32(static_cast<double>(flip_bytes) + v->ms_flip_bytes[i]));
  }
  // Immediate flips get what the return path has left after the larger of steady reads and
  // prefetch. With 30000 returned, 12000 read and 15000 prefetched, 15000 remain; a negative rest
  // becomes 0.
  const double flip_bw = v->return_bw - dcn_bw_max(read, prefetch);
  sys.total_flip_bw = flip_bw > 0 ? flip_bw : 0;
  sys.total_flip_bytes = flip_bytes;

  display_mode_lib* lib = &dc->dml;
  dml_rq_params rq;
  memset(&rq, 0, sizeof(rq));
  // The request parameters come first because their luma and chroma parts, rq.dlg_l and rq.dlg_c,
  // are inputs to the deadline calculation. The library used is dc->dml, whose values come from
  // dcn_bw_sync_calcs_and_dml.
  dml1_rq_dlg_get_rq_params(lib, &rq, in.pipe.src);
  dml1_extract_rq_regs(lib, &pipe->rq_regs, rq);
  dml1_rq_dlg_get_dlg_params(lib, &pipe->dlg_regs, &pipe->ttu_regs, rq.dlg_l, rq.dlg_c, sys, in, true, true,
                             v->page_tables_on == dcn_bw_yes, plane->flip_immediate);
}

// Returns whether the state fits. On the full path it also writes clocks, watermarks and register
// images into the context and may split or join pipes; with fast_validate it stops after the level
// and read bandwidth are known. The calculation variables in the context are rewritten on both
// paths.
bool dcn_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  if (!dc->res_pool || !dc->dcn_soc || !dc->dcn_ip || !dc->ctx) {
    // Only the DCN 1.0 pool installs this validation, and it brings the
    // records; without them there is nothing to compute from.
    static bool reported = false;
    if (!reported) {
      reported = true;
      DRM_ERROR("DC: DCN 1.0 bandwidth validation without its calculation records; the state is not validated\n");
    }
    return false;
  }
  dc_debug_options& dbg = dc->debug;
  const resource_pool* pool = dc->res_pool;
  const bool profiling = dbg.bw_validation_profiling;
  s64 t0 = 0, t_voltage = 0, t_clocks = 0, t_pipes = 0;
  if (profiling) {
    t0 = ktime_get_raw_ns();
    ++dbg.dcn10_profile.validations;
  }
  const s64 start = ktime_get_raw_ns();

  // Has to come before fill_soc_and_ip, which copies the overridden record into the variables.
  // Both calls open and close their own FPU section, so they sit ahead of the one opened below.
  if (dcn_bw_apply_registry_override(dc)) dcn_bw_sync_calcs_and_dml(dc);

  dcn_calc_vars* v = &context->dcn_bw_vars;
  memset(v, 0, sizeof(*v));
  dc_fpu_begin("dcn_validate_bandwidth", __LINE__);

  fill_soc_and_ip(dc, v);
  v->taps_source = dcn_bw_override;
  v->independent_hv_ratio = dcn_bw_yes;

  const u32 pipes = pool_pipes(pool);
  int k = 0;
  // This loop, the ratio check and the pipe loop of the full path use the same skip condition,
  // which is what ties index k to one plane throughout. A change to the condition in one of them
  // must be made in the others too.
  for (u32 i = 0; i < pipes && k < kDcnCalcPlanes; ++i) {
    const pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (!pipe->stream || same_plane_above(pipe)) continue;
    fill_plane_inputs(dc, v, pipe, k);
    ++k;
  }
  v->plane_count = k;
  // Needs the sizes of all planes and produces the ratios, so check_unit_ratios cannot be folded
  // into the loop above.
  dcn_bw_calc_scaling_and_taps(v);
  k = 0;
  for (u32 i = 0; i < pipes && k < kDcnCalcPlanes; ++i) {
    const pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (!pipe->stream || same_plane_above(pipe)) continue;
    check_unit_ratios(v, pipe, k);
    ++k;
  }

  // State 0's clock limits.
  bool small = false;
  // Looks at the pipes' planes directly, without regard to streams or splits. One plane with a
  // source or destination side of 16 or less is enough to set the flag for the whole state.
  for (u32 i = 0; i < MAX_PIPES && i < 6; ++i) {
    const dc_plane_state* plane = context->res_ctx.pipe_ctx[i].plane_state;
    if (plane && (small_rect(plane->src_rect) || small_rect(plane->dst_rect))) small = true;
  }
  const bool one_stream_limit = context->stream_count == 1 && dbg.single_stream_dppclk_limit;
  // Level 0 is the one state whose limits are tuned. With a small plane its display clock limit is
  // set to its DPP clock limit, and the policy and single-stream adjustments are skipped.
  if (small) {
    v->state_dispclk_limit[0] = v->state_dppclk_limit[0];
  } else {
    // Policy 1 applies this cap for any number of streams, policy 2 from two streams on.
    if (dbg.level0_dispclk_policy == 1 || (dbg.level0_dispclk_policy == 2 && context->stream_count >= 2))
      v->state_dispclk_limit[0] = v->state_dppclk_limit[0];
    if (one_stream_limit && context->streams[0]) {
      // The division is done in integers, so 1485000 gives 148 and not 148.5. The limit is only
      // ever lowered by this: the smaller of the table value and the pixel clock is kept.
      const float mhz = static_cast<float>(context->streams[0]->timing.pix_clk_100hz / 10000);
      v->state_dppclk_limit[0] = v->state_dppclk_limit[0] < mhz ? v->state_dppclk_limit[0] : mhz;
    }
  }

  dcn_bw_calc_mode_support(v);
  // The lowered DPP limit may itself be what ruled out level 0. The table value is therefore put
  // back and the search repeated before a higher voltage is accepted.
  if (v->chosen_level != 0 && one_stream_limit) {
    v->state_dppclk_limit[0] = dc->dcn_soc->dppclk_limit_level0;
    dcn_bw_calc_mode_support(v);
  }
  // The level 0 self-refresh times are tried after level 0 has been chosen, and mode support is
  // calculated again with them, since the times feed into it and the outcome may differ. They go
  // into the variables and the context's library copy, not into dc->dcn_soc.
  if (v->chosen_level == 0 && (dbg.level0_sr_exit_override_ns || dbg.level0_sr_enter_exit_override_ns)) {
    if (dbg.level0_sr_exit_override_ns)
      v->self_refresh_exit_us = static_cast<float>(dbg.level0_sr_exit_override_ns) / 1000;
    if (dbg.level0_sr_enter_exit_override_ns)
      v->self_refresh_enter_exit_us = static_cast<float>(dbg.level0_sr_enter_exit_override_ns) / 1000;
    context->bw_ctx.dml.soc.sr_exit_time_us = v->self_refresh_exit_us;
    context->bw_ctx.dml.soc.sr_enter_plus_exit_time_us = v->self_refresh_enter_exit_us;
    dcn_bw_calc_mode_support(v);
  }

  dcn_bw_calc_display_pipe_configuration(v);
  v->total_read_bw = 0;
  for (int p = 0; p < v->plane_count; ++p) {
    // Width fetched per DPP: a 3840 wide horizontal scan over two DPPs gives 1920. The per-plane
    // DPP count comes from the configuration step just above, so the order matters.
    v->swath_width[p] =
        (v->scan_direction[p] == dcn_bw_hor ? v->viewport_width[p] : v->viewport_height[p]) / v->dpps[p];
    switch (v->pixel_format_code[p]) {
      case dcn_bw_rgb_sub_64: v->final_bytes_per_pixel_y[p] = 8; v->final_bytes_per_pixel_c[p] = 0; break;
      case dcn_bw_rgb_sub_32: v->final_bytes_per_pixel_y[p] = 4; v->final_bytes_per_pixel_c[p] = 0; break;
      case dcn_bw_rgb_sub_16: v->final_bytes_per_pixel_y[p] = 2; v->final_bytes_per_pixel_c[p] = 0; break;
      case dcn_bw_yuv420_sub_8: v->final_bytes_per_pixel_y[p] = 1; v->final_bytes_per_pixel_c[p] = 2; break;
      // The remaining case is 10-bit 4:2:0. Its fractions are rounded up below, to 2 bytes for
      // luma and, in steps of 2, to 4 for chroma.
      default: v->final_bytes_per_pixel_y[p] = 1.3333334f; v->final_bytes_per_pixel_c[p] = 2.6666667f; break;
    }
    // Line time in microseconds, which makes the bandwidths bytes per microsecond. At 2200 pixels
    // per line and 148.5 MHz, an unscaled 1920 wide 32-bit plane reads 1920 * 4 / 14.81, about
    // 518.
    const float lt = v->htotal[p] / v->pixel_clock_mhz[p];
    v->read_bw_y[p] = v->swath_width[p] * v->dpps[p] *
                      static_cast<float>(dcn_bw_ceil_to_granularity(v->final_bytes_per_pixel_y[p], 1)) / lt *
                      v->v_scale[p];
    // Chroma has half the width and half the lines, hence the two divisions by 2. For 8-bit 4:2:0
    // at the same 1920 wide timing, luma comes to 129.6 and chroma to 64.8. RGB formats add 0.
    v->read_bw_c[p] = v->swath_width[p] * v->dpps[p] / 2 *
                      static_cast<float>(dcn_bw_ceil_to_granularity(v->final_bytes_per_pixel_c[p], 2)) / lt *
                      v->v_scale[p] / 2;
    v->total_read_bw = v->total_read_bw + v->read_bw_y[p] + v->read_bw_c[p];
  }
  if (profiling) t_voltage = ktime_get_raw_ns();

  bool full_ran = false;
  // Level 5 stands for no usable level. The full calculation is skipped for it, which also keeps
  // it from indexing the five-entry limit table further down.
  if (v->chosen_level == 5) {
    if (profiling) ++dbg.dcn10_profile.failed_validations;
  } else if (fast_validate) {
    if (profiling) ++dbg.dcn10_profile.quick_validations;
  } else {
    if (profiling) ++dbg.dcn10_profile.full_validations;
    full_ran = true;
    const dcn_soc_bounding_box* soc = dc->dcn_soc;
    float bw_limit;
    // Picks the first bandwidth step strictly above the need. With steps of 20, 30, 35 and 40, a
    // need of 28 takes 30, while a need of exactly 30 takes 35. Beyond the third step the highest
    // is used without a further test.
    if (soc->fabric_and_dram_bandwidth_vmin0p65 > v->total_bandwidth_gbps)
      bw_limit = soc->fabric_and_dram_bandwidth_vmin0p65;
    else if (soc->fabric_and_dram_bandwidth_vmid0p72 > v->total_bandwidth_gbps)
      bw_limit = soc->fabric_and_dram_bandwidth_vmid0p72;
    else if (soc->fabric_and_dram_bandwidth_vnom0p8 > v->total_bandwidth_gbps)
      bw_limit = soc->fabric_and_dram_bandwidth_vnom0p8;
    else
      bw_limit = soc->fabric_and_dram_bandwidth_vmax0p9;
    if (v->level_bandwidth > bw_limit && dbg.use_level_bandwidth) bw_limit = v->level_bandwidth;

    dcn_bw_calc_display_pipe_configuration(v);
    dcn_bw_calc_clocks_and_watermarks(v);

    dcn_watermark_set& wm = context->bw_ctx.bw.dcn.watermarks;
    memset(&wm.a, 0, sizeof(wm.a));
    // The calculation works in microseconds and the watermark set in nanoseconds, so 4.0 becomes
    // 4000. All four sets get the same values, which makes the choice of set irrelevant to the
    // hardware's thresholds.
    wm.a.pte_meta_urgent_ns = dml_to_u32(v->pte_meta_urgent_wm * 1000.0);
    wm.a.urgent_ns = dml_to_u32(v->urgent_wm * 1000.0);
    wm.a.cstate_exit_ns = dml_to_u32(v->self_refresh_exit_wm * 1000.0);
    wm.a.cstate_enter_plus_exit_ns = dml_to_u32(v->self_refresh_enter_exit_wm * 1000.0);
    wm.a.pstate_change_ns = dml_to_u32(v->dram_change_wm * 1000.0);
    wm.b = wm.a;
    wm.c = wm.a;
    wm.d = wm.a;

    dc_clocks& clk = context->bw_ctx.bw.dcn.clk;
    // Turns bandwidth back into a fabric clock, the reverse of dcn_bw_update_from_pplib: 25.6 at
    // the lowest step gives 25.6 * 1000000 / 32 = 800000 kHz. The lowest step was computed with a
    // fixed 32 bytes, the others with 16 per channel, so the divisor must follow the step. Exact
    // comparison holds because bw_limit was copied from that field.
    if (bw_limit == soc->fabric_and_dram_bandwidth_vmin0p65)
      clk.fclk_khz = dcn_bw_trunc_i32(static_cast<double>(bw_limit) * 1000000 / 32);
    else
      clk.fclk_khz = dcn_bw_trunc_i32(static_cast<double>(bw_limit) * 1000000 / (v->dram_channels * 16));
    clk.dcfclk_deep_sleep_khz = dcn_bw_trunc_i32(static_cast<double>(v->deep_sleep_dcfclk) * 1000);
    clk.dcfclk_khz = dcn_bw_trunc_i32(static_cast<double>(v->level_dcfclk) * 1000);
    clk.dispclk_khz = dcn_bw_trunc_i32(static_cast<double>(v->dispclk_mhz) * 1000);
    // The forced maximum is applied first and the minimum after it, and the DPP clock is derived
    // from the result. Moving the DPP line up would break the ratio between the two clocks.
    if (dbg.force_max_dispclk)
      clk.dispclk_khz = dcn_bw_trunc_i32(static_cast<double>(soc->dispclk_limit_level3) * 1000);
    if (clk.dispclk_khz < static_cast<int>(dbg.min_dispclk_khz)) clk.dispclk_khz = static_cast<int>(dbg.min_dispclk_khz);
    // A ratio of 0 means there is nothing to divide by, so both clocks are equal. With a ratio of
    // 2, 1200000 kHz gives 600000.
    clk.dppclk_khz = v->clock_ratio > 0 ? clk.dispclk_khz / v->clock_ratio : clk.dispclk_khz;
    clk.phyclk_khz = dcn_bw_trunc_i32(v->state_phyclk_limit[v->chosen_level]);
    // The fifth entry repeats level 3 because chosen_level can be 4 here, in line with
    // fill_soc_and_ip, where states past the fourth repeat level 3 too.
    const float dpp_limits[5] = {soc->dppclk_limit_level0, soc->dppclk_limit_level1, soc->dppclk_limit_level2,
                                 soc->dppclk_limit_level3, soc->dppclk_limit_level3};
    clk.max_supported_dppclk_khz = dcn_bw_trunc_i32(static_cast<double>(dpp_limits[v->chosen_level]) * 1000);
    if (profiling) t_clocks = ktime_get_raw_ns();

    k = 0;
    for (u32 i = 0; i < pipes && k < kDcnCalcPlanes; ++i) {
      pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
      if (!pipe->stream || same_plane_above(pipe)) continue;
      // Runs for a stream without a plane as well, so its pipe has valid vertical positions.
      // Splitting, joining and the register images need a plane.
      deadline_params(v, pipe, k);
      if (pipe->plane_state) {
        pipe->plane_state->update_flags.bits.full_update = 1;
        place_plane(dc, context, v, pipe, k);
      }
      ++k;
    }
    if (profiling) t_pipes = ktime_get_raw_ns();
  }

  // Level 0 may have been calculated with the debug self-refresh times. The context's library copy
  // gets the normal ones back, so they do not outlast this validation.
  if (v->chosen_level == 0) {
    context->bw_ctx.dml.soc.sr_exit_time_us = dc->dcn_soc->sr_exit_time;
    context->bw_ctx.dml.soc.sr_enter_plus_exit_time_us = dc->dcn_soc->sr_enter_plus_exit_time;
  }

  // From bytes per microsecond to the unit of the bandwidth steps: 518.4 becomes 0.5184. The cap
  // is a fraction of the highest step, for instance 0.75 * 38.4 = 28.8, independent of the chosen
  // level.
  const float consumed = v->total_read_bw / 1000;
  const float limit = dc->dcn_soc->max_bandwidth_fraction * dc->dcn_soc->fabric_and_dram_bandwidth_vmax0p9;
  dc_fpu_end("dcn_validate_bandwidth", __LINE__);

  const s64 end = ktime_get_raw_ns();
  if (dbg.log_validation_duration)
    drm_print_debug(4, "%s duration: %lld ticks\n", "dcn_validate_bandwidth", static_cast<long long>(end - start));
  if (profiling) {
    dbg.dcn10_profile.total_ticks += static_cast<u64>(end - t0);
    dbg.dcn10_profile.voltage_ticks += static_cast<u64>(t_voltage - t0);
    // The clock and pipe timestamps are taken on the full path alone. On the others they are still
    // 0, and the differences would wrap to huge unsigned values.
    if (full_ran) {
      dbg.dcn10_profile.clock_wm_ticks += static_cast<u64>(t_clocks - t_voltage);
      dbg.dcn10_profile.pipe_ticks += static_cast<u64>(t_pipes - t_clocks);
    }
  }

  const hw_asic_id& id = dc->ctx->asic_id;
  const u32 max_level = dcn_bw_max_voltage_level_for_asic(id.chip_family, id.hw_internal_rev, id.pci_revision_id);
  // Both conditions apply to the fast and the full path. A failed search needs no test of its own:
  // its level 5 is above both possible maxima, 0 and 4.
  return limit > consumed && static_cast<u32>(v->chosen_level) <= max_level;
}

// Replaces the built-in bandwidth steps and DCFCLK levels with those from power management. The
// two halves are independent: a rejected table leaves its old values in place and does not stop
// the other. None of the fields written here are among those dcn_bw_sync_calcs_and_dml copies.
void dcn_bw_update_from_pplib(dc* dc) {
  dcn_soc_bounding_box* soc = dc->dcn_soc;
  dm_pp_clock_levels_with_voltage fclks;
  dm_pp_clock_levels_with_voltage dcfclks;
  memset(&fclks, 0, sizeof(fclks));
  memset(&dcfclks, 0, sizeof(dcfclks));

  // The query stays outside the FPU section, as does the one for DCFCLK further down. Kernel FPU
  // sections normally run with preemption off, so calls into other subsystems do not belong
  // inside.
  bool ok = dm_pp_get_clock_levels_by_type_with_voltage(dc->ctx, DM_PP_CLOCK_TYPE_FCLK, &fclks);
  dc_fpu_begin("dcn_bw_update_from_pplib", __LINE__);
  u32 n = fclks.num_levels;
  // The count is checked before it is used as a loop bound over the fixed-size table. One zero
  // clock rejects the whole table, since a zero bandwidth step would make the later level choice
  // meaningless.
  if (ok && n >= 1 && n <= DM_PP_MAX_CLOCK_LEVELS) {
    for (u32 i = 0; i < n; ++i)
      if (fclks.data[i].clocks_in_khz == 0) ok = false;
  } else {
    ok = false;
  }
  if (ok) {
    const float ch16 = static_cast<float>(soc->number_of_channels) * 16;
    auto mhz = [&](u32 i) { return static_cast<float>(fclks.data[i].clocks_in_khz) / 1000; };
    // Picks the lowest and the three highest levels. With 4 levels these are 0, 1, 2, 3; with 3
    // they are 0, 0, 1, 2; with 2 they are 0, 0, 0, 1. The conditions also keep the unsigned
    // subtraction from wrapping on short tables.
    const u32 i1 = n > 2 ? n - 3 : 0;
    const u32 i2 = n >= 2 ? n - 2 : 0;
    // The lowest step assumes 32 bytes per clock whatever the channel count: 800 MHz gives 25.6.
    // The code that turns this step back into a clock divides by the same 32.
    soc->fabric_and_dram_bandwidth_vmin0p65 = mhz(0) * 32 / 1000;
    soc->fabric_and_dram_bandwidth_vmid0p72 = mhz(i1) * ch16 / 1000;
    soc->fabric_and_dram_bandwidth_vnom0p8 = mhz(i2) * ch16 / 1000;
    soc->fabric_and_dram_bandwidth_vmax0p9 = mhz(n - 1) * ch16 / 1000;
  } else {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn_bw_update_from_pplib", 1521);
  }
  dc_fpu_end("dcn_bw_update_from_pplib", 1525);

  ok = dm_pp_get_clock_levels_by_type_with_voltage(dc->ctx, DM_PP_CLOCK_TYPE_DCFCLK, &dcfclks);
  dc_fpu_begin("dcn_bw_update_from_pplib", 1530);
  n = dcfclks.num_levels;
  // At least three levels are required because n - 3 is used as an index. With 5 levels, entries
  // 0, 2, 3 and 4 are taken and entry 1 is passed over.
  if (ok && n > 2 && n <= DM_PP_MAX_CLOCK_LEVELS) {
    for (u32 i = 0; i < n; ++i)
      if (dcfclks.data[i].clocks_in_khz == 0) ok = false;
  } else {
    ok = false;
  }
  if (ok) {
    auto mhz = [&](u32 i) { return static_cast<float>(dcfclks.data[i].clocks_in_khz) / 1000; };
    soc->dcfclk_level0 = mhz(0);
    soc->dcfclk_level1 = mhz(n - 3);
    soc->dcfclk_level2 = mhz(n - 2);
    soc->dcfclk_level3 = mhz(n - 1);
  } else {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn_bw_update_from_pplib", 1541);
  }
  dc_fpu_end("dcn_bw_update_from_pplib", 1543);
}

// Tells power management over which clock ranges the watermark sets hold. It does nothing if the
// pool has no such interface or the callback is not set. The ranges live on the stack, so they
// exist just for the duration of the call.
void dcn_bw_notify_pplib_of_wm_ranges(dc* dc) {
  pp_smu_funcs* pp = dc->res_pool ? dc->res_pool->pp_smu : nullptr;
  if (!pp || !pp->v1.set_watermark_ranges) return;
  const dcn_soc_bounding_box* soc = dc->dcn_soc;

  dc_fpu_begin("dcn_bw_notify_pplib_of_wm_ranges", 1558);
  // Floating point is confined to these three conversions; the range sets are filled from the
  // integer results after the section is closed. A lowest step of 25.6 gives 800000 kHz, entered
  // as 800 MHz.
  const int min_fclk_khz = dcn_bw_trunc_i32(static_cast<double>(soc->fabric_and_dram_bandwidth_vmin0p65) * 1000000 / 32);
  const int min_dcfclk_khz = dcn_bw_trunc_i32(static_cast<double>(soc->dcfclk_level0) * 1000);
  const int socclk_khz = dcn_bw_trunc_i32(static_cast<double>(soc->soc_clock_mhz) * 1000);
  dc_fpu_end("dcn_bw_notify_pplib_of_wm_ranges", 1562);

  pp_smu_wm_range_sets ranges;
  memset(&ranges, 0, sizeof(ranges));
  ranges.num_reader_wm_sets = 4;
  ranges.num_writer_wm_sets = 4;
  // For readers the fill clock is DCFCLK and the drain clock the fabric clock; for writers the
  // fill clock is SOCCLK and the drain clock DCFCLK. Each range starts at the lowest clock of the
  // record and ends at 5000 MHz.
  pp_smu_wm_set_range& r0 = ranges.reader_wm_sets[0];
  r0.min_fill_clk_mhz = static_cast<u16>(min_dcfclk_khz / 1000);
  r0.max_fill_clk_mhz = 5000;
  r0.min_drain_clk_mhz = static_cast<u16>(min_fclk_khz / 1000);
  r0.max_drain_clk_mhz = 5000;
  r0.wm_inst = 0;
  pp_smu_wm_set_range& w0 = ranges.writer_wm_sets[0];
  w0.min_fill_clk_mhz = static_cast<u16>(socclk_khz / 1000);
  w0.max_fill_clk_mhz = 5000;
  w0.min_drain_clk_mhz = static_cast<u16>(min_dcfclk_khz / 1000);
  w0.max_drain_clk_mhz = 5000;
  w0.wm_inst = 0;
  // The debug mode replaces the lower bounds alone; the upper bounds and instance numbers stay as
  // set above.
  if (dc->debug.fixed_wm_ranges_mode == 1) {
    r0.min_fill_clk_mhz = 800;
    r0.min_drain_clk_mhz = 300;
    w0.min_fill_clk_mhz = 200;
    w0.min_drain_clk_mhz = 800;
  }
  for (u8 i = 1; i < 4; ++i) {
    ranges.reader_wm_sets[i] = w0;
    ranges.reader_wm_sets[i].wm_inst = i;
  }
  pp->v1.set_watermark_ranges(&pp->v1.pp_smu, &ranges);
}

// Copies in one direction, from the calculation records into dc->dml. The library does not follow
// later changes to the records by itself, so whoever alters a copied field has to call this again,
// as dcn_validate_bandwidth does after an override.
void dcn_bw_sync_calcs_and_dml(dc* dc) {
  const dcn_soc_bounding_box* s = dc->dcn_soc;
  const dcn_ip_params* i = dc->dcn_ip;
  dml_soc_bounding_box& soc = dc->dml.soc;
  dml_ip_params& ip = dc->dml.ip;
  dc_fpu_begin("dcn_bw_sync_calcs_and_dml", __LINE__);
  soc.sr_exit_time_us = s->sr_exit_time;
  soc.sr_enter_plus_exit_time_us = s->sr_enter_plus_exit_time;
  soc.urgent_latency_us = s->urgent_latency;
  soc.writeback_latency_us = s->write_back_latency;
  soc.ideal_dram_bw_after_urgent_percent = s->percent_of_ideal_drambw_received_after_urg_latency;
  soc.downspread_percent = s->downspread_percent;
  soc.dram_clock_change_latency_us = s->dram_clock_change_latency;
  soc.max_request_size_bytes = s->dml_only_value_a;
  soc.round_trip_ping_latency_dcfclk_cycles = static_cast<u32>(s->round_trip_cycles);
  soc.urgent_out_of_order_return_per_channel_bytes = static_cast<u32>(s->out_of_order_bytes_per_channel);
  soc.num_chans = static_cast<u32>(s->number_of_channels);
  soc.vmm_page_size_bytes = static_cast<u32>(s->dml_only_value_b);
  soc.return_bus_width_bytes = static_cast<u32>(s->return_bytes_per_clock);

  // Sizes held as floating-point values in the record lose their fraction here, so a size of 64.5
  // would arrive as 64. The yes/no codes are turned into booleans by comparing with dcn_bw_yes.
  ip.rob_buffer_size_kbytes = static_cast<u32>(dcn_bw_trunc_i32(i->rob_buffer_size_in_kbyte));
  ip.det_buffer_size_kbytes = static_cast<u32>(dcn_bw_trunc_i32(i->det_buffer_size_in_kbyte));
  ip.dpp_output_buffer_pixels = static_cast<u32>(dcn_bw_trunc_i32(i->dpp_output_buffer_pixels));
  ip.opp_output_buffer_lines = static_cast<u32>(dcn_bw_trunc_i32(i->opp_output_buffer_lines));
  ip.pixel_chunk_size_kbytes = static_cast<u32>(dcn_bw_trunc_i32(i->pixel_chunk_size_in_kbyte));
  ip.pte_enable = i->page_tables_on == dcn_bw_yes;
  ip.is_line_buffer_bpp_fixed = i->lb_depth_override == dcn_bw_yes;
  ip.pte_chunk_size_kbytes = static_cast<u32>(i->pte_chunk_kb);
  ip.meta_chunk_size_kbytes = static_cast<u32>(i->meta_chunk_kb);
  ip.writeback_chunk_size_kbytes = static_cast<u32>(i->writeback_chunk_kb);
  ip.line_buffer_size_bits = static_cast<u32>(i->line_buffer_bits);
  ip.max_line_buffer_lines = static_cast<u32>(i->line_buffer_max_lines);
  ip.line_buffer_fixed_bpp = static_cast<u32>(i->lb_bits_per_pixel_override);
  ip.writeback_luma_buffer_size_kbytes = static_cast<u32>(i->writeback_luma_kb);
  ip.writeback_chroma_buffer_size_kbytes = static_cast<u32>(i->writeback_chroma_kb);
  ip.max_num_dpp = static_cast<u32>(i->max_num_dpp);
  ip.max_num_wb = static_cast<u32>(i->max_num_writeback);
  ip.max_dchub_pscl_bw_pix_per_clk = static_cast<u32>(i->hub_to_scaler_pixels_per_clock);
  ip.max_pscl_lb_bw_pix_per_clk = static_cast<u32>(i->scaler_to_lb_pixels_per_clock);
  ip.max_lb_vscl_bw_pix_per_clk = static_cast<u32>(i->extra_throughput_limit_1);
  ip.max_vscl_hscl_bw_pix_per_clk = static_cast<u32>(i->extra_throughput_limit_2);
  ip.max_hscl_ratio = i->h_ratio_limit;
  ip.max_vscl_ratio = i->v_ratio_limit;
  ip.max_hscl_taps = static_cast<u32>(i->h_taps_limit);
  ip.max_vscl_taps = static_cast<u32>(i->v_taps_limit);
  ip.dispclk_ramp_margin_percent = i->dispclk_ramp_margin_percent;
  ip.underscan_factor = i->underscan_scale;
  ip.max_inter_dcn_tile_repeaters = static_cast<u32>(i->tile_repeaters);
  ip.dcfclk_cstate_latency = static_cast<double>(i->dcfclk_cstate_cycles);
  dc_fpu_end("dcn_bw_sync_calcs_and_dml", __LINE__);
}

namespace {

// Lowest level whose limit covers the clock (kHz); 4 above level 3.
u32 normalized_level(u32 clock_khz, const float limits_khz[4], int line) {
  // A clock of 0 asks for nothing and fits level 0, and a clock equal to a limit still fits it.
  // With limits of 400000 and 600000 for the first two levels, 500000 gives level 1. The line
  // argument is used just for the debug message.
  if (clock_khz == 0 || static_cast<float>(clock_khz) <= limits_khz[0]) return 0;
  for (u32 l = 1; l < 4; ++l)
    if (static_cast<float>(clock_khz) <= limits_khz[l]) return l;
  DRM_DEBUG_DRIVER("%s():%d\n", "dcn_find_normalized_clock_vdd_Level", line);
  return 4;
}

}  // namespace

// Finds the level each of the five requested clocks needs, takes the highest, and returns that
// level's DCFCLK in kHz. If the display clock fits level 0 but the PHY clock needs level 2, the
// result is the level 2 DCFCLK.
u32 dcn_find_dcfclk_suits_all(const dc* dc, const dc_clocks* clocks) {
  const dcn_soc_bounding_box* s = dc->dcn_soc;
  const float ch = static_cast<float>(s->number_of_channels) * 16;
  const float disp[4] = {s->dispclk_limit_level0 * 1000, s->dispclk_limit_level1 * 1000,
                         s->dispclk_limit_level2 * 1000, s->dispclk_limit_level3 * 1000};
  const float phy[4] = {s->phyclk_limit_level0 * 1000, s->phyclk_limit_level1 * 1000, s->phyclk_limit_level2 * 1000,
                        s->phyclk_limit_level3 * 1000};
  const float dpp[4] = {s->dppclk_limit_level0 * 1000, s->dppclk_limit_level1 * 1000, s->dppclk_limit_level2 * 1000,
                        s->dppclk_limit_level3 * 1000};
  const float dcf[4] = {s->dcfclk_level0 * 1000, s->dcfclk_level1 * 1000, s->dcfclk_level2 * 1000,
                        s->dcfclk_level3 * 1000};
  const float fclk[4] = {s->fabric_and_dram_bandwidth_vmin0p65 * 1000000 / ch,
                         s->fabric_and_dram_bandwidth_vmid0p72 * 1000000 / ch,
                         s->fabric_and_dram_bandwidth_vnom0p8 * 1000000 / ch,
                         s->fabric_and_dram_bandwidth_vmax0p9 * 1000000 / ch};
  // The requested clocks are signed. A negative one counts as 0; cast directly, it would become a
  // huge unsigned value and push the level past the table.
  auto khz = [](int v) { return v > 0 ? static_cast<u32>(v) : 0u; };
  u32 level = normalized_level(khz(clocks->dispclk_khz), disp, 1360);
  level = dcn_bw_max_uint(level, normalized_level(khz(clocks->phyclk_khz), phy, 1378));
  level = dcn_bw_max_uint(level, normalized_level(khz(clocks->dppclk_khz), dpp, 1396));
  level = dcn_bw_max_uint(level, normalized_level(khz(clocks->dcfclk_khz), dcf, 1431));
  level = dcn_bw_max_uint(level, normalized_level(khz(clocks->fclk_khz), fclk, 1413));
  const float dcfclk[4] = {s->dcfclk_level0, s->dcfclk_level1, s->dcfclk_level2, s->dcfclk_level3};
  // A request above the level 3 limit is logged and answered with the level 3 DCFCLK. The caller
  // gets no error, and the clamp keeps the index inside the four entries.
  if (level >= 4) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dcn_find_dcfclk_suits_all", 1453);
    level = 3;
  }
  return static_cast<u32>(dcn_bw_trunc_i32(static_cast<double>(dcfclk[level]) * 1000));
}

}  // namespace orv
