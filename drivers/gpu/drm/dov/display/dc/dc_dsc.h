// DSC policy: whether a stream can and should be compressed, and how.
//
// A sink's DSC capabilities are parsed from its DPCD (and those of the branch
// in front of it), intersected with what the GPU's DSC encoder offers, and a
// fixed policy picks the slices and the compressed bits per pixel that fill
// the available bandwidth.  Integer and fixed31_32 arithmetic only; no
// floating-point section.  The routines take no locks: the caller owns every
// record it hands in.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc;
struct dc_crtc_timing;
struct dc_dsc_config;
struct display_stream_compressor;

// Slice counts in a sink's first slice-capability byte (DPCD 0x64).
inline constexpr u8 DSC_SINK_SLICES_1 = 0x01;
inline constexpr u8 DSC_SINK_SLICES_2 = 0x02;
inline constexpr u8 DSC_SINK_SLICES_4 = 0x08;
inline constexpr u8 DSC_SINK_SLICES_8 = 0x20;

// Slice counts in the encoder's (and the common) slice-capability byte.
inline constexpr u8 DSC_ENC_SLICES_1 = 0x01;
inline constexpr u8 DSC_ENC_SLICES_2 = 0x02;
inline constexpr u8 DSC_ENC_SLICES_3 = 0x04;
inline constexpr u8 DSC_ENC_SLICES_4 = 0x08;
inline constexpr u8 DSC_ENC_SLICES_8 = 0x10;
inline constexpr u8 DSC_ENC_SLICES_12 = 0x20;
inline constexpr u8 DSC_ENC_SLICES_16 = 0x40;

// Colour formats (DPCD 0x69 layout, shared by sink and encoder).
inline constexpr u8 DSC_FORMAT_RGB = 0x01;
inline constexpr u8 DSC_FORMAT_YCBCR444 = 0x02;
inline constexpr u8 DSC_FORMAT_SIMPLE422 = 0x04;
inline constexpr u8 DSC_FORMAT_NATIVE422 = 0x08;
inline constexpr u8 DSC_FORMAT_NATIVE420 = 0x10;

// Colour depths (DPCD 0x6A layout, shared by sink and encoder).
inline constexpr u8 DSC_DEPTH_8BPC = 0x02;
inline constexpr u8 DSC_DEPTH_10BPC = 0x04;
inline constexpr u8 DSC_DEPTH_12BPC = 0x08;

// The DSC decoder of a sink, as its DPCD (0x60 on) and, behind a branch,
// the branch's DPCD (0xA0 on) describe it.
struct dsc_dec_dpcd_caps {
  bool is_dsc_supported;
  u8 dsc_version;                       // major in bits 3..0, minor in 7..4
  u32 rc_buffer_size;                   // bytes
  u8 slice_caps1;                       // DSC_SINK_SLICES_*
  u8 slice_caps2;
  u32 lb_bit_depth;
  bool is_block_pred_supported;
  u16 edp_max_bits_per_pixel;
  u8 color_formats;                     // DSC_FORMAT_*
  u8 color_depth;                       // DSC_DEPTH_*
  u32 throughput_mode_0_mps;            // per slice, MP/s
  u32 throughput_mode_1_mps;
  u32 max_slice_width;                  // pixels
  u32 bpp_increment_div;                // 1, 2, 4, 8 or 16
  u32 branch_overall_throughput_0_mps;  // 0: no branch limit
  u32 branch_overall_throughput_1_mps;
  u32 branch_max_line_width;            // pixels; 0: no branch limit
  bool is_dp;                           // branch capabilities were parsed
};

// What a DSC encoder offers; also the intersection of encoder and sink.
struct dsc_enc_caps {
  u8 dsc_version;
  u8 slice_caps;                        // DSC_ENC_SLICES_*
  u32 lb_bit_depth;
  bool is_block_pred_supported;
  u8 color_formats;                     // DSC_FORMAT_*
  u8 color_depth;                       // DSC_DEPTH_*
  u32 max_total_throughput_mps;
  u32 max_slice_width;
  u32 bpp_increment_div;
  bool is_dp;
};

// The fixed policy for one timing.
struct dc_dsc_policy {
  bool use_min_slices_h;
  int max_slices_h;                     // 0: no limit
  int min_slice_height;
  u32 max_target_bpp;
  u32 min_target_bpp;
  u32 preferred_bpp_x16;
  bool enable_dsc_when_not_needed;
};

// The bandwidth a compressed stream may take.
struct dc_dsc_bw_range {
  u32 min_kbps;
  u32 min_target_bpp_x16;
  u32 max_kbps;
  u32 max_target_bpp_x16;
  u32 stream_kbps;                      // the uncompressed stream
};

// Parses the 16 DSC bytes from DPCD 0x60 (and, when given, the three branch
// bytes from DPCD 0xA0).  False when there are no bytes, the sink has no
// DSC, or a field holds a code that means nothing (logged).
bool dc_dsc_parse_dsc_dpcd(const struct dc* dc, const u8* dpcd_dsc_basic_data, const u8* dpcd_dsc_branch_decoder_caps,
                           dsc_dec_dpcd_caps* dsc_sink_caps);

// Chooses the configuration of a stream: with a target bandwidth the bits
// per pixel that fill it, without one only the slices (bits per pixel 0).
// False (configuration cleared) when the stream cannot, or with a target at
// or above the uncompressed bandwidth need not, be compressed.
bool dc_dsc_compute_config(const display_stream_compressor* dsc, const dsc_dec_dpcd_caps* dsc_sink_caps,
                           u32 dsc_min_slice_height_override, u32 max_target_bpp_limit_override,
                           u32 target_bandwidth_kbps, const dc_crtc_timing* timing, dc_dsc_config* dsc_cfg);

// The bandwidth range of the stream compressed between min_bpp_x16 and
// max_bpp_x16; false when the stream cannot be compressed.
bool dc_dsc_compute_bandwidth_range(const display_stream_compressor* dsc, u32 dsc_min_slice_height_override,
                                    u32 min_bpp_x16, u32 max_bpp_x16, const dsc_dec_dpcd_caps* dsc_sink_caps,
                                    const dc_crtc_timing* timing, dc_dsc_bw_range* range);

void dc_dsc_get_policy_for_timing(const dc_crtc_timing* timing, u32 max_target_bpp_limit_override_x16,
                                  dc_dsc_policy* policy);

// Bandwidth of the stream compressed to bpp_x16 with num_slices_h slices per
// line, with the DP stream overhead when is_dp; rounded up.
u32 dc_dsc_stream_bandwidth_in_kbps(const dc_crtc_timing* timing, u32 bpp_x16, u32 num_slices_h, bool is_dp);

// Module settings.
void dc_dsc_policy_set_max_bpp_limit(u32 limit);
void dc_dsc_policy_set_enable_dsc_when_not_needed(bool enable);
void dc_dsc_policy_set_disable_stream_overhead(bool disable);

// Per-slice throughput of DPCD code 0..15 in MP/s; false for other codes.
bool dsc_throughput_from_dpcd(int dpcd_throughput, u32* throughput);

}  // namespace orv
