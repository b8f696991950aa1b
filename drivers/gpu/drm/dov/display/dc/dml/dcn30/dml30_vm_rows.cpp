// DCN 3.0 and 3.1 page-table and meta-row sizing of one plane: DCC meta
// rows, the page-table entries of each row, the directory and meta-PTE
// bytes fetched once a frame (multiplied out for host VM levels), and the
// bandwidth of those rows.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

// Both arguments are narrowed to float before they are compared, so integers above 2^24 may lose
// low bits.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// Cuts off the fraction by way of a signed 32-bit value, so sizes passed here have to fit that
// range.
uint32_t to_u32(double x) { return static_cast<uint32_t>(dcn_bw_trunc_i32(x)); }

// Binary exponent of x (floor of log2), -1023 for 0.
int32_t log2_exponent(uint32_t x) {
  if (x == 0) return -1023;
  // Starting at -1 makes one shift give 0: x = 1 returns 0, and x = 10 takes four shifts and
  // returns 3.
  int32_t n = -1;
  while (x) {
    x >>= 1;
    ++n;
  }
  return n;
}

// Rows of a linear surface: as many PTE rows as the PTE buffer covers at
// this pitch, as a power of two up to 128 (the shift takes the exponent's
// low five bits).
uint32_t linear_pte_row_height(uint32_t pte_buffer_size_in_requests, uint32_t req_width,
                               uint32_t pitch) {
  // A zero pitch covers nothing; the buffer then holds no whole row.
  const uint32_t x = pitch == 0 ? 0 : pte_buffer_size_in_requests * req_width / pitch;
  // With 64 requests of 8192 pixels and a pitch of 3840, x is 136, the exponent 7 and the height
  // 128. For x = 0 the exponent -1023 masks to 1, which gives a height of 2.
  const uint32_t shift = static_cast<uint32_t>(log2_exponent(x)) & 31;
  return to_u32(min2(128, static_cast<double>(1u << shift)));
}

// Decides whether the row bandwidth adds a second plane. For other formats the chroma arguments
// are not used, so their row heights may be zero.
bool has_second_plane(int32_t f) {
  return f == DML_SRC_420_8 || f == DML_SRC_420_10 || f == DML_SRC_420_12 ||
         f == DML_SRC_RGBE_ALPHA;
}

// Selects how the PTE row of a linear surface is sized. Tiled surfaces take the same path under
// either value.
enum class linear_rows { dcn30, dcn31 };

// Fills out with the row geometry and returns the directory and meta-PTE bytes of a frame. The
// order matters: DCC and GPUVM switches clear their terms before the sums, and the PTE buffer
// check runs before the host VM factor is applied.
uint32_t vm_and_row_bytes(linear_rows rule, DML30_VM_AND_ROW_BYTES_PARAMS) {
  const uint32_t gpu_levels = mode_lib->vba.GPUVMMaxPageTableLevels;
  // In a vertical scan the swath width runs along the surface height, so request widths and
  // heights swap roles below.
  const bool vertical = source_scan == 1;
  const bool linear = surface_tiling == 0;

  int32_t dyn_levels = 0;
  if (gpuvm_enable && hostvm_enable) {
    dyn_levels = static_cast<int32_t>(hostvm_max_non_cached_page_table_levels);
    // Larger host pages save levels: one from 2048 KB, two from 1048576 KB. Three levels with 2048
    // KB pages leave 2, so host_factor becomes 17. The clamp at zero keeps the factor from
    // dropping below 1.
    if (hostvm_min_page_size_kbytes >= 2048)
      dyn_levels -= hostvm_min_page_size_kbytes < 1048576 ? 1 : 2;
    if (dyn_levels < 0) dyn_levels = 0;
  }
  const uint32_t host_factor = 1 + 8 * static_cast<uint32_t>(dyn_levels);

  // DCC meta rows.
  out->meta_req_height = 8 * block_height_256_bytes;
  // A meta request spans 8 by 8 blocks of 256 bytes. With 8x8 blocks at 4 bytes per pixel that is
  // 64x64 pixels, or 64 meta bytes at one per 256 surface bytes.
  out->meta_req_width = 8 * block_width_256_bytes;
  if (!vertical) {
    out->meta_row_height = out->meta_req_height;
    // Rounding up width - 1 and adding one more request covers a swath that starts anywhere inside
    // a request. A swath of 1920 with 64-pixel requests gives 1920 + 64 = 1984.
    out->meta_row_width =
        to_u32(ceil_g(swath_width - 1.0, out->meta_req_width) + out->meta_req_width);
    out->meta_row_bytes =
        to_u32(out->meta_row_width * bytes_per_pixel * out->meta_req_height * (1.0 / 256));
  } else {
    out->meta_row_height = out->meta_req_width;
    out->meta_row_width =
        to_u32(ceil_g(swath_width - 1.0, out->meta_req_height) + out->meta_req_height);
    out->meta_row_bytes =
        to_u32(out->meta_row_width * bytes_per_pixel * out->meta_req_width * (1.0 / 256));
  }
  // For a viewport height of 1080, a block height of 8, a meta pitch of 1920 and 4 bytes per
  // pixel, the span is 1536 + 512 = 2048 lines, which makes 61440 bytes.
  const uint32_t meta_surface_bytes =
      to_u32((ceil_g(viewport_height - 1.0, 64.0 * block_height_256_bytes) +
              64.0 * block_height_256_bytes) *
             dcc_meta_pitch * bytes_per_pixel / 256);

  uint32_t meta_pte = 0, mpde = 0;
  if (gpuvm_enable) {
    // The first 64 bytes cover 4096 bytes of meta data, and each started 32768 bytes beyond that
    // add 64. For 61440 bytes, 1.75 rounds up to 2 and the result is 192. The constant is a
    // double, so a surface below 4096 bytes does not wrap the subtraction.
    meta_pte = to_u32((1 + ceil_g((meta_surface_bytes - 4096.0) / 32768, 1)) * 64);
    // No page-table level above the first: no directory to fetch.
    mpde = gpu_levels > 1 ? 128 * (gpu_levels - 1) : 0;
  }
  // This has to precede the sum of the frame bytes. The meta row and request dimensions keep their
  // values without DCC; only the byte counts are cleared.
  if (!dcc_enable) {
    meta_pte = 0;
    mpde = 0;
    out->meta_row_bytes = 0;
  }

  uint32_t macro_tile_size, macro_tile_height;
  if (linear) {
    macro_tile_size = 256;
    macro_tile_height = block_height_256_bytes;
  } else {
    macro_tile_size = 65536;
    macro_tile_height = 16 * block_height_256_bytes;
  }
  // A 65536-byte tile at 4 bytes per pixel and 128 lines is 128 pixels wide. The zero tests
  // prevent an integer division by zero for a plane without pixels.
  out->macro_tile_width =
      bytes_per_pixel == 0 || macro_tile_height == 0
          ? 0
          : macro_tile_size / bytes_per_pixel / macro_tile_height;

  uint32_t dpde0 = 0, extra_dpde = 0;
  if (gpuvm_enable && gpu_levels > 1) {
    const double lines = vertical ? swath_width : viewport_height;
    // As with the meta rows, one extra tile allows for an unaligned start. 1080 lines with
    // 128-line tiles span 1152 + 128 = 1280.
    const double span = ceil_g(lines - 1, macro_tile_height) + macro_tile_height;
    dpde0 = to_u32(
        64 * (1 + ceil_g((pitch * span * bytes_per_pixel - macro_tile_size) / 16777216.0, 1)));
    // The enclosing test for more than one level keeps this unsigned subtraction from wrapping;
    // two levels give 0, three give 128.
    extra_dpde = 128 * (gpu_levels - 2);
  }
  // These two outputs are stored without the host VM factor, while the returned total includes it.
  out->dpde0_bytes_per_frame = dpde0;
  out->meta_pte_bytes_per_frame = meta_pte;

  uint32_t pde_and_meta_pte = meta_pte + mpde + dpde0 + extra_dpde;
  if (hostvm_enable) pde_and_meta_pte *= host_factor;

  uint32_t ptes_per_req_height;
  if (linear) {
    out->pixel_pte_req_height = 1;
    out->pixel_pte_req_width = bytes_per_pixel == 0 ? 0 : to_u32(32768.0 / bytes_per_pixel);
    out->pte_request_size = 64;
    ptes_per_req_height = 1;
  } else if (gpuvm_min_page_size_kbytes == 4) {
    // One 128-byte request covers 16 by 16 blocks, which is 65536 bytes of surface.
    out->pixel_pte_req_height = 16 * block_height_256_bytes;
    out->pixel_pte_req_width = 16 * block_width_256_bytes;
    out->pte_request_size = 128;
    ptes_per_req_height = 16;
  } else {
    out->pixel_pte_req_height = macro_tile_height;
    // With larger pages a 64-byte request covers eight macro tiles side by side, one tile high.
    out->pixel_pte_req_width = 8 * out->macro_tile_width;
    out->pte_request_size = 64;
    ptes_per_req_height = 1;
  }

  const uint32_t req_w = out->pixel_pte_req_width;
  const uint32_t req_h = out->pixel_pte_req_height;
  // Whole requests across the swath (or, for DCN 3.1 linear surfaces,
  // across whole rows of the pitch), and their bytes.
  auto ub_across = [](uint32_t req, double length) {
    // Counts the first request plus those the remaining length - 1 can reach. A length of 1920
    // with 1024-pixel requests gives 3 * 1024 = 3072.
    return req == 0 ? 0u : to_u32(req * (1 + ceil_g((length - 1) / req, 1)));
  };
  auto bytes_of = [&](uint32_t ub, uint32_t req) {
    // ub is a multiple of req, so the division yields the request count: 3072 / 1024 = 3 requests,
    // or 192 bytes at 64 each.
    return req == 0 ? 0u : ub / req * out->pte_request_size;
  };
  if (linear) {
    if (rule == linear_rows::dcn30) {
      out->dpte_row_height = pte_buffer_size_in_requests == 0
                                 ? 1
                                 : linear_pte_row_height(pte_buffer_size_in_requests, req_w, pitch);
      out->dpte_row_width_ub = ub_across(req_w, swath_width);
    } else {
      out->dpte_row_height = linear_pte_row_height(pte_buffer_size_in_requests, req_w, pitch);
      // The row is treated as one run of dpte_row_height full pitches, whereas the DCN 3.0 rule
      // measures a single swath width. The height must therefore be set first.
      out->dpte_row_width_ub =
          ub_across(req_w, static_cast<double>(out->dpte_row_height) * pitch);
    }
    out->pixel_pte_bytes_per_row = bytes_of(out->dpte_row_width_ub, req_w);
  } else if (!vertical) {
    out->dpte_row_height = req_h;
    out->dpte_row_width_ub = ub_across(req_w, swath_width);
    out->pixel_pte_bytes_per_row = bytes_of(out->dpte_row_width_ub, req_w);
  } else {
    // A request may be eight macro tiles wide, but a rotated row advances by at most one tile
    // width.
    out->dpte_row_height = to_u32(min2(req_w, out->macro_tile_width));
    out->dpte_row_width_ub = ub_across(req_h, swath_width);
    out->pixel_pte_bytes_per_row = bytes_of(out->dpte_row_width_ub, req_h);
  }

  // The buffer is counted in 64-byte units, so a 128-byte request takes two of them. The row bytes
  // are compared before the host VM factor is applied.
  out->pte_buffer_size_not_exceeded =
      out->pixel_pte_bytes_per_row <= 64 * pte_buffer_size_in_requests;
  if (!gpuvm_enable) {
    out->pixel_pte_bytes_per_row = 0;
    out->pte_buffer_size_not_exceeded = true;
  }

  if (hostvm_enable) {
    out->pixel_pte_bytes_per_row *= host_factor;
    out->vm_group_bytes = 512;
    out->dpte_group_bytes = 512;
  } else if (gpuvm_enable) {
    out->vm_group_bytes = 2048;
    // Only a rotated, tiled surface with one-PTE-high requests gets the small group; 4 KB pages
    // keep 2048.
    out->dpte_group_bytes = !linear && vertical && ptes_per_req_height == 1 ? 512 : 2048;
  } else {
    out->vm_group_bytes = 0;
    out->dpte_group_bytes = 0;
  }
  return pde_and_meta_pte;
}

}  // namespace

uint32_t dml30_calculate_vm_and_row_bytes(DML30_VM_AND_ROW_BYTES_PARAMS) {
  return vm_and_row_bytes(linear_rows::dcn30, mode_lib, dcc_enable, block_height_256_bytes,
                          block_width_256_bytes, source_pixel_format, surface_tiling,
                          bytes_per_pixel, source_scan, swath_width, viewport_height,
                          gpuvm_enable, hostvm_enable, hostvm_max_non_cached_page_table_levels,
                          gpuvm_min_page_size_kbytes, hostvm_min_page_size_kbytes,
                          pte_buffer_size_in_requests, pitch, dcc_meta_pitch, out);
}

// Differs from the DCN 3.0 entry only for linear surfaces, in the row width and in the height for
// an empty PTE buffer.
uint32_t dml31_calculate_vm_and_row_bytes(DML30_VM_AND_ROW_BYTES_PARAMS) {
  return vm_and_row_bytes(linear_rows::dcn31, mode_lib, dcc_enable, block_height_256_bytes,
                          block_width_256_bytes, source_pixel_format, surface_tiling,
                          bytes_per_pixel, source_scan, swath_width, viewport_height,
                          gpuvm_enable, hostvm_enable, hostvm_max_non_cached_page_table_levels,
                          gpuvm_min_page_size_kbytes, hostvm_min_page_size_kbytes,
                          pte_buffer_size_in_requests, pitch, dcc_meta_pitch, out);
}

// A row lasts height * line_time / vratio, so its bytes are divided by that time. 1984 bytes in a
// 64-line row at a line time of 8 and a ratio of 1 give 3.875 bytes per time unit.
void dml30_calculate_row_bandwidth(bool gpuvm_enable, int32_t source_pixel_format,
                                   bool dcc_enable, double vratio, double vratio_chroma,
                                   double line_time, uint32_t meta_row_bytes_luma,
                                   uint32_t meta_row_bytes_chroma, uint32_t meta_row_height_luma,
                                   uint32_t meta_row_height_chroma,
                                   uint32_t pixel_pte_bytes_per_row_luma,
                                   uint32_t pixel_pte_bytes_per_row_chroma,
                                   uint32_t dpte_row_height_luma,
                                   uint32_t dpte_row_height_chroma, double* meta_row_bw,
                                   double* dpte_row_bw) {
  const bool two = has_second_plane(source_pixel_format);
  // With DCC off the meta row heights are not used as divisors, so they may be zero. The GPUVM
  // switch does the same for the PTE rows.
  if (!dcc_enable) {
    *meta_row_bw = 0;
  } else {
    *meta_row_bw = vratio * meta_row_bytes_luma / (meta_row_height_luma * line_time);
    if (two)
      *meta_row_bw +=
          vratio_chroma * meta_row_bytes_chroma / (meta_row_height_chroma * line_time);
  }
  if (!gpuvm_enable) {
    *dpte_row_bw = 0;
  } else {
    *dpte_row_bw = vratio * pixel_pte_bytes_per_row_luma / (dpte_row_height_luma * line_time);
    if (two)
      *dpte_row_bw += vratio_chroma * pixel_pte_bytes_per_row_chroma /
                      (dpte_row_height_chroma * line_time);
  }
}

}  // namespace orv
