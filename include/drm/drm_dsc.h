// Display Stream Compression: the configuration the display code fills, the
// rate-control parameters that follow from it, the 128-byte picture
// parameter set the sink receives and the header of the DisplayPort
// secondary data packet that carries it.
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr int DSC_NUM_BUF_RANGES = 15;
inline constexpr int DSC_NUM_BUF_THRESH = 14;
inline constexpr u8 DSC_PPS_SDP_TYPE = 0x10;  // HB1 of the PPS secondary data packet
inline constexpr int DSC_PPS_SIZE = 128;

struct drm_dsc_rc_range_parameters {
  u8 range_min_qp;
  u8 range_max_qp;
  u8 range_bpg_offset;  // signed offset as a 6-bit two's-complement value
};

struct drm_dsc_config {
  u8 line_buf_depth;
  u8 bits_per_component;
  bool convert_rgb;
  u16 slice_width;
  u16 slice_height;
  bool simple_422;
  u16 pic_width;
  u16 pic_height;
  u8 rc_tgt_offset_high;
  u8 rc_tgt_offset_low;
  u16 bits_per_pixel;  // 1/16 bit units, 10 bits used
  u8 rc_edge_factor;
  u8 rc_quant_incr_limit1;
  u8 rc_quant_incr_limit0;
  u16 initial_xmit_delay;
  u16 initial_dec_delay;
  bool block_pred_enable;
  u8 first_line_bpg_offset;
  u16 initial_offset;
  u16 rc_buf_thresh[DSC_NUM_BUF_THRESH];  // PPS unit (bits / 64) when packed
  drm_dsc_rc_range_parameters rc_range_params[DSC_NUM_BUF_RANGES];
  u16 rc_model_size;
  u8 flatness_min_qp;
  u8 flatness_max_qp;
  u8 initial_scale_value;
  u16 scale_decrement_interval;
  u16 scale_increment_interval;
  u16 nfl_bpg_offset;    // 11 fraction bits
  u16 slice_bpg_offset;  // 11 fraction bits
  u16 final_offset;
  bool vbr_enable;
  u8 mux_word_size;
  u16 slice_chunk_size;
  u16 rc_bits;
  u8 dsc_version_minor;
  u8 dsc_version_major;
  bool native_422;
  bool native_420;
  u8 second_line_bpg_offset;
  u16 nsl_bpg_offset;
  u16 second_line_offset_adj;
};

// The picture parameter set as the sink reads it: multi-byte fields are
// big-endian (`_be` fields hold the bytes in wire order).
struct drm_dsc_picture_parameter_set {
  u8 dsc_version;
  u8 pps_identifier;
  u8 pps_reserved;
  u8 pps_3;
  u8 pps_4;
  u8 bits_per_pixel_low;
  u8 pic_height_be[2];
  u8 pic_width_be[2];
  u8 slice_height_be[2];
  u8 slice_width_be[2];
  u8 chunk_size_be[2];
  u8 initial_xmit_delay_high;
  u8 initial_xmit_delay_low;
  u8 initial_dec_delay_be[2];
  u8 pps20_reserved;
  u8 initial_scale_value;
  u8 scale_increment_interval_be[2];
  u8 scale_decrement_interval_high;
  u8 scale_decrement_interval_low;
  u8 pps26_reserved;
  u8 first_line_bpg_offset;
  u8 nfl_bpg_offset_be[2];
  u8 slice_bpg_offset_be[2];
  u8 initial_offset_be[2];
  u8 final_offset_be[2];
  u8 flatness_min_qp;
  u8 flatness_max_qp;
  u8 rc_model_size_be[2];
  u8 rc_edge_factor;
  u8 rc_quant_incr_limit0;
  u8 rc_quant_incr_limit1;
  u8 rc_tgt_offset;
  u8 rc_buf_thresh[DSC_NUM_BUF_THRESH];
  u8 rc_range_parameters_be[DSC_NUM_BUF_RANGES][2];
  u8 native_422_420;
  u8 second_line_bpg_offset;
  u8 nsl_bpg_offset_be[2];
  u8 second_line_offset_adj_be[2];
  u8 pps_reserved_tail[34];
};
static_assert(sizeof(drm_dsc_picture_parameter_set) == DSC_PPS_SIZE);
static_assert(__builtin_offsetof(drm_dsc_picture_parameter_set, rc_edge_factor) == 40);
static_assert(__builtin_offsetof(drm_dsc_picture_parameter_set, rc_buf_thresh) == 44);
static_assert(__builtin_offsetof(drm_dsc_picture_parameter_set, rc_range_parameters_be) == 58);
static_assert(__builtin_offsetof(drm_dsc_picture_parameter_set, native_422_420) == 88);
static_assert(__builtin_offsetof(drm_dsc_picture_parameter_set, pps_reserved_tail) == 94);

// The header of the secondary data packet that carries a PPS.
struct dp_sdp_header {
  u8 HB0;
  u8 HB1;
  u8 HB2;
  u8 HB3;
};
static_assert(sizeof(dp_sdp_header) == 4);

void drm_dsc_dp_pps_header_init(dp_sdp_header* pps_header);
// Rate buffer size in bytes from the sink's block-size and size codes; 0 for
// a block-size code above 3.
int drm_dsc_dp_rc_buffer_size(u8 rc_buffer_block_size, u8 rc_buffer_size);
void drm_dsc_pps_payload_pack(drm_dsc_picture_parameter_set* pps, const drm_dsc_config* dsc_cfg);
// Fills the computed fields of the configuration; 0, or -34 when the
// initial transmission delay leaves no room in the rate-control model.
[[nodiscard]] int drm_dsc_compute_rc_parameters(drm_dsc_config* vdsc_cfg);

}  // namespace orv
