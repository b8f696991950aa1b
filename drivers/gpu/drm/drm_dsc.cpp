/*
 * Computes the rate control values of a DSC configuration and packs the configuration into the
 * picture parameter set sent to the display. drm_dsc_compute_rc_parameters fills derived fields of
 * drm_dsc_config in place, and drm_dsc_pps_payload_pack later copies them out, so the computation
 * has to come first when a driver relies on it. Packing checks nothing and cannot fail, while the
 * computation can return an error. The remaining functions stand apart: one prepares the packet
 * header, the other decodes a sink's buffer size.
 */
#include "include/drm/drm_dsc.h"

#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Stores the high byte first whatever the CPU's byte order: 1080 (0x0438) becomes 0x04, 0x38.
void put_be16(u8* at, u16 v) {
  at[0] = static_cast<u8>(v >> 8);
  at[1] = static_cast<u8>(v);
}

u32 div_round_up(u32 n, u32 d) { return (n + d - 1) / d; }

}  // namespace

void drm_dsc_dp_pps_header_init(dp_sdp_header* pps_header) {
  memset(pps_header, 0, sizeof(*pps_header));
  pps_header->HB1 = DSC_PPS_SDP_TYPE;
  // The header carries the payload length less one.
  pps_header->HB2 = DSC_PPS_SIZE - 1;
}

// Multiplies the block size by the count, which is stored less one: codes 1 and 3 give 4096 * 4 =
// 16384 bytes. An unknown block code gives 0, which callers must treat as no valid size.
int drm_dsc_dp_rc_buffer_size(u8 rc_buffer_block_size, u8 rc_buffer_size) {
  static constexpr int kBlockBytes[] = {1024, 4 * 1024, 16 * 1024, 64 * 1024};
  if (rc_buffer_block_size > 3) return 0;
  return kBlockBytes[rc_buffer_block_size] * (rc_buffer_size + 1);
}

// Clears the whole set first, so fields not written below go out as zero. Values wider than their
// field are cut or merged without a check, so the configuration must already be in range.
void drm_dsc_pps_payload_pack(drm_dsc_picture_parameter_set* pps, const drm_dsc_config* cfg) {
  memset(pps, 0, sizeof(*pps));
  pps->dsc_version = static_cast<u8>(cfg->dsc_version_major << 4 | cfg->dsc_version_minor);
  pps->pps_3 = static_cast<u8>(cfg->bits_per_component << 4 | cfg->line_buf_depth);
  // The low two bits are bits 8 and 9 of bits_per_pixel, which counts sixteenths of a bit. 16 bits
  // per pixel is 256, so these bits hold 1 and the low byte that follows holds 0.
  pps->pps_4 = static_cast<u8>((cfg->block_pred_enable ? 1 << 5 : 0) | (cfg->convert_rgb ? 1 << 4 : 0) |
                               (cfg->simple_422 ? 1 << 3 : 0) | (cfg->vbr_enable ? 1 << 2 : 0) |
                               ((cfg->bits_per_pixel >> 8) & 0x3));
  pps->bits_per_pixel_low = static_cast<u8>(cfg->bits_per_pixel);
  put_be16(pps->pic_height_be, cfg->pic_height);
  put_be16(pps->pic_width_be, cfg->pic_width);
  put_be16(pps->slice_height_be, cfg->slice_height);
  put_be16(pps->slice_width_be, cfg->slice_width);
  put_be16(pps->chunk_size_be, cfg->slice_chunk_size);
  pps->initial_xmit_delay_high = static_cast<u8>((cfg->initial_xmit_delay >> 8) & 0x3);
  pps->initial_xmit_delay_low = static_cast<u8>(cfg->initial_xmit_delay);
  put_be16(pps->initial_dec_delay_be, cfg->initial_dec_delay);
  pps->initial_scale_value = cfg->initial_scale_value;
  put_be16(pps->scale_increment_interval_be, cfg->scale_increment_interval);
  pps->scale_decrement_interval_high = static_cast<u8>((cfg->scale_decrement_interval >> 8) & 0xf);
  pps->scale_decrement_interval_low = static_cast<u8>(cfg->scale_decrement_interval);
  pps->first_line_bpg_offset = cfg->first_line_bpg_offset;
  put_be16(pps->nfl_bpg_offset_be, cfg->nfl_bpg_offset);
  put_be16(pps->slice_bpg_offset_be, cfg->slice_bpg_offset);
  put_be16(pps->initial_offset_be, cfg->initial_offset);
  put_be16(pps->final_offset_be, cfg->final_offset);
  pps->flatness_min_qp = cfg->flatness_min_qp;
  pps->flatness_max_qp = cfg->flatness_max_qp;
  put_be16(pps->rc_model_size_be, cfg->rc_model_size);
  // The edge factor and target offsets are fixed by the standard's rate
  // control, whatever the configuration holds.
  pps->rc_edge_factor = 6;
  pps->rc_quant_incr_limit0 = cfg->rc_quant_incr_limit0;
  pps->rc_quant_incr_limit1 = cfg->rc_quant_incr_limit1;
  pps->rc_tgt_offset = 3 << 4 | 3;
  for (int i = 0; i < DSC_NUM_BUF_THRESH; i++) pps->rc_buf_thresh[i] = static_cast<u8>(cfg->rc_buf_thresh[i]);
  for (int i = 0; i < DSC_NUM_BUF_RANGES; i++) {
    const drm_dsc_rc_range_parameters& r = cfg->rc_range_params[i];
    // Five bits of minimum QP, five of maximum and six of offset: 3, 12 and 2 give 0x1B02. The
    // offset must already be in six-bit form, since a wider value would run into the maximum.
    const u16 word = static_cast<u16>(r.range_min_qp << 11 | r.range_max_qp << 6 | r.range_bpg_offset);
    put_be16(pps->rc_range_parameters_be[i], word);
  }
  pps->native_422_420 = static_cast<u8>((cfg->native_420 ? 1 << 1 : 0) | (cfg->native_422 ? 1 : 0));
  pps->second_line_bpg_offset = cfg->second_line_bpg_offset;
  put_be16(pps->nsl_bpg_offset_be, cfg->nsl_bpg_offset);
  put_be16(pps->second_line_offset_adj_be, cfg->second_line_offset_adj);
}

// Derives the chunk size, scale, offset and delay fields from the slice geometry, bit rate and
// buffer model. On -ERANGE the chunk size, scale fields and final_offset have already been
// overwritten, so the configuration must not be used.
int drm_dsc_compute_rc_parameters(drm_dsc_config* cfg) {
  const u32 w = cfg->slice_width;
  const u32 h = cfg->slice_height;
  const u32 bpp = cfg->bits_per_pixel;
  const u32 bpc = cfg->bits_per_component;
  const u32 mux = cfg->mux_word_size;

  u32 groups_per_line;
  // Native 4:2:0 and 4:2:2 are counted at half the slice width. Groups are three pixels, and
  // dividing by 8 * 16 turns sixteenths of a bit into bytes: width 960 at 128 gives 320 groups and
  // 960 bytes.
  if (cfg->native_420 || cfg->native_422) {
    groups_per_line = div_round_up(w / 2, 3);
    cfg->slice_chunk_size = static_cast<u16>(div_round_up(w / 2 * bpp, 8 * 16));
  } else {
    groups_per_line = div_round_up(w, 3);
    cfg->slice_chunk_size = static_cast<u16>(div_round_up(w * bpp, 8 * 16));
  }

  u32 num_extra_mux_bits;
  if (cfg->convert_rgb)
    num_extra_mux_bits = 3 * (mux + (4 * bpc + 4) - 2);
  else if (cfg->native_422)
    num_extra_mux_bits = 4 * mux + (4 * bpc + 4) + 3 * (4 * bpc) - 2;
  else
    num_extra_mux_bits = 3 * mux + (4 * bpc + 4) + 2 * (4 * bpc) - 2;

  // The extra bits are lowered until the rest of the slice is a whole number of mux words. With
  // 829440 slice bits and 48-bit words, 242 drops to 240. A zero word size skips the loop and so
  // avoids a division by zero.
  const u32 slice_bits = 8 * cfg->slice_chunk_size * h;
  while (num_extra_mux_bits > 0 && mux && (slice_bits - num_extra_mux_bits) % mux) num_extra_mux_bits--;

  // Compared unsigned on purpose: a scale value below 8 counts as larger
  // than any number of groups.
  if (static_cast<u32>(cfg->initial_scale_value - 8) > groups_per_line)
    cfg->initial_scale_value = static_cast<u8>(groups_per_line + 8);
  // The limit above keeps the divisor no larger than the group count, so the interval does not
  // round down to zero: 320 groups and a scale of 32 give 320 / 24 = 13.
  if (cfg->initial_scale_value > 8)
    cfg->scale_decrement_interval = static_cast<u16>(groups_per_line / (cfg->initial_scale_value - 8));
  else
    cfg->scale_decrement_interval = 4095;

  const s32 final_offset = static_cast<s32>(cfg->rc_model_size) -
                           static_cast<s32>((cfg->initial_xmit_delay * bpp + 8) >> 4) +
                           static_cast<s32>(num_extra_mux_bits);
  cfg->final_offset = static_cast<u16>(final_offset);
  // Also keeps the divisor of final_scale above zero. For example, a model of 8192, delay 512,
  // rate 128 and 240 extra bits give 8192 - 4096 + 240 = 4336, which passes.
  if (cfg->final_offset >= cfg->rc_model_size) {
    DRM_DEBUG_KMS("FinalOfs < RcModelSze for this InitialXmitDelay\n");
    return -ERANGE;
  }

  // Counted in eighths, so the 9 tested below is 1.125: 65536 / 3856 gives 16, a scale of 2.0.
  const u32 final_scale = (cfg->rc_model_size * 8u) / (cfg->rc_model_size - cfg->final_offset);
  if (h > 1)
    cfg->nfl_bpg_offset = static_cast<u16>(div_round_up(static_cast<u32>(cfg->first_line_bpg_offset) << 11, h - 1));
  else
    cfg->nfl_bpg_offset = 0;

  const u32 groups_total = groups_per_line * h;
  // The shift by 11 gives the per-group offset 11 fractional bits, matching nfl_bpg_offset so that
  // the two can be added below.
  const u32 slice_num = (static_cast<u32>(cfg->rc_model_size - cfg->initial_offset) + num_extra_mux_bits) << 11;
  cfg->slice_bpg_offset = static_cast<u16>(groups_total ? div_round_up(slice_num, groups_total) : 0);

  if (final_scale > 9) {
    const u32 denom = (cfg->nfl_bpg_offset + cfg->slice_bpg_offset) * (final_scale - 9);
    cfg->scale_increment_interval = static_cast<u16>(denom ? (cfg->final_offset * 2048u) / denom : 0);
  } else {
    cfg->scale_increment_interval = 0;
  }

  const u32 rbs_min = cfg->rc_model_size - cfg->initial_offset + div_round_up(cfg->initial_xmit_delay * bpp, 16) +
                      groups_per_line * cfg->first_line_bpg_offset;
  // Rounded up to whole pixel times: 9984 bits at a rate of 128 take 1248, and a transmit delay of
  // 512 leaves 736 for the decoder.
  const u32 hrd_delay = bpp ? div_round_up(rbs_min * 16, bpp) : 0;
  cfg->rc_bits = static_cast<u16>(hrd_delay * bpp / 16);
  cfg->initial_dec_delay = static_cast<u16>(hrd_delay - cfg->initial_xmit_delay);
  return 0;
}

}  // namespace orv
