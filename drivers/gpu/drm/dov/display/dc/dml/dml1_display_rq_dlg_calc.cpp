// DCN 1.0 request register calculation.  The rules of the DCN 2.0 request
// calculator with a table of 256-byte blocks by bytes per element, PTE
// requests shaped by the VM page (8 x 1, 4 x 2 or 2 x 4 PTEs, always 64
// bytes), 128-byte requests on both planes of a 4:2:0 surface that does
// not fit, and half a PTE row for wide 4-byte surfaces in large tiles.
#include "drivers/gpu/drm/dov/display/dc/dml/dml1_display_rq_dlg_calc.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

uint32_t log2u(uint32_t x) {
  uint32_t e = 0;
  while (x > 1) {
    x >>= 1;
    ++e;
  }
  return e;
}

uint32_t round_up(uint32_t x, uint32_t m) {
  if (m == 0 || x % m == 0) return x;
  return x + m - x % m;
}

uint32_t round_down(uint32_t x, uint32_t m) { return m == 0 ? x : x - x % m; }

bool is_dual_plane(int32_t format) { return format == DML_SRC_420_8 || format == DML_SRC_420_10; }

// The block of a 256-byte request, in elements.
void blk256_of(uint32_t bpe, bool linear, uint32_t* width, uint32_t* height) {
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
  const uint32_t log2_blk_bytes = linear ? 8 : tile == 0 ? 12 : tile == 1 ? 16 : 18;
  const uint32_t log2_blk_height = linear ? 0 : log2_blk256_h + (log2_blk_bytes - 8 + 1) / 2;

  // Swath.
  if (!vertical) {
    dlg->swath_width_ub = round_up(vp_width - 1, blk256_w) + blk256_w;
    dlg->req_per_swath_ub = dlg->swath_width_ub >> log2_blk256_w;
    misc->full_swath_bytes = dlg->swath_width_ub * blk256_h * bpe;
  } else {
    dlg->swath_width_ub = round_up(vp_height - 1, blk256_h) + blk256_h;
    dlg->req_per_swath_ub = dlg->swath_width_ub >> log2_blk256_h;
    misc->full_swath_bytes = dlg->swath_width_ub * blk256_w * bpe;
  }
  misc->blk256_height = blk256_h;
  misc->blk256_width = blk256_w;

  // Meta rows and chunks.
  const uint32_t log2_meta_req_h = log2_blk256_h + 3;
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
  const uint32_t threshold = 2 * min_meta_chunk_w - (vertical ? meta_req_h : meta_req_w);
  dlg->meta_chunks_per_row_ub = rem <= threshold ? chunks + 1 : chunks + 2;

  const uint32_t meta_blk_h = blk256_h * 64;
  const uint32_t meta_surface_bytes =
      meta_pitch * (round_up(vp_height - 1, meta_blk_h) + meta_blk_h) * bpe / 256;
  const uint32_t eight_pages = 8 * page;
  const uint32_t meta_pte_req =
      eight_pages ? (round_up(meta_surface_bytes - page, eight_pages) + eight_pages) / eight_pages
                  : 0;
  dlg->meta_pte_bytes_per_frame_ub = meta_pte_req * 64;

  // PTE requests shaped by the page: h of the 8 PTEs go down the surface.
  const uint32_t log2_vmpg_height = linear ? 0 : log2_blk256_h + (log2_page - 8) / 2;
  const uint32_t log2_vmpg_width = log2_page - log2_bpe - log2_vmpg_height;
  uint32_t h = 0;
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
    const uint32_t quotient =
        data_pitch ? mode_lib->ip.dpte_buffer_size_in_pte_reqs_luma * dpte_req_w / data_pitch : 0;
    int32_t lines = static_cast<int32_t>(
        dcn_bw_floor_to_granularity(static_cast<float>(log2u(quotient)), 1));
    WARN_ON_ONCE(lines < 3);
    if (lines > 7) lines = 7;
    dlg->dpte_row_height = 1u << lines;
    dpte_bound = round_up(data_pitch * dlg->dpte_row_height - 1, dpte_req_w) + dpte_req_w;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_w;
  } else if (!vertical) {
    dlg->dpte_row_height = dpte_req_h;
    dpte_bound = round_up(vp_width - 1, dpte_req_w) + dpte_req_w;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_w;
  } else {
    const uint32_t log2_blk_width = log2_blk_bytes - log2_bpe - log2_blk_height;
    dlg->dpte_row_height =
        1u << (log2_blk_width < log2_dpte_req_w ? log2_blk_width : log2_dpte_req_w);
    dpte_bound = round_up(vp_height - 1, dpte_req_h) + dpte_req_h;
    dlg->dpte_req_per_row_ub = dpte_bound / dpte_req_h;
  }
  // Wide 4-byte surfaces in large tiles on small pages keep half a row.
  if (!vertical && vp_width > 2576 && bpe >= 4 && page == 4096 && (tile == 1 || tile == 2))
    dlg->dpte_row_height /= 2;
  dlg->dpte_bytes_per_row_ub = dlg->dpte_req_per_row_ub * 64;

  sizing->dpte_group_bytes = (!linear && vertical && h == 0) ? 512 : 2048;
  const uint32_t log2_group_w =
      (vertical ? log2_dpte_req_h : log2_dpte_req_w) + log2u(sizing->dpte_group_bytes) - 6;
  const double group_w = static_cast<double>(1u << log2_group_w);
  dlg->dpte_groups_per_row_ub =
      dml_to_u32(dcn_bw_ceil_to_granularity(static_cast<float>(dpte_bound / group_w), 1));
}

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
  if (rq->yuv420_10bpc) {
    full_l = round_up(full_l * 2 / 3, 256) + 256;
    full_c = round_up(full_c * 2 / 3, 256) + 256;
  }
  bool req128_l, req128_c;
  if (rq->yuv420) {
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
  rq->dlg_l.swath_height = swath_height_of(
      linear, vertical ? rq->misc_l.blk256_width : rq->misc_l.blk256_height, req128_l);
  rq->dlg_c.swath_height = swath_height_of(
      linear, vertical ? rq->misc_c.blk256_width : rq->misc_c.blk256_height, req128_c);
}

void dml1_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* regs,
                                 const dml_rq_sizing_plane s) {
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
  regs->rq_regs_l.swath_height = log2u(rq.dlg_l.swath_height);
  regs->rq_regs_c.swath_height = log2u(rq.dlg_c.swath_height);
  regs->drq_expansion_mode = rq.sizing_l.chunk_bytes >= 32768 ? 0 : 2;
  regs->prq_expansion_mode = 1;
  regs->mrq_expansion_mode = 1;
  regs->crq_expansion_mode = 1;
  if (rq.yuv420) {
    const uint32_t det = mode_lib->ip.det_buffer_size_kbytes * 1024;
    const double ratio = static_cast<double>(rq.misc_l.stored_swath_bytes) /
                         static_cast<double>(rq.misc_c.stored_swath_bytes);
    if (ratio <= 1.5)
      regs->plane1_base_address = det / 2 / 64;
    else
      regs->plane1_base_address = round_down(dml_to_u32(2.0 * det / 3), 256) / 64;
  }
}

}  // namespace orv
