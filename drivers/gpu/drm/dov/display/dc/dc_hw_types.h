// Hardware-facing Display Core records: rectangles, plane addresses, tiling,
// plane sizes, pixel formats, rotation, the output timing of a stream, the
// cursor, info packets, gamma and bias records, scaler taps and the DSC
// decision of a stream.  The hardware blocks read these as they stand.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"  // dc_gamma
#include "include/kernel/types.h"

namespace orv {

struct rect {
  int x;
  int y;
  int width;
  int height;
};

struct dc_size {
  int width;
  int height;
};

// A 64-bit GPU address kept as its low and high 32-bit halves.
union large_integer {
  struct {
    u32 low_part;
    u32 high_part;
  };
  u64 quad_part;
};
using PHYSICAL_ADDRESS_LOC = large_integer;
static_assert(sizeof(large_integer) == 8);

enum dc_plane_addr_type : u32 {
  PLN_ADDR_TYPE_GRAPHICS = 0,
  PLN_ADDR_TYPE_GRPH_STEREO = 1,
  PLN_ADDR_TYPE_VIDEO_PROGRESSIVE = 2,
  PLN_ADDR_TYPE_RGBEA = 3,  // two-plane RGB with an alpha plane
};

struct dc_plane_address_grph {
  PHYSICAL_ADDRESS_LOC addr;
  PHYSICAL_ADDRESS_LOC cursor_cache_addr;
  PHYSICAL_ADDRESS_LOC meta_addr;
  u64 dcc_const_color;
};

struct dc_plane_address_stereo {
  PHYSICAL_ADDRESS_LOC left_addr;
  PHYSICAL_ADDRESS_LOC left_meta_addr;
  u64 left_dcc_const_color;
  PHYSICAL_ADDRESS_LOC right_addr;
  PHYSICAL_ADDRESS_LOC right_meta_addr;
  u64 right_dcc_const_color;
  PHYSICAL_ADDRESS_LOC left_alpha_addr;
  PHYSICAL_ADDRESS_LOC left_alpha_meta_addr;
  u64 left_alpha_dcc_const_color;
  PHYSICAL_ADDRESS_LOC right_alpha_addr;
  PHYSICAL_ADDRESS_LOC right_alpha_meta_addr;
  u64 right_alpha_dcc_const_color;
};

struct dc_plane_address_video {
  PHYSICAL_ADDRESS_LOC luma_addr;
  PHYSICAL_ADDRESS_LOC luma_meta_addr;
  u64 luma_dcc_const_color;
  PHYSICAL_ADDRESS_LOC chroma_addr;
  PHYSICAL_ADDRESS_LOC chroma_meta_addr;
  u64 chroma_dcc_const_color;
};

struct dc_plane_address_rgbea {
  PHYSICAL_ADDRESS_LOC addr;
  PHYSICAL_ADDRESS_LOC meta_addr;
  u64 dcc_const_color;
  PHYSICAL_ADDRESS_LOC alpha_addr;
  PHYSICAL_ADDRESS_LOC alpha_meta_addr;
  u64 alpha_dcc_const_color;
};

// The scan-out address of a plane; which member holds it depends on `type`.
struct dc_plane_address {
  dc_plane_addr_type type;
  bool tmz_surface;  // encrypted surface
  union {
    dc_plane_address_grph grph;
    dc_plane_address_stereo grph_stereo;
    dc_plane_address_video video_progressive;
    dc_plane_address_rgbea rgbea;
  };
  PHYSICAL_ADDRESS_LOC page_table_base;
  u8 vmid;
};

// Surface and chroma sizes and pitches (pitches in pixels).
struct plane_size {
  rect surface_size;
  rect chroma_size;
  int surface_pitch;
  int chroma_pitch;
};

struct dc_plane_dcc_param {
  bool enable;
  int meta_pitch;
  bool independent_64b_blks;
  u8 dcc_ind_blk;
  int meta_pitch_c;
  bool independent_64b_blks_c;
  u8 dcc_ind_blk_c;
};

// GFX9 and later swizzle modes; 0 is linear.
enum swizzle_mode_values : u32 {
  DC_SW_LINEAR = 0,
  DC_SW_256B_S = 1,
  DC_SW_256_D = 2,
  DC_SW_256_R = 3,
  DC_SW_4KB_S = 5,
  DC_SW_4KB_D = 6,
  DC_SW_4KB_R = 7,
  DC_SW_64KB_S = 9,
  DC_SW_64KB_D = 10,
  DC_SW_64KB_R = 11,
  DC_SW_VAR_S = 13,
  DC_SW_VAR_D = 14,
  DC_SW_VAR_R = 15,
  DC_SW_64KB_Z_T = 16,
  DC_SW_64KB_S_T = 17,
  DC_SW_64KB_D_T = 18,
  DC_SW_64KB_R_T = 19,
  DC_SW_4KB_Z_X = 20,
  DC_SW_4KB_S_X = 21,
  DC_SW_4KB_D_X = 22,
  DC_SW_4KB_R_X = 23,
  DC_SW_64KB_Z_X = 24,
  DC_SW_64KB_S_X = 25,
  DC_SW_64KB_D_X = 26,
  DC_SW_64KB_R_X = 27,
  DC_SW_VAR_Z_X = 28,
  DC_SW_VAR_S_X = 29,
  DC_SW_VAR_D_X = 30,
  DC_SW_VAR_R_X = 31,
  DC_SW_MAX = 32,
  DC_SW_UNKNOWN = DC_SW_MAX,
};

// Tiling of a surface.  The GFX9 record comes first: its swizzle mode is
// what the DCN hubs read; the DCE blocks read the GFX8 record.
struct dc_tiling_info {
  struct {
    swizzle_mode_values swizzle;
    u32 num_pipes;
    u32 max_compressed_frags;
    u32 pipe_interleave;
    u32 num_banks;
    u32 num_shader_engines;
    u32 num_rb_per_se;
    bool shader_enable;
    bool meta_linear;   // DCN 3.0
    bool rb_aligned;    // DCN 3.0
    bool pipe_aligned;
    u32 num_pkrs;
  } gfx9;
  struct {
    u32 num_banks;
    u32 bank_width;
    u32 bank_width_c;
    u32 bank_height;
    u32 bank_height_c;
    u32 tile_aspect;
    u32 tile_aspect_c;
    u32 tile_split;
    u32 tile_split_c;
    u32 tile_mode;
    u32 tile_mode_c;
    u32 pipe_config;
    u32 array_mode;
  } gfx8;
};

// Surface pixel formats: 0 to 17 graphics formats, 18 to 25 video formats.
enum surface_pixel_format : u32 {
  SURFACE_PIXEL_FORMAT_GRPH_BEGIN = 0,
  SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS = 0,
  SURFACE_PIXEL_FORMAT_GRPH_ARGB1555 = 1,
  SURFACE_PIXEL_FORMAT_GRPH_RGB565 = 2,
  SURFACE_PIXEL_FORMAT_GRPH_ARGB8888 = 3,
  SURFACE_PIXEL_FORMAT_GRPH_ABGR8888 = 4,
  SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010 = 5,
  SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010 = 6,
  SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS = 7,
  SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616 = 8,
  SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616 = 9,
  SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F = 10,
  SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F = 11,
  SURFACE_PIXEL_FORMAT_GRPH_RGB111110_FIX = 12,
  SURFACE_PIXEL_FORMAT_GRPH_BGR101111_FIX = 13,
  SURFACE_PIXEL_FORMAT_GRPH_RGB111110_FLOAT = 14,
  SURFACE_PIXEL_FORMAT_GRPH_BGR101111_FLOAT = 15,
  SURFACE_PIXEL_FORMAT_GRPH_RGBE = 16,
  SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA = 17,
  SURFACE_PIXEL_FORMAT_VIDEO_BEGIN = 18,
  SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB = 18,  // 8-bit 4:2:0, Cr before Cb
  SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR = 19,  // 8-bit 4:2:0, Cb before Cr
  SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR = 20,
  SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB = 21,
  SURFACE_PIXEL_FORMAT_VIDEO_AYCRCB8888 = 22,
  SURFACE_PIXEL_FORMAT_VIDEO_ACRYCB2101010 = 23,
  SURFACE_PIXEL_FORMAT_VIDEO_CRYCBA1010102 = 24,
  SURFACE_PIXEL_FORMAT_VIDEO_AYCBCR8888 = 25,
  SURFACE_PIXEL_FORMAT_INVALID = 26,
};

enum dc_rotation_angle : u32 {
  ROTATION_ANGLE_0 = 0,
  ROTATION_ANGLE_90 = 1,
  ROTATION_ANGLE_180 = 2,
  ROTATION_ANGLE_270 = 3,
  ROTATION_ANGLE_COUNT = 4,
};

// Stereo layouts of a plane.
enum plane_stereo_format : u32 {
  PLANE_STEREO_FORMAT_NONE = 0,
  PLANE_STEREO_FORMAT_SIDE_BY_SIDE = 1,
  PLANE_STEREO_FORMAT_TOP_AND_BOTTOM = 2,
  PLANE_STEREO_FORMAT_FRAME_ALTERNATE = 3,
  PLANE_STEREO_FORMAT_ROW_INTERLEAVED = 5,
  PLANE_STEREO_FORMAT_COLUMN_INTERLEAVED = 6,
  PLANE_STEREO_FORMAT_CHECKER_BOARD = 7,
};

// Output timing of a stream.
enum dc_timing_3d_format : u32 {
  TIMING_3D_FORMAT_NONE = 0,
  TIMING_3D_FORMAT_FRAME_ALTERNATE = 1,
  TIMING_3D_FORMAT_INBAND_FA = 2,
  TIMING_3D_FORMAT_DP_HDMI_INBAND_FA = 3,
  TIMING_3D_FORMAT_SIDEBAND_FA = 4,
  TIMING_3D_FORMAT_HW_FRAME_PACKING = 5,
  TIMING_3D_FORMAT_SW_FRAME_PACKING = 6,
  TIMING_3D_FORMAT_ROW_INTERLEAVE = 7,
  TIMING_3D_FORMAT_COLUMN_INTERLEAVE = 8,
  TIMING_3D_FORMAT_PIXEL_INTERLEAVE = 9,
  TIMING_3D_FORMAT_SIDE_BY_SIDE = 10,
  TIMING_3D_FORMAT_TOP_AND_BOTTOM = 11,
  TIMING_3D_FORMAT_SBS_SW_PACKED = 12,
  TIMING_3D_FORMAT_TB_SW_PACKED = 13,
};

enum dc_color_depth : u32 {
  COLOR_DEPTH_UNDEFINED = 0,
  COLOR_DEPTH_666 = 1,
  COLOR_DEPTH_888 = 2,
  COLOR_DEPTH_101010 = 3,
  COLOR_DEPTH_121212 = 4,
  COLOR_DEPTH_141414 = 5,
  COLOR_DEPTH_161616 = 6,
  COLOR_DEPTH_999 = 7,
  COLOR_DEPTH_111111 = 8,
  COLOR_DEPTH_COUNT = 9,
};

// Bits per component of the six standard depths (6 to 16); 0 for the rest.
constexpr u32 dc_color_depth_bpc(u32 depth) {
  switch (depth) {
    case COLOR_DEPTH_666: return 6;
    case COLOR_DEPTH_888: return 8;
    case COLOR_DEPTH_101010: return 10;
    case COLOR_DEPTH_121212: return 12;
    case COLOR_DEPTH_141414: return 14;
    case COLOR_DEPTH_161616: return 16;
    default: return 0;
  }
}

enum dc_pixel_encoding : u32 {
  PIXEL_ENCODING_UNDEFINED = 0,
  PIXEL_ENCODING_RGB = 1,
  PIXEL_ENCODING_YCBCR422 = 2,
  PIXEL_ENCODING_YCBCR444 = 3,
  PIXEL_ENCODING_YCBCR420 = 4,
  PIXEL_ENCODING_COUNT = 5,
};

enum dc_aspect_ratio : u32 {
  ASPECT_RATIO_NO_DATA = 0,
  ASPECT_RATIO_4_3 = 1,
  ASPECT_RATIO_16_9 = 2,
  ASPECT_RATIO_64_27 = 3,
  ASPECT_RATIO_256_135 = 4,
  ASPECT_RATIO_FUTURE = 5,
};

enum scanning_type : u32 {
  SCANNING_TYPE_NODATA = 0,
  SCANNING_TYPE_OVERSCAN = 1,
  SCANNING_TYPE_UNDERSCAN = 2,
  SCANNING_TYPE_FUTURE = 3,
};

// The timing's 32-bit flag set, bit 0 first.
struct dc_crtc_timing_flags {
  u32 INTERLACE : 1;                 // bit 0
  u32 HSYNC_POSITIVE_POLARITY : 1;   // bit 1
  u32 VSYNC_POSITIVE_POLARITY : 1;   // bit 2
  u32 HORZ_COUNT_BY_TWO : 1;         // bit 3
  u32 EXCLUSIVE_3D : 1;              // bit 4
  u32 RIGHT_EYE_3D_POLARITY : 1;     // bit 5
  u32 SUB_SAMPLE_3D : 1;             // bit 6
  u32 USE_IN_3D_VIEW_ONLY : 1;       // bit 7
  u32 STEREO_3D_PREFERENCE : 1;      // bit 8
  u32 Y_ONLY : 1;                    // bit 9
  u32 YCBCR420 : 1;                  // bit 10
  u32 DTD_COUNTER : 5;               // bits 11-15
  u32 FORCE_HDR : 1;                 // bit 16
  u32 LTE_340MCSC_SCRAMBLE : 1;      // bit 17: HDMI scrambling at or below 340 Mcsc
  u32 DSC : 1;                       // bit 18: the stream is compressed
  u32 OUTPUT_RATE_VALID : 1;         // bit 19: output_rate_100hz is valid
  u32 reserved : 12;
};
static_assert(sizeof(dc_crtc_timing_flags) == 4);

// A stream's DSC decision.
struct dc_dsc_config {
  u32 num_slices_h;
  u32 num_slices_v;
  u32 bits_per_pixel;  // in 1/16 bit
  bool block_pred_enable;
  u32 linebuf_depth;
  u32 version_minor;
  bool ycbcr422_simple;
  int rc_buffer_size;
  bool is_dp;  // the sink sits behind a DP branch (stream overhead applies)
};

struct dc_crtc_timing {
  u32 h_total;
  u32 h_border_left;
  u32 h_addressable;
  u32 h_border_right;
  u32 h_front_porch;
  u32 h_sync_width;

  u32 v_total;
  u32 v_border_top;
  u32 v_addressable;
  u32 v_border_bottom;
  u32 v_front_porch;
  u32 v_sync_width;

  u32 pix_clk_100hz;  // pixel clock in units of 100 Hz

  u32 vic;
  u32 hdmi_vic;
  dc_timing_3d_format timing_3d_format;
  dc_color_depth display_color_depth;
  dc_pixel_encoding pixel_encoding;
  dc_aspect_ratio aspect_ratio;
  scanning_type scan_type;
  u32 output_rate_100hz;  // valid when flags.OUTPUT_RATE_VALID is set

  dc_crtc_timing_flags flags;
  u32 vblank_synchronizable;
  dc_dsc_config dsc_cfg;
  u32 dsc_fixed_bits_per_pixel_x16;  // a requested DSC rate in 1/16 bit; 0: none
  // The pixel clock before a fast-transport stretch raised it (100 Hz); 0: none.
  u32 fast_transport_output_rate_100hz;
};

// Cursor.
enum dc_cursor_color_format : u32 {
  CURSOR_MODE_MONO = 0,
  CURSOR_MODE_COLOR_1BIT_AND = 1,
  CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA = 2,
  CURSOR_MODE_COLOR_UN_PRE_MULTIPLIED_ALPHA = 3,
  CURSOR_MODE_COLOR_64BIT_FP_PRE_MULTIPLIED = 4,
  CURSOR_MODE_COLOR_64BIT_FP_UN_PRE_MULTIPLIED = 5,
};
inline constexpr u32 DC_CURSOR_FORMAT_PREMULTIPLIED_ALPHA = CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA;

struct dc_cursor_attributes {
  u64 address;           // GPU address of the cursor image
  u32 pitch;             // pixels per row
  u32 width, height;
  u32 color_format;      // dc_cursor_color_format
  u32 sdr_white_level;
  u32 attribute_flags;   // bit 7 is read by the pixel processor
};

struct dc_cursor_position {
  u32 x, y;              // in the stream's mode pixels
  u32 x_hotspot, y_hotspot;
  bool enable;
  bool translate_by_source;
};

// What the hardware needs besides a position to place a cursor.
struct dc_cursor_mi_param {
  u32 pixel_clk_khz;
  u32 ref_clk_khz;
  rect viewport;
  fixed31_32 h_scale_ratio;
  fixed31_32 v_scale_ratio;
  dc_rotation_angle rotation;
  bool mirror;
};

// One InfoFrame or secondary data packet.
struct dc_info_packet {
  bool valid;
  u8 hb0;
  u8 hb1;
  u8 hb2;
  u8 hb3;
  u8 sb[32];
};

// The packets a stream encoder sends.
struct encoder_info_frame {
  dc_info_packet avi;
  dc_info_packet gamut;
  dc_info_packet vendor;
  dc_info_packet hfvsif;
  dc_info_packet spd;
  dc_info_packet vsc;
  dc_info_packet hdrsmd;
};

// Bias and scale of the input colour-space converter: per channel a 2.13
// scale word (0x2000 = 1.0) followed by its bias word.
struct dc_bias_and_scale {
  u16 scale_red;
  u16 bias_red;
  u16 scale_green;
  u16 bias_green;
  u16 scale_blue;
  u16 bias_blue;
};
static_assert(sizeof(dc_bias_and_scale) == 12);

// The input colour-space converter's matrix of a plane.
struct dc_csc_transform {
  fixed31_32 matrix[12];
  bool enable_adjustment;
};

// Scaler taps chosen by the pixel processor.
struct scaling_taps {
  u32 v_taps;
  u32 h_taps;
  u32 v_taps_c;
  u32 h_taps_c;
  bool integer_scaling;
};

// Static HDR metadata of a plane.
struct dc_hdr_static_metadata {
  u32 chromaticity_green_x, chromaticity_green_y;
  u32 chromaticity_blue_x, chromaticity_blue_y;
  u32 chromaticity_red_x, chromaticity_red_y;
  u32 chromaticity_white_point_x, chromaticity_white_point_y;
  u32 min_luminance;
  u32 max_luminance;
  u32 maximum_content_light_level;
  u32 maximum_frame_average_light_level;
};

// Dither options of a stream (0 default: spatial dither to the colour depth,
// 1 disabled; 2 to 23 the fixed truncate, dither and modulation choices).
enum dc_dither_option : u32 {
  DITHER_OPTION_DEFAULT = 0,
  DITHER_OPTION_DISABLE = 1,
  DITHER_OPTION_MAX = 23,
};

}  // namespace orv
