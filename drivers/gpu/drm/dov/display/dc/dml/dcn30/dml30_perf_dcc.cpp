// DCN 3.0 and 3.1 performance calculation, DCC stage: for every plane with
// DCC, the largest uncompressed and compressed block and the independent
// block size of luma and chroma.  A plane whose two full swaths do not fit
// the detile buffer fetches in 128-byte requests, contiguous or not by its
// pixel size and tiling.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }

// Block sizes (uncompressed, compressed, independent) of a request kind.
struct dcc_blocks {
  uint32_t max_uncompressed;
  uint32_t max_compressed;
  uint32_t independent;
};
constexpr dcc_blocks k256Byte = {256, 256, 0};
constexpr dcc_blocks k128ByteContiguous = {256, 128, 128};
constexpr dcc_blocks k128ByteNonContiguous = {256, 64, 64};

bool tiling_64k_standard(int32_t t) { return t == 9 || t == 17 || t == 25; }
bool tiling_64k_display_or_27(int32_t t) { return t == 10 || t == 18 || t == 26 || t == 27; }

// Whether luma and chroma need 128-byte requests, from the bytes of a full
// swath of each and the detile buffer size.
struct request_need {
  bool luma;
  bool chroma;
};
request_need need_128_byte(uint32_t l, uint32_t c, uint32_t det) {
  const double ld = l, cd = c, dd = det;
  if (2 * (ld + cd) <= dd) return {false, false};
  if (static_cast<float>(1.5 * cd) > static_cast<float>(ld) && 2 * ld + cd <= dd)
    return {false, true};
  if (ld < 1.5 * cd) return {true, true};
  return {true, ld + 2 * cd > dd};
}

// Whether the segments of a pixel size come in contiguous order.
struct segment_order {
  bool horizontal;
  bool vertical;
};
segment_order contiguous_order(uint32_t bytes_per_pixel, int32_t tiling) {
  switch (bytes_per_pixel) {
    case 2:
      return {false, true};
    case 4:
      return {tiling == 27, tiling != 27};
    case 8:
      return {true, !tiling_64k_display_or_27(tiling)};
    default:
      return {true, true};
  }
}

dcc_blocks request_kind(bool need, bool contiguous) {
  if (!need) return k256Byte;
  return contiguous ? k128ByteContiguous : k128ByteNonContiguous;
}

}  // namespace

void dml30_perf_dcc(display_mode_lib* mode_lib) {
  dml_vba_vars& v = mode_lib->vba;
  const bool dcn31 = dml30_perf_is_dcn31(mode_lib);
  const uint32_t n =
      v.NumberOfActivePlanes > DML_MAX_PLANES ? DML_MAX_PLANES : v.NumberOfActivePlanes;
  const uint32_t det = v.DETBufferSizeInKByte * 1024;

  for (uint32_t k = 0; k < n; ++k) {
    dcc_blocks y = {0, 0, 0}, c = {0, 0, 0};
    if (v.DCCEnable[k]) {
      const int32_t format = v.SourcePixelFormat[k];
      const int32_t t = v.SurfaceTiling[k];
      const uint32_t by = v.BytePerPixelY[k], bc = v.BytePerPixelC[k];
      const uint32_t hy = v.BlockHeight256BytesY[k], hc = v.BlockHeight256BytesC[k];
      const uint32_t yuv = (format == 3 || format == 4 || format == 5) ? 1 : 0;
      const bool chroma = bc != 0;

      const double hdiv_y = (by == 8 && tiling_64k_standard(t)) ? 1 : 2;
      const double hdiv_c = (bc == 8 && tiling_64k_standard(t)) ? 1 : 2;
      const double vdiv_y = by == 1 ? 1 : 2;
      const double vdiv_c = bc == 1 ? 1 : 2;

      double hlimit, vlimit;
      if (chroma) {
        const double swath_buffer = det / 2.0 - 1024;
        hlimit = swath_buffer / (by * hy / hdiv_y + bc * hc / hdiv_c / (1 + yuv));
        vlimit = swath_buffer / (256.0 / hc / vdiv_c / (1 + yuv) + 256.0 / hy / vdiv_y);
      } else {
        const double swath_buffer = det / 2.0 - 512;
        hlimit = swath_buffer / (by * hy / hdiv_y);
        vlimit = swath_buffer / (256.0 / hy / vdiv_y);
      }
      if (format == 4) {
        hlimit *= 1.5;
        vlimit *= 1.5;
      }
      hlimit = dcn_bw_floor_to_granularity(static_cast<float>(hlimit - 1), 16);
      vlimit = dcn_bw_floor_to_granularity(static_cast<float>(vlimit - 1), 16);

      // DCN 3.1 halves the widest viewport of an RGBE plane with alpha.
      const double max_width = (dcn31 && format == 10) ? 3840 : 5760;
      const uint32_t width = static_cast<uint32_t>(dcn_bw_trunc_i32(min2(max_width, hlimit)));
      const uint32_t height =
          static_cast<uint32_t>(dcn_bw_trunc_i32(min2(chroma ? 2880 : 5760, vlimit)));
      const uint32_t eff_w_y = v.SurfaceWidthY[k] < width ? v.SurfaceWidthY[k] : width;
      const uint32_t eff_h_y = v.SurfaceHeightY[k] < height ? v.SurfaceHeightY[k] : height;
      const uint32_t eff_w_c = eff_w_y / (1 + yuv);
      const uint32_t eff_h_c = eff_h_y / (1 + yuv);

      // Bytes of one full-width (or full-height) swath; a plane part without
      // a block height has no swath.
      uint32_t full_h_y = by * hy * eff_w_y;
      uint32_t full_v_y = hy == 0 ? 0 : eff_h_y * 256 / hy;
      uint32_t full_h_c = chroma ? hc * bc * eff_w_c : 0;
      uint32_t full_v_c = (chroma && hc != 0) ? eff_h_c * 256 / hc : 0;
      if (format == 4) {
        auto two_thirds = [](uint32_t x) {
          return static_cast<uint32_t>(dcn_bw_ceil_to_granularity(static_cast<float>(x * 2 / 3), 256));
        };
        full_h_y = two_thirds(full_h_y);
        full_v_y = two_thirds(full_v_y);
        full_h_c = two_thirds(full_h_c);
        full_v_c = two_thirds(full_v_c);
      }

      const request_need need_h = need_128_byte(full_h_y, full_h_c, det);
      const request_need need_v = need_128_byte(full_v_y, full_v_c, det);
      const segment_order order_y = contiguous_order(by, t);
      const segment_order order_c = contiguous_order(bc, t);
      const bool vertical = v.SourceScan[k] == 1;
      y = vertical ? request_kind(need_v.luma, order_y.vertical)
                   : request_kind(need_h.luma, order_y.horizontal);
      if (chroma)
        c = vertical ? request_kind(need_v.chroma, order_c.vertical)
                     : request_kind(need_h.chroma, order_c.horizontal);
    }
    v.DCCYMaxUncompressedBlock[k] = y.max_uncompressed;
    v.DCCYMaxCompressedBlock[k] = y.max_compressed;
    v.DCCYIndependentBlock[k] = y.independent;
    v.DCCCMaxUncompressedBlock[k] = c.max_uncompressed;
    v.DCCCMaxCompressedBlock[k] = c.max_compressed;
    v.DCCCIndependentBlock[k] = c.independent;
  }
}

}  // namespace orv
