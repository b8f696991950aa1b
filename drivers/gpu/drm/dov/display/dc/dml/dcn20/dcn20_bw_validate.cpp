// DCN 2.0 bandwidth validation: a validation state described to the mode
// library as one pipe record per pipe with a stream, the writeback fields
// and arbitration, the pipe-split decision after mode support, and for a
// full validation the watermark sets, the clocks and the per-pipe deadline
// and request register images.  Floating-point file: everything here runs
// inside an FPU section (dcn20_validate_bandwidth opens it).
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

constexpr u32 kDramClockChangeUnsupported = 3;
constexpr u32 kPrefetchModeNoSelfRefresh = 2;

// The clamp keeps loops over the pool inside the MAX_PIPES-sized arrays such as split and
// pipe_split_from, whatever count the pool reports.
u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// Highest state row the state's box may name (the row after the last is
// read as well).
u32 last_state(const display_mode_lib* lib) {
  return lib->soc.num_states < DML_MAX_STATES - 1 ? lib->soc.num_states : DML_MAX_STATES - 1;
}

// The raw value carries 32 fraction bits, so dividing by 2^32 gives the real number: a raw value
// of 6442450944 becomes 1.5.
double fixpt_to_double(fixed31_32 v) { return static_cast<double>(v.value) / 4294967296.0; }

// A null top_pipe gives false. Two pipes without a surface that are linked top to bottom compare
// equal, since both plane pointers are null.
bool same_plane_above(const pipe_ctx* pipe) {
  return pipe->top_pipe && pipe->top_pipe->plane_state == pipe->plane_state;
}
bool same_plane_below(const pipe_ctx* pipe) {
  return pipe->bottom_pipe && pipe->bottom_pipe->plane_state == pipe->plane_state;
}

// Bits per colour component. An undefined or unlisted depth counts as 8, so the output bpp
// computed from it is never zero.
u32 output_bpc(dc_color_depth depth) {
  switch (depth) {
    case COLOR_DEPTH_666: return 6;
    case COLOR_DEPTH_888: return 8;
    case COLOR_DEPTH_101010: return 10;
    case COLOR_DEPTH_121212: return 12;
    case COLOR_DEPTH_141414: return 14;
    case COLOR_DEPTH_161616: return 16;
    case COLOR_DEPTH_999: return 9;
    case COLOR_DEPTH_111111: return 11;
    default: return 8;
  }
}

dml_source_format source_format_of(surface_pixel_format format) {
  switch (format) {
    case SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS: return DML_SRC_444_8;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB1555:
    case SURFACE_PIXEL_FORMAT_GRPH_RGB565: return DML_SRC_444_16;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB8888:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR8888:
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS: return DML_SRC_444_32;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F: return DML_SRC_444_64;
    case SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA: return DML_SRC_RGBE_ALPHA;
    case SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB:
    case SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR: return DML_SRC_420_8;
    case SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR:
    case SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB: return DML_SRC_420_10;
    default: return DML_SRC_444_32;  // 12 to 16 and the packed video formats
  }
}

// Lists the swizzle modes that may be handed to the mode library by number. For a mode outside the
// list fill_plane_fields warns and leaves sw_mode as the cleared record had it.
bool sw_mode_supported(swizzle_mode_values sw) {
  switch (sw) {
    case DC_SW_LINEAR: case DC_SW_4KB_S: case DC_SW_4KB_D: case DC_SW_64KB_S: case DC_SW_64KB_D:
    case DC_SW_VAR_S: case DC_SW_VAR_D: case DC_SW_64KB_S_T: case DC_SW_64KB_D_T: case DC_SW_4KB_S_X:
    case DC_SW_4KB_D_X: case DC_SW_64KB_S_X: case DC_SW_64KB_D_X: case DC_SW_64KB_R_X: case DC_SW_VAR_S_X:
    case DC_SW_VAR_D_X: case DC_SW_VAR_R_X:
      return true;
    default:
      return false;
  }
}

// Whether the planes of all streams start their vertical blanks together.
bool planes_synchronized(const dc* dc, const resource_context* res_ctx, u32 pipe_count) {
  // Each stream is compared with the first one found, not with every other stream. Pipes that
  // share the first stream are skipped, so a single-stream state returns true even when
  // disable_timing_sync is set.
  const pipe_ctx* ref = nullptr;
  for (u32 i = 0; i < pipe_count; ++i) {
    const pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream) continue;
    if (!ref) {
      ref = pipe;
      continue;
    }
    if (pipe->stream == ref->stream) continue;
    if (dc->debug.disable_timing_sync ||
        (!resource_are_streams_timing_synchronizable(ref->stream, pipe->stream) &&
         !resource_are_vblanks_synchronizable(ref->stream, pipe->stream)))
      return false;
  }
  return true;
}

// Pipes that work on the same picture must carry the same group number so that the library treats
// them as one split plane. An unsplit pipe, or the first pipe of a chain, gets its own index.
u32 hsplit_group(const pipe_ctx* pipe) {
  u32 grp = pipe->pipe_idx;
  if (same_plane_above(pipe)) {
    const pipe_ctx* first = pipe->top_pipe;
    int climbs = 0;
    // Counts how far the pipe sits below the top of its plane. With pipes 0, 1, 2 and 3 stacked on
    // one plane, pipe 1 has no climbs and takes group 0, pipe 2 has one and takes group 2, and
    // pipe 3 has two and takes group 2 from the pipe above it.
    while (first->top_pipe && first->top_pipe->plane_state == pipe->plane_state) {
      first = first->top_pipe;
      ++climbs;
    }
    // Four pipes on one plane make two groups of two.
    if (climbs == 0) grp = pipe->top_pipe->pipe_idx;
    else if (climbs == 1) grp = pipe->pipe_idx;
    else if (climbs == 2) grp = pipe->top_pipe->pipe_idx;
  } else if (pipe->prev_odm_pipe) {
    // Every follower in an ODM chain takes the index of the chain's head, so a four-pipe chain
    // forms one group, unlike four pipes stacked on a plane.
    const pipe_ctx* first = pipe->prev_odm_pipe;
    while (first->prev_odm_pipe) first = first->prev_odm_pipe;
    grp = first->pipe_idx;
  }
  return grp;
}

// Fills the part of a record that depends on the stream alone. It has to run before the plane
// part, which reads dst.odm_combine and overwrites some defaults set here, such as dcc and, for a
// substitute plane, the vtotal range.
void fill_stream_fields(dc* dc, const resource_pool* pool, const pipe_ctx* pipe, bool synchronized,
                        dml_pipe_params* rec) {
  const dc_stream_state* stream = pipe->stream;
  const dc_crtc_timing& timing = stream->timing;
  const u32 v_total = timing.v_total;
  dml_pipe_src_params& src = rec->pipe.src;
  dml_pipe_dest_params& dst = rec->pipe.dest;
  dml_output_params& dout = rec->dout;

  rec->clks_cfg.refclk_mhz = pool->ref_clocks.dchub_ref_clock_inKhz / 1000.0;
  dout.dsc_enable = timing.flags.DSC;
  dout.dsc_slices = timing.dsc_cfg.num_slices_h;
  if (stream->use_dynamic_meta) {
    // Half of the blank lines are granted for the metadata: with v_total 1125, 1080 active lines
    // and no borders, 45 / 2 gives 22 lines.
    src.dynamic_metadata_enable = true;
    src.dynamic_metadata_lines_before_active =
        (v_total - timing.v_addressable - timing.v_border_top - timing.v_border_bottom) / 2;
    src.dynamic_metadata_xmit_bytes = dc_is_dp_signal(stream->signal) ? 36 : 32;
  }
  src.dcc = false;
  src.dcc_rate = 1;
  dst.synchronized_vblank_all_planes = synchronized;
  // Blank positions are counted from the start of the line or frame that contains them. For
  // h_total 2200, a front porch of 88 and 1920 active pixels without borders, blanking starts at
  // 2112 and ends at 192.
  dst.hblank_start = timing.h_total - timing.h_front_porch;
  dst.hblank_end = dst.hblank_start - timing.h_addressable - timing.h_border_left - timing.h_border_right;
  dst.vblank_start = v_total - timing.v_front_porch;
  dst.vblank_end = dst.vblank_start - timing.v_addressable - timing.v_border_top - timing.v_border_bottom;
  dst.htotal = timing.h_total;
  dst.vtotal = v_total;
  dst.hactive = timing.h_addressable + timing.h_border_left + timing.h_border_right;
  dst.vactive = timing.v_addressable + timing.v_border_top + timing.v_border_bottom;
  dst.interlaced = timing.flags.INTERLACE;
  // The timing clock is in units of 100 Hz, so 1485000 becomes 148.5 MHz. Hardware frame packing
  // sends two views per frame and therefore doubles the rate.
  dst.pixel_rate_mhz = timing.pix_clk_100hz / 10000.0;
  if (timing.timing_3d_format == TIMING_3D_FORMAT_HW_FRAME_PACKING) dst.pixel_rate_mhz *= 2;
  dst.otg_inst = pipe->stream_res.tg ? static_cast<u8>(pipe->stream_res.tg->inst) : 0;
  dout.dp_lanes = 4;
  dout.is_virtual = 0;
  dst.vtotal_min = stream->adjust.v_total_min;
  dst.vtotal_max = stream->adjust.v_total_max;
  // The helper's result counts the additional pipes in the chain: 1 means two pipes combined and 3
  // means four. The codes 1 and 2 written here are what the recout and viewport code later scales
  // by 2 and 4. Any other count is described as no combine.
  const int odm_pipes = resource_count_odm_pipes(pipe);
  dst.odm_combine = odm_pipes == 1 ? 1 : odm_pipes == 3 ? 2 : 0;
  src.hsplit_grp = hsplit_group(pipe);

  switch (stream->signal) {
    case SIGNAL_TYPE_DISPLAY_PORT_MST:
    case SIGNAL_TYPE_DISPLAY_PORT: dout.output_type = DML_OUTPUT_DP; break;
    case SIGNAL_TYPE_EDP: dout.output_type = DML_OUTPUT_EDP; break;
    case SIGNAL_TYPE_HDMI_TYPE_A:
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK: dout.output_type = DML_OUTPUT_HDMI; break;
    default:
      // A virtual output: described as a four-lane DisplayPort.
      dout.is_virtual = 1;
      dout.output_type = DML_OUTPUT_DP;
      dout.dp_lanes = 4;
      break;
  }

  // The output bpp follows from the component depth and the encoding. At 8 bits per component,
  // 4:4:4 gives 24, 4:2:2 gives 16 and 4:2:0 gives 12.
  const u32 bpc = output_bpc(timing.display_color_depth);
  switch (timing.pixel_encoding) {
    case PIXEL_ENCODING_YCBCR422:
      // With DSC, 4:2:2 is described as native unless the DSC configuration asks for the simple
      // form. Without DSC it is described as simple.
      dout.output_format = timing.flags.DSC && !timing.dsc_cfg.ycbcr422_simple ? DML_OUTPUT_N422 : DML_OUTPUT_S422;
      dout.output_bpp = bpc * 2;
      break;
    case PIXEL_ENCODING_YCBCR420:
      dout.output_format = DML_OUTPUT_420;
      dout.output_bpp = (bpc * 3.0) / 2;
      break;
    default:
      dout.output_format = DML_OUTPUT_444;
      dout.output_bpp = bpc * 3;
      break;
  }
  // Must come after the encoding switch, because the compressed rate replaces the one derived from
  // the depth. The field counts sixteenths of a bit, so 128 means 8 bits per pixel.
  if (timing.flags.DSC) dout.output_bpp = timing.dsc_cfg.bits_per_pixel / 16.0;
  dout.dsc_input_bpc = 12;
  // The check structure starts zeroed and is filled from the stream's audio modes. The division
  // turns the highest sample rate from Hz into kHz.
  audio_check audio{};
  get_audio_check(&stream->audio_info, &audio);
  dout.max_audio_sample_rate = audio.max_audiosample_rate / 1000;

  const dc_plane_state* plane = pipe->plane_state;
  // A progressive video plane is described without cursors. Every other pipe, including one with
  // no plane, is charged the full cursor count of the IP, so cursor bandwidth is reserved even if
  // no cursor is shown.
  src.num_cursors = plane && plane->address.type == PLN_ADDR_TYPE_VIDEO_PROGRESSIVE ? 0 : dc->dml.ip.number_of_cursors;
  src.cur0_src_width = 256;
  src.cur0_bpp = 1;  // 32 bits per pixel
}

// Fills the part of a record that comes from the surface and the scaler. The caller guarantees a
// plane_state, and fill_stream_fields must already have set odm_combine and hsplit_grp in the same
// record.
void fill_plane_fields(const dc* dc, const pipe_ctx* pipe, dml_pipe_params* rec) {
  const dc_plane_state* plane = pipe->plane_state;
  const scaler_data& scl = pipe->plane_res.scl_data;
  dml_pipe_src_params& src = rec->pipe.src;
  dml_pipe_dest_params& dst = rec->pipe.dest;
  dml_scaler_ratio_depth& ratio = rec->pipe.scale_ratio_depth;
  dml_scaler_taps& taps = rec->pipe.scale_taps;

  src.immediate_flip = plane->flip_immediate;
  // A plane counts as split when it shares its surface with a pipe above or below, or when the
  // stream is ODM combined. The exception follows: with side-by-side or top-and-bottom stereo the
  // pipes carry different views, so each is described as unsplit and in its own group.
  src.is_hsplit = same_plane_below(pipe) || same_plane_above(pipe) || dst.odm_combine != 0;
  if (plane->stereo_format == PLANE_STEREO_FORMAT_SIDE_BY_SIDE ||
      plane->stereo_format == PLANE_STEREO_FORMAT_TOP_AND_BOTTOM) {
    src.is_hsplit = false;
    src.hsplit_grp = pipe->pipe_idx;
  }
  // A quarter-turn rotation makes the surface scan vertical. A half turn keeps it horizontal and
  // is described like no rotation.
  src.source_scan = plane->rotation == ROTATION_ANGLE_90 || plane->rotation == ROTATION_ANGLE_270 ? 1 : 0;
  src.viewport_y_y = scl.viewport.y;
  src.viewport_width = scl.viewport.width;
  src.viewport_height = scl.viewport.height;
  src.viewport_y_c = scl.viewport_c.y;
  src.viewport_width_c = scl.viewport_c.width;
  src.viewport_height_c = scl.viewport_c.height;
  src.viewport_width_max = plane->src_rect.width;
  src.viewport_height_max = plane->src_rect.height;
  src.surface_width_y = plane->plane_size.surface_size.width;
  src.surface_height_y = plane->plane_size.surface_size.height;
  src.surface_width_c = plane->plane_size.chroma_size.width;
  src.surface_height_c = plane->plane_size.chroma_size.height;
  src.data_pitch = plane->plane_size.surface_pitch;
  src.meta_pitch = plane->dcc.meta_pitch;
  // This test relies on the order of the surface_pixel_format enumeration: formats from RGBE_ALPHA
  // onward have a second plane pitch to report. For earlier formats the chroma pitches stay at
  // zero from the cleared record.
  if (plane->format >= SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA) {
    src.data_pitch_c = plane->plane_size.chroma_pitch;
    src.meta_pitch_c = plane->dcc.meta_pitch_c;
  }
  src.dcc = plane->dcc.enable;
  dst.recout_width = scl.recout.width;
  dst.recout_height = scl.recout.height;
  dst.full_recout_height = scl.recout.height;
  // The full width is that of the whole plane, not of this pipe's share. ODM slices are taken as
  // equal, so a 960-pixel slice of a two-pipe combine gives 1920.
  if (dst.odm_combine == 1) {
    dst.full_recout_width = scl.recout.width * 2;
  } else if (dst.odm_combine == 2) {
    dst.full_recout_width = scl.recout.width * 4;
  } else {
    // Shares of a plane split between stacked pipes can differ in width, so they are added up. The
    // two walks go down and up from this pipe, which makes each pipe of the group arrive at the
    // same sum wherever it sits.
    u32 width = scl.recout.width;
    for (const pipe_ctx* p = pipe; same_plane_below(p); p = p->bottom_pipe)
      width += p->bottom_pipe->plane_res.scl_data.recout.width;
    for (const pipe_ctx* p = pipe; same_plane_above(p); p = p->top_pipe)
      width += p->top_pipe->plane_res.scl_data.recout.width;
    dst.full_recout_width = width;
  }

  ratio.lb_depth = 4;  // 48 bits per pixel
  ratio.hscl_ratio = fixpt_to_double(scl.ratios.horz);
  ratio.vscl_ratio = fixpt_to_double(scl.ratios.vert);
  ratio.hscl_ratio_c = fixpt_to_double(scl.ratios.horz_c);
  ratio.vscl_ratio_c = fixpt_to_double(scl.ratios.vert_c);
  // The ratios are compared as raw fixed-point values, so the test is exact. All four must be one
  // before the scaler can be described as off, and always_scale can still keep it on.
  const bool unscaled = scl.ratios.horz.value == dc_fixpt_one.value && scl.ratios.vert.value == dc_fixpt_one.value &&
                        scl.ratios.horz_c.value == dc_fixpt_one.value && scl.ratios.vert_c.value == dc_fixpt_one.value;
  ratio.scl_enable = unscaled ? dc->debug.always_scale : 1;
  taps.htaps = scl.taps.h_taps;
  taps.vtaps = scl.taps.v_taps;
  taps.htaps_c = scl.taps.h_taps_c;
  taps.vtaps_c = scl.taps.v_taps_c;

  const swizzle_mode_values sw = plane->tiling_info.gfx9.swizzle;
  // The block class is derived for any swizzle mode, while the mode number itself is passed on
  // only if the list above knows it.
  src.macro_tile_size = dcn_bw_swizzle_block_class(sw);
  if (sw_mode_supported(sw)) src.sw_mode = static_cast<int32_t>(sw);
  else WARN_ON_ONCE(true);
  src.source_format = source_format_of(plane->format);
}

// A stream without a surface is described with a substitute plane of at
// most 1920 x 1080 pixels.
void fill_substitute_plane(const pipe_ctx* pipe, dml_pipe_params* rec) {
  const dc_crtc_timing& timing = pipe->stream->timing;
  dml_pipe_src_params& src = rec->pipe.src;
  dml_pipe_dest_params& dst = rec->pipe.dest;
  const u32 width = timing.h_addressable < 1920 ? timing.h_addressable : 1920;
  const u32 height = timing.v_addressable < 1080 ? timing.v_addressable : 1080;

  src.source_scan = 0;
  src.sw_mode = DC_SW_4KB_S;
  src.macro_tile_size = 1;
  src.is_hsplit = dst.odm_combine != 0;
  src.viewport_width = width;
  // The pitch is rounded up to a multiple of 256 pixels: a width of 1920 gives 2048 and 1366 gives
  // 1536.
  src.data_pitch = (width + 255) / 256 * 256;
  src.viewport_height = height;
  src.surface_width_y = width;
  src.surface_width_c = width;
  dst.recout_width = width;
  dst.full_recout_width = width;
  src.surface_height_y = height;
  src.surface_height_c = height;
  dst.recout_height = height;
  dst.full_recout_height = height;
  rec->pipe.scale_ratio_depth.hscl_ratio = 1.0;
  rec->pipe.scale_ratio_depth.vscl_ratio = 1.0;
  rec->pipe.scale_ratio_depth.scl_enable = 0;
  rec->pipe.scale_taps.htaps = 1;
  rec->pipe.scale_taps.vtaps = 1;
  rec->pipe.scale_ratio_depth.lb_depth = 4;
  src.source_format = DML_SRC_444_32;
  // Replaces the variable range copied from the stream's adjust fields, so a stream without a
  // surface is judged at its nominal v_total.
  dst.vtotal_min = timing.v_total;
  dst.vtotal_max = timing.v_total;
  // The per-pipe widths are divided last, after full_recout_width was taken from the undivided
  // width. For a 3840-pixel timing with two-pipe combine, the viewport and recout become 960 while
  // the full recout remains 1920.
  if (dst.odm_combine == 1) {
    src.viewport_width /= 2;
    dst.recout_width /= 2;
  } else if (dst.odm_combine == 2) {
    src.viewport_width /= 4;
    dst.recout_width /= 4;
  }
}

// Returns the number of records written. A hook in the resource pool takes precedence over the DCN
// 2.0 routine, and the first population and the rebuild after a split both pass through here, so
// they use the same routine.
int populate_pipes(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate) {
  if (dc->res_pool->funcs && dc->res_pool->funcs->populate_dml_pipes)
    return dc->res_pool->funcs->populate_dml_pipes(dc, context, pipes, fast_validate);
  return dcn20_populate_dml_pipes_from_context(dc, context, pipes, fast_validate);
}

// Rebuilds the records after pipes were split: each record is zero-filled
// again (so nothing of the pipe it described before stays behind) with its
// clock configuration kept.
int repopulate_pipes(dc* dc, dc_state* context, dml_pipe_params* pipes) {
  const u32 count = pool_pipe_count(dc->res_pool);
  // Clearing also matters for num_active_wb, which the writeback code increments rather than
  // assigns: without it a second population would count on from the first. The whole pool is
  // cleared because splitting may bring records into use that were not filled before.
  for (u32 r = 0; r < count; ++r) {
    const dml_clks_cfg clks = pipes[r].clks_cfg;
    memset(&pipes[r], 0, sizeof(pipes[r]));
    pipes[r].clks_cfg = clks;
  }
  return populate_pipes(dc, context, pipes, false);
}

// The merge array is optional. dcn20_fast_validate_bw passes null because it has already merged
// the pipes before it asks for split decisions.
void apply_merge(bool* merge, u32 i) {
  if (merge) merge[i] = true;
}

// Sets pipe 0's voltage and clocks for one watermark set and reads the set.
void read_watermark_set(dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int voltage, int clk_state,
                        dcn_watermarks* wm, bool with_urgent_latency) {
  display_mode_lib* lib = &context->bw_ctx.dml;
  const u32 n = static_cast<u32>(pipe_cnt);
  // Voltage and clock row are separate arguments because set D can pair a voltage level with a
  // lower clock row. These edits stay in pipe 0's record after the read, so the order in which the
  // sets are read matters to later code.
  pipes[0].clks_cfg.voltage = voltage;
  pipes[0].clks_cfg.dcfclk_mhz = lib->soc.clock_limits[clk_state].dcfclk_mhz;
  pipes[0].clks_cfg.socclk_mhz = lib->soc.clock_limits[clk_state].socclk_mhz;
  dml_read_watermark_set(lib, pipes, n, wm, with_urgent_latency);
}

// Turns the chosen voltage level into per-pipe clocks and then reads the four watermark sets.
// pipe_split_from must be the array filled by dcn20_fast_validate_bw for this same context, and
// pipes must have room for every pipe of the pool, since splitting can raise the count.
void calculate_wm(dc* dc, dc_state* context, dml_pipe_params* pipes, int* out_pipe_cnt,
                  const int* pipe_split_from, int vlevel) {
  display_mode_lib* lib = &context->bw_ctx.dml;
  const dml_vba_vars& v = lib->vba;
  const resource_pool* pool = dc->res_pool;
  const u32 mpc = v.maxMpcComb < 2 ? v.maxMpcComb : 1;
  int pipe_cnt = *out_pipe_cnt;
  int r = 0;
  int unsplit = 0;

  for (u32 i = 0; i < pool_pipe_count(pool); ++i) {
    if (!context->res_ctx.pipe_ctx[i].stream) continue;
    dml_clks_cfg& clks = pipes[r].clks_cfg;
    clks.refclk_mhz = pool->ref_clocks.dchub_ref_clock_inKhz / 1000.0;
    clks.dispclk_mhz = v.RequiredDISPCLK[vlevel][mpc];
    // The library computed clocks per plane before the split, so a split-off pipe looks up the
    // plane it came from. With pipe_split_from {-1, -1, 0} the pipes read planes 0, 1 and 0. The
    // unsplit counter advances only for original pipes, matching the numbering in
    // dcn20_fast_validate_bw.
    const int k = pipe_split_from[i] < 0 ? unsplit : pipe_split_from[i];
    clks.dppclk_mhz = v.RequiredDPPCLK[vlevel][mpc][k];
    pipes[r].pipe.dest.odm_combine = v.BlendingAndTiming[k] == static_cast<u32>(k) ? v.ODMCombineEnablePerState[vlevel][k] : 0;
    if (pipe_split_from[i] < 0) ++unsplit;
    if (dc->config.forced_clocks) {
      clks.dispclk_mhz = lib->soc.clock_limits[0].dispclk_mhz;
      clks.dppclk_mhz = lib->soc.clock_limits[0].dppclk_mhz;
    }
    // The debug minimums are applied after the forced clocks, so they raise those as well. The
    // limits are in kHz and the record is in MHz.
    if (dc->debug.min_disp_clk_khz > clks.dispclk_mhz * 1000) clks.dispclk_mhz = dc->debug.min_disp_clk_khz / 1000.0;
    if (dc->debug.min_dpp_clk_khz > clks.dppclk_mhz * 1000) clks.dppclk_mhz = dc->debug.min_dpp_clk_khz / 1000.0;
    ++r;
  }

  // Pipes split since the records were built: describe the new topology.
  if (pipe_cnt != r) pipe_cnt = repopulate_pipes(dc, context, pipes);
  *out_pipe_cnt = pipe_cnt;

  dcn_watermark_set& wm = context->bw_ctx.bw.dcn.watermarks;
  // Sets B, C and D sit at or above the level the configuration needs.
  const int vb = vlevel < 1 ? 1 : vlevel;
  read_watermark_set(context, pipes, pipe_cnt, vb, vb, &wm.b, true);
  const int vc = vlevel < 2 ? 2 : vlevel;
  read_watermark_set(context, pipes, pipe_cnt, vc, vc, &wm.c, false);
  read_watermark_set(context, pipes, pipe_cnt, vlevel < 3 ? 3 : vlevel, vlevel < 3 ? 2 : vlevel, &wm.d, false);
  // Set A must be read last. It leaves pipe 0 with the voltage and clocks of the validated level,
  // and dcn20_calculate_dlg_params then works from those records.
  read_watermark_set(context, pipes, pipe_cnt, vlevel, vlevel, &wm.a, false);
}

}  // namespace

// Writes one record for each pipe that has a stream, packed without gaps, and returns how many.
// Record n therefore belongs to the n-th pipe with a stream, not to pipe n, and every later loop
// over the pipes has to skip streamless ones the same way to stay aligned. The records are
// expected to be zeroed on entry.
int dcn20_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes,
                                          bool fast_validate) {
  (void)fast_validate;
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  const u32 count = pool_pipe_count(pool);
  const bool synchronized = planes_synchronized(dc, res_ctx, count);

  int n = 0;
  for (u32 i = 0; i < count; ++i) {
    const pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream) continue;
    dml_pipe_params* rec = &pipes[n];
    fill_stream_fields(dc, pool, pipe, synchronized, rec);
    if (pipe->plane_state) fill_plane_fields(dc, pipe, rec);
    else fill_substitute_plane(pipe, rec);
    ++n;
  }

  // The writeback routine asserts that floating point is enabled, so the section is opened around
  // the call, and both the hook and the default run inside it.
  dc_fpu_begin(__func__, __LINE__);
  if (pool->funcs && pool->funcs->populate_dml_writeback_from_context)
    pool->funcs->populate_dml_writeback_from_context(dc, res_ctx, pipes);
  else
    dcn20_populate_dml_writeback_from_context(dc, res_ctx, pipes);
  dc_fpu_end(__func__, __LINE__);
  return n;
}

// Adds the writeback fields to records that are already populated, walking the pipes in the same
// order so that n meets the right record. Just the first writeback slot of each stream is
// described, and scaling ratios are given as 1.0.
void dcn20_populate_dml_writeback_from_context(dc* dc, resource_context* res_ctx, dml_pipe_params* pipes) {
  dc_assert_fp_enabled();
  int n = 0;
  for (u32 i = 0; i < pool_pipe_count(dc->res_pool); ++i) {
    const dc_stream_state* stream = res_ctx->pipe_ctx[i].stream;
    if (!stream) continue;
    const dc_writeback_info& wb = stream->writeback_info[0];
    dml_output_params& dout = pipes[n].dout;
    dout.wb_enable = wb.wb_enabled ? 1 : 0;
    dout.num_active_wb++;
    dout.wb.wb_src_height = static_cast<int32_t>(wb.dwb_params.cnv_params.crop_height);
    dout.wb.wb_src_width = static_cast<int32_t>(wb.dwb_params.cnv_params.crop_width);
    dout.wb.wb_dst_width = static_cast<int32_t>(wb.dwb_params.dest_width);
    dout.wb.wb_dst_height = static_cast<int32_t>(wb.dwb_params.dest_height);
    dout.wb.wb_htaps_luma = 1;
    dout.wb.wb_vtaps_luma = 1;
    dout.wb.wb_htaps_chroma = static_cast<int32_t>(wb.dwb_params.scaler_taps.h_taps_c);
    dout.wb.wb_vtaps_chroma = static_cast<int32_t>(wb.dwb_params.scaler_taps.v_taps_c);
    dout.wb.wb_hratio = 1.0;
    dout.wb.wb_vratio = 1.0;
    if (wb.dwb_params.out_format == 3) dout.wb.wb_pixel_format = wb.dwb_params.output_depth == 0 ? 3 : 4;
    else dout.wb.wb_pixel_format = 1;
    ++n;
  }
}

// Programs the writeback arbitration from the first stream whose first writeback slot is enabled.
// If there is none, the function returns with the arbitration values in the context unchanged.
void dcn20_set_mcif_arb_params(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt) {
  const dc_stream_state* stream = nullptr;
  for (u32 i = 0; i < pool_pipe_count(dc->res_pool) && !stream; ++i) {
    const dc_stream_state* s = context->res_ctx.pipe_ctx[i].stream;
    if (s && s->writeback_info[0].wb_enabled) stream = s;
  }
  if (!stream) return;

  const dc_dwb_params& dwb = stream->writeback_info[0].dwb_params;
  // 0 packed 4:4:4, 2 planar 8-bit, 3 planar 10-bit.
  const int wbif_mode = dwb.out_format == 3 ? (dwb.output_depth == 0 ? 2 : 3) : 0;
  mcif_arb_params* arb = &context->bw_ctx.bw.dcn.mcif_wb_arb[0];
  display_mode_lib* lib = &context->bw_ctx.dml;
  const u32 n = static_cast<u32>(pipe_cnt);
  for (int k = 0; k < 4; ++k) {
    // The factor of 1000 brings the library's microseconds to nanoseconds. The records do not
    // change between the rounds, so the four entries describe the same operating point.
    arb->cli_watermark[k] = dml_to_u32(dml_get_wm_writeback_urgent(lib, pipes, n) * 1000);
    arb->pstate_watermark[k] = dml_to_u32(dml_get_wm_writeback_dram_clock_change(lib, pipes, n) * 1000);
  }
  // phy_pix_clk is in kHz. The time per pixel is in nanoseconds with four fraction bits, so 500000
  // kHz gives 16000 / 500 = 32, which stands for 2 ns.
  const u32 pix_mhz = stream->phy_pix_clk / 1000;
  arb->time_per_pixel = pix_mhz ? dml_to_u32(16000.0 / pix_mhz) : 0;  // no PHY clock yet: no time
  arb->arbitration_slice = 2;
  arb->slice_lines = 32;

  u32 time_per_byte;
  u32 buf_time;
  // The time the writeback buffer can absorb is its size times the time per byte, with the
  // fraction bits divided out. In packed mode a pixel time of 32 gives 8 per byte and 8 * 26624 /
  // 16 = 13312 ns; a watermark of 4000 then leaves 9312. A byte time that truncates to zero is
  // treated as one unit, which gives 1664 or 640.
  if (wbif_mode == 0) {
    time_per_byte = arb->time_per_pixel / 4;
    buf_time = time_per_byte ? time_per_byte * 26624 / 16 : 1664;
  } else {
    time_per_byte = wbif_mode == 2 ? arb->time_per_pixel : arb->time_per_pixel * 819 / 1024;
    buf_time = time_per_byte ? time_per_byte * 10240 / 16 : 640;
  }
  // What the buffer absorbs beyond the urgent watermark; nothing when the
  // watermark alone exceeds the buffer (the difference must not wrap).
  arb->max_scaled_time = buf_time > arb->cli_watermark[0] ? buf_time - arb->cli_watermark[0] : 0;
}

// The three slot functions adapt the routines above to hook signatures that pass the records as an
// untyped pointer. The pointer must refer to an array of dml_pipe_params, because the cast checks
// nothing.
int dcn20_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate) {
  return dcn20_populate_dml_pipes_from_context(dc, context, static_cast<dml_pipe_params*>(pipes), fast_validate);
}
void dcn20_populate_dml_writeback_slot(dc* dc, resource_context* res_ctx, void* pipes) {
  dcn20_populate_dml_writeback_from_context(dc, res_ctx, static_cast<dml_pipe_params*>(pipes));
}
void dcn20_set_mcif_arb_params_slot(dc* dc, dc_state* context, void* pipes, int pipe_cnt) {
  dcn20_set_mcif_arb_params(dc, context, static_cast<dml_pipe_params*>(pipes), pipe_cnt);
}

// Decides for each pipe into how many parts it is to be split (0, 2 or 4) and, if merge is given,
// which pipes should be folded back. It needs the library results of a finished mode support run,
// may raise the voltage level to avoid splitting, and returns the level to use. It also edits the
// library state: maxMpcComb, the ODM fields and the required DPP clocks. The split array must be
// zeroed by the caller.
int dcn20_validate_apply_pipe_split_flags(dc* dc, dc_state* context, int vlevel, int* split, bool* merge) {
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  display_mode_lib* lib = &context->bw_ctx.dml;
  dml_vba_vars* v = &lib->vba;
  const u32 count = pool_pipe_count(pool);
  const int top_state = static_cast<int>(last_state(lib));
  u32 mpc = v->maxMpcComb < 2 ? v->maxMpcComb : 1;
  bool force_split = false;
  bool avoid_split = dc->debug.pipe_split_policy == MPC_SPLIT_AVOID;
  // The level indexes the per-state tables below, so it is first brought into the range 0 to
  // top_state.
  if (vlevel < 0) vlevel = 0;
  if (vlevel > top_state) vlevel = top_state;

  if (context->stream_count > 1) {
    if (dc->debug.pipe_split_policy == MPC_SPLIT_AVOID_MULT_DISP) avoid_split = true;
  } else if (dc->debug.force_single_disp_pipe_split) {
    force_split = true;
  }

  u32 plane_count = 0;
  for (u32 i = 0; i < count; ++i) {
    const pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    // Counts one pipe per plane: ODM followers and lower pipes on the same surface are left out. A
    // stream without a surface still counts as one.
    if (!pipe->stream || pipe->prev_odm_pipe || same_plane_above(pipe)) continue;
    const dc_plane_state* plane = pipe->plane_state;
    // One plane of 16 pixels or less in any source or destination dimension turns splitting off
    // for the whole state, not just for that plane.
    if (plane && (plane->src_rect.width <= 16 || plane->src_rect.height <= 16 || plane->dst_rect.width <= 16 ||
                  plane->dst_rect.height <= 16))
      avoid_split = true;
    ++plane_count;
  }
  // Splitting every plane in two needs twice as many pipes as planes. With six pipes, three planes
  // may still be split, but a fourth rules it out.
  if (plane_count > pool->pipe_count / 2) avoid_split = true;

  for (u32 i = 0; i < count; ++i) {
    const dc_stream_state* stream = res_ctx->pipe_ctx[i].stream;
    if (!stream) continue;
    const dc_crtc_timing& t = stream->timing;
    if (t.h_border_left + t.h_border_right + t.v_border_top + t.v_border_bottom > 0) avoid_split = true;
  }

  if (avoid_split) {
    for (u32 i = 0, p = 0; i < count; ++i) {
      if (!res_ctx->pipe_ctx[i].stream) continue;
      // Looks for the lowest level, from the current one up, at which this plane works on a single
      // pipe. The search for the next pipe starts from the level already reached, so the result
      // never drops. If level 2 needs two pipes and level 4 is supported with one, the level
      // becomes 4 and the combine index 0. When no level fits, both values stay as they were.
      for (int level = vlevel; level <= top_state; ++level) {
        if (v->NoOfDPP[level][0][p] == 1 && v->ModeSupport[level][0]) {
          vlevel = level;
          mpc = 0;
          break;
        }
      }
      ++p;
    }
    // Stored because the later steps pick their table column from maxMpcComb and must read the
    // column this decision was based on.
    v->maxMpcComb = mpc;
  }

  for (u32 i = 0, p = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream) continue;
    // Several records can belong to one plane, so results per plane are looked up through this
    // map. An index outside the tables falls back to plane 0.
    const u32 q = v->pipe_plane[p] < static_cast<u32>(DML_MAX_PLANES) ? v->pipe_plane[p] : 0;
    const dc_stream_state* stream = pipe->stream;
    const bool split4mpc = context->stream_count == 1 && plane_count == 1 && dc->config.enable_4to1MPC &&
                           pool->pipe_count > 3;

    // From here on, later rules override earlier ones: the library's pipe count or a forced split
    // first, then packed stereo, then the ODM debug masks, and last the 4:2:0 rule for timings
    // wider than 7680 pixels.
    if (split4mpc || v->NoOfDPP[vlevel][mpc][q] == 4) split[i] = 4;
    else if (force_split || v->NoOfDPP[vlevel][mpc][q] == 2) split[i] = 2;

    if ((stream->view_format == VIEW_3D_FORMAT_SIDE_BY_SIDE || stream->view_format == VIEW_3D_FORMAT_TOP_AND_BOTTOM) &&
        (stream->timing.timing_3d_format == TIMING_3D_FORMAT_SIDE_BY_SIDE ||
         stream->timing.timing_3d_format == TIMING_3D_FORMAT_TOP_AND_BOTTOM))
      split[i] = 2;

    const int tg_inst = pipe->stream_res.tg ? pipe->stream_res.tg->inst : -1;
    // The range check keeps the shift below within 32 bits, and a pipe without a timing generator
    // skips the debug masks.
    if (tg_inst >= 0 && tg_inst < 32) {
      if (dc->debug.force_odm_combine & (1u << tg_inst)) {
        split[i] = 2;
        v->ODMCombineEnablePerState[vlevel][q] = 1;
      }
      if (dc->debug.force_odm_combine_4to1 & (1u << tg_inst)) {
        split[i] = 4;
        v->ODMCombineEnablePerState[vlevel][q] = 2;
      }
    }
    if (stream->timing.h_addressable > 7680 && stream->timing.pixel_encoding == PIXEL_ENCODING_YCBCR420) split[i] = 4;

    v->ODMCombineEnabled[q] = v->ODMCombineEnablePerState[vlevel][q];

    // So far split holds the wanted total. From here it is reduced to what is still missing, given
    // how the pipe is already divided. This branch handles planes that should not use ODM.
    if (v->ODMCombineEnabled[q] == 0) {
      const int mpc_splits = resource_get_num_mpc_splits(pipe);
      if (mpc_splits == 1) {
        // The plane is already on two pipes. A wanted four means each of them splits once more, a
        // wanted two is already met, and a wanted single pipe folds the lower one back.
        if (split[i] == 4) split[i] = 2;
        else if (split[i] == 2) split[i] = 0;
        else if (same_plane_above(pipe)) apply_merge(merge, i);
      } else if (mpc_splits == 3) {
        // Going from four pipes to two, the second pipe (nothing above its upper neighbour) and
        // the last one (nothing below it) are folded into the pipes above them.
        if (split[i] == 2 && ((pipe->top_pipe && !pipe->top_pipe->top_pipe) || !pipe->bottom_pipe))
          apply_merge(merge, i);
        else if (split[i] == 0 && same_plane_above(pipe))
          apply_merge(merge, i);
        split[i] = 0;
      } else if (pipe->next_odm_pipe || pipe->prev_odm_pipe) {
        // ODM is in place but no longer wanted, so each follower is merged away. The head keeps
        // its split value and may still be split by MPC.
        if (pipe->prev_odm_pipe) {
          split[i] = 0;
          apply_merge(merge, i);
        }
      }
    } else {
      // The same reduction for planes that use ODM, now counted along the ODM chain. Cases in
      // which an existing combine would have to be undone also warn.
      const int odm_pipes = resource_count_odm_pipes(pipe);
      if (odm_pipes == 1) {
        if (split[i] == 4) {
          split[i] = 2;
        } else if (split[i] == 2) {
          split[i] = 0;
        } else if (pipe->prev_odm_pipe) {
          WARN_ON_ONCE(true);
          apply_merge(merge, i);
        }
      } else if (odm_pipes == 3) {
        if (split[i] == 2 && ((pipe->prev_odm_pipe && !pipe->prev_odm_pipe->prev_odm_pipe) || !pipe->next_odm_pipe)) {
          WARN_ON_ONCE(true);
          apply_merge(merge, i);
        } else if (split[i] == 0 && pipe->prev_odm_pipe) {
          WARN_ON_ONCE(true);
          apply_merge(merge, i);
        }
        split[i] = 0;
      } else if (resource_get_num_mpc_splits(pipe)) {
        WARN_ON_ONCE(true);
        if (same_plane_above(pipe)) {
          split[i] = 0;
          apply_merge(merge, i);
        }
      }
    }

    // A split the library did not ask for halves the pipe's DPP clock.
    if (split[i] != 0 && v->NoOfDPP[vlevel][mpc][p] == 1) v->RequiredDPPCLK[vlevel][mpc][p] /= 2;
    ++p;
  }
  return vlevel;
}

bool dcn20_fast_validate_bw(dc* dc, dc_state* context, dml_pipe_params* pipes, int* pipe_cnt_out,
                            int* pipe_split_from, int* vlevel_out, bool fast_validate) {
  if (WARN_ON_ONCE(!pipes)) return false;
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  display_mode_lib* lib = &context->bw_ctx.dml;
  dml_vba_vars* v = &lib->vba;
  // Zeroed because the split decision writes an entry only when it wants a split.
  int split[MAX_PIPES] = {};

  // Earlier splits are undone first, so the library judges the plain topology and the decision
  // below starts from unsplit pipes.
  dcn20_merge_pipes_for_validate(dc, context);

  const int pipe_cnt = populate_pipes(dc, context, pipes, fast_validate);
  *pipe_cnt_out = pipe_cnt;
  // With no stream on any pipe there is nothing to judge and the state passes. vlevel_out and
  // pipe_split_from are not written in this case, so the caller has to check the count before it
  // uses them.
  if (pipe_cnt == 0) return true;

  int vlevel = static_cast<int>(dml_get_voltage_level(lib, pipes, static_cast<u32>(pipe_cnt)));
  // A level above num_states means no state supports the mode. A level equal to num_states is
  // still valid.
  if (vlevel > static_cast<int>(lib->soc.num_states)) return false;

  vlevel = dcn20_validate_apply_pipe_split_flags(dc, context, vlevel, split, nullptr);

  const u32 count = pool_pipe_count(pool);
  for (u32 i = 0; i < MAX_PIPES; ++i) pipe_split_from[i] = -1;
  const u32 mpc = v->maxMpcComb < 2 ? v->maxMpcComb : 1;
  for (u32 i = 0, p = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    // A pipe taken as the second half earlier in this loop has its source recorded and is skipped
    // without using up a number. That keeps k equal to the plane index the library used before the
    // split.
    if (!pipe->stream || pipe_split_from[i] >= 0) continue;
    const u32 k = p++;
    pipe_ctx* hsplit_pipe = nullptr;

    // A stream without a surface can still need ODM. It is handled here because the surface code
    // below skips such pipes.
    if (!pipe->top_pipe && !pipe->plane_state && v->ODMCombineEnabled[k]) {
      hsplit_pipe = dcn20_find_secondary_pipe(dc, res_ctx, pool, pipe);
      if (WARN_ON_ONCE(!hsplit_pipe)) return false;
      if (!dcn20_split_stream_for_odm(dc, res_ctx, pipe, hsplit_pipe)) return false;
      pipe_split_from[hsplit_pipe->pipe_idx] = static_cast<int>(k);
      dcn20_build_mapped_resource(dc, context, pipe->stream);
    }

    if (!pipe->plane_state) continue;
    if (same_plane_above(pipe)) continue;
    // No overlay plane with ODM combine.
    if (pipe->bottom_pipe && pipe->bottom_pipe->plane_state != pipe->plane_state && v->ODMCombineEnabled[k])
      return false;

    if (split[i] == 2) {
      if (!same_plane_below(pipe)) {
        hsplit_pipe = dcn20_find_secondary_pipe(dc, res_ctx, pool, pipe);
        // With no free pipe the plane stays whole. The required DPP clock was that of a half, so
        // it is doubled for the one pipe that has to do all the work.
        if (WARN_ON_ONCE(!hsplit_pipe)) {
          v->RequiredDPPCLK[vlevel][mpc][k] *= 2;
          continue;
        }
        if (v->ODMCombineEnabled[k]) {
          if (!dcn20_split_stream_for_odm(dc, res_ctx, pipe, hsplit_pipe)) return false;
          dcn20_build_mapped_resource(dc, context, pipe->stream);
        } else {
          dcn20_split_stream_for_mpc(res_ctx, pool, pipe, hsplit_pipe);
          // After an MPC split each pipe covers a part of the plane, so viewport and scaler
          // settings are rebuilt for both halves.
          resource_build_scaling_params(pipe);
          resource_build_scaling_params(hsplit_pipe);
        }
        pipe_split_from[hsplit_pipe->pipe_idx] = static_cast<int>(k);
      }
    } else if (same_plane_below(pipe)) {
      WARN_ON_ONCE(true);  // the merge step should have undone it
    }
  }

  // Checked after the splits because it has to see the final pipe topology. A failure is stored in
  // the last state's row, the one from which dcn20_validate_bandwidth_internal takes its message.
  if (!dcn20_validate_dsc(dc, context)) {
    v->ValidationStatus[last_state(lib)] = DML_FAIL_DSC_VALIDATION_FAILURE;
    return false;
  }
  *vlevel_out = vlevel;
  return true;
}

// Copies the library's results into the context: writeback arbitration, global clocks, per-pipe
// timing positions and register images. It expects the records as calculate_wm left them, with one
// record for each pipe that has a stream and the clocks of the validated level.
void dcn20_calculate_dlg_params(dc* dc, dc_state* context, dml_pipe_params* pipes, int pipe_cnt, int vlevel) {
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  display_mode_lib* lib = &context->bw_ctx.dml;
  const dml_vba_vars& v = lib->vba;
  dc_clocks& clk = context->bw_ctx.bw.dcn.clk;
  const u32 mpc = v.maxMpcComb < 2 ? v.maxMpcComb : 1;
  const u32 count = pool_pipe_count(pool);
  const u32 n = static_cast<u32>(pipe_cnt);

  if (pool->funcs && pool->funcs->set_mcif_arb_params)
    pool->funcs->set_mcif_arb_params(dc, context, pipes, pipe_cnt);
  else
    dcn20_set_mcif_arb_params(dc, context, pipes, pipe_cnt);

  clk.dispclk_khz = dml_to_u32(v.DISPCLK * 1000);
  clk.dcfclk_khz = dml_to_u32(v.DCFCLK * 1000);
  clk.socclk_khz = dml_to_u32(v.SOCCLK * 1000);
  // The library gives the memory speed as a transfer rate, of which a sixteenth is reported as the
  // clock: 14000 becomes 875000 kHz.
  clk.dramclk_khz = dml_to_u32(v.DRAMSpeed * 1000 / 16);
  clk.dcfclk_deep_sleep_khz = dml_to_u32(v.DCFCLKDeepSleep * 1000);
  clk.fclk_khz = dml_to_u32(v.FabricClock * 1000);
  clk.p_state_change_support = v.DRAMClockChangeSupport[vlevel][mpc] != kDramClockChangeUnsupported;
  clk.dppclk_khz = 0;

  u32 plane_pipes = 0;
  for (u32 i = 0; i < count; ++i)
    if (res_ctx->pipe_ctx[i].plane_state) ++plane_pipes;
  // Z-states are allowed when no pipe shows a surface. With surfaces they need a single eDP stream
  // that either has PSR on link 0 or a stutter period above 5000. Every other configuration
  // refuses them.
  if (plane_pipes == 0) {
    clk.zstate_support = DCN_ZSTATE_SUPPORT_ALLOW;
  } else if (context->stream_count == 1 && context->streams[0]->signal == SIGNAL_TYPE_EDP) {
    const dc_link* link = context->streams[0]->link;
    const bool psr_on_link0 = link && link->link_index == 0 && link->psr_settings.psr_feature_enabled;
    clk.zstate_support = psr_on_link0 || v.StutterPeriod > 5000.0 ? DCN_ZSTATE_SUPPORT_ALLOW : DCN_ZSTATE_SUPPORT_DISALLOW;
  } else {
    clk.zstate_support = DCN_ZSTATE_SUPPORT_DISALLOW;
  }
  clk.dtbclk_en = false;

  if (static_cast<u32>(clk.dispclk_khz) < dc->debug.min_disp_clk_khz)
    clk.dispclk_khz = static_cast<int>(dc->debug.min_disp_clk_khz);

  u32 stream_pipes = 0;
  // This pass completes all records before the register pass below, which hands the whole array to
  // the library for each pipe. The global DPP clock starts at zero and ends as the highest clock
  // of any pipe.
  for (u32 i = 0, r = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream) continue;
    dml_pipe_dest_params& dest = pipes[r].pipe.dest;
    dest.vstartup_start = dml_to_u32(dml_get_vstartup(lib, pipes, n, r));
    dest.vupdate_offset = dml_to_u32(dml_get_vupdate_offset(lib, pipes, n, r));
    dest.vupdate_width = dml_to_u32(dml_get_vupdate_width(lib, pipes, n, r));
    dest.vready_offset = dml_to_u32(dml_get_vready_offset(lib, pipes, n, r));
    pipe->det_buffer_size_kb = static_cast<int>(lib->ip.det_buffer_size_kbytes);
    pipe->unbounded_req = pipes[r].pipe.src.unbounded_req_mode;
    const u32 dpp_khz = dml_to_u32(pipes[r].clks_cfg.dppclk_mhz * 1000);
    if (static_cast<u32>(clk.dppclk_khz) < dpp_khz) clk.dppclk_khz = static_cast<int>(dpp_khz);
    pipe->plane_res.bw.dppclk_khz = static_cast<int>(dpp_khz);
    // Copied after the four positions above are set, so the pipe's own copy includes them.
    pipe->pipe_dlg_param = dest;
    ++stream_pipes;
    ++r;
  }

  // Limited to the last valid row because the level is used as an index into clock_limits.
  const u32 level = static_cast<u32>(vlevel) <= last_state(lib) ? static_cast<u32>(vlevel) : last_state(lib);
  clk.bw_dppclk_khz = clk.dppclk_khz;
  clk.bw_dispclk_khz = clk.dispclk_khz;
  clk.max_supported_dppclk_khz = dml_to_u32(lib->soc.clock_limits[level].dppclk_mhz * 1000);
  clk.max_supported_dispclk_khz = dml_to_u32(lib->soc.clock_limits[level].dispclk_mhz * 1000);
  // What the return buffer keeps beyond the pipes' DET buffers; none when
  // the DET buffers take it all (DCN 2.0 gives no return-buffer size).
  const u32 det_total = lib->ip.det_buffer_size_kbytes * stream_pipes;
  const u32 return_buffer = lib->ip.config_return_buffer_size_in_kbytes;
  context->bw_ctx.bw.dcn.compbuf_size_kb = return_buffer > det_total ? return_buffer - det_total : 0;

  // Self-refresh exit is planned for unless the chosen prefetch mode excludes it.
  const bool cstate_en = v.PrefetchMode[vlevel][mpc] != kPrefetchModeNoSelfRefresh;
  for (u32 i = 0, r = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (!pipe->stream) continue;
    if (lib->funcs.rq_dlg_get_dlg_reg) {
      // The register calculation changes no record: its getters read one
      // calculation.
      const dml_getter_hold hold(lib);
      lib->funcs.rq_dlg_get_dlg_reg(lib, &pipe->dlg_regs, &pipe->ttu_regs, pipes, n, r, cstate_en,
                                    clk.p_state_change_support, false, false, true);
    }
    if (lib->funcs.rq_dlg_get_rq_reg) lib->funcs.rq_dlg_get_rq_reg(lib, &pipe->rq_regs, &pipes[r]);
    ++r;
  }
}

// Runs one complete validation. The records live just for this call, while the results remain in
// the context. A fast validation stops once the mode and the pipe split are known and leaves
// watermarks, clocks and registers uncalculated.
bool dcn20_validate_bandwidth_internal(dc* dc, dc_state* context, bool fast_validate) {
  dc_bw_validation_profile& prof = dc->debug.bw_val_profile;
  const s64 t0 = prof.enable ? ktime_get_raw_ns() : 0;
  s64 t1 = 0, t2 = 0;
  if (prof.enable) prof.total_count++;

  bool out = false;
  int pipe_cnt = 0;
  int vlevel = 0;
  int pipe_split_from[MAX_PIPES];
  const u32 count = pool_pipe_count(dc->res_pool);
  // Atomic allocation is needed because sleeping is not allowed inside the FPU section. The array
  // covers the whole pool, so records added by splitting fit, and the zeroing supplies the
  // defaults that the fill functions leave alone.
  auto* pipes = static_cast<dml_pipe_params*>(kzalloc(sizeof(dml_pipe_params) * (count ? count : 1), GFP_ATOMIC));
  if (!pipes) {
    // Without records the library cannot judge the state: refuse it.
    pr_warn("[drm] Mode Validation Warning: %s failed validation.\n", "Out of memory");
    return false;
  }

  out = dcn20_fast_validate_bw(dc, context, pipes, &pipe_cnt, pipe_split_from, &vlevel, fast_validate);
  if (prof.enable) t1 = ktime_get_raw_ns();

  // The count is tested before the result: a state without streams passes here, before any code
  // that would read the unwritten pipe_split_from.
  if (pipe_cnt == 0) goto validate_out;
  if (!out) goto validate_fail;
  if (fast_validate) {
    out = true;
    goto validate_out;
  }

  calculate_wm(dc, context, pipes, &pipe_cnt, pipe_split_from, vlevel);
  dcn20_calculate_dlg_params(dc, context, pipes, pipe_cnt, vlevel);
  if (prof.enable) t2 = ktime_get_raw_ns();
  out = true;
  goto validate_out;

validate_fail:
  pr_warn("[drm] Mode Validation Warning: %s failed validation.\n",
          dml_get_status_message(static_cast<int32_t>(
              context->bw_ctx.dml.vba.ValidationStatus[last_state(&context->bw_ctx.dml)])));
  out = false;

validate_out:
  // Success and failure both leave through this point, so the records are freed once on each path.
  kfree(pipes);
  if (prof.enable) {
    const s64 t3 = ktime_get_raw_ns();
    if (fast_validate && out && pipe_cnt != 0) prof.skip_fast_count++;
    else if (!out) prof.skip_fail_count++;
    prof.total_ticks += static_cast<u64>(t3 - t0);
    prof.voltage_level_ticks += static_cast<u64>(t1 - t0);
    // t2 is set after a completed full validation with profiling on, so fast and failed runs add
    // nothing to these two counters.
    if (t2) {
      prof.watermark_ticks += static_cast<u64>(t2 - t1);
      prof.rq_dlg_ticks += static_cast<u64>(t3 - t2);
    }
  }
  return out;
}

// Runs the validation and, for a full one, may repeat it with a different memory clock change
// latency. The latency is changed in the context's own bounding box, so it is saved first and
// written back on the common way out.
bool dcn20_validate_bandwidth_fp(dc* dc, dc_state* context, bool fast_validate) {
  dml_soc_bounding_box& soc = context->bw_ctx.dml.soc;
  const double p_state_latency_us = soc.dram_clock_change_latency_us;
  soc.disable_dram_clock_change_vactive_support = dc->debug.disable_dram_clock_change_vactive_support;
  soc.allow_dram_clock_one_display_vactive = dc->debug.enable_dram_clock_change_one_display_vactive;

  // Validation rewrites pipes and clocks in the context, so it is meant for a new state and not
  // for the one in use.
  WARN_ON_ONCE(context == dc->current_state);

  if (fast_validate) return dcn20_validate_bandwidth_internal(dc, context, true);

  bool supported = dcn20_validate_bandwidth_internal(dc, context, false);
  // The first result stands if no dummy latency is configured, or if the state passed and memory
  // clock switching works. Otherwise a second full run follows, even when the first one passed
  // without switching, and its result replaces the first.
  if (!(soc.dummy_pstate_latency_us == 0 || (supported && context->bw_ctx.bw.dcn.clk.p_state_change_support))) {
    // The memory clock cannot switch within the real latency: try the
    // dummy latency and then promise no switching.
    soc.dram_clock_change_latency_us = soc.dummy_pstate_latency_us;
    supported = dcn20_validate_bandwidth_internal(dc, context, false);
    // Support found in the second run holds for the dummy latency alone, so the flag is cleared
    // before the state is handed on.
    if (supported && (context->bw_ctx.bw.dcn.clk.p_state_change_support || context->stream_count == 0))
      context->bw_ctx.bw.dcn.clk.p_state_change_support = false;
    else
      WARN_ON_ONCE(true);
  }
  soc.dram_clock_change_latency_us = p_state_latency_us;
  return supported;
}

}  // namespace orv
