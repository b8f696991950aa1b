// A DisplayPort sink's DSC decoder: the picture parameter set (PPS) it
// receives in the PPS secondary data packet, read by the layout of the DSC
// standard (128 bytes, multi-byte fields big-endian), the rules by which
// the decoder accepts one for its own capabilities (its DSC registers at
// DPCD 0x060-0x06F), and the comparison with what the source's encoder
// is programmed with.
//
// A decoder accepts a PPS when:
// - the version is 1.x with x at most the decoder's minor version;
// - its bits per component (8, 10 or 12) are among the decoder's colour
//   depths, and its colour format (RGB, 4:4:4, simple 4:2:2, native 4:2:2 or
//   4:2:0) among its colour formats;
// - its line-buffer depth lies between 8 and the decoder's line buffer;
//   block prediction only where the decoder has it;
// - its bits per pixel lie between 6 and the decoder's maximum (when it
//   gives one; at most 3 x the bits per component for 4:4:4 input) and are
//   a multiple of the decoder's bits-per-pixel increment;
// - the picture is as wide and as high as the timing's active area, its
//   width a whole number of slices of at most the decoder's maximum slice
//   width, the slice count one the decoder decodes, its height a whole
//   number of slice rows, and the pixel rate per slice within the
//   decoder's throughput;
// - the chunk size is the slice's width x bits per pixel in whole bytes;
// - the rate-control model fits: a model size of 8192 bits, initial and
//   final offsets below it, buffer thresholds rising and below the model
//   size, the 15 ranges with minimum QP <= maximum QP <= the largest QP of
//   the bits per component (15 at 8 bits, 2 more per extra bit), the
//   flatness QPs in order, and the rate buffer the stream needs within the
//   decoder's;
// - the rate-control settings are the standard's recommended ones where
//   they do not depend on the stream, and for its bits per component and
//   pixel where the decoder holds them: edge factor 6, target offsets 3
//   and 3, the 14 buffer thresholds, RGB's quantisation increment limits
//   (11 at 8 bits per component, 15 at 10, 19 at 12), and at 15 bits per
//   pixel and above the 4:4:4 ranges' bits-per-group offsets (10, 8, 6, 4,
//   2, 0, -2, -4, -6, -8, -10, -10, -12, -12, -12);
// - the fields the standard derives from the others are what the decoder
//   derives itself: the final offset, the scale decrement and increment
//   intervals, the non-first-line and slice bits-per-group offsets and the
//   initial decode delay (from the slice size, the chunk size, the bits per
//   pixel and component, the colour format, the initial scale value,
//   transmission delay and offset, the first line's bits-per-group offset
//   and the model size).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

struct DscPps {
  uint8_t version_major = 0, version_minor = 0, pps_id = 0;
  uint8_t bits_per_component = 0, line_buf_depth = 0;
  bool block_pred = false, convert_rgb = false, simple_422 = false, vbr = false;
  bool native_422 = false, native_420 = false;
  uint16_t bits_per_pixel = 0;   // 1/16 bit
  uint16_t pic_height = 0, pic_width = 0, slice_height = 0, slice_width = 0, chunk_size = 0;
  uint16_t initial_xmit_delay = 0, initial_dec_delay = 0;
  uint8_t initial_scale_value = 0;
  uint16_t scale_increment_interval = 0, scale_decrement_interval = 0;
  uint8_t first_line_bpg_offset = 0, second_line_bpg_offset = 0;
  uint16_t nfl_bpg_offset = 0, slice_bpg_offset = 0, nsl_bpg_offset = 0, second_line_offset_adj = 0;
  uint16_t initial_offset = 0, final_offset = 0;
  uint8_t flatness_min_qp = 0, flatness_max_qp = 0;
  uint16_t rc_model_size = 0;
  uint8_t rc_edge_factor = 0, rc_quant_incr_limit0 = 0, rc_quant_incr_limit1 = 0;
  uint8_t rc_tgt_offset_high = 0, rc_tgt_offset_low = 0;
  uint8_t rc_buf_thresh[14] = {};   // in units of 64 bits
  struct Range {
    uint8_t min_qp = 0, max_qp = 0;
    int8_t bpg_offset = 0;          // 6-bit two's complement
  } range[15];
};

// The PPS of a 128-byte payload (a shorter one reads as zeros past its end).
DscPps decode_dsc_pps(const std::vector<uint8_t>& bytes);

// Empty when a decoder with these capabilities (the 16 bytes of DPCD
// 0x060-0x06F) decodes the PPS for a picture of the timing's active size
// at its pixel clock, else the first rule it breaks ("slice width 2600
// above the decoder's 2560").
std::string dsc_pps_problem(const DscPps& pps, const uint8_t caps[16], uint32_t h_active, uint32_t v_active,
                            uint32_t pixel_clock_khz);

// Empty when the PPS the sink received says what the encoder is
// programmed with, else the first field that differs ("slice_width 2560,
// the encoder's 1280").  The fields an encoder's registers do not hold
// (the major version, the PPS identifier, the initial decode delay, the
// variable bit rate flag) are not compared.
std::string dsc_pps_difference(const DscPps& received, const DscPps& encoder);

// Slices per line of a PPS (0 without a slice width).
inline uint32_t dsc_slices_per_line(const DscPps& p) {
  return p.slice_width ? (p.pic_width + p.slice_width - 1u) / p.slice_width : 0;
}

}  // namespace sim
