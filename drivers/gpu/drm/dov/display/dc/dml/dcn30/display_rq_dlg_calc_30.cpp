// DCN 3.0 and 3.1 request, deadline and QoS register calculation.  Counts,
// sizes and register values are unsigned 32-bit integers (integer division,
// wrapping products); a real value stored into a field is truncated toward
// zero and keeps its low 32 bits.  Minimums and roundings go through the
// single-precision helpers.  Out-of-range values warn once per check and
// are stored all the same.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_rq_dlg_calc_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {
namespace dml30_rqdlg {

namespace {

// The warnings name the source file of the generation that computes.
const char* const kFile[2] = {"drivers/gpu/drm/dov/display/dc/dml/dcn30/display_rq_dlg_calc_30",
                              "drivers/gpu/drm/dov/display/dc/dml/dcn31/display_rq_dlg_calc_31"};

// One report per check and generation for the life of the driver.
#define RQDLG_WARN_ONCE(gen31, cond, line)                          \
  do {                                                              \
    static bool warned_[2];                                         \
    const int g_ = (gen31) ? 1 : 0;                                 \
    if ((cond) && !warned_[g_]) {                                   \
      warned_[g_] = true;                                           \
      ::orv::warn_at(kFile[g_], (line), 9, nullptr);                \
    }                                                               \
  } while (0)
// The macro expands to a separate static array at each place it is used, so every check site
// reports once per generation. __LINE__ gives the line of that use.
#define RQDLG_CHECK(gen31, cond) RQDLG_WARN_ONCE(gen31, cond, __LINE__)

// Binary exponent of an unsigned integer; -1023 for 0.
int32_t log2i(uint32_t x) {
  // The result is the exponent rounded down, so 48 gives 5. Callers that subtract a bias from it
  // need a non-zero input, because -1023 would wrap when stored as unsigned.
  if (x == 0) return -1023;
  int32_t e = 0;
  while (x > 1) {
    x >>= 1;
    ++e;
  }
  return e;
}

// 1 << s, with the shift count's low 5 bits.
uint32_t shl(int32_t s) { return 1u << (static_cast<uint32_t>(s) & 31); }

// Callers use round_up(n - 1, m) + m as an upper bound for n elements starting anywhere inside a
// block: with m = 8, one element needs 8, two need 16 because they may straddle a boundary. For n
// = 0 and a power-of-two m the wrapped sum comes back to 0 and the bound is one block.
uint32_t round_up(uint32_t x, uint32_t m) {
  if (m == 0 || x % m == 0) return x;
  return x + m - x % m;
}

// A zero granularity leaves the value as it is, which also avoids a division by zero.
uint32_t round_down(uint32_t x, uint32_t m) { return m == 0 ? x : x - x % m; }

// A real value into a 32-bit field: truncated toward zero, low 32 bits
// kept; NaN and values beyond the 64-bit range give 0.
uint32_t trunc_u32(double x) {
  // The negated comparison also catches NaN, and it has to come before the cast because converting
  // an out-of-range double to an integer is undefined. Going through int64_t lets negative values
  // wrap: -1.5 becomes 0xFFFFFFFF.
  if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(x));
}

// Both operands are narrowed to float before they are compared, so the result has about 24
// significant bits even though it is returned as double.
double min_f(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
// Narrowing happens before rounding up, so 3.00000001 becomes 3.0f and gives 3, not 4. Doing this
// in double precision would change request and group counts at such edges.
double ceil_whole(double x) { return dcn_bw_ceil_to_granularity(static_cast<float>(x), 1); }
double floor_whole(double x) { return dcn_bw_floor_to_granularity(static_cast<float>(x), 1); }

// Formats listed here get a second pass through get_surface_rq_params with the chroma fields. For
// DML_SRC_RGBE_ALPHA that second plane is the alpha plane, with 1-byte elements.
bool two_plane(int32_t f) {
  return f == DML_SRC_420_8 || f == DML_SRC_420_10 || f == DML_SRC_420_12 ||
         f == DML_SRC_RGBE_ALPHA;
}

// format_of sizes this format code like DML_SRC_444_32, with 4-byte elements in blocks 8 lines
// high.
constexpr int32_t kSrcRgbe = 9;

// Element size and 256-byte block of one plane.
struct plane_format {
  // Bytes per element; the tiled block dimensions below count elements and lines, and the product
  // of the three is 256.
  uint32_t bpe;
  uint32_t blk256_height;
  uint32_t blk256_width;
};

// Gives the shape of a 256-byte block. For DML_SRC_420_8, luma is 1 byte and 16 x 16, while chroma
// is 2 bytes, 8 lines high and 256 / 2 / 8 = 16 wide. The code takes base-2 logarithms of all
// three values, so they have to stay powers of two.
plane_format format_of(int32_t f, bool chroma, bool linear) {
  uint32_t bpe, h;
  switch (f) {
    case DML_SRC_444_16: bpe = 2; h = 8; break;
    case DML_SRC_444_32:
    case kSrcRgbe: bpe = 4; h = 8; break;
    case DML_SRC_444_64: bpe = 8; h = 4; break;
    case DML_SRC_444_8: bpe = 1; h = 16; break;
    case DML_SRC_420_8:
      bpe = chroma ? 2 : 1;
      h = chroma ? 8 : 16;
      break;
    case DML_SRC_RGBE_ALPHA:
      bpe = chroma ? 1 : 4;
      h = chroma ? 16 : 8;
      break;
    default:  // 4:2:0 10 and 12 bit, and any other code
      bpe = chroma ? 4 : 2;
      h = 8;
      break;
  }
  // A linear surface has no tile height: the block is a single line, 64 elements long at 4 bytes
  // each.
  if (linear) return {bpe, 1, 256 / bpe};
  return {bpe, h, 256 / bpe / h};
}

}  // namespace

// Fills the three records for one plane, in the order swath, DCC metadata, page tables, because
// the later parts reuse the block logarithms. The outputs are not cleared here: with a zero page
// size meta_pte_bytes_per_frame_ub keeps what the caller had in it. The dcn31 flag only selects
// which generation a warning is reported for.
void get_surface_rq_params(display_mode_lib* lib, dml_rq_misc_plane* misc,
                           dml_rq_sizing_plane* sizing, dml_rq_dlg_plane* dlg,
                           const dml_pipe_params* pipe, bool is_chroma, bool is_alpha,
                           bool dcn31) {
  const dml_pipe_src_params& src = pipe->pipe.src;
  const dml_pipe_dest_params& dst = pipe->pipe.dest;
  const auto& scl = pipe->pipe.scale_ratio_depth;
  const bool linear = src.sw_mode == 0;
  // With a vertical scan the swath runs along the viewport height, so width and height swap roles
  // in each size calculated below.
  const bool vertical = src.source_scan == 1;
  const uint32_t vmpg = lib->soc.gpuvm_min_page_size_bytes;

  // Plane geometry.
  uint32_t vp_width = is_chroma ? src.viewport_width_c : src.viewport_width;
  uint32_t vp_height = is_chroma ? src.viewport_height_c : src.viewport_height;
  const uint32_t pitch = is_chroma ? src.data_pitch_c : src.data_pitch;
  const uint32_t meta_pitch = is_chroma ? src.meta_pitch_c : src.meta_pitch;
  const uint32_t surface_height =
      is_chroma ? trunc_u32(src.surface_height_y * 0.5) : src.surface_height_y;

  // Each pipe of an ODM group fetches its share of the source width.
  if (dst.odm_combine != 0) {
    // The group has 2 * odm_combine pipes, so 1 means two and 2 means four. With hactive 3840,
    // odm_combine 1 and a ratio of 1, a pipe's share is 1920 source pixels; a plane whose whole
    // source is narrower than that keeps its full width. The result replaces the viewport size
    // along the scan.
    const double ratio = is_chroma ? scl.hscl_ratio_c : scl.hscl_ratio;
    const uint32_t hactive_odm = dst.hactive / (2 * dst.odm_combine);
    const uint32_t full_src = trunc_u32(dst.full_recout_width * ratio);
    const uint32_t src_hactive_odm = trunc_u32(hactive_odm * ratio);
    const uint32_t w = trunc_u32(min_f(full_src, src_hactive_odm));
    if (vertical)
      vp_height = w;
    else
      vp_width = w;
  }

  sizing->chunk_bytes = is_alpha ? 4096 : 8192;
  sizing->min_chunk_bytes = 1024;
  sizing->meta_chunk_bytes = 2048;
  sizing->min_meta_chunk_bytes = 256;
  sizing->mpte_group_bytes = src.hostvm ? 512 : 2048;

  // A one-plane format may use the luma and chroma request buffers together, while a two-plane
  // format has to stay within the buffer of the plane at hand. The number limits the row height of
  // linear surfaces below.
  const uint32_t pte_buffer_reqs =
      two_plane(src.source_format)
          ? (is_chroma ? lib->ip.dpte_buffer_size_in_pte_reqs_chroma
                       : lib->ip.dpte_buffer_size_in_pte_reqs_luma)
          : lib->ip.dpte_buffer_size_in_pte_reqs_luma + lib->ip.dpte_buffer_size_in_pte_reqs_chroma;

  const plane_format pf = format_of(src.source_format, is_chroma, linear);
  const uint32_t bpe = pf.bpe;
  const int32_t log2_bpe = log2i(bpe);
  const uint32_t blk256_h = pf.blk256_height;
  const uint32_t blk256_w = pf.blk256_width;
  const int32_t log2_blk256_h = log2i(blk256_h);
  const int32_t log2_blk256_w = log2i(blk256_w);
  misc->blk256_height = blk256_h;
  misc->blk256_width = blk256_w;

  // Base-2 logarithm of the tile size in bytes: 256 bytes for linear, then 4 KB, 64 KB or 256 KB.
  const int32_t log2_blk_bytes =
      linear ? 8 : src.macro_tile_size == 2 ? 18 : src.macro_tile_size == 1 ? 16 : 12;
  // The tile is larger than a 4 KB page, so one tile needs many page-table entries. This changes
  // the request shape, the request size (128 bytes instead of 64) and the number of requests in a
  // group further down; the three have to stay consistent.
  const bool big_tile_small_page =
      !linear && (src.macro_tile_size == 1 || src.macro_tile_size == 2) && vmpg == 4096;
  // Half of the address bits beyond 256 bytes go to the height and the width takes the rest. A 64
  // KB tile with 4-byte elements has 3 + 8 / 2 = 7, so 128 lines, and 16 - 2 - 7 = 7, so 128
  // elements: 128 * 128 * 4 = 65536.
  const int32_t log2_blk_height = linear ? 0 : log2_blk256_h + (log2_blk_bytes - 8) / 2;
  const int32_t log2_blk_width = log2_blk_bytes - log2_bpe - log2_blk_height;

  // Swath: whole 256-byte blocks along the scan, or the pitch (surface
  // height) when that is the tighter bound.
  if (!vertical) {
    // The extra block covers a viewport that starts in the middle of a block. A width of 1920 with
    // 8-wide blocks gives 1920 + 8 = 1928; a pitch of 1920 then lowers it to 1920, since a swath
    // cannot be longer than the surface line.
    dlg->swath_width_ub = round_up(vp_width - 1, blk256_w) + blk256_w;
    if (pitch >= blk256_w && pitch >= vp_width && pitch < dlg->swath_width_ub)
      dlg->swath_width_ub = pitch;
    // One request fetches one 256-byte block, so 1920 elements in 8-wide blocks need 240 requests.
    // The mask keeps the shift count defined.
    dlg->req_per_swath_ub = dlg->swath_width_ub >> (log2_blk256_w & 31);
    misc->full_swath_bytes = dlg->swath_width_ub * bpe * blk256_h;
  } else {
    // The same bound along the height. The surface height takes the place of the pitch, and for
    // the second plane it is half the luma height.
    dlg->swath_width_ub = round_up(vp_height - 1, blk256_h) + blk256_h;
    if (surface_height >= blk256_h && surface_height >= vp_height &&
        surface_height < dlg->swath_width_ub)
      dlg->swath_width_ub = surface_height;
    dlg->req_per_swath_ub = dlg->swath_width_ub >> (log2_blk256_h & 31);
    misc->full_swath_bytes = dlg->swath_width_ub * bpe * blk256_w;
  }

  // DCC metadata: a 64-byte meta request covers 8 x 8 blocks of 256 bytes.
  const int32_t log2_meta_req_h = log2_blk256_h + 3;
  // 64 blocks of 256 bytes are 2^14 bytes, hence the 14. With 4-byte elements and 8-line blocks
  // the request is 2^6 lines high and 2^(14 - 2 - 6) = 64 elements wide.
  const int32_t log2_meta_req_w = 14 - log2_bpe - log2_meta_req_h;
  const uint32_t meta_req_h = shl(log2_meta_req_h);
  const uint32_t meta_req_w = shl(log2_meta_req_w);
  uint32_t meta_row_width_ub;
  int32_t log2_meta_row_h;
  if (!vertical) {
    meta_row_width_ub = round_up(vp_width - 1, meta_req_w) + meta_req_w;
    dlg->meta_req_per_row_ub = meta_row_width_ub / meta_req_w;
    // The row height is the request's extent across the scan, which is why the vertical branch
    // takes the request width instead.
    log2_meta_row_h = log2_meta_req_h;
  } else {
    meta_row_width_ub = round_up(vp_height - 1, meta_req_h) + meta_req_h;
    dlg->meta_req_per_row_ub = meta_row_width_ub / meta_req_h;
    log2_meta_row_h = log2_meta_req_w;
  }
  dlg->meta_row_height = shl(log2_meta_row_h);
  dlg->meta_bytes_per_row_ub = dlg->meta_req_per_row_ub * 64;
  // One metadata byte describes 256 surface bytes, hence the + 8. For 2048-byte chunks, 4-byte
  // elements and 64-line rows this is 11 + 8 - 2 - 6 = 11, so a chunk spans 2048 elements, and the
  // minimum chunk below spans 256.
  const uint32_t meta_chunk_w =
      shl(log2i(sizing->meta_chunk_bytes) + 8 - log2_bpe - log2_meta_row_h);
  const uint32_t min_meta_chunk_w =
      shl(log2i(sizing->min_meta_chunk_bytes) + 8 - log2_bpe - log2_meta_row_h);
  const uint32_t t = vertical ? meta_req_h : meta_req_w;
  // Whole chunks plus one, or plus two when the remainder is long enough to touch another chunk. A
  // 1920-wide viewport with 64-wide requests gives a 1984-wide row: no whole chunk of 2048, and
  // the remainder 1984 exceeds 2 * 256 - 64 = 448, so 2 chunks.
  dlg->meta_chunks_per_row_ub = meta_row_width_ub / meta_chunk_w +
                                (meta_row_width_ub % meta_chunk_w > 2 * min_meta_chunk_w - t ? 2 : 1);

  // Meta page-table bytes per frame, in requests of 8 pages.  Without a
  // page size there is nothing to count (and nothing to divide by).
  const uint32_t h64 = 64 * blk256_h;
  const uint32_t meta_bytes = meta_pitch * (round_up(vp_height - 1, h64) + h64) * bpe / 256;
  const uint32_t eight_pages = 8 * vmpg;
  if (eight_pages != 0) {
    // The test keeps the unsigned subtraction from wrapping when the metadata fits in one page;
    // the count is then a single 64-byte request. With 65536 metadata bytes and 4 KB pages, 61440
    // rounds up to 65536, one more group of 32768 is added, and 3 requests make 192 bytes.
    const uint32_t above = meta_bytes > vmpg ? meta_bytes - vmpg : 0;
    dlg->meta_pte_bytes_per_frame_ub =
        64 * ((round_up(above, eight_pages) + eight_pages) / eight_pages);
  }

  // Page-table rows.
  int32_t log2_dpte_req_w, log2_dpte_req_h;
  uint32_t dpte_row_width_ub;
  if (linear) {
    // A 64-byte request holds entries for 8 pages, hence the + 3. With 4 KB pages and 4-byte
    // elements it spans 2^(12 + 3 - 2) = 8192 elements of one line.
    log2_dpte_req_w = log2i(vmpg) + 3 - log2_bpe;
    log2_dpte_req_h = 0;
    const uint32_t dpte_req_w = shl(log2_dpte_req_w);
    // A zero pitch bounds nothing: the tallest row.
    const uint32_t q = pitch != 0 ? pte_buffer_reqs * dpte_req_w / pitch : 0;
    // The quotient is the number of lines the request buffer can cover. 64 requests of 8192
    // elements at a pitch of 7680 cover 68 lines, which rounds down to a row of 64.
    const int32_t h = log2i(q);
    if (h >= 0 && h <= 2) RQDLG_WARN_ONCE(dcn31, true, dcn31 ? 673 : 676);
    // The unsigned comparison handles both ends at once: exponents above 7 and the -1023 of a zero
    // quotient both become 7, so a row has at most 128 lines.
    const uint32_t e = static_cast<uint32_t>(h) < 7u ? static_cast<uint32_t>(h) : 7u;
    dlg->dpte_row_height = 1u << e;
    // A linear row is treated as one run of pitch * height elements. 1920 * 128 = 245760 elements
    // are exactly 30 requests of 8192, and the extra one for an unaligned start makes 31.
    dpte_row_width_ub = round_up(pitch * dlg->dpte_row_height - 1, dpte_req_w) + dpte_req_w;
    dlg->dpte_req_per_row_ub = dpte_row_width_ub / dpte_req_w;
  } else {
    if (big_tile_small_page) {
      // The request covers 16 x 16 blocks of 256 bytes, which is 64 KB or sixteen 4 KB pages,
      // whatever the tile size.
      log2_dpte_req_w = log2_blk256_w + 4;
      log2_dpte_req_h = log2_blk256_h + 4;
    } else {
      // The request covers eight tiles side by side and one tile in height.
      log2_dpte_req_w = log2_blk_width + 3;
      log2_dpte_req_h = log2_blk_height;
    }
    const uint32_t dpte_req_w = shl(log2_dpte_req_w);
    const uint32_t dpte_req_h = shl(log2_dpte_req_h);
    if (!vertical) {
      dlg->dpte_row_height = dpte_req_h;
      dpte_row_width_ub = round_up(vp_width - 1, dpte_req_w) + dpte_req_w;
      dlg->dpte_req_per_row_ub = dpte_row_width_ub / dpte_req_w;
    } else {
      // The smaller of tile width and request width. It matters for 256 KB tiles on 4 KB pages: at
      // 4 bytes per element the tile is 256 wide but the request only 128, so the row is 128.
      dlg->dpte_row_height =
          shl(log2_blk_width < log2_dpte_req_w ? log2_blk_width : log2_dpte_req_w);
      dpte_row_width_ub = round_up(vp_height - 1, dpte_req_h) + dpte_req_h;
      dlg->dpte_req_per_row_ub = dpte_row_width_ub / dpte_req_h;
    }
  }
  dlg->dpte_bytes_per_row_ub = dlg->dpte_req_per_row_ub * (big_tile_small_page ? 128 : 64);

  if (src.hostvm)
    sizing->dpte_group_bytes = 512;
  else
    sizing->dpte_group_bytes = (!linear && vertical && !big_tile_small_page) ? 512 : 2048;
  // A 2048-byte group holds 32 requests of 64 bytes and a 512-byte group holds 8, hence 5 and 3.
  // Requests of 128 bytes halve that count, which is the subtraction below.
  int32_t log2_group_w = (sizing->dpte_group_bytes == 2048 ? 5 : 3) +
                         (vertical ? log2_dpte_req_h : log2_dpte_req_w);
  if (big_tile_small_page) log2_group_w -= 1;
  const double group_w = static_cast<double>(shl(log2_group_w));
  // Done in floating point so that a partly filled group counts as a whole one: a row 2304 wide
  // with groups of 8192 still takes one group.
  dlg->dpte_groups_per_row_ub = trunc_u32(ceil_whole(dpte_row_width_ub / group_w));
}

void get_rq_params(display_mode_lib* lib, dml_rq_params* rq, const dml_pipe_params* pipe,
                   bool dcn31) {
  // Clearing first matters for one-plane formats: their chroma records stay zero, and the later
  // code relies on reading zero sizes and heights there.
  memset(rq, 0, sizeof *rq);
  const dml_pipe_src_params& src = pipe->pipe.src;
  const int32_t f = src.source_format;
  rq->yuv420 = two_plane(f);
  rq->yuv420_10bpc = f == DML_SRC_420_10;
  const bool rgbe_alpha = f == DML_SRC_RGBE_ALPHA;

  get_surface_rq_params(lib, &rq->misc_l, &rq->sizing_l, &rq->dlg_l, pipe, false, false, dcn31);
  if (rq->yuv420)
    get_surface_rq_params(lib, &rq->misc_c, &rq->sizing_c, &rq->dlg_c, pipe, true, rgbe_alpha,
                          dcn31);

  // Swath bytes for the DET split; 10-bit 4:2:0 packs three elements into
  // two.
  uint32_t l = rq->misc_l.full_swath_bytes;
  uint32_t c = rq->misc_c.full_swath_bytes;
  if (rq->yuv420_10bpc) {
    // The added 256 is a margin on top of the rounding: 61440 bytes become 40960, already a
    // multiple of 256, and then 41216. Only this DET decision and the stored sizes use the packed
    // values; full_swath_bytes keeps the unpacked size.
    l = round_up(trunc_u32(2.0 * l / 3), 256) + 256;
    c = round_up(trunc_u32(2.0 * c / 3), 256) + 256;
  }

  // Two swaths of each plane must fit the DET; a plane that does not fit
  // fetches 128-byte requests, halving its swath.
  const uint32_t det = lib->ip.det_buffer_size_kbytes * 1024;
  bool req128_l = false, req128_c = false;
  if (!rq->yuv420) {
    // For example, a 61440-byte swath needs 122880 bytes for two, which exceeds a DET of 100 KB
    // (102400), so the stored swath becomes 30720 bytes.
    if (2 * l > det) {
      req128_l = true;
      l /= 2;
    }
  } else if (2 * (l + c) > det) {
    // The larger plane gives way first: luma when it has at least 1.5 times the chroma bytes,
    // otherwise chroma. With 61440 and 30720 bytes and a 128 KB DET, 184320 exceeds 131072;
    // halving luma brings it to 122880 and chroma keeps full requests. The other plane is halved
    // as well when the first step is not enough.
    if (static_cast<double>(l) / c >= 1.5) {
      req128_l = true;
      l /= 2;
      if (2 * (l + c) > det) {
        req128_c = true;
        c /= 2;
      }
    } else {
      req128_c = true;
      c /= 2;
      if (2 * (l + c) > det) {
        req128_l = true;
        l /= 2;
      }
    }
  }
  rq->misc_l.stored_swath_bytes = l;
  rq->misc_c.stored_swath_bytes = c;

  const bool linear = src.sw_mode == 0;
  const bool vertical = src.source_scan == 1;
  // Swath height is the block's extent across the scan, halved with 128-byte requests, so 8
  // becomes 4. The zeroed chroma record of a one-plane format yields 1, which keeps its logarithm
  // in get_rq_reg at 0.
  auto swath_height = [&](const dml_rq_misc_plane& m, bool req128) -> uint32_t {
    if (linear) return 1;
    const uint32_t s = vertical ? m.blk256_width : m.blk256_height;
    if (s == 0) return 1;
    return req128 && s > 1 ? s / 2 : s;
  };
  rq->dlg_l.swath_height = swath_height(rq->misc_l, req128_l);
  rq->dlg_c.swath_height = swath_height(rq->misc_c, req128_c);
}

// Builds the register image from a fresh get_rq_params result. Fields of the second plane, and its
// base address, stay zero for one-plane formats apart from the swath height, whose logarithm is 0
// there too.
void get_rq_reg(display_mode_lib* lib, dml_rq_regs* regs, const dml_pipe_params* pipe,
                bool dcn31) {
  memset(regs, 0, sizeof *regs);
  dml_rq_params rq;
  get_rq_params(lib, &rq, pipe, dcn31);

  dml30_extract_rq_sizing_regs(&regs->rq_regs_l, &rq.sizing_l);
  // The field counts from 8 lines: 8 is stored as 0 and 128 as 4. A row below 8 lines would wrap,
  // which is why get_surface_rq_params reports such heights.
  regs->rq_regs_l.pte_row_height_linear =
      trunc_u32(floor_whole(log2i(rq.dlg_l.dpte_row_height))) - 3;
  if (rq.yuv420) {
    dml30_extract_rq_sizing_regs(&regs->rq_regs_c, &rq.sizing_c);
    regs->rq_regs_c.pte_row_height_linear =
        trunc_u32(floor_whole(log2i(rq.dlg_c.dpte_row_height))) - 3;
  }
  regs->rq_regs_l.swath_height = static_cast<uint32_t>(log2i(rq.dlg_l.swath_height));
  regs->rq_regs_c.swath_height = static_cast<uint32_t>(log2i(rq.dlg_c.swath_height));

  // The conditional operator applies to the whole condition, so the second plane's chunk size
  // counts only when there is a second plane.
  regs->drq_expansion_mode =
      rq.sizing_l.chunk_bytes < 32768 && (!rq.yuv420 || rq.sizing_c.chunk_bytes < 32768) ? 2 : 0;
  regs->prq_expansion_mode = 1;
  regs->mrq_expansion_mode = 1;
  regs->crq_expansion_mode = 1;

  // The second plane's share of the DET starts at half of it, or at two
  // thirds when luma swaths are much larger; DCN 3.0 counts in 64-byte and
  // DCN 3.1 in 1 KB units.
  if (rq.yuv420) {
    const uint32_t det = lib->ip.det_buffer_size_kbytes * 1024;
    // The ratio uses the stored sizes, after any halving for 128-byte requests, so halving luma
    // can bring the split back to the middle.
    const double ratio = static_cast<double>(rq.misc_l.stored_swath_bytes) /
                         static_cast<double>(rq.misc_c.stored_swath_bytes);
    const uint32_t unit = dcn31 ? 1024 : 64;
    const uint32_t align = dcn31 ? 1024 : 256;
    // With a 184 KB DET on DCN 3.0, half is 94208 bytes or 1472 units of 64. Two thirds is 125610,
    // aligned down to 125440, or 1960 units. The alignment is a multiple of the unit, so the
    // division there is exact.
    if (ratio <= 1.5)
      regs->plane1_base_address = trunc_u32(det * 0.5 / unit);
    else
      regs->plane1_base_address = round_down(trunc_u32(2.0 * det / 3), align) / unit;
  }
}

namespace {

double hscale_factor(double ratio, uint32_t taps) {
  // Source pixels the scaler takes per DPPCLK cycle. At a ratio of 1.5 this is 3 with up to 6 taps
  // and 1.5 with more; 4 is the ceiling.
  if (ratio <= 1) return 2;
  if (taps <= 6) return min_f(2 * ratio, 4);
  return min_f(ratio, 4);
}

// The nominal group and chunk times and the VM times hold 23 bits.
uint32_t clamp23(double x) { return x >= 8388608.0 ? 8388607u : trunc_u32(x); }

// Index of a pipe within its ODM group: the pipes that split one plane,
// in pipe order.
uint32_t odm_index(const dml_pipe_params* pipes, uint32_t num_pipes, uint32_t idx) {
  // At most 6 pipes are looked at, which bounds the local arrays. Pipes of one hsplit_grp are
  // numbered from 0 in array order, so groups 0, 0, 1, 1 give 0, 1, 0, 1. A pipe that is not
  // split, or an index past the end, gives 0.
  constexpr uint32_t kMax = 6;
  const uint32_t n = num_pipes < kMax ? num_pipes : kMax;
  bool numbered[kMax] = {};
  uint32_t index[kMax] = {};
  for (uint32_t i = 0; i < n; ++i) {
    // A member numbered during an earlier pass is skipped; without this the rest of its group
    // would be counted again from 0.
    if (!pipes[i].pipe.src.is_hsplit || numbered[i]) continue;
    uint32_t next = 0;
    for (uint32_t j = i; j < n; ++j) {
      const dml_pipe_src_params& s = pipes[j].pipe.src;
      if (s.is_hsplit && !numbered[j] && s.hsplit_grp == pipes[i].pipe.src.hsplit_grp) {
        numbered[j] = true;
        index[j] = next++;
      }
    }
  }
  return idx < n ? index[idx] : 0;
}

// Integer division that gives 0 for an empty count instead of trapping; the flip times use it.
uint32_t divide(uint32_t a, uint32_t b) { return b != 0 ? a / b : 0; }

}  // namespace

void ttu_cursor(double* pre, double* cur, uint32_t cur_width, double refclk, double ratio,
                double hscale_rate_l, double hscl_ratio, double vratio_pre_l, double vratio_l,
                int32_t cur_format, bool dcn31) {
  RQDLG_CHECK(dcn31, cur_width > 256);
  *pre = 0;
  *cur = 0;
  // A zero width would make the request count 0 and the divisions below meaningless, so both times
  // stay 0.
  if (cur_width == 0) return;
  uint32_t req_width;
  if (cur_format == 0)
    req_width = 256;  // 2 bits per pixel
  else if (cur_width <= 16)
    req_width = 16;
  else if (cur_width <= 31)
    req_width = 32;
  else
    req_width = 64;
  const double reqs = ceil_whole(static_cast<double>(cur_width) / req_width);
  // Up to a vertical ratio of 1 the display sets the pace, above it the scaler does. With 0.5
  // reference cycles per pixel, a 128-wide cursor, 64-wide requests and no horizontal scaling,
  // each of the 2 requests has 0.5 * 128 / 2 = 32 cycles.
  const double hactive_cur = cur_width / hscl_ratio;
  *pre = vratio_pre_l <= 1 ? ratio * hactive_cur / reqs : refclk * cur_width / hscale_rate_l / reqs;
  *cur = vratio_l <= 1 ? ratio * hactive_cur / reqs : refclk * cur_width / hscale_rate_l / reqs;
  // The caller stores these times multiplied by 1024, and 8192 * 1024 is 2^23, so the check marks
  // values that need more than 23 bits.
  RQDLG_CHECK(dcn31, *pre >= 8192.0);
  RQDLG_CHECK(dcn31, *cur >= 8192.0);
}

// Gathers the calculation's results for the plane, derives the same request parameters as
// get_rq_reg, then turns times and line counts into fixed-point fields. The idx argument has to be
// below num_pipes, since pipes[idx] is read without a check.
void get_dlg_reg(display_mode_lib* lib, dml_dlg_regs* dlg, dml_ttu_regs* ttu,
                 const dml_pipe_params* pipes, uint32_t num_pipes, uint32_t idx, bool dcn31) {
  // The system quantities: none enters the images; the first getter brings
  // the results up to date for these pipes.
  dml_get_wm_urgent(lib, pipes, num_pipes);
  dml_get_clk_dcf_deepsleep(lib, pipes, num_pipes);
  dml_get_urgent_extra_latency(lib, pipes, num_pipes);
  dml_get_wm_pte_meta_urgent(lib, pipes, num_pipes);
  dml_get_wm_dram_clock_change(lib, pipes, num_pipes);
  dml_get_wm_stutter_exit(lib, pipes, num_pipes);
  dml_get_wm_stutter_enter_exit(lib, pipes, num_pipes);
  dml_get_total_immediate_flip_bw(lib, pipes, num_pipes);
  dml_get_total_immediate_flip_bytes(lib, pipes, num_pipes);

  // The plane's results.
  const double min_ttu_vblank_us = dcn31 ? dml_get_min_ttu_vblank_in_us(lib, pipes, num_pipes, idx)
                                         : dml_get_min_ttu_vblank(lib, pipes, num_pipes, idx);
  const double vratio_pre_l = dml_get_vratio_prefetch_l(lib, pipes, num_pipes, idx);
  const double vratio_pre_c = dml_get_vratio_prefetch_c(lib, pipes, num_pipes, idx);
  const double dst_x_after_scaler = dml_get_dst_x_after_scaler(lib, pipes, num_pipes, idx);
  const double dst_y_after_scaler = dml_get_dst_y_after_scaler(lib, pipes, num_pipes, idx);
  const double dst_y_per_vm_vblank = dml_get_dst_y_per_vm_vblank(lib, pipes, num_pipes, idx);
  const double dst_y_per_row_vblank = dml_get_dst_y_per_row_vblank(lib, pipes, num_pipes, idx);
  const double dst_y_prefetch = dml_get_dst_y_prefetch(lib, pipes, num_pipes, idx);
  const double dst_y_per_vm_flip = dml_get_dst_y_per_vm_flip(lib, pipes, num_pipes, idx);
  const double dst_y_per_row_flip = dml_get_dst_y_per_row_flip(lib, pipes, num_pipes, idx);
  double vm_group_vblank, vm_group_flip, vm_req_vblank, vm_req_flip;
  if (dcn31) {
    vm_group_vblank = dml_get_refcyc_per_vm_group_vblank_in_us(lib, pipes, num_pipes, idx);
    vm_group_flip = dml_get_refcyc_per_vm_group_flip_in_us(lib, pipes, num_pipes, idx);
    vm_req_vblank = dml_get_refcyc_per_vm_req_vblank_in_us(lib, pipes, num_pipes, idx);
    vm_req_flip = dml_get_refcyc_per_vm_req_flip_in_us(lib, pipes, num_pipes, idx);
  } else {
    vm_group_vblank = dml_get_refcyc_per_vm_group_vblank(lib, pipes, num_pipes, idx);
    vm_group_flip = dml_get_refcyc_per_vm_group_flip(lib, pipes, num_pipes, idx);
    vm_req_vblank = dml_get_refcyc_per_vm_req_vblank(lib, pipes, num_pipes, idx);
    vm_req_flip = dml_get_refcyc_per_vm_req_flip(lib, pipes, num_pipes, idx);
  }
  double tdmdl_vm_us = 0, tdmdl_us = 0;
  if (dcn31) {
    tdmdl_vm_us = dml_get_refcyc_per_vm_dmdata_in_us(lib, pipes, num_pipes, idx);
    tdmdl_us = dml_get_dmdata_dl_delta_in_us(lib, pipes, num_pipes, idx);
  }

  const dml_pipe_params& e2e = pipes[idx];
  const dml_pipe_src_params& src = e2e.pipe.src;
  const dml_pipe_dest_params& dst = e2e.pipe.dest;
  const auto& scl = e2e.pipe.scale_ratio_depth;
  const auto& taps = e2e.pipe.scale_taps;
  const double refclk = e2e.clks_cfg.refclk_mhz;
  const double dppclk = e2e.clks_cfg.dppclk_mhz;
  const double pclk = dst.pixel_rate_mhz;
  const uint32_t htotal = dst.htotal;
  const bool vertical = src.source_scan == 1;

  dml_rq_params rq;
  // Row heights, group counts and swath widths have to match those behind the request registers,
  // so they come from the same function for the same pipe and generation.
  get_rq_params(lib, &rq, &e2e, dcn31);
  memset(dlg, 0, sizeof *dlg);
  memset(ttu, 0, sizeof *ttu);
  const bool dual = rq.yuv420 != 0;

  // Reference clock cycles per pixel, the factor that turns pixel counts into register time: 100
  // MHz against 400 MHz gives 0.25.
  const double ratio = refclk / pclk;
  RQDLG_CHECK(dcn31, static_cast<float>(ratio) >= 4.0f);

  // Blank offsets.
  dlg->ref_freq_to_pix_freq = trunc_u32(ratio * 524288.0);
  // Eight fractional bits, against 19 for the ratio above: 4400 pixels at 0.25 are 1100 cycles,
  // stored as 281600.
  dlg->refcyc_per_htotal = trunc_u32(ratio * htotal * 256.0);
  // An interlaced timing counts lines per field, so frame line numbers are halved, here as
  // integers.
  dlg->dlg_vblank_end = dst.interlaced ? dst.vblank_end / 2 : dst.vblank_end;
  const uint32_t vblank_start = dst.interlaced ? dst.vblank_start / 2 : dst.vblank_start;
  // Stored in quarter lines, like the other fields below that are multiplied by 4.
  dlg->min_dst_y_next_start = trunc_u32(4.0 * vblank_start);
  RQDLG_CHECK(dcn31, dlg->min_dst_y_next_start >= (1u << 18));

  const double vready_lines =
      static_cast<double>(dst.vready_offset + dst.vupdate_width + dst.vupdate_offset) / htotal;
  const double vstartup = dst.interlaced ? dst.vstartup_start / 2.0 : dst.vstartup_start;
  // Unlike dlg_vblank_end this keeps the half line: a blank end of 45 is 22.5 here and 22 in the
  // register. Integer halves could change the outcome of the comparison below.
  const double vblank_end = dst.interlaced ? dst.vblank_end / 2.0 : dst.vblank_end;
  dlg->vready_after_vcount0 = vstartup - vready_lines <= vblank_end ? 1 : 0;

  double h_blank_end = dst.hblank_end * ratio;
  if (dst.odm_combine != 0) {
    const double d = dst.odm_combine == 1 ? 2 : 4;
    // A later pipe of the group starts further right by its index times its share of the active
    // width. With hactive 3840, two pipes, a blank end of 200 and a ratio of 0.25, pipe 1 gets
    // (200 + 1920) * 0.25 = 530.
    h_blank_end = (dst.hblank_end + odm_index(pipes, num_pipes, idx) * dst.hactive / d) * ratio;
  }
  dlg->refcyc_h_blank_end = trunc_u32(h_blank_end);
  RQDLG_CHECK(dcn31, h_blank_end >= 8192.0);

  // Scaler throughput and the plane's output width.
  const double rate_l = hscale_factor(scl.hscl_ratio, taps.htaps) * dppclk;
  const double rate_c = hscale_factor(scl.hscl_ratio_c, taps.htaps_c) * dppclk;
  uint32_t full_recout_width = dst.recout_width;
  // The halves of a split plane are shown within one line time, so the delivery time needs the
  // width of the whole plane. If no full width is given and there is no ODM, it is taken as twice
  // this pipe's: 960 becomes 1920.
  if (src.is_hsplit)
    full_recout_width = dst.full_recout_width == 0 && dst.odm_combine == 0 ? 2 * dst.recout_width
                                                                          : dst.full_recout_width;

  // Binds the values shared by both planes. Passing 1 as the request count gives the time for a
  // whole line, passing the requests per swath gives the time for one request.
  auto delivery = [&](double vratio, double rate, uint32_t width, uint32_t reqs) {
    return dml30_get_refcyc_per_delivery(dst.odm_combine, full_recout_width, dst.hactive, refclk,
                                         pclk, vratio, rate, width, reqs);
  };

  // Line deliveries.
  const double line_pre_l = delivery(vratio_pre_l, rate_l, rq.dlg_l.swath_width_ub, 1);
  const double line_l = delivery(scl.vscl_ratio, rate_l, rq.dlg_l.swath_width_ub, 1);
  double line_pre_c = 0, line_c = 0;
  if (dual) {
    line_pre_c = delivery(vratio_pre_c, rate_c, rq.dlg_c.swath_width_ub, 1);
    line_c = delivery(scl.vscl_ratio_c, rate_c, rq.dlg_c.swath_width_ub, 1);
  }

  // Dynamic metadata.
  if (src.dynamic_metadata_enable && src.gpuvm) {
    if (dcn31) {
      dlg->refcyc_per_vm_dmdata = trunc_u32(tdmdl_vm_us * refclk);
    } else {
      uint32_t levels = lib->ip.gpuvm_max_page_table_levels;
      // With a host VM, every guest level costs a walk of the host levels plus one access: 4 guest
      // and 2 host levels make 4 * 3 = 12 latencies.
      if (src.hostvm) levels *= lib->ip.hostvm_max_page_table_levels + 1;
      dlg->refcyc_per_vm_dmdata =
          trunc_u32(levels * lib->soc.urgent_latency_vm_data_only_us * refclk);
    }
  }
  if (dcn31) dlg->dmdata_dl_delta = trunc_u32(tdmdl_us * refclk);

  // Request deliveries.
  const uint32_t width_l = vertical ? src.viewport_height : src.viewport_width;
  const uint32_t width_c = vertical ? src.viewport_height_c : src.viewport_width_c;
  const double req_pre_l = delivery(vratio_pre_l, rate_l, width_l, rq.dlg_l.req_per_swath_ub);
  const double req_l = delivery(scl.vscl_ratio, rate_l, width_l, rq.dlg_l.req_per_swath_ub);
  RQDLG_CHECK(dcn31, req_pre_l >= 8192.0);
  RQDLG_CHECK(dcn31, req_l >= 8192.0);
  double req_pre_c = 0, req_c = 0;
  if (dual) {
    req_pre_c = delivery(vratio_pre_c, rate_c, width_c, rq.dlg_c.req_per_swath_ub);
    req_c = delivery(scl.vscl_ratio_c, rate_c, width_c, rq.dlg_c.req_per_swath_ub);
    RQDLG_CHECK(dcn31, req_pre_c >= 8192.0);
    RQDLG_CHECK(dcn31, req_c >= 8192.0);
  }

  // Cursors; DCN 3.1 has one.
  double cur_pre[2] = {0, 0}, cur[2] = {0, 0};
  if (src.num_cursors >= 1)
    ttu_cursor(&cur_pre[0], &cur[0], src.cur0_src_width, refclk, ratio, rate_l, scl.hscl_ratio,
               vratio_pre_l, scl.vscl_ratio, src.cur0_bpp, dcn31);
  // The second cursor's times stay 0 on DCN 3.1. The macro's do/while form is what allows it to
  // stand in front of the else.
  if (dcn31)
    RQDLG_CHECK(dcn31, src.num_cursors >= 2);
  else if (src.num_cursors >= 2)
    ttu_cursor(&cur_pre[1], &cur[1], src.cur1_src_width, refclk, ratio, rate_l, scl.hscl_ratio,
               vratio_pre_l, scl.vscl_ratio, src.cur1_bpp, dcn31);

  // Deadline image.
  dlg->dst_y_after_scaler = trunc_u32(dst_y_after_scaler);
  RQDLG_CHECK(dcn31, dlg->dst_y_after_scaler > 7);
  // The position is cut to a whole pixel before scaling, so 100.9 pixels at 0.25 give 25.0 and not
  // 25.2.
  const double x_after = static_cast<double>(trunc_u32(dst_x_after_scaler)) * ratio;
  dlg->refcyc_x_after_scaler = trunc_u32(x_after);
  RQDLG_CHECK(dcn31, x_after >= 8192.0);

  dlg->dst_y_prefetch = trunc_u32(4.0 * dst_y_prefetch);
  dlg->dst_y_per_vm_vblank = trunc_u32(4.0 * dst_y_per_vm_vblank);
  dlg->dst_y_per_row_vblank = trunc_u32(4.0 * dst_y_per_row_vblank);
  dlg->dst_y_per_vm_flip = trunc_u32(4.0 * dst_y_per_vm_flip);
  dlg->dst_y_per_row_flip = trunc_u32(4.0 * dst_y_per_row_flip);
  RQDLG_CHECK(dcn31, dst_y_per_vm_vblank >= (htotal <= 75 ? 100 : 32));
  RQDLG_CHECK(dcn31, dst_y_per_row_vblank >= (htotal <= 75 ? 100 : 16));
  // Warns when the page-table and row phases use up the whole prefetch time, leaving no lines for
  // fetching pixels.
  RQDLG_CHECK(dcn31, dst_y_prefetch <= dst_y_per_vm_vblank + dst_y_per_row_vblank);

  dlg->vratio_prefetch = trunc_u32(vratio_pre_l * 524288.0);
  dlg->vratio_prefetch_c = trunc_u32(524288.0 * vratio_pre_c);
  // 2^22 is a ratio of 8 with 19 fractional bits, so larger luma ratios saturate just below 8 on
  // this project.
  if (dcn31 && lib->project == DML_PROJECT_DCN31_FPGA && dlg->vratio_prefetch >= (1u << 22))
    dlg->vratio_prefetch = (1u << 22) - 1;

  // Reference cycles available for one row in blank; the PTE groups and the metadata chunks of the
  // row each divide the same time among themselves.
  const double rv = dst_y_per_row_vblank * htotal * ratio;
  const double pte_vblank_l = rv / rq.dlg_l.dpte_groups_per_row_ub;
  dlg->refcyc_per_pte_group_vblank_l = trunc_u32(pte_vblank_l);
  RQDLG_CHECK(dcn31, pte_vblank_l >= 8192.0);
  if (dual) {
    const double pte_vblank_c = rv / rq.dlg_c.dpte_groups_per_row_ub;
    dlg->refcyc_per_pte_group_vblank_c = trunc_u32(pte_vblank_c);
    RQDLG_CHECK(dcn31, pte_vblank_c >= 8192.0);
  }
  const double meta_vblank_l = rv / rq.dlg_l.meta_chunks_per_row_ub;
  dlg->refcyc_per_meta_chunk_vblank_l = trunc_u32(meta_vblank_l);
  RQDLG_CHECK(dcn31, meta_vblank_l >= 8192.0);
  // The chroma field repeats the luma value in both generations, for one-plane formats too.
  dlg->refcyc_per_meta_chunk_vblank_c = dlg->refcyc_per_meta_chunk_vblank_l;

  // Here the time is cut to an integer first and then divided as an integer, unlike the blank
  // values above: 1100 cycles over 3 groups give 366. Changing the order can alter the stored
  // value.
  const uint32_t rf = trunc_u32(dst_y_per_row_flip * htotal * ratio);
  dlg->refcyc_per_pte_group_flip_l = divide(rf, rq.dlg_l.dpte_groups_per_row_ub);
  dlg->refcyc_per_meta_chunk_flip_l = divide(rf, rq.dlg_l.meta_chunks_per_row_ub);
  if (dual) {
    dlg->refcyc_per_pte_group_flip_c = divide(rf, rq.dlg_c.dpte_groups_per_row_ub);
    dlg->refcyc_per_meta_chunk_flip_c = divide(rf, rq.dlg_c.meta_chunks_per_row_ub);
  }

  dlg->refcyc_per_vm_group_vblank = clamp23(vm_group_vblank * refclk);
  dlg->refcyc_per_vm_group_flip = clamp23(vm_group_flip * refclk);
  // Request times carry 10 fractional bits, the group times above none; clamp23 saturates both at
  // 8388607.
  dlg->refcyc_per_vm_req_vblank = clamp23(refclk * vm_req_vblank * 1024);
  dlg->refcyc_per_vm_req_flip = clamp23(refclk * vm_req_flip * 1024);

  const double vratio_l = scl.vscl_ratio;
  const double vratio_c = scl.vscl_ratio_c;
  // Dividing source lines by the vertical ratio gives output lines: a 128-line row at a ratio of 2
  // lasts 64 lines, stored as 256 quarter lines.
  dlg->dst_y_per_pte_row_nom_l = trunc_u32(4.0 * rq.dlg_l.dpte_row_height / vratio_l);
  RQDLG_CHECK(dcn31, dlg->dst_y_per_pte_row_nom_l >= (1u << 17));
  if (dual) dlg->dst_y_per_pte_row_nom_c = trunc_u32(4.0 * rq.dlg_c.dpte_row_height / vratio_c);
  dlg->dst_y_per_meta_row_nom_l = trunc_u32(4.0 * rq.dlg_l.meta_row_height / vratio_l);
  RQDLG_CHECK(dcn31, dlg->dst_y_per_meta_row_nom_l >= (1u << 17));
  if (dcn31) {
    // Calculated without testing for a second plane: for a one-plane format the row height is 0,
    // and the result is 0 even if the chroma ratio is 0 too, because trunc_u32 turns NaN into 0.
    dlg->dst_y_per_meta_row_nom_c = trunc_u32(4.0 * rq.dlg_c.meta_row_height / vratio_c);
    RQDLG_CHECK(dcn31, dlg->dst_y_per_meta_row_nom_c >= (1u << 17));
  } else {
    dlg->dst_y_per_meta_row_nom_c = dlg->dst_y_per_meta_row_nom_l;
  }

  // The time a row lasts during active display, shared among its groups: 128 lines at a ratio of
  // 1, 4400 pixels per line and 0.25 cycles per pixel are 140800 cycles.
  dlg->refcyc_per_pte_group_nom_l = clamp23(rq.dlg_l.dpte_row_height / vratio_l * htotal * ratio /
                                            rq.dlg_l.dpte_groups_per_row_ub);
  dlg->refcyc_per_meta_chunk_nom_l = clamp23(rq.dlg_l.meta_row_height / vratio_l * htotal *
                                             ratio / rq.dlg_l.meta_chunks_per_row_ub);
  if (dual) {
    dlg->refcyc_per_pte_group_nom_c = clamp23(rq.dlg_c.dpte_row_height / vratio_c * htotal *
                                              ratio / rq.dlg_c.dpte_groups_per_row_ub);
    dlg->refcyc_per_meta_chunk_nom_c = clamp23(rq.dlg_c.meta_row_height / vratio_c * htotal *
                                               ratio / rq.dlg_c.meta_chunks_per_row_ub);
  }

  const double lines[4] = {line_pre_l, line_pre_c, line_l, line_c};
  // The order has to match the array above, as the loop pairs the two by index.
  uint32_t* const line_fields[4] = {
      &dlg->refcyc_per_line_delivery_pre_l, &dlg->refcyc_per_line_delivery_pre_c,
      &dlg->refcyc_per_line_delivery_l, &dlg->refcyc_per_line_delivery_c};
  for (uint32_t i = 0; i < 4; ++i) {
    const double v = floor_whole(lines[i]);
    *line_fields[i] = trunc_u32(v);
    // The loop holds a single check site, so the four fields share one report per generation.
    RQDLG_CHECK(dcn31, v >= 8192.0);
  }

  dlg->chunk_hdl_adjust_cur0 = 3;
  dlg->dst_y_offset_cur0 = 0;
  dlg->chunk_hdl_adjust_cur1 = 3;
  dlg->dst_y_delta_drq_limit = 0x7fff;
  dlg->dst_y_offset_cur1 = 0;

  // QoS image.
  ttu->refcyc_per_req_delivery_pre_l = trunc_u32(1024 * req_pre_l);
  // Ten fractional bits, as for the other request times in this image.
  ttu->refcyc_per_req_delivery_l = trunc_u32(1024 * req_l);
  ttu->refcyc_per_req_delivery_pre_c = trunc_u32(1024 * req_pre_c);
  ttu->refcyc_per_req_delivery_c = trunc_u32(1024 * req_c);
  ttu->refcyc_per_req_delivery_pre_cur0 = trunc_u32(1024 * cur_pre[0]);
  ttu->refcyc_per_req_delivery_cur0 = trunc_u32(1024 * cur[0]);
  ttu->refcyc_per_req_delivery_pre_cur1 = trunc_u32(1024 * cur_pre[1]);
  ttu->refcyc_per_req_delivery_cur1 = trunc_u32(1024 * cur[1]);
  ttu->qos_level_low_wm = 0;
  // The reference cycles of four lines: 4 * 4400 * 0.25 = 4400, to be kept below 2^14.
  ttu->qos_level_high_wm = trunc_u32(4.0 * htotal * ratio);
  RQDLG_CHECK(dcn31, ttu->qos_level_high_wm >= (1u << 14));
  ttu->qos_level_flip = 14;
  ttu->qos_level_fixed_l = 8;
  ttu->qos_level_fixed_c = 8;
  ttu->qos_level_fixed_cur0 = 8;
  ttu->qos_ramp_disable_l = 0;
  ttu->qos_ramp_disable_c = 0;
  ttu->qos_ramp_disable_cur0 = 0;
  ttu->min_ttu_vblank = trunc_u32(refclk * min_ttu_vblank_us);
  RQDLG_CHECK(dcn31, ttu->min_ttu_vblank >= (1u << 24));
}

}  // namespace dml30_rqdlg

void dml30_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                         const dml_pipe_params* pipe) {
  dml30_rqdlg::get_rq_params(mode_lib, rq_param, pipe, false);
}

// The three records have to be cleared by the caller if unset fields matter, since this path skips
// the clearing done in get_rq_params.
void dml30_get_surface_rq_params(display_mode_lib* mode_lib, dml_rq_misc_plane* misc,
                                 dml_rq_sizing_plane* sizing, dml_rq_dlg_plane* dlg,
                                 const dml_pipe_params* pipe, bool is_chroma, bool is_alpha) {
  dml30_rqdlg::get_surface_rq_params(mode_lib, misc, sizing, dlg, pipe, is_chroma, is_alpha,
                                     false);
}

void dml30_extract_rq_sizing_regs(dml_rq_regs_plane* regs, const dml_rq_sizing_plane* s) {
  using dml30_rqdlg::log2i;
  // Each field is a logarithm above a fixed base: chunks of 8192 bytes give 13 - 10 = 3, minimum
  // chunks of 1024 give 10 - 7 = 3 and PTE groups of 2048 give 11 - 6 = 5. Zero is accepted for
  // the two minimum sizes only; elsewhere log2i would return -1023 and the field would wrap.
  regs->chunk_size = static_cast<uint32_t>(log2i(s->chunk_bytes) - 10);
  regs->min_chunk_size =
      s->min_chunk_bytes == 0 ? 0 : static_cast<uint32_t>(log2i(s->min_chunk_bytes) - 7);
  regs->meta_chunk_size = static_cast<uint32_t>(log2i(s->meta_chunk_bytes) - 10);
  regs->min_meta_chunk_size =
      s->min_meta_chunk_bytes == 0 ? 0 : static_cast<uint32_t>(log2i(s->min_meta_chunk_bytes) - 5);
  regs->dpte_group_size = static_cast<uint32_t>(log2i(s->dpte_group_bytes) - 6);
  regs->mpte_group_size = static_cast<uint32_t>(log2i(s->mpte_group_bytes) - 6);
}

double dml30_get_refcyc_per_delivery(uint32_t odm_combine, double recout_width,
                                     uint32_t hactive, double refclk_mhz, double pixel_clk_mhz,
                                     double vratio, double hscale_pixel_rate,
                                     uint32_t delivery_width, uint32_t req_per_swath_ub) {
  // Without upscaled fetching the display drains the data: 1920 pixels at 100 MHz against 400 MHz
  // take 480 cycles, or 2 for each of 240 requests.
  if (vratio <= 1) {
    if (odm_combine == 0) return recout_width * refclk_mhz / pixel_clk_mhz / req_per_swath_ub;
    // Each pipe of the group supplies its share over the whole line time, so the share is
    // multiplied back by the pipe count. With hactive 3840 and two pipes, 1920 * 2 pixels at the
    // same clocks take 960 cycles.
    const double w = dml30_rqdlg::min_f(recout_width, hactive / (2.0 * odm_combine));
    return w * refclk_mhz * 2 * odm_combine / pixel_clk_mhz / req_per_swath_ub;
  }
  // Above a ratio of 1 more than one source line is needed per output line, so the time follows
  // the scaler's pixel rate and the source width, not the output width.
  return delivery_width * refclk_mhz / hscale_pixel_rate / req_per_swath_ub;
}

void dml30_calculate_ttu_cursor(double* pre, double* cur, uint32_t cur_width, double refclk,
                                double ratio, double hscale_rate_l, double hscl_ratio,
                                double vratio_pre_l, double vratio_l, int32_t cur_format) {
  dml30_rqdlg::ttu_cursor(pre, cur, cur_width, refclk, ratio, hscale_rate_l, hscl_ratio,
                          vratio_pre_l, vratio_l, cur_format, false);
}

void dml30_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                             const dml_pipe_params* pipe) {
  dml30_rqdlg::get_rq_reg(mode_lib, rq_regs, pipe, false);
}

void dml31_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                             const dml_pipe_params* pipe) {
  // Compared with the DCN 3.0 entry point, the flag changes the unit and alignment of the second
  // plane's base address and the file named in warnings.
  dml30_rqdlg::get_rq_reg(mode_lib, rq_regs, pipe, true);
}

void dml30_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                              dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                              uint32_t num_pipes, uint32_t pipe_idx, bool, bool, bool, bool,
                              bool) {
  // The five unnamed flags of the signature have no effect on the result.
  dml30_rqdlg::get_dlg_reg(mode_lib, dlg_regs, ttu_regs, pipes, num_pipes, pipe_idx, false);
}

void dml31_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                              dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                              uint32_t num_pipes, uint32_t pipe_idx, bool, bool, bool, bool,
                              bool) {
  dml30_rqdlg::get_dlg_reg(mode_lib, dlg_regs, ttu_regs, pipes, num_pipes, pipe_idx, true);
}

}  // namespace orv
