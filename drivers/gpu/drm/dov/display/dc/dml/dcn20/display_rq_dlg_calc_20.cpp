// DCN 2.0 request, deadline and QoS register calculation.  Counts, sizes
// and register values are unsigned 32-bit integers (integer division,
// wrapping products); a floating-point value stored into a field is
// truncated toward zero and keeps its low 32 bits.  Out-of-range values
// warn once per check site and are stored all the same.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_rq_dlg_calc_20.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_vba.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {
namespace dml20_rqdlg {

namespace {

// The floor of the base-2 logarithm; 0 for 0 (a missing chroma block).
uint32_t log2u(uint32_t x) {
  uint32_t e = 0;
  // Each pass drops one bit: 48 goes 24, 12, 6, 3, 1 and gives 5.
  while (x > 1) {
    x >>= 1;
    ++e;
  }
  return e;
}

// A zero granularity returns x unchanged and avoids a division by zero. Callers use the form
// round_up(n - 1, m) + m for the most space n elements can touch at an unknown alignment: n = 1920
// and m = 8 give 1928. With m a power of two, n = 0 wraps and comes out as one whole m.
uint32_t round_up(uint32_t x, uint32_t m) {
  if (m == 0 || x % m == 0) return x;
  return x + m - x % m;
}

uint32_t round_down(uint32_t x, uint32_t m) { return m == 0 ? x : x - x % m; }

// These two formats have a separate chroma surface; chroma parameters are worked out for them
// alone.
bool is_dual_plane(int32_t format) { return format == DML_SRC_420_8 || format == DML_SRC_420_10; }

// The floor of the base-2 logarithm of a positive double, negative below 1.
int32_t log2_floor(double x) {
  int32_t e = 0;
  // The loop does not end for infinity, so callers must keep a zero divisor out of the argument.
  while (x >= 2) {
    x /= 2;
    ++e;
  }
  // Doubling handles fractions: 0.3 becomes 0.6, then 1.2, giving -2. The test for x > 0 stops
  // zero and negative values from looping forever.
  while (x < 1 && x > 0) {
    x *= 2;
    --e;
  }
  return e;
}

// Bytes per element of luma and chroma.  Codes the DCN 2.0 table has no
// entry for are outside its domain; they are computed as the second
// revision computes them, one byte per element, as a single-plane surface.
void bytes_per_element(int32_t format, bool v2, uint32_t* l, uint32_t* c) {
  // In the 4:2:0 formats one chroma element is a Cb and Cr pair, hence twice the luma size. For
  // the 4:4:4 formats the chroma value differs by revision, and it reaches the block size
  // calculation even when luma is being computed.
  switch (format) {
    case DML_SRC_444_16: *l = 2; *c = v2 ? 1 : 0; break;
    case DML_SRC_444_32: *l = 4; *c = v2 ? 1 : 0; break;
    case DML_SRC_444_64: *l = 8; *c = v2 ? 1 : 0; break;
    case DML_SRC_420_8: *l = 1; *c = 2; break;
    case DML_SRC_420_10: *l = 2; *c = 4; break;
    default: *l = 1; *c = 1; break;
  }
}

// Must run before meta_and_pte_attr, which reads the meta chunk sizes set here. The remaining
// size, dpte_group_bytes, depends on tiling and scan and is filled in there.
void fixed_sizing(dml_rq_sizing_plane* s) {
  s->chunk_bytes = 8192;
  s->min_chunk_bytes = 1024;
  s->meta_chunk_bytes = 2048;
  s->min_meta_chunk_bytes = 256;
  s->mpte_group_bytes = 2048;
}

// Rounds the block dimension down to a power of two and halves it for 128-byte requests: 8 gives
// 8, or 4 when halved. The test for dim > 1 keeps e - 1 from wrapping. A dimension of 0, from a
// missing chroma plane, gives 1.
uint32_t swath_height_of(bool linear, uint32_t dim, bool req128) {
  if (linear) return 1;
  const uint32_t e = log2u(dim);
  if (req128 && dim > 1) return 1u << (e - 1);
  return 1u << e;
}

}  // namespace

// Derives one plane's swath, meta and page-table figures, mostly as base-2 exponents so that sizes
// become shifts. The caller passes the viewport and pitch of the plane it wants, and is_chroma has
// to match them, since it picks the element and block size.
void meta_and_pte_attr(display_mode_lib* mode_lib, dml_rq_dlg_plane* dlg, dml_rq_misc_plane* misc,
                       dml_rq_sizing_plane* sizing, uint32_t vp_width, uint32_t vp_height,
                       uint32_t data_pitch, uint32_t meta_pitch, int32_t source_format,
                       int32_t tiling, int32_t macro_tile_size, int32_t source_scan,
                       bool is_chroma, bool v2) {
  uint32_t bpe_l, bpe_c;
  bytes_per_element(source_format, v2, &bpe_l, &bpe_c);
  const uint32_t bpe = is_chroma ? bpe_c : bpe_l;
  const uint32_t log2_bpe = log2u(bpe);
  const bool linear = tiling == 0;
  const bool vertical = source_scan == 1;
  const uint32_t page = mode_lib->soc.vmm_page_size_bytes;

  uint32_t h_y, w_y, h_c, w_c;
  dml_calculate_256b_block_sizes(source_format, tiling, bpe_l, bpe_c, &h_y, &w_y, &h_c, &w_c);
  const uint32_t blk256_h = is_chroma ? h_c : h_y;
  const uint32_t blk256_w = is_chroma ? w_c : w_y;
  const uint32_t log2_blk256_h = log2u(blk256_h);
  const uint32_t log2_blk256_w = log2u(blk256_w);

  // Exponents of the tile size in bytes: 256 bytes for linear, then 4 KB, 64 KB and 256 KB.
  const uint32_t log2_blk_bytes =
      linear ? 8 : macro_tile_size == 0 ? 12 : macro_tile_size == 1 ? 16 : 18;
  // The tile grows from the 256-byte block equally in both directions. For a 64 KB tile at 4 bytes
  // per element, whose 256-byte block is 8 x 8, the height exponent is 3 + 4 = 7 and the width
  // exponent 16 - 2 - 7 = 7: 128 x 128 elements, again 64 KB.
  const uint32_t log2_blk_height = linear ? 0 : log2_blk256_h + (log2_blk_bytes - 8 + 1) / 2;
  const uint32_t log2_blk_width = log2_blk_bytes - log2_bpe - log2_blk_height;
  // Here one tile spans many pages, which changes the request shape, the bytes per request and the
  // group width further down. All three places must agree.
  const bool large_tile_small_page =
      !linear && (macro_tile_size == 1 || macro_tile_size == 2) && page == 4096;

  // Swath.
  if (!vertical) {
    // An unaligned viewport can touch one block more than its width suggests. At 1920 wide with 8
    // x 8 blocks of 4 bytes per element the bound is 1928, which makes 241 requests and 1928 * 8 *
    // 4 = 61696 bytes per swath.
    dlg->swath_width_ub = round_up(vp_width - 1, blk256_w) + blk256_w;
    dlg->req_per_swath_ub = dlg->swath_width_ub >> log2_blk256_w;
    misc->full_swath_bytes = dlg->swath_width_ub * blk256_h * bpe;
  } else {
    // In a vertical scan the swath runs along the viewport height, so swath_width_ub then holds a
    // number of lines.
    dlg->swath_width_ub = round_up(vp_height - 1, blk256_h) + blk256_h;
    dlg->req_per_swath_ub = dlg->swath_width_ub >> log2_blk256_h;
    misc->full_swath_bytes = dlg->swath_width_ub * blk256_w * bpe;
  }
  misc->blk256_height = blk256_h;
  misc->blk256_width = blk256_w;

  // Meta requests: 64 bytes for 8 x 8 blocks of 256 bytes.
  const uint32_t log2_meta_req_h = log2_blk256_h + 3;
  // The 64 blocks hold 16384 bytes, or 2^14, of pixel data. At 4 bytes per element and 8-line
  // blocks the request covers 64 x 64 elements.
  const uint32_t log2_meta_req_w = 14 - log2_bpe - log2_meta_req_h;
  const uint32_t meta_req_w = 1u << log2_meta_req_w;
  const uint32_t meta_req_h = 1u << log2_meta_req_h;
  uint32_t meta_bound, log2_meta_row_h;
  if (!vertical) {
    meta_bound = round_up(vp_width - 1, meta_req_w) + meta_req_w;
    dlg->meta_req_per_row_ub = meta_bound / meta_req_w;
    log2_meta_row_h = log2_meta_req_h;
  } else {
    meta_bound = round_up(vp_height - 1, meta_req_h) + meta_req_h;
    dlg->meta_req_per_row_ub = meta_bound / meta_req_h;
    log2_meta_row_h = log2_meta_req_w;
  }
  dlg->meta_bytes_per_row_ub = dlg->meta_req_per_row_ub * 64;
  dlg->meta_row_height = 1u << log2_meta_row_h;

  // Meta chunks per row.
  const uint32_t meta_chunk_w =
      1u << (log2u(sizing->meta_chunk_bytes) + 8 - log2_bpe - log2_meta_row_h);
  // One meta byte describes 256 data bytes, hence the + 8. With 4-byte elements and a 64-line meta
  // row, a 2048-byte chunk is 2048 elements wide and a 256-byte minimum chunk is 256.
  const uint32_t min_meta_chunk_w =
      1u << (log2u(sizing->min_meta_chunk_bytes) + 8 - log2_bpe - log2_meta_row_h);
  const uint32_t chunks = meta_bound / meta_chunk_w;
  const uint32_t rem = meta_bound % meta_chunk_w;
  // Decides whether the remainder costs one extra chunk or two. Continuing the example, a
  // 1920-wide viewport has meta_bound 1984, so chunks is 0 and rem 1984. The threshold is 512 - 64
  // = 448, rem exceeds it, and the row counts 2 chunks.
  const uint32_t threshold = 2 * min_meta_chunk_w - (vertical ? meta_req_h : meta_req_w);
  dlg->meta_chunks_per_row_ub = rem <= threshold ? chunks + 1 : chunks + 2;

  // Meta page-table requests per frame; one page or less gives one.
  const uint32_t meta_blk_h = blk256_h * 64;
  const uint32_t meta_surface_bytes =
      meta_pitch * (round_up(vp_height - 1, meta_blk_h) + meta_blk_h) * bpe / 256;
  const uint32_t eight_pages = 8 * page;
  // The subtraction is meant to wrap for surfaces under one page, as the rounding then returns to
  // 0 and leaves one request. For 65536 meta bytes and 4 KB pages, 61440 rounds up to 65536, one
  // more group of eight pages is added, and the result is 3 requests.
  const uint32_t meta_pte_req =
      eight_pages ? (round_up(meta_surface_bytes - page, eight_pages) + eight_pages) / eight_pages
                  : 0;
  dlg->meta_pte_bytes_per_frame_ub = meta_pte_req * 64;

  // Data page-table request shape: a 64-byte request covers 8 pages.
  uint32_t log2_dpte_req_w, log2_dpte_req_h;
  if (linear) {
    // Linear data lies in one run, so a request is eight pages long and one line high: 8192
    // elements for 4 KB pages at 4 bytes per element.
    log2_dpte_req_w = log2u(page) - log2_bpe + 3;
    log2_dpte_req_h = 0;
  } else if (large_tile_small_page) {
    // Sixteen 256-byte blocks each way make 64 KB, or sixteen 4 KB pages. That is twice what 64
    // bytes of entries cover, which is why such a request counts as 128 bytes later.
    log2_dpte_req_w = log2_blk256_w + 4;
    log2_dpte_req_h = log2_blk256_h + 4;
  } else {
    // Eight tiles side by side, one tile high.
    log2_dpte_req_w = log2_blk_width + 3;
    log2_dpte_req_h = log2_blk_height;
  }
  const uint32_t dpte_req_w = 1u << log2_dpte_req_w;
  const uint32_t dpte_req_h = 1u << log2_dpte_req_h;

  // Data page-table row.
  uint32_t dpte_bound;
  if (linear) {
    uint32_t entries = mode_lib->ip.pde_proc_buffer_size_64k_reqs;
    // The two planes share the page-directory buffer, so each may count on half of it.
    if (is_dual_plane(source_format)) entries /= 2;
    // Capacity is in elements: the smaller of what the directory buffer reaches, at 64 KB an
    // entry, and what the PTE buffer holds. Divided by the pitch it gives the number of lines that
    // fit.
    const double capacity = dcn_bw_min(static_cast<float>(65536u * entries / bpe),
                                       static_cast<float>(mode_lib->ip.dpte_buffer_size_in_pte_reqs_luma *
                                                          dpte_req_w));
    // A zero pitch bounds nothing: the tallest row.
    int32_t lines = 7;
    // Rounds the line count down to a power of two: a capacity of 262144 elements over a pitch of
    // 3000 is 87 lines, so the exponent is 6 and the row 64 lines. Dividing by a zero pitch would
    // give log2_floor an infinity.
    if (data_pitch != 0)
      lines = static_cast<int32_t>(
          dcn_bw_floor_to_granularity(static_cast<float>(log2_floor(capacity / data_pitch)), 1));
    // The register stores this exponent less 3, so rows under 8 lines have no encoding.
    WARN_ON_ONCE(lines < 3);
    // Caps the row at 128 lines. The unsigned comparison also turns a negative exponent into 7,
    // which keeps the shift below in range.
    if (static_cast<uint32_t>(lines) > 7) lines = 7;
    dlg->dpte_row_height = 1u << lines;
    // A linear row is bounded by pitch times lines, not by the viewport, because the row's lines
    // follow each other in memory.
    dpte_bound = round_up(data_pitch * dlg->dpte_row_height - 1, dpte_req_w) + dpte_req_w;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_w;
  } else if (!vertical) {
    dlg->dpte_row_height = dpte_req_h;
    dpte_bound = round_up(vp_width - 1, dpte_req_w) + dpte_req_w;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_w;
  } else {
    // In a vertical scan the row height is measured across the picture, so it is a width here. The
    // narrower of tile and request wins; the request can be narrower with 256 KB tiles on 4 KB
    // pages.
    dlg->dpte_row_height = 1u << (log2_blk_width < log2_dpte_req_w ? log2_blk_width : log2_dpte_req_w);
    dpte_bound = round_up(vp_height - 1, dpte_req_h) + dpte_req_h;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_h;
  }
  dlg->dpte_bytes_per_row_ub = dlg->dpte_req_per_row_ub * (large_tile_small_page ? 128 : 64);

  // Page-table groups.
  sizing->dpte_group_bytes = (!linear && vertical && !large_tile_small_page) ? 512 : 2048;
  // The - 6 turns group bytes into a count of 64-byte requests, 32 for a 2048-byte group. Requests
  // of 128 bytes fit half as often, hence the decrement that follows.
  uint32_t log2_group_w =
      (vertical ? log2_dpte_req_h : log2_dpte_req_w) + log2u(sizing->dpte_group_bytes) - 6;
  if (large_tile_small_page) log2_group_w -= 1;
  const double group_w = static_cast<double>(1u << log2_group_w);
  // A partly filled group still counts. With 1024-element requests a group spans 32768 elements,
  // so a bound of 3072 gives 1 group.
  dlg->dpte_groups_per_row_ub =
      dml_to_u32(dcn_bw_ceil_to_granularity(static_cast<float>(dpte_bound / group_w), 1));
}

// Fills the plane records first, then splits the detile buffer, since the split needs the swath
// bytes of both planes. The record must arrive zeroed: for a single-plane surface the chroma
// record is not filled, yet its swath bytes and block sizes are read below.
void get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq, const dml_pipe_src_params* src,
                   bool v2) {
  const int32_t f = src->source_format;
  rq->yuv420 = is_dual_plane(f);
  rq->yuv420_10bpc = f == DML_SRC_420_10;
  fixed_sizing(&rq->sizing_l);
  meta_and_pte_attr(mode_lib, &rq->dlg_l, &rq->misc_l, &rq->sizing_l, src->viewport_width,
                    src->viewport_height, src->data_pitch, src->meta_pitch, f, src->sw_mode,
                    src->macro_tile_size, src->source_scan, false, v2);
  if (rq->yuv420) {
    fixed_sizing(&rq->sizing_c);
    meta_and_pte_attr(mode_lib, &rq->dlg_c, &rq->misc_c, &rq->sizing_c, src->viewport_width_c,
                      src->viewport_height_c, src->data_pitch_c, src->meta_pitch_c, f,
                      src->sw_mode, src->macro_tile_size, src->source_scan, true, v2);
  }

  // Detile-buffer split.
  const uint32_t det = mode_lib->ip.det_buffer_size_kbytes * 1024;
  uint32_t full_l = rq->misc_l.full_swath_bytes;
  uint32_t full_c = rq->misc_c.full_swath_bytes;
  // Ten-bit samples are counted at two thirds of their 16-bit size, rounded up to 256 bytes with
  // 256 more as margin: 61696 becomes 41130, then 41216, then 41472.
  if (rq->yuv420_10bpc) {
    full_l = round_up(full_l * 2 / 3, 256) + 256;
    full_c = round_up(full_c * 2 / 3, 256) + 256;
  }
  bool req128_l;
  if (rq->yuv420) {
    // The buffer must hold two swaths of each plane. With a 164 KB buffer (167936 bytes), luma
    // swaths of 61696 and chroma swaths of 30848 need 185088 bytes, so luma changes to half-height
    // swaths and stores 30848.
    const uint32_t total = 2 * full_l + 2 * full_c;
    req128_l = total > det;
    rq->misc_l.stored_swath_bytes = req128_l ? full_l / 2 : full_l;
    rq->misc_c.stored_swath_bytes = full_c;
  } else {
    // The stored size counts both swaths here but a single swath per plane in the branch above.
    // The plane ratio in get_rq_reg reads the two-plane values alone.
    const uint32_t total = 2 * full_l;
    req128_l = total > det;
    rq->misc_l.stored_swath_bytes = total;
    rq->misc_c.stored_swath_bytes = 0;
  }

  // Swath heights: the block dimension along the scan.
  const bool linear = src->sw_mode == 0;
  const bool vertical = src->source_scan == 1;
  // Luma is halved when 128-byte requests were chosen above. Chroma passes false and keeps its
  // full block height.
  rq->dlg_l.swath_height = swath_height_of(
      linear, vertical ? rq->misc_l.blk256_width : rq->misc_l.blk256_height, req128_l);
  rq->dlg_c.swath_height = swath_height_of(
      linear, vertical ? rq->misc_c.blk256_width : rq->misc_c.blk256_height, false);
}

// Stores each size as an exponent less the register's base: 8192 becomes 13 - 10 = 3, and a
// 2048-byte page-table group 11 - 6 = 5. A minimum of 0 is stored as 0, because the subtraction
// would wrap. The group size must already have been set by meta_and_pte_attr.
void extract_rq_sizing_regs(dml_rq_regs_plane* regs, const dml_rq_sizing_plane* s) {
  regs->chunk_size = log2u(s->chunk_bytes) - 10;
  regs->min_chunk_size = s->min_chunk_bytes == 0 ? 0 : log2u(s->min_chunk_bytes) - 7;
  regs->meta_chunk_size = log2u(s->meta_chunk_bytes) - 10;
  regs->min_meta_chunk_size = s->min_meta_chunk_bytes == 0 ? 0 : log2u(s->min_meta_chunk_bytes) - 5;
  regs->dpte_group_size = log2u(s->dpte_group_bytes) - 6;
  regs->mpte_group_size = log2u(s->mpte_group_bytes) - 6;
}

// Builds the request registers of one pipe from a freshly cleared parameter record. Chroma sizing
// fields and the second plane's base address stay 0 for single-plane surfaces.
void get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* regs, const dml_pipe_params* pipe,
                bool v2) {
  memset(regs, 0, sizeof *regs);
  dml_rq_params rq;
  memset(&rq, 0, sizeof rq);
  get_rq_params(mode_lib, &rq, &pipe->pipe.src, v2);

  extract_rq_sizing_regs(&regs->rq_regs_l, &rq.sizing_l);
  // Encoded as the exponent less 3: 128 lines give 4 and 8 lines give 0.
  regs->rq_regs_l.pte_row_height_linear = dml_to_u32(
      dcn_bw_floor_to_granularity(static_cast<float>(log2u(rq.dlg_l.dpte_row_height)), 1)) - 3;
  if (rq.yuv420) {
    extract_rq_sizing_regs(&regs->rq_regs_c, &rq.sizing_c);
    regs->rq_regs_c.pte_row_height_linear = dml_to_u32(
        dcn_bw_floor_to_granularity(static_cast<float>(log2u(rq.dlg_c.dpte_row_height)), 1)) - 3;
  }
  regs->rq_regs_l.swath_height = log2u(rq.dlg_l.swath_height);
  regs->rq_regs_c.swath_height = log2u(rq.dlg_c.swath_height);

  // fixed_sizing sets 8192-byte chunks, so the outcome here is 2.
  regs->drq_expansion_mode = rq.sizing_l.chunk_bytes >= 32768 ? 0 : 2;
  regs->prq_expansion_mode = 1;
  regs->mrq_expansion_mode = 1;
  regs->crq_expansion_mode = 1;

  if (rq.yuv420) {
    const uint32_t det = mode_lib->ip.det_buffer_size_kbytes * 1024;
    const double ratio = static_cast<double>(rq.misc_l.stored_swath_bytes) /
                         static_cast<double>(rq.misc_c.stored_swath_bytes);
    // Places chroma in the detile buffer in units of 64 bytes. With 164 KB, equal stored swaths
    // (ratio 1) put it at half, 167936 / 2 / 64 = 1312. A ratio of 2 puts it at two thirds: 111957
    // rounds down to 111872, which is 1748 units.
    if (ratio <= 1.5)
      regs->plane1_base_address = det / 2 / 64;
    else
      regs->plane1_base_address =
          round_down(dml_to_u32(2.0 * det / 3), 256) / 64;
  }
}


// Gives the reference clock cycles between cursor requests, once for the prefetch and once for the
// active period. Each takes its own vertical ratio but the same request count.
void ttu_cursor(double* pre, double* cur, double refclk, double rfpf, double hscale_rate_l,
                double hscl_ratio, double vratio_pre_l, double vratio_l, uint32_t cur_width,
                int32_t cur_bpp) {
  WARN_ON_ONCE(cur_width > 256);
  // Without this return the request count would be 0 and both results a division of zero by zero.
  if (cur_width == 0) {
    *pre = 0;
    *cur = 0;
    return;
  }
  uint32_t req_width;
  if (cur_bpp == 0)
    req_width = 256;  // 2-bit cursor
  else if (cur_width <= 16)
    req_width = 16;
  else if (cur_width <= 31)
    req_width = 32;
  else
    req_width = 64;
  // A cursor 100 pixels wide with 64-pixel requests needs 2.
  const double requests =
      dcn_bw_ceil_to_granularity(static_cast<float>(static_cast<double>(cur_width) / req_width), 1);
  // The cursor width as it appears on screen after scaling. Up to a vertical ratio of 1 the
  // display's pixel rate sets the pace; above that the scaler's rate does. A 64-pixel cursor in
  // one request at half a reference cycle per pixel gives 32 cycles.
  const double hactive_cur = cur_width / hscl_ratio;
  *pre = vratio_pre_l <= 1 ? hactive_cur * rfpf / requests
                           : refclk * cur_width / hscale_rate_l / requests;
  *cur = vratio_l <= 1 ? hactive_cur * rfpf / requests
                       : refclk * cur_width / hscale_rate_l / requests;
  WARN_ON_ONCE(*pre >= 8192.0);
  WARN_ON_ONCE(*cur >= 8192.0);
}

namespace {

// Pixels the scaler takes in per DPP clock, at most 4. At ratio 1 up to six taps give 2, and more
// taps give 1. Multiplied by the DPP clock it becomes the pixel rate used for ratios above 1.
double hscale_factor(uint32_t taps, double ratio) {
  if (taps <= 1) return 2;
  if (taps <= 6) return 2 * ratio < 4 ? 2 * ratio : 4;
  return ratio < 4 ? ratio : 4;
}

// The nominal group and chunk times are clamped to 23 bits.
uint32_t clamp23(double x) { return dml_to_u32(x >= 8388608.0 ? 8388607.0 : x); }

}  // namespace

// Produces the deadline and QoS registers of pipe idx. It brings the performance results up to
// date, derives the plane parameters again with get_rq_params, turns both into reference clock
// cycles per line, request, group and chunk, and then scales these to fixed point. The whole pipe
// array is needed because the getters work on the full configuration, not on one pipe.
void get_dlg_reg(display_mode_lib* lib, dml_dlg_regs* dlg, dml_ttu_regs* ttu,
                 const dml_pipe_params* pipes, uint32_t num_pipes, uint32_t idx, bool v2) {
  // The system parameters: read in this order, none of them enters the
  // images; the first getter brings the performance results up to date.
  dml_get_wm_urgent(lib, pipes, num_pipes);
  dml_get_clk_dcf_deepsleep(lib, pipes, num_pipes);
  dml_get_urgent_extra_latency(lib, pipes, num_pipes);
  dml_get_wm_pte_meta_urgent(lib, pipes, num_pipes);
  dml_get_wm_dram_clock_change(lib, pipes, num_pipes);
  dml_get_wm_stutter_enter_exit(lib, pipes, num_pipes);
  dml_get_total_immediate_flip_bw(lib, pipes, num_pipes);
  dml_get_total_immediate_flip_bytes(lib, pipes, num_pipes);

  const dml_pipe_params& e2e = pipes[idx];
  const dml_pipe_src_params& src = e2e.pipe.src;
  const dml_pipe_dest_params& dst = e2e.pipe.dest;
  const auto& scl = e2e.pipe.scale_ratio_depth;
  const auto& taps = e2e.pipe.scale_taps;
  const double refclk = e2e.clks_cfg.refclk_mhz;
  const double dppclk = e2e.clks_cfg.dppclk_mhz;
  const double pclk = dst.pixel_rate_mhz;
  const uint32_t htotal = dst.htotal;
  const bool dual = is_dual_plane(src.source_format);
  const bool vertical = src.source_scan == 1;

  dml_rq_params rq;
  memset(&rq, 0, sizeof rq);
  get_rq_params(lib, &rq, &src, v2);
  memset(dlg, 0, sizeof *dlg);
  memset(ttu, 0, sizeof *ttu);

  // Reference cycles per pixel, the factor that converts nearly every pixel count below. It is
  // stored with 19 fraction bits, so 0.5 becomes 262144.
  const double rfpf = refclk / pclk;
  WARN_ON_ONCE(rfpf >= 4.0);
  dlg->ref_freq_to_pix_freq = dml_to_u32(rfpf * 524288.0);
  dlg->refcyc_per_htotal = dml_to_u32(rfpf * htotal * 256.0);
  // An interlaced field has half the lines of the frame, so the vertical positions are halved here
  // and below.
  dlg->dlg_vblank_end = dst.interlaced ? dst.vblank_end / 2 : dst.vblank_end;
  const double h_blank_end = dst.hblank_end * rfpf;
  dlg->refcyc_h_blank_end = dml_to_u32(h_blank_end);
  WARN_ON_ONCE(h_blank_end >= 8192.0);

  const double min_ttu_vblank = dml_get_min_ttu_vblank(lib, pipes, num_pipes, idx);
  const uint32_t vblank_start = dst.interlaced ? dst.vblank_start / 2 : dst.vblank_start;
  double next_start = vblank_start;
  // Microseconds times MHz are pixels, and dividing by htotal gives lines: 20 us at 148.5 MHz are
  // 2970 pixels, or 1.35 lines of 2200. The first revision leaves this term out.
  if (v2) next_start += min_ttu_vblank * pclk / htotal;
  // Line counts are stored in quarter lines here and in the other fields scaled by 4.
  dlg->min_dst_y_next_start = dml_to_u32(next_start * 4);
  WARN_ON_ONCE(dlg->min_dst_y_next_start >= (1u << 18));

  // The offsets are in pixels, so this is the delay from VSTARTUP to VREADY in lines. With a
  // start-up of 30, a delay of 0.5 and a blank end of 41, 29.5 is not above 41 and the bit is set.
  const double s =
      static_cast<double>(dst.vready_offset + dst.vupdate_width + dst.vupdate_offset) / htotal;
  if (dst.interlaced)
    dlg->vready_after_vcount0 = dst.vstartup_start / 2.0 - s <= dst.vblank_end / 2.0 ? 1 : 0;
  else
    dlg->vready_after_vcount0 = dst.vstartup_start - s <= dst.vblank_end ? 1 : 0;

  // Fractions are dropped before the conversion to reference cycles, so the register derives from
  // whole pixels.
  const double dst_x_after_scaler =
      dcn_bw_trunc_i32(dml_get_dst_x_after_scaler(lib, pipes, num_pipes, idx));
  const double dst_y_after_scaler =
      dcn_bw_trunc_i32(dml_get_dst_y_after_scaler(lib, pipes, num_pipes, idx));

  const double dst_y_prefetch = dml_get_dst_y_prefetch(lib, pipes, num_pipes, idx);
  const double dst_y_per_vm_vblank = dml_get_dst_y_per_vm_vblank(lib, pipes, num_pipes, idx);
  const double dst_y_per_row_vblank = dml_get_dst_y_per_row_vblank(lib, pipes, num_pipes, idx);
  const double dst_y_per_vm_flip = dml_get_dst_y_per_vm_flip(lib, pipes, num_pipes, idx);
  const double dst_y_per_row_flip = dml_get_dst_y_per_row_flip(lib, pipes, num_pipes, idx);
  // With very short lines the same time spans more lines, hence the looser limits. They serve the
  // warnings alone and clamp nothing.
  const double max_vm = htotal <= 75 ? 100 : 8;
  const double max_row = htotal <= 75 ? 100 : 16;
  WARN_ON_ONCE(dst_y_per_vm_vblank >= max_vm);
  WARN_ON_ONCE(dst_y_per_row_vblank >= max_row);
  // The prefetch period has to leave time for pixel data after the page-table and row fetches.
  WARN_ON_ONCE(dst_y_prefetch <= dst_y_per_vm_vblank + dst_y_per_row_vblank);

  const double vratio_pre_l = dml_get_vratio_prefetch_l(lib, pipes, num_pipes, idx);
  const double vratio_pre_c = dml_get_vratio_prefetch_c(lib, pipes, num_pipes, idx);
  const double vratio_l = scl.vscl_ratio;
  const double vratio_c = scl.vscl_ratio_c;

  const double rate_l = hscale_factor(taps.htaps, scl.hscl_ratio) * dppclk;
  const double rate_c = hscale_factor(taps.htaps_c, scl.hscl_ratio_c) * dppclk;

  double full_recout_width;
  // A split pipe works on part of a surface, so line timing uses the width of the whole picture.
  // If that width was not given and output combining is off, twice the own width stands in: 960
  // gives 1920.
  if (!src.is_hsplit)
    full_recout_width = dst.recout_width;
  else if (dst.full_recout_width != 0)
    full_recout_width = dst.full_recout_width;
  else
    full_recout_width = dst.odm_combine ? 0 : 2.0 * dst.recout_width;

  // Cycles available per request. Up to a ratio of 1 a source line lasts at least one display
  // line, so the displayed width over the pixel clock sets the time: 1920 pixels at 150 MHz with a
  // 50 MHz reference are 640 cycles. Above 1 lines are consumed faster, and the scaler's rate sets
  // it.
  auto delivery = [&](double vratio, double rate, double width, double requests) {
    if (vratio <= 1) {
      const double w = dst.odm_combine
                           ? dcn_bw_min(static_cast<float>(full_recout_width),
                                        static_cast<float>(dst.hactive / 2))
                           : full_recout_width;
      return refclk * w / pclk / requests;
    }
    return refclk * width / rate / requests;
  };

  // With a request count of 1 the same formula gives the time of a whole line, using the padded
  // swath width.
  const double line_pre_l = delivery(vratio_pre_l, rate_l, rq.dlg_l.swath_width_ub, 1);
  const double line_l = delivery(vratio_l, rate_l, rq.dlg_l.swath_width_ub, 1);
  double line_pre_c = 0, line_c = 0;
  if (dual) {
    line_pre_c = delivery(vratio_pre_c, rate_c, rq.dlg_c.swath_width_ub, 1);
    line_c = delivery(vratio_c, rate_c, rq.dlg_c.swath_width_ub, 1);
  }

  // Request times use the real viewport extent along the scan, divided by the padded request
  // count. This gives the shorter, stricter interval.
  const double width_l = vertical ? src.viewport_height : src.viewport_width;
  const double width_c = vertical ? src.viewport_height_c : src.viewport_width_c;
  const double req_pre_l = delivery(vratio_pre_l, rate_l, width_l, rq.dlg_l.req_per_swath_ub);
  const double req_l = delivery(vratio_l, rate_l, width_l, rq.dlg_l.req_per_swath_ub);
  double req_pre_c = 0, req_c = 0;
  if (dual) {
    req_pre_c = delivery(vratio_pre_c, rate_c, width_c, rq.dlg_c.req_per_swath_ub);
    req_c = delivery(vratio_c, rate_c, width_c, rq.dlg_c.req_per_swath_ub);
  }
  WARN_ON_ONCE(req_pre_l >= 8192.0);
  WARN_ON_ONCE(req_l >= 8192.0);
  WARN_ON_ONCE(req_pre_c >= 8192.0);
  WARN_ON_ONCE(req_c >= 8192.0);

  double cur_pre[2] = {0, 0}, cur[2] = {0, 0};
  const uint32_t cur_width[2] = {src.cur0_src_width, src.cur1_src_width};
  const int32_t cur_bpp[2] = {src.cur0_bpp, src.cur1_bpp};
  // Cursors that are not enabled keep their zeros, which reach the registers as 0.
  for (uint32_t c = 0; c < 2; ++c)
    if (src.num_cursors > c)
      ttu_cursor(&cur_pre[c], &cur[c], refclk, rfpf, rate_l, scl.hscl_ratio, vratio_pre_l,
                 vratio_l, cur_width[c], cur_bpp[c]);

  // Deadline image.
  const double x_after = dst_x_after_scaler * rfpf;
  dlg->refcyc_x_after_scaler = dml_to_u32(x_after);
  WARN_ON_ONCE(x_after >= 8192.0);
  dlg->dst_y_after_scaler = dml_to_u32(dst_y_after_scaler);
  dlg->dst_y_prefetch = dml_to_u32(dst_y_prefetch * 4);
  dlg->dst_y_per_vm_vblank = dml_to_u32(dst_y_per_vm_vblank * 4);
  dlg->dst_y_per_row_vblank = dml_to_u32(dst_y_per_row_vblank * 4);
  dlg->dst_y_per_vm_flip = dml_to_u32(dst_y_per_vm_flip * 4);
  dlg->dst_y_per_row_flip = dml_to_u32(dst_y_per_row_flip * 4);
  dlg->vratio_prefetch = dml_to_u32(vratio_pre_l * 524288.0);
  dlg->vratio_prefetch_c = dml_to_u32(vratio_pre_c * 524288.0);

  // Lines times pixels per line times cycles per pixel: 2 lines of 2200 pixels at 0.5 are 2200
  // cycles, shared out among the row's groups and chunks.
  const double row_vblank_refcyc = dst_y_per_row_vblank * htotal * rfpf;
  const double groups_l = rq.dlg_l.dpte_groups_per_row_ub;
  const double groups_c = rq.dlg_c.dpte_groups_per_row_ub;
  const double chunks_l = rq.dlg_l.meta_chunks_per_row_ub;
  const double chunks_c = rq.dlg_c.meta_chunks_per_row_ub;
  const double pte_vblank_l = row_vblank_refcyc / groups_l;
  dlg->refcyc_per_pte_group_vblank_l = dml_to_u32(pte_vblank_l);
  WARN_ON_ONCE(pte_vblank_l >= 8192.0);
  if (dual) {
    const double pte_vblank_c = row_vblank_refcyc / groups_c;
    dlg->refcyc_per_pte_group_vblank_c = dml_to_u32(pte_vblank_c);
    WARN_ON_ONCE(pte_vblank_c >= 8192.0);
  }
  const double meta_vblank_l = row_vblank_refcyc / chunks_l;
  dlg->refcyc_per_meta_chunk_vblank_l = dml_to_u32(meta_vblank_l);
  WARN_ON_ONCE(meta_vblank_l >= 8192.0);
  // Chroma takes the luma value, so a change to the luma calculation carries over. The nominal
  // meta row field below does the same.
  dlg->refcyc_per_meta_chunk_vblank_c = dlg->refcyc_per_meta_chunk_vblank_l;

  // Flip: whole cycles over whole groups and chunks (none: 0).
  const uint32_t flip = dml_to_u32(dst_y_per_row_flip * htotal * rfpf);
  auto per = [](uint32_t a, uint32_t b) { return b ? a / b : 0u; };
  dlg->refcyc_per_pte_group_flip_l = per(flip, rq.dlg_l.dpte_groups_per_row_ub);
  dlg->refcyc_per_meta_chunk_flip_l = per(flip, rq.dlg_l.meta_chunks_per_row_ub);
  if (dual) {
    dlg->refcyc_per_pte_group_flip_c = per(flip, rq.dlg_c.dpte_groups_per_row_ub);
    dlg->refcyc_per_meta_chunk_flip_c = per(flip, rq.dlg_c.meta_chunks_per_row_ub);
  }

  // The display lines a page-table row lasts: a 128-line row at a vertical ratio of 2 is used up
  // in 64 lines, stored as 256 quarter lines.
  const double pte_row_nom_l = rq.dlg_l.dpte_row_height / vratio_l;
  dlg->dst_y_per_pte_row_nom_l = dml_to_u32(pte_row_nom_l * 4);
  WARN_ON_ONCE(dlg->dst_y_per_pte_row_nom_l >= (1u << 17));
  dlg->refcyc_per_pte_group_nom_l = clamp23(pte_row_nom_l * htotal * rfpf / groups_l);
  const double meta_row_nom_l = rq.dlg_l.meta_row_height / vratio_l;
  dlg->dst_y_per_meta_row_nom_l = dml_to_u32(meta_row_nom_l * 4);
  WARN_ON_ONCE(dlg->dst_y_per_meta_row_nom_l >= (1u << 17));
  dlg->dst_y_per_meta_row_nom_c = dlg->dst_y_per_meta_row_nom_l;
  dlg->refcyc_per_meta_chunk_nom_l = clamp23(meta_row_nom_l * htotal * rfpf / chunks_l);
  if (dual) {
    const double pte_row_nom_c = rq.dlg_c.dpte_row_height / vratio_c;
    dlg->dst_y_per_pte_row_nom_c = dml_to_u32(pte_row_nom_c * 4);
    dlg->refcyc_per_pte_group_nom_c = clamp23(pte_row_nom_c * htotal * rfpf / groups_c);
    dlg->refcyc_per_meta_chunk_nom_c =
        clamp23(rq.dlg_c.meta_row_height / vratio_c * htotal * rfpf / chunks_c);
  }

  // The values and the field pointers are matched by index, so both lists must keep the same
  // order.
  const double lines[4] = {line_pre_l, line_pre_c, line_l, line_c};
  uint32_t* line_fields[4] = {&dlg->refcyc_per_line_delivery_pre_l,
                              &dlg->refcyc_per_line_delivery_pre_c,
                              &dlg->refcyc_per_line_delivery_l, &dlg->refcyc_per_line_delivery_c};
  for (uint32_t i = 0; i < 4; ++i) {
    // The value is narrowed to single precision first, so 639.99999999 becomes 640 before the
    // floor is taken.
    const double v = dcn_bw_floor_to_granularity(static_cast<float>(lines[i]), 1);
    *line_fields[i] = dml_to_u32(v);
    WARN_ON_ONCE(v >= 8192.0);
  }
  dlg->chunk_hdl_adjust_cur0 = 3;
  dlg->chunk_hdl_adjust_cur1 = 3;
  dlg->dst_y_offset_cur0 = 0;
  dlg->dst_y_offset_cur1 = 0;
  dlg->dst_y_delta_drq_limit = 0x7fff;

  // QoS image.
  ttu->refcyc_per_req_delivery_pre_l = dml_to_u32(req_pre_l * 1024);
  ttu->refcyc_per_req_delivery_l = dml_to_u32(req_l * 1024);
  ttu->refcyc_per_req_delivery_pre_c = dml_to_u32(req_pre_c * 1024);
  ttu->refcyc_per_req_delivery_c = dml_to_u32(req_c * 1024);
  ttu->refcyc_per_req_delivery_pre_cur0 = dml_to_u32(cur_pre[0] * 1024);
  ttu->refcyc_per_req_delivery_cur0 = dml_to_u32(cur[0] * 1024);
  ttu->refcyc_per_req_delivery_pre_cur1 = dml_to_u32(cur_pre[1] * 1024);
  ttu->refcyc_per_req_delivery_cur1 = dml_to_u32(cur[1] * 1024);
  ttu->qos_level_low_wm = 0;
  // Four display lines in reference cycles: 4400 for 2200 pixels at 0.5.
  ttu->qos_level_high_wm = dml_to_u32(4 * htotal * rfpf);
  ttu->qos_level_flip = 14;
  ttu->qos_level_fixed_l = 8;
  ttu->qos_level_fixed_c = 8;
  ttu->qos_level_fixed_cur0 = 8;
  // Microseconds times MHz give cycles; the warning marks values beyond 24 bits.
  const double min_ttu_refcyc = min_ttu_vblank * refclk;
  ttu->min_ttu_vblank = dml_to_u32(min_ttu_refcyc);
  WARN_ON_ONCE(min_ttu_refcyc >= 16777216.0);
}

}  // namespace dml20_rqdlg

// The false in this and the following wrappers selects the first revision: a chroma size of 0 for
// the 4:4:4 formats, and no TTU term in the next start position.
void dml20_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* rq_regs,
                             const dml_pipe_params* pipe) {
  dml20_rqdlg::get_rq_reg(mode_lib, rq_regs, pipe, false);
}

// Does not clear the record, so the caller must zero it first.
void dml20_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq_param,
                                const dml_pipe_src_params* pipe_src) {
  dml20_rqdlg::get_rq_params(mode_lib, rq_param, pipe_src, false);
}

// The sizing record is also an input: its meta chunk sizes must be set beforehand, and the
// page-table group size is written back to it.
void dml20_get_meta_and_pte_attr(display_mode_lib* mode_lib, dml_rq_dlg_plane* rq_dlg_param,
                                 dml_rq_misc_plane* rq_misc_param,
                                 dml_rq_sizing_plane* rq_sizing_param, uint32_t vp_width,
                                 uint32_t vp_height, uint32_t data_pitch, uint32_t meta_pitch,
                                 int32_t source_format, int32_t tiling, int32_t macro_tile_size,
                                 int32_t source_scan, bool is_chroma) {
  dml20_rqdlg::meta_and_pte_attr(mode_lib, rq_dlg_param, rq_misc_param, rq_sizing_param, vp_width,
                                 vp_height, data_pitch, meta_pitch, source_format, tiling,
                                 macro_tile_size, source_scan, is_chroma, false);
}

void dml20_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* rq_regs,
                                  const dml_rq_sizing_plane* rq_sizing) {
  dml20_rqdlg::extract_rq_sizing_regs(rq_regs, rq_sizing);
}

// The registers depend on the pipe array, the index and the instance. The five flags are not
// passed on, so changing them gives the same registers.
void dml20_rq_dlg_get_dlg_reg(display_mode_lib* mode_lib, dml_dlg_regs* dlg_regs,
                              dml_ttu_regs* ttu_regs, const dml_pipe_params* pipes,
                              uint32_t num_pipes, uint32_t pipe_idx, bool cstate_en,
                              bool pstate_en, bool vm_en, bool ignore_viewport_pos,
                              bool immediate_flip_support) {
  dml20_rqdlg::get_dlg_reg(mode_lib, dlg_regs, ttu_regs, pipes, num_pipes, pipe_idx, false);
}

// Here ref_freq_to_pix_freq is the plain ratio, not the register value scaled by 2^19.
void dml20_calculate_ttu_cursor(display_mode_lib* mode_lib, double* refcyc_per_req_delivery_pre_cur,
                                double* refcyc_per_req_delivery_cur, double refclk_freq_in_mhz,
                                double ref_freq_to_pix_freq, double hscale_pixel_rate_l,
                                double hscl_ratio, double vratio_pre_l, double vratio_l,
                                uint32_t cur_width, int32_t cur_bpp) {
  dml20_rqdlg::ttu_cursor(refcyc_per_req_delivery_pre_cur, refcyc_per_req_delivery_cur,
                          refclk_freq_in_mhz, ref_freq_to_pix_freq, hscale_pixel_rate_l,
                          hscl_ratio, vratio_pre_l, vratio_l, cur_width, cur_bpp);
}

}  // namespace orv
