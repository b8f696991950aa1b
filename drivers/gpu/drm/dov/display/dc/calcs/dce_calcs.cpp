// The DCE bandwidth and watermark model: from the surfaces of a display
// configuration and the ASIC's constant parameters, the memory traffic,
// buffer sizes and latencies, the clock levels that carry the displays,
// the display and system clocks, and the urgent, self-refresh and p-state
// change watermarks.  One straight computation in bw_fixed arithmetic.
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"

#include "include/kernel/slab.h"

namespace orv {

namespace {

// Turns the surface inputs in a bw_calcs_data into clock levels, a display clock and watermarks,
// and writes intermediate and final values back into that same structure. calculate_bandwidth
// fills the clock tables and runs four stages in a fixed order; each later stage reads fields the
// earlier ones wrote. Surfaces 0 to 3 are underlay planes, 4 to 9 are graphics, one per display,
// and the rest are write-back planes that stay disabled. Most per-surface results are written for
// enabled surfaces alone, so entries of disabled ones may hold old values. Level indexes rise with
// speed: j or y for memory, k or sl for the system clock.
constexpr int kSurfaces = maximum_number_of_surfaces;
// calculate_bandwidth fills memory slots 0 to 2 and system-clock slots 0 to 7 by hand, and several
// tests use [2][7] as the fastest pair. Changing either count means changing those places too.
constexpr int kYLevels = number_of_dram_clock_levels;
constexpr int kSLevels = number_of_sclk_levels;

bw_fixed I(s64 v) { return bw_fixed_from_int(v); }
bw_fixed FR(s64 n, s64 d) { return bw_fixed_from_fraction(n, d); }
bw_fixed add(bw_fixed a, bw_fixed b) { return bw_fixed_add(a, b); }
bw_fixed sub(bw_fixed a, bw_fixed b) { return bw_fixed_sub(a, b); }
bw_fixed mul(bw_fixed a, bw_fixed b) { return bw_fixed_mul(a, b); }
bw_fixed dv(bw_fixed a, bw_fixed b) { return bw_fixed_div(a, b); }
bw_fixed mn(bw_fixed a, bw_fixed b) { return bw_fixed_min(a, b); }
bw_fixed mx(bw_fixed a, bw_fixed b) { return bw_fixed_max(a, b); }
bw_fixed mx(bw_fixed a, bw_fixed b, bw_fixed c) { return bw_fixed_max(a, b, c); }
// Rounds away from zero to a multiple of s, so 1921 with a step of 128 becomes 2048 and an exact
// multiple stays as it is.
bw_fixed ceil_to(bw_fixed a, bw_fixed s) { return bw_fixed_ceil_to(a, s); }
// Rounds toward zero, so a negative value moves up rather than down.
bw_fixed floor_to(bw_fixed a, bw_fixed s) { return bw_fixed_floor_to(a, s); }
bool lt(bw_fixed a, bw_fixed b) { return bw_fixed_lt(a, b); }
bool gt(bw_fixed a, bw_fixed b) { return bw_fixed_gt(a, b); }
bool le(bw_fixed a, bw_fixed b) { return bw_fixed_le(a, b); }
bool eq(bw_fixed a, bw_fixed b) { return bw_fixed_eq(a, b); }

// A 180 degree turn is not counted, because it does not swap width and height. The comparison is
// exact, so the angle must be given as 90 or 270.
bool rotated(bw_fixed angle) { return eq(angle, I(90)) || eq(angle, I(270)); }

// The run's clock tables and per-surface codes, allocated for one run.
struct scratch {
  // Memory clocks at slots 0 to 2, low to high.
  bw_fixed* yclk;
  // System clocks at slots 0 to 7, low to high.
  bw_fixed* sclk;
  // A simplified class rather than the input mode: set_up_surfaces folds both linear modes into
  // bw_def_linear, and the later stages just ask whether an entry equals that.
  u32* tiling_mode;
  // The kind of plane at each index. It decides byte sizes, buffer shares and scaler limits in the
  // stages after set_up_surfaces.
  u32* surface_type;
};

bool is_linear(u32 mode) { return mode == bw_def_array_linear_general || mode == bw_def_array_linear_aligned; }

// The vertical scaler's efficiency at the surface's line-buffer depth.
bw_fixed v_scaler_efficiency_of(const bw_calcs_dceip* dceip, const bw_calcs_data* d, const scratch& s, int i) {
  const bool graphics = s.surface_type[i] == bw_def_graphics;
  bw_fixed e;
  switch (d->lb_bpc[i]) {
    case 6:
      e = graphics ? dceip->graphics_vscaler_efficiency6_bit_per_component
                   : dceip->underlay_vscaler_efficiency6_bit_per_component;
      break;
    case 8:
      e = graphics ? dceip->graphics_vscaler_efficiency8_bit_per_component
                   : dceip->underlay_vscaler_efficiency8_bit_per_component;
      break;
    case 10:
      e = graphics ? dceip->graphics_vscaler_efficiency10_bit_per_component
                   : dceip->underlay_vscaler_efficiency10_bit_per_component;
      break;
    // Any depth other than 6, 8 or 10 is treated as 12 bits per component.
    default:
      e = graphics ? dceip->graphics_vscaler_efficiency12_bit_per_component
                   : dceip->underlay_vscaler_efficiency12_bit_per_component;
      break;
  }
  // Blending can only lower the efficiency, since the smaller of the two values wins. Underlay
  // surfaces skip this cap.
  if (graphics && d->use_alpha[i]) e = mn(e, dceip->alpha_vscaler_efficiency);
  return e;
}

bw_fixed scaler_limits_factor_of(const bw_calcs_dceip* dceip, const bw_calcs_data* d, int i, bw_fixed eff) {
  // The result multiplies the pixel rate to give the display clock that the scaler needs. With the
  // pre-downscaler active, the horizontal ratio and horizontal taps drop out, and what counts is
  // the vertical taps and how much of the line time the source width fills.
  if (dceip->pre_downscaler_enabled && gt(d->hsr[i], I(1)))
    return mx(dv(d->v_taps[i], eff), dv(d->source_width_rounded_up_to_chunks[i], d->h_total[i]));
  // The factor is at least 1, so the display clock is not set below the pixel rate. With 4
  // horizontal taps, 4 vertical taps, a ratio of 1 and an efficiency of 3, the terms are 1, 1 and
  // 4/3, and the vertical one wins.
  return mx(I(1), ceil_to(dv(d->h_taps[i], I(4)), I(1)), mul(d->hsr[i], mx(dv(d->v_taps[i], eff), I(1))));
}

// Surfaces, geometry, line buffer, memory and request sizing.
void set_up_surfaces(const bw_calcs_dceip* dceip, const bw_calcs_vbios* vbios, bw_calcs_data* d, const scratch& s) {
  d->d0_underlay_enable = d->d0_underlay_mode != bw_def_none;
  d->d1_underlay_enable = d->d1_underlay_mode != bw_def_none;
  // Counts underlays, not planes: two 4:2:0 underlays give 2 here although four surface entries
  // are enabled.
  d->number_of_underlay_surfaces = (d->d0_underlay_enable ? 1 : 0) + (d->d1_underlay_enable ? 1 : 0);

  const bool is420 = d->underlay_surface_type == bw_def_420;
  // A 4:2:0 underlay takes two entries, luma at the even index and chroma at the odd one, with
  // their own pixel sizes and line-buffer sizes.
  if (is420) {
    d->bytes_per_pixel[0] = d->bytes_per_pixel[2] = 1;
    d->bytes_per_pixel[1] = d->bytes_per_pixel[3] = 2;
    d->lb_size_per_component[0] = d->lb_size_per_component[2] = dceip->underlay420_luma_lb_size_per_component;
    d->lb_size_per_component[1] = d->lb_size_per_component[3] = dceip->underlay420_chroma_lb_size_per_component;
    s.surface_type[0] = s.surface_type[2] = bw_def_underlay420_luma;
    s.surface_type[1] = s.surface_type[3] = bw_def_underlay420_chroma;
  } else if (d->underlay_surface_type == bw_def_422) {
    // Packed formats use the even index alone. The odd entries keep no valid size, which is
    // harmless because the enable flags below switch them off.
    d->bytes_per_pixel[0] = d->bytes_per_pixel[2] = 2;
    d->lb_size_per_component[0] = d->lb_size_per_component[2] = dceip->underlay422_lb_size_per_component;
    s.surface_type[0] = s.surface_type[2] = bw_def_underlay422;
  } else {
    // Every underlay type other than 4:2:0 and 4:2:2 is handled as 4:4:4 with 4 bytes per pixel.
    d->bytes_per_pixel[0] = d->bytes_per_pixel[2] = 4;
    d->lb_size_per_component[0] = d->lb_size_per_component[2] = dceip->lb_size_per_component444;
    s.surface_type[0] = s.surface_type[2] = bw_def_underlay444;
  }
  d->enable[0] = d->d0_underlay_enable;
  d->enable[1] = d->d0_underlay_enable && is420;
  d->enable[2] = d->d1_underlay_enable;
  d->enable[3] = d->d1_underlay_enable && is420;
  for (int i = 0; i < 4; ++i) {
    // Timing is copied from this entry even when underlay-only mode disables it, so the caller
    // must fill in the timing of surfaces 4 and 5 whenever their underlays are used.
    const int g = i < 2 ? 4 : 5;  // the display's graphics surface
    d->use_alpha[i] = false;
    d->scatter_gather_enable_for_pipe[i] = vbios->scatter_gather_enable;
    d->h_total[i] = d->h_total[g];
    d->v_total[i] = d->v_total[g];
    d->pixel_rate[i] = d->pixel_rate[g];
    d->interlace_mode[i] = d->interlace_mode[g];
    s.tiling_mode[i] = is_linear(d->underlay_tiling_mode) ? bw_def_linear : bw_def_landscape;
    d->lb_bpc[i] = d->underlay_lb_bpc;
    // Underlays are modelled as uncompressed, so their average bandwidth is not reduced.
    d->compression_rate[i] = I(1);
    d->access_one_channel_only[i] = false;
    // A zero width adds no cursor data for the plane and later makes its cursor latency hiding
    // unlimited.
    d->cursor_width_pixels[i] = I(0);
  }

  // Both flags must be cleared first, because the loop can only set them.
  d->fbc_enabled = false;
  d->lpt_enabled = false;
  for (int i = 4; i <= 9; ++i) {
    // Graphics entries are packed from index 4: two displays enable 4 and 5.
    d->enable[i] = static_cast<u32>(i) < d->number_of_displays + 4;
    // The display still counts in number_of_displays; just its graphics surface drops out of the
    // sums.
    if (i == 4 && d->d0_underlay_mode == bw_def_underlay_only) d->enable[i] = false;
    if (i == 5 && d->d1_underlay_mode == bw_def_underlay_only) d->enable[i] = false;
    d->use_alpha[i] = (i == 4 && d->d0_underlay_mode == bw_def_blend) || (i == 5 && d->d1_underlay_mode == bw_def_blend);
    d->scatter_gather_enable_for_pipe[i] = vbios->scatter_gather_enable;
    s.surface_type[i] = bw_def_graphics;
    d->lb_size_per_component[i] = dceip->lb_size_per_component444;
    s.tiling_mode[i] = is_linear(d->graphics_tiling_mode) ? bw_def_linear : bw_def_tiled;
    d->lb_bpc[i] = d->graphics_lb_bpc;
    if (d->fbc_en[i] && (dceip->argb_compression_support || d->d0_underlay_mode != bw_def_blended)) {
      // The rate divides average_bandwidth later. The clock-level search uses the uncompressed
      // total, so compression does not lower the chosen levels.
      d->compression_rate[i] = I(vbios->average_compression_rate);
      d->access_one_channel_only[i] = d->lpt_en[i];
    } else {
      d->compression_rate[i] = I(1);
      d->access_one_channel_only[i] = false;
    }
    // These flags apply to the whole run. Together they change the DRAM channel count and
    // efficiency, and fbc_enabled alone takes away the large chunk allowance of the tracker pipe
    // in compute_requests.
    if (d->fbc_en[i]) {
      d->fbc_enabled = true;
      if (d->lpt_en[i]) d->lpt_enabled = true;
    }
    d->cursor_width_pixels[i] = I(vbios->cursor_width);
  }
  // Write-back planes: the validation entry never asks for write-back.
  for (int i = 10; i < kSurfaces; ++i) {
    d->enable[i] = false;
    s.surface_type[i] = i == 10 ? bw_def_display_write_back420_luma : bw_def_display_write_back420_chroma;
    // Set even though the planes are off, because the chunk-limit loop in compute_requests looks
    // at the tiling of every index without testing enable.
    s.tiling_mode[i] = bw_def_linear;
  }

  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // Geometry.
    if (eq(d->h_scale_ratio[i], I(1)) && eq(d->v_scale_ratio[i], I(1)) && s.surface_type[i] == bw_def_graphics &&
        d->stereo_mode[i] == bw_def_mono && !d->interlace_mode[i]) {
      // An unscaled, mono, progressive graphics surface needs no filtering, so the taps given by
      // the caller are overwritten with 1. This has to come before any use of the taps.
      d->h_taps[i] = I(1);
      d->v_taps[i] = I(1);
    }
    // Chroma has half the samples in both directions, so its sizes and scale ratios are halved. A
    // 1920 by 1080 underlay has a 960 by 540 chroma plane, and a ratio of 2 becomes 1.
    if (s.surface_type[i] == bw_def_underlay420_chroma || s.surface_type[i] == bw_def_display_write_back420_chroma) {
      d->pitch_in_pixels_after_surface_type[i] = dv(d->pitch_in_pixels[i], I(2));
      // The fields without an index hold the surface being worked on and are overwritten on the
      // next pass; after the loop they describe the last enabled surface.
      d->src_width_after_surface_type = dv(d->src_width[i], I(2));
      d->src_height_after_surface_type = dv(d->src_height[i], I(2));
      d->hsr_after_surface_type = dv(d->h_scale_ratio[i], I(2));
      d->vsr_after_surface_type = dv(d->v_scale_ratio[i], I(2));
    } else {
      d->pitch_in_pixels_after_surface_type[i] = d->pitch_in_pixels[i];
      d->src_width_after_surface_type = d->src_width[i];
      d->src_height_after_surface_type = d->src_height[i];
      d->hsr_after_surface_type = d->h_scale_ratio[i];
      d->vsr_after_surface_type = d->v_scale_ratio[i];
    }
    // A quarter turn swaps the scale ratios along with the sizes. It follows the chroma halving
    // and precedes the stereo and interlace steps, which work on the directions as scanned out.
    if (rotated(d->rotation_angle[i])) {
      d->src_width_after_rotation = d->src_height_after_surface_type;
      d->src_height_after_rotation = d->src_width_after_surface_type;
      d->hsr_after_rotation = d->vsr_after_surface_type;
      d->vsr_after_rotation = d->hsr_after_surface_type;
    } else {
      d->src_width_after_rotation = d->src_width_after_surface_type;
      d->src_height_after_rotation = d->src_height_after_surface_type;
      d->hsr_after_rotation = d->hsr_after_surface_type;
      d->vsr_after_rotation = d->vsr_after_surface_type;
    }
    d->source_width_pixels[i] = d->src_width_after_rotation;
    d->source_height_pixels = d->src_height_after_rotation;
    // Packed stereo frames carry two views, so the source doubles in the direction in which they
    // are joined.
    if (d->stereo_mode[i] == bw_def_side_by_side)
      d->source_width_pixels[i] = mul(I(2), d->src_width_after_rotation);
    else if (d->stereo_mode[i] == bw_def_top_bottom)
      d->source_height_pixels = mul(I(2), d->src_height_after_rotation);
    d->hsr[i] = d->hsr_after_rotation;
    // Interlaced output doubles the vertical ratio, so each output line steps over twice as many
    // source lines.
    d->vsr[i] = d->interlace_mode[i] ? mul(I(2), d->vsr_after_rotation) : d->vsr_after_rotation;
    // With free panning the start may fall inside a chunk, so one more chunk is counted than plain
    // rounding gives. A width of 1920 becomes 1792 + 256 = 2048, while the other branch leaves it
    // at 1920.
    if (d->panning_and_bezel_adjustment == bw_def_any_lines)
      d->source_width_rounded_up_to_chunks[i] = add(floor_to(sub(d->source_width_pixels[i], I(1)), I(128)), I(256));
    else
      d->source_width_rounded_up_to_chunks[i] = ceil_to(d->source_width_pixels[i], I(128));
    // Despite the field's name the height is not rounded. It serves to compare surfaces when
    // compute_margins looks for matching modes.
    d->source_height_rounded_up_to_chunks[i] = d->source_height_pixels;

    // Line buffer.
    d->source_width_in_lb = dceip->pre_downscaler_enabled && gt(d->hsr[i], I(1))
                                ? dv(d->source_width_pixels[i], d->hsr[i])
                                : d->source_width_pixels[i];
    // Bits stored per component. For 8 and 10 bits the constants come out slightly above the
    // nominal depth, at 8.00390625 and 10.0078125; other depths are used as given.
    bw_fixed f;
    if (d->lb_bpc[i] == 8)
      f = dv(FR(2401171875ll, 100000000), I(3));
    else if (d->lb_bpc[i] == 10)
      f = dv(FR(300234375, 10000000), I(3));
    else
      f = I(d->lb_bpc[i]);
    // The width is padded to 8 pixels and the line to a multiple of 48 bits. For 1920 pixels at 8
    // bits that is 15367.5, rounded up to 15408.
    d->lb_line_pitch = ceil_to(mul(f, ceil_to(d->source_width_in_lb, I(8))), I(48));
    // The number of whole lines the line buffer can hold; part of a line is of no use, hence the
    // floor.
    d->lb_partitions[i] = floor_to(dv(d->lb_size_per_component[i], d->lb_line_pitch), I(1));
    d->lb_partitions_max[i] =
        s.surface_type[i] != bw_def_graphics || dceip->graphics_lb_nodownscaling_multi_line_prefetching ? I(10) : I(7);
    // The hardware limit is 10 lines, or 7 for graphics without multi-line prefetch, however much
    // space is left.
    d->lb_partitions[i] = mn(d->lb_partitions_max[i], d->lb_partitions[i]);
  }

  // Memory set-up.
  d->number_of_dram_channels = vbios->number_of_dram_channels;
  const bool hbm = vbios->memory_type == bw_def_hbm;
  if (d->fbc_enabled && d->lpt_enabled) {
    d->dram_efficiency = hbm ? FR(5, 10) : I(1);
    // Low-power tiling confines traffic to a few channels: mode 1 uses two, mode 2 four, and any
    // other mode one. This replaces the full count for burst calculations, while the
    // average-bandwidth test still reads the full count from vbios.
    d->number_of_dram_channels = dceip->low_power_tiling_mode == 1 ? 2 : dceip->low_power_tiling_mode == 2 ? 4 : 1;
  } else {
    // HBM gets the same efficiency with or without low-power tiling; other memory drops from 1 to
    // 0.8 here.
    d->dram_efficiency = hbm ? FR(5, 10) : FR(8, 10);
  }

  // Request sizing.
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    const bool underlay_plane = i < 4;
    const u32 micro = underlay_plane ? d->underlay_micro_tile_mode : d->graphics_micro_tile_mode;
    // Decides whether scan-out runs across the micro tiles. Rotated underlays always do, and
    // rotated graphics do unless the tiles are themselves rotated. Without rotation, anything but
    // display micro tiling counts as orthogonal.
    if (rotated(d->rotation_angle[i]))
      d->orthogonal_rotation[i] = underlay_plane || d->graphics_micro_tile_mode != bw_def_rotated_micro_tiling;
    else
      d->orthogonal_rotation[i] = micro != bw_def_display_micro_tiling;
    d->underlay_maximum_source_efficient_for_tiling = rotated(d->rotation_angle[i])
                                                          ? dceip->underlay_maximum_height_efficient_for_tiling
                                                          : dceip->underlay_maximum_width_efficient_for_tiling;
    // bytes is what one request fetches and useful is the part the scan-out needs. Their ratio
    // scales later traffic, and useful is also a divisor, so each branch must set it above zero.
    s64 bytes, useful, lines, hiding;
    const u32 bpp = d->bytes_per_pixel[i];
    const bool orth = d->orthogonal_rotation[i];
    if (s.surface_type[i] == bw_def_display_write_back420_luma ||
        s.surface_type[i] == bw_def_display_write_back420_chroma) {
      bytes = 64, useful = 64, lines = 1, hiding = 1;
    } else if (s.tiling_mode[i] == bw_def_linear) {
      bytes = 64, useful = 64, lines = 2, hiding = 2;
    } else if (s.surface_type[i] == bw_def_graphics ||
               gt(d->source_width_rounded_up_to_chunks[i],
                  ceil_to(d->underlay_maximum_source_efficient_for_tiling, I(256)))) {
      // Reached by graphics surfaces and by underlays too wide to be fetched efficiently in larger
      // blocks. The worst case is 4 bytes per pixel in orthogonal order: 32 bytes fetched for 16
      // used, which doubles the memory traffic.
      lines = 2, hiding = 2;
      if (bpp == 8)
        bytes = orth ? 32 : 64, useful = bytes;
      else if (bpp == 4)
        bytes = orth ? 32 : 64, useful = orth ? 16 : 64;
      else if (bpp == 2)
        bytes = 32, useful = 32;
      else
        bytes = 32, useful = 16;
    } else if (orth) {
      // Efficient underlays interleave up to 8 lines per access, yet at most 4 of them count
      // toward hiding latency. The difference doubles the request rate worked out in
      // compute_requests.
      bytes = 64, useful = 64, lines = 8, hiding = 4;
    } else if (bpp == 4) {
      bytes = 64, useful = 64, lines = 2, hiding = 2;
    } else if (bpp == 2) {
      bytes = 64, useful = 64, lines = 4, hiding = 4;
    } else {
      bytes = 64, useful = 64, lines = 8, hiding = 4;
    }
    d->bytes_per_request[i] = I(bytes);
    d->useful_bytes_per_request[i] = I(useful);
    d->lines_interleaved_in_mem_access[i] = I(lines);
    d->latency_hiding_lines[i] = I(hiding);
  }
}

// Line-buffer feeding, buffers, page tables, page open/close and the burst
// and transfer times per clock-level pair.
void compute_requests(const bw_calcs_dceip* dceip, const bw_calcs_vbios* vbios, bw_calcs_data* d, const scratch& s) {
  const bw_fixed chunk = I(dceip->chunk_size);
  const bw_fixed lb_interleave = I(dceip->lines_interleaved_into_lb);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    const bool graphics = s.surface_type[i] == bw_def_graphics;
    const bw_fixed vsr = d->vsr[i];
    // Source lines needed before the first output line, rounded down to a whole line. With 4 taps
    // and a ratio of 1 on a progressive display this is (1 + 4 + 1) / 2 = 3. Interlacing adds half
    // the ratio before the division.
    d->v_filter_init[i] = floor_to(
        dv(add(add(add(I(1), d->v_taps[i]), vsr), mul(mul(I(d->interlace_mode[i] ? 1 : 0), FR(5, 10)), vsr)), I(2)),
        I(1));
    // Free vertical panning may start on any line, so one more line is allowed for.
    if (d->panning_and_bezel_adjustment == bw_def_any_lines) d->v_filter_init[i] = add(d->v_filter_init[i], I(1));
    if (d->stereo_mode[i] == bw_def_top_bottom) {
      // Top-and-bottom stereo caps the initial fill at 4 lines and has one line time in which to
      // do it, where other modes have three.
      d->v_filter_init[i] = mn(d->v_filter_init[i], I(4));
      d->num_lines_at_frame_start = I(1);
    } else {
      d->num_lines_at_frame_start = I(3);
    }
    // Prefetch is refused for downscaled graphics, for free panning and for underlays without
    // hardware support. Otherwise the line buffer must hold more lines than the filter and the
    // next step use: with 4 taps and a ratio of 1, at least 6 partitions.
    if ((gt(vsr, I(1)) && graphics) || d->panning_and_bezel_adjustment == bw_def_any_lines ||
        (!graphics && !dceip->underlay_downscale_prefetch_enabled))
      d->line_buffer_prefetch[i] = false;
    else
      d->line_buffer_prefetch[i] = gt(d->lb_partitions[i], add(d->v_taps[i], ceil_to(vsr, I(1))));
    // Lines arrive in groups, so the initial fill is rounded up to the interleave. Three lines
    // with an interleave of 2 become 4, spread over three line times, or 4/3 lines in per line
    // out.
    d->lb_lines_in_per_line_out_in_beginning_of_frame[i] =
        dv(ceil_to(d->v_filter_init[i], lb_interleave), d->num_lines_at_frame_start);
    bw_fixed middle;
    // Without prefetch, the feed rate is rounded up to one of a few steps: 1, 4/3, 1.5, 2, 3 or 4.
    // A ratio of 1.4 therefore needs 1.5 lines per output line, and ratios above 4 also get 4.
    // With prefetch the exact ratio is enough, but at least 1.
    if (d->line_buffer_prefetch[i])
      middle = mx(I(1), vsr);
    else if (le(vsr, I(1)))
      middle = I(1);
    else if (le(vsr, FR(4, 3)))
      middle = FR(4, 3);
    else if (le(vsr, FR(6, 4)))
      middle = FR(6, 4);
    else if (le(vsr, I(2)))
      middle = I(2);
    else if (le(vsr, I(3)))
      middle = I(3);
    else
      middle = I(4);
    d->lb_lines_in_per_line_out_in_middle_of_frame[i] = middle;
    // Other feed rates cannot use the whole blanking period, which raises the required rate. With
    // a total of 2200, a width of 1920, a 256-pixel chunk and a ratio of 1, the factor is 2200 /
    // ((2200 + 1664) / 2), about 1.14.
    if (d->line_buffer_prefetch[i] || eq(middle, I(2)) || eq(middle, I(4)))
      d->horizontal_blank_and_chunk_granularity_factor[i] = I(1);
    else
      d->horizontal_blank_and_chunk_granularity_factor[i] = dv(
          d->h_total[i], dv(add(d->h_total[i], dv(sub(d->source_width_pixels[i], chunk), d->hsr[i])), I(2)));
    // Builds the request rate from the busier of frame start and mid-frame. At 4/3 lines per line
    // time, 1920 pixels of 4 bytes with 64 useful bytes per request make 160 requests per line
    // time when interleaved and hiding lines are equal.
    bw_fixed r = mx(d->lb_lines_in_per_line_out_in_beginning_of_frame[i], middle);
    r = mul(r, d->source_width_rounded_up_to_chunks[i]);
    r = dv(r, dv(d->h_total[i], d->pixel_rate[i]));
    r = mul(r, I(d->bytes_per_pixel[i]));
    r = dv(r, d->useful_bytes_per_request[i]);
    r = mul(r, d->lines_interleaved_in_mem_access[i]);
    r = dv(r, d->latency_hiding_lines[i]);
    d->request_bandwidth[i] = r;
    // Counts all bytes fetched, including those thrown away, because memory has to deliver them.
    d->display_bandwidth[i] = mul(r, d->bytes_per_request[i]);
  }

  // DMIF buffers.
  d->max_chunks_fbc_mode = I(127);
  // One tiled pipe, found from the tracker setting plus 3, may hold 127 chunks while no surface
  // uses FBC; the others get 15. The table is filled for disabled indexes too.
  for (int i = 0; i < kSurfaces; ++i) {
    d->max_chunks_non_fbc_mode[i] =
        i == static_cast<int>(dceip->dmif_pipe_en_fbc_chunk_tracker) + 3 && !d->fbc_enabled &&
                s.tiling_mode[i] != bw_def_linear
            ? I(127)
            : I(15);
  }
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    switch (s.surface_type[i]) {
      case bw_def_underlay420_luma:
        d->data_buffer_size[i] = I(dceip->underlay_luma_dmif_size);
        break;
      case bw_def_underlay420_chroma:
        d->data_buffer_size[i] = dv(I(dceip->underlay_chroma_dmif_size), I(2));
        break;
      case bw_def_underlay422:
      case bw_def_underlay444:
        // Orthogonal access leaves half of the luma buffer usable.
        d->data_buffer_size[i] = d->orthogonal_rotation[i] ? dv(I(dceip->underlay_luma_dmif_size), I(2))
                                                           : I(dceip->underlay_luma_dmif_size);
        break;
      default: {
        // Graphics buffers are bounded by the chunk tracker and by physical size. At 4 bytes per
        // pixel, 15 chunks of 512 pixels allow 30720 bytes and 127 chunks allow 260096, before the
        // size limit is applied.
        const bw_fixed chunks = d->fbc_en[i] ? d->max_chunks_fbc_mode : d->max_chunks_non_fbc_mode[i];
        // A single display may take several buffers, but with more displays each gets one.
        const bw_fixed limit = d->number_of_displays == 1
                                   ? I(static_cast<s64>(dceip->max_dmif_buffer_allocated) * dceip->graphics_dmif_size)
                                   : I(dceip->graphics_dmif_size);
        d->data_buffer_size[i] = mn(mul(mul(chunks, I(512)), I(d->bytes_per_pixel[i])), limit);
        break;
      }
    }
    // One memory access unit in bytes: a 256-pixel chunk over 2 interleaved lines at 4 bytes per
    // pixel is 2048. Buffer sizes are later rounded up to this unit.
    d->memory_chunk_size_in_bytes[i] = mul(mul(chunk, d->lines_interleaved_in_mem_access[i]), I(d->bytes_per_pixel[i]));
    d->pipe_chunk_size_in_bytes[i] = mul(mul(chunk, lb_interleave), I(d->bytes_per_pixel[i]));
  }
  // A large start value for the minimum; it survives if no surface is enabled.
  d->min_dmif_size_in_time = I(9999);
  d->min_mcifwr_size_in_time = I(9999);
  d->total_requests_for_dmif_size = I(0);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // How long each buffer lasts while the display drains it. The shortest time rules for all,
    // since that surface would run dry first. The buffer is scaled to fetched bytes because
    // display_bandwidth counts those.
    d->min_dmif_size_in_time =
        mn(d->min_dmif_size_in_time, dv(dv(mul(d->data_buffer_size[i], d->bytes_per_request[i]),
                                           d->useful_bytes_per_request[i]),
                                        d->display_bandwidth[i]));
    d->total_requests_for_dmif_size =
        add(d->total_requests_for_dmif_size, dv(d->data_buffer_size[i], d->useful_bytes_per_request[i]));
  }
  // This needs a separate pass, because trimming depends on the minimum time and the request total
  // over all surfaces.
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // Buffers that last longer than the shortest one are trimmed to that time, rounded up to whole
    // memory chunks and never beyond their real size. This cuts the outstanding requests. A single
    // display whose requests fit the request buffer keeps its full size.
    if (dceip->limit_excessive_outstanding_dmif_requests &&
        (d->number_of_displays > 1 || gt(d->total_requests_for_dmif_size, dceip->dmif_request_buffer_size)))
      d->adjusted_data_buffer_size[i] =
          mn(d->data_buffer_size[i],
             ceil_to(mul(d->min_dmif_size_in_time, d->display_bandwidth[i]), d->memory_chunk_size_in_bytes[i]));
    else
      d->adjusted_data_buffer_size[i] = d->data_buffer_size[i];
  }

  // Scatter-gather page tables.
  d->peak_pte_request_to_eviction_ratio_limiting =
      d->number_of_displays <= 1 && !rotated(d->rotation_angle[4])
          ? dceip->peak_pte_request_to_eviction_ratio_limiting_single_display_no_rotation
          : dceip->peak_pte_request_to_eviction_ratio_limiting_multiple_displays_or_single_rotated_display;
  for (int i = 0; i < kSurfaces; ++i) {
    // Skipped surfaces keep no valid page-table values; the later readers of those values test the
    // same flag.
    if (!d->enable[i] || !d->scatter_gather_enable_for_pipe[i]) continue;
    const u32 bpp = d->bytes_per_pixel[i];
    const bool rot = rotated(d->rotation_angle[i]);
    const bw_fixed tiled_rows = I(dceip->scatter_gather_pte_request_rows_in_tiling_mode);
    if (s.tiling_mode[i] == bw_def_linear) {
      // A linear page of 4096 bytes is a strip of one line, 1024 pixels wide at 4 bytes per pixel.
      // The row height is then the number of lines prefetched.
      d->useful_pte_per_pte_request = I(8);
      d->scatter_gather_page_width[i] = dv(I(4096), I(bpp));
      d->scatter_gather_page_height[i] = I(1);
      d->scatter_gather_pte_request_rows = I(1);
      d->scatter_gather_row_height = I(dceip->scatter_gather_lines_of_pte_prefetching_in_linear_mode);
    } else {
      // Tiled pages are rectangles that hold 4096 bytes, such as 32 by 32 pixels at 4 bytes or 64
      // by 32 at 2. When rotated, a request yields one useful entry instead of eight, because
      // neighbouring entries lie across the scan direction.
      d->scatter_gather_pte_request_rows = tiled_rows;
      if (!rot && bpp == 4) {
        d->useful_pte_per_pte_request = I(8);
        d->scatter_gather_page_width[i] = I(32);
        d->scatter_gather_page_height[i] = I(32);
      } else if (!rot && bpp == 2) {
        d->useful_pte_per_pte_request = I(8);
        d->scatter_gather_page_width[i] = I(64);
        d->scatter_gather_page_height[i] = I(32);
      } else if (rot && bpp == 4) {
        d->useful_pte_per_pte_request = I(1);
        d->scatter_gather_page_width[i] = I(32);
        d->scatter_gather_page_height[i] = I(32);
      } else if (rot && bpp == 2) {
        d->useful_pte_per_pte_request = I(1);
        d->scatter_gather_page_width[i] = I(32);
        d->scatter_gather_page_height[i] = I(64);
      } else {
        d->useful_pte_per_pte_request = rot ? I(1) : I(8);
        d->scatter_gather_page_width[i] = I(64);
        d->scatter_gather_page_height[i] = I(64);
      }
      d->scatter_gather_row_height = d->scatter_gather_page_height[i];
    }
    // With 256-pixel chunks and 32-pixel pages, eight useful entries per request give 1 request
    // per chunk, and one useful entry gives 8. The value can be a fraction, so users of it round
    // up later.
    d->pte_request_per_chunk[i] = dv(dv(chunk, d->scatter_gather_page_width[i]), d->useful_pte_per_pte_request);
    // Requests for one row of pages. A width of 1920 in 256-pixel chunks at 1 request each is 7.5,
    // rounded up to 8. For tiled surfaces the two heights cancel; for linear ones the page height
    // is 1, so the prefetched lines multiply the count.
    d->scatter_gather_pte_requests_in_row[i] =
        dv(mul(ceil_to(mul(dv(d->source_width_rounded_up_to_chunks[i], chunk), d->pte_request_per_chunk[i]), I(1)),
               d->scatter_gather_row_height),
           d->scatter_gather_page_height[i]);
    d->scatter_gather_pte_requests_in_vblank[i] =
        mul(d->scatter_gather_pte_request_rows, d->scatter_gather_pte_requests_in_row[i]);
    // A zero ratio means no eviction limit, so the whole blanking demand may be outstanding.
    if (eq(d->peak_pte_request_to_eviction_ratio_limiting, I(0))) {
      d->scatter_gather_pte_request_limit[i] = d->scatter_gather_pte_requests_in_vblank[i];
    } else {
      const bw_fixed chunks_in_buffer =
          dv(ceil_to(d->adjusted_data_buffer_size[i], d->memory_chunk_size_in_bytes[i]),
             d->memory_chunk_size_in_bytes[i]);
      // The limit follows the number of buffered chunks but does not exceed the blanking demand.
      // The minimum is applied last, so it wins even when the surface needs fewer requests than
      // that.
      d->scatter_gather_pte_request_limit[i] =
          mx(dceip->minimum_outstanding_pte_request_limit,
             mn(d->scatter_gather_pte_requests_in_vblank[i],
                ceil_to(mul(mul(chunks_in_buffer, d->pte_request_per_chunk[i]),
                            d->peak_pte_request_to_eviction_ratio_limiting),
                        I(1))));
    }
  }

  // Cursor, page open/close and totals.
  const bw_fixed banks_channels = mul(I(vbios->number_of_dram_banks), I(d->number_of_dram_channels));
  // A linear pitch that is a multiple of this size gets its own page-switch cost below. With 16
  // banks and 8 channels it is 32768 bytes.
  d->inefficient_linear_pitch_in_bytes = mul(I(256), banks_channels);
  d->cursor_total_data = I(0);
  d->cursor_total_request_groups = I(0);
  d->scatter_gather_total_pte_requests = I(0);
  d->scatter_gather_total_pte_request_groups = I(0);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // Two cursor lines at 4 bytes per pixel, so a 128-pixel cursor adds 1024 bytes.
    d->cursor_total_data = add(d->cursor_total_data, mul(mul(I(2), d->cursor_width_pixels[i]), I(4)));
    // Large-cursor hardware is charged a fixed number of groups for each enabled surface, whatever
    // the cursor width.
    d->cursor_total_request_groups =
        add(d->cursor_total_request_groups, dceip->large_cursor
                                                ? I(dceip->cursor_max_outstanding_group_num + 1)
                                                : ceil_to(dv(d->cursor_width_pixels[i], dceip->cursor_chunk_width), I(1)));
    if (d->scatter_gather_enable_for_pipe[i]) {
      d->scatter_gather_total_pte_requests =
          add(d->scatter_gather_total_pte_requests, d->scatter_gather_pte_request_limit[i]);
      // A group is the set of requests for one chunk. The size is rounded up to at least one whole
      // request before dividing, which keeps a fractional rate from inflating the group count.
      d->scatter_gather_total_pte_request_groups =
          add(d->scatter_gather_total_pte_request_groups,
              ceil_to(dv(d->scatter_gather_pte_request_limit[i], ceil_to(d->pte_request_per_chunk[i], I(1))), I(1)));
    }
  }
  d->tile_width_in_pixels = I(8);
  d->dmif_total_number_of_data_request_page_close_open = I(0);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    const bw_fixed bpp = I(d->bytes_per_pixel[i]);
    // The bytes read before a new page must be opened. For tiled surfaces the wider of a page row
    // and a run of 8-pixel tiles over all banks and channels counts. At 4 bytes per pixel, a
    // 32-pixel page and 128 banks times channels, that is 4096, times 2 lines is 8192.
    if (d->scatter_gather_enable_for_pipe[i] && s.tiling_mode[i] != bw_def_linear) {
      d->bytes_per_page_close_open =
          mul(d->lines_interleaved_in_mem_access[i],
              mx(mul(bpp, d->scatter_gather_page_width[i]), mul(mul(bpp, I(8)), banks_channels)));
    } else if (d->scatter_gather_enable_for_pipe[i] && s.tiling_mode[i] == bw_def_linear &&
               eq(floor_to(mul(d->pitch_in_pixels_after_surface_type[i], bpp), d->inefficient_linear_pitch_in_bytes),
                  mul(d->pitch_in_pixels_after_surface_type[i], bpp))) {
      // The floor equals the pitch just when the pitch is an exact multiple of the inefficient
      // size; page switches then follow the line alternation slice.
      d->bytes_per_page_close_open = dceip->linear_mode_line_request_alternation_slice;
    } else {
      // The general case is one page opened per memory chunk, with scatter-gather off or an
      // ordinary linear pitch.
      d->bytes_per_page_close_open = d->memory_chunk_size_in_bytes[i];
    }
    d->dmif_total_number_of_data_request_page_close_open =
        add(d->dmif_total_number_of_data_request_page_close_open,
            dv(ceil_to(d->adjusted_data_buffer_size[i], d->memory_chunk_size_in_bytes[i]),
               d->bytes_per_page_close_open));
  }
  // Data, page-table and cursor accesses are taken as opening pages one after another, so their
  // counts are added. The result is a floor under every burst time below.
  d->dmif_total_page_close_open_time =
      dv(mul(add(add(d->dmif_total_number_of_data_request_page_close_open, d->scatter_gather_total_pte_request_groups),
                 d->cursor_total_request_groups),
             vbios->trc),
         I(1000));
  d->mcifwr_total_page_close_open_time = I(0);
  d->total_requests_for_adjusted_dmif_size = I(0);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // The buffer size as seen by memory: at 32 bytes fetched for 16 used, a 30720-byte buffer
    // costs 61440 bytes of traffic.
    d->adjusted_data_buffer_size_in_memory[i] =
        dv(mul(d->adjusted_data_buffer_size[i], d->bytes_per_request[i]), d->useful_bytes_per_request[i]);
    d->total_requests_for_adjusted_dmif_size =
        add(d->total_requests_for_adjusted_dmif_size, dv(d->adjusted_data_buffer_size[i], d->useful_bytes_per_request[i]));
  }
  // Requests beyond the available slots must wait for another round trip. With 256 slots, 300
  // requests take 2 trips, and each trip pays the full urgent latency.
  d->total_dmifmc_urgent_trips = ceil_to(
      dv(d->total_requests_for_adjusted_dmif_size,
         add(dceip->dmif_request_buffer_size,
             I(static_cast<s64>(vbios->number_of_request_slots_gmc_reserves_for_dmif_per_channel) *
               d->number_of_dram_channels))),
      I(1));
  d->total_dmifmc_urgent_latency = mul(vbios->dmifmc_urgent_latency, d->total_dmifmc_urgent_trips);

  d->total_display_reads_required_data = I(0);
  d->total_display_reads_required_dram_access_data = I(0);
  d->total_display_writes_required_data = I(0);
  d->total_display_writes_required_dram_access_data = I(0);
  const bool hbm = vbios->memory_type == bw_def_hbm;
  // Eight transfers of the channel width in bytes, so a 64-bit channel moves 64 bytes per burst.
  const u32 burst_bytes = 8 * vbios->dram_channel_width_in_bits / 8;
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    d->display_reads_required_data = d->adjusted_data_buffer_size_in_memory[i];
    // A request smaller than a DRAM burst still occupies the whole burst: 32-byte requests on
    // 64-byte bursts double the DRAM traffic. HBM is exempt from this rounding.
    d->display_reads_required_dram_access_data =
        hbm ? d->adjusted_data_buffer_size_in_memory[i]
            : mul(d->adjusted_data_buffer_size_in_memory[i], ceil_to(dv(I(burst_bytes), d->bytes_per_request[i]), I(1)));
    d->total_display_reads_required_data = add(d->total_display_reads_required_data, d->display_reads_required_data);
    d->total_display_reads_required_dram_access_data =
        add(d->total_display_reads_required_dram_access_data, d->display_reads_required_dram_access_data);
  }
  // Cursor data and page-table requests of 64 bytes are shared totals, so they are added once
  // after the loop and are not rounded to bursts.
  const bw_fixed extra = add(d->cursor_total_data, mul(d->scatter_gather_total_pte_requests, I(64)));
  d->total_display_reads_required_data = add(d->total_display_reads_required_data, extra);
  d->total_display_reads_required_dram_access_data = add(d->total_display_reads_required_dram_access_data, extra);

  // First and last output pixel.
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    const bw_fixed swr = d->source_width_rounded_up_to_chunks[i];
    // The source pixels needed before anything can be output, in three steps by initial filter
    // lines: four full lines above 4, 512 pixels above 2, otherwise none.
    if (gt(d->v_filter_init[i], I(4)))
      d->src_pixels_for_first_output_pixel[i] = mul(I(4), swr);
    else if (gt(d->v_filter_init[i], I(2)))
      d->src_pixels_for_first_output_pixel[i] = I(512);
    else
      d->src_pixels_for_first_output_pixel[i] = I(0);
    d->src_data_for_first_output_pixel[i] =
        dv(mul(mul(d->src_pixels_for_first_output_pixel[i], I(d->bytes_per_pixel[i])), d->bytes_per_request[i]),
           d->useful_bytes_per_request[i]);
    const bw_fixed filter_lines = ceil_to(d->v_filter_init[i], lb_interleave);
    // A line must be complete before its last pixel leaves, so the larger of the steady feed and
    // the initial fill counts, both rounded up to the line-buffer interleave.
    d->src_pixels_for_last_output_pixel[i] =
        mul(swr, mx(mul(ceil_to(d->vsr[i], lb_interleave), d->horizontal_blank_and_chunk_granularity_factor[i]),
                    filter_lines));
    // The byte count takes the memory interleave instead of the steady feed, since memory delivers
    // whole interleaved groups of lines.
    d->src_data_for_last_output_pixel[i] =
        dv(mul(mul(mul(swr, mx(d->lines_interleaved_in_mem_access[i], filter_lines)), I(d->bytes_per_pixel[i])),
               d->bytes_per_request[i]),
           d->useful_bytes_per_request[i]);
    // The time spent showing one line. Data for the last pixel may arrive this much later than
    // data for the first, so the formulas below subtract it.
    d->active_time[i] = dv(dv(swr, d->hsr[i]), d->pixel_rate[i]);
  }

  // Burst and transfer times.
  const bw_fixed width_bytes = dv(I(vbios->dram_channel_width_in_bits), I(8));
  const bw_fixed port_share = dv(I(dceip->percent_of_ideal_port_bw_received_after_urgent_latency), I(100));
  for (int j = 0; j < kYLevels; ++j) {
    for (int k = 0; k < kSLevels; ++k) {
      // The slowest of three paths sets the time to refill all buffers: opening pages, the DRAM
      // channels at memory level j, or the return bus at system level k. Raising just one clock
      // helps until another path becomes the limit.
      d->dmif_burst_time[j][k] =
          mx(d->dmif_total_page_close_open_time,
             dv(d->total_display_reads_required_dram_access_data,
                mul(mul(mul(d->dram_efficiency, s.yclk[j]), width_bytes), I(d->number_of_dram_channels))),
             dv(d->total_display_reads_required_data, mul(mul(s.sclk[k], vbios->data_return_bus_width), port_share)));
    }
  }
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // Uses the low-voltage display clock limit, because the actual display clock is chosen later
    // and depends on results of this stage.
    d->dmif_buffer_transfer_time[i] =
        mul(d->source_width_rounded_up_to_chunks[i],
            dv(dceip->lb_write_pixels_per_dispclk,
               dv(vbios->low_voltage_max_dispclk, dceip->display_pipe_throughput_factor)));
    // The number of complete buffer refills before the first pixel. The floor means data that fits
    // in less than one buffer costs no extra burst.
    const bw_fixed first_blocks =
        floor_to(dv(d->src_data_for_first_output_pixel[i], d->adjusted_data_buffer_size_in_memory[i]), I(1));
    const bw_fixed last_blocks =
        floor_to(dv(d->src_data_for_last_output_pixel[i], d->adjusted_data_buffer_size_in_memory[i]), I(1));
    for (int j = 0; j < kYLevels; ++j) {
      for (int k = 0; k < kSLevels; ++k) {
        const bw_fixed u = add(d->total_dmifmc_urgent_latency, d->dmif_burst_time[j][k]);
        // The later of two deadlines, first pixel or last pixel, with each refill paying urgent
        // latency plus a burst. The last pixel gains the active time, so its term can be negative;
        // the first-pixel term then wins.
        d->line_source_transfer_time[i][j][k] =
            mx(mul(u, first_blocks),
               sub(add(mul(u, last_blocks), d->dmif_buffer_transfer_time[i]), d->active_time[i]));
      }
    }
    d->v_scaler_efficiency = v_scaler_efficiency_of(dceip, d, s, i);
    d->scaler_limits_factor = scaler_limits_factor_of(dceip, d, i, d->v_scaler_efficiency);
    for (int j = 0; j < kYLevels; ++j) {
      for (int k = 0; k < kSLevels; ++k) {
        // The request path is limited by the system clock or by half the display clock that the
        // scaler needs, whichever is slower. It is worked out from the pixel rate because the
        // final display clock is not yet known.
        const bw_fixed rate =
            mn(mul(d->bytes_per_request[i], s.sclk[k]),
               dv(mul(mul(d->bytes_per_request[i], d->pixel_rate[i]), d->scaler_limits_factor), I(2)));
        // Follows the same two deadlines as the urgent case, but pays no urgent latency per refill
        // and doubles the result. It feeds both the speed-change margins and the p-state
        // watermark.
        d->dram_speed_change_line_source_transfer_time[i][j][k] = mul(
            I(2),
            mx(add(dv(d->src_data_for_first_output_pixel[i], rate), mul(d->dmif_burst_time[j][k], first_blocks)),
               sub(add(dv(d->src_data_for_last_output_pixel[i], rate), mul(d->dmif_burst_time[j][k], last_blocks)),
                   d->active_time[i])));
      }
    }
  }
}

// Latency hiding, CPU and memory-clock state changes, average bandwidth.
void compute_margins(const bw_calcs_dceip* dceip, const bw_calcs_vbios* vbios, bw_calcs_data* d, const scratch& s) {
  // The count must be complete before the next loop, which reserves line-buffer lines according to
  // it. It counts enabled surfaces, so a 4:2:0 underlay adds two.
  d->number_of_displays_enabled = 0;
  for (int i = 0; i < kSurfaces; ++i) {
    // Cleared for all indexes, since the margin search below can only set it.
    d->display_pstate_change_enable[i] = false;
    if (d->enable[i]) ++d->number_of_displays_enabled;
  }
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    const bw_fixed vsr = d->vsr[i];
    const bw_fixed line_time = dv(d->h_total[i], d->pixel_rate[i]);
    // 9999 stands for no limit, used when there is no cursor or when the gating setting covers it.
    // Otherwise the cursor buffer, less one line, or three above a vertical ratio of 2, is turned
    // into time at the line rate.
    if (!eq(dceip->stutter_and_dram_clock_state_change_gated_before_cursor, I(0)) ||
        eq(d->cursor_width_pixels[i], I(0)))
      d->cursor_latency_hiding[i] = I(9999);
    else
      d->cursor_latency_hiding[i] = dv(dv(mul(sub(dceip->cursor_dcp_buffer_lines, I(gt(vsr, I(2)) ? 3 : 1)),
                                              d->h_total[i]),
                                          vsr),
                                       d->pixel_rate[i]);
    // Whole and partial lines held in the data buffer: 30720 bytes at 4 bytes per pixel and a
    // width of 1920 is 4 lines.
    const bw_fixed buffered_lines =
        dv(dv(d->data_buffer_size[i], I(d->bytes_per_pixel[i])), d->source_width_pixels[i]);
    bw_fixed lines;
    // When the line buffer can prefetch several lines, its spare partitions add to the hiding
    // time. One is held back, or two with three or more enabled surfaces. Other surfaces count one
    // line, plus one if prefetch is on.
    if (dceip->graphics_lb_nodownscaling_multi_line_prefetching && s.surface_type[i] == bw_def_graphics &&
        (eq(vsr, I(1)) || (le(vsr, FR(8, 10)) && le(d->v_taps[i], I(2)) && d->lb_bpc[i] == 8)))
      lines = add(sub(d->lb_partitions[i], I(d->number_of_displays_enabled >= 3 ? 2 : 1)), buffered_lines);
    else
      lines = add(add(buffered_lines, I(1)), I(d->line_buffer_prefetch[i] ? 1 : 0));
    // The urgent latency is taken off because the buffer must cover it anyway. The result can be
    // negative when the buffer is short, and the margin tests then reject the surface.
    d->minimum_latency_hiding[i] = sub(mul(dv(lines, vsr), line_time), d->total_dmifmc_urgent_latency);
    d->minimum_latency_hiding_with_cursor[i] = mn(d->minimum_latency_hiding[i], d->cursor_latency_hiding[i]);
    // A more hopeful estimate that gives back half the urgent latency. Memory speed changes are
    // judged by this one, self-refresh by the minimum.
    d->maximum_latency_hiding[i] =
        add(d->minimum_latency_hiding[i], mul(FR(5, 10), d->total_dmifmc_urgent_latency));
    d->maximum_latency_hiding_with_cursor[i] = mn(d->maximum_latency_hiding[i], d->cursor_latency_hiding[i]);
  }

  // The CPU's blackout keeps its start values: no supported ASIC has one.
  for (int j = 0; j < kYLevels; ++j) {
    for (int k = 0; k < kSLevels; ++k) {
      // These neutral values pass the tests in blackout_ok and add nothing to the display clock,
      // as long as the high-voltage limit is above zero.
      d->blackout_duration_margin[j][k] = I(9999);
      d->dispclk_required_for_blackout_duration[j][k] = I(0);
      d->dispclk_required_for_blackout_recovery[j][k] = I(0);
    }
  }
  const bw_fixed high_dispclk = vbios->high_voltage_max_dispclk;
  // Judged at the fastest pair of clocks: if the change is impossible there, no level is asked to
  // support it. The recovery case builds on the duration case.
  d->cpup_state_change_enable = gt(d->blackout_duration_margin[2][7], I(0)) &&
                                lt(d->dispclk_required_for_blackout_duration[2][7], high_dispclk);
  d->cpuc_state_change_enable =
      d->cpup_state_change_enable && lt(d->dispclk_required_for_blackout_recovery[2][7], high_dispclk);

  for (int j = 0; j < kYLevels; ++j) {
    for (int k = 0; k < kSLevels; ++k) {
      // Start values for this pair of levels. A minimum left at 9999 means that no surface had a
      // usable margin, and later tests treat that as failure.
      d->min_dram_speed_change_margin[j][k] = I(9999);
      d->dispclk_required_for_dram_speed_change[j][k] = I(0);
      d->num_displays_with_margin[j][k] = 0;
      for (int i = 0; i < kSurfaces; ++i) {
        if (!d->enable[i]) continue;
        // What remains of the buffered time after the clock switch, one refill of the buffers and
        // the line transfer at this pair of levels.
        d->dram_speed_change_margin =
            sub(sub(sub(d->maximum_latency_hiding_with_cursor[i], vbios->nbp_state_change_latency),
                    d->dmif_burst_time[j][k]),
                d->dram_speed_change_line_source_transfer_time[i][j][k]);
        const bw_fixed margin = d->dram_speed_change_margin;
        // Surfaces without a positive margin are left out of the minimum; they show up as a lower
        // num_displays_with_margin. The test also keeps the division by margin below from meeting
        // zero.
        if (!(gt(margin, I(0)) && lt(margin, I(9999)))) continue;
        d->min_dram_speed_change_margin[j][k] = mn(d->min_dram_speed_change_margin[j][k], margin);
        const bw_fixed per_pixel = dv(dceip->display_pipe_throughput_factor, dceip->lb_write_pixels_per_dispclk);
        // The display clock needed to refill the line buffer within the margin. The last pixel may
        // also use the active time, so the larger of the two demands is kept.
        d->dispclk_required_for_dram_speed_change_pipe[j][k] =
            mx(dv(mul(d->src_pixels_for_last_output_pixel[i], per_pixel), add(margin, d->active_time[i])),
               dv(mul(d->src_pixels_for_first_output_pixel[i], per_pixel), margin));
        if (lt(d->dispclk_required_for_dram_speed_change_pipe[j][k], high_dispclk)) {
          // Set once any pair of levels works and not cleared for the others. The count per pair
          // beside it tells which pairs serve all such surfaces, and mclk_switch_ok compares the
          // two.
          d->display_pstate_change_enable[i] = true;
          d->num_displays_with_margin[j][k] += 1;
          d->dispclk_required_for_dram_speed_change[j][k] =
              mx(d->dispclk_required_for_dram_speed_change[j][k], d->dispclk_required_for_dram_speed_change_pipe[j][k]);
        }
      }
    }
  }
  d->number_of_displays_enabled_with_margin = 0;
  for (int i = 0; i < kSurfaces; ++i)
    if (d->enable[i] && d->display_pstate_change_enable[i]) ++d->number_of_displays_enabled_with_margin;

  // For surfaces that cannot switch while active, the blanking period is the alternative, so its
  // margin is found for each enabled surface.
  d->min_vblank_dram_speed_change_margin = I(9999);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // The idle lines are the total less the displayed height, plus 4: a total of 1125 and a height
    // of 1080 at a ratio of 1 give 49. Level pair [0][0] is used, the slowest clocks.
    d->v_blank_dram_speed_change_margin[i] =
        sub(sub(sub(dv(mul(sub(d->v_total[i], sub(dv(d->src_height[i], d->v_scale_ratio[i]), I(4))), d->h_total[i]),
                       d->pixel_rate[i]),
                    vbios->nbp_state_change_latency),
                d->dmif_burst_time[0][0]),
            d->dram_speed_change_line_source_transfer_time[i][0][0]);
    d->min_vblank_dram_speed_change_margin =
        mn(d->min_vblank_dram_speed_change_margin, d->v_blank_dram_speed_change_margin[i]);
  }
  d->number_of_aligned_displays_with_no_margin = 0;
  for (int i = 0; i < kSurfaces; ++i) {
    d->displays_with_same_mode[i] = I(0);
    // Only surfaces that must rely on blanking, and whose blanking is long enough, can form an
    // aligned group.
    if (!d->enable[i] || d->display_pstate_change_enable[i] || !gt(d->v_blank_dram_speed_change_margin[i], I(0)))
      continue;
    for (int j = 0; j < kSurfaces; ++j) {
      // A surface always matches itself, so a lone one counts 1. Others join just when the
      // displays are synchronized, because their blanking periods must coincide for a common
      // switch.
      if (!d->enable[j] || (j != i && !d->display_synchronization_enabled)) continue;
      if (eq(d->source_width_rounded_up_to_chunks[i], d->source_width_rounded_up_to_chunks[j]) &&
          eq(d->source_height_rounded_up_to_chunks[i], d->source_height_rounded_up_to_chunks[j]) &&
          eq(d->vsr[i], d->vsr[j]) && eq(d->hsr[i], d->hsr[j]) && eq(d->pixel_rate[i], d->pixel_rate[j]))
        d->displays_with_same_mode[i] = add(d->displays_with_same_mode[i], I(1));
    }
    const s64 count = bw_fixed_to_int(d->displays_with_same_mode[i]);
    // The largest group of matching surfaces is kept; separate groups do not blank together, so
    // they are not added up.
    if (count > static_cast<s64>(d->number_of_aligned_displays_with_no_margin))
      d->number_of_aligned_displays_with_no_margin = static_cast<u32>(count);
  }
  // Each enabled surface must either switch while active or belong to the one aligned group: with
  // three surfaces, one with a margin and two aligned add up to 3. At least one needs an active
  // margin, and the fastest pair of levels must also work.
  d->nbp_state_change_enable =
      d->number_of_displays_enabled_with_margin > 0 &&
      d->number_of_displays_enabled_with_margin + d->number_of_aligned_displays_with_no_margin ==
          d->number_of_displays_enabled &&
      gt(d->min_dram_speed_change_margin[2][7], I(0)) && lt(d->min_dram_speed_change_margin[2][7], I(9999)) &&
      lt(d->dispclk_required_for_dram_speed_change[2][7], high_dispclk);

  d->total_average_bandwidth_no_compression = I(0);
  d->total_average_bandwidth = I(0);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // The steady rate over a line: source bytes per line time, times the source lines consumed per
    // output line, times the overfetch. Unlike display_bandwidth it ignores the peak at frame
    // start.
    d->average_bandwidth_no_compression[i] =
        dv(mul(mul(dv(mul(d->source_width_rounded_up_to_chunks[i], I(d->bytes_per_pixel[i])),
                      dv(d->h_total[i], d->pixel_rate[i])),
                   d->vsr[i]),
               d->bytes_per_request[i]),
           d->useful_bytes_per_request[i]);
    d->average_bandwidth[i] = dv(d->average_bandwidth_no_compression[i], d->compression_rate[i]);
    d->total_average_bandwidth_no_compression =
        add(d->total_average_bandwidth_no_compression, d->average_bandwidth_no_compression[i]);
    d->total_average_bandwidth = add(d->total_average_bandwidth, d->average_bandwidth[i]);
  }
}

bool blackout_ok(const bw_calcs_data* d, bw_fixed high_dispclk, int y, int s) {
  // The margin is tested just for state changes that were found possible at the fastest pair; if
  // one is off, the level need not support it.
  if (d->cpup_state_change_enable &&
      !(gt(d->blackout_duration_margin[y][s], I(0)) && lt(d->dispclk_required_for_blackout_duration[y][s], high_dispclk)))
    return false;
  if (d->cpuc_state_change_enable && !lt(d->dispclk_required_for_blackout_recovery[y][s], high_dispclk)) return false;
  return true;
}

bool mclk_switch_ok(const bw_calcs_data* d, bw_fixed max_dispclk, int y, int s) {
  // A level is not held back when the caller does not ask for switching support, or when switching
  // is impossible even at the fastest pair.
  if (!(d->increase_voltage_to_support_mclk_switch && d->nbp_state_change_enable)) return true;
  // Every surface that can switch at some pair must be able to switch at this one, hence the equal
  // counts. The caller passes the display clock limit for the voltage it is testing.
  return gt(d->min_dram_speed_change_margin[y][s], I(0)) && lt(d->min_dram_speed_change_margin[y][s], I(9999)) &&
         le(d->dispclk_required_for_dram_speed_change[y][s], max_dispclk) &&
         d->num_displays_with_margin[y][s] == d->number_of_displays_enabled_with_margin;
}

// Clock levels, display clock, deep sleep and the watermarks.
void compute_clocks_and_watermarks(const bw_calcs_dceip* dceip, const bw_calcs_vbios* vbios, bw_calcs_data* d,
                                   const scratch& s) {
  const bw_fixed high_dispclk = vbios->high_voltage_max_dispclk;
  d->min_cursor_memory_interface_buffer_size_in_time = I(9999);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i] || eq(d->cursor_width_pixels[i], I(0))) continue;
    // The number of buffered cursor lines: 4 for a cursor of up to 64 pixels on large-cursor
    // hardware, otherwise 2. Dividing by the vertical ratio and multiplying by the line time gives
    // how long they last.
    const int n = gt(d->cursor_width_pixels[i], I(64)) || !dceip->large_cursor ? 2 : 4;
    d->min_cursor_memory_interface_buffer_size_in_time =
        mn(d->min_cursor_memory_interface_buffer_size_in_time,
           dv(mul(dv(I(n), d->vsr[i]), d->h_total[i]), d->pixel_rate[i]));
  }
  // Stored as a whole number, and charged just with fewer than three enabled surfaces.
  d->chunk_request_delay =
      d->number_of_displays_enabled < 3 ? static_cast<u32>(bw_fixed_to_int(dv(I(512), high_dispclk))) : 0;
  // The buffer that empties first, cursor or data, sets the time for all reads.
  d->min_read_buffer_size_in_time = mn(d->min_cursor_memory_interface_buffer_size_in_time, d->min_dmif_size_in_time);
  d->display_reads_time_for_data_transfer =
      sub(sub(d->min_read_buffer_size_in_time, d->total_dmifmc_urgent_latency), I(d->chunk_request_delay));
  // No time at all for the transfer cannot be carried at any clock: the
  // requirements become 9999, which fails the validation.
  const bool no_time = eq(d->display_reads_time_for_data_transfer, I(0));
  d->dmif_required_dram_bandwidth =
      no_time ? I(9999) : dv(d->total_display_reads_required_dram_access_data, d->display_reads_time_for_data_transfer);
  // The latency each trip could afford after page switches are paid for. It is compared below with
  // the latency the memory really has.
  d->required_dmifmc_urgent_latency_for_page_close_open =
      dv(sub(d->min_read_buffer_size_in_time, d->dmif_total_page_close_open_time), d->total_dmifmc_urgent_trips);
  // Neutral values for the write-back path, which has no enabled surfaces and so asks for no
  // bandwidth or clock.
  d->mcifwr_required_dram_bandwidth = I(0);
  d->required_mcifmcwr_urgent_latency = I(9999);
  d->mcifwr_required_sclk = I(0);

  const bw_fixed width_bytes = dv(I(vbios->dram_channel_width_in_bits), I(8));
  bool forced_high = false;
  // Too many outstanding page-table requests cannot be cured by a faster clock, so the search is
  // skipped, the highest level is taken and the outcome records the reason.
  if (gt(d->scatter_gather_total_pte_requests, dceip->maximum_total_outstanding_pte_requests_allowed_by_saw)) {
    d->required_dram_bandwidth_gbyte_per_second = I(9999);
    d->y_clk_level = bw_def_high;
    d->y_clk_level_outcome = bw_def_exceeded_allowed_outstanding_pte_req_queue_size;
    forced_high = true;
  } else if (lt(d->required_dmifmc_urgent_latency_for_page_close_open, vbios->dmifmc_urgent_latency)) {
    // Page switching leaves less time per trip than the urgent latency. This too is independent of
    // the clock level, so it is handled like the case above with its own outcome.
    d->required_dram_bandwidth_gbyte_per_second = I(9999);
    d->y_clk_level = bw_def_high;
    d->y_clk_level_outcome = bw_def_exceeded_allowed_page_close_open;
    forced_high = true;
  } else {
    d->required_dram_bandwidth_gbyte_per_second = dv(d->dmif_required_dram_bandwidth, I(1000));
    const bw_fixed dram_share =
        dv(I(dceip->max_average_percent_of_ideal_drambw_display_can_use_in_normal_system_operation), I(100));
    // A level must carry both the average and the peak load. The average is held to a share of all
    // channels, while the peak uses the DRAM efficiency and the channels in use, which may be
    // fewer with low-power tiling.
    auto fits = [&](int j) {
      return lt(d->total_average_bandwidth_no_compression,
                mul(mul(mul(dram_share, s.yclk[j]), width_bytes), I(vbios->number_of_dram_channels))) &&
             lt(mul(d->required_dram_bandwidth_gbyte_per_second, I(1000)),
                mul(mul(mul(d->dram_efficiency, s.yclk[j]), width_bytes), I(d->number_of_dram_channels)));
    };
    // Starts from the highest level, which is judged by bandwidth alone, and so remains as the
    // fallback when the lower ones fail.
    d->y_clk_level = bw_def_high;
    d->y_clk_level_outcome = fits(2) ? bw_def_ok : bw_def_exceeded_allowed_maximum_bw;
    // Tries the slowest level first and stops at the first that works. Blackout and memory-switch
    // tests assume system level 7, since the system clock is chosen afterwards.
    for (int j = 0; j < 2; ++j) {
      if (fits(j) && blackout_ok(d, high_dispclk, j, 7) && mclk_switch_ok(d, high_dispclk, j, 7)) {
        d->y_clk_level = static_cast<u32>(j);
        d->y_clk_level_outcome = bw_def_ok;
        break;
      }
    }
  }
  // The level code doubles as an index into the memory clock table, so bw_def_high has to match
  // its last slot, 2.
  const int y = static_cast<int>(d->y_clk_level);
  d->dram_bandwidth = mul(mul(mul(d->dram_efficiency, s.yclk[y]), width_bytes), I(d->number_of_dram_channels));

  const bw_fixed port_share = dv(I(dceip->percent_of_ideal_port_bw_received_after_urgent_latency), I(100));
  // The return bus must deliver all data in the transfer time, with just a share of its ideal rate
  // usable after the urgent latency.
  d->dmif_required_sclk =
      no_time ? I(9999)
              : dv(dv(d->total_display_reads_required_data, d->display_reads_time_for_data_transfer),
                   mul(vbios->data_return_bus_width, port_share));
  if (forced_high) {
    // When the memory search was skipped, the system clock is also forced to the top, and the same
    // outcome is passed on so that both report the cause.
    d->required_sclk = I(9999);
    d->sclk_level = 7;
    d->sclk_level_outcome = d->y_clk_level_outcome;
  } else {
    d->required_sclk = d->dmif_required_sclk;
    const bw_fixed port_avg_share =
        dv(I(dceip->max_average_percent_of_ideal_port_bw_display_can_use_in_normal_system_operation), I(100));
    d->sclk_level = 7;
    for (int k = 0; k < 7; ++k) {
      // Higher levels run at a higher voltage, which permits a faster display clock: level 0 has
      // the low limit, 1 to 5 the middle one and 6 the high one.
      const bw_fixed max_dispclk = k == 0   ? vbios->low_voltage_max_dispclk
                                   : k <= 5 ? vbios->mid_voltage_max_dispclk
                                            : vbios->high_voltage_max_dispclk;
      // Tested at the memory level already chosen. The comparisons are strict, so a demand exactly
      // equal to a level's clock moves on to the next.
      if (lt(d->total_average_bandwidth_no_compression, mul(mul(port_avg_share, s.sclk[k]), vbios->data_return_bus_width)) &&
          lt(d->required_sclk, s.sclk[k]) && blackout_ok(d, high_dispclk, y, k) &&
          mclk_switch_ok(d, max_dispclk, y, k)) {
        d->sclk_level = static_cast<u32>(k);
        // The requirement is raised to the clock of the level, since that is what will actually
        // run.
        d->required_sclk = s.sclk[k];
        break;
      }
    }
    if (d->sclk_level == 7) {
      // Level 7 is the last resort and is accepted on the required clock alone.
      if (lt(d->required_sclk, s.sclk[7])) {
        d->required_sclk = vbios->high_sclk;
        d->sclk_level_outcome = bw_def_ok;
      } else {
        // The required clock is left at its computed value, so it shows by how much the top level
        // is exceeded.
        d->sclk_level_outcome = bw_def_exceeded_allowed_maximum_sclk;
      }
    } else {
      d->sclk_level_outcome = bw_def_ok;
    }
  }
  const int sl = static_cast<int>(d->sclk_level);

  // Display clock.
  d->downspread_factor = add(I(1), dv(vbios->down_spread_percentage, I(100)));
  d->total_dispclk_required_with_ramping = I(0);
  d->total_dispclk_required_without_ramping = I(0);
  d->total_read_request_bandwidth = I(0);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    d->v_scaler_efficiency = v_scaler_efficiency_of(dceip, d, s, i);
    d->scaler_limits_factor = scaler_limits_factor_of(dceip, d, i, d->v_scaler_efficiency);
    // Pixels per display clock cycle are limited at the line-buffer write port. The steady rate
    // with its blanking factor and the rate at frame start compete, and the larger is spread over
    // one line time.
    d->display_pipe_pixel_throughput =
        dv(dv(mul(mx(mul(d->lb_lines_in_per_line_out_in_middle_of_frame[i],
                         d->horizontal_blank_and_chunk_granularity_factor[i]),
                     d->lb_lines_in_per_line_out_in_beginning_of_frame[i]),
                  d->source_width_rounded_up_to_chunks[i]),
              dv(d->h_total[i], d->pixel_rate[i])),
           dceip->lb_write_pixels_per_dispclk);
    const bw_fixed scaled = mul(d->pixel_rate[i], d->scaler_limits_factor);
    // Both estimates cover scaler and line-buffer demand. This one allows for the clock's
    // downspread; the other applies the ramping factor instead and is the preferred choice when it
    // fits.
    d->dispclk_required_without_ramping[i] =
        mul(d->downspread_factor,
            mx(scaled, mul(dceip->display_pipe_throughput_factor, d->display_pipe_pixel_throughput)));
    d->dispclk_required_with_ramping[i] =
        mul(dceip->dispclk_ramping_factor, mx(scaled, d->display_pipe_pixel_throughput));
    // All surfaces run from one display clock, so the most demanding sets it. Requests share one
    // path and are therefore summed.
    d->total_dispclk_required_with_ramping =
        mx(d->total_dispclk_required_with_ramping, d->dispclk_required_with_ramping[i]);
    d->total_dispclk_required_without_ramping =
        mx(d->total_dispclk_required_without_ramping, d->dispclk_required_without_ramping[i]);
    d->total_read_request_bandwidth = add(d->total_read_request_bandwidth, d->request_bandwidth[i]);
  }
  // Converts the summed request rate to a display clock, allowing for imperfect efficiency.
  d->dispclk_required_for_total_read_request_bandwidth =
      dv(mul(d->total_read_request_bandwidth, dceip->dispclk_per_request), dceip->request_efficiency);
  d->total_dispclk_required_with_ramping_with_request_bandwidth =
      mx(d->total_dispclk_required_with_ramping, d->dispclk_required_for_total_read_request_bandwidth);
  d->total_dispclk_required_without_ramping_with_request_bandwidth =
      mx(d->total_dispclk_required_without_ramping, d->dispclk_required_for_total_read_request_bandwidth);
  // Lifts both estimates together, so the final choice between them sees the same lower bounds.
  auto raise = [&](bw_fixed floor) {
    d->total_dispclk_required_with_ramping_with_request_bandwidth =
        mx(d->total_dispclk_required_with_ramping_with_request_bandwidth, floor);
    d->total_dispclk_required_without_ramping_with_request_bandwidth =
        mx(d->total_dispclk_required_without_ramping_with_request_bandwidth, floor);
  };
  if (d->cpuc_state_change_enable) {
    raise(d->dispclk_required_for_blackout_duration[y][sl]);
    raise(d->dispclk_required_for_blackout_recovery[y][sl]);
  }
  if (d->cpup_state_change_enable) raise(d->dispclk_required_for_blackout_duration[y][sl]);
  // The switching clock is charged just when the caller asked for this support, matching the
  // condition in mclk_switch_ok.
  if (d->nbp_state_change_enable && d->increase_voltage_to_support_mclk_switch)
    raise(d->dispclk_required_for_dram_speed_change[y][sl]);
  // Prefers the value with ramping headroom. With a limit of 1000, needs of 1040 with and 990
  // without ramping give 1000. If the lower need is 1010, that is stored although it exceeds the
  // limit, so a caller can see that the configuration does not fit.
  if (lt(d->total_dispclk_required_with_ramping_with_request_bandwidth, high_dispclk))
    d->dispclk = d->total_dispclk_required_with_ramping_with_request_bandwidth;
  else if (lt(d->total_dispclk_required_without_ramping_with_request_bandwidth, high_dispclk))
    d->dispclk = high_dispclk;
  else
    d->dispclk = d->total_dispclk_required_without_ramping_with_request_bandwidth;

  // Deep sleep and request times.
  d->min_pixels_per_data_fifo_entry = I(9999);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    const bw_fixed bpp = I(d->bytes_per_pixel[i]);
    // Graphics entries hold 64 bytes, or 16 pixels at 4 bytes each. Underlay entries hold 16
    // pixels, and fewer in orthogonal order when a pixel takes more than one byte.
    if (s.surface_type[i] == bw_def_graphics)
      d->pixels_per_data_fifo_entry[i] = dv(I(64), bpp);
    else
      d->pixels_per_data_fifo_entry[i] = d->orthogonal_rotation[i] ? dv(I(16), bpp) : I(16);
    d->min_pixels_per_data_fifo_entry = mn(d->min_pixels_per_data_fifo_entry, d->pixels_per_data_fifo_entry[i]);
  }
  // The lowest system clock that still keeps the data flowing, with 15 percent added to the
  // display clock. At 600 and 16 pixels per entry the first term is 43.125; the total request rate
  // is the other lower bound.
  d->sclk_deep_sleep = mx(dv(mul(d->dispclk, FR(115, 100)), d->min_pixels_per_data_fifo_entry),
                          d->total_read_request_bandwidth);
  d->blackout_recovery_time = I(0);
  d->chunk_request_time = I(0);
  // Requests are issued at the system clock or at half the display clock, whichever is slower.
  const bw_fixed request_clock = mn(s.sclk[sl], dv(d->dispclk, I(2)));
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // Each surface is charged 512 pixels of requests, and the times add up because the surfaces
    // take turns. At 4 bytes per pixel and 64 useful bytes that is 32 requests.
    d->chunk_request_time =
        add(d->chunk_request_time,
            dv(dv(mul(I(512), I(d->bytes_per_pixel[i])), d->useful_bytes_per_request[i]), request_clock));
  }
  // Cursor data is counted at 32 bytes per system clock cycle.
  d->cursor_request_time = dv(d->cursor_total_data, mul(I(32), s.sclk[sl]));

  // Watermarks.
  const bw_fixed pixel_clock = dv(d->dispclk, dceip->display_pipe_throughput_factor);
  for (int i = 0; i < kSurfaces; ++i) {
    if (!d->enable[i]) continue;
    // The time to write the needed pixels into the line buffer at the display clock just chosen.
    // The last pixel is again allowed the active time.
    d->line_source_pixels_transfer_time =
        mx(dv(dv(d->src_pixels_for_first_output_pixel[i], dceip->lb_write_pixels_per_dispclk), pixel_clock),
           sub(dv(dv(d->src_pixels_for_last_output_pixel[i], dceip->lb_write_pixels_per_dispclk), pixel_clock),
               d->active_time[i]));
    // The time that must be left in the buffer when an urgent request is raised: a refill, the
    // memory latency, the slower of the two line transfers, the blackout, and the chunk and cursor
    // requests. All are taken at the chosen levels y and sl.
    d->urgent_watermark[i] =
        add(add(add(add(add(d->dmif_burst_time[y][sl], d->total_dmifmc_urgent_latency),
                        mx(d->line_source_pixels_transfer_time, d->line_source_transfer_time[i][y][sl])),
                    vbios->blackout_duration),
                d->chunk_request_time),
            d->cursor_request_time);
    // Swaps the urgent latency already inside the urgent watermark for the self-refresh exit
    // latency. An urgent watermark of 10, an exit latency of 5 and an urgent latency of 4 give 11;
    // the entry watermark adds the entry latency on top.
    d->stutter_exit_watermark[i] =
        sub(add(d->urgent_watermark[i], vbios->stutter_self_refresh_exit_latency), d->total_dmifmc_urgent_latency);
    d->stutter_entry_watermark[i] =
        sub(add(d->urgent_watermark[i],
                add(vbios->stutter_self_refresh_exit_latency, vbios->stutter_self_refresh_entry_latency)),
            d->total_dmifmc_urgent_latency);
    // A surface that cannot switch while active gets a fixed, very large watermark instead of a
    // calculated one.
    if (d->display_pstate_change_enable[i])
      d->nbp_state_change_watermark[i] =
          add(add(vbios->nbp_state_change_latency, d->dmif_burst_time[y][sl]),
              mx(d->line_source_pixels_transfer_time, d->dram_speed_change_line_source_transfer_time[i][y][sl]));
    else
      d->nbp_state_change_watermark[i] = I(131000);
  }
  // With several displays, self-refresh is allowed just when each enabled surface can hide both
  // watermarks with its minimum buffered time; one failure turns it off for all. A single display
  // skips this check.
  d->stutter_mode_enable = d->cpuc_state_change_enable;
  if (d->number_of_displays > 1) {
    for (int i = 0; i < kSurfaces; ++i) {
      if (!d->enable[i]) continue;
      if (gt(d->stutter_exit_watermark[i], d->minimum_latency_hiding[i]) ||
          gt(d->stutter_entry_watermark[i], d->minimum_latency_hiding[i]))
        d->stutter_mode_enable = false;
    }
  }
}

}  // namespace

// The caller must have filled in the surface inputs and the constants beforehand; results go into
// data, whose input taps and underlay timing are partly overwritten. Nothing is returned, so
// success has to be read from the results.
void calculate_bandwidth(const bw_calcs_dceip* dceip, const bw_calcs_vbios* vbios, bw_calcs_data* data) {
  scratch s{};
  s.yclk = static_cast<bw_fixed*>(kcalloc(kYLevels, sizeof(bw_fixed), GFP_KERNEL));
  s.sclk = static_cast<bw_fixed*>(kcalloc(kSLevels, sizeof(bw_fixed), GFP_KERNEL));
  s.tiling_mode = static_cast<u32*>(kcalloc(kSurfaces, sizeof(u32), GFP_KERNEL));
  s.surface_type = static_cast<u32*>(kcalloc(kSurfaces, sizeof(u32), GFP_KERNEL));
  // If one of the allocations fails, the whole computation is skipped and data keeps its previous
  // contents.
  if (s.yclk && s.sclk && s.tiling_mode && s.surface_type) {
    // The slots must rise in speed, because the level searches stop at the first that fits and
    // take the last as the fastest.
    s.yclk[0] = vbios->low_yclk;
    s.yclk[1] = vbios->mid_yclk;
    s.yclk[2] = vbios->high_yclk;
    s.sclk[0] = vbios->low_sclk;
    s.sclk[1] = vbios->mid1_sclk;
    s.sclk[2] = vbios->mid2_sclk;
    s.sclk[3] = vbios->mid3_sclk;
    s.sclk[4] = vbios->mid4_sclk;
    s.sclk[5] = vbios->mid5_sclk;
    s.sclk[6] = vbios->mid6_sclk;
    s.sclk[7] = vbios->high_sclk;
    // The order is fixed: sizes come first, then burst times, then margins built on them, and last
    // the clocks and watermarks that use all three.
    set_up_surfaces(dceip, vbios, data, s);
    compute_requests(dceip, vbios, data, s);
    compute_margins(dceip, vbios, data, s);
    compute_clocks_and_watermarks(dceip, vbios, data, s);
  }
  // kfree accepts null, so this one path also releases the tables when just some of them were
  // allocated.
  kfree(s.yclk);
  kfree(s.sclk);
  kfree(s.tiling_mode);
  kfree(s.surface_type);
}

}  // namespace orv
