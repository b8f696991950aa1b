// DCN 2.1 request (RQ) register calculation for one pipe: the request,
// chunk, swath and PTE-row sizes of luma and chroma, the DET split between
// them, and the HUBP request-size register fields.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_rq_dlg_calc_20.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"
#include "include/kernel/printk.h"

namespace orv {

using namespace dml21;

namespace {

uint32_t log2u(uint32_t x) { return static_cast<uint32_t>(log2floor(static_cast<double>(x))); }

// x rounded up to a multiple of m; x itself when m is 0.
int64_t roundup(int64_t x, int64_t m) {
  // In the sizing code the value passed in is a size minus 1, so a viewport of 0 arrives here as
  // -1 and takes the last branch: -(1 / 256 * 256) is 0. Adding one block afterwards then still
  // yields one whole block.
  if (m == 0) return x;
  if (x >= 0) return (x + m - 1) / m * m;
  return -((-x) / m * m);
}

// Exponents outside 0 to 31 give 0 instead of an undefined shift. Widths built from differences of
// logarithms can go out of that range, which is why the divisions by them below test for 0 first.
uint32_t pow2u(int32_t e) {
  if (e < 0) return 0;
  if (e > 31) return 0;
  return 1u << e;
}

void debug_print_rq_params(const dml_rq_params*) {}
void debug_print_rq_regs(const dml_rq_regs*) {}

}  // namespace

// Fills the three result structs for a single plane. The block dimensions go into misc last
// because dml21_rq_dlg_get_rq_params derives the swath height from them, and full_swath_bytes is
// what it uses to split the detile buffer.
void dml21_get_surf_rq_param(display_mode_lib* mode_lib, dml_rq_sizing_plane* sizing,
                             dml_rq_dlg_plane* dlg, dml_rq_misc_plane* misc,
                             const dml_pipe_params* pipe, bool is_chroma) {
  const dml_pipe_src_params& src = pipe->pipe.src;
  const dml_pipe_dest_params& dst = pipe->pipe.dest;
  const bool horizontal = src.source_scan != 1;
  uint32_t vp_width = is_chroma ? src.viewport_width_c : src.viewport_width;
  uint32_t vp_height = is_chroma ? src.viewport_height_c : src.viewport_height;
  const uint32_t data_pitch = is_chroma ? src.data_pitch_c : src.data_pitch;
  const uint32_t meta_pitch = is_chroma ? src.meta_pitch_c : src.meta_pitch;
  // With ODM combine a pipe handles at most half of the active width, so the viewport extent along
  // the scan is replaced by the smaller of two scaled widths. For example, a recout of 3840,
  // hactive 3840 and ratio 1 give 1920. A vertical scan runs along the height, so there the height
  // is limited.
  if (dst.odm_combine) {
    const double ratio =
        is_chroma ? pipe->pipe.scale_ratio_depth.hscl_ratio_c : pipe->pipe.scale_ratio_depth.hscl_ratio;
    const uint32_t a = dml_to_u32(dst.full_recout_width * ratio);
    const uint32_t b = dml_to_u32((dst.hactive / 2) * ratio);
    const uint32_t limited = a < b ? a : b;
    if (horizontal)
      vp_width = limited;
    else
      vp_height = limited;
  }

  sizing->chunk_bytes = 8192;
  sizing->min_chunk_bytes = 1024;
  sizing->meta_chunk_bytes = 2048;
  sizing->min_meta_chunk_bytes = 256;
  sizing->mpte_group_bytes = src.hostvm ? 512 : 2048;

  // Bytes per element are chosen for both planes, whichever one is being sized, because the
  // 256-byte block calculation takes both. In the 4:2:0 formats a chroma element is twice the size
  // of a luma element.
  uint32_t bpe_y;
  uint32_t bpe_c;
  switch (src.source_format) {
    case DML_SRC_444_16: bpe_y = 2; bpe_c = 1; break;
    case DML_SRC_444_32: bpe_y = 4; bpe_c = 4; break;
    case DML_SRC_444_64: bpe_y = 8; bpe_c = 8; break;
    case DML_SRC_420_10: bpe_y = 2; bpe_c = 4; break;
    case DML_SRC_420_8: bpe_y = 1; bpe_c = 2; break;
    default: bpe_y = 1; bpe_c = 1; break;
  }
  const uint32_t bpe = is_chroma ? bpe_c : bpe_y;
  const int32_t lb = static_cast<int32_t>(log2u(bpe));

  uint32_t bh_y, bw_y, bh_c, bw_c;
  dml_calculate_256b_block_sizes(src.source_format, src.sw_mode, bpe_y, bpe_c, &bh_y, &bw_y, &bh_c,
                                 &bw_c);
  const uint32_t blk256_height = is_chroma ? bh_c : bh_y;
  const uint32_t blk256_width = is_chroma ? bw_c : bw_y;
  const int32_t lbh = static_cast<int32_t>(log2u(blk256_height));
  const int32_t lbw = static_cast<int32_t>(log2u(blk256_width));

  const bool linear = src.sw_mode == 0;
  const bool page_4k = log2u(mode_lib->soc.vmm_page_size_bytes) == 12;
  // This is the log2 of the tile block size: 8 is 256 bytes, 12 is 4 KB, 16 is 64 KB and 18 is 256
  // KB. The class_64k flag is set only for the two large sizes, and only when the VM page is 4 KB.
  int32_t log2_blk_bytes;
  bool class_64k = false;
  if (linear) {
    log2_blk_bytes = 8;
  } else if (src.macro_tile_size == 2) {
    log2_blk_bytes = 18;
    class_64k = page_4k;
  } else if (src.macro_tile_size == 1) {
    log2_blk_bytes = 16;
    class_64k = page_4k;
  } else {
    log2_blk_bytes = 12;
  }
  // The size above 256 bytes is shared between height and width. For 64 KB at 4 bytes per element
  // with 8x8 blocks, the height is 3 + 4 = 7 and the width 16 - 2 - 7 = 7, so 128x128 elements of
  // 4 bytes make 65536.
  const int32_t log2_blk_height = linear ? 0 : lbh + (log2_blk_bytes - 8 + 1) / 2;
  const int32_t log2_blk_width = log2_blk_bytes - lb - log2_blk_height;

  // The upper bound assumes the worst alignment, where the viewport starts inside a block and
  // touches one more. A width of 1920 with 8-wide blocks gives 1920 + 8 = 1928, or 241 requests.
  if (horizontal) {
    dlg->swath_width_ub =
        static_cast<uint32_t>(roundup(static_cast<int64_t>(vp_width) - 1, blk256_width) + blk256_width);
    dlg->req_per_swath_ub = dlg->swath_width_ub >> lbw;
    misc->full_swath_bytes = dlg->swath_width_ub * bpe * blk256_height;
  } else {
    dlg->swath_width_ub = static_cast<uint32_t>(
        roundup(static_cast<int64_t>(vp_height) - 1, blk256_height) + blk256_height);
    dlg->req_per_swath_ub = dlg->swath_width_ub >> lbh;
    misc->full_swath_bytes = dlg->swath_width_ub * bpe * blk256_width;
  }

  // One metadata request describes 16 KB of surface: with 8x8 blocks at 4 bytes it covers 64x64
  // elements. At one metadata byte per 256 surface bytes that is the 64 bytes per request used
  // further down.
  const uint32_t meta_req_height = pow2u(lbh + 3);
  const uint32_t meta_req_width = pow2u(11 - lbh - lb);
  uint32_t meta_row_width;
  uint32_t meta_req_along_row;
  if (horizontal) {
    meta_row_width = static_cast<uint32_t>(
        roundup(static_cast<int64_t>(vp_width) - 1, meta_req_width) + meta_req_width);
    dlg->meta_req_per_row_ub = meta_req_width ? meta_row_width / meta_req_width : 0;
    dlg->meta_row_height = meta_req_height;
    meta_req_along_row = meta_req_width;
  } else {
    meta_row_width = static_cast<uint32_t>(
        roundup(static_cast<int64_t>(vp_height) - 1, meta_req_height) + meta_req_height);
    dlg->meta_req_per_row_ub = meta_req_height ? meta_row_width / meta_req_height : 0;
    dlg->meta_row_height = meta_req_width;
    meta_req_along_row = meta_req_height;
  }
  dlg->meta_bytes_per_row_ub = dlg->meta_req_per_row_ub * 64;

  const int64_t page = mode_lib->soc.vmm_page_size_bytes;
  // The height is bounded in steps of 64 blocks, in 64-bit arithmetic so that the product with the
  // pitch does not wrap. For height 1080 and 8-high blocks this is 1536 + 512 = 2048.
  const int64_t h = roundup(static_cast<int64_t>(vp_height) - 1, 64 * int64_t{blk256_height}) +
                    64 * int64_t{blk256_height};
  // Each 64-byte PTE request covers 8 pages. Continuing with pitch 1920, 4 bytes and 4 KB pages:
  // 61440 - 4096 = 57344 rounds up to 65536, one more group makes 98304, and that is 3 requests or
  // 192 bytes. A pitch of 0 still counts one request.
  int64_t meta_pte_bytes = ((h * meta_pitch * bpe) >> 8) - page;
  meta_pte_bytes = roundup(meta_pte_bytes, 8 * page);
  dlg->meta_pte_bytes_per_frame_ub =
      page ? static_cast<uint32_t>((meta_pte_bytes + 8 * page) / (8 * page) * 64) : 0;

  const int32_t log2_meta_row_height = static_cast<int32_t>(log2u(dlg->meta_row_height));
  const uint32_t meta_chunk_width =
      pow2u(static_cast<int32_t>(log2u(sizing->meta_chunk_bytes)) + 8 - lb - log2_meta_row_height);
  const uint32_t min_meta_chunk_width = pow2u(static_cast<int32_t>(log2u(sizing->min_meta_chunk_bytes)) +
                                              8 - lb - log2_meta_row_height);
  if (meta_chunk_width) {
    // A remainder longer than the threshold may straddle one more chunk, so it counts 2 instead of
    // 1. With a minimum chunk width of 256 and requests 64 wide, the threshold is 512 - 64 = 448.
    const int64_t remainder = meta_row_width % meta_chunk_width;
    const int64_t threshold = 2 * int64_t{min_meta_chunk_width} - meta_req_along_row;
    dlg->meta_chunks_per_row_ub = meta_row_width / meta_chunk_width + (remainder > threshold ? 2 : 1);
  }

  uint32_t dpte_req_width;
  uint32_t dpte_req_height;
  uint32_t row_width;
  if (linear) {
    // A linear surface is treated as one run of elements, and a request spans 8 pages of it: 8192
    // elements for 4 KB pages at 4 bytes.
    dpte_req_width = pow2u(static_cast<int32_t>(log2u(mode_lib->soc.vmm_page_size_bytes)) + 3 - lb);
    dpte_req_height = 1;
    uint32_t pde_entries = mode_lib->ip.pde_proc_buffer_size_64k_reqs;
    if (src.source_format == DML_SRC_420_8 || src.source_format == DML_SRC_420_10) pde_entries /= 2;
    const uint64_t by_pde = uint64_t{pde_entries} * 65536 / bpe;
    const uint64_t by_pte = uint64_t{mode_lib->ip.dpte_buffer_size_in_pte_reqs_luma +
                                     mode_lib->ip.dpte_buffer_size_in_pte_reqs_chroma} *
                            dpte_req_width;
    // Despite its name this is still a count of elements, the smaller of what the PDE and PTE
    // buffers can cover. Dividing by the pitch turns it into rows.
    const uint64_t rows = (by_pde < by_pte ? by_pde : by_pte);
    // A zero pitch covers nothing: the tallest row.
    const uint64_t per_pitch = data_pitch ? rows / data_pitch : 0;
    const uint32_t r = static_cast<uint32_t>(log2floor(static_cast<double>(per_pitch)));
    uint32_t log2_row_height = r;
    // The register field stores this logarithm minus 3, so 3, a row of 8 lines, is the lowest
    // value that maps to a field of 0. The cap below limits the row to 128 lines.
    WARN_ON_ONCE(log2_row_height < 3);
    if (log2_row_height > 7) log2_row_height = 7;
    dlg->dpte_row_height = 1u << log2_row_height;
    row_width = static_cast<uint32_t>(
        roundup(static_cast<int64_t>(data_pitch) * dlg->dpte_row_height - 1, dpte_req_width) +
        dpte_req_width);
    dlg->dpte_req_per_row_ub = dpte_req_width ? row_width / dpte_req_width : 0;
  } else {
    if (class_64k) {
      // Sixteen 256-byte blocks in each direction make 64 KB, which is 16 pages of 4 KB. That is
      // why such a request is counted as 128 bytes below and the others as 64.
      dpte_req_width = 16 * blk256_width;
      dpte_req_height = 16 * blk256_height;
    } else {
      dpte_req_width = pow2u(log2_blk_width + 3);
      dpte_req_height = pow2u(log2_blk_height);
    }
    if (horizontal) {
      row_width = static_cast<uint32_t>(
          roundup(static_cast<int64_t>(vp_width) - 1, dpte_req_width) + dpte_req_width);
      dlg->dpte_req_per_row_ub = dpte_req_width ? row_width / dpte_req_width : 0;
      dlg->dpte_row_height = dpte_req_height;
    } else {
      row_width = static_cast<uint32_t>(
          roundup(static_cast<int64_t>(vp_height) - 1, dpte_req_height) + dpte_req_height);
      dlg->dpte_req_per_row_ub = dpte_req_height ? row_width / dpte_req_height : 0;
      // For a vertical scan the row height runs across the surface width, so it is limited to the
      // smaller of the tile block width and the request width.
      const int32_t lw = static_cast<int32_t>(log2u(dpte_req_width));
      dlg->dpte_row_height = pow2u(log2_blk_width < lw ? log2_blk_width : lw);
    }
  }
  dlg->dpte_bytes_per_row_ub = dlg->dpte_req_per_row_ub * (!linear && class_64k ? 128 : 64);

  int32_t group_len_log2;
  if (src.hostvm || (!linear && !horizontal && !class_64k)) {
    sizing->dpte_group_bytes = 512;
    group_len_log2 = 3;
  } else {
    sizing->dpte_group_bytes = 2048;
    group_len_log2 = 5;
  }
  // A 2048-byte group holds 32 requests of 64 bytes and a 512-byte group holds 8. Requests of 128
  // bytes halve the count, hence the subtraction of 1: for a request width of 128 the log2 is 5 +
  // 7 - 1 = 11, so a group spans 2048 elements.
  const int32_t group_log2 =
      group_len_log2 +
      static_cast<int32_t>(log2u(horizontal ? dpte_req_width : dpte_req_height)) -
      (!linear && class_64k ? 1 : 0);
  dlg->dpte_groups_per_row_ub = dml_to_u32(ceil_g(row_width / pow2i(group_log2), 1));

  misc->blk256_height = blk256_height;
  misc->blk256_width = blk256_width;
}

// Luma is sized for every format, chroma only for 4:2:0. The chroma structs are otherwise not
// sized, so the caller must pass them in zeroed, as dml21_rq_dlg_get_rq_reg does.
void dml21_rq_dlg_get_rq_params(display_mode_lib* mode_lib, dml_rq_params* rq,
                                const dml_pipe_params* pipe) {
  const dml_pipe_src_params& src = pipe->pipe.src;
  rq->yuv420 = src.source_format == DML_SRC_420_8 || src.source_format == DML_SRC_420_10;
  rq->yuv420_10bpc = src.source_format == DML_SRC_420_10;
  dml21_get_surf_rq_param(mode_lib, &rq->sizing_l, &rq->dlg_l, &rq->misc_l, pipe, false);
  if (rq->yuv420)
    dml21_get_surf_rq_param(mode_lib, &rq->sizing_c, &rq->dlg_c, &rq->misc_c, pipe, true);

  const uint32_t det = mode_lib->ip.det_buffer_size_kbytes * 1024;
  // For 10-bit 4:2:0 a swath is stored in two thirds of its size, rounded up to 256 bytes plus a
  // spare 256: 30720 becomes 20480 + 256 = 20736.
  auto packed = [&](uint32_t full) {
    return rq->yuv420_10bpc ? static_cast<uint32_t>(roundup(2 * full / 3, 256) + 256) : full;
  };
  const uint32_t packed_l = packed(rq->misc_l.full_swath_bytes);
  bool req128_l = false;
  if (rq->yuv420) {
    const uint32_t packed_c = packed(rq->misc_c.full_swath_bytes);
    // Two swaths of both planes must fit together. With a 163840-byte buffer, luma 61440 and
    // chroma 30720 need 184320, so luma falls back to half-size requests and stores 30720 while
    // chroma stays whole.
    if (2ull * (packed_l + packed_c) <= det) {
      rq->misc_l.stored_swath_bytes = packed_l;
    } else {
      req128_l = true;
      rq->misc_l.stored_swath_bytes = packed_l / 2;
    }
    rq->misc_c.stored_swath_bytes = packed_c;
  } else {
    // Here the field holds two swaths, whereas in the 4:2:0 branch it holds one. Keep this in mind
    // when comparing the values across formats.
    rq->misc_l.stored_swath_bytes = 2 * packed_l;
    req128_l = rq->misc_l.stored_swath_bytes > det;
    rq->misc_c.stored_swath_bytes = 0;
  }

  if (src.sw_mode == 0) {
    rq->dlg_l.swath_height = 1;
    rq->dlg_c.swath_height = 1;
  } else {
    const bool horizontal = src.source_scan != 1;
    uint32_t luma = horizontal ? rq->misc_l.blk256_height : rq->misc_l.blk256_width;
    // Half-size requests cover half of the block across the scan, so the luma swath height halves
    // too, for example from 8 to 4. A missing chroma plane gets height 1, whose log2 is a register
    // value of 0.
    if (req128_l && luma > 1) luma /= 2;
    const uint32_t chroma = horizontal ? rq->misc_c.blk256_height : rq->misc_c.blk256_width;
    rq->dlg_l.swath_height = luma;
    rq->dlg_c.swath_height = chroma ? chroma : 1;
  }
  debug_print_rq_params(rq);
}

void dml21_extract_rq_sizing_regs(display_mode_lib* mode_lib, dml_rq_regs_plane* regs,
                                  const dml_rq_sizing_plane* sizing) {
  dml20_extract_rq_sizing_regs(mode_lib, regs, sizing);
}

void dml21_rq_dlg_get_rq_reg(display_mode_lib* mode_lib, dml_rq_regs* regs,
                             const dml_pipe_params* pipe) {
  memset(regs, 0, sizeof(*regs));
  dml_rq_params rq;
  memset(&rq, 0, sizeof(rq));
  dml21_rq_dlg_get_rq_params(mode_lib, &rq, pipe);

  dml21_extract_rq_sizing_regs(mode_lib, &regs->rq_regs_l, &rq.sizing_l);
  // The field is log2 of the row height minus 3: 8 lines are stored as 0 and 128 lines as 4.
  regs->rq_regs_l.pte_row_height_linear =
      static_cast<uint32_t>(log2floor(static_cast<double>(rq.dlg_l.dpte_row_height)) - 3);
  if (rq.yuv420) {
    dml21_extract_rq_sizing_regs(mode_lib, &regs->rq_regs_c, &rq.sizing_c);
    regs->rq_regs_c.pte_row_height_linear =
        static_cast<uint32_t>(log2floor(static_cast<double>(rq.dlg_c.dpte_row_height)) - 3);
  }
  regs->rq_regs_l.swath_height = log2u(rq.dlg_l.swath_height);
  regs->rq_regs_c.swath_height = log2u(rq.dlg_c.swath_height);

  // The sizing step sets chunk_bytes to 8192, so this selects 2.
  regs->drq_expansion_mode = rq.sizing_l.chunk_bytes < 32768 ? 2 : 0;
  regs->mrq_expansion_mode = 1;
  regs->prq_expansion_mode = 1;
  regs->crq_expansion_mode = 1;

  if (rq.yuv420) {
    const double det = mode_lib->ip.det_buffer_size_kbytes * 1024.0;
    const double ratio = static_cast<double>(rq.misc_l.stored_swath_bytes) /
                         rq.misc_c.stored_swath_bytes;
    // The base address counts units of 64 bytes and follows the luma to chroma size ratio. For a
    // 160 KB buffer an even split gives 81920 / 64 = 1280, while a two-thirds split is first
    // rounded down to 256 bytes, giving 109056 / 64 = 1704.
    if (ratio <= 1.5)
      regs->plane1_base_address = dml_to_u32(det / 2 / 64);
    else
      regs->plane1_base_address =
          dml_to_u32(floor_g(static_cast<double>(dml_to_u32(2 * det / 3)), 256) / 64);
  }
  debug_print_rq_regs(regs);
}

}  // namespace orv
