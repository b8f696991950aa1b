// DCN 3.0 and 3.1 surface, swath and DET configuration: bytes per pixel and
// 256-byte block sizes of a surface, swath widths per plane, the choice of
// swath heights that fits the detile buffer and its split between luma and
// chroma, and (DCN 3.1) unbounded requesting and the compressed buffer.
// Minimums and roundings go through the single-precision helpers.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Works in float like the rounding helpers, so byte counts above 2^24 may be off in their low
// bits.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// Half-up rounding to a whole number.
double round_whole(double x) {
  // A fraction of exactly one half goes up: 2.5 gives 3 and 2.4 gives 2.
  return x - floor_g(x, 1) >= 0.5 ? ceil_g(x, 1) : floor_g(x, 1);
}
uint32_t to_u32(double x) { return static_cast<uint32_t>(dcn_bw_trunc_i32(x)); }

// RGBE in one plane of 4 bytes per pixel.
constexpr int32_t kSrcRgbe = 9;

// Formats held in a single plane; every other code has a second plane.
bool is_one_plane(int32_t f) {
  return f == DML_SRC_444_16 || f == DML_SRC_444_32 || f == DML_SRC_444_64 ||
         f == DML_SRC_444_8 || f == kSrcRgbe;
}
// Chroma at half width: the 4:2:0 formats only.
bool is_420(int32_t f) { return f == DML_SRC_420_8 || f == DML_SRC_420_10 || f == DML_SRC_420_12; }
bool is_64k_standard(int32_t tiling) { return tiling == 9 || tiling == 17 || tiling == 25; }
// Only the value 1 counts as vertical; every other scan code is handled as horizontal.
bool is_vertical(int32_t scan) { return scan == 1; }

// The ODM mode of plane k's timing owner.
uint32_t owner_odm(uint32_t num_planes, uint32_t k, const uint32_t* odm,
                   const uint32_t* blending_and_timing) {
  // Planes blended together share one timing, so the split follows the owner. An owner index
  // outside the active planes falls back to the plane's own mode.
  const uint32_t owner = blending_and_timing[k];
  return owner < num_planes ? odm[owner] : odm[k];
}

// How the DET split is sized: DCN 3.0 splits the buffer itself, DCN 3.1
// splits it rounded up to 64 KB.
enum class det_rule { dcn30, dcn31 };

// The parameter list comes from the macro that the two public entry points share. Swath widths are
// computed for every plane first; then each plane gets its swath heights, its luma and chroma
// split, and its verdict.
void swath_and_det(det_rule rule, DML30_SWATH_AND_DET_PARAMS) {
  uint32_t single_y[DML_MAX_PLANES], single_c[DML_MAX_PLANES];
  uint32_t max_h_y[DML_MAX_PLANES], max_h_c[DML_MAX_PLANES];
  // The local arrays hold DML_MAX_PLANES entries, so a larger count would write past their end.
  if (num_planes > DML_MAX_PLANES) num_planes = DML_MAX_PLANES;

  // Has to run before the loop, which reads the maximum heights and the rounded-up widths that
  // this call fills in.
  dml30_calculate_swath_width(force_single_dpp, num_planes, source_pixel_format, source_scan,
                              viewport_width, viewport_height, surface_width_y, surface_width_c,
                              surface_height_y, surface_height_c, odm_combine_enabled,
                              bytes_per_pixel_y, bytes_per_pixel_c, block_height_256_bytes_y,
                              block_height_256_bytes_c, block_width_256_bytes_y,
                              block_width_256_bytes_c, blending_and_timing, hactive, hratio,
                              dpp_per_plane, single_y, single_c, swath_width_y, swath_width_c,
                              max_h_y, max_h_c, swath_width_ub_y, swath_width_ub_c);

  // Half the buffer: the room for one luma and one chroma swath.
  const uint32_t half = det_buffer_size_kbytes * 1024 / 2;
  // With 184 KB the buffer is taken as 192 KB, or 196608 bytes. On DCN 3.1 that moves the final
  // limit to 98304, while the heights are still picked against the unrounded half, 94208.
  const double det31 = ceil_g(det_buffer_size_kbytes, 64) * 1024;
  const double limit = rule == det_rule::dcn30 ? static_cast<double>(half) : det31 / 2;

  *viewport_size_support = true;
  for (uint32_t k = 0; k < num_planes; ++k) {
    const int32_t f = source_pixel_format[k];
    const int32_t tiling = surface_tiling[k];
    const bool vertical = is_vertical(source_scan[k]);
    // The fallback heights are either the full block height or half of it, depending on format,
    // tiling and scan. Where they equal the full height, falling back saves nothing.
    uint32_t min_h_y, min_h_c;
    if (is_one_plane(f)) {
      const bool keep = tiling == 0 ||
                        (f == DML_SRC_444_64 && is_64k_standard(tiling) && !vertical) ||
                        (f == DML_SRC_444_8 && vertical);
      min_h_y = keep ? max_h_y[k] : max_h_y[k] / 2;
      // Zero here, as a one-plane format has a chroma block height of 0. The split below
      // recognises a missing second plane by this zero.
      min_h_c = max_h_c[k];
    } else if (tiling == 0) {
      min_h_y = max_h_y[k];
      min_h_c = max_h_c[k];
    } else if (f == DML_SRC_RGBE_ALPHA) {
      min_h_y = max_h_y[k] / 2;
      min_h_c = vertical ? max_h_c[k] : max_h_c[k] / 2;
    } else if (f == DML_SRC_420_8 && vertical) {
      min_h_y = max_h_y[k];
      min_h_c = max_h_c[k] / 2;
    } else {
      min_h_y = max_h_y[k] / 2;
      min_h_c = max_h_c[k] / 2;
    }

    // Bytes of one swath, cut to a whole number: 1920 pixels of 4 bytes and 8 lines take 61440.
    double max_bytes_y = to_u32(swath_width_ub_y[k] * bytes_per_pixel_det_y[k] * max_h_y[k]);
    double min_bytes_y = to_u32(swath_width_ub_y[k] * bytes_per_pixel_det_y[k] * min_h_y);
    double max_bytes_c = to_u32(swath_width_ub_c[k] * bytes_per_pixel_det_c[k] * max_h_c[k]);
    double min_bytes_c = to_u32(swath_width_ub_c[k] * bytes_per_pixel_det_c[k] * min_h_c);
    // This format has a fractional byte count per pixel in the DET, so its swaths are rounded up
    // to 256 bytes: 1952 pixels of 4/3 bytes and 8 lines give 20821, counted as 20992.
    if (f == DML_SRC_420_10) {
      max_bytes_y = ceil_g(max_bytes_y, 256);
      min_bytes_y = ceil_g(min_bytes_y, 256);
      max_bytes_c = ceil_g(max_bytes_c, 256);
      min_bytes_c = ceil_g(min_bytes_c, 256);
    }

    double bytes_y, bytes_c;
    // Full heights are preferred, and then only the heavier plane is reduced. With a half of
    // 65536, luma 61440 and chroma 30720 do not fit together; luma is more than 1.5 times chroma,
    // and halving it gives 30720 + 30720, which fits.
    if (max_bytes_y + max_bytes_c <= half) {
      swath_height_y[k] = max_h_y[k];
      swath_height_c[k] = max_h_c[k];
      bytes_y = max_bytes_y;
      bytes_c = max_bytes_c;
    } else if (max_bytes_y >= 1.5 * max_bytes_c && min_bytes_y + max_bytes_c <= half) {
      swath_height_y[k] = min_h_y;
      swath_height_c[k] = max_h_c[k];
      bytes_y = min_bytes_y;
      bytes_c = max_bytes_c;
    } else if (max_bytes_y < 1.5 * max_bytes_c && max_bytes_y + min_bytes_c <= half) {
      swath_height_y[k] = max_h_y[k];
      swath_height_c[k] = min_h_c;
      bytes_y = max_bytes_y;
      bytes_c = min_bytes_c;
    } else {
      // Reached even if the reduced swaths do not fit either. The heights are still set, and the
      // support test below reports the failure.
      swath_height_y[k] = min_h_y;
      swath_height_c[k] = min_h_c;
      bytes_y = min_bytes_y;
      bytes_c = min_bytes_c;
    }

    // A plane without chroma gets the whole buffer. Otherwise the split is even, or two thirds to
    // one third once luma needs more than 1.5 times the chroma bytes.
    if (rule == det_rule::dcn30) {
      if (swath_height_c[k] == 0) {
        det_buffer_size_y[k] = det_buffer_size_kbytes * 1024;
        det_buffer_size_c[k] = 0;
      } else if (bytes_y <= 1.5 * bytes_c) {
        det_buffer_size_y[k] = det_buffer_size_kbytes * 1024 / 2;
        det_buffer_size_c[k] = det_buffer_size_kbytes * 1024 / 2;
      } else {
        // With 192 KB luma gets 131072 bytes and chroma 65536.
        det_buffer_size_y[k] = det_buffer_size_kbytes * 2048 / 3;
        det_buffer_size_c[k] = det_buffer_size_kbytes * 1024 / 3;
      }
    } else {
      if (swath_height_c[k] == 0) {
        det_buffer_size_y[k] = to_u32(det31);
        det_buffer_size_c[k] = 0;
      } else if (bytes_y <= 1.5 * bytes_c) {
        det_buffer_size_y[k] = to_u32(det31 / 2);
        det_buffer_size_c[k] = to_u32(det31 / 2);
      } else {
        // Luma is cut down to whole kilobytes while chroma is not: 65536 bytes split into 43008
        // and 21845, so the two can add up to less than the buffer.
        det_buffer_size_y[k] = to_u32(floor_g(2 * det31 / 3, 1024));
        det_buffer_size_c[k] = to_u32(det31 / 3);
      }
    }

    // Tests the smallest swaths and not the chosen ones, since a plane is supported if any allowed
    // height fits. The chroma width matters only when there is a chroma swath.
    const bool fits = !(min_bytes_y + min_bytes_c > limit) &&
                      swath_width_y[k] <= maximum_swath_width_luma[k] &&
                      !(swath_height_c[k] > 0 && swath_width_c[k] > maximum_swath_width_chroma[k]);
    // One failing plane clears the overall flag, but the loop goes on so that every plane gets its
    // heights and split.
    viewport_size_support_per_plane[k] = fits;
    if (!fits) *viewport_size_support = false;
  }
}

// Takes its inputs from the mode library state and writes only swath heights and DET sizes back to
// it. Block sizes, widths and verdicts live in local arrays and are dropped.
void configure_pipes(display_mode_lib* mode_lib, det_rule rule) {
  dml_vba_vars& v = mode_lib->vba;
  uint32_t bpp_y[DML_MAX_PLANES], bpp_c[DML_MAX_PLANES];
  double det_bpp_y[DML_MAX_PLANES], det_bpp_c[DML_MAX_PLANES];
  uint32_t bh_y[DML_MAX_PLANES], bh_c[DML_MAX_PLANES], bw_y[DML_MAX_PLANES], bw_c[DML_MAX_PLANES];
  uint32_t ub_y[DML_MAX_PLANES], ub_c[DML_MAX_PLANES], sw_y[DML_MAX_PLANES], sw_c[DML_MAX_PLANES];
  // These limits are all zero, so the support verdicts carry no meaning in this call. That is
  // harmless because neither the heights nor the split depend on them.
  const uint32_t no_max_width[DML_MAX_PLANES] = {};
  bool per_plane[DML_MAX_PLANES];
  bool overall;

  uint32_t n = v.NumberOfActivePlanes;
  // Clamped here as well, because the loop below fills local arrays before swath_and_det applies
  // its own clamp.
  if (n > DML_MAX_PLANES) n = DML_MAX_PLANES;
  // The block sizes and bytes per pixel have to be known for every plane before the swath widths
  // can be rounded to blocks.
  for (uint32_t k = 0; k < n; ++k) {
    dml30_calculate_bytes_per_pixel_and_block_sizes(v.SourcePixelFormat[k], v.SurfaceTiling[k],
                                                    &bpp_y[k], &bpp_c[k], &det_bpp_y[k],
                                                    &det_bpp_c[k], &bh_y[k], &bh_c[k], &bw_y[k],
                                                    &bw_c[k]);
  }
  swath_and_det(rule, false, n, v.DETBufferSizeInKByte, no_max_width, no_max_width, v.SourceScan,
                v.SourcePixelFormat, v.SurfaceTiling, v.ViewportWidth, v.ViewportHeight,
                v.SurfaceWidthY, v.SurfaceWidthC, v.SurfaceHeightY, v.SurfaceHeightC, bh_y, bh_c,
                bw_y, bw_c, v.ODMCombineEnabled, v.BlendingAndTiming, bpp_y, bpp_c, det_bpp_y,
                det_bpp_c, v.HActive, v.HRatio, v.HRatioChroma, v.DPPPerPlane, ub_y, ub_c, sw_y,
                sw_c, v.SwathHeightY, v.SwathHeightC, v.DETBufferSizeY, v.DETBufferSizeC,
                per_plane, &overall);
}

}  // namespace

// Fills the bytes per pixel first and derives the block sizes from them. The DET byte counts are
// separate because packed formats can take fewer bytes there than in memory. The function returns
// true for every input.
bool dml30_calculate_bytes_per_pixel_and_block_sizes(
    int32_t source_pixel_format, int32_t surface_tiling, uint32_t* bytes_per_pixel_y,
    uint32_t* bytes_per_pixel_c, double* bytes_per_pixel_det_y, double* bytes_per_pixel_det_c,
    uint32_t* block_height_256_bytes_y, uint32_t* block_height_256_bytes_c,
    uint32_t* block_width_256_bytes_y, uint32_t* block_width_256_bytes_c) {
  const int32_t f = source_pixel_format;
  switch (f) {
    case DML_SRC_444_64:
      *bytes_per_pixel_y = 8, *bytes_per_pixel_c = 0;
      *bytes_per_pixel_det_y = 8, *bytes_per_pixel_det_c = 0;
      break;
    case DML_SRC_444_32:
    case kSrcRgbe:
      *bytes_per_pixel_y = 4, *bytes_per_pixel_c = 0;
      *bytes_per_pixel_det_y = 4, *bytes_per_pixel_det_c = 0;
      break;
    case DML_SRC_444_16:
      *bytes_per_pixel_y = 2, *bytes_per_pixel_c = 0;
      *bytes_per_pixel_det_y = 2, *bytes_per_pixel_det_c = 0;
      break;
    case DML_SRC_444_8:
      *bytes_per_pixel_y = 1, *bytes_per_pixel_c = 0;
      *bytes_per_pixel_det_y = 1, *bytes_per_pixel_det_c = 0;
      break;
    case DML_SRC_RGBE_ALPHA:
      *bytes_per_pixel_y = 4, *bytes_per_pixel_c = 1;
      *bytes_per_pixel_det_y = 4, *bytes_per_pixel_det_c = 1;
      break;
    case DML_SRC_420_8:
      *bytes_per_pixel_y = 1, *bytes_per_pixel_c = 2;
      *bytes_per_pixel_det_y = 1, *bytes_per_pixel_det_c = 2;
      break;
    case DML_SRC_420_12:
      *bytes_per_pixel_y = 2, *bytes_per_pixel_c = 4;
      *bytes_per_pixel_det_y = 2, *bytes_per_pixel_det_c = 4;
      break;
    // Takes in DML_SRC_420_10 and any code not listed. A pixel takes 2 and 4 bytes in memory but
    // 4/3 and 8/3 in the DET, the one case where the two differ.
    default:
      *bytes_per_pixel_y = 2, *bytes_per_pixel_c = 4;
      *bytes_per_pixel_det_y = 4.0 / 3, *bytes_per_pixel_det_c = 8.0 / 3;
      break;
  }

  const bool linear = surface_tiling == 0;
  // The height is chosen by format and the width follows, so that a block holds 256 bytes. With 4
  // bytes per pixel a tiled block is 8 x 8 and a linear one 64 x 1. The chroma sizes are zeroed,
  // and later steps read that as no second plane.
  if (is_one_plane(f)) {
    if (linear)
      *block_height_256_bytes_y = 1;
    else if (f == DML_SRC_444_64)
      *block_height_256_bytes_y = 4;
    else if (f == DML_SRC_444_8)
      *block_height_256_bytes_y = 16;
    else
      *block_height_256_bytes_y = 8;
    *block_width_256_bytes_y = 256 / *bytes_per_pixel_y / *block_height_256_bytes_y;
    *block_height_256_bytes_c = 0;
    *block_width_256_bytes_c = 0;
  } else {
    // The same rule applied to each plane: DML_SRC_420_8 gets 16 x 16 luma blocks and, with 2
    // bytes per chroma pixel, 16 x 8 chroma blocks.
    if (linear) {
      *block_height_256_bytes_y = 1;
      *block_height_256_bytes_c = 1;
    } else if (f == DML_SRC_RGBE_ALPHA) {
      *block_height_256_bytes_y = 8;
      *block_height_256_bytes_c = 16;
    } else if (f == DML_SRC_420_8) {
      *block_height_256_bytes_y = 16;
      *block_height_256_bytes_c = 8;
    } else {
      *block_height_256_bytes_y = 8;
      *block_height_256_bytes_c = 8;
    }
    *block_width_256_bytes_y = 256 / *bytes_per_pixel_y / *block_height_256_bytes_y;
    *block_width_256_bytes_c = 256 / *bytes_per_pixel_c / *block_height_256_bytes_c;
  }
  return true;
}

// Produces three widths per plane: for the whole plane on one pipe, for one pipe after the split,
// and the latter rounded up to blocks. The block depth across the scan becomes the maximum swath
// height.
void dml30_calculate_swath_width(
    bool force_single_dpp, uint32_t num_planes, const int32_t* source_pixel_format,
    const int32_t* source_scan, const uint32_t* viewport_width, const uint32_t* viewport_height,
    const uint32_t* surface_width_y, const uint32_t* surface_width_c,
    const uint32_t* surface_height_y, const uint32_t* surface_height_c,
    const uint32_t* odm_combine_enabled, const uint32_t* bytes_per_pixel_y,
    const uint32_t* bytes_per_pixel_c, const uint32_t* block_height_256_bytes_y,
    const uint32_t* block_height_256_bytes_c, const uint32_t* block_width_256_bytes_y,
    const uint32_t* block_width_256_bytes_c, const uint32_t* blending_and_timing,
    const uint32_t* hactive, const double* hratio, const uint32_t* dpp_per_plane,
    uint32_t* swath_width_single_dpp_y, uint32_t* swath_width_single_dpp_c,
    uint32_t* swath_width_y, uint32_t* swath_width_c, uint32_t* maximum_swath_height_y,
    uint32_t* maximum_swath_height_c, uint32_t* swath_width_ub_y, uint32_t* swath_width_ub_c) {
  if (num_planes > DML_MAX_PLANES) num_planes = DML_MAX_PLANES;
  for (uint32_t k = 0; k < num_planes; ++k) {
    const bool vertical = is_vertical(source_scan[k]);
    // A vertical scan reads along columns, so the viewport height takes the place of the width.
    swath_width_single_dpp_y[k] = vertical ? viewport_height[k] : viewport_width[k];

    const uint32_t odm = owner_odm(num_planes, k, odm_combine_enabled, blending_and_timing);
    // ODM splits the output line, so the share is computed from the active width and scaled back
    // to source pixels: 3840 at ratio 1 gives 960 for mode 2 and 1920 for mode 1. The viewport
    // caps it, as a narrow plane may lie within one segment. ODM takes precedence over a split
    // between two pipes.
    if (odm == 2) {
      swath_width_y[k] = to_u32(
          min2(swath_width_single_dpp_y[k], round_whole(hactive[k] * 0.25 * hratio[k])));
    } else if (odm == 1) {
      swath_width_y[k] = to_u32(
          min2(swath_width_single_dpp_y[k], round_whole(hactive[k] * 0.5 * hratio[k])));
    } else if (dpp_per_plane[k] == 2) {
      swath_width_y[k] = swath_width_single_dpp_y[k] / 2;
    } else {
      swath_width_y[k] = swath_width_single_dpp_y[k];
    }

    // Only the 4:2:0 formats have half-width chroma; an alpha plane keeps the full width.
    if (is_420(source_pixel_format[k])) {
      swath_width_c[k] = swath_width_y[k] / 2;
      swath_width_single_dpp_c[k] = swath_width_single_dpp_y[k] / 2;
    } else {
      swath_width_c[k] = swath_width_y[k];
      swath_width_single_dpp_c[k] = swath_width_single_dpp_y[k];
    }
    // Comes last so that it overrides any split made above. The single-pipe chroma width it copies
    // has already been halved for 4:2:0.
    if (force_single_dpp) {
      swath_width_y[k] = swath_width_single_dpp_y[k];
      swath_width_c[k] = swath_width_single_dpp_c[k];
    }

    const double width_ub_y = ceil_g(surface_width_y[k], block_width_256_bytes_y[k]);
    const double height_ub_y = ceil_g(surface_height_y[k], block_height_256_bytes_y[k]);
    // For one-plane formats the chroma block size passed here is 0; the result is not used then,
    // since the chroma width below is set to 0 directly.
    const double width_ub_c = ceil_g(surface_width_c[k], block_width_256_bytes_c[k]);
    const double height_ub_c = ceil_g(surface_height_c[k], block_height_256_bytes_c[k]);

    // Along the scan a swath is one block deep; its width is rounded up to
    // whole blocks (one more block for an unaligned start) within the surface.
    const uint32_t deep_y = vertical ? block_width_256_bytes_y[k] : block_height_256_bytes_y[k];
    const uint32_t deep_c = vertical ? block_width_256_bytes_c[k] : block_height_256_bytes_c[k];
    const uint32_t along_y = vertical ? block_height_256_bytes_y[k] : block_width_256_bytes_y[k];
    const uint32_t along_c = vertical ? block_height_256_bytes_c[k] : block_width_256_bytes_c[k];
    const double limit_y = vertical ? height_ub_y : width_ub_y;
    const double limit_c = vertical ? height_ub_c : width_ub_c;
    maximum_swath_height_y[k] = deep_y;
    maximum_swath_height_c[k] = deep_c;
    // An unaligned start can touch one block more than the width suggests: 1920 pixels in blocks
    // of 16 give 1936, cut back to 1920 if the surface is no wider. Subtracting 1.0 first keeps an
    // aligned width from gaining a second extra block, and as a double it cannot wrap at width 0.
    swath_width_ub_y[k] =
        to_u32(min2(limit_y, ceil_g(swath_width_y[k] - 1.0, along_y) + along_y));
    // Without a second plane the width is 0, which also makes every chroma byte count 0 later on.
    swath_width_ub_c[k] =
        bytes_per_pixel_c[k] < 1
            ? 0
            : to_u32(min2(limit_c, ceil_g(swath_width_c[k] - 1.0, along_c) + along_c));
  }
}

// Picks the DCN 3.0 rule: the split and the limit use the buffer size as given.
void dml30_calculate_swath_and_det_configuration(DML30_SWATH_AND_DET_PARAMS) {
  swath_and_det(det_rule::dcn30, force_single_dpp, num_planes, det_buffer_size_kbytes,
                maximum_swath_width_luma, maximum_swath_width_chroma, source_scan,
                source_pixel_format, surface_tiling, viewport_width, viewport_height,
                surface_width_y, surface_width_c, surface_height_y, surface_height_c,
                block_height_256_bytes_y, block_height_256_bytes_c, block_width_256_bytes_y,
                block_width_256_bytes_c, odm_combine_enabled, blending_and_timing,
                bytes_per_pixel_y, bytes_per_pixel_c, bytes_per_pixel_det_y,
                bytes_per_pixel_det_c, hactive, hratio, hratio_chroma, dpp_per_plane,
                swath_width_ub_y, swath_width_ub_c, swath_width_y, swath_width_c, swath_height_y,
                swath_height_c, det_buffer_size_y, det_buffer_size_c,
                viewport_size_support_per_plane, viewport_size_support);
}

// Picks the DCN 3.1 rule: the split and the limit use the size rounded up to 64 KB, while the
// heights are chosen as on DCN 3.0.
void dml31_calculate_swath_and_det_configuration(DML30_SWATH_AND_DET_PARAMS) {
  swath_and_det(det_rule::dcn31, force_single_dpp, num_planes, det_buffer_size_kbytes,
                maximum_swath_width_luma, maximum_swath_width_chroma, source_scan,
                source_pixel_format, surface_tiling, viewport_width, viewport_height,
                surface_width_y, surface_width_c, surface_height_y, surface_height_c,
                block_height_256_bytes_y, block_height_256_bytes_c, block_width_256_bytes_y,
                block_width_256_bytes_c, odm_combine_enabled, blending_and_timing,
                bytes_per_pixel_y, bytes_per_pixel_c, bytes_per_pixel_det_y,
                bytes_per_pixel_det_c, hactive, hratio, hratio_chroma, dpp_per_plane,
                swath_width_ub_y, swath_width_ub_c, swath_width_y, swath_width_c, swath_height_y,
                swath_height_c, det_buffer_size_y, det_buffer_size_c,
                viewport_size_support_per_plane, viewport_size_support);
}

// Overwrites the swath heights and DET sizes in the library state, so the plane inputs have to be
// set beforehand.
void dml30_configure_pipes(display_mode_lib* mode_lib) {
  configure_pipes(mode_lib, det_rule::dcn30);
}

void dml31_configure_pipes(display_mode_lib* mode_lib) {
  configure_pipes(mode_lib, det_rule::dcn31);
}

// Gives the compressed buffer what the DET buffers leave of the return buffer. The choice of
// unbounded requesting has to come first, because it decides how many DET buffers are reserved.
void dml31_calculate_compressed_buffer(uint32_t det_buffer_size_kbytes,
                                       uint32_t config_return_buffer_size_kbytes,
                                       int32_t unbounded_policy, uint32_t total_active_dpp,
                                       bool no_chroma_planes, uint32_t max_num_dpp,
                                       uint32_t compressed_buffer_segment_size_kbytes,
                                       const int32_t* output, bool* unbounded_request_enabled,
                                       int32_t* compressed_buffer_size_kbytes) {
  const double actual_det = ceil_g(det_buffer_size_kbytes, 64);
  bool unbounded = unbounded_policy != DML31_UNBOUNDED_DISABLED && total_active_dpp == 1 &&
                   no_chroma_planes;
  // Looks at the first output only. The policy can just withdraw a request that passed the tests
  // above, never grant one.
  if (unbounded_policy == DML31_UNBOUNDED_EDP_ONLY && output[0] != DML_OUTPUT_EDP)
    unbounded = false;
  *unbounded_request_enabled = unbounded;

  // Unbounded requesting reserves a single DET buffer, otherwise one is reserved for every pipe
  // that could exist, active or not. A 384 KB return buffer with 64 KB DETs and four pipes leaves
  // 128 KB; unbounded it leaves 320 KB.
  const double reserved = actual_det * (unbounded ? 1.0 : static_cast<double>(max_num_dpp));
  // DET buffers that take the whole return buffer or more leave no room for
  // compression: the size is 0, never negative.  The product is formed in
  // 64 bits and held to the 32-bit field, so a large buffer cannot wrap.
  const double room = config_return_buffer_size_kbytes - reserved;
  const int64_t kbytes = room <= 0 ? 0 : room >= INT32_MAX ? INT32_MAX : dcn_bw_trunc_i32(room);
  // Scales from 64 KB units to the segment size: 128 KB with segments of 48 gives 96. Multiplying
  // first keeps the remainder: 100 gives 75, where dividing first would give 48.
  const int64_t size = kbytes * compressed_buffer_segment_size_kbytes / 64;
  *compressed_buffer_size_kbytes = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

}  // namespace orv
