// DCN 1.0 request, deadline and QoS register calculation.  The request
// side follows the rules of the DCN 2.0 request
// calculator with a table of 256-byte blocks by bytes per element, PTE
// requests shaped by the VM page (8 x 1, 4 x 2 or 2 x 4 PTEs, always 64
// bytes), 128-byte requests on both planes of a 4:2:0 surface that does
// not fit, and half a PTE row for wide 4-byte surfaces in large tiles.
// The deadline side schedules the prefetch itself from the caller's system
// parameters and the pipe's timing, with one cursor.
#include "drivers/gpu/drm/dov/display/dc/dml/dml1_display_rq_dlg_calc.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Integer logarithm rounded down: 0 and 1 both give 0, and 48 gives 5. The shifts and register
// codes below are exact where the argument is a power of two. An empty chroma plane also ends up
// here, with 0.
uint32_t log2u(uint32_t x) {
  uint32_t e = 0;
  while (x > 1) {
    x >>= 1;
    ++e;
  }
  return e;
}

// A zero multiple returns x unchanged, which avoids the modulo by zero. The callers below mostly
// use it as round_up(n - 1, m) + m, an upper bound that counts one block beyond the aligned size,
// so that a viewport may start anywhere inside a block. For n = 1920 and m = 8 this gives 1920 + 8
// = 1928.
uint32_t round_up(uint32_t x, uint32_t m) {
  if (m == 0 || x % m == 0) return x;
  return x + m - x % m;
}

uint32_t round_down(uint32_t x, uint32_t m) { return m == 0 ? x : x - x % m; }

bool is_dual_plane(int32_t format) { return format == DML_SRC_420_8 || format == DML_SRC_420_10; }

// The block of a 256-byte request, in elements.
void blk256_of(uint32_t bpe, bool linear, uint32_t* width, uint32_t* height) {
  // A linear request is a single line of 256 bytes, so 4-byte elements give 64 x 1. In the tiled
  // table each width x height x bytes product is 256, for example 8 x 4 x 8. An element size
  // without an entry gives a 0 x 0 block, whose logarithms become 0.
  if (linear) {
    *width = bpe ? 256 / bpe : 0;
    *height = 1;
    return;
  }
  switch (bpe) {
    case 1: *width = 16; *height = 16; break;
    case 2: *width = 16; *height = 8; break;
    case 4: *width = 8; *height = 8; break;
    case 8: *width = 8; *height = 4; break;
    default: *width = 0; *height = 0; break;
  }
}

// The dimension passed in is the one across the scan direction. A 128-byte request covers half a
// block, so 8 lines become 4. A dimension of 1 can't be halved, and 0 (a chroma plane that was not
// filled in) gives 1, which encodes as 0 in the register.
uint32_t swath_height_of(bool linear, uint32_t dim, bool req128) {
  if (linear) return 1;
  const uint32_t e = log2u(dim);
  if (req128 && dim > 1) return 1u << (e - 1);
  return 1u << e;
}

}  // namespace

// Codes without an entry are outside the calculator's domain; they are
// computed as a single-plane surface of one byte per element.
void dml1_get_bytes_per_element(int32_t source_format, bool is_chroma, uint32_t* bytes) {
  uint32_t l, c;
  switch (source_format) {
    case DML_SRC_444_16: l = 2; c = 0; break;
    case DML_SRC_444_32: l = 4; c = 0; break;
    case DML_SRC_444_64: l = 8; c = 0; break;
    case DML_SRC_420_8: l = 1; c = 2; break;
    case DML_SRC_420_10: l = 2; c = 4; break;
    default: l = 1; c = 0; break;
  }
  *bytes = is_chroma ? c : l;
}

// Fills the three parameter groups of one plane. It runs once for luma and, on 4:2:0 surfaces, a
// second time for chroma. The swath height and the stored swath size stay open here, because
// dml1_rq_dlg_get_rq_params can decide them only when the sizes of both planes are known.
void dml1_get_surf_rq_param(display_mode_lib* mode_lib, dml_rq_sizing_plane* sizing,
                            dml_rq_dlg_plane* dlg, dml_rq_misc_plane* misc,
                            const dml_pipe_src_params src, bool is_chroma) {
  sizing->chunk_bytes = 8192;
  sizing->min_chunk_bytes = 1024;
  sizing->meta_chunk_bytes = 2048;
  sizing->min_meta_chunk_bytes = 256;
  sizing->mpte_group_bytes = 2048;

  const uint32_t vp_width = is_chroma ? src.viewport_width_c : src.viewport_width;
  const uint32_t vp_height = is_chroma ? src.viewport_height_c : src.viewport_height;
  const uint32_t data_pitch = is_chroma ? src.data_pitch_c : src.data_pitch;
  const uint32_t meta_pitch = is_chroma ? src.meta_pitch_c : src.meta_pitch;
  uint32_t bpe;
  dml1_get_bytes_per_element(src.source_format, is_chroma, &bpe);
  const uint32_t log2_bpe = log2u(bpe);
  const bool linear = src.sw_mode == 0;
  const bool vertical = src.source_scan == 1;
  const uint32_t page = mode_lib->soc.vmm_page_size_bytes;
  const uint32_t log2_page = log2u(page);

  uint32_t blk256_w, blk256_h;
  blk256_of(bpe, linear, &blk256_w, &blk256_h);
  const uint32_t log2_blk256_h = log2u(blk256_h);
  const uint32_t log2_blk256_w = log2u(blk256_w);
  const int32_t tile = src.macro_tile_size;
  // Tile block size as a power of two: 256 bytes for linear, then 4 KiB, 64 KiB and 256 KiB. The
  // height on the next line grows by half of the extra bits. With 4-byte elements in 64 KiB blocks
  // it is 3 + 4 = 7, or 128 lines, and 128 x 128 x 4 is 64 KiB.
  const uint32_t log2_blk_bytes = linear ? 8 : tile == 0 ? 12 : tile == 1 ? 16 : 18;
  const uint32_t log2_blk_height = linear ? 0 : log2_blk256_h + (log2_blk_bytes - 8 + 1) / 2;

  // Swath.
  if (!vertical) {
    // With a 1920-wide viewport and 4-byte elements in 8 x 8 blocks, the swath bound is 1928
    // elements. That makes 1928 >> 3 = 241 requests and 1928 * 8 * 4 = 61696 bytes for a full
    // swath.
    dlg->swath_width_ub = round_up(vp_width - 1, blk256_w) + blk256_w;
    dlg->req_per_swath_ub = dlg->swath_width_ub >> log2_blk256_w;
    misc->full_swath_bytes = dlg->swath_width_ub * blk256_h * bpe;
  } else {
    // In a vertical scan the swath runs down the surface. Its length therefore comes from the
    // viewport height and the block height, and the block width becomes its thickness.
    dlg->swath_width_ub = round_up(vp_height - 1, blk256_h) + blk256_h;
    dlg->req_per_swath_ub = dlg->swath_width_ub >> log2_blk256_h;
    misc->full_swath_bytes = dlg->swath_width_ub * blk256_w * bpe;
  }
  misc->blk256_height = blk256_h;
  misc->blk256_width = blk256_w;

  // Meta rows and chunks.
  const uint32_t log2_meta_req_h = log2_blk256_h + 3;
  // A 64-byte meta request describes 64 blocks of 256 bytes, so the width, height and element
  // logarithms must add up to 14. For 4-byte elements the height is 3 + 3 = 6, which leaves 14 - 2
  // - 6 = 6 for the width: 64 x 64 elements.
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
  const uint32_t meta_chunk_w =
      1u << (log2u(sizing->meta_chunk_bytes) + 8 - log2_bpe - log2_meta_row_h);
  const uint32_t min_meta_chunk_w =
      1u << (log2u(sizing->min_meta_chunk_bytes) + 8 - log2_bpe - log2_meta_row_h);
  const uint32_t chunks = meta_bound / meta_chunk_w;
  const uint32_t rem = meta_bound % meta_chunk_w;
  // Decides whether the remainder of the row can spill into a second extra chunk. For a 1920-wide,
  // 4-byte tiled surface the bound is 1984, a chunk is 2048 wide and the minimum chunk 256. The
  // threshold is then 512 - 64 = 448, and the remainder of 1984 exceeds it, so the row counts 0 +
  // 2 chunks.
  const uint32_t threshold = 2 * min_meta_chunk_w - (vertical ? meta_req_h : meta_req_w);
  dlg->meta_chunks_per_row_ub = rem <= threshold ? chunks + 1 : chunks + 2;

  const uint32_t meta_blk_h = blk256_h * 64;
  const uint32_t meta_surface_bytes =
      meta_pitch * (round_up(vp_height - 1, meta_blk_h) + meta_blk_h) * bpe / 256;
  const uint32_t eight_pages = 8 * page;
  // One 64-byte request carries eight PTEs and so maps eight pages. With 4 KiB pages and 61440
  // bytes of meta data, round_up(57344, 32768) + 32768 = 98304, which is 3 requests or 192 bytes.
  // The test for zero guards the division when no page size is set.
  const uint32_t meta_pte_req =
      eight_pages ? (round_up(meta_surface_bytes - page, eight_pages) + eight_pages) / eight_pages
                  : 0;
  dlg->meta_pte_bytes_per_frame_ub = meta_pte_req * 64;

  // PTE requests shaped by the page: h of the 8 PTEs go down the surface.
  const uint32_t log2_vmpg_height = linear ? 0 : log2_blk256_h + (log2_page - 8) / 2;
  // The element, width and height logarithms add up to the page size. A 4 KiB page of 4-byte
  // elements has height 3 + 2 = 5 and width 12 - 2 - 5 = 5, so it covers 32 x 32 elements.
  const uint32_t log2_vmpg_width = log2_page - log2_bpe - log2_vmpg_height;
  uint32_t h = 0;
  // PTEs are stacked downwards only when a tile block is larger than a page, and by no more than
  // the block has room for. A 64 KiB block on 4 KiB pages with 4-byte elements has room 7 - 5 = 2,
  // so a request covers 64 x 128 elements, which is again eight pages. Equal block and page sizes
  // keep h at 0, the 8 x 1 shape.
  if (log2_blk_bytes > log2_page) {
    const uint32_t room = log2_blk_height - log2_vmpg_height;
    h = room < 2 ? room : 2;
  }
  const uint32_t log2_dpte_req_h = log2_vmpg_height + h;
  const uint32_t log2_dpte_req_w = log2_vmpg_width + 3 - h;
  const uint32_t dpte_req_w = 1u << log2_dpte_req_w;
  const uint32_t dpte_req_h = 1u << log2_dpte_req_h;

  uint32_t dpte_bound;
  if (linear) {
    // A linear PTE row gets as many lines as the PTE buffer can map, rounded down to a power of
    // two. If the buffer held 64 requests of 8192 elements and the pitch were 2048, the quotient
    // would be 256, or 2^8, and the limit of 7 would reduce it to 128 lines. A zero pitch gives a
    // quotient of 0, one line and the warning.
    const uint32_t quotient =
        data_pitch ? mode_lib->ip.dpte_buffer_size_in_pte_reqs_luma * dpte_req_w / data_pitch : 0;
    int32_t lines = static_cast<int32_t>(
        dcn_bw_floor_to_granularity(static_cast<float>(log2u(quotient)), 1));
    WARN_ON_ONCE(lines < 3);
    if (lines > 7) lines = 7;
    dlg->dpte_row_height = 1u << lines;
    // Linear lines follow each other in memory, so the bound spans the pitch times all lines of
    // the row and not the viewport width. For 2048 x 128 elements and 8192 per request it is
    // 262144 + 8192, which makes 33 requests.
    dpte_bound = round_up(data_pitch * dlg->dpte_row_height - 1, dpte_req_w) + dpte_req_w;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_w;
  } else if (!vertical) {
    dlg->dpte_row_height = dpte_req_h;
    dpte_bound = round_up(vp_width - 1, dpte_req_w) + dpte_req_w;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_w;
  } else {
    // In a vertical scan a row is a column of the surface. Its thickness is the smaller of the
    // tile block width and the request width, while the requests are counted down the viewport
    // height.
    const uint32_t log2_blk_width = log2_blk_bytes - log2_bpe - log2_blk_height;
    dlg->dpte_row_height =
        1u << (log2_blk_width < log2_dpte_req_w ? log2_blk_width : log2_dpte_req_w);
    dpte_bound = round_up(vp_height - 1, dpte_req_h) + dpte_req_h;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_h;
  }
  // Wide 4-byte surfaces in large tiles on small pages keep half a row.
  if (!vertical && vp_width > 2576 && bpe >= 4 && page == 4096 && (tile == 1 || tile == 2))
    dlg->dpte_row_height /= 2;
  // The request count was taken before the row height could be halved, so a half row is still
  // charged the full number of bytes.
  dlg->dpte_bytes_per_row_ub = dlg->dpte_req_per_row_ub * 64;

  sizing->dpte_group_bytes = (!linear && vertical && h == 0) ? 512 : 2048;
  // A group holds its bytes / 64 requests: 32 for 2048 bytes and 8 for 512. Requests 64 elements
  // wide thus make groups of 2^(6 + 11 - 6) = 2048 elements, and a bound of 1984 needs one group.
  // A vertical scan measures the group along the request height instead.
  const uint32_t log2_group_w =
      (vertical ? log2_dpte_req_h : log2_dpte_req_w) + log2u(sizing->dpte_group_bytes) - 6;
  const double group_w = static_cast<double>(1u << log2_group_w);
  dlg->dpte_groups_per_row_ub =
      dml_to_u32(dcn_bw_ceil_to_granularity(static_cast<float>(dpte_bound / group_w), 1));
}

// The result must start zeroed, since for a single-plane surface the chroma groups are not filled
// in but their swath bytes and block sizes are still read below. Its groups then feed both
// dml1_extract_rq_regs and dml1_rq_dlg_get_dlg_params.
void dml1_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq,
                               const dml_pipe_src_params src) {
  rq->yuv420 = is_dual_plane(src.source_format);
  rq->yuv420_10bpc = src.source_format == DML_SRC_420_10;
  dml1_get_surf_rq_param(mode_lib, &rq->sizing_l, &rq->dlg_l, &rq->misc_l, src, false);
  if (rq->yuv420)
    dml1_get_surf_rq_param(mode_lib, &rq->sizing_c, &rq->dlg_c, &rq->misc_c, src, true);

  const uint32_t det = mode_lib->ip.det_buffer_size_kbytes * 1024;
  uint32_t full_l = rq->misc_l.full_swath_bytes;
  uint32_t full_c = rq->misc_c.full_swath_bytes;
  // The 10-bit format is charged two thirds of its swath bytes, rounded up to 256 with another 256
  // on top. A luma swath of 30976 bytes becomes 20650, then 20736, then 20992. This must come
  // before the comparison with the buffer size.
  if (rq->yuv420_10bpc) {
    full_l = round_up(full_l * 2 / 3, 256) + 256;
    full_c = round_up(full_c * 2 / 3, 256) + 256;
  }
  bool req128_l, req128_c;
  if (rq->yuv420) {
    // Full requests need room for two swaths of each plane. For an 8-bit surface 1920 wide with
    // 960-wide chroma, luma takes 30976 bytes and chroma 15616, together 2 * 46592 = 93184, so a
    // buffer of 91 KiB is just enough. With less, both planes change over together.
    req128_l = req128_c = 2 * full_l + 2 * full_c > det;
    rq->misc_l.stored_swath_bytes = req128_l ? full_l / 2 : full_l;
    rq->misc_c.stored_swath_bytes = full_c;
  } else {
    req128_l = 2 * full_l > det;
    req128_c = false;
    rq->misc_l.stored_swath_bytes = 2 * full_l;
    rq->misc_c.stored_swath_bytes = 0;
  }
  const bool linear = src.sw_mode == 0;
  const bool vertical = src.source_scan == 1;
  // The block dimension across the scan sets the swath height, which is why a vertical scan passes
  // the block width. The single-plane case hands a zero chroma dimension over and gets a height of
  // 1.
  rq->dlg_l.swath_height = swath_height_of(
      linear, vertical ? rq->misc_l.blk256_width : rq->misc_l.blk256_height, req128_l);
  rq->dlg_c.swath_height = swath_height_of(
      linear, vertical ? rq->misc_c.blk256_width : rq->misc_c.blk256_height, req128_c);
}

void dml1_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* regs,
                                 const dml_rq_sizing_plane s) {
  // The fields hold logarithms relative to a base of 1 KiB, 128, 32 or 64 bytes. The sizes set
  // above encode as 8192 -> 13 - 10 = 3, the minimum of 1024 -> 10 - 7 = 3, and a PTE group of
  // 2048 -> 11 - 6 = 5. A minimum size of 0 is caught first, because subtracting from its
  // logarithm of 0 would wrap.
  regs->chunk_size = log2u(s.chunk_bytes) - 10;
  regs->min_chunk_size = s.min_chunk_bytes == 0 ? 0 : log2u(s.min_chunk_bytes) - 7;
  regs->meta_chunk_size = log2u(s.meta_chunk_bytes) - 10;
  regs->min_meta_chunk_size = s.min_meta_chunk_bytes == 0 ? 0 : log2u(s.min_meta_chunk_bytes) - 5;
  regs->dpte_group_size = log2u(s.dpte_group_bytes) - 6;
  regs->mpte_group_size = log2u(s.mpte_group_bytes) - 6;
}

void dml1_extract_rq_regs(display_mode_lib* mode_lib, dml_rq_regs* regs, const dml_rq_params rq) {
  dml1_extract_rq_sizing_regs(mode_lib, &regs->rq_regs_l, rq.sizing_l);
  if (rq.yuv420) dml1_extract_rq_sizing_regs(mode_lib, &regs->rq_regs_c, rq.sizing_c);
  // The swath heights are stored as logarithms too: 8 lines give 3 and the halved 4 lines give 2.
  // The chroma height is written for single-plane surfaces as well, so dml1_rq_dlg_get_rq_params
  // must have set it.
  regs->rq_regs_l.swath_height = log2u(rq.dlg_l.swath_height);
  regs->rq_regs_c.swath_height = log2u(rq.dlg_c.swath_height);
  regs->drq_expansion_mode = rq.sizing_l.chunk_bytes >= 32768 ? 0 : 2;
  regs->prq_expansion_mode = 1;
  regs->mrq_expansion_mode = 1;
  regs->crq_expansion_mode = 1;
  if (rq.yuv420) {
    const uint32_t det = mode_lib->ip.det_buffer_size_kbytes * 1024;
    // Splits the detile buffer between the planes by the ratio of their swaths, in units of 64
    // bytes. A buffer of 96 KiB puts chroma at 49152 / 64 = 768 for an even split and at 65536 /
    // 64 = 1024 for two thirds luma. The division relies on a nonzero chroma swath, hence its
    // place inside the 4:2:0 branch.
    const double ratio = static_cast<double>(rq.misc_l.stored_swath_bytes) /
                         static_cast<double>(rq.misc_c.stored_swath_bytes);
    if (ratio <= 1.5)
      regs->plane1_base_address = det / 2 / 64;
    else
      regs->plane1_base_address = round_down(dml_to_u32(2.0 * det / 3), 256) / 64;
  }
}

namespace {

// Both operands pass through single precision, so even the larger value returns with float
// accuracy. Times that go through here should not be compared for exact equality with their double
// sources.
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }

double quarter_lines(double x) {
  return dcn_bw_floor_to_granularity(static_cast<float>(4 * (x + 0.125)), 1) / 4;
}

// Swath need of one plane: the initial fill, whole swaths and the partial
// swath the prefetch fetches.
void swath_need(double vinit, double vinit_bot, bool interlaced, uint32_t swath_height,
                double* prefill, uint32_t* max_num_sw, uint32_t* max_partial_sw) {
  // The later of the two fields' initial positions sets the fill for interlaced timing. With a
  // fill of 4 lines and swaths of 8, the count is ceil(3 / 8) + 1 = 2 swaths and the partial swath
  // is (4 - 2) % 8 = 2 lines.
  const double max_vinit = interlaced ? max2(vinit, vinit_bot) : vinit;
  *prefill = dcn_bw_floor_to_granularity(static_cast<float>(max_vinit), 1);
  WARN_ON_ONCE(!(*prefill > 0 && *prefill <= 8));
  *max_num_sw = dml_to_u32(
      dcn_bw_ceil_to_granularity(static_cast<float>((*prefill - 1) / swath_height), 1) + 1);
  // A fill of one line would make prefill - 2 negative, so that case takes the last line offset of
  // a swath directly. The partial swath is raised to at least 1 afterwards.
  if (*prefill == 1)
    *max_partial_sw = swath_height - 1;
  else
    *max_partial_sw = swath_height ? dml_to_u32(*prefill - 2) % swath_height : 0;
  if (*max_partial_sw == 0) *max_partial_sw = 1;
}

void cursor_times(double* pre, double* cur, double refclk, double rfpf, double rate_l,
                  double hscl_ratio, double vratio_pre_l, double vratio_l, uint32_t w,
                  int32_t bpp) {
  WARN_ON_ONCE(w > 256);
  *pre = 0;
  *cur = 0;
  if (w == 0) return;
  // Picks the width of one cursor request, so that w / req_width rounded up is the number of
  // requests per line: 128 pixels at 64 each make 2, and 32 pixels make 1. The early return for
  // zero width keeps this count from becoming a zero divisor.
  const uint32_t req_width = bpp == 0 ? 256 : w <= 16 ? 16 : w <= 31 ? 32 : 64;
  const double requests =
      dcn_bw_ceil_to_granularity(static_cast<float>(static_cast<double>(w) / req_width), 1);
  // Cursor width in output pixels. At a vertical ratio of up to 1 the time per request follows the
  // output pixel rate; above that it follows the scaler's input rate, as in the delivery lambda
  // further down.
  const double hactive_cur = w / hscl_ratio;
  *pre = vratio_pre_l <= 1 ? hactive_cur * rfpf / requests : refclk * w / rate_l / requests;
  *cur = vratio_l <= 1 ? hactive_cur * rfpf / requests : refclk * w / rate_l / requests;
  WARN_ON_ONCE(*pre >= 8192.0);
  WARN_ON_ONCE(*cur >= 8192.0);
}

// Source pixels the horizontal scaler takes per dppclk cycle, limited to 4. A ratio of 1.5 gives 3
// with up to six taps, but 1.5 with more. Multiplied by dppclk in MHz it becomes pixels per
// microsecond.
double hscale_factor(uint32_t taps, double ratio) {
  if (taps <= 1) return 2;
  if (taps <= 6) return 2 * ratio < 4 ? 2 * ratio : 4;
  return ratio < 4 ? ratio : 4;
}

// Saturates at 2^23 - 1, so a long nominal row with few groups pins the field at its maximum and
// does not wrap.
uint32_t clamp23(double x) { return dml_to_u32(x >= 8388608.0 ? 8388607.0 : x); }

// A time over a count of groups or chunks; none (a missing chroma plane)
// gives 0.
double over(double t, uint32_t n) { return n ? t / n : 0; }

}  // namespace

// Works in microseconds, MHz and lines, and converts to reference clock cycles when a field is
// written. The steps depend on each other: the prefetch length gives the bandwidth, that gives the
// VM and row times, and the lines left over give the prefetch ratio that the delivery times need.
// The range checks warn and let the calculation go on.
void dml1_rq_dlg_get_dlg_params(display_mode_lib* lib, dml_dlg_regs* dlg, dml_ttu_regs* ttu,
                                const dml_rq_dlg_plane l, const dml_rq_dlg_plane c,
                                const dml_dlg_sys_params sys, const dml_pipe_params e2e,
                                bool cstate_en, bool pstate_en, bool vm_en, bool iflip_en) {
  const dml_pipe_src_params& src = e2e.pipe.src;
  const dml_pipe_dest_params& dst = e2e.pipe.dest;
  const auto& scl = e2e.pipe.scale_ratio_depth;
  const auto& taps = e2e.pipe.scale_taps;
  const double refclk = e2e.clks_cfg.refclk_mhz;
  const double dppclk = e2e.clks_cfg.dppclk_mhz;
  const double dispclk = e2e.clks_cfg.dispclk_mhz;
  const double pclk = dst.pixel_rate_mhz;
  const uint32_t htotal = dst.htotal;
  const bool dual = is_dual_plane(src.source_format);
  const bool vertical = src.source_scan == 1;

  memset(dlg, 0, sizeof *dlg);
  memset(ttu, 0, sizeof *ttu);

  // Reference clock cycles per output pixel. The field has 19 fraction bits, so a value below 4
  // stays below 2^21. The per-line field after it has 8 fraction bits.
  const double rfpf = refclk / pclk;
  WARN_ON_ONCE(rfpf >= 4.0);
  dlg->ref_freq_to_pix_freq = dml_to_u32(rfpf * 524288.0);
  dlg->refcyc_per_htotal = dml_to_u32(rfpf * htotal * 256.0);
  dlg->dlg_vblank_end = dst.interlaced ? dst.vblank_end / 2 : dst.vblank_end;
  const double h_blank_end = dst.hblank_end * rfpf;
  dlg->refcyc_h_blank_end = dml_to_u32(h_blank_end);
  WARN_ON_ONCE(h_blank_end >= 8192.0);

  const double t_calc = 24 / sys.deepsleep_dcfclk_mhz;
  // Takes the longest of the watermarks that apply, then adds the calculation time once. Both
  // power-saving watermarks count only when their state is enabled.
  double min_ttu_vblank = sys.t_urg_wm_us;
  if (cstate_en) min_ttu_vblank = max2(sys.t_sr_wm_us, min_ttu_vblank);
  if (pstate_en) min_ttu_vblank = max2(sys.t_mclk_wm_us, min_ttu_vblank);
  min_ttu_vblank += t_calc;
  const uint32_t vblank_start = dst.interlaced ? dst.vblank_start / 2 : dst.vblank_start;
  // Converts the minimum time to lines, adds the start of the blank and stores quarter lines.
  // Interlaced timing uses half the frame's line numbers, like the other vertical positions here.
  dlg->min_dst_y_next_start = dml_to_u32((vblank_start + min_ttu_vblank * pclk / htotal) * 4);
  WARN_ON_ONCE(dlg->min_dst_y_next_start >= (1u << 18));

  // The prefetch schedule of the pipe.
  const double line_time = htotal / pclk;
  // Turns cycles of two clock domains into output pixels: cycles * pclk / clock is the number of
  // pixels sent out during that delay.
  const uint32_t delay = dml_to_u32(lib->ip.dppclk_delay_subtotal * pclk / dppclk +
                                    lib->ip.dispclk_delay_subtotal * pclk / dispclk);
  const uint32_t vstartup = dst.interlaced ? dst.vstartup_start / 2 : dst.vstartup_start;
  // One line is taken off again in the prefetch formula, so a vstartup of 40 with a minimum of 32
  // gives 41 here and 40 usable lines there.
  const uint32_t min_vblank =
      vstartup >= lib->ip.min_vblank_lines ? vstartup + 1 : lib->ip.min_vblank_lines;
  uint32_t dst_x_after_scaler = delay + (src.is_hsplit ? dst.recout_width : 0);
  uint32_t dst_y_after_scaler = e2e.dout.output_format == DML_OUTPUT_420 ? 1 : 0;
  // Carries a full line into the y part. One carry is made, which normalizes a delay of less than
  // two lines.
  if (dst_x_after_scaler >= htotal) {
    dst_x_after_scaler -= htotal;
    dst_y_after_scaler += 1;
  }
  const auto& soc = lib->soc;
  // The waits are alternatives and not a sum, so the longest enabled one counts. It is kept in
  // microseconds until the division by the line time.
  double line_wait = soc.urgent_latency_us;
  if (cstate_en) line_wait = max2(soc.sr_enter_plus_exit_time_us, line_wait);
  if (pstate_en)
    line_wait = max2(soc.dram_clock_change_latency_us + soc.urgent_latency_us, line_wait);
  line_wait /= line_time;
  const double line_o = dst_y_after_scaler + static_cast<double>(dst_x_after_scaler) / htotal;
  const double line_setup =
      static_cast<double>(dst.vupdate_offset + dst.vupdate_width + dst.vready_offset) / htotal;
  const double line_calc = t_calc / line_time;
  // What remains of the blank after setup, calculation, waiting and pipe delay. With min_vblank =
  // 41 and 2.83 lines of these costs, 40 - 2.83 = 37.17, which the quarter rounding turns into
  // 37.25.
  double dst_y_prefetch =
      (static_cast<double>(min_vblank) - 1) - (line_setup + line_calc + line_wait + line_o);
  WARN_ON_ONCE(dst_y_prefetch < 2);
  dst_y_prefetch = quarter_lines(dst_y_prefetch);
  const double t_pre = dst_y_prefetch * line_time;

  const double vm_bytes = src.dcc && vm_en ? l.meta_pte_bytes_per_frame_ub : 0;
  const double meta_row_bytes = src.dcc ? l.meta_bytes_per_row_ub : 0;
  const double dpte_row_bytes =
      vm_en ? static_cast<double>(l.dpte_bytes_per_row_ub) + (dual ? c.dpte_bytes_per_row_ub : 0)
            : 0;

  double prefill_l, prefill_c = 0;
  uint32_t num_sw_l, partial_sw_l, num_sw_c = 0, partial_sw_c = 0;
  swath_need(scl.vinit, scl.vinit_bot, dst.interlaced, l.swath_height, &prefill_l, &num_sw_l,
             &partial_sw_l);
  if (dual)
    swath_need(scl.vinit_c, scl.vinit_bot_c, dst.interlaced, c.swath_height, &prefill_c,
               &num_sw_c, &partial_sw_c);
  uint32_t bpe_l, bpe_c;
  dml1_get_bytes_per_element(src.source_format, false, &bpe_l);
  dml1_get_bytes_per_element(src.source_format, true, &bpe_c);
  double sw_bytes = static_cast<double>(num_sw_l * l.swath_height + partial_sw_l) *
                    l.swath_width_ub * bpe_l;
  if (dual)
    sw_bytes += static_cast<double>(num_sw_c * c.swath_height + partial_sw_c) *
                c.swath_width_ub * bpe_c;

  // Average rate in bytes per microsecond for everything fetched before the first line, with PTE
  // and meta rows counted twice. The flip rate after it is this pipe's share of the total flip
  // bandwidth by bytes. It stays 0 when nothing flips, and the time limits below then ignore it.
  const double prefetch_bw = (vm_bytes + 2 * dpte_row_bytes + 2 * meta_row_bytes + sw_bytes) / t_pre;
  const double flip_bw = sys.total_flip_bytes > 0 ? (vm_bytes + dpte_row_bytes + meta_row_bytes) *
                                                        sys.total_flip_bw / sys.total_flip_bytes
                                                  : 0;
  // The VM step takes at least a quarter line, and the row step later fills the rest of the line
  // or more, so together they span at least one line. Immediate flips lengthen both steps for
  // single-plane surfaces only.
  double t_vm = line_time / 4;
  if (vm_en && src.dcc) {
    t_vm = max2(sys.t_extra_us, max2(vm_bytes / prefetch_bw, t_vm));
    if (iflip_en && !dual) {
      t_vm = max2(soc.urgent_latency_us, t_vm);
      if (flip_bw > 0) t_vm = max2(vm_bytes / flip_bw, t_vm);
    }
  }
  double t_r0 = max2(sys.t_extra_us - t_vm, line_time - t_vm);
  if (vm_en || src.dcc) {
    t_r0 = max2((dpte_row_bytes + meta_row_bytes) / prefetch_bw, sys.t_extra_us);
    t_r0 = max2(line_time - t_vm, t_r0);
    if (iflip_en && !dual) {
      t_r0 = max2(2 * soc.urgent_latency_us, t_r0);
      if (flip_bw > 0) t_r0 = max2((dpte_row_bytes + meta_row_bytes) / flip_bw, t_r0);
    }
  }

  const double x_after = dst_x_after_scaler * rfpf;
  dlg->refcyc_x_after_scaler = dml_to_u32(x_after);
  WARN_ON_ONCE(x_after >= 8192.0);
  dlg->dst_y_after_scaler = dst_y_after_scaler;
  dlg->dst_y_prefetch = dml_to_u32(dst_y_prefetch * 4);
  // The times are rounded before use, so that the lines left for swaths are computed from the same
  // values the registers receive.
  const double dst_y_per_vm_vblank = quarter_lines(t_vm / line_time);
  const double dst_y_per_row_vblank = quarter_lines(t_r0 / line_time);
  dlg->dst_y_per_vm_vblank = dml_to_u32(dst_y_per_vm_vblank * 4);
  dlg->dst_y_per_row_vblank = dml_to_u32(dst_y_per_row_vblank * 4);
  WARN_ON_ONCE(dst_y_per_vm_vblank >= (htotal <= 75 ? 100 : 8));
  WARN_ON_ONCE(dst_y_per_row_vblank >= (htotal <= 75 ? 100 : 16));
  WARN_ON_ONCE(dst_y_prefetch <= dst_y_per_vm_vblank + dst_y_per_row_vblank);
  // Lines left for fetching swaths. This is the divisor of the prefetch ratio, so the ratio has
  // meaning only while the prefetch is longer than the VM and row steps together, as the warning
  // above checks.
  const double lsw = dst_y_prefetch - (dst_y_per_vm_vblank + dst_y_per_row_vblank);

  auto prefetch_ratio = [&](uint32_t num_sw, uint32_t partial, uint32_t sh, double prefill) {
    // Lines to fetch per available line, held between 1 and 4. Two swaths of 8 plus 2 partial
    // lines over 12 lines give 18 / 12 = 1.5. For swaths above 4 lines, a fill of 4 also asks for
    // 16 / (12 - 0.5) = 1.39, and the larger one counts.
    double v = (static_cast<double>(num_sw) * sh + partial) / lsw;
    if (sh > 4) v = max2(v, static_cast<double>(num_sw) * sh / (lsw - (prefill - 3) / 2));
    if (v < 1) v = 1;
    if (v > 4) v = 4;
    return v;
  };
  const double vratio_pre_l = prefetch_ratio(num_sw_l, partial_sw_l, l.swath_height, prefill_l);
  const double vratio_pre_c =
      dual ? prefetch_ratio(num_sw_c, partial_sw_c, c.swath_height, prefill_c) : 1;
  // With 19 fraction bits a ratio of 4 would be 2^21, one more than 21 bits hold, so the largest
  // code stands for it. A ratio of 1.5 becomes 786432.
  dlg->vratio_prefetch = vratio_pre_l >= 4 ? (1u << 21) - 1 : dml_to_u32(vratio_pre_l * 524288.0);
  dlg->vratio_prefetch_c =
      vratio_pre_c >= 4 ? (1u << 21) - 1 : dml_to_u32(vratio_pre_c * 524288.0);

  // Reference cycles of the row step, spread evenly over the groups or chunks of a row. With 1.25
  // lines of 2200 pixels at 0.25 cycles per pixel it is 687.5, all of it for a single group.
  const double P = dst_y_per_row_vblank * htotal * rfpf;
  const double pte_vblank_l = over(P, l.dpte_groups_per_row_ub);
  const double pte_vblank_c = over(P, c.dpte_groups_per_row_ub);
  const double meta_vblank_l = over(P, l.meta_chunks_per_row_ub);
  dlg->refcyc_per_pte_group_vblank_l = dml_to_u32(pte_vblank_l);
  dlg->refcyc_per_pte_group_vblank_c = dml_to_u32(pte_vblank_c);
  dlg->refcyc_per_meta_chunk_vblank_l = dml_to_u32(meta_vblank_l);
  dlg->refcyc_per_meta_chunk_vblank_c = dlg->refcyc_per_meta_chunk_vblank_l;
  WARN_ON_ONCE(pte_vblank_l >= 8192.0);
  WARN_ON_ONCE(pte_vblank_c >= 8192.0);
  WARN_ON_ONCE(meta_vblank_l >= 8192.0);

  const double vratio_l = scl.vscl_ratio;
  const double vratio_c = scl.vscl_ratio_c;
  // A row of source lines lasts height / ratio output lines, stored in quarters: 128 lines at
  // ratio 1 give 512, at ratio 2 only 256.
  dlg->dst_y_per_pte_row_nom_l = dml_to_u32(l.dpte_row_height / vratio_l * 4);
  dlg->dst_y_per_pte_row_nom_c = dml_to_u32(c.dpte_row_height / vratio_c * 4);
  dlg->dst_y_per_meta_row_nom_l = dml_to_u32(l.meta_row_height / vratio_l * 4);
  dlg->dst_y_per_meta_row_nom_c = dlg->dst_y_per_meta_row_nom_l;
  WARN_ON_ONCE(dlg->dst_y_per_pte_row_nom_l >= (1u << 17));
  WARN_ON_ONCE(dlg->dst_y_per_pte_row_nom_c >= (1u << 17));
  WARN_ON_ONCE(dlg->dst_y_per_meta_row_nom_l >= (1u << 17));
  dlg->refcyc_per_pte_group_nom_l =
      clamp23(over(l.dpte_row_height / vratio_l * htotal * rfpf, l.dpte_groups_per_row_ub));
  dlg->refcyc_per_pte_group_nom_c =
      clamp23(over(c.dpte_row_height / vratio_c * htotal * rfpf, c.dpte_groups_per_row_ub));
  dlg->refcyc_per_meta_chunk_nom_l =
      clamp23(over(l.meta_row_height / vratio_l * htotal * rfpf, l.meta_chunks_per_row_ub));

  // Delivery times.
  const double rate_l = hscale_factor(taps.htaps, scl.hscl_ratio) * dppclk;
  const double rate_c = hscale_factor(taps.htaps_c, scl.hscl_ratio_c) * dppclk;
  // Each half of a split pipe is timed against the whole output line. Without a recorded full
  // width, twice the half's width is used.
  double full_recout_width = dst.recout_width;
  if (src.is_hsplit)
    full_recout_width = dst.full_recout_width ? dst.full_recout_width : 2.0 * dst.recout_width;
  // At a ratio of up to 1 a source line has a whole output line's time: 1920 pixels with refclk
  // 100 and pclk 400 take 480 cycles, or about 1.99 for each of 241 requests. Above 1 the scaler's
  // input rate limits it. A count of 1 asks for the time of the whole line.
  auto delivery = [&](double vratio, double rate, double width, double requests) {
    if (vratio <= 1) return refclk * full_recout_width / pclk / requests;
    return refclk * width / rate / requests;
  };
  const double line_pre_l = delivery(vratio_pre_l, rate_l, l.swath_width_ub, 1);
  const double line_l = delivery(vratio_l, rate_l, l.swath_width_ub, 1);
  double line_pre_c = 0, line_c = 0, req_pre_c = 0, req_c = 0;
  const double width_l = vertical ? src.viewport_height : src.viewport_width;
  const double width_c = vertical ? src.viewport_height_c : src.viewport_width_c;
  const double req_pre_l = delivery(vratio_pre_l, rate_l, width_l, l.req_per_swath_ub);
  const double req_l = delivery(vratio_l, rate_l, width_l, l.req_per_swath_ub);
  if (dual) {
    line_pre_c = delivery(vratio_pre_c, rate_c, c.swath_width_ub, 1);
    line_c = delivery(vratio_c, rate_c, c.swath_width_ub, 1);
    req_pre_c = delivery(vratio_pre_c, rate_c, width_c, c.req_per_swath_ub);
    req_c = delivery(vratio_c, rate_c, width_c, c.req_per_swath_ub);
  }
  WARN_ON_ONCE(req_pre_l >= 8192.0);
  WARN_ON_ONCE(req_l >= 8192.0);
  WARN_ON_ONCE(req_pre_c >= 8192.0);
  WARN_ON_ONCE(req_c >= 8192.0);

  double cur_pre = 0, cur = 0;
  if (src.cur0_src_width != 0)
    cursor_times(&cur_pre, &cur, refclk, rfpf, rate_l, scl.hscl_ratio, vratio_pre_l, vratio_l,
                 src.cur0_src_width, src.cur0_bpp);

  // Values and destination fields are paired by index, so both arrays must keep the same order.
  // Chroma entries stay 0 for single-plane surfaces.
  const double lines[4] = {line_pre_l, line_pre_c, line_l, line_c};
  uint32_t* fields[4] = {&dlg->refcyc_per_line_delivery_pre_l, &dlg->refcyc_per_line_delivery_pre_c,
                         &dlg->refcyc_per_line_delivery_l, &dlg->refcyc_per_line_delivery_c};
  for (uint32_t i = 0; i < 4; ++i) {
    const double v = dcn_bw_floor_to_granularity(static_cast<float>(lines[i]), 1);
    *fields[i] = dml_to_u32(v);
    WARN_ON_ONCE(v >= 8192.0);
  }
  dlg->chunk_hdl_adjust_cur0 = 3;

  // Request times carry 10 fraction bits, so the bound of 8192 cycles checked above corresponds to
  // 2^23 in the field.
  ttu->refcyc_per_req_delivery_pre_l = dml_to_u32(req_pre_l * 1024);
  ttu->refcyc_per_req_delivery_l = dml_to_u32(req_l * 1024);
  ttu->refcyc_per_req_delivery_pre_c = dml_to_u32(req_pre_c * 1024);
  ttu->refcyc_per_req_delivery_c = dml_to_u32(req_c * 1024);
  ttu->refcyc_per_req_delivery_pre_cur0 = dml_to_u32(cur_pre * 1024);
  ttu->refcyc_per_req_delivery_cur0 = dml_to_u32(cur * 1024);
  ttu->qos_level_low_wm = 0;
  // Four output lines expressed in reference clock cycles. The check keeps it within 14 bits.
  const double high_wm = 4 * htotal * rfpf;
  ttu->qos_level_high_wm = dml_to_u32(high_wm);
  WARN_ON_ONCE(high_wm >= 16384.0);
  ttu->qos_level_flip = 14;
  ttu->qos_level_fixed_l = 8;
  ttu->qos_level_fixed_c = 8;
  ttu->qos_level_fixed_cur0 = 8;
  const double min_ttu_refcyc = min_ttu_vblank * refclk;
  ttu->min_ttu_vblank = dml_to_u32(min_ttu_refcyc);
  WARN_ON_ONCE(min_ttu_refcyc >= 16777216.0);
}

}  // namespace orv
